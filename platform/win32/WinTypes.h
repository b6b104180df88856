#pragma once
// The basic Win32 scalar types and result codes, with the widths the Windows
// headers give them (LONG and DWORD are 32 bits here too).

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using HRESULT = std::int32_t;
using LSTATUS = LONG;
using COLORREF = DWORD;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;

// Macros, as in the Windows headers: wxWidgets and libjpeg define the same ones when
// they are missing.
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Virtual-key codes.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DELETE = 0x2E;

struct POINT {
    LONG x;
    LONG y;
};

// Left, top, right and bottom; right and bottom are exclusive.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

constexpr int Width(const RECT& r)
{
    return r.right - r.left;
}
constexpr int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// The channels of a colour reference (red in the low byte).
constexpr int Red(COLORREF colour)
{
    return static_cast<int>(colour & 0xFF);
}
constexpr int Green(COLORREF colour)
{
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int Blue(COLORREF colour)
{
    return static_cast<int>((colour >> 16) & 0xFF);
}

// A loaded module; on Linux the program itself is the only one these services know.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
