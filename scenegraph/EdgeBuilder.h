#pragma once
// The edges of one component, grouped by display key: one edge group per key, holding the list
// of its edges and one geometry of independent lines for all of them, made at once.

#include <map>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/DisplayKeys.h"
#include "scenegraph/ext/ExtNodes.h"

class CComponent;
class CEdge;

namespace zephyron::graphics {

class EdgeBuilder : public NodeBuilder {
public:
    // The component owns the edges; it decides whether their geometry uses a display list.
    explicit EdgeBuilder(CComponent* component) : m_component(component) {}

    // Edges without both vertices are left out.
    void AddEdge(CEdge* edge);
    int GetEdgeCount() const { return m_edgeCount; }
    // A group of edge groups in key order.
    Gap::Core::igRef<Gap::Sg::igNode> Build();

private:
    CComponent* m_component;
    std::map<Gap::zephyron::EdgeProperty, Gap::Core::igRef<Gap::zephyron::EdgeList>,
             Gap::zephyron::CompareEdgeProperty>
        m_edges;
    int m_edgeCount = 0;
};

}  // namespace zephyron::graphics
