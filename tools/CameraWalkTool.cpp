#include "tools/CameraWalkTool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/Component.h"
#include "components/InstancePath.h"
#include "database/CurrentModel.h"
#include "database/IZphView.h"
#include "database/LengthFormatter.h"
#include "geometry/Line3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "settings/ViewDefinition.h"
#include "support/StringTable.h"
#include "tools/ToolManager.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// Arrow-key inputs, and the factor of running.
constexpr double kArrowForward = 0.4;
constexpr double kArrowTurn = 0.5;
constexpr double kRunFactor = 4.0;
// Beyond this |z| of the view direction (45 degrees up or down) the eye walks along the view
// direction, without collision or ground following.
constexpr double kSteepView = 0.707;
// The knee, as a fraction of the eye height: the highest step the eye climbs at once.
constexpr double kKneeFraction = 0.333;
// Margins on the step and the near distance when looking for obstacles.
constexpr double kReachMargin = 1.1;
// Half the arms of the drag cross, pixels.
constexpr int kCrossPixels = 8;

int ArrowBit(int key)
{
    switch (key) {
        case kKeyLeft: return CCameraWalkTool::kArrowLeft;
        case kKeyRight: return CCameraWalkTool::kArrowRight;
        case kKeyUp: return CCameraWalkTool::kArrowUp;
        case kKeyDown: return CCameraWalkTool::kArrowDown;
        default: return 0;
    }
}

// A pointer offset as a speed: gentle near the press point, quick far from it.
double DragInput(double offset)
{
    return offset + 2 * offset * offset * offset;
}

double ArrowInput(int keys, int positive, int negative, double value)
{
    const bool plus = (keys & positive) != 0;
    const bool minus = (keys & negative) != 0;
    return plus == minus ? 0.0 : plus ? value : -value;
}

void Vertex(IZphView* view, const CPoint3d& point)
{
    view->Vertex(point.x, point.y, point.z);
}

CComponent* CurrentRoot()
{
    auto* model = GetCurrentZephyronModel();
    return model ? model->GetRoot() : nullptr;
}

CComponent* ViewRoot(IZphView* view)
{
    CZephyronModel* model = view->GetModel();
    return model ? model->GetRoot() : nullptr;
}

}  // namespace

CCameraWalkTool::CCameraWalkTool(const IClock& clock) : CCameraEyeHeightTool(kWalk), m_stopwatch(clock)
{
    SetCursorId(kWalkCursor);
}

CCameraWalkTool::~CCameraWalkTool()
{
    StopWalkAnimation();
}

CString CCameraWalkTool::GetStatusText()
{
    return orbisk::utils::TranslateString(
        "Click and drag to walk.  Ctrl = run, Shift = move vertically or sideways, Alt = disable "
        "collision detection");
}

void CCameraWalkTool::OnActivate()
{
    m_run = false;
    m_crossDrawn = false;
    CCameraTool::OnActivate();
    ObserveUnits(true);
    ShowEyeHeightBox();
    if (IZphView* view = GetView()) {
        m_eyeHeight = MeasureEyeHeight(view);
        // Unlike anything shown, so that the first update shows it.
        m_lastShownEyeHeight = m_eyeHeight + 1;
        UpdateValueBox(view);
    }
    UpdateStatusText();
}

void CCameraWalkTool::OnDeactivate()
{
    StopWalkAnimation();
    if (m_crossDrawn) {
        if (IZphView* view = GetView())
            view->Invalidate(false);
        m_crossDrawn = false;
    }
    CCameraTool::OnDeactivate();
    ObserveUnits(false);
    ShowValueBox(false);
}

void CCameraWalkTool::OnSuspend()
{
    StopWalkAnimation();
    CCameraTool::OnSuspend();
    ObserveUnits(false);
}

bool CCameraWalkTool::OnContextMenu(int flags, int x, int y, IZphView* view)
{
    StopWalkAnimation();
    return CCameraTool::OnContextMenu(flags, x, y, view);
}

void CCameraWalkTool::UpdateValueBox(IZphView*)
{
    if (std::abs(m_eyeHeight - m_lastShownEyeHeight) < kEyeHeightShownTolerance)
        return;
    m_lastShownEyeHeight = m_eyeHeight;
    SetValueText(CLengthFormatter().Format(m_eyeHeight));
}

void CCameraWalkTool::ShowHeightInNewUnits(IZphView* view)
{
    // The height may be the one shown: the text is not.
    m_lastShownEyeHeight = m_eyeHeight + 1;
    UpdateValueBox(view);
}

void CCameraWalkTool::OnUserText(const CString& text)
{
    IZphView* view = GetView();
    if (!view)
        return;
    const double height = MeasureEyeHeight(view);
    m_eyeHeight = height;
    m_lastShownEyeHeight = height + 1;
    const double ground = view->GetViewDefinition()->GetCamera().GetEye().z - height;
    double typed = 0.0;
    // A text that is no length would send the eye to the reader's failure value.
    if (ParseTypedHeight(text, typed) && typed != height) {
        m_heightBeforeTyping = height;
        m_eyeHeight = typed;
        MoveEyeToZ(view, ground + typed);
    }
    UpdateValueBox(view);
}

void CCameraWalkTool::OnLButtonDown(int flags, int x, int y, IZphView* view)
{
    if (!view->GetViewDefinition()->GetCamera().IsPerspective()) {
        ShowTip(x, y, orbisk::utils::TranslateString("The walk tool is only active\nin a perspective view."));
        return;
    }
    view->SetCapture();
    view->SetAutopanEnabled(false);
    SetDragStart(x, y);
    m_motionFlags = flags;
    SetDragging(true);
    StartWalkAnimation();
}

void CCameraWalkTool::OnLButtonUp(int flags, int, int, IZphView* view)
{
    // The window layer releases the capture when the button goes up.
    view->SetAutopanEnabled(true);
    SetDragging(false);
    m_motionFlags = flags;
    StopWalkAnimation();
    view->CommitCamera();
}

void CCameraWalkTool::OnMouseMove(int flags, int x, int y, IZphView*)
{
    // The animation steps move the camera; a move only changes their input.
    SetLastPoint(x, y);
    m_motionFlags = flags;
    SetCursorId(kWalkCursor);
}

bool CCameraWalkTool::OnKeyDown(int key, int, int, IZphView*)
{
    if (key == kKeyShift)
        m_motionFlags |= kShiftKey;
    else if (key == kKeyControl)
        m_run = true;
    m_arrowKeys |= ArrowBit(key);
    if (m_arrowKeys)
        StartWalkAnimation();
    return false;
}

bool CCameraWalkTool::OnKeyUp(int key, int, int, IZphView*)
{
    if (key == kKeyShift)
        m_motionFlags &= ~kShiftKey;
    else if (key == kKeyControl)
        m_run = false;
    m_arrowKeys &= ~ArrowBit(key);
    if (!m_arrowKeys && !IsDragging())
        StopWalkAnimation();
    return false;
}

void CCameraWalkTool::StartWalkAnimation()
{
    if (m_animating)
        return;
    IZphView* view = GetView();
    if (!view)
        return;
    SetView(view);
    view->SetAnimation(this);
    m_lastFrameTime = 0.0;
    m_frameCount = 0;
    m_stopwatch.Restart();
    m_animating = true;
    view->Invalidate(false);
}

void CCameraWalkTool::StopWalkAnimation()
{
    if (!m_animating)
        return;
    IZphView* view = GetView();
    if (view && view->GetAnimation() == this)
        view->SetAnimation(nullptr);
    m_animating = false;
    m_stopwatch.Lap();
    if (view)
        UpdateValueBox(view);
}

bool CCameraWalkTool::Step(IZphView* view)
{
    const double elapsed = m_stopwatch.Lap();
    m_lastFrameTime = elapsed;
    ++m_frameCount;
    const double delay = elapsed < kStepInterval ? kStepInterval - elapsed : 0.0;
    m_stopwatch.Restart();
    view->Bake2DPanZoom(-1, -1);

    const double forward = ForwardInput(view);
    const double turn = TurnInput(view);
    const double frameTime = FrameTime(view);
    if (m_motionFlags & kShiftKey) {
        Slide(view, forward, turn, frameTime);
        m_eyeHeight = MeasureEyeHeight(view);
    } else {
        Turn(view, turn, frameTime);
        WalkForward(view, forward, frameTime);
    }
    UpdateValueBox(view);
    view->SetFrameDelay(delay);
    return true;
}

double CCameraWalkTool::ForwardInput(IZphView* view) const
{
    double input = ArrowInput(m_arrowKeys, kArrowUp, kArrowDown, kArrowForward);
    if (IsDragging()) {
        int x = 0, y = 0, width = 0, height = 0;
        view->GetViewDefinition()->GetViewport(x, y, width, height);
        input = height == 0 ? 1.0 : DragInput(static_cast<double>(GetDragStartY() - GetLastY()) / height);
    }
    return m_run ? input * kRunFactor : input;
}

double CCameraWalkTool::TurnInput(IZphView* view) const
{
    double input = ArrowInput(m_arrowKeys, kArrowRight, kArrowLeft, kArrowTurn);
    if (IsDragging()) {
        int x = 0, y = 0, width = 0, height = 0;
        view->GetViewDefinition()->GetViewport(x, y, width, height);
        input = width == 0 ? 1.0 : DragInput(static_cast<double>(GetLastX() - GetDragStartX()) / width);
    }
    return m_run ? input * kRunFactor : input;
}

double CCameraWalkTool::FrameTime(IZphView* view) const
{
    // The first step's time runs from the button press, not from a frame: the view's average
    // frame time stands in for it.
    double time = m_frameCount > 1 ? m_lastFrameTime : view->GetAverageFrameTime();
    if (std::abs(time) < 0.001)
        time = kStepInterval;
    return time;
}

void CCameraWalkTool::Turn(IZphView* view, double input, double frameTime)
{
    // The arrow keys turn whatever the pointer did.
    if (IsDragging() && GetLastX() == GetDragStartX())
        return;
    // At an input of 1 a whole turn takes four seconds.
    const double angle = input * 2 * std::numbers::pi * frameTime / 4;
    if (std::abs(angle) < 0.001)
        return;
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    CTransform3d rotation;
    rotation.SetRotation(eye, definition.GetUp(), -angle);
    const CPoint3d target = rotation.MultiplyPoint(camera.GetTarget());
    CUnitVector3d up;
    orbisk::geometry::ComputeCameraUpVector(eye, target, CVector3d(definition.GetUp()), up);
    definition.SetCameraPosition(eye, target, CVector3d(up));
}

void CCameraWalkTool::WalkForward(IZphView* view, double input, double frameTime)
{
    if (IsDragging() && GetLastY() == GetDragStartY())
        return;
    CComponent* root = ViewRoot(view);
    if (!root)
        return;
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    const CVector3d direction(camera.GetDirection());
    const CBoundingBox3d bounds = root->GetBounds();
    // A quarter of the model's size (or of the distance to its centre) a second at an input of 1.
    const double size = std::max(bounds.GetDiagonal(), (bounds.GetCenter() - eye).Dot(direction));
    const double step = size * frameTime / 4 * input;
    if (std::abs(step) < 1e-10)
        return;
    const bool steep = std::abs(direction.z) >= kSteepView;
    CVector3d v = target - eye;
    if (!steep)
        v.z = 0;
    if (!v.SetLength(step))
        return;

    if (!steep && m_eyeHeight > 0 && !(m_motionFlags & (kShiftKey | kAltKey))) {
        CComponent* current = CurrentRoot();
        // Obstacles are looked for at knee height, so that a step or a ramp is no wall.
        const double knee = kKneeFraction * m_eyeHeight;
        const CPoint3d origin(eye.x, eye.y, eye.z - (m_eyeHeight - knee));
        const double nearDistance = definition.GetNear();
        const double reach = std::max(kReachMargin * std::abs(step), kReachMargin * nearDistance);
        CVector3d heading = v;
        heading.Normalize();
        double hitDistance = 2 * reach;
        CPoint3d hit;
        CInstancePath path;
        if (current &&
            current->PickLine(CLine3d(origin, origin + heading * (4 * reach)), 1.0, hit, path, true))
            hitDistance = origin.DistanceTo(hit);
        if (reach > hitDistance) {
            SetCursorId(kBlockedCursor);
            // Close enough to stop; too close for the near plane: back away.
            if (hitDistance >= kReachMargin * nearDistance)
                return;
            v = heading * (hitDistance - kReachMargin * nearDistance);
        } else {
            SetCursorId(kWalkCursor);
        }
        // The eye keeps its height over the floor, climbing or dropping at most a knee a step.
        double ground = eye.z;
        MeasureDistanceDown(eye + v, ground);
        v.z += std::clamp(m_eyeHeight - ground, -knee, knee);
    }
    definition.SetCameraPosition(eye + v, target + v, CVector3d(camera.GetUp()));
}

void CCameraWalkTool::Slide(IZphView* view, double forward, double turn, double frameTime)
{
    if (IsDragAtStart())
        return;
    CComponent* root = ViewRoot(view);
    if (!root)
        return;
    CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const double distance = root->GetBounds().GetDiagonal() * frameTime / 4;
    // Across the window slides sideways, up and down along the camera's up axis.
    const CVector3d v = (turn * distance) * CVector3d(definition.GetRight()) +
                        (forward * distance) * CVector3d(definition.GetUp());
    definition.SetCameraPosition(camera.GetEye() + v, camera.GetTarget() + v, CVector3d(camera.GetUp()));
}

void CCameraWalkTool::DrawOverlay(IZphView* view)
{
    if (!IsDragging() || !view)
        return;
    const CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    view->SetLighting(false);
    orbisk::utils::CColor color;
    view->GetEdgeColor(color);
    view->SetColor(color);
    // Just beyond the near plane, so that the model never hides the cross.
    const CPoint3d nearPoint =
        camera.GetEye() + CVector3d(camera.GetDirection()) * (definition.GetNear() + 0.001);
    const CPoint3d centre = definition.PickPointOnPlaneThrough(GetDragStartX(), GetDragStartY(), nearPoint);
    const double arm = view->PixelsToModel(kCrossPixels, centre);
    const CVector3d across = CVector3d(definition.GetRight()) * arm;
    const CVector3d upward = CVector3d(definition.GetUp()) * arm;
    view->BeginPrimitive(GL_LINES);
    Vertex(view, centre - across);
    Vertex(view, centre + across);
    Vertex(view, centre - upward);
    Vertex(view, centre + upward);
    view->EndPrimitive();
    m_crossDrawn = true;
}

void SelectWalkTool()
{
    if (CToolManager* manager = GetToolManager())
        manager->SetTool(new CCameraWalkTool(), CCameraWalkTool::kToolId, true);
}
