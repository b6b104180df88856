// The scene-graph engine's start and release, and a view's visual context realised on a real
// offscreen GL context: viewport, images drawn in and pixels read back.

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/ImageRep.h"
#include "scenegraph/SceneGraphEngine.h"
#include "scenegraph/VisualContextHolder.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/engine/VisualContext.h"
#include "scenegraph/ext/BackEdgeSorter.h"
#include "scenegraph/ext/Shading.h"
#include "tests/support/OffscreenGLTest.h"

namespace {

using orbisk::imageutils::ImageRep;
using zephyron::graphics::CVisualContextHolder;
using zephyron::graphics::DrawImageRect;
using zephyron::graphics::VisualContextDesc;

// The window context's size, given both to the offscreen GL fixture and to Realize. The drawing
// tests use a rectangle at (10, 20) of 300x200, so they stay inside it: 10+300 = 310 ≤ 320 and
// 20+200 = 220 ≤ 240.
constexpr int kVisualCtxWidth = 320;
constexpr int kVisualCtxHeight = 240;

class VisualCtxTest : public OffscreenGLTest {
protected:
    VisualCtxTest() : OffscreenGLTest(kVisualCtxWidth, kVisualCtxHeight) {}

    // Fills only the size. Every other field of the description keeps its default, so each test
    // differs from the others only in width and height.
    static VisualContextDesc Desc(int width, int height)
    {
        VisualContextDesc desc;
        desc.width = width;
        desc.height = height;
        return desc;
    }
};

// An image of the library's layout (blue before red, top row first) whose top half is red, bottom
// half green, and whose columns from 300 on are blue: a rectangle 300 wide over it must come out
// red over green, with no blue.
std::unique_ptr<ImageRep> VisualCtxPatternImage(int side, int format)
{
    auto image = std::make_unique<ImageRep>();
    // Rows are reached through GetBytesPerLine rather than side times bytes per pixel, so any
    // padding at the end of a row is stepped over and never written as pixel data.
    image->Create(side, side, format, 0, nullptr);
    const int bytesPerPixel = image->GetBytesPerPixel();
    for (int row = 0; row < side; ++row) {
        uint8_t* line = image->GetPixels() + static_cast<size_t>(row) * image->GetBytesPerLine();
        for (int column = 0; column < side; ++column) {
            uint8_t* pixel = line + static_cast<size_t>(column) * bytesPerPixel;
            // Column 300 and row 100 are the split points. A 300x200 rectangle takes columns 0 to
            // 299, so it never shows blue, and it takes rows 0 to 199, so it shows rows 0 to 99
            // red over rows 100 to 199 green.
            const bool blue = column >= 300;
            const bool top = row < 100;
            // Byte 0 is blue in this layout. A one-byte grey image gets only this byte: 255 from
            // column 300 on and 0 before it, so its grey values carry no red/green split.
            pixel[0] = blue ? 255 : 0;
            if (bytesPerPixel == 1)
                continue;
            // Byte 1 (green) is set for the lower rows and byte 2 (red) for the upper rows, both
            // only left of column 300. Alpha is written only for four-byte pixels, so three-byte
            // RGB pixels end after red.
            pixel[1] = !blue && !top ? 255 : 0;
            pixel[2] = !blue && top ? 255 : 0;
            if (bytesPerPixel == 4)
                pixel[3] = 255;
        }
    }
    return image;
}

TEST_F(VisualCtxTest, RealizesWithNoHandlesAndLetsGoOfEverything)
{
    // The engine's live object count is taken before the holder exists and compared after its
    // scope closes. Any object the holder created and did not release on destruction would show as
    // a difference.
    const int64_t liveBefore = Gap::Core::igObject::getLiveObjectCount();
    {
        CVisualContextHolder holder;
        ASSERT_TRUE(holder.Realize(Desc(kVisualCtxWidth, kVisualCtxHeight)));
        Gap::Gfx::igVisualContext* context = holder.GetVisualContext();
        ASSERT_NE(context, nullptr);
        EXPECT_GT(holder.GetContextId(), 0);
        // All three native handles are null: the visual context is realised without a window,
        // device context or rendering context of its own.
        EXPECT_EQ(context->getWindowHandle(), nullptr);
        EXPECT_EQ(context->getDeviceContext(), nullptr);
        EXPECT_EQ(context->getRenderingContext(), nullptr);
        float width = 0.0f;
        float height = 0.0f;
        holder.GetSize(width, height);
        EXPECT_EQ(width, kVisualCtxWidth);
        EXPECT_EQ(height, kVisualCtxHeight);
    }
    EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
}

TEST_F(VisualCtxTest, FailedRealizeKeepsWhatTheHolderHad)
{
    CVisualContextHolder holder;
    // No window context of a negative size.
    EXPECT_FALSE(holder.Realize(Desc(-1, 10)));
    EXPECT_EQ(holder.GetVisualContext(), nullptr);

    // A successful Realize whose context pointer and id are kept, so the later failure can be
    // checked against them.
    ASSERT_TRUE(holder.Realize(Desc(64, 64)));
    Gap::Gfx::igVisualContext* realized = holder.GetVisualContext();
    const int id = holder.GetContextId();

    // The engine draws into the current context: with none, it cannot initialise.
    Context().ReleaseCurrent();
    const bool realizedWithoutContext = holder.Realize(Desc(64, 64));
    // The context is made current again before the results are checked. A failing expectation then
    // cannot leave the rest of the test, or the fixture's teardown, without a current GL context.
    ASSERT_TRUE(Context().MakeCurrent());
    EXPECT_FALSE(realizedWithoutContext);
    // A failed Realize keeps the earlier visual context and id rather than clearing or replacing
    // them.
    EXPECT_EQ(holder.GetVisualContext(), realized);
    EXPECT_EQ(holder.GetContextId(), id);
}

TEST_F(VisualCtxTest, ViewportSizeIgnoresTheOrigin)
{
    CVisualContextHolder holder;
    ASSERT_TRUE(holder.Realize(Desc(64, 64)));
    // The origin (10, 20) is passed but the GL viewport comes out at (0, 0). Only width and height
    // are applied, and GetSize then reports 300x200 instead of the 64x64 the holder was realised
    // with.
    holder.SetViewportSize(10, 20, 300, 200);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    float width = 0.0f;
    float height = 0.0f;
    holder.GetSize(width, height);
    EXPECT_EQ(width, 300.0f);
    EXPECT_EQ(height, 200.0f);
    UsePixelProjection();
}

TEST_F(VisualCtxTest, DrawImageRefusesWhatTheRectangleDoesNotFit)
{
    CVisualContextHolder holder;
    ASSERT_TRUE(holder.Realize(Desc(kVisualCtxWidth, kVisualCtxHeight)));
    const auto small = VisualCtxPatternImage(256, orbisk::imageutils::kFormatRGBA);
    const auto grey = VisualCtxPatternImage(512, orbisk::imageutils::kFormatGrey);
    const auto large = VisualCtxPatternImage(512, orbisk::imageutils::kFormatRGBA);
    // Each case pairs a reason with an image and a rectangle: a null image, a 256-wide image under
    // a 300-wide rectangle, a zero-width rectangle, and a one-byte grey image.
    struct Case {
        const char* what;
        ImageRep* image;
        DrawImageRect rect;
    };
    const Case cases[] = {
        {"no image", nullptr, {0, 0, 300, 200}},
        {"an image narrower than the rectangle", small.get(), {0, 0, 300, 200}},
        {"an empty rectangle", large.get(), {0, 0, 0, 200}},
        {"a grey image", grey.get(), {0, 0, 300, 200}},
    };
    // The buffers are cleared once for all cases. Pixel (5, 5) lies inside each non-empty
    // rectangle, so finding it still white after every refusal shows a refused draw wrote nothing.
    ClearGLBuffers(kWhitePixel);
    for (const Case& c : cases) {
        EXPECT_FALSE(holder.DrawImage(c.rect, c.image)) << c.what;
        EXPECT_EQ(ReadGLPixel(5, 5), kWhitePixel) << c.what;
    }
}

TEST_F(VisualCtxTest, DrawImagePutsTheTopRowOnTopAndRestoresTheState)
{
    CVisualContextHolder holder;
    ASSERT_TRUE(holder.Realize(Desc(kVisualCtxWidth, kVisualCtxHeight)));
    const auto image = VisualCtxPatternImage(512, orbisk::imageutils::kFormatRGB);
    ClearGLBuffers(kWhitePixel);
    // Depth testing is switched on before the draw so the test can see whether DrawImage leaves it
    // as it found it.
    glEnable(GL_DEPTH_TEST);

    ASSERT_TRUE(holder.DrawImage({10, 20, 300, 200}, image.get()));

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The test turns depth testing off itself, so GLStateIsClean judges only what DrawImage might
    // have left behind.
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(GLStateIsClean());
    // Rows 0 to 99 of the image are the upper half of the rectangle (GL's y runs up).
    EXPECT_EQ(ReadGLPixel(15, 20 + 199), kRedPixel);
    // The rectangle covers GL rows 20 to 219. Image row 0 lands at row 219 and image row 99 at row
    // 120, so 20+100 is the lowest red row and 20+99 the highest green one.
    EXPECT_EQ(ReadGLPixel(15, 20 + 100), kRedPixel);
    EXPECT_EQ(ReadGLPixel(15, 20 + 99), kGreenPixel);
    // Column 309, the rectangle's right edge, is image column 299, the last column before the blue
    // ones; it shows green here because row 20 is the bottom row.
    EXPECT_EQ(ReadGLPixel(10 + 299, 20), kGreenPixel);
    // Only the rectangle changed; the image's blue columns stayed out.
    EXPECT_EQ(ReadGLPixel(9, 25), kWhitePixel);
    // Column 310, one past the right edge, and row 220, one above the top, both stay white.
    EXPECT_EQ(ReadGLPixel(10 + 300, 25), kWhitePixel);
    EXPECT_EQ(ReadGLPixel(15, 20 + 200), kWhitePixel);
}

TEST_F(VisualCtxTest, ReadImageGivesBackWhatWasDrawn)
{
    CVisualContextHolder holder;
    ASSERT_TRUE(holder.Realize(Desc(kVisualCtxWidth, kVisualCtxHeight)));
    const auto drawn = VisualCtxPatternImage(512, orbisk::imageutils::kFormatRGBA);
    ClearGLBuffers(kWhitePixel);
    ASSERT_TRUE(holder.DrawImage({10, 20, 300, 200}, drawn.get()));

    ImageRep read;
    // The target is created with exactly the rectangle's 300x200 size and the drawn image's RGBA
    // format, so rows match byte for byte.
    read.Create(300, 200, orbisk::imageutils::kFormatRGBA, 0, nullptr);
    ASSERT_TRUE(holder.ReadImage({10, 20, 300, 200}, &read));
    // Read row r is compared with drawn row r. DrawImage put image row 0 at the top, so ReadImage
    // must put the rectangle's top GL row into row 0 for these rows to match.
    for (int row = 0; row < 200; ++row) {
        const uint8_t* expected = drawn->GetPixels() + static_cast<size_t>(row) * drawn->GetBytesPerLine();
        const uint8_t* actual = read.GetPixels() + static_cast<size_t>(row) * read.GetBytesPerLine();
        // Only the first 300 pixels of each row are compared: the drawn image is 512 wide and only
        // its left 300 columns fit in the rectangle.
        ASSERT_EQ(std::vector<uint8_t>(actual, actual + 300 * 4),
                  std::vector<uint8_t>(expected, expected + 300 * 4))
            << "row " << row;
    }
    EXPECT_TRUE(GLStateIsClean());
}

TEST_F(VisualCtxTest, ReadImageFillsOnlyTheRectangleOfALargerImage)
{
    CVisualContextHolder holder;
    ASSERT_TRUE(holder.Realize(Desc(kVisualCtxWidth, kVisualCtxHeight)));
    // The clear colour has a different value in each of red, green and blue, so the byte order of
    // the read pixels shows.
    ClearGLBuffers(GLPixel{10, 20, 30, 255});

    ImageRep image;
    // The target is pre-filled with 0x11 so that any byte ReadImage leaves untouched stays
    // recognisable.
    const std::vector<uint8_t> grey(64 * 64 * 3, 0x11);
    image.Create(64, 64, orbisk::imageutils::kFormatRGB, 0, grey.data());
    ASSERT_TRUE(image.GetPixels());
    ASSERT_TRUE(holder.ReadImage({5, 5, 30, 40}, &image));

    auto at = [&](int column, int row) {
        // Byte address of a pixel, using the image's own row stride and three bytes per pixel.
        return image.GetPixels() + static_cast<size_t>(row) * image.GetBytesPerLine() + column * 3;
    };
    // Blue first, as the image library stores it.
    EXPECT_EQ(at(0, 0)[0], 30);
    EXPECT_EQ(at(0, 0)[1], 20);
    EXPECT_EQ(at(0, 0)[2], 10);
    // (29, 39) is the last pixel of the 30x40 rectangle. (30, 0) and (0, 40) lie just outside it
    // and keep 0x11, so only the top-left 30x40 of the 64x64 image is written.
    EXPECT_EQ(at(29, 39)[0], 30);
    EXPECT_EQ(at(30, 0)[0], 0x11);
    EXPECT_EQ(at(0, 40)[0], 0x11);

    // A rectangle that leaves the window context reads nothing.
    EXPECT_FALSE(holder.ReadImage({kVisualCtxWidth - 10, 0, 30, 40}, &image));
    // The failed read leaves the pixels the earlier read wrote. The rectangle runs from column 310
    // to 340, past the 320-pixel width.
    EXPECT_EQ(at(0, 0)[0], 30);
}

TEST(VisualCtxEngineTest, StartsOnceAndReleasesOnlyWhatItStarted)
{
    // A plain test with no GL fixture. It needs no engine core running when it begins.
    ASSERT_EQ(Gap::Core::ArkCore(), nullptr);
    // Without a start, release leaves a core that someone else runs alone.
    Gap::Core::igRefAlchemy(3300);
    zephyron::graphics::ReleaseSceneGraphEngine();
    // The core is still running, so ReleaseSceneGraphEngine did not drop a reference it never
    // took. igReleaseAlchemy then balances the igRefAlchemy call.
    EXPECT_NE(Gap::Core::ArkCore(), nullptr);
    Gap::Core::igReleaseAlchemy();
    ASSERT_EQ(Gap::Core::ArkCore(), nullptr);

    zephyron::graphics::StartSceneGraphEngine();
    ASSERT_NE(Gap::Core::ArkCore(), nullptr);
    // A reference to the running core, kept to compare its address and type count after a second
    // start.
    const Gap::Core::igArkCore& core = *Gap::Core::ArkCore();
    const int registered = core.getRegisteredTypeCount();
    // 27 attribute types, the culling traversal, six extension classes and the shader library.
    EXPECT_GE(registered, 35);
    EXPECT_TRUE(core.isRegistered(&Gap::Attrs::igTextureStateAttr::_Meta));
    EXPECT_TRUE(core.isRegistered(&Gap::Sg::igFrustCullTraversal::_Meta));
    EXPECT_TRUE(core.isRegistered(&Gap::zephyron::BackEdgeSorter::_Meta));
    EXPECT_TRUE(core.isRegistered(&Gap::zephyron::ShaderLibrary::_Meta));
    // The default memory pool is compared by class name.
    EXPECT_EQ(core.getDefaultMemoryPoolClassName(), "igMallocMemoryPool");

    zephyron::graphics::StartSceneGraphEngine();
    // A second start reuses the same core and registers nothing new, so it does not count as
    // another reference.
    EXPECT_EQ(Gap::Core::ArkCore(), &core);
    EXPECT_EQ(core.getRegisteredTypeCount(), registered);

    // One start, one release: the core stops.
    zephyron::graphics::ReleaseSceneGraphEngine();
    EXPECT_EQ(Gap::Core::ArkCore(), nullptr);
    EXPECT_FALSE(zephyron::graphics::IsSceneGraphEngineStarted());
    // A further release with nothing started leaves the core absent.
    zephyron::graphics::ReleaseSceneGraphEngine();
    EXPECT_EQ(Gap::Core::ArkCore(), nullptr);
}

}  // namespace
