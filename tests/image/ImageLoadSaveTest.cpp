/*
 * Checks that ImageRep loads and saves images as the shared test helpers expect. Each test file
 * and its encoded bytes must decode to a known pattern in a normalised format. Other tests cover
 * JPEG decoding at a reduced scale, fitting into a box, and bounded loading into the top-left
 * corner of a zeroed canvas. Saving must pick the encoder from the extension, quality must map to
 * each encoder, and the file-type lookups must agree. Last, truncated and bit-flipped input must
 * either give a valid image or fail.
 */
#include "DecoderCases.h"
#include "ImageRepTestUtil.h"

#include "image/ImageFileType.h"
#include "image/JpegDirect.h"
#include "image/PLAnyPicDecoder.h"
#include "image/PLWinBmp.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace imagetest;
using orbisk::imageutils::DecodeJpegScaled;
using orbisk::imageutils::GetImageFileType;
using orbisk::imageutils::ImageFileTypeFromDecoderType;
using orbisk::imageutils::JpegScaledRequest;
using orbisk::imageutils::kFormatGrey;
using orbisk::imageutils::kFormatRGB;
using orbisk::imageutils::kFormatRGBA;
namespace ft = orbisk::imageutils;

// PLPixel32 fields run blue, green, red, alpha (the PSD channel test maps channels 10, 20, 30, 40
// to {30, 20, 10, 40}), so the red-dominant left half is written {40, 40, 200}.
const PLPixel32 kLeftHalf{40, 40, 200, 255};   // large.jpg and large.png: rgb(200,40,40)
const PLPixel32 kRightHalf{200, 40, 40, 255};  // rgb(40,40,200)

// One row of the Load suite. format is the ImageRep format the load must report, tolerance is the
// largest ImageDistance allowed from the pattern, and expected gives the pattern's pixel at (x,
// y).
struct LoadCase {
    const char* file;
    int format;
    int tolerance;
    std::function<PLPixel32(int, int)> expected;
};

// gtest calls this to print a parameter in failure messages; without it a LoadCase, which holds a
// std::function, would be shown as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.file;
}

// Empty fixture that exists only to carry a LoadCase into each parameterised test.
class Load : public testing::TestWithParam<LoadCase> {};

// Files and encoded memory give the same image: RGB unless transparency is used, grey
// only for JPEG greyscale.
TEST_P(Load, FileAndMemoryGiveThePatternInTheNormalisedFormat)
{
    const LoadCase& c = GetParam();
    ImageRep fromFile, fromMemory;
    // The file path and the in-memory path are loaded separately because they are distinct
    // loaders; the loop below holds both to the same expectations.
    ASSERT_TRUE(fromFile.LoadFile(WidePath(DataPath(c.file))));
    ImageMemoryRep encoded;
    ASSERT_TRUE(LoadEncoded(encoded, c.file));
    ASSERT_TRUE(fromMemory.LoadMemory(encoded));
    for (const ImageRep* image : {&fromFile, &fromMemory}) {
        EXPECT_EQ(image->GetFormat(), c.format);
        // The size is asserted, not expected, so a wrong size stops this case before the pixel
        // comparison runs over a mismatched image.
        ASSERT_EQ(image->GetWidth(), kWidth);
        ASSERT_EQ(image->GetHeight(), kHeight);
        EXPECT_LE(ImageDistance(*image, c.expected), c.tolerance);
    }
}

// Only the JPEG rows allow a nonzero tolerance, since that encoding is lossy. Grey, palette and
// 16-bit PNGs and TIFFs are all expected as kFormatRGB, and grey.jpg alone stays kFormatGrey.
INSTANTIATE_TEST_SUITE_P(
    Image, Load,
    testing::Values(
        LoadCase{"rgb.png", kFormatRGB, 0, kColour}, LoadCase{"interlaced.png", kFormatRGB, 0, kColour},
        LoadCase{"rgba.png", kFormatRGBA, 0, kColourAlpha}, LoadCase{"palette.png", kFormatRGB, 0, kColour},
        LoadCase{"grey.png", kFormatRGB, 0, kGrey}, LoadCase{"grey16.png", kFormatRGB, 0, kGrey},
        LoadCase{"grey2.png", kFormatRGB, 0, kLevels4}, LoadCase{"greyalpha.png", kFormatRGBA, 0, kGreyAlpha},
        LoadCase{"colour.jpg", kFormatRGB, 6, kColour}, LoadCase{"progressive.jpg", kFormatRGB, 6, kColour},
        LoadCase{"cmyk.jpg", kFormatRGB, 8, kColour}, LoadCase{"grey.jpg", kFormatGrey, 4, kGrey},
        LoadCase{"rgb.tif", kFormatRGB, 0, kColour}, LoadCase{"tiled.tif", kFormatRGB, 0, kColour},
        LoadCase{"rgba.tif", kFormatRGBA, 0, kColourAlpha}, LoadCase{"palette.tif", kFormatRGB, 0, kColour},
        LoadCase{"grey.tif", kFormatRGB, 0, kGrey}, LoadCase{"grey4.tif", kFormatRGB, 0, kLevels16},
        LoadCase{"grey2.tif", kFormatRGB, 0, kLevels4}, LoadCase{"bilevel.tif", kFormatRGB, 0, kBilevel},
        LoadCase{"plain.gif", kFormatRGB, 0, kColour}, LoadCase{"interlaced.gif", kFormatRGB, 0, kColour},
        LoadCase{"animated.gif", kFormatRGB, 0, kColour}),
    [](const testing::TestParamInfo<LoadCase>& info) {
        // gtest test names may hold only letters, digits and underscores, so "rgb.png" becomes
        // "rgb_png".
        std::string name = info.param.file;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ImageLoad, OpaqueAlphaKeepsFourBytesButTheFormatLosesItsAlpha)
{
    ImageRep image;
    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("opaque.png"))));
    EXPECT_EQ(image.GetFormat(), kFormatRGBA);
    // opaque.png is still reported as kFormatRGBA and decodes exactly to kColour, yet its bitmap
    // is X8R8G8B8. The rgba.png load below keeps A8R8G8B8, so an alpha channel with real
    // transparency is what keeps the A.
    EXPECT_EQ(image.CloneBitmap()->GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(ImageDistance(image, kColour), 0);

    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("rgba.png"))));
    EXPECT_EQ(image.CloneBitmap()->GetPixelFormat().GetName(), "A8R8G8B8");
}

TEST(ImageLoad, FullyTransparentImagesOtherThanBitmapFilesStayRGBA)
{
    TempFolder folder;
    ImageRep image;
    MakeImage(image, 3, 2, kFormatRGB, kColour);
    ASSERT_TRUE(image.SetAlpha(0));
    const std::wstring path = WidePath(folder / "clear.png");
    ASSERT_TRUE(image.SaveFile(path));
    ImageRep loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    // An all-zero alpha is not folded away as an all-opaque one is: the reloaded PNG stays RGBA
    // and the corner pixel (2, 1) keeps alpha 0.
    EXPECT_EQ(loaded.GetFormat(), kFormatRGBA);
    EXPECT_EQ(PixelOf(loaded, 2, 1).a, 0);
}

TEST(ImageLoad, AlphaSetOnAnOpaqueImageIsSavedWithIt)
{
    TempFolder folder;
    ImageRep image;
    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("colour.jpg"))));
    ASSERT_TRUE(image.SetAlpha(0.5));
    const std::wstring path = WidePath(folder / "half.png");
    ASSERT_TRUE(image.SaveFile(path));
    ImageRep loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.GetFormat(), kFormatRGBA);
    // Half of 255 is 127.5, and the reloaded alpha is expected to be 127, so the fraction ends
    // below rather than rounding up.
    EXPECT_EQ(PixelOf(loaded, 5, 5).a, 127);
}

TEST(ImageLoad, SixteenBitGreyIsRefused)
{
    ImageRep image;
    // Giving the image a valid 2x2 picture first shows that a refused load clears what was there,
    // on both the file and the memory path.
    MakeImage(image, 2, 2, kFormatRGB, kColour);
    EXPECT_FALSE(image.LoadFile(WidePath(DataPath("grey16.tif"))));
    EXPECT_FALSE(image.IsValid());

    ImageMemoryRep encoded;
    ASSERT_TRUE(LoadEncoded(encoded, "grey16.tif"));
    EXPECT_FALSE(image.LoadMemory(encoded));
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageLoad, MissingOrUnreadableFilesEmptyTheImage)
{
    TempFolder folder;
    // A file with a PNG name but text content must fail in the decoder rather than at the file
    // lookup, unlike the missing paths.
    std::ofstream(folder / "text.png") << "not an image at all";
    for (const std::wstring& path : {WidePath(folder / "missing.png"), WidePath(folder / "text.png"),
                                     WidePath(folder / "missing.jpg"), WidePath(folder / "")}) {
        ImageRep image;
        MakeImage(image, 2, 2, kFormatRGB, kColour);
        EXPECT_FALSE(image.LoadFile(path));
        EXPECT_FALSE(image.IsValid());
    }
}

TEST(ImageLoad, EmptyMemoryKeepsTheCurrentImage)
{
    ImageRep image;
    MakeImage(image, 2, 2, kFormatRGB, kColour);
    // Unlike a failed decode, empty input is refused before anything is touched, so the previous
    // 2x2 image stays valid.
    const ImageMemoryRep empty;
    EXPECT_FALSE(image.LoadMemory(empty));
    EXPECT_TRUE(image.IsValid());
}

TEST(ImageLoad, JpegIsDecodedAtTheSmallestScaleThatCoversTheBox)
{
    struct Case {
        int boxWidth, boxHeight, width, height;
    };
    // The large.jpg source is 800x600. Each expected size is the largest of 800x600, 400x300,
    // 200x150 and 100x75 that fits inside the box, with 100x75 when none fits and full size when
    // either side is 0. For example, a 399x300 box is one pixel too narrow for 400x300, so it gets
    // 200x150.
    const Case cases[] = {
        {0, 0, 800, 600},     {100, 100, 100, 75},  {256, 256, 200, 150}, {500, 500, 400, 300},
        {50, 50, 100, 75},    {800, 600, 800, 600}, {1000, 10, 100, 75},  {0, 100, 800, 600},
        {400, 300, 400, 300}, {399, 300, 200, 150},
    };
    const std::vector<uint8_t> data = ReadData("large.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boxWidth) + " x " + std::to_string(c.boxHeight));
        ImageRep image;
        int width = 0, height = 0;
        JpegScaledRequest request;
        request.boxWidth = c.boxWidth;
        request.boxHeight = c.boxHeight;
        ASSERT_TRUE(DecodeJpegScaled(data.data(), data.size(), request, image, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetFormat(), kFormatRGB);
        // Samples sit at a quarter and three quarters of the width on the middle row, well inside
        // each half, away from the seam where scaling mixes the two colours.
        EXPECT_LE(ChannelDistance(PixelOf(image, c.width / 4, c.height / 2), kLeftHalf), 2);
        EXPECT_LE(ChannelDistance(PixelOf(image, 3 * c.width / 4, c.height / 2), kRightHalf), 2);
    }
}

TEST(ImageLoad, JpegLoadedIntoABoxIsScaledThenFitted)
{
    ImageRep image;
    // 500x375 is 800x600 fitted to the 500x500 box with its 4:3 shape kept: width 500, height 500
    // * 600 / 800 = 375.
    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("large.jpg")), 500, 500));
    EXPECT_EQ(image.GetWidth(), 500);
    EXPECT_EQ(image.GetHeight(), 375);
    EXPECT_LE(ChannelDistance(PixelOf(image, 100, 200), kLeftHalf), 2);
    EXPECT_LE(ChannelDistance(PixelOf(image, 400, 200), kRightHalf), 2);

    // Reloading the same image without a box must return to full size; the earlier boxed result is
    // not carried over.
    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("large.jpg"))));
    EXPECT_EQ(image.GetWidth(), 800);
    EXPECT_EQ(image.GetHeight(), 600);

    ImageMemoryRep encoded;
    ASSERT_TRUE(LoadEncoded(encoded, "large.jpg"));
    ASSERT_TRUE(image.LoadMemory(encoded, 100, 100));
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 75);
}

TEST(ImageLoad, OtherFormatsLoadedIntoABoxAreFitted)
{
    ImageRep image;
    ASSERT_TRUE(image.LoadFile(WidePath(DataPath("large.png")), 40, 40));
    EXPECT_EQ(image.GetWidth(), 40);
    EXPECT_EQ(image.GetHeight(), 30);
    // PNG has no reduced-scale decode, so the whole image is resized; even so, the two halves are
    // expected to come through exactly, with tolerance 0.
    EXPECT_EQ(PixelOf(image, 5, 15), kLeftHalf);
    EXPECT_EQ(PixelOf(image, 35, 15), kRightHalf);
}

// Every byte of the canvas outside the image part is zero.
bool ZeroOutside(const ImageRep& canvas, int width, int height)
{
    // Rows inside the image part are checked from the end of its pixels, for example byte 12 * 3 =
    // 36 for a 12-pixel RGB part, through the end of the line including padding. Rows below the
    // part are checked in full.
    for (int y = 0; y < canvas.GetHeight(); ++y) {
        const uint8_t* row = canvas.GetPixels() + y * canvas.GetBytesPerLine();
        const int from = y < height ? width * canvas.GetBytesPerPixel() : 0;
        for (int i = from; i < canvas.GetBytesPerLine(); ++i) {
            if (row[i] != 0)
                return false;
        }
    }
    return true;
}

TEST(ImageLoad, BoundedLoadingPutsTheImageInTheCornerOfAZeroCanvas)
{
    struct Case {
        const char* file;
        bool withAlpha;
        int format;
        int width, height;  // of the image part
        PLPixel32 corner;   // the pixel at (1, 1)
        int tolerance;
    };
    const PLPixel32 colour = Colour(1, 1);
    // The canvas is always 256x256. Only the image part varies: large.jpg fits at a quarter scale
    // (200x150), while large.png is decoded whole and fitted to 256x192. withAlpha turns every
    // result into RGBA, and without it grey.jpg stays grey and rgba.png loses its alpha.
    const Case cases[] = {
        {"rgb.png", false, kFormatRGB, 12, 7, colour, 0},
        {"rgb.png", true, kFormatRGBA, 12, 7, colour, 0},
        {"rgba.png", false, kFormatRGB, 12, 7, colour, 0},
        {"colour.jpg", false, kFormatRGB, 12, 7, colour, 6},
        {"colour.jpg", true, kFormatRGBA, 12, 7, colour, 6},
        {"grey.jpg", false, kFormatGrey, 12, 7, GreyPixel(Grey(1, 1)), 4},
        {"grey.jpg", true, kFormatRGBA, 12, 7, GreyPixel(Grey(1, 1)), 4},
        {"large.jpg", false, kFormatRGB, 200, 150, kLeftHalf, 2},  // decoded at 1/4
        {"large.jpg", true, kFormatRGBA, 200, 150, kLeftHalf, 2},
        {"large.png", false, kFormatRGB, 256, 192, kLeftHalf, 0},  // decoded whole, then fitted
        {"large.png", true, kFormatRGBA, 256, 192, kLeftHalf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.withAlpha ? " with alpha" : ""));
        ImageMemoryRep encoded;
        ASSERT_TRUE(LoadEncoded(encoded, c.file));
        ImageRep canvas;
        int width = 0, height = 0;
        ASSERT_TRUE(canvas.LoadMemoryBounded(encoded, 256, 256, c.withAlpha, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(canvas.GetWidth(), 256);
        EXPECT_EQ(canvas.GetHeight(), 256);
        EXPECT_EQ(canvas.GetFormat(), c.format);
        EXPECT_LE(ChannelDistance(PixelOf(canvas, 1, 1), c.corner), c.tolerance);
        EXPECT_TRUE(ZeroOutside(canvas, width, height));
    }
}

TEST(ImageLoad, BoundedLoadingNeedsABoxAndBytes)
{
    ImageMemoryRep encoded;
    ASSERT_TRUE(LoadEncoded(encoded, "rgb.png"));
    ImageRep canvas;
    int width = -1, height = -1;
    // A zero box side is refused, and the width out-parameter is reset to 0 from its -1, so
    // callers get a defined size even on failure.
    EXPECT_FALSE(canvas.LoadMemoryBounded(encoded, 0, 256, false, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(canvas.IsValid());
    // A box alone is not enough: empty encoded memory is refused as well.
    EXPECT_FALSE(canvas.LoadMemoryBounded(ImageMemoryRep(), 16, 16, false, width, height));
    EXPECT_FALSE(canvas.IsValid());
}

TEST(ImageSave, TheExtensionChoosesTheEncoder)
{
    struct Case {
        const char* name;
        int detected;  // PLAnyPicDecoder type of the written file; 0: refused
    };
    // Uppercase extensions must work, and only the text after the last dot counts: "png" has no
    // extension and "a.png.x" has extension "x".
    const Case cases[] = {
        {"a.png", PLAnyPicDecoder::PNG},
        {"a.PNG", PLAnyPicDecoder::PNG},
        {"a.jpg", PLAnyPicDecoder::JPEG},
        {"a.JPG", PLAnyPicDecoder::JPEG},
        {"a.jpeg", PLAnyPicDecoder::JPEG},
        {"a.bmp", PLAnyPicDecoder::BMP},
        {"a.tif", PLAnyPicDecoder::TIFF},
        {"a.tiff", PLAnyPicDecoder::TIFF},
        {"a.gif", 0},
        {"a.txt", 0},
        {"png", 0},
        {"a.png.x", 0},
    };
    // What SaveFile writes is what the extension test says it writes.
    for (const Case& c : cases) {
        const std::string name = c.name;
        const size_t dot = name.rfind('.');
        // The extension is taken the same way SaveFile must take it, so IsSupportedSaveExtension
        // and the real save are checked against the same table.
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        EXPECT_EQ(ImageRep::IsSupportedSaveExtension(std::wstring(extension.begin(), extension.end())),
                  c.detected != 0)
            << c.name;
    }
    TempFolder folder;
    for (int format : {kFormatRGB, kFormatRGBA, kFormatGrey}) {
        ImageRep image;
        MakeImage(image, 5, 3, format, kColour);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(format));
            const auto path = folder / c.name;
            // Removing the file first keeps a file written for an earlier format from satisfying
            // the exists check or the type detection.
            std::filesystem::remove(path);
            ASSERT_EQ(image.SaveFile(WidePath(path)), c.detected != 0);
            if (!c.detected) {
                EXPECT_FALSE(std::filesystem::exists(path));
                continue;
            }
            // The buffer starts zero-filled, so a file shorter than 64 bytes still gives
            // DetectFileType a full buffer.
            std::vector<uint8_t> bytes(64);
            std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), 64);
            EXPECT_EQ(PLAnyPicDecoder::DetectFileType(bytes.data(), bytes.size()), c.detected);
        }
    }
    // A default ImageRep has no pixels and must not write a file; nor may a save into a folder
    // that does not exist.
    EXPECT_FALSE(ImageRep().SaveFile(WidePath(folder / "empty.png")));
    ImageRep image;
    MakeImage(image, 2, 2, kFormatRGB, kColour);
    EXPECT_FALSE(image.SaveFile(WidePath(folder / "missing" / "a.png")));
}

TEST(ImageSave, LosslessFormatsReadBackTheSamePixels)
{
    struct Case {
        const char* name;
        int format;
        int loadedFormat;  // TIFF is written from 32-bit pixels, so RGB comes back opaque RGBA
    };
    const auto pattern = [](int x, int y) {
        PLPixel32 c = Colour(x, y);
        // The alpha changes by row, 5, 45, ... 165 for y = 0..4, so any row mix-up in the alpha
        // channel shows up.
        c.a = uint8_t(40 * y + 5);
        return c;
    };
    TempFolder folder;
    for (const Case& c : {Case{"a.png", kFormatRGB, kFormatRGB}, Case{"b.png", kFormatRGBA, kFormatRGBA},
                          Case{"c.tif", kFormatRGB, kFormatRGBA}, Case{"d.tif", kFormatRGBA, kFormatRGBA}}) {
        ImageRep image, loaded;
        MakeImage(image, 7, 5, c.format, pattern);
        const std::wstring path = WidePath(folder / c.name);
        ASSERT_TRUE(image.SaveFile(path));
        ASSERT_TRUE(loaded.LoadFile(path));
        EXPECT_EQ(loaded.GetFormat(), c.loadedFormat) << c.name;
        // The reference is the saved image's own pixels, not the pattern, so whatever MakeImage
        // kept for an RGB image is what must come back.
        EXPECT_EQ(ImageDistance(loaded, [&](int x, int y) { return PixelOf(image, x, y); }), 0) << c.name;
    }
}

TEST(ImageSave, JpegQualityDefaultsTo70AndIsClamped)
{
    struct Case {
        const char* name;
        int quality;  // 0: SaveFile without a quality
        int estimated;
    };
    TempFolder folder;
    ImageRep image;
    MakeImage(image, 16, 16, kFormatRGB, [](int x, int y) { return Colour(x % 12, y % 7); });
    // GetQuality estimates the quality from the written JPEG. No quality gives 70, 40 gives 40,
    // and 150 reads back as 99; the uppercase and .jpeg names also pick the JPEG encoder.
    for (const Case& c : {Case{"a.JPG", 0, 70}, Case{"b.jpeg", 40, 40}, Case{"c.jpg", 150, 99}}) {
        const std::wstring path = WidePath(folder / c.name);
        ASSERT_TRUE(c.quality ? image.SaveFile(path, c.quality) : image.SaveFile(path));
        ImageMemoryRep written;
        ASSERT_TRUE(written.LoadFile(path));
        EXPECT_EQ(written.GetQuality(), c.estimated) << c.name;
    }
}

TEST(ImageSave, PngQualityIsTheCompressionLevelClampedTo9)
{
    TempFolder folder;
    ImageRep image;
    // The pattern repeats every 12 columns and 7 rows, so the compression level makes a visible
    // difference in output size.
    MakeImage(image, 64, 64, kFormatRGB, [](int x, int y) { return Colour(x % 12, y % 7); });
    const auto written = [&](int quality) {
        const auto path = folder / ("q" + std::to_string(quality) + ".png");
        EXPECT_TRUE(image.SaveFile(WidePath(path), quality));
        return ReadDataAt(path);
    };
    // Identical bytes for 20 and 9, and for -3 and 0, show that out-of-range levels are clamped to
    // 0..9. Level 9 being smaller than level 0 shows the number reaches the compressor.
    EXPECT_EQ(written(20), written(9));
    EXPECT_LT(written(9).size(), written(0).size());
    EXPECT_EQ(written(-3), written(0));
}

TEST(ImageFileType, ByExtensionAndByDecoder)
{
    struct Case {
        const wchar_t* path;
        int type;
    };
    // Lookup is by extension and ignores case. .pcx has no file type here, and an extension counts
    // only in the last path component, for either separator, so "dir.png/a" and "dir.png\a" give
    // 0.
    const Case cases[] = {
        {L"a.jpg", ft::kImageFileJPEG},
        {L"a.JPEG", ft::kImageFileJPEG},
        {L"a.Bmp", ft::kImageFileBMP},
        {L"a.tif", ft::kImageFileTIFF},
        {L"a.tiff", ft::kImageFileTIFF},
        {L"a.png", ft::kImageFilePNG},
        {L"a.gif", ft::kImageFileGIF},
        {L"a.pct", ft::kImageFilePICT},
        {L"a.tga", ft::kImageFileTGA},
        {L"a.psd", ft::kImageFilePSD},
        {L"a.pcx", 0},
        {L"a", 0},
        {L"dir.png/a", 0},
        {L"dir.png\\a", 0},
        {L"a.png.bak", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImageFileType(c.path), c.type) << std::filesystem::path(c.path).string();

    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::BMP), ft::kImageFileBMP);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::PICT), ft::kImageFilePICT);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::TGA), ft::kImageFileTGA);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::TIFF), ft::kImageFileTIFF);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::JPEG), ft::kImageFileJPEG);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::PNG), ft::kImageFilePNG);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::GIF), ft::kImageFileGIF);
    EXPECT_EQ(ImageFileTypeFromDecoderType(PLAnyPicDecoder::PSD), ft::kImageFilePSD);
    // Decoder types without a matching file type, and 99, which is no decoder type, all map to
    // kImageFileUnknown.
    for (int other : {int(PLAnyPicDecoder::Unknown), int(PLAnyPicDecoder::EPSTIFF), int(PLAnyPicDecoder::WMF),
                      int(PLAnyPicDecoder::PCX), int(PLAnyPicDecoder::PPM), int(PLAnyPicDecoder::IFF85), 99})
        EXPECT_EQ(ImageFileTypeFromDecoderType(other), ft::kImageFileUnknown);
}

// The direct JPEG path reads untrusted bytes: every answer must be an image or false.
TEST(ImageLoadHostile, TruncatedAndCorruptedJpegsDecodeOrFail)
{
    for (const char* file : {"colour.jpg", "grey.jpg", "progressive.jpg", "cmyk.jpg"}) {
        const std::vector<uint8_t> data = ReadData(file);
        ASSERT_FALSE(data.empty());
        // Both request shapes are exercised, plain and padded with alpha, because they take
        // different paths after decoding.
        for (const bool pad : {false, true}) {
            JpegScaledRequest request;
            request.boxWidth = 16;
            request.boxHeight = 16;
            request.pad = pad;
            request.withAlpha = pad;
            for (size_t length = 0; length < data.size(); ++length) {
                ImageRep image;
                int width = 0, height = 0;
                // A cut file may still decode, for example when it stops after enough scan data;
                // the rule is only that a true result comes with a valid image.
                if (DecodeJpegScaled(data.data(), length, request, image, width, height)) {
                    EXPECT_TRUE(image.IsValid()) << file << " cut to " << length;
                }
            }
        }
        // Every bit of the first 256 bytes, where the markers and tables sit, is flipped, then
        // every 13th bit of the rest, to bound the run time.
        for (size_t bit = 0; bit < data.size() * 8; bit += bit < 2048 ? 1 : 13) {
            std::vector<uint8_t> flipped = data;
            flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
            ImageRep image;
            int width = 0, height = 0;
            if (DecodeJpegScaled(flipped.data(), flipped.size(), {}, image, width, height)) {
                EXPECT_TRUE(image.IsValid()) << file << " bit " << bit;
            }
        }
    }
}

TEST(ImageLoadHostile, HugeJpegDimensionsAllocateNothing)
{
    std::vector<uint8_t> data = ReadData("progressive.jpg");
    size_t at = 2;
    // The search finds the first baseline (C0) or progressive (C2) start-of-frame marker. The
    // marker's height and width start 5 bytes after its 0xFF, behind the marker, the segment
    // length and the precision byte.
    while (at + 9 < data.size() && !(data[at] == 0xFF && (data[at + 1] == 0xC0 || data[at + 1] == 0xC2)))
        ++at;
    // at + 9 < size means the search stopped on a marker with its four dimension bytes present,
    // not at the end of the data.
    ASSERT_LT(at + 9, data.size());
    for (size_t i = at + 5; i < at + 9; ++i)
        data[i] = 0xFF;  // 65535 x 65535
    ImageRep image;
    int width = 0, height = 0;
    // The default request has no box, so the decoder is asked for the full 65535x65535 image and
    // must refuse it.
    EXPECT_FALSE(DecodeJpegScaled(data.data(), data.size(), {}, image, width, height));
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageLoadHostile, TruncatedFilesThroughEveryLoaderLoadOrFail)
{
    for (const char* file : {"rgba.png", "palette.png", "rgb.tif", "plain.gif", "colour.jpg"}) {
        const std::vector<uint8_t> data = ReadData(file);
        // Cuts start at 1 byte and step by 3, since a 0-length cut cannot be set; cuts that
        // SetData refuses are skipped.
        for (size_t length = 1; length < data.size(); length += 3) {
            ImageMemoryRep encoded;
            std::vector<uint8_t> part(data.begin(), data.begin() + long(length));
            if (!encoded.SetData(int(length), part.data(), false, 0))
                continue;
            ImageRep image, canvas;
            int width = 0, height = 0;
            if (image.LoadMemory(encoded)) {
                EXPECT_TRUE(image.IsValid());
            }
            // A bounded load that succeeds must report an image part inside its 8x8 box, however
            // little of the file there was.
            if (canvas.LoadMemoryBounded(encoded, 8, 8, true, width, height)) {
                EXPECT_TRUE(width <= 8 && height <= 8) << file << " cut to " << length;
            }
        }
    }
}

}  // namespace
