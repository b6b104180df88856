#pragma once
// CFileStats: the Statistics page of the Model Info window. It shows either the table of what
// the model holds ("Entire model") or the component definitions with the number of their
// instances ("Only components"), with or without what components and groups hold ("Show nested
// components"). Both choices persist in the profile (section "FileStats"). While the page is
// shown it listens to the model database and counts again after every finished operation.

#include "database/DBListener.h"
#include "ui/ComponentStatistics.h"
#include "ui/StackedPage.h"

class CCompStatsCtrl;
class CUndoManager;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CFileStats : public CStackedPage, public CDBListener {
public:
    static constexpr int kTemplateId = 364;
    static constexpr const wchar_t* kProfileSection = L"FileStats";
    // Control ids.
    enum : int {
        kViewChoiceId = 1304,
        kFixProblemsId = 1305,
        kShowNestedId = 1307,
        kStatisticsListId = 2219,
        kComponentsTextId = 2533,
        kPurgeUnusedId = 2592,
    };
    enum ViewChoice : int { kEntireModel = 0, kOnlyComponents = 1 };

    // Reads both choices and counts the current model.
    CFileStats();
    ~CFileStats() override;

    // Counts the model again and shows the counts; a null model changes nothing.
    void Refresh(CZephyronModel* model) override;
    void OnShown() override;
    void OnHidden() override;
    // A finished model operation: counts the current model again.
    void OnOperationEnd(int resultKind, int typeCode, uint32_t flags) override;
    // The model, and with it the undo manager listened to, is going.
    void OnModelDeleted(IModelContext* model) override;

    bool GetShowGeometry() const;
    void SetShowGeometry(bool show);
    bool GetShowNested() const;
    void SetShowNested(bool show);

    // The table, shown and filled.
    void ShowModelView();
    // The component text, shown and filled.
    void ShowComponentsView();
    // The choice of the view and of the nested counts, as a user makes them.
    void ChooseView(int choice);
    void ChooseNested(bool showNested);

    CCompStatsCtrl* GetStatisticsList() const { return m_pList; }
    wxTextCtrl* GetComponentsText() const { return m_pText; }
    // One line "name<tab>count" per definition placed (counted with or without nested ones).
    CString GetComponentsText(bool includeNested) const;

protected:
    bool OnInitDialog() override;

private:
    void RefreshView();
    void SyncViewChoice();
    void FillComponentsText();
    void StopListeningToModel();

    wxChoice* m_pViewChoice = nullptr;
    wxCheckBox* m_pShowNested = nullptr;
    wxTextCtrl* m_pText = nullptr;
    CCompStatsCtrl* m_pList = nullptr;
    bool m_bShowGeometry = true;
    bool m_bShowNested = false;
    CComponentStatistics m_statistics;
    // The undo manager the page listens to while shown.
    CUndoManager* m_pListenedManager = nullptr;
};
