#include "viewer/GLBaseView.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/timer.h>

#include <GL/gl.h>

#include <memory>
#include <utility>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/GLWindowDC.h"
#include "platform/wgl/StartTrace.h"
#include "scenegraph/VisualContextHolder.h"
#include "support/StringTable.h"
#include "view/GLConfigUtils.h"
#include "viewer/GLWinBaseGLContext.h"
#include "viewer/ViewerApp.h"

IMPLEMENT_DYNAMIC(CBaseGLView, CObject)

namespace {

using GLConfigUtils::GLTrace;
using orbisk::utils::TranslateString;
using zephyron::graphics::CVisualContextHolder;
using zephyron::graphics::VisualContextDesc;

constexpr char kInitFailed[] =
    "Zephyron was unable to initialize OpenGL!\nPlease make sure you have installed the correct\ndrivers for "
    "your "
    "graphics card.";
constexpr char kAccelerationDisabled[] =
    "OpenGL hardware acceleration will be disabled\nthe next time you start the application.";
// Not the drivers' fault: the window GL draws on never came on the screen.
constexpr char kWindowNotShown[] =
    "Zephyron was unable to initialize OpenGL:\nits view window was not shown on the screen.";
constexpr wchar_t kColorWarningSection[] = L"Color_Warning";
constexpr wchar_t kColorWarningEntry[] = L"Color_Warning";
// Codes above this have no text of their own.
constexpr int kLastErrorWithText = 9;
// The longest frames wait for a size the window was told to expect.
constexpr int kHoldLimitMs = 400;
// The longest the window shown before the read waits for its first paint.
constexpr std::chrono::milliseconds kBackgroundWait{1000};

}  // namespace

CBaseGLView::CBaseGLView() = default;

CBaseGLView::~CBaseGLView()
{
    DestroyWindow();
}

bool CBaseGLView::Create(wxWindow* parent, CDocument* document)
{
    m_window = CGLCanvas::Create(parent);
    if (!m_window)
        return false;
    BindWindowEvents();
    if (document)
        document->AddView(this);
    if (OnCreate() == -1) {
        DestroyWindow();
        return false;
    }
    return true;
}

void CBaseGLView::BindWindowEvents()
{
    // The frame covers the whole window: erasing first would only flicker.
    m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_painted = false;
    m_framePending = false;
    // A paint asks for a frame, drawn once the events waiting are handled: a window shown
    // for the first time is exposed more than once (its frame's contents, its own surface),
    // and a large model would be drawn for each.
    m_window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC validate(m_window);
        StartTrace("view: expose at %d x %d (context %d)", m_window->GetClientSize().x,
                   m_window->GetClientSize().y, GetGLContext() != nullptr);
        m_painted = true;
        m_framePending = true;
        // The toolkit sends idle events after input, not after an expose alone: without this a
        // window uncovered, shown or asked to redraw by a timer stays unpainted until the mouse
        // moves over it.
        wxWakeUpIdle();
    });
    m_window->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (m_framesHeld || !std::exchange(m_framePending, false))
            return;
        OnDraw();
    });
    m_window->Bind(wxEVT_SIZE, &CBaseGLView::OnWindowSize, this);
    m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        // The frame took the window down without the view: OpenGL must still end.
        if (event.GetEventObject() == m_window && !m_destroyed) {
            m_destroyed = true;
            OnDestroy();
            m_window = nullptr;
        }
    });
}

void CBaseGLView::OnWindowSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize size = m_window->GetClientSize();
    if (m_framesHeld && (size.GetWidth() != m_heldWidth || size.GetHeight() != m_heldHeight))
        ReleaseHeldFrames();
    // The frame may already have drawn at this size (see OnDraw): no second frame for it.
    int width = 0;
    int height = 0;
    GetViewportSize(width, height);
    if (size.GetWidth() == width && size.GetHeight() == height)
        return;
    OnSize(size.GetWidth(), size.GetHeight());
}

void CBaseGLView::HoldFramesUntilResized()
{
    if (!m_window)
        return;
    const wxSize size = m_window->GetClientSize();
    m_framesHeld = true;
    m_heldWidth = size.GetWidth();
    m_heldHeight = size.GetHeight();
    if (!m_holdLimit) {
        m_holdLimit = std::make_unique<wxTimer>();
        m_holdLimit->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            StartTrace("view: no new size came, frames go on");
            ReleaseHeldFrames();
        });
    }
    m_holdLimit->StartOnce(kHoldLimitMs);
}

void CBaseGLView::ReleaseHeldFrames()
{
    if (!m_framesHeld)
        return;
    m_framesHeld = false;
    m_holdLimit->Stop();
    if (m_framePending)
        wxWakeUpIdle();
}

void CBaseGLView::DestroyWindow()
{
    if (!m_window)
        return;
    CGLCanvas* window = m_window;
    if (!m_destroyed) {
        m_destroyed = true;
        OnDestroy();
    }
    m_window = nullptr;
    window->Destroy();
}

void CBaseGLView::OnInitialUpdate()
{
    GLTrace(">CBaseGLView::OnInitialUpdate\n");
    m_updated = true;
    OnUpdate(nullptr, 0, nullptr);
    const bool startedEarly = std::exchange(m_openGLStartedEarly, false);
    // A start that failed before the read is not tried again (a window that never came on the
    // screen would be waited for twice): its failure is told now.
    const bool failedEarly = std::exchange(m_openGLFailedEarly, false);
    if (GetGLContext() && !startedEarly && !failedEarly)
        return;
    if (startedEarly) {
        // The read between may have made another context current.
        MakeCurrent();
    }
    if (startedEarly || (!failedEarly && InitializeOpenGL())) {
        if (!GetAppProfileInt(kColorWarningSection, kColorWarningEntry, 0) &&
            GetGLContext()->GetColorBits() == 16) {
            AfxMessageBox(TranslateString(GLConfigUtils::kColorWarning), MB_OK);
            WriteAppProfileInt(kColorWarningSection, kColorWarningEntry, 1);
        }
        InitGLState();
        return;
    }

    GLTrace("-InitializeOpenGL failed ... m_error=%d\n", m_error);
    if (m_windowNotShown) {
        // The format was never tried: the acceleration setting stays as it is.
        m_error = kLastErrorWithText;
        AfxMessageBox(TranslateString(kWindowNotShown), MB_OK);
        return;
    }
    if (m_acceleratedFormat)
        GLConfigUtils::SetAccelerated(false);
    CString message = TranslateString(kInitFailed);
    if (m_acceleratedFormat)
        message += CString(L"\r\n\r\n") + TranslateString(kAccelerationDisabled);
    if (m_error >= 1 && m_error <= kLastErrorWithText) {
        message += CString(L"\r\n\r\n") + TranslateString("Error: ");
        message += CString(GLContextErrorStrings[m_error]);
    } else {
        // Whatever went wrong, the application must see a failure.
        m_error = kLastErrorWithText;
    }
    AfxMessageBox(message, MB_OK);
}

void CBaseGLView::OnUpdate(CView*, intptr_t, CObject*)
{
    Invalidate(false);
}

bool CBaseGLView::RecreateWindowForFormat(CGLWindowDC& dc, int pixelFormat)
{
    PixelFormatCandidate info;
    if (!GLConfigUtils::GetPixelFormatInfo(dc, pixelFormat, info))
        return false;
    GLPixelFormat format;
    format.colorBits = info.pfd.cColorBits;
    format.alphaBits = info.pfd.cAlphaBits;
    format.depthBits = info.pfd.cDepthBits;
    format.stencilBits = info.pfd.cStencilBits;
    format.samples = dc.GetPixelFormatSamples(pixelFormat);
    wxWindow* parent = m_window->GetParent();
    CGLCanvas* replacement = CGLCanvas::Create(parent, wxID_ANY, format);
    if (!replacement)
        return false;
    // Under a window manager the frame may not be laid out yet, and the old window has no
    // size: a window of no size is one the toolkit cannot draw. The holder gives its only
    // window its whole client area.
    wxSize size = m_window->GetSize();
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        size = parent->GetClientSize();
    replacement->SetSize(wxRect(m_window->GetPosition(), size));
    CGLCanvas* old = m_window;
    m_window = replacement;
    old->Destroy();
    BindWindowEvents();
    m_window->Show();
    return true;
}

bool CBaseGLView::InitializeOpenGL()
{
    GLTrace(">InitializeOpenGL\n");
    if (!m_window)
        return false;
    m_windowNotShown = false;
    try {
        // GL is made current as the context is made: on a window the toolkit has made and
        // shows, which under a window manager is some events after the frame was asked to show.
        StartTrace("view: GL starts");
        if (!m_window->WaitUntilOnScreen()) {
            GLTrace("The window is not on screen\n");
            m_windowNotShown = true;
            return false;
        }
        auto dc = std::make_unique<CGLWindowDC>(*m_window);
        int pixelFormat = GLConfigUtils::GetActivePixelFormat(*dc, &m_settingsReset);
        if (pixelFormat == 0) {
            m_error = 2;
            return false;
        }
        m_acceleratedFormat = GLConfigUtils::IsAcceleratedFormat(*dc, pixelFormat);
        // A window takes its format when it is made, and GLX picks the frame-buffer
        // configuration of a window by its bits, not by number: a window on other bits is
        // made again with the chosen format's bits, and the format it then has is the one
        // used and remembered.
        if (dc->GetPixelFormat() != pixelFormat) {
            dc.reset();
            CGLWindowDC probe(*m_window);
            if (RecreateWindowForFormat(probe, pixelFormat))
                GLTrace("Window made again for pf=%d\n", pixelFormat);
            if (!m_window->WaitUntilOnScreen()) {
                GLTrace("The window made again is not on screen\n");
                m_windowNotShown = true;
                return false;
            }
            dc = std::make_unique<CGLWindowDC>(*m_window);
            const int windowFormat = dc->GetPixelFormat();
            if (windowFormat > 0 && windowFormat != pixelFormat) {
                GLTrace("The window has pf=%d\n", windowFormat);
                pixelFormat = windowFormat;
                GLConfigUtils::GetActiveConfig()->pixelFormat = windowFormat;
                m_acceleratedFormat = GLConfigUtils::IsAcceleratedFormat(*dc, pixelFormat);
            }
        }

        GLTrace("Make a context ... pf=%d\n", pixelFormat);
        const wxSize size = m_window->GetClientSize();
        CGLWinBaseGLContext* context = CGLWinBaseGLContext::CreateOnDC(
            std::move(dc), pixelFormat, size.GetWidth(), size.GetHeight(), &m_error);
        GLTrace("Got context @%p error=%d\n", static_cast<void*>(context), m_error);
        if (!context)
            return false;
        SetGLContext(context);
        GLConfigUtils::CommitActiveConfig();
        SetViewportRect(0, 0, size.GetWidth(), size.GetHeight());

        VisualContextDesc desc;
        desc.width = size.GetWidth();
        desc.height = size.GetHeight();
        desc.hwnd = m_window;
        desc.hdc = context->GetDC();
        desc.hglrc = context->GetHGLRC();
        auto holder = std::make_unique<CVisualContextHolder>();
        if (!holder->Realize(desc)) {
            GLTrace("Render surface failed to realize ...\n");
            return false;
        }
        SetVisualContext(holder.release());
        GLTrace("GL initialization succeeded\n");
        StartTrace("view: GL started at %d x %d", size.GetWidth(), size.GetHeight());
        return true;
    } catch (...) {
        GLTrace("Failed with exception ...\n");
        return false;
    }
}

void CBaseGLView::TerminateOpenGL()
{
    try {
        GLTrace(">TerminateOpenGL\n");
        if (GetGLContext() && GetGLContext()->IsHardwareAccelerated()) {
            GLTrace("HW_OK=1\n");
            GLConfigUtils::WriteValue(L"HW_OK", 1);
        }
        SetVisualContext(nullptr);
        ReleaseGraphics();
    } catch (...) {}
}

bool CBaseGLView::StartOpenGLEarly()
{
    if (GetGLContext())
        return true;
    m_openGLStartedEarly = InitializeOpenGL();
    m_openGLFailedEarly = !m_openGLStartedEarly;
    return m_openGLStartedEarly;
}

void CBaseGLView::PaintBackgroundWhenPlaced()
{
    if (!m_window || !GetGLContext())
        return;
    // Once the window has been exposed it is on the screen and placed; the menu bar may then
    // hold the frames for its layout. The background goes at once when that is done, without
    // waiting for the expose of the new layout, which the read would only delay.
    DispatchEventsUntil(
        [this] {
            if (m_painted && !m_framesHeld) {
                m_framePending = false;
                OnDraw();
            }
            return m_backgroundPainted || !m_window;
        },
        kBackgroundWait);
}

void CBaseGLView::PaintBackground()
{
    if (!m_window)
        return;
    MakeCurrent();
    m_window->PrepareSurfaceForFrame();
    const wxSize size = m_window->GetClientSize();
    glViewport(0, 0, size.GetWidth(), size.GetHeight());
    // The white the model view clears to by default.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_window->SwapBuffers();
    m_backgroundPainted = true;
    StartTrace("view: background painted at %d x %d", size.GetWidth(), size.GetHeight());
}

void CBaseGLView::OnDraw()
{
    if (!GetGLContext()) {
        StartTrace("view: no frame, no context yet");
        return;
    }
    if (!m_updated) {
        PaintBackground();
        return;
    }
    MakeCurrent();
    if (m_window)
        m_window->PrepareSurfaceForFrame();
    // A window resized by its parent's layout hears of it later than a paint may come: the
    // frame takes the window's size as it is now, so it is not drawn again once the news comes.
    if (m_window) {
        const wxSize size = m_window->GetClientSize();
        int width = 0;
        int height = 0;
        GetViewportSize(width, height);
        if (size.GetWidth() != width || size.GetHeight() != height)
            SetViewportSize(0, 0, size.GetWidth(), size.GetHeight());
    }
    if (StartTraceOn()) {
        int width = 0;
        int height = 0;
        GetViewportSize(width, height);
        StartTrace("view: frame on a viewport of %d x %d", width, height);
    }
    PrepareFrame(true, 0);
    StartTrace("view: frame drawn");
    if (!std::exchange(m_modelFrameDrawn, true))
        OnFirstModelFrame();
}

void CBaseGLView::OnSize(int width, int height)
{
    SetViewportSize(0, 0, width, height);
    // A window that shrinks exposes nothing, yet its frame must be drawn on the new viewport.
    RequestPaint();
}

void CBaseGLView::RequestPaint()
{
    if (m_window && m_painted)
        m_window->Refresh(false);
}

void CBaseGLView::OnDestroy()
{
    TerminateOpenGL();
}

CGLWindowDC* CBaseGLView::GetGLDC() const
{
    auto* context = dynamic_cast<CGLWinBaseGLContext*>(GetGLContext());
    return context ? context->GetDC() : nullptr;
}
