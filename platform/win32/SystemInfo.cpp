/*
 * Answers Win32 system queries on Linux from the kernel, the process and the C library. The screen
 * size, resolution and system colours come from an installed display object when one is set, and
 * otherwise from fixed values. SetDisplayQueries swaps the object that QueryScreen and GetSysColor
 * consult; until it is called, every screen query gets the headless constants. The buffer-filling
 * calls share CopyOut, which writes a whole string and its null or nothing at all.
 */
#include "platform/win32/SystemInfo.h"

#include "platform/mfc/TextEncoding.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Headless answers, used whenever no display is installed or the installed display declines to
// answer.
constexpr int kHeadlessWidth = 1280;
constexpr int kHeadlessHeight = 1024;
constexpr int kHeadlessDpi = 96;

// Set by the window side at start-up. Zero-initialised, so it is null before any
// start-up code runs.
const IDisplayQueries* g_displayQueries = nullptr;

// Copies text and its null when the buffer holds them; returns the length copied, or
// 0 when it does not fit.
DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size)
{
    // size counts the null, so a 5-character text needs size 6 or more; a null buffer or a smaller
    // size writes nothing and returns 0.
    if (!buffer || text.size() + 1 > size)
        return 0;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

struct ScreenFacts {
    int width = kHeadlessWidth;
    int height = kHeadlessHeight;
    int dpiX = kHeadlessDpi;
    int dpiY = kHeadlessDpi;
};

ScreenFacts QueryScreen()
{
    ScreenFacts facts;
    // GetScreen may have written some fields before failing, so a failure returns fresh defaults
    // rather than that partly written record.
    if (!g_displayQueries || !g_displayQueries->GetScreen(facts.width, facts.height, facts.dpiX, facts.dpiY))
        return ScreenFacts{};
    return facts;
}

}  // namespace

const IDisplayQueries* SetDisplayQueries(const IDisplayQueries* queries)
{
    // The previous display is returned so that a caller can put it back later.
    return std::exchange(g_displayQueries, queries);
}

BOOL GetVersionEx(OSVERSIONINFOEX* info)
{
    if (!info)
        return 0;
    utsname name{};
    // A uname failure returns before the record is touched.
    if (uname(&name) != 0)
        return 0;
    *info = OSVERSIONINFOEX{};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEX);
    info->dwPlatformId = VER_PLATFORM_LINUX;
    unsigned major = 0, minor = 0, patch = 0;
    // Fields that sscanf cannot read stay 0: a release of "6.5.0-generic" gives 6, 5 and 0, and
    // "6.5" also gives 6, 5 and 0.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    const std::wstring release = Utf8ToWide(name.release);
    // At most 127 characters are copied, and the record was zeroed above, so the text always stays
    // null-terminated.
    const size_t length = std::min(release.size(), std::size(info->szCSDVersion) - 1);
    std::wmemcpy(info->szCSDVersion, release.c_str(), length);
    return 1;
}

int GetSystemMetrics(int index)
{
    switch (index) {
        case SM_CXSCREEN:
        // Each call asks the display again; nothing is cached between calls.
        case SM_CXVIRTUALSCREEN: return QueryScreen().width;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: return QueryScreen().height;
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN: return 0;
        case SM_CMONITORS: return 1;
        default: return 0;
    }
}

int GetScreenDeviceCaps(int index)
{
    switch (index) {
        case LOGPIXELSX: return QueryScreen().dpiX;
        case LOGPIXELSY: return QueryScreen().dpiY;
        default: return 0;
    }
}

COLORREF GetSysColor(int index)
{
    COLORREF colour = 0;
    // The display's colour wins; the table below is used only when there is no display or it
    // declines this index.
    if (g_displayQueries && g_displayQueries->GetSysColor(index, colour))
        return colour;
    switch (index) {
        case COLOR_WINDOW: return 0x00FFFFFF;
        case COLOR_WINDOWTEXT: return 0x00000000;
        case COLOR_BTNFACE: return 0x00F0F0F0;
        case COLOR_BTNSHADOW: return 0x00A0A0A0;
        case COLOR_BTNTEXT: return 0x00000000;
        case COLOR_BTNHIGHLIGHT: return 0x00FFFFFF;
        case COLOR_INFOTEXT: return 0x00000000;
        case COLOR_INFOBK: return 0x00E1FFFF;
        default: return 0;
    }
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    // Only the null module is served; any real module handle fails.
    if (module || !buffer || size == 0)
        return 0;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink does not null-terminate and fills the whole buffer when the path may be longer, so
    // a full buffer is treated as failure rather than as a truncated path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return 0;
    std::wstring wide = Utf8ToWide(std::string_view(path, static_cast<size_t>(length)));
    // Truncating to size - 1 leaves room for the null, so CopyOut cannot fail here: with size 10
    // and a 20-character path, 9 characters are written and 9 is returned.
    if (wide.size() >= size)
        wide.resize(size - 1);
    return CopyOut(wide, buffer, size);
}

DWORD GetTempPath(DWORD size, LPWSTR buffer)
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::wstring path = Utf8ToWide(folder && *folder ? folder : "/tmp");
    if (path.back() != L'/')
        path += L'/';
    // For example, with TMPDIR unset the path is "/tmp/" (5 characters), so size 5 returns 6, and
    // size 6 writes the path and returns 5.
    if (path.size() + 1 > size)
        return static_cast<DWORD>(path.size() + 1);
    return CopyOut(path, buffer, size);
}

DWORD GetLastError()
{
    // errno is per thread, so each thread keeps its own last error.
    return static_cast<DWORD>(errno);
}

void SetLastError(DWORD error)
{
    errno = static_cast<int>(error);
}

DWORD FormatMessage(DWORD flags, const void*, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM))
        return 0;
    // strerrordesc_np gives the C library's description of the errno value, or null for a number
    // it does not know; the source, language and arguments are ignored.
    const char* description = strerrordesc_np(static_cast<int>(messageId));
    if (!description)
        return 0;
    return CopyOut(Utf8ToWide(description), buffer, size);
}
