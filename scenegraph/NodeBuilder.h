#pragma once
// The base of the scene graph's node builders, the display keys they fill from drawing elements,
// and the switch that sends their geometry through display lists.
//
// Builders are short-lived: one of each kind is made for every component whose node is built and
// gone when that node is finished, so the base holds nothing.

#include <algorithm>
#include <vector>

#include "scenegraph/ext/DisplayKeys.h"
#include "support/ParallelChunks.h"

class CComponent;
class CComponentInstance;
class CDrawingElement;

namespace zephyron::graphics {

class NodeBuilder {
public:
    NodeBuilder() = default;
    NodeBuilder(const NodeBuilder&) = delete;
    NodeBuilder& operator=(const NodeBuilder&) = delete;
    virtual ~NodeBuilder();
};

// The element's material, its own layer (null on the default layer), and its hidden and selected
// bits. Nothing when either pointer is null.
void GetElementProperty(const CDrawingElement* element, Gap::zephyron::PolylineProperty* property);
// The same for an instance (or group, or image), with its bits 2 and 5 and whether its
// transformation mirrors.
void GetElementProperty(const CComponentInstance* instance,
                        Gap::zephyron::ComponentInstanceProperty* property);

// Whether the geometry of the component is drawn through display lists: only when the engine's
// registry switches them on, and never for the component being edited, whose geometry changes
// while it is edited. False without a running engine, for null, and for a component without a
// model.
bool UseDisplayList(const CComponent* component);

// Hands each element that takes(element) accepts to insert(key, element), in order, its key made
// by keyOf(element). A key reads only its element: the keys of a block of elements are made in
// runs side by side (of at least minimum elements), then inserted. A block's keys take little
// memory.
template <class Element, class Key, class Takes, class KeyOf, class Insert>
void InsertByKeys(const std::vector<Element*>& elements, size_t minimum, Takes takes, KeyOf keyOf, Insert insert)
{
    constexpr size_t kBlock = 131072;
    std::vector<Key> keys;
    for (size_t first = 0; first < elements.size(); first += kBlock) {
        const size_t n = std::min(kBlock, elements.size() - first);
        keys.resize(n);
        orbisk::utils::ForEachChunk(n, minimum, [&](int, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                if (takes(elements[first + i]))
                    keys[i] = keyOf(*elements[first + i]);
            }
        });
        for (size_t i = 0; i < n; ++i) {
            if (takes(elements[first + i]))
                insert(keys[i], elements[first + i]);
        }
    }
}

}  // namespace zephyron::graphics
