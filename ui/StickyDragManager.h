#pragma once
// CStickyDragManager: makes the floating panels magnetic while they are dragged. A dragged
// panel snaps to the edges of the primary screen and to the outside edges of the main window;
// panels whose left edges line up dock into one vertical column, the stack, each hanging
// directly below the one above it, all with one width. Dragging the top of the stack drags
// the whole stack; pulling a lower panel sideways takes it out; hiding or closing a stacked
// panel closes the gap.
//
// All positions are screen pixels. Two edges snap when they are less than kSnapDistance
// apart (19 snaps, 20 does not).
//
// The manager only does arithmetic on rectangles: it reaches the panels through IStickyPanel
// and the screens and the main window through IStickyDesktop, so that a drag can be replayed
// without windows. Moves collected during one step are applied together, one plain move per
// panel. The manager never owns a panel.

#include <vector>

#include "platform/win32/WinTypes.h"

// What the manager needs of a panel window.
class IStickyPanel {
public:
    virtual ~IStickyPanel() = default;
    // The window's rectangle on the screen.
    virtual RECT GetPanelRect() const = 0;
    // Moves the window's top-left corner there, keeping its size.
    virtual void MovePanel(int x, int y) = 0;
    // Resizes the window to that width, keeping its position and height.
    virtual void SetPanelWidth(int width) = 0;
    virtual bool IsFixedWidth() const = 0;
    virtual int GetMinWidth() const = 0;
    virtual int GetPanelWidth() const = 0;
    // Keeps in the panel's profile whether it is in the stack.
    virtual void SetStickyFlag(bool sticky) = 0;
};

// What the manager needs of the screens and the application's main window.
class IStickyDesktop {
public:
    virtual ~IStickyDesktop() = default;
    virtual RECT GetPrimaryScreenRect() const = 0;
    // False when the application has no main window.
    virtual bool GetMainWindowRect(RECT& rect) const = 0;
    // The size of all monitors together.
    virtual void GetVirtualScreenSize(int& width, int& height) const = 0;
    virtual int GetMonitorCount() const = 0;
};

class CStickyDragManager {
public:
    static constexpr int kSnapDistance = 20;

    // Over the system's screens and the application's main window.
    CStickyDragManager();
    // Over the given desktop, which must outlive the manager.
    explicit CStickyDragManager(const IStickyDesktop& desktop);
    virtual ~CStickyDragManager();
    CStickyDragManager(const CStickyDragManager&) = delete;
    CStickyDragManager& operator=(const CStickyDragManager&) = delete;

    // A panel became visible: it joins the bottom of the stack when it lines up with it.
    void Register(IStickyPanel* panel);
    // The panel leaves the registered panels and the stack; its "sticky" value is the panel's.
    void Unregister(IStickyPanel* panel);
    bool IsInStack(const IStickyPanel* panel) const { return IndexInStack(panel) >= 0; }
    int IndexInStack(const IStickyPanel* panel) const;
    int IndexOfWindow(const IStickyPanel* panel) const;
    const std::vector<IStickyPanel*>& GetStack() const { return m_stack; }
    const std::vector<IStickyPanel*>& GetWindows() const { return m_windows; }

    void SetDragWindow(IStickyPanel* panel) { m_pDragWnd = panel; }
    IStickyPanel* GetDragWindow() const { return m_pDragWnd; }
    // A drag starts with the cursor that far from the dragged panel's top-left. A stack of one
    // panel is dissolved.
    void BeginDrag(POINT point, POINT grabOffset);
    // One step of a drag with the cursor at (x, y): the affected panels move, and the
    // rectangle becomes where the dragged panel is afterwards.
    void OnMoving(int x, int y, RECT& rect);
    // Every member after the panel hangs below the one above it; with apply the moves happen.
    void RestackBelow(IStickyPanel* panel, bool apply);
    // Puts every member in its place again, from the top, and moves them.
    void ReSnapStack();
    // Makes the registered ones of these panels the stack again, top first, as they were
    // stacked when the program last ended; fewer than two make no stack.
    void RestoreStack(const std::vector<IStickyPanel*>& topFirst);
    // The members take the widest member's width, or, when none can change its width, the
    // widest of their minimum widths; never less than any member's minimum width.
    void EqualizeWidths();
    // Every member takes that width, or the widest of their minimum widths when it is wider.
    void SetStackWidth(int width);
    // The widest of the members' minimum widths; 0 without a stack.
    int StackMinWidth() const;

private:
    RECT GetDragTarget() const;
    POINT GetTopLeft(const IStickyPanel* panel) const;
    POINT GetBottomLeft(const IStickyPanel* panel) const;
    bool IsLeftAligned(const IStickyPanel* a, const IStickyPanel* b) const;
    void SetTargetPos(IStickyPanel* panel, int x, int y);
    void ApplyMoves();
    bool SnapToScreen();
    void SnapToMainFrame();
    void SnapToStack();
    bool SnapInStack(IStickyPanel* panel, int index);
    int FindStackInsertIndex(const IStickyPanel* panel) const;
    void InsertIntoStack(IStickyPanel* panel, int index);
    void AppendToStack(IStickyPanel* panel);
    void RemoveFromStackAt(int index);
    std::vector<IStickyPanel*> CollectGroup(IStickyPanel* panel);
    void CollectFrom(const IStickyPanel* start);
    void DockGroup();
    void ResizeMember(IStickyPanel* panel, int width);

    const IStickyDesktop& m_desktop;
    IStickyPanel* m_pDragWnd = nullptr;
    POINT m_ptGrabOffset{0, 0};
    POINT m_ptCursor{0, 0};
    std::vector<bool> m_inGroup;
    std::vector<bool> m_expanded;
    std::vector<IStickyPanel*> m_windows;
    std::vector<IStickyPanel*> m_stack;
    std::vector<IStickyPanel*> m_moveWnds;
    std::vector<POINT> m_movePos;
};

// The one manager of the program's panels.
extern CStickyDragManager g_stickyDragManager;
