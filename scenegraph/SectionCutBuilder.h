#pragma once
// The node of an active section plane's cut, placed beside the clip plane of its component. The
// node is made when the component's node is built; the cut lines themselves are made later, on
// first draw.

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/ext/ExtNodes.h"

class CRenderingOptions;
class CSectionPlane;

namespace zephyron::graphics {

class SectionCutBuilder : public NodeBuilder {
public:
    // The display settings decide which faces the cut reaches; not owned.
    explicit SectionCutBuilder(CRenderingOptions* displaySettings);
    ~SectionCutBuilder() override;

    // A section-cut node naming the plane, bounded by the box of the plane's parent component
    // flattened onto the plane; without a bound when that component has no extent. Null for a
    // null plane.
    Gap::Core::igRef<Gap::zephyron::SectionCut> MakeSectionCutNode(CSectionPlane* plane) const;

private:
    CRenderingOptions* m_displaySettings;
};

}  // namespace zephyron::graphics
