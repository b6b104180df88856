#pragma once
// CCopier: copies a list of entities inside one model by storing them into an archive in memory
// and reading that archive back, so that each class copies itself exactly as it is written to
// and read from a model file. Objects the copies must share with their sources (materials,
// definitions, layers, fonts, and whatever a caller adds) are numbered in the archive before
// anything is written: they are stored as back references and come back as the very same
// objects. Entities that copied texts and dimensions point at in other definitions (through
// instance paths) are shared the same way.
//
// After a copy, m_copyMap maps every source object the archive met to the object read in its
// place: its copy, or the object itself when it was shared.
//
// A glued relationship between two copied entities is copied with them (it is appended to the
// list); an annotation anchored on an entity that is not copied comes back as a free point
// where its anchor was.
//
// Archive errors propagate to the caller. A copier lives for one operation; the external
// references it met are kept for every later copy it makes.

#include <memory>
#include <vector>

#include "database/EntitySet.h"
#include "platform/mfc/MapPtrToPtr.h"

class CArchive;
class CEntity;
class CMemFile;
class IEntityIterator;
class IModelContext;

class CCopier {
public:
    // With a model: the model's materials, the root's definitions, the layers and the fonts are
    // shared, each when its container exists.
    explicit CCopier(IModelContext* model = nullptr);
    CCopier(const CCopier&) = delete;
    CCopier& operator=(const CCopier&) = delete;
    virtual ~CCopier();

    // Takes ownership; null is ignored.
    void AddSharedIterator(IEntityIterator* iterator);
    // The list holds the copies afterwards, in the order they were read; returns their number.
    int Copy(std::vector<CEntity*>& entities);
    // Null when nothing was read.
    CEntity* CopyOne(CEntity* entity);

    // Source object to its copy (or to itself when shared), for the objects of the last copy.
    CMapPtrToPtr m_copyMap;

private:
    // Adds the relationships between listed entities and marks the anchors of listed texts and
    // dimensions that lead outside the list.
    void PrepareList(std::vector<CEntity*>& entities);
    int Write(std::vector<CEntity*>& entities);
    int Read(std::vector<CEntity*>& result);
    // Frees the stored copy and empties both maps; the shared iterators stay unless asked.
    void Reset(bool deleteIterators);
    // Numbers the shared objects and the external references in the same order on both sides.
    void MapSharedObjects(CArchive& ar);
    void CollectExternalReferences(const std::vector<CEntity*>& entities);

    std::unique_ptr<CMemFile> m_file;
    int m_writtenCount = 0;
    std::vector<std::unique_ptr<IEntityIterator>> m_sharedIterators;
    // Source object to the number the storing archive gave it.
    CMapPtrToPtr m_indexMap;
    CEntitySet m_externalReferences;
};
