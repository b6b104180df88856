#pragma once
// Bitmap handles (platform/win32/Gdi.h) as wxWidgets bitmaps and back: what a memory
// context drew becomes a handle that the image library reads (ImageRep::LoadFromHBitmap,
// PLWinBmp::CreateFromHBitmap), and a handle becomes a bitmap that a window draws.

#include "platform/win32/Gdi.h"

#include <wx/bitmap.h>

// Not IsOk for a null handle. The handle stays the caller's.
wxBitmap ToWxBitmap(HBITMAP bitmap);
// A 32-bit device bitmap of the bitmap's colours (a device bitmap has no alpha); null
// when the bitmap is not IsOk. The caller destroys it with DeleteObject.
HBITMAP CreateBitmapFromWx(const wxBitmap& bitmap);
