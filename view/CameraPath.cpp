/*
 * Builds the camera's path between two views for animation. CreateCameraPath picks one of two
 * kinds. The straight path moves the eye along the line between the eyes and turns the direction
 * and the up vector each about one fixed axis. The helical path moves the eye on a spiral around
 * an axis in cylindrical coordinates; for a twisting move the direction turns about that axis and
 * then tilts. Evaluate fills a camera for t from 0 (the first camera) to 1 (the second) and
 * interpolates the remaining settings.
 */
#include "view/CameraPath.h"

#include <cmath>

#include "database/CurrentModel.h"
#include "database/DrawingElement.h"
#include "database/IModelContext.h"
#include "geometry/Ray3d.h"
#include "geometry/Tolerance.h"
#include "geometry/Transform3d.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kPi;
using orbisk::geometry::kTwoPi;
using orbisk::geometry::Midpoint;

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;
// Both cameras look along the line between their eyes when their directions are this close
// to it (cosine).
constexpr double kAlongTheLine = 0.9;
// Tilts smaller than this, in radians, are left out.
constexpr double kMinTilt = 0.001;

CVector3d Rotated(const CVector3d& v, const CUnitVector3d& axis, double angle)
{
    // The axis runs through the origin, so only the vector's direction is turned.
    return CTransform3d(CPoint3d(), axis, angle).MultiplyVector(v);
}

double Lerp(double a, double b, double t)
{
    return (1.0 - t) * a + t * b;
}

CPoint3d Lerp(const CPoint3d& a, const CPoint3d& b, double t)
{
    return CPoint3d(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t));
}

// The half angle of a field of view in degrees, as its tangent.
double HalfTangent(double fov)
{
    // Example: 90 degrees gives tan 45°, which is 1.
    return std::tan(fov * kRadiansPerDegree / 2.0);
}

CBoundingBox3d CurrentModelBounds()
{
    IModelContext* model = GetCurrentModel();
    CEntity* root = model ? model->GetRootComponent() : nullptr;
    // No model, or a root that is not a drawing element, gives an empty box, which the helical
    // path treats as having no model.
    if (!root || !root->IsDrawingElement())
        return {};
    return static_cast<const CDrawingElement*>(root)->GetBounds();
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Straight path.

CCameraPath::CCameraPath(const CCamera& from, const CCamera& to) : m_from(from), m_to(to)
{
    const CUnitVector3d dA = from.GetDirection();
    const CUnitVector3d dB = to.GetDirection();
    // This axis is perpendicular to both directions; the angle about it takes dA onto dB.
    const CUnitVector3d directionAxis(dA.Cross(dB));
    if (directionAxis.IsNonZero()) {
        m_directionAxis = directionAxis;
        m_turnsDirection = true;
        m_directionAngle = CVector3d(directionAxis).AngleAbout(dA, dB);
    } else if (dA.Dot(dB) < 0.0) {
        // Opposite directions: a half turn about the first camera's up vector.
        m_directionAxis = from.GetUp();
        m_turnsDirection = true;
        m_directionAngle = kPi;
    }

    const CUnitVector3d& uA = from.GetUp();
    const CUnitVector3d& uB = to.GetUp();
    const CUnitVector3d upAxis(uA.Cross(uB));
    // Parallel up vectors leave the up vector unturned.
    if (upAxis.IsNonZero()) {
        m_upAxis = upAxis;
        m_turnsUp = true;
        m_upAngle = CVector3d(upAxis).AngleAbout(uA, uB);
    }
}

CCameraPath::CPoint3d CCameraPath::GetPosition(double t) const
{
    return Lerp(m_from.GetEye(), m_to.GetEye(), t);
}

CCameraPath::CUnitVector3d CCameraPath::GetDirection(double t) const
{
    const CUnitVector3d dA = m_from.GetDirection();
    if (!m_turnsDirection)
        return dA;
    return CUnitVector3d(Rotated(dA, m_directionAxis, m_directionAngle * t));
}

CCameraPath::CUnitVector3d CCameraPath::GetUp(double t) const
{
    if (!m_turnsUp)
        return m_from.GetUp();
    return CUnitVector3d(Rotated(m_from.GetUp(), m_upAxis, m_upAngle * t));
}

void CCameraPath::Evaluate(double t, CCamera& out) const
{
    const CCamera& a = m_from;
    const CCamera& b = m_to;
    const bool perspective = b.IsPerspective();
    // Without perspective the second camera's stored field of view is used as it is. With it,
    // example: from 30 to 90 degrees at t = 0.5, the tangents 0.268 and 1 average to 0.634, giving
    // about 64.7 degrees rather than 60.
    double fov = b.GetStoredFieldOfView();
    // The picture's size changes evenly when the tangent of the half angle does.
    if (perspective)
        fov = 2.0 * std::atan(Lerp(HalfTangent(a.GetStoredFieldOfView()), HalfTangent(fov), t)) /
              kRadiansPerDegree;

    // The target distance too, so that the result does not depend on what out held.
    out.SetTargetDistance(Lerp(a.GetTargetDistance(), b.GetTargetDistance(), t));
    // Position, direction and up come from the path; near, far and parallel height are
    // interpolated linearly.
    out.SetFromDirection(GetPosition(t), GetDirection(t), GetUp(t), Lerp(a.GetNear(), b.GetNear(), t),
                         Lerp(a.GetFar(), b.GetFar(), t), perspective, fov,
                         Lerp(a.GetParallelHeight(), b.GetParallelHeight(), t));

    // Whether 2D pan and zoom is on comes from the second camera for every t.
    out.Set2DPanZoom(b.Is2DPanZoomEnabled(), Lerp(a.Get2DScale(), b.Get2DScale(), t),
                     Lerp(a.Get2DOffsetX(), b.Get2DOffsetX(), t),
                     Lerp(a.Get2DOffsetY(), b.Get2DOffsetY(), t));

    const double aspectA = a.GetImageAspect();
    const double aspectB = b.GetImageAspect();
    double aspect = 0.0;
    // When both aspects are set they are interpolated; when only the second is set it is used;
    // otherwise the aspect is 0.
    if (aspectA > 0.0 && aspectB > 0.0)
        aspect = Lerp(aspectA, aspectB, t);
    else if (aspectA <= 0.0 && aspectB > 0.0)
        aspect = aspectB;
    out.SetImageAspect(aspect);
    // Whether the field of view is vertical follows the first camera.
    out.SetFieldOfViewVertical(a.IsFieldOfViewVertical());
}

// ----------------------------------------------------------------------------------------------
// Helical path.

CCameraPathHelical::CCameraPathHelical(const CCamera& from, const CCamera& to,
                                       const CBoundingBox3d& modelBounds)
    : CCameraPath(from, to)
{
    const CPoint3d& eyeA = from.GetEye();
    const CPoint3d& eyeB = to.GetEye();
    const CUnitVector3d dA = from.GetDirection();
    const CUnitVector3d dB = to.GetDirection();
    const CUnitVector3d& uA = from.GetUp();
    const CUnitVector3d& uB = to.GetUp();

    const CUnitVector3d across(dA.Cross(dB));
    if (across.IsNonZero()) {
        CPoint3d c0, c1;
        // c0 on the first view ray and c1 on the second are where the two rays pass closest to
        // each other.
        CRay3d(eyeA, dA).ClosestPoints(CRay3d(eyeB, dB), c0, c1);
        // The first up vector as it is once the first direction is turned onto the second.
        const CVector3d turnedUp = Rotated(uA, across, CVector3d(across).AngleAbout(dA, dB));
        // If the up vectors would end up opposite after only the direction turns, the camera must
        // roll. The path then twists about an axis between the two up vectors.
        if (turnedUp.Dot(uB) < 0.0) {
            m_twisting = true;
            m_z = CUnitVector3d(CVector3d(uA) / 2.0 + CVector3d(uB) / 2.0);
            // Opposite up vectors average to zero; the first up vector is the axis then.
            if (!m_z.IsNonZero())
                m_z = uA;
            // The helix origin is the point on that axis level with the first eye.
            m_origin = CRay3d(HelixCentre(c0, c1, modelBounds), m_z).ProjectPoint(eyeA);
            // An eye on the axis gives no radial direction, so x is built from the axis and the
            // first direction.
            if (eyeA.IsEqual(m_origin, kGeomTolerance)) {
                m_y = CUnitVector3d(m_z.Cross(dA));
                m_x = CUnitVector3d(m_y.Cross(m_z));
            } else {
                m_x = CUnitVector3d(eyeA - m_origin);
                m_y = CUnitVector3d(m_z.Cross(m_x));
            }
        } else {
            // Without a twist, the eye swings about an axis through c0 along dA × dB.
            m_origin = c0;
            // With the whole model in sight of both cameras, the eye swings around the model
            // rather than around where the two view rays pass each other.
            if (!modelBounds.IsEmpty() && !modelBounds.Contains(c0) && !modelBounds.Contains(eyeA) &&
                !modelBounds.Contains(eyeB) && from.IsPerspective() && to.IsPerspective()) {
                const CPoint3d q = modelBounds.GetCenter();
                const double diagonal = modelBounds.GetDiagonal();
                const bool inFront = (q - eyeA).Dot(dA) > 0.0 && (q - eyeB).Dot(dB) > 0.0;
                // The model's diagonal is compared with 2 tan(fov/2) times the centre's distance,
                // the extent each picture spans at that distance. The centre must also lie in
                // front of both eyes.
                if (inFront &&
                    diagonal < 2.0 * HalfTangent(from.GetStoredFieldOfView()) * q.DistanceTo(eyeA) &&
                    diagonal < 2.0 * HalfTangent(to.GetStoredFieldOfView()) * q.DistanceTo(eyeB))
                    m_origin = CRay3d(eyeA, dA).ProjectPoint(q);
            }
            m_x = CUnitVector3d(eyeA - m_origin);
            // An eye at the origin falls back to the first direction for x.
            if (!m_x.IsNonZero())
                m_x = dA;
            m_z = across;
            m_y = CUnitVector3d(m_z.Cross(m_x));
        }
        m_helical = true;
    } else if (dA.Dot(dB) < 0.0 && !eyeA.IsEqual(eyeB, kGeomTolerance)) {
        // Facing each other (or back to back): half way round the centre between them.
        m_origin = HelixCentre(eyeA, eyeB, modelBounds);
        m_x = CUnitVector3d(eyeA - m_origin);
        m_y = CUnitVector3d(uA.Cross(m_x));
        // z is the first up vector with its part along x removed.
        m_z = CUnitVector3d(m_x.Cross(m_y));
        m_helical = true;
    }
    if (!m_helical)
        return;

    // Each eye is put in cylindrical coordinates about m_z, with angles measured from m_x toward
    // m_y.
    m_start = ToCylindrical(eyeA, dA);
    m_end = ToCylindrical(eyeB, dB);
    // The shorter way round.
    if (std::abs(m_end.angle - m_start.angle) > kPi) {
        // The angles lie between -pi and 2pi, and moving one of them by 2pi brings the difference
        // to at most pi. Example: -3 and 3 become 3.283 and 3, a sweep of -0.283; 0.5 and 6.0
        // become 0.5 and -0.283.
        if (m_start.angle < 0.0)
            m_start.angle += kTwoPi;
        else if (m_end.angle < 0.0)
            m_end.angle += kTwoPi;
        else if (m_start.angle > m_end.angle)
            m_start.angle -= kTwoPi;
        else
            m_end.angle -= kTwoPi;
    }
    const double sweep = m_end.angle - m_start.angle;
    // The view direction turns the way the eye goes round. For cameras facing each other that
    // is the same half turn; otherwise the last frame, which takes the second camera as it is,
    // brings the direction home.
    if (sweep < 0.0)
        m_directionAngle = -m_directionAngle;

    if (!m_twisting)
        return;
    // The twist is the turn about the axis from dA to dB, brought into -pi..pi and given the
    // sweep's sign.
    double twist = CVector3d(m_z).AngleAbout(dA, dB);
    if (twist > kPi)
        twist -= kTwoPi;
    if ((twist < 0.0) != (sweep < 0.0))
        twist = -twist;
    m_twistAngle = twist;
    // The second direction with the twist taken off; the tilt turns dA onto it. GetDirection tilts
    // about an axis that twists along with the direction, so at t = 1 the twisted, tilted dA is
    // exactly dB.
    const CVector3d untwisted = Rotated(dB, m_z, -twist);
    const CUnitVector3d tiltAxis(dA.Cross(untwisted));
    if (tiltAxis.IsNonZero()) {
        m_tiltAxis = tiltAxis;
        m_tiltAngle = CVector3d(tiltAxis).AngleAbout(dA, untwisted);
    }
}

CPoint3d CCameraPathHelical::HelixCentre(const CPoint3d& p, const CPoint3d& q,
                                         const CBoundingBox3d& modelBounds) const
{
    // Without a model, the centre is the midpoint of the two points.
    if (modelBounds.IsEmpty())
        return Midpoint(p, q);
    const CPoint3d centre = modelBounds.GetCenter();
    const CPoint3d& eyeA = m_from.GetEye();
    const CPoint3d& eyeB = m_to.GetEye();
    const CUnitVector3d dA = m_from.GetDirection();
    const CUnitVector3d dB = m_to.GetDirection();
    // s and r are the model centre's depths along each view direction; a centre behind either
    // camera falls back to the midpoint.
    const double s = (centre - eyeA).Dot(dA);
    const double r = (centre - eyeB).Dot(dB);
    if (s <= 0.0 || r <= 0.0)
        return Midpoint(p, q);
    // Otherwise the result is the midpoint of the points at those depths along the two view rays.
    return Midpoint(CPoint3d(eyeA, s, dA), CPoint3d(eyeB, r, dB));
}

CCameraPathHelical::Cylindrical CCameraPathHelical::ToCylindrical(const CPoint3d& point,
                                                                  const CVector3d& hint) const
{
    const CVector3d d = point - m_origin;
    const double x = d.Dot(m_x);
    const double y = d.Dot(m_y);
    Cylindrical c;
    c.height = d.Dot(m_z);
    const double square = x * x + y * y;
    // Squares below 1e-20 count as zero radius.
    c.radius = square > 1e-20 ? std::sqrt(square) : 0.0;
    if (c.radius < kGeomTolerance) {
        // On the axis, the angle comes from the view direction: the side the camera would sit on
        // if it looked at the axis.
        c.angle = CVector3d(m_z).AngleAbout(m_x, -hint);
    } else {
        c.angle = std::atan2(y, x);
        // A camera looking away from the axis counts on the far side, so that it still faces
        // the axis's side it looks to.
        if (hint.Dot(d) > 0.0) {
            // Example: radius 5 at angle 0, looking outward, becomes radius -5 at angle pi, which
            // is the same point because cos pi is -1.
            c.radius = -c.radius;
            c.angle += kPi;
        }
    }
    // atan2 plus pi can reach 2pi, so every angle is brought below it.
    while (c.angle >= kTwoPi)
        c.angle -= kTwoPi;
    return c;
}

CPoint3d CCameraPathHelical::GetPosition(double t) const
{
    if (!m_helical)
        return CCameraPath::GetPosition(t);
    // Radius, angle and height are each interpolated linearly. Example: from radius 10, angle 0,
    // height 0 to radius 10, angle pi/2, height 4, t = 0.5 gives radius 10 at 45 degrees and
    // height 2.
    const double radius = Lerp(m_start.radius, m_end.radius, t);
    const double angle = Lerp(m_start.angle, m_end.angle, t);
    const double height = Lerp(m_start.height, m_end.height, t);
    return m_origin + radius * std::cos(angle) * CVector3d(m_x) + radius * std::sin(angle) * CVector3d(m_y) +
           height * CVector3d(m_z);
}

CUnitVector3d CCameraPathHelical::GetDirection(double t) const
{
    if (!m_twisting)
        return CCameraPath::GetDirection(t);
    const CVector3d direction = Rotated(m_from.GetDirection(), m_z, m_twistAngle * t);
    // A tilt too small to count leaves the twist alone.
    if (m_tiltAngle < kMinTilt)
        return CUnitVector3d(direction);
    const CUnitVector3d tiltAxis(Rotated(m_tiltAxis, m_z, m_twistAngle * t));
    return CUnitVector3d(Rotated(direction, tiltAxis, m_tiltAngle * t));
}

// ----------------------------------------------------------------------------------------------

std::unique_ptr<CCameraPath> CreateCameraPath(const CCamera& from, const CCamera& to)
{
    const CPoint3d& eyeA = from.GetEye();
    const CPoint3d& eyeB = to.GetEye();
    const CUnitVector3d dA = from.GetDirection();
    const CUnitVector3d dB = to.GetDirection();
    // The same eye, or exactly the same direction, needs no swing and takes the straight path.
    if (eyeA.IsEqual(eyeB, kGeomTolerance) || CVector3d(dA) == CVector3d(dB))
        return std::make_unique<CCameraPath>(from, to);
    // m is the unit vector from the first eye to the second; a and b are the cosines of each
    // direction with it.
    const CUnitVector3d m(eyeA, eyeB);
    const double a = dA.Dot(m);
    const double b = dB.Dot(m);
    // Both cameras looking along the line the same way, forward or back, as when moving straight
    // toward or away from the view, take the straight path.
    if (std::abs(a) > kAlongTheLine && std::abs(b) > kAlongTheLine && (a < 0.0) == (b < 0.0))
        return std::make_unique<CCameraPath>(from, to);
    // The first camera looking back away from the second eye while the second looks on away from
    // the first also takes the straight path.
    if (a < 0.0 && b > 0.0)
        return std::make_unique<CCameraPath>(from, to);
    // Anything else swings round, with the current model's bounds used to place the helix centre.
    return std::make_unique<CCameraPathHelical>(from, to, CurrentModelBounds());
}
