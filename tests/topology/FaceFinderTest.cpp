// Faces found from edges: a closed outline becomes a face facing down on the ground, a chain
// across a face splits it, an outline inside a face becomes a face and a hole of it, and edges
// that close nothing find nothing. Every case ends with the topology checked for consistency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "components/Component.h"
#include "geometry/Plane3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FaceFinder.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Each test gets a fresh model from the member initializer, and TearDown releases it.
class FaceFinderTest : public ::testing::Test {
protected:
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }

    // Makes a vertex that is not added to the root; it reaches the model only through the edges
    // that use it.
    CVertex* At(double x, double y, double z = 0.0) { return new CVertex(CPoint3d(x, y, z)); }

    // Adds the edge to the root, so that face finding, Faces and the consistency checks all see
    // it.
    CEdge* AddEdge(CVertex* a, CVertex* b)
    {
        auto* edge = new CEdge(a, b, false);
        Root().AddEntity(edge);
        return edge;
    }
    // Edges around the corners in order; the first edge is returned.
    std::vector<CEdge*> AddOutline(const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(AddEdge(corners[i], corners[(i + 1) % corners.size()]));
        return edges;
    }
    CFace* AddFace(const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges = AddOutline(corners);
        const CPoint3d& p0 = corners[0]->GetPosition();
        // The normal follows the right-hand rule over the first two sides. For (0,0), (10,0),
        // (10,10) the cross product is (0, 0, 100), so the face faces +z.
        const CVector3d n = (corners[1]->GetPosition() - p0).Cross(corners[2]->GetPosition() - p0);
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), CPlane3d(p0, CUnitVector3d(n)));
        Root().AddEntity(face);
        return face;
    }
    std::vector<CFace*> Faces() const
    {
        std::vector<CFace*> faces;
        // Found faces are added to the root, so they turn up in this scan as well as in the
        // finder's results.
        for (CDrawingElement* element : model->GetRoot()->GetEntityList())
            if (auto* face = dynamic_cast<CFace*>(element))
                faces.push_back(face);
        return faces;
    }

    CZephyronModel* model = new CZephyronModel();
};

}  // namespace

TEST_F(FaceFinderTest, ASquareOnTheGroundBecomesOneFaceFacingDown)
{
    std::vector<CEdge*> edges = AddOutline({At(0, 0), At(2, 0), At(2, 2), At(0, 2)});
    CFaceFinder finder(&Root());
    ASSERT_TRUE(finder.FindFaces(edges[0], false));
    ASSERT_EQ(finder.GetFoundCount(), 1);
    CFace* face = finder.GetFound(0);
    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(Faces()[0], face);
    // Here the outline runs counter-clockwise seen from +z, yet the found face faces -z. The 2 x 2
    // square gives 4 uses and an area of 4.
    EXPECT_TRUE(face->GetPlane().GetNormal().IsEqual(CVector3d(0, 0, -1), 1e-9));
    EXPECT_EQ(face->GetEdgeUseCount(), 4);
    EXPECT_NEAR(face->GetArea(), 4.0, 1e-9);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, ASquareAboveTheGroundFacesTheWayItsWalkTurns)
{
    std::vector<CEdge*> edges = AddOutline({At(0, 0, 1), At(2, 0, 1), At(2, 2, 1), At(0, 2, 1)});
    CFaceFinder finder(&Root());
    ASSERT_TRUE(finder.FindFaces(edges[0], false));
    ASSERT_EQ(finder.GetFoundCount(), 1);
    // Only |z| is checked: above the ground, the face may point either way along z.
    EXPECT_NEAR(std::abs(finder.GetFound(0)->GetPlane().GetNormal().z), 1.0, 1e-9);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, EdgesThatCloseNothingFindNothing)
{
    struct Case {
        const char* what;
        std::vector<CPoint3d> corners;
        bool closed;
    };
    // The chain stops short of its first corner. The collinear case is closed, but its three
    // corners enclose zero area.
    const Case cases[] = {
        {"a chain with a dangling end", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false},
        {"collinear points enclose no area", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        std::vector<CVertex*> corners;
        for (const CPoint3d& p : c.corners)
            corners.push_back(At(p.x, p.y, p.z));
        std::vector<CEdge*> edges;
        // Consecutive corners are joined; the closing edge is added only when the case is closed.
        for (size_t i = 0; i + 1 < corners.size(); ++i)
            edges.push_back(AddEdge(corners[i], corners[i + 1]));
        if (c.closed)
            edges.push_back(AddEdge(corners.back(), corners.front()));
        CFaceFinder finder(&Root());
        // The return value is not checked here; the found count and the root's faces show the
        // result.
        finder.FindFaces(edges[0], false);
        EXPECT_EQ(finder.GetFoundCount(), 0) << c.what;
        EXPECT_TRUE(Faces().empty()) << c.what;
    }
    CEdge* lone = AddEdge(At(5, 5), At(6, 6));
    // A lone edge has two dangling ends, so FindFaces returns false.
    EXPECT_FALSE(CFaceFinder(&Root()).FindFaces(lone, false)) << "both ends dangle";
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, AnEdgeAcrossAFaceSplitsIt)
{
    CVertex* bottom = At(1, 0);
    CVertex* top = At(1, 1);
    // A 2 x 1 rectangle with extra corners at the middles of its bottom and top sides. Its normal
    // is +z, since (0,1,0) x (-1,1,0) = (0,0,1).
    CFace* face = AddFace({At(2, 0), At(2, 1), top, At(0, 1), At(0, 0), bottom});
    CEdge* across = AddEdge(bottom, top);
    CFaceFinder finder(&Root());
    ASSERT_TRUE(finder.FindFaces(across, false));
    ASSERT_EQ(Faces().size(), 2u);
    for (CFace* part : Faces()) {
        // The edge from (1,0) to (1,1) cuts the rectangle into two unit squares.
        EXPECT_NEAR(part->GetArea(), 1.0, 1e-9);
        EXPECT_TRUE(across->IsUsedByFace(part));
        EXPECT_TRUE(part->GetPlane().GetNormal().IsEqual(face->GetPlane().GetNormal(), 1e-9));
    }
    // One use for each half of the split face.
    EXPECT_EQ(across->GetUseCount(), 2);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, ASquareInsideAFaceBecomesAFaceAndAHoleOfIt)
{
    CFace* big = AddFace({At(0, 0), At(10, 0), At(10, 10), At(0, 10)});
    std::vector<CEdge*> edges = AddOutline({At(2, 2), At(4, 2), At(4, 4), At(2, 4)});
    CFaceFinder finder(&Root());
    ASSERT_TRUE(finder.FindFaces(edges[0], false));
    ASSERT_EQ(finder.GetFoundCount(), 1);
    CFace* inner = finder.GetFound(0);
    EXPECT_NE(inner, big);
    ASSERT_EQ(big->GetLoopCount(), 2);
    // The 10 x 10 face loses the 2 x 2 hole: 100 - 4 = 96.
    EXPECT_NEAR(big->GetArea(), 96.0, 1e-9);
    EXPECT_NEAR(inner->GetArea(), 4.0, 1e-9);
    EXPECT_TRUE(inner->GetPlane().GetNormal().IsEqual(big->GetPlane().GetNormal(), 1e-9))
        << "the inner face turns the way of the face around it";
    // Each inner edge is used twice: once by the inner face and once by the big face's hole loop.
    for (CEdge* edge : edges)
        EXPECT_EQ(edge->GetUseCount(), 2);
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, WithNestedOnlyAFaceInsideNothingIsDiscarded)
{
    std::vector<CEdge*> edges = AddOutline({At(0, 0), At(2, 0), At(2, 2), At(0, 2)});
    CFaceFinder finder(&Root());
    // With nested set to true, the square lies inside no face, so the face it would make is not
    // kept.
    EXPECT_FALSE(finder.FindFaces(edges[0], true));
    EXPECT_TRUE(Faces().empty());
    ExpectConsistentTopology(Root());
}

TEST_F(FaceFinderTest, DrawingGridEdgesOneByOneKeepsTheTopologyConsistent)
{
    // As a drawing tool would: each new edge asks for the faces it closes.
    std::map<std::pair<int, int>, CVertex*> grid;
    // Memoizes vertices by grid point, so edges that meet at a point share one vertex.
    auto at = [&](int x, int y) {
        CVertex*& vertex = grid[{x, y}];
        if (!vertex)
            vertex = At(x, y);
        return vertex;
    };
    // A fixed seed makes the random edge sequence the same on every run.
    uint32_t state = 777;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    for (int step = 0; step < 60; ++step) {
        // Start points lie in 0..3, and the other end reaches 4, so every edge stays inside a 4 x
        // 4 block of unit cells.
        const int x = static_cast<int>(next() % 4);
        const int y = static_cast<int>(next() % 4);
        const bool across = next() % 2 == 0;
        CVertex* a = at(x, y);
        CVertex* b = across ? at(x + 1, y) : at(x, y + 1);
        // An edge that already exists is skipped rather than added a second time.
        if (a->FindEdgeTo(b))
            continue;
        CEdge* edge = AddEdge(a, b);
        CFaceFinder(&Root()).FindFaces(edge, false);
        // The check runs after every edge, and the step number shows where the first problem came
        // in.
        ASSERT_TRUE(FindTopologyProblems(Root()).empty()) << "step " << step;
    }
    // Every face is a whole number of unit cells, and no two faces cover one cell.
    double area = 0.0;
    for (CFace* face : Faces()) {
        EXPECT_NEAR(face->GetArea(), std::round(face->GetArea()), 1e-9);
        area += face->GetArea();
    }
    // At most the 16 cells of the block can be covered.
    EXPECT_LE(area, 16.0 + 1e-9);
    EXPECT_FALSE(Faces().empty());
}

TEST_F(FaceFinderTest, AWalkThatRunsAlongPartOfAFaceCutsThatPartOff)
{
    CVertex* left = At(1, 0);
    CVertex* right = At(3, 0);
    // The 4 x 4 face faces +z, since (-4,0,0) x (-4,-4,0) has z = 16. Its bottom side passes
    // through (1,0) and (3,0).
    CFace* face = AddFace({At(4, 4), At(0, 4), At(0, 0), left, right, At(4, 0)});
    // A bay on the bottom side, with a spur at its corner that leaves the chain branching there.
    CVertex* corner = At(1, 2);
    CVertex* other = At(3, 2);
    CEdge* up = AddEdge(left, corner);
    AddEdge(corner, other);
    AddEdge(other, right);
    // This spur ends in the air, so the walk meets a branch at the corner but cannot close through
    // the spur.
    AddEdge(corner, At(0.5, 3));
    CFaceFinder finder(&Root());
    ASSERT_TRUE(finder.FindFaces(up, false));
    ASSERT_EQ(Faces().size(), 2u);
    double area = 0.0;
    for (CFace* part : Faces()) {
        area += part->GetArea();
        EXPECT_TRUE(part->GetPlane().GetNormal().IsEqual(face->GetPlane().GetNormal(), 1e-9));
    }
    EXPECT_NEAR(area, 16.0, 1e-9);
    // The bay spans x 1..3 and y 0..2, so it has an area of 4; the rest of the face keeps 12.
    EXPECT_NEAR(std::min(Faces()[0]->GetArea(), Faces()[1]->GetArea()), 4.0, 1e-9);
    ExpectConsistentTopology(Root());
}
