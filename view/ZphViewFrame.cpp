// The frame of the model view: from the window's request to draw, through camera, lights, fog
// and clearing, to the chain of draw stages, the view name and the foreground watermarks; the
// frame's drawing steps that the stages call (CZphViewFrame); where the active tool's wanted
// features and overlay come in; the bracket in which tools draw into the view between frames.
//
// Not here: the order of the frame (RenderPipeline.cpp), the shadow passes (ShadowDrawing.cpp),
// the selection, the stroking of edges (ZphViewStrokes.cpp), the view drawn into images
// (ZphViewImages.cpp) and what the tools' overlays draw.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/Component.h"
#include "components/ComponentInstance.h"
#include "components/ZpFont.h"
#include "database/CurrentModel.h"
#include "database/FaceStyle.h"
#include "database/LayerManager.h"
#include "model/ZephyronModel.h"
#include "platform/wgl/GLStateScope.h"
#include "scenegraph/Scene.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/Watermark.h"
#include "settings/WatermarkManager.h"
#include "settings/ZphCS.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringTable.h"
#include "topology/ComponentCS.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/GLContext.h"
#include "view/IAnimation.h"
#include "view/IFrameTools.h"
#include "view/LevelOfDetailHelper.h"
#include "view/PageTransition.h"
#include "view/RenderPipeline.h"
#include "view/Slideshow.h"
#include "view/ViewSwitches.h"
#include "view/ZphView.h"
#include "view/ZphViewDelegate.h"
#include "view/ZphViewFrame.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;
using orbisk::utils::CNotificationSuspender;

namespace {

// Shared tolerance for the camera-bar aspect comparison and the view-name direction tests; for
// example, a camera aspect of 1.7775 against a viewport of 1.778 differs by 0.0005, so no bars are
// drawn.
constexpr double kTolerance = 0.001;

}  // namespace

// Builds the pipeline on the first call and wires it only then. Every later call returns that same
// pipeline without wiring it again.
zephyron::graphics::RenderPipeline& CZphView::GetRenderPipeline()
{
    if (!m_pipeline) {
        m_pipeline = std::make_unique<zephyron::graphics::RenderPipeline>(this);
        m_pipeline->Wire();
    }
    return *m_pipeline;
}

// Returns the frame tools only when tool drawing is not suppressed, rendering options exist and
// the tool overlay is shown. Otherwise it returns null, and both callers test for null before
// using it.
IFrameTools* CZphView::GetOverlayTools()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (SuppressesToolDrawing() || !options || !options->GetShowToolOverlay())
        return nullptr;
    return GetFrameTools();
}

// Returns the layer at index 0 of the model's layer manager, or null when there is no model or no
// manager. DrawFrame and BeginOverlayDraw push it and pop it again before they finish.
CLayer* CZphView::GetDefaultLayer()
{
    CLayerManager* layers = m_model ? m_model->GetLayerManager() : nullptr;
    return layers ? layers->GetLayerAt(0) : nullptr;
}

// ----------------------------------------------------------------------------------------------
// The frame.

CZephyronModel* CZphView::PrepareFrame(int swapBuffers, int extra)
{
    // Without a model, no frame is prepared or drawn, and no refresh notification is posted.
    if (!m_model)
        return nullptr;
    CZephyronModel* model = m_model;
    // The scope object lives until the function returns, so it covers the drawing, the XOR overlay
    // and the notification.
    CCurrentModelScope current(model);
    // A scene is created only when the scene graph is in use and none exists yet. Its line-width
    // and pixel-size scales are copied in here, at creation only.
    if (UseSceneGraph() && !m_scene) {
        auto scene = std::make_unique<zephyron::graphics::Scene>(model);
        scene->SetLineWidthScale(static_cast<float>(GetLineWidthScale()));
        scene->SetPixelSizeScale(static_cast<float>(GetPixelSizeScale()));
        SetScene(scene.release());
    }
    CZphViewDelegate& history = m_camera->GetDelegate();
    // The flag is read and then cleared at once, so each settings change reaches exactly one
    // detail frame.
    const bool settingsChanged = history.AreSettingsChanged();
    history.ClearSettingsChanged();
    m_frame.BeginDetailFrame(settingsChanged, GetFrameTools());
    // The item buffer is prepared only when it can be used and the drawing mode is not fixed.
    if (CanUseItemBuffer() && !m_frame.drawingModeFixed)
        PrepareItemBuffer();
    DrawFrame(swapBuffers, extra);
    // Unless the mode is fixed, it falls back to normal after every frame, so an item-buffer mode
    // lasts for a single frame.
    if (!m_frame.drawingModeFixed)
        m_frame.drawingMode = DrawingMode::kNormal;
    m_frame.itemColorCounter = 0;
    m_frame.EndDetailFrame();
    // A tool that draws into the front buffer does so over the finished frame.
    if (IFrameTools* tools = GetOverlayTools(); tools && tools->UseXorOverlay())
        tools->DrawXorOverlay(this);
    // Posted after every PrepareFrame that has a model, including frames where DrawFrame returned
    // early.
    CNotificationCenter::GetInstance().PostNotification(kViewRefreshNotification,
                                                        static_cast<IZphView*>(this));
    return model;
}

// The second parameter is not used.
void CZphView::DrawFrame(int swapBuffers, int)
{
    // With the overlay locked, nothing is cleared, drawn or swapped, and no layer is pushed.
    if (GetViewSwitches().overlayLocked)
        return;
    // The eye and direction are updated even when the model check below ends the frame.
    const CCamera& camera = m_viewDefinition.GetCamera();
    SetEyeAndDirection(camera.GetEye(), camera.GetDirection());
    ResetDrawState();
    CRenderingOptions* options = GetRenderingOptions();
    // This return comes before PushLayer, so the PopLayer at the end is never left unmatched.
    if (!m_model || !m_model->GetRoot() || !options)
        return;

    // Notifications stay suspended for as long as this object lives, which is the rest of the
    // frame.
    CNotificationSuspender quiet;
    PushLayer(GetDefaultLayer());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FrameSwitches switches;
    // In item-buffer mode, decorations are off. That also turns off the scene-graph stages, fog,
    // transparency and stencil shadows below.
    switches.decorations = m_frame.drawingMode != DrawingMode::kItemBuffer;
    switches.sceneGraphStages = switches.decorations && UseSceneGraph();
    switches.shadowsOn = ShadowsEnabled(false);
    switches.photoInFront = CZphViewFrame::ShowsPhotoInFront(m_model, options);
    switches.modelPhotoInFront = CZphViewFrame::ShowsPhotoInFront(m_model, m_model->GetOptions());
    SetupLights(ShadowsEnabled(true));
    SetClearColor(options);
    SetupFog(options->GetFogShown() && switches.decorations);

    // Transparency mode is 0 for none, 1 for X-ray and 2 for ordinary transparency, with X-ray
    // taking precedence. It is forced back to 0 when the rendering mode shows no faces. The shadow
    // steps test it for 1.
    m_frame.transparencyMode = 0;
    if (switches.decorations) {
        if (options->GetXRay())
            m_frame.transparencyMode = 1;
        else if (options->GetTransparencyEnabled())
            m_frame.transparencyMode = 2;
        if (!FaceStyle::ShowsFaces(options->GetRenderingMode()))
            m_frame.transparencyMode = 0;
    }
    CShadowInfo* shadows = GetShadowInfo();
    // Stencil shadows need decorations, shadows on, a stencil buffer, shadow info that puts
    // shadows on faces, no X-ray and no photo in front.
    switches.stencilShadows = switches.decorations && switches.shadowsOn && HasStencil() && shadows &&
                              shadows->GetOnFaces() && m_frame.transparencyMode != 1 && !switches.photoInFront;

    // There are three clears. With the photo in front, stencil is cleared to 0 under an 8-bit
    // mask. With stencil shadows, stencil is cleared to the mid value. Otherwise stencil is left
    // uncleared and its test stays off.
    bool stencilTest = true;
    if (switches.photoInFront) {
        glClearStencil(0);
        glStencilMask(255);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (switches.stencilShadows) {
        // Halfway up the stencil range, so that volumes can count both ways; the lit pass
        // compares against the same middle value.
        const int bits = std::max(GetStencilBits(), 1);
        glClearStencil(CShadowVolumeBuilder::GetStencilMidValue(bits));
        glStencilMask(static_cast<GLuint>(CShadowVolumeBuilder::GetStencilMask(bits)));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        stencilTest = false;
    }
    if (stencilTest) {
        glEnable(GL_STENCIL_TEST);
        // The test is enabled but always passes and keeps values, so the stencil buffer is
        // unchanged until a stage sets its own function.
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    // Both roads draw through the same stages: with the scene graph's stages off, the legacy
    // ones draw the whole model immediately.
    m_strokeSettings.Init(this);
    GetRenderPipeline().RunFrame(switches);
    // Reset after the stages, so drawing steps called between frames see no transparency.
    m_frame.transparencyMode = 0;

    ResetDrawState();
    if (options->GetShowViewName())
        DrawViewName();
    // Fog is turned off before the tool overlay so the overlay is never fogged.
    SetupFog(false);
    if (IFrameTools* tools = GetOverlayTools(); tools && !tools->UseXorOverlay())
        tools->DrawToolOverlay(this);
    EndPrimitive();
    if (stencilTest)
        glDisable(GL_STENCIL_TEST);
    m_strokeSettings.EndDraw();
    m_strokeSettings.Detach();
    // Foreground watermarks come after the stencil test and stroke settings are closed, and before
    // the swap, so they land on top of the finished frame.
    if (ShowsWatermarks(false))
        DrawWatermarks(false);
    if (swapBuffers)
        SwapBuffers();
    // The timer is restarted after each frame while an animation runs.
    if (IsAnimationRunning())
        StartAnimationTimer();
    PopLayer();
}

void CZphView::DrawModel()
{
    // The item color counter starts at 128 for the model, and DrawModelStrokeEdges starts it at
    // the same value.
    m_frame.itemColorCounter = 128;
    // The scene graph draws the opaque model only through its own stages; here the model's
    // root draws itself.
    if (CComponent* root = m_model ? m_model->GetRoot() : nullptr)
        root->DrawModel(this);
}

void CZphView::DrawWatermarks(bool background)
{
    // While a scene transition runs, only its watermarks show.
    auto* transition = dynamic_cast<CPageTransition*>(GetAnimation());
    // A slideshow's transition replaces any transition taken directly from the animation, even
    // when the slideshow has none.
    if (auto* slideshow = dynamic_cast<CSlideshow*>(GetAnimation()))
        transition = dynamic_cast<CPageTransition*>(slideshow->GetTransition());
    // A transition that reports it drew the watermarks stops the model's own from drawing.
    if (transition && transition->DrawWatermarks(this, background))
        return;
    CWatermarkManager* watermarks = m_model ? m_model->GetWatermarkManager() : nullptr;
    if (!watermarks)
        return;
    // The list holds the background watermarks, a separator (null), then the overlays.
    bool drawing = background;
    // Example: with entries [A, null, B], a background call draws A, flips at the null and skips
    // B. A foreground call skips A, flips and draws B.
    for (CWatermark* watermark : watermarks->GetEntries()) {
        if (!watermark) {
            drawing = !drawing;
            continue;
        }
        if (drawing && SceneAllowsWatermark(watermark))
            watermark->Draw(this, background);
    }
}

// ----------------------------------------------------------------------------------------------
// The drawing steps that the draw stages call.

bool CZphViewFrame::ShowsPhotoInFront(CZephyronModel* model, const CRenderingOptions* options)
{
    // Requires a model with a background image and options that show the photo in front. DrawFrame
    // asks this of both the view options and the model options.
    return model && model->GetBackgroundImage() && options && options->GetPhotoInFrontShown();
}

bool CZphViewFrame::DrawsOpaqueOnly() const
{
    // True when the scene graph's stages run or any transparency mode is set.
    return m_switches.sceneGraphStages || m_state.transparencyMode != 0;
}

void CZphView::DrawSkyOrGround(bool skyPass)
{
    if (m_frame.drawingMode == DrawingMode::kItemBuffer)
        return;
    CRenderingOptions* options = GetRenderingOptions();
    // Ground is wanted only on the non-sky pass and only when the options show it.
    const bool groundWanted = !skyPass && options && options->GetGroundShown();
    // The draw state is reset on both sides so the horizon neither inherits state nor leaves any
    // behind.
    ResetDrawState();
    zephyron::graphics::DrawHorizon(skyPass, groundWanted, m_frame.blendHorizon, m_frame.horizonBlend, *this);
    ResetDrawState();
}

void CZphViewFrame::DrawBackgroundWatermarks()
{
    m_view.DrawWatermarks(true);
}

void CZphView::DrawBackgroundImage(bool drawImage, bool drawText)
{
    // Nothing is drawn in item-buffer mode or without a model.
    if (m_frame.drawingMode == DrawingMode::kItemBuffer || !m_model)
        return;
    if (CBackgroundImage* photo = m_model->GetBackgroundImage())
        photo->Draw(this, drawImage, drawText, false);
}

void CZphViewFrame::DrawDrawingAxes()
{
    CZephyronModel* model = m_view.GetModel();
    if (CZphCS* axes = model ? model->GetDrawingAxes() : nullptr)
        axes->Draw(&m_view);
}

void CZphView::DrawNorth(const CVector3d& direction)
{
    CZphCS* axes = m_model ? m_model->GetDrawingAxes() : nullptr;
    if (m_frame.drawingMode == DrawingMode::kItemBuffer || !axes)
        return;
    // The arrow belongs to the site, not to the model: it never fades with component editing.
    PushDrawMode(kDrawNormal);
    const CRay3d ray(axes->GetOrigin(), CUnitVector3d(direction));
    DrawInfiniteLine(CLine3d(ray, false, true), 0, false, CColor(255, 127, 0, 255), 3.0);
    // Leaves the color black and the line width at 1 for whatever draws next.
    SetColor(CColor(0, 0, 0, 255));
    SetLineWidth(1.0);
    PopDrawMode();
}

void CZphViewFrame::DrawGroundShadows()
{
    // Passes whether X-ray is active.
    m_view.DrawGroundShadows(m_state.transparencyMode == 1);
}

void CZphViewFrame::DrawModelRoot()
{
    m_view.DrawModel();
}

void CZphViewFrame::DrawStencilShadows()
{
    m_view.DrawStencilShadowFrame(m_state.transparencyMode == 1);
}

void CZphViewFrame::DrawModelAnnotations()
{
    CRenderingOptions* options = m_view.GetRenderingOptions();
    CComponent* root = m_view.GetModel() ? m_view.GetModel()->GetRoot() : nullptr;
    // Annotations are skipped whenever decorations are off.
    if (!m_switches.decorations || !options || !root)
        return;
    const int32_t pass = options->GetDrawPass();
    // Drawn only in a pass that draws opaque faces, and never in the ambient shadow pass.
    if (DrawPass::DrawsOpaque(pass) && options->GetShadowPass() != ShadowPass::kAmbient)
        root->DrawAnnotations(&m_view);
}

void CZphView::DrawGroundPlane(bool flag)
{
    ResetDrawState();
    zephyron::graphics::DrawGroundPlaneBand(flag, m_frame.blendHorizon, m_frame.horizonBlend, *this);
    ResetDrawState();
}

void CZphView::DrawActivePath()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (m_frame.drawingMode == DrawingMode::kItemBuffer || !m_model || !options ||
        !options->GetShowEditingContext())
        return;
    const CInstancePath& path = m_model->GetActivePath();
    const int count = path.GetSize();
    // Example: for a path of three instances, entries 0 and 1 draw as outside and entry 2 as
    // edited. Non-instance entries are skipped but still count, so if the last entry is not an
    // instance, no entry draws as edited.
    for (int i = 0; i < count; ++i) {
        auto* instance = As<CComponentInstance>(path.GetInstance(i));
        if (!instance)
            continue;
        PushDrawMode(i == count - 1 ? kDrawEdited : kDrawOutside);
        instance->DrawSelectionBox(this);
        instance->DrawComponentAxes(this);
        PopDrawMode();
    }
}

void CZphViewFrame::DrawModelStrokeEdges()
{
    CRenderingOptions* options = m_view.GetRenderingOptions();
    CComponent* root = m_view.GetModel() ? m_view.GetModel()->GetRoot() : nullptr;
    // Both stroke edges and ordinary edges must be drawn.
    if (!options || !root || !m_view.DrawsStrokeEdges() || !m_view.DrawsEdges())
        return;
    // Drawn as part of the transparent pass, whatever pass is open.
    const int32_t pass = options->GetDrawPass();
    // The open pass was saved above and is restored at the end.
    options->SetDrawPass(DrawPass::kTransparentFaces);
    m_state.itemColorCounter = 128;
    orbisk::NPREdgeSettings& strokes = *m_view.GetStrokeEdgeSettings();
    // One bracket around the whole pass: the edges must leave it open.
    strokes.SetStagePass(true);
    strokes.BeginDraw();
    root->DrawEdgesNPR(&m_view);
    strokes.EndDraw();
    strokes.SetStagePass(false);
    options->SetDrawPass(pass);
}

void CZphViewFrame::EndDrawing()
{
    m_view.EndPrimitive();
}

void CZphViewFrame::DrawEditedComponentAxes()
{
    CZephyronModel* model = m_view.GetModel();
    // Component axes are drawn only while a component is being edited.
    if (model && model->GetActiveComponent())
        if (CComponentCS* axes = model->GetComponentAxes())
            axes->Draw(&m_view);
}

void CZphViewFrame::DrawSelection()
{
    m_view.DrawSelection();
}

void CZphView::DrawCameraBars()
{
    CZephyronModel* model = m_model;
    if (IsDrawingSuppressed() || !model)
        return;
    CRenderingOptions* options = GetRenderingOptions();
    int width = 0;
    int height = 0;
    GetViewportSize(width, height);
    const double aspect = m_viewDefinition.GetCamera().GetImageAspect();
    // Bars are skipped with no options, a zero-sized viewport, a camera aspect below 0.1, a
    // background photo, or bars hidden.
    if (!options || width <= 0 || height <= 0 || aspect < 0.1 || model->GetBackgroundImage() ||
        options->GetHideCameraBars())
        return;
    const double viewportAspect = static_cast<double>(width) / height;
    if (std::abs(aspect - viewportAspect) < kTolerance)
        return;

    // Any open primitive is closed before raw GL calls change the matrices.
    EndPrimitive();
    // Blending, depth writes, lighting and the matrices go back to what the frame had.
    const CGLStateScope state(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                              CGLStateScope::kProjectionMatrix | CGLStateScope::kModelViewMatrix);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Sets up pixel coordinates. A vertex z of -0.1 lies between the near plane at 0 and the far
    // plane at 1, so the quads are not clipped.
    glOrtho(0, width, 0, height, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetLighting(false);
    SetColor(options->GetCameraBarColor());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The bars write no depth, so they hide nothing drawn after them.
    glDepthMask(GL_FALSE);
    auto bar = [](double x0, double y0, double x1, double y1) {
        glVertex3d(x0, y0, -0.1);
        glVertex3d(x1, y0, -0.1);
        glVertex3d(x1, y1, -0.1);
        glVertex3d(x0, y1, -0.1);
    };
    glBegin(GL_QUADS);
    // Example: for an 800x600 viewport at aspect 2.0, band = (600 - 400) / 2 = 100, giving bars at
    // y 0 to 100 and 500 to 600. At aspect 1.0, band = (800 - 600) / 2 = 100, giving bars at x 0
    // to 100 and 700 to 800.
    if (aspect > viewportAspect) {
        const double band = (height - std::trunc(width / aspect)) * 0.5;
        bar(0, height - band, width, height);
        bar(0, 0, width, band);
    } else {
        const double band = (width - std::trunc(aspect * height)) * 0.5;
        bar(0, 0, band, height);
        bar(width - band, 0, width, height);
    }
    glEnd();
}

// ----------------------------------------------------------------------------------------------
// The view name.

void CZphView::GetViewName(CString& out, const CVector3d& direction)
{
    const char* name = nullptr;
    const CVector3d& d = direction;
    auto is = [](double value, double wanted) { return std::abs(value - wanted) < kTolerance; };
    // The order decides the name: a photo first, then two-point perspective, then the axis the
    // direction lies along. A direction (0, 0.9995, 0.03) gives "Front", and any direction off all
    // axes gives an empty name.
    if (m_model && m_model->GetBackgroundImage())
        name = "Match Photo";
    else if (IsTwoPointPerspective())
        name = "Two Point\nPerspective";
    else if (is(d.z, 1))
        name = "Bottom";
    else if (is(d.z, -1))
        name = "Top";
    else if (is(d.x, 1))
        name = "Left";
    else if (is(d.x, -1))
        name = "Right";
    else if (is(d.y, 1))
        name = "Front";
    else if (is(d.y, -1))
        name = "Back";
    out = name ? orbisk::utils::TranslateString(name) : CString();
}

void CZphView::DrawViewName()
{
    CString name;
    GetViewName(name, m_viewDefinition.GetCamera().GetDirection());
    if (name.IsEmpty())
        return;
    // The font is created on first use. If creation fails, no name is drawn.
    if (!m_textFont)
        CreateTextFont();
    if (!m_textFont)
        return;
    if (!m_textFont->AreMetricsComputed())
        m_textFont->UpdateMetrics();
    // Laid out first for its height, which places it.
    m_textFont->UpdateTextCache(name, 0, this, CPoint3d(), m_textCache);
    const double size = m_textCache.GetHeight();
    // DrawScreenText places the text's top edge at y pixels below the top: the origin lands at
    // (s / 4, height - s).
    DrawScreenText(static_cast<int>(size * 0.25), 0, name);
}

// ----------------------------------------------------------------------------------------------
// Drawing into the view between frames.

void CZphView::BeginOverlayDraw(bool modelCoordinates)
{
    // There is one saved slot, so each Begin must be closed by its End before the next Begin.
    m_frame.savedDrawPurpose = m_frame.drawPurpose;
    m_frame.drawPurpose = 3;
    PushLayer(GetDefaultLayer());
    PushDrawModeForModel(m_model);
    // The layer and draw mode are already pushed when this returns, so EndOverlayDraw must get the
    // same flag.
    if (modelCoordinates || !m_model)
        return;
    const CInstancePath& path = m_model->GetActivePath();
    // Transforms are pushed from the outermost instance inward, so a tool draws in the edited
    // component's coordinates.
    for (int i = 0; i < path.GetSize(); ++i)
        if (auto* instance = As<CComponentInstance>(path.GetInstance(i))) {
            PushTransform(instance->GetTransform(), true);
            PushInstance(instance);
        }
}

void CZphView::EndOverlayDraw(bool modelCoordinates)
{
    if (!modelCoordinates && m_model) {
        const CInstancePath& path = m_model->GetActivePath();
        // Pops in reverse, skipping the same non-instance entries as BeginOverlayDraw. The counts
        // match only if the active path has not changed in between.
        for (int i = path.GetSize() - 1; i >= 0; --i)
            if (As<CComponentInstance>(path.GetInstance(i))) {
                PopTransform(true);
                PopInstance();
            }
    }
    PopDrawMode();
    PopLayer();
    // Restores the purpose saved by BeginOverlayDraw.
    m_frame.drawPurpose = m_frame.savedDrawPurpose;
}
