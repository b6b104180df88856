// The viewer application under a real display: start-up from the command line with the model
// in the title and on the screen, read beside the window's start, the slideshow switch, files
// that are refused, the window closed and input given while the model is read, the recent
// files, the profile, the animation timer, the process-wide hooks, the level-of-detail restore
// and the order of exit.
#include "viewer/ViewerApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "components/Component.h"
#include "database/ArchiveSchema.h"
#include "database/VersionMap.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/win32/Cursor.h"
#include "scenegraph/SceneGraphEngine.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/GLTextCache.h"
#include "settings/PageList.h"
#include "settings/TextLayoutMeasure.h"
#include "settings/ViewDefinition.h"
#include "settings/ViewPage.h"
#include "support/LanguageSettings.h"
#include "support/NotificationCenter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TexturedTerrain.h"
#include "tests/support/WindowTest.h"
#include "tools/CameraOrbitTool.h"
#include "tools/MenuHook.h"
#include "tools/StatusBarHook.h"
#include "tools/ToolManager.h"
#include "topology/Octree.h"
#include "ui/controls/UrlLauncher.h"
#include "view/GLConfigUtils.h"
#include "view/IAnimation.h"
#include "view/PageTransition.h"
#include "view/SectionSlice.h"
#include "view/ZphTimerCallback.h"
#include "view/ZphView.h"
#include "viewer/CommandIds.h"
#include "viewer/GLBaseView.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerStatusBar.h"
#include "viewer/ViewerView.h"

namespace {

namespace fs = std::filesystem;

CString Wide(const fs::path& path)
{
    return path.wstring().c_str();
}

// A frame as the paint message draws it, read back before the buffers are swapped: the
// centre of the window is not the background's colour.
bool CentreShowsModel(CViewerView& view)
{
    int width = 0;
    int height = 0;
    view.GetViewportSize(width, height);
    view.MakeCurrent();
    view.DrawFrame(false, 0);
    glReadBuffer(GL_BACK);
    unsigned char centre[4] = {};
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    // Just after the window shows, X may still give it a 1 x 1 buffer that reads black: the top
    // left corner (sky or background, never black) proves the frame is really there.
    unsigned char corner[4] = {};
    glReadPixels(2, height - 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    if (corner[0] + corner[1] + corner[2] == 0)
        return false;
    orbisk::utils::CColor background;
    view.GetBackgroundColor(background);
    const int difference = std::abs(centre[0] - background.red) + std::abs(centre[1] - background.green) +
                           std::abs(centre[2] - background.blue);
    return difference > 30;
}

// The whole frame as the paint message draws it, read back before the buffers are swapped.
std::vector<unsigned char> ReadWholeFrame(CViewerView& view, int& width, int& height)
{
    view.GetViewportSize(width, height);
    view.MakeCurrent();
    // As the paint message does, so that the frame makes the view's scene when the switch is on.
    view.PrepareFrame(false, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts the application as a new process would: no graphics configuration
        // chosen yet (an earlier test's choice would be checked against this test's empty
        // profile and reported as reset settings).
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        GLConfigUtils::SetUseFastFeedback(1);
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            m_messages.emplace_back(text.GetString());
            return IDOK;
        });
    }

    void TearDown() override
    {
        if (m_app)
            Exit();
        SetMessageBoxHook(m_previousHook);
    }

    // With a hook, the hook runs on the thread that reads the command line's file, first.
    bool Start(std::vector<CString> arguments, std::function<void()> readBesideHook = nullptr)
    {
        m_app = std::make_unique<CViewerApp>();
        m_app->SetArguments(std::move(arguments));
        m_app->SetReadBesideHook(std::move(readBesideHook));
        return m_app->InitInstance();
    }

    // As the program ends: the user closes the window, then the application exits.
    int Exit()
    {
        if (CFrameWnd* frame = AfxGetMainWnd()) {
            frame->Close();
            PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; });
        }
        const int result = m_app->ExitInstance();
        m_app.reset();
        return result;
    }

    CViewerView* View() { return dynamic_cast<CViewerView*>(GetCurrentZphView()); }
    CViewerDoc* Document()
    {
        CFrameWnd* frame = AfxGetMainWnd();
        return frame ? dynamic_cast<CViewerDoc*>(frame->GetActiveDocument()) : nullptr;
    }
    std::wstring Title() { return AfxGetMainWnd()->GetTitle().ToStdWstring(); }
    bool ShownOnScreen()
    {
        return PumpEventsUntil([this] { return View() && View()->GetWindow()->IsShownOnScreen(); });
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
    std::vector<std::wstring> m_messages;
    std::unique_ptr<CViewerApp> m_app;

private:
    MessageBoxHook m_previousHook;
};

// Records the language in force when "Exit Notification" arrives.
class CExitWatcher : public orbisk::utils::IObserver {
public:
    CExitWatcher()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("Exit Notification", this);
    }
    ~CExitWatcher() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void*) override
    {
        ++posts;
        language = orbisk::utils::CLanguageSettings::GetInstance().GetLanguage();
        windowOpen = AfxGetMainWnd() != nullptr;
    }

    int posts = 0;
    std::wstring language;
    bool windowOpen = true;
};

TEST_F(AppTest, OpensTheModelOfTheCommandLineShowsItsNameAndDrawsIt)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    EXPECT_TRUE(m_messages.empty()) << "no message on a good start";
    EXPECT_EQ(Title(), L"house.zph - Zephyron Viewer");
    ASSERT_TRUE(ShownOnScreen());

    CViewerView* view = View();
    ASSERT_TRUE(view->GetGLContext());
    EXPECT_EQ(view->m_error, 0);
    int width = 0;
    int height = 0;
    view->GetViewportSize(width, height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    EXPECT_TRUE(PumpEventsUntil([view] { return CentreShowsModel(*view); }));

    EXPECT_TRUE(zephyron::graphics::IsSceneGraphEngineStarted());
    const zephyron::graphics::CVisualContextHolder* visual = view->GetVisualContext();
    ASSERT_TRUE(visual) << "the window's GL context has its visual context";
    float visualWidth = 0.0f;
    float visualHeight = 0.0f;
    visual->GetSize(visualWidth, visualHeight);
    view->GetViewportSize(width, height);
    EXPECT_EQ(visualWidth, static_cast<float>(width)) << "the frames give it the viewport";
    EXPECT_EQ(visualHeight, static_cast<float>(height));
}

// Each frame the view finishes, with whether its window was on the screen then.
class CFrameLog : public orbisk::utils::IObserver {
public:
    CFrameLog()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("ViewRefreshNotification", this);
    }
    ~CFrameLog() override { orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }
    void OnNotification(const char*, void* payload) override
    {
        auto* view = dynamic_cast<CViewerView*>(static_cast<IZphView*>(payload));
        shown.push_back(view && view->GetWindow() && view->GetWindow()->IsShownOnScreen());
    }

    std::vector<bool> shown;
};

// A large model takes long to draw: the first frame is drawn once, on the window shown.
TEST_F(AppTest, TheModelIsDrawnOnceWhenTheWindowFirstShows)
{
    CFrameLog frames;
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(frames.shown, std::vector<bool>{true});
}

TEST_F(AppTest, ExitPostsTheNotificationBeforeTheLanguageAndWindowsGo)
{
    ASSERT_TRUE(Start({L"-lang", L"fr-FR", Wide(ExampleHousePath())}));
    EXPECT_EQ(orbisk::utils::CLanguageSettings::GetInstance().GetLanguage(), L"fr-FR");
    CExitWatcher watcher;
    const int result = m_app->ExitInstance();
    m_app.reset();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(watcher.posts, 1);
    EXPECT_TRUE(watcher.windowOpen) << "the notification comes first";
    EXPECT_EQ(watcher.language, L"fr-FR") << "the language settings are freed after the notification";
    EXPECT_NE(orbisk::utils::CLanguageSettings::GetInstance().GetLanguage(), L"fr-FR");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(GetCurrentZphView(), nullptr);
    EXPECT_FALSE(zephyron::graphics::IsSceneGraphEngineStarted());

    // Closed by the user, with the window's deletion still pending at exit.
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    AfxGetMainWnd()->Close();
    EXPECT_EQ(m_app->ExitInstance(), 0);
    m_app.reset();
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// The statics that outlive any one model (faces opened for text, octrees of merging, the version
// map of the last file read) go at exit, so that a started and ended viewer leaves nothing behind.
TEST_F(AppTest, ExitFreesTheModelStaticsTheFontFacesAndTheTextBuffer)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    CTextMeasure measure;
    EXPECT_TRUE(MeasureText(L"Zephyron", 0, L"Arial", true, false, 12, measure));
    EXPECT_GT(GetOpenFontFaceCount(), 0);
    ASSERT_NE(GetComponentOctree(Document()->GetModel().GetRoot()), nullptr);
    EXPECT_EQ(GetComponentOctreeCount(), 1);
    SetCurrentVersionMap(new CVersionMap);

    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(GetOpenFontFaceCount(), 0);
    EXPECT_EQ(GetComponentOctreeCount(), 0);
    EXPECT_EQ(GetCurrentVersionMap(), nullptr);

    // A second start measures and draws text again.
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    EXPECT_TRUE(MeasureText(L"Zephyron", 0, L"Arial", true, false, 12, measure));
    EXPECT_GT(measure.width, 0);
}

TEST_F(AppTest, LanguageSwitchInCapitalsChoosesNoLanguage)
{
    const std::wstring before = orbisk::utils::CLanguageSettings::GetInstance().GetLanguage();
    ASSERT_TRUE(Start({L"-LANG", L"fr-FR"}));
    EXPECT_EQ(orbisk::utils::CLanguageSettings::GetInstance().GetLanguage(), before);
    EXPECT_EQ(Title(), L"Untitled - Zephyron Viewer") << "the value is not opened as a file";
}

TEST_F(AppTest, SlideshowAsLastArgumentPostsPlayOnceTheLoopRuns)
{
    struct Case {
        std::vector<CString> arguments;
        int plays;
    };
    const Case cases[] = {{{Wide(ExampleHousePath()), L"-slideshow"}, 1}, {{Wide(ExampleHousePath())}, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.arguments));
        int plays = 0;
        AfxGetMainWnd()->Bind(
            wxEVT_MENU, [&plays](wxCommandEvent&) { ++plays; }, ViewerCommand::kPlay);
        PumpEventsUntil([&plays] { return plays > 0; }, std::chrono::milliseconds(c.plays ? 20000 : 300));
        EXPECT_EQ(plays, c.plays);
        Exit();
    }
}

// The scenes each "PageFrameNotification" of fraction 1 reached, in order.
class CSceneReachedWatcher : public orbisk::utils::IObserver {
public:
    CSceneReachedWatcher()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver(kPageFrameNotification, this);
    }
    ~CSceneReachedWatcher() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void* payload) override
    {
        const auto* frame = static_cast<const CPageFrameNotification*>(payload);
        if (frame->fraction == 1.0)
            reached.push_back(frame->to);
    }
    bool HasReached(const wchar_t* name) const
    {
        return std::any_of(reached.begin(), reached.end(),
                           [name](const CZephyronPage* scene) { return scene && scene->GetName() == name; });
    }

    std::vector<CZephyronPage*> reached;
};

// Pixels whose colour differs by more than a little.
int CountDifferentPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 12;
    return count;
}

CViewPage* SceneNamed(CZephyronModel& model, const wchar_t* name)
{
    for (CZephyronPage* page : model.GetPageList()->GetPages())
        if (page->GetName() == name)
            return dynamic_cast<CViewPage*>(page);
    return nullptr;
}

TEST_F(AppTest, SlideshowSwitchPlaysTheScenesOfTheHouseEachSeenThroughItsCamera)
{
    CSceneReachedWatcher watcher;
    ASSERT_TRUE(Start({Wide(ExampleHousePath()), L"-slideshow"}));
    ASSERT_TRUE(ShownOnScreen());
    CViewerView* view = View();
    // On a busy machine the slideshow's frames would be degraded for speed; the pictures
    // compared are full ones.
    view->SetDetailControlEnabled(false);
    CZephyronModel& model = Document()->GetModel();
    ASSERT_TRUE(SceneNamed(model, L"Front") && SceneNamed(model, L"Above"));

    // Each scene is held for its delay once reached: its picture is read in that time.
    struct Shot {
        const wchar_t* scene;
        std::vector<unsigned char> pixels;
        CCamera camera;
    };
    Shot shots[] = {{L"Front", {}, {}}, {L"Above", {}, {}}};
    int width = 0;
    int height = 0;
    for (Shot& shot : shots) {
        ASSERT_TRUE(PumpEventsUntil([&] { return watcher.HasReached(shot.scene); }, std::chrono::seconds(60)))
            << "the slideshow reaches " << shot.scene;
        shot.camera = view->GetViewDefinition()->GetCamera();
        shot.pixels = ReadWholeFrame(*view, width, height);
        EXPECT_EQ(shot.camera.GetEye(), SceneNamed(model, shot.scene)->GetCamera().GetEye());
    }
    EXPECT_TRUE(view->GetAnimation()) << "the slideshow goes on";
    EXPECT_GT(CountDifferentPixels(shots[0].pixels, shots[1].pixels), width * height / 10)
        << "the two scenes show the house from different sides";

    // Each picture is the one its camera gives once the slideshow is stopped.
    EXPECT_EQ(view->PlayScenes(true), nullptr);
    for (const Shot& shot : shots) {
        view->SetCamera(shot.camera, 0.0);
        int w = 0;
        int h = 0;
        const std::vector<unsigned char> again = ReadWholeFrame(*view, w, h);
        EXPECT_LT(CountDifferentPixels(shot.pixels, again), width * height / 100) << shot.scene;
    }
}

TEST_F(AppTest, TextFileIsRefusedAndLeavesAnEmptyDocument)
{
    const fs::path text = m_folder / "notes.zph";
    std::ofstream(text) << "These are notes, not a model.\n";

    // From the command line the start ends.
    EXPECT_FALSE(Start({Wide(text)}));
    ASSERT_EQ(m_messages.size(), 1u);
    const std::wstring refused =
        (Wide(text) + L"\n\nThis does not appear to be a Zephyron model!").GetString();
    EXPECT_EQ(m_messages[0], refused);
    Exit();

    // Into a running viewer that shows a model: the model is gone.
    m_messages.clear();
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_GT(Document()->GetModel().GetRoot()->GetCount(), 0);
    EXPECT_EQ(m_app->OpenDocumentFile(Wide(text)), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], refused);
    EXPECT_EQ(GetMessageBoxTitle(), CString(L"Zephyron Viewer")) << "the program's name heads its messages";
    ASSERT_TRUE(Document());
    EXPECT_EQ(Document()->GetModel().GetRoot()->GetCount(), 0);
    EXPECT_EQ(Title(), L"Untitled - Zephyron Viewer");
}

// Holds the read of the command line's file on its thread, before it opens the file, until the
// action has run on the main thread (from a timer, while the start waits for the read): what a
// user does while a large model is read. The action may let the read go on itself.
class CHeldRead {
public:
    explicit CHeldRead(std::function<void(CHeldRead&)> action) : m_action(std::move(action))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            {
                const std::lock_guard lock(m_mutex);
                if (!m_held || m_acted)
                    return;
            }
            m_acted = true;
            m_action(*this);
            Release();
        });
        m_timer.Start(10);
    }
    ~CHeldRead()
    {
        m_timer.Stop();
        Release();
    }
    CHeldRead(const CHeldRead&) = delete;
    CHeldRead& operator=(const CHeldRead&) = delete;

    void Release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }
    bool Acted() const { return m_acted; }
    // The application's read-beside hook that holds the read.
    std::function<void()> Hook()
    {
        return [this] {
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_releasedChanged.wait(lock, [this] { return m_released; });
        };
    }

private:
    std::function<void(CHeldRead&)> m_action;
    wxTimer m_timer;
    std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_held = false;
    bool m_released = false;
    bool m_acted = false;
};

// The frame's view while the start still waits for the model (it is not the current view yet).
CBaseGLView* FrameView()
{
    CFrameWnd* frame = AfxGetMainWnd();
    return frame ? dynamic_cast<CBaseGLView*>(frame->GetActiveView()) : nullptr;
}

// A file the command line names that the viewer refuses ends the start with the message that the
// same file opened into a running viewer gives, one message and no second one.
TEST_F(AppTest, ARefusedFileOfTheCommandLineEndsTheStartWithTheMessageOfAnyOpen)
{
    const fs::path text = m_folder / "notes.zph";
    std::ofstream(text) << "These are notes, not a model.\n";
    WholeModel tooNew;
    tooNew.versionMap.emplace_back("CText", 10);
    tooNew.header.build = 4000;
    const fs::path newer = m_folder / "newer.zph";
    tooNew.SaveTo(newer.string());
    const fs::path cut = m_folder / "cut.zph";
    fs::copy_file(ExampleHousePath(), cut);
    fs::resize_file(cut, fs::file_size(cut) / 2);
    struct Case {
        const char* what;
        fs::path file;
    };
    const Case cases[] = {
        {"a text file", text},         {"a file of a newer program", newer},
        {"a file cut short", cut},     {"a file that is not there", m_folder / "missing.zph"},
        {"a folder", m_folder.Path()},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        ASSERT_TRUE(Start({}));
        EXPECT_EQ(m_app->OpenDocumentFile(Wide(c.file)), nullptr) << c.what;
        ASSERT_EQ(m_messages.size(), 1u) << c.what;
        const std::wstring opened = m_messages[0];
        Exit();

        m_messages.clear();
        EXPECT_FALSE(Start({Wide(c.file)})) << c.what;
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << c.what << ": the window has gone";
        ASSERT_EQ(m_messages.size(), 1u) << c.what;
        EXPECT_EQ(m_messages[0], opened) << c.what;
        Exit();
    }
}

// A window closed while the model is read ends the start without a message, whether the read
// had begun or not; nothing of the model stays behind.
TEST_F(AppTest, AWindowClosedWhileTheModelIsReadEndsTheStartQuietly)
{
    WholeModel terrainModel;
    const TexturedTerrain terrain(terrainModel);
    const fs::path large = m_folder / "terrain.zph";
    terrainModel.SaveTo(large.string());
    struct Case {
        const char* what;
        bool readBegun;
    };
    for (const Case c : {Case{"closed before the read", false}, Case{"closed during the read", true}}) {
        m_messages.clear();
        CHeldRead held([&](CHeldRead& read) {
            if (c.readBegun)
                read.Release();
            AfxGetMainWnd()->Close();
        });
        EXPECT_FALSE(Start({Wide(large)}, held.Hook())) << c.what;
        EXPECT_TRUE(held.Acted()) << c.what;
        EXPECT_TRUE(m_messages.empty()) << c.what;
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << c.what;
        auto* document = dynamic_cast<CViewerDoc*>(m_app->GetDocTemplate()->GetDocument());
        ASSERT_TRUE(document) << c.what;
        EXPECT_EQ(document->GetModel().GetRoot()->GetCount(), 0) << c.what;
        Exit();
    }
}

// While the command line's model is read, the title names the file and the status bar says that
// it is being opened, until the model's first frame is drawn.
TEST_F(AppTest, WhileTheModelIsReadTheTitleAndTheStatusBarNameTheFile)
{
    const auto statusText = [] {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        return frame && frame->GetViewerStatusBar() ? frame->GetViewerStatusBar()->GetPaneText(0)
                                                    : wxString();
    };
    std::wstring titleWhileRead;
    wxString statusWhileRead;
    CHeldRead held([&](CHeldRead&) {
        titleWhileRead = Title();
        statusWhileRead = statusText();
    });
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}, held.Hook()));
    ASSERT_TRUE(ShownOnScreen());
    ASSERT_TRUE(held.Acted());
    EXPECT_EQ(titleWhileRead, L"house.zph - Zephyron Viewer");
    EXPECT_EQ(statusWhileRead, "Opening house.zph...");
    EXPECT_TRUE(PumpEventsUntil([&] { return statusText() != statusWhileRead; }))
        << "the message goes with the first frame";
    EXPECT_EQ(statusText(), "Drag to orbit.  Shift = Pan") << "the active tool's prompt";
}

// Input given while the model is read (a menu command, the wheel over the view) is not acted
// on; once the model is in, the same input is.
TEST_F(AppTest, InputWhileTheModelIsReadIsNotActedOn)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    const auto eye = View()->GetViewDefinition()->GetCamera().GetEye();
    Exit();

    const auto menu = [](int command) {
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(AfxGetMainWnd());
        AfxGetMainWnd()->ProcessWindowEvent(event);
    };
    const auto wheel = [](CBaseGLView& view) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        const wxSize size = view.GetWindow()->GetClientSize();
        event.SetPosition(wxPoint(size.x / 2, size.y / 2));
        event.m_wheelRotation = 240;
        event.m_wheelDelta = 120;
        event.SetEventObject(view.GetWindow());
        view.GetWindow()->HandleWindowEvent(event);
    };
    bool viewThere = false;
    CHeldRead held([&](CHeldRead&) {
        menu(ViewerCommand::kModelInfo);
        if (CBaseGLView* view = FrameView(); view && view->GetWindow()) {
            viewThere = true;
            wheel(*view);
        }
    });
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}, held.Hook()));
    ASSERT_TRUE(ShownOnScreen());
    EXPECT_TRUE(held.Acted());
    ASSERT_TRUE(viewThere);
    EXPECT_FALSE(m_app->IsModelInfoVisible());
    EXPECT_LT(View()->GetViewDefinition()->GetCamera().GetEye().DistanceTo(eye), 1e-9);

    menu(ViewerCommand::kModelInfo);
    EXPECT_TRUE(m_app->IsModelInfoVisible());
    wheel(*View());
    EXPECT_GT(View()->GetViewDefinition()->GetCamera().GetEye().DistanceTo(eye), 1e-6);
}

TEST_F(AppTest, RecentFilesKeepFourAndDropOneThatFailsToOpen)
{
    std::vector<fs::path> models;
    for (int i = 1; i <= 5; ++i) {
        models.push_back(m_folder / ("house" + std::to_string(i) + ".zph"));
        fs::copy_file(ExampleHousePath(), models.back());
    }
    ASSERT_TRUE(Start({}));
    for (const fs::path& model : models)
        ASSERT_TRUE(m_app->OpenDocumentFile(Wide(model)));
    CRecentFileList& recent = *m_app->GetRecentFileList();
    ASSERT_EQ(recent.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recent[i].GetString(), models[static_cast<size_t>(4 - i)].wstring()) << "newest first";

    // Entry 3 of the menu is house3, which has gone meanwhile.
    fs::remove(models[2]);
    EXPECT_TRUE(m_app->OnOpenRecentFile(ViewerCommand::kFirstRecentFile + 2));
    EXPECT_EQ(m_messages.size(), 1u) << "the user is told that the file cannot be opened";
    ASSERT_EQ(recent.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(recent[i].GetString(), models[2].wstring());
    EXPECT_EQ(Title(), L"house5.zph - Zephyron Viewer") << "the model shown stays";

    // An entry that opens moves to the front; the list lives on in the profile.
    EXPECT_TRUE(m_app->OnOpenRecentFile(ViewerCommand::kFirstRecentFile + 2));
    EXPECT_EQ(recent[0].GetString(), models[1].wstring());
    EXPECT_FALSE(m_app->OnOpenRecentFile(ViewerCommand::kFirstRecentFile + 3)) << "outside the list";
    Exit();
    ASSERT_TRUE(Start({}));
    ASSERT_EQ(m_app->GetRecentFileList()->GetSize(), 3);
    EXPECT_EQ((*m_app->GetRecentFileList())[0].GetString(), models[1].wstring());
}

TEST_F(AppTest, ProfileAccessorsNeedTheApplication)
{
    EXPECT_EQ(GetAppProfileInt(L"Preferences", L"Answer", 5), 5);
    EXPECT_FALSE(WriteAppProfileInt(L"Preferences", L"Answer", 42));
    EXPECT_TRUE(GetAppProfileBool(L"Preferences", L"Answer", true));

    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(WriteAppProfileInt(L"Preferences", L"Answer", 42));
    EXPECT_EQ(GetAppProfileInt(L"Preferences", L"Answer", 5), 42);
    EXPECT_TRUE(GetAppProfileBool(L"Preferences", L"Answer", false));
    EXPECT_TRUE(WriteAppProfileInt(L"Preferences", L"Answer", 0));
    EXPECT_FALSE(GetAppProfileBool(L"Preferences", L"Answer", true));
    EXPECT_EQ(GetAppProfileInt(L"Preferences", L"Missing", -3), -3);
}

TEST_F(AppTest, CurrentViewOverrideWinsUntilCleared)
{
    ASSERT_TRUE(Start({}));
    IZphView* windowView = GetCurrentZphView();
    ASSERT_TRUE(windowView);
    EXPECT_EQ(GetActivPlumoraView(), dynamic_cast<CZphView*>(windowView));
    CZphView offscreen;
    EXPECT_EQ(SetCurrentZphView(&offscreen), &offscreen);
    EXPECT_EQ(GetCurrentZphView(), &offscreen);
    EXPECT_EQ(GetActivPlumoraView(), dynamic_cast<CZphView*>(windowView)) << "the override is ignored";
    SetCurrentZphView(nullptr);
    EXPECT_EQ(GetCurrentZphView(), windowView);
}

TEST_F(AppTest, UpdateViewReplacesTheViewWithTheSameCamera)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    CViewerView* old = View();
    const auto eye = old->GetViewDefinition()->GetCamera().GetEye();

    CViewerView::UpdateView();
    CViewerView* fresh = View();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->m_error, 0);
    ASSERT_EQ(Document()->GetViews().size(), 1u);
    EXPECT_EQ(Document()->GetViews()[0], fresh);
    EXPECT_EQ(fresh->GetViewDefinition()->GetCamera().GetEye(), eye);
    ASSERT_TRUE(ShownOnScreen());
    EXPECT_TRUE(PumpEventsUntil([fresh] { return CentreShowsModel(*fresh); }));
}

TEST_F(AppTest, CursorsOfTheTableAreShownOverTheView)
{
    ASSERT_TRUE(Start({}));
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    EXPECT_EQ(GetViewerCursor(IDC_WAIT), LoadCursor(nullptr, IDC_WAIT)) << "a standard cursor";
    EXPECT_EQ(GetViewerCursor(0), arrow);
    EXPECT_EQ(GetViewerCursor(632), arrow) << "in the table, but without an image";
    EXPECT_EQ(GetViewerCursor(12345), arrow) << "not in the cursor table";
    SetCursorIfValid(nullptr);
    EXPECT_FALSE(View()->GetWindow()->GetCursor().IsOk()) << "nothing set";
    SetCursorIfValid(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_TRUE(View()->GetWindow()->GetCursor().IsOk());
}

TEST_F(AppTest, DroppedModelIsOpened)
{
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(Title(), L"Untitled - Zephyron Viewer");
    // The event owns the list of names.
    auto* files = new wxString[1]{wxString(ExampleHousePath().wstring())};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
    AfxGetMainWnd()->GetEventHandler()->ProcessEvent(drop);
    EXPECT_EQ(Title(), L"house.zph - Zephyron Viewer");
}

// A view whose OpenGL start fails with a given code.
class CRefusedGLView : public CBaseGLView {
public:
    bool InitializeOpenGL() override
    {
        ++tries;
        m_error = code;
        m_acceleratedFormat = accelerated;
        return false;
    }

    int code = 0;
    bool accelerated = false;
    int tries = 0;
};

// A start that fails on the window shown before the read is told at the first update, as any
// failed start, and not tried a second time.
TEST_F(AppTest, OpenGLStartFailedBeforeTheReadIsToldAtTheFirstUpdate)
{
    GLConfigUtils::WriteValue(L"Accelerated", 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Zephyron");
    {
        CRefusedGLView view;
        view.code = 4;
        ASSERT_TRUE(view.Create(frame, nullptr));
        EXPECT_FALSE(view.StartOpenGLEarly());
        EXPECT_TRUE(m_messages.empty()) << "nothing is told before the read";
        view.OnInitialUpdate();
        EXPECT_EQ(view.tries, 1);
        EXPECT_EQ(view.m_error, 4);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_TRUE(m_messages[0].ends_with(L"Error: wglCreateContext failed")) << m_messages[0];
    }
    frame->Destroy();
}

TEST_F(AppTest, FailedOpenGLStartIsToldWithItsReason)
{
    struct Case {
        int code;
        bool accelerated;
        int error;
        const wchar_t* ending;
    };
    const Case cases[] = {
        {3, false, 3, L"\r\n\r\nError: SelectPixelFormat failed"},
        {0, false, 9, L"drivers for your graphics card."},
        {5, true, 5, L"the next time you start the application.\r\n\r\nError: wglMakeCurrent failed"},
    };
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Zephyron");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_messages.clear();
        GLConfigUtils::WriteValue(L"Accelerated", 1);
        CRefusedGLView view;
        view.code = c.code;
        view.accelerated = c.accelerated;
        ASSERT_TRUE(view.Create(frame, nullptr));
        view.OnInitialUpdate();
        EXPECT_EQ(view.m_error, c.error) << "the application sees the failure";
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_TRUE(m_messages[0].starts_with(L"Zephyron was unable to initialize OpenGL!")) << m_messages[0];
        EXPECT_TRUE(m_messages[0].ends_with(c.ending)) << m_messages[0];
        EXPECT_EQ(GLConfigUtils::ReadValue(L"Accelerated", -1), c.accelerated ? 0 : 1)
            << "an accelerated format that failed is not chosen again";
    }
    frame->Destroy();
}

// A view whose window never comes on the screen cannot start GL, which is not the drivers'
// fault: the message says what failed, no context is made current on the window (the toolkit
// would assert), and hardware acceleration stays as it was.
TEST_F(AppTest, OpenGLStartOnAWindowNeverShownSaysSo)
{
    GLConfigUtils::WriteValue(L"Accelerated", 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Zephyron");
    {
        CBaseGLView view;
        ASSERT_TRUE(view.Create(frame, nullptr));
        view.OnInitialUpdate();
        EXPECT_NE(view.m_error, 0) << "the application sees the failure";
        EXPECT_EQ(view.GetGLContext(), nullptr);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0],
                  L"Zephyron was unable to initialize OpenGL:\nits view window was not shown on the screen.");
        EXPECT_EQ(GLConfigUtils::ReadValue(L"Accelerated", -1), 1);
    }
    frame->Destroy();
}

// Steps a fixed number of times, then reports its end.
class CCountingAnimation : public IAnimation {
public:
    explicit CCountingAnimation(int steps, bool& deleted, bool redraws = true)
        : m_left(steps), m_deleted(deleted), m_redraws(redraws)
    {}
    bool Step(IZphView* view) override
    {
        ++steps;
        if (m_redraws)
            view->Invalidate(false);
        return --m_left > 0;
    }
    void Finish() override {}
    void Pause(bool) override {}
    void Delete() override
    {
        m_deleted = true;
        delete this;
    }

    int steps = 0;

private:
    int m_left;
    bool& m_deleted;
    bool m_redraws;
};

TEST_F(AppTest, AnimationStepsOnTimer123AfterEachFrame)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    CViewerView* view = View();
    bool deleted = false;
    auto* animation = new CCountingAnimation(3, deleted);
    view->SetAnimation(animation);
    view->SetFrameDelay(0.01);
    view->Invalidate(false);
    ASSERT_TRUE(PumpEventsUntil([&deleted] { return deleted; })) << "the animation ran to its end";
    EXPECT_EQ(view->GetAnimation(), nullptr);
    EXPECT_EQ(view->GetTimerId(), 0) << "no timer after the last step";

    // Steps that change nothing on the screen (a slideshow waiting out a scene's delay) still
    // follow one another on the timer alone.
    deleted = false;
    view->SetAnimation(new CCountingAnimation(4, deleted, false));
    view->SetFrameDelay(0.01);
    view->Invalidate(false);
    EXPECT_TRUE(PumpEventsUntil([&deleted] { return deleted; }, std::chrono::seconds(5)))
        << "the animation ran to its end without input";

    // Only the view's timer id counts.
    deleted = false;
    animation = new CCountingAnimation(5, deleted);
    view->SetAnimation(animation);
    view->OnTimer(CViewerView::kAnimationTimerId);
    EXPECT_EQ(animation->steps, 0) << "no timer was running";
    view->StartTimer();
    EXPECT_EQ(view->GetTimerId(), CViewerView::kAnimationTimerId);
    view->OnTimer(7);
    EXPECT_EQ(animation->steps, 0);
    view->OnTimer(CViewerView::kAnimationTimerId);
    EXPECT_EQ(animation->steps, 1);
    view->SetAnimation(nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(AppTest, EveryProcessWideHookIsInstalledWhileTheApplicationRunsAndNoneOutlivesIt)
{
    ASSERT_TRUE(Start({}));
    CAppServices* services = m_app->GetServices();
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->AreInstalled());
    EXPECT_EQ(GetTimerService(), &services->GetWxTimerService());
    EXPECT_TRUE(dynamic_cast<CTextRasterizer*>(GetTextRasterizer()));
    EXPECT_TRUE(dynamic_cast<ViewerMenuHelperUI*>(ZephyronMenuHelper::GetHook()));
    ASSERT_TRUE(GetToolHost());
    EXPECT_EQ(GetToolHost()->GetCurrentZphView(), GetCurrentZphView());
    EXPECT_TRUE(dynamic_cast<AppStatusBarUI*>(StatusBar::GetHook()));
    EXPECT_TRUE(dynamic_cast<CPageTransitionFactory*>(GetSceneTransitionFactory()));
    EXPECT_TRUE(HasMessageBoxHook()) << "the test's recorder, in the program the host's window";
    EXPECT_EQ(GetSectionPlaneSliceFactory(), &CSectionPlaneSlice::Create);

    Exit();
    EXPECT_EQ(GetTimerService(), nullptr);
    EXPECT_EQ(GetTextRasterizer(), nullptr);
    EXPECT_EQ(GetToolHost(), nullptr);
    EXPECT_EQ(ZephyronMenuHelper::GetHook(), nullptr);
    EXPECT_EQ(StatusBar::GetHook(), nullptr);
    EXPECT_EQ(GetSceneTransitionFactory(), nullptr);
    EXPECT_EQ(GetSectionPlaneSliceFactory(), nullptr);
    EXPECT_FALSE(LaunchUrl(L"https://example.com/")) << "no launcher left to open links";
}

TEST_F(AppTest, StatusBarHookWritesIntoTheMainFramesStatusBar)
{
    StatusBar::ShowValueBox(true);
    EXPECT_FALSE(StatusBar::IsValueBoxVisible()) << "no main window yet";
    ASSERT_TRUE(Start({}));

    wxStatusBar* bar = AfxGetMainWnd()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    StatusBar::SetPromptText(L"Pick a point");
    StatusBar::SetValueLabel(L"Length");
    StatusBar::SetValueText(L"12.345", false);
    StatusBar::ShowValueBox(true);
    EXPECT_EQ(bar->GetStatusText(0), "Pick a point");
    EXPECT_EQ(bar->GetStatusText(1), "Length");
    EXPECT_EQ(bar->GetStatusText(2), "12.345");
    EXPECT_TRUE(StatusBar::IsValueBoxVisible());

    StatusBar::Refresh();
    for (int pane = 0; pane < 3; ++pane)
        EXPECT_TRUE(bar->GetStatusText(pane).empty()) << pane;
}

// Orbits as the orbit tool does, over a model that takes long to draw: every frame it is active
// in lasts longer than the level-of-detail target.
class CSlowFrameOrbitTool : public CCameraOrbitTool {
public:
    void DrawOverlay(IZphView*) override { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
};

// Whether each frame the view finished was at full detail, in order.
class CFrameDetailLog : public orbisk::utils::IObserver {
public:
    CFrameDetailLog()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("ViewRefreshNotification", this);
    }
    ~CFrameDetailLog() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void* payload) override
    {
        fullDetail.push_back(static_cast<IZphView*>(payload)->IsFullDetail());
    }

    bool HasDegraded() const
    {
        return std::find(fullDetail.begin(), fullDetail.end(), false) != fullDetail.end();
    }
    bool FullAfterDegraded() const
    {
        const auto degraded = std::find(fullDetail.begin(), fullDetail.end(), false);
        return degraded != fullDetail.end() &&
               std::find(degraded, fullDetail.end(), true) != fullDetail.end();
    }

    std::vector<bool> fullDetail;
};

void SendMouseToView(wxWindow& window, wxEventType type, int x, int y, bool leftHeld)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(leftHeld);
    event.SetEventObject(&window);
    window.HandleWindowEvent(event);
}

TEST_F(AppTest, FrameDegradedWhileOrbitingIsFollowedByAFullDetailFrameOnceTheCameraStops)
{
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    CViewerView* view = View();
    view->GetToolManager()->SetTool(new CSlowFrameOrbitTool, CCameraOrbitTool::kToolId, true);
    CFrameDetailLog frames;

    // A drag, one pixel per turn of the event loop, until slow frames have dropped features.
    wxWindow& window = *view->GetWindow();
    int x = window.GetClientSize().GetWidth() / 2;
    const int y = window.GetClientSize().GetHeight() / 2;
    SendMouseToView(window, wxEVT_LEFT_DOWN, x, y, true);
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            SendMouseToView(window, wxEVT_MOTION, ++x, y, true);
            return frames.HasDegraded();
        },
        std::chrono::seconds(30)));
    const uint32_t restoreTimer = view->GetFrameState().detailTimer->GetTimerId();
    EXPECT_TRUE(m_app->GetServices()->GetWxTimerService().IsRunning(restoreTimer))
        << "a timer of the event loop";
    SendMouseToView(window, wxEVT_LEFT_UP, x, y, false);

    // Nothing asks for frames any more: the restore timer brings full detail back.
    EXPECT_TRUE(PumpEventsUntil([&frames] { return frames.FullAfterDegraded(); }, std::chrono::seconds(30)));
}

TEST_F(AppTest, TheHouseOnScreenIsTheSameThroughTheSceneGraphAndTheImmediateRoutines)
{
    const bool wasOn = IsSceneGraphEnabled();
    ASSERT_TRUE(Start({Wide(ExampleHousePath())}));
    ASSERT_TRUE(ShownOnScreen());
    CViewerView* view = View();
    // The window may be up and laid out before the program's first frame of the model: that
    // frame makes the scene.
    ASSERT_TRUE(
        PumpEventsUntil([view] { return view->GetScene() && CentreShowsModel(*view); }));

    EXPECT_TRUE(view->GetScene()) << "the program draws through the view's scene";
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> sceneGraph = ReadWholeFrame(*view, width, height);
    SetSceneGraphEnabled(false);
    const std::vector<unsigned char> immediate = ReadWholeFrame(*view, width, height);
    SetSceneGraphEnabled(wasOn);
    ASSERT_EQ(immediate.size(), sceneGraph.size());

    // Edges rasterise alike on both roads but faces may differ by a rounding of their colour.
    size_t differing = 0;
    const size_t pixelCount = immediate.size() / 4;
    for (size_t i = 0; i < pixelCount; ++i) {
        int difference = 0;
        for (int c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(immediate[i * 4 + c] - sceneGraph[i * 4 + c]));
        differing += difference > 8;
    }
    EXPECT_LT(differing, pixelCount / 50) << "of " << pixelCount << " pixels";
}

}  // namespace
