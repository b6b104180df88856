/*
 * Runs the viewer application: startup, shutdown, the floating panels, file opening and the global
 * accessors for the current view, cursors and shell hooks. InitInstance builds services, language,
 * resources, the scene graph engine, profile settings and the document template, then opens the
 * document from the command line before showing the frame and restoring panels. ExitInstance tears
 * these down in roughly the reverse order. Panels are made lazily through GetPanel, which caches
 * each one in a member pointer and clears it when the window is destroyed. New, open and
 * recent-file actions each post a resynch notification carrying the current model.
 */
#include "support/NotificationNames.h"
#include "viewer/ViewerApp.h"

#include <wx/event.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "components/TextRasterizer.h"
#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "database/XmlValueHelpers.h"
#include "model/ModelStatics.h"
#include "platform/mfc/Document.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/IconCursor.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/StartTrace.h"
#include "scenegraph/SceneGraphEngine.h"
#include "settings/ShadowInfo.h"
#include "settings/TextLayoutMeasure.h"
#include "support/LanguageSettings.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/FilePreviewDialog.h"
#include "ui/ModelInfoDlg.h"
#include "ui/ShadowPS.h"
#include "ui/StickyDragManager.h"
#include "ui/ViewerSystemPrefs.h"
#include "view/GLConfigUtils.h"
#include "view/ZphView.h"
#include "viewer/AboutDlg.h"
#include "viewer/Command.h"
#include "viewer/CommandIds.h"
#include "viewer/CommandLineInfoEx.h"
#include "viewer/MainFrame.h"
#include "viewer/ShellHooks.h"
#include "viewer/ViewerCursors.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerView.h"

namespace {

using orbisk::utils::CNotificationCenter;

// Newline-separated fields handed to the single document template in InitInstance, together with
// the document, frame and view classes.
constexpr wchar_t kDocTemplateString[] =
    L"Zephyron Viewer\n\nZephyron Viewer\nZephyron Model (*.zph)\n.zph\nZephyron.Document\nZephyron Model";
// Translated and shown once at startup, only when the view reports that its GL settings were
// reset.
constexpr char kSettingsResetWarning[] =
    "WARNING: Your OpenGL Properties settings have been reset to\ntheir defaults.  This may have been caused "
    "by "
    "resetting your\nWindows Display Properties or by tampering with the Zephyron registry.";

// Filter pairs separated by '|', translated before they reach the preview dialog.
constexpr char kModelFilter[] = "Zephyron Models (*.zph)|*.zph|All Files (*.*)|*.*||";

// When non-null, GetCurrentZphView returns this instead of the frame's active view;
// SetCurrentZphView sets it, and passing nullptr clears it.
IZphView* g_currentViewOverride = nullptr;

// Returns an empty string on cancel, which callers such as OnFileOpen treat as no file chosen.
CString ChooseModelFile(const CString& folder)
{
    CModelPreviewDialog dialog(folder, CString(), orbisk::utils::TranslateString(kModelFilter),
                               AfxGetMainWnd());
    if (dialog.DoModal() != wxID_OK)
        return CString();
    return dialog.GetPathName();
}

// Called after new, open and recent-file actions, including failed opens, so observers re-read the
// current model.
void PostResynchUI()
{
    CNotificationCenter::GetInstance().PostNotification(kResynchUINotification, GetCurrentModel());
}

// Null when there is no main window yet, or once it is gone.
CView* ActiveView()
{
    CFrameWnd* frame = AfxGetMainWnd();
    return frame ? frame->GetActiveView() : nullptr;
}

}  // namespace

// The title under which the profile lives: "Software\Quenta\Viewer".
CViewerApp::CViewerApp() : CWinApp(L"Viewer") {}

CViewerApp::~CViewerApp() = default;

// Each failure returns false and ends startup: a failed shell command, a missing view, a view with
// a non-zero error, or no main frame.
bool CViewerApp::InitInstance()
{
    // First: every later step may reach a hook (the first frame already draws text images).
    m_services.emplace();
    // Takes the user's environment locale for time formatting only; other locale categories are
    // left unchanged.
    std::setlocale(LC_TIME, "");
    // Nothing done during startup is recorded as undoable; the suspension lasts until the function
    // returns.
    CSuspendUndo unrecorded;

    CCommandLineInfoEx commandLine;
    ParseCommandLine(commandLine);
    CString language;
    // An empty lang value is ignored, and the switch is applied before the resources are loaded.
    if (commandLine.GetSwitchValue(L"lang", language) && !language.IsEmpty())
        orbisk::utils::CLanguageSettings::GetInstance().SetExplicitLanguage(language.GetString());
    m_resourceLoader.Load(L"Viewer");
    GLConfigUtils::InitConfigKey();
    zephyron::graphics::StartSceneGraphEngine();

    // Set before LoadStdProfileSettings and GetProfileInt, which read their values under this key.
    SetRegistryKey(L"Quenta");
    LoadStdProfileSettings(ViewerCommand::kRecentFileCount);
    // The profile may turn the scene graph off ("Preferences", "UseSceneGraph"): the model is then
    // drawn by the immediate routines, a way round a driver that draws the scene graph wrongly.
    SetSceneGraphEnabled(GetProfileInt(L"Preferences", L"UseSceneGraph", 1) != 0);
    // The template must exist before ProcessShellCommand, which creates the document, frame and
    // view through it.
    AddDocTemplate(new CSingleDocTemplate(kDocTemplateId, kDocTemplateString, RUNTIME_CLASS(CViewerDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CViewerView)));

    StartTrace("app: the document opens");
    if (!ProcessShellCommand(commandLine))
        return false;
    StartTrace("app: the document is open");
    auto* view = dynamic_cast<CViewerView*>(GetCurrentZphView());
    if (!view || view->m_error != 0)
        return false;

    CFrameWnd* frame = m_pMainWnd;
    if (!frame)
        return false;
    frame->Show();
    // Only a CMainFrame gets its scene tabs synced and the shadow notification, which carries
    // kReplacedByModel and no object.
    if (dynamic_cast<CMainFrame*>(frame)) {
        if (auto* document = dynamic_cast<CViewerDoc*>(frame->GetActiveDocument()))
            document->SyncSceneTabs();
        CShadowNotification notification{CShadowNotification::kReplacedByModel, nullptr};
        CNotificationCenter::GetInstance().PostNotification(kShadowNotification, &notification);
    }
    // Panels are created over the main window, so this must wait until the frame exists; focus
    // goes back to the frame afterwards.
    RestorePanels();
    frame->SetFocus();
    frame->Update();
    frame->DragAcceptFiles(true);

    if (view->GetGLSettingsReset())
        AfxMessageBox(orbisk::utils::TranslateString(kSettingsResetWarning), MB_OK);
    if (commandLine.HasSwitch(L"slideshow")) {
        // Queued, so that the slideshow starts once the message loop runs.
        wxCommandEvent play(wxEVT_MENU, ViewerCommand::kPlay);
        wxPostEvent(frame, play);
    }
    view->MakeCurrent();
    if (!GLConfigUtils::UseHWAccelerationFirstTime())
        CViewerView::UpdateView();
    StartTrace("app: started");
    return true;
}

// The exit notification goes out first, while panels, views and models all still exist to react to
// it.
int CViewerApp::ExitInstance()
{
    CSuspendUndo unrecorded;
    CNotificationCenter::GetInstance().PostNotification(kExitNotification, nullptr);
    // Panels go before the base ExitInstance destroys the main window they were created over.
    DestroyPanels();
    // The window and the document go before the statics they draw and read with, and before the
    // hooks they call while they go.
    const int result = CWinApp::ExitInstance();
    // After the views, whose visual contexts are engine objects.
    zephyron::graphics::ReleaseSceneGraphEngine();
    // The models are gone: nothing draws text or merges any more.
    ReleaseModelStatics();
    ReleaseTextRasterizer();
    ReleaseFontOutlineStatics();
    m_resourceLoader.Unload();
    ReleaseZephyronNamespaceMap();
    m_services.reset();
    return result;
}

// Only panels that were created are destroyed, but all three pointers are cleared, so a later
// getter makes a new panel.
void CViewerApp::DestroyPanels()
{
    for (CZpDialog* panel :
         {static_cast<CZpDialog*>(m_pModelInfoDlg), static_cast<CZpDialog*>(m_pShadowPanel),
          static_cast<CZpDialog*>(m_pDisplaySettingsPanel)})
        if (panel && panel->IsCreated())
            panel->Destroy();
    m_pModelInfoDlg = nullptr;
    m_pShadowPanel = nullptr;
    m_pDisplaySettingsPanel = nullptr;
}

// Each section's show, sticky and y values come from the profile. A stable sort by y keeps table
// order for equal y, and a missing y (-1) sorts first. Example: ModelInfoDlg y=200, DovaviShadows
// y=50, DovaviDisplaySettings with no y gives the order display settings, shadows, model info.
void CViewerApp::RestorePanels()
{
    struct Stored {
        std::function<CZpDialog*()> panel;
        bool sticky;
        int y;
    };
    std::vector<Stored> shown;
    // Getters wrapped in lambdas, so a panel is created only when its section says show.
    const std::pair<const wchar_t*, std::function<CZpDialog*()>> panels[] = {
        {L"ModelInfoDlg", [this] { return GetModelInfoPanel(); }},
        {L"DovaviDisplaySettings", [this] { return GetDisplaySettingsPanel(); }},
        {L"DovaviShadows", [this] { return GetShadowPanel(); }},
    };
    for (const auto& [section, panel] : panels) {
        if (GetProfileInt(section, L"show", 0) != 0)
            shown.push_back(
                {panel, GetProfileInt(section, L"sticky", 0) != 0, GetProfileInt(section, L"y", -1)});
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Stored& a, const Stored& b) { return a.y < b.y; });
    std::vector<IStickyPanel*> stack;
    for (const Stored& stored : shown) {
        CZpDialog* panel = stored.panel();
        // A panel whose creation failed is skipped and kept out of the sticky stack.
        if (!panel)
            continue;
        panel->ShowPanel(true);
        if (stored.sticky)
            stack.push_back(panel);
    }
    // Sticky panels are handed over in ascending y order.
    g_stickyDragManager.RestoreStack(stack);
    if (CFrameWnd* frame = AfxGetMainWnd(); frame && !shown.empty())
        frame->SetFocus();
}

namespace {

// The panel of the pointer, made over the main window when it is not there yet. The pointer
// forgets the panel when its window goes, with the main window or at exit.
template <typename Panel>
Panel* GetPanel(Panel*& pointer)
{
    if (pointer)
        return pointer;
    CFrameWnd* frame = AfxGetMainWnd();
    if (!frame)
        return nullptr;
    auto* panel = new Panel;
    if (!panel->Create(frame)) {
        delete panel;
        return nullptr;
    }
    // The event-object check keeps destroy events from other windows that reach this handler from
    // clearing the pointer; Skip lets other handlers still run. The referenced pointer must
    // outlive the panel.
    panel->Bind(wxEVT_DESTROY, [&pointer, panel](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == panel)
            pointer = nullptr;
        event.Skip();
    });
    pointer = panel;
    // Creating a panel returns focus to the main window.
    frame->SetFocus();
    return panel;
}

}  // namespace

CShadowPS* CViewerApp::GetShadowPanel()
{
    return GetPanel(m_pShadowPanel);
}

CDisplaySettingsDlg* CViewerApp::GetDisplaySettingsPanel()
{
    return GetPanel(m_pDisplaySettingsPanel);
}

bool CViewerApp::IsShadowPanelVisible() const
{
    return m_pShadowPanel && m_pShadowPanel->IsShown();
}

bool CViewerApp::IsDisplaySettingsPanelVisible() const
{
    return m_pDisplaySettingsPanel && m_pDisplaySettingsPanel->IsShown();
}

// The first toggle creates the panel, then shows it.
void CViewerApp::OnToggleShadowSettings()
{
    if (CShadowPS* panel = GetShadowPanel())
        panel->ShowPanel(!panel->IsShown());
}

void CViewerApp::OnToggleDisplaySettings()
{
    if (CDisplaySettingsDlg* panel = GetDisplaySettingsPanel())
        panel->ShowPanel(!panel->IsShown());
}

// Created without a parent and shown modally; it is deleted when Create fails and destroyed after
// DoModal returns.
void CViewerApp::OnPreferences()
{
    auto* dialog = new CViewerSystemPrefs;
    if (!dialog->Create(nullptr)) {
        delete dialog;
        return;
    }
    dialog->DoModal();
    dialog->Destroy();
}

void CViewerApp::OnAppAbout()
{
    CAboutDlg about(AfxGetMainWnd());
    about.DoModal();
}

bool CViewerApp::OnIdle(long count)
{
    // Commands of popup menus gone since the last idle time can go now.
    RunDeferredCommandReleases();
    return CWinApp::OnIdle(count);
}

// The resynch is posted after the base class has replaced the document.
void CViewerApp::OnFileNew()
{
    CWinApp::OnFileNew();
    PostResynchUI();
}

CDocument* CViewerApp::OpenDocumentFile(const wchar_t* pathName)
{
    CDocument* document = CWinApp::OpenDocumentFile(pathName);
    PostResynchUI();
    return document;
}

// Uses the active document's path, or else the most recent file. It returns that file's folder
// with a trailing '/', or empty when there is no file or the folder is not a directory. Example:
// "C:\m\car.zph" gives "C:\m/". The error_code overload turns a failing check into false instead
// of an exception.
CString CViewerApp::GetOpenFileFolder()
{
    CString file;
    if (CFrameWnd* frame = AfxGetMainWnd(); frame && frame->GetActiveDocument())
        file = frame->GetActiveDocument()->GetPathName();
    if (CRecentFileList* recent = GetRecentFileList(); file.IsEmpty() && recent && recent->GetSize() > 0)
        file = (*recent)[0];
    if (file.IsEmpty())
        return CString();
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(file.GetString()).parent_path();
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return CString();
    return CString((folder.wstring() + L"/").c_str());
}

// An unset chooser or an empty path does nothing.
void CViewerApp::OnFileOpen()
{
    const OpenFileChooser& chooser = GetShellHooks().openFileChooser;
    const CString path = chooser ? chooser() : CString();
    if (path.IsEmpty())
        return;
    OpenDocumentFile(path);
}

// Returns false for ids outside the recent-file range or past the list's end. Example:
// kFirstRecentFile + 2 gives index 2 and needs at least three entries. In-range ids return true
// and post the resynch even when no document is active and nothing is opened.
bool CViewerApp::OnOpenRecentFile(unsigned commandId)
{
    CRecentFileList* recent = GetRecentFileList();
    const long long id = commandId;
    if (!recent || id < ViewerCommand::kFirstRecentFile || id > ViewerCommand::kLastRecentFile)
        return false;
    const int index = static_cast<int>(id - ViewerCommand::kFirstRecentFile);
    if (index >= recent->GetSize())
        return false;
    CFrameWnd* frame = m_pMainWnd;
    if (frame && frame->GetActiveDocument()) {
        const CString path = (*recent)[index];
        if (!OpenDocumentFile(path)) {
            // The open may have changed the list meanwhile: the failing entry is found by name.
            for (int i = 0; i < recent->GetSize(); ++i) {
                if ((*recent)[i] == path) {
                    recent->Remove(i);
                    break;
                }
            }
            // Views are redrawn after the failing entry is dropped.
            UpdateActiveDocumentViews();
        }
    }
    PostResynchUI();
    return true;
}

CModelInfoDlg* CViewerApp::GetModelInfoPanel()
{
    return GetPanel(m_pModelInfoDlg);
}

// An empty page name leaves the current page selected.
void CViewerApp::ShowModelInfo(const CString& pageName)
{
    CModelInfoDlg* panel = GetModelInfoPanel();
    if (!panel)
        return;
    if (!pageName.IsEmpty())
        panel->SelectPageByName(pageName);
    panel->ShowPanel(true);
}

bool CViewerApp::IsModelInfoVisible() const
{
    return m_pModelInfoDlg && m_pModelInfoDlg->IsCreated() && m_pModelInfoDlg->IsShown();
}

// Hiding the panel hands focus back to the frame and repaints it.
void CViewerApp::OnToggleModelInfo()
{
    if (!IsModelInfoVisible()) {
        ShowModelInfo(CString());
        return;
    }
    m_pModelInfoDlg->ShowPanel(false);
    if (CFrameWnd* frame = AfxGetMainWnd()) {
        frame->SetFocus();
        frame->Update();
    }
}

void CViewerApp::OnShowModelInfoDisplayPage()
{
    // The page is looked up by its translated name.
    ShowModelInfo(orbisk::utils::TranslateString("Display"));
}

// Null when the running application is not a CViewerApp.
CViewerApp* GetViewerApp()
{
    return dynamic_cast<CViewerApp*>(AfxGetApp());
}

CString ChooseModelFileToOpen()
{
    CViewerApp* app = GetViewerApp();
    // Without the app the dialog gets an empty starting folder.
    return ChooseModelFile(app ? app->GetOpenFileFolder() : CString());
}

ShellHooks& GetShellHooks()
{
    // Function-local static, built on first call and shared by every caller.
    static ShellHooks hooks;
    return hooks;
}

OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser)
{
    // Returns the previous chooser, so a caller can put it back.
    return std::exchange(GetShellHooks().openFileChooser, std::move(chooser));
}

IZphView* GetCurrentZphView()
{
    if (g_currentViewOverride)
        return g_currentViewOverride;
    return dynamic_cast<IZphView*>(ActiveView());
}

// Returns its argument; passing nullptr falls back to the active view.
IZphView* SetCurrentZphView(IZphView* view)
{
    g_currentViewOverride = view;
    return view;
}

IZphView* GetCurrentZphViewOverride()
{
    return g_currentViewOverride;
}

// Null unless the main window is a CMainFrame and its active view is a CZphView.
CZphView* GetActivPlumoraView()
{
    if (!dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        return nullptr;
    return dynamic_cast<CZphView*>(ActiveView());
}

void UpdateActiveDocumentViews()
{
    CFrameWnd* frame = AfxGetMainWnd();
    // Null sender and hint 0, so every view of the document updates.
    if (CDocument* document = frame ? frame->GetActiveDocument() : nullptr)
        document->UpdateAllViews(nullptr, 0, nullptr);
}

HCURSOR GetViewerCursor(int id)
{
    // Standard cursors, the table's, then those added at run time; the arrow for anything else.
    return CViewerCursors::GetInstance().FindCursor(id);
}

// A null cursor is ignored. The cursor goes on the active GL view's window when it has one,
// otherwise on the main frame.
void SetCursorIfValid(HCURSOR cursor)
{
    if (!cursor)
        return;
    CFrameWnd* frame = AfxGetMainWnd();
    auto* view = dynamic_cast<CBaseGLView*>(ActiveView());
    wxWindow* window = view && view->GetWindow() ? static_cast<wxWindow*>(view->GetWindow()) : frame;
    if (window)
        window->SetCursor(ToWxCursor(cursor));
}
