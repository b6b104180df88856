#include "ui/FilePreviewDialog.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "image/CWinBmp.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "support/StringTable.h"
#include "ui/PreviewGeometry.h"
#include "ui/ThumbnailBitmaps.h"
#include "ui/Translated.h"
#include "ui/controls/FileDialogEx.h"

using orbisk::bmputils::CWinBmp;
using orbisk::utils::IntRect;
using orbisk::utils::TranslateString;

namespace {

// The box's size: room for the 128-pixel square inside its title and margins.
constexpr int kPreviewBoxWidth = 158;
constexpr int kPreviewBoxHeight = 161;
constexpr int kDescriptionWidth = 158;
constexpr int kDescriptionLines = 5;

bool IsFile(const std::wstring& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

bool IsFolder(const std::wstring& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), error);
}

// The "Preview" box: a titled frame whose inside the dialog paints.
class PreviewBox : public wxWindow {
public:
    PreviewBox(CFilePreviewDialog* dialog)
        : wxWindow(dialog, wxID_ANY, wxDefaultPosition, wxSize(kPreviewBoxWidth, kPreviewBoxHeight)),
          m_dialog(dialog)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            m_dialog->PaintPreview(dc);
        });
        // The box moves and grows with the dialog: paint it whole again.
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            Refresh(true);
            event.Skip();
        });
    }

private:
    CFilePreviewDialog* m_dialog;
};

}  // namespace

CFilePreviewDialog::CFilePreviewDialog(const CString& defaultName, const CString& title,
                                       const CString& filter, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, title.IsEmpty() ? Translated("Open") : ToWxString(title.GetString()),
               wxDefaultPosition, wxSize(760, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The open dialog's reading of the initial name (folder and file) and of the filter.
    const CFileDialogEx names(true, nullptr, defaultName.GetString(),
                              CFileDialogEx::kFlagFileMustExist | CFileDialogEx::kFlagHideReadOnly,
                              filter.GetString(), parent);
    m_strFolder = names.GetDialogFolder();
    m_pFileList = new wxFileCtrl(this, wxID_ANY, ToWxString(names.GetDialogFolder().GetString()),
                                 ToWxString(names.GetFileName().GetString()),
                                 ToWxString(names.GetWildcard().GetString()), wxFC_OPEN, wxDefaultPosition,
                                 wxSize(560, 400));

    m_pPreviewBox = new PreviewBox(this);
    m_pNotAvailable = new wxStaticText(m_pPreviewBox, wxID_ANY, Translated("Not Available"));
    const wxSize text = m_pNotAvailable->GetBestSize();
    m_pNotAvailable->Move((kPreviewBoxWidth - text.x) / 2, (kPreviewBoxHeight - text.y) / 2);
    // The description has a box of its own under the preview: a long one is wrapped and cut to
    // it, so that it never runs over the buttons.
    m_pDescription =
        new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_pDescription->SetMinSize(
        wxSize(kDescriptionWidth, kDescriptionLines * m_pDescription->GetCharHeight()));
    m_pDescription->SetMaxSize(m_pDescription->GetMinSize());

    auto* previewColumn = new wxBoxSizer(wxVERTICAL);
    previewColumn->AddSpacer(30);
    previewColumn->Add(m_pPreviewBox, 0);
    previewColumn->Add(m_pDescription, 0, wxTOP, 6);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(m_pFileList, 1, wxEXPAND | wxALL, 7);
    columns->Add(previewColumn, 0, wxTOP | wxRIGHT | wxBOTTOM, 7);
    m_pFileName = new wxTextCtrl(this, wxID_ANY, ToWxString(names.GetFileName().GetString()));
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, Translated("File &name:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 7);
    nameRow->Add(m_pFileName, 1, wxALIGN_CENTER_VERTICAL);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(columns, 1, wxEXPAND);
    rows->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);
    rows->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 7);
    SetSizerAndFit(rows);

    m_pFileList->Bind(wxEVT_FILECTRL_SELECTIONCHANGED, &CFilePreviewDialog::OnSelectionChanged, this);
    m_pFileList->Bind(wxEVT_FILECTRL_FILEACTIVATED, &CFilePreviewDialog::OnFileActivated, this);
    Bind(wxEVT_BUTTON, &CFilePreviewDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, &CFilePreviewDialog::OnInitDialog, this);
}

void CFilePreviewDialog::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    // A user who types a path at once must find it in the field, not on a button.
    m_pFileName->SetFocus();
    m_pFileName->SelectAll();
}

CFilePreviewDialog::~CFilePreviewDialog() = default;

int CFilePreviewDialog::DoModal()
{
    m_strChosen.Empty();
    return ShowModal() == wxID_OK && !m_strChosen.IsEmpty() ? wxID_OK : wxID_CANCEL;
}

CString CFilePreviewDialog::GetPathName() const
{
    return m_strChosen.IsEmpty() ? m_strSelected : m_strChosen;
}

void CFilePreviewDialog::SelectPath(const CString& path)
{
    m_pFileList->SetPath(ToWxString(path.GetString()));
    m_strSelected = path;
    m_pFileName->ChangeValue(ToWxString(std::filesystem::path(path.GetString()).filename().wstring()));
    OnFileNameChange();
}

bool CFilePreviewDialog::IsNotAvailableShown() const
{
    return m_pNotAvailable->IsShown();
}

void CFilePreviewDialog::SetPreview(std::unique_ptr<CWinBmp> bitmap, const CString& description)
{
    m_pPreview = std::move(bitmap);
    m_strDescription = description;
    m_pNotAvailable->Show(!m_pPreview);
    ShowDescription(ToWxString(description.GetString()));
    m_pPreviewBox->Refresh(false);
}

void CFilePreviewDialog::ShowDescription(const wxString& text)
{
    // Wrapped at the box's width, as many lines as it holds, the last one ending in "..." when
    // more would follow.
    m_pDescription->SetLabel(text);
    m_pDescription->Wrap(kDescriptionWidth);
    wxArrayString lines = wxSplit(m_pDescription->GetLabel(), '\n', 0);
    if (static_cast<int>(lines.size()) <= kDescriptionLines)
        return;
    lines.resize(kDescriptionLines);
    wxString& last = lines.back();
    const wxString ellipsis = wxString::FromUTF8("\u2026");
    while (!last.empty() && m_pDescription->GetTextExtent(last + ellipsis).x > kDescriptionWidth)
        last.RemoveLast();
    last += ellipsis;
    m_pDescription->SetLabel(wxJoin(lines, '\n', 0));
}

void CFilePreviewDialog::PaintPreview(wxDC& dc)
{
    const wxSize size = m_pPreviewBox->GetClientSize();
    const wxColour face = ToWxColour(GetSysColor(COLOR_BTNFACE));
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    // The box's frame, with its title over the top edge.
    const wxString title = Translated("Preview");
    const wxSize titleSize = dc.GetTextExtent(title);
    const int frameTop = titleSize.y / 2;
    dc.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_BTNSHADOW))));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, frameTop, size.x, size.y - frameTop);
    dc.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNTEXT)));
    dc.SetTextBackground(face);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.DrawText(title, 8, 0);

    const IntRect inner = PreviewInnerArea({0, 0, size.x, size.y});
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
    if (!m_pPreview)
        return;
    // The picture grows (never shrinks: a large one was made to fit before) to the target that
    // keeps its proportions at the square's size, so a small thumbnail fills the square.
    const IntRect target = FitPreviewRect(inner, m_pPreview->GetWidth(), m_pPreview->GetHeight());
    const double factor =
        std::max(1.0, std::min(double(target.right - target.left) / m_pPreview->GetWidth(),
                               double(target.bottom - target.top) / m_pPreview->GetHeight()));
    const int width = static_cast<int>(m_pPreview->GetWidth() * factor);
    const int height = static_cast<int>(m_pPreview->GetHeight() * factor);
    CDC cdc(dc);
    m_pPreview->Draw(cdc, {target.left, target.top, target.left + width, target.top + height}, true);
}

void CFilePreviewDialog::OnSelectionChanged(wxFileCtrlEvent& event)
{
    const wxString path = m_pFileList->GetPath();
    const CString selected(FromWxString(path).c_str());
    // A folder is no file to preview.
    m_strSelected = IsFile(selected.GetString()) ? selected : CString();
    if (!m_strSelected.IsEmpty()) {
        m_pFileName->ChangeValue(
            ToWxString(std::filesystem::path(m_strSelected.GetString()).filename().wstring()));
        // What the user types next replaces the name.
        m_pFileName->SelectAll();
    }
    OnFileNameChange();
    event.Skip();
}

void CFilePreviewDialog::OnFileActivated(wxFileCtrlEvent& event)
{
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    OnOK(ok);
    event.Skip();
}

void CFilePreviewDialog::OnOK(wxCommandEvent&)
{
    const std::wstring typed = TypedPath();
    if (IsFolder(typed)) {
        m_pFileList->SetDirectory(ToWxString(typed));
        m_pFileName->Clear();
        return;
    }
    m_strChosen = ChosenFile();
    // The file must exist: the dialog stays until one is chosen or it is cancelled.
    if (m_strChosen.IsEmpty())
        return;
    EndModal(wxID_OK);
}

std::wstring CFilePreviewDialog::TypedPath() const
{
    std::wstring typed = FromWxString(m_pFileName->GetValue().Strip(wxString::both));
    if (typed.empty())
        return typed;
    if (typed == L"~" || typed.starts_with(L"~/")) {
        const char* home = std::getenv("HOME");
        if (home)
            typed = std::filesystem::path(home).wstring() + typed.substr(1);
    }
    std::filesystem::path path(typed);
    // The toolkit's list may not have opened its first folder yet.
    std::wstring folder = FromWxString(m_pFileList->GetDirectory());
    if (folder.empty())
        folder = m_strFolder.GetString();
    if (path.is_relative())
        path = std::filesystem::path(folder) / path;
    return path.lexically_normal().wstring();
}

CString CFilePreviewDialog::ChosenFile() const
{
    // What the field says first; a name left there from another folder gives way to the list.
    for (const std::wstring& path :
         {TypedPath(), FromWxString(m_pFileList->GetPath()), std::wstring(m_strSelected.GetString())}) {
        if (IsFile(path))
            return CString(path.c_str());
        const std::wstring withExtension = path + L"." + m_strDefaultExtension.GetString();
        if (!path.empty() && !m_strDefaultExtension.IsEmpty() &&
            std::filesystem::path(path).extension().empty() && IsFile(withExtension))
            return CString(withExtension.c_str());
    }
    return CString();
}

CModelPreviewDialog::CModelPreviewDialog(const CString& defaultName, const CString& title,
                                         const CString& filter, wxWindow* parent)
    : CFilePreviewDialog(defaultName, title, filter, parent)
{
    m_strDefaultExtension = L"zph";
}

void CModelPreviewDialog::LoadThumbnail()
{
    SetPreview(nullptr, CString());
    CFilePreview preview = ReadFilePreview(GetPathName());
    SetPreview(std::move(preview.bitmap), preview.description);
}
