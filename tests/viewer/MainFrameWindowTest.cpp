// The main frame of the running application under a real display: its menu bar and keys, the
// toolbars, the status bar, the scene tabs, the File menu and what it keeps in the profile.
#include "viewer/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/aui/auibar.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/ZephyronModel.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/win32/SystemInfo.h"
#include "settings/PageList.h"
#include "settings/ZephyronPage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "tests/viewer/RunningViewerTest.h"
#include "tools/StatusBarHook.h"
#include "ui/controls/ToolBarCustom.h"
#include "view/GLConfigUtils.h"
#include "view/Slideshow.h"
#include "viewer/CommandIds.h"
#include "viewer/CommandStrings.h"
#include "viewer/MenuBar.h"
#include "viewer/PageTabs.h"
#include "viewer/PlayAnimation.h"
#include "viewer/AboutDlg.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerMenus.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerStatusBar.h"
#include "viewer/ViewerView.h"

namespace {

namespace fs = std::filesystem;
using namespace ViewerCommand;


// Every message logged while it is the active log.
class CapturedLog : public wxLog {
public:
    // Becomes the active wxWidgets log target as soon as it is built and remembers the previous
    // target. It raises the level to wxLOG_Max so messages of every level reach DoLogTextAtLevel.
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)), m_previousLevel(wxLog::GetLogLevel())
    {
        wxLog::SetLogLevel(wxLOG_Max);
    }
    // Puts back the previous target and level. Nested captures must therefore end in reverse
    // order.
    ~CapturedLog() override
    {
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_previousLevel);
    }
    std::vector<wxString> messages;

protected:
    // The level is ignored, and every message is kept as text.
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { messages.push_back(text); }

private:
    wxLog* m_previous;
    wxLogLevel m_previousLevel;
};

class MainFrameTest : public RunningViewerTest {
protected:
    // Each test starts the application itself.
    void SetUp() override
    {
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        // These records and the flag are process-wide, so each test clears them before it starts
        // its own application.
        GLConfigUtils::SetUseFastFeedback(1);
        InstallMessageHook();
    }

    // The application is shut down first. Then the injected file chooser is cleared, so a lambda
    // that captured one test's locals is never called later.
    void TearDown() override
    {
        RunningViewerTest::TearDown();
        SetOpenFileChooser({});
    }

    CPageList* Scenes() { return Document()->GetModel().GetPageList(); }
    int SelectedScene() { return GetPageIndex(Scenes() ? Scenes()->GetSelectedPage() : nullptr); }
    // Lets the layout and the first paints happen.
    void Settle()
    {
        // The predicate is never true, so this always pumps for the full 300 ms.
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    // The item of the menu bar, through the menu's own text and the item's.
    wxMenuItem* MenuItem(const wxString& menu, const wxString& item)
    {
        // FindMenu and the menu's FindItem both ignore mnemonic ampersands, which is why callers
        // may pass "View" or "&Help".
        wxMenuBar* bar = Frame()->GetMenuBar();
        const int index = bar->FindMenu(menu);
        if (index == wxNOT_FOUND)
            return nullptr;
        // wxMenu::FindItem also searches submenus, so "Large Buttons", which sits under View >
        // Toolbars, is found through "View".
        const int id = bar->GetMenu(static_cast<size_t>(index))->FindItem(item);
        return id == wxNOT_FOUND ? nullptr : bar->FindItem(id);
    }
    // As a click on the item does.
    void Choose(wxMenuItem* item)
    {
        // Update-UI handlers run first, so the enabled check sees current state. A disabled item
        // stops only this helper.
        Frame()->UpdateWindowUI();
        ASSERT_TRUE(item->IsEnabled());
        // The event object is set to the menu, as it is for a real click.
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetEventObject(item->GetMenu());
        Frame()->GetEventHandler()->ProcessEvent(event);
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

// The menu bar as the program describes it: each item's path, its text with the mnemonic and
// the shortcut, and its command; a separator has no text.
struct MenuEntry {
    // Menu labels joined by '>', starting with the top-level label.
    std::string path;
    // The full label, with the ampersand and the tab-separated shortcut; empty for a separator.
    std::string text;
    // The program's command id, converted back from the toolkit id; 0 for a separator.
    int id;
};

// Compared entry by entry against a depth-first walk, so order matters as much as content.
const MenuEntry kExpectedMenuBar[] = {
    {"&File", "&Open...\tCtrl+O", 57601},
    {"&File", "", 0},
    {"&File", "&Print...\tCtrl+P", 57607},
    {"&File", "Print Pre&view", 57609},
    {"&File", "P&rint Setup...", 57606},
    {"&File", "", 0},
    {"&File", "Recent File", 57616},
    {"&File", "", 0},
    {"&File", "E&xit", 57665},
    {"&View>&Toolbars", "&Camera", 10532},
    {"&View>&Toolbars", "St&yles", 10576},
    {"&View>&Toolbars", "S&hadows", 10546},
    {"&View>&Toolbars", "&Standard", 10531},
    {"&View>&Toolbars", "&Views", 10537},
    {"&View>&Toolbars", "", 0},
    {"&View>&Toolbars", "Large &Buttons", 10551},
    {"&View", "", 0},
    {"&View", "&Hidden Geometry", 21154},
    {"&View", "Guides", 21980},
    {"&View", "Section Planes", 21347},
    {"&View", "Section Cuts", 21348},
    {"&View", "&Axes", 10522},
    {"&View", "Shadows", 10602},
    {"&View", "", 0},
    {"&View>Face Style", "X-ray", 10596},
    {"&View>Face Style", "", 0},
    {"&View>Face Style", "Wireframe", 10597},
    {"&View>Face Style", "Hidden Line", 10598},
    {"&View>Face Style", "Shaded", 10599},
    {"&View>Face Style", "Shaded With Textures", 10600},
    {"&View>Face Style", "Monochrome", 10601},
    {"&View>A&nimation", "P&revious Scene\tPgUp", 10536},
    {"&View>A&nimation", "Ne&xt Scene\tPgDn", 10535},
    {"&View>A&nimation", "&Play", 10552},
    {"&Camera", "Previous", 10529},
    {"&Camera", "Next", 10629},
    {"&Camera>Standard &Views", "&Top", 10501},
    {"&Camera>Standard &Views", "B&ottom", 10506},
    {"&Camera>Standard &Views", "&Front", 10502},
    {"&Camera>Standard &Views", "&Back", 10505},
    {"&Camera>Standard &Views", "&Left", 10504},
    {"&Camera>Standard &Views", "&Right", 10503},
    {"&Camera>Standard &Views", "&Iso", 10507},
    {"&Camera", "", 0},
    {"&Camera", "P&arallel Projection", 10630},
    {"&Camera", "P&erspective", 10519},
    {"&Camera", "", 0},
    {"&Camera", "&Orbit", 10508},
    {"&Camera", "&Pan", 10523},
    {"&Camera", "&Zoom", 10509},
    {"&Camera", "Field Of View", 21494},
    {"&Camera", "Zoom &Window", 10526},
    {"&Camera", "Zoom &Extents", 10527},
    {"&Camera", "Zoom to P&hoto", 10625},
    {"&Camera", "", 0},
    {"&Camera", "&Walk", 10520},
    {"&Camera", "&Look Around", 10525},
    {"&Window", "Model Info", 10579},
    {"&Window", "", 0},
    {"&Window", "Display Settings", 10580},
    {"&Window", "S&hadow Settings", 10533},
    {"&Window", "", 0},
    {"&Window", "P&references...", 10521},
    {"&Help", "&About Viewer...", 57664},
};

// Walks depth-first. A submenu adds no entry of its own; its items carry the longer path.
// Separators add an empty text and id 0.
void Walk(wxMenu* menu, const std::string& path, std::vector<MenuEntry>& entries)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            // GetItemLabel keeps the mnemonic and the shortcut, which is what the expected table
            // spells out.
            Walk(item->GetSubMenu(), path + ">" + item->GetItemLabel().ToStdString(), entries);
            continue;
        }
        if (item->IsSeparator())
            entries.push_back({path, "", 0});
        else
            entries.push_back({path, item->GetItemLabel().ToStdString(),
                               static_cast<int>(CommandIdFromWxId(item->GetId()))});
    }
}

}  // namespace

TEST_F(MainFrameTest, MenuBarHasEveryItemInOrderAndItsShortcutsAreKeysTheToolkitReads)
{
    // The capture starts before Start, so messages logged while the menus are built are caught
    // too.
    CapturedLog log;
    ASSERT_TRUE(Start({}));
    std::vector<MenuEntry> actual;
    wxMenuBar* bar = Frame()->GetMenuBar();
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        Walk(bar->GetMenu(m), bar->GetMenuLabel(m).ToStdString(), actual);

    // The size is asserted first, so the loop cannot index past the end of the table.
    ASSERT_EQ(actual.size(), std::size(kExpectedMenuBar));
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].path, kExpectedMenuBar[i].path) << i;
        EXPECT_EQ(actual[i].text, kExpectedMenuBar[i].text) << i;
        EXPECT_EQ(actual[i].id, kExpectedMenuBar[i].id) << kExpectedMenuBar[i].text;
    }
    // Any logged message that mentions "accel" fails the test.
    for (const wxString& message : log.messages)
        EXPECT_FALSE(message.Contains("accel")) << message;

    wxMenuItem* next = MenuItem("View", "Next Scene");
    ASSERT_NE(next, nullptr);
    // GetAccel returns a new entry that the caller must delete, hence the unique_ptr.
    std::unique_ptr<wxAcceleratorEntry> key(next->GetAccel());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKeyCode(), WXK_PAGEDOWN);
    EXPECT_EQ(GetCommandPrompt(kNextScene), "Display the next scene");
    // The item's help string is the command's prompt, which the status bar shows while the item is
    // highlighted.
    EXPECT_EQ(next->GetHelp(), "Display the next scene") << "the status-bar prompt";
}

TEST_F(MainFrameTest, EveryMenuOfTheBarHasAnAltLetterOfItsOwn)
{
    ASSERT_TRUE(Start({}));
    wxMenuBar* bar = Frame()->GetMenuBar();
    std::set<wxUniChar> letters;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        const wxString label = bar->GetMenuLabel(m);
        const size_t amp = label.find('&');
        ASSERT_NE(amp, wxString::npos) << label;
        // Guards against an ampersand at the end of the label before label[amp + 1] is read.
        ASSERT_LT(amp + 1, label.size()) << label;
        const wxUniChar letter = wxString(label[amp + 1]).Lower()[0];
        // Letters are lower-cased before insertion, so "&F" and "&f" count as the same letter.
        // insert returns false for the second menu that uses a letter.
        EXPECT_TRUE(letters.insert(letter).second) << label << " shares its letter";
    }
}

TEST_F(MainFrameTest, CommandStringsSplitIntoPromptAndTooltip)
{
    struct Case {
        int id;
        const char* prompt;
        const char* tooltip;
    };
    // The cases cover a text with both parts, one with a prompt only, one whose prompt and tooltip
    // match, and an id with no string, where both come back empty.
    const Case cases[] = {
        {10501, "Move the camera to the top view of the model.", "Top"},
        {10590, "Change model location", ""},
        {21494, "Field of View", "Field of View"},
        {4242, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCommandPrompt(c.id), c.prompt) << c.id;
        EXPECT_EQ(GetCommandTooltip(c.id), c.tooltip) << c.id;
    }
}

TEST_F(MainFrameTest, WindowShowsTheToolbarsTheStatusBarAndOneTabPerSceneOfTheHouse)
{
    // The sample house model has three scenes, which the tab checks below depend on.
    ASSERT_TRUE(StartWithHouse());
    Settle();
    CMainFrame* frame = Frame();
    wxAuiManager& bars = frame->GetBarManager();
    struct Bar {
        int id;
        const char* name;
        int direction;
        size_t buttons;
    };
    const Bar expected[] = {
        {CMainFrame::kStandardBarId, "Standard", wxAUI_DOCK_TOP, 5},
        {CMainFrame::kViewsBarId, "Views", wxAUI_DOCK_TOP, 6},
        {CMainFrame::kStylesBarId, "Styles", wxAUI_DOCK_TOP, 8},
        {CMainFrame::kCameraBarId, "Camera", wxAUI_DOCK_LEFT, 8},
    };
    for (const Bar& b : expected) {
        CToolBarCustom* bar = frame->GetToolBar(b.id);
        ASSERT_NE(bar, nullptr) << b.name;
        EXPECT_TRUE(bar->IsShownOnScreen()) << b.name;
        EXPECT_EQ(bar->GetToolCount(), b.buttons) << b.name;
        EXPECT_EQ(bars.GetPane(bar).dock_direction, b.direction) << b.name;
        // Every button has its place inside the bar, and the bar lies the way of its dock.
        const wxRect inside(bar->GetClientSize());
        // Each button rectangle that is not a separator must be non-empty and lie within the bar's
        // client area, which starts at the origin.
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
            if (item->GetKind() == wxITEM_SEPARATOR)
                continue;
            const wxRect button = bar->GetToolRect(item->GetId());
            EXPECT_FALSE(button.IsEmpty()) << b.name << " button " << i;
            EXPECT_TRUE(inside.Contains(button)) << b.name << " button " << i;
        }
        const wxSize size = bar->GetSize();
        // A bar docked on the left must be taller than it is wide, and the bars along the top must
        // be wider than they are tall.
        EXPECT_EQ(size.x < size.y, b.direction == wxAUI_DOCK_LEFT) << b.name << " " << size.x << " x " << size.y;
    }
    EXPECT_EQ(frame->GetToolBar(CMainFrame::kStandardBarId)->FindTool(kFileOpen)->GetShortHelp(), "Open");
    EXPECT_EQ(frame->GetToolBar(CMainFrame::kViewsBarId)->FindTool(kIso)->GetShortHelp(), "Iso");
    // The Camera bar down the left side stands two buttons wide: Orbit beside Pan.
    CToolBarCustom* camera = frame->GetToolBar(CMainFrame::kCameraBarId);
    // Sizer rectangles give each button's place in the bar's own layout.
    const wxRect orbit = camera->FindTool(kOrbit)->GetSizerItem()->GetRect();
    const wxRect pan = camera->FindTool(kPan)->GetSizerItem()->GetRect();
    const wxRect zoom = camera->FindTool(kZoom)->GetSizerItem()->GetRect();
    EXPECT_EQ(pan.y, orbit.y);
    EXPECT_GT(pan.x, orbit.GetRight());
    EXPECT_GT(zoom.y, orbit.GetBottom()) << "the third button starts the second row";
    EXPECT_GE(camera->GetClientSize().x, pan.GetRight()) << "both columns show";

    ASSERT_NE(frame->GetViewerStatusBar(), nullptr);
    EXPECT_TRUE(frame->GetViewerStatusBar()->IsShownOnScreen());
    EXPECT_EQ(frame->GetViewerStatusBar()->GetPaneCount(), 3);

    CPageTabs* tabs = frame->GetPageTabs();
    EXPECT_TRUE(tabs->IsShownOnScreen());
    ASSERT_EQ(tabs->GetTabCount(), 3);
    ASSERT_EQ(Scenes()->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->GetTabItem(i),
                  static_cast<ITabInfo*>(static_cast<CZephyronPage*>(Scenes()->GetAt(i))));
    EXPECT_EQ(tabs->GetCurTab(), SelectedScene());

    // The tabs show their scenes' names: the strip is not all one colour.
    const wxImage strip = ScreenImage(tabs);
    // Each pixel is compared with the pixel at the strip's left edge, halfway down, and the loops
    // stop at the first difference.
    ASSERT_TRUE(strip.IsOk());
    bool varied = false;
    for (int x = 0; x < strip.GetWidth() && !varied; ++x)
        for (int y = 0; y < strip.GetHeight() && !varied; ++y)
            varied = PixelAt(strip, x, y) != PixelAt(strip, 0, strip.GetHeight() / 2);
    EXPECT_TRUE(varied);

    // The picture of the whole window, kept beside the test's output for a look.
    const wxImage shot = ScreenImage(frame);
    ASSERT_TRUE(shot.IsOk());
    // The PNG handler is added only if it is not already registered, because several tests may
    // reach this line in one run.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The picture is saved under the working directory, and a failed save fails the test.
    EXPECT_TRUE(shot.SaveFile("main-frame.png", wxBITMAP_TYPE_PNG));
}

TEST_F(MainFrameTest, SceneTabsStayHiddenForAModelWithoutScenes)
{
    ASSERT_TRUE(Start({}));
    Settle();
    EXPECT_FALSE(Frame()->GetPageTabs()->IsShown());
    CCmdUI toggle(kSceneTabs);
    // The frame handles the update, and the scene-tabs toggle is disabled because there are no
    // scenes.
    EXPECT_TRUE(Frame()->RouteUpdate(toggle));
    EXPECT_FALSE(toggle.IsEnabled()) << "nothing to show";
}

TEST_F(MainFrameTest, ClickingATabOrPageDownGoesToTheScene)
{
    ASSERT_TRUE(StartWithHouse());
    Settle();
    CPageTabs* tabs = Frame()->GetPageTabs();
    ASSERT_EQ(tabs->GetTabCount(), 3);

    // Adding 2 modulo 3 picks the scene just before the current one: from 0, the target is 2.
    const int target = (SelectedScene() + 2) % 3;
    wxUIActionSimulator input;
    // The pointer is moved 8 pixels inside the target tab. A 100 ms pause lets the tab see the
    // pointer before the click.
    input.MouseMove(tabs->ClientToScreen(tabs->GetTabRect(target).GetPosition() + wxPoint(8, 8)));
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    input.MouseClick();
    ASSERT_TRUE(PumpEventsUntil([&] { return SelectedScene() == target; })) << "the click shows the scene";
    EXPECT_EQ(tabs->GetCurTab(), target);

    // Focus goes to the view so the page keys reach it. From target 2, Page Down goes to scene 0
    // and Page Up comes back to 2.
    View()->GetWindow()->SetFocus();
    PumpEventsUntil([&] { return View()->GetWindow()->HasFocus(); }, std::chrono::seconds(2));
    input.Char(WXK_PAGEDOWN);
    ASSERT_TRUE(PumpEventsUntil([&] { return SelectedScene() == (target + 1) % 3; }))
        << "Page Down: the next one";
    input.Char(WXK_PAGEUP);
    ASSERT_TRUE(PumpEventsUntil([&] { return SelectedScene() == target; })) << "Page Up: back";
    EXPECT_EQ(tabs->GetCurTab(), target);
}

TEST_F(MainFrameTest, HelpAboutOpensTheAboutBoxWithTheVersionAndTheLicenceLink)
{
    ASSERT_TRUE(Start({}));
    wxMenuItem* about = MenuItem("&Help", "&About Viewer...");
    ASSERT_NE(about, nullptr);
    std::wstring eula;
    GetSupportValue(eula, L"EULA");
    bool seen = false;
    // The box is modal: it is looked at, and closed, from inside its own loop.
    wxTheApp->CallAfter([&] {
        // The About box is modal, so these checks are queued with CallAfter and run inside its own
        // loop. EndModal hands control back to Choose.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* box = dynamic_cast<CAboutDlg*>(window);
            if (!box || !box->IsModal())
                continue;
            seen = true;
            EXPECT_EQ(std::wstring(box->GetVersionText().GetString()), L"Version: 8.0.3669 (Unicode)");
            auto* version = dynamic_cast<wxStaticText*>(box->FindWindow(CAboutDlg::kVersionTextId));
            ASSERT_NE(version, nullptr);
            EXPECT_EQ(version->GetLabel(), "Version: 8.0.3669 (Unicode)");
            EXPECT_EQ(box->FindWindow(CAboutDlg::kHyperlinkId), &box->GetHyperlink());
            EXPECT_EQ(std::wstring(box->GetHyperlink().GetTarget().GetString()), eula);
            box->EndModal(wxID_OK);
        }
    });
    Choose(about);
    EXPECT_TRUE(seen) << "Help > About opened the box";
    // An empty EULA value would make the hyperlink check above trivially compare empty strings.
    EXPECT_FALSE(eula.empty()) << "the support file beside the program has the link";
}

TEST_F(MainFrameTest, StatusBarSaysReadyWhileNoItemIsHighlighted)
{
    ASSERT_TRUE(Start({}));
    CViewerStatusBar* bar = Frame()->GetViewerStatusBar();
    // No tool's prompt to come back to.
    StatusBar::Refresh();
    // A highlight shows the command's prompt, and closing the menu brings back "Ready", because no
    // tool prompt is set.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, static_cast<int>(WxIdFromCommandId(kTop)));
    Frame()->GetEventHandler()->ProcessEvent(highlight);
    EXPECT_EQ(bar->GetPaneText(0), "Move the camera to the top view of the model.");
    wxMenuEvent closed(wxEVT_MENU_CLOSE);
    Frame()->GetEventHandler()->ProcessEvent(closed);
    EXPECT_EQ(bar->GetPaneText(0), "Ready");

    // A button's prompt goes the same way when the cursor leaves the bar.
    Frame()->DoGiveHelp("Orbit the camera view about the model.", true);
    EXPECT_EQ(bar->GetPaneText(0), "Orbit the camera view about the model.");
    Frame()->DoGiveHelp(wxString(), false);
    EXPECT_EQ(bar->GetPaneText(0), "Ready");

    // With a tool's prompt, the prompt comes back instead.
    StatusBar::SetPromptText(CString(L"Drag in direction to pan"));
    // With a tool prompt set, leaving a button restores that prompt instead of "Ready".
    Frame()->DoGiveHelp("Orbit the camera view about the model.", true);
    EXPECT_EQ(bar->GetPaneText(0), "Orbit the camera view about the model.");
    Frame()->DoGiveHelp(wxString(), false);
    EXPECT_EQ(bar->GetPaneText(0), "Drag in direction to pan");
}

TEST_F(MainFrameTest, TheToolsPromptComesBackWhenThePointerLeavesAToolbar)
{
    ASSERT_TRUE(StartWithHouse());
    Settle();
    CViewerStatusBar* status = Frame()->GetViewerStatusBar();
    // Choosing Pan sets a tool prompt that must be neither empty nor "Ready", so the later
    // comparison means something.
    SendCommand(static_cast<int>(WxIdFromCommandId(kPan)));
    const wxString panPrompt = status->GetPaneText(0);
    ASSERT_FALSE(panPrompt.empty());
    ASSERT_NE(panPrompt, "Ready");

    CToolBarCustom* camera = Frame()->GetToolBar(CMainFrame::kCameraBarId);
    const int orbitButton = static_cast<int>(WxIdFromCommandId(kOrbit));
    const wxRect button = camera->GetToolRect(orbitButton);
    ASSERT_FALSE(button.IsEmpty());
    wxMouseEvent move(wxEVT_MOTION);
    // The motion event is placed at the centre of the Orbit button, in the toolbar's client
    // coordinates.
    move.SetPosition(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
    move.SetEventObject(camera);
    camera->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(status->GetPaneText(0), GetCommandPrompt(kOrbit)) << "the button's prompt while over it";
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(camera);
    // Leaving the bar restores Pan's prompt rather than "Ready".
    camera->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(status->GetPaneText(0), panPrompt);
}

TEST_F(MainFrameTest, TheCameraMenuTicksTheActiveToolFromTheStart)
{
    ASSERT_TRUE(StartWithHouse());
    Settle();
    wxMenuBar* bar = Frame()->GetMenuBar();
    wxMenu* camera = bar->GetMenu(static_cast<size_t>(bar->FindMenu("Camera")));
    // Sending the open event makes the update handlers tick the items before anything is clicked.
    // Orbit starts as the active tool; Pan does not.
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, camera);
    opened.SetEventObject(Frame());
    Frame()->GetEventHandler()->ProcessEvent(opened);
    EXPECT_TRUE(bar->IsChecked(static_cast<int>(WxIdFromCommandId(kOrbit))));
    EXPECT_FALSE(bar->IsChecked(static_cast<int>(WxIdFromCommandId(kPan))));
}

TEST_F(MainFrameTest, OnlyTheValuePaneTakesTheMeasurementBoxColour)
{
    ASSERT_TRUE(Start({}));
    CViewerStatusBar* bar = Frame()->GetViewerStatusBar();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // While the value box shows, only pane 2 turns white (COLORREF 0x00FFFFFF); panes 0 and 1 keep
    // the button-face colour.
    StatusBar::ShowValueBox(true);
    EXPECT_TRUE(StatusBar::IsValueBoxVisible());
    EXPECT_EQ(bar->GetPaneColor(0), face);
    EXPECT_EQ(bar->GetPaneColor(1), face);
    EXPECT_EQ(bar->GetPaneColor(2), 0x00FFFFFFu);

    // On the screen too: the value pane is white inside, the label pane is not.
    StatusBar::SetValueText(L"", false);
    // The value text is emptied so no text lands on the pixel sampled at the pane's centre.
    bar->Refresh();
    bar->Update();
    Settle();
    const wxImage shot = ScreenImage(bar);
    const wxRect value = bar->GetItemRect(2);
    const wxRect label = bar->GetItemRect(1);
    EXPECT_TRUE(SameColour(PixelAt(shot, value.x + value.width / 2, value.y + value.height / 2), 0x00FFFFFF));
    EXPECT_TRUE(SameColour(PixelAt(shot, label.x + label.width / 2, label.y + label.height / 2), face));

    StatusBar::ShowValueBox(false);
    EXPECT_FALSE(StatusBar::IsValueBoxVisible());
    // Hiding the value box returns pane 2 to the button-face colour.
    EXPECT_EQ(bar->GetPaneColor(2), face);
}

TEST_F(MainFrameTest, ButtonSizeIsWrittenOnCloseAndComesBackAtTheNextStart)
{
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(Frame()->HasSmallButtons());
    wxMenuItem* large = MenuItem("View", "Large Buttons");
    ASSERT_NE(large, nullptr);
    Frame()->UpdateWindowUI();
    // Large buttons are the default, so the item starts ticked; choosing it switches to small 16
    // by 16 images.
    EXPECT_TRUE(large->IsChecked());
    Choose(large);
    EXPECT_TRUE(Frame()->HasSmallButtons());
    EXPECT_EQ(Frame()->GetToolBar(CMainFrame::kCameraBarId)->GetButtonImageSize(), wxSize(16, 16));
    Frame()->Close();
    // Closing happens through events, so the test waits until there is no main window before
    // reading the profile.
    PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; });
    EXPECT_EQ(m_app->GetProfileInt(L"Toolbars-Summary", L"IconSize", -1), 1);
    EXPECT_FALSE(m_app->GetProfileString(L"Toolbars", L"Perspective").IsEmpty());
    // The application is shut down and released before the second Start, so that Start reads the
    // profile afresh.
    m_app->ExitInstance();
    m_app.reset();

    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(Frame()->HasSmallButtons());
    Frame()->UpdateWindowUI();
    EXPECT_FALSE(MenuItem("View", "Large Buttons")->IsChecked());
}

TEST_F(MainFrameTest, HiddenToolbarAndWindowPlaceComeBackAtTheNextStart)
{
    ASSERT_TRUE(Start({}));
    Choose(MenuItem("View", "Views"));
    EXPECT_FALSE(Frame()->GetToolBar(CMainFrame::kViewsBarId)->IsShown());
    Frame()->SetSize(40, 30, 700, 500);
    Settle();
    // Only the size is compared after the restart, not the position.
    const wxRect placed = Frame()->GetRect();
    Exit();

    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(Frame()->GetToolBar(CMainFrame::kViewsBarId)->IsShown());
    EXPECT_TRUE(Frame()->GetToolBar(CMainFrame::kStandardBarId)->IsShown());
    EXPECT_EQ(Frame()->GetSize(), placed.GetSize());
    Frame()->UpdateWindowUI();
    EXPECT_FALSE(MenuItem("View", "Views")->IsChecked());
    EXPECT_TRUE(MenuItem("View", "Standard")->IsChecked());
}

TEST_F(MainFrameTest, FileOpenThroughTheMenuOpensTheChosenModelAndListsItAsRecent)
{
    ASSERT_TRUE(Start({}));
    int asked = 0;
    // The chooser is injected, so no file dialog opens. The counter proves Open asked for a file
    // exactly once.
    SetOpenFileChooser([&] {
        ++asked;
        return CString(ExampleHousePath().wstring().c_str());
    });
    wxMenuItem* open = MenuItem("File", "Open...");
    ASSERT_NE(open, nullptr);
    Choose(open);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Frame()->GetTitle(), "house.zph - Zephyron Viewer");
    EXPECT_EQ(Scenes()->GetCount(), 3);
    EXPECT_TRUE(Frame()->GetPageTabs()->IsShown());

    wxMenuItem* first = Frame()->GetMenuBar()->FindItem(WxIdFromCommandId(kFirstRecentFile));
    ASSERT_NE(first, nullptr);
    // Opening puts the file first in the recent list.
    EXPECT_TRUE(first->GetItemLabelText().EndsWith("house.zph")) << first->GetItemLabelText();

    // A cancelled dialog changes nothing.
    SetOpenFileChooser([] { return CString(); });
    // An empty path stands for a cancelled dialog, and the open document stays as it was.
    Choose(open);
    EXPECT_EQ(Frame()->GetTitle(), "house.zph - Zephyron Viewer");
}

TEST_F(MainFrameTest, DroppedFileOpens)
{
    ASSERT_TRUE(Start({}));
    // The event owns the list.
    auto* files = new wxString[1]{ToWxString(ExampleHousePath().wstring())};
    // One file, the sample house. The title afterwards shows that the drop opened it.
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
    Frame()->GetEventHandler()->ProcessEvent(drop);
    EXPECT_EQ(Frame()->GetTitle(), "house.zph - Zephyron Viewer");
}

TEST_F(MainFrameTest, ExitClosesTheWindow)
{
    ASSERT_TRUE(Start({}));
    Choose(MenuItem("File", "Exit"));
    // Exit closes through events, so the test waits for the main window to go.
    EXPECT_TRUE(PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; }));
}

TEST_F(MainFrameTest, PlayOpensThePlayControlThatPausesAndStopsTheSlideshow)
{
    ASSERT_TRUE(StartWithHouse());
    Settle();
    // Play starts a slideshow and opens the play control as a child of the frame, with its button
    // showing "Pause".
    Choose(MenuItem("View", "Play"));
    CPlayAnimation* control = CPlayAnimation::GetOpen();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(dynamic_cast<CSlideshow*>(View()->GetAnimation()));
    EXPECT_TRUE(control->IsShown());
    EXPECT_EQ(control->GetParent(), Frame());
    EXPECT_EQ(control->GetPlayPauseButton().GetLabel(), "Pause");

    // Each press toggles the view's pause state and the button label.
    control->OnPlayPause();
    EXPECT_TRUE(View()->IsAnimationPaused());
    EXPECT_EQ(control->GetPlayPauseButton().GetLabel(), "Play");
    control->OnPlayPause();
    EXPECT_FALSE(View()->IsAnimationPaused());
    EXPECT_EQ(control->GetPlayPauseButton().GetLabel(), "Pause");

    // The stop button, as a click sends it.
    wxCommandEvent stop(wxEVT_BUTTON, wxID_CANCEL);
    // The stop button's click, wxID_CANCEL, ends the animation and closes the control.
    stop.SetEventObject(&control->GetStopButton());
    control->GetStopButton().GetEventHandler()->ProcessEvent(stop);
    EXPECT_EQ(View()->GetAnimation(), nullptr);
    EXPECT_EQ(CPlayAnimation::GetOpen(), nullptr);

    // Play again while it plays: the command stops it and the control closes.
    Choose(MenuItem("View", "Play"));
    ASSERT_NE(CPlayAnimation::GetOpen(), nullptr);
    // Choosing Play while the show runs stops it and closes the control.
    Choose(MenuItem("View", "Play"));
    EXPECT_EQ(View()->GetAnimation(), nullptr);
    EXPECT_EQ(CPlayAnimation::GetOpen(), nullptr);
}

TEST(PageTabs, FollowTheSceneNotifications)
{
    // The tab bar stands alone in a test frame, with no application running.
    ControlsFrame frame;
    auto* tabs = new CPageTabs;
    ASSERT_TRUE(tabs->CreateBar(frame.Get()));
    CZephyronPage front(L"Front", L"");
    CZephyronPage corner(L"Corner", L"");
    CZephyronPage stray(L"Stray", L"");
    // The notification lives on the stack, so delivery must be synchronous, as the checks right
    // after each post rely on.
    auto notify = [&](int32_t code, CZephyronPage* page) {
        CPageNotification notification{code, page, 0};
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kPageNotification, &notification);
    };
    auto labels = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < tabs->GetTabCount(); ++i)
            texts.push_back(tabs->GetTabText(i).ToStdString());
        return texts;
    };

    // Scenes in no list are added at the end.
    notify(0, &front);
    // A code 0 post appends each scene and selects the last one added.
    notify(0, &corner);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Front", "Corner"}));
    EXPECT_EQ(tabs->GetCurTab(), 1) << "an added scene is selected";

    // Code 3 selects and highlights the scene's tab, and with null it leaves no tab selected.
    notify(3, &front);
    EXPECT_EQ(tabs->GetCurTab(), 0);
    EXPECT_TRUE(tabs->IsHighlighted(0));
    EXPECT_FALSE(tabs->IsHighlighted(1));
    notify(3, nullptr);
    EXPECT_EQ(tabs->GetCurTab(), -1) << "no scene: no tab";

    // Code 2 with a scene that has no tab leaves the tabs unchanged.
    notify(2, &stray);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Front", "Corner"}))
        << "a scene without a tab moves nothing";
    // A post without a payload changes nothing.
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kPageNotification, nullptr);
    EXPECT_EQ(tabs->GetTabCount(), 2) << "no payload, no change";

    corner.SetName(L"Corner view");
    // Code 4 refreshes the label from the scene's current name.
    notify(4, &corner);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Front", "Corner view"}));

    // Code 1 removes that scene's tab, and code 5 with null clears every tab and the selection.
    notify(1, &front);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Corner view"}));
    notify(5, nullptr);
    EXPECT_EQ(tabs->GetTabCount(), 0);
    EXPECT_EQ(tabs->GetCurTab(), -1);
}

TEST_F(MainFrameTest, EditingKeysDoNothingAndPageKeysStepTheScenes)
{
    // The accelerator table is read before any application starts and must hold 16 entries.
    const std::vector<wxAcceleratorEntry> keys = GetMainAccelerators();
    ASSERT_EQ(keys.size(), 16u);
    // Returns 0 when no entry matches, which then fails the comparison.
    auto commandOf = [&](int flags, int key) {
        for (const wxAcceleratorEntry& entry : keys)
            if (entry.GetFlags() == flags && entry.GetKeyCode() == key)
                return static_cast<int>(CommandIdFromWxId(entry.GetCommand()));
        return 0;
    };
    EXPECT_EQ(commandOf(wxACCEL_NORMAL, WXK_PAGEDOWN), kNextScene);
    EXPECT_EQ(commandOf(wxACCEL_NORMAL, WXK_PAGEUP), kPreviousScene);
    EXPECT_EQ(commandOf(wxACCEL_CTRL, 'O'), kFileOpen);
    EXPECT_EQ(commandOf(wxACCEL_ALT, WXK_BACK), kEditUndo);

    ASSERT_TRUE(StartWithHouse());
    // The editing, saving and pane-switching commands are not handled by the frame. The unchanged
    // title shows the document was left as it was.
    for (int command : {kEditCopy, kEditCut, kEditPaste, kEditUndo, kFileSave, kNextPane, kPreviousPane})
        EXPECT_FALSE(Frame()->RouteCommand(command)) << command;
    EXPECT_EQ(Frame()->GetTitle(), "house.zph - Zephyron Viewer");
}
