// The model view's camera part: zooming at a pixel or by the wheel, field of view, zoom
// window, zoom extents (of the model or of the selection), perspective and parallel projection,
// the standard and iso views, two-point perspective, matching a background photo, baking the 2D
// pan and zoom into the camera, centring on a pixel; and the camera history they record into.
//
// Not here: setting and committing a camera (the view), animated camera transitions and the
// navigation tools that call these operations step by step.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "components/Component.h"
#include "database/UndoManager.h"
#include "geometry/BoundingBox2d.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "settings/BackgroundImage.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "view/PickHelper.h"
#include "view/ViewAnalyzer.h"
#include "view/ViewCamera.h"
#include "view/ViewCenterFinder.h"
#include "view/ViewExtentsFinder.h"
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
// These are the bounds ChangeFieldOfView clamps the stored field of view to.
constexpr double kMinFieldOfView = 1.0;
constexpr double kMaxFieldOfView = 120.0;
// Zoom extents in the 2D pan and zoom leaves this margin around the geometry.
constexpr double kExtentsMargin = 1.05;

// The background photo of the view's model; null without a model or a photo.
CBackgroundImage* PhotoOf(CZphView& view)
{
    CZephyronModel* model = view.GetModel();
    return model ? model->GetBackgroundImage() : nullptr;
}

// What zooming to the photo sets: the whole frame (reset), or the photo filling the view.
CBackgroundImage::PanZoom PhotoPanZoom(const CBackgroundImage& photo, double viewAspect, bool reset)
{
    return reset ? CBackgroundImage::PanZoom{} : photo.ComputeMatchedPanZoom(viewAspect);
}

// Sets hideInactive for a moment without posting: the user changed no setting.
void SetHideInactiveQuietly(CRenderingOptions* options, bool hide)
{
    if (!options)
        return;
    // The suspender silences notifications for its scope, so the temporary change is not posted.
    orbisk::utils::CNotificationSuspender quiet;
    options->SetHideInactive(hide);
}

}  // namespace

ViewCamera::ViewCamera(CZphView& view, const IClock& wallClock) : m_view(view), m_delegate(&view, wallClock)
{}

CViewDefinition& ViewCamera::Definition()
{
    return *m_view.GetViewDefinition();
}
const CViewDefinition& ViewCamera::Definition() const
{
    // std::as_const selects the view's const GetViewDefinition.
    return *std::as_const(m_view).GetViewDefinition();
}

// ----------------------------------------------------------------------------------------------
// What lies under a pixel.

ViewCamera::CPoint3d& ViewCamera::GetPickPoint(CPoint3d& out, const int pixel[2])
{
    // The nearest geometry under the pixel is used when there is any. Otherwise the model root's
    // bounds centre, or the origin without a model or root, is projected onto the pick ray, so a
    // pixel over empty space still gets a point on its ray.
    CPickHelper pick(&m_view, pixel, 0);
    if (pick.GetNearestPickPoint(out))
        return out;
    CZephyronModel* model = m_view.GetModel();
    const CPoint3d centre = model && model->GetRoot() ? model->GetRoot()->GetBoundsCenter() : CPoint3d();
    return out = pick.GetPickRay().ProjectPoint(centre);
}

double ViewCamera::DepthUnderPixel(const int pixel[2])
{
    const CCamera& camera = Definition().GetCamera();
    CPoint3d point;
    GetPickPoint(point, pixel);
    // The depth is signed: a point behind the eye gives a negative depth.
    return (point - camera.GetEye()).Dot(CVector3d(camera.GetDirection()));
}

// ----------------------------------------------------------------------------------------------
// Zooming.

bool ViewCamera::ZoomAt(const int pixel[2], double factor)
{
    // In perspective the zoom is scaled by the depth under the pixel, at least 1. Parallel zoom
    // ignores depth and uses 1.
    const double distance = IsPerspective() ? std::max(1.0, DepthUnderPixel(pixel)) : 1.0;
    Definition().Zoom(distance, factor);
    return true;
}

void ViewCamera::ZoomAboutPixel(const int pixel[2], double factor)
{
    // Here the floor is the near distance rather than 1, so a depth in front of the near plane is
    // never used.
    const double distance = IsPerspective() ? std::max(Definition().GetNear(), DepthUnderPixel(pixel)) : 1.0;
    Definition().ZoomAboutPixel(pixel[0], pixel[1], distance, factor);
}

void ViewCamera::MouseWheelZoom(float amount, const int pixel[2])
{
    BeginCameraChange();
    // Without the preference the wheel is reversed: an amount of 1.0 becomes -1.0 and, after the
    // division by 10, a factor of -0.1.
    if (!IsWheelDirectionPreferenceSet())
        amount = -amount;
    m_view.SetRedrawFeatures(GetNavigationFeatures());
    ZoomAboutPixel(pixel, amount / 10.0);
    m_view.Invalidate(false);
    // The camera is committed before the history bracket closes, so the entry records the
    // committed camera.
    m_view.CommitCamera();
    EndCameraChange(8);
}

bool ViewCamera::ChangeFieldOfView(double factor)
{
    // Without perspective the field of view does not apply, so the factor zooms the parallel view
    // instead.
    if (!IsPerspective()) {
        Definition().Zoom(1.0, factor);
        return true;
    }
    const double old = Definition().GetCamera().GetStoredFieldOfView();
    // The factor is a relative change: 0.1 on 60 gives 66, and -0.5 on 1.5 gives 0.75, which is
    // clamped to 1.
    const double angle = std::clamp(old * (factor + 1.0), kMinFieldOfView, kMaxFieldOfView);
    // At a limit the angle stays where it is and false is returned.
    if (std::abs(angle - old) < kGeomTolerance)
        return false;
    Definition().SetFieldOfView(angle);
    return true;
}

void ViewCamera::ZoomWindow(const int corner1[2], const int corner2[2])
{
    const double width = std::abs(corner1[0] - corner2[0]);
    double height = std::abs(corner1[1] - corner2[1]);
    // A rectangle with no width or no height, such as a plain click, leaves the camera as it is.
    if (width == 0 || height == 0)
        return;
    int x = 0, y = 0, viewportWidth = 0, viewportHeight = 0;
    Definition().GetViewport(x, y, viewportWidth, viewportHeight);
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return;
    const int centre[2] = {(corner1[0] + corner2[0]) / 2, (corner1[1] + corner2[1]) / 2};
    const CCamera& camera = Definition().GetCamera();

    if (camera.Is2DPanZoomEnabled()) {
        // The larger share is used so that the whole rectangle fits. A 200×50 rectangle in an
        // 800×600 viewport gives 0.25 and about 0.083, so 0.25.
        const double widthRatio = width / viewportWidth;
        const double heightRatio = height / viewportHeight;
        Definition().Transform2D(centre[0], centre[1], widthRatio > heightRatio ? widthRatio : heightRatio);
        m_view.CommitCamera();
        return;
    }
    // All of the rectangle stays in view: a rectangle wider than the viewport's shape is
    // given the viewport's shape.
    if (static_cast<double>(viewportHeight) / viewportWidth > height / width)
        height = width * viewportHeight / viewportWidth;

    // For example, in an 800×600 viewport a 400×100 rectangle has its height raised to 300, while
    // a 100×400 one keeps its height.
    const CPoint3d eye = camera.GetEye();
    const CVector3d toTarget = camera.GetTarget() - eye;
    const CVector3d direction(camera.GetDirection());
    if (IsPerspective()) {
        // The depth comes from the geometry the rectangle covers. Without any, the present target
        // supplies it.
        CViewAnalyzer analyzer(&m_view);
        analyzer.AnalyzeRect(corner1, corner2);
        CPoint3d point = camera.GetTarget();
        if (analyzer.GetCoveredCount() > 0)
            m_view.ScreenToModel(CPoint3d(centre[0], centre[1], analyzer.GetAverageDepth()), point);
        const CPoint3d focus = Definition().GetPickRay(centre[0], centre[1]).ProjectPoint(point);
        // This point is at the rectangle's top edge, after the shape adjustment, on the plane
        // through the focus, so halfHeight is half the rectangle's model height at that depth.
        const CPoint3d onTopEdge =
            Definition().PickPointOnPlaneThrough(centre[0], centre[1] - height / 2, focus);
        const double halfHeight = focus.DistanceTo(onTopEdge);
        const double halfTangent = Definition().GetFovFactor() / 2;
        // A zero or negative factor would divide by zero or flip the eye behind the focus.
        if (halfTangent <= 0.0)
            return;
        // The eye backs away from the focus along the view direction until that half height fills
        // half the field. A half height of 2 with a half factor of 0.5 puts the eye 4 from the
        // focus.
        const CPoint3d newEye = focus - (halfHeight / halfTangent) * direction;
        // Reusing toTarget keeps the direction and the target distance.
        Definition().SetCameraPosition(newEye, newEye + toTarget, camera.GetUp());
    } else {
        // In parallel the eye slides within its own plane to sit under the rectangle's centre.
        const CPoint3d newEye = Definition().PickPointOnPlaneThrough(centre[0], centre[1], eye);
        // The view height scales with the rectangle's share of the viewport. A view 3000 tall over
        // 600 pixels, zoomed to a rectangle 300 high, becomes 1500 tall.
        const double viewHeight = Definition().GetViewHeight() * height / viewportHeight;
        Definition().SetCameraPosition(newEye, newEye + toTarget, camera.GetUp());
        Definition().SetParallelHeight(viewHeight);
    }
    m_view.CommitCamera();
}

void ViewCamera::ZoomToSelection()
{
    CZephyronModel* model = m_view.GetModel();
    if (!model || model->GetSelection().IsEmpty())
        return;
    // Selected geometry outside the component being edited counts too, though hidden.
    CRenderingOptions* options = m_view.GetRenderingOptions();
    // The setting is saved here and put back after the zoom.
    const bool hideInactive = options && options->GetHideInactive();
    SetHideInactiveQuietly(options, false);
    // The iterator is owned here and deleted after ZoomExtents returns.
    const std::unique_ptr<IEntityIterator> selection(model->GetSelection().CreateIterator());
    ZoomExtents(selection.get());
    SetHideInactiveQuietly(options, hideInactive);
}

void ViewCamera::ZoomExtents(IEntityIterator* entities)
{
    BeginCameraChange();
    // The draw purpose is switched for the extents pass and restored before the camera is
    // committed.
    const int savedPurpose = m_view.GetDrawPurpose();
    m_view.SetDrawPurpose(4);
    if (Definition().GetCamera().Is2DPanZoomEnabled()) {
        CViewExtentsFinder finder(&m_view);
        CBoundingBox2d extent;
        if (finder.GetScreenExtents(extent, entities) && !extent.IsEmpty()) {
            double left = 0, right = 0, bottom = 0, top = 0;
            Definition().GetFrustumAtNear(left, right, bottom, top, false);
            const double frustumWidth = right - left, frustumHeight = top - bottom;
            if (frustumWidth > 0.0 && frustumHeight > 0.0) {
                const double extentWidth = std::max(extent.x.GetLength(), 0.0);
                const double extentHeight = std::max(extent.y.GetLength(), 0.0);
                // For example, extents of 2×1 in a 4×3 frustum give max(0.5, 0.33) × 1.05 = 0.525.
                double scale =
                    std::max(extentWidth / frustumWidth, extentHeight / frustumHeight) * kExtentsMargin;
                // A single point has no size to fit: it is centred at the present scale.
                if (scale <= 0.0)
                    scale = Definition().GetCamera().Get2DScale();
                // Each offset is the extents' centre over half the frustum size. For example, x
                // from 1 to 3 in a frustum 4 wide gives an offset of 1.
                Definition().Set2DPanZoom(true, scale, (extent.x.min + extent.x.max) / frustumWidth,
                                          (extent.y.min + extent.y.max) / frustumHeight);
            }
        }
    } else {
        CViewExtentsFinder finder(&m_view);
        // Without the 2D pan and zoom, the finder moves the 3D camera itself.
        finder.ZoomExtents(entities);
    }
    m_view.SetDrawPurpose(savedPurpose);
    m_view.CommitCamera();
    EndCameraChange(0);
    m_view.Invalidate(false);
}

// ----------------------------------------------------------------------------------------------
// Projection.

bool ViewCamera::IsPerspective() const
{
    return Definition().GetCamera().IsPerspective();
}

bool ViewCamera::CanSetTwoPointPerspective()
{
    const CVector3d d = Definition().GetCamera().GetDirection();
    // With both x and y under 0.001 the view looks straight up or down, and no horizontal
    // direction is left to level to.
    const bool alongZ = std::abs(d.x) < 0.001 && std::abs(d.y) < 0.001;
    return !alongZ && !PhotoOf(m_view);
}

bool ViewCamera::IsTwoPointPerspective()
{
    const CCamera& camera = Definition().GetCamera();
    // A two-point view is perspective with the 2D pan and zoom on, a level direction and no
    // background photo.
    return camera.IsPerspective() && camera.Is2DPanZoomEnabled() &&
           std::abs(camera.GetDirection().z) < 0.001 && !PhotoOf(m_view);
}

void ViewCamera::SetPerspective(bool on)
{
    const CCamera& camera = Definition().GetCamera();
    // The early return happens only when the projection already matches and no 2D pan and zoom is
    // on. Otherwise the pan and zoom is baked in first, even when the projection stays the same.
    if (camera.IsPerspective() == on && !camera.Is2DPanZoomEnabled())
        return;
    BeginCameraChange();
    // The arguments -1, -1 make Bake2DPanZoom work about the viewport's centre.
    Bake2DPanZoom(-1, -1);
    if (!on && camera.IsPerspective()) {
        // The parallel picture keeps the size the perspective one has at the geometry in view.
        CPoint3d centre;
        {
            CViewCenterFinder finder(&m_view);
            centre = finder.GetViewCenter();
        }
        const double distance = camera.GetEye().DistanceTo(centre);
        // When the view centre is at the eye, the camera is left unmoved.
        if (distance > kGeomTolerance) {
            CCamera moved(camera);
            moved.SetTargetDistance(distance);
            Definition().SetCamera(moved);
        }
    }
    Definition().SetPerspective(on);
    EndCameraChange(0);
}

void ViewCamera::ToggleProjection(bool towardsPerspective)
{
    // From two-point perspective the argument chooses the projection, and SetPerspective bakes the
    // 2D pan and zoom out. Otherwise the projection flips.
    if (IsTwoPointPerspective())
        SetPerspective(towardsPerspective);
    else
        SetPerspective(!IsPerspective());
    m_view.CommitCamera();
    m_view.Invalidate(false);
}

bool ViewCamera::SetTwoPointPerspective()
{
    if (!CanSetTwoPointPerspective())
        return false;
    BeginCameraChange();
    Definition().SetPerspective(true);
    const CCamera& camera = Definition().GetCamera();
    // Dropping z levels the view direction. The 2D pan and zoom then starts from scale 1 with no
    // offset.
    CVector3d level(camera.GetDirection());
    level.z = 0.0;
    Definition().SetCameraDirection(camera.GetEye(), level, camera.GetUp());
    Definition().Set2DPanZoom(true, 1.0, 0.0, 0.0);
    m_view.CommitCamera();
    EndCameraChange(0);
    m_view.Invalidate(false);
    return true;
}

void ViewCamera::ToggleTwoPointPerspective()
{
    if (IsTwoPointPerspective()) {
        // SetPerspective(true) bakes the 2D pan and zoom into the camera, which leaves ordinary
        // perspective.
        SetPerspective(true);
        m_view.CommitCamera();
        m_view.Invalidate(false);
        return;
    }
    // Looking straight up or down, or matched to a photo, the view stays as it was.
    if (SetTwoPointPerspective())
        m_view.BringUpPanTool();
}

void ViewCamera::MatchPhotoCamera(bool reset)
{
    // Without a photo nothing happens, and no history entry is made.
    CBackgroundImage* photo = PhotoOf(m_view);
    if (!photo)
        return;
    BeginCameraChange();
    const CBackgroundImage::PanZoom matched = PhotoPanZoom(*photo, Definition().GetAspect(), reset);
    Definition().Set2DPanZoom(true, matched.scale, matched.offsetX, matched.offsetY);
    m_view.CommitCamera();
    EndCameraChange(0);
    m_view.Invalidate(false);
}

bool ViewCamera::IsPhotoViewChanged(bool reset)
{
    CBackgroundImage* photo = PhotoOf(m_view);
    const CCamera& camera = Definition().GetCamera();
    if (!photo || !camera.Is2DPanZoomEnabled())
        return false;
    const CBackgroundImage::PanZoom matched = PhotoPanZoom(*photo, Definition().GetAspect(), reset);
    // The view counts as changed when any one of the three values is off by the tolerance or more.
    return std::abs(camera.Get2DScale() - matched.scale) >= kGeomTolerance ||
           std::abs(camera.Get2DOffsetX() - matched.offsetX) >= kGeomTolerance ||
           std::abs(camera.Get2DOffsetY() - matched.offsetY) >= kGeomTolerance;
}

// ----------------------------------------------------------------------------------------------
// Standard views.

bool ViewCamera::ShowStandardView(const CVector3d& direction, const CVector3d& up)
{
    const CCamera& camera = Definition().GetCamera();
    // When the view already matches, the result is true and neither the camera nor the history is
    // touched.
    if (CVector3d(camera.GetDirection()).IsEqual(direction, kGeomTolerance) &&
        CVector3d(camera.GetUp()).IsEqual(up, kGeomTolerance))
        return true;
    Bake2DPanZoom(-1, -1);
    BeginCameraChange();
    CPoint3d point;
    {
        CViewCenterFinder finder(&m_view);
        point = finder.GetViewCenter();
    }
    // The eye keeps its distance to the view centre and moves opposite the direction. With the
    // centre at the origin and a distance of 10, the top view puts the eye at (0, 0, 10).
    const double distance = camera.GetEye().DistanceTo(point);
    const CPoint3d eye = point - distance * CVector3d(CUnitVector3d(direction));
    Definition().SetCameraPosition(eye, point, up);
    EndCameraChange(0);
    m_view.CommitCamera();
    m_view.Invalidate(false);
    return false;
}

void ViewCamera::ViewTop()
{
    ShowStandardView(CVector3d(0, 0, -1), CVector3d(0, 1, 0));
}
void ViewCamera::ViewBottom()
{
    ShowStandardView(CVector3d(0, 0, 1), CVector3d(0, 1, 0));
}
void ViewCamera::ViewFront()
{
    ShowStandardView(CVector3d(0, 1, 0), CVector3d(0, 0, 1));
}
void ViewCamera::ViewBack()
{
    ShowStandardView(CVector3d(0, -1, 0), CVector3d(0, 0, 1));
}
void ViewCamera::ViewLeft()
{
    ShowStandardView(CVector3d(1, 0, 0), CVector3d(0, 0, 1));
}
void ViewCamera::ViewRight()
{
    ShowStandardView(CVector3d(-1, 0, 0), CVector3d(0, 0, 1));
}

void ViewCamera::ViewIso()
{
    const CVector3d current(Definition().GetCamera().GetDirection());
    // The start is above any possible angle, since acos gives at most π.
    double bestAngle = 2 * kPi;
    CVector3d best;
    // Of the eight corner directions, the one nearest the current direction wins. A near tie
    // within the tolerance keeps the earlier one.
    for (const double x : {-1.0, 1.0}) {
        for (const double y : {1.0, -1.0}) {
            for (const double z : {-1.0, 1.0}) {
                const CVector3d candidate(CUnitVector3d(CVector3d(x, y, z)));
                const double angle = std::acos(std::clamp(candidate.Dot(current), -1.0, 1.0));
                if (angle < bestAngle - kGeomTolerance)
                    bestAngle = angle, best = CVector3d(x, y, z);
            }
        }
    }
    // Perspective looks from lower down, so that the picture is not too steep.
    if (IsPerspective())
        best = CVector3d(2 * best.x, 2 * best.y, best.z);
    ShowStandardView(CVector3d(CUnitVector3d(best)), CVector3d(0, 0, 1));
}

// ----------------------------------------------------------------------------------------------
// The 2D pan and zoom made a real camera move.

bool ViewCamera::Bake2DPanZoom(int x, int y)
{
    const CCamera& camera = Definition().GetCamera();
    // Without the 2D pan and zoom nothing is baked, and the result is false.
    if (!camera.Is2DPanZoomEnabled())
        return false;
    int viewportX = 0, viewportY = 0, width = 0, height = 0;
    Definition().GetViewport(viewportX, viewportY, width, height);
    if (x == -1 && y == -1) {
        const CViewDefinition::Pixel centre = Definition().GetViewportCenter();
        x = centre.x, y = centre.y;
    }
    const int pixel[2] = {x, y};
    CPoint3d point;
    GetPickPoint(point, pixel);

    // The pixel's angles off the view axis in the camera without its 2D pan and zoom.
    const double xn = width > 0 ? 2.0 * x / width - 1 : 0.0;
    const double yn = height > 0 ? 2.0 * (height - y) / height - 1 : 0.0;
    double left = 0, right = 0, bottom = 0, top = 0;
    Definition().GetFrustumAtNear(left, right, bottom, top, false);
    const double n = Definition().GetNear();
    // a is the horizontal angle of the near-plane offset at distance n. b is the vertical angle
    // over the slant distance to that offset.
    const double a = std::atan2(xn * left, n);
    const double b = std::atan2(yn * top, std::sqrt(xn * left * xn * left + n * n));

    // Turn the camera from looking at the point so that the point stays under the pixel.
    const CPoint3d eye = camera.GetEye();
    const CVector3d oldDirection(camera.GetDirection());
    const CVector3d oldUp(camera.GetUp());
    // A pick point at the eye gives no direction to turn, so the target is turned instead.
    CPoint3d turning = point.DistanceTo(eye) > kGeomTolerance ? point : camera.GetTarget();
    CVector3d m(CUnitVector3d(eye, turning));
    CVector3d r(CUnitVector3d(m.Cross(oldUp)));
    CVector3d u(CUnitVector3d(r.Cross(m)));
    // The turns are done one at a time: about r by -b, then the frame is rebuilt, then about the
    // new up by -a. Rebuilding keeps each turn about the current axes.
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
    if (imageAspect > Definition().GetAspect())
        factor *= imageAspect;
    const CVector3d towardsPoint(CUnitVector3d(eye, point));
    const CPoint3d newEye = point - factor * (point - eye).Dot(oldDirection) * towardsPoint;
    // The turned offset keeps the turned direction, and u becomes the new up.
    const CPoint3d newTarget = newEye + (turning - eye);
    Definition().SetCameraPosition(newEye, newTarget, u);
    // The 2D pan and zoom is reset after the bake, so a second call returns false.
    Definition().Set2DPanZoom(false, 1.0, 0.0, 0.0);

    CZephyronModel* model = m_view.GetModel();
    if (model && model->GetBackgroundImage()) {
        // The photo no longer matches a camera that moved: the model becomes a plain 3D one.
        CSuspendUndo suspend;
        model->SetBackgroundImage(nullptr);
        m_view.GetFrameState().modelFlag = true;
        CCamera plain(Definition().GetCamera());
        // An image aspect of 0 leaves the aspect test in later bakes unused.
        plain.SetImageAspect(0.0);
        Definition().SetCamera(plain);
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kChangedTo3DNotification, model);
    }
    m_view.Invalidate(false);
    return true;
}

// ----------------------------------------------------------------------------------------------
// Centring.

void ViewCamera::CenterOnPixel(const int pixel[2])
{
    BeginCameraChange();
    const CCamera& camera = Definition().GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    const CVector3d direction(camera.GetDirection());
    CPoint3d point;
    bool found = false;
    {
        CPickHelper pick(&m_view, pixel, 0);
        // The pick helper is scoped so it goes away before any analysis.
        found = pick.GetNearestPickPoint(point);
    }
    // The search falls back in order: the picked geometry, then the average depth of geometry at
    // the pixel, then the target projected onto the pixel's ray.
    if (!found) {
        CViewAnalyzer analyzer(&m_view);
        analyzer.AnalyzeAtPixel(pixel);
        if (analyzer.GetCoveredCount() > 0)
            found = m_view.ScreenToModel(CPoint3d(pixel[0], pixel[1], analyzer.GetAverageDepth()), point);
    }
    if (!found)
        point = Definition().GetPickRay(pixel[0], pixel[1]).ProjectPoint(target);
    // A point behind the eye, or level with it, is replaced by the target.
    if ((point - eye).Dot(direction) <= 0.0)
        point = target;
    const CViewDefinition::Pixel centre = Definition().GetViewportCenter();
    const CPoint3d underPixel = Definition().PickPointOnPlaneThrough(pixel[0], pixel[1], point);
    const CPoint3d underCentre = Definition().PickPointOnPlaneThrough(centre.x, centre.y, point);
    // Both points lie on the plane through the point, so moving the eye and the target by their
    // difference keeps the direction and brings the point under the centre.
    const CVector3d shift = underPixel - underCentre;
    Definition().SetCameraPosition(eye + shift, target + shift, camera.GetUp());
    EndCameraChange(0);
    m_view.Invalidate(false);
}
