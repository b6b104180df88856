#pragma once
// CVersionMap: class name to schema number, the class-version map of a model file (and of the
// program's own registries). A model file stores it as one object of this class whose body is
// a sequence of (archive string name, signed 32-bit number) records ended by the name
// "End-Of-Version-Map" and its ignored number; there is no count.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mfc/Object.h"

class CVersionMap : public CObject {
    DECLARE_SERIAL(CVersionMap)
public:
    // Names in the 8-bit system code page, ordered byte-wise.
    using Entries = std::map<std::string, int32_t, std::less<>>;

    CVersionMap() = default;

    // Always reads (a storing archive raises writeOnly). Names that older writers used for
    // renamed classes are stored under the current name; a later record for a name
    // overwrites an earlier one.
    void Serialize(CArchive& ar) override;

    void Set(std::string_view className, int32_t number);
    // The number stored for the record's class, 0 when the class is absent. Every record of a
    // file asks it, so the answer is kept by class and the name looked up once per class.
    int32_t GetVersion(const CRuntimeClass* runtimeClass) const
    {
        // Inline for the class found in its first slot, as nearly every class is.
        if (!m_resolved.empty()) {
            const ResolvedClass& first = m_resolved[SlotOf(runtimeClass, m_resolved.size() - 1)];
            if (first.runtimeClass == runtimeClass)
                return first.number;
        }
        return FindVersion(runtimeClass);
    }
    bool Lookup(std::string_view className, int32_t& number) const;

    bool IsEmpty() const { return m_entries.empty(); }

    // Moves on with every change that may change what a class's version is, on any thread: a
    // map's entries changed, a map installed or taken, a read session begun or ended. Answers
    // kept under one epoch hold while it lasts.
    static uint64_t GetEpoch() { return s_epoch.load(std::memory_order_acquire); }
    static void AdvanceEpoch() { s_epoch.fetch_add(1, std::memory_order_acq_rel); }
    const Entries& GetEntries() const { return m_entries; }

private:
    struct ResolvedClass {
        const CRuntimeClass* runtimeClass;  // null for a free slot
        int32_t number;
    };
    static size_t SlotOf(const CRuntimeClass* runtimeClass, size_t mask)
    {
        // Class records are static objects a few dozen bytes apart: the low bits say little.
        const auto key = reinterpret_cast<uintptr_t>(runtimeClass);
        return static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    }
    int32_t FindVersion(const CRuntimeClass* runtimeClass) const;
    int32_t Resolve(const CRuntimeClass* runtimeClass) const;
    void Remember(const ResolvedClass& resolved) const;

    static inline std::atomic<uint64_t> s_epoch{1};

    Entries m_entries;
    // GetVersion's answers, in a table of open addressing by class pointer (a power of two
    // slots, at most half full); emptied by every change of the entries.
    mutable std::vector<ResolvedClass> m_resolved;
    mutable size_t m_resolvedCount = 0;
};
