/*
 * Fills the display keys that group drawing elements and instances by material, layer and flag
 * bits, and decides for each component whether its geometry goes through display lists.
 */
#include "scenegraph/NodeBuilder.h"

#include "components/Component.h"
#include "components/ComponentInstance.h"
#include "database/DrawingElement.h"
#include "database/IEditingContext.h"
#include "database/IModelContext.h"
#include "scenegraph/engine/Core.h"

namespace zephyron::graphics {

namespace {

uint8_t FlagBit(const CDrawingElement& element, int bit)
{
    // Shifts the chosen bit down to 0 or 1. With flags 0b1000001, bits 0 and 6 both give 1 and bit
    // 2 gives 0.
    return static_cast<uint8_t>((element.GetFlags() >> bit) & 1u);
}

}  // namespace

NodeBuilder::~NodeBuilder() = default;

void GetElementProperty(const CDrawingElement* element, Gap::zephyron::PolylineProperty* property)
{
    if (!element || !property)
        return;
    property->material = element->GetMaterial();
    // Every element on the default layer gets a null layer, so such elements differ only by
    // material and flags.
    property->layer = element->UsesDefaultLayer() ? nullptr : element->GetLayer();
    property->hidden = FlagBit(*element, 0);
    property->selected = FlagBit(*element, 6);
}

void GetElementProperty(const CComponentInstance* instance,
                        Gap::zephyron::ComponentInstanceProperty* property)
{
    if (!instance || !property)
        return;
    property->material = instance->GetMaterial();
    property->layer = instance->UsesDefaultLayer() ? nullptr : instance->GetLayer();
    property->hidden = FlagBit(*instance, 0);
    property->selected = FlagBit(*instance, 6);
    property->receivesShadows = FlagBit(*instance, 2);
    property->locked = FlagBit(*instance, 5);
    // Mirroring is part of the key, so mirrored and plain instances never share a group.
    property->mirrored = instance->GetTransform().IsMirrored() ? 1 : 0;
}

bool UseDisplayList(const CComponent* component)
{
    Gap::Core::igArkCore* core = Gap::Core::ArkCore();
    if (!core || !core->getRegistry())
        return false;
    bool on = false;
    // Read on every call, with false as the default, so a registry change takes effect at the next
    // build.
    core->getRegistry()->getValue(4, "useDisplayList", on, false);
    if (!on || !component)
        return false;
    // Only a model that is also an editing context can name an active component; any other model
    // gives false.
    auto* editing = dynamic_cast<IEditingContext*>(component->GetModel());
    if (!editing)
        return false;
    return editing->GetActiveComponent() != component;
}

}  // namespace zephyron::graphics
