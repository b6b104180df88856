// Faces tessellated for the scene graph: a simple face comes out as one polygon in loop order,
// any other face as independent triangles covering it, and smooth faces carry the averaged
// normals of their component.

#include "scenegraph/Tesselator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/Component.h"
#include "geometry/Plane3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "tests/support/FaceBuilding.h"
#include "topology/AverageNormalCache.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using zephyron::graphics::Tesselator;
using zephyron::graphics::TessellatedFace;
using zephyron::graphics::TessellatedVertex;

namespace {

class TessTest : public ::testing::Test {
protected:
    void TearDown() override { model->Release(); }

    CComponent& Root() { return *model->GetRoot(); }

    CEdge* AddEdge(CVertex* a, CVertex* b, bool smooth = false)
    {
        auto* edge = new CEdge(a, b, false);
        edge->SetSoftAndSmooth(smooth, smooth);
        Root().AddEntity(edge);
        return edge;
    }

    // A hole of new edges on the outline; the loop turns itself clockwise about the face normal.
    void AddHole(CFace* face, const std::vector<CPoint3d>& outline)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : outline)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(AddEdge(vertices[i], vertices[(i + 1) % vertices.size()]));
        ASSERT_TRUE(face->AddLoop(
            new CLoop(static_cast<int>(edges.size()), edges.data(), face->GetPlane().GetNormal())));
    }

    static TessellatedFace TessellateFace(CFace* face)
    {
        TessellatedFace output;
        Tesselator().TessellateInto(face, output);
        return output;
    }

    CZephyronModel* model = new CZephyronModel();
};

CPoint3d TessPosition(const TessellatedVertex& v)
{
    return {v.position[0], v.position[1], v.position[2]};
}

CVector3d TessNormal(const TessellatedVertex& v)
{
    return {v.normal[0], v.normal[1], v.normal[2]};
}

void ExpectTessNear(const CVector3d& expected, const CVector3d& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6);
    EXPECT_NEAR(expected.y, actual.y, 1e-6);
    EXPECT_NEAR(expected.z, actual.z, 1e-6);
}

// The area the triangles cover about the normal; none may turn against it.
double TessCoveredArea(const std::vector<TessellatedVertex>& vertices, const CVector3d& normal)
{
    double area = 0.0;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const CPoint3d a = TessPosition(vertices[i]);
        const double twice =
            (TessPosition(vertices[i + 1]) - a).Cross(TessPosition(vertices[i + 2]) - a).Dot(normal);
        EXPECT_GE(twice, 0.0) << "triangle " << i / 3 << " turns against the face normal";
        area += 0.5 * twice;
    }
    return area;
}

}  // namespace

TEST_F(TessTest, ARectangleIsOnePolygonOfItsCornersInLoopOrderWithTheFaceNormal)
{
    // Upright in the plane x = 1, so that the normal is not the default +z.
    const std::vector<CPoint3d> corners = {{1, 0, 0}, {1, 3, 0}, {1, 3, 2}, {1, 0, 2}};
    CFace* face = AddOutlineFace(Root(), corners);
    ASSERT_EQ(face->GetLoopCount(), 1);
    ASSERT_TRUE(face->GetOuterLoop()->IsConvex());

    const TessellatedFace output = TessellateFace(face);

    EXPECT_EQ(output.mode, TessellatedFace::kPolygon);
    ASSERT_EQ(output.vertices.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        ExpectTessNear(corners[i] - CPoint3d(), TessPosition(output.vertices[i]) - CPoint3d());
        ExpectTessNear(CVector3d(1, 0, 0), TessNormal(output.vertices[i]));
    }
}

// Whatever is not one convex loop goes through GLU and comes back as independent triangles that
// cover exactly the face, each corner with the face normal.
TEST_F(TessTest, FacesThatAreNotOneConvexLoopBecomeTrianglesCoveringTheFace)
{
    struct Case {
        const char* name;
        std::vector<CPoint3d> outline;
        std::vector<CPoint3d> hole;
        double area;
    };
    const Case cases[] = {
        {"a square ring",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
         12},
        {"an L", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFace* face = AddOutlineFace(Root(), c.outline);
        if (!c.hole.empty())
            AddHole(face, c.hole);

        const TessellatedFace output = TessellateFace(face);

        EXPECT_EQ(output.mode, TessellatedFace::kTriangles);
        ASSERT_FALSE(output.vertices.empty());
        EXPECT_EQ(output.vertices.size() % 3, 0u);
        EXPECT_NEAR(TessCoveredArea(output.vertices, CVector3d(0, 0, 1)), c.area, 1e-6);
        for (const TessellatedVertex& v : output.vertices)
            ExpectTessNear(CVector3d(0, 0, 1), TessNormal(v));
    }
}

// A flat triangle and a rising one meet at a smooth ridge: the flat face is still one polygon,
// but its ridge corners take the component's averaged normals and its far corner its own.
TEST_F(TessTest, ASmoothFaceTakesOneNormalPerCornerFromTheAveragedNormalCache)
{
    auto* bottom = new CVertex(CPoint3d(0, -1, 0));
    auto* top = new CVertex(CPoint3d(0, 1, 0));
    auto* left = new CVertex(CPoint3d(-1, 1, 0));
    auto* right = new CVertex(CPoint3d(1, 1, 1));
    CEdge* ridge = AddEdge(bottom, top, true);
    std::vector<CEdge*> flatEdges = {ridge, AddEdge(top, left), AddEdge(left, bottom)};
    auto* flat = new CFace(3, flatEdges.data(), CPlane3d(CPoint3d(0, -1, 0), CUnitVector3d::ZAxis()));
    Root().AddEntity(flat);
    std::vector<CEdge*> risingEdges = {AddEdge(bottom, right), AddEdge(right, top), ridge};
    auto* rising =
        new CFace(3, risingEdges.data(), CPlane3d(CPoint3d(0, -1, 0), CUnitVector3d(CVector3d(-1, 0, 1))));
    Root().AddEntity(rising);
    CAverageNormalCache* cache = Root().GetAverageNormalCache();
    cache->Compute(Root());
    ASSERT_TRUE(flat->HasAveragedNormals());
    ASSERT_TRUE(flat->GetOuterLoop()->IsConvex());

    const TessellatedFace output = TessellateFace(flat);

    EXPECT_EQ(output.mode, TessellatedFace::kPolygon);
    const std::vector<CEdgeUse*> uses = flat->GetOuterLoop()->GetEdgeUses();
    ASSERT_EQ(output.vertices.size(), uses.size());
    int averaged = 0;
    for (size_t i = 0; i < uses.size(); ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        const CVector3d expected = cache->GetUseNormal(*uses[i]);
        ExpectTessNear(uses[i]->GetStartVertex()->GetPosition() - CPoint3d(),
                       TessPosition(output.vertices[i]) - CPoint3d());
        ExpectTessNear(expected, TessNormal(output.vertices[i]));
        if (std::abs(expected.z - 1.0) > 1e-3)
            ++averaged;
    }
    EXPECT_EQ(averaged, 2) << "the two ridge corners lean towards the rising face";
}

// GL_TRIANGLES and GL_POLYGON set the mode; strips, fans and quads leave it, though their
// vertices still land in the output.
TEST_F(TessTest, OnlyTrianglesAndPolygonsSetTheMode)
{
    struct Case {
        unsigned int type;
        int mode;
    };
    const Case cases[] = {{4, TessellatedFace::kTriangles}, {9, TessellatedFace::kPolygon},
                          {5, TessellatedFace::kPolygon},   {6, TessellatedFace::kPolygon},
                          {7, TessellatedFace::kPolygon},   {0, TessellatedFace::kPolygon}};
    CFace* square = AddSquareFace(Root(), 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Tesselator tesselator;
        TessellatedFace output;
        tesselator.TessellateInto(square, output);
        ASSERT_EQ(output.mode, TessellatedFace::kPolygon);

        tesselator.Begin(c.type);
        const double normal[3] = {0, 0, -1};
        const double point[3] = {5, 6, 7};
        tesselator.Normal(normal);
        tesselator.Vertex(point);

        EXPECT_EQ(output.mode, c.mode);
        ASSERT_EQ(output.vertices.size(), 5u);
        ExpectTessNear(CVector3d(5, 6, 7), TessPosition(output.vertices.back()) - CPoint3d());
        ExpectTessNear(CVector3d(0, 0, -1), TessNormal(output.vertices.back()));
    }
}
