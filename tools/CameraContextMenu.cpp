/*
 * Builds the camera tools' context menu as a list of items, runs the command of a chosen item and
 * gives each command a function with no arguments to call it. ShowCameraContextMenu ties these
 * together: it checks the profile switch, creates a popup through the menu helper and adds each
 * built item, either as a separator or as a translated entry carrying the callback from
 * GetCameraMenuCallback. The command ids appear in three places that must agree: the item list,
 * the command switch and the callback switch. The Pan item uses CCameraDollyTool's id and Look
 * Around uses CCameraPanTool's, so each switch case has to pair with the matching Select function.
 */
#include "tools/CameraContextMenu.h"

#include <memory>

#include "components/Component.h"
#include "database/CurrentModel.h"
#include "database/IZphView.h"
#include "model/ZephyronModel.h"
#include "support/StringTable.h"
#include "tools/CameraDollyTool.h"
#include "tools/CameraEyeHeightTool.h"
#include "tools/CameraOrbitTool.h"
#include "tools/CameraWalkTool.h"
#include "tools/CameraZoomTool.h"
#include "tools/CameraZoomWindowTool.h"
#include "tools/MenuHook.h"
#include "tools/ToolManager.h"
#include "view/ViewProfile.h"

namespace {

// Leaves the tool stack untouched unless the active tool is a camera tool, so Exit does nothing
// while some other tool is on top.
void ExitCameraTool()
{
    CToolManager* manager = GetToolManager();
    if (manager && dynamic_cast<CCameraTool*>(manager->GetActiveTool()))
        manager->PopTool();
}

// Returns without zooming when there is no model, no root component, no tool host or no current
// view.
void ZoomToModelExtents()
{
    auto* model = GetCurrentZephyronModel();
    IToolHost* host = GetToolHost();
    IZphView* view = host ? host->GetCurrentZphView() : nullptr;
    if (!model || !model->GetRoot() || !view)
        return;
    // The unique_ptr deletes the iterator after ZoomExtents has gone through it.
    std::unique_ptr<IEntityIterator> entities(model->GetRoot()->CreateIterator());
    view->ZoomExtents(entities.get());
}

}  // namespace

std::vector<CameraMenuItem> BuildCameraContextMenu()
{
    const CToolManager* manager = GetToolManager();
    // Ticks are worked out once, when the menu is built, so they show the tool that is active at
    // that moment.
    const auto tick = [manager](int id) {
        return CToolManager::IsToolActive(manager, id) ? CameraMenuItem::kTicked : 0;
    };
    // A separator is an item with an empty label and command id 0, because IsSeparator tests only
    // the id. Exit and Zoom Extents carry no tick because they are not tools.
    return {
        {"E&xit", kCameraMenuExit, 0},
        {"", 0, 0},
        {"&Orbit", CCameraOrbitTool::kToolId, tick(CCameraOrbitTool::kToolId)},
        {"&Pan", CCameraDollyTool::kToolId, tick(CCameraDollyTool::kToolId)},
        {"&Look Around", CCameraPanTool::kToolId, tick(CCameraPanTool::kToolId)},
        {"W&alk", CCameraWalkTool::kToolId, tick(CCameraWalkTool::kToolId)},
        {"&Zoom", CCameraZoomTool::kToolId, tick(CCameraZoomTool::kToolId)},
        {"", 0, 0},
        {"Zoom &Window", CCameraZoomWindowTool::kToolId, tick(CCameraZoomWindowTool::kToolId)},
        {"Zoom &Extents", kCameraMenuZoomExtents, 0},
    };
}

// Returns true for every id in the menu, even when the action turns out to be a no-op, such as
// Exit while no camera tool is active.
bool RunCameraMenuCommand(int commandId)
{
    switch (commandId) {
        case kCameraMenuExit: ExitCameraTool(); return true;
        case CCameraOrbitTool::kToolId: SelectOrbitTool(); return true;
        case CCameraDollyTool::kToolId: SelectPanTool(); return true;
        case CCameraPanTool::kToolId: SelectLookAroundTool(); return true;
        case CCameraWalkTool::kToolId: SelectWalkTool(); return true;
        case CCameraZoomTool::kToolId: SelectZoomTool(); return true;
        case CCameraZoomWindowTool::kToolId: SelectZoomWindowTool(); return true;
        case kCameraMenuZoomExtents: ZoomToModelExtents(); return true;
        default: return false;
    }
}

namespace {

// Menu items call plain functions: one per command of the menu.
template <int CommandId>
void RunItem()
{
    // A menu item stores a plain function pointer, so each command id gets its own instantiation
    // that passes the id on.
    RunCameraMenuCommand(CommandId);
}

}  // namespace

// Returns nullptr for an id outside the menu. ShowCameraContextMenu never asks for id 0, because
// separators are skipped before this is called.
void (*GetCameraMenuCallback(int commandId))()
{
    switch (commandId) {
        case kCameraMenuExit: return &RunItem<kCameraMenuExit>;
        case CCameraOrbitTool::kToolId: return &RunItem<CCameraOrbitTool::kToolId>;
        case CCameraDollyTool::kToolId: return &RunItem<CCameraDollyTool::kToolId>;
        case CCameraPanTool::kToolId: return &RunItem<CCameraPanTool::kToolId>;
        case CCameraWalkTool::kToolId: return &RunItem<CCameraWalkTool::kToolId>;
        case CCameraZoomTool::kToolId: return &RunItem<CCameraZoomTool::kToolId>;
        case CCameraZoomWindowTool::kToolId: return &RunItem<CCameraZoomWindowTool::kToolId>;
        case kCameraMenuZoomExtents: return &RunItem<kCameraMenuZoomExtents>;
        default: return nullptr;
    }
}

bool ShowCameraContextMenu(int x, int y, IZphView* view)
{
    // When the profile turns the menu off, false tells the caller that no menu was shown.
    if (!IsCameraContextMenuEnabled())
        return false;
    // The menu is owned here and destroyed when this function returns, after ShowPopupMenu.
    std::unique_ptr<CZephyronMenu> menu(ZephyronMenuHelper::CreatePopupMenu());
    if (!menu)
        return false;
    for (const CameraMenuItem& item : BuildCameraContextMenu()) {
        if (item.IsSeparator()) {
            menu->AddSeparator();
            continue;
        }
        // Labels are stored untranslated and translated each time the menu is shown.
        const CString label = orbisk::utils::TranslateString(item.label);
        menu->AddMenuItem(label.GetString(), GetCameraMenuCallback(item.commandId), item.flags,
                          item.commandId);
    }
    return ZephyronMenuHelper::ShowPopupMenu(menu.get(), x, y, view);
}

bool IsCameraContextMenuEnabled()
{
    // A missing setting reads as 1, so the menu is on by default, and any nonzero value also
    // counts as on.
    return ReadViewProfileInt(L"Tools", L"CameraContextMenu", 1) != 0;
}
