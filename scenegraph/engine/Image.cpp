/*
 * Validates and copies pixel buffers into an image that owns its bytes. RequiredBytes is the
 * single size rule: loadBuffer checks it against the layout it is given before storing anything,
 * setPixels against the layout already set, and getPixels withholds the buffer once a layout
 * changed piecewise needs more bytes than were copied.
 */
#include "scenegraph/engine/Image.h"

#include <cstring>

namespace Gap::Gfx {

IG_DEFINE_META(igImage, Core::igObject)

int igGetBytesPerPixel(int format)
{
    switch (format) {
        case kImageL8:
        case kImageA8: return 1;
        case kImageLA88: return 2;
        case kImageRGB888:
        case kImageBGR888: return 3;
        case kImageRGBA8888:
        case kImageBGRX8888:
        case kImageBGRA8888: return 4;
        default: return 0;
    }
}

namespace {

// The bytes rows of the layout occupy: every row but the last a full stride, the last only its
// pixels, so a tightly cut buffer is accepted. 0 for an invalid layout. The sides are limited, so
// the products cannot overflow.
size_t RequiredBytes(int format, int width, int height, int rowBytes)
{
    const int bpp = igGetBytesPerPixel(format);
    if (bpp == 0 || width < 1 || height < 1 || width > igImage::kMaxSide || height > igImage::kMaxSide)
        return 0;
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(bpp);
    const uint64_t stride = rowBytes == 0 ? pixelBytes : uint64_t(rowBytes);
    if (stride < pixelBytes)
        return 0;
    // For example width 10, BGRA (4 bytes), height 3 and rowBytes 48 give 48 x 2 + 40 = 136 bytes
    // rather than 144, because the last row's padding is not required.
    const uint64_t total = stride * uint64_t(height - 1) + pixelBytes;
    return total > SIZE_MAX ? 0 : static_cast<size_t>(total);
}

}  // namespace

bool igImage::loadBuffer(int format, int width, int height, const void* data, size_t bytes, int rowBytes)
{
    if (!data || rowBytes < 0)
        return false;
    const size_t required = RequiredBytes(format, width, height, rowBytes);
    if (required == 0 || bytes < required)
        return false;
    // Nothing is assigned until every check has passed, so a refused call leaves the image as it
    // was.
    m_format = format;
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    copyPixels(data, required);
    return true;
}

bool igImage::setFormat(int format)
{
    if (igGetBytesPerPixel(format) == 0)
        return false;
    m_format = format;
    return true;
}

bool igImage::setPixels(const void* data, size_t bytes)
{
    const size_t required = getRequiredByteCount();
    if (!data || required == 0 || bytes < required)
        return false;
    copyPixels(data, required);
    return true;
}

int igImage::getRowBytes() const
{
    return m_rowBytes != 0 ? m_rowBytes : m_width * getBytesPerPixel();
}

size_t igImage::getRequiredByteCount() const
{
    return RequiredBytes(m_format, m_width, m_height, m_rowBytes);
}

const uint8_t* igImage::getPixels() const
{
    const size_t required = getRequiredByteCount();
    // After setWidth, setHeight, setFormat or setRowBytes enlarges the layout, m_byteCount may
    // fall short of required, and the buffer is then withheld instead of being read past its end.
    return m_pixels && required != 0 && m_byteCount >= required ? m_pixels.get() : nullptr;
}

void igImage::copyPixels(const void* data, size_t count)
{
    // The old buffer is reused only when its size is exactly count. Any other size gets a new
    // buffer, which starts uninitialised and is then filled completely by memcpy.
    if (!m_pixels || m_byteCount != count)
        m_pixels = std::make_unique_for_overwrite<uint8_t[]>(count);
    std::memcpy(m_pixels.get(), data, count);
    m_byteCount = count;
}

}  // namespace Gap::Gfx
