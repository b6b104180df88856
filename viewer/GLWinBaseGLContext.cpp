/*
 * Wraps a window device context and the WGL rendering context made on it. CreateOnDC builds the
 * object around a DC it takes over, then CreateContext sets the pixel format, creates the context,
 * makes it current and probes how many samples the same format allows. The queries read the DC's
 * current pixel format or the current GL state, and give zero or false once the DC is gone.
 * Release deletes the context and drops the DC, and the destructor calls it, so the object owns
 * both.
 */
#include "viewer/GLWinBaseGLContext.h"

#include "view/GLConfigUtils.h"

#include <GL/gl.h>

#include <cstring>

// Indexed by the error codes CreateContext leaves: 0 for success, 1 for no DC, and 3 to 5 for the
// pixel format, context creation and make-current steps.
const char* const GLContextErrorStrings[10] = {
    "No Error",
    "Unable to get a DC",
    "ChoosePixelFormat failed",
    "SelectPixelFormat failed",
    "wglCreateContext failed",
    "wglMakeCurrent failed",
    "wglDeleteContext failed",
    "SwapBuffers failed",
    "CreatePalette failed",
    "",
};

CGLWinBaseGLContext::CGLWinBaseGLContext(std::unique_ptr<CGLWindowDC> dc, int width, int height)
    : m_width(width), m_height(height), m_dc(std::move(dc))
{}

CGLWinBaseGLContext::~CGLWinBaseGLContext()
{
    Release();
}

CGLWinBaseGLContext* CGLWinBaseGLContext::CreateOnDC(std::unique_ptr<CGLWindowDC> dc, int pixelFormat,
                                                     int width, int height, int* error)
{
    // A null error pointer is pointed at a local, so later writes need no checks.
    int ignored = 0;
    if (!error)
        error = &ignored;
    *error = 0;
    std::unique_ptr<CGLWinBaseGLContext> context(new CGLWinBaseGLContext(std::move(dc), width, height));
    // A pixel format of 0 or below fails at once; on any failure the unique_ptr destroys the
    // half-made object, whose destructor releases the DC.
    if (pixelFormat > 0 && context->CreateContext(pixelFormat, error))
        return context.release();
    return nullptr;
}

bool CGLWinBaseGLContext::CreateContext(int pixelFormat, int* error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    // Each code is written before its step, so a failure returns with the code of the failing
    // step: a refused SetPixelFormat leaves 3.
    try {
        if (!m_dc) {
            *error = 1;
            return false;
        }
        PIXELFORMATDESCRIPTOR pfd;
        if (!m_dc->DescribePixelFormat(pixelFormat, &pfd))
            return false;
        *error = 3;
        if (!m_dc->SetPixelFormat(pixelFormat))
            return false;
        *error = 4;
        m_context = m_dc->CreateContext();
        if (!m_context)
            return false;
        *error = 5;
        if (!m_dc->MakeCurrent(m_context))
            return false;
        *error = 0;
        // The probe runs only once the context is current.
        m_multisampleLevel = ProbeMultisampleLevel();
        return true;
    } catch (...) {
        return false;
    }
}

// Returns 4 or 2 (4 is tried first) when an ARB format with the current format's colour, alpha,
// depth and stencil bits and that many samples exists, and 0 otherwise.
int CGLWinBaseGLContext::ProbeMultisampleLevel()
{
    PixelFormatCandidate current;
    if (!m_dc || !GLConfigUtils::GetPixelFormatInfo(*m_dc, 0, current))
        return 0;
    if (!GLConfigUtils::IsWGLExtensionSupported("WGL_ARB_multisample", m_dc.get()))
        return 0;
    GLConfigUtils::PixelFormatQueryARB query;
    query.colorBits = current.pfd.cColorBits;
    query.alphaBits = current.pfd.cAlphaBits;
    query.depthBits = current.pfd.cDepthBits;
    query.stencilBits = current.pfd.cStencilBits;
    query.swapCopy = (current.pfd.dwFlags & PFD_SWAP_COPY) != 0;
    for (int samples : {4, 2}) {
        query.samples = samples;
        const int format = GLConfigUtils::ChoosePixelFormatARB(*m_dc, query);
        PIXELFORMATDESCRIPTOR pfd;
        // A format whose swap-copy flag differs from the current one is not taken.
        if (format > 0 && m_dc->DescribePixelFormat(format, &pfd) &&
            ((pfd.dwFlags & PFD_SWAP_COPY) != 0) == query.swapCopy)
            return samples;
    }
    return 0;
}

int CGLWinBaseGLContext::ChoosePixelFormat(bool accelerated, bool swapCopy, int colorBits, int alphaBits,
                                           int stencilBits, int depthBits)
{
    if (!m_dc)
        return 0;
    try {
        // The booleans go into the record as 1 or 0; an exception from the chooser gives 0, the
        // same as finding no format.
        const GLConfigRecord request{0,         accelerated ? 1 : 0, colorBits,       alphaBits,
                                     depthBits, stencilBits,         swapCopy ? 1 : 0};
        return GLConfigUtils::ChoosePixelFormat(*m_dc, request);
    } catch (...) {
        return 0;
    }
}

bool CGLWinBaseGLContext::MakeCurrent()
{
    if (!m_dc)
        return false;
    // A context that is already current needs no further call.
    if (m_context && CGLWindowDC::IsContextCurrent(m_context))
        return true;
    // Drivers refuse now and then while the window is being set up; asking again is enough.
    bool current = false;
    // Stops at the first success, after kMakeCurrentAttempts tries at most.
    for (int attempt = 0; attempt < kMakeCurrentAttempts && !current; ++attempt)
        current = m_dc->MakeCurrent(m_context);
    return current;
}

// The context is deleted before the DC goes; a second call finds both null and only returns true.
bool CGLWinBaseGLContext::Release()
{
    if (m_context) {
        CGLWindowDC::DeleteContext(m_context);
        m_context = nullptr;
    }
    m_dc.reset();
    return true;
}

// Reads the state of whichever context is current; it never reports failure.
bool CGLWinBaseGLContext::GetMaxViewportDims(int* width, int* height)
{
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    *width = dims[0];
    *height = dims[1];
    return true;
}

bool CGLWinBaseGLContext::SetSize(int width, int height)
{
    // The size can only shrink or stay: made at 800x600, SetSize(1024, 600) fails and leaves the
    // viewport alone, while SetSize(640, 480) succeeds and makes 640x480 the new limit.
    if (width > m_width || height > m_height)
        return false;
    glViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
    return true;
}

void CGLWinBaseGLContext::GetSize(int* width, int* height)
{
    *width = m_width;
    *height = m_height;
}

bool CGLWinBaseGLContext::IsHardwareAccelerated()
{
    return m_dc && GLConfigUtils::IsAcceleratedFormat(*m_dc, 0);
}

int CGLWinBaseGLContext::GetColorBits()
{
    return m_dc ? m_dc->GetBitsPerPixel() : 0;
}

bool CGLWinBaseGLContext::IsCurrent()
{
    return m_dc && m_context && m_dc->IsCurrent(m_context);
}

void CGLWinBaseGLContext::SwapBuffers()
{
    if (m_dc)
        m_dc->SwapBuffers();
}

int CGLWinBaseGLContext::GetStencilBits()
{
    PixelFormatCandidate current;
    if (!m_dc || !GLConfigUtils::GetPixelFormatInfo(*m_dc, 0, current))
        return 0;
    return current.pfd.cStencilBits;
}

bool CGLWinBaseGLContext::HasStencil8()
{
    return GetStencilBits() == 8;
}

bool CGLWinBaseGLContext::IsNvidiaTrueColor()
{
    PixelFormatCandidate current;
    if (!m_dc || !GLConfigUtils::GetPixelFormatInfo(*m_dc, 0, current) ||
        !GLConfigUtils::IsAccelerated(current.pfd))
        return false;
    // True only for an accelerated current format whose renderer name starts with one of the
    // listed prefixes and that reports 32 index bits.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer)
        return false;
    bool nvidia = false;
    for (const char* prefix : {"RIVA 128", "RIVA TNT", "GeForce", "Quadro"})
        nvidia = nvidia || std::strncmp(renderer, prefix, std::strlen(prefix)) == 0;
    if (!nvidia)
        return false;
    GLint indexBits = 0;
    glGetIntegerv(GL_INDEX_BITS, &indexBits);
    return indexBits == 32;
}

void CGLWinBaseGLContext::GetDPI(int* x, int* y)
{
    if (!m_dc) {
        // Without a DC, the base class supplies the DPI.
        IGLContext::GetDPI(x, y);
        return;
    }
    m_dc->GetDPI(x, y);
}
