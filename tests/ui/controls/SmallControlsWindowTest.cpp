// The small controls of the panels on a real display: the gradient slider's channel and thumb
// bar read back from their painting, clicks that position it, the tooltip static, the label,
// the hyperlink and the file dialog's initial folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/SystemInfo.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/FileDialogEx.h"
#include "ui/controls/GradientSliderCtrl.h"
#include "ui/controls/HyperlinkStatic.h"
#include "ui/controls/Label.h"
#include "ui/controls/StaticEx.h"
#include "ui/controls/UrlLauncher.h"

namespace {

// A COLORREF stores its colour as 0x00BBGGRR, so red sits in the low byte and blue in the high
// byte.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
const wxSize kSliderSize(140, 24);

// Every slider made here has the same place, size and 0 to 100 range. The result of Create is not
// checked.
CGradientSliderCtrl* MakeSlider(wxWindow* parent)
{
    auto* slider = new CGradientSliderCtrl;
    slider->Create(parent, 1301, wxPoint(10, 10), kSliderSize);
    slider->SetRange(0, 100);
    return slider;
}

wxImage PaintSlider(CGradientSliderCtrl* slider)
{
    // Only the slider's own DrawItem paints the image, with no background cleared first.
    return PaintToImage(kSliderSize, [slider](wxDC& dc) { slider->DrawItem(dc); });
}

// The middle of the channel, a quarter of its length in from the given end.
wxPoint ChannelPoint(CGradientSliderCtrl* slider, bool nearEnd)
{
    RECT c;
    slider->GetChannelRect(c);
    // For a channel from 10 to 110, quarter is 25, so the points are x 35 and x 85 on the
    // channel's vertical middle.
    const int quarter = (c.right - c.left) / 4;
    return wxPoint(nearEnd ? c.right - quarter : c.left + quarter, (c.top + c.bottom) / 2);
}

// Records what the launcher was asked to open, and puts the previous launcher back.
class LaunchRecorder {
public:
    // SetUrlLauncher returns the launcher it replaces. That launcher is kept so the destructor can
    // put it back, and copying is deleted so it is restored only once.
    LaunchRecorder()
        : m_previous(SetUrlLauncher([this](const CString& url) {
              urls.emplace_back(url.GetString());
              // Reports success without opening anything.
              return true;
          }))
    {}
    ~LaunchRecorder() { SetUrlLauncher(std::move(m_previous)); }
    LaunchRecorder(const LaunchRecorder&) = delete;
    LaunchRecorder& operator=(const LaunchRecorder&) = delete;

    std::vector<std::wstring> urls;

private:
    UrlLauncher m_previous;
};

void SendMouse(wxWindow* window, wxEventType type, const wxPoint& point, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetLeftDown(leftDown);
    event.SetEventObject(window);
    // The event goes straight to the window's handler and is handled before this returns, so the
    // tests can check results at once.
    window->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST(GradientSlider, BlackToRedOverAHundredPixelsIsAHundredAndOneBands)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    const wxImage image = PaintToImage(wxSize(110, 6), [slider](wxDC& dc) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        CDC cdc(dc);
        slider->FillGradient(cdc, RECT{0, 0, 100, 4}, kBlack, kRed, true);
    });
    // One band per pixel, the last one just past the rectangle's right edge.
    for (int x = 0; x <= 100; ++x) {
        // The expected red of band x is x * 2.55 cut to a whole number: x 0 gives 0 (black) and x
        // 100 gives 255. A COLORREF with only the low byte set is that shade of red.
        const int red = static_cast<int>(static_cast<float>(x) * (255.0f / 100.0f));
        EXPECT_EQ(PixelAt(image, x, 2), static_cast<COLORREF>(red)) << "band " << x;
        if (x > 0) {
            // Each step of 2.55 is more than one unit, so no two neighbouring bands share a value.
            EXPECT_NE(PixelAt(image, x, 2), PixelAt(image, x - 1, 2)) << "band " << x;
        }
    }
    // Pixel 101 is still the white background, so the 101 bands take exactly x 0 to 100.
    EXPECT_EQ(PixelAt(image, 101, 2), kWhite);
}

TEST(GradientSlider, ChannelShowsTheColoursOrAFlatFace)
{
    struct Case {
        const char* what;
        bool enabled;
        COLORREF start, end;
        std::vector<COLORREF> stops;
        COLORREF nearStart, nearEnd;
    };
    // The button face comes from the system, so the expected colour follows the current theme.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Case cases[] = {
        {"equal colours without stops are flat", true, kGreen, kGreen, {}, kGreen, kGreen},
        {"a disabled slider shows the button face", false, kRed, kBlue, {}, face, face},
        {"one stop fills flat", true, kWhite, kWhite, {kGreen}, kGreen, kGreen},
        {"stops run from the first to the last", true, kWhite, kWhite, {kRed, kRed, kBlue, kBlue}, kRed, kBlue},
    };
    ControlsFrame frame;
    for (const Case& c : cases) {
        CGradientSliderCtrl* slider = MakeSlider(frame.Get());
        slider->SetStartColor(c.start);
        slider->SetEndColor(c.end);
        // When stops are given they replace the start and end colours: one stop fills flat, and
        // several stops run from the first to the last.
        slider->SetGradientStops(c.stops);
        slider->SetPos(50);
        slider->Enable(c.enabled);
        const wxImage image = PaintSlider(slider);
        const wxPoint nearStart = ChannelPoint(slider, false);
        const wxPoint nearEnd = ChannelPoint(slider, true);
        // The samples are moved 12 pixels further toward each end, away from the thumb, which sits
        // mid-channel at position 50.
        EXPECT_TRUE(SameColour(PixelAt(image, nearStart.x - 12, nearStart.y), c.nearStart)) << c.what;
        EXPECT_TRUE(SameColour(PixelAt(image, nearEnd.x + 12, nearEnd.y), c.nearEnd)) << c.what;
        // Each case makes its own slider and destroys it, so the sliders do not pile up in the
        // shared frame.
        slider->Destroy();
    }
}

TEST(GradientSlider, TwoColoursRunFromTheLowEndToTheHighEnd)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    slider->SetStartColor(kBlack);
    slider->SetEndColor(kRed);
    slider->SetPos(50);
    const wxImage image = PaintSlider(slider);
    const wxPoint low = ChannelPoint(slider, false);
    const wxPoint high = ChannelPoint(slider, true);
    // The high-end sample must be more than 100 units redder than the low-end one. Blue stays 0
    // because neither black nor red has any blue.
    EXPECT_LT(image.GetRed(low.x, low.y) + 100, image.GetRed(high.x, high.y));
    EXPECT_EQ(image.GetBlue(high.x, high.y), 0);
}

TEST(GradientSlider, ThumbBarSitsOnTheSideOfTheHalfTheValueIsIn)
{
    struct Case {
        int position;
        bool right;
    };
    // Range 0 to 10: the upper half starts at (10 - 0 + 1) / 2 = 5.
    const Case cases[] = {{5, true}, {4, false}, {10, true}, {0, false}};
    ControlsFrame frame;
    for (const Case& c : cases) {
        CGradientSliderCtrl* slider = MakeSlider(frame.Get());
        slider->SetRange(0, 10);
        slider->SetStartColor(kRed);
        slider->SetEndColor(kRed);
        slider->SetThumbBarWidth(5);
        slider->SetPos(c.position);
        RECT t;
        // The thumb rectangle comes from position c.position. The samples at t.right - 3 and
        // t.left + 2 fall on opposite sides of it.
        slider->GetThumbRect(t);
        RECT channel;
        slider->GetChannelRect(channel);
        const int y = (channel.top + channel.bottom) / 2;
        const wxImage image = PaintSlider(slider);
        // Start and end are both red, so any channel pixel is red whatever the position, and a
        // face-coloured pixel can only come from the bar.
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The bar covers the channel on its side; the other side shows the red channel.
        EXPECT_TRUE(SameColour(PixelAt(image, t.right - 3, y), c.right ? face : kRed)) << c.position;
        EXPECT_TRUE(SameColour(PixelAt(image, t.left + 2, y), c.right ? kRed : face)) << c.position;
        slider->Destroy();
    }
}

TEST(GradientSlider, AClickOnTheFarRightSetsTheMaximumAndTellsTheParent)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    // The test waits until the slider is on screen before sending mouse input.
    ASSERT_TRUE(PumpEventsUntil([slider] { return slider->IsShownOnScreen(); }));
    std::vector<wxEventType> heard;
    std::vector<int> positions;
    frame->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent& event) {
        heard.push_back(event.GetEventType());
        positions.push_back(event.GetPosition());
        EXPECT_EQ(event.GetOrientation(), wxHORIZONTAL);
        EXPECT_EQ(event.GetEventObject(), slider);
    });
    // x 139 is the slider's last pixel, so the click gives the maximum of 100 and exactly one
    // SCROLL_CHANGED to the frame.
    SendMouse(slider, wxEVT_LEFT_DOWN, wxPoint(kSliderSize.x - 1, 10), true);
    EXPECT_EQ(slider->GetPos(), 100);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], 100);

    // The thumb follows the mouse until the button comes up.
    RECT c;
    slider->GetChannelRect(c);
    // Moving to half a thumb length past the channel start puts the thumb's centre at the start,
    // which is position 0.
    SendMouse(slider, wxEVT_MOTION, wxPoint(c.left + CGradientSliderCtrl::kThumbLength / 2, 10), true);
    EXPECT_EQ(slider->GetPos(), 0);
    SendMouse(slider, wxEVT_LEFT_UP, wxPoint(c.left, 10), false);
    // The drag and the release together add exactly one more notification, and the release ends
    // the mouse capture.
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_FALSE(slider->HasCapture());
}

TEST(StaticExTooltip, AnEmptyTextKeepsTheTooltipButSwitchesItOff)
{
    ControlsFrame frame;
    auto* text = new StaticEx;
    ASSERT_TRUE(text->Create(frame.Get(), wxID_ANY, "Credits"));
    // A StaticEx has no tooltip until tooltip text is set.
    EXPECT_FALSE(text->HasTooltip());

    text->SetTooltipText(L"Who made it");
    EXPECT_TRUE(text->HasTooltip());
    EXPECT_TRUE(text->IsTooltipActive());
    EXPECT_EQ(text->GetToolTipText(), "Who made it");

    // Setting empty text keeps the tooltip but makes it inactive.
    text->SetTooltipText(L"");
    EXPECT_TRUE(text->HasTooltip());
    EXPECT_FALSE(text->IsTooltipActive());
}

TEST(Label, GradientBackgroundRunsLeftToRight)
{
    ControlsFrame frame;
    auto* label = new CLabel;
    const wxSize size(200, 20);
    ASSERT_TRUE(label->Create(frame.Get(), wxID_ANY, "", wxPoint(0, 0), size));
    label->SetBackground(kBlue, kRed, true);
    const wxImage image = PaintToImage(size, [label](wxDC& dc) { label->DrawItem(dc); });
    // The leftmost column is exactly the start colour. The last column is only required to be
    // close to red, and the middle column must hold plenty of both colours.
    EXPECT_TRUE(SameColour(PixelAt(image, 0, 10), kBlue));
    EXPECT_GT(image.GetRed(199, 10), 240);
    EXPECT_LT(image.GetBlue(199, 10), 15);
    EXPECT_GT(image.GetRed(100, 10), 100);
    EXPECT_GT(image.GetBlue(100, 10), 100);
}

TEST(Label, FontSettersChangeTheLogicalFont)
{
    ControlsFrame frame;
    auto* label = new CLabel;
    ASSERT_TRUE(label->Create(frame.Get(), wxID_ANY, "Bold caption"));
    // Each setter returns the label, so the calls can be chained.
    label->SetBold(true).SetItalic(true).SetUnderline(true).SetFaceName(L"DejaVu Sans").SetTextAngle(90);
    const LabelLogFont& font = label->GetLogFont();
    // A bold weight is 700 and a normal one 400. The 90-degree angle is stored in tenths of a
    // degree, as 900, for both escapement and orientation.
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.italic);
    EXPECT_TRUE(font.underline);
    EXPECT_EQ(font.faceName, L"DejaVu Sans");
    EXPECT_EQ(font.escapement, 900);
    EXPECT_EQ(font.orientation, 900);
    label->SetPointSize(12);
    // The point size is stored as a negative height, so 12 points must give a value below -10.
    EXPECT_LT(label->GetLogFont().height, -10);
    label->SetBold(false);
    EXPECT_EQ(label->GetLogFont().weight, 400);
}

TEST(Label, BlinkingTextVanishesInTheOffPhase)
{
    ControlsFrame frame;
    auto* label = new CLabel;
    const wxSize size(120, 24);
    ASSERT_TRUE(label->Create(frame.Get(), wxID_ANY, "WARNING", wxPoint(0, 0), size));
    label->SetBackground(kWhite).SetForeground(kBlack).BlinkText(true);
    EXPECT_TRUE(label->IsBlinking());
    const auto darkPixels = [label, size] {
        const wxImage image = PaintToImage(size, [label](wxDC& dc) { label->DrawItem(dc); });
        int dark = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                dark += image.GetRed(x, y) < 128 ? 1 : 0;
        return dark;
    };
    // Blinking starts in the off phase, so there is no dark text on the white background. One
    // timer tick brings the text back.
    EXPECT_EQ(darkPixels(), 0);
    label->OnBlinkTimer();
    EXPECT_GT(darkPixels(), 0);
    label->BlinkText(false);
    EXPECT_FALSE(label->IsBlinking());
    // Stopping the blink also resets the blink kind to kBlinkNone.
    EXPECT_EQ(label->GetBlinkKind(), CLabel::kBlinkNone);
}

TEST(Label, AClickOpensTheLinkOrTellsTheParent)
{
    struct Case {
        const char* what;
        bool mail;
        const wchar_t* link;
        const wchar_t* fallback;
        const wchar_t* expected;
    };
    // A click opens the explicit link if one is set, else the fallback, else the caption text
    // itself; a mail link puts a mailto: prefix on the caption.
    const Case cases[] = {
        {"the link", false, L"https://example.org/zephyron", L"", L"https://example.org/zephyron"},
        {"the fallback without a link", false, L"", L"https://example.org/help", L"https://example.org/help"},
        {"the text without either", false, L"", L"", L"www.example.org"},
        {"a mail link", true, L"", L"", L"mailto:www.example.org"},
    };
    ControlsFrame frame;
    for (const Case& c : cases) {
        // The recorder is made inside the loop, so each case starts with an empty list and the
        // previous launcher is put back after each case.
        LaunchRecorder launches;
        auto* label = new CLabel;
        ASSERT_TRUE(label->Create(frame.Get(), wxID_ANY, "www.example.org"));
        if (c.mail)
            label->SetMailtoLink(true);
        else
            label->SetUrlLink(true, c.link).SetLinkFallback(c.fallback);
        SendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2), true);
        EXPECT_EQ(launches.urls, std::vector<std::wstring>{c.expected}) << c.what;
        label->Destroy();
    }

    LaunchRecorder launches;
    auto* label = new CLabel;
    ASSERT_TRUE(label->Create(frame.Get(), 1402, "www.example.org"));
    label->SetUrlLink(true, L"https://example.org", true);
    int code = 0;
    frame->Bind(EVT_LABEL_NOTIFY, [&code](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), 1402);
        code = event.GetInt();
    });
    SendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2), true);
    EXPECT_EQ(code, CLabel::kNotifyCode);
    EXPECT_TRUE(launches.urls.empty());
}

TEST(HyperlinkStatic, AClickOnTheCaptionOpensTheTarget)
{
    ControlsFrame frame;
    LaunchRecorder launches;
    auto* link = new CHyperlinkStatic;
    ASSERT_TRUE(link->Create(frame.Get(), wxID_ANY, "zephyron.example", wxPoint(10, 10), wxSize(300, 24)));
    link->SetTarget(L"https://zephyron.example/");

    // x 290 is past the end of the caption text, so this click opens nothing; only a click on the
    // caption does.
    SendMouse(link, wxEVT_LEFT_DOWN, wxPoint(290, 5), true);
    EXPECT_TRUE(launches.urls.empty());
    SendMouse(link, wxEVT_LEFT_DOWN, wxPoint(3, 5), true);
    EXPECT_EQ(launches.urls, std::vector<std::wstring>{L"https://zephyron.example/"});

    // The caption is blue.
    const wxImage image = PaintToImage(wxSize(300, 24), [link](wxDC& dc) { link->DrawItem(dc); });
    bool blue = false;
    // Searches the first 100 columns for a strongly blue pixel, where the caption text is drawn.
    for (int y = 0; y < 24 && !blue; ++y)
        for (int x = 0; x < 100 && !blue; ++x)
            blue = image.GetBlue(x, y) > 200 && image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60;
    EXPECT_TRUE(blue);
}

TEST(FileDialogEx, TheInitialNameGivesTheFolderAndTheFileName)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* folder;
        const wchar_t* dialogFolder;
        const wchar_t* file;
    };
    // The initial folder uses backslashes and the dialog folder uses forward slashes; both end
    // with a separator. A bare name gives no folder, and a name ending in a separator gives no
    // file name.
    const Case cases[] = {
        {L"/home/ann/models/house.zph", L"\\home\\ann\\models\\", L"/home/ann/models/", L"house.zph"},
        {L"\\srv\\share\\barn.zph", L"\\srv\\share\\", L"/srv/share/", L"barn.zph"},
        {L"house.zph", L"", L"", L"house.zph"},
        {L"/home/ann/", L"\\home\\ann\\", L"/home/ann/", L""},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        const CFileDialogEx dialog(true, L"zph", c.name, CFileDialogEx::kFlagFileMustExist,
                                   L"Zephyron Model (*.zph)|*.zph||");
        EXPECT_EQ(std::wstring(dialog.GetInitialDir().GetString()), c.folder) << c.name;
        EXPECT_EQ(std::wstring(dialog.GetDialogFolder().GetString()), c.dialogFolder) << c.name;
        EXPECT_EQ(std::wstring(dialog.GetFileName().GetString()), c.file) << c.name;
        // The trailing "||" of the filter is dropped from the wildcard.
        EXPECT_EQ(std::wstring(dialog.GetWildcard().GetString()), L"Zephyron Model (*.zph)|*.zph");
    }
}

TEST(FileDialogEx, ANameLongerThanTheBufferIsCut)
{
    const std::wstring name = L"/models/" + std::wstring(300, L'a');
    const CFileDialogEx dialog(true, nullptr, name.c_str());
    // The 300-character file name is cut to kMaxFileName characters.
    EXPECT_EQ(dialog.GetFileName().GetLength(), CFileDialogEx::kMaxFileName);
}

TEST(GradientSlider, AGradientOverNoLengthFillsFlatWithoutDividing)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    const wxImage image = PaintToImage(wxSize(10, 10), [slider](wxDC& dc) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        CDC cdc(dc);
        // A rectangle with zero width drawn horizontally, and one with zero height drawn
        // vertically: both leave their pixels white instead of dividing by a zero length.
        slider->FillGradient(cdc, RECT{2, 2, 2, 8}, kBlack, kRed, true);
        slider->FillGradient(cdc, RECT{4, 2, 8, 2}, kBlack, kRed, false);
    });
    EXPECT_EQ(PixelAt(image, 2, 4), kWhite);
    EXPECT_EQ(PixelAt(image, 5, 2), kWhite);
}

TEST(GradientSlider, ClicksPositionAlongEitherDirection)
{
    ControlsFrame frame;
    auto* vertical = new CGradientSliderCtrl;
    // The last argument to Create makes the slider vertical, and its channel is then taller than
    // it is wide.
    ASSERT_TRUE(vertical->Create(frame.Get(), wxID_ANY, wxPoint(10, 40), wxSize(24, 140), true));
    vertical->SetRange(0, 100);
    RECT c;
    vertical->GetChannelRect(c);
    EXPECT_GT(c.bottom - c.top, c.right - c.left);
    // On a vertical slider the minimum is at the top and the maximum at the bottom. The midpoint
    // only has to land within 1 of 50, which allows for rounding.
    vertical->ClickAt(10, c.bottom);
    EXPECT_EQ(vertical->GetPos(), 100);
    vertical->ClickAt(10, c.top);
    EXPECT_EQ(vertical->GetPos(), 0);
    vertical->ClickAt(10, (c.top + c.bottom) / 2);
    EXPECT_NEAR(vertical->GetPos(), 50, 1);

    // A slider too short for its thumb to travel stays at its minimum.
    auto* stub = new CGradientSliderCtrl;
    // At 12 pixels wide, the thumb has no room to travel, so any click keeps the minimum of 10.
    ASSERT_TRUE(stub->Create(frame.Get(), wxID_ANY, wxPoint(40, 40), wxSize(12, 24)));
    stub->SetRange(10, 20);
    stub->ClickAt(11, 10);
    EXPECT_EQ(stub->GetPos(), 10);
}

TEST(GradientSlider, CompactLayoutPutsThumbAndChannelAtTheTop)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    slider->SetCompactLayout(true);
    RECT channel;
    slider->GetChannelRect(channel);
    RECT thumb;
    slider->GetThumbRect(thumb);
    // These are the channel and thumb edges (2 to 11 and 2 to 14) that the label layout arithmetic
    // is tested with.
    EXPECT_EQ(channel.top, 2);
    EXPECT_EQ(channel.bottom, 11);
    EXPECT_EQ(thumb.top, 2);
    EXPECT_EQ(thumb.bottom, 14);
}

TEST(GradientSlider, TheBaseLabelIsARunningNumber)
{
    ControlsFrame frame;
    CGradientSliderCtrl* slider = MakeSlider(frame.Get());
    const int first = std::stoi(slider->GetLabelText().GetString());
    // Each call returns the next number, so two calls in a row differ by exactly one.
    EXPECT_EQ(std::stoi(slider->GetLabelText().GetString()), first + 1);
}

TEST(HyperlinkStatic, TheHandShowsOnlyOverTheCaption)
{
    ControlsFrame frame;
    auto* link = new CHyperlinkStatic;
    ASSERT_TRUE(link->Create(frame.Get(), wxID_ANY, "zephyron.example", wxPoint(10, 10), wxSize(300, 24)));
    const auto cursorAt = [link](wxPoint point) {
        SendMouse(link, wxEVT_MOTION, point, false);
        return link->GetCursor();
    };
    // The first move only starts watching.
    const wxCursor untouched = cursorAt(wxPoint(3, 5));
    const wxCursor overText = cursorAt(wxPoint(3, 5));
    const wxCursor beside = cursorAt(wxPoint(290, 5));
    EXPECT_TRUE(overText.IsOk());
    EXPECT_FALSE(overText.IsSameAs(untouched));
    EXPECT_FALSE(overText.IsSameAs(beside));
    // Another point on the caption gives the same cursor, while a point beside the caption gives a
    // different one.
    EXPECT_TRUE(cursorAt(wxPoint(4, 6)).IsSameAs(overText));
}

TEST(StaticExColours, SetColoursShowAndZeroMeansTheSystemsOwn)
{
    ControlsFrame frame;
    auto* text = new StaticEx;
    ASSERT_TRUE(text->Create(frame.Get(), wxID_ANY, "Credits"));
    text->SetTextColor(kRed);
    text->SetBackgroundColor(kGreen);
    // COLORREF values set through the setters read back as the matching wxColour, with red in the
    // low byte converted to (255, 0, 0).
    EXPECT_EQ(text->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(text->GetBackgroundColour(), wxColour(0, 255, 0));
    text->SetBackgroundColor(0);
    // After writing 0, the background is no longer the green set before; the test checks only
    // that.
    EXPECT_NE(text->GetBackgroundColour(), wxColour(0, 255, 0));
}

TEST(Label, RaisedTextAddsAShiftedCopyInTheRaisedColour)
{
    ControlsFrame frame;
    const wxSize size(120, 24);
    const auto pixelsOf = [&frame, size](bool raised, COLORREF colour) {
        auto* label = new CLabel;
        label->Create(frame.Get(), wxID_ANY, "RAISED", wxPoint(0, 0), size);
        // A black background, blue text and a red raised copy: the red and blue counts below tell
        // the two apart.
        label->SetBackground(kBlack).SetForeground(kBlue).SetRaisedTextColor(kRed).SetRaisedText(raised, true);
        const wxImage image = PaintToImage(size, [label](wxDC& dc) { label->DrawItem(dc); });
        int count = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                count += SameColour(PixelAt(image, x, y), colour) ? 1 : 0;
        label->Destroy();
        return count;
    };
    // Without raised text no red pixels appear. With it, both the red copy and the blue text show.
    EXPECT_EQ(pixelsOf(false, kRed), 0);
    EXPECT_GT(pixelsOf(true, kRed), 0);
    EXPECT_GT(pixelsOf(true, kBlue), 0);
}
