/*
 * Shared base of the navigation tools: it turns mouse buttons, modifier keys and drags into orbit,
 * trackball, pan, look-around, zoom and field-of-view changes of the view's camera. A drag runs
 * BeginDrag, then OnMouseMove for each move, then EndDrag. BeginDrag records the start and last
 * pixel, and Reanchor chooses the operation and computes its anchor: the orbit centre and
 * trackball radius, or the pivot. Each move applies the change from the last pixel to the new one
 * and then stores the new pixel as the last. EndDrag closes the camera change with the tool's
 * history kind and commits it. While the tool is active it observes animation notifications so
 * that the measurements box follows animated camera moves.
 */
#include "tools/CameraTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "components/Component.h"
#include "database/IZphView.h"
#include "geometry/Plane3d.h"
#include "geometry/Ray3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "settings/ViewDefinition.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "tools/CameraContextMenu.h"
#include "tools/ToolManager.h"
#include "view/IAnimation.h"
#include "view/PickHelper.h"
#include "view/ViewCenterFinder.h"
#include "view/ViewProfile.h"
#include "view/ZphView.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// First pick aperture in ComputePivot and the amount it grows on each retry.
constexpr int kPivotAperture = 6;
constexpr int kPivotApertureStep = 25;
// Squared lengths at or below this count as zero when normalising axes or testing cross products.
constexpr double kZeroSquared = 1e-20;

int ViewportHeight(const CViewDefinition& definition)
{
    int x = 0, y = 0, width = 0, height = 0;
    definition.GetViewport(x, y, width, height);
    return height;
}

}  // namespace

// Both operations start as the fixed one; ChooseOperation may change the current one for orbit
// tools.
CCameraTool::CCameraTool(int fixedOperation)
    : m_fixedOperation(fixedOperation), m_currentOperation(fixedOperation)
{}

CCameraTool::~CCameraTool()
{
    // Unsubscribes so the notification center keeps no pointer to a destroyed tool.
    ObserveAnimations(false);
}

int CCameraTool::CursorForOperation(int operation, bool shift)
{
    // Shift swaps zoom and field of view. Operations not listed, kOrbit among them, get the
    // default cursor.
    if (shift && (operation == kZoom || operation == kFieldOfView))
        operation = operation == kZoom ? kFieldOfView : kZoom;
    switch (operation) {
        case kPan: return 1003;
        case kLookAround: return 418;
        case kWalk: return 420;
        case kZoom:
        case kFieldOfView: return 421;
        case kZoomWindow: return 422;
        default: return 419;
    }
}

void CCameraTool::ObserveAnimations(bool on)
{
    // The flag keeps add and remove balanced however often this is called.
    if (on == m_observingAnimations)
        return;
    auto& center = orbisk::utils::CNotificationCenter::GetInstance();
    if (on)
        center.AddObserver(kAnimationNotification, this);
    else
        center.RemoveObserver(kAnimationNotification, this);
    m_observingAnimations = on;
}

void CCameraTool::OnNotification(const char* name, void* payload)
{
    if (std::string_view(name) == kAnimationNotification) {
        // The measurements box follows camera animations.
        if (payload)
            if (IZphView* view = static_cast<CAnimationNotification*>(payload)->view)
                UpdateValueBox(view);
        return;
    }
    CTool::OnNotification(name, payload);
}

void CCameraTool::OnActivate()
{
    CTool::OnActivate();
    ObserveAnimations(true);
    UpdateStatusText();
    // The swap preference is read on each activation, so a change takes effect the next time a
    // camera tool becomes active.
    m_swapOrbitAndPan = ReadViewProfileInt(L"Preferences", L"SwapOrbitAndDolly", 0) != 0;
}

void CCameraTool::OnDeactivate()
{
    CTool::OnDeactivate();
    ObserveAnimations(false);
}

void CCameraTool::OnSuspend()
{
    CTool::OnSuspend();
    ObserveAnimations(false);
}

void CCameraTool::OnResume()
{
    CTool::OnResume();
    ObserveAnimations(true);
}

bool CCameraTool::CanBeReplacedBy(CTool* tool)
{
    // Only tools derived from CCameraTool may replace this one.
    return dynamic_cast<CCameraTool*>(tool) != nullptr;
}

bool CCameraTool::OnContextMenu(int, int x, int y, IZphView* view)
{
    return ShowCameraContextMenu(x, y, view);
}

void CCameraTool::UpdateStatusText()
{
    const CString text = GetStatusText();
    // An empty status text leaves the current prompt in place.
    if (!text.IsEmpty())
        SetPromptText(text);
}

void CCameraTool::ComputeOrbitCenter(int x, int y, IZphView* view)
{
    const int pixel[2] = {x, y};
    auto* modelView = dynamic_cast<CZphView*>(view);
    // Only a CZphView can be searched by CViewCenterFinder.
    if (!modelView) {
        // A view that cannot be searched turns about what it looks at.
        m_orbitCenter = view->GetViewDefinition()->GetCamera().GetTarget();
        return;
    }
    CViewCenterFinder finder(modelView);
    m_orbitCenter = finder.GetOrbitCenter(pixel);
}

int CCameraTool::ChooseOperation(int flags)
{
    // Only an orbit tool picks its operation from the input. Shift, or middle with left when
    // allowed, means pan, and the swap preference inverts that. With swap on, a plain drag pans
    // and a Shift drag orbits, or looks around when the tool was started from walk.
    int operation = m_fixedOperation;
    if (operation == kOrbit) {
        bool pan =
            (flags & kShiftKey) || (m_middleWithLeftPans && (flags & kMiddleButton) && (flags & kLeftButton));
        if (m_swapOrbitAndPan)
            pan = !pan;
        operation = pan ? kPan : m_startedFromWalk ? kLookAround : kOrbit;
    }
    // The cursor is set on every call, so it follows Shift even when no drag is running.
    SetCursorId(CursorForOperation(operation, (flags & kShiftKey) != 0));
    return operation;
}

void CCameraTool::Reanchor(int flags, int x, int y, IZphView* view)
{
    m_currentOperation = ChooseOperation(flags);
    // Orbit needs a centre and a radius; pan, walk and field of view need a pivot; zoom and
    // look-around need no anchor.
    switch (m_currentOperation) {
        case kOrbit:
            ComputeOrbitCenter(x, y, view);
            ComputeTrackballRadius(view);
            break;
        case kPan:
        case kWalk:
        case kFieldOfView: ComputePivot(x, y, view); break;
        default: break;
    }
}

void CCameraTool::ComputeTrackballRadius(IZphView* view)
{
    const CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    // Half the visible height at the orbit centre's distance in perspective, or at the view height
    // in parallel projection.
    const double height = camera.IsPerspective()
                              ? definition.GetViewHeightAtDistance(camera.GetEye().DistanceTo(m_orbitCenter))
                              : definition.GetViewHeight();
    m_trackballRadius = height / 2;
    int x = 0, y = 0, width = 0, pixels = 0;
    definition.GetViewport(x, y, width, pixels);
    // A wider-than-tall viewport scales the radius by width over height. For a view height of 100
    // and an 800×400 viewport the radius is 50 × 2 = 100.
    if (width > pixels && std::abs(static_cast<double>(pixels)) > 0.001)
        m_trackballRadius *= static_cast<double>(width) / pixels;
}

void CCameraTool::ComputePivot(int x, int y, IZphView* view)
{
    const CViewDefinition& definition = *view->GetViewDefinition();
    int vx = 0, vy = 0, width = 0, height = 0;
    definition.GetViewport(vx, vy, width, height);
    // The search gives up past the longer viewport side, chosen by the aspect ratio.
    const int limit = definition.GetAspect() > 1 ? width : height;
    const int pixel[2] = {x, y};
    bool found = false;
    // Apertures run 6, 31, 56 and so on. The limit is checked after each pick, so with a limit of
    // 400 the last try uses 406, which makes 17 picks.
    for (int aperture = kPivotAperture; !found; aperture += kPivotApertureStep) {
        CPickHelper picker(view, pixel, aperture);
        found = picker.GetNearestPickPoint(m_pivot);
        if (aperture > limit)
            break;
    }
    const CCamera& camera = definition.GetCamera();
    // With no pick, the pivot is the point on the pick ray nearest the model's bounds centre, or
    // nearest a default point when there is no model.
    if (!found) {
        CRay3d ray;
        view->GetPickRay(ray, pixel);
        CZephyronModel* model = view->GetModel();
        const CPoint3d center = model && model->GetRoot() ? model->GetRoot()->GetBoundsCenter() : CPoint3d();
        m_pivot = ray.ProjectPoint(center);
    }
    // A pivot behind the eye would turn drags around.
    if (CVector3d(camera.GetDirection()).Dot(m_pivot - camera.GetEye()) < 0)
        m_pivot = camera.GetTarget();
}

void CCameraTool::BeginDrag(int flags, int x, int y, IZphView* view)
{
    // Autopan stays off for the whole drag and is turned back on in EndDrag.
    view->SetAutopanEnabled(false);
    m_dragStartX = m_lastX = x;
    m_dragStartY = m_lastY = y;
    m_dragging = true;
    // Anchors the operation at the press point before capturing the mouse and opening the camera
    // change.
    Reanchor(flags, x, y, view);
    view->SetCapture();
    view->BeginCameraChange();
}

void CCameraTool::EndDrag(int x, int y, IZphView* view)
{
    view->SetAutopanEnabled(true);
    // The window layer releases the capture when the button goes up.
    m_buttonUpX = x;
    m_buttonUpY = y;
    m_dragging = false;
    // Closes the change under this tool's history kind, then commits the camera.
    view->EndCameraChange(GetHistoryKind());
    view->CommitCamera();
}

void CCameraTool::OnLButtonDown(int flags, int x, int y, IZphView* view)
{
    // With the middle button already dragging, pressing left only chooses the operation again,
    // with left counted as down.
    if (flags & kMiddleButton)
        ChooseOperation(flags | kLeftButton);
    else
        BeginDrag(flags, x, y, view);
}

void CCameraTool::OnLButtonUp(int flags, int x, int y, IZphView* view)
{
    if (flags & kMiddleButton)
        ChooseOperation(flags);
    else if (m_dragging)
        EndDrag(x, y, view);
}

void CCameraTool::OnMButtonDown(int flags, int x, int y, IZphView* view)
{
    CToolManager* manager = GetManager();
    const bool otherButton = (flags & (kLeftButton | kRightButton)) != 0;
    // Middle plus left pans unless another button was already down and the tool stack does not
    // hold exactly one tool, which includes having no manager.
    m_middleWithLeftPans = !(otherButton && !(manager && manager->GetStackSize() == 1));
    // Left already held counts as a middle-and-left press, so ChooseOperation can choose pan
    // before the drag starts.
    if (flags & kLeftButton) {
        flags |= kMiddleButton;
        ChooseOperation(flags);
    }
    BeginDrag(flags, x, y, view);
}

void CCameraTool::OnMButtonUp(int flags, int x, int y, IZphView* view)
{
    // Releasing the middle button with left still down chooses the operation again before the drag
    // ends.
    if (flags & kLeftButton)
        ChooseOperation(flags);
    if (m_dragging)
        EndDrag(x, y, view);
}

void CCameraTool::OnLButtonDblClk(int, int x, int y, IZphView* view)
{
    // The model point under the double-click moves to the window centre.
    m_dragStartX = x;
    m_dragStartY = y;
    ComputePivot(x, y, view);
    const CViewDefinition::Pixel center = view->GetViewDefinition()->GetViewportCenter();
    Pan(view, x, y, center.x, center.y);
    view->Invalidate(false);
    view->CommitCamera();
}

bool CCameraTool::OnKeyDown(int key, int repeat, int, IZphView*)
{
    // Only the first press of a key counts. Control alone gives no pan, so only the cursor may
    // change; both handlers always return false.
    if (repeat == 1 && key == kKeyShift)
        ChooseOperation(kShiftKey);
    else if (repeat == 1 && key == kKeyControl)
        ChooseOperation(kControlKey);
    return false;
}

bool CCameraTool::OnKeyUp(int key, int, int, IZphView*)
{
    // Releasing Shift chooses again with no flags; releasing Control is not handled here.
    if (key == kKeyShift)
        ChooseOperation(0);
    return false;
}

void CCameraTool::OnMouseMove(int flags, int x, int y, IZphView* view)
{
    // Chosen on every move so the cursor tracks the modifiers while the mouse hovers.
    const int operation = ChooseOperation(flags);
    // Acts only during a drag, with left or middle down and the pointer moved from the last pixel.
    if (!m_dragging || (x == m_lastX && y == m_lastY) || !(flags & (kLeftButton | kMiddleButton)))
        return;
    // A modifier change during the drag, such as pressing Shift while orbiting, re-anchors at the
    // current pixel.
    if (operation != m_currentOperation)
        Reanchor(flags, x, y, view);

    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera before = definition.GetCamera();
    const int height = std::max(1, ViewportHeight(definition));
    // Vertical movement as a fraction of half the viewport height. 50 pixels downward in a
    // 400-pixel viewport gives 0.25.
    const double step = 2.0 * (y - m_lastY) / height;
    const bool shift = (flags & kShiftKey) != 0;
    const int pixel[2] = {x, y};
    switch (operation) {
        case kOrbit:
            if (!shift) {
                view->Bake2DPanZoom(x, y);
                if (flags & kControlKey)
                    Trackball(view, x, y);
                else
                    Orbit(view, x, y);
                break;
            }
            // Shift turns an orbit into a pan.
            [[fallthrough]];
        case kPan: Pan(view, m_lastX, m_lastY, x, y); break;
        case kLookAround:
            view->Bake2DPanZoom(x, y);
            LookAround(view, x, y);
            break;
        case kWalk:
            // The walk tool moves the camera in its animation steps, not here.
            view->Bake2DPanZoom(x, y);
            break;
        case kZoom:
            if (!shift) {
                view->ZoomAt(pixel, step);
            } else {
                view->Bake2DPanZoom(x, y);
                view->ChangeFieldOfView(step);
            }
            break;
        case kFieldOfView:
            if (!shift) {
                view->Bake2DPanZoom(x, y);
                // The field of view scales by step + 1. At 35° with a step of 0.25 it becomes
                // 43.75°, then clamped.
                SetFieldOfViewKeepingPivot((step + 1) * definition.GetCamera().GetStoredFieldOfView(), view);
            } else {
                view->ZoomAt(pixel, step);
            }
            break;
        default: break;
    }
    // Redraws and refreshes the box only when the move actually changed the camera.
    if (!(definition.GetCamera() == before)) {
        view->Invalidate(false);
        UpdateValueBox(view);
    }
    // The last pixel moves forward even on a step that changed nothing, so the next step starts
    // from here.
    m_lastX = x;
    m_lastY = y;
    UpdateStatusText();
}

void CCameraTool::Orbit(IZphView* view, int x, int y)
{
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const double a = m_lastY - y;  // upward positive
    const double b = x - m_lastX;
    const CVector3d X(definition.GetRight());
    const CVector3d Y(definition.GetUp());
    const CVector3d Z(definition.GetBack());
    // m is the length of back × world z, the sine of the angle between them. It scales horizontal
    // drags, so looking straight down, where m is 0, horizontal drags do not turn the camera.
    const CVector3d side = Z.Cross(CVector3d(0, 0, 1));
    const double m = side.LengthSquared() > kZeroSquared ? std::sqrt(side.LengthSquared()) : 0.0;
    CVector3d axis = a * X - (m * b) * Y;
    // A zero axis, meaning no effective movement, leaves the camera as it is.
    if (!axis.Normalize())
        return;
    // A drag over the full viewport height turns by a quarter turn.
    const double angle = std::sqrt(a * a + (m * b) * (m * b)) / std::max(1, ViewportHeight(definition)) *
                         std::numbers::pi * 0.5;
    CTransform3d rotation;
    // The eye and the target both turn about the orbit centre. With a 400-pixel viewport, a
    // 200-pixel vertical drag turns by π/4.
    rotation.SetRotation(m_orbitCenter, CUnitVector3d(axis), angle);
    const CPoint3d eye = rotation.MultiplyPoint(camera.GetEye());
    const CPoint3d target = rotation.MultiplyPoint(camera.GetTarget());
    CUnitVector3d up;
    // The new up vector is derived from the old view up, so that the camera does not roll.
    orbisk::geometry::ComputeCameraUpVector(eye, target, Y, up);
    definition.SetCameraPosition(eye, target, CVector3d(up));
}

void CCameraTool::Trackball(IZphView* view, int x, int y)
{
    CViewDefinition& definition = *view->GetViewDefinition();
    const CVector3d X(definition.GetRight());
    const CVector3d Y(definition.GetUp());
    const CVector3d Z(definition.GetBack());
    const double r = m_trackballRadius;
    auto spherePoint = [&](int px, int py) {
        // Each pixel maps to a point on a sphere of radius r around the orbit centre, in view
        // axes. Outside the sphere the depth w is 0, so the point stays on the rim plane.
        const CPoint3d plane = definition.ScreenToViewPlane(px, py);
        const double u = plane.x, v = plane.y;
        const double rest = r * r - u * u - v * v;
        const double w = (u * u + v * v < r * r && rest > kZeroSquared) ? std::sqrt(rest) : 0.0;
        return m_orbitCenter + u * X + v * Y + w * Z;
    };
    CVector3d d0 = spherePoint(m_lastX, m_lastY) - m_orbitCenter;
    CVector3d d1 = spherePoint(x, y) - m_orbitCenter;
    if (!d0.Normalize() || !d1.Normalize())
        return;
    const CVector3d c = d0.Cross(d1);
    if (c.LengthSquared() <= kZeroSquared)
        return;
    const double length = std::sqrt(c.LengthSquared());
    // Drags whose cross product is shorter than 1e-6 are ignored.
    if (length < 1e-6)
        return;
    // Turns about the unit cross product by asin of its length, capped at 1 to stay in asin's
    // domain, and negated.
    definition.RotateAboutPoint(m_orbitCenter, c * (1.0 / length), -std::asin(std::min(1.0, length)));
}

void CCameraTool::LookAround(IZphView* view, int x, int y)
{
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const double dx = x - m_lastX;
    const double dy = y - m_lastY;
    if (dx == 0 && dy == 0)
        return;
    const CVector3d Y(definition.GetUp());
    // Vertical drags turn about the right axis and horizontal drags about the up axis.
    CVector3d axis = -dy * CVector3d(definition.GetRight()) - dx * Y;
    if (!axis.Normalize())
        return;
    // A drag over the full viewport height turns by an eighth of a turn.
    const double angle =
        std::sqrt(dx * dx + dy * dy) / std::max(1, ViewportHeight(definition)) * std::numbers::pi * 0.25;
    CTransform3d rotation;
    // Only the target turns, about the eye, so the eye stays where it is; a 400-pixel drag in a
    // 400-pixel viewport turns by π/4.
    rotation.SetRotation(camera.GetEye(), CUnitVector3d(axis), angle);
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = rotation.MultiplyPoint(camera.GetTarget());
    CUnitVector3d up;
    orbisk::geometry::ComputeCameraUpVector(eye, target, Y, up);
    definition.SetCameraPosition(eye, target, CVector3d(up));
}

void CCameraTool::Pan(IZphView* view, int px, int py, int qx, int qy)
{
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    // In 2D pan-zoom mode the pixel delta goes straight to Pan2D, with y reversed.
    if (camera.Is2DPanZoomEnabled()) {
        definition.Pan2D(px - qx, qy - py);
        return;
    }
    // Both pick rays meet the plane through the pivot facing the view. Moving the eye and the
    // target by minus their difference brings the point under p to q.
    const CPlane3d plane(m_pivot, definition.GetBack());
    const int p[2] = {px, py};
    const int q[2] = {qx, qy};
    CRay3d r0, r1;
    view->GetPickRay(r0, p);
    view->GetPickRay(r1, q);
    CPoint3d a, b;
    // A ray parallel to the plane leaves the camera unmoved.
    if (!r0.Intersect(plane, a) || !r1.Intersect(plane, b))
        return;
    const CVector3d v = b - a;
    definition.SetCameraPosition(camera.GetEye() - v, camera.GetTarget() - v, CVector3d(camera.GetUp()));
}

bool CCameraTool::SetFieldOfViewKeepingPivot(double degrees, IZphView* view)
{
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    // Only perspective cameras have a field of view to change; false tells the caller that nothing
    // moved.
    if (!camera.IsPerspective())
        return false;
    const double old = camera.GetStoredFieldOfView();
    const double f = std::clamp(degrees, kMinFieldOfView, kMaxFieldOfView);
    // After clamping, a change smaller than the tolerance is ignored and returns false.
    if (std::abs(old - f) < kFieldOfViewTolerance)
        return false;
    definition.SetFieldOfView(f);
    const double toRadians = std::numbers::pi / 180;
    const double distance = camera.GetEye().DistanceTo(m_pivot);
    const double half = std::tan(old * toRadians / 2) * distance;
    // Dollies the eye so the view height at the pivot stays the same. From 60° to 30° at distance
    // 10, half = tan 30° × 10 = 5.77, the new distance is 5.77 / tan 15° = 21.55, and move is
    // -11.55, so the eye backs away.
    const double move = distance - half / std::tan(f * toRadians / 2);
    const CVector3d step = CVector3d(camera.GetDirection()) * move;
    definition.SetCameraPosition(camera.GetEye() + step, camera.GetTarget() + step,
                                 CVector3d(camera.GetUp()));
    return true;
}
