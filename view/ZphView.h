#pragma once
// CZphView: the model view. It holds one model (counted reference), one view definition and
// one OpenGL context, and implements the three drawing interfaces: the drawing sink through
// CDrawingBase, the interface every entity draws through (IModelView) and the view interface of
// windows, tools and commands (IZphView).
//
// The view is a face over parts and sources that each own one concern; most of its operations
// are kept in one of them, or forward in a line to a part:
//   ZphView.cpp            the host: construction, model, GL context, scene, viewport, text font,
//                          display commands and preferences
//   ZphViewProjection.cpp  projection and depth range, lights, window and model coordinates,
//                          selection filters
//   ZphViewDrawing.cpp     what the entities draw through: the component-editing context and the
//                          immediate drawing layer (a shadow copy of the GL state it sets, so that
//                          redundant calls are skipped and primitives of one kind share a glBegin)
//   ZphViewSettings.cpp    what the drawing asks of the model's options, shadows and style
//   ZphViewFrame.cpp       the frame and the drawing steps its stages call (RenderPipeline.h
//                          orders them; ZphViewFrame.h hands the stages the frame)
//   ShadowDrawing.cpp, SelectionDrawing.cpp, ZphViewStrokes.cpp, ZphViewText.cpp,
//   ZphViewImages.cpp      sun shadows, the selection on its own, stroked edges, text, images
//   ViewFrameState.h       part: what frames read and write between them (level of detail and
//                          its restore timer, frame times, drawing mode, item colours)
//   ViewCamera.h           part: the camera operations and the camera history
//   ViewAnimation.h        part: the one running animation, its timer and the automatic panning
//   ScenePlayer.h          part: going to scenes and the slideshow, built on the animation
//   ViewSwitches.cpp       the process-wide drawing switches declared below
// The parts reach the view through its public operations only.
//
// Window services (invalidation, capture, tooltips) do nothing here; the window views override
// them, and run the animation on the window's own timer instead of the installed timer service.
//
// Every frame runs the chain of draw stages (RenderPipeline.h). With the scene-graph switch on, a
// frame makes the view's scene (the scene-graph mirror of its model) and the scene graph's stages
// draw the opaque model; otherwise the legacy stages draw it immediately. Before a frame that
// strokes its edges the view renders its item buffer, then lays each edge's visible stretches as
// textured strokes inside its stroke bracket.
//
// Conventions: window pixels have x to the right and y downward from the viewport's top edge;
// GL rows count from the bottom. Colours whose four bytes are 0 are "unset" and never sent to
// GL. Times are seconds.

#include <cstdint>
#include <memory>
#include <vector>

#include "components/InstancePath.h"
#include "database/IZphView.h"
#include "settings/GLTextCache.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "topology/NPREdgeSettings.h"
#include "view/DrawingBase.h"
#include "view/LevelOfDetailHelper.h"
#include "view/MeasurementText.h"
#include "view/ScenePlayer.h"
#include "view/ViewAnimation.h"
#include "view/ViewCamera.h"
#include "view/ViewFrameState.h"

class CBackgroundImage;
class CShadowGeometryArrays;
class CShadowInfo;
class CSlideshow;
class CShadowVolumeBuilder;
class CShadowVolumeCache;
class CToolManager;
class CZephyronPage;
class CWatermark;
class CZphTimerCallback;
class IFrameTools;
class IGLContext;
namespace zephyron::graphics {
class CVisualContextHolder;
class RenderModel;
class RenderOpaqueFullShadows;
class RenderPipeline;
class Scene;
}  // namespace zephyron::graphics
namespace orbisk::imageutils {
class ImageRep;
}

// Process-wide drawing switches.
// The scene-graph road of window views (off: every frame is drawn immediately).
bool IsSceneGraphEnabled();
void SetSceneGraphEnabled(bool on);
// The same for offscreen views (saved images, printed sheets); on from the start too.
bool IsOffscreenSceneGraphEnabled();
void SetOffscreenSceneGraphEnabled(bool on);
// 0, 1 or 2; slow frames are reported only while it is non-zero.
int GetFastFeedback();
void SetFastFeedback(int value);
bool IsDeveloperModeEnabled();
void SetDeveloperModeEnabled(bool on);
// Navigation: the wheel zooms the other way unless the preference is set; the level-of-detail
// features that navigation draws with (1 at start).
bool IsWheelDirectionPreferenceSet();
void SetWheelDirectionPreference(bool on);
unsigned GetNavigationFeatures();
void SetNavigationFeatures(unsigned features);
// Set while a tool draws into the front buffer: frames asked for meanwhile are dropped.
bool IsOverlayLocked();
void SetOverlayLocked(bool locked);

// Saves and clears scene-graph switches for a scope; Restore (also at its end) sets back on
// each switch that was on.
class SceneGraphSuspender {
public:
    SceneGraphSuspender(bool main, bool offscreen);
    ~SceneGraphSuspender() { Restore(); }
    SceneGraphSuspender(const SceneGraphSuspender&) = delete;
    SceneGraphSuspender& operator=(const SceneGraphSuspender&) = delete;
    bool Restore();

private:
    bool m_restoreMain = false;
    bool m_restoreOffscreen = false;
};

// The vector of a signed axis index: -3..3 for -z, -y, -x, zero, x, y, z.
orbisk::geometry::CVector3d AxisVector(int index);

class CZphView : public IZphView, public CDrawingBase {
public:
    using ImageRep = orbisk::imageutils::ImageRep;
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using CTransform3d = orbisk::geometry::CTransform3d;
    using CColor = orbisk::utils::CColor;

    // The draw modes of component editing.
    enum DrawMode { kDrawNormal = 0, kDrawEdited = 1, kDrawOtherInstance = 2, kDrawOutside = 3 };
    // One point of a visible stretch of a stroked polyline: window pixels (y down from the
    // viewport's top), window depth and the depth-cue factor.
    struct StrokePoint {
        double x;
        double y;
        double depth;
    };

    // Reads the profile values; makes no GL call. The clocks time frames (steady) and camera
    // changes (wall) and must outlive the view.
    explicit CZphView(const IClock& frameClock = SteadyClock(), const IClock& wallClock = WallClock());
    ~CZphView() override;
    CZphView(const CZphView&) = delete;
    CZphView& operator=(const CZphView&) = delete;

    // IDrawingBase: both end the open primitive first. While the view records, a transform for
    // GL is recorded instead.
    void PushTransform(const CTransform3d& t, bool applyToGL) override;
    void PopTransform(bool applyToGL) override;
    // While arrays are given, the primitives, vertices and GL transforms drawn through the view
    // go into them instead of to GL; null draws again.
    void SetRecording(CShadowGeometryArrays* arrays);

    // IModelView.
    CZephyronModel* PrepareFrame(int swapBuffers, int extra) override;
    CZephyronModel* GetModel() override { return m_model; }
    IModelContext* GetModelContext() override;
    void SetModel(CZephyronModel* model) override;
    const CViewDefinition* GetViewDefinition() const override { return &m_viewDefinition; }
    CViewDefinition* GetViewDefinition() override { return &m_viewDefinition; }
    void SetViewportSize(int, int) override {}
    void GetViewportSize(int& width, int& height) override;
    CPoint2d& TilePixelToImagePixel(CPoint2d& out, const CPoint2d& in) override { return out = in; }
    CPoint2d& ImagePixelToTilePixel(CPoint2d& out, const CPoint2d& in) override { return out = in; }
    void SetFrustumWindow(double, double, double, double) override {}
    bool GetFrustumWindow(double& left, double& right, double& bottom, double& top) override;
    CRay3d& GetPickRay(CRay3d& out, const int pixel[2]) override;
    double PixelsToModel(int pixels, const CPoint3d& at) override;
    double SetPixelSizeScale(double scale) override;
    double GetPixelSizeScale() override { return m_pixelSizeScale; }
    CVector3d& PixelsToLocalSize(CVector3d& out, int pixels, const CPoint3d& at) override;
    bool ModelToScreen(const CPoint3d& local, CPoint3d& out) override;
    bool ScreenToModel(const CPoint3d& window, CPoint3d& out) override;
    int GetDrawPurpose() override { return m_frame.drawPurpose; }
    unsigned GetFeatures() override { return m_frame.detail->GetEffectiveFeatures(); }
    unsigned PushFeatures(unsigned mask) override { return m_frame.detail->PushFeatures(mask); }
    unsigned PopFeatures() override { return m_frame.detail->PopFeatures(); }
    bool IsFullDetail() override { return m_frame.detail->IsFullDetail(); }
    int GetDegradationLevel() override { return static_cast<int>(m_frame.detail->GetDegradationLevel()); }
    bool IsDrawingSuppressed() override { return false; }
    double GetLastFrameTime() override { return m_frame.detail->GetLastFrameTime(); }
    double GetFrameTime() override { return m_frame.fullDetailFrameTime; }
    double GetAverageFrameTime() override;
    void SetFrameDelay(double seconds) override { m_animationHost.SetFrameDelay(seconds); }
    void SetCamera(const CCamera& camera, double seconds) override;
    bool IsHardwareAccelerated() override;
    bool DrawsEdges() override;
    bool DrawsStrokeEdges() override;
    void DrawStrokePolyline(const std::vector<CEntity*>& points, bool widthFloor) override;
    void DrawStyledLine(const CPoint3d& from, const CPoint3d& to, const CColor& color, const double& width,
                        const unsigned short& stipple) override;
    void DrawLine(const CPoint3d& from, const CPoint3d& to) override;
    void DrawLineWithArrows(const CPoint3d& from, const CPoint3d& to, CColor color, unsigned short stipple,
                            bool arrowAtStart, bool arrowAtEnd) override;
    void DrawBoxEdgesFacing(const CBoundingBox3d& box, const CPoint3d& eye, CColor front, CColor back,
                            double width, unsigned short stipple) override;
    void DrawBox(const CBoundingBox3d& box, double width) override;
    void DrawInfiniteLine(const CLine3d& line, unsigned short stipple, bool bothDirections, CColor color,
                          double width) override;
    void DrawText3D(CZpFont* font, const CPoint3d& anchor, const wchar_t* text, int alignment,
                    int justification, const CColor* color, bool outline, bool drawText, bool screenFacing,
                    const CPlane3d* plane, bool keepReadable, IGLTextCache* cache) override;
    void DrawScreenText(int x, int y, const wchar_t* text) override;
    void BeginPrimitive(int kind) override;
    void EndPrimitive() override;
    void Vertex(double x, double y, double z) override;
    void Vertex(const double point[3]) override;
    void Vertices(const float* xyz, size_t count) override;
    void SetDepthFunc(unsigned int function) override;
    void ResetDrawState() override;
    void SetLineWidth(double pixels) override;
    double GetLineWidth() override { return m_lineWidth; }
    void SetLineStipple(unsigned short pattern) override;
    unsigned short GetLineStipple() override { return m_stipple; }
    bool IsStippled() override { return m_stipple != 0; }
    bool SetLighting(bool on) override;
    void PushPolygonOffset(bool enable, float factor, float units) override;
    void PopPolygonOffset() override;
    void SetColorRGBA(double red, double green, double blue, double alpha) override;
    void SetColor(CColor color) override;
    CColor& GetColor(CColor& out) override { return out = m_color; }
    int BindMaterial(CMaterial* material, int a, int b) override;
    bool SetMaterialColor(CMaterial* material, const CColor& color, unsigned int face, bool flag) override;
    void MakeCurrent() override;
    void PushInstance(CComponentInstance* instance) override;
    void PopInstance() override;
    int GetInstanceDepth() override { return m_instancePath.GetSize(); }
    CInstancePath* GetInstancePath() override { return &m_instancePath; }
    bool IsFaded() override;
    void FadeColor(CColor& color) override;
    bool IsHiddenByEditing(CDrawingElement* element) override;
    int GetDrawMode() override { return m_drawModes.empty() ? 0 : m_drawModes.back(); }
    void PushDrawMode(int mode) override { m_drawModes.push_back(mode); }
    void PopDrawMode() override;
    void PushDrawModeForModel(CZephyronModel* model) override;
    void PopDrawModeForModel() override { PopDrawMode(); }
    double GetLineWidthScale() override { return m_lineWidthScale; }
    void SetLineWidthScale(double scale) override { m_lineWidthScale = scale; }
    bool UsesDisplayLists() override { return m_displayListsEnabled; }
    void SetUsesDisplayLists(bool on) override { m_displayListsEnabled = on; }
    bool IsDetailControlEnabled() override { return m_frame.detailControlEnabled; }
    void SetDetailControlEnabled(bool on) override { m_frame.detailControlEnabled = on; }
    bool IsBatchDrawing() override { return m_batchDrawing; }
    void SetBatchDrawing(bool on) override { m_batchDrawing = on; }
    CLayer* GetLayer() override { return m_layers.empty() ? nullptr : m_layers.back(); }
    void PushLayer(CLayer* layer) override { m_layers.push_back(layer); }
    void PopLayer() override;
    bool PushMaterial(CMaterial* material) override;
    bool PopMaterial() override;
    CMaterial* GetMaterial() override { return m_materials.empty() ? nullptr : m_materials.back(); }
    CRenderingOptions* GetRenderingOptions() override;
    CZphStyle* GetActiveStyle() override;
    void GetEdgeColor(CColor& out) override;
    void GetBackgroundColor(CColor& out) override;
    void GetAxisColor(CColor& out, int kind) override;
    CColor& GetColorByAxis(CColor& out, CPoint3d start, CPoint3d end) override;
    void SetupFog(bool on) override;
    void ResetOpenGL() override;
    void GetDPI(int out[2]) override;
    // Kept for the callers that set it (the print view while it measures and renders a page).
    bool IsOffscreenFlag() override { return m_offscreenFlag; }
    void SetOffscreenFlag(bool on) override { m_offscreenFlag = on; }
    CZpFont* GetTextFont() override { return m_textFont; }
    DrawingMode GetDrawingMode() override { return m_frame.drawingMode; }
    orbisk::NPREdgeSettings* GetStrokeEdgeSettings() override;
    void NextItemColor(CColor& out) override;
    CItemBuffer* GetItemBuffer() override;
    int GetTransparencyMode() override { return m_frame.transparencyMode; }
    bool IsDrawingModeFixed() override { return m_frame.drawingModeFixed; }
    void SetDrawingModeFixed(bool fixed) override;
    int IsForcedDrawing() override { return m_frame.forcedDrawing; }
    bool CanUseItemBuffer() override;
    bool PrepareItemBuffer() override;

    // IZphView.
    void PushWindowFilter(double left, double right, double top, double bottom) override;
    void PushApertureFilter(const int pixel[2], int size) override;
    void PushCrossingWindowFilter(double left, double right, double top, double bottom) override;
    void PushSelectAllFilter() override;
    bool ZoomAt(const int pixel[2], double factor) override { return m_camera->ZoomAt(pixel, factor); }
    bool ChangeFieldOfView(double factor) override { return m_camera->ChangeFieldOfView(factor); }
    void ZoomWindow(const int corner1[2], const int corner2[2]) override
    {
        m_camera->ZoomWindow(corner1, corner2);
    }
    void ZoomExtents(IEntityIterator* entities) override { m_camera->ZoomExtents(entities); }
    void SetPerspective(bool on) override { m_camera->SetPerspective(on); }
    void BeginCameraChange() override { m_camera->BeginCameraChange(); }
    void EndCameraChange(int type) override { m_camera->EndCameraChange(type); }
    void CancelCameraChange() override { m_camera->CancelCameraChange(); }
    void ResetCameraHistory() override { m_camera->ResetCameraHistory(); }
    void SetDrawPurpose(int purpose) override { m_frame.drawPurpose = purpose; }
    void EmptyHookA(int) override {}
    void EmptyHookB(int) override {}
    bool SetAutopanEnabled(bool enabled) override { return m_animationHost.SetAutopanEnabled(enabled); }
    void Invalidate(bool) override {}
    void ClientToScreen(POINT&) override {}
    void ScreenToClient(POINT&) override {}
    void SetCapture() override {}
    bool Bake2DPanZoom(int x, int y) override { return m_camera->Bake2DPanZoom(x, y); }
    void ShowTooltipAt(const POINT&, CString, int) override {}
    void ShowTooltip(CString, int) override {}
    void HideTooltip(int) override {}
    CString& SetMeasurementText(const wchar_t* text) override;
    bool IsFrameSlow() override;
    void ResetFrameTimes() override;
    void EmptyHookC() override {}
    void ReleaseAnimationAndScene() override;
    int ZeroQueryA() override { return 0; }
    bool GetViewFlag() override { return m_viewFlag; }
    void SetViewFlag(bool flag) override { m_viewFlag = flag; }
    IAnimation* SetAnimation(IAnimation* animation) override
    {
        return m_animationHost.SetAnimation(animation);
    }
    bool IsAnimationRunning() override { return m_animationHost.IsAnimationRunning(); }
    IAnimation* GetAnimation() override { return m_animationHost.GetAnimation(); }
    void PauseAnimation(bool pause) override { m_animationHost.PauseAnimation(pause); }
    bool IsAnimationPaused() override { return m_animationHost.IsAnimationPaused(); }
    void CommitCamera() override;
    void SetupProjection() override;
    void UpdateDepthRange() override;
    void RenderModelThumbnails(int size, int flags) override;
    bool SuppressesToolDrawing() override { return false; }
    bool SaveViewImage(const wchar_t* path, int width, int height, int renderOption, int quality,
                       bool thickLines, bool supersample) override;
    bool SaveScreenImage(const wchar_t* path, int quality) override;
    void BeginOverlayDraw(bool modelCoordinates) override;
    void EndOverlayDraw(bool modelCoordinates) override;
    void SetRedrawFeatures(unsigned features) override { m_frame.redrawFeatures = features; }
    int ZeroQueryB() override { return 0; }
    int ZeroQueryC() override { return 0; }
    void SetToolOverlayState(int state) override { m_frame.toolOverlayState = state; }
    int GetToolOverlayState() override { return m_frame.toolOverlayState; }

    // The model view's own operations, for the windows, panels, commands and programs that hold
    // one.

    // The GL context.
    // Takes ownership; the old context is released first.
    void SetGLContext(IGLContext* context);
    IGLContext* GetGLContext() const { return m_glContext.get(); }
    void ReleaseGLContext();
    // Brings the GL context's back buffer to the front.
    void SwapBuffers();
    // The fixed GL state of a context: light 0, normalised normals, depth test (less), smooth.
    void InitGLState();
    int GetStencilBits();
    bool HasStencil();
    float GetContextScale();
    // Reads the back buffer into a 32-bit image of any size; false, with the image untouched,
    // for an image of another depth, without a context, or when the read fails.
    bool ReadPixels(ImageRep& image);

    // The scene graph's objects of a window or memory context.
    // Offscreen views decide for themselves: the offscreen switch, or always immediately.
    virtual bool UseSceneGraph() { return IsSceneGraphEnabled(); }
    // The scene-graph mirror of the model, made by the frame preparation while the scene-graph
    // switch is on; takes ownership, deleting the previous scene (null only deletes it).
    void SetScene(zephyron::graphics::Scene* scene);
    // The scene-graph visual context bound to the view's GL context; takes ownership, deleting
    // the previous holder (null only deletes it).
    void SetVisualContext(zephyron::graphics::CVisualContextHolder* holder);
    zephyron::graphics::CVisualContextHolder* GetVisualContext() const { return m_visualContext.get(); }
    zephyron::graphics::Scene* GetScene() const { return m_scene.get(); }
    // Deletes the scene, the visual-context holder, then the GL context: engine objects go
    // while the context they were made for still exists.
    void ReleaseGraphics();

    // The viewport and the whole image.
    // The viewport of the view definition; ignored unless both sizes are above 0.
    void SetViewportRect(int x, int y, int width, int height);
    // The viewport of the view definition and of the visual context; ignored unless both sizes
    // are above 0. The visual context takes it only while the view's GL context is current (it
    // issues GL calls); otherwise the next frame's projection set-up gives it.
    void SetViewportSize(int x, int y, int width, int height);
    // The size and frustum window of the whole image being drawn: a window view is drawn
    // whole, so it ignores the setters and answers with its viewport and frustum; offscreen
    // views that draw in tiles record the whole image's (RenderBitmapView.h).
    virtual void SetImageSize(int, int) {}
    virtual void GetImageSize(int& width, int& height) { GetViewportSize(width, height); }
    virtual void SetImageFrustum(double, double, double, double) {}
    virtual void GetImageFrustum(double& left, double& right, double& bottom, double& top)
    {
        GetFrustumWindow(left, right, bottom, top);
    }

    // What the frames read and write between them (ViewFrameState.h), and the chain of draw
    // stages that orders a frame, made on first use.
    ViewFrameState& GetFrameState() { return m_frame; }
    const ViewFrameState& GetFrameState() const { return m_frame; }
    zephyron::graphics::RenderPipeline& GetRenderPipeline();

    // The frame (ZphViewFrame.cpp). DrawFrame draws one frame: camera, lights, clearing, then
    // the chain of draw stages (the scene graph's among them when its switch is on and the
    // drawing mode is not 1); then the view name and the foreground watermarks.
    void DrawFrame(int swapBuffers, int extra);
    // One pass over the model's entities; the rendering options' draw pass tells which faces.
    void DrawModel();
    void DrawSelection();
    void DrawWatermarks(bool background);
    void DrawViewName();
    // "Top", "Front", ... for a view along the direction (translated); empty for other
    // directions. A photo-matched or two-point view has its own name whatever the direction.
    void GetViewName(CString& out, const CVector3d& direction);
    // Single drawing steps of the frame, each called by its draw stage; the decorations among
    // them draw nothing while the item buffer is drawn.
    void DrawSkyOrGround(bool skyPass);
    void DrawBackgroundImage(bool drawImage, bool drawText);
    // An orange ray from the drawing axes' origin along the direction.
    void DrawNorth(const CVector3d& direction);
    void DrawGroundPlane(bool flag);
    // The boxes and axes of the instances being edited, the innermost emphasised.
    void DrawActivePath();
    // Masks the parts of the viewport outside the camera's fixed image aspect.
    void DrawCameraBars();
    // The lights of a frame, from the eye or from the sun, and its projection.
    void SetupLights(bool shadowsOn);
    virtual void SetClearColor(CRenderingOptions* options);
    void ApplyBackgroundAndFog();
    void PushFrustumFilter();
    void PushExpandedFrustumFilter();
    void CreateTextFont();
    void ReleaseTextFont();
    // A new item buffer serving this view; the view owns the one it keeps.
    virtual CItemBuffer* CreateItemBuffer();
    bool GetStrokeQualityFlag() const { return m_strokeQuality; }
    void SetStrokeQualityFlag(bool on) { m_strokeQuality = on; }
    // One stroke along the stretch, inside the stroke bracket: pulled back from breaks by the
    // halo, extended at real ends, faded when short, textured by its length and the item id.
    // The factors scale the width at each point of the stretch; the texture variant follows the
    // item being drawn.
    void DrawStrokeStretch(std::vector<StrokePoint> stretch, std::vector<double> factors, double minLength,
                           double fadeLength, bool startsAtBreak, bool endsAtBreak, bool widthFloor);

    // What the frame's steps ask of the display settings.
    bool DrawsGround();
    bool ShowsViewName();
    bool ShowsWatermarks(bool background);
    bool SceneAllowsWatermark(CWatermark* watermark);
    void GetClearColorValue(int& out);
    bool IsNorthShown();
    bool IsViewFromAbove();
    void EmptyHookD() {}
    bool FalseQueryB() { return false; }
    void EmptyHookE() {}

    // Sun shadows (ShadowDrawing.cpp): the shadows flattened onto the ground, the volumes of the
    // stencil pass kept in the shadow settings' display lists, and the immediate three-pass
    // stencil frame (ambient, volumes, lit) drawn instead of the plain model draw.
    CShadowInfo* GetShadowInfo();
    bool AreShadowsShown();
    bool ShadowsEnabled(bool force);
    int GetShadowFaceValue();
    void ExtendBoundsForShadows(CBoundingBox3d& box);
    void DrawGroundShadows(bool xRay);
    void DrawGroundShadowGeometry(CShadowVolumeBuilder& builder);
    void DrawShadowVolumes(CShadowVolumeBuilder& builder);
    void DrawStencilShadowFrame(bool xRay);

    // Camera operations and the camera history: each forwards to the camera part (ViewCamera.h),
    // whose delegate keeps the history.
    ViewCamera& GetCamera() { return *m_camera; }
    void ViewTop() { m_camera->ViewTop(); }
    void ViewBottom() { m_camera->ViewBottom(); }
    void ViewFront() { m_camera->ViewFront(); }
    void ViewBack() { m_camera->ViewBack(); }
    void ViewLeft() { m_camera->ViewLeft(); }
    void ViewRight() { m_camera->ViewRight(); }
    void ViewIso() { m_camera->ViewIso(); }
    // ShowStandardView answers true when the camera already looked that way. GetPickPoint: the
    // model point under the pixel, else the centre of the model's bounds moved onto the pick ray.
    bool ShowStandardView(const CVector3d& direction, const CVector3d& up)
    {
        return m_camera->ShowStandardView(direction, up);
    }
    CPoint3d& GetPickPoint(CPoint3d& out, const int pixel[2]) { return m_camera->GetPickPoint(out, pixel); }
    void ZoomAboutPixel(const int pixel[2], double factor) { m_camera->ZoomAboutPixel(pixel, factor); }
    void CenterOnPixel(const int pixel[2]) { m_camera->CenterOnPixel(pixel); }
    void MouseWheelZoom(int, float amount, const int pixel[2]) { m_camera->MouseWheelZoom(amount, pixel); }
    // Zoom extents over the model's selection, including selected geometry that component
    // editing hides; nothing for an empty selection.
    void ZoomToSelection() { m_camera->ZoomToSelection(); }
    void ToggleProjection(bool towardsPerspective) { m_camera->ToggleProjection(towardsPerspective); }
    bool IsPerspective() const { return m_camera->IsPerspective(); }
    // Levels the view direction; false, leaving the view as it was, when it cannot.
    bool SetTwoPointPerspective() { return m_camera->SetTwoPointPerspective(); }
    // Leaves two-point perspective for plain perspective, or enters it and brings up the pan
    // tool, with which a two-point view is moved.
    void ToggleTwoPointPerspective() { m_camera->ToggleTwoPointPerspective(); }
    bool CanSetTwoPointPerspective() { return m_camera->CanSetTwoPointPerspective(); }
    bool IsTwoPointPerspective() { return m_camera->IsTwoPointPerspective(); }
    // Reset: the whole frame of the photo (scale 1, no offsets); else the photo fills the view.
    void MatchPhotoCamera(bool reset) { m_camera->MatchPhotoCamera(reset); }
    // Whether the 2D pan and zoom has moved away from what MatchPhotoCamera(reset) sets (by 0.001
    // or more); false without a photo or without the 2D pan and zoom.
    bool IsPhotoViewChanged(bool reset) { return m_camera->IsPhotoViewChanged(reset); }
    bool CanGoPrevious() { return m_camera->CanGoPrevious(); }
    bool CanGoNext() { return m_camera->CanGoNext(); }
    void PreviousView() { m_camera->PreviousView(); }
    void NextView() { m_camera->NextView(); }
    // Window views bring up their document's pan tool; a plain model view has no tools. Public
    // for the camera part, which reaches the view only through its public face.
    virtual void BringUpPanTool() {}

    // Animation and scene playback: the parts behind the operations below.
    ViewAnimation& GetAnimationHost() { return m_animationHost; }
    ScenePlayer& GetScenePlayer() { return m_scenePlayer; }
    // The animation timer: one shot after the delay the animation last asked for, whose firing
    // stops it and steps the animation (AnimationStep). A plain model view runs it on the
    // installed timer service; window views run their own window timer.
    virtual void StartAnimationTimer() { m_animationHost.StartTimer(); }
    virtual void StopAnimationTimer() { m_animationHost.StopTimer(); }
    int AnimationStep() { return m_animationHost.AnimationStep(); }
    // Ends the running animation when it is the automatic panning that CheckAutopan started.
    void StopAnimation() { m_animationHost.StopAnimation(); }
    bool CheckAutopan(int x, int y) { return m_animationHost.CheckAutopan(x, y); }
    void GoToScene(CZephyronPage* scene) { m_scenePlayer.GoToScene(scene); }
    void NextScene() { m_scenePlayer.NextScene(); }
    void PreviousScene() { m_scenePlayer.PreviousScene(); }
    bool HasSeveralScenes() { return m_scenePlayer.HasSeveralScenes(); }
    CSlideshow* PlayScenes(bool start) { return m_scenePlayer.PlayScenes(start); }

    // Display commands and preferences.
    // The tools of a window view's document; a plain model view has none.
    virtual CToolManager* GetToolManager() { return nullptr; }
    void SetRenderMode(int mode);
    // Shows or hides hidden geometry: the section slices are cut again, and hidden elements leave
    // the selection when they go out of sight.
    void ToggleHiddenGeometry(bool show);
    void SaveFastFeedbackPreference();
    void SaveMaxTextureSizePreference(int size);

protected:
    // What the window views build on: they override these, or call them on themselves from
    // their window events.

    // The tools working in the view, whose active tool's wanted features and overlay the frame
    // takes: the document's in window views; a plain model view has none.
    virtual IFrameTools* GetFrameTools() { return nullptr; }
    void SetDrawingMode(DrawingMode mode) { m_frame.drawingMode = mode; }
    CMeasurementText& GetMeasurementText() { return m_measurement; }

private:
    struct PolygonOffsetState {
        bool enabled;
        float factor;
        float units;
    };

    // The bounds a frame's depth range is fitted to; with the active path
    // (SetupProjection) or the model alone (UpdateDepthRange).
    CBoundingBox3d ProjectionBounds(bool withActivePath);
    // The point carried from local into model coordinates.
    CPoint3d ToModel(const CPoint3d& local);
    void DrawClippedToDepthRange(const CPoint3d& from, const CPoint3d& to);
    static void ApplyPolygonOffset(const PolygonOffsetState& state);
    // The tools whose overlay the frame draws: none while the view suppresses tool drawing or
    // the display settings hide tool overlays.
    IFrameTools* GetOverlayTools();
    CLayer* GetDefaultLayer();

    ViewFrameState m_frame;
    CZephyronModel* m_model = nullptr;
    CViewDefinition m_viewDefinition;
    bool m_batchDrawing = false;
    std::vector<CLayer*> m_layers;
    std::vector<CMaterial*> m_materials;
    std::vector<int> m_drawModes;
    CInstancePath m_instancePath;
    std::vector<PolygonOffsetState> m_polygonOffsets;
    CZpFont* m_textFont = nullptr;
    CGLTextImageCache m_textCache;

    // The shadow copy of the GL drawing state.
    bool m_lighting = false;
    int m_openPrimitive = -1;
    CShadowGeometryArrays* m_recording = nullptr;
    double m_lineWidth = 0.0;
    unsigned short m_stipple = 0;
    CColor m_color;
    double m_lineWidthScale = 1.0;

    bool m_displayListsEnabled = true;
    double m_pixelSizeScale = 1.0;
    std::unique_ptr<ViewCamera> m_camera;
    CMeasurementText m_measurement;
    bool m_viewFlag = false;
    bool m_offscreenFlag = false;
    ViewAnimation m_animationHost{*this};
    ScenePlayer m_scenePlayer{*this};
    CColor m_materialColors[3];
    std::unique_ptr<IGLContext> m_glContext;
    std::unique_ptr<zephyron::graphics::CVisualContextHolder> m_visualContext;
    std::unique_ptr<zephyron::graphics::Scene> m_scene;
    // The single pass's volumes, made by the first frame that draws them.
    std::unique_ptr<CShadowVolumeCache> m_shadowVolumes;
    bool m_strokeQuality = true;
    std::unique_ptr<zephyron::graphics::RenderPipeline> m_pipeline;
    std::unique_ptr<CItemBuffer> m_itemBuffer;
    orbisk::NPREdgeSettings m_strokeSettings;
};
