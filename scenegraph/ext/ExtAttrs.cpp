/*
 * Registers the extension attributes' metadata, accepts only the three geometry-state modes, and
 * gives a ray two vertex positions drawn as one line, with its bound left unset.
 */
#include "scenegraph/ext/ExtAttrs.h"

namespace Gap::zephyron {

IG_DEFINE_META(MaterialAttr, Attrs::igAttr)
IG_DEFINE_META(LayerAttr, Attrs::igAttr)
IG_DEFINE_META(GeometryStateAttr, Attrs::igAttr)
IG_DEFINE_META(ComponentInstanceAttr, Attrs::igAttr)
IG_DEFINE_META(Ray, Attrs::igGeometryAttr)

bool GeometryStateAttr::setMode(int mode)
{
    if (mode < kNormal || mode > kHidden)
        return false;
    m_mode = mode;
    return true;
}

void Ray::Init(const Math::igVec3f& origin, const Math::igVec3f& direction)
{
    m_origin = origin;
    m_direction = direction;
    // For origin (1, 2, 3) and direction (0, 0, 5), the positions are (1, 2, 3) and (1, 2, 8).
    configure(Gfx::igVertexFormat::positions(), 2);
    setPosition(0, origin);
    setPosition(1, origin + direction);
    setPrimitives(Attrs::kPrimitiveLines, 1);
}

bool Ray::extendBound(Math::igAABox& /*box*/) const
{
    return false;
}

}  // namespace Gap::zephyron
