#pragma once
// Pictures for the preview tests: a one-colour 24-bit Windows bitmap file of any size, written
// in one pass (thumbnails of a few hundred pixels a side).

#include <cstdint>
#include <cstring>

#include "tests/support/ArchiveBytes.h"
#include "tests/support/ModelFiles.h"

inline Bytes OneColourPicture(int32_t width, int32_t height, const Rgba& colour)
{
    const int32_t rowSize = (width * 3 + 3) / 4 * 4;
    const int32_t imageSize = rowSize * height;
    Bytes bytes = Ascii("BM") + LittleEndian(uint32_t(54 + imageSize), uint32_t{0}, uint32_t{54}) +
                  LittleEndian(uint32_t{40}, width, height, uint16_t{1}, uint16_t{24}, uint32_t{0},
                               uint32_t(imageSize), int32_t{2835}, int32_t{2835}, uint32_t{0}, uint32_t{0});
    const size_t header = bytes.size();
    bytes.resize(header + static_cast<size_t>(imageSize), 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bytes.data() + header + static_cast<size_t>(y) * rowSize;
        // Blue before green before red.
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = colour[2];
            row[3 * x + 1] = colour[1];
            row[3 * x + 2] = colour[0];
        }
    }
    return bytes;
}
