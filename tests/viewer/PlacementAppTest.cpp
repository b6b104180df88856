// Where the running viewer puts the windows it opens over its main window, read back from the X
// server, on a bare display and under a window manager: the panels and the play control over
// the view, clear of the menus and toolbars above it.

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <chrono>
#include <functional>
#include <ostream>

#include "platform/wgl/GLCanvas.h"
#include "tests/support/ScreenRects.h"
#include "tests/support/TempFolder.h"
#include "tests/viewer/RunningViewerTest.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/ModelInfoDlg.h"
#include "ui/ShadowPS.h"
#include "ui/ViewerSystemPrefs.h"
#include "viewer/CommandIds.h"
#include "viewer/PlayAnimation.h"

using namespace std::chrono_literals;

void PrintTo(const wxPoint& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

namespace {

class PlacementApp : public RunningViewerTest {
protected:
    // Each test starts the application itself, on settings of its own.
    void SetUp() override { InstallMessageHook(); }

    // Waits for the window's top-left corner, with any frame a window manager drew, to show at
    // that point of the screen; where it shows then.
    static wxPoint WaitForCorner(const wxTopLevelWindow& window, const wxPoint& expected)
    {
        PumpEventsUntil([&] { return FramedScreenRect(window).GetTopLeft() == expected; }, 5s);
        // A window manager that places a window late would move it after it first shows there.
        PumpEventsUntil([] { return false; }, 300ms);
        return FramedScreenRect(window).GetTopLeft();
    }

    wxRect ViewRect() { return ClientScreenRect(*View()->GetWindow()); }

    // Starts on the house and waits until the view stays where the bars leave it: the menu bar
    // and the scene tabs join the layout after the window shows.
    void StartAndSettle()
    {
        ASSERT_TRUE(StartWithHouse());
        wxRect last = ViewRect();
        for (int look = 0; look < 50; ++look) {
            PumpEventsUntil([] { return false; }, 200ms);
            const wxRect now = ViewRect();
            if (now == last && Frame()->GetMenuBar()->IsShown())
                return;
            last = now;
        }
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

// A panel that has never been shown, and where its top-left goes from the view's.
struct FirstShow {
    const char* name;
    std::function<CZpDialog*(CViewerApp&)> show;
    wxPoint fromView;
};

}  // namespace

TEST_F(PlacementApp, APanelShownForTheFirstTimeOpensOverTheView)
{
    const FirstShow cases[] = {
        {"Model Info",
         [](CViewerApp& app) -> CZpDialog* {
             app.OnToggleModelInfo();
             return app.GetModelInfoPanel();
         },
         {0, 0}},
        {"Display Settings",
         [](CViewerApp& app) -> CZpDialog* {
             app.OnToggleDisplaySettings();
             return app.GetDisplaySettingsPanel();
         },
         {0, 0}},
        {"Shadow Settings",
         [](CViewerApp& app) -> CZpDialog* {
             app.OnToggleShadowSettings();
             return app.GetShadowPanel();
         },
         {0, 0}},
        // Made as Window > Preferences makes it, shown without its modal run.
        {"Preferences",
         [](CViewerApp&) -> CZpDialog* {
             auto* preferences = new CViewerSystemPrefs;
             if (!preferences->Create(nullptr)) {
                 delete preferences;
                 return nullptr;
             }
             preferences->Show();
             return preferences;
         },
         {100, 100}},
    };
    StartAndSettle();
    for (const FirstShow& c : cases) {
        CZpDialog* panel = c.show(*m_app);
        ASSERT_TRUE(panel) << c.name;
        ASSERT_TRUE(PumpEventsUntil([panel] { return panel->IsShownOnScreen(); })) << c.name;
        const wxRect view = ViewRect();
        const wxPoint corner = view.GetTopLeft() + c.fromView;
        EXPECT_EQ(WaitForCorner(*panel, corner), corner) << c.name;
        EXPECT_TRUE(view.Contains(FramedScreenRect(*panel).GetTopLeft())) << c.name;
        if (dynamic_cast<CViewerSystemPrefs*>(panel))
            panel->Destroy();
        else
            panel->ShowPanel(false);
    }
}

TEST_F(PlacementApp, ThePlayControlSitsAtTheViewsCornerClearOfTheMenus)
{
    StartAndSettle();
    SendCommand(ViewerCommand::kPlay);
    CPlayAnimation* control = CPlayAnimation::GetOpen();
    ASSERT_TRUE(control);
    ASSERT_TRUE(PumpEventsUntil([control] { return control->IsShownOnScreen(); }));
    const wxRect view = ViewRect();
    EXPECT_EQ(WaitForCorner(*control, view.GetTopLeft()), view.GetTopLeft());
    EXPECT_TRUE(view.Contains(FramedScreenRect(*control))) << "over the view alone";
    SendCommand(ViewerCommand::kPlay);
}
