/*
 * Draws lines so that parts lying outside the camera's depth range still show, moved onto the near
 * or far plane instead of being cut away. CDepthRangePlanes, built from the view's camera and the
 * transform into local coordinates, splits a finite segment into at most three pieces.
 * FindInfiniteLinePieces clips an infinite line or ray in eye coordinates with CViewFrustumClip.
 * The clip is made once against all six frustum planes and once against the four side walls alone.
 * Local pieces are drawn with the view's own transform; flattened pieces are drawn in eye
 * coordinates under an identity model-view matrix. ArrowHeadStrokes adds arrow heads of a fixed
 * screen size.
 */
#include "view/Clipping.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/IModelView.h"
#include "geometry/Tolerance.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "settings/ViewDefinition.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::utils::CColor;

namespace {

// Where the drawn depth range ends, as fractions of the near and far clipping distances.
constexpr double kNearPlaneFactor = 1.0001;
// The near factor moves a point just beyond the near plane and this one just short of the far
// plane, so points placed on them stay inside the drawn range.
constexpr double kFarPlaneFactor = 0.9999;
// The limits of the frustum an infinite line is clipped to, in eye z.
constexpr double kNearLimitFactor = 1.0001;
constexpr double kFarLimitFactor = 0.9997;
// The squared library tolerance, which ContainsPoint allows outside the frustum.
constexpr double kFrustumTolerance = 1e-6;
constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Each stroke is this many pixels along the segment and this many across it, so at 45 degrees it
// is about 7.07 pixels long.
constexpr int kArrowPixels = 5;

}  // namespace

// -------------------------------------------------------------------------------------------
// Depth-range planes.

CDepthRangePlanes::CDepthRangePlanes(IModelView* view)
    : CDepthRangePlanes(*view->GetViewDefinition(), view->GetInverseTransform())
{}

// Everything is stored in local coordinates; the direction is renormalized because the transform
// may scale.
CDepthRangePlanes::CDepthRangePlanes(const CViewDefinition& definition, const CTransform3d& localFromModel)
{
    const CCamera& camera = definition.GetCamera();
    const CUnitVector3d modelDirection = camera.GetDirection();
    m_eye = localFromModel.MultiplyPoint(camera.GetEye());
    m_nearAxisPoint = localFromModel.MultiplyPoint(
        CPoint3d(camera.GetEye(), kNearPlaneFactor * definition.GetNear(), modelDirection));
    m_farAxisPoint = localFromModel.MultiplyPoint(
        CPoint3d(camera.GetEye(), kFarPlaneFactor * definition.GetFar(), modelDirection));
    m_direction = CUnitVector3d(localFromModel.MultiplyVector(modelDirection));
    // Divides out kNearPlaneFactor to get the plain near distance as DepthOf measures it;
    // SplitSegment derives its minimum depth from it.
    m_nearDistance = DepthOf(m_nearAxisPoint) / kNearPlaneFactor;
    m_perspective = camera.IsPerspective();
    m_near = CPlane3d(m_nearAxisPoint, m_direction);
    m_far = CPlane3d(m_farAxisPoint, m_direction);
}

// In parallel projection the point drops straight onto the plane. In perspective it moves along
// its line from the eye, so it keeps its place on the screen. A point at the eye, or a line
// parallel to the plane, gives the axis point.
CPoint3d CDepthRangePlanes::Project(const CPlane3d& plane, const CPoint3d& axisPoint, const CPoint3d& p) const
{
    if (!m_perspective)
        return plane.ProjectPoint(p);
    CRay3d fromEye;
    fromEye.SetThrough(m_eye, p);
    CPoint3d hit;
    if (!fromEye.direction.IsNonZero() || !fromEye.Intersect(plane, hit))
        return axisPoint;
    return hit;
}

// Where the line through a and b meets the plane; coincident ends or a failed intersection give
// the axis point.
CPoint3d CDepthRangePlanes::Clip(const CPlane3d& plane, const CPoint3d& axisPoint, const CPoint3d& a,
                                 const CPoint3d& b)
{
    CRay3d line;
    line.SetThrough(a, b);
    CPoint3d hit;
    if (!line.direction.IsNonZero() || !line.Intersect(plane, hit))
        return axisPoint;
    return hit;
}

// Because p is the deeper end, p before the near plane means q is too, so the listed cases cover
// every order. Pieces outside the range are projected onto the near or far plane; a segment
// shorter than the tolerance gives nothing.
std::vector<CSegment3d> CDepthRangePlanes::SplitSegment(const CPoint3d& a, const CPoint3d& b) const
{
    if (a.DistanceTo(b) < kGeomTolerance)
        return {};
    // P is the end farther along the view direction.
    const bool aIsFarther = DepthOf(a) >= DepthOf(b);
    const CPoint3d p = aIsFarther ? a : b;
    CPoint3d q = aIsFarther ? b : a;
    if (m_perspective) {
        // A point at or behind the eye would be projected through the eye onto the other side
        // of the picture. The part behind the eye is dropped, down to a point just in front of
        // it, whose projection runs off the picture in the direction the segment goes.
        const double minDepth = std::max(1e-3 * m_nearDistance, 1e-9);
        const double depthP = DepthOf(p);
        const double depthQ = DepthOf(q);
        // The deeper end is behind the eye, so the whole segment is.
        if (depthP <= minDepth)
            return {};
        // The fraction is how far from p toward q the depth falls to minDepth. Example: depths 10
        // and -2 with minDepth 0.001 give 9.999 / 12, about 0.833.
        if (depthQ < minDepth)
            q = CPoint3d(p, (depthP - minDepth) / (depthP - depthQ), q - p);
    }

    if (IsBeyondFarPlane(p)) {
        if (IsBeyondFarPlane(q))
            return {{ProjectToFarPlane(p), ProjectToFarPlane(q)}};
        const CPoint3d c = ClipToFarPlane(p, q);
        if (!IsBeforeNearPlane(q))
            return {{ProjectToFarPlane(p), c}, {c, q}};
        const CPoint3d c2 = ClipToNearPlane(p, q);
        return {{ProjectToFarPlane(p), c}, {c, c2}, {c2, ProjectToNearPlane(q)}};
    }
    if (IsBeforeNearPlane(p))
        return {{ProjectToNearPlane(p), ProjectToNearPlane(q)}};
    if (IsBeforeNearPlane(q)) {
        const CPoint3d c2 = ClipToNearPlane(p, q);
        return {{p, c2}, {c2, ProjectToNearPlane(q)}};
    }
    return {{p, q}};
}

// -------------------------------------------------------------------------------------------
// View frustum.

CViewFrustumClip::CViewFrustumClip() = default;

CViewFrustumClip::CViewFrustumClip(const CBoundingBox3d& box_, double focalDistance_, const CRay3d& ray_)
    : box(box_), focalDistance(focalDistance_), ray(ray_)
{}

// Eye coordinates with the camera looking down negative z. In perspective the box's x and y
// extents hold at the focal distance and grow with depth. Example: focal distance 2 and z = -4
// give s = 2, doubling the allowed range. Without depth, perspective rejects only points at or
// behind the eye, and parallel projection checks no z at all.
bool CViewFrustumClip::ContainsPoint(const CPoint3d& p, bool withDepth) const
{
    constexpr double t = kFrustumTolerance;
    const bool perspective = focalDistance != 0.0;
    if (withDepth) {
        if (p.z < box.z.min - t || p.z > box.z.max + t)
            return false;
    } else if (perspective && p.z >= 0.0) {
        return false;
    }
    const double s = perspective ? -p.z / focalDistance : 1.0;
    if (p.x < s * box.x.min - t || p.x > s * box.x.max + t)
        return false;
    return p.y >= s * box.y.min - t && p.y <= s * box.y.max + t;
}

namespace {

struct CFramePlane {
    CPlane3d plane;
    int face;
};

// Two hits of a line on the frustum's planes, told apart by more than the tolerance.
class CHitPair {
public:
    // A second hit within the tolerance of the first is dropped, as when the line passes through
    // an edge where two planes meet. Any third hit is ignored. The pair is kept in ascending t, so
    // index 0 is the entry.
    void Add(double t, int face)
    {
        if (m_count == 0) {
            m_t[0] = t, m_face[0] = face, m_count = 1;
        } else if (m_count == 1 && std::abs(t - m_t[0]) > kGeomTolerance) {
            m_t[1] = t, m_face[1] = face, m_count = 2;
            if (m_t[1] < m_t[0]) {
                std::swap(m_t[0], m_t[1]);
                std::swap(m_face[0], m_face[1]);
            }
        }
    }
    int Count() const { return m_count; }
    double T(int i) const { return m_t[i]; }
    int Face(int i) const { return m_face[i]; }

private:
    int m_count = 0;
    double m_t[2] = {0.0, 0.0};
    int m_face[2] = {0, 0};
};

}  // namespace

// The first pass finds the part inside the whole frustum. The second, on the side walls without
// depth, finds the part that projects inside the picture. The result is a bit set of
// kCrossesFrustum and kCrossesSideWalls, and 0 when neither holds. Outputs not reached stay 0.
int CViewFrustumClip::ClipRay()
{
    firstEntry = firstExit = secondEntry = secondExit = 0.0;
    firstEntryFace = firstExitFace = secondEntryFace = secondExitFace = 0;

    const double left = box.x.min, right = box.x.max, bottom = box.y.min, top = box.y.max;
    // Left, top, right, bottom, then near and far.
    CFramePlane planes[6];
    if (focalDistance != 0.0) {
        // Each side plane passes through the eye and two corners of the window at the focal depth.
        const double z = -focalDistance;
        const CPoint3d eye;
        const CPoint3d leftBottom(left, bottom, z), leftTop(left, top, z);
        const CPoint3d rightTop(right, top, z), rightBottom(right, bottom, z);
        planes[0] = {CPlane3d(eye, leftBottom, leftTop), kLeft};
        planes[1] = {CPlane3d(eye, leftTop, rightTop), kTop};
        planes[2] = {CPlane3d(eye, rightTop, rightBottom), kRight};
        planes[3] = {CPlane3d(eye, rightBottom, leftBottom), kBottom};
    } else {
        // The plane (1, 0, 0, -left) is x - left = 0, that is x = left.
        planes[0] = {CPlane3d(1, 0, 0, -left), kLeft};
        planes[1] = {CPlane3d(0, 1, 0, -top), kTop};
        planes[2] = {CPlane3d(1, 0, 0, -right), kRight};
        planes[3] = {CPlane3d(0, 1, 0, -bottom), kBottom};
    }
    // The box's larger z is the near limit, because depths along the view are negative.
    planes[4] = {CPlane3d(0, 0, 1, -box.z.max), kNear};
    planes[5] = {CPlane3d(0, 0, 1, -box.z.min), kFar};

    auto collect = [this](const CFramePlane* begin, const CFramePlane* end, bool withDepth) {
        CHitPair hits;
        // Planes are tried in order, and the search stops at two distinct hits.
        for (const CFramePlane* p = begin; p != end && hits.Count() < 2; ++p) {
            CPoint3d hit;
            if (ray.Intersect(p->plane, hit) && ContainsPoint(hit, withDepth))
                hits.Add(ray.GetParameter(hit), p->face);
        }
        return hits;
    };

    int result = 0;
    const CHitPair first = collect(planes, planes + 6, true);
    if (first.Count() == 2) {
        firstEntry = first.T(0), firstEntryFace = first.Face(0);
        firstExit = first.T(1), firstExitFace = first.Face(1);
        result |= kCrossesFrustum;
        if (firstEntryFace <= kTop && firstExitFace <= kTop)
            return result;
    }
    const CHitPair second = collect(planes, planes + 4, false);
    if (second.Count() >= 1) {
        secondEntry = second.T(0), secondEntryFace = second.Face(0);
        if (second.Count() == 2)
            secondExit = second.T(1), secondExitFace = second.Face(1);
        result |= kCrossesSideWalls;
    }
    return result;
}

// -------------------------------------------------------------------------------------------
// Infinite lines.

namespace {

// The line in eye coordinates, and how its points are moved onto a depth limit.
class CEyeLine {
public:
    CEyeLine(const CRay3d& ray, bool perspective, double farLimit)
        : m_ray(ray), m_perspective(perspective), m_farLimit(farLimit)
    {}

    // In perspective a point keeps its place on the screen; in parallel projection only its
    // depth changes.
    CPoint3d Flatten(const CPoint3d& p, double limit) const
    {
        // Perspective scales x and y with z, keeping x/z and y/z. Points at or behind the eye are
        // returned unchanged.
        if (!m_perspective)
            return CPoint3d(p.x, p.y, limit);
        if (p.z >= 0.0)
            return p;
        const double s = limit / p.z;
        return CPoint3d(p.x * s, p.y * s, limit);
    }
    // A parameter at infinity stands for the vanishing point on the far limit: where the line
    // from the eye in the direction the line runs off meets the far limit.
    CPoint3d FlattenedPointAt(double t, double limit) const
    {
        if (std::isfinite(t))
            return Flatten(m_ray.GetPointAt(t), limit);
        const CVector3d d = t > 0.0 ? CVector3d(m_ray.direction) : CVector3d(-m_ray.direction);
        if (!m_perspective || d.z >= 0.0)
            return Flatten(m_ray.origin, m_farLimit);
        // Example: direction (1, 0, -1) and far limit -100 give (100, 0, -100).
        return CPoint3d() + d * (m_farLimit / d.z);
    }

private:
    CRay3d m_ray;
    bool m_perspective;
    double m_farLimit;
};

}  // namespace

// The line runs through its origin and its point at parameter 1, both mapped to eye coordinates.
// The local pieces go back to local coordinates; the eye pieces stay in eye coordinates, flattened
// onto a depth limit. A degenerate view transform or a line of zero length gives no pieces.
CInfiniteLinePieces FindInfiniteLinePieces(const CViewDefinition& definition,
                                           const CTransform3d& modelFromLocal, const CLine3d& line,
                                           bool bothDirections)
{
    CInfiniteLinePieces pieces;
    const CCamera& camera = definition.GetCamera();
    CTransform3d view;
    const double focus = camera.GetViewTransform(view, true);
    if (focus < 1e-10)
        return pieces;
    const CTransform3d eyeFromLocal = view * modelFromLocal;
    const CTransform3d localFromEye = eyeFromLocal.Inverse();

    CRay3d ray;
    ray.SetThrough(eyeFromLocal.MultiplyPoint(line.origin), eyeFromLocal.MultiplyPoint(line.GetPointAt(1.0)));
    if (!ray.direction.IsNonZero())
        return pieces;
    const bool perspective = camera.IsPerspective();
    if (perspective && ray.origin.z > 0.0) {
        // Behind the eye: a ray running further back shows nothing; otherwise start just in
        // front of the eye.
        if (!bothDirections && ray.direction.z >= 0.0)
            return pieces;
        // A line nearly parallel to the eye plane never comes in front of the eye.
        if (std::abs(ray.direction.z) < 1e-6)
            return pieces;
        // Moves the origin to z = -kGeomTolerance. Example: origin z 3 and direction z -1 give the
        // parameter 3 + tolerance. Parameter 0, the start of a ray, now means this point.
        ray.origin = ray.GetPointAt((-kGeomTolerance - ray.origin.z) / ray.direction.z);
    }

    const double focalDistance = perspective ? focus : 0.0;
    // Negative because the camera looks down negative z.
    const double nearLimit = -kNearLimitFactor * definition.GetNear();
    const double farLimit = -kFarLimitFactor * definition.GetFar();
    double left = 0, right = 0, bottom = 0, top = 0;
    definition.GetFrustumAt(focalDistance, left, right, bottom, top);
    CBoundingBox3d box;
    box.Add(CPoint3d(left, bottom, nearLimit));
    box.Add(CPoint3d(right, top, farLimit));
    CViewFrustumClip clip(box, focalDistance, ray);
    const int result = clip.ClipRay();
    if (result == 0)
        return pieces;

    // A ray starts at its origin.
    const double lowest = bothDirections ? -kInfinite : 0.0;
    const bool crosses = (result & CViewFrustumClip::kCrossesFrustum) != 0;
    // Example: entry -2 and exit 5 give a piece from 0 to 5 for a ray, and from -2 to 5 in both
    // directions.
    if (crosses && clip.firstExit > lowest) {
        const double from = std::max(clip.firstEntry, lowest);
        pieces.local.push_back({localFromEye.MultiplyPoint(ray.GetPointAt(from)),
                                localFromEye.MultiplyPoint(ray.GetPointAt(clip.firstExit))});
    }
    if (!(result & CViewFrustumClip::kCrossesSideWalls))
        return pieces;

    // The part between the side walls; without an exit it runs to infinity inside them, on
    // the side where the line goes away from the eye.
    double wallsFrom = clip.secondEntry;
    double wallsTo = clip.secondExit;
    // An exit face of 0 is what ClipRay leaves when the walls give a single hit.
    if (clip.secondExitFace == 0) {
        wallsTo = kInfinite;
        // A positive direction z runs toward the eye, so the part that stays inside the walls lies
        // at negative parameters: the range becomes minus infinity to the entry.
        if (ray.direction.z > 0.0)
            std::swap(wallsFrom, wallsTo), wallsFrom = -kInfinite;
    }
    wallsFrom = std::max(wallsFrom, lowest);

    const CEyeLine eyeLine(ray, perspective, farLimit);
    auto addFlattened = [&](double from, double to, double limit) {
        if (to <= from)
            return;
        pieces.eye.push_back({eyeLine.FlattenedPointAt(from, limit), eyeLine.FlattenedPointAt(to, limit)});
    };
    auto limitOf = [&](int face) { return face == CViewFrustumClip::kNear ? nearLimit : farLimit; };
    auto isDepthFace = [](int face) {
        return face == CViewFrustumClip::kNear || face == CViewFrustumClip::kFar;
    };

    // Any finite point of the piece shows which side of the depth range it lies on.
    if (!crosses) {
        // Wholly beyond the far limit or wholly before the near one.
        const double t = std::isfinite(wallsFrom) ? wallsFrom : wallsTo;
        const double z = ray.GetPointAt(t).z;
        addFlattened(wallsFrom, wallsTo, z < farLimit ? farLimit : nearLimit);
        return pieces;
    }
    // The part beyond the exit face, up to where it leaves the walls, is flattened onto that
    // face's limit. Likewise the part before the entry face is flattened.
    if (isDepthFace(clip.firstExitFace))
        addFlattened(std::max(clip.firstExit, lowest), wallsTo, limitOf(clip.firstExitFace));
    if (isDepthFace(clip.firstEntryFace))
        addFlattened(wallsFrom, clip.firstEntry, limitOf(clip.firstEntryFace));
    return pieces;
}

// -------------------------------------------------------------------------------------------
// Drawing.

std::vector<CSegment3d> ArrowHeadStrokes(IModelView* view, const CPoint3d& a, const CPoint3d& b, bool atStart,
                                         bool atEnd)
{
    std::vector<CSegment3d> strokes;
    const CUnitVector3d d(a, b);
    if ((!atStart && !atEnd) || !d.IsNonZero())
        return strokes;
    const CViewDefinition* definition = view->GetViewDefinition();
    const bool perspective = definition && definition->GetCamera().IsPerspective();
    const CPoint3d eye = view->GetEyePoint();
    const CUnitVector3d viewDirection(view->GetViewDirection());
    // Across the segment (s) and along it (u), both in the plane facing the eye at an end.
    auto axesAt = [&](const CPoint3d& end, CVector3d& s, CVector3d& u) {
        const CUnitVector3d l = perspective ? CUnitVector3d(eye, end) : viewDirection;
        s = CUnitVector3d(d.Cross(l));
        u = CUnitVector3d(l.Cross(s));
        return s.LengthSquared() > 0.0 && u.LengthSquared() > 0.0;
    };
    CVector3d s1, u1, s2, u2;
    // A segment pointing at the eye has no direction on the screen: no head at all.
    if (!axesAt(a, s1, u1) || !axesAt(b, s2, u2))
        return strokes;
    // Strokes go forward from a and backward from b, so each head's tip sits at its end and the
    // barbs run back into the segment.
    if (atStart) {
        // Converted at each end separately, since in perspective a pixel covers different model
        // lengths at different depths.
        const double k = view->PixelsToModel(kArrowPixels, a);
        strokes.push_back({a, a + (u1 + s1) * k});
        strokes.push_back({a, a + (u1 - s1) * k});
    }
    if (atEnd) {
        const double k = view->PixelsToModel(kArrowPixels, b);
        strokes.push_back({b, b - (u2 - s2) * k});
        strokes.push_back({b, b - (u2 + s2) * k});
    }
    return strokes;
}

void DrawStyledSegment(IModelView* view, const CPoint3d& a, const CPoint3d& b, CColor color,
                       unsigned short stipple, bool arrowAtStart, bool arrowAtEnd, double width)
{
    view->SetLighting(false);
    view->DrawStyledLine(a, b, color, width, stipple);
    // Resets the stipple so the arrow strokes drawn below are solid.
    view->SetLineStipple(0);
    const std::vector<CSegment3d> strokes = ArrowHeadStrokes(view, a, b, arrowAtStart, arrowAtEnd);
    if (strokes.empty())
        return;
    view->BeginPrimitive(GL_LINES);
    for (const auto& [from, to] : strokes) {
        view->Vertex(from.x, from.y, from.z);
        view->Vertex(to.x, to.y, to.z);
    }
    view->EndPrimitive();
}

// Does nothing without a view or view definition. The depth planes come from the view's current
// camera on each call.
void DrawLineClippedToDepthRange(IModelView* view, const CPoint3d& a, const CPoint3d& b)
{
    if (!view || !view->GetViewDefinition())
        return;
    for (const auto& [from, to] : CDepthRangePlanes(view).SplitSegment(a, b))
        view->DrawLine(from, to);
}

void DrawInfiniteLine(IModelView* view, const CLine3d& line, unsigned short stipple, bool bothDirections,
                      CColor color, double width)
{
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    const CInfiniteLinePieces pieces =
        FindInfiniteLinePieces(*definition, view->GetTransform(), line, bothDirections);
    for (const auto& [from, to] : pieces.local)
        DrawStyledSegment(view, from, to, color, stipple, false, false, width);
    if (pieces.eye.empty())
        return;

    // The flattened parts are in eye coordinates: the model-view matrix becomes the identity
    // meanwhile. No primitive may be open while the matrix changes.
    view->EndPrimitive();
    const CGLStateScope eyeSpace(0, CGLStateScope::kModelViewMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const auto& [from, to] : pieces.eye)
        DrawStyledSegment(view, from, to, color, stipple, false, false, width);
    // Closes any primitive left open before eyeSpace ends at the return, as the rule above
    // requires.
    view->EndPrimitive();
}
