// Components and instances in sun shadows: which entities take part, the builder carried into
// each instance's coordinates (with the count of volumes the eye stands in handed back up), the
// closed-solid decision, the light terminator of smooth surfaces, the turn that makes a face-me
// component's shadow face the sun, and the outlines that show how the volumes were made.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "database/ComponentBehavior.h"
#include "database/FaceStyle.h"
#include "database/IComponent.h"
#include "database/IEditingContext.h"
#include "database/IInstancePath.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/RelationshipMap.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Line3d.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/RenderingOptions.h"
#include "support/ParallelChunks.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/SectionPlane.h"
#include "topology/SectionPlaneStack.h"
#include "topology/ShadowVolumeBuilder.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Entities a thread classes or counts silhouettes for, at least: a thread is worth starting for
// thousands.
constexpr size_t kShadowChunkEntities = 8192;
// Entities the ground pass takes at a time: the corners found side by side wait for their turn
// to be drawn in a few megabytes.
constexpr size_t kGroundWindowEntities = size_t{1} << 18;

// Asks find of every entity side by side; the entities it hands back (rather than null) then go
// to after on this thread, in the entities' order.
template <class T, class Find, class After>
void SideBySideThenInOrder(const CSlabRefList<CDrawingElement>& entities, Find find, After after)
{
    const size_t count = entities.size();
    std::vector<std::vector<T*>> left(
        static_cast<size_t>(orbisk::utils::ChunkCount(count, kShadowChunkEntities)));
    orbisk::utils::ForEachChunk(count, kShadowChunkEntities, [&](int chunk, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (T* kept = find(entities[i]))
                left[static_cast<size_t>(chunk)].push_back(kept);
    });
    for (const std::vector<T*>& chunk : left)
        for (T* entity : chunk)
            after(entity);
}

bool IsInstancePathSelected(IModelView* view)
{
    const IInstancePath* path = view->GetInstancePath();
    for (int i = 0; path && i < path->GetSize(); ++i)
        if (const CDrawingElement* instance = path->GetInstance(i); instance && instance->IsSelected())
            return true;
    return false;
}

bool SectionClipActive(IModelView* view)
{
    const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    return planes && !planes->IsEmpty();
}

// Whether neither the component nor one it lies in holds a relationship: then none of its
// entities drives one.
bool HoldsNoRelationships(const CEntity* component)
{
    for (const CEntity* at = component; const IComponent* holder = AsComponent(at); at = at->GetParent())
        if (!holder->GetRelationshipMap().IsEmpty())
            return false;
    return true;
}

// The terminator of smooth surfaces is looked for only where the faces are drawn smooth.
bool DrawsSmoothShading(const CRenderingOptions* options)
{
    return options && options->GetAverageNormals() && FaceStyle::ShowsFaces(options->GetRenderingMode()) &&
           !options->GetXRay();
}

void DrawLabel(IModelView* view, CZpFont* font, const CPoint3d& at, const std::wstring& text)
{
    const CColor black(0, 0, 0, 255);
    view->DrawText3D(font, at, text.c_str(), 0, 0, &black, false, true, true, nullptr, false, nullptr);
}

// The mean of the outer loop's vertices.
CPoint3d FaceLabelPoint(const CFace& face)
{
    const CLoop* loop = face.GetOuterLoop();
    const CEdgeUse* use = loop ? loop->GetFirstEdgeUse() : nullptr;
    const int count = loop ? loop->GetEdgeUseCount() : 0;
    CVector3d sum;
    int n = 0;
    for (int i = 0; i < count && use; ++i, use = use->GetNext())
        if (const CVertex* v = use->GetStartVertex()) {
            sum += v->GetPosition() - CPoint3d();
            ++n;
        }
    return n ? CPoint3d() + sum / n : CPoint3d();
}

}  // namespace

void CComponent::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder)
        return;
    CShadowVolumeBuilder local = *builder;
    local.unglued = HoldsNoRelationships(this) ? this : nullptr;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // The contents are cut by this component's section plane when the view shows cuts.
    auto* section = As<CSectionPlane>(GetActiveSectionPlane(options));
    if (section)
        view->PushSectionPlane(section, false);

    StoreShadowClasses(view, builder);

    const CShadowSwitches& switches = GetShadowSwitches();
    if (builder->volumeMode) {
        const bool mayBeSolid = !SectionClipActive(view) && !local.countEyeVolumes && !local.depthFail &&
                                !(local.insideFaceCamera && switches.fixFaceMeShadows);
        local.componentOptimisation = mayBeSolid && ClassifySolid() == kClosedSolid;
        // Counting reads only the geometry and the faces' classes, so the edges count side by
        // side; the few free edges then draw their own volumes in the entities' order.
        SideBySideThenInOrder<CEdge>(
            m_entities,
            [&](CDrawingElement* entity) -> CEdge* {
                auto* edge = As<CEdge>(entity);
                return edge && edge->CountSilhouette(local) ? edge : nullptr;
            },
            [&](CEdge* edge) { edge->DrawOwnShadowVolume(view, &local); });
        // With the silhouettes counted, the smooth faces at them learn where their shading
        // turns from the light.
        if (switches.fixSmoothEdgePopping && m_normalCache && m_normalCache->GetCount() > 0 &&
            DrawsSmoothShading(options)) {
            for (CDrawingElement* entity : m_entities)
                if (CFace* face = As<CFace>(entity))
                    CShadowVolumeBuilder::ClassifyTerminatorFace(face, local.lightDirection, view,
                                                                 m_normalCache.get(), local.IsClosedSolidOptimized());
        }
        if (local.drawVolumeOutlines) {
            DrawShadowOutlines(view, local);
        } else {
            const bool onlySelected = switches.drawVolumesSelectedFaces && !IsInstancePathSelected(view);
            for (CDrawingElement* entity : m_entities) {
                if (As<CEdge>(entity))
                    continue;
                if (!onlySelected || entity->IsSelected())
                    entity->DrawShadowVolume(view, &local);
            }
            if (local.countEyeVolumes)
                builder->eyeVolumeCount = local.eyeVolumeCount;
        }
    } else {
        DrawGroundShadows(view, local);
    }

    if (section)
        view->PopSectionPlane(false);
}

void CComponent::StoreShadowClasses(IModelView* view, CShadowVolumeBuilder* builder)
{
    // The faces are classed side by side; the few a thread may not class wait for this one.
    SideBySideThenInOrder<CFace>(
        m_entities,
        [&](CDrawingElement* entity) -> CFace* {
            auto* face = As<CFace>(entity);
            if (!face)
                return nullptr;
            const int shadowClass = face->GetShadowClass(view, builder, true);
            if (shadowClass == CFace::kShadowClassUnknown)
                return face;
            face->StoreShadowClass(shadowClass);
            return nullptr;
        },
        [&](CFace* face) { face->StoreShadowClass(face->GetShadowClass(view, builder)); });
}

void CComponent::DrawGroundShadows(IModelView* view, CShadowVolumeBuilder& builder)
{
    // The plain faces' corners are found side by side, a window of entities at a time; then the
    // window's shadows are drawn in the entities' order, the plain faces' from their corners and
    // every other entity's by itself. While section planes cut the shadows all go one by one.
    enum Way : uint8_t { kByItself, kNone, kTriangle, kQuad };
    const bool sideBySide = !GetShadowSwitches().useClipPlanes || !SectionClipActive(view);
    const size_t count = m_entities.size();
    std::vector<uint8_t> ways;
    std::vector<std::vector<float>> corners;
    for (size_t first = 0; first < count; first += kGroundWindowEntities) {
        const size_t window = std::min(kGroundWindowEntities, count - first);
        ways.assign(window, kByItself);
        corners.assign(static_cast<size_t>(orbisk::utils::ChunkCount(window, kShadowChunkEntities)), {});
        if (sideBySide) {
            orbisk::utils::ForEachChunk(
                window, kShadowChunkEntities, [&](int chunk, size_t begin, size_t end) {
                    std::vector<float>& out = corners[static_cast<size_t>(chunk)];
                    for (size_t i = begin; i < end; ++i) {
                        CDrawingElement* entity = m_entities[first + i];
                        // An edge draws a line for the ground only where edges cast.
                        if (!(entity->GetFlags() & kCastsShadows) ||
                            (!builder.edgesCast && As<CEdge>(entity))) {
                            ways[i] = kNone;
                            continue;
                        }
                        const CFace* face = As<CFace>(entity);
                        if (!face)
                            continue;
                        CPoint3d at[4];
                        int n = 0;
                        switch (face->GetPlainGroundShadow(builder, at, n)) {
                            case CFace::GroundShadow::kNothing: ways[i] = kNone; break;
                            case CFace::GroundShadow::kNeedsPolygon: break;
                            case CFace::GroundShadow::kDrawn:
                                ways[i] = n == 3 ? kTriangle : kQuad;
                                // GL keeps its vertices as floats: nothing is lost here.
                                for (int k = 0; k < n; ++k)
                                    out.insert(out.end(),
                                               {static_cast<float>(at[k].x), static_cast<float>(at[k].y),
                                                static_cast<float>(at[k].z)});
                                break;
                        }
                    }
                });
        }
        for (size_t chunk = 0; chunk < corners.size(); ++chunk) {
            size_t begin = 0;
            size_t end = 0;
            orbisk::utils::ChunkRange(window, static_cast<int>(corners.size()), static_cast<int>(chunk),
                                      begin, end);
            const float* at = corners[chunk].data();
            for (size_t i = begin; i < end;) {
                const uint8_t way = ways[i];
                if (way == kNone) {
                    ++i;
                    continue;
                }
                if (way == kByItself) {
                    CDrawingElement* entity = m_entities[first + i];
                    if (entity->GetFlags() & kCastsShadows)
                        entity->DrawShadowVolume(view, &builder);
                    ++i;
                    continue;
                }
                // The plain faces of one way in a row (those that cast nothing between them) go
                // into the primitive the view keeps open, as each face itself would draw them.
                size_t faces = 0;
                for (; i < end && (ways[i] == way || ways[i] == kNone); ++i)
                    faces += ways[i] == way ? 1 : 0;
                const size_t points = faces * (way == kTriangle ? 3 : 4);
                view->BeginPrimitive(way == kTriangle ? GL_TRIANGLES : GL_QUADS);
                view->Vertices(at, points);
                at += 3 * points;
            }
        }
    }
    // The faces' and edges' shadows leave their primitive open for the next ones.
    view->EndPrimitive();
}

void CComponent::DrawShadowOutlines(IModelView* view, CShadowVolumeBuilder& builder)
{
    view->EndPrimitive();
    // The passes after it keep their lighting, depth test and depth function.
    const CGLStateScope state(GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT);
    view->SetLighting(false);
    view->SetDepthFunc(GL_LEQUAL);
    const CUnitVector3d towardsSun(-CVector3d(builder.lightDirection));
    for (CDrawingElement* entity : m_entities) {
        if (Is<CComponentInstance>(entity)) {
            entity->DrawShadowVolume(view, &builder);
            continue;
        }
        const CEdge* edge = As<CEdge>(entity);
        const int count = edge ? edge->GetSilhouetteCount() : 0;
        if (count == 0)
            continue;
        // Magenta where the count is positive, cyan where negative, as wide as the count.
        view->SetColor(count > 0 ? CColor(255, 0, 255, 255) : CColor(0, 255, 255, 255));
        view->SetLineWidth(std::abs(count));
        const CPoint3d ends[2] = {edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition()};
        view->DrawLine(ends[0], ends[1]);
        view->EndPrimitive();
        view->SetLineWidth(1.0);
        const CColor yellow(255, 255, 0, 255);
        for (const CPoint3d& p : ends)
            view->DrawInfiniteLine(CLine3d(CRay3d(p, towardsSun), false, true), 0, false, yellow, 1.0);
        for (const CPoint3d& p : ends)
            view->DrawInfiniteLine(CLine3d(CRay3d(p, -towardsSun), false, true), 0x8888, false, yellow, 1.0);
    }
    view->EndPrimitive();

    // The terminators the marked faces found.
    view->SetColor(CColor(0, 0, 0, 255));
    const CAverageNormalCache* cache = m_normalCache.get();
    for (CDrawingElement* entity : m_entities) {
        CFace* face = As<CFace>(entity);
        if (!face || face->GetTerminatorClass() == CShadowVolumeBuilder::kNoTerminator)
            continue;
        CPoint3d start;
        CPoint3d end;
        CVector3d dir;
        if (CShadowVolumeBuilder::ComputeFaceTerminator(face, builder.lightDirection, view, cache, start, end, dir) !=
            CShadowVolumeBuilder::kTerminatorCrosses)
            continue;
        const CPoint3d middle = start + (end - start) * 0.5;
        view->DrawLine(start, end);
        view->DrawLine(middle, middle + dir * view->PixelsToModel(20, middle));
    }
    view->EndPrimitive();

    // Every edge and face by its id, with the edge's count and the face's terminator class.
    view->SetColor(CColor(0, 0, 0, 255));
    glDisable(GL_DEPTH_TEST);
    if (CZpFont* font = view->GetTextFont()) {
        for (CDrawingElement* entity : m_entities) {
            std::wstring label = std::to_wstring(entity->GetId());
            if (const CEdge* edge = As<CEdge>(entity)) {
                label += L"=" + std::to_wstring(edge->GetSilhouetteCount());
                DrawLabel(view, font, edge->GetMidpoint(), label);
            } else if (const CFace* face = As<CFace>(entity)) {
                if (const int terminatorClass = face->GetTerminatorClass())
                    label += L"=" + std::to_wstring(terminatorClass);
                DrawLabel(view, font, FaceLabelPoint(*face), label);
            } else {
                const CBoundingBox3d box = entity->GetBounds();
                if (!box.IsEmpty())
                    DrawLabel(view, font, box.GetCenter(), label);
            }
        }
    }
    view->EndPrimitive();
}

CTransform3d CComponentInstance::GetShadowTransform(IModelView* view, const CShadowVolumeBuilder& builder) const
{
    const CTransform3d drawn = GetDrawTransform(view);
    const CComponentBehavior* behavior = m_definition ? m_definition->GetBehavior() : nullptr;
    if (!GetShadowSwitches().fixFaceMeShadows || !behavior || !behavior->IsAlwaysFacingCamera() ||
        !behavior->AreShadowsFacingSun())
        return drawn;
    // While the definition is open for editing its instances stand as placed, and the turn is
    // made about the component's own axes rather than about the definition's origin.
    const CTransform3d* axes = nullptr;
    if (auto* model = view ? dynamic_cast<IEditingContext*>(view->GetModelContext()) : nullptr) {
        const IInstancePath& path = model->GetActivePath();
        for (int i = 0; i < path.GetSize(); ++i) {
            const CComponentInstance* edited = As<CComponentInstance>(path.GetInstance(i));
            if (edited && edited->GetDefinition() == m_definition) {
                axes = &m_definition->GetAxesPlacement();
                break;
            }
        }
    }
    CTransform3d t = axes ? drawn * *axes : drawn;
    const CVector3d z = t.GetZAxis();
    CVector3d y = t.GetYAxis();
    const CVector3d d = builder.lightDirection;
    if (y.Dot(d) < 0.0)
        y = -y;
    double angle = z.AngleAbout(y, d);
    if (t.IsMirrored())
        angle = -angle;
    if (std::abs(angle) < 0.001)
        return drawn;
    t = t * CTransform3d(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d::ZAxis(), angle);
    return axes ? t * axes->Inverse() : t;
}

void CComponentInstance::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder || !m_definition || !IsVisible(view) || !(m_flags & kCastsShadows))
        return;
    const CTransform3d t = GetShadowTransform(view, *builder);
    CBoundingBox3d placed = m_definition->GetBounds();
    if (!placed.IsEmpty())
        t.TransformBox(placed);
    // The ground pass has nothing to flatten from an instance wholly under the ground.
    if (!builder->volumeMode && !placed.IsEmpty() && builder->groundPlane.TestBoxSide(placed))
        return;

    view->EndPrimitive();
    PushInheritedMaterial(view);
    PushInheritedLayer(view);
    view->PushInstance(this);
    view->PushTransform(t, true);

    CShadowVolumeBuilder local = *builder;
    local.Transform(t.Inverse());
    const CComponentBehavior* behavior = m_definition->GetBehavior();
    if (behavior && behavior->IsAlwaysFacingCamera())
        local.insideFaceCamera = true;
    if (local.countEyeVolumes) {
        const CBoundingBox3d box = m_definition->GetBounds();
        CPoint3d hit;
        int face = 0;
        if (box.IsEmpty() || !local.MakeEyeSunRay().IntersectBox(box, hit, face))
            local.countEyeVolumes = false;
    }
    m_definition->DrawShadowVolume(view, &local);
    if (local.countEyeVolumes)
        builder->eyeVolumeCount = local.eyeVolumeCount;

    view->PopTransform(true);
    view->PopInstance();
    PopInheritedLayer(view);
    PopInheritedMaterial(view);
}
