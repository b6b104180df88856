#pragma once
// ShaderFactory: the shaders of one scene by name, made on first request with the scene's
// attribute factory and shader context and kept until the factory goes; and what every shader
// shares: its fields, the attribute lists it pushes and pops, the visibility of an element, the
// colour of line-like elements and the edit context of a definition.
//
// Shaders never own attributes: the attribute factory keeps them, the nodes' lists and the
// traversal's stacks hold references only while a node is drawn.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "scenegraph/SceneAttributeFactory.h"
#include "scenegraph/ShaderContext.h"
#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/AttrStack.h"
#include "scenegraph/ext/Shading.h"

class CComponent;
class CLayer;
class CMaterial;

namespace zephyron::graphics {

// The fields of every shader, over the extension base of its node kind.
template <class Base>
class SceneShader : public Base {
public:
    SceneShader(SceneAttributeFactory& attributes, ShaderContext& context)
        : m_attributes(attributes), m_context(context)
    {}

protected:
    SceneAttributeFactory& m_attributes;
    ShaderContext& m_context;
};

// Appends when the attribute is not null.
void AppendAttr(Gap::Attrs::igAttrList* list, Gap::Attrs::igAttr* attr);
// The list's attributes from index first on, pushed in list order; popped in the reverse order,
// so that two of one class leave their stack as they found it.
void PushAttrs(Gap::Attrs::igAttrStackManager* stacks, const Gap::Attrs::igAttrList* list, int first = 0);
void PopAttrs(Gap::Attrs::igAttrStackManager* stacks, const Gap::Attrs::igAttrList* list, int first = 0);
void PushOverrides(Gap::Attrs::igAttrStackManager* stacks, const Gap::Attrs::igAttrList* list);
void PopOverrides(Gap::Attrs::igAttrStackManager* stacks, const Gap::Attrs::igAttrList* list);

// An element hidden but shown because hidden geometry is displayed is visible; its layer (the
// inherited one when it has none) must not be hidden.
bool IsElementVisible(const ShaderContext& context, Gap::Attrs::igAttrStackManager* stacks, CLayer* layer,
                      bool hidden);

// The colour of a line-like element: selected, by layer, by material, else the default slot.
Gap::Attrs::igColorAttr* PickLineColor(SceneAttributeFactory& attributes, const ShaderContext& context,
                                       Gap::Attrs::igAttrStackManager* stacks, CMaterial* material,
                                       CLayer* layer, bool selected, int defaultSlot);

// Where a definition stands relative to the component being edited.
enum EditContext : int {
    kEditedInstance = 0,         // the instance being edited
    kOtherInstanceOfEdited = 1,  // another instance of the edited definition
    kNotEdited = 2,
};
// By the model's active component and active path against the traversal's instance stack;
// kNotEdited without a model.
int GetEditContext(const ShaderContext& context, Gap::Attrs::igAttrStackManager* stacks,
                   const CComponent* definition);

class ShaderFactory {
public:
    // Both outlive the factory; the shaders keep them.
    ShaderFactory(SceneAttributeFactory& attributes, ShaderContext& context);
    virtual ~ShaderFactory();
    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    // The shader of that name, made on the first request; null for a name no shader has.
    Gap::zephyron::BaseShader* GetShader(std::string_view name);
    // Once per frame, before the traversal.
    void PrepareShaders();
    // The thirteen default slots; a name without a shader leaves its slot empty.
    void FillDefaultLibrary(Gap::zephyron::ShaderLibrary* library);

    int GetShaderCount() const { return static_cast<int>(m_shaders.size()); }

private:
    SceneAttributeFactory& m_attributes;
    ShaderContext& m_context;
    std::map<std::string, std::unique_ptr<Gap::zephyron::BaseShader>, std::less<>> m_shaders;
};

}  // namespace zephyron::graphics
