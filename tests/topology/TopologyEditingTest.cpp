// Topology editing: edges split, merged, taken over and erased with the faces around them
// mended; loops cut and joined; faces merged, split and cleared of spikes. Every case ends with
// the component's topology checked for consistency.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "components/Component.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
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
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Each test builds its vertices, edges and faces straight into the model's root component and then
// edits them.
class TopologyEditingTest : public ::testing::Test {
protected:
    // Releases the model made in the member initializer, once per test.
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }

    // The vertex starts with no edges and is not added to the component; z defaults to 0, so most
    // cases lie in the xy plane.
    CVertex* At(double x, double y, double z = 0.0) { return new CVertex(CPoint3d(x, y, z)); }

    // The edge between the two vertices, made and added to the root when there is none.
    CEdge* EdgeBetween(CVertex* a, CVertex* b)
    {
        // Looking the edge up first means faces built on the same two corners share one edge
        // instead of each making their own.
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
        // Each corner is joined to the next and the last to the first; for four corners that gives
        // 0-1, 1-2, 2-3 and 3-0.
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(EdgeBetween(corners[i], corners[(i + 1) % corners.size()]));
        return AddFaceOnEdges(edges, corners);
    }
    CFace* AddFaceOnEdges(std::vector<CEdge*> edges, const std::vector<CVertex*>& corners)
    {
        const CPoint3d& p0 = corners[0]->GetPosition();
        // Only the first three corners fix the plane, which is why AddFaceOnEdges callers pass
        // three; for (0,0), (1,0), (1,1) the cross product (1,0,0) x (1,1,0) is (0,0,1).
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
        // The hole is given the face's normal, the same one the face was built with.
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
    // Counts the root's entities of one type; null entries count as nothing.
    int CountOf(int type) const
    {
        int count = 0;
        for (const CDrawingElement* element : model->GetRoot()->GetEntityList())
            count += element && element->GetEntityType() == type ? 1 : 0;
        return count;
    }
    // Faces come in list order, so front() is the earliest face still listed.
    std::vector<CFace*> Faces() const
    {
        std::vector<CFace*> faces;
        for (CDrawingElement* element : model->GetRoot()->GetEntityList()) {
            if (auto* face = dynamic_cast<CFace*>(element))
                faces.push_back(face);
        }
        return faces;
    }
    // By address only: the entity may be gone.
    bool Listed(const CEntity* entity) const
    {
        const auto& entities = model->GetRoot()->GetEntityList();
        return std::find(entities.begin(), entities.end(), entity) != entities.end();
    }
    // Loop 0 is the outer loop, the same rule the consistency check holds.
    static int UsesOf(const CFace* face, int loop = 0) { return face->GetLoop(loop)->GetEdgeUseCount(); }

    // A new model per test, released in TearDown.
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
    // Skipping one use leaves the use after next still pointing back at next rather than at first,
    // so the ring's links disagree.
    first->SetNext(next->GetNext());
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    // The ring is restored before the next fault so each check sees one break at a time.
    first->SetNext(next);

    CEdge* edge = a->FindEdgeTo(b);
    // Listing the edge a second time at a gives a "listed twice" problem.
    a->AddEdge(edge, false);
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    a->RemoveEdge(edge, false);
    // The second removal takes away the original listing too, so a no longer lists an edge that
    // ends there.
    a->RemoveEdge(edge, false);
    EXPECT_FALSE(FindTopologyProblems(Root()).empty());
    // Back to a single listing, so the check finds nothing again.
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
    // SplitAt returns the new piece without adding it to the root. Without the AddEntity below,
    // its use would count as an edge that is not in the component.
    CEdge* piece = edge->SplitAt(middle);
    ASSERT_NE(piece, nullptr);
    Root().AddEntity(piece);

    // The square's outer loop had four uses, and the split adds the piece's use: 5.
    EXPECT_EQ(UsesOf(face), 5);
    // The original edge keeps its start a and now ends at middle, while the piece runs on from
    // middle to b.
    EXPECT_EQ(edge->GetEnd(), middle);
    EXPECT_EQ(piece->GetStart(), middle);
    EXPECT_EQ(piece->GetEnd(), b);
    EXPECT_TRUE(piece->IsSoft());
    EXPECT_TRUE(piece->IsSmooth());
    EXPECT_TRUE(piece->GetFlags() & CDrawingElement::kHidden);
    EXPECT_EQ(piece->GetLayer(), layer);
    // The outline still bounds the same 2 by 2 square, because middle lies on the old segment.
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
    // One point is past b along the line and the other is 0.01 off it, so neither lies on the
    // segment.
    const Case cases[] = {{"beyond the end", {3, 0, 0}}, {"beside the segment", {1, 0.01, 0}}};
    for (const Case& c : cases) {
        CVertex* vertex = At(c.where.x, c.where.y);
        EXPECT_EQ(edge->SplitAt(vertex), nullptr) << c.what;
        vertex->Erase();
    }
    // A split at either end vertex is refused as well.
    EXPECT_EQ(edge->SplitAt(a), nullptr);
    EXPECT_EQ(edge->SplitAt(b), nullptr);
    // None of the refused splits has moved the edge's end.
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

    // With false the call refuses and the loop keeps five uses; with true the two edges at middle
    // become one edge from a to b.
    EXPECT_FALSE(middle->Dissolve(&Root(), false));
    EXPECT_EQ(UsesOf(face), 5);
    EXPECT_TRUE(middle->Dissolve(&Root(), true));

    EXPECT_EQ(UsesOf(face), 4);
    ASSERT_NE(a->FindEdgeTo(b), nullptr);
    EXPECT_EQ(a->FindEdgeTo(b)->GetUseCount(), 1);
    // Four edges: the square's sides, with the two bottom halves now one edge.
    EXPECT_EQ(CountOf(kEntityEdge), 4);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, ErasingAnEdgeBesideALongCollinearRunEndsWithConsistentTopology)
{
    // Each dissolved vertex merges its edges and dissolves the next one along the run: a run
    // of a hundred thousand must not take the stack with it.
    constexpr int kRun = 100000;
    // kRun + 1 vertices along the x axis, joined by kRun edges.
    std::vector<CVertex*> run;
    for (int i = 0; i <= kRun; ++i)
        run.push_back(At(i, 0));
    for (int i = 0; i < kRun; ++i)
        AddEdge(run[i], run[i + 1]);
    // The spur gives the middle vertex a third edge, so it cannot be dissolved while the spur is
    // there.
    CEdge* spur = AddEdge(run[kRun / 2], At(kRun / 2, 1));

    spur->EraseFrom(&Root());

    // Fewer than kRun edges means at least one pair along the run was merged once the spur was
    // gone.
    EXPECT_LT(CountOf(kEntityEdge), kRun);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, AVertexAtACornerOrWithThreeEdgesIsNotDissolved)
{
    CVertex* corner = At(0, 0);
    // The two edges meet at a right angle, so the corner is not collinear.
    AddEdge(At(-1, 0), corner);
    AddEdge(corner, At(0, 1));
    EXPECT_FALSE(corner->Dissolve(&Root(), true));
    EXPECT_EQ(corner->GetEdgeCount(), 2);

    CVertex* branch = At(5, 0);
    AddEdge(At(4, 0), branch);
    AddEdge(branch, At(6, 0));
    // A third edge from branch blocks the dissolve even though two of its edges are collinear.
    AddEdge(branch, At(5, 1));
    EXPECT_FALSE(branch->Dissolve(&Root(), true));
    EXPECT_EQ(branch->GetEdgeCount(), 3);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, SplittingTheLastEdgeOfACurveMakesTheNewPieceItsLastEdge)
{
    // first runs from (0,0) to (1,0) and last from (1,0) to (2,1).
    CVertex* v[3] = {At(0, 0), At(1, 0), At(2, 1)};
    CEdge* first = AddEdge(v[0], v[1]);
    CEdge* last = AddEdge(v[1], v[2]);
    auto* curve = new CCurve;
    first->SetCurve(curve);
    last->SetCurve(curve);
    // FindEnds, started from first, sets the curve's first and last edges checked below.
    curve->FindEnds(first);
    ASSERT_EQ(curve->GetLastEdge(), last);
    // The piece split off the end of a forward-running edge is what should become the curve's new
    // end.
    ASSERT_FALSE(last->IsReversedOnCurve());

    // (1.5, 0.5) is the midpoint of last's segment, so the split is accepted.
    CEdge* piece = last->SplitAt(At(1.5, 0.5));
    ASSERT_NE(piece, nullptr);
    Root().AddEntity(piece);

    EXPECT_EQ(piece->GetCurve(), curve);
    EXPECT_EQ(curve->GetLastEdge(), piece);
    EXPECT_EQ(curve->GetFirstEdge(), first);
    // Three edges: first, the shortened last, and the piece.
    EXPECT_EQ(curve->GetEdgeCount(), 3);
    // Two edges of one curve are no pair to merge.
    EXPECT_FALSE(last->MergeWith(piece, nullptr, &Root(), false));
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, SplittingAtAVertexAlreadyJoinedToAnEndTakesOverThatEdge)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(2, 0);
    CFace* face = AddFace({a, b, At(2, 2), At(0, 2)});
    CEdge* edge = a->FindEdgeTo(b);
    CVertex* middle = At(1, 0);
    // An edge from middle to b already exists, so the half of the split from middle to b would
    // repeat it.
    CEdge* existing = AddEdge(middle, b);
    existing->SetHidden(true);

    // The call returns the piece that is kept; the checks below show that the edge made beforehand
    // is the one taken off the list.
    CEdge* piece = edge->SplitAtAndMerge(middle);

    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(Listed(piece));
    EXPECT_FALSE(Listed(existing));
    // middle keeps just the edge from a and the piece to b, with no duplicate.
    EXPECT_EQ(middle->GetEdgeCount(), 2);
    EXPECT_EQ(middle->FindEdgeTo(b), piece);
    EXPECT_EQ(UsesOf(face), 5);
    // Five edges: three square sides and the bottom in two halves.
    EXPECT_EQ(CountOf(kEntityEdge), 5);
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
    // When vertices are kept, the 2 by 1 outline still passes through v[1] and v[4], giving 6 uses
    // and 6 edges. Dissolving those two collinear vertices leaves 4 of each.
    for (const Case& c : {Case{false, 6, 6}, Case{true, 4, 4}}) {
        SCOPED_TRACE(c.dissolveVertices ? "dissolving vertices" : "keeping vertices");
        CVertex* v[6] = {At(0, 0), At(1, 0), At(2, 0), At(2, 1), At(1, 1), At(0, 1)};
        CFace* left = AddFace({v[0], v[1], v[4], v[5]});
        AddFace({v[1], v[2], v[3], v[4]});
        CEdge* shared = v[1]->FindEdgeTo(v[4]);

        EXPECT_TRUE(shared->EraseWithHealing(&Root(), true, c.dissolveVertices));

        ASSERT_EQ(Faces().size(), 1u);
        // The left face survives and takes in the right one.
        EXPECT_EQ(Faces().front(), left);
        EXPECT_EQ(left->GetLoopCount(), 1);
        EXPECT_EQ(UsesOf(left), c.usesLeft);
        EXPECT_EQ(CountOf(kEntityEdge), c.edgesLeft);
        // Area 2: the two unit squares side by side.
        EXPECT_DOUBLE_EQ(left->GetOuterLoop()->GetArea(CVector3d(0, 0, 1)), 2.0);
        ExpectConsistentTopology(Root());
        // The root is emptied, faces first, so the next case starts with nothing listed.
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

    // Four uses are left, as in the dissolving case above, so the vertices at the two ends of the
    // erased edge went too.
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
    // The second square stands in the plane y = 0, rising to z = 1, so the two faces meet at a
    // right angle along a-b.
    AddFace({b, a, At(0, 0, 1), At(1, 0, 1)});
    CEdge* hinge = a->FindEdgeTo(b);

    // The faces are not coplanar, so neither one can take in the other and both are erased.
    EXPECT_TRUE(hinge->EraseWithHealing(&Root(), true, false));

    EXPECT_TRUE(Faces().empty());
    // Six edges: seven were made (four plus three, with a-b shared) and the hinge is gone.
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

    // The edge is not erased: it moves to the hidden face's layer, and that face keeps all four
    // uses.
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

    // The call returns false because the edge stays behind.
    EXPECT_FALSE(shared->EraseWithHealing(&Root(), true, true));

    // The visible face goes; the hidden one keeps the edge.
    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(Faces().front(), right);
    // The edge that is kept now sits on the hidden face's layer.
    EXPECT_EQ(shared->GetLayer(), right->GetLayer());
    (void)left;
    ExpectConsistentTopology(Root());
}

// A square with a square hole joined to it by two edges between the same two vertices: the
// loop runs out along one and back along the other.
TEST_F(TopologyEditingTest, AbsorbingADuplicateEdgeSplitsTheLoopThatNowRunsAlongItTwice)
{
    // An outer 10 by 10 square and an inner 3 by 3 square.
    CVertex* p[4] = {At(0, 0), At(10, 0), At(10, 10), At(0, 10)};
    CVertex* h[4] = {At(3, 3), At(6, 3), At(6, 6), At(3, 6)};
    CEdge* out = AddEdge(p[0], h[0]);
    // out and back are two distinct edges between p[0] and h[0].
    CEdge* back = AddEdge(h[0], p[0]);
    // The single loop runs round the square, out to h[0], round the hole against the square's
    // direction (h0, h3, h2, h1), and back: 10 uses.
    std::vector<CEdge*> edges = {EdgeBetween(p[0], p[1]),
                                 EdgeBetween(p[1], p[2]),
                                 EdgeBetween(p[2], p[3]),
                                 EdgeBetween(p[3], p[0]),
                                 out,
                                 EdgeBetween(h[0], h[3]),
                                 EdgeBetween(h[3], h[2]),
                                 EdgeBetween(h[2], h[1]),
                                 EdgeBetween(h[1], h[0]),
                                 back};
    CFace* face = AddFaceOnEdges(edges, {p[0], p[1], p[2]});
    ASSERT_EQ(UsesOf(face), 10);
    const bool backWasReversed = back->GetFirstUse()->IsReversed();

    // With back absorbed into out, the loop runs along one edge there and back, so it splits into
    // the square and the hole, and neither edge keeps a use.
    out->Absorb(back, &Root());

    EXPECT_EQ(back->GetUseCount(), 0);
    EXPECT_EQ(out->GetUseCount(), 0);
    ASSERT_EQ(face->GetLoopCount(), 2);
    EXPECT_EQ(UsesOf(face, 0), 4);
    EXPECT_EQ(UsesOf(face, 1), 4);
    EXPECT_FALSE(face->GetLoop(1)->IsOuter());
    // The hole runs clockwise about +z, as its corner order h0, h3, h2, h1 shows.
    EXPECT_FALSE(face->GetLoop(1)->IsCounterClockwise(CVector3d(0, 0, 1)));
    (void)backWasReversed;
    // Both edges are erased by hand because no face uses them any more.
    Root().EraseEntity(out);
    Root().EraseEntity(back);
    ExpectConsistentTopology(Root());
}

// Two squares, one above the other, whose common side is two edges running opposite ways.
class DuplicateSideTest : public TopologyEditingTest {
protected:
    // Member initializers run before this body, so a and b already exist here. The upper square
    // runs a, b, c, d above the x axis, and the lower one runs a, e, f, b below it; both face +z.
    DuplicateSideTest()
    {
        CVertex* c = At(1, 1);
        CVertex* d = At(0, 1);
        CVertex* e = At(0, -1);
        CVertex* f = At(1, -1);
        edge = AddEdge(a, b);
        // duplicate runs from b to a, the opposite way to edge.
        duplicate = AddEdge(b, a);
        upper = AddFaceOnEdges({edge, EdgeBetween(b, c), EdgeBetween(c, d), EdgeBetween(d, a)}, {a, b, c});
        lower =
            AddFaceOnEdges({EdgeBetween(a, e), EdgeBetween(e, f), EdgeBetween(f, b), duplicate}, {a, e, f});
    }

    CVertex* a = At(0, 0);
    CVertex* b = At(1, 0);
    CEdge* edge = nullptr;
    CEdge* duplicate = nullptr;
    CFace* upper = nullptr;
    CFace* lower = nullptr;
};

// A triangular hole against the bottom side of a square, along its own edge between the same
// two corners: once the outer loop's edge takes over the hole's, the two loops run along one
// edge and become one notched outline.
TEST_F(TopologyEditingTest, AbsorbingAnEdgeSharedByTwoLoopsOfAFaceJoinsTheLoops)
{
    // A 4 by 4 square; the hole's triangle a, notch, b has its base on the square's bottom side.
    CVertex* a = At(0, 0);
    CVertex* b = At(4, 0);
    CVertex* notch = At(2, 1);
    CFace* face = AddFace({a, b, At(4, 4), At(0, 4)});
    CEdge* side = a->FindEdgeTo(b);
    CEdge* holeSide = AddEdge(b, a);
    // The hole's loop runs a to notch to b and back to a along holeSide.
    auto* hole =
        new CLoop(3, std::vector<CEdge*>{EdgeBetween(a, notch), EdgeBetween(notch, b), holeSide}.data(),
                  CVector3d(0, 0, 1));
    face->AddLoop(hole);
    ASSERT_EQ(face->GetLoopCount(), 2);

    // After the absorb, the two loops run along side in opposite directions, so that run drops out
    // and the loops become one.
    side->Absorb(holeSide, &Root());

    ASSERT_EQ(face->GetLoopCount(), 1);
    EXPECT_EQ(UsesOf(face), 5);
    // Area 14 is 16 less the 4 by 1 triangle's area of 2, and side is now used by no loop.
    EXPECT_EQ(side->GetUseCount(), 0);
    EXPECT_DOUBLE_EQ(face->GetOuterLoop()->GetArea(CVector3d(0, 0, 1)), 14.0);
    ExpectConsistentTopology(Root());
}

TEST_F(DuplicateSideTest, AbsorbingADuplicateRunningTheOtherWayTogglesTheMovedUse)
{
    // The lower face's use of duplicate runs b to a, the way the edge does.
    ASSERT_FALSE(duplicate->GetFirstUse()->IsReversed());

    // The use moves onto edge, which runs a to b, so it must be reversed to keep starting at b in
    // the lower face.
    edge->Absorb(duplicate, &Root());

    EXPECT_EQ(duplicate->GetUseCount(), 0);
    ASSERT_EQ(edge->GetUseCount(), 2);
    CEdgeUse* moved = edge->FindUseInFace(lower);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->IsReversed());
    EXPECT_EQ(moved->GetStartVertex(), b);
    EXPECT_EQ(UsesOf(upper), 4);
    EXPECT_EQ(UsesOf(lower), 4);
    // duplicate is erased by hand because it no longer has any uses.
    Root().EraseEntity(duplicate);
    ExpectConsistentTopology(Root());
}

TEST_F(DuplicateSideTest, TheCheckRepairsADuplicateEdgeIntoOneEdgeCarryingBothFaces)
{
    CValidityCheckScope checking;
    CCheckedObjectMap results;
    // The check runs in fix mode on the duplicate edge, and the expectations below show the repair
    // it made.
    duplicate->CheckValidity(kValidityFix, &results);

    // Three edges at a, to b, d and e: only one a-b edge is left.
    EXPECT_EQ(a->GetEdgeCount(), 3);
    CEdge* left = a->FindEdgeTo(b);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetUseCount(), 2);
    EXPECT_TRUE(left->IsUsedByFace(upper));
    EXPECT_TRUE(left->IsUsedByFace(lower));
    EXPECT_EQ(Faces().size(), 2u);
    EXPECT_EQ(UsesOf(upper), 4);
    EXPECT_EQ(UsesOf(lower), 4);
    // Seven edges: each square's four sides, sharing one.
    EXPECT_EQ(CountOf(kEntityEdge), 7);
    ExpectConsistentTopology(Root());
}

// Loops ----------------------------------------------------------------------------------------

TEST_F(TopologyEditingTest, ALoopThroughAnEdgeTwiceTheSameWaySplitsAsAFigureOfEight)
{
    // Two lobes meeting along the edge from a to b: above it through c, below it through d.
    CVertex* a = At(0, 0);
    // a (0,0), b (2,0), c (1,2), d (1,-1): the waist a-b is the shared base of both lobes.
    CVertex* b = At(2, 0);
    CVertex* c = At(1, 2);
    CVertex* d = At(1, -1);
    CEdge* waist = AddEdge(a, b);
    CFace* face = AddFaceOnEdges(
        {waist, EdgeBetween(b, c), EdgeBetween(c, a), waist, EdgeBetween(b, d), EdgeBetween(d, a)},
        {a, b, c});
    ASSERT_EQ(UsesOf(face), 6);
    // Both uses have the same direction because the ring runs a to b along the waist both times.
    ASSERT_EQ(waist->GetFirstUse()->IsReversed(), waist->GetFirstUse()->GetPartner()->IsReversed());

    // The returned loop belongs to a new face that is not yet in the root, so it is added below.
    CLoop* lobe = face->SplitAtEdge(waist);

    ASSERT_NE(lobe, nullptr);
    auto* other = dynamic_cast<CFace*>(lobe->GetFace());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, face);
    Root().AddEntity(other);
    // Nothing is taken out: each lobe keeps its run along the edge.
    EXPECT_EQ(waist->GetUseCount(), 2);
    // Each lobe is a triangle: 3 uses each.
    EXPECT_EQ(UsesOf(face), 3);
    EXPECT_EQ(UsesOf(other), 3);
    for (CFace* lobeFace : {face, other}) {
        EXPECT_TRUE(lobeFace->GetOuterLoop()->IsOuter());
        // Each lobe's outer loop runs counter-clockwise about its own face's normal.
        EXPECT_TRUE(lobeFace->GetOuterLoop()->IsCounterClockwise(lobeFace->GetPlane().GetNormal()));
    }
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, ALoopThatRunsOutAlongAnEdgeAndStraightBackLosesTheSpike)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(2, 0);
    CVertex* c = At(2, 2);
    CVertex* d = At(0, 2);
    // The spike runs from b to (1,1) and is used twice in a row, out and straight back.
    CEdge* spike = AddEdge(b, At(1, 1));
    CFace* face = AddFaceOnEdges(
        {EdgeBetween(a, b), spike, spike, EdgeBetween(b, c), EdgeBetween(c, d), EdgeBetween(d, a)},
        {a, b, c});
    ASSERT_EQ(UsesOf(face), 6);

    // No new loop is returned: the two spike uses cancel and are dropped, leaving the square's
    // four.
    EXPECT_EQ(face->GetOuterLoop()->SplitAtRepeatedEdge(spike), nullptr);

    EXPECT_EQ(face->GetLoopCount(), 1);
    EXPECT_EQ(UsesOf(face), 4);
    EXPECT_EQ(spike->GetUseCount(), 0);
    ExpectConsistentTopology(Root());
}

// A square with a square hole, for the operations that join a hole to its outer loop.
class SquareWithHoleTest : public TopologyEditingTest {
protected:
    // Member initializers make p and h before this body runs; the hole covers 3 by 3 inside the 10
    // by 10 square.
    SquareWithHoleTest()
    {
        face = AddFace({p[0], p[1], p[2], p[3]});
        hole = AddHole(face, {h[0], h[1], h[2], h[3]});
    }

    CVertex* p[4] = {At(0, 0), At(10, 0), At(10, 10), At(0, 10)};
    CVertex* h[4] = {At(3, 3), At(6, 3), At(6, 6), At(3, 6)};
    CFace* face = nullptr;
    CLoop* hole = nullptr;
};

TEST_F(SquareWithHoleTest, JoiningAHoleThroughOneEdgeRunsAlongThatEdgeBothWays)
{
    // The bridge joins the outer corner p[0] to the hole corner h[0].
    CEdge* bridge = AddEdge(p[0], h[0]);
    CLoop* outer = face->GetOuterLoop();

    EXPECT_TRUE(face->ConnectLoops(h[0], bridge, hole, p[0], bridge, outer));

    ASSERT_EQ(face->GetLoopCount(), 1);
    EXPECT_EQ(face->GetOuterLoop(), outer);
    // Ten uses: 4 outer, 4 from the hole, and the bridge twice.
    EXPECT_EQ(UsesOf(face), 10);
    EXPECT_FALSE(outer->IsConvex());
    ASSERT_EQ(bridge->GetUseCount(), 2);
    // The bridge is run in both directions, out and back.
    EXPECT_NE(bridge->GetFirstUse()->IsReversed(), bridge->GetFirstUse()->GetPartner()->IsReversed());
    EXPECT_EQ(bridge->GetFirstUse()->GetLoop(), outer);
    EXPECT_EQ(bridge->GetFirstUse()->GetPartner()->GetLoop(), outer);
    // Area 91 is 100 less the hole's 9; the bridge adds nothing because it is run both ways.
    EXPECT_DOUBLE_EQ(outer->GetArea(CVector3d(0, 0, 1)), 91.0);
    ExpectConsistentTopology(Root());

    // And erasing the bridge splits the face back into its loop and hole.
    EXPECT_TRUE(bridge->EraseWithHealing(&Root(), true, false));
    ASSERT_EQ(Faces().size(), 1u);
    ASSERT_EQ(face->GetLoopCount(), 2);
    EXPECT_EQ(UsesOf(face, 0), 4);
    EXPECT_EQ(UsesOf(face, 1), 4);
    EXPECT_FALSE(face->GetLoop(1)->IsOuter());
    ExpectConsistentTopology(Root());
}

TEST_F(SquareWithHoleTest, SplittingAlongADiagonalMovesAHoleInTheNewHalfToTheNewFace)
{
    // The hole lies below the diagonal from (0, 0) to (10, 10), in the half split off.
    CEdge* diagonal = AddEdge(p[0], p[2]);

    // SplitAlong returns the new face without adding it to the root, so it is added next.
    CFace* half = face->SplitAlong(1, &diagonal, face->GetOuterLoop());

    ASSERT_NE(half, nullptr);
    Root().AddEntity(half);
    // Each triangle has its two square sides plus the diagonal: 3 uses.
    EXPECT_EQ(UsesOf(face), 3);
    EXPECT_EQ(UsesOf(half), 3);
    EXPECT_EQ(face->GetLoopCount(), 1);
    ASSERT_EQ(half->GetLoopCount(), 2);
    // The hole has moved to the new face as its loop 1.
    EXPECT_EQ(half->GetLoop(1), hole);
    EXPECT_EQ(hole->GetFace(), half);
    for (CFace* triangle : {face, half})
        EXPECT_TRUE(triangle->GetOuterLoop()->IsCounterClockwise(triangle->GetPlane().GetNormal()));
    // The diagonal is used by both triangles.
    EXPECT_EQ(diagonal->GetUseCount(), 2);
    ExpectConsistentTopology(Root());
}

TEST_F(SquareWithHoleTest, HealingJoinsTwoHolesThatShareAnEdge)
{
    CVertex* more[2] = {At(8, 3), At(8, 6)};
    // The second hole runs from h[1] (6,3) out to x = 8 and back to h[2] (6,6), so it shares the
    // edge h1-h2 with the first.
    CLoop* second = AddHole(face, {h[1], more[0], more[1], h[2]});
    ASSERT_EQ(face->GetLoopCount(), 3);
    (void)second;

    // The shared edge drops out and the two holes become one six-use hole.
    face->HealLoops();

    ASSERT_EQ(face->GetLoopCount(), 2);
    EXPECT_EQ(UsesOf(face, 1), 6);
    EXPECT_FALSE(face->GetLoop(1)->IsOuter());
    EXPECT_EQ(h[1]->FindEdgeTo(h[2])->GetUseCount(), 0);
    // -15 is the 3 by 3 hole plus the 2 by 3 one; it is negative because the hole runs clockwise
    // about +z.
    EXPECT_DOUBLE_EQ(face->GetLoop(1)->GetArea(CVector3d(0, 0, 1)), -15.0);
    ExpectConsistentTopology(Root());
}

TEST_F(SquareWithHoleTest, ErasingTheInnerLoopsLeavesTheOuterLoopAlone)
{
    AddHole(face, {At(7, 7), At(8, 7), At(8, 8), At(7, 8)});
    ASSERT_EQ(face->GetLoopCount(), 3);

    // Both holes are removed and the outer loop stays.
    face->EraseInnerLoops();

    ASSERT_EQ(face->GetLoopCount(), 1);
    EXPECT_TRUE(face->GetOuterLoop()->IsOuter());
    EXPECT_EQ(UsesOf(face), 4);
    ExpectConsistentTopology(Root());
}

// Faces ----------------------------------------------------------------------------------------

TEST_F(TopologyEditingTest, MergingTwoFacesAlongASharedEdgeGivesSixUsesAndTheLargerFacesLayer)
{
    // small covers x 0 to 1 and large covers x 1 to 3, both 1 high.
    CVertex* v[6] = {At(0, 0), At(1, 0), At(3, 0), At(3, 1), At(1, 1), At(0, 1)};
    CFace* small = AddFace({v[0], v[1], v[4], v[5]});
    CFace* large = AddFace({v[1], v[2], v[3], v[4]});
    small->SetLayer(AddLayer(L"Small", false));
    CLayer* largeLayer = AddLayer(L"Large", false);
    large->SetLayer(largeLayer);
    CLoop* holeOfLarge = AddHole(large, {At(2, 0.25), At(2.5, 0.25), At(2.5, 0.75), At(2, 0.75)});
    CEdge* shared = v[1]->FindEdgeTo(v[4]);

    EXPECT_EQ(small->FindSharedEdge(large), shared);
    // MergeWith leaves large in the list, so it is erased by hand.
    small->MergeWith(large, shared);
    Root().EraseEntity(large);

    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_EQ(UsesOf(small), 6);
    // The merged face takes the layer of the larger face (area 2 against 1).
    EXPECT_EQ(small->GetLayer(), largeLayer);
    ASSERT_EQ(small->GetLoopCount(), 2);
    // large's hole is carried over as the merged face's loop 1.
    EXPECT_EQ(small->GetLoop(1), holeOfLarge);
    EXPECT_EQ(shared->GetUseCount(), 0);
    // Outer area 3 = 1 + 2; the hole is a separate loop and does not count here.
    EXPECT_DOUBLE_EQ(small->GetOuterLoop()->GetArea(small->GetPlane().GetNormal()), 3.0);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, TheRunTwoLoopsShareIsCountedFromAnyOfItsEdges)
{
    // The upper face runs along a, b, c, d; the lower one back along d, c, b, a.
    CVertex* v[4] = {At(0, 0), At(1, 0), At(2, 0), At(3, 0)};
    // Both faces run counter-clockwise, so upper crosses the run from v0 to v3 and lower crosses
    // it from v3 to v0.
    CFace* upper = AddFace({At(0, 1), v[0], v[1], v[2], v[3], At(3, 1)});
    CFace* lower = AddFace({At(0, -1), At(3, -1), v[3], v[2], v[1], v[0]});
    for (int i = 0; i < 3; ++i) {
        CEdge* edge = v[i]->FindEdgeTo(v[i + 1]);
        CEdgeUse* a = edge->FindUseInFace(upper);
        CEdgeUse* b = edge->FindUseInFace(lower);
        CEdgeUse* lastA = nullptr;
        CEdgeUse* lastB = nullptr;
        // Whichever edge it starts from, the call moves a and b back to the run's first edge v0-v1
        // and sets lastA and lastB to v2-v3.
        EXPECT_EQ(CountSharedRun(a, b, lastA, lastB), 3) << "from edge " << i;
        EXPECT_EQ(a->GetEdge(), v[0]->FindEdgeTo(v[1])) << "from edge " << i;
        EXPECT_EQ(lastA->GetEdge(), v[2]->FindEdgeTo(v[3])) << "from edge " << i;
        EXPECT_EQ(b->GetEdge(), a->GetEdge());
        EXPECT_EQ(lastB->GetEdge(), lastA->GetEdge());
    }
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, MergingLoopsAlongARunOfThreeEdgesLeavesOneRing)
{
    CVertex* v[4] = {At(0, 0), At(1, 0), At(2, 0), At(3, 0)};
    CFace* upper = AddFace({At(0, 1), v[0], v[1], v[2], v[3], At(3, 1)});
    CFace* lower = AddFace({At(0, -1), At(3, -1), v[3], v[2], v[1], v[0]});

    // Upper keeps its 3 unshared uses and gains lower's 3, giving 6 and an area of 3 + 3.
    upper->GetOuterLoop()->MergeAlongSharedRun(lower->GetOuterLoop(), v[1]->FindEdgeTo(v[2]));

    EXPECT_EQ(UsesOf(upper), 6);
    EXPECT_EQ(UsesOf(lower), 3);
    EXPECT_DOUBLE_EQ(upper->GetOuterLoop()->GetArea(CVector3d(0, 0, 1)), 6.0);
    // lower is erased by hand after the merge.
    Root().EraseEntity(lower);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, ASpikeOfTwoCollinearEdgesOfDifferentLengthIsRemoved)
{
    // From b the outline runs 2 out along the x axis and 1 back before going up to c.
    CVertex* a = At(0, 0);
    CVertex* b = At(4, 0);
    CVertex* tip = At(6, 0);
    CVertex* back = At(5, 0);
    CVertex* c = At(4, 4);
    CVertex* d = At(0, 4);
    // longer runs 2 from b to the tip, and the edge from the tip back to (5,0) is 1 long.
    CEdge* longer = AddEdge(b, tip);
    CFace* face = AddFaceOnEdges({EdgeBetween(a, b), longer, EdgeBetween(tip, back), EdgeBetween(back, c),
                                  EdgeBetween(c, d), EdgeBetween(d, a)},
                                 {a, b, c});
    ASSERT_EQ(UsesOf(face), 6);

    // The spike's overlap is cut away: longer is shortened to end at back, and the tip goes with
    // the edge from the tip to back.
    EXPECT_TRUE(face->RemoveSpikes(&Root()));

    EXPECT_EQ(UsesOf(face), 5);
    EXPECT_EQ(longer->GetStart(), b);
    EXPECT_EQ(longer->GetEnd(), back);
    EXPECT_EQ(longer->GetUseCount(), 1);
    // The tip went with both edges that reached it.
    EXPECT_EQ(b->FindEdgeTo(back), longer);
    EXPECT_EQ(back->GetEdgeCount(), 2);
    // Five edges: a-b, b-back, back-c, c-d and d-a.
    EXPECT_EQ(CountOf(kEntityEdge), 5);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, AFaceThatIsOnlyASpikeKeepsTooFewUses)
{
    CVertex* a = At(0, 0);
    CVertex* b = At(2, 0);
    CVertex* c = At(1, 0);
    CVertex* above = At(0, 1);
    // a, b and c are collinear, so the plane's normal comes from a, b and above.
    CFace* face = AddFaceOnEdges({EdgeBetween(a, b), EdgeBetween(b, c), EdgeBetween(c, a)}, {a, b, above});
    // above is erased because it was needed only for the plane.
    above->Erase();

    EXPECT_FALSE(face->RemoveSpikes(&Root()));
    EXPECT_LE(UsesOf(face), 2);
    // The degenerate face is erased so that only the edges reach the check.
    Root().EraseEntity(face);
    ExpectConsistentTopology(Root());
}

TEST_F(TopologyEditingTest, GluedElementsFollowThePartOfTheFaceTheyStandOn)
{
    CVertex* p[4] = {At(0, 0), At(10, 0), At(10, 10), At(0, 10)};
    CFace* face = AddFace({p[0], p[1], p[2], p[3]});
    // Two glued elements above the face: one over the half below the diagonal, one over the
    // other half.
    CEdge* below = AddEdge(At(7, 2, 1), At(8, 2, 1));
    CEdge* above = AddEdge(At(2, 7, 1), At(2, 8, 1));
    CRelationshipMap& relationships = Root().GetRelationshipMap();
    auto* toBelow = new CRelationship(face, below);
    auto* toAbove = new CRelationship(face, above);
    ASSERT_TRUE(relationships.AddRelationship(toBelow));
    ASSERT_TRUE(relationships.AddRelationship(toAbove));
    CEdge* diagonal = AddEdge(p[0], p[2]);

    CFace* half = face->SplitAlong(1, &diagonal, face->GetOuterLoop());
    ASSERT_NE(half, nullptr);
    Root().AddEntity(half);

    // After the split, the element over y < x follows the new half, and the other stays with the
    // original face.
    EXPECT_EQ(toBelow->GetDriving(), half);
    EXPECT_EQ(toAbove->GetDriving(), face);

    // Given only the new half, the element standing on neither face of the list goes.
    CFace::AssignOpenings({half}, face);
    EXPECT_EQ(relationships.GetCount(), 1);
    EXPECT_EQ(relationships.GetAt(0), toBelow);
    ExpectConsistentTopology(Root());
    // The map does not free what it lists.
    relationships.EraseRelationships(true);
}

}  // namespace
