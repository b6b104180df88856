// The floating panels and the preferences as a user meets them in the running viewer: every
// control and heading shows whole, every picture button has its picture, and the shadow panel
// shows and sets the time of day.

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/filectrl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/mfc/Menu.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/win32/Registry.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewPage.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "tools/ToolManager.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/FilePP.h"
#include "ui/FilePreviewDialog.h"
#include "ui/ModelInfoDlg.h"
#include "ui/ShadowPS.h"
#include "ui/ShadowToolBar.h"
#include "ui/StickyDragManager.h"
#include "ui/ViewerSystemPrefs.h"
#include "ui/controls/ButtonImageST.h"
#include "ui/controls/DTPicker.h"
#include "ui/controls/TimeSliderCtrl.h"
#include "ui/controls/ToolBarCustom.h"
#include "viewer/CommandIds.h"
#include "viewer/PlayAnimation.h"

namespace {

// Fixture in which every test begins with the house loaded. Before the start, the message hook is
// installed and the source tree's resources are registered as the install location.
class PanelsApp : public RunningViewerTest {
protected:
    void SetUp() override
    {
        InstallMessageHook();
        InstallFromTheSourceTree();
        ASSERT_TRUE(StartWithHouse());
    }

    // The program finds its pictures where it is installed: here, the source tree's resources.
    static void InstallFromTheSourceTree()
    {
        // The folder two levels up from the house file, plus "resources". For example,
        // "/src/examples/house.zph" gives "/src/resources".
        const std::wstring folder =
            (std::filesystem::path(ExampleHousePath()).parent_path().parent_path() / "resources").wstring();
        HKEY key = nullptr;
        // The test fails at once if the key cannot be created for writing.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Quenta\\Quenta Zephyron 8\\InstallLocation",
                                 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A null name sets the key's default value. The size is in bytes and includes the
        // terminating null: with 2-byte wchar_t, a 10-character path gives 22.
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                      static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    // Shows the panel expanded and waits until it is on screen.
    template <typename Panel>
    static Panel* Shown(Panel* panel)
    {
        // A null panel is recorded as a failure and returned as null, so callers must still check
        // the result.
        EXPECT_TRUE(panel);
        if (!panel)
            return nullptr;
        panel->ShowPanel(true);
        // A collapsed panel is expanded so that all of its controls are laid out before they are
        // checked.
        if (!panel->IsExpanded())
            panel->SetExpanded(true);
        EXPECT_TRUE(PumpEventsUntil([panel] { return panel->IsShownOnScreen(); }));
        return panel;
    }

    // The user drags the lower panel by its caption to just below the top one, where it docks,
    // and lets go.
    static void DockBelow(CZpDialog* top, CZpDialog* lower)
    {
        // The docking spot is the top panel's left edge at its bottom edge.
        const wxPoint below(top->GetPosition().x, top->GetPosition().y + top->GetSize().y);
        const POINT grab{30, 8};
        // The drag starts at the grab point inside the lower panel's caption, given in the same
        // coordinates as the panel position.
        g_stickyDragManager.SetDragWindow(lower);
        g_stickyDragManager.BeginDrag(POINT{lower->GetPosition().x + grab.x, lower->GetPosition().y + grab.y},
                                      grab);
        // Starts as the panel's own rectangle; each OnMoving call rewrites it with where the panel
        // should go.
        RECT target = lower->GetPanelRect();
        // Two steps of the drag: to the place, then a little further on, where it snaps.
        for (int step : {5, 3}) {
            // The mouse goes first 5 and then 3 pixels past the docking spot. Each time the panel
            // is moved to the target and events are pumped until the move lands.
            g_stickyDragManager.OnMoving(below.x + step + grab.x, below.y + step + grab.y, target);
            lower->Move(target.left, target.top);
            PumpEventsUntil([&] { return lower->GetPosition() == wxPoint(target.left, target.top); });
        }
        ASSERT_TRUE(
            PumpEventsUntil([&] { return lower->GetPosition() == wxPoint(target.left, target.top); }));
        // The end position must be exactly the docking spot, and the panel must belong to a stack,
        // before the button is released.
        EXPECT_EQ(lower->GetPosition(), below) << "snapped below";
        ASSERT_TRUE(g_stickyDragManager.IsInStack(lower));
        lower->OnLButtonUp(POINT{below.x + grab.x, below.y + grab.y});
    }

    // Every control of the panel inside its client area, as wide as its text needs and clear of
    // its neighbours.
    static void ExpectWhole(CZpDialog& panel, const std::string& what)
    {
        // Each list joins to an empty string only when it has no faults. Otherwise the failure
        // message lists every fault on its own line.
        EXPECT_EQ(Joined(FindClippedControls(panel)), "") << what;
        EXPECT_EQ(Joined(FindOverlappingControls(*panel.GetClientArea())), "") << what;
    }

    static std::string Joined(const std::vector<std::string>& faults)
    {
        std::string text;
        for (const std::string& fault : faults)
            text += fault + "\n";
        return text;
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

}  // namespace

TEST_F(PanelsApp, EveryPanelAndPageShowsWholeAtTheDefaultFont)
{
    CDisplaySettingsDlg* display = Shown(m_app->GetDisplaySettingsPanel());
    ASSERT_TRUE(display);
    EXPECT_EQ(Joined(FindClippedControls(*display)), "") << "Display Settings";
    CShadowPS* shadows = Shown(m_app->GetShadowPanel());
    ASSERT_TRUE(shadows);
    EXPECT_EQ(Joined(FindClippedControls(*shadows)), "") << "Shadow Settings";

    CModelInfoDlg* info = Shown(m_app->GetModelInfoPanel());
    ASSERT_TRUE(info);
    // Every entry of the page list is selected in turn, and the clipping check covers each page.
    for (int page = 0; page < static_cast<int>(info->GetPageList()->GetCount()); ++page) {
        info->SelectListItem(page);
        PumpEventsUntil([] { return true; });
        EXPECT_EQ(Joined(FindClippedControls(*info)), "") << "Model Info page " << page;
    }

    // Allocated with new and ended with Destroy, the usual wxWidgets way to close a top-level
    // window.
    auto* preferences = new CViewerSystemPrefs;
    ASSERT_TRUE(preferences->Create(Frame()));
    preferences->Show();
    EXPECT_TRUE(PumpEventsUntil([preferences] { return preferences->IsShownOnScreen(); }));
    EXPECT_EQ(Joined(FindClippedControls(*preferences)), "") << "Preferences";
    preferences->Destroy();
}

TEST_F(PanelsApp, ThePictureButtonsOfTheShadowAndDisplayPanelsHaveTheirPictures)
{
    CShadowPS* shadows = Shown(m_app->GetShadowPanel());
    CDisplaySettingsDlg* display = Shown(m_app->GetDisplaySettingsPanel());
    ASSERT_TRUE(shadows && display && Frame()->GetShadowToolBar());
    // Each button is paired with a name so that a missing button or picture is reported by name.
    const struct {
        const char* name;
        CButtonImageST* button;
    } buttons[] = {
        {"Show/Hide Shadows", shadows->GetShowButton()},
        {"More", shadows->GetMoreButton()},
        {"shadow bar: panel", Frame()->GetShadowToolBar()->GetShowPanelButton()},
        {"shadow bar: shadows", Frame()->GetShadowToolBar()->GetShadowsButton()},
        {"Hide Details", display->GetButton(CDisplaySettingsDlg::kDetailsId)},
    };
    for (const auto& b : buttons) {
        ASSERT_TRUE(b.button) << b.name;
        EXPECT_TRUE(b.button->GetImage()) << b.name;
    }
    // Reduced, the details buttons show the other picture.
    display->SetExpanded(false);
    display->OnToggleDetails();
    EXPECT_TRUE(display->GetButton(CDisplaySettingsDlg::kDetailsId)->GetImage());
}

TEST_F(PanelsApp, TheShadowPanelShowsTheTimeOfDayAndTakesATypedTime)
{
    CShadowInfo* info = Document()->GetModel().GetShadowInfo();
    ASSERT_TRUE(info);
    // The model's time is set before the panel is shown, so the picker starts at 14:30.
    info->SetShadowTime(CUtcTime::FromFields(2008, 6, 21, 14, 30, 0));
    CShadowPS* shadows = Shown(m_app->GetShadowPanel());
    ASSERT_TRUE(shadows);
    CDTPicker* picker = shadows->GetTimePicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->IsShownOnScreen());
    // Whole on screen, beside the time slider and at the size its fields need.
    wxWindow* field = picker->GetPickerWindow();
    EXPECT_GE(field->GetSize().x, field->GetBestSize().x);
    EXPECT_GE(field->GetSize().y, field->GetBestSize().y);
    const wxRect sliderRect = shadows->GetTimeSlider()->GetRect();
    const wxRect pickerRect = picker->GetRect();
    EXPECT_FALSE(sliderRect.Intersects(pickerRect));
    EXPECT_TRUE(wxRect(shadows->GetClientArea()->GetClientSize()).Contains(pickerRect));
    EXPECT_EQ(picker->GetHour(), 14);
    EXPECT_EQ(picker->GetMinute(), 30);

    // The user sets 09:15 in the field.
    picker->SetHour(9);
    picker->SetMinute(15);
    // The fields are set and then the change event is sent by hand. The panel's handler must copy
    // 09:15 into the model's shadow time.
    wxCommandEvent change(EVT_DTPICKER_CHANGE, picker->GetId());
    change.SetEventObject(picker);
    picker->ProcessWindowEvent(change);
    EXPECT_EQ(info->GetShadowTime().GetHour(), 9);
    EXPECT_EQ(info->GetShadowTime().GetMinute(), 15);
}

// A scene's shadows use the model's place and time zone; only their date and time come from
// the scene. Shown at once or gliding there, the time-zone box keeps the model's zone; gliding
// there gives the scene's stored settings the model's zone too.
TEST_F(PanelsApp, TheTimeZoneBoxKeepsTheModelsZoneWhichAGlidingSceneTakes)
{
    CZephyronModel& model = Document()->GetModel();
    CShadowInfo& shadows = *model.GetShadowInfo();
    const double modelZone = shadows.GetTimeZone();
    // One hour off the model's zone, so that a zone taken from the scene can be told apart from
    // the model's.
    const double sceneZone = modelZone + 1.0;
    CShadowPS* panel = Shown(m_app->GetShadowPanel());
    ASSERT_TRUE(panel);
    struct Case {
        const wchar_t* name;
        double transitionSeconds;
    };
    for (const Case c : {Case{L"At once", 0.0}, Case{L"Gliding", 0.3}}) {
        // Each case adds a scene that stores shadows. Update captures the current shadows into the
        // scene; after that the scene gets its own zone and a 2010-05-04 12:00 time.
        auto* scene = new CViewPage(c.name, L"", CViewPage::kStoresShadows);
        model.GetPageList()->InsertPage(scene, -1);
        scene->Update(&model, nullptr, nullptr, CViewPage::kStoresShadows, 0);
        scene->GetShadowInfo()->SetTimeZone(sceneZone);
        scene->GetShadowInfo()->SetShadowTime(CUtcTime::FromFields(2010, 5, 4, 12, 0, 0));
        scene->SetTransitionTime(c.transitionSeconds);
        // A transition time of zero means the scene has no transition; 0.3 seconds makes it glide.
        const bool glides = c.transitionSeconds > 0;
        EXPECT_EQ(scene->HasTransition(), glides) << c.name;

        View()->GoToScene(scene);
        // The move to the scene is finished once the view has no animation left.
        EXPECT_TRUE(PumpEventsUntil([this] { return View()->GetAnimation() == nullptr; })) << c.name;
        EXPECT_EQ(shadows.GetShadowTime(), CUtcTime::FromFields(2010, 5, 4, 12, 0, 0)) << c.name;
        EXPECT_EQ(shadows.GetTimeZone(), modelZone) << c.name;
        EXPECT_EQ(panel->GetTimeZoneList()->GetSelection(), shadows.GetTimeZoneIndex()) << c.name;
        // Only the gliding scene's stored zone is changed to the model's. The at-once scene keeps
        // the zone it was given.
        EXPECT_EQ(scene->GetShadowInfo()->GetTimeZone(), glides ? modelZone : sceneZone) << c.name;
    }
}

TEST_F(PanelsApp, TheFilePageFollowsAModelDroppedOnTheWindow)
{
    CModelInfoDlg* info = Shown(m_app->GetModelInfoPanel());
    ASSERT_TRUE(info);
    info->SelectListItem(0);
    ASSERT_EQ(info->GetCurrentPage(), info->GetFilePage());

    const std::filesystem::path box = ExampleHousePath().parent_path() / "textured-box.zph";
    // The event owns the list of files.
    auto* dropped = new wxString[1]{ToWxString(box.wstring())};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, dropped);
    drop.SetEventObject(Frame());
    Frame()->ProcessWindowEvent(drop);
    // The document now holds the dropped file, which proves the drop opened it.
    ASSERT_EQ(Document()->GetPathName(), CString(box.wstring().c_str()));

    auto text = [info](int id) {
        // The text box is used without a null check, so a missing control ends the test here.
        return dynamic_cast<wxTextCtrl*>(info->GetFilePage()->FindWindow(id))->GetValue();
    };
    EXPECT_EQ(text(CFilePP::kLocationId), ToWxString(box.parent_path().wstring() + L"/"));
    const auto bytes = std::filesystem::file_size(box);
    EXPECT_EQ(text(CFilePP::kSizeId),
              wxString::Format("%.2fKB (%d Bytes)", bytes / 1024.0, static_cast<int>(bytes)));
    // The title follows the new model's file name.
    EXPECT_EQ(info->GetTitle(), "Model Info - textured-box");
}

TEST_F(PanelsApp, PanelsShownAtExitComeBackWhereTheyWereAndStackedAsTheyWere)
{
    CDisplaySettingsDlg* display = Shown(m_app->GetDisplaySettingsPanel());
    ASSERT_TRUE(display);
    display->Move(420, 130);
    ASSERT_TRUE(PumpEventsUntil([display] { return display->GetPosition() == wxPoint(420, 130); }));
    // The user drags the shadow panel by its caption to just below it, where it docks.
    CShadowPS* shadows = Shown(m_app->GetShadowPanel());
    ASSERT_TRUE(shadows);
    // Worked out before Exit, because the panels are rebuilt by the next start.
    const wxPoint below(420, 130 + display->GetSize().y);
    ASSERT_NO_FATAL_FAILURE(DockBelow(display, shadows));
    EXPECT_FALSE(m_app->IsModelInfoVisible());
    Exit();

    ASSERT_TRUE(StartWithHouse());
    EXPECT_TRUE(m_app->IsDisplaySettingsPanelVisible());
    EXPECT_TRUE(m_app->IsShadowPanelVisible());
    EXPECT_FALSE(m_app->IsModelInfoVisible()) << "a panel hidden at exit stays hidden";
    // After the restart the panels are new objects, so the pointers are fetched again.
    display = m_app->GetDisplaySettingsPanel();
    shadows = m_app->GetShadowPanel();
    ASSERT_TRUE(PumpEventsUntil([&] { return display->IsShownOnScreen() && shadows->IsShownOnScreen(); }));
    EXPECT_EQ(display->GetPosition(), wxPoint(420, 130));
    EXPECT_EQ(shadows->GetPosition(), below);
    EXPECT_TRUE(g_stickyDragManager.IsInStack(display));
    EXPECT_TRUE(g_stickyDragManager.IsInStack(shadows));

    // Hidden before the next exit, they stay hidden at the start after it.
    display->ShowPanel(false);
    // Hiding is stored too: after the next exit and start both panels stay hidden.
    shadows->ShowPanel(false);
    Exit();
    ASSERT_TRUE(StartWithHouse());
    EXPECT_FALSE(m_app->IsDisplaySettingsPanelVisible());
    EXPECT_FALSE(m_app->IsShadowPanelVisible());
}

// The stack gives its panels one width, whichever panel is on top and after a restart, when
// the stack is made again from the profile: every control of each panel still shows whole.
TEST_F(PanelsApp, StackedSettingsPanelsShowEveryControlWholeInEitherOrderAndAfterARestart)
{
    // The same drag and checks run with each panel on top.
    for (const bool displayOnTop : {true, false}) {
        const std::string order = displayOnTop ? "Display Settings on top" : "Shadow Settings on top";
        CZpDialog* display = Shown(m_app->GetDisplaySettingsPanel());
        CZpDialog* shadows = Shown(m_app->GetShadowPanel());
        ASSERT_TRUE(display && shadows);
        CZpDialog* top = displayOnTop ? display : shadows;
        CZpDialog* lower = displayOnTop ? shadows : display;
        top->Move(420, 130);
        ASSERT_TRUE(PumpEventsUntil([top] { return top->GetPosition() == wxPoint(420, 130); }));
        ASSERT_NO_FATAL_FAILURE(DockBelow(top, lower));
        // The first pass checks straight after the drag. The second exits and restarts first, then
        // fetches the rebuilt panels and waits until both are on screen and back in a stack.
        for (const std::string when : {" after the drag", " after a restart"}) {
            if (when == " after a restart") {
                Exit();
                ASSERT_TRUE(StartWithHouse());
                display = m_app->GetDisplaySettingsPanel();
                shadows = m_app->GetShadowPanel();
                ASSERT_TRUE(PumpEventsUntil(
                    [&] { return display->IsShownOnScreen() && shadows->IsShownOnScreen(); }));
                ASSERT_TRUE(g_stickyDragManager.IsInStack(display) && g_stickyDragManager.IsInStack(shadows));
            }
            // The stack evens out the widths only after events run, so events are pumped until the
            // two widths match.
            ASSERT_TRUE(PumpEventsUntil([&] { return display->GetSize().x == shadows->GetSize().x; }))
                << order << when << ": one width";
            ExpectWhole(*display, "Display Settings, " + order + when);
            ExpectWhole(*shadows, "Shadow Settings, " + order + when);
        }
        // Both panels are hidden before the next order is tried.
        display->ShowPanel(false);
        shadows->ShowPanel(false);
    }
}

TEST_F(PanelsApp, FileOpenStartsInTheFolderOfTheModelShown)
{
    const std::filesystem::path folder = ExampleHousePath().parent_path();
    // The open folder is the house's folder with a trailing "/". The dialog's file list later
    // reports it without the slash.
    EXPECT_EQ(m_app->GetOpenFileFolder(), CString((folder.wstring() + L"/").c_str()));
    CModelPreviewDialog dialog(m_app->GetOpenFileFolder(), CString(), L"Zephyron Models (*.zph)|*.zph||",
                               Frame());
    // The toolkit opens the folder while the dialog starts.
    EXPECT_TRUE(
        PumpEventsUntil([&] { return dialog.GetFileList()->GetDirectory() == ToWxString(folder.wstring()); },
                        std::chrono::seconds(5)))
        << dialog.GetFileList()->GetDirectory();

    // Without a model shown, the folder of the file opened last.
    SendCommand(ViewerCommand::kFileNew);
    ASSERT_TRUE(Document()->GetPathName().IsEmpty());
    // After File New leaves no path, the folder is still the one last opened from.
    EXPECT_EQ(m_app->GetOpenFileFolder(), CString((folder.wstring() + L"/").c_str()));
}

TEST_F(PanelsApp, TheToolbarsShowTheCurrentToolAndFaceStylePressed)
{
    CToolBarCustom* camera = Frame()->GetToolBar(CMainFrame::kCameraBarId);
    CToolBarCustom* styles = Frame()->GetToolBar(CMainFrame::kStylesBarId);
    ASSERT_TRUE(camera && styles);
    const auto pressed = [](CToolBarCustom* bar, int command) {
        // The command id is mapped to the toolbar's wx id. A missing tool counts as not pressed.
        const wxAuiToolBarItem* item = bar->FindTool(WxIdFromCommandId(command));
        return item && (item->GetState() & wxAUI_BUTTON_STATE_CHECKED) != 0;
    };
    // The toolbars update their buttons when the program is idle.
    const auto shows = [&](CToolBarCustom* bar, int down, int up) {
        // Waits up to three seconds until one button is down and the other is up, so each pair
        // also checks that the two are exclusive.
        return PumpEventsUntil([&] { return pressed(bar, down) && !pressed(bar, up); },
                               std::chrono::seconds(3));
    };
    SendCommand(ViewerCommand::kPan);
    EXPECT_TRUE(shows(camera, ViewerCommand::kPan, ViewerCommand::kOrbit));
    SendCommand(ViewerCommand::kOrbit);
    EXPECT_TRUE(shows(camera, ViewerCommand::kOrbit, ViewerCommand::kPan));

    SendCommand(ViewerCommand::kWireframeButton);
    EXPECT_TRUE(shows(styles, ViewerCommand::kWireframeButton, ViewerCommand::kShadedButton));
    SendCommand(ViewerCommand::kShadedButton);
    EXPECT_TRUE(shows(styles, ViewerCommand::kShadedButton, ViewerCommand::kWireframeButton));
}

TEST_F(PanelsApp, ThePlayControlIsABareToolWindowAtTheViewsCorner)
{
    SendCommand(ViewerCommand::kPlay);
    CPlayAnimation* control = CPlayAnimation::GetOpen();
    ASSERT_TRUE(control);
    ASSERT_TRUE(PumpEventsUntil([control] { return control->IsShownOnScreen(); }));
    // The control has no caption, maximize box, resize border or system menu.
    EXPECT_EQ(control->GetWindowStyleFlag() & (wxCAPTION | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxSYSTEM_MENU),
              0);
    // Its top-left corner sits on the view window's top-left corner in screen coordinates.
    EXPECT_EQ(control->GetScreenPosition(), View()->GetWindow()->GetScreenPosition());
    SendCommand(ViewerCommand::kPlay);
}

TEST_F(PanelsApp, TheArrowKeysWalkOnceWalkIsChosen)
{
    // The walk is checked only once the view has drawn a picture.
    ASSERT_TRUE(WaitForAPicture());
    // Chosen from the menu: the keyboard stays where the start left it.
    SendCommand(ViewerCommand::kWalk);
    ASSERT_EQ(CToolManager::GetActiveToolId(View()->GetToolManager()), ViewerCommand::kWalk);
    // The simulator sends real key events to whatever window has the keyboard focus.
    wxUIActionSimulator input;
    const orbisk::geometry::CPoint3d before = View()->GetViewDefinition()->GetCamera().GetEye();

    // The user holds the up arrow a moment.
    input.KeyDown(WXK_UP);
    // Events run until the eye moves or three seconds pass.
    PumpEventsUntil([&] { return View()->GetViewDefinition()->GetCamera().GetEye() != before; },
                    std::chrono::seconds(3));
    input.KeyUp(WXK_UP);
    // An always-false condition just runs events for 100 ms after the key is released, before the
    // eye is compared.
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_NE(View()->GetViewDefinition()->GetCamera().GetEye(), before) << "the walk moved the eye";
}
