#pragma once
// CZpDialog: the floating panel that the Model Info window, the settings panels and the
// preferences are built on. It is a borderless tool frame that floats on the main window, with
// a caption of its own painted across its top: a click on the caption collapses the panel to
// the caption and a second click expands it, a drag moves it, and the box at the caption's right
// end closes it. Below the caption lies the client area (GetClientArea), the parent of the
// panel's controls, whose (0, 0) is the top-left of the panel's contents.
//
// The panel remembers its place and state in the application profile, under the section that
// GetProfileSection names: "x", "y", "cx", "cy", "Expand", "Minimized", "curPage", "show" and
// "sticky". While it is visible and not collapsed it is active: it listens to the notifications
// it shows (StartListening) and has re-read them (RefreshContents); hiding, collapsing, closing
// and destroying deactivate it. Sticky panels (IsSticky) snap to the screen, to the main window
// and to each other through g_stickyDragManager.
//
// A concrete panel is made in two steps: construct, then Create with its title and the size of
// its contents; Create calls OnInitDialog, where the panel lays out its controls in the client
// area after calling the base's OnInitDialog. Showing and hiding on request go through
// ShowPanel; the owner ends a panel with Destroy.
//
// Keys: Escape hides the panel unless the control with the focus claims the key
// (IsKeyForControl: writable edit boxes do); other keys that no control claims are offered to
// the main window's view first, so the view's shortcuts work while a panel has the focus.
//
// The message handlers (OnShowWindow, OnSize, OnNcLButtonDown ...) keep the system's order of
// events on X11, which sends no non-client or move-loop messages: the caption and the sizing
// grip send them on the panel's behalf.

#include <initializer_list>

#include <wx/frame.h>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"
#include "ui/StickyDragManager.h"

class wxKeyEvent;

class CZpDialog : public wxFrame, public IStickyPanel {
public:
    // The caption's height above the panel's contents; also the height of a collapsed panel.
    static constexpr int kSmallCaptionHeight = 17;
    // The profile section of the base itself, which never restores "Expand" or "Minimized".
    static constexpr const wchar_t* kBaseSection = L"CZpDialog";

    // The sides of a user resize (OnSizing), as the system numbers them.
    enum SizingSide {
        kSizeLeft = 1,
        kSizeRight = 2,
        kSizeTop = 3,
        kSizeTopLeft = 4,
        kSizeTopRight = 5,
        kSizeBottom = 6,
        kSizeBottomLeft = 7,
        kSizeBottomRight = 8,
    };
    // Virtual-key codes of the keys the panel itself looks at.
    static constexpr UINT kKeyTab = 0x09;
    static constexpr UINT kKeyEscape = 0x1B;
    // Size change types of OnSize.
    static constexpr UINT kSizeRestored = 0;
    static constexpr UINT kSizeMinimized = 1;
    // Where a mouse-down on the panel's frame fell.
    enum HitTest { kHitClient = 1, kHitCaption = 2 };

    CZpDialog();
    ~CZpDialog() override;

    // Makes the window, hidden, floating on parent: the caption shows the title, and the
    // client area below it has the given size. Until a position is saved in the profile, the
    // panel first shows at the given position, counted from the top-left corner of the main
    // window's view when the application has one (from the screen's otherwise); no position
    // is that corner. OnInitDialog follows; false when the window could not be made.
    bool Create(wxWindow* parent, const CString& title, const wxSize& clientSize, wxWindowID id = wxID_ANY,
                const wxPoint& position = wxDefaultPosition);
    // True from a successful Create until the window is destroyed.
    bool IsCreated() const { return m_bCreated; }
    // The parent of the panel's controls.
    wxWindow* GetClientArea() const { return m_clientArea; }
    // The painted caption, whose mouse messages are the panel's non-client ones.
    wxWindow* GetCaptionWindow() const;
    // Resizes the panel so that its contents get that size; during Create this also sets the
    // full height and the minimum width.
    void SetContentsSize(const wxSize& size);
    // Grows the contents so that every control shows whole with a margin of that many pixels
    // right and below: the toolkit's controls take the room their font and theme need, which
    // a size fixed in advance may not give.
    void FitContentsToControls(int margin = 6);
    // Row layout of the panels' controls: the height a row of those controls needs (at least
    // the given one), and a control put at x, centred in the row of that height starting at y.
    static int RowHeight(std::initializer_list<const wxWindow*> controls, int atLeast);
    static void PlaceInRow(wxWindow* control, int x, int y, int rowHeight);

    // Runs the close handling and destroys the window (the object is deleted later, by the
    // toolkit). Destroying writes the position and, for resizable panels, the size.
    bool Destroy() override;
    // Runs the show or hide handling around the toolkit's own; false when nothing changed.
    bool Show(bool show = true) override;

    virtual CString GetProfileSection() const;
    virtual bool IsSticky() const { return true; }
    virtual bool IsFixedHeight() const { return true; }
    bool IsFixedWidth() const override { return true; }
    virtual int GetMinHeight() const { return 100; }
    int GetMinWidth() const override { return m_nInitWidth; }
    int GetPanelWidth() const override;
    // Whether the control with that id takes the key itself: Tab always, other keys only for a
    // writable edit box.
    virtual bool IsKeyForControl(int ctrlId, UINT key);
    // The tooltip of the control with that id; empty for none.
    virtual CString GetTooltipText(UINT id);
    // Re-reads the model or settings into the controls.
    virtual void RefreshContents() {}
    virtual void OnContentsHidden() {}
    // Collapses the panel to its caption, or restores it.
    virtual void SetMinimized(bool minimized);
    virtual void ShowPanel(bool show);
    virtual void ClosePanel();
    // A user resize proposes the rectangle (screen pixels), which the rules may change.
    virtual void OnSizing(UINT side, RECT* rect);
    // The window height (caption included) of the uncollapsed panel with or without its
    // extended part.
    virtual int GetExpandedHeight(bool expanded);
    // Overrides subscribe, then set the flag (SetListeningFlag); only when the flag is clear.
    virtual void StartListening();
    // Overrides unsubscribe, then clear the flag; only when the flag is set.
    virtual void StopListening();
    virtual void Deactivate();
    virtual void Activate();
    virtual void OnMinimized();
    virtual void OnRestored();

    // Shows or hides the panel's extended part.
    void SetExpanded(bool expanded);
    void SavePosition(const CString& section);
    void LoadPosition(const CString& section);
    void SaveSize(const CString& section);
    void LoadSize(const CString& section);
    void SaveCurrentPage(const CString& section);
    void LoadCurrentPage(const CString& section);
    void WriteShowFlag(const CString& section, bool show);
    void WriteStickyFlag(const CString& section, bool sticky);
    // "sticky" under the panel's own section.
    void SetStickyFlag(bool sticky) override;
    void SetListeningFlag(bool listening) { m_bListening = listening; }

    bool IsMinimized() const { return m_bMinimized; }
    bool IsExpanded() const { return m_bExpanded; }
    bool IsListening() const { return m_bListening; }
    bool IsPositionValid() const { return m_bPosValid; }
    int GetCurrentPageIndex() const { return m_nCurPage; }
    void SetCurrentPageIndex(int page) { m_nCurPage = page; }
    int GetCaptionHeight() const { return m_nCaptionHeight; }
    int GetFullHeight() const { return m_nFullHeight; }

    // IStickyPanel.
    RECT GetPanelRect() const override;
    void MovePanel(int x, int y) override;
    void SetPanelWidth(int width) override;

    // The system's messages, as the caption, the grip and the toolkit's events deliver them.
    // Points are screen pixels.
    void OnNcLButtonDown(int hit, POINT point);
    void OnNcLButtonDblClk(int hit, POINT point);
    void OnMouseMove(bool leftDown, POINT point);
    void OnLButtonUp(POINT point);
    // A key pressed in the panel; true when it was consumed.
    bool PreTranslateKey(const wxKeyEvent& event);

protected:
    // Reads the panel's state from the profile and measures the window; panels lay out their
    // controls after calling it. True.
    virtual bool OnInitDialog();
    virtual void OnShowWindow(bool show);
    virtual void OnMove();
    virtual void OnSize(UINT type);
    virtual void OnDestroy();
    virtual void OnClose();
    // The tooltips of the controls of this window (from GetTooltipText of their ids).
    void UpdateTooltips(wxWindow* window);
    // The client area took that size after the panel's creation (a stack's width, a user
    // resize): controls that follow the panel's edges are placed again.
    virtual void LayoutContents(const wxSize& /*area*/) {}

    bool m_bCreated = false;
    bool m_bTrackMove = false;
    int m_nSavedX = -1;
    int m_nSavedY = -1;
    bool m_bPosValid = false;
    int m_nCurPage = 0;
    bool m_bExpanded = false;
    bool m_bMinimized = false;
    int m_nCurHeight = -1;
    int m_nFullHeight = 0;
    int m_nInitWidth = 0;
    int m_nCaptionHeight = 20;
    POINT m_ptGrab{0, 0};
    int m_nSavedCx = -1;
    int m_nSavedCy = -1;
    bool m_bMoving = false;
    bool m_bSizing = false;
    POINT m_ptDown{0, 0};
    bool m_bCaptured = false;
    bool m_bListening = false;

private:
    class CCaption;
    class CSizeGrip;

    bool IsResizable() const { return !IsFixedHeight() || !IsFixedWidth(); }
    void ResizeHeight(int height);
    void LayoutChildren();
    void ReleaseCaptionCapture();
    void OnCaptureLost();
    bool OfferKeyToMainView(const wxKeyEvent& event);
    void PlaceOverView();

    CCaption* m_caption = nullptr;
    CSizeGrip* m_grip = nullptr;
    wxWindow* m_clientArea = nullptr;
    bool m_bInitialised = false;
    // The position given to Create, from the view's corner.
    wxPoint m_fromView{0, 0};
};
