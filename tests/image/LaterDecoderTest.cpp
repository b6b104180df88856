// Photoshop, IFF-85, PICT and Windows metafiles: the tools' files decode to their
// patterns (or to the tool's own decode), and what no tool here writes is checked on
// hand-made files.

#include "DecoderCases.h"

#include "image/ImageRep.h"
#include "image/PLTextException.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fontconfig/fontconfig.h>

namespace {

using namespace imagetest;
using Type = PLAnyPicDecoder::FileType;

// Indexed files are expected as I8, grey as L8, and colour as X8R8G8B8 or, with alpha, A8R8G8B8.
// The RGB files of 16 bits per channel (rgb16.psd) and of more planes (deep.ilbm) are expected as
// X8R8G8B8 too. jpeg.pict alone is compared with the tool's own decode, allowing 2, instead of a
// pattern.
INSTANTIATE_TEST_SUITE_P(Later, Decode,
                         testing::Values(DecodeCase{"rle.psd", Type::PSD, "X8R8G8B8", 0, kColour},
                                         DecodeCase{"raw.psd", Type::PSD, "X8R8G8B8", 0, kColour},
                                         DecodeCase{"rgba.psd", Type::PSD, "A8R8G8B8", 0, kColourAlpha},
                                         DecodeCase{"grey.psd", Type::PSD, "L8", 0, kGrey},
                                         DecodeCase{"palette.psd", Type::PSD, "I8", 0, kColour},
                                         DecodeCase{"rgb16.psd", Type::PSD, "X8R8G8B8", 0, kColour},
                                         DecodeCase{"palette.ilbm", Type::IFF85, "I8", 0, kColour},
                                         DecodeCase{"raw.ilbm", Type::IFF85, "I8", 0, kColour},
                                         DecodeCase{"grey4.ilbm", Type::IFF85, "I8", 0, kLevels16},
                                         DecodeCase{"deep.ilbm", Type::IFF85, "X8R8G8B8", 0, kColour},
                                         DecodeCase{"rgb.pict", Type::PICT, "X8R8G8B8", 0, kColour},
                                         DecodeCase{"rgba.pict", Type::PICT, "A8R8G8B8", 0, kColourAlpha},
                                         DecodeCase{"palette.pict", Type::PICT, "I8", 0, kColour},
                                         // The tool's JPEG decode uses the integer DCT and smooth upsampling.
                                         DecodeCase{"jpeg.pict", Type::PICT, "X8R8G8B8", 2,
                                                    ToolDecode("jpeg.pict")}),
                         CaseName);

// A Photoshop file: header, colour-mode data, the given resources, no layers, then the
// image data's compression and bytes.
std::vector<uint8_t> Psd(int channels, int rows, int columns, int mode, const Bytes& resources,
                         int compression, const Bytes& data)
{
    Bytes b;
    // Header: signature, version 1, 6 reserved bytes, channel count, rows, columns, 8 bits per
    // channel, then the colour mode (the tests use 1 for grey and 3 for RGB).
    b.Text("8BPS")
        .Be16(1)
        .Fill(6)
        .Be16(channels)
        .Be32(uint32_t(rows))
        .Be32(uint32_t(columns))
        .Be16(8)
        .Be16(mode);
    // An empty colour-mode section, the resources section with its length first, and an empty
    // layer and mask section.
    b.Be32(0).Be32(uint32_t(resources.Size())).Append(resources.Data()).Be32(0);
    b.Be16(compression).Append(data.Data());
    return b.Data();
}

TEST(LaterDecoder, PsdUsesTheFirstFourChannelsOfRgb)
{
    Bytes data;
    // Raw data is stored channel after channel, one byte each for this 1x1 image: red 10, green
    // 20, blue 30, alpha 40, and a fifth channel of 50 that must be ignored.
    data.U8(10).U8(20).U8(30).U8(40).U8(50);
    const PLAnyBmp bmp = DecodeBytes(Psd(5, 1, 1, 3, {}, 0, data));
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    // In blue, green, red, alpha order, the pixel is {30, 20, 10, 40}; 50 shows up nowhere.
    EXPECT_EQ(PixelAt(bmp, 0, 0), (PLPixel32{30, 20, 10, 40}));
}

TEST(LaterDecoder, PsdResolutionIsTheIntegerPart)
{
    Bytes resources;
    const uint32_t dpi = 72 * 65536 + 32768;  // 72.5 in 16.16 fixed point
    // One resource block: signature, ID 0x03ED, an empty name padded to two bytes, data size 16.
    // The data holds the horizontal resolution, two unit fields, the vertical resolution and two
    // more unit fields.
    resources.Text("8BIM").Be16(0x03ED).U8(0).U8(0).Be32(16).Be32(dpi).Be16(1).Be16(1).Be32(dpi).Be16(1).Be16(
        1);
    Bytes data;
    data.U8(7);
    const PLAnyBmp bmp = DecodeBytes(Psd(1, 1, 1, 1, resources, 0, data));
    // 72.5 is cut to 72, not rounded to 73.
    EXPECT_EQ(bmp.GetResolution(), (PLPoint{72, 72}));
}

TEST(LaterDecoder, PsdNarrowRowsArePackedToo)
{
    // A 4 x 1 grey image whose one row is a run of four 9s.
    Bytes data;
    // With compression 1, the data starts with each row's packed byte count, here 2. Then 0xFD is
    // -3, which repeats the next byte 1 - (-3) = 4 times and fills the 4-pixel row.
    data.Be16(2).U8(0xFD).U8(9);
    const PLAnyBmp bmp = DecodeBytes(Psd(1, 1, 4, 1, {}, 1, data));
    EXPECT_EQ(MaxDistance(bmp, [](int, int) { return GreyPixel(9); }), 0);
}

TEST(LaterDecoder, PsdVariantsThatAreRefused)
{
    struct Case {
        std::vector<uint8_t> file;
        int code;
        const char* text;
    };
    Bytes one;
    one.U8(0);
    // Each refusal has its own code and exact message: CMYK mode (4) with 4 channels is
    // NotSupported, while compression 2 and the unknown 7 are FormatUnknown.
    const Case cases[] = {
        {Psd(4, 1, 1, 4, {}, 0, one), PLErr::NotSupported,
         "Decoder error: This PSD color mode is not supported.\n"},
        {Psd(1, 1, 1, 1, {}, 2, one), PLErr::FormatUnknown,
         "Decoder error: PSD decoder: Compression type not supported.\n"},
        {Psd(1, 1, 1, 1, {}, 7, one), PLErr::FormatUnknown,
         "Decoder error: PSD decoder: Compression unknown.\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(CodeOf([&] { DecodeBytes(c.file); }, &text), c.code);
        EXPECT_EQ(text, c.text);
    }
}

// An IFF chunk, padded to whole words.
Bytes& Chunk(Bytes& b, const char* id, const Bytes& body)
{
    // The size field holds the body's real length, while the pad byte keeps the next chunk on an
    // even offset; for example, a 9-byte CMAP is written with size 9 and 10 bytes of data.
    b.Text(id).Be32(uint32_t(body.Size())).Append(body.Data());
    if (body.Size() % 2)
        b.U8(0);
    return b;
}

Bytes Form(const char* type, const Bytes& chunks)
{
    Bytes b;
    // The FORM size counts the 4-byte form type as well as the chunks.
    b.Text("FORM").Be32(uint32_t(4 + chunks.Size())).Text(type).Append(chunks.Data());
    return b;
}

Bytes Bmhd(int width, int height, int planes, int masking = 0, int compression = 0)
{
    Bytes b;
    // Width, height, x, y, plane count, masking, compression and a pad byte. The next line adds a
    // 16-bit transparent colour (bytes 12 and 13), aspect 1:1 and the page size.
    b.Be16(width).Be16(height).Be16(0).Be16(0).U8(planes).U8(masking).U8(compression).U8(0);
    return b.Be16(0).U8(1).U8(1).Be16(width).Be16(height);
}

// Rows of pixel values as bit planes, each plane row padded to 16 pixels.
Bytes Planes(const std::vector<std::vector<int>>& rows, int planes)
{
    Bytes b;
    for (const std::vector<int>& row : rows) {
        // Each plane row holds whole 16-pixel words: a 3-pixel row takes 2 bytes, and a 17-pixel
        // row takes 4.
        const size_t bytes = (row.size() + 15) / 16 * 2;
        for (int j = 0; j < planes; ++j) {
            std::vector<uint8_t> plane(bytes);
            for (size_t x = 0; x < row.size(); ++x)
                plane[x / 8] |= uint8_t(((row[x] >> j) & 1) << (7 - x % 8));
            b.Append(plane);
        }
    }
    return b;
}

TEST(LaterDecoder, PbmIsOneBytePerPixelAndOddChunksArePadded)
{
    Bytes chunks, cmap, body;
    Chunk(chunks, "BMHD", Bmhd(3, 2, 8));
    // Three RGB entries, red, green and blue, in 9 bytes, so Chunk pads this chunk.
    cmap.U8(255).U8(0).U8(0).U8(0).U8(255).U8(0).U8(0).U8(0).U8(255);  // 9 bytes: padded
    Chunk(chunks, "CMAP", cmap);
    body.U8(0).U8(1).U8(2).U8(0).U8(2).U8(1).U8(0).U8(0);  // rows of 3 padded to 4
    Chunk(chunks, "BODY", body);
    const PLAnyBmp bmp = DecodeBytes(Form("PBM ", chunks).Data());
    ASSERT_EQ(bmp.GetSize(), (PLPoint{3, 2}));
    // Rows are 0, 1, 2 then 2, 1, 0, each with one pad byte. So (1, 0) is index 1, green, and (0,
    // 1) is index 2, blue, which is {255, 0, 0} in blue-first order.
    EXPECT_EQ(PixelAt(bmp, 1, 0), (PLPixel32{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(bmp, 0, 1), (PLPixel32{255, 0, 0, 255}));
}

TEST(LaterDecoder, HamPixelsChangeOneComponentOfTheLast)
{
    Bytes chunks, cmap, camg;
    Chunk(chunks, "BMHD", Bmhd(4, 1, 6));
    // Entry i is (10i, 20i, 30i), so entry 1 is red 10, green 20, blue 30.
    for (int i = 0; i < 16; ++i)
        cmap.U8(10 * i).U8(20 * i).U8(30 * i);
    Chunk(chunks, "CMAP", cmap);
    // A CAMG value of 0x800 turns on HAM: the top two of the six bits pick a palette entry or
    // which component to change.
    Chunk(chunks, "CAMG", camg.Be32(0x800));
    // Palette entry 1, then blue 15, red 8, green 3 (4-bit fields repeated to 8 bits).
    Chunk(chunks, "BODY", Planes({{0x01, 0x1F, 0x28, 0x33}}, 6));
    const PLAnyBmp bmp = DecodeBytes(Form("ILBM", chunks).Data());
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "X8R8G8B8");
    // Pixel 0 is palette entry 1 in blue-first order. Each later pixel keeps the previous one's
    // colour and changes one component: blue to 0xFF, then red to 0x88, then green to 0x33.
    EXPECT_EQ(PixelAt(bmp, 0, 0), (PLPixel32{30, 20, 10, 255}));
    EXPECT_EQ(PixelAt(bmp, 1, 0), (PLPixel32{255, 20, 10, 255}));
    EXPECT_EQ(PixelAt(bmp, 2, 0), (PLPixel32{255, 20, 0x88, 255}));
    EXPECT_EQ(PixelAt(bmp, 3, 0), (PLPixel32{255, 0x33, 0x88, 255}));
}

TEST(LaterDecoder, HamFilesShowTheToolsColoursAtTheirPrecision)
{
    // A HAM6 field holds 4 bits and a HAM8 one 6: the decodes agree in those bits (the
    // tool rounds the fields to 8 bits in its own way).
    struct Case {
        const char* file;
        int shift;
    };
    // The shift drops the bits below a field's precision: 4 for 4-bit HAM6 fields and 2 for 6-bit
    // HAM8 ones. Alpha is compared whole.
    for (const Case& c : {Case{"ham6.ilbm", 4}, Case{"ham8.ilbm", 2}}) {
        const PLAnyBmp bmp = DecodeBytes(ReadData(c.file));
        ASSERT_EQ(bmp.GetSize(), (PLPoint{kWidth, kHeight})) << c.file;
        const auto tool = ToolDecode(c.file);
        const auto fields = [&](PLPixel32 p) {
            return PLPixel32{uint8_t(p.b >> c.shift), uint8_t(p.g >> c.shift), uint8_t(p.r >> c.shift), p.a};
        };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(fields(PixelAt(bmp, x, y)), fields(tool(x, y))) << c.file << " " << x << ", " << y;
    }
}

TEST(LaterDecoder, IlbmWithTooManyColoursOrNoBodyIsRefused)
{
    Bytes cmap;
    // 65 entries is one more than the 64 that 6 planes can index.
    cmap.Fill(65 * 3);
    Bytes tooMany;
    // Chunk returns its buffer, so the nested calls append BMHD, CMAP and BODY in that order.
    Chunk(Chunk(Chunk(tooMany, "BMHD", Bmhd(16, 1, 6)), "CMAP", cmap), "BODY",
          Planes({std::vector<int>(16)}, 6));
    Bytes noBody;
    Chunk(Chunk(noBody, "BMHD", Bmhd(16, 1, 6)), "CMAP", Bytes().Fill(6));
    struct Case {
        Bytes file;
        const char* text;
    };
    // All three refusals share FormatUnknown, so the message text is what tells them apart.
    for (const Case& c : {Case{Form("ILBM", tooMany), "Decoder error: Too many CMAP entries.\n"},
                          Case{Form("ILBM", noBody), "Decoder error: Body not found.\n"},
                          Case{Form("ACBM", noBody), "Decoder error: Unknown form type.\n"}}) {
        std::string text;
        EXPECT_EQ(CodeOf([&] { DecodeBytes(c.file.Data()); }, &text), PLErr::FormatUnknown);
        EXPECT_EQ(text, c.text);
    }
}

TEST(LaterDecoder, TransparentColourHasNoAlpha)
{
    // Masking 2 with a 2x1 single-plane image. The transparent colour is set by hand in BMHD bytes
    // 12 and 13, big-endian 1.
    Bytes chunks, bmhd = Bmhd(2, 1, 1, 2);
    bmhd[12] = 0;
    bmhd[13] = 1;  // transparent colour 1
    Chunk(chunks, "BMHD", bmhd);
    Chunk(chunks, "CMAP", Bytes().Fill(3, 10).Fill(3, 200));
    // 0x40 sets the second pixel's bit, so pixel 0 is index 0 (grey 10) and pixel 1 is index 1
    // (grey 200). The second byte pads the row to a word.
    Chunk(chunks, "BODY", Bytes().U8(0x40).U8(0));
    const PLAnyBmp bmp = DecodeBytes(Form("ILBM", chunks).Data());
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    EXPECT_EQ(PixelAt(bmp, 0, 0), GreyPixel(10));
    // The transparent index gets alpha 0 and the other pixel stays opaque, which makes the whole
    // bitmap A8R8G8B8.
    EXPECT_EQ(PixelAt(bmp, 1, 0), GreyPixel(200, 0));
}

TEST(LaterDecoder, MaskPlaneIsReadAndDropped)
{
    Bytes chunks;
    // Masking 1 means a mask plane follows each row's colour planes.
    Chunk(chunks, "BMHD", Bmhd(2, 2, 1, 1));
    Chunk(chunks, "CMAP", Bytes().Fill(3).Fill(3, 255));
    // Each row: the one plane, then the mask plane (all set).
    Bytes body;
    // Row 0 has plane 0x80 (pixel 0 set) and row 1 has 0x40 (pixel 1 set); each plane row and mask
    // row is padded to 2 bytes.
    body.U8(0x80).U8(0).U8(0xC0).U8(0).U8(0x40).U8(0).U8(0xC0).U8(0);
    Chunk(chunks, "BODY", body);
    const PLAnyBmp bmp = DecodeBytes(Form("ILBM", chunks).Data());
    // Only the colour plane reaches the indices. The mask, though all set, adds neither a bit to
    // the index nor an alpha channel.
    EXPECT_EQ(Indices(bmp), (std::vector<int>{1, 0, 0, 1}));
}

// The 512-byte preamble, picture size and frame of a PICT file, then the given bytes.
std::vector<uint8_t> Pict(const Bytes& picture)
{
    Bytes b;
    // A zero preamble and picture size, then the frame as top, left, bottom, right: 0, 0, 2, 8, an
    // image 8 wide and 2 high.
    b.Fill(512).Be16(0).Be16(0).Be16(0).Be16(2).Be16(8).Append(picture.Data());
    b.Fill(40);  // room for the recognition test, which looks 540 bytes in
    return b.Data();
}

TEST(LaterDecoder, PictOfVectorsOnlyIsRefused)
{
    Bytes picture;
    // The version 2 opcode, then a header opcode with 24 bytes: -2 followed by 22 zero bytes.
    picture.Be16(0x0011).Be16(0x02FF).Be16(0x0C00).Be16(0xFFFE).Fill(22);
    picture.Be16(0x0001).Be16(10).Be16(0).Be16(0).Be16(2).Be16(8);  // clip rectangle
    picture.Be16(0x0030).Be16(0).Be16(0).Be16(2).Be16(8);           // frame rectangle
    picture.Be16(0x0028).Be16(1).Be16(1).U8(3).Text("abc");         // long text
    picture.Be16(0x00A1).Be16(100).Be16(4).Be32(0);                 // long comment
    picture.Be16(0x00FF);
    std::string text;
    // Clip, frame, text and comment opcodes draw no pixels, so the decoder ends with NotSupported;
    // the message carries two newlines.
    EXPECT_EQ(CodeOf([&] { DecodeBytes(Pict(picture)); }, &text), PLErr::NotSupported);
    EXPECT_EQ(text, "Decoder error: PICT contained only vector data!\n\n");
}

TEST(LaterDecoder, PictVersionOneBitmapIsWhiteAndBlack)
{
    Bytes picture;
    // One-byte version 1 opcodes: 0x11 0x01 sets version 1 and 0x90 is a bitmap copy, followed by
    // 2 bytes per row.
    picture.U8(0x00).U8(0x11).U8(0x01).U8(0x90).Be16(2);
    for (int i = 0; i < 3; ++i)
        picture.Be16(0).Be16(0).Be16(2).Be16(8);  // bounds, source, destination
    // After mode 0, the rows are 0xA5 and 0x0F, each padded to 2 bytes, followed by the one-byte
    // end opcode 0xFF.
    picture.Be16(0).U8(0xA5).U8(0).U8(0x0F).U8(0).U8(0xFF);
    PLAnyPicDecoder decoder;
    const PLAnyBmp bmp = DecodeBytes(Pict(picture), &decoder);
    EXPECT_EQ(decoder.GetFileType(), Type::PICT);
    ASSERT_EQ(bmp.GetSize(), (PLPoint{8, 2}));
    // 0xA5 is 10100101 and 0x0F is 00001111. Palette entry 0 is white, so set bits are the black
    // pixels.
    EXPECT_EQ(Indices(bmp), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(bmp.GetPalette()[0], GreyPixel(255));
}

TEST(LaterDecoder, PictSixteenBitPixelsRepeatInPairsOfBytes)
{
    // Direct bits of 4 x 1 pixels, 16 bits each: one packed run of four pure reds.
    Bytes picture;
    // The direct-bits opcode, a base address, then 0x8008: the top bit marks a pixel map, and the
    // rest gives 8 bytes per row, 4 pixels of 2 bytes each.
    picture.Be16(0x0011).Be16(0x02FF).Be16(0x009A).Be32(0xFF).Be16(0x8008);
    picture.Be16(0).Be16(0).Be16(1).Be16(4);                        // bounds
    picture.Be16(0).Be16(3).Be32(0).Be32(72 << 16).Be32(72 << 16);  // version, pack type and size, resolution
    // Pixel type 16, 16 bits per pixel, 3 components of 5 bits, and three zero fields.
    picture.Be16(16).Be16(16).Be16(3).Be16(5).Be32(0).Be32(0).Be32(0);
    picture.Be16(0).Be16(0).Be16(1).Be16(4).Be16(0).Be16(0).Be16(1).Be16(4).Be16(0);  // rectangles, mode
    // A row byte count of 3, then 0xFD repeats the next 16-bit word 1 - (-3) = 4 times. 0x7C00
    // sets all 5 red bits, which gives red 255; 0x00FF ends the picture.
    picture.U8(3).U8(0xFD).Be16(0x7C00).Be16(0x00FF);
    const PLAnyBmp bmp = DecodeBytes(Pict(picture));
    ASSERT_EQ(bmp.GetSize(), (PLPoint{4, 1}));
    // Both resolutions are 72 << 16, which is 72.0 in 16.16 fixed point.
    EXPECT_EQ(bmp.GetResolution(), (PLPoint{72, 72}));
    EXPECT_EQ(MaxDistance(bmp, [](int, int) { return PLPixel32{0, 0, 255, 255}; }), 0);
}

PLAnyBmp DecodeAs(const std::string& name, const std::vector<uint8_t>& data, PLAnyPicDecoder& decoder)
{
    TempFolder folder;
    // The file is written under the given name because the decoder picks the metafile decoders by
    // the file name. The folder lives until the function returns, after DecodeFile has read the
    // file.
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    PLAnyBmp bmp;
    decoder.DecodeFile(path.c_str(), bmp);
    return bmp;
}

TEST(LaterDecoder, PlaceableMetafileIsDrawnAtScreenResolutionOnWhite)
{
    PLAnyPicDecoder decoder;
    const PLAnyBmp bmp = DecodeAs("drawing.wmf", PlaceableMetafile(), decoder);
    EXPECT_EQ(decoder.GetFileType(), Type::WMF);
    // The red rectangle covers the left part, so (10, 24) is red and (80, 24) is the white
    // background.
    ASSERT_EQ(bmp.GetSize(), (PLPoint{96, 48}));  // 1 x 0.5 inches at 96 dots per inch
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "B8G8R8A8");
    EXPECT_EQ(PixelAt(bmp, 10, 24), (PLPixel32{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(bmp, 80, 24), (PLPixel32{255, 255, 255, 255}));
}

TEST(LaterDecoder, WindowsMetafileWithAPaletteIsIndexedInIt)
{
    struct Case {
        const char* what;
        std::vector<Bytes> palettes;
    };
    // Splitting the same colours over two palette records must give the same palette as one
    // record.
    const Case cases[] = {
        {"one record", {WmfPalette({0x0000FF, 0xFF0000, 0xFFFFFF})}},
        {"two records", {WmfPalette({0x0000FF}), WmfPalette({0xFF0000, 0xFFFFFF})}},
    };
    PLAnyPicDecoder decoder;
    for (const Case& c : cases) {
        const PLAnyBmp bmp = DecodeAs("drawing.wmf", PlaceableMetafile(1440, c.palettes), decoder);
        ASSERT_EQ(bmp.GetSize(), (PLPoint{96, 48})) << c.what;
        EXPECT_EQ(bmp.GetPixelFormat().GetName(), "L8") << c.what;
        // The palette comes back as blue, red, white, then black at index 3, not in record order;
        // the red pixel is index 1 and the background is index 2.
        EXPECT_EQ(bmp.GetPalette()[0], (PLPixel32{255, 0, 0, 255})) << c.what;
        EXPECT_EQ(bmp.GetPalette()[1], (PLPixel32{0, 0, 255, 255})) << c.what;
        EXPECT_EQ(bmp.GetPalette()[2], (PLPixel32{255, 255, 255, 255})) << c.what;
        EXPECT_EQ(bmp.GetPalette()[3], (PLPixel32{0, 0, 0, 255})) << c.what;
        EXPECT_EQ(bmp.GetLine(24)[10], 1) << c.what;
        EXPECT_EQ(bmp.GetLine(24)[80], 2) << c.what;
    }
}

TEST(LaterDecoder, WindowsMetafilePaletteRecordsOfNoneOrTooManyEntriesAreNoPalette)
{
    std::vector<uint32_t> many(256);
    // Entry i is the grey with all three components equal to i.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint32_t(i * 0x010101);
    struct Case {
        const char* what;
        std::vector<Bytes> palettes;
    };
    // None of these is used as a palette: no entries, a count larger than the entries present, the
    // largest count, a record too short to hold a count, or 256 entries in one record or two. Each
    // falls back to a direct-colour B8G8R8A8 image.
    const Case cases[] = {
        {"no entries", {WmfPalette({})}},
        {"more entries told than held", {WmfPalette({0x0000FF, 0xFF0000, 0xFFFFFF}, 4)}},
        {"the most entries told", {WmfPalette({0xFF0000}, 0xFFFF)}},
        {"no room for the count", {Bytes().Le32(4).Le16(0x00F7).Le16(0x300)}},
        {"256 entries", {WmfPalette(many)}},
        {"256 entries in two records",
         {WmfPalette({many.begin(), many.begin() + 200}), WmfPalette({many.begin() + 200, many.end()})}},
    };
    PLAnyPicDecoder decoder;
    for (const Case& c : cases) {
        const PLAnyBmp bmp = DecodeAs("drawing.wmf", PlaceableMetafile(1440, c.palettes), decoder);
        EXPECT_EQ(bmp.GetPixelFormat().GetName(), "B8G8R8A8") << c.what;
        EXPECT_EQ(PixelAt(bmp, 10, 24), (PLPixel32{0, 0, 255, 255})) << c.what;
    }
}

TEST(LaterDecoder, EnhancedMetafileIsItsFrameAtScreenResolutionOnWhite)
{
    // A frame of 1 x 0.5 inches, 100 x 50 pixels of the recording device, red on the left.
    const std::vector<uint8_t> data = EnhancedMetafile(2540, 1270, EmfRedRectangle(50, 50));
    PLAnyPicDecoder decoder;
    const PLAnyBmp bmp = DecodeAs("drawing.emf", data, decoder);
    EXPECT_EQ(decoder.GetFileType(), Type::EMF);
    ASSERT_EQ(bmp.GetSize(), (PLPoint{96, 48}));
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "B8G8R8A8");
    // The frame is 2540 x 1270 hundredths of a millimetre, 1 x 0.5 inch, so 96x48 pixels. The
    // 50-pixel rectangle on a 100-pixel device scales to 48 pixels, so column 46 is red and column
    // 50 is white.
    EXPECT_EQ(PixelAt(bmp, 10, 24), (PLPixel32{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(bmp, 46, 40), (PLPixel32{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(bmp, 50, 24), (PLPixel32{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(bmp, 95, 47), (PLPixel32{255, 255, 255, 255}));
    // The header record tells an enhanced metafile whatever its name.
    EXPECT_EQ(PixelAt(DecodeAs("drawing.wmf", data, decoder), 10, 24), (PLPixel32{0, 0, 255, 255}));
}

TEST(LaterDecoder, EnhancedMetafileWithAPaletteIsIndexedInIt)
{
    const std::vector<uint8_t> data =
        EnhancedMetafile(2540, 1270, EmfRedRectangle(50, 50), {0x0000FF, 0xFF0000, 0xFFFFFF});
    PLAnyPicDecoder decoder;
    const PLAnyBmp bmp = DecodeAs("drawing.emf", data, decoder);
    ASSERT_EQ(bmp.GetSize(), (PLPoint{96, 48}));
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "L8");
    // As for the Windows metafile, entry 1 is red and entry 3 is black, and the pixels index red
    // (1) and white (2).
    EXPECT_EQ(bmp.GetPalette()[1], (PLPixel32{0, 0, 255, 255}));
    EXPECT_EQ(bmp.GetPalette()[3], (PLPixel32{0, 0, 0, 255}));
    EXPECT_EQ(bmp.GetLine(24)[10], 1);
    EXPECT_EQ(bmp.GetLine(24)[80], 2);
    // Loaded as an image, the indices become the palette's colours, not grey levels.
    TempFolder folder;
    const std::string path = (folder / "drawing.emf").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    orbisk::imageutils::ImageRep image;
    ASSERT_TRUE(image.LoadFile(std::wstring(path.begin(), path.end())));
    ASSERT_EQ(image.GetFormat(), orbisk::imageutils::kFormatRGB);
    // ImageRep keeps three bytes per pixel here in blue, green, red order, so the red pixel at
    // (10, 24) reads 0, 0, 255.
    const uint8_t* red = image.GetPixels() + 24 * image.GetBytesPerLine() + 10 * 3;
    EXPECT_EQ(std::vector<int>(red, red + 3), (std::vector<int>{0, 0, 255}));
}

TEST(LaterDecoder, EnhancedMetafileWithoutAFrameIsTheDefaultSize)
{
    PLAnyPicDecoder decoder;
    const PLAnyBmp bmp = DecodeAs("empty.emf", EnhancedMetafile(0, 0, EmfRedRectangle(50, 50)), decoder);
    // A zero frame gives 320x200, the same default as a sliver-high Windows metafile box gets for
    // its height.
    EXPECT_EQ(bmp.GetSize(), (PLPoint{320, 200}));
}

TEST(LaterDecoder, EnhancedMetafileTextLeavesFontconfigUp)
{
    const std::vector<uint8_t> data = EnhancedMetafile(2540, 1270, EmfGlyphs(-20));
    // The program's other users of fontconfig keep the configuration they hold.
    FcConfig* held = FcConfigReference(nullptr);
    // FcConfigReference with a null argument takes a reference on the current configuration, so
    // that configuration stays alive to compare against. The FcConfigDestroy below drops only that
    // reference.
    FcConfig* current = FcConfigGetCurrent();
    PLAnyPicDecoder decoder;
    EXPECT_EQ(DecodeAs("text.emf", data, decoder).GetSize(), (PLPoint{96, 48}));
    EXPECT_EQ(FcConfigGetCurrent(), current);
    FcConfigDestroy(held);
}

TEST(LaterDecoder, DamagedEnhancedMetafilesAreRefused)
{
    const std::vector<uint8_t> good = EnhancedMetafile(2540, 1270, EmfRedRectangle(50, 50));
    // Writes value little-endian into the 4 bytes at offset of a copy of the good file.
    const auto changed = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> data = good;
        for (int i = 0; i < 4; ++i)
            data[offset + size_t(i)] = uint8_t(value >> (8 * i));
        return data;
    };
    // 136: the record after an 88-byte header record and records of 24, 12 and 12 bytes. Offset 4
    // within a record is its size, and offset 0 its type.
    const size_t rectangle = 88 + 24 + 12 + 12;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int code;
    };
    // Every damage is NotSupported except the huge frame, which is FormatUnknown. A type of 1 at
    // the rectangle's offset makes a second header record.
    const Case cases[] = {
        {"no end record", std::vector<uint8_t>(good.begin(), good.end() - 20), PLErr::NotSupported},
        {"cut in a record", std::vector<uint8_t>(good.begin(), good.begin() + long(rectangle) + 10),
         PLErr::NotSupported},
        {"header only in part", std::vector<uint8_t>(good.begin(), good.begin() + 60), PLErr::NotSupported},
        {"header record too short", changed(4, 44), PLErr::NotSupported},
        {"record of size 0", changed(rectangle + 4, 0), PLErr::NotSupported},
        {"record beyond the data", changed(rectangle + 4, 0x7FFFFFF0), PLErr::NotSupported},
        {"record size not in words", changed(rectangle + 4, 22), PLErr::NotSupported},
        {"a second header", changed(rectangle, 1), PLErr::NotSupported},
        {"no recording device", changed(80, 0), PLErr::NotSupported},
        {"huge frame", changed(32, 0x7FFFFFFF), PLErr::FormatUnknown},
    };
    PLAnyPicDecoder decoder;
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf([&] { DecodeAs("broken.emf", c.data, decoder); }), c.code) << c.what;
    // A Windows metafile under an enhanced metafile's name is not one.
    EXPECT_EQ(CodeOf([&] { DecodeAs("drawing.emf", PlaceableMetafile(), decoder); }), PLErr::NotSupported);
}

TEST(LaterDecoder, BrokenMetafilesAreRefused)
{
    std::vector<uint8_t> badRecord = PlaceableMetafile();
    // The cut is copied before badRecord is changed, so it differs from the good file only by its
    // last 10 bytes.
    const std::vector<uint8_t> cut(badRecord.begin(), badRecord.end() - 10);  // no end record
    // 22 + 18 skips the 22-byte placeable header and the 18-byte metafile header, reaching the low
    // byte of the first record's size.
    badRecord[22 + 18] = 0xFF;                                                // the first record's size
    PLAnyPicDecoder decoder;
    for (const std::vector<uint8_t>& data : {cut, badRecord, std::vector<uint8_t>(5, 1)})
        EXPECT_EQ(CodeOf([&] { DecodeAs("broken.wmf", data, decoder); }), PLErr::NotSupported);
}

}  // namespace
