// Drawing-state attributes reaching a real offscreen GL context through the applier: quads drawn
// under replayed state sets and read back, and GL left as the replay found it.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "scenegraph/engine/AttrStack.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Image.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/OffscreenGLTest.h"

// Named, so that the using-directives stay out of the other tests of a unity build.
namespace attrsgltest {

using namespace Gap;
using namespace Gap::Attrs;
using Core::igRef;

namespace {

// Each test replays snapshots through an applier on an offscreen context and reads pixels, stencil
// values or GL state back; TearDown then checks that no counted object outlived the test.
class AttrGLTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        // Taken before the base SetUp, so objects made while the context is set up are counted on
        // both sides too.
        liveBefore = Core::igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        stacks = igAttrStackManager::_instantiate();
        applier = std::make_unique<igAttrApplier>();
    }
    void TearDown() override
    {
        // The stacks and the applier go first, so their references are released while the context
        // is still current.
        stacks.reset();
        applier.reset();  // its baselines
        // Textures released in the body leave their names for the context that is still current.
        igDeletePendingTextureNames();
        // The context goes only after the pending texture names have been deleted in it, and the
        // live count is checked last.
        OffscreenGLTest::TearDown();
        EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore);
    }

    // The drawing state with these attributes pushed in order.
    igRef<igStateSet> StateOf(std::initializer_list<igAttr*> attrs)
    {
        // The attributes are pushed in the order given, so a later attribute of the same class is
        // the one that shows.
        for (igAttr* attr : attrs)
            stacks->fastPushAttr(attr);
        igRef<igStateSet> state = stacks->snapshot();
        // Popped in reverse order, because a pop that does not name the top is ignored; the stacks
        // end empty, and only the returned snapshot holds the attributes.
        for (auto it = std::rbegin(attrs); it != std::rend(attrs); ++it)
            stacks->fastPopAttr(*it);
        return state;
    }

    // The whole window at depth z (1 near, -1 far), texture coordinates 0..1 across it.
    void DrawQuad(float z = 0.0f) const
    {
        // x and y run over Width() and Height(), the same pixel units in which ReadGLPixel and
        // DrawRect are given.
        DrawRect(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height()), z);
    }
    static void DrawRect(float x0, float y0, float x1, float y1, float z = 0.0f)
    {
        // The texture coordinate (0, 0) goes with the corner (x0, y0) and (1, 1) with (x1, y1), so
        // the texture's row 0 lies along y0.
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(x0, y0, z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(x1, y0, z);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(x1, y1, z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(x0, y1, z);
        glEnd();
    }

    int64_t liveBefore = 0;
    igRef<igAttrStackManager> stacks;
    std::unique_ptr<igAttrApplier> applier;
};

igRef<igColorAttr> AttrGLColor(float r, float g, float b, float a = 1.0f)
{
    igRef<igColorAttr> color = igColorAttr::_instantiate();
    color->setColor({r, g, b, a});
    return color;
}

// For any on/off state attribute class with _instantiate and setEnabled.
template <class T>
igRef<T> AttrGLSwitch(bool on)
{
    igRef<T> attr = T::_instantiate();
    attr->setEnabled(on);
    return attr;
}

uint8_t AttrGLReadStencil(int x, int y)
{
    uint8_t value = 0;
    // One stencil value read as a byte at window pixel (x, y).
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
}

// Every GL value an attribute of Attrs.h sets, and the matrix mode, read as floats.
std::vector<double> AttrGLStateFingerprint()
{
    // Doubles, so that the clip plane's GLdouble values fit beside the float queries without loss.
    std::vector<double> values;
    auto floats = [&](GLenum name, int count) {
        // Sixteen floats cover the largest query, a 4 x 4 matrix; count says how many of them are
        // kept.
        GLfloat buffer[16] = {};
        glGetFloatv(name, buffer);
        values.insert(values.end(), buffer, buffer + count);
    };
    for (GLenum capability : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_LINE_STIPPLE,
                              GL_NORMALIZE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_STIPPLE, GL_STENCIL_TEST,
                              GL_TEXTURE_2D, GL_CULL_FACE, GL_CLIP_PLANE0, GL_CLIP_PLANE1})
        values.push_back(glIsEnabled(capability));
    struct Query {
        GLenum name;
        int count;
    };
    for (const Query& query : {Query{GL_DEPTH_WRITEMASK, 1},
                               Query{GL_COLOR_WRITEMASK, 4},
                               Query{GL_CURRENT_COLOR, 4},
                               Query{GL_LINE_WIDTH, 1},
                               Query{GL_LINE_STIPPLE_PATTERN, 1},
                               Query{GL_LINE_STIPPLE_REPEAT, 1},
                               Query{GL_POLYGON_OFFSET_FACTOR, 1},
                               Query{GL_POLYGON_OFFSET_UNITS, 1},
                               Query{GL_FRONT_FACE, 1},
                               Query{GL_CULL_FACE_MODE, 1},
                               Query{GL_POLYGON_MODE, 2},
                               Query{GL_ALPHA_TEST_FUNC, 1},
                               Query{GL_ALPHA_TEST_REF, 1},
                               Query{GL_DEPTH_FUNC, 1},
                               Query{GL_STENCIL_FUNC, 1},
                               Query{GL_STENCIL_REF, 1},
                               Query{GL_STENCIL_VALUE_MASK, 1},
                               Query{GL_STENCIL_WRITEMASK, 1},
                               Query{GL_STENCIL_FAIL, 1},
                               Query{GL_STENCIL_PASS_DEPTH_FAIL, 1},
                               Query{GL_STENCIL_PASS_DEPTH_PASS, 1},
                               Query{GL_TEXTURE_BINDING_2D, 1},
                               Query{GL_MODELVIEW_MATRIX, 16},
                               Query{GL_PROJECTION_MATRIX, 16},
                               Query{GL_TEXTURE_MATRIX, 16},
                               Query{GL_VIEWPORT, 4},
                               Query{GL_DEPTH_RANGE, 2},
                               Query{GL_MATRIX_MODE, 1},
                               Query{GL_LIGHT_MODEL_TWO_SIDE, 1}})
        floats(query.name, query.count);
    GLfloat material[4] = {};
    // Front and back are read apart, so that a material's back colours are checked too.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (GLenum which : {GL_DIFFUSE, GL_AMBIENT}) {
            glGetMaterialfv(face, which, material);
            values.insert(values.end(), material, material + 4);
        }
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    values.push_back(mode);
    GLdouble plane[4] = {};
    // Only plane 1 is read, the index the tests give their clip planes.
    glGetClipPlane(GL_CLIP_PLANE1, plane);
    values.insert(values.end(), plane, plane + 4);
    GLubyte stipple[128] = {};
    // The 32 x 32 bit stipple pattern fills 128 bytes.
    glGetPolygonStipple(stipple);
    values.insert(values.end(), stipple, stipple + 128);
    return values;
}

igRef<igTextureAttr> AttrGLTexture(int format, int width, int height, const std::vector<uint8_t>& pixels,
                                   int rowBytes = 0)
{
    igRef<Gfx::igImage> image = Gfx::igImage::_instantiate();
    // EXPECT rather than ASSERT, as the helper has a value to return; a failed load marks the test
    // failed without stopping it.
    EXPECT_TRUE(image->loadBuffer(format, width, height, pixels.data(), pixels.size(), rowBytes));
    igRef<igTextureAttr> texture = igTextureAttr::_instantiate();
    texture->setImage(image.get());
    // Nearest filtering makes each pixel take one texel's colour exactly, so the checks can expect
    // pure colours.
    texture->setMinificationFilter(kFilterNearest);
    texture->setMagnificationFilter(kFilterNearest);
    return texture;
}

igRef<igTextureBindAttr> AttrGLBind(igTextureAttr* texture)
{
    igRef<igTextureBindAttr> bind = igTextureBindAttr::_instantiate();
    bind->setTexture(texture);
    return bind;
}

TEST_F(AttrGLTest, GeometryTakesTheColourOfTheStateItIsDrawnUnder)
{
    ClearGLBuffers(kBlackPixel);
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    applier->begin();
    // The snapshot from StateOf is a temporary: apply is handed it while it still lives.
    applier->apply(StateOf({red.get()}).get());
    DrawQuad();
    applier->end();
    EXPECT_TRUE(PixelNear(ReadGLPixel(10, 10), kRedPixel));
}

TEST_F(AttrGLTest, APoppedColourGivesWayToTheOneBelowAndAnOverrideToNothingLater)
{
    ClearGLBuffers(kBlackPixel);
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    igRef<igColorAttr> green = AttrGLColor(0, 1, 0);
    igRef<igColorAttr> blue = AttrGLColor(0, 0, 1);

    stacks->fastPushAttr(red.get());
    stacks->fastPushAttr(green.get());
    // Three snapshots are taken along the way and every push is popped before the replay, so the
    // draws depend on the snapshots alone.
    igRef<igStateSet> inner = stacks->snapshot();
    stacks->fastPopAttr(green.get());
    igRef<igStateSet> afterPop = stacks->snapshot();
    stacks->fastPushOverride(blue.get());
    stacks->fastPushAttr(green.get());
    // green is pushed under the override, so this snapshot holds blue.
    igRef<igStateSet> overridden = stacks->snapshot();
    stacks->fastPopAttr(green.get());
    stacks->fastPopOverride(blue.get());
    stacks->fastPopAttr(red.get());

    applier->begin();
    applier->apply(inner.get());
    DrawRect(0, 0, 20, 64);
    // Between the draws, the applier moves GL from one snapshot's state to the next.
    applier->apply(afterPop.get());
    DrawRect(20, 0, 40, 64);
    applier->apply(overridden.get());
    DrawRect(40, 0, 64, 64);
    applier->end();
    EXPECT_TRUE(PixelNear(ReadGLPixel(10, 30), kGreenPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(30, 30), kRedPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(50, 30), kBluePixel));
}

TEST_F(AttrGLTest, BlendingMixesAHalfTransparentColourWithWhatIsThere)
{
    ClearGLBuffers(kWhitePixel);
    // Blend factors are not an attribute: the visual context sets them once.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    igRef<igColorAttr> halfRed = AttrGLColor(1, 0, 0, 0.5f);
    igRef<igBlendStateAttr> blend = AttrGLSwitch<igBlendStateAttr>(true);
    applier->begin();
    applier->apply(StateOf({halfRed.get()}).get());
    DrawRect(0, 0, 32, 64);
    applier->apply(StateOf({halfRed.get(), blend.get()}).get());
    DrawRect(32, 0, 64, 64);
    applier->end();
    glBlendFunc(GL_ONE, GL_ZERO);
    // Unblended, the half-transparent colour is written as it is, alpha 0.5 giving 128.
    EXPECT_TRUE(PixelNear(ReadGLPixel(10, 30), {255, 0, 0, 128}));
    // Blended over white: red is 1 x 0.5 + 1 x 0.5 = 1, giving 255; green 0 x 0.5 + 1 x 0.5 = 0.5,
    // giving 127; alpha 0.5 x 0.5 + 1 x 0.5 = 0.75, giving 191.
    EXPECT_TRUE(PixelNear(ReadGLPixel(50, 30), {255, 127, 127, 191}));
    // end switched blending back off, as it was when the replay began.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(AttrGLTest, ATextureShowsItsTexelsInEachImageLayout)
{
    // 2 x 2 texels, row 0 first: red, green over blue, white. Row 0 lies at t = 0 (the bottom).
    struct Case {
        const char* what;
        int format;
        int rowBytes;
        std::vector<uint8_t> pixels;
    };
    // The five cases hold one image in different layouts; padding bytes of 9 fill each row up to
    // its rowBytes, so a loader that did not skip them would show wrong colours. The 7-byte case's
    // last row stops after its 6 bytes, so 13 bytes are handed in, not 14.
    const Case cases[] = {
        {"BGRA, packed",
         Gfx::kImageBGRA8888,
         0,
         {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}},
        {"RGBA, packed",
         Gfx::kImageRGBA8888,
         0,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        {"BGR, rows of 8 bytes",
         Gfx::kImageBGR888,
         8,
         {0, 0, 255, 0, 255, 0, 9, 9, 255, 0, 0, 255, 255, 255, 9, 9}},
        {"RGB, rows of 7 bytes", Gfx::kImageRGB888, 7, {255, 0, 0, 0, 255, 0, 9, 0, 0, 255, 255, 255, 255}},
        {"BGRX, rows of 12 bytes", Gfx::kImageBGRX8888, 12, {0,   0, 255, 1, 0,   255, 0,   1, 9, 9, 9, 9,
                                                             255, 0, 0,   1, 255, 255, 255, 1, 9, 9, 9, 9}},
    };
    // One switch serves all the cases; each case's texture and bind end with the iteration, and
    // the names they leave are deleted in TearDown.
    igRef<igTextureStateAttr> texturing = AttrGLSwitch<igTextureStateAttr>(true);
    for (const Case& c : cases) {
        ClearGLBuffers(kBlackPixel);
        igRef<igTextureAttr> texture = AttrGLTexture(c.format, 2, 2, c.pixels, c.rowBytes);
        igRef<igTextureBindAttr> bind = AttrGLBind(texture.get());
        applier->begin();
        applier->apply(StateOf({texturing.get(), bind.get()}).get());
        DrawQuad();
        applier->end();
        // Pixel (10, 10) lies in the lower-left quarter, where t is near 0 and s is near 0: row 0,
        // column 0.
        EXPECT_TRUE(PixelNear(ReadGLPixel(10, 10), kRedPixel)) << c.what;
        EXPECT_TRUE(PixelNear(ReadGLPixel(50, 10), kGreenPixel)) << c.what;
        EXPECT_TRUE(PixelNear(ReadGLPixel(10, 50), kBluePixel)) << c.what;
        EXPECT_TRUE(PixelNear(ReadGLPixel(50, 50), kWhitePixel)) << c.what;
        // end turned texturing back off after each case.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.what;
    }
}

TEST_F(AttrGLTest, AMipMappedTextureAndTheRenderersTextureMatrixPutRowZeroOnTop)
{
    ClearGLBuffers(kBlackPixel);
    // 4 x 4 texels: rows 0 and 1 red, rows 2 and 3 blue. The renderer's matrix scales by
    // (1 / w, -1 / h) texture coordinates given in the texture's units; the quad's run 0..1, so
    // (1, -1) does the same here: t goes from 0 down to -1 and wraps, row 0 at the top.
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const bool red = row < 2;
            // Bytes in BGRA order, so red is {0, 0, 255, 255} and blue {255, 0, 0, 255}.
            pixels.insert(pixels.end(), {uint8_t(red ? 0 : 255), 0, uint8_t(red ? 255 : 0), 255});
        }
    }
    igRef<igTextureAttr> texture = AttrGLTexture(Gfx::kImageBGRA8888, 4, 4, pixels);
    texture->setMipMapMode(true);
    texture->setMinificationFilter(kFilterLinearMipmapLinear);
    igRef<igTextureBindAttr> bind = AttrGLBind(texture.get());
    igRef<igTextureMatrixAttr> matrix = igTextureMatrixAttr::_instantiate();
    Math::igMatrix44f scale;
    scale(1, 1) = -1.0f;
    matrix->setMatrix(scale);
    igRef<igTextureStateAttr> texturing = AttrGLSwitch<igTextureStateAttr>(true);
    igRef<igTextureMatrixStateAttr> matrixOn = AttrGLSwitch<igTextureMatrixStateAttr>(true);

    applier->begin();
    applier->apply(StateOf({texturing.get(), bind.get(), matrixOn.get(), matrix.get()}).get());
    DrawQuad();
    applier->end();
    // At y = 60, t = 60 / 64 ≈ 0.94 becomes -0.94 and wraps to 0.06, in row 0, so the pixel is
    // red; at y = 4, t = 0.0625 becomes 0.9375 after wrapping, in row 3, so it is blue.
    EXPECT_TRUE(PixelNear(ReadGLPixel(30, 60), kRedPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(30, 4), kBluePixel));
    GLint level1Width = 0;
    // The texture is bound only for the query and unbound at once, so the binding does not stay
    // behind.
    glBindTexture(GL_TEXTURE_2D, texture->getGLName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Level 1 of a 4 x 4 texture is 2 texels wide.
    EXPECT_EQ(level1Width, 2) << "mip-map levels built";
}

TEST_F(AttrGLTest, TheTextureMatrixSwitchedOffLeavesTextureCoordinatesAsTheyAre)
{
    igRef<igTextureMatrixAttr> matrix = igTextureMatrixAttr::_instantiate();
    Math::igMatrix44f scale;
    scale(0, 0) = 0.5f;
    matrix->setMatrix(scale);
    igRef<igTextureMatrixStateAttr> off = AttrGLSwitch<igTextureMatrixStateAttr>(false);
    igRef<igTextureMatrixStateAttr> on = AttrGLSwitch<igTextureMatrixStateAttr>(true);
    // Element [0][0] of the texture matrix, the one the scale sets.
    auto element00 = [] {
        GLfloat m[16] = {};
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        return m[0];
    };

    applier->begin();
    // Either order of the two slots must come out the same.
    applier->apply(StateOf({matrix.get(), off.get()}).get());
    // With the matrix switched off, GL's texture matrix is the identity even though the set holds
    // a texture matrix.
    EXPECT_FLOAT_EQ(element00(), 1.0f);
    applier->apply(StateOf({matrix.get(), on.get()}).get());
    EXPECT_FLOAT_EQ(element00(), 0.5f);
    // Leaving the matrix out entirely also gives the identity.
    applier->apply(StateOf({off.get()}).get());
    EXPECT_FLOAT_EQ(element00(), 1.0f);
    applier->end();
    EXPECT_FLOAT_EQ(element00(), 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The applier changes the matrix mode to reach the texture matrix and puts GL's default mode
    // back.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(AttrGLTest, TheRenderersFirstStencilFunctionMarksWhereGeometryPassesTheDepthTest)
{
    ClearGLBuffers(kBlackPixel);
    igRef<igDepthStateAttr> depth = AttrGLSwitch<igDepthStateAttr>(true);
    igRef<igStencilStateAttr> stencil = AttrGLSwitch<igStencilStateAttr>(true);
    igRef<igStencilFunctionAttr> mark = igStencilFunctionAttr::_instantiate();
    // Always passes and writes reference 1 under write mask 1; what each of the three operations
    // stands for lies inside setOperations.
    mark->setFunction(kCompareAlways);
    mark->setReference(1);
    mark->setReferenceMask(1);
    mark->setWriteMask(1);
    ASSERT_TRUE(mark->setOperations(0, 2, 0));
    igRef<igStencilFunctionAttr> through = igStencilFunctionAttr::_instantiate();
    through->setFunction(kCompareEqual);
    through->setReference(1);
    through->setReferenceMask(1);
    through->setWriteMask(1);
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    igRef<igColorAttr> green = AttrGLColor(0, 1, 0);

    applier->begin();
    // A near quad on the left hides the far one there: only the right half is marked.
    applier->apply(StateOf({depth.get(), red.get()}).get());
    // The near quad has z = 0.5 and no stencil, so it only fills the depth buffer on the left
    // half.
    DrawRect(0, 0, 32, 64, 0.5f);
    applier->apply(StateOf({depth.get(), stencil.get(), mark.get(), red.get()}).get());
    // The far quad fails the depth test on the left, behind the red quad, and passes on the right,
    // so only the right half is marked with 1.
    DrawQuad(-0.5f);
    // Drawing through the mask, without the depth test, reaches only the marked pixels.
    applier->apply(StateOf({stencil.get(), through.get(), green.get()}).get());
    DrawQuad(0.9f);
    applier->end();

    EXPECT_EQ(AttrGLReadStencil(10, 30), 0);
    EXPECT_EQ(AttrGLReadStencil(50, 30), 1);
    // The left half keeps the red of the near quad: green reached only the marked pixels.
    EXPECT_TRUE(PixelNear(ReadGLPixel(10, 30), kRedPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(50, 30), kGreenPixel));
}

TEST_F(AttrGLTest, AClipPlaneCutsInTheSpaceOfItsModelViewMatrix)
{
    ClearGLBuffers(kBlackPixel);
    // x >= 0 in a space shifted 16 pixels to the right of the window's: kept from x = 16 on.
    igRef<igClipPlaneAttr> plane = igClipPlaneAttr::_instantiate();
    ASSERT_TRUE(plane->setIndex(1));
    // The plane (1, 0, 0, 0) keeps points with x >= 0 in the shifted space, that is window x >=
    // 16.
    plane->setPlane({1, 0, 0, 0});
    Math::igMatrix44f shift;
    shift.setTranslation({16, 0, 0});
    plane->setModelViewMatrix(shift);
    igRef<igClipPlaneStateAttr> on = AttrGLSwitch<igClipPlaneStateAttr>(true);
    ASSERT_TRUE(on->setIndex(1));
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);

    applier->begin();
    applier->apply(StateOf({plane.get(), on.get(), red.get()}).get());
    // The applier loads the plane's matrix only to give GL the plane; model-view element [12]
    // holds the x translation, and it is back to 0 before the draw.
    GLfloat modelView[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_FLOAT_EQ(modelView[12], 0.0f) << "the model-view matrix is back";
    DrawQuad();
    applier->end();
    // x = 8 lies left of the plane and stays black; x = 24 lies right of it.
    EXPECT_TRUE(PixelNear(ReadGLPixel(8, 30), kBlackPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(24, 30), kRedPixel));
    // end switched clip plane 1 back off.
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
}

TEST_F(AttrGLTest, MatricesAndTheViewportPlaceTheGeometry)
{
    ClearGLBuffers(kBlackPixel);
    // A unit square drawn in the lower-left quarter of the window.
    igRef<igProjectionMatrixAttr> projection = igProjectionMatrixAttr::_instantiate();
    Math::igMatrix44f ortho;  // 0..1 onto -1..1
    // Scale by 2 and shift by -1: x = 0 goes to -1 and x = 1 to 1.
    ortho(0, 0) = 2;
    ortho(1, 1) = 2;
    ortho.setTranslation({-1, -1, 0});
    projection->setMatrix(ortho);
    igRef<igModelViewMatrixAttr> modelView = igModelViewMatrixAttr::_instantiate();
    igRef<igViewportAttr> viewport = igViewportAttr::_instantiate();
    // A 32 x 32 viewport at the origin makes the whole clip space cover the lower-left quarter of
    // the 64 x 64 window.
    viewport->setViewport(0, 0, 32, 32);
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);

    applier->begin();
    applier->apply(StateOf({projection.get(), modelView.get(), viewport.get(), red.get()}).get());
    DrawRect(0, 0, 1, 1);
    applier->end();
    EXPECT_TRUE(PixelNear(ReadGLPixel(16, 16), kRedPixel));
    // (48, 48) lies in the upper-right quarter, outside the viewport.
    EXPECT_TRUE(PixelNear(ReadGLPixel(48, 48), kBlackPixel));
}

TEST_F(AttrGLTest, EndPutsBackEveryStateAReplayChanged)
{
    // A GL state away from the defaults, so that restoring to defaults would show.
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glLineWidth(3.0f);
    glEnable(GL_CULL_FACE);
    glStencilFunc(GL_LEQUAL, 3, 0x7F);
    glMatrixMode(GL_PROJECTION);  // the applier works in model-view and puts the mode back
    // Every value that the attributes below touch, taken before the replay.
    const std::vector<double> before = AttrGLStateFingerprint();

    // The list gathers every attribute, so that all of them can be pushed in one loop and counted
    // against the snapshot.
    std::vector<igRef<igAttr>> attrs;
    auto add = [&](igAttr* attr) { attrs.emplace_back(attr); };
    add(AttrGLSwitch<igAlphaStateAttr>(true).get());
    add(AttrGLSwitch<igBlendStateAttr>(true).get());
    add(AttrGLSwitch<igDepthStateAttr>(true).get());
    add(AttrGLSwitch<igDepthWriteStateAttr>(false).get());
    add(AttrGLSwitch<igLightingStateAttr>(true).get());
    add(AttrGLSwitch<igLineStippleStateAttr>(true).get());
    add(AttrGLSwitch<igNormalizeNormalsStateAttr>(true).get());
    add(AttrGLSwitch<igPolygonOffsetStateAttr>(true).get());
    add(AttrGLSwitch<igPolygonStippleStateAttr>(true).get());
    add(AttrGLSwitch<igStencilStateAttr>(true).get());
    add(AttrGLSwitch<igTextureStateAttr>(true).get());
    add(AttrGLSwitch<igTextureMatrixStateAttr>(true).get());
    add(AttrGLSwitch<igTwoSidedLightingStateAttr>(true).get());
    igRef<igClipPlaneStateAttr> clipOn = AttrGLSwitch<igClipPlaneStateAttr>(true);
    // Index 1 is the plane the fingerprint reads.
    clipOn->setIndex(1);
    add(clipOn.get());
    igRef<igColorMaskAttr> mask = igColorMaskAttr::_instantiate();
    mask->setMask(false, true, false, true);
    add(mask.get());
    add(AttrGLColor(1, 0, 1, 0.5f).get());
    igRef<igLineWidthAttr> width = igLineWidthAttr::_instantiate();
    width->setWidth(5);
    add(width.get());
    igRef<igLineStippleAttr> lineStipple = igLineStippleAttr::_instantiate();
    lineStipple->setPattern(0x0F0F);
    lineStipple->setFactor(2);
    add(lineStipple.get());
    igRef<igPolygonOffsetAttr> offset = igPolygonOffsetAttr::_instantiate();
    offset->setFactor(3);
    offset->setUnits(4);
    add(offset.get());
    igRef<igPolygonStippleAttr> polygonStipple = igPolygonStippleAttr::_instantiate();
    // kByteCount bytes of 0x11.
    const std::vector<uint8_t> grid(igPolygonStippleAttr::kByteCount, 0x11);
    polygonStipple->setPattern(grid.data());
    add(polygonStipple.get());
    igRef<igFrontFaceWindingOrderAttr> winding = igFrontFaceWindingOrderAttr::_instantiate();
    winding->setOrder(kWindingClockwise);
    add(winding.get());
    igRef<igCullFaceAttr> cull = igCullFaceAttr::_instantiate();
    cull->setMode(true);
    add(cull.get());
    igRef<igPolygonModeAttr> polygonMode = igPolygonModeAttr::_instantiate();
    polygonMode->setMode(kPolygonLines);
    add(polygonMode.get());
    igRef<igAlphaFunctionAttr> alpha = igAlphaFunctionAttr::_instantiate();
    alpha->setFunction(kCompareGreater);
    alpha->setReference(0.25f);
    add(alpha.get());
    igRef<igDepthFunctionAttr> depthFunction = igDepthFunctionAttr::_instantiate();
    depthFunction->setFunction(kCompareEqual);
    add(depthFunction.get());
    igRef<igStencilFunctionAttr> stencil = igStencilFunctionAttr::_instantiate();
    stencil->setFunction(kCompareNotEqual);
    stencil->setReference(1);
    stencil->setReferenceMask(1);
    stencil->setWriteMask(1);
    stencil->setOperations(1, 2, 3);
    add(stencil.get());
    igRef<igMaterialAttr> material = igMaterialAttr::_instantiate();
    material->setDiffuse({1, 1, 1, 1});
    material->setAmbient({0.5f, 0.5f, 0.5f, 1});
    material->setBackColors({0, 1, 0, 1}, {0, 0.25f, 0, 1});
    add(material.get());
    // The texture itself is not added: only its bind is drawing state.
    igRef<igTextureAttr> texture = AttrGLTexture(Gfx::kImageL8, 1, 1, {128});
    add(AttrGLBind(texture.get()).get());
    igRef<igTextureFunctionAttr> textureFunction = igTextureFunctionAttr::_instantiate();
    textureFunction->setMode(kTextureReplace);
    add(textureFunction.get());
    Math::igMatrix44f scaled;
    scaled(0, 0) = 0.5f;
    igRef<igTextureMatrixAttr> textureMatrix = igTextureMatrixAttr::_instantiate();
    textureMatrix->setMatrix(scaled);
    add(textureMatrix.get());
    igRef<igClipPlaneAttr> plane = igClipPlaneAttr::_instantiate();
    plane->setIndex(1);
    plane->setPlane({0, 1, 0, -3});
    add(plane.get());
    igRef<igModelViewMatrixAttr> modelView = igModelViewMatrixAttr::_instantiate();
    modelView->setMatrix(scaled);
    add(modelView.get());
    igRef<igProjectionMatrixAttr> projection = igProjectionMatrixAttr::_instantiate();
    projection->setMatrix(scaled);
    add(projection.get());
    igRef<igViewportAttr> viewport = igViewportAttr::_instantiate();
    viewport->setViewport(1, 2, 3, 4);
    viewport->setDepthRange(0.25f, 0.75f);
    add(viewport.get());

    for (const igRef<igAttr>& attr : attrs)
        stacks->fastPushAttr(attr.get());
    igRef<igStateSet> state = stacks->snapshot();
    // reset before the replay, so that only the snapshot holds the attributes while the applier
    // works.
    stacks->reset();
    EXPECT_EQ(state->getCount(), static_cast<int>(attrs.size())) << "every one is drawing state";

    applier->begin();
    applier->apply(state.get());
    // The replay must have changed GL, or the check after end would prove nothing.
    EXPECT_NE(AttrGLStateFingerprint(), before);
    DrawQuad();
    applier->end();

    const std::vector<double> after = AttrGLStateFingerprint();
    ASSERT_EQ(after.size(), before.size());
    // Value by value, with a small tolerance, so that a failure names the value that was not put
    // back.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6) << "value " << i;

    // These lines return the values set at the top to GL's defaults, so that later tests start
    // from defaults.
    glMatrixMode(GL_MODELVIEW);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glDisable(GL_CULL_FACE);
    glLineWidth(1.0f);
}

TEST_F(AttrGLTest, AReplaySendsOnlyWhatChangesAndPutsBackWhatANewStateLeaves)
{
    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    igRef<igLineWidthAttr> width = igLineWidthAttr::_instantiate();
    width->setWidth(4);
    igRef<igDepthStateAttr> depth = AttrGLSwitch<igDepthStateAttr>(true);

    applier->begin();
    applier->apply(StateOf({red.get(), width.get()}).get());
    // Two attributes differ from what GL had, so two are sent.
    EXPECT_EQ(applier->getAppliedCount(), 2);
    applier->apply(StateOf({red.get(), width.get()}).get());
    // The same attribute objects in a new snapshot send nothing.
    EXPECT_EQ(applier->getAppliedCount(), 2) << "a new set with the same attributes sends nothing";
    applier->apply(StateOf({red.get(), width.get(), depth.get()}).get());
    // Only the depth switch is new.
    EXPECT_EQ(applier->getAppliedCount(), 3);
    applier->apply(StateOf({red.get()}).get());
    // The colour is unchanged; the width and the depth test, absent from the new set, are put
    // back: 3 + 2 = 5.
    EXPECT_EQ(applier->getAppliedCount(), 5) << "the width and the depth test put back";
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    // The width is back at 1, GL's value when the replay began.
    EXPECT_FLOAT_EQ(lineWidth, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    applier->end();
    // end puts back what the last set still held, the colour alone: 5 + 1 = 6.
    EXPECT_EQ(applier->getAppliedCount(), 6) << "only the colour was left to put back";

    applier->begin();
    // begin starts the count at 0.
    EXPECT_EQ(applier->getAppliedCount(), 0);
    applier->apply(StateOf({red.get()}).get());
    // Nothing is remembered from the last replay, so the colour is sent again.
    EXPECT_EQ(applier->getAppliedCount(), 1) << "a new replay starts from GL's own state";
    applier->end();
}

TEST_F(AttrGLTest, ADeadTexturesGLNameIsDeletedAtTheNextReplay)
{
    igRef<igTextureAttr> texture = AttrGLTexture(Gfx::kImageL8, 1, 1, {200});
    // getGLName makes the texture's name and leaves it bound, so it is unbound at once.
    const GLuint name = texture->getGLName();
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    texture.reset();
    EXPECT_TRUE(glIsTexture(name)) << "kept until a context is known to be current";
    applier->begin();
    // An empty replay is enough: the pending names are deleted then.
    applier->end();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(AttrGLTest, ATextureWithoutAnImageBindsNoTexture)
{
    igRef<igTextureAttr> texture = igTextureAttr::_instantiate();
    // Without an image there is nothing to load, and the name stays 0.
    EXPECT_EQ(texture->getGLName(), 0u);
}

TEST_F(AttrGLTest, TheCapabilitiesAreTheImplementationsAnswers)
{
    igCapabilityManager* capabilities = stacks->getCapabilityManager();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // Answered from GL's own limit, queried the same way here.
    EXPECT_EQ(capabilities->getCapability(igCapabilityManager::kMaxTextureSize), maxTextureSize);
    EXPECT_GE(capabilities->getCapability(igCapabilityManager::kMaxClipPlanes), kMaxClipPlanes);
}

TEST_F(AttrGLTest, AClearAttributeClearsWithItsValuesAndKeepsGLs)
{
    // GL's own clear colour is set to blue first, so that it shows if the attribute leaves its
    // green behind.
    glClearColor(0, 0, 1, 1);
    igRef<igClearAttr> clear = igClearAttr::_instantiate();
    clear->setColor({0, 1, 0, 1});
    clear->setClearMask(kClearColor | kClearStencil);
    clear->setStencil(5);
    clear->apply();
    EXPECT_TRUE(PixelNear(ReadGLPixel(5, 5), kGreenPixel));
    // The stencil bit in the mask made the attribute clear the stencil too, to 5.
    EXPECT_EQ(AttrGLReadStencil(5, 5), 5);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    // Blue is GL's clear colour again after apply.
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    // Back to GL's default clear colour.
    glClearColor(0, 0, 0, 0);
}

// Static arrays are drawn from GL buffers filled at their first draw and are then kept only
// there: drawn again they show the same, read back they give what was set, and GL's buffer
// bindings are left as they were.
TEST_F(AttrGLTest, StaticArraysAreDrawnFromTheirBuffersAndReadBackFromThem)
{
    igRef<igGeometryAttr> quad = igGeometryAttr::_instantiate();
    // Positions only, four vertices, covering x 0..32 over the window's full height.
    quad->configure(Gfx::igVertexFormat::positions(), 4);
    const float corners[4][3] = {{0, 0, 0}, {32, 0, 0}, {32, 64, 0}, {0, 64, 0}};
    for (int i = 0; i < 4; ++i)
        quad->setPosition(i, Math::igVec3f(corners[i][0], corners[i][1], corners[i][2]));
    igRef<Gfx::igIndexArray> indices = Gfx::igIndexArray::_instantiate();
    // Two triangles, 0-1-2 and 0-2-3, together make the rectangle.
    const uint32_t fan[6] = {0, 1, 2, 0, 2, 3};
    indices->setIndices(fan, 6);
    indices->setStatic(true);
    quad->setIndexArray(indices.get());
    quad->setPrimitives(kPrimitiveTriangles, 2);
    quad->setStatic(true);
    // Before the first draw the vertices are still in memory.
    ASSERT_NE(quad->getData(), nullptr);

    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    // The first frame fills the buffers and the second draws from them, and both must look the
    // same.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ClearGLBuffers(kBlackPixel);
        applier->begin();
        applier->apply(StateOf({red.get()}).get());
        quad->draw();
        // The test turns off the vertex array client state itself after the draw, so the next
        // frame and later tests do not start with it on.
        glDisableClientState(GL_VERTEX_ARRAY);
        applier->end();
        EXPECT_TRUE(PixelNear(ReadGLPixel(10, 30), kRedPixel));
        EXPECT_TRUE(PixelNear(ReadGLPixel(50, 30), kBlackPixel));
        GLint arrayBuffer = -1;
        GLint elementBuffer = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        // Both buffer bindings are 0 again after the draw.
        EXPECT_EQ(arrayBuffer, 0);
        EXPECT_EQ(elementBuffer, 0);
    }

    EXPECT_EQ(quad->getData(), nullptr) << "kept only in the buffer";
    EXPECT_EQ(indices->data(), nullptr);
    EXPECT_EQ(quad->getVertexCount(), 4);
    // Read back from the buffer, since getData is now null.
    EXPECT_EQ(quad->getPosition(2), Math::igVec3f(32, 64, 0));
    EXPECT_EQ(indices->getCount(), 6);
    EXPECT_EQ(indices->get(5), 3u);
    EXPECT_TRUE(quad->isConsistent());
    Math::igAABox box;
    // The bound is worked out from the buffered positions as well.
    quad->extendBound(box);
    EXPECT_EQ(box._max, Math::igVec3f(32, 64, 0));

    // The buffers go with their arrays, deleted at the next replay of their context.
    quad = nullptr;
    indices = nullptr;
    // Called by hand while the context is still current, so the buffers are gone before TearDown.
    igDeleteDeferredBuffers();
}

// A static array of megabytes goes wholly into its buffer, and past a draw piece its primitives
// are drawn in several calls: the last triangle, far into the array, shows as the first does,
// and every vertex reads back from the buffer.
TEST_F(AttrGLTest, ALargeStaticArrayIsWhollyInItsBufferAndWhollyDrawn)
{
    // 60,000 x 3 = 180,000 vertices, at 12 bytes each 2,160,000 bytes.
    constexpr int kTriangles = 60000;  // 180,000 vertices, 2 MB of positions
    igRef<igGeometryAttr> many = igGeometryAttr::_instantiate();
    ASSERT_TRUE(many->configure(Gfx::igVertexFormat::positions(), 3 * kTriangles));
    // Triangles between the first and the last are points on the window's corner.
    const float first[9] = {0, 0, 0, 16, 0, 0, 0, 64, 0};
    // The first triangle covers the left quarter up to x = 16 and the last the right quarter from
    // x = 48; every triangle between them stays all zero.
    const float last[9] = {48, 0, 0, 64, 0, 0, 64, 64, 0};
    many->setPositions(0, first, 3);
    many->setPositions(3 * kTriangles - 3, last, 3);
    many->setPrimitives(kPrimitiveTriangles, kTriangles);
    many->setStatic(true);

    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    ClearGLBuffers(kBlackPixel);
    applier->begin();
    applier->apply(StateOf({red.get()}).get());
    many->draw();
    glDisableClientState(GL_VERTEX_ARRAY);
    applier->end();
    EXPECT_TRUE(PixelNear(ReadGLPixel(4, 30), kRedPixel));
    // Nothing is drawn in the middle: the zero triangles between cover no pixels.
    EXPECT_TRUE(PixelNear(ReadGLPixel(32, 30), kBlackPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(60, 30), kRedPixel));

    EXPECT_EQ(many->getData(), nullptr) << "kept only in the buffer";
    EXPECT_EQ(many->getPosition(1), Math::igVec3f(16, 0, 0));
    // Vertex 90,000, halfway, was never written and reads back as zero.
    EXPECT_EQ(many->getPosition(3 * kTriangles / 2), Math::igVec3f(0, 0, 0));
    EXPECT_EQ(many->getPosition(3 * kTriangles - 1), Math::igVec3f(64, 64, 0));
    Math::igAABox box;
    many->extendBound(box);
    // The zero vertices add nothing beyond the first and last triangles, so the box's max is (64,
    // 64, 0).
    EXPECT_EQ(box._max, Math::igVec3f(64, 64, 0));
    many = nullptr;
    igDeleteDeferredBuffers();
}

// A maker that hands over the box of its positions spares the pass over them when the array
// goes to its buffer; a write to the positions after that makes the box be found again.
TEST_F(AttrGLTest, AStaticArrayKeepsTheBoxItWasHandedUntilItsPositionsAreWritten)
{
    const Math::igVec3f handedMin(-1, -1, -1);
    const Math::igVec3f handedMax(100, 100, 100);
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written);
        igRef<igGeometryAttr> triangle = igGeometryAttr::_instantiate();
        Math::igAABox handed;
        // A box wider than the triangle, so that it can be told apart from one worked out from the
        // positions.
        handed.set(handedMin, handedMax);
        ASSERT_TRUE(
            triangle->adopt(Gfx::igVertexFormat::positions(), {0, 0, 0, 16, 0, 0, 0, 64, 0}, &handed));
        if (written)
            triangle->setPosition(1, Math::igVec3f(32, 0, 0));
        triangle->setPrimitives(kPrimitiveTriangles, 1);
        triangle->setStatic(true);
        applier->begin();
        triangle->draw();
        glDisableClientState(GL_VERTEX_ARRAY);
        applier->end();
        ASSERT_EQ(triangle->getData(), nullptr) << "kept only in the buffer";
        Math::igAABox box;
        triangle->extendBound(box);
        // Unwritten, the handed box stands; written, the box is worked out again from the three
        // positions: min (0, 0, 0), max (32, 64, 0).
        EXPECT_EQ(box._min, written ? Math::igVec3f(0, 0, 0) : handedMin);
        EXPECT_EQ(box._max, written ? Math::igVec3f(32, 64, 0) : handedMax);
        triangle = nullptr;
        igDeleteDeferredBuffers();
    }
}

// Runs draw the stretches of a shared array they name and nothing between them.
TEST_F(AttrGLTest, RunsDrawOnlyTheVerticesTheyName)
{
    igRef<igGeometryAttr> strips = igGeometryAttr::_instantiate();
    ASSERT_TRUE(strips->configure(Gfx::igVertexFormat::positions(), 12));
    // Four triangles side by side, each a quarter of the window.
    for (int i = 0; i < 4; ++i) {
        const auto x0 = static_cast<float>(16 * i);
        // Triangle i covers x 16i..16i + 16 and reaches y = 128, past the window's top.
        const float corners[9] = {x0, 0, 0, x0 + 16, 0, 0, x0, 128, 0};
        strips->setPositions(3 * i, corners, 3);
    }
    strips->setPrimitives(kPrimitiveTriangles, 4);
    igRef<igGeometryAttr> some = igGeometryAttr::_instantiate();
    // some draws from strips' vertices without copying them.
    ASSERT_TRUE(some->share(strips.get()));
    // Runs start at vertices 0 and 9, three vertices each: triangles 0 and 3.
    some->addRun(0, 3);
    some->addRun(9, 3);
    // Two primitives, one for each run's three vertices.
    some->setPrimitives(kPrimitiveTriangles, 2);
    ASSERT_TRUE(some->isConsistent());

    igRef<igColorAttr> red = AttrGLColor(1, 0, 0);
    ClearGLBuffers(kBlackPixel);
    applier->begin();
    applier->apply(StateOf({red.get()}).get());
    some->draw();
    glDisableClientState(GL_VERTEX_ARRAY);
    applier->end();
    const bool drawn[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PixelNear(ReadGLPixel(16 * i + 2, 8), drawn[i] ? kRedPixel : kBlackPixel)) << i;
}

// Two contexts may name buffers alike: a dead array's buffer is deleted only by a replay of the
// context it was made for, and not at all once that context is gone.
TEST_F(AttrGLTest, ADeadArraysBufferIsDeletedOnlyByAReplayOfItsOwnContext)
{
    // The buffer names GL holds, among the first few hundred.
    auto liveBuffers = [] {
        std::vector<GLuint> names;
        // Names 1 to 511 are checked one by one; a buffer outside that range would not be counted.
        for (GLuint name = 1; name < 512; ++name) {
            if (glIsBuffer(name))
                names.push_back(name);
        }
        return names;
    };
    // Two ints in an array give two distinct addresses; only those addresses are used, as keys for
    // the contexts.
    const int contexts[2] = {};
    // An array drawn once in a replay of the context, then dropped: its buffer is handed over.
    auto drawAndDrop = [&](const void* context) {
        // The replay context is set before the draw, so the buffer is recorded for that context.
        igSetReplayContext(context);
        igRef<igGeometryAttr> line = igGeometryAttr::_instantiate();
        line->configure(Gfx::igVertexFormat::positions(), 2);
        line->setPrimitives(kPrimitiveLines, 1);
        line->setStatic(true);
        line->draw();
        glDisableClientState(GL_VERTEX_ARRAY);
        EXPECT_EQ(line->getData(), nullptr) << "kept in its buffer";
        // line ends with the lambda, leaving its buffer to be deleted by a later replay of that
        // context.
        igSetReplayContext(nullptr);
    };
    const std::vector<GLuint> before = liveBuffers();

    drawAndDrop(&contexts[0]);
    // One more buffer than before: the dropped array's buffer lives on.
    EXPECT_EQ(liveBuffers().size(), before.size() + 1);
    igSetReplayContext(&contexts[1]);
    igDeleteDeferredBuffers();
    EXPECT_EQ(liveBuffers().size(), before.size() + 1) << "another context's replay leaves it";
    igSetReplayContext(&contexts[0]);
    igDeleteDeferredBuffers();
    EXPECT_EQ(liveBuffers(), before) << "its own context's replay deletes it";

    drawAndDrop(&contexts[0]);
    // The record of the context's buffers is dropped, so even its own replay no longer deletes
    // them.
    igForgetDeferredBuffers(&contexts[0]);
    igSetReplayContext(&contexts[0]);
    igDeleteDeferredBuffers();
    igSetReplayContext(nullptr);
    std::vector<GLuint> after = liveBuffers();
    EXPECT_EQ(after.size(), before.size() + 1) << "forgotten with its context";
    // The test deletes the forgotten buffer itself, so that later tests start with the same names.
    for (GLuint name : after) {
        if (std::find(before.begin(), before.end(), name) == before.end())
            glDeleteBuffers(1, &name);
    }
}

}  // namespace

TEST_F(AttrGLTest, AMirroredBackSideIsLitLikeABackSideWithItsOwnReversedNormals)
{
    // One triangle over the window, wound clockwise as seen: its front faces away, so its normals
    // point away from the viewer and the light, and only a back side shows it.
    const float w = static_cast<float>(Width()) * 2.0f;
    const float h = static_cast<float>(Height()) * 2.0f;
    const float positions[3][3] = {{0, 0, 0}, {0, h, 0}, {w, 0, 0}};
    Gfx::igVertexFormat format;
    format.setNormals(true);
    format.setTextureCoordinates(Gfx::igVertexFormat::kTextureCoordinates2);
    std::vector<float> frontVertices;
    std::vector<float> backVertices;
    for (const auto& p : positions) {
        // Eight floats for each vertex: three for the position, three for the normal and two for
        // the texture coordinates; the front's normals point along -z and the back's along +z.
        frontVertices.insert(frontVertices.end(), {p[0], p[1], p[2], 0, 0, -1, 0, 0});
        backVertices.insert(backVertices.end(), {p[0], p[1], p[2], 0, 0, 1, 0, 0});
    }
    igRef<igGeometryAttr> front = igGeometryAttr::_instantiate();
    ASSERT_TRUE(front->adopt(format, std::move(frontVertices)));
    front->setPrimitives(kPrimitiveTriangles, 1);
    igRef<igGeometryAttr> back = igGeometryAttr::_instantiate();
    ASSERT_TRUE(back->adopt(format, std::move(backVertices)));
    back->setPrimitives(kPrimitiveTriangles, 1);
    igRef<igGeometryAttr> mirror = igGeometryAttr::_instantiate();
    // mirror takes front's vertices with six new texture coordinate floats, two for each of the
    // three vertices.
    ASSERT_TRUE(mirror->mirror(front.get(), Gfx::igVertexFormat::kTextureCoordinates2, std::vector<float>(6, 0.0f)));
    mirror->setPrimitives(kPrimitiveTriangles, 1);

    // A light from the viewer, no ambient light: a face turned from it stays black.
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat grey[4] = {0.6f, 0.6f, 0.6f, 1};
    const GLfloat towardsViewer[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    // Front faces are culled, so only a back side draws.
    glCullFace(GL_FRONT);
    auto drawn = [&](const igGeometryAttr& geometry) {
        ClearGLBuffers(kBlackPixel);
        // The client vertex array state is saved and put back around the draw.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        geometry.draw();
        glPopClientAttrib();
        return ReadGLPixel(10, 10);
    };
    const GLPixel own = drawn(*back);
    const GLPixel shared = drawn(*mirror);
    GLint twoSided = 1;
    // Read after both draws, so that any change to two-sided lighting left behind by them would
    // show.
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);

    // The back normal along +z faces the light along +z fully, so grey 0.6 x 255 = 153.
    EXPECT_TRUE(PixelNear(own, GLPixel{153, 153, 153, 255})) << own;
    EXPECT_TRUE(PixelNear(shared, own)) << shared;
    EXPECT_EQ(twoSided, GL_FALSE);  // put back for whatever draws next
}

}  // namespace attrsgltest
