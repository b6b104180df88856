#include "tests/ui/controls/ControlsTestSupport.h"

#include <memory>

#include <wx/event.h>
#include <wx/utils.h>

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Counts the paints of the window it is pushed onto, and lets them through.
class PaintCounter : public wxEvtHandler {
public:
    PaintCounter() { Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    int paints = 0;

private:
    void OnPaint(wxPaintEvent& event)
    {
        ++paints;
        event.Skip();
    }
};

}  // namespace

wxImage ScreenImage(wxWindow* window)
{
    EXPECT_TRUE(PumpEventsUntil([window] { return window->IsShownOnScreen(); }));
    PaintCounter counter;
    window->PushEventHandler(&counter);
    window->Refresh();
    EXPECT_TRUE(PumpEventsUntil([&counter] { return counter.paints > 0; }));
    window->PopEventHandler();

    // Read on the program's own connection, so every drawing request sent before is done.
    Display* display = wxGetX11Display();
    const wxSize size = window->GetClientSize();
    wxImage image(size.x, size.y);
    if (!display || size.x <= 0 || size.y <= 0)
        return image;
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    XSync(display, False);
    struct Release {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    std::unique_ptr<XImage, Release> pixels(XGetImage(display, DefaultRootWindow(display), at.x, at.y,
                                                      static_cast<unsigned>(size.x), static_cast<unsigned>(size.y),
                                                      AllPlanes, ZPixmap));
    EXPECT_TRUE(pixels);
    if (!pixels)
        return image;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned long pixel = XGetPixel(pixels.get(), x, y);
            // A 24-bit true-colour screen: red in the high byte.
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    return image;
}
