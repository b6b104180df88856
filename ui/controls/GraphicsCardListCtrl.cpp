/*
 * Fills a report-style list with one row per pixel format candidate and keeps its columns wide
 * enough to show every text whole. GetRowTexts gives each row's texts and the row's item data
 * holds the format number, which GetRowFormat reads back. Column widths come from
 * GetNeededColumnWidths, which measures the headings, a fixed set of sample texts and the rows now
 * listed. FitColumns hands the client width left over to the columns after "#". It runs after
 * SetupColumns, after ShowFormats and on every resize (bound in Create), and does nothing until
 * all five columns exist.
 */
#include "ui/controls/GraphicsCardListCtrl.h"

#include <algorithm>
#include <numeric>

#include <string>

#include <wx/settings.h>

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"

namespace {

using orbisk::utils::TranslateString;

// The translated text with its one number placeholder "%1!d!" filled in.
CString FormatCount(const char* english, int value)
{
    std::wstring text = TranslateString(english).GetString();
    const std::wstring placeholder = L"%1!d!";
    // Only the first placeholder is replaced; a translation without it comes back as it is, with
    // no number in it.
    const size_t at = text.find(placeholder);
    if (at != std::wstring::npos)
        text.replace(at, placeholder.size(), std::to_wstring(value));
    return CString(text.c_str());
}

// The list draws a heading inside a button narrower than its column, with a margin on either
// side, and an entry in its column less a margin; a text that does not fit is cut short.
constexpr int kHeadingPadding = 16;
constexpr int kEntryPadding = 12;

// Column 0 is "#" untranslated and the others go through TranslateString; the column must lie
// between 0 and kColumnCount - 1.
wxString ColumnTitle(int column)
{
    static const char* const kTitles[] = {"#", "Colors", "Precision", "Shadows", "Anti-Alias"};
    return column == 0 ? wxString(L"#") : ToWxString(TranslateString(kTitles[column]).GetString());
}

// The vertical scroll bar takes its width from the columns once the rows overflow.
int ScrollBarRoom()
{
    // A negative metric counts as zero, and the 2 extra pixels are added either way.
    return std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X)) + 2;
}

// The value is formatted printf-style, for example "%dx" with 4 gives "4x".
CString Number(const wchar_t* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

}  // namespace

CString GetColorDepthName(int bits)
{
    switch (bits) {
        case -1: return TranslateString("Unknown");
        // 4 and 8 bits are named by their colour count, 2^4 = 16 and 2^8 = 256, through one
        // translated pattern.
        case 4: return FormatCount("%1!d! Colors", 16);
        case 8: return FormatCount("%1!d! Colors", 256);
        case 16: return TranslateString("High Color (16 bit)");
        case 24: return TranslateString("True Color (24 bit)");
        case 32: return TranslateString("True Color (32 bit)");
        // Any other depth, for example 12, gives "12 bit Color".
        default: return FormatCount("%1!d! bit Color", bits);
    }
}

CGraphicsCardListCtrl::CGraphicsCardListCtrl() = default;
CGraphicsCardListCtrl::~CGraphicsCardListCtrl() = default;

bool CGraphicsCardListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size)
{
    if (!wxListCtrl::Create(parent, id, position, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN))
        return false;
    // Columns are refitted after every resize; Skip keeps the list's own size handling.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitColumns();
    });
    return true;
}

void CGraphicsCardListCtrl::SetupColumns()
{
    // Existing columns go first, so a second call does not add five more.
    DeleteAllColumns();
    for (int column = 0; column < kColumnCount; ++column)
        InsertColumn(column, ColumnTitle(column), wxLIST_FORMAT_LEFT);
    FitColumns();
}

std::vector<int> CGraphicsCardListCtrl::GetNeededColumnWidths() const
{
    // Texts a column can show whatever the formats listed now: a later filling must fit too.
    static const int kDepths[] = {-1, 4, 8, 16, 24, 32};
    std::vector<std::vector<wxString>> texts(kColumnCount);
    // "###" in the number column and "16x" in the anti-aliasing column are measured whatever the
    // rows hold.
    texts[0] = {L"###"};
    for (int bits : kDepths)
        texts[1].push_back(ToWxString(GetColorDepthName(bits).GetString()));
    for (const char* precision : {"High", "Medium", "Low"})
        texts[2].push_back(ToWxString(TranslateString(precision).GetString()));
    for (const char* answer : {"Yes", "No"})
        texts[3].push_back(ToWxString(TranslateString(answer).GetString()));
    texts[4] = {L"16x"};
    // The texts of the rows now listed are added as well, but only for the columns the list has.
    for (long row = 0; row < GetItemCount(); ++row)
        for (int column = 0; column < kColumnCount && column < GetColumnCount(); ++column)
            texts[static_cast<size_t>(column)].push_back(GetItemText(row, column));
    std::vector<int> widths;
    for (int column = 0; column < kColumnCount; ++column) {
        // The heading is measured with 16 pixels of padding and each entry with 12: a 50-pixel
        // heading needs 66, a 60-pixel entry needs 72, so that column is 72 wide.
        int width = GetTextExtent(ColumnTitle(column)).GetWidth() + kHeadingPadding;
        for (const wxString& text : texts[static_cast<size_t>(column)])
            width = std::max(width, GetTextExtent(text).GetWidth() + kEntryPadding);
        widths.push_back(width);
    }
    return widths;
}

int CGraphicsCardListCtrl::GetMinimumWidth() const
{
    const std::vector<int> needed = GetNeededColumnWidths();
    // The border is the window's width less its client width.
    const int border = GetSize().x - GetClientSize().x;
    return std::accumulate(needed.begin(), needed.end(), 0) + ScrollBarRoom() + border;
}

void CGraphicsCardListCtrl::FitColumns()
{
    if (GetColumnCount() != kColumnCount)
        return;
    std::vector<int> widths = GetNeededColumnWidths();
    // Room is what the client width leaves after the scroll bar's room and the needed widths; when
    // it is zero or negative the needed widths are used unchanged.
    const int room = GetClientSize().x - ScrollBarRoom() - std::accumulate(widths.begin(), widths.end(), 0);
    if (room > 0) {
        // Room is split over columns 1 to 4, and the remainder goes one pixel each to the first of
        // them: with room 10, 10 / 4 = 2 and 10 % 4 = 2, so columns 1 and 2 get 3 and columns 3
        // and 4 get 2.
        const int shared = kColumnCount - 1;
        for (int column = 1; column < kColumnCount; ++column)
            widths[static_cast<size_t>(column)] += room / shared + (column <= room % shared ? 1 : 0);
    }
    // Only the widths that differ are set.
    for (int column = 0; column < kColumnCount; ++column)
        if (GetColumnWidth(column) != widths[static_cast<size_t>(column)])
            SetColumnWidth(column, widths[static_cast<size_t>(column)]);
}

std::vector<CString> CGraphicsCardListCtrl::GetRowTexts(const PixelFormatCandidate& format)
{
    const PIXELFORMATDESCRIPTOR& pfd = format.pfd;
    // The colour bits are red, green, blue and alpha together: 8+8+8+8 gives 32 ("True Color (32
    // bit)"), 5+6+5+0 gives 16 ("High Color").
    const int colorBits = pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits + pfd.cAlphaBits;
    // A depth buffer of 32 bits or more is "High", under 24 is "Low", and 24 to 31 is "Medium".
    const char* precision = pfd.cDepthBits >= 32 ? "High" : pfd.cDepthBits < 24 ? "Low" : "Medium";
    return {
        Number(L"%d", format.format),
        GetColorDepthName(colorBits),
        TranslateString(precision),
        TranslateString(pfd.cStencilBits == 8 ? "Yes" : "No"),
        Number(L"%dx", format.multisampleLevel),
    };
}

int CGraphicsCardListCtrl::ShowFormats(const PixelFormatCandidateList& formats, int selectedFormat)
{
    // Only the items are removed; columns made earlier stay, and they are created on first use.
    DeleteAllItems();
    if (GetColumnCount() == 0)
        SetupColumns();
    int selectedRow = -1;
    long row = 0;
    for (const PixelFormatCandidate& format : formats) {
        const std::vector<CString> texts = GetRowTexts(format);
        InsertItem(row, ToWxString(texts[0].GetString()));
        for (int column = 1; column < kColumnCount && column < GetColumnCount(); ++column)
            SetItem(row, column, ToWxString(texts[static_cast<size_t>(column)].GetString()));
        // The item data holds the format number that GetRowFormat returns.
        SetItemData(row, format.format);
        // When two candidates share the selected number, the later row is the one selected.
        if (format.format == selectedFormat)
            selectedRow = static_cast<int>(row);
        ++row;
    }
    if (selectedRow >= 0)
        SelectRow(selectedRow);
    // The widths are refitted now that the rows' texts are part of what each column needs.
    FitColumns();
    return selectedRow;
}

int CGraphicsCardListCtrl::GetRowFormat(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    return static_cast<int>(GetItemData(row));
}

void CGraphicsCardListCtrl::SelectRow(int row)
{
    for (long i = 0; i < GetItemCount(); ++i)
        SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    if (row >= 0 && row < GetItemCount())
        EnsureVisible(row);
}

int CGraphicsCardListCtrl::GetSelectedRow() const
{
    // The search starts before the first item, so the first selected row is returned, or -1 when
    // none is selected.
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}
