/*
 * Keeps one model's scene graph and redraws it. SceneGraphState owns the model node builder, the
 * shaders, the shader library and a root of pass groups that share one model node. Its Traverse
 * sets the frame's shader context, pass switches and sorter modes, then walks that root. Scene
 * owns the state together with one frustum-culling traversal whose sorter is a BackEdgeSorter,
 * stores the camera matrices and frame values it is given, and runs its stage on Render. Undo and
 * model notifications become components to rebuild or drop in the builder, or materials and layers
 * to drop in the attributes, which the next Traverse picks up.
 */
#include "scenegraph/Scene.h"

#include <cstring>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/ComponentNotification.h"
#include "database/DefinitionList.h"
#include "database/EntityTypes.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialNotification.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "scenegraph/PassGroups.h"
#include "scenegraph/engine/VisualContext.h"
#include "scenegraph/ext/BackEdgeSorter.h"
#include "scenegraph/ext/Shading.h"
#include "settings/RenderingOptions.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

namespace zephyron::graphics {

namespace {

using orbisk::utils::CNotificationCenter;

// The notifications the scene follows, in the order it subscribes to them.
constexpr const char* kNotifications[] = {
    kComponentNotification,   kEntityChangedNotification, kRenderingOptionsChangeNotification,
    kMaterialNotification,    kLayerChangedNotification, kModelMipmapChangedNotification,
    kMaxTextureSizeChangedNotification, kActivatePageNotification,
};

bool Is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

Gap::Math::igMatrix44f ToEngineMatrix(const double matrix[16])
{
    // GL's column-major order is the engine's row-vector order.
    float values[16];
    // The values are narrowed to float one by one; their order is kept as it is.
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(matrix[i]);
    Gap::Math::igMatrix44f m;
    m.set(values);
    return m;
}

}  // namespace

// State --------------------------------------------------------------------------------------

SceneGraphState::SceneGraphState() = default;

SceneGraphState::~SceneGraphState() = default;

bool SceneGraphState::Initialize(CZephyronModel* model_)
{
    // A null model leaves the state without a model, so Traverse later returns 0.
    if (!model_)
        return false;
    model = model_;
    settings = model_->GetOptions();
    boundsMaker = Gap::Sg::igBoundingBoxesMaker::_instantiate();
    if (!boundsMaker)
        return false;
    attributes.SetRenderingOptions(settings);
    library = Gap::zephyron::ShaderLibrary::_instantiate();
    // The library starts with the default shaders; each pass delegate then replaces slots 0 to 2,
    // and sometimes the edge slot, for its own pass.
    shaders.FillDefaultLibrary(library.get());
    return true;
}

void SceneGraphState::EnsureTree()
{
    // The tree is built once, on the first Traverse; later frames change the model node through
    // the builder instead.
    if (root)
        return;
    root = Gap::Sg::igGroup::_instantiate();
    builder.Initialize(model);
    // The same model node is a child of every pass group, so it is walked once per enabled group,
    // each time under a different delegate's slot set.
    Gap::Sg::igGroup* modelNode = builder.GetRootNode();
    for (int pass = 0; pass < kPassCount; ++pass) {
        Gap::Core::igRef<Gap::zephyron::ConfigureTraversal> group =
            Gap::zephyron::ConfigureTraversal::_instantiateFromPool();
        switch (pass) {
            case kShading: group->Init(new ConfigureShadingPass(shaders)); break;
            case kImageOverlay: group->Init(new ConfigureImageOverlayPass(shaders)); break;
            case kHighlight: group->Init(new ConfigureHighlightPass(shaders, shaderContext)); break;
            case kBackEdges: group->Init(new ConfigureBackEdgesPass(shaders)); break;
            default: group->Init(new ConfigureDrawEdgesPass(shaders, shaderContext)); break;
        }
        group->appendChild(modelNode);
        // The overlay node follows the model node, so it is walked after the faces that wrote the
        // stencil it draws through.
        if (pass == kImageOverlay)
            group->appendChild(Gap::zephyron::ImageOverlay::_instantiateFromPool().get());
        // SetPassEnables reads every entry of passes, so EnsureTree must run before it.
        passes[pass] = group.get();
        root->appendChild(group.get());
    }
}

void SceneGraphState::SetPassEnables()
{
    // The photo goes in front only when there is a background image, the setting is on and fog is
    // off. It then adds the overlay and highlight passes, and shading draws faces without their
    // highlight, because the highlight pass draws it after the photo.
    const bool photoInFront = model && model->GetBackgroundImage() && settings &&
                              settings->GetPhotoInFrontShown() && !settings->GetFogShown();
    shaderContext.faceDrawingMode =
        photoInFront ? ShaderContext::kFacesOnly : ShaderContext::kFacesAndHighlight;
    const bool sortedBackEdges = (featureMask & ShaderContext::kSortedTransparencyAndBackEdges) != 0;
    // Back edges need the setting on and plain edges drawn with faces. They are left out when
    // transparency sort is 2 while the frame has the sorted transparency and back-edges feature.
    const bool backEdges = settings && settings->GetBackEdges() && settings->DrawsPlainEdgesWithFaces() &&
                           !(settings->GetTransparencySort() == 2 && sortedBackEdges);
    // Shading and draw edges run in every frame; only the three passes between them depend on the
    // settings.
    passes[kShading]->setEnabled(true);
    passes[kImageOverlay]->setEnabled(photoInFront);
    passes[kHighlight]->setEnabled(photoInFront);
    passes[kBackEdges]->setEnabled(backEdges);
    passes[kDrawEdges]->setEnabled(true);
}

void SceneGraphState::SetSorterModes(Gap::Sg::igFrustCullTraversal* traversal)
{
    Gap::Sg::igSorter* sorter = traversal->getSorter();
    if (!sorter)
        return;
    using Gap::Sg::igSorter;
    // All three modes are cleared first, so exactly one of in-order and transparent sorting is
    // set, plus late batching when back edges are drawn sorted.
    sorter->clearMode(igSorter::kInOrder | igSorter::kSortTransparent | igSorter::kLateBatch);
    const bool sorted = (featureMask & ShaderContext::kSortedTransparencyAndBackEdges) != 0;
    // For example, transparency sort 1 with the feature bit set gives kSortTransparent, while the
    // ambient shadow pass, sort 0 or a clear bit gives kInOrder.
    if (settings && settings->GetTransparencySort() == 1 && sorted && settings->GetShadowPass() != ShadowPass::kAmbient)
        sorter->addMode(igSorter::kSortTransparent);
    else
        sorter->addMode(igSorter::kInOrder);
    if (settings && settings->GetBackEdges() && settings->DrawsPlainEdgesWithFaces() && sorted)
        sorter->addMode(igSorter::kLateBatch);
}

int SceneGraphState::Traverse(Gap::Sg::igFrustCullTraversal* traversal)
{
    if (!traversal || !model)
        return 0;
    if (!visualContext)
        visualContext = traversal->getVisualContext();
    Gap::Attrs::igCapabilityManager* capabilities = traversal->getAttrStackManager()->getCapabilityManager();
    EnsureTree();
    // When the builder changed nodes, the root's bound is cleared and then recomputed over the
    // whole tree, so culling sees the new extents.
    if (builder.Update()) {
        root->setBound(nullptr);
        boundsMaker->apply(root.get());
    }
    attributes.BeginFrame(model, capabilities);
    shaderContext.pixelSize = pixelSize;
    ++shaderContext.frameCounter;
    shaderContext.model = model;
    shaderContext.settings = settings;
    shaderContext.featureMask = featureMask;
    shaderContext.ResetBounds();
    // The tree from EnsureTree must exist here, and the feature mask read below is the one
    // SetFrameState last stored.
    SetPassEnables();
    SetSorterModes(traversal);
    // The library is set on the traversal before the walk, because each pass delegate looks it up
    // there and its Configure returns false without it.
    Gap::zephyron::ShaderLibrary::SetShaderLibrary(traversal, library.get());
    shaders.PrepareShaders();
    return traversal->apply(root.get());
}

// Scene --------------------------------------------------------------------------------------

Scene::Scene(CZephyronModel* model) : m_data(std::make_unique<SceneData>())
{
    m_data->model = model;
    m_data->state.Initialize(model);
    m_data->traversal = Gap::Sg::igFrustCullTraversal::_instantiate();
    // The sorter is a BackEdgeSorter so that the back-edge pass can find it by cast; with any
    // other sorter that pass would skip its begin and end calls.
    m_data->traversal->setSorter(Gap::zephyron::BackEdgeSorter::_instantiateFromPool().get());
    // Without a model or an undo manager there is no undo listener, and only notifications drive
    // updates.
    if (model && model->GetUndoManager())
        model->GetUndoManager()->AddListener(this);
    for (const char* name : kNotifications)
        CNotificationCenter::GetInstance().AddObserver(name, this);
}

Scene::~Scene()
{
    if (m_data->model && m_data->model->GetUndoManager())
        m_data->model->GetUndoManager()->RemoveListener(this);
    // One call removes the scene from every name it subscribed to in the constructor.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

void Scene::SetViewMatrix(const double matrix[16])
{
    m_data->view = ToEngineMatrix(matrix);
}

void Scene::SetProjectionMatrix(const double matrix[16])
{
    m_data->projection = ToEngineMatrix(matrix);
}

void Scene::SetLineWidthScale(float scale)
{
    m_data->state.attributes.SetLineWidthScale(scale);
}

void Scene::SetPolygonOffsetScale(float scale)
{
    m_data->state.attributes.SetPolygonOffsetScale(scale);
}

void Scene::SetPixelSizeScale(float scale)
{
    // Unlike the line-width and polygon-offset scales, this one is stored on the traversal, not in
    // the attributes.
    Gap::zephyron::PixelSizeScale::SetValue(m_data->traversal.get(), scale);
}

void Scene::SetFrameState(int32_t featureMask, float pixelSize)
{
    // Both values are read at the next Traverse; the mask there decides back edges, sorter modes
    // and the edge shader.
    m_data->state.featureMask = featureMask;
    m_data->state.pixelSize = pixelSize;
}

void Scene::RunStage(RenderStage& stage, CVisualContextHolder* holder, const ViewRecord& record)
{
    Gap::Sg::igFrustCullTraversal* traversal = m_data->traversal.get();
    // The traversal's matrices are set before every stage run, from the last SetViewMatrix and
    // SetProjectionMatrix calls.
    traversal->setViewMatrix(m_data->view);
    traversal->setProjectionMatrix(m_data->projection);
    m_data->state.shaderContext.view = record;
    RenderStageContext context(holder, &m_data->state, traversal);
    stage.Run(context);
}

void Scene::Render(CVisualContextHolder* holder, const ViewRecord& record)
{
    RunStage(m_data->stage, holder, record);
}

void Scene::OnOperationEnd(int, int, uint32_t)
{
    // Each finished operation queues the active component for an incremental update.
    RecordActiveComponent();
}

void Scene::RecordActiveComponent()
{
    ModelBuilder& builder = m_data->state.builder;
    CZephyronModel* model = m_data->model;
    // A pending full rebuild already covers every component, so nothing is queued.
    if (!model || builder.GetUpdateState() == ModelBuilder::kFullRebuild)
        return;
    builder.AddComponentToUpdate(model->GetActiveComponent());
    CRenderingOptions* settings = m_data->state.settings;
    // When section display has bit value 2 set, components with an active section plane are queued
    // as well: the root, if it has one, and every definition that has one.
    if (settings && (settings->GetSectionDisplay() & 2) != 0) {
        if (CComponent* root = model->GetRoot(); root && root->GetActiveSectionPlane(nullptr))
            builder.AddComponentToUpdate(root);
        if (CDefinitionList* definitions =
                model->GetRoot() ? model->GetRoot()->GetDefinitionList() : nullptr) {
            for (int i = 0; i < definitions->GetCount(); ++i) {
                auto* definition = As<CComponentDefinition>(definitions->GetAt(i));
                if (definition && definition->GetActiveSectionPlane(nullptr))
                    builder.AddComponentToUpdate(definition);
            }
        }
    }
    builder.SetUpdateState(ModelBuilder::kIncrementalUpdate);
}

bool Scene::BelongsToModel(const CEntity* entity) const
{
    // The check compares through IModelContext, the type that an entity's GetModel returns.
    return entity && m_data->model && entity->GetModel() == static_cast<IModelContext*>(m_data->model);
}

void Scene::OnEntityChangedNotification(CEntity* entity)
{
    ModelBuilder& builder = m_data->state.builder;
    if (!entity || builder.GetUpdateState() == ModelBuilder::kFullRebuild)
        return;
    CEntity* component = nullptr;
    // For example, a changed face queues the component that holds it, a component or definition
    // queues itself, and any type not listed returns without queuing anything.
    switch (entity->GetEntityType()) {
        case kEntityComponentInstance:
        case kEntityConstructionLine:
        case kEntityConstructionPoint:
        case kEntityEdge:
        case kEntityFace:
        case kEntityGroup:
        case kEntityImage:
        case kEntityPolyline3d:
        case kEntitySectionPlane:
        case kEntityVertex:
        case kEntityFaceTextureCoords:
            // The component that holds the element (for texture coordinates, the face's): a face
            // is no component, and only components have nodes to rebuild.
            component = entity->GetParentComponent();
            break;
        case kEntityComponent:
        case kEntityComponentDefinition: component = entity; break;
        default: return;
    }
    auto* changed = As<CComponent>(component);
    if (!changed || !BelongsToModel(changed))
        return;
    builder.AddComponentToUpdate(changed);
    builder.SetUpdateState(ModelBuilder::kIncrementalUpdate);
}

void Scene::OnNotification(const char* name, void* payload)
{
    if (!name)
        return;
    SceneGraphState& state = m_data->state;
    CZephyronModel* model = m_data->model;
    // Notifications are told apart by name with strcmp; each branch returns when it is done.
    if (Is(name, kEntityChangedNotification)) {
        OnEntityChangedNotification(static_cast<CEntity*>(payload));
        return;
    }
    if (Is(name, kRenderingOptionsChangeNotification)) {
        const auto* change = static_cast<const CRenderingOptionsChange*>(payload);
        // Settings of another model are ignored; only the changed property is passed on.
        if (change && BelongsToModel(change->options))
            state.attributes.OnSettingsChanged(change->property);
        return;
    }
    if (Is(name, kComponentNotification)) {
        const auto* notification = static_cast<const ComponentNotification*>(payload);
        if (!notification || !BelongsToModel(notification->definition))
            return;
        auto* component = As<CComponent>(notification->definition);
        if (component && state.builder.GetUpdateState() != ModelBuilder::kFullRebuild &&
            notification->kind == 1) {
            state.builder.SetUpdateState(ModelBuilder::kIncrementalUpdate);
            state.builder.AddComponentToDrop(component);
        }
        return;
    }
    if (Is(name, kMaterialNotification)) {
        const auto* info = static_cast<const CMaterialNotificationInfo*>(payload);
        if (!info || !info->material || !model)
            return;
        CMaterial* material = info->material;
        bool ours = BelongsToModel(material);
        // A layer's own material has no model: it is ours when one of our layers holds it.
        if (!ours && !material->GetModel()) {
            if (CLayerManager* layers = model->GetLayerManager()) {
                // The search stops at the first layer whose material is this one.
                for (int i = 0; i < layers->GetCount() && !ours; ++i)
                    ours = layers->GetLayerAt(i) && layers->GetLayerAt(i)->GetMaterial() == material;
            }
        }
        // Only a removed, changed or swapped material is dropped from the attributes; other codes
        // leave it there.
        if (ours && (info->code == kMaterialRemoved || info->code == kMaterialChanged ||
                     info->code == kMaterialSwapped))
            state.attributes.DropMaterial(material);
        return;
    }
    if (Is(name, kLayerChangedNotification)) {
        const auto* info = static_cast<const CLayerNotificationInfo*>(payload);
        if (info && info->layer && BelongsToModel(info->layer))
            state.attributes.OnLayerChanged(info->code, info->layer);
        return;
    }
    if (Is(name, kModelMipmapChangedNotification) || Is(name, kMaxTextureSizeChangedNotification)) {
        // Either notification drops every material from the attributes, whatever the payload.
        state.attributes.DropAllMaterials();
        return;
    }
    if (Is(name, kActivatePageNotification)) {
        const auto* page = static_cast<const CZephyronPage*>(payload);
        // Only a page of this model queues its active component; pages of other models are
        // ignored.
        if (page && model && page->GetPageModel() == static_cast<IModelContext*>(model))
            RecordActiveComponent();
    }
}

}  // namespace zephyron::graphics
