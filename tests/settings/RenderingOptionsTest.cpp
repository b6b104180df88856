// Rendering options: defaults and the colours they stand for, setters and their announcements,
// copies and exchanges, the model-file record of the schemas that differ, and the self-check.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "database/Validity.h"
#include "platform/mfc/ArchiveException.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/RenderingOptionsRows.h"
#include "tests/support/SettingsRecords.h"

using orbisk::utils::CColor;
using Options = CRenderingOptions;

namespace {

constexpr CColor kNoColor;

class RenderingOptionsTest : public ::testing::Test {
protected:
    // The owner is set in the constructor body, after every member exists, so the model and the
    // post collector are already in place when owned first gets an owner.
    RenderingOptionsTest() { owned.SetOwner(&model); }
    // ClearValidityReport is a free function, so the report outlives the fixture; clearing it here
    // keeps one test's report out of the next test's searches.
    ~RenderingOptionsTest() override { ClearValidityReport(); }

    // Reads a record of the schema into a fresh options object owned by the model.
    std::unique_ptr<Options> Read(const Bytes& body, int32_t schema)
    {
        // The schema holds only for this scope, so Serialize reads the body with the given layout
        // and later tests get their own schema.
        ScopedSchemas schemas{{"CRenderingOptions", schema}};
        auto options = std::make_unique<Options>();
        // The object gets its owner before reading, so the record tests can check that reading
        // posts no announcements even though the object could announce.
        options->SetOwner(&model);
        // Serialize reads the entity part first, so every body in these tests comes after
        // EntityPart().
        ReadFrom(EntityPart() + body, [&](CArchive& ar) { options->Serialize(ar); });
        return options;
    }

    // Pins the system colours, so colour getters that fall back to them can be compared with
    // FixedSystemColors::kWindow and kWindowText.
    FixedSystemColors colors;
    CZephyronModel model;
    // Makes model the current model for the whole test.
    CCurrentModelScope current{&model};
    Options owned;
    // Collects every kRenderingOptionsChangeNotification post in order; Codes() gives their
    // property codes, and tests clear posts.posts to start counting afresh.
    SettingsPosts posts{kRenderingOptionsChangeNotification};
};

// The bytes of a setting's value in a record.
template <class T>
Bytes RecordBytes(T value)
{
    // The branch is chosen at compile time: bool becomes one flag, int32_t an Int, double its
    // little-endian bytes, and any other type is written as a colour from its red, green, blue and
    // alpha fields.
    if constexpr (std::is_same_v<T, bool>)
        return Flag(value);
    else if constexpr (std::is_same_v<T, int32_t>)
        return Int(value);
    else if constexpr (std::is_same_v<T, double>)
        return LittleEndian(value);
    else
        return Rgba(value.red, value.green, value.blue, value.alpha);
}

// The newest schema: the one that carries every row.
int32_t NewestSchema()
{
    // Starts from 36, the schema the record tests read, and rises only if some row appears later
    // than that.
    int32_t newest = 36;
    ForEachSetting([&](const auto& setting, size_t) { newest = std::max(newest, setting.fromVersion); });
    return newest;
}

// The record of the schema as the table lays it out: every setting it carries at its default,
// but the one of the changed row at another value.
Bytes TableRecord(int32_t schema, size_t changed = SIZE_MAX)
{
    Bytes bytes;
    // A row is included only when the schema is at least its fromVersion, so a smaller schema
    // yields a shorter record; changed defaults to SIZE_MAX, which matches no row, giving a record
    // of all defaults.
    ForEachSetting([&](const auto& setting, size_t row) {
        if (schema >= setting.fromVersion)
            bytes = bytes + RecordBytes(row == changed ? OtherThanDefault(setting) : setting.defaultValue);
    });
    return bytes;
}

// What a change of the setting announces.
std::vector<int32_t> Announced(int32_t property)
{
    // A row whose property is kNoProperty announces nothing; any other row announces exactly its
    // one code.
    return property == Options::kNoProperty ? std::vector<int32_t>{} : std::vector<int32_t>{property};
}

// The common start of records of schema 5 and later: mode, X-ray, jitter, edges, three colours.
Bytes RecordStart(int32_t mode, bool edgesAsInt)
{
    // The edge display was stored as a flag in older layouts and as an int in newer ones; the
    // schema 5 test passes false and the schema 13 test passes true, and both read as edge display
    // 1.
    return Int(mode) + Flag(false) + Flag(false) + (edgesAsInt ? Int(1) : Flag(true)) + Rgba(1, 2, 3) +
           Rgba(4, 5, 6) + Rgba(7, 8, 9);
}

}  // namespace

TEST_F(RenderingOptionsTest, NewOptionsHoldTheDefaultsAndStandForTheSystemColours)
{
    const Options options;
    EXPECT_EQ(options.GetRenderingMode(), FaceStyle::kShaded);
    EXPECT_TRUE(options.GetTexturesShown());
    EXPECT_EQ(options.GetEdgeDisplay(), 1);
    EXPECT_EQ(options.GetSectionDisplay(), 3);
    EXPECT_EQ(options.GetSectionCutWidth(), 4);
    EXPECT_TRUE(options.GetAxesShown());
    EXPECT_FALSE(options.GetGuidesShown());
    EXPECT_DOUBLE_EQ(options.GetPhotoInFrontOpacity(), 0.8);
    // The soft-edge limit is held in radians: 20 degrees is 20·π/180, about 0.349.
    EXPECT_DOUBLE_EQ(options.GetSoftEdgeLimit(), 20 * std::numbers::pi / 180);
    EXPECT_EQ(options.GetSelectedColor(), CColor(255, 255, 0, 255));
    EXPECT_EQ(options.GetCameraBarColor(), CColor(0, 0, 0, 127));
    EXPECT_EQ(options.GetEntityType(), kEntityRenderingOptions);
    EXPECT_EQ(options.GetOwner(), nullptr);

    // Nothing is stored for the background, so the colour getters below answer with the pinned
    // system colours instead.
    EXPECT_EQ(options.GetStoredBackgroundColor(), kNoColor);
    EXPECT_EQ(options.GetBackgroundColor(), FixedSystemColors::kWindow);
    EXPECT_EQ(options.GetEdgeColor(), FixedSystemColors::kWindowText);
    EXPECT_EQ(options.GetFogColor(), FixedSystemColors::kWindow);
    EXPECT_EQ(options.GetFogColorOrBackground(), FixedSystemColors::kWindow);
}

TEST_F(RenderingOptionsTest, TheHorizonIsAQuarterOfTheSkyOverWhiteUntilItHasAColourOfItsOwn)
{
    EXPECT_EQ(owned.GetHorizonColor(), CColor(226, 232, 255, 255));
    // With a fully transparent black sky, each channel, alpha included, is three quarters of 255
    // plus a quarter of 0: 191.25, which becomes 191.
    owned.SetSkyColor(CColor(0, 0, 0, 0));
    EXPECT_EQ(owned.GetHorizonColor(), CColor(191, 191, 191, 191));
    owned.SetHorizonColor(CColor(1, 2, 3, 4));
    EXPECT_EQ(owned.GetHorizonColor(), CColor(1, 2, 3, 4));
    // Setting kNoColor drops the horizon's own colour, and the derived value comes back.
    owned.SetHorizonColor(kNoColor);
    EXPECT_EQ(owned.GetHorizonColor(), CColor(191, 191, 191, 191));
}

TEST_F(RenderingOptionsTest, TheFogUsesItsOwnColourOnlyWhenItDoesNotUseTheBackground)
{
    // The fog uses the background by default, so GetFogColor follows the background.
    owned.SetBackgroundColor(CColor(9, 9, 9));
    EXPECT_EQ(owned.GetFogColor(), CColor(9, 9, 9));
    // Storing a fog colour does not change GetFogColor while the background is used; only
    // GetFogColorOrBackground returns the stored colour.
    owned.SetFogColor(CColor(50, 60, 70));
    EXPECT_EQ(owned.GetFogColor(), CColor(9, 9, 9));
    EXPECT_EQ(owned.GetFogColorOrBackground(), CColor(50, 60, 70));
}

TEST_F(RenderingOptionsTest, EdgesByAxisTakeTheAxisColoursAndOtherKindsTheEdgeColour)
{
    owned.SetEdgeColor(CColor(40, 50, 60));
    const struct {
        int kind;
        CColor color;
    } cases[] = {{1, CColor(255, 0, 0)},   {2, CColor(0, 255, 0)},   {3, CColor(0, 0, 255)},
                 {7, CColor(255, 0, 255)}, {8, CColor(255, 0, 255)}, {5, CColor(40, 50, 60)},
                 {0, CColor(40, 50, 60)}};
    for (const auto& c : cases)
        EXPECT_EQ(owned.GetAxisColor(c.kind), c.color) << c.kind;
}

TEST_F(RenderingOptionsTest, EdgeEffectsAndPlainEdgesFollowTheirSettings)
{
    Options options;
    // By default only the profiles effect is present; edge kind 1 adds the stroke-edges effect.
    EXPECT_TRUE(options.HasEdgeEffects(Options::kProfilesEffect));
    EXPECT_FALSE(options.HasEdgeEffects(Options::kJitterEffect | Options::kStrokeEdgesEffect));
    options.SetEdgeKind(1);
    EXPECT_TRUE(options.HasEdgeEffects(Options::kStrokeEdgesEffect));

    // Hidden-line drawing keeps plain edges even with the edges switched off.
    const struct {
        int32_t mode;
        int32_t edges;
        int32_t kind;
        bool plain;
    } cases[] = {{2, 1, 0, true},  {2, 0, 0, false}, {1, 0, 0, true},
                 {0, 1, 0, false}, {2, 1, 1, false}, {5, 2, 0, true}};
    for (const auto& c : cases) {
        Options o;
        o.SetRenderingMode(c.mode);
        o.SetEdgeDisplay(c.edges);
        o.SetEdgeKind(c.kind);
        EXPECT_EQ(o.DrawsPlainEdgesWithFaces(), c.plain) << c.mode << " " << c.edges << " " << c.kind;
    }
}

TEST_F(RenderingOptionsTest, TheModelsOptionsAnnounceEachChangeOnceAndEqualValuesChangeNothing)
{
    // The second SetJitter with the same value posts nothing, so 6 appears only once.
    owned.SetJitter(true);
    owned.SetJitter(true);
    // 0.7505 counts as equal to the current fade and posts nothing; only 0.6 posts 27, and 0.6 is
    // the value kept.
    owned.SetInactiveFade(0.7505);
    owned.SetInactiveFade(0.6);
    owned.SetFogStart(10);
    owned.SetFogEnd(20);
    owned.SetFrontFaceColor(CColor(1, 1, 1));
    owned.SetBackFaceColor(CColor(2, 2, 2));
    owned.SetAxesShown(false);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{6, 27, 23, 23, 36, 36, 35}));
    // Each post carries the options object itself as its sender.
    EXPECT_EQ(posts.posts.front().object, &owned);
    EXPECT_DOUBLE_EQ(owned.GetInactiveFade(), 0.6);
}

TEST_F(RenderingOptionsTest, SettingsWithoutOwnerNeverAnnounce)
{
    Options scene;
    scene.SetRenderingMode(0);
    scene.SetSkyColor(CColor(1, 2, 3));
    scene.SetDisplayGuides(true);
    scene.ToggleSectionDisplay(3);
    // Even Assign, which otherwise ends with a post for property 0, stays silent on an object with
    // no owner.
    scene.Assign(owned);
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(RenderingOptionsTest, WireframeAndHiddenLineTurnTheEdgesOnFirst)
{
    owned.SetEdgeDisplay(0);
    // The posts from turning the edges off are cleared, so only the mode switch is counted.
    posts.posts.clear();
    owned.SetRenderingMode(FaceStyle::kWireframe);
    // Switching to wireframe turns the edges back on and posts edge display (4) before rendering
    // mode (1).
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(owned.GetEdgeDisplay(), 1);
    owned.SetRenderingMode(FaceStyle::kShaded);
    // Leaving wireframe keeps the edges on; only the mode change (1) is posted.
    EXPECT_EQ(owned.GetEdgeDisplay(), 1);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{4, 1, 1}));
}

TEST_F(RenderingOptionsTest, WireframeKeepsItsEdges)
{
    owned.SetRenderingMode(FaceStyle::kWireframe);
    posts.posts.clear();
    // In wireframe a request to hide the edges is ignored and posts nothing, while another visible
    // edge display, such as 2, is still accepted.
    owned.SetEdgeDisplay(0);
    EXPECT_EQ(owned.GetEdgeDisplay(), 1);
    EXPECT_TRUE(posts.posts.empty());
    owned.SetEdgeDisplay(2);
    EXPECT_EQ(owned.GetEdgeDisplay(), 2);
}

TEST_F(RenderingOptionsTest, TheSectionCutWidthIsClampedAfterTheComparison)
{
    const struct {
        int32_t before;
        int32_t set;
        int32_t stored;
        bool announced;
    } cases[] = {{4, 0, 1, true}, {20, 25, 20, true}, {4, 4, 4, false}, {4, 7, 7, true}, {1, -3, 1, true}};
    for (const auto& c : cases) {
        Options options;
        // This runs before the owner is set, so preparing the starting width posts nothing.
        options.SetSectionCutWidth(c.before);
        options.SetOwner(&model);
        posts.posts.clear();
        options.SetSectionCutWidth(c.set);
        EXPECT_EQ(options.GetSectionCutWidth(), c.stored) << c.set;
        EXPECT_EQ(posts.Codes(), c.announced ? std::vector<int32_t>{43} : std::vector<int32_t>{}) << c.set;
    }
}

TEST_F(RenderingOptionsTest, TogglingTheSectionDisplayFlipsOnlyPlanesAndCuts)
{
    // From the default of 3, toggling the cuts bit leaves only the planes; the 0x10 bit has no
    // effect.
    owned.ToggleSectionDisplay(Options::kSectionCutsShown | 0x10);
    EXPECT_EQ(owned.GetSectionDisplay(), Options::kSectionPlanesShown);
    // Toggling only the 0x10 bit changes nothing and posts nothing, so only one 25 is posted.
    owned.ToggleSectionDisplay(0x10);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{25}));
}

TEST_F(RenderingOptionsTest, AssignAnnouncesEveryChangedPropertyInItsOrderThenAny)
{
    owned.SetEdgeDisplay(0);
    Options scene;
    scene.SetRenderingMode(FaceStyle::kHiddenLine);
    scene.SetXRay(true);
    scene.SetSkyColor(CColor(1, 2, 3));
    scene.SetDisplayGuides(true);
    scene.SetSectionCutWidth(7);
    scene.SetInactiveFade(0.3);
    scene.SetHideInactive(true);
    scene.SetFogStart(10);
    scene.SetFogEnd(20);
    scene.SetFrontFaceColor(CColor(9, 9, 9));
    scene.SetBackFaceColor(CColor(8, 8, 8));
    scene.SetHorizonColor(CColor(5, 5, 5));
    scene.SetShowViewName(false);
    scene.SetCameraBarColor(CColor(7, 7, 7));
    posts.posts.clear();

    owned.Assign(scene);
    // Assign posts each changed property in a fixed order and ends with 0; the wireframe-style
    // edge rule puts edge display (4) before the mode (1) again.
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{4, 1, 38, 36, 36, 23, 23, 45, 27, 27, 43, 44, 0}));
    EXPECT_EQ(owned.GetStoredHorizonColor(), CColor(5, 5, 5));
    EXPECT_FALSE(owned.GetShowViewName());
    // The camera bar colour is not taken over by Assign, while the horizon colour and the
    // view-name switch are.
    EXPECT_EQ(owned.GetCameraBarColor(), CColor(0, 0, 0, 127));

    posts.posts.clear();
    owned.Assign(scene);
    // When nothing differs, Assign still posts 0, and only 0.
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{0}));
}

TEST_F(RenderingOptionsTest, ACopyHasNoOwnerAndStartsWithoutCameraBarColour)
{
    owned.SetGroundTransparency(70);
    owned.SetDrawPass(DrawPass::kOpaqueFaces);
    posts.posts.clear();
    // CreateCopy posts nothing and returns a copy with no owner; the caller owns it, hence the
    // unique_ptr.
    const std::unique_ptr<Options> copy(static_cast<Options*>(owned.CreateCopy()));
    EXPECT_TRUE(posts.posts.empty());
    EXPECT_EQ(copy->GetOwner(), nullptr);
    EXPECT_EQ(copy->GetGroundTransparency(), 70);
    EXPECT_EQ(copy->GetDrawPass(), DrawPass::kOpaqueFaces);
    // The copy keeps settings such as the ground transparency and the draw pass, but its camera
    // bar and auxiliary colours are empty and it has no model.
    EXPECT_EQ(copy->GetCameraBarColor(), kNoColor);
    EXPECT_EQ(copy->GetAuxiliaryColor(), kNoColor);
    EXPECT_EQ(copy->GetModel(), nullptr);
}

TEST_F(RenderingOptionsTest, SwappingExchangesTheSettingsButNotTheOwnerOrTheFrameFields)
{
    Options other;
    other.SetRenderingMode(FaceStyle::kMonochrome);
    other.SetCameraBarColor(CColor(1, 1, 1, 1));
    other.SetShadowPass(ShadowPass::kLit);
    posts.posts.clear();
    // SwapContents exchanges the settings, the camera bar colour included, but each object keeps
    // its owner and its shadow pass, and the exchange posts nothing.
    owned.SwapContents(other);
    EXPECT_EQ(owned.GetRenderingMode(), FaceStyle::kMonochrome);
    EXPECT_EQ(owned.GetCameraBarColor(), CColor(1, 1, 1, 1));
    EXPECT_EQ(owned.GetShadowPass(), ShadowPass::kNone);
    EXPECT_EQ(other.GetShadowPass(), ShadowPass::kLit);
    EXPECT_EQ(other.GetRenderingMode(), FaceStyle::kShaded);
    EXPECT_EQ(owned.GetOwner(), &model);
    EXPECT_EQ(other.GetOwner(), nullptr);
    EXPECT_TRUE(posts.posts.empty());
}

// Records.

TEST_F(RenderingOptionsTest, TheNewestRecordCarriesEverySetting)
{
    const Bytes body =
        Int(5) + Flag(true) + Flag(false) + Flag(true) + Int(2) + Rgba(10, 11, 12) + Rgba(13, 14, 15) +
        Rgba(16, 17, 18) + Rgba(19, 20, 21) + Flag(true) + Flag(true) + Flag(true) + Flag(false) + Int(2) +
        Flag(true) + Int(11) + Flag(false) + Int(6) + Flag(true) + Int(7) + Flag(true) + Int(9) + Flag(true) +
        Flag(true) + Int(1) + Rgba(22, 23, 24) + Rgba(25, 26, 27) + LittleEndian(0.25, 0.125) + Flag(true) +
        Flag(true) + Flag(true) + Rgba(28, 29, 30) + Flag(false) + LittleEndian(100.0, 200.0) + Int(2) +
        Int(1) + Flag(false) + Flag(false) + Flag(false) + Flag(true) + Rgba(31, 32, 33) + Rgba(34, 35, 36) +
        Rgba(37, 38, 39) + Flag(true) + Flag(true) + Flag(false) + Int(25) + Rgba(40, 41, 42) +
        Rgba(43, 44, 45) + Rgba(46, 47, 48) + Int(30) + Int(1) + Int(2) + Flag(false) + LittleEndian(0.5) +
        Flag(false) + Rgba(49, 50, 51) + Flag(false) + LittleEndian(0.3) + Flag(true) + Flag(false) +
        LittleEndian(0.6) + Flag(false) + LittleEndian(0.4);
    {
        ScopedSchemas schemas{{"CRenderingOptions", 36}};
        Options probe;
        // An unowned probe first shows that the body is exactly one schema 36 record, with no
        // bytes left over, before its values are checked.
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { probe.Serialize(ar); }), 0u);
    }
    const std::unique_ptr<Options> o = Read(body, 36);
    // Reading into an owned object posts nothing.
    EXPECT_TRUE(posts.posts.empty());
    EXPECT_EQ(o->GetRenderingMode(), FaceStyle::kMonochrome);
    EXPECT_TRUE(o->GetXRay());
    EXPECT_FALSE(o->GetTransparencyEnabled());
    EXPECT_TRUE(o->GetJitter());
    EXPECT_EQ(o->GetEdgeDisplay(), 2);
    EXPECT_EQ(o->GetBackgroundColor(), CColor(10, 11, 12));
    EXPECT_EQ(o->GetEdgeColor(), CColor(13, 14, 15));
    EXPECT_EQ(o->GetSelectedColor(), CColor(16, 17, 18));
    EXPECT_EQ(o->GetGuideColor(), CColor(19, 20, 21));
    EXPECT_TRUE(o->GetLegacyFlag());
    EXPECT_TRUE(o->GetComponentAxesShown());
    EXPECT_TRUE(o->IsColorByLayer());
    EXPECT_FALSE(o->GetTexturesShown());
    EXPECT_EQ(o->GetEdgeColorMode(), 2);
    EXPECT_TRUE(o->GetExtension());
    EXPECT_EQ(o->GetExtensionLength(), 11);
    EXPECT_FALSE(o->GetProfiles());
    EXPECT_EQ(o->GetProfileWidth(), 6);
    EXPECT_TRUE(o->GetDepthCue());
    EXPECT_EQ(o->GetDepthCueWidth(), 7);
    EXPECT_TRUE(o->GetEndpoints());
    EXPECT_EQ(o->GetEndpointLength(), 9);
    EXPECT_TRUE(o->GetEdgePresetEffect());
    EXPECT_TRUE(o->IsHiddenGeometryShown());
    EXPECT_EQ(o->GetFaceColorMode(), 1);
    EXPECT_EQ(o->GetFrontFaceColor(), CColor(22, 23, 24));
    EXPECT_EQ(o->GetBackFaceColor(), CColor(25, 26, 27));
    EXPECT_DOUBLE_EQ(o->GetInactiveFade(), 0.25);
    EXPECT_DOUBLE_EQ(o->GetInstanceFade(), 0.125);
    EXPECT_TRUE(o->GetHideInactive());
    EXPECT_TRUE(o->GetHideOtherInstances());
    EXPECT_TRUE(o->GetFogShown());
    EXPECT_FALSE(o->GetFogUsesBackground());
    EXPECT_EQ(o->GetFogColor(), CColor(28, 29, 30));
    EXPECT_DOUBLE_EQ(o->GetFogStart(), 100.0);
    EXPECT_DOUBLE_EQ(o->GetFogEnd(), 200.0);
    EXPECT_EQ(o->GetFogHint(), 2);
    EXPECT_EQ(o->GetEdgeKind(), 1);
    EXPECT_FALSE(o->GetAxesShown());
    EXPECT_FALSE(o->GetTextShown());
    EXPECT_FALSE(o->GetDimensionsShown());
    EXPECT_TRUE(o->GetGuidesShown());
    EXPECT_EQ(o->GetSkyColor(), CColor(31, 32, 33));
    EXPECT_EQ(o->GetHorizonColor(), CColor(34, 35, 36));
    EXPECT_EQ(o->GetGroundColor(), CColor(37, 38, 39));
    EXPECT_TRUE(o->GetSkyShown());
    EXPECT_TRUE(o->GetGroundShown());
    EXPECT_FALSE(o->GetGroundFromBelow());
    EXPECT_EQ(o->GetGroundTransparency(), 25);
    EXPECT_EQ(o->GetInactiveSectionColor(), CColor(40, 41, 42));
    EXPECT_EQ(o->GetActiveSectionColor(), CColor(43, 44, 45));
    EXPECT_EQ(o->GetSectionCutColor(), CColor(46, 47, 48));
    // The record stores 30, but the width is clamped to 20 on reading.
    EXPECT_EQ(o->GetSectionCutWidth(), 20);
    EXPECT_EQ(o->GetSectionDisplay(), 1);
    EXPECT_EQ(o->GetTransparencySort(), 2);
    EXPECT_FALSE(o->GetHideSoftEdges());
    EXPECT_DOUBLE_EQ(o->GetSoftEdgeLimit(), 0.5);
    EXPECT_FALSE(o->GetAverageNormals());
    EXPECT_EQ(o->GetLockedColor(), CColor(49, 50, 51));
    EXPECT_FALSE(o->GetWatermarksShown());
    EXPECT_DOUBLE_EQ(o->GetXRayOpacity(), 0.3);
    EXPECT_TRUE(o->GetBackEdges());
    EXPECT_FALSE(o->GetPhotoBehindShown());
    EXPECT_DOUBLE_EQ(o->GetPhotoBehindOpacity(), 0.6);
    EXPECT_FALSE(o->GetPhotoInFrontShown());
    EXPECT_DOUBLE_EQ(o->GetPhotoInFrontOpacity(), 0.4);
}

TEST_F(RenderingOptionsTest, TheDefaultRecordReadsAsNewOptions)
{
    const std::unique_ptr<Options> read = Read(DefaultRenderingOptionsRecord(), 36);
    const Options fresh;
    Options copy(*read);
    // Assigning the fresh defaults to the copy of what was read changes nothing.
    copy.SetOwner(&model);
    posts.posts.clear();
    copy.Assign(fresh);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{0}));
    // These three fields have no property of their own to announce, so they are compared directly.
    EXPECT_EQ(read->GetLegacyFlag(), fresh.GetLegacyFlag());
    EXPECT_EQ(read->GetStoredHorizonColor(), fresh.GetStoredHorizonColor());
    EXPECT_EQ(read->GetAverageNormals(), fresh.GetAverageNormals());
}

TEST_F(RenderingOptionsTest, SchemaFiveTurnsTheLegacyTexturedModeIntoShadedWithTextures)
{
    Options options;
    // Textures are switched off first, so reading the legacy mode must be what turns them back on.
    options.SetTexturesShown(false);
    // Mode, X-ray, jitter, edges as a flag, three colours, legacy flag, component axes, colour by layer.
    const Bytes body =
        RecordStart(FaceStyle::kLegacyShadedWithTextures, false) + Flag(true) + Flag(true) + Flag(false);
    {
        ScopedSchemas schemas{{"CRenderingOptions", 5}};
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { options.Serialize(ar); }), 0u);
    }
    // The legacy textured mode reads as shaded with textures shown, and the edge flag reads as
    // edge display 1.
    EXPECT_EQ(options.GetRenderingMode(), FaceStyle::kShaded);
    EXPECT_TRUE(options.GetTexturesShown());
    EXPECT_EQ(options.GetEdgeDisplay(), 1);
    EXPECT_EQ(options.GetStoredBackgroundColor(), CColor(1, 2, 3));
    EXPECT_TRUE(options.GetComponentAxesShown());
    // Older records are read as hiding soft edges and averaging normals.
    EXPECT_TRUE(options.GetHideSoftEdges());
    EXPECT_TRUE(options.GetAverageNormals());
}

TEST_F(RenderingOptionsTest, SchemaThirteenLeavesWhatItsSkyAndGroundDoNotSay)
{
    // Up to schema 12: start, guide colour, legacy, axes, by layer, textures and colour mode,
    // edge effects, face colour mode, face colours, fades.
    const Bytes upToTwelve = RecordStart(2, true) + Rgba(9, 9, 9) + Flag(false) + Flag(false) + Flag(false) +
                             Flag(true) + Int(1) + Flag(false) + Int(8) + Flag(true) + Int(3) + Flag(false) +
                             Int(0) + Rgba(1, 1, 1) + Rgba(2, 2, 2) + LittleEndian(0.75, 0.5) + Flag(false) +
                             Flag(false);
    // A fully transparent sky colour leaves the current sky in place; then come the ground colour
    // and four ints: -1, 5, 0 and a ground transparency of 33.
    const Bytes body = upToTwelve + Rgba(0, 0, 0, 0) + Rgba(60, 70, 80) + Int(-1) + Int(5) + Int(0) + Int(33);
    Options options;
    // The sky is shown before reading, and it is still shown after the -1 has been read.
    options.SetDrawSky(true);
    {
        ScopedSchemas schemas{{"CRenderingOptions", 13}};
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { options.Serialize(ar); }), 0u);
    }
    // The sky keeps its value from before the read, because the record's transparent sky says
    // nothing.
    EXPECT_EQ(options.GetSkyColor(), CColor(140, 165, 255));
    EXPECT_EQ(options.GetGroundColor(), CColor(60, 70, 80));
    EXPECT_TRUE(options.GetSkyShown());
    EXPECT_TRUE(options.GetGroundShown());
    EXPECT_FALSE(options.GetGroundFromBelow());
    EXPECT_EQ(options.GetGroundTransparency(), 33);
}

TEST_F(RenderingOptionsTest, SchemaEighteenStoresTheSortAsAFlag)
{
    // Schema 18: the transparency code replaces the X-ray flag; sky and ground of schema 14;
    // sections of schema 15; the sort flag.
    const Bytes body = Int(2) + Int(2) + Flag(false) + Int(1) + Rgba(1, 2, 3) + Rgba(4, 5, 6) +
                       Rgba(7, 8, 9) + Rgba(9, 9, 9) + Flag(false) + Flag(false) + Flag(false) + Flag(true) +
                       Int(1) + Flag(false) + Int(8) + Flag(true) + Int(3) + Flag(false) + Int(0) +
                       Rgba(1, 1, 1) + Rgba(2, 2, 2) + LittleEndian(0.75, 0.5) + Flag(false) + Flag(false) +
                       Rgba(3, 3, 3) + Rgba(4, 4, 4) + Flag(false) + Flag(false) + Flag(true) + Int(50) +
                       Rgba(5, 5, 5) + Rgba(6, 6, 6) + Rgba(7, 7, 7) + Int(0) + Int(2) + Flag(true);
    Options options;
    // The X-ray is on and transparency off before reading, so the transparency code of 2 must be
    // what turns X-ray off and transparency on.
    options.SetXRay(true);
    options.SetTransparencyEnabled(false);
    {
        ScopedSchemas schemas{{"CRenderingOptions", 18}};
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { options.Serialize(ar); }), 0u);
    }
    EXPECT_FALSE(options.GetXRay());
    EXPECT_TRUE(options.GetTransparencyEnabled());
    // The sort is stored as a flag in this layout; true reads as sort 1.
    EXPECT_EQ(options.GetTransparencySort(), 1);
    // The record's width of 0 is clamped up to 1.
    EXPECT_EQ(options.GetSectionCutWidth(), 1);
    EXPECT_EQ(options.GetSectionDisplay(), 2);
    EXPECT_EQ(options.GetStoredHorizonColor(), kNoColor);
    EXPECT_TRUE(options.GetHideSoftEdges());
    EXPECT_TRUE(options.GetAverageNormals());
}

TEST_F(RenderingOptionsTest, SchemaThirtyThreeEndsWithTheModelsMipmappingSwitch)
{
    // Up to its watermark flag a schema 33 record is the schema 36 one; the model's mipmapping
    // switch follows instead of the X-ray opacity and the photo settings.
    Bytes body = DefaultRenderingOptionsRecord();
    // This drops the 27 bytes of the newest record's tail: the X-ray opacity (8), back edges (1),
    // the photo-behind switch (1) and opacity (8), and the photo-in-front switch (1) and opacity
    // (8).
    constexpr size_t kTail = 8 + 1 + 1 + 8 + 1 + 8;
    ASSERT_GT(body.size(), kTail);
    body.erase(body.end() - kTail, body.end());
    // The model's mipmapping switch takes the place of the dropped tail, here set to false.
    body = body + Flag(false);
    ASSERT_TRUE(model.AreMipmapsEnabled());
    {
        ScopedSchemas schemas{{"CRenderingOptions", 33}};
        auto options = std::make_unique<Options>();
        options->SetOwner(&model);
        // The opacity is set to 0.9 before reading, to show that a schema 33 record leaves it
        // alone.
        options->SetXRayOpacity(0.9);
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { options->Serialize(ar); }), 0u);
        EXPECT_DOUBLE_EQ(options->GetXRayOpacity(), 0.9);
        EXPECT_TRUE(options->GetPhotoInFrontShown());
        EXPECT_TRUE(options->GetWatermarksShown());
    }
    // The record's last flag reaches the model, not the options object.
    EXPECT_FALSE(model.AreMipmapsEnabled());
}

TEST_F(RenderingOptionsTest, ACutRecordRaisesEndOfFileAndAnnouncesNothing)
{
    const Bytes body = DefaultRenderingOptionsRecord();
    // Records cut at 0 and 3 bytes, at half their length and one byte short all end the read
    // early.
    for (size_t length : {size_t{0}, size_t{3}, body.size() / 2, body.size() - 1}) {
        ScopedSchemas schemas{{"CRenderingOptions", 36}};
        Options options;
        options.SetOwner(&model);
        // Each cut keeps the first length bytes of the record.
        const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(
            ArchiveCause([&] { ReadFrom(EntityPart() + cut, [&](CArchive& ar) { options.Serialize(ar); }); }),
            CArchiveException::endOfFile)
            << length;
    }
    // Every read in the loop is owned, yet none of them posts anything, even partway through a
    // record.
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(RenderingOptionsTest, EverySchemaReadsBackWhatItsWriterStored)
{
    Options source;
    source.SetRenderingMode(FaceStyle::kHiddenLine);
    source.SetXRay(true);
    source.SetEdgeDisplay(2);
    source.SetSkyColor(CColor(1, 2, 3));
    source.SetGroundTransparency(12);
    source.SetSectionCutWidth(9);
    source.SetTransparencySort(1);
    source.SetLockedColor(CColor(4, 5, 6));
    source.SetBackEdges(true);
    // Each schema from 0 to 36 writes a record and reads it back; fields that a schema does not
    // store come back at their defaults.
    for (int32_t schema = 0; schema <= 36; ++schema) {
        ScopedSchemas schemas{{"CRenderingOptions", schema}};
        const Bytes bytes = WrittenBy([&](CArchive& ar) { source.Serialize(ar); });
        Options read;
        // A reader with no bytes left over shows that writer and reader agree on the layout of
        // this schema.
        EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { read.Serialize(ar); }), 0u) << schema;
        EXPECT_EQ(read.GetRenderingMode(), FaceStyle::kHiddenLine) << schema;
        EXPECT_EQ(read.GetXRay(), true) << schema;
        // Edge display 2 survives only from schema 9; before that it reads as 1.
        EXPECT_EQ(read.GetEdgeDisplay(), schema < 9 ? 1 : 2) << schema;
        EXPECT_EQ(read.GetSkyColor(), schema >= 13 ? CColor(1, 2, 3) : Options().GetSkyColor()) << schema;
        // The section cut width is stored from schema 15; before that it reads as the default of
        // 4.
        EXPECT_EQ(read.GetSectionCutWidth(), schema >= 15 ? 9 : 4) << schema;
        EXPECT_EQ(read.GetTransparencySort(), schema >= 18 ? 1 : 0) << schema;
        // The locked colour is stored from schema 27; before that it reads as the default red.
        EXPECT_EQ(read.GetLockedColor(), schema >= 27 ? CColor(4, 5, 6) : CColor(255, 0, 0)) << schema;
        EXPECT_EQ(read.GetBackEdges(), schema >= 36) << schema;
    }
}

// The table, row by row.

TEST_F(RenderingOptionsTest, TheTableLaysOutTheNewestRecordOfDefaults)
{
    // A table record of all defaults at schema 36 must match the default record byte for byte.
    EXPECT_EQ(TableRecord(36), DefaultRenderingOptionsRecord());
}

TEST_F(RenderingOptionsTest, EveryRowOfTheTableIsWiredToItsOwnFieldEverywhere)
{
    const int32_t schema = NewestSchema();
    // For each row, the checks below cover its default, its place in the record, its setter,
    // copies, Assign and exchange.
    ForEachSetting([&](const auto& setting, size_t row) {
        SCOPED_TRACE(setting.name);
        const auto other = OtherThanDefault(setting);
        // Calls the row's getter through its member pointer on any options object.
        const auto value = [&](const Options& options) { return (options.*setting.get)(); };
        EXPECT_EQ(value(Options()), setting.defaultValue);

        // The record: the row's bytes reach its field and no other, and are written back.
        const std::unique_ptr<Options> read = Read(TableRecord(schema, row), schema);
        // The changed bytes reach this row's field, and the loop below shows every other field
        // kept its default.
        EXPECT_EQ(value(*read), other);
        ForEachSetting([&](const auto& each, size_t index) {
            if (index != row) {
                EXPECT_EQ((read.get()->*each.get)(), each.defaultValue) << each.name;
            }
        });
        ScopedSchemas schemas{{"CRenderingOptions", schema}};
        // Writing the object back gives the same entity part and record that were read.
        EXPECT_EQ(WrittenBy([&](CArchive& ar) { read->Serialize(ar); }),
                  EntityPart() + TableRecord(schema, row));

        // The setter stores and announces the row's property once; the same value again is no change.
        if (setting.set) {
            Options options;
            options.SetOwner(&model);
            posts.posts.clear();
            (options.*setting.set)(other);
            EXPECT_EQ(value(options), other);
            // Setting the other value stores it and posts this row's property once, or nothing for
            // a row with no property.
            EXPECT_EQ(posts.Codes(), Announced(setting.property));
            posts.posts.clear();
            (options.*setting.set)(other);
            EXPECT_TRUE(posts.posts.empty());
        }

        // Copies carry it, Assign announces it before property 0, an exchange moves it.
        EXPECT_EQ(value(Options(*read)), other);
        Options assigned;
        assigned.SetOwner(&model);
        posts.posts.clear();
        assigned.Assign(*read);
        EXPECT_EQ(value(assigned), other);
        std::vector<int32_t> expected = Announced(setting.property);
        expected.push_back(Options::kAnyProperty);
        // Assign onto defaults posts the row's property, if it has one, followed by kAnyProperty.
        EXPECT_EQ(posts.Codes(), expected);
        Options exchanged;
        // The exchange moves the changed value into exchanged and leaves read holding the defaults
        // it received.
        exchanged.SwapContents(*read);
        EXPECT_EQ(value(exchanged), other);
        EXPECT_EQ(value(*read), setting.defaultValue);
    });
}

// The self-check.

TEST_F(RenderingOptionsTest, TheCheckReportsValuesOutOfRangeAndRepairsThemWhenAsked)
{
    // Checks are switched on only while this scope lives; without it, CheckValidity answers 0 and
    // changes nothing, as the next test shows.
    CValidityCheckScope checks;
    const auto damage = [](Options& o) {
        o.SetRenderingMode(9);
        o.SetEdgeColorMode(-1);
        o.SetFogStart(std::numeric_limits<double>::quiet_NaN());
        o.SetInactiveFade(1.5);
        o.SetTransparencySort(3);
        o.SetDisplayFog(true);
    };
    Options checked;
    damage(checked);
    // In check mode a damaged object answers 1 and its problems are reported, but none is marked
    // fixed and the damaged values stay as they were.
    EXPECT_EQ(checked.CheckValidity(kValidityCheck, nullptr), 1);
    const std::wstring report = GetValidityReport().GetString();
    EXPECT_NE(report.find(L"The rendering mode for CRenderingOptions ("), std::wstring::npos);
    EXPECT_NE(report.find(L"The fog density for"), std::wstring::npos);
    EXPECT_EQ(report.find(L"fixed"), std::wstring::npos);
    EXPECT_EQ(checked.GetRenderingMode(), 9);

    ClearValidityReport();
    Options fixed;
    damage(fixed);
    // In fix mode the answer is 0, and every damaged value is reset: mode to shaded, edge colour
    // mode to 1, fog start and end to -1, fog off, fade 0, sort 0.
    EXPECT_EQ(fixed.CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_EQ(fixed.GetRenderingMode(), FaceStyle::kShaded);
    EXPECT_EQ(fixed.GetEdgeColorMode(), 1);
    EXPECT_DOUBLE_EQ(fixed.GetFogStart(), -1.0);
    EXPECT_DOUBLE_EQ(fixed.GetFogEnd(), -1.0);
    EXPECT_FALSE(fixed.GetFogShown());
    EXPECT_DOUBLE_EQ(fixed.GetInactiveFade(), 0.0);
    EXPECT_EQ(fixed.GetTransparencySort(), 0);
    // Each repaired problem is reported on a line ending in " - fixed".
    EXPECT_NE(std::wstring(GetValidityReport().GetString()).find(L" - fixed\n"), std::wstring::npos);

    ClearValidityReport();
    Options ignoring;
    damage(ignoring);
    // Checking while ignoring ids answers 0 and records no problems for the same damage.
    EXPECT_EQ(ignoring.CheckValidity(kValidityCheckIgnoringIds, nullptr), 0);
    EXPECT_FALSE(HasValidityProblems());
}

TEST_F(RenderingOptionsTest, TheCheckAnswersNothingWhileChecksAreOff)
{
    Options options;
    options.SetRenderingMode(42);
    // With no check scope active, even fix mode leaves an out-of-range mode of 42 as it is.
    EXPECT_EQ(options.CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_EQ(options.GetRenderingMode(), 42);
}

TEST_F(RenderingOptionsTest, TheModelReachesItsOptionsThroughTheDatabaseInterface)
{
    // Goes through the IRenderingOptions interface: the change reaches the object, posts 35 once,
    // and colours still fall back to the system colours.
    IRenderingOptions& options = owned;
    options.SetAxesShown(false);
    EXPECT_FALSE(owned.GetAxesShown());
    EXPECT_EQ(options.GetEdgeColor(), FixedSystemColors::kWindowText);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{35}));
    // The model reported is the owner set in the fixture's constructor.
    EXPECT_EQ(owned.GetModel(), &model);
}
