/*
 * Keeps a bitmap's pixels inside one packed DIB block that this class allocates and owns: the
 * header, then the colour table for bit counts up to 15, then the rows bottom-up. AllocatePixels
 * builds the block and writes its header. SetupPointers then reads the bit count back from that
 * header to find the colour table and the first pixel byte. BuildLineArray maps row 0 to the last
 * row in memory. CreateFromDIB, CreateFromResource and CreateFromHBitmap all end in
 * AllocatePixels; the first two check a foreign block before copying it in. CopyToGlobalMemory
 * hands out a copy of the whole block.
 */
#include "image/PLWinBmp.h"

#include "image/ImageRep.h"
#include "image/PLTextException.h"
#include "support/ResourceLoader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// Offsets of the BITMAPINFOHEADER fields the bitmap reads and writes.
constexpr size_t kSizeField = 0;
constexpr size_t kWidthField = 4;
constexpr size_t kHeightField = 8;
constexpr size_t kPlanesField = 12;
constexpr size_t kBitCountField = 14;
constexpr size_t kCompressionField = 16;
constexpr size_t kColorsUsedField = 32;

// Bit counts from 1 up to this one carry a colour table; 16, 24 and 32 bits carry none.
constexpr int kMaxPaletteBits = 15;

uint32_t Read32(const uint8_t* at)
{
    // Assembled byte by byte, low byte first, so neither the block's alignment nor the host's byte
    // order matters.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t Read16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

void Write32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void Write16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

int64_t ColorTableBytes(int bits)
{
    // Four bytes per entry and 2^bits entries: 8 bytes at 1 bit and 1024 at 8 bits. Outside 1 to
    // 15 the size is 0, which also means "no table" to SetupPointers.
    return bits >= 1 && bits <= kMaxPaletteBits ? int64_t{4} << bits : 0;
}

[[noreturn]] void RaiseBadDIB(const char* reason)
{
    throw PLTextException(PLErr::FormatUnknown,
                          std::string("Device-independent bitmap refused: ") + reason + ".");
}

}  // namespace

const PLPixelFormat& FormatForDIBBits(int bits)
{
    // A single static instance, so the reference returned for an unsupported count stays valid.
    static const PLPixelFormat kUnnamed;
    switch (bits) {
        case 1: return PLPixelFormat::FindByName("L1");
        case 8: return PLPixelFormat::FindByName("I8");
        case 16: return PLPixelFormat::FindByName("X1R5G5B5");
        case 24: return PLPixelFormat::FindByName("R8G8B8");
        case 32: return PLPixelFormat::FindByName("X8R8G8B8");
        default: return kUnnamed;
    }
}

int64_t GetDIBBytesPerLine(int64_t width, int bits)
{
    // Rows are rounded up to whole 32-bit words. Width 3 at 24 bits is 72 bits, and (72 + 31) / 32
    // = 3 words, so 12 bytes. Width 5 at 1 bit comes to 4 bytes.
    return (width * bits + 31) / 32 * 4;
}

int64_t GetDIBSize(int64_t width, int64_t height, int bits)
{
    // The default 16 x 16 "I8" bitmap comes to 40 + 1024 + 16 x 16 = 1320 bytes.
    return PLWinBmp::kHeaderSize + ColorTableBytes(bits) + height * GetDIBBytesPerLine(width, bits);
}

PLWinBmp::PLWinBmp()
{
    AllocatePixels(16, 16, PLPixelFormat::FindByName("I8"));
}

PLWinBmp::PLWinBmp(const PLWinBmp& other) : PLWinBmp(static_cast<const PLBmp&>(other)) {}

PLWinBmp::PLWinBmp(const PLBmp& other)
{
    Duplicate(other);
}

PLWinBmp::~PLWinBmp() = default;

int64_t PLWinBmp::GetMemoryUsed() const
{
    return int64_t(m_packedSize) + 192;
}

int64_t PLWinBmp::GetBytesPerLine() const
{
    return GetDIBBytesPerLine(GetWidth(), GetBitsPerPixel());
}

void PLWinBmp::AllocatePixels(int32_t width, int32_t height, const PLPixelFormat& format)
{
    CheckGeometry(width, height, format);
    const int bits = format.GetBitsPerPixel();
    const auto size = size_t(GetDIBSize(width, height, bits));
    // Zeroed, so that the padding at the end of every row is defined.
    std::unique_ptr<uint8_t[]> dib(new (std::nothrow) uint8_t[size]());
    // The row table has at least one entry even for a height of 0.
    std::unique_ptr<uint8_t*[]> lines(new (std::nothrow) uint8_t*[size_t(std::max(1, height))]());
    // No member has been touched yet, so a failed allocation leaves the previous block and its
    // pointers as they were.
    if (!dib || !lines)
        throw PLTextException(PLErr::NoMemory, "Out of memory creating bitmap.");
    uint8_t* header = dib.get();
    // The header must be written before SetupPointers runs, because that method reads the bit
    // count from it.
    Write32(header + kSizeField, kHeaderSize);
    Write32(header + kWidthField, uint32_t(width));
    Write32(header + kHeightField, uint32_t(height));
    Write16(header + kPlanesField, 1);
    Write16(header + kBitCountField, uint16_t(bits));

    m_pDIB = std::move(dib);
    m_packedSize = size;
    m_lines = std::move(lines);
    m_pLineArray = m_lines.get();
    SetupPointers();
    SetupGeometry(width, height, format);
}

void PLWinBmp::SetupPointers()
{
    const int bits = Read16(m_pDIB.get() + kBitCountField);
    uint8_t* table = m_pDIB.get() + kHeaderSize;
    // With no colour table, m_pClrTab is null and the pixels start right after the 40-byte header.
    m_pClrTab = ColorTableBytes(bits) ? reinterpret_cast<PLPixel32*>(table) : nullptr;
    m_pBits = table + ColorTableBytes(bits);
}

void PLWinBmp::BuildLineArray()
{
    const int64_t bytesPerLine = GetBytesPerLine();
    // The memory is bottom-up. With a height of 4, row 0 points at m_pBits + 3 x bytesPerLine and
    // row 3 points at m_pBits.
    for (int32_t row = 0; row < m_size.y; ++row)
        m_lines[row] = m_pBits + (m_size.y - row - 1) * bytesPerLine;
}

void PLWinBmp::FreePixels()
{
    m_pDIB.reset();
    m_lines.reset();
    m_packedSize = 0;
    m_pBits = nullptr;
    m_pClrTab = nullptr;
    m_pLineArray = nullptr;
    m_size = {};
}

void PLWinBmp::CreateFromDIB(const uint8_t* dib, size_t size)
{
    // Nothing is read from the header until the block is known to hold all 40 of its bytes.
    if (!dib || size < size_t(kHeaderSize))
        RaiseBadDIB("shorter than its header");
    const auto width = int32_t(Read32(dib + kWidthField));
    const auto height = int32_t(Read32(dib + kHeightField));
    const int bits = Read16(dib + kBitCountField);
    const uint32_t colorsUsed = Read32(dib + kColorsUsedField);
    if (Read32(dib + kSizeField) != uint32_t(kHeaderSize))
        RaiseBadDIB("the header is not a BITMAPINFOHEADER");
    if (Read16(dib + kPlanesField) != 1 || Read32(dib + kCompressionField) != 0)
        RaiseBadDIB("compressed or multi-plane");
    if (FormatForDIBBits(bits).IsUnnamed())
        RaiseBadDIB("unsupported bit count");
    // A negative height, which in a DIB means top-down rows, becomes negative here through the
    // int32_t cast and is refused too.
    if (width < 1 || height < 1)
        RaiseBadDIB("empty or top-down");
    // A colour count of 0 means a full table. Otherwise the count must match it exactly: 256 at 8
    // bits passes, while 16 at 8 bits fails, and so does any count at 16 bits or more.
    if (colorsUsed != 0 && !(bits <= 8 && colorsUsed == (1u << bits)))
        RaiseBadDIB("partial colour table");
    // The size is computed in 64 bits, so a large width times height cannot wrap before it is
    // compared with the bytes given.
    if (int64_t(size) < GetDIBSize(width, height, bits))
        RaiseBadDIB("fewer bytes than the header announces");
    // When the block given is this bitmap's own, it has passed the checks and there is nothing to
    // copy.
    if (dib == m_pDIB.get())
        return;

    FreePixels();
    AllocatePixels(width, height, FormatForDIBBits(bits));
    // After the geometry, so that the DIB's own colour table replaces the grey one.
    std::memcpy(m_pDIB.get(), dib, m_packedSize);
}

void PLWinBmp::CreateFromResource(uint32_t id)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!orbisk::utils::FindResourceData(orbisk::imageutils::kResourceTypeBitmap, id, data, size))
        throw PLTextException(PLErr::FileNotFound, "Bitmap resource " + std::to_string(id) + " not found.");
    CreateFromDIB(static_cast<const uint8_t*>(data), size);
}

void PLWinBmp::CreateFromHBitmap(HBITMAP bitmap)
{
    // The header asks only for the bitmap's geometry first, then the copy goes into our own
    // header, whose colour table GetDIBits fills.
    BITMAPINFOHEADER query{};
    query.biSize = kHeaderSize;
    query.biPlanes = 1;
    // With no pixel buffer, GetDIBits only fills in the bitmap's width, height and bit count.
    if (!GetDIBits(nullptr, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS))
        throw PLTextException(PLErr::FormatUnknown, "The bitmap handle cannot be read.");
    // A 4-bit handle becomes 8 bits, a 16- or 24-bit handle becomes 32 bits, and only a 1-bit
    // handle keeps its depth.
    const int bits = query.biBitCount > 8 ? 32 : query.biBitCount == 1 ? 1 : 8;
    FreePixels();
    AllocatePixels(query.biWidth, query.biHeight, FormatForDIBBits(bits));
    // This call uses the header AllocatePixels just wrote, so GDI converts to that bit count,
    // writes the rows into m_pBits and fills the colour table that follows the header.
    const int rows = GetDIBits(nullptr, bitmap, 0, UINT(query.biHeight), m_pBits,
                               reinterpret_cast<BITMAPINFO*>(m_pDIB.get()), DIB_RGB_COLORS);
    if (rows != query.biHeight)
        throw PLTextException(PLErr::FormatUnknown, "The bitmap handle cannot be read.");
}

std::vector<uint8_t> PLWinBmp::CopyToGlobalMemory() const
{
    try {
        // An allocation failure during the copy comes out as a PLTextException with code NoMemory,
        // not as std::bad_alloc.
        return {m_pDIB.get(), m_pDIB.get() + m_packedSize};
    } catch (const std::bad_alloc&) {
        throw PLTextException(PLErr::NoMemory, "Can't allocate global memory block.");
    }
}
