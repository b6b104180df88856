#include "database/ArchiveReading.h"

#include "database/CurrentModel.h"
#include "database/DroppedObjectPool.h"
#include "database/Entity.h"
#include "database/EntityDisposal.h"
#include "database/IModelContext.h"
#include "platform/mfc/Archive.h"

int32_t ReadItemCount(CArchive& ar, uint32_t bytesPerItem)
{
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::genericException);
    ar.CheckBytesLeft(static_cast<uint64_t>(count) * bytesPerItem);
    return count;
}

CObject* ReadObjectReference(CArchive& ar, const CRuntimeClass* expectedClass, bool& madeHere)
{
    // Only a new object takes a number: a back reference names one that has it already.
    const uint32_t objectsBefore = ar.GetLoadCount();
    CObject* object = ar.ReadObject(expectedClass);
    madeHere = object && ar.GetLoadCount() != objectsBefore;
    return object;
}

void KeepUnownedObject(CObject* object)
{
    if (IModelContext* model = GetCurrentModel()) {
        model->GetDroppedObjects().Keep(object);
        return;
    }
    CDroppedObjectPool alone;
    alone.Keep(object);
}

void KeepUntilAdopted(CEntity* entity)
{
    IModelContext* model = GetCurrentModel();
    if (!entity || !model)
        return;
    // Records name what they keep here more often than they bring it (the second use of an
    // edge): the pool's answer comes before the entity's parent is looked up.
    CDroppedObjectPool& pool = model->GetDroppedObjects();
    if (!pool.Contains(entity) && !entity->GetParent())
        pool.Keep(entity);
}

void NoteTakenOver(const CEntity* entity)
{
    IModelContext* model = GetCurrentModel();
    if (!entity || !model)
        return;
    CDroppedObjectPool& pool = model->GetDroppedObjects();
    if (!pool.IsEmpty())
        pool.Release(entity);
}

CRecordAdoptions::CRecordAdoptions(const CEntity& container, Remove remove, Noted noted)
    : m_container(container), m_remove(std::move(remove)), m_noted(std::move(noted))
{}

CRecordAdoptions::~CRecordAdoptions()
{
    for (size_t i = m_madeHere.size(); i-- > 0;) {
        CEntity* entity = m_noted ? m_noted(i) : m_adopted[i];
        const bool madeHere = m_madeHere[i];
        m_remove(entity);
        if (entity->GetParent() == &m_container)
            entity->SetParent(nullptr);
        if (madeHere)
            DeleteUnrecorded(entity);
        else
            KeepUntilAdopted(entity);
    }
}
