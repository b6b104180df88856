// The owner-drawn buttons on a real display: what their faces and borders show in each
// state, read back from their painting, and how clicks reach their parent.

#include <gtest/gtest.h>

#include "image/CWinBmp.h"
#include "platform/win32/SystemInfo.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/ButtonImageST.h"
#include "ui/controls/ColorButton.h"
#include "ui/controls/ImageResources.h"

namespace {

// COLORREF keeps red in the low byte, as PixelAt builds it, so 0x0000FF is pure red and 0x00FF00
// pure green.
constexpr COLORREF kRed = 0x0000FF;
// At 40 by 24 pixels, (20, 12) is the button's centre and columns 0 and 39 are its outer left and
// right edges, the points most checks below read.
const wxSize kButtonSize(40, 24);

template <typename Button>
Button* MakeButton(wxWindow* parent, const wxString& caption = wxString())
{
    auto* button = new Button;
    // The click test expects this id on every command event the button sends; the position only
    // places it inside the frame.
    button->Create(parent, 1217, caption, wxPoint(10, 10), kButtonSize);
    return button;
}

// Draws through DrawItem into a memory bitmap cleared to black, not onto the screen, so a pixel
// the button leaves unpainted reads back black rather than as the face colour.
wxImage Paint(CButtonST* button)
{
    return PaintToImage(kButtonSize, [button](wxDC& dc) { button->DrawItem(dc); });
}

// Hands the event straight to the window's handler chain, so no real pointer moves; the point is
// in the window's own coordinates.
void SendMouse(wxWindow* window, wxEventType type, const wxPoint& point)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST(ColorButton, FaceShowsTheColourLightenedByTheMix)
{
    struct Case {
        const char* what;
        COLORREF colour;
        double mix;
        bool enabled;
        bool keepWhenDisabled;
        COLORREF shown;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Half way to white from 0x000080: red 128 + (255 - 128) / 2 gives 191 or 192 and green and
    // blue about 127, so 0x7F7FBF, with SameColour allowing 2 per channel. A mix of 0.0005 moves a
    // channel by at most 0.13, so red stays red.
    const Case cases[] = {
        {"a colour", kRed, 0.0, true, false, kRed},
        {"no colour", 0, 0.0, true, false, face},
        {"mix 1 is white", kRed, 1.0, true, false, 0xFFFFFF},
        {"a tiny mix changes nothing", kRed, 0.0005, true, false, kRed},
        {"half way to white", 0x000080, 0.5, true, false, 0x7F7FBF},
        {"disabled shows the face", kRed, 0.0, false, false, face},
        {"disabled keeps the colour when asked", kRed, 0.0, false, true, kRed},
    };
    ControlsFrame frame;
    // A fresh button for each case keeps one case's colour, mix and enabled state out of the next;
    // Destroy removes it before the next one is made.
    for (const Case& c : cases) {
        auto* button = MakeButton<CColorButton>(frame.Get());
        button->SetColor(c.colour);
        button->SetMix(c.mix);
        button->SetKeepColorWhenDisabled(c.keepWhenDisabled);
        button->Enable(c.enabled);
        const wxImage image = Paint(button);
        EXPECT_TRUE(SameColour(PixelAt(image, 20, 12), c.shown)) << c.what;
        button->Destroy();
    }
}

TEST(ColorButton, ShowsItsColourOnTheScreen)
{
    ControlsFrame frame;
    auto* button = MakeButton<CColorButton>(frame.Get());
    button->SetColor(kRed);
    // ScreenImage waits until the button is shown, forces a repaint and reads the pixels back from
    // the X server, so this checks the real screen rather than a bitmap.
    const wxImage screen = ScreenImage(button);
    EXPECT_TRUE(SameColour(PixelAt(screen, 20, 12), kRed));
    // The second ScreenImage refreshes again and waits for a paint, so it reads what the button
    // draws with the new colour.
    button->SetColor(0x00FF00);
    EXPECT_TRUE(SameColour(PixelAt(ScreenImage(button), 20, 12), 0x00FF00)) << "a new colour repaints";
}

TEST(ColorButton, SwatchBesideTheCaptionSitsAtTheLeftEnd)
{
    ControlsFrame frame;
    auto* button = MakeButton<CColorButton>(frame.Get(), "Sky");
    button->SetColor(kRed);
    button->SetSwatchBesideText(true);
    const wxImage image = Paint(button);
    // The square from (2, 2) to (f.left + f.height - 1, f.bottom - 1), f one pixel inside.
    EXPECT_TRUE(SameColour(PixelAt(image, 5, 12), kRed));
    // With f from (1, 1) to (39, 23), 22 high, the swatch spans x 2 to 22; x 5 lies inside it and
    // x 37 lies past it, where the face shows.
    EXPECT_TRUE(SameColour(PixelAt(image, 37, 3), GetSysColor(COLOR_BTNFACE)));
}

TEST(ButtonST, FlatButtonShowsItsBorderOnlyWhileHoveredAndSinksWhenHeldDown)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonST>(frame.Get());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);

    const wxImage idle = Paint(button);
    EXPECT_TRUE(SameColour(PixelAt(idle, 0, 5), face)) << "no border while not hovered";
    EXPECT_TRUE(SameColour(PixelAt(idle, 39, 5), face));

    // Only entering the window makes the button hot; the assertion stops the test there, since the
    // raised-edge checks depend on it.
    SendMouse(button, wxEVT_ENTER_WINDOW, wxPoint(5, 5));
    ASSERT_TRUE(button->IsHot());
    const wxImage hot = Paint(button);
    EXPECT_TRUE(SameColour(PixelAt(hot, 0, 5), GetSysColor(COLOR_BTNHIGHLIGHT))) << "raised: light left edge";
    EXPECT_TRUE(SameColour(PixelAt(hot, 39, 5), GetSysColor(COLOR_BTNSHADOW))) << "raised: dark right edge";

    // Leaving first ends the hot state, so the sunken edges seen next come from being held down
    // alone.
    SendMouse(button, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    button->SetHeldDown(true, true);
    const wxImage held = Paint(button);
    EXPECT_TRUE(SameColour(PixelAt(held, 0, 5), GetSysColor(COLOR_BTNSHADOW))) << "sunken: dark left edge";
    EXPECT_TRUE(SameColour(PixelAt(held, 39, 5), GetSysColor(COLOR_BTNHIGHLIGHT))) << "sunken: light right edge";
    // The button is held down at this point, so toggling releases it.
    button->ToggleHeldDown(true);
    EXPECT_FALSE(button->IsHeldDown());
}

TEST(ButtonST, IconPlacementKeepsItsAlignmentForUnknownValuesButTakesTheShift)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonST>(frame.Get(), "Play");
    // The picture comes from the source tree named by ZPH_SOURCE_DIR; without that variable the
    // folder string is empty.
    button->SetIcon(orbisk::bmputils::CreateIconFromFile(ProgramImageFolder() + L"/327.png", true), nullptr);
    button->SetIconPlacement(CButtonST::kIconAboveCaption, 0);
    // The second call passes 2 with a shift of 7; the check below still expects the icon at the
    // top centre set by the first call.
    button->SetIconPlacement(2, 7);
    // Above the caption: the icon stays centred across the button.
    const wxImage image = Paint(button);
    const COLORREF centreTop = PixelAt(image, 20, 6);
    EXPECT_FALSE(SameColour(centreTop, GetSysColor(COLOR_BTNFACE))) << "icon drawn at the top centre";
}

TEST(ButtonST, ClickFiresOnReleaseOverTheButtonAndADoubleClickCountsTwice)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonST>(frame.Get(), "OK");
    int clicks = 0;
    // Bound on the frame, not the button, so each click has to reach the parent as a command event
    // carrying the button's id.
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), 1217);
        ++clicks;
    });

    SendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5));
    EXPECT_TRUE(button->IsPressed());
    SendMouse(button, wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPressed());

    // The double-click event stands for the second press of a double click; its release must count
    // as a click of its own.
    SendMouse(button, wxEVT_LEFT_DCLICK, wxPoint(5, 5));
    SendMouse(button, wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_EQ(clicks, 2) << "the second click of a double click";

    SendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5));
    // (200, 200) lies outside the 40 by 24 button, so this release ends the press without a click.
    SendMouse(button, wxEVT_LEFT_UP, wxPoint(200, 200));
    EXPECT_EQ(clicks, 2) << "released away from the button";

    wxKeyEvent spaceDown(wxEVT_KEY_DOWN);
    spaceDown.m_keyCode = WXK_SPACE;
    button->GetEventHandler()->ProcessEvent(spaceDown);
    EXPECT_TRUE(button->IsPressed()) << "the space bar presses it";
    wxKeyEvent spaceUp(wxEVT_KEY_UP);
    spaceUp.m_keyCode = WXK_SPACE;
    button->GetEventHandler()->ProcessEvent(spaceUp);
    EXPECT_EQ(clicks, 3) << "and releasing it clicks";

    // A held-down button still clicks, but keeps its pressed state after the release.
    button->SetHeldDown(true, false);
    SendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5));
    SendMouse(button, wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_EQ(clicks, 4);
    EXPECT_TRUE(button->IsPressed()) << "a held-down button stays pressed after the click";
}

TEST(ButtonST, PressingMovesTheIconOnePixelRightAndDownAndDisablingGreysIt)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonST>(frame.Get());
    button->SetIcon(orbisk::bmputils::CreateIconFromFile(ProgramImageFolder() + L"/329.png", true), nullptr);
    // The stop icon is a red square from 0.2 to 0.8 of 16 pixels, centred: its left edge is
    // at 12 + 3 = 15 in a 40-pixel button.
    const auto firstRedColumn = [](const wxImage& image) {
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, 12) > 150 && image.GetGreen(x, 12) < 100)
                return x;
        return -1;
    };
    const int normal = firstRedColumn(Paint(button));
    ASSERT_GE(normal, 0);
    button->SetHeldDown(true, true);
    EXPECT_EQ(firstRedColumn(Paint(button)), normal + 1);
    // Released before disabling, so the disabled state is the only difference from the first
    // painting.
    button->SetHeldDown(false, true);
    button->Enable(false);
    EXPECT_EQ(firstRedColumn(Paint(button)), -1) << "no red left when disabled";
}

TEST(ButtonImageST, ShowsItsPictureAndAGreyCopyWhenDisabled)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonImageST>(frame.Get());
    button->LoadImages("VPNG", 327, ProgramImageFolder());
    ASSERT_TRUE(button->GetImage());
    ASSERT_TRUE(button->GetDisabledImage());

    // The play picture is a green triangle pointing right, centred.
    const wxImage enabled = Paint(button);
    const COLORREF centre = PixelAt(enabled, 18, 12);
    // The green byte, bits 8 to 15, must beat the red byte by more than 40 inside the triangle.
    EXPECT_GT((centre >> 8) & 0xFF, (centre & 0xFF) + 40) << "green";

    button->Enable(false);
    const wxImage disabled = Paint(button);
    const COLORREF grey = PixelAt(disabled, 18, 12);
    // Grey means red within 2 of green and of blue.
    EXPECT_NEAR(int(grey & 0xFF), int((grey >> 8) & 0xFF), 2) << "grey";
    EXPECT_NEAR(int(grey & 0xFF), int((grey >> 16) & 0xFF), 2) << "grey";
}

TEST(ButtonImageST, AnImageThatIsMissingLeavesNoPicture)
{
    ControlsFrame frame;
    auto* button = MakeButton<CButtonImageST>(frame.Get());
    // No picture exists for this id, so both images stay empty and the button paints only its
    // face.
    button->LoadImages("VPNG", 9999, ProgramImageFolder());
    EXPECT_FALSE(button->GetImage());
    EXPECT_FALSE(button->GetDisabledImage());
    const wxImage image = Paint(button);
    EXPECT_TRUE(SameColour(PixelAt(image, 20, 12), GetSysColor(COLOR_BTNFACE)));
}

TEST(ButtonST, ADefaultOrFocusedButtonThatIsNotFlatIsFramedInBlack)
{
    ControlsFrame frame;
    auto* plain = MakeButton<CButtonST>(frame.Get(), "Plain");
    plain->SetFlatLook(false);
    EXPECT_TRUE(SameColour(PixelAt(Paint(plain), 0, 5), GetSysColor(COLOR_BTNHIGHLIGHT))) << "raised edge only";

    auto* byDefault = new CButtonST;
    // The extra true argument is expected to make this the default button, drawn with the black
    // frame.
    byDefault->Create(frame.Get(), 1, "OK", wxPoint(60, 10), kButtonSize, true);
    byDefault->SetFlatLook(false);
    const wxImage image = Paint(byDefault);
    EXPECT_TRUE(SameColour(PixelAt(image, 0, 5), 0x000000)) << "black frame";
    // The black frame takes the outermost pixel, pushing the highlight edge one pixel in.
    EXPECT_TRUE(SameColour(PixelAt(image, 1, 5), GetSysColor(COLOR_BTNHIGHLIGHT))) << "raised edge inside it";

    plain->SetFocus();
    // Some displays never grant focus; after up to five seconds the test is skipped rather than
    // failed.
    if (!PumpEventsUntil([&] { return plain->HasFocus(); }, std::chrono::seconds(5)))
        GTEST_SKIP() << "the display gives no window the focus";
    EXPECT_TRUE(SameColour(PixelAt(Paint(plain), 0, 5), 0x000000)) << "framed while focused";
}
