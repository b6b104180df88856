// The item buffer: its size for a viewport, the search of an id near a point, the colour an id
// is drawn in, and a buffer drawn from a model whose edges show in their own colours. Also the
// stroke set's textures and the stroke bracket's GL state.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "database/Dib.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/NPREdge.h"
#include "settings/RenderingOptions.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/OffscreenGLTest.h"
#include "topology/NPREdgeSettings.h"
#include "view/ItemBuffer.h"
#include "view/MemoryGLContext.h"
#include "view/RenderItemBufferView.h"
#include "view/ZphView.h"

using orbisk::NPREdge;
using orbisk::NPREdgeSettings;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Writes the id's three low bytes into red, green and blue of the 4-byte pixel at column and row,
// with rows laid out one after another; alpha is left as it was. For example, 300 (0x12C) becomes
// 44, 1, 0.
void PutId(CItemBuffer& buffer, int column, int row, uint32_t id)
{
    uint8_t* pixel = buffer.GetPixels() + (static_cast<size_t>(row) * buffer.GetWidth() + column) * 4;
    pixel[0] = id & 0xFF;
    pixel[1] = (id >> 8) & 0xFF;
    pixel[2] = (id >> 16) & 0xFF;
}

// Zeroes every byte of width x height x 4, so no pixel holds an id before the test places its own.
void Clear(CItemBuffer& buffer)
{
    std::fill(buffer.GetPixels(),
              buffer.GetPixels() + static_cast<size_t>(buffer.GetWidth()) * buffer.GetHeight() * 4,
              uint8_t{0});
}

}  // namespace

TEST(ItemBuffer, TheBufferIsHalfTheViewportWithItsLongerSideAtMost800)
{
    struct Case {
        int width;
        int height;
        int bufferWidth;
        int bufferHeight;
    };
    // The buffer is half the viewport, and then scaled so its longer side is at most 800. 1920 x
    // 1080 halves to 960 x 540 and shrinks to 800 x 450, while 1000 x 700 only halves. 101 x 51
    // shows the halving rounds down to 50 x 25.
    const Case cases[] = {
        {1920, 1080, 800, 450}, {1000, 700, 500, 350}, {700, 1000, 350, 500},
        {1080, 1920, 450, 800}, {101, 51, 50, 25},
    };
    for (const Case& c : cases) {
        CZphView view;
        view.SetViewportRect(0, 0, c.width, c.height);
        CItemBuffer buffer(&view, false);
        // UpdateSize works from the viewport alone, so no GL context is needed here.
        buffer.UpdateSize();
        EXPECT_EQ(buffer.GetWidth(), c.bufferWidth) << c.width << " x " << c.height;
        EXPECT_EQ(buffer.GetHeight(), c.bufferHeight) << c.width << " x " << c.height;
    }
}

TEST(ItemBuffer, AnIdIsDrawnAsItsThreeLowBytes)
{
    CZphView view;
    // 300 is 256 + 44, so the colour is red 44, green 1, blue 0, the same byte split PutId uses.
    view.GetFrameState().itemColorCounter = 300;
    CColor color;
    view.NextItemColor(color);
    EXPECT_EQ(color.red, 44);
    EXPECT_EQ(color.green, 1);
    EXPECT_EQ(color.blue, 0);
    // With the counter at 0 the colour comes back equal to a default CColor.
    view.GetFrameState().itemColorCounter = 0;
    view.NextItemColor(color);
    EXPECT_EQ(color, CColor()) << "no counter, no colour";
}

TEST(ItemBuffer, AnIdIsFoundInTheThreeByThreeNeighbourhoodButNotAtTheBorder)
{
    CZphView view;
    view.SetViewportRect(0, 0, 40, 20);
    CItemBuffer buffer(&view, false);
    // Rendered once for its memory; without a model the pixels are then set by hand.
    buffer.Render();
    // A 40 x 20 viewport halves to 20 x 10, so view coordinates scale by 0.5 into the buffer.
    ASSERT_EQ(buffer.GetWidth(), 20);
    ASSERT_EQ(buffer.GetHeight(), 10);
    Clear(buffer);
    // View pixel (20, 10) is buffer column 10, row 10 - 5 = 5 from the bottom.
    PutId(buffer, 11, 6, 300);
    // Cell (11, 6) is the diagonal neighbour of (10, 5), the farthest corner of the 3 x 3 window
    // that is still searched.
    EXPECT_TRUE(buffer.ContainsItemNear(20, 10, 300)) << "only at the corner";
    EXPECT_FALSE(buffer.ContainsItemNear(20, 10, 301));
    // View x 16 halves to column 8, whose window covers columns 7 to 9 and misses column 11.
    EXPECT_FALSE(buffer.ContainsItemNear(16, 10, 300)) << "two columns away";

    Clear(buffer);
    // Fills the two bottom rows with the id across the full width, border columns included.
    for (int column = 0; column < buffer.GetWidth(); ++column) {
        PutId(buffer, column, 0, 300);
        PutId(buffer, column, 1, 300);
    }
    // The bottom row (view y 19 and 20 fall on row 0 and 1 of the buffer from the bottom).
    EXPECT_FALSE(buffer.ContainsItemNear(20, 19.5, 300)) << "the outer row";
    // View y 16 gives row 10 - 8 = 2, one row in from the edge; its window reaches row 1, which
    // holds the id.
    EXPECT_TRUE(buffer.ContainsItemNear(20, 16, 300)) << "a row in: its neighbour holds the id";
    // Column 0 lies on the border, so it is refused even though the rows around it hold the id.
    EXPECT_FALSE(buffer.ContainsItemNear(0, 16, 300)) << "the outer column";
}

TEST(ItemBuffer, ARenderedBufferShowsAnEdgeInItsIdColourAndFacesBlack)
{
    constexpr int kSize = 100;
    auto context = CreateMemoryGLContext(kSize, kSize, 24, 8, 8, 32);
    ASSERT_TRUE(context);
    CZphView view;
    // The view takes over the context released from its owner.
    view.SetGLContext(context.release());
    auto* model = new CZephyronModel();
    view.SetModel(model);
    model->Release();
    view.SetViewportRect(0, 0, kSize, kSize);
    model->GetOptions()->SetEdgeKind(1);
    model->GetOptions()->SetAxesShown(false);
    // A square from -2 to 2 in x and y, which the comment below relies on for its edges at y = -2
    // and y = 2.
    AddSquareFace(*model->GetRoot(), 0, 0, 2);
    CCamera camera;
    // Looking straight down the z axis with y up, model x and y map onto the screen without
    // rotation, and the origin sits in the middle.
    camera.SetEyeTargetUp(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    view.SetCamera(camera, 0.0);

    ASSERT_TRUE(view.CanUseItemBuffer());
    EXPECT_TRUE(view.PrepareItemBuffer());
    // A successful prepare leaves the view in the item-buffer-ready mode; the last line puts it
    // back to normal.
    EXPECT_EQ(view.GetDrawingMode(), DrawingMode::kItemBufferReady);
    CItemBuffer* buffer = view.GetItemBuffer();
    ASSERT_NE(buffer, nullptr);
    // Half of the 100-pixel viewport.
    EXPECT_EQ(buffer->GetWidth(), 50);
    // The square's four edges take ids 128 to 131 in list order; the first runs along y = -2.
    CPoint3d bottom;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, -2, 0), bottom));
    EXPECT_TRUE(buffer->ContainsItemNear(bottom.x, bottom.y, 128));
    // The edge at y = +2 lies across the whole square from this point, far outside the 3 x 3
    // window.
    EXPECT_FALSE(buffer->ContainsItemNear(bottom.x, bottom.y, 130));
    CPoint3d top;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 2, 0), top));
    EXPECT_TRUE(buffer->ContainsItemNear(top.x, top.y, 130));
    // The face's middle is black: no id.
    CPoint3d middle;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 0, 0), middle));
    // Converts the view point into a buffer cell the way rows are counted from the bottom. If the
    // origin maps to view (50, 50), the scale 0.5 gives column 25 and row 50 - 25 = 25.
    const int column = static_cast<int>(middle.x * buffer->GetScale());
    const int row = buffer->GetHeight() - static_cast<int>(middle.y * buffer->GetScale());
    const uint8_t* pixel = buffer->GetPixels() + (static_cast<size_t>(row) * buffer->GetWidth() + column) * 4;
    // Faces are drawn black, so all three colour bytes are zero, which is id 0. Alpha is not
    // checked.
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    view.GetFrameState().drawingMode = DrawingMode::kNormal;
}

// The stroke set's textures and the bracket, in a context of their own.
class StrokeSetGLTest : public OffscreenGLTest {
protected:
    static CDibRef BlackImage()
    {
        // A 4 x 4 image with 32 bits per pixel, all zero. The EXPECT inside this static helper
        // still reports against the running test.
        CDibRef dib(new CDib);
        std::vector<uint8_t> pixels(16 * 4, 0);
        EXPECT_TRUE(dib->CreateFromPixels(4, 4, 32, pixels.data(), 1.0));
        dib->LuminanceToAlpha();
        return dib;
    }

    static void Fill(NPREdge& set, const std::vector<int32_t>& lengths, int32_t numProtos, size_t images)
    {
        set.SetLengths(lengths);
        set.SetNumProtos(numProtos);
        // held keeps each image referenced while its raw pointer is gathered. When Fill returns,
        // only what SetImages kept remains.
        std::vector<CDibRef> held;
        std::vector<CDib*> pointers;
        for (size_t i = 0; i < images; ++i) {
            held.push_back(BlackImage());
            pointers.push_back(held.back().Get());
        }
        set.SetImages(pointers);
    }
};

TEST_F(StrokeSetGLTest, OnlyUsableSetsMakeTexturesAndOnlyOfTheImagesTheyHold)
{
    struct Case {
        const char* what;
        std::vector<int32_t> lengths;
        int32_t numProtos;
        size_t images;
        int32_t width;
        bool textures;
    };
    // Textures need at least one length, at least one variant, a positive width, and at least
    // lengths x variants images. The complete case has 2 x 2 = 4 images, while the second case is
    // one image short.
    const Case cases[] = {
        {"no variants", {50, 100}, 0, 2, 16, false},
        {"fewer images than lengths x variants", {50, 100}, 2, 3, 16, false},
        {"no width", {50}, 1, 1, 0, false},
        {"negative width", {50}, 1, 1, -4, false},
        {"no lengths", {}, 1, 1, 16, false},
        {"complete", {50, 100}, 2, 4, 16, true},
    };
    for (const Case& c : cases) {
        NPREdge set;
        Fill(set, c.lengths, c.numProtos, c.images);
        set.SetWidth(c.width);
        set.PrepareTextures();
        EXPECT_EQ(set.HasTextures(), c.textures) << c.what;
        // A set without textures answers 0 for any length and variant.
        const GLuint texture = set.GetStrokeTexture(75.0, 7);
        EXPECT_EQ(texture != 0, c.textures) << c.what;
        if (texture) {
            EXPECT_TRUE(glIsTexture(texture)) << c.what;
        }
        // Releasing deletes the GL names, so glIsTexture turns false for a texture made above.
        set.ReleaseTextures();
        EXPECT_FALSE(set.HasTextures()) << c.what;
        if (texture) {
            EXPECT_FALSE(glIsTexture(texture)) << c.what;
        }
    }
    // Leaves texturing off and nothing bound, so the next test in the context starts clean.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(StrokeSetGLTest, TheNearestLengthAndTheVariantPickTheTextureAndNewImagesDropTheOldTextures)
{
    NPREdge set;
    // Three lengths times three variants needs nine images.
    Fill(set, {50, 100, 200}, 3, 9);
    set.PrepareTextures();
    // 75 is as near to 50 as to 100: the earlier length; variant 7 is variant 1.
    const GLuint tie = set.GetStrokeTexture(75.0, 7);
    // 76 is 24 from 100 but 26 from 50, so length 100 wins. Variant 1 matches the tie's wrapped
    // variant, so only the length differs.
    const GLuint nearer = set.GetStrokeTexture(76.0, 1);
    EXPECT_NE(tie, 0u);
    EXPECT_NE(nearer, 0u);
    EXPECT_NE(tie, nearer);
    EXPECT_EQ(set.GetStrokeTexture(50.0, 1), tie);
    // Variant 4 wraps to 1, as 7 does (4 mod 3, 7 mod 3).
    EXPECT_EQ(set.GetStrokeTexture(100.0, 4), nearer);
    // Replacing the images deletes the textures made from the old ones, down to the GL name.
    set.SetImages({});
    EXPECT_FALSE(set.HasTextures());
    EXPECT_FALSE(glIsTexture(tie));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(StrokeSetGLTest, TheBracketDrawsInPixelsAndPutsEverythingBack)
{
    CZphView view;
    view.SetViewportRect(0, 0, Width(), Height());
    UsePixelProjection();
    // The opposite of what the bracket sets, so both its change and its restore can be seen.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    GLdouble projectionBefore[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projectionBefore);

    NPREdgeSettings bracket;
    // The order is Init, then BeginDraw, then EndDraw. EndDraw without a begin and BeginDraw
    // without a view are both no-ops.
    bracket.EndDraw();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "an end without a beginning changes nothing";
    bracket.BeginDraw();
    EXPECT_FALSE(bracket.IsBegun()) << "not attached";

    bracket.Init(&view);
    bracket.BeginDraw();
    ASSERT_TRUE(bracket.IsBegun());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // BeginDraw pushed one projection matrix onto the base entry, for drawing in pixels.
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
    bracket.BeginDraw();
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2) << "a second beginning changes nothing";
    EXPECT_EQ(bracket.GetStrokeSet(), nullptr) << "the view has no style";

    // EndDraw restores each flag to its earlier value and pops the projection, so the matrix below
    // matches the one saved before.
    bracket.EndDraw();
    EXPECT_FALSE(bracket.IsBegun());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLdouble projectionAfter[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(projectionAfter[i], projectionBefore[i]) << i;

    bracket.BeginDraw();
    bracket.SetStagePass(true);
    // Detach ends an open bracket itself and clears the stage-pass flag and the view.
    bracket.Detach();
    EXPECT_FALSE(bracket.IsBegun()) << "detaching ends the bracket";
    EXPECT_FALSE(bracket.IsStagePass());
    EXPECT_EQ(bracket.GetView(), nullptr);
    // Depth test and culling, turned on at the start, are switched off again for the tests that
    // share this context.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}
