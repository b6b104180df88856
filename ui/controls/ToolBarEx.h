#pragma once
// CToolBarEx: the main frame's toolbar over an AUI toolbar: two button sizes, a remembered
// docking width that keeps its column count when the size changes, press-and-release clicks
// (the command fires when the mouse is released, wherever that is, and goes to the frame as
// a menu command), tooltips, and fly-by help: while the cursor is over a button, the frame's
// status bar shows the button's prompt.
//
// Docked at a left or right edge the bar is laid out upright in as many columns as its
// remembered docking width holds buttons: two the first time. The toolkit's own toolbar lays an
// upright bar out in one column; the bar replaces that layout with its own rows of buttons,
// which the toolkit then paints and hit-tests as its own.

#include <map>

#include <wx/aui/auibar.h>

#include "platform/mfc/String.h"

class wxFrame;

class CToolBarEx : public wxAuiToolBar {
public:
    // A bar placed along a side is laid out upright before the bar manager first measures it.
    // The bar is laid out again at once, in columns when upright.
    void SetOrientation(int orientation);
    wxOrientation GetOrientation() const { return m_orientation; }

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

    // The toolkit's Realize, then the upright layout in columns (when the bar is upright) or
    // its size as the hint for docking at a side (when it is not). To be used instead of
    // Realize.
    bool RealizeBar();
    // The columns of the upright layout: the vertical docking width in buttons, at least one.
    int GetVerticalColumnCount();
    bool HasTwoColumns() const { return m_bTwoColumns; }
    // False lays an upright bar out in one column.
    void SetTwoColumns(bool twoColumns) { m_bTwoColumns = twoColumns; }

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
    // The upright layout of the buttons in rows of `columns`, a separator across a row of its
    // own; the bar's size with it. Only a committed layout is applied to the bar; otherwise
    // it is measured and dropped.
    wxSize CalcDynamicLayout(int columns, bool commit);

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
    // A bar docked at another side turns before the toolkit turns it, so that it turns into
    // columns; an upright bar that the toolkit laid out in one column gets its columns back.
    void OnIdle(wxIdleEvent& event);
    // Whether the bar's layout is the one in rows of buttons: the toolkit lays the bar out again
    // on its own (when the bar manager takes it, for instance), in one column of buttons.
    bool IsLaidOutInRows() const;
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
