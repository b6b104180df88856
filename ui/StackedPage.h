#pragma once
// CStackedPage: one page of a stacked panel (CStackedDialog). The panel makes the page's window
// in its client area at the place of its placeholder control and shows one page at a time.
// A page lays out its controls in OnInitDialog, which Create calls; the window is made hidden.
// Enter and Escape inside a page do nothing of their own (OnOK, OnCancel).

#include <wx/panel.h>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CZephyronModel;

class CStackedPage : public wxPanel {
public:
    // The template id names the page; the page is made in the parent's client area by Create.
    explicit CStackedPage(int templateId, wxWindow* parent = nullptr);
    ~CStackedPage() override;

    // Makes the page's window, hidden, in the parent, then runs OnInitDialog; false when the
    // window could not be made.
    virtual bool Create(wxWindow* parent);

    int GetTemplateId() const { return m_nTemplateId; }
    wxWindow* GetParentWindow() const { return m_pParent; }
    BOOL IsModified() const { return m_bModified; }

    // The tooltip of the page's control with that id; empty for none.
    virtual CString GetTooltipText(UINT id);
    virtual void OnShown() {}
    virtual void OnHidden() {}
    // Takes the page's changes; they are no longer pending.
    virtual void Apply();
    virtual void OnHostDeactivated() {}
    virtual void SetModified(BOOL modified) { m_bModified = modified; }
    // The panel holding the page was shown or hidden.
    virtual void OnHostShow(bool /*show*/) {}
    // Re-reads the page from the model.
    virtual void Refresh(CZephyronModel* /*model*/) {}
    using wxPanel::Refresh;

    // Every control of the page gets the tooltip GetTooltipText gives for its id.
    void UpdateTooltips();

protected:
    // Lays the page's controls out. True.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}

    int m_nTemplateId;
    BOOL m_bModified = 0;

private:
    void UpdateTooltipsOf(wxWindow* window);

    wxWindow* m_pParent;
};
