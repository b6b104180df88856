#include "scenegraph/Tesselator.h"

#include <algorithm>
#include <memory>

#include "geometry/Plane3d.h"
#include "topology/AverageNormalCache.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace zephyron::graphics {

namespace {

// The GL primitive types, without including GL in code that never draws.
constexpr unsigned int kGLTriangles = 4;
constexpr unsigned int kGLPolygon = 9;

}  // namespace

Tesselator::Tesselator() : CFaceTesselator(nullptr) {}

Tesselator::~Tesselator() = default;

void Tesselator::TessellateInto(CFace* face_, TessellatedFace& output_)
{
    output = &output_;
    if (!face_)
        return;
    if (IsSimple(*face_)) {
        EmitSimple(*face_);
        return;
    }
    face = face_;
    Tessellate(nullptr, true, true);
    Clear();
}

bool Tesselator::IsSimple(const CFace& face)
{
    if (face.GetLoopCount() > 1)
        return false;
    const CLoop* outer = face.GetOuterLoop();
    if (!outer || !outer->IsConvex())
        return false;
    // The components glued to a face reach it through the relationships it drives; the openings
    // they cut are left out by the full tessellation only.
    std::vector<CEntity*> relationships;
    return face.GetRelationshipsAsDriver(relationships) == 0;
}

void Tesselator::EmitSimple(const CFace& face)
{
    const CLoop& loop = *face.GetOuterLoop();
    Reserve(loop.GetEdgeUseCount());
    Begin(kGLPolygon);
    if (face.HasAveragedNormals()) {
        const CAverageNormalCache* cache = face.GetNormalCache();
        std::unique_ptr<CEnumEdgeUse> uses(loop.NewEdgeUseEnumerator());
        CEdgeUse* use = nullptr;
        while (uses->Next(use)) {
            // A use whose ring is damaged may have lost its vertex.
            if (const CVertex* vertex = use ? use->GetStartVertex() : nullptr)
                Emit(vertex->GetPosition(), face.GetVertexNormal(*use, cache));
        }
        return;
    }
    const CVector3d& normal = face.GetPlane().GetNormal();
    std::unique_ptr<CEnumVertex> vertices(loop.NewVertexEnumerator());
    CVertex* vertex = nullptr;
    while (vertices->Next(vertex)) {
        if (vertex)
            Emit(vertex->GetPosition(), normal);
    }
}

void Tesselator::Emit(const CPoint3d& position, const CVector3d& normal)
{
    const double n[3] = {normal.x, normal.y, normal.z};
    const double p[3] = {position.x, position.y, position.z};
    Normal(n);
    Vertex(p);
}

// Room for the loop's vertices on top of what the caller already holds; a caller that gathers
// several faces in one vector still sees it grow geometrically.
void Tesselator::Reserve(int count)
{
    std::vector<TessellatedVertex>& vertices = output->vertices;
    const size_t needed = vertices.size() + static_cast<size_t>(std::max(count, 0));
    if (needed > vertices.capacity())
        vertices.reserve(std::max(needed, 2 * vertices.capacity()));
}

void Tesselator::Begin(unsigned int type)
{
    if (!output)
        return;
    if (type == kGLTriangles)
        output->mode = TessellatedFace::kTriangles;
    else if (type == kGLPolygon)
        output->mode = TessellatedFace::kPolygon;
}

void Tesselator::Normal(const double* normal)
{
    for (int i = 0; i < 3; ++i)
        currentNormal[i] = static_cast<float>(normal[i]);
}

void Tesselator::Vertex(const double* point)
{
    for (int i = 0; i < 3; ++i)
        currentVertex[i] = static_cast<float>(point[i]);
    if (!output)
        return;
    output->vertices.push_back({{currentVertex[0], currentVertex[1], currentVertex[2]},
                                {currentNormal[0], currentNormal[1], currentNormal[2]}});
}

}  // namespace zephyron::graphics
