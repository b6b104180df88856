#pragma once
// The base of the scene graph's node builders, the display keys they fill from drawing elements,
// and the switch that sends their geometry through display lists.
//
// Builders are short-lived: one of each kind is made for every component whose node is built and
// gone when that node is finished, so the base holds nothing.

#include <map>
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

// Hands the elements that takes(element) accepts to insert(key, elements), grouped by the key
// keyOf(element) gives them, each group in order. A key reads only its element: runs of elements
// (of at least minimum) are grouped side by side, and each run's groups are then handed over,
// run after run, so that every key's elements come in order.
template <class Element, class Key, class Less, class Takes, class KeyOf, class Insert>
void InsertByKeys(const std::vector<Element*>& elements, size_t minimum, Takes takes, KeyOf keyOf, Insert insert)
{
    using Groups = std::map<Key, std::vector<Element*>, Less>;
    std::vector<Groups> runs(static_cast<size_t>(orbisk::utils::ChunkCount(elements.size(), minimum)));
    orbisk::utils::ForEachChunk(elements.size(), minimum, [&](int run, size_t begin, size_t end) {
        Groups& groups = runs[static_cast<size_t>(run)];
        const Less less;
        // Elements in a row mostly share their key: the last key's group is kept at hand.
        std::vector<Element*>* last = nullptr;
        Key lastKey{};
        for (size_t i = begin; i < end; ++i) {
            Element* element = elements[i];
            if (!takes(element))
                continue;
            const Key key = keyOf(*element);
            if (!last || less(key, lastKey) || less(lastKey, key)) {
                last = &groups[key];
                lastKey = key;
            }
            last->push_back(element);
        }
    });
    for (Groups& groups : runs) {
        for (auto& [key, group] : groups) {
            insert(key, group);
            group = {};
        }
    }
}

}  // namespace zephyron::graphics
