// Picking through a real model view: faces and guides of the topology layer, a component
// instance, section planes and the drawing axes, hit by a point pick with an aperture or by a
// window, with hits ordered nearest first.

#include "view/PickHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentInstance.h"
#include "geometry/Line3d.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ZphCS.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"
#include "view/ZphView.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Viewport width and height in pixels. The fixture multiplies it by kPickUnitsPerPixel to get the
// camera's parallel height of 10 units.
constexpr int kPickViewSize = 100;
// The camera looks down from z = 100 in parallel projection, 10 units high: a pixel is 0.1
// units, and pixel (50, 50) lies over the origin.
constexpr double kEyeHeight = 100.0;
// Converts a pixel offset into model units. The aperture test places a guide 2.5 pixels off centre
// at x = 0.25.
constexpr double kPickUnitsPerPixel = 0.1;
// The pixel every point picker is aimed at. The pick ray runs straight down through the model
// origin.
const int kCentre[2] = {50, 50};
// The view definition's clipping range.
constexpr double kNear = 1.0;
// Before any transform is pushed, the picker's near and far parameters equal these two values.
// Under a placement scaled by 2 they halve.
constexpr double kFar = 10000.0;

// The depth of a model height under the camera: 0 at the near plane, 1 at the far plane.
double DepthOfHeight(double z)
{
    // Worked numbers: the roof at z = 5 gives (100 - 5 - 1) / 9999 = 94/9999, about 0.0094. A
    // point at z = -19900 gives 19999/9999, just over 2, which is past the far plane.
    return (kEyeHeight - z - kNear) / (kFar - kNear);
}

// The walk a component makes for the picker, over a list of entities and of instances with
// their contents: each entity's own pick, then a hit for what it reports picked (guides kept
// wherever they lie along the ray), the instances entered with their placement and path.
class PickWalk : public CDrawingElement {
public:
    // An instance, and the entities that are walked in its coordinates rather than in the model's.
    struct Placed {
        CComponentInstance* instance;
        std::vector<CDrawingElement*> contents;
    };

    std::vector<CDrawingElement*> entities;
    std::vector<Placed> instances;

    // Walks the top-level entities first, then each instance's contents. It returns 1 if anything
    // anywhere was hit. Each instance's pushes are popped in reverse order before the next
    // instance, so the picker's transform and path stacks are back at the model level afterwards.
    int PickInside(IPickHelper* picker) override
    {
        int result = WalkList(picker, entities);
        for (const Placed& placed : instances) {
            // The transform goes on before the path entity and comes off after it, so the hits
            // recorded inside see both the local ray and the instance in their path.
            picker->PushTransform(placed.instance->GetTransform(), false);
            picker->PushPathEntity(placed.instance);
            result |= WalkList(picker, placed.contents);
            picker->PopPathEntity();
            picker->PopTransform(false);
        }
        return result;
    }

private:
    // Only bit 1 of an entity's own answer adds a hit. The second argument to AddHit is true only
    // for construction lines and construction points.
    static int WalkList(IPickHelper* picker, const std::vector<CDrawingElement*>& list)
    {
        int result = 0;
        for (CDrawingElement* entity : list) {
            const int picked = entity->PickInside(picker);
            // An answer of 2, which a face cut away by a section plane gives, has bit 1 clear, so
            // it adds no hit and leaves result unchanged.
            if (!(picked & 1))
                continue;
            const int type = entity->GetEntityType();
            picker->AddHit(entity, type == kEntityConstructionLine || type == kEntityConstructionPoint,
                           false);
            result |= 1;
        }
        return result;
    }
};

class PickHelperTest : public ::testing::Test {
protected:
    // Sets up a top-down parallel view in which model x grows to the right and model y grows up
    // the viewport, because the up vector is +y.
    PickHelperTest()
    {
        model = new CZephyronModel();
        view.SetModel(model);
        model->Release();
        view.SetViewportRect(0, 0, kPickViewSize, kPickViewSize);
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, 0, kEyeHeight), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        camera.SetPerspective(false);
        camera.SetParallelHeight(kPickViewSize * kPickUnitsPerPixel);
        view.SetCamera(camera, 0.0);
        // X-ray is on by default so faces hide nothing, and the axes are off so an empty walk
        // picks nothing. The tests that need other settings change them.
        Options().SetXRay(true);
        Options().SetAxesShown(false);
    }

    CRenderingOptions& Options() { return *view.GetRenderingOptions(); }

    // A square facing up, in the model's root component.
    CFace* AddSquare(const CPoint3d& centre, double half)
    {
        // Corners lie at centre ± half in x and y, at the centre's height. With half = 2 at the
        // origin the square covers -2..2, which is pixels 30..70.
        return AddFace({{centre.x - half, centre.y - half, centre.z},
                        {centre.x + half, centre.y - half, centre.z},
                        {centre.x + half, centre.y + half, centre.z},
                        {centre.x - half, centre.y + half, centre.z}});
    }
    // A planar face with its edges, in the model's root component.
    CFace* AddFace(const std::vector<CPoint3d>& outline)
    {
        // Makes one vertex per outline point and one edge per side. The last edge goes back to the
        // first vertex, so four points give four edges in a closed loop.
        std::vector<CEdge*> edges;
        CVertex* first = new CVertex(outline.front());
        CVertex* start = first;
        for (size_t i = 1; i <= outline.size(); ++i) {
            // When i reaches outline.size() the loop reuses the first vertex instead of making a
            // new one, which closes the loop.
            CVertex* end = i < outline.size() ? new CVertex(outline[i]) : first;
            edges.push_back(new CEdge(start, end, false));
            start = end;
        }
        // The face's plane comes from the first three outline points, so those three must not lie
        // on one line.
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(),
                               CPlane3d(outline[0], outline[1], outline[2]));
        // The edges go into the root before the face that uses them.
        for (CEdge* edge : edges)
            model->GetRoot()->AddEntity(edge);
        model->GetRoot()->AddEntity(face);
        return face;
    }
    CConstructionLine* AddGuideLine(const CLine3d& line)
    {
        auto* guide = new CConstructionLine(line);
        model->GetRoot()->AddEntity(guide);
        return guide;
    }
    CConstructionPoint* AddGuidePoint(const CPoint3d& position)
    {
        auto* guide = new CConstructionPoint(position, position, false);
        model->GetRoot()->AddEntity(guide);
        return guide;
    }
    // Keeps the picker's hit order, so the tests that compare these vectors check the ordering as
    // well as the membership.
    std::vector<CEntity*> PickedEntities(const CPickHelper& picker)
    {
        std::vector<CEntity*> entities;
        for (int i = 0; i < picker.GetHitCount(); ++i)
            entities.push_back(picker.GetHit(i).GetEntity());
        return entities;
    }

    CZphView view;
    CZephyronModel* model = nullptr;
    // The element each test hands to Pick. Only what a test puts in its lists is walked, even
    // though the helpers add every entity to the model's root.
    PickWalk walk;
};

// The ground is at z = 0, a guide point at -3 and the roof at 5, all under the centre pixel. In
// X-ray all three come back nearest first. With opaque faces the roof alone remains and becomes
// the front face, hiding even the guide below it.
TEST_F(PickHelperTest, HitsComeNearestFirstAndAnOpaqueFaceHidesWhatLiesBehindIt)
{
    CFace* ground = AddSquare(CPoint3d(0, 0, 0), 2);
    CConstructionPoint* below = AddGuidePoint(CPoint3d(0, 0, -3));
    CFace* roof = AddSquare(CPoint3d(0, 0, 5), 2);
    walk.entities = {ground, below, roof};
    struct Case {
        bool xRay;
        std::vector<CEntity*> hits;
    };
    // Each case gives the X-ray setting and the hits expected, in order.
    const Case cases[] = {
        {true, {roof, ground, below}},
        {false, {roof}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xRay ? "X-ray" : "opaque faces");
        Options().SetXRay(c.xRay);
        // An aperture of 0 takes the default aperture, as the aperture test shows.
        CPickHelper picker(&view, kCentre, 0);
        EXPECT_EQ(picker.Pick(&walk), static_cast<int>(c.hits.size()));
        EXPECT_EQ(PickedEntities(picker), c.hits);
        EXPECT_EQ(picker.GetFrontFace(), c.xRay ? nullptr : roof);
        const PickHit& nearest = picker.GetHit(0);
        // A flat face under one pixel starts and ends at the same depth, so both depths equal the
        // roof's 94/9999.
        EXPECT_NEAR(nearest.nearDepth, DepthOfHeight(5), 1e-12);
        EXPECT_NEAR(nearest.farDepth, DepthOfHeight(5), 1e-12);
    }
}

// A face at z = 0 and an endless guide line along x at varying heights. The guide comes first when
// it lies on or above the face, and also 0.0005 below it. Half a unit below, the face comes first.
TEST_F(PickHelperTest, AGuideOnAFaceComesBeforeTheFaceEvenAHairBehindIt)
{
    CFace* face = AddSquare(CPoint3d(0, 0, 0), 2);
    struct Case {
        std::string name;
        double guideHeight;
        bool guideFirst;
    };
    // Each case gives the guide's height relative to the face and whether the guide should be the
    // first hit.
    const Case cases[] = {
        {"a hair below the face", -0.0005, true},
        {"on the face", 0.0, true},
        {"below the face", -0.5, false},
        {"above the face", 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds a fresh guide, and the walk lists only that one, so guides from earlier
        // cases are never picked.
        CConstructionLine* guide =
            AddGuideLine(CLine3d(CRay3d(CPoint3d(-5, 0, c.guideHeight), CUnitVector3d::XAxis()), true, true));
        walk.entities = {face, guide};
        CPickHelper picker(&view, kCentre, 0);
        ASSERT_EQ(picker.Pick(&walk), 2);
        const std::vector<CEntity*> expected =
            c.guideFirst ? std::vector<CEntity*>{guide, face} : std::vector<CEntity*>{face, guide};
        EXPECT_EQ(PickedEntities(picker), expected);
    }
}

// Under the pixel both faces start at height 0. The flat face ends there, while the ramp runs down
// toward z = -2 as x grows. With equal near depths the smaller far depth comes first, so the flat
// face is first.
TEST_F(PickHelperTest, HitsStartingAtOneDepthAreOrderedByWhereTheyEnd)
{
    // A ramp falling away from the pixel, and a flat face at the top of the ramp: both start
    // at height 0 under the aperture, the ramp reaches further down.
    CFace* ramp = AddFace({{0, -2, 0}, {2, -2, -2}, {2, 2, -2}, {0, 2, 0}});
    CFace* flat = AddSquare(CPoint3d(0, 0, 0), 2);
    walk.entities = {ramp, flat};
    CPickHelper picker(&view, kCentre, 0);
    ASSERT_EQ(picker.Pick(&walk), 2);
    EXPECT_EQ(PickedEntities(picker), (std::vector<CEntity*>{flat, ramp}));
    EXPECT_NEAR(picker.GetHit(1).nearDepth, picker.GetHit(0).nearDepth, 1e-12);
    EXPECT_GT(picker.GetHit(1).farDepth, picker.GetHit(0).farDepth);
}

TEST_F(PickHelperTest, GuidesBeyondTheFarPlaneAreStillHitButOtherEntitiesAreNot)
{
    // beyond = 100 - 20000 = -19900, which gives a depth of about 2, twice the distance to the far
    // plane.
    const double beyond = kEyeHeight - 2 * kFar;
    CFace* farFace = AddSquare(CPoint3d(0, 0, beyond), 2);
    CConstructionPoint* farGuide = AddGuidePoint(CPoint3d(0, 0, beyond));
    walk.entities = {farFace, farGuide};
    CPickHelper picker(&view, kCentre, 0);
    // The face at that depth is dropped, but the guide at the same spot is kept with its true
    // depth greater than 1.
    ASSERT_EQ(picker.Pick(&walk), 1);
    EXPECT_EQ(picker.GetHit(0).GetEntity(), farGuide);
    EXPECT_NEAR(picker.GetHit(0).nearDepth, DepthOfHeight(beyond), 1e-12);
    EXPECT_GT(picker.GetHit(0).nearDepth, 1.0);
}

// A pick answers 1 for a hit, 2 for something under the cursor that the section plane cuts away,
// and 0 for a miss. The plane is pushed after the picker is made and still counts, so the picker
// consults the view's planes when it picks.
TEST_F(PickHelperTest, WhatSectionPlanesCutAwayAnswersTwo)
{
    // Keeps what lies above z = 1.
    CSectionPlane section;
    section.SetPlane(CPlane3d(CPoint3d(0, 0, 1), CUnitVector3d::ZAxis()));
    CPickHelper picker(&view, kCentre, 0);
    view.PushSectionPlane(&section, false);

    struct PointCase {
        CPoint3d point;
        int answer;
    };
    // Cases: a point at z = 3 under the pixel is hit. A point at z = -3 is below the kept side and
    // is cut away. A point 4 units off, which is 40 pixels, is missed.
    const PointCase points[] = {{{0, 0, 3}, 1}, {{0, 0, -3}, 2}, {{4, 0, 3}, 0}};
    for (const PointCase& c : points)
        EXPECT_EQ(picker.PickPoint(c.point), c.answer)
            << "point at (" << c.point.x << ", " << c.point.z << ")";
    struct SegmentCase {
        CPoint3d a;
        CPoint3d b;
        int answer;
    };
    // Cases: a vertical segment from -5 to 5 is hit because its upper part is kept. A segment
    // lying wholly below z = 1 is cut away. A segment at z = 3 through the centre is hit. A
    // segment at x = 3..5 never comes under the pixel.
    const SegmentCase segments[] = {{{0, 0, -5}, {0, 0, 5}, 1},
                                    {{-1, 0, -1}, {1, 0, -2}, 2},
                                    {{-1, 0, 3}, {1, 0, 3}, 1},
                                    {{3, 0, 3}, {5, 0, 3}, 0}};
    for (const SegmentCase& c : segments)
        EXPECT_EQ(picker.PickSegment(c.a, c.b), c.answer) << "segment at height " << c.a.z;

    CFace* low = AddSquare(CPoint3d(0, 0, 0), 2);
    CFace* high = AddSquare(CPoint3d(0, 0, 3), 2);
    // The low face, at z = 0, answers 2 on its own, and PickWalk therefore records no hit for it.
    EXPECT_EQ(low->PickInside(&picker), 2);
    walk.entities = {low, high};
    EXPECT_EQ(picker.Pick(&walk), 1);
    EXPECT_EQ(picker.GetHit(0).GetEntity(), high);

    // With the planes switched off nothing is cut away.
    view.SetDrawFlags(true);
    // The point that answered 2 above now answers 1.
    EXPECT_EQ(picker.PickPoint(CPoint3d(0, 0, -3)), 1);
    EXPECT_EQ(picker.Pick(&walk), 2);
    view.SetDrawFlags(false);
    // The pop matches the push above, so the view's section-plane stack is left as it was found.
    view.PopSectionPlane(false);
}

// An aperture of 4 takes a guide 1.5 pixels off but not one 2.5 off, so it reaches half its size
// each way. 12 still takes 5.5 pixels. Zero and negative apertures take kDefaultAperture, which
// here reaches 2.5 pixels but not 3.5.
TEST_F(PickHelperTest, TheApertureIsASquareOfPixelsAroundThePixel)
{
    struct Case {
        int aperture;
        double offsetPixels;
        bool picked;
    };
    const Case cases[] = {
        {0, 2.5, true}, {0, 3.5, false}, {-4, 2.5, true}, {4, 1.5, true}, {4, 2.5, false}, {12, 5.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "aperture " << c.aperture << ", " << c.offsetPixels << " pixels off");
        // The offset runs along model x. For example, 3.5 pixels puts the guide at x = 0.35.
        CConstructionPoint* guide = AddGuidePoint(CPoint3d(c.offsetPixels * kPickUnitsPerPixel, 0, 0));
        walk.entities = {guide};
        CPickHelper picker(&view, kCentre, c.aperture);
        EXPECT_EQ(picker.GetApertureSize(), c.aperture > 0 ? c.aperture : CPickHelper::kDefaultAperture);
        EXPECT_EQ(picker.Pick(&walk), c.picked ? 1 : 0);
    }
}

// In window mode only what lies wholly inside the window counts. In crossing mode anything that
// reaches into the window counts. Window picks report a near depth of 0.
TEST_F(PickHelperTest, AWindowPicksWhatLiesInsideOrAlsoWhatCrossesIt)
{
    // The square spans pixels 30 to 70 both ways.
    CFace* face = AddSquare(CPoint3d(0, 0, 0), 2);
    walk.entities = {face};
    struct Case {
        std::string name;
        int a[2];
        int b[2];
        int mode;
        int hits;
    };
    // A window from 50 to 75 across covers only the right half of the square's 30..70, so it picks
    // the square only in crossing mode. The window at 80..95 misses the square entirely.
    const Case cases[] = {
        {"around it", {25, 75}, {75, 25}, IPickHelper::kWindowPick, 1},
        {"over half of it", {50, 25}, {75, 75}, IPickHelper::kWindowPick, 0},
        {"crossing half of it", {50, 25}, {75, 75}, IPickHelper::kCrossingPick, 1},
        {"crossing nothing", {80, 80}, {95, 95}, IPickHelper::kCrossingPick, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPickHelper picker;
        picker.SetupWindow(&view, c.a, c.b, c.mode);
        EXPECT_EQ(picker.GetPickMode(), c.mode);
        ASSERT_EQ(picker.Pick(&walk), c.hits);
        if (c.hits > 0) {
            EXPECT_EQ(picker.GetHit(0).nearDepth, 0.0) << "window picks measure no depth";
        }
    }
}

// A window whose two corners are the same pixel grows half a pixel each way, so pixel (20, 30)
// becomes 19.5..20.5 by 29.5..30.5.
TEST_F(PickHelperTest, ASingleClickWindowSpansOnePixel)
{
    const int click[2] = {20, 30};
    CPickHelper picker;
    picker.SetupWindow(&view, click, click, IPickHelper::kWindowPick);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    picker.GetWindow(x0, x1, y0, y1);
    EXPECT_EQ(x0, 19.5);
    EXPECT_EQ(x1, 20.5);
    EXPECT_EQ(y0, 29.5);
    EXPECT_EQ(y1, 30.5);
}

// The window covers pixels 25..75, which is -2.5..2.5 units. A segment from -1 to 1 fits inside
// it. A ray that starts at -1 and runs on, or a line with no ends at all, cannot have both ends
// inside, so neither counts.
TEST_F(PickHelperTest, InAWindowALineCountsOnlyWhenBothItsEndsAreInside)
{
    const int a[2] = {25, 25};
    const int b[2] = {75, 75};
    CPickHelper window;
    window.SetupWindow(&view, a, b, IPickHelper::kWindowPick);
    const CRay3d across(CPoint3d(-1, 0, 0), CUnitVector3d::XAxis());
    EXPECT_EQ(window.PickLine(CLine3d(CPoint3d(-1, 0, 0), CPoint3d(1, 0, 0))), 1);
    // From these cases, the first flag of CLine3d leaves the line unbounded behind the ray's
    // origin and the second leaves it unbounded ahead.
    EXPECT_EQ(window.PickLine(CLine3d(across, false, true)), 0) << "a ray from inside";
    EXPECT_EQ(window.PickLine(CLine3d(across, true, true)), 0) << "unbounded both ways";

    // Under the cursor a ray counts from where it starts.
    CPickHelper point(&view, kCentre, 0);
    // Starting at x = -5 and running along +x, the ray passes over the origin. Starting at x = 1
    // it only counts when it points back along -x.
    EXPECT_EQ(point.PickLine(CLine3d(CRay3d(CPoint3d(-5, 0, 0), CUnitVector3d::XAxis()), false, true)), 1);
    EXPECT_EQ(point.PickLine(CLine3d(CRay3d(CPoint3d(1, 0, 0), CUnitVector3d::XAxis()), false, true)), 0);
    EXPECT_EQ(point.PickLine(CLine3d(CRay3d(CPoint3d(1, 0, 0), -CUnitVector3d::XAxis()), false, true)), 1);
}

// Checks that the picker converts the ray and its near and far limits into each pushed placement.
// Every push halves them under a scale of 2, and popping restores the model's values.
TEST_F(PickHelperTest, AnInstanceCarriesTheRayAndTheDepthLimitsIntoItsCoordinates)
{
    // Twice the size, lifted by 3.
    CTransform3d placement;
    placement.SetUniformScale(2.0);
    CTransform3d lift;
    lift.SetTranslation(CVector3d(0, 0, 3));
    // Multiplying lift * placement scales by 2 first and then lifts by 3, so a local point (0, 0,
    // 0) lands at (0, 0, 3).
    placement = lift * placement;

    CPickHelper picker(&view, kCentre, 0);
    // Before any push, the near and far parameters equal the view's clipping range.
    EXPECT_DOUBLE_EQ(picker.GetNearParameter(), kNear);
    EXPECT_DOUBLE_EQ(picker.GetFarParameter(), kFar);
    picker.PushTransform(placement, false);
    // The near plane at height 99 is at local height 48, half a unit below the local eye.
    EXPECT_NEAR(picker.GetLocalRay().origin.z, (kEyeHeight - 3) / 2, 1e-12);
    EXPECT_NEAR(picker.GetNearParameter(), kNear / 2, 1e-12);
    EXPECT_NEAR(picker.GetFarParameter(), kFar / 2, 1e-9);
    picker.PushTransform(placement, false);
    // A second push gives 1/4, not 1/2 again, because each level measures from the model ray.
    EXPECT_NEAR(picker.GetNearParameter(), kNear / 4, 1e-12) << "measured from the model ray at every level";
    EXPECT_NEAR(picker.GetFarParameter(), kFar / 4, 1e-9);
    picker.PopTransform(false);
    picker.PopTransform(false);
    EXPECT_EQ(picker.GetNearParameter(), kNear);
    EXPECT_EQ(picker.GetLocalRay().origin, picker.GetPickRay().origin);

    // A unit square placed by the instance covers -2..2 at height 3.
    auto* instance = new CComponentInstance();
    instance->SetTransform(placement);
    model->GetRoot()->AddEntity(instance);
    CFace* inside = AddSquare(CPoint3d(0, 0, 0), 1);
    // The ground covers -0.5..3.5 in x at z = 0, so the origin lies under both faces.
    CFace* ground = AddSquare(CPoint3d(1.5, 0, 0), 2);
    walk.entities = {ground};
    walk.instances = {{instance, {inside}}};
    // The inner face, lifted to model height 3, comes first with depth 96/9999 measured in model
    // terms. The ground comes second.
    ASSERT_EQ(picker.Pick(&walk), 2);
    EXPECT_EQ(picker.GetHit(0).path, std::vector<CEntity*>{instance})
        << "the outermost instance stands for it";
    EXPECT_NEAR(picker.GetHit(0).nearDepth, DepthOfHeight(3), 1e-12);
    EXPECT_EQ(picker.GetHit(1).path, std::vector<CEntity*>{ground});

    // With full paths on, a hit's path runs from the outermost instance down to the entity itself.
    picker.SetFullPath(true);
    ASSERT_EQ(picker.Pick(&walk), 2);
    EXPECT_EQ(picker.GetHit(0).path, (std::vector<CEntity*>{instance, inside}));
    EXPECT_NEAR(picker.GetHit(0).nearDepth, DepthOfHeight(3), 1e-12);
}

// The walk is empty in this test, so the one hit when the axes are shown must come from the picker
// itself and not from the walk.
TEST_F(PickHelperTest, TheDrawingAxesAreHitWhereverTheyLieWhenShown)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "axes shown" : "axes hidden");
        Options().SetAxesShown(shown);
        CPickHelper picker(&view, kCentre, 0);
        ASSERT_EQ(picker.Pick(&walk), shown ? 1 : 0);
        if (shown) {
            EXPECT_EQ(picker.GetHit(0).GetEntity(), static_cast<CEntity*>(model->GetDrawingAxes()));
        }
    }
}

// While a picker exists the view holds its pick volume as a geometry filter. A second picker
// replaces the first picker's volume rather than stacking on it. Once both pickers are gone, the
// view has no filter left.
TEST_F(PickHelperTest, ThePickVolumeLivesAsLongAsThePicker)
{
    {
        CPickHelper picker(&view, kCentre, 0);
        EXPECT_NE(view.GetGeometryFilter(), nullptr);
        CPickHelper second(&view, kCentre, 10);
        EXPECT_EQ(view.GetFilterDepth(), 1) << "a new pick volume replaces the one before";
    }
    EXPECT_EQ(view.GetGeometryFilter(), nullptr);

    // A picker made without a view picks nothing and reports zero near and far parameters.
    // DistanceToFilterPlane answers 0.001.
    CPickHelper unattached;
    EXPECT_EQ(unattached.Pick(&walk), 0);
    EXPECT_EQ(unattached.PickPoint(CPoint3d()), 0) << "no pick volume";
    EXPECT_EQ(unattached.DistanceToFilterPlane(CPoint3d(), 0), 0.001);
    EXPECT_EQ(unattached.GetNearParameter(), 0.0);
    EXPECT_EQ(unattached.GetFarParameter(), 0.0);
}

}  // namespace
