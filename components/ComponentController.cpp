#include "components/ComponentController.h"

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Dimension.h"
#include "components/IEditingContext.h"
#include "components/InstancePath.h"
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

bool CComponentController::MakeInstanceUnique(IModelContext& model, CComponentInstance* instance)
{
    CComponentController controller(model, instance);
    return controller.MakeUnique(false);
}

bool CComponentController::MakeUnique(bool force)
{
    CComponentDefinition* definition = m_instance ? m_instance->GetDefinition() : nullptr;
    if (!definition || (!force && m_instance->IsSoleInstance()))
        return false;
    const IComponent* root = AsComponent(m_model.GetRootComponent());
    CDefinitionList* definitions = root ? root->GetDefinitionList() : nullptr;
    if (!definitions)
        return false;

    m_unshared.Insert(definition);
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

    auto* copy = dynamic_cast<CComponentDefinition*>(m_copier.CopyOne(definition));
    if (!copy)
        return false;
    copy->SetName(definitions->MakeUniqueName(definition->GetName(), true, nullptr));
    copy->RenewGuid();
    copy->ClearModelID();
    definitions->AddDefinition(copy, false);
    definition->RemoveInstance(m_instance);
    copy->AddInstance(m_instance);
    RepointAnnotations();
    return true;
}

void CComponentController::RepointAnnotations()
{
    std::vector<CComponent*> searched;
    if (auto* root = dynamic_cast<CComponent*>(m_model.GetRootComponent()))
        searched.push_back(root);
    if (auto* editing = dynamic_cast<IEditingContext*>(&m_model)) {
        const CInstancePath& path = editing->GetActivePath();
        for (int i = 0; i < path.GetSize(); ++i) {
            auto* open = dynamic_cast<CComponentInstance*>(path.GetAt(i));
            if (CComponentDefinition* definition = open ? open->GetDefinition() : nullptr)
                searched.push_back(definition);
        }
    }

    std::vector<CDrawingElement*> pointing;
    for (const CComponent* component : searched) {
        for (CDrawingElement* element : component->GetEntityList()) {
            auto* text = dynamic_cast<CText*>(element);
            auto* dimension = dynamic_cast<CDimension*>(element);
            if ((text && text->RefersToInstance(m_instance)) || (dimension && dimension->RefersTo(m_instance)))
                pointing.push_back(element);
        }
    }

    for (CDrawingElement* annotation : pointing) {
        auto* text = dynamic_cast<CText*>(annotation);
        auto* dimension = dynamic_cast<CDimension*>(annotation);
        CEntitySet referenced;
        if (text)
            text->CollectReferencedEntities(referenced, false);
        else
            dimension->AddReferencedEntities(referenced, false);
        for (CEntity* source : referenced.GetMembers()) {
            void* copy = nullptr;
            if (!m_copier.m_copyMap.Lookup(source, copy) || !copy || copy == source)
                continue;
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
