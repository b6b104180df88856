#pragma once
// The geometry library's double-precision values as the engine's single-precision types. Every
// narrowing is a plain conversion from double to float.

#include "geometry/BoundingBox3d.h"
#include "geometry/Transform3d.h"
#include "scenegraph/engine/Math.h"
#include "support/Color.h"

namespace zephyron::graphics {

Gap::Math::igVec3f MakeVec3f(double x, double y, double z);
// Also a plane equation (a, b, c, d).
Gap::Math::igVec4f MakeVec4f(double x, double y, double z, double w);
// (r, g, b, a), each channel byte / 255.
Gap::Math::igVec4f MakeColor4f(const orbisk::utils::CColor& color);
// Rows 0 to 2 the transformation's x, y and z axes, row 3 its translation, and the last column
// (0, 0, 0, 1 / scale): a point transformed and divided by w lands where the transformation puts it.
void MakeMatrix44f(const orbisk::geometry::CTransform3d& transform, Gap::Math::igMatrix44f& matrix);
// The reverse of MakeMatrix44f: scale = 1 / element (3, 3); the identity and orthonormal flags are
// cleared, so the result never takes the identity's shortcuts.
orbisk::geometry::CTransform3d MakeTransform3d(const Gap::Math::igMatrix44f& matrix);
// An empty box stays empty: its inverted corners, taken as points, would span all of space.
void MakeAABox(const orbisk::geometry::CBoundingBox3d& box, Gap::Math::igAABox& engineBox);

}  // namespace zephyron::graphics
