/*
 * Keeps a component's list of materials, an optional current material that may lie outside the
 * list, and a copy of the texture placement that goes with it. Add and Remove post material
 * notifications, while AddMaterial, PurgeUnusedMaterials and reading also record changes for undo.
 * An unlisted current material is deleted when it is replaced, cleared or the manager goes.
 * Changes to the X-ray or transparency rendering options drop the GL textures of the listed
 * materials. MergeLegacyManager folds an older manager into this one while a model file is read.
 */
#include "database/MaterialManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntityDisposal.h"
#include "database/IFaceTextureMapping.h"
#include "database/IModelContext.h"
#include "database/IRenderingOptions.h"
#include "database/Material.h"
#include "database/MaterialNotification.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CMaterialManager, CEntity, VERSIONABLE_SCHEMA | 4)

using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;

namespace {

// Texture scales closer than this count as equal in FindMatchingMaterial.
constexpr double kScaleTolerance = 0.001;

using orbisk::utils::EqualsNoCase;

bool IsMaterial(const CEntity* entity)
{
    return entity && entity->IsKindOf(RUNTIME_CLASS(CMaterial));
}

void RecordAddition(CEntity* entity, IEntityContainer* container)
{
    // Records only while an undo operation is being recorded; otherwise nothing happens.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(entity, container);
}

void RecordRemoval(CEntity* entity, IEntityContainer* container)
{
    if (CUndoOperation* operation = RecordingOperation())
        operation->RemoveElement(entity, container);
}

// A name as it is shown: a leading "*" through the display prefix.
CString DisplayForm(const CString& name)
{
    // The same mapping CMaterial::GetName applies, here for candidate names that no material holds
    // yet.
    if (name.IsEmpty() || name.GetAt(0) != L'*')
        return name;
    return CString(kMaterialDisplayPrefix) + CString(name.GetString() + 1);
}

}  // namespace

CMaterialManager::CMaterialManager()
{
    CNotificationCenter::GetInstance().AddObserver(kRenderingOptionsChangeNotification, this);
    CNotificationCenter::GetInstance().AddObserver(kMaterialNotification, this);
}

CMaterialManager::~CMaterialManager()
{
    // Unregisters before anything else, then deletes a current material the list does not hold.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    DeleteCurrentIfUnlisted();
}

CMaterialManager* CMaterialManager::GetCurrentMaterialManager()
{
    IModelContext* model = GetCurrentModel();
    return model ? model->GetMaterialManager() : nullptr;
}

void CMaterialManager::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CMaterialManager::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CMaterialManager));
    // Schema 0 has no entity record.
    if (schema >= 1)
        CEntity::Serialize(ar);
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    // The callback undoes one adoption: it takes the material back out of the list and clears the
    // current pointer when it was that material. Keep at the end settles the adoptions.
    CRecordAdoptions adopted(*this, [&](CEntity* material) {
        if (material == m_current)
            m_current = nullptr;
        m_materials.Take(material);
    });
    ReadMaterials(ar, count, adopted);
    ReadCurrentAndExtra(ar, schema);
    adopted.Keep();
}

void CMaterialManager::ReadMaterials(CArchive& ar, int32_t count, CRecordAdoptions& adopted)
{
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CMaterial* material = ReadReference<CMaterial>(ar, madeHere);
        // Null references, materials already in this list and ones listed in another manager are
        // skipped, so a reference that appears twice adds nothing.
        if (!material || Contains(material) || m_materials.IsListedElsewhere(material))
            continue;
        RecordAddition(material, this);
        Add(material);
        // madeHere tells the adoptions whether this read created the material.
        adopted.Note(material, madeHere);
    }
}

void CMaterialManager::ReadCurrentAndExtra(CArchive& ar, int32_t schema)
{
    // The current material is kept only when it is listed. ReadUnlistedMaterial has already handed
    // a newly made unlisted one to KeepUnownedObject.
    if (schema >= 2) {
        CMaterial* current = ReadUnlistedMaterial(ar);
        m_current = Contains(current) ? current : nullptr;
    }
    // Only schema 3 stores one more material, which is read and then left unused.
    if (schema == 3)
        ReadUnlistedMaterial(ar);
}

CMaterial* CMaterialManager::ReadUnlistedMaterial(CArchive& ar)
{
    bool madeHere = false;
    // A material created by this read and not listed here goes to KeepUnownedObject rather than to
    // this manager.
    CMaterial* material = ReadReference<CMaterial>(ar, madeHere);
    if (madeHere && !Contains(material))
        KeepUnownedObject(material);
    return material;
}

void CMaterialManager::WriteRecord(CArchive& ar)
{
    // Writes the schema-4 layout: entity record, count, each material as an object reference, then
    // the current material only when it is listed, else a null reference.
    CEntity::Serialize(ar);
    ar << static_cast<int32_t>(m_materials.GetCount());
    for (const CMaterial* material : m_materials)
        ar << static_cast<const CObject*>(material);
    ar << static_cast<const CObject*>(Contains(m_current) ? m_current : nullptr);
}

void CMaterialManager::DeleteCurrentIfUnlisted()
{
    // std::exchange clears m_current before any deletion, so the pointer never outlives the
    // object.
    CMaterial* current = std::exchange(m_current, nullptr);
    if (current && !Contains(current))
        DeleteUnrecorded(current);
}

void CMaterialManager::Erase()
{
    DeleteCurrentIfUnlisted();
    m_materials.EraseAll();
    CEntity::Erase();
}

void CMaterialManager::ClearMaterials()
{
    IModelContext* model = GetModel();
    // Only the manager of the model's root component announces the clearing, and it sends no
    // material with it.
    if (model && GetParent() == model->GetRootComponent())
        PostMaterialNotification(nullptr, kMaterialsCleared);
    DeleteCurrentIfUnlisted();
    m_materials.EraseAll();
    // The texture placement goes with the materials.
    m_placement.reset();
}

void CMaterialManager::Add(CEntity* entity)
{
    auto* material = As<CMaterial>(entity);
    // Non-materials are ignored. kMaterialAdded is posted only when Adopt reports that it took the
    // material in.
    if (material && m_materials.Adopt(material))
        PostMaterialNotification(material, kMaterialAdded);
}

bool CMaterialManager::Remove(CEntity* entity)
{
    // Clearing the current material first deletes it when it is unlisted, posts a null current
    // material and drops the placement.
    if (entity && entity == m_current)
        SetCurrentMaterial(nullptr, nullptr);
    if (!m_materials.Take(entity))
        return false;
    auto* material = static_cast<CMaterial*>(entity);
    PostMaterialNotification(material, kMaterialRemoved);
    // Once out of the list the material has no parent and the caller holds it.
    material->SetParent(nullptr);
    return true;
}

void CMaterialManager::RemoveAll()
{
    // Each material's GL texture is freed and its removal posted while EraseAll goes through the
    // list. A current material outside the list then gets its own removal notice and is deleted.
    m_materials.EraseAll([&](CMaterial* material) {
        if (CTexture* texture = material->GetTexture())
            texture->DeleteGLTexture();
        if (material == m_current)
            m_current = nullptr;
        PostMaterialNotification(material, kMaterialRemoved);
    });
    if (m_current) {
        PostMaterialNotification(m_current, kMaterialRemoved);
        DeleteCurrentIfUnlisted();
    }
}

IEntityIterator* CMaterialManager::CreateIterator()
{
    // false makes the iterator skip materials whose managed flag is set;
    // CreateAllMaterialsIterator passes true to list them all.
    return new CMaterialIterator(*this, false);
}

IEntityIterator* CMaterialManager::CreateAllMaterialsIterator()
{
    return new CMaterialIterator(*this, true);
}

void CMaterialManager::OnNotification(const char* name, void* payload)
{
    // Only rendering option changes that carry a payload matter, and the payload is read as an
    // int32 property code. X-ray and transparency changes free the GL textures, because their
    // opacity is fixed when the texture is bound.
    if (!payload || std::strcmp(name, kRenderingOptionsChangeNotification) != 0)
        return;
    const int32_t property = *static_cast<const int32_t*>(payload);
    if (property == kXRayProperty || property == kTransparencyProperty)
        ReleaseMaterialTextures();
}

void CMaterialManager::AddMaterial(CMaterial* material)
{
    if (!material)
        return;
    RecordAddition(material, this);
    Add(material);
}

CMaterial* CMaterialManager::FindMaterialByName(const CString& name) const
{
    // An empty name never matches. Others are compared with the displayed names, ignoring case.
    if (name.IsEmpty())
        return nullptr;
    for (CMaterial* material : m_materials) {
        if (EqualsNoCase(material->GetName(), name))
            return material;
    }
    return nullptr;
}

CMaterial* CMaterialManager::FindMatchingMaterial(CColor color, const CString& textureFile, double xScale,
                                                  double yScale, bool managed) const
{
    for (CMaterial* material : m_materials) {
        const CTexture* texture = material->GetTexture();
        const CString file = texture ? texture->GetFileName() : CString();
        // Files match when both are empty, or when both are set and equal ignoring case. A
        // material without a texture has scales of 0, so colour-only searches pass 0.0. The first
        // match in list order wins.
        const bool filesMatch = file.IsEmpty() ? textureFile.IsEmpty()
                                               : !textureFile.IsEmpty() && EqualsNoCase(file, textureFile);
        const double textureX = texture ? texture->GetXScale() : 0.0;
        const double textureY = texture ? texture->GetYScale() : 0.0;
        if (material->GetColor() == color && filesMatch && std::fabs(textureX - xScale) < kScaleTolerance &&
            std::fabs(textureY - yScale) < kScaleTolerance && material->IsManaged() == managed)
            return material;
    }
    return nullptr;
}

CMaterial* CMaterialManager::GetOrCreateColorMaterial(CColor color)
{
    // Reuses an unmanaged material of that colour with no texture file and zero scales. Otherwise
    // it makes one, names it and adds it with undo recording.
    if (CMaterial* found = FindMatchingMaterial(color, CString(), 0.0, 0.0, false))
        return found;
    auto* material = new CMaterial;
    material->SetColor(color);
    material->SetName(MakeColorMaterialName());
    AddMaterial(material);
    return material;
}

CString CMaterialManager::MakeUniqueMaterialName(const CString& base) const
{
    // Strips the digits, then counts up from 1: with "Brick1" and "Brick3" taken, the base
    // "Brick7" gives "Brick2". The current material's stored name also counts as taken.
    const CString stem = CMaterial::StripTrailingDigits(base);
    // Every material takes at most one candidate, so the count plus two numbers suffice.
    for (int number = 1;; ++number) {
        CString candidate;
        candidate.Format(L"%s%d", stem.GetString(), number);
        const bool taken = FindMaterialByName(DisplayForm(candidate)) || FindMaterialByName(candidate) ||
                           (m_current && EqualsNoCase(candidate, m_current->GetStoredName()));
        if (!taken)
            return candidate;
    }
}

bool CMaterialManager::SetCurrentMaterial(CMaterial* material, const IFaceTextureMapping* placement)
{
    // Only a different material replaces the old one, and that deletes the old one when it is
    // unlisted. Setting the same material again still refreshes the placement and notifies. The
    // answer is true in every case.
    if (material != m_current)
        DeleteCurrentIfUnlisted();
    m_current = material;
    SetCurrentTexturePlacement(placement);
    PostMaterialNotification(m_current, kMaterialCurrentChanged);
    return true;
}

void CMaterialManager::SetCurrentTexturePlacement(const IFaceTextureMapping* placement)
{
    // Passing the placement already held keeps it. Otherwise a copy made without pairs is stored,
    // and null clears it.
    if (placement && placement == m_placement.get())
        return;
    m_placement = placement ? placement->CopyWithoutPairs() : nullptr;
}

void CMaterialManager::ClearUseCounts()
{
    for (CMaterial* material : m_materials)
        material->ClearUseCount();
}

void CMaterialManager::PurgeUnusedMaterials()
{
    // Candidates are collected first because Remove changes the list. Only materials with the
    // managed flag, zero uses and not current go, each recorded for undo and then erased.
    std::vector<CMaterial*> unused;
    for (CMaterial* material : m_materials) {
        if (material->GetManagedFlag() && material->GetUseCount() == 0 && material != m_current)
            unused.push_back(material);
    }
    for (CMaterial* material : unused) {
        if (!Remove(material))
            continue;
        RecordRemoval(material, this);
        material->Erase();
    }
}

void CMaterialManager::ReleaseMaterialTextures()
{
    for (CMaterial* material : m_materials) {
        if (material->HasTextureImage())
            material->GetTexture()->DeleteGLTexture();
    }
}

void CMaterialManager::MergeLegacyManager(CMaterialManager* legacy)
{
    if (!legacy)
        return;
    // Unmanaged materials are collected first, since Take changes the legacy list while they are
    // moved into this one with undo recording.
    std::vector<CMaterial*> moved;
    CMaterialIterator unmanaged(*legacy, false);
    for (CEntity* entity = nullptr; unmanaged.Next(entity);)
        moved.push_back(static_cast<CMaterial*>(entity));
    for (CMaterial* material : moved) {
        legacy->m_materials.Take(material);
        if (material == legacy->m_current)
            legacy->m_current = nullptr;
        AddMaterial(material);
    }
    // The legacy record is read in the middle of the model file: what it leaves behind may
    // still be referred to by later records.
    std::vector<CMaterial*> left = legacy->m_materials.TakeAll();
    CMaterial* current = std::exchange(legacy->m_current, nullptr);
    if (current && std::find(left.begin(), left.end(), current) == left.end())
        left.push_back(current);
    for (CMaterial* material : left) {
        material->SetParent(nullptr);
        KeepUnownedObject(material);
    }
    // The emptied legacy manager is deleted without an undo record.
    DeleteUnrecorded(legacy);
}

int CMaterialManager::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CMaterialManager), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CMaterialManager::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    // Walks from the last material to the first. A wrong class returns 3, and any result of 2 or
    // more returns at once; lower results keep their maximum. Materials are checked only when a
    // map is given.
    int remembered = 0;
    for (int index = GetCount() - 1; index >= 0; --index) {
        CMaterial* material = m_materials.GetAt(index);
        if (!IsMaterial(material)) {
            AppendValidityMessage("The material %d in %s is not valid\n", index,
                                  DescribeEntity(this).GetString());
            return RecordValidity(material, 3, map);
        }
        const int result = map ? material->CheckValidity(level, map) : 0;
        if (result >= 2)
            return result;
        remembered = std::max(remembered, result);
    }
    if (m_current) {
        if (!IsMaterial(m_current)) {
            AppendValidityMessage("The front material for %s is not valid\n",
                                  DescribeEntity(this).GetString());
            return RecordValidity(m_current, 3, map);
        }
        const int result = map ? m_current->CheckValidity(level, map) : 0;
        if (result >= 2)
            return result;
        remembered = std::max(remembered, result);
    }
    // An invalid placement gives 2 unless ids are being ignored.
    if (level != kValidityCheckIgnoringIds && m_placement && !m_placement->IsValid()) {
        AppendValidityMessage("The texture info for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    return remembered;
}

bool CMaterialIterator::Next(CEntity*& entity)
{
    // Resumes at m_position and stops at the first null from GetMaterialAt, skipping flagged
    // materials unless every material was asked for.
    while (CMaterial* material = m_manager.GetMaterialAt(m_position)) {
        ++m_position;
        if (m_all || !material->GetManagedFlag()) {
            entity = material;
            return true;
        }
    }
    entity = nullptr;
    return false;
}
