/*
 * Orders the four display keys lexicographically. Each comparator lists its fields as pairs in a
 * fixed order, CompareFields walks those pairs and the first pair that differs decides, and a key
 * sorts first when that result is negative. Keys equal on every field compare equal, so a map
 * keeps a single entry for elements drawn alike.
 */
#include "scenegraph/ext/DisplayKeys.h"

#include <functional>

namespace Gap::zephyron {

namespace {

// Field by field, the first difference decides: -1, 0 or 1. Pointers go through std::less,
// the one order the language guarantees total for unrelated objects.
template <class T>
int CompareField(const T& a, const T& b)
{
    std::less<T> less;
    if (less(a, b))
        return -1;
    return less(b, a) ? 1 : 0;
}

template <class T, class... Rest>
int CompareFields(const T& a, const T& b, const Rest&... rest)
{
    if (const int c = CompareField(a, b))
        return c;
    // The pack is empty after the last pair; without if constexpr the recursive call with no
    // arguments would also have to compile, and no overload takes none.
    if constexpr (sizeof...(Rest) == 0)
        return 0;
    else
        return CompareFields(rest...);
}

}  // namespace

bool ComparePolylineProperty::operator()(const PolylineProperty& a, const PolylineProperty& b) const
{
    return CompareFields(a.material, b.material, a.layer, b.layer, a.hidden, b.hidden, a.selected,
                         b.selected) < 0;
}

bool CompareEdgeProperty::operator()(const EdgeProperty& a, const EdgeProperty& b) const
{
    return CompareFields(a.material, b.material, a.layer, b.layer, a.hidden, b.hidden, a.selected, b.selected,
                         a.soft, b.soft) < 0;
}

bool CompareFaceProperty::operator()(const FaceProperty& a, const FaceProperty& b) const
{
    // Materials come before every flag: two faces that share a front material but not a back one
    // are ordered by the back material, and the layer is never reached.
    return CompareFields(a.frontMaterial, b.frontMaterial, a.backMaterial, b.backMaterial, a.frontProjective,
                         b.frontProjective, a.backProjective, b.backProjective, a.layer, b.layer, a.hidden,
                         b.hidden, a.selected, b.selected, a.receivesShadows, b.receivesShadows) < 0;
}

bool CompareComponentInstanceProperty::operator()(const ComponentInstanceProperty& a,
                                                  const ComponentInstanceProperty& b) const
{
    return CompareFields(a.material, b.material, a.layer, b.layer, a.hidden, b.hidden, a.selected, b.selected,
                         a.receivesShadows, b.receivesShadows, a.locked, b.locked, a.mirrored,
                         b.mirrored) < 0;
}

}  // namespace Gap::zephyron
