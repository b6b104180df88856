#pragma once
// The frame the draw stages receive: the view, the state its frames read and write
// (ViewFrameState.h), the switches a frame is drawn with, and the drawing steps that need them.
// The frame sets the switches once, before the chain of draw stages runs; the stages
// (RenderPipeline.h) call the steps and set their enabled flags from the switches, so that both
// roads, the scene graph's and the immediate one, go through the same stages in the same order.

class CRenderingOptions;
class CZephyronModel;
class CZphView;
struct ViewFrameState;

// What a frame draws, decided once before its stages run.
struct FrameSwitches {
    // The scene graph's stages draw this frame; off, the legacy stages draw everything.
    bool sceneGraphStages = false;
    // Off while the item buffer is drawn: nothing but the model's flat colours.
    bool decorations = true;
    bool shadowsOn = false;
    // Shadows on faces by stencil volumes (before the level of detail has its say).
    bool stencilShadows = false;
    // The background photo in front of the model, by the view's options and by the model's own.
    bool photoInFront = false;
    bool modelPhotoInFront = false;
};

class CZphViewFrame {
public:
    CZphViewFrame(CZphView& view, ViewFrameState& state) : m_view(view), m_state(state) {}
    CZphViewFrame(const CZphViewFrame&) = delete;
    CZphViewFrame& operator=(const CZphViewFrame&) = delete;

    CZphView& GetView() const { return m_view; }
    ViewFrameState& GetState() const { return m_state; }
    const FrameSwitches& GetSwitches() const { return m_switches; }
    void SetSwitches(const FrameSwitches& switches) { m_switches = switches; }
    // Whether the model shows its background photo in front of it with these options.
    static bool ShowsPhotoInFront(CZephyronModel* model, const CRenderingOptions* options);
    // The opaque pass draws only the opaque faces (leaving the rest to the transparent pass, and
    // the labels to the annotations stage): always on the scene graph's road, and on the
    // immediate one when something is transparent.
    bool DrawsOpaqueOnly() const;

    // The steps the stages call that need the frame's switches, in the order they are called;
    // the view draws the others itself (ZphView.h).
    void DrawBackgroundWatermarks();
    void DrawDrawingAxes();
    void DrawGroundShadows();
    // The model's root draws itself and everything in it.
    void DrawModelRoot();
    void DrawStencilShadows();
    void DrawModelAnnotations();
    void DrawModelStrokeEdges();
    void EndDrawing();
    void DrawEditedComponentAxes();
    void DrawSelection();

private:
    CZphView& m_view;
    ViewFrameState& m_state;
    FrameSwitches m_switches;
};

// Grey values of the light-model ambient and of light 0's ambient and diffuse: the frame's
// lights set them, and the stencil shadow's ambient pass.
void ApplyLightValues(float modelAmbient, float ambient, float diffuse);
