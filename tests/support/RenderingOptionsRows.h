#pragma once
// For tests that walk the rendering options' table (settings/RenderingOptionsTable.inc) row by
// row, so that every row, a new one too, meets the same checks.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "settings/RenderingOptions.h"

// Calls visit with each row (a CRenderingOptions::Setting<T>) and its index, in record order.
template <class Visit>
void ForEachSetting(Visit visit)
{
    const auto settings = CRenderingOptions::GetSettings();
    for (size_t row = 0; row < settings.size(); ++row)
        std::visit([&](const auto& setting) { visit(setting, row); }, settings[row]);
}

// A value other than the setting's default, which its setter stores as it is; numbers and
// colours differ from row to row.
template <class T>
T OtherThanDefault(const CRenderingOptions::Setting<T>& setting)
{
    const int id = static_cast<int>(setting.id);
    if constexpr (std::is_same_v<T, bool>)
        return !setting.defaultValue;
    else if constexpr (std::is_same_v<T, int32_t>)
        return setting.defaultValue + 1 + id % 7;
    else if constexpr (std::is_same_v<T, double>)
        return setting.defaultValue == 0.25 ? 0.5 : 0.25;
    else
        return CRenderingOptions::CColor(id, 22, 33, 44);
}
