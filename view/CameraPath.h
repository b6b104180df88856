#pragma once
// Camera paths: the cameras between two cameras as t runs from 0 (the first) to 1 (the second).
//
// CCameraPath, the straight path, moves the eye along the line between the two eyes and turns
// the view direction and the up vector, each about one fixed axis, at an even rate.
// CCameraPathHelical swings the eye instead around a helix whose axis the two cameras share,
// so that two cameras looking at the same thing from different sides pass around it rather
// than through it. CreateCameraPath chooses between them.
//
// Angles are radians, except the cameras' fields of view (degrees).

#include <memory>

#include "geometry/BoundingBox3d.h"
#include "geometry/Point3d.h"
#include "geometry/UnitVector3d.h"
#include "settings/Camera.h"

class CCameraPath {
public:
    using CBoundingBox3d = orbisk::geometry::CBoundingBox3d;
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CUnitVector3d = orbisk::geometry::CUnitVector3d;
    using CVector3d = orbisk::geometry::CVector3d;

    CCameraPath(const CCamera& from, const CCamera& to);
    virtual ~CCameraPath() = default;

    // The camera at t into out: position, direction and up from the path; the projection
    // values, the parallel height and the target distance interpolated; perspective from the
    // second camera; the tangent of half the field of view interpolated; the 2D pan and zoom
    // and the fixed image aspect interpolated where both have them; the vertical-angle flag of
    // the first camera.
    virtual void Evaluate(double t, CCamera& out) const;
    virtual CPoint3d GetPosition(double t) const;
    virtual CUnitVector3d GetDirection(double t) const;
    virtual CUnitVector3d GetUp(double t) const;

    bool TurnsDirection() const { return m_turnsDirection; }
    const CUnitVector3d& GetDirectionAxis() const { return m_directionAxis; }
    double GetDirectionAngle() const { return m_directionAngle; }
    bool TurnsUp() const { return m_turnsUp; }
    double GetUpAngle() const { return m_upAngle; }

protected:
    CCamera m_from;
    CCamera m_to;
    CUnitVector3d m_directionAxis = CUnitVector3d::ZAxis();
    bool m_turnsDirection = false;
    double m_directionAngle = 0.0;
    CUnitVector3d m_upAxis = CUnitVector3d::ZAxis();
    bool m_turnsUp = false;
    double m_upAngle = 0.0;
};

class CCameraPathHelical : public CCameraPath {
public:
    // The model's bounds (empty without a model) steer the helix around the model when the
    // cameras both see all of it.
    CCameraPathHelical(const CCamera& from, const CCamera& to, const CBoundingBox3d& modelBounds);

    CPoint3d GetPosition(double t) const override;
    CUnitVector3d GetDirection(double t) const override;

    // False when the two cameras share no helix; the path is then the straight one.
    bool IsHelical() const { return m_helical; }
    // The up vectors point opposite ways after the view directions are turned onto each
    // other: the helix runs along the mean up vector and the direction twists about it.
    bool IsTwisting() const { return m_twisting; }
    const CPoint3d& GetOrigin() const { return m_origin; }
    const CUnitVector3d& GetAxis() const { return m_z; }

private:
    struct Cylindrical {
        double radius = 0.0;
        double angle = 0.0;
        double height = 0.0;
    };

    // The midpoint of the two points, or, when the model's centre lies in front of both
    // cameras, the midpoint of its two projections onto the view rays.
    CPoint3d HelixCentre(const CPoint3d& p, const CPoint3d& q, const CBoundingBox3d& modelBounds) const;
    // Relative to the helix frame; the hint (the camera's view direction) decides the side of
    // the axis a point on it, or a point behind its camera, counts on.
    Cylindrical ToCylindrical(const CPoint3d& point, const CVector3d& hint) const;

    bool m_helical = false;
    bool m_twisting = false;
    CPoint3d m_origin;
    CUnitVector3d m_x = CUnitVector3d::ZAxis();
    CUnitVector3d m_y = CUnitVector3d::ZAxis();
    CUnitVector3d m_z = CUnitVector3d::ZAxis();
    Cylindrical m_start;
    Cylindrical m_end;
    double m_twistAngle = 0.0;
    double m_tiltAngle = 0.0;
    CUnitVector3d m_tiltAxis = CUnitVector3d::ZAxis();
};

// A straight path when the eyes coincide, the directions agree, both cameras look the same way
// along the line between them, or they look away from each other; otherwise a helical one,
// around the current model where that fits. Owned by the caller.
std::unique_ptr<CCameraPath> CreateCameraPath(const CCamera& from, const CCamera& to);
