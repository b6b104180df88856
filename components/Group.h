#pragma once
// CGroup: an instance whose definition normally has no other instance. It adds nothing to the
// instance but its class.

#include "components/ComponentInstance.h"

class CGroup : public CComponentInstance {
    DECLARE_SERIAL(CGroup)
public:
    CGroup() = default;
    CGroup(const CGroup& other) = default;
    CGroup& operator=(const CGroup&) = delete;

    CEntity* CreateCopy() const override;
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityGroup;
    int GetEntityType() const override { return kEntityType; }
    // As an instance; the contents move when the group is its definition's only instance and are
    // copied otherwise.
    void Explode(IModelView* view, CEntitySet* created) override;
};
static_assert(IsEntityClassOf<CGroup, CComponentInstance>);
