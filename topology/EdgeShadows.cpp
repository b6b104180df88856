// The edge's part in sun shadows. Edges of shadow-casting faces draw nothing themselves: they
// count, for the current light, how the faces beside them turn, and the faces extrude the
// silhouette from that count. Free edges (no shadow face beside them) cast a thin volume one
// pixel wide, drawn in model coordinates, or in the ground pass a line that the view flattens
// onto the ground.

#include <GL/gl.h>

#include "database/IEdgeDisplayOptions.h"
#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/Material.h"
#include "geometry/Transform3d.h"
#include "settings/ShadowInfo.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/SectionPlaneStack.h"
#include "topology/ShadowVolumeBuilder.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Face flag bits 10 to 12 hold the shadow class the component gave the face for this pass.
constexpr uint32_t kShadowClassShift = 10;
constexpr uint32_t kShadowClassMask = 0x7;

const CFace* ShadowFaceOf(const CEdgeUse* use)
{
    const CFace* face = As<CFace>(use->GetFace());
    if (!face || ((face->GetFlags() >> kShadowClassShift) & kShadowClassMask) == 0)
        return nullptr;
    return face;
}

// Calls f(use, face) for every use whose face casts shadows; a broken ring ends the walk.
template <class F>
void ForEachShadowUse(const CEdge& edge, F f)
{
    const CEdgeUse* first = edge.GetFirstUse();
    const CEdgeUse* use = first;
    for (int guard = 0; use && guard < 65536; ++guard) {
        if (const CFace* face = ShadowFaceOf(use))
            f(use, face);
        use = use->GetPartner();
        if (use == first)
            break;
    }
}

bool HasShadowFace(const CEdge& edge)
{
    bool found = false;
    ForEachShadowUse(edge, [&](const CEdgeUse*, const CFace*) { found = true; });
    return found;
}

CVector3d FaceNormal(const CFace* face)
{
    return face->GetPlane().GetNormal();
}

// Whether the edge has both ends and does not run along the light: only then does it cast.
bool CrossesLight(const CEdge& edge, const CUnitVector3d& light)
{
    if (!edge.GetStart() || !edge.GetEnd())
        return false;
    const CUnitVector3d direction(edge.GetStart()->GetPosition(), edge.GetEnd()->GetPosition());
    return direction.IsNonZero() && !direction.IsParallelTo(light);
}

}  // namespace

void CEdge::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder)
        return;
    if (builder->volumeMode) {
        if (CountSilhouette(*builder))
            DrawOwnShadowVolume(view, builder);
    } else if (CrossesLight(*this, builder->lightDirection)) {
        DrawShadowLine(view, builder);
    }
}

bool CEdge::CountSilhouette(const CShadowVolumeBuilder& builder)
{
    if (!CrossesLight(*this, builder.lightDirection))
        return false;
    SetSilhouetteCount(0);
    const CPoint3d start = m_start->GetPosition();
    const CPoint3d end = m_end->GetPosition();
    const CVector3d e = end - start;
    bool anyFace = false;
    int count = 0;
    if (GetShadowSwitches().singlePassVolumes) {
        // Against the side plane, for volumes drawn once with per-side stencil operations.
        CPlane3d plane;
        CVector3d viewDirection;
        if (!CShadowVolumeBuilder::ComputeShadowSidePlane(start, end, builder, plane, viewDirection))
            return false;
        ForEachShadowUse(*this, [&](const CEdgeUse* use, const CFace* face) {
            anyFace = true;
            const CVector3d g = use->IsReversed() ? -e : e;
            count += FaceNormal(face).Cross(g).Dot(plane.GetNormal()) > 0.0 ? 1 : -1;
        });
    } else {
        // Against light x edge, for volumes the view draws twice with face culling.
        const CVector3d p = CVector3d(builder.lightDirection).Cross(e);
        if (p.LengthSquared() == 0.0)
            return false;
        ForEachShadowUse(*this, [&](const CEdgeUse* use, const CFace* face) {
            anyFace = true;
            const CVector3d g = use->IsReversed() ? -e : e;
            const double t = FaceNormal(face).Cross(g).Dot(p);
            count += t > 0.0 ? 1 : t < 0.0 ? -1 : 0;
        });
    }
    SetSilhouetteCount(static_cast<int16_t>(count));
    return !anyFace;
}

void CEdge::DrawOwnShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!builder->edgesCast || !(m_flags & kCastsShadows) || !IsVisible(view) || !CastsShadow(view, builder))
        return;
    if (GetShadowSwitches().singlePassVolumes)
        AddShadowVolume(view, builder);
    else
        AddShadowVolumeDirect(view, builder);
}

void CEdge::DrawShadowLine(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!builder->edgesCast || !IsVisible(view) || HasShadowFace(*this) || !CastsShadow(view, builder))
        return;
    CPoint3d start = m_start->GetPosition();
    CPoint3d end = m_end->GetPosition();
    if (!CShadowVolumeBuilder::ClipSegmentAbovePlane(start, end, builder->groundPlane))
        return;
    if (!ClipToSectionPlanes(view, start, end))
        return;
    // Into the primitive the view keeps open: the ground pass draws its faces' shadows there.
    view->BeginPrimitive(GL_LINES);
    view->Vertex(start.x, start.y, start.z);
    view->Vertex(end.x, end.y, end.z);
}

bool CEdge::CastsShadow(IModelView* view, CShadowVolumeBuilder* builder)
{
    const IRenderingOptions* options = view->GetRenderingOptions();
    const IEdgeDisplayOptions* display = DisplayOptionsOf(view);
    if (options && !options->GetXRay() && options->GetTransparencyEnabled() &&
        (!display || display->GetEdgeColorMode() == 0)) {
        const CMaterial* material = GetMaterialForView(view);
        if (material && material->IsTransparent() &&
            !(builder->transparentCanCast && material->GetTransparency() <= 0.3))
            return false;
    }
    const bool hiddenShown = options && options->IsHiddenGeometryShown();
    const bool hideSoft = !display || display->HidesSoftEdges();
    if (IsSelected() || hiddenShown || !hideSoft || !IsSoft())
        return true;
    return IsSilhouetteFor(builder->lightDirection);
}

bool CEdge::ClipToSectionPlanes(IModelView* view, CPoint3d& start, CPoint3d& end)
{
    if (!GetShadowSwitches().useClipPlanes)
        return true;
    const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    if (!planes || planes->IsEmpty())
        return true;
    return planes->ClipSegment(start, end);
}

void CEdge::AddShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    const CPoint3d start = m_start->GetPosition();
    const CPoint3d end = m_end->GetPosition();
    CPlane3d plane;
    CVector3d viewDirection;
    if (!CShadowVolumeBuilder::ComputeShadowSidePlane(start, end, *builder, plane, viewDirection))
        return;
    CPoint3d a = start;
    CPoint3d b = end;
    if (!ClipToSectionPlanes(view, a, b))
        return;
    // The thin volume is drawn in model coordinates, where one pixel's width is measured.
    CVector3d light = builder->lightDirection;
    CPlane3d extrusion = builder->extrusionPlane;
    const bool placed = view->HasElements();
    if (builder->forEveryEye) {
        // Its width and the way it turns follow the eye: the view draws it each frame.
        if (placed) {
            const CTransform3d t = view->GetTransform();
            t.TransformPoint(a);
            t.TransformPoint(b);
        }
        if (builder->freeEdgeSegments)
            builder->freeEdgeSegments->emplace_back(a, b);
        return;
    }
    if (placed) {
        const CTransform3d t = view->GetTransform();
        t.TransformPoint(a);
        t.TransformPoint(b);
        t.TransformVector(viewDirection);
        t.TransformVector(light);
        t.TransformPlane(extrusion);
        view->PushTransform(view->GetInverseTransform(), true);
    }
    const double width = view->PixelsToModel(1, a + (b - a) * 0.5);
    const CUnitVector3d unitLight(light);
    CShadowVolumeBuilder::DrawFreeEdgeVolume(view, a, b, viewDirection, unitLight, extrusion, width);
    if (placed)
        view->PopTransform(true);
}

void CEdge::AddShadowVolumeDirect(IModelView* view, CShadowVolumeBuilder* builder)
{
    CPoint3d a = m_start->GetPosition();
    CPoint3d b = m_end->GetPosition();
    if (!ClipToSectionPlanes(view, a, b))
        return;
    const bool placed = view->HasElements();
    if (placed) {
        const CTransform3d t = view->GetTransform();
        t.TransformPoint(a);
        t.TransformPoint(b);
    }
    if (builder->compiling) {
        // A display list cannot hold a volume whose width follows the view: the segment is
        // drawn again every frame from the shadow settings.
        if (builder->shadowSettings)
            builder->shadowSettings->GetEdgeSegments().emplace_back(a, b);
        return;
    }
    if (placed)
        view->PushTransform(view->GetInverseTransform(), true);
    const CUnitVector3d light(builder->worldLightDirection);
    CShadowVolumeBuilder::ExtrudeEdgePrism(a, b, light, builder->worldExtrusionPlane,
                                           view->PixelsToModel(1, a + (b - a) * 0.5));
    if (placed)
        view->PopTransform(true);
}
