/*
 * Forwards context-menu, accelerator-text and popup-menu requests to the menu hook held in the
 * shared tools state. Without a hook, each call answers false, an empty string or null, so callers
 * need no check of their own.
 */
#include "tools/MenuHook.h"

#include "tools/ToolsState.h"

namespace ZephyronMenuHelper {

UI* SetHook(UI* hook)
{
    UI* previous = GetToolsState().menu;
    GetToolsState().menu = hook;
    return previous;
}

UI* GetHook()
{
    return GetToolsState().menu;
}

bool HandleContextMenu(int flags, int x, int y, IZphView* view)
{
    // False lets CToolManager::OnRButtonDown go on and hand the right-button press to the active
    // tool.
    return GetToolsState().menu && GetToolsState().menu->HandleContextMenu(flags, x, y, view);
}

CString GetAcceleratorText(int acceleratorParameter)
{
    return GetToolsState().menu ? GetToolsState().menu->GetAcceleratorText(acceleratorParameter) : CString();
}

bool ShowPopupMenu(CZephyronMenu* menu, int x, int y, IZphView* owner)
{
    return GetToolsState().menu && GetToolsState().menu->ShowPopupMenu(menu, x, y, owner);
}

CZephyronMenu* CreatePopupMenu()
{
    return GetToolsState().menu ? GetToolsState().menu->CreatePopupMenu() : nullptr;
}

}  // namespace ZephyronMenuHelper
