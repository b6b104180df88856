/*
 * Keeps the array's whole state in the one word m_bits, which is zero for no capacity, a tagged
 * item pointer for a capacity of one, or the address of a slot block. Resizing goes through
 * SetCapacity, which either copies raw slots between blocks or rebuilds through GetAt and SetAt
 * into a temporary array and swaps it in. Reserve and AppendGrowing only choose the size. Copying,
 * removal and compaction use GetCount, GetAt, SetAt and SetCount, so they serve both layouts
 * alike.
 */
#include "topology/CompactPtrArray.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/mfc/ArchiveException.h"

CCompactPtrArray::~CCompactPtrArray()
{
    FreeSlots();
}

CCompactPtrArray::CCompactPtrArray(const CCompactPtrArray& other)
{
    *this = other;
}

CCompactPtrArray& CCompactPtrArray::operator=(const CCompactPtrArray& other)
{
    if (this == &other)
        return *this;
    const int count = other.GetCount();
    if (count == 0) {
        SetCount(0);
        return *this;
    }
    // A copy reuses the slots it has when there are enough. Otherwise FreeSlots runs first, so
    // SetCapacity starts from no capacity and copies none of the old items. The new capacity is
    // the other's, which is never below its count.
    if (GetCapacity() < count) {
        FreeSlots();
        SetCapacity(other.GetCapacity());
    }
    SetCount(count);
    for (int i = 0; i < count; ++i)
        SetAt(i, other.GetAt(i));
    return *this;
}

CCompactPtrArray::SlotBlock* CCompactPtrArray::NewBlock(int capacity)
{
    // One allocation holds the header at the start and the slots from kSlotsOffset on; each slot
    // is constructed in place and the count starts at 0.
    void* memory = CEntitySlabs::AllocateEntityBlock(kSlotsOffset + sizeof(Slot) * static_cast<size_t>(capacity));
    auto* block = new (memory) SlotBlock{0, static_cast<uint16_t>(capacity)};
    Slot* slots = SlotsOf(block);
    for (int i = 0; i < capacity; ++i)
        new (slots + i) Slot();
    return block;
}

void CCompactPtrArray::FreeSlots()
{
    // An inline or empty array owns no memory, so only a block is freed.
    if (m_bits != 0 && !IsInline())
        CEntitySlabs::FreeEntity(Block());
    m_bits = 0;
}

void CCompactPtrArray::SetCount(int count)
{
    if (IsInline()) {
        // The inline slot records its count as one bit, and any count above 0 sets it, so the
        // caller keeps the count within the capacity; with no capacity the count stays 0.
        m_bits = (m_bits & ~kInlineCountBit) | (count > 0 ? kInlineCountBit : 0);
        return;
    }
    if (m_bits != 0)
        Block()->count = static_cast<uint16_t>(count);
}

void CCompactPtrArray::SetAt(int index, CObject* item)
{
    if (IsInline()) {
        // The index is not read: the one slot takes the new pointer, whose low tag bits must be
        // clear, while the inline and count bits are kept.
        m_bits = reinterpret_cast<uintptr_t>(item) | (m_bits & (kInlineBit | kInlineCountBit));
        return;
    }
    SlotsOf(Block())[index] = item;
}

int CCompactPtrArray::Find(const CObject* item) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (GetAt(i) == item)
            return i;
    }
    return -1;
}

void CCompactPtrArray::SetCapacity(int n)
{
    n = std::clamp(n, 0, kMaxCount);
    if (n == 0) {
        FreeSlots();
        return;
    }
    if (n == GetCapacity())
        return;
    const int kept = std::min(GetCount(), n);
    // Example: a block of 4 full slots grown to 8 copies the 4 slots and sets the count to 4
    // before the old block is freed.
    if (n > 1 && !IsInline()) {
        // From no slots or a block to a block the links move as they are, without being decoded
        // and encoded.
        SlotBlock* block = NewBlock(n);
        if (kept > 0) {
            std::memcpy(SlotsOf(block), SlotsOf(Block()), sizeof(Slot) * static_cast<size_t>(kept));
            block->count = static_cast<uint16_t>(kept);
        }
        FreeSlots();
        m_bits = reinterpret_cast<uintptr_t>(block);
        return;
    }
    // Into or out of the inline slot, the items go through GetAt and SetAt on a temporary array;
    // after Swap, that array's destructor frees the old block.
    CCompactPtrArray grown;
    grown.m_bits = n == 1 ? kInlineBit : reinterpret_cast<uintptr_t>(NewBlock(n));
    grown.SetCount(kept);
    for (int i = 0; i < kept; ++i)
        grown.SetAt(i, GetAt(i));
    Swap(grown);
}

void CCompactPtrArray::Reserve(int n)
{
    n = std::min(n, kMaxCount);
    const int capacity = GetCapacity();
    if (capacity >= n)
        return;
    // The step follows the count, not the capacity.
    const int step = std::clamp(GetCount() / 8, 4, 1024);
    SetCapacity(std::max(capacity + step, n));
}

bool CCompactPtrArray::AppendGrowing(CObject* item)
{
    if (IsFull())
        return false;
    const int count = GetCount();
    // Reserve may replace the block, so it runs before the slot is written.
    Reserve(count + 1);
    SetCount(count + 1);
    SetAt(count, item);
    return true;
}

bool CCompactPtrArray::Remove(const CObject* item)
{
    const int index = Find(item);
    if (index < 0)
        return false;
    const int count = GetCount();
    for (int i = index + 1; i < count; ++i)
        SetAt(i - 1, GetAt(i));
    SetCount(count - 1);
    return true;
}

void CCompactPtrArray::Compact()
{
    const int count = GetCount();
    int kept = 0;
    // kept never passes i, so an item is written only over a slot already read.
    for (int i = 0; i < count; ++i) {
        if (CObject* item = GetAt(i))
            SetAt(kept++, item);
    }
    SetCount(kept);
}

void CCompactPtrArray::Swap(CCompactPtrArray& other)
{
    std::swap(m_bits, other.m_bits);
}

void CCompactPtrArray::CheckStoredCount(int64_t count)
{
    if (count < 0 || count > kMaxCount)
        AfxThrowArchiveException(CArchiveException::genericException);
}
