#include "scenegraph/EdgeShaders.h"

#include "database/Layer.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Ext = Gap::zephyron;

bool EdgeShaderSimple::IsDrawn(const Ext::EdgeProperty& key, Gap::Attrs::igAttrStackManager* stacks) const
{
    if (key.selected)
        return true;
    const CRenderingOptions* settings = m_context.settings;
    if (!settings || settings->GetEdgeDisplay() == 0)
        return false;
    if (key.soft && !settings->IsHiddenGeometryShown())
        return false;
    return IsElementVisible(m_context, stacks, key.layer, key.hidden != 0);
}

int EdgeShaderSimple::Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal)
{
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(node);
    if (!IsEnabled() || !group || !traversal)
        return 0;
    Gap::Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::EdgeProperty& key = group->getProperty();
    if (!IsDrawn(key, stacks))
        return 0;
    Gap::Attrs::igAttrList* list = group->getAttrList();
    AddColor(key, traversal, list);
    AddStipple(key, traversal, list);
    if (key.selected)
        AppendAttr(list, m_attributes.GetLineWidth(2));
    PushAttrs(stacks, list);
    const int result = Gap::Sg::igTraverseGroup(traversal, node);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

void EdgeShaderSimple::AddColor(const Ext::EdgeProperty& key, Gap::Sg::igTraversal* traversal,
                                Gap::Attrs::igAttrList* list)
{
    if (key.selected) {
        AppendAttr(list, m_attributes.GetColor(SceneAttributeFactory::kSelectedColor));
        return;
    }
    const CRenderingOptions* settings = m_context.settings;
    if (!settings || settings->GetEdgeColorMode() != 0) {
        AppendAttr(list, m_attributes.GetColor(SceneAttributeFactory::kEdgeColor));
        return;
    }
    CMaterial* material =
        settings->IsColorByLayer() ? (key.layer ? key.layer->GetMaterial() : nullptr) : key.material;
    Ext::MaterialAttr* bundle = material ? m_attributes.GetMaterial(material)
                                         : traversal->getAttrStackManager()->top<Ext::MaterialAttr>();
    if (!bundle) {
        AppendAttr(list, m_attributes.GetColor(SceneAttributeFactory::kEdgeColor));
        return;
    }
    AppendAttr(list, bundle->getColor());
}

void EdgeShaderSimple::AddStipple(const Ext::EdgeProperty& key, Gap::Sg::igTraversal*,
                                  Gap::Attrs::igAttrList* list)
{
    if (!key.hidden && !key.soft)
        return;
    AppendAttr(list, m_attributes.GetLineStipple(key.hidden ? 1 : 0));
    AppendAttr(list, m_attributes.GetStateAttr(SceneAttributeFactory::kLineStippleState, true));
}

}  // namespace zephyron::graphics
