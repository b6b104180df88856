// The program's own button pictures: every one the toolbars and the play control name is
// there, at the size its button shows, and decodes.

#include <gtest/gtest.h>

#include "image/CWinBmp.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/ImageResources.h"

TEST(ImageResources, EveryToolbarAndPlayControlPictureIsThereAtItsSize)
{
    struct Case {
        int id;
        int size;
    };
    // Small and large pictures of the Standard, Camera, Styles and Views toolbars, then the
    // play control's icons.
    const Case cases[] = {
        {439, 16}, {438, 24}, {442, 16}, {440, 24}, {444, 16}, {443, 24},
        {400, 16}, {399, 24}, {402, 16}, {401, 24}, {393, 16}, {394, 24}, {391, 16}, {392, 24},
        {396, 16}, {395, 24}, {389, 16}, {390, 24}, {397, 16}, {398, 24}, {403, 16}, {404, 24},
        {432, 16}, {433, 24}, {480, 16}, {479, 24}, {424, 16}, {425, 24}, {427, 16}, {426, 24},
        {428, 16}, {429, 24}, {430, 16}, {388, 24}, {473, 16}, {474, 24},
        {450, 16}, {449, 24}, {456, 16}, {455, 24}, {448, 16}, {447, 24}, {454, 16}, {452, 24},
        {446, 16}, {445, 24}, {453, 16}, {451, 24},
        {327, 16}, {329, 16}, {330, 16},
    };
    for (const Case& c : cases) {
        const std::wstring path = FindImageResource(c.id, kImageResourceTypePng, ProgramImageFolder());
        ASSERT_FALSE(path.empty()) << c.id;
        orbisk::bmputils::CWinBmp image;
        ASSERT_TRUE(image.LoadFile(path)) << c.id;
        EXPECT_EQ(image.GetWidth(), c.size) << c.id;
        EXPECT_EQ(image.GetHeight(), c.size) << c.id;
    }
}

TEST(ImageResources, OnlyThePngTypeAndRealIdsAreFound)
{
    EXPECT_TRUE(FindImageResource(439, "PNG", ProgramImageFolder()).empty());
    EXPECT_TRUE(FindImageResource(0, kImageResourceTypePng, ProgramImageFolder()).empty());
    EXPECT_TRUE(FindImageResource(-439, kImageResourceTypePng, ProgramImageFolder()).empty());
    EXPECT_TRUE(FindImageResource(1, kImageResourceTypePng, ProgramImageFolder()).empty());
}
