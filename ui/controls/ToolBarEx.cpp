/*
 * Drives the toolbar's clicks, fly-by help and upright layout on top of the AUI toolbar. CreateBar
 * binds the mouse and idle handlers. A press marks a button and captures the mouse, and the
 * release posts that button's command to the frame. Motion and leaving update the status-bar
 * prompt from the texts SetButtonTexts stores. RealizeBar runs the toolkit's Realize and then
 * CalcDynamicLayout, which either swaps the toolkit's sizer for rows of buttons or only measures
 * them. OnIdle watches the pane's dock side and lays the bar out again when the toolkit has turned
 * it or put it back in one column.
 */
#include "ui/controls/ToolBarEx.h"

#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>
#include <vector>

#include "platform/mfc/ControlId.h"
#include "platform/mfc/WxText.h"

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
    // 0 picks the default id; any other id is used as given.
    m_nBarId = id ? id : kDefaultToolBarId;
    if (!wxAuiToolBar::Create(frame, ToWxWindowId(m_nBarId), wxDefaultPosition, wxDefaultSize, style))
        return false;
    // Set only once the window exists. Without a dock site, clicks go to the bar's own handler and
    // fly-by help is not shown.
    m_pDockSite = frame;
    // Ours run before the toolbar's own handlers, which they replace on a button.
    Bind(wxEVT_LEFT_DOWN, &CToolBarEx::OnLeftDown, this);
    // The second press of a double-click is handled as a press too, so each click of a quick pair
    // fires its command.
    Bind(wxEVT_LEFT_DCLICK, &CToolBarEx::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CToolBarEx::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CToolBarEx::OnCaptureLost, this);
    Bind(wxEVT_MOTION, &CToolBarEx::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CToolBarEx::OnLeave, this);
    Bind(wxEVT_IDLE, &CToolBarEx::OnIdle, this);
    return true;
}

void CToolBarEx::SetOrientation(int orientation)
{
    wxAuiToolBar::SetOrientation(orientation);
    // Realize alone would leave an upright bar in the toolkit's single column.
    RealizeBar();
}

bool CToolBarEx::RealizeBar()
{
    if (!Realize())
        return false;
    // Upright, the rows replace the toolkit's layout. Across, the upright layout is only measured,
    // so its size is known as the hint for docking at a side before the bar turns.
    if (m_orientation == wxVERTICAL)
        CalcDynamicLayout(GetVerticalColumnCount(), true);
    else
        m_vertHintSize = CalcDynamicLayout(GetVerticalColumnCount(), false);
    return true;
}

int CToolBarEx::GetVerticalColumnCount()
{
    if (!m_bTwoColumns)
        return 1;
    const int button = m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth();
    // Example: a remembered width of 62 with 31-pixel buttons gives 62 / 31 = 2 columns. A width
    // narrower than one button still gives 1.
    return button > 0 ? std::max(1, static_cast<int>(GetVerticalDockWidth()) / button) : 1;
}

wxSize CToolBarEx::CalcDynamicLayout(int columns, bool commit)
{
    wxClientDC dc(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxSizerItem* gripper = nullptr;
    if (m_gripperVisible) {
        const int size = m_art->GetElementSize(wxAUI_TBART_GRIPPER_SIZE);
        if (size > 0)
            gripper = column->Add(1, size, 0, wxEXPAND);
    }
    if (m_topPadding > 0)
        column->Add(1, m_topPadding);
    const int separator = m_art->GetElementSize(wxAUI_TBART_SEPARATOR_SIZE);
    std::vector<wxSizerItem*> placed;
    placed.reserve(m_items.GetCount());
    wxBoxSizer* row = nullptr;
    int inRow = 0;
    for (size_t i = 0; i < m_items.GetCount(); ++i) {
        wxAuiToolBarItem& item = m_items[i];
        if (item.GetKind() == wxITEM_SEPARATOR) {
            row = nullptr;
            // Every item, separator or button, pushes exactly one entry, so placed[i] belongs to
            // m_items[i] when the layout is committed.
            placed.push_back(column->Add(1, separator, 0, wxEXPAND));
            continue;
        }
        // A new row starts when none is open or the open one already has `columns` buttons.
        // Example: 5 buttons in 2 columns give rows of 2, 2 and 1.
        if (!row || inRow == columns) {
            row = new wxBoxSizer(wxHORIZONTAL);
            column->Add(row);
            inRow = 0;
        } else if (m_toolPacking > 0) {
            row->AddSpacer(m_toolPacking);
        }
        if (wxWindow* control = item.GetWindow())
            placed.push_back(row->Add(control));
        else {
            // A plain button becomes a spacer of the tool's size, which the toolkit paints into
            // wherever the spacer is placed.
            const wxSize button = m_art->GetToolSize(dc, this, item);
            placed.push_back(row->Add(button.x, button.y));
        }
        ++inRow;
    }
    if (m_bottomPadding > 0)
        column->Add(1, m_bottomPadding);
    auto* outside = new wxBoxSizer(wxHORIZONTAL);
    if (m_leftPadding > 0)
        outside->Add(m_leftPadding, 1);
    outside->Add(column, 1, wxEXPAND);
    if (m_rightPadding > 0)
        outside->Add(m_rightPadding, 1);
    const wxSize minimum = outside->GetMinSize();
    const wxSize size = ClientToWindowSize(minimum);
    if (!commit) {
        // Measuring drops the sizers it made, and the bar keeps its current layout.
        delete outside;
        return size;
    }
    // The buttons are where the new rows put them; the toolkit paints and hit-tests them there.
    for (size_t i = 0; i < m_items.GetCount(); ++i)
        m_items[i].SetSizerItem(placed[i]);
    m_gripperSizerItem = gripper;
    // The overflow button has no place in the upright rows.
    m_overflowSizerItem = nullptr;
    delete m_sizer;
    m_sizer = outside;
    m_absoluteMinSize = minimum;
    SetMinSize(size);
    SetClientSize(minimum);
    m_sizer->SetDimension(0, 0, minimum.x, minimum.y);
    m_vertHintSize = GetSize();
    Refresh(false);
    return m_vertHintSize;
}

bool CToolBarEx::IsLaidOutInRows() const
{
    // Rows are sizers inside the column; the toolkit's column holds the buttons themselves. A
    // bar without buttons has no rows to lay out.
    bool buttons = false;
    for (size_t i = 0; i < m_items.GetCount() && !buttons; ++i)
        buttons = m_items[i].GetKind() != wxITEM_SEPARATOR;
    if (!buttons)
        return true;
    // The top sizer holds the column. In the row layout the column holds sizers; in the toolkit's
    // layout it holds the buttons' own items. A bar with no sizer counts as having no rows.
    for (const wxSizerItem* part : m_sizer ? m_sizer->GetChildren() : wxSizerItemList()) {
        if (!part->IsSizer())
            continue;
        for (const wxSizerItem* row : part->GetSizer()->GetChildren())
            if (row->IsSizer())
                return true;
    }
    return false;
}

void CToolBarEx::OnIdle(wxIdleEvent& event)
{
    // Skipped first, so the toolkit's own idle handling still runs.
    event.Skip();
    wxAuiManager* manager = wxAuiManager::GetManager(this);
    if (!manager)
        return;
    wxAuiPaneInfo& pane = manager->GetPane(this);
    // A floating bar keeps whatever orientation it has.
    if (!pane.IsOk() || !pane.IsDocked())
        return;
    const bool side = pane.dock_direction == wxAUI_DOCK_LEFT || pane.dock_direction == wxAUI_DOCK_RIGHT;
    const wxOrientation wanted = side ? wxVERTICAL : wxHORIZONTAL;
    // Turning realizes the bar in columns; otherwise the rows the toolkit replaced are restored.
    // With one column the toolkit's layout is already the wanted one, so it is left alone rather
    // than laid out again on every idle.
    if (wanted != m_orientation)
        SetOrientation(wanted);
    else if (wanted == wxVERTICAL && !IsLaidOutInRows() && GetVerticalColumnCount() > 1)
        RealizeBar();
    else
        return;
    // The pane takes the bar's new size as its best and minimum size before the manager lays the
    // frame out again.
    pane.best_size = GetSize();
    pane.min_size = GetSize();
    pane.floating_size = wxDefaultSize;
    manager->Update();
}

void CToolBarEx::ToggleButtonSize()
{
    const unsigned oldWidth = static_cast<unsigned>(m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth());
    m_bSmallButtons = !m_bSmallButtons;
    const unsigned newWidth = static_cast<unsigned>(m_bSmallButtons ? GetSmallButtonWidth() : GetLargeButtonWidth());
    // Dividing first makes the width count whole buttons. Example: 70 wide with 31-pixel buttons
    // is 2 buttons, which becomes 46 with 23-pixel ones. A width not yet remembered stays that
    // way.
    if (m_nMRUWidth != kNoDockingWidth && oldWidth != 0)
        m_nMRUWidth = m_nMRUWidth / oldWidth * newWidth;
    LoadBarImages();
}

unsigned CToolBarEx::GetVerticalDockWidth()
{
    // Remembered the first time it is asked for: two buttons of the current size.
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
    // Separators, items without a positive id and disabled buttons are not pressed.
    if (!item || item->GetKind() == wxITEM_SEPARATOR || item->GetId() <= 0 ||
        (item->GetState() & wxAUI_BUTTON_STATE_DISABLED)) {
        // Off the buttons the bar is dragged by its gripper as usual.
        event.Skip();
        return;
    }
    // The event is not skipped, so the toolkit's own click handling does not run for a button. The
    // capture makes the release arrive here even when the pointer is off the bar.
    item->SetState(item->GetState() | wxAUI_BUTTON_STATE_PRESSED);
    m_nPressedCmd = item->GetId();
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
}

void CToolBarEx::ReleasePressedButton()
{
    // The buttons may have been made again since the press; a command with no button left only
    // clears the pressed command.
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
    // Kept before ReleasePressedButton resets m_nPressedCmd to 0.
    const int command = m_nPressedCmd;
    if (HasCapture())
        ReleaseMouse();
    ReleasePressedButton();
    // Posted rather than sent, so the command runs after this handler returns.
    wxCommandEvent click(wxEVT_MENU, command);
    click.SetEventObject(this);
    wxPostEvent(m_pDockSite ? m_pDockSite->GetEventHandler() : GetEventHandler(), click);
}

void CToolBarEx::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // A lost capture ends the press without firing the command.
    ReleasePressedButton();
}

void CToolBarEx::SetButtonTexts(int commandId, const CString& prompt, const CString& tooltip)
{
    m_buttonTexts[commandId] = {prompt, tooltip};
    ApplyButtonTexts();
}

void CToolBarEx::ApplyButtonTexts()
{
    for (const auto& [command, texts] : m_buttonTexts) {
        // A command without a button keeps its texts until its button is made.
        if (!FindTool(command))
            continue;
        SetToolShortHelp(command, ToWxString(texts.tooltip.GetString()));
        SetToolLongHelp(command, ToWxString(texts.prompt.GetString()));
    }
}

void CToolBarEx::ShowFlyBy(int commandId)
{
    // Called on every mouse move, so the status bar changes only when the button under the cursor
    // changes.
    if (commandId == m_nFlyByCmd)
        return;
    m_nFlyByCmd = commandId;
    if (!m_pDockSite)
        return;
    // The prompt given with the button's texts, else the button's own long help.
    wxString prompt;
    // A stored prompt wins even when it is empty, which clears the status bar instead of falling
    // back to the button's long help.
    if (const auto texts = m_buttonTexts.find(commandId); commandId != 0 && texts != m_buttonTexts.end())
        prompt = ToWxString(texts->second.prompt.GetString());
    else if (const wxAuiToolBarItem* item = commandId != 0 ? FindTool(commandId) : nullptr)
        prompt = item->GetLongHelp();
    if (prompt.empty()) {
        m_pDockSite->DoGiveHelp(wxString(), false);
        return;
    }
    m_pDockSite->DoGiveHelp(prompt, true);
}

void CToolBarEx::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxAuiToolBarItem* item = FindToolByPosition(event.GetX(), event.GetY());
    // Separators and empty space count as no button.
    ShowFlyBy(item && item->GetKind() != wxITEM_SEPARATOR ? item->GetId() : 0);
}

void CToolBarEx::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    ShowFlyBy(0);
}
