#pragma once
// CModelInfoDlg: the Model Info window, a floating panel with a list of its three pages on the
// left ("File", "Statistics", "Credits") and the chosen page beside it. It follows the current
// model while it is active: opening a model or selecting a scene refreshes the page shown, and
// the title names the model's file. The page last chosen persists ("curPage" in the section
// "ModelInfoDlg"). It never joins the stack of sticky panels.

#include <map>

#include "support/Observer.h"
#include "ui/StackedDialog.h"

class CFilePP;
class CFileStats;
class CreditsPropPage;
class wxListBox;

class CModelInfoDlg : public CStackedDialog, public orbisk::utils::IObserver {
public:
    static constexpr int kTemplateId = 519;
    static constexpr int kPageListId = 2205;
    static constexpr int kPlaceholderId = 2695;

    CModelInfoDlg();
    ~CModelInfoDlg() override;

    // Makes the window floating on the parent; its contents are laid out at once.
    bool Create(wxWindow* parent);

    CString GetProfileSection() const override { return L"ModelInfoDlg"; }
    bool IsSticky() const override { return false; }
    void StartListening() override;
    void StopListening() override;
    void RefreshContents() override;
    void OnContentsHidden() override;

    // Shows the page of that name, English or as the list shows it; an unknown name changes
    // nothing.
    void SelectPageByName(const CString& name);
    // As a user choosing the list's item at the index (-1: none).
    void SelectListItem(int index);

    void OnNotification(const char* name, void* payload) override;

    CFilePP* GetFilePage() const { return m_pFilePage; }
    CFileStats* GetStatisticsPage() const { return m_pStatisticsPage; }
    CreditsPropPage* GetCreditsPage() const { return m_pCreditsPage; }
    wxListBox* GetPageList() const { return m_pageList; }

protected:
    bool OnInitDialog() override;
    void OnPageShown(CStackedPage* page, bool shown) override;

private:
    void CreatePages();
    void OnSelChangePageList();
    // "Model Info", then " - " and the name when it is not empty.
    void SetTitleWithName(const CString& name);

    wxListBox* m_pageList = nullptr;
    std::map<CString, CString> m_pageNames;
    CFilePP* m_pFilePage = nullptr;
    CFileStats* m_pStatisticsPage = nullptr;
    CreditsPropPage* m_pCreditsPage = nullptr;
};
