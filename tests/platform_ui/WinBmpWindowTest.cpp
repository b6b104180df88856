// The user interface's bitmaps on a real display: drawn into device contexts over wx ones,
// turned into icons and cursors, and a cursor shown by a window.
#include "image/CWinBmp.h"
#include "image/ImageRep.h"
#include "image/PLWinBmp.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/IconCursor.h"
#include "platform/mfc/WxBitmap.h"
#include "support/ResourceLoader.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {
using orbisk::bmputils::CWinBmp;
using orbisk::imageutils::ImageRep;
using orbisk::utils::IntRect;
namespace bmp = orbisk::bmputils;

// The colour WhiteCanvas clears to, so a pixel left untouched compares equal to it.
const wxColour kCanvasWhite(255, 255, 255);

// Test images are found below ZPH_SOURCE_DIR, or below the current folder when it is unset.
std::wstring DataFile(const char* name)
{
    const char* root = std::getenv("ZPH_SOURCE_DIR");
    return (std::filesystem::path(root ? root : ".") / "tests" / "data" / "image" / name).wstring();
}

// A 32-bit bitmap whose pixel (x, y) is colour(x, y) as red, green, blue, alpha.
void MakeBitmap(CWinBmp& bitmap, int width, int height, const std::function<wxColour(int, int)>& colour)
{
    // Rows run from the top and each pixel takes four bytes in the order blue, green, red, alpha.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const wxColour c = colour(x, y);
            pixels.insert(pixels.end(), {c.Blue(), c.Green(), c.Red(), c.Alpha()});
        }
    }
    ImageRep image;
    image.Create(width, height, orbisk::imageutils::kFormatRGBA, 0, pixels.data());
    // An ASSERT here ends only this helper; the calling test goes on with the bitmap as it is.
    ASSERT_TRUE(bitmap.CreateFromImageRep(image));
}

// Four columns red, green, blue, and a fully transparent grey; two rows.
wxColour Columns(int x, int)
{
    // x must be 0 to 3; every caller uses width 4.
    const wxColour colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {90, 90, 90, 0}};
    return colours[x];
}

// Draws into a white 40 x 30 canvas and gives back what it shows.
wxImage WhiteCanvas(const std::function<void(HDC)>& draw)
{
    // The wxMemoryDC goes out of scope before ConvertToImage, so the bitmap is no longer selected
    // into it when it is read.
    wxBitmap target(40, 30, 24);
    {
        wxMemoryDC memory(target);
        memory.SetBackground(wxBrush(kCanvasWhite));
        memory.Clear();
        // CDC wraps the wx memory context, so the drawing callback gets an HDC over it.
        CDC dc(memory);
        draw(dc);
    }
    return target.ConvertToImage();
}

// Handles made by the tests, destroyed with them.
struct Icon {
    // Destroys the handle when the test ends, whether its checks pass or fail.
    HICON handle;
    ~Icon() { DestroyIcon(handle); }
};

// Alpha is left out, so results compare with opaque colours.
wxColour PixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Without stretching, the 4 × 2 bitmap fills x 5 to 8 and y 6 to 7 of the 30 × 30 rectangle, and
// the pixels around it stay white.
TEST(WinBmpDrawing, DrawsAtItsOwnSizeCopyingTheColoursWithoutBlending)
{
    CWinBmp bitmap;
    MakeBitmap(bitmap, 4, 2, Columns);
    const wxImage shown = WhiteCanvas([&](HDC dc) {
        EXPECT_TRUE(bitmap.Draw(dc, IntRect{5, 6, 30, 30}, false));
    });
    EXPECT_EQ(PixelAt(shown, 5, 6), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shown, 6, 7), wxColour(0, 255, 0));
    EXPECT_EQ(PixelAt(shown, 7, 6), wxColour(0, 0, 255));
    // The grey column has alpha 0, yet it shows as plain grey.
    EXPECT_EQ(PixelAt(shown, 8, 7), wxColour(90, 90, 90))
        << "the fourth byte is not alpha to a device context";
    EXPECT_EQ(PixelAt(shown, 9, 6), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 5, 8), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 4, 6), kCanvasWhite);
}

// Stretched to 8 × 4, each pixel becomes a 2 × 2 block: x 0–1 red, 2–3 green, 4–5 blue, 6–7 grey.
TEST(WinBmpDrawing, StretchFillsTheRectangleByRepeatingPixels)
{
    CWinBmp bitmap;
    MakeBitmap(bitmap, 4, 2, Columns);
    const wxImage shown = WhiteCanvas([&](HDC dc) {
        EXPECT_TRUE(bitmap.Draw(dc, IntRect{0, 0, 8, 4}, true));
    });
    EXPECT_EQ(PixelAt(shown, 0, 0), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shown, 1, 3), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shown, 2, 0), wxColour(0, 255, 0));
    EXPECT_EQ(PixelAt(shown, 5, 2), wxColour(0, 0, 255));
    EXPECT_EQ(PixelAt(shown, 8, 0), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 0, 4), kCanvasWhite);
}

TEST(WinBmpDrawing, PartsAndScaledCopiesOfAWindowsBitmap)
{
    CWinBmp bitmap;
    MakeBitmap(bitmap, 4, 2, Columns);
    const PLWinBmp& pixels = *bitmap.GetBitmap();
    const wxImage shown = WhiteCanvas([&](HDC dc) {
        bmp::DrawPart(dc, pixels, 0, 0, 1, 1, 3, 2);  // green and blue of the bottom row
        bmp::DrawScaled(dc, pixels, 10, 10, 2.5);     // 10 x 5
    });
    // The white at (2,0) and (0,1) shows that the part drawn is 2 by 1 pixels.
    EXPECT_EQ(PixelAt(shown, 0, 0), wxColour(0, 255, 0));
    EXPECT_EQ(PixelAt(shown, 1, 0), wxColour(0, 0, 255));
    EXPECT_EQ(PixelAt(shown, 2, 0), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 0, 1), kCanvasWhite);
    // At a scale of 2.5 the copy covers x 10 to 19 and y 10 to 14, with the grey column ending at
    // 19.
    EXPECT_EQ(PixelAt(shown, 10, 10), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shown, 19, 14), wxColour(90, 90, 90));
    EXPECT_EQ(PixelAt(shown, 20, 14), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 19, 15), kCanvasWhite);
}

// A 2:1 bitmap in a 20 × 20 rectangle becomes 20 × 10, centred on rows 5 to 14.
TEST(WinBmpDrawing, EffectsKeepTheAspectRatioCentredInTheRectangle)
{
    CWinBmp bitmap;
    MakeBitmap(bitmap, 4, 2, [](int, int) { return wxColour(0, 0, 0); });
    bitmap.SetFadeAmount(255);
    const wxImage shown = WhiteCanvas([&](HDC dc) {
        EXPECT_TRUE(bitmap.DrawWithEffects(dc, IntRect{0, 0, 20, 20}, true));
    });
    // 20 x 10 from row 5; the fade whitens the lower-right triangle.
    EXPECT_EQ(PixelAt(shown, 2, 4), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 2, 6), wxColour(0, 0, 0));
    EXPECT_EQ(PixelAt(shown, 18, 14), kCanvasWhite);
    EXPECT_EQ(PixelAt(shown, 2, 15), kCanvasWhite);

    // A bitmap with no pixels draws nothing and both calls return false.
    CWinBmp empty;
    WhiteCanvas([&](HDC dc) {
        EXPECT_FALSE(empty.Draw(dc, IntRect{0, 0, 5, 5}, false));
        EXPECT_FALSE(empty.DrawWithEffects(dc, IntRect{0, 0, 5, 5}, true));
    });
}

TEST(WinBmpHandles, WhatAMemoryContextDrewReachesTheImageLibraryAndComesBack)
{
    // Red on the left half, blue on the right, as a memory context draws them.
    wxBitmap drawn(8, 4, 24);
    {
        wxMemoryDC memory(drawn);
        memory.SetPen(*wxTRANSPARENT_PEN);
        memory.SetBrush(wxBrush(wxColour(255, 0, 0)));
        memory.DrawRectangle(0, 0, 4, 4);
        memory.SetBrush(wxBrush(wxColour(0, 0, 255)));
        memory.DrawRectangle(4, 0, 4, 4);
    }
    // The memory context drew red on x 0 to 3 and blue on x 4 to 7.
    HBITMAP handle = CreateBitmapFromWx(drawn);
    ASSERT_NE(handle, nullptr);
    ImageRep image;
    ASSERT_TRUE(image.LoadFromHBitmap(handle));
    ASSERT_EQ(image.GetWidth(), 8);
    ASSERT_EQ(image.GetFormat(), orbisk::imageutils::kFormatRGB);
    // In row 2, pixel 1 is at bytes 3 to 5 and pixel 5 at bytes 15 to 17, three bytes per pixel.
    const uint8_t* row = image.GetPixels() + 2 * image.GetBytesPerLine();
    // Copied into ints so that gtest prints numbers and not characters.
    EXPECT_EQ(std::vector<int>(row + 3, row + 6), (std::vector<int>{0, 0, 255}));  // blue, green, red
    EXPECT_EQ(std::vector<int>(row + 15, row + 18), (std::vector<int>{255, 0, 0}));
    PLWinBmp windowsBitmap;
    windowsBitmap.CreateFromHBitmap(handle);
    EXPECT_EQ(windowsBitmap.GetPixelFormat().GetName(), "X8R8G8B8");
    // Byte 7 × 4 is the first byte of pixel 7, its blue.
    EXPECT_EQ(windowsBitmap.GetLine(3)[7 * 4], 255);  // blue
    const wxImage back = ToWxBitmap(handle).ConvertToImage();
    EXPECT_EQ(back.GetRed(1, 1), 255);
    EXPECT_EQ(back.GetBlue(6, 3), 255);
    EXPECT_EQ(back.GetRed(6, 3), 0);
    DeleteObject(handle);
    // A null handle and an empty wx bitmap both convert to nothing.
    EXPECT_FALSE(ToWxBitmap(nullptr).IsOk());
    EXPECT_EQ(CreateBitmapFromWx(wxBitmap()), nullptr);
}

// Pixel 0 is fully transparent, pixel 1 opaque red and pixel 2 blue at alpha 51, that is a fifth.
TEST(WinBmpIcons, TransparentPixelsAreMaskedAndTheRestBlendedOverTheBackground)
{
    CWinBmp bitmap;
    MakeBitmap(bitmap, 3, 1, [](int x, int) {
        const wxColour colours[] = {{9, 9, 9, 0}, {255, 0, 0, 255}, {0, 0, 255, 51}};
        return colours[x];
    });
    const Icon made{bitmap.CreateIcon(false, 0x0000FF, 0, 0)};
    const wxIcon icon = ToWxIcon(made.handle);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 3);
    EXPECT_EQ(icon.GetHeight(), 1);
    const wxImage image = icon.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetAlpha(0, 0), 0);
    EXPECT_EQ(image.GetAlpha(1, 0), 255);
    EXPECT_EQ(PixelAt(image, 1, 0), wxColour(255, 0, 0));
    // Example: the red background keeps 0.8 × 255 = 204, and blue adds about a fifth of 255,
    // expected here as 50.
    EXPECT_EQ(PixelAt(image, 2, 0), wxColour(204, 0, 50)) << "a fifth blue over red";
    // An empty bitmap gives no icon.
    EXPECT_EQ(CWinBmp().CreateIcon(false, 0, 0, 0), nullptr);
    EXPECT_FALSE(ToWxIcon(nullptr).IsOk());

    const Icon asCursor{bitmap.CreateIcon(true, 0x0000FF, 1, 0)};
    ASSERT_NE(asCursor.handle, nullptr);
    // When made as a cursor the transparent pixel is still masked, and its colour is black as
    // well.
    EXPECT_EQ(asCursor.handle->rgba[3], 0) << "masked";
    EXPECT_EQ(asCursor.handle->rgba[0], 0) << "and black as a cursor";
    EXPECT_EQ(asCursor.handle->xHotspot, 1);
}

std::vector<uint8_t> FileBytes(const char* name)
{
    std::ifstream file(std::filesystem::path(DataFile(name)), std::ios::binary);
    // A missing file leaves the stream unopened, so the vector is empty.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The program's resources: one image file, rgba.png, as raw data 7.
int ProgramResources(uint32_t type, uint32_t id, const void** data, size_t* size)
{
    // Read once on the first call and kept, so the pointer handed out stays valid.
    static const std::vector<uint8_t> png = FileBytes("rgba.png");
    // Any type or id other than raw data 7 reports no resource with 0.
    if (type != orbisk::imageutils::kResourceTypeData || id != 7)
        return 0;
    *data = png.data();
    *size = png.size();
    return 1;
}

TEST(WinBmpIcons, IconsAndCursorsFromResources)
{
    // The callback is installed only for these three creations and cleared afterwards, so later
    // tests find no program resources.
    orbisk::utils::SetProgramResources(&ProgramResources);
    const Icon icon{bmp::CreateIconFromResource(7, orbisk::imageutils::kResourceTypeData, true)};
    const Icon cursor{bmp::CreateCursorFromResource(7, orbisk::imageutils::kResourceTypeData, 1, 1)};
    const Icon missing{bmp::CreateIconFromResource(8, orbisk::imageutils::kResourceTypeData, true)};
    orbisk::utils::SetProgramResources(nullptr);
    ASSERT_TRUE(ToWxIcon(icon.handle).IsOk());
    EXPECT_EQ(ToWxIcon(icon.handle).GetWidth(), 12);
    EXPECT_EQ(ToWxIcon(icon.handle).GetHeight(), 7);
    EXPECT_TRUE(ToWxCursor(cursor.handle).IsOk());
    EXPECT_EQ(missing.handle, nullptr);
}

TEST(WinBmpIcons, IconsFromFilesAreGreyWhenDisabled)
{
    const Icon enabledIcon{bmp::CreateIconFromFile(DataFile("rgb.png"), true)};
    const Icon disabledIcon{bmp::CreateIconFromFile(DataFile("rgb.png"), false)};
    const wxIcon enabled = ToWxIcon(enabledIcon.handle);
    const wxIcon disabled = ToWxIcon(disabledIcon.handle);
    ASSERT_TRUE(enabled.IsOk());
    ASSERT_TRUE(disabled.IsOk());
    EXPECT_EQ(enabled.GetWidth(), 12);
    const wxImage colour = enabled.ConvertToImage();
    const wxImage grey = disabled.ConvertToImage();
    // With the icon enabled, the file's colours come through unchanged.
    EXPECT_EQ(PixelAt(colour, 3, 2), wxColour(60, 72, 205)) << "the file's pattern";
    const wxColour greyed = PixelAt(grey, 3, 2);
    // Greyed means red, green and blue are equal, and at least 128, a light grey.
    EXPECT_EQ(greyed.Red(), greyed.Green());
    EXPECT_EQ(greyed.Green(), greyed.Blue());
    EXPECT_GE(greyed.Red(), 128);
    EXPECT_EQ(bmp::CreateIconFromFile(DataFile("missing.png"), true), nullptr);
}

// What the X server shows at the pointer once it is moved to a point of the screen.
struct ShownCursor {
    // The -1 hotspot values show that no cursor image has been read yet.
    int width = 0;
    int height = 0;
    int hotspotX = -1;
    int hotspotY = -1;
    unsigned long topLeftPixel = 0;  // ARGB, alpha premultiplied
};

// Opens its own X connection, moves the pointer to a screen point and polls the XFixes cursor
// image until it has the expected size, since the server changes the cursor only after the pointer
// is over the window. Returns false without a display or without XFixes.
bool ShowCursorAt(wxPoint point, int width, int height, ShownCursor& shown)
{
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    if (!display || !XFixesQueryExtension(display, &eventBase, &errorBase))
        return false;
    // The coordinates are relative to the root window, so the caller passes screen coordinates.
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, point.x, point.y);
    XFlush(display);
    const bool found = PumpEventsUntil([&] {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (!image)
            return false;
        // Xlib widens each 32-bit pixel to a long, extending its sign.
        shown = {image->width, image->height, image->xhot, image->yhot, image->pixels[0] & 0xFFFFFFFFul};
        XFree(image);
        // Only the size decides whether the window's cursor is shown; the hotspot and the pixel
        // are checked by the caller.
        return shown.width == width && shown.height == height;
    });
    XCloseDisplay(display);
    return found;
}

// rgba.png is 12 × 7, and the cursor's hotspot is given here as (3, 4).
TEST(WinBmpCursors, AWindowShowsTheCursorOfAFileWithItsHotspotAndAlpha)
{
    const Icon made{bmp::CreateCursorFromFile(DataFile("rgba.png"), 3, 4)};
    const wxCursor cursor = ToWxCursor(made.handle);
    ASSERT_TRUE(cursor.IsOk());
    EXPECT_EQ(bmp::CreateCursorFromFile(DataFile("missing.png"), 0, 0), nullptr);
    EXPECT_EQ(CWinBmp().CreateCursor(0, 0), nullptr);
    EXPECT_FALSE(ToWxCursor(nullptr).IsOk());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Cursor", wxDefaultPosition, wxSize(100, 80));
    bool destroyed = false;
    // The event's object is compared with the frame, so a destroy event from another window does
    // not count. Skip lets wx go on handling the event.
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        destroyed = event.GetEventObject() == frame;
        event.Skip();
    });
    frame->SetCursor(cursor);
    frame->Show();
    ASSERT_TRUE(PumpEventsUntil([frame] { return frame->IsShownOnScreen(); }));

    ShownCursor shown;
    // ClientToScreen turns the point inside the frame into the screen coordinates that
    // ShowCursorAt needs.
    EXPECT_TRUE(ShowCursorAt(frame->ClientToScreen(wxPoint(30, 30)), 12, 7, shown))
        << "the pointer shows a " << shown.width << " x " << shown.height << " cursor";
    EXPECT_EQ(shown.hotspotX, 3);
    EXPECT_EQ(shown.hotspotY, 4);
    EXPECT_EQ(shown.topLeftPixel, 0xFF0000FFul) << "the file's top-left pixel, opaque blue";

    // Close(true) cannot be refused, and the pump waits for the destroy event before the test
    // ends.
    frame->Close(true);
    EXPECT_TRUE(PumpEventsUntil([&] { return destroyed; }));
}
}  // namespace
