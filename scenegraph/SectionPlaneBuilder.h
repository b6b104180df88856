#pragma once
// The section planes of one component: one node per plane, naming its entity, that draws the
// plane's symbol in the plane's frame: a translucent rectangle over the component's extent in the
// plane, a dashed outline, and at each corner a post with two crossed arrowheads pointing to the
// side the plane keeps. The model builder hangs these beside the clip plane, so a plane's own
// symbol is never cut away.

#include <vector>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"

class CSectionPlane;

namespace zephyron::graphics {

class SectionPlaneBuilder : public NodeBuilder {
public:
    SectionPlaneBuilder() = default;
    ~SectionPlaneBuilder() override = default;

    // Filled by the model builder in entity order; null entries are skipped.
    std::vector<CSectionPlane*>& GetSectionPlanes() { return m_planes; }
    // A group holding, per plane in list order, a transform into the plane's frame above its
    // section-plane node.
    Gap::Core::igRef<Gap::Sg::igNode> Build() const;

private:
    std::vector<CSectionPlane*> m_planes;
};

}  // namespace zephyron::graphics
