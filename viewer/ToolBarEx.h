#pragma once
// CToolBarEx: the main frame's toolbar over an AUI toolbar: two button sizes, a remembered
// docking width that keeps its column count when the size changes, and press-and-release
// clicks: the command fires when the mouse is released, wherever that is, and goes to the
// frame as a menu command.

#include <wx/aui/auibar.h>

class wxFrame;

class CToolBarEx : public wxAuiToolBar {
public:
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

    // The command of the button held down, 0 when none.
    int GetPressedCommand() const { return m_nPressedCmd; }

    virtual bool LoadBarImages();
    virtual int GetLargeButtonWidth() const { return 32; }
    virtual int GetSmallButtonWidth() const { return 16; }

protected:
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
    void ReleasePressedButton();
};
