/*
 * Implements what all tools share. That covers the process-wide tools state with the installed
 * host and the last tool value, cursor loading through that host, the fall-back from the tool's
 * own view to the host's current view and then to a model, and the status-bar helpers. In-place
 * editing runs here too: BeginEditText or BeginEditDimensionText posts a record, and while
 * m_editingText is set the end notification applies the answer as an undoable change. An overlay
 * is either redrawn with a new frame through Invalidate or, when UseXorOverlay holds, drawn into
 * the front buffer by DrawXorOverlay and removed by EraseOverlay swapping back.
 */
#include "tools/Tool.h"

#include <GL/gl.h>

#include <cmath>
#include <string_view>

#include "components/Dimension.h"
#include "components/Text.h"
#include "database/CurrentModel.h"
#include "database/IZphView.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "tools/StatusBarHook.h"
#include "tools/ToolManager.h"
#include "view/GLContext.h"
#include "tools/ToolsState.h"
#include "view/ZphView.h"

namespace {

// The one tools state of the process: the host, the tool value, the current tool manager and the
// menu, status-bar and zoom-window hooks are all kept here and reached through GetToolsState.
ToolsState g_tools;

// The XOR overlay works on the front buffer: the last complete frame is brought there first,
// and brought back when the overlay goes.
void SwapFrontAndBack(CZphView& view)
{
    if (IGLContext* context = view.GetGLContext())
        context->SwapBuffers();
}

}  // namespace

ToolsState& GetToolsState()
{
    return g_tools;
}

// Returns the previous host so a caller can put it back; with null installed ApplyCursor shows no
// cursor and GetView falls back to null.
IToolHost* SetToolHost(IToolHost* host)
{
    IToolHost* previous = g_tools.host;
    g_tools.host = host;
    return previous;
}

IToolHost* GetToolHost()
{
    return g_tools.host;
}

CTool::CTool()
{
    // Every tool subscribes when made, but OnNotification acts only while this tool has an edit
    // open.
    auto& center = orbisk::utils::CNotificationCenter::GetInstance();
    center.AddObserver(kEndEditingTextNotification, this);
    center.AddObserver(kCancelEditingTextNotification, this);
}

CTool::~CTool()
{
    // Whatever a tool subscribed to, it must never be called once gone.
    orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

void CTool::OnNotification(const char* name, void* payload)
{
    // Every live tool receives these notifications, so only the tool that announced an edit may
    // act on the answer.
    if (!m_editingText)
        return;
    const std::string_view notification(name);
    if (notification == kCancelEditingTextNotification) {
        StopEditing();
        return;
    }
    // An end without a payload, or with no view to be found, leaves the edit open until a cancel,
    // a later end or ForgetEditedEntity.
    if (notification != kEndEditingTextNotification || !payload || !GetView())
        return;
    // The end payload is read as the edited CString.
    ApplyEditedText(*static_cast<const CString*>(payload));
}

void CTool::BeginEditText(CText* text, IZphView* view)
{
    if (!text || !view)
        return;
    m_editedText = text;
    const CText::LeaderLayout layout = text->ComputeLeaderPoints(view);
    CTextEditingRecord record;
    record.position = layout.textPoint;
    record.alignment = layout.alignment;
    // A text with a leader is drawn from a model point; one without is marked as pinned to the
    // window.
    record.screenText = !text->HasLeader();
    // An empty text is offered as "Text"; the entity stays empty unless a non-empty answer is
    // applied.
    record.text = text->GetText().IsEmpty() ? CString(L"Text") : text->GetText();
    AnnounceEditing(record, view);
}

void CTool::BeginEditDimensionText(CDimension* dimension, IZphView* view)
{
    if (!dimension || !view)
        return;
    m_editedDimension = dimension;
    CTextEditingRecord record;
    int justification = 0;
    // The justification the dimension reports is not passed on to the editor.
    dimension->GetTextPosition(view, record.position, record.alignment, justification);
    record.aligned = dimension->IsTextAligned();
    record.text = dimension->GetText();
    AnnounceEditing(record, view);
}

void CTool::AnnounceEditing(CTextEditingRecord& record, IZphView* view)
{
    record.view = view;
    orbisk::geometry::CPoint3d window;
    // When the model point cannot be projected, x and y stay 0 and the editor has only the model
    // position.
    if (view->ModelToScreen(record.position, window)) {
        record.x = static_cast<int>(std::lround(window.x));
        record.y = static_cast<int>(std::lround(window.y));
    }
    // The record is a local of the caller, so the posted pointer is not good once this call
    // returns.
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kBeginEditingTextNotification,
                                                                       &record);
    m_editingText = true;
}

void CTool::ApplyEditedText(const CString& text)
{
    CUndoManager* undo = GetUndoManager();
    // An empty answer never clears a text; text and dimension are each changed in an undo
    // operation of their own, the dimension only when its text differs.
    if (m_editedText && !text.IsEmpty()) {
        // Without an undo manager the change is made but not recorded.
        if (undo)
            undo->StartOperation(95, orbisk::utils::TranslateString("Text"), false, false);
        m_editedText->SetText(text);
        if (undo)
            undo->CommitOperation(3, 0, false);
    }
    if (m_editedDimension && text != m_editedDimension->GetText()) {
        if (undo)
            undo->StartOperation(90, L"Edit Dimension", false, false);
        m_editedDimension->SetText(text);
        if (undo)
            undo->CommitOperation(3, 0, false);
    }
    // Whatever was applied, the edit ends and both remembered entities are dropped.
    StopEditing();
}

void CTool::ForgetEditedEntity(const CEntity* entity)
{
    if (!m_editingText)
        return;
    // Null stands for any entity, as when the model is cleared; the edited text and dimension are
    // compared as entities.
    if (!entity || entity == static_cast<const CEntity*>(m_editedText) ||
        entity == static_cast<const CEntity*>(m_editedDimension))
        StopEditing();
}

void CTool::StopEditing()
{
    m_editingText = false;
    m_editedText = nullptr;
    m_editedDimension = nullptr;
}

void CTool::OnLButtonDown(int, int, int, IZphView*) {}
void CTool::OnLButtonUp(int, int, int, IZphView*) {}
void CTool::OnLButtonDblClk(int, int, int, IZphView*) {}
void CTool::OnRButtonDown(int, int, int, IZphView*) {}
void CTool::OnRButtonUp(int, int, int, IZphView*) {}
void CTool::OnRButtonDblClk(int, int, int, IZphView*) {}
void CTool::OnMButtonDown(int, int, int, IZphView*) {}
void CTool::OnMButtonUp(int, int, int, IZphView*) {}
void CTool::OnMButtonDblClk(int, int, int, IZphView*) {}
void CTool::OnMouseMove(int, int, int, IZphView*) {}
void CTool::OnMouseEnter(IZphView*) {}

// Leaving the view redraws the overlay, through the XOR path or by asking for a frame.
void CTool::OnMouseLeave(IZphView* view)
{
    RefreshOverlay(view);
}

bool CTool::OnKeyDown(int, int, int, IZphView*)
{
    return false;
}

bool CTool::OnKeyUp(int, int, int, IZphView*)
{
    return false;
}

bool CTool::OnSetCursor(int, int, IZphView*)
{
    return ApplyCursor();
}

void CTool::OnUserText(const CString&) {}

// The value lives in the shared tools state, so every tool reads the last value any tool set.
void CTool::SetToolValue(double value)
{
    // Window views offer no drawing aid to pass the value on to.
    g_tools.toolValue = value;
}

double CTool::GetToolValue()
{
    return g_tools.toolValue;
}

void CTool::OnCancel(int)
{
    EraseOverlay();
}

void CTool::OnEntityEvent(int, CEntity*) {}
void CTool::OnOperationStart(int, int) {}
void CTool::OnOperationEnd(int) {}
void CTool::OnSelectionChanged(CSelectionSet*, int, CEntity*) {}

void CTool::OnActivate()
{
    // Writing the shared value back gives a subclass overriding SetToolValue the current value as
    // it becomes active.
    SetToolValue(GetToolValue());
}

void CTool::OnDeactivate()
{
    // The value box goes with the tool.
    EraseOverlay();
    if (StatusBar::IsValueBoxVisible())
        ShowValueBox(false);
}

bool CTool::CanBeReplacedBy(CTool*)
{
    return false;
}

void CTool::OnSuspend()
{
    // Whether the box was up is kept so OnResume can restore it as it was.
    m_valueBoxWasShown = StatusBar::IsValueBoxVisible();
    if (m_valueBoxWasShown)
        ShowValueBox(false);
    EraseOverlay();
}

void CTool::OnResume()
{
    ShowValueBox(m_valueBoxWasShown);
    // Only a tool that supports the XOR overlay asks for a redraw on resume.
    if (SupportsXorOverlay())
        RefreshOverlay(nullptr);
}

void CTool::DrawOverlay(IZphView*) {}

void CTool::DrawXorOverlay(IZphView* view)
{
    // The XOR path needs the concrete CZphView for its GL context and projection; any other view
    // gets no XOR overlay.
    auto* zphView = dynamic_cast<CZphView*>(view);
    if (!zphView)
        return;
    // The front buffer shows the last complete frame; the overlay is drawn over it there.
    zphView->MakeCurrent();
    // The overlay lock is held from the swap until the draw buffer is set back to the back buffer.
    SetOverlayLocked(true);
    // Pending GL commands complete before the buffers are swapped.
    glFinish();
    SwapFrontAndBack(*zphView);
    // Depth is tested with LEQUAL but not written, so the overlay shows on surfaces it lies on and
    // the frame's depth buffer is left as it was.
    glDepthMask(GL_FALSE);
    glDrawBuffer(GL_FRONT);
    glDepthFunc(GL_LEQUAL);
    zphView->SetupProjection();
    DrawOverlay(view);
    glFinish();
    // Depth function, depth writes and the draw buffer are put back for normal frames.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_BACK);
    SetOverlayLocked(false);
    // Marks the overlay as present so that EraseOverlay has something to undo.
    m_overlayDrawn = true;
}

void CTool::EraseOverlay()
{
    // Nothing to erase unless DrawXorOverlay, or a subclass through SetOverlayDrawn, marked an
    // overlay.
    if (!m_overlayDrawn)
        return;
    IZphView* view = GetView();
    // If the XOR path no longer applies, for example because frames became fast since drawing, a
    // refresh is asked for instead of a swap.
    if (UseXorOverlay()) {
        if (auto* zphView = dynamic_cast<CZphView*>(view)) {
            glFinish();
            SwapFrontAndBack(*zphView);
        }
    } else {
        RefreshOverlay(view);
    }
    m_overlayDrawn = false;
}

bool CTool::UseXorOverlay()
{
    IZphView* view = GetView();
    // Example: on a slow-frame view, a tool that keeps the base SupportsXorOverlay gets false
    // here, so RefreshOverlay invalidates the view instead.
    return view && view->IsFrameSlow() && SupportsXorOverlay();
}

void CTool::RefreshOverlay(IZphView* view)
{
    if (!view)
        view = GetView();
    if (!view)
        return;
    if (UseXorOverlay())
        DrawXorOverlay(view);
    else
        view->Invalidate(false);
}

bool CTool::OnContextMenu(int, int, int, IZphView*)
{
    return false;
}

void CTool::GetOverlayBounds(orbisk::geometry::CBoundingBox3d& box)
{
    // An empty box, since the base tool draws no overlay.
    box = orbisk::geometry::CBoundingBox3d();
}

CString CTool::GetDescription()
{
    CString text;
    // Without a description of its own a tool is named by its id: an id of 42 gives "42".
    text.Format(L"%d", m_toolId);
    return text;
}

void CTool::SetCursorId(int id)
{
    m_requestedCursorId = id;
    ApplyCursor();
}

bool CTool::ApplyCursor()
{
    // The cursor is loaded again only when the requested id changed; id 0 or no host gives a null
    // cursor.
    if (m_requestedCursorId != m_loadedCursorId) {
        m_cursor = g_tools.host && m_requestedCursorId != 0
                       ? g_tools.host->GetViewerCursor(m_requestedCursorId)
                       : nullptr;
        // The loaded id is recorded even when no cursor came back, so a missing cursor is not
        // asked for on every move.
        m_loadedCursorId = m_requestedCursorId;
    }
    if (!m_cursor || !g_tools.host)
        return false;
    g_tools.host->SetCursor(m_cursor);
    return true;
}

IZphView* CTool::GetView()
{
    // The view the manager set for the last event comes first; before any event the host's current
    // view is used.
    if (m_view)
        return m_view;
    return g_tools.host ? g_tools.host->GetCurrentZphView() : nullptr;
}

CZephyronModel* CTool::GetModel()
{
    // The model is looked for in the view, then in the manager, then as the current model.
    if (IZphView* view = GetView())
        if (CZephyronModel* model = view->GetModel())
            return model;
    if (m_manager && m_manager->GetModel())
        return m_manager->GetModel();
    return GetCurrentZephyronModel();
}

CUndoManager* CTool::GetUndoManager()
{
    CZephyronModel* model = GetModel();
    return model ? model->GetUndoManager() : nullptr;
}

void CTool::SetPromptText(const CString& text)
{
    StatusBar::SetPromptText(text);
}

void CTool::SetValueLabel(const CString& text)
{
    StatusBar::SetValueLabel(text);
}

void CTool::SetValueText(const CString& text)
{
    // The view's own measurement text is cleared before the status-bar value is set.
    if (IZphView* view = GetView())
        view->SetMeasurementText(L"");
    StatusBar::SetValueText(text, false);
}

void CTool::ShowValueBox(bool show)
{
    if (StatusBar::IsValueBoxVisible() == show)
        return;
    StatusBar::ShowValueBox(show);
    // Hiding the box also empties its text.
    if (!show)
        SetValueText(CString());
}

void CTool::ShowTip(int x, int y, const CString& text)
{
    IZphView* view = GetView();
    if (!view)
        return;
    POINT point{x, y};
    // The tooltip is placed in screen coordinates, so the client point is converted first.
    view->ClientToScreen(point);
    view->ShowTooltipAt(point, text, 0);
}
