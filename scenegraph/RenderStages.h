#pragma once
// The stages a frame is drawn by: the stage contract and the group stage the view's whole tree is
// built of, and the three stages through which the scene graph enters that tree: one walks the
// scene's node tree with the frustum-culling traversal, which records a display list; one replays
// that list (all of it but the transparent batch in the opaque pass, the last three entries in
// the transparent pass); and the group of the two that the view's opaque stage holds.
//
// The context of a frame carries either the scene graph's parts (visual-context holder, scene
// state, traversal) or, for the immediate stages alone, the display settings and the model.

#include <vector>

class CRenderingOptions;
class CZephyronModel;

namespace Gap::Gfx {
class igVisualContext;
}
namespace Gap::Sg {
class igFrustCullTraversal;
}

namespace zephyron::graphics {

class CVisualContextHolder;
struct SceneGraphState;

class RenderStageContext {
public:
    // For the immediate stages alone.
    RenderStageContext(CRenderingOptions* settings, CZephyronModel* model)
        : m_settings(settings), m_model(model)
    {}
    // For a frame of the scene graph.
    RenderStageContext(CVisualContextHolder* holder, SceneGraphState* state,
                       Gap::Sg::igFrustCullTraversal* traversal)
        : m_holder(holder), m_state(state), m_traversal(traversal)
    {}

    // The holder's engine visual context; null without a holder.
    Gap::Gfx::igVisualContext* GetVisualContext() const;
    // The scene state's when there is one, else the context's own.
    CRenderingOptions* GetRenderingOptions() const;
    CZephyronModel* GetModel() const;
    CVisualContextHolder* GetHolder() const { return m_holder; }
    SceneGraphState* GetState() const { return m_state; }
    Gap::Sg::igFrustCullTraversal* GetTraversal() const { return m_traversal; }

private:
    CVisualContextHolder* m_holder = nullptr;
    SceneGraphState* m_state = nullptr;
    Gap::Sg::igFrustCullTraversal* m_traversal = nullptr;
    CRenderingOptions* m_settings = nullptr;
    CZephyronModel* m_model = nullptr;
};

class RenderStage {
public:
    virtual ~RenderStage() = default;
    virtual void Prepare(RenderStageContext& context) { (void)context; }
    virtual void Render(RenderStageContext& context) = 0;
    // Prepare and Render, when enabled.
    void Run(RenderStageContext& context);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = true;
};

// Runs its enabled children in order. A child's flag is read when its turn comes, so an
// earlier sibling may switch it within the same walk. Children are not owned.
class GroupRenderStage : public RenderStage {
public:
    // A null stage is not added; the result is the stage's position (-1 for null).
    int AddStage(RenderStage* stage);
    void Render(RenderStageContext& context) override;
    const std::vector<RenderStage*>& GetStages() const { return m_stages; }

private:
    std::vector<RenderStage*> m_stages;
};

// Walks the scene's node tree with the traversal, recording its display list.
class TraverseSceneGraph : public RenderStage {
public:
    // A new pass on the traversal, with the context's visual context.
    void Prepare(RenderStageContext& context) override;
    void Render(RenderStageContext& context) override;
};

// Replays the traversal's display list into the visual context.
class DrawDisplayList : public RenderStage {
public:
    void Render(RenderStageContext& context) override;

    // The body is every entry but the third-last (the transparent batch); the tail the last three.
    bool GetDrawBody() const { return m_drawBody; }
    void SetDrawBody(bool on) { m_drawBody = on; }
    bool GetDrawTail() const { return m_drawTail; }
    void SetDrawTail(bool on) { m_drawTail = on; }
    // The entries a replay of n entries draws, in order.
    static std::vector<int> EntriesToReplay(int n, bool body, bool tail);

private:
    bool m_drawBody = true;
    bool m_drawTail = false;
};

// The scene graph's part of the opaque stage: traversal then replay; in the transparent pass
// (draw pass 2) only the tail of what the last traversal recorded.
class RenderSceneGraph : public GroupRenderStage {
public:
    RenderSceneGraph();
    void Prepare(RenderStageContext& context) override;

    TraverseSceneGraph& GetTraverse() { return m_traverse; }
    DrawDisplayList& GetDrawDisplayList() { return m_draw; }

private:
    TraverseSceneGraph m_traverse;
    DrawDisplayList m_draw;
};

}  // namespace zephyron::graphics
