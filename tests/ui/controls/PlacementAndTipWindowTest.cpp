// The window placement kept in the profile and the title tip, on a real display.

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include "platform/mfc/String.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/SystemInfo.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/TipText.h"
#include "ui/controls/TitleTip.h"
#include "ui/controls/WindowPlacement.h"

namespace {

// A profile of its own under a scratch configuration folder.
class Placement : public ::testing::Test {
protected:
    // Every profile read and write in these tests goes under this key of the fixture's own
    // CWinApp.
    Placement() { m_app.SetRegistryKey(L"Quenta"); }

    // Writes a placement with the given show state and normal rectangle to the MainFrame section,
    // so a later Restore has something to read.
    CWindowPlacement Stored(UINT showCmd, RECT normal)
    {
        CWindowPlacement placement;
        placement.showCmd = showCmd;
        placement.rcNormalPosition = normal;
        placement.ptMaxPosition = {-1, -1};
        placement.SaveToProfile(L"MainFrame");
        return placement;
    }

    // Members are built in this order: the scratch folder, then XDG_CONFIG_HOME pointed at it,
    // then the app, so the profile lands in the folder; they are undone in reverse.
    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    CWinApp m_app{L"PlacementTest"};
};

}  // namespace

// Ten stored values: flags, showCmd, two points of two coordinates each, and the four sides of the
// normal rectangle.
TEST_F(Placement, TenValuesRoundTripThroughTheProfile)
{
    CWindowPlacement saved;
    saved.showCmd = SW_SHOWMAXIMIZED;
    saved.flags = 2;
    saved.ptMinPosition = {-32000, -32000};
    saved.ptMaxPosition = {-8, -8};
    saved.rcNormalPosition = {10, 20, 650, 500};
    saved.SaveToProfile(L"MainFrame");
    // Each value has its own profile entry under a "wp." name, read here directly through the app.
    EXPECT_EQ(m_app.GetProfileInt(L"MainFrame", L"wp.right", 0), 650);
    EXPECT_EQ(m_app.GetProfileInt(L"MainFrame", L"wp.ptMinPosition.x", 0), -32000);

    CWindowPlacement loaded;
    loaded.LoadFromProfile(L"MainFrame");
    // Loading sets length to 44, the byte size of three UINT fields, two POINTs and one RECT: 12 +
    // 16 + 16.
    EXPECT_EQ(loaded.length, 44u);
    EXPECT_EQ(loaded.showCmd, saved.showCmd);
    EXPECT_EQ(loaded.flags, saved.flags);
    EXPECT_EQ(loaded.ptMinPosition.x, -32000);
    EXPECT_EQ(loaded.ptMaxPosition.y, -8);
    EXPECT_EQ(loaded.rcNormalPosition.left, 10);
    EXPECT_EQ(loaded.rcNormalPosition.top, 20);
    EXPECT_EQ(loaded.rcNormalPosition.right, 650);
    EXPECT_EQ(loaded.rcNormalPosition.bottom, 500);

    // Missing values keep the fields' current ones.
    CWindowPlacement defaults;
    defaults.rcNormalPosition = {1, 2, 3, 4};
    defaults.LoadFromProfile(L"NoSuchSection");
    EXPECT_EQ(defaults.rcNormalPosition.bottom, 4);
}

TEST_F(Placement, RestoreShowsTheWindowNormalOrMaximisedWhereItWasSaved)
{
    struct Case {
        const char* what;
        UINT saved;
        UINT restored;
    };
    const Case cases[] = {
        {"saved normal", SW_SHOWNORMAL, SW_SHOWNORMAL},
        {"saved minimised comes back normal", SW_SHOWMINIMIZED, SW_SHOWNORMAL},
        {"saved maximised stays maximised", SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
    };
    ControlsFrame frame;
    for (const Case& c : cases) {
        // Each case overwrites the same section before a fresh placement reads it back.
        Stored(c.saved, {40, 30, 540, 430});
        CWindowPlacement placement;
        EXPECT_TRUE(placement.Restore(L"MainFrame", *frame.Get())) << c.what;
        EXPECT_EQ(placement.showCmd, c.restored) << c.what;
        EXPECT_FALSE(frame->IsIconized()) << c.what;
        // Unmaximising after each case lets the next start from a normal frame and leaves the last
        // one normal for the size check.
        frame->Maximize(false);
    }
    // The rectangle {40, 30, 540, 430} is 500 by 400; the wait gives the window manager up to five
    // seconds to apply it.
    PumpEventsUntil([&] { return frame->GetSize() == wxSize(500, 400); }, std::chrono::seconds(5));
    EXPECT_EQ(frame->GetSize(), wxSize(500, 400));
}

TEST_F(Placement, AWindowSavedOffTheScreenIsNotPutThere)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    ControlsFrame frame;
    frame->SetSize(10, 10, 300, 200);
    // The stored rectangle starts 100 pixels past the screen's right edge and is 600 wide and 400
    // high.
    Stored(SW_SHOWNORMAL, {width + 100, 50, width + 700, 450});
    CWindowPlacement placement;
    // Restore refuses this rectangle and returns false, so the frame keeps the 300 by 200 set
    // above.
    EXPECT_FALSE(placement.Restore(L"MainFrame", *frame.Get()));
    EXPECT_EQ(frame->GetSize(), wxSize(300, 200)) << "nothing applied";

    // Where a frame about to be made from it should start instead: pulled back on screen.
    const RECT visible = placement.GetVisibleNormalRect();
    // Pulled back by shifting: the right edge lands on the screen width while the 600-pixel width
    // and the top of 50 stay.
    EXPECT_EQ(visible.right, width);
    EXPECT_EQ(visible.right - visible.left, 600);
    EXPECT_EQ(visible.top, 50);

    // Larger than the screen: cut to it.
    placement.rcNormalPosition = {-5000, -5000, -5000 + 2 * width, -5000 + 2 * height};
    const RECT cut = placement.GetVisibleNormalRect();
    // A rectangle twice the screen in each direction is cut to the screen itself, from (0, 0) to
    // (width, height).
    EXPECT_EQ(cut.left, 0);
    EXPECT_EQ(cut.top, 0);
    EXPECT_EQ(cut.right, width);
    EXPECT_EQ(cut.bottom, height);

    // Values no window could have, as a damaged profile may hold them.
    placement.rcNormalPosition = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // These sides are as far apart as an int allows, yet the result is exactly one screen wide and
    // high.
    const RECT whole = placement.GetVisibleNormalRect();
    EXPECT_EQ(whole.right - whole.left, width);
    EXPECT_EQ(whole.bottom - whole.top, height);
    Stored(SW_SHOWNORMAL, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    EXPECT_TRUE(placement.Restore(L"MainFrame", *frame.Get()));

    // Partly on screen is on screen.
    placement.rcNormalPosition = {width - 10, 0, width + 500, 300};
    // Ten pixels of the rectangle lie on the screen, which is enough.
    EXPECT_TRUE(placement.IsNormalRectOnScreen());
}

TEST_F(Placement, SaveTakesTheWindowsRectangle)
{
    ControlsFrame frame;
    frame->SetSize(25, 35, 420, 310);
    // Waits for the window manager to apply the size before Save reads it.
    PumpEventsUntil([&] { return frame->GetSize() == wxSize(420, 310); }, std::chrono::seconds(5));
    CWindowPlacement placement;
    placement.Save(L"MainFrame", *frame.Get());
    // Save reads the frame itself: shown normally, with right minus left and bottom minus top
    // giving 420 by 310.
    EXPECT_EQ(m_app.GetProfileInt(L"MainFrame", L"wp.showCmd", 0), int(SW_SHOWNORMAL));
    EXPECT_EQ(m_app.GetProfileInt(L"MainFrame", L"wp.right", 0) - m_app.GetProfileInt(L"MainFrame", L"wp.left", 0),
              420);
    EXPECT_EQ(m_app.GetProfileInt(L"MainFrame", L"wp.bottom", 0) - m_app.GetProfileInt(L"MainFrame", L"wp.top", 0),
              310);
}

TEST(TitleTip, TextSplitsIntoLinesAtLineFeeds)
{
    struct Case {
        const wchar_t* text;
        size_t lines;
    };
    // A trailing line feed adds no line, so "one\n" and "\n" give one and "" gives none; an empty
    // line between two others is kept.
    const Case cases[] = {
        {L"", 0}, {L"one", 1}, {L"one\ntwo\nthree", 3}, {L"one\n", 1}, {L"one\n\nthree", 3}, {L"\n", 1},
    };
    for (const Case& c : cases) {
        CTitleTip tip;
        tip.SetText(CString(c.text));
        EXPECT_EQ(tip.GetLines().size(), c.lines) << c.text;
    }
}

TEST(TitleTip, GeometryFollowsTheTextAndStaysOnTheScreen)
{
    const wxSize screen(1280, 1024);
    const int w = 60;
    const int h = 13;
    // Three lines are three line heights and four pixels of frame tall.
    RECT r = CTitleTip::CalcWindowRect({100, 100}, w, h, 3, 2, {0, 0}, screen);
    EXPECT_EQ(r.bottom - r.top, 3 * h + 4);
    EXPECT_EQ(r.right - r.left, w + 2 * 2 + 2);
    EXPECT_EQ(r.left, 100);

    // Asked for 10 pixels from the right edge with an offset of (5, 0): the request already
    // holds the offset, and the tip's right edge lands 5 pixels left of the point.
    const int x = screen.x - 10;
    // Here x is 1270 and the request 1275; a 66-wide tip starting there would pass 1280, and the
    // expected right edge is 1265.
    r = CTitleTip::CalcWindowRect({x + 5, 100}, w, h, 1, 2, {5, 0}, screen);
    EXPECT_EQ(r.right, x - 5);

    // Near the bottom: moved up above the point.
    r = CTitleTip::CalcWindowRect({100, screen.y - 5}, w, h, 2, 2, {0, 0}, screen);
    // Two lines are 2 * 13 + 4 = 30 high; starting at 1019 they would pass 1024, so the bottom is
    // expected at 1019 and the top at 989.
    EXPECT_EQ(r.bottom, screen.y - 5);
}

TEST(TitleTip, ShowsBesideTheOwnerAndHidesOnAKeyAMoveOrItsTimer)
{
    ControlsFrame frame;
    auto* owner = new wxWindow(frame.Get(), wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    owner->SetFocus();
    // The tip shows only while its owner holds focus, as the last test checks; without focus this
    // test is skipped.
    if (!PumpEventsUntil([&] { return wxWindow::FindFocus() == owner; }, std::chrono::seconds(5)))
        GTEST_SKIP() << "the display gives no window the focus";

    CTitleTip tip;
    // 5000 is the hide delay before any setter runs.
    EXPECT_EQ(tip.GetHideDelay(), 5000);
    ASSERT_TRUE(tip.Create(owner));
    tip.SetText(CString(L"Eye height\n1.70 m\nfrom the ground"));
    tip.SetOffset(5, 0);
    const int x = GetSystemMetrics(SM_CXSCREEN) - 10;
    tip.ShowAt(wxPoint(x, 200));
    ASSERT_TRUE(tip.IsShown());
    EXPECT_TRUE(tip.IsActive()) << "the hide timer runs";
    const wxRect shown = tip.GetRect();
    // wxRect's right is the last pixel inside, so one is added to compare with the RECT-style edge
    // x - 5.
    EXPECT_EQ(shown.GetRight() + 1, x - 5);
    // The line height comes from the real font, so it is recovered from the shown height: three
    // lines plus four pixels.
    const int lineHeight = (shown.height - 4) / 3;
    EXPECT_EQ(shown.height, 3 * lineHeight + 4);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    // A key relayed to the tip hides it and clears its text.
    tip.RelayEvent(key);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_TRUE(tip.GetText().IsEmpty()) << "the text goes with it";

    tip.SetText(CString(L"again"));
    tip.ShowAt(wxPoint(50, 50));
    ASSERT_TRUE(tip.IsShown());
    wxMouseEvent move(wxEVT_MOTION);
    // Moves are measured from the cursor's current position; with no tolerance three pixels hides
    // the tip.
    move.SetPosition(wxGetMousePosition() + wxPoint(3, 0));
    tip.RelayEvent(move);
    EXPECT_FALSE(tip.IsShown()) << "with tolerance 0 any move hides it";

    // Within the tolerance the tip stays; beyond it, it goes.
    tip.SetText(CString(L"tolerant"));
    tip.SetHoverTolerance(10);
    tip.ShowAt(wxPoint(50, 50));
    ASSERT_TRUE(tip.IsShown());
    // Three pixels each way lies within the tolerance of 10; twenty to the right does not.
    move.SetPosition(wxGetMousePosition() + wxPoint(3, -3));
    tip.RelayEvent(move);
    EXPECT_TRUE(tip.IsShown()) << "3 pixels away";
    move.SetPosition(wxGetMousePosition() + wxPoint(20, 0));
    tip.RelayEvent(move);
    EXPECT_FALSE(tip.IsShown()) << "20 pixels away";
    // Set back to 0 so the remaining cases behave as before.
    tip.SetHoverTolerance(0);

    // A click anywhere hides it.
    tip.SetText(CString(L"clicked"));
    tip.ShowAt(wxPoint(50, 50));
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    tip.RelayEvent(click);
    EXPECT_FALSE(tip.IsShown());

    tip.SetText(CString(L"painted"));
    tip.SetTextColor(0x0000FF);
    tip.ShowAt(wxPoint(50, 50));
    ASSERT_TRUE(tip.IsShown());
    // Paints the shown tip into a memory bitmap of its client size, where (0, 0) is expected to
    // show the background.
    const wxImage painted = PaintToImage(tip.GetClientSize(), [&](wxDC& dc) { tip.Paint(dc); });
    EXPECT_TRUE(SameColour(PixelAt(painted, 0, 0), GetSysColor(COLOR_INFOBK))) << "the tips' background";
    // A pixel with red over 180 and green under 80 counts as text in the red set above.
    bool redText = false;
    for (int y = 0; y < painted.GetHeight(); ++y)
        for (int x = 0; x < painted.GetWidth(); ++x)
            redText = redText || (painted.GetRed(x, y) > 180 && painted.GetGreen(x, y) < 80);
    EXPECT_TRUE(redText) << "the text in its own colour";
    // Hide(true) clears the text, unlike Hide(false) at the end.
    tip.Hide(true);

    tip.SetText(CString(L"timed"));
    // A 50 ms hide delay lets the timer hide the tip well within the five-second wait, after which
    // no timer runs.
    tip.SetHideDelay(50);
    tip.ShowAt(wxPoint(50, 50));
    ASSERT_TRUE(tip.IsShown());
    EXPECT_TRUE(PumpEventsUntil([&] { return !tip.IsShown(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(tip.IsActive());

    // Asked with a delay: nothing at first, then shown while the cursor has not moved.
    tip.SetText(CString(L"later"));
    tip.SetHideDelay(5000);
    // With a show delay, ShowAt only starts the show timer; the tip appears once it fires.
    tip.SetShowDelay(30);
    tip.ShowAt(wxPoint(50, 50));
    EXPECT_FALSE(tip.IsShown());
    EXPECT_TRUE(tip.IsActive()) << "the show timer runs";
    EXPECT_TRUE(PumpEventsUntil([&] { return tip.IsShown(); }, std::chrono::seconds(5)));
    tip.Hide(false);
    EXPECT_EQ(tip.GetText(), CString(L"later")) << "kept when not asked to clear";
}

TEST(TipText, LongLinesBreakAtSpacesAndLongWordsBetweenCharacters)
{
    // Ten pixels a character, nine characters to a line.
    const auto measure = [](std::wstring_view piece) { return static_cast<int>(piece.size()) * 10; };
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> lines;
    };
    // "the porch" is 9 characters and "from the" 8, with "gate" left over; in "two threefold", 13
    // characters, "threefold" fills its own line; a trailing line feed adds no line, yet "\n"
    // alone yields one empty line.
    const Case cases[] = {
        {L"", {}},
        {L"four", {L"four"}},
        {L"just fits", {L"just fits"}},
        {L"the porch from the gate", {L"the porch", L"from the", L"gate"}},
        {L"abcdefghij", {L"abcdefghi", L"j"}},
        {L"one\ntwo threefold\n", {L"one", L"two", L"threefold"}},
        {L"\n", {L""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapTipLines(c.text, 90, measure), c.lines) << c.text;
    // WrapTipText gives the same lines joined by line feeds.
    EXPECT_EQ(WrapTipText(L"the porch from", 90, measure), L"the porch\nfrom");
}

TEST(TitleTip, ALongTextShowsAsABlockNoWiderThanATip)
{
    ControlsFrame frame;
    auto* owner = new wxWindow(frame.Get(), wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    owner->SetFocus();
    if (!PumpEventsUntil([&] { return wxWindow::FindFocus() == owner; }, std::chrono::seconds(5)))
        GTEST_SKIP() << "the display gives no window the focus";
    CTitleTip tip;
    ASSERT_TRUE(tip.Create(owner));
    std::wstring text;
    // Forty copies of a 31-character phrase, 1240 characters, far wider than any tip.
    for (int i = 0; i < 40; ++i)
        text += L"the long walk round the garden ";
    tip.SetText(CString(text.c_str()));
    tip.ShowAt(wxPoint(20, 20));
    ASSERT_TRUE(tip.IsShown());
    // The wrap width plus the 2 * 2 + 2 pixels of frame, as in CalcWindowRect, bounds the tip's
    // width.
    EXPECT_LE(tip.GetSize().x, kTipWrapWidth + 2 * 2 + 2) << "the text and its margins";
    EXPECT_GT(tip.GetLines().size(), 10u);
    const wxRect shown = tip.GetRect();
    // However many lines there are, the tip stays above the screen's bottom.
    EXPECT_LE(shown.GetBottom(), GetSystemMetrics(SM_CYSCREEN));
    // Spaces are dropped on both sides, since line breaks replace some of them; every other
    // character must survive in order.
    const auto letters = [](std::wstring s) {
        std::erase(s, L' ');
        return s;
    };
    std::wstring shownText;
    for (const CString& line : tip.GetLines())
        shownText += line.GetString();
    EXPECT_EQ(letters(shownText), letters(text)) << "no word lost";
}

TEST(TitleTip, NotShownWhileAnotherWindowHasTheFocus)
{
    ControlsFrame frame;
    auto* owner = new wxWindow(frame.Get(), wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    auto* other = new wxWindow(frame.Get(), wxID_ANY, wxPoint(100, 0), wxSize(100, 100));
    other->SetFocus();
    if (!PumpEventsUntil([&] { return wxWindow::FindFocus() == other; }, std::chrono::seconds(5)))
        GTEST_SKIP() << "the display gives no window the focus";
    CTitleTip tip;
    ASSERT_TRUE(tip.Create(owner));
    tip.SetText(CString(L"hint"));
    tip.ShowAt(wxPoint(10, 10));
    // Another window holds focus, so ShowAt leaves the tip hidden.
    EXPECT_FALSE(tip.IsShown());
}
