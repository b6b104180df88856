/*
 * Opens links through the launcher hook in the shared shell hooks, which SetUrlLauncher swaps,
 * returning the previous one; an empty link or no hook gives false. OpenWithSystem goes straight
 * to the default browser.
 */
#include "viewer/UrlLauncher.h"

#include <utility>

#include <wx/utils.h>

#include "platform/mfc/WxText.h"
#include "viewer/ShellHooks.h"

ShellHooks& GetShellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

bool LaunchUrl(const CString& url)
{
    const UrlLauncher& launcher = GetShellHooks().urlLauncher;
    if (url.IsEmpty() || !launcher)
        return false;
    return launcher(url);
}

bool OpenWithSystem(const CString& url)
{
    return wxLaunchDefaultBrowser(ToWxString(url.GetString()));
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher)
{
    return std::exchange(GetShellHooks().urlLauncher, std::move(launcher));
}
