/*
 * Serves as the base for camera tools that show the eye's z in the measurements box and move the
 * eye to a height the user types; it also holds the look-around tool and helpers that measure the
 * distance straight down to the model. On activation the tool subscribes to unit and option
 * notifications, shows the box with its label and fills in the current z; deactivating it
 * unsubscribes and hides the box, and suspending it only unsubscribes. Typed text is checked for a
 * digit before it is parsed as a length. A height that differs from the current z is saved as the
 * height before typing and starts an animated camera move whose first step is taken at once. Later
 * animation and unit notifications call UpdateValueBox or ShowHeightInNewUnits to show the value
 * again.
 */
#include "tools/CameraEyeHeightTool.h"

#include <cmath>
#include <cwctype>
#include <string_view>

#include "components/Component.h"
#include "components/InstancePath.h"
#include "database/CurrentModel.h"
#include "database/IZphView.h"
#include "database/LengthFormatter.h"
#include "database/MaterialNotification.h"
#include "database/OptionsProvider.h"
#include "database/UnitsOptions.h"
#include "geometry/Ray3d.h"
#include "model/ZephyronModel.h"
#include "settings/ViewDefinition.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringTable.h"
#include "tools/ToolManager.h"
#include "view/IAnimation.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// The unit and the format come as material notice 7; the precision and the display switches,
// which change the text as much, only as changes of the units options.
bool ChangesLengthText(std::string_view notification, void* payload)
{
    // The payload is non-null here because OnNotification tests it first; only a units change
    // among the material notices changes the text.
    if (notification == kMaterialNotification)
        return static_cast<const CMaterialNotificationInfo*>(payload)->code == kMaterialUnitsChanged;
    // Any other name reaching here is the option-provider notice, and only a change made by the
    // units options provider counts.
    return dynamic_cast<const CUnitsOptions*>(static_cast<const COptionChangeInfo*>(payload)->provider) !=
           nullptr;
}

}  // namespace

// Casts a ray from the point along -z into the root component. distance is written only on a hit,
// so the caller's value survives a miss.
bool MeasureDistanceDown(const CPoint3d& from, double& distance)
{
    auto* model = GetCurrentZephyronModel();
    CComponent* root = model ? model->GetRoot() : nullptr;
    if (!root)
        return false;
    CPoint3d hit;
    CInstancePath path;
    if (!root->PickWithRay(CRay3d(from, CUnitVector3d(0, 0, -1)), 1.0, hit, path, true))
        return false;
    distance = from.DistanceTo(hit);
    return true;
}

double MeasureEyeHeight(IZphView* view)
{
    const CPoint3d& eye = view->GetViewDefinition()->GetCamera().GetEye();
    // Starts from eye.z so that a miss returns it. For an eye at z 60 over a floor at z 10 the
    // result is 50, and over empty space it is 60.
    double height = eye.z;
    MeasureDistanceDown(eye, height);
    return height;
}

CCameraEyeHeightTool::CCameraEyeHeightTool(int fixedOperation) : CCameraTool(fixedOperation) {}

void CCameraEyeHeightTool::ShowEyeHeightBox()
{
    ShowValueBox(true);
    SetValueLabel(orbisk::utils::TranslateString("Eye Height"));
}

void CCameraEyeHeightTool::ObserveUnits(bool on)
{
    // Matching the stored flag makes repeated calls harmless, so the tool is never added to the
    // center twice or removed when it was not added.
    if (on == m_observingUnits)
        return;
    auto& center = orbisk::utils::CNotificationCenter::GetInstance();
    for (const char* name : {kMaterialNotification, kOptionProviderChangedNotification}) {
        if (on)
            center.AddObserver(name, this);
        else
            center.RemoveObserver(name, this);
    }
    m_observingUnits = on;
}

void CCameraEyeHeightTool::OnNotification(const char* name, void* payload)
{
    const std::string_view notification(name);
    // Other names, the animation notice among them, go to the camera tool's handling.
    if (notification != kMaterialNotification && notification != kOptionProviderChangedNotification) {
        CCameraTool::OnNotification(name, payload);
        return;
    }
    // Notices that arrive while the tool is not observing, or that carry no payload, are dropped.
    if (!m_observingUnits || !payload || !ChangesLengthText(notification, payload))
        return;
    if (IZphView* view = GetView())
        ShowHeightInNewUnits(view);
}

void CCameraEyeHeightTool::OnActivate()
{
    // The base class is called first so that animation observing and the status prompt are in
    // place before the box is filled.
    CCameraTool::OnActivate();
    ObserveUnits(true);
    ShowEyeHeightBox();
    if (IZphView* view = GetView())
        UpdateValueBox(view);
    UpdateStatusText();
}

void CCameraEyeHeightTool::OnDeactivate()
{
    CCameraTool::OnDeactivate();
    ObserveUnits(false);
    ShowValueBox(false);
}

void CCameraEyeHeightTool::OnSuspend()
{
    CCameraTool::OnSuspend();
    // The value box stays visible while suspended; resuming runs OnActivate, which subscribes
    // again.
    ObserveUnits(false);
}

void CCameraEyeHeightTool::UpdateValueBox(IZphView* view)
{
    const double height = view->GetViewDefinition()->GetCamera().GetEye().z;
    if (std::abs(height - m_lastShownHeight) < kEyeHeightShownTolerance && !m_refreshValueBox)
        return;
    m_lastShownHeight = height;
    SetValueText(CLengthFormatter().Format(height));
}

bool CCameraEyeHeightTool::ParseTypedHeight(const CString& text, double& inches)
{
    // The length reader takes a text without a number for 0, which would put the eye on the
    // ground (or the origin's level).
    bool digit = false;
    // The scan stops at the first digit. "abc" never reaches the length reader, while "5'" passes
    // the scan and the reader decides the rest.
    for (const wchar_t* c = text.GetString(); *c && !digit; ++c)
        digit = std::iswdigit(*c) != 0;
    return digit && CLengthFormatter::ParseLengthWithCurrentUnits(text, inches);
}

void CCameraEyeHeightTool::OnUserText(const CString& text)
{
    IZphView* view = GetView();
    if (!view)
        return;
    double height = 0.0;
    // A text that is no length would send the eye to the reader's failure value.
    const double z = view->GetViewDefinition()->GetCamera().GetEye().z;
    // Moves only when the text parses and differs from the current z, so typing the z the eye is
    // already at leaves the saved height alone.
    if (ParseTypedHeight(text, height) && height != z) {
        m_heightBeforeTyping = z;
        MoveEyeToZ(view, height);
    }
    // The box is refreshed in every case, so a rejected text is replaced by the height as it is
    // now.
    UpdateValueBox(view);
}

void CCameraEyeHeightTool::MoveEyeToZ(IZphView* view, double z)
{
    // Bakes any 2D pan and zoom into the camera before the camera is copied, so the goal starts
    // from what the view actually shows.
    view->Bake2DPanZoom(-1, -1);
    const CCamera& camera = view->GetViewDefinition()->GetCamera();
    // The goal is a copy of the camera with only the eye's z changed; direction and up are kept.
    CCamera goal = camera;
    CPoint3d eye = camera.GetEye();
    eye.z = z;
    goal.SetEyeDirectionUp(eye, CVector3d(camera.GetDirection()), CVector3d(camera.GetUp()));
    // Comparing the animation before and after SetCamera tells whether SetCamera started a new
    // transition.
    IAnimation* before = view->GetAnimation();
    view->SetCamera(goal, kEyeHeightTransitionSeconds);
    // The first step at once, so that the eye starts moving with the key press.
    IAnimation* transition = view->GetAnimation();
    // When the first step reports false, the finished animation is removed from the view.
    if (transition && transition != before && !transition->Step(view))
        view->SetAnimation(nullptr);
}

CCameraPanTool::CCameraPanTool() : CCameraEyeHeightTool(kLookAround)
{
    // The cursor comes from the look-around operation without Shift.
    SetCursorId(CursorForOperation(kLookAround, false));
}

CString CCameraPanTool::GetStatusText()
{
    return orbisk::utils::TranslateString("Drag in direction to turn camera");
}

void SelectLookAroundTool()
{
    // Nothing happens without a tool manager; otherwise a new look-around tool is created and
    // handed to SetTool under its tool id.
    if (CToolManager* manager = GetToolManager())
        manager->SetTool(new CCameraPanTool(), CCameraPanTool::kToolId, true);
}
