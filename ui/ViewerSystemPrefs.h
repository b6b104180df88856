#pragma once
// CViewerSystemPrefs: the modal "System Preferences" dialog of the Window menu: one page, the
// OpenGL settings (CGraphicsCardPP), with OK, which applies the page, and Cancel, which closes
// without applying. Each run makes the page anew, so that it reads the configuration afresh.
// It does not join the sticky panels.

#include "ui/StackedDialog.h"

class CGraphicsCardPP;
class wxButton;
class wxEventLoopBase;

class CViewerSystemPrefs : public CStackedDialog {
public:
    static constexpr int kTemplateId = 374;
    static constexpr int kPlaceholderId = 2695;

    CViewerSystemPrefs();
    ~CViewerSystemPrefs() override;

    // Makes the dialog, hidden, over the parent (none: the main window).
    bool Create(wxWindow* parent);
    // Shows the dialog with every other window disabled until OK or Cancel ends it; IDOK or
    // IDCANCEL.
    int DoModal();
    // True while DoModal runs.
    bool IsModal() const { return m_modalLoop != nullptr; }

    CString GetProfileSection() const override { return L"ViewerSystemPrefs"; }
    bool IsSticky() const override { return false; }
    // The user may make the dialog larger than it first shows, not smaller.
    bool IsFixedHeight() const override { return false; }
    bool IsFixedWidth() const override { return false; }
    int GetMinHeight() const override
    {
        return m_minHeight > 0 ? m_minHeight : CStackedDialog::GetMinHeight();
    }

    // The buttons: OK applies the page, then both end the dialog.
    void OnOK();
    void OnCancel();

    CGraphicsCardPP* GetGraphicsPage() const { return m_page; }

protected:
    bool OnInitDialog() override;
    void OnPageShown(CStackedPage*, bool) override {}
    // The page takes the room the buttons leave; the buttons keep to the bottom-right corner.
    void LayoutContents(const wxSize& area) override;

private:
    void EndModal(int result);
    // Raises the dialog and gives the keyboard to its first control, once it is on the screen.
    void TakeFocus();
    int ButtonsRowHeight() const;
    int ButtonsRowWidth() const;

    // A window of the dialog's, destroyed with it.
    CGraphicsCardPP* m_page = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxEventLoopBase* m_modalLoop = nullptr;
    int m_minHeight = 0;
    int m_result = 2;
};
