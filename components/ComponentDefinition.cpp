/*
 * Implements a reusable component definition: its archive record across schemas, its identity and
 * texts, the list of instances placed from it, and the checks and repairs of its validity. Setters
 * compare first and only then record a change, so an equal value leaves no undo trace, and name
 * and instance changes also post a component notification. The instance list holds pointers the
 * definition does not own; each add or remove also sets or clears the instance's back pointer.
 * Reading ends by making sure a thumbnail exists, which the validity check treats as required.
 * Bounds changes are passed on to the components holding the instances.
 */
#include "components/ComponentDefinition.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "components/ComponentInstance.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/ComponentNotification.h"
#include "database/DefinitionList.h"
#include "database/EntitySet.h"
#include "database/Layer.h"
#include "database/Thumbnail.h"
#include "database/UndoManager.h"
#include "platform/mfc/Time.h"
#include "support/ArchiveOperators.h"
#include "support/StringTable.h"
#include "topology/EntityExportVisitor.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;

// Records are written at schema 10; ReadRecord reads older ones by comparing the stored schema
// against the point at which each field appeared.
IMPLEMENT_SERIAL(CComponentDefinition, CComponent, VERSIONABLE_SCHEMA | 10)

CComponentDefinition::CComponentDefinition() : m_behavior(new CComponentBehavior)
{
    // The behaviour learns its owning definition before anything else reaches it, and the new
    // definition starts without a layer of its own.
    m_behavior->SetParent(this);
    StoreOwnLayer(nullptr);
}

// Only the listed fields are copied: m_ownsThumbnail stays false, so the copy shares the thumbnail
// pointer but never frees it, and the behaviour, perimeter finder, display list and run-time mark
// keep their defaults.
CComponentDefinition::CComponentDefinition(const CComponentDefinition& other)
    : CComponent(other),
      IComponentDefinition(),
      m_guid(other.m_guid),
      m_name(other.m_name),
      m_description(other.m_description),
      m_thirdText(other.m_thirdText),
      m_time(other.m_time),
      m_edited(other.m_edited),
      m_insertionPoint(other.m_insertionPoint),
      m_instances(other.m_instances),
      m_kind(other.m_kind),
      m_thumbnail(other.m_thumbnail)
{}

// The instances belong to their components and leave the list when they are erased. An undo
// snapshot lists the same instances, which the model frees with its components before its
// history: neither the definition nor its snapshot may reach them here.
CComponentDefinition::~CComponentDefinition()
{
    // The thumbnail is freed only when this definition both owns it and is its parent, so a copy
    // sharing the pointer, or a thumbnail moved to another parent, is left alone.
    if (m_ownsThumbnail && m_thumbnail && m_thumbnail->GetParent() == this)
        DeleteUnrecorded(m_thumbnail);
}

// ---------------------------------------------------------------------------------------------
// The record.

void CComponentDefinition::Serialize(CArchive& ar)
{
    // The write order below matches ReadRecord at schema 10 field for field: GUID, name,
    // description, third text, time, edited flag, insertion point, behaviour, kind, thumbnail.
    SerializeGuarded(ar, [&] {
        CComponent::Serialize(ar);
        if (ar.IsLoading()) {
            ReadRecord(ar);
            return;
        }
        // The GUID goes out as its three integers and then its eight bytes one at a time, the way
        // ReadRecord reads it back.
        ar << m_guid.value.Data1 << m_guid.value.Data2 << m_guid.value.Data3;
        for (const uint8_t byte : m_guid.value.Data4)
            ar << byte;
        ar << m_name << m_description << m_thirdText << m_time << m_edited << m_insertionPoint;
        m_behavior->Serialize(ar);
        ar << m_kind << static_cast<const CObject*>(m_thumbnail);
    });
}

void CComponentDefinition::ReadRecord(CArchive& ar)
{
    // Each field is read only when the stored schema is past the one that brought it. A schema 5
    // record reads the name and description (>2), one third text (>3), the time, no edited flag
    // (needs >8), the insertion point (>4), no instance list (needs <6), the behaviour (>1),
    // clears the own layer (<7), and has no kind and no thumbnail; EnsureThumbnail then makes one.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CComponentDefinition));
    ar >> m_guid.value.Data1 >> m_guid.value.Data2 >> m_guid.value.Data3;
    for (uint8_t& byte : m_guid.value.Data4)
        ar >> byte;
    if (schema > 2)
        ar >> m_name >> m_description;
    // Schemas up to 3 stored a count of texts; each is read into m_thirdText in turn, so the last
    // one stays, and a count of 0 leaves it empty.
    if (schema > 3) {
        ar >> m_thirdText;
    } else {
        // Each text needs at least its length byte.
        const int32_t count = ReadItemCount(ar, 1);
        for (int32_t i = 0; i < count; ++i)
            ar >> m_thirdText;
    }
    ar >> m_time;
    if (schema > 8)
        ar >> m_edited;
    if (schema > 4)
        ar >> m_insertionPoint;
    // Records before schema 6 listed instance references here; they are still read to keep the
    // archive in step, and an object first made by this read is kept until something adopts it
    // instead of being listed by the definition.
    if (schema < 6) {
        // The instances list themselves as their own records are read.
        const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
        for (int32_t i = 0; i < count; ++i) {
            bool madeHere = false;
            CObject* object = ReadObjectReference(ar, nullptr, madeHere);
            if (madeHere)
                KeepUntilAdopted(dynamic_cast<CEntity*>(object));
        }
    }
    if (schema > 1)
        m_behavior->Serialize(ar);
    // Records before schema 7 leave the definition without a layer of its own.
    if (schema < 7)
        StoreOwnLayer(nullptr);
    if (schema > 7)
        ar >> m_kind;
    if (schema > 9)
        ReadThumbnail(ar);
    // This runs for every schema, so an older record, or one whose thumbnail reference was null or
    // refused, still ends with a thumbnail.
    EnsureThumbnail();
}

void CComponentDefinition::ReadThumbnail(CArchive& ar)
{
    bool madeHere = false;
    // The reference is read even when it will be refused, so the archive position stays right.
    CObject* object = ReadObjectReference(ar, RUNTIME_CLASS(CThumbnail), madeHere);
    auto* thumbnail = dynamic_cast<CThumbnail*>(object);
    if (thumbnail && thumbnail->GetParent() && thumbnail->GetParent() != this) {
        // A thumbnail another definition owns is not taken.
        return;
    }
    // An owned thumbnail that is replaced by a different one is freed before the pointer is
    // overwritten; reading the same thumbnail again keeps it.
    if (m_ownsThumbnail && m_thumbnail && m_thumbnail != thumbnail && m_thumbnail->GetParent() == this)
        DeleteUnrecorded(m_thumbnail);
    m_thumbnail = thumbnail;
    // Ownership follows what was read: a null reference leaves no thumbnail and nothing owned, for
    // EnsureThumbnail to fill.
    m_ownsThumbnail = thumbnail != nullptr;
    if (thumbnail)
        thumbnail->SetParent(this);
}

void CComponentDefinition::EnsureThumbnail()
{
    if (m_thumbnail)
        return;
    m_thumbnail = new CThumbnail;
    m_ownsThumbnail = true;
    m_thumbnail->SetParent(this);
    m_thumbnail->SetDefaultCamera();
}

// ---------------------------------------------------------------------------------------------
// Identity and texts.

void CComponentDefinition::Post(int32_t kind, void* value)
{
    // The definition itself is the sender; value carries the instance for the add and remove
    // notifications and is null for the others.
    PostComponentNotification(kind, this, value);
}

void CComponentDefinition::RecordChange()
{
    // Every setter here calls this before writing its field, so the change is recorded while the
    // old value is still in place.
    MarkChanged();
}

void CComponentDefinition::SetName(const CString& name)
{
    // An equal name returns with no change record and no notification.
    if (name == m_name)
        return;
    RecordChange();
    m_name = name;
    Post(kNotifyChanged, nullptr);
}

void CComponentDefinition::SetInsertionPoint(const CPoint3d& point, bool applySnap)
{
    CPoint3d target = point;
    // With snapping asked for and enabled in the behaviour, the point drops to the ground plane:
    // (1, 2, 3) becomes (1, 2, 0).
    if (applySnap && m_behavior && m_behavior->IsSnapEnabled())
        target.z = 0.0;
    // The comparison uses the geometric tolerance, so a point that differs only by rounding leaves
    // no change record; unlike SetName, nothing is posted.
    if (target.IsEqual(m_insertionPoint, orbisk::geometry::kGeomTolerance))
        return;
    RecordChange();
    m_insertionPoint = target;
}

void CComponentDefinition::ResetInsertionPoint()
{
    // Snapping is off, so the origin is taken as it is.
    SetInsertionPoint(CPoint3d(), false);
}

void CComponentDefinition::SetEdited(bool edited)
{
    if (edited == m_edited)
        return;
    RecordChange();
    m_edited = edited;
}

void CComponentDefinition::SetKind(int32_t kind)
{
    if (kind == m_kind)
        return;
    RecordChange();
    m_kind = kind;
}

void CComponentDefinition::RenewGuid()
{
    // A freshly created GUID is always taken, so the change is recorded without comparing.
    orbisk::utils::CGuid guid;
    guid.Create();
    RecordChange();
    m_guid = guid;
}

void CComponentDefinition::InvalidateThumbnail()
{
    if (!m_thumbnail)
        return;
    if (const ICamera* camera = m_thumbnail->GetCamera())
        m_thumbnail->SetCamera(*camera);
    // Only the image is dropped; the thumbnail and its camera stay in place.
    m_thumbnail->SetImage(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Instances.

CDrawingElement* CComponentDefinition::GetInstanceAt(int index) const
{
    return GetInstance(index);
}

CComponentInstance* CComponentDefinition::GetInstance(int index) const
{
    // An index out of range, such as -1 or the count itself, gives null instead of reading past
    // the vector.
    return index >= 0 && index < GetInstanceCount() ? m_instances[static_cast<size_t>(index)] : nullptr;
}

void CComponentDefinition::AddInstance(CComponentInstance* instance)
{
    if (!instance)
        return;
    RecordChange();
    // The instance is appended without checking whether it is already listed; HasInstance answers
    // that.
    m_instances.push_back(instance);
    instance->SetDefinition(this);
    Post(kNotifyInstanceAdded, instance);
}

void CComponentDefinition::RemoveInstance(CComponentInstance* instance)
{
    if (!instance)
        return;
    RecordChange();
    // Only the first match is taken out, and an instance that was not listed still has its
    // definition cleared and its removal posted.
    const auto found = std::find(m_instances.begin(), m_instances.end(), instance);
    if (found != m_instances.end())
        m_instances.erase(found);
    instance->SetDefinition(nullptr);
    Post(kNotifyInstanceRemoved, instance);
}

bool CComponentDefinition::HasInstance(const CComponentInstance* instance) const
{
    return instance && std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

void CComponentDefinition::ForgetInstance(const CComponentInstance* instance)
{
    // Unlike RemoveInstance, nothing is recorded or posted and the instance keeps its back
    // pointer.
    const auto found = std::find(m_instances.begin(), m_instances.end(), instance);
    if (found != m_instances.end())
        m_instances.erase(found);
}

void CComponentDefinition::CollectParentComponents(CEntitySet& set, bool recursive) const
{
    for (const CComponentInstance* instance : m_instances) {
        // Null entries and parents that are not components are skipped.
        CComponent* parent = instance ? As<CComponent>(instance->GetParent()) : nullptr;
        // Each component once, so that a definition placed inside itself ends the walk.
        if (!parent || !set.Insert(parent) || !recursive)
            continue;
        // Only a parent that is itself a definition has instances of its own, so recursion climbs
        // through the definitions that place this one.
        if (const CComponentDefinition* definition = As<CComponentDefinition>(parent))
            definition->CollectParentComponents(set, true);
    }
}

bool CComponentDefinition::IsUsedIn(const CComponent* component, bool recursive) const
{
    for (const CComponentInstance* instance : m_instances) {
        // The direct check needs no set; the recursive walk runs only when no instance sits
        // directly in the component.
        if (instance && instance->GetParent() == component)
            return true;
    }
    if (!recursive)
        return false;
    CEntitySet parents;
    CollectParentComponents(parents, true);
    return parents.Contains(component);
}

bool CComponentDefinition::CanContain(const CComponentDefinition* definition) const
{
    // Null is refused, and a definition cannot hold itself.
    if (!definition || definition == this)
        return false;
    // nested is the candidate plus every definition inside it at any depth, and parents is every
    // component holding this one at any depth; placing the candidate would close a loop if this
    // definition or any holder is already in nested. Example: when B holds an instance of A,
    // A.CanContain(B) finds A in B's nested set and answers false.
    CEntitySet nested;
    nested.Insert(const_cast<CComponentDefinition*>(definition));
    definition->CollectDefinitions(nested, true);
    CEntitySet parents;
    CollectParentComponents(parents, true);
    if (nested.Contains(this))
        return false;
    return std::none_of(parents.GetMembers().begin(), parents.GetMembers().end(),
                        [&](const CEntity* parent) { return nested.Contains(parent); });
}

// ---------------------------------------------------------------------------------------------
// Contents.

void CComponentDefinition::Erase()
{
    // Erased while listed (directly, not by its list): it leaves the list first, as a purge takes
    // it out, or the list would still name it once the operation holding it has freed it.
    if (auto* list = As<CDefinitionList>(GetParent()))
        list->ReleaseErasedDefinition(this);
    // The change is recorded and the erase posted while the definition is still whole, before the
    // behaviour and thumbnail go.
    RecordChange();
    Post(kNotifyErased, nullptr);
    m_behavior.Erase();
    m_displayList = 0;
    // Only a thumbnail this definition owns and parents is erased; the pointer is cleared only
    // when the erase reports it gone, otherwise it is kept while ownership is dropped.
    if (m_ownsThumbnail && m_thumbnail && m_thumbnail->GetParent() == this) {
        CThumbnail* thumbnail = m_thumbnail;
        if (EraseOwnedPart(thumbnail) == ErasedPart::kGone)
            m_thumbnail = nullptr;
        m_ownsThumbnail = false;
    }
    // Erased for good, the definition is freed: an instance still placing it (one that a failed
    // record left to the dropped-object pool) would reach it when erased in turn. Erased under an
    // operation it lives on for undo, and keeps its instances.
    if (!IsUndoRecording() || !GetUndoOperation()) {
        // std::exchange empties the member first, so whatever unlinking does to the list cannot
        // disturb this loop.
        for (CComponentInstance* instance : std::exchange(m_instances, {}))
            instance->SetDefinition(nullptr);
    }
    // The base erase comes last, after everything the definition holds has been let go.
    CComponent::Erase();
}

void CComponentDefinition::Transform(const CTransform3d& transform)
{
    // An identity transformation records nothing.
    if (transform.IsIdentity())
        return;
    RecordChange();
    CComponent::Transform(transform);
    // The insertion point moves with the contents and is snapped the same way SetInsertionPoint
    // snaps.
    SetInsertionPoint(transform.MultiplyPoint(m_insertionPoint), true);
    const CTransform3d inverse = transform.Inverse();
    // Each instance transform is multiplied by the inverse: with contents moved by T, an instance
    // shows them through Ti·T⁻¹·T = Ti, so moving the contents 5 along x gives each instance a
    // shift of −5. The loop runs over a copy of the list.
    for (CComponentInstance* instance : std::vector<CComponentInstance*>(m_instances)) {
        if (instance)
            instance->SetTransform(instance->GetTransform() * inverse);
    }
}

CEntity* CComponentDefinition::CreateCopy() const
{
    // The copy shares the instance list and the thumbnail but does not own the thumbnail.
    return new CComponentDefinition(*this);
}

void CComponentDefinition::SwapContents(CEntity& other)
{
    // The base swaps the component contents; the rest runs only when the other entity is a
    // definition too.
    CComponent::SwapContents(other);
    auto* definition = As<CComponentDefinition>(&other);
    if (!definition)
        return;
    // The kinds are compared before the swap, because the notification chosen depends on them.
    const bool kindsDiffer = m_kind != definition->m_kind;
    std::swap(m_guid, definition->m_guid);
    std::swap(m_thirdText, definition->m_thirdText);
    std::swap(m_time, definition->m_time);
    std::swap(m_edited, definition->m_edited);
    std::swap(m_instances, definition->m_instances);
    std::swap(m_name, definition->m_name);
    std::swap(m_description, definition->m_description);
    std::swap(m_insertionPoint, definition->m_insertionPoint);
    std::swap(m_kind, definition->m_kind);
    std::swap(m_thumbnail, definition->m_thumbnail);
    // The thumbnail moves together with its ownership flag.
    std::swap(m_ownsThumbnail, definition->m_ownsThumbnail);
    // Both perimeters were found in contents that are no longer theirs.
    m_perimeterFinder.reset();
    definition->m_perimeterFinder.reset();
    // A kind change posts kNotifyKindChanged; otherwise kNotifyChanged goes out only when the GUID
    // now held is not null. Only this definition posts.
    if (kindsDiffer)
        Post(kNotifyKindChanged, nullptr);
    else if (!m_guid.IsNull())
        Post(kNotifyChanged, nullptr);
}

bool CComponentDefinition::Accept(IEntityExportVisitor* visitor)
{
    if (!visitor)
        return true;
    // A colour equal to the default CColor counts as none, and nothing is pushed.
    const CColor color = GetMaterialColor();
    const bool pushed = color != CColor();
    if (pushed)
        visitor->PushColor(color);
    // It stays false when the visitor refuses the component; the colour is popped on both paths.
    bool result = false;
    if (visitor->BeginComponent(GetName(), GetLayer())) {
        // By index: the list is read afresh at each step, whatever a visit does.
        const CSlabRefList<CDrawingElement>& entities = GetEntityList();
        for (size_t i = 0; i < entities.size(); ++i) {
            if (entities[i])
                entities[i]->Accept(visitor);
        }
        result = visitor->EndComponent();
    }
    if (pushed)
        visitor->PopColor();
    return result;
}

bool CComponentDefinition::AcceptDefinition(IEntityExportVisitor* visitor)
{
    // A null visitor counts as success, as in Accept.
    return visitor ? visitor->VisitDefinition(this) : true;
}

void CComponentDefinition::UpdateDependents()
{
    // The walk runs over a copy, so an instance's update that changes the list cannot disturb it.
    for (CComponentInstance* instance : std::vector<CComponentInstance*>(m_instances)) {
        if (instance)
            instance->UpdateDependents();
    }
}

// ---------------------------------------------------------------------------------------------
// Bounds.

void CComponentDefinition::InvalidateParentBounds()
{
    for (CComponentInstance* instance : m_instances) {
        CComponent* parent = instance ? As<CComponent>(instance->GetParent()) : nullptr;
        // An instance placed inside its own definition is skipped, so invalidation does not return
        // to this definition through itself.
        if (parent && parent != this)
            parent->InvalidateBounds();
    }
}

void CComponentDefinition::InvalidateBounds()
{
    // Bounds that are already invalid return at once, which stops a repeat climb through the
    // holders and ends a climb that loops through nested definitions.
    if (!m_boundsValid)
        return;
    CComponent::InvalidateBounds();
    InvalidateParentBounds();
}

void CComponentDefinition::AddEntityBounds(const CDrawingElement* entity)
{
    if (!entity)
        return;
    CComponent::AddEntityBounds(entity);
    // Besides the base bounds, the entity is added to the bounds kept in the axes frame, through
    // the inverse of the axes placement.
    entity->AddBoundsTransformed(m_axesPlacement.Inverse(), m_axesBounds);
    InvalidateParentBounds();
}

void CComponentDefinition::AddPointToBounds(const CPoint3d& point)
{
    CComponent::AddPointToBounds(point);
    for (CComponentInstance* instance : m_instances) {
        CComponent* parent = instance ? As<CComponent>(instance->GetParent()) : nullptr;
        if (parent && parent != this)
            parent->AddPointToBounds(instance->GetTransform().Inverse().MultiplyPoint(point));
    }
}

// ---------------------------------------------------------------------------------------------
// Validity.

int CComponentDefinition::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The base checks run in the first callable and this definition's own in the second.
    return CheckAsClass(
        RUNTIME_CLASS(CComponentDefinition), map, [&] { return CComponent::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CComponentDefinition::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    // The worst result found is kept: 1 where a problem was reported and left as it is, while 2 or
    // more is returned at once.
    int result = 0;
    if (level != kValidityCheckIgnoringIds) {
        if (m_name.IsEmpty()) {
            AppendValidityMessage("The name for %s is not valid", DescribeEntity(this).GetString());
            const auto* list = As<CDefinitionList>(GetParent());
            if (ShouldFix(level)) {
                const CString base = orbisk::utils::TranslateString("Component");
                RecordChange();
                // Inside a list the name is made unique there; outside one it is the translated
                // base with "#1" appended.
                m_name = list ? list->MakeUniqueName(base, true, nullptr) : base + L"#1";
                Post(kNotifyChanged, nullptr);
            } else {
                result = 1;
            }
        }
        // A coordinate that is infinite or NaN cannot be repaired here and ends the check with 2.
        if (!std::isfinite(m_insertionPoint.x) || !std::isfinite(m_insertionPoint.y) ||
            !std::isfinite(m_insertionPoint.z)) {
            AppendValidityMessage("The insertion point for %s is not valid\n",
                                  DescribeEntity(this).GetString());
            return 2;
        }
    }
    // A broken instance entry gives 3, and nothing after it is checked.
    result = CheckInstances(level, map, result);
    if (result == 3)
        return 3;
    if (!m_behavior || !m_behavior->IsKindOf(RUNTIME_CLASS(CComponentBehavior))) {
        AppendValidityMessage("The behavior for %s is not a CComponentBehavior\n",
                              DescribeEntity(this).GetString());
        RecordValidity(m_behavior.Get(), 3, map);
        return 3;
    }
    // Parts are checked in depth only when a checked-object map is given.
    if (map) {
        const int behaviorResult = m_behavior->CheckValidity(level, map);
        if (behaviorResult >= 2)
            return behaviorResult;
        result = std::max(result, behaviorResult);
    }
    // A kind outside 0 to 2 is reported, and reset to an ordinary component when repairs are
    // allowed.
    if (level != kValidityCheckIgnoringIds && (m_kind < kKindComponent || m_kind > kKindImage)) {
        AppendValidityMessage("The type for %s is not valid", DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            RecordChange();
            m_kind = kKindComponent;
        } else {
            result = std::max(result, 1);
        }
    }
    // A missing thumbnail ends the check with 3; for definitions that were read, EnsureThumbnail
    // has already provided one.
    if (!m_thumbnail || !m_thumbnail->IsKindOf(RUNTIME_CLASS(CThumbnail))) {
        AppendValidityMessage("The thumbnail for %s is not valid\n", DescribeEntity(this).GetString());
        RecordValidity(m_thumbnail, 3, map);
        return 3;
    }
    if (map) {
        const int thumbnailResult = m_thumbnail->CheckValidity(level, map);
        if (thumbnailResult >= 2)
            return thumbnailResult;
        result = std::max(result, thumbnailResult);
    }
    // A material on the definition itself is handed to every instance and then cleared; the layer
    // below is treated the same way.
    if (m_material) {
        AppendValidityMessage("Non-default material found for %s", DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            for (CComponentInstance* instance : m_instances)
                instance->SetMaterial(m_material);
            SetMaterial(nullptr);
        } else {
            result = std::max(result, 1);
        }
    }
    if (CLayer* layer = GetOwnLayer()) {
        AppendValidityMessage("Non-default layer found for %s", DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            for (CComponentInstance* instance : m_instances)
                instance->SetLayer(layer);
            SetLayer(nullptr);
        } else {
            result = std::max(result, 1);
        }
    }
    // The cycle check comes last, once nothing earlier has stopped the check.
    return CheckCycles(level, result);
}

int CComponentDefinition::CheckInstances(int level, CCheckedObjectMap* map, int result)
{
    // The loop runs backwards so that erasing entry i leaves the indexes still to visit unchanged.
    for (int i = GetInstanceCount() - 1; i >= 0; --i) {
        CComponentInstance* instance = m_instances[static_cast<size_t>(i)];
        if (!instance || !instance->IsKindOf(RUNTIME_CLASS(CComponentInstance))) {
            AppendValidityMessage("Instance %d of %s is not valid\n", i, DescribeEntity(this).GetString());
            RecordValidity(instance, 3, map);
            return 3;
        }
        // An instance whose parent is a component is in place; one without such a parent is
        // dangling.
        if (As<CComponent>(instance->GetParent()))
            continue;
        AppendValidityMessage("Found dangling %s", DescribeEntity(instance).GetString());
        if (ShouldFix(level)) {
            RecordChange();
            // The entry leaves the list before the instance's definition is cleared and the
            // instance erased.
            m_instances.erase(m_instances.begin() + i);
            instance->SetDefinition(nullptr);
            instance->Erase();
        } else {
            result = std::max(result, 1);
        }
    }
    return result;
}

// An instance inside the definition whose definition holds this one, at any depth, would make
// every walk through the tree endless.
int CComponentDefinition::CheckCycles(int level, int result)
{
    // A snapshot, because erasing an instance changes the entity list being walked.
    const std::vector<CDrawingElement*> snapshot = GetEntityList().ToVector();
    for (CDrawingElement* entity : snapshot) {
        CComponentInstance* instance = As<CComponentInstance>(entity);
        const CComponentDefinition* definition = instance ? instance->GetDefinition() : nullptr;
        // Instances that are no longer in this definition's own contents are skipped.
        if (!definition || !Contains(instance))
            continue;
        CEntitySet nested;
        nested.Insert(const_cast<CComponentDefinition*>(definition));
        // If this definition can be reached from the instance's definition at any depth, the
        // instance closes a loop; repairing erases the instance, not a definition.
        definition->CollectDefinitions(nested, true);
        if (!nested.Contains(this))
            continue;
        AppendValidityMessage("%s places %s inside itself", DescribeEntity(instance).GetString(),
                              DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            EraseEntity(instance);
        } else {
            result = std::max(result, 1);
        }
    }
    return result;
}

bool CutsOpenings(const CComponentDefinition* definition)
{
    // Each step is null-checked: no definition or no behaviour gives false.
    return definition && definition->GetBehavior() && definition->GetBehavior()->CutsOpening();
}
