#pragma once
// CToolBarEx: the main frame's toolbar over an AUI toolbar: two button sizes, a remembered
// docking width that keeps its column count when the size changes, press-and-release clicks
// (the command fires when the mouse is released, wherever that is, and goes to the frame as
// a menu command), tooltips, and fly-by help: while the cursor is over a button, the frame's
// status bar shows the button's prompt.

#include <map>

#include <wx/aui/auibar.h>

#include "platform/mfc/String.h"

class wxFrame;

class CToolBarEx : public wxAuiToolBar {
public:
    // A bar placed along a side is laid out upright before the bar manager first measures it.
    using wxAuiToolBar::SetOrientation;

    // A docking width not yet remembered.
    static constexpr unsigned kNoDockingWidth = 32767;

    CToolBarEx();
    ~CToolBarEx() override;

    // A flat toolbar with tooltips and a gripper, child of the frame, with the id (or the
    // framework's toolbar id 0xE800 for 0). False when the window cannot be made.
    bool CreateBar(wxFrame* frame, long extraStyle, int id);

    // Switches between large and small buttons; a remembered docking width is rescaled by
    // the ratio of the two button widths, then the images are loaded again.
    void ToggleButtonSize();
    bool HasSmallButtons() const { return m_bSmallButtons; }

    unsigned GetDockingWidth() const { return m_nMRUWidth; }
    void SetDockingWidth(unsigned width) { m_nMRUWidth = width; }
    // The width the bar takes docked at a left or right edge: two buttons wide the first
    // time (with two columns), then the remembered width.
    unsigned GetVerticalDockWidth();

    // The bar's id as the frame knows it.
    int GetBarId() const { return m_nBarId; }

    // The prompt the status bar shows while the cursor is over the command's button, and the
    // button's tooltip. They stay with the command when the buttons are made again.
    void SetButtonTexts(int commandId, const CString& prompt, const CString& tooltip);
    // The command of the button whose prompt shows, 0 when none.
    int GetFlyByCommand() const { return m_nFlyByCmd; }

    // The command of the button held down, 0 when none.
    int GetPressedCommand() const { return m_nPressedCmd; }

    virtual bool LoadBarImages();
    virtual int GetLargeButtonWidth() const { return 32; }
    virtual int GetSmallButtonWidth() const { return 16; }

protected:
    // Gives the buttons made anew their prompts and tooltips.
    void ApplyButtonTexts();

    bool m_bSmallButtons = false;
    int m_nSmallBarId = 0;
    int m_nLargeBarId = 0;
    int m_nPressedCmd = 0;
    bool m_bTwoColumns = true;
    unsigned m_nMRUWidth = kNoDockingWidth;
    // The frame the bar docks in: clicks go there, also while the bar floats.
    wxFrame* m_pDockSite = nullptr;
    int m_nBarId = 0;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void ReleasePressedButton();
    // Shows the prompt of the command's button in the frame's status bar; 0 takes it away.
    void ShowFlyBy(int commandId);

    struct ButtonTexts {
        CString prompt;
        CString tooltip;
    };
    std::map<int, ButtonTexts> m_buttonTexts;
    int m_nFlyByCmd = 0;
};
