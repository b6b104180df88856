/*
 * Holds one engine visual context and its window-context id in a private State, made by Realize
 * and torn down by the destructor. Realize builds and initialises a new context before touching
 * the held one, so a failure leaves the holder as it was. SetViewportSize, GetSize and the image
 * calls do nothing or fail until a context is held. DrawImage and ReadImage share CoversRect and
 * MakeEngineImage, which wrap the caller's image as an engine image of the rectangle's size that
 * uses the image's own row stride.
 */
#include "scenegraph/VisualContextHolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/ImageRep.h"
#include "scenegraph/engine/Image.h"
#include "scenegraph/engine/VisualContext.h"

namespace zephyron::graphics {

using Gap::Core::igRef;
using Gap::Gfx::igImage;
using Gap::Gfx::igVisualContext;
using orbisk::imageutils::ImageRep;

// The held context and the id of its window context. An id of 0 means no window context is held,
// since Realize only stores ids above 0.
struct CVisualContextHolder::State {
    igRef<igVisualContext> context;
    int contextId = 0;
};

namespace {

// The engine format of an image library format: its RGB and RGBA store blue first.
int EngineFormatOf(int format)
{
    // Any format other than the image library's RGB and RGBA gives -1, which MakeEngineImage turns
    // into a null image.
    switch (format) {
        case orbisk::imageutils::kFormatRGB: return Gap::Gfx::kImageBGR888;
        case orbisk::imageutils::kFormatRGBA: return Gap::Gfx::kImageBGRA8888;
        default: return -1;
    }
}

// The checks DrawImage and ReadImage share: an image with pixels that covers the rectangle.
bool CoversRect(const DrawImageRect& rect, const ImageRep* image)
{
    // The negated comparisons also reject NaN sizes.
    if (!image || !(rect.width > 0.0f) || !(rect.height > 0.0f))
        return false;
    // A negative image height is compared by its magnitude.
    if (static_cast<float>(image->GetWidth()) < rect.width ||
        static_cast<float>(std::abs(image->GetHeight())) < rect.height)
        return false;
    return image->GetPixels() != nullptr;
}

// An engine image of the rectangle's size over the image's layout: rows the image's bytes per
// line apart, so a rectangle narrower than the image reads and writes the image's own rows.
igRef<igImage> MakeEngineImage(const DrawImageRect& rect, const ImageRep& image)
{
    const int format = EngineFormatOf(image.GetFormat());
    // Fails before anything is allocated when the format has no engine equivalent.
    if (format < 0)
        return nullptr;
    igRef<igImage> engineImage = igImage::_instantiate();
    engineImage->setFormat(format);
    // Fractional sizes are truncated toward zero, e.g. a 10.7 x 4.2 rectangle becomes a 10 x 4
    // engine image.
    engineImage->setWidth(static_cast<int>(rect.width));
    engineImage->setHeight(static_cast<int>(rect.height));
    // Rows step by the image's bytes per line, not the rectangle's width, e.g. 400 bytes for a
    // 100-pixel RGBA image without padding even when the rectangle is 10 pixels wide.
    engineImage->setRowBytes(image.GetBytesPerLine());
    engineImage->setFlags(Gap::Gfx::kImageFlagDrawn);
    return engineImage;
}

}  // namespace

CVisualContextHolder::CVisualContextHolder() : m_state(std::make_unique<State>()) {}

CVisualContextHolder::~CVisualContextHolder()
{
    // The window context is destroyed only when one was made, and the handle is cleared only with
    // a context held.
    if (m_state->contextId != 0 && m_state->context)
        m_state->context->destroyWindowContext(m_state->contextId);
    if (m_state->context)
        m_state->context->setRenderingContext(nullptr);
}

bool CVisualContextHolder::Realize(const VisualContextDesc& desc)
{
    // The new context is built completely before the held one is touched, so every early return
    // leaves the holder unchanged.
    igRef<igVisualContext> context = igVisualContext::_instantiate();
    Gap::Gfx::igWindowContextRecord record;
    record.width = desc.width;
    record.height = desc.height;
    const int id = context->createWindowContext(record);
    // Ids of 0 or below mean failure; 0 is also the holder's no-context marker.
    if (id <= 0)
        return false;

    if (desc.hwnd)
        context->setWindowHandle(desc.hwnd);
    if (desc.hdc)
        context->setDeviceContext(desc.hdc);
    if (desc.hglrc)
        context->setRenderingContext(desc.hglrc);
    if (context->initialize() == Gap::kFailure) {
        // The half-made window context is destroyed here; the local igRef then releases the new
        // context on return.
        context->destroyWindowContext(id);
        return false;
    }

    // Only after success is the old window context destroyed; the old engine context is released
    // by the igRef assignment below.
    if (m_state->context && m_state->contextId != 0)
        m_state->context->destroyWindowContext(m_state->contextId);
    m_state->context = context;
    m_state->contextId = id;
    // The viewport is set on the newly stored context, its origin at 0, 0.
    SetViewportSize(desc.x, desc.y, desc.width, desc.height);
    return true;
}

void CVisualContextHolder::SetViewportSize(int /*x*/, int /*y*/, int width, int height)
{
    if (!m_state->context)
        return;
    m_state->context->resizeWindowContext(m_state->contextId, width, height);
    m_state->context->setViewport(0, 0, width, height, 0.0f, 1.0f);
}

void CVisualContextHolder::GetSize(float& width, float& height) const
{
    width = 0.0f;
    height = 0.0f;
    if (!m_state->context)
        return;
    // Axis 0 of the window context's size is its width, axis 1 its height.
    width = static_cast<float>(m_state->context->getSize(0));
    height = static_cast<float>(m_state->context->getSize(1));
}

bool CVisualContextHolder::DrawImage(const DrawImageRect& rect, ImageRep* image)
{
    if (!CoversRect(rect, image))
        return false;
    igRef<igImage> engineImage = MakeEngineImage(rect, *image);
    if (!engineImage || !m_state->context)
        return false;
    // The whole buffer: the engine takes the rows the rectangle covers.
    const size_t bytes = static_cast<size_t>(image->GetImageSize());
    // A failed hand-over of the pixels ends the draw with false, before anything is drawn.
    if (!engineImage->setPixels(image->GetPixels(), bytes))
        return false;
    // The position is truncated to whole pixels; the size passed is the engine image's, already
    // truncated in MakeEngineImage.
    return m_state->context->drawImage(engineImage.get(), m_state->contextId, static_cast<int>(rect.x),
                                       static_cast<int>(rect.y), engineImage->getWidth(),
                                       engineImage->getHeight());
}

bool CVisualContextHolder::ReadImage(const DrawImageRect& rect, ImageRep* image)
{
    if (!CoversRect(rect, image))
        return false;
    igRef<igImage> engineImage = MakeEngineImage(rect, *image);
    if (!engineImage || !m_state->context)
        return false;
    const int width = engineImage->getWidth();
    const int height = engineImage->getHeight();
    // The engine fills its own image's buffer here, so the caller's pixels stay untouched unless
    // the read succeeds.
    if (!m_state->context->readPixels(static_cast<int>(rect.x), static_cast<int>(rect.y), width, height,
                                      engineImage.get()))
        return false;

    const uint8_t* source = engineImage->getPixels();
    uint8_t* target = image->GetPixels();
    const size_t rowBytes = static_cast<size_t>(image->GetBytesPerLine());
    // Only the rectangle's width of each row is copied, so pixels to its right keep their values,
    // e.g. width 10 at 4 bytes per pixel copies 40 bytes per row.
    const size_t copied = static_cast<size_t>(width) * static_cast<size_t>(image->GetBytesPerPixel());
    // Each buffer is stepped by its own stride: the source by the engine image's row bytes, the
    // target by the image's bytes per line.
    for (size_t row = 0; row < static_cast<size_t>(height); ++row)
        std::memcpy(target + row * rowBytes, source + row * static_cast<size_t>(engineImage->getRowBytes()),
                    copied);
    return true;
}

igVisualContext* CVisualContextHolder::GetVisualContext() const
{
    // Null until a Realize succeeds; the holder keeps ownership.
    return m_state->context.get();
}

int CVisualContextHolder::GetContextId() const
{
    return m_state->contextId;
}

}  // namespace zephyron::graphics
