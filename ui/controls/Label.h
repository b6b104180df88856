#pragma once
// CLabel: a static text with its own font and colours. It paints itself through an off-screen
// bitmap on a flat or left-to-right gradient background, may blink its text or background,
// draw raised or rotated text, and act as a web or mail link: a click either tells the parent
// (EVT_LABEL_NOTIFY, with the code kNotifyCode) or opens the link through LaunchUrl.
//
// The font is kept as a Windows-style logical font (LabelLogFont) that every font setter
// changes, and the control's font is made again from it. Every setter returns the label, so
// that calls chain: label.SetBold(true).SetForeground(colour).

#include <string>

#include <wx/control.h>
#include <wx/timer.h>

#include "platform/mfc/String.h"
#include "platform/win32/Icon.h"
#include "platform/win32/WinTypes.h"

// The fields of a logical font. Heights in pixels: negative for the characters' height,
// positive for the cell's, 0 for the default; angles in tenths of a degree; weight 400 normal,
// 700 bold.
struct LabelLogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE charSet = 0;
    std::wstring faceName;
};

// A label with a parent notification was clicked; the event's integer is kNotifyCode.
wxDECLARE_EVENT(EVT_LABEL_NOTIFY, wxCommandEvent);

class CLabel : public wxControl {
public:
    static constexpr int kNotifyCode = 0x8200;
    static constexpr int kBlinkTimerId = 1;
    static constexpr int kBlinkInterval = 500;  // milliseconds

    // Text layouts, as a static control's styles.
    static constexpr long kStyleLeft = 0x0;
    static constexpr long kStyleCenter = 0x1;
    static constexpr long kStyleRight = 0x2;
    static constexpr long kStyleLeftNoWordWrap = 0xC;
    static constexpr long kStyleCenterImage = 0x200;

    enum LinkKind { kLinkNone = 0, kLinkUrl = 1, kLinkMail = 2 };
    enum BlinkKind { kBlinkNone = 0, kBlinkText = 1, kBlinkBackground = 2 };

    CLabel();
    ~CLabel() override;

    // The label takes the parent's font.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& text,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long labelStyle = kStyleLeft);

    // Without gradient the background is the colour; with it, a run from the colour on the
    // left to the gradient end on the right.
    virtual CLabel& SetBackground(COLORREF colour, COLORREF gradientEnd = 0, bool gradient = false);
    virtual CLabel& SetForeground(COLORREF colour);
    virtual CLabel& SetLabelText(const CString& text);
    virtual CLabel& SetBold(bool bold);
    virtual CLabel& SetFaceName(const CString& name, BYTE charSet = 0);
    virtual CLabel& SetUnderline(bool underline);
    virtual CLabel& SetItalic(bool italic);
    virtual CLabel& SetPointSize(int points);
    virtual CLabel& SetSunkenEdge(bool sunken);
    virtual CLabel& SetThinBorder(bool border);
    virtual CLabel& SetTransparentBackground(bool transparent);
    virtual CLabel& BlinkText(bool blink);
    virtual CLabel& BlinkBackground(bool blink);
    virtual CLabel& SetUrlLink(bool link, const CString& url, bool notifyParent = false);
    virtual CLabel& SetLinkCursor(HCURSOR cursor);
    // A second copy of the text in the raised colour, one pixel down and right (down) or up
    // and left.
    virtual CLabel& SetRaisedText(bool raised, bool down = false);
    virtual CLabel& SetTextAngle(int degrees, bool rotate = true);
    virtual CLabel& SetRaisedTextColor(COLORREF colour);
    virtual CLabel& SetLogFont(const LabelLogFont& font);
    virtual CLabel& SetMailtoLink(bool link, bool notifyParent = false);
    // Opened by a web link without an address of its own, before the label's text.
    virtual CLabel& SetLinkFallback(const CString& text);
    virtual CLabel& OpenUrl(const CString& url);

    const LabelLogFont& GetLogFont() const { return m_logFont; }
    COLORREF GetForeground() const { return m_crText; }
    int GetLinkKind() const { return m_nLinkKind; }
    int GetBlinkKind() const { return m_nBlinkKind; }
    bool GetBlinkPhase() const { return m_bBlinkPhase; }
    bool IsBlinking() const { return m_bBlinkTimer; }
    // One blink: the phase flips and the label repaints (what the blink timer does).
    void OnBlinkTimer();
    // The mouse went down on the label (what a click does, before the default processing).
    void OnClick();

    // Paints the label as it is now into the device context at (0, 0).
    void DrawItem(wxDC& target);

protected:
    // The text's extent in the label's font: a label made without a size takes it, and keeps
    // it when its font or text changes.
    wxSize DoGetBestSize() const override;

private:
    void RecreateFont();
    void FitToText();
    void Repaint();
    void StopBlinking();
    void StartBlinking(int kind);
    COLORREF BackgroundColour() const;
    void PaintBackground(wxDC& dc, const wxSize& size) const;
    void PaintText(wxDC& dc, const wxSize& size) const;
    void OnPaint(wxPaintEvent& event);

    COLORREF m_crText;
    COLORREF m_crRaised = 0xFFFFFF;
    COLORREF m_crDefault;
    // The custom background brush's colour; meaningful while m_bBackgroundSet.
    COLORREF m_crBackgroundBrush = 0;
    bool m_bBackgroundSet = false;
    LabelLogFont m_logFont;
    wxFont m_font;
    bool m_bSizeToText = false;
    bool m_bBlinkPhase = false;
    bool m_bBlinkTimer = false;
    int m_nLinkKind = kLinkNone;
    CString m_strLink;
    bool m_bTransparent = false;
    bool m_bRaisedText = false;
    bool m_bNotifyParent = false;
    bool m_bRotated = false;
    int m_nBlinkKind = kBlinkNone;
    HCURSOR m_hLinkCursor = nullptr;
    bool m_bRaisedDown = false;
    bool m_bGradient = false;
    COLORREF m_crGradientEnd = 0;
    COLORREF m_crBackground = 0;
    CString m_strLinkFallback;
    bool m_bSunkenEdge = false;
    bool m_bThinBorder = false;
    long m_labelStyle = kStyleLeft;
    wxTimer m_blinkTimer;
};
