#pragma once
// The model view's inner operations, for the tests and benchmarks: what only the view's own
// folder and the window views call on a view, reached here on any model view (the view
// befriends this class). The view's public operations are called on the view itself.

#include <cstdint>

#include "view/ZphView.h"

class ZphViewProbe {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using CBoundingBox3d = orbisk::geometry::CBoundingBox3d;

    explicit ZphViewProbe(CZphView& view) : m_view(view) {}

    // The frame and what it leaves.
    void DrawFrame(int swapBuffers, int extra) { m_view.DrawFrame(swapBuffers, extra); }
    void DrawSelection() { m_view.DrawSelection(); }
    CString GetViewName() { return m_view.GetViewName(); }
    zephyron::graphics::RenderPipeline& GetRenderPipeline() { return m_view.GetRenderPipeline(); }
    zephyron::graphics::Scene* GetScene() const { return m_view.GetScene(); }
    zephyron::graphics::CVisualContextHolder* GetVisualContext() const { return m_view.GetVisualContext(); }
    void ReleaseGraphics() { m_view.ReleaseGraphics(); }
    void ReleaseGLContext() { m_view.ReleaseGLContext(); }
    bool ReadPixels(CZphView::ImageRep& image) { return m_view.ReadPixels(image); }
    void SetDrawingMode(DrawingMode mode) { m_view.SetDrawingMode(mode); }
    int SetForcedDrawing(int forced) { return m_view.SetForcedDrawing(forced); }
    void SetItemCounter(int value) { m_view.SetItemCounter(value); }
    void SetStrokeQualityFlag(bool on) { m_view.SetStrokeQualityFlag(on); }
    bool GetModelFlag() const { return m_view.GetModelFlag(); }
    void CreateTextFont() { m_view.CreateTextFont(); }
    static double StrokeDepthFactor(double distance, double nearDistance, double farDistance)
    {
        return CZphView::StrokeDepthFactor(distance, nearDistance, farDistance);
    }
    static double StrokeWidthFactor(double depthFactor, bool depthCue, bool widthFloor)
    {
        return CZphView::StrokeWidthFactor(depthFactor, depthCue, widthFloor);
    }

    // Sun shadows and lights.
    CShadowInfo* GetShadowInfo() { return m_view.GetShadowInfo(); }
    int GetShadowListBuilds() const { return m_view.GetShadowListBuilds(); }
    void ExtendBoundsForShadows(CBoundingBox3d& box) { m_view.ExtendBoundsForShadows(box); }
    void SetupLights(bool shadowsOn) { m_view.SetupLights(shadowsOn); }
    int GetStencilBits() { return m_view.GetStencilBits(); }
    bool HasStencil() { return m_view.HasStencil(); }
    bool IsViewFromAbove() { return m_view.IsViewFromAbove(); }
    static void ApplyLightValues(float modelAmbient, float ambient, float diffuse)
    {
        CZphView::ApplyLightValues(modelAmbient, ambient, diffuse);
    }

    // Level of detail.
    LevelOfDetailHelper& GetLevelOfDetail() { return m_view.GetLevelOfDetail(); }
    LODTimerCallback& GetDetailTimer() { return m_view.GetDetailTimer(); }
    void BeginDetailFrame() { m_view.BeginDetailFrame(); }
    void EndDetailFrame() { m_view.EndDetailFrame(); }
    unsigned GetRedrawFeatures() const { return m_view.GetRedrawFeatures(); }

    // Camera operations and the camera history.
    void ViewTop() { m_view.ViewTop(); }
    void ViewBottom() { m_view.ViewBottom(); }
    void ViewFront() { m_view.ViewFront(); }
    void ViewBack() { m_view.ViewBack(); }
    void ViewLeft() { m_view.ViewLeft(); }
    void ViewRight() { m_view.ViewRight(); }
    void ViewIso() { m_view.ViewIso(); }
    bool ShowStandardView(const CVector3d& direction, const CVector3d& up)
    {
        return m_view.ShowStandardView(direction, up);
    }
    void CenterOnPixel(const int pixel[2]) { m_view.CenterOnPixel(pixel); }
    void ToggleProjection(bool towardsPerspective) { m_view.ToggleProjection(towardsPerspective); }
    CPoint3d& GetPickPoint(CPoint3d& out, const int pixel[2]) { return m_view.GetPickPoint(out, pixel); }
    void ZoomAboutPixel(const int pixel[2], double factor) { m_view.ZoomAboutPixel(pixel, factor); }
    void MouseWheelZoom(int flags, float amount, const int pixel[2])
    {
        m_view.MouseWheelZoom(flags, amount, pixel);
    }
    void SetTwoPointPerspective() { m_view.SetTwoPointPerspective(); }
    void ToggleTwoPointPerspective() { m_view.ToggleTwoPointPerspective(); }
    void MatchPhotoCamera(bool reset) { m_view.MatchPhotoCamera(reset); }
    bool IsPhotoViewChanged(bool reset) { return m_view.IsPhotoViewChanged(reset); }
    void ZoomToSelection() { m_view.ZoomToSelection(); }
    bool IsPerspective() const { return m_view.IsPerspective(); }
    bool IsTwoPointPerspective() { return m_view.IsTwoPointPerspective(); }
    CZphViewDelegate& GetDelegate() { return m_view.GetDelegate(); }
    void PreviousView() { m_view.PreviousView(); }
    void NextView() { m_view.NextView(); }

    // Animation, autopan and scene playback.
    int AnimationStep() { return m_view.AnimationStep(); }
    uint32_t GetAnimationTimerId() const { return m_view.GetAnimationTimerId(); }
    bool UpdateAutopan(int x, int y) { return m_view.UpdateAutopan(x, y); }
    bool IsAutopanRunning() const { return m_view.IsAutopanRunning(); }
    void StopAnimation() { m_view.StopAnimation(); }
    void NextScene() { m_view.NextScene(); }
    void PreviousScene() { m_view.PreviousScene(); }
    bool HasSeveralScenes() { return m_view.HasSeveralScenes(); }
    CSlideshow* PlayScenes(bool start) { return m_view.PlayScenes(start); }

    // Display commands.
    void SetRenderMode(int mode) { m_view.SetRenderMode(mode); }
    void ToggleHiddenGeometry(bool show) { m_view.ToggleHiddenGeometry(show); }

private:
    CZphView& m_view;
};
