#pragma once
// The scene-graph mirror of one model for one view: the engine node tree of the model (kept by
// the model builder), the scene's attributes, the traversal with its matrices and the per-frame
// values the view hands over.
//
// The scene stays current without rebuilding anything itself: as a listener of the model's undo
// manager it learns when an operation ends, and through the notification centre it learns of
// changed entities, display settings, materials, layers, component definitions, texture settings
// and scene activation. Changes of nodes are only recorded, for the model builder to bring the
// tree up to date at the next traversal; cached attributes are dropped at once.

#include <cstdint>
#include <memory>

#include "database/DBListener.h"
#include "scenegraph/ModelBuilder.h"
#include "scenegraph/RenderStages.h"
#include "scenegraph/SceneAttributeFactory.h"
#include "scenegraph/ShaderContext.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/ViewRecord.h"
#include "scenegraph/engine/Math.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "scenegraph/ext/Shading.h"
#include "support/Observer.h"

class CComponent;
class CRenderingOptions;
class CZephyronModel;

namespace Gap::Gfx {
class igVisualContext;
}

namespace zephyron::graphics {

// The part of the scene that stages and shaders see.
struct SceneGraphState {
    SceneGraphState();
    ~SceneGraphState();
    SceneGraphState(const SceneGraphState&) = delete;
    SceneGraphState& operator=(const SceneGraphState&) = delete;

    // False (nothing changes) for a null model. Otherwise the model and its display settings are
    // kept; without a bounding-box maker the attribute factory gets no settings and the shader
    // library stays empty.
    bool Initialize(CZephyronModel* model);
    // One frame's preparation and walk of the tree; the traversal's result.
    int Traverse(Gap::Sg::igFrustCullTraversal* traversal);

    // The pass groups, in drawing order.
    enum Pass { kShading, kImageOverlay, kHighlight, kBackEdges, kDrawEdges, kPassCount };

    CZephyronModel* model = nullptr;
    CRenderingOptions* settings = nullptr;
    // The engine group of the pass groups; made on the first traversal.
    Gap::Core::igRef<Gap::Sg::igGroup> root;
    ModelBuilder builder;
    // The visual context of the first traversal.
    Gap::Core::igRef<Gap::Gfx::igVisualContext> visualContext;
    Gap::Core::igRef<Gap::Sg::igBoundingBoxesMaker> boundsMaker;
    SceneAttributeFactory attributes;
    ShaderContext shaderContext;
    ShaderFactory shaders{attributes, shaderContext};
    Gap::Core::igRef<Gap::zephyron::ShaderLibrary> library;
    // Level-of-detail features of the view (all when -1) and the pixel size of the frame.
    int32_t featureMask = -1;
    float pixelSize = 0.0f;
    // Held by the root node.
    Gap::zephyron::ConfigureTraversal* passes[kPassCount] = {};

private:
    // The root with the five pass groups over the model node, on the first traversal.
    void EnsureTree();
    void SetPassEnables();
    void SetSorterModes(Gap::Sg::igFrustCullTraversal* traversal);
};

class Scene : public CDBListener, public orbisk::utils::IObserver {
public:
    explicit Scene(CZephyronModel* model);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The matrices the view has just loaded into GL (16 values each, in GL's order).
    void SetViewMatrix(const double matrix[16]);
    void SetProjectionMatrix(const double matrix[16]);
    void SetLineWidthScale(float scale);
    void SetPolygonOffsetScale(float scale);
    void SetPixelSizeScale(float scale);
    // Every frame, before rendering.
    void SetFrameState(int32_t featureMask, float pixelSize);

    // Any operation end, committed or discarded.
    void OnOperationEnd(int resultKind, int typeCode, uint32_t flags) override;
    void OnNotification(const char* name, void* payload) override;

    SceneGraphState& GetState() { return m_data->state; }
    Gap::Sg::igFrustCullTraversal* GetTraversal() const { return m_data->traversal.get(); }

    // Runs a stage (the view's pipeline root) with a context that carries this scene.
    void RunStage(RenderStage& stage, CVisualContextHolder* holder, const ViewRecord& record);
    // The same with the scene's own traversal and replay: for views that draw only the model.
    void Render(CVisualContextHolder* holder, const ViewRecord& record);
    const Gap::Math::igMatrix44f& GetViewMatrix() const { return m_data->view; }
    const Gap::Math::igMatrix44f& GetProjectionMatrix() const { return m_data->projection; }

private:
    struct SceneData {
        CZephyronModel* model = nullptr;
        SceneGraphState state;
        Gap::Core::igRef<Gap::Sg::igFrustCullTraversal> traversal;
        Gap::Math::igMatrix44f view;
        Gap::Math::igMatrix44f projection;
        RenderSceneGraph stage;
    };

    // The component being edited, and with section cuts shown every component with an active
    // section plane, are named for the next update.
    void RecordActiveComponent();
    void OnEntityChangedNotification(CEntity* entity);
    bool BelongsToModel(const CEntity* entity) const;

    std::unique_ptr<SceneData> m_data;
};

}  // namespace zephyron::graphics
