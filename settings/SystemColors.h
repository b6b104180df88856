#pragma once
// The system colours that the display settings stand for while they hold no colour of their
// own: the window background and the window text. Without a provider installed the platform
// answers, through the system queries (the display's colours in programs with a window,
// Windows' defaults, white and black, elsewhere); tests install one with fixed answers.

#include "support/Color.h"

class ISystemColorProvider {
public:
    virtual ~ISystemColorProvider() = default;

    // Both opaque.
    virtual orbisk::utils::CColor GetWindowColor() const = 0;
    virtual orbisk::utils::CColor GetWindowTextColor() const = 0;
};

// The installed provider's colours, else the platform's.
orbisk::utils::CColor GetSystemWindowColor();
orbisk::utils::CColor GetSystemWindowTextColor();
// Installs a provider (not owned; it must outlive its use), null for the platform's; returns
// the one installed before (null for the platform's).
const ISystemColorProvider* SetSystemColorProvider(const ISystemColorProvider* provider);
const ISystemColorProvider* GetSystemColorProvider();
