/*
 * Turns device-independent bitmaps into rows of red, green and blue bytes for a device context,
 * and keeps bitmap handles as DIBs held in memory. StretchDIBits and SetDIBitsToDevice both parse
 * the header with ReadLayout, turn the caller's source origin into a top-down row and hand over to
 * CopyDib. CopyDib clips each axis with SampledSpan, samples pixels with ReadPixel and passes
 * tiles of at most kBlockBytes to PutPixels. The bitmap calls build HBITMAP__ objects through
 * MakeBitmap, and GetDIBits reads one back by viewing its header as a DibLayout through LayoutOf.
 * Handles are heap objects that DeleteObject frees.
 */
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace {

// Blocks handed to a device context stay within this many bytes; larger areas go in
// tiles.
constexpr int64_t kBlockBytes = 4 << 20;

// What the drawing needs of a DIB's header. The header is read byte by byte: callers
// hand it over as raw memory.
struct DibLayout {
    // Pixels a row; ReadLayout only accepts positive widths.
    int64_t width = 0;
    int64_t height = 0;  // always positive
    // True when biHeight is negative: stored row 0 is then the top row of the image.
    bool topDown = false;
    int bitCount = 0;
    // Bytes a stored row takes, padded up to a multiple of 4.
    int64_t stride = 0;
    // Colour table for depths up to 8 bits, possibly shorter than 2^bitCount; empty above 8 bits.
    std::vector<RGBQUAD> palette;
};

// Null for a missing header, and for anything but an uncompressed single-plane DIB of a known
// depth with a positive width and a non-zero height.
std::optional<DibLayout> ReadLayout(const BITMAPINFO* info)
{
    if (!info)
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    const int bits = header.biBitCount;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // biHeight equal to the LONG minimum is refused as well, so every accepted height fits a
    // positive LONG.
    if (header.biSize < sizeof header || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        !knownBits || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<LONG>::min())
        return std::nullopt;
    DibLayout dib;
    dib.width = header.biWidth;
    dib.height = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    dib.topDown = header.biHeight < 0;
    dib.bitCount = bits;
    // Example: 3 pixels at 24 bits are 72 bits; (72 + 31) / 32 * 4 gives 12 bytes, 9 of pixels and
    // 3 of padding.
    dib.stride = (dib.width * bits + 31) / 32 * 4;
    if (bits <= 8) {
        const DWORD full = DWORD{1} << bits;
        // biClrUsed 0 means the full table, and a larger count is cut down to it. At 8 bits, 0 or
        // 300 give 256 entries and 16 gives 16, with indices 16 and up then reading as black.
        const DWORD entries = header.biClrUsed == 0 ? full : std::min(header.biClrUsed, full);
        dib.palette.resize(entries);
        // The table follows the header at biSize bytes, not at bmiColors, so a longer header is
        // stepped over.
        std::memcpy(dib.palette.data(), reinterpret_cast<const BYTE*>(info) + header.biSize,
                    entries * sizeof(RGBQUAD));
    }
    return dib;
}

// Pixel x of a stored row as red, green, blue. A palette index beyond the table is black.
void ReadPixel(const DibLayout& dib, const BYTE* row, int64_t x, BYTE* rgb)
{
    auto fromPalette = [&](unsigned index) {
        const RGBQUAD entry = index < dib.palette.size() ? dib.palette[index] : RGBQUAD{};
        rgb[0] = entry.rgbRed;
        rgb[1] = entry.rgbGreen;
        rgb[2] = entry.rgbBlue;
    };
    switch (dib.bitCount) {
        // 1 bit: the leftmost pixel is the byte's highest bit; pixel 9 is bit 6 of byte 1.
        case 1: return fromPalette(row[x / 8] >> (7 - x % 8) & 1);
        // 4 bits: even pixels are the high nibble, odd ones the low.
        case 4: return fromPalette(row[x / 2] >> (x % 2 ? 0 : 4) & 0x0F);
        case 8: return fromPalette(row[x]);
        case 16: {
            // Little-endian 16-bit pixel; the top bit is not read.
            const unsigned value = row[2 * x] | row[2 * x + 1] << 8;
            // Repeats the top bits below the five, so 0 stays 0 and 31 becomes 248 | 7 = 255,
            // spanning the full byte range.
            const auto widen = [](unsigned five) { return static_cast<BYTE>(five << 3 | five >> 2); };
            rgb[0] = widen(value >> 10 & 0x1F);
            rgb[1] = widen(value >> 5 & 0x1F);
            rgb[2] = widen(value & 0x1F);
            return;
        }
        // 24 and 32 bits, stored blue, green, red; the fourth byte of a 32-bit pixel is skipped.
        default: {
            const BYTE* pixel = row + x * (dib.bitCount / 8);
            rgb[0] = pixel[2];
            rgb[1] = pixel[1];
            rgb[2] = pixel[0];
            return;
        }
    }
}

// The smallest i with i * numerator >= k * denominator, for positive numerator and
// denominator.
int64_t FirstAtLeast(int64_t k, int64_t numerator, int64_t denominator)
{
    // k runs to about 2^33 and the denominator to 2^31.
    const __int128 product = static_cast<__int128>(k) * denominator;
    // A ceiling division. Division truncates toward zero, which is already the ceiling for a
    // negative product and one short for a positive product with a remainder. For k 5, numerator
    // 2, denominator 1: 5 / 2 is 2 remainder 1, so the result is 3 (3 * 2 >= 5, 2 * 2 < 5). For k
    // -5 the result is -2, since -2 * 2 >= -5 but -3 * 2 < -5.
    const __int128 quotient = product / numerator + (product % numerator > 0 ? 1 : 0);
    // The clamp keeps the result within int64 before the cast, while leaving it far beyond any
    // destination size, so the min and max in SampledSpan still choose correctly.
    return static_cast<int64_t>(std::clamp<__int128>(quotient, -(int64_t{1} << 62), int64_t{1} << 62));
}

// One axis of a copy: destination steps 0 .. destSize - 1 sample source positions
// source + floor(i * sourceSize / destSize). Gives the steps whose sample lies in
// [low, high) and whose destination dest + i lies in [clipLow, clipHigh).
struct Span {
    // First destination step drawn.
    int64_t first = 0;
    // One past the last step drawn; the span is empty when end <= first.
    int64_t end = 0;
};
Span SampledSpan(int64_t dest, int64_t destSize, int64_t source, int64_t sourceSize, int64_t low,
                 int64_t high, int64_t clipLow, int64_t clipHigh)
{
    Span span;
    // Three bounds each way: the destination itself, the clip, and the source range turned back
    // into steps. Example: dest 10, destSize 4, source 0, sourceSize 2, source range [0, 2), clip
    // [0, 12). The steps sample 0, 0, 1, 1. First is max(0, -10, 0) = 0 and end is min(4, 2, 4) =
    // 2, so only destination pixels 10 and 11 are drawn.
    span.first = std::max({int64_t{0}, clipLow - dest, FirstAtLeast(low - source, sourceSize, destSize)});
    span.end = std::min({destSize, clipHigh - dest, FirstAtLeast(high - source, sourceSize, destSize)});
    return span;
}

// The copy both calls make. The source rectangle is in top-down rows; `bits` holds the
// stored rows firstStored .. firstStored + storedRows - 1.
int CopyDib(HDC dc, const DibLayout& dib, const BYTE* bits, int64_t firstStored, int64_t storedRows,
            int64_t xDest, int64_t yDest, int64_t destWidth, int64_t destHeight, int64_t xSrc, int64_t srcTop,
            int64_t srcWidth, int64_t srcHeight)
{
    // Top-down rows that the stored band holds.
    const int64_t bandTop = dib.topDown ? firstStored : dib.height - firstStored - storedRows;
    // Example: a bottom-up DIB 100 rows high with stored rows 10 to 29 holds top-down rows 70 to
    // 89. Clamping to the DIB drops stored rows past its height, so every row sampled below lies
    // inside the band.
    const int64_t rowLow = std::max(int64_t{0}, bandTop);
    const int64_t rowHigh = std::min(dib.height, bandTop + storedRows);

    // Without a clip box, the coordinates a device context can take.
    RECT clip{std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min(),
              std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()};
    RECT box{};
    // Without a clip box the full LONG range stays, leaving nothing out.
    if (dc->GetClipBox(box))
        clip = box;
    // Columns are bounded by the DIB's width and the clip; rows by the band and the clip.
    const Span columns = SampledSpan(xDest, destWidth, xSrc, srcWidth, 0, dib.width, clip.left, clip.right);
    const Span rows =
        SampledSpan(yDest, destHeight, srcTop, srcHeight, rowLow, rowHigh, clip.top, clip.bottom);
    // Nothing visible or nothing in the DIB: 0 rows, and PutPixels is not called.
    if (columns.first >= columns.end || rows.first >= rows.end)
        return 0;

    // Tiles of at most kBlockBytes, whatever the size of the destination.
    const int64_t tileWidth = std::min(columns.end - columns.first, kBlockBytes / 3);
    // A tile row holds at most kBlockBytes / 3 pixels of 3 bytes, and as many rows fit as the
    // budget allows, at least one. Example: 2000 columns give 4194304 / 6000 = 699 rows a tile.
    const int64_t tileRows = std::max(int64_t{1}, kBlockBytes / (3 * tileWidth));
    std::vector<BYTE> block;
    for (int64_t top = rows.first; top < rows.end; top += tileRows) {
        const int64_t bottom = std::min(rows.end, top + tileRows);
        for (int64_t left = columns.first; left < columns.end; left += tileWidth) {
            const int64_t right = std::min(columns.end, left + tileWidth);
            // The block is reused across tiles; edge tiles resize it smaller.
            block.resize(static_cast<size_t>(3 * (right - left) * (bottom - top)));
            BYTE* out = block.data();
            for (int64_t j = top; j < bottom; ++j) {
                // Same floor sampling as SampledSpan, so this row lies in [rowLow, rowHigh) and
                // the row pointer below stays inside the caller's band.
                const int64_t topDownRow = srcTop + j * srcHeight / destHeight;
                // Back to storage order: in a bottom-up DIB, top-down row 0 is the last stored
                // row.
                const int64_t storedRow = dib.topDown ? topDownRow : dib.height - 1 - topDownRow;
                const BYTE* row = bits + (storedRow - firstStored) * dib.stride;
                for (int64_t i = left; i < right; ++i, out += 3)
                    ReadPixel(dib, row, xSrc + i * srcWidth / destWidth, out);
            }
            dc->PutPixels(static_cast<int>(xDest + left), static_cast<int>(yDest + top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top), block.data());
        }
    }
    // The count is of destination rows after clipping, not of source rows.
    return static_cast<int>(rows.end - rows.first);
}

}  // namespace

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop)
{
    const std::optional<DibLayout> dib = ReadLayout(info);
    if (!dc || !bits || !dib || usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth <= 0 ||
        destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return 0;
    // In a bottom-up DIB, ySrc counts up from the bottom row to the rectangle's lower edge, so its
    // top-down top is height - ySrc - srcHeight. Example: height 100, ySrc 0 and srcHeight 10 give
    // rows 90 to 99, the bottom ten.
    const int64_t srcTop = dib->topDown ? ySrc : dib->height - int64_t{ySrc} - srcHeight;
    // The whole DIB is the stored band.
    return CopyDib(dc, *dib, static_cast<const BYTE*>(bits), 0, dib->height, xDest, yDest, destWidth,
                   destHeight, xSrc, srcTop, srcWidth, srcHeight);
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    const std::optional<DibLayout> dib = ReadLayout(info);
    // No raster operation is taken here: the copy is always a plain copy.
    if (!dc || !bits || !dib || usage != DIB_RGB_COLORS || width == 0 || height == 0 || scanLines == 0 ||
        width > DWORD{std::numeric_limits<int>::max()} || height > DWORD{std::numeric_limits<int>::max()})
        return 0;
    const int64_t srcTop = dib->topDown ? ySrc : dib->height - int64_t{ySrc} - height;
    // Width and height serve as both destination and source size, so i * width / width is i and no
    // pixel is repeated or dropped; startScan and scanLines give the band.
    return CopyDib(dc, *dib, static_cast<const BYTE*>(bits), startScan, scanLines, xDest, yDest, width,
                   height, xSrc, srcTop, width, height);
}

namespace {

// Bitmaps stay below this many bytes of rows, as GDI's do.
constexpr int64_t kBitmapBytes = int64_t{1} << 31;

// Same padding rule as ReadLayout's stride.
int64_t Stride(int64_t width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

// A bitmap of the layout with zeroed rows; null when it is too large or memory is short.
HBITMAP MakeBitmap(int64_t width, int64_t height, bool topDown, int bits, const RGBQUAD* colours,
                   size_t colourCount)
{
    // Example: 30000 x 20000 at 32 bits is 120000 * 20000 = 2.4e9 bytes, at least kBitmapBytes, so
    // null. The limit also keeps biSizeImage within a DWORD.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<LONG>::max() ||
        height > std::numeric_limits<LONG>::max() || Stride(width, bits) * height >= kBitmapBytes)
        return nullptr;
    // nothrow new returns null instead of throwing when memory is short.
    auto* bitmap = new (std::nothrow) HBITMAP__{};
    if (!bitmap)
        return nullptr;
    BITMAPINFOHEADER& header = bitmap->header;
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(width);
    // Negative height marks top-down storage, as in a DIB header.
    header.biHeight = static_cast<LONG>(topDown ? -height : height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(Stride(width, bits) * height);
    // The vectors' assign can throw bad_alloc; the handle is deleted there, so no half-made bitmap
    // is returned.
    try {
        if (bits <= 8) {
            // The full 2^bits table, zeroed, then the given colours over its start; entries past
            // colourCount stay black.
            bitmap->colours.assign(size_t{1} << bits, RGBQUAD{});
            std::copy(colours, colours + std::min(colourCount, bitmap->colours.size()),
                      bitmap->colours.begin());
        }
        bitmap->bits.assign(header.biSizeImage, 0);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

// Lets ReadPixel and the stride rule read a handle's rows as they read a caller's DIB.
DibLayout LayoutOf(const HBITMAP__& bitmap)
{
    DibLayout dib;
    dib.width = bitmap.header.biWidth;
    dib.topDown = bitmap.header.biHeight < 0;
    dib.height = dib.topDown ? -int64_t{bitmap.header.biHeight} : bitmap.header.biHeight;
    dib.bitCount = bitmap.header.biBitCount;
    dib.stride = Stride(dib.width, dib.bitCount);
    dib.palette = bitmap.colours;
    return dib;
}

// Pixel x of a stored row of up to 8 bits as its index.
unsigned ReadIndex(int bits, const BYTE* row, int64_t x)
{
    // Bits run from each byte's highest. Depths 1, 4 and 8 divide 8, so a pixel never spans two
    // bytes. Example: at 4 bits, pixel 3 is bit 12: byte 1, shift 8 - 4 - 4 = 0, the low nibble.
    const int64_t bit = x * bits;
    return row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
}

void WriteIndex(int bits, BYTE* row, int64_t x, unsigned index)
{
    const int64_t bit = x * bits;
    const int shift = static_cast<int>(8 - bits - bit % 8);
    // Clears the pixel's field, then ORs the index in. The index must fit in bits, which GetDIBits
    // ensures by taking indices only from a bitmap of no more bits.
    row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~(((1u << bits) - 1) << shift)) | index << shift);
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    // Only 1 and 32 bits are made.
    if (planes != 1 || (bitCount != 1 && bitCount != 32))
        return nullptr;
    // Index 0 black, index 1 white, as the header states.
    const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Top-down, matching the caller's rows, which come top row first.
    HBITMAP bitmap = MakeBitmap(width, height, true, static_cast<int>(bitCount), blackWhite, 2);
    // A null bits argument leaves the zeroed rows, black at either depth.
    if (!bitmap || !bits)
        return bitmap;
    // The caller's rows are padded to words, the bitmap's to double words.
    const auto* in = static_cast<const BYTE*>(bits);
    // Example: 10 pixels at 1 bit take (10 + 15) / 16 * 2 = 2 bytes a caller row, against 4 in the
    // bitmap; at 32 bits both strides are 4 * width.
    const size_t inStride = static_cast<size_t>((int64_t{width} * bitCount + 15) / 16 * 2);
    const size_t outStride = static_cast<size_t>(Stride(width, static_cast<int>(bitCount)));
    // Only inStride bytes are copied into each row, so the bitmap's padding keeps its zeros.
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->bits.data() + y * outStride, in + y * inStride, inStride);
    return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // The device context is ignored; rows are top-down, 32 bits, black.
    return MakeBitmap(width, height, true, 32, nullptr, 0);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD)
{
    const std::optional<DibLayout> dib = ReadLayout(info);
    // A non-null section means a file mapping, which is refused.
    if (!dib || usage != DIB_RGB_COLORS || section)
        return nullptr;
    // The palette read from info goes into the full table MakeBitmap builds.
    HBITMAP bitmap = MakeBitmap(dib->width, dib->height, dib->topDown, dib->bitCount, dib->palette.data(),
                                dib->palette.size());
    // The caller gets the handle's own row storage, so writes through it change the bitmap; the
    // pointer is null when making failed.
    if (bits)
        *bits = bitmap ? bitmap->bits.data() : nullptr;
    return bitmap;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    if (!bitmap || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER header;
    // A header shorter than 40 bytes is refused before anything else in it is used.
    std::memcpy(&header, info, sizeof header);
    if (header.biSize < sizeof header)
        return 0;
    const DibLayout source = LayoutOf(*bitmap);
    // Query form: the header is overwritten with the bitmap's description. biHeight is given as
    // positive even for a top-down bitmap, and only sizeof header bytes are written back.
    if (!bits && header.biBitCount == 0) {
        header.biWidth = static_cast<LONG>(source.width);
        header.biHeight = static_cast<LONG>(source.height);
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(source.bitCount);
        header.biCompression = BI_RGB;
        header.biSizeImage = bitmap->header.biSizeImage;
        std::memcpy(info, &header, sizeof header);
        return 1;
    }
    const int outBits = header.biBitCount;
    const bool indexed = outBits == 1 || outBits == 4 || outBits == 8;
    // Indexed output copies indices unchanged, so a 4-bit bitmap can be read at 8 bits but a
    // 32-bit one cannot. 24 and 32 bits take any source through ReadPixel.
    if (!(indexed ? source.bitCount <= outBits : outBits == 24 || outBits == 32) ||
        header.biCompression != BI_RGB)
        return 0;
    const int64_t outStride = Stride(source.width, outBits);
    // biSizeImage covers every row, whatever start and lines ask for.
    header.biSizeImage = static_cast<DWORD>(outStride * source.height);
    header.biClrUsed = 0;
    if (indexed) {
        // The colour table runs on from the header, as in any BITMAPINFO.
        RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + header.biSize);
        // The caller must leave room after the header for 2^outBits entries. The table is zeroed
        // first, then the bitmap's colours are copied over its start; a source of no more bits
        // never has more entries than fit.
        std::fill(table, table + (size_t{1} << outBits), RGBQUAD{});
        std::copy(source.palette.begin(), source.palette.end(), table);
    }
    // With no rows wanted, the header and table are all that is written.
    if (!bits) {
        std::memcpy(info, &header, sizeof header);
        return 1;
    }
    // Width and the magnitude of height must match; the sign only picks the output row order.
    if (header.biWidth != source.width ||
        (header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight) != source.height)
        return 0;
    std::memcpy(info, &header, sizeof header);
    const bool outTopDown = header.biHeight < 0;
    // A start past the height writes nothing and returns 0; lines are cut at the last row.
    const int64_t first = std::min<int64_t>(start, source.height);
    const int64_t end = std::min<int64_t>(first + int64_t{lines}, source.height);
    auto* out = static_cast<BYTE*>(bits);
    for (int64_t stored = first; stored < end; ++stored, out += outStride) {
        // Each stored output row becomes a top-down row, then the source's stored row. Example:
        // for a bottom-up output of a top-down bitmap 100 high, output row 0 is top-down row 99,
        // source row 99.
        const int64_t topDownRow = outTopDown ? stored : source.height - 1 - stored;
        const int64_t sourceRow = source.topDown ? topDownRow : source.height - 1 - topDownRow;
        const BYTE* in = bitmap->bits.data() + sourceRow * source.stride;
        // Zeroing first keeps the padding zero, gives WriteIndex's OR clean bits, and leaves the
        // fourth byte of a 32-bit pixel 0.
        std::fill(out, out + outStride, BYTE{0});
        for (int64_t x = 0; x < source.width; ++x) {
            if (indexed) {
                WriteIndex(outBits, out, x, ReadIndex(source.bitCount, in, x));
                continue;
            }
            BYTE rgb[3];
            ReadPixel(source, in, x, rgb);
            BYTE* pixel = out + x * (outBits / 8);
            // Written blue, green, red, the DIB byte order.
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
        }
    }
    return static_cast<int>(end - first);
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap)
        return FALSE;
    // Any pointer given out by CreateDIBSection points into the freed rows afterwards.
    delete bitmap;
    return TRUE;
}
