#pragma once
// The hooks through which the shell reaches the desktop, in one record: what asks for a model
// file to open and what runs the print dialog. Each is installed through its setter
// (OpenFileChooser.h, ViewerPrinting.h), which answers the one installed before; the
// application installs them (AppServices.h), a test the one it answers itself. Empty: none,
// and nothing is asked. The floors below keep their own (links in ui/controls/UrlLauncher.h,
// the graphics-card page's device context in ui/GraphicsCardPP.h).

#include "viewer/OpenFileChooser.h"
#include "viewer/ViewerPrinting.h"

struct ShellHooks {
    OpenFileChooser openFileChooser;
    PrintDialogRunner printDialogRunner;
};

// Made on first use.
ShellHooks& GetShellHooks();
