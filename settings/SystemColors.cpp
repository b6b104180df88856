/*
 * Reports the window and window-text colours from the provider kept in
 * GetEntityHooks().systemColors, or the default colours when none is installed. The setter swaps
 * that shared pointer and returns the previous one, so a caller can restore it afterwards.
 */
#include "settings/SystemColors.h"

#include <utility>

#include "settings/EntityHooks.h"
#include "support/SystemQueries.h"

orbisk::utils::CColor GetSystemWindowColor()
{
    const ISystemColorProvider* provider = GetSystemColorProvider();
    return provider ? provider->GetWindowColor() : orbisk::utils::GetDefaultWindowColor();
}

orbisk::utils::CColor GetSystemWindowTextColor()
{
    const ISystemColorProvider* provider = GetSystemColorProvider();
    return provider ? provider->GetWindowTextColor() : orbisk::utils::GetDefaultWindowTextColor();
}

const ISystemColorProvider* SetSystemColorProvider(const ISystemColorProvider* provider)
{
    return std::exchange(GetEntityHooks().systemColors, provider);
}

const ISystemColorProvider* GetSystemColorProvider()
{
    return GetEntityHooks().systemColors;
}
