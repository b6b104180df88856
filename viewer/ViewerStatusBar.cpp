/*
 * Builds and drives the frame's status bar with three panes, in the index order of kIndicators:
 * the message pane, a borderless label and a bordered value. Prompts and help text share pane 0,
 * and a held message keeps prompts out of it until released. Measurement text goes to panes 1 and
 * 2.
 */
#include "viewer/ViewerStatusBar.h"

#include <iterator>
#include <utility>

#include "platform/win32/SystemInfo.h"

namespace {

constexpr int kLabelWidth = 125;
constexpr int kValueWidth = 200;
constexpr int kFontPixelHeight = 13;

const UINT kIndicators[] = {ID_SEPARATOR, CViewerStatusBar::kLabelPaneId, CViewerStatusBar::kValuePaneId};

}  // namespace

// As a COLORREF, 0x00FFFFFF is white. The hidden colour is read only once, here, so a later change
// to the system colours is not picked up.
CViewerStatusBar::CViewerStatusBar() : m_shownColour(0x00FFFFFF), m_hiddenColour(GetSysColor(COLOR_BTNFACE))
{}

CViewerStatusBar::~CViewerStatusBar() = default;

bool CViewerStatusBar::CreateBar(wxWindow* frame)
{
    if (!Create(frame, static_cast<int>(kStatusBarId)))
        return false;
    SetMinHeight(kMinimumHeight);
    m_font = GetFont();
    m_font.SetPixelSize(wxSize(0, kFontPixelHeight));
    SetFont(m_font);
    if (!SetIndicatorsEx(kIndicators, static_cast<int>(std::size(kIndicators))))
        return false;
    // Indices 1 and 2 match the order of kIndicators. Without a border, the label pane does not
    // look like a box.
    SetPaneInfo(1, kLabelPaneId, SBPS_NOBORDERS, kLabelWidth);
    SetPaneText(1, wxString());
    SetPaneInfo(2, kValuePaneId, SBPS_NORMAL, kValueWidth);
    SetPaneText(2, wxString());
    return true;
}

void CViewerStatusBar::ClearTexts()
{
    m_prompt.clear();
    // The held text is read before the panes are cleared and set again afterwards, so clearing
    // while a file is read keeps its message.
    const wxString held = m_bMessageHeld ? GetPaneText(0) : wxString();
    ClearPaneTexts();
    if (m_bMessageHeld)
        SetPaneText(0, held);
}

void CViewerStatusBar::SetPromptText(const wxString& text)
{
    m_prompt = text;
    if (!m_bMessageHeld)
        ShowHelpText(text);
}

void CViewerStatusBar::HoldMessage(const wxString& text)
{
    m_bMessageHeld = true;
    ShowHelpText(text);
}

bool CViewerStatusBar::ReleaseMessage()
{
    // The message stays in pane 0 until the next prompt or help text replaces it.
    return std::exchange(m_bMessageHeld, false);
}

void CViewerStatusBar::ShowHelpText(const wxString& text)
{
    SetPaneText(0, text);
    Update();
}

void CViewerStatusBar::ShowValueBox(bool show)
{
    SetPaneColor(CommandToIndex(kValuePaneId), show ? m_shownColour : m_hiddenColour);
    m_bValueBoxShown = show;
    Refresh(false);
}

void CViewerStatusBar::SetValueLabel(const wxString& text)
{
    SetMeasurementText(kLabelPaneId, text);
}

void CViewerStatusBar::SetValueText(const wxString& text)
{
    SetMeasurementText(kValuePaneId, text);
}

void CViewerStatusBar::SetMeasurementText(UINT id, const wxString& text)
{
    // An id that is not on the bar gives a negative index, so the text goes to pane 0 instead.
    int index = CommandToIndex(id);
    if (index < 0)
        index = 0;
    if ((index == 1 || index == 2) && GetPaneStyle(2) != SBPS_NORMAL)
        return;
    SetPaneText(index, text);
}
