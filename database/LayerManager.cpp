/*
 * Implements CLayerManager. Reading runs ReadRecord, then ReadLayers, then ReadCurrent under a
 * CRecordAdoptions, which hands back what it adopted when the record fails. Writing uses the
 * newest layout. The container operations adopt and release layers, and every announcement passes
 * through Post, which stays silent unless m_notify is set. AddLayer gives each new layer a unique
 * name and the next colour of the default table. SetLayerHidden keeps the current layer visible.
 * X-ray and transparency changes release the layers' GL textures.
 */
#include "database/LayerManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntityDisposal.h"
#include "database/IModelContext.h"
#include "database/IRenderingOptions.h"
#include "database/Layer.h"
#include "database/Material.h"
#include "database/SelectionSet.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "platform/mfc/Archive.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CLayerManager, CEntity, VERSIONABLE_SCHEMA | 4)

using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;

// Entries 13 and 30, and 43 and 47, are equal.
const std::array<CColor, CLayerManager::kDefaultColorCount> CLayerManager::kDefaultColors = {{
    {255, 84, 84},   {0, 102, 153},   {102, 68, 0},    {0, 153, 135},   {119, 119, 153}, {153, 0, 255},
    {204, 68, 0},    {170, 68, 0},    {204, 102, 0},   {204, 84, 0},    {153, 153, 204}, {255, 135, 170},
    {128, 128, 20},  {0, 0, 204},     {102, 102, 102}, {119, 0, 119},   {170, 102, 0},   {255, 204, 0},
    {255, 170, 0},   {0, 170, 186},   {102, 221, 0},   {153, 153, 153}, {170, 168, 0},   {204, 135, 204},
    {237, 255, 0},   {186, 68, 0},    {237, 153, 0},   {186, 51, 0},    {255, 119, 102}, {0, 0, 102},
    {0, 0, 204},     {135, 119, 0},   {255, 102, 0},   {255, 68, 0},    {255, 186, 0},   {255, 0, 204},
    {255, 153, 102}, {204, 186, 237}, {17, 102, 0},    {255, 153, 186}, {204, 17, 204},  {204, 84, 204},
    {153, 102, 17},  {119, 68, 0},    {221, 17, 204},  {255, 153, 153}, {186, 237, 204}, {119, 68, 0},
    {119, 119, 119}, {135, 204, 255}, {186, 255, 186}, {135, 135, 204}, {177, 154, 120}, {255, 135, 221},
    {68, 84, 204},   {186, 0, 204},   {186, 0, 255},   {255, 0, 119},
}};

namespace {

// What files of schemas 0 and 1 call the default layer.
constexpr wchar_t kOldDefaultLayerName[] = L"Default";

using orbisk::utils::EqualsNoCase;

bool IsLayer(const CEntity* entity)
{
    return entity && entity->IsKindOf(RUNTIME_CLASS(CLayer));
}

}  // namespace

CLayerManager::CLayerManager()
{
    // Only this constructor registers the manager. The copy constructor does not, so undo copies
    // never receive option changes.
    CNotificationCenter::GetInstance().AddObserver(kRenderingOptionsChangeNotification, this);
}

// m_colorIndex is not copied, so a copy starts at colour 0.
CLayerManager::CLayerManager(const CLayerManager& other)
    : CEntity(other), m_current(other.m_current), m_notify(other.m_notify)
{}

CLayerManager::~CLayerManager()
{
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

CLayerManager* CLayerManager::GetCurrentLayerManager()
{
    IModelContext* model = GetCurrentModel();
    return model ? model->GetLayerManager() : nullptr;
}

void CLayerManager::Post(int32_t code, CLayer* layer)
{
    // The list changes even while notifications are off; only the announcement is skipped.
    if (m_notify)
        PostLayerNotification(code, layer);
}

void CLayerManager::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CLayerManager::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CLayerManager));
    // Schema 0 records have no entity record.
    if (schema >= 1)
        CEntity::Serialize(ar);
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    // A count of 0 keeps the first layer (adding "Layer0" to an empty list). Any other count
    // empties the list so that the file's layers replace it.
    if (count == 0)
        KeepOnlyDefaultLayer();
    else
        RemoveAll();
    // This runs if the record fails. It takes each adopted layer back out of the list, and clears
    // m_current when it pointed at that layer, so no current layer is left behind that is no
    // longer listed.
    CRecordAdoptions adopted(*this, [&](CEntity* layer) {
        m_layers.Take(layer);
        if (layer == m_current)
            m_current = nullptr;
    });
    ReadLayers(ar, schema, count, adopted);
    ReadCurrent(ar, schema, count);
    // Adoptions are committed only after both the layers and the current layer have been read.
    adopted.Keep();
    // Keeps the rule that the current layer is visible; the post below follows even if nothing
    // changed.
    if (m_current && m_current->IsHidden())
        m_current->SetHidden(false);
    Post(CLayerNotificationInfo::kCurrentChanged, m_current);
}

void CLayerManager::ReadLayers(CArchive& ar, int32_t schema, int32_t count, CRecordAdoptions& adopted)
{
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CLayer* layer = ReadReference<CLayer>(ar, madeHere);
        // Null references, repeats within this record and layers another manager lists are all
        // skipped.
        if (!layer || Contains(layer) || m_layers.IsListedElsewhere(layer))
            continue;
        // Renamed before Add, so that Add's uniqueness check sees "Layer0". If "Layer0" is already
        // listed, the layer becomes "Layer00".
        if (schema < 2 && layer->GetName() == kOldDefaultLayerName)
            layer->SetName(CLayer::GetDefaultLayerName());
        Add(layer);
        adopted.Note(layer, madeHere);
    }
}

void CLayerManager::ReadCurrent(CArchive& ar, int32_t schema, int32_t count)
{
    // Schema 3 always holds a reference and schema 4 only when layers follow, matching
    // WriteRecord. A schema 4 record with no layers reads nothing and keeps the current layer
    // KeepOnlyDefaultLayer chose.
    if (schema == 3 || (schema > 3 && count > 0)) {
        ReadCurrentLayer(ar);
    } else if (schema < 3) {
        CString name;
        ar >> name;
        if (schema < 2 && name == kOldDefaultLayerName)
            name = CLayer::GetDefaultLayerName();
        // No listed layer of that name leaves no current layer.
        m_current = FindLayerByName(name);
    }
}

void CLayerManager::ReadCurrentLayer(CArchive& ar)
{
    bool madeHere = false;
    CLayer* current = ReadReference<CLayer>(ar, madeHere);
    m_current = current;
    if (!current || Contains(current))
        return;
    // For example, an unlisted current layer "Walls" maps to a listed "walls", since the lookup
    // ignores case. With no match it falls back to the first layer, or to null when the list is
    // empty.
    CLayer* named = FindLayerByName(CLayer::GetLayerName(current));
    m_current = named ? named : GetDefaultLayer();
    if (madeHere)
        KeepUnownedObject(current);
}

void CLayerManager::WriteRecord(CArchive& ar)
{
    CEntity::Serialize(ar);
    // The current layer is written only when layers are, which is what schema 4 reading expects.
    ar << static_cast<int32_t>(m_layers.GetCount());
    for (const CLayer* layer : m_layers)
        ar << static_cast<const CObject*>(layer);
    if (!m_layers.IsEmpty())
        ar << static_cast<const CObject*>(m_current);
}

void CLayerManager::Erase()
{
    MarkChanged();
    m_layers.EraseAll();
    CEntity::Erase();
}

CEntity* CLayerManager::CreateCopy() const
{
    return new CLayerManager(*this);
}

void CLayerManager::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    // The colour index and the notification switch stay with each manager.
    std::swap(m_current, static_cast<CLayerManager&>(other).m_current);
}

void CLayerManager::Add(CEntity* entity)
{
    auto* layer = As<CLayer>(entity);
    // A layer listed already keeps its name: it would otherwise find itself and be renamed.
    if (!layer || Contains(layer))
        return;
    // The name is made unique before adoption; a second "Walls" becomes "Walls0".
    layer->SetName(MakeUniqueLayerName(CLayer::GetLayerName(layer)));
    m_layers.Adopt(layer);
    Post(CLayerNotificationInfo::kAdded, layer);
}

bool CLayerManager::Remove(CEntity* entity)
{
    if (!Contains(entity))
        return false;
    auto* layer = static_cast<CLayer*>(entity);
    if (layer == m_current) {
        CLayer* fallback = GetDefaultLayer();
        // The first layer takes over; if the removed layer is itself the first, there is no
        // current layer rather than the second one.
        m_current = fallback == layer ? nullptr : fallback;
        Post(CLayerNotificationInfo::kCurrentChanged, m_current);
    }
    // Observers of the post above may have changed the list.
    m_layers.Take(layer);
    Post(CLayerNotificationInfo::kRemoved, layer);
    // Once taken out and unparented, the layer is no longer the manager's to free.
    layer->SetParent(nullptr);
    return true;
}

void CLayerManager::RemoveAll()
{
    // Each layer is announced as removed, then the empty current layer.
    m_layers.EraseAll([&](CLayer* layer) { Post(CLayerNotificationInfo::kRemoved, layer); });
    m_current = nullptr;
    Post(CLayerNotificationInfo::kCurrentChanged, nullptr);
}

void CLayerManager::OnNotification(const char* name, void* payload)
{
    if (!payload || std::strcmp(name, kRenderingOptionsChangeNotification) != 0)
        return;
    // The payload must point at the int32 property number.
    const int32_t property = *static_cast<const int32_t*>(payload);
    if (property == kXRayProperty || property == kTransparencyProperty)
        ReleaseLayerTextures();
}

CLayer* CLayerManager::AddDefaultLayer()
{
    CLayer* layer = AddLayer(CLayer::GetDefaultLayerName());
    // The current layer is set directly, without a post. The result is null, and the current layer
    // stays as it was, when a layer already has the name in any case.
    if (layer)
        m_current = layer;
    return layer;
}

CLayer* CLayerManager::AddLayer(const CString& name)
{
    if (!IsLayerNameUnique(name))
        return nullptr;
    auto* layer = new CLayer;
    layer->SetName(name);
    // The index cycles: the 59th layer made by this manager takes colour 0 again. It is neither
    // read nor written, so it continues across file loads.
    const CColor color = kDefaultColors[static_cast<size_t>(m_colorIndex)];
    m_colorIndex = (m_colorIndex + 1) % kDefaultColorCount;
    layer->SetColor(color);
    // Only when an operation is recording, and before Add, so the operation holds the new layer.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(layer, this);
    Add(layer);
    return layer;
}

bool CLayerManager::SetCurrentLayer(CLayer* layer)
{
    // An unchanged layer succeeds without the listing test, null included when there is no current
    // layer.
    if (layer == m_current)
        return true;
    if (!Contains(layer))
        return false;
    m_current = layer;
    Post(CLayerNotificationInfo::kCurrentChanged, layer);
    return true;
}

CLayer* CLayerManager::GetDefaultLayer() const
{
    return GetLayerAt(0);
}

CLayer* CLayerManager::FindLayerByName(const CString& name) const
{
    for (CLayer* layer : m_layers) {
        if (layer && EqualsNoCase(CLayer::GetLayerName(layer), name))
            return layer;
    }
    return nullptr;
}

bool CLayerManager::IsLayerNameUnique(const CString& name) const
{
    return std::none_of(m_layers.begin(), m_layers.end(),
                        [&](const CLayer* layer) { return EqualsNoCase(CLayer::GetLayerName(layer), name); });
}

CString CLayerManager::MakeUniqueLayerName(const CString& name) const
{
    if (!FindLayerByName(name))
        return name;
    // Each layer takes at most one candidate, so the count plus one numbers suffice.
    for (int number = 0;; ++number) {
        CString candidate;
        // For example, with "Walls" and "Walls0" taken, the result is "Walls1".
        candidate.Format(L"%s%d", name.GetString(), number);
        if (!FindLayerByName(candidate))
            return candidate;
    }
}

CLayer* CLayerManager::FindFirstVisibleLayer() const
{
    const auto found = std::find_if(m_layers.begin(), m_layers.end(),
                                    [](const CLayer* layer) { return layer && !layer->IsHidden(); });
    return found == m_layers.end() ? nullptr : *found;
}

bool CLayerManager::SetLayerHidden(CLayer* layer, bool hidden)
{
    if (!layer)
        return false;
    if (hidden && layer == m_current) {
        if (CLayer* visible = FindFirstVisibleLayer())
            SetCurrentLayer(visible);
    }
    // Catches the case where the current layer did not move, such as when it is itself the first
    // shown layer.
    if (hidden && layer == m_current)
        return false;
    layer->SetHidden(hidden);
    IModelContext* model = GetModel();
    // Elements leave the selection only on hiding and only when the manager belongs to a model;
    // the post follows showing and hiding alike.
    if (hidden && model)
        model->GetSelection().RemoveOnLayer(layer);
    Post(CLayerNotificationInfo::kVisibilityChanged, layer);
    return true;
}

void CLayerManager::KeepOnlyDefaultLayer()
{
    if (m_layers.IsEmpty())
        AddDefaultLayer();
    // Erasing from the end keeps the lower indices valid while the loop runs; each layer is
    // announced before it is erased.
    for (int index = GetCount() - 1; index >= 1; --index) {
        CLayer* layer = m_layers.GetAt(index);
        Post(CLayerNotificationInfo::kRemoved, layer);
        m_layers.Erase(layer);
    }
    m_current = GetDefaultLayer();
}

void CLayerManager::RemoveAllLayers()
{
    MarkChanged();
    m_layers.EraseAll();
    m_current = nullptr;
    // Unlike RemoveAll, no layer is announced on its own, only code 3 with no layer.
    Post(CLayerNotificationInfo::kAllRemoved, nullptr);
}

void CLayerManager::ReleaseLayerTextures()
{
    for (CLayer* layer : m_layers) {
        CMaterial* material = layer ? layer->GetMaterial() : nullptr;
        // Only materials with a texture image have a GL texture to release.
        if (material && material->HasTextureImage())
            material->GetTexture()->DeleteGLTexture();
    }
}

int CLayerManager::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CLayerManager), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CLayerManager::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int remembered = 0;
    for (int index = GetCount() - 1; index >= 0; --index) {
        CLayer* layer = m_layers.GetAt(index);
        // A non-layer entry ends the check with 3. Layer results of 2 or more return at once, and
        // lower ones keep their maximum.
        if (!IsLayer(layer)) {
            AppendValidityMessage("Layer %d for %s is not valid\n", index, DescribeEntity(this).GetString());
            return RecordValidity(layer, 3, map);
        }
        const int result = map ? layer->CheckValidity(level, map) : 0;
        if (result >= 2)
            return result;
        remembered = std::max(remembered, result);
    }
    // A null current layer also fails here, so an empty manager checks as invalid.
    if (!IsLayer(m_current)) {
        AppendValidityMessage("The current layer for %s is not valid\n", DescribeEntity(this).GetString());
        return RecordValidity(m_current, 3, map);
    }
    const int result = map ? m_current->CheckValidity(level, map) : 0;
    if (result >= 2)
        return result;
    return std::max(remembered, result);
}
