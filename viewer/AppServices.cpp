#include "viewer/AppServices.h"

#include <wx/gdicmn.h>

#include "database/IZphView.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerStatusBar.h"

namespace {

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
    return ::GetViewerCursor(id);
}

void CViewerToolHost::SetCursor(HCURSOR cursor)
{
    SetCursorIfValid(cursor);
}

bool CViewerToolHost::GetCursorPos(POINT& point)
{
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
    return ::GetCurrentZphView();
}

IZphView* CViewerToolHost::SetCurrentViewOverride(IZphView* view)
{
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

void AppStatusBarUI::SetValueText(const CString& text, bool)
{
    if (CViewerStatusBar* bar = MainStatusBar())
        bar->SetValueText(ToWxString(text.GetString()));
}

// ----------------------------------------------------------------------------------------------
// Installation.

CAppServices::CAppServices()
{
    m_previousTimerService = SetTimerService(&m_timerService);
    m_previousTextRasterizer = GetTextRasterizer();
    SetTextRasterizer(&m_textRasterizer);
    m_previousToolHost = SetToolHost(&m_toolHost);
    m_previousViewSource = SetCurrentViewSource(&m_toolHost);
    m_previousMenuHook = ZephyronMenuHelper::SetHook(&m_menuHook);
    m_previousStatusBarHook = StatusBar::SetHook(&m_statusBarHook);
    m_previousTransitionFactory = SetSceneTransitionFactory(&m_transitionFactory);
}

CAppServices::~CAppServices()
{
    if (GetSceneTransitionFactory() == &m_transitionFactory)
        SetSceneTransitionFactory(m_previousTransitionFactory);
    if (StatusBar::GetHook() == &m_statusBarHook)
        StatusBar::SetHook(m_previousStatusBarHook);
    if (ZephyronMenuHelper::GetHook() == &m_menuHook)
        ZephyronMenuHelper::SetHook(m_previousMenuHook);
    if (GetCurrentViewSource() == &m_toolHost)
        SetCurrentViewSource(m_previousViewSource);
    if (GetToolHost() == &m_toolHost)
        SetToolHost(m_previousToolHost);
    if (GetTextRasterizer() == &m_textRasterizer)
        SetTextRasterizer(m_previousTextRasterizer);
    ReleaseTextRasterizer();
    if (GetTimerService() == &m_timerService)
        SetTimerService(m_previousTimerService);
}

bool CAppServices::AreInstalled() const
{
    return GetTimerService() == &m_timerService && GetTextRasterizer() == &m_textRasterizer &&
           GetToolHost() == &m_toolHost && GetCurrentViewSource() == &m_toolHost &&
           ZephyronMenuHelper::GetHook() == &m_menuHook && StatusBar::GetHook() == &m_statusBarHook &&
           GetSceneTransitionFactory() == &m_transitionFactory && HasMessageBoxHook();
}
