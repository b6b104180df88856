#pragma once
// CGraphicsCardListCtrl: the list of pixel formats on the graphics-card page, one row per
// format: its number, its colour depth, its depth precision, whether it can draw shadows
// (exactly 8 stencil bits) and its anti-aliasing. Each row carries its format number.
//
// GetColorDepthName: the name of a colour depth, as the page and its details show it.

#include <vector>

#include <wx/listctrl.h>

#include "platform/mfc/String.h"
#include "view/GLConfigUtils.h"

// "Unknown" for -1, "16 Colors" for 4, "256 Colors" for 8, "High Color (16 bit)",
// "True Color (24 bit)", "True Color (32 bit)", else "<bits> bit Color"; translated.
CString GetColorDepthName(int bits);

class CGraphicsCardListCtrl : public wxListCtrl {
public:
    static constexpr int kColumnCount = 5;

    CGraphicsCardListCtrl();
    ~CGraphicsCardListCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The columns "#", "Colors", "Precision", "Shadows" and "Anti-Alias", sized to the list's
    // client width (FitColumns).
    void SetupColumns();
    // Each column as wide as its heading and every text it can show need, and the room left
    // in the list's width shared among the columns after "#". The list keeps to this whenever
    // it is resized.
    void FitColumns();
    // The width each column needs for its heading and every text it can show.
    std::vector<int> GetNeededColumnWidths() const;
    // The narrowest list that shows every column whole, with room for a vertical scroll bar.
    int GetMinimumWidth() const;
    // The texts of a format's row, column by column.
    static std::vector<CString> GetRowTexts(const PixelFormatCandidate& format);
    // The rows of the formats, in the list's order; the row of the selected format is
    // selected and scrolled into view. Its index, -1 when the format is not listed.
    int ShowFormats(const PixelFormatCandidateList& formats, int selectedFormat);
    // The format number of a row, 0 outside the list.
    int GetRowFormat(int row) const;
    // Selects one row (and no other) and shows it.
    void SelectRow(int row);
    // The selected row, -1 for none.
    int GetSelectedRow() const;
};
