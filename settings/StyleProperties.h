#pragma once
// The style properties that mirror display settings: every style id but the stroke set (1013)
// and the watermark list (5001) names one row of the rendering options' table
// (settings/RenderingOptionsTable.inc), which gives its kind, the property number of the setting
// in "Rendering Options Change", and how to read it into a Variant and apply a Variant to it.
// Styles take their defaults from it, and the style manager builds styles from settings,
// applies them back and follows changes through it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/Variant.h"

class CRenderingOptions;

namespace orbisk::style {

// Ids with a meaning of their own.
enum : int {
    kEdgeKindId = 1001,
    kStrokeSetId = 1013,
    kEdgeColorId = 1014,
    kFrontFaceColorId = 2002,
    kBackFaceColorId = 2003,
    kBackgroundColorId = 4000,
    kWatermarkListId = 5001,
};

struct PropertyEntry {
    int id;
    Variant::Type kind;
    int32_t property;  // the property number of "Rendering Options Change"
    size_t row;        // in CRenderingOptions::GetSettings()

    // The setting as a Variant of `kind` (the edge and background colours as they take effect).
    Variant get(const CRenderingOptions& options) const;
    // Applies the value, converted to the setter's type; the setter announces its change.
    void set(CRenderingOptions& options, const Variant& value) const;
};

// Ascending id.
const std::vector<PropertyEntry>& GetPropertyTable();
// The entry of the id, or null.
const PropertyEntry* FindProperty(int id);

}  // namespace orbisk::style
