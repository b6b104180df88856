/*
 * Stores and restores an AUI manager's bar layout through the application profile. Saving writes
 * the manager's perspective string under the fixed entry of the caller's section. Loading reads
 * that string back and applies it with an immediate update.
 */
#include "ui/controls/BarState.h"

#include <wx/aui/framemanager.h>

#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"

namespace {

constexpr wchar_t kPerspectiveEntry[] = L"Perspective";

}  // namespace

bool SaveBarState(const wxAuiManager& manager, const wchar_t* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    const std::wstring perspective = FromWxString(const_cast<wxAuiManager&>(manager).SavePerspective());
    return app->WriteProfileString(profileName, kPerspectiveEntry, perspective.c_str());
}

bool LoadBarState(wxAuiManager& manager, const wchar_t* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    const CString perspective = app->GetProfileString(profileName, kPerspectiveEntry, L"");
    // An empty string means nothing was ever stored, so the manager keeps the layout it has.
    if (perspective.IsEmpty())
        return false;
    return manager.LoadPerspective(ToWxString(perspective.GetString()), true);
}
