#include "scenegraph/SectionCutBuilder.h"

#include "components/Component.h"
#include "geometry/BoundingBox3d.h"
#include "scenegraph/Conversions.h"
#include "topology/SectionPlane.h"

namespace zephyron::graphics {

SectionCutBuilder::SectionCutBuilder(CRenderingOptions* displaySettings) : m_displaySettings(displaySettings)
{}

SectionCutBuilder::~SectionCutBuilder() = default;

Gap::Core::igRef<Gap::zephyron::SectionCut> SectionCutBuilder::MakeSectionCutNode(CSectionPlane* plane) const
{
    if (!plane)
        return {};
    auto node = Gap::zephyron::SectionCut::_instantiateFromPool();
    if (!node)
        return {};
    node->setEntity(plane);

    // The cut lies on the plane inside the component, so the component's box pressed flat onto
    // the plane holds every line it can have.
    auto* component = dynamic_cast<CComponent*>(plane->GetParentComponent());
    if (!component)
        return node;
    const orbisk::geometry::CBoundingBox3d bounds = component->GetBounds();
    // An empty box has no corners to project; the node then waits for its lines to be bounded.
    if (bounds.IsEmpty())
        return node;
    Gap::Math::igAABox bound;
    for (int corner = 0; corner < 8; ++corner) {
        const orbisk::geometry::CPoint3d p = plane->GetPlane().ProjectPoint(bounds.GetCorner(corner));
        bound.extend(MakeVec3f(p.x, p.y, p.z));
    }
    node->setBound(&bound);
    return node;
}

}  // namespace zephyron::graphics
