#pragma once
// The base of every attribute: a piece of drawing state (a colour, a line width, a texture, a
// render switch) or a piece of geometry that nodes carry in attribute lists and the traversal
// pushes onto its attribute stack. Attributes are shared: one object serves every node that needs
// its value, so they are compared by identity.

#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"

namespace Gap::Attrs {

class igAttr : public Core::igObject {
    IG_DECLARE_ABSTRACT_META(igAttr)
public:
    // What the attribute draws, added to the box; false when it has no finite extent (a ray).
    // Attributes that draw nothing leave the box as it is.
    virtual bool extendBound(Math::igAABox& /*box*/) const { return true; }

    // Drawing state is what reaches GL when geometry is drawn under the attribute; the other
    // attributes on the stacks (markers of layers, instances, materials) only inform the shaders.
    virtual bool isDrawState() const { return false; }
    // Attributes of one class that stand side by side rather than hiding each other (the clip
    // planes, one per plane index) each get a stack of their own: 0 to kMaxStackSubSlots - 1.
    static constexpr int kMaxStackSubSlots = 8;
    virtual int getStackSubSlot() const { return 0; }
    // For an attribute made to hold a captured value: the sub-slot it stands for.
    virtual void setStackSubSlot(int /*subSlot*/) {}
    // Sets GL's state to this value, in the current context. Only for drawing state.
    virtual void apply() const {}
    // Takes this value from GL's current state, so that what a drawing changed can be put back.
    virtual void captureFromGL() {}

protected:
    igAttr() = default;
};

class igAttrList : public Core::igTObjectList<igAttr> {
    IG_DECLARE_META(igAttrList)
};

}  // namespace Gap::Attrs
