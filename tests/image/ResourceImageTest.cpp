/*
 * Checks that images, interface bitmaps, the resource source and the any-picture decoder read
 * program resources through a lookup hook. The fixture fills a static map keyed by (type, id) with
 * two PNG files stored as raw data, four non-image bytes, a packed indexed DIB and that DIB minus
 * its last byte, then installs ProgramResources. Tear-down uninstalls the hook and empties the
 * map, so each test starts from the same table. Results are checked through formats, pixels, error
 * codes, progress callbacks and the codec trace.
 */
#include "ImageRepTestUtil.h"

#include "image/CWinBmp.h"
#include "image/ImageBitmapRep.h"
#include "image/PLAnyPicDecoder.h"
#include "image/PLResourceSource.h"
#include "image/PLWinBmp.h"
#include "support/ResourceLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace {

using namespace imagetest;
using orbisk::bmputils::CWinBmp;
using orbisk::imageutils::ImageBitmapRep;
using orbisk::imageutils::kFormatRGBA;
using orbisk::imageutils::kResourceTypeBitmap;
using orbisk::imageutils::kResourceTypeData;

using ResourceKey = std::pair<uint32_t, uint32_t>;  // type, id

// A function-local static, so the map exists on first use from either the hook or the fixture;
// SetUp replaces its whole contents and TearDown clears it.
std::map<ResourceKey, std::vector<uint8_t>>& Resources()
{
    static std::map<ResourceKey, std::vector<uint8_t>> resources;
    return resources;
}

// On a hit it points data and size at the map's own vector and returns 1, so the bytes stay valid
// only until the map is refilled or cleared; on a miss it returns 0 and leaves both outputs
// untouched.
int ProgramResources(uint32_t type, uint32_t id, const void** data, size_t* size)
{
    const auto found = Resources().find({type, id});
    if (found == Resources().end())
        return 0;
    *data = found->second.data();
    *size = found->second.size();
    return 1;
}

// A packed 8-bit DIB, 3 x 2, whose palette entry i is (i, 255 - i, 9) and pixel (x, y) is 3y + x.
std::vector<uint8_t> IndexedDib()
{
    PLWinBmp bitmap;
    // I8 takes a 256-entry palette, so every index the pixels use (0 to 5) has its own entry;
    // pixel (2, 1) is 5, which maps to (5, 250, 9).
    bitmap.Create(3, 2, PLPixelFormat::FindByName("I8"), nullptr, 0, {});
    for (int i = 0; i < 256; ++i)
        bitmap.GetPalette()[i] = {uint8_t(i), uint8_t(255 - i), 9, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.GetLine(y)[x] = uint8_t(3 * y + x);
    // The packed bytes are stored unchanged under the bitmap type by the fixture.
    return bitmap.CopyToGlobalMemory();
}

// The program's resources: image files as raw data, a bitmap, and broken ones.
class ImageResources : public testing::Test {
protected:
    // Ids also appear in the source's name, e.g. 201 gives "Resource: 201".
    static constexpr uint32_t kColourPng = 201, kGreyPng = 202, kNoImage = 203;
    static constexpr uint32_t kIndexedDib = 301, kCutDib = 302;

    void SetUp() override
    {
        // Built once so the whole and the cut entry share the same bytes; the cut one is one byte
        // shorter than the rows its header declares.
        const std::vector<uint8_t> dib = IndexedDib();
        Resources() = {
            {{kResourceTypeData, kColourPng}, ReadData("rgb.png")},
            {{kResourceTypeData, kGreyPng}, ReadData("grey.png")},
            {{kResourceTypeData, kNoImage}, {'n', 'o', 'n', 'e'}},
            {{kResourceTypeBitmap, kIndexedDib}, dib},
            {{kResourceTypeBitmap, kCutDib}, {dib.begin(), dib.end() - 1}},
        };
        orbisk::utils::SetProgramResources(&ProgramResources);
    }
    void TearDown() override
    {
        // Uninstall before clearing, so the hook cannot hand out pointers into vectors that are
        // being destroyed.
        orbisk::utils::SetProgramResources(nullptr);
        Resources().clear();
    }
};

TEST_F(ImageResources, ImageFilesLoadAsRGBA)
{
    ImageRep image;
    // Both PNGs load into the same ImageRep; the second load replaces the first, again as RGBA,
    // with the grey level in all three channels and full alpha.
    ASSERT_TRUE(image.LoadResource(kColourPng, kResourceTypeData));
    EXPECT_EQ(image.GetFormat(), kFormatRGBA);
    EXPECT_EQ(ImageDistance(image, [](int x, int y) { return Colour(x, y); }), 0);
    ASSERT_TRUE(image.LoadResource(kGreyPng, kResourceTypeData));
    EXPECT_EQ(image.GetFormat(), kFormatRGBA);
    EXPECT_EQ(PixelOf(image, 4, 3), (PLPixel32{Grey(4, 3), Grey(4, 3), Grey(4, 3), 255}));
}

TEST_F(ImageResources, MissingOrUndecodableResourcesEmptyTheImage)
{
    // Each case fails differently: bytes that are no image, an id with no entry, and a real id
    // asked under the wrong type. The image is filled first, so a failed load must empty it rather
    // than leave the old pixels.
    struct Case {
        uint32_t id, type;
    };
    for (const Case& c : {Case{kNoImage, kResourceTypeData}, Case{999, kResourceTypeData},
                          Case{kColourPng, kResourceTypeBitmap}}) {
        ImageRep image;
        MakeImage(image, 2, 2, kFormatRGBA, [](int x, int y) { return Colour(x, y); });
        EXPECT_FALSE(image.LoadResource(c.id, c.type)) << c.id;
        EXPECT_FALSE(image.IsValid());
    }
    // ImageBitmapRep refuses even a resource that ImageRep loads.
    EXPECT_FALSE(ImageBitmapRep().LoadResource(kColourPng, kResourceTypeData));
}

TEST_F(ImageResources, InterfaceBitmapsLoadAs32Bit)
{
    CWinBmp bitmap;
    ASSERT_TRUE(bitmap.LoadResource(kColourPng, kResourceTypeData));
    EXPECT_EQ(bitmap.GetBitmap()->GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 5, 6), Colour(5, 6));
    EXPECT_FALSE(bitmap.LoadResource(kNoImage, kResourceTypeData));
    EXPECT_EQ(bitmap.GetBitmap(), nullptr);
}

// Records every progress fraction in call order, so tests can count how often a read was ended.
class Recorder : public IProgressNotification {
public:
    void OnProgress(double fraction) noexcept override { calls.push_back(fraction); }
    std::vector<double> calls;
};

// The codec trace of action at level 1.
std::string TraceOf(const std::function<void()>& action)
{
    TempFolder folder;
    const std::string trace = (folder / "trace.txt").string();
    SetCodecTrace(1, trace.c_str());
    action();
    SetCodecTrace(0, nullptr);
    std::ifstream file(trace);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(ImageResources, SourceReadsTheResourceUnderItsId)
{
    // operator[] finds the existing entry here, since SetUp inserted it.
    const std::vector<uint8_t>& png = Resources()[ResourceKey{kResourceTypeData, kColourPng}];
    PLResourceSource source;
    ASSERT_EQ(source.OpenResource(nullptr, kColourPng), 0);  // raw data when no type is given
    EXPECT_EQ(source.GetName(), "Resource: 201");
    EXPECT_FALSE(source.NameIsWide());
    ASSERT_EQ(source.GetFileSize(), png.size());
    EXPECT_EQ(std::memcmp(source.ReadBytes(png.size()), png.data(), png.size()), 0);
    // EndRead resets the source to empty: no name, size 0 and no read pointer.
    source.EndRead();
    EXPECT_EQ(source.GetName(), "");
    EXPECT_EQ(source.GetFileSize(), 0u);
    EXPECT_EQ(source.GetCurrentPointer(), nullptr);

    ASSERT_EQ(source.OpenResource(nullptr, kIndexedDib, kResourceTypeBitmap), 0);
    EXPECT_EQ(source.GetName(), "Resource: 301");
    EXPECT_EQ(source.GetFileSize(), Resources()[ResourceKey(kResourceTypeBitmap, kIndexedDib)].size());
}

TEST_F(ImageResources, SourceFindsNoResourceElsewhere)
{
    struct Case {
        const char* what;
        HMODULE module;
        int id;
        uint32_t type;
    };
    // Each case misses the table in one way: unknown id, the right id under another type, the
    // bitmap id under type 0 (raw data), a negated id, and a non-null module.
    const Case cases[] = {
        {"no such id", nullptr, 999, kResourceTypeData},
        {"another type", nullptr, kColourPng, kResourceTypeBitmap},
        {"a bitmap asked as data", nullptr, kIndexedDib, 0},
        {"a negative id", nullptr, -int(kColourPng), kResourceTypeData},
        {"another module", reinterpret_cast<HMODULE>(1), kColourPng, kResourceTypeData},
    };
    for (const Case& c : cases) {
        PLResourceSource source;
        EXPECT_EQ(source.OpenResource(c.module, c.id, c.type), PLErr::FileNotFound) << c.what;
        EXPECT_EQ(source.GetName(), "") << c.what;
    }
}

TEST_F(ImageResources, SourceStillOpenEndsItsReadWhenDeleted)
{
    Recorder progress;
    {
        PLResourceSource source(&progress);
        ASSERT_EQ(source.OpenResource(nullptr, kColourPng), 0);
    }
    EXPECT_EQ(progress.calls, (std::vector<double>{1.0}));
    {
        PLResourceSource source(&progress);
        ASSERT_EQ(source.OpenResource(nullptr, kColourPng), 0);
        source.EndRead();
    }
    EXPECT_EQ(progress.calls, (std::vector<double>{1.0, 1.0}));  // ended once only
}

TEST_F(ImageResources, DecoderReadsAResourceAsAFile)
{
    PLAnyPicDecoder decoder;
    PLAnyBmp bmp;
    const std::string trace = TraceOf([&] { decoder.DecodeResource(nullptr, kColourPng, bmp); });
    // rfind(prefix, 0) == 0 checks that the trace starts with the header line naming resource 201.
    EXPECT_EQ(trace.rfind("--- Decoding resource ID 201. ---\n", 0), 0u);
    EXPECT_EQ(decoder.GetFileType(), PLAnyPicDecoder::PNG);
    EXPECT_EQ(MaxDistance(bmp, [](int x, int y) { return Colour(x, y); }), 0);
    EXPECT_EQ(CodeOf([&] { decoder.GetImage(bmp); }), PLErr::Internal);  // closed after decoding
    // An explicit pixel format and type are honoured: the grey PNG comes out as A8R8G8B8 with
    // opaque alpha.
    decoder.DecodeResource(nullptr, kGreyPng, bmp, PLPixelFormat::FindByName("A8R8G8B8"), kResourceTypeData);
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    EXPECT_EQ(PixelAt(bmp, 4, 3), (PLPixel32{Grey(4, 3), Grey(4, 3), Grey(4, 3), 255}));
}

TEST_F(ImageResources, ResourceThatDoesNotDecodeLeavesNoSourceAttached)
{
    struct Case {
        int id;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {999, PLErr::FileNotFound, "Decoder error: Opening resource 999 failed\n"},
        {kNoImage, PLErr::UnknownFileType, "Decoder error: Unknown file type.\n"},
    };
    for (const Case& c : cases) {
        PLAnyPicDecoder decoder;
        // The decoder opens a real file first, so the GetImage check shows that a failed
        // DecodeResource leaves no source attached, not even the earlier one.
        decoder.OpenFile(DataPath("rgb.png").c_str());
        PLAnyBmp bmp;
        std::string text;
        EXPECT_EQ(CodeOf([&] { decoder.DecodeResource(nullptr, c.id, bmp); }, &text), c.code) << c.id;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(CodeOf([&] { decoder.GetImage(bmp); }), PLErr::Internal) << c.id;
    }
}

TEST_F(ImageResources, LoadersDecodeThroughTheResourceDecoder)
{
    // Both loaders must go through the resource decoder, which the trace's header line shows.
    const std::function<bool()> loads[] = {
        [] { return CWinBmp().LoadResource(kColourPng, kResourceTypeData); },
        [] { return ImageRep().LoadResource(kColourPng, kResourceTypeData); },
    };
    for (const auto& load : loads) {
        bool loaded = false;
        const std::string trace = TraceOf([&] { loaded = load(); });
        EXPECT_TRUE(loaded);
        EXPECT_EQ(trace.rfind("--- Decoding resource ID 201. ---\n", 0), 0u) << trace;
    }
}

TEST_F(ImageResources, BitmapResourcesAreDibsWithTheirOwnPalette)
{
    PLWinBmp bitmap;
    // With only an id, CreateFromResource finds the entry stored under the bitmap type and keeps
    // the DIB's own I8 palette: pixel (2, 1) is index 5, colour (5, 250, 9, 0). The truncated copy
    // is a format error and an absent id is file-not-found.
    bitmap.CreateFromResource(kIndexedDib);
    EXPECT_EQ(bitmap.GetPixelFormat().GetName(), "I8");
    ASSERT_EQ(bitmap.GetSize(), (PLPoint{3, 2}));
    EXPECT_EQ(PixelAt(bitmap, 2, 1), (PLPixel32{5, 250, 9, 0}));
    EXPECT_EQ(CodeOf([&] { bitmap.CreateFromResource(kCutDib); }), PLErr::FormatUnknown);
    EXPECT_EQ(CodeOf([&] { bitmap.CreateFromResource(999); }), PLErr::FileNotFound);
}

}  // namespace
