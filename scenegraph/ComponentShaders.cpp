/*
 * Shades component nodes during a frustum-cull traversal: the root component, component
 * definitions and component instance groups. Each Shade casts the node and traversal, and returns
 * 0 without visiting children when the shader is disabled or the types do not match. Otherwise it
 * fills the node's own attribute list, pushes that list onto the traversal's attribute stacks,
 * traverses the children, then pops and empties the list. The list belongs to the node and is
 * reused on every traversal, so the closing removeAll is what stops attributes from piling up
 * across frames. Variants change only AddAttributes or HighlightColor, reading the model,
 * settings, feature mask and pixel size held in m_context.
 */
#include "scenegraph/ComponentShaders.h"

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "database/ComponentBehavior.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "scenegraph/ext/MathRoutines.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "support/NotificationCenter.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Factory = SceneAttributeFactory;

namespace {

// Flag bit 5 of a drawing element.
constexpr uint32_t kShadersLockedFlag = 0x20;

// A null element counts as unlocked.
bool ShadersIsLocked(const CDrawingElement* element)
{
    return element && (element->GetFlags() & kShadersLockedFlag) != 0;
}

// The innermost component instance attribute pushed by an enclosing instance group, or null when
// no instance is on the stack.
CComponentInstance* ShadersTopInstance(Attrs::igAttrStackManager* stacks)
{
    Ext::ComponentInstanceAttr* attr = stacks->top<Ext::ComponentInstanceAttr>();
    return attr ? attr->getEntity() : nullptr;
}

// The definition must not be null; callers check it first.
bool ShadersFacesCamera(const CComponentDefinition* definition)
{
    const CComponentBehavior* behavior = definition->GetBehavior();
    return behavior && behavior->IsAlwaysFacingCamera();
}

// Some instance on the model's active path places the definition.
bool ShadersIsOnActivePath(CZephyronModel* model, const CComponentDefinition* definition)
{
    // A linear scan of the active path; an entry that As does not give as a component instance is
    // skipped.
    for (CEntity* entry : model->GetActivePath().GetEntries()) {
        const CComponentInstance* instance = As<CComponentInstance>(entry);
        if (instance && instance->GetDefinition() == definition)
            return true;
    }
    return false;
}

// Widens the float vector to the double vector that the instance's transform code takes.
orbisk::geometry::CVector3d ShadersVector(const igVec3f& v)
{
    return {v[0], v[1], v[2]};
}

}  // namespace

// Root component -----------------------------------------------------------------------------------

int RootComponentShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* root = igDynamicCast<Ext::RootComponent>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    // A disabled shader or an unexpected node or traversal type draws nothing under the root.
    if (!IsEnabled() || !root || !t)
        return 0;
    Attrs::igAttrList* list = root->getAttrList();
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    AddAttributes(root, t, list);
    // Push, traverse and pop must stay in this order so that children inherit the root's
    // attributes and siblings do not.
    PushAttrs(stacks, list);
    const int result = Sg::igTraverseGroup(t, root);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

void RootComponentShader::AddAttributes(Ext::RootComponent* node, Sg::igFrustCullTraversal*,
                                        Attrs::igAttrList* list)
{
    // Nothing is appended without settings or a default layer; a default layer implies a model, so
    // model is non-null from here on.
    CZephyronModel* model = m_context.model;
    CRenderingOptions* settings = m_context.settings;
    CLayerManager* layers = model ? model->GetLayerManager() : nullptr;
    CLayer* defaultLayer = layers ? layers->GetDefaultLayer() : nullptr;
    if (!settings || !defaultLayer)
        return;
    AppendAttr(list, m_attributes.GetLayer(defaultLayer));
    if (settings->IsColorByLayer())
        AppendAttr(list, m_attributes.GetMaterial(defaultLayer->GetMaterial()));
    AppendAttr(list, m_attributes.GetLineWidth(1));
    const CShadowInfo* shadows = model->GetShadowInfo();
    // Stencil is enabled only when the feature mask allows stencil shadows on faces and the
    // model's shadows are shown and cast on faces.
    if ((m_context.featureMask & ShaderContext::kStencilShadowsOnFaces) && shadows &&
        shadows->GetShadowsShown() && shadows->GetOnFaces())
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, true));
    // When the model root is not the active component, a component is being edited, and everything
    // under the root is marked as inactive geometry.
    if (node->getEntity() != model->GetActiveComponent())
        AppendAttr(list, m_attributes.GetGeometryState(Factory::kInactiveGeometry));
}

void RootComponentStencilShader::AddAttributes(Ext::RootComponent*, Sg::igFrustCullTraversal*,
                                               Attrs::igAttrList* list)
{
    // A depth-and-stencil pass: colour writes are off, while the depth test, depth writes and
    // stencil are on, with stencil function reference 0.
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kColorMaskState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthState, true));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthWriteState, true));
    AppendAttr(list, m_attributes.GetDepthFunction());
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, true));
    AppendAttr(list, m_attributes.GetStencilFunction(0));
}

void RootComponentBackEdgeShader::AddAttributes(Ext::RootComponent* node, Sg::igFrustCullTraversal* traversal,
                                                Attrs::igAttrList* list)
{
    // Starts from the root's ordinary attributes, then turns lighting, the depth test and depth
    // writes off and turns on line stipple 0 and blending.
    RootComponentShader::AddAttributes(node, traversal, list);
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLightingState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthWriteState, false));
    AppendAttr(list, m_attributes.GetLineWidth(1));
    AppendAttr(list, m_attributes.GetLineStipple(0));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLineStippleState, true));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kBlendState, true));
}

// Component definitions ----------------------------------------------------------------------------

bool ComponentDefinitionBasicShader::CanBeDrawn(CComponentDefinition* definition,
                                                Sg::igFrustCullTraversal* traversal) const
{
    if (!definition)
        return false;
    // Other instances of the definition being edited are hidden only when the settings ask for it;
    // without settings they are drawn.
    if (GetEditContext(m_context, traversal->getAttrStackManager(), definition) == kOtherInstanceOfEdited)
        return !(m_context.settings && m_context.settings->GetHideOtherInstances());
    return true;
}

bool ComponentDefinitionBasicShader::IsTooSmall(Ext::ComponentDefinition* node,
                                                Sg::igFrustCullTraversal* traversal) const
{
    // A missing bound, a pixel size of about zero or a missing model never counts as too small,
    // and neither does the active component.
    const Gap::Math::igAABox* bound = node->getBound();
    if (!bound || m_context.pixelSize <= 1e-6f || !m_context.model)
        return false;
    if (static_cast<CComponent*>(node->getEntity()) == m_context.model->GetActiveComponent())
        return false;
    // The comparison is on squares, so no square root is needed: with pixels = 0.5, a squared
    // diagonal of 0.2 is below 0.25 and the node counts as too small.
    const float pixels = traversal->computeModelSpaceDiameter(bound->getCenter(), m_context.pixelSize);
    return bound->getDiagonalSquared() < pixels * pixels;
}

igMatrix44f ComponentDefinitionBasicShader::FaceCameraMatrix(const igMatrix44f& modelView)
{
    const igVec3f modelZ = Ext::ModelSpaceAxisInEyeSpace(modelView, 2);
    // Projects the eye-space z axis onto the plane across the model's z axis in eye space; when
    // the eye looks straight along that axis the projection is zero and the matrix is returned
    // unchanged.
    igVec3f facing = Ext::ProjectVectorOnPlane(igVec3f(0.0f, 0.0f, 1.0f), modelZ);
    if (Gap::Math::igAlmostEqualf(facing.lengthSquared(), 0.0f))
        return modelView;
    facing.normalize();
    // The rotation keeps the model's y axis and origin and turns the facing direction toward the
    // eye; it is applied after the model-view matrix.
    const igMatrix44f rotation = Ext::MakeRotationMatrixByAxes(
        Ext::ModelSpaceAxisInEyeSpace(modelView, 1), -facing, Ext::ModelSpaceOriginInEyeSpace(modelView));
    return modelView * rotation;
}

void ComponentDefinitionBasicShader::WriteFacingTransform(Sg::igFrustCullTraversal* traversal) const
{
    // Stores the camera-facing placement in the instance under the top of the stack, so that the
    // model agrees with what is drawn; nothing is written when no instance is on the stack.
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    CComponentInstance* instance = ShadersTopInstance(stacks);
    if (!instance)
        return;
    const igMatrix44f& view = traversal->getViewMatrix();
    // The parent's model-view matrix includes the view; without the view it places the parent in
    // the world, which is what the facing transform is computed under.
    igMatrix44f enclosing;
    const auto* type = &Attrs::igModelViewMatrixAttr::_Meta;
    const int depth = stacks->getDepth(type);
    // Entry depth - 1 is the top of the model-view stack and depth - 2 is the one beneath it; with
    // fewer entries, or a view that cannot be inverted, enclosing keeps its default value.
    if (depth >= 2) {
        igMatrix44f inverseView;
        if (inverseView.invert(view)) {
            const auto* parent =
                static_cast<Attrs::igModelViewMatrixAttr*>(stacks->getAttrAt(type, depth - 2));
            enclosing = parent->getMatrix() * inverseView;
        }
    }
    const orbisk::geometry::CVector3d direction = ShadersVector(Ext::ViewDirectionInWorldSpace(view));
    const orbisk::geometry::CTransform3d facing =
        instance->GetCameraFacingTransform(direction, MakeTransform3d(enclosing));
    // This per-frame write stays out of the undo history and raises no notifications; both
    // suspensions last until the method returns.
    CSuspendUndo noUndo;
    orbisk::utils::CNotificationSuspender quiet;
    instance->SetTransform(facing);
}

void ComponentDefinitionBasicShader::AddAttributes(Ext::ComponentDefinition* node,
                                                   Sg::igFrustCullTraversal* traversal,
                                                   Attrs::igAttrList* list)
{
    CComponentDefinition* definition = node->getEntity();
    const int editContext = GetEditContext(m_context, traversal->getAttrStackManager(), definition);
    // Only the edited instance and other instances of the edited definition get a geometry state.
    if (editContext == kEditedInstance || editContext == kOtherInstanceOfEdited)
        AppendAttr(list, m_attributes.GetGeometryState(editContext));
    if (!definition || !ShadersFacesCamera(definition))
        return;
    // In the lit shadow pass, definitions that always face the camera turn stencil off.
    if (m_context.settings && m_context.settings->GetShadowPass() == ShadowPass::kLit)
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, false));
    // An instance on the active path keeps its stored placement, so neither the facing matrix nor
    // the transform write happens.
    if (m_context.model && ShadersIsOnActivePath(m_context.model, definition))
        return;
    // The matrix attribute comes from the traversal's pool rather than the attribute factory,
    // because its value differs for each node and each frame.
    auto* matrix = traversal->allocateFromPool<Attrs::igModelViewMatrixAttr>();
    matrix->setMatrix(FaceCameraMatrix(traversal->getModelViewMatrix()));
    AppendAttr(list, matrix);
    WriteFacingTransform(traversal);
}

int ComponentDefinitionBasicShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* definitionNode = igDynamicCast<Ext::ComponentDefinition>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    if (!IsEnabled() || !definitionNode || !t)
        return 0;
    // Culling happens before any attribute is appended, so a rejected node leaves its list
    // untouched.
    if (!CanBeDrawn(definitionNode->getEntity(), t) || IsTooSmall(definitionNode, t))
        return 0;
    Attrs::igAttrList* list = definitionNode->getAttrList();
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    AddAttributes(definitionNode, t, list);
    PushAttrs(stacks, list);
    const int result = Sg::igTraverseGroup(t, definitionNode);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

void ComponentDefinitionFullShader::DrawBounds(Ext::ComponentDefinition* node,
                                               Sg::igFrustCullTraversal* traversal, int colorSlot,
                                               int lineWidth)
{
    // Called while the node's full attribute list is already pushed; count marks where that list
    // ends.
    Sg::igGeometry* bounds = node->getComponentBounds();
    if (!bounds)
        return;
    Attrs::igAttrList* list = node->getAttrList();
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const int count = list->getCount();
    AppendAttr(list, m_attributes.GetColor(colorSlot));
    AppendAttr(list, m_attributes.GetLineWidth(lineWidth));
    // Only the colour and line width appended past count are pushed and popped, and truncate
    // removes just them, leaving the node's own attributes in place for the rest of Shade.
    PushAttrs(stacks, list, count);
    traversal->dispatch(bounds);
    PopAttrs(stacks, list, count);
    list->truncate(count);
}

int ComponentDefinitionFullShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* definitionNode = igDynamicCast<Ext::ComponentDefinition>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    if (!IsEnabled() || !definitionNode || !t)
        return 0;
    CComponentDefinition* definition = definitionNode->getEntity();
    // Unlike the basic shader, the too-small test comes later, so a small node still gets its
    // attributes and its bounding box.
    if (!CanBeDrawn(definition, t))
        return 0;
    Attrs::igAttrList* list = definitionNode->getAttrList();
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    AddAttributes(definitionNode, t, list);
    PushAttrs(stacks, list);

    CComponentInstance* instance = ShadersTopInstance(stacks);
    // The selection box is drawn only when the enclosing instance places this definition and is
    // selected, in the locked colour when that instance is locked.
    if (instance && instance->GetDefinition() == definition && instance->IsSelected())
        DrawBounds(definitionNode, t,
                   ShadersIsLocked(instance) ? Factory::kLockedColor : Factory::kSelectedColor, 2);
    // Component axes appear only for an instance whose parent is the active component, and only
    // when the settings show them.
    if (instance && m_context.settings && m_context.settings->GetComponentAxesShown() && m_context.model &&
        instance->GetParent() == m_context.model->GetActiveComponent())
        t->dispatch(definitionNode->getComponentAxes());

    int result = 0;
    // A node that is too small is drawn as its bounds in the edge colour in place of its children,
    // and returns 0.
    if (IsTooSmall(definitionNode, t))
        DrawBounds(definitionNode, t, Factory::kEdgeColor, 1);
    else
        result = Sg::igTraverseGroup(t, definitionNode);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

// Component instances ------------------------------------------------------------------------------

Attrs::igColorAttr* ComponentInstanceShader::HighlightColor(bool locked)
{
    return m_attributes.GetColor(locked ? Factory::kLockedColor : Factory::kSelectedColor);
}

Attrs::igColorAttr* ComponentInstanceBackEdgeShader::HighlightColor(bool locked)
{
    // Without a shared colour there is no highlight.
    Attrs::igColorAttr* shared = ComponentInstanceShader::HighlightColor(locked);
    if (!shared)
        return nullptr;
    // One attribute per lock state (index 0 locked, 1 unlocked), created on first use and reused;
    // the colour is refreshed on each call, and alpha 0.25 is set on the copy so the shared colour
    // is not changed.
    auto& own = m_colors[locked ? 0 : 1];
    if (!own)
        own = Attrs::igColorAttr::_instantiate();
    own->setColor(shared->getColor());
    own->setAlpha(0.25f);
    return own.get();
}

int ComponentInstanceShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = igDynamicCast<Ext::ComponentInstanceGroup>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    // This shader needs settings; without them the group and everything under it are skipped.
    if (!IsEnabled() || !group || !t || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    const Ext::ComponentInstanceProperty& property = group->getProperty();
    if (!IsElementVisible(m_context, stacks, property.layer, property.hidden != 0))
        return 0;

    const CRenderingOptions& settings = *m_context.settings;
    Attrs::igAttrList* list = group->getAttrList();
    // With colour by layer, a group without a layer appends a null material attribute; otherwise
    // the group's own material is used.
    if (settings.IsColorByLayer())
        AppendAttr(list, property.layer ? m_attributes.GetMaterial(property.layer->GetMaterial()) : nullptr);
    else
        AppendAttr(list, m_attributes.GetMaterial(property.material));
    AppendAttr(list, m_attributes.GetLayer(property.layer));
    // A hidden element that is still visible, presumably through a show-hidden setting, is drawn
    // with polygon stipple 0 and line stipple 1.
    if (property.hidden) {
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonStippleState, true));
        AppendAttr(list, m_attributes.GetPolygonStipple(0));
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kLineStippleState, true));
        AppendAttr(list, m_attributes.GetLineStipple(1));
    }
    // In the lit shadow pass, an instance that receives no shadows turns stencil off.
    if (!property.receivesShadows && settings.GetShadowPass() == ShadowPass::kLit)
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, false));
    if (property.mirrored) {
        // A mirrored instance flips the winding in force above it, with counter-clockwise when
        // none is set: order 0 becomes 1 and any other order becomes 0.
        Attrs::igFrontFaceWindingOrderAttr* winding = stacks->top<Attrs::igFrontFaceWindingOrderAttr>();
        const int current = winding ? winding->getOrder() : Attrs::kWindingCounterClockwise;
        AppendAttr(list, m_attributes.GetFrontFaceWinding(current == 0 ? 1 : 0));
    }
    Attrs::igAttrList* overrides = group->getOverrideList();
    // The selection colour goes into the group's override list and is pushed through
    // PushOverrides, not as an ordinary attribute.
    if (property.selected)
        AppendAttr(overrides, HighlightColor(property.locked != 0));

    PushAttrs(stacks, list);
    PushOverrides(stacks, overrides);
    const int result = Sg::igTraverseGroup(t, group);
    // Pops run in the reverse order of the pushes, and both lists are emptied for the next
    // traversal.
    PopOverrides(stacks, overrides);
    overrides->removeAll();
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

int ComponentInstanceBasicShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = igDynamicCast<Ext::ComponentInstanceGroup>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    if (!IsEnabled() || !group || !t)
        return 0;
    const Ext::ComponentInstanceProperty& property = group->getProperty();
    // The basic variant only tests visibility and adds no attributes of its own.
    if (!IsElementVisible(m_context, t->getAttrStackManager(), property.layer, property.hidden != 0))
        return 0;
    return Sg::igTraverseGroup(t, group);
}

}  // namespace zephyron::graphics
