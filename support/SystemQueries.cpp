/*
 * Answers platform queries through the Win32-style layer. The version record becomes an OS code
 * and a name; screen geometry and colours come from system metrics; folders come from the module
 * path and the registry; numbers, times, random values, error texts and trace output come from the
 * C runtime. GetScreenSize, GetMonitorCount and GetScreenRect each call GetOSVersion, so each call
 * reads the version record again and picks between primary-screen and virtual-screen metrics. The
 * trace stream is the only state kept between calls: SetDebugTraceStream sets it and DebugTrace
 * reads it.
 */
#include "support/SystemQueries.h"

#include "platform/win32/Registry.h"
#include "support/PathUtils.h"
#include "support/StringUtils.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>
#include <wchar.h>

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <utility>

namespace orbisk::utils {

namespace {

// Each formatted part is cut to 63 characters before it is appended, so a service-pack string of
// any length adds at most 63 characters to the name.
constexpr size_t kVersionPartLength = 63;  // the appended parts fill 64-character buffers
constexpr size_t kTraceBufferSize = 2048;
constexpr const wchar_t* kInstallLocationKey = L"Software\\Quenta\\Quenta Zephyron 8\\InstallLocation";

// Null until SetDebugTraceStream sets it, so by default DebugTrace writes nothing; this file never
// closes the stream.
std::FILE* traceStream = nullptr;

// The part is formatted into a temporary so the cut applies only to it, not to the name already in
// `text`.
void AppendVersionPart(std::wstring& text, const wchar_t* format, auto... arguments)
{
    std::wstring part;
    Format(part, format, arguments...);
    text += part.substr(0, kVersionPartLength);
}

// Only major version 4 counts as a 9x version. A minor version other than 0, 10 or 90 leaves the
// text unchanged and gives code 0.
int DescribeWindows9x(const OSVERSIONINFOEX& info, std::wstring& text)
{
    if (info.dwMajorVersion != 4)
        return kOSUnknown;
    // The second character of the service-pack string picks the edition, so " C" on 95 adds "OSR2
    // " and " A" on 98 adds "SE ". Index 1 is read only when index 0 is not null, so an empty
    // string yields no letter.
    const wchar_t servicePackLetter = info.szCSDVersion[0] ? info.szCSDVersion[1] : L'\0';
    switch (info.dwMinorVersion) {
        case 0:
            text = L"Microsoft Windows 95 ";
            if (servicePackLetter == L'C')
                text += L"OSR2 ";
            return kOSWin95;
        case 10:
            text = L"Microsoft Windows 98 ";
            if (servicePackLetter == L'A')
                text += L"SE ";
            return kOSWin98;
        case 90: text = L"Microsoft Windows Me "; return kOSWinMe;
        default: return kOSUnknown;
    }
}

int DescribeWindowsNT(const OSVERSIONINFOEX& info, std::wstring& text)
{
    // Only the low 16 bits of the build field are shown: 0x00010A28 gives 2600.
    const int build = static_cast<int>(info.dwBuildNumber & 0xFFFF);
    if (info.dwMajorVersion <= 4) {
        text = L"Windows NT ";
        AppendVersionPart(text, L"version %d.%d %s (Build %d)", static_cast<int>(info.dwMajorVersion),
                          static_cast<int>(info.dwMinorVersion), info.szCSDVersion, build);
        return kOSWinNT4;
    }
    // An NT version above 4 that matches none of the branches keeps the caller's text and code 0,
    // but still gets the build part appended.
    int code = kOSUnknown;
    if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) {
        text = L"Windows 2000 ";
        code = kOSWin2000;
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) {
        text = L"Windows XP ";
        code = kOSWinXP;
    } else if (info.dwMajorVersion == 6) {
        text = L"Windows Vista ";
        code = kOSWinVista;
    }
    AppendVersionPart(text, L"%s (Build %d)", info.szCSDVersion, build);
    return code;
}

// The user's numeric locale from the environment, or "C" when it cannot be had; used
// through the *_l functions, so the process locale never changes.
class UserNumericLocale {
public:
    // If no locale can be made from the environment, "C" is tried. If that also fails, Get returns
    // null, and each caller handles null in its own way.
    UserNumericLocale()
    {
        m_locale = newlocale(LC_NUMERIC_MASK, "", locale_t{});
        if (!m_locale)
            m_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    }
    ~UserNumericLocale()
    {
        if (m_locale)
            freelocale(m_locale);
    }
    UserNumericLocale(const UserNumericLocale&) = delete;
    UserNumericLocale& operator=(const UserNumericLocale&) = delete;

    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

// Skips only spaces and tabs, the blanks ParseLocaleDouble allows around a number; `text` must
// point into a null-terminated string.
const wchar_t* SkipBlanks(const wchar_t* text)
{
    while (*text == L' ' || *text == L'\t')
        ++text;
    return text;
}

// rand() spans 0..RAND_MAX; scaled to 0..1 inclusive.
double RandomFraction()
{
    return static_cast<double>(std::rand()) / RAND_MAX;
}

}  // namespace

int DescribeOSVersion(const OSVERSIONINFOEX& info, std::wstring& text)
{
    switch (info.dwPlatformId) {
        case VER_PLATFORM_WIN32s: text = L"Microsoft Win32s "; return kOSUnknown;
        case VER_PLATFORM_WIN32_WINDOWS: return DescribeWindows9x(info, text);
        case VER_PLATFORM_WIN32_NT: return DescribeWindowsNT(info, text);
        default: return kOSUnknown;
    }
}

int GetOSVersionText(std::wstring& text)
{
    OSVERSIONINFOEX info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionEx(&info))
        return kOSUnknown;
    return DescribeOSVersion(info, text);
}

int GetOSVersion()
{
    std::wstring ignored;
    return GetOSVersionText(ignored);
}

void GetScreenSize(int& width, int& height)
{
    const bool primaryOnly = GetOSVersion() == kOSWinNT4;
    width = GetSystemMetrics(primaryOnly ? SM_CXSCREEN : SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(primaryOnly ? SM_CYSCREEN : SM_CYVIRTUALSCREEN);
}

int GetMonitorCount()
{
    return GetOSVersion() == kOSWinNT4 ? 1 : GetSystemMetrics(SM_CMONITORS);
}

void GetScreenRect(ScreenRect& rect)
{
    if (GetOSVersion() == kOSWinNT4) {
        // On NT 4 the rectangle starts at the origin. Elsewhere the virtual screen's left and top
        // can be negative when a monitor lies left of or above the primary one.
        rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return;
    }
    rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

int GetScreenDpi()
{
    // Integer mean, rounded down: 96 and 120 give 108; 96 and 97 give 96.
    return (GetScreenDeviceCaps(LOGPIXELSX) + GetScreenDeviceCaps(LOGPIXELSY)) / 2;
}

CColor GetDefaultWindowColor()
{
    CColor color(GetSysColor(COLOR_WINDOW));
    // Alpha is forced to 255, so the colour is opaque whatever the constructor set.
    color.SetAlpha(255);
    return color;
}

CColor GetDefaultWindowTextColor()
{
    CColor color(GetSysColor(COLOR_WINDOWTEXT));
    color.SetAlpha(255);
    return color;
}

std::wstring GetModuleFolder()
{
    wchar_t path[4096];
    // A zero return means failure and gives an empty folder.
    if (GetModuleFileName(nullptr, path, std::size(path)) == 0)
        return {};
    return GetFolder(path);
}

std::wstring GetInstallLocation()
{
    HKEY key = nullptr;
    std::wstring location;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallLocationKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // 2,048 bytes of wide characters; `size` is given and returned in bytes.
        wchar_t buffer[2048 / sizeof(wchar_t)];
        DWORD size = sizeof buffer;
        DWORD type = REG_NONE;
        // The stored string need not end in a null, so its length is bounded by the returned byte
        // count divided by the unit size, and the first null within that bound ends it.
        if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            location.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // A missing key, a failed read, a type other than REG_SZ or an empty value all fall back to
    // the executable's folder.
    return location.empty() ? GetModuleFolder() : NormalizePath(location);
}

bool FileExists(const std::wstring& path)
{
    // Tests existence only, on the UTF-8 form of the path.
    return access(ToUtf8(path).c_str(), F_OK) == 0;
}

wchar_t GetLocaleDecimalPoint()
{
    const UserNumericLocale locale;
    const char* point = locale.Get() ? nl_langinfo_l(RADIXCHAR, locale.Get()) : nullptr;
    const std::wstring wide = WideFromUtf8(point);
    // Only the first character of the locale's radix string is returned; a null or empty string
    // gives '.'.
    return wide.empty() ? L'.' : wide.front();
}

bool ParseLocaleDouble(const std::wstring& text, double& value)
{
    const wchar_t* start = SkipBlanks(text.c_str());
    // The first non-blank character is kept to tell a real zero from a failed parse, since wcstod
    // returns 0 for both: "0,0" passes, while "abc" and "-0" fail.
    const wchar_t first = *start;
    const UserNumericLocale locale;
    wchar_t* end = nullptr;
    // Under a comma-decimal user locale "3,5" parses as 3.5; the process locale is used only when
    // no locale object could be made.
    value = locale.Get() ? wcstod_l(start, &end, locale.Get()) : wcstod(start, &end);
    if (value == 0 && first != L'0')
        return false;
    // Trailing spaces and tabs are allowed and anything else fails: "12 " passes, while "12x"
    // fails with value 12.
    return *SkipBlanks(end) == L'\0';
}

std::int64_t ToUtcTime(std::int64_t localTime)
{
    // tzset refreshes `timezone`, the seconds west of UTC, from TZ. A zone one hour east of UTC
    // has -3600, so local 7200 becomes 3600.
    tzset();
    const std::time_t universal = static_cast<std::time_t>(localTime + timezone);
    std::tm broken{};
    // If that universal instant falls in local daylight time, one more hour is subtracted.
    if (localtime_r(&universal, &broken) && broken.tm_isdst > 0)
        return universal - 3600;
    return universal;
}

double RandomDouble(double a, double b)
{
    // When b is below a, the product is negative and values run from a down to b.
    return a + RandomFraction() * (b - a);
}

int RandomInt(int a, int b)
{
    // In double: b - a may overflow an int, the result never leaves [a, b].
    return static_cast<int>(a + static_cast<std::int64_t>(RandomFraction() * (static_cast<double>(b) - a)));
}

std::wstring GetErrorText(int id, const std::wstring&)
{
    // -1 selects the last error; any other id is used as the code itself.
    const DWORD code = id == -1 ? GetLastError() : static_cast<DWORD>(id);
    wchar_t buffer[1024];
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                      std::size(buffer), nullptr) > 0) {
        std::wstring text = buffer;
        // Trim removes white space at both ends of the system text, such as a trailing line break.
        return Trim(text);
    }
    std::wstring number;
    // When the code has no text, its number is returned instead: code 5 gives "5".
    Format(number, L"%d", static_cast<int>(code));
    return number;
}

void DescribeLastError()
{
    GetErrorText(-1, {});
}

void DebugTrace(const char* format, ...)
{
    if (!traceStream || !format)
        return;
    char buffer[kTraceBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf always terminates within the buffer, so output longer than 2,047 characters is cut
    // there.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    std::fputs(buffer, traceStream);
    // Flushed after each message so that every message reaches the stream at once.
    std::fflush(traceStream);
}

std::FILE* SetDebugTraceStream(std::FILE* stream)
{
    // Returns the previous stream so that a caller can restore it.
    return std::exchange(traceStream, stream);
}

void InitIntRect(IntRect& rect, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    rect = {left, top, right, bottom};
}

}  // namespace orbisk::utils
