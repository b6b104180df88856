#pragma once
// The guides of one component: one node per guide line and per guide point, each naming its
// entity, so the shaders can pick and highlight guides one by one. Their geometry keeps its size
// on screen (a guide point's cross) or reaches the view's limits (an unbounded guide line), so it
// is never culled.

#include <vector>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"

class CConstructionLine;
class CConstructionPoint;

namespace zephyron::graphics {

class ConstructionLineBuilder : public NodeBuilder {
public:
    ConstructionLineBuilder() = default;
    ~ConstructionLineBuilder() override = default;

    // Filled by the model builder in entity order; null entries are skipped.
    std::vector<CConstructionLine*>& GetConstructionLines() { return m_lines; }
    // A group of construction-line nodes in list order: an unbounded guide draws two rays from its
    // point, a half-line one ray from its end, a segment one line.
    Gap::Core::igRef<Gap::Sg::igNode> Build() const;

private:
    std::vector<CConstructionLine*> m_lines;
};

class ConstructionPointBuilder : public NodeBuilder {
public:
    ConstructionPointBuilder() = default;
    ~ConstructionPointBuilder() override = default;

    // Filled by the model builder in entity order; null entries are skipped.
    std::vector<CConstructionPoint*>& GetConstructionPoints() { return m_points; }
    // A group of construction-point nodes in list order: each a cross facing the camera at the
    // point and, when the guide has one, the line from the point it was measured from.
    Gap::Core::igRef<Gap::Sg::igNode> Build() const;

private:
    std::vector<CConstructionPoint*> m_points;
};

}  // namespace zephyron::graphics
