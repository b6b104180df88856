#pragma once
// CTabBar: a bar of tabs, one per item object, painted by the program. Each tab shows its
// item's label; hovering shows the item's tooltip text, broken into lines of a tip's width.
// Clicking a tab selects it and highlights it alone, and sends EVT_TABBAR_SELCHANGE (a command
// event with the bar's id whose int is the new index) to the bar and its parents. The bar does
// not own the items. The scene tabs derive from it.

#include <vector>

#include <wx/control.h>

class ITabInfo;

wxDECLARE_EVENT(EVT_TABBAR_SELCHANGE, wxCommandEvent);

class CTabBar : public wxControl {
public:
    CTabBar();
    ~CTabBar() override;

    // The id is the program's; the window's own id is wxWidgets' choice when the program's is
    // beyond its range.
    bool Create(wxWindow* parent, int id);
    int GetBarId() const { return m_nBarId; }

    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    // -1 when no tab is selected.
    int GetCurTab() const { return m_current; }
    // Highlights exactly that tab and selects it; an index outside the tabs selects none.
    void SetCurSel(int index);
    bool IsHighlighted(int index) const;
    // At the index, or at the end for an index outside 0..count; selected. The new index,
    // or -1 without an item.
    int InsertTab(ITabInfo* item, int index);
    bool DeleteTab(int index);
    void DeleteAllTabs();
    // Null when the tab does not exist.
    ITabInfo* GetTabItem(int index) const;
    // The tab's text again from its item's label; false without that tab.
    bool RefreshTabText(int index);
    // The first tab with that item, -1 when none.
    int FindTabByData(const ITabInfo* item) const;
    // Deletes the tab and inserts it again at the target; the highlight follows the
    // current selection. The new index, or -1 for a negative index or a missing source.
    int MoveTab(int from, int to);

    const wxString& GetTabText(int index) const;
    // The tab's rectangle in the bar's client coordinates, empty when there is none.
    wxRect GetTabRect(int index) const;
    // The tab under a point of the client area, -1 when none.
    int HitTest(const wxPoint& point) const;

    // The tab under the point (client coordinates) becomes the selection, as a click does.
    void ClickAt(const wxPoint& point);

    // Paints the bar as it is now into the device context at (0, 0).
    void Paint(wxDC& dc);

    wxSize DoGetBestSize() const override;

private:
    struct Tab {
        ITabInfo* item = nullptr;
        wxString text;
        bool highlighted = false;
    };

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateLayout();

    std::vector<Tab> m_tabs;
    std::vector<wxRect> m_rects;
    int m_current = -1;
    int m_tooltipTab = -1;
    int m_nBarId = 0;
};
