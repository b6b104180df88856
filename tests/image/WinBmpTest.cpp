/*
 * Checks the DIB-backed bitmap PLWinBmp and the CWinBmp wrapper built on it. PLWinBmp tests cover
 * row padding, the packed header, colour table and bottom-up rows, round trips through packed
 * memory, refusal of malformed or short DIBs, decoding into it, and reading GDI bitmap handles of
 * several depths; ImageRep's HBITMAP loader is checked the same way. CWinBmp tests cover loading
 * to 32 bits, failure behaviour, depth conversion, fading, greying out, flattening, blending,
 * encoder names, fitting into rectangles, recolouring and icon images. Small helpers read
 * little-endian fields, write raw pixels, build 32-bit CWinBmps and release GDI handles.
 */
#include "ImageRepTestUtil.h"

#include "image/CWinBmp.h"
#include "image/PLAnyPicDecoder.h"
#include "image/PLWinBmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using namespace imagetest;
using orbisk::bmputils::BlendOverColorRef;
using orbisk::bmputils::CWinBmp;
using orbisk::bmputils::GetEncoderNameForPath;
using orbisk::bmputils::IconImages;
using orbisk::imageutils::kFormatRGB;
using orbisk::imageutils::kFormatRGBA;
using orbisk::utils::CColor;
using orbisk::utils::IntRect;

// Reads a little-endian 32-bit field. The top byte is widened before shifting because the others
// promote to int, and a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t Le32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
}

uint16_t Le16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

// Writes the first GetBitsPerPixel() / 8 bytes of c at (x, y) in their memory order, so for B8G8R8
// the pixel's first three bytes land as stored; formats under 8 bits copy nothing.
void SetPixel(PLBmp& bitmap, int x, int y, PLPixel32 c)
{
    std::memcpy(bitmap.GetLine(y) + x * (bitmap.GetBitsPerPixel() / 8), &c,
                size_t(bitmap.GetBitsPerPixel() / 8));
}

// A 32-bit CWinBmp of width x height pixels from colour(x, y), alpha included.
void MakeWinBmp(CWinBmp& bitmap, int width, int height, const std::function<PLPixel32(int, int)>& colour)
{
    ImageRep image;
    MakeImage(image, width, height, kFormatRGBA, colour);
    ASSERT_TRUE(bitmap.CreateFromImageRep(image));
}

// Rows are rounded up to a multiple of 4 bytes: 10 pixels of 24 bits are 30 bytes, padded to 32;
// 33 pixels of 1 bit are 33 bits, padded to 8 bytes; 1 pixel of 16 bits is padded to 4. The packed
// size must agree with GetDIBSize, and memory used is 192 bytes above it.
TEST(PLWinBmp, RowsArePaddedToWholeWords)
{
    struct Case {
        int width;
        const char* format;
        int64_t bytesPerLine;
    };
    const Case cases[] = {{10, "B8G8R8", 32}, {10, "L1", 4},    {5, "I8", 8}, {3, "A8R8G8B8", 12},
                          {33, "L1", 8},      {1, "R5G6B5", 4}, {4, "I8", 4}};
    for (const Case& c : cases) {
        PLWinBmp bitmap;
        bitmap.Create(c.width, 2, PLPixelFormat::FindByName(c.format), nullptr, 0, {});
        EXPECT_EQ(bitmap.GetBytesPerLine(), c.bytesPerLine) << c.width << " " << c.format;
        EXPECT_EQ(int64_t(bitmap.GetPackedSize()), GetDIBSize(c.width, 2, bitmap.GetBitsPerPixel()));
        EXPECT_EQ(bitmap.GetMemoryUsed(), int64_t(bitmap.GetPackedSize()) + 192);
    }
}

TEST(PLWinBmp, ANewBitmapIsSixteenSquareGreyIndexed)
{
    const PLWinBmp bitmap;
    EXPECT_EQ(bitmap.GetWidth(), 16);
    EXPECT_EQ(bitmap.GetHeight(), 16);
    EXPECT_EQ(bitmap.GetPixelFormat().GetName(), "I8");
    EXPECT_EQ(bitmap.GetPalette()[200], (PLPixel32{200, 200, 200, 255}));
    // A 40-byte header, a 256-entry palette of 4 bytes each and 16 rows of 16 bytes.
    EXPECT_EQ(bitmap.GetPackedSize(), size_t(40 + 1024 + 256));
}

TEST(PLWinBmp, PackedDibHasTheHeaderThenBottomUpRows)
{
    PLWinBmp bitmap;
    // 3 pixels of 3 bytes are 9 bytes, padded to 12 per row. The header expected: size 40, width
    // 3, positive height 2, one plane, 24 bits, and zeros from offset 16 to 40.
    bitmap.Create(3, 2, PLPixelFormat::FindByName("B8G8R8"), nullptr, 0, {});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(bitmap, x, y, {uint8_t(10 * x), uint8_t(y), uint8_t(100 + x), 0});
    const uint8_t* dib = bitmap.GetBitmapInfo();
    ASSERT_EQ(bitmap.GetPackedSize(), size_t(40 + 2 * 12));
    EXPECT_EQ(Le32(dib), 40u);
    EXPECT_EQ(Le32(dib + 4), 3u);
    EXPECT_EQ(Le32(dib + 8), 2u);
    EXPECT_EQ(Le16(dib + 12), 1);
    EXPECT_EQ(Le16(dib + 14), 24);
    for (int offset = 16; offset < 40; offset += 4)
        EXPECT_EQ(Le32(dib + offset), 0u) << "header field at " << offset;
    // The bottom row (y = 1) first, padded with zeros to 12 bytes.
    const uint8_t rows[24] = {0, 1, 100, 10, 1, 101, 20, 1, 102, 0, 0, 0,
                              0, 0, 100, 10, 0, 101, 20, 0, 102, 0, 0, 0};
    EXPECT_EQ(std::memcmp(dib + 40, rows, sizeof rows), 0);
}

TEST(PLWinBmp, PaletteIsTheColourTable)
{
    PLWinBmp bitmap;
    // The 2-entry colour table of 8 bytes sits right after the header and is the palette itself,
    // not a copy; the 2-bit row, padded to 4 bytes, starts at 48.
    bitmap.Create(2, 1, PLPixelFormat::FindByName("L1"), nullptr, 0, {});
    const uint8_t* dib = bitmap.GetBitmapInfo();
    EXPECT_EQ(bitmap.GetPackedSize(), size_t(40 + 8 + 4));
    EXPECT_EQ(Le16(dib + 14), 1);
    EXPECT_EQ(static_cast<const void*>(bitmap.GetPalette()), static_cast<const void*>(dib + 40));
    EXPECT_EQ(Le32(dib + 44), 0xFFFFFFFFu) << "entry 1 of the grey ramp is white";
    EXPECT_EQ(bitmap.GetLine(0), dib + 48);
}

TEST(PLWinBmp, FormatsOfDibBitCounts)
{
    EXPECT_EQ(FormatForDIBBits(1).GetName(), "L1");
    EXPECT_EQ(FormatForDIBBits(8).GetName(), "I8");
    EXPECT_EQ(FormatForDIBBits(16).GetName(), "X1R5G5B5");
    EXPECT_EQ(FormatForDIBBits(24).GetName(), "R8G8B8");
    EXPECT_EQ(FormatForDIBBits(32).GetName(), "X8R8G8B8");
    // 4-bit DIBs have no matching format. GetDIBSize(10, 3, 8) adds the 1024-byte table to three
    // rows of 10 bytes padded to 12; at 32 bits there is no table and each row is 40 bytes.
    EXPECT_TRUE(FormatForDIBBits(4).IsUnnamed());
    EXPECT_EQ(GetDIBSize(10, 3, 8), 40 + 1024 + 3 * 12);
    EXPECT_EQ(GetDIBSize(10, 3, 32), 40 + 3 * 40);
}

TEST(PLWinBmp, ACopiedDibComesBackWithItsPixelsAndPalette)
{
    PLWinBmp original;
    original.Create(5, 3, PLPixelFormat::FindByName("I8"), nullptr, 0, {});
    for (int i = 0; i < 256; ++i)
        original.GetPalette()[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            original.GetLine(y)[x] = uint8_t(x * 3 + y);
    const std::vector<uint8_t> packed = original.CopyToGlobalMemory();
    ASSERT_EQ(packed.size(), original.GetPackedSize());

    PLWinBmp copy;
    copy.CreateFromDIB(packed.data(), packed.size());
    EXPECT_EQ(copy.GetPixelFormat().GetName(), "I8");
    ASSERT_EQ(copy.GetSize(), (PLPoint{5, 3}));
    // Pixel (4, 2) is 4 * 3 + 2 = 14 and palette entry 9 is (9, 246, 7), so both rows and colour
    // table come back; packing the copy again gives the same bytes.
    EXPECT_EQ(copy.GetPalette()[9], (PLPixel32{9, 246, 7, 0}));
    EXPECT_EQ(copy.GetLine(2)[4], 14);
    EXPECT_EQ(copy.CopyToGlobalMemory(), packed);
}

TEST(PLWinBmp, MalformedDibsAreRefusedWithACodecError)
{
    PLWinBmp source;
    source.Create(4, 2, PLPixelFormat::FindByName("B8G8R8"), nullptr, 0, {});
    const std::vector<uint8_t> good = source.CopyToGlobalMemory();
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites one header field of a valid packed 4 x 2 24-bit DIB at its offset; a
    // height of 0xFFFFFFFE reads as -2, meaning top-down rows. Then every length shorter than the
    // whole DIB, and a null pointer, must be refused with the same code.
    const Case cases[] = {
        {"a larger header", 0, {124, 0, 0, 0}},
        {"no width", 4, {0, 0, 0, 0}},
        {"top-down rows", 8, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"two planes", 12, {2, 0}},
        {"4 bits", 14, {4, 0}},
        {"run-length encoding", 16, {1, 0, 0, 0}},
        {"a huge width", 4, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"more rows than bytes", 8, {3, 0, 0, 0}},
        {"a partial colour table", 32, {16, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.offset));
        PLWinBmp bitmap;
        EXPECT_EQ(CodeOf([&] { bitmap.CreateFromDIB(bad.data(), bad.size()); }), PLErr::FormatUnknown)
            << c.what;
    }
    for (size_t length = 0; length < good.size(); ++length) {
        PLWinBmp bitmap;
        EXPECT_EQ(CodeOf([&] { bitmap.CreateFromDIB(good.data(), length); }), PLErr::FormatUnknown) << length;
    }
    PLWinBmp bitmap;
    EXPECT_EQ(CodeOf([&] { bitmap.CreateFromDIB(nullptr, 100); }), PLErr::FormatUnknown);
}

TEST(PLWinBmp, DecodersFillItLikeAPlainBitmap)
{
    // Decoding the same bytes into a PLAnyBmp and into a PLWinBmp must give the same pixel format
    // and identical pixels, across PNG, JPEG, TIFF and GIF inputs.
    for (const char* file : {"rgb.png", "rgba.png", "palette.png", "colour.jpg", "grey.jpg", "rgb.tif",
                             "tiled.tif", "bilevel.tif", "plain.gif", "interlaced.gif"}) {
        const std::vector<uint8_t> data = ReadData(file);
        PLAnyPicDecoder decoder;
        PLAnyBmp plain;
        PLWinBmp windows;
        decoder.DecodeMemory(data.data(), data.size(), plain);
        decoder.DecodeMemory(data.data(), data.size(), windows);
        EXPECT_EQ(windows.GetPixelFormat(), plain.GetPixelFormat()) << file;
        EXPECT_EQ(MaxDistance(windows, [&](int x, int y) { return PixelAt(plain, x, y); }), 0) << file;
    }
}

// Owns a bitmap handle for a test.
struct Bitmap {
    // Deleted with DeleteObject when the owner goes out of scope.
    HBITMAP handle;
    ~Bitmap() { DeleteObject(handle); }
};

// A DIB section of the header's layout (bottom-up), with a colour table of entries.
Bitmap Section(int width, int height, int bits, const std::vector<RGBQUAD>& colours, BYTE*& rows)
{
    // Room for a 40-byte header and 256 colour entries, of which only the given ones are copied;
    // the positive height makes the section bottom-up, and rows receives the section's pixel
    // memory for the caller to fill.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * 256);
    BITMAPINFOHEADER header{40, width, height, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(info.data(), &header, sizeof header);
    std::memcpy(info.data() + sizeof header, colours.data(), 4 * colours.size());
    void* bits_ = nullptr;
    Bitmap bitmap{CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                   &bits_, nullptr, 0)};
    rows = static_cast<BYTE*>(bits_);
    return bitmap;
}

TEST(PLWinBmp, BitmapHandlesGiveTheirPixelsAtTheirDepth)
{
    // 3 x 2 pixels of each depth, each pixel i (top row first) of colour i of a table.
    const std::vector<RGBQUAD> colours = {{0, 0, 255, 0}, {0, 255, 0, 0},     {255, 0, 0, 0},
                                          {9, 8, 7, 0},   {255, 255, 255, 0}, {1, 2, 3, 0}};
    struct Case {
        int bits;
        int expectedBits;
        const char* format;
    };
    // 4-bit sections come back as I8 and 24-bit ones as 32-bit X8R8G8B8.
    for (const Case c :
         {Case{4, 8, "I8"}, Case{8, 8, "I8"}, Case{24, 32, "X8R8G8B8"}, Case{32, 32, "X8R8G8B8"}}) {
        BYTE* rows = nullptr;
        const Bitmap bitmap = Section(3, 2, c.bits, colours, rows);
        ASSERT_NE(bitmap.handle, nullptr);
        // Rows round up to 4 bytes: 3 pixels of 4 bits take 4 bytes, of 24 bits 9 bytes padded to
        // 12, of 32 bits 12.
        const int stride = (3 * c.bits + 31) / 32 * 4;
        for (int i = 0; i < 6; ++i) {
            // i / 3 is the row counted from the top, so the top row lands at the second stride.
            BYTE* row = rows + (1 - i / 3) * stride;  // bottom-up
            const int x = i % 3;
            if (c.bits == 4)
                row[x / 2] |= BYTE(i << (x % 2 ? 0 : 4));
            else if (c.bits == 8)
                row[x] = BYTE(i);
            else
                std::memcpy(row + x * c.bits / 8, &colours[size_t(i)], 3);
        }
        PLWinBmp bmp;
        bmp.CreateFromHBitmap(bitmap.handle);
        ASSERT_EQ(bmp.GetSize(), (PLPoint{3, 2})) << c.bits;
        EXPECT_EQ(bmp.GetBitsPerPixel(), c.expectedBits) << c.bits;
        EXPECT_EQ(bmp.GetPixelFormat().GetName(), c.format) << c.bits;
        for (int i = 0; i < 6; ++i) {
            const RGBQUAD& q = colours[size_t(i)];
            // The result is read top row first, so row i / 3 here matches the order the pixels
            // were written in.
            const uint8_t* pixel = bmp.GetLine(i / 3) + (i % 3) * (c.expectedBits / 8);
            if (c.expectedBits == 8) {
                EXPECT_EQ(*pixel, i) << c.bits;
                EXPECT_EQ(bmp.GetPalette()[i], (PLPixel32{q.rgbBlue, q.rgbGreen, q.rgbRed, 0})) << c.bits;
            } else {
                EXPECT_EQ(std::vector<int>(pixel, pixel + 3),
                          (std::vector<int>{q.rgbBlue, q.rgbGreen, q.rgbRed}))
                    << c.bits << " pixel " << i;
            }
        }
    }
}

TEST(PLWinBmp, DeviceBitmapsComeBackAsTheirRows)
{
    // 1-bit rows are padded to words: 10 pixels take 2 bytes.
    const BYTE mono[] = {0xA5, 0x40, 0x0F, 0xC0};
    const Bitmap bilevel{CreateBitmap(10, 2, 1, 1, mono)};
    PLWinBmp bmp;
    bmp.CreateFromHBitmap(bilevel.handle);
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "L1");
    EXPECT_EQ(bmp.GetLine(0)[0], 0xA5);
    // Byte 1 of row 0 holds pixels 8 and 9 in its top two bits, hence the 0xC0 mask; its padding
    // bits are not checked.
    EXPECT_EQ(bmp.GetLine(0)[1] & 0xC0, 0x40);
    EXPECT_EQ(bmp.GetLine(1)[0], 0x0F);
    EXPECT_EQ(bmp.GetPalette()[1], (PLPixel32{255, 255, 255, 0}));

    // No handle, and depths a bitmap cannot be read at, are codec errors.
    EXPECT_EQ(CodeOf([&] { bmp.CreateFromHBitmap(nullptr); }), PLErr::FormatUnknown);
    const Bitmap colour{CreateCompatibleBitmap(nullptr, 4, 4)};
    BITMAPINFOHEADER header{40, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> info(40 + 4 * 256);
    std::memcpy(info.data(), &header, sizeof header);
    std::vector<BYTE> rows(16);
    // These checks go straight to GDI: reading 8-bit rows from this handle with no device context
    // gives 0 lines, and CreateBitmap gives no handle for a zero width or for 8 bits without data.
    EXPECT_EQ(GetDIBits(nullptr, colour.handle, 0, 4, rows.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
}

TEST(ImageRep, LoadFromHBitmapRoundTripsThePixels)
{
    // A 32-bit device bitmap of the image's pixels, then back into an image.
    std::vector<uint8_t> pixels;
    // Pixels are 4 bytes each, the fourth zero; the image is expected as 3-byte RGB whose bytes
    // equal the first three of each source pixel, in the same order.
    for (int i = 0; i < 5 * 3; ++i)
        pixels.insert(pixels.end(), {uint8_t(10 * i), uint8_t(255 - i), uint8_t(3 * i), 0});
    const Bitmap bitmap{CreateBitmap(5, 3, 1, 32, pixels.data())};
    orbisk::imageutils::ImageRep image;
    ASSERT_TRUE(image.LoadFromHBitmap(bitmap.handle));
    ASSERT_EQ(image.GetWidth(), 5);
    ASSERT_EQ(image.GetHeight(), 3);
    ASSERT_EQ(image.GetFormat(), kFormatRGB);
    for (int i = 0; i < 5 * 3; ++i)
        EXPECT_EQ(std::vector<int>(image.GetPixels() + 3 * i, image.GetPixels() + 3 * i + 3),
                  std::vector<int>(pixels.begin() + 4 * i, pixels.begin() + 4 * i + 3));
    // An indexed bitmap comes as its colours.
    BYTE* rows = nullptr;
    // An 8-bit section whose first pixel is index 1 comes back as that colour-table entry's bytes,
    // (40, 50, 60).
    const Bitmap indexed = Section(2, 1, 8, {{0, 0, 0, 0}, {40, 50, 60, 0}}, rows);
    rows[0] = 1;
    ASSERT_TRUE(image.LoadFromHBitmap(indexed.handle));
    ASSERT_EQ(image.GetFormat(), kFormatRGB);
    EXPECT_EQ(std::vector<int>(image.GetPixels(), image.GetPixels() + 6),
              (std::vector<int>{40, 50, 60, 0, 0, 0}));
    EXPECT_FALSE(image.LoadFromHBitmap(nullptr));
    EXPECT_FALSE(image.IsValid());
}

TEST(CWinBmp, LoadingGivesA32BitBitmap)
{
    struct Case {
        const char* file;
        const char* format;
    };
    // Every loaded file becomes 32-bit: A8R8G8B8 for the file with alpha, X8R8G8B8 otherwise, grey
    // and bilevel inputs included.
    for (const Case& c :
         {Case{"rgb.png", "X8R8G8B8"}, Case{"rgba.png", "A8R8G8B8"}, Case{"plain.gif", "X8R8G8B8"},
          Case{"grey.jpg", "X8R8G8B8"}, Case{"bilevel.tif", "X8R8G8B8"}}) {
        CWinBmp bitmap;
        ASSERT_TRUE(bitmap.LoadFile(WidePath(DataPath(c.file)))) << c.file;
        EXPECT_EQ(bitmap.GetBitmap()->GetPixelFormat().GetName(), c.format) << c.file;
        EXPECT_EQ(bitmap.GetWidth(), kWidth);
        EXPECT_EQ(bitmap.GetHeight(), kHeight);
    }
}

TEST(CWinBmp, AMissingFileKeepsTheBitmapAndABadOneEmptiesIt)
{
    TempFolder folder;
    std::ofstream(folder / "bad.png") << "no picture";
    CWinBmp bitmap;
    ASSERT_TRUE(bitmap.LoadFile(WidePath(DataPath("rgb.png"))));
    // A missing file or a folder fails and keeps the loaded bitmap; a file that exists but does
    // not decode fails and drops it, leaving width 0.
    EXPECT_FALSE(bitmap.LoadFile(WidePath(folder / "missing.png")));
    EXPECT_EQ(bitmap.GetWidth(), kWidth);
    EXPECT_FALSE(bitmap.LoadFile(WidePath(folder / "")));
    EXPECT_EQ(bitmap.GetWidth(), kWidth) << "a folder is no regular file";
    EXPECT_FALSE(bitmap.LoadFile(WidePath(folder / "bad.png")));
    EXPECT_EQ(bitmap.GetBitmap(), nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 0);
}

TEST(CWinBmp, ImageRepCopiesKeepTheirDepthUntilConverted)
{
    ImageRep image;
    MakeImage(image, 4, 3, kFormatRGB, [](int x, int y) { return Colour(x, y); });
    CWinBmp bitmap;
    // A 24-bit RGB copy stays 24 bits until ConvertTo32Bit. Copying an empty ImageRep fails, and
    // Resize fails after that.
    ASSERT_TRUE(bitmap.CreateFromImageRep(image));
    EXPECT_EQ(bitmap.GetBitmap()->GetBitsPerPixel(), 24);
    bitmap.ConvertTo32Bit();
    EXPECT_EQ(bitmap.GetBitmap()->GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 3, 2), Colour(3, 2));
    ASSERT_TRUE(bitmap.Resize(8, 6));
    EXPECT_EQ(bitmap.GetWidth(), 8);
    EXPECT_FALSE(bitmap.CreateFromImageRep(ImageRep()));
    EXPECT_FALSE(bitmap.Resize(2, 2));
}

TEST(CWinBmp, FadeLightensTheTriangleBelowTheRisingDiagonal)
{
    CWinBmp bitmap;
    MakeWinBmp(bitmap, 4, 4, [](int, int) { return PLPixel32{0, 100, 200, 77}; });
    // Amount 255 turns faded pixels fully white while their alpha, 77, is kept.
    CWinBmp::Fade(*bitmap.GetBitmap(), 255);
    // Row i is faded from column (4 - i) x 4 / 4 on.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const PLPixel32 expected = x >= 4 - y ? PLPixel32{255, 255, 255, 77} : PLPixel32{0, 100, 200, 77};
            EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), x, y), expected) << x << "," << y;
        }
    }
    CWinBmp half;
    MakeWinBmp(half, 2, 2, [](int, int) { return PLPixel32{0, 100, 200, 255}; });
    CWinBmp::Fade(*half.GetBitmap(), 51);  // a fifth of the way to white
    // Each channel moves amount / 255 of its way to 255: 0 + 255 / 5 = 51, 100 + 155 / 5 = 131,
    // 200 + 55 / 5 = 211; alpha stays.
    EXPECT_EQ(PixelAt(*half.GetBitmap(), 1, 1), (PLPixel32{51, 131, 211, 255}));
}

TEST(CWinBmp, GreyOutGivesTheDisabledLook)
{
    struct Case {
        PLPixel32 pixel;
        PLPixel32 expected;
    };
    // PLPixel32 bytes run blue, green, red, alpha, as the red case below shows, so this face
    // colour's 200 is the third byte of the transparent case.
    const CColor face(200, 10, 20, 255);
    // White: luminance 255, grey 255; black: grey 128.
    const Case cases[] = {
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{0, 0, 0, 255}, {128, 128, 128, 255}},
        {{9, 9, 9, 0}, {20, 10, 200, 255}},      // transparent: the colour itself
        {{0, 0, 0, 102}, {171, 171, 171, 255}},  // 0.6 of the way from grey 128 to red level 200
    };
    for (const Case& c : cases) {
        CWinBmp bitmap;
        MakeWinBmp(bitmap, 1, 1, [&](int, int) { return c.pixel; });
        bitmap.GreyOut(face);
        EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 0, 0), c.expected);
    }
    ImageRep rgb;
    // A 24-bit copy without alpha is greyed out as well.
    MakeImage(rgb, 1, 1, kFormatRGB, [](int, int) { return PLPixel32{0, 0, 255, 255}; });
    CWinBmp bitmap;
    ASSERT_TRUE(bitmap.CreateFromImageRep(rgb));
    bitmap.GreyOut(face);
    EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 0, 0), (PLPixel32{155, 155, 155, 255})) << "red: luminance 54";
}

TEST(CWinBmp, FlattenOntoComposesOverTheColour)
{
    struct Case {
        PLPixel32 pixel;
        PLPixel32 expected;
    };
    const CColor background(0, 0, 255, 255);
    // Transparent pixels take the background, here blue in the first byte; at alpha 51 a fifth red
    // over four fifths blue gives 204 blue and 50 red.
    const Case cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},
        {{10, 20, 30, 0}, {255, 0, 0, 255}},
        {{0, 0, 255, 51}, {204, 0, 50, 255}},
    };
    for (const Case& c : cases) {
        CWinBmp bitmap;
        MakeWinBmp(bitmap, 1, 1, [&](int, int) { return c.pixel; });
        bitmap.FlattenOnto(background);
        EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 0, 0), c.expected);
        bitmap.FlattenOnto(CColor());
    }
    CWinBmp opaque;
    // The loaded PNG is X8R8G8B8, so its fourth byte is no alpha and flattening leaves even a zero
    // there unchanged.
    ASSERT_TRUE(opaque.LoadFile(WidePath(DataPath("rgb.png"))));
    SetPixel(*opaque.GetBitmap(), 0, 0, {1, 2, 3, 0});
    opaque.FlattenOnto(background);
    EXPECT_EQ(PixelAt(*opaque.GetBitmap(), 0, 0), (PLPixel32{1, 2, 3, 0})) << "a format without alpha stays";
}

TEST(CWinBmp, BlendOverColorRef)
{
    struct Case {
        int red, green, blue, alpha;
        COLORREF background, expected;
    };
    // A COLORREF holds red in its low byte, then green, then blue. Alpha 0 gives the background
    // and 255 the colour itself, so red 10, green 20, blue 30 is 0x1E140A; blue at 51 over red
    // gives 204 red (0xCC) and 50 blue (0x32).
    const Case cases[] = {
        {10, 20, 30, 0, 0x123456, 0x123456},
        {10, 20, 30, 255, 0x123456, 0x1E140A},
        {255, 0, 0, 51, 0x0000FF, 0x0000FF},    // red over red
        {0, 0, 255, 51, 0x000000FF, 0x3200CC},  // blue over red: a fifth blue
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendOverColorRef(c.red, c.green, c.blue, c.alpha, c.background), c.expected) << c.alpha;
}

TEST(CWinBmp, EncoderNameByTheLastFourCharacters)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // Matched on the last four characters without regard to case, so .tiff and .jpeg map to
    // nothing, a three-character path has none, and .gif has no encoder.
    const Case cases[] = {{L"a.jpg", L"JPEG"}, {L"A.JPG", L"JPEG"}, {L"x/a.Png", L"PNG"}, {L"a.bmp", L"BMP"},
                          {L"a.tif", L"TIF"},  {L"a.TIFF", L""},    {L"a.jpeg", L""},     {L"jpg", L""},
                          {L"", L""},          {L".gif", L""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetEncoderNameForPath(c.path), c.name);
}

TEST(CWinBmp, EffectsFitTheBitmapIntoTheRectangle)
{
    struct Case {
        int width, height;
        IntRect rect;
        bool keepAspect;
        IntRect placement;
    };
    // With aspect kept the bitmap is scaled to fit and centred: 100 x 50 in 200 x 200 becomes 200
    // x 100 at top 50; 50 x 100 in the rectangle at 10 becomes 100 x 200 at left 60. Without
    // aspect the rectangle is used as given. The copy has the placement's size and is A8R8G8B8.
    const Case cases[] = {
        {100, 50, {0, 0, 200, 200}, true, {0, 50, 200, 150}},
        {50, 100, {10, 10, 210, 210}, true, {60, 10, 160, 210}},
        {100, 50, {0, 0, 400, 100}, true, {100, 0, 300, 100}},  // a wide rectangle: fitted by height
        {100, 50, {5, 5, 45, 25}, false, {5, 5, 45, 25}},
        {100, 100, {0, 0, 30, 30}, true, {0, 0, 30, 30}},
    };
    for (const Case& c : cases) {
        CWinBmp bitmap;
        MakeWinBmp(bitmap, c.width, c.height, [](int, int) { return PLPixel32{1, 2, 3, 4}; });
        IntRect placement{};
        const auto rendered = bitmap.RenderWithEffects(c.rect, c.keepAspect, placement);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(placement.left, c.placement.left);
        EXPECT_EQ(placement.top, c.placement.top);
        EXPECT_EQ(placement.right, c.placement.right);
        EXPECT_EQ(placement.bottom, c.placement.bottom);
        EXPECT_EQ(rendered->GetWidth(), c.placement.right - c.placement.left);
        EXPECT_EQ(rendered->GetHeight(), c.placement.bottom - c.placement.top);
        EXPECT_EQ(rendered->GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(PixelAt(*rendered, 3, 3), (PLPixel32{1, 2, 3, 4}));
    }
    CWinBmp empty;
    IntRect placement{};
    // An empty bitmap or a rectangle of zero width renders nothing.
    EXPECT_FALSE(empty.RenderWithEffects({0, 0, 10, 10}, false, placement));
    CWinBmp bitmap;
    MakeWinBmp(bitmap, 2, 2, Colour);
    EXPECT_FALSE(bitmap.RenderWithEffects({0, 0, 0, 10}, false, placement));
}

TEST(CWinBmp, RecolouringIsUsedOnceAndAColourAdjustmentWins)
{
    const CColor key(10, 20, 30), match(200, 0, 0), other(0, 0, 200);
    CWinBmp bitmap;
    // Pixel 1 holds the key colour in blue, green, red bytes and becomes match; pixel 0 becomes
    // other.
    MakeWinBmp(bitmap, 2, 1, [](int x, int) {
        return x ? PLPixel32{30, 20, 10, 255} : PLPixel32{1, 1, 1, 255};
    });
    const IntRect rect{0, 0, 2, 1};
    IntRect placement{};

    bitmap.SetRecolor(key, match, other);
    auto rendered = bitmap.RenderWithEffects(rect, false, placement);
    EXPECT_EQ(PixelAt(*rendered, 1, 0), (PLPixel32{0, 0, 200, 255}));
    EXPECT_EQ(PixelAt(*rendered, 0, 0), (PLPixel32{200, 0, 0, 255}));
    rendered = bitmap.RenderWithEffects(rect, false, placement);
    EXPECT_EQ(PixelAt(*rendered, 1, 0), (PLPixel32{30, 20, 10, 255})) << "the recolouring was used up";

    // With both a recolouring and a hue adjustment set, the adjustment is applied instead; a hue
    // of 0.0005 still lets the recolouring run.
    bitmap.SetRecolor(key, match, other);
    bitmap.SetColorAdjustment(240, 0, 0, false);  // blue hue
    rendered = bitmap.RenderWithEffects(rect, false, placement);
    const PLPixel32 adjusted = PixelAt(*rendered, 1, 0);
    EXPECT_GT(adjusted.b, adjusted.r) << "adjusted, not recoloured";
    bitmap.SetColorAdjustment(0.0005, 0, 0, false);
    rendered = bitmap.RenderWithEffects(rect, false, placement);
    EXPECT_EQ(PixelAt(*rendered, 1, 0), (PLPixel32{0, 0, 200, 255}))
        << "a tiny adjustment lets the recolouring run";
}

TEST(CWinBmp, EffectsFadeTheCopyNotTheBitmap)
{
    CWinBmp bitmap;
    MakeWinBmp(bitmap, 2, 2, [](int, int) { return PLPixel32{0, 0, 0, 255}; });
    // The fade is applied to the rendered copy: (1, 1) lies in the faded triangle and (0, 0) does
    // not, while the bitmap itself stays black.
    bitmap.SetFadeAmount(255);
    IntRect placement{};
    const auto rendered = bitmap.RenderWithEffects({0, 0, 2, 2}, false, placement);
    EXPECT_EQ(PixelAt(*rendered, 1, 1), (PLPixel32{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(*rendered, 0, 0), (PLPixel32{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*bitmap.GetBitmap(), 1, 1), (PLPixel32{0, 0, 0, 255}));
}

TEST(CWinBmp, IconImagesMaskTransparentPixelsAndBlendTheRest)
{
    CWinBmp bitmap;
    MakeWinBmp(bitmap, 3, 1, [](int x, int) {
        const PLPixel32 pixels[] = {{10, 20, 30, 0}, {10, 20, 30, 255}, {255, 0, 0, 51}};
        return pixels[x];
    });
    // Only fully transparent pixels are masked; the rest are blended over the background COLORREF,
    // so opaque (10, 20, 30) in blue, green, red bytes gives 0x0A141E and blue at alpha 51 over
    // red gives 0x3200CC, as in BlendOverColorRef.
    const IconImages images = bitmap.GetIconImages(0x0000FF);
    ASSERT_EQ(images.width, 3);
    ASSERT_EQ(images.height, 1);
    EXPECT_EQ(images.mask, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(images.colour, (std::vector<COLORREF>{0x0000FF, 0x0A141E, 0x3200CC}));

    ImageRep rgb;
    MakeImage(rgb, 2, 1, kFormatRGB, [](int, int) { return PLPixel32{1, 2, 3, 255}; });
    CWinBmp opaque;
    ASSERT_TRUE(opaque.CreateFromImageRep(rgb));
    // A 24-bit bitmap has no alpha, so every pixel keeps its colour; an empty CWinBmp gives width
    // 0.
    EXPECT_EQ(opaque.GetIconImages(0).colour, (std::vector<COLORREF>{0x010203, 0x010203}));
    EXPECT_EQ(CWinBmp().GetIconImages(0).width, 0);
}

}  // namespace
