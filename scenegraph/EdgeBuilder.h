#pragma once
// The edges of one component, grouped by display key: one edge group per key, holding the list
// of its edges and one geometry of independent lines for all of them, made at once.

#include <map>
#include <vector>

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
    // The same for each edge in order, faster for many.
    void AddEdges(const std::vector<CEdge*>& edges);
    int GetEdgeCount() const { return m_edgeCount; }
    // A group of edge groups in key order.
    Gap::Core::igRef<Gap::Sg::igNode> Build();

private:
    void Insert(const Gap::zephyron::EdgeProperty& key, CEdge* edge);

    CComponent* m_component;
    std::map<Gap::zephyron::EdgeProperty, Gap::Core::igRef<Gap::zephyron::EdgeList>,
             Gap::zephyron::CompareEdgeProperty>
        m_edges;
    int m_edgeCount = 0;
    // The list of the last edge added, and its key.
    Gap::zephyron::EdgeList* m_last = nullptr;
    Gap::zephyron::EdgeProperty m_lastKey;
};

}  // namespace zephyron::graphics
