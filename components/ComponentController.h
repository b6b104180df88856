#pragma once
// CComponentController: gives one component instance a private copy of its definition, so that
// editing it leaves the definition's other instances as they are. The copy shares every other
// definition (the nested ones among them), the materials, the layers and the fonts with the
// model; texts and dimensions that point into the instance are moved onto the copy.

#include <memory>

#include "components/Copier.h"
#include "database/EntityFilter.h"
#include "database/EntitySet.h"

class CComponentInstance;
class IEntityIterator;
class IModelContext;

class CComponentController {
public:
    CComponentController(IModelContext& model, CComponentInstance* instance);
    CComponentController(const CComponentController&) = delete;
    CComponentController& operator=(const CComponentController&) = delete;
    ~CComponentController();

    // Unless forced, an instance that is the sole instance of its definition keeps it (false).
    // True when the instance was given a copy.
    bool MakeUnique(bool force);
    // MakeUnique without forcing.
    static bool MakeInstanceUnique(IModelContext& model, CComponentInstance* instance);

private:
    // The texts and dimensions of the root and of the definitions on the active path that point
    // into the instance follow the copier's map onto the copy's entities.
    void RepointAnnotations();

    IModelContext& m_model;
    CComponentInstance* m_instance;
    // What the copier's filtered walk over the definitions reads; they outlive the copier.
    CEntitySet m_unshared;
    CNotInSetMatch m_notUnshared{&m_unshared};
    std::unique_ptr<IEntityIterator> m_definitions;
    bool m_sharing = false;
    CCopier m_copier;
};
