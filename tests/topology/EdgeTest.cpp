// Edges: their record in every schema, their links to vertices, curve and uses, display and
// export, erasing, and their check with the repair of duplicates.
#include <gtest/gtest.h>

#include "database/UndoManager.h"
#include "database/Validity.h"
#include "platform/mfc/ArchiveException.h"
#include "settings/RenderingOptions.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/ArcCurve.h"
#include "topology/ConstructionLine.h"
#include "topology/CurveFixupList.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

namespace {

using EdgeTest = TopologyTest;
using orbisk::utils::CColor;

TEST_F(EdgeTest, ReadsItsVerticesAndFromSchemaOneItsCurve)
{
    struct Case {
        int32_t schema;
        bool withCurve;
        bool onCurve;
    };
    const Case cases[] = {
        {0, false, false}, {1, false, false}, {2, false, false}, {1, true, true}, {2, true, true}};
    for (const Case& c : cases) {
        TopologyRecords records({.edge = c.schema});
        auto& curve = records.Curve();
        // The curve record is filled in every case, but it is attached to the edge only when
        // withCurve is set; schema 0 is tried only without a curve.
        curve.count = 1;
        auto& edgeRecord = records.Edge(records.Vertex({0, 0, 0}), records.Vertex({1, 0, 0}),
                                        c.withCurve ? &curve : nullptr);
        edgeRecord.soft = true;
        UseSchemas(records);
        auto* edge = ReadOne<CEdge>(TopologyRecords::Archive({&edgeRecord}));
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->GetCurve() != nullptr, c.onCurve) << "schema " << c.schema;
        // A curve read with the edge leaves a pending entry in the fixup list, so the list is
        // empty exactly when the edge has no curve.
        EXPECT_EQ(CCurveFixupList::IsEmpty(), !c.onCurve);
        EXPECT_TRUE(edge->IsSoft());
        EXPECT_EQ(edge->GetStart()->GetPosition(), CPoint3d(0, 0, 0));
        EXPECT_EQ(edge->GetEnd()->GetPosition(), CPoint3d(1, 0, 0));
        EXPECT_TRUE(edge->GetStart()->HasEdge(edge));
        EXPECT_TRUE(edge->GetEnd()->HasEdge(edge));
        // Cleared at the end of each case, so an entry left by one schema cannot fail the IsEmpty
        // check of the next case.
        CCurveFixupList::Clear();
    }
}

TEST_F(EdgeTest, AMissingVertexIsNotLinkedAndTheCheckReportsIt)
{
    TopologyRecords records;
    auto& end = records.Vertex({1, 0, 0});
    auto& edgeRecord = records.Edge(end, end);
    // The record first names the same vertex at both ends so it is well formed; then the start
    // link is cut, leaving only the end.
    edgeRecord.start = nullptr;
    UseSchemas(records);
    auto* edge = ReadOne<CEdge>(TopologyRecords::Archive({&edgeRecord}));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetStart(), nullptr);
    // The end vertex is linked once, so its edge count is 1 even though the record first named it
    // at both ends.
    EXPECT_EQ(edge->GetEnd()->GetEdgeCount(), 1);
    // The check runs inside a validity scope, and the text it writes is then compared through
    // Report().
    CValidityCheckScope checking;
    CCheckedObjectMap map;
    EXPECT_EQ(edge->CheckValidity(kValidityCheck, &map), 2);
    EXPECT_EQ(Report(), L"One of the vertices for CEdge (" + std::to_wstring(edge->GetId()) + L") is NULL\n");
}

TEST_F(EdgeTest, AVertexOfAnotherClassFailsTheRecordAndLeavesNothing)
{
    TopologyRecords records;
    auto& loop = records.Loop();
    // The end slot points at a loop record instead of a vertex, so reading must fail with badClass
    // rather than return an edge.
    auto& edgeRecord = records.Edge(records.Vertex({0, 0, 0}), loop);
    UseSchemas(records);
    EXPECT_EQ(ReadFailure(TopologyRecords::Archive({&edgeRecord})), CArchiveException::badClass);
}

TEST_F(EdgeTest, MovingItsVerticesMovesTheBoundsOfItsFaces)
{
    CFace* face = nullptr;
    // The triangle (0,0,0), (1,0,0), (0,1,0) starts with cached bounds whose max is (1,1,0).
    const std::vector<CEdge*> edges = NewPolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    NewFaceLoop(edges, &face);
    EXPECT_EQ(face->GetCachedBounds().GetMax(), CPoint3d(1, 1, 0));
    orbisk::geometry::CTransform3d shift;
    shift.SetTranslation({2, 0, 0});
    // Edge 0 runs from (0,0,0) to (1,0,0); shifting both vertices by +2 in x puts them at (2,0,0)
    // and (3,0,0), while the apex stays at (0,1,0).
    for (CVertex* vertex : {edges[0]->GetStart(), edges[0]->GetEnd()})
        vertex->Transform(shift);
    // After the edge's own Transform, the face's cached bounds must reflect the moved vertices:
    // min (0,0,0) from the x of the apex and the y and z of the base, and max (3,1,0).
    edges[0]->Transform(shift);
    EXPECT_EQ(face->GetCachedBounds().GetMin(), CPoint3d(0, 0, 0));
    EXPECT_EQ(face->GetCachedBounds().GetMax(), CPoint3d(3, 1, 0));
}

TEST_F(EdgeTest, ErasingTheOnlyEdgeBetweenTwoVerticesErasesThem)
{
    CVertex* start = NewVertex({0, 0, 0});
    CVertex* end = NewVertex({1, 0, 0});
    CEdge* edge = NewEdge(start, end);
    // Neither vertex has another edge, so erasing the edge also erases both of them.
    edge->Erase();
    EXPECT_TRUE(WasCreatedAndErased(edge));
    EXPECT_TRUE(WasCreatedAndErased(start));
    EXPECT_TRUE(WasCreatedAndErased(end));
}

TEST_F(EdgeTest, AnswersItsVerticesAndGeometry)
{
    CVertex* a = NewVertex({0, 0, 0});
    CVertex* b = NewVertex({3, 4, 0});
    CVertex* c = NewVertex({9, 9, 9});
    CEdge* ab = NewEdge(a, b);
    CEdge* cb = NewEdge(c, b);
    CEdge* apart = NewEdge(NewVertex({5, 0, 0}), NewVertex({6, 0, 0}));
    // Passing c, which is not on ab, still yields the start a; passing the start yields the end b.
    EXPECT_EQ(ab->GetOtherVertex(c), a);
    EXPECT_EQ(ab->GetOtherVertex(a), b);
    // ab and cb meet at b, while apart shares no vertex with ab and so gives null.
    EXPECT_EQ(ab->GetCommonVertex(cb), b);
    EXPECT_EQ(ab->GetCommonVertex(apart), nullptr);
    // From (0,0,0) to (3,4,0) the length is sqrt(9+16)=5, the midpoint is (1.5,2,0) and the unit
    // direction is (3/5, 4/5, 0).
    EXPECT_DOUBLE_EQ(ab->GetLength(), 5.0);
    EXPECT_EQ(ab->GetMidpoint(), CPoint3d(1.5, 2, 0));
    orbisk::geometry::CRay3d line;
    ab->GetLine(line);
    EXPECT_EQ(line.origin, CPoint3d(0, 0, 0));
    EXPECT_EQ(CVector3d(line.direction), CVector3d(0.6, 0.8, 0));
}

TEST_F(EdgeTest, ShowsInShadedModesOnlyWithEdgesOrProfilesOrWhenSelected)
{
    struct Case {
        int mode;
        int edgeDisplay;
        bool profiles;
        bool selected;
        bool visible;
    };
    // Modes 0 and 1 show the edge with every other switch off; in mode 2 it is hidden only when
    // edge display and profiles are both off and it is unselected; in mode 3 selection alone shows
    // it.
    const Case cases[] = {
        {0, 0, false, false, true}, {1, 0, false, false, true},  {2, 1, false, false, true},
        {2, 0, true, false, true},  {2, 0, false, false, false}, {3, 0, false, true, true},
    };
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    TestEdgeOptions options;
    RecordingView view;
    view.options = &options;
    for (const Case& c : cases) {
        options.renderingMode = c.mode;
        options.edgeDisplay = c.edgeDisplay;
        options.profiles = c.profiles;
        // Every case writes the selection flag, so no case inherits it from the one before.
        edge->SetSelectedFlag(c.selected);
        EXPECT_EQ(edge->IsVisible(&view), c.visible) << "mode " << c.mode << " display " << c.edgeDisplay;
    }
}

TEST_F(EdgeTest, TakesItsColourByMaterialUniformlyOrByAxis)
{
    CEdge* alongY = NewEdge(NewVertex({0, 0, 0}), NewVertex({0, 2, 0}));
    CEdge* diagonal = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 1, 0}));
    TestEdgeOptions options;
    AxisColorView view;
    view.options = &options;
    // In axis mode this view gives (0,255,0) to the edge along y and (128,128,128) to the diagonal
    // one; in uniform mode the options' own edgeColor is returned.
    options.edgeColorMode = IEdgeDisplayOptions::kEdgeColorByAxis;
    EXPECT_EQ(alongY->GetColorForView(&view), CColor(0, 255, 0));
    EXPECT_EQ(diagonal->GetColorForView(&view), CColor(128, 128, 128));
    options.edgeColorMode = IEdgeDisplayOptions::kEdgeColorUniform;
    EXPECT_EQ(alongY->GetColorForView(&view), options.edgeColor);
}

TEST_F(EdgeTest, SoftAndSmoothFollowTheirSwitches)
{
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    edge->SetSoftAndSmooth(true, true);
    TestEdgeOptions options;
    // The test options begin with both switches on, so a soft and smooth edge reports both;
    // clearing the switches turns the answers false, while IsSoft() without options still reports
    // the stored flag.
    EXPECT_TRUE(edge->IsSoft(&options));
    EXPECT_TRUE(edge->IsSmooth(&options));
    options.hideSoftEdges = false;
    options.averageNormals = false;
    EXPECT_FALSE(edge->IsSoft(&options));
    EXPECT_FALSE(edge->IsSmooth(&options));
    EXPECT_TRUE(edge->IsSoft());

    // The model's own options carry the same switches (the fixture frees what the test made).
    auto* modelOptions = new CRenderingOptions;
    // A fresh CRenderingOptions also counts the edge as soft until its hide switch is cleared.
    EXPECT_TRUE(edge->IsSoft(modelOptions));
    modelOptions->SetHideSoftEdges(false);
    modelOptions->SetAverageNormals(false);
    EXPECT_FALSE(edge->IsSoft(modelOptions));
    EXPECT_FALSE(edge->IsSmooth(modelOptions));
}

TEST_F(EdgeTest, ExportsALineOrItsCurveOnceFromTheFirstEdge)
{
    RecordingExportVisitor visitor;
    CEdge* line = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    EXPECT_TRUE(line->Accept(&visitor));
    EXPECT_EQ(visitor.sent, std::vector<std::string>{"line"});

    // NewPolygon returns one edge per point, the last closing back to the start, so the loop below
    // gives the curve only the first three edges.
    const std::vector<CEdge*> chain = NewPolygon({{0, 0, 5}, {1, 0, 5}, {2, 1, 5}, {3, 3, 5}});
    auto* curve = new CCurve;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->SetCurve(curve);
    // The curve's ends are found starting from a middle edge.
    curve->FindEnds(chain[1]);
    visitor.sent.clear();
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_TRUE(chain[i]->Accept(&visitor));
    // All three curve edges accept the visitor, yet a single polyline of 4 points is sent, and its
    // first point (0,0,5) is the start of the first edge.
    EXPECT_EQ(visitor.sent, std::vector<std::string>{"polyline 4"});
    EXPECT_EQ(visitor.points.front(), CPoint3d(0, 0, 5));

    // With wantsEdges off nothing is sent, but Accept still returns true.
    visitor.wantsEdges = false;
    visitor.sent.clear();
    EXPECT_TRUE(line->Accept(&visitor));
    EXPECT_TRUE(visitor.sent.empty());
}

TEST_F(EdgeTest, GivesItsCurveItsNewParentButNotANullOne)
{
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    auto* curve = new CCurve;
    edge->SetCurve(curve);
    // SetParent answers kEntityEdge and passes a non-null parent on to the curve.
    EXPECT_EQ(edge->SetParent(&component), kEntityEdge);
    EXPECT_EQ(curve->GetParent(), &component);
    // A null parent still answers kEntityEdge but leaves the curve's parent unchanged.
    EXPECT_EQ(edge->SetParent(nullptr), kEntityEdge);
    EXPECT_EQ(curve->GetParent(), &component) << "a null parent is not passed on";
}

TEST_F(EdgeTest, ErasingOneEdgeOfACurveDissolvesTheCurve)
{
    const std::vector<CEdge*> chain = NewPolygon({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}});
    auto* arc = new CArcCurve;
    for (size_t i = 0; i < 3; ++i)
        chain[i]->SetCurve(arc);
    ASSERT_EQ(arc->GetEdgeCount(), 3);
    // Erasing the middle one of the three arc edges unlinks the other two from the arc and erases
    // the arc itself.
    chain[1]->Erase();
    EXPECT_EQ(chain[0]->GetCurve(), nullptr);
    EXPECT_EQ(chain[2]->GetCurve(), nullptr);
    EXPECT_TRUE(WasCreatedAndErased(arc));
}

TEST_F(EdgeTest, RepairOfTwoEdgesBetweenTheSameVerticesKeepsOneWithEveryUse)
{
    // Two triangles sharing the side a-b, each side made by its own edge.
    CVertex* a = NewVertex({0, 0, 0});
    CVertex* b = NewVertex({1, 0, 0});
    CVertex* c = NewVertex({0, 1, 0});
    CVertex* d = NewVertex({0, -1, 0});
    CEdge* ab = NewEdge(a, b);
    // ba duplicates ab in reverse; both go into component, ab as upper[0].
    CEdge* ba = NewEdge(b, a);
    CEdge* upper[] = {ab, NewEdge(b, c), NewEdge(c, a)};
    CEdge* lower[] = {ba, NewEdge(a, d), NewEdge(d, b)};
    for (CEdge* edge : {upper[0], upper[1], upper[2], lower[1], lower[2], ba})
        component.Add(edge);
    // Each face takes its three edges in order, so top uses ab and bottom uses ba.
    CFace* top = new CFace(3, upper, CPlane3d());
    CFace* bottom = new CFace(3, lower, CPlane3d());

    CValidityCheckScope checking;
    CCheckedObjectMap map;
    // Fixing ab returns 0 and folds it into ba: ab is erased, ba gains ab's use in top, and a
    // drops from four edges (ab, ba, ca, ad) to three.
    EXPECT_EQ(ab->CheckValidity(kValidityFix, &map), 0);
    EXPECT_TRUE(WasCreatedAndErased(ab));
    EXPECT_EQ(ba->GetUseCount(), 2);
    EXPECT_TRUE(ba->IsUsedByFace(top));
    EXPECT_TRUE(ba->IsUsedByFace(bottom));
    EXPECT_EQ(a->GetEdgeCount(), 3);
    EXPECT_FALSE(component.Contains(ab));
    // The moved use still runs from a to b.
    const CEdgeUse* moved = ba->FindUseInFace(top);
    EXPECT_EQ(moved->GetStartVertex(), a);
    EXPECT_EQ(moved->GetEndVertex(), b);
}

}  // namespace

TEST_F(EdgeTest, EdgesAndGuideLinesGiveTheirLineOtherObjectsNone)
{
    using orbisk::geometry::CRay3d;
    CEdge* edge = NewEdge(NewVertex({1, 2, 3}), NewVertex({1, 2, 7}));
    CRay3d ray;
    // The edge's ray starts at (1,2,3) and points toward (1,2,7), so its unit direction has z
    // equal to 1.
    ASSERT_TRUE(GetLineOf(edge, ray));
    EXPECT_EQ(ray.origin, CPoint3d(1, 2, 3));
    EXPECT_NEAR(ray.direction.z, 1.0, 1e-12);

    // Made inside the test's operation, which frees it.
    auto* guide = new CConstructionLine(orbisk::geometry::CLine3d(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0)));
    // The construction line from (0,0,0) to (4,0,0) gives origin (0,0,0) and a direction with x
    // equal to 1.
    ASSERT_TRUE(GetLineOf(guide, ray));
    EXPECT_EQ(ray.origin, CPoint3d(0, 0, 0));
    EXPECT_NEAR(ray.direction.x, 1.0, 1e-12);

    // A null object, a vertex and a face have no line, so each call returns false.
    for (const CObject* other : std::vector<const CObject*>{nullptr, edge->GetStart(), NewFace()})
        EXPECT_FALSE(GetLineOf(other, ray));
}
