/*
 * Draws a row of tabs, one per ITabInfo item, from left to right, and lets the mouse pick one.
 * Each Tab caches its item's label and a highlighted flag; m_rects holds the tab rectangles in the
 * same order and is rebuilt by UpdateLayout after any change to the tabs, their texts or the size,
 * because HitTest, GetTabRect and Paint read only it. m_current is the selected index or -1, and
 * insert, delete and move keep it on the same tab. A click on another tab selects it and sends
 * EVT_TABBAR_SELCHANGE; hovering shows the item's description as a wrapped tooltip.
 */
#include "ui/controls/TabBar.h"

#include <algorithm>

#include <wx/settings.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/ControlId.h"
#include "platform/mfc/PixelExactDrawing.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "settings/ZephyronPage.h"
#include "ui/controls/TipText.h"

wxDEFINE_EVENT(EVT_TABBAR_SELCHANGE, wxCommandEvent);

namespace {

// Pixels between a tab's text and its sides, and between the bar's left edge and the first
// tab.
constexpr int kTextPadding = 8;
constexpr int kFirstTabLeft = 2;

wxString LabelOf(ITabInfo* item)
{
    return item ? ToWxString(item->GetTabLabel().GetString()) : wxString();
}

}  // namespace

CTabBar::CTabBar() = default;

CTabBar::~CTabBar() = default;

bool CTabBar::Create(wxWindow* parent, int id)
{
    m_nBarId = id;
    if (!wxControl::Create(parent, ToWxWindowId(id), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE))
        return false;
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(DoGetBestSize());
    Bind(wxEVT_PAINT, &CTabBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTabBar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CTabBar::OnMotion, this);
    Bind(wxEVT_SIZE, &CTabBar::OnSize, this);
    return true;
}

// A width of -1 asks for no particular width; with 13-pixel characters the bar wants 23 pixels.
wxSize CTabBar::DoGetBestSize() const
{
    // The text's height with a border of tab edges above and below.
    return wxSize(-1, GetCharHeight() + 2 * 5);
}

void CTabBar::SetCurSel(int index)
{
    // Only the tab at index keeps a highlight; an out-of-range index such as -1 clears every
    // highlight and leaves nothing selected.
    for (int i = 0; i < GetTabCount(); ++i)
        m_tabs[static_cast<size_t>(i)].highlighted = i == index;
    m_current = index >= 0 && index < GetTabCount() ? index : -1;
    Refresh();
}

bool CTabBar::IsHighlighted(int index) const
{
    return index >= 0 && index < GetTabCount() && m_tabs[static_cast<size_t>(index)].highlighted;
}

int CTabBar::InsertTab(ITabInfo* item, int index)
{
    if (!item)
        return -1;
    // An out-of-range index appends: inserting at 7 among three tabs puts the tab at 3 and returns
    // 3.
    if (index < 0 || index > GetTabCount())
        index = GetTabCount();
    m_tabs.insert(m_tabs.begin() + index, Tab{item, LabelOf(item), false});
    if (m_current >= index)
        ++m_current;
    UpdateLayout();
    // The new tab becomes selected without an EVT_TABBAR_SELCHANGE, which ClickAt alone sends.
    SetCurSel(index);
    return index;
}

bool CTabBar::DeleteTab(int index)
{
    if (index < 0 || index >= GetTabCount())
        return false;
    m_tabs.erase(m_tabs.begin() + index);
    // Deleting the selected tab leaves no selection; a selection after it moves down one, so it
    // stays on the same tab.
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    // Indices have shifted, so the next mouse move sets the tooltip again even over the same
    // index.
    m_tooltipTab = -1;
    UpdateLayout();
    Refresh();
    return true;
}

void CTabBar::DeleteAllTabs()
{
    m_tabs.clear();
    m_current = -1;
    m_tooltipTab = -1;
    UpdateLayout();
    Refresh();
}

ITabInfo* CTabBar::GetTabItem(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<size_t>(index)].item : nullptr;
}

bool CTabBar::RefreshTabText(int index)
{
    ITabInfo* item = GetTabItem(index);
    if (!item)
        return false;
    m_tabs[static_cast<size_t>(index)].text = LabelOf(item);
    UpdateLayout();
    Refresh();
    return true;
}

int CTabBar::FindTabByData(const ITabInfo* item) const
{
    for (int i = 0; i < GetTabCount(); ++i)
        if (m_tabs[static_cast<size_t>(i)].item == item)
            return i;
    return -1;
}

int CTabBar::MoveTab(int from, int to)
{
    if (from < 0 || to < 0)
        return -1;
    ITabInfo* item = GetTabItem(from);
    if (!item)
        return -1;
    if (from == to)
        return to;
    const bool wasCurrent = m_current == from;
    DeleteTab(from);
    // DeleteTab has already shifted the selection, and InsertTab will select the moved tab, so the
    // earlier selection is kept here and restored afterwards.
    const int selected = m_current;
    const int index = InsertTab(item, to);
    int current = selected;
    if (wasCurrent)
        current = index;
    else if (current >= index && index >= 0)
        ++current;
    SetCurSel(current);
    return index;
}

const wxString& CTabBar::GetTabText(int index) const
{
    // The static empty string lets an out-of-range index still return a reference that stays
    // valid.
    static const wxString empty;
    return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<size_t>(index)].text : empty;
}

wxRect CTabBar::GetTabRect(int index) const
{
    return index >= 0 && index < static_cast<int>(m_rects.size()) ? m_rects[static_cast<size_t>(index)] : wxRect();
}

int CTabBar::HitTest(const wxPoint& point) const
{
    // Points right of the last tab, or on a bar with no tabs, give -1.
    for (size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].Contains(point))
            return static_cast<int>(i);
    return -1;
}

void CTabBar::UpdateLayout()
{
    m_rects.clear();
    const int height = GetClientSize().y;
    int left = kFirstTabLeft;
    for (const Tab& tab : m_tabs) {
        // Labels 40 and 30 pixels wide give tabs at x 2 (56 wide) and x 58 (46 wide).
        const int width = GetTextExtent(tab.text).x + 2 * kTextPadding;
        // A zero height would give rectangles that contain no point, so an unsized bar still gets
        // a height of 1.
        m_rects.emplace_back(left, 0, width, std::max(height, 1));
        left += width;
    }
}

void CTabBar::ClickAt(const wxPoint& point)
{
    const int index = HitTest(point);
    // A click on the selected tab or on the bare bar sends nothing.
    if (index < 0 || index == m_current)
        return;
    SetCurSel(index);
    wxCommandEvent changed(EVT_TABBAR_SELCHANGE, GetId());
    changed.SetEventObject(this);
    changed.SetInt(index);
    // The bar's own handlers see the event first; as a command event it then travels up to the
    // parent.
    ProcessWindowEvent(changed);
}

void CTabBar::OnLeftDown(wxMouseEvent& event)
{
    ClickAt(event.GetPosition());
    event.Skip();
}

void CTabBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int index = HitTest(event.GetPosition());
    // The tooltip is rebuilt only when the pointer moves onto another tab or off the tabs, not on
    // every move.
    if (index == m_tooltipTab)
        return;
    m_tooltipTab = index;
    ITabInfo* item = GetTabItem(index);
    if (!item) {
        UnsetToolTip();
        return;
    }
    // The toolkit's tip keeps a long description on one line: it is broken here, measured in
    // the tips' font.
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The wrapper gets each piece's width in pixels, measured in the GUI font given here rather
    // than the bar's current font.
    const auto measure = [&](std::wstring_view piece) {
        int width = 0;
        GetTextExtent(ToWxString(std::wstring(piece)), &width, nullptr, nullptr, nullptr, &font);
        return width;
    };
    SetToolTip(ToWxString(WrapTipText(item->GetDescriptionOrName().GetString(), kTipWrapWidth, measure)));
}

void CTabBar::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    Refresh();
    event.Skip();
}

void CTabBar::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, [this](wxDC& dc) { Paint(dc); });
}

void CTabBar::Paint(wxDC& dc)
{
    UsePixelExactDrawing(dc);
    const wxSize size = GetClientSize();
    const wxColour face = ToWxColour(GetSysColor(COLOR_BTNFACE));
    const wxColour shadow = ToWxColour(GetSysColor(COLOR_BTNSHADOW));
    const wxColour highlight = ToWxColour(GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (int i = 0; i < GetTabCount(); ++i) {
        const wxRect r = GetTabRect(i);
        const bool selected = i == m_current;
        // The selected tab is lit like a page lying on top of the bar; the others sit a
        // shade darker, behind it.
        wxColour fill = selected ? ToWxColour(GetSysColor(COLOR_WINDOW)) : face.ChangeLightness(92);
        if (!selected && m_tabs[static_cast<size_t>(i)].highlighted)
            fill = highlight;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(fill));
        // Unselected tabs start 2 pixels lower, so the selected one stands 2 pixels above its
        // neighbours.
        const wxRect body = selected ? r : wxRect(r.x, r.y + 2, r.width, r.height - 2);
        dc.DrawRectangle(body);
        dc.SetPen(wxPen(shadow, 1));
        dc.DrawLine(body.GetLeft(), body.GetBottom(), body.GetLeft(), body.GetTop());
        dc.DrawLine(body.GetLeft(), body.GetTop(), body.GetRight(), body.GetTop());
        dc.DrawLine(body.GetRight(), body.GetTop(), body.GetRight(), body.GetBottom() + 1);
        dc.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNTEXT)));
        const wxSize text = dc.GetTextExtent(m_tabs[static_cast<size_t>(i)].text);
        // A 56 by 23 tab with text 40 by 13 draws the text at x + 8, y + 5.
        dc.DrawText(m_tabs[static_cast<size_t>(i)].text, body.x + (body.width - text.x) / 2,
                    body.y + (body.height - text.y) / 2);
    }
    // The line the unselected tabs stand on, broken under the selected one.
    dc.SetPen(wxPen(shadow, 1));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    if (m_current >= 0) {
        const wxRect r = GetTabRect(m_current);
        dc.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_WINDOW)), 1));
        // The window-coloured stretch starts one pixel in, leaving the shadow under the selected
        // tab's left edge, and covers the base line under the rest of the tab so that the tab
        // opens into the page below.
        dc.DrawLine(r.GetLeft() + 1, size.y - 1, r.GetRight(), size.y - 1);
    }
}
