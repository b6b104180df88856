/*
 * Paints a colour swatch as the button's picture. Without the swatch-beside-text mode, the face is
 * filled with the colour lightened by the mix factor. In that mode, the whole face takes the plain
 * colour when there is no caption; with a caption, the face gets the button colour with a
 * plain-colour square at its left, and MeasureCaption moves the text right. Colour 0, or a
 * disabled button that does not keep its colour, shows only the plain button face.
 */
#include "ui/controls/ColorButton.h"

#include <cmath>

#include <wx/dc.h>

#include "platform/mfc/WxColour.h"
#include "platform/win32/SystemInfo.h"
#include "support/Color.h"

namespace {

void Fill(wxDC& dc, const wxRect& rect, COLORREF colour)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWxColour(colour)));
    dc.DrawRectangle(rect);
}

}  // namespace

CColorButton::CColorButton()
{
    // A colour button uses the one-colour edge of m_crEdge in place of raised edges.
    m_bCustomBorder = 1;
}

void CColorButton::SetColor(COLORREF colour)
{
    if (colour == m_crColor)
        return;
    m_crColor = colour;
    Refresh();
}

void CColorButton::SetMix(double mix)
{
    if (mix == m_dMix)
        return;
    m_dMix = mix;
    Refresh();
}

COLORREF CColorButton::GetMixedColor() const
{
    if (std::fabs(m_dMix) < 0.001)
        return m_crColor;
    orbisk::utils::CColor colour(m_crColor);
    // Each channel moves toward 1 by the mix fraction: with mix 0.5, a unit red of 0.2 becomes 0.2
    // + 0.8 × 0.5 = 0.6.
    const auto lighten = [this](double c) { return c + (1.0 - c) * m_dMix; };
    colour.SetUnitRGBA(lighten(colour.GetRedUnit()), lighten(colour.GetGreenUnit()), lighten(colour.GetBlueUnit()),
                       1.0);
    return colour.GetRGB();
}

void CColorButton::DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect&, bool, bool disabled)
{
    wxRect f = item;
    f.Deflate(1);
    const bool hasCaption = !caption.empty();
    const bool noColour = m_crColor == 0 || (disabled && !KeepsColorWhenDisabled());
    const bool face = noColour || (m_bSwatchBesideText && hasCaption);
    wxDC& g = dc.GetWxDC();
    Fill(g, f, face ? GetSysColor(COLOR_BTNFACE) : GetMixedColor());
    if (!m_bSwatchBesideText || noColour)
        return;
    if (!hasCaption) {
        Fill(g, f, m_crColor);
        return;
    }
    // A square at the left end, one pixel inside the face.
    const wxRect swatch(f.x + 1, f.y + 1, f.height - 2, f.height - 2);
    Fill(g, swatch, m_crColor);
}

void CColorButton::MeasureCaption(CDC& dc, const wxString& caption, wxRect& rect)
{
    if (m_bSwatchBesideText)
        rect.x += rect.height / 3;
    CButtonST::MeasureCaption(dc, caption, rect);
}
