// The view commands of the application view: standard views, navigation tools, projection and
// the planar 2D view, face and edge styles, what is shown, fog, zooming to the background photo,
// the camera history and scene playback, with their update handlers.

#include <wx/toplevel.h>

#include "database/CurrentModel.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Menu.h"
#include "platform/wgl/GLCanvas.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tools/CameraDollyTool.h"
#include "tools/CameraEyeHeightTool.h"
#include "tools/CameraOrbitTool.h"
#include "tools/CameraTool.h"
#include "tools/CameraWalkTool.h"
#include "tools/CameraZoomTool.h"
#include "tools/CameraZoomWindowTool.h"
#include "tools/ToolManager.h"
#include "view/Slideshow.h"
#include "viewer/BaseDoc.h"
#include "viewer/CommandIds.h"
#include "viewer/PlayAnimation.h"
#include "viewer/StyleEditorHelper.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerView.h"

namespace {

// Fog distances where there is no view to take them from.
constexpr double kDefaultFogStart = 0.0;
constexpr double kDefaultFogEnd = 1000.0;
// A cancel that is not the Escape key: the tool stays active.
constexpr int kCancelKeepingTool = 1;

// Rendering modes of the face styles.

struct ViewCommandEntry {
    // The command id that OnViewCommand and OnUpdateViewCommand look up.
    int id;
    // Called on the view when the command runs.
    void (CViewerView::*run)();
    // Null: the item stays enabled and unchecked.
    void (CViewerView::*update)(CCmdUI&);
};

using namespace ViewerCommand;
using V = CViewerView;

// The menu item and its toolbar button (the ...Button ids) share one handler pair, so both always
// show the same state. Lookup is a linear scan that stops at the first match, so a duplicated id
// would hide its later entry.
const ViewCommandEntry kViewCommands[] = {
    {kFilePrint, &V::OnFilePrint, &V::OnUpdateFilePrint},
    {kFilePrintPreview, &V::OnFilePrintPreview, &V::OnUpdateFilePrint},
    {kFilePrintSetup, &V::OnFilePrintSetup, &V::OnUpdateFilePrint},
    {kTop, &V::OnViewTop, nullptr},
    {kBottom, &V::OnViewBottom, nullptr},
    {kFront, &V::OnViewFront, nullptr},
    {kBack, &V::OnViewBack, nullptr},
    {kLeft, &V::OnViewLeft, nullptr},
    {kRight, &V::OnViewRight, nullptr},
    {kIso, &V::OnViewIso, nullptr},
    {kOrbit, &V::OnOrbit, &V::OnUpdateOrbit},
    {kPan, &V::OnPan, &V::OnUpdatePan},
    {kZoom, &V::OnZoom, &V::OnUpdateZoom},
    {kFieldOfView, &V::OnFieldOfView, &V::OnUpdateFieldOfView},
    {kZoomWindow, &V::OnZoomWindow, &V::OnUpdateZoomWindow},
    {kWalk, &V::OnWalk, &V::OnUpdateWalk},
    {kLookAround, &V::OnLookAround, &V::OnUpdateLookAround},
    {kWireframeButton, &V::OnWireframe, &V::OnUpdateWireframe},
    {kWireframe, &V::OnWireframe, &V::OnUpdateWireframe},
    {kHiddenLineButton, &V::OnHiddenLine, &V::OnUpdateHiddenLine},
    {kHiddenLine, &V::OnHiddenLine, &V::OnUpdateHiddenLine},
    {kShadedButton, &V::OnShaded, &V::OnUpdateShaded},
    {kShaded, &V::OnShaded, &V::OnUpdateShaded},
    {kTexturedButton, &V::OnShadedWithTextures, &V::OnUpdateShadedWithTextures},
    {kTextured, &V::OnShadedWithTextures, &V::OnUpdateShadedWithTextures},
    {kMonochromeButton, &V::OnMonochrome, &V::OnUpdateMonochrome},
    {kMonochrome, &V::OnMonochrome, &V::OnUpdateMonochrome},
    {kEdges, &V::OnEdges, &V::OnUpdateEdges},
    {kProfileEdges, &V::OnProfileEdges, &V::OnUpdateProfileEdges},
    {kExtendedEdges, &V::OnExtendedEdges, &V::OnUpdateExtendedEdges},
    {kJitterEdges, &V::OnJitterEdges, &V::OnUpdateJitterEdges},
    {kDepthCue, &V::OnDepthCue, &V::OnUpdateDepthCue},
    {kEndpoints, &V::OnEndpoints, &V::OnUpdateEndpoints},
    {kHiddenGeometry, &V::OnHiddenGeometry, &V::OnUpdateHiddenGeometry},
    {kGuides, &V::OnGuides, &V::OnUpdateGuides},
    {kSectionPlanes, &V::OnSectionPlanes, &V::OnUpdateSectionPlanes},
    {kSectionCuts, &V::OnSectionCuts, &V::OnUpdateSectionCuts},
    {kAxes, &V::OnAxes, &V::OnUpdateAxes},
    {kShadowsButton, &V::OnShadows, &V::OnUpdateShadows},
    {kShadows, &V::OnShadows, &V::OnUpdateShadows},
    {kXRayButton, &V::OnXRay, &V::OnUpdateXRay},
    {kXRay, &V::OnXRay, &V::OnUpdateXRay},
    {kBackEdges, &V::OnBackEdges, &V::OnUpdateBackEdges},
    {kTransparentMaterials, &V::OnTransparentMaterials, &V::OnUpdateTransparentMaterials},
    {kFog, &V::OnFog, &V::OnUpdateFog},
    {kPerspective, &V::OnPerspective, &V::OnUpdatePerspective},
    {kParallelProjection, &V::OnParallelProjection, &V::OnUpdateParallelProjection},
    {k2DView, &V::On2DView, &V::OnUpdate2DView},
    {kZoomExtents, &V::OnZoomExtents, nullptr},
    {kZoomToPhoto, &V::OnZoomToPhoto, &V::OnUpdateZoomToPhoto},
    {kPreviousView, &V::OnPreviousView, &V::OnUpdatePreviousView},
    {kNextView, &V::OnNextView, &V::OnUpdateNextView},
    {kExitCamera, &V::OnExitCamera, nullptr},
    {kNextScene, &V::OnNextScene, &V::OnUpdateSceneCommand},
    {kPreviousScene, &V::OnPreviousScene, &V::OnUpdateSceneCommand},
    {kPlay, &V::OnPlay, &V::OnUpdateSceneCommand},
};

// Returns null for an id that is not in the table, which makes both dispatchers below report the
// command as not handled here.
const ViewCommandEntry* FindEntry(int id)
{
    for (const ViewCommandEntry& entry : kViewCommands)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// 1 while the tool is active, 2 while it waits suspended under another, else 0.
void CheckTool(CCmdUI& ui, CToolManager* manager, int toolId)
{
    // IsToolActive is static and is given the manager as it is, possibly null; the stack is only
    // asked when there is a manager. A suspended tool gets the third check state, 2.
    if (CToolManager::IsToolActive(manager, toolId))
        ui.SetCheck(1);
    else if (manager && manager->HasToolOnStack(toolId))
        ui.SetCheck(2);
    else
        ui.SetCheck(0);
}

// Without options the item's check is left as it was, since SetCheck is not called.
void CheckFlag(CCmdUI& ui, CRenderingOptions* options, bool (CRenderingOptions::*get)() const)
{
    if (options)
        ui.SetCheck((options->*get)() ? 1 : 0);
}

// Takes the options from the current model rather than from this view; only the fog commands use
// it.
CRenderingOptions* CurrentModelOptions()
{
    auto* model = GetCurrentZephyronModel();
    return model ? model->GetOptions() : nullptr;
}

// Flips the flag and refreshes every active document view, not just this one; without options
// nothing changes and nothing is refreshed.
void ToggleFlag(CRenderingOptions* options, bool (CRenderingOptions::*get)() const,
                void (CRenderingOptions::*set)(bool))
{
    if (!options)
        return;
    (options->*set)(!(options->*get)());
    UpdateActiveDocumentViews();
}

}  // namespace

// True once a handler has run, whatever it did; false only for ids outside the table.
bool CViewerView::OnViewCommand(int id)
{
    const ViewCommandEntry* entry = FindEntry(id);
    if (!entry)
        return false;
    (this->*entry->run)();
    return true;
}

// The item is found by the id the update carries in m_nID.
bool CViewerView::OnUpdateViewCommand(CCmdUI& ui)
{
    const ViewCommandEntry* entry = FindEntry(static_cast<int>(ui.m_nID));
    if (!entry)
        return false;
    if (entry->update)
        (this->*entry->update)(ui);
    return true;
}

// The standard-view commands forward to the view's methods of the same name and have no update
// handler in the table.
void CViewerView::OnViewTop()
{
    ViewTop();
}
void CViewerView::OnViewBottom()
{
    ViewBottom();
}
void CViewerView::OnViewFront()
{
    ViewFront();
}
void CViewerView::OnViewBack()
{
    ViewBack();
}
void CViewerView::OnViewLeft()
{
    ViewLeft();
}
void CViewerView::OnViewRight()
{
    ViewRight();
}
void CViewerView::OnViewIso()
{
    ViewIso();
}

// Each tool command only selects its tool; whether the item shows checked comes from CheckTool in
// its update handler.
void CViewerView::OnOrbit()
{
    SelectOrbitTool();
}
void CViewerView::OnPan()
{
    SelectPanTool();
}
void CViewerView::OnZoom()
{
    SelectZoomTool();
}
void CViewerView::OnFieldOfView()
{
    SelectFieldOfViewTool();
}
void CViewerView::OnZoomWindow()
{
    SelectZoomWindowTool();
}
void CViewerView::OnWalk()
{
    SelectWalkTool();
}
void CViewerView::OnLookAround()
{
    SelectLookAroundTool();
}
void CViewerView::OnUpdateWalk(CCmdUI& ui)
{
    // Walking is disabled in parallel projection, but its check is still set, so an active walk
    // tool stays checked there.
    ui.Enable(IsPerspective());
    CheckTool(ui, GetToolManager(), CCameraWalkTool::kToolId);
}
void CViewerView::OnUpdateLookAround(CCmdUI& ui)
{
    // Look around is checked by the id of CCameraPanTool, while the pan command's own update uses
    // CCameraDollyTool's.
    CheckTool(ui, GetToolManager(), CCameraPanTool::kToolId);
}

void CViewerView::OnNextScene()
{
    NextScene();
}
void CViewerView::OnPreviousScene()
{
    PreviousScene();
}
void CViewerView::OnPlay()
{
    // With an animation running the command stops it, and the play control goes with it.
    CSlideshow* slideshow = PlayScenes(false);
    if (!slideshow) {
        if (CPlayAnimation* control = CPlayAnimation::GetOpen())
            control->Stop();
        return;
    }
    // A playback that started gets its play control, made with this view's window and the
    // slideshow.
    CPlayAnimation::Open(GetWindow(), this, slideshow);
}
void CViewerView::OnUpdateSceneCommand(CCmdUI& ui)
{
    // Next, previous and play all share this handler and are enabled only when the model has more
    // than one scene.
    ui.Enable(HasSeveralScenes());
}

void CViewerView::OnUpdateOrbit(CCmdUI& ui)
{
    CheckTool(ui, GetToolManager(), CCameraOrbitTool::kToolId);
}
void CViewerView::OnUpdatePan(CCmdUI& ui)
{
    CheckTool(ui, GetToolManager(), CCameraDollyTool::kToolId);
}
void CViewerView::OnUpdateZoom(CCmdUI& ui)
{
    CheckTool(ui, GetToolManager(), CCameraZoomTool::kToolId);
}
void CViewerView::OnUpdateZoomWindow(CCmdUI& ui)
{
    CheckTool(ui, GetToolManager(), CCameraZoomWindowTool::kToolId);
}
void CViewerView::OnUpdateFieldOfView(CCmdUI& ui)
{
    ui.Enable(IsPerspective());
    CheckTool(ui, GetToolManager(), CCameraFOVTool::kToolId);
}

void CViewerView::OnWireframe()
{
    SetRenderMode(FaceStyle::kWireframe);
}
void CViewerView::OnHiddenLine()
{
    SetRenderMode(FaceStyle::kHiddenLine);
}
void CViewerView::OnShaded()
{
    // Shaded means shaded without textures: the mode is set first, then textures are cleared, and
    // the view is redrawn only when that flag actually changed.
    SetRenderMode(FaceStyle::kShaded);
    CRenderingOptions* options = GetRenderingOptions();
    if (options && options->GetTexturesShown()) {
        options->SetTexturesShown(false);
        Invalidate(false);
    }
}
void CViewerView::OnShadedWithTextures()
{
    // Same mode as plain shading; only the textures flag tells the two commands apart.
    SetRenderMode(FaceStyle::kShaded);
    CRenderingOptions* options = GetRenderingOptions();
    if (options && !options->GetTexturesShown()) {
        options->SetTexturesShown(true);
        Invalidate(false);
    }
}
void CViewerView::OnMonochrome()
{
    SetRenderMode(FaceStyle::kMonochrome);
}
void CViewerView::OnUpdateWireframe(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(options->GetRenderingMode() == FaceStyle::kWireframe);
}
void CViewerView::OnUpdateHiddenLine(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(options->GetRenderingMode() == FaceStyle::kHiddenLine);
}
void CViewerView::OnUpdateShaded(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(options->GetRenderingMode() == FaceStyle::kShaded && !options->GetTexturesShown());
}
void CViewerView::OnUpdateShadedWithTextures(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions()) {
        const int mode = options->GetRenderingMode();
        // Unlike plain shading, kShadedAlternate counts here, so with that mode and textures on
        // the textured item is checked. With that mode and textures off, neither shaded item is.
        ui.SetCheck((mode == FaceStyle::kShaded || mode == FaceStyle::kShadedAlternate) && options->GetTexturesShown());
    }
}
void CViewerView::OnUpdateMonochrome(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(options->GetRenderingMode() == FaceStyle::kMonochrome);
}

void CViewerView::OnEdges()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return;
    // Any value other than 0 goes to 0, so an edge display of 2 turns edges off; only 1 shows the
    // item checked.
    options->SetEdgeDisplay(options->GetEdgeDisplay() == 0 ? 1 : 0);
    UpdateActiveDocumentViews();
}
void CViewerView::OnProfileEdges()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetProfiles, &CRenderingOptions::SetProfiles);
}
void CViewerView::OnExtendedEdges()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetExtension, &CRenderingOptions::SetExtension);
}
void CViewerView::OnJitterEdges()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetJitter, &CRenderingOptions::SetJitter);
}
void CViewerView::OnDepthCue()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetDepthCue, &CRenderingOptions::SetDepthCue);
}
void CViewerView::OnEndpoints()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetEndpoints, &CRenderingOptions::SetEndpoints);
}
void CViewerView::OnUpdateEdges(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(options->GetEdgeDisplay() == 1);
}
void CViewerView::OnUpdateProfileEdges(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetProfiles);
}
void CViewerView::OnUpdateExtendedEdges(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetExtension);
}
void CViewerView::OnUpdateJitterEdges(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetJitter);
}
void CViewerView::OnUpdateDepthCue(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetDepthCue);
}
void CViewerView::OnUpdateEndpoints(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetEndpoints);
}

void CViewerView::OnHiddenGeometry()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return;
    // Goes through the view's ToggleHiddenGeometry with the new state rather than the options' own
    // setter.
    ToggleHiddenGeometry(!options->IsHiddenGeometryShown());
}
void CViewerView::OnGuides()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return;
    // The stored flag hides the guides: clear means shown.
    options->SetDisplayGuides(!options->AreGuidesHidden());
    Invalidate(false);
}
void CViewerView::OnSectionPlanes()
{
    // The document must be a CBaseDoc; otherwise the command does nothing. The update handlers
    // read the result back from the section display bits of the options.
    if (auto* document = dynamic_cast<CBaseDoc*>(GetDocument()))
        document->ToggleSectionPlanes();
}
void CViewerView::OnSectionCuts()
{
    if (auto* document = dynamic_cast<CBaseDoc*>(GetDocument()))
        document->ToggleSectionCuts();
}
void CViewerView::OnAxes()
{
    ToggleFlag(GetRenderingOptions(), &CRenderingOptions::GetAxesShown, &CRenderingOptions::SetAxesShown);
}
void CViewerView::OnShadows()
{
    // Shadows live in the shadow info, not in the rendering options, and only this view is
    // redrawn, not every document view.
    CShadowInfo* shadows = GetShadowInfo();
    if (!shadows)
        return;
    shadows->SetShadowsShown(!shadows->GetShadowsShown());
    Invalidate(false);
}
void CViewerView::OnTransparentMaterials()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return;
    // Like shadows, only this view is redrawn after the flag flips.
    options->SetTransparencyEnabled(!options->GetTransparencyEnabled());
    Invalidate(false);
}
void CViewerView::OnFog()
{
    // Fog reads and writes the current model's options, whereas most other commands here use this
    // view's GetRenderingOptions.
    CRenderingOptions* options = CurrentModelOptions();
    if (!options)
        return;
    const bool on = !options->GetFogShown();
    // Fog without distances would draw nothing: it starts with the current view's depth range.
    if (on && options->GetFogStart() == -1.0 && options->GetFogEnd() == -1.0) {
        // Without a current view the range becomes 0 to 1000; with one it is that view's near and
        // far distances. Existing distances are kept when either one is set.
        double start = kDefaultFogStart, end = kDefaultFogEnd;
        if (IZphView* current = GetCurrentZphView()) {
            start = current->GetViewDefinition()->GetNear();
            end = current->GetViewDefinition()->GetFar();
        }
        options->SetFogStart(start);
        options->SetFogEnd(end);
    }
    // The distances are set before fog is switched on, so the first fogged redraw already has
    // them.
    options->SetDisplayFog(on);
    // Both the active document views and this view are redrawn.
    UpdateActiveDocumentViews();
    Invalidate(false);
}
void CViewerView::OnUpdateFog(CCmdUI& ui)
{
    // Checked from the same current-model options that OnFog changes.
    CheckFlag(ui, CurrentModelOptions(), &CRenderingOptions::GetFogShown);
}
void CViewerView::OnUpdateHiddenGeometry(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::IsHiddenGeometryShown);
}
// X-ray and back edges exclude each other; the helper switches the other one off.
void CViewerView::OnXRay()
{
    // The helper works on the current model's options, not on this view's GetRenderingOptions;
    // only this view is redrawn afterwards.
    CStyleEditorHelper styles;
    styles.SetXRay(!styles.GetXRay());
    Invalidate(false);
}
void CViewerView::OnBackEdges()
{
    // Unlike x-ray, back edges refresh every active document view.
    CStyleEditorHelper styles;
    styles.SetBackEdges(!styles.GetBackEdges());
    UpdateActiveDocumentViews();
}
void CViewerView::OnUpdateXRay(CCmdUI& ui)
{
    const CRenderingOptions* options = GetRenderingOptions();
    const bool faces = options && FaceStyle::ShowsFaces(options->GetRenderingMode());
    // In a face style without faces the item is disabled and also unchecked, even when the x-ray
    // flag is stored as on.
    ui.Enable(faces);
    ui.SetCheck(faces && CStyleEditorHelper().GetXRay());
}
void CViewerView::OnUpdateBackEdges(CCmdUI& ui)
{
    const CRenderingOptions* options = GetRenderingOptions();
    // Enabled only when plain edges are drawn with faces and edges are shown at all; disabled
    // means unchecked as well.
    const bool enabled = options && options->DrawsPlainEdgesWithFaces() && options->GetEdgeDisplay() != 0;
    ui.Enable(enabled);
    ui.SetCheck(enabled && CStyleEditorHelper().GetBackEdges());
}
void CViewerView::OnUpdateGuides(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck(!options->AreGuidesHidden());
}
void CViewerView::OnUpdateSectionPlanes(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck((options->GetSectionDisplay() & CRenderingOptions::kSectionPlanesShown) != 0);
}
void CViewerView::OnUpdateSectionCuts(CCmdUI& ui)
{
    if (CRenderingOptions* options = GetRenderingOptions())
        ui.SetCheck((options->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown) != 0);
}
void CViewerView::OnUpdateAxes(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetAxesShown);
}
void CViewerView::OnUpdateShadows(CCmdUI& ui)
{
    if (CShadowInfo* shadows = GetShadowInfo())
        ui.SetCheck(shadows->GetShadowsShown());
}
void CViewerView::OnUpdateTransparentMaterials(CCmdUI& ui)
{
    CheckFlag(ui, GetRenderingOptions(), &CRenderingOptions::GetTransparencyEnabled);
}

// Both projection commands toggle, except that they leave the planar 2D view for their own
// projection. The projection is kept with the model, so the document counts as changed.
void CViewerView::OnPerspective()
{
    // The document is marked changed even when the toggle changes nothing that is stored.
    ToggleProjection(true);
    if (CDocument* document = GetDocument())
        document->SetModifiedFlag();
}
void CViewerView::OnParallelProjection()
{
    ToggleProjection(false);
    if (CDocument* document = GetDocument())
        document->SetModifiedFlag();
}
void CViewerView::OnUpdatePerspective(CCmdUI& ui)
{
    // In the planar 2D view the perspective item stays unchecked.
    ui.SetCheck(IsPerspective() && !IsTwoPointPerspective());
}
void CViewerView::OnUpdateParallelProjection(CCmdUI& ui)
{
    ui.SetCheck(!IsPerspective());
}

void CViewerView::On2DView()
{
    ToggleTwoPointPerspective();
}
void CViewerView::OnUpdate2DView(CCmdUI& ui)
{
    // The 2D item is disabled where the view cannot switch to it, and its check still shows the
    // current state.
    ui.Enable(CanSetTwoPointPerspective());
    ui.SetCheck(IsTwoPointPerspective());
}
void CViewerView::BringUpPanTool()
{
    // Three cases: an active pan tool is cancelled with kCancelKeepingTool, so it stays active. A
    // suspended one is brought back by popping the tools above it, and otherwise a new dolly tool
    // is handed to ResetTools.
    CToolManager* manager = GetToolManager();
    if (!manager)
        return;
    const int pan = CCameraDollyTool::kToolId;
    if (CToolManager::IsToolActive(manager, pan))
        manager->CancelActiveTool(kCancelKeepingTool, this);
    else if (manager->HasToolOnStack(pan))
        manager->PopToTool(pan);
    else
        manager->ResetTools(new CCameraDollyTool(), pan);
}

void CViewerView::OnZoomExtents()
{
    // Without a model the command does nothing.
    if (GetModel())
        ZoomExtents(nullptr);
}
void CViewerView::OnZoomToPhoto()
{
    // The false is also passed to IsPhotoViewChanged in the update handler below.
    MatchPhotoCamera(false);
}
void CViewerView::OnUpdateZoomToPhoto(CCmdUI& ui)
{
    CZephyronModel* model = GetModel();
    // A photo model whose camera has no 2D pan and zoom is not matched to its photo either.
    const bool matched = GetViewDefinition()->GetCamera().Is2DPanZoomEnabled() && !IsPhotoViewChanged(false);
    // Enabled only for a model with a background image whose view is not already matched to it; a
    // camera with 2D pan and zoom that is unchanged disables the item.
    ui.Enable(model && model->GetBackgroundImage() && !matched);
}

void CViewerView::OnPreviousView()
{
    // The camera history moves one step, then this view is redrawn.
    PreviousView();
    Invalidate(false);
}
void CViewerView::OnNextView()
{
    NextView();
    Invalidate(false);
}
void CViewerView::OnUpdatePreviousView(CCmdUI& ui)
{
    // The history decides whether a step is possible, so at either end the matching item is
    // disabled.
    ui.Enable(CanGoPrevious());
}
void CViewerView::OnUpdateNextView(CCmdUI& ui)
{
    ui.Enable(CanGoNext());
}

void CViewerView::OnExitCamera()
{
    CToolManager* manager = GetToolManager();
    // Only a camera tool is popped; any other active tool is left as it is.
    if (manager && dynamic_cast<CCameraTool*>(manager->GetActiveTool()))
        manager->PopTool();
}
