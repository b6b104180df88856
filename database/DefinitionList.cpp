/*
 * Keeps the model's component definitions in one vector whose entries name the list as their
 * parent, and reads, writes, purges and checks them. Reading replaces the vector: the old entries
 * are detached and kept, and each new one is noted with CRecordAdoptions, which commits them at
 * the end. Writing may reorder the entries innermost first through OrderDefinitions. Removal goes
 * through Remove, which posts the removal notice and clears the parent; the removal is then
 * recorded in any recording undo operation before the erase. Erasing the list runs EraseUnused,
 * which erases definitions without instances in passes and cuts cycles when a pass stalls, with
 * m_erasingUnused set so that ReleaseErasedDefinition leaves those entries listed.
 */
#include "database/DefinitionList.h"

#include <algorithm>
#include <cwctype>
#include <unordered_set>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ComponentNotification.h"
#include "database/DrawingElement.h"
#include "database/IComponent.h"
#include "database/IComponentDefinition.h"
#include "database/IComponentInstance.h"
#include "database/IInstancePath.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"
#include "support/FlagScope.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CDefinitionList, CEntity, VERSIONABLE_SCHEMA | 0)

namespace {

// Kinds passed to PostComponentNotification: 0 when a definition joins the list, 1 when it leaves.
enum { kNotificationAdded = 0, kNotificationRemoved = 1 };

// Both tests must pass: the type number alone does not give access to names and instances through
// IComponentDefinition.
bool IsDefinition(const CEntity* entity)
{
    return IsEntityOfType(entity, kEntityComponentDefinition) && AsComponentDefinition(entity);
}

// These helpers answer 0, null or an empty name for an entity that is not a definition, so loops
// over its instances do nothing.
int InstanceCount(const CEntity* definition)
{
    const IComponentDefinition* asDefinition = AsComponentDefinition(definition);
    return asDefinition ? asDefinition->GetInstanceCount() : 0;
}

CDrawingElement* InstanceAt(const CEntity* definition, int index)
{
    const IComponentDefinition* asDefinition = AsComponentDefinition(definition);
    return asDefinition ? asDefinition->GetInstanceAt(index) : nullptr;
}

CString NameOf(const CEntity* definition)
{
    const IComponentDefinition* asDefinition = AsComponentDefinition(definition);
    return asDefinition ? asDefinition->GetName() : CString();
}

// Lower-cased copy used as the name index key, so index lookups ignore case.
std::wstring Folded(const CString& name)
{
    std::wstring folded(name.GetString());
    orbisk::utils::ToLowerInPlace(folded);
    return folded;
}

// The stem that numbered candidates extend: a trailing "#" and digits are dropped when the text
// after the last "#" is empty or starts with a digit, and a "#" exists past the first character.
std::wstring NameStem(const std::wstring& name)
{
    // The search starts at index 1, so a name whose only '#' is its first character (#5) is kept
    // whole.
    if (name.find(L'#', 1) == std::wstring::npos)
        return name;
    // Only the text after the last '#' decides. Box#top has tail "top" and is kept; Box#3 and Box#
    // go on to be trimmed.
    const std::wstring tail = name.substr(name.rfind(L'#') + 1);
    if (!tail.empty() && !std::iswdigit(static_cast<wint_t>(tail.front())))
        return name;
    std::wstring stem = name;
    // Trims trailing digits, then trailing '#' characters: Box#3 gives Box# and then Box, and
    // Box##3 gives Box. For Box#12a the last character is not a digit, so nothing is trimmed and
    // the name comes back whole.
    stem.erase(stem.find_last_not_of(L"0123456789") + 1);
    stem.erase(stem.find_last_not_of(L'#') + 1);
    return stem;
}

// Empties the name index at the end of a check, however it ends.
class CNameIndexScope {
public:
    // The destructor also runs on early returns and exceptions, so the index lives only while
    // CheckDefinitions runs.
    explicit CNameIndexScope(CDefinitionList& list) : m_list(list) { m_list.RebuildNameIndex(); }
    ~CNameIndexScope() { m_list.ClearNameIndex(); }
    CNameIndexScope(const CNameIndexScope&) = delete;
    CNameIndexScope& operator=(const CNameIndexScope&) = delete;

private:
    CDefinitionList& m_list;
};

}  // namespace

void CDefinitionList::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadDefinitions(ar);
    else
        WriteDefinitions(ar);
}

void CDefinitionList::ReadDefinitions(CArchive& ar)
{
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    // The list is replaced. Definitions listed before may still have instances: they stay alive
    // until the model goes, unless a list takes them again.
    for (CEntity* definition : std::exchange(m_definitions, {})) {
        // An old entry whose parent is some other object keeps that parent; only entries still
        // naming this list are detached.
        if (definition->GetParent() == this)
            definition->SetParent(nullptr);
        KeepUntilAdopted(definition);
    }
    // This callback is how CRecordAdoptions takes a noted definition back out of m_definitions; it
    // removes the last occurrence.
    CRecordAdoptions adopted(*this, [&](CEntity* definition) { EraseLast(m_definitions, definition); });
    for (int32_t i = 0; i < count; ++i) {
        // madeHere tells whether this read created the object rather than resolving a reference to
        // one already read. Only objects created here are handed to KeepUnownedObject when they
        // are refused.
        bool madeHere = false;
        // Any class that is a definition (entity type 4) is taken; anything else is badClass.
        CObject* object = ReadObjectReference(ar, nullptr, madeHere);
        if (!object)
            continue;
        auto* definition = dynamic_cast<CEntity*>(object);
        if (!IsDefinition(definition)) {
            // A freshly made object that is refused has no owner, so it goes to KeepUnownedObject
            // before the throw.
            if (madeHere)
                KeepUnownedObject(object);
            AfxThrowArchiveException(CArchiveException::badClass);
        }
        // Listed twice in the record: every definition listed so far names this list as its
        // parent, which answers without a search through a list as long as the file allows.
        if (definition->GetParent() == this)
            continue;
        // A definition listed by another list stays there: two lists would each free it.
        if (definition->GetParent()) {
            if (madeHere)
                KeepUnownedObject(definition);
            continue;
        }
        // A definition that holds this list would become its own ancestor: every walk up the
        // parents would loop, and freeing it would free the list from inside itself. One whose
        // record is still being read may hold this list once it is whole.
        if (HasAncestor(definition) || ar.IsStillReading(definition))
            AfxThrowArchiveException(CArchiveException::badClass);
        m_definitions.push_back(definition);
        definition->SetParent(this);
        adopted.Note(definition, madeHere);
    }
    // Keep is reached only when every item was read without an exception.
    adopted.Keep();
}

void CDefinitionList::WriteDefinitions(CArchive& ar) const
{
    CEntity* parent = GetParent();
    std::vector<CEntity*> ordered;
    // Ordering needs the parent component as the root of OrderDefinitions. Either way, ordered is
    // a separate vector, so writing leaves m_definitions as it was.
    if (m_orderOnWrite && parent && IsComponentType(parent->GetEntityType()))
        OrderDefinitions(parent, ordered);
    else
        ordered = m_definitions;
    ar << static_cast<int32_t>(ordered.size());
    for (const CEntity* definition : ordered)
        ar << static_cast<const CObject*>(definition);
}

void CDefinitionList::Erase()
{
    EraseUnused(false);
    CEntity::Erase();
}

bool CDefinitionList::Contains(const CEntity* entity) const
{
    // IsDefinition is tested first, so a non-definition answers false without the linear search.
    return IsDefinition(entity) &&
           std::find(m_definitions.begin(), m_definitions.end(), entity) != m_definitions.end();
}

void CDefinitionList::Add(CEntity* entity)
{
    if (!IsDefinition(entity) || Contains(entity))
        return;
    entity->SetParent(this);
    m_definitions.push_back(entity);
    PostComponentNotification(kNotificationAdded, entity, nullptr);
}

bool CDefinitionList::Remove(CEntity* entity)
{
    if (!Contains(entity))
        return false;
    // Only the first occurrence is erased. Add and reading keep at most one of each.
    m_definitions.erase(std::find(m_definitions.begin(), m_definitions.end(), entity));
    // The notice is posted while the definition still names the list as its parent; the parent is
    // cleared after it.
    PostComponentNotification(kNotificationRemoved, entity, nullptr);
    entity->SetParent(nullptr);
    return true;
}

CEntity* CDefinitionList::GetAt(int index) const
{
    // An index out of range, negative ones included, gives null.
    return index >= 0 && index < GetCount() ? m_definitions[static_cast<size_t>(index)] : nullptr;
}

IEntityIterator* CDefinitionList::CreateIterator()
{
    // A new iterator is allocated on each call, and the caller has to free it.
    return new CContainerIterator(*this);
}

void CDefinitionList::AddDefinition(CEntity* definition, bool refreshInstances)
{
    // The addition is recorded before Add, even when Add then ignores a duplicate or a
    // non-definition.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(definition, this);
    Add(definition);
    if (!refreshInstances || !GetModel() || !IsDefinition(definition))
        return;
    // InstanceCount is read again on each turn, so an OnChange that adds or drops instances
    // changes how far the loop runs.
    for (int i = 0; i < InstanceCount(definition); ++i) {
        if (CDrawingElement* instance = InstanceAt(definition, i))
            instance->OnChange();
    }
}

bool CDefinitionList::IsNameUnique(const CString& name, const CEntity* except) const
{
    // Linear scan with CompareNoCase. Passing except lets a definition that is being renamed
    // ignore its own current name.
    return std::none_of(m_definitions.begin(), m_definitions.end(), [&](const CEntity* definition) {
        return definition != except &&
               orbisk::utils::CompareNoCase(NameOf(definition).GetString(), name.GetString()) == 0;
    });
}

template <class IsFree>
CString CDefinitionList::MakeUniqueNameWith(const CString& name, bool force, IsFree isFree) const
{
    // force skips the name itself and goes straight to numbered candidates, even when the name is
    // free.
    if (!force && isFree(name))
        return name;
    const std::wstring stem = NameStem(name.GetString());
    // Counts up from 1 with no upper bound and stops at the first candidate isFree accepts.
    // Example: for Box#3 with Box#3 and Box#1 taken, the stem is Box; Box#1 is refused and Box#2
    // is returned.
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format(L"%s#%d", stem.c_str(), n);
        if (isFree(candidate))
            return candidate;
    }
}

CString CDefinitionList::MakeUniqueName(const CString& name, bool force, const CEntity* except) const
{
    // Uses the linear IsNameUnique. MakeUniqueNameIndexed uses the index instead, which only knows
    // what RebuildNameIndex last stored.
    return MakeUniqueNameWith(name, force,
                              [&](const CString& candidate) { return IsNameUnique(candidate, except); });
}

void CDefinitionList::RebuildNameIndex()
{
    // Non-definitions are skipped, and names that fold to the same text collapse into one entry,
    // since m_nameIndex is a set.
    m_nameIndex.clear();
    for (const CEntity* definition : m_definitions) {
        if (IsDefinition(definition))
            m_nameIndex.insert(Folded(NameOf(definition)));
    }
}

void CDefinitionList::ClearNameIndex()
{
    m_nameIndex.clear();
}

bool CDefinitionList::IsNameFree(const CString& name) const
{
    // Answers true for every name while the index is empty, that is, outside CheckDefinitions.
    return !m_nameIndex.contains(Folded(name));
}

CString CDefinitionList::MakeUniqueNameIndexed(const CString& name, bool force) const
{
    // Candidates are not added to the index, so two calls in a row can give the same name.
    return MakeUniqueNameWith(name, force, [&](const CString& candidate) { return IsNameFree(candidate); });
}

bool CDefinitionList::RemoveAndErase(CEntity* definition)
{
    // Nothing is recorded or erased for an entity the list does not hold.
    if (!Remove(definition))
        return false;
    // The removal is recorded after Remove and before Erase, so the operation receives the
    // definition once it is out of the list.
    if (CUndoOperation* operation = RecordingOperation())
        operation->RemoveElement(definition, this);
    definition->Erase();
    return true;
}

void CDefinitionList::ReleaseErasedDefinition(CEntity* definition)
{
    // While EraseUnused runs, this early return leaves the entry in place: EraseUnused walks
    // m_definitions with a range-for, and taking an entry out during that walk would invalidate
    // its iterator.
    if (m_erasingUnused || !Remove(definition))
        return;
    if (CUndoOperation* operation = RecordingOperation())
        operation->RemoveElement(definition, this);
}

void CDefinitionList::EraseDefinitionAndInstances(CEntity* definition)
{
    if (!IsDefinition(definition))
        return;
    // Instances go from the last to the first, so the lower indices stay valid when an erase takes
    // an instance off the definition's list.
    for (int i = InstanceCount(definition) - 1; i >= 0; --i) {
        if (CDrawingElement* instance = InstanceAt(definition, i))
            instance->EraseFrom(instance->GetParent());
    }
    RemoveAndErase(definition);
}

void CDefinitionList::PurgeUnused(bool onlyMarked)
{
    // Passes repeat until one erases nothing, since an erase can change the instance counts of
    // other definitions.
    for (bool erased = true; erased;) {
        erased = false;
        for (size_t i = 0; i < m_definitions.size();) {
            CEntity* definition = m_definitions[i];
            const IComponentDefinition* asDefinition = AsComponentDefinition(definition);
            // With onlyMarked, definitions without the purge mark, and those that do not answer
            // IComponentDefinition, are kept.
            const bool keep = InstanceCount(definition) > 0 ||
                              (onlyMarked && !(asDefinition && asDefinition->IsPurgeMarked()));
            // A successful RemoveAndErase shifts the next entry into slot i, so i stays put. A
            // failed removal steps on, so the loop cannot spin on one entry.
            if (keep || !RemoveAndErase(definition)) {
                ++i;
                continue;
            }
            erased = true;
        }
    }
}

void CDefinitionList::PurgeUnusedExcept(const IInstancePath& path)
{
    // Collects the definition of each instance on the path; entries that are not component
    // instances are skipped.
    std::unordered_set<const CEntity*> onPath;
    for (int i = 0; i < path.GetSize(); ++i) {
        if (const auto* instance = dynamic_cast<const IComponentInstance*>(path.GetInstance(i)))
            onPath.insert(instance->GetDefinition());
    }
    // Goes backwards by index because an erase removes the entry and shifts the later ones. Unlike
    // PurgeUnused, this makes a single pass.
    for (int i = GetCount() - 1; i >= 0; --i) {
        CEntity* definition = m_definitions[static_cast<size_t>(i)];
        if (InstanceCount(definition) == 0 && !onPath.contains(definition))
            EraseDefinitionAndInstances(definition);
    }
}

void CDefinitionList::RemoveEmptyDefinitions(const IInstancePath& path)
{
    std::unordered_set<const CEntity*> onPath;
    for (int i = 0; i < path.GetSize(); ++i) {
        if (const auto* instance = dynamic_cast<const IComponentInstance*>(path.GetInstance(i)))
            onPath.insert(instance->GetDefinition());
    }
    for (int i = GetCount() - 1; i >= 0; --i) {
        CEntity* definition = GetAt(i);
        // Only definitions that are also entity containers are tested for emptiness; the others
        // stay.
        const auto* contents = dynamic_cast<const IEntityContainer*>(definition);
        if (contents && contents->IsEmpty() && !onPath.contains(definition))
            EraseDefinitionAndInstances(definition);
    }
}

void CDefinitionList::EraseUnused(bool forgetAll)
{
    for (CEntity* definition : m_definitions)
        PostComponentNotification(kNotificationRemoved, definition, nullptr);
    // Erased definitions may be deleted already: they are never looked at again.
    std::unordered_set<const CEntity*> erased;
    CFlagScope erasing(m_erasingUnused);
    for (bool erasedAny = true; erasedAny;) {
        erasedAny = false;
        // Erased definitions stay in m_definitions while the flag is set, so the erased set is
        // what skips them in later passes.
        for (CEntity* definition : m_definitions) {
            if (erased.contains(definition) || InstanceCount(definition) > 0)
                continue;
            erased.insert(definition);
            definition->Erase();
            erasedAny = true;
        }
        // Definitions that place each other in a cycle keep one another's instances alive for
        // ever: once nothing outside them holds them, their instances go first.
        if (!erasedAny)
            erasedAny = CutUnheldCycles(erased);
    }
    // Without forgetAll, the erased entries stay listed.
    if (forgetAll)
        RemoveAll();
}

bool CDefinitionList::CutUnheldCycles(const std::unordered_set<const CEntity*>& erased)
{
    std::unordered_set<const CEntity*> left;
    for (CEntity* definition : m_definitions)
        if (!erased.contains(definition))
            left.insert(definition);
    if (left.empty())
        return false;
    // Held: a definition with an instance in a component that is not one of those left, or in
    // one that is held itself.
    std::unordered_set<const CEntity*> held;
    // Grows held until a full sweep adds nothing. A definition is held when one of its instances
    // sits in a component outside left, such as the root or an erased one, or in a held one.
    // Example: if A places B, B places A, and nothing else places either, neither joins held, and
    // both have their instances cut.
    for (bool grew = true; grew;) {
        grew = false;
        for (const CEntity* definition : left) {
            if (held.contains(definition))
                continue;
            for (int i = 0; i < InstanceCount(definition); ++i) {
                const CDrawingElement* instance = InstanceAt(definition, i);
                // An instance without a parent component never makes its definition held.
                const CEntity* parent = instance ? instance->GetParentComponent() : nullptr;
                if (parent && (!left.contains(parent) || held.contains(parent))) {
                    held.insert(definition);
                    grew = true;
                    break;
                }
            }
        }
    }
    bool cut = false;
    for (CEntity* definition : m_definitions) {
        if (!left.contains(definition) || held.contains(definition))
            continue;
        // Erases instances from the last one until none remain. The loop stops when an erase fails
        // or the count does not drop, so it cannot spin.
        while (InstanceCount(definition) > 0) {
            CDrawingElement* instance = InstanceAt(definition, InstanceCount(definition) - 1);
            const int before = InstanceCount(definition);
            if (!instance || !instance->EraseFrom(instance->GetParentComponent()) ||
                InstanceCount(definition) >= before)
                break;
            cut = true;
        }
    }
    // True makes EraseUnused run another pass, in which the cut definitions have no instances
    // left.
    return cut;
}

// The root component is placed first; then, pass by pass, every definition all of whose
// instances lie in placed components (one without instances at once), in list order. The result
// is the reverse order of placement. Definitions never placed (instances in components that the
// root does not reach, or a cycle) follow at the end in list order, so that none is lost.
bool CDefinitionList::AllParentsIn(const std::vector<CEntity*>& entities, const CEntity* definition)
{
    // A non-definition passes, since it has no instances to check.
    const IComponentDefinition* placed = AsComponentDefinition(definition);
    if (!placed)
        return true;
    for (int i = 0; i < placed->GetInstanceCount(); ++i) {
        const CDrawingElement* instance = placed->GetInstanceAt(i);
        CEntity* holder = instance ? instance->GetParent() : nullptr;
        // Uses GetParent, where OrderDefinitions uses GetParentComponent. Holders that are not
        // components are ignored.
        if (AsComponent(holder) && std::find(entities.begin(), entities.end(), holder) == entities.end())
            return false;
    }
    return true;
}

void CDefinitionList::OrderDefinitions(CEntity* rootComponent, std::vector<CEntity*>& ordered) const
{
    // Seeding the set with the root makes instances placed directly in the root count as placed.
    std::unordered_set<const CEntity*> placed{rootComponent};
    std::vector<CEntity*> placement;
    for (bool placedAny = true; placedAny;) {
        std::vector<CEntity*> collected;
        // A pass collects everything that is ready before placing any of it, so readiness depends
        // only on earlier passes, and each pass keeps list order.
        for (CEntity* definition : m_definitions) {
            if (placed.contains(definition))
                continue;
            bool ready = true;
            // A definition with no instances is ready at once. An instance without a parent
            // component keeps its definition from ever being ready.
            for (int i = 0; ready && i < InstanceCount(definition); ++i) {
                const CDrawingElement* instance = InstanceAt(definition, i);
                ready = instance && placed.contains(instance->GetParentComponent());
            }
            if (ready)
                collected.push_back(definition);
        }
        for (CEntity* definition : collected) {
            placed.insert(definition);
            placement.push_back(definition);
        }
        placedAny = !collected.empty();
    }
    // Reversed, so the last placed, the most deeply nested, comes first. Example: the root places
    // A and A places B; pass 1 places A, pass 2 places B, and the output is B, A.
    ordered.assign(placement.rbegin(), placement.rend());
    for (CEntity* definition : m_definitions) {
        if (!placed.contains(definition))
            ordered.push_back(definition);
    }
}

int CDefinitionList::CheckValidity(int level, CCheckedObjectMap* map)
{
    // CheckAsClass receives the base-class check and the list's own check as callbacks.
    return CheckAsClass(
        RUNTIME_CLASS(CDefinitionList), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckDefinitions(level, map); });
}

int CDefinitionList::CheckDefinitions(int level, CCheckedObjectMap* map)
{
    CNameIndexScope index(*this);
    int remembered = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CEntity* definition = m_definitions[static_cast<size_t>(i)];
        if (!IsDefinition(definition)) {
            AppendValidityMessage("Component definition %d for %s is not a CComponentDefinition\n", i,
                                  DescribeEntity(this).GetString());
            // An entry that is not a definition ends the check at once with result 3.
            return RecordValidity(definition, 3, map);
        }
        // Without a map, only the entry types are checked.
        if (!map)
            continue;
        const int result = definition->CheckValidity(level, map);
        // A result of 2 or more is returned at once. A 1 is remembered and returned when nothing
        // worse follows.
        if (result >= 2)
            return result;
        if (result == 1)
            remembered = 1;
    }
    return remembered;
}
