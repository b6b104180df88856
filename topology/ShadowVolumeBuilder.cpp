/*
 * Sets up one sun-shadow pass record and supplies the geometry it is drawn with, plus CShadowQuad
 * and the process-wide switches. The constructor copies switch values and the current clip-plane
 * suppression. Begin or BeginGroundShadows then fills in the light, eye and flags from the shadow
 * settings and the camera, and End restores the saved suppression. Begin also chooses depth fail
 * or eye-volume counting, by whether the eye-to-sun ray meets the model's bounds, and places the
 * extrusion plane below everything. Transform moves the element-space fields into a child's
 * coordinates, while the world fields keep their values. The side quads and edge prisms come from
 * sweeping points along the light onto a plane.
 */
#include "topology/ShadowVolumeBuilder.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "database/DrawingElement.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "geometry/BoundingBox3d.h"
#include "image/ImageRep.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewDefinition.h"
#include "topology/SectionPlaneStack.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

// A function-local static: one instance for the process, built on the first call and shared by
// every builder.
CShadowSwitches& GetShadowSwitches()
{
    static CShadowSwitches switches;
    return switches;
}

namespace {

// Where the ray from p along direction meets the plane; false when they are (nearly) parallel.
bool SweepOntoPlane(const CPoint3d& p, const CVector3d& direction, const CPlane3d& plane, CPoint3d& out)
{
    // t is the signed distance divided by how fast the ray closes on the plane. Example: for plane
    // z = 0 with normal (0, 0, 1), p (0, 0, 5) and direction (0, 0, -1) give along -1, t = 5 and
    // out (0, 0, 0). direction need not be unit, so the 1e-6 cutoff scales with its length.
    const double along = plane.GetNormal().Dot(direction);
    if (std::abs(along) < 1e-6)
        return false;
    const double t = -plane.SignedDistance(p) / along;
    out = p + direction * t;
    return true;
}

// Polygon offset would pull a one-pixel volume off its edge; it is put back afterwards.
class PolygonOffsetOff {
public:
    PolygonOffsetOff() { glDisable(GL_POLYGON_OFFSET_FILL); }

private:
    // Members are built before the constructor body runs, so this scope takes the polygon state
    // before glDisable changes it.
    CGLStateScope m_state{GL_POLYGON_BIT};
};

struct PrismCorners {
    CPoint3d near[4];
    CPoint3d far[4];
};

PrismCorners MakePrismCorners(const CPoint3d& a, const CPoint3d& b, const CVector3d& light, const CPlane3d& plane,
                              double halfWidth)
{
    const CVector3d e = CUnitVector3d(a, b);
    // off is perpendicular to both the light and the edge, so the near corners lie halfWidth
    // either side of the edge as seen along the light.
    CVector3d off = CUnitVector3d(light.Cross(e));
    off *= halfWidth;
    PrismCorners c;
    c.near[0] = a + off;
    c.near[1] = a - off;
    c.near[2] = b + off;
    c.near[3] = b - off;
    // The plane is never parallel to the light: shadow passes run only with the sun up.
    for (int i = 0; i < 4; ++i) {
        // far starts as a copy of near, so a corner whose sweep misses the plane stays where it
        // is.
        c.far[i] = c.near[i];
        SweepOntoPlane(c.near[i], light, plane, c.far[i]);
    }
    return c;
}

// p1, p1', p3, p3', p4, p4', p2, p2', p1, p1' as indices into the corners (p1..p4 = 0, 2, 3, 1
// of near/far in the order a+off, a-off, b+off, b-off).
constexpr int kSideOrder[5] = {0, 2, 3, 1, 0};

}  // namespace

// ----------------------------------------------------------------------------------------------
// CShadowQuad

void CShadowQuad::AddPoint(const CPoint3d& point)
{
    // A fifth point is dropped. Only the last point is compared, so a point equal to an earlier
    // one is still added.
    if (count >= 4)
        return;
    if (count > 0) {
        const CPoint3d& last = points[count - 1];
        // The per-axis 0.001 box is a cheap first test, and the squared length below 1e-6 then
        // means within 0.001. Example: when MakeShadowQuad's a lies on the plane, a' repeats a and
        // is skipped, which leaves a triangle.
        const bool close = std::abs(last.x - point.x) <= 0.001 && std::abs(last.y - point.y) <= 0.001 &&
                           std::abs(last.z - point.z) <= 0.001;
        if (close && (last - point).LengthSquared() < 1e-6)
            return;
    }
    points[count++] = point;
}

void CShadowQuad::Draw(IModelView* view) const
{
    if (count < 3)
        return;
    view->BeginPrimitive(count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < count; ++i) {
        // Walking the points last to first flips the winding, which changes the side GL treats as
        // front.
        const CPoint3d& p = points[reversed ? count - 1 - i : i];
        view->Vertex(p.x, p.y, p.z);
    }
    view->EndPrimitive();
}

// ----------------------------------------------------------------------------------------------
// Set-up

CShadowVolumeBuilder::CShadowVolumeBuilder()
{
    // Switches are copied when the builder is made, so later menu changes do not reach it. End
    // restores the saved suppression.
    const CShadowSwitches& switches = GetShadowSwitches();
    eliminateNonProfileEdges = switches.eliminateNonProfileEdges;
    transparentCanCast = switches.transparentCanCast;
    savedClipSuppression = CSectionPlaneStack::GetClipPlanesSuppressed();
}

void CShadowVolumeBuilder::FillFromView(IModelView* view)
{
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    const CCamera& camera = definition->GetCamera();
    eyeRay = CRay3d(camera.GetEye(), camera.GetDirection());
    perspective = camera.IsPerspective();
    nearDistance = definition->GetNear();
}

void CShadowVolumeBuilder::Begin(IModelView* view, CShadowInfo* shadows, bool stencilAvailable, bool xRay,
                                 bool eyeAboveGround)
{
    shadowSettings = shadows;
    if (!shadows)
        return;
    // Without volumes Begin stops here, and the extrusion plane keeps its default of z = 0.
    volumeMode = shadows->GetOnFaces() && stencilAvailable && !xRay;
    lightDirection = -shadows->GetSunDirection();
    worldLightDirection = lightDirection;
    edgesCast = shadows->GetFromEdges();
    FillFromView(view);
    if (!volumeMode)
        return;

    CBoundingBox3d box;
    IModelContext* model = view ? view->GetModelContext() : nullptr;
    if (auto* root = As<CDrawingElement>(model ? model->GetRootComponent() : nullptr))
        box = root->GetBounds();
    bool hit = false;
    if (!box.IsEmpty()) {
        CPoint3d point;
        int face = 0;
        // If the eye-to-sun ray meets the model's bounds, the eye may stand in shadow. An empty
        // box counts as no hit.
        hit = MakeEyeSunRay().IntersectBox(box, point, face);
    }
    // kAlways and kWhenInside choose depth fail and leave countEyeVolumes false. Any other value,
    // kNever included, keeps depth pass and counts the eye's volumes only on a hit.
    switch (GetShadowSwitches().carmackReverse) {
    case CShadowSwitches::kAlways: depthFail = true; break;
    case CShadowSwitches::kWhenInside: depthFail = hit; break;
    default: countEyeVolumes = hit; break;
    }
    if (depthFail)
        CSectionPlaneStack::SetClipPlanesSuppressed(true);

    // Every volume ends one unit below the ground, the model's lowest point and, with the
    // camera under the ground, the eye: nothing needs clipping against it.
    double low = !box.IsEmpty() && box.GetMin().z < 0.0 ? box.GetMin().z : 0.0;
    if (!eyeAboveGround && eyeRay.origin.z < low)
        low = eyeRay.origin.z;
    // Example: a box minimum z of -3 and an eye at z -10 below the ground give low -10 and a plane
    // at z = -11. A box wholly above zero with the eye above gives z = -1.
    extrusionPlane = CPlane3d(CPoint3d(0.0, 0.0, low - 1.0), CUnitVector3d::ZAxis());
    worldExtrusionPlane = extrusionPlane;
}

void CShadowVolumeBuilder::BeginGroundShadows(IModelView* view, CShadowInfo* shadows, bool xRay)
{
    shadowSettings = shadows;
    if (!shadows)
        return;
    lightDirection = -shadows->GetSunDirection();
    worldLightDirection = lightDirection;
    groundShadowsWanted = shadows->GetOnGround() || (shadows->GetShadowsShown() && xRay);
    edgesCast = shadows->GetFromEdges();
    FillFromView(view);
}

void CShadowVolumeBuilder::End()
{
    CSectionPlaneStack::SetClipPlanesSuppressed(savedClipSuppression);
}

CRay3d CShadowVolumeBuilder::MakeEyeSunRay() const
{
    return CRay3d(eyeRay.origin, -lightDirection);
}

bool CShadowVolumeBuilder::IsClosedSolidOptimized() const
{
    return componentOptimisation && GetShadowSwitches().optimizeComponents;
}

void CShadowVolumeBuilder::Transform(const CTransform3d& t)
{
    // The transform may scale, so the light is normalised again. Both world fields are left
    // untouched.
    t.TransformUnitVector(lightDirection);
    lightDirection = CUnitVector3d(CVector3d(lightDirection));
    t.TransformPlane(groundPlane);
    t.TransformPlane(extrusionPlane);
    eyeRay.Transform(t);
}

// ----------------------------------------------------------------------------------------------
// Geometry

void CShadowVolumeBuilder::SetStencilOp(bool frontFacing) const
{
    // glStencilOp takes the stencil-fail, depth-fail and depth-pass actions. In depth-fail mode
    // the count changes where the volume face is hidden: front faces count down and back faces up.
    // In depth-pass mode it changes where the face is visible: front faces count up and back faces
    // down.
    if (depthFail)
        glStencilOp(GL_KEEP, frontFacing ? GL_DECR : GL_INCR, GL_KEEP);
    else
        glStencilOp(GL_KEEP, GL_KEEP, frontFacing ? GL_INCR : GL_DECR);
}

bool CShadowVolumeBuilder::ComputeShadowSidePlane(const CPoint3d& a, const CPoint3d& b,
                                                  const CShadowVolumeBuilder& builder, CPlane3d& plane,
                                                  CVector3d& viewDirection)
{
    const CUnitVector3d e(a, b);
    const CUnitVector3d& light = builder.lightDirection;
    if (!e.IsNonZero() || e.IsParallelTo(light))
        return false;
    plane = CPlane3d(a, CUnitVector3d(light.Cross(e)));
    if (builder.forEveryEye)
        return true;
    if (builder.perspective) {
        const CPoint3d mid = a + (b - a) * 0.5;
        viewDirection = CUnitVector3d(builder.eyeRay.origin, mid);
        // An eye within 0.001 of the plane sees the side edge-on, so no facing can be chosen.
        const double s = plane.SignedDistance(builder.eyeRay.origin);
        if (std::abs(s) < 0.001)
            return false;
        if (s > 0.0)
            plane.Reverse();
        return true;
    }
    viewDirection = builder.eyeRay.direction;
    if (builder.eyeRay.direction.IsParallelTo(light))
        return false;
    // With the normal turned along the view direction, the eye, looking along it, lies on the
    // negative side.
    if (plane.GetNormal().Dot(viewDirection) < 0.0)
        plane.Reverse();
    return true;
}

bool CShadowVolumeBuilder::MakeShadowQuad(const CPoint3d& a, const CPoint3d& b, const CUnitVector3d& direction,
                                          const CPlane3d& plane, CShadowQuad& quad)
{
    CPoint3d a2;
    CPoint3d b2;
    // Both sweeps are tried before any point is added, so a failure leaves the quad unchanged.
    if (!SweepOntoPlane(a, direction, plane, a2) || !SweepOntoPlane(b, direction, plane, b2))
        return false;
    quad.AddPoint(a);
    quad.AddPoint(a2);
    quad.AddPoint(b2);
    quad.AddPoint(b);
    return true;
}

void CShadowVolumeBuilder::ExtrudeSilhouetteEdge(IModelView* view, CPoint3d a, CPoint3d b,
                                                 const CVector3d& viewDirection, const CUnitVector3d& lightDirection,
                                                 const CPlane3d& plane, double halfWidth)
{
    // The edge runs so that its thin volume turns its front towards the eye.
    const CVector3d e = CUnitVector3d(a, b);
    const CVector3d c = CUnitVector3d(lightDirection.Cross(viewDirection));
    if (e.Dot(c) < 0.0)
        std::swap(a, b);
    // The strip draws the sides, and the far end is left open.
    const PrismCorners k = MakePrismCorners(a, b, lightDirection, plane, halfWidth);
    PolygonOffsetOff offsetOff;
    view->BeginPrimitive(GL_QUADS);
    for (int i : {0, 2, 3, 1})
        view->Vertex(k.near[i].x, k.near[i].y, k.near[i].z);
    view->EndPrimitive();
    view->BeginPrimitive(GL_QUAD_STRIP);
    for (int i : kSideOrder) {
        view->Vertex(k.near[i].x, k.near[i].y, k.near[i].z);
        view->Vertex(k.far[i].x, k.far[i].y, k.far[i].z);
    }
    view->EndPrimitive();
}

void CShadowVolumeBuilder::DrawFreeEdgeVolume(IModelView* view, const CPoint3d& a, const CPoint3d& b,
                                              const CVector3d& viewDirection,
                                              const CUnitVector3d& lightDirection, const CPlane3d& plane,
                                              double halfWidth)
{
    // The volume is drawn twice. With back faces culled, front faces add 1 where depth passes;
    // with front faces culled, back faces take 1 away. Face culling is switched off at the end,
    // not restored.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    ExtrudeSilhouetteEdge(view, a, b, viewDirection, lightDirection, plane, halfWidth);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    ExtrudeSilhouetteEdge(view, a, b, viewDirection, lightDirection, plane, halfWidth);
    glDisable(GL_CULL_FACE);
}

void CShadowVolumeBuilder::ExtrudeEdgePrism(const CPoint3d& a, const CPoint3d& b, const CUnitVector3d& lightDirection,
                                            const CPlane3d& plane, double halfWidth)
{
    const PrismCorners k = MakePrismCorners(a, b, lightDirection, plane, halfWidth);
    PolygonOffsetOff offsetOff;
    glBegin(GL_QUADS);
    for (int i : {0, 2, 3, 1})
        glVertex3d(k.near[i].x, k.near[i].y, k.near[i].z);
    // The far cap lists its corners in the opposite turn from the near cap, so both caps face
    // outwards and the prism is closed.
    for (int i : {2, 0, 1, 3})
        glVertex3d(k.far[i].x, k.far[i].y, k.far[i].z);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int i : kSideOrder) {
        glVertex3d(k.near[i].x, k.near[i].y, k.near[i].z);
        glVertex3d(k.far[i].x, k.far[i].y, k.far[i].z);
    }
    glEnd();
}

void CShadowVolumeBuilder::MakePlanarShadowMatrix(const CPlane3d& plane, const CVector3d& light, bool isPoint,
                                                  double matrix[16])
{
    const double p[4] = {plane.a, plane.b, plane.c, plane.d};
    const double l[4] = {light.x, light.y, light.z, isPoint ? 1.0 : 0.0};
    // The matrix is (p.l) I - l p^T, stored column by column. For any point x, p.(Mx) = (p.l)(p.x)
    // - (p.l)(p.x) = 0, so the image lies on the plane.
    const double dot = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            matrix[column * 4 + row] = (row == column ? dot : 0.0) - l[row] * p[column];
}

bool CShadowVolumeBuilder::ClipSegmentAbovePlane(CPoint3d& a, CPoint3d& b, const CPlane3d& plane)
{
    const double va = plane.SignedDistance(a);
    const double vb = plane.SignedDistance(b);
    // Example: for plane z = 0 with a at z 2 and b at z -2, b is the low end. The sweep from a
    // towards b moves b to the midpoint, onto the plane itself rather than 0.001 above it.
    if (va >= 0.001 && vb >= 0.001)
        return true;
    if (va < 0.001 && vb < 0.001)
        return false;
    CPoint3d& low = va < 0.001 ? a : b;
    const CPoint3d& high = va < 0.001 ? b : a;
    CPoint3d crossing;
    if (SweepOntoPlane(high, low - high, plane, crossing))
        low = crossing;
    return true;
}

void CShadowVolumeBuilder::DrawEdgeSegmentVolumes(IModelView* view, const std::vector<Segment>& segments,
                                                  const CUnitVector3d& lightDirection, const CPlane3d& plane)
{
    for (const Segment& s : segments) {
        const CPoint3d mid = s.first + (s.second - s.first) * 0.5;
        // The half width is the model size of one pixel at the segment's midpoint, so under
        // perspective the distant segments get wider prisms in model units.
        ExtrudeEdgePrism(s.first, s.second, lightDirection, plane, view->PixelsToModel(1, mid));
    }
}

void CShadowVolumeBuilder::GetStencilSnapshotColor(int value, int reference, uint8_t rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    // Example: reference 0 and value 4 give green 4. Reference 127 and value 130 give red 135 - 24
    // = 111. A value 17 or more steps from the reference gives black.
    if (reference == 0) {
        rgb[value % 3] = static_cast<uint8_t>(value);
        return;
    }
    if (value == reference)
        rgb[1] = 127;
    else if (value > reference)
        rgb[0] = static_cast<uint8_t>(std::max(0, 135 - 8 * (value - reference)));
    else
        rgb[2] = static_cast<uint8_t>(std::max(0, 135 - 8 * (reference - value)));
}

void CShadowVolumeBuilder::SaveStencilSnapshot(const std::wstring& path, int reference)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Rows are rounded up to a multiple of 4 pixels, so a viewport 1021 wide is read 1024 wide.
    // Pack alignment 1 then makes each row exactly width bytes, one stencil byte per pixel.
    const int width = (viewport[2] + 3) / 4 * 4;
    const int height = viewport[3];
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> stencil(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    // The image stores blue, green, red.
    std::vector<uint8_t> pixels(stencil.size() * 3);
    for (size_t i = 0; i < stencil.size(); ++i) {
        uint8_t rgb[3];
        GetStencilSnapshotColor(stencil[i], reference, rgb);
        pixels[i * 3] = rgb[2];
        pixels[i * 3 + 1] = rgb[1];
        pixels[i * 3 + 2] = rgb[0];
    }
    orbisk::imageutils::ImageRep image;
    image.Create(width, height, orbisk::imageutils::kFormatRGB, 0, pixels.data());
    image.SaveFile(path);
}
