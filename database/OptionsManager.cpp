/*
 * Keeps a list of option providers and reads and writes their model-saved options as named blocks.
 * A process-wide registry, filled with the system providers when this file's statics are
 * initialized, holds the prototypes. CreateOptionsManager gives a model a manager of clones of
 * them, and CopyToRegisteredDefaults writes values back into a prototype so that later clones
 * start with them. In the file, each block is a provider name, then name and value pairs ended by
 * an empty name. Blocks of unknown providers are read past, except the old axes option, which goes
 * to the current model's rendering options.
 */
#include "database/OptionsManager.h"

#include "database/CurrentModel.h"
#include "database/IModelContext.h"
#include "database/IRenderingOptions.h"
#include "database/NamedOptions.h"
#include "database/PageOptions.h"
#include "database/PrintOptions.h"
#include "database/SlideshowOptions.h"
#include "database/UnitsOptions.h"
#include "platform/mfc/Archive.h"
#include "support/NotificationCenter.h"
#include "support/StringUtils.h"

using orbisk::utils::CTypedValue;

namespace {

// Written at the head of each record; files below 2 may hold the old "AxisOptions" block.
constexpr int32_t kRecordVersion = 2;

std::unique_ptr<COptionsManager>& Registry()
{
    // A function-local static is made on first use, so registering from another file's static
    // initializer does not depend on initialization order.
    static std::unique_ptr<COptionsManager> registry;
    return registry;
}

bool RegisterSystemProviders()
{
    RegisterOptionsProvider(std::make_unique<CUnitsOptions>());
    RegisterOptionsProvider(std::make_unique<CNamedOptions>());
    RegisterOptionsProvider(std::make_unique<CPageOptions>());
    RegisterOptionsProvider(std::make_unique<CSlideshowOptions>());
    RegisterOptionsProvider(std::make_unique<CPrintOptions>());
    return true;
}

const bool g_systemProvidersRegistered = RegisterSystemProviders();

using orbisk::utils::EqualsNoCase;

// Files of version 1 kept the axes display as an option of a provider that no longer exists.
void ApplyLegacyAxesOption(const CTypedValue& value)
{
    bool shown = false;
    if (!value.TryGetBool(shown))
        return;
    IModelContext* model = GetCurrentModel();
    IRenderingOptions* options = model ? model->GetRenderingOptions() : nullptr;
    if (!options)
        return;
    // Notifications stay suspended while the axes flag is set.
    orbisk::utils::CNotificationSuspender quiet;
    options->SetAxesShown(shown);
}

}  // namespace

void COptionsManager::Add(std::unique_ptr<COptionsProvider> provider)
{
    // A null provider is ignored.
    if (provider)
        m_providers.push_back(std::move(provider));
}

COptionsProvider* COptionsManager::GetAt(int index) const
{
    // A negative or too large index gives null.
    return index >= 0 && index < GetCount() ? m_providers[static_cast<size_t>(index)].get() : nullptr;
}

COptionsProvider* COptionsManager::FindProvider(const CString& name) const
{
    for (const auto& provider : m_providers) {
        // Names compare with case, unlike the old-block match in Read; the first provider of that
        // name wins.
        if (provider->GetName() == name)
            return provider.get();
    }
    return nullptr;
}

void COptionsManager::MakeAllCurrent()
{
    for (const auto& provider : m_providers)
        provider->MakeCurrent();
}

void COptionsManager::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        Read(ar);
    else
        Write(ar);
}

void COptionsManager::Read(CArchive& ar)
{
    int32_t version = 0;
    int32_t count = 0;
    // The version only decides whether the old axes block is recognised.
    ar >> version >> count;
    // Every block takes at least its name and end marker from the file, so a false count ends
    // at the end of the data.
    for (int32_t block = 0; block < count; ++block) {
        CString providerName;
        ar.ReadString(providerName);
        COptionsProvider* provider = FindProvider(providerName);
        // Only when no provider of that name is registered and the file is older than version 2;
        // the name is compared ignoring case.
        const bool legacyAxes = !provider && version < 2 && EqualsNoCase(providerName, L"AxisOptions");
        for (;;) {
            CString optionName;
            ar.ReadString(optionName);
            if (optionName.IsEmpty())
                break;
            CTypedValue value;
            // The value is read even when nobody takes it, so the archive stays at the start of
            // the next option name.
            ar >> value;
            if (provider)
                provider->SetOption(optionName, value);
            else if (legacyAxes && EqualsNoCase(optionName, L"DisplayAxes"))
                ApplyLegacyAxesOption(value);
        }
    }
}

void COptionsManager::Write(CArchive& ar) const
{
    // Every provider is counted; one with no saved options still writes its name and end marker.
    ar << kRecordVersion << static_cast<int32_t>(m_providers.size());
    for (const auto& provider : m_providers) {
        ar.WriteString(provider->GetName());
        for (int index = 0; index < provider->GetOptionCount(); ++index) {
            const CString name = provider->GetOptionName(index);
            // CPrintOptions answers false for each name, so its block holds only the end marker.
            if (!provider->IsSavedWithModel(name))
                continue;
            ar.WriteString(name);
            ar << provider->GetOption(name);
        }
        ar.WriteString(CString());
    }
}

void RegisterOptionsProvider(std::unique_ptr<COptionsProvider> provider)
{
    if (!Registry())
        Registry() = std::make_unique<COptionsManager>();
    Registry()->Add(std::move(provider));
}

const COptionsManager* GetOptionsRegistry()
{
    return Registry().get();
}

std::unique_ptr<COptionsManager> CreateOptionsManager()
{
    auto manager = std::make_unique<COptionsManager>();
    const COptionsManager* registry = GetOptionsRegistry();
    // Without a registry the new manager starts empty.
    for (int index = 0; registry && index < registry->GetCount(); ++index)
        manager->Add(registry->GetAt(index)->Clone());
    return manager;
}

bool CopyToRegisteredDefaults(const COptionsProvider& provider)
{
    COptionsProvider* prototype = Registry() ? Registry()->FindProvider(provider.GetName()) : nullptr;
    if (!prototype)
        return false;
    for (int index = 0; index < provider.GetOptionCount(); ++index) {
        const CString name = provider.GetOptionName(index);
        // Every option the provider lists is copied, whether or not it is saved with the model.
        prototype->SetOption(name, provider.GetOption(name));
    }
    return true;
}
