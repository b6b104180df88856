/*
 * Builds and runs the Help > About box: a bold program name, a version line, a link to the licence
 * agreement and an OK button, stacked in one vertical sizer. The constructor assembles the version
 * string and lays out the controls, and DoModal fills in the link's target, centres the box and
 * shows it modally. The link has no target until OnInitDialog runs, so DoModal calls it before
 * ShowModal.
 */
#include "viewer/AboutDlg.h"

#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "database/VersionInfo.h"
#include "platform/mfc/ControlId.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/Translated.h"
#include "viewer/ViewerMenus.h"

namespace {

constexpr int kAboutMargin = 12;

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Translated("About Viewer"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    // "%d.%d.%d" of the program's own version.
    m_strVersion = orbisk::utils::TranslateString("Version: ");
    // The version text is built once here and kept in m_strVersion, which GetVersionText returns.
    m_strVersion += CVersionInfo().ToString();
    m_strVersion += L" (";
    m_strVersion += orbisk::utils::TranslateString("Unicode");
    m_strVersion += L")";

    auto* name = new wxStaticText(this, wxID_ANY, Translated("Zephyron Viewer"));
    wxFont bold = name->GetFont();
    bold.MakeBold();
    name->SetFont(bold);
    // The version label and the link get the header's fixed ids, converted to wx window ids.
    auto* version = new wxStaticText(this, ToWxWindowId(kVersionTextId), ToWxString(m_strVersion.GetString()));
    m_hyperlink.Create(this, ToWxWindowId(kHyperlinkId), Translated("End User License Agreement"));
    auto* ok = new wxButton(this, wxID_OK, Translated("OK"));
    ok->SetDefault();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(name, 0, wxLEFT | wxRIGHT | wxTOP, kAboutMargin);
    column->Add(version, 0, wxLEFT | wxRIGHT | wxTOP, kAboutMargin);
    column->Add(&m_hyperlink, 0, wxLEFT | wxRIGHT | wxTOP, kAboutMargin);
    column->Add(ok, 0, wxALIGN_RIGHT | wxALL, kAboutMargin);
    // SetSizerAndFit sizes the box to the column, so its width follows the longest translated
    // label.
    SetSizerAndFit(column);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog()
{
    std::wstring target;
    GetSupportValue(target, L"EULA");
    m_hyperlink.SetTarget(CString(target.c_str()));
}

int CAboutDlg::DoModal()
{
    // The target is read on each call, before the box is shown.
    OnInitDialog();
    CentreOnParent();
    return ShowModal();
}
