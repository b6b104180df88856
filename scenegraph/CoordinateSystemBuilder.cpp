/*
 * Builds the axes subtree. A line-width set holds a constant-screen-size transform, and that
 * transform holds one coloured line node per axis, made by MakeAxisNode. Nothing is shared between
 * calls except the static colour table.
 */
#include "scenegraph/CoordinateSystemBuilder.h"

#include "scenegraph/Conversions.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtNodes.h"
#include "support/Color.h"

namespace zephyron::graphics {

namespace {

using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::utils::CColor;

constexpr float kAxisLength = 25.0f;
constexpr float kAxisLineWidth = 3.0f;

// Held as 8-bit colours, so the engine receives each channel's byte / 255: 0.7 arrives as
// 178 / 255.
const CColor* AxisColors()
{
    // A function-local static, so the three colours are made once, on first use; index 0, 1 and 2
    // are x, y and z.
    static const CColor colors[3] = {CColor::FromUnitRGBA(0.7, 0.0, 0.0, 1.0),
                                     CColor::FromUnitRGBA(0.0, 0.7, 0.0, 1.0),
                                     CColor::FromUnitRGBA(0.0, 0.0, 0.7, 1.0)};
    return colors;
}

igRef<Gap::Sg::igNode> MakeAxisNode(int axis)
{
    auto colorSet = Gap::Sg::igAttrSet::_instantiate();
    auto color = Gap::Attrs::igColorAttr::_instantiate();
    // The axis index picks the colour, so it must be 0 to 2, which is all Build passes.
    color->setColor(MakeColor4f(AxisColors()[axis]));
    colorSet->appendAttr(color.get());

    auto line = Gap::zephyron::GeometryShader::_instantiateFromPool();
    auto geometry = Gap::Attrs::igGeometryAttr::_instantiate();
    geometry->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    igVec3f end(0.0f, 0.0f, 0.0f);
    // Only the axis's own coordinate is set: axis 1 gives the line from (0, 0, 0) to (0, 25, 0).
    end[axis] = kAxisLength;
    geometry->setPosition(0, igVec3f(0.0f, 0.0f, 0.0f));
    geometry->setPosition(1, end);
    geometry->setPrimitives(Gap::Attrs::kPrimitiveLines, 1);
    line->addAttr(geometry.get());
    // The bound spans the same two points as the line, for example (0, 0, 0) to (0, 25, 0) for y.
    Gap::Math::igAABox bound;
    bound.extend(igVec3f(0.0f, 0.0f, 0.0f));
    bound.extend(end);
    line->setBound(&bound);

    colorSet->appendChild(line.get());
    return colorSet;
}

}  // namespace

igRef<Gap::Sg::igNode> CoordinateSystemBuilder::Build() const
{
    auto widthSet = Gap::Sg::igAttrSet::_instantiate();
    auto width = Gap::Attrs::igLineWidthAttr::_instantiate();
    width->setWidth(kAxisLineWidth);
    widthSet->appendAttr(width.get());

    auto screenSize = Gap::zephyron::AutoTransform::_instantiateFromPool();
    // The line width set above stays in force for all three axes under this transform.
    screenSize->setConstantScreenSize(true);
    widthSet->appendChild(screenSize.get());

    // The axes are appended in x, y, z order, each with its own colour set.
    for (int axis = 0; axis < 3; ++axis)
        screenSize->appendChild(MakeAxisNode(axis).get());
    return widthSet;
}

}  // namespace zephyron::graphics
