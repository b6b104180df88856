/*
 * Implements the test doubles. TestEntity changes its value through MarkChanged, keeps every
 * referenced-entity event it receives and counts its destructions. The component doubles keep
 * their members in a vector and record additions and removals in the open undo operation, if any.
 * Each one owns a relationship map built with recording off. Each TestRelationship enters a
 * process-wide live set when constructed and leaves it when destroyed. This lets a component's
 * destructor delete only those relationships it made that still exist and have a non-negative id,
 * and leave the rest to the operation holding them.
 */
#include "tests/model/doubles/EntityDoubles.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(TestEntity, CEntity, VERSIONABLE_SCHEMA | 1)

void TestEntity::Serialize(CArchive& ar)
{
    // SerializeGuarded wraps the base serialization followed by value: loading reads it, storing
    // writes it.
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ar >> value;
        else
            ar << value;
    });
}

void TestEntity::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    // other is assumed to be a TestEntity. The base contents are swapped first, then value.
    std::swap(value, static_cast<TestEntity&>(other).value);
}

void TestEntity::OnReferencedEntityEvent(int kind, CEntity* entity, void* data)
{
    // The event is recorded before the optional callback runs, so the callback already sees it in
    // events.
    events.push_back({kind, entity, data});
    if (onEvent)
        onEvent(*this, kind, entity);
}

void TestEntity::SetValue(int32_t newValue)
{
    // An unchanged value returns early, so no change is recorded. MarkChanged runs while the
    // entity still holds the old value.
    if (newValue == value)
        return;
    MarkChanged();
    value = newValue;
}

namespace {

std::set<const TestRelationship*>& LiveRelationships()
{
    // A function-local static, built on first use and shared by every relationship.
    static std::set<const TestRelationship*> live;
    return live;
}

std::unique_ptr<TestRelationshipMap> MakeMapUnrecorded()
{
    // The map is built with recording suspended, so it is never reported as created.
    CSuspendUndo unrecorded;
    return std::make_unique<TestRelationshipMap>();
}

class VectorIterator : public IEntityIterator {
public:
    explicit VectorIterator(const std::vector<CEntity*>& entities) : m_entities(entities) {}
    void Reset() override { m_index = 0; }
    // Hands out members in order. At the end it sets the entity to null and returns false, and a
    // null member would also stop the walk.
    bool Next(CEntity*& entity) override
    {
        entity = m_index < m_entities.size() ? m_entities[m_index++] : nullptr;
        return entity != nullptr;
    }

private:
    const std::vector<CEntity*>& m_entities;
    size_t m_index = 0;
};

}  // namespace

TestRelationship::TestRelationship(CEntity* driving, CEntity* driven) : CRelationship(driving, driven)
{
    LiveRelationships().insert(this);
}

TestRelationship::~TestRelationship()
{
    LiveRelationships().erase(this);
}

bool TestRelationship::IsAlive(const TestRelationship* relationship)
{
    return LiveRelationships().contains(relationship);
}

template <class Component>
TestComponentOf<Component>::TestComponentOf() : m_map(MakeMapUnrecorded()), relationships(*m_map)
{}

template <class Component>
TestComponentOf<Component>::~TestComponentOf()
{
    // The test frees what it made; the map must not free them again.
    relationships.RemoveAll();
    // Those erased into an operation (negative ids) are the operation's.
    for (TestRelationship* relationship : m_made) {
        // IsAlive skips relationships deleted elsewhere. A negative id marks one erased into an
        // operation, which then owns it.
        if (TestRelationship::IsAlive(relationship) && relationship->GetId() >= 0)
            delete relationship;
    }
}

template <class Component>
IEntityIterator* TestComponentOf<Component>::CreateIterator()
{
    return new VectorIterator(members);
}

template <class Component>
bool TestComponentOf<Component>::Contains(const CEntity* entity) const
{
    return std::find(members.begin(), members.end(), entity) != members.end();
}

template <class Component>
void TestComponentOf<Component>::Add(CEntity* entity)
{
    members.push_back(entity);
    entity->SetParent(this);
}

template <class Component>
bool TestComponentOf<Component>::Remove(CEntity* entity)
{
    auto found = std::find(members.begin(), members.end(), entity);
    if (found == members.end())
        return false;
    members.erase(found);
    entity->SetParent(nullptr);
    return true;
}

template <class Component>
CEntity* TestComponentOf<Component>::GetAt(int index) const
{
    // An index outside 0 to count-1 gives null.
    return index >= 0 && index < GetCount() ? members[static_cast<size_t>(index)] : nullptr;
}

template <class Component>
bool TestComponentOf<Component>::EraseEntity(CEntity* entity)
{
    // The entity's relationships go first. Its removal is recorded only if the component held it
    // and an operation is recording, and then it is erased.
    relationships.RemoveRelationshipsOf(entity);
    const bool held = Remove(entity);
    if (CUndoOperation* operation = RecordingOperation(); held && operation)
        operation->RemoveElement(entity, this);
    entity->Erase();
    return held;
}

template <class Component>
CEntity* TestComponentOf<Component>::AddEntity(CEntity* entity)
{
    // The addition is recorded before the member is added.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(entity, this);
    Add(entity);
    return entity;
}

template <class Component>
bool TestComponentOf<Component>::RemoveEntity(CEntity* entity)
{
    const bool held = Remove(entity);
    if (CUndoOperation* operation = RecordingOperation(); held && operation)
        operation->RemoveElement(entity, this);
    return held;
}

template <class Component>
void TestComponentOf<Component>::EraseRelationship(CEntity* relationship)
{
    // Only a relationship the map actually held is erased.
    if (relationship && relationships.Remove(relationship))
        relationship->Erase();
}

template <class Component>
TestRelationship* TestComponentOf<Component>::Relate(CEntity* driving, CEntity* driven)
{
    auto* relationship = new TestRelationship(driving, driven);
    // m_made lets the destructor find what this component made.
    m_made.push_back(relationship);
    relationships.Add(relationship);
    return relationship;
}

// Explicit instantiations for the two aliases the header declares.
template class TestComponentOf<CComponent>;
template class TestComponentOf<CComponentDefinition>;
