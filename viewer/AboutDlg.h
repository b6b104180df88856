#pragma once
// CAboutDlg: Help > About. It names the program, tells its version ("Version: 8.0.3669
// (Unicode)") and links to the licence agreement, whose address the support table gives under
// "EULA" (with its placeholders filled in).

#include <wx/dialog.h>

#include "platform/mfc/String.h"
#include "ui/controls/HyperlinkStatic.h"

class wxStaticText;

class CAboutDlg : public wxDialog {
public:
    static constexpr int kTemplateId = 300;
    static constexpr int kVersionTextId = 1216;
    static constexpr int kHyperlinkId = 1399;

    explicit CAboutDlg(wxWindow* parent);
    ~CAboutDlg() override;

    // Shows the box until it is closed; wxID_OK or wxID_CANCEL.
    int DoModal();

    const CString& GetVersionText() const { return m_strVersion; }
    CHyperlinkStatic& GetHyperlink() { return m_hyperlink; }

protected:
    // The link's target, read when the box opens, so that a support file that turned up since
    // start-up is used.
    virtual void OnInitDialog();

private:
    CString m_strVersion;
    CHyperlinkStatic m_hyperlink;
};
