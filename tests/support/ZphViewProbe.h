#pragma once
// The model view's inner helpers, for the tests and benchmarks: what only the view's own folder
// and the window views use on a view, reached here on any model view (the view befriends this
// class). The view's operations are called on the view itself.

#include <cstdint>

#include "view/ZphView.h"

class ZphViewProbe {
public:
    explicit ZphViewProbe(CZphView& view) : m_view(view) {}

    // The frame and what it leaves.
    zephyron::graphics::RenderPipeline& GetRenderPipeline() { return m_view.GetRenderPipeline(); }
    zephyron::graphics::Scene* GetScene() const { return m_view.GetScene(); }
    void SetDrawingMode(DrawingMode mode) { m_view.SetDrawingMode(mode); }
    int SetForcedDrawing(int forced) { return m_view.SetForcedDrawing(forced); }
    void SetItemCounter(int value) { m_view.SetItemCounter(value); }
    bool GetModelFlag() const { return m_view.GetModelFlag(); }
    static double StrokeDepthFactor(double distance, double nearDistance, double farDistance)
    {
        return CZphView::StrokeDepthFactor(distance, nearDistance, farDistance);
    }
    static double StrokeWidthFactor(double depthFactor, bool depthCue, bool widthFloor)
    {
        return CZphView::StrokeWidthFactor(depthFactor, depthCue, widthFloor);
    }

    // Sun shadows and lights.
    int GetShadowListBuilds() const { return m_view.GetShadowListBuilds(); }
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

    // Animation and autopan.
    uint32_t GetAnimationTimerId() const { return m_view.GetAnimationTimerId(); }
    bool IsAutopanRunning() const { return m_view.IsAutopanRunning(); }

private:
    CZphView& m_view;
};
