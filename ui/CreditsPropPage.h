#pragma once
// CreditsPropPage: the Credits page of the Model Info window. One line names the model's
// authors, shortened to 80 characters with the whole list in its tooltip; a list names every
// ordinary component definition that has contributors, with their names, ordered by name
// without regard to case. It follows definitions being added (at once) and removed (at the
// next paint), whether or not it is the page shown.

#include <vector>

#include "support/Observer.h"
#include "ui/AuthorText.h"
#include "ui/StackedPage.h"

class wxButton;
class wxListEvent;
class StaticEx;

class CreditsPropPage : public CStackedPage, public orbisk::utils::IObserver {
public:
    static constexpr int kTemplateId = 525;
    // The model authors line shows this many characters of names.
    static constexpr int kAuthorsLineLimit = 80;
    // Control ids.
    enum : int {
        kClaimCreditId = 1388,
        kModelAuthorsLabelId = 1390,
        kComponentAuthorsLabelId = 1391,
        kComponentListId = 1394,
        kAuthorsLineId = 1395,
    };

    CreditsPropPage();
    ~CreditsPropPage() override;

    // Rebuilds the authors line and the list; a null model changes nothing.
    void Refresh(CZephyronModel* model) override;
    void OnNotification(const char* name, void* payload) override;

    const std::vector<CComponentAuthorRow>& GetRows() const { return m_rows; }
    StaticEx* GetAuthorsLine() const { return m_pAuthorsLine; }
    // The list's column 0 was dragged to this width: column 1 takes the rest.
    void OnComponentColumnResized(int width);
    // Whether a definition-list change waits for the next paint.
    bool IsRefreshDeferred() const { return m_bDeferredRefresh; }

protected:
    bool OnInitDialog() override;

private:
    class CComponentList;

    void Rebuild(CZephyronModel* model);
    void UpdateModelAuthors(CZephyronModel* model);
    void FillComponentRows(CZephyronModel* model);
    void InitColumns();
    void OnPaint(wxPaintEvent& event);

    StaticEx* m_pAuthorsLine = nullptr;
    CComponentList* m_pList = nullptr;
    wxButton* m_pClaimCredit = nullptr;
    std::vector<CComponentAuthorRow> m_rows;
    bool m_bDeferredRefresh = false;
};
