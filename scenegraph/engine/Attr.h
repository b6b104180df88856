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

protected:
    igAttr() = default;
};

class igAttrList : public Core::igTObjectList<igAttr> {
    IG_DECLARE_META(igAttrList)
};

}  // namespace Gap::Attrs
