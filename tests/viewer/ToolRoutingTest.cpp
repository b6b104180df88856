// The viewer's window hands its mouse, wheel and key messages to the document's tools: real
// toolkit events on the view's window of the running application, under its own display.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/event.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "settings/Camera.h"
#include "settings/ViewDefinition.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tools/CameraOrbitTool.h"
#include "tools/CameraWalkTool.h"
#include "tools/CameraZoomTool.h"
#include "tools/CameraZoomWindowTool.h"
#include "tools/ToolManager.h"
#include "ui/controls/TitleTip.h"
#include "view/ViewCenterFinder.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

namespace fs = std::filesystem;

// Gets the angle from the arc cosine of the normalised dot product. The clamp keeps rounding from
// pushing the cosine just past 1 or -1, where acos gives NaN. For (1,0,0) and (0,1,0) the dot is
// 0, so the result is 90.
double DegreesBetween(const CVector3d& a, const CVector3d& b)
{
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0, 1.0)) * 180 / std::numbers::pi;
}

// Records the flags of the events that reach it.
class FlagProbe : public CTool {
public:
    // Each handler keeps the flags of the last event of its kind; -1 means that kind never
    // arrived.
    void OnLButtonDown(int flags, int, int, IZphView*) override { down = flags; }
    void OnLButtonUp(int flags, int, int, IZphView*) override { up = flags; }
    void OnMouseMove(int flags, int, int, IZphView*) override { move = flags; }
    int down = -1, up = -1, move = -1;
};

// Starts the whole viewer application on the example house, with settings and home pointed at a
// temporary folder and every message box answered at once. Each test then drives the view's window
// with toolkit events and reads the camera and the tool stack.
class ToolRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A message box would wait for a user; answering IDOK keeps the test running. TearDown
        // puts the previous hook back.
        m_previousHook = SetMessageBoxHook([](const CString&, unsigned) { return IDOK; });
        const std::filesystem::path house = ExampleHousePath();
        m_app = std::make_unique<CViewerApp>();
        // The house's path is the program argument, so InitInstance opens it as the document.
        m_app->SetArguments({CString(house.wstring().c_str())});
        ASSERT_TRUE(m_app->InitInstance());
        // The view and its window appear through the event loop, so events are pumped until the
        // window is on screen.
        ASSERT_TRUE(PumpEventsUntil([this] { return View() && View()->GetWindow()->IsShownOnScreen(); }));
        // The toolkit sizes the window's native surface a little after showing it; until then
        // the GL buffers are a single pixel. The frame's bars and scene tabs settle meanwhile.
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        // The size is read only after the pause. The tests place the pointer with width and
        // height, and the bottom row is height - 1.
        View()->GetViewportSize(width, height);
        ASSERT_GT(height, 0);
    }

    void TearDown() override
    {
        // The frame is closed and events are pumped until the main window is gone. Only then are
        // ExitInstance and the reset of the application run.
        if (CFrameWnd* frame = AfxGetMainWnd()) {
            frame->Close();
            PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; });
        }
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetMessageBoxHook(m_previousHook);
    }

    // The cast gives null if the current view is not the viewer's. SetUp waits for a view, so the
    // helpers below dereference without a check.
    CViewerView* View() { return dynamic_cast<CViewerView*>(GetCurrentZphView()); }
    CToolManager& Tools() { return *View()->GetToolManager(); }
    const CCamera& Camera() { return View()->GetViewDefinition()->GetCamera(); }

    // A toolkit mouse event at a client point, with the buttons and keys given as held.
    void Mouse(wxEventType type, int x, int y, int held = 0, int wheel = 0)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        // Each CTool flag in held becomes the matching button or key state of the toolkit event.
        event.SetLeftDown((held & CTool::kLeftButton) != 0);
        event.SetRightDown((held & CTool::kRightButton) != 0);
        event.SetMiddleDown((held & CTool::kMiddleButton) != 0);
        event.SetShiftDown((held & CTool::kShiftKey) != 0);
        event.SetControlDown((held & CTool::kControlKey) != 0);
        event.SetAltDown((held & CTool::kAltKey) != 0);
        event.m_wheelRotation = wheel;
        // With a delta of 120, a rotation of 120 is one notch and 240 is two.
        event.m_wheelDelta = 120;
        event.SetEventObject(View()->GetWindow());
        // The event is handled at once on the view's window, so its effect on the tools and camera
        // can be checked on the next line.
        View()->GetWindow()->HandleWindowEvent(event);
    }

    // The pixel (client coordinates) of the frame the paint message would show, read back
    // before the swap.
    void DrawFrame()
    {
        // The view's GL context is made current first, so the drawing and the reads that follow go
        // to this view's buffers. glFinish lets the drawing complete before any pixel is read, and
        // GL_BACK reads the frame before a swap.
        View()->MakeCurrent();
        View()->DrawFrame(false, 0);
        glFinish();
        glReadBuffer(GL_BACK);
    }
    std::array<int, 3> Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        // GL counts rows up from the bottom, so the client row is flipped. With height 600, y = 0
        // reads row 599.
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // Declared before the two environment members, so the folder's path exists when they are built
    // from it.
    TempFolder m_folder;
    // Settings files are looked for and written in the empty temporary folder, so files the user
    // already has play no part.
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
    std::unique_ptr<CViewerApp> m_app;
    // The client size in pixels, filled in by SetUp.
    int width = 0;
    int height = 0;

private:
    MessageBoxHook m_previousHook;
};

}  // namespace

// The drag runs from the bottom row, height - 1, to -1, which is exactly height pixels. A
// full-height drag of the orbit tool turns the view direction 90 degrees.
TEST_F(ToolRoutingTest, FullHeightDragOfTheStartingOrbitToolTurnsTheCameraAQuarterTurn)
{
    EXPECT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId)) << "orbit is the start tool";
    EXPECT_EQ(GetToolManager(), &Tools()) << "the document's manager is the current one";
    const CVector3d before(Camera().GetDirection());
    const int x = width / 2;
    Mouse(wxEVT_LEFT_DOWN, x, height - 1, CTool::kLeftButton);
    EXPECT_TRUE(View()->GetWindow()->HasCapture());
    // The camera turns about what the view-centre finder sees at the pointer.
    const int pixel[2] = {x, height - 1};
    // The centre is worked out on its own from the same press pixel and compared with the one the
    // active tool took.
    const CPoint3d centre = CViewCenterFinder(View()).GetOrbitCenter(pixel);
    // The cast relies on the orbit tool, checked above, being the active tool.
    EXPECT_LT(static_cast<CCameraTool*>(Tools().GetActiveTool())->GetOrbitCenter().DistanceTo(centre), 1e-9);
    // y = -1 is outside the window; the capture taken on the press still sends the move and the
    // release to the view.
    Mouse(wxEVT_MOTION, x, -1, CTool::kLeftButton);
    Mouse(wxEVT_LEFT_UP, x, -1);
    EXPECT_FALSE(View()->GetWindow()->HasCapture()) << "released with the button";
    EXPECT_NEAR(DegreesBetween(before, CVector3d(Camera().GetDirection())), 90.0, 0.01);
}

// One notch moves the eye without turning the view. Then the starting camera is restored and a
// two-notch event is sent. It must land on the same eye as one notch, so the step does not grow
// with the delta.
TEST_F(ToolRoutingTest, WheelZoomsOneStepWhateverTheDelta)
{
    const CCamera start = Camera();
    const CPoint3d eye = Camera().GetEye();
    Mouse(wxEVT_MOUSEWHEEL, width / 2, height / 2, 0, 120);
    const CPoint3d oneNotch = Camera().GetEye();
    EXPECT_GT(eye.DistanceTo(oneNotch), 1e-6);
    EXPECT_NEAR(DegreesBetween(CVector3d(start.GetDirection()), CVector3d(Camera().GetDirection())), 0.0,
                1e-6);

    View()->SetCamera(start, 0.0);
    Mouse(wxEVT_MOUSEWHEEL, width / 2, height / 2, 0, 240);
    EXPECT_LT(Camera().GetEye().DistanceTo(oneNotch), 1e-9);
    EXPECT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId));
}

// The middle button pushes an orbit tool over the zoom tool, making the stack 2. The release pops
// it and hands control back to the same zoom tool object.
TEST_F(ToolRoutingTest, MiddleDragOrbitsOverTheActiveToolAndHandsItBack)
{
    SelectZoomTool();
    CTool* zoom = Tools().GetActiveTool();
    ASSERT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraZoomTool::kToolId));
    const CVector3d before(Camera().GetDirection());

    Mouse(wxEVT_MIDDLE_DOWN, width / 2, height / 2, CTool::kMiddleButton);
    EXPECT_EQ(Tools().GetStackSize(), 2);
    EXPECT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId));
    // The pointer goes from height / 2 to 0, which is height / 2 pixels. For a height of 601 that
    // is 300 pixels, so the turn is 90 * 300 / 601, about 44.93 degrees.
    Mouse(wxEVT_MOTION, width / 2, height / 2 - height / 2, CTool::kMiddleButton);
    Mouse(wxEVT_MIDDLE_UP, width / 2, 0);

    EXPECT_EQ(Tools().GetStackSize(), 1);
    EXPECT_EQ(Tools().GetActiveTool(), zoom);
    // Half the height (rounded down) turns by half a quarter turn.
    EXPECT_NEAR(DegreesBetween(before, CVector3d(Camera().GetDirection())), 90.0 * (height / 2) / height,
                0.01);
    EXPECT_FALSE(View()->GetWindow()->HasCapture());
}

TEST_F(ToolRoutingTest, ZoomWindowBandIsDrawnInTheFrameAndTheZoomMovesTheCamera)
{
    SelectZoomWindowTool();
    // The band runs from the quarter point to the three-quarter point. edgeX is the middle of its
    // top edge, and the point halfway down at edgeX is inside it.
    const int left = width / 4, top = height / 4, right = 3 * width / 4, bottom = 3 * height / 4;
    const int edgeX = (left + right) / 2;
    Mouse(wxEVT_LEFT_DOWN, left, top, CTool::kLeftButton);
    // Only the press has happened, so no band is drawn yet. These pixels are the plain picture to
    // compare against.
    DrawFrame();
    const auto plainEdge = Pixel(edgeX, top);
    const auto plainInside = Pixel(edgeX, (top + bottom) / 2);

    Mouse(wxEVT_MOTION, right, bottom, CTool::kLeftButton);
    DrawFrame();
    const auto bandEdge = Pixel(edgeX, top);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(bandEdge[channel], 255 - plainEdge[channel], 2) << "the band inverts what it crosses";
    // The inside of the band is left untouched; only its outline is drawn.
    EXPECT_EQ(Pixel(edgeX, (top + bottom) / 2), plainInside);

    const CPoint3d eye = Camera().GetEye();
    const CVector3d direction(Camera().GetDirection());
    // The zoom happens on the release.
    Mouse(wxEVT_LEFT_UP, right, bottom);
    // The middle half of the window now fills it: the camera moved forward, looking the same way.
    EXPECT_GT((Camera().GetEye() - eye).Dot(direction), 0.0);
    EXPECT_NEAR(DegreesBetween(direction, CVector3d(Camera().GetDirection())), 0.0, 1e-6);
    EXPECT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId)) << "orbit resumes";
    DrawFrame();
    EXPECT_EQ(Tools().GetStackSize(), 1);
}

// The probe goes on top of the orbit tool and receives the flags held at each event. On the
// release the left button is no longer among them. After the probe is popped, Escape sent as a
// character must end the orbit tool and leave no tool active.
TEST_F(ToolRoutingTest, ToolsReceiveTheWin32MouseKeyFlagsWithAltAndEscapeEndsACameraTool)
{
    auto* probe = new FlagProbe;
    Tools().SetTool(probe, 1, false);
    Mouse(wxEVT_LEFT_DOWN, 10, 10, CTool::kLeftButton | CTool::kAltKey | CTool::kShiftKey);
    Mouse(wxEVT_MOTION, 12, 10, CTool::kLeftButton | CTool::kControlKey);
    Mouse(wxEVT_LEFT_UP, 12, 10, CTool::kAltKey);
    EXPECT_EQ(probe->down, CTool::kLeftButton | CTool::kShiftKey | CTool::kAltKey);
    EXPECT_EQ(probe->move, CTool::kLeftButton | CTool::kControlKey);
    EXPECT_EQ(probe->up, CTool::kAltKey) << "the released button is no longer held";

    Tools().PopTool();
    ASSERT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId));
    wxKeyEvent escape(wxEVT_CHAR);
    escape.m_keyCode = WXK_ESCAPE;
    escape.m_uniChar = WXK_ESCAPE;
    View()->GetWindow()->HandleWindowEvent(escape);
    EXPECT_EQ(Tools().GetActiveTool(), nullptr) << "Escape ends a camera tool";
}

TEST_F(ToolRoutingTest, DraggingToTheWindowBorderPansUntilThePointerComesBackOrTheButtonIsReleased)
{
    auto* probe = new FlagProbe;
    Tools().SetTool(probe, 1, false);
    View()->SetAutopanEnabled(true);
    DrawFrame();

    // The pointer is at the left border with no button held, so there is nothing to pan for.
    Mouse(wxEVT_MOTION, 1, height / 2);
    EXPECT_FALSE(View()->GetAnimationHost().IsAutopanRunning()) << "no button held";

    const CPoint3d before = Camera().GetEye();
    Mouse(wxEVT_LEFT_DOWN, width / 2, height / 2, CTool::kLeftButton);
    // Pressing in the middle and dragging to x = 1 with the button held starts the autopan. The
    // camera moves on this very move, and the probe still gets the move.
    Mouse(wxEVT_MOTION, 1, height / 2 + 1, CTool::kLeftButton);
    EXPECT_TRUE(View()->GetAnimationHost().IsAutopanRunning());
    EXPECT_NE(Camera().GetEye(), before) << "the first step pans at once";
    EXPECT_EQ(probe->move, CTool::kLeftButton) << "the tool still sees the move";

    Mouse(wxEVT_MOTION, width / 2, height / 2, CTool::kLeftButton);
    EXPECT_FALSE(View()->GetAnimationHost().IsAutopanRunning()) << "back inside";

    // The right border, width - 1, starts it again. The release with the pointer still there then
    // stops it.
    Mouse(wxEVT_MOTION, width - 1, height / 2, CTool::kLeftButton);
    EXPECT_TRUE(View()->GetAnimationHost().IsAutopanRunning());
    Mouse(wxEVT_LEFT_UP, width - 1, height / 2);
    EXPECT_FALSE(View()->GetAnimationHost().IsAutopanRunning()) << "a button message ends it";
}

// The view's window with the keyboard focus, as the tips need; false when the display gives no
// window the focus.
bool FocusOn(wxWindow* window)
{
    window->SetFocus();
    // The focus arrives through events, so events are pumped until FindFocus reports the window or
    // 5 seconds pass.
    return PumpEventsUntil([window] { return wxWindow::FindFocus() == window; }, std::chrono::seconds(5));
}

TEST_F(ToolRoutingTest, WalkingInAParallelViewShowsWhyInARedTipThatAnotherClickOrAnAltKeyHides)
{
    wxWindow* window = View()->GetWindow();
    if (!FocusOn(window))
        GTEST_SKIP() << "the display gives no window the focus";
    // A parallel camera makes the walk tool refuse the click and put its message in the view's
    // message tip.
    CCamera parallel(Camera());
    parallel.SetPerspective(false);
    View()->SetCamera(parallel, 0.0);
    Tools().SetTool(new CCameraWalkTool, CCameraWalkTool::kToolId, false);

    Mouse(wxEVT_LEFT_DOWN, 40, 30, CTool::kLeftButton);
    CTitleTip* tip = View()->GetMessageTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->IsShown()) << "the tool's message is not lost";
    EXPECT_EQ(std::wstring(tip->GetText().GetString()), L"The walk tool is only active\nin a perspective view.");
    EXPECT_EQ(tip->GetLines().size(), 2u);
    const wxPoint corner = window->ClientToScreen(wxPoint(40 + 5, 30));
    // The tip's corner is 5 pixels right of the click point, in screen coordinates.
    EXPECT_EQ(tip->GetScreenPosition(), corner) << "5 pixels right of the click";
    wxBitmap picture(tip->GetClientSize());
    {
        // The DC lives in its own block. It lets go of the bitmap before ConvertToImage reads it.
        wxMemoryDC dc(picture);
        tip->Paint(dc);
    }
    const wxImage shot = picture.ConvertToImage();
    bool red = false;
    // The painted tip is searched for any strongly red pixel: red above 200, green and blue below
    // 80.
    for (int y = 0; y < shot.GetHeight() && !red; ++y)
        for (int x = 0; x < shot.GetWidth() && !red; ++x)
            red = shot.GetRed(x, y) > 200 && shot.GetGreen(x, y) < 80 && shot.GetBlue(x, y) < 80;
    EXPECT_TRUE(red) << "a warning is written in red";

    // The button coming up and moves do not hide it; the next click, or Alt, does.
    Mouse(wxEVT_LEFT_UP, 40, 30);
    Mouse(wxEVT_MOTION, 90, 80);
    EXPECT_TRUE(tip->IsShown());
    // A middle press counts as the next click. It hides the tip and clears its text.
    Mouse(wxEVT_MIDDLE_DOWN, 90, 80, CTool::kMiddleButton);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(tip->GetText().IsEmpty());
    Mouse(wxEVT_MIDDLE_UP, 90, 80);

    // The same click shows the tip again, and then an Alt key-down alone must hide it.
    Mouse(wxEVT_LEFT_DOWN, 40, 30, CTool::kLeftButton);
    ASSERT_TRUE(tip->IsShown());
    wxKeyEvent alt(wxEVT_KEY_DOWN);
    alt.m_keyCode = WXK_ALT;
    alt.m_altDown = true;
    window->HandleWindowEvent(alt);
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(ToolRoutingTest, TipKindsChooseTheTipItsColourAndItsDelay)
{
    wxWindow* window = View()->GetWindow();
    if (!FocusOn(window))
        GTEST_SKIP() << "the display gives no window the focus";
    CTitleTip* message = View()->GetMessageTip();
    CTitleTip* hint = View()->GetHintTip();
    ASSERT_TRUE(message && hint);
    const POINT at{300, 300};

    // Kind 1 goes to the message tip and shows at once. Kind 3 asks for the hint tip, which stays
    // inactive while a message is up.
    View()->ShowTooltipAt(at, L"now", 1);
    EXPECT_TRUE(message->IsShown()) << "kinds 0 and 1 show at once";
    View()->ShowTooltipAt(at, L"hint", 3);
    EXPECT_FALSE(hint->IsActive()) << "no hint over a message";
    View()->HideTooltip(1);
    EXPECT_FALSE(message->IsShown());

    // Kind 2 also uses the message tip, but it is only active until the cursor has rested. The
    // pump then waits up to 5 seconds for it to appear.
    View()->ShowTooltipAt(at, L"later", 2);
    EXPECT_FALSE(message->IsShown()) << "kind 2 waits for the cursor to rest";
    EXPECT_TRUE(message->IsActive());
    EXPECT_TRUE(PumpEventsUntil([message] { return message->IsShown(); }, std::chrono::seconds(5)));
    View()->HideTooltip(0);

    View()->ShowTooltip(L"hint", 3);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_TRUE(PumpEventsUntil([hint] { return hint->IsShown(); }, std::chrono::seconds(5)));
    // The hint shows 10 pixels to the right of the cursor.
    EXPECT_EQ(hint->GetScreenPosition(), wxGetMousePosition() + wxPoint(10, 0));
    // The hint goes with a move of more than 2 pixels from where the cursor rested.
    const wxPoint rest = window->ScreenToClient(wxGetMousePosition());
    Mouse(wxEVT_MOTION, rest.x + 1, rest.y);
    EXPECT_TRUE(hint->IsShown());
    // A move of 1 pixel from the resting point keeps the hint; a move of 5 hides it.
    Mouse(wxEVT_MOTION, rest.x + 5, rest.y);
    EXPECT_FALSE(hint->IsShown());

    // Kinds outside 0 to 3, tried here as -1 and 4, activate neither tip.
    for (int kind : {-1, 4}) {
        View()->ShowTooltipAt(at, L"none", kind);
        EXPECT_FALSE(message->IsActive() || hint->IsActive()) << kind;
    }
}

TEST_F(ToolRoutingTest, TheViewKeepsTheFlagCallersSet)
{
    EXPECT_FALSE(View()->IsOffscreenFlag());
    View()->SetOffscreenFlag(true);
    EXPECT_TRUE(View()->IsOffscreenFlag());
    View()->SetOffscreenFlag(false);
    EXPECT_FALSE(View()->IsOffscreenFlag());
}

// UpdateView brings back a view whose tool stack holds only the orbit tool, even though zoom was
// chosen before. A full-height drag on it still turns 90 degrees.
TEST_F(ToolRoutingTest, ReCreatedViewStartsOverWithTheOrbitTool)
{
    SelectZoomTool();
    CViewerView::UpdateView();
    ASSERT_TRUE(View());
    EXPECT_EQ(Tools().GetStackSize(), 1);
    EXPECT_TRUE(CToolManager::IsToolActive(&Tools(), CCameraOrbitTool::kToolId));
    const CVector3d before(Camera().GetDirection());
    Mouse(wxEVT_LEFT_DOWN, width / 2, height - 1, CTool::kLeftButton);
    Mouse(wxEVT_MOTION, width / 2, -1, CTool::kLeftButton);
    Mouse(wxEVT_LEFT_UP, width / 2, -1);
    EXPECT_NEAR(DegreesBetween(before, CVector3d(Camera().GetDirection())), 90.0, 0.01);
}
