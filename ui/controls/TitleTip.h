#pragma once
// CTitleTip: a small multi-line tip that the model view shows beside the cursor. It is a
// borderless-but-framed popup in the tooltip colours, shown at a requested point (moved to
// the other side of the point where it would leave the screen; lines wider than kTipWrapWidth
// broken into a block), and hidden after 5 seconds, on any key or click, or when the mouse
// leaves a small square around where it was asked for. It shows only while its owner has the
// keyboard focus.

#include <vector>

#include <wx/popupwin.h>
#include <wx/timer.h>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CTitleTip : public wxPopupWindow {
public:
    static constexpr int kShowTimerId = 200916;
    static constexpr int kHideTimerId = 200917;

    CTitleTip();
    ~CTitleTip() override;

    // The popup, owned by the owner's window; false when it cannot be made.
    virtual bool Create(wxWindow* owner);
    // Key and click events hide the tip with its text; mouse moves (in the owner's client
    // coordinates or any window's) go to the hover check.
    virtual void RelayEvent(const wxEvent& event);

    void SetTextColor(COLORREF colour) { m_crTipText = colour; }
    void SetHoverTolerance(int pixels) { m_nHoverTolerance = pixels; }
    void SetOffset(int dx, int dy) { m_sizeOffset = {dx, dy}; }
    // Milliseconds between the request and the showing; 0 shows at once.
    void SetShowDelay(int milliseconds) { m_nShowDelay = milliseconds; }
    // Milliseconds the tip stays up without input: 5 seconds unless set.
    void SetHideDelay(int milliseconds) { m_nHideDelay = milliseconds; }
    int GetHideDelay() const { return m_nHideDelay; }
    void SetKeepOnMove(bool keep) { m_bKeepOnMove = keep; }

    // Splits the text into lines at every line feed; a final line feed adds no empty line.
    void SetText(const CString& text);
    const CString& GetText() const { return m_strTipText; }
    // The lines of the text; once shown, as shown, a line too wide broken into several.
    const std::vector<CString>& GetLines() const { return m_tipLines; }

    // Shows the tip with its top-left at the point (screen coordinates) plus the offset.
    void ShowAt(const wxPoint& point);
    void ShowAtCursor();
    // Stops both timers and hides; nothing when already hidden with no timer running.
    void Hide(bool clearText);
    // A show or hide timer is running.
    bool IsActive() const;

    // Where the tip goes, in screen pixels: its top-left at the request, the text's widest
    // line (width) and tallest line (lineHeight) with margins inside a 1-pixel frame, moved
    // to the other side of the request when it would leave a screen of that size.
    // Paints the tip as it is now into the device context at (0, 0).
    void Paint(wxDC& dc);

    static RECT CalcWindowRect(const wxPoint& request, int width, int lineHeight, int lineCount, int margin,
                               const wxSize& offset, const wxSize& screen);

protected:
    // Places and shows the tip now when its owner has the focus, and starts the hide timer.
    void ShowNow();

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnSysKey(wxKeyEvent& event);
    // The hover check of a point in screen coordinates.
    void CheckHover(const wxPoint& screenPoint);
    wxFont GetTipFont() const;
    // Breaks the lines wider than kTipWrapWidth in the tip's font.
    void WrapLines();
    // The widest and the tallest line in the tip's font.
    wxSize MeasureLines() const;

    wxWindow* m_pOwner = nullptr;
    COLORREF m_crTipText;
    COLORREF m_crTipBack;
    CString m_strTipText;
    std::vector<CString> m_tipLines;
    wxTimer m_showTimer;
    wxTimer m_hideTimer;
    int m_nHideDelay = 5000;
    int m_nShowDelay = 0;
    wxPoint m_ptAnchor{-1, -1};
    wxPoint m_ptRequest{-1, -1};
    int m_nHoverTolerance = 0;
    wxSize m_sizeOffset{0, 0};
    int m_nMargin = 2;
    wxRect m_rcHover;
    bool m_bKeepOnMove = false;
};
