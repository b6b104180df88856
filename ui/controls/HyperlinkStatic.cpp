/*
 * Draws a caption in blue, in an underlined copy of its parent's font, and opens its target when
 * the caption's text is clicked. The font is made once, on first need, and the caption's size is
 * measured once and cached. That size is both the control's best size and the area IsOverText
 * treats as the link. Mouse motion switches between the hand and arrow cursors over that area, and
 * leaving the window resets the cursor.
 */
#include "ui/controls/HyperlinkStatic.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "ui/controls/UrlLauncher.h"

CHyperlinkStatic::CHyperlinkStatic() : m_hHandCursor(wxCURSOR_HAND), m_hArrowCursor(wxCURSOR_ARROW) {}

CHyperlinkStatic::~CHyperlinkStatic() = default;

bool CHyperlinkStatic::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                              const wxSize& size)
{
    if (!wxControl::Create(parent, id, position, size, wxBORDER_NONE))
        return false;
    // The caption is kept as the window label and in m_strCaption; measuring and drawing use
    // m_strCaption only.
    SetLabel(caption);
    m_strCaption = CString(FromWxString(caption));
    // The paint handler fills the whole client area itself, so no separate background erase is
    // wanted.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CHyperlinkStatic::OnPaint, this);
    Bind(wxEVT_MOTION, &CHyperlinkStatic::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHyperlinkStatic::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CHyperlinkStatic::OnLeftDown, this);
    return true;
}

void CHyperlinkStatic::EnsureFont()
{
    if (m_bFontReady)
        return;
    // With no parent, or a parent font that is not valid, the default GUI font is used.
    wxFont font = GetParent() ? GetParent()->GetFont() : wxNullFont;
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetUnderlined(true);
    m_fontUnderlined = font;
    m_bFontReady = true;
}

wxSize CHyperlinkStatic::MeasureCaption()
{
    // Later calls return the size measured the first time.
    if (m_bSizeReady)
        return m_sizeText;
    EnsureFont();
    wxClientDC dc(this);
    dc.SetFont(m_fontUnderlined);
    m_sizeText = dc.GetTextExtent(ToWxString(m_strCaption.GetString()));
    m_bSizeReady = true;
    return m_sizeText;
}

wxSize CHyperlinkStatic::DoGetBestSize() const
{
    // The cast is there because measuring fills the caches.
    return const_cast<CHyperlinkStatic*>(this)->MeasureCaption();
}

bool CHyperlinkStatic::IsOverText(const wxPoint& point)
{
    const wxSize text = MeasureCaption();
    // A point on the text's right or bottom edge lies outside it.
    return point.x >= 0 && point.y >= 0 && point.x < text.x && point.y < text.y;
}

void CHyperlinkStatic::OpenTarget()
{
    LaunchUrl(m_strTarget);
}

void CHyperlinkStatic::DrawItem(wxDC& target)
{
    EnsureFont();
    const wxSize size = GetClientSize();
    // The parent's background fills the control; with no parent it is light grey.
    const wxColour under = GetParent() ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY;
    target.SetPen(*wxTRANSPARENT_PEN);
    target.SetBrush(wxBrush(under));
    target.DrawRectangle(0, 0, size.x, size.y);
    target.SetFont(m_fontUnderlined);
    target.SetTextForeground(ToWxColour(kLinkColour));
    target.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    target.DrawText(ToWxString(m_strCaption.GetString()), 0, 0);
}

void CHyperlinkStatic::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, [this](wxDC& dc) { DrawItem(dc); });
}

void CHyperlinkStatic::OnMotion(wxMouseEvent& event)
{
    // The first move only starts watching for the mouse to leave.
    if (!m_bTracking) {
        m_bTracking = true;
        return;
    }
    SetCursor(IsOverText(event.GetPosition()) ? m_hHandCursor : m_hArrowCursor);
}

// After leaving, the next move again only starts tracking and keeps the arrow.
void CHyperlinkStatic::OnLeave(wxMouseEvent&)
{
    m_bTracking = false;
    SetCursor(m_hArrowCursor);
}

void CHyperlinkStatic::OnLeftDown(wxMouseEvent& event)
{
    if (IsOverText(event.GetPosition()))
        OpenTarget();
    // Skip passes the click on to other handlers.
    event.Skip();
}
