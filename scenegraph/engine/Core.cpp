/*
 * Implements the meta-object ancestry test and type numbering, the registry's lookups over a flat
 * entry list, and the core's lifetime. igRefAlchemy and igReleaseAlchemy count calls in one static
 * CoreState: the first call builds the igArkCore with the remembered pool class name, and the
 * balancing release destroys it. Registration and the pool-name setter reach the core through that
 * state, so they do nothing to a core while none exists.
 */
#include "scenegraph/engine/Core.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Gap::Core {

const igMetaObject igObject::_Meta{"igObject", nullptr, nullptr};

bool igMetaObject::isOfType(const igMetaObject* type) const
{
    // Walks up the parent chain until the null parent of igObject's meta-object; for example,
    // igIntList checked against igObject passes igIntList, then igDataList, then matches.
    for (const igMetaObject* m = this; m; m = m->m_parent) {
        if (m == type)
            return true;
    }
    return false;
}

int igMetaObject::getTypeIndex() const
{
    // One counter serves every type, so numbers follow first-request order: the first type asked
    // gets 0, the next 1.
    static int next = 0;
    if (m_typeIndex < 0)
        m_typeIndex = next++;
    return m_typeIndex;
}

IG_DEFINE_ABSTRACT_META(igDataList, igObject)
IG_DEFINE_META(igIntList, igDataList)
IG_DEFINE_META(igFloatList, igDataList)
IG_DEFINE_META(igRegistry, igObject)

const igRegistry::Entry* igRegistry::find(int section, const char* key) const
{
    if (!key)
        return nullptr;
    for (const Entry& e : m_entries) {
        // Key matching compares contents, not pointers, because the stored key is a std::string.
        if (e.section == section && e.key == key)
            return &e;
    }
    return nullptr;
}

bool igRegistry::getValue(int section, const char* key, bool& value, bool defaultValue) const
{
    const Entry* e = find(section, key);
    value = e ? e->value != 0 : defaultValue;
    return e != nullptr;
}

bool igRegistry::getValue(int section, const char* key, int& value, int defaultValue) const
{
    const Entry* e = find(section, key);
    value = e ? e->value : defaultValue;
    return e != nullptr;
}

void igRegistry::setValue(int section, const char* key, int value)
{
    if (!key)
        return;
    // The cast only drops the const that find adds; overwriting keeps one entry per section and
    // key.
    if (auto* e = const_cast<Entry*>(find(section, key))) {
        e->value = value;
        return;
    }
    m_entries.push_back({section, key, value});
}

void igRegistry::setValue(int section, const char* key, bool value)
{
    setValue(section, key, value ? 1 : 0);
}

void igRegistry::removeValue(int section, const char* key)
{
    std::erase_if(m_entries, [&](const Entry& e) { return key && e.section == section && e.key == key; });
}

igArkCore::igArkCore() : m_registry(igRegistry::_instantiate()) {}

igArkCore::~igArkCore() = default;

bool igArkCore::isRegistered(const igMetaObject* type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

namespace {

struct CoreState {
    std::unique_ptr<igArkCore> core;
    int references = 0;
    std::string poolClassName = "igMallocMemoryPool";
};

CoreState& State()
{
    static CoreState state;
    return state;
}

}  // namespace

igArkCore* ArkCore()
{
    return State().core.get();
}

void igSetDefaultMemoryPoolClassName(const char* name)
{
    State().poolClassName = name ? name : "";
    if (State().core)
        State().core->setDefaultMemoryPoolClassName(name);
}

void igRefAlchemy(int /*version*/)
{
    CoreState& s = State();
    // Only the call that finds the count at zero builds the core.
    if (s.references++ > 0)
        return;
    s.core = std::make_unique<igArkCore>();
    s.core->setDefaultMemoryPoolClassName(s.poolClassName.c_str());
}

void igReleaseAlchemy()
{
    CoreState& s = State();
    // An unmatched release is ignored, so the count never goes below zero.
    if (s.references == 0)
        return;
    if (--s.references == 0)
        s.core.reset();
}

void igRegisterType(const igMetaObject* type)
{
    igArkCore* core = ArkCore();
    if (!core || !type || core->isRegistered(type))
        return;
    core->m_types.push_back(type);
}

}  // namespace Gap::Core
