/*
 * Keeps a stack of tools for one model, with the top as the active tool, and forwards window
 * events, typed text, overlay drawing and model notifications to them. SetTool suspends or
 * replaces the active tool, while PopTool and PopToTool deactivate tools from the top and resume
 * the one beneath. Each change is posted as a tool notification and logged through the current
 * undo manager. Removed tools are moved to m_retired rather than deleted, and are deleted at the
 * start of a later call, so a tool may pop itself from inside its own handler, as the zoom window
 * does on release.
 */
#include "tools/ToolManager.h"

#include <GL/gl.h>
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "database/FaceStyle.h"
#include "database/IZphView.h"
#include "database/UndoManager.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "tools/MenuHook.h"
#include "tools/StatusBarHook.h"
#include "tools/Tool.h"
#include "tools/ToolsState.h"

namespace {

// "CCameraOrbitTool" -> L"CameraOrbitTool": the class name as the log shows it.
std::wstring LogName(const CTool& tool)
{
    const char* raw = typeid(tool).name();
    int status = 0;
    // When demangling fails the raw name is kept; free of a null buffer does nothing.
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : raw;
    std::free(demangled);
    // Only a leading C followed by a capital is stripped, so a class named Circle keeps its name.
    if (name.size() > 1 && name[0] == 'C' && name[1] >= 'A' && name[1] <= 'Z')
        name.erase(0, 1);
    return std::wstring(name.begin(), name.end());
}

bool IsOperationOpen()
{
    // An operation is open when the current undo manager has a current operation; without an undo
    // manager none is.
    CUndoManager* undo = GetCurrentUndoManager();
    return undo && undo->GetCurrentOperation();
}

}  // namespace

CToolManager* GetToolManager()
{
    return GetToolsState().currentManager;
}

void SetCurrentToolManager(CToolManager* manager)
{
    // Listeners receive the new manager's active tool, or null when there is no manager or no
    // active tool.
    GetToolsState().currentManager = manager;
    ToolNotification payload{ToolNotification::kManagerActivated,
                             manager ? manager->GetActiveTool() : nullptr};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kToolNotification, &payload);
}

CToolManager::CToolManager(CZephyronModel* model) : m_model(model) {}

CToolManager::~CToolManager()
{
    // Every tool is retired without a notification and then deleted; the shared current manager is
    // reset so GetToolManager does not return this manager.
    ClearTools(false, nullptr);
    DeleteRetiredTools();
    if (GetToolsState().currentManager == this)
        GetToolsState().currentManager = nullptr;
}

bool CToolManager::SetTool(CTool* tool, int toolId, bool replace)
{
    if (CTool* active = m_activeTool) {
        // An uninterruptible active tool, or a new tool refusing while an undo operation is open,
        // leaves the stack unchanged; the offered tool is retired and deleted later, so the caller
        // must not use it after false.
        if (!active->CanBeInterrupted() || (tool && IsOperationOpen() && tool->RefusesDuringOperation())) {
            Retire(tool);
            return false;
        }
        // Replacing needs both the caller's flag and the active tool's consent; the base
        // CanBeReplacedBy refuses, so by default the active tool is suspended under the new one.
        if (replace && active->CanBeReplacedBy(tool)) {
            active->OnDeactivate();
            Retire(active);
            // The active tool is the top entry, so this pop removes it.
            m_stack.pop_back();
        } else {
            active->OnSuspend();
        }
    }
    StatusBar::Refresh();
    // A null tool is pushed as well, leaving no active tool but an entry that PopTool removes.
    m_stack.push_back(tool);
    m_activeTool = tool;
    if (tool) {
        // Manager and id are set before OnActivate so the tool can use both while activating.
        tool->SetManager(this);
        tool->SetToolId(toolId);
        tool->OnActivate();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return true;
}

bool CToolManager::PopTool()
{
    // Tools retired earlier are deleted first; the one retired now stays alive until a later call,
    // so this may run inside that tool's own handler.
    DeleteRetiredTools();
    StatusBar::Refresh();
    if (m_stack.empty())
        return false;
    // Example: with orbit under a zoom window, the zoom window is popped, deactivated and retired,
    // and orbit is resumed as the active tool.
    m_stack.pop_back();
    if (CTool* active = m_activeTool) {
        active->OnDeactivate();
        Retire(active);
    }
    m_activeTool = m_stack.empty() ? nullptr : m_stack.back();
    if (m_activeTool) {
        m_activeTool->SetManager(this);
        m_activeTool->OnResume();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return true;
}

bool CToolManager::PopToTool(int toolId)
{
    DeleteRetiredTools();
    StatusBar::Refresh();
    if (m_stack.empty())
        return false;
    // Tools above the first one with the id are deactivated and retired; the loop also ends when
    // no active tool is left, and false is returned then.
    while (m_activeTool && m_activeTool->GetToolId() != toolId) {
        m_stack.pop_back();
        m_activeTool->OnDeactivate();
        Retire(m_activeTool);
        m_activeTool = m_stack.empty() ? nullptr : m_stack.back();
    }
    // The tool found is resumed, also when it was already on top.
    if (m_activeTool) {
        m_activeTool->SetManager(this);
        m_activeTool->OnResume();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return m_activeTool != nullptr;
}

void CToolManager::CancelActiveTool(int reason, IZphView* view)
{
    DeleteRetiredTools();
    CTool* tool = m_activeTool;
    if (!tool)
        return;
    // A null view keeps whatever view the tool already has.
    if (view)
        tool->SetView(view);
    tool->OnCancel(reason);
    // Only reason 0, the Escape key, pops, and only if the tool is still active after OnCancel and
    // PopOnCancel asks for it.
    if (reason == 0 && tool == m_activeTool && tool->PopOnCancel())
        PopTool();
}

void CToolManager::ClearTools(bool notify, IZphView* view)
{
    StatusBar::Refresh();
    // The active tool's value text is cleared here; the tool itself is deactivated below as the
    // top stack entry.
    if (m_activeTool) {
        if (view)
            m_activeTool->SetView(view);
        m_activeTool->SetValueText(CString());
        m_activeTool = nullptr;
    }
    while (!m_stack.empty()) {
        CTool* tool = m_stack.back();
        m_stack.pop_back();
        if (!tool)
            continue;
        if (view)
            tool->SetView(view);
        tool->OnDeactivate();
        // The view is dropped before retiring, so a retired tool keeps no view pointer.
        tool->SetView(nullptr);
        Retire(tool);
    }
    // The dispatch count is reset together with the stack.
    m_dispatchDepth = 0;
    if (notify)
        NotifyToolChanged(ToolNotification::kToolsCleared);
}

void CToolManager::ResetTools(CTool* tool, int toolId)
{
    DeleteRetiredTools();
    ClearTools(false, nullptr);
    // Example: ResetTools(orbit, id) leaves a one-entry stack with orbit active; replace is
    // passed, but nothing is active to replace.
    SetTool(tool, toolId, true);
}

void CToolManager::ForgetView(const IZphView* view)
{
    // Retired tools are searched too, since they live until DeleteRetiredTools; a tool that kept
    // the view falls back to the host's current view.
    for (const std::vector<CTool*>* tools : {&m_stack, &m_retired})
        for (CTool* tool : *tools)
            if (tool && tool->KeepsView(view))
                tool->SetView(nullptr);
}

void CToolManager::DeleteRetiredTools()
{
    // Deleting runs each tool's destructor, which removes it from the notification center.
    while (!m_retired.empty()) {
        CTool* tool = m_retired.back();
        m_retired.pop_back();
        delete tool;
    }
}

// Takes the manager as an argument and answers false for a null manager or one with no active
// tool.
bool CToolManager::IsToolActive(const CToolManager* manager, int toolId)
{
    return manager && manager->m_activeTool && manager->m_activeTool->GetToolId() == toolId;
}

int CToolManager::GetActiveToolId(const CToolManager* manager)
{
    // 0 when there is no manager or no active tool.
    return manager && manager->m_activeTool ? manager->m_activeTool->GetToolId() : 0;
}

bool CToolManager::HasToolOnStack(int toolId) const
{
    for (CTool* tool : m_stack)
        if (tool && tool->GetToolId() == toolId)
            return true;
    return false;
}

void CToolManager::NotifyToolChanged(int code)
{
    ToolNotification payload{code, m_activeTool};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kToolNotification, &payload);
    CUndoManager* undo = GetCurrentUndoManager();
    // A line such as Tool(CameraOrbitTool) is logged only when there is both an undo manager and
    // an active tool.
    if (undo && m_activeTool) {
        const std::wstring line = L"Tool(" + LogName(*m_activeTool) + L")\n";
        undo->LogMessage(line.c_str());
    }
}

CTool* CToolManager::PrepareEvent(IZphView* view)
{
    // Every event first deletes retired tools; a null view or no active tool forwards nothing,
    // otherwise the event's view becomes the tool's view.
    DeleteRetiredTools();
    if (!m_activeTool || !view)
        return nullptr;
    m_activeTool->SetView(view);
    return m_activeTool;
}

void CToolManager::OnLButtonDown(int flags, int x, int y, IZphView* view)
{
    // The press is recorded even with no active tool, so the release that follows is forwarded.
    m_buttonDownSeen = true;
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnLButtonDown(flags, x, y, view);
    }
}

void CToolManager::OnLButtonUp(int flags, int x, int y, IZphView* view)
{
    DeleteRetiredTools();
    // A button that went down outside the window is not ours to release.
    const bool seen = m_buttonDownSeen;
    m_buttonDownSeen = false;
    if (!seen)
        return;
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnLButtonUp(flags, x, y, view);
    }
}

void CToolManager::OnLButtonDblClk(int flags, int x, int y, IZphView* view)
{
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnLButtonDblClk(flags, x, y, view);
    }
}

void CToolManager::OnRButtonDown(int flags, int x, int y, IZphView* view)
{
    DeleteRetiredTools();
    // The active tool's OnContextMenu is asked first, then the menu hook; if either handles it,
    // the press goes no further.
    if (ShowContextMenu(flags, x, y, view))
        return;
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnRButtonDown(flags, x, y, view);
    }
}

void CToolManager::OnRButtonUp(int flags, int x, int y, IZphView* view)
{
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnRButtonUp(flags, x, y, view);
    }
}

void CToolManager::OnRButtonDblClk(int flags, int x, int y, IZphView* view)
{
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnRButtonDblClk(flags, x, y, view);
    }
}

void CToolManager::OnMButtonDown(int flags, int x, int y, IZphView* view)
{
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnMButtonDown(flags, x, y, view);
    }
}

void CToolManager::OnMButtonUp(int flags, int x, int y, IZphView* view)
{
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnMButtonUp(flags, x, y, view);
    }
}

void CToolManager::OnMouseMove(int flags, int x, int y, IZphView* view)
{
    // A left button that went down outside the window is not reported as held.
    if (!m_buttonDownSeen)
        flags &= ~CTool::kLeftButton;
    // Example: flags 0x01 on a move after a press outside the window arrive as 0, so the zoom
    // window, which checks kLeftButton, does not drag.
    if (CTool* tool = PrepareEvent(view)) {
        tool->SetLastEventFlags(flags);
        tool->OnMouseMove(flags, x, y, view);
    }
}

void CToolManager::OnMouseEnter(IZphView* view)
{
    if (CTool* tool = PrepareEvent(view))
        tool->OnMouseEnter(view);
}

void CToolManager::OnMouseLeave(IZphView* view)
{
    if (CTool* tool = PrepareEvent(view))
        tool->OnMouseLeave(view);
}

bool CToolManager::OnKeyDown(int key, int repeat, int keyFlags, IZphView* view)
{
    CTool* tool = PrepareEvent(view);
    return tool && tool->OnKeyDown(key, repeat, keyFlags, view);
}

bool CToolManager::OnKeyUp(int key, int repeat, int keyFlags, IZphView* view)
{
    DeleteRetiredTools();
    // The Apps key opens the context menu at the mouse, converted from screen to client
    // coordinates; if no menu is shown, the release goes to the tool.
    if (key == CTool::kKeyApps && view) {
        POINT point{0, 0};
        IToolHost* host = GetToolHost();
        if (host && host->GetCursorPos(point)) {
            view->ScreenToClient(point);
            if (ShowContextMenu(keyFlags, point.x, point.y, view))
                return true;
        }
    }
    CTool* tool = PrepareEvent(view);
    return tool && tool->OnKeyUp(key, repeat, keyFlags, view);
}

void CToolManager::OnUserText(const CString& text, IZphView* view)
{
    DeleteRetiredTools();
    // Text typed into the measurements box goes to the active tool only; with none it is dropped.
    if (!m_activeTool)
        return;
    if (view)
        m_activeTool->SetView(view);
    m_activeTool->OnUserText(text);
}

void CToolManager::OnReturn(IZphView* view)
{
    DeleteRetiredTools();
    if (!m_activeTool)
        return;
    if (view)
        m_activeTool->SetView(view);
    m_activeTool->OnReturn();
}

bool CToolManager::OnSetCursor(int hitTest, int message, IZphView* view)
{
    return m_activeTool && m_activeTool->OnSetCursor(hitTest, message, view);
}

bool CToolManager::GetActiveToolFeatures(unsigned& features)
{
    if (!m_activeTool)
        return false;
    // The detail level becomes the feature bits the view keeps on; the base tool answers 3.
    features = static_cast<unsigned>(m_activeTool->GetDetailLevel());
    return true;
}

void CToolManager::DrawToolOverlay(IZphView* view)
{
    // Nothing is drawn without an active tool, for a view that suppresses tool drawing, or in
    // item-buffer drawing unless the tool asks for it.
    if (!m_activeTool || !view || view->SuppressesToolDrawing())
        return;
    if (view->GetDrawingMode() == DrawingMode::kItemBuffer && !m_activeTool->DrawsOverlayInMode1())
        return;
    CRenderingOptions* options = RenderingOptionsOf(view);
    // Unless back edges are shown with plain edges, the overlay is drawn once, in state 0.
    if (!options || !options->GetBackEdges() || !options->DrawsPlainEdgesWithFaces()) {
        view->SetToolOverlayState(0);
        m_activeTool->DrawOverlay(view);
        return;
    }
    // Back edges: the overlay is drawn over the model, then once more dashed where the model
    // hides it. The display settings are changed only for the passes, so nothing is recorded
    // or announced.
    CSuspendUndo noUndo;
    orbisk::utils::CNotificationSuspender quiet;
    // Edge display and rendering mode are saved so they can be put back after the passes.
    const int32_t edgeDisplay = options->GetEdgeDisplay();
    const int32_t renderingMode = options->GetRenderingMode();
    // The first pass, state 1, draws with edge display 0.
    options->SetEdgeDisplay(0);
    view->SetToolOverlayState(1);
    m_activeTool->DrawOverlay(view);
    options->SetEdgeDisplay(edgeDisplay);

    // The remaining passes draw in wireframe, the dashed one without lighting.
    options->SetRenderingMode(FaceStyle::kWireframe);
    view->SetLighting(false);
    {
        // The hidden part of the overlay: blended, through the depth test, writing no depth.
        view->EndPrimitive();
        const CGLStateScope hidden(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // State 2 draws the whole overlay dashed with blending and depth writes off; state 4 then
        // draws it again over that.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        view->SetLineWidth(1.0);
        view->SetLineStipple(0x0F0F);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        view->SetToolOverlayState(2);
        m_activeTool->DrawOverlay(view);
        // The stipple is cleared and the primitive ended while this pass's GL state is still in
        // force.
        view->SetLineStipple(0);
        view->EndPrimitive();
    }
    // Lighting returns for the last pass.
    view->SetLighting(true);
    view->SetToolOverlayState(4);
    m_activeTool->DrawOverlay(view);

    // The rendering mode is restored last, and the view's overlay state is set back to 0.
    options->SetRenderingMode(renderingMode);
    view->SetToolOverlayState(0);
}

void CToolManager::DrawXorOverlay(IZphView* view)
{
    // Without an active tool the request is dropped.
    if (m_activeTool)
        m_activeTool->DrawXorOverlay(view);
}

bool CToolManager::UseXorOverlay()
{
    return m_activeTool && m_activeTool->UseXorOverlay();
}

bool CToolManager::ShowContextMenu(int flags, int x, int y, IZphView* view)
{
    if (m_activeTool && m_activeTool->OnContextMenu(flags, x, y, view))
        return true;
    return ZephyronMenuHelper::HandleContextMenu(flags, x, y, view);
}

template <class Call>
void CToolManager::ForEachStackedTool(Call call)
{
    // Counts nested dispatches, which ClearTools resets; the size is read on every step, so a tool
    // pushed during the loop is told as well.
    ++m_dispatchDepth;
    // By index: a tool may push or pop tools while it is told.
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (CTool* tool = m_stack[i])
            call(tool);
    --m_dispatchDepth;
}

void CToolManager::OnOperationStart(int value, int typeCode)
{
    ForEachStackedTool([&](CTool* tool) { tool->OnOperationStart(value, typeCode); });
}

// Only the result kind is passed on to the tools.
void CToolManager::OnOperationEnd(int resultKind, int, uint32_t)
{
    ForEachStackedTool([&](CTool* tool) { tool->OnOperationEnd(resultKind); });
}

void CToolManager::OnEntityChanged(CEntity* entity)
{
    // Entity event 1 is a change, 2 an erase and 5 a model clear, as these callers pass them.
    ForEachStackedTool([&](CTool* tool) { tool->OnEntityEvent(1, entity); });
}

void CToolManager::OnEntityErased(CEntity* entity)
{
    ForEachStackedTool([&](CTool* tool) {
        // The edit is forgotten before the tool hears of the erase, so a late answer from the
        // editor cannot reach the erased entity.
        tool->ForgetEditedEntity(entity);
        tool->OnEntityEvent(2, entity);
    });
}

void CToolManager::OnModelCleared(IModelContext*)
{
    ForEachStackedTool([&](CTool* tool) {
        // Null makes each tool drop whatever it is editing.
        tool->ForgetEditedEntity(nullptr);
        tool->OnEntityEvent(5, nullptr);
    });
}

void CToolManager::OnOperationReset(int, int, uint32_t)
{
    // A reset only hides the active tool's value box, which also empties its text; stacked tools
    // are not told.
    if (m_activeTool)
        m_activeTool->ShowValueBox(false);
}

void CToolManager::OnSelectionChanged(CSelectionSet* selection, int kind, CEntity* entity)
{
    ForEachStackedTool([&](CTool* tool) { tool->OnSelectionChanged(selection, kind, entity); });
}
