#include "ui/controls/UrlLauncher.h"

#include <utility>

#include <wx/utils.h>

#include "platform/mfc/WxText.h"

namespace {

UrlLauncher g_urlLauncher;

}  // namespace

bool LaunchUrl(const CString& url)
{
    if (url.IsEmpty())
        return false;
    if (g_urlLauncher)
        return g_urlLauncher(url);
    return wxLaunchDefaultBrowser(ToWxString(url.GetString()));
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher)
{
    UrlLauncher previous = std::move(g_urlLauncher);
    g_urlLauncher = std::move(launcher);
    return previous;
}
