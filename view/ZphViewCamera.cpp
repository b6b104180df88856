// The model view's camera operations: zooming at a pixel or by the wheel, field of view, zoom
// window, zoom extents (of the model or of the selection), perspective and parallel projection,
// the standard and iso views, two-point perspective, matching a background photo, baking the 2D
// pan and zoom into the camera and centring on a pixel.
//
// Operations that change the camera on their own bracket the change for the camera history
// and commit the camera to the model; those that a navigation tool calls step by step leave
// that to the tool.

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/Component.h"
#include "database/UndoManager.h"
#include "geometry/BoundingBox2d.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "settings/BackgroundImage.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "view/PickHelper.h"
#include "view/ViewAnalyzer.h"
#include "view/ViewCenterFinder.h"
#include "view/ViewExtentsFinder.h"
#include "view/ViewSwitches.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kPi;
// The bounds into which ChangeFieldOfView clamps the camera's stored field of view when it scales
// it in perspective.
constexpr double kMinFieldOfView = 1.0;
constexpr double kMaxFieldOfView = 120.0;
// Zoom extents in the 2D pan and zoom leaves this margin around the geometry.
constexpr double kExtentsMargin = 1.05;

// Compares component by component within kGeomTolerance, not by angle, so both vectors must be
// given at the same length; ShowStandardView compares the camera's direction and up with the unit
// vectors that the view commands pass.
bool SameVector(const CVector3d& a, const CVector3d& b)
{
    return std::abs(a.x - b.x) <= kGeomTolerance && std::abs(a.y - b.y) <= kGeomTolerance &&
           std::abs(a.z - b.z) <= kGeomTolerance;
}

// What zooming to the photo sets: the whole frame (reset), or the photo filling the view.
CBackgroundImage::PanZoom PhotoPanZoom(const CBackgroundImage& photo, double viewAspect, bool reset)
{
    // A default-constructed PanZoom is the reset value; otherwise the photo computes the pan and
    // zoom that fit it to a view of this aspect.
    return reset ? CBackgroundImage::PanZoom{} : photo.ComputeMatchedPanZoom(viewAspect);
}

// Sets hideInactive for a moment without posting: the user changed no setting.
void SetHideInactiveQuietly(CRenderingOptions* options, bool hide)
{
    // With no rendering options there is nothing to set; the suspender holds back notifications
    // only for the scope of this call.
    if (!options)
        return;
    orbisk::utils::CNotificationSuspender quiet;
    options->SetHideInactive(hide);
}

}  // namespace

// Plain accessors of the shared view switches; MouseWheelZoom reads both of these values.
bool IsWheelDirectionPreferenceSet()
{
    return GetViewSwitches().wheelDirectionPreference;
}
void SetWheelDirectionPreference(bool on)
{
    GetViewSwitches().wheelDirectionPreference = on;
}
unsigned GetNavigationFeatures()
{
    return GetViewSwitches().navigationFeatures;
}
void SetNavigationFeatures(unsigned features)
{
    GetViewSwitches().navigationFeatures = features;
}

// ----------------------------------------------------------------------------------------------
// What lies under a pixel.

CZphView::CPoint3d& CZphView::GetPickPoint(CPoint3d& out, const int pixel[2])
{
    // A hit on geometry under the pixel is the answer; with no hit, the centre of the root's
    // bounds (or the origin when there is no model or root) is projected onto the pixel's pick
    // ray, so the point always lies under the pixel.
    CPickHelper pick(this, pixel, 0);
    if (pick.GetNearestPickPoint(out))
        return out;
    const CPoint3d centre =
        m_model && m_model->GetRoot() ? m_model->GetRoot()->GetBoundsCenter() : CPoint3d();
    return out = pick.GetPickRay().ProjectPoint(centre);
}

// ----------------------------------------------------------------------------------------------
// Zooming.

bool CZphView::ZoomAt(const int pixel[2], double factor)
{
    // The distance is 1 in parallel projection; in perspective it is the depth of the picked point
    // along the view direction.
    double distance = 1.0;
    if (IsPerspective()) {
        const CCamera& camera = m_viewDefinition.GetCamera();
        CPoint3d point;
        GetPickPoint(point, pixel);
        // The dot product gives depth along the view axis, not straight-line distance, and the
        // floor of 1 keeps points behind or at the eye from giving a zero or negative distance; a
        // point 50 units ahead gives 50.
        distance = std::max(1.0, (point - camera.GetEye()).Dot(CVector3d(camera.GetDirection())));
    }
    m_viewDefinition.Zoom(distance, factor);
    return true;
}

void CZphView::ZoomAboutPixel(const int pixel[2], double factor)
{
    double distance = 1.0;
    if (IsPerspective()) {
        const CCamera& camera = m_viewDefinition.GetCamera();
        CPoint3d point;
        GetPickPoint(point, pixel);
        // Same depth as in ZoomAt, but the floor is the near distance instead of 1.
        distance = std::max(m_viewDefinition.GetNear(),
                            (point - camera.GetEye()).Dot(CVector3d(camera.GetDirection())));
    }
    m_viewDefinition.ZoomAboutPixel(pixel[0], pixel[1], distance, factor);
}

// The first argument is ignored; the amount is negated unless the wheel-direction preference is
// set, and a tenth of it becomes the zoom factor, so one notch of 1 zooms by 0.1 or -0.1.
void CZphView::MouseWheelZoom(int, float amount, const int pixel[2])
{
    BeginCameraChange();
    if (!IsWheelDirectionPreferenceSet())
        amount = -amount;
    SetRedrawFeatures(GetNavigationFeatures());
    ZoomAboutPixel(pixel, amount / 10.0);
    Invalidate(false);
    CommitCamera();
    // A nonzero change type lets EndCameraChange merge consecutive wheel steps of this type into
    // one history entry.
    EndCameraChange(8);
}

// In parallel projection the factor zooms at distance 1. In perspective the angle is scaled by
// factor + 1 and clamped: 35 with factor 0.1 gives 38.5, while 115 gives 126.5, clamped to 120. It
// returns false when the clamp leaves the angle as it was.
bool CZphView::ChangeFieldOfView(double factor)
{
    if (!IsPerspective()) {
        m_viewDefinition.Zoom(1.0, factor);
        return true;
    }
    const double old = m_viewDefinition.GetCamera().GetStoredFieldOfView();
    const double angle = std::clamp(old * (factor + 1.0), kMinFieldOfView, kMaxFieldOfView);
    if (std::abs(angle - old) < kGeomTolerance)
        return false;
    m_viewDefinition.SetFieldOfView(angle);
    return true;
}

void CZphView::ZoomWindow(const int corner1[2], const int corner2[2])
{
    // The rectangle's size in pixels; a rectangle with no width or no height, such as a plain
    // click, changes nothing.
    const double width = std::abs(corner1[0] - corner2[0]);
    double height = std::abs(corner1[1] - corner2[1]);
    if (width == 0 || height == 0)
        return;
    int x = 0, y = 0, viewportWidth = 0, viewportHeight = 0;
    m_viewDefinition.GetViewport(x, y, viewportWidth, viewportHeight);
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return;
    // The rectangle's centre pixel, rounded down by integer division.
    const int centre[2] = {(corner1[0] + corner2[0]) / 2, (corner1[1] + corner2[1]) / 2};
    const CCamera& camera = m_viewDefinition.GetCamera();

    if (camera.Is2DPanZoomEnabled()) {
        // With 2D pan and zoom the larger of the two ratios is the scale, so the whole rectangle
        // fits: 200 by 100 pixels in an 800 by 600 viewport gives 0.25 and 0.167, so 0.25.
        const double widthRatio = width / viewportWidth;
        const double heightRatio = height / viewportHeight;
        m_viewDefinition.Transform2D(centre[0], centre[1],
                                     widthRatio > heightRatio ? widthRatio : heightRatio);
        CommitCamera();
        return;
    }
    // All of the rectangle stays in view: a rectangle wider than the viewport's shape is
    // given the viewport's shape.
    if (static_cast<double>(viewportHeight) / viewportWidth > height / width)
        height = width * viewportHeight / viewportWidth;

    // With an 800 by 600 viewport and a 200 by 100 rectangle, 0.75 > 0.5, so the height becomes
    // 150 and the fit below goes by height alone. The eye-to-target vector is kept, so the new
    // camera looks the same way.
    const CPoint3d eye = camera.GetEye();
    const CVector3d toTarget = camera.GetTarget() - eye;
    const CVector3d direction(camera.GetDirection());
    if (IsPerspective()) {
        // The focus is the geometry under the rectangle at its average depth, or else the camera
        // target when nothing is covered. It is then projected onto the centre pixel's ray, so
        // that it lies exactly under that pixel.
        CViewAnalyzer analyzer(this);
        analyzer.AnalyzeRect(corner1, corner2);
        CPoint3d point = camera.GetTarget();
        if (analyzer.GetCoveredCount() > 0)
            ScreenToModel(CPoint3d(centre[0], centre[1], analyzer.GetAverageDepth()), point);
        const CPoint3d focus = m_viewDefinition.GetPickRay(centre[0], centre[1]).ProjectPoint(point);
        const CPoint3d onTopEdge =
            m_viewDefinition.PickPointOnPlaneThrough(centre[0], centre[1] - height / 2, focus);
        // The world-space half height is the distance on a plane through the focus from the centre
        // pixel to the pixel half the rectangle's height above it.
        const double halfHeight = focus.DistanceTo(onTopEdge);
        const double halfTangent = m_viewDefinition.GetFovFactor() / 2;
        if (halfTangent <= 0.0)
            return;
        // The eye backs off along the view direction until that half height fills half the view: a
        // half height of 2 with a half tangent of 0.5 puts the eye 4 units before the focus.
        const CPoint3d newEye = focus - (halfHeight / halfTangent) * direction;
        m_viewDefinition.SetCameraPosition(newEye, newEye + toTarget, camera.GetUp());
    } else {
        // In parallel projection the eye slides within the plane through it to lie under the
        // centre pixel, and the view height shrinks in proportion: a height of 10 with a 150-pixel
        // rectangle in a 600-pixel viewport becomes 2.5.
        const CPoint3d newEye = m_viewDefinition.PickPointOnPlaneThrough(centre[0], centre[1], eye);
        const double viewHeight = m_viewDefinition.GetViewHeight() * height / viewportHeight;
        m_viewDefinition.SetCameraPosition(newEye, newEye + toTarget, camera.GetUp());
        m_viewDefinition.SetParallelHeight(viewHeight);
    }
    CommitCamera();
}

void CZphView::ZoomToSelection()
{
    // With no model or an empty selection, nothing happens.
    if (!m_model || m_model->GetSelection().IsEmpty())
        return;
    // Selected geometry outside the component being edited counts too, though hidden.
    CRenderingOptions* options = GetRenderingOptions();
    // The option is saved and restored around the zoom; with no rendering options it counts as
    // false and the quiet setter does nothing.
    const bool hideInactive = options && options->GetHideInactive();
    SetHideInactiveQuietly(options, false);
    // The unique_ptr owns the iterator that the selection creates and frees it after ZoomExtents.
    const std::unique_ptr<IEntityIterator> selection(m_model->GetSelection().CreateIterator());
    ZoomExtents(selection.get());
    SetHideInactiveQuietly(options, hideInactive);
}

void CZphView::ZoomExtents(IEntityIterator* entities)
{
    BeginCameraChange();
    // The draw purpose is swapped only for the extents search and is restored before the camera is
    // committed.
    const int savedPurpose = m_frame.drawPurpose;
    m_frame.drawPurpose = 4;
    if (m_viewDefinition.GetCamera().Is2DPanZoomEnabled()) {
        CViewExtentsFinder finder(this);
        CBoundingBox2d extent;
        if (finder.GetScreenExtents(extent, entities) && !extent.IsEmpty()) {
            double left = 0, right = 0, bottom = 0, top = 0;
            m_viewDefinition.GetFrustumAtNear(left, right, bottom, top, false);
            const double frustumWidth = right - left, frustumHeight = top - bottom;
            if (frustumWidth > 0.0 && frustumHeight > 0.0) {
                const double extentWidth = std::max(extent.x.GetLength(), 0.0);
                const double extentHeight = std::max(extent.y.GetLength(), 0.0);
                // The scale is the larger ratio of geometry to frustum with a 5% margin. Each
                // offset is the sum of the extent's min and max (twice its centre) over the
                // frustum's size: x from -2 to 4 in a frustum 12 wide gives a ratio of 0.5 and an
                // offset of 2 / 12.
                double scale =
                    std::max(extentWidth / frustumWidth, extentHeight / frustumHeight) * kExtentsMargin;
                // A single point has no size to fit: it is centred at the present scale.
                if (scale <= 0.0)
                    scale = m_viewDefinition.GetCamera().Get2DScale();
                m_viewDefinition.Set2DPanZoom(true, scale, (extent.x.min + extent.x.max) / frustumWidth,
                                              (extent.y.min + extent.y.max) / frustumHeight);
            }
        }
    } else {
        CViewExtentsFinder finder(this);
        // Without 2D pan and zoom, the finder moves the 3D camera itself.
        finder.ZoomExtents(entities);
    }
    m_frame.drawPurpose = savedPurpose;
    CommitCamera();
    EndCameraChange(0);
    Invalidate(false);
}

// ----------------------------------------------------------------------------------------------
// Projection.

void CZphView::SetPerspective(bool on)
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    // Nothing to do when the projection already matches and there is no 2D pan and zoom to bake
    // in.
    if (camera.IsPerspective() == on && !camera.Is2DPanZoomEnabled())
        return;
    BeginCameraChange();
    // Pixel (-1, -1) bakes about the viewport centre. This also runs when the projection does not
    // change, so SetPerspective(true) turns any 2D pan and zoom into a real camera move.
    Bake2DPanZoom(-1, -1);
    if (!on && camera.IsPerspective()) {
        // The parallel picture keeps the size the perspective one has at the geometry in view.
        CPoint3d centre;
        {
            CViewCenterFinder finder(this);
            centre = finder.GetViewCenter();
        }
        const double distance = camera.GetEye().DistanceTo(centre);
        // A view centre at the eye gives no usable distance, and the target distance is then left
        // as it was.
        if (distance > kGeomTolerance) {
            CCamera moved(camera);
            moved.SetTargetDistance(distance);
            m_viewDefinition.SetCamera(moved);
        }
    }
    m_viewDefinition.SetPerspective(on);
    EndCameraChange(0);
}

void CZphView::ToggleProjection(bool towardsPerspective)
{
    // In two-point perspective the argument chooses the projection; otherwise the projection
    // simply flips. SetPerspective brackets the history, and this call commits.
    if (IsTwoPointPerspective())
        SetPerspective(towardsPerspective);
    else
        SetPerspective(!IsPerspective());
    CommitCamera();
    Invalidate(false);
}

bool CZphView::SetTwoPointPerspective()
{
    if (!CanSetTwoPointPerspective())
        return false;
    BeginCameraChange();
    // Zeroing the direction's z makes the camera look level, so vertical lines stay vertical, and
    // 2D pan and zoom is then enabled at scale 1 with no offset.
    m_viewDefinition.SetPerspective(true);
    const CCamera& camera = m_viewDefinition.GetCamera();
    CVector3d level(camera.GetDirection());
    level.z = 0.0;
    m_viewDefinition.SetCameraDirection(camera.GetEye(), level, camera.GetUp());
    m_viewDefinition.Set2DPanZoom(true, 1.0, 0.0, 0.0);
    CommitCamera();
    EndCameraChange(0);
    Invalidate(false);
    return true;
}

void CZphView::ToggleTwoPointPerspective()
{
    if (IsTwoPointPerspective()) {
        // Leaving two-point perspective: SetPerspective(true) finds 2D pan and zoom enabled and
        // bakes it into the camera.
        SetPerspective(true);
        CommitCamera();
        Invalidate(false);
        return;
    }
    // Looking straight up or down, or matched to a photo, the view stays as it was.
    if (SetTwoPointPerspective())
        BringUpPanTool();
}

void CZphView::MatchPhotoCamera(bool reset)
{
    // Without a background photo there is nothing to match.
    CBackgroundImage* photo = m_model ? m_model->GetBackgroundImage() : nullptr;
    if (!photo)
        return;
    BeginCameraChange();
    const CBackgroundImage::PanZoom matched = PhotoPanZoom(*photo, m_viewDefinition.GetAspect(), reset);
    m_viewDefinition.Set2DPanZoom(true, matched.scale, matched.offsetX, matched.offsetY);
    CommitCamera();
    EndCameraChange(0);
    Invalidate(false);
}

// Reports whether MatchPhotoCamera(reset) would change the 2D pan and zoom: false without a photo
// or with 2D pan and zoom off, true when the scale or either offset differs by at least the
// tolerance.
bool CZphView::IsPhotoViewChanged(bool reset)
{
    CBackgroundImage* photo = m_model ? m_model->GetBackgroundImage() : nullptr;
    const CCamera& camera = m_viewDefinition.GetCamera();
    if (!photo || !camera.Is2DPanZoomEnabled())
        return false;
    const CBackgroundImage::PanZoom matched = PhotoPanZoom(*photo, m_viewDefinition.GetAspect(), reset);
    return std::abs(camera.Get2DScale() - matched.scale) >= kGeomTolerance ||
           std::abs(camera.Get2DOffsetX() - matched.offsetX) >= kGeomTolerance ||
           std::abs(camera.Get2DOffsetY() - matched.offsetY) >= kGeomTolerance;
}

// ----------------------------------------------------------------------------------------------
// Standard views.

bool CZphView::ShowStandardView(const CVector3d& direction, const CVector3d& up)
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    // A view that already has this direction and up returns true with no change; a view that moves
    // returns false.
    if (SameVector(CVector3d(camera.GetDirection()), direction) && SameVector(CVector3d(camera.GetUp()), up))
        return true;
    Bake2DPanZoom(-1, -1);
    BeginCameraChange();
    CPoint3d point;
    {
        CViewCenterFinder finder(this);
        point = finder.GetViewCenter();
    }
    // The eye keeps its distance from the view centre and is placed on the far side of the centre
    // along the given direction: centre (0,0,0), distance 10 and the top view's (0,0,-1) give an
    // eye at (0,0,10).
    const double distance = camera.GetEye().DistanceTo(point);
    const CPoint3d eye = point - distance * CVector3d(CUnitVector3d(direction));
    m_viewDefinition.SetCameraPosition(eye, point, up);
    EndCameraChange(0);
    CommitCamera();
    Invalidate(false);
    return false;
}

void CZphView::ViewTop()
{
    ShowStandardView(CVector3d(0, 0, -1), CVector3d(0, 1, 0));
}
void CZphView::ViewBottom()
{
    ShowStandardView(CVector3d(0, 0, 1), CVector3d(0, 1, 0));
}
void CZphView::ViewFront()
{
    ShowStandardView(CVector3d(0, 1, 0), CVector3d(0, 0, 1));
}
void CZphView::ViewBack()
{
    ShowStandardView(CVector3d(0, -1, 0), CVector3d(0, 0, 1));
}
void CZphView::ViewLeft()
{
    ShowStandardView(CVector3d(1, 0, 0), CVector3d(0, 0, 1));
}
void CZphView::ViewRight()
{
    ShowStandardView(CVector3d(-1, 0, 0), CVector3d(0, 0, 1));
}

void CZphView::ViewIso()
{
    const CVector3d current(m_viewDefinition.GetCamera().GetDirection());
    // 2π is above any angle that acos returns, so the first candidate is always taken. A later
    // candidate replaces it only when it is smaller by more than the tolerance, so ties go to the
    // earlier one in loop order.
    double bestAngle = 2 * kPi;
    CVector3d best;
    for (const double x : {-1.0, 1.0}) {
        for (const double y : {1.0, -1.0}) {
            for (const double z : {-1.0, 1.0}) {
                const CVector3d candidate(CUnitVector3d(CVector3d(x, y, z)));
                // The clamp keeps rounding just past ±1 from leaving acos's domain.
                const double angle = std::acos(std::clamp(candidate.Dot(current), -1.0, 1.0));
                if (angle < bestAngle - kGeomTolerance)
                    bestAngle = angle, best = CVector3d(x, y, z);
            }
        }
    }
    // Perspective looks from lower down, so that the picture is not too steep.
    if (IsPerspective())
        best = CVector3d(2 * best.x, 2 * best.y, best.z);
    // Doubling x and y turns diagonal (1,1,-1) into (2,2,-1), whose unit vector has z -1/3 instead
    // of about -0.577.
    ShowStandardView(CVector3d(CUnitVector3d(best)), CVector3d(0, 0, 1));
}

// ----------------------------------------------------------------------------------------------
// The 2D pan and zoom made a real camera move.

bool CZphView::Bake2DPanZoom(int x, int y)
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    // Returns false and does nothing without 2D pan and zoom; otherwise it always bakes and
    // returns true.
    if (!camera.Is2DPanZoomEnabled())
        return false;
    int viewportX = 0, viewportY = 0, width = 0, height = 0;
    m_viewDefinition.GetViewport(viewportX, viewportY, width, height);
    // (-1, -1) stands for the viewport centre.
    if (x == -1 && y == -1) {
        const CViewDefinition::Pixel centre = m_viewDefinition.GetViewportCenter();
        x = centre.x, y = centre.y;
    }
    const int pixel[2] = {x, y};
    CPoint3d point;
    GetPickPoint(point, pixel);

    // The pixel's angles off the view axis in the camera without its 2D pan and zoom.
    const double xn = width > 0 ? 2.0 * x / width - 1 : 0.0;
    const double yn = height > 0 ? 2.0 * (height - y) / height - 1 : 0.0;
    double left = 0, right = 0, bottom = 0, top = 0;
    m_viewDefinition.GetFrustumAtNear(left, right, bottom, top, false);
    const double n = m_viewDefinition.GetNear();
    // a is the horizontal turn, from the pixel's offset on the near plane over the near distance;
    // b is the vertical turn, measured over the slanted distance that the horizontal offset adds.
    const double a = std::atan2(xn * left, n);
    const double b = std::atan2(yn * top, std::sqrt(xn * left * xn * left + n * n));

    // Turn the camera from looking at the point so that the point stays under the pixel.
    const CPoint3d eye = camera.GetEye();
    const CVector3d oldDirection(camera.GetDirection());
    const CVector3d oldUp(camera.GetUp());
    // The turning point is the picked point unless that lies at the eye, in which case the target
    // is used, since a point at the eye gives no direction.
    CPoint3d turning = point.DistanceTo(eye) > kGeomTolerance ? point : camera.GetTarget();
    // m, r and u form an orthonormal frame (forward, right, up) that is rebuilt after each
    // rotation, so the second turn uses the up axis that the first one left.
    CVector3d m(CUnitVector3d(eye, turning));
    CVector3d r(CUnitVector3d(m.Cross(oldUp)));
    CVector3d u(CUnitVector3d(r.Cross(m)));
    turning = CTransform3d(eye, CUnitVector3d(r), -b).MultiplyPoint(turning);
    m = CVector3d(CUnitVector3d(eye, turning));
    r = CVector3d(CUnitVector3d(m.Cross(u)));
    u = CVector3d(CUnitVector3d(r.Cross(m)));
    turning = CTransform3d(eye, CUnitVector3d(u), -a).MultiplyPoint(turning);
    m = CVector3d(CUnitVector3d(eye, turning));
    r = CVector3d(CUnitVector3d(m.Cross(u)));
    u = CVector3d(CUnitVector3d(r.Cross(m)));

    // The 2D zoom becomes a move towards the point.
    double factor = camera.Get2DScale();
    const double imageAspect = camera.GetImageAspect();
    if (imageAspect > m_viewDefinition.GetAspect())
        factor *= imageAspect;
    const CVector3d towardsPoint(CUnitVector3d(eye, point));
    // The new eye sits on the line to the point at factor times the point's depth: a depth of 20
    // with a factor of 0.5 puts it 10 units from the point.
    const CPoint3d newEye = point - factor * (point - eye).Dot(oldDirection) * towardsPoint;
    // The target keeps the turned offset from the eye, so the view direction is the one found
    // above.
    const CPoint3d newTarget = newEye + (turning - eye);
    m_viewDefinition.SetCameraPosition(newEye, newTarget, u);
    // With the camera moved, the 2D pan and zoom returns to identity so that it is not applied
    // twice.
    m_viewDefinition.Set2DPanZoom(false, 1.0, 0.0, 0.0);

    if (m_model && m_model->GetBackgroundImage()) {
        // The photo no longer matches a camera that moved: the model becomes a plain 3D one.
        CSuspendUndo suspend;
        // The photo is removed, the camera's image aspect is set to 0 and a notification is
        // posted; the undo suspension keeps these changes off the undo stack.
        m_model->SetBackgroundImage(nullptr);
        m_frame.modelFlag = true;
        CCamera plain(m_viewDefinition.GetCamera());
        plain.SetImageAspect(0.0);
        m_viewDefinition.SetCamera(plain);
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kChangedTo3DNotification, m_model);
    }
    Invalidate(false);
    return true;
}

// ----------------------------------------------------------------------------------------------
// Centring.

void CZphView::CenterOnPixel(const int pixel[2])
{
    // The centred point is taken in order from the nearest pick, then the geometry's average depth
    // at the pixel, then the target projected onto the pixel's ray.
    BeginCameraChange();
    const CCamera& camera = m_viewDefinition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    const CVector3d direction(camera.GetDirection());
    CPoint3d point;
    bool found = false;
    {
        CPickHelper pick(this, pixel, 0);
        found = pick.GetNearestPickPoint(point);
    }
    if (!found) {
        CViewAnalyzer analyzer(this);
        analyzer.AnalyzeAtPixel(pixel);
        if (analyzer.GetCoveredCount() > 0)
            found = ScreenToModel(CPoint3d(pixel[0], pixel[1], analyzer.GetAverageDepth()), point);
    }
    if (!found)
        point = m_viewDefinition.GetPickRay(pixel[0], pixel[1]).ProjectPoint(target);
    // A point at or behind the eye's plane would give a reversed shift, so the target is used
    // instead.
    if ((point - eye).Dot(direction) <= 0.0)
        point = target;
    const CViewDefinition::Pixel centre = m_viewDefinition.GetViewportCenter();
    const CPoint3d underPixel = m_viewDefinition.PickPointOnPlaneThrough(pixel[0], pixel[1], point);
    const CPoint3d underCentre = m_viewDefinition.PickPointOnPlaneThrough(centre.x, centre.y, point);
    // The shift between the pixel and the viewport centre is measured on a plane through the
    // point; moving both eye and target by it brings the point under the centre and keeps the
    // direction unchanged.
    const CVector3d shift = underPixel - underCentre;
    m_viewDefinition.SetCameraPosition(eye + shift, target + shift, camera.GetUp());
    EndCameraChange(0);
    Invalidate(false);
}
