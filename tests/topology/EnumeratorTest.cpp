// The enumerators over edges, vertices, loops and faces, in the orders they promise.
#include <gtest/gtest.h>

#include <memory>

#include "tests/model/doubles/EntityDoubles.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

namespace {

using EnumeratorTest = TopologyTest;

// Gathers the items in the order the enumerator gives them, until Next returns false. It then
// calls Next once more, so each test also checks that a finished enumerator stays finished rather
// than starting over.
template <class Item, class Enumerator>
std::vector<Item*> Drain(Enumerator& walk)
{
    std::vector<Item*> items;
    // Next fills the pointer and returns whether it gave an item, so the loop ends at the first
    // false.
    for (Item* item = nullptr; walk.Next(item);)
        items.push_back(item);
    Item* after = nullptr;
    EXPECT_FALSE(walk.Next(after));
    return items;
}

TEST_F(EnumeratorTest, AnEdgeWithoutUsesHasNone)
{
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    // The caller owns the enumerator the edge makes, so each test holds one in a unique_ptr.
    std::unique_ptr<CEnumEdgeUse> uses(edge->NewEdgeUseEnumerator());
    EXPECT_TRUE(Drain<CEdgeUse>(*uses).empty());
}

TEST_F(EnumeratorTest, WalksALoopForwardAndBackward)
{
    CLoop* loop = NewFaceLoop(NewPolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    const std::vector<CEdgeUse*> ring = loop->GetEdgeUses();
    std::unique_ptr<CEnumEdgeUse> walk(loop->NewEdgeUseEnumerator());
    // The forward walk must give the uses in the order GetEdgeUses lists them.
    EXPECT_EQ(Drain<CEdgeUse>(*walk), ring);
    // Reset lets the same enumerator walk the loop again from its start.
    walk->Reset();
    std::vector<CEdgeUse*> backward;
    // With false, NextInDirection walks backward from the first use. For a ring [a, b, c] it gives
    // a, c, b, as the expectation below spells out.
    for (CEdgeUse* use = nullptr; walk->NextInDirection(use, false);)
        backward.push_back(use);
    EXPECT_EQ(backward, (std::vector<CEdgeUse*>{ring[0], ring[2], ring[1]}));

    std::unique_ptr<CEnumVertex> vertices(loop->NewVertexEnumerator());
    // Only positions are compared: the loop's first vertex is the start vertex of its first edge
    // use.
    EXPECT_EQ(Drain<CVertex>(*vertices).front()->GetPosition(), ring[0]->GetStartVertex()->GetPosition());
    // A loop made by the default constructor has no edge uses, so its vertex walk ends at once.
    auto* empty = new CLoop;
    std::unique_ptr<CEnumVertex> none(empty->NewVertexEnumerator());
    EXPECT_TRUE(Drain<CVertex>(*none).empty());
}

TEST_F(EnumeratorTest, PartnersOfTheOnlyUseAreNone)
{
    CLoop* loop = NewFaceLoop(NewPolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Only this one loop uses each edge of the triangle, so its first use has no partner uses.
    std::unique_ptr<CEnumEdgeUse> partners(loop->GetFirstEdgeUse()->NewPartnerEnumerator());
    EXPECT_TRUE(Drain<CEdgeUse>(*partners).empty());
}

TEST_F(EnumeratorTest, GivesEachLoopThroughAVertexOnce)
{
    const std::vector<CEdge*> edges = NewPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CLoop* loop = NewFaceLoop(edges);
    // The corner at (0, 0) is on two edges of the loop.
    CVertex* corner = edges.front()->GetStart();
    // The corner is reached through two edges, yet the loop enumerator gives the loop once, and
    // the face enumerator below gives its face once.
    std::unique_ptr<CEnumLoop> loops(corner->NewLoopEnumerator());
    EXPECT_EQ(Drain<CLoop>(*loops), std::vector<CLoop*>{loop});
    std::unique_ptr<CEnumFace> faces(corner->NewFaceEnumerator());
    EXPECT_EQ(Drain<CEntity>(*faces), std::vector<CEntity*>{loop->GetFace()});
}

TEST_F(EnumeratorTest, AnArrayWalkFollowsRemovalsFromTheArray)
{
    CVertex* hub = NewVertex({0, 0, 0});
    CEdge* edges[] = {NewEdge(hub, NewVertex({1, 0, 0})), NewEdge(hub, NewVertex({0, 1, 0})),
                      NewEdge(hub, NewVertex({0, 0, 1}))};
    std::unique_ptr<CEnumEdge> walk(hub->NewEdgeEnumerator());
    CEdge* edge = nullptr;
    ASSERT_TRUE(walk->Next(edge));
    EXPECT_EQ(edge, edges[0]);
    // The edge is removed while the walk is under way; the walk goes on over the changed array
    // instead of the list it started with.
    hub->RemoveEdge(edges[0], false);
    // The second edge moved into the freed slot and is passed over.
    ASSERT_TRUE(walk->Next(edge));
    EXPECT_EQ(edge, edges[2]);
    // Only two of the three edges were given: the walk ends after edges[2].
    EXPECT_FALSE(walk->Next(edge));
    // Puts the removed edge back, so the hub again holds all three edges.
    hub->AddEdge(edges[0], false);
}

TEST_F(EnumeratorTest, MultiUseEdgesStopAtTheFirstEdgeWithMoreThanTwoUses)
{
    CEdge* edges[] = {NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0})),
                      NewEdge(NewVertex({0, 1, 0}), NewVertex({1, 1, 0})),
                      NewEdge(NewVertex({0, 2, 0}), NewVertex({1, 2, 0})),
                      NewEdge(NewVertex({0, 3, 0}), NewVertex({1, 3, 0}))};
    // Uses per edge: edges[0] has 2, edges[1] has 3, edges[2] has 2 and edges[3] has none.
    const int useCounts[] = {2, 3, 2, 0};
    component.Add(NewFace());
    for (int i = 0; i < 4; ++i) {
        component.Add(edges[i]);
        for (int u = 0; u < useCounts[i]; ++u)
            new CEdgeUse(edges[i], false, nullptr, nullptr);
    }
    CEnumMultiUseEdges multiUse(component);
    // The multi-use walk gives edges[0] and then stops at edges[1], which has three uses. So
    // edges[2] is never given, although it has two uses like edges[0].
    EXPECT_EQ(Drain<CEdge>(multiUse), std::vector<CEdge*>{edges[0]});
    CEnumUnusedEdges unused(component);
    // Only edges[3] has no uses, so it is the only unused edge.
    EXPECT_EQ(Drain<CEdge>(unused), std::vector<CEdge*>{edges[3]});
}

TEST_F(EnumeratorTest, AFaceWalkPausesAtALoopWithoutUses)
{
    const std::vector<CEdge*> outerEdges = NewPolygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    const std::vector<CEdge*> holeEdges = NewPolygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
    CFace* face = nullptr;
    CLoop* outer = NewFaceLoop(outerEdges, &face);
    auto* empty = new CLoop;
    // The hole loop is built straight from the three edges, with normal +z.
    auto* hole = new CLoop(3, holeEdges.data(), CVector3d(0, 0, 1));
    // The empty loop goes between the outer loop and the hole, so the walk meets it in the middle.
    face->AddLoop(empty);
    face->AddLoop(hole);

    CEnumEdgeUseFace walk(face->GetLoops());
    CEdgeUse* use = nullptr;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(walk.Next(use));
        EXPECT_EQ(use->GetLoop(), outer);
    }
    // This false comes from the empty loop and is only a pause: the calls after it go on into the
    // hole.
    EXPECT_FALSE(walk.Next(use));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(walk.Next(use));
        EXPECT_EQ(use->GetLoop(), hole);
    }
    EXPECT_FALSE(walk.Next(use));
    // Past the last loop, Next keeps returning false.
    EXPECT_FALSE(walk.Next(use));
    walk.Reset();
    // After Reset, the walk starts again at the first use of the outer loop.
    ASSERT_TRUE(walk.Next(use));
    EXPECT_EQ(use, outer->GetFirstEdgeUse());
}

}  // namespace
