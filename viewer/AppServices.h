#pragma once
// CAppServices: every process-wide hook of the viewer, in one place. Making it installs them,
// each through its setter in a CHookScope (support/HookScope.h); destroying it takes them out
// again in the reverse order, putting back what was there before. The application makes it as
// the first step of start-up and destroys it as the last step of exit, after the windows, the
// document and its tools have gone: they still call the hooks while they go (a view stops its
// level-of-detail timer, a tool hides the measurements box). Tests install their own hooks
// through the same setters.
//
// In the order they are installed:
//   timer service    the timers of CZphTimerCallback (the level-of-detail restore), over wxTimer
//   text rasteriser  the text images; taking it out also frees its shared buffer
//   tool host        cursors, the mouse position and the current view for the tools, and
//                    the current view for the model (texts bound their labels in it)
//   menu hook        the popup menus of tools and panels
//   status-bar hook  the tools' prompts and measurements, in the main frame's status bar
//   transitions      the scene transitions that scenes are shown with, timed on the steady
//                    clock
//   section cuts     the drawing layer's cuts of section planes through their components
//   links            web and mail links, opened by the system's browser or mail program
//   file chooser     File > Open's file dialog, with the preview, over the main window
//   print dialog     the application's print dialog, shown modally
//   graphics formats the view window's device context, whose pixel formats the graphics-card
//                    page lists
// Without them a library or a test runs without: no timer fires, no text image, cursor, menu,
// prompt, cut or transition is made, no link opens and no dialog shows.
//
// The message box (AfxMessageBox) is not installed here: the application host (CWinApp over
// wxApp) installs it before InitInstance and takes it out after ExitInstance, so that it
// encloses this object's whole life; a test installs a recorder instead. AreInstalled checks
// it with the rest.

#include "components/TextRasterizer.h"
#include "database/CurrentModel.h"
#include "support/HookScope.h"
#include "tools/MenuHook.h"
#include "tools/StatusBarHook.h"
#include "tools/Tool.h"
#include "topology/SectionPlaneSlice.h"
#include "ui/GraphicsCardPP.h"
#include "view/PageTransition.h"
#include "view/ZphTimerCallback.h"
#include "viewer/OpenFileChooser.h"
#include "ui/controls/UrlLauncher.h"
#include "viewer/ViewerMenus.h"
#include "viewer/ViewerPrinting.h"
#include "viewer/WxTimerService.h"

// What the tools ask of the application: cursors of its table, the mouse and the current view;
// the model asks for the current view too.
class CViewerToolHost : public IToolHost, public ICurrentViewSource {
public:
    HCURSOR GetViewerCursor(int id) override;
    void SetCursor(HCURSOR cursor) override;
    bool GetCursorPos(POINT& point) override;
    IZphView* GetCurrentZphView() override;
    IModelView* GetCurrentView() override;
    // The application's override of the current view (SetCurrentZphView).
    IZphView* SetCurrentViewOverride(IZphView* view) override;
};

// The status bar of the main frame (CViewerStatusBar). Without a main frame or without a
// status bar on it every call does nothing and the measurements box reads as hidden.
class AppStatusBarUI : public StatusBar::UI {
public:
    // Empties every pane, pane 0 last.
    void Refresh() override;
    // Shown at once, not at the next paint.
    void SetPromptText(const CString& text) override;
    bool IsValueBoxVisible() override;
    // The value pane turns white while the box is shown.
    void ShowValueBox(bool show) override;
    // Left unchanged while the value pane has a style of its own.
    void SetValueLabel(const CString& text) override;
    void SetValueText(const CString& text, bool flag) override;
};

class CAppServices {
public:
    CAppServices();
    ~CAppServices();
    CAppServices(const CAppServices&) = delete;
    CAppServices& operator=(const CAppServices&) = delete;

    // Whether each hook installed here that is an object or a function pointer is still this
    // object's, and a message box is installed. (Installed functions cannot be compared.)
    bool AreInstalled() const;

    CWxTimerService& GetWxTimerService() { return m_timerService; }

private:
    template <auto Set>
    using Installed = orbisk::utils::CHookScope<Set>;

    // Taking the rasteriser out frees its shared buffer.
    struct CInstalledTextRasterizer {
        explicit CInstalledTextRasterizer(ITextRasterizer* rasterizer) : installed(rasterizer) {}
        ~CInstalledTextRasterizer() { ReleaseTextRasterizer(); }
        Installed<&SetTextRasterizer> installed;
    };

    CWxTimerService m_timerService;
    CTextRasterizer m_textRasterizer;
    CViewerToolHost m_toolHost;
    ViewerMenuHelperUI m_menuHook;
    AppStatusBarUI m_statusBarHook;
    CPageTransitionFactory m_transitionFactory;

    Installed<&SetTimerService> m_timerServiceInstalled{&m_timerService};
    CInstalledTextRasterizer m_textRasterizerInstalled{&m_textRasterizer};
    Installed<&SetToolHost> m_toolHostInstalled{&m_toolHost};
    Installed<&SetCurrentViewSource> m_viewSourceInstalled{&m_toolHost};
    Installed<&ZephyronMenuHelper::SetHook> m_menuHookInstalled{&m_menuHook};
    Installed<&StatusBar::SetHook> m_statusBarHookInstalled{&m_statusBarHook};
    Installed<&SetSceneTransitionFactory> m_transitionFactoryInstalled{&m_transitionFactory};
    Installed<&SetSectionPlaneSliceFactory> m_sliceFactoryInstalled;
    Installed<&SetUrlLauncher> m_urlLauncherInstalled;
    Installed<&SetOpenFileChooser> m_fileChooserInstalled;
    Installed<&SetPrintDialogRunner> m_printDialogInstalled;
    Installed<&CGraphicsCardPP::SetDeviceContextSource> m_deviceContextSourceInstalled;
};
