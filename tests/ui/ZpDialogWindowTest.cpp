// The floating panels on a real display: where they first show and come back, collapsing by a
// caption click, Escape, the profile values they keep, snapping together by caption drags, and
// stacked pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "platform/mfc/WinApp.h"
#include "platform/win32/SystemInfo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/StackedDialog.h"
#include "ui/StackedPage.h"
#include "ui/ZpDialog.h"

namespace {

constexpr int kEditId = 1001;
constexpr int kReadOnlyId = 1002;
constexpr int kButtonId = 1003;
// This id is both passed to CStackedDialog and given to the placeholder window that TwoPagePanel
// creates, so its pages are placed where that window is.
constexpr int kPlaceholderId = 1010;
// The contents size given to Create; the profile sizes and screen positions below are derived from
// it.
const wxSize kContents(200, 120);

// A panel with a writable and a read-only edit box and a button, counting what it is told.
class TestPanel : public CZpDialog {
public:
    // The section names the profile section that each test reads back. A resizable panel reports
    // neither its height nor its width as fixed.
    TestPanel(const wchar_t* section, bool resizable) : m_section(section), m_resizable(resizable) {}

    CString GetProfileSection() const override { return m_section; }
    bool IsSticky() const override { return sticky; }
    bool IsFixedHeight() const override { return !m_resizable; }
    bool IsFixedWidth() const override { return !m_resizable; }
    void RefreshContents() override { ++refreshes; }
    // Returning early while already listening means that only real subscriptions are counted, so a
    // repeated call can't inflate subscriptions.
    void StartListening() override
    {
        if (IsListening())
            return;
        ++subscriptions;
        SetListeningFlag(true);
    }
    // Only the button gets a tip; the empty string for every other id leaves the edit box without
    // one.
    CString GetTooltipText(UINT id) override { return id == kButtonId ? CString(L"Apply") : CString(); }

    bool sticky = true;
    int refreshes = 0;
    int subscriptions = 0;
    wxTextCtrl* edit = nullptr;
    wxTextCtrl* readOnly = nullptr;
    wxButton* button = nullptr;

protected:
    bool OnInitDialog() override
    {
        // The base OnInitDialog runs first, and then three controls are placed in the client area,
        // one below another at y = 10, 40 and 70.
        CZpDialog::OnInitDialog();
        edit = new wxTextCtrl(GetClientArea(), kEditId, "", wxPoint(10, 10), wxSize(100, 24));
        readOnly = new wxTextCtrl(GetClientArea(), kReadOnlyId, "", wxPoint(10, 40), wxSize(100, 24), wxTE_READONLY);
        button = new wxButton(GetClientArea(), kButtonId, "Apply", wxPoint(10, 70));
        return true;
    }

private:
    CString m_section;
    bool m_resizable;
};

class Panels : public ::testing::Test {
protected:
    Panels()
    {
        m_app.SetRegistryKey(L"Quenta");
        // The panels are created with this frame as their parent.
        m_main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(700, 600), wxSize(300, 200));
        m_main->Show();
    }
    ~Panels() override
    {
        // Every panel made through MakePanel is destroyed, and then the frame. Pumping until no
        // top-level window remains keeps windows from one test out of the next.
        for (TestPanel* panel : m_panels)
            panel->Destroy();
        m_main->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
    }

    // The panel is recorded in m_panels so that the fixture destroys it. A test that destroys a
    // panel itself clears m_panels first, so the panel is not destroyed twice.
    TestPanel* MakePanel(const wchar_t* section, wxPoint at = wxPoint(100, 100), bool resizable = false)
    {
        auto* panel = new TestPanel(section, resizable);
        EXPECT_TRUE(panel->Create(m_main, L"Test panel", kContents, wxID_ANY, at));
        m_panels.push_back(panel);
        return panel;
    }

    void ShowPanel(TestPanel* panel)
    {
        panel->ShowPanel(true);
        // Showing a panel takes event processing, so this waits until the panel is really on
        // screen before the test checks anything.
        EXPECT_TRUE(PumpEventsUntil([panel] { return panel->IsShownOnScreen(); }));
    }

    // -99 is the default read, so a key that was never written reads -99, and several tests check
    // exactly that.
    int Profile(const wchar_t* section, const wchar_t* key) { return m_app.GetProfileInt(section, key, -99); }
    void SetProfile(const wchar_t* section, const wchar_t* key, int value) { m_app.WriteProfileInt(section, key, value); }

    // The mouse on the caption, at a point of it in caption pixels.
    static void CaptionMouse(CZpDialog* panel, wxEventType type, wxPoint at, bool leftDown)
    {
        // The event is sent straight to the caption's own handler, so it is handled synchronously,
        // with its position in caption pixels.
        wxWindow* caption = panel->GetCaptionWindow();
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(leftDown);
        event.SetEventObject(caption);
        caption->GetEventHandler()->ProcessEvent(event);
    }
    static void ClickCaption(CZpDialog* panel)
    {
        CaptionMouse(panel, wxEVT_LEFT_DOWN, wxPoint(40, 8), true);
        CaptionMouse(panel, wxEVT_LEFT_UP, wxPoint(40, 8), false);
    }
    // Grabs the caption at (40, 8) and moves the mouse in small steps until the panel's top-left
    // would be at the point.
    static void DragCaption(CZpDialog* panel, wxPoint to)
    {
        CaptionMouse(panel, wxEVT_LEFT_DOWN, wxPoint(40, 8), true);
        const wxPoint start = panel->GetPosition();
        // As in the manager tests, no step moves more than 8 pixels; for example, 400 pixels takes
        // 400 / 8 + 1 = 51 steps.
        const int steps = std::max(std::abs(to.x - start.x), std::abs(to.y - start.y)) / 8 + 1;
        for (int step = 1; step <= steps; ++step) {
            const wxPoint target(start.x + (to.x - start.x) * step / steps, start.y + (to.y - start.y) * step / steps);
            // The pointer really moves; the event's position is in caption pixels.
            const wxPoint cursor = target + wxPoint(40, 8) - panel->GetPosition();
            panel->GetCaptionWindow()->WarpPointer(cursor.x, cursor.y);
            // The real pointer must have reached its screen position before the motion event is
            // sent.
            ASSERT_TRUE(PumpEventsUntil([&] { return wxGetMousePosition() == target + wxPoint(40, 8); }));
            CaptionMouse(panel, wxEVT_MOTION, cursor, true);
        }
        // The button is released, which ends the drag.
        CaptionMouse(panel, wxEVT_LEFT_UP, wxPoint(40, 8), false);
    }
    static void PressKey(CZpDialog* panel, int code)
    {
        // Escape is delivered as a char-hook event to the panel itself, not to the focused
        // control.
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    }

    TempFolder m_folder;
    // Members are built in declaration order, so this variable already points into the temporary
    // folder when m_app is constructed.
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    CWinApp m_app{L"PanelsTest"};
    wxFrame* m_main;
    std::vector<TestPanel*> m_panels;
};

}  // namespace

TEST_F(Panels, FirstShowKeepsThePlaceAndWritesSizesOnlyForResizableDirections)
{
    TestPanel* fixed = MakePanel(L"Fixed", wxPoint(120, 140));
    TestPanel* resizable = MakePanel(L"Resizable", wxPoint(420, 140), true);
    ShowPanel(fixed);
    ShowPanel(resizable);

    EXPECT_EQ(fixed->GetPosition(), wxPoint(120, 140));
    EXPECT_FALSE(fixed->IsMinimized());
    EXPECT_TRUE(fixed->IsExpanded());
    EXPECT_TRUE(fixed->IsListening());
    EXPECT_EQ(fixed->refreshes, 1);
    EXPECT_EQ(Profile(L"Fixed", L"show"), 1);
    EXPECT_EQ(Profile(L"Fixed", L"cx"), -99);
    EXPECT_EQ(Profile(L"Fixed", L"cy"), -99);
    // The resizable panel's profile records width 202 (contents + 2) and height contents + caption
    // + 1. The fixed panel writes neither key, which is why those keys read -99.
    EXPECT_EQ(Profile(L"Resizable", L"cx"), kContents.x + 2);
    EXPECT_EQ(Profile(L"Resizable", L"cy"), kContents.y + fixed->GetCaptionHeight() + 1);
}

TEST_F(Panels, ACaptionClickCollapsesAndASecondExpands)
{
    TestPanel* panel = MakePanel(L"Collapsing");
    ShowPanel(panel);
    // The full height is remembered so that the second click can be checked against it.
    const int full = panel->GetSize().y;

    ClickCaption(panel);
    EXPECT_TRUE(panel->IsMinimized());
    // Collapsing leaves only the caption, writes Minimized = 1 and stops listening.
    EXPECT_EQ(panel->GetSize().y, panel->GetCaptionHeight());
    EXPECT_EQ(Profile(L"Collapsing", L"Minimized"), 1);
    EXPECT_FALSE(panel->IsListening());

    ClickCaption(panel);
    EXPECT_FALSE(panel->IsMinimized());
    EXPECT_EQ(panel->GetSize().y, full);
    EXPECT_EQ(Profile(L"Collapsing", L"Minimized"), 0);
    EXPECT_TRUE(panel->IsListening());
    // The panel was refreshed once when first shown and once when expanded again.
    EXPECT_EQ(panel->refreshes, 2);
}

TEST_F(Panels, EscapeHidesThePanelUnlessAWritableEditBoxHasTheFocus)
{
    TestPanel* panel = MakePanel(L"Escaping");
    ShowPanel(panel);

    // Escape belongs to a writable edit box only, so the panel does not take it while that box has
    // the focus. Tab belongs to the button.
    EXPECT_TRUE(panel->IsKeyForControl(kEditId, CZpDialog::kKeyEscape));
    EXPECT_FALSE(panel->IsKeyForControl(kReadOnlyId, CZpDialog::kKeyEscape));
    EXPECT_FALSE(panel->IsKeyForControl(kButtonId, CZpDialog::kKeyEscape));
    EXPECT_TRUE(panel->IsKeyForControl(kButtonId, CZpDialog::kKeyTab));

    panel->edit->SetFocus();
    ASSERT_TRUE(PumpEventsUntil([panel] { return wxWindow::FindFocus() == panel->edit; }));
    PressKey(panel, WXK_ESCAPE);
    // With the writable edit box focused, Escape leaves the panel shown.
    EXPECT_TRUE(panel->IsShown());

    panel->button->SetFocus();
    ASSERT_TRUE(PumpEventsUntil([panel] { return wxWindow::FindFocus() == panel->button; }));
    PressKey(panel, WXK_ESCAPE);
    // With the button focused, Escape hides the panel, stops it listening and writes 0 to both
    // show and sticky.
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(panel->IsListening());
    EXPECT_EQ(Profile(L"Escaping", L"show"), 0);
    EXPECT_EQ(Profile(L"Escaping", L"sticky"), 0);
}

TEST_F(Panels, ClosingAndDestroyingWriteThePlace)
{
    TestPanel* panel = MakePanel(L"Closing", wxPoint(150, 160));
    ShowPanel(panel);
    panel->SetExpanded(false);
    // Collapsing the contents writes Expand = 0 at once, without waiting for a close.
    EXPECT_EQ(Profile(L"Closing", L"Expand"), 0);
    panel->SetCurrentPageIndex(2);
    panel->SaveCurrentPage(panel->GetProfileSection());
    EXPECT_EQ(Profile(L"Closing", L"curPage"), 2);

    panel->Close();
    EXPECT_FALSE(panel->IsShown());
    // Closing writes the place and zeros for show and sticky.
    EXPECT_EQ(Profile(L"Closing", L"x"), 150);
    EXPECT_EQ(Profile(L"Closing", L"y"), 160);
    EXPECT_EQ(Profile(L"Closing", L"show"), 0);
    EXPECT_EQ(Profile(L"Closing", L"sticky"), 0);

    panel->MovePanel(170, 180);
    // m_panels is cleared so that the fixture doesn't destroy the panel a second time. Destroying
    // it writes the newer place, (170, 180).
    m_panels.clear();
    panel->Destroy();
    EXPECT_EQ(Profile(L"Closing", L"x"), 170);
    EXPECT_EQ(Profile(L"Closing", L"y"), 180);
}

TEST_F(Panels, SavedPlacesAreRestoredAndPulledBackOntoTheScreen)
{
    struct Case {
        const wchar_t* section;
        int x, y;
        wxPoint expected;
    };
    // The display is 1280 x 1024, one monitor.
    const int height = kContents.y + CZpDialog::kSmallCaptionHeight + 3 + 1;
    // Saved places are pulled back onto the screen. y = 5000 becomes 1024 minus the panel's
    // height, and x = 5000 becomes 1280 - 202. A saved x of -300 is expected to come back at 300.
    const Case cases[] = {
        {L"Restored", 333, 222, wxPoint(333, 222)},
        {L"FarDown", 100, 5000, wxPoint(100, 1024 - height)},
        {L"FarRight", 5000, 100, wxPoint(1280 - (kContents.x + 2), 100)},
        {L"Negative", -300, 100, wxPoint(300, 100)},
    };
    for (const Case& c : cases) {
        SetProfile(c.section, L"x", c.x);
        SetProfile(c.section, L"y", c.y);
        TestPanel* panel = MakePanel(c.section);
        ShowPanel(panel);
        EXPECT_EQ(panel->GetPosition(), c.expected) << c.section;
        // Whatever the saved place, the panel's bottom must not pass the screen's bottom edge.
        EXPECT_EQ(panel->GetPosition().y + panel->GetSize().y <= 1024, true) << c.section;
    }
}

TEST_F(Panels, SavedStateIsRestoredExceptForTheBaseSection)
{
    // The same state is written for both sections, so any difference below comes from the section
    // alone.
    for (const wchar_t* section : {L"Remembered", CZpDialog::kBaseSection}) {
        SetProfile(section, L"x", 200);
        SetProfile(section, L"y", 200);
        SetProfile(section, L"Minimized", 1);
        SetProfile(section, L"Expand", 0);
    }
    TestPanel* remembered = MakePanel(L"Remembered");
    TestPanel* base = MakePanel(CZpDialog::kBaseSection);
    ShowPanel(remembered);
    ShowPanel(base);

    EXPECT_TRUE(remembered->IsMinimized());
    EXPECT_FALSE(remembered->IsExpanded());
    EXPECT_EQ(remembered->GetSize().y, remembered->GetCaptionHeight());
    EXPECT_FALSE(remembered->IsListening());
    // For the base section, the saved Minimized is not applied and the panel keeps listening.
    EXPECT_FALSE(base->IsMinimized());
    EXPECT_FALSE(base->IsExpanded());
    EXPECT_TRUE(base->IsListening());
}

TEST_F(Panels, ASavedHeightBelowTheMinimumIsIgnored)
{
    SetProfile(L"Small", L"x", 200);
    SetProfile(L"Small", L"y", 200);
    SetProfile(L"Small", L"cx", 260);
    SetProfile(L"Small", L"cy", 60);
    TestPanel* panel = MakePanel(L"Small", wxPoint(100, 100), true);
    const int height = panel->GetSize().y;
    ShowPanel(panel);
    // The saved height of 60 is below the minimum, so the height stays as created, while the saved
    // width of 260 is applied.
    EXPECT_EQ(panel->GetSize(), wxSize(260, height));
}

TEST_F(Panels, ASavedWidthBelowTheMinimumIsIgnored)
{
    SetProfile(L"Narrow", L"x", 200);
    SetProfile(L"Narrow", L"y", 200);
    SetProfile(L"Narrow", L"cx", 120);
    SetProfile(L"Narrow", L"cy", 180);
    TestPanel* panel = MakePanel(L"Narrow", wxPoint(100, 100), true);
    const int width = panel->GetSize().x;
    // This makes sure 120 really is below the width the panel was created with, so that the test
    // checks an ignored value.
    ASSERT_GT(width, 120);
    ShowPanel(panel);
    EXPECT_EQ(panel->GetSize(), wxSize(width, 180));
}

TEST_F(Panels, TooltipsComeFromThePanel)
{
    TestPanel* panel = MakePanel(L"Tips");
    ShowPanel(panel);
    ASSERT_NE(panel->button->GetToolTip(), nullptr);
    // The button's tip comes from GetTooltipText; the edit box gets an empty string and so has no
    // tip at all.
    EXPECT_EQ(panel->button->GetToolTipText(), "Apply");
    EXPECT_EQ(panel->edit->GetToolTip(), nullptr);
}

TEST_F(Panels, PanelsDraggedByTheirCaptionsStackAndRememberIt)
{
    TestPanel* b = MakePanel(L"StackTop", wxPoint(100, 100));
    TestPanel* a = MakePanel(L"StackBelow", wxPoint(500, 500));
    ShowPanel(b);
    ShowPanel(a);

    // a is dropped 8 right of and 10 below b's bottom-left, which is close enough to stack. a ends
    // exactly on (100, b's bottom), and the sticky flags reach the profile as 1.
    DragCaption(a, wxPoint(108, b->GetPosition().y + b->GetSize().y + 10));
    EXPECT_TRUE(g_stickyDragManager.IsInStack(a));
    EXPECT_TRUE(g_stickyDragManager.IsInStack(b));
    EXPECT_EQ(a->GetPosition(), wxPoint(100, b->GetPosition().y + b->GetSize().y));
    EXPECT_EQ(Profile(L"StackTop", L"sticky"), 1);
    EXPECT_EQ(Profile(L"StackBelow", L"sticky"), 1);
    // The drag is no click: nothing collapsed.
    EXPECT_FALSE(a->IsMinimized());

    // Collapsing the top pulls the panel below up under its caption.
    ClickCaption(b);
    // Once the top panel collapses, the panel below follows it up to just under its caption, which
    // may take event processing, hence the wait.
    ASSERT_TRUE(PumpEventsUntil([a, b] { return a->GetPosition().y == b->GetPosition().y + b->GetCaptionHeight(); }));

    // Hiding a stacked panel takes it out of the stack.
    b->ShowPanel(false);
    // Hiding the top panel takes it out of the stack and writes 0 to its sticky key.
    EXPECT_FALSE(g_stickyDragManager.IsInStack(b));
    EXPECT_EQ(Profile(L"StackTop", L"sticky"), 0);
}

namespace {

class CountingPage : public CStackedPage {
public:
    explicit CountingPage(int templateId) : CStackedPage(templateId) {}
    // The page counts its own show and hide notices and records each host show value in order.
    void OnShown() override { ++shown; }
    void OnHidden() override { ++hidden; }
    void OnHostShow(bool show) override { hostShows.push_back(show); }
    CString GetTooltipText(UINT id) override { return id == 2001 ? CString(L"Page tip") : CString(); }

    int shown = 0;
    int hidden = 0;
    std::vector<bool> hostShows;
    wxButton* button = nullptr;

protected:
    bool OnInitDialog() override
    {
        // The page is given the placeholder's 180 x 60 size.
        SetSize(180, 60);
        button = new wxButton(this, 2001, "Go", wxPoint(5, 5));
        return true;
    }
};

class TwoPagePanel : public CStackedDialog {
public:
    TwoPagePanel() : CStackedDialog(kPlaceholderId) {}
    CString GetProfileSection() const override { return L"TwoPages"; }

    std::vector<std::pair<CStackedPage*, bool>> pageEvents;

protected:
    bool OnInitDialog() override
    {
        CStackedDialog::OnInitDialog();
        // The placeholder sits at (12, 30) in the client area with the id passed to
        // CStackedDialog, and the test expects pages to be placed there.
        new wxWindow(GetClientArea(), kPlaceholderId, wxPoint(12, 30), wxSize(180, 60));
        return true;
    }
    // Each page notice is recorded in order, so the test can compare the whole sequence.
    void OnPageShown(CStackedPage* page, bool shown) override { pageEvents.emplace_back(page, shown); }
};

}  // namespace

TEST_F(Panels, StackedPanelShowsOnePageAtItsPlaceholder)
{
    auto* panel = new TwoPagePanel;
    ASSERT_TRUE(panel->Create(m_main, L"Pages", kContents, wxID_ANY, wxPoint(300, 300)));
    // Pages are windows of the panel: they go with it.
    CountingPage& first = *new CountingPage(501);
    CountingPage& second = *new CountingPage(502);
    // A null page is refused with -1 and takes no index, so the real pages get 0 and 1.
    EXPECT_EQ(panel->AddPage(nullptr), -1);
    EXPECT_EQ(panel->AddPage(&first), 0);
    EXPECT_EQ(panel->AddPage(&second), 1);
    EXPECT_EQ(first.GetPosition(), wxPoint(12, 30));
    EXPECT_FALSE(first.IsShown());
    EXPECT_EQ(first.button->GetToolTipText(), "Page tip");

    panel->ShowPanel(true);
    panel->SelectPage(&first);
    // Selecting the page that is already shown must add no second shown event; the expected
    // sequence has just one {first, true}.
    panel->SelectPage(&first);
    panel->SelectPage(&second);
    EXPECT_FALSE(first.IsShown());
    EXPECT_TRUE(second.IsShown());
    EXPECT_EQ(panel->GetCurrentPage(), &second);
    EXPECT_EQ(first.shown, 1);
    EXPECT_EQ(first.hidden, 1);
    const std::vector<std::pair<CStackedPage*, bool>> expected = {{&first, true}, {&first, false}, {&second, true}};
    EXPECT_EQ(panel->pageEvents, expected);
    // The first page received exactly one host-show notice, with the value true.
    EXPECT_EQ(first.hostShows, std::vector<bool>{true});

    // This panel is not in m_panels, so the test destroys it itself, and its pages list must be
    // empty afterwards.
    panel->Destroy();
    EXPECT_TRUE(panel->GetPages().empty());
}

TEST_F(Panels, ACollapsedPanelShowsOnlyItsCaptionWithTheTitle)
{
    TestPanel* panel = MakePanel(L"Looks");
    ShowPanel(panel);
    const wxImage open = ScreenImage(panel);
    // The caption's colour at its top-left, the contents' below it.
    EXPECT_TRUE(SameColour(PixelAt(open, 1, 1), 0x705440));
    // Below the caption, the contents area has the system button-face colour.
    EXPECT_TRUE(SameColour(PixelAt(open, 150, panel->GetCaptionHeight() + 5), GetSysColor(COLOR_BTNFACE)));
    bool titleDrawn = false;
    // Some pixel in the caption between x = 16 and 99 must have high red and green values, which
    // is taken as the title's text being drawn.
    for (int x = 16; x < 100 && !titleDrawn; ++x)
        for (int y = 0; y < panel->GetCaptionHeight() && !titleDrawn; ++y)
            titleDrawn = open.GetRed(x, y) > 200 && open.GetGreen(x, y) > 200;
    EXPECT_TRUE(titleDrawn);

    ClickCaption(panel);
    const wxImage collapsed = ScreenImage(panel);
    // The collapsed screenshot is exactly one caption high.
    EXPECT_EQ(collapsed.GetHeight(), panel->GetCaptionHeight());
}

TEST_F(Panels, SizingKeepsFixedSidesAndTheMinimumSize)
{
    struct Case {
        const char* what;
        bool sticky, resizable;
        UINT side;
        RECT proposed;
        RECT expected;
    };
    // Every panel is at (100, 100), 202 x 141, with a minimum height of 100.
    const Case cases[] = {
        {"a fixed sticky panel keeps its rectangle", true, false, CZpDialog::kSizeBottomRight, {100, 100, 400, 400},
         {100, 100, 302, 241}},
        {"too low from the top: the top edge gives way", true, true, CZpDialog::kSizeTop, {100, 200, 302, 241},
         {100, 141, 302, 241}},
        {"too low from the bottom: the bottom edge gives way", true, true, CZpDialog::kSizeBottom, {100, 100, 302, 150},
         {100, 100, 302, 200}},
        {"too narrow: the right edge gives way", true, true, CZpDialog::kSizeLeft, {250, 100, 302, 241},
         {250, 100, 452, 241}},
        {"not sticky, too narrow from the left: the left edge gives way", false, true, CZpDialog::kSizeLeft,
         {250, 100, 302, 241}, {100, 100, 302, 241}},
        {"not sticky, too low from the top-right: the top edge gives way", false, true, CZpDialog::kSizeTopRight,
         {100, 200, 350, 241}, {100, 141, 350, 241}},
        {"not sticky and fixed: nothing is enforced", false, false, CZpDialog::kSizeBottom, {100, 100, 302, 150},
         {100, 100, 302, 150}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own section, so that profile values from one case can't reach the
        // next.
        const std::wstring section = L"Sizing" + std::to_wstring(index++);
        auto* panel = new TestPanel(section.c_str(), c.resizable);
        panel->sticky = c.sticky;
        ASSERT_TRUE(panel->Create(m_main, L"Sizing", kContents, wxID_ANY, wxPoint(100, 100)));
        m_panels.push_back(panel);
        RECT rect = c.proposed;
        // Each case starts at 100 to 302 across and 100 to 241 down. From the top, bottom 241
        // minus the minimum 100 puts the top at 141, and from the bottom, 100 + 100 puts the
        // bottom at 200. When a sticky panel is too narrow from the left, the left edge 250 is
        // kept and the right moves to 250 + 202 = 452. When the panel is not sticky, the left edge
        // goes back to 302 - 202 = 100.
        panel->OnSizing(c.side, &rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.what;
        EXPECT_EQ(rect.top, c.expected.top) << c.what;
        EXPECT_EQ(rect.right, c.expected.right) << c.what;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.what;
    }
}

TEST_F(Panels, AResizablePanelHiddenWhileCollapsedExpandsToItsFullHeightAgain)
{
    TestPanel* panel = MakePanel(L"HiddenCollapsed", wxPoint(100, 100), true);
    ShowPanel(panel);
    const int full = panel->GetSize().y;
    ClickCaption(panel);
    ASSERT_EQ(panel->GetSize().y, panel->GetCaptionHeight());
    // The panel is hidden while collapsed and then shown again, and it must come back collapsed.
    panel->ShowPanel(false);
    ShowPanel(panel);
    EXPECT_TRUE(panel->IsMinimized());
    EXPECT_EQ(panel->GetSize().y, panel->GetCaptionHeight());
    ClickCaption(panel);
    // Expanding must restore the full height that was measured before the collapse, not the
    // caption height it was last shown at.
    EXPECT_EQ(panel->GetSize().y, full);
}

TEST_F(Panels, APanelCollapsedBeforeItHadAPlaceComesBackCollapsed)
{
    SetProfile(L"NoPlace", L"Minimized", 1);
    TestPanel* panel = MakePanel(L"NoPlace");
    ShowPanel(panel);
    // Minimized = 1 is saved with no x or y, yet the panel still comes back collapsed, and it was
    // never refreshed or made to listen.
    EXPECT_EQ(panel->GetSize().y, panel->GetCaptionHeight());
    EXPECT_FALSE(panel->IsListening());
    EXPECT_EQ(panel->refreshes, 0);
}

TEST_F(Panels, ADestroyedPanelLeavesTheManager)
{
    TestPanel* panel = MakePanel(L"Destroyed");
    ShowPanel(panel);
    ASSERT_GE(g_stickyDragManager.IndexOfWindow(panel), 0);
    // m_panels is cleared so that the fixture won't destroy the panel again; the test then checks
    // that destroying it removes it from the manager.
    m_panels.clear();
    panel->Destroy();
    EXPECT_LT(g_stickyDragManager.IndexOfWindow(panel), 0);
}

TEST_F(Panels, ADoubleClickOnTheCaptionTogglesOnlyAStickyPanel)
{
    // Each pass uses a new section, and only the sticky panel ends up minimized after the
    // double-click.
    for (const bool sticky : {true, false}) {
        TestPanel* panel = MakePanel(sticky ? L"DoubleSticky" : L"DoubleFree");
        panel->sticky = sticky;
        ShowPanel(panel);
        CaptionMouse(panel, wxEVT_LEFT_DCLICK, wxPoint(40, 8), true);
        EXPECT_EQ(panel->IsMinimized(), sticky) << sticky;
    }
}

TEST_F(Panels, APanelThatIsNotStickyIsDraggedFreely)
{
    TestPanel* b = MakePanel(L"FreeTop", wxPoint(100, 100));
    TestPanel* a = MakePanel(L"FreeBelow", wxPoint(500, 500));
    a->sticky = false;
    ShowPanel(b);
    ShowPanel(a);
    const wxPoint target(108, b->GetPosition().y + b->GetSize().y + 10);
    // The same drop that stacks a sticky panel leaves a non-sticky one exactly at the target,
    // unstacked and not collapsed.
    DragCaption(a, target);
    EXPECT_EQ(a->GetPosition(), target);
    EXPECT_FALSE(g_stickyDragManager.IsInStack(a));
    EXPECT_FALSE(a->IsMinimized());
}

TEST_F(Panels, HidingTheMiddleOfAStackOfThreeDropsTheTopOntoTheBottom)
{
    TestPanel* top = MakePanel(L"ThreeTop", wxPoint(100, 100));
    TestPanel* middle = MakePanel(L"ThreeMiddle", wxPoint(500, 300));
    TestPanel* bottom = MakePanel(L"ThreeBottom", wxPoint(800, 300));
    for (TestPanel* panel : {top, middle, bottom})
        ShowPanel(panel);
    // The middle panel is dropped 4 right and 6 below the top one, and the bottom panel 4 left and
    // 6 below the middle one, which forms a stack of three.
    DragCaption(middle, wxPoint(104, top->GetPosition().y + top->GetSize().y + 6));
    DragCaption(bottom, wxPoint(96, middle->GetPosition().y + middle->GetSize().y + 6));
    ASSERT_EQ(g_stickyDragManager.GetStack().size(), 3u);
    const wxPoint bottomBefore = bottom->GetPosition();

    middle->ShowPanel(false);
    // Hiding the middle panel keeps the bottom one where it was and moves the top one so that its
    // bottom meets the bottom panel's top. Only the hidden panel's sticky key drops to 0.
    EXPECT_EQ(bottom->GetPosition(), bottomBefore);
    EXPECT_EQ(top->GetPosition(), wxPoint(bottomBefore.x, bottomBefore.y - top->GetSize().y));
    EXPECT_EQ(Profile(L"ThreeMiddle", L"sticky"), 0);
    EXPECT_EQ(Profile(L"ThreeTop", L"sticky"), 1);
    EXPECT_EQ(Profile(L"ThreeBottom", L"sticky"), 1);
}
