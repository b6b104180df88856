// Where thumbnails go: shrunk to the open-file preview's 128-pixel square and placed in it, and
// fitted and centred in the File page's image preview.

#include <gtest/gtest.h>

#include "ui/PreviewGeometry.h"

using orbisk::utils::IntRect;

// The larger side becomes 128 and the other side is scaled by the same factor and rounded. For
// example, 300 x 200 gives 200 x 128 / 300 = 85.3, so 85. 129 x 3 gives 2.98, so 3. Thumbnails no
// larger than 128 keep their size.
TEST(PreviewGeometryTest, LargeThumbnailsShrinkToTheSquareKeepingTheirShape)
{
    struct Case {
        int width, height;
        CPreviewSize expected;
    };
    const Case cases[] = {
        {300, 200, {128, 85}}, {200, 300, {85, 128}}, {256, 256, {128, 128}},
        {100, 60, {100, 60}},  {128, 128, {128, 128}}, {129, 3, {128, 3}},
        // 128 x 3 / 200 = 1.92: rounded to the nearest pixel.
        {200, 3, {128, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitThumbnailSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(PreviewGeometryTest, TheTargetIsTheSquareNarrowedToTheThumbnail)
{
    // In a 200-pixel inner area, the 128-pixel square is centred at (200 - 128) / 2 = 36, so it
    // spans 36 to 164 both ways.
    const IntRect inner{0, 0, 200, 200};
    struct Case {
        int width, height;
        IntRect expected;
    };
    // Smaller thumbnails are scaled up to fill the square along their longer side. 100 x 60
    // becomes 128 wide, and the height is then centred: 62 = 36 + (128 - 76) / 2.
    const Case cases[] = {
        // 128 x 85 is drawn 21 pixels below the square's top (36).
        {128, 85, {36, 57, 164, 143}},
        {100, 60, {36, 62, 164, 138}},
        {85, 128, {57, 36, 143, 164}},
        {50, 50, {36, 36, 164, 164}},
    };
    for (const Case& c : cases) {
        const IntRect target = FitPreviewRect(inner, c.width, c.height);
        EXPECT_EQ(target.left, c.expected.left) << c.width << " x " << c.height;
        EXPECT_EQ(target.top, c.expected.top) << c.width << " x " << c.height;
        EXPECT_EQ(target.right, c.expected.right) << c.width << " x " << c.height;
        EXPECT_EQ(target.bottom, c.expected.bottom) << c.width << " x " << c.height;
    }
    // 128 x 60 / 100 = 76.8, and the target keeps 76 rows, so here the fraction is dropped rather
    // than rounded.
    EXPECT_EQ(FitPreviewRect(inner, 100, 60).bottom - FitPreviewRect(inner, 100, 60).top, 76);
}

TEST(PreviewGeometryTest, TheInnerAreaLeavesRoomForTheBoxTitle)
{
    // Insets of 3 pixels on the left, right and bottom and 15 at the top. The rectangle 10,20 to
    // 150,170 becomes 13,35 to 147,167.
    const IntRect inner = PreviewInnerArea({10, 20, 150, 170});
    EXPECT_EQ(inner.left, 13);
    EXPECT_EQ(inner.top, 35);
    EXPECT_EQ(inner.right, 147);
    EXPECT_EQ(inner.bottom, 167);
}

TEST(PreviewGeometryTest, TheImagePreviewFitsAndCentresItsBitmap)
{
    struct Case {
        int innerWidth, innerHeight, width, height;
        CImagePreviewLayout expected;
    };
    // The bitmap is scaled down by whichever of the two ratios is smaller, never scaled up, and
    // then centred. A 120 x 60 bitmap in 60 x 60 halves to 60 x 30 and sits (60 - 30) / 2 = 15
    // down. In the last case, 20 / 50 = 0.4 gives 40 x 20 with (100 - 40) / 2 = 30 across.
    const Case cases[] = {
        {60, 60, 40, 30, {{40, 30}, 10, 15}},
        {60, 60, 60, 60, {{60, 60}, 0, 0}},
        {60, 60, 120, 60, {{60, 30}, 0, 15}},
        {60, 60, 30, 90, {{20, 60}, 20, 0}},
        // Wide, but the height runs out of room first.
        {100, 20, 100, 50, {{40, 20}, 30, 0}},
    };
    for (const Case& c : cases) {
        const CImagePreviewLayout layout = LayOutImagePreview(c.innerWidth, c.innerHeight, c.width, c.height);
        EXPECT_EQ(layout.size, c.expected.size) << c.width << " x " << c.height;
        EXPECT_EQ(layout.offsetX, c.expected.offsetX) << c.width << " x " << c.height;
        EXPECT_EQ(layout.offsetY, c.expected.offsetY) << c.width << " x " << c.height;
    }
}
