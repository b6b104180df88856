// The face that a component instance stands on, found by the point search at the instance's
// base point: what a merge glues a newly placed instance to (CFace::FindFaceUnderInstance asks
// the component searched through IComponent).

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "components/PointSearch.h"
#include "database/EntitySet.h"
#include "geometry/Plane3d.h"
#include "geometry/Tolerance.h"
#include "topology/Face.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::kGeomTolerance;

namespace {

bool PassesThroughExcluded(const CInstancePath& path, const CEntitySet* excluded)
{
    if (!excluded)
        return false;
    for (CEntity* entry : path.GetEntries())
        if (excluded->Contains(entry))
            return true;
    return false;
}

}  // namespace

CPoint3d GetInstanceBasePoint(const CComponentInstance* instance, bool useBoxCentre)
{
    if (!instance)
        return {};
    CBoundingBox3d box;
    if (const CComponentDefinition* definition = instance->GetDefinition())
        box = definition->GetBounds();
    // An empty definition stands at its own origin.
    CPoint3d point = box.IsEmpty() ? CPoint3d() : useBoxCentre ? box.GetCenter() : box.GetMin();
    point.z = 0.0;
    return instance->GetTransform().MultiplyPoint(point);
}

CEntity* CComponent::FindFaceUnderInstance(CDrawingElement* element, const CEntitySet* excluded,
                                           bool useBoxCentre)
{
    const CComponentInstance* instance = As<CComponentInstance>(element);
    if (!instance)
        return nullptr;
    const CTransform3d& placement = instance->GetTransform();
    const CPlane3d instancePlane(placement.GetOrigin(), placement.GetZAxis());
    std::vector<CInstancePath> paths;
    FindEntitiesAtPoint(*this, GetInstanceBasePoint(instance, useBoxCentre), paths);
    for (const CInstancePath& path : paths) {
        // The instance's own faces, and those of the new geometry, never carry it.
        if (path.Contains(instance) || PassesThroughExcluded(path, excluded))
            continue;
        auto* face = As<CFace>(path.GetLast());
        if (!face)
            continue;
        CPlane3d plane = face->GetPlane();
        path.GetTransform().TransformPlane(plane);
        if (!plane.IsEqual(instancePlane, false, kGeomTolerance))
            continue;
        if (CDrawingElement* outermost = path.GetInstance(0))
            return outermost;
        return face;
    }
    return nullptr;
}
