#include "ui/ViewerSystemPrefs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/GraphicsCardPP.h"
#include "ui/Translated.h"

namespace {

// 197 x 188 dialog units at the least; the page sits in the placeholder's place (5, 7), and
// the buttons below it keep clear of the sizing grip in the corner.
constexpr int kPrefsContentsWidth = 296;
constexpr int kPrefsContentsHeight = 330;
constexpr int kPrefsPageLeft = 5;
constexpr int kPrefsPageTop = 7;
constexpr int kPrefsButtonWidth = 80;
constexpr int kPrefsButtonGap = 8;
constexpr int kPrefsGripRoom = 16;

}  // namespace

CViewerSystemPrefs::CViewerSystemPrefs() : CStackedDialog(kPlaceholderId) {}

CViewerSystemPrefs::~CViewerSystemPrefs() = default;

bool CViewerSystemPrefs::Create(wxWindow* parent)
{
    if (!parent)
        parent = AfxGetMainWnd();
    return CStackedDialog::Create(parent, orbisk::utils::TranslateString("System Preferences"),
                                  wxSize(kPrefsContentsWidth, kPrefsContentsHeight), kTemplateId,
                                  wxPoint(100, 100));
}

bool CViewerSystemPrefs::OnInitDialog()
{
    CStackedDialog::OnInitDialog();
    wxWindow* area = GetClientArea();
    auto* placeholder =
        new wxWindow(area, kPlaceholderId, wxPoint(kPrefsPageLeft, kPrefsPageTop), wxSize(286, 280));
    placeholder->Hide();
    m_okButton =
        new wxButton(area, wxID_OK, Translated("OK"), wxDefaultPosition, wxSize(kPrefsButtonWidth, -1));
    m_cancelButton = new wxButton(area, wxID_CANCEL, Translated("Cancel"), wxDefaultPosition,
                                  wxSize(kPrefsButtonWidth, -1));
    m_okButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Escape ends the dialog as Cancel does: the panel base's Escape hides it, and the hide
    // ends a modal run.
    m_page = new CGraphicsCardPP;
    AddPage(m_page);
    SelectPage(m_page);
    // The dialog first shows at the size that shows every control of the page whole, and
    // keeps it as its minimum.
    const wxSize page = m_page->GetMinSize();
    const int buttons = ButtonsRowHeight();
    const wxSize contents(
        std::max({kPrefsContentsWidth, kPrefsPageLeft + page.x + kPrefsPageLeft, ButtonsRowWidth()}),
        std::max(kPrefsContentsHeight, kPrefsPageTop + page.y + buttons));
    SetContentsSize(contents);
    m_minHeight = GetFullHeight();
    LayoutContents(area->GetSize());
    return true;
}

int CViewerSystemPrefs::ButtonsRowHeight() const
{
    return m_okButton->GetSize().y + 2 * kPrefsButtonGap;
}

int CViewerSystemPrefs::ButtonsRowWidth() const
{
    return kPrefsPageLeft + 2 * kPrefsButtonWidth + kPrefsButtonGap + kPrefsGripRoom;
}

void CViewerSystemPrefs::LayoutContents(const wxSize& area)
{
    if (!m_page || !m_okButton || !m_cancelButton)
        return;
    const int buttonTop = area.y - kPrefsButtonGap - m_okButton->GetSize().y;
    m_cancelButton->Move(area.x - kPrefsGripRoom - kPrefsButtonWidth, buttonTop);
    m_okButton->Move(area.x - kPrefsGripRoom - 2 * kPrefsButtonWidth - kPrefsButtonGap, buttonTop);
    m_page->SetSize(area.x - 2 * kPrefsPageLeft, buttonTop - kPrefsButtonGap - kPrefsPageTop);
    m_page->LayoutControls();
    if (wxWindow* placeholder = GetClientArea()->FindWindow(kPlaceholderId))
        placeholder->SetSize(m_page->GetSize());
}

void CViewerSystemPrefs::OnOK()
{
    if (m_page)
        m_page->Apply();
    EndModal(IDOK);
}

void CViewerSystemPrefs::OnCancel()
{
    EndModal(IDCANCEL);
}

void CViewerSystemPrefs::EndModal(int result)
{
    m_result = result;
    Hide();
    if (m_modalLoop)
        m_modalLoop->Exit(result);
}

void CViewerSystemPrefs::TakeFocus()
{
    // Opened from the keyboard, the dialog must have the keys, or Escape and the buttons'
    // mnemonics go to the main window, which the run disables. The window system hands the
    // keyboard to a window only once it is on the screen.
    if (!IsShownOnScreen()) {
        CallAfter([this] {
            if (IsShown())
                TakeFocus();
        });
        return;
    }
    Raise();
    if (m_page)
        m_page->SetFocus();
}

int CViewerSystemPrefs::DoModal()
{
    m_result = IDCANCEL;
    Show();
    TakeFocus();
    {
        wxWindowDisabler others(this);
        wxGUIEventLoop loop;
        m_modalLoop = &loop;
        // Hidden by any road (Escape, the caption's close box): the run is over.
        auto ended = [this, &loop](wxShowEvent& event) {
            event.Skip();
            if (!event.IsShown() && loop.IsRunning())
                loop.Exit(m_result);
        };
        Bind(wxEVT_SHOW, ended);
        loop.Run();
        Unbind(wxEVT_SHOW, ended);
        m_modalLoop = nullptr;
    }
    Hide();
    return m_result;
}
