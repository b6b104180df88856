// Topology editing: edges split, merged, taken over and erased with the faces around them
// mended; loops cut and joined; faces merged, split and cleared of spikes. Every case ends with
// the component's topology checked for consistency.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/Component.h"
#include "database/Validity.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "geometry/Plane3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

class TopologyEditingTest : public ::testing::Test {
protected:
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }

    CVertex* At(double x, double y, double z = 0.0) { return new CVertex(CPoint3d(x, y, z)); }

    // The edge between the two vertices, made and added to the root when there is none.
    CEdge* EdgeBetween(CVertex* a, CVertex* b)
    {
        if (CEdge* edge = a->FindEdgeTo(b))
            return edge;
        return AddEdge(a, b);
    }
    CEdge* AddEdge(CVertex* a, CVertex* b)
    {
        auto* edge = new CEdge(a, b, false);
        Root().AddEntity(edge);
        return edge;
    }
    // A face on the corners in order, facing so that they run counter-clockwise.
    CFace* AddFace(const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(EdgeBetween(corners[i], corners[(i + 1) % corners.size()]));
        return AddFaceOnEdges(edges, corners);
    }
    CFace* AddFaceOnEdges(std::vector<CEdge*> edges, const std::vector<CVertex*>& corners)
    {
        const CPoint3d& p0 = corners[0]->GetPosition();
        const CVector3d n = (corners[1]->GetPosition() - p0).Cross(corners[2]->GetPosition() - p0);
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), CPlane3d(p0, CUnitVector3d(n)));
        Root().AddEntity(face);
        return face;
    }
    // A hole on the corners, added to the face.
    CLoop* AddHole(CFace* face, const std::vector<CVertex*>& corners)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(EdgeBetween(corners[i], corners[(i + 1) % corners.size()]));
        auto* hole = new CLoop(static_cast<int>(edges.size()), edges.data(), face->GetPlane().GetNormal());
        face->AddLoop(hole);
        return hole;
    }
    CLayer* AddLayer(const wchar_t* name, bool hidden)
    {
        auto* layer = new CLayer;
        layer->SetName(name);
        layer->SetHidden(hidden);
        Root().GetLayerManager()->Add(layer);
        return layer;
    }
    int CountOf(int type) const
    {
        int count = 0;
        for (const CDrawingElement* element : model->GetRoot()->GetEntityList())
            count += element && element->GetEntityType() == type ? 1 : 0;
        return count;
    }
    std::vector<CFace*> Faces() const
    {
        std::vector<CFace*> faces;
        for (CDrawingElement* element : model->GetRoot()->GetEntityList()) {
            if (auto* face = dynamic_cast<CFace*>(element))
                faces.push_back(face);
        }
        return faces;
    }
    static int UsesOf(const CFace* face, int loop = 0) { return face->GetLoop(loop)->GetEdgeUseCount(); }

    CZephyronModel* model = new CZephyronModel();
};

TEST_F(TopologyEditingTest, TheConsistencyCheckFindsBrokenRingsAndVertexLists)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(1, 0);
    AddFace({a, b, At(1, 1), At(0, 1)});
    EXPECT_TRUE(FindTopologyProblems(Root()).empty());

    CEdgeUse* first = a->FindEdgeTo(b)->GetFirstUse();
    CEdgeUse* next = first->GetNext();
    first->SetNext(next->GetNext());
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    first->SetNext(next);

    CEdge* edge = a->FindEdgeTo(b);
    a->AddEdge(edge, false);
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    a->RemoveEdge(edge, false);
    a->RemoveEdge(edge, false);
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    a->AddEdge(edge, false);
    EXPECT_TRUE(FindTopologyProblems(Root()).empty());
}

// Edges and vertices ---------------------------------------------------------------------------

TEST_F(TopologyEditingTest, SplittingAnEdgeAtItsMidpointGivesTheLoopFiveUsesAndKeepsTheFlags)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(2, 0);
    CFace* face = AddFace({a, b, At(2, 2), At(0, 2)});
    CEdge* edge = a->FindEdgeTo(b);
    CLayer* layer = AddLayer(L"Walls", false);
    edge->SetSoftAndSmooth(true, true);
    edge->SetHidden(true);
    edge->SetLayer(layer);

    CVertex* middle = At(1, 0);
    CEdge* piece = edge->SplitAt(middle);
    ASSERT_NE(piece, nullptr);
    Root().AddEntity(piece);

    EXPECT_EQ(UsesOf(face), 5);
    EXPECT_EQ(edge->GetEnd(), middle);
    EXPECT_EQ(piece->GetStart(), middle);
    EXPECT_EQ(piece->GetEnd(), b);
    EXPECT_TRUE(piece->IsSoft());
    EXPECT_TRUE(piece->IsSmooth());
    EXPECT_TRUE(piece->GetFlags() & CDrawingElement::kHidden);
    EXPECT_EQ(piece->GetLayer(), layer);
    EXPECT_EQ(face->GetOuterLoop()->GetArea(CVector3d(0, 0, 1)), 4.0);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, AnEdgeIsNotSplitAtItsEndsOrOffItsSegment)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(2, 0);
    CEdge* edge = AddEdge(a, b);
    struct Case {
        const char* what;
        CPoint3d where;
    };
    const Case cases[] = {{"beyond the end", {3, 0, 0}}, {"beside the segment", {1, 0.01, 0}}};
    for (const Case& c : cases) {
        CVertex* vertex = At(c.where.x, c.where.y);
        EXPECT_EQ(edge->SplitAt(vertex), nullptr) << c.what;
        vertex->Erase();
    }
    EXPECT_EQ(edge->SplitAt(a), nullptr);
    EXPECT_EQ(edge->SplitAt(b), nullptr);
    EXPECT_EQ(edge->GetEnd(), b);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, DissolvingACollinearVertexJoinsItsEdges)
{
    CVertex* a = At(0, 0);
    CVertex* middle = At(1, 0);
    CVertex* b = At(2, 0);
    CFace* face = AddFace({a, middle, b, At(2, 2), At(0, 2)});
    ASSERT_EQ(UsesOf(face), 5);

    EXPECT_FALSE(middle->Dissolve(&Root(), false));
    EXPECT_EQ(UsesOf(face), 5);
    EXPECT_TRUE(middle->Dissolve(&Root(), true));

    EXPECT_EQ(UsesOf(face), 4);
    ASSERT_NE(a->FindEdgeTo(b), nullptr);
    EXPECT_EQ(a->FindEdgeTo(b)->GetUseCount(), 1);
    EXPECT_EQ(CountOf(kEntityEdge), 4);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, AVertexAtACornerOrWithThreeEdgesIsNotDissolved)
{
    CVertex* corner = At(0, 0);
    AddEdge(At(-1, 0), corner);
    AddEdge(corner, At(0, 1));
    EXPECT_FALSE(corner->Dissolve(&Root(), true));
    EXPECT_EQ(corner->GetEdgeCount(), 2);

    CVertex* branch = At(5, 0);
    AddEdge(At(4, 0), branch);
    AddEdge(branch, At(6, 0));
    AddEdge(branch, At(5, 1));
    EXPECT_FALSE(branch->Dissolve(&Root(), true));
    EXPECT_EQ(branch->GetEdgeCount(), 3);
    ExpectConsistentTopology(Root());
}

// Two unit squares side by side, sharing the edge from (1, 0) to (1, 1).
struct TwoSquares {
    CVertex* corners[6];
    CFace* left;
    CFace* right;
    CEdge* shared;
};

TEST_F(TopologyEditingTest, ErasingTheEdgeBetweenTwoCoplanarFacesHealsThemIntoOne)
{
    struct Case {
        bool dissolveVertices;
        int usesLeft;
        int edgesLeft;
    };
    for (const Case& c : {Case{false, 6, 6}, Case{true, 4, 4}}) {
        SCOPED_TRACE(c.dissolveVertices ? "dissolving vertices" : "keeping vertices");
        CVertex* v[6] = {At(0, 0), At(1, 0), At(2, 0), At(2, 1), At(1, 1), At(0, 1)};
        CFace* left = AddFace({v[0], v[1], v[4], v[5]});
        AddFace({v[1], v[2], v[3], v[4]});
        CEdge* shared = v[1]->FindEdgeTo(v[4]);

        EXPECT_TRUE(shared->EraseWithHealing(&Root(), true, c.dissolveVertices));

        ASSERT_EQ(Faces().size(), 1u);
        EXPECT_EQ(Faces().front(), left);
        EXPECT_EQ(left->GetLoopCount(), 1);
        EXPECT_EQ(UsesOf(left), c.usesLeft);
        EXPECT_EQ(CountOf(kEntityEdge), c.edgesLeft);
        EXPECT_DOUBLE_EQ(left->GetOuterLoop()->GetArea(CVector3d(0, 0, 1)), 2.0);
        ExpectConsistentTopology(Root());
        for (CFace* face : Faces())
            Root().EraseEntity(face);
        while (!Root().GetEntityList().empty())
            Root().EraseEntity(Root().GetEntityList().back());
    }
}

TEST_F(TopologyEditingTest, ErasingAnEdgeFromItsComponentMendsTheFacesAroundIt)
{
    CVertex* v[6] = {At(0, 0), At(1, 0), At(2, 0), At(2, 1), At(1, 1), At(0, 1)};
    CFace* left = AddFace({v[0], v[1], v[4], v[5]});
    AddFace({v[1], v[2], v[3], v[4]});

    EXPECT_TRUE(v[1]->FindEdgeTo(v[4])->EraseFrom(&Root()));

    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(UsesOf(left), 4);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, ErasingTheEdgeBetweenFacesAtAnAngleErasesBoth)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(1, 0);
    AddFace({a, b, At(1, 1), At(0, 1)});
    AddFace({b, a, At(0, 0, 1), At(1, 0, 1)});
    CEdge* hinge = a->FindEdgeTo(b);

    EXPECT_TRUE(hinge->EraseWithHealing(&Root(), true, false));

    EXPECT_TRUE(Faces().empty());
    EXPECT_EQ(CountOf(kEntityEdge), 6);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, AnEdgeWhoseFaceIsOnAHiddenLayerMovesToThatLayerInstead)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(1, 0);
    CFace* face = AddFace({a, b, At(1, 1), At(0, 1)});
    CLayer* hidden = AddLayer(L"Hidden", true);
    face->SetLayer(hidden);
    CEdge* edge = a->FindEdgeTo(b);

    EXPECT_FALSE(edge->EraseWithHealing(&Root(), true, true));

    EXPECT_EQ(edge->GetLayer(), hidden);
    EXPECT_EQ(edge->GetUseCount(), 1);
    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(UsesOf(face), 4);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, FacesOnAHiddenLayerAreNotMergedAndKeepTheEdge)
{
    CVertex* v[6] = {At(0, 0), At(1, 0), At(2, 0), At(2, 1), At(1, 1), At(0, 1)};
    CFace* left = AddFace({v[0], v[1], v[4], v[5]});
    CFace* right = AddFace({v[1], v[2], v[3], v[4]});
    right->SetLayer(AddLayer(L"Hidden", true));
    CEdge* shared = v[1]->FindEdgeTo(v[4]);

    EXPECT_FALSE(shared->EraseWithHealing(&Root(), true, true));

    // The visible face goes; the hidden one keeps the edge.
    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(Faces().front(), right);
    EXPECT_EQ(shared->GetLayer(), right->GetLayer());
    (void)left;
    ExpectConsistentTopology(Root());
}

// A square with a square hole joined to it by two edges between the same two vertices: the
// loop runs out along one and back along the other.
TEST_F(TopologyEditingTest, AbsorbingADuplicateEdgeSplitsTheLoopThatNowRunsAlongItTwice)
{
    CVertex* p[4] = {At(0, 0), At(10, 0), At(10, 10), At(0, 10)};
    CVertex* h[4] = {At(3, 3), At(6, 3), At(6, 6), At(3, 6)};
    CEdge* out = AddEdge(p[0], h[0]);
    CEdge* back = AddEdge(h[0], p[0]);
    std::vector<CEdge*> edges = {EdgeBetween(p[0], p[1]), EdgeBetween(p[1], p[2]), EdgeBetween(p[2], p[3]),
                                 EdgeBetween(p[3], p[0]), out,
                                 EdgeBetween(h[0], h[3]), EdgeBetween(h[3], h[2]), EdgeBetween(h[2], h[1]),
                                 EdgeBetween(h[1], h[0]), back};
    CFace* face = AddFaceOnEdges(edges, {p[0], p[1], p[2]});
    ASSERT_EQ(UsesOf(face), 10);
    const bool backWasReversed = back->GetFirstUse()->IsReversed();

    out->Absorb(back, &Root());

    EXPECT_EQ(back->GetUseCount(), 0);
    EXPECT_EQ(out->GetUseCount(), 0);
    ASSERT_EQ(face->GetLoopCount(), 2);
    EXPECT_EQ(UsesOf(face, 0), 4);
    EXPECT_EQ(UsesOf(face, 1), 4);
    EXPECT_FALSE(face->GetLoop(1)->IsOuter());
    EXPECT_FALSE(face->GetLoop(1)->IsCounterClockwise(CVector3d(0, 0, 1)));
    (void)backWasReversed;
    Root().EraseEntity(out);
    Root().EraseEntity(back);
    ExpectConsistentTopology(Root());
}

// Two squares, one above the other, whose common side is two edges running opposite ways.
class DuplicateSideTest : public TopologyEditingTest {
protected:
    DuplicateSideTest()
    {
        CVertex* c = At(1, 1);
        CVertex* d = At(0, 1);
        CVertex* e = At(0, -1);
        CVertex* f = At(1, -1);
        edge = AddEdge(a, b);
        duplicate = AddEdge(b, a);
        upper = AddFaceOnEdges({edge, EdgeBetween(b, c), EdgeBetween(c, d), EdgeBetween(d, a)}, {a, b, c});
        lower = AddFaceOnEdges({EdgeBetween(a, e), EdgeBetween(e, f), EdgeBetween(f, b), duplicate}, {a, e, f});
    }

    CVertex* a = At(0, 0);
    CVertex* b = At(1, 0);
    CEdge* edge = nullptr;
    CEdge* duplicate = nullptr;
    CFace* upper = nullptr;
    CFace* lower = nullptr;
};

TEST_F(DuplicateSideTest, AbsorbingADuplicateRunningTheOtherWayTogglesTheMovedUse)
{
    ASSERT_FALSE(duplicate->GetFirstUse()->IsReversed());

    edge->Absorb(duplicate, &Root());

    EXPECT_EQ(duplicate->GetUseCount(), 0);
    ASSERT_EQ(edge->GetUseCount(), 2);
    CEdgeUse* moved = edge->FindUseInFace(lower);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->IsReversed());
    EXPECT_EQ(moved->GetStartVertex(), b);
    EXPECT_EQ(UsesOf(upper), 4);
    EXPECT_EQ(UsesOf(lower), 4);
    Root().EraseEntity(duplicate);
    ExpectConsistentTopology(Root());
}

TEST_F(DuplicateSideTest, TheCheckRepairsADuplicateEdgeIntoOneEdgeCarryingBothFaces)
{
    CValidityCheckScope checking;
    CCheckedObjectMap results;
    duplicate->CheckValidity(kValidityFix, &results);

    EXPECT_EQ(a->GetEdgeCount(), 3);
    CEdge* left = a->FindEdgeTo(b);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetUseCount(), 2);
    EXPECT_TRUE(left->IsUsedByFace(upper));
    EXPECT_TRUE(left->IsUsedByFace(lower));
    EXPECT_EQ(Faces().size(), 2u);
    EXPECT_EQ(UsesOf(upper), 4);
    EXPECT_EQ(UsesOf(lower), 4);
    EXPECT_EQ(CountOf(kEntityEdge), 7);
    ExpectConsistentTopology(Root());
}

}  // namespace
