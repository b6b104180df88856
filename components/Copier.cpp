#include "components/Copier.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "components/Component.h"
#include "components/Dimension.h"
#include "components/Text.h"
#include "database/ArchiveSchema.h"
#include "database/DefinitionList.h"
#include "database/FontManager.h"
#include "database/IModelContext.h"
#include "database/LayerManager.h"
#include "database/MaterialManager.h"
#include "database/ReadSession.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "topology/CurveFixupList.h"

namespace {

constexpr uint32_t kFileGrowth = 1024;
constexpr int kArchiveBuffer = 4096;

IEntityIterator* IteratorOf(IEntityContainer* container)
{
    return container ? container->CreateIterator() : nullptr;
}

// Every listed material, the managed ones too: faces use those as well, and a copied material
// would belong to no manager.
IEntityIterator* MaterialsOf(IModelContext& model)
{
    CMaterialManager* materials = model.GetMaterialManager();
    return materials ? materials->CreateAllMaterialsIterator() : nullptr;
}

// Hands every text of the entities to onText and every dimension to onDimension.
template <class OnText, class OnDimension>
void ForEachAnnotation(const std::vector<CEntity*>& entities, OnText onText, OnDimension onDimension)
{
    for (CEntity* entity : entities) {
        if (auto* text = As<CText>(entity))
            onText(*text);
        else if (auto* dimension = As<CDimension>(entity))
            onDimension(*dimension);
    }
}

// Copies are written in the newest format and read with every class's own schema, whatever a
// file being read at the same time has installed; that file's map and format come back after.
class CNewestSchemas {
public:
    CNewestSchemas() : m_fileMap(TakeCurrentVersionMap()), m_saveFormat(GetSaveFormat())
    {
        SetSaveFormat(kNewestSaveFormat);
    }
    ~CNewestSchemas()
    {
        SetSaveFormat(m_saveFormat);
        SetCurrentVersionMap(m_fileMap.release());
    }
    CNewestSchemas(const CNewestSchemas&) = delete;
    CNewestSchemas& operator=(const CNewestSchemas&) = delete;

private:
    static constexpr int kNewestSaveFormat = 8000;
    std::unique_ptr<CVersionMap> m_fileMap;
    int m_saveFormat;
};

}  // namespace

CCopier::CCopier(IModelContext* model)
{
    m_copyMap.InitHashTable(10);
    m_indexMap.InitHashTable(10);
    if (!model)
        return;
    AddSharedIterator(MaterialsOf(*model));
    const IComponent* root = AsComponent(model->GetRootComponent());
    AddSharedIterator(IteratorOf(root ? root->GetDefinitionList() : nullptr));
    AddSharedIterator(IteratorOf(model->GetLayerManager()));
    AddSharedIterator(IteratorOf(model->GetFontManager()));
}

CCopier::~CCopier() = default;

void CCopier::AddSharedIterator(IEntityIterator* iterator)
{
    if (iterator)
        m_sharedIterators.emplace_back(iterator);
}

void CCopier::Reset()
{
    m_file.reset();
    m_writtenCount = 0;
    m_indexMap.RemoveAll();
    m_copyMap.RemoveAll();
}

void CCopier::PrepareList(std::vector<CEntity*>& entities)
{
    CEntitySet listed;
    for (CEntity* entity : entities)
        listed.Insert(entity);
    if (entities.empty() || !entities.front())
        return;
    const IComponent* parent = AsComponent(entities.front()->GetParent());
    if (!parent)
        return;

    // A relationship goes with the copy only when both of its ends do.
    std::vector<CEntity*> relationships;
    const CRelationshipMap& map = parent->GetRelationshipMap();
    for (int i = 0; i < map.GetCount(); ++i) {
        auto* relationship = As<CRelationship>(map.GetAt(i));
        if (relationship && listed.Contains(relationship->GetDriving()) &&
            listed.Contains(relationship->GetDriven()))
            relationships.push_back(relationship);
    }
    entities.insert(entities.end(), relationships.begin(), relationships.end());

    CEntitySet copied;
    for (CEntity* entity : entities) {
        if (entity)
            entity->CollectWithDependents(copied);
    }
    ForEachAnnotation(
        entities, [&](CText& text) { text.PrepareCopy(copied, true); },
        [&](CDimension& dimension) { dimension.PrepareCopy(copied, true); });
}

void CCopier::CollectExternalReferences(const std::vector<CEntity*>& entities)
{
    // A definition copied whole: its own annotations may point into nested definitions.
    std::vector<CEntity*> contents;
    const std::vector<CEntity*>* annotated = &entities;
    if (entities.size() == 1) {
        if (auto* component = As<CComponent>(entities.front())) {
            component->GetEntityVector(contents);
            annotated = &contents;
        }
    }
    ForEachAnnotation(
        *annotated, [&](CText& text) { text.CollectReferencedEntities(m_externalReferences, false); },
        [&](CDimension& dimension) { dimension.AddReferencedEntities(m_externalReferences, false); });
    m_externalReferences.EraseVector(entities);
}

void CCopier::MapSharedObjects(CArchive& ar)
{
    // Storing numbers an object once however often it is mapped; loading would number it again.
    std::unordered_set<const CEntity*> mapped;
    auto map = [&](CEntity* entity) {
        if (entity && mapped.insert(entity).second)
            ar.MapObject(entity);
    };
    for (const auto& iterator : m_sharedIterators) {
        iterator->Reset();
        CEntity* entity = nullptr;
        while (iterator->Next(entity))
            map(entity);
    }
    for (CEntity* entity : m_externalReferences.GetMembers())
        map(entity);
}

int CCopier::Write(std::vector<CEntity*>& entities)
{
    PrepareList(entities);
    Reset();
    CNewestSchemas newest;
    auto file = std::make_unique<CMemFile>(kFileGrowth);
    CArchive ar(file.get(), CArchive::store, kArchiveBuffer);
    CollectExternalReferences(entities);
    MapSharedObjects(ar);
    m_writtenCount = static_cast<int>(entities.size());
    ar << static_cast<int32_t>(m_writtenCount);
    for (CEntity* entity : entities)
        ar.WriteObject(entity);
    for (auto [object, index] : ar.GetStoreMap())
        m_indexMap.SetAt(object, index);
    ar.Close();
    m_file = std::move(file);
    return m_writtenCount;
}

int CCopier::Read(std::vector<CEntity*>& result)
{
    if (!m_file || m_writtenCount == 0)
        return 0;
    m_file->SeekToBegin();
    CNewestSchemas newest;
    CArchive ar(m_file.get(), CArchive::load, kArchiveBuffer);
    MapSharedObjects(ar);
    int32_t count = 0;
    ar >> count;
    // The count is our own, written just before; still, it is checked before room is made.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::genericException);
    ar.CheckBytesLeft(static_cast<uint64_t>(count) * sizeof(uint16_t));
    result.reserve(result.size() + static_cast<size_t>(count));
    int read = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* entity = dynamic_cast<CEntity*>(ar.ReadObject(nullptr));
        if (!entity)
            continue;
        result.push_back(entity);
        ++read;
    }
    for (auto [source, index] : m_indexMap) {
        const auto number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index));
        // Every number written was read back unless the records disagree with their readers.
        if (number >= ar.GetLoadCount())
            AfxThrowArchiveException(CArchiveException::badIndex);
        m_copyMap.SetAt(source, ar.GetLoadedObject(number));
    }
    ar.Close();
    return read;
}

int CCopier::Copy(std::vector<CEntity*>& entities)
{
    Write(entities);
    entities.clear();
    // A read of its own: the copied edges' curves wait in its list, apart from those of a file
    // being read meanwhile, and the list goes with it when reading fails (its records name edges
    // that the caller may free).
    CReadSession copy;
    const int read = Read(entities);
    CCurveFixupList::Process(false);
    return read;
}

CEntity* CCopier::CopyOne(CEntity* entity)
{
    std::vector<CEntity*> entities{entity};
    Copy(entities);
    return entities.empty() ? nullptr : entities.front();
}
