#pragma once
// Control ids as window ids. The framework's bar ids (the toolbar's 0xE800, the status bar's
// 0xE801, ...) lie above the largest id wxWidgets accepts for a window: such a window gets an
// id of wxWidgets' choosing, and its owner keeps the program's id beside it.

#include <wx/defs.h>

inline constexpr int kLargestWindowId = 32766;

inline wxWindowID ToWxWindowId(int id)
{
    return id > 0 && id <= kLargestWindowId ? id : wxID_ANY;
}
