#include "viewer/MainFrame.h"

#include <wx/aui/auibar.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <algorithm>
#include <iterator>

#include "platform/mfc/Menu.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/StartTrace.h"
#include "settings/ZephyronPage.h"
#include "support/StringTable.h"
#include "ui/ShadowToolBar.h"
#include "ui/Translated.h"
#include "ui/controls/BarState.h"
#include "ui/controls/ImageResources.h"
#include "ui/controls/ToolBarCustom.h"
#include "ui/controls/WindowPlacement.h"
#include "viewer/Command.h"
#include "viewer/CommandIds.h"
#include "viewer/CommandStrings.h"
#include "viewer/GLBaseView.h"
#include "viewer/MenuBar.h"
#include "viewer/PageTabs.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerStatusBar.h"
#include "viewer/ViewerView.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

using namespace ViewerCommand;

constexpr wchar_t kPlacementSection[] = L"MainFrame";
constexpr wchar_t kBarStateSection[] = L"Toolbars";
constexpr wchar_t kBarSummarySection[] = L"Toolbars-Summary";
constexpr wchar_t kIconSizeEntry[] = L"IconSize";
constexpr char kViewPane[] = "View";
constexpr char kSceneTabsPane[] = "SceneTabs";
// Any width: the row of tabs stretches across its dock.
constexpr int kTabsWidth = 100;

constexpr ToolBarButtonRecord Button(int command, int small, int large)
{
    return {command, small, large, L"VPNG"};
}

constexpr ToolBarButtonRecord Separator()
{
    return {};
}

constexpr ToolBarButtonRecord kStandardButtons[] = {
    Button(kFileOpen, 439, 438),        Separator(), Button(kFilePrint, 442, 440), Separator(),
    Button(kModelInfoButton, 444, 443),
};
constexpr ToolBarButtonRecord kCameraButtons[] = {
    Button(kOrbit, 400, 399),      Button(kPan, 402, 401),         Button(kZoom, 393, 394),
    Button(kZoomWindow, 391, 392), Button(kZoomExtents, 396, 395), Button(kPreviousView, 389, 390),
    Button(kWalk, 397, 398),       Button(kLookAround, 403, 404),
};
constexpr ToolBarButtonRecord kStylesButtons[] = {
    Button(kXRayButton, 432, 433),      Button(kBackEdges, 480, 479),        Separator(),
    Button(kWireframeButton, 424, 425), Button(kHiddenLineButton, 427, 426), Button(kShadedButton, 428, 429),
    Button(kTexturedButton, 430, 388),  Button(kMonochromeButton, 473, 474),
};
constexpr ToolBarButtonRecord kViewsButtons[] = {
    Button(kIso, 450, 449),   Button(kTop, 456, 455),  Button(kFront, 448, 447),
    Button(kRight, 454, 452), Button(kBack, 446, 445), Button(kLeft, 453, 451),
};

// Prompts and tooltips go again with every reload of the buttons.
void SetButtonHelp(CToolBarCustom& bar)
{
    for (size_t i = 0; i < bar.GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar.FindToolByIndex(static_cast<int>(i));
        if (!item || item->GetKind() == wxITEM_SEPARATOR)
            continue;
        item->SetShortHelp(GetCommandTooltip(item->GetId()));
        item->SetLongHelp(GetCommandPrompt(item->GetId()));
    }
}

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    if (auto* document = dynamic_cast<CViewerDoc*>(GetActiveDocument()))
        document->SetSceneTabs(nullptr);
    m_barManager.UnInit();
    CView* view = m_pActiveView;
    m_pActiveView = nullptr;
    delete view;
}

bool CMainFrame::PreCreateWindow(wxPoint& position, wxSize& size)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    CWindowPlacement placement;
    placement.LoadFromProfile(kPlacementSection);
    if (placement.rcNormalPosition.bottom != 0) {
        if (placement.showCmd == SW_SHOWMAXIMIZED) {
            position = wxPoint(0, 0);
            size = screen.GetSize();
        } else {
            // A rectangle kept for a monitor that has gone is brought onto the screen.
            const RECT r = placement.GetVisibleNormalRect();
            position = wxPoint(r.left, r.top);
            size = wxSize(r.right - r.left, r.bottom - r.top);
            m_askedPosition = position;
        }
        m_askedSize = size;
        return CFrameWnd::PreCreateWindow(position, size);
    }
    // A first start: a good share of the screen's work area, centred, never below the minimum
    // (unless the screen is smaller still).
    wxRect work = wxDisplay(0u).GetClientArea().Intersect(screen);
    if (work.IsEmpty())
        work = screen;
    int width = std::max({size.GetWidth(), kMinimumWidth, work.GetWidth() * kFirstStartShare / 100});
    int height = std::max({size.GetHeight(), kMinimumHeight, work.GetHeight() * kFirstStartShare / 100});
    width = std::min(width, work.GetWidth());
    height = std::min(height, work.GetHeight());
    int x = position == wxDefaultPosition ? work.GetX() + (work.GetWidth() - width) / 2 : position.x;
    int y = position == wxDefaultPosition ? work.GetY() + (work.GetHeight() - height) / 2 : position.y;
    // Moved left and up so that the window ends inside the screen.
    x = std::max(work.GetX(), std::min(x, work.GetRight() + 1 - width));
    y = std::max(work.GetY(), std::min(y, work.GetBottom() + 1 - height));
    position = wxPoint(x, y);
    size = wxSize(width, height);
    m_askedPosition = position;
    m_askedSize = size;
    return CFrameWnd::PreCreateWindow(position, size);
}

int CMainFrame::OnCreate(CCreateContext* context)
{
    if (CFrameWnd::OnCreate(context) == -1)
        return -1;
    m_barManager.SetManagedWindow(this);
    m_bSmallButtons = GetAppProfileInt(kBarSummarySection, kIconSizeEntry, m_bSmallButtons ? 1 : 0) != 0;
    if (!CreateToolBars())
        return -1;

    m_wndStatusBar = new CViewerStatusBar;
    if (!m_wndStatusBar->CreateBar(this)) {
        delete m_wndStatusBar;
        m_wndStatusBar = nullptr;
        return -1;
    }
    SetStatusBar(m_wndStatusBar);
    DoGiveHelp(wxString(), false);

    m_wndPageTabs = new CPageTabs;
    if (!m_wndPageTabs->CreateBar(this)) {
        delete m_wndPageTabs;
        m_wndPageTabs = nullptr;
        return -1;
    }
    // Inside the toolbars, right above the view; hidden until the model has scenes.
    m_barManager.AddPane(m_wndPageTabs, wxAuiPaneInfo()
                                            .Name(kSceneTabsPane)
                                            .Top()
                                            .Layer(0)
                                            .CaptionVisible(false)
                                            .PaneBorder(false)
                                            .Floatable(false)
                                            .Movable(false)
                                            .Resizable(false)
                                            .DockFixed()
                                            .BestSize(kTabsWidth, m_wndPageTabs->GetBestSize().y)
                                            .MinSize(kTabsWidth, m_wndPageTabs->GetBestSize().y)
                                            .Hide());

    SetMenuBar(CreateMainMenuBar());
    // Under a window manager the first show waits for the manager to tell the frame's border,
    // and the toolkit then lays the window out once at the placeholder size of a pixel or two
    // it has before the manager places it: a menu bar cannot be narrower than its titles and
    // would be squeezed below that. The bar joins the layout once the window has its place
    // (OnFirstShow).
    GetMenuBar()->Show(false);
    Bind(wxEVT_SHOW, &CMainFrame::OnFirstShow, this);
    if (StartTraceOn()) {
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            StartTrace("frame: size %d x %d", event.GetSize().x, event.GetSize().y);
        });
    }
    UpdateRecentFileMenu();
    const std::vector<wxAcceleratorEntry> keys = GetMainAccelerators();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    Bind(wxEVT_MENU, &CMainFrame::OnMenuCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommandUI, this);
    Bind(EVT_TABBAR_SELCHANGE, &CMainFrame::OnSceneTabSelected, this);
    return 0;
}

bool CMainFrame::CreateToolBars()
{
    struct BarEntry {
        CToolBarCustom** bar;
        int id;
        const char* title;
        const ToolBarButtonRecord* records;
        int count;
    };
    const BarEntry bars[] = {
        {&m_wndToolBar, kStandardBarId, "Standard", kStandardButtons,
         static_cast<int>(std::size(kStandardButtons))},
        {&m_wndCameraBar, kCameraBarId, "Camera", kCameraButtons,
         static_cast<int>(std::size(kCameraButtons))},
        {&m_wndStylesBar, kStylesBarId, "Styles", kStylesButtons,
         static_cast<int>(std::size(kStylesButtons))},
        {&m_wndViewsBar, kViewsBarId, "Views", kViewsButtons, static_cast<int>(std::size(kViewsButtons))},
    };
    for (const BarEntry& entry : bars) {
        auto* bar = new CToolBarCustom;
        if (!bar->CreateBar(this, 0, entry.id)) {
            delete bar;
            return false;
        }
        *entry.bar = bar;
        const wxString title = Translated(entry.title);
        bar->LoadButtons(CString(FromWxString(title).c_str()), entry.count, entry.records, m_bSmallButtons);
        SetButtonHelp(*bar);
    }
    // The side bar is measured upright: lying down, it would take a toolbar's length off the
    // view until it turns on the screen, and the model would be drawn again for the new size.
    // Upright by orientation, not by style, so that it may still be docked along the top.
    m_wndCameraBar->SetOrientation(wxVERTICAL);
    // Standard, Views and Styles in one row along the top; Camera down the left side.
    auto toolbarPane = [](CToolBarCustom* bar, const char* name) {
        return wxAuiPaneInfo()
            .Name(name)
            .Caption(ToWxString(bar->GetTitle().GetString()))
            .ToolbarPane()
            .BestSize(bar->GetBestSize());
    };
    m_barManager.AddPane(m_wndToolBar, toolbarPane(m_wndToolBar, "Standard").Top().Row(0).Position(0));
    m_barManager.AddPane(m_wndViewsBar, toolbarPane(m_wndViewsBar, "Views").Top().Row(0).Position(1));
    m_barManager.AddPane(m_wndStylesBar, toolbarPane(m_wndStylesBar, "Styles").Top().Row(0).Position(2));
    m_barManager.AddPane(m_wndCameraBar, toolbarPane(m_wndCameraBar, "Camera").Left().Row(0).Position(0));

    // The shadow bar after Styles, hidden unless the restored layout shows it.
    m_wndShadowBar = new CShadowToolBar;
    if (!m_wndShadowBar->Create(this)) {
        delete m_wndShadowBar;
        m_wndShadowBar = nullptr;
        return false;
    }
    if (!m_bSmallButtons)
        m_wndShadowBar->ToggleButtonSize();
    m_barManager.AddPane(m_wndShadowBar, wxAuiPaneInfo()
                                             .Name("Shadows")
                                             .Caption(Translated("Shadows"))
                                             .ToolbarPane()
                                             .TopDockable()
                                             .BottomDockable()
                                             .LeftDockable(false)
                                             .RightDockable(false)
                                             .BestSize(m_wndShadowBar->GetSize())
                                             .MinSize(m_wndShadowBar->GetSize())
                                             .Top()
                                             .Row(0)
                                             .Position(3)
                                             .Hide());
    return true;
}

bool CMainFrame::OnCreateClient(CCreateContext* context)
{
    if (!context || !context->m_pNewViewClass)
        return false;
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CBaseGLView*>(object);
    if (!view) {
        delete object;
        return false;
    }
    // The view may make its window again (for another pixel format): the bar manager holds the
    // holder, which gives whatever window it has its whole size.
    m_viewHolder = new wxWindow(this, wxID_ANY);
    m_viewHolder->Bind(wxEVT_SIZE, [holder = m_viewHolder](wxSizeEvent& event) {
        for (wxWindow* child : holder->GetChildren())
            child->SetSize(holder->GetClientSize());
        event.Skip();
    });
    if (!view->Create(m_viewHolder, context->m_pCurrentDoc)) {
        delete view;
        return false;
    }
    SetActiveView(view);
    m_barManager.AddPane(m_viewHolder, wxAuiPaneInfo().Name(kViewPane).CenterPane());
    // The scene tabs keep the visibility the document gives them.
    const bool tabsShown = m_barManager.GetPane(m_wndPageTabs).IsShown();
    LoadBarState(m_barManager, kBarStateSection);
    m_barManager.GetPane(m_wndPageTabs).Show(tabsShown);
    m_barManager.Update();
    // The manager turns each bar to its dock's direction as it lays them out: measured before,
    // an upright bar keeps the pane of a lying one, empty, without its buttons. Measured again
    // as docked, and laid out once more.
    for (CToolBarCustom* bar : {m_wndToolBar, m_wndViewsBar, m_wndStylesBar, m_wndCameraBar})
        FitToolBarPane(bar);
    m_barManager.Update();
    if (auto* document = dynamic_cast<CViewerDoc*>(context->m_pCurrentDoc))
        document->SetSceneTabs(this);
    return true;
}

void CMainFrame::InitialUpdateFrame(CDocument* document, bool makeVisible)
{
    // The scene tabs take their place before the window shows, so that the view has its final
    // size for its first frame.
    if (auto* viewerDocument = dynamic_cast<CViewerDoc*>(document))
        viewerDocument->SetSceneTabs(this);
    // GL starts on a window that exists on the screen.
    if (makeVisible) {
        StartTrace("frame: asked to show");
        Show();
    }
    if (auto* view = dynamic_cast<CBaseGLView*>(m_pActiveView)) {
        // A view made before the document joins it now.
        if (document && !view->GetDocument())
            document->AddView(view);
        view->OnInitialUpdate();
    }
    PlaceAsAsked();
    CFrameWnd::InitialUpdateFrame(document, makeVisible);
    // Every open comes here, after the file joined the recent files.
    UpdateRecentFileMenu();
}

void CMainFrame::BeforeDocumentRead(const wchar_t* pathName)
{
    CFrameWnd::BeforeDocumentRead(pathName);
    if (m_wndStatusBar) {
        const CString name = DocumentTitleOf(CString(pathName ? pathName : L""));
        wxString message = GetCommandPrompt(ViewerCommand::kOpeningMessage);
        message.Replace("%s", ToWxString(name.GetString()));
        m_wndStatusBar->HoldMessage(message);
    }
    auto* view = dynamic_cast<CBaseGLView*>(m_pActiveView);
    if (!view)
        return;
    StartTrace("frame: asked to show before the file is read");
    Show();
    if (!view->StartOpenGLEarly())
        return;
    PlaceAsAsked();
    view->PaintBackgroundWhenPlaced();
}

void CMainFrame::PlaceAsAsked()
{
    // A window manager may place a new window where it likes (top left, on an empty screen);
    // once the window is up, it asks again for the place it was made for.
    if (!m_askedPosition || !IsShownOnScreen())
        return;
    // The toolkit takes the window for where it asked to be and would ask nothing: asked for a
    // point beside it first, it sends the request.
    Move(*m_askedPosition + wxPoint(1, 1));
    Move(*m_askedPosition);
    m_askedPosition.reset();
}

void CMainFrame::OnFirstShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown())
        return;
    Unbind(wxEVT_SHOW, &CMainFrame::OnFirstShow, this);
    StartTrace("frame: shown at %d x %d", GetSize().x, GetSize().y);
    // Shown is not yet placed: under a window manager the window is mapped at the placeholder
    // size it was made at, and the manager's answer with the size asked for comes later. A bar
    // laid out in the placeholder does not fit, and the toolkit asks for the window at the
    // bar's size; a manager that hears that request after its own placement keeps it, and the
    // window stays a strip of menu titles with no room for the view. The bar waits for the
    // size asked for, or for any other size than the placeholder.
    if (GetSize() == m_askedSize) {
        ShowMenuBar();
        return;
    }
    m_shownSize = GetSize();
    Bind(wxEVT_SIZE, &CMainFrame::OnSizeUntilPlaced, this);
}

void CMainFrame::OnSizeUntilPlaced(wxSizeEvent& event)
{
    event.Skip();
    if (event.GetSize() == m_shownSize)
        return;
    Unbind(wxEVT_SIZE, &CMainFrame::OnSizeUntilPlaced, this);
    // Not while the toolkit hands out this size: a bar shown inside that layout is given a
    // height that is not there yet.
    CallAfter(&CMainFrame::ShowMenuBar);
}

void CMainFrame::ShowMenuBar()
{
    StartTrace("frame: the menu bar joins at %d x %d", GetSize().x, GetSize().y);
    // The bar takes its height from the view: no frame at the height it had before.
    if (auto* view = dynamic_cast<CBaseGLView*>(m_pActiveView))
        view->HoldFramesUntilResized();
    if (wxMenuBar* bar = GetMenuBar())
        bar->Show();
}

void CMainFrame::OnClose()
{
    SaveBarState(m_barManager, kBarStateSection);
    WriteAppProfileInt(kBarSummarySection, kIconSizeEntry, m_bSmallButtons ? 1 : 0);
    CWindowPlacement placement;
    placement.LoadFromProfile(kPlacementSection);
    placement.Save(kPlacementSection, *this);
    // The panels are the frame's children: they go first, while they can still note their place.
    if (CViewerApp* app = GetViewerApp())
        app->DestroyPanels();
    CFrameWnd::OnClose();
}

void CMainFrame::SetFocus()
{
    if (auto* view = dynamic_cast<CBaseGLView*>(m_pActiveView); view && view->GetWindow()) {
        view->GetWindow()->SetFocus();
        return;
    }
    CFrameWnd::SetFocus();
}

CToolBarCustom* CMainFrame::GetToolBar(int barId) const
{
    switch (barId) {
        case kStandardBarId: return m_wndToolBar;
        case kCameraBarId: return m_wndCameraBar;
        case kStylesBarId: return m_wndStylesBar;
        case kViewsBarId: return m_wndViewsBar;
        default: return nullptr;
    }
}

void CMainFrame::ShowSceneTabs(bool show)
{
    if (!m_wndPageTabs)
        return;
    auto* document = dynamic_cast<CViewerDoc*>(GetActiveDocument());
    m_wndPageTabs->SyncWith(show && document ? document->GetModel().GetPageList() : nullptr);
    m_barManager.GetPane(m_wndPageTabs).Show(show);
    m_barManager.Update();
}

void CMainFrame::ClearSceneTabSelection()
{
    if (m_wndPageTabs && m_wndPageTabs->GetCurTab() >= 0)
        m_wndPageTabs->SetCurSel(-1);
}

void CMainFrame::UpdateRecentFileMenu()
{
    CWinApp* app = AfxGetApp();
    if (wxMenuBar* bar = GetMenuBar())
        ::UpdateRecentFileMenu(*bar, app ? app->GetRecentFileList() : nullptr);
}

void CMainFrame::OnFirstModelFrame()
{
    if (m_wndStatusBar && m_wndStatusBar->ReleaseMessage())
        DoGiveHelp(wxString(), false);
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show)
{
    if (!m_wndStatusBar)
        return;
    if (show)
        m_wndStatusBar->ShowHelpText(text);
    else if (!m_wndStatusBar->GetPromptText().empty())
        m_wndStatusBar->ShowHelpText(m_wndStatusBar->GetPromptText());
    else
        m_wndStatusBar->ShowHelpText(GetCommandPrompt(ViewerCommand::kIdleMessage));
}

bool CMainFrame::RouteCommand(int id)
{
    if (auto* view = dynamic_cast<CViewerView*>(m_pActiveView); view && view->OnViewCommand(id))
        return true;
    if (OnFrameCommand(id) || OnApplicationCommand(id))
        return true;
    if (IsDynamicCommandId(id)) {
        OnDynamicCommand(id);
        return true;
    }
    return false;
}

bool CMainFrame::RouteUpdate(CCmdUI& ui)
{
    if (auto* view = dynamic_cast<CViewerView*>(m_pActiveView); view && view->OnUpdateViewCommand(ui))
        return true;
    if (OnUpdateFrameCommand(ui) || OnUpdateApplicationCommand(ui))
        return true;
    if (IsDynamicCommandId(static_cast<int>(ui.m_nID))) {
        OnUpdateDynamicCommand(&ui);
        return true;
    }
    return false;
}

bool CMainFrame::OnFrameCommand(int id)
{
    switch (id) {
        case kStandardToolbar: ToggleBar(m_wndToolBar); return true;
        case kCameraToolbar: ToggleBar(m_wndCameraBar); return true;
        case kStylesToolbar: ToggleBar(m_wndStylesBar); return true;
        case kViewsToolbar: ToggleBar(m_wndViewsBar); return true;
        case kShadowToolbar: ToggleBar(m_wndShadowBar); return true;
        case kSceneTabs: ToggleBar(m_wndPageTabs); return true;
        case kLargeButtons: ToggleButtonSize(); return true;
        default: return false;
    }
}

bool CMainFrame::OnUpdateFrameCommand(CCmdUI& ui)
{
    wxWindow* bar = nullptr;
    switch (static_cast<int>(ui.m_nID)) {
        case kStandardToolbar: bar = m_wndToolBar; break;
        case kCameraToolbar: bar = m_wndCameraBar; break;
        case kStylesToolbar: bar = m_wndStylesBar; break;
        case kViewsToolbar: bar = m_wndViewsBar; break;
        case kShadowToolbar: bar = m_wndShadowBar; break;
        case kSceneTabs:
            bar = m_wndPageTabs;
            ui.Enable(m_wndPageTabs && m_wndPageTabs->GetTabCount() > 0);
            break;
        case kLargeButtons: ui.SetCheck(m_bSmallButtons ? 0 : 1); return true;
        default: return false;
    }
    ui.SetCheck(bar && m_barManager.GetPane(bar).IsShown() ? 1 : 0);
    return true;
}

bool CMainFrame::OnApplicationCommand(int id)
{
    CViewerApp* app = GetViewerApp();
    if (!app)
        return false;
    switch (id) {
        case kFileNew: app->OnFileNew(); break;
        case kFileOpen: app->OnFileOpen(); break;
        case kModelInfo: app->OnToggleModelInfo(); return true;
        case kModelInfoButton: app->OnShowModelInfoDisplayPage(); return true;
        case kAppExit: Close(); return true;
        case kShadowSettings: app->OnToggleShadowSettings(); return true;
        case kDisplaySettings: app->OnToggleDisplaySettings(); return true;
        case kPreferences: app->OnPreferences(); return true;
        case kAppAbout: app->OnAppAbout(); return true;
        default:
            if (!app->OnOpenRecentFile(static_cast<unsigned>(id)))
                return false;
            break;
    }
    if (AfxGetMainWnd() == this)
        UpdateRecentFileMenu();
    return true;
}

bool CMainFrame::OnUpdateApplicationCommand(CCmdUI& ui)
{
    const int id = static_cast<int>(ui.m_nID);
    if (id == kFileNew || id == kFileOpen || id == kAppExit || id == kModelInfoButton || id == kPreferences ||
        id == kAppAbout) {
        ui.Enable(true);
        return true;
    }
    if (id == kModelInfo || id == kShadowSettings || id == kDisplaySettings) {
        const CViewerApp* app = GetViewerApp();
        ui.Enable(app != nullptr);
        const bool shown = app && (id == kModelInfo         ? app->IsModelInfoVisible()
                                   : id == kShadowSettings ? app->IsShadowPanelVisible()
                                                           : app->IsDisplaySettingsPanelVisible());
        ui.SetCheck(shown ? 1 : 0);
        return true;
    }
    if (id >= kFirstRecentFile && id <= kLastRecentFile) {
        CWinApp* app = AfxGetApp();
        const CRecentFileList* files = app ? app->GetRecentFileList() : nullptr;
        ui.Enable(files && id - kFirstRecentFile < files->GetSize());
        return true;
    }
    return false;
}

void CMainFrame::ToggleBar(wxWindow* bar)
{
    if (!bar)
        return;
    wxAuiPaneInfo& pane = m_barManager.GetPane(bar);
    if (!pane.IsOk())
        return;
    pane.Show(!pane.IsShown());
    m_barManager.Update();
}

void CMainFrame::ToggleButtonSize()
{
    for (CToolBarCustom* bar : {m_wndToolBar, m_wndCameraBar, m_wndStylesBar, m_wndViewsBar}) {
        if (!bar)
            continue;
        bar->ToggleButtonSize();
        SetButtonHelp(*bar);
        FitToolBarPane(bar);
    }
    if (m_wndShadowBar) {
        m_wndShadowBar->ToggleButtonSize();
        wxAuiPaneInfo& pane = m_barManager.GetPane(m_wndShadowBar);
        if (pane.IsOk())
            pane.BestSize(m_wndShadowBar->GetSize()).MinSize(m_wndShadowBar->GetSize());
    }
    m_barManager.Update();
    m_bSmallButtons = !m_bSmallButtons;
}

void CMainFrame::FitToolBarPane(CToolBarCustom* bar)
{
    wxAuiPaneInfo& pane = m_barManager.GetPane(bar);
    if (!pane.IsOk())
        return;
    bar->RealizeBar();
    const wxSize best = bar->GetBestSize();
    pane.BestSize(best).MinSize(best);
}

void CMainFrame::OnMenuCommand(wxCommandEvent& event)
{
    // Commands nobody here handles go on to the handlers bound elsewhere.
    if (!RouteCommand(static_cast<int>(CommandIdFromWxId(event.GetId()))))
        event.Skip();
}

void CMainFrame::OnUpdateCommandUI(wxUpdateUIEvent& event)
{
    // Windows ask for updates of their own ids too; only menu items and toolbar buttons are the
    // frame's business.
    bool checkable = false;
    if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
        const wxMenuItem* item = menu->FindItem(event.GetId());
        if (!item || item->IsSubMenu()) {
            event.Skip();
            return;
        }
        checkable = item->IsCheckable();
    } else if (auto* bar = dynamic_cast<CToolBarEx*>(event.GetEventObject())) {
        wxAuiToolBarItem* item = bar->FindTool(event.GetId());
        if (!item || item->GetKind() == wxITEM_SEPARATOR) {
            event.Skip();
            return;
        }
        CCmdUI ui(CommandIdFromWxId(event.GetId()));
        if (!RouteUpdate(ui))
            ui.Enable(false);
        // A button whose command is checked (the current tool, the face style) shows pressed: the
        // toolbar draws that state only for check buttons.
        if (ui.WasCheckSet() && item->GetKind() == wxITEM_NORMAL) {
            item->SetKind(wxITEM_CHECK);
            bar->Refresh(false);
        }
        ui.ApplyTo(event, item->GetKind() == wxITEM_CHECK);
        return;
    } else {
        event.Skip();
        return;
    }
    CCmdUI ui(CommandIdFromWxId(event.GetId()));
    if (!RouteUpdate(ui))
        ui.Enable(false);
    ui.ApplyTo(event, checkable);
}

void CMainFrame::OnSceneTabSelected(wxCommandEvent& event)
{
    auto* scene =
        m_wndPageTabs ? dynamic_cast<CZephyronPage*>(m_wndPageTabs->GetTabItem(event.GetInt())) : nullptr;
    auto* view = dynamic_cast<CViewerView*>(m_pActiveView);
    if (scene && view)
        view->GoToScene(scene);
}
