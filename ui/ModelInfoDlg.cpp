/*
 * Builds the Model Info window's page list and its three pages. It keeps the list selection, the
 * page shown and the stored page index in step, and refreshes the page shown and the title from
 * the current model. OnInitDialog creates the list and the pages, then restores the saved index or
 * falls back to the File page. Notifications arrive only between StartListening and StopListening,
 * and the destructor unregisters the dialog from all of them.
 */
#include "support/NotificationNames.h"
#include "ui/ModelInfoDlg.h"

#include <wx/listbox.h>

#include "database/CurrentModel.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/WxText.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "support/PathUtils.h"
#include "support/StringTable.h"
#include "ui/CreditsPropPage.h"
#include "ui/FilePP.h"
#include "ui/FileStats.h"

using orbisk::utils::CNotificationCenter;
using orbisk::utils::TranslateString;

namespace {

// These are the names the dialog observes. OnNotification acts only on the name-change, resync and
// page notifications; the shadow and rendering-options ones reach it but change nothing.
constexpr const char* kListenedNames[] = {kResynchUINotification, "Model Name Changed", kShadowNotification,
                                          kRenderingOptionsChangeNotification, kPageNotification};

struct Box {
    int x, y, width, height;
    wxPoint At() const { return {x, y}; }
    wxSize Size() const { return {width, height}; }
};
// Layout boxes in pixels: the whole contents, the page list on the left and the area to its right
// that the pages fill.
constexpr Box kContents{0, 0, 460, 306};
constexpr Box kPageList{9, 10, 72, 283};
constexpr Box kPlaceholder{90, 10, 363, 286};

// The name of the model's file without folders and extension; empty for an unsaved model.
CString ModelFileTitle(const CZephyronModel* model)
{
    if (!model || model->GetPath().IsEmpty())
        return CString();
    return CString(orbisk::utils::GetFileName(model->GetPath().GetString(), false).c_str());
}

}  // namespace

CModelInfoDlg::CModelInfoDlg() : CStackedDialog(kPlaceholderId) {}

CModelInfoDlg::~CModelInfoDlg()
{
    // This removes the dialog from every notification, so a dialog destroyed while still listening
    // is not left registered.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    m_pageNames.clear();
}

bool CModelInfoDlg::Create(wxWindow* parent)
{
    return CZpDialog::Create(parent, TranslateString("Model Info"), kContents.Size(), kTemplateId);
}

bool CModelInfoDlg::OnInitDialog()
{
    CStackedDialog::OnInitDialog();
    wxWindow* area = GetClientArea();
    // Each list item's client data is a page pointer, set below; OnSelChangePageList, OnPageShown
    // and SelectPageByName read it back to find the page.
    m_pageList = new wxListBox(area, kPageListId, kPageList.At(), kPageList.Size(), 0, nullptr, wxLB_SINGLE);
    // Where the pages go.
    auto* placeholder = new wxWindow(area, kPlaceholderId, kPlaceholder.At(), kPlaceholder.Size());
    placeholder->Hide();
    m_pageList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelChangePageList(); });

    // The pages must exist before the loop, which stores their pointers as client data and maps
    // each English name to its translated label, so SelectPageByName accepts either form.
    CreatePages();
    const std::pair<const char*, CStackedPage*> pages[] = {
        {"File", m_pFilePage}, {"Statistics", m_pStatisticsPage}, {"Credits", m_pCreditsPage}};
    for (const auto& [english, page] : pages) {
        const CString shown = TranslateString(english);
        const int item = m_pageList->Append(ToWxString(shown.GetString()));
        m_pageList->SetClientData(static_cast<unsigned>(item), page);
        m_pageNames[CString(english)] = shown;
    }

    // When m_nCurPage is still negative after loading, the File page is chosen by name. Otherwise
    // the saved index goes through SelectListItem, which clears the selection for an index past
    // the list's end.
    LoadCurrentPage(GetProfileSection());
    if (m_nCurPage < 0)
        SelectPageByName(TranslateString("File"));
    else
        SelectListItem(m_nCurPage);
    SetTitleWithName(ModelFileTitle(GetCurrentZephyronModel()));
    return true;
}

void CModelInfoDlg::CreatePages()
{
    m_pFilePage = new CFilePP;
    AddPage(m_pFilePage);
    m_pStatisticsPage = new CFileStats;
    AddPage(m_pStatisticsPage);
    m_pCreditsPage = new CreditsPropPage;
    AddPage(m_pCreditsPage);
}

void CModelInfoDlg::StartListening()
{
    // Repeated calls register nothing more while the listening flag is set.
    if (IsListening())
        return;
    for (const char* name : kListenedNames)
        CNotificationCenter::GetInstance().AddObserver(name, this);
    SetListeningFlag(true);
}

void CModelInfoDlg::StopListening()
{
    // Unlike StartListening, this runs whether or not the listening flag is set.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    SetListeningFlag(false);
}

void CModelInfoDlg::RefreshContents()
{
    CZephyronModel* model = GetCurrentZephyronModel();
    // Only the page shown is refreshed; the other pages are refreshed when they are selected.
    RefreshCurrentPage(model);
    // The model may have changed while the window was not listening.
    SetTitleWithName(ModelFileTitle(model));
}

void CModelInfoDlg::OnContentsHidden()
{
    // Only the page currently shown is told; with no page shown nothing happens.
    if (CStackedPage* page = GetCurrentPage())
        page->OnHostDeactivated();
}

void CModelInfoDlg::OnPageShown(CStackedPage* page, bool shown)
{
    // This keeps the list highlight in step when a page is shown by a route other than the list,
    // by finding the item whose client data is that page. Hiding changes nothing, and calls before
    // the list exists are ignored.
    if (!shown || !m_pageList)
        return;
    for (unsigned item = 0; item < m_pageList->GetCount(); ++item) {
        if (m_pageList->GetClientData(item) == page) {
            m_pageList->SetSelection(static_cast<int>(item));
            return;
        }
    }
}

void CModelInfoDlg::SelectPageByName(const CString& name)
{
    if (!m_pageList)
        return;
    // Example: "File" maps to its translated label. A label that is already translated is not a
    // key, so it is searched as given.
    const auto mapped = m_pageNames.find(name);
    const CString shown = mapped != m_pageNames.end() ? mapped->second : name;
    // With false, FindString matches without regard to case.
    const int item = m_pageList->FindString(ToWxString(shown.GetString()), false);
    if (item == wxNOT_FOUND)
        return;
    CStackedPage* page = static_cast<CStackedPage*>(m_pageList->GetClientData(static_cast<unsigned>(item)));
    // Choosing the page already shown does nothing, not even a refresh. This path does not call
    // SaveCurrentPage itself.
    if (page == GetCurrentPage())
        return;
    SelectPage(page);
    // A page comes into view with what the model holds now, as one chosen in the list does.
    RefreshCurrentPage(GetCurrentZephyronModel());
}

void CModelInfoDlg::SelectListItem(int index)
{
    // An out-of-range index, such as 5 with three items, clears the selection. OnSelChangePageList
    // is called directly because SetSelection sends no wxEVT_LISTBOX.
    if (index >= 0 && index < static_cast<int>(m_pageList->GetCount()))
        m_pageList->SetSelection(index);
    else
        m_pageList->SetSelection(wxNOT_FOUND);
    OnSelChangePageList();
}

void CModelInfoDlg::OnSelChangePageList()
{
    // With nothing chosen, GetSelection gives wxNOT_FOUND (-1). That value is stored too, and no
    // page is switched, but the current page is still refreshed.
    m_nCurPage = m_pageList->GetSelection();
    SaveCurrentPage(GetProfileSection());
    if (m_nCurPage >= 0)
        SelectPage(static_cast<CStackedPage*>(m_pageList->GetClientData(static_cast<unsigned>(m_nCurPage))));
    RefreshCurrentPage(GetCurrentZephyronModel());
}

void CModelInfoDlg::OnNotification(const char* name, void* payload)
{
    const std::string_view notification(name);
    // Both notifications refresh the page only when a model exists, but they always reset the
    // title; with no model, the title loses its name.
    if (notification == "Model Name Changed" || notification == kResynchUINotification) {
        CZephyronModel* model = GetCurrentZephyronModel();
        if (model)
            RefreshCurrentPage(model);
        SetTitleWithName(ModelFileTitle(model));
        return;
    }
    // A page notification counts only with a payload whose code is kPageSelected.
    if (notification == kPageNotification && payload &&
        static_cast<const CPageNotification*>(payload)->code == kPageSelected)
        RefreshCurrentPage(GetCurrentZephyronModel());
}

void CModelInfoDlg::SetTitleWithName(const CString& name)
{
    CString title = TranslateString("Model Info");
    if (!name.IsEmpty())
        title += CString(L" - ") + name;
    SetTitle(ToWxString(title.GetString()));
    if (wxWindow* caption = GetCaptionWindow())
        caption->Refresh();
}
