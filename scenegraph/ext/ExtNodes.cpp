/*
 * Registers the metadata of the extension's nodes and lists and gives them their few behaviours.
 * The constructors of ShadedNode, AutoTransform and ConfigureTraversal each call
 * RegisterTraversalHandlers, so the handlers are registered as those nodes are made. Attribute and
 * override lists are created on first request rather than with the node. The bound overrides let
 * the group measure its children into the box and then report no finite bound, except a section
 * cut, which reports one only when a direct child is geometry.
 */
#include "scenegraph/ext/ExtNodes.h"

namespace Gap::zephyron {

IG_DEFINE_ABSTRACT_META(ShadedNode, Sg::igGroup)
IG_DEFINE_META(RootComponent, ShadedNode)
IG_DEFINE_META(ComponentDefinition, ShadedNode)
IG_DEFINE_META(ComponentInstanceGroup, ShadedNode)
IG_DEFINE_META(ClipPlane, ShadedNode)
IG_DEFINE_META(FaceList, Core::igDataList)
IG_DEFINE_META(EdgeList, Core::igDataList)
IG_DEFINE_META(FaceGroup, ShadedNode)
IG_DEFINE_META(ImageFace, FaceGroup)
IG_DEFINE_META(EdgeGroup, ShadedNode)
IG_DEFINE_META(PolylineGroup, ShadedNode)
IG_DEFINE_META(ConstructionLine, ShadedNode)
IG_DEFINE_META(ConstructionPoint, ShadedNode)
IG_DEFINE_META(SectionPlane, ShadedNode)
IG_DEFINE_META(SectionCut, ShadedNode)
IG_DEFINE_META(ImageOverlay, ShadedNode)
IG_DEFINE_META(AutoTransform, Sg::igGroup)
IG_DEFINE_META(GeometryShader, Sg::igGeometry)
IG_DEFINE_META(ConfigureTraversal, Sg::igGroup)

// The traversal learns how to walk the extension's nodes when the first of them is made.
ShadedNode::ShadedNode(ShaderSlot slot) : m_slot(slot)
{
    RegisterTraversalHandlers();
}

AutoTransform::AutoTransform()
{
    RegisterTraversalHandlers();
}

ConfigureTraversal::ConfigureTraversal()
{
    RegisterTraversalHandlers();
}

Attrs::igAttrList* ShadedNode::getAttrList()
{
    if (!m_attrs)
        m_attrs = Attrs::igAttrList::_instantiate();
    return m_attrs.get();
}

Attrs::igAttrList* ComponentInstanceGroup::getOverrideList()
{
    if (!m_overrides)
        m_overrides = Attrs::igAttrList::_instantiate();
    return m_overrides.get();
}

// The unbounded nodes below still measure their children: below a node with a bound, every node
// has one.

bool FaceGroup::computeBound(Math::igAABox& box)
{
    igGroup::computeBound(box);
    return false;
}

bool SectionCut::hasGeometry() const
{
    for (const Sg::igNode* child : *this) {
        if (child->isOfType(&Sg::igGeometry::_Meta))
            return true;
    }
    return false;
}

bool SectionCut::computeBound(Math::igAABox& box)
{
    const bool finite = igGroup::computeBound(box);
    // A cut whose only children are groups reports false even when those groups are bounded, since
    // only direct geometry children count.
    return finite && hasGeometry();
}

bool ImageOverlay::computeBound(Math::igAABox& box)
{
    igGroup::computeBound(box);
    return false;
}

bool AutoTransform::computeBound(Math::igAABox& box)
{
    igGroup::computeBound(box);
    return false;
}

}  // namespace Gap::zephyron
