/*
 * Keeps a container's attributes in a single word: 0 when empty, an attribute pointer tagged with
 * kLoneBit for one, or otherwise a pointer to a heap block with a count and capacity header
 * followed by the slots. Add, ReadAttributes and Remove keep each attribute's holder count and
 * parent in step with that storage, and ReleaseHeld is the one place that gives a holding back.
 * The slot array is created only when a second attribute arrives and grows by a step that widens
 * with the count.
 */
#include "database/AttributeContainer.h"

#include <algorithm>
#include <utility>

#include "database/ArchiveSchema.h"
#include "database/Attribute.h"

IMPLEMENT_SERIAL(CAttributeContainer, CEntity, VERSIONABLE_SCHEMA | 0)

// A terrain has a container on each face: the entity's words and one of its own.
static_assert(ZPH_ENTITIES_FROM_HEAP || sizeof(CAttributeContainer) == 24);

CAttributeContainer::CAttributeContainer(const CAttributeContainer& other) : CEntity(other)
{
    // A lone attribute needs no array in the copy either.
    const int count = other.GetCount();
    if (count == 1) {
        // A single attribute is copied as the same tagged word.
        m_bits = reinterpret_cast<uintptr_t>(other.At(0)) | kLoneBit;
    } else if (count > 1) {
        Array* array = NewArray(count);
        // The copy's array is sized exactly to the count, so its capacity equals its count.
        std::copy_n(SlotsOf(other.GetArray()), count, SlotsOf(array));
        array->count = static_cast<uint16_t>(count);
        m_bits = reinterpret_cast<uintptr_t>(array);
    }
}

CAttributeContainer::~CAttributeContainer()
{
    if (HasArray())
        ::operator delete(GetArray());
}

CAttributeContainer::Array* CAttributeContainer::NewArray(int capacity)
{
    // One allocation holds the header and the slots, the slots starting at kSlotsOffset.
    auto* array = static_cast<Array*>(
        ::operator new(kSlotsOffset + sizeof(CAttribute*) * static_cast<size_t>(capacity)));
    array->count = 0;
    array->capacity = static_cast<uint16_t>(capacity);
    std::fill_n(SlotsOf(array), capacity, nullptr);
    return array;
}

CAttribute* CAttributeContainer::TakeLast()
{
    // Needs a count above zero: with no array, the lone attribute is taken and the word becomes
    // empty.
    if (!HasArray()) {
        CAttribute* attribute = At(0);
        m_bits = 0;
        return attribute;
    }
    Array* array = GetArray();
    // The emptied slot is nulled, so only the first count slots ever hold attributes.
    CAttribute*& slot = SlotsOf(array)[--array->count];
    return std::exchange(slot, nullptr);
}

void CAttributeContainer::Serialize(CArchive& ar)
{
    SerializeGuarded(
        ar,
        [&] {
            CEntity::Serialize(ar);
            if (ar.IsLoading())
                ReadAttributes(ar);
            else if (IsSaveFormat4000OrLater())
                WriteAttributes(ar);
        },
        // The attributes read so far are given back (erased when new).
        [&] {
            // Undoes a failed read from the last attribute back; ReleaseHeld erases any whose
            // count drops to zero.
            while (GetCount() > 0)
                ReleaseHeld(TakeLast());
        });
}

void CAttributeContainer::ReadAttributes(CArchive& ar)
{
    // An existing array keeps its capacity for the attributes about to be read; only its count is
    // reset.
    if (HasArray())
        GetArray()->count = 0;
    else
        m_bits = 0;
    // The list ends at a null reference, the terminator that WriteAttributes always writes.
    for (;;) {
        CAttribute* attribute = nullptr;
        ar >> attribute;
        if (!attribute)
            return;
        // An attribute whose own record is still being read would end up owning this container.
        if (IsReadingAttributeContainer(attribute))
            AfxThrowArchiveException(CArchiveException::genericException);
        if (!Append(attribute)) {
            // Full: the count would wrap. Give back the attribute (erased when new).
            attribute->AddRef();
            attribute->Release();
            AfxThrowArchiveException(CArchiveException::genericException);
        }
        attribute->AddRef();
        attribute->SetParent(this);
    }
}

void CAttributeContainer::WriteAttributes(CArchive& ar) const
{
    for (int i = 0, count = GetCount(); i < count; ++i) {
        // Attributes that report themselves not persistent are left out of the stream.
        if (At(i)->IsPersistent())
            ar << static_cast<const CObject*>(At(i));
    }
    ar << static_cast<const CObject*>(nullptr);
}

void CAttributeContainer::Erase()
{
    // Attributes are given back before the entity itself is erased.
    ReleaseAll();
    CEntity::Erase();
}

bool CAttributeContainer::CollectWithDependents(CEntitySet& set)
{
    if (!CEntity::CollectWithDependents(set))
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        if (CAttribute* attribute = At(i))
            attribute->CollectWithDependents(set);
    }
    return true;
}

CEntity* CAttributeContainer::CreateCopy() const
{
    return new CAttributeContainer(*this);
}

void CAttributeContainer::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    if (auto* container = As<CAttributeContainer>(&other)) {
        std::swap(m_bits, container->m_bits);
    }
}

int CAttributeContainer::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CAttributeContainer), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            int result = 0;
            // Slots are checked from the last; the first null or wrong-class slot ends the check
            // with 3.
            for (int i = GetCount() - 1; i >= 0; --i) {
                CAttribute* attribute = At(i);
                if (!attribute || !attribute->IsKindOf(RUNTIME_CLASS(CAttribute))) {
                    AppendValidityMessage("Attribute %d for %s is not valid\n", i,
                                          DescribeEntity(this).GetString());
                    RecordValidity(attribute, 3, map);
                    return 3;
                }
                // Without a map only the class check is made, and the result stays 0.
                if (!map)
                    continue;
                const int attributeResult = attribute->CheckValidity(level, map);
                // A result of 2 or more stops the scan; smaller results are kept as the maximum.
                if (attributeResult >= 2)
                    return attributeResult;
                result = std::max(result, attributeResult);
            }
            return result;
        });
}

void CAttributeContainer::ReleaseAll()
{
    // Taken out first: a release may reach this container again.
    const uintptr_t bits = std::exchange(m_bits, 0);
    // The tag bit tells the lone attribute apart from an array pointer.
    if ((bits & kLoneBit) != 0) {
        ReleaseHeld(reinterpret_cast<CAttribute*>(bits & ~kLoneBit));
        return;
    }
    auto* array = reinterpret_cast<Array*>(bits);
    if (!array)
        return;
    for (int i = 0; i < array->count; ++i)
        ReleaseHeld(SlotsOf(array)[i]);
    ::operator delete(array);
}

bool CAttributeContainer::Add(CAttribute* attribute)
{
    // Null or a full container is refused with no change; the attribute is parented and counted
    // only after it is stored.
    if (!attribute || GetCount() == kMaxCount)
        return false;
    MarkChanged();
    Append(attribute);
    attribute->SetParent(this);
    attribute->AddRef();
    return true;
}

void CAttributeContainer::Remove(CAttribute* attribute)
{
    if (!attribute)
        return;
    // Without an array, only the lone attribute itself can be removed.
    if (!HasArray()) {
        if (m_bits == 0 || At(0) != attribute)
            return;
        MarkChanged();
        m_bits = 0;
        ReleaseHeld(attribute);
        return;
    }
    Array* array = GetArray();
    CAttribute** end = SlotsOf(array) + array->count;
    CAttribute** found = std::find(SlotsOf(array), end, attribute);
    if (found == end)
        return;
    MarkChanged();
    // Later slots shift down one place to keep their order, and the freed last slot is nulled.
    std::move(found + 1, end, found);
    SlotsOf(array)[--array->count] = nullptr;
    ReleaseHeld(attribute);
}

void CAttributeContainer::ReleaseHeld(CAttribute* attribute)
{
    // When the count reaches 0, Release has already erased the attribute; a survivor loses this
    // container as parent only if it was still its parent.
    if (attribute->Release() > 0 && attribute->GetParent() == this)
        attribute->SetParent(nullptr);
}

CAttribute* CAttributeContainer::GetAt(int index) const
{
    // An index out of range gives null rather than reading past the count.
    return index >= 0 && index < GetCount() ? At(index) : nullptr;
}

CAttribute* CAttributeContainer::FindByType(int type) const
{
    for (int i = 0, count = GetCount(); i < count; ++i) {
        // Returns the first match in storage order.
        if (At(i)->GetEntityType() == type)
            return At(i);
    }
    return nullptr;
}

CAttribute* CAttributeContainer::FindNamed(int type, const CString& name) const
{
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (At(i)->GetEntityType() == type && At(i)->HasName(name))
            return At(i);
    }
    return nullptr;
}

bool CAttributeContainer::Append(CAttribute* attribute)
{
    const int count = GetCount();
    if (count == kMaxCount)
        return false;
    // The first attribute goes into the container's own word; the second needs the array.
    if (m_bits == 0) {
        m_bits = reinterpret_cast<uintptr_t>(attribute) | kLoneBit;
        return true;
    }
    const int capacity = GetCapacity();
    if (count >= capacity) {
        // Growth steps by 4 below 32, by an eighth up to 8200 and by 1024 after that, capped at
        // kMaxCount: a full array of 40 grows to 45, and one of 100 grows to 112.
        const int step = count < 32 ? 4 : count < 8200 ? count / 8 : 1024;
        Resize(std::min(std::max(count + 1, capacity + step), kMaxCount));
    }
    Array* array = GetArray();
    SlotsOf(array)[array->count++] = attribute;
    return true;
}

void CAttributeContainer::Resize(int capacity)
{
    // Only ever to a capacity of 2 or more that holds the count.
    const int count = GetCount();
    Array* array = NewArray(capacity);
    // At reads both the tagged lone word and an array, so this step also turns a lone attribute
    // into the first array.
    for (int i = 0; i < count; ++i)
        SlotsOf(array)[i] = At(i);
    array->count = static_cast<uint16_t>(count);
    // The old array is freed only after its slots are copied; a lone attribute had no array to
    // free.
    if (HasArray())
        ::operator delete(GetArray());
    m_bits = reinterpret_cast<uintptr_t>(array);
}
