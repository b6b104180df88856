#pragma once
// CStackedDialog: a floating panel that hosts several pages (CStackedPage) in one place of its
// client area, the rectangle of its placeholder control, and shows one of them at a time. The
// concrete panel makes its pages with new; once added, a page is a window of the panel's and
// goes with it, so the list here only points at them.

#include <vector>

#include "ui/ZpDialog.h"

class CStackedPage;
class CZephyronModel;

class CStackedDialog : public CZpDialog {
public:
    // The pages sit at the top-left of the client-area control with that id.
    explicit CStackedDialog(int placeholderId);
    ~CStackedDialog() override;

    // Makes the page's window in the client area, puts it at the placeholder's top-left and
    // enables it; its index, or -1 for a null page or one whose window cannot be made.
    int AddPage(CStackedPage* page);
    // Hides the current page and shows this one; null only hides. Nothing when it is current.
    void SelectPage(CStackedPage* page);
    // The current page re-reads the model.
    void RefreshCurrentPage(CZephyronModel* model);
    CStackedPage* GetCurrentPage() const { return m_pCurPage; }
    const std::vector<CStackedPage*>& GetPages() const { return m_pages; }

protected:
    // A page was shown or hidden by SelectPage.
    virtual void OnPageShown(CStackedPage* page, bool shown) = 0;

    void OnShowWindow(bool show) override;
    void OnDestroy() override;

    int m_nPlaceholderId;
    std::vector<CStackedPage*> m_pages;
    CStackedPage* m_pCurPage = nullptr;
};
