// The walk and look-around tools on a real model view in an offscreen context, over faces built
// in the model: a floor, a wall, platforms and ramps. The walk's animation steps are run by
// hand on a clock that moves only when told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "database/CurrentModel.h"
#include "database/LengthFormatter.h"
#include "database/OptionsManager.h"
#include "database/OptionsProvider.h"
#include "database/UnitsOptions.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/ViewDefinition.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TopViewSetup.h"
#include "tests/tools/RecordingStatusBar.h"
#include "tests/view/ViewTestSupport.h"
#include "tools/CameraContextMenu.h"
#include "tools/CameraEyeHeightTool.h"
#include "tools/CameraOrbitTool.h"
#include "tools/CameraWalkTool.h"
#include "tools/StatusBarHook.h"
#include "tools/ToolManager.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

constexpr int kWalkViewSize = 64;
constexpr int kWalkLeft = CTool::kLeftButton;
constexpr int kKeyUpArrow = 38;
constexpr int kKeyRightArrow = 39;
constexpr double kWalkEyeHeight = 10.0;
// The wall across the walk, facing the camera.
constexpr double kWallY = 40.0;

double WalkAngleBetween(const CVector3d& a, const CVector3d& b)
{
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0, 1.0)) * 180 / std::numbers::pi;
}

// The application's side: the current view is the test's.
class WalkToolHost : public IToolHost {
public:
    explicit WalkToolHost(IZphView* view) : m_view(view), m_previous(SetToolHost(this)) {}
    ~WalkToolHost() override { SetToolHost(m_previous); }
    HCURSOR GetViewerCursor(int) override { return nullptr; }
    void SetCursor(HCURSOR) override {}
    bool GetCursorPos(POINT&) override { return false; }
    IZphView* GetCurrentZphView() override { return m_view; }

private:
    IZphView* m_view;
    IToolHost* m_previous;
};

// A model view that keeps the delay the animation last asked for.
class WalkDelayView : public CZphView {
public:
    using CZphView::CZphView;
    void SetFrameDelay(double seconds) override
    {
        delay = seconds;
        CZphView::SetFrameDelay(seconds);
    }
    double delay = -1.0;
};

// A view kWalkViewSize pixels square over a model with a 200 x 200 floor at z = 0; the model is
// current. The camera stands at the origin, its eye kWalkEyeHeight above the floor, looking
// level along +y.
class WalkToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kWalkViewSize));
        m_previousModel = SetCurrentModel(view.GetModelContext());
        SetCurrentToolManager(&manager);
        AddFloor(0.0);
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
    }
    void TearDown() override
    {
        manager.ClearTools(false, &view);
        manager.DeleteRetiredTools();
        SetCurrentToolManager(nullptr);
        SetCurrentModel(m_previousModel);
        view.ResetDrawState();
        EXPECT_TRUE(GLStateIsClean());
    }

    CComponent& Root() { return *view.GetModel()->GetRoot(); }
    void AddFloor(double z)
    {
        AddOutlineFace(Root(), {{-100, -100, z}, {100, -100, z}, {100, 100, z}, {-100, 100, z}});
    }
    // 100 wide, 50 high, across the y axis.
    void AddWall(double y) { AddOutlineFace(Root(), {{-50, y, 0}, {50, y, 0}, {50, y, 50}, {-50, y, 50}}); }

    void PlaceEye(const CPoint3d& eye, const CVector3d& direction, bool perspective = true)
    {
        CCamera camera;
        camera.SetEyeTargetUp(eye, eye + direction * 10, {0, 0, 1});
        camera.SetPerspective(perspective);
        camera.SetFieldOfView(35);
        view.SetCamera(camera, 0.0);
        // The near distance, as the next frame would set it.
        view.UpdateDepthRange();
    }
    const CCamera& Camera() { return view.GetViewDefinition()->GetCamera(); }
    double Near() { return view.GetViewDefinition()->GetNear(); }

    CCameraWalkTool* StartWalkTool()
    {
        auto* tool = new CCameraWalkTool(clock);
        manager.SetTool(tool, CCameraWalkTool::kToolId, true);
        return tool;
    }
    // One frame of the view's animation, kStepInterval after the one before.
    bool StepAnimation(double seconds = CCameraWalkTool::kStepInterval)
    {
        clock.Advance(seconds);
        IAnimation* animation = view.GetAnimation();
        if (!animation)
            return false;
        if (!animation->Step(&view))
            view.SetAnimation(nullptr);
        return true;
    }
    // Runs the view's animation to its end.
    void FinishAnimation()
    {
        for (int i = 0; i < 1000 && view.GetAnimation(); ++i)
            StepAnimation();
        EXPECT_EQ(view.GetAnimation(), nullptr);
    }
    // How far one step walks at an input of 1 and the frame time.
    double WalkStepAt(double seconds)
    {
        const CBoundingBox3d bounds = Root().GetBounds();
        const double toCentre =
            (bounds.GetCenter() - Camera().GetEye()).Dot(CVector3d(Camera().GetDirection()));
        return std::max(bounds.GetDiagonal(), toCentre) * seconds / 4;
    }

    TempFolder config;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ManualClock clock;
    WalkDelayView view{clock, clock};
    WalkToolHost host{&view};
    RecordingStatusBar statusBar;
    CToolManager manager;

private:
    IModelContext* m_previousModel = nullptr;
};

}  // namespace

TEST_F(WalkToolTest, EyeHeightIsTheDistanceDownToTheModel)
{
    // A platform 4 high around (-30, -30).
    AddOutlineFace(Root(), {{-35, -35, 4}, {-25, -35, 4}, {-25, -25, 4}, {-35, -25, 4}});
    struct Case {
        CPoint3d eye;
        double height;
    } cases[] = {
        {{0, 0, 10}, 10},
        {{-30, -30, 10}, 6},  // over the platform
        {{300, 0, 7}, 7},     // nothing below: the eye's z
        {{0, 0, -5}, -5},     // under the floor: nothing below either
    };
    for (const Case& c : cases) {
        PlaceEye(c.eye, {0, 1, 0});
        EXPECT_NEAR(MeasureEyeHeight(&view), c.height, 1e-9) << c.eye.x << "," << c.eye.z;
    }
}

TEST_F(WalkToolTest, LookAroundTurnsTheViewAboutTheEye)
{
    SelectLookAroundTool();
    auto* tool = dynamic_cast<CCameraPanTool*>(manager.GetActiveTool());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetCursorId(), 418);
    EXPECT_EQ(statusBar.label, CString(L"Eye Height"));
    EXPECT_EQ(statusBar.value, CLengthFormatter().Format(kWalkEyeHeight));
    EXPECT_EQ(statusBar.prompt, CString(L"Drag in direction to turn camera"));
    struct Case {
        int dx, dy;
        double degrees;  // a drag over the viewport's height turns by 45 degrees
        CVector3d toward;
    } cases[] = {
        {kWalkViewSize, 0, 45.0, {1, 0, 0}},        // right: turns right
        {-kWalkViewSize / 2, 0, 22.5, {-1, 0, 0}},  // left
        {0, kWalkViewSize / 2, 22.5, {0, 0, -1}},   // down: looks down
    };
    for (const Case& c : cases) {
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
        const CVector3d before(Camera().GetDirection());
        manager.OnLButtonDown(kWalkLeft, 10, 20, &view);
        manager.OnMouseMove(kWalkLeft, 10 + c.dx, 20 + c.dy, &view);
        manager.OnLButtonUp(0, 10 + c.dx, 20 + c.dy, &view);
        const CVector3d after(Camera().GetDirection());
        EXPECT_NEAR(WalkAngleBetween(before, after), c.degrees, 1e-6) << c.dx << "," << c.dy;
        EXPECT_GT(after.Dot(c.toward), 0.1);
        EXPECT_TRUE(Camera().GetEye().IsEqual({0, 0, kWalkEyeHeight}, 1e-12)) << "the eye stays";
        EXPECT_NEAR(view.GetViewDefinition()->GetRight().z, 0.0, 1e-9) << "level";
    }
}

TEST_F(WalkToolTest, MiddleDragOverTheWalkToolLooksAround)
{
    StartWalkTool();
    OnMiddleButtonDown(&manager, CTool::kMiddleButton, 0, 32, &view);
    auto* orbit = dynamic_cast<CCameraTool*>(manager.GetActiveTool());
    ASSERT_TRUE(orbit && orbit->IsStartedFromWalk());
    EXPECT_EQ(orbit->GetCursorId(), 418);
    manager.OnMouseMove(CTool::kMiddleButton, kWalkViewSize, 32, &view);
    OnMiddleButtonUp(&manager, 0, kWalkViewSize, 32, &view);
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraWalkTool::kToolId));
    EXPECT_NEAR(WalkAngleBetween({0, 1, 0}, CVector3d(Camera().GetDirection())), 45.0, 1e-6);
    EXPECT_TRUE(Camera().GetEye().IsEqual({0, 0, kWalkEyeHeight}, 1e-12));
}

TEST_F(WalkToolTest, TypedEyeHeightsMoveTheEyeAndTextsThatAreNoLengthAreIgnored)
{
    // A platform 8 high under the eye: the look-around tool types the eye's z, the walk tool
    // its height above the platform.
    AddOutlineFace(Root(), {{-10, -10, 8}, {10, -10, 8}, {10, 10, 8}, {-10, 10, 8}});
    struct Case {
        bool walk;
        const wchar_t* typed;
        double z;      // the eye's z afterwards
        double shown;  // the height the box shows
    } cases[] = {
        {false, L"60\"", 60, 60}, {false, L"5'", 60, 60}, {false, L"18\"", 18, 18},  // the height it has
        {false, L"tall", 18, 18}, {false, L"", 18, 18},   {true, L"60\"", 68, 60},  {true, L"tall", 18, 10},
    };
    for (const Case& c : cases) {
        PlaceEye({0, 0, 18}, {0, 1, -0.2});
        if (c.walk)
            StartWalkTool();
        else
            SelectLookAroundTool();
        const CVector3d direction(Camera().GetDirection());
        manager.OnUserText(c.typed, &view);
        FinishAnimation();
        static_cast<CCameraTool*>(manager.GetActiveTool())->UpdateValueBox(&view);
        EXPECT_NEAR(Camera().GetEye().z, c.z, 1e-9) << static_cast<const wchar_t*>(c.typed);
        EXPECT_NEAR(Camera().GetEye().x, 0, 1e-9);
        EXPECT_TRUE(CVector3d(Camera().GetDirection()).IsEqual(direction, 1e-9))
            << "the view direction stays";
        EXPECT_EQ(statusBar.value, CLengthFormatter().Format(c.shown));
    }
}

TEST_F(WalkToolTest, ArrowKeysWalkAndRunAndStopWhenReleased)
{
    CCameraWalkTool* tool = StartWalkTool();
    EXPECT_EQ(statusBar.value, CLengthFormatter().Format(kWalkEyeHeight));
    EXPECT_EQ(tool->GetEyeHeight(), kWalkEyeHeight);
    struct Case {
        bool run;
        double speed;  // times the base speed
    } cases[] = {{false, 0.4}, {true, 1.6}};
    for (const Case& c : cases) {
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
        if (c.run)
            manager.OnKeyDown(CTool::kKeyControl, 1, 0, &view);
        manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
        ASSERT_EQ(view.GetAnimation(), tool);
        const double step = WalkStepAt(CCameraWalkTool::kStepInterval);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(StepAnimation());
        EXPECT_NEAR(Camera().GetEye().y, 3 * c.speed * step, 1e-9) << c.run;
        EXPECT_NEAR(Camera().GetEye().z, kWalkEyeHeight, 1e-9) << "the floor keeps the eye's height";
        manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
        EXPECT_EQ(view.GetAnimation(), nullptr) << "releasing the arrow stops at once";
        EXPECT_FALSE(tool->IsAnimating());
        manager.OnKeyUp(CTool::kKeyControl, 1, 0, &view);
    }

    // Turning: right turns right by 0.5 x a quarter turn a second.
    PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
    manager.OnKeyDown(kKeyRightArrow, 1, 0, &view);
    StepAnimation();
    EXPECT_NEAR(WalkAngleBetween({0, 1, 0}, CVector3d(Camera().GetDirection())),
                0.5 * 360 * CCameraWalkTool::kStepInterval / 4, 1e-9);
    EXPECT_GT(Camera().GetDirection().x, 0);
    EXPECT_TRUE(Camera().GetEye().IsEqual({0, 0, kWalkEyeHeight}, 1e-12));
    manager.OnKeyUp(kKeyRightArrow, 1, 0, &view);
}

TEST_F(WalkToolTest, ArrowKeysWalkAfterAClickWithoutAMove)
{
    CCameraWalkTool* tool = StartWalkTool();
    manager.OnLButtonDown(kWalkLeft, 20, 20, &view);
    manager.OnLButtonUp(0, 20, 20, &view);
    EXPECT_FALSE(tool->IsAnimating());
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    const double step = WalkStepAt(CCameraWalkTool::kStepInterval);
    StepAnimation();
    EXPECT_NEAR(Camera().GetEye().y, 0.4 * step, 1e-9);
}

TEST_F(WalkToolTest, DraggingWalksAndTurnsWithTheOffsetFromThePressPoint)
{
    CCameraWalkTool* tool = StartWalkTool();
    struct Case {
        int dx, dy;
        double forward, turn;  // b + 2b^3 of the offset b over the viewport's size
    } cases[] = {
        {0, -16, 0.28125, 0},  // a quarter of the height up
        {0, 32, -0.75, 0},     // half of it down: backward
        {16, 0, 0, 0.28125},   // a quarter to the right
        {0, 0, 0, 0},          // a press without a move stands still
    };
    for (const Case& c : cases) {
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
        const double step = WalkStepAt(CCameraWalkTool::kStepInterval);
        manager.OnLButtonDown(kWalkLeft, 32, 32, &view);
        EXPECT_TRUE(tool->IsAnimating());
        manager.OnMouseMove(kWalkLeft, 32 + c.dx, 32 + c.dy, &view);
        EXPECT_TRUE(Camera().GetEye().IsEqual({0, 0, kWalkEyeHeight}, 1e-12)) << "moves only step";
        StepAnimation();
        manager.OnLButtonUp(0, 32 + c.dx, 32 + c.dy, &view);
        EXPECT_FALSE(tool->IsAnimating());
        EXPECT_NEAR(Camera().GetEye().y, c.forward * step, 1e-9) << c.dx << "," << c.dy;
        EXPECT_NEAR(WalkAngleBetween({0, 1, 0}, CVector3d(Camera().GetDirection())),
                    c.turn * 360 * CCameraWalkTool::kStepInterval / 4, 1e-9);
    }

    // A parallel view refuses to walk.
    PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0}, false);
    manager.OnLButtonDown(kWalkLeft, 32, 32, &view);
    EXPECT_FALSE(tool->IsAnimating());
    EXPECT_FALSE(tool->IsDragging());
}

TEST_F(WalkToolTest, StepsArePacedByTheFrameTime)
{
    CCameraWalkTool* tool = StartWalkTool();
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    struct Case {
        double elapsed, delay;
    } cases[] = {{0.0625, 0.0}, {0.02, 0.0425}, {0.2, 0.0}};
    for (const Case& c : cases) {
        const double y = Camera().GetEye().y;
        const double step = WalkStepAt(c.elapsed);
        StepAnimation(c.elapsed);
        EXPECT_NEAR(view.delay, c.delay, 1e-12) << c.elapsed;
        EXPECT_NEAR(tool->GetLastFrameTime(), c.elapsed, 1e-12);
        // The speed per second does not depend on the frame rate.
        EXPECT_NEAR(Camera().GetEye().y - y, 0.4 * step, 1e-9) << c.elapsed;
    }
    EXPECT_EQ(tool->GetFrameCount(), 3);
}

TEST_F(WalkToolTest, WalkingStopsAtAWallUnlessAltIsHeld)
{
    AddWall(kWallY);
    CCameraWalkTool* tool = StartWalkTool();
    for (int flags : {0, int(CTool::kAltKey)}) {
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
        manager.OnMouseMove(flags, 5, 5, &view);
        manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
        bool blocked = false;
        for (int i = 0; i < 100 && Camera().GetEye().y < kWallY + 10; ++i) {
            const double y = Camera().GetEye().y;
            const double reach = 1.1 * std::max(0.4 * WalkStepAt(CCameraWalkTool::kStepInterval), Near());
            StepAnimation();
            if (tool->GetCursorId() == CCameraWalkTool::kBlockedCursor) {
                // Within reach of the wall the eye stops and the cursor says so.
                EXPECT_LT(kWallY - y, reach);
                EXPECT_EQ(Camera().GetEye().y, y);
                blocked = true;
            } else {
                EXPECT_EQ(tool->GetCursorId(), CCameraWalkTool::kWalkCursor);
            }
        }
        manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
        if (flags == 0) {
            EXPECT_TRUE(blocked);
            EXPECT_LT(Camera().GetEye().y, kWallY);
            EXPECT_GT(Camera().GetEye().y, kWallY - 2 * WalkStepAt(CCameraWalkTool::kStepInterval));
        } else {
            EXPECT_FALSE(blocked);
            EXPECT_GT(Camera().GetEye().y, kWallY) << "Alt walks through";
        }
    }

    // Closer to the wall than the near plane allows: the eye backs away.
    PlaceEye({0, kWallY - 0.5 * Near(), kWalkEyeHeight}, {0, 1, 0});
    const double nearDistance = Near();
    manager.OnMouseMove(0, 5, 5, &view);
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    StepAnimation();
    EXPECT_EQ(tool->GetCursorId(), CCameraWalkTool::kBlockedCursor);
    EXPECT_NEAR(Camera().GetEye().y, kWallY - 1.1 * nearDistance, 1e-9);
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
}

TEST_F(WalkToolTest, TheEyeFollowsTheGroundAKneeAtATime)
{
    // A ramp rising 1 in 5 along +y from y = 110, beyond the floor, and a platform 8 high on it.
    AddOutlineFace(Root(), {{-20, 110, 0}, {20, 110, 0}, {20, 210, 20}, {-20, 210, 20}});
    AddOutlineFace(Root(), {{50, -10, 8}, {70, -10, 8}, {70, 10, 8}, {50, 10, 8}});
    const auto ramp = [](const CPoint3d& p) { return (p.y - 110) / 5; };
    struct Case {
        const char* name;
        CPoint3d eye;
        CVector3d direction;
        double groundAtEnd;
        int limited;  // steps that climbed or dropped by a whole knee
    } cases[] = {
        {"up the ramp", {0, 130, 14}, {0, 1, 0}, -1, 0},
        {"down the ramp", {0, 200, 28}, {0, -1, 0}, -1, 0},
        {"off the platform", {65, 0, 18}, {1, 0, 0}, 0, 2},
    };
    const double knee = 0.333 * kWalkEyeHeight;
    for (const Case& c : cases) {
        PlaceEye(c.eye, c.direction);
        CCameraWalkTool* tool = StartWalkTool();
        ASSERT_NEAR(tool->GetEyeHeight(), kWalkEyeHeight, 1e-9) << c.name;
        manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
        int limited = 0;
        for (int i = 0; i < 8; ++i) {
            const double z = Camera().GetEye().z;
            StepAnimation();
            const double change = std::abs(Camera().GetEye().z - z);
            EXPECT_LE(change, knee + 1e-9) << c.name;
            limited += std::abs(change - knee) < 1e-9;
        }
        manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
        EXPECT_EQ(limited, c.limited) << c.name;
        const double ground = c.groundAtEnd < 0 ? ramp(Camera().GetEye()) : c.groundAtEnd;
        EXPECT_NEAR(Camera().GetEye().z - ground, kWalkEyeHeight, 1e-9) << c.name;
    }
}

TEST_F(WalkToolTest, ShiftSlidesAndLookingSteeplyDownWalksAlongTheView)
{
    AddWall(5);
    CCameraWalkTool* tool = StartWalkTool();
    const double slide = Root().GetBounds().GetDiagonal() * CCameraWalkTool::kStepInterval / 4;
    struct Case {
        int key;
        CVector3d move;  // per step, in units of the slide
    } cases[] = {{kKeyUpArrow, {0, 0, 0.4}}, {kKeyRightArrow, {0.5, 0, 0}}};
    for (const Case& c : cases) {
        PlaceEye({0, 0, kWalkEyeHeight}, {0, 1, 0});
        manager.OnKeyDown(CTool::kKeyShift, 1, 0, &view);
        manager.OnKeyDown(c.key, 1, 0, &view);
        StepAnimation();
        StepAnimation();
        manager.OnKeyUp(c.key, 1, 0, &view);
        manager.OnKeyUp(CTool::kKeyShift, 1, 0, &view);
        EXPECT_TRUE((Camera().GetEye() - CPoint3d(0, 0, kWalkEyeHeight)).IsEqual(c.move * (2 * slide), 1e-9))
            << c.key;
        EXPECT_NEAR(tool->GetEyeHeight(), Camera().GetEye().z, 1e-9) << "measured after sliding";
    }

    // Looking 60 degrees down the eye walks down the view, through the wall 5 ahead.
    const CVector3d down(0, 0.5, -std::sqrt(3.0) / 2);
    PlaceEye({0, 0, 30}, down);
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    const double step = WalkStepAt(CCameraWalkTool::kStepInterval);
    for (int i = 0; i < 10; ++i)
        StepAnimation();
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
    EXPECT_TRUE((Camera().GetEye() - CPoint3d(0, 0, 30)).IsEqual(down * (10 * 0.4 * step), 1e-9));
    EXPECT_GT(Camera().GetEye().y, 5);
}

TEST_F(WalkToolTest, TheAnimationEndsWithTheDragTheMenuAndTheTool)
{
    CCameraWalkTool* tool = StartWalkTool();
    // The mouse and the keys share one animation; the button's release ends it.
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    manager.OnLButtonDown(kWalkLeft, 32, 32, &view);
    EXPECT_EQ(view.GetAnimation(), tool);
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
    EXPECT_EQ(view.GetAnimation(), tool) << "still dragging";
    manager.OnLButtonUp(0, 32, 32, &view);
    EXPECT_EQ(view.GetAnimation(), nullptr);

    // A right click stops walking and offers the camera menu, whose walk item is ticked.
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    manager.ShowContextMenu(0, 10, 10, &view);
    EXPECT_FALSE(tool->IsAnimating());
    EXPECT_EQ(view.GetAnimation(), nullptr);
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &view);
    const std::vector<CameraMenuItem> items = BuildCameraContextMenu();
    EXPECT_EQ(items[5].commandId, CCameraWalkTool::kToolId);
    EXPECT_EQ(items[5].flags, CameraMenuItem::kTicked);
    EXPECT_EQ(items[4].flags, 0);

    // Another animation taking the view's place lets the walk start again afterwards.
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &view);
    view.SetAnimation(nullptr);
    EXPECT_FALSE(tool->IsAnimating());
    manager.OnKeyDown(kKeyUpArrow, 2, 0, &view);
    EXPECT_EQ(view.GetAnimation(), tool);

    // Choosing another tool from the menu replaces the walk tool and ends its animation.
    EXPECT_TRUE(RunCameraMenuCommand(CCameraPanTool::kToolId));
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraPanTool::kToolId));
    EXPECT_EQ(manager.GetStackSize(), 1);
    EXPECT_EQ(view.GetAnimation(), nullptr);
    EXPECT_EQ(BuildCameraContextMenu()[4].flags, CameraMenuItem::kTicked);
    EXPECT_TRUE(RunCameraMenuCommand(CCameraWalkTool::kToolId));
    EXPECT_TRUE(CToolManager::IsToolActive(&manager, CCameraWalkTool::kToolId));
}

TEST_F(WalkToolTest, TheDragCrossMarksThePressPoint)
{
    StartWalkTool();
    view.SetupProjection();
    const GLPixel white{255, 255, 255, 255};
    // GL rows count from the bottom.
    const auto at = [](int x, int y) { return ReadGLPixel(x, kWalkViewSize - 1 - y); };
    ClearGLBuffers(white);
    manager.DrawToolOverlay(&view);
    glFinish();
    EXPECT_TRUE(PixelNear(at(20, 24), white)) << "nothing before a press";

    manager.OnLButtonDown(kWalkLeft, 20, 24, &view);
    ClearGLBuffers(white);
    manager.DrawToolOverlay(&view);
    glFinish();
    // The arms run along pixel borders: one of the pixels on either side is drawn.
    const auto drawnAt = [&](int x, int y) {
        return !PixelNear(at(x, y), white) || !PixelNear(at(x - 1, y), white) ||
               !PixelNear(at(x, y - 1), white) || !PixelNear(at(x - 1, y - 1), white);
    };
    for (auto [x, y] :
         {std::pair{20, 24}, std::pair{14, 24}, std::pair{26, 24}, std::pair{20, 18}, std::pair{20, 30}})
        EXPECT_TRUE(drawnAt(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{32, 24}, std::pair{20, 36}, std::pair{25, 29}})
        EXPECT_TRUE(PixelNear(at(x, y), white)) << x << "," << y;
    manager.OnLButtonUp(0, 20, 24, &view);
}

TEST_F(WalkToolTest, TheEyeHeightIsShownAgainInNewUnitsThoughTheHeightStays)
{
    CZephyronModel& model = *view.GetModel();
    model.GetOptionsManager()->MakeAllCurrent();
    COptionsProvider& units = *model.GetOptionsManager()->FindProvider(L"UnitsOptions");
    const auto set = [&](const wchar_t* name, int32_t value) {
        return [&units, name, value] { units.SetOption(name, orbisk::utils::CTypedValue(value)); };
    };
    struct Case {
        const char* what;
        bool walk;
        std::function<void()> change;
    } cases[] = {
        {"format", true, set(L"LengthFormat", kFormatDecimal)},
        {"unit", true, set(L"LengthUnit", kUnitMillimeters)},
        {"precision", true, set(L"LengthPrecision", 0)},
        {"unit", false, set(L"LengthUnit", kUnitMeters)},
        // An opened model starts from the defaults' units.
        {"cleared model", true, [&] { model.Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.walk ? " walk" : " look around"));
        if (c.walk)
            StartWalkTool();
        else
            SelectLookAroundTool();
        const auto shown = [] { return std::wstring(CLengthFormatter().Format(kWalkEyeHeight).GetString()); };
        const std::wstring before = shown();
        ASSERT_EQ(std::wstring(statusBar.value.GetString()), before);
        c.change();
        ASSERT_NE(shown(), before);
        EXPECT_EQ(std::wstring(statusBar.value.GetString()), shown());
    }
}
