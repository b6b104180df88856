// Any buffer must be read or refused without a crash or a read past its end, and whatever was
// read must draw: every segment's points exist.

#include "components/ZpFontOutline.h"

#include <cstddef>
#include <cstdint>

namespace {

class CountingDrawer : public CZpFontOutline::IDrawer {
public:
    void BeginContour(const CPoint2d&) override { ++calls; }
    void AddPoint(const CPoint2d&) override { ++calls; }
    void EndContour(const CPoint2d&) override { ++calls; }
    size_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZpFontOutlinePC outline;
    ParseGlyphOutline(outline, data, size, {0.5, -0.5});
    // Each 8 bytes of the buffer give at most three points (a spline's cubic).
    if (static_cast<size_t>(outline.GetPointCount()) > 3 * (size / 8) + 1)
        __builtin_trap();
    CountingDrawer drawer;
    outline.Draw(drawer, 0.5);
    return 0;
}
