/*
 * Keeps an offscreen GL drawing surface whose buffer width is rounded up to a multiple of four,
 * while it remembers the width the caller asked for, and reads the front buffer back into an
 * image. SetSize makes the context current, checks the new size against the largest viewport,
 * resizes the buffer and sets the viewport to the requested width. ReadImage needs the context
 * current and copies only the requested-width area, top row first. GetDib and SaveImage build on
 * ReadImage, wrapping its image in a dib or writing it to a file.
 */
#include "view/GLContext.h"

#include <GL/gl.h>

#include <span>

#include "database/Dib.h"
#include "image/ImageRep.h"
#include "platform/wgl/GLPixelReader.h"
#include "platform/wgl/GLStateScope.h"

using orbisk::imageutils::ImageRep;

CGLContext::CGLContext(int width, int height, int colorBits, int alphaBits, int stencilBits, int depthBits)
    : m_width(width),
      m_height(height),
      m_colorBits(colorBits),
      m_alphaBits(alphaBits),
      m_stencilBits(stencilBits),
      m_depthBits(depthBits),
      m_requestedWidth(width)
{}

// Rounds up to the next multiple of four, so 13 gives 16 and 12 stays 12; a zero or negative width
// gives 4.
int CGLContext::WidenedWidth(int width)
{
    if (width <= 0)
        return 4;
    return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}

bool CGLContext::SetSize(int width, int height)
{
    // A zero width is accepted and widens to 4, but a height below 1 is refused.
    if (width < 0 || height < 1)
        return false;
    const int widened = WidenedWidth(width);
    // The widened size is unchanged, so only the requested width is stored, with no GL call and no
    // new viewport.
    if (widened == m_width && height == m_height) {
        m_requestedWidth = width;
        return true;
    }
    // The limit of this context, which the rebuild leaves current anyway.
    if (!MakeCurrent())
        return false;
    int maxWidth = 0;
    int maxHeight = 0;
    // The new size must fit the largest viewport the context reports; otherwise the old size is
    // kept and false returned.
    if (!GetMaxViewportDims(&maxWidth, &maxHeight) || widened > maxWidth || height > maxHeight)
        return false;
    if (!ResizeBuffer(widened, height))
        return false;
    m_width = widened;
    m_height = height;
    m_requestedWidth = width;
    // Drains earlier errors so that the check after glViewport sees only errors raised from here
    // on.
    while (glGetError() != GL_NO_ERROR) {}
    glViewport(0, 0, m_requestedWidth, m_height);
    // Only out of memory counts as failure; other GL errors still report success.
    return glGetError() != GL_OUT_OF_MEMORY;
}

void CGLContext::GetSize(int* width, int* height)
{
    *width = m_width;
    *height = m_height;
}

std::unique_ptr<ImageRep> CGLContext::ReadImage()
{
    if (!IsCurrent() || m_requestedWidth < 1 || m_height < 1)
        return nullptr;
    // Colour and alpha bits decide the pixel size: 24 and 0 give 3-byte BGR pixels, 24 and 8 give
    // 4-byte BGRA.
    const bool rgb = m_colorBits + m_alphaBits == 24;
    auto image = std::make_unique<ImageRep>();
    image->Create(m_requestedWidth, m_height,
                  rgb ? orbisk::imageutils::kFormatRGB : orbisk::imageutils::kFormatRGBA, 0, nullptr);
    if (!image->IsValid())
        return nullptr;

    const std::span<std::uint8_t> pixels(image->GetPixels(), static_cast<std::size_t>(image->GetImageSize()));
    bool read = false;
    {
        // Restores the pixel-mode state, the read buffer included, when the block ends.
        const CGLStateScope readBuffer(GL_PIXEL_MODE_BIT);
        glReadBuffer(GL_FRONT);
        read = ReadGLPixels({0, 0, m_requestedWidth, m_height}, rgb ? GLPixelLayout::BGR : GLPixelLayout::BGRA,
                            GLRowOrder::TopFirst, pixels);
    }
    if (!read)
        return nullptr;
    return image;
}

CDib* CGLContext::GetDib()
{
    std::unique_ptr<ImageRep> image = ReadImage();
    if (!image)
        return nullptr;
    auto* dib = new CDib;
    if (!dib->SetImageRep(image.release())) {
        // A new image has no holders yet: one hold and its release free it.
        CDibRef(dib).Reset();
        return nullptr;
    }
    return dib;
}

bool CGLContext::SaveImage(const wchar_t* path, int quality)
{
    std::unique_ptr<ImageRep> image = ReadImage();
    // A null path also gives false, but only after the pixels have been read.
    return image && path && image->SaveFile(path, quality);
}
