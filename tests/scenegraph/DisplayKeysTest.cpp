// The display keys: each comparator is a strict weak order in which every field counts, so that
// elements drawn differently never share a node and elements drawn alike always do.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "scenegraph/ext/DisplayKeys.h"

namespace keystest {

using namespace Gap::zephyron;

// Addresses stand in for the model's materials and layers: keys only compare them.
char keysTestStorage[4];
// Consecutive bytes of one array, so the three pointers are distinct and ordered A < B < layer.
// The keys never dereference them.
CMaterial* const keysMaterialA = reinterpret_cast<CMaterial*>(&keysTestStorage[0]);
CMaterial* const keysMaterialB = reinterpret_cast<CMaterial*>(&keysTestStorage[1]);
CLayer* const keysLayer = reinterpret_cast<CLayer*>(&keysTestStorage[2]);

// Keys that each differ from the base in one field: a strict weak order tells every one apart
// from the base and from each other, one way only and transitively, and a map keeps them apart.
template <class Key, class Compare>
void KeysExpectEveryFieldCounts(const Key& base, const std::vector<std::function<void(Key&)>>& changes)
{
    // keys[0] is the base; keys[i] for i ≥ 1 is the base with change i - 1 applied.
    std::vector<Key> keys{base};
    for (const auto& change : changes) {
        keys.push_back(base);
        change(keys.back());
    }
    const Compare less;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Irreflexive: no key is less than itself.
        EXPECT_FALSE(less(keys[i], keys[i])) << "key " << i;
        for (size_t j = 0; j < keys.size(); ++j) {
            if (i != j) {
                // Exactly one direction must hold for any two keys. This is stricter than a weak
                // order, because every change must make a key that is not equivalent to any other.
                EXPECT_NE(less(keys[i], keys[j]), less(keys[j], keys[i])) << "keys " << i << ", " << j;
            }
            // Transitivity is checked over every triple; with at most nine keys that is 729
            // checks.
            for (size_t k = 0; k < keys.size(); ++k) {
                if (less(keys[i], keys[j]) && less(keys[j], keys[k])) {
                    EXPECT_TRUE(less(keys[i], keys[k])) << "keys " << i << ", " << j << ", " << k;
                }
            }
        }
    }

    // A map with this comparator merges equivalent keys. If a field were ignored, its changed key
    // would fall onto the base's entry and the size check would fail.
    std::map<Key, int, Compare> groups;
    for (const Key& key : keys)
        ++groups[key];
    // A fresh copy of the base must land on the base's own entry: size unchanged, and a count of 2
    // there.
    ++groups[Key(base)];
    EXPECT_EQ(groups.size(), keys.size());
    EXPECT_EQ(groups[base], 2);
}

TEST(KeysTest, EveryFieldOfAPolylineKeyCounts)
{
    // The layer starts null and the flags 0, so the changes test null against a pointer both ways:
    // the material to null, the layer from null.
    const PolylineProperty base{keysMaterialA, nullptr, 0, 0};
    KeysExpectEveryFieldCounts<PolylineProperty, ComparePolylineProperty>(
        base, {
                  [](PolylineProperty& k) { k.material = nullptr; },
                  [](PolylineProperty& k) { k.material = keysMaterialB; },
                  [](PolylineProperty& k) { k.layer = keysLayer; },
                  [](PolylineProperty& k) { k.hidden = 1; },
                  [](PolylineProperty& k) { k.selected = 1; },
              });
}

TEST(KeysTest, EveryFieldOfAnEdgeKeyCounts)
{
    const EdgeProperty base{keysMaterialA, keysLayer, 0, 0, 0};
    KeysExpectEveryFieldCounts<EdgeProperty, CompareEdgeProperty>(
        base, {
                  [](EdgeProperty& k) { k.material = keysMaterialB; },
                  [](EdgeProperty& k) { k.layer = nullptr; },
                  [](EdgeProperty& k) { k.hidden = 1; },
                  [](EdgeProperty& k) { k.selected = 1; },
                  [](EdgeProperty& k) { k.soft = 1; },
              });
}

TEST(KeysTest, EveryFieldOfAFaceKeyCounts)
{
    // One change sets receivesShadows to 0, so the base must hold it nonzero for that key to
    // differ.
    const FaceProperty base{keysMaterialA, keysMaterialA, 0, 0, nullptr, 0, 0, 1};
    KeysExpectEveryFieldCounts<FaceProperty, CompareFaceProperty>(
        base, {
                  [](FaceProperty& k) { k.frontMaterial = keysMaterialB; },
                  [](FaceProperty& k) { k.backMaterial = nullptr; },
                  [](FaceProperty& k) { k.frontProjective = 1; },
                  [](FaceProperty& k) { k.backProjective = 1; },
                  [](FaceProperty& k) { k.layer = keysLayer; },
                  [](FaceProperty& k) { k.hidden = 1; },
                  [](FaceProperty& k) { k.selected = 1; },
                  [](FaceProperty& k) { k.receivesShadows = 0; },
              });
}

TEST(KeysTest, EveryFieldOfAnInstanceKeyCounts)
{
    // Built by the default constructor, with only the material set. Each flag change sets 1, so
    // the defaults must be 0 for the changed keys to differ.
    ComponentInstanceProperty base;
    base.material = keysMaterialB;
    KeysExpectEveryFieldCounts<ComponentInstanceProperty, CompareComponentInstanceProperty>(
        base, {
                  [](ComponentInstanceProperty& k) { k.material = keysMaterialA; },
                  [](ComponentInstanceProperty& k) { k.layer = keysLayer; },
                  [](ComponentInstanceProperty& k) { k.hidden = 1; },
                  [](ComponentInstanceProperty& k) { k.selected = 1; },
                  [](ComponentInstanceProperty& k) { k.receivesShadows = 1; },
                  [](ComponentInstanceProperty& k) { k.locked = 1; },
                  [](ComponentInstanceProperty& k) { k.mirrored = 1; },
              });
}

}  // namespace keystest
