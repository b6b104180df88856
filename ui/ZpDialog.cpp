/*
 * A borderless floating tool frame that paints its own caption and, when resizable, a sizing grip,
 * and feeds their mouse input into handlers shaped like non-client messages (OnNcLButtonDown,
 * OnMouseMove, OnLButtonUp, OnSizing). Create builds the caption, client panel and grip, binds the
 * toolkit's size, move, close and key events, and calls OnInitDialog before it sets
 * m_bInitialised, so the size and move handlers stay off until the heights are known. Position,
 * size, show, sticky, collapsed and expanded state are kept in the application profile under
 * GetProfileSection: showing reads and applies them, moving and sizing update them, closing and
 * destroying write them. Sticky panels register with g_stickyDragManager, which takes over their
 * drags, stacking and shared width.
 */
#include "ui/ZpDialog.h"

#include <algorithm>
#include <cstdlib>

#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "platform/mfc/BufferedPaint.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/win32/SystemInfo.h"
#include "support/SystemQueries.h"
#include "ui/PanelHost.h"
#include "ui/StackedPage.h"

namespace {

constexpr COLORREF kCaptionFace = 0x705440;  // blue-grey, as RGB(64, 84, 112)
constexpr COLORREF kCaptionText = 0xFFFFFF;
constexpr COLORREF kFrameBorder = 0x808080;
// The close box at the caption's right end, and the sizing grip in the bottom-right corner.
constexpr int kCloseBoxWidth = 18;
constexpr int kGripSize = 12;

// A drag starts once the mouse has left the mouse-down point by more than this, in x or y.
constexpr int kDragThreshold = 2;

// An empty section turns persistence off: nothing is written, and ReadInt below hands back the
// default.
void WriteInt(const CString& section, const wchar_t* key, int value)
{
    if (!section.IsEmpty())
        WriteAppProfileInt(section, key, value);
}

int ReadInt(const CString& section, const wchar_t* key, int defaultValue)
{
    return section.IsEmpty() ? defaultValue : GetAppProfileInt(section, key, defaultValue);
}

// The panel's handlers work in screen coordinates, so a child's client point is converted before
// it is passed on.
POINT ScreenPoint(const wxWindow& window, const wxPoint& client)
{
    const wxPoint screen = window.ClientToScreen(client);
    return POINT{screen.x, screen.y};
}

}  // namespace

// The painted caption: the title, a triangle that tells whether the panel is collapsed, and
// the close box. Its mouse messages are the panel's non-client ones.
class CZpDialog::CCaption : public wxWindow {
public:
    // Losing the capture is passed to the panel, which clears both its capture and drag flags.
    explicit CCaption(CZpDialog& panel) : wxWindow(&panel, wxID_ANY), m_panel(panel)
    {
        // The paint handler covers the whole area, so no background erase is needed before the
        // buffered paint.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CCaption::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &CCaption::OnLeftDown, this);
        Bind(wxEVT_LEFT_DCLICK, &CCaption::OnLeftDoubleClick, this);
        Bind(wxEVT_LEFT_UP, &CCaption::OnLeftUp, this);
        Bind(wxEVT_MOTION, &CCaption::OnMotion, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_panel.OnCaptureLost(); });
    }

private:
    // The rightmost kCloseBoxWidth pixels; for a caption 200 wide, x from 182 on.
    bool InCloseBox(const wxPoint& point) const { return point.x >= GetClientSize().x - kCloseBoxWidth; }

    void OnPaint(wxPaintEvent&)
    {
        PaintBuffered(*this, [this](wxDC& dc) { Paint(dc); });
    }

    void Paint(wxDC& dc)
    {
        const wxSize size = GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ToWxColour(kCaptionFace)));
        dc.DrawRectangle(0, 0, size.x, size.y);
        const wxColour text = ToWxColour(kCaptionText);
        dc.SetBrush(wxBrush(text));
        // Pointing down while the contents show, right while collapsed.
        const int mid = size.y / 2;
        // With a caption 20 high, mid is 10: the collapsed triangle spans y 6 to 14, the expanded
        // one y 8 to 12.
        if (m_panel.IsMinimized()) {
            const wxPoint triangle[] = {{6, mid - 4}, {10, mid}, {6, mid + 4}};
            dc.DrawPolygon(3, triangle);
        } else {
            const wxPoint triangle[] = {{4, mid - 2}, {12, mid - 2}, {8, mid + 2}};
            dc.DrawPolygon(3, triangle);
        }
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        font.SetWeight(wxFONTWEIGHT_BOLD);
        dc.SetFont(font);
        dc.SetTextForeground(text);
        const wxString title = m_panel.GetTitle();
        const wxSize extent = dc.GetTextExtent(title);
        // Keeps the title between the triangle and the close box; for a width of 100 the clip is
        // 66 wide, and max keeps it from going negative on a very narrow caption.
        dc.SetClippingRegion(16, 0, std::max(0, size.x - 16 - kCloseBoxWidth), size.y);
        dc.DrawText(title, 16, (size.y - extent.y) / 2);
        dc.DestroyClippingRegion();
        // The close box: a cross.
        dc.SetPen(wxPen(text, 2));
        // The cross is 8 pixels square, centred in the close box at the caption's middle height.
        const int cx = size.x - kCloseBoxWidth / 2;
        dc.DrawLine(cx - 4, mid - 4, cx + 4, mid + 4);
        dc.DrawLine(cx - 4, mid + 4, cx + 4, mid - 4);
    }

    // A press in the close box only arms it; the panel closes on a release still inside the box,
    // so sliding off before release cancels.
    void OnLeftDown(wxMouseEvent& event)
    {
        if (InCloseBox(event.GetPosition())) {
            m_closeDown = true;
            return;
        }
        m_panel.OnNcLButtonDown(kHitCaption, ScreenPoint(*this, event.GetPosition()));
    }

    // Ignored in the close box so that a fast double click on it does not also collapse the panel.
    void OnLeftDoubleClick(wxMouseEvent& event)
    {
        if (InCloseBox(event.GetPosition()))
            return;
        m_panel.OnNcLButtonDblClk(kHitCaption, ScreenPoint(*this, event.GetPosition()));
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        if (m_closeDown) {
            m_closeDown = false;
            if (InCloseBox(event.GetPosition()))
                m_panel.Close();
            return;
        }
        m_panel.OnLButtonUp(ScreenPoint(*this, event.GetPosition()));
    }

    void OnMotion(wxMouseEvent& event)
    {
        // The pointer as the screen has it now: while the panel moves under it, an event's own
        // position may still be relative to where the panel was.
        const wxPoint pointer = wxGetMousePosition();
        m_panel.OnMouseMove(event.LeftIsDown(), POINT{pointer.x, pointer.y});
    }

    CZpDialog& m_panel;
    bool m_closeDown = false;
};

// The corner a resizable panel is resized by: X11 gives a borderless window no sizing frame.
class CZpDialog::CSizeGrip : public wxWindow {
public:
    // Losing the capture ends the resize as far as OnSize is concerned.
    explicit CSizeGrip(CZpDialog& panel) : wxWindow(&panel, wxID_ANY), m_panel(panel)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetCursor(wxCursor(wxCURSOR_SIZENWSE));
        Bind(wxEVT_PAINT, &CSizeGrip::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &CSizeGrip::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, &CSizeGrip::OnLeftUp, this);
        Bind(wxEVT_MOTION, &CSizeGrip::OnMotion, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_panel.m_bSizing = false; });
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        PaintBuffered(*this, [this](wxDC& dc) { Paint(dc); });
    }

    void Paint(wxDC& dc)
    {
        const wxSize size = GetClientSize();
        dc.SetBackground(wxBrush(ToWxColour(GetSysColor(COLOR_BTNFACE))));
        dc.Clear();
        dc.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_BTNSHADOW))));
        for (int k = 3; k < size.x; k += 4)
            dc.DrawLine(size.x - 1, k, k, size.y - 1);
    }

    void OnLeftDown(wxMouseEvent& event)
    {
        const POINT point = ScreenPoint(*this, event.GetPosition());
        const RECT window = m_panel.GetPanelRect();
        // How far the pointer sits inside the corner.
        m_offset = POINT{window.right - point.x, window.bottom - point.y};
        if (!HasCapture())
            CaptureMouse();
    }

    void OnMotion(wxMouseEvent& event)
    {
        // Only a drag begun on the grip, with the button still held, resizes.
        if (!HasCapture() || !event.LeftIsDown())
            return;
        const POINT point = ScreenPoint(*this, event.GetPosition());
        // Left and top stay; only the bottom-right corner follows. OnSizing clamps the rectangle
        // to the minimum sizes and sets m_bSizing before it is applied.
        RECT proposed = m_panel.GetPanelRect();
        proposed.right = point.x + m_offset.x;
        proposed.bottom = point.y + m_offset.y;
        m_panel.OnSizing(kSizeBottomRight, &proposed);
        m_panel.SetSize(proposed.left, proposed.top, proposed.right - proposed.left,
                        proposed.bottom - proposed.top, wxSIZE_ALLOW_MINUS_ONE);
    }

    void OnLeftUp(wxMouseEvent&)
    {
        if (HasCapture())
            ReleaseMouse();
        // Cleared so that later size events are not taken for a user resize spreading to the
        // stack.
        m_panel.m_bSizing = false;
    }

    CZpDialog& m_panel;
    POINT m_offset{0, 0};
};

CZpDialog::CZpDialog() = default;

wxWindow* CZpDialog::GetCaptionWindow() const
{
    return m_caption;
}

CZpDialog::~CZpDialog()
{
    // A panel deleted without Destroy must not stay behind in the manager.
    g_stickyDragManager.Unregister(this);
}

// The frame is 2 pixels wider than the contents for the 1-pixel side borders, and taller by the
// caption plus a 1-pixel bottom border.
bool CZpDialog::Create(wxWindow* parent, const CString& title, const wxSize& clientSize, wxWindowID id,
                       const wxPoint& position)
{
    const long style = wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxBORDER_NONE;
    const wxSize size(clientSize.x + 2, clientSize.y + m_nCaptionHeight + 1);
    if (!wxFrame::Create(parent, id, ToWxString(title.GetString()), position, size, style))
        return false;
    if (position != wxDefaultPosition)
        m_fromView = position;
    // This colour shows only in the 1-pixel strips the children leave uncovered, drawing the
    // border.
    SetBackgroundColour(ToWxColour(kFrameBorder));
    m_caption = new CCaption(*this);
    m_clientArea = new wxPanel(this, wxID_ANY);
    m_clientArea->SetBackgroundColour(ToWxColour(GetSysColor(COLOR_BTNFACE)));
    if (IsResizable())
        m_grip = new CSizeGrip(*this);
    // Skip keeps the toolkit's own handling; children are laid out on every size change, but
    // OnSize only runs once initialisation is done.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutChildren();
        if (m_bInitialised)
            OnSize(IsIconized() ? kSizeMinimized : kSizeRestored);
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        if (m_bInitialised)
            OnMove();
    });
    Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
        event.Skip();
        if (m_bInitialised && event.IsIconized())
            OnSize(kSizeMinimized);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be refused destroys the panel, saving its place through Destroy.
        if (!event.CanVeto()) {
            Destroy();
            return;
        }
        // A panel closes by hiding: its owner keeps it for the next show.
        event.Veto();
        OnClose();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // The hook sees keys before the focused control; PreTranslateKey returning true consumes
        // them.
        if (!PreTranslateKey(event))
            event.Skip();
    });
    // m_bCreated lets Show and Destroy run their hooks from here on; m_bInitialised comes after
    // OnInitDialog so LayoutContents and the size and move handlers wait for the caption height.
    m_bCreated = true;
    LayoutChildren();
    OnInitDialog();
    m_bInitialised = true;
    UpdateTooltips(m_clientArea);
    return true;
}

void CZpDialog::SetContentsSize(const wxSize& size)
{
    // Same arithmetic as Create: contents 200×150 with a 20-pixel caption give a 202×171 window.
    // Before initialisation the result also becomes the full height and initial width; afterwards
    // OnSize tracks them.
    const wxSize window(size.x + 2, size.y + m_nCaptionHeight + 1);
    SetSize(window);
    LayoutChildren();
    if (m_bInitialised)
        return;
    m_nCurHeight = m_nFullHeight = window.y;
    m_nInitWidth = window.x;
}

void CZpDialog::FitContentsToControls(int margin)
{
    if (!m_clientArea)
        return;
    // Grows, never shrinks: each child's right and bottom edge plus the margin is taken when
    // larger, so a child at x 10 and 100 wide with margin 8 needs 118.
    wxSize needed = m_clientArea->GetClientSize();
    for (const wxWindow* child : m_clientArea->GetChildren()) {
        const wxRect rect = child->GetRect();
        needed.x = std::max(needed.x, rect.GetRight() + 1 + margin);
        needed.y = std::max(needed.y, rect.GetBottom() + 1 + margin);
    }
    if (needed != m_clientArea->GetClientSize())
        SetContentsSize(needed);
}

// The tallest of the controls, or atLeast when all are shorter.
int CZpDialog::RowHeight(std::initializer_list<const wxWindow*> controls, int atLeast)
{
    int height = atLeast;
    for (const wxWindow* control : controls)
        height = std::max(height, control->GetSize().y);
    return height;
}

void CZpDialog::PlaceInRow(wxWindow* control, int x, int y, int rowHeight)
{
    // Centres the control in the row: row 24 and control 20 put it at y + 2; an odd difference
    // drops the half pixel.
    control->Move(x, y + (rowHeight - control->GetSize().y) / 2);
}

bool CZpDialog::OnInitDialog()
{
    const CString section = GetProfileSection();
    // The base section's keys are not read; only panels with their own section restore expanded
    // and collapsed state.
    if (section != kBaseSection) {
        m_bExpanded = ReadInt(section, L"Expand", 1) != 0;
        m_bMinimized = ReadInt(section, L"Minimized", 0) != 0;
    }
    // The caption's own height and room for the frame around it.
    m_nCaptionHeight = kSmallCaptionHeight + 3;
    const wxSize size = GetSize();
    // The size the window has now becomes the full height and the minimum width that OnSizing
    // enforces on non-sticky panels.
    m_nCurHeight = m_nFullHeight = size.y;
    m_nInitWidth = size.x;
    LayoutChildren();
    return true;
}

CString CZpDialog::GetProfileSection() const
{
    return CString(kBaseSection);
}

int CZpDialog::GetPanelWidth() const
{
    return GetSize().x;
}

bool CZpDialog::IsKeyForControl(int ctrlId, UINT key)
{
    // Tab always stays with the focused control; otherwise only an editable text control keeps the
    // key, so Escape in an edit does not hide the panel.
    if (key == kKeyTab)
        return true;
    wxWindow* control = ctrlId != 0 ? FindWindow(ctrlId) : nullptr;
    const auto* edit = dynamic_cast<wxTextCtrl*>(control);
    return edit && edit->IsEditable();
}

CString CZpDialog::GetTooltipText(UINT)
{
    // No tooltip by default; subclasses answer by control id.
    return CString();
}

void CZpDialog::SetMinimized(bool minimized)
{
    m_bMinimized = minimized;
    // Collapsed, the window is just the caption; resizing happens only when the height actually
    // changes.
    const int height = minimized ? m_nCaptionHeight : GetExpandedHeight(m_bExpanded);
    if (height != m_nCurHeight) {
        ResizeHeight(height);
        m_nCurHeight = height;
    }
    WriteInt(GetProfileSection(), L"Minimized", minimized ? 1 : 0);
    // Redrawn so the triangle shows the new state.
    if (m_caption)
        m_caption->Refresh();
    if (minimized)
        OnMinimized();
    else
        OnRestored();
}

void CZpDialog::ShowPanel(bool show)
{
    const CString section = GetProfileSection();
    if (show) {
        Show(true);
        WriteShowFlag(section, true);
        if (IsSticky())
            g_stickyDragManager.Register(this);
        return;
    }
    // Taken before Show(false), which unregisters a sticky panel through OnShowWindow; afterwards
    // the remaining stack closes the gap and re-evens its widths.
    const bool wasInStack = g_stickyDragManager.IsInStack(this);
    Show(false);
    WriteShowFlag(section, false);
    WriteStickyFlag(section, false);
    if (wasInStack) {
        g_stickyDragManager.ReSnapStack();
        g_stickyDragManager.EqualizeWidths();
    }
}

void CZpDialog::ClosePanel()
{
    const CString section = GetProfileSection();
    // The toolkit reports moves later: the window's place now is the one to keep.
    OnMove();
    SavePosition(section);
    m_bTrackMove = false;
    if (IsResizable())
        SaveSize(section);
    WriteShowFlag(section, false);
    WriteStickyFlag(section, false);
    if (IsSticky()) {
        const bool wasInStack = g_stickyDragManager.IsInStack(this);
        g_stickyDragManager.Unregister(this);
        if (wasInStack) {
            g_stickyDragManager.ReSnapStack();
            if (!IsFixedWidth())
                g_stickyDragManager.EqualizeWidths();
        }
    }
    Deactivate();
    // A modeless panel's default close hides it.
    Show(false);
}

void CZpDialog::OnSizing(UINT side, RECT* rect)
{
    // Set even without a rectangle, so OnSize knows the user is resizing.
    m_bSizing = true;
    if (!rect)
        return;
    const RECT window = GetPanelRect();
    // Pushes the moving edge out to the minimum height: minimum 100, bottom 400 and a top dragged
    // to 320 put the top at 300.
    const auto raiseHeight = [&](bool fromTop) {
        if (rect->bottom - rect->top >= GetMinHeight())
            return;
        if (fromTop)
            rect->top = rect->bottom - GetMinHeight();
        else
            rect->bottom = rect->top + GetMinHeight();
    };
    if (IsSticky()) {
        // Fixed dimensions of a sticky panel are pinned to the window as it is.
        if (IsFixedWidth()) {
            rect->left = window.left;
            rect->right = window.right;
        }
        if (IsFixedHeight()) {
            rect->top = window.top;
            rect->bottom = window.bottom;
        }
        const bool stacked = g_stickyDragManager.IsInStack(this);
        // A stacked panel hangs from the one above it: its top and left edges stay.
        if (stacked && (side == kSizeTop || side == kSizeLeft || side == kSizeTopLeft)) {
            LoadSize(GetProfileSection());
            const int cx = m_nSavedCx != -1 ? m_nSavedCx : window.right - window.left;
            const int cy = m_nSavedCy != -1 ? m_nSavedCy : window.bottom - window.top;
            rect->top = rect->bottom - cy;
            rect->left = rect->right - cx;
            return;
        }
        if (stacked && side == kSizeBottomLeft) {
            const int cx = m_nSavedCx != -1 ? m_nSavedCx : window.right - window.left;
            rect->left = rect->right - cx;
            return;
        }
        raiseHeight(side == kSizeTop);
        if (rect->right - rect->left < GetMinWidth())
            rect->right = rect->left + GetMinWidth();
        return;
    }
    // Non-sticky panels may not go below the minimum height, or narrower than the width they
    // started at; the edge being dragged is the one moved.
    if (!IsFixedHeight())
        raiseHeight(side == kSizeTop || side == kSizeTopLeft || side == kSizeTopRight);
    if (!IsFixedWidth() && rect->right - rect->left < m_nInitWidth) {
        if (side == kSizeLeft || side == kSizeTopLeft || side == kSizeBottomLeft)
            rect->left = rect->right - m_nInitWidth;
        else
            rect->right = rect->left + m_nInitWidth;
    }
}

int CZpDialog::GetExpandedHeight(bool)
{
    // The argument is ignored here; the full height is the last uncollapsed height.
    return m_nFullHeight;
}

void CZpDialog::StartListening()
{
    if (!m_bListening)
        m_bListening = true;
}

void CZpDialog::StopListening()
{
    if (m_bListening)
        m_bListening = false;
}

void CZpDialog::Deactivate()
{
    // Hiding or collapsing stops listening and lets the contents know; Activate is the counterpart
    // for showing and restoring.
    StopListening();
    OnContentsHidden();
}

void CZpDialog::Activate()
{
    StartListening();
    RefreshContents();
}

void CZpDialog::OnMinimized()
{
    Deactivate();
}

void CZpDialog::OnRestored()
{
    Activate();
}

void CZpDialog::SetExpanded(bool expanded)
{
    m_bExpanded = expanded;
    WriteInt(GetProfileSection(), L"Expand", expanded ? 1 : 0);
    const int height = GetExpandedHeight(m_bExpanded);
    if (height != m_nCurHeight) {
        ResizeHeight(height);
        m_nCurHeight = height;
    }
}

void CZpDialog::SavePosition(const CString& section)
{
    // Nothing is written until a position has been recorded.
    if (!m_bPosValid)
        return;
    WriteInt(section, L"x", m_nSavedX);
    WriteInt(section, L"y", m_nSavedY);
}

void CZpDialog::LoadPosition(const CString& section)
{
    // Once a position is known in memory it wins over the profile; a -1 coordinate counts as none
    // saved.
    if (m_bPosValid)
        return;
    m_nSavedX = ReadInt(section, L"x", -1);
    m_nSavedY = ReadInt(section, L"y", -1);
    if (m_nSavedX != -1 && m_nSavedY != -1)
        m_bPosValid = true;
}

void CZpDialog::SaveSize(const CString& section)
{
    // Only dimensions the user can change are written; -1 means no size was recorded.
    if (!IsFixedWidth())
        WriteInt(section, L"cx", m_nSavedCx);
    if (!IsFixedHeight())
        WriteInt(section, L"cy", m_nSavedCy);
}

void CZpDialog::LoadSize(const CString& section)
{
    if (!IsFixedWidth()) {
        // A width kept from a run whose panel was narrower would cut the controls.
        const int cx = ReadInt(section, L"cx", -1);
        m_nSavedCx = cx < GetMinWidth() ? -1 : cx;
    }
    if (!IsFixedHeight()) {
        const int cy = ReadInt(section, L"cy", -1);
        m_nSavedCy = cy < GetMinHeight() ? -1 : cy;
    }
}

void CZpDialog::SaveCurrentPage(const CString& section)
{
    WriteInt(section, L"curPage", m_nCurPage);
}

void CZpDialog::LoadCurrentPage(const CString& section)
{
    // -1 when the profile holds no page.
    m_nCurPage = ReadInt(section, L"curPage", -1);
}

void CZpDialog::WriteShowFlag(const CString& section, bool show)
{
    WriteInt(section, L"show", show ? 1 : 0);
}

void CZpDialog::WriteStickyFlag(const CString& section, bool sticky)
{
    WriteInt(section, L"sticky", sticky ? 1 : 0);
}

void CZpDialog::SetStickyFlag(bool sticky)
{
    WriteStickyFlag(GetProfileSection(), sticky);
}

RECT CZpDialog::GetPanelRect() const
{
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    // Outer frame in screen coordinates, right and bottom exclusive: position (100, 50) and size
    // 200×150 give {100, 50, 300, 200}.
    return RECT{position.x, position.y, position.x + size.x, position.y + size.y};
}

void CZpDialog::MovePanel(int x, int y)
{
    const wxSize size = GetSize();
    // wxSIZE_ALLOW_MINUS_ONE makes -1 a real coordinate, which a panel on a monitor left of the
    // primary can have, instead of "keep as is".
    SetSize(x, y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

void CZpDialog::SetPanelWidth(int width)
{
    const wxPoint position = GetPosition();
    SetSize(position.x, position.y, width, GetSize().y, wxSIZE_ALLOW_MINUS_ONE);
    LayoutChildren();
}

bool CZpDialog::Show(bool show)
{
    // Returns false and does nothing when the state already matches, so OnShowWindow runs once per
    // real change, before the frame changes.
    if (show == IsShown())
        return false;
    if (m_bCreated)
        OnShowWindow(show);
    return wxFrame::Show(show);
}

bool CZpDialog::Destroy()
{
    // Any caption drag ends first; OnDestroy clears m_bCreated, so the state is saved only once.
    ReleaseCaptionCapture();
    if (m_bCreated)
        OnDestroy();
    return wxFrame::Destroy();
}

void CZpDialog::OnShowWindow(bool show)
{
    // Hiding stops move tracking, leaves the manager and deactivates the contents.
    if (!show) {
        m_bTrackMove = false;
        if (IsSticky())
            g_stickyDragManager.Unregister(this);
        Deactivate();
        return;
    }
    const CString section = GetProfileSection();
    if (section.IsEmpty())
        return;
    wxSize noted = GetSize();
    LoadPosition(section);
    LoadSize(section);
    if (m_bPosValid && m_nSavedX != -1 && m_nSavedY != -1) {
        int x = m_nSavedX;
        int y = m_nSavedY;
        // On a single monitor negative coordinates cannot be on screen and are mirrored to
        // positive ones.
        if (orbisk::utils::GetMonitorCount() == 1) {
            x = std::abs(x);
            y = std::abs(y);
        }
        int screenWidth = 0;
        int screenHeight = 0;
        orbisk::utils::GetScreenSize(screenWidth, screenHeight);
        // Pulled back onto the screen far enough to be grabbed again.
        if (y + 40 > screenHeight)
            y = screenHeight - noted.y;
        if (x + 20 > screenWidth)
            x = screenWidth - noted.x;
        const bool sizedWidth = !IsFixedWidth() && m_nSavedCx != -1;
        const bool sizedHeight = !IsFixedHeight() && m_nSavedCy != -1;
        // A saved width or height is applied together with the position; otherwise only the
        // position changes.
        if (sizedWidth || sizedHeight) {
            noted = wxSize(sizedWidth ? m_nSavedCx : noted.x, sizedHeight ? m_nSavedCy : noted.y);
            SetSize(x, y, noted.x, noted.y, wxSIZE_ALLOW_MINUS_ONE);
            // The toolkit reports the new size later; collapsing below must see it now.
            m_nCurHeight = noted.y;
        } else {
            MovePanel(x, y);
        }
        Raise();
    } else {
        PlaceOverView();
        Raise();
    }
    // A panel collapsed when it was last seen comes back collapsed, wherever it is placed.
    if (m_bMinimized)
        SetMinimized(true);
    // Tracking resumes only now, so the placing above is recorded once, through OnMove, as the
    // kept position.
    m_bTrackMove = true;
    OnMove();
    // The size as shown becomes the saved size and is written back at once.
    m_nSavedCx = noted.x;
    m_nSavedCy = noted.y;
    SaveSize(section);
    m_bPosValid = true;
    // A collapsed window's height is its caption's: the full height stays what it was.
    if (!IsFixedHeight() && noted.y > m_nCaptionHeight)
        m_nFullHeight = noted.y;
    UpdateTooltips(m_clientArea);
    if (!m_bMinimized)
        Activate();
}

void CZpDialog::PlaceOverView()
{
    // Over the view, as a dialog's own layout places it from its owner's corner, so that the
    // main window's menus and bars above the view stay clear. The view's corner is asked of the
    // screen: under a window manager the main window's own position leaves out its frame.
    IPanelHost* host = GetPanelHost();
    wxWindow* view = host ? host->GetViewWindow() : nullptr;
    // With no host or no visible view the panel stays where it is.
    if (!view || !view->IsShownOnScreen())
        return;
    const wxPoint corner = view->GetScreenPosition() + m_fromView;
    MovePanel(corner.x, corner.y);
}

void CZpDialog::OnMove()
{
    // Positions of an iconized window, or taken while tracking is off during show and close, are
    // not kept.
    if (IsIconized() || !m_bTrackMove)
        return;
    const wxPoint position = GetPosition();
    m_nSavedX = position.x;
    m_nSavedY = position.y;
    m_bPosValid = true;
}

void CZpDialog::OnSize(UINT type)
{
    const wxSize size = GetSize();
    // A sticky panel whose height was known makes the panels below it restack to its new size.
    if (m_nCurHeight != -1 && IsSticky()) {
        g_stickyDragManager.SetDragWindow(this);
        g_stickyDragManager.RestackBelow(this, true);
    }
    m_nCurHeight = size.y;
    // Iconizing counts as collapsing and is remembered in the profile.
    if (!m_bMinimized && type == kSizeMinimized) {
        m_bMinimized = true;
        WriteInt(GetProfileSection(), L"Minimized", 1);
    }
    if (IsResizable() && m_bPosValid) {
        m_nSavedCx = size.x;
        // A collapsed height is never kept as the saved or full height, so expanding returns to
        // the old size.
        if (!m_bMinimized) {
            m_nSavedCy = size.y;
            m_nFullHeight = size.y;
        }
        SaveSize(GetProfileSection());
    }
    if (m_bSizing && g_stickyDragManager.IsInStack(this)) {
        // Cleared around the call so that an OnSize it brings about on this panel does not spread
        // the width again.
        m_bSizing = false;
        g_stickyDragManager.SetStackWidth(size.x);
        m_bSizing = true;
    }
}

void CZpDialog::OnDestroy()
{
    // The position is read straight from the window, whatever the tracking flag says.
    const wxPoint position = GetPosition();
    m_nSavedX = position.x;
    m_nSavedY = position.y;
    m_bPosValid = true;
    const CString section = GetProfileSection();
    SavePosition(section);
    if (IsResizable())
        SaveSize(section);
    m_bCreated = false;
    // The manager must not keep a panel that is going away.
    g_stickyDragManager.Unregister(this);
    Deactivate();
}

void CZpDialog::OnClose()
{
    ClosePanel();
}

void CZpDialog::OnNcLButtonDown(int hit, POINT point)
{
    // Kept for every hit so OnMouseMove can measure the drag threshold.
    m_ptDown = point;
    if (hit != kHitCaption)
        return;
    if (!m_bCaptured && m_caption) {
        m_caption->CaptureMouse();
        m_bCaptured = true;
    }
    const wxPoint position = GetPosition();
    // Where the pointer holds the frame: frame at (100, 50) and a press at (130, 58) give (30, 8),
    // which moves keep under the pointer.
    m_ptGrab = POINT{point.x - position.x, point.y - position.y};
    if (!IsSticky())
        return;
    g_stickyDragManager.SetDragWindow(this);
    g_stickyDragManager.BeginDrag(point, m_ptGrab);
}

void CZpDialog::OnNcLButtonDblClk(int hit, POINT)
{
    // Only sticky panels collapse from the caption.
    if (!IsSticky() || hit != kHitCaption)
        return;
    SetMinimized(!m_bMinimized);
}

void CZpDialog::OnMouseMove(bool leftDown, POINT point)
{
    // A drag starts past 2 pixels in x or y: a press at (130, 58) and the pointer at (133, 58)
    // give 3 and start it.
    if (m_bCaptured && !m_bMoving && leftDown &&
        (std::abs(point.x - m_ptDown.x) > kDragThreshold || std::abs(point.y - m_ptDown.y) > kDragThreshold))
        m_bMoving = true;
    if (!m_bMoving || !leftDown)
        return;
    // Non-sticky panels move themselves; sticky ones leave snapping to the manager.
    if (!IsSticky()) {
        MovePanel(point.x - m_ptGrab.x, point.y - m_ptGrab.y);
        return;
    }
    RECT rect = GetPanelRect();
    g_stickyDragManager.OnMoving(point.x, point.y, rect);
}

void CZpDialog::OnLButtonUp(POINT)
{
    // A drag releases the capture, which clears m_bCaptured, so below it is still set only after a
    // plain click.
    if (m_bMoving) {
        m_bMoving = false;
        ReleaseCaptionCapture();
    }
    if (IsSticky()) {
        if (g_stickyDragManager.IsInStack(this) || !IsFixedWidth()) {
            g_stickyDragManager.EqualizeWidths();
        } else if (GetSize().x != GetMinWidth()) {
            const wxPoint position = GetPosition();
            const int height = m_bMinimized ? m_nCaptionHeight : GetExpandedHeight(m_bExpanded);
            SetSize(position.x, position.y, GetMinWidth(), height, wxSIZE_ALLOW_MINUS_ONE);
        }
        // A click without a drag collapses or expands the panel.
        if (m_bCaptured) {
            SetMinimized(!m_bMinimized);
            ReleaseCaptionCapture();
        }
    } else {
        ReleaseCaptionCapture();
    }
    m_bSizing = false;
}

void CZpDialog::OnCaptureLost()
{
    m_bCaptured = false;
    m_bMoving = false;
}

bool CZpDialog::PreTranslateKey(const wxKeyEvent& event)
{
    // With no focus the id is 0, which IsKeyForControl treats as no control.
    const wxWindow* focus = wxWindow::FindFocus();
    const int id = focus ? focus->GetId() : 0;
    const UINT key = static_cast<UINT>(event.GetKeyCode());
    if (IsKeyForControl(id, key))
        return false;
    // Escape hides the panel; keys not taken here go to the main view, and false lets the focused
    // control have them.
    if (key == kKeyEscape) {
        ShowPanel(false);
        return true;
    }
    return OfferKeyToMainView(event);
}

bool CZpDialog::OfferKeyToMainView(const wxKeyEvent& event)
{
    IPanelHost* host = GetPanelHost();
    return host && host->OfferKeyToMainView(event);
}

void CZpDialog::UpdateTooltips(wxWindow* window)
{
    if (!window)
        return;
    for (wxWindow* child : window->GetChildren()) {
        // A stacked page sets its own tooltips and is not walked further; other windows get text
        // by their id, then their children are visited.
        if (auto* page = dynamic_cast<CStackedPage*>(child)) {
            page->UpdateTooltips();
            continue;
        }
        const CString text = GetTooltipText(static_cast<UINT>(child->GetId()));
        if (!text.IsEmpty())
            child->SetToolTip(ToWxString(text.GetString()));
        UpdateTooltips(child);
    }
}

void CZpDialog::ResizeHeight(int height)
{
    const wxPoint position = GetPosition();
    // Position and width stay; only the height changes.
    SetSize(position.x, position.y, GetSize().x, height, wxSIZE_ALLOW_MINUS_ONE);
    LayoutChildren();
}

void CZpDialog::LayoutChildren()
{
    const wxSize size = GetSize();
    if (m_caption)
        m_caption->SetSize(0, 0, size.x, m_nCaptionHeight);
    if (m_clientArea) {
        // Collapsed, the contents keep their size below the caption, out of sight.
        const int height = size.y - m_nCaptionHeight - 1;
        const wxSize contents = m_clientArea->GetSize();
        m_clientArea->SetSize(1, m_nCaptionHeight, std::max(1, size.x - 2), height > 0 ? height : contents.y);
        if (m_bInitialised)
            LayoutContents(m_clientArea->GetSize());
    }
    if (m_grip) {
        // The grip sits inside the 1-pixel border and is hidden unless the window is taller than
        // caption plus grip, so it is hidden while collapsed.
        m_grip->SetSize(size.x - kGripSize - 1, size.y - kGripSize - 1, kGripSize, kGripSize);
        m_grip->Show(size.y > m_nCaptionHeight + kGripSize);
    }
}

void CZpDialog::ReleaseCaptionCapture()
{
    if (m_caption && m_caption->HasCapture())
        m_caption->ReleaseMouse();
    // Cleared even when the caption no longer had the capture.
    m_bCaptured = false;
}
