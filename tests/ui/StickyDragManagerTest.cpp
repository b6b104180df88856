// The sticky drag manager on panels and screens of known rectangles: drags replayed step by
// step as a panel's caption sends them, and what snaps, stacks and re-snaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/StickyDragManager.h"

namespace {

// A panel window reduced to its rectangle, its width rules and its profile's "sticky" value.
class PanelRect : public IStickyPanel {
public:
    // The starting width also becomes the minimum width that GetMinWidth reports, so a panel made
    // 260 wide can later be widened but reports 260 as its floor; fixedWidth starts true.
    PanelRect(int x, int y, int width, int height) : m_rect{x, y, x + width, y + height}, m_minWidth(width) {}

    RECT GetPanelRect() const override { return m_rect; }
    void MovePanel(int x, int y) override
    {
        // The current width and height are kept and only the corner moves, so the rectangle keeps
        // its size; each call is counted, which lets a test see whether the manager moved the
        // panel at all.
        m_rect = RECT{x, y, x + Width(), y + Height()};
        ++moves;
    }
    // Only the right edge moves, so the left edge stays put; this is not counted as a move.
    void SetPanelWidth(int width) override { m_rect.right = m_rect.left + width; }
    bool IsFixedWidth() const override { return fixedWidth; }
    int GetMinWidth() const override { return m_minWidth; }
    int GetPanelWidth() const override { return Width(); }
    // Only 1 or 0 is ever stored here, so the -1 start value shows that the manager never wrote
    // the flag.
    void SetStickyFlag(bool value) override { sticky = value ? 1 : 0; }

    int Left() const { return m_rect.left; }
    int Top() const { return m_rect.top; }
    int Bottom() const { return m_rect.bottom; }
    int Width() const { return m_rect.right - m_rect.left; }
    int Height() const { return m_rect.bottom - m_rect.top; }

    bool fixedWidth = true;
    // -1 while never written.
    int sticky = -1;
    int moves = 0;

private:
    RECT m_rect;
    int m_minWidth;
};

// A fake desktop whose public fields the tests change: a 1280 x 1024 primary screen at the origin,
// a virtual screen of the same size, one monitor and no main window until hasMain is set.
class Desktop : public IStickyDesktop {
public:
    RECT GetPrimaryScreenRect() const override { return screen; }
    // The main rectangle is written even when hasMain is false; only the return value tells the
    // manager whether to use it.
    bool GetMainWindowRect(RECT& rect) const override
    {
        rect = main;
        return hasMain;
    }
    void GetVirtualScreenSize(int& width, int& height) const override
    {
        width = virtualWidth;
        height = virtualHeight;
    }
    int GetMonitorCount() const override { return monitors; }

    RECT screen{0, 0, 1280, 1024};
    RECT main{0, 0, 0, 0};
    bool hasMain = false;
    int virtualWidth = 1280;
    int virtualHeight = 1024;
    int monitors = 1;
};

class StickyDrag : public ::testing::Test {
protected:
    // Each panel is owned by m_panels for the whole test, so the pointer given to Register stays
    // valid even after a case unregisters the panel.
    PanelRect& AddPanel(int x, int y, int width = 200, int height = 150)
    {
        m_panels.push_back(std::make_unique<PanelRect>(x, y, width, height));
        m_manager.Register(m_panels.back().get());
        return *m_panels.back();
    }

    // The caption is grabbed 10 pixels right of and 5 below the panel's top-left, then the
    // mouse moves in steps of at most 8 pixels (or in the given number of steps) until the
    // panel's top-left would be at (x, y).
    void Drag(PanelRect& panel, int x, int y, int steps = 0)
    {
        const POINT grab{10, 5};
        const POINT start{panel.Left() + grab.x, panel.Top() + grab.y};
        // The grab offset is the same at both ends, so the mouse travels exactly as far as the
        // panel's top-left should: dx and dy are both the panel's offset.
        const int dx = x + grab.x - start.x;
        const int dy = y + grab.y - start.y;
        // Example: moving from (600, 600) to (305, 255) gives dx = -295 and dy = -345, so the step
        // count is 345 / 8 + 1 = 44 and no step exceeds 8 pixels.
        if (steps == 0)
            steps = std::max(std::abs(dx), std::abs(dy)) / 8 + 1;
        // The window is set before BeginDrag, and BeginDrag gets the mouse point and the grab
        // offset inside the caption.
        m_manager.SetDragWindow(&panel);
        m_manager.BeginDrag(start, grab);
        for (int step = 1; step <= steps; ++step) {
            // The panel's current rectangle goes in, and OnMoving may rewrite it. The integer
            // division puts the last step exactly on the target, because dx * steps / steps is dx.
            RECT rect = panel.GetPanelRect();
            m_manager.OnMoving(start.x + dx * step / steps, start.y + dy * step / steps, rect);
            // After every step, the rectangle that OnMoving hands back must agree with where the
            // manager actually moved the panel.
            EXPECT_EQ(rect.left, panel.Left());
            EXPECT_EQ(rect.top, panel.Top());
        }
    }

    // Three panels of different heights docked into one stack, top to bottom.
    std::vector<PanelRect*> StackOfThree()
    {
        // The first panel's bottom is 100 + 150 = 250, so b is dropped 5 right of and 5 below that
        // corner. Once b sits at (300, 250), its bottom is 370, and c is dropped 2 right of and 5
        // below b.
        PanelRect& a = AddPanel(300, 100, 200, 150);
        PanelRect& b = AddPanel(600, 600, 200, 120);
        PanelRect& c = AddPanel(900, 600, 200, 100);
        Drag(b, 305, 255);
        Drag(c, 302, 375);
        return {&a, &b, &c};
    }

    // The desktop is declared before the manager, so it is constructed first; the manager is then
    // built with a reference to it.
    Desktop m_desktop;
    CStickyDragManager m_manager{m_desktop};
    std::vector<std::unique_ptr<PanelRect>> m_panels;
};

}  // namespace

// The panels are 200 wide and the screen is 1280 wide. A right edge 19 pixels short of 1280 (x =
// 1061) lands at x = 1080, while 20 pixels short (x = 1060) stays.
TEST_F(StickyDrag, PanelSnapsToTheScreenEdgesWithinNineteenPixels)
{
    struct Case {
        const char* what;
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {"19 from the left edge lands on it", 19, 400, 0, 400},
        {"20 from the left edge stays", 20, 400, 20, 400},
        {"19 from the right edge lands on it", 1280 - 200 - 19, 400, 1080, 400},
        {"20 from the right edge stays", 1280 - 200 - 20, 400, 1060, 400},
        {"19 below the top edge lands on it", 400, 19, 400, 0},
        {"20 below the top edge stays", 400, 20, 400, 20},
    };
    // Each case makes a fresh panel at (500, 500) and unregisters it at the end, so earlier panels
    // never become snap targets. One step means a single OnMoving call jumps straight to the
    // target.
    for (const Case& c : cases) {
        PanelRect& panel = AddPanel(500, 500);
        Drag(panel, c.x, c.y, 1);
        EXPECT_EQ(panel.Left(), c.expectedX) << c.what;
        EXPECT_EQ(panel.Top(), c.expectedY) << c.what;
        m_manager.Unregister(&panel);
    }
}

TEST_F(StickyDrag, PanelStaysOnThePrimaryScreenVerticallyAndWithOneMonitorSideways)
{
    struct Case {
        int monitors;
        int x, y;
        int expectedX, expectedY;
    };
    // One monitor clamps in both directions: x = -500 becomes 0, x = 1500 becomes 1280 - 200 =
    // 1080, y = 1000 becomes 1024 - 150 = 874, and y = -300 becomes 0. With two monitors only y is
    // clamped, so x = -500 and x = 1500 stay.
    const Case cases[] = {
        {1, 400, 1000, 400, 1024 - 150}, {1, 400, -300, 400, 0},   {1, -500, 400, 0, 400},
        {1, 1500, 400, 1080, 400},       {2, 400, 1000, 400, 874}, {2, 400, -300, 400, 0},
        {2, -500, 400, -500, 400},       {2, 1500, 400, 1500, 400},
    };
    for (const Case& c : cases) {
        // The monitor count is set before the panel is added and dragged, so the drag reads it.
        m_desktop.monitors = c.monitors;
        PanelRect& panel = AddPanel(500, 500);
        Drag(panel, c.x, c.y, 1);
        EXPECT_EQ(panel.Left(), c.expectedX) << c.monitors << " monitors, to " << c.x << ", " << c.y;
        EXPECT_EQ(panel.Top(), c.expectedY) << c.monitors << " monitors, to " << c.x << ", " << c.y;
        m_manager.Unregister(&panel);
    }
}

TEST_F(StickyDrag, PanelSticksToTheMainWindowsOutsideEdges)
{
    m_desktop.hasMain = true;
    m_desktop.main = RECT{300, 100, 900, 700};
    struct Case {
        const char* what;
        int x, y;
        int expectedX, expectedY;
    };
    // The main window spans x 300 to 900 and y 100 to 700. A left edge at 915 is 15 from 900 and
    // lands on it. A 200-wide panel at x = 88 has its right edge 12 from 300, so it moves to x =
    // 100. A top at 712 lands on 700. At (910, 690) both snaps happen at once. A left edge 20 away
    // stays.
    const Case cases[] = {
        {"left edge near the main window's right edge", 915, 300, 900, 300},
        {"right edge near the main window's left edge", 300 - 200 - 12, 300, 100, 300},
        {"top near the main window's bottom edge", 500, 712, 500, 700},
        {"beside and below at once", 910, 690, 900, 700},
        {"20 away from the right edge stays", 920, 300, 920, 300},
    };
    for (const Case& c : cases) {
        // Each case starts at (1000, 300), outside the main window, and ends unregistered so it
        // cannot attract the next case's panel.
        PanelRect& panel = AddPanel(1000, 300);
        Drag(panel, c.x, c.y, 1);
        EXPECT_EQ(panel.Left(), c.expectedX) << c.what;
        EXPECT_EQ(panel.Top(), c.expectedY) << c.what;
        m_manager.Unregister(&panel);
    }
}

// b's bottom-left is (300, 250), and a is dropped 10 right and 12 below it. The panel already in
// place heads the stack and stays where it was, while the dragged one is aligned under it.
TEST_F(StickyDrag, AlignedPanelsFormAStackWithTheDraggedPanelBelow)
{
    PanelRect& b = AddPanel(300, 100);
    PanelRect& a = AddPanel(700, 500);
    Drag(a, 310, 262);

    ASSERT_EQ(m_manager.GetStack().size(), 2u);
    EXPECT_EQ(m_manager.GetStack()[0], &b);
    EXPECT_EQ(m_manager.GetStack()[1], &a);
    EXPECT_EQ(a.Left(), b.Left());
    EXPECT_EQ(a.Top(), b.Bottom());
    EXPECT_EQ(b.Left(), 300);
    EXPECT_EQ(b.Top(), 100);
    EXPECT_EQ(a.sticky, 1);
    EXPECT_EQ(b.sticky, 1);
}

// 30 pixels to the right is too far to line up, so a stays where it was dropped and its flag is
// never written.
TEST_F(StickyDrag, PanelsThatDoNotLineUpFormNoStack)
{
    AddPanel(300, 100);
    PanelRect& a = AddPanel(700, 500);
    Drag(a, 330, 262);
    EXPECT_TRUE(m_manager.GetStack().empty());
    EXPECT_EQ(a.Left(), 330);
    EXPECT_EQ(a.sticky, -1);
}

TEST_F(StickyDrag, DraggingTheTopOfTheStackMovesEveryMember)
{
    // Dragging the head of the stack to (500, 200) must carry each lower member along, each at x =
    // 500 with its top on the bottom of the one above.
    const std::vector<PanelRect*> stack = StackOfThree();
    ASSERT_EQ(m_manager.GetStack().size(), 3u);
    Drag(*stack[0], 500, 200);

    EXPECT_EQ(stack[0]->Left(), 500);
    EXPECT_EQ(stack[0]->Top(), 200);
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(stack[k]->Left(), 500) << k;
        EXPECT_EQ(stack[k]->Top(), stack[k - 1]->Bottom()) << k;
    }
}

TEST_F(StickyDrag, PullingAMemberSidewaysTakesItOutAndClosesTheGap)
{
    const std::vector<PanelRect*> stack = StackOfThree();
    PanelRect& top = *stack[0];
    PanelRect& middle = *stack[1];
    PanelRect& bottom = *stack[2];
    // Only x changes (to 700), so the middle panel leaves sideways. The manager drops it from the
    // stack and writes 0 to its flag, and the bottom panel is moved up under the top one.
    Drag(middle, 700, middle.Top());

    ASSERT_EQ(m_manager.GetStack().size(), 2u);
    EXPECT_FALSE(m_manager.IsInStack(&middle));
    EXPECT_EQ(middle.sticky, 0);
    EXPECT_EQ(middle.Left(), 700);
    EXPECT_EQ(bottom.Left(), top.Left());
    EXPECT_EQ(bottom.Top(), top.Bottom());
    EXPECT_EQ(bottom.sticky, 1);
}

TEST_F(StickyDrag, HidingTheMiddleOfThreeDropsTheTopOntoTheBottom)
{
    const std::vector<PanelRect*> stack = StackOfThree();
    PanelRect& top = *stack[0];
    PanelRect& bottom = *stack[2];
    const RECT bottomBefore = bottom.GetPanelRect();

    // What hiding a stacked panel does.
    m_manager.Unregister(stack[1]);
    // After the middle panel is unregistered, re-snapping keeps the lowest panel where it was and
    // moves the one above down so that its bottom meets the lowest panel's top.
    m_manager.ReSnapStack();

    EXPECT_EQ(bottom.Left(), bottomBefore.left);
    EXPECT_EQ(bottom.Top(), bottomBefore.top);
    EXPECT_EQ(top.Bottom(), bottom.Top());
    EXPECT_EQ(top.Left(), bottom.Left());
}

TEST_F(StickyDrag, ReSnappingKeepsTheTopOfALowStackOnTheScreen)
{
    m_desktop.virtualHeight = 1024;
    const std::vector<PanelRect*> stack = StackOfThree();
    // The whole stack slid down until its top lies 30 pixels above the screen's bottom.
    const int shift = 1024 - 30 - stack[0]->Top();
    for (PanelRect* panel : stack)
        panel->MovePanel(panel->Left(), panel->Top() + shift);
    m_manager.ReSnapStack();

    EXPECT_EQ(stack[0]->Bottom(), 1024);
    EXPECT_EQ(stack[1]->Top(), stack[0]->Bottom());
    EXPECT_EQ(stack[2]->Top(), stack[1]->Bottom());
}

TEST_F(StickyDrag, StackMembersTakeOneWidthNeverBelowAMembersMinimum)
{
    struct Case {
        const char* what;
        bool fixed;
        int belowWidth;
        int expected;
    };
    // The top panel's minimum width is 200, the lower one's 260.
    const Case cases[] = {
        {"the widest, when widths may change", false, 300, 300},
        {"the widest minimum, when every width is fixed", true, 300, 260},
        {"the lower panel's minimum, wider than the top one's", true, 260, 260},
    };
    // The top panel is created 200 wide and the lower one 260 wide, which sets their minimums.
    // belowWidth 300 widens the lower panel past its minimum. With every width fixed, the stack
    // takes 260, the larger minimum, and not the 300 the lower panel currently has.
    for (const Case& c : cases) {
        PanelRect& top = AddPanel(300, 100, 200);
        PanelRect& below = AddPanel(700, 500, 260);
        below.SetPanelWidth(c.belowWidth);
        top.fixedWidth = below.fixedWidth = c.fixed;
        // The lower panel is dropped exactly on the top panel's bottom-left corner (300, 250), so
        // the stack forms without any offset.
        Drag(below, 300, 250);
        ASSERT_EQ(m_manager.GetStack().size(), 2u) << c.what;
        m_manager.EqualizeWidths();
        EXPECT_EQ(top.Width(), c.expected) << c.what;
        EXPECT_EQ(below.Width(), c.expected) << c.what;
        // Both panels leave the manager so that the next case's new panels don't snap to them.
        m_manager.Unregister(&top);
        m_manager.Unregister(&below);
    }
}

TEST_F(StickyDrag, AStackResizedBelowAMembersMinimumTakesThatMinimum)
{
    PanelRect& top = AddPanel(300, 100, 200);
    PanelRect& below = AddPanel(700, 500, 260);
    top.fixedWidth = below.fixedWidth = false;
    Drag(below, 300, 250);
    ASSERT_EQ(m_manager.GetStack().size(), 2u);
    // 220 is below the lower panel's 260 minimum, so both members take 260; 320 is above both
    // minimums and is used as given.
    m_manager.SetStackWidth(220);
    EXPECT_EQ(top.Width(), 260);
    EXPECT_EQ(below.Width(), 260);
    m_manager.SetStackWidth(320);
    EXPECT_EQ(top.Width(), 320);
    EXPECT_EQ(below.Width(), 320);
}

TEST_F(StickyDrag, APanelShownBelowTheStackJoinsIt)
{
    const std::vector<PanelRect*> stack = StackOfThree();
    // The late panel is 5 right of and 8 below the stack's bottom corner. Register alone, with no
    // drag, must pull it in at the end of the stack and align it.
    auto late = std::make_unique<PanelRect>(stack[2]->Left() + 5, stack[2]->Bottom() + 8, 200, 90);
    m_manager.Register(late.get());

    ASSERT_EQ(m_manager.GetStack().size(), 4u);
    EXPECT_EQ(m_manager.GetStack().back(), late.get());
    EXPECT_EQ(late->Left(), stack[2]->Left());
    EXPECT_EQ(late->Top(), stack[2]->Bottom());
    EXPECT_EQ(late->sticky, 1);
    // late is not owned by m_panels and is freed when this test returns, so it leaves the manager
    // first, because the manager holds its pointer in the stack.
    m_manager.Unregister(late.get());
}

TEST_F(StickyDrag, AStackOfOneDissolvesWhenItsPanelIsDragged)
{
    const std::vector<PanelRect*> stack = StackOfThree();
    m_manager.Unregister(stack[1]);
    m_manager.Unregister(stack[2]);
    ASSERT_EQ(m_manager.GetStack().size(), 1u);
    // With only one member left, dragging that panel to (640, 500) must dissolve the stack rather
    // than move a stack of one.
    Drag(*stack[0], 640, 500);
    EXPECT_TRUE(m_manager.GetStack().empty());
    EXPECT_EQ(stack[0]->Left(), 640);
}

TEST_F(StickyDrag, APanelThatIsGoneIsNoLongerDragged)
{
    PanelRect& panel = AddPanel(500, 500);
    m_manager.SetDragWindow(&panel);
    // The drag is begun and the panel is then unregistered in the middle of it, which must clear
    // the manager's drag window.
    m_manager.BeginDrag(POINT{510, 505}, POINT{10, 5});
    m_manager.Unregister(&panel);
    EXPECT_EQ(m_manager.GetDragWindow(), nullptr);

    // The rectangle holds arbitrary values. After the panel is gone, OnMoving must neither move it
    // nor rewrite the rectangle.
    RECT rect{1, 2, 3, 4};
    const int moves = panel.moves;
    m_manager.OnMoving(700, 700, rect);
    EXPECT_EQ(panel.moves, moves);
    EXPECT_EQ(rect.left, 1);
}
