// The model view's camera operations on a real offscreen view: zooming at a pixel and by the
// wheel, field of view, zoom window, zoom extents of the model and of the selection,
// perspective and parallel projection, the standard and iso views, two-point perspective,
// zooming to the background photo, baking the 2D pan and zoom, centring.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/DefinitionList.h"
#include "model/ZephyronModel.h"
#include "settings/BackgroundImage.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "support/Observer.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Vertex.h"
#include "view/ZphView.h"
#include "view/ZphViewDelegate.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// The view is 100 pixels square. The zoom window test expects its far corner at (100, 100), and
// the photo cases count on the view being square.
constexpr int kCameraViewSize = 100;
// The middle pixel of the view. A zoom about it runs straight along the view direction, so the eye
// keeps x and y at 0 and only its height changes.
const int kCentre[2] = {50, 50};
// Used to turn the half of the 30-degree field of view into radians when the projection test
// computes the parallel height.
constexpr double kPi = 3.14159265358979323846;

// A model view that has no tools counts when it would bring up the pan tool.
class PanToolCountingView : public CZphView {
public:
    using CZphView::CZphView;
    // Counts the request instead of switching tools. The two-point tests expect one request on
    // entering, and none on leaving or on a refusal.
    void BringUpPanTool() override { ++panToolCalls; }
    int panToolCalls = 0;
};

// Counts every notification it gets, whatever its name, so whatever name it is registered for, any
// delivery at all shows up in the count.
struct RenderingOptionsListener : orbisk::utils::IObserver {
    void OnNotification(const char*, void*) override { ++count; }
    int count = 0;
};

// Checks each axis on its own against an absolute tolerance, so a failure names the coordinate
// that is off.
void ExpectPoint(const CPoint3d& actual, const CPoint3d& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Works the same way as the point check, with a tighter default, for the unit directions and up
// vectors the tests compare.
void ExpectVector(const CVector3d& actual, const CVector3d& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraOperationsTest : public ::testing::Test {
protected:
    // A fatal failure here stops the test before its body runs, so no test works on a view that
    // could not be set up at 100 pixels.
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kCameraViewSize));
        model = view.GetModel();
        view.GetRenderingOptions()->SetAxesShown(false);
    }

    // A square facing up with its edges, in the component (the model's root by default).
    CFace* AddSquare(const CPoint3d& centre, double half, CComponent* component = nullptr)
    {
        // With no component given, the square goes into the model's root.
        if (!component)
            component = model->GetRoot();
        // Seen from above, the corners run counter-clockwise, starting at the lower left.
        const std::vector<CPoint3d> outline = {{centre.x - half, centre.y - half, centre.z},
                                               {centre.x + half, centre.y - half, centre.z},
                                               {centre.x + half, centre.y + half, centre.z},
                                               {centre.x - half, centre.y + half, centre.z}};
        // There are four corners, so the loop makes four edges, and each vertex is shared by the
        // two edges that meet there.
        std::vector<CEdge*> edges;
        CVertex* first = new CVertex(outline.front());
        CVertex* start = first;
        for (size_t i = 1; i <= outline.size(); ++i) {
            // On the last pass the end is the first vertex again, which closes the loop. With half
            // 3 about the origin, the last edge runs from (-3, 3) back to (-3, -3).
            CVertex* end = i < outline.size() ? new CVertex(outline[i]) : first;
            edges.push_back(new CEdge(start, end, false));
            start = end;
        }
        // The face's plane passes through the first three corners, so it lies at the centre's
        // height.
        auto* face = new CFace(4, edges.data(), CPlane3d(outline[0], outline[1], outline[2]));
        // Every edge is added to the component as well as the face. The face is returned so that a
        // test can select it.
        for (CEdge* edge : edges)
            component->AddEntity(edge);
        component->AddEntity(face);
        return face;
    }

    // The current camera is copied, so anything this helper does not set carries over. The field
    // of view is always 30 degrees here, which the perspective figures in the tests rely on.
    void SetCamera(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up, bool perspective,
                   double parallelHeight = 10.0)
    {
        // Copied because Camera() returns a reference into the view definition, which the
        // following call replaces.
        CCamera camera(Camera());
        camera.SetEyeTargetUp(eye, target, up);
        camera.SetPerspective(perspective);
        camera.SetFieldOfView(30.0);
        camera.SetParallelHeight(parallelHeight);
        view.SetCamera(camera, 0.0);
        view.UpdateDepthRange();
    }

    // A failed projection fails the test without stopping it, and a default point comes back.
    CPoint3d Screen(const CPoint3d& point)
    {
        CPoint3d window;
        EXPECT_TRUE(view.GetViewDefinition()->ModelToScreen(point, window));
        return window;
    }
    // Only x and y are compared; the window depth is ignored.
    void ExpectUnderPixel(const CPoint3d& point, double x, double y)
    {
        const CPoint3d window = Screen(point);
        EXPECT_NEAR(window.x, x, 1e-6);
        EXPECT_NEAR(window.y, y, 1e-6);
    }

    // Returns a reference, so a test that needs the camera as it was copies it first.
    const CCamera& Camera() { return view.GetViewDefinition()->GetCamera(); }
    // Tests compare this count before and after an operation to see whether it recorded exactly
    // one camera change or none.
    int HistoryCount() { return view.GetCamera().GetDelegate().GetHistory().GetCount(); }

    // Declared before the view, so it is built first; the view takes it in its constructor. Tests
    // move it forward by hand.
    ManualClock clock;
    PanToolCountingView view{clock, clock};
    CZephyronModel* model = nullptr;
};

}  // namespace

// The square under the middle pixel gives a depth of 20. A factor of -0.25 moves the eye 5 units
// in, and in parallel the height is scaled by one plus the factor.
TEST_F(CameraOperationsTest, ZoomAtMovesByTheDepthUnderThePixelOrScalesTheParallelView)
{
    AddSquare(CPoint3d(0, 0, 0), 3);
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
    EXPECT_TRUE(view.ZoomAt(kCentre, -0.25));
    // The face lies 20 units away: a quarter of that closer.
    ExpectPoint(Camera().GetEye(), CPoint3d(0, 0, 15));

    // Parallel projection: 10 × (1 + 0.5) = 15, so a positive factor widens the view.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false, 10.0);
    EXPECT_TRUE(view.ZoomAt(kCentre, 0.5));
    EXPECT_NEAR(Camera().GetParallelHeight(), 15.0, 1e-9);
}

// A zoom in about an off-centre pixel must keep the picked point under that pixel, and must never
// move the eye away.
TEST_F(CameraOperationsTest, ZoomAboutAPixelKeepsThePointUnderThePixel)
{
    AddSquare(CPoint3d(0, 0, 0), 5);
    for (const bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), perspective);
        const int pixel[2] = {30, 70};
        // Pixel (30, 70) is 20 pixels from the centre, 0.4 of the half-height. That is about 2.1
        // units in perspective (20·tan 15°·0.4) and 2 units in parallel (5·0.4), so the point lies
        // on the square of half 5.
        const CPoint3d point = view.GetViewDefinition()->PickPointOnPlaneThrough(30, 70, CPoint3d(0, 0, 0));
        view.ZoomAboutPixel(pixel, -0.5);
        ExpectUnderPixel(point, 30, 70);
        // Allows equality, since in parallel projection the eye need not move at all.
        EXPECT_LT(Camera().GetEye().z, 20 + 1e-9);
    }
}

TEST_F(CameraOperationsTest, TheWheelZoomsAboutThePointerAndRecordsOneCameraChange)
{
    AddSquare(CPoint3d(0, 0, 0), 5);
    struct Case {
        bool preference;
        double eyeHeight;
    };
    // Rolled forward the wheel moves a tenth of the way in, unless the preference turns it round.
    const Case cases[] = {{false, 18.0}, {true, 22.0}};
    for (const Case& c : cases) {
        // The preference reverses the wheel, so the same roll moves the eye from 20 out to 22
        // instead of in to 18.
        SetWheelDirectionPreference(c.preference);
        SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
        const int before = HistoryCount();
        view.MouseWheelZoom(0, 1.0f, kCentre);
        ExpectPoint(Camera().GetEye(), CPoint3d(0, 0, c.eyeHeight));
        // One wheel step records exactly one entry in the camera history.
        EXPECT_EQ(HistoryCount(), before + 1);
        EXPECT_TRUE(model->GetCamera() == Camera());
        // The next wheel step is a separate change.
        clock.Advance(10);
    }
    // The preference is put back to false once both cases have run.
    SetWheelDirectionPreference(false);
}

TEST_F(CameraOperationsTest, FieldOfViewChangesWithinOneTo120Degrees)
{
    struct Case {
        double fov;
        double factor;
        bool changed;
        double result;
    };
    // The result is the field of view times one plus the factor, kept within 1 and 120. So 30 × 2
    // = 60, 100 × 1.5 = 150 becomes 120, and 2 × 0.1 = 0.2 becomes 1. Both a factor of 0 and 120
    // pushed higher report no change.
    const Case cases[] = {
        {30, 0.0, false, 30}, {30, 1.0, true, 60},    {100, 0.5, true, 120},
        {2, -0.9, true, 1},   {120, 0.5, false, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fov << " x " << c.factor);
        SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
        // Overrides the 30 degrees that SetCamera stored.
        view.GetViewDefinition()->SetFieldOfView(c.fov);
        EXPECT_EQ(view.ChangeFieldOfView(c.factor), c.changed);
        EXPECT_NEAR(Camera().GetStoredFieldOfView(), c.result, 1e-9);
    }
    // In parallel projection the view height changes instead.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false, 10.0);
    // Parallel projection follows the same rule as ZoomAt: 10 × 1.5 = 15.
    EXPECT_TRUE(view.ChangeFieldOfView(0.5));
    EXPECT_NEAR(Camera().GetParallelHeight(), 15.0, 1e-9);
}

TEST_F(CameraOperationsTest, ZoomWindowBringsTheRectangleToFillTheView)
{
    for (const bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), perspective);
        const CViewDefinition& definition = *view.GetViewDefinition();
        // With nothing drawn, the target, carried onto the ray through the rectangle's centre.
        const CPoint3d focus = definition.GetPickRay(25, 35).ProjectPoint(CPoint3d());
        // The corners are picked before the zoom, because the camera moves afterwards.
        const CPoint3d topLeft = definition.PickPointOnPlaneThrough(10, 20, focus);
        const CPoint3d bottomRight = definition.PickPointOnPlaneThrough(40, 50, focus);
        // The rectangle is 30 by 30 pixels, the same aspect as the square view, so both of its
        // corners can land exactly on the view's corners.
        const int a[2] = {10, 20}, b[2] = {40, 50};
        view.ZoomWindow(a, b);
        // What the rectangle showed at the focus's depth now fills the view.
        ExpectUnderPixel(topLeft, 0, 0);
        ExpectUnderPixel(bottomRight, kCameraViewSize, kCameraViewSize);
        // The camera the view ends with is written back to the model.
        EXPECT_TRUE(model->GetCamera() == Camera());
    }
}

TEST_F(CameraOperationsTest, InPerspectiveZoomWindowFocusesAtTheDepthDrawnInTheRectangle)
{
    // The square lies 15 units from the eye and, with half 10, covers the whole rectangle.
    AddSquare(CPoint3d(0, 0, 5), 10);
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
    const CViewDefinition& definition = *view.GetViewDefinition();
    // What a frame drew of the square, 15 units away, under the whole rectangle.
    CPoint3d focus;
    // The focus is where the ray through the rectangle's centre, pixel (25, 35), meets the
    // square's plane.
    ASSERT_TRUE(
        CPlane3d(CPoint3d(0, 0, 5), CUnitVector3d::ZAxis()).Intersect(definition.GetPickRay(25, 35), focus));
    // Its window z is the depth value that a frame would have written there.
    const CPoint3d window = Screen(focus);
    // OpenGL counts scissor rows from the bottom, so pixel rows 20 to 50 become y = 100 − 50 = 50
    // with height 30. The clear fills only the rectangle with the focus's depth.
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, kCameraViewSize - 50, 30, 30);
    glClearDepth(window.z);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Scissoring and the clear depth are put back, so later clears cover the whole buffer again.
    glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);

    const CPoint3d topLeft = definition.PickPointOnPlaneThrough(10, 20, focus);
    const int a[2] = {10, 20}, b[2] = {40, 50};
    // Here the zoom reads the depth under the rectangle, not the target's depth, to decide how far
    // to go.
    view.ZoomWindow(a, b);
    // The depth buffer keeps single precision.
    const CPoint3d after = Screen(topLeft);
    // The tolerance is a twentieth of a pixel.
    EXPECT_NEAR(after.x, 0, 0.05);
    EXPECT_NEAR(after.y, 0, 0.05);
}

TEST_F(CameraOperationsTest, AZoomWindowWithoutWidthOrHeightChangesNothing)
{
    SetCamera(CPoint3d(1, 2, 20), CPoint3d(1, 2, 0), CVector3d(0, 1, 0), true);
    const CCamera before(Camera());
    // The three rectangles are a single point, one with zero height and one with zero width.
    const int corners[][2][2] = {{{30, 30}, {30, 30}}, {{10, 40}, {60, 40}}, {{10, 10}, {10, 60}}};
    for (const auto& c : corners) {
        view.ZoomWindow(c[0], c[1]);
        EXPECT_TRUE(Camera() == before);
    }
}

TEST_F(CameraOperationsTest, ZoomExtentsFitsTheModelAndRecordsTheChange)
{
    // The square has side 4 and its centre far from the target.
    AddSquare(CPoint3d(30, 40, 0), 2);
    SetCamera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false);
    const int before = HistoryCount();
    view.ZoomExtents(nullptr);
    ExpectPoint(Camera().GetTarget(), CPoint3d(30, 40, 0));
    // The fit leaves a 5 % margin: a height of 4 fills 0.95 of the view, so the height is 4 / 0.95
    // ≈ 4.21.
    EXPECT_NEAR(Camera().GetParallelHeight(), 4 / 0.95, 1e-9);
    EXPECT_EQ(view.GetDrawPurpose(), 0);
    // The fit is recorded as a single camera change.
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_TRUE(model->GetCamera() == Camera());
}

TEST_F(CameraOperationsTest, ZoomExtentsInThe2DPanAndZoomFitsThePicture)
{
    // A square of side 2, offset from the view centre.
    AddSquare(CPoint3d(3, -1, 0), 1);
    SetCamera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false);
    view.GetViewDefinition()->Set2DPanZoom(true, 1.0, 0.0, 0.0);
    view.ZoomExtents(nullptr);
    // The camera stays; the picture is scaled and moved so that the square fills it, with a
    // margin of 5 %.
    ExpectPoint(Camera().GetEye(), CPoint3d(0, 0, 10));
    EXPECT_TRUE(Camera().Is2DPanZoomEnabled());
    // The square takes 2 / 10 = 0.2 of the height of 10, and the margin multiplies the scale by
    // 1.05.
    EXPECT_NEAR(Camera().Get2DScale(), 0.2 * 1.05, 1e-9);
    ExpectUnderPixel(CPoint3d(3, -1, 0), 50, 50);
    // The square spans 100 / 1.05 ≈ 95.24 pixels, which leaves about 2.38 pixels on each side.
    const double margin = kCameraViewSize * (1 - 1 / 1.05) / 2;
    // (2, 0) is the square's corner with least x and greatest y, which is drawn at the top left.
    ExpectUnderPixel(CPoint3d(2, 0, 0), margin, margin);
}

TEST_F(CameraOperationsTest, ZoomToSelectionFitsTheSelectionEvenWhereComponentEditingHidesIt)
{
    CFace* selected = AddSquare(CPoint3d(30, 40, 0), 2);
    // A component is open for editing, and what lies outside it is hidden.
    auto* definition = new CComponentDefinition;
    model->GetRoot()->GetDefinitionList()->Add(definition);
    AddSquare(CPoint3d(0, 0, 0), 3, definition);
    auto* instance = new CComponentInstance;
    definition->AddInstance(instance);
    model->GetRoot()->AddEntity(instance);
    model->GetActivePath().PushBack(instance);
    CRenderingOptions& options = *view.GetRenderingOptions();
    options.SetHideInactive(true);
    SetCamera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false);

    // With nothing selected the camera stays.
    const CCamera before(Camera());
    int history = HistoryCount();
    // An empty selection leaves both the camera and the history untouched.
    view.ZoomToSelection();
    EXPECT_TRUE(Camera() == before);
    EXPECT_EQ(HistoryCount(), history);

    model->GetSelection().Insert(selected);
    // The listener is registered only for the duration of the zoom, so it catches any change of
    // rendering options that the zoom announces.
    RenderingOptionsListener listener;
    auto& centre = orbisk::utils::CNotificationCenter::GetInstance();
    centre.AddObserver(kRenderingOptionsChangeNotification, &listener);
    view.ZoomToSelection();
    centre.RemoveObserver(kRenderingOptionsChangeNotification, &listener);
    ExpectPoint(Camera().GetTarget(), CPoint3d(30, 40, 0));
    // The same fit as zooming to the model's extents, since the selected square is the one
    // measured.
    EXPECT_NEAR(Camera().GetParallelHeight(), 4 / 0.95, 1e-9);
    EXPECT_EQ(HistoryCount(), history + 1);
    // Hiding of inactive geometry is still on after the zoom.
    EXPECT_TRUE(options.GetHideInactive());
    EXPECT_EQ(listener.count, 0) << "the settings did not change for the user";
    // Clears the selection and closes the open component, so the model is left with neither.
    model->GetSelection().Clear(false);
    model->CloseAllInstances();
}

TEST_F(CameraOperationsTest, LeavingPerspectiveKeepsThePictureSizeAtTheGeometryInView)
{
    AddSquare(CPoint3d(0, 0, 0), 3);
    // The target lies far beyond the square.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, -100), CVector3d(0, 1, 0), true);
    const int before = HistoryCount();
    view.SetPerspective(false);
    EXPECT_FALSE(Camera().IsPerspective());
    // The height keeps the picture size at the square's distance: 2·tan 15°·20 ≈ 10.72, rather
    // than about 64.3 at the target.
    EXPECT_NEAR(Camera().GetParallelHeight(), 2 * std::tan(15 * kPi / 180) * 20, 1e-6);
    EXPECT_EQ(HistoryCount(), before + 1);

    // Already parallel: nothing happens.
    view.SetPerspective(false);
    EXPECT_EQ(HistoryCount(), before + 1);
    // Switches back to perspective, and the model's camera follows.
    view.ToggleProjection(true);
    EXPECT_TRUE(Camera().IsPerspective());
    EXPECT_TRUE(model->GetCamera() == Camera());
}

TEST_F(CameraOperationsTest, StandardViewsLookAtTheViewCentreFromTheirDirection)
{
    AddSquare(CPoint3d(0, 0, 0), 3);
    struct Case {
        std::string name;
        void (CZphView::*show)();
        CVector3d direction;
        CVector3d up;
    };
    const Case cases[] = {
        {"top", &CZphView::ViewTop, {0, 0, -1}, {0, 1, 0}},
        {"bottom", &CZphView::ViewBottom, {0, 0, 1}, {0, 1, 0}},
        {"front", &CZphView::ViewFront, {0, 1, 0}, {0, 0, 1}},
        {"back", &CZphView::ViewBack, {0, -1, 0}, {0, 0, 1}},
        {"left", &CZphView::ViewLeft, {1, 0, 0}, {0, 0, 1}},
        {"right", &CZphView::ViewRight, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The eye starts 22.36 units (√500) from the origin, with +z up.
        SetCamera(CPoint3d(6, -8, 20), CPoint3d(0, 0, 0), CVector3d(0, 0, 1), true);
        const double distance = Camera().GetEye().DistanceTo(CPoint3d());
        (view.*c.show)();
        ExpectVector(CVector3d(Camera().GetDirection()), c.direction);
        ExpectVector(CVector3d(Camera().GetUp()), c.up);
        ExpectPoint(Camera().GetTarget(), CPoint3d(0, 0, 0));
        // Each standard view keeps the eye's distance from the target and only turns the camera.
        EXPECT_NEAR(Camera().GetEye().DistanceTo(CPoint3d()), distance, 1e-6);
        EXPECT_TRUE(model->GetCamera() == Camera());
    }
}

TEST_F(CameraOperationsTest, AStandardViewAlreadyShownChangesNothing)
{
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
    view.ViewTop();
    const int before = HistoryCount();
    const CCamera shown(Camera());
    // Reports true even though the top view is already showing, yet records nothing and leaves the
    // camera as it was.
    EXPECT_TRUE(view.ShowStandardView(CVector3d(0, 0, -1), CVector3d(0, 1, 0)));
    view.ViewTop();
    EXPECT_EQ(HistoryCount(), before);
    EXPECT_TRUE(Camera() == shown);
}

TEST_F(CameraOperationsTest, IsoTakesTheNearestDiagonalFlatterInPerspective)
{
    struct Case {
        bool perspective;
        CVector3d from;
        CVector3d direction;
    };
    // The nearest diagonal is (1, −1, −1). In perspective it is flattened to (2, −2, −1) / 3,
    // which has length 3 and a downward part of 1/3 instead of 1/√3 ≈ 0.577.
    const Case cases[] = {
        {true, {0.6, -0.6, -0.5}, CVector3d(2, -2, -1) / 3},
        {false, {0.6, -0.6, -0.5}, CVector3d(1, -1, -1) / std::sqrt(3.0)},
        // Looking straight down every lower diagonal is as near: the first one tried wins.
        {false, {0, 0, -1}, CVector3d(-1, 1, -1) / std::sqrt(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perspective ? "perspective" : "parallel");
        // The eye sits 20 units back along the starting direction from the origin.
        SetCamera(CPoint3d(0, 0, 0) - 20 * c.from / c.from.Length(), CPoint3d(0, 0, 0), CVector3d(0, 0, 1),
                  c.perspective);
        view.ViewIso();
        ExpectVector(CVector3d(Camera().GetDirection()), c.direction);
        // The iso views keep up pointing upward.
        EXPECT_GT(Camera().GetUp().z, 0.0);
    }
}

TEST_F(CameraOperationsTest, TwoPointPerspectiveLevelsTheViewAndTheToggleLeavesIt)
{
    // Looking straight down there is nothing to level: refused, the camera as it was.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false);
    const CCamera down(Camera());
    EXPECT_FALSE(view.SetTwoPointPerspective());
    EXPECT_TRUE(Camera() == down);

    // The eye is above and behind, looking down along (0, 0.894, −0.447).
    SetCamera(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0), CVector3d(0, 0, 1), false);
    EXPECT_TRUE(view.SetTwoPointPerspective());
    EXPECT_TRUE(view.IsTwoPointPerspective());
    // Levelling drops the downward part and leaves a horizontal (0, 1, 0).
    ExpectVector(CVector3d(Camera().GetDirection()), CVector3d(0, 1, 0));
    // Entering two-point perspective leaves the 2D pan and zoom at identity.
    EXPECT_TRUE(Camera().Is2DPanZoomIdentity());

    // Leaving two-point perspective by the projection toggle gives plain perspective. The level
    // direction and the eye stay as they were, and the 2D pan and zoom is switched off.
    view.ToggleProjection(true);
    EXPECT_FALSE(view.IsTwoPointPerspective());
    EXPECT_TRUE(Camera().IsPerspective());
    EXPECT_FALSE(Camera().Is2DPanZoomEnabled());
    ExpectVector(CVector3d(Camera().GetDirection()), CVector3d(0, 1, 0));
    ExpectPoint(Camera().GetEye(), CPoint3d(0, -20, 10));
}

TEST_F(CameraOperationsTest, TheTwoPointToggleEntersWithThePanToolAndLeavesForPerspective)
{
    SetCamera(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0), CVector3d(0, 0, 1), false);
    // Entering through the toggle also asks once for the pan tool, and the model gets the camera.
    view.ToggleTwoPointPerspective();
    EXPECT_TRUE(view.IsTwoPointPerspective());
    EXPECT_EQ(view.panToolCalls, 1);
    EXPECT_TRUE(model->GetCamera() == Camera());

    // The second toggle leaves two-point perspective without another pan tool request.
    view.ToggleTwoPointPerspective();
    EXPECT_FALSE(view.IsTwoPointPerspective());
    EXPECT_TRUE(Camera().IsPerspective());
    EXPECT_FALSE(Camera().Is2DPanZoomEnabled());
    EXPECT_TRUE(model->GetCamera() == Camera()) << "the model keeps the camera left in";
    EXPECT_EQ(view.panToolCalls, 1);

    // Looking straight down there is nothing to level: no change and no pan tool.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), false);
    const CCamera down(Camera());
    view.ToggleTwoPointPerspective();
    EXPECT_TRUE(Camera() == down);
    EXPECT_EQ(view.panToolCalls, 1);
}

TEST_F(CameraOperationsTest, ThePhotoViewIsChangedOnceThe2DPanAndZoomLeavesWhatZoomingToThePhotoSets)
{
    // A photo of aspect 1 widened by a quarter on each side: in a square view it fills the view
    // at scale 2/3, moved left by a third.
    const double matchedScale = 2.0 / 3, matchedX = -1.0 / 3;
    struct Case {
        const char* name;
        bool photo;
        bool panZoom;
        double scale, offsetX, offsetY;
        bool changedFromPhoto, changedFromFrame;
    };
    // The first flag compares with zooming to the photo (scale 2/3, x −1/3), the second with the
    // whole frame (scale 1, no offset). Without a photo, or without the 2D pan and zoom, neither
    // reports a change. A move below 0.001 does not count against the frame, while a move of 0.001
    // does.
    const Case cases[] = {
        {"no photo", false, true, 0.5, 0.2, 0.0, false, false},
        {"no 2D pan and zoom", true, false, 0.5, 0.2, 0.0, false, false},
        {"the whole frame", true, true, 1.0, 0.0, 0.0, true, false},
        {"zoomed to the photo", true, true, matchedScale, matchedX, 0.0, false, true},
        {"moved by less than 0.001", true, true, 1.0, 0.0009, 0.0, true, false},
        {"moved by 0.001", true, true, 1.0, 0.0, 0.001, true, true},
        {"zoomed", true, true, matchedScale + 0.01, matchedX, 0.0, true, true},
    };
    // A perspective camera shared by every case.
    SetCamera(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0), CVector3d(0, 0, 1), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBackgroundImage* photo = nullptr;
        if (c.photo) {
            photo = new CBackgroundImage();
            photo->SetOffset(CPoint3d(0.25, 0, 0));
        }
        // Each case installs a new photo or none, replacing the one before.
        model->SetBackgroundImage(photo);
        view.GetViewDefinition()->Set2DPanZoom(c.panZoom, c.scale, c.offsetX, c.offsetY);
        EXPECT_EQ(view.IsPhotoViewChanged(false), c.changedFromPhoto);
        EXPECT_EQ(view.IsPhotoViewChanged(true), c.changedFromFrame);
    }
    // Zooming to the photo, or to its frame, is what the question compares with.
    for (const bool reset : {false, true}) {
        // The pan and zoom is disturbed first, so that matching has to set it.
        view.GetViewDefinition()->Set2DPanZoom(true, 0.3, 0.1, 0.1);
        // Zooms to the photo (false) or to its frame (true). Afterwards only the question asked
        // with the other flag reports a change.
        view.MatchPhotoCamera(reset);
        EXPECT_FALSE(view.IsPhotoViewChanged(reset));
        EXPECT_TRUE(view.IsPhotoViewChanged(!reset));
    }
    // Leaves the model without a photo.
    model->SetBackgroundImage(nullptr);
}

TEST_F(CameraOperationsTest, BakingThe2DPanAndZoomKeepsThePicture)
{
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
    const CCamera plain(Camera());
    // Without a 2D pan and zoom there is nothing to bake: false, and the camera as it was.
    EXPECT_FALSE(view.Bake2DPanZoom(-1, -1));
    EXPECT_TRUE(Camera() == plain);

    // Zoomed into the picture by two: the camera moves halfway to the plane in view.
    view.GetViewDefinition()->Set2DPanZoom(true, 0.5, 0.0, 0.0);
    const CPoint3d onPlane(1.5, -0.8, 0);
    // The point's pixel before baking, which baking must keep.
    const CPoint3d window = Screen(onPlane);
    EXPECT_TRUE(view.Bake2DPanZoom(-1, -1));
    EXPECT_FALSE(Camera().Is2DPanZoomEnabled());
    // With the plane in view 20 units away, a zoom of two brings the eye to 10.
    ExpectPoint(Camera().GetEye(), CPoint3d(0, 0, 10));
    ExpectUnderPixel(onPlane, window.x, window.y);

    // Panned too: what showed at the pixel stays there.
    SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), true);
    // Zoomed by two and moved.
    view.GetViewDefinition()->Set2DPanZoom(true, 0.5, 0.4, -0.2);
    const int pixel[2] = {30, 60};
    // The point under pixel (30, 60) is picked before baking.
    const CPoint3d shown = view.GetViewDefinition()->PickPointOnPlaneThrough(30, 60, CPoint3d());
    // Given a pixel, baking keeps what showed at that pixel in place.
    EXPECT_TRUE(view.Bake2DPanZoom(pixel[0], pixel[1]));
    ExpectUnderPixel(shown, 30, 60);
}

TEST_F(CameraOperationsTest, BakingDropsTheMatchedPhotoAndAnnouncesThe3DModel)
{
    // Records each payload it receives, in order.
    struct Listener : orbisk::utils::IObserver {
        void OnNotification(const char*, void* payload) override { payloads.push_back(payload); }
        std::vector<void*> payloads;
    } listener;
    auto& centre = orbisk::utils::CNotificationCenter::GetInstance();
    centre.AddObserver("Changed To 3D", &listener);
    // A photo, an identity 2D pan and zoom and an image aspect of 1.5 are set up, all of which
    // baking is expected to clear.
    model->SetBackgroundImage(new CBackgroundImage());
    view.GetViewDefinition()->Set2DPanZoom(true, 1.0, 0.0, 0.0);
    CCamera withAspect(Camera());
    withAspect.SetImageAspect(1.5);
    view.SetCamera(withAspect, 0.0);

    // Baking succeeds even though the 2D pan and zoom is the identity, since it is switched on.
    EXPECT_TRUE(view.Bake2DPanZoom(-1, -1));
    // The observer is removed before the checks so that it holds only what baking sent.
    centre.RemoveObserver("Changed To 3D", &listener);
    // Baking removes the photo and resets the image aspect to 0.
    EXPECT_EQ(model->GetBackgroundImage(), nullptr);
    EXPECT_EQ(Camera().GetImageAspect(), 0.0);
    EXPECT_TRUE(view.GetFrameState().modelFlag);
    // Exactly one notification is sent, and it carries the model.
    EXPECT_EQ(listener.payloads, std::vector<void*>{model});
}

TEST_F(CameraOperationsTest, CentringOnAPixelBringsWhatLiesThereToTheMiddle)
{
    AddSquare(CPoint3d(0, 0, 0), 5);
    for (const bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        SetCamera(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), perspective);
        // The point under pixel (20, 35) on the plane through the origin, which lies on the square
        // of half 5.
        const CPoint3d point = view.GetViewDefinition()->PickPointOnPlaneThrough(20, 35, CPoint3d());
        const int pixel[2] = {20, 35};
        view.CenterOnPixel(pixel);
        ExpectUnderPixel(point, 50, 50);
        // The direction is unchanged, so centring pans the camera rather than turning it.
        ExpectVector(CVector3d(Camera().GetDirection()), CVector3d(0, 0, -1));
    }
}
