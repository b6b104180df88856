/*
 * Builds, once, a table of the style properties found in the rendering options' settings table,
 * and looks entries up by id. GetPropertyTable visits every settings row and keeps those with a
 * nonzero styleId. For each it records the Variant kind derived from the setting's Value type, the
 * property number and the row index, then sorts the entries by id. FindProperty binary-searches
 * that order. PropertyEntry::get and set reach the setting again through the stored row index and
 * call its member pointers, so an entry is only right while GetSettings keeps its rows in the same
 * order.
 */
#include "settings/StyleProperties.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "settings/RenderingOptions.h"

namespace orbisk::style {

namespace {

using CColor = utils::CColor;

// Any setting type other than bool, int32_t and double is taken as a colour.
template <class T>
constexpr Variant::Type KindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return Variant::kBool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return Variant::kInt;
    else if constexpr (std::is_same_v<T, double>)
        return Variant::kDouble;
    else
        return Variant::kColor;
}

// A colour is read from the Variant's 64-bit integer and keeps only its low 32 bits.
template <class T>
T ValueOf(const Variant& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.GetBool();
    else if constexpr (std::is_same_v<T, int32_t>)
        return value.GetInt();
    else if constexpr (std::is_same_v<T, double>)
        return value.GetDouble();
    else
        return CColor(static_cast<uint32_t>(value.GetInt64()));
}

// decltype(setting) is a const reference, so decay is needed before reaching the nested Value
// type.
template <class T>
using ValueType = typename std::decay_t<T>::Value;

}  // namespace

Variant PropertyEntry::get(const CRenderingOptions& options) const
{
    // visit dispatches on the row's alternative, so the effective getter returns that setting's
    // own type before it is wrapped in a Variant.
    return std::visit([&](const auto& setting) { return Variant((options.*setting.effective)()); },
                      CRenderingOptions::GetSettings()[row]);
}

void PropertyEntry::set(CRenderingOptions& options, const Variant& value) const
{
    std::visit(
        [&](const auto& setting) {
            // A setting whose set pointer is null is read-only, and writing to it does nothing.
            if (setting.set)
                (options.*setting.set)(ValueOf<ValueType<decltype(setting)>>(value));
        },
        CRenderingOptions::GetSettings()[row]);
}

const std::vector<PropertyEntry>& GetPropertyTable()
{
    static const std::vector<PropertyEntry> table = [] {
        std::vector<PropertyEntry> entries;
        const auto settings = CRenderingOptions::GetSettings();
        for (size_t row = 0; row < settings.size(); ++row) {
            std::visit(
                [&](const auto& setting) {
                    // A styleId of 0 marks a setting that has no style property, so it gets no
                    // entry.
                    if (setting.styleId != 0)
                        entries.push_back(
                            {setting.styleId, KindOf<ValueType<decltype(setting)>>(), setting.property, row});
                },
                settings[row]);
        }
        // FindProperty's lower_bound needs this order. Entries with equal ids end up in no defined
        // order, because std::sort is not stable.
        std::sort(entries.begin(), entries.end(),
                  [](const PropertyEntry& a, const PropertyEntry& b) { return a.id < b.id; });
        return entries;
    }();
    return table;
}

const PropertyEntry* FindProperty(int id)
{
    const std::vector<PropertyEntry>& table = GetPropertyTable();
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const PropertyEntry& e, int key) { return e.id < key; });
    // lower_bound lands on the first entry whose id is not below the key, and it counts only on an
    // exact match. For example, with ids 1001 and 1014, looking up 1002 lands on 1014 and returns
    // null.
    return it != table.end() && it->id == id ? &*it : nullptr;
}

}  // namespace orbisk::style
