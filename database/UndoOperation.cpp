/*
 * Records what one undoable operation did to the model, and announces each event to the owning
 * manager's listeners as it happens. Changes keep one CUndoRecord per entity, optionally holding a
 * copy of that entity. Creations, erasures and container additions and removals go into lists that
 * cancel against each other, so an entity created and erased in the same operation, or an element
 * added to and then removed from the same container, leaves no trace. Erased entities that existed
 * before the operation stay alive and are owned by it until it is destroyed. Components touched
 * through their parts or containers are gathered for callers.
 */
#include "database/UndoOperation.h"

#include <algorithm>

#include "database/Entity.h"
#include "database/EntityContainer.h"
#include "database/IModelContext.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "support/StringTable.h"

namespace {

// The maker's support form, named in the message after an operation left invalid geometry.
constexpr const char* kSupportAddress = "https://support.quenta.com/support/bin/request.py";

// Null when the container is not also an entity; the cast crosses from the container interface to
// the entity class.
CEntity* ContainerEntity(IEntityContainer* container)
{
    return dynamic_cast<CEntity*>(container);
}

bool IsComponent(const CEntity* entity)
{
    return entity && IsComponentType(entity->GetEntityType());
}

}  // namespace

CUndoRecord::CUndoRecord(CEntity* entity, bool keepCopy) : m_entity(entity)
{
    if (keepCopy)
        MakeCopy();
}

CUndoRecord::~CUndoRecord()
{
    delete m_copy;
}

// Only the first request makes a copy, so the copy shows the entity as it was when a copy was
// first asked for; later requests keep it.
void CUndoRecord::MakeCopy()
{
    if (!m_copy)
        m_copy = m_entity->CreateCopy();
}

CUndoOperation::CUndoOperation(int typeCode, const CString& name, CUndoManager* owner, bool joinFlag,
                               int32_t serial)
    : m_typeCode(typeCode), m_name(name), m_serial(serial), m_owner(owner), m_joinFlag(joinFlag)
{}

// Records go first; then the erased entities this operation kept alive are deleted. Entities that
// were created and erased here were deleted when they were erased, and only their addresses are
// remembered.
CUndoOperation::~CUndoOperation()
{
    m_records.clear();
    for (CEntity* entity : m_erased)
        delete entity;
}

void CUndoOperation::Broadcast(int kind, CEntity* entity, IEntityContainer* container)
{
    if (m_owner)
        m_owner->Broadcast(static_cast<CUndoManager::BroadcastKind>(kind), entity, container);
}

void CUndoOperation::EntityCreated(CEntity* entity)
{
    Broadcast(CUndoManager::kCreated, entity);
    m_created.push_back(entity);
    // Memory freed earlier in the operation is handed out again: the address names a live
    // entity now, not one created and erased.
    std::erase(m_createdAndErased, entity);
}

// One record per entity: a repeated change adds nothing, but it may add a copy that the first call
// did not take. A new record also marks the entity's parent when that parent is a component.
void CUndoOperation::RecordChange(CEntity* entity, bool keepCopy)
{
    auto found = m_records.find(entity);
    if (found != m_records.end()) {
        if (keepCopy)
            found->second->MakeCopy();
        return;
    }
    m_records.emplace(entity, std::make_unique<CUndoRecord>(entity, keepCopy));
    if (CEntity* parent = entity->GetParent(); IsComponent(parent))
        m_changedComponents.Insert(parent);
}

void CUndoOperation::EntityErased(CEntity* entity)
{
    Broadcast(CUndoManager::kErased, entity);
    // An entity created in this same operation cancels out: its creation, record and container
    // pairs are forgotten, its address is kept for WasCreatedAndErased, and it is deleted at once.
    // Any other erased entity is kept alive with its id negated.
    auto created = std::find(m_created.begin(), m_created.end(), entity);
    if (created == m_created.end()) {
        m_erased.push_back(entity);
        entity->NegateId();
        return;
    }
    m_created.erase(created);
    ForgetCreatedEntity(entity);
    m_createdAndErased.push_back(entity);
    delete entity;
}

void CUndoOperation::ForgetCreatedEntity(CEntity* entity)
{
    m_records.erase(entity);
    ForgetPairsOf(m_added, entity);
    ForgetPairsOf(m_removed, entity);
    if (IsComponent(entity))
        m_changedComponents.Erase(entity);
}

void CUndoOperation::ForgetPairsOf(std::vector<ElementPair>& pairs, CEntity* entity)
{
    // A plain entity drops only its newest pair. A container entity drops every pair that names
    // it, and every pair of its own elements; elements still pointing to it as their parent are
    // detached, so none keeps a pointer to the deleted container.
    IEntityContainer* asContainer = dynamic_cast<IEntityContainer*>(entity);
    if (!asContainer) {
        auto last = std::find_if(pairs.rbegin(), pairs.rend(),
                                 [&](const ElementPair& p) { return p.entity == entity; });
        // Converts the reverse iterator into the forward iterator of the same element.
        if (last != pairs.rend())
            pairs.erase(std::next(last).base());
        return;
    }
    std::erase_if(pairs, [&](const ElementPair& pair) {
        if (pair.entity == entity)
            return true;
        if (pair.container != asContainer)
            return false;
        if (pair.entity->GetParent() == entity)
            pair.entity->SetParent(nullptr);
        return true;
    });
}

// An addition that undoes a removal of the same pair earlier in the operation cancels that removal
// instead of being listed, and RemoveElement does the converse. For example, removing e from c and
// then adding e to c leaves the pair in neither list.
void CUndoOperation::AddElement(CEntity* entity, IEntityContainer* container)
{
    Broadcast(CUndoManager::kAdded, entity, container);
    const ElementPair pair{entity, container};
    auto removed = std::find(m_removed.begin(), m_removed.end(), pair);
    if (removed != m_removed.end())
        m_removed.erase(removed);
    else
        m_added.push_back(pair);
    NoteComponentOf(container);
}

void CUndoOperation::RemoveElement(CEntity* entity, IEntityContainer* container)
{
    Broadcast(CUndoManager::kRemoved, entity, container);
    const ElementPair pair{entity, container};
    auto added = std::find(m_added.begin(), m_added.end(), pair);
    if (added != m_added.end())
        m_added.erase(added);
    else
        m_removed.push_back(pair);
    NoteComponentOf(container);
}

void CUndoOperation::NoteComponentOf(IEntityContainer* container)
{
    if (CEntity* entity = ContainerEntity(container); IsComponent(entity))
        m_changedComponents.Insert(entity);
}

void CUndoOperation::BroadcastChanges(uint32_t flags)
{
    // Only the change broadcasts are skipped; creations, erasures, additions and removals were
    // already broadcast as they happened.
    if (flags & CUndoManager::kNoChangeBroadcast)
        return;
    for (const auto& [entity, record] : m_records)
        Broadcast(CUndoManager::kChanged, record->GetEntity());
}

// Clears the shared report and runs the model's check at check level with the switch on, restoring
// the switch before anything is shown. A nonzero result shows the report with a message and
// returns false. With no owner or no model the result is 0 and the method returns true.
bool CUndoOperation::CheckAfterOperation()
{
    ClearValidityReport();
    int result = 0;
    {
        CValidityCheckScope checksOn;
        IModelContext* model = m_owner ? m_owner->GetModel() : nullptr;
        result = model ? model->CheckValidity(kValidityCheck, true) : 0;
    }
    if (result == 0)
        return true;
    CString message = orbisk::utils::TranslateString(
        "The operation has resulted in some invalid geometry.\nPlease undo the last operation and "
        "save the model.\n"
        "Then record what you were trying to do and contact technical\nsupport at ");
    message += CString(kSupportAddress);
    message += orbisk::utils::TranslateString(
        "\nwith the model and the description of what you were doing.\n\nIf you just did an "
        "import, please let us "
        "know which importer.\nMost likely, your model is just fine.");
    CheckValidity::ShowReport(message);
    return false;
}

// Components created or erased in the operation are taken out of the set, including any that the
// set already held from elsewhere.
void CUndoOperation::CollectChangedComponents(CEntitySet& set) const
{
    set.InsertAll(m_changedComponents);
    for (const std::vector<CEntity*>* list : {&m_created, &m_erased}) {
        for (CEntity* entity : *list) {
            if (IsComponent(entity))
                set.Erase(entity);
        }
    }
}

void CUndoOperation::CollectEntities(CEntitySet& set) const
{
    for (const auto& [entity, record] : m_records)
        set.Insert(record->GetEntity());
    set.InsertVector(m_created);
    set.InsertVector(m_erased);
}

bool CUndoOperation::IsEmpty() const
{
    // An entity both created and erased here leaves the operation empty, because its creation,
    // record and pairs were all removed.
    return m_records.empty() && m_added.empty() && m_removed.empty() && m_created.empty() && m_erased.empty();
}

bool CUndoOperation::WasCreatedAndErased(const void* address) const
{
    return std::find(m_createdAndErased.begin(), m_createdAndErased.end(), address) !=
           m_createdAndErased.end();
}

const CUndoRecord* CUndoOperation::FindRecord(const CEntity* entity) const
{
    auto found = m_records.find(entity);
    return found == m_records.end() ? nullptr : found->second.get();
}
