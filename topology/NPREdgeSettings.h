#pragma once
// NPREdgeSettings: the bracket around a pass of stroke drawing for one model view. BeginDraw
// switches GL to a pixel-aligned orthographic projection (one unit per pixel of the viewport,
// depth test and culling off, alpha blending on, 2D texturing on), turns the section clip planes
// off for the pass and takes the active style's stroke set, with its textures made; EndDraw puts
// every piece of that state back. Strokes are laid in window pixels inside the bracket.
//
// The model view embeds one: Init attaches it at the start of a frame, Detach lets go at the
// end. The stage-pass flag tells drawing code that brackets a single edge that a whole pass is
// open around it, so it must leave the bracket open.

#include <memory>

#include "database/IModelView.h"

class CGLStateScope;

namespace orbisk {

class NPREdge;

class NPREdgeSettings {
public:
    NPREdgeSettings();
    virtual ~NPREdgeSettings();
    NPREdgeSettings(const NPREdgeSettings&) = delete;
    NPREdgeSettings& operator=(const NPREdgeSettings&) = delete;

    // Attaches to the view and forgets any stroke set; not begun, stage pass clear.
    void Init(IModelView* view);
    // Both do nothing without a view, and when already begun (BeginDraw) or not begun (EndDraw).
    void BeginDraw();
    void EndDraw();
    // Ends an open bracket and lets go of the view and the stroke set.
    void Detach();

    IModelView* GetView() const { return m_view; }
    // The active style's stroke set during a pass; null outside one or when the style has none.
    NPREdge* GetStrokeSet() const { return m_strokeSet; }
    bool IsBegun() const { return m_begun; }
    bool IsStagePass() const { return m_stagePass; }
    void SetStagePass(bool on) { m_stagePass = on; }

private:
    IModelView* m_view = nullptr;
    NPREdge* m_strokeSet = nullptr;
    // The GL state the bracket found, from BeginDraw to EndDraw.
    std::unique_ptr<CGLStateScope> m_state;
    bool m_clipPlanesSuppressed = false;
    bool m_begun = false;
    bool m_stagePass = false;
};

}  // namespace orbisk
