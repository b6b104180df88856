/*
 * Wraps wxStatusBar with per-pane ids, styles, widths and colours kept in four parallel vectors,
 * which SetIndicatorsEx sizes together and every accessor checks against GetPaneCount. Style and
 * width changes reach the generic bar through UpdateWidths, and the texts are kept by the generic
 * bar. The buffered paint handler then draws the whole bar itself: pane edges, fills, texts, and a
 * size grip unless the frame is maximised.
 */
#include "ui/controls/StatusBarEx.h"

#include <wx/toplevel.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/ControlId.h"
#include "platform/mfc/PixelExactDrawing.h"
#include "platform/mfc/WxColour.h"
#include "platform/win32/SystemInfo.h"

namespace {

// Draws a one-pixel frame with the first colour on the left and top edges and the second on the
// bottom and right, so shadow then white looks sunken and highlight then shadow looks raised.
void EdgeLines(wxDC& dc, const wxRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    const int left = r.GetLeft();
    const int top = r.GetTop();
    const int right = r.GetLeft() + r.GetWidth() - 1;
    const int bottom = r.GetTop() + r.GetHeight() - 1;
    dc.SetPen(wxPen(ToWxColour(topLeft), 1));
    dc.DrawLine(left, bottom, left, top);
    dc.DrawLine(left, top, right, top);
    dc.SetPen(wxPen(ToWxColour(bottomRight), 1));
    dc.DrawLine(left, bottom, right, bottom);
    dc.DrawLine(right, bottom, right, top - 1);
}

}  // namespace

CStatusBarEx::CStatusBarEx() = default;

CStatusBarEx::~CStatusBarEx() = default;

bool CStatusBarEx::Create(wxWindow* parent, int id)
{
    m_nBarId = id;
    // The size grip style gives the generic bar's resizing by the corner; the grip itself is drawn
    // by Paint.
    if (!wxStatusBar::Create(parent, ToWxWindowId(id), wxSTB_DEFAULT_STYLE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Ours runs before the generic bar's own painting, which it replaces.
    Bind(wxEVT_PAINT, &CStatusBarEx::OnPaint, this);
    return true;
}

bool CStatusBarEx::SetIndicatorsEx(const UINT* ids, int count)
{
    // Null ids are accepted only with a count of 0; a negative count is refused and nothing
    // changes.
    if (count < 0 || (count > 0 && !ids))
        return false;
    m_pPaneColors.assign(static_cast<size_t>(count), GetSysColor(COLOR_BTNFACE));
    m_ids.assign(ids, ids + count);
    m_styles.assign(static_cast<size_t>(count), SBPS_NORMAL);
    m_widths.assign(static_cast<size_t>(count), 100);
    if (count > 0)
        m_styles[0] = SBPS_NOBORDERS | SBPS_STRETCH;
    // The generic bar is given at least one field, so an empty list leaves one field while
    // GetPaneCount reports 0.
    SetFieldsCount(std::max(count, 1));
    UpdateWidths();
    return true;
}

int CStatusBarEx::SetPaneColor(int index, COLORREF colour)
{
    if (index < 0 || index >= GetPaneCount())
        return -1;
    m_pPaneColors[static_cast<size_t>(index)] = colour;
    return index;
}

COLORREF CStatusBarEx::GetPaneColor(int index) const
{
    if (index < 0 || index >= GetPaneCount())
        return GetSysColor(COLOR_BTNFACE);
    return m_pPaneColors[static_cast<size_t>(index)];
}

void CStatusBarEx::ClearPaneTexts()
{
    for (int i = 1; i < GetPaneCount(); ++i)
        SetPaneText(i, wxString());
    if (GetPaneCount() > 0)
        SetPaneText(0, wxString());
}

int CStatusBarEx::CommandToIndex(UINT id) const
{
    // With duplicate ids the first pane is found.
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBarEx::GetItemID(int index) const
{
    return index >= 0 && index < GetPaneCount() ? m_ids[static_cast<size_t>(index)] : ID_SEPARATOR;
}

void CStatusBarEx::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    m_ids[static_cast<size_t>(index)] = id;
    m_styles[static_cast<size_t>(index)] = style;
    m_widths[static_cast<size_t>(index)] = width;
    UpdateWidths();
    Refresh();
}

UINT CStatusBarEx::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetPaneCount() ? m_styles[static_cast<size_t>(index)] : SBPS_NORMAL;
}

void CStatusBarEx::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    m_styles[static_cast<size_t>(index)] = style;
    UpdateWidths();
    Refresh();
}

void CStatusBarEx::SetPaneText(int index, const wxString& text)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    SetStatusText(text, index);
    Refresh();
}

wxString CStatusBarEx::GetPaneText(int index) const
{
    return index >= 0 && index < GetPaneCount() ? GetStatusText(index) : wxString();
}

void CStatusBarEx::UpdateWidths()
{
    if (m_widths.empty())
        return;
    // A width of -1 is wxStatusBar's variable width, sharing the room the fixed panes leave. Three
    // panes of 100 with the third stretching give {-1, 100, -1}: pane 1 keeps 100 pixels and panes
    // 0 and 2 split the rest equally.
    std::vector<int> widths(m_widths);
    for (size_t i = 0; i < widths.size(); ++i)
        if (i == 0 || (m_styles[i] & SBPS_STRETCH))
            widths[i] = -1;
    SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

wxRect CStatusBarEx::GetItemRect(int index) const
{
    wxRect rect;
    // An index the generic bar rejects gives an empty rectangle.
    if (!GetFieldRect(index, rect))
        return wxRect();
    return rect;
}

void CStatusBarEx::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, [this](wxDC& dc) { Paint(dc); });
}

void CStatusBarEx::Paint(wxDC& dc)
{
    UsePixelExactDrawing(dc);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(ToWxColour(GetSysColor(COLOR_BTNFACE))));
    dc.Clear();
    dc.SetFont(GetFont());
    for (int i = 0; i < GetPaneCount(); ++i) {
        wxRect r = GetItemRect(i);
        r.height -= 1;
        const UINT style = GetPaneStyle(i);
        // Borderless panes, such as the first, get a frame only when they also pop out; every
        // other pane is framed sunken.
        if (style & SBPS_NOBORDERS) {
            if (style & SBPS_POPOUT)
                EdgeLines(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        } else {
            EdgeLines(dc, r, GetSysColor(COLOR_BTNSHADOW), 0x00FFFFFF);
        }
        DrawPane(dc, i, r);
    }
    const auto* frame = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<CStatusBarEx*>(this)));
    // A maximised frame is not resized by its corner, so no grip is drawn.
    if (frame && frame->IsMaximized())
        return;
    // The size grip: diagonal lines across the bottom-right corner.
    const int right = size.x;
    const int bottom = size.y;
    const auto diagonal = [&](int a, COLORREF colour) {
        dc.SetPen(wxPen(ToWxColour(colour), 1));
        dc.DrawLine(right - a, bottom, right, bottom - a);
    };
    // Lines run from the bottom edge to the right edge at offsets 1 to 15: 15, 11, 7 and 3 in
    // highlight, the two below each in shadow, and 12, 8 and 4 left in the face colour, which
    // gives four ridges.
    for (int a : {15, 11, 7, 3})
        diagonal(a, GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int a : {14, 10, 6, 2, 13, 9, 5, 1})
        diagonal(a, GetSysColor(COLOR_BTNSHADOW));
}

void CStatusBarEx::DrawPane(wxDC& dc, int index, const wxRect& rect)
{
    wxRect inside = rect;
    // Deflating by one keeps the fill off the edge lines that Paint has just drawn.
    inside.Deflate(1);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWxColour(GetPaneColor(index))));
    dc.DrawRectangle(inside);
    const wxString text = GetPaneText(index);
    if (text.empty())
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground((GetPaneStyle(index) & SBPS_DISABLED) ? wxColour(128, 128, 128) : *wxBLACK);
    const wxSize extent = dc.GetTextExtent(text);
    // An inside 18 pixels high with text 14 pixels high puts the text 2 pixels down.
    const int top = inside.y + (inside.height - extent.y) / 2;
    // The clip keeps long text out of the pane's edges and its neighbours.
    dc.SetClippingRegion(inside);
    if (index == 1)
        dc.DrawText(text, inside.GetRight() + 1 - extent.x, top);
    else
        dc.DrawText(text, inside.x, top);
    dc.DestroyClippingRegion();
}
