#pragma once
// Point search: every edge and face of a component that passes through a point, including
// those inside nested instances, each with the path of instances that leads to it (the
// instances from the component down, then the edge or face itself).

#include <vector>

#include "components/InstancePath.h"
#include "geometry/Point3d.h"

class CComponentInstance;
class CEntity;
class CFace;
class IEntityContainer;
class IEntityIterator;

void FindEntitiesAtPoint(IEntityContainer& component, const orbisk::geometry::CPoint3d& point,
                         std::vector<CInstancePath>& paths);
void FindEntitiesAtPointIn(const orbisk::geometry::CPoint3d& point, IEntityIterator& entities,
                           std::vector<CInstancePath>& paths);
// Appends the instances passed through and the entity found to the path.
bool FindEntityAtPoint(const orbisk::geometry::CPoint3d& point, CEntity* entity, CInstancePath& path);
// On the face's plane (within 0.001) and inside it, on an edge or on a vertex.
bool IsPointOnFace(const orbisk::geometry::CPoint3d& point, const CFace* face);

// Where an instance stands, in its parent's coordinates: the minimum corner of its definition's
// box (or the box's centre) dropped to the definition's z = 0, carried by the instance's
// transformation. The search for the face it stands on starts there (FaceUnderInstance.cpp).
orbisk::geometry::CPoint3d GetInstanceBasePoint(const CComponentInstance* instance, bool useBoxCentre);
