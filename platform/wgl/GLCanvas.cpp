/*
 * Creates and drives the GLX canvas. Create builds a canvas only when the display offers the pixel
 * format, and the constructor binds trace handlers only while the start trace is on. A frame goes
 * MakeCurrent, PrepareSurfaceForFrame, draw, then SwapBuffers. Each swap records m_surfaceSize,
 * which lets PrepareSurfaceForFrame tell whether the window changed size since the last shown
 * frame.
 */
#include "platform/wgl/GLCanvas.h"

#include "platform/mfc/WinApp.h"
#include "platform/wgl/GLCurrentBinding.h"
#include "platform/wgl/StartTrace.h"

CGLCanvas* CGLCanvas::Create(wxWindow* parent, wxWindowID id, const GLPixelFormat& format)
{
    const wxGLAttributes attributes = AttributesFor(format);
    if (!IsDisplaySupported(attributes))
        return nullptr;
    return new CGLCanvas(parent, id, attributes);
}

wxGLAttributes CGLCanvas::AttributesFor(const GLPixelFormat& format)
{
    // The colour bits are split evenly over three channels, rounding down: 24 asks for at least 8
    // per channel, and 16 asks for 5.
    const int channelBits = format.colorBits / 3;
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(channelBits, channelBits, channelBits, format.alphaBits);
    attributes.DoubleBuffer().Depth(format.depthBits).Stencil(format.stencilBits);
    // Sample buffers are requested only for a positive count; zero leaves multisampling out of the
    // list.
    if (format.samples > 0)
        attributes.SampleBuffers(1).Samplers(format.samples);
    attributes.EndList();
    return attributes;
}

CGLCanvas::CGLCanvas(wxWindow* parent, wxWindowID id, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, id), m_context(this)
{
    if (!StartTraceOn())
        return;
    StartTrace("canvas %p made", static_cast<void*>(this));
    // Each handler calls Skip so the toolkit's own handling still runs. The object check keeps
    // only the canvas's own create event.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        event.Skip();
        if (event.GetEventObject() == this)
            StartTrace("canvas %p: X window made (on screen %d)", static_cast<void*>(this), IsOnScreen());
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        StartTrace("canvas %p: shown %d (on screen %d)", static_cast<void*>(this), event.IsShown(),
                   IsOnScreen());
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        StartTrace("canvas %p: size %d x %d", static_cast<void*>(this), event.GetSize().x, event.GetSize().y);
    });
}

bool CGLCanvas::IsOnScreen() const
{
    return GetXWindow() != 0 && IsShownOnScreen();
}

bool CGLCanvas::WaitUntilOnScreen(std::chrono::milliseconds timeout)
{
    if (IsOnScreen())
        return true;
    // No event brings up a window that nobody asked to show.
    for (const wxWindow* window = this; window; window = window->GetParent()) {
        if (!window->IsShown()) {
            StartTrace("canvas %p: not waited for, a window is not asked to show", static_cast<void*>(this));
            return false;
        }
    }
    StartTrace("canvas %p: waits to be on screen (X window %d)", static_cast<void*>(this), GetXWindow() != 0);
    if (!DispatchEventsUntil([this] { return IsOnScreen(); }, timeout)) {
        StartTrace("canvas %p: not on screen in time (X window %d, shown on screen %d)",
                   static_cast<void*>(this), GetXWindow() != 0, IsShownOnScreen());
        return false;
    }
    StartTrace("canvas %p: on screen, %d x %d", static_cast<void*>(this), GetClientSize().x,
               GetClientSize().y);
    return true;
}

bool CGLCanvas::MakeCurrent()
{
    if (!IsOnScreen()) {
        StartTrace("canvas %p: not made current, not on screen", static_cast<void*>(this));
        return false;
    }
    CGLCurrentBinding::ReleaseEgl();
    const bool current = m_context.SetCurrent(*this);
    if (!current)
        StartTrace("canvas %p: not made current", static_cast<void*>(this));
    return current;
}

bool CGLCanvas::SwapBuffers()
{
    m_surfaceSize = GetClientSize();
    // m_swaps rises only on traced swaps, so it stops at kTracedSwaps.
    if (StartTraceOn() && m_swaps < kTracedSwaps)
        StartTrace("canvas %p: swap %d at %d x %d", static_cast<void*>(this), ++m_swaps, m_surfaceSize.x,
                   m_surfaceSize.y);
    return wxGLCanvas::SwapBuffers();
}

void CGLCanvas::PrepareSurfaceForFrame()
{
    // m_surfaceSize starts at -1 x -1, so the first frame drawn on screen always gets this swap.
    // When the sizes match, or the canvas is off screen, nothing happens.
    if (GetClientSize() != m_surfaceSize && IsOnScreen())
        SwapBuffers();
}
