/*
 * Gives one component instance its own copy of its definition, so that editing it leaves the
 * definition's other instances alone. MakeUnique finds the root's definition list and sets the
 * copier up once, sharing the model's materials, layers and fonts and every definition not in
 * m_unshared. It then copies the definition, names and registers the copy, and moves the instance
 * onto it. RepointAnnotations then uses the copier's map to point texts and dimensions that name
 * the instance at the copied entities.
 */
#include "components/ComponentController.h"

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Dimension.h"
#include "components/Text.h"
#include "database/DefinitionList.h"
#include "database/FontManager.h"
#include "database/IModelContext.h"
#include "database/LayerManager.h"
#include "database/MaterialManager.h"

CComponentController::CComponentController(IModelContext& model, CComponentInstance* instance)
    : m_model(model), m_instance(instance)
{}

CComponentController::~CComponentController() = default;

// The controller lives only for this call, so its copier, map and sets go with it.
bool CComponentController::MakeInstanceUnique(IModelContext& model, CComponentInstance* instance)
{
    CComponentController controller(model, instance);
    return controller.MakeUnique(false);
}

bool CComponentController::MakeUnique(bool force)
{
    CComponentDefinition* definition = m_instance ? m_instance->GetDefinition() : nullptr;
    // A missing instance or definition gives false. Unless forced, so does an instance that is the
    // only one of its definition.
    if (!definition || (!force && m_instance->IsSoleInstance()))
        return false;
    const IComponent* root = AsComponent(m_model.GetRootComponent());
    CDefinitionList* definitions = root ? root->GetDefinitionList() : nullptr;
    if (!definitions)
        return false;

    // The definition joins m_unshared before copying, so the filtered walk over the definitions
    // leaves it out of what the copier shares; only it is copied, while nested definitions stay
    // shared. The set only grows across calls on one controller.
    m_unshared.Insert(definition);
    // The shared iterators are added once per controller, and m_definitions keeps alive the
    // iterator the filter reads.
    if (!m_sharing) {
        m_sharing = true;
        // Managed materials too: faces use them, and a copy would belong to no manager.
        if (CMaterialManager* materials = m_model.GetMaterialManager())
            m_copier.AddSharedIterator(materials->CreateAllMaterialsIterator());
        if (CLayerManager* layers = m_model.GetLayerManager())
            m_copier.AddSharedIterator(layers->CreateIterator());
        if (CFontManager* fonts = m_model.GetFontManager())
            m_copier.AddSharedIterator(fonts->CreateIterator());
        m_definitions.reset(definitions->CreateIterator());
        m_copier.AddSharedIterator(new CFilteredIterator(m_definitions.get(), &m_notUnshared));
    }

    // A failed copy returns false before the definition list or the instance changes.
    auto* copy = As<CComponentDefinition>(m_copier.CopyOne(definition));
    if (!copy)
        return false;
    copy->SetName(definitions->MakeUniqueName(definition->GetName(), true, nullptr));
    copy->RenewGuid();
    copy->ClearModelID();
    definitions->AddDefinition(copy, false);
    // The copy is already in the list when the instance leaves the old definition for it.
    definition->RemoveInstance(m_instance);
    copy->AddInstance(m_instance);
    // Runs last, because it reads the copier's map that CopyOne filled.
    RepointAnnotations();
    return true;
}

void CComponentController::RepointAnnotations()
{
    // Annotations anywhere may reach into the instance through a path: the root and every
    // definition are searched, not only those open for editing, so that none is left naming
    // entities of the definition the instance no longer places.
    std::vector<CComponent*> searched;
    auto* root = As<CComponent>(m_model.GetRootComponent());
    if (!root)
        return;
    searched.push_back(root);
    if (const CDefinitionList* definitions = root->GetDefinitionList()) {
        for (int i = 0; i < definitions->GetCount(); ++i) {
            if (auto* definition = As<CComponent>(definitions->GetAt(i)))
                searched.push_back(definition);
        }
    }

    // Matching annotations are all gathered before any reference changes.
    std::vector<CDrawingElement*> pointing;
    for (const CComponent* component : searched) {
        for (CDrawingElement* element : component->GetEntityList()) {
            auto* text = As<CText>(element);
            auto* dimension = As<CDimension>(element);
            if ((text && text->RefersToInstance(m_instance)) ||
                (dimension && dimension->RefersTo(m_instance)))
                pointing.push_back(element);
        }
    }

    for (CDrawingElement* annotation : pointing) {
        auto* text = As<CText>(annotation);
        auto* dimension = As<CDimension>(annotation);
        CEntitySet referenced;
        // Only texts and dimensions were gathered, so the else branch always has a dimension.
        if (text)
            text->CollectReferencedEntities(referenced, false);
        else
            dimension->AddReferencedEntities(referenced, false);
        for (CEntity* source : referenced.GetMembers()) {
            void* copy = nullptr;
            // Entities with no entry in the map, a null entry, or an entry that is the entity
            // itself keep their reference.
            if (!m_copier.m_copyMap.Lookup(source, copy) || !copy || copy == source)
                continue;
            // OnErase and MarkChanged come before, and OnChange after, each single replacement. An
            // annotation naming two copied entities is notified twice.
            annotation->OnErase();
            annotation->MarkChanged();
            if (text)
                text->ReplaceReference(source, static_cast<CEntity*>(copy));
            else
                dimension->ReplaceReference(source, static_cast<CEntity*>(copy));
            annotation->OnChange();
        }
    }
}
