#pragma once
// The axes node drawn at the origin of a component being edited: three thick lines, red, green
// and blue along x, y and z, kept at one size on screen. One node serves every definition.

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"

namespace zephyron::graphics {

class CoordinateSystemBuilder : public NodeBuilder {
public:
    CoordinateSystemBuilder() = default;
    ~CoordinateSystemBuilder() override = default;

    // A line-width set of width 3 over a constant-screen-size transform over the x, y and z axis
    // nodes, each a colour set over a line of 25 model units (inches) from the origin.
    Gap::Core::igRef<Gap::Sg::igNode> Build() const;
};

}  // namespace zephyron::graphics
