#pragma once
// IComponentInstance: what the floors below the components use of a component instance (and of
// a group or an image, which are placed the same way): the definition it places and where it
// places it. The instance classes implement it beside CDrawingElement.

#include "database/Entity.h"
#include "geometry/Transform3d.h"

class IComponentInstance {
public:
    virtual ~IComponentInstance() = default;

    // The component definition, or null.
    virtual CEntity* GetDefinition() const = 0;
    // From the definition's coordinates to those of the instance's parent.
    virtual const orbisk::geometry::CTransform3d& GetTransform() const = 0;
};

// Instances, groups and images: the entity types that place a definition.
inline bool PlacesDefinition(const CEntity* entity)
{
    const int type = entity ? entity->GetEntityType() : kEntityEntity;
    return type == kEntityComponentInstance || type == kEntityGroup || type == kEntityImage;
}

// The instance behind an entity of type 5, 20 or 21, or null for any other entity.
inline IComponentInstance* AsComponentInstance(CEntity* entity)
{
    return PlacesDefinition(entity) ? dynamic_cast<IComponentInstance*>(entity) : nullptr;
}

inline const IComponentInstance* AsComponentInstance(const CEntity* entity)
{
    return PlacesDefinition(entity) ? dynamic_cast<const IComponentInstance*>(entity) : nullptr;
}
