// The first window: a frame holding a GL canvas drawn with legacy OpenGL, driven by menu
// commands and closed by the test, beside offscreen contexts in the same process.
#include "platform/wgl/EglPbufferContext.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/GLCurrentBinding.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/WindowTest.h"

#include <GL/gl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>
#include <string>

namespace {

// What one paint saw in the back buffer just before the swap.
struct PaintRecord {
    // Stays false when MakeCurrent fails, and then the other fields keep their defaults.
    bool madeCurrent = false;
    GLPixel inside;   // the middle of the triangle
    GLPixel outside;  // a corner
    GLPixelFormat format;
    bool doubleBuffered = false;
    // GLStateIsClean's result after the triangle was drawn and the pixels read.
    bool stateClean = false;
};

// A frame whose canvas clears to a background colour and draws a red triangle in the
// middle; the menu command "Green Background" changes the background.
class CTriangleFrame : public wxFrame {
public:
    // Above wxID_HIGHEST, so it cannot clash with an id wx uses itself.
    static constexpr int kGreenBackgroundCommand = wxID_HIGHEST + 1;

    // destroyed is set by the destructor, so the fixture can tell when wx has really deleted the
    // frame after Close.
    explicit CTriangleFrame(bool& destroyed)
        : wxFrame(nullptr, wxID_ANY, "Zephyron", wxDefaultPosition, wxSize(320, 240)), m_destroyed(destroyed)
    {
        auto* view = new wxMenu;
        view->Append(kGreenBackgroundCommand, "&Green Background");
        auto* menuBar = new wxMenuBar;
        menuBar->Append(view, "&View");
        SetMenuBar(menuBar);
        Bind(wxEVT_MENU, &CTriangleFrame::OnGreenBackground, this, kGreenBackgroundCommand);

        // Create may return null; the paint handler is bound only to a canvas that exists, and
        // SetUp asserts on it.
        m_canvas = CGLCanvas::Create(this);
        if (m_canvas)
            m_canvas->Bind(wxEVT_PAINT, &CTriangleFrame::OnPaint, this);
    }
    ~CTriangleFrame() override { m_destroyed = true; }

    CGLCanvas* Canvas() const { return m_canvas; }
    int Paints() const { return m_paints; }
    const PaintRecord& LastPaint() const { return m_last; }

    // Pumps events until a paint beyond the given count happens and returns PumpEventsUntil's
    // result.
    bool WaitForPaintAfter(int paints)
    {
        return PumpEventsUntil([this, paints] { return m_paints > paints; });
    }

private:
    void OnGreenBackground(wxCommandEvent&)
    {
        m_background = kGreenPixel;
        m_canvas->Refresh();
    }

    // wx expects a wxPaintDC in each paint handler. The record is reset first, so a paint that
    // fails to make the context current shows no pixels from an earlier paint, and it is still
    // counted.
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(m_canvas);
        m_last = PaintRecord{};
        m_last.madeCurrent = m_canvas->MakeCurrent();
        if (m_last.madeCurrent)
            Draw();
        ++m_paints;
    }

    // Maps the unit square onto the canvas with y going up, so the triangle's corners are at
    // fractions of the client size.
    void Draw()
    {
        const wxSize size = m_canvas->GetClientSize();
        glViewport(0, 0, size.x, size.y);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ClearGLBuffers(m_background);
        glColor3ub(255, 0, 0);
        glBegin(GL_TRIANGLES);
        glVertex2d(0.2, 0.2);
        glVertex2d(0.8, 0.2);
        glVertex2d(0.5, 0.8);
        glEnd();

        // The pixels are read from the back buffer before SwapBuffers, since what the back buffer
        // holds after a swap is not defined.
        glReadBuffer(GL_BACK);
        // Example: on a 300 × 200 canvas this is (150, 66), about y 0.33, where the triangle spans
        // x from about 0.27 to 0.73, so the pixel is red.
        m_last.inside = ReadGLPixel(size.x / 2, size.y / 3);
        // GL rows count from the bottom, so this is near the top-left corner, outside the
        // triangle.
        m_last.outside = ReadGLPixel(2, size.y - 3);
        m_last.format = GLPixelFormat::OfCurrentContext();
        GLboolean doubleBuffered = GL_FALSE;
        glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
        m_last.doubleBuffered = doubleBuffered == GL_TRUE;
        m_last.stateClean = GLStateIsClean();
        m_canvas->SwapBuffers();
    }

    bool& m_destroyed;
    CGLCanvas* m_canvas = nullptr;
    GLPixel m_background = kBluePixel;
    int m_paints = 0;
    PaintRecord m_last;
};

// SetUp creates the frame and waits for its first paint; TearDown closes it and waits until wx has
// destroyed it, which happens during later event handling, hence the pump.
class GLWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new CTriangleFrame(m_destroyed);
        // Without a canvas the frame is never painted, so the fixture stops here.
        ASSERT_TRUE(m_frame->Canvas())
            << "the display offers no RGBA, double-buffered, depth 24, stencil 8 format";
        m_frame->Show();
        ASSERT_TRUE(m_frame->WaitForPaintAfter(0)) << "the canvas was never painted";
    }

    void TearDown() override
    {
        m_frame->Close(true);
        EXPECT_TRUE(PumpEventsUntil([this] { return m_destroyed; }))
            << "the closed frame was never destroyed";
    }

    CTriangleFrame& Window() { return *m_frame; }

private:
    bool m_destroyed = false;
    CTriangleFrame* m_frame = nullptr;
};

TEST_F(GLWindow, CanvasDrawsLegacyGLIntoADoubleBufferedStencilFormat)
{
    const PaintRecord& paint = Window().LastPaint();
    ASSERT_TRUE(paint.madeCurrent);
    EXPECT_TRUE(PixelNear(paint.inside, kRedPixel));
    EXPECT_TRUE(PixelNear(paint.outside, kBluePixel));
    EXPECT_TRUE(paint.doubleBuffered);
    EXPECT_EQ(paint.format.depthBits, 24);
    EXPECT_EQ(paint.format.stencilBits, 8);
    // A count of 0 samples means the format is not multisampled.
    EXPECT_EQ(paint.format.samples, 0);
    EXPECT_TRUE(paint.stateClean);
}

TEST_F(GLWindow, MenuCommandChangesTheBackgroundOfTheNextFrame)
{
    const int paints = Window().Paints();
    wxCommandEvent command(wxEVT_MENU, CTriangleFrame::kGreenBackgroundCommand);
    // The command is posted, not sent, so it only takes effect while events are pumped.
    wxPostEvent(&Window(), command);
    // A paint the window system asked for (an expose) may come before the command's.
    ASSERT_TRUE(PumpEventsUntil([&] {
        return Window().Paints() > paints && PixelNear(Window().LastPaint().outside, kGreenPixel);
    })) << "no frame after the command showed the green background";
    EXPECT_TRUE(PixelNear(Window().LastPaint().inside, kRedPixel));
}

// Captures the window's binding, draws in an EGL pbuffer, then restores the window's binding. The
// double-buffer query tells the two contexts apart, since the pbuffer is single-buffered.
TEST_F(GLWindow, OffscreenDrawingBetweenFramesGivesTheWindowContextBack)
{
    ASSERT_TRUE(Window().Canvas()->MakeCurrent());
    const CGLCurrentBinding windowBinding = CGLCurrentBinding::Capture();
    ASSERT_FALSE(windowBinding.IsNone());

    std::string failure;
    auto offscreen = CEglPbufferContext::Create(16, 16, {}, &failure);
    ASSERT_TRUE(offscreen) << failure;
    // The message states what this step needs: the window's GLX context must be released first.
    ASSERT_TRUE(offscreen->MakeCurrent()) << "the window's GLX context must be released first";
    ClearGLBuffers(kGreenPixel);
    EXPECT_TRUE(PixelNear(ReadGLPixel(8, 8), kGreenPixel));

    ASSERT_TRUE(windowBinding.Restore());
    EXPECT_FALSE(offscreen->IsCurrent());
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE) << "the window's context, not the single-buffered pbuffer, is current";

    // The canvas takes its context back even while the offscreen one is current.
    ASSERT_TRUE(offscreen->MakeCurrent());
    // OnPaint calls MakeCurrent itself, so this paint must draw red on blue even though the
    // pbuffer was current when it began.
    const int paints = Window().Paints();
    Window().Canvas()->Refresh();
    ASSERT_TRUE(Window().WaitForPaintAfter(paints));
    ASSERT_TRUE(Window().LastPaint().madeCurrent);
    EXPECT_TRUE(PixelNear(Window().LastPaint().inside, kRedPixel));
    EXPECT_TRUE(PixelNear(Window().LastPaint().outside, kBluePixel));
}

// The test passes only if wxFAIL_MSG records a nonfatal gtest failure with the message.
TEST(WindowTestMain, WxAssertsBecomeTestFailuresInsteadOfDialogs)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a probe of the assert handler"), "a probe of the assert handler");
}
}  // namespace
