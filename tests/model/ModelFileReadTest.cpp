// Reading whole model files into the model: what tells a model file from any other file, files
// that need a newer program, the fields that old and new schemas carry, the repairs after
// reading, the file-open preview, LoadFromFile, and damaged files, which end cleanly with every
// process-wide state of reading put back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "components/Component.h"
#include "components/DimensionStyle.h"
#include "components/TextStyle.h"
#include "components/ZpFont.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/FontManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/OptionsManager.h"
#include "database/ReadSession.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "database/UndoOperation.h"
#include "database/UnitsOptions.h"
#include "database/VersionInfo.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/ArchiveException.h"
#include "platform/mfc/MemFile.h"
#include "platform/mfc/MessageBox.h"
#include "settings/PageList.h"
#include "settings/ZephyronPage.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "topology/CurveFixupList.h"

namespace {

// A small PNG picture for thumbnails and textures, encoded by the image library.
Bytes Picture(uint8_t shade)
{
    // Four 32-bit pixels of a 2 by 2 image; only the first byte of each varies, so equal shades
    // give equal image bytes and different shades differ.
    const uint8_t pixels[] = {shade, 40, 90, 255, shade, 40, 90, 255, shade, 40, 90, 255, shade, 40, 90, 255};
    CDibRef image(new CDib);
    EXPECT_TRUE(image->CreateFromPixels(2, 2, 32, pixels, 1.0));
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "picture.png";
    // Saved to a temporary file and read back, so the bytes are the encoded PNG and not the raw
    // pixels.
    EXPECT_TRUE(image->SaveFile(path.wstring()));
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads the bytes into the model as the document does.
void Read(CZephyronModel& model, Bytes bytes)
{
    // The bytes are taken by value, so the buffer the memory file reads lives until the read ends.
    CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    model.Serialize(ar);
}

// Every process-wide state that reading sets is back as it was before.
void ExpectReadingStateRestored(bool recordingBefore)
{
    // Reading sets the current model, the version map, the archive path, undo recording and the
    // curve fixup list, and every one must be back afterwards, whether the read ended in a status
    // or an exception.
    EXPECT_EQ(GetCurrentModel(), nullptr);
    EXPECT_EQ(GetCurrentVersionMap(), nullptr);
    EXPECT_TRUE(CurrentArchivePath().IsEmpty());
    EXPECT_EQ(IsUndoRecording(), recordingBefore);
    EXPECT_TRUE(CCurveFixupList::IsEmpty());
}

class ModelFileReadTest : public ::testing::Test {
protected:
    // Every test of the fixture ends with the reading state back and undo recording on.
    void TearDown() override { ExpectReadingStateRestored(true); }

    CZephyronModel model;
};

}  // namespace

TEST_F(ModelFileReadTest, OnlyTheTwoModelHeadersMakeAModelFile)
{
    struct Case {
        const wchar_t* header;
        int32_t status;
    };
    // Only the exact two headers are a model: a change of case or one trailing space makes any
    // other file.
    for (const Case c : {Case{L"Zephyron Model", kModelRead}, Case{L"Plumora page", kModelRead},
                         Case{L"Zephyron model", kNotAModelFile}, Case{L"Zephyron Model ", kNotAModelFile}}) {
        // The trace shows the header's length, which tells the trailing-space case (15) from the
        // exact one (14).
        SCOPED_TRACE(testing::Message() << std::wstring(c.header).size());
        WholeModel file;
        file.header.text = c.header;
        model.Clear();
        Read(model, file.Write());
        EXPECT_EQ(model.GetStatus(), c.status);
    }
    // Bytes that are no archive string at all, or none.
    for (const Bytes& other : {Bytes{}, Ascii("just some text\n"), Bytes{0xFF, 0xFE, 0xFF, 0x40}}) {
        model.Clear();
        Read(model, other);
        EXPECT_EQ(model.GetStatus(), kNotAModelFile);
    }
}

TEST_F(ModelFileReadTest, AClassNewerThanTheProgramNeedsANewerProgram)
{
    WholeModel file;
    // The file maps CText to schema 10, newer than the program reads.
    file.versionMap.emplace_back("CText", 10);
    file.header.build = 4000;
    Read(model, file.Write());
    EXPECT_EQ(model.GetStatus(), kNeedsNewerProgram);
    // The model reports the file's version, build 4000, while the program's own stays at 3669.
    EXPECT_EQ(model.GetVersion().ToString(), CString(L"8.0.4000"));
    EXPECT_EQ(CVersionInfo().ToString(), CString(L"8.0.3669"));

    WholeModel unknown;
    // A class the program does not know at all also needs a newer program.
    unknown.versionMap.emplace_back("CHologram", 1);
    model.Clear();
    Read(model, unknown.Write());
    EXPECT_EQ(model.GetStatus(), kNeedsNewerProgram);
}

TEST_F(ModelFileReadTest, EveryModelSchemaReadsToTheLastByte)
{
    // Every model schema from 0 to 22 is written and read back.
    for (int32_t f = 0; f <= 22; ++f) {
        SCOPED_TRACE(f);
        WholeModel file(f);
        file.description = L"A model of schema " + std::to_wstring(f);
        Bytes bytes = file.Write();
        // One byte more than the model takes: it must be left unread.
        bytes.push_back(0x5A);
        CMemFile memory(bytes.data(), static_cast<unsigned>(bytes.size()));
        CArchive ar(&memory, CArchive::load);
        model.Clear();
        ASSERT_NO_THROW(model.Serialize(ar));
        EXPECT_EQ(model.GetStatus(), kModelRead);
        uint8_t last = 0;
        ar >> last;
        EXPECT_EQ(last, 0x5A);
        // Only files whose version value is 1059 or more carry a description; older ones read with
        // none.
        const bool hasDescription = file.VersionValue() >= 1059;
        EXPECT_EQ(model.GetDescription().IsEmpty(), !hasDescription);
    }
}

TEST_F(ModelFileReadTest, TheOldestFilesListTheirElementsBeforeAnyComponent)
{
    // The oldest layout: version 0.1.21 and no version map, which gives model schema 0.
    WholeModel file(0);
    file.header.major = 0;
    file.header.minor = 1;
    file.header.build = 21;
    file.versionMap.clear();
    ASSERT_EQ(file.ModelSchema(), 0u);
    TopologyRecords& topology = file.Topology();
    auto& a = topology.Vertex({0, 0, 0});
    auto& b = topology.Vertex({1, 0, 0});
    auto& edge = topology.Edge(a, b);
    // The root's elements are listed directly in the file.
    file.rootElements = {&edge};
    Read(model, file.Write());
    ASSERT_EQ(model.GetStatus(), kModelRead);
    // A file this old carries no model GUID, so the read one is null.
    EXPECT_TRUE(model.GetGuid().IsNull());
    EXPECT_EQ(model.GetRoot()->GetCount(), 1);
}

TEST_F(ModelFileReadTest, TrailingValueAndMipmapsFollowTheSchema)
{
    struct Case {
        int32_t f;
        uint8_t trailingByte;
        int32_t trailingValue;
        bool mipmaps;
        int32_t expectedTrailing;
        bool expectedMipmaps;
    };
    // Schema 18 gives 0 whatever is stored; 19 gives 2 when its byte is 0 and 0 when it is 1; from
    // 20 the stored value is read. Mipmaps read as enabled at 21 though stored false, and as
    // stored at 22.
    const Case cases[] = {
        {18, 1, 7, true, 0, false}, {19, 0, 7, true, 2, false}, {19, 1, 7, true, 0, false},
        {20, 1, 7, true, 7, false}, {21, 1, 9, false, 9, true}, {22, 1, 9, false, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " " << int(c.trailingByte));
        WholeModel file(c.f);
        file.trailingByte = c.trailingByte;
        file.trailingValue = c.trailingValue;
        file.mipmaps = c.mipmaps;
        model.Clear();
        Read(model, file.Write());
        EXPECT_EQ(model.GetTrailingValue(), c.expectedTrailing);
        EXPECT_EQ(model.AreMipmapsEnabled(), c.expectedMipmaps);
    }
}

TEST_F(ModelFileReadTest, EqualTextureImagesEndUpSharingTheFirstOne)
{
    WholeModel file;
    MaterialFields firstFields{.name = L"Brick"};
    firstFields.texture = TextureFields();
    // Both materials get an image from the same shade, so their bytes are equal.
    firstFields.texture->image = &file.Image(Picture(10));
    auto& first = file.Material(firstFields);
    MaterialFields secondFields{.name = L"Stone"};
    secondFields.texture = TextureFields();
    secondFields.texture->image = &file.Image(Picture(10));
    auto& second = file.Material(secondFields);
    MaterialFields otherFields{.name = L"Wood"};
    otherFields.texture = TextureFields();
    // A different shade gives different bytes, which must keep an image of its own.
    otherFields.texture->image = &file.Image(Picture(99));
    auto& other = file.Material(otherFields);
    file.materials = {&first, &second, &other};
    Read(model, file.Write());
    ASSERT_EQ(model.GetStatus(), kModelRead);
    CMaterialManager* materials = model.GetMaterialManager();
    ASSERT_EQ(materials->GetCount(), 3);
    CDib* brick = materials->GetMaterialAt(0)->GetTexture()->GetImage();
    CDib* stone = materials->GetMaterialAt(1)->GetTexture()->GetImage();
    CDib* wood = materials->GetMaterialAt(2)->GetTexture()->GetImage();
    ASSERT_NE(brick, nullptr);
    // Equal images end up as one shared CDib, the first material's.
    EXPECT_EQ(stone, brick);
    EXPECT_NE(wood, brick);
}

TEST_F(ModelFileReadTest, ThumbnailsWithoutImageBytesAreDropped)
{
    WholeModel file;
    // A thumbnail record with no image bytes is read and then dropped.
    file.thumbnail = &file.Image(Bytes{});
    Read(model, file.Write());
    EXPECT_EQ(model.GetStatus(), kModelRead);
    EXPECT_EQ(model.GetThumbnail(), nullptr);

    WholeModel pictured;
    pictured.thumbnail = &pictured.Image(Picture(50));
    model.Clear();
    Read(model, pictured.Write());
    ASSERT_NE(model.GetThumbnail(), nullptr);
    EXPECT_TRUE(model.GetThumbnail()->HasData());
}

TEST_F(ModelFileReadTest, ThePreviewReadsTheThumbnailAndDescription)
{
    TempFolder folder;
    struct Case {
        int32_t f;
        bool thumbnail;
        bool emptyThumbnail;
        int expected;
    };
    // A schema 22 file previews with or without a thumbnail; schema 3 reports that it has none; a
    // thumbnail with no image bytes makes the preview refuse the file as no model.
    const Case cases[] = {
        {22, true, false, kPreviewRead},
        {22, false, false, kPreviewRead},
        {3, false, false, kPreviewNoThumbnail},
        {22, true, true, kPreviewNotAModel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << c.thumbnail << c.emptyThumbnail);
        WholeModel file(c.f);
        file.description = L"Seen before opening";
        if (c.thumbnail)
            file.thumbnail = &file.Image(c.emptyThumbnail ? Bytes{} : Picture(70));
        const std::string path = (folder.Path() / "preview.zph").string();
        file.SaveTo(path);
        // The preview sets the thumbnail only when it read an image, and the caller then holds a
        // reference it must release.
        CDib* thumbnail = nullptr;
        CString description;
        EXPECT_EQ(CZephyronModel::ReadPreview(CString(path.c_str()), thumbnail, description), c.expected);
        EXPECT_EQ(thumbnail != nullptr, c.thumbnail && !c.emptyThumbnail);
        // The description is only checked where the file was taken as a model.
        if (c.expected != kPreviewNotAModel) {
            EXPECT_EQ(description, CString(L"Seen before opening"));
        }
        if (thumbnail)
            thumbnail->Release();
        // The preview sets and must put back the version map just as a full read does.
        EXPECT_EQ(GetCurrentVersionMap(), nullptr);
    }
    CDib* thumbnail = nullptr;
    CString description;
    EXPECT_EQ(CZephyronModel::ReadPreview(CString(((folder.Path() / "none.zph").string()).c_str()), thumbnail,
                                          description),
              kPreviewCannotOpen);
    const std::string cut = (folder.Path() / "cut.zph").string();
    WholeModel file;
    file.description = L"never reached";
    Bytes bytes = file.Write();
    // Sixty bytes cut the file before the preview has all it needs, so it fails and sets no
    // thumbnail.
    bytes.resize(60);
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 60);
    EXPECT_EQ(CZephyronModel::ReadPreview(CString(cut.c_str()), thumbnail, description), kPreviewFailed);
    EXPECT_EQ(thumbnail, nullptr);

    // A header that cannot be read at all fails the preview too; one that reads but is not a
    // model's is no model.
    const std::string header = (folder.Path() / "header.zph").string();
    const Bytes whole = file.Write();
    // No bytes, the first five, or a length too long for the file all fail; a short readable
    // string that is no model header is refused as no model.
    const std::vector<std::pair<Bytes, int>> heads = {
        {{}, kPreviewFailed},
        {Bytes(whole.begin(), whole.begin() + 5), kPreviewFailed},
        {{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'Z'}, kPreviewFailed},  // a length of 2^31
        {{0x04, 'T', 'e', 'x', 't'}, kPreviewNotAModel},
    };
    for (const auto& [bytes, expected] : heads) {
        std::ofstream(header, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(CZephyronModel::ReadPreview(CString(header.c_str()), thumbnail, description), expected)
            << bytes.size() << " bytes";
        EXPECT_EQ(thumbnail, nullptr);
        EXPECT_EQ(GetCurrentVersionMap(), nullptr);
    }
}

// Reading makes and changes every entity of the file without a notice or an undo record; once
// read, the model's entities announce and record their changes as any others do.
TEST_F(ModelFileReadTest, ChangesAfterAReadAreAnnouncedAndRecordedThoughTheReadItselfIsSilent)
{
    NotificationRecorder changes("EntityChanged");
    WholeModel file;
    file.materials = {&file.Material({.name = L"Brick", .color = {150, 60, 40, 255}})};
    Read(model, file.Write());
    // Reading made the material without any change notice.
    EXPECT_TRUE(changes.payloads.empty());
    ASSERT_EQ(model.GetMaterialManager()->GetCount(), 1);
    CMaterial* brick = model.GetMaterialManager()->GetMaterialAt(0);

    // Changes after the read run with this model current and inside an undo operation.
    CCurrentModelScope current(&model);
    CUndoOperation* operation = model.GetUndoManager()->StartOperation(0, L"Paint", false, false);
    ASSERT_NE(operation, nullptr);
    brick->SetColor(CColor(10, 20, 30, 255));
    // The one color change sends exactly one notice for the material and leaves a record in the
    // open operation.
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(brick)), 1);
    EXPECT_NE(operation->FindRecord(brick), nullptr);
    model.GetUndoManager()->CommitOperation(0, 0, true);
}

namespace {

// A triangle of the model's records whose face shows the materials given.
const CObject& Triangle(WholeModel& file, double x, const CObject* front, const CObject* back)
{
    TopologyRecords& topology = file.Topology();
    // Each triangle starts at its own x, so the faces of one file do not overlap.
    auto& loop = topology.OutlineLoop({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
    // The plane {0, 0, 1, 0} holds the loop, which lies at z 0.
    auto& face = file.Faces().Face({0, 0, 1, 0}, {&loop});
    face.frontMaterial = front;
    face.backMaterial = back;
    return face;
}

}  // namespace

// After a read a material counts one use per face side showing it, in the root and in the
// definitions read inside it alike, whatever count its own record carried.
TEST_F(ModelFileReadTest, EveryMaterialCountsOneUsePerReferenceAfterARead)
{
    WholeModel file;
    const CObject& brick = file.Material({.name = L"Brick"});
    const CObject& glass = file.Material({.name = L"Glass"});
    file.materials = {&brick, &glass};
    ComponentRecords& components = file.Components();
    auto& tile = components.Definition(L"Tile");
    tile.entities = {&Triangle(file, 0, &brick, nullptr), &Triangle(file, 2, &glass, &glass)};
    auto& root = components.Component();
    // The root has a brick triangle on both sides and two instances of the tile.
    root.entities = {&Triangle(file, 4, &brick, &brick), &components.Instance(tile),
                     &components.Instance(tile)};
    root.definitions = {&tile};
    file.root = &root;
    Read(model, file.Write());
    ASSERT_EQ(model.GetStatus(), kModelRead);
    CMaterialManager* materials = model.GetMaterialManager();
    ASSERT_NE(materials->FindMaterialByName(L"Brick"), nullptr);
    // Brick: one use in the tile's front face and two in the root's triangle makes 3; the tile's
    // uses count once though it is placed twice.
    EXPECT_EQ(materials->FindMaterialByName(L"Brick")->GetUseCount(), 3);
    // Glass: the front and back of the tile's second triangle make 2.
    EXPECT_EQ(materials->FindMaterialByName(L"Glass")->GetUseCount(), 2);
}

// A damaged scene list may name a scene a second time: it is listed once, at its first place,
// so that clearing the model erases it once. The newest scene list and the older one alike.
TEST_F(ModelFileReadTest, ASceneNamedTwiceIsListedOnceAtItsFirstPlace)
{
    for (const int32_t f : {22, 11}) {
        SCOPED_TRACE(f);
        WholeModel file(f);
        SceneFields front;
        front.page.name = "Front";
        SceneFields plan;
        plan.page.name = "Plan";
        const CObject& first = file.Scene(front);
        // The scene list names the first scene again after the second.
        file.scenes = {&first, &file.Scene(plan), &first};
        CZephyronModel read;
        Read(read, file.Write());
        ASSERT_EQ(read.GetStatus(), kModelRead);
        CPageList* pages = read.GetPageList();
        // The repeat is left out, so two pages stay in the order first met.
        ASSERT_EQ(pages->GetCount(), 2);
        EXPECT_EQ(pages->GetPageAt(0)->GetName(), CString(L"Front"));
        EXPECT_EQ(pages->GetPageAt(1)->GetName(), CString(L"Plan"));
        read.Clear();
        // Clearing erases each listed page once and leaves the list empty.
        EXPECT_TRUE(pages->IsEmpty());
    }
}

// A definitions list whose second definition lists, among its own definitions, an instance of
// the first: the instance is read and dropped, the list fails and frees the definitions it made,
// and the dropped instance, freed with the model, must not reach the freed definition.
TEST_F(ModelFileReadTest, AnInstanceDroppedByAFailedListOutlivesItsFreedDefinition)
{
    WholeModel file;
    ComponentRecords& components = file.Components();
    auto& box = components.Definition(L"Box");
    auto& holder = components.Definition(L"Holder");
    holder.definitions = {&components.Instance(box)};
    auto& root = components.Component();
    root.definitions = {&box, &holder};
    file.root = &root;
    CZephyronModel read;
    // Stays none if no archive exception leaves the read.
    int cause = CArchiveException::none;
    try {
        Read(read, file.Write());
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, CArchiveException::badClass);
    // The instance read inside the failed list was kept among the dropped objects.
    EXPECT_FALSE(read.GetDroppedObjects().IsEmpty());
    read.Clear();
    // Clearing frees the dropped instance without reaching the freed definition.
    EXPECT_TRUE(read.GetDroppedObjects().IsEmpty());
}

TEST_F(ModelFileReadTest, LoadFromFileReadsAFileAndClearsTheModelWhenItFails)
{
    TempFolder folder;
    std::vector<CString> messages;
    // Messages are collected and answered with IDOK, so no dialog waits for a click.
    MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    const std::string empty = (folder.Path() / "empty.zph").string();
    std::ofstream(empty).close();
    model.SetDescription(L"kept");
    // An empty file loads as a success and leaves the model unchanged, its description included.
    EXPECT_TRUE(model.LoadFromFile(CString(empty.c_str())));
    EXPECT_EQ(model.GetDescription(), CString(L"kept"));
    // A file that does not exist fails to load.
    EXPECT_FALSE(model.LoadFromFile(CString(((folder.Path() / "missing.zph").string()).c_str())));

    WholeModel file;
    file.description = L"From a file";
    const std::string whole = (folder.Path() / "whole.zph").string();
    file.SaveTo(whole);
    model.Clear();
    EXPECT_TRUE(model.LoadFromFile(CString(whole.c_str())));
    EXPECT_EQ(model.GetDescription(), CString(L"From a file"));
    // A good load takes the file's contents and its path.
    EXPECT_EQ(model.GetPath(), CString(whole.c_str()));

    Bytes bytes = file.Write();
    // Three bytes short of the end is enough to make the read fail.
    bytes.resize(bytes.size() - 3);
    const std::string cut = (folder.Path() / "cut.zph").string();
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(model.LoadFromFile(CString(cut.c_str())));
    // A failed load clears the model, its description and path included.
    EXPECT_EQ(model.GetDescription(), CString());
    EXPECT_TRUE(model.GetPath().IsEmpty());
    // Only one message is shown across all four loads.
    EXPECT_EQ(messages.size(), 1u);
    // The previous hook is put back, so later code sees no collected messages.
    SetMessageBoxHook(previous);
}

// Damaged files: every cut of a file and a byte flipped at every position read into a model
// end in a status or the archive exception, with nothing leaked (the sanitizers watch) and the
// reading state put back.
// One model schema per test, so the three run side by side.
class DamagedModelFileTest : public ModelFileReadTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DamagedModelFileTest, EveryCutAndFlippedByteEndsCleanly)
{
    const int32_t f = GetParam();
    WholeModel file(f);
    file.description = L"Damaged";
    file.thumbnail = &file.Image(Picture(30));
    TopologyRecords& topology = file.Topology();
    auto& a = topology.Vertex({0, 0, 0});
    auto& b = topology.Vertex({1, 0, 0});
    auto& c = topology.Vertex({1, 1, 0});
    ComponentRecords& components = file.Components();
    auto& root = components.Component();
    root.entities = {&topology.Edge(a, b), &topology.Edge(b, c)};
    file.root = &root;
    const Bytes whole = file.Write();
    for (size_t length = 0; length < whole.size(); ++length) {
        // Each prefix of the file, from no bytes to all but the last, is read on its own.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        CZephyronModel damaged;
        try {
            Read(damaged, cut);
        } catch (const CArchiveException&) {}
        ExpectReadingStateRestored(true);
        // Clearing each model frees what the cut read left behind.
        damaged.Clear();
    }
    for (size_t position = 0; position < whole.size(); ++position) {
        Bytes flipped = whole;
        // XOR with 0xA5 changes every bit pattern of the byte, so no position reads its original
        // value.
        flipped[position] ^= 0xA5;
        CZephyronModel damaged;
        try {
            Read(damaged, flipped);
        } catch (const CArchiveException&) {}
        ExpectReadingStateRestored(true);
    }
}

// The newest schema and two older ones, each run as its own instance.
INSTANTIATE_TEST_SUITE_P(Schemas, DamagedModelFileTest, ::testing::Values(22, 12, 4));

// Files the fuzzer found faults with, and the seeds it starts from.
TEST_F(ModelFileReadTest, TheFuzzCorpusReadsToAStatusOrTheArchiveException)
{
    // The corpus is found under the source directory this variable names; without it the test
    // stops.
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(source) / "fuzz/model/files")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream stream(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        CZephyronModel read;
        try {
            Read(read, bytes);
        } catch (const CArchiveException&) {}
        ExpectReadingStateRestored(true);
        // The file-open preview reads the same head on its own, without a model.
        CDib* thumbnail = nullptr;
        CString description;
        const int preview =
            CZephyronModel::ReadPreview(CString(entry.path().string().c_str()), thumbnail, description);
        // The preview's result must lie between the read and the failed results.
        EXPECT_TRUE(preview >= kPreviewRead && preview <= kPreviewFailed);
        if (thumbnail)
            thumbnail->Release();
        ++files;
    }
    // An empty corpus folder fails, so the loop cannot pass by reading nothing.
    EXPECT_GT(files, 0);
}

namespace {

std::pair<int32_t, std::wstring> Shown(const orbisk::utils::CTypedValue& value)
{
    // Starts empty, so a value with no string form shows only its type.
    CString text;
    value.TryGetString(text);
    return {value.GetType(), text.GetString()};
}

std::wstring Shown(const CZpFont* font)
{
    if (!font)
        return L"no font";
    // Every field of the description and the use count go into one line, so two models compare
    // font by font.
    const CFontDescription d = font->GetDescription();
    return std::wstring(d.faceName.GetString()) + L" " + std::to_wstring(d.style1) + L" " +
           std::to_wstring(d.style2) + L" " + std::to_wstring(d.type) + L" " + std::to_wstring(d.extra) +
           L" " + std::to_wstring(d.pointSize) + L" used " + std::to_wstring(font->GetRefCount());
}

std::wstring Shown(orbisk::utils::CColor color)
{
    return std::to_wstring(color.red) + L"," + std::to_wstring(color.green) + L"," +
           std::to_wstring(color.blue) + L"," + std::to_wstring(color.alpha);
}

// The model's font list and both styles, each field a line.
std::vector<std::wstring> StylesAndFonts(const CZephyronModel& model)
{
    // One line per listed font and per style field, so a failed comparison shows which line
    // differs.
    std::vector<std::wstring> lines;
    const CFontManager& fonts = *model.GetFontManager();
    for (int i = 0; i < fonts.GetCount(); ++i)
        lines.push_back(L"listed " + Shown(dynamic_cast<const CZpFont*>(fonts.GetAt(i))));
    const CDimensionStyle& d = *model.GetDimensionStyleObject();
    // Fonts are read with PeekFont and the text style's own fonts, so the lines show what each
    // style holds.
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, std::wstring>>{
             {L"font", Shown(d.PeekFont())},
             {L"font type", std::to_wstring(d.GetFontType())},
             {L"aligned", std::to_wstring(d.IsTextAligned())},
             {L"readable", std::to_wstring(d.GetKeepTextReadable())},
             {L"values", std::to_wstring(d.GetStyleValue(1)) + L" " + std::to_wstring(d.GetStyleValue(2)) +
                             L" " + std::to_wstring(d.GetStyleValue(3))},
             {L"line width", std::to_wstring(d.GetLineWidth())},
             {L"arrow", std::to_wstring(d.GetArrowType())},
             {L"highlight", std::to_wstring(d.GetHighlightFlag()) + L" " + Shown(d.GetHighlightColor())},
             {L"radius prefix", std::to_wstring(d.GetShowRadiusPrefix())},
             {L"out of plane",
              std::to_wstring(d.GetHideOutOfPlane()) + L" " + std::to_wstring(d.GetOutOfPlaneValue())},
             {L"small", std::to_wstring(d.GetHideWhenSmall()) + L" " + std::to_wstring(d.GetMinimumSize())},
             {L"colours", Shown(d.GetDefaultColor()) + L" " + Shown(d.GetStyleColor4())},
             {L"text position", std::to_wstring(d.GetTextPosition())},
         })
        lines.push_back(std::wstring(L"dimension style ") + name + L": " + value);
    const CTextStyle& t = *model.GetTextStyle();
    CTextStyle::CColor color, secondColor;
    t.GetColor(color);
    t.GetSecondColor(secondColor);
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, std::wstring>>{
             {L"fonts", Shown(t.GetOwnFont()) + L" / " + Shown(t.GetOwnSecondFont())},
             {L"settings", std::to_wstring(t.GetSetting1()) + L" " + std::to_wstring(t.GetSetting2()) + L" " +
                               std::to_wstring(t.GetFlag3()) + L" " + std::to_wstring(t.GetSetting4()) +
                               L" " + std::to_wstring(t.GetFlag5()) + L" " +
                               std::to_wstring(t.GetSetting6())},
             {L"colours", Shown(color) + L" " + Shown(secondColor)},
         })
        lines.push_back(std::wstring(L"text style ") + name + L": " + value);
    return lines;
}

}  // namespace

TEST_F(ModelFileReadTest, AFileThatStoresNoOptionsStylesOrFontsGetsTheDefaultsNotThoseOfTheFileBefore)
{
    WholeModel before;
    before.optionProviders = {L"UnitsOptions", L"NamedOptions", L"SlideshowOptions"};
    before.intOptions[L"UnitsOptions"] = {{L"LengthFormat", 0}, {L"LengthUnit", 2}, {L"LengthPrecision", 1}};
    before.intOptions[L"NamedOptions"] = {{L"Sheets", 3}};
    before.intOptions[L"SlideshowOptions"] = {{L"SlideTime", 9}};
    const CObject& courier = before.Texts().Font(L"Courier", 20);
    const CObject& georgia = before.Texts().Font(L"Georgia", 16);
    // Listed and used by nothing.
    const CObject& verdana = before.Texts().Font(L"Verdana", 9);
    before.fonts = {&courier, &georgia, &verdana};
    DimensionStyleFields& dimensions = before.dimensionStyle;
    dimensions.font = &courier;
    dimensions.aligned = true;
    dimensions.keepReadable = false;
    dimensions.value1 = 6;
    dimensions.value2 = 7;
    dimensions.lineWidth = 3;
    dimensions.arrowType = 1;
    dimensions.value3 = 8;
    dimensions.highlight = true;
    dimensions.highlightColor = {0, 255, 0, 255};
    dimensions.radiusPrefix = false;
    dimensions.hideOutOfPlane = true;
    dimensions.outOfPlane = 0.25;
    dimensions.hideWhenSmall = true;
    dimensions.minimumSize = 4.0;
    dimensions.defaultColor = {1, 2, 3, 255};
    dimensions.color4 = {4, 5, 6, 7};
    dimensions.textPosition = 3;
    TextStyleFields& texts = before.textStyle;
    texts.font = &georgia;
    texts.secondFont = &courier;
    texts.setting1 = 9;
    texts.setting2 = 8;
    texts.flag3 = true;
    texts.setting4 = 7;
    texts.flag5 = false;
    texts.color = {10, 20, 30, 255};
    texts.secondColor = {40, 50, 60, 255};
    // The file read before each case: it sets options of three providers, lists three fonts and
    // sets every style field away from its default.
    const Bytes beforeBytes = before.Write();

    struct Case {
        int32_t f;
        // The dimension style's schema, when not the map's.
        int32_t dimensionStyleSchema;
    } cases[] = {
        {4, 0},   // no options, styles or fonts
        {8, 1},   // a dimension style record without its later fields; no text style, no fonts
        {9, 0},   // no text style
        {22, 0},  // no option providers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        WholeModel file(c.f);
        // For schema 8 the dimension style record is marked with schema 1, so it is read without
        // its later fields.
        if (c.dimensionStyleSchema)
            for (auto& [name, schema] : file.versionMap)
                if (name == "CDimensionStyle")
                    schema = c.dimensionStyleSchema;
        const Bytes after = file.Write();
        // A fresh model reads the same bytes, and what it ends with is what a model cleared first
        // must also end with.
        CZephyronModel alone;
        Read(alone, after);
        model.Clear();
        Read(model, beforeBytes);
        // These checks confirm the earlier file's values took hold, or the comparison below would
        // prove nothing.
        ASSERT_EQ(model.GetOptionsManager()->FindProvider(L"UnitsOptions")->GetOption(L"LengthUnit").GetInt(),
                  2);
        ASSERT_EQ(model.GetDimensionStyleObject()->GetTextPosition(), 3);

        model.Clear();
        Read(model, after);
        ASSERT_EQ(model.GetStatus(), alone.GetStatus());
        const COptionsManager& expected = *alone.GetOptionsManager();
        const COptionsManager& read = *model.GetOptionsManager();
        // Providers and their options are compared by position and name, so both models must list
        // them in the same order.
        ASSERT_EQ(read.GetCount(), expected.GetCount());
        for (int i = 0; i < read.GetCount(); ++i) {
            const COptionsProvider& provider = *read.GetAt(i);
            const std::wstring providerName = provider.GetName().GetString();
            ASSERT_EQ(provider.GetOptionCount(), expected.GetAt(i)->GetOptionCount()) << providerName;
            for (int option = 0; option < provider.GetOptionCount(); ++option) {
                const CString name = provider.GetOptionName(option);
                EXPECT_EQ(Shown(provider.GetOption(name)), Shown(expected.GetAt(i)->GetOption(name)))
                    << providerName << L" " << std::wstring(name.GetString());
            }
        }
        // Fonts, their counts and every style field match those of the fresh model, not those of
        // the earlier file.
        EXPECT_EQ(StylesAndFonts(model), StylesAndFonts(alone));
    }
}

TEST_F(ModelFileReadTest, TheCurrentModelClearedFormatsWithItsNewDefaultUnits)
{
    WholeModel millimetres;
    millimetres.optionProviders = {L"UnitsOptions"};
    millimetres.intOptions[L"UnitsOptions"] = {{L"LengthFormat", 0}, {L"LengthUnit", 2}};
    Read(model, millimetres.Write());
    CCurrentModelScope current(&model);
    // Making the options current is what formatting then reads the units from.
    model.GetOptionsManager()->MakeAllCurrent();
    ASSERT_EQ(CUnitsOptions::GetEffectiveLengthUnit(), kUnitMillimeters);

    model.Clear();
    // Clearing the current model puts its units back to the default, inches, and formatting
    // follows at once.
    EXPECT_EQ(CUnitsOptions::GetEffectiveLengthUnit(), kUnitInches);
    EXPECT_EQ(CUnitsOptions::GetCurrent(), model.GetOptionsManager()->FindProvider(L"UnitsOptions"))
        << "the cleared model's own units stay the ones formatting reads";
}
