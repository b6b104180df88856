#pragma once
// CStatusBarEx: a status bar painted by the program, with a background colour per pane,
// sunken or raised pane edges, and its own size grip. Pane 1 shows its text right-aligned,
// the others left-aligned; a disabled pane's text is grey.

#include <vector>

#include <wx/statusbr.h>

#include "platform/win32/WinTypes.h"

// Pane styles.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;
// The id of a separator pane (the message pane).
inline constexpr UINT ID_SEPARATOR = 0;

class CStatusBarEx : public wxStatusBar {
public:
    CStatusBarEx();
    ~CStatusBarEx() override;

    // At the bottom of the frame, with the given id.
    // The id is the program's; the window's own id is wxWidgets' choice when the program's is
    // beyond its range.
    bool Create(wxWindow* parent, int id);
    int GetBarId() const { return m_nBarId; }

    // One pane per id, each coloured as the button face; the first pane stretches.
    virtual bool SetIndicatorsEx(const UINT* ids, int count);
    // Stores the colour of a pane (shown at the next repaint); the index, -1 for none.
    virtual int SetPaneColor(int index, COLORREF colour);
    // The button face for an index without a pane.
    virtual COLORREF GetPaneColor(int index) const;
    // Empties every pane's text, the first last.
    virtual void ClearPaneTexts();

    int GetPaneCount() const { return static_cast<int>(m_ids.size()); }
    // The index of the pane with that id, -1 when none.
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    // A stretching pane (SBPS_STRETCH, or the first one) takes the room the others leave.
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    void SetPaneText(int index, const wxString& text);
    wxString GetPaneText(int index) const;
    // The pane's rectangle in the bar's client coordinates.
    wxRect GetItemRect(int index) const;

    // Paints the bar as it is now into the device context at (0, 0).
    void Paint(wxDC& dc);

protected:
    // The pane's inside filled with its colour and its text.
    virtual void DrawPane(wxDC& dc, int index, const wxRect& rect);

private:
    void OnPaint(wxPaintEvent& event);
    void UpdateWidths();

    std::vector<COLORREF> m_pPaneColors;
    std::vector<UINT> m_ids;
    std::vector<UINT> m_styles;
    std::vector<int> m_widths;
    int m_nBarId = 0;
};
