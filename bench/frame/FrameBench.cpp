// Drawing large models offscreen: the first frame after reading the file and frames of a slow
// orbit, each against the same triangles drawn from one display list compiled with plain GL in
// the same context (the fastest way GL 1.x offers to draw a static mesh).
//
// The models:
//  - "large": a grid of quads over a gentle swell, each quad one face of two triangles with its
//    four edges shared with its neighbours, in three materials by rows; a second grid in a
//    component definition placed four times beside it. About a million triangles in all.
//  - "terrain": the test writer's textured terrain, 256 x 256 cells, 131,072 triangle faces each
//    with its own texture coordinates, soft and smooth edges inside; its raw list draws the
//    triangles textured with the same picture, filtered as the view filters it (from mip-maps, as
//    the model file asks), and smooth normals.
//
// For each way of drawing (immediate, scene graph; on the large model also with profiles and
// with the model's sun shadows on): the read time, the first frame, the median orbit frame and
// the median raw frame (orbit and raw frames alternate at the same cameras), and the ratios
//   first frame / (read + raw frame)   and   orbit frame / raw frame.
// With shadows, the raw shadow frame is the like-for-like reference: the view's own shadow
// volumes (and ground shadow geometry) compiled once into display lists, replayed with the same
// stencil passes (ambient pass of the raw mesh, volumes into the stencil, lit pass where the
// count says "not in shadow"); the ratio orbit frame / raw shadow frame follows.
// Each way runs in a process of its own that starts from the same heap, and reports the memory
// the read and the first frame took (resident memory over what the process held before the
// read, per triangle), and the first frame's alone (its peak over what the read left, and what
// it keeps on the heap, which counts too what it took from pages the read had freed). A raw frame
// drawn before the read warms GL up: what GL keeps to draw that many triangles (llvmpipe's binned
// scenes), reported on its own, does not count against the view's first frame.
//   build/release/bench/frame/bench_frame [--frames=N] [--models=large,terrain] [--roads="A;B"]
//                                          [--keep=FOLDER]
// --roads keeps only the ways of drawing named, separated by ";" as the names hold commas (e.g.
// --roads="immediate;scene graph, profiles"), so that one way can be profiled alone.

#include <GL/gl.h>
#include <GL/glu.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/support/ProcessMemory.h"
#include "components/Component.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TexturedTerrain.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/MemoryGLContext.h"
#include "view/ZphView.h"

namespace {

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// Quads per side; each quad is two triangles. The ground is 320,000 triangles, each of the four
// placed tiles 172,800.
constexpr int kGroundColumns = 400;
constexpr int kGroundRows = 400;
constexpr int kTileColumns = 288;
constexpr int kTileRows = 300;
constexpr int kTilePlacements = 4;
constexpr double kSpacing = 6.0;  // inches
constexpr std::array<std::array<uint8_t, 3>, 3> kColors = {{{168, 74, 50}, {90, 140, 70}, {200, 200, 190}}};

double Height(double x, double y)
{
    return 24.0 * std::sin(x * 0.011) * std::cos(y * 0.007);
}

// The triangles as the display list draws them, in model coordinates.
struct RawMesh {
    std::vector<float> positions;  // three per corner
    std::vector<float> normals;    // three per triangle, or per corner where the surface is smooth
    std::vector<uint8_t> colors;   // three per triangle; none: white under the texture
    std::vector<float> lines;      // two corners of three each per edge
    std::vector<float> texcoords;  // two per corner when textured
    std::vector<Rgba> picture;     // the texture, square, the top row first
    int pictureSize = 0;
    bool mipmaps = false;          // sampled from mip-maps between levels, as the model asks the view

    size_t Triangles() const { return positions.size() / 9; }
};

struct Offset {
    double x = 0;
    double y = 0;
};

// A grid of quad faces over (0, 0), neighbours sharing vertices and edges.
class QuadGrid {
public:
    QuadGrid(WholeModel& model, int columns, int rows, const std::vector<const CObject*>& materials)
    {
        TopologyRecords& topology = model.Topology();
        auto index = [columns](int i, int j) { return j * (columns + 1) + i; };
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= columns; ++i) {
                m_points.push_back(Point(i, j));
                m_vertices.push_back(&topology.Vertex(m_points.back()));
            }
        std::vector<const TopologyRecords::EdgeRecord*> across;  // (i, j) to (i + 1, j)
        std::vector<const TopologyRecords::EdgeRecord*> up;      // (i, j) to (i, j + 1)
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i < columns; ++i)
                across.push_back(&NewEdge(topology, index(i, j), index(i + 1, j)));
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i <= columns; ++i)
                up.push_back(&NewEdge(topology, index(i, j), index(i, j + 1)));
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                auto& loop = topology.Loop();
                loop.uses.push_back(&topology.EdgeUse(*across[j * columns + i], false, loop));
                loop.uses.push_back(&topology.EdgeUse(*up[j * (columns + 1) + i + 1], false, loop));
                loop.uses.push_back(&topology.EdgeUse(*across[(j + 1) * columns + i], true, loop));
                loop.uses.push_back(&topology.EdgeUse(*up[j * (columns + 1) + i], true, loop));
                const std::array<int, 4> corners = {index(i, j), index(i + 1, j), index(i + 1, j + 1),
                                                    index(i, j + 1)};
                auto& face = model.Faces().Face(PlaneOf(corners), {&loop});
                const size_t material = static_cast<size_t>(j / 8) % materials.size();
                face.frontMaterial = materials[material];
                m_faces.push_back(&face);
                m_quads.push_back({corners, material});
            }
    }

    std::vector<const CObject*> Entities() const
    {
        std::vector<const CObject*> entities(m_faces.begin(), m_faces.end());
        entities.insert(entities.end(), m_edges.begin(), m_edges.end());
        return entities;
    }

    // Each quad as the two triangles of its rising diagonal, moved by the offset.
    void AppendTriangles(RawMesh& mesh, Offset offset) const
    {
        for (const Quad& quad : m_quads) {
            for (const std::array<int, 3>& triangle :
                 {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                const std::array<double, 4> plane = PlaneOf(quad.corners);
                for (int k = 0; k < 3; ++k) {
                    const CPoint3d& p = m_points[quad.corners[triangle[k]]];
                    mesh.positions.insert(mesh.positions.end(),
                                          {float(p.x + offset.x), float(p.y + offset.y), float(p.z)});
                }
                mesh.normals.insert(mesh.normals.end(), {float(plane[0]), float(plane[1]), float(plane[2])});
                mesh.colors.insert(mesh.colors.end(), kColors[quad.material].begin(),
                                   kColors[quad.material].end());
            }
            // Two of the quad's edges: its neighbours draw the others (the grid's far border
            // aside, a few edges in a million).
            for (const std::array<int, 2>& edge : {std::array<int, 2>{0, 1}, std::array<int, 2>{3, 0}}) {
                for (int k : edge) {
                    const CPoint3d& p = m_points[quad.corners[k]];
                    mesh.lines.insert(mesh.lines.end(),
                                      {float(p.x + offset.x), float(p.y + offset.y), float(p.z)});
                }
            }
        }
    }

    size_t Triangles() const { return m_quads.size() * 2; }

private:
    struct Quad {
        std::array<int, 4> corners;
        size_t material;
    };

    static CPoint3d Point(int i, int j)
    {
        const double x = i * kSpacing;
        const double y = j * kSpacing;
        return {x, y, Height(x, y)};
    }

    const TopologyRecords::EdgeRecord& NewEdge(TopologyRecords& topology, int from, int to)
    {
        auto& edge = topology.Edge(*m_vertices[from], *m_vertices[to]);
        m_edges.push_back(&edge);
        return edge;
    }

    // The plane of the quad's first three corners (the swell is gentle: the fourth lies within
    // the tolerance a face allows only roughly, which the tessellation does not mind).
    std::array<double, 4> PlaneOf(const std::array<int, 4>& corners) const
    {
        const CPoint3d& a = m_points[corners[0]];
        const CPoint3d& b = m_points[corners[1]];
        const CPoint3d& c = m_points[corners[2]];
        CVector3d n = (b - a).Cross(c - a);
        n.Normalize();
        return {n.x, n.y, n.z, -(n.x * a.x + n.y * a.y + n.z * a.z)};
    }

    std::vector<CPoint3d> m_points;
    std::vector<const TopologyRecords::VertexRecord*> m_vertices;
    std::vector<const CObject*> m_faces;
    std::vector<const CObject*> m_edges;
    std::vector<Quad> m_quads;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A model file on disk, the raw triangles and where to look at them from.
struct Subject {
    std::string name;
    std::filesystem::path path;
    RawMesh mesh;
    size_t triangles = 0;
    CPoint3d centre;
    CVector3d eyeOffset;  // the eye from the centre
};

Subject LargeModel(const std::filesystem::path& path)
{
    Subject subject;
    subject.name = "large";
    subject.path = path;
    RawMesh& mesh = subject.mesh;
    {
        WholeModel model;
        std::vector<const CObject*> materials;
        const wchar_t* names[] = {L"Brick", L"Moss", L"Stone"};
        for (size_t k = 0; k < kColors.size(); ++k)
            materials.push_back(&model.Material(
                {.name = names[k], .color = {kColors[k][0], kColors[k][1], kColors[k][2], 255}}));
        model.materials = materials;
        ComponentRecords& components = model.Components();
        auto& tile = components.Definition(L"Tile");
        QuadGrid tileGrid(model, kTileColumns, kTileRows, materials);
        tile.entities = tileGrid.Entities();
        auto& root = components.Component();
        QuadGrid ground(model, kGroundColumns, kGroundRows, materials);
        root.entities = ground.Entities();
        ground.AppendTriangles(mesh, {});
        for (int k = 0; k < kTilePlacements; ++k) {
            const Offset offset{(k % 2) * kTileColumns * kSpacing - kTileColumns * kSpacing,
                                (k / 2) * kTileRows * kSpacing + kGroundRows * kSpacing};
            root.entities.push_back(
                &components.Instance(tile, ComponentTransform::Translation(offset.x, offset.y, 0)));
            tileGrid.AppendTriangles(mesh, offset);
        }
        root.definitions = {&tile};
        model.root = &root;
        model.SaveTo(path.string());
        subject.triangles = ground.Triangles() + kTilePlacements * tileGrid.Triangles();
    }
    subject.centre = CPoint3d(kGroundColumns * kSpacing / 2, kGroundRows * kSpacing, 0);
    subject.eyeOffset = CVector3d(-1500, -2600, 1400);
    return subject;
}

// The terrain's raw triangles: smooth normals (the mean of the planes around a vertex, as soft
// and smooth edges ask), texture coordinates from each face's own placement of the picture,
// and the border's edges (the others are soft).
Subject TerrainModel(const std::filesystem::path& path)
{
    Subject subject;
    subject.name = "terrain";
    subject.path = path;
    TerrainSize size;
    WholeModel model;
    TexturedTerrain terrain(model, size);
    model.SaveTo(path.string());
    const TriangleMesh& triangles = terrain.Mesh();
    subject.triangles = terrain.Triangles();
    const auto centre = terrain.Centre();
    subject.centre = CPoint3d(centre[0], centre[1], centre[2]);
    const double extent = std::max(size.columns, size.rows) * size.spacing;
    subject.eyeOffset = CVector3d(-0.55 * extent, -0.95 * extent, 0.75 * extent);

    std::vector<CVector3d> normals(triangles.vertices.size(), CVector3d(0, 0, 0));
    auto point = [&](int32_t v) {
        const auto& p = triangles.vertices[static_cast<size_t>(v)];
        return CPoint3d(p[0], p[1], p[2]);
    };
    for (const auto& t : triangles.triangles) {
        const CVector3d n = (point(t[1]) - point(t[0])).Cross(point(t[2]) - point(t[0]));
        for (int32_t v : t)
            normals[static_cast<size_t>(v)] = normals[static_cast<size_t>(v)] + n;
    }
    RawMesh& mesh = subject.mesh;
    mesh.picture = TexturedTerrain::Picture();
    mesh.pictureSize = TexturedTerrain::kPictureSize;
    mesh.mipmaps = model.mipmaps;
    for (size_t n = 0; n < triangles.triangles.size(); ++n) {
        const std::array<double, 9> placement = TexturedTerrain::Placement(n);
        for (int32_t v : triangles.triangles[n]) {
            const auto& p = triangles.vertices[static_cast<size_t>(v)];
            mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
            CVector3d normal = normals[static_cast<size_t>(v)];
            normal.Normalize();
            mesh.normals.insert(mesh.normals.end(), {float(normal.x), float(normal.y), float(normal.z)});
            // Plane coordinates back through the placement's turn and shift, in pictures.
            const double x = p[0] - placement[6], y = p[1] - placement[7];
            mesh.texcoords.push_back(
                float((placement[0] * x + placement[1] * y) / TexturedTerrain::kPictureInches));
            mesh.texcoords.push_back(
                float((placement[3] * x + placement[4] * y) / TexturedTerrain::kPictureInches));
        }
    }
    const double far = size.columns * size.spacing;
    const double top = size.rows * size.spacing;
    auto border = [&](double x0, double y0, double x1, double y1) {
        mesh.lines.insert(mesh.lines.end(), {float(x0), float(y0), float(TexturedTerrain::Height(x0, y0)),
                                             float(x1), float(y1), float(TexturedTerrain::Height(x1, y1))});
    };
    for (int i = 0; i < size.columns; ++i) {
        border(i * size.spacing, 0, (i + 1) * size.spacing, 0);
        border(i * size.spacing, top, (i + 1) * size.spacing, top);
    }
    for (int j = 0; j < size.rows; ++j) {
        border(0, j * size.spacing, 0, (j + 1) * size.spacing);
        border(far, j * size.spacing, far, (j + 1) * size.spacing);
    }
    return subject;
}

GLuint CompileDisplayList(const RawMesh& mesh)
{
    GLuint texture = 0;
    if (!mesh.texcoords.empty()) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mesh.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (mesh.mipmaps)
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, mesh.pictureSize, mesh.pictureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                              mesh.picture.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mesh.pictureSize, mesh.pictureSize, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, mesh.picture.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor3ub(255, 255, 255);
    }
    glBegin(GL_TRIANGLES);
    const size_t count = mesh.Triangles();
    const bool cornerNormals = mesh.normals.size() == mesh.positions.size();
    for (size_t t = 0; t < count; ++t) {
        if (!cornerNormals)
            glNormal3fv(&mesh.normals[3 * t]);
        if (!mesh.colors.empty())
            glColor3ubv(&mesh.colors[3 * t]);
        for (size_t k = 0; k < 3; ++k) {
            if (cornerNormals)
                glNormal3fv(&mesh.normals[9 * t + 3 * k]);
            if (texture)
                glTexCoord2fv(&mesh.texcoords[6 * t + 2 * k]);
            glVertex3fv(&mesh.positions[9 * t + 3 * k]);
        }
    }
    glEnd();
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glColor3ub(0, 0, 0);
    glBegin(GL_LINES);
    for (size_t i = 0; i + 2 < mesh.lines.size(); i += 3)
        glVertex3fv(&mesh.lines[i]);
    glEnd();
    glEndList();
    return list;
}

// The view's camera turned about the vertical through the target.
CCamera Orbit(const CCamera& start, const CPoint3d& target, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const CVector3d v = start.GetEye() - target;
    const CVector3d turned(v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z);
    CCamera camera = start;
    camera.SetEyeTargetUp(target + turned, target, CVector3d(0, 0, 1));
    return camera;
}

// The raw frame: the same projection, lights and clearing as the view's, then the list.
double RawFrame(CZphView& view, GLuint list)
{
    const auto start = std::chrono::steady_clock::now();
    view.SetupLights(false);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glCallList(list);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glFinish();
    return Seconds(start);
}

// The view's shadow geometry, compiled once into display lists: the volumes as the stencil pass
// counts them and, when the shadows fall on the ground too, the model flattened onto it.
struct ShadowLists {
    GLuint volumes = 0;
    GLuint ground = 0;
    double groundMatrix[16] = {};
    int eyeVolumeCount = 0;
    float dark = 0;
    float light = 0;
};

// The light values the view's shadow passes set: the ambient pass with no diffuse light, the lit
// pass with the sun's.
void ApplyShadowLight(float ambient, float diffuse)
{
    const GLfloat model[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat lightAmbient[4] = {ambient, ambient, ambient, 1.0f};
    const GLfloat lightDiffuse[4] = {diffuse, diffuse, diffuse, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
}

// Compiled after a frame of the view at the camera, so that the builder sees the frame's eye.
// fromAbove: the perspective eye is above the ground, as the view asks before it draws ground
// shadows or caps volumes.
ShadowLists CompileShadowLists(CZphView& view, bool fromAbove)
{
    ShadowLists lists;
    CShadowInfo* shadows = view.GetShadowInfo();
    CComponent* root = view.GetModel() ? view.GetModel()->GetRoot() : nullptr;
    if (!shadows || !root || shadows->GetSunDirection().z < 0.001)
        return lists;
    lists.dark = static_cast<float>(shadows->GetDarkIntensity() * 0.01);
    lists.light = static_cast<float>(shadows->GetLightIntensity() * 0.01);

    CShadowVolumeBuilder ground;
    ground.BeginGroundShadows(&view, shadows, false);
    if (ground.groundShadowsWanted && fromAbove) {
        CShadowVolumeBuilder::MakePlanarShadowMatrix(ground.groundPlane, shadows->GetSunDirection(), false,
                                                     lists.groundMatrix);
        lists.ground = glGenLists(1);
        glNewList(lists.ground, GL_COMPILE);
        root->DrawShadowVolume(&view, &ground);
        view.EndPrimitive();
        glEndList();
    }
    ground.End();

    CShadowVolumeBuilder builder;
    builder.Begin(&view, shadows, view.GetStencilBits() > 0, false, fromAbove);
    if (builder.depthFail)
        builder.countEyeVolumes = false;
    lists.volumes = glGenLists(1);
    glNewList(lists.volumes, GL_COMPILE);
    root->DrawShadowVolume(&view, &builder);
    view.EndPrimitive();
    glEndList();
    lists.eyeVolumeCount = builder.eyeVolumeCount;
    builder.End();
    return lists;
}

void DeleteShadowLists(const ShadowLists& lists)
{
    if (lists.volumes)
        glDeleteLists(lists.volumes, 1);
    if (lists.ground)
        glDeleteLists(lists.ground, 1);
}

// The raw shadow frame: the stencil passes of the view's frame over the raw mesh and the
// compiled volumes.
double RawShadowFrame(CZphView& view, GLuint list, const ShadowLists& lists)
{
    const auto start = std::chrono::steady_clock::now();
    const int bits = std::max(view.GetStencilBits(), 1);
    const int mid = CShadowVolumeBuilder::GetStencilMidValue(bits);
    const int mask = CShadowVolumeBuilder::GetStencilMask(bits);
    view.SetupLights(true);
    glClearColor(1, 1, 1, 1);
    glClearStencil(mid);
    glStencilMask(static_cast<GLuint>(mask));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    if (lists.ground) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixd(lists.groundMatrix);
        glDisable(GL_LIGHTING);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -1.0f);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glColor3ub(110, 110, 100);
        glCallList(lists.ground);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glPopMatrix();
    }
    // Ambient pass.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    ApplyShadowLight(lists.dark, 0.0f);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LESS);
    glCallList(list);
    // Volume pass: the stencil buffer only.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CCW);
    glCallList(lists.volumes);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Lit pass where no volume covers the surface.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, mid - lists.eyeVolumeCount, static_cast<GLuint>(mask));
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ApplyShadowLight(lists.dark, lists.light);
    glEnable(GL_LIGHTING);
    glCallList(list);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glFinish();
    return Seconds(start);
}

// Pixels the last frame's volumes left counted in shadow: a check that the raw shadow frame
// counts what the view's frame counts.
size_t ShadowedPixels(CZphView& view, int eyeVolumeCount)
{
    const int bits = std::max(view.GetStencilBits(), 1);
    const int reference = CShadowVolumeBuilder::GetStencilMidValue(bits) - eyeVolumeCount;
    std::vector<GLubyte> stencil(static_cast<size_t>(kWidth) * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    return static_cast<size_t>(std::count_if(stencil.begin(), stencil.end(), [&](GLubyte value) {
        return value != static_cast<GLubyte>(reference & ((1 << bits) - 1));
    }));
}

// What the heap holds for the program now, whatever the pages the heap keeps but does not use.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double ViewFrame(CZphView& view)
{
    const auto start = std::chrono::steady_clock::now();
    view.PrepareFrame(false, 0);
    glFinish();
    return Seconds(start);
}

struct Road {
    const char* name;
    bool sceneGraph;
    bool profiles;
    bool shadows;
};

// One way of drawing one model, in this process from its own GL context on: read, first frame,
// orbit against the raw frames. Returns false when something failed.
bool RunRoad(const Subject& subject, const Road& road, int frames)
{
    auto context = CreateMemoryGLContext(kWidth, kHeight, 24, 8, 8, 32);
    if (!context) {
        std::fprintf(stderr, "no offscreen GL context\n");
        return false;
    }
    CZphView view;
    view.SetGLContext(context.release());
    view.SetDetailControlEnabled(false);
    CCamera camera;
    camera.SetEyeTargetUp(subject.centre + subject.eyeOffset, subject.centre, CVector3d(0, 0, 1));
    camera.SetPerspective(true);
    view.SetViewportRect(0, 0, kWidth, kHeight);
    view.SetCamera(camera, 0.0);

    auto start = std::chrono::steady_clock::now();
    const GLuint list = CompileDisplayList(subject.mesh);
    const double compile = Seconds(start);

    // One raw frame first: GL keeps what it needs to draw this many triangles (llvmpipe's binned
    // scenes), which the view's frames need as much; measured here, and left out of the view's.
    const double heapBeforeRaw = HeapInUse();
    RawFrame(view, list);
    const double rawHeap = HeapInUse() - heapBeforeRaw;

    // The pages the parent freed after writing the model go back first: a read that took them
    // would put its heap objects where the resident figures do not see them.
    malloc_trim(0);
    ResetPeakMemory();
    const double baseline = static_cast<double>(ProcessStatusBytes("VmRSS"));
    auto* model = new CZephyronModel();
    start = std::chrono::steady_clock::now();
    const bool read = model->LoadFromFile(CString(subject.path.c_str())) && model->GetStatus() == 0;
    const double readTime = Seconds(start);
    const double readBytes = static_cast<double>(ProcessStatusBytes("VmRSS")) - baseline;
    // The read's own peak, then the frame's alone from what the read left.
    const double readPeak = static_cast<double>(ProcessStatusBytes("VmHWM")) - baseline;
    ResetPeakMemory();
    if (!read) {
        std::fprintf(stderr, "the model does not read\n");
        model->Release();
        return false;
    }
    const double heapAfterRead = HeapInUse();
    SetSceneGraphEnabled(road.sceneGraph);
    view.SetModel(model);
    model->Release();
    model->GetOptions()->SetProfiles(road.profiles);
    if (road.shadows) {
        // The written model keeps its shadow clock at the start of 1970, a winter midnight:
        // a summer afternoon puts the sun up.
        model->GetShadowInfo()->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 14, 0, 0));
        model->GetShadowInfo()->SetShadowsShown(true);
    }
    view.SetViewportRect(0, 0, kWidth, kHeight);
    view.SetCamera(camera, 0.0);
    const double firstFrame = ViewFrame(view);
    // Resident figures miss what the frame took from heap pages the read had freed.
    const double frameHeap = HeapInUse() - heapAfterRead;
    const double frameBytes = static_cast<double>(ProcessStatusBytes("VmHWM")) - baseline - readBytes;
    const double drawnBytes = std::max(readPeak, readBytes + frameBytes);
    ShadowLists shadowLists;
    if (road.shadows)
        shadowLists = CompileShadowLists(view, camera.GetEye().z >= 0.001);
    std::vector<double> orbit;
    std::vector<double> raw;
    std::vector<double> rawShadows;
    size_t viewShadowed = 0;
    size_t rawShadowed = 0;
    for (int i = 1; i <= frames; ++i) {
        view.SetCamera(Orbit(camera, subject.centre, 2.0 * i), 0.0);
        orbit.push_back(ViewFrame(view));
        if (shadowLists.volumes && i == 1)
            viewShadowed = ShadowedPixels(view, shadowLists.eyeVolumeCount);
        raw.push_back(RawFrame(view, list));
        if (shadowLists.volumes) {
            rawShadows.push_back(RawShadowFrame(view, list, shadowLists));
            if (i == 1)
                rawShadowed = ShadowedPixels(view, shadowLists.eyeVolumeCount);
        }
    }
    const double orbitFrame = Median(orbit);
    const double rawFrame = Median(raw);
    const double triangles = static_cast<double>(subject.triangles);
    std::printf("\n%s, %s\n", subject.name.c_str(), road.name);
    std::printf("  raw list compile    %8.3f s\n", compile);
    std::printf("  read                %8.3f s, %6.0f bytes a triangle\n", readTime, readBytes / triangles);
    std::printf("  first frame         %8.3f s, %6.0f bytes a triangle read and drawn (peak), %.0f drawn\n",
                firstFrame, drawnBytes / triangles, frameBytes / triangles);
    std::printf("                                %6.0f bytes a triangle kept on the heap after it\n",
                frameHeap / triangles);
    std::printf("  raw first frame                 %6.0f bytes a triangle kept on the heap by GL\n",
                rawHeap / triangles);
    std::printf("  orbit frame         %8.3f s (median of %d)\n", orbitFrame, frames);
    std::printf("  raw frame           %8.3f s (median of %d)\n", rawFrame, frames);
    if (!rawShadows.empty()) {
        std::printf("  raw shadow frame    %8.3f s (median of %d)\n", Median(rawShadows), frames);
        std::printf("  pixels in shadow    %8zu in the view's frame, %zu in the raw one\n", viewShadowed,
                    rawShadowed);
    }
    std::printf("  first frame / (read + raw frame) = %.2f\n", firstFrame / (readTime + rawFrame));
    std::printf("  orbit frame / raw frame          = %.2f\n", orbitFrame / rawFrame);
    if (!rawShadows.empty()) {
        std::printf("  first frame / (read + raw shadow frame) = %.2f\n",
                    firstFrame / (readTime + Median(rawShadows)));
        std::printf("  orbit frame / raw shadow frame          = %.2f\n", orbitFrame / Median(rawShadows));
    }
    std::fflush(stdout);
    DeleteShadowLists(shadowLists);
    view.SetModel(nullptr);
    SetSceneGraphEnabled(false);
    glDeleteLists(list, 1);
    return true;
}

// Runs the work in a child process, so that each way of drawing starts from the same heap and
// its memory is its own.
bool InChild(const std::function<bool()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = 10;
    std::string keep;
    std::string models = "large,terrain";
    std::vector<std::string> roadWords;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--keep=", 7) == 0)
            keep = argv[i] + 7;
        else if (std::strncmp(argv[i], "--models=", 9) == 0)
            models = argv[i] + 9;
        else if (std::strncmp(argv[i], "--roads=", 8) == 0) {
            std::stringstream words(argv[i] + 8);
            for (std::string word; std::getline(words, word, ';');)
                roadWords.push_back(word);
        }
        else {
            std::fprintf(stderr,
                         "usage: bench_frame [--frames=N] [--models=large,terrain] [--roads=\"A;B\"] [--keep=FOLDER]\n");
            return 2;
        }
    }
    const std::filesystem::path folder = keep.empty() ? std::filesystem::temp_directory_path() /
                                                            ("zph-bench-frame-" + std::to_string(getpid()))
                                                      : std::filesystem::path(keep);
    std::filesystem::create_directories(folder);
    bool ok = true;
    std::stringstream names(models);
    std::string name;
    while (std::getline(names, name, ',')) {
        std::optional<Subject> subject;
        std::printf("writing the %s model ...\n", name.c_str());
        if (name == "large")
            subject = LargeModel(folder / "large.zph");
        else if (name == "terrain")
            subject = TerrainModel(folder / "terrain.zph");
        else {
            std::fprintf(stderr, "unknown model %s (large, terrain)\n", name.c_str());
            ok = false;
            continue;
        }
        std::printf("%s: %zu triangles, %.1f MB\n", subject->name.c_str(), subject->triangles,
                    std::filesystem::file_size(subject->path) / 1e6);
        std::vector<Road> roads = {{"immediate", false, false, false}, {"scene graph", true, false, false}};
        if (name == "large") {
            roads.insert(roads.end(), {Road{"immediate, profiles", false, true, false},
                                       Road{"scene graph, profiles", true, true, false},
                                       Road{"immediate, shadows", false, false, true},
                                       Road{"scene graph, shadows", true, false, true}});
        }
        for (const Road& road : roads) {
            const std::string roadName = road.name;
            if (!roadWords.empty() && std::none_of(roadWords.begin(), roadWords.end(), [&](const std::string& w) {
                    return roadName == w;
                }))
                continue;
            ok = InChild([&] { return RunRoad(*subject, road, frames); }) && ok;
        }
    }
    if (keep.empty())
        std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
