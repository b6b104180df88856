#pragma once
// CEntity: the base of every object of a model (geometry, components, materials, layers,
// styles, scenes, fonts, attributes, and the managers that hold them). It gives each object
// an id, a parent in the ownership tree, an optional container of attribute dictionaries, the
// hook through which every change is recorded for undo and announced ("EntityChanged" with
// the entity as payload), the erase protocol, the walk that collects what must go with an
// entity, and the base of every self-check.
//
// Ids: labels for messages and validity reports, taken from a process-wide counter starting at 1
// (reset when a model is cleared); 0 for copies; negative while the entity is erased inside an
// open operation, which then owns it. They are 27-bit: past kMaxId the counter starts again at 1,
// so two entities of one long session may share an id, which nothing relies on. Outside undo
// recording an erased entity deletes itself.
//
// The entity owns its attribute container: deleting the entity frees the container and what it
// holds. Undo copies share the original's container without owning it, and an entity erased
// inside an open operation hands its container to the operation with itself. Few of a model's
// millions of entities have one, so the holders live in a process-wide table beside the
// entities, and an entity only notes whether it has an entry there. Links that the classes below
// rarely set (SideLink) live in another such table.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "database/EntitySlabs.h"
#include "database/EntityTypes.h"
#include "database/OwnedPart.h"
#include "database/Validity.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

namespace orbisk::geometry {
class CTransform3d;
}
class CAttribute;
class CAttributeContainer;
class CEntitySet;
class CUndoOperation;
class IModelContext;

class CEntity : public CObject {
    DECLARE_SERIAL(CEntity)
public:
    static constexpr int kEntityType = kEntityEntity;

    // Event kinds of OnReferencedEntityEvent and NotifyReferencers; the geometry classes add
    // kinds of their own.
    enum { kEventErased = 2 };
    // Kinds of HandleEntityEvent.
    enum { kHandleChange = 1, kHandleErase = 2 };
    // The links that GetSideLink keeps beside the entities.
    enum class SideLink : uint32_t { kLayer, kBackMaterial, kCount };

    // Inside an open operation (recording on) the entity is reported as created before it
    // takes its id, while only this part of it exists.
    CEntity();
    // Shares the attribute container; id 0, no parent; tells no operation. Undo copies are
    // made this way.
    CEntity(const CEntity& other);
    CEntity& operator=(const CEntity&) = delete;
    // Frees the attribute container the entity owns. An entity kept in the current model's
    // dropped-object pool leaves it.
    ~CEntity() override;

    // Reading branches on the schema of CEntity in the file: 1 one ignored 32-bit value, 0 and 2
    // nothing, 3 and later an object reference to the attribute container.
    void Serialize(CArchive& ar) override;

    // Erases the attribute container, calls OnErase, tells the referrers (kEventErased), then
    // hands the entity to the open operation, or, with undo recording off, deletes it. With
    // recording on but no open operation the entity stays as it is. Overrides do their own
    // part first and end with this one.
    virtual void Erase();
    virtual CUndoOperation* GetUndoOperation() const;
    // Gathers what must be copied, moved or erased with the entity: what it drives through
    // relationships, what refers to it and its attributes. False when the set already holds it
    // or it is being collected further up the walk.
    virtual bool CollectWithDependents(CEntitySet& set);
    virtual void Transform(const orbisk::geometry::CTransform3d& transform);
    // A snapshot for undo made by the copy constructor, or null for classes without one.
    virtual CEntity* CreateCopy() const;
    // Exchanges the state with another entity of the same class.
    virtual void SwapContents(CEntity& other);
    virtual CString GetClassName() const;
    // The class name without a leading "C".
    virtual CString GetTypeName() const;
    virtual IModelContext* GetModel() const;
    virtual CEntity* GetParent() const;
    // The nearest ancestor that is a component (entity type 2 or 4), or null.
    virtual CEntity* GetParentComponent() const;
    // Called on an entity that refers to `entity` when that one reports an event.
    virtual void OnReferencedEntityEvent(int kind, CEntity* entity, void* data);
    virtual void HandleEntityEvent(int kind);
    virtual void OnChange();
    virtual void OnErase();
    // level: ValidityLevel; map may be null.
    virtual int CheckValidity(int level, CCheckedObjectMap* map);
    virtual bool IsDrawingElement() const;
    virtual int GetEntityType() const;
    // For entities that link to one another without owning (topology rings, vertex lists,
    // curves): cuts every link between this entity and the others in both directions without
    // erasing anything, so that each can afterwards be freed on its own. A failed record and the
    // dropped-object pool do this before they free such entities, whose stored links may be
    // inconsistent in a damaged file. Other entities have no such links: nothing.
    virtual void CutLinks() {}
    // The curve the entity runs along (an edge's), which follows it into every new parent; null
    // for entities that run along none.
    virtual CEntity* GetCurve() const { return nullptr; }

    // The largest id; its negation is the smallest.
    static constexpr int32_t kMaxId = (1 << 26) - 1;
    int32_t GetId() const { return m_id; }
    void TakeNextId();
    // Returns the new id.
    int32_t NegateId();
    static void ResetIdCounter();
    // The id the next entity takes; out of 1 to kMaxId it is 1. For tests of the wrap.
    static void SetNextId(int32_t id);

    // Returns the entity's type code. An edge's curve (and so on while the object reached is an
    // edge) takes the same non-null parent. An entity that gets a parent leaves the current
    // model's dropped-object pool: the parent owns it now. A null parent leaves an entity in the
    // pool there.
    int SetParent(CEntity* parent);
    // The entity on the given one's parent chain (the given one included) whose parent is this
    // entity's parent; null when the chain ends first.
    CEntity* FindSiblingAncestor(CEntity* entity) const;
    // The entity is this one's parent or a parent of that. Readers ask it before adopting, so
    // that no entity becomes its own ancestor.
    bool HasAncestor(const CEntity* entity) const;

    // Called by every setter before it changes a persistent member: records the change in the
    // open operation (with a snapshot when keepCopy), then posts "EntityChanged" unless the
    // current model's notifications are suspended.
    void MarkChanged(bool keepCopy = true);
    // Only the post.
    void NotifyChanged();

    // The relationship entities, from the relationship map of every enclosing component, in
    // which this entity drives (respectively is driven); returns the number appended.
    int GetRelationshipsAsDriver(std::vector<CEntity*>& relationships) const;
    int GetRelationshipsAsDriven(std::vector<CEntity*>& relationships) const;
    void RemoveRelationshipsOf();
    void ReplaceInRelationships(CEntity* other);

    // The current model's back-reference index; nothing without a current model.
    void AddBackReference(CEntity* referrer);
    void RemoveBackReference(CEntity* referrer);
    void NotifyReferencers(int kind, void* data);

    CAttributeContainer* GetAttributeContainer() const;
    // Creates the container on first use (with a change notice).
    void AddAttributeDictionary(CAttribute* attribute);
    // Copies of the other's attributes, or with share the same attribute objects.
    void CopyAttributesFrom(const CEntity& other, bool share);
    // The first attribute of that entity type, or null.
    CAttribute* FindAttribute(int type) const;

    // True only at kValidityFix, after completing the report's open line with " - fixed\n"; at
    // the other levels the open line is ended.
    static bool ShouldFix(int level);

protected:
    // The check of every class below CEntity: the switch, the map, the class test, the base
    // class's check, then the class's own checks; a non-zero result is stored for the entity.
    // An exception becomes result 3.
    template <class BaseCheck, class OwnCheck>
    int CheckAsClass(const CRuntimeClass* runtimeClass, CCheckedObjectMap* map, BaseCheck baseCheck,
                     OwnCheck ownCheck);
    // Runs a record's reading or writing. When reading throws, undo puts right what the failed
    // record did that deleting the entity would not (objects it took over from earlier records,
    // uses it counted), and the attribute container read so far is discarded, so that an entity
    // read in place keeps no part of the failed record; then the error goes on.
    template <class Body, class Undo>
    void SerializeGuarded(CArchive& ar, Body body, Undo undo);
    template <class Body>
    void SerializeGuarded(CArchive& ar, Body body)
    {
        SerializeGuarded(ar, body, [] {});
    }
    // True while the entity reads its attribute container: a reference back to it from inside
    // that container would make the ownership circular.
    static bool IsReadingAttributeContainer(const CEntity* entity);

    // Three bits of the entity's word that the classes below keep flags in, so that a model's
    // millions of vertices, edges, uses, loops and faces need no word of their own for them.
    // CDrawingElement owns kClassBit0; the classes below it and the other entity classes use
    // the rest. Copies and swaps leave them to the class that owns them.
    enum : uint32_t { kClassBit0 = 1, kClassBit1 = 2, kClassBit2 = 4 };
    bool GetClassBit(uint32_t bit) const { return (m_classBits & bit) != 0; }
    void SetClassBit(uint32_t bit, bool on) { m_classBits = on ? m_classBits | bit : m_classBits & ~bit; }
    uint32_t GetClassBits() const { return m_classBits; }
    void SetClassBits(uint32_t bits, uint32_t mask) { m_classBits = (m_classBits & ~mask) | (bits & mask); }

    // Links that few entities of a class hold, so that the millions without one keep no word for
    // it: a drawing element's layer other than the default, a face's back material. Each class
    // names its own; copies and swaps leave them to the class that owns them, and the entry goes
    // with the entity.
    CEntity* GetSideLink(SideLink link) const
    {
        return m_hasSideLinks ? FindSideLink(link) : nullptr;
    }
    // Null drops the link; the entity's entry goes with its last link.
    void SetSideLink(SideLink link, CEntity* entity);

private:
    int ReportCheckFailure(CCheckedObjectMap* map);
    void DiscardAttributeContainer();
    void ReadAttributeContainer(CArchive& ar);
    // The holder of the attribute container in the table, null when the entity has no entry.
    COwnedPart<CAttributeContainer>* FindAttributePart() const;
    // The entry, made empty when there is none.
    COwnedPart<CAttributeContainer>& MakeAttributePart();
    // The entry goes, freeing a container it owns; nothing without one.
    void DropAttributePart();
    // An entry that holds no container goes.
    void DropEmptyAttributePart();
    // Sets a non-null parent, after leaving the pool.
    void TakeParent(CEntity* parent);
    CEntity* FindSideLink(SideLink link) const;
    void DropSideLinks();

    // Where the dropped-object pool that keeps the entity has it (1 + its place), 0 when none:
    // a reader keeps and releases millions of entities, and this spares a lookup for each. Only
    // an entity without a parent is kept, so the place shares the parent's word.
    friend class CDroppedObjectPool;
    static constexpr uint32_t kMaxDroppedPlace = CSlabRefOrPlace<CEntity>::kMaxPlace;
    uint32_t GetDroppedPlace() const { return m_parent.GetPlace(); }
    // The entity must have no parent; 0 leaves it with none.
    void SetDroppedPlace(uint32_t place) { m_parent.SetPlace(place); }
    // The parent, without what the classes below derive from their neighbours.
    CEntity* GetOwnParent() const { return m_parent.Get(); }

    // A model holds millions of entities: the id and the bits share one word, the parent (or
    // the pool place) the other, and the fields of the classes below start right after them.
    int32_t m_id : 27 = 0;
    // The entity has an entry in the attribute container table, in the side link table.
    uint32_t m_hasAttributes : 1 = 0;
    uint32_t m_hasSideLinks : 1 = 0;
    uint32_t m_classBits : 3 = 0;
    CSlabRefOrPlace<CEntity> m_parent;
};

// True for an entity (checked as such) of that entity type.
inline bool IsEntityOfType(const CEntity* entity, int type)
{
    return entity && entity->IsKindOf(RUNTIME_CLASS(CEntity)) && entity->GetEntityType() == type;
}

// Asking an entity for its class by its type code: Is<CFace>(entity) holds for a face, and so
// does Is<CDrawingElement>, as the tree of codes (kEntityTypeBases) says; As<T> hands the entity
// out as a T, or null. Both take null. They answer as the run-time type would for every class
// that states a code of its own (kEntityType, checked against its base class with
// IsEntityClassOf after the class), whose objects all answer it. A class that shares its base's
// code (the component axes) states none that Is accepts and is asked by its run-time type, as
// are objects not yet known to be entities (what an archive hands out, interfaces).
template <class T>
bool Is(const CEntity* entity)
{
    static_assert(std::is_base_of_v<CEntity, T>, "Is<T> asks for entity classes");
    if constexpr (std::is_same_v<T, CEntity>) {
        return entity != nullptr;
    } else {
        static_assert(T::kEntityType >= 0, "the class has no type code of its own");
        return entity && IsEntityTypeOf(entity->GetEntityType(), T::kEntityType);
    }
}

template <class T>
T* As(CEntity* entity)
{
    return Is<T>(entity) ? static_cast<T*>(entity) : nullptr;
}

template <class T>
const T* As(const CEntity* entity)
{
    return Is<T>(entity) ? static_cast<const T*>(entity) : nullptr;
}

// T states a code of its own, whose base in the tree of codes is Base's code. Each entity class
// asserts it with its direct base, so that the tree and the classes cannot part.
template <class T, class Base>
inline constexpr bool IsEntityClassOf = std::is_base_of_v<Base, T> && !std::is_same_v<T, Base> &&
                                        GetEntityBaseType(T::kEntityType) == Base::kEntityType;

template <class Body, class Undo>
void CEntity::SerializeGuarded(CArchive& ar, Body body, Undo undo)
{
    try {
        body();
    } catch (...) {
        if (ar.IsLoading()) {
            undo();
            DiscardAttributeContainer();
        }
        throw;
    }
}

template <class BaseCheck, class OwnCheck>
int CEntity::CheckAsClass(const CRuntimeClass* runtimeClass, CCheckedObjectMap* map, BaseCheck baseCheck,
                          OwnCheck ownCheck)
{
    if (!AreValidityChecksEnabled())
        return 0;
    try {
        int result = 0;
        if (FindValidity(this, map, result))
            return result;
        if (!IsKindOf(runtimeClass)) {
            AppendValidityMessage("Entity %s should be a %s but it is not\n",
                                  DescribeEntity(this).GetString(),
                                  CString(runtimeClass->m_lpszClassName).GetString());
            return RecordValidity(this, 3, map);
        }
        if ((result = baseCheck()) != 0)
            return RecordValidity(this, result, map);
        result = ownCheck();
        return result == 0 ? 0 : RecordValidity(this, result, map);
    } catch (...) {
        return ReportCheckFailure(map);
    }
}
