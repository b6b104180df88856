// Offscreen renders of any size: the grid of tiles, the size check, renders in tiles against
// renders in one piece on both drawing roads, the pixel order and row order the caller asks
// for, and a view without its memory context.

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/TextRasterizer.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "platform/win32/WinTypes.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "view/MemoryGLContext.h"
#include "view/RenderBitmapView.h"
#include "view/TileRenderer.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Loads examples/house.zph under the directory named by ZPH_SOURCE_DIR, or under "." when the
// variable is unset. On a failed load it releases the new model and returns nullptr; otherwise the
// caller owns the reference and must Release it.
CZephyronModel* ReadHouse()
{
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    auto* model = new CZephyronModel();
    const std::string path = std::string(source ? source : ".") + "/examples/house.zph";
    if (!model->LoadFromFile(CString(path.c_str()))) {
        model->Release();
        return nullptr;
    }
    return model;
}

// Records the rectangles asked for and gives no image, so no tile is drawn.
class RectRecorder : public TileRendererDelegate {
public:
    struct Rect {
        float x, y, width, height;
        int column, row;
    };
    bool Begin(CTileRenderer*, float, float, int, int, int, bool, bool) override { return true; }
    void End(CTileRenderer*) override {}
    // Rectangles are appended in call order, so the vector shows the order in which the renderer
    // walks the grid.
    ImageRep* GetTileImage(CTileRenderer*, float x, float y, float width, float height, int column, int row) override
    {
        rects.push_back({x, y, width, height, column, row});
        return nullptr;
    }
    void PutTile(CTileRenderer*, ImageRep* image, int, int) override { delete image; }
    std::vector<Rect> rects;
};

// A source view over the house, drawing into its own offscreen context.
class TileRendererTest : public ::testing::Test {
protected:
    // Fails when either the memory context or the house cannot be made. The view takes over the
    // released context, and the local model reference is dropped once the view has been given the
    // model.
    bool OpenHouse(int width, int height)
    {
        auto context = CreateMemoryGLContext(width, height, 24, 8, 8, 32);
        CZephyronModel* model = ReadHouse();
        if (!context || !model)
            return false;
        source.SetGLContext(context.release());
        source.SetModel(model);
        model->Release();
        source.SetViewportRect(0, 0, width, height);
        // The house as its file shows it.
        source.SetCamera(model->GetCamera(), 0.0);
        return true;
    }

    // A maxTile of 0 leaves the view's own tile limit unchanged. The status of the render is kept
    // in result, where 0 means success, so each call is followed by a check of result.
    std::vector<uint8_t> Render(int width, int height, int maxTile, int mode = 0, bool flip = false)
    {
        // Every byte starts at 7, so any pixel the render never wrote still shows an alpha of 7
        // rather than 255.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 7);
        CRenderBitmapView view(&source, 24, 8);
        if (maxTile)
            view.SetMaxTileSize(maxTile, maxTile);
        // GL_BGRA_EXT with GL_UNSIGNED_BYTE stores each pixel as blue, green, red, alpha bytes.
        // That is why the tests below read blue from byte 0.
        result = view.RenderWithTileRetry(width, height, 4, 0, mode, GL_BGRA_EXT, GL_UNSIGNED_BYTE, flip, 72.0f,
                                          1.0f, pixels.data(), 0);
        return pixels;
    }

    CZphView source;
    int result = -1;
};

// 5000 / 1024 gives 4 full columns plus 904 pixels, so 5 columns. 3000 / 1024 gives 2 full rows
// plus 952 pixels, so 3 rows and 15 tiles. The last tile starts at 4 * 1024 = 4096 and 2 * 1024 =
// 2048, and its size is 5000 - 4096 = 904 by 3000 - 2048 = 952.
TEST_F(TileRendererTest, LargeImageIsCutIntoAGridWhoseLastTilesTakeTheRest)
{
    // The grid is worked out from the sizes alone, so a view without a source view is enough here.
    CRenderBitmapView view(nullptr, 24, 8);
    CTileRenderer renderer(&view, 5000, 3000, 1024, 1024, false, true, true);
    EXPECT_EQ(renderer.GetColumns(), 5);
    EXPECT_EQ(renderer.GetRows(), 3);
    EXPECT_EQ(renderer.GetBorder(), 0);
    RectRecorder recorder;
    renderer.SetDelegate(&recorder);
    // Every tile was skipped: the render cannot be a success.
    EXPECT_FALSE(renderer.Render(4, 0, nullptr, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE));
    ASSERT_EQ(recorder.rects.size(), 15u);
    const RectRecorder::Rect& last = recorder.rects.back();
    EXPECT_EQ(last.column, 4);
    EXPECT_EQ(last.row, 2);
    EXPECT_EQ(last.x, 4096.0f);
    EXPECT_EQ(last.y, 2048.0f);
    EXPECT_EQ(last.width, 904.0f);
    EXPECT_EQ(last.height, 952.0f);
    EXPECT_EQ(recorder.rects[0].width, 1024.0f);
    // The second rectangle is column 0, row 1, so the row changes before the column does.
    EXPECT_EQ(recorder.rects[1].row, 1) << "rows run inside columns";
}

// A border of 6 is the profile width 3 times the line width scale 2. The inner tile is 512 - 2 * 6
// = 500 wide, giving 2000 / 500 = 4 columns and 1000 / 500 = 2 rows.
TEST_F(TileRendererTest, BorderFollowsWideLinesAndTheLineWidthScale)
{
    ASSERT_TRUE(OpenHouse(64, 48));
    source.GetModel()->GetOptions()->SetProfiles(true);
    source.GetModel()->GetOptions()->SetProfileWidth(3);
    CRenderBitmapView view(&source, 24, 8);
    view.SetLineWidthScale(2.0);
    CTileRenderer renderer(&view, 2000, 1000, 512, 512, true, false, true);
    EXPECT_EQ(renderer.GetBorder(), 6);
    EXPECT_EQ(renderer.GetInnerTileWidth(), 500);
    EXPECT_EQ(renderer.GetOuterTileWidth(), 512);
    EXPECT_EQ(renderer.GetColumns(), 4);
    EXPECT_EQ(renderer.GetRows(), 2);
}

// 16384 * 16384 * 4 bytes is exactly 2^30 and passes, while one more row fails. 70000 * 70000 * 3
// is about 1.47e10, which must be computed wider than 32 bits to be caught. A zero width is
// refused.
TEST_F(TileRendererTest, ImageSizeIsCheckedWithoutOverflow)
{
    CRenderBitmapView view(nullptr, 24, 8);
    CTileRenderer renderer(&view, 16, 16, 16, 16, false, false, false);
    struct Case {
        int width, height, type;
        bool fits;
    };
    const Case cases[] = {
        {16384, 16384, kTileImageRGBA, true},   // 2^30 bytes exactly
        {16384, 16385, kTileImageRGBA, false},
        {32768, 32768, kTileImageRGB, false},   // 2^30 pixels, three times as many bytes
        {70000, 70000, kTileImageRGB, false},   // wraps to a small number in 32 bits
        {100000, 50000, kTileImageRGBA, false},
        {0, 10, kTileImageRGB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(renderer.CheckImageSize(c.width, c.height, c.type), c.fits);
    }
}

// Saved images and printed sheets are drawn through the scene graph unless someone turns the
// offscreen switch off.
TEST_F(TileRendererTest, OffscreenRendersTakeTheSceneGraphRoadFromTheStart)
{
    // The offscreen scene graph switch is on by default, and after one render the view holds a
    // scene.
    EXPECT_TRUE(IsOffscreenSceneGraphEnabled());
    ASSERT_TRUE(OpenHouse(64, 48));
    CRenderBitmapView view(&source, 24, 8);
    std::vector<uint8_t> pixels(size_t(64) * 48 * 4);
    ASSERT_EQ(view.RenderWithTileRetry(64, 48, 4, 0, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, false, 72.0f, 1.0f,
                                       pixels.data(), 0),
              0);
    EXPECT_NE(view.GetScene(), nullptr);
}

TEST_F(TileRendererTest, TiledRenderEqualsTheRenderInOnePiece)
{
    ASSERT_TRUE(OpenHouse(300, 200));
    // Stippled lines (the axes) restart their dash pattern where a tile cuts them.
    source.GetModel()->GetOptions()->SetAxesShown(false);
    struct Road {
        const char* name;
        bool sceneGraph;
    };
    constexpr int kWidth = 3000;
    constexpr int kHeight = 2000;
    for (const Road& road : {Road{"immediate", false}, Road{"scene graph", true}}) {
        SCOPED_TRACE(road.name);
        // The global switch is saved and put back so that later tests see its default value.
        const bool saved = IsOffscreenSceneGraphEnabled();
        SetOffscreenSceneGraphEnabled(road.sceneGraph);
        const std::vector<uint8_t> whole = Render(kWidth, kHeight, 0);
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> tiled = Render(kWidth, kHeight, 1024);
        ASSERT_EQ(result, 0);
        SetOffscreenSceneGraphEnabled(saved);
        // Counts the pixels whose blue, green and red differ from the first pixel, which is taken
        // as the background. More than a tenth of the image must differ.
        int drawn = 0;
        for (size_t i = 0; i < whole.size(); i += 4)
            drawn += whole[i] != whole[0] || whole[i + 1] != whole[1] || whole[i + 2] != whole[2];
        EXPECT_EQ(CountUnmatchedPixels(whole, tiled, kWidth, kHeight), 0);
        EXPECT_GT(drawn, kWidth * kHeight / 10) << "the house is in the picture";
    }
}

TEST_F(TileRendererTest, TheViewNameIsWrittenOnceAtTheTopLeftOfATiledImage)
{
    TextImagesInstalled textImages;
    // Straight down: "Top".
    ASSERT_TRUE(SetUpTopView(source, 120));
    CRenderingOptions& options = *source.GetModel()->GetOptions();
    options.SetAxesShown(false);
    options.SetDrawSky(false);
    options.SetDrawGround(false);
    options.SetBackgroundColor(CColor(255, 255, 255, 255));
    options.SetShowViewName(true);

    // 240 / 64 gives a 4 x 4 grid whose last row and column are 48 wide. The 64 x 40 corner box
    // lies inside the first tile.
    constexpr int kImage = 240;
    const std::vector<uint8_t> whole = Render(kImage, kImage, 0);
    ASSERT_EQ(result, 0);
    const std::vector<uint8_t> tiled = Render(kImage, kImage, 64);
    ASSERT_EQ(result, 0);
    int inCorner = 0;
    int elsewhere = 0;
    for (int y = 0; y < kImage; ++y)
        for (int x = 0; x < kImage; ++x) {
            const uint8_t* p = &tiled[(size_t(y) * kImage + x) * 4];
            // On the white background, ink is any pixel with all three colour bytes below 128.
            const bool ink = p[0] < 128 && p[1] < 128 && p[2] < 128;
            (x < 64 && y < 40 ? inCorner : elsewhere) += ink;
        }
    EXPECT_GT(inCorner, 5);
    EXPECT_EQ(elsewhere, 0) << "no tile writes the name again";
    EXPECT_EQ(CountUnmatchedPixels(whole, tiled, kImage, kImage), 0);
}

TEST_F(TileRendererTest, PixelsComeInTheAskedOrderOpaqueAndFlippedOnRequest)
{
    ASSERT_TRUE(OpenHouse(64, 48));
    // The house as it is drawn, top row first.
    const std::vector<uint8_t> upright = Render(64, 48, 0, 0, false);
    ASSERT_EQ(result, 0);
    const std::vector<uint8_t> flipped = Render(64, 48, 0, 0, true);
    ASSERT_EQ(result, 0);
    // A row is 64 * 4 = 256 bytes, and row y of the upright image must equal row 47 - y of the
    // flipped one.
    const size_t row = 64 * 4;
    for (int y = 0; y < 48; ++y)
        ASSERT_TRUE(std::equal(upright.begin() + y * row, upright.begin() + (y + 1) * row,
                               flipped.begin() + (47 - y) * row))
            << "row " << y;
    EXPECT_NE(upright, flipped) << "the picture is not the same upside down";


    // Looking away from the house: the background alone, blue first, opaque in both modes.
    CRenderingOptions& options = *source.GetModel()->GetOptions();
    options.SetDrawSky(false);
    options.SetDrawGround(false);
    options.SetBackgroundColor(CColor(200, 100, 50, 255));
    CCamera camera;
    // The eye at z = -10000 looks further down, towards -20000, so the house is out of the
    // picture.
    camera.SetEyeTargetUp(CPoint3d(0, 0, -10000), CPoint3d(0, 0, -20000), CVector3d(0, 1, 0));
    source.SetCamera(camera, 0.0);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const std::vector<uint8_t> pixels = Render(64, 48, 0, mode, false);
        ASSERT_EQ(result, 0);
        // Alpha starts at index 3 and repeats every 4 bytes. It must be 255 everywhere, in both
        // modes.
        for (size_t i = 3; i < pixels.size(); i += 4)
            ASSERT_EQ(pixels[i], 255);
        if (mode == 1)
            continue;  // print mode draws on white
        // In BGRA order, CColor(200, 100, 50) is read back as 50, 100, 200, within a tolerance of
        // 2.
        EXPECT_NEAR(pixels[0], 50, 2);
        EXPECT_NEAR(pixels[1], 100, 2);
        EXPECT_NEAR(pixels[2], 200, 2);
    }
}

TEST_F(TileRendererTest, TransparentModeClearsTheBackgroundOnBothRoads)
{
    ASSERT_TRUE(OpenHouse(120, 80));
    source.GetModel()->GetOptions()->SetDrawSky(false);
    source.GetModel()->GetOptions()->SetDrawGround(false);
    for (bool sceneGraph : {false, true}) {
        SCOPED_TRACE(sceneGraph ? "scene graph" : "immediate");
        const bool saved = IsOffscreenSceneGraphEnabled();
        SetOffscreenSceneGraphEnabled(sceneGraph);
        // A 64 tile limit splits 120 x 80 into 2 x 2 tiles, so the two checked corners come from
        // different tiles.
        const std::vector<uint8_t> pixels = Render(120, 80, 64, CRenderBitmapView::kModeTransparent);
        SetOffscreenSceneGraphEnabled(saved);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(pixels[3], 0) << "top-left corner";
        EXPECT_EQ(pixels[pixels.size() - 1], 0) << "bottom-right corner";
        size_t opaque = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            opaque += pixels[i] == 255;
        // 120 * 80 = 9600 pixels, so more than 960 of them must be opaque.
        EXPECT_GT(opaque, pixels.size() / 4 / 10) << "the house stays opaque";
    }
}

TEST_F(TileRendererTest, ImageWiderThanTheLargestViewportIsDrawn)
{
    ASSERT_TRUE(OpenHouse(300, 200));
    int largest = 0;
    {
        // The probe is scoped so that its view is destroyed before the render below builds its
        // own.
        CRenderBitmapView probe(&source, 24, 8);
        largest = probe.GetMaxTileWidth();
    }
    ASSERT_GT(largest, 0);
    // At 1000 pixels wider than the largest tile, the image needs at least two columns.
    const int width = largest + 1000;
    const std::vector<uint8_t> pixels = Render(width, 16, 0);
    EXPECT_EQ(result, 0);
    // Every pixel was written: the buffer started with alpha 7.
    for (size_t i = 3; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;
}

TEST_F(TileRendererTest, ViewWithoutMemoryContextFailsAndLeavesTheBufferAlone)
{
    ASSERT_TRUE(OpenHouse(64, 48));
    CRenderBitmapView view(&source, 24, 8);
    // With its context released, the render must return E_FAIL, and the 7 fill shows that no byte
    // of the buffer was touched.
    view.ReleaseGLContext();
    std::vector<uint8_t> pixels(64 * 48 * 4, 7);
    EXPECT_EQ(view.RenderWithTileRetry(64, 48, 4, 0, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, false, 72.0f, 1.0f,
                                       pixels.data(), 0),
              E_FAIL);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 7; }));
}

}  // namespace
