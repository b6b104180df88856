/*
 * Registers the type metadata of the two single-precision math lists.
 */
#include "scenegraph/engine/MathLists.h"

namespace Gap::Math {

IG_DEFINE_META(igVec3fList, Core::igDataList)
IG_DEFINE_META(igMatrix44fList, Core::igDataList)

}  // namespace Gap::Math
