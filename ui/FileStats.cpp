/*
 * Counts the component definitions of the current model and shows them on a page with two views
 * over the same rectangle. The views are a table filled by the statistics list control and a
 * tab-separated text built from m_statistics. The two booleans mirror profile entries, and every
 * view or nested change writes them back. The constructor reads them and counts m_statistics;
 * OnInitDialog then creates the controls, counts the list separately and shows the persisted view.
 * While shown, the page is registered with the current undo manager, and each finished operation
 * counts both sources again and refills only the visible view.
 */
#include "ui/FileStats.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "components/Component.h"
#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/CompStatsCtrl.h"
#include "ui/Translated.h"

using orbisk::utils::TranslateString;

namespace {

}  // namespace

CFileStats::CFileStats() : CStackedPage(kTemplateId)
{
    // Read before any control exists; OnInitDialog uses both to pick the initial view and check
    // box state.
    m_bShowGeometry = GetShowGeometry();
    m_bShowNested = GetShowNested();
    // Only m_statistics is counted here because the list control does not exist yet; with no
    // current model the statistics stay as constructed.
    if (CZephyronModel* model = GetCurrentZephyronModel())
        m_statistics.Recount(model->GetRoot(), true);
}

CFileStats::~CFileStats()
{
    // Unregisters so the undo manager cannot call back into a destroyed page.
    StopListeningToModel();
}

bool CFileStats::OnInitDialog()
{
    CStackedPage::OnInitDialog();
    SetSize(wxSize(363, 286));
    wxArrayString views;
    views.Add(Translated("Entire model"));
    views.Add(Translated("Only components"));
    // The check box keeps its whole text at the right edge; the list takes the room left of it.
    m_pShowNested = new wxCheckBox(this, kShowNestedId, Translated("Show nested components"));
    // Right-aligns the check box with a 6-pixel margin. For example, a 363-pixel client width and
    // a 160-pixel check box give 197, so the list gets min(170, 179) = 170 pixels.
    const int nestedLeft = GetClientSize().x - 6 - m_pShowNested->GetSize().x;
    m_pViewChoice =
        new wxChoice(this, kViewChoiceId, wxPoint(6, 6), wxSize(std::min(170, nestedLeft - 18), -1), views);
    // Centres the check box vertically against the choice's height.
    m_pShowNested->Move(nestedLeft, 6 + (m_pViewChoice->GetSize().y - m_pShowNested->GetSize().y) / 2);
    m_pShowNested->SetValue(m_bShowNested);
    const wxPoint viewAt(6, 44);
    const wxSize viewSize(351, 200);
    m_pText = new wxTextCtrl(this, kComponentsTextId, wxString(), viewAt, viewSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    // Names and counts in two columns (tab stops in tenths of a millimetre).
    wxTextAttr columns;
    // The second column starts 45 mm from the left edge.
    columns.SetTabs(wxArrayInt{0, 450});
    m_pText->SetDefaultStyle(columns);
    m_pList = new CCompStatsCtrl;
    // Same position and size as the text control; showing one view hides the other.
    m_pList->Create(this, kStatisticsListId, viewAt, viewSize);
    InsertStatisticsColumns(*m_pList, 150, 80);
    // The list keeps its own counts, separate from m_statistics, so it is counted on its own.
    if (CZephyronModel* model = GetCurrentZephyronModel())
        m_pList->Recount(model->GetRoot(), true);
    // Neither button does anything in this program.
    new wxButton(this, kPurgeUnusedId, Translated("Purge Unused"), wxPoint(6, 252));
    new wxButton(this, kFixProblemsId, Translated("Fix Problems"), wxPoint(130, 252));
    FindWindow(kPurgeUnusedId)->Hide();
    FindWindow(kFixProblemsId)->Hide();

    m_pViewChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { ChooseView(event.GetSelection()); });
    m_pShowNested->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { ChooseNested(event.IsChecked()); });
    // SetSelection does not raise wxEVT_CHOICE, so this only syncs the control; the view is filled
    // just below.
    SyncViewChoice();
    if (m_bShowGeometry)
        ShowModelView();
    else
        ShowComponentsView();
    return true;
}

void CFileStats::Refresh(CZephyronModel* model)
{
    // A null model keeps the previous counts on screen.
    if (!model)
        return;
    m_statistics.Recount(model->GetRoot(), true);
    // Refresh can arrive before OnInitDialog, when the list is still null.
    if (m_pList)
        m_pList->Recount(model->GetRoot(), true);
    RefreshView();
}

void CFileStats::OnShown()
{
    // Drops any earlier registration first, so showing the page twice never registers it twice.
    StopListeningToModel();
    // With no manager nothing is listened to until the page is shown again.
    m_pListenedManager = GetCurrentUndoManager();
    if (m_pListenedManager)
        m_pListenedManager->AddListener(this);
}

void CFileStats::OnHidden()
{
    StopListeningToModel();
}

void CFileStats::OnOperationEnd(int, int, uint32_t)
{
    // The operation's kind and flags are ignored; any finished operation triggers a full recount.
    Refresh(GetCurrentZephyronModel());
}

void CFileStats::OnModelDeleted(IModelContext*)
{
    // The pointer is forgotten without RemoveListener, so later StopListeningToModel calls never
    // touch the departing manager.
    m_pListenedManager = nullptr;
}

bool CFileStats::GetShowGeometry() const
{
    // A missing entry means the table view.
    return GetAppProfileInt(kProfileSection, L"ShowGeometry", 1) != 0;
}

void CFileStats::SetShowGeometry(bool show)
{
    WriteAppProfileInt(kProfileSection, L"ShowGeometry", show ? 1 : 0);
}

bool CFileStats::GetShowNested() const
{
    // The profile key is "ShowSubComps"; a missing entry means nested components are hidden.
    return GetAppProfileInt(kProfileSection, L"ShowSubComps", 0) != 0;
}

void CFileStats::SetShowNested(bool show)
{
    WriteAppProfileInt(kProfileSection, L"ShowSubComps", show ? 1 : 0);
}

void CFileStats::ShowModelView()
{
    m_bShowGeometry = true;
    SetShowGeometry(true);
    m_pText->Hide();
    m_pList->Show();
    m_pList->Fill(m_bShowNested);
}

void CFileStats::ShowComponentsView()
{
    m_bShowGeometry = false;
    SetShowGeometry(false);
    m_pText->Show();
    m_pList->Hide();
    // The hidden table is emptied; ShowModelView fills it again.
    m_pList->DeleteAllItems();
    FillComponentsText();
}

void CFileStats::ChooseView(int choice)
{
    // Keeps the control in step when code rather than the user calls this; any value other than
    // the two views changes the selection but leaves the shown view as it was.
    if (m_pViewChoice->GetSelection() != choice)
        m_pViewChoice->SetSelection(choice);
    if (choice == kEntireModel)
        ShowModelView();
    else if (choice == kOnlyComponents)
        ShowComponentsView();
}

void CFileStats::ChooseNested(bool showNested)
{
    m_pShowNested->SetValue(showNested);
    m_bShowNested = showNested;
    SetShowNested(showNested);
    // Only the visible view is refilled; the other is filled when it is switched to.
    if (m_pViewChoice->GetSelection() == kOnlyComponents)
        FillComponentsText();
    else
        m_pList->Fill(m_bShowNested);
}

CString CFileStats::GetComponentsText(bool includeNested) const
{
    CString text;
    // Definitions with a zero count are skipped, so an empty model gives empty text. A definition
    // named Chair counted 3 times gives "Chair\t3\n".
    for (int i = 0; i < m_statistics.GetDefinitionCount(); ++i) {
        const int count = m_statistics.GetDefinitionCount(i, includeNested);
        if (count > 0)
            text.AppendFormat(L"%s\t%d\n", m_statistics.GetDefinitionName(i).GetString(), count);
    }
    return text;
}

void CFileStats::RefreshView()
{
    // Before OnInitDialog there are no controls to fill.
    if (!m_pViewChoice)
        return;
    if (m_pViewChoice->GetSelection() == kOnlyComponents)
        FillComponentsText();
    else
        m_pList->Fill(m_bShowNested);
}

void CFileStats::SyncViewChoice()
{
    m_pViewChoice->SetSelection(m_bShowGeometry ? kEntireModel : kOnlyComponents);
}

void CFileStats::FillComponentsText()
{
    // ChangeValue sets the text without raising a text-changed event.
    m_pText->ChangeValue(ToWxString(GetComponentsText(m_bShowNested).GetString()));
    m_pText->Refresh();
}

void CFileStats::StopListeningToModel()
{
    if (m_pListenedManager)
        m_pListenedManager->RemoveListener(this);
    m_pListenedManager = nullptr;
}
