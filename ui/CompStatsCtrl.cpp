/*
 * Shows a CComponentStatistics in a report list and sorts it when a header is clicked. Fill stores
 * each row's statistics index as its item data, and the sort compares those indices through the
 * statistics. The rows must therefore be filled before sorting, and counts are read with the
 * nested flag that Fill last used.
 */
#include "ui/CompStatsCtrl.h"

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"

namespace {

struct SortContext {
    const CComponentStatistics* statistics;
    bool includeNested;
    int column;
};

int wxCALLBACK CompareItems(wxIntPtr first, wxIntPtr second, wxIntPtr data)
{
    // data is the address of the SortContext built in SortByColumn; it lives only for that
    // SortItems call.
    const auto& context = *reinterpret_cast<const SortContext*>(data);
    const int a = static_cast<int>(first);
    const int b = static_cast<int>(second);
    // Column 0 compares the translated names with CString's operator<; any other column compares
    // counts.
    if (context.column == 0) {
        const CString left = context.statistics->GetRowName(a);
        const CString right = context.statistics->GetRowName(b);
        return left < right ? -1 : (right < left ? 1 : 0);
    }
    const int left = context.statistics->GetRowCount(a, context.includeNested);
    const int right = context.statistics->GetRowCount(b, context.includeNested);
    return left > right ? 1 : (left < right ? -1 : 0);
}

}  // namespace

bool CCompStatsCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
{
    if (!wxListCtrl::Create(parent, id, position, size, wxLC_REPORT | wxLC_SINGLE_SEL))
        return false;
    Bind(wxEVT_LIST_COL_CLICK, &CCompStatsCtrl::OnColumnClick, this);
    return true;
}

void CCompStatsCtrl::Recount(CComponent* component, bool modelLevel)
{
    m_statistics.Recount(component, modelLevel);
}

void CCompStatsCtrl::Fill(bool includeNested)
{
    // Remembered so that a later sort compares the same counts the list shows.
    m_bIncludeNested = includeNested;
    DeleteAllItems();
    for (int row = 0; row < m_statistics.GetNumRows(); ++row) {
        const long item = InsertItem(row, ToWxString(m_statistics.GetRowName(row).GetString()));
        SetItem(item, 1, wxString::Format("%d", m_statistics.GetRowCount(row, includeNested)));
        // The statistics row index, read back by CompareItems.
        SetItemData(item, row);
    }
    Refresh();
}

void CCompStatsCtrl::SortByColumn(int column)
{
    // Built on the stack for each call; SortItems calls the comparison before it returns, so the
    // context outlives every comparison.
    SortContext context{&m_statistics, m_bIncludeNested, column};
    SortItems(CompareItems, reinterpret_cast<wxIntPtr>(&context));
}

void CCompStatsCtrl::OnColumnClick(wxListEvent& event)
{
    // Every click sorts ascending again; no direction is toggled.
    SortByColumn(event.GetColumn());
}

void InsertStatisticsColumns(wxListCtrl& list, int nameWidth, int countWidth)
{
    using orbisk::utils::TranslateString;
    list.InsertColumn(0, ToWxString(TranslateString("Name").GetString()), wxLIST_FORMAT_LEFT, nameWidth);
    list.InsertColumn(1, ToWxString(TranslateString("Count").GetString()), wxLIST_FORMAT_LEFT, countWidth);
}
