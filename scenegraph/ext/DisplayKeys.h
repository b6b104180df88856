#pragma once
// The display keys by which the model builder groups drawing elements, so that one node serves
// every element drawn alike, and their orders for ordered maps. A key holds the model's
// materials and layers by address; they are only compared, never followed here.

#include <cstdint>

class CMaterial;
class CLayer;

namespace Gap::zephyron {

// The key of simple drawing elements (polylines, guides, section planes).
struct PolylineProperty {
    CMaterial* material = nullptr;
    // Null when the element uses the default layer.
    CLayer* layer = nullptr;
    uint8_t hidden = 0;    // element flag bit 0
    uint8_t selected = 0;  // element flag bit 6
};

struct EdgeProperty {
    CMaterial* material = nullptr;
    CLayer* layer = nullptr;
    uint8_t hidden = 0;
    uint8_t selected = 0;
    uint8_t soft = 0;
};

struct FaceProperty {
    CMaterial* frontMaterial = nullptr;
    CMaterial* backMaterial = nullptr;
    // The side's texture mapping is projective: its coordinates need four components.
    uint8_t frontProjective = 0;
    uint8_t backProjective = 0;
    CLayer* layer = nullptr;
    uint8_t hidden = 0;
    uint8_t selected = 0;
    uint8_t receivesShadows = 0;  // element flag bit 2
};

struct ComponentInstanceProperty {
    CMaterial* material = nullptr;
    CLayer* layer = nullptr;
    uint8_t hidden = 0;
    uint8_t selected = 0;
    uint8_t receivesShadows = 0;  // element flag bit 2
    uint8_t locked = 0;           // element flag bit 5
    // One byte in a 32-bit field of its own; only this byte is compared.
    alignas(4) uint8_t mirrored = 0;
};

// Strict weak orders over every field, usable as std::map comparators.
struct ComparePolylineProperty {
    bool operator()(const PolylineProperty& a, const PolylineProperty& b) const;
};
struct CompareEdgeProperty {
    bool operator()(const EdgeProperty& a, const EdgeProperty& b) const;
};
struct CompareFaceProperty {
    bool operator()(const FaceProperty& a, const FaceProperty& b) const;
};
struct CompareComponentInstanceProperty {
    bool operator()(const ComponentInstanceProperty& a, const ComponentInstanceProperty& b) const;
};

}  // namespace Gap::zephyron
