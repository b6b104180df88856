#pragma once
// The engine's image: a pixel buffer with its size and layout, the source of textures and of
// pictures drawn into a visual context. Data only; uploading to OpenGL is the drawing code's.
//
// The pixels are always a copy that the image owns, so a caller's buffer may go away at once.
//
// Pixel formats (engine codes). The renderer hands over the image library's buffers
// (image/ImageRep.h): its RGB code 0 becomes 5, RGBA code 1 becomes 7 and grey code 2 becomes 0.
// Those buffers store blue before red, which is why 5 and 7 are the blue-first layouts
// (GL_BGR / GL_BGRA with GL_UNSIGNED_BYTE), and their rows run top row first, each
// `GetBytesPerLine()` bytes apart: width x bytes per pixel plus a padding that is 0 for images the
// library allocates but may not be for memory it only describes (ImageBitmapRep). An OpenGL
// upload therefore takes GL_UNPACK_ROW_LENGTH from getRowBytes() (in pixels) and, since GL counts
// rows from the bottom, draws or maps row 0 at the top.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "scenegraph/engine/Core.h"

namespace Gap::Gfx {

enum igImageFormat : int {
    kImageL8 = 0,        // 1 byte: luminance (grey)
    kImageA8 = 1,        // 1 byte: alpha
    kImageLA88 = 2,      // 2 bytes: luminance, alpha
    kImageRGB888 = 3,    // 3 bytes: red, green, blue
    kImageRGBA8888 = 4,  // 4 bytes: red, green, blue, alpha
    kImageBGR888 = 5,    // 3 bytes: blue, green, red
    kImageBGRX8888 = 6,  // 4 bytes: blue, green, red, unused
    kImageBGRA8888 = 7,  // 4 bytes: blue, green, red, alpha (255 opaque)
};

// What the image is for; the renderer passes these two values and nothing reads other ones.
enum igImageFlag : int {
    kImageFlagDrawn = 100,    // drawn into a visual context as a picture
    kImageFlagTexture = 101,  // the texels of a texture
};

// 1 to 4 for the formats above, 0 for any other code.
int igGetBytesPerPixel(int format);

class igImage : public Core::igObject {
    IG_DECLARE_META(igImage)
public:
    // Larger sides are refused: the byte count of any accepted image fits in 64 bits with room,
    // and no texture or picture of a viewer gets near it.
    static constexpr int kMaxSide = 65536;

    // Copies the rows of data, rowBytes apart (0: packed, width x bytes per pixel). False, and the
    // image unchanged, for an unknown format, a side below 1 or above kMaxSide, a row length below
    // a row's pixels, or a buffer smaller than the rows it must hold.
    bool loadBuffer(int format, int width, int height, const void* data, size_t bytes, int rowBytes = 0);

    // Piecewise set-up, in any order: the pixels are only handed out (getPixels) while the buffer
    // covers the current size, format and row length.
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    // False, and unchanged, for an unknown format.
    bool setFormat(int format);
    // 0: packed rows.
    void setRowBytes(int rowBytes) { m_rowBytes = rowBytes < 0 ? 0 : rowBytes; }
    void setFlags(int flags) { m_flags = flags; }
    // Copies the bytes; false, and the pixels unchanged, when the buffer does not cover the
    // current size, format and row length (so set those first).
    bool setPixels(const void* data, size_t bytes);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getFormat() const { return m_format; }
    int getFlags() const { return m_flags; }
    int getBytesPerPixel() const { return igGetBytesPerPixel(m_format); }
    // The distance between the starts of two rows, in bytes.
    int getRowBytes() const;
    // The bytes a buffer needs for the current size, format and row length; 0 when those are not
    // a valid image.
    size_t getRequiredByteCount() const;
    size_t getPixelByteCount() const { return m_byteCount; }
    // Row 0 first; null when there are no pixels or they no longer cover the current layout.
    const uint8_t* getPixels() const;
    bool isValid() const { return getPixels() != nullptr; }

private:
    // Copies without checks, replacing the buffer; count bytes of data.
    void copyPixels(const void* data, size_t count);

    int m_width = 0;
    int m_height = 0;
    int m_format = kImageBGRA8888;
    int m_rowBytes = 0;
    int m_flags = 0;
    std::unique_ptr<uint8_t[]> m_pixels;
    size_t m_byteCount = 0;
};

}  // namespace Gap::Gfx
