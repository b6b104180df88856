#include "database/Entity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/Attribute.h"
#include "database/AttributeContainer.h"
#include "database/BackReferenceIndex.h"
#include "database/CurrentModel.h"
#include "database/DroppedObjectPool.h"
#include "database/EntityDisposal.h"
#include "database/EntitySet.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "database/ReadSession.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

IMPLEMENT_SERIAL(CEntity, CObject, VERSIONABLE_SCHEMA | 3)

// The classes below lay their fields out from here where entities come from slabs.
static_assert(ZPH_ENTITIES_FROM_HEAP || sizeof(CEntity) == 16);

namespace {

int32_t g_nextId = 1;

// The ids are labels: past the largest a 27-bit id holds, the counter starts again at 1 rather
// than reach 0 (a copy's) or a negative id (an erased entity's).
int32_t TakeId()
{
    const int32_t id = g_nextId;
    g_nextId = id >= CEntity::kMaxId ? 1 : id + 1;
    return id;
}

// Entities whose CollectWithDependents is running further up the walk: relationships read
// from a file may form cycles.
using CollectingMarks = std::unordered_set<const CEntity*>;
// Entities of the current read reading their attribute container, innermost last; a stack, so
// that reading entities allocates nothing.
struct ReadingMarks : CReadSession::CPart {
    std::vector<const CEntity*> entities;
};

// The entries of the table below come from the current model's small-block slab of their size,
// as the containers and attributes do: a terrain has an entry for each face, which from the heap
// would carry a block header. The bucket array comes from the heap.
template <class T>
struct CEntryAllocator {
    using value_type = T;
    CEntryAllocator() = default;
    template <class U>
    CEntryAllocator(const CEntryAllocator<U>&) noexcept
    {}
    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(CEntitySlabs::AllocateEntityBlock(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* block, size_t n) noexcept
    {
        if (n == 1)
            CEntitySlabs::FreeEntity(block);
        else
            std::allocator<T>().deallocate(block, n);
    }
    template <class U>
    bool operator==(const CEntryAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The holders of the entities' attribute containers. Entities are used on one thread at a time,
// but readers on other threads make and free entities of their own models meanwhile: the table
// itself is shared. A holder stays where it is while other entries come and go.
//
// The table is cut into shards by entity, each with its own lock: the threads that build a
// model's drawing side by side look up a textured face's container each, and behind one lock
// they spent more time waiting for it than building.
class CAttributeContainerTable {
public:
    static CAttributeContainerTable& Get();

    COwnedPart<CAttributeContainer>* Find(const CEntity* entity)
    {
        Shard& shard = ShardOf(entity);
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto found = shard.parts.find(entity);
        return found == shard.parts.end() ? nullptr : &found->second;
    }

    COwnedPart<CAttributeContainer>& Make(const CEntity* entity)
    {
        Shard& shard = ShardOf(entity);
        std::lock_guard<std::mutex> lock(shard.mutex);
        return shard.parts.try_emplace(entity).first->second;
    }

    // The same part as the other holder, not owned.
    void Share(const CEntity* entity, const COwnedPart<CAttributeContainer>& other)
    {
        Shard& shard = ShardOf(entity);
        std::lock_guard<std::mutex> lock(shard.mutex);
        shard.parts.try_emplace(entity, other);
    }

    // Out of the table; the caller lets it go after the lock, since freeing the container frees
    // entities that have entries of their own.
    auto Take(const CEntity* entity)
    {
        Shard& shard = ShardOf(entity);
        std::lock_guard<std::mutex> lock(shard.mutex);
        return shard.parts.extract(entity);
    }

private:
    using Entry = std::pair<const CEntity* const, COwnedPart<CAttributeContainer>>;
    static constexpr int kShardBits = 6;
    // A cache line each, so that threads on neighbouring shards do not take each other's line.
    struct alignas(64) Shard {
        // Two entries a bucket on average: the chains stay short, and the buckets cost half.
        Shard() { parts.max_load_factor(2.0f); }
        std::mutex mutex;
        std::unordered_map<const CEntity*, COwnedPart<CAttributeContainer>, std::hash<const CEntity*>,
                           std::equal_to<const CEntity*>, CEntryAllocator<Entry>>
            parts;
    };

    Shard& ShardOf(const CEntity* entity)
    {
        // Entities lie a few dozen bytes apart: the address is mixed before its top bits choose.
        const uint64_t mixed = (reinterpret_cast<uintptr_t>(entity) >> 4) * 0x9E3779B97F4A7C15ull;
        return m_shards[static_cast<size_t>(mixed >> (64 - kShardBits))];
    }

    std::array<Shard, size_t{1} << kShardBits> m_shards;
};

// The links entities rarely hold, by entity: shared by the threads as the attribute table is.
class CSideLinkTable {
public:
    using Links = std::array<CEntity*, size_t(CEntity::SideLink::kCount)>;

    static CSideLinkTable& Get();

    CEntity* Find(const CEntity* entity, size_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_links.find(entity);
        return found == m_links.end() ? nullptr : found->second[link];
    }

    // Whether the entity keeps an entry: false once its last link is null.
    bool Set(const CEntity* entity, size_t link, CEntity* target)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!target) {
            const auto found = m_links.find(entity);
            if (found == m_links.end())
                return false;
            found->second[link] = nullptr;
            if (std::any_of(found->second.begin(), found->second.end(),
                            [](CEntity* e) { return e != nullptr; }))
                return true;
            m_links.erase(found);
            return false;
        }
        m_links[entity][link] = target;
        return true;
    }

    void Drop(const CEntity* entity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_links.erase(entity);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<const CEntity*, Links> m_links;
};

// The tables beside the entities, made together on first use.
struct CEntitySideTables {
    CAttributeContainerTable attributes;
    CSideLinkTable links;
};

CEntitySideTables& SideTables()
{
    static CEntitySideTables tables;
    return tables;
}

CAttributeContainerTable& CAttributeContainerTable::Get()
{
    return SideTables().attributes;
}

CSideLinkTable& CSideLinkTable::Get()
{
    return SideTables().links;
}

CollectingMarks& EntitiesBeingCollected()
{
    static CollectingMarks entities;
    return entities;
}

ReadingMarks& EntitiesReadingAttributes()
{
    return CReadSession::Current().GetPart<ReadingMarks>();
}

void Mark(CollectingMarks& marks, const CEntity* entity)
{
    marks.insert(entity);
}

void Unmark(CollectingMarks& marks, const CEntity* entity)
{
    marks.erase(entity);
}

void Mark(ReadingMarks& marks, const CEntity* entity)
{
    marks.entities.push_back(entity);
}

void Unmark(ReadingMarks& marks, const CEntity*)
{
    marks.entities.pop_back();
}

template <class Marks>
class ScopedMark {
public:
    ScopedMark(Marks& marks, const CEntity* entity) : m_marks(marks), m_entity(entity)
    {
        Mark(marks, entity);
    }
    ~ScopedMark() { Unmark(m_marks, m_entity); }
    ScopedMark(const ScopedMark&) = delete;
    ScopedMark& operator=(const ScopedMark&) = delete;

private:
    Marks& m_marks;
    const CEntity* m_entity;
};

CBackReferenceIndex* CurrentBackReferenceIndex()
{
    IModelContext* model = GetCurrentModel();
    return model ? &model->GetBackReferenceIndex() : nullptr;
}

bool AreCurrentModelNotificationsSuspended()
{
    IModelContext* model = GetCurrentModel();
    return model && model->AreNotificationsSuspended();
}

// Someone else owns the entity now, or it is going: the pool must not free it.
void LeaveDroppedObjects(const CEntity* entity)
{
    IModelContext* model = GetCurrentModel();
    if (!model)
        return;
    CDroppedObjectPool& pool = model->GetDroppedObjects();
    if (!pool.IsEmpty())
        pool.Release(entity);
}

}  // namespace

CEntity::CEntity()
{
    if (CUndoOperation* operation = RecordingOperation())
        operation->EntityCreated(this);
    m_id = TakeId();
}

CEntity::CEntity(const CEntity& other) : CObject(other)
{
    if (const COwnedPart<CAttributeContainer>* part = other.FindAttributePart(); part && *part) {
        CAttributeContainerTable::Get().Share(this, *part);
        m_hasAttributes = 1;
    }
}

CEntity::~CEntity()
{
    if (GetDroppedPlace() != 0)
        LeaveDroppedObjects(this);
    DropAttributePart();
    DropSideLinks();
}

CEntity* CEntity::FindSideLink(SideLink link) const
{
    return CSideLinkTable::Get().Find(this, static_cast<size_t>(link));
}

void CEntity::SetSideLink(SideLink link, CEntity* entity)
{
    if (!entity && !m_hasSideLinks)
        return;
    m_hasSideLinks = CSideLinkTable::Get().Set(this, static_cast<size_t>(link), entity) ? 1 : 0;
}

void CEntity::DropSideLinks()
{
    if (!m_hasSideLinks)
        return;
    m_hasSideLinks = 0;
    CSideLinkTable::Get().Drop(this);
}

COwnedPart<CAttributeContainer>* CEntity::FindAttributePart() const
{
    return m_hasAttributes ? CAttributeContainerTable::Get().Find(this) : nullptr;
}

COwnedPart<CAttributeContainer>& CEntity::MakeAttributePart()
{
    m_hasAttributes = 1;
    return CAttributeContainerTable::Get().Make(this);
}

void CEntity::DropAttributePart()
{
    if (!m_hasAttributes)
        return;
    m_hasAttributes = 0;
    // The holder frees an owned container as it goes, after the table's lock.
    auto entry = CAttributeContainerTable::Get().Take(this);
}

void CEntity::DropEmptyAttributePart()
{
    if (const COwnedPart<CAttributeContainer>* part = FindAttributePart(); part && !*part)
        DropAttributePart();
}

CAttributeContainer* CEntity::GetAttributeContainer() const
{
    const COwnedPart<CAttributeContainer>* part = FindAttributePart();
    return part ? part->Get() : nullptr;
}

void CEntity::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (IsSaveFormat4000OrLater())
            ar << static_cast<const CObject*>(GetAttributeContainer());
        return;
    }
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CEntity), kEntityType);
    if (schema == 1) {
        int32_t ignored = 0;
        ar >> ignored;
    } else if (schema >= 3) {
        ReadAttributeContainer(ar);
    }
}

void CEntity::ReadAttributeContainer(CArchive& ar)
{
    // Most entities have no container: none is read, so none needs the marks below.
    if (ar.ReadNullObject())
        return;
    const uint32_t objectsBefore = ar.GetLoadCount();
    CAttributeContainer* container = nullptr;
    {
        ScopedMark reading(EntitiesReadingAttributes(), this);
        ar >> container;
    }
    if (!container)
        return;
    // A container belongs to one entity: a reference back to one read before would share it,
    // or make it own its owner.
    if (ar.GetLoadCount() == objectsBefore)
        AfxThrowArchiveException(CArchiveException::genericException);
    MakeAttributePart().Reset(container);
    container->SetParent(this);
}

void CEntity::Erase()
{
    if (COwnedPart<CAttributeContainer>* part = FindAttributePart()) {
        part->Erase();
        DropEmptyAttributePart();
    }
    OnErase();
    if (CBackReferenceIndex* index = CurrentBackReferenceIndex())
        index->NotifyReferrers(this, kEventErased, nullptr);
    // With no operation open nothing could bring the entity back, and nothing would own it.
    CUndoOperation* operation = IsUndoRecording() ? GetUndoOperation() : nullptr;
    if (!operation) {
        delete this;
        return;
    }
    operation->EntityErased(this);
}

CUndoOperation* CEntity::GetUndoOperation() const
{
    return GetCurrentUndoOperation();
}

bool CEntity::CollectWithDependents(CEntitySet& set)
{
    auto& beingCollected = EntitiesBeingCollected();
    if (set.Contains(this) || beingCollected.contains(this))
        return false;
    {
        ScopedMark collecting(beingCollected, this);
        std::vector<CEntity*> relationships;
        GetRelationshipsAsDriver(relationships);
        for (CEntity* relationship : relationships) {
            CEntity* driven = static_cast<CRelationship*>(relationship)->GetDriven();
            if (!driven)
                continue;
            CEntity* dependent =
                driven->GetParent() == GetOwnParent() ? driven : FindSiblingAncestor(driven->GetParent());
            if (!dependent || dependent == this)
                continue;
            set.Insert(relationship);
            dependent->CollectWithDependents(set);
        }
    }
    set.Insert(this);
    if (CBackReferenceIndex* index = CurrentBackReferenceIndex()) {
        std::unique_ptr<IEntityIterator> referrers(index->CreateIterator(this));
        for (CEntity* referrer = nullptr; referrers && referrers->Next(referrer);) {
            if (referrer)
                referrer->CollectWithDependents(set);
        }
    }
    if (CAttributeContainer* attributes = GetAttributeContainer())
        attributes->CollectWithDependents(set);
    return true;
}

void CEntity::Transform(const orbisk::geometry::CTransform3d&) {}

CEntity* CEntity::CreateCopy() const
{
    return nullptr;
}

void CEntity::SwapContents(CEntity& other)
{
    if (m_hasAttributes || other.m_hasAttributes) {
        MakeAttributePart().Swap(other.MakeAttributePart());
        DropEmptyAttributePart();
        other.DropEmptyAttributePart();
    }
    NotifyChanged();
}

CString CEntity::GetClassName() const
{
    return CString(GetRuntimeClass()->m_lpszClassName);
}

CString CEntity::GetTypeName() const
{
    CString name = GetClassName();
    if (name.IsEmpty() || name.GetAt(0) != L'C')
        return name;
    return CString(name.GetString() + 1);
}

IModelContext* CEntity::GetModel() const
{
    const CEntity* parent = GetOwnParent();
    return parent ? parent->GetModel() : nullptr;
}

CEntity* CEntity::GetParent() const
{
    return GetOwnParent();
}

CEntity* CEntity::GetParentComponent() const
{
    CEntity* parent = GetOwnParent();
    if (!parent)
        return nullptr;
    return IsComponentType(parent->GetEntityType()) ? parent : parent->GetParentComponent();
}

void CEntity::OnReferencedEntityEvent(int, CEntity*, void*) {}

void CEntity::HandleEntityEvent(int kind)
{
    if (kind == kHandleChange)
        OnChange();
    else if (kind == kHandleErase)
        OnErase();
}

void CEntity::OnChange() {}

void CEntity::OnErase() {}

int CEntity::CheckValidity(int level, CCheckedObjectMap* map)
{
    try {
        int result = 0;
        if (FindValidity(this, map, result))
            return result;
        if (!IsKindOf(RUNTIME_CLASS(CEntity))) {
            AppendValidityMessage("This entity (%d) should be a CEntity but it is not\n", m_id);
            return RecordValidity(this, 3, map);
        }
        CAttributeContainer* attributes = GetAttributeContainer();
        if (attributes && !attributes->IsKindOf(RUNTIME_CLASS(CAttributeContainer))) {
            AppendValidityMessage("The attribute pointer for %s is not valid",
                                  DescribeEntity(this).GetString());
            RecordValidity(attributes, 3, map);
            return RecordValidity(this, 3, map);
        }
        int remembered = 0;
        if (attributes && map) {
            const int containerResult = attributes->CheckValidity(level, map);
            if (containerResult >= 2)
                return RecordValidity(this, containerResult, map);
            remembered = containerResult;
        }
        if (level != kValidityCheckIgnoringIds && m_id < 0) {
            // The format names a 32-bit address: the low half of it.
            AppendValidityMessage("The entity at address %x has an invalid id (%d)\n",
                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), m_id);
            return RecordValidity(this, 2, map);
        }
        return remembered == 0 ? 0 : RecordValidity(this, remembered, map);
    } catch (...) {
        return ReportCheckFailure(map);
    }
}

int CEntity::ReportCheckFailure(CCheckedObjectMap* map)
{
    AppendValidityMessage("Unknown Error while validating %s\n", DescribeEntity(this).GetString());
    return RecordValidity(this, 3, map);
}

bool CEntity::IsDrawingElement() const
{
    return false;
}

int CEntity::GetEntityType() const
{
    return kEntityEntity;
}

void CEntity::TakeNextId()
{
    m_id = TakeId();
}

int32_t CEntity::NegateId()
{
    m_id = -m_id;
    return m_id;
}

void CEntity::ResetIdCounter()
{
    g_nextId = 1;
}

void CEntity::SetNextId(int32_t id)
{
    g_nextId = id >= 1 && id <= kMaxId ? id : 1;
}

int CEntity::SetParent(CEntity* parent)
{
    if (!parent) {
        // A kept entity has no parent already, and stays kept.
        if (GetDroppedPlace() == 0)
            m_parent.Set(nullptr);
        return GetEntityType();
    }
    TakeParent(parent);
    if (CEntity* curve = GetCurve(); curve && curve != this)
        curve->TakeParent(parent);
    return GetEntityType();
}

void CEntity::TakeParent(CEntity* parent)
{
    // The place shares the parent's word: the pool lets go of the entity before the parent
    // takes the word.
    if (GetDroppedPlace() != 0)
        LeaveDroppedObjects(this);
    m_parent.Set(parent);
}

bool CEntity::HasAncestor(const CEntity* entity) const
{
    for (const CEntity* parent = GetParent(); parent; parent = parent->GetParent()) {
        if (parent == entity)
            return true;
    }
    return false;
}

CEntity* CEntity::FindSiblingAncestor(CEntity* entity) const
{
    for (; entity; entity = entity->GetParent()) {
        if (entity->GetParent() == GetOwnParent())
            return entity;
    }
    return nullptr;
}

void CEntity::MarkChanged(bool keepCopy)
{
    if (CUndoOperation* operation = IsUndoRecording() ? GetUndoOperation() : nullptr)
        operation->RecordChange(this, keepCopy);
    NotifyChanged();
}

void CEntity::NotifyChanged()
{
    // Delivery is off while a model is read, so the one cheap test comes first and the
    // model is not asked for each entity read.
    orbisk::utils::CNotificationCenter& centre = orbisk::utils::CNotificationCenter::GetInstance();
    if (!centre.IsEnabled() || AreCurrentModelNotificationsSuspended())
        return;
    centre.PostNotification(kEntityChangedNotification, static_cast<CEntity*>(this));
}

namespace {

enum class RelationshipRole { kDriver, kDriven };

int CollectRelationships(const CEntity& entity, RelationshipRole role, std::vector<CEntity*>& relationships)
{
    int count = 0;
    for (const CEntity* ancestor = entity.GetParent(); const IComponent* component = AsComponent(ancestor);
         ancestor = ancestor->GetParent()) {
        const CRelationshipMap& map = component->GetRelationshipMap();
        count += role == RelationshipRole::kDriver ? map.GetRelationshipsAsDriver(&entity, relationships)
                                                   : map.GetRelationshipsAsDriven(&entity, relationships);
    }
    return count;
}

}  // namespace

int CEntity::GetRelationshipsAsDriver(std::vector<CEntity*>& relationships) const
{
    return CollectRelationships(*this, RelationshipRole::kDriver, relationships);
}

int CEntity::GetRelationshipsAsDriven(std::vector<CEntity*>& relationships) const
{
    return CollectRelationships(*this, RelationshipRole::kDriven, relationships);
}

void CEntity::RemoveRelationshipsOf()
{
    if (IComponent* component = AsComponent(GetOwnParent()))
        component->GetRelationshipMap().RemoveRelationshipsOf(this);
}

void CEntity::ReplaceInRelationships(CEntity* other)
{
    if (IComponent* component = AsComponent(GetParentComponent()))
        component->GetRelationshipMap().ReplaceEntity(this, other);
}

void CEntity::AddBackReference(CEntity* referrer)
{
    if (CBackReferenceIndex* index = CurrentBackReferenceIndex())
        index->AddReference(this, referrer);
}

void CEntity::RemoveBackReference(CEntity* referrer)
{
    if (CBackReferenceIndex* index = CurrentBackReferenceIndex())
        index->RemoveReference(this, referrer);
}

void CEntity::NotifyReferencers(int kind, void* data)
{
    if (CBackReferenceIndex* index = CurrentBackReferenceIndex())
        index->NotifyReferrers(this, kind, data);
}

void CEntity::AddAttributeDictionary(CAttribute* attribute)
{
    CAttributeContainer* attributes = GetAttributeContainer();
    if (!attributes) {
        MarkChanged();
        attributes = new CAttributeContainer;
        MakeAttributePart().Reset(attributes);
        attributes->SetParent(this);
    }
    attributes->Add(attribute);
}

void CEntity::CopyAttributesFrom(const CEntity& other, bool share)
{
    const CAttributeContainer* container = other.GetAttributeContainer();
    if (!container)
        return;
    // Taken first: with the entity itself as the other, adding would extend the walk.
    std::vector<CAttribute*> attributes;
    for (int i = 0; i < container->GetCount(); ++i)
        attributes.push_back(container->GetAt(i));
    for (CAttribute* attribute : attributes) {
        CAttribute* added = share ? attribute : CloneAttribute(*attribute);
        if (added)
            AddAttributeDictionary(added);
    }
}

CAttribute* CEntity::FindAttribute(int type) const
{
    const CAttributeContainer* attributes = GetAttributeContainer();
    return attributes ? attributes->FindByType(type) : nullptr;
}

bool CEntity::ShouldFix(int level)
{
    if (level != kValidityFix) {
        EndValidityLine();
        return false;
    }
    CompleteValidityLine(L" - fixed\n");
    return true;
}

void CEntity::DiscardAttributeContainer()
{
    // The archive still lists the container and its attributes as read, and a failing topology
    // record goes through that list after this: the model's pool frees them later.
    COwnedPart<CAttributeContainer>* part = FindAttributePart();
    CAttributeContainer* container = part ? part->Release() : nullptr;
    DropEmptyAttributePart();
    if (!container)
        return;
    container->SetParent(nullptr);
    KeepUnownedObject(container);
}

void DeleteUnrecorded(CEntity* entity)
{
    if (!entity)
        return;
    CSuspendUndo unrecorded;
    entity->Erase();
}

ErasedPart EraseOwnedPart(CEntity* entity)
{
    // Recording with no operation open erases for good too (an erase deletes what no operation
    // could bring back): the owner must forget the part, or it would free it a second time.
    if (!IsUndoRecording() || !entity->GetUndoOperation()) {
        entity->Erase();
        return ErasedPart::kGone;
    }
    entity->Erase();
    // An entity created in the same operation is deleted at once.
    return WasCreatedAndErased(entity) ? ErasedPart::kGone : ErasedPart::kHandedOver;
}

bool CEntity::IsReadingAttributeContainer(const CEntity* entity)
{
    const ReadingMarks* reading = CReadSession::Current().FindPart<ReadingMarks>();
    return reading &&
           std::find(reading->entities.begin(), reading->entities.end(), entity) != reading->entities.end();
}
