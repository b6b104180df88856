#pragma once

#include "platform/wgl/GLPixelFormat.h"

#include <wx/glcanvas.h>

#include <chrono>
#include <functional>

// A wxGLCanvas (GLX) together with its own GL context: the window surface that views draw
// on with legacy OpenGL. Double-buffered; draw, read back from GL_BACK if needed, then
// SwapBuffers().
class CGLCanvas : public wxGLCanvas {
public:
    // The canvas with that pixel format (colour and alpha bits are minimums; depth, stencil
    // and samples as given), or null when the display offers no such format.
    static CGLCanvas* Create(wxWindow* parent, wxWindowID id = wxID_ANY, const GLPixelFormat& format = {});

    static wxGLAttributes AttributesFor(const GLPixelFormat& format);

    // GL may be made current on the canvas: the toolkit has made its X window (the window's
    // created event) and shows it (its shown event). Under a window manager a frame is shown
    // only once the manager answers, so a window just asked to show may still have neither.
    bool IsOnScreen() const;
    // Runs the toolkit's events until the canvas is on screen; false when it is not within
    // the timeout (a display that never maps it), and at once for a window that it or one of
    // its parents was not asked to show.
    bool WaitUntilOnScreen(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Releases a current EGL context first (see CGLCurrentBinding). False, and nothing made
    // current, while the canvas is not on screen.
    bool MakeCurrent();

    // Shows the back buffer, remembering the size the GL surface was shown at.
    bool SwapBuffers() override;
    // Called with the canvas's context current, before a frame is drawn. Mesa's software
    // drivers learn a window's size only when its buffers are swapped: the first frame on a
    // new context, or the first after the window changed size, would be drawn into buffers
    // of the old size and never be seen. One swap first brings them to the window's size.
    void PrepareSurfaceForFrame();

private:
    CGLCanvas(wxWindow* parent, wxWindowID id, const wxGLAttributes& attributes);

    wxGLContext m_context;
    // The client size at the last swap; none before the first.
    wxSize m_surfaceSize{-1, -1};
    // Swaps told in the start trace: the first few.
    static constexpr int kTracedSwaps = 5;
    int m_swaps = 0;
};
