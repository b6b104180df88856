/*
 * Loads a localised resource library with dlopen and keeps its exported find-resource function in
 * a file-wide pair of lookups, beside the program's own that SetProgramResources swaps.
 * FindResourceData asks the library's lookup first and the program's second, and
 * LoadResourceString turns found string bytes from UTF-8 into wide text. Freeing the library
 * clears its lookup before dlclose, so lookups stop reaching its code.
 */
#include "support/ResourceLoader.h"

#include "support/LanguageSettings.h"
#include "support/StringUtils.h"

#include <dlfcn.h>

#include <utility>

namespace orbisk::utils {

namespace {

constexpr wchar_t kLibrarySuffix[] = L"Rc.so";

// Where resources come from, in order: the loaded library's lookup, then the program's own.
struct ResourceSources {
    ZphFindResourceProc library = nullptr;
    ZphFindResourceProc program = nullptr;
};
ResourceSources g_sources;

bool Find(ZphFindResourceProc lookup, std::uint32_t type, std::uint32_t id, const void*& data, size_t& size)
{
    // A null lookup or a zero answer counts as not found, so an unset source falls through to the
    // next.
    return lookup && lookup(type, id, &data, &size) != 0;
}

}  // namespace

ResourceLoader::~ResourceLoader()
{
    Unload();
}

bool ResourceLoader::Load(const std::wstring& baseName)
{
    // Freeing first means a failed Load leaves no library loaded and only the program's resources
    // in use.
    FreeLibrary();
    const std::wstring path = CLanguageSettings::GetInstance().FindLocalizedFile(baseName + kLibrarySuffix);
    if (path.empty())
        return false;
    void* library = dlopen(ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto lookup = reinterpret_cast<ZphFindResourceProc>(dlsym(library, ZPH_FIND_RESOURCE_SYMBOL));
    if (!lookup) {
        // A library without the symbol is closed again, so nothing stays open on failure.
        dlclose(library);
        return false;
    }
    m_library = library;
    g_sources.library = lookup;
    return true;
}

void ResourceLoader::Unload()
{
    FreeLibrary();
    CLanguageSettings::ReleaseInstance();
}

void ResourceLoader::FreeLibrary()
{
    if (!m_library)
        return;
    g_sources.library = nullptr;
    dlclose(m_library);
    m_library = nullptr;
}

ZphFindResourceProc SetProgramResources(ZphFindResourceProc lookup)
{
    return std::exchange(g_sources.program, lookup);
}

bool FindResourceData(std::uint32_t type, std::uint32_t id, const void*& data, size_t& size)
{
    return Find(g_sources.library, type, id, data, size) || Find(g_sources.program, type, id, data, size);
}

bool LoadResourceString(std::uint32_t id, std::wstring& text)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!FindResourceData(ZPH_RESOURCE_STRING, id, data, size))
        return false;
    text = WideFromUtf8Bytes(static_cast<const char*>(data), size);
    return true;
}

}  // namespace orbisk::utils
