/*
 * Reads and writes an attribute's 32-bit value word after its entity record, and keeps the holder
 * count that decides when the attribute erases itself; copies take the value but start with no
 * holder, and CloneAttribute hands a copy to the open undo operation before giving it an id.
 */
#include "database/Attribute.h"

#include <utility>

#include "database/ArchiveSchema.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CAttribute, CEntity, VERSIONABLE_SCHEMA | 0)

void CAttribute::Serialize(CArchive& ar)
{
    // A load always reads the word, but a store to a format older than 4000 writes the entity
    // record alone.
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ar >> m_value;
        else if (IsSaveFormat4000OrLater())
            ar << m_value;
    });
}

CEntity* CAttribute::CreateCopy() const
{
    return new CAttribute(*this);
}

void CAttribute::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    // With another class on the other side, only the entity part is swapped.
    if (auto* attribute = As<CAttribute>(&other)) {
        std::swap(m_value, attribute->m_value);
        std::swap(m_refCount, attribute->m_refCount);
    }
}

int CAttribute::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CAttribute), map, [&] { return CEntity::CheckValidity(level, map); }, [] { return 0; });
}

void CAttribute::SetValueWord(uint32_t value)
{
    if (value == m_value)
        return;
    MarkChanged();
    m_value = value;
}

int CAttribute::AddRef()
{
    MarkChanged();
    return ++m_refCount;
}

int CAttribute::Release()
{
    MarkChanged();
    // The count never goes below zero, so a release at count 0 still erases the attribute and
    // returns 0.
    if (m_refCount > 0)
        --m_refCount;
    if (m_refCount > 0)
        return m_refCount;
    Erase();
    return 0;
}

CAttribute* CAttribute::Clone() const
{
    CEntity* copy = CreateCopy();
    auto* attribute = As<CAttribute>(copy);
    if (!attribute)
        delete copy;
    return attribute;
}

CAttribute* CloneAttribute(const CAttribute& attribute)
{
    CAttribute* clone = attribute.Clone();
    if (!clone)
        return nullptr;
    // The clone is reported to the recording operation before it takes the next id.
    if (CUndoOperation* operation = RecordingOperation())
        operation->EntityCreated(clone);
    clone->TakeNextId();
    return clone;
}
