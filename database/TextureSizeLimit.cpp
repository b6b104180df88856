/*
 * Decides how large a texture image may be on the GL side and turns an image into a GL texture.
 * The limit comes from the process-wide override: -1 means a fixed 1024 without asking GL, 0 means
 * the current context's own limit, and a power of two means that value capped by the context's
 * limit. FitTextureSize brings both sides to powers of two and halves them until they fit.
 * CreateGLTexture fits a copy of the image when needed, so the caller's image is never resized,
 * then makes, configures and fills the texture, leaving it bound.
 */
#include "database/TextureSizeLimit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <bit>
#include <memory>

#include "image/ImageRep.h"
#include "platform/wgl/GLStateScope.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

using orbisk::imageutils::ImageRep;

namespace {

// Used when the override is -1, or when the context's limit cannot be read.
constexpr int32_t kFixedLimit = 1024;
constexpr int32_t kSmallestCardLimit = 1024;
constexpr int32_t kLargestCardLimit = 4096;

// One value for the whole process, not per context: -1, 0 or a power of two of at least 2.
int32_t g_override = -1;

bool IsPowerOfTwo(int32_t value)
{
    // The sign test comes before the cast, because a negative value such as INT_MIN would become
    // 0x80000000, which has a single bit.
    return value > 0 && std::has_single_bit(static_cast<uint32_t>(value));
}

// 0 becomes 2; a side that is no power of two becomes the next larger one.
int32_t RaiseToPowerOfTwo(int32_t side)
{
    if (side <= 0)
        return 2;
    if (IsPowerOfTwo(side))
        return side;
    // Past 2^30 the next power of two would not fit in int32_t, so the side stops at 2^30.
    // Example: 600 becomes 1024.
    return side > (1 << 30) ? (1 << 30) : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(side)));
}

// The card's limit clamped to 1024..4096, or 0 when it cannot be asked.
int32_t QueryCardLimit()
{
    // Clears errors left by earlier calls, so the check below sees only this query's error.
    while (glGetError() != GL_NO_ERROR) {}
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    if (glGetError() != GL_NO_ERROR || value <= 0)
        return 0;
    // Example: a reported 16384 gives 4096, and 512 gives 1024.
    return std::clamp<int32_t>(value, kSmallestCardLimit, kLargestCardLimit);
}

struct UploadLayout {
    GLenum format;
    GLint components;
};

UploadLayout LayoutOf(const ImageRep& image)
{
    switch (image.GetBytesPerPixel()) {
        case 3: return {GL_BGR, 3};
        case 4: return {GL_BGRA, 4};
        // The legacy call takes a symbolic internal format as well as a count of components, so
        // GL_LUMINANCE stands in both places.
        case 1: return {GL_LUMINANCE, GL_LUMINANCE};
        default: return {GL_RGBA, 4};
    }
}

void Upload(const ImageRep& image, bool mipmaps)
{
    const UploadLayout layout = LayoutOf(image);
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const CGLStateScope pixelStore(0, 0, GL_CLIENT_PIXEL_STORE_BIT);
    // Example: 5 pixels of 3 bytes make 15-byte rows, so the default alignment of 4 would misread
    // the rows; alignment 1 reads them packed.
    if (image.GetBytesPerLine() % 4 != 0)
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A one-row image binds as a one-dimensional texture; with the mip-map filter it needs its
    // levels too, or GL leaves the incomplete texture out and the face shows no picture.
    if (height == 1 && mipmaps)
        gluBuild1DMipmaps(GL_TEXTURE_1D, layout.components, width, layout.format, GL_UNSIGNED_BYTE,
                          image.GetPixels());
    else if (height == 1)
        glTexImage1D(GL_TEXTURE_1D, 0, layout.components, width, 0, layout.format, GL_UNSIGNED_BYTE,
                     image.GetPixels());
    else if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, layout.components, width, height, layout.format, GL_UNSIGNED_BYTE,
                          image.GetPixels());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, layout.components, width, height, 0, layout.format, GL_UNSIGNED_BYTE,
                     image.GetPixels());
}

}  // namespace

void SetMaxTextureSizeOverride(int32_t value)
{
    // Example: 1 is a power of two but below 2, so it is ignored; 1000 is ignored too. A rejected
    // value posts nothing.
    if (value != -1 && value != 0 && !(value >= 2 && IsPowerOfTwo(value)))
        return;
    g_override = value;
    // Posted even when the value equals the current one.
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kMaxTextureSizeChangedNotification, nullptr);
}

int32_t GetMaxTextureSizeOverride()
{
    return g_override;
}

int32_t GetMaxTextureSize()
{
    if (g_override == -1)
        return kFixedLimit;
    // Example: override 0 with a context limit of 8192 gives 4096; override 512 with 2048 gives
    // 512; override 8192 with no readable limit gives 1024.
    const int32_t card = QueryCardLimit();
    if (card == 0)
        return g_override > 0 ? std::min(g_override, kFixedLimit) : kFixedLimit;
    return g_override > 0 ? std::min(g_override, card) : card;
}

bool FitTextureSize(int32_t& width, int32_t& height)
{
    const int32_t raisedWidth = RaiseToPowerOfTwo(width);
    const int32_t raisedHeight = RaiseToPowerOfTwo(height);
    bool changed = raisedWidth != width || raisedHeight != height;
    width = raisedWidth;
    height = raisedHeight;
    const int32_t limit = GetMaxTextureSize();
    // Halving both sides keeps the aspect ratio. Example: 3000×100 rises to 4096×128 and, with a
    // limit of 1024, halves twice to 1024×32. The loop stops as soon as either side is below 2.
    while ((width > limit || height > limit) && width >= 2 && height >= 2) {
        width >>= 1;
        height >>= 1;
        changed = true;
    }
    return changed;
}

bool NeedsTextureResize(const ImageRep& image)
{
    int32_t width = image.GetWidth();
    int32_t height = image.GetHeight();
    return FitTextureSize(width, height);
}

void ResizeImageToFit(ImageRep* image)
{
    if (!image)
        return;
    int32_t width = image->GetWidth();
    int32_t height = image->GetHeight();
    if (FitTextureSize(width, height))
        image->Resize(width, height);
}

uint32_t CreateGLTexture(const ImageRep* image, bool mipmaps)
{
    if (!image)
        return 0;
    std::unique_ptr<ImageRep> fitted;
    if (NeedsTextureResize(*image)) {
        fitted = std::make_unique<ImageRep>();
        fitted->CopyFrom(*image);
        ResizeImageToFit(fitted.get());
    }
    const ImageRep& source = fitted ? *fitted : *image;
    // Decided after fitting, the same test Upload uses; a height of 1 stays 1 through fitting.
    const GLenum target = source.GetHeight() == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Modulate multiplies the texel by the lit fragment colour. The environment colour is set to
    // white.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    Upload(source, mipmaps);
    return name;
}
