#pragma once
// CCompStatsCtrl: the Statistics page's table of counts, one row per statistics row with its
// name and count. It counts with its own CComponentStatistics; a click on a column header sorts
// the rows ascending by that column (names case-sensitively, counts by value), every time.

#include <wx/listctrl.h>

#include "ui/ComponentStatistics.h"

class CComponent;

class CCompStatsCtrl : public wxListCtrl {
public:
    CCompStatsCtrl() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // Counts the component's contents (see CComponentStatistics::Recount).
    void Recount(CComponent* component, bool modelLevel);
    // One row per statistics row, in order, with the top-level counts or, when asked, those
    // with the nested ones added; the item data is the row.
    void Fill(bool includeNested);
    // Sorts ascending by the column: 0 the names, 1 the counts.
    void SortByColumn(int column);

    const CComponentStatistics& GetStatistics() const { return m_statistics; }

private:
    void OnColumnClick(wxListEvent& event);

    CComponentStatistics m_statistics;
    bool m_bIncludeNested = false;
};

// Column 0 "Name" and column 1 "Count", left-aligned, of the given widths in pixels.
void InsertStatisticsColumns(wxListCtrl& list, int nameWidth, int countWidth);
