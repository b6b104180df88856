/*
 * A frame's stage context answers from the scene state when it has one. A stage runs Prepare and
 * then Render only while it is enabled, and a group runs its children in order. The scene-graph
 * group first traverses and then replays. In the transparent pass it only replays the tail of the
 * list that the previous traversal recorded.
 */
#include "scenegraph/RenderStages.h"

#include <GL/gl.h>

#include "model/ZephyronModel.h"
#include "scenegraph/Scene.h"
#include "scenegraph/VisualContextHolder.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/engine/VisualContext.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

Gap::Gfx::igVisualContext* RenderStageContext::GetVisualContext() const
{
    return m_holder ? m_holder->GetVisualContext() : nullptr;
}

CRenderingOptions* RenderStageContext::GetRenderingOptions() const
{
    // A context built for the immediate stages has no state, so it answers with its own settings
    // and model.
    return m_state ? m_state->settings : m_settings;
}

CZephyronModel* RenderStageContext::GetModel() const
{
    return m_state ? m_state->model : m_model;
}

void RenderStage::Run(RenderStageContext& context)
{
    if (!m_enabled)
        return;
    Prepare(context);
    Render(context);
}

int GroupRenderStage::AddStage(RenderStage* stage)
{
    if (!stage)
        return -1;
    m_stages.push_back(stage);
    return static_cast<int>(m_stages.size()) - 1;
}

void GroupRenderStage::Render(RenderStageContext& context)
{
    // The flags of later children are read only when their turn comes.
    for (RenderStage* stage : m_stages)
        stage->Run(context);
}

namespace {

// The traversal's matrices into the visual context, and loaded into GL.
void ApplyMatrices(RenderStageContext& context)
{
    Gap::Sg::igFrustCullTraversal* traversal = context.GetTraversal();
    Gap::Gfx::igVisualContext* visual = context.GetVisualContext();
    if (!traversal || !visual)
        return;
    visual->setMatrix(Gap::Gfx::kProjectionMatrix, traversal->getProjectionMatrix());
    visual->setMatrix(Gap::Gfx::kViewMatrix, traversal->getViewMatrix());
    visual->setCameraMatrix(traversal->getViewMatrix());
    visual->applyMatrices(-1, 0);
}

}  // namespace

void TraverseSceneGraph::Prepare(RenderStageContext& context)
{
    Gap::Sg::igFrustCullTraversal* traversal = context.GetTraversal();
    if (!traversal)
        return;
    traversal->reset();
    traversal->setVisualContext(context.GetVisualContext());
    traversal->setNodeFlagFilter(0, 0);
    // Pixel measures follow the viewport the frame draws into.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Only the viewport's width and height are passed; its origin is not used.
    traversal->setViewport(viewport[2], viewport[3]);
}

void TraverseSceneGraph::Render(RenderStageContext& context)
{
    SceneGraphState* state = context.GetState();
    Gap::Sg::igFrustCullTraversal* traversal = context.GetTraversal();
    if (!state || !traversal)
        return;
    ApplyMatrices(context);
    state->Traverse(traversal);
}

std::vector<int> DrawDisplayList::EntriesToReplay(int n, bool body, bool tail)
{
    std::vector<int> entries;
    if (body) {
        // The body is every entry up to n-4, then n-2 and n-1, skipping n-3. For n = 10 the body
        // is 0 to 6, 8 and 9, and the tail is 7, 8 and 9. For n = 2 both give 0 and 1, because
        // negative indices are dropped.
        for (int i = 0; i <= n - 4; ++i)
            entries.push_back(i);
        for (int i : {n - 2, n - 1}) {
            if (i >= 0)
                entries.push_back(i);
        }
    }
    if (tail) {
        for (int i = n - 3; i < n; ++i) {
            if (i >= 0)
                entries.push_back(i);
        }
    }
    return entries;
}

void DrawDisplayList::Render(RenderStageContext& context)
{
    Gap::Sg::igFrustCullTraversal* traversal = context.GetTraversal();
    if (!traversal || !traversal->getDisplayList())
        return;
    // The matrices are loaded before the replay and again after it, so whatever the replay leaves
    // loaded, later stages start from the traversal's matrices.
    ApplyMatrices(context);
    Gap::Sg::igDisplayList* list = traversal->getDisplayList();
    Gap::Gfx::igVisualContext* visual = context.GetVisualContext();
    for (int index : EntriesToReplay(list->getCount(), m_drawBody, m_drawTail))
        list->apply(index, visual);
    ApplyMatrices(context);
}

RenderSceneGraph::RenderSceneGraph()
{
    // The traversal is added first, so within one run it records the list that the replay then
    // draws.
    AddStage(&m_traverse);
    AddStage(&m_draw);
}

void RenderSceneGraph::Prepare(RenderStageContext& context)
{
    CRenderingOptions* settings = context.GetRenderingOptions();
    const bool transparentPass = settings && settings->GetDrawPass() == DrawPass::kTransparentFaces;
    m_draw.SetDrawTail(transparentPass);
    m_draw.SetDrawBody(!transparentPass);
    // In the transparent pass the traversal is switched off and only the tail is replayed, from
    // the list the opaque pass recorded. The group reads these flags after this Prepare, as each
    // child's turn comes.
    m_traverse.SetEnabled(!transparentPass);
}

}  // namespace zephyron::graphics
