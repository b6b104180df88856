/*
 * Renders an image larger than a viewport as a grid of tiles. Each tile is drawn with its slice of
 * the view's frustum window, widened by m_border pixels on every side, and only its inner part is
 * read back. For each tile the receiver's GetTileImage gives the image to read into, and PutTile
 * takes it back. BitmapTileDelegate attaches the caller's buffer as m_target and pastes each
 * returned tile at the tile's origin. Render saves the viewport and frustum definition and
 * restores them after the last tile, whether or not the tiles succeeded.
 */
#include "view/TileRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/ImageBitmapRep.h"
#include "platform/wgl/GLStateScope.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "view/GLContext.h"
#include "view/RenderBitmapView.h"

using orbisk::imageutils::ImageBitmapRep;
using orbisk::imageutils::ImageRep;

namespace {

// Used as the limit both for the pixel count and for the byte count of the whole image.
constexpr int64_t kMaxImageUnits = int64_t(1) << 30;

int ImageFormatFor(int bytesPerPixel)
{
    // One byte is grey, three is RGB, and any other count is RGBA.
    if (bytesPerPixel == 1)
        return orbisk::imageutils::kFormatGrey;
    return bytesPerPixel == 3 ? orbisk::imageutils::kFormatRGB : orbisk::imageutils::kFormatRGBA;
}

// What glReadPixels is asked for: RGB or RGBA, whatever order the caller wants in the end
// (the receiver swaps red and blue afterwards).
GLenum ReadFormatFor(unsigned glFormat, int bytesPerPixel)
{
    // With format 0, four bytes per pixel read RGBA and any other count reads RGB. GL_RGB and
    // GL_BGR_EXT read RGB; every other format reads RGBA.
    if (glFormat == 0)
        return bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    return glFormat == GL_RGB || glFormat == GL_BGR_EXT ? GL_RGB : GL_RGBA;
}

// Pack alignment and read buffer of the reads, put back at the end of the scope.
constexpr GLbitfield kReadState = GL_PIXEL_MODE_BIT;

}  // namespace

// ----------------------------------------------------------------------------------------------
// The bitmap receiver.

BitmapTileDelegate::BitmapTileDelegate(int width, int height, uint8_t* pixels, int bytesPerPixel, int rowStride)
    : m_width(width), m_height(height), m_pixels(pixels), m_bytesPerPixel(bytesPerPixel), m_rowStride(rowStride)
{}

BitmapTileDelegate::~BitmapTileDelegate() = default;

bool BitmapTileDelegate::Begin(CTileRenderer*, float, float, int, int, int, bool swap, bool opaque)
{
    if (m_rowStride <= 0 || m_bytesPerPixel <= 0 || !m_pixels)
        return false;
    // Bytes left over at the end of each row. For example, width 100 at 3 bytes per pixel with a
    // stride of 304 gives padding 4; a stride below 300 is rejected.
    const int padding = m_rowStride - m_width * m_bytesPerPixel;
    if (padding < 0)
        return false;
    // The target wraps the caller's pixels in place; End releases the wrapper.
    m_target = std::make_unique<ImageBitmapRep>();
    m_target->Attach(m_width, m_height, ImageFormatFor(m_bytesPerPixel), padding, m_pixels);
    if (!m_target->IsValid()) {
        m_target.reset();
        return false;
    }
    // Kept for PutTile, which applies them to each tile.
    m_swap = swap;
    m_opaque = opaque;
    return true;
}

void BitmapTileDelegate::End(CTileRenderer*)
{
    m_tileX = m_tileY = m_tileWidth = m_tileHeight = 0.0f;
    m_target.reset();
}

ImageRep* BitmapTileDelegate::GetTileImage(CTileRenderer*, float x, float y, float width, float height, int, int)
{
    // A tile that is empty or larger than the whole image gets no image, and Render then fails.
    if (!m_target || width <= 0 || height <= 0 || width > m_width || height > m_height)
        return nullptr;
    const int tileWidth = static_cast<int>(std::lround(width));
    const int tileHeight = static_cast<int>(std::lround(height));
    // Rows of the tile start on 4-byte boundaries, as GL packs them by default.
    const int rowBytes = (tileWidth * m_bytesPerPixel + 3) / 4 * 4;
    try {
        // One buffer is reused for every tile, so only one tile can be out between GetTileImage
        // and PutTile. The tile image points into this buffer.
        m_tilePixels.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(tileHeight), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto tile = std::make_unique<ImageBitmapRep>();
    tile->Attach(tileWidth, tileHeight, ImageFormatFor(m_bytesPerPixel), rowBytes - tileWidth * m_bytesPerPixel,
                 m_tilePixels.data());
    if (!tile->IsValid()) {
        m_tilePixels.clear();
        return nullptr;
    }
    m_tileX = x;
    m_tileY = y;
    m_tileWidth = width;
    m_tileHeight = height;
    // The caller owns the tile until PutTile takes it back.
    return tile.release();
}

void BitmapTileDelegate::PutTile(CTileRenderer*, ImageRep* image, int, int)
{
    // Taken over even when it cannot be pasted, so every tile handed out is deleted here.
    std::unique_ptr<ImageRep> tile(image);
    if (m_target && tile && tile->IsValid() && tile->GetPixels()) {
        if (m_swap)
            tile->SwapRedBlue();
        if (m_opaque)
            if (auto* bitmap = dynamic_cast<ImageBitmapRep*>(tile.get()))
                bitmap->SetOpaque();
        // The tile holds GL's rows, bottom row first.
        m_target->PasteImage(*tile, static_cast<int>(std::floor(m_tileX)), static_cast<int>(std::floor(m_tileY)),
                             true);
    }
    tile.reset();
    // The pixel buffer is emptied only after the tile that points into it has been destroyed.
    m_tilePixels.clear();
}

// ----------------------------------------------------------------------------------------------
// The tile renderer.

CTileRenderer::CTileRenderer(CRenderBitmapView* view, int width, int height, int tileWidth, int tileHeight,
                             bool border, bool swap, bool opaque)
    : m_view(view), m_width(width), m_height(height), m_swap(swap), m_opaque(opaque)
{
    // Only a size of 0 by 0 picks a size; any other value is used as given.
    if (tileWidth == 0 && tileHeight == 0) {
        if (view && view->UseSceneGraph()) {
            tileWidth = tileHeight = 2048;
            if (zephyron::graphics::CVisualContextHolder* holder = view->GetVisualContext()) {
                float w = 0.0f;
                float h = 0.0f;
                holder->GetSize(w, h);
                // When there is a visual context, its size replaces the 2048 default.
                tileWidth = static_cast<int>(w);
                tileHeight = static_cast<int>(h);
            }
        } else {
            // This needs a current GL context.
            GLint dims[2] = {0, 0};
            glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
            tileWidth = dims[0];
            tileHeight = dims[1];
        }
    }

    // Wide lines and line ends reach this far beyond the tile they start in.
    double b = 1.0;
    if (CRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr) {
        if (options->GetProfiles())
            b = std::max(b, static_cast<double>(options->GetProfileWidth()));
        if (options->GetDepthCue())
            b = std::max(b, static_cast<double>(options->GetDepthCueWidth()));
        if (options->GetEndpoints())
            b = std::max(b, static_cast<double>(options->GetEndpointLength()));
    }
    m_border = border && view ? static_cast<int>(b * view->GetLineWidthScale()) : 0;

    // The inner tile is the tile size less both borders, capped at the image size and at least 1.
    // For example, width 5000, tile 2048 and border 6 give an inner width of 2036 and 3 columns.
    m_innerWidth = std::max(1, std::min(tileWidth - 2 * m_border, width));
    m_innerHeight = std::max(1, std::min(tileHeight - 2 * m_border, height));
    // Ceiling division, so the last column or row may be partial.
    m_columns = std::max(1, (width + m_innerWidth - 1) / m_innerWidth);
    m_rows = std::max(1, (height + m_innerHeight - 1) / m_innerHeight);
    m_outerWidth = m_innerWidth + 2 * m_border;
    m_outerHeight = m_innerHeight + 2 * m_border;
}

CTileRenderer::~CTileRenderer() = default;

bool CTileRenderer::CheckImageSize(int width, int height, int type)
{
    if (width <= 0 || height <= 0)
        return false;
    // The product is taken in 64 bits, so two large ints cannot overflow.
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (pixels > kMaxImageUnits)
        return false;
    const int64_t bytesPerPixel = type == kTileImageRGB ? 3 : 4;
    return pixels * bytesPerPixel <= kMaxImageUnits;
}

CTileRenderer::CPoint2d CTileRenderer::GetTileOrigin() const
{
    // Rows count from the top, so y grows downward.
    return CPoint2d(static_cast<double>(m_column) * m_innerWidth, static_cast<double>(m_row) * m_innerHeight);
}

void CTileRenderer::SetupWholeImagePass()
{
    if (!m_view->NeedsWholeImagePass())
        return;
    CViewDefinition* definition = m_view->GetViewDefinition();
    // The whole-image pass sees the image plus its border. The border is turned into frustum units
    // by the ratio of window width to pixel width, so dx = border * (right - left) / width.
    definition->SetViewportSize(m_width + 2 * m_border, m_height + 2 * m_border);
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    m_view->GetImageFrustum(left, right, bottom, top);
    const double dx = m_border * (right - left) / m_width;
    const double dy = m_border * (top - bottom) / m_height;
    definition->SetFrustumWindow(true, left - dx, right + dx, bottom - dy, top + dy);
    m_view->PrepareWholeImage();
}

bool CTileRenderer::Render(int bytesPerPixel, int, uint8_t*, int mode, unsigned glFormat, unsigned)
{
    if (!m_view || !m_receiver)
        return false;
    const GLenum readFormat = ReadFormatFor(glFormat, bytesPerPixel);
    const int type = readFormat == GL_RGB ? kTileImageRGB : kTileImageRGBA;
    m_alphaFromDepth = false;
    // Alpha from depth applies only to RGBA reads in mode 2. The depth buffer covers one inner
    // tile and is allocated once for all tiles.
    if (readFormat == GL_RGBA && mode == 2) {
        try {
            m_depth.assign(static_cast<size_t>(m_innerWidth) * static_cast<size_t>(m_innerHeight), 1.0f);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_alphaFromDepth = true;
    }
    if (!CheckImageSize(m_width, m_height, type))
        return false;

    CViewDefinition* definition = m_view->GetViewDefinition();
    int savedX = 0;
    int savedY = 0;
    int savedWidth = 0;
    int savedHeight = 0;
    // Saved here and restored after the loop, so the view ends with the definition it had before.
    definition->GetViewport(savedX, savedY, savedWidth, savedHeight);
    double L = 0.0;
    double R = 0.0;
    double B = 0.0;
    double T = 0.0;
    const bool savedExplicit = definition->GetFrustum(L, R, B, T);
    const double fullWidth = R - L;
    const double fullHeight = T - B;
    // Tiling is switched on before the whole-image pass and off again only after FinishWholeImage.
    m_view->SetTiling(true);
    SetupWholeImagePass();

    bool ok = m_receiver->Begin(this, static_cast<float>(m_width), static_cast<float>(m_height), type, m_columns,
                                m_rows, m_swap, m_opaque);
    if (ok) {
        for (m_column = 0; m_column < m_columns; ++m_column) {
            for (m_row = 0; m_row < m_rows; ++m_row) {
                // The last column and row cover only what remains. In the example of 5000 pixels
                // with inner 2036 and border 6, the last column is 12 + 5000 - 4072 = 940 pixels,
                // of which 928 are inner.
                const int outerWidth =
                    m_column == m_columns - 1 ? 2 * m_border + m_width - (m_columns - 1) * m_innerWidth : m_outerWidth;
                const int outerHeight =
                    m_row == m_rows - 1 ? 2 * m_border + m_height - (m_rows - 1) * m_innerHeight : m_outerHeight;
                const int x0 = m_column * m_innerWidth;
                const int y0 = m_row * m_innerHeight;
                // Each slice starts m_border pixels before the tile's inner origin. Because y
                // counts down from the top, top is measured from T and bottom lies below it.
                const double left = L + fullWidth * (x0 - m_border) / m_width;
                const double right = left + fullWidth * outerWidth / m_width;
                const double top = T - fullHeight * (y0 - m_border) / m_height;
                const double bottom = top - fullHeight * outerHeight / m_height;

                // The receiver gets the inner size and origin; the border is never handed out.
                ImageRep* image = m_receiver->GetTileImage(
                    this, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(outerWidth - 2 * m_border),
                    static_cast<float>(outerHeight - 2 * m_border), m_column, m_row);
                if (!image || !image->IsValid() || !image->GetPixels()) {
                    // A missing tile leaves a hole in the image: the whole render has failed.
                    delete image;
                    ok = false;
                    // The remaining tiles are still drawn and handed back; only the result is
                    // already false.
                    continue;
                }
                definition->SetViewport(0, 0, outerWidth, outerHeight);
                definition->SetFrustumWindow(true, left, right, bottom, top);
                bool tileOk = RenderTile(!m_view->UseSceneGraph());
                // A tile is read only when it was drawn. Either way PutTile takes the image back,
                // so it is deleted.
                if (tileOk)
                    tileOk = m_view->GetVisualContext() && m_view->UseSceneGraph()
                                 ? ReadTileFromVisualContext(image)
                                 : ReadTileFromGL(image, glFormat, mode);
                ok = ok && tileOk;
                m_receiver->PutTile(this, image, m_column, m_row);
            }
        }
        m_receiver->End(this);
    }
    // Reset so that GetTileOrigin reports the first tile once rendering is over.
    m_column = m_row = 0;
    m_view->FinishWholeImage();
    m_view->SetTiling(false);
    definition->SetViewport(savedX, savedY, savedWidth, savedHeight);
    definition->SetFrustumWindow(savedExplicit, L, R, B, T);
    return ok;
}

bool CTileRenderer::RenderTile(bool immediate)
{
    return m_view->RenderFrame(immediate);
}

bool CTileRenderer::ReadTileFromGL(ImageRep* image, unsigned glFormat, int mode)
{
    const GLenum readFormat = ReadFormatFor(glFormat, image->GetBytesPerPixel());
    // Earlier errors are drained so the check after the read reflects only this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Waits for the tile's drawing to finish before its pixels are read.
    glFinish();
    bool ok = true;
    {
        const CGLStateScope state(kReadState, 0, GL_CLIENT_PIXEL_STORE_BIT);
        glReadBuffer(GL_FRONT);
        // Tile rows start on 4-byte boundaries (BitmapTileDelegate::GetTileImage).
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Starting at m_border skips the border, so only the inner part lands in the image.
        glReadPixels(m_border, m_border, image->GetWidth(), image->GetHeight(), readFormat, GL_UNSIGNED_BYTE,
                     image->GetPixels());
        ok = glGetError() == GL_NO_ERROR;
    }
    // An RGBA read outside mode 2 is marked opaque.
    if (readFormat == GL_RGBA && mode != 2)
        if (auto* bitmap = dynamic_cast<ImageBitmapRep*>(image))
            bitmap->SetOpaque();
    return ok;
}

bool CTileRenderer::ReadTileFromVisualContext(ImageRep* image)
{
    zephyron::graphics::CVisualContextHolder* holder = m_view->GetVisualContext();
    if (!holder)
        return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    glFinish();
    const zephyron::graphics::DrawImageRect rect{static_cast<float>(m_border), static_cast<float>(m_border),
                                                 static_cast<float>(image->GetWidth()),
                                                 static_cast<float>(image->GetHeight())};
    if (!holder->ReadImage(rect, image))
        return false;
    // The holder gives the image library's order (top row first, blue first); tiles hold GL's.
    image->FlipVertical();
    image->SwapRedBlue();
    // The colour comes from the holder and the alpha from the depth buffer, read here from GL.
    if (m_alphaFromDepth && image->IsRGBA()) {
        {
            const CGLStateScope state(kReadState, 0, GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // Depth rows are tightly packed floats, so row y starts at y * width in m_depth, as
            // the loop below assumes.
            glReadPixels(m_border, m_border, image->GetWidth(), image->GetHeight(), GL_DEPTH_COMPONENT, GL_FLOAT,
                         m_depth.data());
        }
        if (glGetError() != GL_NO_ERROR)
            return false;
        for (int y = 0; y < image->GetHeight(); ++y) {
            uint8_t* pixel = image->GetPixels() + int64_t(y) * image->GetBytesPerLine();
            const float* depth = m_depth.data() + int64_t(y) * image->GetWidth();
            for (int x = 0; x < image->GetWidth(); ++x, pixel += 4)
                pixel[3] = depth[x] != 1.0f ? 255 : pixel[3];
        }
    }
    // Errors from the flip, the swap or the depth read fail the tile.
    return glGetError() == GL_NO_ERROR;
}
