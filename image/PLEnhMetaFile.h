#pragma once

#include "image/PLPixel32.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class PLBmp;

// An enhanced metafile (EMF) read for drawing: every record is checked (libuemf) before
// libemf2svg turns the records into SVG, which librsvg then draws, both in a child
// process. The picture's frame, in hundredths of a millimetre, is what a drawing fills.
class PLEnhMetaFile {
public:
    PLEnhMetaFile();
    PLEnhMetaFile(const PLEnhMetaFile&) = delete;
    PLEnhMetaFile& operator=(const PLEnhMetaFile&) = delete;
    ~PLEnhMetaFile();

    // Whether data begins with an enhanced metafile's header record.
    static bool HasHeader(const uint8_t* data, size_t size);

    // Checks the records and reads the header; a damaged metafile throws code 6. Bytes
    // after the end record are not part of it.
    void Load(const uint8_t* data, size_t size);
    void Clear();
    bool IsLoaded() const { return !m_records.empty(); }

    // The frame's sides in pixels at the resolutions; 0 or less for an empty frame.
    int64_t GetFrameWidth(int dpiX) const;
    int64_t GetFrameHeight(int dpiY) const;
    // The palette of the end record (alpha 255); empty when it has none.
    const std::vector<PLPixel32>& GetPalette() const { return m_palette; }

    // Draws the frame over the whole of bmp, on white. A 32-bit bitmap gets the colours
    // (opaque); an 8-bit one the index of each pixel's nearest colour of the palette.
    // Records that libemf2svg or librsvg cannot read, or that crash them or keep them busy
    // for more than 20 seconds, throw code 6.
    void Draw(PLBmp& bmp) const;

private:
    std::vector<uint8_t> m_records;  // checked, with the header's figures made true
    double m_box[2] = {1, 1};        // the frame in the recording device's pixels
    int32_t m_frame[4] = {};         // left, top, right, bottom in 0.01 mm
    std::vector<PLPixel32> m_palette;
};

namespace plmetafile {
// Code 6, "Windows Metafile functions failed to load this image.", for any metafile that fails.
[[noreturn]] void RaiseFailed();

// How a metafile with a palette of its own (1 to 255 entries) is stored in 8 bits: the
// bitmap's palette is the metafile's, then black, and each drawn 32-bit pixel (blue, green,
// red, any) becomes the index of its nearest entry.
class PaletteIndexer {
public:
    explicit PaletteIndexer(std::vector<PLPixel32> palette) : m_palette(std::move(palette)) {}

    void SetPalette(PLBmp& bmp) const;
    void IndexRow(const uint8_t* pixels, int width, uint8_t* indices);

private:
    std::vector<PLPixel32> m_palette;
    std::unordered_map<uint32_t, uint8_t> m_nearest;  // the index found for each colour met
};
}  // namespace plmetafile
