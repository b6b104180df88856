#pragma once
// CAttributeContainer: an entity's attributes, in insertion order. Each attribute held counts
// once in its reference count. The count is 16-bit: at most 65,535 attributes.
//
// The array grows, when an addition needs more room, to the larger of the needed size and
// capacity + step, the step being 4 below 32 attributes, count / 8 below 8,200 and 1,024
// beyond.
//
// Memory: most containers hold one attribute (a textured face's coordinates, on each of a
// terrain's faces), so a lone attribute is held in the container itself, with no array and a
// capacity of 0; the array, which keeps the count and capacity in front of the slots, is made
// when a second one comes. The container is then one word beside the entity's. Containers are
// made from the current model's slab for them, so that neither a block header nor a heap
// address's number is paid for each (an attribute's parent link names the container in 32 bits).

#include <cstddef>
#include <cstdint>

#include "database/Entity.h"

class CAttribute;

class CAttributeContainer : public CEntity {
    DECLARE_SERIAL(CAttributeContainer)
public:
    static constexpr int kMaxCount = 0xFFFF;

    static void* operator new(size_t size)
    {
        return CEntitySlabs::AllocateEntity(kEntityAttributeContainer, size);
    }
    static void operator delete(void* block) { CEntitySlabs::FreeEntity(block); }

    CAttributeContainer() = default;
    // The same attributes in the same order; reference counts are not touched (an undo
    // snapshot of the list).
    CAttributeContainer(const CAttributeContainer& other);
    // Frees the array only: snapshots hold the pointers without counting.
    ~CAttributeContainer() override;

    // After the entity record, object references to the attributes ended by a null one.
    // Writing (save formats 4000 to 8000) stores the persistent attributes only.
    void Serialize(CArchive& ar) override;
    // Releases every attribute, then the entity's erase.
    void Erase() override;
    bool CollectWithDependents(CEntitySet& set) override;
    CEntity* CreateCopy() const override;
    void SwapContents(CEntity& other) override;
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityAttributeContainer;
    int GetEntityType() const override { return kEntityType; }
    // Every attribute's Release in order, then an empty array; no change notice. An attribute
    // that other holders keep alive no longer has this container as its parent.
    virtual void ReleaseAll();

    // Marks the container changed, appends, becomes the attribute's parent and adds a
    // reference. False, nothing done, for null or when the container is full.
    bool Add(CAttribute* attribute);
    // Nothing when the attribute is not held. A removed attribute that still has holders
    // loses this container as its parent.
    void Remove(CAttribute* attribute);

    int GetCount() const
    {
        return (m_bits & kLoneBit) != 0 ? 1 : m_bits != 0 ? GetArray()->count : 0;
    }
    // The slots of the array; 0 while there is none (a lone attribute needs none).
    int GetCapacity() const { return HasArray() ? GetArray()->capacity : 0; }
    // Null outside 0 to count - 1.
    CAttribute* GetAt(int index) const;
    // The first attribute of the entity type, or null.
    CAttribute* FindByType(int type) const;
    // The first attribute of the entity type that has the name, or null.
    CAttribute* FindNamed(int type, const CString& name) const;

private:
    bool Append(CAttribute* attribute);
    // Releases an attribute taken out of the array; one that lives on forgets this container.
    void ReleaseHeld(CAttribute* attribute);
    void Resize(int capacity);
    void ReadAttributes(CArchive& ar);
    void WriteAttributes(CArchive& ar) const;
    // The attribute at a place below the count.
    CAttribute* At(int index) const
    {
        return (m_bits & kLoneBit) != 0 ? reinterpret_cast<CAttribute*>(m_bits & ~kLoneBit)
                                        : SlotsOf(GetArray())[index];
    }
    // Takes the last attribute out (the count must not be 0).
    CAttribute* TakeLast();

    // This header, then the slots.
    struct Array {
        uint16_t count;
        uint16_t capacity;
    };
    static constexpr size_t kSlotsOffset = alignof(CAttribute*);
    static_assert(sizeof(Array) <= kSlotsOffset);
    static CAttribute** SlotsOf(Array* array)
    {
        return reinterpret_cast<CAttribute**>(reinterpret_cast<char*>(array) + kSlotsOffset);
    }
    // Empty, with the slots null.
    static Array* NewArray(int capacity);
    Array* GetArray() const { return reinterpret_cast<Array*>(m_bits); }
    bool HasArray() const { return m_bits != 0 && (m_bits & kLoneBit) == 0; }

    // The lone attribute's pointer (attributes are 8-byte aligned) with this bit set.
    static constexpr uintptr_t kLoneBit = 1;
    // 0: nothing and no array; kLoneBit set: one attribute and no array; otherwise the Array.
    uintptr_t m_bits = 0;
};
static_assert(IsEntityClassOf<CAttributeContainer, CEntity>);
