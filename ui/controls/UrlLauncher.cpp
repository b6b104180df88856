#include "ui/controls/UrlLauncher.h"

#include <utility>

#include <wx/utils.h>

#include "platform/mfc/WxText.h"

namespace {

// The application installs the system's launcher; a test one that records what would open.
UrlLauncher& InstalledLauncher()
{
    static UrlLauncher launcher;
    return launcher;
}

}  // namespace

bool LaunchUrl(const CString& url)
{
    const UrlLauncher& launcher = InstalledLauncher();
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
    return std::exchange(InstalledLauncher(), std::move(launcher));
}
