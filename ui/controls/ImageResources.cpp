/*
 * Maps a PNG image resource id to its file "<id>.png". It searches the support files under
 * "images/" when no folder is given, or else takes the file in the folder only if that is a
 * regular file. Other types, and ids of zero or below, give an empty path.
 */
#include "ui/controls/ImageResources.h"

#include "support/LanguageSettings.h"
#include "support/PathUtils.h"

std::wstring FindImageResource(int id, const std::string& resourceType, const std::wstring& folder)
{
    if (resourceType != kImageResourceTypePng || id <= 0)
        return {};
    const std::wstring fileName = std::to_wstring(id) + L".png";
    if (folder.empty())
        return orbisk::utils::FindSupportFile(fileName, L"images/");
    const std::wstring path = orbisk::utils::JoinPath(folder, fileName);
    return orbisk::utils::IsRegularFile(path) ? path : std::wstring();
}
