#include "platform/wgl/GLCanvas.h"

#include "platform/wgl/GLCurrentBinding.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <memory>
#include <optional>

CGLCanvas* CGLCanvas::Create(wxWindow* parent, wxWindowID id, const GLPixelFormat& format)
{
    const wxGLAttributes attributes = AttributesFor(format);
    if (!IsDisplaySupported(attributes))
        return nullptr;
    return new CGLCanvas(parent, id, attributes);
}

wxGLAttributes CGLCanvas::AttributesFor(const GLPixelFormat& format)
{
    const int channelBits = format.colorBits / 3;
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(channelBits, channelBits, channelBits, format.alphaBits);
    attributes.DoubleBuffer().Depth(format.depthBits).Stencil(format.stencilBits);
    if (format.samples > 0)
        attributes.SampleBuffers(1).Samplers(format.samples);
    attributes.EndList();
    return attributes;
}

CGLCanvas::CGLCanvas(wxWindow* parent, wxWindowID id, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, id), m_context(this)
{}

bool CGLCanvas::IsOnScreen() const
{
    return GetXWindow() != 0 && IsShownOnScreen();
}

bool CGLCanvas::WaitUntilOnScreen(std::chrono::milliseconds timeout)
{
    if (IsOnScreen())
        return true;
    // No event brings up a window that nobody asked to show.
    for (const wxWindow* window = this; window; window = window->GetParent())
        if (!window->IsShown())
            return false;
    // Before the application's loop runs (during start-up) a loop of our own dispatches.
    std::unique_ptr<wxEventLoopBase> ownLoop;
    std::optional<wxEventLoopActivator> activation;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop && wxTheApp && wxTheApp->GetTraits()) {
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activation.emplace(ownLoop.get());
        loop = ownLoop.get();
    }
    if (!loop)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!IsOnScreen()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits for the next event (the window manager's answer, the window's realisation and
        // mapping) rather than polling; the bound only keeps the deadline.
        loop->DispatchTimeout(static_cast<unsigned long>(std::min<long long>(left.count(), 50)));
    }
    return true;
}

bool CGLCanvas::MakeCurrent()
{
    if (!IsOnScreen())
        return false;
    CGLCurrentBinding::ReleaseEgl();
    return m_context.SetCurrent(*this);
}

bool CGLCanvas::SwapBuffers()
{
    m_surfaceSize = GetClientSize();
    return wxGLCanvas::SwapBuffers();
}

void CGLCanvas::PrepareSurfaceForFrame()
{
    if (GetClientSize() != m_surfaceSize && IsOnScreen())
        SwapBuffers();
}
