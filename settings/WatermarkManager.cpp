/*
 * Keeps the model's ordered list of watermarks, holding one use of each listed watermark, and
 * turns database events about watermarks into notifications. Loading runs Serialize into
 * ReadRecord, which builds the new list under guards that undo its uses and hand newly made
 * watermarks to the pool if reading throws; only a complete list replaces the current one.
 * ReplaceAll and Clear are the two ways the list changes, and both keep every AddUse matched by a
 * ReleaseUse. As a listener, OnOperationStart sets a flag that OnEntityChanged reads and
 * OnOperationEnd resets, so only changes made between the two are reported.
 */
#include "settings/WatermarkManager.h"

#include <algorithm>
#include <cwctype>
#include <functional>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "settings/StyleModel.h"
#include "settings/Watermark.h"
#include "support/NotificationCenter.h"
#include "support/StringUtils.h"

// Schema 2 is the one written; a file of schema below 2 carries an extra older list ahead of the
// current one, which ReadRecord reads and then discards.
IMPLEMENT_SERIAL(CWatermarkManager, CEntity, VERSIONABLE_SCHEMA | 2)

namespace {

// What a watermark-list record took, given back when the record fails: every use is dropped
// (never erasing: a watermark read earlier belongs to whoever read it), and every watermark
// the record made goes to the model's pool, which frees it.
class CListRecordGuard {
public:
    // All uses are dropped first and only then are made watermarks handed over, so the guard holds
    // no use on a watermark by the time it reaches the pool.
    ~CListRecordGuard()
    {
        if (m_kept)
            return;
        for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it)
            it->first->DropUse();
        for (const auto& [watermark, madeHere] : m_taken)
            if (madeHere)
                KeepUnownedObject(watermark);
    }
    // The use is added before recording; a watermark taken twice is recorded twice and so gets two
    // drops.
    void Take(CWatermark* watermark, bool madeHere)
    {
        watermark->AddUse();
        m_taken.emplace_back(watermark, madeHere);
    }
    // After Keep the destructor does nothing, and the uses taken become the list's own uses.
    void Keep() { m_kept = true; }

private:
    std::vector<std::pair<CWatermark*, bool>> m_taken;
    bool m_kept = false;
};

}  // namespace

void PostWatermarkNotification(int32_t code, CWatermark* watermark)
{
    // The payload is a local, so its address is only good while PostNotification runs.
    CWatermarkNotification payload{code, watermark};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kWatermarkNotification, &payload);
}

CWatermarkManager* GetCurrentWatermarkManager()
{
    IStyleModel* model = GetCurrentStyleModel();
    // Null when there is no current model.
    return model ? model->GetWatermarkManager() : nullptr;
}

CWatermarkManager::~CWatermarkManager()
{
    Clear();
}

IModelContext* CWatermarkManager::GetModel() const
{
    // Only the explicit constructor sets m_model; a default-constructed manager answers with the
    // entity's model.
    return m_model ? m_model : CEntity::GetModel();
}

CWatermark* CWatermarkManager::GetAt(int index) const
{
    // An index equal to GetCount or negative gives null, as does a separator, which is stored as
    // null.
    return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)] : nullptr;
}

namespace {

bool IsNameUniqueIn(const std::wstring& name, const std::vector<CWatermark*>& entries)
{
    return std::none_of(entries.begin(), entries.end(), [&](const CWatermark* watermark) {
        // Separators (null) are skipped, and case is ignored, so "Logo" and "LOGO" count as the
        // same name.
        return watermark && orbisk::utils::CompareNoCase(watermark->GetName(), name) == 0;
    });
}

}  // namespace

bool CWatermarkManager::IsNameUnique(const std::wstring& name) const
{
    return IsNameUniqueIn(name, m_entries);
}

CWatermark* CWatermarkManager::FindByName(const std::wstring& name) const
{
    // Unlike IsNameUnique, the match is case-sensitive: with "Logo" listed, FindByName("logo") is
    // null while IsNameUnique("logo") is false.
    for (CWatermark* watermark : m_entries)
        if (watermark && watermark->GetName() == name)
            return watermark;
    return nullptr;
}

CWatermark* CWatermarkManager::FindEqual(const CWatermark& watermark) const
{
    for (CWatermark* listed : m_entries)
        if (listed && listed->IsEqual(watermark))
            return listed;
    return nullptr;
}

std::wstring CWatermarkManager::MakeUniqueName(const std::wstring& name) const
{
    return MakeUniqueName(name, m_entries);
}

std::wstring CWatermarkManager::MakeUniqueName(const std::wstring& name,
                                               const std::vector<CWatermark*>& entries)
{
    std::wstring base = name;
    // Example: "Mark12" gives base "Mark", then "Mark1", "Mark2" and so on until one is free; a
    // name of only digits gives an empty base and candidates "1", "2".
    while (!base.empty() && std::iswdigit(base.back()))
        base.pop_back();
    // The loop ends: n distinct candidates can collide with at most entries.size() names, so at
    // most entries.size() + 1 tries are made.
    for (int n = 1;; ++n) {
        std::wstring candidate = base + std::to_wstring(n);
        if (IsNameUniqueIn(candidate, entries))
            return candidate;
    }
}

void CWatermarkManager::ReplaceAll(const std::vector<CWatermark*>& entries)
{
    // The new uses first, so that a watermark of both lists never reaches 0.
    for (CWatermark* watermark : entries)
        if (watermark)
            watermark->AddUse();
    Clear();
    m_entries = entries;
}

void CWatermarkManager::Clear()
{
    std::vector<CWatermark*> entries;
    // Swapping first leaves m_entries empty while ReleaseUse runs, so a second Clear during a
    // release finds nothing to release twice.
    entries.swap(m_entries);
    for (CWatermark* watermark : entries)
        if (watermark)
            watermark->ReleaseUse();
}

void CWatermarkManager::DeleteAll()
{
    // Posted before Clear, so observers still see the full list and the entry still holds its use;
    // the entry may be null when the list starts with its separator.
    if (!m_entries.empty())
        PostWatermarkNotification(CWatermarkNotification::kAllDeleted, m_entries.front());
    Clear();
}

void CWatermarkManager::ReleaseGLResources()
{
    // Only the textures go; entries and uses stay.
    for (CWatermark* watermark : m_entries)
        if (watermark)
            watermark->DropTexture();
}

void CWatermarkManager::Erase()
{
    DeleteAll();
    CEntity::Erase();
}

void CWatermarkManager::OnOperationStart(int, int typeCode)
{
    // Only types 2 and 3 set the flag; any other type clears it.
    m_insideTypedOperation = typeCode == 2 || typeCode == 3;
}

void CWatermarkManager::OnOperationEnd(int, int, uint32_t)
{
    m_insideTypedOperation = false;
}

void CWatermarkManager::OnEntityChanged(CEntity* entity)
{
    // Outside an operation of type 2 or 3 changes are not reported; As gives null for entities
    // that are not watermarks.
    auto* watermark = m_insideTypedOperation ? As<CWatermark>(entity) : nullptr;
    if (watermark)
        PostWatermarkNotification(CWatermarkNotification::kChangedInOperation, watermark);
}

void CWatermarkManager::OnEntityErased(CEntity* entity)
{
    // Erasures are reported whatever the operation type.
    if (auto* watermark = As<CWatermark>(entity))
        PostWatermarkNotification(CWatermarkNotification::kErased, watermark);
}

void CWatermarkManager::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading()) {
            ReadRecord(ar);
            return;
        }
        // Counting uses the same test as writing, so the count matches the references that follow.
        // Example: [bg, null, overlay without image] writes 2, then bg and the null separator.
        int32_t count = 0;
        for (CWatermark* watermark : m_entries)
            if (!watermark || watermark->GetImage())
                ++count;
        ar << count;
        for (CWatermark* watermark : m_entries)
            if (!watermark || watermark->GetImage())
                ar << static_cast<CObject*>(watermark);
    });
}

void CWatermarkManager::ReadRecord(CArchive& ar)
{
    // The file's version of this class, not the one written.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CWatermarkManager));
    // The older list of schema 1, kept only to free what the new list does not name.
    std::vector<std::pair<CWatermark*, bool>> older;
    if (schema < 2) {
        const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
        for (int32_t i = 0; i < count; ++i) {
            bool madeHere = false;
            if (CWatermark* watermark = ReadReference<CWatermark>(ar, madeHere))
                older.emplace_back(watermark, madeHere);
        }
    }
    std::vector<CWatermark*> entries;
    // The older list's watermarks that the new list does not name are freed with the model;
    // all of them when the record fails.
    bool complete = false;
    // Runs twice on success, here and from olderGuard, so older.clear() below makes the second run
    // do nothing; on failure only the guard runs, with complete false, and every older watermark
    // made here goes to the pool.
    const auto releaseOlder = [&] {
        for (const auto& [watermark, madeHere] : older)
            if (madeHere &&
                (!complete || std::find(entries.begin(), entries.end(), watermark) == entries.end()))
                KeepUnownedObject(watermark);
    };
    struct OnExit {
        std::function<void()> run;
        ~OnExit() { run(); }
    } olderGuard{releaseOlder};
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    // Declared after olderGuard, so on failure it is destroyed first: the new list's uses are
    // dropped and its watermarks pooled before the older list is released.
    CListRecordGuard uses;
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CWatermark* watermark = ReadReference<CWatermark>(ar, madeHere);
        if (watermark)
            uses.Take(watermark, madeHere);
        // Nulls are kept too, so the separator stays at its position.
        entries.push_back(watermark);
    }
    // Example: a single background gives [bg, null]; a single overlay gives [null, overlay]; a
    // single null entry gives [null, null].
    if (entries.size() == 1) {
        CWatermark* only = entries.front();
        if (only && only->IsBackground())
            entries.push_back(nullptr);
        else
            entries.insert(entries.begin(), nullptr);
    }
    // Reached only when every reference was read without throwing.
    uses.Keep();
    complete = true;
    releaseOlder();
    older.clear();
    // Clear releases the uses of the old list; the new list's uses were taken while reading.
    Clear();
    m_entries = std::move(entries);
}

int CWatermarkManager::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CWatermarkManager), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            // The list is walked from the end; a wrong-class entry sets 3 and the walk goes on, a
            // watermark result of 1 is kept as the maximum, and 2 or more is returned at once.
            // Without a map only the class test is made.
            int result = 0;
            for (int i = GetCount() - 1; i >= 0; --i) {
                CWatermark* watermark = m_entries[static_cast<size_t>(i)];
                if (!watermark)
                    continue;
                if (!watermark->IsKindOf(RUNTIME_CLASS(CWatermark))) {
                    AppendValidityMessage("The watermark %d for %s is not valid\n", i,
                                          DescribeEntity(this).GetString());
                    RecordValidity(watermark, 3, map);
                    result = 3;
                    continue;
                }
                if (!map)
                    continue;
                const int own = watermark->CheckValidity(level, map);
                if (own == 1)
                    result = std::max(result, 1);
                else if (own >= 2)
                    return own;
            }
            return result;
        });
}
