#pragma once
// Windows colour references (red in the low byte) as wxWidgets colours and back.

#include <wx/colour.h>

#include "platform/win32/WinTypes.h"

inline wxColour ToWxColour(COLORREF colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline COLORREF FromWxColour(const wxColour& colour)
{
    return static_cast<COLORREF>(colour.Red() | colour.Green() << 8 | colour.Blue() << 16);
}
