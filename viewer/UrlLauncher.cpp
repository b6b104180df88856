#include "viewer/UrlLauncher.h"

#include <utility>

#include <wx/utils.h>

#include "platform/mfc/WxText.h"

namespace {

UrlLauncher g_urlLauncher;

}  // namespace

bool LaunchUrl(const CString& url)
{
    if (url.IsEmpty() || !g_urlLauncher)
        return false;
    return g_urlLauncher(url);
}

bool OpenWithSystem(const CString& url)
{
    return wxLaunchDefaultBrowser(ToWxString(url.GetString()));
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher)
{
    UrlLauncher previous = std::move(g_urlLauncher);
    g_urlLauncher = std::move(launcher);
    return previous;
}
