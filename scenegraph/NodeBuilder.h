#pragma once
// The base of the scene graph's node builders, the display keys they fill from drawing elements,
// and the switch that sends their geometry through display lists.
//
// Builders are short-lived: one of each kind is made for every component whose node is built and
// gone when that node is finished, so the base holds nothing.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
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

// Appends each element that takes(element) accepts, in order, to the list listOf(key) gives for
// the key keyOf(element) makes; returns how many were appended. A key reads only its element:
// runs of elements (of at least minimum) find their keys side by side, each numbering its own
// keys, and the elements are then appended run after run. The numbers are kept in an array made
// on this thread, so that what the runs leave stays with this thread's heap.
template <class Element, class Key, class Less, class Takes, class KeyOf, class ListOf>
size_t AppendByKeys(const std::vector<Element*>& elements, size_t minimum, Takes takes, KeyOf keyOf, ListOf listOf)
{
    constexpr uint32_t kLeftOut = std::numeric_limits<uint32_t>::max();
    const size_t count = elements.size();
    const int runs = orbisk::utils::ChunkCount(count, minimum);
    std::vector<uint32_t> numbers(count, kLeftOut);
    std::vector<std::vector<Key>> runKeys(static_cast<size_t>(runs));
    // How many elements each run gives each of its keys.
    std::vector<std::vector<size_t>> runCounts(static_cast<size_t>(runs));
    orbisk::utils::ForEachChunk(count, minimum, [&](int run, size_t begin, size_t end) {
        std::vector<Key>& keys = runKeys[static_cast<size_t>(run)];
        std::vector<size_t>& counts = runCounts[static_cast<size_t>(run)];
        std::map<Key, uint32_t, Less> numberOf;
        const Less less;
        // Elements in a row mostly share their key: the last one's number is kept at hand.
        uint32_t last = kLeftOut;
        Key lastKey{};
        for (size_t i = begin; i < end; ++i) {
            if (!takes(elements[i]))
                continue;
            const Key key = keyOf(*elements[i]);
            if (last == kLeftOut || less(key, lastKey) || less(lastKey, key)) {
                const auto [at, added] = numberOf.try_emplace(key, static_cast<uint32_t>(keys.size()));
                if (added) {
                    keys.push_back(key);
                    counts.push_back(0);
                }
                last = at->second;
                lastKey = key;
            }
            numbers[i] = last;
            ++counts[last];
        }
    });
    // Each list takes the room for all its new elements at once: one element at a time, it would
    // double again and again, copied each time onto fresh pages, and keep up to twice the room.
    using List = decltype(listOf(std::declval<const Key&>()));
    std::vector<std::vector<List>> runLists(static_cast<size_t>(runs));
    std::map<List, size_t> added;
    for (int run = 0; run < runs; ++run) {
        const std::vector<Key>& keys = runKeys[static_cast<size_t>(run)];
        for (size_t k = 0; k < keys.size(); ++k) {
            List list = listOf(keys[k]);
            runLists[static_cast<size_t>(run)].push_back(list);
            added[list] += runCounts[static_cast<size_t>(run)][k];
        }
    }
    for (const auto& [list, more] : added) {
        const size_t needed = static_cast<size_t>(list->getCount()) + more;
        const auto capacity = static_cast<size_t>(list->getCapacity());
        // A list filled over several calls still grows by doubling.
        if (needed > capacity)
            list->setCapacity(static_cast<int>(std::max(needed, 2 * capacity)));
    }
    size_t appended = 0;
    for (int run = 0; run < runs; ++run) {
        const std::vector<List>& lists = runLists[static_cast<size_t>(run)];
        size_t begin = 0;
        size_t end = 0;
        orbisk::utils::ChunkRange(count, runs, run, begin, end);
        for (size_t i = begin; i < end; ++i) {
            if (numbers[i] == kLeftOut)
                continue;
            lists[numbers[i]]->append(elements[i]);
            ++appended;
        }
    }
    return appended;
}

}  // namespace zephyron::graphics
