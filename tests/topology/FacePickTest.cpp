// A face answering the view's picker: the depth range of an aperture pick, ray picks, and the
// point, crossing and window picks through a picker whose pick volume is a box.
#include <gtest/gtest.h>

#include <cmath>

#include "settings/RenderingOptions.h"
#include "tests/topology/FaceTestSupport.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

namespace {

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;

// Adds both corners to a default box so the result spans from min to max; the tests use it as the
// picker's pick volume around the ray.
CBoundingBox3d Box(const CPoint3d& min, const CPoint3d& max)
{
    CBoundingBox3d box;
    box.Add(min);
    box.Add(max);
    return box;
}

// Adds, on top of FaceTest's builders, a face tilted against the view and a downward ray, so that
// pick depths vary across the aperture.
class FacePickTest : public FaceTest {
protected:
    // A 10 x 10 face on the plane z = x, rising along x.
    CFace* Ramp()
    {
        // Each corner has z equal to x, so the outline lies in the plane through the origin with
        // normal (-1, 0, 1) given on the next lines.
        const std::vector<CPoint3d> outline = {{0, 0, 0}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0}};
        std::vector<CEdge*> edges = NewPolygon(outline);
        const CPlane3d plane(CPoint3d(), CUnitVector3d(-1, 0, 1));
        // The four edges from NewPolygon become the face's outer loop, and the plane is the one
        // the outline lies in.
        return new CFace(4, edges.data(), plane);
    }
    // Looking straight down from z = 100 at (x, y).
    static CRay3d DownAt(double x, double y) { return CRay3d(CPoint3d(x, y, 100), -CUnitVector3d::ZAxis()); }
};

TEST_F(FacePickTest, AnApertureWithinTheFaceGivesTheDepthsOfItsCorners)
{
    CFace* ramp = Ramp();
    BoxPickHelper picker;
    // The ray from z = 100 meets the ramp at (5, 5, 5), a depth of 95.
    picker.ray = DownAt(5, 5);
    double nearDepth = 0.0;
    double farDepth = 0.0;
    ASSERT_TRUE(ramp->Pick(&picker, nearDepth, farDepth));
    // The expected range is consistent with aperture corners at x = 4.5 and 5.5, where the ramp
    // lies at z = 4.5 and 5.5, giving depths 95.5 and 94.5 below z = 100; the near depth is the
    // smaller one.
    EXPECT_NEAR(nearDepth, 94.5, 1e-9);
    EXPECT_NEAR(farDepth, 95.5, 1e-9);
}

TEST_F(FacePickTest, AnApertureAcrossTheEdgeTakesTheCrossingPoints)
{
    CFace* ramp = Ramp();
    BoxPickHelper picker;
    // At x = 10 the ray falls on the ramp's top edge, so part of the aperture lies beyond the
    // face.
    picker.ray = DownAt(10, 5);
    double nearDepth = 0.0;
    double farDepth = 0.0;
    ASSERT_TRUE(ramp->Pick(&picker, nearDepth, farDepth));
    // The top edge lies at z = 10, a depth of 100 - 10 = 90; the corners still on the face, at x =
    // 9.5, lie at z = 9.5, a depth of 90.5.
    EXPECT_NEAR(nearDepth, 90.0, 1e-9) << "where the top edge crosses the aperture";
    EXPECT_NEAR(farDepth, 90.5, 1e-9) << "the corners inside the face";
}

TEST_F(FacePickTest, AFaceSeenEdgeOnIsNotPicked)
{
    const std::vector<CPoint3d> wall = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10}};
    std::vector<CEdge*> edges = NewPolygon(wall);
    // The wall lies in the plane x = 0, so the downward ray runs parallel to it and sees the face
    // edge-on.
    auto* face = new CFace(4, edges.data(), CPlane3d(CPoint3d(), CUnitVector3d(1, 0, 0)));
    BoxPickHelper picker;
    picker.ray = DownAt(0, 5);
    double nearDepth = 0.0;
    double farDepth = 0.0;
    EXPECT_FALSE(face->Pick(&picker, nearDepth, farDepth));
    // On a failed pick the two depths are expected to form no range at all, with near above far,
    // rather than a valid interval.
    EXPECT_GT(nearDepth, farDepth) << "no depth range";
}

TEST_F(FacePickTest, ARayPickAllowsALineEndingJustBeforeThePlane)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    struct Case {
        double endBeforePlane;
        bool hits;
    };
    // The line runs down from z = 10 and stops at the given z: at -1 it crosses the plane z = 0;
    // at 0.0005 it stops short but is still taken as a hit; at 0.002 it stops too far short.
    const Case cases[] = {{-1.0, true}, {0.0005, true}, {0.002, false}};
    for (const Case& c : cases) {
        CLine3d line(CPoint3d(5, 5, 10), CPoint3d(5, 5, c.endBeforePlane));
        CPoint3d point;
        EXPECT_EQ(face->PickRay(line, point, true), c.hits) << c.endBeforePlane;
        if (c.hits) {
            EXPECT_EQ(point, CPoint3d(5, 5, 0));
        }
    }
    // This line starts above the face and runs upward, away from the plane.
    CLine3d behind(CPoint3d(5, 5, 10), CPoint3d(5, 5, 20));
    CPoint3d point;
    EXPECT_FALSE(face->PickRay(behind, point, true)) << "the plane lies behind the line's start";
    // The third argument decides whether hiding counts: with true the hidden face is skipped, and
    // with false the same line still hits it.
    face->SetHidden(true);
    EXPECT_FALSE(face->PickRay(CLine3d(CPoint3d(5, 5, 10), CPoint3d(5, 5, -10)), point, true));
    EXPECT_TRUE(face->PickRay(CLine3d(CPoint3d(5, 5, 10), CPoint3d(5, 5, -10)), point, false));
}

TEST_F(FacePickTest, APointPickRecordsTheFaceUnderTheRay)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    // The hole [4, 6]^2 sits in the middle of the face, so the point (5, 5) falls in the hole
    // while (5, 1) falls on the face.
    AddHole(face, Square({4, 4, 0}, 2));
    BoxPickHelper picker;
    picker.volume = Box({4.5, 0.5, -1}, {5.5, 1.5, 1});
    picker.ray = DownAt(5, 1);
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
    EXPECT_EQ(picker.hitElement, face);

    // Cleared so that the next check shows whether a miss writes anything into the picker.
    picker.hitElement = nullptr;
    // This aperture, [4.5, 5.5]^2, lies wholly within the hole, so no face boundary enters it.
    picker.volume = Box({4.5, 4.5, -1}, {5.5, 5.5, 1});
    picker.ray = DownAt(5, 5);
    EXPECT_EQ(face->PickInside(&picker), CFace::kNotPicked) << "the ray goes through the hole";
    EXPECT_EQ(picker.hitElement, nullptr);

    picker.visible = false;
    // The counter is reset so the check below can show that an invisible face returns before
    // making any point test.
    picker.pointTests = 0;
    picker.ray = DownAt(5, 1);
    EXPECT_EQ(face->PickInside(&picker), CFace::kNotPicked);
    EXPECT_EQ(picker.pointTests, 0) << "an invisible face asks nothing";
}

TEST_F(FacePickTest, ACrossingPickCatchingOnlyAnEdgeRecordsTheEdge)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    const CEdgeUse* first = face->GetOuterLoop()->GetFirstEdgeUse();
    BoxPickHelper picker;
    picker.mode = IPickHelper::kCrossingPick;
    // Across the bottom edge, between its vertices, with the ray outside the face.
    picker.volume = Box({4, -1, -1}, {6, 0.5, 1});
    picker.ray = DownAt(5, -0.5);
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
    // The first edge use of the outer loop is the bottom edge, from (0, 0) to (10, 0), which is
    // what the crossing pick reports.
    EXPECT_EQ(picker.hitElement, first->GetEdge());

    // This box holds the corner (0, 0) and also crosses two edges, so the choice between vertex
    // and edge is what is tested.
    picker.volume = Box({-1, -1, -1}, {1, 1, 1});
    picker.ray = DownAt(-0.5, -0.5);
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
    EXPECT_EQ(picker.hitElement, first->GetStartVertex()) << "a vertex comes before the edges";
}

TEST_F(FacePickTest, AWindowPickNeedsEveryOuterVertexInside)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    BoxPickHelper picker;
    picker.mode = IPickHelper::kWindowPick;
    // The box [-1, 11] x [-1, 11] holds all four corners of the square [0, 10]^2.
    picker.volume = Box({-1, -1, -1}, {11, 11, 1});
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
    // With y capped at 9, the corners at y = 10 fall outside the window.
    picker.volume = Box({-1, -1, -1}, {11, 9, 1});
    EXPECT_EQ(face->PickInside(&picker), CFace::kNotPicked) << "two vertices lie outside";
    // An extents walk with the full box is expected to pick the face just as the window pick does.
    picker.mode = IPickHelper::kExtentsWalk;
    picker.volume = Box({-1, -1, -1}, {11, 11, 1});
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
}

TEST_F(FacePickTest, SectionPlanesCutAwayWhatTheyHideAndWhatLiesOnThem)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    auto* section = new CSectionPlane;
    // The plane (-1, 0, 0, 5) is -x + 5 = 0, the line x = 5.
    section->SetPlane(CPlane3d(-1, 0, 0, 5));  // keeps x < 5
    BoxPickHelper picker;
    picker.sectionPlanes.Push(section);
    // The aperture around (7, 1) lies in the half x > 5 that the section removes.
    picker.volume = Box({6.5, 0.5, -1}, {7.5, 1.5, 1});
    picker.ray = DownAt(7, 1);
    EXPECT_EQ(face->PickAtPoint(&picker), CFace::kCutAway)
        << "the ray meets the face where the cut removed it";
    EXPECT_EQ(face->PickInside(&picker), CFace::kNotPicked) << "and the kept part is not near the aperture";
    // Around (3, 1) the aperture lies in the kept half, so the face is picked again.
    picker.volume = Box({2.5, 0.5, -1}, {3.5, 1.5, 1});
    picker.ray = DownAt(3, 1);
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);

    auto* onFace = new CSectionPlane;
    // The plane z = 0 is the face's own plane, so the whole face lies on it and is cut away, even
    // where the first section keeps it.
    onFace->SetPlane(CPlane3d(0, 0, -1, 0));
    picker.sectionPlanes.Push(onFace);
    EXPECT_EQ(face->PickInside(&picker), CFace::kCutAway) << "a face on a section plane";
    // Only the on-face plane is removed; the x = 5 section stays for the rest of the test.
    picker.sectionPlanes.Pop();
}

TEST_F(FacePickTest, RegionPicksTestThePartTheSectionPlanesKeep)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    const CEdgeUse* first = face->GetOuterLoop()->GetFirstEdgeUse();
    auto* section = new CSectionPlane;
    section->SetPlane(CPlane3d(-1, 0, 0, 5));
    BoxPickHelper picker;
    picker.sectionPlanes.Push(section);

    picker.mode = IPickHelper::kWindowPick;
    // The window reaches only x = 6, so it holds the kept half [0, 5] x [0, 10] but not the
    // corners at x = 10.
    picker.volume = Box({-1, -1, -1}, {6, 11, 1});
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked) << "the kept half lies inside the window";

    picker.mode = IPickHelper::kCrossingPick;
    // This tiny box sits on the cut line x = 5, and its ray at x = 5.05 falls in the removed half,
    // so only the cut line meets the box.
    picker.volume = Box({4.9, 4.9, -1}, {5.1, 5.1, 1});
    picker.ray = DownAt(5.05, 5);
    EXPECT_EQ(face->PickInside(&picker), CFace::kNotPicked) << "the cut edge is not the face's";

    // At x from 2 to 3 the box crosses the bottom edge inside the kept half.
    picker.volume = Box({2, -1, -1}, {3, 0.5, 1});
    picker.ray = DownAt(2.5, -0.5);
    EXPECT_EQ(face->PickInside(&picker), CFace::kPicked);
    EXPECT_EQ(picker.hitElement, first->GetEdge()) << "the kept part of the bottom edge";
}

TEST_F(FacePickTest, FacesHideWhatLiesBehindThemOnlyInOpaqueViews)
{
    auto* options = new CRenderingOptions;
    RecordingView view;
    view.options = options;
    // Default options give an opaque view in which faces hide what lies behind them.
    EXPECT_TRUE(FacesOccludeInView(&view));
    options->SetXRay(true);
    EXPECT_FALSE(FacesOccludeInView(&view));
    // Each setting is reset before the next is turned on, so each case checks one setting alone.
    options->SetXRay(false);
    options->SetBackEdges(true);
    EXPECT_FALSE(FacesOccludeInView(&view));
    options->SetBackEdges(false);
    options->SetRenderingMode(FaceStyle::kWireframe);
    EXPECT_FALSE(FacesOccludeInView(&view));
    // With no view at all, faces count as hiding what lies behind them.
    EXPECT_TRUE(FacesOccludeInView(nullptr));
}

}  // namespace
