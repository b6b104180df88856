/*
 * A text label whose colours, font, background, border and click behaviour are set through
 * chainable setters that return the label and repaint it. Font settings live in m_logFont;
 * RecreateFont turns them into m_font and resizes the label to its text when it was created at the
 * default size. A timer flips m_bBlinkPhase to blink either the text or the background. A click
 * either notifies the parent with EVT_LABEL_NOTIFY or opens a URL or mailto link. DrawItem paints
 * the background (the parent's colour, a flat colour or a gradient), then the text, then the thin
 * border and the sunken edge.
 */
#include "ui/controls/Label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/settings.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/IconCursor.h"
#include "platform/mfc/PixelExactDrawing.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "ui/controls/UrlLauncher.h"

// The event carries the label's id and kNotifyCode, and is raised on click only when the parent
// asked to be notified.
wxDEFINE_EVENT(EVT_LABEL_NOTIFY, wxCommandEvent);

namespace {

// This is the most bands a gradient background is split into.
constexpr int kGradientBands = 100;

// Lines of text that fit the width, broken between words; a word longer than the width
// stands on a line of its own.
std::vector<wxString> WrapLines(const wxDC& dc, const wxString& text, int width, bool wordBreak)
{
    std::vector<wxString> lines;
    wxString paragraph;
    const auto flushParagraph = [&](const wxString& part) {
        if (!wordBreak) {
            lines.push_back(part);
            return;
        }
        wxString line;
        wxString word;
        const auto place = [&](const wxString& next) {
            const wxString candidate = line.empty() ? next : line + " " + next;
            // The first word of a line is always placed, even when it alone is wider than the
            // width.
            if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
                lines.push_back(line);
                line = next;
            } else {
                line = candidate;
            }
        };
        for (const wxUniChar ch : part) {
            if (ch == ' ') {
                if (!word.empty())
                    place(word);
                word.clear();
            } else {
                word += ch;
            }
        }
        if (!word.empty())
            place(word);
        // The last line is pushed even when empty, so a blank paragraph keeps its line height.
        lines.push_back(line);
    };
    for (const wxUniChar ch : text) {
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            flushParagraph(paragraph);
            paragraph.clear();
        } else {
            paragraph += ch;
        }
    }
    flushParagraph(paragraph);
    return lines;
}

}  // namespace

// Text starts in the window text colour; m_crDefault, the button face colour, is the background
// until one is set.
CLabel::CLabel() : m_crText(GetSysColor(COLOR_WINDOWTEXT)), m_crDefault(GetSysColor(COLOR_BTNFACE))
{
    m_blinkTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnBlinkTimer(); });
}

CLabel::~CLabel()
{
    // The timer is stopped before the label goes away.
    m_blinkTimer.Stop();
}

bool CLabel::Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                    const wxSize& size, long labelStyle)
{
    if (!wxControl::Create(parent, id, position, size, wxBORDER_NONE))
        return false;
    m_labelStyle = labelStyle;
    SetLabel(text);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CLabel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        OnClick();
        event.Skip();
    });
    // The label starts with its parent's font.
    wxFont font = parent ? parent->GetFont() : wxNullFont;
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_logFont.faceName = FromWxString(font.GetFaceName());
    // The height is stored as a negative pixel size; RecreateFont takes its absolute value.
    m_logFont.height = -font.GetPixelSize().y;
    m_logFont.weight = font.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    m_logFont.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    m_logFont.underline = font.GetUnderlined();
    // Only a label created at the default size follows its text; FitToText checks this.
    m_bSizeToText = size == wxDefaultSize;
    RecreateFont();
    return true;
}

wxSize CLabel::DoGetBestSize() const
{
    wxClientDC dc(const_cast<CLabel*>(this));
    dc.SetFont(m_font.IsOk() ? m_font : GetFont());
    wxString text = GetLabel();
    // Tabs count as four spaces here, as they do in PaintText.
    text.Replace("\t", "    ");
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetMultiLineTextExtent(text, &width, &height);
    // Room for the raised copy and the borders some styles draw.
    return wxSize(width + 2, std::max(height, dc.GetCharHeight()) + 2);
}

void CLabel::FitToText()
{
    // Nothing is done before the window exists or when a size was given.
    if (!m_bSizeToText || !GetHandle())
        return;
    InvalidateBestSize();
    SetSize(GetBestSize());
}

// The gradient colours are always stored, but the flat colour is taken and marked set only when
// gradient is false; until then BackgroundColour gives the default.
CLabel& CLabel::SetBackground(COLORREF colour, COLORREF gradientEnd, bool gradient)
{
    m_crBackground = colour;
    m_crGradientEnd = gradientEnd;
    m_bGradient = gradient;
    if (!gradient) {
        m_crBackgroundBrush = colour;
        m_bBackgroundSet = true;
    }
    Repaint();
    return *this;
}

CLabel& CLabel::SetForeground(COLORREF colour)
{
    m_crText = colour;
    Repaint();
    return *this;
}

CLabel& CLabel::SetLabelText(const CString& text)
{
    SetLabel(ToWxString(text.GetString()));
    // The label is resized to the new text before it is repainted.
    FitToText();
    Repaint();
    return *this;
}

CLabel& CLabel::SetBold(bool bold)
{
    m_logFont.weight = bold ? 700 : 400;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetFaceName(const CString& name, BYTE charSet)
{
    m_logFont.faceName = name.GetString();
    m_logFont.charSet = charSet;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetUnderline(bool underline)
{
    m_logFont.underline = underline;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetItalic(bool italic)
{
    m_logFont.italic = italic;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetPointSize(int points)
{
    // The face at that size, as the screen shows points.
    const int dpi = GetScreenDeviceCaps(LOGPIXELSY) > 0 ? GetScreenDeviceCaps(LOGPIXELSY) : 96;
    // For 10 points at 96 dpi, 10 * 96 / 72 = 13.33 rounds to 13, stored as -13. A width of 0
    // leaves the width to the face, and a non-positive screen dpi is taken as 96.
    m_logFont.height = -static_cast<int>(std::lround(points * dpi / 72.0));
    m_logFont.width = 0;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetSunkenEdge(bool sunken)
{
    m_bSunkenEdge = sunken;
    Repaint();
    return *this;
}

CLabel& CLabel::SetThinBorder(bool border)
{
    m_bThinBorder = border;
    Repaint();
    return *this;
}

CLabel& CLabel::SetTransparentBackground(bool transparent)
{
    m_bTransparent = transparent;
    Repaint();
    return *this;
}

CLabel& CLabel::BlinkText(bool blink)
{
    // Any blinking is stopped first; turning text blinking off also clears the kind.
    StopBlinking();
    if (blink)
        StartBlinking(kBlinkText);
    else
        m_nBlinkKind = kBlinkNone;
    Repaint();
    return *this;
}

CLabel& CLabel::BlinkBackground(bool blink)
{
    StopBlinking();
    if (blink)
        StartBlinking(kBlinkBackground);
    Repaint();
    return *this;
}

CLabel& CLabel::SetUrlLink(bool link, const CString& url, bool notifyParent)
{
    m_nLinkKind = link ? kLinkUrl : kLinkNone;
    // Turning the link off also clears its URL.
    m_strLink = link ? url : CString();
    m_bNotifyParent = notifyParent;
    return *this;
}

CLabel& CLabel::SetLinkCursor(HCURSOR cursor)
{
    m_hLinkCursor = cursor;
    // A null cursor puts back the default cursor.
    SetCursor(cursor ? ToWxCursor(cursor) : wxNullCursor);
    return *this;
}

CLabel& CLabel::SetRaisedText(bool raised, bool down)
{
    m_bRaisedText = raised;
    m_bRaisedDown = down;
    Repaint();
    return *this;
}

CLabel& CLabel::SetTextAngle(int degrees, bool rotate)
{
    // Angles are kept in tenths of a degree, so 90 becomes 900; PaintText rotates by it only when
    // rotate is true.
    m_logFont.escapement = m_logFont.orientation = degrees * 10;
    m_bRotated = rotate;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetRaisedTextColor(COLORREF colour)
{
    m_crRaised = colour;
    Repaint();
    return *this;
}

CLabel& CLabel::SetLogFont(const LabelLogFont& font)
{
    m_logFont = font;
    RecreateFont();
    return *this;
}

CLabel& CLabel::SetMailtoLink(bool link, bool notifyParent)
{
    // The URL and fallback are left as they are.
    m_nLinkKind = link ? kLinkMail : kLinkNone;
    m_bNotifyParent = notifyParent;
    return *this;
}

CLabel& CLabel::SetLinkFallback(const CString& text)
{
    m_strLinkFallback = text;
    return *this;
}

CLabel& CLabel::OpenUrl(const CString& url)
{
    LaunchUrl(url);
    return *this;
}

void CLabel::OnClick()
{
    // Notifying the parent takes the place of opening any link.
    if (m_bNotifyParent) {
        wxCommandEvent event(EVT_LABEL_NOTIFY, GetId());
        event.SetEventObject(this);
        event.SetInt(kNotifyCode);
        ProcessWindowEvent(event);
        return;
    }
    const CString text(FromWxString(GetLabel()));
    if (m_nLinkKind == kLinkUrl)
        OpenUrl(!m_strLink.IsEmpty() ? m_strLink : !m_strLinkFallback.IsEmpty() ? m_strLinkFallback : text);
    else if (m_nLinkKind == kLinkMail)
        LaunchUrl(CString(L"mailto:") + text);
}

void CLabel::OnBlinkTimer()
{
    // Each tick flips between the on and off phases.
    m_bBlinkPhase = !m_bBlinkPhase;
    Repaint();
}

void CLabel::StopBlinking()
{
    // Calling this while nothing blinks does nothing.
    if (!m_bBlinkTimer)
        return;
    m_blinkTimer.Stop();
    m_bBlinkTimer = false;
}

void CLabel::StartBlinking(int kind)
{
    // Blinking starts in the off phase, so the first tick shows the text or colour again.
    m_bBlinkPhase = false;
    m_nBlinkKind = kind;
    m_blinkTimer.Start(kBlinkInterval);
    m_bBlinkTimer = true;
}

void CLabel::RecreateFont()
{
    // A non-zero height gives a pixel size; zero takes the point size of the default GUI font.
    wxFontInfo info = m_logFont.height != 0
                          ? wxFontInfo(wxSize(m_logFont.width, std::abs(m_logFont.height)))
                          : wxFontInfo(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize());
    if (!m_logFont.faceName.empty())
        info.FaceName(ToWxString(m_logFont.faceName));
    // Weights of 700 and up are bold.
    info.Bold(m_logFont.weight >= 700).Italic(m_logFont.italic).Underlined(m_logFont.underline);
    info.Strikethrough(m_logFont.strikeOut);
    m_font = wxFont(info);
    // The font is applied only once the window exists.
    if (GetHandle())
        SetFont(m_font);
    FitToText();
    Repaint();
}

void CLabel::Repaint()
{
    // A label without a window is not painted.
    if (!GetHandle())
        return;
    Refresh();
    Update();
    if (wxWindow* parent = GetParent())
        parent->RefreshRect(GetRect());
}

COLORREF CLabel::BackgroundColour() const
{
    // In the off phase of background blinking the default colour shows; otherwise the flat colour,
    // if one was set.
    if (m_nBlinkKind == kBlinkBackground && m_bBlinkTimer && !m_bBlinkPhase)
        return m_crDefault;
    return m_bBackgroundSet ? m_crBackgroundBrush : m_crDefault;
}

// The gradient ignores blinking and draws m_crBackground to m_crGradientEnd.
void CLabel::PaintBackground(wxDC& dc, const wxSize& size) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (!m_bGradient) {
        dc.SetBrush(wxBrush(ToWxColour(BackgroundColour())));
        dc.DrawRectangle(0, 0, size.x, size.y);
        return;
    }
    // Left to right in equal bands, the colours stepped in 8.8 fixed point.
    const int bands = std::max(1, std::min(kGradientBands, size.x));
    // With red going from 0 to 255 over 100 bands the step is 255 * 256 / 100 = 652, and band 50
    // gets (50 * 652) / 256 = 127; the last band stays one step short of the end colour.
    const int stepRed = (Red(m_crGradientEnd) - Red(m_crBackground)) * 256 / bands;
    const int stepGreen = (Green(m_crGradientEnd) - Green(m_crBackground)) * 256 / bands;
    const int stepBlue = (Blue(m_crGradientEnd) - Blue(m_crBackground)) * 256 / bands;
    for (int k = 0; k < bands; ++k) {
        // Integer division spreads the leftover pixels among the bands, and the last band's right
        // edge is exactly size.x.
        const int left = k * size.x / bands;
        const int right = (k + 1) * size.x / bands;
        const wxColour colour(static_cast<unsigned char>((Red(m_crBackground) * 256 + k * stepRed) / 256),
                              static_cast<unsigned char>((Green(m_crBackground) * 256 + k * stepGreen) / 256),
                              static_cast<unsigned char>((Blue(m_crBackground) * 256 + k * stepBlue) / 256));
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(left, 0, right - left, size.y);
    }
}

void CLabel::PaintText(wxDC& dc, const wxSize& size) const
{
    wxString text = GetLabel();
    // Blinking text vanishes into the background in its off phase.
    COLORREF colour = m_crText;
    if (m_nBlinkKind == kBlinkText && m_bBlinkTimer && !m_bBlinkPhase)
        colour = BackgroundColour();
    dc.SetFont(m_font.IsOk() ? m_font : GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    // Rotated text is one line: no wrapping, no tab expansion, no alignment and no raised copy.
    if (m_bRotated) {
        const double angle = m_logFont.escapement / 10.0;
        const double radians = angle * M_PI / 180.0;
        wxCoord width = 0;
        wxCoord height = 0;
        wxCoord descent = 0;
        dc.GetTextExtent(text, &width, &height, &descent);
        const double ascent = height - descent;
        // The baseline's middle sits at the client centre.
        const double dx = width / 2.0 * std::cos(radians) + ascent * std::sin(radians);
        // At angle 0, dx = width / 2 and dy = ascent, so the text's top-left is half its width
        // left of the centre and one ascent above it.
        const double dy = -width / 2.0 * std::sin(radians) + ascent * std::cos(radians);
        dc.SetTextForeground(ToWxColour(colour));
        dc.DrawRotatedText(text, static_cast<int>(size.x / 2.0 - dx), static_cast<int>(size.y / 2.0 - dy),
                           angle);
        return;
    }

    text.Replace("\t", "    ");
    const bool centerImage = (m_labelStyle & kStyleCenterImage) != 0;
    // The layout is the style's low four bits, compared against the alignment constants.
    const long layout = m_labelStyle & 0xF;
    // Only "\r\n" stops vertical centring; a lone '\n' still breaks a line in WrapLines.
    const bool hasBreak = text.Find("\r\n") != wxNOT_FOUND;
    int alignment = wxALIGN_LEFT;
    bool wordBreak = true;
    bool verticalCentre = false;
    if (centerImage) {
        alignment = wxALIGN_CENTRE_HORIZONTAL;
        wordBreak = false;
        verticalCentre = !hasBreak;
    } else if (layout == kStyleCenter) {
        alignment = wxALIGN_CENTRE_HORIZONTAL;
    } else if (layout == kStyleRight) {
        alignment = wxALIGN_RIGHT;
    } else if (layout == kStyleLeftNoWordWrap) {
        wordBreak = false;
    }
    const std::vector<wxString> lines = WrapLines(dc, text, size.x, wordBreak);
    const int lineHeight = dc.GetCharHeight();
    // A 30-pixel label with one 13-pixel line starts at (30 - 13) / 2 = 8.
    const int top = verticalCentre ? (size.y - lineHeight * static_cast<int>(lines.size())) / 2 : 0;
    const auto drawAt = [&](int shiftX, int shiftY, COLORREF shown) {
        dc.SetTextForeground(ToWxColour(shown));
        int y = top + shiftY;
        for (const wxString& line : lines) {
            const int width = dc.GetTextExtent(line).x;
            int x = 0;
            if (alignment == wxALIGN_CENTRE_HORIZONTAL)
                x = (size.x - width) / 2;
            else if (alignment == wxALIGN_RIGHT)
                x = size.x - width;
            dc.DrawText(line, x + shiftX, y);
            y += lineHeight;
        }
    };
    // The raised copy is drawn over the main text, one pixel down and right when m_bRaisedDown is
    // set, else one pixel up and left.
    drawAt(0, 0, colour);
    if (m_bRaisedText) {
        const int shift = m_bRaisedDown ? 1 : -1;
        drawAt(shift, shift, m_crRaised);
    }
}

void CLabel::DrawItem(wxDC& target)
{
    UsePixelExactDrawing(target);
    const wxSize size = GetClientSize();
    // A transparent label fills itself with its parent's background colour, or m_crDefault when it
    // has no parent.
    if (m_bTransparent) {
        // What lies under the label is its parent's background.
        const wxColour under = GetParent() ? GetParent()->GetBackgroundColour() : ToWxColour(m_crDefault);
        target.SetPen(*wxTRANSPARENT_PEN);
        target.SetBrush(wxBrush(under));
        target.DrawRectangle(0, 0, size.x, size.y);
    } else {
        PaintBackground(target, size);
    }
    PaintText(target, size);
    // The border is drawn after the text, so it lies over text that reaches the edge.
    if (m_bThinBorder) {
        target.SetPen(*wxBLACK_PEN);
        target.SetBrush(*wxTRANSPARENT_BRUSH);
        target.DrawRectangle(0, 0, size.x, size.y);
    }
    if (m_bSunkenEdge) {
        // The shadow colour takes the left and top edges and the highlight the right and bottom.
        target.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_BTNSHADOW))));
        target.DrawLine(0, size.y - 1, 0, 0);
        target.DrawLine(0, 0, size.x, 0);
        target.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_BTNHIGHLIGHT))));
        target.DrawLine(size.x - 1, 0, size.x - 1, size.y - 1);
        // A line stops short of its end point, so ending at -1 paints the bottom-left pixel too.
        target.DrawLine(size.x - 1, size.y - 1, -1, size.y - 1);
    }
}

void CLabel::OnPaint(wxPaintEvent&)
{
    // Painting goes through an off-screen buffer into DrawItem.
    PaintBuffered(*this, [this](wxDC& dc) { DrawItem(dc); });
}
