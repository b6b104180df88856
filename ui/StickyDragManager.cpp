/*
 * Carries out the snapping and stacking the class describes. Registered panels are kept in
 * m_windows, and the stack, top first, in m_stack. In each OnMoving step the pending moves are
 * cleared first. The snap helpers then record targets through SetTargetPos in the parallel lists
 * m_moveWnds and m_movePos, where a later target for a panel replaces its earlier one. ApplyMoves
 * then moves each panel once. GetTopLeft reads pending targets, so a member placed below another
 * follows that panel's new place within the same step.
 */
#include "ui/StickyDragManager.h"

#include <algorithm>
#include <cstdlib>

#include <wx/frame.h>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/SystemInfo.h"
#include "support/SystemQueries.h"

namespace {

// The screens as the system reports them; the primary screen is at (0, 0).
class CSystemDesktop : public IStickyDesktop {
public:
    RECT GetPrimaryScreenRect() const override
    {
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    bool GetMainWindowRect(RECT& rect) const override
    {
        // The frame's position and size become a RECT with exclusive right and bottom: a 300 x 200
        // frame at (10, 20) gives {10, 20, 310, 220}.
        const CFrameWnd* frame = AfxGetMainWnd();
        if (!frame)
            return false;
        const wxRect r = frame->GetScreenRect();
        rect = RECT{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
        return true;
    }
    void GetVirtualScreenSize(int& width, int& height) const override
    {
        orbisk::utils::GetScreenSize(width, height);
    }
    int GetMonitorCount() const override { return orbisk::utils::GetMonitorCount(); }
};

// A function-local static is built on first use, so the global manager's constructor gets a fully
// made desktop whatever the static initialization order.
const CSystemDesktop& SystemDesktop()
{
    static const CSystemDesktop desktop;
    return desktop;
}

bool Near(int a, int b)
{
    return std::abs(a - b) < CStickyDragManager::kSnapDistance;
}

// Overlap of open intervals: rectangles that only share an edge do not intersect, which is why
// CollectFrom first grows its rectangle by kSnapDistance.
bool Intersect(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Position of the item in the list, or -1 for null or absent; serves both the panel lists and the
// pending-move list.
template <typename T>
int IndexOf(const std::vector<T*>& list, const T* item)
{
    if (!item)
        return -1;
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

}  // namespace

CStickyDragManager g_stickyDragManager;

CStickyDragManager::CStickyDragManager() : m_desktop(SystemDesktop()) {}

CStickyDragManager::CStickyDragManager(const IStickyDesktop& desktop) : m_desktop(desktop) {}

CStickyDragManager::~CStickyDragManager() = default;

void CStickyDragManager::Register(IStickyPanel* panel)
{
    if (!panel || IndexOfWindow(panel) >= 0)
        return;
    // A new panel joins only when a stack exists and FindStackInsertIndex places it. AppendToStack
    // then puts it at the bottom whatever index was found and moves it there, after which the
    // widths are evened.
    if (!m_stack.empty() && FindStackInsertIndex(panel) >= 0) {
        AppendToStack(panel);
        EqualizeWidths();
    }
    m_windows.push_back(panel);
}

void CStickyDragManager::Unregister(IStickyPanel* panel)
{
    if (!panel)
        return;
    std::erase(m_windows, panel);
    std::erase(m_stack, panel);
    // A panel that is gone must leave nothing behind that a later step would reach.
    for (size_t i = m_moveWnds.size(); i-- > 0;)
        if (m_moveWnds[i] == panel) {
            m_moveWnds.erase(m_moveWnds.begin() + static_cast<std::ptrdiff_t>(i));
            m_movePos.erase(m_movePos.begin() + static_cast<std::ptrdiff_t>(i));
        }
    // With no dragged panel, OnMoving stops at its null check.
    if (m_pDragWnd == panel)
        m_pDragWnd = nullptr;
}

int CStickyDragManager::IndexInStack(const IStickyPanel* panel) const
{
    return IndexOf(m_stack, panel);
}

int CStickyDragManager::IndexOfWindow(const IStickyPanel* panel) const
{
    return IndexOf(m_windows, panel);
}

void CStickyDragManager::BeginDrag(POINT /*point*/, POINT grabOffset)
{
    // Only the offset is kept; it is subtracted from each later cursor position to give the
    // dragged panel's top-left.
    m_ptGrabOffset = grabOffset;
    // A stack of one is no stack: the panel drags freely.
    if (m_stack.size() == 1)
        m_stack.clear();
}

void CStickyDragManager::OnMoving(int x, int y, RECT& rect)
{
    m_ptCursor = POINT{x, y};
    // Targets left from an earlier step are dropped, so only this step's targets are applied.
    m_moveWnds.clear();
    m_movePos.clear();
    if (!m_pDragWnd)
        return;
    // The free position follows the cursor; any snap below overrides it, as SetTargetPos keeps one
    // target per panel.
    SetTargetPos(m_pDragWnd, x - m_ptGrabOffset.x, y - m_ptGrabOffset.y);

    const int index = IndexInStack(m_pDragWnd);
    // Without a stack, a group may gather around the panel. The top drags the whole stack,
    // snapping to screen and frame and pulling the members below after it. A lower member stays
    // while its left edge is near the top's and otherwise leaves, with the members below closing
    // the gap. An outside panel may join.
    if (m_stack.empty()) {
        DockGroup();
    } else if (index == 0) {
        SnapToScreen();
        SnapToMainFrame();
        RestackBelow(m_pDragWnd, false);
    } else if (index > 0) {
        if (Near(rect.left, m_stack.front()->GetPanelRect().left)) {
            SnapToStack();
        } else {
            RemoveFromStackAt(index);
            // Members after the removed one shift up one index and each is snapped below its new
            // predecessor: removing index 1 of 4 re-snaps the new indices 1 and 2.
            for (int k = index; k < static_cast<int>(m_stack.size()); ++k)
                SnapInStack(m_stack[static_cast<size_t>(k)], k);
        }
    } else {
        SnapToStack();
        // A panel that just became the top was placed directly above the old top; screen and frame
        // snapping would pull it away from there.
        if (IndexInStack(m_pDragWnd) != 0) {
            SnapToScreen();
            SnapToMainFrame();
        }
    }
    ApplyMoves();
    if (m_pDragWnd)
        rect = m_pDragWnd->GetPanelRect();
}

void CStickyDragManager::RestackBelow(IStickyPanel* panel, bool apply)
{
    const int index = IndexInStack(panel);
    if (index < 0)
        return;
    // GetBottomLeft reads pending targets, so each member lands below the new place of the one
    // above before any move is made: a 50-high top moved to y=100 puts the second member at y=150.
    for (size_t k = static_cast<size_t>(index) + 1; k < m_stack.size(); ++k) {
        const POINT below = GetBottomLeft(m_stack[k - 1]);
        SetTargetPos(m_stack[k], below.x, below.y);
    }
    if (apply)
        ApplyMoves();
}

void CStickyDragManager::ReSnapStack()
{
    for (size_t k = 0; k < m_stack.size(); ++k)
        SnapInStack(m_stack[k], static_cast<int>(k));
    ApplyMoves();
}

void CStickyDragManager::RestoreStack(const std::vector<IStickyPanel*>& topFirst)
{
    std::vector<IStickyPanel*> members;
    for (IStickyPanel* panel : topFirst)
        if (IndexOfWindow(panel) >= 0 && IndexOf(members, panel) < 0)
            members.push_back(panel);
    if (members.size() < 2)
        return;
    // Old members left out of the new stack lose their sticky flag; those kept are flagged again
    // below.
    for (IStickyPanel* panel : m_stack)
        if (IndexOf(members, panel) < 0)
            panel->SetStickyFlag(false);
    m_stack = std::move(members);
    for (IStickyPanel* panel : m_stack)
        panel->SetStickyFlag(true);
    ReSnapStack();
    EqualizeWidths();
}

void CStickyDragManager::EqualizeWidths()
{
    if (m_stack.empty())
        return;
    int widest = 0;
    bool allFixed = true;
    bool differ = false;
    const int first = m_stack.front()->GetPanelWidth();
    for (const IStickyPanel* member : m_stack) {
        widest = std::max(widest, member->GetPanelWidth());
        allFixed = allFixed && member->IsFixedWidth();
        differ = differ || member->GetPanelWidth() != first;
    }
    const int minimum = StackMinWidth();
    // Example, minimums 180 and 220: widths 200 and 250, not all fixed, differ, so both become
    // max(250, 220) = 250. If both were fixed-width, both would become 220. Equal widths at or
    // above the minimum change nothing.
    if (allFixed && widest != minimum) {
        for (IStickyPanel* member : m_stack)
            ResizeMember(member, minimum);
    } else if (differ || widest < minimum) {
        for (IStickyPanel* member : m_stack)
            ResizeMember(member, std::max(widest, minimum));
    }
}

void CStickyDragManager::SetStackWidth(int width)
{
    width = std::max(width, StackMinWidth());
    for (IStickyPanel* member : m_stack)
        ResizeMember(member, width);
}

int CStickyDragManager::StackMinWidth() const
{
    // Panels lay their controls out for their own minimum width: narrower, controls are cut.
    int minimum = 0;
    for (const IStickyPanel* member : m_stack)
        minimum = std::max(minimum, member->GetMinWidth());
    return minimum;
}

void CStickyDragManager::ResizeMember(IStickyPanel* panel, int width)
{
    // A member whose rectangle already has that width gets no resize call.
    if (Width(panel->GetPanelRect()) != width)
        panel->SetPanelWidth(width);
}

RECT CStickyDragManager::GetDragTarget() const
{
    // Built from the cursor alone, not from pending targets, at the panel's current size: cursor
    // (500, 300), offset (20, 10) and a 200 x 100 panel give {480, 290, 680, 390}.
    const RECT current = m_pDragWnd ? m_pDragWnd->GetPanelRect() : RECT{0, 0, 0, 0};
    const int left = m_ptCursor.x - m_ptGrabOffset.x;
    const int top = m_ptCursor.y - m_ptGrabOffset.y;
    return RECT{left, top, left + Width(current), top + Height(current)};
}

POINT CStickyDragManager::GetTopLeft(const IStickyPanel* panel) const
{
    // A pending target wins over the window's actual place.
    const int pending = IndexOf(m_moveWnds, panel);
    if (pending >= 0)
        return m_movePos[static_cast<size_t>(pending)];
    const RECT r = panel->GetPanelRect();
    return POINT{r.left, r.top};
}

POINT CStickyDragManager::GetBottomLeft(const IStickyPanel* panel) const
{
    POINT point = GetTopLeft(panel);
    // The height always comes from the window, since moves keep the size.
    point.y += Height(panel->GetPanelRect());
    return point;
}

bool CStickyDragManager::IsLeftAligned(const IStickyPanel* a, const IStickyPanel* b) const
{
    return Near(a->GetPanelRect().left, b->GetPanelRect().left);
}

void CStickyDragManager::SetTargetPos(IStickyPanel* panel, int x, int y)
{
    // At most one pending entry per panel: the old entry is removed and the new one is appended,
    // so the move order follows each panel's latest target.
    const int pending = IndexOf(m_moveWnds, panel);
    if (pending >= 0) {
        m_moveWnds.erase(m_moveWnds.begin() + pending);
        m_movePos.erase(m_movePos.begin() + pending);
    }
    m_moveWnds.push_back(panel);
    m_movePos.push_back(POINT{x, y});
}

void CStickyDragManager::ApplyMoves()
{
    // Moves happen only while the two lists have equal length; both lists are cleared either way.
    if (m_moveWnds.size() == m_movePos.size())
        for (size_t i = 0; i < m_moveWnds.size(); ++i)
            m_moveWnds[i]->MovePanel(m_movePos[i].x, m_movePos[i].y);
    m_moveWnds.clear();
    m_movePos.clear();
}

bool CStickyDragManager::SnapToScreen()
{
    if (!m_pDragWnd)
        return false;
    const RECT screen = m_desktop.GetPrimaryScreenRect();
    const RECT target = GetDragTarget();
    const int x = target.left;
    const int y = target.top;
    const int w = Width(target);
    const int h = Height(target);
    int nx = x;
    int ny = y;
    bool applied = false;
    if (Near(x, screen.left)) {
        nx = screen.left;
        applied = true;
    }
    // Checked after the left edge, so a panel near both sides takes the right one. On a 1920-wide
    // screen, a 200-wide panel at x=1705 has its right edge at 1905, so nx becomes 1720.
    if (Near(x + w, screen.right)) {
        nx = screen.right - w;
        applied = true;
    }
    if (Near(y, screen.top)) {
        ny = screen.top;
        applied = true;
    }
    // Across several monitors a panel may leave the primary screen sideways, never vertically.
    if (m_desktop.GetMonitorCount() == 1) {
        if (nx + w > screen.right) {
            nx = screen.right - w;
            applied = true;
        }
        if (nx < screen.left) {
            nx = screen.left;
            applied = true;
        }
    }
    // Bottom and top are clamped whatever the monitor count: on a 1080-high screen, a 300-high
    // panel at y=900 goes to y=780.
    if (ny > screen.bottom - h) {
        ny = screen.bottom - h;
        applied = true;
    }
    if (ny < screen.top) {
        ny = screen.top;
        applied = true;
    }
    if (applied)
        SetTargetPos(m_pDragWnd, nx, ny);
    return applied;
}

void CStickyDragManager::SnapToMainFrame()
{
    RECT main;
    if (!m_pDragWnd || !m_desktop.GetMainWindowRect(main))
        return;
    const RECT target = GetDragTarget();
    const int x = target.left;
    const int y = target.top;
    const int w = Width(target);
    int nx = x;
    bool horizontal = false;
    // The left edge snaps to the frame's right, or the right edge to the frame's left. A top near
    // the frame's bottom puts the panel right below the frame, keeping any horizontal snap.
    if (Near(x, main.right)) {
        nx = main.right;
        horizontal = true;
    }
    if (Near(x + w, main.left)) {
        nx = main.left - w;
        horizontal = true;
    }
    if (Near(y, main.bottom))
        SetTargetPos(m_pDragWnd, nx, main.bottom);
    else if (horizontal)
        SetTargetPos(m_pDragWnd, nx, y);
}

void CStickyDragManager::SnapToStack()
{
    if (m_stack.empty() || !m_pDragWnd)
        return;
    const RECT target = GetDragTarget();
    const RECT top = m_stack.front()->GetPanelRect();
    // Only a panel whose would-be left edge is near the top member's left edge can join.
    if (!Near(target.left, top.left))
        return;
    const int n = static_cast<int>(m_stack.size());
    // Tests in order: near the last member's bottom, it is appended; its bottom near the top's
    // top, it becomes the top; already a member, it is only put back in place.
    if (Near(target.top, m_stack.back()->GetPanelRect().bottom)) {
        InsertIntoStack(m_pDragWnd, n);
        return;
    }
    if (Near(target.bottom, top.top)) {
        InsertIntoStack(m_pDragWnd, 0);
        return;
    }
    if (const int at = IndexInStack(m_pDragWnd); at >= 0) {
        SnapInStack(m_pDragWnd, at);
        return;
    }
    // Otherwise it goes in where its top falls, above exclusive and below inclusive: with member
    // tops 100, 200 and 300, a target top of 250 inserts at index 2.
    for (int i = 1; i < n; ++i) {
        const int above = m_stack[static_cast<size_t>(i - 1)]->GetPanelRect().top;
        const int here = m_stack[static_cast<size_t>(i)]->GetPanelRect().top;
        if (above < target.top && target.top <= here) {
            InsertIntoStack(m_pDragWnd, i);
            return;
        }
    }
}

bool CStickyDragManager::SnapInStack(IStickyPanel* panel, int index)
{
    if (index < 0 || !panel)
        return false;
    const POINT current = GetTopLeft(panel);
    const int height = Height(panel->GetPanelRect());
    POINT target;
    // The top has no one above it. Within 40 pixels of the virtual screen's bottom, it is lifted
    // to sit fully on the screen. Otherwise it sits right above the second member. A lone top is
    // left alone.
    if (index == 0) {
        int screenWidth = 0;
        int screenHeight = 0;
        m_desktop.GetVirtualScreenSize(screenWidth, screenHeight);
        if (current.y + 40 > screenHeight) {
            // The top of the stack stays on the screen.
            target = POINT{current.x, screenHeight - height};
        } else if (m_stack.size() > 1) {
            const POINT next = GetTopLeft(m_stack[1]);
            target = POINT{next.x, next.y - height};
        } else {
            return false;
        }
    } else {
        target = GetBottomLeft(m_stack[static_cast<size_t>(index - 1)]);
    }
    // Differences of one pixel are not corrected, axis by axis.
    bool takeX = std::abs(target.x - current.x) > 1;
    const bool takeY = std::abs(target.y - current.y) > 1;
    // A resizable member whose width differs from its minimum always takes the target's x.
    if (!panel->IsFixedWidth() && Width(panel->GetPanelRect()) != panel->GetMinWidth())
        takeX = true;
    if (!takeX && !takeY)
        return false;
    SetTargetPos(panel, takeX ? target.x : current.x, takeY ? target.y : current.y);
    return true;
}

int CStickyDragManager::FindStackInsertIndex(const IStickyPanel* panel) const
{
    // An empty stack takes the panel at 0; a panel that is not left-aligned gets -1.
    if (m_stack.empty())
        return 0;
    if (!IsLeftAligned(panel, m_stack.front()))
        return -1;
    const RECT r = panel->GetPanelRect();
    const int n = static_cast<int>(m_stack.size());
    int result = -1;
    for (int i = 0; i < n; ++i) {
        const IStickyPanel* member = m_stack[static_cast<size_t>(i)];
        if (member == panel)
            continue;
        const RECT m = member->GetPanelRect();
        // A top near a member's top decides, and later matches override: above it gives that
        // index, at or below it gives the next. With tops 100 and 200, a panel top of 210 gives 2.
        // Without such a match, near the first member's top gives 0 and near the last member's
        // bottom gives n.
        if (Near(r.top, m.top)) {
            result = r.top < m.top ? i : i + 1;
            continue;
        }
        if (result != -1)
            continue;
        if (i == 0 && Near(r.bottom, m.top))
            result = 0;
        else if (i == n - 1 && Near(r.top, m.bottom))
            result = n;
    }
    return result;
}

void CStickyDragManager::InsertIntoStack(IStickyPanel* panel, int index)
{
    if (index < 0 || !panel)
        return;
    // The first member is taken without any snapping.
    if (m_stack.empty()) {
        panel->SetStickyFlag(true);
        m_stack.push_back(panel);
        return;
    }
    const int current = IndexInStack(panel);
    // Same index only re-snaps: for the top, the members below follow it; otherwise the panel
    // itself is put in place.
    if (current == index) {
        if (index == 0) {
            for (size_t k = 1; k < m_stack.size(); ++k)
                SnapInStack(m_stack[k], static_cast<int>(k));
        } else {
            SnapInStack(panel, index);
        }
        return;
    }
    if (current >= 0) {
        RemoveFromStackAt(current);
        // After the removal the later members shift up, so k from the old index up to the target,
        // clamped to the size, covers the ones that moved.
        const int end = std::min(index, static_cast<int>(m_stack.size()));
        for (int k = current; k < end; ++k)
            SnapInStack(m_stack[static_cast<size_t>(k)], k);
    }
    panel->SetStickyFlag(true);
    if (index >= static_cast<int>(m_stack.size())) {
        m_stack.push_back(panel);
        SnapInStack(panel, static_cast<int>(m_stack.size()) - 1);
        return;
    }
    m_stack.insert(m_stack.begin() + index, panel);
    for (size_t k = static_cast<size_t>(index); k < m_stack.size(); ++k)
        SnapInStack(m_stack[k], static_cast<int>(k));
}

void CStickyDragManager::AppendToStack(IStickyPanel* panel)
{
    InsertIntoStack(panel, static_cast<int>(m_stack.size()));
    // The moves are applied at once rather than left for a later step.
    ApplyMoves();
}

void CStickyDragManager::RemoveFromStackAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_stack.size()))
        return;
    // The sticky flag is cleared before erasing; an index out of range is ignored.
    m_stack[static_cast<size_t>(index)]->SetStickyFlag(false);
    m_stack.erase(m_stack.begin() + index);
}

void CStickyDragManager::CollectFrom(const IStickyPanel* start)
{
    // Depth-first flood over the registered panels. A panel joins when it overlaps this rectangle,
    // grown by kSnapDistance on every side, and its left edge lines up. Each joining panel is
    // expanded once, so a chain spaced under 20 pixels joins whole. The flags are indexed like
    // m_windows and sized by CollectGroup.
    RECT grown = start->GetPanelRect();
    grown.left -= kSnapDistance;
    grown.top -= kSnapDistance;
    grown.right += kSnapDistance;
    grown.bottom += kSnapDistance;
    for (size_t j = 0; j < m_windows.size(); ++j) {
        const IStickyPanel* other = m_windows[j];
        if (m_inGroup[j] || other == start)
            continue;
        if (!Intersect(other->GetPanelRect(), grown) || !IsLeftAligned(other, start))
            continue;
        m_inGroup[j] = true;
        if (!m_expanded[j]) {
            m_expanded[j] = true;
            CollectFrom(other);
        }
    }
}

std::vector<IStickyPanel*> CStickyDragManager::CollectGroup(IStickyPanel* panel)
{
    m_inGroup.assign(m_windows.size(), false);
    m_expanded.assign(m_windows.size(), false);
    // The start is marked expanded, so no neighbor recurses back into it; it may be flagged in the
    // group but is left out of the result.
    if (const int start = IndexOfWindow(panel); start >= 0)
        m_expanded[static_cast<size_t>(start)] = true;
    CollectFrom(panel);
    std::vector<IStickyPanel*> group;
    for (size_t j = 0; j < m_windows.size(); ++j)
        if (m_inGroup[j] && m_windows[j] != panel)
            group.push_back(m_windows[j]);
    return group;
}

void CStickyDragManager::DockGroup()
{
    if (!m_pDragWnd)
        return;
    const std::vector<IStickyPanel*> group = CollectGroup(m_pDragWnd);
    // Members go in m_windows order, each at the index FindStackInsertIndex finds against the
    // stack built so far, the first at 0 into the empty stack. Then comes the dragged panel. A -1
    // index is ignored by InsertIntoStack, leaving that panel out.
    if (!group.empty()) {
        for (IStickyPanel* member : group)
            if (const int at = FindStackInsertIndex(member); at >= 0)
                InsertIntoStack(member, at);
        InsertIntoStack(m_pDragWnd, FindStackInsertIndex(m_pDragWnd));
    }
    // Screen and frame snapping happen whether or not a group formed.
    SnapToScreen();
    SnapToMainFrame();
}
