/*
 * Registers the type metadata of the abstract attribute base and of the attribute list.
 */
#include "scenegraph/engine/Attr.h"

namespace Gap::Attrs {

IG_DEFINE_ABSTRACT_META(igAttr, Core::igObject)
IG_DEFINE_META(igAttrList, Core::igDataList)

}  // namespace Gap::Attrs
