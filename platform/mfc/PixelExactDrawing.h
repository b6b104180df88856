#pragma once
// Drawing on a wxWidgets device context the way GDI draws: lines and shapes are not smoothed,
// so a one-pixel line covers whole pixels and a diagonal stays one pixel wide. Text keeps its
// own smoothing.

#include <wx/dc.h>
#include <wx/graphics.h>

inline void UsePixelExactDrawing(wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
}
