#pragma once
// Painting a window through a buffer, as the flicker-free controls do. A window laid out with no
// room has nothing to show (a frame that the window manager has not placed yet lays its children
// out in a pixel or two): its buffer, copied onto no pixels, would be scaled by zero, and the
// toolkit fails the whole window's drawing. Such a paint draws nothing.

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/window.h>

template <class Painter>
void PaintBuffered(wxWindow& window, Painter&& paint)
{
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        wxPaintDC nothing(&window);
        return;
    }
    wxBufferedPaintDC dc(&window);
    paint(static_cast<wxDC&>(dc));
}
