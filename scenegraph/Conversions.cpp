/*
 * Turns the geometry library's double-precision vectors, colours, transforms and boxes into the
 * engine's float types, and turns engine matrices back into transforms. Each function stands alone
 * and keeps no state.
 */
#include "scenegraph/Conversions.h"

using Gap::Math::igAABox;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Gap::Math::igVec4f;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::utils::CColor;

namespace zephyron::graphics {

igVec3f MakeVec3f(double x, double y, double z)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

igVec4f MakeVec4f(double x, double y, double z, double w)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

igVec4f MakeColor4f(const CColor& color)
{
    return {color.GetRedUnit(), color.GetGreenUnit(), color.GetBlueUnit(), color.GetAlphaUnit()};
}

// The transformation's column-major matrix (OpenGL order, column vectors) read row by row is the
// same matrix in the engine's row-vector convention.
void MakeMatrix44f(const CTransform3d& transform, igMatrix44f& matrix)
{
    float values[16];
    transform.GetMatrix(values);
    matrix.set(values);
}

CTransform3d MakeTransform3d(const igMatrix44f& matrix)
{
    float values[16];
    // Element (row, column) goes to index 4 * row + column. That is the same flat order
    // MakeMatrix44f passes to set, so a matrix made by MakeMatrix44f comes back with its elements
    // in their places.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            values[4 * row + column] = matrix(row, column);
    }
    CTransform3d transform;
    transform.SetMatrix(values);
    return transform;
}

void MakeAABox(const CBoundingBox3d& box, igAABox& engineBox)
{
    // Reset first, so a box the caller passes in never keeps its old extent when the source box is
    // empty.
    engineBox.makeEmpty();
    if (box.IsEmpty())
        return;
    const CPoint3d minimum = box.GetMin();
    const CPoint3d maximum = box.GetMax();
    // Extending an empty box by its two corners gives exactly the span from minimum to maximum.
    engineBox.extend(MakeVec3f(minimum.x, minimum.y, minimum.z));
    engineBox.extend(MakeVec3f(maximum.x, maximum.y, maximum.z));
}

}  // namespace zephyron::graphics
