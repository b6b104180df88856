#include "ui/ViewerSystemPrefs.h"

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

// 197 x 188 dialog units; the page sits in the placeholder's place (5, 7, 190 x 157).
constexpr int kPrefsContentsWidth = 296;
constexpr int kPrefsContentsHeight = 330;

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
    auto* placeholder = new wxWindow(area, kPlaceholderId, wxPoint(5, 7), wxSize(286, 280));
    placeholder->Hide();
    m_okButton = new wxButton(area, wxID_OK, Translated("OK"),
                              wxPoint(kPrefsContentsWidth - 176, kPrefsContentsHeight - 34), wxSize(80, -1));
    m_cancelButton =
        new wxButton(area, wxID_CANCEL, Translated("Cancel"),
                     wxPoint(kPrefsContentsWidth - 88, kPrefsContentsHeight - 34), wxSize(80, -1));
    m_okButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Escape ends the dialog as Cancel does: the panel base's Escape hides it, and the hide
    // ends a modal run.
    m_page = new CGraphicsCardPP;
    AddPage(m_page);
    SelectPage(m_page);
    return true;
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

int CViewerSystemPrefs::DoModal()
{
    m_result = IDCANCEL;
    Show();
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
