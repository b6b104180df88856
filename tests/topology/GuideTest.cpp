// Guide lines and guide points: their records, bounds, visibility and colours through a view's
// options, their picks, checks, transformations and export.

#include <cmath>
#include <memory>

#include "database/ArchiveSchema.h"
#include "database/IGuideDisplayOptions.h"
#include "database/IModelView.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/UndoManager.h"
#include "database/VersionMap.h"
#include "geometry/Transform3d.h"
#include "tests/topology/ContentsTestSupport.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/SectionPlane.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::utils::CColor;

namespace {

// The colour GuideOptions reports for guides; an unselected, shown guide not coloured by layer is
// expected to take exactly this value.
constexpr CColor kGuideColor{0, 0, 120};
// Background of WhiteBackgroundView, which a hidden guide's colour is blended toward: (0, 0, 120)
// halfway to (255, 255, 255) gives 127 and 187 after rounding down.
constexpr CColor kWhite{255, 255, 255};

// One object serving both option interfaces with fixed answers, except for hidden and byLayer,
// which tests switch to steer visibility and colour.
class GuideOptions : public IRenderingOptions, public IGuideDisplayOptions {
public:
    CColor GetEdgeColor() const override { return {1, 2, 3}; }
    // The colour-by-view test compares a selected guide's colour against this value, so it stands
    // for the selection colour.
    CColor GetSelectedColor() const override { return {255, 255, 0}; }
    CColor GetLockedColor() const override { return {255, 0, 0}; }
    bool IsColorByLayer() const override { return byLayer; }
    bool IsHiddenGeometryShown() const override { return false; }
    void SetAxesShown(bool) override {}
    bool GetTransparencyEnabled() const override { return true; }
    bool GetXRay() const override { return false; }
    double GetXRayOpacity() const override { return 1.0; }
    // Drives IsVisible: once true, no guide is visible in a view carrying these options, selected
    // or not.
    bool AreGuidesHidden() const override { return hidden; }
    CColor GetGuideColor() const override { return kGuideColor; }

    // Set by the visibility test to hide every guide.
    bool hidden = false;
    // Set by the layer test so guide colour comes from a layer's material instead of kGuideColor.
    bool byLayer = false;
};

// A recording view with a white background, giving the dimming of hidden guides a known colour to
// blend toward.
class WhiteBackgroundView : public RecordingView {
public:
    // Reports white whatever the caller passes in.
    void GetBackgroundColor(CColor& out) override { out = kWhite; }
};

// Fixture giving each test a model plus one options object and one view; tests that need colours
// or visibility point view.options at options first.
class GuideTest : public ContentsTest {
protected:
    // Wraps the line in a new guide line; the pointer is handed back raw.
    CConstructionLine* NewLine(const CLine3d& line) { return new CConstructionLine(line); }
    // The segment from a to b.
    CConstructionLine* NewSegment(const CPoint3d& a, const CPoint3d& b) { return NewLine(CLine3d(a, b)); }

    // Shared by the view through view.options, so changing hidden or byLayer here changes what the
    // view reports.
    GuideOptions options;
    WhiteBackgroundView view;
};

TEST_F(GuideTest, GuideLineRecordsOfBothSchemasRead)
{
    // Origin, an unnormalised direction, the two ends, and a stipple wider than 16 bits, so the
    // test can see what each schema keeps.
    GuideLineFields fields{{1, 2, 3}, {0, 0, 4}, -2.0, 5.0, 0x1AAAA};
    struct Case {
        int32_t schema;
        double t0, t1;
        uint16_t stipple;
    };
    // Schema 0 keeps only the ray, so it reads the ends as the ±1e30 of an infinite line and no
    // stipple; schema 1 keeps the ends and the stipple's low 16 bits, 0x1AAAA becoming 0xAAAA.
    const Case cases[] = {
        {0, -1e30, 1e30, 0},  // only the ray: an infinite line
        {1, -2.0, 5.0, 0xAAAA},
    };
    for (const Case& c : cases) {
        // Records written at the case's guide-line schema, read back through the same helper.
        ContentsRecords records({.constructionLine = c.schema});
        auto* guide = Read<CConstructionLine>(records, records.GuideLine({}, fields));
        ASSERT_NE(guide, nullptr) << c.schema;
        const CLine3d& line = guide->GetGuideLine();
        EXPECT_TRUE(line.origin.IsEqual({1, 2, 3}, 1e-12)) << c.schema;
        // Direction (0, 0, 4) comes back as the unit vector (0, 0, 1) whichever schema wrote it.
        EXPECT_TRUE(CVector3d(line.direction).IsEqual({0, 0, 1}, 1e-12)) << "normalised, schema " << c.schema;
        EXPECT_EQ(line.t0, c.t0) << c.schema;
        EXPECT_EQ(line.t1, c.t1) << c.schema;
        EXPECT_EQ(guide->GetStipple(), c.stipple) << c.schema;
        // The entity type is 7 for guide lines at both schemas; guide points report 8.
        EXPECT_EQ(guide->GetEntityType(), 7);
    }
}

TEST_F(GuideTest, AGuideDrawsWithItsOwnStippleElseTheDefaultOfItsState)
{
    // Schema 0 records store no stipple, so the drawn stipple falls back to a default chosen by
    // the hidden flag.
    ContentsRecords records({.constructionLine = 0});
    ElementFields hidden;
    hidden.hidden = true;
    auto* shown = Read<CConstructionLine>(records, records.GuideLine({}, {}));
    auto* dimmed = Read<CConstructionLine>(records, records.GuideLine(hidden, {}));
    // Shown guide: default pattern 0x0F0F.
    EXPECT_EQ(shown->GetDrawStipple(), 0x0F0F);
    // Hidden guide: default pattern 0x3333.
    EXPECT_EQ(dimmed->GetDrawStipple(), 0x3333);

    // At the current schema the stored stipple 0xAAAA is used for shown and hidden guides alike.
    ContentsRecords current;
    GuideLineFields own;
    own.stipple = 0xAAAA;
    EXPECT_EQ(Read<CConstructionLine>(current, current.GuideLine(hidden, own))->GetDrawStipple(), 0xAAAA);
    EXPECT_EQ(Read<CConstructionLine>(current, current.GuideLine({}, own))->GetDrawStipple(), 0xAAAA);
}

TEST_F(GuideTest, AGuidePointRecordReads)
{
    ContentsRecords records;
    // Arguments after the element fields: position, from-position, and whether the point has a
    // from-line.
    auto* guide = Read<CConstructionPoint>(records, records.GuidePoint({}, {1, 2, 3}, {4, 5, 6}, true));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->GetPosition().IsEqual({1, 2, 3}, 1e-12));
    EXPECT_TRUE(guide->GetFromPosition().IsEqual({4, 5, 6}, 1e-12));
    EXPECT_TRUE(guide->HasFromLine());
    EXPECT_EQ(guide->GetEntityType(), 8);
}

TEST_F(GuideTest, GuidesCopyThroughTheArchive)
{
    // The two flags make the line's start and end unbounded; false, true bounds the start at the
    // origin and leaves the end infinite, then t0 = -2 moves the start two units behind the
    // origin.
    CLine3d half(CRay3d({1, 2, 3}, CUnitVector3d::YAxis()), false, true);
    half.t0 = -2.0;
    auto* line = NewLine(half);
    line->SetHidden(true);
    auto* copy = CopyThroughArchive(line);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetGuideLine().t0, -2.0);
    // The unbounded end is stored as 1e30 and survives the archive round trip unchanged.
    EXPECT_EQ(copy->GetGuideLine().t1, 1e30);
    EXPECT_TRUE(copy->GetGuideLine().origin.IsEqual({1, 2, 3}, 1e-12));
    // The hidden flag set on the original survives the copy.
    EXPECT_TRUE(copy->GetFlags() & CDrawingElement::kHidden);

    // A guide point copies its from-position and its from-line flag as well as its position.
    auto* point = CopyThroughArchive(new CConstructionPoint({1, 2, 3}, {4, 5, 6}, true));
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->GetFromPosition().IsEqual({4, 5, 6}, 1e-12));
    EXPECT_TRUE(point->HasFromLine());
}

TEST_F(GuideTest, TheOldestSaveFormatStoresAGuideLineAsItsRay)
{
    auto* line = NewSegment({0, 0, 0}, {0, 0, 2});
    // The write uses the oldest format; the format is set back to 8000 before reading, so only the
    // bytes in oldest are in that format.
    SetSaveFormat(3000);
    const Bytes oldest = WrittenBy([&](CArchive& ar) { ar << static_cast<const CObject*>(line); });
    SetSaveFormat(8000);

    // Read back as a file of that format: every class at the schema the format gives it.
    auto* map = new CVersionMap;
    // Builds a version map from the last column of each class's registry row, skipping classes
    // marked absent there, so the read uses the schemas of that format.
    for (const ClassSchema& entry : GetClassSchemaTable()) {
        const int32_t schema = entry.registry[kClassVersionRegistryCount - 1];
        if (schema != ClassSchema::kAbsent)
            map->Set(entry.className, schema);
    }
    SetCurrentVersionMap(map);
    auto* read = ReadOne<CConstructionLine>(oldest);
    ASSERT_NE(read, nullptr);
    // The segment from (0, 0, 0) to (0, 0, 2) comes back with neither a start nor an end, since
    // only its ray was written.
    EXPECT_FALSE(read->GetGuideLine().HasStart()) << "the ray only: an infinite guide";
    EXPECT_FALSE(read->GetGuideLine().HasEnd());
}

TEST_F(GuideTest, AGuideReadWithAMaterialKeepsNone)
{
    // Entity schema 0, the record form that can carry a material for guides.
    ContentsRecords records({.entity = 0});
    ElementFields painted;
    painted.material = CColor(255, 0, 0);
    CDrawingElement* guides[] = {
        Read<CConstructionLine>(records, records.GuideLine(painted, {})),
        Read<CConstructionPoint>(records, records.GuidePoint(painted, {}, {}, false)),
    };
    for (CDrawingElement* guide : guides) {
        ASSERT_NE(guide, nullptr);
        // Both guide kinds come back with no material and refuse one.
        EXPECT_EQ(guide->GetMaterial(), nullptr) << guide->GetClassName().GetString();
        EXPECT_FALSE(guide->AcceptsMaterial());
    }
    // One dropped object per guide: each material read from its record is handed to the model to
    // free instead of being kept by the guide.
    EXPECT_EQ(model.GetDroppedObjects().GetCount(), 2) << "the materials wait for the model to free them";
}

TEST_F(GuideTest, AnUnboundedGuideBoundsOnlyItsOriginABoundedOneBothEnds)
{
    // Every case starts at (1, 1, 1) and runs along X, so only the x extents differ between cases.
    const CRay3d ray({1, 1, 1}, CUnitVector3d::XAxis());
    struct Case {
        CLine3d line;
        CBoundingBox3d expected;
    };
    // origin holds only (1, 1, 1); segment holds the unit length along X, from x = 1 to x = 2.
    CBoundingBox3d origin, segment;
    origin.Add(CPoint3d(1, 1, 1));
    segment.Add(CPoint3d(1, 1, 1));
    segment.Add(CPoint3d(2, 1, 1));
    // Any unbounded end gives a box of just the origin; only the line bounded at both ends adds
    // its end point at x = 2.
    const Case cases[] = {{CLine3d(ray, true, true), origin},
                          {CLine3d(ray, false, true), origin},
                          {CLine3d(ray, true, false), origin},
                          {CLine3d(ray, false, false), segment}};
    for (const Case& c : cases) {
        CBoundingBox3d box;
        NewLine(c.line)->AddBounds(box);
        // y and z are 1 in every case, so comparing the x range is enough to tell the cases apart.
        EXPECT_EQ(box.x.min, c.expected.x.min);
        EXPECT_EQ(box.x.max, c.expected.x.max);
    }

    CBoundingBox3d moved;
    // Scaling by 2 maps the unit segment's end (1, 0, 0) to (2, 0, 0), so the transformed bounds
    // reach x = 2.
    NewSegment({0, 0, 0}, {1, 0, 0})->AddBoundsTransformed(CTransform3d(2, 2, 2), moved);
    EXPECT_EQ(moved.x.max, 2.0);

    CBoundingBox3d point;
    (new CConstructionPoint({3, 3, 3}, {9, 9, 9}, true))->AddBounds(point);
    EXPECT_EQ(point.x.min, 3.0);
    EXPECT_EQ(point.x.max, 3.0) << "the from-position is not part of the bounds";
}

TEST_F(GuideTest, HiddenGuidesHideEveryGuideSelectedOrNot)
{
    view.options = &options;
    auto* line = NewLine({});
    auto* point = new CConstructionPoint;
    // With guides not hidden in the options, a default line is visible.
    EXPECT_TRUE(line->IsVisible(&view));
    options.hidden = true;
    // Guide lines and guide points both follow the hidden option, and selecting a guide does not
    // make it visible again.
    for (CConstructionGeometry* guide :
         {static_cast<CConstructionGeometry*>(line), static_cast<CConstructionGeometry*>(point)}) {
        EXPECT_FALSE(guide->IsVisible(&view));
        guide->SetSelectedFlag(true);
        EXPECT_FALSE(guide->IsVisible(&view)) << "selected";
    }
    // With no view there are no options to consult, and the guide counts as visible.
    EXPECT_TRUE(line->IsVisible(nullptr)) << "without options";
}

TEST_F(GuideTest, AGuideTakesTheGuideColourDimmedWhenHiddenAndTheSelectionColoursWhenSelected)
{
    view.options = &options;
    auto* guide = NewLine({});
    // Not coloured by layer, a plain guide takes the options' guide colour.
    EXPECT_EQ(guide->GetColorForView(&view), kGuideColor);
    guide->SetHidden(true);
    // Hidden guides blend halfway to the background: (0, 0, 120) with white gives (127, 127, 187),
    // with alpha 255.
    EXPECT_EQ(guide->GetColorForView(&view), CColor(127, 127, 187, 255)) << "halfway to the white background";
    guide->SetSelectedFlag(true);
    // Selection takes precedence over the hidden dimming and yields the options' selection colour.
    EXPECT_EQ(guide->GetColorForView(&view), options.GetSelectedColor()) << "selection is not dimmed";
}

TEST_F(GuideTest, ColouredByLayerAGuideTakesItsLayersColourOrTheOneItsInstanceHandsDown)
{
    std::unique_ptr<CLayer> walls;
    {
        // The layer owns its material: neither is the operation's to free.
        CSuspendUndo unrecorded;
        walls = std::make_unique<CLayer>();
        walls->SetName(L"Walls");
        walls->GetMaterial()->SetColor(CColor(10, 200, 30));
    }
    // Colour by layer is on from here, so the guide colour comes from layer materials.
    options.byLayer = true;
    view.options = &options;
    auto* own = NewLine({});
    own->SetLayer(walls.get());
    // A guide on the Walls layer shows that layer material's colour.
    EXPECT_EQ(own->GetColorForView(&view), CColor(10, 200, 30));

    auto* inherited = NewLine({});
    const CLayer* layer0 = model.GetLayerManager()->GetDefaultLayer();
    ASSERT_EQ(inherited->GetLayer(), layer0) << "a new element takes the model's current layer";
    // On the default layer, the guide shows the default layer material's display colour.
    EXPECT_EQ(inherited->GetColorForView(&view), layer0->GetMaterial()->GetDisplayColor());
    // A layer handed down by the view replaces the default layer for colouring, so the guide on
    // layer 0 now shows Walls' colour.
    view.inheritedLayer = walls.get();
    EXPECT_EQ(inherited->GetColorForView(&view), CColor(10, 200, 30));
    // Both guides drop their layer before the test returns and walls frees the layer, so neither
    // keeps a pointer to it.
    own->SetLayer(nullptr);
    inherited->SetLayer(nullptr);
}

TEST_F(GuideTest, AGuideLineIsPickedWhereThePickRayPassesIt)
{
    auto* guide = NewSegment({0, 0, 0}, {10, 0, 0});
    RecordingPicker picker;
    // A downward ray passing 0.05 beside the guide at x = 4; it is picked, and the depth 7 is the
    // distance down from z = 7 to the guide at z = 0.
    picker.ray = CRay3d({4, 0.05, 7}, CUnitVector3d(0, 0, -1));
    double depth = 0, distance = 0;
    ASSERT_TRUE(guide->Pick(&picker, depth, distance));
    EXPECT_NEAR(depth, 7.0, 1e-9);
    // For a guide line the depth and the distance come back equal.
    EXPECT_EQ(depth, distance);
    // PickInside returns 1 for a hit; section-plane tests below show 2 for a guide cut away and 0
    // for no hit.
    EXPECT_EQ(guide->PickInside(&picker), 1);

    picker.ray = CRay3d({4, 0, 7}, CUnitVector3d::XAxis());
    // A ray along the guide's own direction never crosses it, so no pick.
    EXPECT_FALSE(guide->Pick(&picker, depth, distance)) << "parallel to the guide";

    // With the picker reporting the guide as not visible, PickInside gives 0.
    picker.visible = false;
    EXPECT_EQ(guide->PickInside(&picker), 0);
}

TEST_F(GuideTest, AGuideCutAwayBySectionPlanesIsNotPicked)
{
    auto* plane = new CSectionPlane;
    // Plane coefficients (a, b, c, d) = (0, 0, 1, -5): the part kept is where z - 5 is positive.
    plane->SetPlane({0, 0, 1, -5});  // keeps z above 5
    RecordingPicker picker;
    picker.planes.Push(plane);
    picker.ray = CRay3d({0, 0, 10}, CUnitVector3d(0, 0, -1));
    // All three guides lie at z ≤ 1, entirely on the cut-away side, and each gives 2; a point
    // guide is cut away along with its from-line.
    EXPECT_EQ(NewSegment({-1, 0, 0}, {1, 0, 0})->PickInside(&picker), 2);
    EXPECT_EQ((new CConstructionPoint({0, 0, 0}, {}, false))->PickInside(&picker), 2);
    EXPECT_EQ((new CConstructionPoint({0, 0, 1}, {0, 0, 0}, true))->PickInside(&picker), 2);

    picker.ray = CRay3d({0, 7, 10}, CUnitVector3d(0, 0, -1));
    // The segment from (0, 0, 0) to (0, 9, 9) crosses z = 5 at (0, 5, 5); the ray at y = 7 meets
    // it at (0, 7, 7), on the kept part, so it is picked.
    ASSERT_EQ(NewSegment({0, 0, 0}, {0, 9, 9})->PickInside(&picker), 1);
    ASSERT_EQ(picker.lines.size(), 1u);
    // The line handed to the picker starts where the plane cuts: (0, 5, 5) lies 5√2 ≈ 7.07 along
    // the segment from its origin.
    EXPECT_NEAR(picker.lines[0].t0, 5 * std::sqrt(2.0), 1e-9) << "the picker tests the part that is kept";
}

TEST_F(GuideTest, TheRayPickOfAGuidePointTestsItsPosition)
{
    auto* guide = new CConstructionPoint({2, 0, 0}, {0, 0, 0}, false);
    // Starts at (2, 0, 5), points down and is unbounded ahead, so it passes through the guide
    // point at (2, 0, 0).
    const CLine3d through(CRay3d({2, 0, 5}, CUnitVector3d(0, 0, -1)), false, true);
    CPoint3d hit;
    // The hit is the guide point's position itself.
    ASSERT_TRUE(guide->PickLine(through, hit, true));
    EXPECT_TRUE(hit.IsEqual({2, 0, 0}, 1e-12));

    const CLine3d throughFrom(CRay3d({0, 0, 5}, CUnitVector3d(0, 0, -1)), false, true);
    EXPECT_FALSE(guide->PickLine(throughFrom, hit, true)) << "the from-position is not the guide point";

    // Bounded at both ends with unit length, it stops at z = 4, well above the point at z = 0.
    const CLine3d shortOfIt(CRay3d({2, 0, 5}, CUnitVector3d(0, 0, -1)), false, false);  // ends at z = 4
    EXPECT_FALSE(guide->PickLine(shortOfIt, hit, true));
    guide->SetHidden(true);
    // With the last argument true a hidden guide is not picked; with false the same ray picks it.
    EXPECT_FALSE(guide->PickLine(through, hit, true));
    EXPECT_TRUE(guide->PickLine(through, hit, false));
}

TEST_F(GuideTest, TheRayPickOfAGuideLineFindsItsPointOnTheRay)
{
    const CLine3d down(CRay3d({3, 0, 5}, CUnitVector3d(0, 0, -1)), false, true);
    CPoint3d hit;
    // An infinite guide along X through y = z = 0; the downward ray at x = 3 crosses it at (3, 0,
    // 0).
    auto* infinite = NewLine(CLine3d(CRay3d({-100, 0, 0}, CUnitVector3d::XAxis()), true, true));
    ASSERT_TRUE(infinite->PickLine(down, hit, true)) << "an infinite guide reaches every ray that crosses it";
    EXPECT_TRUE(hit.IsEqual({3, 0, 0}, 1e-9));

    auto* segment = NewSegment({0, 0, 0}, {2, 0, 0});
    // The segment covers x from 0 to 2 only, so the crossing at x = 3 falls outside it.
    EXPECT_FALSE(segment->PickLine(down, hit, true)) << "beyond the segment's end";

    // This ray starts at z = -1 and goes down, so the guide at z = 0 lies behind its origin.
    const CLine3d behind(CRay3d({3, 0, -1}, CUnitVector3d(0, 0, -1)), false, true);
    EXPECT_FALSE(infinite->PickLine(behind, hit, true)) << "behind the ray's origin";
}

TEST_F(GuideTest, AGuidePointPicksItsSegmentOrItsPosition)
{
    RecordingPicker picker;
    // A downward ray at x = 1, between the guide point at x = 2 and its from-position at x = 0.
    picker.ray = CRay3d({1, 0, 5}, CUnitVector3d(0, 0, -1));
    auto* withLine = new CConstructionPoint({2, 0, 0}, {0, 0, 0}, true);
    // With a from-line the picker is given the segment from the from-position to the position,
    // which the ray crosses at (1, 0, 0).
    EXPECT_EQ(withLine->PickInside(&picker), 1) << "the ray crosses the from-line";
    ASSERT_EQ(picker.segments.size(), 1u);

    auto* alone = new CConstructionPoint({2, 0, 0}, {0, 0, 0}, false);
    // Without a from-line only the position is offered to the picker; the ray at x = 1 misses it,
    // so the result is 0.
    EXPECT_EQ(alone->PickInside(&picker), 0);
    ASSERT_EQ(picker.points.size(), 1u);
    EXPECT_TRUE(picker.points[0].IsEqual({2, 0, 0}, 1e-12));

    double depth = 0, distance = 0;
    EXPECT_TRUE(alone->Pick(&picker, depth, distance));
    // Pick measures from (1, 0, 5) to (2, 0, 0): 1² + 5² = 26, so the depth is √26.
    EXPECT_NEAR(depth, std::sqrt(26.0), 1e-9) << "from the ray's origin to the position";
}

TEST_F(GuideTest, ChecksReportNonFiniteLinesAndPositions)
{
    CValidityCheckScope checking;
    CLine3d broken;
    // A NaN start makes the line's parameters non-finite.
    broken.t0 = kNaN;
    // The full check gives 2 and writes a report naming the line.
    EXPECT_EQ(NewLine(broken)->CheckValidity(kValidityCheck, nullptr), 2);
    EXPECT_NE(Report().find(L"The line for"), std::wstring::npos);
    // The same broken line gives 0 under the check that ignores ids.
    EXPECT_EQ(NewLine(broken)->CheckValidity(kValidityCheckIgnoringIds, nullptr), 0);
    EXPECT_EQ(NewSegment({0, 0, 0}, {1, 0, 0})->CheckValidity(kValidityCheck, nullptr), 0);

    struct Case {
        CPoint3d position, from;
        const wchar_t* message;
    };
    const Case cases[] = {{{kNaN, 0, 0}, {}, L"The position for"},
                          {{}, {0, kNaN, 0}, L"The from position for"}};
    for (const Case& c : cases) {
        // The report is emptied per case, so each search finds only that case's message.
        ClearValidityReport();
        EXPECT_EQ((new CConstructionPoint(c.position, c.from, true))->CheckValidity(kValidityCheck, nullptr),
                  2);
        EXPECT_NE(Report().find(c.message), std::wstring::npos) << Report();
    }
}

TEST_F(GuideTest, TransformedGuidesKeepTheirEndsOnTheirGeometry)
{
    auto* segment = NewSegment({1, 0, 0}, {2, 0, 0});
    // Scaling by 3 moves the ends (1, 0, 0) and (2, 0, 0) to (3, 0, 0) and (6, 0, 0), keeping both
    // on the transformed line.
    segment->Transform(CTransform3d(3, 3, 3));
    CPoint3d start, end;
    ASSERT_TRUE(segment->GetGuideLine().GetStartPoint(start));
    ASSERT_TRUE(segment->GetGuideLine().GetEndPoint(end));
    EXPECT_TRUE(start.IsEqual({3, 0, 0}, 1e-9));
    EXPECT_TRUE(end.IsEqual({6, 0, 0}, 1e-9));

    auto* point = new CConstructionPoint({1, 0, 0}, {0, 1, 0}, true);
    // acos(0) is π/2: a quarter turn about Z takes (1, 0, 0) to (0, 1, 0) and (0, 1, 0) to (-1, 0,
    // 0), moving position and from-position together.
    point->Transform(CTransform3d(CPoint3d(), CUnitVector3d::ZAxis(), std::acos(0.0)));
    EXPECT_TRUE(point->GetPosition().IsEqual({0, 1, 0}, 1e-9));
    EXPECT_TRUE(point->GetFromPosition().IsEqual({-1, 0, 0}, 1e-9));

    point->SetPosition({7, 7, 7});
    EXPECT_TRUE(point->GetPosition().IsEqual({7, 7, 7}, 1e-12));
    // SetPosition on a guide line moves its origin to the given point.
    segment->SetPosition({7, 7, 7});
    EXPECT_TRUE(segment->GetGuideLine().origin.IsEqual({7, 7, 7}, 1e-12));
}

TEST_F(GuideTest, GuidesAreExportedOnlyToVisitorsThatWantThem)
{
    RecordingExportVisitor visitor;
    auto* line = NewSegment({0, 0, 0}, {1, 0, 0});
    auto* point = new CConstructionPoint({5, 5, 5}, {}, false);
    EXPECT_TRUE(line->Accept(&visitor));
    EXPECT_TRUE(point->Accept(&visitor));
    // Each guide reaches the visitor once, in the order Accept was called; the guide point's
    // position is recorded alongside.
    ASSERT_EQ(visitor.sent, (std::vector<std::string>{"guide line", "guide point"}));
    EXPECT_TRUE(visitor.points[0].IsEqual({5, 5, 5}, 1e-12));

    visitor.sent.clear();
    // A visitor that does not want guides gets nothing, though Accept still returns true.
    visitor.wantsGuides = false;
    EXPECT_TRUE(line->Accept(&visitor));
    EXPECT_TRUE(visitor.sent.empty());
}

}  // namespace
