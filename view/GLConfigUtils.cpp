/*
 * Picks, checks and remembers the pixel format for window views, and keeps the per-user registry
 * values that steer that choice. GetActivePixelFormat drives the flow: it loads a stored choice
 * and validates it with GetCompatibleGLDevCaps, or otherwise asks ChoosePixelFormat, which gathers
 * candidates and ranks them through PickBestFormat. Candidates come from two paths: a filtered
 * enumeration of every described format, or an extension-style query that walks the same formats
 * for exact sample counts. The module-level g_configuration holds the fast-feedback flag and the
 * default, current and active records, and GLTrace writes each decision to the undo manager's log.
 */
#include "view/GLConfigUtils.h"

#include "database/UndoLog.h"
#include "database/UndoManager.h"
#include "platform/win32/Registry.h"
#include "support/PathUtils.h"
#include "support/StringUtils.h"
#include "support/SystemQueries.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <fstream>

namespace GLConfigUtils {

namespace {

// The trace's line buffer, terminating null included.
constexpr std::size_t kTraceBufferSize = 1000;

// The graphics configuration of the process: one display, one pixel format for its window views.
struct GraphicsConfiguration {
    // Doubles as the swap-copy request; GetActivePixelFormat clears it when no copying format
    // exists and sets it back to 1 on the software fallback.
    int useFastFeedback = 1;
    GLConfigRecord defaultConfig;
    // Filled from defaultConfig by InitConfigKey and from activeConfig by CommitActiveConfig.
    GLConfigRecord currentConfig;
    GLConfigRecord activeConfig;
    // Whether the trace has written its heading into the debug log.
    bool traceStarted = false;
};
GraphicsConfiguration g_configuration;

int ColorSum(const PIXELFORMATDESCRIPTOR& pfd)
{
    return pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits;
}

int ColorAlphaSum(const PIXELFORMATDESCRIPTOR& pfd)
{
    return ColorSum(pfd) + pfd.cAlphaBits;
}

// Returns nullptr when the key is missing or cannot be opened; the caller closes a key it
// receives.
HKEY OpenConfigKey(REGSAM access)
{
    HKEY key = nullptr;
    return RegOpenKeyEx(HKEY_CURRENT_USER, GetConfigKeyPath().c_str(), 0, access, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
}

// Leaves `value` untouched unless the value exists, is REG_DWORD and is exactly 4 bytes, so
// callers can pre-load a default.
bool QueryDword(HKEY key, const wchar_t* name, int& value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return false;
    value = static_cast<int>(data);
    return true;
}

std::string Upper(std::string text)
{
    // The unsigned char cast keeps bytes above 127 away from toupper's undefined negative range.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string GLText(GLenum name)
{
    // glGetString yields null without a current GL context; that case becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// The fields of a known-cards line: runs of "|" separate, leading ones are skipped.
std::vector<std::string> SplitCardLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t position = 0;
    // Caps the result at 4 fields. Runs of separators collapse, so no field is empty:
    // "HW||VEN|ANY" gives "HW", "VEN", "ANY".
    while (fields.size() < 4) {
        position = line.find_first_not_of('|', position);
        if (position == std::string::npos)
            break;
        const std::size_t end = line.find('|', position);
        fields.push_back(
            line.substr(position, end == std::string::npos ? std::string::npos : end - position));
        position = end;
    }
    return fields;
}

const char* SwapMethodName(const PIXELFORMATDESCRIPTOR& pfd)
{
    // A descriptor carrying both flags is reported as a copy because that flag is tested first.
    if (pfd.dwFlags & PFD_SWAP_COPY)
        return "WGL_SWAP_COPY_ARB\n";
    if (pfd.dwFlags & PFD_SWAP_EXCHANGE)
        return "WGL_SWAP_EXCHANGE_ARB\n";
    return "WGL_SWAP_UNDEFINED_ARB\n";
}

// Asks the extension's choice and appends the format it gives when it swaps as asked.
void AppendARBChoice(IPixelFormatProvider& dc, const PixelFormatQueryARB& query, int level,
                     PixelFormatCandidateList& list)
{
    const int format = ChoosePixelFormatARB(dc, query);
    if (format == 0) {
        GLTrace("wglChoosePixelFormatARB did NOT find PF.\n");
        return;
    }
    PixelFormatCandidate candidate;
    if (!dc.DescribePixelFormat(format, &candidate.pfd))
        return;
    GLTrace("%s", SwapMethodName(candidate.pfd));
    // Keeps only a format whose copy flag matches the query, so each appended entry swaps exactly
    // as requested.
    if (((candidate.pfd.dwFlags & PFD_SWAP_COPY) != 0) != query.swapCopy)
        return;
    candidate.format = format;
    candidate.multisampleLevel = level;
    list.push_back(candidate);
}

}  // namespace

void InitConfigKey()
{
    // Call before reading the current configuration; IsFirstTime reads its accelerated field.
    g_configuration.currentConfig = g_configuration.defaultConfig;
}

GLConfigRecord* GetDefaultConfig()
{
    return &g_configuration.defaultConfig;
}

GLConfigRecord* GetCurrentConfig()
{
    return &g_configuration.currentConfig;
}

GLConfigRecord* GetActiveConfig()
{
    return &g_configuration.activeConfig;
}

void CommitActiveConfig()
{
    g_configuration.currentConfig = g_configuration.activeConfig;
}

int GetUseFastFeedback()
{
    return g_configuration.useFastFeedback;
}

void SetUseFastFeedback(int useFastFeedback)
{
    g_configuration.useFastFeedback = useFastFeedback;
}

int GetActivePixelFormat(IPixelFormatProvider& dc, bool* settingsReset)
{
    if (settingsReset)
        *settingsReset = false;
    GLTrace(">GetActivePixelFormat\n");

    // Fields in order: no format, software, 24 colour, 8 alpha, 16 depth, 8 stencil bits, swap
    // copy from the fast-feedback flag. LoadConfig overwrites only the values the registry holds.
    GLConfigRecord request{0, 0, 24, 8, 16, 8, g_configuration.useFastFeedback};
    if (LoadConfig(request)) {
        g_configuration.activeConfig = request;
        GLTrace("Got PF= %d from registry\n", request.pixelFormat);
    }

    // A stored format is used only if the current device context still offers it for the stored
    // request.
    if (g_configuration.activeConfig.pixelFormat > 0) {
        if (IsValidPixelFormatInfo(dc, g_configuration.activeConfig)) {
            GLTrace("GLConfigUtils::GetActivePixelFormat ... returning specified format %d\n",
                    g_configuration.activeConfig.pixelFormat);
            return g_configuration.activeConfig.pixelFormat;
        }
        GLTrace("GLConfigUtils::GetActivePixelFormat ... encountered invalid registry data\n");
        // Deleting the key would lose the debug flags, so they are read first and written back
        // when nonzero.
        const int debugFlags = GetDebugFlags(0);
        DeleteConfigKey();
        if (debugFlags != 0)
            SetDebugFlags(debugFlags);
        if (settingsReset)
            *settingsReset = true;
        g_configuration.activeConfig.pixelFormat = 0;
        g_configuration.activeConfig.accelerated = 0;
        // Writing 0 here means the HW_OK read below finds 0 and this run asks for software
        // formats.
        WriteValue(L"HW_OK", 0);
    }

    request = g_configuration.activeConfig;
    request.accelerated = 1;
    if (HKEY key = OpenConfigKey(KEY_READ)) {
        int hardwareOk = 1;
        // A missing or unreadable HW_OK keeps hardware; only an explicit 0 switches to software.
        if (QueryDword(key, L"HW_OK", hardwareOk) && hardwareOk == 0)
            request.accelerated = 0;
        RegCloseKey(key);
    } else {
        // No key yet: create it with HW_OK 0, while this first request still asks for hardware.
        WriteValue(L"HW_OK", 0);
    }
    request.swapCopy = g_configuration.useFastFeedback;

    int format = 0;
    try {
        format = ChoosePixelFormat(dc, request);
        // No format swaps by copying, so fast feedback is switched off and any swap method is
        // accepted.
        if (format == 0) {
            g_configuration.useFastFeedback = 0;
            request.swapCopy = 0;
            format = ChoosePixelFormat(dc, request);
        }
        if (format != 0) {
            request.pixelFormat = format;
            g_configuration.activeConfig = request;
            GLTrace("GLConfigUtils::GetActivePixelFormat ... returning %d\n", format);
            return format;
        }
    } catch (...) {
        format = 0;
    }

    // Last resort: software formats that copy on swap, with fast feedback restored. The result may
    // still be 0 and is then stored as the active format.
    request.accelerated = 0;
    g_configuration.useFastFeedback = 1;
    request.swapCopy = 1;
    try {
        format = ChoosePixelFormat(dc, request);
    } catch (...) {
        format = 0;
    }
    request.pixelFormat = format;
    g_configuration.activeConfig = request;
    GLTrace("GLConfigUtils::GetActivePixelFormat ... returning %d\n", format);
    return format;
}

int ChoosePixelFormat(IPixelFormatProvider& dc, const GLConfigRecord& request)
{
    PixelFormatCandidateList list;
    GetCompatibleGLDevCaps(dc, request, list);
    const int format = PickBestFormat(list);
    GLTrace("ChoosePixelFormat returning %d\n", format);
    return format;
}

int GetCompatibleGLDevCaps(IPixelFormatProvider& dc, const GLConfigRecord& request,
                           PixelFormatCandidateList& list)
{
    GLTrace("requestedpf.accel=%d\n", request.accelerated);
    // The extension path is tried only when acceleration is wanted, and its result is kept only
    // for a strict hardware request (1); for "both" its list is discarded and the enumeration
    // below runs.
    if (request.accelerated != 0 && IsWGLExtensionSupported("WGL_ARB_pixel_format", &dc)) {
        GLTrace("ARB functions available.\n");
        const int found = GetCompatibleGLDevCapsARB(dc, request, list);
        if (request.accelerated == 1 && found > 0)
            return found;
        GLTrace("Did not find PF from GetCompatibleGLDevCapsARB.\n");
    }
    GLTrace("ARB functions NOT available.\n");
    list.clear();
    // A null descriptor asks for the number of formats, which are numbered from 1 to that count.
    const int count = dc.DescribePixelFormat(1, nullptr);
    GLTrace("nPfds=%d\n", count);
    for (int format = 1; format <= count; ++format) {
        PixelFormatCandidate candidate;
        if (!dc.DescribePixelFormat(format, &candidate.pfd))
            continue;
        const PIXELFORMATDESCRIPTOR& pfd = candidate.pfd;
        if (pfd.iPixelType != PFD_TYPE_RGBA || !(pfd.dwFlags & PFD_DOUBLEBUFFER))
            continue;
        // Multisampled formats are the multisample extension's; listed here they would rank
        // as plain ones.
        if (dc.GetPixelFormatSamples(format) > 0)
            continue;
        // Only a swapCopy of exactly 1 demands copying; 0 and 2 accept any swap method here.
        if (request.swapCopy == 1 && !(pfd.dwFlags & PFD_SWAP_COPY)) {
            GLTrace("Pixel format %d does not do a swap copy.\n", format);
            continue;
        }
        const bool accelerated = IsAccelerated(pfd);
        // 0 admits only software formats, 1 only accelerated ones, any other value both.
        if ((request.accelerated == 0 && accelerated) || (request.accelerated == 1 && !accelerated))
            continue;
        if (pfd.cDepthBits < 16 || pfd.cColorBits < 8)
            continue;
        candidate.format = format;
        candidate.multisampleLevel = 0;
        list.push_back(candidate);
    }
    return static_cast<int>(list.size());
}

int GetCompatibleGLDevCapsARB(IPixelFormatProvider& dc, const GLConfigRecord& request,
                              PixelFormatCandidateList& list)
{
    list.clear();
    if (request.accelerated == 0)
        return 0;
    // Colour, alpha and stencil keep the query defaults (24, 8, 8); only the depth comes from the
    // request, and any nonzero swapCopy, 2 included, demands a copy.
    PixelFormatQueryARB query;
    query.depthBits = request.depthBits;
    query.swapCopy = request.swapCopy != 0;
    AppendARBChoice(dc, query, 0, list);
    if (IsWGLExtensionSupported("WGL_ARB_multisample", &dc)) {
        // The unsampled query runs first, then 4 and 2 samples, so the list holds at most three
        // formats, each tagged with its sample count.
        for (int samples : {4, 2}) {
            query.samples = samples;
            AppendARBChoice(dc, query, samples, list);
        }
    }
    return static_cast<int>(list.size());
}

int ChoosePixelFormatARB(IPixelFormatProvider& dc, const PixelFormatQueryARB& query)
{
    const int count = dc.DescribePixelFormat(1, nullptr);
    for (int format = 1; format <= count; ++format) {
        PIXELFORMATDESCRIPTOR pfd;
        if (!dc.DescribePixelFormat(format, &pfd))
            continue;
        // Generic formats are refused outright, so even generic accelerated ones never come from
        // this path.
        const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        if ((pfd.dwFlags & needed) != needed || pfd.iPixelType != PFD_TYPE_RGBA ||
            (pfd.dwFlags & PFD_GENERIC_FORMAT))
            continue;
        if (pfd.cColorBits < query.colorBits || pfd.cAlphaBits < query.alphaBits ||
            pfd.cDepthBits < query.depthBits || pfd.cStencilBits < query.stencilBits)
            continue;
        // The sample count must match exactly; a query for 0 skips every multisampled format.
        if (dc.GetPixelFormatSamples(format) != query.samples)
            continue;
        if (((pfd.dwFlags & PFD_SWAP_COPY) != 0) != query.swapCopy)
            continue;
        return format;
    }
    return 0;
}

bool IsValidPixelFormatInfo(IPixelFormatProvider& dc, const GLConfigRecord& request)
{
    GLTrace(">IsValidPixelFormatInfo\n");
    try {
        PixelFormatCandidateList list;
        GetCompatibleGLDevCaps(dc, request, list);
        for (const PixelFormatCandidate& candidate : list) {
            // Valid only if the stored number is among the formats the request admits now, for
            // example after a driver or display change.
            if (candidate.format == request.pixelFormat) {
                GLTrace("Pixel format %d is valid\n", request.pixelFormat);
                return true;
            }
        }
        GLTrace("Invalid pixel format # %d\n", request.pixelFormat);
    } catch (...) {
        GLTrace("Invalid pixel format exception\n");
    }
    return false;
}

bool PixelFormatLess(const PixelFormatCandidate& a, const PixelFormatCandidate& b)
{
    if (a.pfd.cStencilBits != b.pfd.cStencilBits)
        return a.pfd.cStencilBits < b.pfd.cStencilBits;
    if (a.pfd.cDepthBits != b.pfd.cDepthBits)
        return a.pfd.cDepthBits < b.pfd.cDepthBits;
    if (ColorAlphaSum(a.pfd) != ColorAlphaSum(b.pfd))
        return ColorAlphaSum(a.pfd) < ColorAlphaSum(b.pfd);
    // Ties go in reverse sample order, so after an ascending sort the last of equal entries is the
    // one with the fewest samples.
    return a.multisampleLevel > b.multisampleLevel;
}

void SortFormatsByAttributes(PixelFormatCandidateList& list)
{
    // Stable, so entries that rank equal keep their relative order.
    std::stable_sort(list.begin(), list.end(), PixelFormatLess);
}

void SortFormatsByNumber(PixelFormatCandidateList& list)
{
    std::stable_sort(
        list.begin(), list.end(),
        [](const PixelFormatCandidate& a, const PixelFormatCandidate& b) { return a.format < b.format; });
}

int RemoveDuplicateFormats(PixelFormatCandidateList& list, int keep)
{
    // Sorting first puts the kept member of each duplicate group first: the one with the fewest
    // alpha bits, since the ranking counts alpha and the comparison ignores it.
    SortFormatsByAttributes(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PixelFormatCandidate& first = list[i];
        const auto duplicate = [&first, keep](const PixelFormatCandidate& other) {
            return other.format != keep && IsAccelerated(other.pfd) == IsAccelerated(first.pfd) &&
                   ColorSum(other.pfd) == ColorSum(first.pfd) &&
                   other.pfd.cDepthBits == first.pfd.cDepthBits &&
                   other.pfd.cStencilBits == first.pfd.cStencilBits &&
                   other.multisampleLevel == first.multisampleLevel;
        };
        // Erases later entries that match the entry at i; the loop re-reads size, so shrinking is
        // safe.
        list.erase(std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(), duplicate),
                   list.end());
    }
    SortFormatsByNumber(list);
    return static_cast<int>(list.size());
}

int PickBestFormat(const PixelFormatCandidateList& list)
{
    if (list.empty())
        return 0;
    PixelFormatCandidateList copy = list;
    // Format numbers start at 1, so keep 0 protects nothing. Example: 5 (stencil 8, depth 24,
    // 8-8-8-8), 7 (stencil 8, depth 24, 8-8-8-0), 9 (stencil 0, depth 32): 5 duplicates 7 and
    // goes; ranked 9, 7, so 7 is picked.
    RemoveDuplicateFormats(copy, 0);
    SortFormatsByAttributes(copy);
    return copy.back().format;
}

bool HasHardwarePixelFormat(IPixelFormatProvider& dc)
{
    PixelFormatCandidateList list;
    // Hardware only, any swap method; if that finds nothing, a request demanding copying is tried.
    GLConfigRecord request{0, 1, 24, 8, 16, 8, 0};
    if (GetCompatibleGLDevCaps(dc, request, list) > 0)
        return true;
    request.swapCopy = 1;
    return GetCompatibleGLDevCaps(dc, request, list) > 0;
}

bool GetPixelFormatInfo(IPixelFormatProvider& dc, int format, PixelFormatCandidate& info)
{
    // Format 0 stands for the format already set on the surface; a negative result from that query
    // fails the call.
    if (format == 0)
        format = dc.GetPixelFormat();
    if (format <= 0 || !dc.DescribePixelFormat(format, &info.pfd))
        return false;
    info.format = format;
    info.multisampleLevel = 0;
    return true;
}

bool IsAcceleratedFormat(IPixelFormatProvider& dc, int format)
{
    PixelFormatCandidate info;
    return GetPixelFormatInfo(dc, format, info) && IsAccelerated(info.pfd);
}

bool IsAccelerated(const PIXELFORMATDESCRIPTOR& pfd)
{
    // Not generic means a driver-supplied format; generic counts only with the accelerated flag.
    return !(pfd.dwFlags & PFD_GENERIC_FORMAT) || (pfd.dwFlags & PFD_GENERIC_ACCELERATED);
}

int GetAccelerationKind(const PIXELFORMATDESCRIPTOR& pfd)
{
    if (!(pfd.dwFlags & PFD_GENERIC_FORMAT))
        return 1;
    return (pfd.dwFlags & PFD_GENERIC_ACCELERATED) ? 2 : 0;
}

std::wstring DescribeFormat(const PIXELFORMATDESCRIPTOR& pfd)
{
    static const wchar_t* const kinds[] = {L"GEN", L"ICD", L"MCD"};
    wchar_t color[64];
    std::swprintf(color, std::size(color), L"%d (%d-%d-%d-%d)", pfd.cColorBits, pfd.cRedBits, pfd.cGreenBits,
                  pfd.cBlueBits, pfd.cAlphaBits);
    wchar_t accum[64];
    std::swprintf(accum, std::size(accum), L"%d (%d-%d-%d-%d)", pfd.cAccumBits, pfd.cAccumRedBits,
                  pfd.cAccumGreenBits, pfd.cAccumBlueBits, pfd.cAccumAlphaBits);
    wchar_t line[256];
    // GetAccelerationKind returns 0, 1 or 2, which indexes the three kind names; swprintf
    // truncates text longer than the buffers.
    std::swprintf(line, std::size(line), L"%ls\t%ls\t%ls\t%ls\t%d\t%d\t%ls", kinds[GetAccelerationKind(pfd)],
                  (pfd.dwFlags & PFD_DOUBLEBUFFER) ? L"DBL" : L"SGL",
                  pfd.iPixelType == PFD_TYPE_RGBA ? L"RGBA" : L"CI", color, static_cast<int>(pfd.cDepthBits),
                  static_cast<int>(pfd.cStencilBits), accum);
    return line;
}

bool IsWGLExtensionSupported(const char* name, IPixelFormatProvider* dc)
{
    if (!name || !*name)
        return false;
    try {
        // Falls back to the GL extension list when there is no device context or its string is
        // empty; with no current context that is empty too, and the answer is false.
        std::string extensions = dc ? dc->GetExtensionsString() : std::string();
        if (extensions.empty())
            extensions = GLText(GL_EXTENSIONS);
        const std::string word = name;
        for (std::size_t at = extensions.find(word); at != std::string::npos;
             at = extensions.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            // Whole-word match: "WGL_ARB_pixel_format" is not found inside
            // "WGL_ARB_pixel_format_float", because the next character is '_' rather than a space
            // or the end.
            if ((at == 0 || extensions[at - 1] == ' ') &&
                (end == extensions.size() || extensions[end] == ' '))
                return true;
        }
    } catch (...) {}
    return false;
}

bool LoadConfig(GLConfigRecord& record)
{
    HKEY key = OpenConfigKey(KEY_READ);
    if (!key)
        return false;
    // Missing values keep the record's previous fields; true means only that the key opened, even
    // if it held none of these values.
    QueryDword(key, L"PixelFormat", record.pixelFormat);
    QueryDword(key, L"Accelerated", record.accelerated);
    QueryDword(key, L"ColorBits", record.colorBits);
    QueryDword(key, L"DepthBits", record.depthBits);
    QueryDword(key, L"StencilBits", record.stencilBits);
    RegCloseKey(key);
    return true;
}

void SaveConfig(const GLConfigRecord& record)
{
    WriteValue(L"PixelFormat", record.pixelFormat);
    WriteValue(L"Accelerated", record.accelerated);
    WriteValue(L"ColorBits", record.colorBits);
    WriteValue(L"DepthBits", record.depthBits);
    WriteValue(L"StencilBits", record.stencilBits);
}

void SavePixelFormatChoice(int format, const PIXELFORMATDESCRIPTOR& pfd)
{
    GLConfigRecord record;
    record.pixelFormat = format;
    record.accelerated = IsAccelerated(pfd) ? 1 : 0;
    // Saved colour bits are red+green+blue+alpha, e.g. 8-8-8-8 gives 32, not the descriptor's
    // colour total.
    record.colorBits = ColorAlphaSum(pfd);
    record.depthBits = pfd.cDepthBits;
    record.stencilBits = pfd.cStencilBits;
    SaveConfig(record);
}

void SetAccelerated(bool accelerated)
{
    WriteValue(L"Accelerated", accelerated ? 1 : 0);
}

void SetReversedPick(bool reversed)
{
    WriteValue(L"ReversedPick", reversed ? 1 : 0);
}

bool GetReversedPick(bool defaultValue)
{
    return ReadValue(L"ReversedPick", defaultValue ? 1 : 0) != 0;
}

void SetDebugFlags(int flags)
{
    WriteValue(L"DebugFlags", flags);
}

int GetDebugFlags(int defaultValue)
{
    return ReadValue(L"DebugFlags", defaultValue);
}

void WriteValue(const wchar_t* name, int value)
{
    HKEY key = nullptr;
    // Creates the key when missing; any failure is silent and nothing is written.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, GetConfigKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // Negative values are stored as their 32-bit pattern and QueryDword's cast restores them.
    const DWORD data = static_cast<DWORD>(value);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
}

int ReadValue(const wchar_t* name, int defaultValue)
{
    int value = defaultValue;
    if (HKEY key = OpenConfigKey(KEY_READ)) {
        QueryDword(key, name, value);
        RegCloseKey(key);
    }
    return value;
}

bool IsFirstTime()
{
    // A software configuration is never treated as a first start.
    if (g_configuration.currentConfig.accelerated == 0)
        return false;
    HKEY key = OpenConfigKey(KEY_READ);
    if (!key)
        return true;
    int firstTime = 0;
    const bool known = QueryDword(key, L"FIRST_TIME", firstTime);
    RegCloseKey(key);
    if (known)
        return firstTime != 0;
    // No marker yet: record 0 so later calls answer false, and answer true this once. A missing
    // key answers true without writing.
    WriteValue(L"FIRST_TIME", 0);
    return true;
}

bool IsCardAcceptedForHardware(const std::wstring& cardsFile, const std::string& vendor,
                               const std::string& renderer)
{
    std::ifstream file(orbisk::utils::ToUtf8(cardsFile));
    if (!file)
        return false;
    const std::string upperVendor = Upper(vendor);
    const std::string upperRenderer = Upper(renderer);
    bool verdict = false;
    std::string line;
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // A line holding "//" anywhere is skipped as a whole.
        if (line.find("//") != std::string::npos)
            continue;
        const std::vector<std::string> fields = SplitCardLine(line);
        if (fields.size() < 2)
            continue;
        // The vendor field may match any part of the vendor string, case-insensitively.
        if (upperVendor.find(Upper(fields[1])) == std::string::npos)
            continue;
        const std::string rendererField = fields.size() > 2 ? Upper(fields[2]) : std::string();
        const bool rendererFound =
            rendererField.empty() || upperRenderer.find(rendererField) != std::string::npos;
        // Only an "SW" line whose renderer matches (or has no renderer) clears the verdict; a
        // later line may still change it.
        if (rendererFound) {
            if (fields[0] == "SW")
                verdict = false;
        } else if (fields[0] == "HW" && rendererField == "ANY") {
            verdict = true;
        }
    }
    return verdict;
}

bool UseHWAccelerationFirstTime(const std::wstring& folder)
{
    GLTrace("UseHWAccelerationFirstTime\n");
    if (!IsFirstTime()) {
        GLTrace("Not first time ... returning true\n");
        return true;
    }
    // Needs a current GL context; without one the vendor is empty, no line matches and the answer
    // is false.
    const std::string vendor = GLText(GL_VENDOR);
    const std::string renderer = GLText(GL_RENDERER);
    GLTrace("Got vendor (%s) renderer(%s)\n", vendor.c_str(), renderer.c_str());
    const std::wstring cardsFolder = folder.empty() ? orbisk::utils::GetModuleFolder() : folder;
    const bool verdict =
        IsCardAcceptedForHardware(orbisk::utils::JoinPath(cardsFolder, L"glcards.dat"), vendor, renderer);
    GLTrace("Returning %d\n", verdict ? 1 : 0);
    return verdict;
}

void DeleteConfigKey()
{
    // The display key goes with its values; a parent only when nothing else lives in it. The
    // maker's key and what lies above it belong to more than this program.
    const std::wstring maker = std::wstring(kMakerKeyPath) + L"\\";
    std::wstring path = GetConfigKeyPath();
    bool displayKey = true;
    // The prefix test stops the walk before the maker's key itself, whose path is not longer than
    // the prefix; a failed open, query or delete also ends it.
    while (path.size() > maker.size() && path.compare(0, maker.size(), maker) == 0) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        DWORD subKeys = 0;
        DWORD values = 0;
        const LSTATUS status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                               &values, nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        // Subkeys block the delete. The display key goes even with values; each parent must also
        // be free of values.
        if (status != ERROR_SUCCESS || subKeys > 0 || (!displayKey && values > 0))
            break;
        if (RegDeleteKey(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS)
            break;
        displayKey = false;
        // Moves up to the parent, which has one subkey fewer now.
        path.erase(path.rfind(L'\\'));
    }
}

void GLTrace(const char* format, ...)
{
    CUndoManager* manager = GetCurrentUndoManager();
    // Without an undo manager or an open log the line is dropped, and the heading stays unwritten
    // until a line can be logged.
    if (!manager || !manager->GetLog().IsOpen() || !format)
        return;
    char line[kTraceBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // Longer output is cut to 999 bytes plus the terminating null; only an encoding error stops
    // the line.
    const int written = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    if (!g_configuration.traceStarted) {
        g_configuration.traceStarted = true;
        manager->LogMessage(L"======== Starting GL ========\n");
    }
    // The formatted bytes are taken as UTF-8 when widened for the log.
    manager->LogMessage(orbisk::utils::WideFromUtf8(line).c_str());
}

}  // namespace GLConfigUtils
