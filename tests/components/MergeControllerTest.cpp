// Merging new geometry into a component: crossing edges split where they cross, coincident
// vertices become one, edges split at vertices lying on them, degenerate and duplicate edges
// go, coplanar faces with one outline are marked, faces closed by new edges are found (with a
// warning when they land hidden), new instances glue to the face they stand on, and an
// exploded polyline joins the geometry it touches. Every case ends with the topology checked
// for consistency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/PointSearch.h"
#include "database/ComponentBehavior.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/EntitySet.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "support/NotificationCenter.h"
#include "support/Observer.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/VersionMaps.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/MergeController.h"
#include "topology/Polyline3d.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

namespace {

// Records the payloads of "Warn Hidden Merged".
class HiddenMergeWatcher : public orbisk::utils::IObserver {
public:
    // The watcher is registered for its whole lifetime and unregistered in its destructor. One
    // declared just before a merge therefore collects only that merge's posts and leaves no
    // observer behind for later tests.
    HiddenMergeWatcher() { orbisk::utils::CNotificationCenter::GetInstance().AddObserver("Warn Hidden Merged", this); }
    ~HiddenMergeWatcher() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserver("Warn Hidden Merged", this);
    }
    void OnNotification(const char*, void* payload) override
    {
        // The payload is read as two bytes. The cases below show the first set for a hidden face
        // and the second for a hidden layer, so {1, 1} means both.
        const auto* bytes = static_cast<const unsigned char*>(payload);
        posts.push_back({bytes[0], bytes[1]});
    }
    std::vector<std::vector<unsigned char>> posts;
};

class MergeControllerTest : public ::testing::Test {
protected:
    // Each test runs inside an operation opened here and committed in the destructor. A test that
    // commits it early, to try the merge without one open, must start it again before it ends.
    MergeControllerTest()
    {
        // The model's undo operation sees every erasure, as the merge needs.
        model->GetUndoManager()->StartOperation(0, L"Test", false, false);
    }
    ~MergeControllerTest() override
    {
        model->GetUndoManager()->CommitOperation(0, 0, true);
        // Releases the model made in the member initializer, then clears any version map
        // MakeGluing installed, so that map does not shape reading in a later test.
        model->Release();
        SetCurrentVersionMap(nullptr);
    }

    CComponent& Root() { return *model->GetRoot(); }

    // The vertex belongs to nothing until an edge is built on it. Two calls with the same position
    // give two distinct vertices.
    static CVertex* At(double x, double y, double z = 0.0) { return new CVertex(CPoint3d(x, y, z)); }

    // Three edges from (0, 0) to (3, 0) on one curve, in the root.
    std::vector<CEdge*> CurveAlongX()
    {
        std::vector<CEdge*> chain;
        // Each new vertex becomes the next edge's start, so the three edges share the inner
        // vertices (1, 0) and (2, 0) and form one chain.
        CVertex* previous = At(0, 0);
        for (int i = 1; i <= 3; ++i) {
            CVertex* next = At(i, 0);
            chain.push_back(new CEdge(previous, next, false));
            Root().AddEntity(chain.back());
            previous = next;
        }
        // The curve is set on every edge before its ends are found from the first edge; the tests
        // then expect it to hold all three.
        auto* curve = new CCurve;
        for (CEdge* edge : chain)
            edge->SetCurve(curve);
        curve->FindEnds(chain.front());
        return chain;
    }

    // A new edge of the root between new vertices; listed in the set when one is given.
    CEdge* AddEdge(const CPoint3d& a, const CPoint3d& b, CEntitySet* added = nullptr)
    {
        // Both ends are always new vertices, even where one already stands, so coincident
        // positions stay separate objects until the merge joins them. The edge and both ends are
        // listed so the merge treats them as arrivals.
        auto* start = new CVertex(a);
        auto* end = new CVertex(b);
        auto* edge = new CEdge(start, end, false);
        Root().AddEntity(edge);
        if (added) {
            added->Insert(edge);
            added->Insert(start);
            added->Insert(end);
        }
        return edge;
    }
    // A face of the root on its own new vertices and edges, listed in the set when one is given.
    CFace* AddFace(const std::vector<CPoint3d>& outline, CEntitySet* added = nullptr)
    {
        // Only the face and its edges are listed; its vertices are reached through the edges.
        CFace* face = AddOutlineFace(Root(), outline);
        if (added) {
            added->Insert(face);
            std::unique_ptr<CEnumEdge> edges(face->NewEdgeEnumerator());
            for (CEdge* edge = nullptr; edges->Next(edge);)
                added->Insert(edge);
        }
        return face;
    }

    // The second argument is the one ANewOutlineOnTheGroundIsNoFaceUnlessNewFacesAreKept varies.
    // Here it is false, so an outline closed on its own ground makes no face.
    bool Merge(CEntitySet& added, bool glue = false)
    {
        CMergeController merge(&Root(), &added);
        return merge.Merge(glue, false, true, nullptr);
    }

    template <class T>
    std::vector<T*> All() const
    {
        // Only direct members of the root's entity list are scanned, so geometry inside a
        // definition is never counted.
        std::vector<T*> found;
        for (CDrawingElement* element : model->GetRoot()->GetEntityList())
            if (auto* entity = dynamic_cast<T*>(element))
                found.push_back(entity);
        return found;
    }
    std::set<CVertex*> Vertices() const
    {
        // Vertices are collected from the ends of the root's edges. A vertex no edge uses is not
        // counted, and a vertex shared by several edges counts once.
        std::set<CVertex*> vertices;
        for (CEdge* edge : All<CEdge>()) {
            vertices.insert(edge->GetStart());
            vertices.insert(edge->GetEnd());
        }
        return vertices;
    }
    CVertex* VertexAt(const CPoint3d& position) const
    {
        // A linear search with a 1e-9 tolerance that returns the first match, or nullptr when no
        // edge ends there.
        for (CVertex* vertex : Vertices())
            if (vertex->GetPosition().IsEqual(position, 1e-9))
                return vertex;
        return nullptr;
    }

    // Instances of the definition glue to faces, as a behaviour read from an old file says.
    void MakeGluing(CComponentDefinition& definition)
    {
        // Reads a behaviour from a fixed little-endian record under the installed version map and
        // swaps its contents into the definition's own behaviour. On failure the ASSERT returns
        // only from this helper, so the calling test goes on and fails later at its own checks.
        InstallVersionMap(ModelFileWriter::VersionMap{{"CEntity", 3}, {"CComponentBehavior", 2}});
        CComponentBehavior gluing;
        ReadFrom(LittleEndian(uint16_t{0}) + Bytes{0} + LittleEndian(int32_t{0}),
                 [&](CArchive& ar) { gluing.Serialize(ar); });
        definition.GetBehavior()->SwapContents(gluing);
        ASSERT_TRUE(definition.GetBehavior()->IsSnapEnabled());
    }
    CComponentDefinition* NewDefinition(const wchar_t* name)
    {
        auto* definition = new CComponentDefinition;
        definition->SetName(name);
        // The definition joins the root's definition list before any instance of it is placed.
        Root().GetDefinitionList()->Add(definition);
        return definition;
    }
    CComponentInstance* Place(CComponentDefinition& definition, const CVector3d& offset)
    {
        // The instance is moved by the offset alone, with no rotation or scale, before it joins
        // the root.
        auto* instance = new CComponentInstance;
        definition.AddInstance(instance);
        CTransform3d placement;
        placement.SetTranslation(offset);
        instance->SetTransform(placement);
        Root().AddEntity(instance);
        return instance;
    }

    CZephyronModel* model = new CZephyronModel();
    // Declared after the model, so it is built with the model pointer already set.
    CCurrentModelScope current{model};
};

}  // namespace

TEST_F(MergeControllerTest, EdgesCrossingInTheirInteriorsSplitAtOneNewVertex)
{
    struct Case {
        const char* name;
        CPoint3d start, end;
        size_t edges, vertices;
    };
    // With the old edge from (0, 0) to (2, 0): crossing splits both edges at (1, 0), giving four
    // edges and five vertices. Ending on it splits only the old edge and joins the new end to the
    // split vertex, giving three and four. Touching at (2, 0) joins one vertex, giving two and
    // three. Passing by at y 0.5 changes nothing, giving two and four.
    const Case cases[] = {
        {"crossing", {1, -1, 0}, {1, 1, 0}, 4, 5},
        {"ending on the old edge", {1, 0, 0}, {1, 1, 0}, 3, 4},
        {"touching at an end", {2, 0, 0}, {3, 1, 0}, 2, 3},
        {"passing by", {1, 0.5, 0}, {1, 1, 0}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied each round so every case starts from the same single old edge.
        Root().EraseContents();
        AddEdge({0, 0, 0}, {2, 0, 0});
        CEntitySet added;
        AddEdge(c.start, c.end, &added);
        Merge(added);
        EXPECT_EQ(All<CEdge>().size(), c.edges);
        EXPECT_EQ(Vertices().size(), c.vertices);
        ExpectConsistentTopology(Root());
    }
    // The crossing case once more, looking at the shared vertex.
    Root().EraseContents();
    AddEdge({0, 0, 0}, {2, 0, 0});
    CEntitySet added;
    AddEdge({1, -1, 0}, {1, 1, 0}, &added);
    EXPECT_TRUE(Merge(added));
    CVertex* crossing = VertexAt({1, 0, 0});
    ASSERT_NE(crossing, nullptr);
    // Two halves of the old edge and two of the new one meet there.
    EXPECT_EQ(crossing->GetEdgeCount(), 4);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, ALongDiagonalEdgeIsSplitAtEveryOldEdgeItCrosses)
{
    for (int y = 1; y <= 3; ++y)
        AddEdge({0, double(y), 0}, {4, double(y), 0});
    CEntitySet added;
    CEdge* diagonal = AddEdge({0, 0, 0}, {4, 4, 0}, &added);
    EXPECT_TRUE(Merge(added));
    // Each horizontal edge splits once, into two, and the diagonal splits at (1, 1), (2, 2) and
    // (3, 3) into four. Six plus four makes ten.
    EXPECT_EQ(All<CEdge>().size(), 10u);
    for (int k = 1; k <= 3; ++k) {
        CVertex* crossing = VertexAt({double(k), double(k), 0});
        ASSERT_NE(crossing, nullptr);
        EXPECT_EQ(crossing->GetEdgeCount(), 4);
    }
    // The diagonal pointer still names a live edge after the merge: one of the four pieces, each
    // sqrt(2) long.
    EXPECT_NEAR(diagonal->GetLength(), std::sqrt(2.0), 1e-9);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, ANewVertexHalfTheToleranceAwayIsAbsorbedByTheOldOne)
{
    CEdge* old = AddEdge({0, 0, 0}, {2, 0, 0});
    CEntitySet added;
    // The new start lies about 0.00087 (0.0005 times sqrt(3)) from the old end. It is joined to
    // the old vertex, which keeps its exact position rather than moving between the two.
    CEdge* arrived = AddEdge({2.0005, 0.0005, 0.0005}, {3, 1, 0}, &added);
    EXPECT_TRUE(Merge(added));
    EXPECT_EQ(arrived->GetStart(), old->GetEnd());
    EXPECT_EQ(old->GetEnd()->GetPosition(), CPoint3d(2, 0, 0));
    EXPECT_EQ(old->GetEnd()->GetEdgeCount(), 2);
    EXPECT_EQ(Vertices().size(), 3u);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, AnOldVertexNearTheMiddleOfANewEdgeSplitsItButNotOneNearItsEnd)
{
    struct Case {
        const char* name;
        CPoint3d oldVertex;
        size_t edges;
    };
    // Near the middle, the old vertex at (1, 0.0008) splits the new edge in two, giving three
    // edges with three at that vertex. In the end case, (0.0008, 0.0008) lies about 0.00113 from
    // (0, 0): the new edge stays whole and the old vertex keeps only its own edge.
    const Case cases[] = {
        {"near the middle", {1, 0.0008, 0}, 3},
        {"within the tolerance of an end", {0.0008, 0.0008, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().EraseContents();
        CEdge* old = AddEdge(c.oldVertex, {1, 1, 0});
        CEntitySet added;
        AddEdge({0, 0, 0}, {2, 0, 0}, &added);
        Merge(added);
        EXPECT_EQ(All<CEdge>().size(), c.edges);
        EXPECT_EQ(old->GetStart()->GetEdgeCount(), c.edges == 3 ? 3 : 1);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, DuplicateEdgesBecomeOneHardWhenEitherWasHardAndShownWhenEitherWasShown)
{
    struct Case {
        bool oldSoft, newSoft, oldHidden, newHidden;
        bool soft, hidden;
    };
    // Read across, the merged edge is soft (and smooth) only when both were soft, and hidden only
    // when both were hidden.
    const Case cases[] = {
        {true, false, false, false, false, false}, {false, true, false, false, false, false},
        {true, true, false, false, true, false},   {true, false, true, false, false, false},
        {false, false, false, true, false, false}, {false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "old soft " << c.oldSoft << ", new soft " << c.newSoft << ", old hidden "
                                        << c.oldHidden << ", new hidden " << c.newHidden);
        Root().EraseContents();
        CEdge* old = AddEdge({0, 0, 0}, {1, 0, 0});
        old->SetSoftAndSmooth(c.oldSoft, c.oldSoft);
        old->SetHidden(c.oldHidden);
        CEntitySet added;
        // The other way round: a duplicate need not run the same way.
        CEdge* duplicate = AddEdge({1, 0, 0}, {0, 0, 0}, &added);
        duplicate->SetSoftAndSmooth(c.newSoft, c.newSoft);
        duplicate->SetHidden(c.newHidden);
        EXPECT_TRUE(Merge(added));
        const std::vector<CEdge*> edges = All<CEdge>();
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(edges[0]->IsSoft(), c.soft);
        EXPECT_EQ(edges[0]->IsSmooth(), c.soft);
        EXPECT_EQ((edges[0]->GetFlags() & CDrawingElement::kHidden) != 0, c.hidden);
        // The duplicate's two vertices went into the old edge's ends.
        EXPECT_EQ(Vertices().size(), 2u);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, AnEdgeOfANewCurveLyingOnAnOldEdgeLeavesOneEdgeOnTheCurve)
{
    AddEdge({0, 0, 0}, {1, 0, 0});
    CEntitySet added;
    std::vector<CVertex*> vertices{At(0, 0), At(1, 0), At(2, 1)};
    auto* curve = new CCurve;
    for (size_t i = 1; i < vertices.size(); ++i) {
        auto* edge = new CEdge(vertices[i - 1], vertices[i], false);
        Root().AddEntity(edge);
        added.Insert(edge);
        edge->SetCurve(curve);
    }
    for (CVertex* vertex : vertices)
        added.Insert(vertex);
    // The last entity added is the curve's second edge, (1, 0) to (2, 1), so the ends are searched
    // for from there.
    curve->FindEnds(dynamic_cast<CEdge*>(Root().GetEntityList().back()));
    EXPECT_TRUE(Merge(added));
    const std::vector<CEdge*> edges = All<CEdge>();
    // The new (0, 0)-(1, 0) edge and the old one in the same place leave one edge. That edge
    // carries the curve together with the new (1, 0)-(2, 1) edge.
    ASSERT_EQ(edges.size(), 2u);
    for (CEdge* edge : edges)
        EXPECT_EQ(edge->GetCurve(), curve);
    EXPECT_EQ(curve->GetEdgeCount(), 2);
    std::vector<CEdge*> inOrder;
    EXPECT_EQ(curve->GetEdgesInOrder(inOrder), 2);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, AnEdgeWhoseEndsMergeGoesAndTakesAFaceLeftWithTwoUses)
{
    CEntitySet added;
    // Two corners of the triangle lie within the tolerance of each other.
    AddFace({{0, 0, 0}, {1, 0, 0}, {1, 0.0005, 0}}, &added);
    ASSERT_EQ(All<CFace>().size(), 1u);
    EXPECT_TRUE(Merge(added));
    EXPECT_TRUE(All<CFace>().empty());
    const std::vector<CEdge*> edges = All<CEdge>();
    ASSERT_EQ(edges.size(), 1u);
    // The surviving edge is used by no face.
    EXPECT_EQ(edges[0]->GetUseCount(), 0);
    EXPECT_EQ(Vertices().size(), 2u);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, WithoutAnOpenOperationTheMergeRecordsItsOwn)
{
    CUndoManager* undo = model->GetUndoManager();
    // Commits the fixture's operation so none is open when the merge runs.
    undo->CommitOperation(0, 0, true);
    const int before = undo->GetUndoCount();
    CEntitySet added;
    AddFace({{0, 0, 0}, {1, 0, 0}, {1, 0.0005, 0}}, &added);
    // A second triangle far from the first is untouched and keeps its face and three edges. With
    // the one edge left by the collapsed triangle, that makes four.
    AddFace({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}, &added);
    EXPECT_TRUE(Merge(added));
    EXPECT_EQ(undo->GetCurrentOperation(), nullptr);
    EXPECT_EQ(undo->GetUndoCount(), before + 1);
    EXPECT_EQ(All<CFace>().size(), 1u);
    EXPECT_EQ(All<CEdge>().size(), 4u);
    ExpectConsistentTopology(Root());
    // Reopens an operation for the fixture's destructor to commit.
    undo->StartOperation(0, L"Test", false, false);
}

TEST_F(MergeControllerTest, WithUndoRecordingOffTheMergeStillFollowsWhatItErases)
{
    model->GetUndoManager()->CommitOperation(0, 0, true);
    {
        // While this object lives, recording is off. The merge still removes the collapsed face,
        // as checked below, but adds nothing to the undo count.
        CSuspendUndo unrecorded;
        CEntitySet added;
        AddFace({{0, 0, 0}, {1, 0, 0}, {1, 0.0005, 0}}, &added);
        const int before = model->GetUndoManager()->GetUndoCount();
        EXPECT_TRUE(Merge(added));
        // Nothing recorded, and recording still off.
        EXPECT_FALSE(IsUndoRecording());
        EXPECT_EQ(GetCurrentUndoManager(), model->GetUndoManager());
        EXPECT_EQ(model->GetUndoManager()->GetUndoCount(), before);
        EXPECT_EQ(model->GetUndoManager()->GetCurrentOperation(), nullptr);
        EXPECT_TRUE(All<CFace>().empty());
        EXPECT_EQ(All<CEdge>().size(), 1u);
        ExpectConsistentTopology(Root());
    }
    // Reopened after the suspension has ended, for the destructor to commit.
    model->GetUndoManager()->StartOperation(0, L"Test", false, false);
}

TEST_F(MergeControllerTest, ADegenerateEdgeLeavesItsCurveWhichKeepsTheRestOfItsChain)
{
    struct Case {
        const char* name;
        std::vector<CPoint3d> chain;
    };
    // Each chain has one edge 0.0005 long, in the first, middle or last place. The merge drops it,
    // and the remaining two unit edges stay on the curve.
    const Case cases[] = {
        {"first", {{0, 0, 0}, {0.0005, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"middle", {{0, 0, 0}, {1, 0, 0}, {1.0005, 0, 0}, {2, 0, 0}}},
        {"last", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.0005, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().EraseContents();
        CEntitySet added;
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : c.chain) {
            vertices.push_back(new CVertex(p));
            added.Insert(vertices.back());
        }
        auto* curve = new CCurve;
        std::vector<CEdge*> edges;
        for (size_t i = 1; i < vertices.size(); ++i) {
            edges.push_back(new CEdge(vertices[i - 1], vertices[i], false));
            Root().AddEntity(edges.back());
            added.Insert(edges.back());
            edges.back()->SetCurve(curve);
        }
        curve->FindEnds(edges.front());
        EXPECT_TRUE(Merge(added));
        const std::vector<CEdge*> left = All<CEdge>();
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0]->GetCurve(), curve);
        EXPECT_EQ(left[1]->GetCurve(), curve);
        EXPECT_EQ(curve->GetEdgeCount(), 2);
        std::vector<CEdge*> inOrder;
        EXPECT_EQ(curve->GetEdgesInOrder(inOrder), 2);
        ASSERT_NE(curve->GetStartVertex(), nullptr);
        ASSERT_NE(curve->GetEndVertex(), nullptr);
        // The exact values 0 and 2 show that in the first and last cases the kept end is the
        // whole-number vertex, not the one 0.0005 away.
        const std::set<double> ends{curve->GetStartVertex()->GetPosition().x, curve->GetEndVertex()->GetPosition().x};
        EXPECT_EQ(ends, (std::set<double>{0.0, 2.0}));
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, AFaceWithTheOutlineOfAnExistingCoplanarFaceStaysBesideItWithMergeMarks)
{
    struct Case {
        const char* name;
        std::vector<CPoint3d> outline;
        uint32_t marks;
    };
    const std::vector<CPoint3d> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Merge marks tell a duplicate face facing the same way from one facing the other way; the old
    // face gets none.
    const Case cases[] = {
        {"facing the same way", square, CMergeController::kMarksFlippedAlike},
        {"facing the other way", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, CMergeController::kMarksFlippedApart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().EraseContents();
        CFace* existing = AddFace(square);
        CEntitySet added;
        CFace* arrived = AddFace(c.outline, &added);
        EXPECT_TRUE(Merge(added));
        const std::vector<CFace*> faces = All<CFace>();
        EXPECT_EQ(faces.size(), 2u);
        EXPECT_NE(std::find(faces.begin(), faces.end(), existing), faces.end());
        EXPECT_NE(std::find(faces.begin(), faces.end(), arrived), faces.end());
        // The two faces share all four edges and four vertices rather than keeping their own.
        EXPECT_EQ(All<CEdge>().size(), 4u);
        EXPECT_EQ(Vertices().size(), 4u);
        EXPECT_EQ(arrived->GetMergeMarks(), c.marks);
        EXPECT_EQ(existing->GetMergeMarks(), 0u);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, AFaceInTheCornerOfACoplanarFaceIsCutOutOfItWhicheverCameFirst)
{
    const std::vector<CPoint3d> large{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const std::vector<CPoint3d> small{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Run with either square as the new one; the result is the same.
    for (bool smallIsNew : {true, false}) {
        SCOPED_TRACE(smallIsNew ? "the small face is new" : "the large face is new");
        Root().EraseContents();
        CEntitySet added;
        CFace* first = AddFace(smallIsNew ? large : small);
        CFace* second = AddFace(smallIsNew ? small : large, &added);
        CFace* smallFace = smallIsNew ? second : first;
        CFace* largeFace = smallIsNew ? first : second;
        EXPECT_TRUE(Merge(added));
        ASSERT_EQ(All<CFace>().size(), 2u);
        // The large face loses the 2 by 2 corner, so 16 minus 4 leaves 12. It is bounded by six
        // edges: (2, 0)-(4, 0), the two far sides, (0, 4)-(0, 2), and the two edges along x 2 and
        // y 2 shared with the small face.
        EXPECT_NEAR(largeFace->GetArea(), 12.0, 1e-9);
        EXPECT_NEAR(smallFace->GetArea(), 4.0, 1e-9);
        EXPECT_EQ(largeFace->GetOuterLoop()->GetEdgeUseCount(), 6);
        // The small face carries the marks whichever square came first.
        EXPECT_EQ(smallFace->GetMergeMarks(), CMergeController::kMarksFlippedAlike);
        EXPECT_EQ(largeFace->GetMergeMarks(), 0u);
        // Both still face up, and share the two edges between them.
        EXPECT_GT(largeFace->GetPlane().c, 0.0);
        EXPECT_GT(smallFace->GetPlane().c, 0.0);
        EXPECT_NE(largeFace->FindSharedEdge(smallFace), nullptr);
        // Four edges for the small square plus the large face's four unshared ones.
        EXPECT_EQ(All<CEdge>().size(), 8u);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, ACurveSplitsWhereANewEdgeBranchesOffIt)
{
    std::vector<CEdge*> chain = CurveAlongX();
    CCurve* curve = chain.front()->GetCurve();
    ASSERT_EQ(curve->GetEdgeCount(), 3);

    CEntitySet added;
    AddEdge({1, 0, 0}, {1, 1, 0}, &added);
    EXPECT_TRUE(Merge(added));
    ASSERT_NE(chain[0]->GetCurve(), nullptr);
    ASSERT_NE(chain[1]->GetCurve(), nullptr);
    // The branch at (1, 0) splits the curve there, leaving the first edge alone on one curve and
    // the other two on another.
    EXPECT_NE(chain[0]->GetCurve(), chain[1]->GetCurve());
    EXPECT_EQ(chain[1]->GetCurve(), chain[2]->GetCurve());
    EXPECT_EQ(chain[0]->GetCurve()->GetEdgeCount(), 1);
    EXPECT_EQ(chain[1]->GetCurve()->GetEdgeCount(), 2);
    // The two chain edges and the branch.
    EXPECT_EQ(VertexAt({1, 0, 0})->GetEdgeCount(), 3);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, ASoftEdgeBranchingOffACurveLeavesItWhole)
{
    std::vector<CEdge*> chain = CurveAlongX();
    CCurve* curve = chain.front()->GetCurve();

    CEntitySet added;
    CEdge* branch = AddEdge({1, 0, 0}, {1, 1, 0}, &added);
    // The only difference from the test above: a soft branch does not split the curve.
    branch->SetSoftAndSmooth(true, true);
    Merge(added);
    EXPECT_EQ(chain[0]->GetCurve(), curve);
    EXPECT_EQ(chain[2]->GetCurve(), curve);
    EXPECT_EQ(curve->GetEdgeCount(), 3);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, AFaceFoundHiddenOrOnAHiddenLayerPostsTheWarningOnceWithWhichOfThem)
{
    struct Case {
        const char* name;
        bool hiddenFace, hiddenLayer;
        std::vector<std::vector<unsigned char>> posts;
    };
    // One post per merge, its bytes {hidden face, hidden layer}; nothing is posted when both are
    // shown.
    const Case cases[] = {
        {"shown", false, false, {}},
        {"on a hidden layer", false, true, {{0, 1}}},
        {"hidden", true, false, {{1, 0}}},
        {"hidden on a hidden layer", true, true, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().EraseContents();
        // The face cut out of a face takes that face's display properties.
        CFace* floor = AddFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
        CLayerManager* layers = Root().GetLayerManager();
        CLayer* layer = layers->AddLayer(layers->MakeUniqueLayerName(L"Layer"));
        ASSERT_NE(layer, nullptr);
        floor->SetLayer(layer);
        // The layer is hidden through the layer manager, the face through its own flag.
        ASSERT_TRUE(layers->SetLayerHidden(layer, c.hiddenLayer));
        floor->SetHidden(c.hiddenFace);
        CEntitySet added;
        const std::vector<CPoint3d> inner{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
        for (size_t i = 0; i < inner.size(); ++i)
            AddEdge(inner[i], inner[(i + 1) % inner.size()], &added);

        // Made after the setup so only the merge's posts are caught, and removed at the end of
        // each round.
        HiddenMergeWatcher watcher;
        EXPECT_TRUE(Merge(added));
        EXPECT_EQ(watcher.posts, c.posts);
        const std::vector<CFace*> faces = All<CFace>();
        ASSERT_EQ(faces.size(), 2u);
        for (CFace* face : faces)
            EXPECT_EQ(face->GetLayer(), layer);
        // The inner square becomes a hole in the floor, giving it two loops, and a second face
        // fills that hole.
        EXPECT_EQ(floor->GetLoopCount(), 2);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, ANewOutlineOnTheGroundIsNoFaceUnlessNewFacesAreKept)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "nested only");
        Root().EraseContents();
        CEntitySet added;
        const std::vector<CPoint3d> outline{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (size_t i = 0; i < outline.size(); ++i)
            AddEdge(outline[i], outline[(i + 1) % outline.size()], &added);
        CMergeController merge(&Root(), &added);
        // With keep false the four edges alone make no face; with true they make one. The vertices
        // are joined either way.
        merge.Merge(false, keep, true, nullptr);
        EXPECT_EQ(All<CFace>().size(), keep ? 1u : 0u);
        EXPECT_EQ(Vertices().size(), 4u);
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, ANewInstanceStandingOnAFaceIsGluedToItWhenItsDefinitionGlues)
{
    for (bool gluing : {true, false}) {
        SCOPED_TRACE(gluing ? "gluing definition" : "free definition");
        Root().EraseContents();
        CFace* floor = AddFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
        CComponentDefinition* definition = NewDefinition(gluing ? L"Gluing" : L"Free");
        if (gluing)
            MakeGluing(*definition);
        AddOutlineFace(*definition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        CComponentInstance* instance = Place(*definition, {1, 1, 0});
        // The definition's outline starts at its origin, so the base point is the placement's
        // translation.
        EXPECT_EQ(GetInstanceBasePoint(instance, false), CPoint3d(1, 1, 0));
        // The face under the instance is found in both rounds, so only the definition's behaviour
        // decides whether gluing happens.
        EXPECT_EQ(CFace::FindFaceUnderInstance(instance, &Root(), nullptr, false), floor);

        CEntitySet added;
        added.Insert(instance);
        CMergeController merge(&Root(), &added);
        // Merge returns true exactly in the round where the instance is glued.
        EXPECT_EQ(merge.Merge(true, false, true, nullptr), gluing);
        std::vector<CEntity*> relationships;
        Root().GetRelationshipMap().GetRelationshipsAsDriven(instance, relationships);
        if (!gluing) {
            EXPECT_TRUE(relationships.empty());
            continue;
        }
        ASSERT_EQ(relationships.size(), 1u);
        // The floor drives the relationship and the instance is driven.
        EXPECT_EQ(static_cast<CRelationship*>(relationships[0])->GetDriving(), floor);
        EXPECT_TRUE(instance->IsGlued());
        ExpectConsistentTopology(Root());
    }
}

TEST_F(MergeControllerTest, AnInstanceStandingOnAFaceInsideAGroupIsGluedToTheGroup)
{
    CComponentDefinition* inside = NewDefinition(L"Platform");
    AddOutlineFace(*inside, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // The platform's face lies at z 1, inside its definition rather than in the root.
    CComponentInstance* platform = Place(*inside, {0, 0, 1});
    CComponentDefinition* definition = NewDefinition(L"Chair");
    MakeGluing(*definition);
    AddOutlineFace(*definition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The chair stands at z 1, the height of the platform's face.
    CComponentInstance* chair = Place(*definition, {1, 1, 1});
    CEntitySet added;
    added.Insert(chair);
    CMergeController merge(&Root(), &added);
    EXPECT_TRUE(merge.Merge(true, false, true, nullptr));
    std::vector<CEntity*> relationships;
    ASSERT_EQ(Root().GetRelationshipMap().GetRelationshipsAsDriven(chair, relationships), 1);
    // The driving entity is the platform instance, not the face inside its definition.
    EXPECT_EQ(static_cast<CRelationship*>(relationships[0])->GetDriving(), platform);
}

TEST_F(MergeControllerTest, AnInstanceAboveTheFaceIsNotGlued)
{
    AddFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    CComponentDefinition* definition = NewDefinition(L"Lifted");
    MakeGluing(*definition);
    AddOutlineFace(*definition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Lifted 0.5 above the floor at z 0, so nothing is found under it.
    CComponentInstance* instance = Place(*definition, {1, 1, 0.5});
    EXPECT_EQ(CFace::FindFaceUnderInstance(instance, &Root(), nullptr, false), nullptr);
    CEntitySet added;
    added.Insert(instance);
    CMergeController merge(&Root(), &added);
    EXPECT_FALSE(merge.Merge(true, false, true, nullptr));
    EXPECT_FALSE(instance->IsGlued());
}

TEST_F(MergeControllerTest, AnInstanceStandingOnNothingButItsOwnFaceIsNotGluedToItself)
{
    CComponentDefinition* definition = NewDefinition(L"Alone");
    MakeGluing(*definition);
    AddOutlineFace(*definition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Nothing else is in the root, so no other face lies under the instance.
    CComponentInstance* instance = Place(*definition, {3, 3, 0});
    EXPECT_EQ(CFace::FindFaceUnderInstance(instance, &Root(), nullptr, false), nullptr);
    // Even with the last argument true, the instance's own face is not found.
    EXPECT_EQ(CFace::FindFaceUnderInstance(instance, &Root(), nullptr, true), nullptr);
    CEntitySet added;
    added.Insert(instance);
    CMergeController merge(&Root(), &added);
    EXPECT_FALSE(merge.Merge(true, false, true, nullptr));
    EXPECT_EQ(Root().GetRelationshipMap().GetCount(), 0);
}

TEST_F(MergeControllerTest, TheBasePointIsTheDefinitionsLowCornerOrCentreAtItsGroundCarriedByThePlacement)
{
    CComponentDefinition* definition = NewDefinition(L"Box");
    AddOutlineFace(*definition, {{1, 2, 3}, {3, 2, 3}, {3, 6, 3}, {1, 6, 3}});
    CComponentInstance* instance = Place(*definition, {10, 20, 30});
    // The face spans x 1 to 3 and y 2 to 6 at z 3. The low corner (1, 2) and the centre (2, 4) are
    // moved by (10, 20, 30), but z comes out as 30, not 33, so the face's height of 3 is not used.
    EXPECT_EQ(GetInstanceBasePoint(instance, false), CPoint3d(11, 22, 30));
    EXPECT_EQ(GetInstanceBasePoint(instance, true), CPoint3d(12, 24, 30));
}

TEST_F(MergeControllerTest, AnExplodedPolylineAcrossAFaceSplitsItWithEdgesInItsLayer)
{
    AddFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    CLayer* layer = Root().GetLayerManager()->AddLayer(L"Lines");
    auto* polyline = new CPolyline3d({{2, 0, 0}, {2, 2, 0}, {2, 4, 0}});
    polyline->SetLayer(layer);
    Root().AddEntity(polyline);
    CEntitySet created;
    // Exploding merges the segments into the root; the polyline itself stays, as counted below.
    polyline->Explode(nullptr, &created);

    EXPECT_EQ(All<CPolyline3d>().size(), 1u);
    EXPECT_EQ(All<CFace>().size(), 2u);
    // The square's four sides, two of them split, and the polyline's two segments.
    EXPECT_EQ(All<CEdge>().size(), 8u);
    int fromPolyline = 0;
    for (CEntity* entity : created.GetMembers()) {
        if (auto* edge = dynamic_cast<CEdge*>(entity)) {
            ++fromPolyline;
            EXPECT_EQ(edge->GetLayer(), layer);
            // Each segment lies inside the square, between the two new faces, so two faces use it.
            EXPECT_EQ(edge->GetUseCount(), 2);
        }
    }
    EXPECT_EQ(fromPolyline, 2);
    for (CFace* face : All<CFace>())
        EXPECT_NEAR(face->GetArea(), 8.0, 1e-9);
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, AnExplodedPolylineTakesItsMaterialAndJoinsACoincidentVertex)
{
    CEdge* old = AddEdge({1, 1, 0}, {2, 2, 0});
    auto* material = new CMaterial;
    material->SetColor(orbisk::utils::CColor(200, 10, 10, 255));
    model->GetMaterialManager()->AddMaterial(material);
    auto* polyline = new CPolyline3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    polyline->SetMaterial(material);
    Root().AddEntity(polyline);
    CEntitySet created;
    // The polyline ends at (1, 1), where the old edge starts.
    polyline->Explode(nullptr, &created);

    EXPECT_EQ(All<CEdge>().size(), 3u);
    EXPECT_EQ(Vertices().size(), 4u);
    // The old start now holds the old edge and the polyline's last segment.
    EXPECT_EQ(old->GetStart()->GetEdgeCount(), 2);
    int edges = 0;
    int vertices = 0;
    for (CEntity* entity : created.GetMembers()) {
        if (auto* edge = dynamic_cast<CEdge*>(entity)) {
            ++edges;
            EXPECT_EQ(edge->GetMaterial(), material);
        } else if (dynamic_cast<CVertex*>(entity)) {
            ++vertices;
        }
    }
    // The polyline's last vertex went into the old one.
    EXPECT_EQ(edges, 2);
    // Only (0, 0) and (1, 0) come out as new vertices.
    EXPECT_EQ(vertices, 2);
    EXPECT_TRUE(All<CFace>().empty());
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, AnExplodedPolylineWithARepeatedPointLeavesNoZeroLengthEdge)
{
    auto* polyline = new CPolyline3d({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Root().AddEntity(polyline);
    CEntitySet created;
    // The repeated (1, 0) would give a zero-length segment. The merge leaves two unit edges and
    // three vertices instead.
    polyline->Explode(nullptr, &created);
    const std::vector<CEdge*> edges = All<CEdge>();
    ASSERT_EQ(edges.size(), 2u);
    for (CEdge* edge : edges)
        EXPECT_NEAR(edge->GetLength(), 1.0, 1e-12);
    EXPECT_EQ(Vertices().size(), 3u);
    for (CEntity* entity : created.GetMembers())
        EXPECT_TRUE(Root().Contains(entity) || dynamic_cast<CVertex*>(entity));
    ExpectConsistentTopology(Root());
}

TEST_F(MergeControllerTest, TheSubmodelIteratorSkipsNullEntriesAndReachesAppendedOnes)
{
    CEdge* first = AddEdge({0, 0, 0}, {1, 0, 0});
    CEdge* second = AddEdge({0, 1, 0}, {1, 1, 0});
    CEdge* third = AddEdge({0, 2, 0}, {1, 2, 0});
    std::vector<CDrawingElement*> elements{first, nullptr, second};
    CSubmodelIterator walk(elements);
    std::vector<CEntity*> seen;
    // An element appended while walking is reached on a later call, so the walk sees the vector as
    // it grows; the null entry is passed over.
    for (CEntity* entity = nullptr; walk.Next(entity);) {
        seen.push_back(entity);
        if (entity == second)
            elements.push_back(third);
    }
    EXPECT_EQ(seen, (std::vector<CEntity*>{first, second, third}));
    // Reset starts the walk again at the first element.
    walk.Reset();
    CEntity* entity = nullptr;
    ASSERT_TRUE(walk.Next(entity));
    EXPECT_EQ(entity, first);
}
