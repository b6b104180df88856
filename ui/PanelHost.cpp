/*
 * Finds the panel host by casting the running application; dynamic_cast gives null when the
 * application is not one.
 */
#include "ui/PanelHost.h"

#include "platform/mfc/WinApp.h"

IPanelHost* GetPanelHost()
{
    return dynamic_cast<IPanelHost*>(AfxGetApp());
}
