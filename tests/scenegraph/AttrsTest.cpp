// The engine's drawing-state attributes and images: the registered types, the codes the renderer
// passes, references between textures and images, and images that refuse buffers too small for
// their size.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Image.h"

// Named, so that the using-directives stay out of the other tests of a unity build.
namespace attrstest {

using namespace Gap;
using namespace Gap::Attrs;
using Core::igRef;

namespace {

// Fixture that requires each test to leave the engine's live-object count where it found it, so
// every object a test creates must be released by the end of the test body.
class AttrsTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = Core::igObject::getLiveObjectCount(); }
    // Runs after the test body's igRef locals are destroyed, so a reference still held shows up as
    // a count above liveBefore.
    void TearDown() override { EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore); }
    // Also read mid-test, as liveBefore + 3 below, to count the objects that are still alive.
    int64_t liveBefore = 0;
};

// One row of the type tables, keeping the class name as text so a failing check can report which
// type it was.
struct AttrsRegisteredType {
    const char* name;
    const Core::igMetaObject* meta;
    void (*arkRegister)();
};

// Expands a class name into its stringized name, the address of its _Meta and its arkRegister
// function.
#define ATTRS_TYPE(ClassName)                                  \
    {                                                          \
#ClassName, &ClassName::_Meta, &ClassName::arkRegister \
    }

// The attribute types the engine start-up registers, in its order.
const AttrsRegisteredType kAttrsStartupTypes[] = {
    ATTRS_TYPE(igAlphaFunctionAttr),    ATTRS_TYPE(igAlphaStateAttr),
    ATTRS_TYPE(igBlendStateAttr),       ATTRS_TYPE(igClearAttr),
    ATTRS_TYPE(igClipPlaneAttr),        ATTRS_TYPE(igClipPlaneStateAttr),
    ATTRS_TYPE(igColorMaskAttr),        ATTRS_TYPE(igCullFaceAttr),
    ATTRS_TYPE(igDepthFunctionAttr),    ATTRS_TYPE(igDepthStateAttr),
    ATTRS_TYPE(igDepthWriteStateAttr),  ATTRS_TYPE(igFrontFaceWindingOrderAttr),
    ATTRS_TYPE(igLightingStateAttr),    ATTRS_TYPE(igLineStippleAttr),
    ATTRS_TYPE(igLineStippleStateAttr), ATTRS_TYPE(igLineWidthAttr),
    ATTRS_TYPE(igMaterialAttr),         ATTRS_TYPE(igPolygonModeAttr),
    ATTRS_TYPE(igPolygonOffsetAttr),    ATTRS_TYPE(igPolygonOffsetStateAttr),
    ATTRS_TYPE(igStencilFunctionAttr),  ATTRS_TYPE(igStencilStateAttr),
    ATTRS_TYPE(igTextureAttr),          ATTRS_TYPE(igTextureBindAttr),
    ATTRS_TYPE(igTextureFunctionAttr),  ATTRS_TYPE(igTextureMatrixStateAttr),
    ATTRS_TYPE(igTextureStateAttr),
};

// Used by the shaders and the traversal without being registered.
const AttrsRegisteredType kAttrsOtherTypes[] = {
    ATTRS_TYPE(igNormalizeNormalsStateAttr), ATTRS_TYPE(igPolygonStippleStateAttr),
    ATTRS_TYPE(igPolygonStippleAttr),        ATTRS_TYPE(igColorAttr),
    ATTRS_TYPE(igTextureMatrixAttr),         ATTRS_TYPE(igModelViewMatrixAttr),
    ATTRS_TYPE(igProjectionMatrixAttr),      ATTRS_TYPE(igViewportAttr),
    ATTRS_TYPE(igTwoSidedLightingStateAttr),
};

#undef ATTRS_TYPE

}  // namespace

// Registers each start-up type twice and requires the registry to grow by exactly one entry per
// type.
TEST_F(AttrsTest, StartUpRegistersEachOfTheTwentySevenAttributeTypesOnce)
{
    // The final count check relies on this size.
    ASSERT_EQ(std::size(kAttrsStartupTypes), 27u);
    Core::igRefAlchemy(3300);
    ASSERT_NE(Core::ArkCore(), nullptr);
    // Taken after start-up, so only what the loop adds is measured.
    const int before = Core::ArkCore()->getRegisteredTypeCount();
    for (const AttrsRegisteredType& type : kAttrsStartupTypes) {
        SCOPED_TRACE(type.name);
        EXPECT_STREQ(type.meta->getName(), type.name);
        type.arkRegister();
        // A second call that registered again would push the final count past before + 27.
        type.arkRegister();
        EXPECT_TRUE(Core::ArkCore()->isRegistered(type.meta));
    }
    EXPECT_EQ(Core::ArkCore()->getRegisteredTypeCount(), before + 27);
    Core::igReleaseAlchemy();
}

// For every listed type, checks that it derives from igAttr, has a type index no other listed type
// has, and creates an instance of exactly that type.
TEST_F(AttrsTest, EveryAttributeKindIsItsOwnConcreteClassWithItsOwnStack)
{
    std::set<int> typeIndices;
    auto check = [&](const AttrsRegisteredType& type) {
        SCOPED_TRACE(type.name);
        EXPECT_STREQ(type.meta->getName(), type.name);
        EXPECT_TRUE(type.meta->isOfType(&igAttr::_Meta));
        // set::insert reports false in .second when the index is already present, so a shared
        // index fails here.
        EXPECT_TRUE(typeIndices.insert(type.meta->getTypeIndex()).second);
        // The igRef releases the instance when the lambda returns, which keeps the fixture's count
        // balanced.
        igRef<Core::igObject> made(type.meta->createInstance());  // made without a reference
        // A failed ASSERT leaves only the lambda, so the loop goes on to the next type.
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isExactType(type.meta));
    };
    for (const AttrsRegisteredType& type : kAttrsStartupTypes)
        check(type);
    for (const AttrsRegisteredType& type : kAttrsOtherTypes)
        check(type);

    // The on/off kinds share the switch, not a stack.
    igRef<igDepthStateAttr> depth = igDepthStateAttr::_instantiate();
    EXPECT_TRUE(depth->isOfType(&igStateAttr::_Meta));
    // The depth state is a kind of igStateAttr but not of its sibling, the depth-write state.
    EXPECT_FALSE(depth->isOfType(&igDepthWriteStateAttr::_Meta));
    EXPECT_TRUE(igStateAttr::_Meta.isAbstract());
}

// Tries one code on each setter, using a fresh attribute each time, then uses kept objects to
// check that a refused call changes nothing.
TEST_F(AttrsTest, TheCodesTheRendererPassesAreTakenAndOthersRefused)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which is what lets the
        // table hold them.
        bool (*set)(int);
        int code;
        bool accepted;
    };
    // Each setter works on a fresh attribute; a refused code must leave the default in place.
    const Case cases[] = {
        {"alpha function greater", [](int c) { return igAlphaFunctionAttr::_instantiate()->setFunction(c); },
         4, true},
        {"alpha function 8", [](int c) { return igAlphaFunctionAttr::_instantiate()->setFunction(c); }, 8,
         false},
        {"depth function equal", [](int c) { return igDepthFunctionAttr::_instantiate()->setFunction(c); }, 2,
         true},
        {"depth function -1", [](int c) { return igDepthFunctionAttr::_instantiate()->setFunction(c); }, -1,
         false},
        {"stencil always", [](int c) { return igStencilFunctionAttr::_instantiate()->setFunction(c); }, 7,
         true},
        {"stencil replace where the depth test passes",
         [](int c) { return igStencilFunctionAttr::_instantiate()->setOperations(0, c, 0); }, 2, true},
        {"stencil operation 6",
         [](int c) { return igStencilFunctionAttr::_instantiate()->setOperations(0, c, 0); }, 6, false},
        {"minify linear mip-map linear",
         [](int c) { return igTextureAttr::_instantiate()->setMinificationFilter(c); }, 5, true},
        {"magnify with a mip-map filter",
         [](int c) { return igTextureAttr::_instantiate()->setMagnificationFilter(c); }, 5, false},
        {"wrap clamp", [](int c) { return igTextureAttr::_instantiate()->setWrapS(c); }, 0, true},
        {"wrap 2", [](int c) { return igTextureAttr::_instantiate()->setWrapT(c); }, 2, false},
        {"texture source 0", [](int c) { return igTextureAttr::_instantiate()->setSource(c); }, 0, true},
        {"texture source 1", [](int c) { return igTextureAttr::_instantiate()->setSource(c); }, 1, false},
        {"texture function modulate", [](int c) { return igTextureFunctionAttr::_instantiate()->setMode(c); },
         0, true},
        {"polygon mode lines", [](int c) { return igPolygonModeAttr::_instantiate()->setMode(c); }, 1, true},
        {"polygon mode 3", [](int c) { return igPolygonModeAttr::_instantiate()->setMode(c); }, 3, false},
        {"winding clockwise", [](int c) { return igFrontFaceWindingOrderAttr::_instantiate()->setOrder(c); },
         0, true},
        {"winding 2", [](int c) { return igFrontFaceWindingOrderAttr::_instantiate()->setOrder(c); }, 2,
         false},
        {"clip plane 5", [](int c) { return igClipPlaneAttr::_instantiate()->setIndex(c); }, 5, true},
        {"clip plane 6", [](int c) { return igClipPlaneAttr::_instantiate()->setIndex(c); }, 6, false},
        {"clip plane state 6", [](int c) { return igClipPlaneStateAttr::_instantiate()->setIndex(c); }, 6,
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.set(c.code), c.accepted) << c.what;

    igRef<igStencilFunctionAttr> stencil = igStencilFunctionAttr::_instantiate();
    // 9 in the last position is refused, and the checks below show the first two operations are
    // not stored either, so the call applies all three codes or none.
    EXPECT_FALSE(stencil->setOperations(2, 2, 9));
    EXPECT_EQ(stencil->getStencilFailOperation(), kStencilKeep);
    EXPECT_EQ(stencil->getDepthFailOperation(), kStencilKeep);
    igRef<igTextureAttr> texture = igTextureAttr::_instantiate();
    // 6 is refused, one past the 5 accepted above, and the filter stays kFilterLinear.
    EXPECT_FALSE(texture->setMinificationFilter(6));
    EXPECT_EQ(texture->getMinificationFilter(), kFilterLinear);
}

// Follows reference counts while a texture holds an image and a bind holds the texture, then
// releases them in stages.
TEST_F(AttrsTest, ATextureAndItsImageLiveUntilTheirLastHolderLetsGo)
{
    igRef<igTextureBindAttr> bind = igTextureBindAttr::_instantiate();
    {
        igRef<Gfx::igImage> image = Gfx::igImage::_instantiate();
        igRef<igTextureAttr> texture = igTextureAttr::_instantiate();
        EXPECT_TRUE(texture->setImage(image.get(), 0));
        // Level index kMaxLevels is refused.
        EXPECT_FALSE(texture->setImage(image.get(), igTextureAttr::kMaxLevels));
        texture->setImage(image.get(), 0);  // the same image again keeps one reference
        bind->setTexture(texture.get());
        // Each has two holders: the image is held by its local and the texture, the texture by its
        // local and the bind.
        EXPECT_EQ(image->getRefCount(), 2);
        EXPECT_EQ(texture->getRefCount(), 2);
    }  // the factory hands the bind on and lets go of the rest
    // The locals are gone, so bind, texture and image remain, each held by the one before it.
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 3);
    ASSERT_NE(bind->getTexture(), nullptr);
    ASSERT_NE(bind->getTexture()->getImage(0), nullptr);

    // A texture keeps its image after the bind that held it changes texture.
    igRef<igTextureAttr> kept = bind->getTexture();
    bind->setTexture(nullptr);
    // kept still holds the texture, which still holds the image, so all three stay alive.
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 3);
    kept.reset();
    // Dropping kept frees the texture and then its image, leaving only bind until the test ends.
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 1);
}

// Loads a 5 x 3 buffer in each of three formats, then checks that short buffers, zero or negative
// sizes, an unknown format, an oversized side and a short row length are refused.
TEST_F(AttrsTest, AnImageTakesTheImageLibrarysLayoutsAndRefusesShortBuffers)
{
    // The engine formats that the image library's RGB, RGBA and grey buffers map to.
    struct Case {
        int format;
        int bytesPerPixel;
    };
    const Case cases[] = {{Gfx::kImageBGR888, 3}, {Gfx::kImageBGRA8888, 4}, {Gfx::kImageL8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Gfx::igGetBytesPerPixel(c.format), c.bytesPerPixel);
        // 5 x 3 pixels: 45 bytes for BGR888, 60 for BGRA8888, 15 for L8.
        const size_t bytes = size_t(5) * 3 * c.bytesPerPixel;
        std::vector<uint8_t> pixels(bytes);
        // Each byte holds its index mod 256, so the last byte can be checked after the copy.
        for (size_t i = 0; i < bytes; ++i)
            pixels[i] = static_cast<uint8_t>(i);
        igRef<Gfx::igImage> image = Gfx::igImage::_instantiate();
        // One byte short, for example 44 of 45 bytes for BGR888, is refused.
        EXPECT_FALSE(image->loadBuffer(c.format, 5, 3, pixels.data(), bytes - 1));
        EXPECT_FALSE(image->isValid());
        EXPECT_FALSE(image->loadBuffer(c.format, 0, 3, pixels.data(), bytes));
        EXPECT_FALSE(image->loadBuffer(c.format, 5, -3, pixels.data(), bytes));
        ASSERT_TRUE(image->loadBuffer(c.format, 5, 3, pixels.data(), bytes));
        // The check below still reads the old last byte after this overwrite, which shows the load
        // copied the bytes.
        pixels.assign(bytes, 0);  // the image keeps its own copy
        // With no row length given, rows are packed: 5 pixels times bytes per pixel, for example
        // 15 for BGR888.
        EXPECT_EQ(image->getRowBytes(), 5 * c.bytesPerPixel);
        ASSERT_NE(image->getPixels(), nullptr);
        EXPECT_EQ(image->getPixels()[bytes - 1], static_cast<uint8_t>(bytes - 1));
    }
    igRef<Gfx::igImage> image = Gfx::igImage::_instantiate();
    const uint8_t one[4] = {};
    // Format code 8 is refused, although 4 bytes would hold one pixel in any format tested above.
    EXPECT_FALSE(image->loadBuffer(8, 1, 1, one, sizeof one));
    // Passing SIZE_MAX as the length leaves the side check alone to refuse a width one past
    // kMaxSide.
    EXPECT_FALSE(image->loadBuffer(Gfx::kImageBGR888, Gfx::igImage::kMaxSide + 1, 1, one, SIZE_MAX));
    // Two BGR pixels need 6 bytes per row, so a row length of 5 is refused.
    EXPECT_FALSE(image->loadBuffer(Gfx::kImageBGR888, 2, 1, one, sizeof one, 5));  // rows shorter than pixels
}

// Builds an image field by field with a row length wider than its width, then checks that the copy
// keeps that stride and that making the image taller drops the pixels.
TEST_F(AttrsTest, APictureCutFromALargerImageKeepsTheSourceRowLength)
{
    // A 3 x 2 picture at the top left of a 4 x 3 RGB buffer, set up piece by piece.
    const int sourceRow = 4 * 3;
    // 12 bytes per row (4 pixels x 3 bytes) over 3 rows makes 36 bytes.
    std::vector<uint8_t> source(size_t(sourceRow) * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    igRef<Gfx::igImage> image = Gfx::igImage::_instantiate();
    EXPECT_TRUE(image->setFormat(Gfx::kImageBGR888));
    image->setWidth(3);
    image->setHeight(2);
    image->setFlags(Gfx::kImageFlagDrawn);
    image->setRowBytes(sourceRow);
    // 20 bytes is refused: one full 12-byte row plus 8 bytes falls short of the 9 bytes of pixels
    // in the second row.
    EXPECT_FALSE(image->setPixels(source.data(), size_t(sourceRow) + 8));
    ASSERT_TRUE(image->setPixels(source.data(), source.size()));
    ASSERT_NE(image->getPixels(), nullptr);
    // Row 1 begins 12 bytes in, the source row length, not at 3 x 3 = 9.
    EXPECT_EQ(image->getPixels()[sourceRow], source[size_t(sourceRow)]);  // row 1 starts a source row on

    // Growing past the copied pixels withdraws them rather than reading beyond the buffer.
    image->setHeight(4);
    // Four rows at a 12-byte stride reach past the 36 bytes supplied, so no pixels are returned.
    EXPECT_EQ(image->getPixels(), nullptr);
}

}  // namespace attrstest
