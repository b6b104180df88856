#pragma once
// The chain of draw stages of a frame: a fixed tree, wired once in drawing order, whose
// enabled flags are set before every frame from the frame's switches, the rendering options,
// the shadow settings, the level of detail and the model's state. This is the one place that
// orders a frame: every frame runs it, whether the scene graph draws or not. Most stages are
// the legacy ones, each of which calls one drawing step of the frame (ZphViewFrame.h); on the
// scene graph's road, when the view has a scene, the scene graph's stages draw the opaque model
// and replay its transparent faces in the opaque and transparent groups, and the frame runs with
// the scene's context.
//
// Also the two backdrop routines of the frame's steps: the horizon (sky and ground behind the
// model) and the ground plane, both drawn in eye coordinates.

#include <functional>
#include <vector>

#include "scenegraph/RenderStages.h"
#include "view/ZphViewFrame.h"

class CRenderingOptions;
class CShadowInfo;
class CShadowVolumeBuilder;
class CZephyronModel;
class CZphView;

namespace zephyron::graphics {

// Calls one drawing step of the frame.
class LegacyRenderStage : public RenderStage {
public:
    using Callback = void (*)(CZphViewFrame& frame);
    LegacyRenderStage(CZphViewFrame* frame, Callback callback) : m_frame(frame), m_callback(callback) {}
    void Render(RenderStageContext& context) override;

protected:
    CZphViewFrame* m_frame;

private:
    Callback m_callback;
};

// The stages that call a fixed drawing step (the step is named in the class).
class LegacyDrawHorizon : public LegacyRenderStage {
public:
    explicit LegacyDrawHorizon(CZphViewFrame* frame);
};

class LegacyDrawBackgroundWatermark : public LegacyRenderStage {
public:
    explicit LegacyDrawBackgroundWatermark(CZphViewFrame* frame);
};

class LegacyDrawGround : public LegacyRenderStage {
public:
    explicit LegacyDrawGround(CZphViewFrame* frame);
};

class LegacyDrawBackgroundImage : public LegacyRenderStage {
public:
    explicit LegacyDrawBackgroundImage(CZphViewFrame* frame);
};

class LegacyDrawZphCoordSystem : public LegacyRenderStage {
public:
    explicit LegacyDrawZphCoordSystem(CZphViewFrame* frame);
};

class LegacyDrawBackgroundText : public LegacyRenderStage {
public:
    explicit LegacyDrawBackgroundText(CZphViewFrame* frame);
};

class LegacyDrawNorth : public LegacyRenderStage {
public:
    explicit LegacyDrawNorth(CZphViewFrame* frame);
};

// The model's shadows flattened onto the ground.
class LegacyDrawGroundShadows : public LegacyRenderStage {
public:
    explicit LegacyDrawGroundShadows(CZphViewFrame* frame);
};

class LegacyDrawModelRoot : public LegacyRenderStage {
public:
    explicit LegacyDrawModelRoot(CZphViewFrame* frame);
};

// The model's labels, after its transparent faces and its stroked edges, in the frames whose
// opaque pass leaves them (DrawPass::DrawsLabelsWithModel).
class LegacyDrawAnnotations : public LegacyRenderStage {
public:
    explicit LegacyDrawAnnotations(CZphViewFrame* frame);
};

class LegacyDrawNewGroundPlane : public LegacyRenderStage {
public:
    explicit LegacyDrawNewGroundPlane(CZphViewFrame* frame);
};

class LegacyDrawActivePath : public LegacyRenderStage {
public:
    explicit LegacyDrawActivePath(CZphViewFrame* frame);
};

class LegacyDrawNPREdges : public LegacyRenderStage {
public:
    explicit LegacyDrawNPREdges(CZphViewFrame* frame);
};

class LegacyDrawSelectionSet : public LegacyRenderStage {
public:
    explicit LegacyDrawSelectionSet(CZphViewFrame* frame);
};

class LegacyDrawCameraBounds : public LegacyRenderStage {
public:
    explicit LegacyDrawCameraBounds(CZphViewFrame* frame);
};

// The edited component's axes; its Prepare pops the draw mode that RenderModel pushed.
class LegacyDrawActiveComponentCoordSystem : public LegacyRenderStage {
public:
    explicit LegacyDrawActiveComponentCoordSystem(CZphViewFrame* frame);
    void Prepare(RenderStageContext& context) override;
};

// Ends the open primitive.
class LegacyEndDrawing : public LegacyRenderStage {
public:
    explicit LegacyEndDrawing(CZphViewFrame* frame);
};

// The model block: the frustum filter and the editing context's draw mode around its children.
class RenderModel : public GroupRenderStage {
public:
    explicit RenderModel(CZphViewFrame* frame) : m_frame(frame) {}
    void Prepare(RenderStageContext& context) override;
    void Render(RenderStageContext& context) override;

private:
    CZphViewFrame* m_frame;
};

// The opaque model, drawn with the draw pass set to opaque only when the transparent pass
// follows: by the scene graph's stage when there is one and the frame uses it, else by the
// immediate model draw.
class RenderOpaqueNoShadow : public GroupRenderStage {
public:
    RenderOpaqueNoShadow(CZphViewFrame* frame, RenderStage* sceneGraphStage);
    void Prepare(RenderStageContext& context) override;
    void SetUseSceneGraph(bool useSceneGraph);

protected:
    CZphViewFrame* m_frame;

private:
    RenderStage* m_sceneGraph;
    LegacyDrawModelRoot m_modelRoot;
};

// What one road draws in the passes of stencil shadows; the passes set the state around it.
struct StencilShadowRoad {
    // The opaque model, in the light and stencil test its pass has set.
    std::function<void()> drawModel;
    // The shadow volumes, counted into the stencil buffer alone (colour and depth writes and
    // lighting off): the road chooses their polygon offset and how their facing counts.
    std::function<void()> drawVolumes;
    // Told, when set, the count that a surface out of every volume holds, once the volumes are
    // drawn and before the lit pass compares against it.
    std::function<void(int reference)> volumesCounted;
};

// The opaque model in stencil shadows: the same children drawn three times, in ambient light,
// then (stencil only) the shadow volumes, then in full light where no volume covers. With the
// scene graph's stages off, the view's own stencil frame draws the same passes with its
// immediate drawing.
class RenderOpaqueFullShadows : public RenderOpaqueNoShadow {
public:
    RenderOpaqueFullShadows(CZphViewFrame* frame, RenderStage* sceneGraphStage);
    void Render(RenderStageContext& context) override;

    // The three passes, each road's drawing handed in: the model in ambient light with depth
    // written, the volumes into the stencil buffer, the model in full light where the count
    // says no volume covers it. The builder is begun and in volume mode; the lit pass compares
    // against the eye's volumes it counted while the volumes were drawn. Ends with the stencil
    // test off, its function and operations, the depth function and the write masks as GL
    // starts them, lighting on and the shadow pass none.
    static void DrawPasses(CZphView& view, CRenderingOptions& options, const CShadowInfo& shadows,
                           const CShadowVolumeBuilder& builder, const StencilShadowRoad& road);
};

// The opaque model group. The stencil-shadow variant joins it with the shadow volumes.
class RenderOpaqueStage : public GroupRenderStage {
public:
    RenderOpaqueStage() = default;
    ~RenderOpaqueStage() override;
    RenderOpaqueStage(const RenderOpaqueStage&) = delete;
    RenderOpaqueStage& operator=(const RenderOpaqueStage&) = delete;

    void Init(CZphViewFrame* frame, RenderStage* sceneGraphStage = nullptr);
    void SetUseSceneGraph(bool useSceneGraph);
    // Enables the stencil-shadow variant when shadows on faces are wanted this frame, else the
    // plain one.
    void Prepare(RenderStageContext& context) override;

private:
    RenderOpaqueNoShadow* m_noShadow = nullptr;
    RenderOpaqueFullShadows* m_fullShadows = nullptr;
    CZphViewFrame* m_frame = nullptr;
};

// The transparent faces in a second pass (draw pass 2): replayed from the scene graph's
// display list when the scene graph drew the opaque pass and no sorting is wanted, else drawn
// by the immediate model draw.
class RenderTransparent : public GroupRenderStage {
public:
    RenderTransparent(CZphViewFrame* frame, RenderStage* displayListStage);
    void Prepare(RenderStageContext& context) override;
    void Render(RenderStageContext& context) override;
    void SetUseSceneGraph(bool useSceneGraph) { m_useSceneGraph = useSceneGraph; }

private:
    CZphViewFrame* m_frame;
    bool m_useSceneGraph = false;
    bool m_sorted = false;
    LegacyDrawModelRoot m_modelRoot;
    RenderStage* m_displayList;
};

class RenderPipeline {
public:
    explicit RenderPipeline(CZphView* view);
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    // Once, in drawing order.
    void Wire();
    // One frame: the flags of the background stages and of the model stages, then the walk.
    void RunFrame(const FrameSwitches& switches);
    // Whether the scene graph may draw the opaque model this frame (the model's own options
    // decide about the background photo).
    bool UseSceneGraphFor(CRenderingOptions* options);

    const GroupRenderStage& GetRoot() const { return m_root; }

private:
    void UpdateBackgroundFlags(CRenderingOptions& options);
    void UpdateStageFlags(CRenderingOptions& options);
    void UpdateScene();

    CZphView* m_view;
    CZphViewFrame m_frame;
    GroupRenderStage m_root;
    LegacyDrawHorizon m_horizon;
    LegacyDrawBackgroundWatermark m_backgroundWatermark;
    LegacyDrawGround m_ground;
    LegacyDrawBackgroundImage m_backgroundImage;
    LegacyDrawZphCoordSystem m_coordSystem;
    RenderModel m_model;
    LegacyDrawBackgroundText m_backgroundText;
    LegacyDrawNorth m_north;
    LegacyDrawGroundShadows m_groundShadows;
    RenderOpaqueStage m_opaque;
    LegacyDrawAnnotations m_annotations;
    LegacyDrawNewGroundPlane m_groundPlane;
    LegacyDrawActivePath m_activePath;
    RenderTransparent m_transparent;
    LegacyDrawNPREdges m_strokeEdges;
    LegacyEndDrawing m_endDrawing;
    LegacyDrawActiveComponentCoordSystem m_componentCoordSystem;
    LegacyDrawSelectionSet m_selection;
    LegacyDrawCameraBounds m_cameraBounds;
    // The scene graph's stages: the opaque model, and the replay of the transparent batch.
    RenderSceneGraph m_sceneGraph;
    DrawDisplayList m_transparentTail;
    bool m_wired = false;
};

// The sky and ground behind the model, on a backdrop just inside the far plane; drawn with
// the view's projection in eye coordinates. Restores the matrices and lighting.
void DrawHorizon(bool skyPass, bool groundPass, bool blendHorizon, double blendFactor, CZphView& view);
// The ground plane z = 0 between the near and far planes, opaque or blended by the ground
// transparency; fromHorizon draws it as the horizon's ground (before the model).
void DrawGroundPlaneBand(bool fromHorizon, bool blendHorizon, double blendFactor, CZphView& view);

}  // namespace zephyron::graphics
