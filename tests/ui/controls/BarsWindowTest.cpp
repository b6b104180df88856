// The tab bar, the status bar and the toolbars on a real display: their painting read back,
// clicks, and the layout kept in the profile.

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "platform/mfc/String.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/SystemInfo.h"
#include "settings/ZephyronPage.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/BarState.h"
#include "ui/controls/StatusBarEx.h"
#include "ui/controls/TabBar.h"
#include "ui/controls/TipText.h"
#include "ui/controls/ToolBarCustom.h"

namespace {

// A scene's tab as the tab bar sees it.
class TabItem : public ITabInfo {
public:
    explicit TabItem(const wchar_t* label, const wchar_t* description = L"")
        : m_label(label), m_description(description)
    {}
    const CString& GetTabLabel() override { return m_label; }
    const CString& GetDescriptionOrName() override { return m_description; }
    CString m_label;
    CString m_description;
};

struct TabBarFixture {
    ControlsFrame frame;
    CTabBar* bar = new CTabBar;
    TabItem first{L"Front"}, second{L"Garden"}, third{L"Roof"};

    TabBarFixture()
    {
        bar->Create(frame.Get(), 59402);
        // The height comes from the bar's best size, so each tab rectangle has a real height for
        // the hit tests and pixel reads below, while the width is fixed at 300.
        bar->SetSize(0, 0, 300, bar->GetBestSize().y);
        // Inserting at -1 appends. Each insert selects the new tab, so after the loop the last
        // one, "Roof" at index 2, is current.
        for (TabItem* item : {&first, &second, &third})
            bar->InsertTab(item, -1);
    }
};

}  // namespace

// Start with Front, Garden, Roof and index 2 selected. Index 17 lies past the three tabs, so
// "Beyond" is appended at 3 and selected. Inserting at 0 then shifts Front to 1 and Beyond to 4.
TEST(TabBar, InsertOutsideTheTabsAppendsAndSelects)
{
    TabBarFixture f;
    ASSERT_EQ(f.bar->GetTabCount(), 3);
    EXPECT_EQ(f.bar->GetCurTab(), 2);
    TabItem beyond(L"Beyond");
    EXPECT_EQ(f.bar->InsertTab(&beyond, 17), 3);
    EXPECT_EQ(f.bar->GetCurTab(), 3);
    TabItem atFront(L"First");
    // Insertion at a real index also selects, which is why the loop at the end expects only index
    // 0 highlighted.
    EXPECT_EQ(f.bar->InsertTab(&atFront, 0), 0);
    EXPECT_EQ(f.bar->GetTabText(1), "Front");
    EXPECT_EQ(f.bar->FindTabByData(&beyond), 4);
    // A null item is rejected with -1 rather than added as an empty tab.
    EXPECT_EQ(f.bar->InsertTab(nullptr, 0), -1);
    for (int i = 0; i < f.bar->GetTabCount(); ++i)
        EXPECT_EQ(f.bar->IsHighlighted(i), i == 0) << "only the selected tab is highlighted";
}

// SetCurSel(0) selects Front. MoveTab(0, 2) gives the order Garden, Roof, Front and returns the
// new index 2, and the selection moves with Front.
TEST(TabBar, MoveDeleteAndRefreshKeepTheSelectionOnItsItem)
{
    TabBarFixture f;
    f.bar->SetCurSel(0);
    EXPECT_EQ(f.bar->MoveTab(0, 2), 2);
    EXPECT_EQ(f.bar->GetTabItem(2), &f.first);
    EXPECT_EQ(f.bar->GetCurTab(), 2) << "the selection follows the moved tab";
    EXPECT_TRUE(f.bar->IsHighlighted(2));
    EXPECT_FALSE(f.bar->IsHighlighted(0));
    // Source indexes below zero or past the last tab fail with -1. Moving a tab onto its own index
    // succeeds and returns that index.
    EXPECT_EQ(f.bar->MoveTab(-1, 0), -1);
    EXPECT_EQ(f.bar->MoveTab(7, 0), -1);
    EXPECT_EQ(f.bar->MoveTab(1, 1), 1);

    f.second.m_label = L"(Garden)";
    // RefreshTabText rereads the label through the item's getter, so the edited m_label only shows
    // after this call. Garden now sits at index 0 after the move.
    EXPECT_TRUE(f.bar->RefreshTabText(f.bar->FindTabByData(&f.second)));
    EXPECT_EQ(f.bar->GetTabText(0), "(Garden)");
    EXPECT_FALSE(f.bar->RefreshTabText(5));

    // Deleting Garden at 0 shifts Front from 2 to 1; the selection stays on Front rather than on
    // the old index.
    EXPECT_TRUE(f.bar->DeleteTab(0));
    EXPECT_EQ(f.bar->GetCurTab(), 1) << "still the moved tab";
    f.bar->DeleteAllTabs();
    EXPECT_EQ(f.bar->GetTabCount(), 0);
    EXPECT_EQ(f.bar->GetCurTab(), -1);
    EXPECT_EQ(f.bar->FindTabByData(&f.first), -1);
}

TEST(TabBar, SelectedTabIsPaintedDifferentlyAndAClickSelectsATab)
{
    TabBarFixture f;
    int changes = 0;
    int changedTo = -1;
    // The handler is bound on the frame, so the selection event must travel up from the bar. The
    // event's int carries the newly selected index.
    f.frame->Bind(EVT_TABBAR_SELCHANGE, [&](wxCommandEvent& event) {
        ++changes;
        changedTo = event.GetInt();
    });
    const wxSize size = f.bar->GetClientSize();
    // Paint draws into an offscreen image through the bar's own Paint, independent of what the
    // display currently shows.
    const auto paint = [&] { return PaintToImage(size, [&](wxDC& dc) { f.bar->Paint(dc); }); };
    // The point sits 3 pixels in from a tab's left edge at half its height. The same point is
    // sampled before and after the click, so the colours can be compared directly.
    const auto middleLeft = [&](int tab) {
        const wxRect r = f.bar->GetTabRect(tab);
        return wxPoint(r.x + 3, r.y + r.height / 2);
    };

    wxImage image = paint();
    // After the fixture, tab 2 is the selected one and tab 0 is not, so these two samples give the
    // selected and unselected colours.
    const COLORREF selected = PixelAt(image, middleLeft(2).x, middleLeft(2).y);
    const COLORREF other = PixelAt(image, middleLeft(0).x, middleLeft(0).y);
    EXPECT_FALSE(SameColour(selected, other)) << "the selected tab stands out";

    // A synthesized event processed by the bar's own handler, with its position in client
    // coordinates. No real mouse is involved.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(middleLeft(0));
    click.SetEventObject(f.bar);
    f.bar->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(f.bar->GetCurTab(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changedTo, 0);

    image = paint();
    // Once the selection moves to tab 0, the two colours swap places between tabs 0 and 2.
    EXPECT_TRUE(SameColour(PixelAt(image, middleLeft(0).x, middleLeft(0).y), selected)) << "now the first tab";
    EXPECT_TRUE(SameColour(PixelAt(image, middleLeft(2).x, middleLeft(2).y), other));
    // Reading the display checks that the bar actually repainted itself after the click, not only
    // that Paint would draw it correctly.
    const wxImage screen = ScreenImage(f.bar);
    EXPECT_TRUE(SameColour(PixelAt(screen, middleLeft(0).x, middleLeft(0).y), selected)) << "on the screen too";
    EXPECT_TRUE(SameColour(PixelAt(screen, middleLeft(2).x, middleLeft(2).y), other));

    // Hovering a tab shows its item's tooltip text.
    f.second.m_description = L"The garden from the gate";
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(middleLeft(1));
    f.bar->GetEventHandler()->ProcessEvent(move);
    // The tip text is read from the hovered item's GetDescriptionOrName at hover time, so the
    // description set just before is what appears.
    EXPECT_EQ(f.bar->GetToolTipText(), "The garden from the gate");
}

TEST(TabBar, ALongDescriptionIsATipOfSeveralLinesNoWiderThanATip)
{
    TabBarFixture f;
    std::wstring description;
    // The sentence is 52 characters, so 30 copies give 1560 characters, far more than fits in one
    // tip line.
    for (int i = 0; i < 30; ++i)
        description += L"The garden seen from the gate in the evening light. ";
    f.second.m_description = description.c_str();
    const wxRect tab = f.bar->GetTabRect(1);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(tab.x + 3, tab.y + tab.height / 2));
    f.bar->GetEventHandler()->ProcessEvent(move);

    // An escape character of 0 makes wxSplit treat backslashes as ordinary text. It then splits
    // only on newlines.
    const wxArrayString lines = wxSplit(f.bar->GetToolTipText(), '\n', 0);
    EXPECT_GT(lines.size(), 10u);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (const wxString& line : lines) {
        int width = 0;
        // Each line is measured in the default GUI font passed explicitly, not the bar's own font,
        // and must fit within kTipWrapWidth.
        f.bar->GetTextExtent(line, &width, nullptr, nullptr, nullptr, &font);
        EXPECT_LE(width, kTipWrapWidth) << line;
    }
}

TEST(TabBar, ARealClickOnATabSelectsIt)
{
    TabBarFixture f;
    f.frame->Raise();
    // Real input only reaches a window that is raised and shown. The wait also requires tab 0 to
    // have been laid out with a non-zero width.
    ASSERT_TRUE(PumpEventsUntil([&] { return f.bar->IsShownOnScreen() && f.bar->GetTabRect(0).width > 0; }));
    const wxRect r = f.bar->GetTabRect(0);
    // The simulator works in screen coordinates, so the tab's centre is converted from client
    // coordinates.
    const wxPoint target = f.bar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxUIActionSimulator input;
    input.MouseMove(target);
    // The click is only sent once the cursor has actually arrived, for at most 5 seconds. The
    // selection is then polled, because real input arrives through the event queue.
    PumpEventsUntil([&] { return wxGetMousePosition() == target; }, std::chrono::seconds(5));
    input.MouseClick();
    EXPECT_TRUE(PumpEventsUntil([&] { return f.bar->GetCurTab() == 0; }, std::chrono::seconds(5)));
}

TEST(ToolBarEx, ARealPressAndReleaseAwayFromTheButtonFiresItsCommand)
{
    ControlsFrame frame;
    auto* bar = new CToolBarCustom;
    bar->SetImageFolder(ProgramImageFolder());
    const ToolBarButtonRecord records[] = {{57601, 439, 438, L"VPNG"}, {57607, 442, 440, L"VPNG"}};
    ASSERT_TRUE(bar->CreateBar(frame.Get(), 0, 303));
    ASSERT_TRUE(bar->LoadButtons(CString(L"Standard"), 2, records, false));
    // A second child, so the frame does not stretch the bar over its whole client area.
    new wxWindow(frame.Get(), wxID_ANY, wxPoint(0, 50), wxSize(200, 100));
    bar->SetSize(0, 0, 200, 40);
    int fired = 0;
    // The id of the menu event that reaches the frame records which command the bar fired.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { fired = event.GetId(); });
    ASSERT_TRUE(PumpEventsUntil([&] { return bar->IsShownOnScreen(); }));
    const wxRect tool = bar->GetToolRect(57607);
    // The press lands at the centre of button 57607, in screen coordinates.
    const wxPoint onTool = bar->ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
    wxUIActionSimulator input;
    input.MouseMove(onTool);
    PumpEventsUntil([&] { return wxGetMousePosition() == onTool; }, std::chrono::seconds(5));
    input.MouseDown();
    EXPECT_TRUE(PumpEventsUntil([&] { return bar->GetPressedCommand() == 57607; }, std::chrono::seconds(5)));
    // Client point (190, 200) lies below the bar's 40-pixel height, so the release happens off the
    // bar entirely.
    const wxPoint away = bar->ClientToScreen(wxPoint(190, 200));
    input.MouseMove(away);
    PumpEventsUntil([&] { return wxGetMousePosition() == away; }, std::chrono::seconds(5));
    input.MouseUp();
    EXPECT_TRUE(PumpEventsUntil([&] { return fired != 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(fired, 57607);
}

namespace {

// Three panes: index 0 is ID_SEPARATOR, and indexes 1 and 2 belong to commands 1301 and 1302,
// which CommandToIndex maps back to 2 for 1302.
constexpr UINT kIndicators[] = {ID_SEPARATOR, 1301, 1302};

struct StatusBarFixture {
    ControlsFrame frame;
    CStatusBarEx* bar = new CStatusBarEx;

    StatusBarFixture()
    {
        bar->Create(frame.Get(), 59393);
        frame->SetStatusBar(bar);
        bar->SetIndicatorsEx(kIndicators, 3);
        // Pane 1 is 125 wide with no border; pane 2 is 200 wide with the normal sunken border.
        bar->SetPaneInfo(1, 1301, SBPS_NOBORDERS, 125);
        bar->SetPaneInfo(2, 1302, SBPS_NORMAL, 200);
        frame->SetSize(600, 300);
        // The size event lays out the panes. The wait ends once pane 2 is wider than 100, showing
        // that its 200 width has been applied.
        frame->SendSizeEvent();
        PumpEventsUntil([this] { return bar->GetItemRect(2).width > 100; });
    }

    wxImage Paint()
    {
        return PaintToImage(bar->GetClientSize(), [this](wxDC& dc) { bar->Paint(dc); });
    }
};

// The columns of the pane's rectangle holding text darker than the threshold.
std::vector<int> DarkColumns(const wxImage& image, const wxRect& r, int threshold)
{
    // The scan skips the one-pixel edge on each side and uses the red channel as brightness. Each
    // column is recorded once, at its first dark pixel. Columns come out in ascending x, so
    // front() is the leftmost dark column and back() the rightmost.
    std::vector<int> columns;
    for (int x = r.x + 1; x < r.GetRight(); ++x)
        for (int y = r.y + 1; y < r.GetBottom(); ++y)
            if (image.GetRed(x, y) < threshold) {
                columns.push_back(x);
                break;
            }
    return columns;
}

}  // namespace

TEST(StatusBarEx, OnlyTheColouredPaneChangesColour)
{
    StatusBarFixture f;
    EXPECT_EQ(f.bar->CommandToIndex(1302), 2);
    // SetPaneColor returns the pane index it coloured. Index 3 is past the three panes and gives
    // -1.
    EXPECT_EQ(f.bar->SetPaneColor(f.bar->CommandToIndex(1302), 0xFFFFFF), 2);
    EXPECT_EQ(f.bar->SetPaneColor(3, 0xFFFFFF), -1);
    f.bar->SetPaneText(0, "Select objects");
    // As painted, and as the screen shows it.
    const wxImage screen = ScreenImage(f.bar);
    for (const wxImage& image : {f.Paint(), screen}) {
        for (int pane : {0, 1, 2}) {
            const wxRect r = f.bar->GetItemRect(pane);
            // The sample is taken 3 pixels left of the pane's right edge at mid-height, away from
            // pane 0's text, which starts at the left.
            const COLORREF inside = PixelAt(image, r.x + r.width - 3, r.y + r.height / 2);
            EXPECT_TRUE(SameColour(inside, pane == 2 ? 0xFFFFFF : GetSysColor(COLOR_BTNFACE))) << "pane " << pane;
        }
    }
    // Pane 2 is sunken: its left edge is the shadow colour.
    const wxRect r = f.bar->GetItemRect(2);
    // r.x is the border column itself, where a sunken pane draws its shadow.
    EXPECT_TRUE(SameColour(PixelAt(f.Paint(), r.x, r.y + r.height / 2), GetSysColor(COLOR_BTNSHADOW)));
}

TEST(StatusBarEx, ASizeGripIsDrawnInTheCornerOfANormalFrame)
{
    StatusBarFixture f;
    const wxImage image = f.Paint();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    int shadow = 0;
    int light = 0;
    // Only the bottom-right 15×15 corner is scanned. The grip is expected to put more than 10
    // shadow pixels and more than 5 highlight pixels there.
    for (int y = h - 15; y < h; ++y)
        for (int x = w - 15; x < w; ++x) {
            shadow += SameColour(PixelAt(image, x, y), GetSysColor(COLOR_BTNSHADOW));
            light += SameColour(PixelAt(image, x, y), GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    EXPECT_GT(shadow, 10) << "dark diagonal lines";
    EXPECT_GT(light, 5) << "light diagonal lines";
}

TEST(StatusBarEx, PaneOneIsRightAlignedAndADisabledPaneIsGrey)
{
    StatusBarFixture f;
    f.bar->SetPaneText(1, "Length");
    f.bar->SetPaneText(2, "12.345");
    // The text of a disabled pane is painted grey. A red value between 100 and 200 passes the
    // second threshold but not the first.
    f.bar->SetPaneStyle(2, SBPS_DISABLED);
    const wxImage image = f.Paint();

    const wxRect label = f.bar->GetItemRect(1);
    const std::vector<int> labelColumns = DarkColumns(image, label, 100);
    ASSERT_FALSE(labelColumns.empty());
    // Right alignment means the leftmost dark column lies past the pane's middle and the rightmost
    // lies within 4 pixels of its right edge.
    EXPECT_GT(labelColumns.front(), label.x + label.width / 2) << "text in the right half";
    EXPECT_GE(labelColumns.back(), label.GetRight() - 4) << "text ends at the right edge";

    const wxRect value = f.bar->GetItemRect(2);
    EXPECT_TRUE(DarkColumns(image, value, 100).empty()) << "no black text";
    const std::vector<int> greyColumns = DarkColumns(image, value, 200);
    ASSERT_FALSE(greyColumns.empty());
    // Pane 2 has the default left alignment, unlike pane 1.
    EXPECT_LT(greyColumns.front(), value.x + value.width / 2) << "left-aligned";

    f.bar->ClearPaneTexts();
    // ClearPaneTexts empties the texts; only pane 1 is checked here.
    EXPECT_TRUE(f.bar->GetPaneText(1).empty());
}

namespace {

// The Standard toolbar: open, print and the Model Info display page.
const ToolBarButtonRecord kStandardButtons[] = {
    {57601, 439, 438, L"VPNG"}, {0, 0, 0, nullptr},         {57607, 442, 440, L"VPNG"},
    {0, 0, 0, nullptr},         {10538, 444, 443, L"VPNG"},
};

struct ToolBarFixture {
    ControlsFrame frame;
    CToolBarCustom* bar = new CToolBarCustom;

    // small selects 16-pixel pictures and false selects 24-pixel ones, as the tests below check
    // after ToggleButtonSize.
    explicit ToolBarFixture(bool small)
    {
        bar->SetImageFolder(ProgramImageFolder());
        // EXPECT rather than ASSERT, since this is a constructor.
        EXPECT_TRUE(bar->CreateBar(frame.Get(), 0, 303));
        EXPECT_TRUE(bar->LoadButtons(CString(L"Standard"), 5, kStandardButtons, small));
        bar->SetSize(0, 0, 300, 40);
    }
};

}  // namespace

TEST(ToolBarCustom, ButtonsComeFromTheRecordsWithPicturesOfTheAskedSize)
{
    ToolBarFixture f(true);
    // Five records give five tools, but the two separators add no picture, so each image list
    // holds 3.
    EXPECT_EQ(f.bar->GetToolCount(), 5u);
    EXPECT_EQ(f.bar->GetButtonImageSize(), wxSize(16, 16));
    EXPECT_EQ(f.bar->FindTool(57607)->GetBitmapBundle().GetDefaultSize(), wxSize(16, 16));
    EXPECT_EQ(f.bar->GetSmallImages()->GetImageCount(), 3) << "separators take no picture";
    EXPECT_EQ(f.bar->GetLargeDisabledImages()->GetImageCount(), 3);
    EXPECT_EQ(f.bar->FindToolByIndex(1)->GetKind(), wxITEM_SEPARATOR);
    EXPECT_EQ(f.bar->FindToolByIndex(2)->GetId(), 57607);
    EXPECT_EQ(f.bar->GetTitle(), CString(L"Standard"));

    // ToggleButtonSize rebuilds every picture at 24 pixels and keeps all five tools, separators
    // included.
    f.bar->ToggleButtonSize();
    EXPECT_FALSE(f.bar->HasSmallButtons());
    EXPECT_EQ(f.bar->FindTool(57607)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
    EXPECT_EQ(f.bar->GetToolCount(), 5u);
}

TEST(ToolBarCustom, RemembersItsColumnsAcrossButtonSizes)
{
    ToolBarFixture f(false);
    // 62 = 2 × 24 + 14 and 46 = 2 × 16 + 14. The column count stays at two and only the button
    // size changes the width.
    EXPECT_EQ(f.bar->GetVerticalDockWidth(), 62u) << "two large buttons wide the first time";
    f.bar->ToggleButtonSize();
    EXPECT_EQ(f.bar->GetDockingWidth(), 46u) << "still two buttons, now small";
}

TEST(ToolBarCustom, AMissingPictureLeavesTheOtherButtonsTheirOwn)
{
    const ToolBarButtonRecord records[] = {
        {1, 9999, 9998, L"VPNG"},
        {2, 327, 327, L"VPNG"},
    };
    ControlsFrame frame;
    auto* bar = new CToolBarCustom;
    bar->SetImageFolder(ProgramImageFolder());
    ASSERT_TRUE(bar->CreateBar(frame.Get(), 0, 0));
    // An id of 0 passed to CreateBar is replaced by the fixed default id the test expects.
    EXPECT_EQ(bar->GetBarId(), 0xE800);
    ASSERT_TRUE(bar->LoadButtons(CString(L"Test"), 2, records, true));
    // A resource that cannot be found yields -1 instead of an image index. Button 1 therefore has
    // no picture, while button 2 keeps its own.
    EXPECT_EQ(bar->AddIconFromResource(bar->GetSmallImages(), 9999, L"VPNG", true), -1);
    // The second button shows the play picture: green in the middle.
    const wxImage picture = bar->FindTool(2)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage();
    // Pixel (7, 8) sits near the centre of the 16×16 picture, and its green must exceed its red by
    // more than 40.
    EXPECT_GT(picture.GetGreen(7, 8), picture.GetRed(7, 8) + 40);
}

TEST(ToolBarEx, CommandFiresOnReleaseEvenAwayFromTheButton)
{
    ToolBarFixture f(false);
    int fired = 0;
    f.frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { fired = event.GetId(); });
    const wxRect tool = f.bar->GetToolRect(57607);
    ASSERT_FALSE(tool.IsEmpty());

    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
    f.bar->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(f.bar->GetPressedCommand(), 57607);

    wxMouseEvent up(wxEVT_LEFT_UP);
    // (250, 35) is inside the 300×40 bar but away from button 57607. The pressed command is
    // cleared, yet the command still fires.
    up.SetPosition(wxPoint(250, 35));
    f.bar->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(f.bar->GetPressedCommand(), 0);
    // The command arrives as a queued event, hence the pumping rather than an immediate check.
    EXPECT_TRUE(PumpEventsUntil([&] { return fired != 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(fired, 57607);
}

TEST(ToolBarEx, TheStatusBarShowsAButtonsPromptWhileTheCursorIsOverIt)
{
    ToolBarFixture f(true);
    f.frame->CreateStatusBar();
    f.frame->SetStatusText("Ready");
    f.bar->SetButtonTexts(57607, CString(L"Prints the model"), CString(L"Print"));
    // The size toggle recreates the tools, so the texts set before it must be carried over to the
    // new ones.
    f.bar->ToggleButtonSize();
    EXPECT_EQ(f.bar->FindTool(57607)->GetShortHelp(), "Print") << "kept when the buttons are made again";

    const wxRect tool = f.bar->GetToolRect(57607);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
    f.bar->GetEventHandler()->ProcessEvent(move);
    // Motion over a button sets the fly-by command and puts its long prompt into the frame's
    // status bar.
    EXPECT_EQ(f.bar->GetFlyByCommand(), 57607);
    EXPECT_EQ(f.frame->GetStatusBar()->GetStatusText(), "Prints the model");

    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    // Leaving the bar clears the fly-by command and restores the status text that was there before
    // the hover.
    f.bar->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(f.bar->GetFlyByCommand(), 0);
    EXPECT_EQ(f.frame->GetStatusBar()->GetStatusText(), "Ready") << "the earlier text comes back";
}

namespace {

// The Camera toolbar: eight buttons, no separator.
const ToolBarButtonRecord kCameraButtons[] = {
    {10508, 400, 399, L"VPNG"}, {10523, 402, 401, L"VPNG"}, {10509, 393, 394, L"VPNG"},
    {10526, 391, 392, L"VPNG"}, {10527, 396, 395, L"VPNG"}, {10529, 389, 390, L"VPNG"},
    {10520, 397, 398, L"VPNG"}, {10525, 403, 404, L"VPNG"},
};

// Where the toolkit paints each button of the bar, and finds it under the mouse.
std::vector<wxRect> ButtonRects(CToolBarEx& bar)
{
    std::vector<wxRect> rects;
    for (size_t i = 0; i < bar.GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar.FindToolByIndex(static_cast<int>(i));
        // A missing item or sizer item gives an empty rectangle, so index i in the result always
        // matches tool index i.
        rects.push_back(item && item->GetSizerItem() ? item->GetSizerItem()->GetRect() : wxRect());
    }
    return rects;
}

// How many buttons share the first button's row.
int ButtonsInFirstRow(const std::vector<wxRect>& rects)
{
    // rects must not be empty, since front() is read. Buttons count as one row when their top y
    // equals the first button's.
    return static_cast<int>(
        std::count_if(rects.begin(), rects.end(), [&](const wxRect& r) { return r.y == rects.front().y; }));
}

}  // namespace

TEST(ToolBarEx, ABarDockedAtASideLaysItsButtonsOutInTwoColumns)
{
    ControlsFrame frame;
    frame.Get()->SetSize(800, 600);
    auto* bar = new CToolBarCustom;
    bar->SetImageFolder(ProgramImageFolder());
    ASSERT_TRUE(bar->CreateBar(frame.Get(), 0, 360));
    ASSERT_TRUE(bar->LoadButtons(CString(L"Camera"), 8, kCameraButtons, false));
    wxAuiManager manager(frame.Get());
    manager.AddPane(bar, wxAuiPaneInfo().Name("Camera").ToolbarPane().Top().BestSize(bar->GetBestSize()));
    manager.Update();
    // This unconditional 100 ms pump gives the layout time to settle before the rectangles are
    // read.
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(ButtonsInFirstRow(ButtonRects(*bar)), 8) << "one row along the top";

    // Docked at the left edge, the first time: two buttons wide, four rows.
    manager.GetPane(bar).Left();
    manager.Update();
    // Docking at a side is expected to turn the bar vertical. The layout is only read after that
    // has happened.
    ASSERT_TRUE(PumpEventsUntil([bar] { return bar->GetOrientation() == wxVERTICAL; }));
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    std::vector<wxRect> rects = ButtonRects(*bar);
    ASSERT_EQ(rects.size(), 8u);
    // The eight buttons pair up as rows (0,1), (2,3), (4,5), (6,7). Each pair shares a y, is
    // separated by at most 4 pixels, and sits below the previous pair.
    for (size_t i = 0; i < rects.size(); i += 2) {
        EXPECT_EQ(rects[i].y, rects[i + 1].y) << "row " << i / 2;
        EXPECT_GT(rects[i + 1].x, rects[i].GetRight()) << "side by side, row " << i / 2;
        EXPECT_LE(rects[i + 1].x - rects[i].GetRight(), 4) << "the buttons' packing apart, row " << i / 2;
        if (i > 0) {
            EXPECT_GT(rects[i].y, rects[i - 2].y) << "rows go down";
        }
    }
    EXPECT_EQ(bar->GetVerticalColumnCount(), 2);
    // Between two and three button widths: room for both columns and the borders, but not a third
    // column.
    EXPECT_LT(bar->GetClientSize().x, rects[0].width * 3) << "no wider than two buttons and the borders";
    EXPECT_GE(bar->GetClientSize().x, rects[0].width * 2);
    EXPECT_GE(manager.GetPane(bar).best_size.x, rects[0].width * 2) << "the dock gives it room for both";
    EXPECT_GE(bar->GetSize().x, 2 * rects[0].width) << "the dock gave it its width";
    // The second column is found under the mouse as its own button.
    const wxAuiToolBarItem* second = bar->FindToolByPosition(rects[3].x + rects[3].width / 2,
                                                             rects[3].y + rects[3].height / 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetId(), 10526);

    // Smaller buttons keep the columns.
    bar->ToggleButtonSize();
    rects = ButtonRects(*bar);
    EXPECT_EQ(ButtonsInFirstRow(rects), 2);
    EXPECT_EQ(rects[6].y, rects[7].y);

    // Back along the top, one row again.
    manager.GetPane(bar).Top();
    manager.Update();
    ASSERT_TRUE(PumpEventsUntil([bar] { return bar->GetOrientation() == wxHORIZONTAL; }));
    EXPECT_EQ(ButtonsInFirstRow(ButtonRects(*bar)), 8);
    // UnInit detaches the manager from the frame before both are destroyed at the end of the test.
    manager.UnInit();
}

TEST(ToolBarEx, WithoutTwoColumnsAnUprightBarIsOneButtonWide)
{
    ControlsFrame frame;
    auto* bar = new CToolBarCustom;
    bar->SetImageFolder(ProgramImageFolder());
    ASSERT_TRUE(bar->CreateBar(frame.Get(), 0, 360));
    bar->SetTwoColumns(false);
    ASSERT_TRUE(bar->LoadButtons(CString(L"Camera"), 8, kCameraButtons, true));
    // With two columns off, a vertical bar stacks one button per row.
    bar->SetOrientation(wxVERTICAL);
    EXPECT_EQ(ButtonsInFirstRow(ButtonRects(*bar)), 1);
    bar->SetTwoColumns(true);
    // Turning two columns back on only changes the layout after RealizeBar.
    bar->RealizeBar();
    EXPECT_EQ(ButtonsInFirstRow(ButtonRects(*bar)), 2);
}

TEST(BarState, TheToolbarLayoutComesBackFromTheProfile)
{
    TempFolder folder;
    // Pointing XDG_CONFIG_HOME at the temporary folder keeps the saved profile inside it.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    CWinApp app(L"ControlsTest");
    // The application name and registry key passed here fix where SaveBarState and LoadBarState
    // keep the profile.
    app.SetRegistryKey(L"Quenta");

    ToolBarFixture f(true);
    wxAuiManager manager(f.frame.Get());
    manager.AddPane(f.bar, wxAuiPaneInfo().Name("Standard").ToolbarPane().Top());
    manager.Update();
    ASSERT_TRUE(SaveBarState(manager, L"Toolbars"));
    // The pane is hidden after saving, so only a successful load can show it again.
    manager.GetPane("Standard").Hide();
    manager.Update();

    ASSERT_TRUE(LoadBarState(manager, L"Toolbars"));
    EXPECT_TRUE(manager.GetPane("Standard").IsShown());
    // Loading a section that was never saved returns false.
    EXPECT_FALSE(LoadBarState(manager, L"NoSuchSection"));
    manager.UnInit();
}
