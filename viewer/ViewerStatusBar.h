#pragma once
// CViewerStatusBar: the main frame's status bar with the measurements box: the message pane,
// the measurement's label (pane 1, id 1301) and its value (pane 2, id 1302). While the box is
// shown the value pane is white; otherwise every pane is the button face.

#include <wx/font.h>

#include "platform/mfc/String.h"
#include "ui/controls/StatusBarEx.h"

class CViewerStatusBar : public CStatusBarEx {
public:
    static constexpr UINT kStatusBarId = 59393;
    static constexpr UINT kLabelPaneId = 1301;
    static constexpr UINT kValuePaneId = 1302;
    static constexpr int kMinimumHeight = 26;

    CViewerStatusBar();
    ~CViewerStatusBar() override;

    // The bar at the bottom of the frame with its three panes; false when it cannot be made.
    bool CreateBar(wxWindow* frame);

    // Empties every pane, the message pane last (but for a held message), and forgets the
    // prompt.
    void ClearTexts();
    // The active tool's prompt, kept, and drawn at once unless a message is held: a menu
    // item's or button's help shown over it gives way to it again.
    void SetPromptText(const wxString& text);
    const wxString& GetPromptText() const { return m_prompt; }
    // A highlighted item's help, drawn at once over the prompt without replacing it.
    void ShowHelpText(const wxString& text);
    // A message that prompts do not replace until it is released (a file being read).
    void HoldMessage(const wxString& text);
    // False when no message was held.
    bool ReleaseMessage();
    bool IsValueBoxVisible() const { return m_bValueBoxShown; }
    void ShowValueBox(bool show);
    void SetValueLabel(const wxString& text);
    void SetValueText(const wxString& text);

private:
    // The pane with the id, else the message pane; unchanged while the value pane has a style.
    void SetMeasurementText(UINT id, const wxString& text);

    wxFont m_font;
    COLORREF m_shownColour;
    COLORREF m_hiddenColour;
    bool m_bValueBoxShown = false;
    wxString m_prompt;
    bool m_bMessageHeld = false;
};
