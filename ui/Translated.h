#pragma once
// A user-interface text in the language of the program, as the window side takes it.

#include <wx/string.h>

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"

// Empty for a null text.
inline wxString Translated(const char* english)
{
    return english ? ToWxString(orbisk::utils::TranslateString(english).GetString()) : wxString();
}
