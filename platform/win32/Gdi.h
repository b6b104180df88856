#pragma once
// The GDI calls that copy device-independent bitmaps (DIBs) into device contexts:
// StretchDIBits and SetDIBitsToDevice with DIB_RGB_COLORS and SRCCOPY. A DIB is a
// BITMAPINFO header (with its colour table) and a pointer to its rows, as bitmap files,
// resources and the clipboard hold them. The pixel work is done here, over no library:
// a device context only has to take a block of finished pixels, so the window side of
// the layer makes them over its drawing surfaces (CDC in platform/mfc/DC.h) and
// anything else can draw without a display.
//
// Supported DIBs: BI_RGB at 1, 4 and 8 bits (through the colour table), 16 bits (five
// bits each of red, green and blue), 24 and 32 bits (blue, green, red and an unused
// byte); rows bottom-up (positive height) or top-down (negative height), each padded to
// a multiple of 4 bytes. Like GDI with SRCCOPY, the fourth byte of a 32-bit pixel is not
// alpha: colours are copied, never blended. Stretching repeats or drops pixels.

#include "platform/win32/WinTypes.h"

#include <vector>

struct BITMAPINFOHEADER {
    DWORD biSize;  // 40, or the size of a longer header the colour table follows
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;  // entries of the colour table; 0 for 2^biBitCount
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The header, then the colour table (which runs on beyond the one entry declared).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// What a device context does for the calls below. Coordinates are the surface's own
// (logical) ones.
class IDeviceContext {
public:
    virtual ~IDeviceContext() = default;
    // The part of the surface that drawing can change; false when the surface cannot
    // tell (nothing is then left out).
    virtual bool GetClipBox(RECT& box) const = 0;
    // Replaces the pixels of the block at (x, y), width x height, by `rgb`: 3 bytes red,
    // green, blue a pixel, top row first, rows unpadded.
    virtual void PutPixels(int x, int y, int width, int height, const BYTE* rgb) = 0;
};
using HDC = IDeviceContext*;

// Copies the source rectangle of the DIB, stretched, to the destination rectangle. The
// source rectangle's (xSrc, ySrc) is its lower-left corner counted from the bottom row in
// a bottom-up DIB, its top-left corner in a top-down one. Parts of the source outside
// the DIB and of the destination outside the clip box are left out. Returns the rows
// of the destination drawn, 0 when nothing could be drawn: a null context, DIB or
// bits, a DIB of another kind, sizes that are not positive, another usage or raster
// operation.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// Copies the width x height rectangle of the DIB at (xSrc, ySrc) (counted as for
// StretchDIBits) unscaled to (xDest, yDest). `bits` holds only the stored rows startScan
// to startScan + scanLines - 1 (counted in storage order, from the bottom row in a
// bottom-up DIB); rows outside them are left out. Returns the rows drawn, 0 as above.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);

// Bitmap handles. GDI keeps a bitmap in the layout of the device it was made for, or of
// its DIB for a DIB section; here every bitmap holds a DIB of its own: the layout given to
// CreateDIBSection, or 32 bits (blue, green, red, unused) for the device's bitmaps, every
// device here being true colour. The window side shows them as wxWidgets bitmaps
// (platform/mfc/WxBitmap.h). Making and reading one needs no display.
struct HBITMAP__ {
    BITMAPINFOHEADER header;       // biSize 40; biHeight negative when rows are stored top first
    std::vector<RGBQUAD> colours;  // 2^biBitCount entries up to 8 bits, else none
    std::vector<BYTE> bits;        // the rows, each padded to a multiple of 4 bytes
};
using HBITMAP = HBITMAP__*;

// A device bitmap from rows top row first, each padded to a multiple of 2 bytes: 1 bit a
// pixel (0 black, 1 white) or 32 (blue, green, red, unused); bits may be null (black).
// Null for other depths, more than one plane or sides that are not positive.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// A black 32-bit device bitmap. The device context is not looked at.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap of the DIB's layout (BI_RGB at 1, 4, 8, 16, 24 or 32 bits) with info's colour
// table; *bits (when bits is not null) points at its zeroed rows for the caller to fill.
// Null for another kind of DIB, another usage than DIB_RGB_COLORS, or a file mapping.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// Copies the bitmap into a DIB of the header's depth. With bits null and biBitCount 0
// the header is filled in (width, height, planes, depth, BI_RGB, image size) and 1 is
// returned. Otherwise biWidth and biHeight must be the bitmap's (the sign of biHeight
// choosing the order of rows), and the stored rows start to start + lines - 1 are
// written (rows counted as the header stores them); up to 8 bits the colour table is
// written too, with bits null only that and the image size. Returns the rows written.
// Depths of up to 8 bits are made only from bitmaps of no more bits (GDI would map colours
// to a palette); 24 and 32 bits from any. 0 for a null handle or header, another usage
// or a depth that cannot be made.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// Destroys a bitmap made above; FALSE for null.
BOOL DeleteObject(HBITMAP bitmap);
