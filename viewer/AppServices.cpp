/*
 * Implements two hook objects that CAppServices installs. The tool host passes cursor,
 * mouse-position and current-view requests on to the application's global functions. The
 * status-bar adapter passes tool prompts and measurements on to the main frame's status bar. The
 * constructor installs the function-pointer hooks, and the header's member initializers install
 * the object hooks in declaration order. AreInstalled checks which hooks still point at this
 * object's members.
 */
#include "viewer/AppServices.h"

#include <wx/gdicmn.h>

#include "database/IZphView.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "view/SectionSlice.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerStatusBar.h"

namespace {

// The status bar is looked up afresh on each call. It is null before the main frame exists, after
// it is gone, or when the main window is not a CMainFrame.
CViewerStatusBar* MainStatusBar()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame ? frame->GetViewerStatusBar() : nullptr;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The tool host.

HCURSOR CViewerToolHost::GetViewerCursor(int id)
{
    // The leading :: selects the global function rather than this member, which would call itself.
    return ::GetViewerCursor(id);
}

void CViewerToolHost::SetCursor(HCURSOR cursor)
{
    SetCursorIfValid(cursor);
}

bool CViewerToolHost::GetCursorPos(POINT& point)
{
    // The position comes from wxGetMousePosition in screen coordinates, and the call always
    // reports success.
    const wxPoint position = wxGetMousePosition();
    point.x = position.x;
    point.y = position.y;
    return true;
}

IZphView* CViewerToolHost::GetCurrentZphView()
{
    return ::GetCurrentZphView();
}

IModelView* CViewerToolHost::GetCurrentView()
{
    // The current Zph view also serves as the model's current view.
    return ::GetCurrentZphView();
}

IZphView* CViewerToolHost::SetCurrentViewOverride(IZphView* view)
{
    // The override in place before the call is returned, so a caller can restore it by passing it
    // back.
    IZphView* previous = GetCurrentZphViewOverride();
    ::SetCurrentZphView(view);
    return previous;
}

// ----------------------------------------------------------------------------------------------
// The status bar.

void AppStatusBarUI::Refresh()
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->ClearTexts();
}

void AppStatusBarUI::SetPromptText(const CString& text)
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->SetPromptText(ToWxString(text.GetString()));
}

bool AppStatusBarUI::IsValueBoxVisible()
{
    CViewerStatusBar* bar = MainStatusBar();
    // With no status bar, the box reads as hidden.
    return bar && bar->IsValueBoxVisible();
}

void AppStatusBarUI::ShowValueBox(bool show)
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->ShowValueBox(show);
}

void AppStatusBarUI::SetValueLabel(const CString& text)
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->SetValueLabel(ToWxString(text.GetString()));
}

// The second argument is ignored.
void AppStatusBarUI::SetValueText(const CString& text, bool)
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->SetValueText(ToWxString(text.GetString()));
}

// ----------------------------------------------------------------------------------------------
// Installation.

CAppServices::CAppServices()
    : m_sliceFactoryInstalled(&CSectionPlaneSlice::Create),
      m_urlLauncherInstalled(&OpenWithSystem),
      m_fileChooserInstalled(&ChooseModelFileToOpen),
      m_printDialogInstalled(&ShowPrintDialog),
      m_deviceContextSourceInstalled(&CGraphicsCardPP::GetViewWindowDeviceContext)
{}

CAppServices::~CAppServices() = default;

bool CAppServices::AreInstalled() const
{
    // The tool host is checked twice, once as tool host and once as current-view source. The slice
    // factory is compared with the same address the constructor installed.
    return GetTimerService() == &m_timerService && GetTextRasterizer() == &m_textRasterizer &&
           GetToolHost() == &m_toolHost && GetCurrentViewSource() == &m_toolHost &&
           ZephyronMenuHelper::GetHook() == &m_menuHook && StatusBar::GetHook() == &m_statusBarHook &&
           GetSceneTransitionFactory() == &m_transitionFactory &&
           GetSectionPlaneSliceFactory() == &CSectionPlaneSlice::Create && HasMessageBoxHook();
}
