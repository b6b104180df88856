/*
 * Fits the camera to the visible model and measures its screen extents. ZoomExtents runs passes of
 * CollectPass, which builds six planes from the current camera, installs them as an inside-volume
 * geometry filter and walks the visible elements. PickPoint records, for each plane, the point
 * with the largest signed distance, and it also keeps a bounding box. FitPerspective or
 * FitParallel then moves the camera from those extreme points, and passes repeat while annotations
 * are met, since their size follows the camera. GetScreenExtents reuses the walk in a 2D mode
 * where PickPoint projects points into camera space and fills the caller's box instead.
 */
#include "view/ViewExtentsFinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/Component.h"
#include "database/DrawingElement.h"
#include "database/EntityContainer.h"
#include "database/EntityTypes.h"
#include "geometry/GeomFilterVolume.h"
#include "geometry/Tolerance.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "settings/ZphCS.h"
#include "topology/SectionPlane.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CGeomFilterInsideVolume;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::VolumePlanes;

namespace {

using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kPi;
// The fitted picture leaves this share of the view free around the geometry.
constexpr double kFillRatio = 0.95;
// How far the eye backs off when the geometry would come closer to it than one unit.
constexpr double kEyeBackOff = 1.05263;

// Dimension and text types; a pass that meets one is followed by another, up to four in all.
bool IsAnnotation(int type)
{
    return type == kEntityDimension || type == kEntityDimensionLinear || type == kEntityDimensionRadial ||
           type == kEntityText;
}

}  // namespace

CViewExtentsFinder::CViewExtentsFinder(CZphView* view) : m_zphView(view)
{
    // Negative infinity lets the first recorded point win every plane.
    std::fill(std::begin(m_largest), std::end(m_largest), -std::numeric_limits<double>::infinity());
    if (!view)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    view->GetViewDefinition()->GetViewport(x, y, width, height);
    const int cornerA[2] = {x, y};
    const int cornerB[2] = {x + width, y + height};
    SetupWindow(view, cornerA, cornerB, kWindowPick);
    SetPickMode(kExtentsWalk);
    // Each pass installs its own volume.
    view->ClearGeometryFilters();
}

void CViewExtentsFinder::BuildPlanes()
{
    const CViewDefinition& definition = *m_zphView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    int x = 0, y = 0, width = 0, height = 0;
    definition.GetViewport(x, y, width, height);
    CViewDefinition::FrustumPlanes sides;
    // Window pixels are counted from the viewport's own corner.
    definition.GetSelectionFrustum(0, width, 0, height, sides);
    for (int i = kLeft; i <= kTop; ++i)
        m_planes[i] = sides[i];
    const CUnitVector3d direction = camera.GetDirection();
    const CPoint3d& eye = camera.GetEye();
    // Near's normal points back toward the eye and far's points forward, so in PickPoint the
    // largest near distance marks the point closest to the eye and the largest far distance marks
    // the farthest point.
    m_planes[kNear] = CPlane3d(eye + definition.GetNear() * CVector3d(direction), -direction);
    m_planes[kFar] = CPlane3d(eye + definition.GetFar() * CVector3d(direction), direction);
}

int CViewExtentsFinder::PickPoint(const CPoint3d& local)
{
    const CPoint3d point = HasElements() ? GetTransform().MultiplyPoint(local) : local;
    // 2D mode is set only inside GetScreenExtents; it fills the caller's box and leaves the 3D
    // extremes, m_bounds and m_count untouched.
    if (m_2DMode) {
        const CPoint3d inCamera = m_viewTransform.MultiplyPoint(point);
        double px = inCamera.x, py = inCamera.y;
        if (m_projectionDistance > 0.0) {
            // Behind the near plane nothing reaches the picture.
            if (inCamera.z > -m_projectionDistance)
                return 0;
            // Projects onto the plane at the near distance: with d = 1, the camera-space point (2,
            // 4, -4) lands on (0.5, 1). In parallel views d is 0 and x, y are used as they are.
            px *= m_projectionDistance / -inCamera.z;
            py *= m_projectionDistance / -inCamera.z;
        }
        if (m_box2D)
            m_box2D->Add(CPoint2d(px, py));
        return 1;
    }
    // Keeps, for each plane, the farthest point on its positive side; on a tie the earlier point
    // stays.
    for (int i = 0; i < kSideCount; ++i) {
        const double value = m_planes[i].SignedDistance(point);
        if (value > m_largest[i]) {
            m_largest[i] = value;
            m_extremePoints[i] = point;
        }
    }
    m_bounds.Add(point);
    // m_count tells ZoomExtents whether a pass saw anything.
    ++m_count;
    return 1;
}

int CViewExtentsFinder::PickSegment(const CPoint3d& start, const CPoint3d& end)
{
    // Both ends are always recorded and the segment always reports 1, even when PickPoint returned
    // 0 for an end.
    PickPoint(start);
    PickPoint(end);
    return 1;
}

bool CViewExtentsFinder::Walk(IEntityIterator* entities, bool& walked)
{
    CZephyronModel* model = m_zphView->GetModel();
    // Without a caller's iterator, one over the model root is made and owned here for this call.
    std::unique_ptr<IEntityIterator> own;
    if (!entities) {
        if (!model || !model->GetRoot())
            return false;
        own.reset(model->GetRoot()->CreateIterator());
        entities = own.get();
    }
    if (model)
        m_zphView->PushDrawModeForModel(model);
    else
        m_zphView->PushDrawMode(0);
    CSectionPlane* clip = nullptr;
    if (model && model->GetRoot())
        clip = As<CSectionPlane>(model->GetRoot()->GetActiveSectionPlane(m_zphView->GetRenderingOptions()));
    // The root's active section plane, if any, clips the whole loop and is popped after it.
    if (clip)
        PushSectionPlane(clip, false);

    bool annotated = false;
    // Reset lets the same caller's iterator serve each of ZoomExtents' passes.
    entities->Reset();
    CEntity* entity = nullptr;
    while (entities->Next(entity)) {
        auto* element = As<CDrawingElement>(entity);
        if (!element || !element->IsVisible(m_zphView))
            continue;
        // walked reports that a visible element was met, even if it gave no points.
        walked = true;
        element->PickInside(this);
        annotated = annotated || IsAnnotation(element->GetEntityType());
    }

    if (clip)
        PopSectionPlane(false);
    m_zphView->PopDrawMode();
    return annotated;
}

bool CViewExtentsFinder::CollectPass(IEntityIterator* entities)
{
    // Each pass starts from empty extremes, since the previous fit moved the camera and so the
    // planes.
    m_count = 0;
    m_bounds.SetEmpty();
    std::fill(std::begin(m_largest), std::end(m_largest), -std::numeric_limits<double>::infinity());
    BuildPlanes();
    VolumePlanes volume;
    std::copy(std::begin(m_planes), std::end(m_planes), volume.begin());
    // Only geometry inside the current view volume reaches the picks; the filter is popped right
    // after the walk.
    m_zphView->PushGeometryFilter(new CGeomFilterInsideVolume(volume));
    bool walked = false;
    const bool annotated = Walk(entities, walked);
    m_zphView->PopGeometryFilter();
    return annotated;
}

void CViewExtentsFinder::ZoomExtents(IEntityIterator* entities)
{
    if (!m_zphView)
        return;
    m_2DMode = false;
    // Dimensions and texts change size with the camera: their extents are measured again
    // after each fit, up to four times.
    for (int pass = 0; pass < 4; ++pass) {
        const bool annotated = CollectPass(entities);
        // Nothing visible: the target only moves onto the origin, and the final Invalidate is
        // skipped; MoveTargetToOrigin invalidates when it does move.
        if (m_count == 0) {
            MoveTargetToOrigin();
            return;
        }
        if (m_zphView->GetViewDefinition()->GetCamera().IsPerspective())
            FitPerspective();
        else
            FitParallel();
        // Without annotations one fit is final.
        if (!annotated)
            break;
    }
    m_zphView->Invalidate(false);
}

void CViewExtentsFinder::MoveTargetToOrigin()
{
    CViewDefinition& definition = *m_zphView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    CPoint3d origin;
    CZephyronModel* model = m_zphView->GetModel();
    const CRenderingOptions* options = m_zphView->GetRenderingOptions();
    if (model && model->GetDrawingAxes() && options && options->GetAxesShown())
        origin = model->GetDrawingAxes()->GetOrigin();
    // origin is the shown drawing axes' origin, else a default-constructed point. Eye and target
    // shift by the same offset, so direction and distance are kept; a target already within
    // tolerance is left alone.
    if (camera.GetTarget().DistanceTo(origin) < kGeomTolerance)
        return;
    const CVector3d offset = camera.GetEye() - camera.GetTarget();
    definition.SetCameraPosition(origin + offset, origin, camera.GetUp());
    m_zphView->Invalidate(false);
}

void CViewExtentsFinder::FitPerspective()
{
    CViewDefinition& definition = *m_zphView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CVector3d direction(camera.GetDirection());

    CPlane3d touching[4];
    for (int i = kLeft; i <= kTop; ++i) {
        touching[i] = m_planes[i];
        // Offsetting each side plane by its largest signed distance slides it onto its extreme
        // point.
        touching[i].Offset(m_largest[i]);
    }
    CRay3d lineA, lineB;
    // Left/right meet on one line and bottom/top on another; if either pair gives no line, the
    // camera is left as it is.
    if (!touching[kLeft].IntersectPlane(touching[kRight], lineA) ||
        !touching[kBottom].IntersectPlane(touching[kTop], lineB))
        return;
    CPoint3d a, b;
    if (!lineA.ClosestPoints(lineB, a, b))
        return;

    CPoint3d eye;
    CPoint3d chosen;
    auto nearer = [&eye](const CPoint3d& p, const CPoint3d& q) {
        return eye.DistanceTo(p) <= eye.DistanceTo(q) ? p : q;
    };
    // The eye takes whichever closest point lies farther back along the view direction, so the
    // other pair of planes also fits. nearer reads eye by reference, so eye must be set before it
    // is called.
    if ((b - a).Dot(direction) >= 0.0) {
        eye = a;
        chosen = nearer(m_extremePoints[kLeft], m_extremePoints[kRight]);
    } else {
        eye = b;
        chosen = nearer(m_extremePoints[kBottom], m_extremePoints[kTop]);
    }
    // An extreme point less than one unit ahead pushes the eye back by kEyeBackOff along the view
    // direction.
    if ((chosen - eye).Dot(direction) <= 1.0)
        eye = eye - kEyeBackOff * direction;

    const CRay3d viewLine(eye, CUnitVector3d(direction));
    CPoint3d target = viewLine.ProjectPoint(m_bounds.GetCenter());
    // A centre at or behind the eye is replaced by a point at the camera's current target
    // distance.
    if ((target - eye).Dot(direction) <= 0.0)
        target = eye + camera.GetTargetDistance() * direction;

    const CPoint3d projection = viewLine.ProjectPoint(chosen);
    if ((eye - projection).Dot(direction) < 0.0)
        eye = projection + (eye - projection) / kFillRatio;
    definition.SetCameraPosition(eye, target, camera.GetUp());
}

void CViewExtentsFinder::FitParallel()
{
    CViewDefinition& definition = *m_zphView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CUnitVector3d& right = definition.GetRight();
    const CUnitVector3d& up = definition.GetUp();
    const CUnitVector3d direction = camera.GetDirection();
    int x = 0, y = 0, width = 0, height = 0;
    definition.GetViewport(x, y, width, height);

    const double w = std::abs((m_extremePoints[kRight] - m_extremePoints[kLeft]).Dot(right));
    double h = std::abs((m_extremePoints[kTop] - m_extremePoints[kBottom]).Dot(up));
    // Raises the height to the viewport's aspect when the geometry is wider: w = 10 and h = 2 on
    // an 800 by 600 viewport give 0.2 < 0.75, so h becomes 7.5 and the view height 7.5 / 0.95 ≈
    // 7.89.
    if (w > 1e-6 && width > 0 && h / w < static_cast<double>(height) / width)
        h = w * height / width;
    const double viewHeight = h / kFillRatio;

    // The two mid planes cross on a line through the middle of the side extremes.
    const CPlane3d across(Midpoint(m_extremePoints[kLeft], m_extremePoints[kRight]), right);
    const CPlane3d upward(Midpoint(m_extremePoints[kBottom], m_extremePoints[kTop]), up);
    CRay3d viewLine;
    if (!across.IntersectPlane(upward, viewLine))
        return;
    // Measured along the view direction whichever way the intersection runs.
    viewLine.direction = direction;
    const CPoint3d target = viewLine.ProjectPoint(Midpoint(m_extremePoints[kNear], m_extremePoints[kFar]));
    const CPoint3d nearest = viewLine.ProjectPoint(m_extremePoints[kNear]);

    // Tangent of half the field of view, given in degrees. The eye is set back far enough for the
    // view height to fill it, and at least one unit beyond the near distance; a near-zero tangent
    // makes that distance 1 before the max.
    double t = std::tan(camera.GetFieldOfView(definition.GetAspect()) * kPi / 360.0);
    if (std::abs(t) < kGeomTolerance)
        t = viewHeight / 2;
    const double back = std::max(definition.GetNear() + 1.0, (viewHeight / 2) / t);
    const CPoint3d eye = nearest - back * CVector3d(direction);
    definition.SetCameraPosition(eye, target, camera.GetUp());
    definition.SetParallelHeight(viewHeight);
}

bool CViewExtentsFinder::GetScreenExtents(CBoundingBox2d& box, IEntityIterator* entities)
{
    box.SetEmpty();
    if (!m_zphView)
        return false;
    const CViewDefinition& definition = *m_zphView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    camera.GetViewTransform(m_viewTransform, true);
    // With perspective, points are projected onto the plane at the near distance; in parallel
    // views they are taken as they are.
    m_projectionDistance = camera.IsPerspective() ? definition.GetNear() : 0.0;
    m_2DMode = true;
    // The caller's box is reached through m_box2D only during this walk and is dropped afterwards.
    m_box2D = &box;
    m_zphView->PushDrawMode(0);
    bool walked = false;
    Walk(entities, walked);
    m_zphView->PopDrawMode();
    m_box2D = nullptr;
    m_2DMode = false;
    // Reports whether a visible element was walked, which can be true while box stays empty.
    return walked;
}
