/*
 * Sets up the frame's AUI toolbar and turns button clicks into press-and-release commands. A left
 * press on an enabled button marks it pressed and captures the mouse. The release posts the
 * button's id as a menu command to the dock frame, and a lost capture just drops the press. The
 * pressed command is the state these handlers share; the size toggle rescales the remembered
 * docking width.
 */
#include "viewer/ToolBarEx.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include "platform/mfc/ControlId.h"

namespace {

constexpr int kDefaultToolBarId = 0xE800;

}  // namespace

CToolBarEx::CToolBarEx() = default;

CToolBarEx::~CToolBarEx() = default;

bool CToolBarEx::CreateBar(wxFrame* frame, long extraStyle, int id)
{
    if (!frame)
        return false;
    const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER | extraStyle;
    // An id of 0 takes kDefaultToolBarId; the id is stored even when creating the window fails,
    // while the dock site is set only after success.
    m_nBarId = id ? id : kDefaultToolBarId;
    if (!wxAuiToolBar::Create(frame, ToWxWindowId(m_nBarId), wxDefaultPosition, wxDefaultSize, style))
        return false;
    m_pDockSite = frame;
    // Ours run before the toolbar's own handlers, which they replace on a button.
    Bind(wxEVT_LEFT_DOWN, &CToolBarEx::OnLeftDown, this);
    // A double-click counts as a second press, so each of its two clicks fires the command on
    // release.
    Bind(wxEVT_LEFT_DCLICK, &CToolBarEx::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CToolBarEx::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CToolBarEx::OnCaptureLost, this);
    return true;
}

void CToolBarEx::ToggleButtonSize()
{
    const unsigned oldWidth = static_cast<unsigned>(m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth());
    m_bSmallButtons = !m_bSmallButtons;
    const unsigned newWidth = static_cast<unsigned>(m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth());
    // Integer arithmetic, dividing first: 64 with large buttons becomes 64 / 32 * 16 = 32, and 70
    // also becomes 32. The zero check keeps a button width of 0 from dividing.
    if (m_nMRUWidth != kNoDockingWidth && oldWidth != 0)
        m_nMRUWidth = m_nMRUWidth / oldWidth * newWidth;
    LoadBarImages();
}

unsigned CToolBarEx::GetVerticalDockWidth()
{
    // The first two-column width is stored, e.g. 2 * 32 = 64 with large buttons, so later calls
    // return it unchanged.
    if (m_bTwoColumns && m_nMRUWidth == kNoDockingWidth)
        m_nMRUWidth = 2u * static_cast<unsigned>(m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth());
    return m_nMRUWidth;
}

bool CToolBarEx::LoadBarImages()
{
    // The program has no toolbar bitmaps of its own: bars take their pictures from image
    // resources (CToolBarCustom).
    return false;
}

void CToolBarEx::OnLeftDown(wxMouseEvent& event)
{
    wxAuiToolBarItem* item = FindToolByPosition(event.GetX(), event.GetY());
    if (!item || item->GetKind() == wxITEM_SEPARATOR || item->GetId() <= 0 ||
        (item->GetState() & wxAUI_BUTTON_STATE_DISABLED)) {
        // Off the buttons the bar is dragged by its gripper as usual.
        event.Skip();
        return;
    }
    item->SetState(item->GetState() | wxAUI_BUTTON_STATE_PRESSED);
    m_nPressedCmd = item->GetId();
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
}

void CToolBarEx::ReleasePressedButton()
{
    if (wxAuiToolBarItem* item = FindTool(m_nPressedCmd))
        item->SetState(item->GetState() & ~wxAUI_BUTTON_STATE_PRESSED);
    m_nPressedCmd = 0;
    Refresh(false);
}

void CToolBarEx::OnLeftUp(wxMouseEvent& event)
{
    if (!m_nPressedCmd) {
        event.Skip();
        return;
    }
    // Copied first because ReleasePressedButton clears it. The command fires wherever the mouse is
    // released, because its position is not checked.
    const int command = m_nPressedCmd;
    if (HasCapture())
        ReleaseMouse();
    ReleasePressedButton();
    wxCommandEvent click(wxEVT_MENU, command);
    click.SetEventObject(this);
    wxPostEvent(m_pDockSite ? m_pDockSite->GetEventHandler() : GetEventHandler(), click);
}

void CToolBarEx::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    ReleasePressedButton();
}
