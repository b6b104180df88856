#pragma once
// The base of the scene graph's node builders, the display keys they fill from drawing elements,
// and the switch that sends their geometry through display lists.
//
// Builders are short-lived: one of each kind is made for every component whose node is built and
// gone when that node is finished, so the base holds nothing.

#include "scenegraph/ext/DisplayKeys.h"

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

}  // namespace zephyron::graphics
