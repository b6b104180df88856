#pragma once
// What the tools keep for the whole process, in one record: the current tool manager, the tool
// value every tool shares, and the hooks through which the tools reach the application (its
// host, its menus, its status bar, a follower of the zoom window's band). The accessors of
// Tool.h, ToolManager.h, MenuHook.h, StatusBarHook.h and CameraZoomWindowTool.h read and write
// it; only the user-interface thread does.

class CToolManager;
class IToolHost;
namespace ZephyronMenuHelper {
class UI;
}
namespace StatusBar {
class UI;
}
namespace ZoomWindow {
class UI;
}

struct ToolsState {
    CToolManager* currentManager = nullptr;
    // The value a tool typed or measured last.
    double toolValue = 0.0;
    IToolHost* host = nullptr;
    ZephyronMenuHelper::UI* menu = nullptr;
    StatusBar::UI* statusBar = nullptr;
    ZoomWindow::UI* zoomWindow = nullptr;
};

ToolsState& GetToolsState();
