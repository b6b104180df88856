/*
 * Collects one component's 3D polylines under their display key. Build then turns each key's
 * polylines into one polyline group holding one geometry node, whose single attribute packs every
 * polyline of that key as a line strip.
 */
#include "scenegraph/PolylineBuilder.h"

#include "scenegraph/Conversions.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtNodes.h"
#include "topology/Polyline3d.h"

namespace zephyron::graphics {

using Gap::Core::igRef;

void PolylineBuilder::AddPolyline(CPolyline3d* polyline)
{
    if (!polyline)
        return;
    Gap::zephyron::PolylineProperty key;
    GetElementProperty(polyline, &key);
    // Polylines with equal keys share one vector in the order they were added, and that order
    // becomes the strip order.
    m_polylines[key].push_back(polyline);
    ++m_polylineCount;
}

igRef<Gap::Sg::igNode> PolylineBuilder::Build() const
{
    igRef<Gap::Sg::igGroup> result = Gap::Sg::igGroup::_instantiate();
    for (const auto& [key, polylines] : m_polylines) {
        igRef<Gap::zephyron::PolylineGroup> group = Gap::zephyron::PolylineGroup::_instantiateFromPool();
        group->setProperty(key);

        int pointCount = 0;
        for (const CPolyline3d* polyline : polylines)
            pointCount += polyline->GetPointCount();
        igRef<Gap::Attrs::igGeometryAttr> strips = Gap::Attrs::igGeometryAttr::_instantiate();
        // The vertex count is the sum over the key's polylines: polylines of 3 and 4 points give 7
        // vertices (21 floats) in two strips of lengths 3 and 4.
        strips->configure(Gap::Gfx::igVertexFormat::positions(), pointCount);
        strips->setPrimitives(Gap::Attrs::kPrimitiveLineStrips, static_cast<int>(polylines.size()));
        Gap::Math::igAABox bound;
        float* out = strips->getData();
        int strip = 0;
        for (const CPolyline3d* polyline : polylines) {
            for (const auto& p : polyline->GetPoints()) {
                const Gap::Math::igVec3f point = MakeVec3f(p.x, p.y, p.z);
                bound.extend(point);
                *out++ = point[0];
                *out++ = point[1];
                *out++ = point[2];
            }
            // A polyline without points gets a strip of length 0 and adds nothing to the bound.
            strips->setStripLength(strip++, polyline->GetPointCount());
        }

        igRef<Gap::zephyron::GeometryShader> geometry = Gap::zephyron::GeometryShader::_instantiateFromPool();
        geometry->addAttr(strips.get());
        geometry->setBound(&bound);
        group->appendChild(geometry.get());
        result->appendChild(group.get());
    }
    return result;
}

}  // namespace zephyron::graphics
