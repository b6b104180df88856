/*
 * Implements the viewer's cursor cache over CBaseCursors. Standard system ids give the system's
 * shared cursors. Image files added at run time become cursors and are registered in the table.
 * PNG records of the table are built from a file named after the record, looked for in the cache's
 * own folder when one was given, else among the program's support files under "cursors/".
 */
#include "viewer/ViewerCursors.h"

#include <utility>

#include "image/CWinBmp.h"
#include "platform/mfc/TextEncoding.h"
#include "platform/win32/Cursor.h"
#include "support/LanguageSettings.h"
#include "support/PathUtils.h"

namespace {

// The image kind that the last four characters of a path name.
std::string GetImageKindFromPath(const std::wstring& path)
{
    // Too short to hold an ending. The match is case-sensitive: "arrow.png" gives "PNG", but
    // "ARROW.PNG" gives an empty kind.
    if (path.size() < 4)
        return {};
    const std::wstring ending = path.substr(path.size() - 4);
    if (ending == L".jpg")
        return "JPEG";
    if (ending == L".png")
        return "PNG";
    if (ending == L".bmp")
        return "BMP";
    if (ending == L".tif")
        return "TIF";
    return {};
}

}  // namespace

CViewerCursors::CViewerCursors(std::wstring resourceFolder) : m_resourceFolder(std::move(resourceFolder)) {}

CViewerCursors& CViewerCursors::GetInstance()
{
    // Made with the default empty folder, so the process-wide cache takes its images from the
    // support files.
    static CViewerCursors cursors;
    return cursors;
}

int CViewerCursors::AddCursorFromFile(const std::wstring& path, int hotSpotX, int hotSpotY)
{
    HCURSOR cursor = orbisk::bmputils::CreateCursorFromFile(path, hotSpotX, hotSpotY);
    // A file that does not become a cursor registers nothing and gives 0.
    if (!cursor)
        return 0;
    CursorRecord record;
    record.hotSpotX = hotSpotX;
    record.hotSpotY = hotSpotY;
    record.cursor = cursor;
    record.name = WideToAnsi(path);
    record.resourceType = GetImageKindFromPath(path);
    // The record keeps the whole path as its name and the caller's hot spot; the result is
    // whatever RegisterCursor returns for it.
    return RegisterCursor(std::move(record));
}

HCURSOR CViewerCursors::GetSystemCursor(int id)
{
    switch (id) {
        case IDC_ARROW:
        case IDC_WAIT:
        case IDC_CROSS:
        case IDC_UPARROW:
        case IDC_SIZE:
        case IDC_ICON:
        case IDC_SIZENWSE:
        case IDC_SIZENESW:
        case IDC_SIZEWE:
        case IDC_SIZENS:
        case IDC_SIZEALL:
        case IDC_NO:
        case IDC_APPSTARTING:
        // Only these standard ids load a shared system cursor. Any other id, including those of
        // the application's table, gives null here.
        case IDC_HELP: return LoadCursor(nullptr, id);
        default: return nullptr;
    }
}

HCURSOR CViewerCursors::GetDefaultCursor()
{
    return LoadCursor(nullptr, IDC_ARROW);
}

HCURSOR CViewerCursors::CreateCursor(int id, const std::string& resourceType, int hotSpotX, int hotSpotY)
{
    // Only PNG records are built; any other type gives null before the table is searched.
    if (resourceType != kImageResourceTypePng)
        return nullptr;
    const CursorRecord* record = FindTableRecord(id);
    if (!record)
        return nullptr;
    const std::wstring image = FindCursorImage(*record);
    // The hot spot comes from the caller, not from the record.
    return image.empty() ? nullptr : orbisk::bmputils::CreateCursorFromFile(image, hotSpotX, hotSpotY);
}

std::wstring CViewerCursors::FindCursorImage(const CursorRecord& record) const
{
    // A record named "cursor_Turn" looks for "cursor_Turn.png".
    const std::wstring fileName = AnsiToWide(record.name) + L".png";
    if (m_resourceFolder.empty())
        return orbisk::utils::FindSupportFile(fileName, L"cursors/");
    const std::wstring path = orbisk::utils::JoinPath(m_resourceFolder, fileName);
    // When a folder was given, the support files are not tried. A missing file gives an empty
    // path, so CreateCursor returns null.
    return orbisk::utils::IsRegularFile(path) ? path : std::wstring();
}
