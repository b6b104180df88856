#pragma once
// Counted lists of the engine's single-precision values, for builders that collect points or
// stack matrices and hand them on by reference. Emptying keeps the memory, as every data list does.

#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"

namespace Gap::Math {

class igVec3fList : public Core::igTDataList<igVec3f> {
    IG_DECLARE_META(igVec3fList)
};

class igMatrix44fList : public Core::igTDataList<igMatrix44f> {
    IG_DECLARE_META(igMatrix44fList)
};

}  // namespace Gap::Math
