// Openings: a window glued to a wall cuts the perimeter of its ground plane into the wall as a
// hole, placed where the window stands, mirrored windows and windows inside windows too.

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "components/IPerimeterFinder.h"
#include "components/Opening.h"
#include "database/ComponentBehavior.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "geometry/Polygon2d.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/ComponentRecords.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/TopologyRecords.h"
#include "topology/FacePolygon.h"
#include "topology/FaceTesselator.h"
#include "topology/Loop.h"

using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygon2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

namespace {

// The perimeter a test lists for a definition.
class ListedPerimeter : public IPerimeterFinder {
public:
    int GetFaceCount() const override { return static_cast<int>(faces.size()); }
    CFace* GetFace(int i) const override { return faces.at(static_cast<size_t>(i)); }
    int GetInstanceCount() const override { return static_cast<int>(instances.size()); }
    CComponentInstance* GetInstance(int i) const override { return instances.at(static_cast<size_t>(i)); }
    // The listed faces are the definition's own: their edges stand for themselves.
    CEdge* GetEdgeSource(const CEdge* edge) const override { return const_cast<CEdge*>(edge); }

    std::vector<CFace*> faces;
    std::vector<CComponentInstance*> instances;
};

CTransform3d Moved(double x, double y, double z = 0.0)
{
    CTransform3d transform;
    transform.SetTranslation(CVector3d(x, y, z));
    return transform;
}

// Mirrored in x about the plane x = 0, then moved.
CTransform3d MirroredAndMoved(double x, double y)
{
    return Moved(x, y) * CTransform3d(-1.0, 1.0, 1.0);
}

// The triangles a tessellation gives, as their total area about +z.
struct TriangleArea {
    std::vector<CPoint3d> corners;
    double area = 0.0;

    static void GLAPIENTRY Vertex(void* data, void* self)
    {
        auto* sum = static_cast<TriangleArea*>(self);
        const auto* d = static_cast<const double*>(data);
        sum->corners.emplace_back(d[0], d[1], d[2]);
        if (sum->corners.size() == 3) {
            const CVector3d a = sum->corners[1] - sum->corners[0];
            const CVector3d b = sum->corners[2] - sum->corners[0];
            sum->area += std::abs(a.x * b.y - a.y * b.x) / 2.0;
            sum->corners.clear();
        }
    }
    static void GLAPIENTRY EdgeFlag(GLboolean, void*) {}
};

// The face's own tessellation, as the triangles' total area.
class AreaTesselator : public CFaceTesselator {
public:
    using CFaceTesselator::CFaceTesselator;
    void Vertex(const double* record) override { TriangleArea::Vertex(const_cast<double*>(record), &sum); }

    TriangleArea sum;
};

class OpeningTest : public ComponentTest {
protected:
    void SetUp() override
    {
        root = NewRoot();
        // A 10 x 10 wall facing +z.
        wall = AddOutlineFace(*root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
        window = NewCuttingDefinition(L"Window", 1.0);
    }
    // The relationships go with their map's component only when it is erased.
    void TearDown() override { root->GetRelationshipMap().EraseRelationships(true); }

    // A definition that cuts openings, its ground-plane perimeter a square of that side at the
    // origin, facing away from its z axis.
    CComponentDefinition* NewCuttingDefinition(const wchar_t* name, double side)
    {
        CComponentDefinition* definition = NewDefinition(*root, name);
        MakeCutting(*definition);
        auto perimeter = std::make_unique<ListedPerimeter>();
        perimeter->faces.push_back(
            AddOutlineFace(*definition, {{0, 0, 0}, {0, side, 0}, {side, side, 0}, {side, 0, 0}}));
        perimeters[definition] = perimeter.get();
        definition->SetPerimeterFinder(std::move(perimeter));
        return definition;
    }

    CComponentInstance* Glue(CComponent& component, CComponentDefinition& definition, const CTransform3d& placement,
                             CFace* face)
    {
        CComponentInstance* instance = Place(component, definition);
        instance->SetTransform(placement);
        if (face)
            component.GetRelationshipMap().AddRelationship(new CRelationship(face, instance));
        return instance;
    }

    // The face the instance is glued to, when it is glued once.
    static CEntity* DriverOf(CComponent& component, CComponentInstance* instance)
    {
        std::vector<CEntity*> found;
        if (component.GetRelationshipMap().GetRelationshipsAsDriven(instance, found) != 1)
            return nullptr;
        return static_cast<CRelationship*>(found[0])->GetDriving();
    }

    std::unique_ptr<CEnumOpeningLoopFace> Openings(CFace* face)
    {
        return std::unique_ptr<CEnumOpeningLoopFace>(CEnumOpeningLoopFace::Create(face, nullptr));
    }

    // The wall with its openings' contours, tessellated under the positive winding rule: a hole
    // stays empty only when its contour runs clockwise about the wall's normal.
    double TessellatedWallArea()
    {
        std::unique_ptr<CEnumOpeningLoopFace> openings = Openings(wall);
        TriangleArea sum;
        GLUtesselator* tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TriangleArea::Vertex));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TriangleArea::EdgeFlag));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
        gluTessNormal(tess, 0, 0, 1);
        gluTessBeginPolygon(tess, &sum);
        double outline[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        gluTessBeginContour(tess);
        for (auto& corner : outline)
            gluTessVertex(tess, corner, corner);
        gluTessEndContour(tess);
        for (int i = 0; i < openings->GetCount(); ++i)
            openings->GetLoop(i)->AddTessContour(tess, false);
        // The contours' records are the loops' own: the enumerator is still alive here.
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        return sum.area;
    }

    CComponent* root = nullptr;
    CFace* wall = nullptr;
    CComponentDefinition* window = nullptr;
    std::map<CComponentDefinition*, ListedPerimeter*> perimeters;
};

}  // namespace

TEST_F(OpeningTest, AFaceWithNothingGluedHasNoOpenings)
{
    std::unique_ptr<CEnumOpeningLoopFace> openings = Openings(wall);
    IOpeningLoop* loop = nullptr;
    EXPECT_FALSE(openings->Next(loop));
    EXPECT_EQ(loop, nullptr);
    EXPECT_EQ(openings->GetCount(), 0);
    EXPECT_EQ(openings->GetVertexCount(), 0);
    EXPECT_EQ(openings->GetAt(0), nullptr);
    CPolygon2d anything;
    anything.AddPoint({0, 0});
    EXPECT_TRUE(COpening().IsInside(anything));
    EXPECT_NEAR(wall->GetArea(), 100.0, 1e-9);
}

TEST_F(OpeningTest, AGluedWindowCutsItsPerimeterWhereItStands)
{
    Glue(*root, *window, Moved(2, 3), wall);
    std::unique_ptr<CEnumOpeningLoopFace> openings = Openings(wall);
    ASSERT_EQ(openings->GetCount(), 1);
    EXPECT_EQ(openings->GetVertexCount(), 4);
    COpeningLoop* loop = openings->GetLoop(0);
    EXPECT_FALSE(loop->IsReversed());
    double vertices[4 * 6];
    ASSERT_EQ(loop->GetVertices(vertices, 4, true), 4);
    const double expected[4][2] = {{2, 3}, {2, 4}, {3, 4}, {3, 3}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_DOUBLE_EQ(vertices[v * 6], expected[v][0]) << v;
        EXPECT_DOUBLE_EQ(vertices[v * 6 + 1], expected[v][1]) << v;
        EXPECT_DOUBLE_EQ(vertices[v * 6 + 5], 1.0) << "the wall's normal follows each vertex";
    }
    // The face's area is what the opening leaves of it, through the model's openings.
    EXPECT_NEAR(loop->GetArea(nullptr), -1.0, 1e-9);
    EXPECT_NEAR(wall->GetArea(), 99.0, 1e-9);
    EXPECT_NEAR(TessellatedWallArea(), 99.0, 1e-9);
}

TEST_F(OpeningTest, AWindowThatIsNotVisibleOrDoesNotCutMakesNoOpening)
{
    CComponentInstance* glued = Glue(*root, *window, Moved(2, 3), wall);
    glued->SetHidden(true);
    EXPECT_EQ(Openings(wall)->GetCount(), 0);
    COpening opening;
    CRelationship relationship(wall, glued);
    EXPECT_FALSE(opening.SetFromRelationship(&relationship, nullptr));
    glued->SetHidden(false);
    EXPECT_TRUE(opening.SetFromRelationship(&relationship, nullptr));
    EXPECT_EQ(opening.GetDefinition(), window);
    EXPECT_DOUBLE_EQ(opening.GetTransform().GetOrigin().x, 2.0);

    // A definition that does not cut openings, glued the same way.
    CComponentDefinition* plain = NewDefinition(*root, L"Plain");
    Glue(*root, *plain, Moved(5, 5), wall);
    EXPECT_EQ(Openings(wall)->GetCount(), 1);
    // A relationship not driven by a face.
    COpening unglued;
    CRelationship byInstance(glued, glued);
    EXPECT_FALSE(unglued.SetFromRelationship(&byInstance, nullptr));
    EXPECT_EQ(unglued.GetRelationship(), nullptr);
}

TEST_F(OpeningTest, AMirroredWindowHandsOutItsContourTheOtherWayRound)
{
    struct Case {
        const char* name;
        CTransform3d placement;
        bool reversed;
    };
    const Case cases[] = {{"as drawn", Moved(2, 3), false}, {"mirrored", MirroredAndMoved(6, 3), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponentInstance* glued = Glue(*root, *window, c.placement, wall);
        std::unique_ptr<CEnumOpeningLoopFace> openings = Openings(wall);
        ASSERT_EQ(openings->GetCount(), 1);
        EXPECT_EQ(openings->GetLoop(0)->IsReversed(), c.reversed);
        // Either way the contour runs as a hole: the wall keeps 99 of its 100.
        EXPECT_NEAR(TessellatedWallArea(), 99.0, 1e-9);
        EXPECT_NEAR(wall->GetArea(), 99.0, 1e-9);
        root->GetRelationshipMap().RemoveRelationshipsOf(glued);
    }
}

TEST_F(OpeningTest, AWindowInsideAWindowCutsTooPlacedByBothPlacements)
{
    CComponentDefinition* pane = NewCuttingDefinition(L"Pane", 0.5);
    CComponentInstance* nested = Place(*window, *pane);
    nested->SetTransform(Moved(0.25, 0.25));
    perimeters[window]->instances.push_back(nested);
    Glue(*root, *window, Moved(2, 3), wall);

    std::unique_ptr<CEnumOpeningLoopFace> openings = Openings(wall);
    ASSERT_EQ(openings->GetCount(), 2);
    EXPECT_EQ(openings->GetVertexCount(), 8);
    const CTransform3d inner = openings->GetLoop(1)->GetPlacement();
    EXPECT_DOUBLE_EQ(inner.GetOrigin().x, 2.25);
    EXPECT_DOUBLE_EQ(inner.GetOrigin().y, 3.25);
    EXPECT_NEAR(openings->GetLoop(1)->GetArea(nullptr), -0.25, 1e-9);
}

TEST_F(OpeningTest, AnOpeningIsInsideAPolygonThatHoldsAllItsLoops)
{
    Glue(*root, *window, Moved(2, 3), wall);
    std::vector<CEntity*> relationships;
    ASSERT_EQ(wall->GetRelationshipsAsDriver(relationships), 1);
    COpening opening;
    ASSERT_TRUE(opening.SetFromRelationship(static_cast<CRelationship*>(relationships[0]), nullptr));
    // Polygons in the wall plane's own 2D frame: the wall's outline, and its far quarter.
    CPolygon2d whole;
    wall->GetOuterLoop()->GetPolygon2d(wall->GetPlane(), whole);
    CFace* quarter = AddOutlineFace(*NewRoot(), {{5, 5, 0}, {10, 5, 0}, {10, 10, 0}, {5, 10, 0}});
    CPolygon2d corner;
    quarter->GetOuterLoop()->GetPolygon2d(wall->GetPlane(), corner);
    EXPECT_TRUE(opening.IsInside(whole));
    EXPECT_FALSE(opening.IsInside(corner));
}

// Two windows whose frames reach far to one side, so that the centre of each one's box lies
// beyond the edge between the two halves of the wall while its opening does not.
TEST_F(OpeningTest, AWindowFollowsItsOpeningWhenItsWallIsMergedAndSplitAgain)
{
    const auto framed = [&](const wchar_t* name, double reach) {
        CComponentDefinition* definition = NewCuttingDefinition(name, 1.0);
        auto* frame =
            new CEdge(new CVertex(CPoint3d(0.5, 0, 0)), new CVertex(CPoint3d(0.5 + reach, 0, 0)), false);
        definition->AddEntity(frame);
        return definition;
    };
    CComponent& side = *NewRoot();
    // Left half x 0..10, right half x 10..20, sharing the edge at x = 10.
    CVertex* v[6] = {new CVertex(CPoint3d(0, 0, 0)),   new CVertex(CPoint3d(10, 0, 0)),
                     new CVertex(CPoint3d(20, 0, 0)),  new CVertex(CPoint3d(20, 10, 0)),
                     new CVertex(CPoint3d(10, 10, 0)), new CVertex(CPoint3d(0, 10, 0))};
    const auto edge = [&](int a, int b) {
        auto* made = new CEdge(v[a], v[b], false);
        side.AddEntity(made);
        return made;
    };
    CEdge* middle = edge(1, 4);
    CEdge* leftEdges[4] = {edge(0, 1), middle, edge(4, 5), edge(5, 0)};
    CEdge* rightEdges[4] = {edge(1, 2), edge(2, 3), edge(3, 4), middle};
    const CPlane3d up(0, 0, 1, 0);
    auto* left = new CFace(4, leftEdges, up);
    auto* right = new CFace(4, rightEdges, up);
    side.AddEntity(left);
    side.AddEntity(right);

    // The left window's frame reaches right and the right one's left, past the middle edge.
    CComponentInstance* inLeft = Glue(side, *framed(L"Reaching right", 12.0), Moved(7, 4), left);
    CComponentInstance* inRight = Glue(side, *framed(L"Reaching left", -12.0), Moved(12, 4), right);
    ASSERT_GT(inLeft->GetBounds().GetCenter().x, 10.0);
    ASSERT_LT(inRight->GetBounds().GetCenter().x, 10.0);

    left->MergeWith(right, middle);
    side.EraseEntity(right);
    ASSERT_EQ(DriverOf(side, inRight), left);

    CFace* split = left->SplitAlong(1, &middle, left->GetOuterLoop());
    ASSERT_NE(split, nullptr);
    side.AddEntity(split);
    // Whichever half keeps the old face, each window stays with the half its opening is cut in.
    const auto faceAt = [&](double x) {
        return left->ClassifyPoint(CPoint3d(x, 4.5, 0), 0.001, true) == 1 ? static_cast<CFace*>(left) : split;
    };
    ASSERT_NE(faceAt(7.5), faceAt(12.5));
    EXPECT_EQ(DriverOf(side, inLeft), faceAt(7.5));
    EXPECT_EQ(DriverOf(side, inRight), faceAt(12.5));
    side.GetRelationshipMap().EraseRelationships(true);
}

TEST_F(OpeningTest, AWindowInAFaceThatBecomesAHoleGoesWithThatFace)
{
    // The wall takes the outline of a face lying on it as a hole; the window glued to the wall
    // inside that outline goes to the face, the one outside it stays.
    CFace* inner = AddOutlineFace(*root, {{4, 4, 0}, {8, 4, 0}, {8, 8, 0}, {4, 8, 0}});
    CComponentInstance* inside = Glue(*root, *window, Moved(5, 5), wall);
    CComponentInstance* outside = Glue(*root, *window, Moved(1, 1), wall);
    ASSERT_TRUE(wall->AddLoop(inner->GetOuterLoop()));
    ASSERT_EQ(wall->GetLoopCount(), 2);
    EXPECT_EQ(DriverOf(*root, inside), inner);
    EXPECT_EQ(DriverOf(*root, outside), wall);
}

TEST_F(OpeningTest, TheFacesTessellationLeavesTheWindowsOpen)
{
    Glue(*root, *window, Moved(2, 3), wall);
    Glue(*root, *window, MirroredAndMoved(7, 6), wall);
    AreaTesselator withOpenings(wall);
    withOpenings.Tessellate(nullptr, true, false);
    EXPECT_NEAR(withOpenings.sum.area, 98.0, 1e-9);
    AreaTesselator without(wall);
    without.Tessellate(nullptr, false, false);
    EXPECT_NEAR(without.sum.area, 100.0, 1e-9);
}

TEST_F(OpeningTest, APlaneThroughAWindowCutsTheWallEitherSideOfIt)
{
    Glue(*root, *window, Moved(2, 3), wall);
    CFacePolygon polygon(wall, nullptr, false);
    CFacePlaneCut cut;
    ASSERT_TRUE(cut.Cut(polygon, CPlane3d(0, 1, 0, -3.5)));
    ASSERT_EQ(cut.GetSegmentCount(), 2);
    double lengths = 0.0;
    for (int i = 0; i < 2; ++i) {
        CPoint3d a;
        CPoint3d b;
        CEdge* along = nullptr;
        cut.GetSegment(i, a, b, along);
        EXPECT_EQ(along, nullptr);
        lengths += (b - a).Length();
        // Neither piece reaches into the window, from x = 2 to 3.
        EXPECT_FALSE(std::min(a.x, b.x) < 2.5 && std::max(a.x, b.x) > 2.5);
    }
    EXPECT_NEAR(lengths, 9.0, 1e-9);
}

TEST_F(OpeningTest, AWindowWithoutAKeptPerimeterFindsItFromItsOwnEdges)
{
    // A 2 x 1 frame on its ground plane, with a pane above it that plays no part.
    CComponentDefinition* frame = NewDefinition(*root, L"Frame");
    MakeCutting(*frame);
    AddOutlineFace(*frame, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    AddOutlineFace(*frame, {{0, 0, 1}, {5, 0, 1}, {5, 5, 1}, {0, 5, 1}});
    EXPECT_EQ(frame->GetPerimeterFinder() != nullptr, true);
    ASSERT_EQ(frame->GetPerimeterFinder()->GetFaceCount(), 1);
    Glue(*root, *frame, Moved(4, 4), wall);
    EXPECT_NEAR(wall->GetArea(), 98.0, 1e-9);
    EXPECT_NEAR(TessellatedWallArea(), 98.0, 1e-9);
    AreaTesselator withOpenings(wall);
    withOpenings.Tessellate(nullptr, true, false);
    EXPECT_NEAR(withOpenings.sum.area, 98.0, 1e-9) << "the face's tessellation shows the hole";

    // Once released, the perimeter is found again from the edges as they are now.
    frame->ReleasePerimeterFinder();
    AddOutlineFace(*frame, {{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}});
    ASSERT_EQ(frame->GetPerimeterFinder()->GetFaceCount(), 2);
    EXPECT_NEAR(wall->GetArea(), 97.0, 1e-9);
}

TEST_F(OpeningTest, AFoundPerimeterListsTheCuttingInstancesOnItsPlaneEitherWayUp)
{
    CComponentDefinition* frame = NewDefinition(*root, L"Frame");
    MakeCutting(*frame);
    AddOutlineFace(*frame, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    CComponentDefinition* pane = NewDefinition(*root, L"Pane");
    MakeCutting(*pane);
    AddOutlineFace(*pane, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Turned over (half a turn about x) on the frame's plane, and raised off it.
    CComponentInstance* turned = Place(*frame, *pane);
    turned->SetTransform(Moved(1, 2) * CTransform3d(1.0, -1.0, -1.0));
    CComponentInstance* raised = Place(*frame, *pane);
    raised->SetTransform(Moved(1, 1, 0.5));
    CComponentInstance* plain = Place(*frame, *NewDefinition(*root, L"Plain"));
    plain->SetTransform(Moved(2, 2));
    const IPerimeterFinder* perimeter = frame->GetPerimeterFinder();
    ASSERT_EQ(perimeter->GetInstanceCount(), 1);
    EXPECT_EQ(perimeter->GetInstance(0), turned);
    EXPECT_EQ(perimeter->GetInstance(1), nullptr);
    ASSERT_EQ(perimeter->GetFaceCount(), 1);
    EXPECT_TRUE(perimeter->GetFace(0)->GetPlane().GetNormal().IsEqual(CVector3d(0, 0, -1), 1e-9));
}

TEST_F(OpeningTest, AReadWindowCutsTheOutlineOfItsReadEdges)
{
    ComponentRecords components;
    TopologyRecords topology;
    auto& a = topology.Vertex({0, 0, 0});
    auto& b = topology.Vertex({2, 0, 0});
    auto& c = topology.Vertex({2, 1, 0});
    auto& d = topology.Vertex({0, 1, 0});
    auto& record = components.Definition(L"Read window");
    record.cutsOpening = true;
    record.entities = {&topology.Edge(a, b), &topology.Edge(b, c), &topology.Edge(c, d), &topology.Edge(d, a)};
    auto& readRoot = components.Component();
    readRoot.definitions = {&record};
    auto versions = components.GetVersionMap();
    for (const auto& entry : topology.GetVersionMap())
        versions.push_back(entry);
    UseSchemas(versions);
    auto* read = Read<CComponent>(ComponentRecords::Archive(readRoot));
    ASSERT_NE(read, nullptr);
    CComponentDefinition* definition = As<CComponentDefinition>(read->GetDefinitionList()->GetAt(0));
    ASSERT_NE(definition, nullptr);
    ASSERT_TRUE(definition->GetBehavior()->CutsOpening());
    ASSERT_EQ(definition->GetCount(), 4);

    CComponentInstance* glued = Glue(*root, *definition, Moved(5, 5), wall);
    EXPECT_NEAR(wall->GetArea(), 98.0, 1e-9);
    AreaTesselator withOpenings(wall);
    withOpenings.Tessellate(nullptr, true, false);
    EXPECT_NEAR(withOpenings.sum.area, 98.0, 1e-9) << "the face's tessellation shows the hole";
    // The instance goes before the read definition it names.
    root->GetRelationshipMap().EraseRelationships(true);
    glued->EraseFrom(root);
}
