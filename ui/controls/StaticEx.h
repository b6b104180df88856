#pragma once
// StaticEx: a static text with colours of its own and a tooltip. A colour of 0 counts as not
// set: the system's colour shows. The tooltip is made on first use; an empty text keeps it but
// switches it off.

#include <wx/stattext.h>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class wxToolTip;

class StaticEx : public wxStaticText {
public:
    StaticEx();
    ~StaticEx() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // 0 restores the system's colour.
    void SetBackgroundColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    COLORREF GetBackgroundColor() const { return m_crBack; }
    COLORREF GetTextColor() const { return m_crFore; }

    // The tooltip shows the text, and is active exactly when the text is not empty.
    void SetTooltipText(const CString& text);
    bool HasTooltip() const { return m_pTooltip != nullptr; }
    bool IsTooltipActive() const { return m_bTooltipActive; }
    const CString& GetTooltipText() const { return m_strTooltip; }

private:
    bool EnsureTooltip();
    void ApplyColours();

    COLORREF m_crBack;
    COLORREF m_crFore;
    // Owned by the window once set on it.
    wxToolTip* m_pTooltip = nullptr;
    bool m_bTooltipActive = false;
    CString m_strTooltip;
};
