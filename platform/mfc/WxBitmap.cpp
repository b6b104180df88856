/*
 * Converts between GDI bitmap handles and wxWidgets bitmaps by copying pixels through a 32-bit
 * buffer in blue, green, red, spare-byte order, which each direction rearranges to or from
 * wxImage's packed three-byte RGB. Any alpha is dropped both ways.
 */
#include "platform/mfc/WxBitmap.h"

#include <wx/image.h>

#include <cstring>
#include <vector>

wxBitmap ToWxBitmap(HBITMAP bitmap)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    // With no pixel buffer, GetDIBits only fills the header with the bitmap's size, so the buffer
    // can be sized before the pixels are read.
    if (!GetDIBits(nullptr, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS))
        return {};
    const int width = header.biWidth;
    const int height = header.biHeight;
    // Top row first, 32 bits: rows need no padding.
    header.biHeight = -height;
    header.biBitCount = 32;
    std::vector<BYTE> pixels(size_t(width) * size_t(height) * 4);
    // This call returns the number of rows copied, and anything short of the full height gives a
    // null bitmap. For a 10 x 4 bitmap, the buffer is 160 bytes and the call must return 4.
    if (GetDIBits(nullptr, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                  DIB_RGB_COLORS) != height)
        return {};
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
        rgb[3 * i] = pixels[4 * i + 2];
        rgb[3 * i + 1] = pixels[4 * i + 1];
        rgb[3 * i + 2] = pixels[4 * i];
    }
    return wxBitmap(image);
}

HBITMAP CreateBitmapFromWx(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return nullptr;
    const wxImage image = bitmap.ConvertToImage();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    std::vector<BYTE> pixels(size_t(width) * size_t(height) * 4);
    const unsigned char* rgb = image.GetData();
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
        pixels[4 * i] = rgb[3 * i + 2];
        pixels[4 * i + 1] = rgb[3 * i + 1];
        pixels[4 * i + 2] = rgb[3 * i];
    }
    return CreateBitmap(width, height, 1, 32, pixels.data());
}
