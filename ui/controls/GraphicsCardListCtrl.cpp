#include "ui/controls/GraphicsCardListCtrl.h"

#include <algorithm>

#include <string>

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"

namespace {

using orbisk::utils::TranslateString;

// The translated text with its one number placeholder "%1!d!" filled in.
CString FormatCount(const char* english, int value)
{
    std::wstring text = TranslateString(english).GetString();
    const std::wstring placeholder = L"%1!d!";
    const size_t at = text.find(placeholder);
    if (at != std::wstring::npos)
        text.replace(at, placeholder.size(), std::to_wstring(value));
    return CString(text.c_str());
}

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
        case 4: return FormatCount("%1!d! Colors", 16);
        case 8: return FormatCount("%1!d! Colors", 256);
        case 16: return TranslateString("High Color (16 bit)");
        case 24: return TranslateString("True Color (24 bit)");
        case 32: return TranslateString("True Color (32 bit)");
        default: return FormatCount("%1!d! bit Color", bits);
    }
}

CGraphicsCardListCtrl::CGraphicsCardListCtrl() = default;
CGraphicsCardListCtrl::~CGraphicsCardListCtrl() = default;

bool CGraphicsCardListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size)
{
    return wxListCtrl::Create(parent, id, position, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
}

void CGraphicsCardListCtrl::SetupColumns()
{
    DeleteAllColumns();
    const int numberWidth = GetTextExtent(L"###").GetWidth();
    const int w = (GetClientSize().GetWidth() - numberWidth - 16) / 4;
    InsertColumn(0, L"#", wxLIST_FORMAT_LEFT, numberWidth);
    const struct {
        const char* title;
        int width;
    } columns[] = {{"Colors", w}, {"Precision", w + 6}, {"Shadows", w + 6}, {"Anti-Alias", w + 6}};
    int index = 1;
    for (const auto& column : columns) {
        const wxString title = ToWxString(TranslateString(column.title).GetString());
        // A heading shows whole, with the room the header draws around it.
        InsertColumn(index++, title, wxLIST_FORMAT_LEFT,
                     std::max(column.width, GetTextExtent(title).GetWidth() + 16));
    }
}

std::vector<CString> CGraphicsCardListCtrl::GetRowTexts(const PixelFormatCandidate& format)
{
    const PIXELFORMATDESCRIPTOR& pfd = format.pfd;
    const int colorBits = pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits + pfd.cAlphaBits;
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
        SetItemData(row, format.format);
        if (format.format == selectedFormat)
            selectedRow = static_cast<int>(row);
        ++row;
    }
    if (selectedRow >= 0)
        SelectRow(selectedRow);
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
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}
