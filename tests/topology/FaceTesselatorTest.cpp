// Faces turned into triangles through the real GLU tessellator, with no GL context: the
// triangles cover the face (holes and openings stay empty) and turn positively about the face
// normal, damaged rings give what their bounded walk reaches, a face becomes a mesh whose
// points are the face's corners, and an exported face sends meshes of shared points without
// slivers, split where 16-bit indexes would not reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "database/Material.h"
#include "database/Texture.h"
#include "geometry/PolygonMesh.h"
#include "geometry/Tolerance.h"
#include "platform/wgl/EglPbufferContext.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/topology/FaceTestSupport.h"
#include "topology/EdgeUse.h"
#include "topology/FaceTesselator.h"
#include "topology/Loop.h"

namespace {

using orbisk::geometry::CPolygonMesh;
using orbisk::geometry::CTransform3d;
using orbisk::utils::CColor;

using Triangle = std::array<CPoint3d, 3>;

// Keeps what GLU hands out.
class TriangleRecorder : public CFaceTesselator {
public:
    // Records each callback's argument in call order instead of drawing; Vertex reads only the
    // first three doubles of the record as the point.
    explicit TriangleRecorder(CFace* face) : CFaceTesselator(face) {}
    void Begin(unsigned int type) override { types.push_back(type); }
    void EdgeFlag(bool boundary) override { edgeFlags.push_back(boundary); }
    void Normal(const double* n) override { normals.emplace_back(n[0], n[1], n[2]); }
    void Vertex(const double* record) override
    {
        corners.emplace_back(record[0], record[1], record[2]);
        // Every third corner closes a triangle, e.g. corners 4, 5 and 6 form the second. This
        // pairing holds only for GL_TRIANGLES, which the tests check for every primitive.
        if (corners.size() % 3 == 0)
            triangles.push_back({corners[corners.size() - 3], corners[corners.size() - 2], corners.back()});
    }
    void Error(unsigned int code) override { errors.push_back(code); }

    // One entry per callback, in call order; triangles is built from corners.
    std::vector<unsigned int> types;
    std::vector<bool> edgeFlags;
    std::vector<CVector3d> normals;
    std::vector<CPoint3d> corners;
    std::vector<Triangle> triangles;
    std::vector<unsigned int> errors;
};

// Half the cross product projected on the normal, which is positive when the corners turn
// counterclockwise about it. For example, (0, 0, 0), (3, 0, 0), (0, 2, 0) about +z gives 0.5 * 6 =
// 3.
double SignedArea(const Triangle& t, const CVector3d& normal)
{
    return 0.5 * (t[1] - t[0]).Cross(t[2] - t[0]).Dot(normal);
}

class FaceTesselatorTest : public FaceTest {
protected:
    // Each test gets its own OpeningModel, made under CSuspendUndo; the opening tests make it a
    // face's parent model and fill its factory.
    FaceTesselatorTest()
    {
        CSuspendUndo unrecorded;
        openings = std::make_unique<OpeningModel>();
    }

    // No triangle turns against the face normal (GLU may add flat ones where corners are
    // collinear); answers the area they cover.
    static double CoveredArea(const std::vector<Triangle>& triangles, const CVector3d& normal)
    {
        double area = 0.0;
        for (const Triangle& t : triangles) {
            const double a = SignedArea(t, normal);
            EXPECT_GE(a, 0.0) << "a triangle turns against the face normal";
            area += a;
        }
        return area;
    }

    std::unique_ptr<OpeningModel> openings;
};

// Holes are given corners in reverse order, so they turn against the outer loop.
std::vector<CPoint3d> Reversed(std::vector<CPoint3d> points)
{
    return {points.rbegin(), points.rend()};
}

TEST_F(FaceTesselatorTest, FacesTessellateIntoPositiveTrianglesThatCoverThem)
{
    struct Case {
        std::string name;
        std::function<CFace*()> make;
        size_t triangles;
        double area;
    };
    // The triangle counts follow n - 2 + 2h for n corners and h holes. The L has 6 corners, so 4
    // triangles covering 4 - 1 = 3. The ring has 8 corners and one hole, so 8 triangles covering 9
    // - 1 = 8.
    const std::vector<Case> cases = {
        {"triangle",
         [&] {
             return NewFace({{0, 0, 0}, {3, 0, 0}, {0, 2, 0}});
         },
         1, 3.0},
        {"convex quad",
         [&] {
             return NewSquareFace({1, 1, 0}, 2);
         },
         2, 4.0},
        {"concave L",
         [&] {
             return NewFace({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
         },
         4, 3.0},
        {"square ring",
         [&] {
             CFace* face = NewSquareFace({0, 0, 0}, 3);
             AddHole(face, Reversed(Square({1, 1, 0}, 1)));
             return face;
         },
         8, 8.0},
        {"ring facing down",
         [&] {
             CFace* face = NewSquareFace({0, 0, 0}, 3);
             AddHole(face, Reversed(Square({1, 1, 0}, 1)));
             // Reverse flips the face so its normal points down; the normal is read after make, so
             // the areas still come out positive.
             face->Reverse();
             return face;
         },
         8, 8.0},
        {"tilted quad",
         [&] {
             // A square standing in the xz-plane with normal -y: (2, 0, 0) cross (2, 0, 2) is (0,
             // -4, 0), which turns positively about (0, -1, 0).
             return new CFace(4, NewPolygon({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}).data(),
                              CPlane3d(0, -1, 0, 0));
         },
         2, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFace* face = c.make();
        const CVector3d normal = face->GetPlane().GetNormal();
        TriangleRecorder tess(face);
        // No openings and no normals, so the recorder must see no Normal calls.
        tess.Tessellate(nullptr, false, false);
        EXPECT_TRUE(tess.errors.empty());
        for (unsigned int type : tess.types)
            EXPECT_EQ(type, 4u /* GL_TRIANGLES */);
        EXPECT_EQ(tess.triangles.size(), c.triangles);
        // Three corners per triangle, so nothing was sent as strips or fans.
        EXPECT_EQ(tess.corners.size(), 3 * c.triangles);
        EXPECT_NEAR(CoveredArea(tess.triangles, normal), c.area, 1e-9);
        EXPECT_TRUE(tess.normals.empty());
    }
}

TEST_F(FaceTesselatorTest, AHoleStaysEmpty)
{
    CFace* face = NewSquareFace({0, 0, 0}, 3);
    AddHole(face, Reversed(Square({1, 1, 0}, 1)));
    TriangleRecorder tess(face);
    tess.Tessellate(nullptr, false, false);
    // The hole spans 1 to 2 on both axes; a triangle whose centroid lies within 0.5 of (1.5, 1.5)
    // on both axes would lie in it.
    const CPoint3d middle(1.5, 1.5, 0);
    for (const Triangle& t : tess.triangles) {
        const CPoint3d centre((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3, 0);
        EXPECT_FALSE(std::abs(centre.x - middle.x) < 0.5 && std::abs(centre.y - middle.y) < 0.5)
            << "a triangle lies in the hole";
    }
    // Hole edges are boundary edges: some flags are true, the diagonals false.
    EXPECT_NE(std::count(tess.edgeFlags.begin(), tess.edgeFlags.end(), true), 0);
    EXPECT_NE(std::count(tess.edgeFlags.begin(), tess.edgeFlags.end(), false), 0);
}

TEST_F(FaceTesselatorTest, ADamagedRingIsWalkedOnlyAsFarAsItsCount)
{
    CFace* face = NewSquareFace({0, 0, 0}, 2);
    std::vector<CEdgeUse*> uses = face->GetOuterLoop()->GetEdgeUses();
    ASSERT_EQ(uses.size(), 4u);
    // Keeps the real successor so the ring can be restored at the end.
    CEdgeUse* next = uses[2]->GetNext();
    uses[2]->SetNext(uses[2]);  // the ring now ends at its third use
    {
        TriangleRecorder tess(face);
        tess.Tessellate(nullptr, false, false);
        // The walk stops at the use that leads to itself, so three corners give one triangle, half
        // of the 2 by 2 square.
        EXPECT_EQ(tess.GetLoopVertexCount(0), 3);
        ASSERT_EQ(tess.triangles.size(), 1u);
        EXPECT_NEAR(CoveredArea(tess.triangles, {0, 0, 1}), 2.0, 1e-9);
    }
    uses[2]->SetNext(uses[1]);  // 0 -> 1 -> 2 -> 1 -> ...: a walk without a bound never ends
    {
        TriangleRecorder tess(face);
        tess.Tessellate(nullptr, false, false);
        // The loop's edge use count bounds the walk, so the ring that cycles through 1 and 2 still
        // yields a finite corner count.
        EXPECT_EQ(tess.GetLoopVertexCount(0), face->GetOuterLoop()->GetEdgeUseCount());
    }
    // Restores the ring so the face's loop is whole again.
    uses[2]->SetNext(next);
}

TEST_F(FaceTesselatorTest, FiveLoopsKeepTheirCountsOnTheHeapAndFourInline)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    // Three unit holes at x = 1, 4 and 7 leave 100 - 3 = 97.
    for (int i = 0; i < 3; ++i)
        AddHole(face, Reversed(Square({1.0 + 3 * i, 1, 0}, 1)));
    {
        TriangleRecorder tess(face);
        tess.Tessellate(nullptr, false, false);
        EXPECT_EQ(tess.GetLoopCount(), 4);
        // Four loops keep their counts inline. A fifth loop, a 2 by 2 hole at (1, 5), moves the
        // counts to the heap and leaves 97 - 4 = 93.
        EXPECT_TRUE(tess.UsesInlineCounts());
        EXPECT_NEAR(CoveredArea(tess.triangles, {0, 0, 1}), 97.0, 1e-9);
    }
    AddHole(face, Reversed(Square({1, 5, 0}, 2)));
    TriangleRecorder tess(face);
    tess.Tessellate(nullptr, false, false);
    EXPECT_EQ(tess.GetLoopCount(), 5);
    EXPECT_FALSE(tess.UsesInlineCounts());
    // The outline and each of the four holes have four corners.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tess.GetLoopVertexCount(i), 4);
    EXPECT_NEAR(CoveredArea(tess.triangles, {0, 0, 1}), 93.0, 1e-9);
}

TEST_F(FaceTesselatorTest, CrossingLoopsGetCombinedPointsWithUnitNormals)
{
    // A hole that sticks out of the face: only the part inside the outer loop is cut away.
    CFace* face = NewSquareFace({0, 0, 0}, 2);
    // The hole spans 1 to 3 and the face 0 to 2, so only the unit square from 1 to 2 is cut: 4 - 1
    // = 3.
    AddHole(face, Reversed(Square({1, 1, 0}, 2)));
    TriangleRecorder tess(face);
    // With normals on there is one Normal call per corner, each the unit +z.
    tess.Tessellate(nullptr, false, true);
    // The hole's sides cross the outline at (2, 1) and (1, 2), where GLU asks through its combine
    // callback for new points.
    EXPECT_GE(tess.GetCombinedCount(), 2);
    EXPECT_NEAR(CoveredArea(tess.triangles, {0, 0, 1}), 3.0, 1e-9);
    ASSERT_EQ(tess.normals.size(), tess.corners.size());
    for (const CVector3d& n : tess.normals) {
        EXPECT_NEAR(n.x, 0.0, 1e-9);
        EXPECT_NEAR(n.y, 0.0, 1e-9);
        EXPECT_NEAR(n.z, 1.0, 1e-9);
    }
}

TEST_F(FaceTesselatorTest, OpeningsAreCutOnlyWhenAskedFor)
{
    CFace* wall = NewSquareFace({0, 0, 0}, 10);
    // The wall's parent holds the opening model, whose factory hands out the openings listed here.
    wall->SetParent(new ModelHolder(openings.get()));
    CFace* window = NewSquareFace({0, 0, 0}, 2);
    CTransform3d placement;
    // The 2 by 2 window moved by (6, 6) covers 6 to 8 on both axes, taking 4 square units out of
    // the 100.
    placement.SetTranslation({6, 6, 0});
    openings->factory.openings.emplace_back(window->GetOuterLoop(), placement, CVector3d(0, 0, 1));
    CFace* sliver = NewFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<CEdgeUse*> uses = sliver->GetOuterLoop()->GetEdgeUses();
    CEdgeUse* next = uses[1]->GetNext();
    uses[1]->SetNext(uses[1]);  // an opening of two vertices adds no contour
    openings->factory.openings.emplace_back(sliver->GetOuterLoop(), placement, CVector3d(0, 0, 1));

    struct Case {
        bool includeOpenings;
        double area;
    };
    for (const Case& c : {Case{false, 100.0}, Case{true, 96.0}}) {
        SCOPED_TRACE(c.includeOpenings ? "with openings" : "without openings");
        // With openings, the factory's created count rises by one for each tessellation; without
        // them it stays.
        const int created = openings->factory.created;
        TriangleRecorder tess(wall);
        tess.Tessellate(nullptr, c.includeOpenings, true);
        EXPECT_EQ(openings->factory.created, created + (c.includeOpenings ? 1 : 0));
        EXPECT_NEAR(CoveredArea(tess.triangles, {0, 0, 1}), c.area, 1e-9);
    }
    // Restores the sliver's ring.
    uses[1]->SetNext(next);
}

TEST_F(FaceTesselatorTest, AFaceWithoutLoopsGivesNothing)
{
    // A CFace made with no loops sends nothing and counts no loop, whether to the recorder or into
    // a mesh.
    auto* face = new CFace;
    TriangleRecorder tess(face);
    tess.Tessellate(nullptr, true, true);
    EXPECT_TRUE(tess.corners.empty());
    EXPECT_EQ(tess.GetLoopCount(), 0);
    CPolygonMesh mesh;
    CFaceToMesh(face, mesh).Tessellate(nullptr, false, false);
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_EQ(mesh.GetPolygonCount(), 0);
}

TEST_F(FaceTesselatorTest, AFaceBecomesAMeshOfItsCornersWithInteriorEdgesMarked)
{
    CFace* face = NewSquareFace({0, 0, 0}, 3);
    AddHole(face, Reversed(Square({1, 1, 0}, 1)));
    // Asks for normals and front texture coordinates besides the points.
    CPolygonMesh mesh(CPolygonMesh::kNormals | CPolygonMesh::kFrontUVs);
    {
        CFaceToMesh toMesh(face, mesh);
        toMesh.Tessellate(nullptr, false, false);
    }
    // The points are the eight corners, each once.
    ASSERT_EQ(mesh.points.size(), 8u);
    for (const CPoint3d& corner : Square({0, 0, 0}, 3))
        EXPECT_NE(mesh.FindPoint(corner), 0);
    for (const CPoint3d& corner : Square({1, 1, 0}, 1))
        EXPECT_NE(mesh.FindPoint(corner), 0);
    ASSERT_EQ(mesh.GetPolygonCount(), 8);
    double area = 0.0;
    int interior = 0;
    // Polygons and their vertices are numbered from 1; a negative vertex index marks the edge that
    // starts at that corner as interior.
    for (int p = 1; p <= mesh.GetPolygonCount(); ++p) {
        ASSERT_EQ(mesh.GetPolygonVertexCount(p), 3);
        Triangle t;
        for (int v = 1; v <= 3; ++v) {
            t[v - 1] = mesh.GetPolygonPoint(p, v);
            if (mesh.GetPolygonVertexIndex(p, v) < 0)
                ++interior;
        }
        area += SignedArea(t, {0, 0, 1});
        EXPECT_GE(SignedArea(t, {0, 0, 1}), 0.0);
    }
    EXPECT_NEAR(area, 8.0, 1e-9);
    // Eight triangles over eight boundary edges: sixteen corners start an interior edge.
    EXPECT_EQ(interior, 16);
    // Every point has the face normal, and without a texture its plane coordinates as (u, v, 1).
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        EXPECT_NEAR(CVector3d(mesh.normals[i]).z, 1.0, 1e-12);
        EXPECT_NEAR(mesh.frontUVs[i].z, 1.0, 1e-12);
    }
    // The distance between two points' texture coordinates equals their distance in space, so the
    // plane coordinates are unscaled.
    const CPoint3d uv0 = mesh.frontUVs[0];
    const CPoint3d uv1 = mesh.frontUVs[1];
    EXPECT_NEAR(std::hypot(uv1.x - uv0.x, uv1.y - uv0.y), mesh.points[0].DistanceTo(mesh.points[1]), 1e-9);
}

TEST_F(FaceTesselatorTest, AMeshWithoutFlagsGetsOnlyPointsAndSharesPointsBetweenFaces)
{
    // Two unit squares sharing the side x = 1, so their 8 corners become 4 + 4 - 2 = 6 points in
    // the one mesh.
    CFace* left = NewSquareFace({0, 0, 0}, 1);
    CFace* right = NewSquareFace({1, 0, 0}, 1);
    CPolygonMesh mesh;
    CFaceToMesh(left, mesh).Tessellate(nullptr, false, false);
    CFaceToMesh(right, mesh).Tessellate(nullptr, false, false);
    EXPECT_EQ(mesh.points.size(), 6u);
    EXPECT_EQ(mesh.GetPolygonCount(), 4);
    EXPECT_TRUE(mesh.frontUVs.empty());
    EXPECT_TRUE(mesh.backUVs.empty());
    EXPECT_TRUE(mesh.normals.empty());
}

TEST_F(FaceTesselatorTest, TheDisplayTessellationFillsTheRingAndLeavesTheHoleInAnOffscreenContext)
{
    constexpr int kSize = 32;
    std::string failure;
    // An offscreen 32 by 32 pixel buffer. It must be current before any GL call, and the
    // orthographic projection maps one unit to one pixel.
    std::unique_ptr<CEglPbufferContext> context = CEglPbufferContext::Create(kSize, kSize, {}, &failure);
    ASSERT_TRUE(context) << failure;
    ASSERT_TRUE(context->MakeCurrent());
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kSize, 0.0, kSize, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A 24-pixel square at (4, 4) with an 8-pixel hole in its middle.
    CFace* face = NewSquareFace({4, 4, 0}, 24);
    AddHole(face, Reversed(Square({12, 12, 0}, 8)));
    const GLPixel black = GLPixel::FromFloats(0, 0, 0);
    const GLPixel white = GLPixel::FromFloats(1, 1, 1);
    // Draws white on black once without normals and once with them; each time the GL state must be
    // left clean.
    for (bool withNormals : {false, true}) {
        SCOPED_TRACE(withNormals ? "with normals" : "without normals");
        ClearGLBuffers(black);
        glColor3f(1, 1, 1);
        CDisplayTesselator(face).Tessellate(nullptr, false, withNormals);
        glFinish();
        // The samples: (6, 6) and (16, 26) lie in the ring between 4 and 28, (16, 16) lies in the
        // hole between 12 and 20, and (1, 1) lies outside.
        EXPECT_TRUE(PixelNear(ReadGLPixel(6, 6), white));    // in the ring
        EXPECT_TRUE(PixelNear(ReadGLPixel(16, 26), white));  // in the ring, above the hole
        EXPECT_TRUE(PixelNear(ReadGLPixel(16, 16), black));  // in the hole
        EXPECT_TRUE(PixelNear(ReadGLPixel(1, 1), black));    // outside
        EXPECT_TRUE(GLStateIsClean());
    }
}

TEST_F(FaceTesselatorTest, TextureCoordinatesArePlaneCoordinatesOverTheTextureScale)
{
    CFace* face = NewSquareFace({0, 0, 0}, 2);
    CMaterial* material = NewMaterial(false);
    CTexture* texture = nullptr;
    {
        // The material owns its texture: not one of the entities the fixture deletes.
        CSuspendUndo unrecorded;
        texture = new CTexture;
    }
    // Scales of 2 along x and 4 along y.
    texture->SetXScale(2.0);
    texture->SetYScale(4.0);
    material->SetTexture(texture);
    face->SetMaterial(material);

    CPolygonMesh mesh(CPolygonMesh::kFrontUVs | CPolygonMesh::kBackUVs);
    CFaceToMesh(face, mesh).Tessellate(nullptr, false, false);
    ASSERT_EQ(mesh.points.size(), 4u);
    orbisk::geometry::CUnitVector3d xAxis;
    orbisk::geometry::CUnitVector3d yAxis;
    // The checks below assume the mesh measures plane coordinates along the arbitrary axes of +z,
    // taken here the same way.
    ASSERT_TRUE(orbisk::geometry::CUnitVector3d::ZAxis().GetArbitraryAxes(xAxis, yAxis));
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        // The point as a vector from the origin, so its dot products give plane coordinates.
        const CVector3d p = mesh.points[i] - CPoint3d();
        // The front side's texture repeats every 2 by 4 units; the bare back side every unit.
        EXPECT_NEAR(mesh.frontUVs[i].x, p.Dot(xAxis) / 2.0, 1e-12);
        EXPECT_NEAR(mesh.frontUVs[i].y, p.Dot(yAxis) / 4.0, 1e-12);
        EXPECT_NEAR(mesh.frontUVs[i].z, 1.0, 1e-12);
        EXPECT_NEAR(mesh.backUVs[i].x, p.Dot(xAxis), 1e-12);
        EXPECT_NEAR(mesh.backUVs[i].y, p.Dot(yAxis), 1e-12);
    }
    // Detaches the material before teardown.
    face->SetMaterial(nullptr);
}

// The export: each mesh's triangles, read back through their 1-based signed indexes.
std::vector<Triangle> MeshTriangles(const RecordingExportVisitor::Mesh& mesh)
{
    std::vector<Triangle> triangles;
    // Each triangle takes four entries, the count 3 and three signed indexes, so the list is four
    // times the triangle count.
    EXPECT_EQ(mesh.faces.size(), 4u * static_cast<size_t>(mesh.triangleCount));
    // The bound i + 3 reads only whole groups of four.
    for (size_t i = 0; i + 3 < mesh.faces.size(); i += 4) {
        EXPECT_EQ(mesh.faces[i], 3);
        Triangle t;
        for (size_t c = 0; c < 3; ++c) {
            // The sign only marks the edge; the index is its absolute value.
            const int index = std::abs(mesh.faces[i + 1 + c]);
            EXPECT_GE(index, 1);
            EXPECT_LE(index, static_cast<int>(mesh.points.size()));
            // Stops at the first index out of range rather than reading past the points.
            if (index < 1 || index > static_cast<int>(mesh.points.size()))
                return triangles;
            t[c] = mesh.points[static_cast<size_t>(index) - 1];
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Every point of the mesh differs from the others by more than the tolerance.
void ExpectDistinctPoints(const std::vector<CPoint3d>& points)
{
    // Compares every pair, so the cost grows with the square of the point count.
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j)
            EXPECT_FALSE(points[i].IsEqual(points[j], orbisk::geometry::kGeomTolerance)) << i << " and " << j;
    }
}

// Feeds the tessellation callbacks one primitive of triangles by hand, as GLU would.
void FeedTriangles(CFaceDwgOutput& output, const std::vector<Triangle>& triangles,
                   const std::vector<bool>& flags = {})
{
    // One primitive: Begin, then an edge flag before each corner, then End.
    output.Begin(GL_TRIANGLES);
    size_t corner = 0;
    for (const Triangle& t : triangles) {
        for (const CPoint3d& p : t) {
            // The flags repeat by corner number, e.g. with six flags corner 7 takes flags[1]; with
            // no flags every edge is a boundary edge.
            output.EdgeFlag(flags.empty() || flags[corner % flags.size()]);
            ++corner;
            // The record holds only x, y and z, which is all Vertex reads.
            const double record[3] = {p.x, p.y, p.z};
            output.Vertex(record);
        }
    }
    output.End();
}

TEST_F(FaceTesselatorTest, AnExportedFaceSharesItsPointsBetweenItsTrianglesAndMarksInteriorEdges)
{
    CFace* face = NewSquareFace({0, 0, 0}, 2);
    RecordingExportVisitor visitor;
    // A face without a material of its own takes the colour its context gives.
    visitor.PushColor({10, 20, 30});
    EXPECT_TRUE(face->Accept(&visitor));
    ASSERT_EQ(visitor.meshes.size(), 1u);
    const RecordingExportVisitor::Mesh& mesh = visitor.meshes[0];
    EXPECT_EQ(mesh.points.size(), 4u);
    ExpectDistinctPoints(mesh.points);
    EXPECT_EQ(mesh.triangleCount, 2);
    // The colour comes back with full alpha, 255.
    EXPECT_EQ(mesh.color, CColor(10, 20, 30, 255));
    EXPECT_EQ(mesh.layer, face->GetLayer());
    EXPECT_NEAR(CoveredArea(MeshTriangles(mesh), {0, 0, 1}), 4.0, 1e-9);
    // The diagonal is inside the face: in each triangle one corner starts it.
    EXPECT_EQ(std::count_if(mesh.faces.begin(), mesh.faces.end(), [](int16_t i) { return i < 0; }), 2);
}

TEST_F(FaceTesselatorTest, AnExportedFaceLeavesItsHolesAndOpeningsOut)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    // A 2 by 2 hole at (1, 1) and a 3 by 3 window moved to (6, 6) do not overlap, so 100 - 4 - 9 =
    // 87 square units remain.
    AddHole(face, Reversed(Square({1, 1, 0}, 2)));
    face->SetParent(new ModelHolder(openings.get()));
    CFace* window = NewSquareFace({0, 0, 0}, 3);
    CTransform3d placement;
    placement.SetTranslation({6, 6, 0});
    openings->factory.openings.emplace_back(window->GetOuterLoop(), placement, CVector3d(0, 0, 1));

    RecordingExportVisitor visitor;
    EXPECT_TRUE(face->Accept(&visitor));
    ASSERT_EQ(visitor.meshes.size(), 1u);
    const RecordingExportVisitor::Mesh& mesh = visitor.meshes[0];
    // The outline, the hole and the opening, four corners each.
    EXPECT_EQ(mesh.points.size(), 12u);
    ExpectDistinctPoints(mesh.points);
    EXPECT_NEAR(CoveredArea(MeshTriangles(mesh), {0, 0, 1}), 100.0 - 4.0 - 9.0, 1e-9);
}

TEST_F(FaceTesselatorTest, SliversWhoseCornersAreCollinearWithinTheToleranceAreLeftOut)
{
    struct Case {
        std::string name;
        Triangle corners;
    };
    // In the second case the third corner lies 0.0009 off the x axis, the line of the first two
    // corners, and is dropped. The check after the loop puts it 0.0011 off, and the triangle
    // stays.
    const std::vector<Case> slivers = {
        {"first two corners within the tolerance", {{{0, 0, 0}, {0.0005, 0.0005, 0}, {0, 5, 0}}}},
        {"third corner within the tolerance of the line", {{{0, 0, 0}, {4, 0, 0}, {9, 0.0009, 0}}}},
        {"third corner on the first", {{{0, 0, 0}, {4, 0, 0}, {0, 0.0002, 0}}}},
        {"third corner between the first two", {{{0, 0, 0}, {4, 4, 0}, {2, 2.0001, 0}}}},
    };
    // The same kept triangle goes before and after each sliver. The mesh shares its corners, so it
    // holds 3 points and 2 triangles.
    const Triangle kept = {{{10, 0, 0}, {11, 0, 0}, {10, 1, 0}}};
    for (const Case& c : slivers) {
        SCOPED_TRACE(c.name);
        RecordingExportVisitor visitor;
        CFaceDwgOutput output(&visitor, nullptr);
        FeedTriangles(output, {kept, c.corners, kept});
        ASSERT_EQ(visitor.meshes.size(), 1u);
        EXPECT_EQ(visitor.meshes[0].triangleCount, 2);
        // The sliver's corners are not even listed.
        EXPECT_EQ(visitor.meshes[0].points.size(), 3u);
        for (const Triangle& t : MeshTriangles(visitor.meshes[0]))
            EXPECT_EQ(t, kept);
    }
    // Just beyond the tolerance the triangle stays.
    RecordingExportVisitor visitor;
    CFaceDwgOutput output(&visitor, nullptr);
    FeedTriangles(output, {{{{0, 0, 0}, {4, 0, 0}, {9, 0.0011, 0}}}});
    ASSERT_EQ(visitor.meshes.size(), 1u);
    EXPECT_EQ(visitor.meshes[0].triangleCount, 1);
}

TEST_F(FaceTesselatorTest, AnExportedPrimitiveOfOnlySliversSendsNoMesh)
{
    RecordingExportVisitor visitor;
    CFaceDwgOutput output(&visitor, nullptr);
    // With collinear corners only, the visitor receives nothing at all.
    FeedTriangles(output, {{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}});
    EXPECT_TRUE(visitor.sent.empty());
}

TEST_F(FaceTesselatorTest, MoreDistinctPointsThanSixteenBitIndexesReachGoOutAsSeveralMeshes)
{
    // A strip: triangle k has the points k, k + 1 and k + 2 of a zigzag, so each triangle after
    // the first brings one new point.
    constexpr int kTriangles = 40000;
    // Point k is (k, 0) or (k, 1) by parity, so no three consecutive points are collinear;
    // triangle k uses points k, k + 1 and k + 2.
    auto zigzag = [](int k) { return CPoint3d(k, k % 2, 0); };
    std::vector<Triangle> strip;
    for (int k = 0; k < kTriangles; ++k)
        strip.push_back({zigzag(k), zigzag(k + 1), zigzag(k + 2)});
    // Six flags cover two triangles and then repeat.
    const std::vector<bool> flags = {true, false, true, true, true, false};

    RecordingExportVisitor visitor;
    CFaceDwgOutput output(&visitor, nullptr);
    FeedTriangles(output, strip, flags);

    // The points overflow one mesh, so the export splits into two, and the first is filled to
    // kMaxMeshPoints.
    ASSERT_EQ(visitor.meshes.size(), 2u);
    EXPECT_EQ(visitor.meshes[0].points.size(), static_cast<size_t>(IEntityExportVisitor::kMaxMeshPoints));
    // The second mesh lists again the points its first triangle shares with the first mesh.
    EXPECT_EQ(visitor.meshes[1].points.size(), static_cast<size_t>(kTriangles - 32765 + 2));
    std::vector<Triangle> sent;
    std::vector<bool> sentFlags;
    // Reassembles the strip across meshes. In each group of four the first entry is the count, and
    // the signs of the other three give the flags.
    for (const RecordingExportVisitor::Mesh& mesh : visitor.meshes) {
        EXPECT_LE(mesh.points.size(), static_cast<size_t>(IEntityExportVisitor::kMaxMeshPoints));
        for (const Triangle& t : MeshTriangles(mesh))
            sent.push_back(t);
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            if (i % 4 != 0)
                sentFlags.push_back(mesh.faces[i] > 0);
        }
    }
    // Every triangle went out once, in order, with its edge marks.
    ASSERT_EQ(sent.size(), strip.size());
    // The triangles come back in order and whole, with none split or dropped at the seam.
    EXPECT_TRUE(sent == strip);
    for (size_t i = 0; i < sentFlags.size(); ++i)
        ASSERT_EQ(sentFlags[i], flags[i % flags.size()]) << "corner " << i;
}

TEST_F(FaceTesselatorTest, AFaceWithMorePointsThanOneMeshHoldsIsExportedWhole)
{
    // A regular polygon wide enough that no three neighbouring corners lie within the tolerance
    // of one line.
    constexpr int kCorners = 33000;
    constexpr double kRadius = 1e6;
    std::vector<CPoint3d> outline;
    for (int i = 0; i < kCorners; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kCorners;
        outline.emplace_back(kRadius * std::cos(angle), kRadius * std::sin(angle), 0);
    }
    // In a component that lists its edges: a ring longer than its component's entity count
    // would be taken for a damaged one.
    std::vector<CEdge*> edges = NewPolygon(outline);
    for (CEdge* edge : edges)
        component.Add(edge);
    auto* face =
        new CFace(kCorners, edges.data(), CPlane3d(outline[0], orbisk::geometry::CUnitVector3d::ZAxis()));
    component.Add(face);
    RecordingExportVisitor visitor;
    EXPECT_TRUE(face->Accept(&visitor));

    // 33000 points exceed one mesh, so at least two meshes go out; together they must hold n - 2 =
    // 32998 triangles.
    ASSERT_GE(visitor.meshes.size(), 2u);
    double area = 0.0;
    int triangles = 0;
    for (const RecordingExportVisitor::Mesh& mesh : visitor.meshes) {
        EXPECT_LE(mesh.points.size(), static_cast<size_t>(IEntityExportVisitor::kMaxMeshPoints));
        area += CoveredArea(MeshTriangles(mesh), {0, 0, 1});
        triangles += mesh.triangleCount;
    }
    EXPECT_EQ(triangles, kCorners - 2);
    // The area of the regular polygon is n triangles from the centre, each 0.5 * r * r * sin(2 pi
    // / n).
    const double polygonArea =
        0.5 * kCorners * kRadius * kRadius * std::sin(2.0 * std::numbers::pi / kCorners);
    EXPECT_NEAR(area, polygonArea, polygonArea * 1e-9);
}

TEST_F(FaceTesselatorTest, AVisitorThatTakesNoFacesAndAFaceWithoutLoopsGetNothing)
{
    // A visitor that does not want faces gets nothing from a square, and a face without loops
    // sends nothing either; Accept answers true both times.
    RecordingExportVisitor visitor;
    visitor.wantsFaces = false;
    EXPECT_TRUE(NewSquareFace({0, 0, 0}, 1)->Accept(&visitor));
    visitor.wantsFaces = true;
    EXPECT_TRUE((new CFace)->Accept(&visitor));
    EXPECT_TRUE(visitor.sent.empty());
}

}  // namespace
