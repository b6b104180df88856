#include "topology/CompactPtrArray.h"

#include <algorithm>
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
    if (other.m_count == 0) {
        m_count = 0;
        return *this;
    }
    if (m_capacity < other.m_count) {
        FreeSlots();
        MakeSlots(other.m_capacity);
        m_capacity = other.m_capacity;
    }
    std::copy_n(other.Slots(), other.m_count, Slots());
    m_count = other.m_count;
    return *this;
}

void CCompactPtrArray::FreeSlots()
{
    if (m_capacity > 1)
        delete[] m_slots.items;
    m_slots.items = nullptr;
}

void CCompactPtrArray::MakeSlots(int n)
{
    if (n == 1)
        m_slots.single = nullptr;
    else
        m_slots.items = new CObject*[static_cast<size_t>(n)];
}

int CCompactPtrArray::Find(const CObject* item) const
{
    CObject* const* items = Slots();
    for (int i = 0; i < m_count; ++i) {
        if (items[i] == item)
            return i;
    }
    return -1;
}

void CCompactPtrArray::SetCapacity(int n)
{
    n = std::clamp(n, 0, kMaxCount);
    if (n == 0) {
        FreeSlots();
        m_count = 0;
        m_capacity = 0;
        return;
    }
    if (n == m_capacity)
        return;
    const int kept = std::min<int>(m_count, n);
    CObject* first = kept > 0 ? Slots()[0] : nullptr;
    CObject** items = n == 1 ? nullptr : new CObject*[static_cast<size_t>(n)];
    if (items)
        std::copy_n(Slots(), kept, items);
    FreeSlots();
    if (items)
        m_slots.items = items;
    else
        m_slots.single = first;
    m_count = static_cast<uint16_t>(kept);
    m_capacity = static_cast<uint16_t>(n);
}

void CCompactPtrArray::Reserve(int n)
{
    n = std::min(n, kMaxCount);
    if (m_capacity >= n)
        return;
    // The step follows the count, not the capacity.
    const int step = std::clamp(m_count / 8, 4, 1024);
    SetCapacity(std::max(m_capacity + step, n));
}

bool CCompactPtrArray::Append(CObject* item)
{
    if (IsFull())
        return false;
    Reserve(m_count + 1);
    Slots()[m_count++] = item;
    return true;
}

bool CCompactPtrArray::Remove(const CObject* item)
{
    const int index = Find(item);
    if (index < 0)
        return false;
    CObject** items = Slots();
    std::copy(items + index + 1, items + m_count, items + index);
    --m_count;
    return true;
}

void CCompactPtrArray::Compact()
{
    CObject** items = Slots();
    CObject** end = std::remove(items, items + m_count, nullptr);
    m_count = static_cast<uint16_t>(end - items);
}

void CCompactPtrArray::Swap(CCompactPtrArray& other)
{
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_slots, other.m_slots);
}

void CCompactPtrArray::CheckStoredCount(int64_t count)
{
    if (count < 0 || count > kMaxCount)
        AfxThrowArchiveException(CArchiveException::genericException);
}
