#include "components/Group.h"

IMPLEMENT_SERIAL(CGroup, CComponentInstance, VERSIONABLE_SCHEMA | 1)

CEntity* CGroup::CreateCopy() const
{
    return new CGroup(*this);
}

int CGroup::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CGroup), map, [&] { return CComponentInstance::CheckValidity(level, map); },
        [] { return 0; });
}

void CGroup::Explode(IModelView* view, CEntitySet* created)
{
    const CComponentDefinition* definition = GetDefinition();
    // Contents that no other group shows can move; shared ones are copied.
    ExplodeInto(view, created, definition && definition->GetInstanceCount() == 1, true);
}
