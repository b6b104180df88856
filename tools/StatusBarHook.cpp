/*
 * Relays status-bar requests (prompt, refresh, and the value box with its label and text) to the
 * status-bar hook in the shared tools state. With no hook the setters do nothing and the value box
 * counts as hidden.
 */
#include "tools/StatusBarHook.h"

#include "tools/ToolsState.h"

namespace StatusBar {

UI* SetHook(UI* hook)
{
    UI* previous = GetToolsState().statusBar;
    GetToolsState().statusBar = hook;
    return previous;
}

UI* GetHook()
{
    return GetToolsState().statusBar;
}

void Refresh()
{
    if (GetToolsState().statusBar)
        GetToolsState().statusBar->Refresh();
}

void SetPromptText(const CString& text)
{
    if (GetToolsState().statusBar)
        GetToolsState().statusBar->SetPromptText(text);
}

bool IsValueBoxVisible()
{
    // Reporting hidden without a hook makes CTool::ShowValueBox(false) and OnSuspend skip hiding a
    // box that is not there.
    return GetToolsState().statusBar && GetToolsState().statusBar->IsValueBoxVisible();
}

void ShowValueBox(bool show)
{
    if (GetToolsState().statusBar)
        GetToolsState().statusBar->ShowValueBox(show);
}

void SetValueLabel(const CString& text)
{
    if (GetToolsState().statusBar)
        GetToolsState().statusBar->SetValueLabel(text);
}

void SetValueText(const CString& text, bool flag)
{
    if (GetToolsState().statusBar)
        GetToolsState().statusBar->SetValueText(text, flag);
}

}  // namespace StatusBar
