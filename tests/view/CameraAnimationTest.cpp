// The view's own animations: the camera paths (straight and helical, and which one a pair of
// cameras gets), the camera transition paced by the view's frame times, SetCamera with a
// duration, and the automatic panning at the window border. Frame times come from a hand-driven
// clock; the steps are driven by hand as the view's animation timer would drive them.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "database/CurrentModel.h"
#include "geometry/Tolerance.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "view/AutopanAnimation.h"
#include "view/CameraPath.h"
#include "view/CameraTransition.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::Midpoint;

namespace {

// Window side in pixels, so the border tests use x and y from 0 to 100; with the top view's
// default height a pixel is 0.1 model units.
constexpr int kAnimationViewSize = 100;
// Pi radians; the tests turn degrees into radians as degrees * kHalfTurn / 180, e.g. 15 degrees is
// kHalfTurn / 12.
constexpr double kHalfTurn = orbisk::geometry::kPi;

CCamera LookingCamera(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up = {0, 0, 1},
                      double fov = 30.0)
{
    // Up defaults to +z and the field of view to 30 degrees, so most cases only give an eye and a
    // target.
    CCamera camera;
    camera.SetEyeTargetUp(eye, target, up);
    camera.SetFieldOfView(fov);
    return camera;
}

void ExpectSamePoint(const CPoint3d& actual, const CPoint3d& expected, double tolerance = 1e-9)
{
    // Each axis is checked on its own against an absolute tolerance, so a failure names the
    // coordinate that is off.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectExactly(const CPoint3d& actual, const CPoint3d& expected)
{
    // Bit-exact comparison, for places where a transition must end on its target camera itself
    // rather than on a point computed along the path.
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

void ExpectSameDirection(const CVector3d& actual, const CVector3d& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The distance from a point to the camera's view ray, and whether the point lies ahead.
double MissDistance(const CPoint3d& eye, const CVector3d& direction, const CPoint3d& point, bool& ahead)
{
    // The cross product's length is the distance from the point to the ray's line only when
    // direction has unit length; e.g. eye at the origin, direction (1, 0, 0) and point (3, 4, 0)
    // give 4.
    const CVector3d toPoint = point - eye;
    // A point level with the eye, with a zero dot product, counts as not ahead, as does any point
    // behind it.
    ahead = toPoint.Dot(direction) > 0.0;
    return toPoint.Cross(direction).Length();
}

// A model view that remembers the delays its animations ask for.
class DelayRecordingView : public CZphView {
public:
    using CZphView::CZphView;
    void SetFrameDelay(double seconds) override
    {
        // The base call comes first so the view still schedules its next step; the list keeps
        // every requested delay in call order.
        CZphView::SetFrameDelay(seconds);
        delays.push_back(seconds);
    }
    std::vector<double> delays;
};

class CameraAnimationTest : public ::testing::Test {
protected:
    // A 100-pixel top view; each test starts from its camera.
    void SetUp() override { ASSERT_TRUE(SetUpTopView(view, kAnimationViewSize)); }

    // Frames that each took that long.
    void RunFrames(double seconds, int count = 3)
    {
        // Each frame is bracketed by Begin/EndDetailFrame with the clock moved in between, so the
        // view measures exactly `seconds` per frame and, over the default three frames, averages
        // that value.
        for (int i = 0; i < count; ++i) {
            view.GetFrameState().BeginDetailFrame();
            clock.Advance(seconds);
            view.GetFrameState().EndDetailFrame();
        }
    }

    // A reference to the live camera: copy it, as halfway and before do, to keep a value across a
    // camera change.
    const CCamera& Camera() const { return view.GetViewDefinition()->GetCamera(); }

    ManualClock clock;
    ManualTimerService timers;
    // The clock is declared before the view, so it is built before the view takes it for both of
    // its clock parameters.
    DelayRecordingView view{clock, clock};
};

}  // namespace

TEST(Stopwatch, TimesFromItsStartAndMarksLaps)
{
    ManualClock clock;
    CStopwatch stopwatch(clock);
    clock.Advance(0.5);
    EXPECT_DOUBLE_EQ(stopwatch.GetElapsed(), 0.5);
    EXPECT_DOUBLE_EQ(stopwatch.GetElapsed(), 0.5) << "reading stores nothing";
    clock.Advance(0.25);
    // Lap returns the time since the start, not since the previous lap: 0.5 + 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(stopwatch.Lap(), 0.75);
    clock.Advance(0.25);
    EXPECT_DOUBLE_EQ(stopwatch.Lap(), 1.0) << "laps count from the start";
    // Restart moves the start, so the next reading counts only the 0.125 after it.
    stopwatch.Restart();
    clock.Advance(0.125);
    EXPECT_DOUBLE_EQ(stopwatch.GetElapsed(), 0.125);
}

// ----------------------------------------------------------------------------------------------
// Camera paths.

TEST(CameraPath, TheChoiceOfPathFollowsWhereTheCamerasLook)
{
    struct Case {
        const char* what;
        CPoint3d eyeA, targetA, eyeB, targetB;
        bool helical;
    };
    // A helical path is expected only where the view rays head toward each other or meet; cameras
    // that share an eye or a direction, or look along the line between them, get a straight path.
    const Case cases[] = {
        {"same eye, turning", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, false},
        {"same direction, moved sideways", {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {1, 5, 0}, false},
        {"both look ahead along the line between them",
         {0, 0, 0},
         {1, 0.1, 0},
         {10, 0, 0},
         {11, -0.1, 0},
         false},
        {"both look back along the line between them",
         {0, 0, 0},
         {-1, 0.1, 0},
         {10, 0, 0},
         {9, -0.1, 0},
         false},
        {"looking away from each other", {0, 0, 0}, {-1, 1, 0}, {10, 0, 0}, {11, 1, 0}, false},
        {"looking at each other", {0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {9, 0, 0}, true},
        {"looking at one point from two sides", {-10, 0, 0}, {0, 0, 0}, {0, -10, 0}, {0, 0, 0}, true},
        {"the first looks away, the second at it", {0, 0, 0}, {-1, 0, 0}, {10, 0, 0}, {9, 1, 0}, true},
    };
    for (const Case& c : cases) {
        const auto path =
            CreateCameraPath(LookingCamera(c.eyeA, c.targetA), LookingCamera(c.eyeB, c.targetB));
        // The kind of path is told apart only by its dynamic type.
        const auto* helical = dynamic_cast<const CCameraPathHelical*>(path.get());
        EXPECT_EQ(helical != nullptr, c.helical) << c.what;
    }
}

TEST(CameraPath, AStraightPathKeepsASharedEyeAndTurnsAboutTheAxisOfBothDirections)
{
    // Same eye; one looks along +x and the other along +y, a quarter turn about +z.
    const CCamera from = LookingCamera({1, 2, 3}, {2, 2, 3});
    const CCamera to = LookingCamera({1, 2, 3}, {1, 3, 3});
    const CCameraPath path(from, to);
    EXPECT_TRUE(path.TurnsDirection());
    ExpectSameDirection(path.GetDirectionAxis(), {0, 0, 1});
    EXPECT_NEAR(path.GetDirectionAngle(), kHalfTurn / 2, 1e-12);
    // At t the direction has turned t times the quarter turn, e.g. 45 degrees, (0.707, 0.707, 0),
    // at t = 0.5, while the eye and up stay put.
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        ExpectSamePoint(path.GetPosition(t), {1, 2, 3});
        ExpectSameDirection(path.GetDirection(t),
                            {std::cos(t * kHalfTurn / 2), std::sin(t * kHalfTurn / 2), 0});
        ExpectSameDirection(path.GetUp(t), {0, 0, 1});
    }

    // Opposite directions: a half turn about the first camera's up vector.
    const CCameraPath back(from, LookingCamera({1, 2, 3}, {0, 2, 3}));
    // Opposite directions give a zero cross product, so the axis comes from the first camera's up;
    // halfway through the half turn, +x has become +y.
    ExpectSameDirection(back.GetDirectionAxis(), {0, 0, 1});
    EXPECT_NEAR(back.GetDirectionAngle(), kHalfTurn, 1e-12);
    ExpectSameDirection(back.GetDirection(0.5), {0, 1, 0});
}

TEST(CameraPath, EvaluatingInterpolatesTheProjection)
{
    CCamera from = LookingCamera({0, 0, 0}, {0, 5, 0}, {0, 0, 1}, 30.0);
    from.SetNearFar(1, 100);
    from.SetParallelHeight(4);
    from.Set2DPanZoom(false, 1.0, 0.0, 0.0);
    from.SetFieldOfViewVertical(false);
    CCamera to = LookingCamera({10, 0, 0}, {10, 15, 0}, {0, 0, 1}, 60.0);
    to.SetNearFar(3, 300);
    to.SetParallelHeight(8);
    to.Set2DPanZoom(true, 3.0, 0.5, -0.5);

    CCamera out;
    // Halfway, each scalar is averaged: eye (5, 0, 0), target distance (5 + 15) / 2 = 10, near 2,
    // far 200, parallel height 6, 2D scale 2 and offsets 0.25 and -0.25.
    CCameraPath(from, to).Evaluate(0.5, out);
    ExpectSamePoint(out.GetEye(), {5, 0, 0});
    EXPECT_NEAR(out.GetTargetDistance(), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(out.GetNear(), 2.0);
    EXPECT_DOUBLE_EQ(out.GetFar(), 200.0);
    EXPECT_DOUBLE_EQ(out.GetParallelHeight(), 6.0);
    // The field of view is averaged through the tangents of the half angles, tan 15 and tan 30
    // degrees, not the angles themselves.
    const double halfTangent = (std::tan(15.0 * kHalfTurn / 180) + std::tan(30.0 * kHalfTurn / 180)) / 2;
    EXPECT_NEAR(out.GetStoredFieldOfView(), 2 * std::atan(halfTangent) * 180 / kHalfTurn, 1e-9);
    EXPECT_TRUE(out.IsPerspective());
    EXPECT_FALSE(out.IsFieldOfViewVertical()) << "the first camera's kind of angle";
    // Only the second camera has 2D pan and zoom enabled, yet the halfway camera has it on.
    EXPECT_TRUE(out.Is2DPanZoomEnabled());
    EXPECT_DOUBLE_EQ(out.Get2DScale(), 2.0);
    EXPECT_DOUBLE_EQ(out.Get2DOffsetX(), 0.25);
    EXPECT_DOUBLE_EQ(out.Get2DOffsetY(), -0.25);

    // With the second camera parallel, the halfway camera is parallel and its stored angle is the
    // second camera's 60 degrees, not an average.
    to.SetPerspective(false);
    CCameraPath(from, to).Evaluate(0.5, out);
    EXPECT_FALSE(out.IsPerspective());
    EXPECT_DOUBLE_EQ(out.GetStoredFieldOfView(), 60.0) << "a parallel camera keeps its own angle";

    struct AspectCase {
        double from, to, expected;
    };
    // Only two positive aspects are averaged (1.5 and 2.0 give 1.75); a zero second aspect gives
    // 0, a zero first aspect gives the second's 2.0, and -1 with 0 gives 0.
    for (const AspectCase& c : {AspectCase{1.5, 2.0, 1.75}, AspectCase{1.5, 0.0, 0.0},
                                AspectCase{0.0, 2.0, 2.0}, AspectCase{-1.0, 0.0, 0.0}}) {
        from.SetImageAspect(c.from);
        to.SetImageAspect(c.to);
        CCameraPath(from, to).Evaluate(0.5, out);
        EXPECT_DOUBLE_EQ(out.GetImageAspect(), c.expected) << c.from << " to " << c.to;
    }
}

TEST(CameraPath, AHelicalPathStartsAndEndsOnItsCameras)
{
    struct Case {
        const char* what;
        CCamera from, to;
        bool twisting;
    };
    // Twisting is expected where the second camera's up points the opposite way once the first is
    // turned onto it.
    const Case cases[] = {
        {"looking at one point from two sides", LookingCamera({-10, 0, 0}, {0, 0, 0}),
         LookingCamera({0, -10, 3}, {0, 0, 0}), false},
        {"looking at each other", LookingCamera({0, 0, 0}, {1, 0, 0}), LookingCamera({10, 0, 0}, {9, 0, 0}),
         false},
        {"upside down once turned", LookingCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         LookingCamera({10, 0, 0}, {0, 0, 0}, {0, -1, 0}), true},
        {"upside down and apart", LookingCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         LookingCamera({10, 3, 1}, {0, 3, 1}, {0, -1, 0}), true},
    };
    for (const Case& c : cases) {
        // An empty box leaves the path to be built from the two cameras alone.
        const CCameraPathHelical path(c.from, c.to, CBoundingBox3d());
        ASSERT_TRUE(path.IsHelical()) << c.what;
        EXPECT_EQ(path.IsTwisting(), c.twisting) << c.what;
        ExpectSamePoint(path.GetPosition(0), c.from.GetEye(), 1e-9);
        ExpectSamePoint(path.GetPosition(1), c.to.GetEye(), 1e-9);
        ExpectSameDirection(path.GetDirection(0), c.from.GetDirection(), 1e-9);
        ExpectSameDirection(path.GetDirection(1), c.to.GetDirection(), 1e-9);
        // On the way the eye keeps off the straight line through the two eyes' middle.
        EXPECT_GT(path.GetPosition(0.5).DistanceTo(Midpoint(c.from.GetEye(), c.to.GetEye())), 1.0) << c.what;
    }
}

TEST(CameraPath, TwoCamerasLookingAtOneAnotherGoRoundTheModelInsteadOfThroughIt)
{
    // Unequal distances from the model: without the model the helix turns about the middle of
    // the two eyes; with it, about the model's centre, which stays in the middle of the picture.
    CBoundingBox3d model;
    model.Add(CPoint3d(-1, -1, -1));
    model.Add(CPoint3d(1, 1, 1));
    // The cameras look at each other across the model's centre, 10 and 30 units away from it.
    const CCamera from = LookingCamera({-10, 0, 0}, {0, 0, 0});
    const CCamera to = LookingCamera({30, 0, 0}, {0, 0, 0});

    const CCameraPathHelical withoutModel(from, to, CBoundingBox3d());
    // With no model the helix turns about the eyes' midpoint, (-10 + 30) / 2 = 10 on x.
    ExpectSamePoint(withoutModel.GetOrigin(), {10, 0, 0});

    const CCameraPathHelical path(from, to, model);
    ExpectSamePoint(path.GetOrigin(), {0, 0, 0});
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        const CPoint3d eye = path.GetPosition(t);
        // The eye's distance from the centre runs linearly from 10 to 30, e.g. 20 at t = 0.5,
        // while the view ray keeps passing through the centre ahead of the eye.
        EXPECT_NEAR(eye.DistanceTo(CPoint3d()), 10 + 20 * t, 1e-9) << t;
        EXPECT_NEAR(eye.z, 0.0, 1e-9) << "round the up axis";
        bool ahead = false;
        EXPECT_NEAR(MissDistance(eye, path.GetDirection(t), CPoint3d(), ahead), 0.0, 1e-9) << t;
        EXPECT_TRUE(ahead) << t;
    }

    // CreateCameraPath takes the current model's bounds.
    CZephyronModel* current = new CZephyronModel();
    {
        // The scope makes the new, empty model the one CreateCameraPath reads its bounds from.
        CCurrentModelScope scope(current);
        const auto created = CreateCameraPath(from, to);
        const auto* helical = dynamic_cast<const CCameraPathHelical*>(created.get());
        ASSERT_NE(helical, nullptr);
        // An empty model has no bounds.
        ExpectSamePoint(helical->GetOrigin(), {10, 0, 0});
    }
    // The scope has closed before the model is released.
    current->Release();
}

TEST(CameraPath, CamerasThatBothSeeTheWholeModelSwingRoundItsCentre)
{
    CBoundingBox3d model;
    // A unit cube centred at (0, 20, 0), 2 units off the first camera's ray, which runs along y =
    // 22.
    model.Add(CPoint3d(-0.5, 19.5, -0.5));
    model.Add(CPoint3d(0.5, 20.5, 0.5));
    // The two view rays cross at (2, 22, 0), beside the model.
    const CCamera from = LookingCamera({-20, 22, 0}, {0, 22, 0}, {0, 0, 1}, 40.0);
    const CCamera to = LookingCamera({2, 40, 0}, {2, 20, 0}, {0, 0, 1}, 40.0);
    // Without a model the origin is where the two view rays cross.
    ExpectSamePoint(CCameraPathHelical(from, to, CBoundingBox3d()).GetOrigin(), {2, 22, 0});
    // The model's centre projected onto the first view ray.
    ExpectSamePoint(CCameraPathHelical(from, to, model).GetOrigin(), {0, 22, 0});

    // A 1-degree field of view from about 20 units away cannot take in the cube, which sits about
    // 2 units off the ray, so the crossing is kept.
    CCamera narrow(from);
    narrow.SetFieldOfView(1.0);
    // Not all of the model in sight, a parallel camera, the crossing inside the model.
    ExpectSamePoint(CCameraPathHelical(narrow, to, model).GetOrigin(), {2, 22, 0});
    CCamera parallel(from);
    parallel.SetPerspective(false);
    ExpectSamePoint(CCameraPathHelical(parallel, to, model).GetOrigin(), {2, 22, 0});
    // Grown to hold (2, 22, 0), the box has the crossing inside it, and the crossing is kept
    // again.
    CBoundingBox3d around = model;
    around.Add(CPoint3d(2, 22, 0));
    ExpectSamePoint(CCameraPathHelical(from, to, around).GetOrigin(), {2, 22, 0});
}

// ----------------------------------------------------------------------------------------------
// Camera transition.

TEST_F(CameraAnimationTest, ATransitionTakesAsManyStepsAsFramesFitItsTimeAndLandsOnTheTarget)
{
    struct Case {
        double averageFrameTime;  // 0: no frame drawn yet
        double duration;
        int steps;
    };
    // Steps are the duration divided by the larger of the average frame time and 1/16 second, and
    // at least one: 1.5 / 0.0625 = 24, 1.5 / 0.2 = 7.5 gives 7, and 0.01, -1 or NaN seconds give a
    // single step.
    const Case cases[] = {
        {0.02, 1.5, 24}, {0.2, 1.5, 7},   {0.02, 0.01, 1},
        {0.0, 1.5, 24},  {0.02, -1.0, 1}, {0.02, std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        // Clearing the measured frame times keeps one case's average from reaching the next; with
        // none measured, the step interval is 1/16 second.
        view.ResetFrameTimes();
        if (c.averageFrameTime > 0.0)
            RunFrames(c.averageFrameTime);
        const CCamera from = LookingCamera({-10, 0, 0}, {0, 0, 0});
        const CCamera to = LookingCamera({0, -10, 5}, {0, 0, 0}, {0, 0, 1}, 45.0);
        // A zero duration sets the camera at once, so each transition starts from the same place.
        view.SetCamera(from, 0.0);
        auto* transition = new CCameraTransition(from, to, c.duration);
        for (int i = 1; i <= c.steps; ++i) {
            ASSERT_TRUE(transition->Step(&view)) << c.averageFrameTime << " " << c.duration << " step " << i;
            if (i < c.steps) {
                CCamera expected(to);
                // Evaluate fills in a copy of the target camera, so the expected camera carries
                // every field the path does not interpolate.
                transition->GetPath().Evaluate(static_cast<double>(i) / c.steps, expected);
                EXPECT_TRUE(Camera() == expected) << "step " << i;
            }
        }
        EXPECT_EQ(transition->GetFrameTotal(), c.steps);
        // The last step writes the target itself: the eye, the target and the 45-degree angle
        // match exactly.
        ExpectExactly(Camera().GetEye(), to.GetEye());
        ExpectExactly(Camera().GetTarget(), to.GetTarget());
        EXPECT_EQ(Camera().GetStoredFieldOfView(), 45.0);
        // Once finished, Step reports false; the transition is destroyed through Delete, not
        // delete.
        EXPECT_FALSE(transition->Step(&view)) << c.averageFrameTime << " " << c.duration;
        transition->Delete();
    }
}

TEST_F(CameraAnimationTest, TransitionStepsComeNoSoonerThanASixteenthOfASecondApart)
{
    RunFrames(0.02);
    view.delays.clear();
    // Three 0.02-second frames have been measured before the transition starts.
    auto* transition = new CCameraTransition(Camera(), LookingCamera({5, 5, 5}, {0, 0, 0}), 1.0);
    ASSERT_TRUE(transition->Step(&view));
    ASSERT_TRUE(transition->Step(&view));
    RunFrames(0.1, 1);
    ASSERT_TRUE(transition->Step(&view));
    transition->Delete();
    ASSERT_EQ(view.delays.size(), 3u);
    EXPECT_EQ(view.delays[0], 0.0) << "the first step goes at once";
    // The wait tops the last frame up to 1/16 second: 0.0625 - 0.02 = 0.0425.
    EXPECT_NEAR(view.delays[1], 0.0625 - 0.02, 1e-12);
    // After a 0.1-second frame, longer than 1/16, no wait is asked for.
    EXPECT_EQ(view.delays[2], 0.0) << "a slow frame took its time already";

    EXPECT_DOUBLE_EQ(RemainingFrameDelay(-1.0), 0.0625) << "no frame measured yet";
}

TEST_F(CameraAnimationTest, ReplacingARunningTransitionLeavesTheCameraWhereItWas)
{
    view.SetCamera(LookingCamera({-10, 0, 0}, {0, 0, 0}), 0.0);
    const CCamera to = LookingCamera({0, -10, 0}, {0, 0, 0});
    // Handed to the view, this transition is stepped by hand, five of its 24 steps.
    auto* transition = new CCameraTransition(Camera(), to, 1.5);
    view.SetAnimation(transition);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(transition->Step(&view));
    const CCamera halfway(Camera());
    EXPECT_FALSE(halfway == to);

    view.SetAnimation(new CCameraTransition(Camera(), to, 1.5));
    // The replacing transition starts from the current camera, so the camera does not jump back or
    // ahead.
    ExpectExactly(Camera().GetEye(), halfway.GetEye());

    // Finished before its first step, a transition ends at once and moves nothing.
    view.SetAnimation(nullptr);
    // Kept on the stack and never given to the view.
    CCameraTransition early(Camera(), to, 1.5);
    early.Finish();
    EXPECT_FALSE(early.Step(&view));
    EXPECT_TRUE(Camera() == halfway);
}

TEST_F(CameraAnimationTest, SetCameraAnimatesChangesLongerThanATenthOfASecond)
{
    struct Case {
        double seconds;
        bool animated;
    };
    // Zero and 0.1 seconds set the camera at once; 0.5 and 2 seconds start a transition.
    for (const Case& c : {Case{0.0, false}, Case{0.1, false}, Case{0.5, true}, Case{2.0, true}}) {
        const CCamera from = LookingCamera({-10, 0, 0}, {0, 0, 0});
        const CCamera to = LookingCamera({0, 10, 0}, {0, 0, 0});
        view.SetCamera(from, 0.0);
        view.SetCamera(to, c.seconds);
        auto* transition = dynamic_cast<CCameraTransition*>(view.GetAnimation());
        EXPECT_EQ(transition != nullptr, c.animated) << c.seconds;
        if (!transition) {
            EXPECT_TRUE(Camera() == to) << c.seconds;
            continue;
        }
        EXPECT_TRUE(Camera() == from) << "nothing moves before the first step";
        // Stepped until it reports it is done, after which the camera is the target.
        while (transition->Step(&view)) {}
        EXPECT_TRUE(Camera() == to);
        // Clearing the animation keeps the next case's check of GetAnimation from finding this
        // transition.
        view.SetAnimation(nullptr);
    }
}

// ----------------------------------------------------------------------------------------------
// Automatic panning.

TEST_F(CameraAnimationTest, AutopanSlidesTheViewTowardTheBorderByUpToAQuarterOfItPerStep)
{
    // Top view, 10 units over 100 pixels: a pixel is 0.1 units.
    struct Case {
        double averageFrameTime;
        CVector3d direction;
        CVector3d slide;  // model units per step
    };
    // At 16 steps a second, half the 100-pixel view per second is 50 / 16 = 3.125 pixels, 0.3125
    // units; at 4 steps a second it is 12.5 pixels; a 1-second frame would give 50 pixels but is
    // held to 25, 2.5 units, on each axis.
    const Case cases[] = {
        {0.02, {1, 0, 0}, {100 / 32.0 * 0.1, 0, 0}},  // 16 steps a second: half the view a second
        {0.25, {0, 1, 0}, {0, 100 / 8.0 * 0.1, 0}},
        {1.0, {-1, -1, 0}, {-2.5, -2.5, 0}},  // never more than a quarter of the view
    };
    for (const Case& c : cases) {
        view.ResetFrameTimes();
        RunFrames(c.averageFrameTime);
        // An empty depth buffer leaves nothing drawn under the view's middle.
        glClear(GL_DEPTH_BUFFER_BIT);
        const CCamera before(Camera());
        CAutopanAnimation autopan(&view, c.direction);
        // Nothing drawn: the pivot is the target.
        ExpectSamePoint(autopan.GetPivot(), before.GetTarget());
        EXPECT_NEAR(autopan.GetPixelSize(), 0.1, 1e-9);
        ASSERT_TRUE(autopan.Step(&view));
        ExpectSamePoint(Camera().GetEye(), before.GetEye() + c.slide);
        ExpectSamePoint(Camera().GetTarget(), before.GetTarget() + c.slide);
        // The camera goes back before the next case measures its slide.
        view.SetCamera(before, 0.0);
    }

    // With the 2D pan and zoom on, the picture pans and the camera stays: a quarter of the
    // view is half of its half width.
    view.ResetFrameTimes();
    RunFrames(1.0);
    CCamera flat(Camera());
    flat.Set2DPanZoom(true, 1.0, 0.0, 0.0);
    view.SetCamera(flat, 0.0);
    CAutopanAnimation autopan(&view, {1, 0, 0});
    ASSERT_TRUE(autopan.Step(&view));
    // With 2D pan and zoom on, the eye stays exactly where it was.
    ExpectExactly(Camera().GetEye(), flat.GetEye());
    EXPECT_NEAR(Camera().Get2DOffsetX(), 0.5, 1e-9);
    EXPECT_NEAR(Camera().Get2DOffsetY(), 0.0, 1e-9);
}

TEST_F(CameraAnimationTest, AutopanPivotsAtTheDepthDrawnInTheMiddleOfTheView)
{
    CCamera camera(Camera());
    // A perspective camera 20 units above the origin, looking down with +y up.
    camera.SetEyeTargetUp({0, 0, 20}, {0, 0, 0}, {0, 1, 0});
    camera.SetPerspective(true);
    camera.SetFieldOfView(30.0);
    view.SetCamera(camera, 0.0);
    // The depth range of a model reaching from z = 0 to z = 12.
    CBoundingBox3d bounds;
    bounds.Add(CPoint3d(-5, -5, 0));
    bounds.Add(CPoint3d(5, 5, 12));
    // The depth range must be set before ModelToScreen, or the window depth would not match what
    // the autopan reads back.
    view.GetViewDefinition()->SetDepthRangeFromBounds(bounds);
    // What a frame drew 10 units ahead, over the middle of the view.
    CPoint3d window;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 0, 10), window));
    // Every pixel now reads as drawn at z = 10; the clear depth is put back to 1.0 so later clears
    // use the default.
    glClearDepth(window.z);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);

    CAutopanAnimation autopan(&view, {0, -1, 0});
    EXPECT_NEAR(autopan.GetPivot().z, 10.0, 1e-3);
    // In perspective a pixel covers less at z = 10, 10 units from the eye, than at the origin, 20
    // units away.
    EXPECT_NEAR(autopan.GetPixelSize(), view.PixelsToModel(1, CPoint3d(0, 0, 10)), 1e-6);
    EXPECT_LT(autopan.GetPixelSize(), view.PixelsToModel(1, CPoint3d()));
}

TEST_F(CameraAnimationTest, ThePointerAtABorderPansThatWayUntilItLeavesTheBorder)
{
    glClear(GL_DEPTH_BUFFER_BIT);
    struct Case {
        int x, y;
        CVector3d direction;  // zero: no panning
    };
    // Only the outermost pixels count as border: x = 1 and 99 pan while 2 and 98 do not; window y
    // grows downward, so y = 1 pans toward +y, and corners pan on both axes.
    const Case cases[] = {
        {1, 50, {-1, 0, 0}}, {2, 50, {}},        {99, 50, {1, 0, 0}},
        {98, 50, {}},        {50, 1, {0, 1, 0}}, {50, 99, {0, -1, 0}},
        {0, 0, {-1, 1, 0}},  {50, 50, {}},       {100, 100, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        const CPoint3d eye = Camera().GetEye();
        const bool pans = view.CheckAutopan(c.x, c.y);
        EXPECT_EQ(pans, c.direction.IsNonZero()) << c.x << ", " << c.y;
        EXPECT_EQ(view.GetAnimationHost().IsAutopanRunning(), pans);
        if (pans) {
            auto* autopan = dynamic_cast<CAutopanAnimation*>(view.GetAnimation());
            ASSERT_NE(autopan, nullptr);
            EXPECT_EQ(autopan->GetDirection(), c.direction);
            // The first step is taken inside CheckAutopan, so the eye has already moved.
            EXPECT_NE(Camera().GetEye(), eye) << "the first step at once";
        } else {
            EXPECT_EQ(view.GetAnimation(), nullptr);
        }
        // The pointer back in the middle stops the panning before the next case.
        view.CheckAutopan(50, 50);
        EXPECT_EQ(view.GetAnimation(), nullptr) << "back inside: stopped";
    }

    // A second border position keeps the panning that runs.
    ASSERT_TRUE(view.CheckAutopan(1, 50));
    IAnimation* running = view.GetAnimation();
    // The corner would call for a different direction, yet the running animation object is kept.
    EXPECT_TRUE(view.CheckAutopan(1, 1));
    EXPECT_EQ(view.GetAnimation(), running);

    // Switched off (a camera tool drags), it stops and does not start.
    view.SetAutopanEnabled(false);
    // While disabled, a border position neither starts panning nor leaves one running; it is
    // re-enabled for later use of the view.
    EXPECT_FALSE(view.CheckAutopan(1, 50));
    EXPECT_EQ(view.GetAnimation(), nullptr);
    view.SetAutopanEnabled(true);
}

TEST_F(CameraAnimationTest, StoppingTheAutopanLeavesOtherAnimationsRunning)
{
    glClear(GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(view.CheckAutopan(1, 50));
    // A timed SetCamera replaces the running autopan with a transition, so no autopan is reported
    // as running.
    view.SetCamera(LookingCamera({5, 5, 5}, {0, 0, 0}), 1.0);
    IAnimation* transition = view.GetAnimation();
    ASSERT_NE(dynamic_cast<CCameraTransition*>(transition), nullptr);
    EXPECT_FALSE(view.GetAnimationHost().IsAutopanRunning());

    view.StopAnimation();
    // The pointer leaving the border stops only an autopan; the transition stays in place.
    view.CheckAutopan(50, 50);
    EXPECT_EQ(view.GetAnimation(), transition);
}
