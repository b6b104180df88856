/*
 * Implements the owner-drawn button. Create binds the mouse, key and focus handlers, which keep
 * the hot, mouse-down and space-down flags and request repaints. Each paint goes to DrawItem,
 * which draws the frame, face, border, picture and caption into an off-screen CBtnMemDC.
 * DrawPicture and MeasureCaption are the steps that variants replace, and DrawPicture may shrink
 * the caption rectangle before the caption is centred in it.
 */
#include "ui/controls/ButtonST.h"

#include <utility>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/tooltip.h>

#include "image/CWinBmp.h"
#include "platform/mfc/IconCursor.h"
#include "platform/mfc/String.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "ui/controls/BtnMemDC.h"
#include "ui/controls/ImageResources.h"

namespace {

// The two polylines of a one-pixel border: along the left and top edges, then along the
// bottom and right ones. Lines leave out their last pixel.
void DrawBorder(wxDC& dc, const wxRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    const int left = r.GetLeft();
    const int top = r.GetTop();
    // right and bottom are one past the last pixel: x 0 with width 20 gives right 20, so the right
    // edge is drawn in column 19.
    const int right = r.GetLeft() + r.GetWidth();
    const int bottom = r.GetTop() + r.GetHeight();
    dc.SetPen(wxPen(ToWxColour(topLeft), 1));
    const wxPoint first[] = {{left, bottom - 1}, {left, top}, {right, top}};
    dc.DrawLines(3, first);
    dc.SetPen(wxPen(ToWxColour(bottomRight), 1));
    // The second line ends at top - 1 because DrawLines leaves out its final pixel, so the right
    // edge still reaches row top.
    const wxPoint second[] = {{left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, top - 1}};
    dc.DrawLines(3, second);
}

HICON LoadIconResource(int id)
{
    // An empty path means the resource was not found, and then no icon is made.
    const std::wstring path = FindImageResource(id, kImageResourceTypePng);
    return path.empty() ? nullptr : orbisk::bmputils::CreateIconFromFile(path, true);
}

}  // namespace

CButtonST::CButtonST()
    : m_crFace(GetSysColor(COLOR_BTNFACE)),
      m_crCaption(GetSysColor(COLOR_BTNTEXT)),
      m_crHotFace(GetSysColor(COLOR_BTNFACE)),
      m_crHotCaption(GetSysColor(COLOR_BTNTEXT)),
      m_crEdge(GetSysColor(COLOR_BTNSHADOW))
{}

CButtonST::~CButtonST()
{
    DestroyIcons();
}

bool CButtonST::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                       const wxSize& size, bool defaultButton)
{
    // No native border is used, because DrawItem paints the whole frame and every edge itself.
    if (!wxControl::Create(parent, id, position, size, wxBORDER_NONE))
        return false;
    m_bDefaultButton = defaultButton;
    SetLabel(caption);
    // The face is painted in full: no background erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CButtonST::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CButtonST::OnLeftDown, this);
    // A quick second click is an ordinary click.
    Bind(wxEVT_LEFT_DCLICK, &CButtonST::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CButtonST::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CButtonST::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CButtonST::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CButtonST::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CButtonST::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CButtonST::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CButtonST::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &CButtonST::OnFocusChange, this);
    Bind(wxEVT_KILL_FOCUS, &CButtonST::OnFocusChange, this);
    return true;
}

void CButtonST::DestroyIcons()
{
    // The pressed icon may be the same handle as the normal one (SetIcon with no out icon), so
    // that handle is destroyed only once.
    if (m_hIconPressed != m_hIconNormal)
        DestroyIcon(m_hIconPressed);
    DestroyIcon(m_hIconNormal);
    m_hIconPressed = nullptr;
    m_hIconNormal = nullptr;
}

void CButtonST::SetIcon(int iconIn, int iconOut)
{
    HICON in = LoadIconResource(iconIn);
    HICON out = iconOut ? LoadIconResource(iconOut) : in;
    SetIcon(in, out);
}

void CButtonST::SetIcon(HICON iconIn, HICON iconOut)
{
    DestroyIcons();
    m_hIconNormal = iconIn;
    m_hIconPressed = iconOut ? iconOut : iconIn;
    // The sizes come from the in icon and are kept as BYTE. A null in icon gives 0 by 0, which
    // DoGetBestSize then uses.
    m_nIconWidth = static_cast<BYTE>(iconIn ? iconIn->width : 0);
    m_nIconHeight = static_cast<BYTE>(iconIn ? iconIn->height : 0);
    Refresh();
    Update();
}

void CButtonST::SetFlatLook(bool flat)
{
    m_bFlat = flat;
    Refresh();
}

void CButtonST::ShowCaption(bool show)
{
    m_bCaptionVisible = show;
    Refresh();
}

void CButtonST::SetIconPlacement(int align, int shift)
{
    if (align == kIconBesideCaption || align == kIconAboveCaption)
        m_nIconPlacement = align;
    m_nIconShift = shift;
    Refresh();
}

void CButtonST::SetHeldDown(bool heldDown, bool repaint)
{
    m_bHeldDown = heldDown;
    if (repaint)
        Refresh();
}

void CButtonST::ToggleHeldDown(bool repaint)
{
    SetHeldDown(!m_bHeldDown, repaint);
}

void CButtonST::SetTooltipText(const CString& text, bool activate)
{
    // Deactivating removes the tooltip entirely rather than keeping the text hidden.
    if (!activate) {
        UnsetToolTip();
        return;
    }
    SetToolTip(ToWxString(text.GetString()));
}

wxSize CButtonST::DoGetBestSize() const
{
    // The icon gets 4 pixels on each side. A visible caption adds its width plus 8, and the height
    // becomes the larger of the two. For example, a 16x16 icon with a 40x14 caption gives 24 + 40
    // + 8 = 72 wide and max(24, 22) = 24 high.
    wxSize size(m_nIconWidth + 8, m_nIconHeight + 8);
    if (m_bCaptionVisible && !GetLabel().empty()) {
        const wxSize text = GetTextExtent(GetLabel());
        size.x += text.x + 8;
        size.y = std::max(size.y, text.y + 8);
    }
    return size;
}

void CButtonST::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawItem(dc);
}

void CButtonST::DrawItem(wxDC& target)
{
    CDC targetDC(target);
    // Everything below draws into the buffered copy. That copy reaches the window when dc leaves
    // scope, which includes the early return for an empty caption.
    CBtnMemDC dc(targetDC);
    wxDC& g = dc.GetWxDC();
    const bool pressed = IsPressed();
    const bool focused = HasFocus();
    const bool disabled = !IsEnabled();
    const bool hot = m_bHot != 0;

    const wxRect item(wxPoint(0, 0), GetClientSize());
    wxRect r = item;
    // A non-flat button that has the focus or is the default gets a black one-pixel frame, and the
    // face shrinks by one pixel inside it.
    if (!m_bFlat && (focused || m_bDefaultButton)) {
        g.SetPen(*wxBLACK_PEN);
        g.SetBrush(*wxTRANSPARENT_BRUSH);
        g.DrawRectangle(r);
        r.Deflate(1);
    }

    const COLORREF face = (hot || pressed) ? m_crHotFace : m_crFace;
    g.SetPen(*wxTRANSPARENT_PEN);
    g.SetBrush(wxBrush(ToWxColour(face)));
    g.DrawRectangle(r);

    // The first match wins. Pressed gets a sunken edge when borders are on; a flat button gets a
    // raised edge only while hot; next comes the one-colour custom edge; and a non-flat button
    // otherwise gets a raised edge.
    if (pressed) {
        if (m_bBorders)
            DrawBorder(g, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else if (m_bFlat && hot && m_bBorders) {
        DrawBorder(g, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    } else if (m_bCustomBorder) {
        DrawBorder(g, r, m_crEdge, m_crEdge);
    } else if (!m_bFlat) {
        DrawBorder(g, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }

    const wxString caption = m_bCaptionVisible ? GetLabel() : wxString();
    wxRect captionRect = item;
    // The picture is drawn before the caption so that a variant can move or shrink captionRect
    // before the text is placed.
    DrawPicture(dc, caption, item, captionRect, pressed, disabled);
    if (caption.empty())
        return;

    // Pressed text shifts one pixel down and right, matching the icon's shift in DrawPicture.
    if (pressed)
        captionRect.Offset(1, 1);
    g.SetFont(GetFont());
    const bool lit = hot || pressed;
    g.SetTextForeground(ToWxColour(lit ? m_crHotCaption : m_crCaption));
    g.SetTextBackground(ToWxColour(lit ? m_crHotFace : m_crFace));
    const wxRect before = captionRect;
    MeasureCaption(dc, caption, captionRect);
    // MeasureCaption sizes the rectangle to the text while keeping its origin, and this offset
    // centres the text in the space it had. For example, a 100x30 space with a 40x14 text moves it
    // by 30 and 8.
    captionRect.Offset((before.GetWidth() - captionRect.GetWidth()) / 2,
                       (before.GetHeight() - captionRect.GetHeight()) / 2);
    g.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (disabled) {
        // Embossed: a highlight below and right of the shadow-coloured text.
        g.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNHIGHLIGHT)));
        g.DrawText(caption, captionRect.GetLeft() + 1, captionRect.GetTop() + 1);
        g.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNSHADOW)));
    }
    g.DrawText(caption, captionRect.GetLeft(), captionRect.GetTop());
}

void CButtonST::MeasureCaption(CDC& dc, const wxString& caption, wxRect& rect)
{
    const wxSize extent = dc.GetWxDC().GetTextExtent(caption);
    rect.SetSize(extent);
}

void CButtonST::DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect,
                            bool pressed, bool disabled)
{
    if (!m_hIconNormal)
        return;
    const int w = m_nIconWidth;
    const int h = m_nIconHeight;
    wxRect i = item;
    if (m_nIconPlacement == kIconBesideCaption) {
        if (caption.empty()) {
            i.x += (i.width - w) / 2;
        } else {
            i.x -= m_nIconShift;
            // With a caption, the icon moves left by the shift, and the caption's left edge moves
            // right by the icon width less twice the shift and 10. For example, a 16-pixel icon
            // with shift 0 moves the caption 6 pixels right and narrows it by 6.
            const int grow = w - (2 * m_nIconShift + 10);
            captionRect.x += grow;
            captionRect.width -= grow;
        }
        i.y += (i.height - h) / 2;
    } else {
        i.x += (i.width - w) / 2;
        if (caption.empty()) {
            i.y += (i.height - h) / 2;
        } else {
            captionRect.y += h;
            captionRect.height -= h;
        }
    }
    HICON icon = m_hIconNormal;
    if (pressed) {
        i.Offset(1, 1);
        icon = m_hIconPressed;
    }
    wxBitmap bitmap(ToWxIcon(icon));
    if (!bitmap.IsOk())
        return;
    // The disabled look is greyed by the toolkit from the same bitmap.
    if (disabled)
        bitmap = bitmap.ConvertToDisabled();
    dc.GetWxDC().DrawBitmap(bitmap, i.x, i.y, true);
}

void CButtonST::OnLeftDown(wxMouseEvent&)
{
    if (!IsEnabled())
        return;
    m_bMouseDown = true;
    m_bMouseInside = true;
    // Capture keeps motion and the release coming here after the cursor leaves, so the pressed
    // look can follow the cursor and the up event still arrives.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CButtonST::OnLeftUp(wxMouseEvent& event)
{
    // A release with no press seen here is passed on untouched.
    if (!m_bMouseDown) {
        event.Skip();
        return;
    }
    m_bMouseDown = false;
    if (HasCapture())
        ReleaseMouse();
    // The click fires only when the button is released inside it; dragging off before letting go
    // cancels the click.
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    Refresh();
    if (inside)
        SendClick();
}

void CButtonST::SendClick()
{
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void CButtonST::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_SPACE || !IsEnabled()) {
        event.Skip();
        return;
    }
    // Auto-repeat of a held space bar keeps the flag set without repainting again.
    if (!m_bSpaceDown) {
        m_bSpaceDown = true;
        Refresh();
    }
}

void CButtonST::OnKeyUp(wxKeyEvent& event)
{
    // The click fires on release, and only when this button saw the press.
    if (event.GetKeyCode() != WXK_SPACE || !m_bSpaceDown) {
        event.Skip();
        return;
    }
    m_bSpaceDown = false;
    Refresh();
    SendClick();
}

void CButtonST::OnFocusChange(wxFocusEvent& event)
{
    event.Skip();
    // A focus change cancels a space press in progress, so no click follows it.
    m_bSpaceDown = false;
    // A button that is not flat shows its focus with a frame.
    Refresh();
}

void CButtonST::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    // While the mouse is down, the pressed look follows whether the cursor is over the button.
    if (m_bMouseDown && inside != m_bMouseInside) {
        m_bMouseInside = inside;
        Refresh();
    }
    if (!m_bHot && inside) {
        m_bHot = 1;
        Refresh();
    }
}

void CButtonST::OnEnter(wxMouseEvent& event)
{
    event.Skip();
    if (m_bHot)
        return;
    m_bHot = 1;
    Refresh();
}

void CButtonST::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bHot)
        return;
    m_bHot = 0;
    Refresh();
}

void CButtonST::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Losing the capture drops the press without sending a click.
    m_bMouseDown = false;
    Refresh();
}
