#pragma once
// CButtonST: the owner-drawn push button of the panels and the play control: an optional icon
// beside or above its caption, a flat look that shows a border only while the cursor is over
// it, a held-down state that keeps it drawn pressed, a one-colour border, and a tooltip.
// Clicking sends wxEVT_BUTTON with the button's id, on release over the button; a double
// click counts as a second click; the space bar clicks a focused button. It paints through CBtnMemDC; drawing a picture and
// measuring the caption are the variants' to change (CButtonImageST, CColorButton).

#include <wx/control.h>

#include "platform/mfc/DC.h"
#include "platform/win32/Icon.h"
#include "platform/win32/WinTypes.h"

class CString;

class CButtonST : public wxControl {
public:
    // Icon placements.
    static constexpr int kIconBesideCaption = 0;
    static constexpr int kIconAboveCaption = 1;

    CButtonST();
    ~CButtonST() override;

    // The window. A default button (the dialog's Enter button) gets a black frame while not flat.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, bool defaultButton = false);

    // The icons of the image resources of those ids; without an out id the in icon serves
    // both. The icon size is the in icon's. Redraws at once.
    void SetIcon(int iconIn, int iconOut = 0);
    // The same from icon handles, which the button takes over.
    void SetIcon(HICON iconIn, HICON iconOut);
    void SetFlatLook(bool flat);
    void ShowCaption(bool show);
    // Align kIconBesideCaption or kIconAboveCaption (any other value keeps the alignment);
    // the shift is stored in any case.
    void SetIconPlacement(int align, int shift);
    void SetHeldDown(bool heldDown, bool repaint);
    void ToggleHeldDown(bool repaint);
    bool IsHeldDown() const { return m_bHeldDown != 0; }
    void SetCustomBorder(bool custom) { m_bCustomBorder = custom; }
    void SetTooltipText(const CString& text, bool activate = true);

    bool IsHot() const { return m_bHot != 0; }
    // Drawn pressed now: held down, or the mouse is down on it.
    bool IsPressed() const { return m_bHeldDown || (m_bMouseDown && m_bMouseInside) || m_bSpaceDown; }

    // Paints the button as it is now into the device context at (0, 0), through an
    // off-screen copy; the window's paint handler does the same.
    void DrawItem(wxDC& target);

    wxSize DoGetBestSize() const override;

protected:
    // Draws the picture into rect and may move the caption rectangle.
    virtual void DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect, bool pressed,
                             bool disabled);
    // The caption's extent, measured from the rectangle's left and top.
    virtual void MeasureCaption(CDC& dc, const wxString& caption, wxRect& rect);

    int m_nIconPlacement = kIconBesideCaption;
    int m_nIconShift = 0;
    int m_bCaptionVisible = 1;
    int m_bBorders = 1;
    int m_bFlat = 1;
    int m_bHot = 0;
    int m_bCustomBorder = 0;
    HICON m_hIconPressed = nullptr;
    HICON m_hIconNormal = nullptr;
    BYTE m_nIconHeight = 0;
    BYTE m_nIconWidth = 0;
    int m_bDefaultButton = 0;
    COLORREF m_crFace;
    COLORREF m_crCaption;
    COLORREF m_crHotFace;
    COLORREF m_crHotCaption;
    COLORREF m_crEdge;
    int m_bHeldDown = 0;

private:
    void DestroyIcons();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocusChange(wxFocusEvent& event);
    void SendClick();

    bool m_bMouseDown = false;
    bool m_bMouseInside = false;
    bool m_bSpaceDown = false;
};
