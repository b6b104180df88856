#pragma once
// The 3D polylines of one component, grouped by display key: one polyline group per key, holding
// one geometry of line strips, a strip per polyline, made at once.

#include <map>
#include <vector>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/DisplayKeys.h"

class CPolyline3d;

namespace zephyron::graphics {

class PolylineBuilder : public NodeBuilder {
public:
    PolylineBuilder() = default;
    ~PolylineBuilder() override = default;

    // A null polyline is left out; one without points still counts and gets an empty strip.
    void AddPolyline(CPolyline3d* polyline);
    int GetPolylineCount() const { return m_polylineCount; }
    // A group of polyline groups in key order. Polylines are few and edited often, so their
    // geometry never goes through display lists.
    Gap::Core::igRef<Gap::Sg::igNode> Build() const;

private:
    std::map<Gap::zephyron::PolylineProperty, std::vector<CPolyline3d*>,
             Gap::zephyron::ComparePolylineProperty>
        m_polylines;
    int m_polylineCount = 0;
};

}  // namespace zephyron::graphics
