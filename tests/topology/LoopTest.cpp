// Loops: their record and the ring it links, walks that end on broken rings, area, convexity,
// point classification, and the check with its repairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "database/UndoManager.h"
#include "database/Validity.h"
#include "platform/mfc/ArchiveException.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/topology/ContentsTestSupport.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

namespace {

// Counter-clockwise about +Z, so a loop along it has signed area +1 about (0, 0, 1).
const std::vector<CPoint3d> kUnitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Fixture building loops from records and by hand, with helpers to hand faces and edges to the
// test component.
class LoopTest : public TopologyTest {
protected:
    // A quad face's loop as a file holds it: four vertices, edges, uses and the loop, with
    // the uses' directions alternating so that both kinds are read.
    struct QuadFile {
        // Builds the loop record first, then one edge and one use per side, each use naming that
        // loop.
        explicit QuadFile(TopologySchemas schemas) : records(schemas)
        {
            TopologyRecords::VertexRecord* corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = &records.Vertex(kUnitSquare[static_cast<size_t>(i)]);
            loop = &records.Loop();
            for (int i = 0; i < 4; ++i) {
                // Odd sides store their edge from the later corner to the earlier and a reversed
                // use, so every use still runs from corner i to corner i + 1.
                const bool reversed = i % 2 == 1;
                auto& from = *corners[i];
                auto& to = *corners[(i + 1) % 4];
                auto& edge = reversed ? records.Edge(to, from) : records.Edge(from, to);
                uses.push_back(&records.EdgeUse(edge, reversed, *loop));
            }
            // next is the following use and previous the one before it, (i + 3) % 4 being i - 1
            // taken round the ring.
            for (size_t i = 0; i < 4; ++i) {
                uses[i]->next = uses[(i + 1) % 4];
                uses[i]->previous = uses[(i + 3) % 4];
            }
            // The loop record lists all four uses in ring order; tests change this list or the
            // links to make broken files.
            loop->uses.assign(uses.begin(), uses.end());
        }
        TopologyRecords records;
        // Points into records; tests reach it to change the loop's use list or give to Archive.
        TopologyRecords::LoopRecord* loop;
        // Record pointers in side order, kept so tests can relink or reassign single uses.
        std::vector<TopologyRecords::EdgeUseRecord*> uses;
    };

    // Puts the face and the edges of its loops into the component, as a model holds them.
    static void Own(TestComponent& component, CFace* face)
    {
        // The face and the edges of each of its loops go into the component; the checks in these
        // tests run after this.
        component.Add(face);
        for (int i = 0; i < face->GetLoopCount(); ++i) {
            CEnumEdgeLoop edges(face->GetLoop(i));
            for (CEdge* edge = nullptr; edges.Next(edge);)
                component.Add(edge);
        }
    }
    // A ring of uses of new edges along the polygon, linked by hand.
    CLoop* HandLinkedLoop(const std::vector<CPoint3d>& points, std::vector<CEdgeUse*>& uses)
    {
        // Each new use is given the one built before it and the loop; for the unit square the walk
        // test counts four uses on the result.
        auto* loop = new CLoop;
        CEdgeUse* previous = nullptr;
        for (CEdge* edge : NewPolygon(points)) {
            previous = new CEdgeUse(edge, false, previous, loop);
            uses.push_back(previous);
        }
        return loop;
    }
};

TEST_F(LoopTest, AQuadFacesLoopReadFromAFileEndsAsLinkedRings)
{
    // Current schemas, old use and loop schemas, and an old entity schema with drawing-element
    // schema 5: the ring must come out the same for all three.
    const TopologySchemas schemaSets[] = {{}, {.edgeUse = 0, .loop = 0}, {.entity = 0, .drawingElement = 5}};
    for (const TopologySchemas& schemas : schemaSets) {
        QuadFile file(schemas);
        UseSchemas(file.records);
        CLoop* loop = ReadOne<CLoop>(TopologyRecords::Archive({file.loop}));
        ASSERT_NE(loop, nullptr);
        // Read alone, the loop sits in the model's dropped objects until a face takes it.
        EXPECT_TRUE(model.GetDroppedObjects().Contains(loop))
            << "read by no face, the loop waits for an owner";
        CFace* face = new CFace(CPlane3d(), loop);

        const std::vector<CEdgeUse*> ring = loop->GetEdgeUses();
        ASSERT_EQ(ring.size(), 4u) << "use schema " << schemas.edgeUse;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ring[i]->GetNext(), ring[(i + 1) % 4]);
            EXPECT_EQ(ring[(i + 1) % 4]->GetPrevious(), ring[i]);
            // Consecutive uses meet at a shared vertex, reversed uses included.
            EXPECT_EQ(ring[i]->GetEndVertex(), ring[(i + 1) % 4]->GetStartVertex());
            // Uses start at the square's corners in order, so the reversed edges were read the
            // right way round.
            EXPECT_EQ(ring[i]->GetStartVertex()->GetPosition(), kUnitSquare[i]);
            // Each edge has exactly this use as its first one.
            EXPECT_EQ(ring[i]->GetEdge()->GetFirstUse(), ring[i]);
            // Each corner lies on two edges: the side arriving and the side leaving.
            EXPECT_EQ(ring[i]->GetStartVertex()->GetEdgeCount(), 2);
        }
        Own(component, face);
        CValidityCheckScope checking;
        CCheckedObjectMap map;
        // With the face and edges owned, the read loop passes the full check with no problems.
        EXPECT_EQ(loop->CheckValidity(kValidityCheck, &map), 0) << Report().c_str();
    }
}

TEST_F(LoopTest, AUseOfAnotherLoopFailsTheRecordAndLeavesNothing)
{
    QuadFile file({});
    auto& stranger = file.records.Loop();
    // Use 1 names another loop while sitting in this loop's list, so reading fails with the
    // generic archive exception.
    file.uses[1]->loop = &stranger;
    UseSchemas(file.records);
    EXPECT_EQ(ReadFailure(TopologyRecords::Archive({file.loop})), CArchiveException::genericException);
}

TEST_F(LoopTest, AUseListedTwiceFailsTheRecord)
{
    QuadFile file({});
    // The ring lists use 1 a second time at its end; that fails the read the same way.
    file.loop->uses.push_back(file.uses[1]);
    UseSchemas(file.records);
    EXPECT_EQ(ReadFailure(TopologyRecords::Archive({file.loop})), CArchiveException::genericException);
}

TEST_F(LoopTest, AnOldRingThatClosesOnItselfElsewhereIsLinkedFromItsFirstUse)
{
    QuadFile file({.edgeUse = 0, .loop = 0});
    // Use 3 links back to use 1 rather than to use 0; the reader still gets four uses and closes
    // the ring from 3 back to 0.
    file.uses[3]->next = file.uses[1];  // 0 -> 1 -> 2 -> 3 -> 1
    UseSchemas(file.records);
    CLoop* loop = ReadOne<CLoop>(TopologyRecords::Archive({file.loop}));
    ASSERT_NE(loop, nullptr);
    const std::vector<CEdgeUse*> ring = loop->GetEdgeUses();
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[3]->GetNext(), ring[0]);
    EXPECT_EQ(ring[0]->GetPrevious(), ring[3]);
}

TEST_F(LoopTest, WithoutAModelWhatAFailedRecordReadGoesAtOnce)
{
    QuadFile file({});
    // Use 2 names a newly made loop record, so this read fails.
    file.uses[2]->loop = &file.records.Loop();
    UseSchemas(file.records);
    // With no current model, what the failed read built is freed at once instead of waiting in a
    // model.
    SetCurrentModel(nullptr);
    EXPECT_EQ(ReadFailure(TopologyRecords::Archive({file.loop})), CArchiveException::genericException);
    SetCurrentModel(&model);
    // The model is restored and has no dropped objects from the failed read.
    EXPECT_TRUE(model.GetDroppedObjects().IsEmpty());
}

TEST_F(LoopTest, FindsTheFaceThatFillsAHole)
{
    const std::vector<CEdge*> square = NewPolygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    // A loop made straight from the square's edges, used as a hole in the 4 by 4 face.
    auto* hole = new CLoop(4, square.data(), CVector3d(0, 0, 1));
    CFace* host = nullptr;
    NewFaceLoop(NewPolygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), &host);
    host->AddLoop(hole);
    CFace* filler = nullptr;
    // A second face on the same four edges, which FindFaceCoveringLoop should return.
    NewFaceLoop(square, &filler);
    EXPECT_EQ(hole->FindFaceCoveringLoop(), filler);

    // A face on another plane does not cover it.
    filler->SetPlane(CPlane3d(0, 0, 1, -5));
    EXPECT_EQ(hole->FindFaceCoveringLoop(), nullptr);
}

TEST_F(LoopTest, ProjectsIntoThePlaneOfItsFace)
{
    CLoop* loop = NewFaceLoop(NewPolygon({{0, 0, 3}, {2, 0, 3}, {2, 1, 3}}));
    orbisk::geometry::CPolygon2d polygon;
    loop->GetPolygon2d(CPlane3d(0, 0, 1, -3), polygon);
    ASSERT_EQ(polygon.points.size(), 3u);
    // The first side is 2 long; summing |dx| and |dy| makes the check hold whichever axes the
    // projection maps it onto.
    EXPECT_NEAR(std::abs(polygon.points[1].x - polygon.points[0].x) +
                    std::abs(polygon.points[1].y - polygon.points[0].y),
                2.0, 1e-9);
    // The centroid of the three projected corners lies inside the projected triangle.
    EXPECT_EQ(polygon.Classify({(polygon.points[0].x + polygon.points[1].x + polygon.points[2].x) / 3,
                                (polygon.points[0].y + polygon.points[1].y + polygon.points[2].y) / 3}),
              orbisk::geometry::kInsidePolygon);
}

TEST_F(LoopTest, AnOldUseLinkedIntoAnotherLoopsSettledRingIsCutLoose)
{
    // The square's loop is read first; the triangle's loop then reads a use that names the
    // square's loop without being in its ring, and links into that ring.
    QuadFile file({.edgeUse = 0, .loop = 0});
    TopologyRecords& records = file.records;
    auto& triangle = records.Loop();
    auto& a = records.Vertex({5, 0, 0});
    auto& b = records.Vertex({6, 0, 0});
    auto& c = records.Vertex({5, 1, 0});
    // The triangle's ring in old records, with next and previous running round its three uses.
    TopologyRecords::EdgeUseRecord* sides[] = {&records.EdgeUse(records.Edge(a, b), false, triangle),
                                               &records.EdgeUse(records.Edge(b, c), false, triangle),
                                               &records.EdgeUse(records.Edge(c, a), false, triangle)};
    for (size_t i = 0; i < 3; ++i) {
        sides[i]->next = sides[(i + 1) % 3];
        sides[i]->previous = sides[(i + 2) % 3];
    }
    auto& strayEdge = records.Edge(records.Vertex({9, 0, 0}), records.Vertex({9, 1, 0}));
    // The stray use names the square's loop but is missing from its list; it links back to the
    // triangle and on into the square's ring at use 1.
    auto& stray = records.EdgeUse(strayEdge, false, *file.loop);
    stray.previous = sides[0];
    stray.next = file.uses[1];
    // Linking the triangle's first use back to the stray use makes reading the triangle reach it
    // after the square is settled.
    sides[0]->previous = &stray;
    // Only the triangle's first use is listed; old-schema reading follows the links for the rest.
    triangle.uses = {sides[0]};
    UseSchemas(records);

    // The stray use is picked up through its edge, the third object read.
    const auto read = ReadObjects(TopologyRecords::Archive({file.loop, &triangle, &strayEdge}), 3);
    auto* square = static_cast<CLoop*>(read[0]);
    auto* three = static_cast<CLoop*>(read[1]);
    CEdgeUse* cut = static_cast<CEdge*>(read[2])->GetFirstUse();
    // The stray use ends with no loop and linked only to itself.
    EXPECT_EQ(cut->GetLoop(), nullptr);
    EXPECT_EQ(cut->GetNext(), cut);
    // Neither ring took the stray use: the square keeps four uses and the triangle three, closed
    // again.
    EXPECT_EQ(square->GetEdgeUseCount(), 4);
    EXPECT_EQ(three->GetEdgeUseCount(), 3);
    EXPECT_EQ(three->GetFirstEdgeUse()->GetPrevious()->GetNext(), three->GetFirstEdgeUse());

    // Erasing both loops and the stray edge still frees the cut use, so it is reached through its
    // edge alone.
    square->Erase();
    three->Erase();
    static_cast<CEdge*>(read[2])->Erase();
    EXPECT_TRUE(WasCreatedAndErased(cut));
}

TEST_F(LoopTest, AUseNamingALoopWhoseRingLeavesItOutIsLeftWithoutALoop)
{
    // Erasing a loop erases its ring only: a use outside the ring that kept naming the loop
    // would name a freed one when its edge goes next.
    struct Case {
        const char* name;
        TopologySchemas schemas;
        bool readInsideTheLoop;
    };
    const Case cases[] = {
        {"a use record read after the loop's", {}, false},
        {"an old use reached from the ring by its stored link", {.edgeUse = 0}, true},
    };
    for (const Case& c : cases) {
        QuadFile file(c.schemas);
        auto& strayEdge = file.records.Edge(file.records.Vertex({9, 0, 0}), file.records.Vertex({9, 1, 0}));
        auto& stray = file.records.EdgeUse(strayEdge, false, *file.loop);
        // At the old use schema the stray use sits in the ring's links, between uses 3 and 1; at
        // the current schema it is only a later record naming the loop.
        if (c.readInsideTheLoop) {
            stray.previous = file.uses[3];
            stray.next = file.uses[1];
            file.uses[0]->previous = &stray;
        }
        UseSchemas(file.records);
        // The loop's record comes first and the stray use second in both cases.
        const auto read = ReadObjects(TopologyRecords::Archive({file.loop, &stray}), 2);
        auto* square = static_cast<CLoop*>(read[0]);
        auto* cut = static_cast<CEdgeUse*>(read[1]);
        EXPECT_EQ(cut->GetLoop(), nullptr) << c.name;
        EXPECT_EQ(cut->GetNext(), cut) << c.name;
        EXPECT_EQ(square->GetEdgeUseCount(), 4) << c.name;

        // The edge is taken before the square is erased and erased after, so the cut use goes with
        // its edge.
        CEdge* edge = cut->GetEdge();
        square->Erase();
        edge->Erase();
        EXPECT_TRUE(WasCreatedAndErased(cut)) << c.name;
    }
}

TEST_F(LoopTest, AUseNamingALoopFromInsideAnotherLoopsRecordIsLeftWithoutALoop)
{
    // Old records: the square's first use links back to a use of a second loop, whose record is
    // read there, inside the square's; the second loop's use links to one more use, which names
    // the square while the second loop is the one being read.
    QuadFile file({.edgeUse = 0, .loop = 0});
    TopologyRecords& records = file.records;
    auto& second = records.Loop();
    auto edgeAt = [&](double x) -> auto& { return records.Edge(records.Vertex({x, 0, 0}), records.Vertex({x, 1, 0})); };
    // A use of the second loop that the square's first use links back to, making the second loop's
    // record be read while the square is still being read.
    auto& linkedBack = records.EdgeUse(edgeAt(7), false, second);
    auto& secondFirst = records.EdgeUse(edgeAt(8), false, second);
    auto& stray = records.EdgeUse(edgeAt(9), false, *file.loop);
    file.uses[0]->previous = &linkedBack;
    second.uses = {&secondFirst};
    // The second loop's only listed use links back to the stray use, which names the square while
    // the second loop is the one being read.
    secondFirst.previous = &stray;
    // Linked to itself ahead, so the second loop's ring is just this use.
    secondFirst.next = &secondFirst;
    UseSchemas(records);

    // Read out: the square, the stray use, the second loop, then linkedBack.
    const auto read = ReadObjects(TopologyRecords::Archive({file.loop, &stray, &second, &linkedBack}), 4);
    auto* square = static_cast<CLoop*>(read[0]);
    auto* cut = static_cast<CEdgeUse*>(read[1]);
    auto* other = static_cast<CLoop*>(read[2]);
    auto* late = static_cast<CEdgeUse*>(read[3]);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetEdgeUseCount(), 4);
    EXPECT_EQ(cut->GetLoop(), nullptr);
    EXPECT_EQ(cut->GetNext(), cut);
    // The second loop keeps only its first listed use.
    EXPECT_EQ(other->GetEdgeUseCount(), 1);
    // linkedBack names the second loop yet is left out of its ring, so it is cut loose too.
    EXPECT_EQ(late->GetLoop(), nullptr) << "its loop's ring was final before the use was";
    EXPECT_EQ(late->GetNext(), late);

    // The edge is taken before the erase and erased afterwards, as in the test before.
    CEdge* cutEdge = cut->GetEdge();
    square->Erase();
    cutEdge->Erase();
    EXPECT_TRUE(WasCreatedAndErased(cut));
}

TEST_F(LoopTest, WalksEndAtALinkToItselfAndAfterTheBoundOnARho)
{
    std::vector<CEdgeUse*> uses;
    CLoop* loop = HandLinkedLoop(kUnitSquare, uses);
    EXPECT_EQ(loop->GetEdgeUseCount(), 4);

    // Use 2 now links to itself, so the walk stops after uses 0, 1 and 2.
    uses[2]->SetNext(uses[2]);
    EXPECT_EQ(loop->GetEdgeUseCount(), 3);

    // With 3 leading back to 1 the walk never returns to use 0; walks stop after the loop's walk
    // bound, bound + 1 uses.
    uses[3]->SetNext(uses[1]);  // 0 -> 1 -> 2 -> 3 -> 1 -> ...
    uses[2]->SetNext(uses[3]);
    const int bound = loop->GetWalkBound();
    EXPECT_EQ(loop->GetEdgeUseCount(), bound + 1);
    CEnumEdgeUseLoop walk(loop);
    int given = 0;
    for (CEdgeUse* use = nullptr; walk.Next(use);)
        ++given;
    EXPECT_EQ(given, bound + 1);

    // A face is given to the loop before checking it.
    new CFace(CPlane3d(), loop);
    {
        CValidityCheckScope checking;
        // The check gives 2 and reports a possible cycle in the list.
        EXPECT_EQ(loop->CheckValidity(kValidityCheck, nullptr), 2);
    }
    EXPECT_NE(Report().find(L"This probably indicates a cycle within the list"), std::wstring::npos);
    // Reverse runs on the broken ring too and returns.
    loop->Reverse();  // ends too
}

TEST_F(LoopTest, MeasuresItsSignedArea)
{
    CLoop* loop = NewFaceLoop(NewPolygon(kUnitSquare));
    // The counter-clockwise unit square measures +1 about +Z.
    EXPECT_DOUBLE_EQ(loop->GetArea({0, 0, 1}), 1.0);
    EXPECT_TRUE(loop->IsCounterClockwise({0, 0, 1}));
    loop->Reverse();
    // Reversed, the sign flips to -1 while the use count stays 4.
    EXPECT_DOUBLE_EQ(loop->GetArea({0, 0, 1}), -1.0);
    EXPECT_EQ(loop->GetEdgeUseCount(), 4);
}

TEST_F(LoopTest, AHoleRunsClockwiseAndAnOuterLoopCounterClockwise)
{
    std::vector<CEdge*> edges = NewPolygon(kUnitSquare);
    // Built straight from the counter-clockwise square's edges, this loop's area about +Z is
    // negative.
    auto* hole = new CLoop(4, edges.data(), CVector3d(0, 0, 1));
    EXPECT_LT(hole->GetArea({0, 0, 1}), 0.0);
    std::reverse(edges.begin(), edges.end());
    // The reversed edge list given to NewFaceLoop comes out with positive area and convex.
    CLoop* outer = NewFaceLoop(edges);
    EXPECT_GT(outer->GetArea({0, 0, 1}), 0.0);
    EXPECT_TRUE(outer->IsConvex());
}

TEST_F(LoopTest, IsConvexOnlyWhenEveryCornerTurnsTheSameWay)
{
    struct Case {
        std::vector<CPoint3d> points;
        bool allowCollinear;
        bool convex;
    };
    const Case cases[] = {
        {kUnitSquare, false, true},
        {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, false, false},  // L
        {{{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, false},
        {{{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, true},
    };
    for (const Case& c : cases) {
        CLoop* loop = NewFaceLoop(NewPolygon(c.points));
        EXPECT_EQ(loop->UpdateConvexity({0, 0, 1}, c.allowCollinear), c.convex)
            << c.points.size() << " corners";
    }
}

TEST_F(LoopTest, ClassifiesPointsInsideOnAndOutside)
{
    CLoop* square = NewFaceLoop(NewPolygon(kUnitSquare));
    CLoop* diamond = NewFaceLoop(NewPolygon({{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}));
    struct Case {
        const CLoop* loop;
        CPoint3d point;
        int expected;
    };
    const Case cases[] = {
        {square, {0.5, 0.5, 0}, CLoop::kInside},  {square, {2, 0.5, 0}, CLoop::kOutside},
        {square, {1, 0.5, 0}, CLoop::kOnEdge},    {square, {1, 1, 0}, CLoop::kOnVertex},
        {diamond, {0.5, 1, 0}, CLoop::kInside},    // level with the corner at (2, 1): counted once
        {diamond, {-0.5, 1, 0}, CLoop::kOutside},  // level with two corners
    };
    for (const Case& c : cases) {
        // Tolerance 0.001; the last argument is passed as 0 in every case.
        EXPECT_EQ(c.loop->ClassifyPoint(c.point, 0.001, 0), c.expected) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(LoopTest, RepairTakesOutAnEdgeThatGoesOutAndStraightBack)
{
    // The square with a spur from its corner (1, 1) out to (2, 2) and back.
    CVertex* corner = NewVertex({1, 1, 0});
    CVertex* tip = NewVertex({2, 2, 0});
    CVertex* v0 = NewVertex({0, 0, 0});
    CVertex* v1 = NewVertex({1, 0, 0});
    CVertex* v3 = NewVertex({0, 1, 0});
    CEdge* spur = NewEdge(corner, tip);
    // The spur's edge is used twice in a row: the reversed use at index 3 goes from the tip back
    // to the corner.
    CEdge* ring[] = {NewEdge(v0, v1), NewEdge(v1, corner), spur, spur, NewEdge(corner, v3), NewEdge(v3, v0)};
    auto* loop = new CLoop;
    CEdgeUse* previous = nullptr;
    for (size_t i = 0; i < 6; ++i)
        previous = new CEdgeUse(ring[i], i == 3, previous, loop);
    // One report line names the repeated edge and the loop it was removed from.
    loop->RemoveDegenerateEdges();
    EXPECT_EQ(Report(), L"Repeated edge (CEdge (" + std::to_wstring(spur->GetId()) +
                            L")) removed from CLoop (" + std::to_wstring(loop->GetId()) + L")\n");
    // Both spur uses are gone, leaving the four square sides with area 1 and the spur's edge
    // without uses.
    EXPECT_EQ(loop->GetEdgeUseCount(), 4);
    EXPECT_EQ(spur->GetFirstUse(), nullptr);
    EXPECT_DOUBLE_EQ(loop->GetArea({0, 0, 1}), 1.0);
}

TEST_F(LoopTest, RepairTurnsALoopThatRunsTheWrongWay)
{
    CFace* face = nullptr;
    CLoop* loop = NewFaceLoop(NewPolygon(kUnitSquare), &face);
    loop->Reverse();
    Own(component, face);
    CValidityCheckScope checking;
    CCheckedObjectMap map;
    // The plain check counts one problem for the reversed loop.
    EXPECT_EQ(loop->CheckValidity(kValidityCheck, &map), 1);
    // The report and the checked-object map are both emptied so the repairing pass visits the loop
    // again.
    ClearValidityReport();
    map.clear();
    EXPECT_EQ(loop->CheckValidity(kValidityFix, &map), 0);
    // A face with one loop turns its plane instead.
    EXPECT_EQ(face->GetPlane().GetNormal().z, -1.0);
    // After the repair the normal is -Z and the loop runs counter-clockwise about it.
    EXPECT_TRUE(loop->IsCounterClockwise(face->GetPlane().GetNormal()));
}

TEST_F(LoopTest, ACopyRunsAlongTheSameEdges)
{
    CLoop* loop = NewFaceLoop(NewPolygon(kUnitSquare));
    auto* copy = new CLoop(*loop);
    const std::vector<CEdgeUse*> original = loop->GetEdgeUses();
    const std::vector<CEdgeUse*> copied = copy->GetEdgeUses();
    ASSERT_EQ(copied.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The copy runs along the same edges in the same order but with uses of its own.
        EXPECT_EQ(copied[i]->GetEdge(), original[i]->GetEdge());
        EXPECT_EQ(copied[i]->GetLoop(), copy);
        // Each edge now carries two uses: the original's and the copy's.
        EXPECT_EQ(original[i]->GetEdge()->GetUseCount(), 2);
    }
    // The copy takes neither the outer flag nor a face.
    EXPECT_FALSE(copy->IsOuter());
    EXPECT_EQ(copy->GetFace(), nullptr);
}

TEST_F(LoopTest, ErasingALoopErasesItsUses)
{
    const std::vector<CEdge*> edges = NewPolygon(kUnitSquare);
    CLoop* loop = NewFaceLoop(edges);
    const std::vector<CEdgeUse*> uses = loop->GetEdgeUses();
    loop->Erase();
    for (size_t i = 0; i < 4; ++i) {
        // Every use of the erased loop is freed, and no edge keeps a first use.
        EXPECT_TRUE(WasCreatedAndErased(uses[i]));
        EXPECT_EQ(edges[i]->GetFirstUse(), nullptr);
    }
}

}  // namespace

TEST_F(LoopTest, ItsFlagsAreSetAndCopiedEachOnItsOwn)
{
    CLoop* loop = NewFaceLoop(NewPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    ASSERT_TRUE(loop->IsOuter());
    ASSERT_TRUE(loop->IsConvex());
    struct Case {
        bool outer;
        bool convex;
    };
    // The four outer and convex combinations, so each flag is seen changing while the other holds
    // still.
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        loop->SetOuter(c.outer);
        loop->SetConvex(c.convex);
        EXPECT_EQ(loop->IsOuter(), c.outer);
        EXPECT_EQ(loop->IsConvex(), c.convex);
        // CreateCopy carries both flags over as they were set.
        std::unique_ptr<CEntity> copy(loop->CreateCopy());
        EXPECT_EQ(static_cast<CLoop&>(*copy).IsOuter(), c.outer);
        EXPECT_EQ(static_cast<CLoop&>(*copy).IsConvex(), c.convex);
    }
}

TEST_F(LoopTest, TrianglesAndQuadsAreConvexOnlyWhenEveryCornerTurnsTheSameWay)
{
    struct Case {
        const char* name;
        std::vector<CPoint3d> points;
        bool convexWithoutStraightCorners;
        bool convexWithStraightCorners;
    };
    const Case cases[] = {
        {"counter-clockwise triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, true},
        {"clockwise triangle", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, true, true},
        {"collinear triangle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, false},
        {"triangle with two corners at one point", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false, false},
        // Every corner turns by less than the tolerance and none turns back.
        {"triangle too small to turn", {{0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}}, false, true},
        {"square", kUnitSquare, true, true},
        {"dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, false, false},
        {"triangle with a corner on a side", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 2, 0}}, false, true},
    };
    for (const Case& c : cases) {
        CLoop* loop = NewFaceLoop(NewPolygon(c.points));
        for (const bool allowCollinear : {false, true}) {
            const bool expected = allowCollinear ? c.convexWithStraightCorners : c.convexWithoutStraightCorners;
            EXPECT_EQ(loop->UpdateConvexity({0, 0, 1}, allowCollinear), expected)
                << c.name << (allowCollinear ? ", straight corners allowed" : "");
            // UpdateConvexity stores the result it returns in the loop's flag.
            EXPECT_EQ(loop->IsConvex(), expected) << c.name;
            // Reversed, every turn changes sign together.
            loop->Reverse();
            EXPECT_EQ(loop->UpdateConvexity({0, 0, 1}, allowCollinear), expected) << c.name << " reversed";
            loop->Reverse();
        }
    }
}

TEST_F(LoopTest, RecomputingConvexityChangesTheLoopOnlyWhenTheFlagChanges)
{
    CLoop* loop = NewFaceLoop(NewPolygon({{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}));
    ASSERT_FALSE(loop->IsConvex());
    ChangeCounter notices(loop);
    // Updating a flag that is already clear sends no change notice.
    EXPECT_FALSE(loop->UpdateConvexity({0, 0, 1}, false));
    EXPECT_EQ(notices.changes, 0) << "the flag was already clear";
    loop->SetConvex(true);
    const int afterSet = notices.changes;
    // SetConvex(true) makes the stored flag wrong; updating clears it again and sends exactly one
    // more notice.
    EXPECT_FALSE(loop->UpdateConvexity({0, 0, 1}, false));
    EXPECT_FALSE(loop->IsConvex());
    EXPECT_EQ(notices.changes, afterSet + 1);
}
