// The face's part in sun shadows: which faces cast (the shadow class the component stores in
// the face's flags for each pass), the face flattened for the ground pass, and the face's
// volume in the stencil pass: the sides swept from its silhouette segments onto the extrusion
// plane, the caps where the pass needs them, the count of volumes the eye stands in, and, on a
// smooth surface, the part of the face between its silhouette edge and the light terminator
// taken out of (or put into) the face's own shadow.

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/Material.h"
#include "geometry/Tolerance.h"
#include "platform/wgl/GLStateScope.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceOpenings.h"
#include "topology/FacePolygon.h"
#include "topology/Loop.h"
#include "topology/SectionPlaneStack.h"
#include "topology/ShadowVolumeBuilder.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

constexpr uint32_t kShadowClassBits = 0x7u << 10;

enum ShadowClass : int { kNoShadow = 0, kXRayShadow = 1, kOpaqueShadow = 2, kCappedShadow = 3 };

// The section planes that cut shadows, or null when none are active or the switch is off.
const CSectionPlaneStack* ShadowClipPlanes(IModelView* view)
{
    if (!GetShadowSwitches().useClipPlanes)
        return nullptr;
    const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    return planes && !planes->IsEmpty() ? planes : nullptr;
}

bool SamePlaneEitherWay(const CPlane3d& p, const CPlane3d& q)
{
    auto same = [](const CPlane3d& a, const CPlane3d& b) {
        return std::abs(a.a - b.a) <= 0.001 && std::abs(a.b - b.b) <= 0.001 && std::abs(a.c - b.c) <= 0.001 &&
               std::abs(a.d - b.d) <= 0.001;
    };
    CPlane3d reversed = q;
    reversed.Reverse();
    return same(p, q) || same(p, reversed);
}

// Draws the polygon flattened onto the plane along the light, as the far cap of a volume.
void DrawProjected(CFacePolygon& polygon, const CPlane3d& plane, const CVector3d& towardsPlane, bool reverse)
{
    double m[16];
    CShadowVolumeBuilder::MakePlanarShadowMatrix(plane, towardsPlane, false, m);
    glPushMatrix();
    glMultMatrixd(m);
    polygon.Draw(reverse);
    glPopMatrix();
}

// Whether no edge of the face's loops owes it a side: every edge use has an edge, and every one
// of those edges counted 0 for this light. A ring that does not close is left to the polygon.
bool NoEdgeOwesASide(const CFace& face)
{
    for (int i = 0; i < face.GetLoopCount(); ++i) {
        const CLoop* loop = face.GetLoop(i);
        const CEdgeUse* first = loop ? loop->GetFirstEdgeUse() : nullptr;
        const CEdgeUse* use = first;
        for (int guard = 0; use && guard < 65536; ++guard) {
            const CEdge* edge = use->GetEdge();
            if (!edge || edge->GetSilhouetteCount() != 0)
                return false;
            use = use->GetNext();
            if (use == first)
                break;
        }
        if (use != first)
            return false;
    }
    return true;
}

// Where the ray from the eye towards the sun meets the face's plane inside its bounds, ahead of
// the eye: the one point of the face the eye's volumes are counted at.
bool MeetsEyeSunRay(const CFace& face, const CShadowVolumeBuilder& builder, CPoint3d& at)
{
    const CRay3d ray = builder.MakeEyeSunRay();
    CPoint3d boxPoint;
    int boxFace = 0;
    double t = 0.0;
    if (!ray.IntersectBox(face.GetCachedBounds(), boxPoint, boxFace))
        return false;
    if (!face.GetPlane().IntersectRay(ray, t) || t <= 0.0)
        return false;
    at = ray.GetPointAt(t);
    return true;
}

// Whether no component is glued to the face: the walk found none in its component, or the face
// drives no relationship.
bool IsUnglued(const CFace& face, const CShadowVolumeBuilder& builder)
{
    if (builder.unglued && face.GetParent() == builder.unglued)
        return true;
    std::vector<CEntity*> drivers;
    return face.GetRelationshipsAsDriver(drivers) == 0;
}

// Neither lying in the ground nor edge-on to the light.
bool CastsOnGround(const CPlane3d& plane, const CShadowVolumeBuilder& builder)
{
    return !SamePlaneEitherWay(plane, builder.groundPlane) &&
           std::abs(builder.lightDirection.Dot(plane.GetNormal())) >= 0.001;
}

// The ground shadow of a face of three or four corners, told from its own corners when the face
// polygon would come out of the ground clip as it went in or empty. Empty when no corner lies
// clearly above the ground. Drawn from the corners (those the polygon would draw, in its order
// and its primitive) when the face is one convex loop without openings, every corner clearly
// above the ground and no two in a row the same. Any other face needs its polygon. Without a
// view the openings are not asked for: a face glued to a component, which may cut it open, needs
// its polygon.
CFace::GroundShadow UncutPlanarShadow(const CFace& face, IModelView* view,
                                      const CShadowVolumeBuilder& builder, CPoint3d (&corners)[4], int& count)
{
    using GroundShadow = CFace::GroundShadow;
    const CPlane3d& ground = builder.groundPlane;
    const CLoop* loop = face.GetLoopCount() > 0 ? face.GetLoop(0) : nullptr;
    count = loop ? loop->GetEdgeUseCount() : 0;
    if (count != 3 && count != 4)
        return GroundShadow::kNeedsPolygon;
    int above = 0;
    const CEdgeUse* use = loop->GetFirstEdgeUse();
    for (int i = 0; i < count; ++i, use = use->GetNext()) {
        const CVertex* vertex = use ? use->GetStartVertex() : nullptr;
        if (!vertex)
            return GroundShadow::kNeedsPolygon;
        corners[i] = vertex->GetPosition();
        above += ground.SignedDistance(corners[i]) >= orbisk::geometry::kGeomTolerance ? 1 : 0;
    }
    // The clip keeps nothing of a polygon whose outer loop has no point in front.
    if (above == 0)
        return GroundShadow::kNothing;
    if (above < count || face.GetLoopCount() != 1 || !loop->IsConvex())
        return GroundShadow::kNeedsPolygon;
    for (int i = 0; i < count; ++i)
        if (corners[i].IsEqual(corners[(i + count - 1) % count], orbisk::geometry::kGeomTolerance))
            return GroundShadow::kNeedsPolygon;
    if (IsUnglued(face, builder))
        return GroundShadow::kDrawn;
    if (!view)
        return GroundShadow::kNeedsPolygon;
    const std::unique_ptr<CEnumOpeningLoop> openings(face.NewOpeningEnumerator(view));
    return openings && openings->GetCount() > 0 ? GroundShadow::kNeedsPolygon : GroundShadow::kDrawn;
}

// Into the primitive the view keeps open, so that the faces of a surface make one primitive
// rather than a polygon and a primitive each.
void DrawCorners(IModelView* view, const CPoint3d (&corners)[4], int count)
{
    view->BeginPrimitive(count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < count; ++i)
        view->Vertex(corners[i].x, corners[i].y, corners[i].z);
}

}  // namespace

void CFace::StoreShadowClass(int shadowClass)
{
    m_flags = (m_flags & ~(kShadowClassBits | CFace::kTerminatorBits)) | ((static_cast<uint32_t>(shadowClass) & 0x7u) << 10);
}

int CFace::GetShadowClass(IModelView* view, CShadowVolumeBuilder* builder, bool sideBySide)
{
    if (!view || !builder || !IsVisible(view) || !(m_flags & kCastsShadows))
        return kNoShadow;
    if (const CSectionPlaneStack* planes = ShadowClipPlanes(view)) {
        if (sideBySide)
            return kShadowClassUnknown;
        if (planes->GetCoplanarMask(m_plane))
            return kNoShadow;
        CFacePolygon outer(this, view, true);
        if (!planes->ClipPolygon(outer))
            return kNoShadow;
    }
    const IRenderingOptions* options = view->GetRenderingOptions();
    if (options && options->GetXRay())
        return kXRayShadow;
    if (builder->insideFaceCamera && GetShadowSwitches().fixFaceMeShadows)
        return kCappedShadow;

    const bool litFront = builder->lightDirection.Dot(m_plane.GetNormal()) < 0.0;
    const CMaterial* material = GetSideMaterial(view, litFront, nullptr);
    if (!material)
        return kOpaqueShadow;
    // A texture's image is decoded when first asked for.
    if (sideBySide && material->HasTextureImage())
        return kShadowClassUnknown;
    if (options && options->GetTransparencyEnabled() && material->IsTransparent()) {
        if (!builder->transparentCanCast)
            return kNoShadow;
        return material->UsesTransparency() && material->GetTransparency() > 0.3 ? kNoShadow : kCappedShadow;
    }
    if (!material->IsOpaque())
        return kNoShadow;
    return material->HasTransparentPart() ? kCappedShadow : kOpaqueShadow;
}

void CFace::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder)
        return;
    const int shadowClass = GetStoredShadowClass();
    if (shadowClass == kNoShadow)
        return;
    if (!builder->volumeMode) {
        DrawPlanarShadow(view, builder);
        return;
    }
    if (shadowClass == kXRayShadow)
        return;
    if (GetShadowSwitches().singlePassVolumes)
        DrawShadowVolumeSides(view, builder);
    else
        DrawShadowVolumeQuads(view, builder);
    if (GetTerminatorClass() != CShadowVolumeBuilder::kNoTerminator)
        DrawTerminatorCorrection(view, builder);
}

void CFace::DrawTerminatorCorrection(IModelView* view, CShadowVolumeBuilder* builder)
{
    // The volumes shadow the face from its silhouette edge on, while its smooth shading turns
    // dark only at the terminator: the part between them is counted out of the face's own
    // volumes (a face turned from the light) or into one (a lit face), so the shadow's edge
    // on the surface moves with the shading instead of jumping from face to face.
    const int terminatorClass = GetTerminatorClass();
    const bool lightPart = terminatorClass != CShadowVolumeBuilder::kTerminatorLit;
    CPoint3d start;
    CPoint3d end;
    CVector3d towardsDark;
    const int found = CShadowVolumeBuilder::ComputeTerminatorSegment(this, m_plane, builder->lightDirection,
                                                                     GetNormalCache(), start, end, towardsDark);
    const int whole = lightPart ? CShadowVolumeBuilder::kAllNormalsAgainst : CShadowVolumeBuilder::kAllNormalsAlong;
    if (found != CShadowVolumeBuilder::kTerminatorCrosses && found != whole)
        return;
    const CSectionPlaneStack* planes = ShadowClipPlanes(view);
    CFacePolygon polygon(this, view, false);
    if (planes && !planes->ClipPolygon(polygon))
        return;
    if (found == CShadowVolumeBuilder::kTerminatorCrosses &&
        !polygon.ClipToPlane(CPlane3d(start, CUnitVector3d(lightPart ? -towardsDark : towardsDark))))
        return;
    // A closed solid's silhouette is swept once; elsewhere a face turned from the light seen
    // from its front lies in its own volume and in its lit neighbour's.
    const int layers =
        terminatorClass == CShadowVolumeBuilder::kTerminatorTurnedAway && IsFrontFacing(view) ? 2 : 1;

    view->EndPrimitive();
    // The volumes drawn after it keep the pass's stencil operation and polygon offset.
    const CGLStateScope state(GL_STENCIL_BUFFER_BIT | GL_POLYGON_BIT);
    // Drawn on the face itself, pulled towards the eye so that only the face's own pixels
    // take the count, whichever way the volumes are counted.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glStencilOp(GL_KEEP, GL_KEEP, lightPart ? GL_DECR : GL_INCR);
    for (int i = 0; i < layers; ++i)
        polygon.Draw(false);
}

CFace::GroundShadow CFace::GetPlainGroundShadow(const CShadowVolumeBuilder& builder, CPoint3d (&corners)[4],
                                                int& count) const
{
    if (GetStoredShadowClass() == kNoShadow || !CastsOnGround(m_plane, builder))
        return GroundShadow::kNothing;
    return UncutPlanarShadow(*this, nullptr, builder, corners, count);
}

void CFace::DrawPlanarShadow(IModelView* view, CShadowVolumeBuilder* builder)
{
    const CPlane3d& ground = builder->groundPlane;
    if (!CastsOnGround(m_plane, *builder))
        return;
    const CSectionPlaneStack* planes = ShadowClipPlanes(view);
    if (planes && planes->GetCoplanarMask(m_plane))
        return;
    // A face told from its corners needs no box: what lies wholly under the ground has been
    // found empty, and the one drawn has every corner above it.
    if (!planes) {
        CPoint3d corners[4];
        int count = 0;
        const GroundShadow uncut = UncutPlanarShadow(*this, view, *builder, corners, count);
        if (uncut == GroundShadow::kDrawn)
            DrawCorners(view, corners, count);
        if (uncut != GroundShadow::kNeedsPolygon)
            return;
    }
    if (ground.TestBoxSide(GetCachedBounds()))
        return;
    CFacePolygon polygon(this, view, false);
    if (!polygon.ClipToPlane(ground))
        return;
    if (planes && !planes->ClipPolygon(polygon))
        return;
    // Through the view, which may be recording the ground shadows rather than drawing them.
    polygon.Draw(false, view);
}

void CFace::DrawShadowVolumeSides(IModelView* view, CShadowVolumeBuilder* builder)
{
    const CVector3d normal = m_plane.GetNormal();
    const double d = builder->lightDirection.Dot(normal);
    const CSectionPlaneStack* planes = ShadowClipPlanes(view);
    if (planes && planes->GetCoplanarMask(m_plane))
        return;
    // Most faces of a large surface lie inside it, where no edge owes a side: unless the face is
    // cut, capped, cut open by glued components (whose openings' sides belong to no edge) or met
    // by the eye's ray to the sun while the eye's volumes are counted, it has nothing to draw
    // and its polygon is not made.
    CPoint3d eyeSunPoint;
    const bool plain = !planes && !builder->depthFail && GetStoredShadowClass() != kCappedShadow;
    if (plain && NoEdgeOwesASide(*this) && IsUnglued(*this, *builder) &&
        !(builder->countEyeVolumes && MeetsEyeSunRay(*this, *builder, eyeSunPoint)))
        return;
    CFacePolygon polygon(this, view, false);
    if (planes && !planes->ClipPolygon(polygon))
        return;

    const bool lit = d < 0.0;
    const bool closedSolid = builder->IsClosedSolidOptimized();
    // GL's facing turns with the winding under a mirroring placement; the counts do not.
    const bool mirrored = builder->forEveryEye && view->HasElements() && view->GetTransform().IsMirrored();
    for (int loop = 0; loop < polygon.GetLoopCount(); ++loop) {
        for (int i = 0; i < polygon.GetLoopVertexCount(loop); ++i) {
            CPoint3d start;
            CPoint3d end;
            CEdge* edge = nullptr;
            polygon.GetLoopSegment(loop, i, start, end, edge);
            bool front = false;
            // Whether the plane the side's orientation was taken against has the normal
            // light x (end - start), the way the quad from start to end faces.
            bool alongSide = true;
            if (edge) {
                // The edges counted the faces beside them for this light: a side is drawn for
                // each face the silhouette still owes one, in the count's orientation.
                const int16_t count = edge->GetSilhouetteCount();
                if (count == 0)
                    continue;
                front = count > 0;
                edge->SetSilhouetteCount(closedSolid ? 0 : static_cast<int16_t>(count > 0 ? count - 1 : count + 1));
                if (builder->forEveryEye && edge->GetStart() && edge->GetEnd()) {
                    const CVector3d run = edge->GetEnd()->GetPosition() - edge->GetStart()->GetPosition();
                    alongSide = (end - start).Dot(run) > 0.0;
                }
            } else {
                CPlane3d side;
                CVector3d viewDirection;
                if (!CShadowVolumeBuilder::ComputeShadowSidePlane(start, end, *builder, side, viewDirection))
                    continue;
                front = side.GetNormal().Dot(normal.Cross(end - start)) > 0.0;
            }
            CShadowQuad quad;
            if (builder->forEveryEye) {
                // The orientation is front for the eyes on the negative side of the plane it was
                // taken against and back for the others: the side turns its front that way.
                quad.SetReversed((front == alongSide) != mirrored);
            } else {
                builder->SetStencilOp(front);
                quad.SetReversed(!lit);
            }
            if (CShadowVolumeBuilder::MakeShadowQuad(start, end, builder->lightDirection, builder->extrusionPlane,
                                                     quad))
                quad.Draw(view);
        }
    }
    view->EndPrimitive();

    if (builder->forEveryEye && GetStoredShadowClass() == kCappedShadow) {
        // The near cap counts as a front face for the eyes on its lit side.
        polygon.Draw(!lit != mirrored);
    } else if (builder->depthFail || GetStoredShadowClass() == kCappedShadow) {
        const bool nearFront = IsFrontFacing(view) ? lit : !lit;
        builder->SetStencilOp(nearFront);
        polygon.Draw(false);
        if (builder->depthFail) {
            // The far cap lies on the extrusion plane and faces down it, away from the volume:
            // it turns its front to an eye that looks along the plane's normal.
            const bool farFront = builder->eyeRay.direction.Dot(builder->extrusionPlane.GetNormal()) > 0.0;
            builder->SetStencilOp(farFront);
            DrawProjected(polygon, builder->extrusionPlane, -CVector3d(builder->lightDirection), false);
        }
    }

    if (builder->countEyeVolumes && MeetsEyeSunRay(*this, *builder, eyeSunPoint) &&
        polygon.ContainsPoint(eyeSunPoint))
        ++builder->eyeVolumeCount;
}

void CFace::DrawShadowVolumeQuads(IModelView* view, CShadowVolumeBuilder* builder)
{
    const CVector3d normal = m_plane.GetNormal();
    const CVector3d light = builder->lightDirection;
    const double d = light.Dot(normal);
    if (d == 0.0)
        return;
    const bool mirrored = view->HasElements() && view->GetTransform().IsMirrored();
    const CSectionPlaneStack* planes = ShadowClipPlanes(view);
    CFacePolygon polygon(this, view, false);
    if (planes && !planes->ClipPolygon(polygon))
        return;

    const bool flip = (d > 0.0) != mirrored;
    const bool closedSolid = builder->IsClosedSolidOptimized();
    const CPlane3d& far = builder->extrusionPlane;
    view->BeginPrimitive(GL_QUADS);
    for (int loop = 0; loop < polygon.GetLoopCount(); ++loop) {
        for (int i = 0; i < polygon.GetLoopVertexCount(loop); ++i) {
            CPoint3d start;
            CPoint3d end;
            CEdge* edge = nullptr;
            polygon.GetLoopSegment(loop, i, start, end, edge);
            if (edge) {
                // As the sides of a single pass: each face the count still owes a side draws
                // one, whichever way its loop runs the edge (its own winding turns the side to
                // its own volume), and a closed solid's silhouette is swept once.
                const int16_t c = edge->GetSilhouetteCount();
                if (c == 0)
                    continue;
                edge->SetSilhouetteCount(closedSolid ? 0 : static_cast<int16_t>(c > 0 ? c - 1 : c + 1));
            }
            if (flip)
                std::swap(start, end);
            CPoint3d startFar;
            CPoint3d endFar;
            if (!far.IntersectLine(start, builder->lightDirection, startFar) ||
                !far.IntersectLine(end, builder->lightDirection, endFar))
                continue;
            for (const CPoint3d& p : {end, start, startFar, endFar})
                view->Vertex(p.x, p.y, p.z);
        }
    }
    view->EndPrimitive();
    // Culling tells the faces of a closed volume apart by their winding: both caps turn their
    // front out of the volume, the near one as the face itself, the far one flattened onto the
    // extrusion plane, seen from below.
    if (GetStoredShadowClass() == kCappedShadow || builder->depthFail)
        polygon.Draw(d > 0.0);
    if (builder->depthFail)
        DrawProjected(polygon, far, -CVector3d(light), d < 0.0);
}
