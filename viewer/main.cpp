// The viewer program: zephyron-viewer [MODEL.zph] [-lang CULTURE] [-slideshow]
#include "platform/mfc/WinApp.h"
#include "viewer/ViewerApp.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Debian's wxWidgets draws its GL canvas through GLX only.
    setenv("GDK_BACKEND", "x11", 0);
    // The one application object (AfxGetApp), for the whole run of the framework's loop.
    CViewerApp app;
    return AfxWinMain(argc, argv);
}
