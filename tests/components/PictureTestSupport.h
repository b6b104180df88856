#pragma once
// A small picture for the tests of images, and the test of which colour a pixel shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database/Dib.h"
#include "support/Color.h"
#include "tests/support/GLPixelCheck.h"

inline const orbisk::utils::CColor kPictureRed(255, 0, 0, 255);
inline const orbisk::utils::CColor kPictureGreen(0, 255, 0, 255);
inline const orbisk::utils::CColor kPictureBlue(0, 0, 255, 255);
inline const orbisk::utils::CColor kPictureYellow(255, 255, 0, 255);

// A 2 x 2 picture, its first row at the top: red and green over blue and yellow.
inline CDib* MakeChecker()
{
    std::vector<uint8_t> pixels;
    for (const orbisk::utils::CColor& c : {kPictureRed, kPictureGreen, kPictureBlue, kPictureYellow})
        pixels.insert(pixels.end(), {c.blue, c.green, c.red, c.alpha});
    auto* image = new CDib;
    image->CreateFromPixels(2, 2, 32, pixels.data(), 1.0);
    return image;
}

// Which channels are lit: the texels are pure colours, whatever light scales them.
inline ::testing::AssertionResult ShowsColour(const GLPixel& pixel, const orbisk::utils::CColor& colour)
{
    const uint8_t channels[3] = {pixel.r, pixel.g, pixel.b};
    const uint8_t wanted[3] = {colour.red, colour.green, colour.blue};
    for (int i = 0; i < 3; ++i) {
        if ((wanted[i] != 0 && channels[i] <= 120) || (wanted[i] == 0 && channels[i] >= 40))
            return ::testing::AssertionFailure() << pixel << " does not show " << int(colour.red) << ","
                                                 << int(colour.green) << "," << int(colour.blue);
    }
    return ::testing::AssertionSuccess();
}
