// Section planes: their record, the plane setter, bounds, the rectangle kept around their
// component's extent, picks in every mode, the active-plane bookkeeping, visibility and colours
// through a view's options, and the check.

#include <memory>

#include "components/Component.h"
#include "database/ISectionPlaneDisplayOptions.h"
#include "database/ISectionPlaneHolder.h"
#include "database/UndoManager.h"
#include "geometry/Transform3d.h"
#include "tests/topology/ContentsTestSupport.h"
#include "topology/SectionPlane.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::utils::CColor;

namespace {

// The cut colour that SectionOptions hands out, which the active plane takes as its default
// colour.
constexpr CColor kCutColor{200, 0, 50};

// A component with fixed bounds that keeps its active section plane where the tests set it.
class BoundedComponent : public CComponent {
public:
    CBoundingBox3d GetBounds() const override { return bounds; }
    // While the bounds are empty, nothing is added, so an empty owner leaves the caller's box as
    // it was.
    void AddBounds(CBoundingBox3d& box) const override
    {
        if (!bounds.IsEmpty()) {
            box.Add(bounds.GetCorner(0));
            box.Add(bounds.GetCorner(7));
        }
    }
    // Tests make a plane active by setting the active field directly; these two overrides only
    // read and write that field.
    CDrawingElement* GetActiveSectionPlane() const override { return active; }
    void SetActiveSectionPlane(CDrawingElement* plane) override { active = plane; }

    CBoundingBox3d bounds;
    CDrawingElement* active = nullptr;
};

class SectionOptions : public TestEdgeOptions, public ISectionPlaneDisplayOptions {
public:
    // Tests change the display field to show or hide planes and cuts.
    int32_t GetSectionDisplay() const override { return display; }
    CColor GetInactiveSectionColor() const override { return {1, 1, 1}; }
    CColor GetActiveSectionColor() const override { return {2, 2, 2}; }
    CColor GetSectionCutColor() const override { return kCutColor; }
    int32_t GetSectionCutWidth() const override { return 3; }
    CColor GetSectionPlaneFillColor() const override { return {3, 3, 3, 3}; }
    // Both planes and cuts are shown until a test changes this.
    int display = kPlanesShown | kCutsShown;
};

// 100 pixels are one model unit everywhere.
class ScaledView : public RecordingView {
public:
    // At this scale, 50 pixels are 0.5 model units and 10 pixels are 0.1.
    double PixelsToModel(int pixels, const CPoint3d&) override { return pixels / 100.0; }
};

class SectionPlaneTest : public ContentsTest {
protected:
    // A plane of the owner component.
    CSectionPlane* NewPlane(const CPlane3d& plane)
    {
        auto* section = new CSectionPlane;
        section->SetPlane(plane);
        // The owner becomes the plane's parent, and the tests below use its bounds for the
        // rectangle and its active field for IsActive.
        section->SetParent(owner);
        return section;
    }

    // Made unrecorded, with the relationship map the component makes: the test owns both.
    static BoundedComponent* NewOwner()
    {
        CSuspendUndo unrecorded;
        return new BoundedComponent;
    }

    // This member is declared before owner, so it is initialised first and owner can be taken from
    // it. The component is deleted when the fixture is.
    std::unique_ptr<BoundedComponent> ownerHolder{NewOwner()};
    BoundedComponent* owner = ownerHolder.get();
    ContentsRecords records;
};

TEST_F(SectionPlaneTest, ARecordReadsItsPlaneNormalised)
{
    // The stored normal (0, 0, 2) has length 2, so dividing by that length gives (0, 0, 1, -2).
    const double stored[4] = {0, 0, 2, -4};
    ElementFields hidden;
    hidden.hidden = true;
    auto* plane = Read<CSectionPlane>(records, records.SectionPlane(hidden, stored));
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(plane->GetPlane().IsEqual({0, 0, 1, -2}, true, 1e-12)) << "the normal (0, 0, 2) halves d";
    EXPECT_TRUE(plane->GetFlags() & CDrawingElement::kHidden);
    EXPECT_EQ(plane->GetEntityType(), 31);
    EXPECT_TRUE(plane->GetRect().IsEmpty()) << "the rectangle is not stored";
}

TEST_F(SectionPlaneTest, APlaneCopiesThroughTheArchive)
{
    CSectionPlane* copy = CopyThroughArchive(NewPlane({0, 1, 0, -3}));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetPlane().IsEqual({0, 1, 0, -3}, true, 1e-12));
}

TEST_F(SectionPlaneTest, MovingAPlaneToAnEqualPlaneRecordsNoChange)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, -1});
    ChangeCounter counter(plane);
    // This d is within the tolerance of -1, so nothing changes and d stays -1. An identity
    // transform records no change either.
    plane->SetPlane({0, 0, 1, -1.0005});
    plane->Transform(CTransform3d());
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(plane->GetPlane().d, -1.0);

    // A difference of 0.002 exceeds the tolerance and counts as one change.
    plane->SetPlane({0, 0, 1, -1.002});
    EXPECT_EQ(counter.changes, 1);
    CTransform3d lift;
    lift.SetTranslation({0, 0, 1});
    // Lifting the plane z = 1.002 by one unit gives z = 2.002, which is d = -2.002 and a second
    // change.
    plane->Transform(lift);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_NEAR(plane->GetPlane().d, -2.002, 1e-9);
}

TEST_F(SectionPlaneTest, APlaneBoundsThePointOfItNearestTheCentreOfTheBox)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, -1});
    CBoundingBox3d empty;
    // An empty box has its centre at the origin, which the plane z = 1 projects to (0, 0, 1).
    plane->AddBounds(empty);
    EXPECT_TRUE(empty.GetCenter().IsEqual({0, 0, 1}, 1e-12)) << "the origin projected";

    CBoundingBox3d box;
    box.Add(CPoint3d(2, 2, 4));
    box.Add(CPoint3d(4, 4, 6));
    plane->AddBounds(box);
    EXPECT_EQ(box.z.min, 1.0) << "the centre (3, 3, 5) projected to (3, 3, 1)";

    CBoundingBox3d moved;
    moved.Add(CPoint3d(3, 3, 5));
    CTransform3d lift;
    lift.SetTranslation({0, 0, 2});
    // Lifted by 2, the plane lies at z = 3. The box's centre (3, 3, 5) is projected to (3, 3, 3),
    // which sets the z min to 3.
    plane->AddBoundsTransformed(lift, moved);
    EXPECT_EQ(moved.z.min, 3.0);
}

TEST_F(SectionPlaneTest, TheRectangleCoversTheComponentsExtentInThePlane)
{
    owner->bounds.Add(CPoint3d(0, 0, 0));
    owner->bounds.Add(CPoint3d(2, 4, 6));
    CSectionPlane* plane = NewPlane({0, 0, 1, -1});
    // The owner spans x 0 to 2 and y 0 to 4, and the rectangle in the plane z = 1 spans the same.
    plane->UpdateRect();
    const CBoundingBox2d& rect = plane->GetRect();
    EXPECT_NEAR(rect.x.min, 0.0, 1e-12);
    EXPECT_NEAR(rect.x.max, 2.0, 1e-12);
    EXPECT_NEAR(rect.y.min, 0.0, 1e-12);
    EXPECT_NEAR(rect.y.max, 4.0, 1e-12);

    // With no view, the sides sum to 2 + 4 = 6 and a twentieth of that is 0.3. x therefore grows
    // to -0.3 to 2.3 and y to -0.3 to 4.3.
    const CBoundingBox2d grown = CSectionPlane::GrowRect(rect, nullptr, plane->GetPlaneFrame());
    EXPECT_NEAR(grown.x.min, -0.3, 1e-12) << "a twentieth of the sides' sum at each end";
    EXPECT_NEAR(grown.y.max, 4.3, 1e-12);

    // The copy keeps the plane but not the rectangle. The test owns the copy and deletes it.
    auto* copy = static_cast<CSectionPlane*>(plane->CreateCopy());
    EXPECT_TRUE(copy->GetRect().IsEmpty());
    EXPECT_TRUE(copy->GetPlane().IsEqual(plane->GetPlane(), true, 1e-12));
    delete copy;
}

TEST_F(SectionPlaneTest, InAnEmptyComponentTheRectangleGrowsFromAPointTo110PixelsEachSide)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, -1});
    // With an empty owner, the rectangle is just the point the plane holds.
    plane->UpdateRect();
    EXPECT_EQ(plane->GetRect().x.GetLength(), 0.0) << "a single point";
    ScaledView view;
    // At 100 pixels a unit, 50 pixels add 0.5 and a further 10 pixels add 0.1, which gives 0.6 on
    // each side of the point.
    const CBoundingBox2d grown = CSectionPlane::GrowRect(plane->GetRect(), &view, plane->GetPlaneFrame());
    EXPECT_NEAR(grown.x.min, -0.6, 1e-12) << "50 pixels, then another 10";
    EXPECT_NEAR(grown.x.max, 0.6, 1e-12);
    EXPECT_NEAR(grown.y.min, -0.6, 1e-12);
}

TEST_F(SectionPlaneTest, AnyRayThatMeetsThePlaneHitsItAtItsDistance)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, -1});
    RecordingPicker picker;
    // The owner is empty, so the rectangle is a single point. The ray still hits the plane z = 1,
    // four units below its start at z = 5.
    picker.ray = CRay3d({50, 50, 5}, CUnitVector3d(0, 0, -1));
    double depth = 0, distance = 0;
    ASSERT_TRUE(plane->Pick(&picker, depth, distance)) << "far outside the rectangle";
    EXPECT_NEAR(depth, 4.0, 1e-12);
    EXPECT_EQ(depth, distance);
    // A ray along x never meets the plane z = 1.
    picker.ray = CRay3d({0, 0, 5}, CUnitVector3d::XAxis());
    EXPECT_FALSE(plane->Pick(&picker, depth, distance)) << "parallel";
}

TEST_F(SectionPlaneTest, APointPickHitsTheRectangleAndTellsWhetherASideWasHit)
{
    owner->bounds.Add(CPoint3d(0, 0, 0));
    owner->bounds.Add(CPoint3d(10, 10, 10));
    // The owner spans 0 to 10 on each axis. Its sides sum to 20, so a twentieth, 1, is added at
    // each end, which gives -1 to 11.
    CSectionPlane* plane = NewPlane({0, 0, 1, -5});  // the grown rectangle spans -1 to 11
    RecordingPicker picker;
    struct Case {
        CPoint3d from;
        int result;
        std::vector<int> tags;
    };
    // A hit inside the rectangle is tagged 2 and a hit on a side is tagged 1. A miss adds no tag.
    const Case cases[] = {
        {{5, 5, 20}, 1, {2}},   // inside
        {{11, 5, 20}, 1, {1}},  // on a side
        {{30, 30, 20}, 0, {}},  // outside
    };
    for (const Case& c : cases) {
        picker.tags.clear();
        picker.ray = CRay3d(c.from, CUnitVector3d(0, 0, -1));
        EXPECT_EQ(plane->PickInside(&picker), c.result) << c.from.x;
        EXPECT_EQ(picker.tags, c.tags) << c.from.x;
    }
    // For an invisible picker, this pick returns 2.
    picker.visible = false;
    EXPECT_EQ(plane->PickInside(&picker), 2);
}

TEST_F(SectionPlaneTest, OtherActivePlanesHideWhatTheyCutAwayOfTheRectangle)
{
    owner->bounds.Add(CPoint3d(0, 0, 0));
    owner->bounds.Add(CPoint3d(10, 10, 10));
    CSectionPlane* plane = NewPlane({0, 0, 1, -5});
    RecordingPicker picker;
    picker.planes.Push(NewPlane({1, 0, 0, -5}));  // keeps x above 5
    const struct {
        double x;
        int result;
    } cases[] = {{7, 1}, {5, 1}, {3, 0}};
    for (const auto& c : cases) {
        picker.ray = CRay3d({c.x, 5, 20}, CUnitVector3d(0, 0, -1));
        EXPECT_EQ(plane->PickInside(&picker), c.result) << c.x;
    }

    // With an active plane lying in this plane, even in reverse, the pick returns 2.
    picker.planes.Push(NewPlane({0, 0, -1, 5}));  // the plane itself, reversed
    picker.ray = CRay3d({7, 5, 20}, CUnitVector3d(0, 0, -1));
    EXPECT_EQ(plane->PickInside(&picker), 2) << "a plane lying in an active one";
}

TEST_F(SectionPlaneTest, WindowPicksWantTheWholeRectangleAndTheExtentsWalkTakesItsCorners)
{
    owner->bounds.Add(CPoint3d(0, 0, 0));
    owner->bounds.Add(CPoint3d(10, 10, 10));
    CSectionPlane* plane = NewPlane({0, 0, 1, -5});
    RecordingPicker picker;
    picker.mode = IPickHelper::kWindowPick;
    picker.window.Add(CPoint3d(-2, -2, 0));
    picker.window.Add(CPoint3d(12, 12, 10));
    // The window spans -2 to 12, which holds the whole grown rectangle, -1 to 11 at z = 5.
    EXPECT_EQ(plane->PickInside(&picker), 1);
    picker.window = {};
    picker.window.Add(CPoint3d(-2, -2, 0));
    picker.window.Add(CPoint3d(5, 12, 10));
    // The window now stops at x = 5, halfway across the rectangle, so the plane is not picked.
    EXPECT_EQ(plane->PickInside(&picker), 0);

    picker.mode = IPickHelper::kExtentsWalk;
    picker.points.clear();
    plane->PickInside(&picker);
    ASSERT_EQ(picker.points.size(), 4u);
    // The walk gives the rectangle's four corners. The first corner and the third lie diagonally
    // opposite each other.
    EXPECT_TRUE(picker.points[0].IsEqual({-1, -1, 5}, 1e-9));
    EXPECT_TRUE(picker.points[2].IsEqual({11, 11, 5}, 1e-9));

    // Cut by another plane that keeps x above 5: the kept parts of the sides.
    auto* cutter = NewPlane({1, 0, 0, -5});
    picker.planes.Push(cutter);
    picker.points.clear();
    plane->PickInside(&picker);
    // The side at x = -1 is cut away and the two sides along x are shortened to start at x = 5.
    // That leaves three sides, each with two end points.
    ASSERT_EQ(picker.points.size(), 6u) << "three sides survive the cut";
    for (const CPoint3d& point : picker.points)
        EXPECT_GE(point.x, 5.0 - 1e-9);
}

TEST_F(SectionPlaneTest, TheActivePlaneShowsItsCutWhenTheOptionsShowCuts)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, 0});
    SectionOptions options;
    RecordingView view;
    view.options = &options;
    EXPECT_FALSE(plane->IsActive());
    // The plane becomes active once the owner's active field points to it.
    owner->active = plane;
    EXPECT_TRUE(plane->IsActive());
    EXPECT_TRUE(plane->IsActiveCut(&view));
    options.display = ISectionPlaneDisplayOptions::kPlanesShown;
    // With cuts hidden, the active plane shows no cut, yet its default colour is still the cut
    // colour.
    EXPECT_FALSE(plane->IsActiveCut(&view));
    EXPECT_EQ(plane->GetDefaultColor(&options), kCutColor);
}

TEST_F(SectionPlaneTest, PlanesShowWhenTheOptionsShowThemOrWhenSelected)
{
    CSectionPlane* plane = NewPlane({0, 0, 1, 0});
    SectionOptions options;
    RecordingView view;
    view.options = &options;
    EXPECT_TRUE(plane->IsVisible(&view));
    options.display = ISectionPlaneDisplayOptions::kCutsShown;
    // Once planes are hidden, an unselected plane is not visible. Selecting it makes it visible
    // again.
    EXPECT_FALSE(plane->IsVisible(&view));
    plane->SetSelectedFlag(true);
    EXPECT_TRUE(plane->IsVisible(&view));
}

TEST_F(SectionPlaneTest, ErasingTheModelsActivePlaneLeavesNoActivePlane)
{
    CComponent* root = model.GetRoot();
    auto* plane = new CSectionPlane;
    root->Add(plane);
    model.SetActiveSectionPlane(plane);
    ASSERT_EQ(model.GetActiveSectionPlane(), plane);
    // Erasing the active plane also clears the model's active plane and leaves the root's entity
    // list empty.
    EXPECT_TRUE(plane->EraseFrom(root));
    EXPECT_EQ(model.GetActiveSectionPlane(), nullptr);
    EXPECT_TRUE(root->GetEntityList().empty());
}

TEST_F(SectionPlaneTest, TheCheckReportsANonFinitePlane)
{
    CValidityCheckScope checking;
    CSectionPlane* plane = NewPlane({0, 0, 1, 0});
    EXPECT_EQ(plane->CheckValidity(kValidityCheck, nullptr), 0);
    CSectionPlane* broken = NewPlane({0, 0, 1, kNaN});
    // A NaN in d makes the check return 2 and report the plane.
    EXPECT_EQ(broken->CheckValidity(kValidityCheck, nullptr), 2);
    EXPECT_NE(Report().find(L"The plane for"), std::wstring::npos);
}

}  // namespace

namespace {

// The section planes of a drawing sink: the software tests that cut picked geometry.
class SectionPlaneStackTest : public SectionPlaneTest {
protected:
    // Keeps z above the height.
    CSectionPlane* Above(double height) { return NewPlane({0, 0, 1, -height}); }

    CSectionPlaneStack stack;
};

TEST_F(SectionPlaneStackTest, APointWithinTheToleranceBehindAPlaneIsStillVisible)
{
    stack.Push(Above(0));
    const struct {
        double z;
        bool visible;
    } cases[] = {{1, true}, {0, true}, {-0.0009, true}, {-0.001, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(stack.IsPointVisible({5, 5, c.z}), c.visible) << c.z;
}

TEST_F(SectionPlaneStackTest, SegmentsAndLinesKeepThePartOnTheKeptSide)
{
    stack.Push(Above(1));
    CPoint3d a(0, 0, 0), b(0, 0, 4);
    // The segment from z = 0 to z = 4 loses the part below z = 1, so only its lower end moves.
    ASSERT_TRUE(stack.ClipSegment(a, b));
    EXPECT_TRUE(a.IsEqual({0, 0, 1}, 1e-9));
    EXPECT_TRUE(b.IsEqual({0, 0, 4}, 1e-9));

    CPoint3d c(0, 0, 0), d(0, 0, 0.5);
    EXPECT_FALSE(stack.ClipSegment(c, d)) << "wholly behind";
    CPoint3d e(0, 0, 2), f(0, 0, 2.0005);
    // The surviving piece is only 0.0005 long, shorter than the tolerance, so it is discarded.
    EXPECT_FALSE(stack.ClipSegment(e, f)) << "shorter than the tolerance";

    orbisk::geometry::CLine3d line;  // the whole z axis
    ASSERT_TRUE(stack.ClipLine(line));
    // The line's start is moved to z = 1, and the line keeps no end above it.
    EXPECT_NEAR(line.t0, 1.0, 1e-9);
    EXPECT_FALSE(line.HasEnd());

    stack.SetSwitchedOff(true);
    CPoint3d g(0, 0, 0), h(0, 0, 0.5);
    // When the stack is switched off, every segment passes uncut, every point is visible and no
    // plane is coplanar.
    EXPECT_TRUE(stack.ClipSegment(g, h));
    EXPECT_TRUE(g.IsEqual({0, 0, 0}, 1e-12)) << "switched off, nothing is cut";
    EXPECT_TRUE(stack.IsPointVisible({0, 0, -9}));
    EXPECT_EQ(stack.GetCoplanarMask({0, 0, 1, -1}), 0u);
}

TEST_F(SectionPlaneStackTest, EnteredInstancesSeeThePlanesInTheirOwnCoordinates)
{
    stack.Push(Above(1));
    CTransform3d up;
    up.SetTranslation({0, 0, 10});
    stack.PushTransform(up);
    stack.PushTransform(up);
    // Two lifts of 10 put local z = -18.5 at model z = 1.5, which is above the plane. Local z =
    // -19.5 is at model z = 0.5, which is below it.
    EXPECT_TRUE(stack.IsPointVisible({0, 0, -18.5})) << "two levels up: z = 1.5 in model coordinates";
    EXPECT_FALSE(stack.IsPointVisible({0, 0, -19.5}));
    stack.PopTransform();
    // After one pop, only one lift of 10 remains: -9 is at model z = 1, on the plane, while -9.5
    // is at model z = 0.5, below it.
    EXPECT_TRUE(stack.IsPointVisible({0, 0, -9}));
    EXPECT_FALSE(stack.IsPointVisible({0, 0, -9.5}));
    stack.PopTransform();
    // With both transforms popped, the stored plane is seen as it was pushed.
    EXPECT_TRUE(stack.GetCurrentPlane(0).IsEqual({0, 0, 1, -1}, true, 1e-12));
}

TEST_F(SectionPlaneStackTest, MasksCoverTheFirstSixPlanesOnly)
{
    for (int i = 0; i < 7; ++i)
        stack.Push(Above(1));
    // There are seven planes, but only six bits are set, and the reversed plane counts as
    // coplanar.
    EXPECT_EQ(stack.GetCoplanarMask({0, 0, -1, 1}), 0x3Fu) << "either orientation";
    // The normal (0, 0, 1) through a point at z = 1 matches every plane, while the same normal at
    // z = 2 matches none.
    EXPECT_EQ(stack.GetContainingMask({0, 0, 1}, {5, 5, 1}), 0x3Fu);
    EXPECT_EQ(stack.GetContainingMask({0, 0, 1}, {5, 5, 2}), 0u);
    stack.Pop();
    stack.Pop();
    // Popping two planes leaves five, so five bits remain.
    EXPECT_EQ(stack.GetCoplanarMask({0, 0, 1, -1}), 0x1Fu);
    while (!stack.IsEmpty())
        stack.Pop();
    // Popping an empty stack leaves its count at 0.
    stack.Pop();
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(SectionPlaneStackTest, APolygonIsClippedByEveryPlaneInTurn)
{
    std::vector<CPoint3d> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // With no planes, the polygon passes through unchanged.
    EXPECT_TRUE(stack.ClipPointPolygon(square)) << "no planes";
    EXPECT_EQ(square.size(), 4u);
    stack.Push(NewPlane({1, 0, 0, -1}));
    stack.Push(NewPlane({0, 1, 0, -1}));
    // Clipping by x ≥ 1 and then y ≥ 1 leaves the square from 1 to 2 on both axes.
    ASSERT_TRUE(stack.ClipPointPolygon(square));
    ASSERT_EQ(square.size(), 4u);
    for (const CPoint3d& point : square)
        EXPECT_TRUE(point.x >= 1 - 1e-9 && point.y >= 1 - 1e-9);
    // This plane keeps only x ≤ 0.5, which no point of the clipped square meets.
    stack.Push(NewPlane({-1, 0, 0, 0.5}));
    std::vector<CPoint3d> kept = square;
    EXPECT_FALSE(stack.ClipPointPolygon(kept));
    EXPECT_EQ(kept, square) << "a polygon cut away wholly is left as it was";
}

}  // namespace
