/*
 * Keeps one component's relationships as a vector of pointers and is the parent of each one it
 * lists. Reading an archive adopts relationships, with a rollback if the record fails. Add and
 * Remove keep the parent links and invalidate the display of a driving drawing element.
 * AddRelationship and RemoveRelationshipsOf also report the change to the open undo operation.
 * Lookups by end go through CollectWhere, and the destructor deletes the entries whose parent is
 * still this map.
 */
#include "database/RelationshipMap.h"

#include <algorithm>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/DrawingElement.h"
#include "database/EntityDisposal.h"
#include "database/Relationship.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CRelationshipMap, CEntity, VERSIONABLE_SCHEMA | 0)

namespace {

// Gives null when there is no driving entity or it is not a drawing element, so callers invalidate
// displays only for drawing elements.
CDrawingElement* DrivingElement(const CRelationship& relationship)
{
    CEntity* driving = relationship.GetDriving();
    return driving && driving->IsDrawingElement() ? static_cast<CDrawingElement*>(driving) : nullptr;
}

// End is a member-function pointer, GetDriving or GetDriven. Matches are appended without clearing
// out, so two calls can fill one vector, and the return value counts only this call's matches.
template <class End>
int CollectWhere(const std::vector<CRelationship*>& relationships, const CEntity* entity, End end,
                 std::vector<CEntity*>& out)
{
    int count = 0;
    for (CRelationship* relationship : relationships) {
        if ((relationship->*end)() == entity) {
            out.push_back(relationship);
            ++count;
        }
    }
    return count;
}

}  // namespace

void CRelationshipMap::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        ReadRelationships(ar);
        return;
    }
    // The count goes out as 32 bits before the references, the same order ReadRelationships reads
    // them in.
    ar << static_cast<int32_t>(m_relationships.size());
    for (const CRelationship* relationship : m_relationships)
        ar << static_cast<const CObject*>(relationship);
}

CRelationshipMap::~CRelationshipMap()
{
    // The member is emptied before anything is deleted, so anything reached during a deletion sees
    // an empty list rather than one being walked.
    const std::vector<CRelationship*> relationships = std::exchange(m_relationships, {});
    for (CRelationship* relationship : relationships) {
        // An entry that another parent has taken over is left to that parent.
        if (relationship && relationship->GetParent() == this)
            DeleteUnrecorded(relationship);
    }
}

void CRelationshipMap::ReadRelationships(CArchive& ar)
{
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    m_relationships.clear();
    m_relationships.reserve(static_cast<size_t>(count));
    // Until Keep is called, a failed record takes each noted relationship back out of the list. It
    // searches from the back, where the relationship was appended.
    CRecordAdoptions adopted(*this,
                             [&](CEntity* relationship) { EraseLast(m_relationships, relationship); });
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CRelationship* relationship = ReadReference<CRelationship>(ar, madeHere);
        if (!relationship)
            continue;
        // The map owns what it keeps, so that a model read from a file frees its relationships;
        // one that another map holds already stays there.
        const bool held = relationship->GetParent() && relationship->GetParent() != this;
        // A relationship whose two ends are the same entity, or one another map already holds, is
        // not listed. If this read created it, it goes to KeepUnownedObject; otherwise it is left
        // as it is.
        if (relationship->GetDriving() != relationship->GetDriven() && !held) {
            m_relationships.push_back(relationship);
            relationship->SetParent(this);
            adopted.Note(relationship, madeHere);
        } else if (madeHere) {
            KeepUnownedObject(relationship);
        }
    }
    // Commits the adoptions; past this point a later failure no longer removes them.
    adopted.Keep();
}

bool CRelationshipMap::Contains(const CEntity* entity) const
{
    return std::find(m_relationships.begin(), m_relationships.end(), entity) != m_relationships.end();
}

void CRelationshipMap::Add(CEntity* entity)
{
    if (!entity)
        return;
    // The cast is unchecked, so callers must pass a CRelationship.
    auto* relationship = static_cast<CRelationship*>(entity);
    m_relationships.push_back(relationship);
    relationship->SetParent(this);
    if (CDrawingElement* driving = DrivingElement(*relationship))
        driving->InvalidateDisplay();
}

bool CRelationshipMap::Remove(CEntity* entity)
{
    auto found = std::find(m_relationships.begin(), m_relationships.end(), entity);
    if (found == m_relationships.end())
        return false;
    CRelationship* relationship = *found;
    m_relationships.erase(found);
    relationship->SetParent(nullptr);
    // The relationship is out of the list and unparented whether or not the display is
    // invalidated, and the result is true in both cases.
    if (RecordingOperation() && !WasCreatedAndErased(relationship)) {
        if (CDrawingElement* driving = DrivingElement(*relationship))
            driving->InvalidateDisplay();
    }
    return true;
}

CEntity* CRelationshipMap::GetAt(int index) const
{
    // An index out of range gives null instead of reading past the vector.
    return index >= 0 && index < GetCount() ? m_relationships[static_cast<size_t>(index)] : nullptr;
}

IEntityIterator* CRelationshipMap::CreateIterator()
{
    return new CContainerIterator(*this);
}

bool CRelationshipMap::AddRelationship(CRelationship* relationship)
{
    // Duplicates are matched by both pointers in order. With (A,B) held, adding another (A,B)
    // returns false, but (B,A) is added.
    const bool held =
        std::any_of(m_relationships.begin(), m_relationships.end(), [&](const CRelationship* other) {
            return other->GetDriving() == relationship->GetDriving() &&
                   other->GetDriven() == relationship->GetDriven();
        });
    if (held)
        return false;
    // The addition is recorded before Add, and only when an operation is recording.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(relationship, this);
    Add(relationship);
    return true;
}

int CRelationshipMap::GetRelationshipsAsDriver(const CEntity* entity,
                                               std::vector<CEntity*>& relationships) const
{
    return CollectWhere(m_relationships, entity, &CRelationship::GetDriving, relationships);
}

int CRelationshipMap::GetRelationshipsAsDriven(const CEntity* entity,
                                               std::vector<CEntity*>& relationships) const
{
    return CollectWhere(m_relationships, entity, &CRelationship::GetDriven, relationships);
}

void CRelationshipMap::RemoveRelationshipsOf(const CEntity* entity)
{
    std::vector<CEntity*> collected;
    GetRelationshipsAsDriver(entity, collected);
    GetRelationshipsAsDriven(entity, collected);
    for (CEntity* relationship : collected) {
        // A relationship of the entity with itself is collected twice: only the first removal
        // erases it.
        if (!Remove(relationship))
            continue;
        // The removal is recorded after the entry has left the list, and the relationship is
        // erased only after that.
        if (CUndoOperation* operation = RecordingOperation())
            operation->RemoveElement(relationship, this);
        relationship->Erase();
    }
}

void CRelationshipMap::ReplaceEntity(const CEntity* oldEntity, CEntity* newEntity)
{
    // The driving ends are replaced in one pass and the driven ends in a second. A relationship
    // with both ends equal to the old entity therefore gets two change notices.
    for (CRelationship* relationship : m_relationships) {
        if (relationship->GetDriving() == oldEntity)
            relationship->SetDriving(newEntity);
    }
    for (CRelationship* relationship : m_relationships) {
        if (relationship->GetDriven() == oldEntity)
            relationship->SetDriven(newEntity);
    }
}

void CRelationshipMap::EraseRelationships(bool forget)
{
    // Erasing may delete: walk a copy.
    const std::vector<CRelationship*> relationships = m_relationships;
    // Without forget the erased relationships stay listed, and their parent link is left
    // untouched.
    if (forget)
        m_relationships.clear();
    for (CRelationship* relationship : relationships)
        relationship->Erase();
}

int CRelationshipMap::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CRelationshipMap), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckRelationships(level, map); });
}

int CRelationshipMap::CheckRelationships(int level, CCheckedObjectMap* map)
{
    // Walks from the last entry to the first. A null or wrongly typed entry stops the walk with
    // result 3, and a relationship result of 2 or more also stops it. A result of 1 is remembered
    // and returned at the end if nothing worse turns up. With no map, only the type of each entry
    // is checked.
    int remembered = 0;
    for (int i = GetCount() - 1; i >= 0; --i) {
        CRelationship* relationship = m_relationships[static_cast<size_t>(i)];
        if (!relationship || !relationship->IsKindOf(RUNTIME_CLASS(CRelationship))) {
            AppendValidityMessage("Relationship %d for %s is not valid\n", i,
                                  DescribeEntity(this).GetString());
            return RecordValidity(relationship, 3, map);
        }
        if (!map)
            continue;
        const int result = relationship->CheckValidity(level, nullptr);
        if (result >= 2)
            return RecordValidity(relationship, result, map);
        if (result == 1)
            remembered = 1;
    }
    return remembered;
}
