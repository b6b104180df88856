/*
 * Copies the current print options, makes them the defaults, or puts a saved copy back, each doing
 * nothing when no instance is current.
 */
#include "database/PrintOptions.h"

#include "database/OptionsManager.h"

std::unique_ptr<CPrintOptions> ClonePrintOptions()
{
    const CPrintOptions* current = CPrintOptions::GetCurrent();
    return current ? std::make_unique<CPrintOptions>(*current) : nullptr;
}

void ApplyPrintOptionsAsDefaults()
{
    const CPrintOptions* current = CPrintOptions::GetCurrent();
    if (!current)
        return;
    // The process-wide set changes first, then the registered prototype that new models' managers
    // clone.
    CPrintOptions::Fallback() = current->GetValues();
    CopyToRegisteredDefaults(*current);
}

bool RestorePrintOptions(const CPrintOptions* saved)
{
    CPrintOptions* current = CPrintOptions::GetCurrent();
    if (!current || !saved)
        return false;
    for (int i = 0; i < saved->GetOptionCount(); ++i) {
        const CString name = saved->GetOptionName(i);
        current->SetOption(name, saved->GetOption(name));
    }
    return true;
}
