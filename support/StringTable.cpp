/*
 * Reads a strings file of quoted key and value pairs into a map that Lookup answers from, giving
 * back the key itself when it has no entry. The one table is built on the first GetInstance from
 * the file the language settings find, and lives until ReleaseInstance; a missing or unopenable
 * file leaves it empty, so every lookup answers its key.
 */
#include "support/StringTable.h"

#include "platform/mfc/TextEncoding.h"
#include "support/LanguageSettings.h"
#include "support/StringUtils.h"
#include "support/TextFile.h"

#include <memory>

namespace orbisk::utils {

namespace {

constexpr wchar_t kStringTableFile[] = L"Localizable.strings";

std::unique_ptr<CStringTable> g_stringTable;

std::wstring Unescape(std::wstring text)
{
    // Only these three backslash forms become characters; any other escape stays as written.
    ReplaceAll(text, L"\\r", L"\r");
    ReplaceAll(text, L"\\n", L"\n");
    ReplaceAll(text, L"\\t", L"\t");
    return text;
}

// The text of the next pair of double quotes from `position`, which moves past the
// closing one; false when there is no pair left.
bool NextQuoted(const std::wstring& line, size_t& position, std::wstring& text)
{
    const size_t open = line.find(L'"', position);
    if (open == std::wstring::npos)
        return false;
    const size_t close = line.find(L'"', open + 1);
    if (close == std::wstring::npos)
        return false;
    text = line.substr(open + 1, close - open - 1);
    position = close + 1;
    return true;
}

}  // namespace

CStringTable& CStringTable::GetInstance()
{
    if (!g_stringTable)
        g_stringTable = std::make_unique<CStringTable>(
            CLanguageSettings::GetInstance().FindLocalizedFile(kStringTableFile));
    return *g_stringTable;
}

void CStringTable::ReleaseInstance()
{
    g_stringTable.reset();
}

CStringTable::CStringTable(const std::wstring& path)
{
    if (path.empty())
        return;
    CTextFile file;
    if (!file.Open(path))
        return;
    CString line;
    while (file.ReadLine(line))
        AddLine(std::wstring(line.GetString(), line.GetLength()));
}

void CStringTable::AddLine(const std::wstring& line)
{
    // Only a line starting with a double quote can hold a pair; blank lines and other lines are
    // skipped.
    if (line.empty() || line.front() != L'"')
        return;
    size_t position = 0;
    std::wstring key;
    if (!NextQuoted(line, position, key) || key.empty())
        return;
    std::wstring value;
    // A key without a second quoted text maps to an empty translation.
    if (!NextQuoted(line, position, value))
        value.clear();
    // try_emplace keeps the first line for a key and ignores later duplicates.
    m_translations.try_emplace(Unescape(std::move(key)), Unescape(std::move(value)));
}

std::wstring CStringTable::Lookup(const std::wstring& key) const
{
    const auto found = m_translations.find(key);
    return found == m_translations.end() ? key : found->second;
}

CString TranslateString(const char* english)
{
    if (!english)
        return CString();
    // The English text is widened, then looked up, so an untranslated text comes back widened.
    return CString(std::wstring_view(CStringTable::GetInstance().Lookup(AnsiToWide(english))));
}

}  // namespace orbisk::utils
