// glWindowPos (OpenGL 1.4) places an image at a window pixel whatever the matrices are; the
// engine's target asks for the prototypes of glext.h.

#include "platform/wgl/GLStateScope.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/VisualContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Gap::Gfx {

// The record comes from find and refers to an element of m_windowContexts: a later create or
// destroy moves or removes elements and can leave it dangling.
IG_DEFINE_META(igVisualContext, Core::igObject)

igVisualContext::~igVisualContext()
{
    Attrs::igForgetDeferredBuffers(this);
}

namespace {

// A default-constructed matrix, kept static so that getMatrix can return a reference to it for a
// slot other than its two slots.
const Math::igMatrix44f kIdentity;

// GL's layout of an engine format, 0 for none.
GLenum GLFormatOf(int format)
{
    switch (format) {
        case kImageL8: return GL_LUMINANCE;
        case kImageA8: return GL_ALPHA;
        case kImageLA88: return GL_LUMINANCE_ALPHA;
        case kImageRGB888: return GL_RGB;
        case kImageRGBA8888: return GL_RGBA;
        case kImageBGR888: return GL_BGR;
        case kImageBGRX8888:
        // BGRX uses GL_BGRA like BGRA because GL still reads four bytes per pixel; drawImage
        // overrides the fourth byte through the alpha transfer.
        case kImageBGRA8888: return GL_BGRA;
        default: return 0;
    }
}

// GL reads luminance as the clamped sum of red, green and blue, which is no grey an image
// would hold: those formats are not read back.
bool IsReadableFormat(int format)
{
    // Besides the two luminance formats, any format without a GL layout is refused.
    return format != kImageL8 && format != kImageLA88 && GLFormatOf(format) != 0;
}

bool IsAcceptedSide(int side)
{
    // Both bounds are inclusive: 0 and igImage::kMaxSide pass, while -1 and kMaxSide + 1 do not.
    return side >= 0 && side <= igImage::kMaxSide;
}

bool HasCurrentGLContext()
{
    // A string returned by glGetString is taken as proof that a GL context is current.
    return glGetString(GL_VERSION) != nullptr;
}

}  // namespace

igVisualContext::WindowContext* igVisualContext::find(int id)
{
    auto it = std::find_if(m_windowContexts.begin(), m_windowContexts.end(),
                           [id](const WindowContext& c) { return c.id == id; });
    return it == m_windowContexts.end() ? nullptr : &*it;
}

const igVisualContext::WindowContext* igVisualContext::find(int id) const
{
    return const_cast<igVisualContext*>(this)->find(id);
}

int igVisualContext::createWindowContext(const igWindowContextRecord& record)
{
    if (!IsAcceptedSide(record.width) || !IsAcceptedSide(record.height))
        return 0;
    // Ids start at 1 and only increase, so 0 stays free to mean none and a destroyed id is never
    // given out again; a refused record uses no id.
    const int id = m_nextId++;
    m_windowContexts.push_back({id, record.width, record.height, record});
    m_current = id;
    return id;
}

void igVisualContext::destroyWindowContext(int id)
{
    // Ids are unique, so at most one entry is removed, and an unknown id removes nothing.
    std::erase_if(m_windowContexts, [id](const WindowContext& c) { return c.id == id; });
    if (m_current == id)
        m_current = 0;
}

bool igVisualContext::resizeWindowContext(int id, int width, int height)
{
    WindowContext* context = find(id);
    if (!context || !IsAcceptedSide(width) || !IsAcceptedSide(height))
        return false;
    context->width = width;
    context->height = height;
    return true;
}

igResult igVisualContext::initialize()
{
    // Both a described window context and a live GL context are required; the GL-issuing methods
    // check m_initialized before they touch GL.
    if (m_windowContexts.empty() || !HasCurrentGLContext())
        return kFailure;
    m_initialized = true;
    return kSuccess;
}

igResult igVisualContext::setViewport(int x, int y, int width, int height, float nearDepth, float farDepth)
{
    if (width < 0 || height < 0)
        return kFailure;
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    m_depthRange[0] = nearDepth;
    m_depthRange[1] = farDepth;
    // The values are recorded even before initialize, so getViewport reports them, but GL only
    // receives them once the context is initialized.
    if (m_initialized) {
        glViewport(x, y, width, height);
        glDepthRange(nearDepth, farDepth);
    }
    return kSuccess;
}

void igVisualContext::getViewport(int& x, int& y, int& width, int& height, float& nearDepth,
                                  float& farDepth) const
{
    x = m_viewport[0];
    y = m_viewport[1];
    width = m_viewport[2];
    height = m_viewport[3];
    nearDepth = m_depthRange[0];
    farDepth = m_depthRange[1];
}

int igVisualContext::getSize(int index) const
{
    // Sizes come from the current window context, not from the viewport.
    const WindowContext* context = find(m_current);
    if (!context)
        return 0;
    if (index == 0)
        return context->width;
    if (index == 1)
        return context->height;
    return 0;
}

igResult igVisualContext::setMatrix(int slot, const Math::igMatrix44f& matrix)
{
    // Only the two slots are stored, so any other index, negatives included, is refused before
    // m_matrices is indexed.
    if (slot != kProjectionMatrix && slot != kViewMatrix)
        return kFailure;
    m_matrices[slot] = matrix;
    return kSuccess;
}

const Math::igMatrix44f& igVisualContext::getMatrix(int slot) const
{
    if (slot != kProjectionMatrix && slot != kViewMatrix)
        return kIdentity;
    return m_matrices[slot];
}

igResult igVisualContext::setCameraMatrix(const Math::igMatrix44f& camera)
{
    Math::igMatrix44f placement;
    // The camera takes world to eye, so its inverse takes eye to world; a singular camera returns
    // before m_camera is touched.
    if (!placement.invert(camera))
        return kFailure;
    m_camera = camera;
    // The eye sits at the eye-space origin, so placing (0, 0, 0) by the inverse gives its world
    // position: a camera that translates by (0, 0, -5) puts the eye at (0, 0, 5).
    m_eye = Math::igVec3f(0, 0, 0).transformPoint(placement);
    return kSuccess;
}

void igVisualContext::applyMatrices(int /*firstSlot*/, int /*lastSlot*/)
{
    if (!m_initialized)
        return;
    // The projection is loaded first so that the mode ends at GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&m_matrices[kProjectionMatrix]._m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_matrices[kViewMatrix]._m[0][0]);
}

bool igVisualContext::drawImage(const igImage* image, int contextId, int x, int y, int width, int height)
{
    // The context id is only checked to exist; the pixels go to whichever GL context is current.
    if (!m_initialized || !image || !find(contextId) || width < 1 || height < 1)
        return false;
    const uint8_t* pixels = image->getPixels();
    const GLenum format = GLFormatOf(image->getFormat());
    // The rectangle may not exceed the image, so reads stay inside the pixel data; a smaller
    // rectangle takes the image's top-left part.
    if (!pixels || format == 0 || width > image->getWidth() || height > image->getHeight())
        return false;

    const int bytesPerPixel = image->getBytesPerPixel();
    const int rowBytes = image->getRowBytes();
    // GL counts a row's length in pixels: a row length that is no whole number of pixels is
    // packed first.
    std::vector<uint8_t> packed;
    // When the stride is a whole number of pixels GL steps over each row itself: a 12-byte stride
    // at 3 bytes per pixel gives a row length of 4.
    int rowPixels = rowBytes / bytesPerPixel;
    // With a 10-byte stride at 3 bytes per pixel, the rows are instead copied tightly at width * 3
    // bytes each, and the row length becomes the width.
    if (rowBytes % bytesPerPixel != 0) {
        const size_t packedRow = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
        packed.resize(packedRow * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            std::memcpy(packed.data() + packedRow * static_cast<size_t>(row),
                        pixels + static_cast<size_t>(rowBytes) * static_cast<size_t>(row), packedRow);
        pixels = packed.data();
        rowPixels = width;
    }

    // The saved groups cover what is changed below: the enables, pixel transfer and zoom, pixel
    // store, and the raster position that glWindowPos sets.
    const CGLStateScope state(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    // Alignment 1 and the row length describe the buffer exactly. The skips, byte swapping and bit
    // order are reset so that earlier client settings cannot shift or alter the read.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // Unit scales, zero biases and no colour map pass each colour byte through unchanged.
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    glPixelTransferf(GL_BLUE_BIAS, 0.0f);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    // The fourth byte of a BGRX pixel is not alpha: the picture is opaque.
    const bool opaque = image->getFormat() == kImageBGRX8888;
    // For BGRX, alpha = byte * 0 + 1, so every pixel is drawn with full alpha whatever its fourth
    // byte holds.
    glPixelTransferf(GL_ALPHA_SCALE, opaque ? 0.0f : 1.0f);
    glPixelTransferf(GL_ALPHA_BIAS, opaque ? 1.0f : 0.0f);
    // Row 0 is the top: the rows go down from the rectangle's top edge.
    glWindowPos2i(x, y + height);
    glPixelZoom(1.0f, -1.0f);
    glDrawPixels(width, height, format, GL_UNSIGNED_BYTE, pixels);
    return true;
}

bool igVisualContext::readPixels(int x, int y, int width, int height, igImage* into)
{
    if (!m_initialized || !into || width < 1 || height < 1 || x < 0 || y < 0)
        return false;
    const WindowContext* context = find(m_current);
    // The test is written as width > context width - x so that no sum is formed; with a width of
    // 100 and x = 90, widths up to 10 pass.
    if (!context || width > context->width - x || height > context->height - y)
        return false;
    const int format = into->getFormat();
    if (!IsReadableFormat(format))
        return false;

    const int bytesPerPixel = igGetBytesPerPixel(format);
    const int packedRow = width * bytesPerPixel;
    // Rows are placed getRowBytes() apart when that covers a packed row, and packed otherwise:
    // with 3 bytes per pixel and width 4, a stride of 16 is kept and a stride of 8 becomes 12.
    const int rowBytes = into->getRowBytes() >= packedRow ? into->getRowBytes() : packedRow;
    const size_t rowCount = static_cast<size_t>(height);
    std::vector<uint8_t> rows(static_cast<size_t>(packedRow) * rowCount);

    ReadTightlyPackedPixels(x, y, width, height, GLFormatOf(format), rows.data());

    // GL's first row is the bottom one.
    std::vector<uint8_t> topDown(static_cast<size_t>(rowBytes) * rowCount, 0);
    // Output row r takes GL row height - 1 - r, so for height 3 output row 0 is GL row 2; padding
    // past packedRow stays zero.
    for (size_t row = 0; row < rowCount; ++row)
        std::memcpy(topDown.data() + static_cast<size_t>(rowBytes) * row,
                    rows.data() + static_cast<size_t>(packedRow) * (rowCount - 1 - row),
                    static_cast<size_t>(packedRow));
    // Only now is the image touched, so every earlier false return leaves it as it was.
    return into->loadBuffer(format, width, height, topDown.data(), topDown.size(), rowBytes);
}

}  // namespace Gap::Gfx
