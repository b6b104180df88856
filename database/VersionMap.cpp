/*
 * Reads a file's class-version map and answers class-to-number lookups through a per-map cache
 * keyed by the runtime class pointer. Reading clears the map and stores each record under the
 * class's current name. Every change to the entries empties the cache and advances the shared
 * epoch.
 */
#include "database/VersionMap.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/mfc/Archive.h"
#include "platform/mfc/TextEncoding.h"

IMPLEMENT_SERIAL(CVersionMap, CObject, 0)

namespace {

constexpr std::wstring_view kEndOfMap = L"End-Of-Version-Map";

// Pairs of a name older writers used and the class name it is stored under now.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRenamedClasses = {{
    {"CPlumoraPage", "CZephyronPage"},
    {"CPlumoraDoc", "CZephyronModel"},
    {"CAnnotation", "CText"},
}};

constexpr size_t kFirstResolvedSlots = 64;

std::string_view CurrentClassName(std::string_view name)
{
    for (const auto& [legacy, current] : kRenamedClasses) {
        if (name == legacy)
            return current;
    }
    return name;
}

}  // namespace

void CVersionMap::Serialize(CArchive& ar)
{
    // Every read starts from an empty map, so records from an earlier read never mix in.
    m_entries.clear();
    AdvanceEpoch();
    CString name;
    ar.ReadString(name);
    for (;;) {
        int32_t number = 0;
        // The number after the end marker is also read and dropped, which leaves the archive just
        // past the map.
        ar >> number;
        if (std::wstring_view(name.GetString(), name.GetLength()) == kEndOfMap)
            return;
        Set(CurrentClassName(WideToAnsi(std::wstring_view(name.GetString(), name.GetLength()))), number);
        ar.ReadString(name);
    }
}

void CVersionMap::Set(std::string_view className, int32_t number)
{
    m_entries.insert_or_assign(std::string(className), number);
    AdvanceEpoch();
    m_resolved.clear();
    m_resolvedCount = 0;
}

int32_t CVersionMap::FindVersion(const CRuntimeClass* runtimeClass) const
{
    if (!m_resolved.empty()) {
        const size_t mask = m_resolved.size() - 1;
        // Linear probing: the table is at most half full, so a free slot is always reached, and it
        // ends the search for a class not yet remembered.
        for (size_t slot = SlotOf(runtimeClass, mask);; slot = (slot + 1) & mask) {
            const ResolvedClass& resolved = m_resolved[slot];
            if (resolved.runtimeClass == runtimeClass)
                return resolved.number;
            if (!resolved.runtimeClass)
                break;
        }
    }
    return Resolve(runtimeClass);
}

int32_t CVersionMap::Resolve(const CRuntimeClass* runtimeClass) const
{
    int32_t number = 0;
    // A class absent from the map is remembered with 0 too, so it is not looked up by name again.
    Lookup(runtimeClass->m_lpszClassName, number);
    // Grows before inserting so the table stays at most half full. The first insert builds 64
    // slots; the 33rd class doubles the table to 128 and reinserts every class already remembered.
    if (2 * (m_resolvedCount + 1) > m_resolved.size()) {
        std::vector<ResolvedClass> old(std::max(kFirstResolvedSlots, 2 * m_resolved.size()), {nullptr, 0});
        old.swap(m_resolved);
        m_resolvedCount = 0;
        for (const ResolvedClass& resolved : old) {
            if (resolved.runtimeClass)
                Remember(resolved);
        }
    }
    Remember({runtimeClass, number});
    return number;
}

bool CVersionMap::Lookup(std::string_view className, int32_t& number) const
{
    auto found = m_entries.find(className);
    if (found == m_entries.end())
        return false;
    number = found->second;
    return true;
}

void CVersionMap::Remember(const ResolvedClass& resolved) const
{
    const size_t mask = m_resolved.size() - 1;
    size_t slot = SlotOf(resolved.runtimeClass, mask);
    // Probes from the hashed slot to the next free one, wrapping through the mask.
    while (m_resolved[slot].runtimeClass)
        slot = (slot + 1) & mask;
    m_resolved[slot] = resolved;
    ++m_resolvedCount;
}
