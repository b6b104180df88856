#pragma once
// CMainFrame: the viewer's one top-level window, made by the document template. It holds the
// view, which fills it, four button toolbars (Standard, Camera, Styles, Views) and the shadow
// bar docked by an AUI manager, the scene tabs above the view and the status bar with the
// measurements box, and it carries the open model's name in its title.
//
// The toolbar layout ("Toolbars"), the button size ("Toolbars-Summary" / "IconSize") and the
// window placement ("MainFrame") are read from the profile when the window is made and written
// when it closes. A first start opens it centred on three quarters of the screen, at least 630
// by 440 pixels, inside the screen.
//
// It carries the menu bar and the accelerators and routes every menu, key and toolbar
// command, and every update of an item's state, to the view first, then to its own commands
// (the bars and the button size), the application's (new, open, the recent files, exit) and
// the run-time command range; an item whose command nobody handles is greyed.

#include <wx/aui/framemanager.h>

#include <optional>

#include "platform/mfc/FrameWnd.h"
#include "viewer/ISceneTabs.h"

class CCmdUI;
class CPageTabs;
class CShadowToolBar;
class CToolBarCustom;
class CViewerStatusBar;
class wxCommandEvent;
class wxUpdateUIEvent;

class CMainFrame : public CFrameWnd, public ISceneTabs {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // The keyboard goes to the active view, as to the frame's own client: keys the view's tools
    // take (the arrows of Walk) must not land on a toolbar that happens to come first.
    void SetFocus() override;

    static constexpr int kMinimumWidth = 630;
    static constexpr int kMinimumHeight = 440;
    // The share of the screen's width and height (per cent) a first start takes.
    static constexpr int kFirstStartShare = 75;
    // The bar ids of the toolbars.
    static constexpr int kStandardBarId = 303;
    static constexpr int kCameraBarId = 360;
    static constexpr int kStylesBarId = 355;
    static constexpr int kViewsBarId = 362;

    CMainFrame();
    // The view goes with the frame.
    ~CMainFrame() override;

    // Runs the command; false when nobody handles it.
    bool RouteCommand(int id);
    // Runs the update handler of the item's command; false when nobody handles the command.
    bool RouteUpdate(CCmdUI& ui);

    // Shown or hidden at once.
    void ShowSceneTabs(bool show) override;
    void ClearSceneTabSelection() override;

    CViewerStatusBar* GetViewerStatusBar() const { return m_wndStatusBar; }
    CPageTabs* GetPageTabs() const { return m_wndPageTabs; }
    // The toolbar of the bar id, null for another id.
    CToolBarCustom* GetToolBar(int barId) const;
    CShadowToolBar* GetShadowToolBar() const { return m_wndShadowBar; }
    bool HasSmallButtons() const { return m_bSmallButtons; }
    wxAuiManager& GetBarManager() { return m_barManager; }

    // The recent files of the application shown in the File menu again.
    void UpdateRecentFileMenu();

    // The prompt of a highlighted menu item or button in the status bar; once none is, the
    // active tool's prompt again, or "Ready" without one.
    void DoGiveHelp(const wxString& text, bool show) override;
    // The view has drawn the model for the first time: the status bar's message of the read
    // gives way to the prompt.
    void OnFirstModelFrame();

protected:
    bool PreCreateWindow(wxPoint& position, wxSize& size) override;
    int OnCreate(CCreateContext* context) override;
    bool OnCreateClient(CCreateContext* context) override;
    // The window comes on the screen with OpenGL started and the view's background painted,
    // while the file is read; the title names the file and the status bar says it is read.
    void BeforeDocumentRead(const wchar_t* pathName) override;
    void InitialUpdateFrame(CDocument* document, bool makeVisible) override;
    // Keeps the bars, the button size and the placement, then closes.
    void OnClose() override;

private:
    bool CreateToolBars();
    bool OnFrameCommand(int id);
    bool OnUpdateFrameCommand(CCmdUI& ui);
    bool OnApplicationCommand(int id);
    bool OnUpdateApplicationCommand(CCmdUI& ui);
    void ToggleBar(wxWindow* bar);
    void ToggleButtonSize();
    // The pane's size after its buttons changed.
    void FitToolBarPane(CToolBarCustom* bar);

    void OnMenuCommand(wxCommandEvent& event);
    void OnUpdateCommandUI(wxUpdateUIEvent& event);
    void OnSceneTabSelected(wxCommandEvent& event);
    void OnFirstShow(wxShowEvent& event);
    void OnSizeUntilPlaced(wxSizeEvent& event);
    void ShowMenuBar();
    // The window, shown, asks again for the place chosen for it: the stored one, or a first
    // start's centre.
    void PlaceAsAsked();

    wxAuiManager m_barManager;
    CViewerStatusBar* m_wndStatusBar = nullptr;
    CToolBarCustom* m_wndToolBar = nullptr;
    CToolBarCustom* m_wndCameraBar = nullptr;
    CToolBarCustom* m_wndStylesBar = nullptr;
    CToolBarCustom* m_wndViewsBar = nullptr;
    CPageTabs* m_wndPageTabs = nullptr;
    CShadowToolBar* m_wndShadowBar = nullptr;
    wxWindow* m_viewHolder = nullptr;
    bool m_bSmallButtons = false;
    // Where the window was made to go (its stored place, or a first start's centre), until it
    // is on screen.
    std::optional<wxPoint> m_askedPosition;
    // The size the window was made at, and the size it was first shown at, until the window
    // manager places it.
    wxSize m_askedSize;
    wxSize m_shownSize;
};
