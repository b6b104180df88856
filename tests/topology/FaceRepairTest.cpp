// The face check grades a face's loops and planarity and, in fix mode, mends them: stray holes
// go, a plane is fitted again, and a face that no plane fits is replaced by planar faces whose
// new edges are hidden. Every case that changes the topology ends with it checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "components/Component.h"
#include "database/CurrentModel.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/Validity.h"
#include "geometry/Plane3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceTriangulation.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Gives each test a fresh model whose root component receives every edge and face the helpers
// make. SetUp clears the validity report, so Report() holds only the lines this test's checks
// write, and TearDown releases the model.
class FaceRepairTest : public ::testing::Test {
protected:
    void SetUp() override { ClearValidityReport(); }
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }

    // Makes one new vertex per point, in the points' order; the vertices are not added to the root
    // here, only the edges and faces built on them are.
    std::vector<CVertex*> At(const std::vector<CPoint3d>& points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        return vertices;
    }
    // Reuses an edge that already joins the two vertices, as found from a, so rings that share
    // corners share their edges; only a new edge is added to the root.
    CEdge* EdgeBetween(CVertex* a, CVertex* b)
    {
        if (CEdge* edge = a->FindEdgeTo(b))
            return edge;
        auto* edge = new CEdge(a, b, false);
        Root().AddEntity(edge);
        return edge;
    }
    // Closes the ring: the modulo joins the last corner back to the first, so four corners give
    // the edges 0-1, 1-2, 2-3 and 3-0.
    std::vector<CEdge*> Ring(const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(EdgeBetween(corners[i], corners[(i + 1) % corners.size()]));
        return edges;
    }
    // A face on the corners with the given plane.
    CFace* AddFace(const std::vector<CVertex*>& corners, const CPlane3d& plane = {0, 0, 1, 0})
    {
        // The default plane (0, 0, 1, 0) is z = 0, its coefficients read as a, b, c, d. Corners
        // lifted off it make the face invalid, which is how the tests below build faces to repair.
        std::vector<CEdge*> edges = Ring(corners);
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        Root().AddEntity(face);
        return face;
    }
    // Builds the hole from its own ring and gives the loop the face's current normal before adding
    // it, so the face must exist first.
    CLoop* AddHole(CFace* face, const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges = Ring(corners);
        auto* hole = new CLoop(static_cast<int>(edges.size()), edges.data(), face->GetPlane().GetNormal());
        face->AddLoop(hole);
        return hole;
    }
    // Scans the whole root, so it counts every face in the model, including triangles a repair put
    // in place of the face.
    std::vector<CFace*> Faces() const
    {
        std::vector<CFace*> faces;
        for (CDrawingElement* element : model->GetRoot()->GetEntityList()) {
            if (auto* face = dynamic_cast<CFace*>(element))
                faces.push_back(face);
        }
        return faces;
    }
    // Counts edges for which IsHidden(nullptr) is true; the new edges of a split face are the ones
    // the tests expect here.
    std::vector<CEdge*> HiddenEdges() const
    {
        std::vector<CEdge*> edges;
        for (CDrawingElement* element : model->GetRoot()->GetEntityList()) {
            auto* edge = dynamic_cast<CEdge*>(element);
            if (edge && edge->IsHidden(nullptr))
                edges.push_back(edge);
        }
        return edges;
    }
    // Holds every line written since the last ClearValidityReport, each ending in a newline.
    static std::wstring Report() { return GetValidityReport().GetString(); }
    static std::wstring Describe(const CEntity* entity) { return DescribeEntity(entity).GetString(); }

    CValidityCheckScope checking;
    // Made for each test's fixture and released in TearDown.
    CZephyronModel* model = new CZephyronModel();
};

// A square of side 10 on z = 0 with the corners' heights given.
std::vector<CPoint3d> Square(double z0, double z1, double z2, double z3)
{
    // The corners run counterclockwise seen from +z, so the face faces up. The heights lift single
    // corners: Square(0, 0, 1, 0) raises (10, 10) to z = 1, and then no plane holds all four.
    return {{0, 0, z0}, {10, 0, z1}, {10, 10, z2}, {0, 10, z3}};
}

// A square of side 2 * half centred on (x, y) at z = 0, turning the same way; SquareAround(5, 5,
// 1) spans 4 to 6 on both axes.
std::vector<CPoint3d> SquareAround(double x, double y, double half)
{
    return {{x - half, y - half, 0}, {x + half, y - half, 0}, {x + half, y + half, 0}, {x - half, y + half, 0}};
}

TEST_F(FaceRepairTest, AFaceWhoseFirstLoopIsNotOuterGetsOneLineAndIsInvalid)
{
    CFace* face = AddFace(At(Square(0, 0, 0, 0)));
    AddHole(face, At(SquareAround(5, 5, 1)));
    // Clears the flag on the loop that GetOuterLoop returns; the map lookups below still reach
    // that same loop through GetOuterLoop.
    face->GetOuterLoop()->SetOuter(false);
    // Collects the grade given to each checked object, here 2 for both the loop and the face.
    CCheckedObjectMap map;

    // Even in fix mode the grade is 2, and the report has one line with no " - fixed".
    EXPECT_EQ(face->CheckValidity(kValidityFix, &map), 2);

    EXPECT_EQ(Report(), L"The outer loop for " + Describe(face) + L" is not valid\n");
    EXPECT_EQ(map.at(face->GetOuterLoop()), 2);
    EXPECT_EQ(map.at(face), 2);
}

TEST_F(FaceRepairTest, StrayHolesAreReportedAndGoOnlyInFixMode)
{
    struct Case {
        const char* name;
        std::vector<std::vector<CPoint3d>> holes;
        // The hole reported, by index among the holes, and the message after its name.
        size_t reported;
        std::wstring message;
    };
    // Outside: a hole at 29 to 31, beyond the face's 0 to 10. Inside another: the hole at 4 to 6
    // lies in the one at 2 to 8, and the inner one, index 1, is reported. Coincident: two equal
    // holes at 3 to 7, and the second is reported.
    const Case cases[] = {
        {"outside", {SquareAround(30, 30, 1)}, 0, L" outside "},
        {"inside another", {SquareAround(5, 5, 3), SquareAround(5, 5, 1)}, 1, L" inside hole of "},
        {"coincident", {SquareAround(5, 5, 2), SquareAround(5, 5, 2)}, 1, L" coincident with inner loop of "},
    };
    for (const Case& c : cases) {
        // Each case runs once in check mode and once in fix mode, each time on a new face with new
        // vertices.
        for (const int level : {kValidityCheck, kValidityFix}) {
            SCOPED_TRACE(std::string(c.name) + (level == kValidityFix ? " fixed" : " checked"));
            ClearValidityReport();
            CFace* face = AddFace(At(Square(0, 0, 0, 0)));
            std::vector<CLoop*> holes;
            for (const auto& hole : c.holes)
                holes.push_back(AddHole(face, At(hole)));
            // Describes the reported hole before the check, since fix mode takes it off the face.
            const std::wstring line = Describe(holes[c.reported]) + c.message + Describe(face);

            const int result = face->CheckValidity(level, nullptr);

            // Fix mode grades the mended face 0 and keeps the outer loop and all holes but one,
            // e.g. 1 + 2 - 1 = 2 loops in the inside case. Check mode grades it 1 and keeps all 1
            // + 2 loops.
            if (level == kValidityFix) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(Report(), line + L" - fixed\n");
                EXPECT_EQ(face->GetLoopCount(), static_cast<int>(c.holes.size()));
                EXPECT_FALSE(face->HasLoop(holes[c.reported]));
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(Report(), line + L"\n");
                EXPECT_EQ(face->GetLoopCount(), static_cast<int>(c.holes.size()) + 1);
            }
            // Erases the face so the next pass checks only its own.
            Root().EraseEntity(face);
        }
    }
}

TEST_F(FaceRepairTest, ATriangleOffItsPlaneIsFittedAgainInFixModeAndOnlyGradedOtherwise)
{
    // Checks first and then fixes, each time on a newly built triangle, with the report cleared in
    // between.
    for (const int level : {kValidityCheck, kValidityFix}) {
        ClearValidityReport();
        // All three corners lie 0.002 above the default plane z = 0, so the stored plane is wrong
        // even though a plane still fits them.
        CFace* face = AddFace(At({{0, 0, 0.002}, {10, 0, 0.002}, {0, 10, 0.002}}));

        const int result = face->CheckValidity(level, nullptr);

        const std::wstring line = L"The plane equation for " + Describe(face) + L" is not valid";
        // Fixing fits z = 0.002: with c = 1 the equation z + d = 0 needs d = -0.002. Check mode
        // leaves d at 0.
        if (level == kValidityFix) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Report(), line + L" - fixed\n");
            EXPECT_NEAR(face->GetPlane().d, -0.002, 1e-12);
            EXPECT_NEAR(face->GetPlane().c, 1.0, 1e-12);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Report(), line + L"\n");
            EXPECT_EQ(face->GetPlane().d, 0.0);
        }
        Root().EraseEntity(face);
    }
}

TEST_F(FaceRepairTest, ATwistedQuadrilateralBecomesTwoTrianglesJoinedByAHiddenSoftEdge)
{
    // Lifting one corner leaves no single plane that holds all four corners.
    CFace* face = AddFace(At(Square(0, 0, 1, 0)));
    // Marks the outline soft and not smooth before the split; the new hidden edge checked below is
    // also soft and not smooth.
    for (const CEdgeUse* use : face->GetOuterLoop()->GetEdgeUses())
        use->GetEdge()->SetSoftAndSmooth(true, false);
    const std::wstring line = L"The plane equation for " + Describe(face) + L" is not valid";

    // Check mode only grades the face 1 and leaves it whole; the report is cleared before fixing.
    EXPECT_EQ(face->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_EQ(Report(), line + L"\n");
    ClearValidityReport();
    EXPECT_EQ(face->CheckValidity(kValidityFix, nullptr), 0);

    EXPECT_EQ(Report(), line + L" - fixed\n");
    // Faces() reads the root, so two faces means the quadrilateral itself is gone and only its two
    // triangles remain.
    const std::vector<CFace*> faces = Faces();
    ASSERT_EQ(faces.size(), 2u);
    for (const CFace* triangle : faces) {
        EXPECT_EQ(triangle->GetEdgeUseCount(), 3);
        EXPECT_TRUE(triangle->AllVerticesOnPlane());
        EXPECT_GT(triangle->GetPlane().c, 0.0) << "the triangles face up as the quadrilateral did";
    }
    const std::vector<CEdge*> hidden = HiddenEdges();
    // The split adds one edge, the diagonal; it is hidden and used by both triangles, hence a use
    // count of 2.
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_TRUE(hidden.front()->IsSoft());
    EXPECT_FALSE(hidden.front()->IsSmooth());
    EXPECT_EQ(hidden.front()->GetUseCount(), 2);
    // After the split the topology must hold together and the whole root must check clean.
    ExpectConsistentTopology(Root());
    ClearValidityReport();
    EXPECT_EQ(Root().CheckValidity(kValidityCheck, nullptr), 0) << Report();
}

// Eight corners on a circle of the radius, lifted by the heights in turn.
std::vector<CPoint3d> Octagon(double radius, double phase, bool wavy)
{
    // Corner i sits at angle phase + i * 45 degrees, e.g. i = 2 at 90 degrees. With wavy set, odd
    // corners go to z = 1 and even ones stay at 0, so the ring is not planar.
    std::vector<CPoint3d> points;
    for (int i = 0; i < 8; ++i) {
        const double angle = phase + i * 3.14159265358979323846 / 4;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle), wavy && i % 2 ? 1.0 : 0.0});
    }
    return points;
}

TEST_F(FaceRepairTest, ANonPlanarAnnulusBecomesSixteenTrianglesBetweenItsRings)
{
    // Both rings have phase 0, so corner i of the hole lies straight inward from corner i of the
    // outline, at half the radius.
    const std::vector<CVertex*> outer = At(Octagon(10, 0, true));
    const std::vector<CVertex*> inner = At(Octagon(5, 0, false));
    CFace* face = AddFace(outer);
    AddHole(face, inner);

    EXPECT_EQ(face->CheckValidity(kValidityFix, nullptr), 0) << Report();

    // Each outer corner is joined to the hole's corner straight inward, its nearest.
    for (size_t i = 0; i < outer.size(); ++i)
        EXPECT_NE(outer[i]->FindEdgeTo(inner[i]), nullptr) << i;

    // Eight quadrilaterals between the rings, each cut in two, make the sixteen triangles; the
    // annulus face is no longer among the root's faces.
    EXPECT_EQ(Faces().size(), 16u);
    for (const CFace* triangle : Faces())
        EXPECT_EQ(triangle->GetEdgeUseCount(), 3);
    // Eight spokes and eight diagonals between the rings.
    EXPECT_EQ(HiddenEdges().size(), 16u);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceRepairTest, AnAnnulusWhoseHoleDoesNotPairUpInOneRotationGoesThroughTheTessellator)
{
    CFace* face = AddFace(At(Octagon(10, 0, true)));
    // The hole's corners in another order: nearest corners are no rotation of each other.
    std::vector<CPoint3d> hole = Octagon(5, 0, false);
    // Swapping 1 with 2 and 5 with 6 makes the nearest outline corners, read around the hole, 0,
    // 2, 1, 3, 4, 6, 5, 7, which no rotation of 0 to 7 gives.
    std::swap(hole[1], hole[2]);
    std::swap(hole[5], hole[6]);
    std::vector<CVertex*> corners = At(hole);
    std::vector<CEdge*> edges = Ring(corners);
    auto* loop = new CLoop(static_cast<int>(edges.size()), edges.data(), face->GetPlane().GetNormal());
    face->AddLoop(loop);

    std::vector<CFace*> faces;
    std::vector<CEdge*> newEdges;
    // Calls Triangulate directly, with no vertex to split from.
    ASSERT_TRUE(face->Triangulate(&Root(), nullptr, faces, newEdges, true));

    // The root's faces are exactly the returned ones, so the annulus was replaced.
    EXPECT_EQ(Faces().size(), faces.size());
    EXPECT_GT(faces.size(), 0u);
    for (const CFace* triangle : faces)
        EXPECT_EQ(triangle->GetEdgeUseCount(), 3);
}

TEST_F(FaceRepairTest, ATriangleIsNeverTriangulated)
{
    // A triangle with one corner lifted still has a plane through its corners. Triangulate answers
    // false, makes no faces and keeps the face.
    CFace* face = AddFace(At({{0, 0, 0}, {10, 0, 0}, {0, 10, 1}}));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    EXPECT_FALSE(face->Triangulate(&Root(), nullptr, faces, edges, true));
    EXPECT_TRUE(faces.empty());
    EXPECT_EQ(Faces().size(), 1u);
}

TEST_F(FaceRepairTest, AFaceThatCannotBeSplitIsNotReportedFixedAndStaysInvalid)
{
    // A corner far beyond any real model's size: the tessellator refuses the face.
    CFace* face = AddFace(At({{0, 0, 0}, {10, 0, 0}, {10, 10, 1e31}, {0, 10, 0}}));
    const std::wstring line = L"The plane equation for " + Describe(face) + L" is not valid";

    // Fix mode grades the face 2 and writes its line without " - fixed"; the face stays the only
    // one in the root.
    EXPECT_EQ(face->CheckValidity(kValidityFix, nullptr), 2);

    EXPECT_EQ(Report(), line + L"\n");
    EXPECT_EQ(Faces().size(), 1u);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceRepairTest, AConvexFaceSplitFromOneOfItsCornersFansOutFromIt)
{
    // A convex pentagon whose corner 2, at (15, 5), juts out. Fanning from it takes two diagonals,
    // to corners 0 and 4, and gives three triangles.
    std::vector<CVertex*> corners = At({{0, 0, 0}, {10, 0, 0}, {15, 5, 0}, {10, 10, 0}, {0, 10, 0}});
    CFace* face = AddFace(corners);
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;

    ASSERT_TRUE(face->Triangulate(&Root(), corners[2], faces, edges, true));

    EXPECT_EQ(faces.size(), 3u);
    ASSERT_EQ(edges.size(), 2u);
    for (const CEdge* edge : edges)
        EXPECT_TRUE(edge->GetStart() == corners[2] || edge->GetEnd() == corners[2]);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceRepairTest, AQuadrilateralSplitFromAVertexOffItIsCutFromItsNearestCorner)
{
    std::vector<CVertex*> corners = At(Square(0, 0, 0, 0));
    CFace* face = AddFace(corners);
    // (12, 11) lies off the square. Its nearest corner is (10, 10), corner 2, about 2.24 away, so
    // the one diagonal runs from corner 2 to corner 0.
    auto* away = new CVertex(CPoint3d(12, 11, 0));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;

    ASSERT_TRUE(face->Triangulate(&Root(), away, faces, edges, true));

    EXPECT_EQ(faces.size(), 2u);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NE(corners[2]->FindEdgeTo(corners[0]), nullptr) << "the diagonal starts at the corner nearest the vertex";
    ExpectConsistentTopology(Root());
    // The vertex was never added to the model, so the test deletes it.
    delete away;
}

TEST_F(FaceRepairTest, GluedElementsAreDrivenByTheNewFaceTheyStandOn)
{
    CFace* face = AddFace(At(Square(0, 0, 0, 0)));
    // Two edges one unit above the face: one from (7, 2) to (8, 2), the other from (2, 7) to (2,
    // 8).
    std::vector<CVertex*> ends = At({{7, 2, 1}, {8, 2, 1}, {2, 7, 1}, {2, 8, 1}});
    CEdge* below = EdgeBetween(ends[0], ends[1]);
    CEdge* above = EdgeBetween(ends[2], ends[3]);
    CRelationshipMap& relationships = Root().GetRelationshipMap();
    // The face drives each edge through a relationship added to the root's map.
    auto* toBelow = new CRelationship(face, below);
    auto* toAbove = new CRelationship(face, above);
    ASSERT_TRUE(relationships.AddRelationship(toBelow));
    ASSERT_TRUE(relationships.AddRelationship(toAbove));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;

    ASSERT_TRUE(face->Triangulate(&Root(), nullptr, faces, edges, true));

    ASSERT_EQ(faces.size(), 2u);
    // After the split, each relationship's driving face must be one of the new triangles. It must
    // also not classify the edge's midpoint dropped to z = 0, e.g. (7.5, 2, 0), as outside, within
    // 0.001.
    for (CRelationship* relationship : {toBelow, toAbove}) {
        auto* driving = dynamic_cast<CFace*>(relationship->GetDriving());
        ASSERT_NE(std::find(faces.begin(), faces.end(), driving), faces.end());
        CPoint3d centre = relationship == toBelow ? CPoint3d(7.5, 2, 0) : CPoint3d(2, 7.5, 0);
        EXPECT_NE(driving->ClassifyPoint(centre, 0.001, true), CFace::kOutside);
    }
    ExpectConsistentTopology(Root());
    // Erases the map's relationships before the model goes.
    relationships.EraseRelationships(true);
}

TEST_F(FaceRepairTest, FoundEdgesAreReusedAndOneVertexMakesNoEdge)
{
    std::vector<CVertex*> v = At({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    CEdge* existing = EdgeBetween(v[0], v[1]);
    std::vector<CEdge*> made;
    bool created = true;
    // The same vertex twice yields no edge and created false. The existing edge is found from
    // either end, here (v[1], v[0]), again with created false.
    EXPECT_EQ(FindOrCreateEdge(created, true, true, made, v[0], v[0]), nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(FindOrCreateEdge(created, true, true, made, v[1], v[0]), existing);
    EXPECT_FALSE(created);
    // A new pair yields a new edge, soft and not smooth with these flags; created is true and the
    // edge is recorded in made.
    CEdge* edge = FindOrCreateEdge(created, true, false, made, v[1], v[2]);
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(created);
    EXPECT_TRUE(edge->IsSoft());
    EXPECT_FALSE(edge->IsSmooth());
    ASSERT_EQ(made.size(), 1u);
    // The new edge is not in the root yet, so the test adds it.
    Root().AddEntity(edge);
}

}  // namespace
