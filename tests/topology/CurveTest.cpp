// Curves: their record in every schema, the chain walks and directions, and the check with
// its repairs, on chains whole, miscounted, branching and closing on themselves.
#include <gtest/gtest.h>

#include <memory>

#include "database/ArchiveSchema.h"
#include "database/EntitySet.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/Curve.h"
#include "topology/CurveFixupList.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

namespace {

// Builds curves by hand over edges from the fixture's NewVertex and NewEdge, so each test controls
// which edges name a curve and where its ends are.
class CurveTest : public TopologyTest {
protected:
    // A curve over the edges, its ends found from the first one.
    CCurve* CurveOver(const std::vector<CEdge*>& edges)
    {
        // Every edge names the curve before FindEnds runs, so the walk from the first edge finds
        // the whole chain; the list must not be empty, since its front edge is taken.
        auto* curve = new CCurve;
        for (CEdge* edge : edges)
            edge->SetCurve(curve);
        curve->FindEnds(edges.front());
        return curve;
    }
    // An open chain of new edges through new vertices at the points.
    std::vector<CEdge*> OpenChain(const std::vector<CPoint3d>& points)
    {
        // Each point gets a fresh vertex and each neighbouring pair an edge, so n points give n -
        // 1 edges sharing their inner vertices: three points give two edges meeting at the second
        // vertex. The list must hold at least one point.
        std::vector<CEdge*> edges;
        CVertex* previous = NewVertex(points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            CVertex* next = NewVertex(points[i]);
            edges.push_back(NewEdge(previous, next));
            previous = next;
        }
        return edges;
    }
};

TEST_F(CurveTest, ReadsWhatEachSchemaStores)
{
    struct Case {
        int32_t schema;
        bool keepsEnds;
        bool flag;
    };
    // Each case gives the schema of the stored curve, whether its end edges survive the read and
    // whether its flag does: only schema 3 keeps the ends, and only schemas 2, 3 and 4 keep the
    // flag.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true},
                          {3, true, true},   {4, false, true},  {5, false, false}};
    for (const Case& c : cases) {
        TopologyRecords records({.curve = c.schema});
        auto& curveRecord = records.Curve();
        auto& edge = records.Edge(records.Vertex({0, 0, 0}), records.Vertex({1, 0, 0}), &curveRecord);
        // The stored curve has its ends, its flag and a count of 5 all set, so what each schema
        // drops shows as a missing end, a false flag or a zero count.
        curveRecord.first = curveRecord.last = &edge;
        curveRecord.flag = true;
        curveRecord.count = 5;
        UseSchemas(records);
        // The curve first, then a vertex record after it: the curve must read exactly its own part.
        const auto read =
            ReadObjects(TopologyRecords::Archive({&curveRecord, &records.Vertex({7, 7, 7})}), 2);
        auto* curve = dynamic_cast<CCurve*>(read[0]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetFirstEdge() != nullptr, c.keepsEnds) << "schema " << c.schema;
        EXPECT_EQ(curve->GetFlag(), c.flag);
        // A stored count is read past: the edges read are counted once everything is read.
        EXPECT_EQ(curve->GetEdgeCount(), 0);
        EXPECT_EQ(static_cast<CVertex*>(read[1])->GetPosition(), CPoint3d(7, 7, 7));
        // Empties the curve fixup list before the next schema's case reads.
        CCurveFixupList::Clear();
    }
}

TEST_F(CurveTest, TellsWhichWayEachEdgeRuns)
{
    // A one-edge curve.
    CEdge* single = OpenChain({{0, 0, 0}, {1, 0, 0}}).front();
    // With one edge, the first and last edge are the same edge, and it runs along the curve.
    CCurve* curve = CurveOver({single});
    EXPECT_EQ(curve->GetFirstEdge(), curve->GetLastEdge());
    EXPECT_EQ(single->GetCurveDirection(), CEdge::kAlongCurve);

    // A closed chain of three edges, one of them stored backwards.
    std::vector<CEdge*> triangle = NewPolygon({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    CVertex* start = triangle[1]->GetStart();
    CVertex* end = triangle[1]->GetEnd();
    // Swapping the middle edge's start and end stores it backwards, so its curve direction comes
    // out against the curve while its neighbours run along it.
    triangle[1]->SetStart(end, false);
    triangle[1]->SetEnd(start, false);
    CCurve* closed = CurveOver(triangle);
    EXPECT_EQ(triangle[0]->GetCurveDirection(), CEdge::kAlongCurve);
    EXPECT_EQ(triangle[1]->GetCurveDirection(), CEdge::kAgainstCurve);
    EXPECT_EQ(triangle[2]->GetCurveDirection(), CEdge::kAlongCurve);
    EXPECT_TRUE(closed->IsClosed(true));
    EXPECT_FALSE(closed->IsClosed(false));
    std::vector<CVertex*> vertices;
    // The closed triangle's three edges give four vertices in order, the start vertex repeated at
    // the end.
    EXPECT_EQ(closed->GetVerticesInOrder(vertices), 4);
    EXPECT_EQ(vertices.front(), vertices.back());

    // A closed chain of two edges reaches its last edge at once.
    CVertex* a = NewVertex({0, 0, 2});
    CVertex* b = NewVertex({1, 0, 2});
    CEdge* there = NewEdge(a, b);
    CEdge* back = NewEdge(b, a);
    CCurve* pair = CurveOver({there, back});
    // The two edges join at both ends, so the walk from the first edge can reach the last edge
    // either way; the test expects the first edge to come out against the curve.
    EXPECT_EQ(pair->GetEdgeDirection(pair->GetFirstEdge()), CEdge::kAgainstCurve);
}

TEST_F(CurveTest, WalksEndOnAChainThatClosesOnItselfBehindItsFirstEdge)
{
    // A tail into a triangle: the tail's far vertex lists the triangle's edges first.
    CVertex* v0 = NewVertex({-1, 0, 0});
    CVertex* v1 = NewVertex({0, 0, 0});
    CVertex* v2 = NewVertex({1, 0, 0});
    CVertex* v3 = NewVertex({0, 1, 0});
    CEdge* e1 = NewEdge(v1, v2);
    CEdge* e2 = NewEdge(v2, v3);
    CEdge* e3 = NewEdge(v3, v1);
    CEdge* tail = NewEdge(v0, v1);
    auto* curve = new CCurve;
    for (CEdge* edge : {e1, e2, e3, tail})
        edge->SetCurve(curve);
    // The first edge is set by hand to the tail, without FindEnds, so the walk starts at the free
    // end v0.
    curve->SetFirstEdge(tail);
    std::vector<CEdge*> edges;
    // The walk counts each edge once even though the triangle brings it back to v1: tail, e1, e2,
    // e3.
    EXPECT_EQ(curve->GetEdgesInOrder(edges), 4);
    std::vector<CVertex*> vertices;
    // Five vertices: v0, v1, v2, v3, then v1 again where the triangle closes.
    EXPECT_EQ(curve->GetVerticesInOrder(vertices), 5);
    // FindEnds from an edge inside the loop must still end and leave a first edge set.
    curve->FindEnds(e2);
    EXPECT_NE(curve->GetFirstEdge(), nullptr);
    EXPECT_GT(curve->GetLength(), 0.0);
}

TEST_F(CurveTest, TheCheckSkipsWhatNeedsAMissingEndEdge)
{
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    CCurve* curve = CurveOver(chain);
    // With no first edge, the check that ignores ids and is given a map reports nothing, while the
    // plain check reports the one missing end.
    curve->SetFirstEdge(nullptr);
    CValidityCheckScope checking;
    CCheckedObjectMap map;
    EXPECT_EQ(curve->CheckValidity(kValidityCheckIgnoringIds, &map), 0);
    EXPECT_EQ(curve->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_EQ(Report(),
              L"The start or end edge for CCurve (" + std::to_wstring(curve->GetId()) + L") is NULL\n");
}

TEST_F(CurveTest, RepairDissolvesACurveWhoseCountDiffersFromItsChain)
{
    // Five points give four edges, while the stored count says three.
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 6, 0}});
    CCurve* curve = CurveOver(chain);
    curve->SetEdgeCount(3);
    CValidityCheckScope checking;
    EXPECT_EQ(curve->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_NE(Report().find(L"The reference count for CCurve"), std::wstring::npos);
    // Emptied so that the repair run's report stands apart from the check's.
    ClearValidityReport();
    // The repair does not correct the count; it erases the curve and leaves every edge of the
    // chain on no curve.
    EXPECT_EQ(curve->CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_TRUE(WasCreatedAndErased(curve));
    for (CEdge* edge : chain)
        EXPECT_EQ(edge->GetCurve(), nullptr);
}

TEST_F(CurveTest, RepairSplitsACurveThatBranchesIntoSimpleChains)
{
    // Three edges of the curve meet at the hub.
    CVertex* hub = NewVertex({0, 0, 0});
    CEdge* arms[] = {NewEdge(NewVertex({-1, 0, 0}), hub), NewEdge(hub, NewVertex({1, 0, 0})),
                     NewEdge(hub, NewVertex({0, 1, 0}))};
    auto* curve = new CCurve;
    for (CEdge* arm : arms)
        arm->SetCurve(curve);
    // The ends name two of the three arms, so the walk from the first meets the hub with two ways
    // on.
    curve->SetFirstEdge(arms[0]);
    curve->SetLastEdge(arms[1]);
    CValidityCheckScope checking;
    EXPECT_EQ(curve->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_NE(Report().find(L"The connectivity for CCurve"), std::wstring::npos);
    // The repair erases the branching curve and gives each arm its own one-edge curve, with that
    // arm as its first edge.
    EXPECT_EQ(curve->CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_TRUE(WasCreatedAndErased(curve));
    CEntitySet curves;
    for (CEdge* arm : arms) {
        ASSERT_NE(arm->GetCurve(), nullptr);
        EXPECT_EQ(arm->GetCurve()->GetEdgeCount(), 1);
        EXPECT_EQ(arm->GetCurve()->GetFirstEdge(), arm);
        curves.Insert(arm->GetCurve());
    }
    // Three arms, three separate curves.
    EXPECT_EQ(curves.GetCount(), 3);
}

TEST_F(CurveTest, SplittingACurveAtAVertexGivesTwoCurves)
{
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}});
    CCurve* curve = CurveOver(chain);
    // A third edge at the inner vertex between the first two edges.
    CVertex* inner = chain[0]->GetEnd();
    // A third edge at the inner vertex breaks the chain there: the first edge goes to a new
    // one-edge curve, and the old curve keeps the two edges after it, its first edge now chain[1].
    inner->AddEdge(NewEdge(nullptr, NewVertex({1, -1, 0})), true);
    CCurve* split = chain[0]->GetCurve();
    EXPECT_NE(split, curve);
    EXPECT_EQ(chain[1]->GetCurve(), curve);
    EXPECT_EQ(curve->GetEdgeCount(), 2);
    EXPECT_EQ(split->GetEdgeCount(), 1);
    EXPECT_EQ(curve->GetFirstEdge(), chain[1]);
}

TEST_F(CurveTest, MovingAnEndCarriesTheChainAlong)
{
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    CCurve* curve = CurveOver(chain);
    CPoint3d old;
    // The far end goes from (2, 0, 0) to (0, 4, 0) while the start stays at the origin, so the
    // chain turns a quarter turn and doubles in length: the inner vertex at (1, 0, 0) lands on (0,
    // 2, 0). The old position comes back in old.
    curve->MoveEnd(chain.back()->GetEnd(), old, {0, 4, 0});
    EXPECT_EQ(old, CPoint3d(2, 0, 0));
    EXPECT_EQ(chain[0]->GetStart()->GetPosition(), CPoint3d(0, 0, 0));
    EXPECT_EQ(chain[1]->GetStart()->GetPosition(), CPoint3d(0, 2, 0));
    EXPECT_EQ(chain[1]->GetEnd()->GetPosition(), CPoint3d(0, 4, 0));
}

}  // namespace

// Sits outside the unnamed namespace that holds the CurveTest fixture.
TEST_F(CurveTest, AnEdgesCachedDirectionLeavesTheFieldsBesideItAlone)
{
    // The direction, the second flag and the silhouette count share the edge's narrow words.
    std::vector<CEdge*> triangle = NewPolygon({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    CEdge* edge = triangle[1];
    CVertex* start = edge->GetStart();
    CVertex* end = edge->GetEnd();
    edge->SetStart(end, false);
    edge->SetEnd(start, false);
    edge->SetSecondFlag(true);
    edge->SetSilhouetteCount(-3);
    // Finding the curve's ends writes the reversed edge's direction, which must leave the second
    // flag and the negative silhouette count as they were.
    CurveOver(triangle);
    EXPECT_EQ(edge->GetCurveDirection(), CEdge::kAgainstCurve);
    EXPECT_TRUE(edge->GetSecondFlag());
    EXPECT_EQ(edge->GetSilhouetteCount(), -3);

    // A copy carries the cached direction across; clearing it on the original touches only the
    // direction.
    std::unique_ptr<CEntity> copy(edge->CreateCopy());
    auto& copied = static_cast<CEdge&>(*copy);
    EXPECT_EQ(copied.GetCachedCurveDirection(), CEdge::kAgainstCurve);
    edge->ClearCurveDirection();
    EXPECT_EQ(edge->GetCachedCurveDirection(), CEdge::kDirectionUnknown);
    EXPECT_TRUE(edge->GetSecondFlag());
    EXPECT_EQ(edge->GetSilhouetteCount(), -3);

    // Swapping contents exchanges the cached directions and keeps the edge's second flag.
    edge->SwapContents(copied);
    EXPECT_EQ(edge->GetCachedCurveDirection(), CEdge::kAgainstCurve);
    EXPECT_EQ(copied.GetCachedCurveDirection(), CEdge::kDirectionUnknown);
    EXPECT_TRUE(edge->GetSecondFlag());
}

TEST_F(CurveTest, AnEdgesCurveFollowsItsCopiesAndSwapsAndLeavesTheTableWithIt)
{
    // The count is read through CEdge itself rather than one edge, so the test compares with the
    // value it found at its start.
    const size_t before = CEdge::CountEdgesOnCurves();
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    CCurve* curve = CurveOver(chain);
    // Three points give two edges, each entered once.
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before + 2);
    EXPECT_EQ(chain[1]->GetCurveDirection(), CEdge::kAlongCurve);

    // An undo copy names the curve too, until it goes.
    auto* copy = static_cast<CEdge*>(chain[1]->CreateCopy());
    EXPECT_EQ(copy->GetCurve(), curve);
    EXPECT_EQ(copy->GetCachedCurveDirection(), CEdge::kAlongCurve);
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before + 3);
    delete copy;
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before + 2);

    // Swapping with an edge off every curve moves the curve and its direction across and back.
    CEdge* plain = NewEdge(NewVertex({5, 0, 0}), NewVertex({6, 0, 0}));
    // The curve and its direction move to the plain edge and back; the table count stays the same,
    // as the edge on the curve changes but not their number.
    plain->SwapContents(*chain[1]);
    EXPECT_EQ(plain->GetCurve(), curve);
    EXPECT_EQ(plain->GetCachedCurveDirection(), CEdge::kAlongCurve);
    EXPECT_EQ(chain[1]->GetCurve(), nullptr);
    EXPECT_EQ(chain[1]->GetCurveDirection(), CEdge::kDirectionUnknown);
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before + 2);
    plain->SwapContents(*chain[1]);
    EXPECT_EQ(chain[1]->GetCurve(), curve);
    EXPECT_EQ(plain->GetCurve(), nullptr);

    // Erasing an edge of the curve takes the whole chain off it.
    chain[0]->Erase();
    EXPECT_EQ(chain[1]->GetCurve(), nullptr);
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before);
}

TEST_F(CurveTest, AnEdgeCutFromItsLinksLeavesTheTable)
{
    const size_t before = CEdge::CountEdgesOnCurves();
    CEdge* cut = OpenChain({{0, 0, 0}, {1, 0, 0}}).front();
    cut->SetCurve(new CCurve);
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before + 1);
    // Cutting the links clears the curve, the cached direction and the table entry together.
    cut->CutLinks();
    EXPECT_EQ(cut->GetCurve(), nullptr);
    EXPECT_EQ(cut->GetCurveDirection(), CEdge::kDirectionUnknown);
    EXPECT_EQ(CEdge::CountEdgesOnCurves(), before);
}

TEST_F(CurveTest, AnEdgesCurveIsWrittenAndReadBack)
{
    std::vector<CEdge*> chain = OpenChain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    CurveOver(chain);
    // Only the first edge is written, then read back under no installed version map, as
    // CopyThroughArchive does.
    const Bytes bytes = WrittenBy([&](CArchive& ar) { ar << static_cast<const CObject*>(chain[0]); });
    SetCurrentVersionMap(nullptr);
    const size_t before = CEdge::CountEdgesOnCurves();
    auto* read = ReadOne<CEdge>(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetCurve(), nullptr);
    // The edge read back names a new curve, not the original, and leaves entries waiting in the
    // curve fixup list.
    EXPECT_NE(read->GetCurve(), chain[0]->GetCurve());
    EXPECT_GE(CEdge::CountEdgesOnCurves(), before + 1);
    EXPECT_FALSE(CCurveFixupList::IsEmpty());
}
