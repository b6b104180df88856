#pragma once
// IComponent: what the floors below the components use of a component (entity type 2) and of a
// component definition (4), which is a kind of component: its entity list, its relationship
// map, the definition list that only the root component holds, and the edits that the topology
// makes in it (entities added, removed and erased with undo recording, relationships erased, the
// bounds kept around moved points), the averaged normals its faces draw with, and the face an
// instance placed in it stands on. The component classes implement it beside CEntity.

#include "database/Entity.h"
#include "geometry/Point3d.h"

class CAverageNormalCache;
class CDefinitionList;
class CDrawingElement;
class CEntitySet;
class CRelationshipMap;
class IEntityContainer;

class IComponent {
public:
    virtual ~IComponent() = default;

    virtual IEntityContainer& GetEntities() = 0;
    // A member of the component, never made on demand.
    virtual CRelationshipMap& GetRelationshipMap() const = 0;
    // Null for every component but the root component.
    virtual CDefinitionList* GetDefinitionList() const = 0;
    // Removes the entity's relationships, takes it out of the entity list (recording the
    // removal in the open operation) and erases it; true when it was in the list.
    virtual bool EraseEntity(CEntity* entity) = 0;

    // Adds the entity to the entity list, recording it in the open operation; returns it.
    virtual CEntity* AddEntity(CEntity* entity) = 0;
    // Takes the entity out of the entity list (a relationship out of the relationship map),
    // recording the removal, without erasing it; false when it was not there.
    virtual bool RemoveEntity(CEntity* entity) = 0;
    // Takes the relationship out of the relationship map and erases it.
    virtual void EraseRelationship(CEntity* relationship) = 0;
    // A vertex of the contents moved to the point: the cached bounds are dropped unless they
    // still hold it well inside.
    virtual void OnPointMoved(const orbisk::geometry::CPoint3d& point) = 0;
    // The averaged normals of the smooth edges among the component's faces, made empty on first
    // use; null from a component that keeps none.
    virtual CAverageNormalCache* GetAverageNormalCache() = 0;
    // The face of this component's contents that the instance (a component instance, group or
    // image) stands on, found at its base point on the plane of its x and y axes; the
    // outermost instance holding that face when it lies inside one. Paths through the excluded
    // entities and through the instance itself do not count. Null: none.
    virtual CEntity* FindFaceUnderInstance(CDrawingElement* instance, const CEntitySet* excluded,
                                           bool useBoxCentre) = 0;
};

// The component behind an entity of type 2 or 4, or null for any other entity.
inline IComponent* AsComponent(CEntity* entity)
{
    return entity && IsComponentType(entity->GetEntityType()) ? dynamic_cast<IComponent*>(entity) : nullptr;
}

inline const IComponent* AsComponent(const CEntity* entity)
{
    return entity && IsComponentType(entity->GetEntityType()) ? dynamic_cast<const IComponent*>(entity)
                                                              : nullptr;
}
