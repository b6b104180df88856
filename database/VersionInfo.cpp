/*
 * Reads and writes a version as the text {major.minor.build} and folds it into one comparable
 * number. Reading converts the archive string to the 8-bit code page and scans it field by field
 * with a small scanf-like parser that stops at the first mismatch.
 */
#include "database/VersionInfo.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <utility>

#include "database/ReadSession.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/TextEncoding.h"

IMPLEMENT_SERIAL(CVersionInfo, CObject, 0)

namespace {

// A scanf "%d" field: white space, an optional sign, digits. Values beyond 32 bits saturate.
bool ScanInt(std::string_view& text, int32_t& value)
{
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    text.remove_prefix(start);
    bool negative = false;
    size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    const size_t digitsStart = position;
    int64_t magnitude = 0;
    // The magnitude is capped at 2^31 so that "-2147483648" parses exactly and larger values
    // clamp: "99999999999" becomes 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        magnitude = std::min(magnitude * 10 + (text[position] - '0'), kLimit);
        ++position;
    }
    // A field without digits fails; the white space before it is already consumed, but the sign is
    // not.
    if (position == digitsStart)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    text.remove_prefix(position);
    return true;
}

bool ScanLiteral(std::string_view& text, char literal)
{
    if (text.empty() || text.front() != literal)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

void CVersionInfo::Copy(const CVersionInfo& other)
{
    major = other.major;
    minor = other.minor;
    build = other.build;
}

void CVersionInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CString text;
        text.Format(L"{%d.%d.%d}", major, minor, build);
        ar.WriteString(text);
        return;
    }
    CString text;
    ar.ReadString(text);
    const std::string narrow = WideToAnsi(std::wstring_view(text.GetString(), text.GetLength()));
    std::string_view rest = narrow;
    const std::pair<char, int32_t*> fields[] = {{'{', &major}, {'.', &minor}, {'.', &build}};
    // Each field needs its separator first. For example, "{8.1x" sets major to 8 and minor to 1,
    // then stops at the x with build unchanged.
    for (const auto& [separator, field] : fields) {
        if (!ScanLiteral(rest, separator) || !ScanInt(rest, *field))
            return;
    }
}

int32_t CVersionInfo::GetValue() const
{
    // Unsigned arithmetic wraps where the signed original would overflow.
    const auto clamp999 = [](int32_t part) { return static_cast<uint32_t>(std::min(part, 999)); };
    // For example, 8.0.3669 gives (8000 + 0) x 1000 + 999 = 8000999, so every build above 999
    // compares equal.
    const uint32_t value = (static_cast<uint32_t>(major) * 1000u + clamp999(minor)) * 1000u + clamp999(build);
    return static_cast<int32_t>(value);
}

CString CVersionInfo::ToString() const
{
    CString text;
    text.Format(L"%d.%d.%d", major, minor, build);
    return text;
}

CVersionInfo& CurrentFileVersion()
{
    return CReadSession::Current().GetFileVersion();
}
