#pragma once
// CCompactPtrArray: the small growable list of object pointers that vertices (their edges),
// faces (their loops) and attribute containers keep for their children. It owns the slots, not
// the objects. Items keep their insertion order; removal closes the gap.
//
// Count and capacity are 16-bit: one array holds at most 65,535 items. An append beyond that is
// refused (false), and a count read from a file beyond it raises the archive exception
// (CheckStoredCount) before anything is allocated for it.
//
// Growth: a reserve that needs room grows by count / 8, at least 4 and at most 1,024 slots.
//
// A capacity of one keeps its slot inside the array itself: most faces have one loop, and a
// model has millions of faces. Larger capacities keep count, capacity and the slots (32-bit
// links, CSlabRef) in one block, so that the array itself is one word: a small block from the
// current model's slabs (CEntitySlabs::AllocateEntityBlock), else from the heap.

#include <cstdint>

#include "database/EntitySlabs.h"

class CObject;

class CCompactPtrArray {
public:
    static constexpr int kMaxCount = 0xFFFF;

    CCompactPtrArray() = default;
    ~CCompactPtrArray();
    CCompactPtrArray(const CCompactPtrArray& other);
    CCompactPtrArray& operator=(const CCompactPtrArray& other);

    int GetCount() const { return IsInline() ? static_cast<int>((m_bits & kInlineCountBit) >> 1) : HeapCount(); }
    int GetCapacity() const { return IsInline() ? 1 : m_bits == 0 ? 0 : Block()->capacity; }
    bool IsEmpty() const { return GetCount() == 0; }
    bool IsFull() const { return GetCount() == kMaxCount; }
    // The caller keeps the index below the count.
    CObject* GetAt(int index) const
    {
        return IsInline() ? reinterpret_cast<CObject*>(m_bits & ~kTagBits) : SlotsOf(Block())[index].Get();
    }
    void SetAt(int index, CObject* item);
    bool Contains(const CObject* item) const { return Find(item) >= 0; }
    // The first index holding the item, or -1.
    int Find(const CObject* item) const;

    // n = 0 frees the slots. Otherwise exactly n slots (n at most kMaxCount) keeping the first
    // min(count, n) items; n equal to the capacity changes nothing.
    void SetCapacity(int n);
    // Grows by the rule above when the capacity is below n (n at most kMaxCount).
    void Reserve(int n);
    // False, and nothing stored, when the array already holds kMaxCount items.
    bool Append(CObject* item)
    {
        // A vertex lists its edges one by one as a file is read: mostly into room it has.
        if (m_bits != 0 && !IsInline()) {
            SlotBlock* block = Block();
            if (block->count < block->capacity) {
                SlotsOf(block)[block->count++] = item;
                return true;
            }
        }
        return AppendGrowing(item);
    }
    // Removes the first item equal to item, moving the later ones down; false when absent.
    bool Remove(const CObject* item);
    // Keeps the slots.
    void RemoveAll() { SetCount(0); }
    // Drops the null items, keeping the order of the others; the slots stay.
    void Compact();
    // Exchanges count, capacity and slots.
    void Swap(CCompactPtrArray& other);

    // Raises the archive's genericException for a stored count no array can hold.
    static void CheckStoredCount(int64_t count);

private:
    using Slot = CSlabRef<CObject>;
    // Capacity 2 and more: this header, then the slots.
    struct SlotBlock {
        uint16_t count;
        uint16_t capacity;
    };
    static constexpr size_t kSlotsOffset =
        sizeof(SlotBlock) > alignof(Slot) ? sizeof(SlotBlock) : alignof(Slot);
    static Slot* SlotsOf(SlotBlock* block)
    {
        return reinterpret_cast<Slot*>(reinterpret_cast<char*>(block) + kSlotsOffset);
    }
    // A capacity of one: the item's pointer (entities are 8-byte aligned) with these bits.
    static constexpr uintptr_t kInlineBit = 1;
    static constexpr uintptr_t kInlineCountBit = 2;
    static constexpr uintptr_t kTagBits = 7;

    bool IsInline() const { return (m_bits & kInlineBit) != 0; }
    SlotBlock* Block() const { return reinterpret_cast<SlotBlock*>(m_bits); }
    int HeapCount() const { return m_bits == 0 ? 0 : Block()->count; }
    void SetCount(int count);
    bool AppendGrowing(CObject* item);
    static SlotBlock* NewBlock(int capacity);
    // Frees the slots on the heap; the array is then empty with no capacity.
    void FreeSlots();

    // 0: no capacity; kInlineBit set: one slot inside; otherwise the SlotBlock.
    uintptr_t m_bits = 0;
};
