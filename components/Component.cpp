/*
 * Holds a component's drawing elements in one list, with side lists of its annotations and section
 * planes, and owns the managers of its relationships, definitions, materials and layers. Reading
 * goes through Serialize and ReadRecord, then the managers, entity list and later parts in the
 * order the record's schema sets, and ends in AfterReading, which recounts material uses and drops
 * instances that close definition cycles. Bounds, the construction-line and section-plane flags
 * and the plane list form a cache: InvalidateBounds marks it stale and each getter rebuilds it
 * through RecomputeBounds. m_computingBounds also guards bounds, visible bounds and picking
 * against a definition reached again through its own contents.
 */
#include "components/Component.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Dimension.h"
#include "components/InstancePath.h"
#include "components/TransformController.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/ComponentBehavior.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/EntitySet.h"
#include "database/FontManager.h"
#include "database/IFaceTextureMapping.h"
#include "database/ILinePick.h"
#include "database/IModelContext.h"
#include "database/IRenderingOptions.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/ReadSession.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "database/UndoOperation.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/FreshPages.h"
#include "support/ArchiveOperators.h"
#include "support/ParallelChunks.h"
#include "topology/Curve.h"
#include "topology/CurveFixupList.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;

// Records are written as schema 11; VERSIONABLE_SCHEMA lets records of earlier schemas load, and
// ReadRecord and ReadPartsAfterEntities branch on the version read.
IMPLEMENT_SERIAL(CComponent, CDrawingElement, VERSIONABLE_SCHEMA | 11)

namespace {

// The fewest bytes an entity reference can take, which ReadItemCount uses to bound an entity count
// by the bytes left in the archive.
constexpr uint32_t kMinEntityReferenceBytes = kMinObjectReferenceBytes;
// Entities a thread is worth starting for, when bounding faces and edges.
constexpr size_t kBoundsChunkEntities = 16384;

// False for null, so callers may pass an empty slot of the entity list.
bool IsSectionPlane(const CEntity* entity)
{
    return entity && entity->GetEntityType() == kEntitySectionPlane;
}

// The definition that an instance, group or image places; null for other entities and for an
// instance without one.
CComponentDefinition* PlacedDefinition(const CEntity* entity)
{
    const CComponentInstance* instance = As<CComponentInstance>(entity);
    return instance ? instance->GetDefinition() : nullptr;
}

// Removes only the first match, leaving later duplicates; an absent entity changes nothing.
void EraseFirst(std::vector<CDrawingElement*>& list, const CEntity* entity)
{
    const auto found = std::find(list.begin(), list.end(), entity);
    if (found != list.end())
        list.erase(found);
}

}  // namespace

// Types that AppendEntity also lists in m_annotations and that Remove tests again to take them out
// of it; instances and groups count here alongside dimensions and text.
bool CComponent::IsAnnotationType(int type)
{
    switch (type) {
        case kEntityComponentInstance:
        case kEntityDimension:
        case kEntityDimensionLinear:
        case kEntityDimensionRadial:
        case kEntityGroup:
        case kEntityText: return true;
        default: return false;
    }
}

// A new component starts with room for 1024 entities, empty bounds and four managers of its own,
// each parented to it; the default layer is added only when the new layer manager lacks one.
CComponent::CComponent()
{
    m_entities.reserve(1024);
    m_bounds.SetEmpty();
    m_axesBounds.SetEmpty();
    m_relationships.Reset(new CRelationshipMap);
    m_definitions.Reset(new CDefinitionList);
    m_materials.Reset(new CMaterialManager);
    m_layers.Reset(new CLayerManager);
    m_relationships->SetParent(this);
    m_definitions->SetParent(this);
    m_materials->SetParent(this);
    m_layers->SetParent(this);
    if (!m_layers->GetDefaultLayer())
        m_layers->AddDefaultLayer();
}

// Copies the drawing-element part and the link to the active section plane only: the entity list
// and managers are left to their members' defaults, and no default layer is added. The copy's
// GetActiveSectionPlane reports that plane only once the plane's parent is the copy.
CComponent::CComponent(const CComponent& other)
    : CDrawingElement(other),
      IEntityContainer(),
      IComponent(),
      CDBListener(),
      m_activeSectionPlane(other.m_activeSectionPlane)
{
    m_bounds.SetEmpty();
    m_axesBounds.SetEmpty();
}

CComponent::~CComponent()
{
    // Entities are freed first, so no instance in this component's list remains when the
    // definitions are freed next.
    FreeEntities();
    FreeDefinitions();
}

// The definition list does not free what it lists; the component that owns the list does.
void CComponent::FreeDefinitions()
{
    // A list this component only borrows is left alone; only an owned list's definitions are
    // freed.
    CDefinitionList* list = m_definitions.IsOwned() ? m_definitions.Get() : nullptr;
    if (!list)
        return;
    // The definitions are copied out first because RemoveAll empties the list that the passes
    // below walk.
    std::vector<CEntity*> definitions;
    for (int i = 0; i < list->GetCount(); ++i)
        definitions.push_back(list->GetAt(i));
    list->RemoveAll();
    // Instances are gone first, so that no definition is freed while another places it.
    for (CEntity* entity : definitions) {
        // Only definitions still parented to the list are touched; one that has moved belongs to
        // its new holder.
        if (auto* definition = As<CComponentDefinition>(entity);
            definition && definition->GetParent() == list)
            definition->FreeEntities();
    }
    // Deleted last to first, again only those the list still parents, after every definition's
    // contents are already gone.
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) {
        if ((*it)->GetParent() == list)
            delete *it;
    }
}

void CComponent::FreeEntities()
{
    // The list is emptied before anything is deleted, so any call made while entities are freed
    // finds this component empty.
    const CSlabRefList<CDrawingElement> entities = std::exchange(m_entities, {});
    m_annotations.clear();
    m_sectionPlanes.clear();
    // Not even looked at: the operation that holds them may have freed them already.
    if (m_entitiesHandedOver)
        return;
    // Keeps an entity listed twice from being deleted twice.
    std::unordered_set<const CEntity*> freed;
    // The last first: later entities refer to earlier ones (faces to edges).
    for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
        CDrawingElement* entity = *it;
        if (entity && entity->GetParent() == this && freed.insert(entity).second)
            DeleteUnrecorded(entity);
    }
}

// ---------------------------------------------------------------------------------------------
// The record.

namespace {

// How many component records the current read is reading, one inside another: the definitions
// of a component are read inside its record.
struct ComponentRecordsBeingRead : CReadSession::CPart {
    // Raised by each CComponentRecordScope for the length of one component record's read.
    int depth = 0;
};

class CComponentRecordScope {
public:
    // Raises the count for the scope and lowers it on leaving, also when reading throws, so
    // IsOutermostComponentRecord stays right for the rest of the session.
    CComponentRecordScope() : m_reading(CReadSession::Current().GetPart<ComponentRecordsBeingRead>())
    {
        ++m_reading.depth;
    }
    ~CComponentRecordScope() { --m_reading.depth; }
    CComponentRecordScope(const CComponentRecordScope&) = delete;
    CComponentRecordScope& operator=(const CComponentRecordScope&) = delete;

private:
    ComponentRecordsBeingRead& m_reading;
};

// True with no component record being read or with only one: the record read at depth 1 is the
// outermost.
bool IsOutermostComponentRecord()
{
    const auto* reading = CReadSession::Current().FindPart<ComponentRecordsBeingRead>();
    return !reading || reading->depth <= 1;
}

// Calls visit on the component and on every definition its definition list reaches, each once.
template <class Visit>
void VisitWithDefinitions(CComponent& component, std::unordered_set<const CComponent*>& visited, Visit& visit)
{
    // The visited set ends the walk at a component seen before, so a definition list reaching
    // itself, or two lists reaching the same definition, visits each once.
    if (!visited.insert(&component).second)
        return;
    visit(component);
    const CDefinitionList* definitions = component.GetDefinitionList();
    if (!definitions)
        return;
    for (int i = 0; i < definitions->GetCount(); ++i) {
        if (CComponentDefinition* definition = As<CComponentDefinition>(definitions->GetAt(i)))
            VisitWithDefinitions(*definition, visited, visit);
    }
}

}  // namespace

// Instances found in each component while material uses are recounted, so DropDefinitionCycles can
// walk them without scanning every entity list again.
struct CComponent::NotedInstances {
    std::unordered_map<const CComponent*, std::vector<CComponentInstance*>> byComponent;
};

void CComponent::Serialize(CArchive& ar)
{
    // The drawing-element part is read or written first, then the component's own record; the
    // scope marks a component record as being read for AfterReading.
    SerializeGuarded(ar, [&] {
        CDrawingElement::Serialize(ar);
        if (ar.IsLoading()) {
            CComponentRecordScope reading;
            ReadRecord(ar);
        } else {
            WriteRecord(ar);
        }
    });
}

void CComponent::ReadRecord(CArchive& ar)
{
    // The schema this record was written with, which selects where the managers and later parts
    // lie in it.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CComponent));
    // Entities listed before (a record read into an existing component) are given up. Materials
    // the manager already lists may be named by records read before this one: they go to the
    // model's pool rather than being erased under them.
    if (m_materials) {
        std::vector<CMaterial*> listed;
        for (int i = 0; i < m_materials->GetCount(); ++i)
            listed.push_back(m_materials->GetMaterialAt(i));
        for (CMaterial* material : listed) {
            if (m_materials->Remove(material))
                KeepUntilAdopted(material);
        }
    }
    // Clears the entity list and the relationship, definition and material managers before reading
    // refills them.
    RemoveAll();
    // The guard is made after clearing, so the place it records counts only what this record adds;
    // Keep is reached only when every part was read without throwing.
    CRecordAdoptions adopted = AdoptionsOfListedEntities();
    // Schema 9 and later write the managers ahead of the entities, the order WriteRecord uses;
    // earlier schemas carry them after, where ReadPartsAfterEntities reads them.
    if (schema >= 9)
        ReadManagersBeforeEntities(ar, schema);
    ReadEntities(ar, adopted);
    ReadPartsAfterEntities(ar, schema);
    adopted.Keep();
    AfterReading();
}

// The schema goes unused: these managers are read in one fixed order.
void CComponent::ReadManagersBeforeEntities(CArchive& ar, int32_t)
{
    m_materials->Serialize(ar);
    m_layers->Serialize(ar);
    m_definitions->Serialize(ar);
}

// Reads an entity list alone, with its own adoption guard, and marks the bounds stale since the
// list has grown.
void CComponent::ReadEntityList(CArchive& ar)
{
    CRecordAdoptions adopted = AdoptionsOfListedEntities();
    ReadEntities(ar, adopted);
    adopted.Keep();
    InvalidateBounds();
}

CRecordAdoptions CComponent::AdoptionsOfListedEntities()
{
    // ReadEntities appends every entity it notes to the list, so the list itself tells which
    // they were: the guard keeps no copy of millions of links.
    const size_t listedBefore = m_entities.size();
    // The first callback takes an entity back out of both lists; the second maps a noted entity's
    // place to the list. Example: with 10 entities listed before, the third noted entity (place 2)
    // is m_entities[12].
    return CRecordAdoptions(
        *this,
        [this](CEntity* entity) {
            m_entities.EraseLast(As<CDrawingElement>(entity));
            EraseLast(m_annotations, entity);
        },
        [this, listedBefore](size_t place) -> CEntity* { return m_entities[listedBefore + place]; });
}

void CComponent::ReadEntities(CArchive& ar, CRecordAdoptions& adopted)
{
    // The count is checked against the bytes left, so the room it sets aside is bounded by them.
    const int32_t count = ReadItemCount(ar, kMinEntityReferenceBytes);
    // Room for the entities already listed plus the count read; the adoption guard is given the
    // same count.
    m_entities.reserve(m_entities.size() + static_cast<size_t>(count));
    adopted.Reserve(static_cast<size_t>(count));
    const CRuntimeClass* elementClass = RUNTIME_CLASS(CDrawingElement);
    size_t prepared = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        // The archive has checked the class.
        auto* element = static_cast<CDrawingElement*>(ReadObjectReference(ar, elementClass, madeHere));
        // A null reference in the list is skipped, not appended.
        if (!element)
            continue;
        // An entity listed by another container stays there.
        if (element->GetParent()) {
            // An object this read made but no container of this list takes is handed to
            // KeepUnownedObject.
            if (madeHere)
                KeepUnownedObject(element);
            continue;
        }
        // The component itself, or one that holds it (or will, once its record is read), would
        // become its own ancestor.
        if (element == this || HasAncestor(element) || ar.IsStillReading(element))
            AfxThrowArchiveException(CArchiveException::badClass);
        // Only entities that pass every check are appended and parented here, each noted along
        // with whether this read made it.
        m_entities.PrepareAhead(prepared);
        AppendEntity(element);
        element->SetParent(this);
        adopted.Note(element, madeHere);
    }
}

void CComponent::ReadPartsAfterEntities(CArchive& ar, int32_t schema)
{
    // Each part is present only in the schemas that wrote it here. Example: schema 5 carries the
    // legacy transform, relationships, definitions, the material flag, materials and layers;
    // schema 11 carries only relationships and the active section plane.
    if (schema < 7)
        ar >> m_legacyTransform;
    if (schema >= 1)
        m_relationships->Serialize(ar);
    if (schema >= 2 && schema < 9)
        m_definitions->Serialize(ar);
    if (schema >= 3 && schema < 6) {
        // A nonzero flag means a material reference follows; zero means none was written.
        int32_t present = 0;
        ar >> present;
        if (present)
            m_material = ReadUnownedReference<CMaterial>(ar);
    }
    if (schema >= 4 && schema < 9)
        m_materials->Serialize(ar);
    if (schema >= 5 && schema < 9)
        m_layers->Serialize(ar);
    if (schema >= 8)
        ReadActiveSectionPlane(ar);
    // Only schema 10 records carry a font manager; WriteRecord writes none.
    if (schema == 10)
        ReadFontManager(ar);
}

void CComponent::ReadActiveSectionPlane(CArchive& ar)
{
    // The plane class is looked up by name; without it the archive accepts any drawing element and
    // the type is tested below instead.
    const CRuntimeClass* planeClass = CRuntimeClass::FromName("CSectionPlane");
    bool madeHere = false;
    CObject* object =
        ReadObjectReference(ar, planeClass ? planeClass : RUNTIME_CLASS(CDrawingElement), madeHere);
    auto* plane = dynamic_cast<CDrawingElement*>(object);
    // A null reference is allowed and clears the active plane; anything but a section plane
    // throws, after an object this read made is handed over to be kept.
    if (object && !IsSectionPlane(plane)) {
        if (madeHere)
            KeepUnownedObject(object);
        AfxThrowArchiveException(CArchiveException::badClass);
    }
    // A plane made by this read is in no list yet, so it is held until an entity list adopts it.
    if (madeHere)
        KeepUntilAdopted(plane);
    m_activeSectionPlane = plane;
}

void CComponent::ReadFontManager(CArchive& ar)
{
    // Fonts go into the current model's manager when there is one.
    IModelContext* model = GetCurrentModel();
    if (CFontManager* fonts = model ? model->GetFontManager() : nullptr) {
        fonts->Serialize(ar);
        return;
    }
    // Without a model to keep them, the fonts are read and let go.
    CFontManager fonts;
    fonts.Serialize(ar);
}

void CComponent::AfterReading()
{
    // The managers read from the archive are parented to this component again.
    for (CEntity* part : {static_cast<CEntity*>(m_definitions.Get()), static_cast<CEntity*>(m_layers.Get()),
                          static_cast<CEntity*>(m_materials.Get())})
        part->SetParent(this);
    InvalidateBounds();
    // Repeated dictionaries of the names that function checks are thinned before use counts are
    // taken.
    RemoveDuplicateDictionaries();
    // The uses are counted once, by the outermost component record read: it reaches the
    // definitions read inside it, which would otherwise count their entities twice (and the
    // materials of their own managers, which it does not clear, twice over).
    NotedInstances noted;
    // Inner records skip both steps; the outermost clears use counts across itself and every
    // definition it reaches, then counts them all again.
    if (IsOutermostComponentRecord()) {
        CSuspendUndo suspend;
        auto clear = [](CComponent& component) {
            if (CMaterialManager* materials = component.GetMaterialManager())
                materials->ClearUseCounts();
        };
        std::unordered_set<const CComponent*> cleared;
        VisitWithDefinitions(*this, cleared, clear);
        RecountMaterialUses(&noted);
    }
    // Cycles are dropped only from a plain component, not from a definition; noted holds the
    // instances the recount listed, and is empty (so each entity list is scanned) when this record
    // was not the outermost.
    if (GetEntityType() == kEntityComponent)
        DropDefinitionCycles(&noted);
}

// Writes in the schema-9-and-later order: managers, entity count, each entity as an object
// reference, relationships, then the active section plane, which may be null.
void CComponent::WriteRecord(CArchive& ar)
{
    m_materials->Serialize(ar);
    m_layers->Serialize(ar);
    m_definitions->Serialize(ar);
    ar << static_cast<int32_t>(m_entities.size());
    for (const CDrawingElement* entity : m_entities)
        ar << static_cast<const CObject*>(entity);
    m_relationships->Serialize(ar);
    ar << static_cast<const CObject*>(m_activeSectionPlane);
}

// ---------------------------------------------------------------------------------------------
// The entity list.

void CComponent::AppendEntity(CDrawingElement* element)
{
    // Annotations are listed twice, in the entity list and in m_annotations.
    m_entities.push_back(element);
    if (IsAnnotationType(element->GetEntityType()))
        m_annotations.push_back(element);
}

bool CComponent::Contains(const CEntity* entity) const
{
    // Only drawing elements can be listed, so anything else is answered false without a search.
    return entity && entity->IsDrawingElement() &&
           m_entities.Contains(static_cast<const CDrawingElement*>(entity));
}

void CComponent::Add(CEntity* entity)
{
    CDrawingElement* element = As<CDrawingElement>(entity);
    if (!element)
        return;
    // Tested before appending: when the list held only section planes, the cached box was built
    // around planes alone, so it is rebuilt rather than grown. An empty list does not count as
    // only planes, and its empty box simply grows.
    const bool onlyPlanes = HoldsOnlySectionPlanes();
    AppendEntity(element);
    element->SetParent(this);
    if (onlyPlanes)
        InvalidateBounds();
    else
        AddEntityBounds(element);
    // Section planes also join m_sectionPlanes, once each.
    if (IsSectionPlane(element) &&
        std::find(m_sectionPlanes.begin(), m_sectionPlanes.end(), element) == m_sectionPlanes.end())
        m_sectionPlanes.push_back(element);
    element->NotifyChanged();
}

bool CComponent::Remove(CEntity* entity)
{
    CDrawingElement* element = As<CDrawingElement>(entity);
    if (!element)
        return false;
    // Notifies even when the entity turns out not to be listed here.
    element->NotifyChanged();
    const auto found = m_entities.Find(element);
    if (found == m_entities.end())
        return false;
    // The side lists lose the entity along with the main list, keeping all three in step.
    if (IsAnnotationType(element->GetEntityType()))
        EraseFirst(m_annotations, element);
    m_entities.erase(found);
    if (IsSectionPlane(element))
        EraseFirst(m_sectionPlanes, element);
    // The parent is cleared only when it is this component, so an entity parented elsewhere keeps
    // its parent.
    if (element->GetParent() == this)
        element->SetParent(nullptr);
    InvalidateBounds();
    return true;
}

void CComponent::RemoveAll()
{
    // Only the lists and the relationship, definition and material managers are emptied; nothing
    // is freed or unparented, and the layers stay.
    m_entities.clear();
    m_annotations.clear();
    if (m_relationships)
        m_relationships->RemoveAll();
    if (m_definitions)
        m_definitions->RemoveAll();
    if (m_materials)
        m_materials->RemoveAll();
    m_sectionPlanes.clear();
    NotifyChanged();
}

CEntity* CComponent::GetAt(int index) const
{
    // Out-of-range indexes give null, as do empty slots; the iterator below stops at the first
    // null, so an empty slot ends iteration early.
    return index >= 0 && index < GetCount() ? m_entities[static_cast<size_t>(index)] : nullptr;
}

IEntityIterator* CComponent::CreateIterator()
{
    return new CComponentEntityIterator(*this);
}

bool CComponentEntityIterator::Next(CEntity*& entity)
{
    // m_position advances only past an entity returned.
    entity = m_component.GetAt(m_position);
    if (!entity)
        return false;
    ++m_position;
    return true;
}

void CComponent::GetEntityVector(std::vector<CEntity*>& entities) const
{
    // Appends to what the caller's vector already holds, without clearing it.
    entities.insert(entities.end(), m_entities.begin(), m_entities.end());
}

CEntity* CComponent::AddEntity(CEntity* entity)
{
    // The addition is recorded for undo, when an operation is recording, before the entity is
    // added.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(entity, this);
    Add(entity);
    return entity;
}

bool CComponent::RemoveEntity(CEntity* entity)
{
    // Relationships live in the relationship map, not the entity list, and their removal is
    // recorded with the map as holder.
    if (entity && entity->GetEntityType() == kEntityRelationship) {
        if (!m_relationships->Remove(entity))
            return false;
        if (CUndoOperation* operation = RecordingOperation())
            operation->RemoveElement(entity, m_relationships.Get());
        return true;
    }
    const bool removed = Remove(entity);
    if (removed) {
        if (CUndoOperation* operation = RecordingOperation())
            operation->RemoveElement(entity, this);
    }
    return removed;
}

bool CComponent::EraseEntity(CEntity* entity)
{
    if (!entity)
        return false;
    // The entity's relationships in its current holder are removed first; Erase is then called
    // even if the entity was not listed here.
    if (IComponent* holder = AsComponent(entity->GetParent()))
        holder->GetRelationshipMap().RemoveRelationshipsOf(entity);
    const bool removed = RemoveEntity(entity);
    entity->Erase();
    return removed;
}

void CComponent::AddEntities(const std::vector<CEntity*>& entities)
{
    // The set keeps an entity given twice, or an edge shared by two faces, from being added twice.
    CEntitySet added;
    auto addOne = [&](CEntity* entity) {
        if (As<CDrawingElement>(entity) && added.Insert(entity))
            AddEntity(entity);
    };
    for (CEntity* entity : entities) {
        if (!entity)
            continue;
        // Relationships go straight to the relationship map, bypassing AddEntity and its undo
        // recording.
        if (entity->GetEntityType() == kEntityRelationship) {
            m_relationships->AddRelationship(static_cast<CRelationship*>(entity));
            continue;
        }
        addOne(entity);
        // A face brings its edges along. Example: two faces sharing one edge add both faces and
        // that edge once.
        if (entity->GetEntityType() != kEntityFace)
            continue;
        std::unique_ptr<CEnumEdge> faceEdges(static_cast<CFace*>(entity)->NewEdgeEnumerator());
        CEdge* edge = nullptr;
        while (faceEdges && faceEdges->Next(edge))
            addOne(edge);
    }
}

void CComponent::EraseContents()
{
    MarkChanged();
    m_annotations.clear();
    // Entities are taken from the back, so each removal is at the list's end.
    while (!m_entities.empty()) {
        CDrawingElement* entity = m_entities.back();
        if (!entity) {
            m_entities.pop_back();
            continue;
        }
        // A relationship naming an erased entity would name freed memory, or a new entity
        // that takes the same place.
        if (m_relationships && m_relationships->GetCount() > 0)
            m_relationships->RemoveRelationshipsOf(entity);
        // If removal fails, the last slot is popped anyway, so every turn shrinks the list and the
        // loop ends.
        if (!RemoveEntity(entity))
            m_entities.pop_back();
        entity->Erase();
    }
    InvalidateBounds();
}

void CComponent::Reset()
{
    MarkChanged();
    // The list is taken whole before parts are erased, so erasing sees an empty list.
    const CSlabRefList<CDrawingElement> entities = std::exchange(m_entities, {});
    m_annotations.clear();
    for (CDrawingElement* entity : entities) {
        if (entity && entity->GetParent() == this)
            EraseOwnedPart(entity);
    }
    NotifyChanged();
    InvalidateBounds();
    // After the entities, unused definitions and relationships are erased, layers are reset to a
    // default layer alone, materials are cleared and the cached states reset.
    if (m_definitions)
        m_definitions->EraseUnused(true);
    if (m_relationships)
        m_relationships->EraseRelationships(true);
    if (m_layers) {
        m_layers->RemoveAllLayers();
        if (!m_layers->GetDefaultLayer())
            m_layers->AddDefaultLayer();
    }
    if (m_materials)
        m_materials->ClearMaterials();
    if (CAttributeContainer* attributes = GetAttributeContainer())
        attributes->ReleaseAll();
    m_sectionPlanes.clear();
    m_activeSectionPlane = nullptr;
    m_material = nullptr;
    StoreOwnLayer(nullptr);
    m_solidState = kSolidUnknown;
    m_transparentCount = 0;
}

CAverageNormalCache* CComponent::GetAverageNormalCache()
{
    // Made on first request; Erase invalidates it but keeps the object.
    if (!m_normalCache)
        m_normalCache = std::make_unique<CAverageNormalCache>();
    return m_normalCache.get();
}

bool CComponent::ResetSmoothing()
{
    return CAverageNormalCache::ResetSmoothing(*this);
}

void CComponent::Erase()
{
    MarkChanged();
    if (m_normalCache)
        m_normalCache->Invalidate();
    // A copy of the list in its 32-bit links, half the size of a snapshot of pointers.
    const CSlabRefList<CDrawingElement> entities = m_entities;
    // Gone entities leave the list in one pass at the end: one search of the list for each
    // would make erasing a large component quadratic.
    std::vector<bool> goneAt(entities.size(), false);
    size_t goneCount = 0;
    // Only entities this component parents are erased; empty slots and entities held elsewhere
    // stay in place.
    for (size_t i = 0; i < entities.size(); ++i) {
        CDrawingElement* entity = entities[i];
        if (!entity || entity->GetParent() != this)
            continue;
        // An entity handed over to an operation stays listed, and the flag makes FreeEntities
        // leave the whole list untouched later.
        if (EraseOwnedPart(entity) == ErasedPart::kHandedOver) {
            m_entitiesHandedOver = 1;
            continue;
        }
        goneAt[i] = true;
        ++goneCount;
    }
    // Gone entries leave together here, after every entity has had its turn.
    RemoveGoneEntities(entities, goneAt, goneCount);
    m_annotations.clear();
    m_sectionPlanes.clear();
    // The managers are erased after the entities.
    m_definitions.Erase();
    m_relationships.Erase();
    m_layers.Erase();
    m_materials.Erase();
    NotifyChanged();
    CDrawingElement::Erase();
}

void CComponent::RemoveGoneEntities(const CSlabRefList<CDrawingElement>& before, const std::vector<bool>& goneAt,
                                    size_t goneCount)
{
    // Erasing one entity does not touch the list of the others, so it is still the one walked:
    // what went is known by its place, and nothing is searched.
    if (std::equal(m_entities.begin(), m_entities.end(), before.begin(), before.end())) {
        // Example: before [A, B, C] with A and C gone, the list is rebuilt as [B]; empty slots are
        // dropped as well.
        m_entities.clear();
        if (goneCount == before.size())
            return;
        for (size_t i = 0; i < before.size(); ++i) {
            if (!goneAt[i] && before[i])
                m_entities.push_back(before[i]);
        }
        return;
    }
    // Something erased took part of the list along or added to it: the gone ones are found by
    // their addresses, in a sorted vector (far cheaper than a hash set of millions of nodes).
    std::vector<const CDrawingElement*> gone;
    gone.reserve(goneCount);
    for (size_t i = 0; i < before.size(); ++i) {
        if (goneAt[i])
            gone.push_back(before[i]);
    }
    // Sorting lets each remaining entry be tested by binary search; empty slots are removed along
    // with the gone ones.
    std::sort(gone.begin(), gone.end());
    m_entities.EraseIf([&gone](const CDrawingElement* entity) {
        return !entity || std::binary_search(gone.begin(), gone.end(), entity);
    });
}

void CComponent::Transform(const CTransform3d& transform)
{
    // An identity transform changes nothing and is skipped, bounds included.
    if (transform.IsIdentity())
        return;
    std::vector<CEntity*> entities;
    GetEntityVector(entities);
    // The controller works on a snapshot of the list, and the bounds are marked stale after.
    CTransformController controller(entities);
    controller.Apply(transform);
    InvalidateBounds();
}

CEntity* CComponent::CreateCopy() const
{
    return new CComponent(*this);
}

void CComponent::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    // Only the active plane swaps here, and only when the other entity is a component; the rest is
    // left to the base class.
    if (auto* component = As<CComponent>(&other))
        std::swap(m_activeSectionPlane, component->m_activeSectionPlane);
}

IModelContext* CComponent::GetModel() const
{
    // A component with no model of its own asks its parent, and so on up to the first one set;
    // null when none is.
    if (m_model)
        return m_model;
    const CEntity* parent = GetParent();
    return parent ? parent->GetModel() : nullptr;
}

void CComponent::ReleaseGLResources()
{
    // Definitions are components too, so each releases its own entities and definitions in turn.
    for (CDrawingElement* entity : m_entities) {
        if (entity)
            entity->ReleaseGLResources();
    }
    if (!m_definitions)
        return;
    for (int i = 0; i < m_definitions->GetCount(); ++i) {
        if (CComponentDefinition* definition = As<CComponentDefinition>(m_definitions->GetAt(i)))
            definition->ReleaseGLResources();
    }
}

void CComponent::EraseRelationship(CEntity* relationship)
{
    if (relationship && m_relationships->Remove(relationship))
        relationship->Erase();
}

// ---------------------------------------------------------------------------------------------
// Bounds.

void CComponent::InvalidateBounds()
{
    // m_sectionPlanes is not cleared here; RecomputeBounds rebuilds it on the next request.
    m_boundsValid = 0;
    m_hasConstructionLines = 0;
    m_hasSectionPlanes = 0;
}

void CComponent::AddEntityBounds(const CDrawingElement* entity)
{
    // Grows m_bounds even while it is stale; the next recompute replaces it.
    if (entity)
        entity->AddBounds(m_bounds);
}

void CComponent::AddPointToBounds(const CPoint3d& point)
{
    m_bounds.Add(point);
}

void CComponent::OnPointMoved(const CPoint3d& point)
{
    const double tolerance = orbisk::geometry::kGeomTolerance;
    // The cache stays valid only for a point strictly inside the box shrunk by the tolerance on
    // each side. Example: with x from 0 to 10, x = 5 keeps it, while x = 10 or beyond may have
    // moved a side of the box, so the cache is dropped.
    const bool inside = point.x > m_bounds.x.min + tolerance && point.x < m_bounds.x.max - tolerance &&
                        point.y > m_bounds.y.min + tolerance && point.y < m_bounds.y.max - tolerance &&
                        point.z > m_bounds.z.min + tolerance && point.z < m_bounds.z.max - tolerance;
    if (!inside)
        InvalidateBounds();
}

bool CComponent::AddFaceAndEdgeBounds(bool inAxes, std::vector<CDrawingElement*>& others) const
{
    const size_t count = m_entities.size();
    // Each chunk fills its own Part, so threads share nothing until the merge below.
    const int chunks = orbisk::utils::ChunkCount(count, kBoundsChunkEntities);
    // Axes bounds are taken only when asked, in the frame of m_axesPlacement, reached by its
    // inverse.
    const orbisk::geometry::CTransform3d toAxes = inAxes ? m_axesPlacement.Inverse() : orbisk::geometry::CTransform3d();
    struct Part {
        CBoundingBox3d bounds;
        CBoundingBox3d axes;
        bool any = false;
        std::vector<CDrawingElement*> others;
    };
    std::vector<Part> parts(static_cast<size_t>(chunks));
    orbisk::utils::ForEachChunk(count, kBoundsChunkEntities, [&](int chunk, size_t begin, size_t end) {
        Part& part = parts[static_cast<size_t>(chunk)];
        for (size_t i = begin; i < end; ++i) {
            CDrawingElement* entity = m_entities[i];
            if (!entity)
                continue;
            const int type = entity->GetEntityType();
            // Entities other than faces and edges are collected per chunk and handled afterwards
            // on the calling thread.
            if (type != kEntityFace && type != kEntityEdge) {
                part.others.push_back(entity);
                continue;
            }
            entity->AddBounds(part.bounds);
            if (inAxes)
                entity->AddBoundsTransformed(toAxes, part.axes);
            part.any = true;
        }
    });
    // A box is the same whichever order its points come in.
    bool any = false;
    // Parts merge in chunk order, so others keeps the list's order; only each part's corners are
    // added.
    for (const Part& part : parts) {
        for (const auto& [from, to] : {std::pair{&part.bounds, &m_bounds}, std::pair{&part.axes, &m_axesBounds}}) {
            if (!from->IsEmpty()) {
                to->Add(from->GetMin());
                to->Add(from->GetMax());
            }
        }
        any = any || part.any;
        others.insert(others.end(), part.others.begin(), part.others.end());
    }
    return any;
}

void CComponent::RecomputeBounds() const
{
    // A recompute already under way returns at once, leaving the cache as it is.
    if (m_computingBounds)
        return;
    m_computingBounds = true;
    m_bounds.SetEmpty();
    m_axesBounds.SetEmpty();
    m_hasConstructionLines = 0;
    m_hasSectionPlanes = 0;
    m_sectionPlanes.clear();
    auto* self = const_cast<CComponent*>(this);
    // Only a definition takes axes bounds.
    auto* definition = As<CComponentDefinition>(self);
    // A definition's contents move its instances' parents' bounds, as each entity added does.
    std::vector<CDrawingElement*> others;
    // A definition whose faces or edges were bounded tells the parents of its instances to
    // recompute.
    if (AddFaceAndEdgeBounds(definition != nullptr, others) && definition)
        definition->InvalidateParentBounds();
    for (CDrawingElement* entity : others) {
        const int type = entity->GetEntityType();
        // Planes are only collected now and bounded after everything else.
        if (type == kEntitySectionPlane) {
            m_sectionPlanes.push_back(entity);
            m_hasSectionPlanes = 1;
            continue;
        }
        self->AddEntityBounds(entity);
        if (type == kEntityConstructionLine)
            m_hasConstructionLines = 1;
        // An instance passes on the flags of the definition it places.
        if (const CComponentDefinition* definition = PlacedDefinition(entity)) {
            if (!m_hasConstructionLines && definition->HasConstructionLines())
                m_hasConstructionLines = 1;
            if (!m_hasSectionPlanes && definition->HasSectionPlanes())
                m_hasSectionPlanes = 1;
        }
    }
    if (!m_sectionPlanes.empty()) {
        // With nothing else bounded, the origin is added so the planes have a box to bound
        // against.
        if (m_bounds.x.IsEmpty())
            m_bounds.Add(CPoint3d());
        for (const CDrawingElement* plane : m_sectionPlanes)
            plane->AddBounds(m_bounds);
    }
    m_boundsValid = 1;
    m_computingBounds = false;
}

CDrawingElement::CBoundingBox3d CComponent::GetBounds() const
{
    // Each getter rebuilds the cache when stale.
    if (!m_boundsValid)
        RecomputeBounds();
    return m_bounds;
}

CPoint3d CComponent::GetBoundsCenter() const
{
    return GetBounds().GetCenter();
}

CDrawingElement::CBoundingBox3d CComponent::GetAxesBounds() const
{
    if (!m_boundsValid)
        RecomputeBounds();
    return m_axesBounds;
}

bool CComponent::HasConstructionLines() const
{
    if (!m_boundsValid)
        RecomputeBounds();
    return m_hasConstructionLines != 0;
}

bool CComponent::HasSectionPlanes() const
{
    if (!m_boundsValid)
        RecomputeBounds();
    return m_hasSectionPlanes != 0;
}

bool CComponent::HoldsOnlySectionPlanes() const
{
    // An empty list does not hold only planes.
    return !m_entities.empty() && std::all_of(m_entities.begin(), m_entities.end(),
                                              [](const CEntity* entity) { return IsSectionPlane(entity); });
}

void CComponent::AddBounds(CBoundingBox3d& box) const
{
    // Each axis of this component's box joins the given one only when non-empty.
    const CBoundingBox3d own = GetBounds();
    if (!own.x.IsEmpty())
        box.x.Add(own.x.min), box.x.Add(own.x.max);
    if (!own.y.IsEmpty())
        box.y.Add(own.y.min), box.y.Add(own.y.max);
    if (!own.z.IsEmpty())
        box.z.Add(own.z.min), box.z.Add(own.z.max);
}

void CComponent::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    // A component reached again through its own contents adds nothing; the cached box is not used
    // here.
    if (m_computingBounds)
        return;
    m_computingBounds = true;
    for (const CDrawingElement* entity : m_entities) {
        if (entity)
            entity->AddBoundsTransformed(transform, box);
    }
    m_computingBounds = false;
}

void CComponent::AddScreenBounds(CBoundingBox3d& box, IModelView* view) const
{
    for (const CDrawingElement* entity : m_entities) {
        // Hidden entities add no screen bounds.
        if (entity && !(entity->GetFlags() & kHidden))
            entity->AddScreenBounds(box, view);
    }
}

CDrawingElement::CBoundingBox3d CComponent::GetVisibleBounds(const CTransform3d& transform,
                                                             const IRenderingOptions* options) const
{
    CBoundingBox3d box;
    box.SetEmpty();
    // A component reached again through its own contents gives an empty box.
    if (m_computingBounds)
        return box;
    m_computingBounds = true;
    const bool hiddenShown = options && options->IsHiddenGeometryShown();
    // Only the root's own entities answer to the default layer; a definition's follow the
    // instance that places them, which was tested itself.
    const IModelContext* model = GetModel();
    const CLayerManager* layers =
        model && model->GetRootComponent() == this ? model->GetLayerManager() : nullptr;
    const CLayer* defaultLayer = layers ? layers->GetDefaultLayer() : nullptr;
    const bool defaultHidden = defaultLayer && defaultLayer->IsHidden();
    // Hidden entities count only when hidden geometry is shown; the rest follow their layer, the
    // default layer counting as hidden only at the root.
    const auto shown = [&](const CDrawingElement* entity) {
        if ((entity->GetFlags() & kHidden) && !hiddenShown)
            return false;
        const CLayer* layer = entity->GetLayer();
        return CLayer::IsDefaultLayer(layer) ? !defaultHidden : !layer->IsHidden();
    };
    bool planes = false;
    for (const CDrawingElement* entity : m_entities) {
        if (!entity || !shown(entity))
            continue;
        if (IsSectionPlane(entity)) {
            planes = true;
            continue;
        }
        // An instance adds its definition's visible box under this transform times the instance's
        // own.
        if (const CComponentInstance* instance = As<CComponentInstance>(entity)) {
            if (const CComponentDefinition* definition = instance->GetDefinition())
                box.AddBox(definition->GetVisibleBounds(transform * instance->GetTransform(), options));
            continue;
        }
        entity->AddBoundsTransformed(transform, box);
    }
    // A plane bounds the point of it nearest the centre of what the others made.
    if (planes) {
        for (const CDrawingElement* entity : m_entities) {
            if (entity && IsSectionPlane(entity) && shown(entity))
                entity->AddBoundsTransformed(transform, box);
        }
    }
    m_computingBounds = false;
    return box;
}

// ---------------------------------------------------------------------------------------------
// Picking along a line.

bool CComponent::PickWithRay(const CRay3d& ray, double scale, CPoint3d& point, CInstancePath& path,
                             bool skipHidden)
{
    return PickLine(CLine3d(ray, false, true), scale, point, path, skipHidden);
}

bool CComponent::PickEntityWithLine(CDrawingElement* entity, const CLine3d& line, double scale,
                                    CPoint3d& point, CInstancePath& path, bool skipHidden)
{
    // Types are tried in this order and the first that matches picks; any other entity picks only
    // if it takes line picks.
    if (CComponentInstance* instance = As<CComponentInstance>(entity))
        return instance->PickLine(line, scale, point, path, skipHidden);
    if (CComponent* component = As<CComponent>(entity))
        return component->PickLine(line, scale, point, path, skipHidden);
    if (auto* face = As<CFace>(entity))
        return face->PickRay(line, point, skipHidden);
    if (auto* edge = As<CEdge>(entity))
        return edge->PickLine(line, point, skipHidden);
    auto* pickable = dynamic_cast<ILinePick*>(entity);
    return pickable && pickable->PickLine(line, point, skipHidden);
}

bool CComponent::PickLine(const CLine3d& line, double scale, CPoint3d& point, CInstancePath& path,
                          bool skipHidden)
{
    if (m_computingBounds)
        return false;
    // The line must meet the box widened by the tolerance, or nothing inside is tried.
    CBoundingBox3d box = GetBounds();
    box.Expand(orbisk::geometry::kGeomTolerance);
    if (!line.IntersectsBox(box))
        return false;
    // Marked as in use, so that a definition reached again through its own contents is skipped.
    m_computingBounds = true;
    double best = std::numeric_limits<double>::infinity();
    CInstancePath bestPath;
    bool hit = false;
    for (CDrawingElement* entity : m_entities) {
        if (!entity)
            continue;
        CInstancePath entityPath;
        CPoint3d entityPoint;
        if (!PickEntityWithLine(entity, line, scale, entityPoint, entityPath, skipHidden))
            continue;
        // Hits are ranked by the line parameter times scale; ones nearer than the tolerance, or
        // behind the start, are refused, and a tie keeps the first. Example: parameters 0, 2.5 and
        // 1.2 with scale 1 pick 1.2.
        const double distance = scale * line.GetParameter(entityPoint);
        if (distance < orbisk::geometry::kGeomTolerance || distance >= best)
            continue;
        best = distance;
        point = entityPoint;
        // A plain entity's path is the entity itself; an instance or component brings the deeper
        // path it found.
        if (entityPath.IsEmpty())
            bestPath.Set(entity);
        else
            bestPath = entityPath;
        hit = true;
    }
    m_computingBounds = false;
    if (hit)
        path.Append(bestPath);
    return hit;
}

// ---------------------------------------------------------------------------------------------
// Definitions.

void CComponent::CollectDefinitions(CEntitySet& set, bool recursive) const
{
    for (const CDrawingElement* entity : m_entities) {
        CComponentDefinition* definition = PlacedDefinition(entity);
        // Each definition once: a definition that places itself ends the walk.
        if (definition && set.Insert(definition) && recursive)
            definition->CollectDefinitions(set, true);
    }
}

bool CComponent::CanContain(const CComponentDefinition*) const
{
    // Any definition is accepted here.
    return true;
}

int CComponent::DropDefinitionCycles()
{
    return DropDefinitionCycles(nullptr);
}

int CComponent::DropDefinitionCycles(const NotedInstances* noted)
{
    // Depth-first over "definition places definition": an instance leading back to a
    // definition still being walked closes a cycle.
    enum class State { kWalking, kDone };
    // Components in states have been reached; kWalking marks those on the current path.
    std::unordered_map<const CComponent*, State> states;
    std::vector<CComponentInstance*> closing;
    auto walk = [&](auto& self, const CComponent* component) -> void {
        states[component] = State::kWalking;
        auto visit = [&](CComponentInstance* instance) {
            CComponentDefinition* definition = instance ? instance->GetDefinition() : nullptr;
            if (!definition)
                return;
            const auto found = states.find(definition);
            // Unreached definitions are walked in turn; one still on the path makes this instance
            // close a cycle.
            if (found == states.end())
                self(self, definition);
            else if (found->second == State::kWalking)
                closing.push_back(instance);
        };
        const std::vector<CComponentInstance*>* listed = nullptr;
        if (noted) {
            const auto found = noted->byComponent.find(component);
            listed = found != noted->byComponent.end() ? &found->second : nullptr;
        }
        // Noted instances are used whenever the recount listed this component, even an empty list;
        // otherwise the entity list is scanned.
        if (listed) {
            for (CComponentInstance* instance : *listed)
                visit(instance);
        } else {
            for (CDrawingElement* entity : component->m_entities)
                visit(As<CComponentInstance>(entity));
        }
        states[component] = State::kDone;
    };
    // Walks from this component, then from any listed definition no earlier walk reached.
    walk(walk, this);
    if (m_definitions) {
        for (int i = 0; i < m_definitions->GetCount(); ++i) {
            const CComponentDefinition* definition = As<CComponentDefinition>(m_definitions->GetAt(i));
            if (definition && !states.contains(definition))
                walk(walk, definition);
        }
    }
    CSuspendUndo suspend;
    // Closing instances are removed from their holders and deleted without undo; their count is
    // returned. Example: D1 places D2 and D2 places D1; walking D1 reaches D2, whose instance of
    // D1 is dropped.
    for (CComponentInstance* instance : closing) {
        if (auto* holder = As<CComponent>(instance->GetParent()))
            holder->Remove(instance);
        DeleteUnrecorded(instance);
    }
    return static_cast<int>(closing.size());
}

// ---------------------------------------------------------------------------------------------
// Section planes.

CDrawingElement* CComponent::GetActiveSectionPlane() const
{
    // A plane not parented here is not reported, even while m_activeSectionPlane still links it.
    return m_activeSectionPlane && m_activeSectionPlane->GetParent() == this ? m_activeSectionPlane : nullptr;
}

void CComponent::SetActiveSectionPlane(CDrawingElement* plane)
{
    if (plane == m_activeSectionPlane)
        return;
    // A cut was made for the plane's role: both planes make theirs again.
    for (CDrawingElement* changed : {m_activeSectionPlane, plane}) {
        // Both the outgoing and the incoming plane drop their slices; a null side is skipped.
        if (auto* section = As<CSectionPlane>(changed))
            section->ClearSlice();
    }
    MarkChanged();
    m_activeSectionPlane = plane;
}

const std::vector<CDrawingElement*>& CComponent::GetSectionPlanes() const
{
    // The plane list is part of the bounds cache.
    if (!m_boundsValid)
        RecomputeBounds();
    return m_sectionPlanes;
}

// ---------------------------------------------------------------------------------------------
// Clean-ups after reading.

void CComponent::RecountMaterialUses()
{
    RecountMaterialUses(nullptr);
}

void CComponent::RecountMaterialUses(NotedInstances* noted)
{
    auto count = [noted](CComponent& component) {
        // A component's own material is counted along with those of its entities.
        if (CMaterial* material = component.GetMaterial())
            material->AddUse(false);
        // Asking for the entry creates it, so every component counted gets a list, empty if it
        // holds no instances.
        std::vector<CComponentInstance*>* instances = noted ? &noted->byComponent[&component] : nullptr;
        // After a read the entities lie far apart in memory, and each is asked for little: the
        // ones a stretch ahead are fetched while this one is counted.
        constexpr size_t kAhead = 16;
        const size_t count = component.m_entities.size();
        for (size_t i = 0; i < count; ++i) {
            // Prefetches 16 entries ahead and stops where that would pass the end.
            if (i + kAhead < count)
                __builtin_prefetch(component.m_entities[i + kAhead]);
            CDrawingElement* entity = component.m_entities[i];
            if (!entity)
                continue;
            if (CMaterial* material = entity->GetMaterial())
                material->AddUse(false);
            // Millions of entities after a read: their type is asked once.
            const int type = entity->GetEntityType();
            if (instances && IsEntityTypeOf(type, kEntityComponentInstance))
                instances->push_back(static_cast<CComponentInstance*>(entity));
            // A face counts its back material as well.
            if (type == kEntityFace)
                if (CMaterial* back = static_cast<CFace*>(entity)->GetBackMaterial())
                    back->AddUse(false);
        }
    };
    std::unordered_set<const CComponent*> counted;
    // Counts each component reached through definition lists once.
    VisitWithDefinitions(*this, counted, count);
}

void CComponent::ApplyLegacyTransforms()
{
    // The legacy transform is applied once, then cleared, so a second call does nothing.
    if (!m_legacyTransform.IsIdentity()) {
        Transform(m_legacyTransform);
        m_legacyTransform.SetIdentity();
    }
    if (!m_definitions)
        return;
    for (int i = 0; i < m_definitions->GetCount(); ++i) {
        CComponentDefinition* definition = As<CComponentDefinition>(m_definitions->GetAt(i));
        if (!definition)
            continue;
        // Each definition applies its own and resets its insertion point.
        definition->ApplyLegacyTransforms();
        definition->ResetInsertionPoint();
    }
}

std::vector<CComponent*> CComponent::GetComponentsOfTree()
{
    // This component first, then the definitions its own list holds, one level deep.
    std::vector<CComponent*> components{this};
    if (!m_definitions)
        return components;
    for (int i = 0; i < m_definitions->GetCount(); ++i) {
        if (CComponentDefinition* definition = As<CComponentDefinition>(m_definitions->GetAt(i)))
            components.push_back(definition);
    }
    return components;
}

void CComponent::ReleaseCurves()
{
    CSuspendUndo suspend;
    // A snapshot: releasing a curve erases it, and nothing here may change the list meanwhile.
    const std::vector<CComponent*> components = GetComponentsOfTree();
    // Every count first: the fix-up list knows a curve by its address, and released curves go.
    for (const CComponent* component : components)
        component->SettleCurveCounts();
    for (CComponent* component : components)
        component->ReleaseEdgeCurves();
    // The fix-up list is emptied once every curve it knew has been handled.
    CCurveFixupList::Clear();
}

namespace {

// The edge and the edges at its two vertices.
template <class Visit>
void ForEdgeAndNeighbours(CEdge& edge, Visit visit)
{
    // The edge is visited first, then each edge at either vertex, which may include this edge
    // again.
    visit(&edge);
    for (const CVertex* vertex : {edge.GetStart(), edge.GetEnd()}) {
        for (int i = 0; vertex && i < vertex->GetEdgeCount(); ++i) {
            if (CEdge* neighbour = vertex->GetEdge(i))
                visit(neighbour);
        }
    }
}

}  // namespace

// A file may claim any count for a curve; the edges read with it are what will release it.
// Curves the fix-up list does not know (it was already processed) keep their settled count.
void CComponent::SettleCurveCounts() const
{
    for (CDrawingElement* entity : m_entities) {
        CEdge* edge = As<CEdge>(entity);
        if (!edge)
            continue;
        ForEdgeAndNeighbours(*edge, [](CEdge* named) {
            CCurve* curve = named->GetCurve();
            const int listed = curve ? CCurveFixupList::GetEdgeCount(curve) : 0;
            // Only curves the fix-up list counts change; their count becomes the listed number.
            if (listed > 0)
                curve->SetEdgeCount(listed);
        });
    }
}

void CComponent::ReleaseEdgeCurves()
{
    for (CDrawingElement* entity : m_entities) {
        CEdge* edge = As<CEdge>(entity);
        if (!edge)
            continue;
        for (CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
            // The vertices release their edges' curves first.
            if (vertex)
                vertex->ReleaseEdgeCurves();
        }
        // An edge without vertices is reached through none.
        if (CCurve* curve = edge->GetCurve()) {
            // The link is cleared before Release, so the edge never names a released curve.
            edge->SetCurve(nullptr);
            curve->Release();
        }
    }
}

void CComponent::ApplyDimensionStyle(CDimensionStyle* style)
{
    // Covers this component and the definitions in its list.
    for (const CComponent* component : GetComponentsOfTree()) {
        for (CDrawingElement* entity : component->m_entities) {
            if (auto* dimension = As<CDimension>(entity))
                dimension->ApplyStyle(style);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Closed solids.

int32_t CComponent::ClassifySolid()
{
    // The answer is cached until SetSolidState or Reset changes it.
    if (m_solidState != kSolidUnknown)
        return m_solidState;
    // Set pessimistically first, so every early return below leaves kNotSolid.
    m_solidState = kNotSolid;
    for (int i = 0; i < m_relationships->GetCount(); ++i) {
        const auto* relationship = As<CRelationship>(m_relationships->GetAt(i));
        if (!relationship || !relationship->GetDriving() ||
            relationship->GetDriving()->GetEntityType() != kEntityFace)
            continue;
        const CComponentDefinition* definition = PlacedDefinition(relationship->GetDriven());
        // A face driving an instance whose definition cuts an opening rules the component out.
        if (definition && definition->GetBehavior() && definition->GetBehavior()->CutsOpening())
            return m_solidState;
    }
    // A material unusable for a solid: transparent, or textured without an image; no material is
    // fine.
    auto unusable = [](const CMaterial* material) {
        if (!material)
            return false;
        if (material->IsTransparent())
            return true;
        const CTexture* texture = material->GetTexture();
        return texture && !texture->GetImage();
    };
    for (CDrawingElement* entity : m_entities) {
        if (!entity || entity->GetEntityType() != kEntityEdge)
            continue;
        std::unique_ptr<CEnumFace> faces(static_cast<CEdge*>(entity)->NewFaceEnumerator());
        std::vector<CDrawingElement*> found;
        CEntity* face = nullptr;
        while (faces && faces->Next(face)) {
            auto* element = As<CDrawingElement>(face);
            if (!element)
                continue;
            // A third face on one edge rules the solid out.
            if (found.size() == 2)
                return m_solidState;
            const auto* back = As<CFace>(element);
            // Each face must be shown, cast shadows and carry usable materials on both sides.
            if ((element->GetFlags() & kHidden) || !(element->GetFlags() & kCastsShadows) ||
                unusable(element->GetMaterial()) || (back && unusable(back->GetBackMaterial())))
                return m_solidState;
            found.push_back(element);
        }
        // Every edge needs exactly two faces on the same layer; an edge with no faces is passed
        // over.
        if (found.size() == 1)
            return m_solidState;
        if (found.size() == 2 && found[0]->GetLayer() != found[1]->GetLayer())
            return m_solidState;
    }
    m_solidState = kClosedSolid;
    return m_solidState;
}

void CComponent::SetSolidState(int32_t state, bool recursive)
{
    // Recursion goes one level: each listed definition is set without its own definitions.
    m_solidState = state;
    if (!recursive || !m_definitions)
        return;
    for (int i = 0; i < m_definitions->GetCount(); ++i) {
        if (CComponentDefinition* definition = As<CComponentDefinition>(m_definitions->GetAt(i)))
            definition->SetSolidState(state, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Attribute dictionaries.

bool CComponent::HasBehaviors() const
{
    const CAttributeContainer* attributes = GetAttributeContainer();
    const auto* dictionary =
        attributes ? As<CAttributeNamed>(attributes->FindNamed(kEntityAttributeNamed, L"dynamic_attributes"))
                   : nullptr;
    bool value = false;
    // True only when the value exists, reads as a bool and is true.
    return dictionary && dictionary->GetValue(L"_hasbehaviors").TryGetBool(value) && value;
}

void CComponent::ClearModelID()
{
    CAttributeContainer* attributes = GetAttributeContainer();
    auto* dictionary = attributes
                           ? As<CAttributeNamed>(attributes->FindNamed(kEntityAttributeNamed, L"3DVaultrix"))
                           : nullptr;
    if (!dictionary)
        return;
    // The value is removed with undo recording held off.
    CSuspendUndo suspend;
    dictionary->RemoveValue(L"ModelID");
}

void CComponent::RemoveDuplicateDictionaries()
{
    CAttributeContainer* attributes = GetAttributeContainer();
    if (!attributes)
        return;
    bool seenVault = false;
    bool seenShadow = false;
    // Walks backward, so removing at i leaves lower indexes in place and the last dictionary of
    // each name is kept. Example: three of one name at 0, 2 and 5 keep 5 and remove 2 and 0.
    for (int i = attributes->GetCount() - 1; i >= 0; --i) {
        auto* dictionary = As<CAttributeNamed>(attributes->GetAt(i));
        if (!dictionary)
            continue;
        bool* seen = dictionary->GetName() == L"3DVaultrix"       ? &seenVault
                     : dictionary->GetName() == L"TempShadowInfo" ? &seenShadow
                                                                  : nullptr;
        if (!seen)
            continue;
        if (*seen)
            attributes->Remove(dictionary);
        *seen = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Validity.

int CComponent::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The base class is checked first, then this component's own parts.
    return CheckAsClass(
        RUNTIME_CLASS(CComponent), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CComponent::CheckEntity(CDrawingElement* element, int level, CCheckedObjectMap* map, int& result)
{
    const int entityResult = element->CheckValidity(level, map);
    // A result of 3 ends the check; 2 erases the entity at the repair level or reports it
    // otherwise; 1 raises the result to at least 1. Returns 0 unless the check ended.
    if (entityResult == 3) {
        RecordValidity(this, 3, map);
        return 3;
    }
    if (entityResult == 2) {
        AppendValidityMessage("Entity %s should be erased", DescribeEntity(element).GetString());
        if (level == kValidityFix) {
            CompleteValidityLine(L" - done\n");
            EraseEntity(element);
        } else {
            EndValidityLine();
            result = std::max(result, 1);
        }
    } else if (entityResult == 1) {
        result = std::max(result, 1);
    }
    return 0;
}

int CComponent::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int result = 0;
    // An active plane not in the list is dropped when repairing, and erased if no container holds
    // it; otherwise the result becomes 1.
    if (m_activeSectionPlane && !Contains(m_activeSectionPlane)) {
        AppendValidityMessage("The active section plane for %s is not valid\n",
                              DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            CDrawingElement* plane = std::exchange(m_activeSectionPlane, nullptr);
            if (!plane->GetParent())
                plane->Erase();
        } else {
            result = 1;
        }
    }
    // Repairs erase from the list: the passes walk a snapshot and skip entries gone meanwhile.
    // Only repairs erase, so a check that repairs nothing asks no list search per entry (a
    // component of millions of entities would take hours).
    const std::vector<CDrawingElement*> snapshot = m_entities.ToVector();
    const bool repairing = level == kValidityFix;
    const auto passes = {0, 1, 2};
    // Three passes check edges, then faces, then everything else.
    for (const int pass : passes) {
        for (CDrawingElement* element : snapshot) {
            // By address only: an entry a repair erased is freed already.
            if (repairing && !m_entities.Contains(element))
                continue;
            const int type = element->GetEntityType();
            const int entityPass = type == kEntityEdge ? 0 : type == kEntityFace ? 1 : 2;
            if (entityPass != pass)
                continue;
            if (!element->IsKindOf(RUNTIME_CLASS(CDrawingElement))) {
                AppendValidityMessage("Entity %s should be a %s but it is not\n",
                                      DescribeEntity(element).GetString(), L"CDrawingElement");
                RecordValidity(element, 3, map);
                return 3;
            }
            // Without a map, entities are only tested for their class.
            if (map && CheckEntity(element, level, map, result) == 3)
                return 3;
        }
    }
    // The definition list must be a CDefinitionList, or the check ends with 3.
    if (m_definitions && !m_definitions->IsKindOf(RUNTIME_CLASS(CDefinitionList))) {
        AppendValidityMessage("The definition list for %s is not a CDefinitionList\n",
                              DescribeEntity(this).GetString());
        RecordValidity(m_definitions.Get(), 3, map);
        return 3;
    }
    return result;
}
