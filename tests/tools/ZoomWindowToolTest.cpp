// The zoom-window tool on a real model view in an offscreen context: the rectangle dragged fills
// the view, the tool then hands control back, and the rubber band is part of the tool overlay.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/Camera.h"
#include "settings/ViewDefinition.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "tools/CameraContextMenu.h"
#include "tools/CameraOrbitTool.h"
#include "tools/CameraZoomTool.h"
#include "tools/CameraZoomWindowTool.h"
#include "tools/MenuHook.h"
#include "tools/ToolManager.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

// 64 pixels square, so the drag from 16 to 48 below spans the middle half of the view around its
// centre pixel 32.
constexpr int kZoomViewSize = 64;
// Flags passed with presses and moves while the left button is held; releases pass 0 because no
// button is down by then.
constexpr int kLeftDown = CTool::kLeftButton;

// What a host following the rubber band would see.
class RecordingBand : public ZoomWindow::UI {
public:
    // Installs itself as the rubber-band hook and keeps the hook it replaced; the destructor puts
    // that one back, so a band declared inside a loop iteration records only that iteration's
    // calls.
    RecordingBand() : m_previous(ZoomWindow::SetHook(this)) {}
    ~RecordingBand() override { ZoomWindow::SetHook(m_previous); }
    // Each call is kept as text, e.g. a press at 16,16 becomes "begin 16,16", so a whole drag can
    // be checked against one vector of strings.
    void Begin(IZphView*, int x, int y) override { calls.push_back("begin " + Point(x, y)); }
    void Move(int x, int y) override { calls.push_back("move " + Point(x, y)); }
    void End() override { calls.push_back("end"); }

    std::vector<std::string> calls;

private:
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    ZoomWindow::UI* m_previous;
};

// A menu hook that keeps the items of the menus it makes and the point it shows them at.
class RecordingMenu : public CZephyronMenu {
public:
    struct Item {
        std::wstring text;
        void (*function)();
        int flags;
    };
    // The trailing int is ignored; only text, function and flags are kept for the checks.
    void AddMenuItem(const wchar_t* text, void (*function)(), int flags, int) override
    {
        items.push_back({text, function, flags});
    }
    // Separators are kept as items with empty text and a null function, so item indexes line up
    // with the camera menu's own list.
    void AddSeparator() override { items.push_back({L"", nullptr, 0}); }
    std::vector<Item> items;
};

class RecordingMenuHook : public ZephyronMenuHelper::UI {
public:
    // ShowPopupMenu relies on every menu coming from here, because it static_casts the menu back
    // to RecordingMenu.
    CZephyronMenu* CreatePopupMenu() override { return new RecordingMenu; }
    bool ShowPopupMenu(CZephyronMenu* menu, int x, int y, IZphView*) override
    {
        // Copies the items while the menu is still alive and returns true as if the user chose
        // something.
        shown = static_cast<RecordingMenu*>(menu)->items;
        at = {x, y};
        return true;
    }
    std::vector<RecordingMenu::Item> shown;
    // Starts at -1,-1 so a menu that was never shown cannot pass for one shown at a real point.
    std::pair<int, int> at{-1, -1};
};

// A model view over an empty model, kZoomViewSize pixels square, looking along +y at the origin from
// 20 units; the orbit tool is active on the current manager.
class ZoomWindowToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kZoomViewSize));
        // The camera is set before the manager becomes current and the orbit tool is selected, so
        // the orbit tool starts over the finished camera.
        SetCamera(true);
        SetCurrentToolManager(&manager);
        SelectOrbitTool();
    }
    void TearDown() override { SetCurrentToolManager(nullptr); }

    void SetCamera(bool perspective)
    {
        // Eye 20 units back along -y looking at the origin; the parallel height of 10 matters only
        // when perspective is off.
        CCamera camera;
        camera.SetEyeTargetUp({0, -20, 0}, {0, 0, 0}, {0, 0, 1});
        camera.SetPerspective(perspective);
        camera.SetFieldOfView(35);
        camera.SetParallelHeight(10);
        view.SetCamera(camera, 0.0);
    }
    const CCamera& Camera() { return view.GetViewDefinition()->GetCamera(); }
    CCameraZoomWindowTool* ZoomWindowTool()
    {
        // Null when the active tool is anything else, which is why callers assert on it before
        // use.
        return dynamic_cast<CCameraZoomWindowTool*>(manager.GetActiveTool());
    }

    TempFolder config;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ManualClock clock;
    CZphView view{clock, clock};
    CToolManager manager;
};

}  // namespace

TEST_F(ZoomWindowToolTest, RectangleAroundTheCentreFillsTheViewThenTheOrbitToolResumes)
{
    // Each pass sets the camera again, so the second pass starts from distance 20 and parallel
    // height 10 rather than from the first zoom.
    for (bool perspective : {true, false}) {
        SetCamera(perspective);
        SelectZoomWindowTool();
        ASSERT_TRUE(ZoomWindowTool());
        EXPECT_EQ(manager.GetStackSize(), 2) << "the orbit tool waits under the zoom window";
        EXPECT_EQ(ZoomWindowTool()->GetCursorId(), 422);

        RecordingBand band;
        // The press and the move below make a 32-pixel square centred on the view's centre: half
        // its 64-pixel height.
        manager.OnLButtonDown(kLeftDown, 16, 16, &view);
        manager.OnMouseMove(kLeftDown, 48, 48, &view);
        EXPECT_TRUE(ZoomWindowTool()->IsRectangleShown());
        manager.OnLButtonUp(0, 48, 48, &view);

        // Half the viewport's height now fills it: the camera comes halfway to what it looks at,
        // or shows half the height.
        if (perspective)
            EXPECT_NEAR(Camera().GetEye().DistanceTo(CPoint3d()), 10.0, 0.5);
        else
            EXPECT_NEAR(Camera().GetParallelHeight(), 5.0, 0.2);
        // Only the distance or the height changes; the view keeps looking along +y.
        EXPECT_NEAR(CVector3d(Camera().GetDirection()).Dot(CVector3d(0, 1, 0)), 1.0, 1e-9);
        EXPECT_EQ(band.calls, (std::vector<std::string>{"begin 16,16", "move 48,48", "end"}));
        EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraOrbitTool::kToolId));
        EXPECT_EQ(manager.GetStackSize(), 1);
    }
}

TEST_F(ZoomWindowToolTest, ClickWithoutDragLeavesTheCameraAndStillEnds)
{
    SelectZoomWindowTool();
    // Selecting twice still leaves two tools on the stack: the orbit tool and a single zoom
    // window.
    SelectZoomWindowTool();
    EXPECT_EQ(manager.GetStackSize(), 2) << "a second zoom window replaces the first";
    const CCamera before = Camera();
    manager.OnLButtonDown(kLeftDown, 20, 20, &view);
    // A move back onto the press point makes no rectangle, so the release must leave the camera as
    // it was.
    manager.OnMouseMove(kLeftDown, 20, 20, &view);
    EXPECT_FALSE(ZoomWindowTool()->IsRectangleShown());
    manager.OnLButtonUp(0, 20, 20, &view);
    EXPECT_TRUE(Camera() == before);
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraOrbitTool::kToolId));
}

TEST_F(ZoomWindowToolTest, RubberBandInvertsThePixelsItCrossesInTheOverlay)
{
    SelectZoomWindowTool();
    manager.OnLButtonDown(kLeftDown, 10, 12, &view);
    manager.OnMouseMove(kLeftDown, 50, 40, &view);

    // The band inverts what it crosses, so on white its edges turn black while the alpha stays
    // 255.
    ClearGLBuffers(GLPixel{255, 255, 255, 255});
    manager.DrawToolOverlay(&view);
    glFinish();
    EXPECT_TRUE(GLStateIsClean());
    // GL rows count from the bottom.
    const auto at = [](int x, int y) { return ReadGLPixel(x, kZoomViewSize - 1 - y); };
    // The band leaves alpha alone.
    const GLPixel black{0, 0, 0, 255};
    const GLPixel white{255, 255, 255, 255};
    // The band runs from 10,12 to 50,40: these points sit on its top, bottom, left and right
    // edges, then one inside and one outside.
    EXPECT_TRUE(PixelNear(at(30, 12), black)) << "top edge";
    EXPECT_TRUE(PixelNear(at(30, 40), black)) << "bottom edge";
    EXPECT_TRUE(PixelNear(at(10, 25), black)) << "left edge";
    EXPECT_TRUE(PixelNear(at(50, 25), black)) << "right edge";
    EXPECT_TRUE(PixelNear(at(30, 25), white)) << "inside";
    EXPECT_TRUE(PixelNear(at(5, 5), white)) << "outside";

    // Once the zoom is done nothing is drawn any more.
    manager.OnLButtonUp(0, 50, 40, &view);
    ClearGLBuffers(white);
    // A fresh zoom window with no press draws no band, so the point that was on the top edge stays
    // white.
    SelectZoomWindowTool();
    manager.DrawToolOverlay(&view);
    EXPECT_TRUE(PixelNear(at(30, 12), white));
}

TEST_F(ZoomWindowToolTest, CameraMenuTicksTheActiveToolAndSwitchesTools)
{
    std::vector<CameraMenuItem> items = BuildCameraContextMenu();
    // Ten entries with separators at 1 and 7; only the orbit item is ticked at first.
    ASSERT_EQ(items.size(), 10u);
    EXPECT_STREQ(items[0].label, "E&xit");
    EXPECT_TRUE(items[1].IsSeparator());
    EXPECT_TRUE(items[7].IsSeparator());
    for (const CameraMenuItem& item : items)
        EXPECT_EQ(item.flags, item.commandId == CCameraOrbitTool::kToolId ? CameraMenuItem::kTicked : 0)
            << item.label;

    EXPECT_TRUE(RunCameraMenuCommand(CCameraZoomWindowTool::kToolId));
    // Item 8 is the zoom-window entry, ticked once that tool is active.
    EXPECT_EQ(BuildCameraContextMenu()[8].flags, CameraMenuItem::kTicked);
    // Exit ends the camera tool; the orbit tool under it comes back.
    EXPECT_TRUE(RunCameraMenuCommand(kCameraMenuExit));
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraOrbitTool::kToolId));
    // An id that no item has runs nothing and reports false.
    EXPECT_FALSE(RunCameraMenuCommand(12345));
    EXPECT_TRUE(IsCameraContextMenuEnabled()) << "on by default";
}

TEST_F(ZoomWindowToolTest, ARightClickOverACameraToolShowsTheCameraMenuWhoseItemsRunTheirCommands)
{
    RecordingMenuHook hook;
    ZephyronMenuHelper::UI* previous = ZephyronMenuHelper::SetHook(&hook);
    EXPECT_TRUE(manager.ShowContextMenu(0, 12, 34, &view));
    // The hook is put back before any ASSERT can end the test, so a failure never leaves the
    // recorder installed for later tests.
    ZephyronMenuHelper::SetHook(previous);

    EXPECT_EQ(hook.at, std::make_pair(12, 34));
    ASSERT_EQ(hook.shown.size(), 10u);
    EXPECT_EQ(hook.shown[0].text, L"E&xit");
    EXPECT_EQ(hook.shown[2].text, L"&Orbit");
    EXPECT_EQ(hook.shown[2].flags, CameraMenuItem::kTicked);
    // Item 5 is the walk entry.
    EXPECT_EQ(hook.shown[5].flags, 0) << "the walk item is enabled and not ticked";
    ASSERT_EQ(hook.shown[6].text, L"&Zoom");
    ASSERT_TRUE(hook.shown[6].function);
    // Calling the stored function directly runs the same command a click on that item would.
    hook.shown[6].function();
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraZoomTool::kToolId));
}
