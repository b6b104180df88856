/*
 * A self-drawn slider whose channel is filled with a two-colour gradient or, when both end colours
 * are equal, with a run of gradient stops. Painting runs OnPaint, DrawItem, then Paint, which
 * clears the face and calls DrawChannel, DrawTicks and DrawThumb. DrawThumb returns kDoDefault or
 * kSkipDefault, so a subclass can replace the thumb. GetChannelRect and GetThumbRect work out all
 * geometry from the client size, range and position, and PositionAt inverts the thumb mapping for
 * the mouse. A press sets the position and captures the mouse, motion tracks it and release ends
 * the drag, and each step sends a wxScrollEvent.
 */
#include "ui/controls/GradientSliderCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/settings.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/PixelExactDrawing.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"

namespace {

// The darkest of the three-dimensional shadows, which the fixed system colours leave out.
constexpr int kColor3DDarkShadow = 21;

// Fills the rectangle from (left, top) up to, not including, (right, bottom), without outline.
void FillSolid(wxDC& dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // Empty or inverted rectangles draw nothing, so callers may pass extents that came out zero or
    // negative.
    if (right <= left || bottom <= top)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWxColour(colour)));
    dc.DrawRectangle(left, top, right - left, bottom - top);
}

void Polyline(wxDC& dc, const wxPen& pen, std::initializer_list<wxPoint> points)
{
    dc.SetPen(pen);
    const std::vector<wxPoint> list(points);
    // The points are copied because DrawLines takes a count and a contiguous array.
    dc.DrawLines(static_cast<int>(list.size()), list.data());
}

// A vertical slider's channel given lying down is stood up about its top-left corner.
RECT Turned(const RECT& r)
{
    // Width and height swap while the top-left corner stays, so {10, 20, 110, 26} becomes {10, 20,
    // 16, 120}.
    return RECT{r.left, r.top, r.left + Height(r), r.top + Width(r)};
}

int g_labelNumber = 0;

}  // namespace

CGradientSliderCtrl::CGradientSliderCtrl()
    : m_crSelection(FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))),
      m_crStart(GetSysColor(COLOR_WINDOW)),
      m_crEnd(GetSysColor(COLOR_WINDOW))
{
    // The edge colours must exist before the pens are built from them.
    UpdateEdgeColors();
    CreateEdgePens();
}

CGradientSliderCtrl::~CGradientSliderCtrl() = default;

bool CGradientSliderCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 bool vertical)
{
    if (!wxControl::Create(parent, id, position, size, wxBORDER_NONE))
        return false;
    m_bVertical = vertical;
    // Every pixel is painted: no background erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CGradientSliderCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGradientSliderCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CGradientSliderCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CGradientSliderCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CGradientSliderCtrl::OnLeftUp, this);
    // wxWidgets expects a window that captures the mouse to handle a lost capture; this empty
    // handler simply lets the drag end.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    return true;
}

wxSize CGradientSliderCtrl::DoGetBestSize() const
{
    // Across, the size is four pixels more than the thumb's thickness.
    return m_bVertical ? wxSize(kThumbThickness + 4, 100) : wxSize(100, kThumbThickness + 4);
}

void CGradientSliderCtrl::SetRange(int minimum, int maximum, bool redraw)
{
    m_nMin = minimum;
    // A maximum below the minimum collapses the range onto the minimum, and the position is pulled
    // back into the new range.
    m_nMax = std::max(minimum, maximum);
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (redraw)
        Refresh();
}

void CGradientSliderCtrl::SetPos(int position)
{
    // A position outside the range stops at the nearer end rather than being refused.
    m_nPos = std::clamp(position, m_nMin, m_nMax);
    Refresh();
}

void CGradientSliderCtrl::SetSelection(int start, int end)
{
    // No order is enforced here; DrawChannel paints a selection only when its start is below its
    // end.
    m_nSelStart = start;
    m_nSelEnd = end;
    Refresh();
}

void CGradientSliderCtrl::GetSelection(int& start, int& end) const
{
    start = m_nSelStart;
    end = m_nSelEnd;
}

void CGradientSliderCtrl::SetStartColor(COLORREF colour)
{
    m_crStart = colour;
    UpdateEdgeColors();
    CreateEdgePens();
}

void CGradientSliderCtrl::SetEndColor(COLORREF colour)
{
    m_crEnd = colour;
    UpdateEdgeColors();
    CreateEdgePens();
}

void CGradientSliderCtrl::UpdateEdgeColors()
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(kColor3DDarkShadow);
    // Halfway between the shadow and the darkest shadow, rounded up: shadow 160 and dark 105 give
    // 160 + (-54 >> 1) = 133, and the reverse gives 105 + 28 = 133.
    const auto midway = [](int s, int d) { return s + ((d - s + 1) >> 1); };
    m_crDarkEdge = Rgb(midway(Red(shadow), Red(dark)), midway(Green(shadow), Green(dark)),
                       midway(Blue(shadow), Blue(dark)));
    m_crShadowEdge = shadow;
    m_crLightEdge = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_crFaceEdge = GetSysColor(COLOR_BTNFACE);
}

void CGradientSliderCtrl::CreateEdgePens()
{
    // The pens are rebuilt whenever the edge colours change, because every line is drawn with
    // these pens.
    m_penDarkEdge = wxPen(ToWxColour(m_crDarkEdge), 1, wxPENSTYLE_SOLID);
    m_penShadowEdge = wxPen(ToWxColour(m_crShadowEdge), 1, wxPENSTYLE_SOLID);
    m_penLightEdge = wxPen(ToWxColour(m_crLightEdge), 1, wxPENSTYLE_SOLID);
    m_penFaceEdge = wxPen(ToWxColour(m_crFaceEdge), 1, wxPENSTYLE_SOLID);
}

void CGradientSliderCtrl::GetChannelRect(RECT& rect) const
{
    const wxSize size = GetClientSize();
    // The thumb is at most kThumbThickness across, but it shrinks to the control's cross size
    // minus two so it fits a narrow control.
    const int thumb = std::min(kThumbThickness, std::max(0, (m_bVertical ? size.x : size.y) - 2));
    // Centred across the standard thumb, which starts one pixel in; a thumb's half-length
    // of margin at each end.
    const int across = 1 + (thumb - kChannelThickness) / 2;
    const int margin = 4;
    if (m_bVertical)
        rect = RECT{across, margin, across + kChannelThickness, size.y - margin};
    else
        rect = RECT{margin, across, size.x - margin, across + kChannelThickness};
    // A compact horizontal slider pins a taller channel to rows 2..11.
    if (m_bCompactLayout && !m_bVertical && Height(rect) > 9) {
        rect.top = 2;
        rect.bottom = 11;
    }
}

void CGradientSliderCtrl::GetThumbRect(RECT& rect) const
{
    RECT channel;
    GetChannelRect(channel);
    const wxSize size = GetClientSize();
    const int thumb = std::min(kThumbThickness, std::max(0, (m_bVertical ? size.x : size.y) - 2));
    const int span = m_nMax - m_nMin;
    const int length = (m_bVertical ? Height(channel) : Width(channel)) - kThumbLength;
    // The product is taken in long long so that a wide range times a long channel cannot overflow
    // int. For example, range 1..365, position 183 and 180 pixels of travel give 182 * 180 / 364 =
    // 90. An empty range keeps the thumb at the start of the channel.
    const int offset = span > 0 ? static_cast<int>(static_cast<long long>(m_nPos - m_nMin) * length / span) : 0;
    if (m_bVertical)
        rect = RECT{1, channel.top + offset, 1 + thumb, channel.top + offset + kThumbLength};
    else
        rect = RECT{channel.left + offset, 1, channel.left + offset + kThumbLength, 1 + thumb};
    // In a compact layout the thumb is pinned to rows 2..14.
    if (m_bCompactLayout && (Height(rect) > 12 || rect.top > 2)) {
        rect.top = 2;
        rect.bottom = 14;
    }
}

int CGradientSliderCtrl::DrawChannel(CDC& dc, const RECT& channel, bool horizontal)
{
    wxDC& out = dc.GetWxDC();
    RECT c = channel;
    // A vertical slider's channel may arrive lying down; it is stood up before painting.
    if (m_bVertical && Width(c) > Height(c))
        c = Turned(c);
    // Only the range 0..0 keeps the full channel; any other range insets it by one pixel at the
    // top and bottom.
    if (!(m_nMin == 0 && m_nMax == 0)) {
        c.top += 1;
        c.bottom -= 1;
    }
    const int thickness = horizontal ? Height(c) : Width(c);
    // A channel three pixels thick or less gets only its edges.
    if (thickness > 3) {
        // While the slider is disabled, Paint sets both colours to the button face, so this flat
        // fill shows the face.
        if (!IsEnabled())
            FillSolid(out, c.left, c.top, c.right, c.bottom, m_crStart);
        else if (m_crStart == m_crEnd && !m_stops.empty())
            FillMultiGradient(dc, c, m_stops);
        else if (m_crStart == m_crEnd)
            FillSolid(out, c.left, c.top, c.right, c.bottom, m_crStart);
        else
            FillGradient(dc, c, m_crStart, m_crEnd, horizontal);
    }
    // The sunken edge.
    Polyline(out, m_penShadowEdge, {{c.left, c.bottom}, {c.left, c.top - 1}, {c.right - 1, c.top - 1}});
    Polyline(out, m_penDarkEdge, {{c.left + 1, c.bottom - 1}, {c.left + 1, c.top}, {c.right - 2, c.top}});
    // Highlight outside and face inside, along the right and bottom, complete the two-pixel sunken
    // frame that shadow and dark shadow start on the top and left.
    Polyline(out, m_penLightEdge, {{c.right - 1, c.top}, {c.right - 1, c.bottom}, {c.left, c.bottom}});
    Polyline(out, m_penFaceEdge, {{c.right - 2, c.top}, {c.right - 2, c.bottom - 1}, {c.left + 1, c.bottom - 1}});

    // The selection is mapped onto the channel as passed in, before any turning, and inset two
    // pixels at each end. With range 0..100 and selection 25..75 on a 200-pixel channel starting
    // at 10, it fills x from 62 to 158.
    if (m_nSelStart < m_nSelEnd && m_nMax > m_nMin) {
        const double span = m_nMax - m_nMin;
        const int origin = horizontal ? channel.left : channel.top;
        const double length = horizontal ? Width(channel) : Height(channel);
        const int from = static_cast<int>(origin + (m_nSelStart - m_nMin) * length / span + 2);
        const int to = static_cast<int>(origin + (m_nSelEnd - m_nMin) * length / span - 2);
        if (horizontal)
            FillSolid(out, from, channel.top + 2, to, channel.bottom - 1, m_crSelection);
        else
            FillSolid(out, channel.left + 1, from, channel.right - 1, to, m_crSelection);
    }
    // Compact sliders also draw their ticks together with the channel.
    if (m_bCompactLayout)
        DrawTicks(dc);
    return kSkipDefault;
}

wxDC& CGradientSliderCtrl::BeginLabels(CDC& dc, RECT& channel) const
{
    wxDC& out = dc.GetWxDC();
    GetChannelRect(channel);
    // Every label is drawn in black 12-pixel Arial over a transparent background.
    out.SetFont(wxFont(wxFontInfo(wxSize(0, 12)).FaceName("Arial")));
    out.SetTextForeground(*wxBLACK);
    out.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    return out;
}

void CGradientSliderCtrl::DrawLabel(CDC& dc)
{
    RECT channel;
    wxDC& out = BeginLabels(dc, channel);
    // The text starts at the channel's horizontal midpoint, level with its top.
    out.DrawText(ToWxString(GetLabelText().GetString()), (channel.left + channel.right) / 2, channel.top);
}

CString CGradientSliderCtrl::GetLabelText()
{
    CString text;
    text.Format(L"%d", g_labelNumber++);
    return text;
}

int CGradientSliderCtrl::DrawTicks(CDC&)
{
    return kDoDefault;
}

int CGradientSliderCtrl::DrawThumb(CDC& dc)
{
    // Without a bar width, Paint draws the standard thumb instead.
    if (m_nThumbBarWidth == 0)
        return kDoDefault;
    RECT t;
    GetThumbRect(t);
    // Positions from the middle of the range upward put the bar on the right or bottom edge, lower
    // ones on the left or top. With range 1..365 the switch comes at (365 - 1 + 1) / 2 = 182.
    const bool upper = m_nPos >= (m_nMax - m_nMin + 1) / 2;
    RECT bar;
    // A thumb taller than it is wide belongs to a horizontal slider, so its bar runs up its left
    // or right edge.
    if (Height(t) > Width(t))
        bar = upper ? RECT{t.right - m_nThumbBarWidth, t.top, t.right, t.bottom}
                    : RECT{t.left, t.top, t.left + m_nThumbBarWidth, t.bottom};
    else
        bar = upper ? RECT{t.left, t.bottom - 2 - m_nThumbBarWidth, t.right, t.bottom - 2}
                    : RECT{t.left, t.top, t.right, t.top + m_nThumbBarWidth};
    wxDC& out = dc.GetWxDC();
    // A face fill with a light top-left and a dark bottom-right edge, like the standard thumb.
    FillSolid(out, bar.left, bar.top, bar.right, bar.bottom, m_crFaceEdge);
    Polyline(out, m_penLightEdge, {{bar.left, bar.bottom - 1}, {bar.left, bar.top}, {bar.right, bar.top}});
    Polyline(out, m_penDarkEdge, {{bar.left, bar.bottom - 1}, {bar.right - 1, bar.bottom - 1}, {bar.right - 1, bar.top - 1}});
    return kSkipDefault;
}

void CGradientSliderCtrl::FillMultiGradient(CDC& dc, const RECT& rect, const std::vector<COLORREF>& stops)
{
    if (stops.empty())
        return;
    // One stop has nothing to run to: it fills the channel flat.
    if (stops.size() == 1) {
        FillSolid(dc.GetWxDC(), rect.left, rect.top, rect.right, rect.bottom, stops.front());
        return;
    }
    // The stops run along the rectangle's longer side.
    const bool alongWidth = Width(rect) >= Height(rect);
    const int length = alongWidth ? Width(rect) : Height(rect);
    const int segments = static_cast<int>(stops.size()) - 1;
    // Segment length rounds up. Four stops give three segments, so a channel from 0 to 300 gets
    // 0..100, 101..201 and 202..299; the last segment always ends one pixel before the far edge.
    const int segment = (length + segments - 1) / segments;
    const int origin = alongWidth ? rect.left : rect.top;
    const int farEdge = alongWidth ? rect.right : rect.bottom;
    int start = origin;
    for (int i = 0; i < segments; ++i) {
        int end = start + segment;
        if (i == segments - 1 || end > farEdge - 1)
            end = farEdge - 1;
        const RECT part = alongWidth ? RECT{start, rect.top, end, rect.bottom} : RECT{rect.left, start, rect.right, end};
        FillGradient(dc, part, stops[static_cast<size_t>(i)], stops[static_cast<size_t>(i) + 1], alongWidth);
        // Neighbouring segments share no pixel; FillGradient's one-pixel overreach covers the step
        // between them.
        start = end + 1;
        // Early segments can use up the channel before all the stops are reached.
        if (start >= farEdge)
            break;
    }
}

void CGradientSliderCtrl::FillGradient(CDC& dc, const RECT& rect, COLORREF start, COLORREF end, bool horizontal)
{
    wxDC& out = dc.GetWxDC();
    const int length = horizontal ? Width(rect) : Height(rect);
    const int dr = Red(end) - Red(start);
    const int dg = Green(end) - Green(start);
    const int db = Blue(end) - Blue(start);
    // There is one band per step in the channel that changes most, but never more bands than
    // pixels. White to (244, 188, 18) changes blue by 237, so a 100-pixel channel gets 100 bands
    // of one pixel each.
    const int bands = std::min(std::max({std::abs(dr), std::abs(dg), std::abs(db)}), length);
    // Equal colours, or no length to spread them over: one flat fill.
    if (bands <= 0) {
        FillSolid(out, rect.left, rect.top, rect.right, rect.bottom, start);
        return;
    }
    const float width = static_cast<float>(length) / static_cast<float>(bands);
    const float stepRed = static_cast<float>(dr) / static_cast<float>(bands);
    const float stepGreen = static_cast<float>(dg) / static_cast<float>(bands);
    const float stepBlue = static_cast<float>(db) / static_cast<float>(bands);
    // The loop runs up to and including bands, so the last band carries the end colour at the far
    // edge.
    for (int k = 0; k <= bands; ++k) {
        const int from = static_cast<int>(static_cast<float>(k) * width);
        const int to = static_cast<int>(static_cast<float>(k + 1) * width);
        const COLORREF colour = Rgb(static_cast<int>(static_cast<float>(Red(start)) + static_cast<float>(k) * stepRed),
                                    static_cast<int>(static_cast<float>(Green(start)) + static_cast<float>(k) * stepGreen),
                                    static_cast<int>(static_cast<float>(Blue(start)) + static_cast<float>(k) * stepBlue));
        // Each band reaches one pixel past its far edge, so rounding leaves no gap.
        if (horizontal) {
            const int left = rect.left + from;
            if (left > rect.right)
                continue;
            const int right = std::min(rect.left + to, rect.right) + 1;
            FillSolid(out, left, rect.top, right, rect.bottom + 1, colour);
        } else {
            // Vertical gradients run upward, with the start colour at the bottom.
            const int bottom = rect.bottom - from;
            if (bottom < rect.top)
                continue;
            const int top = std::max(rect.bottom - to, rect.top) - 1;
            FillSolid(out, rect.left, top, rect.right, bottom, colour);
        }
    }
}

void CGradientSliderCtrl::DrawStandardThumb(wxDC& dc, const RECT& t) const
{
    FillSolid(dc, t.left, t.top, t.right, t.bottom, m_crFaceEdge);
    Polyline(dc, m_penLightEdge, {{t.left, t.bottom - 1}, {t.left, t.top}, {t.right, t.top}});
    Polyline(dc, m_penDarkEdge, {{t.left, t.bottom - 1}, {t.right - 1, t.bottom - 1}, {t.right - 1, t.top - 1}});
}

void CGradientSliderCtrl::Paint(CDC& dc)
{
    wxDC& out = dc.GetWxDC();
    UsePixelExactDrawing(out);
    const wxSize size = GetClientSize();
    // The whole client area is first cleared to the button face, because the background is never
    // erased.
    FillSolid(out, 0, 0, size.x, size.y, GetSysColor(COLOR_BTNFACE));

    RECT channel;
    GetChannelRect(channel);
    RECT thumb;
    GetThumbRect(thumb);
    // A disabled slider shows a flat channel in the button face.
    const COLORREF start = m_crStart;
    const COLORREF end = m_crEnd;
    // DrawChannel reads the colour members directly, so they are swapped just for that call and
    // restored right after it.
    if (!IsEnabled())
        m_crStart = m_crEnd = GetSysColor(COLOR_BTNFACE);
    // A thumb taller than it is wide marks a horizontal slider.
    DrawChannel(dc, channel, Height(thumb) > Width(thumb));
    m_crStart = start;
    m_crEnd = end;

    DrawTicks(dc);
    // Ticks are drawn before the thumb so the thumb covers them.
    if (DrawThumb(dc) == kDoDefault)
        DrawStandardThumb(out, thumb);
}

void CGradientSliderCtrl::DrawItem(wxDC& target)
{
    CDC dc(target);
    Paint(dc);
}

void CGradientSliderCtrl::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, [this](wxDC& dc) { DrawItem(dc); });
}

int CGradientSliderCtrl::PositionAt(int x, int y) const
{
    RECT c;
    GetChannelRect(c);
    if (m_bVertical && Width(c) > Height(c))
        c = Turned(c);
    RECT t;
    GetThumbRect(t);
    // The travel is the channel length less the thumb's length. It matches the span GetThumbRect
    // maps positions over when the thumb is kThumbLength long.
    const int travel = m_bVertical ? Height(c) - Height(t) : Width(c) - Width(t);
    // A channel no longer than the thumb has nowhere to go.
    if (travel <= 0)
        return m_nMin;
    // The thumb's centre follows the pointer. With 180 pixels of travel and the pointer 90 pixels
    // past half a thumb from the channel start, range 1..365 gives 1 + 364 * 0.5 = 183, which
    // GetThumbRect draws at offset 90.
    const double fraction = m_bVertical ? static_cast<double>(y - Height(t) / 2 - c.top) / travel
                                        : static_cast<double>(x - Width(t) / 2 - c.left) / travel;
    // The cast truncates toward zero, and the clamp handles a pointer beyond either end.
    const int position = m_nMin + static_cast<int>((m_nMax - m_nMin) * fraction);
    return std::clamp(position, m_nMin, m_nMax);
}

void CGradientSliderCtrl::ClickAt(int x, int y)
{
    SetPos(PositionAt(x, y));
    // A click is reported as a finished change.
    SendScroll(wxEVT_SCROLL_CHANGED);
}

void CGradientSliderCtrl::SendScroll(wxEventType type)
{
    wxScrollEvent event(type, GetId(), m_nPos, wxHORIZONTAL);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void CGradientSliderCtrl::OnLeftDown(wxMouseEvent& event)
{
    // Double clicks are bound here as well, so a quick second press also moves the thumb.
    ClickAt(event.GetX(), event.GetY());
    // From here the thumb follows the mouse until the button comes up.
    if (!HasCapture())
        CaptureMouse();
}

void CGradientSliderCtrl::OnMotion(wxMouseEvent& event)
{
    // The thumb moves only in a drag that began with a press on this control.
    if (!HasCapture() || !event.LeftIsDown())
        return;
    const int position = PositionAt(event.GetX(), event.GetY());
    // Moving within the same position sends nothing.
    if (position == m_nPos)
        return;
    SetPos(position);
    SendScroll(wxEVT_SCROLL_THUMBTRACK);
}

void CGradientSliderCtrl::OnLeftUp(wxMouseEvent&)
{
    // A release with no drag in progress is ignored.
    if (!HasCapture())
        return;
    ReleaseMouse();
    // So a click sends wxEVT_SCROLL_CHANGED twice, once at the press and once at the release.
    SendScroll(wxEVT_SCROLL_CHANGED);
}
