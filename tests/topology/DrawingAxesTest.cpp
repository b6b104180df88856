// Drawing axes: their record (with its fallbacks to the default frame), the frame operations,
// the transformations they accept, the check with its repairs, and picking the three axis lines.

#include <cmath>
#include <memory>

#include "database/UndoManager.h"
#include "geometry/Transform3d.h"
#include "settings/ZphCS.h"
#include "tests/topology/ContentsTestSupport.h"
#include "topology/ComponentCS.h"

using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::utils::CColor;

namespace {

// Compares the origin and each axis within 1e-9, labelling any failure with why.
void ExpectFrame(const CZphCS& axes, const CPoint3d& origin, const CVector3d& x, const CVector3d& y,
                 const CVector3d& z, const std::string& why)
{
    EXPECT_TRUE(axes.GetOrigin().IsEqual(origin, 1e-9)) << why;
    EXPECT_TRUE(CVector3d(axes.GetXAxis()).IsEqual(x, 1e-9)) << why;
    EXPECT_TRUE(CVector3d(axes.GetYAxis()).IsEqual(y, 1e-9)) << why;
    EXPECT_TRUE(CVector3d(axes.GetZAxis()).IsEqual(z, 1e-9)) << why;
}

// The default frame is the origin with the model's own x, y and z axes.
void ExpectDefaultFrame(const CZphCS& axes, const std::string& why)
{
    ExpectFrame(axes, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, why);
}

class DrawingAxesTest : public ContentsTest {
protected:
    // Builds the stored records each test reads.
    ContentsRecords records;
};

TEST_F(DrawingAxesTest, ARecordReadsTheOriginAndNormalisedAxes)
{
    // Origin, then x, y and z axes: (0, 2, 0), (-3, 0, 0) and (0, 0, 0.5) read back as the unit
    // vectors (0, 1, 0), (-1, 0, 0) and (0, 0, 1).
    const AxesFields fields{{1, 2, 3}, {0, 2, 0}, {-3, 0, 0}, {0, 0, 0.5}};
    CZphCS* axes = Read<CZphCS>(records, records.Axes({}, fields));
    ASSERT_NE(axes, nullptr);
    ExpectFrame(*axes, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, "as stored, axes normalised");
    EXPECT_EQ(axes->GetEntityType(), 33);
}

TEST_F(DrawingAxesTest, AxesCopyThroughTheArchive)
{
    auto* axes = new CZphCS;
    // The arguments are origin, x, y and z, so the model's y axis becomes the frame's x, its z the
    // frame's y and its x the frame's z.
    axes->SetFrame({1, 2, 3}, CUnitVector3d::YAxis(), CUnitVector3d::ZAxis(), CUnitVector3d::XAxis());
    CZphCS* copy = CopyThroughArchive(axes);
    ASSERT_NE(copy, nullptr);
    ExpectFrame(*copy, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "copied");
}

TEST_F(DrawingAxesTest, AZeroAxisOrABrokenElementPartLeavesTheDefaultFrame)
{
    // Only the y axis is zero, yet the origin (5, 5, 5) and the sound axes are dropped too.
    const AxesFields zeroY{{5, 5, 5}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    CZphCS* axes = Read<CZphCS>(records, records.Axes({}, zeroY));
    ASSERT_NE(axes, nullptr);
    ExpectDefaultFrame(*axes, "a zero y axis resets all four values");

    const AxesFields moved{{5, 5, 5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    // These fields would read as a valid frame, so the default frame comes from the broken element
    // part alone.
    CZphCS* broken = Read<CZphCS>(records, records.AxesWithBrokenElementPart(moved));
    ASSERT_NE(broken, nullptr) << "the failure of the drawing element part does not fail the record";
    ExpectDefaultFrame(*broken, "a failed drawing element part");
}

TEST_F(DrawingAxesTest, AxesReadWithAMaterialAndALayerKeepNeither)
{
    // Reads with element schema 0; the axes keep neither the red material nor the Walls layer, and
    // both are left in the model's dropped objects.
    ContentsRecords records({.entity = 0});
    ElementFields element;
    element.material = CColor(255, 0, 0);
    element.layer = "Walls";
    std::unique_ptr<CZphCS> axes;
    {
        // The layer owns a material of its own: both wait in the model's pool, unrecorded.
        CSuspendUndo unrecorded;
        axes.reset(Read<CZphCS>(records, records.Axes(element, {})));
    }
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->GetMaterial(), nullptr);
    EXPECT_TRUE(axes->UsesDefaultLayer());
    EXPECT_FALSE(axes->AcceptsMaterial());
    EXPECT_EQ(model.GetDroppedObjects().GetCount(), 2) << "the material and the layer";
}

TEST_F(DrawingAxesTest, OnlyRotationsAndTranslationsMoveTheAxes)
{
    // A mirror in x, a uniform scale of 2 and a stretch of y by 2 are not rotations or
    // translations, so each leaves the frame at origin (1, 0, 0) unchanged.
    const CTransform3d mirror(-1, 1, 1);
    CTransform3d scale;
    scale.SetUniformScale(2.0);
    const CTransform3d stretch(1, 2, 1);
    for (const CTransform3d* ignored : {&mirror, static_cast<const CTransform3d*>(&scale), &stretch}) {
        auto* axes = new CZphCS;
        axes->SetFrame({1, 0, 0}, CUnitVector3d::XAxis(), CUnitVector3d::YAxis(), CUnitVector3d::ZAxis());
        axes->Transform(*ignored);
        ExpectFrame(*axes, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                    "a transformation that is not a motion");
    }

    auto* axes = new CZphCS;
    axes->SetFrame({1, 0, 0}, CUnitVector3d::XAxis(), CUnitVector3d::YAxis(), CUnitVector3d::ZAxis());
    // acos(0) is a quarter turn; about z it takes the origin (1, 0, 0) to (0, 1, 0), x to (0, 1,
    // 0) and y to (-1, 0, 0).
    axes->Transform(CTransform3d(CPoint3d(), CUnitVector3d::ZAxis(), std::acos(0.0)));
    ExpectFrame(*axes, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, "a quarter turn about z");
}

TEST_F(DrawingAxesTest, TheAxesAreATransformationAndGiveOneAxisAtATime)
{
    auto* axes = new CZphCS;
    axes->SetFrame({1, 2, 3}, CUnitVector3d::YAxis(), CUnitVector3d::ZAxis(), CUnitVector3d::XAxis());
    // The transformation maps frame coordinates into the model: local (1, 0, 0) goes to (1, 2, 3)
    // plus the x axis (0, 1, 0), giving (1, 3, 3).
    const CTransform3d frame = axes->GetTransform();
    EXPECT_TRUE(frame.MultiplyPoint({1, 0, 0}).IsEqual({1, 3, 3}, 1e-9)) << "x runs along the model's y";
    EXPECT_TRUE(frame.MultiplyPoint({0, 0, 1}).IsEqual({2, 2, 3}, 1e-9)) << "z runs along the model's x";

    auto* copy = new CZphCS;
    copy->SetFromTransform(frame);
    ExpectFrame(*copy, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "set from the transformation");

    const struct {
        int index;
        CVector3d axis;
    } cases[] = {{0, {0, 1, 0}}, {1, {0, 0, 1}}, {2, {1, 0, 0}}, {5, {0, 1, 0}}, {-1, {0, 1, 0}}};
    for (const auto& c : cases)
        EXPECT_TRUE(CVector3d(axes->GetAxis(c.index)).IsEqual(c.axis, 1e-9)) << "index " << c.index;

    axes->Reset();
    ExpectDefaultFrame(*axes, "reset");
}

TEST_F(DrawingAxesTest, TheCheckReportsAndRepairsTheOriginAndEachAxis)
{
    CValidityCheckScope checking;
    auto* axes = new CZphCS;
    // Two faults at once: a NaN origin coordinate and a zero z axis.
    axes->SetFrame({kNaN, 0, 0}, CUnitVector3d::XAxis(), CUnitVector3d::YAxis(), CUnitVector3d(0, 0, 0));
    EXPECT_EQ(axes->CheckValidity(kValidityCheck, nullptr), 1) << "problems left unrepaired";
    const std::wstring unrepaired = Report();
    // The origin's line ends before the z axis line starts, one line per fault, and the report
    // ends with a newline.
    EXPECT_NE(unrepaired.find(L"is not valid\nThe Z axis for"), std::wstring::npos)
        << "one line each: " << unrepaired;
    EXPECT_EQ(unrepaired.back(), L'\n');
    ClearValidityReport();

    EXPECT_EQ(axes->CheckValidity(kValidityFix, nullptr), 0);
    const std::wstring report = Report();
    size_t fixed = 0;
    // Counts the lines marked as fixed; the two faults give two.
    for (size_t at = report.find(L" - fixed\n"); at != std::wstring::npos;
         at = report.find(L" - fixed\n", at + 1))
        ++fixed;
    EXPECT_EQ(fixed, 2u) << std::wstring(report);
    ExpectDefaultFrame(*axes, "repaired");
}

TEST_F(DrawingAxesTest, AComponentsAxesAreDrawingAxesAndCopyAsPlainOnes)
{
    // A component's axes take a display size of 40 and a cross, yet report the drawing axes' class
    // name and copy into plain drawing axes that keep the origin.
    auto* axes = new CComponentCS(40, true, false, false);
    EXPECT_TRUE(axes->IsKindOf(RUNTIME_CLASS(CZphCS)));
    EXPECT_STREQ(axes->GetRuntimeClass()->m_lpszClassName, "CZphCS");
    EXPECT_EQ(axes->GetDisplay().GetSize(), 40);
    EXPECT_TRUE(axes->GetDisplay().HasCross());
    axes->SetFrame({1, 1, 1}, CUnitVector3d::XAxis(), CUnitVector3d::YAxis(), CUnitVector3d::ZAxis());

    CEntity* copy = axes->CreateCopy();
    EXPECT_EQ(dynamic_cast<CComponentCS*>(copy), nullptr);
    ASSERT_NE(dynamic_cast<CZphCS*>(copy), nullptr);
    EXPECT_TRUE(static_cast<CZphCS*>(copy)->GetOrigin().IsEqual({1, 1, 1}, 1e-9));
    delete copy;
}

TEST_F(DrawingAxesTest, AxesStayInTheirComponentAndHideOnlyByTheirOwnFlag)
{
    auto* axes = new CZphCS;
    // The axes refuse to be erased from the fixture's component.
    EXPECT_FALSE(axes->EraseFrom(&component));
    EXPECT_FALSE(axes->IsHidden(nullptr));
    axes->SetHidden(true);
    EXPECT_TRUE(axes->IsHidden(nullptr));
}

TEST_F(DrawingAxesTest, APickFindsTheNearestAxisLineAlongTheRay)
{
    auto* axes = new CZphCS;
    RecordingPicker picker;
    // Down from above, through (3, 0.05, 0): past the x axis, 3 from the origin.
    picker.ray = CRay3d({3, 0.05, 10}, CUnitVector3d(0, 0, -1));
    double depth = 0, distance = 0;
    ASSERT_TRUE(axes->Pick(&picker, depth, distance));
    // From (3, 0.05, 10) to (3, 0, 0): sqrt(10 * 10 + 0.05 * 0.05) = sqrt(100.0025).
    EXPECT_NEAR(depth, std::sqrt(100.0025), 1e-9) << "to the point of the x axis nearest the ray";
    EXPECT_EQ(depth, distance);

    EXPECT_EQ(axes->PickInside(&picker), 1);
    // Only the x axis's nearest point is recorded, at (3, 0, 0); no further axis point is recorded
    // after the hit.
    ASSERT_EQ(picker.points.size(), 1u) << "the x axis passed first";
    EXPECT_TRUE(picker.points[0].IsEqual({3, 0, 0}, 1e-9));

    picker.mode = IPickHelper::kWindowPick;
    // The window pick finds nothing even though the axes lie in the default empty window check's
    // path.
    EXPECT_EQ(axes->PickInside(&picker), 0) << "axes are picked only at a point";

    // Along z: parallel to one axis; the others are 0.5 and 0.7 away.
    picker.mode = IPickHelper::kPointPick;
    picker.points.clear();
    // The ray is 0.7 from the x axis and 0.5 from the y axis, both beyond the 0.1 aperture, so the
    // pick misses and only those two axes' points are recorded.
    picker.ray = CRay3d({0.5, 0.7, 10}, CUnitVector3d(0, 0, -1));
    EXPECT_EQ(axes->PickInside(&picker), 0);
    EXPECT_EQ(picker.points.size(), 2u) << "the z axis, parallel to the ray, is not tested";
}

}  // namespace
