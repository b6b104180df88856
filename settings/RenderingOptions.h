#pragma once
// CRenderingOptions: the display settings of a model or a scene: how faces and edges are drawn,
// the colours of background, edges, faces, selection, sections, sky and ground, fog, the fading
// of what lies outside the component being edited, transparency, watermarks and the
// background-photo overlay.
//
// Every setting that users and styles change has a property number (Property). Only the
// model's own settings have an owner; a change of one of them is announced by posting
// "Rendering Options Change" with a CRenderingOptionsChange record, and property 0 means that
// any setting may have changed. Scene settings, copies and saved copies post nothing. Setters
// return at once when the value is unchanged (doubles: closer than 0.001) and record nothing
// for undo. Values out of range are not refused by the setters (except where a setter says so)
// but by CheckValidity, which repairs them.
//
// The all-zero colour is no colour: the background and edge colours then stand for the system
// colours (settings/SystemColors.h), the fog colour for the background colour, the horizon
// colour for a tint of the sky colour.
//
// The saved settings are the rows of one table, settings/RenderingOptionsTable.inc: their
// fields, getters and setters are made from it, and the defaults, copies, exchanges, the
// model-file record, the style properties and scene-transition blends walk its rows
// (GetSettings). A new setting is one new row.
//
// Besides the saved settings the object carries run-time fields that the frame drawing writes
// and the entities' drawing reads; they are never saved and never announced.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "database/Entity.h"
#include "database/IEdgeDisplayOptions.h"
#include "database/IGuideDisplayOptions.h"
#include "database/IRenderingOptions.h"
#include "database/ISectionPlaneDisplayOptions.h"
#include "support/Color.h"
#include "support/NotificationNames.h"

class CRenderingOptions;
class IModelContext;
class IModelView;

// The payload of "Rendering Options Change".
struct CRenderingOptionsChange {
    int32_t property;
    CRenderingOptions* options;
};

class CRenderingOptions : public CEntity,
                          public IRenderingOptions,
                          public IEdgeDisplayOptions,
                          public ISectionPlaneDisplayOptions,
                          public IGuideDisplayOptions {
    DECLARE_SERIAL(CRenderingOptions)
public:
    using CColor = orbisk::utils::CColor;

    enum Property : int32_t {
        // The settings without a number, which are changed without announcement.
        kNoProperty = -1,
        kAnyProperty = 0,
        kRenderingModeProperty = 1,
        kTexturesShownProperty = 3,
        kEdgeDisplayProperty = 4,
        kEdgeColorModeProperty = 5,
        kJitterProperty = 6,
        kProfilesProperty = 8,
        kProfileWidthProperty = 9,
        kFaceColorModeProperty = 10,
        kComponentAxesShownProperty = 11,
        kBackgroundColorProperty = 12,
        kEdgeColorProperty = 13,
        kSelectedColorProperty = 14,
        kGuideColorProperty = 15,
        kColorByLayerProperty = 16,
        kExtensionProperty = 17,
        kExtensionLengthProperty = 18,
        kFogShownProperty = 19,
        kFogColorProperty = 22,
        kFogDistanceProperty = 23,
        kFogHintProperty = 24,
        kSectionDisplayProperty = 25,
        kHiddenGeometryShownProperty = 26,
        kFadeProperty = 27,
        kTransparencySortProperty = 28,
        kDepthCueProperty = 29,
        kEndpointsProperty = 30,
        kDepthCueWidthProperty = 31,
        kEndpointLengthProperty = 32,
        kEdgePresetEffectProperty = 33,
        kLockedColorProperty = 34,
        kAxesShownProperty = 35,
        kFaceColorsProperty = 36,
        kEdgeKindProperty = 37,
        kXRayProperty = 38,
        kTransparencyEnabledProperty = 39,
        kInactiveSectionColorProperty = 40,
        kActiveSectionColorProperty = 41,
        kSectionCutColorProperty = 42,
        kSectionCutWidthProperty = 43,
        kGuidesShownProperty = 44,
        kSkyColorProperty = 45,
        kGroundColorProperty = 46,
        kSkyShownProperty = 47,
        kGroundShownProperty = 48,
        kGroundFromBelowProperty = 49,
        kGroundTransparencyProperty = 50,
        kTextShownProperty = 51,
        kDimensionsShownProperty = 52,
        kFogUsesBackgroundProperty = 53,
        kWatermarksShownProperty = 54,
        kXRayOpacityProperty = 55,
        kBackEdgesProperty = 56,
        kPhotoBehindShownProperty = 57,
        kPhotoBehindOpacityProperty = 58,
        kPhotoInFrontShownProperty = 59,
        kPhotoInFrontOpacityProperty = 60,
    };

    // Bits of the section display.
    enum SectionDisplay : int32_t { kSectionPlanesShown = 1, kSectionCutsShown = 2 };
    // Bits of HasEdgeEffects.
    enum EdgeEffect : uint32_t {
        kProfilesEffect = 0x01,
        kExtensionEffect = 0x02,
        kJitterEffect = 0x04,
        kDepthCueEffect = 0x08,
        kEndpointsEffect = 0x10,
        kStrokeEdgesEffect = 0x20,
    };
    // The saved settings, one id per row of the table, in record order.
    enum class Option : uint8_t {
        none,
#define RENDERING_OPTION(name, ...) name,
#include "settings/RenderingOptionsTable.inc"
    };
#define RENDERING_OPTION(...) +1
    static constexpr size_t kSettingCount = 0
#include "settings/RenderingOptionsTable.inc"
        ;

    // The defaults, no owner.
    CRenderingOptions();
    // No owner; every setting copied through Assign (so nothing is announced); the camera bar
    // and auxiliary colours start as no colour.
    CRenderingOptions(const CRenderingOptions& other);
    CRenderingOptions& operator=(const CRenderingOptions&) = delete;

    // After the entity record, the fields each schema carries; fields a schema lacks keep
    // their values. Reading announces nothing. Storing writes the record of the schema that
    // GetClassVersion answers.
    void Serialize(CArchive& ar) override;
    CEntity* CreateCopy() const override;
    // Exchanges every saved setting and the camera bar colour, but not the owner or the other
    // run-time fields; announces nothing of its own.
    void SwapContents(CEntity& other) override;
    // The owner, else the model of the parent (a scene's settings answer their scene's model).
    IModelContext* GetModel() const override;
    // Repairs values out of range at the fixing level.
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityRenderingOptions;
    int GetEntityType() const override { return kEntityType; }

    // The model whose own settings these are; only the model sets it.
    IModelContext* GetOwner() const { return m_owner; }
    void SetOwner(IModelContext* owner) { m_owner = owner; }

    // Every default, announcing nothing.
    void SetDefaults();
    // Copies every setting of the other, each through its setter's comparison, so that each
    // changed property is announced once, then property 0 (only with an owner). The camera bar
    // colour, the auxiliary colour and the sorted-transparency flag are not copied.
    CRenderingOptions& Assign(const CRenderingOptions& source);

    // Always on: selected and locked entities are drawn in their highlight colours.
    static bool IsSelectionHighlightEnabled() { return true; }

    // Computed colours.
    // The stored background colour, or the system window colour while it is no colour.
    CColor GetBackgroundColor() const;
    // The stored edge colour, or the system window-text colour while it is no colour.
    CColor GetEdgeColor() const override;
    // The stored horizon colour, or a quarter of the sky colour over three quarters of white.
    CColor GetHorizonColor() const;
    // Kind 1 red, 2 green, 3 blue, 7 and 8 magenta, others the effective edge colour: the
    // colours of edges by axis.
    CColor GetAxisColor(int kind) const;
    // The effective background colour while the fog uses it or has no colour of its own.
    CColor GetFogColor() const;
    // The fog colour when set, else the effective background colour (the sky and ground).
    CColor GetFogColorOrBackground() const;
    // Any of the effects in the mask (EdgeEffect bits) is on.
    bool HasEdgeEffects(uint32_t mask) const;
    // Plain edges are drawn along with the faces: no stroke edges, not wireframe, and edges on
    // (or hidden-line mode, which always has them).
    bool DrawsPlainEdgesWithFaces() const;

    // The getter and setter of every saved setting, as the table names them: getters read the
    // stored value; setters compare, store and announce (settings/RenderingOptionsTable.inc
    // gives the rules). The rules of their own: SetRenderingMode switches the edges on for
    // wireframe and hidden line (announced first); SetEdgeDisplay refuses 0 in wireframe mode;
    // SetSectionCutWidth clamps to 1..20 after the comparison with the stored width.
#define RENDERING_OPTION_GETTER_OWN(Type, Getter, name) \
    Type Getter() const { return m_##name; }
#define RENDERING_OPTION_GETTER_IFACE(Type, Getter, name) \
    Type Getter() const override { return m_##name; }
#define RENDERING_OPTION_SETTER_SET(Type, Setter) void Setter(Type value);
#define RENDERING_OPTION_SETTER_FRACTION(Type, Setter) void Setter(Type value);
#define RENDERING_OPTION_SETTER_CUSTOM(Type, Setter) void Setter(Type value);
#define RENDERING_OPTION_SETTER_SILENT(Type, Setter) void Setter(Type value);
#define RENDERING_OPTION_SETTER_IFACE(Type, Setter) void Setter(Type value) override;
#define RENDERING_OPTION_SETTER_NONE(Type, Setter)
#define RENDERING_OPTION(name, Type, def, property, Getter, getter, Setter, setter, ...) \
    RENDERING_OPTION_GETTER_##getter(Type, Getter, name) RENDERING_OPTION_SETTER_##setter(Type, Setter)
#include "settings/RenderingOptionsTable.inc"
#undef RENDERING_OPTION_GETTER_OWN
#undef RENDERING_OPTION_GETTER_IFACE
#undef RENDERING_OPTION_SETTER_SET
#undef RENDERING_OPTION_SETTER_FRACTION
#undef RENDERING_OPTION_SETTER_CUSTOM
#undef RENDERING_OPTION_SETTER_SILENT
#undef RENDERING_OPTION_SETTER_IFACE
#undef RENDERING_OPTION_SETTER_NONE

    // The same settings under the names the drawing interfaces give them.
    // Property 44 set hides the guides; clear, its default, shows them.
    bool AreGuidesHidden() const override { return m_guidesShown; }
    bool AreProfilesShown() const override { return m_profiles; }
    bool HidesSoftEdges() const override { return m_hideSoftEdges; }
    bool AveragesNormals() const override { return m_averageNormals; }
    // Flips the section display bits given (only bits 0 and 1 count).
    void ToggleSectionDisplay(int32_t bits);
    // Property 11 has no setter of its own; only the display override turns it off.
    void HideComponentAxes();

    // The rows of the table, each the setting of one field: its id and name, its default, the
    // property it announces, its getter, setter (null for none) and effective getter, its style
    // id, the first record version carrying it, and its places in copying and blending.
    template <class T>
    class Setting {
    public:
        using Value = T;

        constexpr Setting(Option id, const char* name, T CRenderingOptions::*field, T defaultValue,
                          int32_t property, T (CRenderingOptions::*get)() const,
                          void (CRenderingOptions::*set)(T), T (CRenderingOptions::*effective)() const,
                          int styleId, int32_t fromVersion, int copyRank, int blendRank, Option blendGate)
            : id(id), name(name), defaultValue(defaultValue), property(property), get(get), set(set),
              effective(effective), styleId(styleId), fromVersion(fromVersion), copyRank(copyRank),
              blendRank(blendRank), blendGate(blendGate), m_field(field)
        {
        }

        Option id;
        const char* name;
        T defaultValue;
        int32_t property;
        T (CRenderingOptions::*get)() const;
        void (CRenderingOptions::*set)(T);
        T (CRenderingOptions::*effective)() const;
        int styleId;
        int32_t fromVersion;
        int copyRank;
        int blendRank;
        Option blendGate;

    private:
        friend class CRenderingOptions;
        // Only the options themselves reach the field past its setter.
        T CRenderingOptions::*m_field;
    };
    using AnySetting = std::variant<Setting<bool>, Setting<int32_t>, Setting<double>, Setting<CColor>>;

    // Every row, in record order.
    static constexpr std::span<const AnySetting> GetSettings() { return s_settings; }

    // Run-time fields.
    CColor GetCameraBarColor() const { return m_cameraBarColor; }
    void SetCameraBarColor(CColor color) { m_cameraBarColor = color; }
    CColor GetAuxiliaryColor() const { return m_auxiliaryColor; }
    void SetAuxiliaryColor(CColor color) { m_auxiliaryColor = color; }
    int32_t GetDrawPass() const { return m_drawPass; }
    void SetDrawPass(int32_t pass) { m_drawPass = pass; }
    int32_t GetShadowPass() const { return m_shadowPass; }
    void SetShadowPass(int32_t pass) { m_shadowPass = pass; }
    bool GetLegacySortedTransparency() const { return m_legacySortedTransparency; }
    void SetLegacySortedTransparency(bool on) { m_legacySortedTransparency = on; }
    bool GetBlendingOff() const { return m_blendingOff; }
    void SetBlendingOff(bool off) { m_blendingOff = off; }
    bool GetShowViewName() const { return m_showViewName; }
    void SetShowViewName(bool show) { m_showViewName = show; }
    bool GetShowEditingContext() const { return m_showEditingContext; }
    void SetShowEditingContext(bool show) { m_showEditingContext = show; }
    bool GetShowToolOverlay() const { return m_showToolOverlay; }
    void SetShowToolOverlay(bool show) { m_showToolOverlay = show; }
    bool GetHideCameraBars() const { return m_hideCameraBars; }
    void SetHideCameraBars(bool hide) { m_hideCameraBars = hide; }
    // The translucent fill of section-plane symbols.
    CColor GetSectionPlaneFillColor() const override { return m_sectionPlaneFillColor; }
    void SetSectionPlaneFillColor(CColor color) { m_sectionPlaneFillColor = color; }

private:
    // The all-zero colour, which stands for the system colours or a derived colour.
    static constexpr CColor kNoColor{};
    // 20 degrees.
    static constexpr double kDefaultSoftEdgeLimit = 0.3490658503988659;
    // Every row; checked where it is defined.
    static const std::array<AnySetting, kSettingCount> s_settings;

    // Stores a changed value and announces the property; false when nothing changed. Doubles
    // closer than the geometric tolerance are equal.
    template <class T>
    bool Change(T& field, const T& value, int32_t property);
    bool Change(double& field, double value, int32_t property);
    void Announce(int32_t property);
    // Opacities and fades: fractions from 0 to 1, within the geometric tolerance.
    static bool IsFraction(double value);
    // One row each: copied as Assign copies, carried in the record of schema v.
    template <class T>
    void CopySetting(const Setting<T>& setting, const CRenderingOptions& source);
    // False when the record ends before the setting.
    template <class T>
    bool SerializeSetting(const Setting<T>& setting, CArchive& ar, int32_t v);
    // What remains of a setting in the record after the form its schema gives it is handled.
    enum class RecordStep { kField, kHandled, kRecordEnds };
    // The forms that some schemas give a setting, or bytes of their own before it: kField
    // leaves the field to travel as it is when the schema carries it.
    RecordStep SerializeOlderForm(Option id, CArchive& ar, int32_t v);
    // Values that the settings of a record of schema v need mended after reading.
    void MendAfterReading(int32_t v);
    int CheckOwnValidity(int level);

    IModelContext* m_owner = nullptr;

    // Saved settings.
#define RENDERING_OPTION(name, Type, ...) Type m_##name;
#include "settings/RenderingOptionsTable.inc"

    // Run-time fields.
    CColor m_cameraBarColor;
    CColor m_auxiliaryColor;
    int32_t m_drawPass = DrawPass::kEverything;
    int32_t m_shadowPass = ShadowPass::kNone;
    bool m_legacySortedTransparency = false;
    bool m_blendingOff = false;
    bool m_showViewName = true;
    bool m_showEditingContext = true;
    bool m_showToolOverlay = true;
    bool m_hideCameraBars = false;
    CColor m_sectionPlaneFillColor = kDefaultPlaneFillColor;
};
static_assert(IsEntityClassOf<CRenderingOptions, CEntity>);

// The full rendering options behind the options a model or a view hands out (IRenderingOptions):
// the one place that asks for them. Null without options, or for options of another kind.
CRenderingOptions* RenderingOptionsOf(IRenderingOptions* options);
const CRenderingOptions* RenderingOptionsOf(const IRenderingOptions* options);
// The view's; null without a view.
CRenderingOptions* RenderingOptionsOf(IModelView* view);
