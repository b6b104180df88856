/*
 * Emulates registry calls over two wx INI files, one for each hive, in the user's configuration
 * folder. A key handle is a hive, an absolute group path and the access asked for; no file content
 * is kept between calls. Each call that reads or changes values builds a HiveFile, which reads the
 * whole file. A change is then saved through a temporary file and a rename, so every call sees the
 * file as it stands. Values are text entries whose prefix gives the type, and names are escaped so
 * group separators and the default value's name survive.
 */
#include "platform/win32/Registry.h"

#include "platform/mfc/TextEncoding.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// The order indexes g_rootKeys.
enum class Hive { CurrentUser, LocalMachine };

}  // namespace

struct HKEY__ {
    // Which file the key's group lives in.
    Hive hive;
    wxString group;  // absolute group path in the hive file, "" for the root
    // Checked only by the value calls: KEY_QUERY_VALUE for reading, KEY_SET_VALUE for setting and
    // deleting values.
    REGSAM access;
};

namespace {

// The predefined keys, one at the root of each hive file, in the order of Hive.
HKEY__ g_rootKeys[] = {{Hive::CurrentUser, wxString(), KEY_ALL_ACCESS},
                       {Hive::LocalMachine, wxString(), KEY_ALL_ACCESS}};

}  // namespace

// Pointers into g_rootKeys; RegCloseKey recognises these and does not delete them.
HKEY const HKEY_CURRENT_USER = &g_rootKeys[static_cast<int>(Hive::CurrentUser)];
HKEY const HKEY_LOCAL_MACHINE = &g_rootKeys[static_cast<int>(Hive::LocalMachine)];

namespace {

std::filesystem::path StoreFolder()
{
    // A set, non-empty XDG_CONFIG_HOME wins. Otherwise the path is HOME/.config, or ./.config when
    // HOME is unset or empty, each with the program's own subfolder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "zephyron";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "zephyron";
}

std::filesystem::path HivePath(Hive hive)
{
    return StoreFolder() / (hive == Hive::CurrentUser ? "HKEY_CURRENT_USER.ini" : "HKEY_LOCAL_MACHINE.ini");
}

// One hive file, read on construction. wx logging is silenced for the object's life:
// in the program a logged error would open a modal dialog.
class HiveFile {
public:
    explicit HiveFile(Hive hive) : m_path(HivePath(hive))
    {
        std::error_code error;
        // A missing or unreadable file gives an empty configuration, so reads find nothing and the
        // first save creates the file.
        if (std::filesystem::is_regular_file(m_path, error)) {
            wxFileInputStream in(wxString::FromUTF8(m_path.string()));
            if (in.IsOk()) {
                // Files are written in UTF-8; a damaged one is read as Latin-1 rather than lost.
                m_config = std::make_unique<wxFileConfig>(in, wxConvAuto(wxFONTENCODING_ISO8859_1));
                return;
            }
        }
        wxStringInputStream empty{wxString()};
        m_config = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    }

    // The configuration lives only as long as this HiveFile.
    wxFileConfig& Config() { return *m_config; }

    // Writes beside the file and renames, so a failed write never leaves half a file.
    bool Save()
    {
        std::error_code error;
        // A failure to make the folder is not reported here; it shows as the output stream failing
        // to open.
        std::filesystem::create_directories(m_path.parent_path(), error);
        const std::filesystem::path temporary = m_path.string() + ".tmp";
        {
            // The stream sits in its own scope, so it is closed before the rename.
            wxFileOutputStream out(wxString::FromUTF8(temporary.string()));
            if (!out.IsOk() || !m_config->Save(out, wxConvUTF8) || !out.Close())
                return false;
        }
        // rename replaces the existing file in one step; any error reports the save as failed.
        std::filesystem::rename(temporary, m_path, error);
        return !error;
    }

private:
    // Declared first, so it is made before m_config and destroyed after it, and the silence covers
    // both.
    wxLogNull m_quiet;
    std::filesystem::path m_path;
    std::unique_ptr<wxFileConfig> m_config;
};

// wx's own UTF-8 writes each surrogate as three bytes of its own, so text reaches the
// hive file through the program's codec and the file holds standard UTF-8.
wxString HiveText(std::wstring_view text)
{
    const std::string utf8 = WideToValidUtf8(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// Key and value names may hold any character but "/" separates groups in the file and
// "@" names the default value, so both are escaped (and "%", the escape itself).
wxString EscapeName(std::wstring_view name)
{
    // The percent sign is escaped too, so an escape written in a name stays distinct. "a/b@c"
    // becomes "a%2Fb%40c", and a name written "%2F" becomes "%252F", not "/".
    std::wstring escaped;
    for (wchar_t c : name) {
        switch (c) {
            case L'%': escaped += L"%25"; break;
            case L'/': escaped += L"%2F"; break;
            case L'@': escaped += L"%40"; break;
            default: escaped += c;
        }
    }
    return HiveText(escaped);
}

wxString SubKeyGroup(const wxString& parent, LPCWSTR subKey)
{
    wxString group = parent;
    std::wstring_view rest = subKey ? subKey : L"";
    // Components are split at backslashes and empty ones are dropped, so doubled or trailing
    // backslashes change nothing. A null or empty subKey gives the parent's own group.
    while (!rest.empty()) {
        const size_t separator = rest.find(L'\\');
        const std::wstring_view component = rest.substr(0, separator);
        if (!component.empty())
            group += L"/" + EscapeName(component);
        rest = separator == std::wstring_view::npos ? std::wstring_view() : rest.substr(separator + 1);
    }
    return group;
}

wxString EntryPath(HKEY key, LPCWSTR valueName)
{
    // A null or empty name is the default value, stored as "@"; a value actually named "@" is
    // escaped to "%40", so the two never meet.
    const wxString entry = valueName && *valueName ? EscapeName(valueName) : wxString(L"@");
    return key->group + L"/" + entry;
}

struct Value {
    // REG_SZ, REG_DWORD or REG_BINARY.
    DWORD type;
    // The bytes as RegQueryValueEx hands them out, terminator included for text.
    std::vector<BYTE> bytes;
};

constexpr const wchar_t* kTextPrefix = L"sz:";
constexpr const wchar_t* kDwordPrefix = L"dword:";
constexpr const wchar_t* kBinaryPrefix = L"hex:";

std::optional<wxString> Encode(DWORD type, const BYTE* data, DWORD size)
{
    switch (type) {
        case REG_SZ: {
            // size counts bytes; a trailing part of a wchar_t is dropped.
            std::wstring text(size / sizeof(wchar_t), L'\0');
            if (!text.empty())
                std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
            // Cut at the first null, so the terminator and anything past it are not stored: "ab"
            // with its terminator becomes "sz:ab".
            text.resize(std::wcslen(text.c_str()));
            return kTextPrefix + HiveText(text);
        }
        case REG_DWORD: {
            // A DWORD must be given in exactly sizeof(DWORD) bytes.
            if (size != sizeof(DWORD))
                return std::nullopt;
            DWORD number;
            std::memcpy(&number, data, sizeof number);
            return kDwordPrefix + wxString::Format(L"%u", number);
        }
        case REG_BINARY: {
            wxString hex = kBinaryPrefix;
            // Two lower-case hex digits a byte: 0A FF becomes "hex:0aff"; zero bytes give "hex:".
            for (DWORD i = 0; i < size; ++i)
                hex += wxString::Format(L"%02x", data[i]);
            return hex;
        }
        // Other types are refused; RegSetValueEx turns this into ERROR_INVALID_PARAMETER.
        default: return std::nullopt;
    }
}

std::optional<Value> Decode(const wxString& stored)
{
    wxString rest;
    if (stored.StartsWith(kTextPrefix, &rest)) {
        // wx reads surrogates that an older hive file holds as it wrote them; they follow the
        // codec's rule like all other text.
        const std::wstring text = Utf8ToWide(WideToValidUtf8(rest.ToStdWstring()));
        // One wchar_t more for the terminator: "sz:ab" gives 3 * sizeof(wchar_t) bytes.
        std::vector<BYTE> bytes((text.size() + 1) * sizeof(wchar_t));
        std::memcpy(bytes.data(), text.c_str(), bytes.size());
        return Value{REG_SZ, std::move(bytes)};
    }
    if (stored.StartsWith(kDwordPrefix, &rest)) {
        unsigned long number = 0;
        // An empty or non-numeric rest, or a number above 32 bits, makes the entry invalid.
        if (!rest.ToULong(&number) || number > 0xFFFFFFFFul)
            return std::nullopt;
        const DWORD dword = static_cast<DWORD>(number);
        std::vector<BYTE> bytes(sizeof dword);
        std::memcpy(bytes.data(), &dword, sizeof dword);
        return Value{REG_DWORD, std::move(bytes)};
    }
    if (stored.StartsWith(kBinaryPrefix, &rest)) {
        // Each byte needs two digits, so an odd count is invalid.
        if (rest.length() % 2 != 0)
            return std::nullopt;
        std::vector<BYTE> bytes;
        bytes.reserve(rest.length() / 2);
        for (size_t i = 0; i < rest.length(); i += 2) {
            unsigned long byte = 0;
            if (!rest.Mid(i, 2).ToULong(&byte, 16))
                return std::nullopt;
            bytes.push_back(static_cast<BYTE>(byte));
        }
        return Value{REG_BINARY, std::move(bytes)};
    }
    // An unknown prefix, which RegQueryValueEx reports as ERROR_INVALID_DATA.
    return std::nullopt;
}

LSTATUS OpenKey(HKEY key, LPCWSTR subKey, REGSAM access, PHKEY result, bool create, DWORD* disposition)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const wxString group = SubKeyGroup(key->group, subKey);
    // The root always exists. The file is read only for this check, and creating writes nothing:
    // the group reaches the file when a value is set under it, and until then opening it without
    // create returns ERROR_FILE_NOT_FOUND.
    const bool exists = group.empty() || HiveFile(key->hive).Config().HasGroup(group);
    if (!exists && !create)
        return ERROR_FILE_NOT_FOUND;
    // The new handle made next belongs to the caller until RegCloseKey; the access asked for is
    // kept as given, not checked against the parent's.
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = new HKEY__{key->hive, group, access};
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    return OpenKey(key, subKey, access, result, false, nullptr);
}

LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, const void*,
                       PHKEY result, DWORD* disposition)
{
    return OpenKey(key, subKey, access, result, true, disposition);
}

LSTATUS RegQueryValueEx(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    // data needs dataSize to know its room.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    HiveFile hive(key->hive);
    wxString stored;
    if (!hive.Config().Read(EntryPath(key, valueName), &stored))
        return ERROR_FILE_NOT_FOUND;
    const std::optional<Value> value = Decode(stored);
    if (!value)
        return ERROR_INVALID_DATA;
    if (type)
        *type = value->type;
    // Without dataSize only the type is reported.
    if (!dataSize)
        return ERROR_SUCCESS;
    // The needed size is written back from here on. A call with null data, or with too small a
    // buffer (ERROR_MORE_DATA), therefore tells the caller what to allocate.
    const DWORD needed = static_cast<DWORD>(value->bytes.size());
    const DWORD available = *dataSize;
    *dataSize = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (available < needed)
        return ERROR_MORE_DATA;
    std::memcpy(data, value->bytes.data(), needed);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // Null data is allowed only with size 0.
    if (!data && dataSize != 0)
        return ERROR_INVALID_PARAMETER;
    const std::optional<wxString> encoded = Encode(type, data, dataSize);
    if (!encoded)
        return ERROR_INVALID_PARAMETER;
    HiveFile hive(key->hive);
    // Any write or save failure is reported as ERROR_ACCESS_DENIED.
    if (!hive.Config().Write(EntryPath(key, valueName), *encoded) || !hive.Save())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValue(HKEY key, LPCWSTR valueName)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    HiveFile hive(key->hive);
    const wxString entry = EntryPath(key, valueName);
    if (!hive.Config().HasEntry(entry))
        return ERROR_FILE_NOT_FOUND;
    // With false, a group left without entries is kept, so the key outlives its last value.
    if (!hive.Config().DeleteEntry(entry, false) || !hive.Save())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKey(HKEY key, LPCWSTR subKey)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    const wxString group = SubKeyGroup(key->group, subKey);
    // The root, and a subKey naming the key itself, are refused.
    if (group.empty() || group == key->group)
        return ERROR_INVALID_PARAMETER;
    HiveFile hive(key->hive);
    wxFileConfig& config = hive.Config();
    if (!config.HasGroup(group))
        return ERROR_FILE_NOT_FOUND;
    // The child groups are counted from the group itself, then the path goes back to the root.
    config.SetPath(group);
    const bool hasSubKeys = config.GetNumberOfGroups(false) > 0;
    config.SetPath(L"/");
    // Only a key without subkeys is deleted.
    if (hasSubKeys)
        return ERROR_ACCESS_DENIED;
    if (!config.DeleteGroup(group) || !hive.Save())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKey(HKEY key, LPWSTR, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                        DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, void*)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    HiveFile hive(key->hive);
    wxFileConfig& config = hive.Config();
    // The root always exists; another key whose group has gone from the file reports
    // ERROR_FILE_NOT_FOUND.
    if (!key->group.empty() && !config.HasGroup(key->group))
        return ERROR_FILE_NOT_FOUND;
    config.SetPath(key->group.empty() ? wxString(L"/") : key->group);
    // Direct children only, not counted recursively.
    const DWORD groups = static_cast<DWORD>(config.GetNumberOfGroups(false));
    const DWORD entries = static_cast<DWORD>(config.GetNumberOfEntries(false));
    config.SetPath(L"/");
    // Class, security and length figures are not kept, so each one asked for is 0.
    for (DWORD* zero :
         {classSize, maxSubKeyLength, maxClassLength, maxValueNameLength, maxValueLength, securityDescriptor})
        if (zero)
            *zero = 0;
    if (subKeys)
        *subKeys = groups;
    if (values)
        *values = entries;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // The predefined keys are static and survive closing.
    if (key != HKEY_CURRENT_USER && key != HKEY_LOCAL_MACHINE)
        delete key;
    return ERROR_SUCCESS;
}
