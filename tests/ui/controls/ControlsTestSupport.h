#pragma once
// Shared pieces of the owner-drawn control tests: a frame to hold the controls, a painting
// read back from a memory bitmap, and the program's own images.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "platform/win32/WinTypes.h"
#include "tests/support/WindowTest.h"

// The folder of the program's button pictures in the source tree.
inline std::wstring ProgramImageFolder()
{
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    return source ? (std::filesystem::path(source) / "resources" / "images").wstring() : std::wstring();
}

// What a paint routine puts into a bitmap of the given size, as an image to read pixels from.
template <typename PaintFunction>
wxImage PaintToImage(const wxSize& size, PaintFunction paint)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

// What the window shows on the screen after it has painted itself as it is now, read back
// from the X server.
wxImage ScreenImage(wxWindow* window);

inline COLORREF PixelAt(const wxImage& image, int x, int y)
{
    return static_cast<COLORREF>(image.GetRed(x, y) | image.GetGreen(x, y) << 8 | image.GetBlue(x, y) << 16);
}

// Each channel within 2 of the other colour's.
inline ::testing::AssertionResult SameColour(COLORREF actual, COLORREF expected)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2)
            return ::testing::AssertionFailure() << std::hex << "colour 0x" << actual << " is not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// A shown frame that the test's controls live in, destroyed at the end.
class ControlsFrame {
public:
    ControlsFrame() : m_frame(new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(400, 300)))
    {
        m_frame->Show();
    }
    ~ControlsFrame()
    {
        m_frame->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
    }
    ControlsFrame(const ControlsFrame&) = delete;
    ControlsFrame& operator=(const ControlsFrame&) = delete;

    wxFrame* operator->() const { return m_frame; }
    wxFrame* Get() const { return m_frame; }

private:
    wxFrame* m_frame;
};
