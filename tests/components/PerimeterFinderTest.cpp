// The perimeter of a definition's ground plane: the outlines its edges on the plane form, one
// face each, without holes and facing away from the plane's normal; dangling edges and edges
// off the plane play no part, and the definition's own edges are never touched.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "components/Component.h"
#include "components/PerimeterFinder.h"
#include "database/UndoManager.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

namespace {

// Each test gets a new model from the field initializer and builds loose edges straight into its
// root component, with vertices shared by coordinate so that outlines close.
class PerimeterFinderTest : public ::testing::Test {
protected:
    // Releases the model made when this fixture was constructed, so each test starts from an empty
    // root.
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }
    // Hands out one vertex per exact coordinate triple and makes it on first request; points that
    // differ only by rounding would get separate vertices, and their edges would not meet.
    CVertex* At(double x, double y, double z = 0.0)
    {
        // operator[] inserts a null pointer for a new key, and the reference lets the new vertex
        // be stored in that same slot.
        CVertex*& vertex = vertices[{x, y, z}];
        if (!vertex)
            vertex = new CVertex(CPoint3d(x, y, z));
        return vertex;
    }
    CEdge* AddEdge(CVertex* a, CVertex* b)
    {
        auto* edge = new CEdge(a, b, false);
        Root().AddEntity(edge);
        return edge;
    }
    // Walks the corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) and back, all at height z; the
    // shared corner vertices make the four edges one closed outline.
    void AddRectangle(double x0, double y0, double x1, double y1, double z = 0.0)
    {
        AddEdge(At(x0, y0, z), At(x1, y0, z));
        AddEdge(At(x1, y0, z), At(x1, y1, z));
        AddEdge(At(x1, y1, z), At(x0, y1, z));
        AddEdge(At(x0, y1, z), At(x0, y0, z));
    }
    // Counts the root's entities, to show that Init adds nothing to the definition it reads.
    size_t EntityCount() const { return model->GetRoot()->GetEntityList().size(); }

    CZephyronModel* model = new CZephyronModel();
    // Keyed by exact coordinates; the grid test clears it along with the edges, so each round
    // builds new vertices.
    std::map<std::tuple<double, double, double>, CVertex*> vertices;
};

}  // namespace

TEST_F(PerimeterFinderTest, NoEdgesOnThePlaneGiveNoFaces)
{
    // At z = 2 this rectangle lies off the ground plane z = 0 of the identity placement.
    AddRectangle(0, 0, 1, 1, 2.0);
    // One end on the plane is not enough.
    AddEdge(At(0, 0, 0), At(0, 0, 2.0));
    CPerimeterFinder finder;
    finder.Init(Root(), CTransform3d());
    EXPECT_EQ(finder.GetFaceCount(), 0);
    EXPECT_EQ(finder.GetEdgeCount(), 0);
    EXPECT_EQ(finder.GetInstanceCount(), 0);
    // An index past the last face gives null rather than failing.
    EXPECT_EQ(finder.GetFace(0), nullptr);
}

TEST_F(PerimeterFinderTest, ARectangleWithADanglingEdgeGivesOneFaceFacingDown)
{
    // A 4 x 2 rectangle, area 8, with a two-edge chain hanging off its corner (4, 2) that bounds
    // nothing.
    AddRectangle(0, 0, 4, 2);
    AddEdge(At(4, 2), At(6, 3));
    AddEdge(At(6, 3), At(7, 5));
    const size_t before = EntityCount();
    CPerimeterFinder finder;
    finder.Init(Root(), CTransform3d());
    ASSERT_EQ(finder.GetFaceCount(), 1);
    CFace* face = finder.GetFace(0);
    EXPECT_TRUE(face->GetPlane().GetNormal().IsEqual(CVector3d(0, 0, -1), 1e-9));
    EXPECT_NEAR(face->GetArea(), 8.0, 1e-9);
    EXPECT_EQ(face->GetEdgeUseCount(), 4);
    EXPECT_EQ(finder.GetEdgeCount(), 4) << "the dangling chain is pruned";
    EXPECT_EQ(face->GetParent(), nullptr) << "the perimeter belongs to no component";
    EXPECT_EQ(EntityCount(), before);
    // Zero uses on every root edge shows that the face was built on copies, not on the
    // definition's edges.
    for (CDrawingElement* element : Root().GetEntityList()) {
        if (auto* edge = dynamic_cast<CEdge*>(element)) {
            EXPECT_EQ(edge->GetUseCount(), 0) << "the definition's own edges stay as they were";
        }
    }
    ExpectConsistentTopology(Root());
}

TEST_F(PerimeterFinderTest, EachCopiedEdgeKnowsTheEdgeItStandsFor)
{
    // A 1 x 1 outline, so the face has exactly four copied edges, and each must map back to an
    // edge owned by the root rather than to itself.
    AddRectangle(0, 0, 1, 1);
    CPerimeterFinder finder;
    finder.Init(Root(), CTransform3d());
    ASSERT_EQ(finder.GetFaceCount(), 1);
    CFace* face = finder.GetFace(0);
    std::unique_ptr<CEnumEdge> edges(face->NewEdgeEnumerator());
    CEdge* edge = nullptr;
    int mapped = 0;
    while (edges->Next(edge)) {
        CEdge* source = finder.GetEdgeSource(edge);
        ASSERT_NE(source, nullptr);
        EXPECT_NE(source, edge);
        EXPECT_EQ(source->GetParent(), &Root());
        ++mapped;
    }
    EXPECT_EQ(mapped, 4);
}

TEST_F(PerimeterFinderTest, NestedRectanglesGiveOnePerimeterWithoutAHole)
{
    // The inner 3 x 2 rectangle lies inside the outer 10 x 6 one; an area of 60 rather than 54
    // shows that it is not cut out as a hole.
    AddRectangle(0, 0, 10, 6);
    AddRectangle(2, 2, 5, 4);
    CPerimeterFinder finder;
    finder.Init(Root(), CTransform3d());
    ASSERT_EQ(finder.GetFaceCount(), 1);
    CFace* face = finder.GetFace(0);
    EXPECT_EQ(face->GetLoopCount(), 1);
    EXPECT_NEAR(face->GetArea(), 60.0, 1e-9);
    EXPECT_TRUE(face->GetPlane().GetNormal().IsEqual(CVector3d(0, 0, -1), 1e-9));
}

TEST_F(PerimeterFinderTest, SeparateOutlinesGiveOneFaceEach)
{
    AddRectangle(0, 0, 1, 1);
    AddRectangle(3, 0, 5, 1);
    CPerimeterFinder finder;
    finder.Init(Root(), CTransform3d());
    ASSERT_EQ(finder.GetFaceCount(), 2);
    // Areas 1 and 2 are summed because the order of the two faces is not checked.
    EXPECT_NEAR(finder.GetFace(0)->GetArea() + finder.GetFace(1)->GetArea(), 3.0, 1e-9);
}

TEST_F(PerimeterFinderTest, ThePlaneIsThePlacementsGround)
{
    AddRectangle(0, 0, 1, 1, 0.0);
    AddRectangle(0, 0, 2, 2, 3.0);
    CTransform3d raised;
    // Translated up by 3, the placement's ground is z = 3, where only the 2 x 2 rectangle lies,
    // hence area 4; the identity placement afterwards finds only the 1 x 1 one.
    raised.SetTranslation(CVector3d(0, 0, 3.0));
    CPerimeterFinder finder;
    finder.Init(Root(), raised);
    ASSERT_EQ(finder.GetFaceCount(), 1);
    EXPECT_NEAR(finder.GetFace(0)->GetArea(), 4.0, 1e-9);
    // A second Init starts again.
    finder.Init(Root(), CTransform3d());
    ASSERT_EQ(finder.GetFaceCount(), 1);
    EXPECT_NEAR(finder.GetFace(0)->GetArea(), 1.0, 1e-9);
}

TEST_F(PerimeterFinderTest, AnyTangleOfEdgesOnAGridGivesFacesWithoutHolesFacingDown)
{
    // Edges between neighbouring points of a 5 x 5 grid, chosen by a fixed sequence: closed
    // cells, dangling chains, shared edges and nested outlines in one tangle.
    uint32_t state = 12345;
    // A linear congruential generator with a fixed seed, so every run builds the same tangles;
    // each call returns 15 bits.
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    int found = 0;
    for (int round = 0; round < 20; ++round) {
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 5; ++y) {
                // Each candidate edge is drawn with two chances in three; the draw comes before
                // the lookup, so the sequence of draws does not depend on which edges already
                // exist.
                if (x < 4 && next() % 3 != 0 && !At(x, y)->FindEdgeTo(At(x + 1, y)))
                    AddEdge(At(x, y), At(x + 1, y));
                if (y < 4 && next() % 3 != 0 && !At(x, y)->FindEdgeTo(At(x, y + 1)))
                    AddEdge(At(x, y), At(x, y + 1));
            }
        }
        CPerimeterFinder finder;
        finder.Init(Root(), CTransform3d());
        found += finder.GetFaceCount();
        for (int i = 0; i < finder.GetFaceCount(); ++i) {
            const CFace* face = finder.GetFace(i);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->GetLoopCount(), 1) << "round " << round;
            EXPECT_TRUE(face->GetPlane().GetNormal().IsEqual(CVector3d(0, 0, -1), 1e-9)) << "round " << round;
            // A closed outline on the unit grid encloses at least one cell of area 1, so 0.5
            // separates it from a face with no area.
            EXPECT_GT(face->GetArea(), 0.5) << "round " << round;
        }
        // Start again with an empty grid (plain erases: no healing of what is left).
        std::vector<CDrawingElement*> edges(Root().GetEntityList().begin(), Root().GetEntityList().end());
        for (CDrawingElement* edge : edges) {
            Root().RemoveEntity(edge);
            edge->Erase();
        }
        vertices.clear();
    }
    // At least 20 faces over 20 rounds shows that the draws do close outlines.
    EXPECT_GE(found, 20) << "the tangles close cells";
    ExpectConsistentTopology(Root());
}
