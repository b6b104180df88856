#include "scenegraph/SectionCutBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ComponentBehavior.h"
#include "database/EntityTypes.h"
#include "database/FaceStyle.h"
#include "database/IModelContext.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Plane3d.h"
#include "geometry/Tolerance.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "settings/RenderingOptions.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"

namespace zephyron::graphics {

namespace Ext = Gap::zephyron;
using Gap::Core::igRef;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Gap::Math::igVec4f;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kGeomToleranceFloat;

namespace {

// Outcodes hold one bit per plane for this many planes; planes past them are always clipped
// against, which costs a pass but keeps the result right however deep the sections nest.
constexpr size_t kSectionCutCodedPlanes = 64;

float SectionCutDistance(const igVec4f& plane, const TessellatedVertex& vertex)
{
    return plane[0] * vertex.position[0] + plane[1] * vertex.position[1] + plane[2] * vertex.position[2] +
           plane[3];
}

TessellatedVertex SectionCutLerp(const TessellatedVertex& p, const TessellatedVertex& q, float t)
{
    TessellatedVertex r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = p.position[i] + (q.position[i] - p.position[i]) * t;
        r.normal[i] = p.normal[i] + (q.normal[i] - p.normal[i]) * t;
    }
    return r;
}

bool SectionCutIsInstance(int type)
{
    // Images are pictures on a face, not solids: nothing of them is cut.
    return type == kEntityComponentInstance || type == kEntityGroup;
}

}  // namespace

// Clipping -----------------------------------------------------------------------------------------

void SectionClipper::ClipByPlane(const std::vector<TessellatedVertex>& in, const igVec4f& plane,
                                 std::vector<TessellatedVertex>& out)
{
    out.clear();
    if (in.empty())
        return;
    const TessellatedVertex* p = &in.back();
    float dp = SectionCutDistance(plane, *p);
    for (const TessellatedVertex& q : in) {
        const float dq = SectionCutDistance(plane, q);
        // Where the inside end lies exactly on the plane it is the crossing itself, emitted as a
        // vertex already: a second copy would make an edge of no length on the plane.
        if ((dp < 0.0f) != (dq < 0.0f) && (dp < 0.0f ? dq : dp) != 0.0f)
            out.push_back(SectionCutLerp(*p, q, dp / (dp - dq)));
        if (dq >= 0.0f)
            out.push_back(q);
        p = &q;
        dp = dq;
    }
}

int SectionClipper::ClipPolygon(const TessellatedVertex* vertices, int count,
                                std::vector<TessellatedVertex>& out)
{
    // A polygon without area (what touches the planes at a point or along an edge) is not kept:
    // its edges would all lie on a plane, with nothing kept beside them.
    if (!vertices || count < 3)
        return kNothingKept;
    const size_t planeCount = m_planes.size();
    const size_t coded = std::min(planeCount, kSectionCutCodedPlanes);
    uint64_t outsideAll = ~uint64_t{0};
    uint64_t outsideAny = 0;
    for (int v = 0; v < count; ++v) {
        uint64_t code = 0;
        for (size_t i = 0; i < coded; ++i) {
            if (SectionCutDistance(m_planes[i], vertices[v]) < 0.0f)
                code |= uint64_t{1} << i;
        }
        outsideAll &= code;
        outsideAny |= code;
    }
    if (outsideAll != 0)
        return kNothingKept;
    if (outsideAny == 0 && planeCount <= kSectionCutCodedPlanes) {
        out.insert(out.end(), vertices, vertices + count);
        return kKeptWhole;
    }

    std::vector<TessellatedVertex>* current = &m_passes[0];
    std::vector<TessellatedVertex>* next = &m_passes[1];
    current->assign(vertices, vertices + count);
    for (size_t i = 0; i < planeCount; ++i) {
        if (i < kSectionCutCodedPlanes && (outsideAny & (uint64_t{1} << i)) == 0)
            continue;
        ClipByPlane(*current, m_planes[i], *next);
        std::swap(current, next);
        if (current->size() < 3)
            return kNothingKept;
    }
    out.insert(out.end(), current->begin(), current->end());
    return kClipped;
}

void SectionClipper::ClipFace(const TessellatedFace& face, TessellatedFace& clipped)
{
    clipped.vertices.clear();
    clipped.mode = face.mode;
    const std::vector<TessellatedVertex>& in = face.vertices;
    if (face.mode == TessellatedFace::kPolygon) {
        ClipPolygon(in.data(), static_cast<int>(in.size()), clipped.vertices);
        return;
    }
    if (face.mode != TessellatedFace::kTriangles)
        return;
    // A tessellation cut short by an error may end in a partial triangle; it is left out.
    for (size_t first = 0; first + 3 <= in.size(); first += 3) {
        m_piece.clear();
        if (ClipPolygon(&in[first], 3, m_piece) == kNothingKept)
            continue;
        for (size_t i = 2; i < m_piece.size(); ++i) {
            clipped.vertices.push_back(m_piece[0]);
            clipped.vertices.push_back(m_piece[i - 1]);
            clipped.vertices.push_back(m_piece[i]);
        }
    }
}

void SectionClipper::AppendSegments(const TessellatedFace& clipped, std::vector<igVec3f>& segments) const
{
    if (m_planes.empty())
        return;
    const igVec4f& plane = m_planes[0];
    const std::vector<TessellatedVertex>& v = clipped.vertices;
    const size_t n = v.size();
    const bool triangles = clipped.mode == TessellatedFace::kTriangles;
    if (!triangles && clipped.mode != TessellatedFace::kPolygon)
        return;
    for (size_t i = 0; i < n; ++i) {
        size_t j = i + 1;
        if (triangles && j % 3 == 0)
            j = i - 2;
        else if (!triangles && j == n)
            j = 0;
        if (j >= n)
            continue;
        if (std::fabs(SectionCutDistance(plane, v[i])) < kGeomToleranceFloat &&
            std::fabs(SectionCutDistance(plane, v[j])) < kGeomToleranceFloat) {
            segments.emplace_back(v[i].position[0], v[i].position[1], v[i].position[2]);
            segments.emplace_back(v[j].position[0], v[j].position[1], v[j].position[2]);
        }
    }
}

// The builder -------------------------------------------------------------------------------------

SectionCutBuilder::SectionCutBuilder(CRenderingOptions* displaySettings) : m_displaySettings(displaySettings)
{}

SectionCutBuilder::~SectionCutBuilder()
{
    while (!m_planes.IsEmpty())
        m_planes.Pop();
}

igRef<Ext::SectionCut> SectionCutBuilder::MakeSectionCutNode(CSectionPlane* plane) const
{
    if (!plane)
        return {};
    auto node = Ext::SectionCut::_instantiateFromPool();
    if (!node)
        return {};
    node->setEntity(plane);

    // The cut lies on the plane inside the component, so the component's box pressed flat onto
    // the plane holds every line it can have.
    auto* component = As<CComponent>(plane->GetParentComponent());
    if (!component)
        return node;
    const CBoundingBox3d bounds = component->GetBounds();
    // An empty box has no corners to project; the node then waits for its lines to be bounded.
    if (bounds.IsEmpty())
        return node;
    Gap::Math::igAABox bound;
    for (int corner = 0; corner < 8; ++corner) {
        const orbisk::geometry::CPoint3d p = plane->GetPlane().ProjectPoint(bounds.GetCorner(corner));
        bound.extend(MakeVec3f(p.x, p.y, p.z));
    }
    node->setBound(&bound);
    return node;
}

void SectionCutBuilder::BuildCutGeometry(Ext::SectionCut* node)
{
    if (!node)
        return;
    // The geometry node goes in even when nothing is cut, so that the cut is not looked for again
    // at every frame.
    igRef<Ext::GeometryShader> geometry = Ext::GeometryShader::_instantiateFromPool();
    node->appendChild(geometry.get());
    m_matrices = Gap::Math::igMatrix44fList::_instantiate();
    m_points = Gap::Math::igVec3fList::_instantiate();

    CSectionPlane* plane = node->getEntity();
    auto* component = plane ? As<CComponent>(plane->GetParentComponent()) : nullptr;
    if (component) {
        m_path.clear();
        if (auto* definition = As<CComponentDefinition>(component))
            m_path.push_back(definition);
        CutComponent(component);
        m_path.clear();
    }

    const int n = m_points->getCount();
    if (n == 0)
        return;
    igRef<Gap::Attrs::igGeometryAttr> lines = Gap::Attrs::igGeometryAttr::_instantiate();
    lines->configure(Gap::Gfx::igVertexFormat::positions(), n);
    Gap::Math::igAABox bound;
    float* out = lines->getData();
    for (const igVec3f& point : *m_points) {
        bound.extend(point);
        *out++ = point[0];
        *out++ = point[1];
        *out++ = point[2];
    }
    lines->setPrimitives(Gap::Attrs::kPrimitiveLines, n / 2);
    geometry->addAttr(lines.get());
    geometry->setBound(&bound);
    m_points->removeAll();
}

void SectionCutBuilder::CutComponent(CComponent* component)
{
    auto* active = As<CSectionPlane>(component->GetActiveSectionPlane());
    if (active)
        m_planes.Push(active);
    CutContents(component);
    if (active)
        m_planes.Pop();
}

void SectionCutBuilder::CutContents(CComponent* component)
{
    // A camera-facing component turns with the view, so no fixed line can show its cut.
    const auto* definition = As<CComponentDefinition>(component);
    const CComponentBehavior* behavior = definition ? definition->GetBehavior() : nullptr;
    if (behavior && behavior->IsAlwaysFacingCamera())
        return;
    if (!IsCrossedByAnyPlane(component->GetBounds()))
        return;

    const bool cutsFaces =
        m_displaySettings && FaceStyle::ShowsFaces(m_displaySettings->GetRenderingMode());
    m_faces.clear();
    const size_t firstInstance = m_instances.size();
    for (int i = 0; i < component->GetCount(); ++i) {
        CEntity* entity = component->GetAt(i);
        if (!entity || !entity->IsDrawingElement())
            continue;
        const int type = entity->GetEntityType();
        if (SectionCutIsInstance(type)) {
            if (IsVisibleForCut(*static_cast<CDrawingElement*>(entity)))
                m_instances.push_back(entity);
        } else if (type == kEntityFace && cutsFaces) {
            auto* face = static_cast<CFace*>(entity);
            if (face->GetLoopCount() > 0 && IsVisibleForCut(*face) &&
                IsCrossedByAnyPlane(face->GetCachedBounds()))
                m_faces.push_back(face);
        }
    }
    if (!m_faces.empty())
        CutFaces();
    CutInstances(firstInstance);
}

void SectionCutBuilder::CutFaces()
{
    // The planes as this level sees them, the cut's own first.
    std::vector<igVec4f>& planes = m_clipper.Planes();
    planes.clear();
    for (int i = 0; i < m_planes.GetCount(); ++i) {
        CPlane3d plane = m_planes.GetCurrentPlane(i);
        plane.Offset(kGeomTolerance);
        planes.push_back(MakeVec4f(plane.a, plane.b, plane.c, plane.d));
    }
    const igMatrix44f* toCutComponent = m_matrices->getCount() > 0 ? &m_matrices->back() : nullptr;
    for (CFace* face : m_faces) {
        m_tessellated.vertices.clear();
        m_tessellated.mode = 0;
        m_tesselator.TessellateInto(face, m_tessellated);
        m_clipper.ClipFace(m_tessellated, m_clipped);
        m_segments.clear();
        m_clipper.AppendSegments(m_clipped, m_segments);
        for (const igVec3f& point : m_segments)
            m_points->append(toCutComponent ? point.transformPoint(*toCutComponent) : point);
    }
    m_faces.clear();
}

void SectionCutBuilder::CutInstances(size_t first)
{
    // Deeper levels add their own instances past these and take them off again before returning,
    // so the run of this level stays where it is (read by index: the vector may move).
    for (size_t i = first; i < m_instances.size(); ++i) {
        auto* instance = static_cast<CComponentInstance*>(m_instances[i]);
        CComponentDefinition* definition = instance->GetDefinition();
        if (!definition || IsOnCutPath(definition))
            continue;
        const orbisk::geometry::CTransform3d& transform = instance->GetTransform();
        m_planes.PushTransform(transform);
        igMatrix44f matrix;
        MakeMatrix44f(transform, matrix);
        const int depth = m_matrices->getCount();
        if (depth > 0)
            matrix.postMultiply(m_matrices->back());
        m_matrices->append(matrix);
        m_path.push_back(definition);

        CutComponent(definition);

        m_path.pop_back();
        m_matrices->setCount(depth);
        m_planes.PopTransform();
    }
    m_instances.resize(first);
}

bool SectionCutBuilder::IsCrossedByAnyPlane(const CBoundingBox3d& box) const
{
    if (box.IsEmpty())
        return false;
    for (int i = 0; i < m_planes.GetCount(); ++i) {
        CPlane3d plane = m_planes.GetCurrentPlane(i);
        plane.Offset(kGeomTolerance);
        if (plane.ClassifyBox(box) == CPlane3d::kBoxStraddling)
            return true;
    }
    return false;
}

bool SectionCutBuilder::IsVisibleForCut(const CDrawingElement& element) const
{
    if ((element.GetFlags() & CDrawingElement::kHidden) &&
        !(m_displaySettings && m_displaySettings->IsHiddenGeometryShown()))
        return false;
    if (!element.UsesDefaultLayer()) {
        const CLayer* own = element.GetLayer();
        return !own || !own->IsHidden();
    }
    // On the default layer an element follows the instance that places it, which the cut does not
    // know; only at the model's root does the default layer itself decide.
    IModelContext* model = element.GetModel();
    if (!model || element.GetParent() != model->GetRootComponent())
        return true;
    CLayerManager* layers = model->GetLayerManager();
    const CLayer* fallback = layers ? layers->GetDefaultLayer() : nullptr;
    return !fallback || !fallback->IsHidden();
}

bool SectionCutBuilder::IsOnCutPath(const CComponentDefinition* definition) const
{
    return std::find(m_path.begin(), m_path.end(), definition) != m_path.end();
}

}  // namespace zephyron::graphics
