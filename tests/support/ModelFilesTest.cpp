// Whole model files: the head and tail against bytes written out by hand from the file layout,
// and every sub-record read back by the program's own class, which must take exactly its bytes.
#include "tests/support/ModelFiles.h"
#include "tests/support/TexturedTerrain.h"
#include "tests/support/VersionMaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "components/Component.h"
#include "components/DimensionStyle.h"
#include "components/TextStyle.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/CurrentModel.h"
#include "database/FontManager.h"
#include "database/LayerManager.h"
#include "database/MaterialManager.h"
#include "database/OptionsManager.h"
#include "database/UndoManager.h"
#include "database/VersionMap.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/WatermarkManager.h"
#include "settings/ZephyronPage.h"
#include "settings/ZphCS.h"
#include "settings/ZphStyleManager.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"

namespace {

// Builds a string as the file stores it: three marker bytes, a one-byte character count, then
// UTF-16LE code units. For example, u"Zephyron Model" gives a count of 14 followed by 28 text
// bytes. The count is a single byte, so only texts of up to 255 characters fit.
Bytes Utf16String(std::u16string_view text)
{
    return Bytes{0xFF, 0xFE, 0xFF, static_cast<uint8_t>(text.size())} + Utf16Le(text);
}

// Returns the first count bytes, or the whole input when it is shorter, so a short file shows up
// as a mismatch in EXPECT_EQ instead of a read past the end.
Bytes Head(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// Returns the last count bytes, clamped to the input's size in the same way as Head.
Bytes Tail(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(std::min(count, bytes.size())), bytes.end());
}

const Bytes kGuid{0x5A, 0x50, 0x48, 0x01, 0x02, 0x03, 0x04, 0x05,
                  0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
const Bytes kCreationTime{0x00, 0x3B, 0x3D, 0x4B};  // 2010-01-01 00:00 UTC

TEST(WholeModel, WritesTheHeadOfANewestFile)
{
    WholeModel model;
    // A map holding only the model class, so the expected bytes list a single entry before the end
    // marker.
    model.versionMap = {{"CZephyronModel", 22}};

    // After the GUID and the empty string come MFC's new-class tag 0xFFFF, schema 0 and the name
    // length 11 of CVersionMap. The two values {1, 1200} are little-endian, 1200 being 0x04B0.
    const Bytes expected = Utf16String(u"Zephyron Model") + Utf16String(u"{8.0.3669}") + kGuid +
                           Utf16String(u"") + kCreationTime + Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00} +
                           Ascii("CVersionMap") + Utf16String(u"CZephyronModel") + Bytes{22, 0, 0, 0} +
                           Utf16String(u"End-Of-Version-Map") + Bytes{0, 0, 0, 0} +
                           // The two values, the stored value, no thumbnail, the thumbnail flag.
                           Bytes{1, 0, 0, 0, 0xB0, 0x04, 0, 0} + Bytes{0, 0, 0, 0} + Bytes{0, 0} + Bytes{1};
    const Bytes bytes = model.Write();
    EXPECT_EQ(Head(bytes, expected.size()), expected);
}

TEST(WholeModel, WritesTheGuidFromVersionValue1046On)
{
    struct Case {
        int32_t build;
        bool guid;
    };
    // Builds 45 and 46 sit on either side of the first version whose head carries the GUID and the
    // empty string after it.
    for (const Case c : {Case{45, false}, Case{46, true}}) {
        SCOPED_TRACE(c.build);
        WholeModel model(0);
        model.header.major = 0;
        model.header.minor = 1;
        model.header.build = c.build;
        Bytes expected = Utf16String(u"Zephyron Model") + Utf16String(c.guid ? u"{0.1.46}" : u"{0.1.45}");
        if (c.guid)
            expected = expected + kGuid + Utf16String(u"");
        // In both versions the creation time is followed by 0xFF, 0xFF, which starts the next
        // record.
        expected = expected + kCreationTime + Bytes{0xFF, 0xFF};
        EXPECT_EQ(Head(model.Write(), expected.size()), expected);
    }
}

TEST(WholeModel, AFileOlderThanTheMapHoldsOnlyCameraVerticesAndElements)
{
    WholeModel model(0);
    // A header text other than the default shows that the first string comes from header.text.
    model.header.text = L"Plumora page";
    model.header.major = 0;
    model.header.minor = 1;
    model.header.build = 21;

    // The camera written in place: eleven doubles, a one-byte flag, then five more doubles.
    const Bytes camera = LittleEndian(0.0, 0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 0.1, 2.0) + Bytes{1} +
                         LittleEndian(30.0, 1.0, 0.0, 0.0, 0.0);
    // The two zero counts after the camera are the empty loose-vertex and root-element lists.
    // Comparing the whole file shows that nothing else is written at build 21.
    const Bytes expected = Utf16String(u"Plumora page") + Utf16String(u"{0.1.21}") + kCreationTime + camera +
                           Bytes{0, 0, 0, 0} + Bytes{0, 0, 0, 0};
    EXPECT_EQ(model.Write(), expected);
}

TEST(WholeModel, EndsWithTheTrailingFieldsOfItsSchema)
{
    struct Case {
        int32_t f;
        Bytes tail;
    };
    // The watermark manager (no attributes, no watermarks), then what follows it.
    const Bytes watermarks{0, 0, 0, 0, 0, 0};
    // Going down from 22 to 18 the tail loses fields: 7 is the trailing value, the lone 0 is the
    // trailing byte or the mipmap flag, and schema 18 ends at the watermark manager.
    const Case cases[] = {
        {22, watermarks + Bytes{7, 0, 0, 0} + Bytes{0}},
        {21, watermarks + Bytes{7, 0, 0, 0}},
        {20, watermarks + Bytes{7, 0, 0, 0}},
        {19, watermarks + Bytes{0}},
        {18, watermarks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        WholeModel model(c.f);
        // Each trailing field is set away from its default so that any field written shows up in
        // the tail: 7 against 0, byte 0 against 1, and false against true.
        model.trailingValue = 7;
        model.trailingByte = 0;
        model.mipmaps = false;
        EXPECT_EQ(Tail(model.Write(), c.tail.size()), c.tail);
    }
}

TEST(WholeModel, OlderFormatsTakeTheSchemasOfTheirRegistry)
{
    // Each lookup builds its own model, since the map is fixed by the schema given to the
    // constructor.
    auto schemaOf = [](int32_t f, std::string_view name) {
        WholeModel model(f);
        return model.Schema(name);
    };
    EXPECT_EQ(schemaOf(22, "CRenderingOptions"), 36);
    EXPECT_EQ(schemaOf(18, "CRenderingOptions"), 32);
    // The model class sits at f itself, whatever number its registry gives it.
    EXPECT_EQ(schemaOf(18, "CZephyronModel"), 18);
    EXPECT_EQ(schemaOf(14, "CRenderingOptions"), 28);
    // The format of model schema 12 had no style manager: files that carry one take the next.
    EXPECT_EQ(schemaOf(14, "CZphStyleManager"), 2);
    // Below 10 the oldest registry supplies the schemas, as it does here for 8.
    EXPECT_EQ(schemaOf(8, "CEntity"), 2);
    EXPECT_EQ(schemaOf(11, "CCamera"), 4);
    EXPECT_EQ(schemaOf(5, "CZephyronModel"), 5);
}

TEST(WholeModel, WritesTheNewestRenderingOptionsAtTheirDefaults)
{
    WholeModel model;
    // WriteField writes the field whatever its condition. The stream holds a null object reference
    // followed by the default record.
    const Bytes bytes = WrittenBy([&](CArchive& ar) { model.WriteField(ar, ModelField::RenderingOptions); });
    EXPECT_EQ(bytes, NullReference() + DefaultRenderingOptionsRecord());
}

// Reads one field of a model of schema f through the program's class, with the model's map
// installed and a current model that keeps what reading drops.
class SubRecordTest : public ::testing::TestWithParam<int32_t> {
protected:
    // The map is installed before the test body runs, so the program's classes look up the same
    // schemas the writer used. model is declared first, so it is built from GetParam before the
    // other members.
    SubRecordTest() : model(GetParam()) { InstallVersionMap(model.versionMap); }
    // Clears the installed map so that it does not reach later tests.
    ~SubRecordTest() override { SetCurrentVersionMap(nullptr); }

    // The bytes the reader leaves of the field.
    uint64_t LeftAfterReading(ModelField field, const std::function<void(CArchive&)>& read)
    {
        // Writes one field on its own. A reader that takes more or fewer bytes than this leaves a
        // nonzero count.
        const Bytes bytes = WrittenBy([&](CArchive& ar) { model.WriteField(ar, field); });
        return BytesLeftAfter(bytes, read);
    }

    WholeModel model;
    CZephyronModel context;
    // Declared after context, so this scope is destroyed first and never refers to a model that is
    // already gone.
    CCurrentModelScope current{&context};
    CSuspendUndo unrecorded;
};

TEST_P(SubRecordTest, SettingsRecordsReadBackWhole)
{
    CComponentBehavior behavior;
    EXPECT_EQ(LeftAfterReading(ModelField::ComponentBehavior, [&](CArchive& ar) { behavior.Serialize(ar); }),
              0u);
    std::unique_ptr<COptionsManager> options = CreateOptionsManager();
    // Two providers with no whole-number options, so the manager reads more than an empty list.
    model.optionProviders = {L"UnitsOptions", L"PageOptions"};
    EXPECT_EQ(LeftAfterReading(ModelField::Options, [&](CArchive& ar) { options->Serialize(ar); }), 0u);
    CCamera camera;
    // Up to model schema 10 the camera is written inline, and the reader is told so through the
    // second argument.
    EXPECT_EQ(LeftAfterReading(ModelField::Camera,
                               [&](CArchive& ar) { camera.ReadEmbedded(ar, model.ModelSchema() <= 10); }),
              0u);
    CRenderingOptions renderingOptions;
    EXPECT_EQ(
        LeftAfterReading(ModelField::RenderingOptions, [&](CArchive& ar) { renderingOptions.Serialize(ar); }),
        0u);
    CShadowInfo shadows;
    EXPECT_EQ(LeftAfterReading(ModelField::ShadowInfo, [&](CArchive& ar) { shadows.Serialize(ar); }), 0u);
    CZphCS axes;
    // A nonzero origin: checking y afterwards shows the values were read rather than left at their
    // defaults.
    model.axes.origin = {1, 2, 3};
    EXPECT_EQ(LeftAfterReading(ModelField::DrawingAxes, [&](CArchive& ar) { axes.Serialize(ar); }), 0u);
    EXPECT_EQ(axes.GetOrigin().y, 2.0);
}

TEST_P(SubRecordTest, ScenesReadBackWithTheirCameras)
{
    SceneFields front;
    front.page.name = "Front";
    // Flag 0x01 asks for the camera to be written. plain leaves its flags at their default.
    front.page.flags = 0x01;
    front.camera.eye = {0, -100, 50};
    SceneFields plain;
    plain.page.name = "Plain";
    model.scenes = {&model.Scene(front), &model.Scene(plain)};
    model.selectedScene = model.scenes.front();
    CPageList list(&context);
    // From model schema 12 on, scenes are a page list. Before that they are a count followed by
    // page objects, which the lambda below reads one by one.
    const ModelField field = model.ModelSchema() >= 12 ? ModelField::SceneList : ModelField::OlderScenes;
    EXPECT_EQ(LeftAfterReading(field,
                               [&](CArchive& ar) {
                                   if (field == ModelField::SceneList) {
                                       list.Serialize(ar);
                                       return;
                                   }
                                   int32_t count = 0;
                                   ar >> count;
                                   for (int32_t i = 0; i < count; ++i)
                                       list.InsertPage(dynamic_cast<CZephyronPage*>(ar.ReadObject(nullptr)),
                                                       -1);
                               }),
              0u);
    // Both pages arrive in the written order, with Front first.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetPageAt(0)->GetName(), CString(L"Front"));
}

TEST_P(SubRecordTest, StyleAndManagerRecordsReadBackWhole)
{
    CDimensionStyle dimensionStyle(&context);
    EXPECT_EQ(
        LeftAfterReading(ModelField::DimensionStyle, [&](CArchive& ar) { dimensionStyle.Serialize(ar); }),
        0u);
    auto& font = model.Texts().Font(L"Arial", 12);
    model.fonts = {&font};
    model.textStyle.font = &font;
    CFontManager fonts;
    // Font manager before text style in one stream. CArchive writes the font record in full at its
    // first reference and as a back reference at the second, so the reader must meet them in the
    // same order.
    const Bytes bytes = WrittenBy([&](CArchive& ar) {
        model.WriteField(ar, ModelField::FontManager);
        model.WriteField(ar, ModelField::TextStyle);
    });
    CTextStyle textStyle(&context);
    EXPECT_EQ(BytesLeftAfter(bytes,
                             [&](CArchive& ar) {
                                 fonts.Serialize(ar);
                                 textStyle.Serialize(ar);
                             }),
              0u);
    EXPECT_EQ(fonts.GetCount(), 1);
    // A non-null font shows that the text style's reference resolved to the record the manager
    // read.
    EXPECT_NE(textStyle.GetFont(), nullptr);
    CWatermarkManager watermarks(&context);
    EXPECT_EQ(LeftAfterReading(ModelField::Watermarks, [&](CArchive& ar) { watermarks.Serialize(ar); }), 0u);
    CZphStyleManager styles;
    EXPECT_EQ(LeftAfterReading(ModelField::Styles, [&](CArchive& ar) { styles.Serialize(ar); }), 0u);
}

TEST_P(SubRecordTest, TheRootComponentReadsBackWithItsMaterialsAndLayers)
{
    // The root lists its managers only from component schema 9 on, so older formats skip this
    // test.
    if (model.Schema("CComponent") < 9)
        GTEST_SKIP();
    // A 2 by 2 bitmap for the material's texture, with pixels given from the top row down.
    const Bytes image =
        BitmapFile(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}});
    TextureFields texture;
    texture.image = &model.Image(image);
    auto& brick = model.Material({.name = L"Brick", .color = {150, 60, 40, 255}, .texture = texture});
    model.materials = {&brick};
    // Layer({}) is Layer0 with every default, and as the first entry it becomes the current layer.
    model.layers = {&model.Layer({}), &model.Layer({.name = L"Roof"})};
    CComponent root;
    EXPECT_EQ(LeftAfterReading(ModelField::RootComponent, [&](CArchive& ar) { root.Serialize(ar); }), 0u);
    // One material and two layers show that both managers were read with the root.
    EXPECT_EQ(root.GetMaterialManager()->GetCount(), 1);
    EXPECT_EQ(root.GetLayerManager()->GetCount(), 2);
}

// Schemas on both sides of 12 and 10, where the scene and camera forms change, plus 8, which is
// below 10 and so takes the oldest registry.
INSTANTIATE_TEST_SUITE_P(ModelSchemas, SubRecordTest, ::testing::Values(22, 18, 14, 12, 10, 8));

// The model reads the file with status 0 and leaves nothing of it.
void ExpectReadWhole(const Bytes& bytes)
{
    CZephyronModel model;
    EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { model.Serialize(ar); }), 0u);
    EXPECT_EQ(model.GetStatus(), 0);
}

TEST(WholeModel, EveryModelSchemaReadsWhole)
{
    // Every format from 0 to 22 with all fields at their defaults; SCOPED_TRACE names the schema
    // that fails.
    for (int32_t f = 0; f <= 22; ++f) {
        SCOPED_TRACE(f);
        WholeModel model(f);
        ExpectReadWhole(model.Write());
    }
}

TEST(WholeModel, TheExampleModelsReadWhole)
{
    // The examples come from the source tree named by ZPH_SOURCE_DIR. Without it the test fails
    // rather than skipping.
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"house.zph", "textured-box.zph", "annotations.zph"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(source) + "/examples/" + name, std::ios::binary);
        ASSERT_TRUE(in);
        // Reads the whole example file to the end of the stream as bytes.
        ExpectReadWhole(Bytes(std::istreambuf_iterator<char>(in), {}));
    }
}

// The terrain reads whole: every face textured with its own placement, edges soft and smooth
// inside and hard on the border.
TEST(TexturedTerrain, ReadsWithEveryFacePlacedAndSoftSmoothEdgesInside)
{
    WholeModel file;
    // 4 columns by 3 rows of cells with two triangles each gives 24 faces.
    const TexturedTerrain terrain(file, {.columns = 4, .rows = 3});
    CZephyronModel model;
    EXPECT_EQ(BytesLeftAfter(file.Write(), [&](CArchive& ar) { model.Serialize(ar); }), 0u);
    ASSERT_EQ(model.GetStatus(), 0);
    ASSERT_EQ(terrain.Triangles(), 24u);
    size_t faces = 0, hard = 0, softSmooth = 0;
    // The face count so far picks the placement each face is compared with, so the root must hold
    // faces in the order the terrain made them.
    for (int i = 0; i < model.GetRoot()->GetCount(); ++i) {
        CEntity* entity = model.GetRoot()->GetAt(i);
        if (auto* face = dynamic_cast<CFace*>(entity)) {
            const CFaceTextureCoords* coords = GetFaceTextureCoords(face);
            ASSERT_NE(coords, nullptr) << "face " << faces;
            EXPECT_NEAR(coords->GetFrontSide().mapping.m[6], TexturedTerrain::Placement(faces)[6], 1e-12);
            EXPECT_NEAR(coords->GetFrontSide().mapping.m[1], TexturedTerrain::Placement(faces)[1], 1e-12);
            EXPECT_NE(face->GetMaterial(), nullptr);
            ++faces;
        } else if (auto* edge = dynamic_cast<CEdge*>(entity)) {
            // Edges that are soft but not smooth, or the reverse, fall into neither count.
            if (edge->IsSoft() && edge->IsSmooth())
                ++softSmooth;
            else if (!edge->IsSoft() && !edge->IsSmooth())
                ++hard;
        }
    }
    EXPECT_EQ(faces, 24u);
    EXPECT_EQ(hard, 14u) << "the border: 2 x 4 + 2 x 3";
    // Inside: 4 x 2 across, 5 x 3 - 6 up, 12 diagonals.
    EXPECT_EQ(softSmooth, 8u + 9u + 12u);
}

}  // namespace
