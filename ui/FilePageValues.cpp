/*
 * Turns a model and the full path of its file into the File page's texts and flags. The size comes
 * from the file system, the folder from the path, and the rest from the model and its component
 * behaviour.
 */
#include "ui/FilePageValues.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "database/ComponentBehavior.h"
#include "model/ZephyronModel.h"
#include "support/StringTable.h"

using orbisk::utils::TranslateString;

// 1536 bytes give "1.50KB" at 1024 bytes to the kilobyte, followed by the exact count 1536.
CString FormatFileSize(uint64_t bytes)
{
    CString text;
    text.Format(TranslateString("%.2lfKB (%I64d Bytes)").GetString(), static_cast<double>(bytes) / 1024.0,
                static_cast<long long>(bytes));
    return text;
}

void ReadFilePageValues(const CZephyronModel* model, const CString& fullPath, CFilePageValues& values)
{
    if (!model) {
        values = CFilePageValues{};
        values.location = TranslateString("(Never saved)");
        return;
    }
    const CString fileName = model->GetPath();
    if (fileName.IsEmpty()) {
        values.location = TranslateString("(Never saved)");
        values.size.Empty();
    } else {
        // The bare name alone would be looked up in whatever folder the process is in.
        const std::wstring path = fullPath.IsEmpty() ? std::wstring(fileName.GetString()) : fullPath.GetString();
        std::error_code error;
        // The error_code overload reports failure instead of throwing, so an unreadable file
        // leaves values.size as it was.
        const uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(path), error);
        if (!error)
            values.size = FormatFileSize(bytes);
        // The folder: the path in front of the file's own name.
        const size_t at = path.rfind(fileName.GetString());
        values.location = CString(std::wstring_view(path).substr(0, at == std::wstring::npos ? 0 : at));
    }
    values.version = model->GetVersion().ToString();
    values.description = model->GetDescription();
    values.redefineThumbnail = model->GetThumbnailFlag();
    const CComponentBehavior* behavior = model->GetComponentBehavior();
    values.cutsOpening = behavior && behavior->CutsOpening();
    // Only an enabled snap counts: kind 2 gives 3, the fourth list entry. No behaviour, or
    // snapping off, gives 0.
    values.glueTo = behavior && behavior->IsSnapEnabled() ? behavior->GetSnapTo() + 1 : 0;
    values.alwaysFaceCamera = behavior && behavior->IsAlwaysFacingCamera();
    values.shadowsFaceSun = behavior && behavior->AreShadowsFacingSun();
}
