/*
 * Holds a view's rendering settings, most of them described by one row each in a shared table.
 * Each row gives a field, its default, its notification property, its accessors, the first schema
 * that stores it and its ranks for copying and blending. Compile-time checks keep the rows in id
 * order and the ranks consistent. SetDefaults, Assign, SwapContents and Serialize walk the rows
 * instead of naming fields. Setters announce a change only when the value really changes and an
 * owner model is set. Reading a record goes through older schema forms first and then repairs the
 * values.
 */
#include "settings/RenderingOptions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/ArchiveSchema.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"
#include "settings/SystemColors.h"
#include "support/ArchiveOperators.h"
#include "support/NotificationCenter.h"

IMPLEMENT_SERIAL(CRenderingOptions, CEntity, VERSIONABLE_SCHEMA | 35)

using orbisk::utils::CColor;

// The table. A row without a setter has a null one.
#define RENDERING_OPTION_SETTER_OF_SET(Setter) &CRenderingOptions::Setter
// Every setter kind except NONE becomes a member pointer, so a row's setter column is either its
// setter or null.
#define RENDERING_OPTION_SETTER_OF_FRACTION(Setter) &CRenderingOptions::Setter
#define RENDERING_OPTION_SETTER_OF_CUSTOM(Setter) &CRenderingOptions::Setter
#define RENDERING_OPTION_SETTER_OF_SILENT(Setter) &CRenderingOptions::Setter
#define RENDERING_OPTION_SETTER_OF_IFACE(Setter) &CRenderingOptions::Setter
#define RENDERING_OPTION_SETTER_OF_NONE(Setter) nullptr
// Each table row becomes one Setting<Type> holding the field pointer, the default, the property,
// the getter, the setter or null, the effective getter, the style id, the first schema, the copy
// and blend ranks and the blend gate.
#define RENDERING_OPTION(name, Type, def, property, Getter, getter, Setter, setter, Effective, styleId, \
                         from, copy, blend, gate)                                                       \
    Setting<Type>(Option::name, #name, &CRenderingOptions::m_##name, def, property,                     \
                  &CRenderingOptions::Getter, RENDERING_OPTION_SETTER_OF_##setter(Setter),              \
                  &CRenderingOptions::Effective, styleId, from, copy, blend, Option::gate),
constexpr std::array<CRenderingOptions::AnySetting, CRenderingOptions::kSettingCount>
    CRenderingOptions::s_settings = {
#include "settings/RenderingOptionsTable.inc"
};
#undef RENDERING_OPTION_SETTER_OF_SET
#undef RENDERING_OPTION_SETTER_OF_FRACTION
#undef RENDERING_OPTION_SETTER_OF_CUSTOM
#undef RENDERING_OPTION_SETTER_OF_SILENT
#undef RENDERING_OPTION_SETTER_OF_IFACE
#undef RENDERING_OPTION_SETTER_OF_NONE

namespace {

using Option = CRenderingOptions::Option;
// The same table as s_settings, seen as a span so that constant expressions below can index it.
constexpr std::span<const CRenderingOptions::AnySetting> kSettings = CRenderingOptions::GetSettings();
constexpr size_t kCount = CRenderingOptions::kSettingCount;

template <class Column>
constexpr auto ColumnOf(size_t index, Column column)
{
    // Each row is a variant over Setting types, so the column lambda is applied to whichever
    // alternative the row holds.
    return std::visit(column, kSettings[index]);
}

// A row of each id, in the order of the ids.
static_assert([] {
    // With ids numbered from 1 in row order, the row of an id is always s_settings[id - 1]. The
    // gate check and MendAfterReading index the table that way.
    for (size_t i = 0; i < kCount; ++i) {
        if (ColumnOf(i, [](const auto& s) { return s.id; }) != static_cast<Option>(i + 1))
            return false;
    }
    return true;
}());

// The positions of the rows in Assign's order. Every row has one place, so that no setting is
// left out of copies or copied twice.
constexpr std::array<size_t, kCount> kCopyOrder = [] {
    // With row ranks 2, 1 and 3, the loop sets order[1] = 0, order[0] = 1 and order[2] = 2, giving
    // {1, 0, 2}.
    std::array<size_t, kCount> order{};
    std::array<bool, kCount> taken{};
    for (size_t i = 0; i < kCount; ++i) {
        const int rank = ColumnOf(i, [](const auto& s) { return s.copyRank; });
        // A rank outside 1..count, or one taken twice, stops the compilation here.
        if (rank < 1 || rank > static_cast<int>(kCount) || taken[rank - 1])
            throw "copy ranks must number the rows from 1";
        taken[rank - 1] = true;
        order[rank - 1] = i;
    }
    return order;
}();

// Styles find a setting by its id; blends put each mixed setting in one place of their order,
// gated by a flag.
static_assert([] {
    for (size_t i = 0; i < kCount; ++i) {
        for (size_t j = i + 1; j < kCount; ++j) {
            // Zero means no style id and no blend rank. Only nonzero values must be unique across
            // rows.
            const int style = ColumnOf(i, [](const auto& s) { return s.styleId; });
            const int blend = ColumnOf(i, [](const auto& s) { return s.blendRank; });
            if (style != 0 && style == ColumnOf(j, [](const auto& s) { return s.styleId; }))
                return false;
            if (blend != 0 && blend == ColumnOf(j, [](const auto& s) { return s.blendRank; }))
                return false;
        }
        const bool blended = ColumnOf(i, [](const auto& s) { return s.blendRank != 0; });
        // Flags are not mixed.
        if (blended && std::holds_alternative<CRenderingOptions::Setting<bool>>(kSettings[i]))
            return false;
        const Option gate = ColumnOf(i, [](const auto& s) { return s.blendGate; });
        // A gate must point to a flag row, and only a blended row may have a gate. The gate id
        // minus 1 is its row, by the id order checked above.
        if (gate != Option::none && (!blended || !std::holds_alternative<CRenderingOptions::Setting<bool>>(
                                                     kSettings[static_cast<size_t>(gate) - 1])))
            return false;
    }
    return true;
}());

constexpr int32_t kMinSectionCutWidth = 1;
constexpr int32_t kMaxSectionCutWidth = 20;

// A width of 0 becomes 1 and a width of 25 becomes 20.
int32_t ClampSectionCutWidth(int32_t width)
{
    return std::clamp(width, kMinSectionCutWidth, kMaxSectionCutWidth);
}

template <class T>
void Transfer(CArchive& ar, T& value)
{
    if (ar.IsLoading())
        ar >> value;
    else
        ar << value;
}

// The transparency code of schemas 17 to 21.
enum TransparencyCode : int32_t { kNeither = 0, kXRayOnly = 1, kTransparencyOnly = 2 };

}  // namespace

// The class's property constants must equal the global ones, since notifications carry these
// numbers.
static_assert(CRenderingOptions::kXRayProperty == ::kXRayProperty &&
              CRenderingOptions::kTransparencyEnabledProperty == ::kTransparencyProperty);

CRenderingOptions::CRenderingOptions()
{
    // Row defaults first, then the fields outside the table.
    SetDefaults();
}

CRenderingOptions::CRenderingOptions(const CRenderingOptions& other) : CEntity(other)
{
    SetDefaults();
    m_cameraBarColor = kNoColor;
    m_auxiliaryColor = kNoColor;
    // The copy starts from defaults, so any field Assign does not set keeps its default or the
    // no-colour value given here.
    Assign(other);
}

void CRenderingOptions::SetDefaults()
{
    for (const AnySetting& setting : s_settings)
        std::visit([this](const auto& s) { this->*s.m_field = s.defaultValue; }, setting);

    m_cameraBarColor = CColor(0, 0, 0, 127);
    m_auxiliaryColor = CColor(204, 204, 204, 51);
    m_drawPass = DrawPass::kEverything;
    m_shadowPass = ShadowPass::kNone;
    m_legacySortedTransparency = false;
    m_blendingOff = false;
    m_showViewName = true;
    m_showEditingContext = true;
    m_showToolOverlay = true;
    m_hideCameraBars = false;
}

void CRenderingOptions::Announce(int32_t property)
{
    // Settings without an owner, such as a copy not yet given to a model, change silently.
    // kNoProperty marks rows that are never announced.
    if (!m_owner || property == kNoProperty)
        return;
    CRenderingOptionsChange change{property, this};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kRenderingOptionsChangeNotification,
                                                                       &change);
}

template <class T>
bool CRenderingOptions::Change(T& field, const T& value, int32_t property)
{
    if (field == value)
        return false;
    field = value;
    Announce(property);
    return true;
}

bool CRenderingOptions::Change(double& field, double value, int32_t property)
{
    // Doubles count as equal within the geometry tolerance, so a change smaller than that neither
    // updates the field nor announces.
    if (std::abs(field - value) < orbisk::geometry::kGeomTolerance)
        return false;
    field = value;
    Announce(property);
    return true;
}

bool CRenderingOptions::IsFraction(double value)
{
    // NaN and infinities are refused. Values up to the tolerance outside 0..1 still pass.
    return std::isfinite(value) && value >= -orbisk::geometry::kGeomTolerance &&
           value <= 1.0 + orbisk::geometry::kGeomTolerance;
}

IModelContext* CRenderingOptions::GetModel() const
{
    // An owner, once set, takes the place of the entity's own model.
    return m_owner ? m_owner : CEntity::GetModel();
}

// Setters. Styles read from a file set opacities too: one that is no fraction is refused.

#define RENDERING_OPTION_SETTER_SET(name, Type, Setter, property) \
    void CRenderingOptions::Setter(Type value)                    \
    {                                                             \
        Change(m_##name, value, property);                        \
    }
// IFACE setters have the same body as SET setters.
#define RENDERING_OPTION_SETTER_IFACE(name, Type, Setter, property) \
    RENDERING_OPTION_SETTER_SET(name, Type, Setter, property)
// A value outside 0..1 is dropped without announcing, and the old value stays.
#define RENDERING_OPTION_SETTER_FRACTION(name, Type, Setter, property) \
    void CRenderingOptions::Setter(Type value)                         \
    {                                                                  \
        if (IsFraction(value))                                         \
            Change(m_##name, value, property);                         \
    }
// SILENT setters write the value without comparing it and without a notification.
#define RENDERING_OPTION_SETTER_SILENT(name, Type, Setter, property) \
    void CRenderingOptions::Setter(Type value)                       \
    {                                                                \
        m_##name = value;                                            \
    }
// CUSTOM and NONE rows get no generated body.
#define RENDERING_OPTION_SETTER_CUSTOM(name, Type, Setter, property)
#define RENDERING_OPTION_SETTER_NONE(name, Type, Setter, property)
#define RENDERING_OPTION(name, Type, def, property, Getter, getter, Setter, setter, ...) \
    RENDERING_OPTION_SETTER_##setter(name, Type, Setter, property)
#include "settings/RenderingOptionsTable.inc"
#undef RENDERING_OPTION_SETTER_SET
#undef RENDERING_OPTION_SETTER_IFACE
#undef RENDERING_OPTION_SETTER_FRACTION
#undef RENDERING_OPTION_SETTER_SILENT
#undef RENDERING_OPTION_SETTER_CUSTOM
#undef RENDERING_OPTION_SETTER_NONE

void CRenderingOptions::SetRenderingMode(int32_t mode)
{
    if (mode == m_renderingMode)
        return;
    m_renderingMode = mode;
    // Wireframe and hidden-line drawing show nothing without their edges.
    if (FaceStyle::NeedsEdges(mode) && m_edgeDisplay != 1) {
        m_edgeDisplay = 1;
        Announce(kEdgeDisplayProperty);
    }
    Announce(kRenderingModeProperty);
}

void CRenderingOptions::SetEdgeDisplay(int32_t display)
{
    // Wireframe keeps its edges.
    if (display == 0 && !FaceStyle::ShowsFaces(m_renderingMode))
        return;
    Change(m_edgeDisplay, display, kEdgeDisplayProperty);
}

void CRenderingOptions::SetSectionCutWidth(int32_t width)
{
    // The unclamped value is compared, and the stored value is clamped to 1..20 after that check.
    if (width == m_sectionCutWidth)
        return;
    m_sectionCutWidth = ClampSectionCutWidth(width);
    Announce(kSectionCutWidthProperty);
}

void CRenderingOptions::ToggleSectionDisplay(int32_t bits)
{
    // Only the plane and cut bits of the argument are used. Each set bit flips that display, and
    // any other bit in the argument is ignored.
    Change(m_sectionDisplay, m_sectionDisplay ^ (bits & (kSectionPlanesShown | kSectionCutsShown)),
           kSectionDisplayProperty);
}

void CRenderingOptions::HideComponentAxes()
{
    Change(m_componentAxesShown, false, kComponentAxesShownProperty);
}

// Computed colours.

CColor CRenderingOptions::GetBackgroundColor() const
{
    // No colour means the system's colour is used and followed.
    return IsNoColor(m_backgroundColor) ? GetSystemWindowColor() : m_backgroundColor;
}

CColor CRenderingOptions::GetEdgeColor() const
{
    return IsNoColor(m_edgeColor) ? GetSystemWindowTextColor() : m_edgeColor;
}

CColor CRenderingOptions::GetHorizonColor() const
{
    if (!IsNoColor(m_horizonColor))
        return m_horizonColor;
    // Each channel moves three quarters of the way toward full: a sky channel of 0 gives 0.75 of
    // full, and one of 255 stays full.
    const auto mix = [](uint8_t sky) { return orbisk::utils::UnitToByte(0.25 * (sky / 255.0) + 0.75); };
    return CColor(mix(m_skyColor.red), mix(m_skyColor.green), mix(m_skyColor.blue), mix(m_skyColor.alpha));
}

CColor CRenderingOptions::GetAxisColor(int kind) const
{
    switch (kind) {
        // Kinds 1 to 3 are red, green and blue, 7 and 8 are magenta, and every other kind follows
        // the edge colour.
        case 1: return CColor(255, 0, 0, 255);
        case 2: return CColor(0, 255, 0, 255);
        case 3: return CColor(0, 0, 255, 255);
        case 7:
        case 8: return CColor(255, 0, 255, 255);
        default: return GetEdgeColor();
    }
}

CColor CRenderingOptions::GetFogColor() const
{
    // The fog follows the background when asked to, or when it has no colour of its own.
    return m_fogUsesBackground || IsNoColor(m_fogColor) ? GetBackgroundColor() : m_fogColor;
}

CColor CRenderingOptions::GetFogColorOrBackground() const
{
    // This form ignores the uses-background flag.
    return IsNoColor(m_fogColor) ? GetBackgroundColor() : m_fogColor;
}

bool CRenderingOptions::HasEdgeEffects(uint32_t mask) const
{
    // Each effect counts only when its bit is in the mask. Stroke edges count when the edge kind
    // is 1.
    return ((mask & kProfilesEffect) && m_profiles) || ((mask & kExtensionEffect) && m_extension) ||
           ((mask & kJitterEffect) && m_jitter) || ((mask & kDepthCueEffect) && m_depthCue) ||
           ((mask & kEndpointsEffect) && m_endpoints) || ((mask & kStrokeEdgesEffect) && m_edgeKind == 1);
}

bool CRenderingOptions::DrawsPlainEdgesWithFaces() const
{
    // Edge kind 1 is stroked, so it never counts as plain. Hidden-line modes count even with the
    // edge display at 0.
    return m_edgeKind != 1 && FaceStyle::ShowsFaces(m_renderingMode) &&
           (m_edgeDisplay != 0 || FaceStyle::IsHiddenLine(m_renderingMode));
}

// Copies and exchanges.

CEntity* CRenderingOptions::CreateCopy() const
{
    return new CRenderingOptions(*this);
}

CRenderingOptions& CRenderingOptions::Assign(const CRenderingOptions& source)
{
    // Rows are copied in copy-rank order, not table order, because some setters depend on values
    // set earlier.
    for (size_t index : kCopyOrder)
        std::visit([&](const auto& setting) { CopySetting(setting, source); }, s_settings[index]);
    m_drawPass = source.m_drawPass;
    m_shadowPass = source.m_shadowPass;
    m_blendingOff = source.m_blendingOff;
    m_showViewName = source.m_showViewName;
    m_showToolOverlay = source.m_showToolOverlay;
    m_showEditingContext = source.m_showEditingContext;
    m_hideCameraBars = source.m_hideCameraBars;
    // A single catch-all notice is posted after every field is copied, even if nothing changed.
    Announce(kAnyProperty);
    return *this;
}

template <class T>
void CRenderingOptions::CopySetting(const Setting<T>& setting, const CRenderingOptions& source)
{
    const T& value = source.*setting.m_field;
    // Copying goes through the setter when there is one, so its checks and clamps apply. Rows
    // without a setter are written directly when they have no property, or through Change
    // otherwise.
    if (setting.set)
        (this->*setting.set)(value);
    else if (setting.property == kNoProperty)
        this->*setting.m_field = value;
    else
        Change(this->*setting.m_field, value, setting.property);
}

void CRenderingOptions::SwapContents(CEntity& other)
{
    auto& that = static_cast<CRenderingOptions&>(other);
    CEntity::SwapContents(other);
    using std::swap;
    // Every table field is exchanged. Of the fields outside the table, only the camera-bar colour
    // is swapped here.
    for (const AnySetting& setting : s_settings)
        std::visit([&](const auto& s) { swap(this->*s.m_field, that.*s.m_field); }, setting);
    swap(m_cameraBarColor, that.m_cameraBarColor);
}

// The model-file record. Both directions walk the rows in record order; a row travels when the
// schema carries it, in the form its schema gives it.

void CRenderingOptions::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        const int32_t v = GetClassVersion(RUNTIME_CLASS(CRenderingOptions));
        for (const AnySetting& setting : s_settings) {
            // A step that ends the record returns from the whole lambda, so the mending below is
            // also skipped for such a record.
            if (!std::visit([&](const auto& s) { return SerializeSetting(s, ar, v); }, setting))
                return;
        }
        if (ar.IsLoading())
            MendAfterReading(v);
    });
}

template <class T>
bool CRenderingOptions::SerializeSetting(const Setting<T>& setting, CArchive& ar, int32_t v)
{
    switch (SerializeOlderForm(setting.id, ar, v)) {
        case RecordStep::kRecordEnds: return false;
        case RecordStep::kHandled: return true;
        case RecordStep::kField: break;
    }
    // A row newer than the record's schema is not transferred, so a load leaves its current or
    // default value.
    if (v >= setting.fromVersion)
        Transfer(ar, this->*setting.m_field);
    return true;
}

CRenderingOptions::RecordStep CRenderingOptions::SerializeOlderForm(Option id, CArchive& ar, int32_t v)
{
    const bool loading = ar.IsLoading();
    switch (id) {
        case Option::xRay:
            // Schemas 17 to 21 keep X-ray and transparency in one code.
            if (v < 17 || v > 21)
                return RecordStep::kField;
            if (loading) {
                int32_t code = 0;
                ar >> code;
                // An unknown code leaves both flags as they were.
                if (code == kNeither || code == kXRayOnly || code == kTransparencyOnly) {
                    m_xRay = code == kXRayOnly;
                    m_transparencyEnabled = code == kTransparencyOnly;
                }
            } else {
                // The code can hold only one of the two. When both are on it stores 1, the X-ray
                // code.
                ar << (m_xRay                  ? int32_t{kXRayOnly}
                       : m_transparencyEnabled ? int32_t{kTransparencyOnly}
                                               : int32_t{kNeither});
            }
            return RecordStep::kHandled;
        case Option::edgeDisplay:
            // Before schema 9 the edges were on or off.
            if (v >= 9)
                return RecordStep::kField;
            if (loading) {
                bool edges = false;
                ar >> edges;
                m_edgeDisplay = edges ? 1 : 0;
            } else {
                // Display styles 1 and 2 are both written as true, and they read back as 1.
                ar << (m_edgeDisplay != 0);
            }
            return RecordStep::kHandled;
        case Option::componentAxesShown:
            // Schema 2 alone has the textures flag before it.
            if (v == 2)
                Transfer(ar, m_texturesShown);
            return RecordStep::kField;
        case Option::skyColor:
        case Option::groundColor: {
            // Schema 13: no colour leaves the colour as it is.
            if (v != 13)
                return RecordStep::kField;
            CColor& field = id == Option::skyColor ? m_skyColor : m_groundColor;
            CColor color = field;
            Transfer(ar, color);
            // On writing, the field is stored as it is.
            if (!IsNoColor(color))
                field = color;
            return RecordStep::kHandled;
        }
        case Option::skyShown:
        case Option::groundShown:
        case Option::groundFromBelow: {
            // Schema 13: 32-bit values, -1 for not stored.
            if (v != 13)
                return RecordStep::kField;
            bool& field = id == Option::skyShown      ? m_skyShown
                          : id == Option::groundShown ? m_groundShown
                                                      : m_groundFromBelow;
            int32_t value = field;
            Transfer(ar, value);
            // Any value other than -1 and 0 reads as true.
            if (value != -1)
                field = value != 0;
            return RecordStep::kHandled;
        }
        case Option::horizonColor:
            // Schemas 14 to 23 derive the horizon from the sky.
            if (v < 14 || v >= 24)
                return RecordStep::kField;
            // Nothing is stored for these schemas. Loading clears the colour so that
            // GetHorizonColor derives it from the sky.
            if (loading)
                m_horizonColor = kNoColor;
            return RecordStep::kHandled;
        case Option::sectionCutWidth:
            if (v < 15)
                return RecordStep::kField;
            Transfer(ar, m_sectionCutWidth);
            if (loading)
                m_sectionCutWidth = ClampSectionCutWidth(m_sectionCutWidth);
            return RecordStep::kHandled;
        case Option::transparencySort:
            // Schema 16 has the transparency switch here, 18 the sort as a flag.
            if (v == 16) {
                // In schema 16 this slot stores the transparency switch, so the sort keeps its
                // current value.
                Transfer(ar, m_transparencyEnabled);
                return RecordStep::kHandled;
            }
            if (v == 18) {
                bool sorted = m_transparencySort != 0;
                Transfer(ar, sorted);
                // A sort of 2 is written as true and reads back as 1.
                m_transparencySort = sorted ? 1 : 0;
                return RecordStep::kHandled;
            }
            return RecordStep::kField;
        case Option::lockedColor:
            // Schemas 23 and 24 have a flag before it that nothing reads.
            if (v == 23 || v == 24) {
                bool unused = false;
                // The value read is thrown away, and writing stores false.
                Transfer(ar, unused);
            }
            return RecordStep::kField;
        case Option::xRayOpacity:
            // Schema 33 ends with the model's texture-mipmapping switch instead.
            if (v != 33)
                return RecordStep::kField;
            if (loading) {
                bool mipmapping = false;
                ar >> mipmapping;
                if (IModelContext* model = GetModel())
                    model->SetMipmapping(mipmapping);
            } else {
                // These settings do not know the switch: on, as models start.
                ar << true;
            }
            // No later row is read or written for schema 33.
            return RecordStep::kRecordEnds;
        default: return RecordStep::kField;
    }
}

void CRenderingOptions::MendAfterReading(int32_t v)
{
    // Before schema 6 textures were a rendering mode of their own.
    if (v < 6 && m_renderingMode == FaceStyle::kLegacyShadedWithTextures) {
        m_renderingMode = FaceStyle::kShaded;
        m_texturesShown = true;
    }
    // Older programs always hid soft edges and averaged normals, whatever they stored.
    if (v <= 22)
        m_hideSoftEdges = m_averageNormals = true;
    // Opacities become 8-bit alpha when drawn: a damaged value goes back to its default.
    for (Option id : {Option::xRayOpacity, Option::photoBehindOpacity, Option::photoInFrontOpacity}) {
        // The getter assumes each of these rows holds a double, and the id order makes id - 1 its
        // row.
        const auto& opacity = std::get<Setting<double>>(s_settings[static_cast<size_t>(id) - 1]);
        if (!IsFraction(this->*opacity.m_field))
            this->*opacity.m_field = opacity.defaultValue;
    }
}

// The self-check.

int CRenderingOptions::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CRenderingOptions), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CRenderingOptions::CheckOwnValidity(int level)
{
    // At this level no check runs and the result is 0.
    if (level == kValidityCheckIgnoringIds)
        return 0;
    int result = 0;
    // Reports a problem and repairs it when the level allows.
    const auto problem = [&](bool found, const char* message, auto repair) {
        if (!found)
            return;
        AppendValidityMessage(message, DescribeEntity(this).GetString());
        // When fixing is allowed, the value is repaired and the result stays 0. Otherwise the
        // problem is only reported and the result becomes 1.
        if (ShouldFix(level)) {
            MarkChanged();
            repair();
        } else {
            result = 1;
        }
    };
    const auto resetFog = [this] {
        // One bad bound resets both bounds and turns the fog off.
        m_fogStart = m_fogEnd = -1.0;
        m_fogShown = false;
    };
    problem(!FaceStyle::IsValid(m_renderingMode), "The rendering mode for %s is not valid",
            [this] { m_renderingMode = FaceStyle::kShaded; });
    problem(m_edgeDisplay < 0 || m_edgeDisplay > 2, "The display style for %s in not valid",
            [this] { m_edgeDisplay = 1; });
    problem(m_edgeColorMode < 0 || m_edgeColorMode > 2, "The edge color mode for %s is not valid",
            [this] { m_edgeColorMode = 1; });
    problem(m_edgeKind != 0 && m_edgeKind != 1, "The face color mode for %s is not valid",
            [this] { m_edgeKind = 0; });
    problem(m_faceColorMode != 0 && m_faceColorMode != 1, "The face color mode for %s is not valid",
            [this] { m_faceColorMode = 0; });
    problem(!std::isfinite(m_fogStart), "The fog density for %s is not valid", resetFog);
    problem(!std::isfinite(m_fogEnd), "The fog density for %s is not valid", resetFog);
    problem(!IsFraction(m_inactiveFade), "The inactive fade setting for %s is not valid",
            [this] { m_inactiveFade = 0.0; });
    problem(!IsFraction(m_instanceFade), "The instance fade setting for %s is not valid",
            [this] { m_instanceFade = 0.0; });
    problem(m_transparencySort < 0 || m_transparencySort > 2,
            "The transparency sort setting for %s is not valid", [this] { m_transparencySort = 0; });
    problem(!std::isfinite(m_softEdgeLimit), "The soft edge limit for %s is not valid",
            [this] { m_softEdgeLimit = 0.0; });
    return result;
}

CRenderingOptions* RenderingOptionsOf(IRenderingOptions* options)
{
    // Any other implementation of the interface gives null.
    return dynamic_cast<CRenderingOptions*>(options);
}

const CRenderingOptions* RenderingOptionsOf(const IRenderingOptions* options)
{
    return dynamic_cast<const CRenderingOptions*>(options);
}

CRenderingOptions* RenderingOptionsOf(IModelView* view)
{
    // A null view gives null without asking for its options.
    return view ? RenderingOptionsOf(view->GetRenderingOptions()) : nullptr;
}
