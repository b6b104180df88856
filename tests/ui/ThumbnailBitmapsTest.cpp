// Thumbnails made into bitmaps: read from a model file's header for the open-file preview, and
// from the open model for the File page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "database/Dib.h"
#include "image/CWinBmp.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "ui/ThumbnailBitmaps.h"

namespace {

Bytes Picture(int width, int height)
{
    // The size is cast to size_t before the multiply, and every pixel gets the same opaque colour.
    return BitmapFile(width, height, std::vector<Rgba>(static_cast<size_t>(width) * height, Rgba{20, 120, 220, 255}));
}

class ThumbnailBitmapsTest : public ::testing::Test {
protected:
    // The model is written into the temporary folder, and its path is returned as a wide CString,
    // which is the form that ReadFilePreview takes.
    CString Save(WholeModel& file, const char* name)
    {
        const std::filesystem::path path = folder / name;
        file.SaveTo(path.string());
        return CString(path.wstring().c_str());
    }

    TempFolder folder;
};

}  // namespace

TEST_F(ThumbnailBitmapsTest, TheOpenPreviewShrinksTheStoredThumbnailToItsSquare)
{
    struct Case {
        int width, height, shownWidth, shownHeight;
    };
    // The preview fits the longer side into 128. For 300 x 200, 200 * 128 / 300 = 85.3 gives 85.
    // For 90 x 240, 90 * 128 / 240 = 48. A 100 x 60 picture already fits and is not enlarged.
    const Case cases[] = {{300, 200, 128, 85}, {100, 60, 100, 60}, {90, 240, 48, 128}};
    for (const Case& c : cases) {
        WholeModel file;
        file.description = L"Two rooms";
        file.thumbnail = &file.Image(Picture(c.width, c.height));
        const CFilePreview preview = ReadFilePreview(Save(file, "preview.zph"));
        ASSERT_TRUE(preview.bitmap) << c.width << " x " << c.height;
        EXPECT_EQ(preview.bitmap->GetWidth(), c.shownWidth);
        EXPECT_EQ(preview.bitmap->GetHeight(), c.shownHeight);
        EXPECT_EQ(preview.description, CString(L"Two rooms"));
    }
}

TEST_F(ThumbnailBitmapsTest, NothingToShowGivesNoBitmap)
{
    WholeModel bare;
    const CString withoutThumbnail = Save(bare, "bare.zph");
    std::ofstream(folder / "text.zph") << "not a model at all";
    // The cases are a model without a thumbnail, a text file with the model's extension, a file
    // that doesn't exist, a folder and an empty path; none of them may give a bitmap.
    const CString cases[] = {
        withoutThumbnail,
        CString((folder / "text.zph").wstring().c_str()),
        CString((folder / "missing.zph").wstring().c_str()),
        CString(folder.Wide().c_str()),
        CString(),
    };
    for (const CString& path : cases)
        EXPECT_FALSE(ReadFilePreview(path).bitmap) << std::wstring(path.GetString()).size();
}

TEST_F(ThumbnailBitmapsTest, TheFilePageKeepsThumbnailsUpTo256OnTheShortSide)
{
    struct Case {
        int width, height, shownWidth, shownHeight;
    };
    // 600 x 200 and 100 x 80 keep their sizes, while 512 x 300 comes out at half size, 256 x 150.
    const Case cases[] = {{512, 300, 256, 150}, {600, 200, 600, 200}, {100, 80, 100, 80}};
    for (const Case& c : cases) {
        CDib* image = new CDib;
        CDibRef hold(image);
        // 32 bits per pixel means 4 bytes per pixel, all set to 128.
        const std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 4, 128);
        ASSERT_TRUE(image->CreateFromPixels(c.width, c.height, 32, pixels.data(), 1.0));
        const auto bitmap = MakeThumbnailBitmapFromDib(image);
        ASSERT_TRUE(bitmap) << c.width << " x " << c.height;
        EXPECT_EQ(bitmap->GetWidth(), c.shownWidth);
        EXPECT_EQ(bitmap->GetHeight(), c.shownHeight);
    }
    // A null image must give no bitmap rather than fail.
    EXPECT_FALSE(MakeThumbnailBitmapFromDib(nullptr));
}
