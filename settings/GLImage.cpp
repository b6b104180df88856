/*
 * Turns caller-owned pixel buffers into OpenGL textures and draws them as quads in the z = 0
 * plane. MakePicture checks the caller's description and builds a Picture, whose Row hides stride
 * and flip. CGLImage averages an alpha image into one power-of-two texture. CGLTiledImage splits
 * the image with SplitIntoTiles into rows and columns of tiles, fills each tile through TileSource
 * and uploads them in row-major order. Load or LoadColour starts with Release, so a reload
 * replaces every texture. Make and draw steps run inside CGLStateScope so the caller's texture
 * state comes back.
 */
#include "settings/GLImage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

#include "database/TextureSizeLimit.h"
#include "platform/wgl/GLStateScope.h"

namespace {

// The largest tile side tried; it is halved until it fits the remaining length.
constexpr int kTileStart = 1024;
// The side given to a remainder shorter than this, and the smallest start LayOutTiles allows.
constexpr int kTileMinimum = 16;
// How many texels a tile may reach past the remaining length before a smaller tile is chosen
// instead.
constexpr int kTileTolerance = 32;

// The next power of two, at least 2.
int PowerOfTwoAtLeast(int side)
{
    // Sides of 0 or less become 1 before the unsigned conversion, so they never turn into huge
    // values. Examples: 300 gives 512, 512 stays 512, and 1, 0 or -5 give 2.
    return std::max(2, static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(side, 1)))));
}

// 255 minus the luminance: black text on white becomes opaque on transparent.
uint8_t AlphaOf(const uint8_t* pixel, int bytesPerPixel)
{
    if (bytesPerPixel == 1)
        return static_cast<uint8_t>(255 - pixel[0]);
    // The weights sum to 100, so the average stays within 0..255, and XOR with 0xFF equals 255
    // minus it. White (255,255,255) gives alpha 0; black gives 255. A fourth byte is ignored.
    return static_cast<uint8_t>(((pixel[0] * 11 + pixel[1] * 59 + pixel[2] * 30) / 100) ^ 0xFF);
}

// A caller's picture: its size, pixel size and row layout.
struct Picture {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    int bytesPerPixel = 0;
    int stride = 0;
    bool flip = false;

    // Row `row` counted in drawing order (row 0 drawn at the bottom).
    const uint8_t* Row(int row) const
    {
        // With flip and height 4, drawing row 0 reads stored row 3.
        const int stored = flip ? height - 1 - row : row;
        // Multiplied in ptrdiff_t so that row × stride can pass INT_MAX without overflowing int.
        return pixels + static_cast<std::ptrdiff_t>(stored) * stride;
    }
};

// Checks the caller's description; false for anything that could read outside the pixels.
bool MakePicture(int width, int height, const uint8_t* pixels, int bitsPerPixel, int stride, bool flip,
                 Picture& picture)
{
    if (!pixels || width < 1 || height < 1)
        return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    const int bytesPerPixel = bitsPerPixel / 8;
    // At most 2^24 bytes per row and 2^24 rows, which keeps width × bytesPerPixel within int.
    if (width > (1 << 24) / bytesPerPixel || height > (1 << 24))
        return false;
    const int rowBytes = width * bytesPerPixel;
    // A stride of 0 means tightly packed rows. A stride shorter than one row would overlap rows
    // and is refused.
    if (stride == 0)
        stride = rowBytes;
    if (stride < rowBytes)
        return false;
    // The picture only points at the caller's pixels, so those must stay alive while it is read.
    picture = {width, height, pixels, bytesPerPixel, stride, flip};
    return true;
}

// Texture state pushed for a make-or-draw and popped afterwards, so that the caller's binding,
// enables and unpack alignment survive.
constexpr GLbitfield kTextureState = GL_TEXTURE_BIT | GL_ENABLE_BIT;

// GL internal format, source format, and the bytes per texel in the buffer handed to GL.
struct UploadFormat {
    GLint internalFormat;
    GLenum format;
    int bytesPerTexel;
};

void UploadTexture(const UploadFormat& upload, int width, int height, const uint8_t* texels, bool mipmaps,
                   GLint magnification, GLint minification)
{
    // The texel buffers have no row padding, so 1- and 3-byte texels need alignment 1. Row length
    // and skips are zeroed so pixel-store values left by others cannot shift the reads; callers
    // restore them through GL_CLIENT_PIXEL_STORE_BIT.
    glPixelStorei(GL_UNPACK_ALIGNMENT, upload.bytesPerTexel == 4 ? 4 : 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Clamping keeps linear filtering at one edge from sampling texels at the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, upload.internalFormat, width, height, upload.format,
                          GL_UNSIGNED_BYTE, texels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, width, height, 0, upload.format,
                     GL_UNSIGNED_BYTE, texels);
}

// One byte per texel, stored as alpha only.
constexpr UploadFormat kAlphaUpload = {GL_ALPHA, GL_ALPHA, 1};

GLint AlphaMagnification(bool smooth)
{
    return smooth ? GL_LINEAR : GL_NEAREST;
}

// Without mipmaps the minification filter matches the magnification one. With mipmaps it is the
// mipmap filter of the same kind.
GLint AlphaMinification(bool smooth, bool mipmaps)
{
    if (!mipmaps)
        return AlphaMagnification(smooth);
    return smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

// The alpha of the picture's pixels in blocks of factorX x factorY averaged into one texel
// each (1 x 1: unchanged), in a textureWidth x textureHeight buffer padded with 0.
std::vector<uint8_t> AlphaTexels(const Picture& picture, int factorX, int factorY, int textureWidth,
                                 int textureHeight)
{
    // Texels outside the used part stay 0, which is fully transparent.
    std::vector<uint8_t> texels(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight), 0);
    // Texels holding picture data, rounded up. For example, width 3000 with factor 2 gives 1500,
    // capped at the texture width.
    const int usedWidth = std::min(textureWidth, (picture.width + factorX - 1) / factorX);
    const int usedHeight = std::min(textureHeight, (picture.height + factorY - 1) / factorY);
    for (int ty = 0; ty < usedHeight; ++ty) {
        const int y0 = ty * factorY;
        // Blocks are clipped at the picture edge. With width 5 and factor 2, the last column of
        // blocks averages a single pixel column.
        const int y1 = std::min(picture.height, y0 + factorY);
        uint8_t* out = texels.data() + static_cast<size_t>(ty) * static_cast<size_t>(textureWidth);
        for (int tx = 0; tx < usedWidth; ++tx) {
            const int x0 = tx * factorX;
            const int x1 = std::min(picture.width, x0 + factorX);
            int sum = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = picture.Row(y);
                for (int x = x0; x < x1; ++x)
                    sum += AlphaOf(row + static_cast<std::ptrdiff_t>(x) * picture.bytesPerPixel,
                                   picture.bytesPerPixel);
            }
            // The divisor is the clipped block's pixel count, and the average truncates.
            out[tx] = static_cast<uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
        }
    }
    return texels;
}

// A rectangle from (x0, y0) to (x1, y1).
struct Span2d {
    // Corners in any units; the callers pass texture coordinates or drawing units.
    double x0;
    double y0;
    double x1;
    double y1;
};

// The texture's part `texels` on the quad `quad` in the z = 0 plane.
void DrawTexturedQuad(GLuint texture, const Span2d& texels, const Span2d& quad)
{
    // Binds in the caller's current state; every caller holds a CGLStateScope around this call.
    glBindTexture(GL_TEXTURE_2D, texture);
    // The corners go x0y0, x1y0, x1y1, x0y1, each paired with the matching texture corner.
    glBegin(GL_QUADS);
    glTexCoord2d(texels.x0, texels.y0);
    glVertex3d(quad.x0, quad.y0, 0.0);
    glTexCoord2d(texels.x1, texels.y0);
    glVertex3d(quad.x1, quad.y0, 0.0);
    glTexCoord2d(texels.x1, texels.y1);
    glVertex3d(quad.x1, quad.y1, 0.0);
    glTexCoord2d(texels.x0, texels.y1);
    glVertex3d(quad.x0, quad.y1, 0.0);
    glEnd();
}

// The texture coordinates of the used part of a tile side, inset by half a texel at each end
// when filtering, so that no texel of the clamped border (or beyond the picture) bleeds in.
std::pair<double, double> TileTexels(int size, int used, bool smooth)
{
    // For example, size 64 with 64 used and smoothing gives 0.0078 to 0.9922. Without smoothing it
    // gives 0 to 1.
    const double inset = smooth ? 0.5 / size : 0.0;
    return {inset, static_cast<double>(used) / size - inset};
}

}  // namespace

// Writes tile sides into sizes and returns their count, with *lastUsed set to the part of the last
// tile the length fills. Worked example with length 1500, start 1024, minimum 16 and tolerance 32:
// the tiles are 1024, 256, 128, 64 and 32, and the last tile uses 28 texels. A return of 0 means
// the input was invalid, and a negative return means the table filled before the length was
// covered.
int SplitIntoTiles(int length, int* sizes, int* lastUsed, int capacity, int startSize, int minimumSize,
                   int tolerance)
{
    *lastUsed = 0;
    // *lastUsed is already 0 here, so invalid input leaves it 0.
    if (length <= 0 || capacity <= 0 || startSize < 1)
        return 0;
    int count = 0;
    for (;;) {
        int tile = startSize;
        // Halved while the tile would reach more than the tolerance past the remainder. For a
        // remainder of 476: 1024 and 512 overshoot by more than 32, so 256 is chosen.
        while (tile > 1 && length - tile < -tolerance)
            tile /= 2;
        *lastUsed = length;
        sizes[count++] = tile;
        const int rest = length - tile;
        // A length that the tiles cover exactly is laid out, even when it fills the table.
        if (rest <= 0)
            return count;
        // The table is full and length remains. The count comes back negative, and LayOutTiles
        // treats that as failure.
        if (count == capacity)
            return -count;
        // For length 1030: 1024 leaves 6, so the result is one extra tile of 16 with 6 used, count
        // 2. The capacity check above guarantees room for it.
        if (rest < minimumSize) {
            sizes[count] = minimumSize;
            *lastUsed = rest;
            return count + 1;
        }
        length = rest;
    }
}

bool CGLImageBase::IsScaleValid() const
{
    // Rejects NaN, infinity and 0, but allows negative scales.
    return std::isfinite(m_scale) && m_scale != 0.0;
}

void CGLImageBase::DrawAlphaTwoPass()
{
    // Images that are not alpha are drawn once, with the caller's state.
    if (m_format != GL_ALPHA) {
        Draw();
        return;
    }
    // Restores blending, the blend function, the alpha test and the depth mask after both passes.
    const CGLStateScope state(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    glEnable(GL_ALPHA_TEST);
    // Pass one draws only fully opaque texels, with depth writes and no blending, so the text core
    // occludes correctly.
    glAlphaFunc(GL_EQUAL, 1.0f);
    Draw();
    // Pass two draws the partly transparent edges blended, with depth writes off, so the soft
    // edges hide nothing behind them. The texels already drawn in pass one fail this test.
    glAlphaFunc(GL_LESS, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    Draw();
}

void CGLImageBase::ResetFields()
{
    m_format = 0;
    m_width = 0;
    m_height = 0;
    // A scale of 1.0 keeps an empty image passing IsScaleValid.
    m_scale = 1.0;
}

CGLImage::~CGLImage()
{
    Release();
}

void CGLImage::Release()
{
    // Name 0 means no texture here, so an empty image deletes nothing.
    if (m_texture != 0) {
        const GLuint texture = m_texture;
        glDeleteTextures(1, &texture);
    }
    m_texture = 0;
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_extentS = 0.0;
    m_extentT = 0.0;
    ResetFields();
}

void CGLImage::Load(int width, int height, const uint8_t* pixels, int bitsPerPixel, int stride, bool flip,
                    double scale, bool mipmaps)
{
    // Released first, so a refused picture leaves the image empty rather than keeping the previous
    // one.
    Release();
    Picture picture;
    if (!MakePicture(width, height, pixels, bitsPerPixel, stride, flip, picture))
        return;
    m_format = GL_ALPHA;
    m_width = width;
    m_height = height;
    m_scale = scale;

    // Beyond the texture size limit the image is averaged down into a texture of the limit and
    // stretched back over the same quad.
    const int paddedWidth = PowerOfTwoAtLeast(width);
    const int paddedHeight = PowerOfTwoAtLeast(height);
    int32_t textureWidth = paddedWidth;
    int32_t textureHeight = paddedHeight;
    // The texture sides may come back smaller than the padded ones; the padded/texture ratio
    // becomes the averaging factor.
    FitTextureSize(textureWidth, textureHeight);
    // For example, width 3000 pads to 4096. If the texture side becomes 2048, each texel averages
    // a 2 × 2 block.
    const std::vector<uint8_t> texels = AlphaTexels(
        picture, paddedWidth / textureWidth, paddedHeight / textureHeight, textureWidth, textureHeight);
    m_textureWidth = textureWidth;
    m_textureHeight = textureHeight;
    // The fraction of the texture the picture covers, the same after averaging. For 3000 of 4096,
    // that is 1500 of 2048, about 0.732.
    m_extentS = static_cast<double>(width) / paddedWidth;
    m_extentT = static_cast<double>(height) / paddedHeight;

    // The scope covers generation, binding and upload, so the caller's binding and pixel store
    // survive.
    const CGLStateScope scope(kTextureState, 0, GL_CLIENT_PIXEL_STORE_BIT);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    UploadTexture(kAlphaUpload, textureWidth, textureHeight, texels.data(), mipmaps,
                  AlphaMagnification(m_smooth), AlphaMinification(m_smooth, mipmaps));
    // Kept only after the upload, so Draw never binds a texture that has no image.
    m_texture = texture;
}

void CGLImage::Draw()
{
    if (m_texture == 0)
        return;
    // Drawing size in units. For example, 200 pixels at scale 0.5 gives 100.
    const double w = m_scale * m_width;
    const double h = m_scale * m_height;
    const CGLStateScope scope(kTextureState, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glEnable(GL_TEXTURE_2D);
    DrawTexturedQuad(m_texture, {0.0, 0.0, m_extentS, m_extentT}, {0.0, 0.0, w, h});
}

// Where the texels of the tiles come from, and how they are stored.
struct CGLTiledImage::TileSource {
    // The caller's pixels, checked by MakePicture.
    Picture picture;
    // Chosen by the loader: alpha, RGB or RGBA texels.
    UploadFormat upload;
    // Alpha images turn pixels into alpha; colour pictures copy them, converted to the tile's
    // texel size.
    bool alpha = true;
    // For texels beyond the picture, and a colour picture's missing alpha byte.
    uint8_t fill = 255;
    // Filters chosen by the loader and passed to UploadTexture for every tile.
    GLint magnification = GL_NEAREST;
    GLint minification = GL_NEAREST;

    void CopyTexel(const uint8_t* pixel, uint8_t* texel) const
    {
        if (alpha) {
            texel[0] = AlphaOf(pixel, picture.bytesPerPixel);
            return;
        }
        if (picture.bytesPerPixel == 1) {
            // A one-byte grey pixel fills all three colour texels.
            texel[0] = texel[1] = texel[2] = pixel[0];
        } else {
            texel[0] = pixel[0];
            texel[1] = pixel[1];
            texel[2] = pixel[2];
        }
        if (upload.bytesPerTexel == 4)
            texel[3] = picture.bytesPerPixel == 4 ? pixel[3] : fill;
    }

    // The tile's texels: the picture's rectangle from (x, y), rows in drawing order; beyond
    // the picture the fill byte (which an alpha image turns into alpha like a pixel: white is
    // transparent).
    std::vector<uint8_t> Texels(int x, int y, int width, int height) const
    {
        const int bytes = upload.bytesPerTexel;
        // With the default fill of 255, texels outside an alpha image get alpha 0, which is
        // transparent.
        const uint8_t outside = alpha ? static_cast<uint8_t>(255 - fill) : fill;
        std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * bytes,
                                    outside);
        // Clipped to the picture: the last tile may reach past the remainder by up to the
        // tolerance or the minimum tile, and those texels keep the outside value.
        const int columns = std::min(width, picture.width - x);
        const int rows = std::min(height, picture.height - y);
        for (int row = 0; row < rows; ++row) {
            const uint8_t* in = picture.Row(y + row) + static_cast<std::ptrdiff_t>(x) * picture.bytesPerPixel;
            // Rows are packed at width × bytes with no padding, matching the unpack alignment
            // UploadTexture sets.
            uint8_t* out = texels.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * bytes;
            for (int column = 0; column < columns; ++column)
                CopyTexel(in + static_cast<std::ptrdiff_t>(column) * picture.bytesPerPixel,
                          out + column * bytes);
        }
        return texels;
    }
};

CGLTiledImage::~CGLTiledImage()
{
    Release();
}

void CGLTiledImage::Release()
{
    // Deletes all the tile names in one call; the vector is empty when nothing was loaded.
    if (!m_textures.empty())
        glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    m_textures.clear();
    std::fill(std::begin(m_tileHeights), std::end(m_tileHeights), 0);
    std::fill(std::begin(m_tileWidths), std::end(m_tileWidths), 0);
    m_rowCount = 0;
    m_columnCount = 0;
    m_lastRowUsed = 0;
    m_lastColumnUsed = 0;
    ResetFields();
}

bool CGLTiledImage::LayOutTiles(int width, int height)
{
    // Never tiles larger than the texture size limit, and never below the minimum tile.
    const int start = std::max(kTileMinimum, std::min<int>(kTileStart, GetMaxTextureSize()));
    m_rowCount =
        SplitIntoTiles(height, m_tileHeights, &m_lastRowUsed, kMaxTiles, start, kTileMinimum, kTileTolerance);
    m_columnCount = SplitIntoTiles(width, m_tileWidths, &m_lastColumnUsed, kMaxTiles, start, kTileMinimum,
                                   kTileTolerance);
    // Both directions must lay out. Otherwise the counts are zeroed, so no textures are made and
    // Draw draws nothing.
    if (m_rowCount > 0 && m_columnCount > 0)
        return true;
    m_rowCount = 0;
    m_columnCount = 0;
    return false;
}

void CGLTiledImage::UploadTiles(const TileSource& source, bool mipmaps)
{
    // One texture per tile, row-major, with row 0 at the bottom as drawn; Draw walks the same
    // order with its own counter.
    m_textures.assign(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_columnCount), 0);
    const CGLStateScope scope(kTextureState, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glGenTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    size_t next = 0;
    // x and y advance by full tile sides, so each tile reads the picture where the previous tile
    // ended.
    for (int row = 0, y = 0; row < m_rowCount; y += m_tileHeights[row++]) {
        for (int column = 0, x = 0; column < m_columnCount; x += m_tileWidths[column++]) {
            const std::vector<uint8_t> texels = source.Texels(x, y, m_tileWidths[column], m_tileHeights[row]);
            glBindTexture(GL_TEXTURE_2D, m_textures[next++]);
            UploadTexture(source.upload, m_tileWidths[column], m_tileHeights[row], texels.data(), mipmaps,
                          source.magnification, source.minification);
        }
    }
}

void CGLTiledImage::Load(int width, int height, const uint8_t* pixels, int bitsPerPixel, int stride,
                         bool flip, double scale, bool mipmaps)
{
    Release();
    TileSource source;
    if (!MakePicture(width, height, pixels, bitsPerPixel, stride, flip, source.picture))
        return;
    // Size and scale are set before the layout. If the layout fails, the textures stay empty.
    m_scale = scale;
    m_width = width;
    m_height = height;
    m_format = GL_ALPHA;
    if (!LayOutTiles(width, height))
        return;
    source.upload = kAlphaUpload;
    source.magnification = AlphaMagnification(m_smooth);
    source.minification = AlphaMinification(m_smooth, mipmaps);
    UploadTiles(source, mipmaps);
}

void CGLTiledImage::LoadColour(int width, int height, const uint8_t* pixels, int bitsPerPixel, bool alpha,
                               uint8_t fill, bool mipmaps)
{
    Release();
    TileSource source;
    // Rows are tightly packed and never flipped. The scale stays at the 1.0 set by Release.
    if (!MakePicture(width, height, pixels, bitsPerPixel, 0, false, source.picture))
        return;
    m_width = width;
    m_height = height;
    // Records whether alpha is present. DrawAlphaTwoPass draws such images once.
    m_format = alpha ? GL_BGRA : GL_BGR;
    if (!LayOutTiles(width, height))
        return;
    source.alpha = false;
    source.fill = fill;
    // Source bytes are read as B, G, R (and A) in that order through GL_BGR and GL_BGRA.
    source.upload = alpha ? UploadFormat{GL_RGBA, GL_BGRA, 4} : UploadFormat{GL_RGB, GL_BGR, 3};
    source.magnification = GL_NEAREST;
    // Colour tiles are never filtered; the smoothing setting is ignored for them.
    source.minification = mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    UploadTiles(source, mipmaps);
}

void CGLTiledImage::Draw()
{
    if (m_textures.empty())
        return;
    const CGLStateScope scope(kTextureState, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glEnable(GL_TEXTURE_2D);
    size_t next = 0;
    double y = 0.0;
    for (int row = 0; row < m_rowCount; ++row) {
        // Only the used part of the last row is drawn. For a height of 1500, that is 28 of its 32
        // texels.
        const int usedHeight = row == m_rowCount - 1 ? m_lastRowUsed : m_tileHeights[row];
        const auto [t0, t1] = TileTexels(m_tileHeights[row], usedHeight, m_smooth);
        double x = 0.0;
        for (int column = 0; column < m_columnCount; ++column) {
            const int usedWidth = column == m_columnCount - 1 ? m_lastColumnUsed : m_tileWidths[column];
            const auto [s0, s1] = TileTexels(m_tileWidths[column], usedWidth, m_smooth);
            DrawTexturedQuad(
                m_textures[next++], {s0, t0, s1, t1},
                {m_scale * x, m_scale * y, m_scale * (x + usedWidth), m_scale * (y + usedHeight)});
            x += usedWidth;
        }
        y += usedHeight;
    }
}
