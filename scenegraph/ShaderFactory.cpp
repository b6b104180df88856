/*
 * Makes the scene's shaders by name and holds the parts they share. A fixed table maps each shader
 * name to a maker. GetShader builds a shader the first time its name is asked for and keeps it
 * under that name, so each factory holds at most one shader per name, all built with the same
 * attribute factory and context. FillDefaultLibrary asks for the default names in table order,
 * which builds them. The free helpers push and pop attribute lists, decide whether an element is
 * visible, pick a line colour and find a component's edit state; shaders call them while drawing.
 */
#include "scenegraph/ShaderFactory.h"

#include <functional>
#include <utility>

#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "database/Layer.h"
#include "model/ZephyronModel.h"
#include "scenegraph/ComponentShaders.h"
#include "scenegraph/EdgeShaders.h"
#include "scenegraph/FaceShaders.h"
#include "scenegraph/LineShaders.h"
#include "scenegraph/OverlayShader.h"
#include "scenegraph/SectionShaders.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;

namespace {

using ShadersMaker = std::function<std::unique_ptr<Ext::BaseShader>(SceneAttributeFactory&, ShaderContext&)>;

// Each call of the returned maker builds a new T from the factory's attributes and context.
template <class T>
ShadersMaker ShadersMakerOf()
{
    return [](SceneAttributeFactory& attributes, ShaderContext& context) {
        return std::make_unique<T>(attributes, context);
    };
}

// The shaders that exist, by name.
const std::map<std::string, ShadersMaker, std::less<>>& ShadersByName()
{
    // Built on the first call and read-only after that. With std::less<>, find can take a
    // string_view without building a std::string.
    static const std::map<std::string, ShadersMaker, std::less<>> makers = {
        {"RootComponentShader", ShadersMakerOf<RootComponentShader>()},
        {"RootComponentStencilShader", ShadersMakerOf<RootComponentStencilShader>()},
        {"RootComponentBackEdgeShader", ShadersMakerOf<RootComponentBackEdgeShader>()},
        {"ComponentDefinitionBasicShader", ShadersMakerOf<ComponentDefinitionBasicShader>()},
        {"ComponentDefinitionFullShader", ShadersMakerOf<ComponentDefinitionFullShader>()},
        {"ComponentInstanceShader", ShadersMakerOf<ComponentInstanceShader>()},
        {"ComponentInstanceBasicShader", ShadersMakerOf<ComponentInstanceBasicShader>()},
        {"ComponentInstanceBackEdgeShader", ShadersMakerOf<ComponentInstanceBackEdgeShader>()},
        {"FaceShader", ShadersMakerOf<FaceShader>()},
        {"ImageFaceShader", ShadersMakerOf<ImageFaceShader>()},
        {"EdgeShaderSimple", ShadersMakerOf<EdgeShaderSimple>()},
        {"EdgeShaderBackEdges", ShadersMakerOf<EdgeShaderBackEdges>()},
        {"EdgeShaderFancy", ShadersMakerOf<EdgeShaderFancy>()},
        {"PolylineShader", ShadersMakerOf<PolylineShader>()},
        {"ConstructionLineShader", ShadersMakerOf<ConstructionLineShader>()},
        {"ConstructionPointShader", ShadersMakerOf<ConstructionPointShader>()},
        {"SectionPlaneShader", ShadersMakerOf<SectionPlaneShader>()},
        {"ImageOverlayShader", ShadersMakerOf<ImageOverlayShader>()},
        {"ClipPlaneShader", ShadersMakerOf<ClipPlaneShader>()},
        {"SectionCutShader", ShadersMakerOf<SectionCutShader>()},
    };
    return makers;
}

// The default library, in the order its shaders are requested.
constexpr std::pair<const char*, int> kShadersDefaultLibrary[] = {
    {"RootComponentShader", Ext::kRootComponentSlot},
    {"ComponentDefinitionFullShader", Ext::kComponentDefinitionSlot},
    {"ComponentInstanceShader", Ext::kComponentInstanceSlot},
    {"FaceShader", Ext::kFaceSlot},
    {"ImageFaceShader", Ext::kImageFaceSlot},
    {"EdgeShaderSimple", Ext::kEdgeSlot},
    {"PolylineShader", Ext::kPolylineSlot},
    {"ConstructionLineShader", Ext::kConstructionLineSlot},
    {"ConstructionPointShader", Ext::kConstructionPointSlot},
    {"ClipPlaneShader", Ext::kClipPlaneSlot},
    {"SectionCutShader", Ext::kSectionCutSlot},
    {"SectionPlaneShader", Ext::kSectionPlaneSlot},
    {"ImageOverlayShader", Ext::kImageOverlaySlot},
};

// A layer passed in wins. Without one, the layer comes from the innermost layer attribute on the
// stack. The result is null when neither gives a layer.
CLayer* ShadersEffectiveLayer(Attrs::igAttrStackManager* stacks, CLayer* layer)
{
    if (layer || !stacks)
        return layer;
    Ext::LayerAttr* inherited = stacks->top<Ext::LayerAttr>();
    return inherited ? inherited->getLayer() : nullptr;
}

}  // namespace

void AppendAttr(Attrs::igAttrList* list, Attrs::igAttr* attr)
{
    if (list && attr)
        list->append(attr);
}

// Pushes from index first to the end, in list order. PopAttrs pops the same entries in reverse, so
// each pop needs the same list and first as its push, with the list left unchanged in between.
void PushAttrs(Attrs::igAttrStackManager* stacks, const Attrs::igAttrList* list, int first)
{
    for (int i = first; i < list->getCount(); ++i)
        stacks->fastPushAttr(list->get(i));
}

void PopAttrs(Attrs::igAttrStackManager* stacks, const Attrs::igAttrList* list, int first)
{
    for (int i = list->getCount() - 1; i >= first; --i)
        stacks->fastPopAttr(list->get(i));
}

void PushOverrides(Attrs::igAttrStackManager* stacks, const Attrs::igAttrList* list)
{
    for (int i = 0; i < list->getCount(); ++i)
        stacks->fastPushOverride(list->get(i));
}

void PopOverrides(Attrs::igAttrStackManager* stacks, const Attrs::igAttrList* list)
{
    for (int i = list->getCount() - 1; i >= 0; --i)
        stacks->fastPopOverride(list->get(i));
}

// A hidden element is drawn only when the settings show hidden geometry. After that, only a hidden
// effective layer hides it; an element with no layer is visible.
bool IsElementVisible(const ShaderContext& context, Attrs::igAttrStackManager* stacks, CLayer* layer,
                      bool hidden)
{
    if (hidden && !(context.settings && context.settings->IsHiddenGeometryShown()))
        return false;
    CLayer* effective = ShadersEffectiveLayer(stacks, layer);
    return !effective || !effective->IsHidden();
}

// Selection overrides everything. With colour by layer, the element's own layer gives the
// material, or else the inherited material attribute does. Otherwise the element's own material is
// used. If no material is found, or it has no colour, the default slot's colour is used.
Attrs::igColorAttr* PickLineColor(SceneAttributeFactory& attributes, const ShaderContext& context,
                                  Attrs::igAttrStackManager* stacks, CMaterial* material, CLayer* layer,
                                  bool selected, int defaultSlot)
{
    if (selected)
        return attributes.GetColor(SceneAttributeFactory::kSelectedColor);
    Ext::MaterialAttr* bundle = nullptr;
    if (context.settings && context.settings->IsColorByLayer()) {
        if (layer)
            bundle = attributes.GetMaterial(layer->GetMaterial());
        else if (stacks)
            bundle = stacks->top<Ext::MaterialAttr>();
    } else if (material) {
        bundle = attributes.GetMaterial(material);
    }
    Attrs::igColorAttr* color = bundle ? bundle->getColor() : nullptr;
    return color ? color : attributes.GetColor(defaultSlot);
}

// The component counts as edited only where the component-instance attributes on the stack match
// the active path entry by entry, outermost first. For example, a path of two instances matches
// only at depth two with both entities equal. With null stacks the depth is 0, so only an empty
// path can match.
int GetEditContext(const ShaderContext& context, Attrs::igAttrStackManager* stacks,
                   const CComponent* definition)
{
    CZephyronModel* model = context.model;
    if (!model || !definition || model->GetActiveComponent() != definition)
        return kNotEdited;
    const CInstancePath& path = model->GetActivePath();
    const auto* type = &Ext::ComponentInstanceAttr::_Meta;
    const int depth = stacks ? stacks->getDepth(type) : 0;
    if (depth != path.GetSize())
        return kOtherInstanceOfEdited;
    for (int i = 0; i < depth; ++i) {
        auto* attr = static_cast<Ext::ComponentInstanceAttr*>(stacks->getAttrAt(type, i));
        if (!attr || static_cast<CEntity*>(attr->getEntity()) != path.GetAt(i))
            return kOtherInstanceOfEdited;
    }
    return kEditedInstance;
}

ShaderFactory::ShaderFactory(SceneAttributeFactory& attributes, ShaderContext& context)
    : m_attributes(attributes), m_context(context)
{}

ShaderFactory::~ShaderFactory() = default;

// Looks in the cache first. An unknown name returns null and stores nothing, so a later request
// looks it up again.
Ext::BaseShader* ShaderFactory::GetShader(std::string_view name)
{
    if (auto found = m_shaders.find(name); found != m_shaders.end())
        return found->second.get();
    const auto& makers = ShadersByName();
    auto maker = makers.find(name);
    if (maker == makers.end())
        return nullptr;
    auto& shader = m_shaders[std::string(name)];
    shader = maker->second(m_attributes, m_context);
    return shader.get();
}

// Reaches only the shaders built so far.
void ShaderFactory::PrepareShaders()
{
    for (auto& [name, shader] : m_shaders)
        shader->PrepareShadersForTraversal();
}

// Every name in the default table is in the maker map, so each slot gets a shader.
void ShaderFactory::FillDefaultLibrary(Ext::ShaderLibrary* library)
{
    if (!library)
        return;
    for (const auto& [name, slot] : kShadersDefaultLibrary)
        library->SetShader(slot, GetShader(name));
}

}  // namespace zephyron::graphics
