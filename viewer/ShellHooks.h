#pragma once
// The hooks through which the shell reaches the desktop, in one record: what opens links, what
// asks for a model file to open, what runs the print dialog, and whose device context the
// graphics-card page lists pixel formats from. Each is installed through its setter
// (UrlLauncher.h, OpenFileChooser.h, ViewerPrinting.h, ui/GraphicsCardPP.h), which answers the
// one installed before; the application installs them all (AppServices.h), a test the one it
// answers itself. Empty: none, and nothing is opened, asked or listed.

#include "ui/GraphicsCardPP.h"
#include "viewer/OpenFileChooser.h"
#include "viewer/UrlLauncher.h"
#include "viewer/ViewerPrinting.h"

struct ShellHooks {
    UrlLauncher urlLauncher;
    OpenFileChooser openFileChooser;
    PrintDialogRunner printDialogRunner;
    CGraphicsCardPP::DeviceContextSource deviceContextSource;
};

// Made on first use.
ShellHooks& GetShellHooks();
