#pragma once
// CHyperlinkStatic: a caption drawn in blue, underlined, in its parent's font, that opens its
// link target (LaunchUrl) when clicked. Over the caption's text the cursor is a hand; elsewhere
// on the control it is the arrow, and clicks there do nothing.

#include <wx/control.h>
#include <wx/cursor.h>

#include "platform/mfc/String.h"

class CHyperlinkStatic : public wxControl {
public:
    static constexpr unsigned kLinkColour = 0xFF0000;  // RGB(0, 0, 255)

    CHyperlinkStatic();
    ~CHyperlinkStatic() override;

    // The caption is the text given here.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The owner sets where the link goes.
    void SetTarget(const CString& target) { m_strTarget = target; }
    const CString& GetTarget() const { return m_strTarget; }
    const CString& GetCaption() const { return m_strCaption; }

    virtual void OpenTarget();
    // Whether the client point lies on the caption's text, which starts at (0, 0).
    virtual bool IsOverText(const wxPoint& point);

    // Paints the control as it is now into the device context at (0, 0).
    void DrawItem(wxDC& target);

    wxSize DoGetBestSize() const override;

private:
    void EnsureFont();
    wxSize MeasureCaption();
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    CString m_strCaption;
    CString m_strTarget;
    wxFont m_fontUnderlined;
    wxSize m_sizeText;
    bool m_bFontReady = false;
    bool m_bTracking = false;
    bool m_bSizeReady = false;
    wxCursor m_hHandCursor;
    wxCursor m_hArrowCursor;
};
