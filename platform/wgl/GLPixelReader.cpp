/*
 * Reads a block of the current read buffer into a caller's byte span, in one of four byte layouts.
 * GL returns the bottom row first, so the rows are flipped in place when the caller asks for the
 * top row first. GLPixelBytes gives the size the span must have.
 */
#include "platform/wgl/GLPixelReader.h"

#include "platform/wgl/GLStateScope.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
struct LayoutFacts {
    GLenum format;
    int bytesPerPixel;
};

LayoutFacts FactsOf(GLPixelLayout layout)
{
    switch (layout) {
        case GLPixelLayout::RGB: return {GL_RGB, 3};
        case GLPixelLayout::RGBA: return {GL_RGBA, 4};
        case GLPixelLayout::BGR: return {GL_BGR, 3};
        case GLPixelLayout::BGRA: return {GL_BGRA, 4};
    }
    // This is reached only for a value outside the four enumerators, which are read as four-byte
    // RGBA.
    return {GL_RGBA, 4};
}

void FlipRows(std::span<std::uint8_t> pixels, std::size_t rowBytes)
{
    const std::size_t rows = pixels.size() / rowBytes;
    // Rows are swapped pairwise from the outside in: with 5 rows, 0 swaps with 4 and 1 with 3, and
    // row 2 stays.
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + top * rowBytes, pixels.begin() + (top + 1) * rowBytes,
                         pixels.begin() + bottom * rowBytes);
}
}  // namespace

std::size_t GLPixelBytes(GLPixelLayout layout, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           static_cast<std::size_t>(FactsOf(layout).bytesPerPixel);
}

bool ReadGLPixels(const GLPixelRect& rect, GLPixelLayout layout, GLRowOrder order,
                  std::span<std::uint8_t> pixels)
{
    const std::size_t bytes = GLPixelBytes(layout, rect.width, rect.height);
    if (bytes == 0 || pixels.size() < bytes)
        return false;
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // While a pack buffer is bound, glReadPixels would write into that buffer at an offset rather
    // than into the span, so the read is refused.
    if (packBuffer != 0)
        return false;

    ReadTightlyPackedPixels(rect.x, rect.y, rect.width, rect.height, FactsOf(layout).format, pixels.data());

    // Only the bytes read are flipped, even if the span is longer. For example, a 4 x 2 RGB block
    // is 24 bytes in rows of 12.
    if (order == GLRowOrder::TopFirst)
        FlipRows(pixels.first(bytes), bytes / static_cast<std::size_t>(rect.height));
    return true;
}
