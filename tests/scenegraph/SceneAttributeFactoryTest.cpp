// The scene's attribute factory: one shared attribute per value, made from the display settings
// and the model's materials, textures and photo, dropped on changes and released at the next
// frame start.

#include "scenegraph/SceneAttributeFactory.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/Component.h"
#include "database/Dib.h"
#include "database/Layer.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Texture.h"
#include "model/ZephyronModel.h"
#include "scenegraph/engine/AttrStack.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "tests/support/OffscreenGLTest.h"

using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igVec4f;
using orbisk::utils::CColor;
using zephyron::graphics::SceneAttributeFactory;
namespace Attrs = Gap::Attrs;
namespace ext = Gap::zephyron;

namespace {

// A picture of one colour; 24 or 32 bits per pixel.
CDib* AttrFactoryPicture(int width, int height, int bitsPerPixel = 32)
{
    // Bytes per pixel are 3 for 24 bits and 4 for 32 bits. Every byte of the buffer is 0x80, so
    // each channel carries the same value.
    const int bytes = bitsPerPixel / 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * bytes), 0x80);
    auto* image = new CDib;
    image->CreateFromPixels(width, height, bitsPerPixel, pixels.data(), 1.0);
    return image;
}

// All four channels, alpha included, must match within 1e-5. The label names the case and channel.
void ExpectAttrFactoryColor(const igVec4f& actual, const igVec4f& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", channel " << i;
}

// Maps 0–255 channels onto 0–1; for example, 255 gives 1.0 and 51 gives 0.2.
igVec4f AttrFactoryUnit(const CColor& c)
{
    return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

// Each test builds a factory over the fixture model's display settings. TearDown destroys the
// factory and checks that every engine object it made has been released.
class AttrFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_liveAtStart = igObject::getLiveObjectCount();
        factory = std::make_unique<SceneAttributeFactory>();
        factory->SetRenderingOptions(&Options());
    }
    void TearDown() override
    {
        // The factory must be gone before the count is compared, so its cached attributes are
        // freed.
        factory.reset();
        EXPECT_EQ(igObject::getLiveObjectCount(), m_liveAtStart) << "the factory released everything";
        // Clears any photo a test gave the model.
        model.SetBackgroundImage(nullptr);
    }

    CRenderingOptions& Options() { return *model.GetOptions(); }

    // Listed by the model, which owns it.
    CMaterial* AddMaterial(CColor colour)
    {
        auto* material = new CMaterial();
        material->SetColor(colour);
        model.GetRoot()->GetMaterialManager()->AddMaterial(material);
        return material;
    }
    // One copy of the image covers width x height model units.
    CMaterial* AddTextured(CDib* image, double width, double height)
    {
        // The grey colour is set, but test 575 shows a textured material's surface comes out
        // white.
        CMaterial* material = AddMaterial(CColor(90, 90, 90, 255));
        auto* texture = new CTexture();
        texture->SetImage(image);
        texture->SetXScale(width);
        texture->SetYScale(height);
        material->SetTexture(texture);
        material->SetType(CMaterial::kTextured);
        return material;
    }
    // Both the shaded-with-textures mode and the textures-shown switch are needed; test 611 shows
    // that either alone gives no texture.
    void ShowTextures()
    {
        Options().SetRenderingMode(FaceStyle::kLegacyShadedWithTextures);
        Options().SetTexturesShown(true);
    }

    CZephyronModel model;
    std::unique_ptr<SceneAttributeFactory> factory;

private:
    int64_t m_liveAtStart = 0;
};

}  // namespace

// Widths below 1 share the width-1 attribute and widths above 22 share the width-22 one: 0 and -3
// return the same pointer as 1, and 40 returns the same pointer as 22.
TEST_F(AttrFactoryTest, NominalLineWidthsAreClampedToOneAndTwentyTwo)
{
    struct Case {
        int nominal;
        int shared;
        float pixels;
    };
    const Case cases[] = {{0, 1, 1.0f}, {-3, 1, 1.0f},   {1, 1, 1.0f},
                          {7, 7, 7.0f}, {22, 22, 22.0f}, {40, 22, 22.0f}};
    for (const Case& c : cases) {
        Attrs::igLineWidthAttr* width = factory->GetLineWidth(c.nominal);
        ASSERT_NE(width, nullptr) << c.nominal;
        EXPECT_EQ(width, factory->GetLineWidth(c.shared)) << c.nominal;
        EXPECT_FLOAT_EQ(width->getWidth(), c.pixels) << c.nominal;
    }
}

// At scale 0.5, width 1 would be 0.5 but is held at 1.0, and width 3 becomes 1.5. Width 4, cached
// before the change, is the same object, now 2.0.
TEST_F(AttrFactoryTest, TheLineWidthScaleScalesNewAndCachedWidthsButNotBelowOne)
{
    Attrs::igLineWidthAttr* four = factory->GetLineWidth(4);
    factory->SetLineWidthScale(0.5f);
    EXPECT_FLOAT_EQ(factory->GetLineWidth(1)->getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(factory->GetLineWidth(3)->getWidth(), 1.5f);
    EXPECT_EQ(factory->GetLineWidth(4), four) << "the cached width is resized, not replaced";
    EXPECT_FLOAT_EQ(four->getWidth(), 2.0f);
}

// Both changes are only 0.0009 away from 1, so the scales stay 1.0 and the cached width keeps 3.0.
TEST_F(AttrFactoryTest, ScaleChangesUnderOneThousandthChangeNothing)
{
    Attrs::igLineWidthAttr* three = factory->GetLineWidth(3);
    factory->SetLineWidthScale(1.0009f);
    factory->SetPolygonOffsetScale(0.9991f);
    EXPECT_FLOAT_EQ(factory->GetLineWidthScale(), 1.0f);
    EXPECT_FLOAT_EQ(factory->GetPolygonOffsetScale(), 1.0f);
    EXPECT_FLOAT_EQ(three->getWidth(), 3.0f);
}

// The factor is always the slope; the units are slope times the polygon offset scale in force when
// the offset was made. Index 0 was made before the scale became 2, so its units stay 4.0. Index 4,
// made after, has factor -1.5 and units -3.0.
TEST_F(AttrFactoryTest, PolygonOffsetsTakeThePolygonOffsetScaleOnlyWhenMade)
{
    const float slopes[] = {4.0f, 3.0f, 2.0f, 1.0f, -1.5f, -2.5f};
    Attrs::igPolygonOffsetAttr* first = factory->GetPolygonOffset(0);
    factory->SetPolygonOffsetScale(2.0f);
    for (int i = 0; i < 6; ++i) {
        Attrs::igPolygonOffsetAttr* offset = factory->GetPolygonOffset(i);
        EXPECT_FLOAT_EQ(offset->getFactor(), slopes[i]) << i;
        EXPECT_FLOAT_EQ(offset->getUnits(), slopes[i] * (i == 0 ? 1.0f : 2.0f)) << i;
    }
    EXPECT_EQ(factory->GetPolygonOffset(0), first);
}

// Each pattern is 32 rows of 4 bytes, a 32×32 bit mask. In the grid, every eighth row is solid
// 0xFF and every other row is 0x01 in each byte. In the dots, rows 0, 8, 16 and 24 are 0x11, rows
// 4, 12, 20 and 28 are 0x44, and all other rows are empty.
TEST_F(AttrFactoryTest, PolygonStipplesAreAGridAndSparseDots)
{
    const uint8_t* grid = factory->GetPolygonStipple(0)->getPattern();
    const uint8_t* dots = factory->GetPolygonStipple(1)->getPattern();
    for (int row = 0; row < 32; ++row) {
        const uint8_t gridByte = row % 8 == 0 ? 0xFF : 0x01;
        const uint8_t dotByte = row % 8 == 0 ? 0x11 : (row % 8 == 4 ? 0x44 : 0x00);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(grid[row * 4 + b], gridByte) << "row " << row;
            EXPECT_EQ(dots[row * 4 + b], dotByte) << "row " << row;
        }
    }
}

TEST_F(AttrFactoryTest, FixedAttributesCarryTheirTestsAndModes)
{
    EXPECT_EQ(factory->GetLineStipple(0)->getPattern(), 0x0F0F);
    EXPECT_EQ(factory->GetLineStipple(1)->getPattern(), 0x3333);
    EXPECT_EQ(factory->GetAlphaFunction()->getFunction(), Attrs::kCompareGreater);
    EXPECT_FLOAT_EQ(factory->GetAlphaFunction()->getReference(), 0.0f);
    EXPECT_EQ(factory->GetDepthFunction()->getFunction(), Attrs::kCompareEqual);
    EXPECT_EQ(factory->GetTextureFunction()->getMode(), Attrs::kTextureModulate);

    // Stencil function 0 always passes and writes the reference wherever it draws. Function 1
    // passes only where the stencil already equals the reference, and it leaves the stencil
    // unchanged.
    Attrs::igStencilFunctionAttr* mark = factory->GetStencilFunction(0);
    EXPECT_EQ(mark->getFunction(), Attrs::kCompareAlways);
    EXPECT_EQ(mark->getPassOperation(), Attrs::kStencilReplace);
    EXPECT_EQ(mark->getStencilFailOperation(), Attrs::kStencilKeep);
    EXPECT_EQ(mark->getDepthFailOperation(), Attrs::kStencilKeep);
    Attrs::igStencilFunctionAttr* through = factory->GetStencilFunction(1);
    EXPECT_EQ(through->getFunction(), Attrs::kCompareEqual);
    EXPECT_EQ(through->getPassOperation(), Attrs::kStencilKeep);
    // Both work on the low stencil bit alone: reference 1 with read and write masks 1.
    for (Attrs::igStencilFunctionAttr* s : {mark, through}) {
        EXPECT_EQ(s->getReference(), 1);
        EXPECT_EQ(s->getReferenceMask(), 1u);
        EXPECT_EQ(s->getWriteMask(), 1u);
    }

    EXPECT_TRUE(factory->GetCullFace(0)->getEnabled());
    EXPECT_FALSE(factory->GetCullFace(0)->getMode()) << "culls back faces";
    EXPECT_TRUE(factory->GetCullFace(1)->getMode()) << "culls front faces";
    EXPECT_FALSE(factory->GetNoCulling()->getEnabled());
    auto* twoSided = factory->GetTwoSidedLighting();
    EXPECT_TRUE(twoSided->isOfType(&Attrs::igTwoSidedLightingStateAttr::_Meta));
    EXPECT_TRUE(twoSided->getEnabled());
    EXPECT_EQ(factory->GetTwoSidedLighting(), twoSided) << "shared";
    EXPECT_EQ(factory->GetFrontFaceWinding(0)->getOrder(), 0);
    EXPECT_EQ(factory->GetFrontFaceWinding(1)->getOrder(), 1);

    // GetStateAttr returns a general attribute pointer; the kind depends on the index, so the cast
    // is checked against the type metadata.
    auto* maskOff = static_cast<Attrs::igColorMaskAttr*>(
        factory->GetStateAttr(SceneAttributeFactory::kColorMaskState, false));
    EXPECT_TRUE(maskOff->isOfType(&Attrs::igColorMaskAttr::_Meta));
    EXPECT_FALSE(maskOff->getRed() || maskOff->getGreen() || maskOff->getBlue() || maskOff->getAlpha());
    auto* depthOn = factory->GetStateAttr(SceneAttributeFactory::kDepthState, true);
    EXPECT_TRUE(depthOn->isOfType(&Attrs::igDepthStateAttr::_Meta));
    EXPECT_TRUE(static_cast<Attrs::igStateAttr*>(depthOn)->getEnabled());
    EXPECT_EQ(factory->GetStateAttr(SceneAttributeFactory::kDepthState, true), depthOn) << "shared";
    // The plane index passes through unchanged for both the enabled and the disabled state.
    EXPECT_EQ(factory->GetClipPlaneState(4, true)->getIndex(), 4);
    EXPECT_TRUE(factory->GetClipPlaneState(4, true)->getEnabled());
    EXPECT_FALSE(factory->GetClipPlaneState(4, false)->getEnabled());
}

TEST_F(AttrFactoryTest, AccessorsOutOfRangeGiveNull)
{
    // Each index is just outside the range the other tests use, so 13 already fails for states and
    // colours, and 6 fails for clip planes and polygon offsets. Null inputs also give null rather
    // than an attribute.
    const std::vector<std::pair<const char*, std::function<void*()>>> cases = {
        {"state -1", [&] { return factory->GetStateAttr(-1, true); }},
        {"state 13", [&] { return factory->GetStateAttr(13, true); }},
        {"state 13 off", [&] { return factory->GetStateAttr(13, false); }},
        {"clip plane 6", [&] { return factory->GetClipPlaneState(6, true); }},
        {"colour -1", [&] { return factory->GetColor(-1); }},
        {"colour 14", [&] { return factory->GetColor(14); }},
        {"line stipple 2", [&] { return factory->GetLineStipple(2); }},
        {"polygon offset 6", [&] { return factory->GetPolygonOffset(6); }},
        {"polygon stipple 2", [&] { return factory->GetPolygonStipple(2); }},
        {"cull face 2", [&] { return factory->GetCullFace(2); }},
        {"winding -1", [&] { return factory->GetFrontFaceWinding(-1); }},
        {"geometry state 3", [&] { return factory->GetGeometryState(3); }},
        {"stencil function 2", [&] { return factory->GetStencilFunction(2); }},
        {"default material 2", [&] { return factory->GetDefaultMaterial(2); }},
        {"no material", [&] { return factory->GetMaterial(nullptr); }},
        {"no layer", [&] { return factory->GetLayer(nullptr); }},
        {"no photo", [&] { return factory->GetOverlayTexture(nullptr); }},
    };
    for (const auto& [what, get] : cases)
        EXPECT_EQ(get(), nullptr) << what;
}

TEST_F(AttrFactoryTest, WithoutDisplaySettingsThereAreNoColoursMaterialsOrGeometryStates)
{
    CMaterial* material = AddMaterial(CColor(10, 20, 30, 255));
    // Taking the settings away after the material exists makes only the settings-dependent getters
    // return null.
    factory->SetRenderingOptions(nullptr);
    EXPECT_EQ(factory->GetColor(SceneAttributeFactory::kBackgroundColor), nullptr);
    EXPECT_EQ(factory->GetMaterial(material), nullptr);
    EXPECT_EQ(factory->GetDefaultMaterial(1), nullptr);
    EXPECT_EQ(factory->GetGeometryState(0), nullptr);
    EXPECT_NE(factory->GetLineWidth(2), nullptr) << "what needs no settings is still made";
}

TEST_F(AttrFactoryTest, ColourSlotsComeFromTheDisplaySettings)
{
    const CColor background(10, 20, 30), guide(40, 50, 60), edge(70, 80, 90), locked(100, 110, 120);
    const CColor inactive(1, 2, 3), cut(4, 5, 6), active(7, 8, 9), selected(11, 12, 13);
    Options().SetBackgroundColor(background);
    Options().SetGuideColor(guide);
    Options().SetEdgeColor(edge);
    Options().SetLockedColor(locked);
    Options().SetInactiveSectionColor(inactive);
    Options().SetSectionCutColor(cut);
    Options().SetActiveSectionColor(active);
    Options().SetSelectedColor(selected);
    Options().SetPhotoInFrontOpacity(0.25);

    const igVec4f backgroundUnit = AttrFactoryUnit(background);
    // Slot 2 is always red at alpha 0.5, and slot 9 is always 0.8 grey at alpha 0.2. Slot 5 keeps
    // the background's RGB with alpha 1 − 0.25 = 0.75 from the photo-in-front opacity. Slots 11 to
    // 13 are axis colours 1 to 3.
    const std::vector<std::pair<int, igVec4f>> cases = {
        {0, backgroundUnit},
        {1, AttrFactoryUnit(guide)},
        {2, {1.0f, 0.0f, 0.0f, 0.5f}},
        {3, AttrFactoryUnit(edge)},
        {4, AttrFactoryUnit(locked)},
        {5, {backgroundUnit[0], backgroundUnit[1], backgroundUnit[2], 0.75f}},
        {6, AttrFactoryUnit(inactive)},
        {7, AttrFactoryUnit(cut)},
        {8, AttrFactoryUnit(active)},
        {9, {0.8f, 0.8f, 0.8f, 0.2f}},
        {10, AttrFactoryUnit(selected)},
        {11, AttrFactoryUnit(Options().GetAxisColor(1))},
        {12, AttrFactoryUnit(Options().GetAxisColor(2))},
        {13, AttrFactoryUnit(Options().GetAxisColor(3))},
    };
    for (const auto& [slot, expected] : cases)
        ExpectAttrFactoryColor(factory->GetColor(slot)->getColor(), expected, "slot " + std::to_string(slot));
    EXPECT_EQ(Options().GetAxisColor(1), CColor(255, 0, 0));
}

TEST_F(AttrFactoryTest, ThePhotoVeilIsNeverClearAndIsMadeAgainEveryFrame)
{
    Options().SetPhotoInFrontOpacity(0.0);
    Attrs::igColorAttr* veil = factory->GetColor(SceneAttributeFactory::kPhotoVeilColor);
    // At opacity 0 the veil's alpha is 1 − 5/255, about 0.980, rather than a full 1.
    EXPECT_NEAR(veil->getColor()[3], 1.0f - 5.0f / 255.0f, 1e-6f);
    Attrs::igColorAttr* background = factory->GetColor(SceneAttributeFactory::kBackgroundColor);
    // The frame start puts the veil on the release list (count 1) but keeps the background colour.
    // The next veil request therefore builds a new one from opacity 1, giving alpha 0.
    factory->BeginFrame(&model, nullptr);
    EXPECT_EQ(factory->GetReleaseListCount(), 1);
    EXPECT_EQ(factory->GetColor(SceneAttributeFactory::kBackgroundColor), background);
    Options().SetPhotoInFrontOpacity(1.0);
    EXPECT_NEAR(factory->GetColor(SceneAttributeFactory::kPhotoVeilColor)->getColor()[3], 0.0f, 1e-6f);
}

TEST_F(AttrFactoryTest, GeometryStatesFadeOrHideWhatLiesOutsideTheEditedComponent)
{
    Options().SetBackgroundColor(CColor(200, 100, 50));
    Options().SetInactiveFade(0.4);
    Options().SetInstanceFade(0.7);
    Options().SetHideInactive(true);
    ext::GeometryStateAttr* normal = factory->GetGeometryState(0);
    ext::GeometryStateAttr* instances = factory->GetGeometryState(1);
    // State 0 is normal with no fade, and state 1 is faded by the instance fade 0.7. With
    // hide-inactive on, state 2 is hidden but still carries the inactive fade 0.4; all three fade
    // toward the background colour.
    ext::GeometryStateAttr* inactive = factory->GetGeometryState(2);
    EXPECT_EQ(normal->getMode(), ext::GeometryStateAttr::kNormal);
    EXPECT_FLOAT_EQ(normal->getFade(), 0.0f);
    EXPECT_EQ(instances->getMode(), ext::GeometryStateAttr::kFaded);
    EXPECT_FLOAT_EQ(instances->getFade(), 0.7f);
    EXPECT_EQ(inactive->getMode(), ext::GeometryStateAttr::kHidden);
    EXPECT_FLOAT_EQ(inactive->getFade(), 0.4f);
    for (ext::GeometryStateAttr* state : {normal, instances, inactive})
        ExpectAttrFactoryColor(state->getFadeColor(), AttrFactoryUnit(CColor(200, 100, 50)), "fade colour");
}

TEST_F(AttrFactoryTest, APlainMaterialIsItsColourWithoutBlending)
{
    CMaterial* material = AddMaterial(CColor(255, 0, 0, 255));
    ext::MaterialAttr* attr = factory->GetMaterial(material);
    ASSERT_NE(attr, nullptr);
    // The material is cached, so the second call returns the same attribute.
    EXPECT_EQ(factory->GetMaterial(material), attr) << "made once";
    ExpectAttrFactoryColor(attr->getColor()->getColor(), {1, 0, 0, 1}, "colour");
    ExpectAttrFactoryColor(attr->getMaterial()->getDiffuse(), {1, 0, 0, 1}, "diffuse");
    ExpectAttrFactoryColor(attr->getMaterial()->getAmbient(), {1, 0, 0, 1}, "ambient");
    // A plain material gets no texture, blending, alpha, depth-write or stencil attributes at all.
    EXPECT_EQ(attr->getTextureState(), nullptr);
    EXPECT_EQ(attr->getTextureBind(), nullptr);
    EXPECT_EQ(attr->getTextureMatrix(), nullptr);
    EXPECT_EQ(attr->getBlendState(), nullptr);
    EXPECT_EQ(attr->getAlphaState(), nullptr);
    EXPECT_EQ(attr->getDepthWriteState(), nullptr);
    EXPECT_EQ(attr->getStencilState(), nullptr);
}

TEST_F(AttrFactoryTest, ASemiTransparentMaterialBlendsOnlyWithTransparencyEnabled)
{
    CMaterial* material = AddMaterial(CColor(0, 0, 255, 255));
    material->SetUseTransparency(true);
    material->SetTransparency(0.5);

    // With transparency off, the 0.5 transparency is ignored: no blending, and the alpha comes
    // from the colour.
    Options().SetTransparencyEnabled(false);
    ext::MaterialAttr* opaque = factory->GetMaterial(material);
    EXPECT_EQ(opaque->getBlendState(), nullptr);
    EXPECT_FLOAT_EQ(opaque->getColor()->getColor()[3], 1.0f) << "the colour's own alpha";

    Options().SetTransparencyEnabled(true);
    // The notification drops the cached opaque attribute; the next GetMaterial rebuilds it with
    // blending and alpha 0.5.
    factory->OnSettingsChanged(CRenderingOptions::kTransparencyEnabledProperty);
    ext::MaterialAttr* blended = factory->GetMaterial(material);
    EXPECT_EQ(blended->getBlendState(), factory->GetStateAttr(SceneAttributeFactory::kBlendState, true));
    EXPECT_FLOAT_EQ(blended->getColor()->getColor()[3], 0.5f);
    // A blended material reuses the factory's shared depth-write-off and stencil-off attributes
    // rather than making its own.
    EXPECT_EQ(blended->getDepthWriteState(),
              factory->GetStateAttr(SceneAttributeFactory::kDepthWriteState, false));
    EXPECT_EQ(blended->getStencilState(), factory->GetStateAttr(SceneAttributeFactory::kStencilState, false));
    EXPECT_EQ(blended->getAlphaState(), nullptr) << "nothing is fully transparent";
}

TEST_F(AttrFactoryTest, XRayMaterialsAreSeeThroughWithTheXRayOpacity)
{
    CMaterial* material = AddMaterial(CColor(0, 255, 0, 255));
    material->SetUseTransparency(true);
    material->SetTransparency(0.5);
    Options().SetXRay(true);
    Options().SetXRayOpacity(0.6);
    ext::MaterialAttr* attr = factory->GetMaterial(material);
    // The alpha is the material's 0.5 times the X-ray opacity 0.6, which gives 0.3.
    EXPECT_NEAR(attr->getColor()->getColor()[3], 0.3f, 1e-6f);
    EXPECT_NE(attr->getBlendState(), nullptr);
    EXPECT_NE(attr->getDepthWriteState(), nullptr);
    EXPECT_NE(attr->getStencilState(), nullptr);

    // Default material 1 carries the X-ray opacity 0.6 as its alpha and blends.
    ext::MaterialAttr* front = factory->GetDefaultMaterial(1);
    EXPECT_NEAR(front->getColor()->getColor()[3], 0.6f, 1e-6f);
    EXPECT_EQ(front->getBlendState(), factory->GetStateAttr(SceneAttributeFactory::kBlendState, true));
    EXPECT_EQ(front->getAlphaState(), nullptr);
}

TEST_F(AttrFactoryTest, DefaultMaterialsTakeTheFaceColoursOrTheBackgroundInHiddenLine)
{
    Options().SetFrontFaceColor(CColor(255, 255, 255));
    Options().SetBackFaceColor(CColor(0, 0, 255));
    Options().SetBackgroundColor(CColor(0, 255, 0));
    ext::MaterialAttr* front = factory->GetDefaultMaterial(1);
    // Default material 1 takes the front-face colour and default material 0 the back-face colour.
    ext::MaterialAttr* back = factory->GetDefaultMaterial(0);
    ExpectAttrFactoryColor(front->getMaterial()->getDiffuse(), {1, 1, 1, 1}, "front");
    ExpectAttrFactoryColor(back->getColor()->getColor(), {0, 0, 1, 1}, "back");
    // Default materials explicitly switch texturing and the texture matrix off through the shared
    // off states.
    EXPECT_EQ(front->getTextureState(), factory->GetStateAttr(SceneAttributeFactory::kTextureState, false));
    EXPECT_EQ(front->getTextureMatrixState(),
              factory->GetStateAttr(SceneAttributeFactory::kTextureMatrixState, false));
    EXPECT_EQ(front->getTextureBind(), nullptr);
    EXPECT_EQ(front->getBlendState(), nullptr);

    // After the switch to hidden line and its notification, back default material 0 takes the
    // green background.
    Options().SetRenderingMode(FaceStyle::kHiddenLine);
    factory->OnSettingsChanged(CRenderingOptions::kRenderingModeProperty);
    ExpectAttrFactoryColor(factory->GetDefaultMaterial(0)->getColor()->getColor(), {0, 1, 0, 1},
                           "hidden line");
}

TEST_F(AttrFactoryTest, HiddenLineMaterialsTakeTheBackgroundWithTheirAlpha)
{
    CMaterial* material = AddMaterial(CColor(255, 0, 0, 255));
    Options().SetBackgroundColor(CColor(0, 0, 255));
    Options().SetRenderingMode(FaceStyle::kHiddenLine);
    ext::MaterialAttr* attr = factory->GetMaterial(material);
    // In hidden line, the lit surface takes the background, while the colour attribute keeps the
    // material's red and its alpha.
    ExpectAttrFactoryColor(attr->getMaterial()->getDiffuse(), {0, 0, 1, 1}, "surface");
    ExpectAttrFactoryColor(attr->getColor()->getColor(), {1, 0, 0, 1}, "colour");
}

TEST_F(AttrFactoryTest, ATexturedMaterialIsWhiteWithItsImageScaledToItsSize)
{
    ShowTextures();
    model.SetMipmapsEnabled(true);
    // An 8×4 24-bit picture, with one copy covering 2 × 4 model units.
    CMaterial* material = AddTextured(AttrFactoryPicture(8, 4, 24), 2.0, 4.0);
    ext::MaterialAttr* attr = factory->GetMaterial(material);
    ExpectAttrFactoryColor(attr->getMaterial()->getDiffuse(), {1, 1, 1, 1}, "surface");
    EXPECT_EQ(attr->getTextureState(), factory->GetStateAttr(SceneAttributeFactory::kTextureState, true));
    EXPECT_EQ(attr->getTextureMatrixState(),
              factory->GetStateAttr(SceneAttributeFactory::kTextureMatrixState, true));

    ASSERT_NE(attr->getTextureBind(), nullptr);
    Attrs::igTextureAttr* texture = attr->getTextureBind()->getTexture();
    ASSERT_NE(texture, nullptr);
    Gap::Gfx::igImage* image = texture->getImage(0);
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 4);
    // The 24-bit picture becomes a three-channel BGR image.
    EXPECT_EQ(image->getFormat(), Gap::Gfx::kImageBGR888);
    EXPECT_EQ(image->getFlags(), Gap::Gfx::kImageFlagTexture);
    EXPECT_EQ(texture->getWrapS(), Attrs::kWrapRepeat);
    EXPECT_EQ(texture->getWrapT(), Attrs::kWrapRepeat);
    // Mipmaps are on because the model enabled them, hence the trilinear minification filter.
    EXPECT_TRUE(texture->getMipMapMode());
    EXPECT_EQ(texture->getMinificationFilter(), Attrs::kFilterLinearMipmapLinear);
    EXPECT_EQ(texture->getMagnificationFilter(), Attrs::kFilterLinear);

    const Gap::Math::igMatrix44f& m = attr->getTextureMatrix()->getMatrix();
    // The matrix holds the inverse size on each axis: 1/2 = 0.5 across and −1/4 = −0.25 down, the
    // minus flipping the vertical axis.
    EXPECT_FLOAT_EQ(m(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(m(1, 1), -0.25f);
    EXPECT_FLOAT_EQ(m(2, 2), 1.0f);
}

TEST_F(AttrFactoryTest, TexturesFollowTheMipmapSwitchAndTheImageLayout)
{
    ShowTextures();
    model.SetMipmapsEnabled(false);
    CMaterial* material = AddTextured(AttrFactoryPicture(4, 4, 32), 1.0, 1.0);
    Attrs::igTextureAttr* texture = factory->GetMaterial(material)->getTextureBind()->getTexture();
    // A 32-bit picture becomes BGRA, and with mipmaps off minification is plain linear.
    EXPECT_EQ(texture->getImage(0)->getFormat(), Gap::Gfx::kImageBGRA8888);
    EXPECT_FALSE(texture->getMipMapMode());
    EXPECT_EQ(texture->getMinificationFilter(), Attrs::kFilterLinear);
}

TEST_F(AttrFactoryTest, TexturesShowOnlyInShadedModesWithTexturesShown)
{
    struct Case {
        int mode;
        bool shown;
        bool textured;
    };
    const Case cases[] = {
        {FaceStyle::kLegacyShadedWithTextures, true, true},   {FaceStyle::kShaded, true, true},
        {FaceStyle::kLegacyShadedWithTextures, false, false}, {FaceStyle::kWireframe, true, false},
        {FaceStyle::kHiddenLine, true, false},          {FaceStyle::kMonochrome, true, false},
    };
    CMaterial* material = AddTextured(AttrFactoryPicture(2, 2), 1.0, 1.0);
    for (const Case& c : cases) {
        Options().SetRenderingMode(c.mode);
        Options().SetTexturesShown(c.shown);
        // Every cached material is dropped each case; otherwise the attribute made in the first
        // mode would be returned again.
        factory->DropAllMaterials();
        ext::MaterialAttr* attr = factory->GetMaterial(material);
        EXPECT_EQ(attr->getTextureBind() != nullptr, c.textured) << "mode " << c.mode << " shown " << c.shown;
        EXPECT_EQ(attr->getTextureMatrix() != nullptr, c.textured) << "mode " << c.mode;
    }
}

TEST_F(AttrFactoryTest, ADroppedMaterialStaysAliveUntilTheNextFrameStarts)
{
    CMaterial* material = AddMaterial(CColor(1, 2, 3));
    igRef<ext::MaterialAttr> old = factory->GetMaterial(material);
    // The attribute is referenced twice: by the test's igRef and by the factory.
    EXPECT_EQ(old->getRefCount(), 2);
    factory->DropMaterial(material);
    // Dropping moves the factory's reference onto the release list, so the count stays 2.
    EXPECT_EQ(old->getRefCount(), 2) << "held by the release list";
    EXPECT_NE(factory->GetMaterial(material), old.get()) << "a new one is made";
    factory->BeginFrame(&model, nullptr);
    // The frame start empties the release list, leaving only the test's reference.
    EXPECT_EQ(old->getRefCount(), 1) << "released at the frame start";
    EXPECT_EQ(factory->GetReleaseListCount(), 0);
}

TEST_F(AttrFactoryTest, LayersAreMarkedAndTheirColourChangeDropsTheirMaterial)
{
    CLayer layer;
    ext::LayerAttr* marker = factory->GetLayer(&layer);
    EXPECT_EQ(marker->getLayer(), &layer);
    EXPECT_EQ(factory->GetLayer(&layer), marker);

    ext::MaterialAttr* material = factory->GetMaterial(layer.GetMaterial());
    // Change code 0 keeps the layer's material, but code 1 drops it onto the release list. The
    // layer marker survives both.
    factory->OnLayerChanged(0, &layer);
    EXPECT_EQ(factory->GetMaterial(layer.GetMaterial()), material) << "code 0 drops nothing";
    factory->OnLayerChanged(1, &layer);
    EXPECT_EQ(factory->GetReleaseListCount(), 1);
    EXPECT_EQ(factory->GetLayer(&layer), marker) << "the marker stays";
}

TEST_F(AttrFactoryTest, SettingsChangesDropWhatDependsOnTheProperty)
{
    const std::set<std::string> allMaterials = {"material", "default 0", "default 1"};
    const std::set<std::string> geometry = {"geometry 0", "geometry 1", "geometry 2"};
    std::set<std::string> backgroundInHiddenLine = allMaterials;
    backgroundInHiddenLine.insert(geometry.begin(), geometry.end());
    backgroundInHiddenLine.insert("colour 0");
    struct Case {
        int property;
        bool hiddenLine;
        std::set<std::string> dropped;
    };
    const Case cases[] = {
        {12, false, {"colour 0", "geometry 0", "geometry 1", "geometry 2"}},
        {12, true, backgroundInHiddenLine},
        {1, false, allMaterials},
        {3, false, allMaterials},
        {38, false, allMaterials},
        {39, false, allMaterials},
        {13, false, {"colour 3"}},
        {14, false, {"colour 10"}},
        {15, false, {"colour 1"}},
        {27, false, geometry},
        {34, false, {"colour 4"}},
        {36, false, {"default 0", "default 1"}},
        {40, false, {"colour 6"}},
        {41, false, {"colour 8"}},
        {42, false, {"colour 7"}},
        {0, false, {}},
        {25, true, {}},
    };
    CMaterial* material = AddMaterial(CColor(9, 9, 9));
    for (const Case& c : cases) {
        // A fresh factory per case starts with empty caches and an empty release list, so only
        // this case's notification is counted.
        SceneAttributeFactory probe;
        probe.SetRenderingOptions(&Options());
        // The mode is set before anything is built, so hidden-line cases build background-based
        // materials.
        Options().SetRenderingMode(c.hiddenLine ? FaceStyle::kHiddenLine
                                                : FaceStyle::kShaded);
        std::vector<std::pair<std::string, std::function<void*()>>> items;
        for (int i = 0; i < SceneAttributeFactory::kColorCount; ++i)
            items.emplace_back("colour " + std::to_string(i), [&probe, i] { return probe.GetColor(i); });
        for (int i = 0; i < 3; ++i)
            items.emplace_back("geometry " + std::to_string(i),
                               [&probe, i] { return probe.GetGeometryState(i); });
        for (int i = 0; i < 2; ++i)
            items.emplace_back("default " + std::to_string(i),
                               [&probe, i] { return probe.GetDefaultMaterial(i); });
        items.emplace_back("material", [&probe, material] { return probe.GetMaterial(material); });

        // Every item is built once before the notification. A dropped attribute is still held by
        // the release list, so its replacement cannot reuse its address, and a pointer change
        // reliably marks a drop.
        std::vector<void*> before;
        for (auto& item : items)
            before.push_back(item.second());
        probe.OnSettingsChanged(c.property);
        std::set<std::string> dropped;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].second() != before[i])
                dropped.insert(items[i].first);
        }
        EXPECT_EQ(dropped, c.dropped) << "property " << c.property << (c.hiddenLine ? " in hidden line" : "");
        // Each dropped item adds one release-list entry. For example, property 12 in shaded mode
        // drops colour 0 and three geometry states, so the count is 4.
        EXPECT_EQ(probe.GetReleaseListCount(), static_cast<int>(c.dropped.size()))
            << "property " << c.property;
    }
}

TEST_F(AttrFactoryTest, NearestPowersOfTwoRoundHalvesUp)
{
    // Each size goes to the nearer power of two, and a tie goes up. 3 sits between 2 and 4 and
    // rounds to 4. 640 is 128 above 512 and 384 below 1024, so it gives 512. 768 sits midway
    // between 512 and 1024 and gives 1024.
    const std::pair<int, int> cases[] = {{1, 1},     {2, 2},     {3, 4},      {480, 512},
                                         {640, 512}, {700, 512}, {768, 1024}, {800, 1024}};
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(SceneAttributeFactory::NearestPowerOfTwo(size), expected) << size;
}

TEST_F(AttrFactoryTest, TheOverlayTextureOfAPhotoIsAClampedPowerOfTwo)
{
    CDibRef picture(AttrFactoryPicture(640, 480));
    Attrs::igTextureBindAttr* overlay = factory->GetOverlayTexture(picture.Get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(factory->GetOverlayTexture(picture.Get()), overlay) << "cached for its image";
    Attrs::igTextureAttr* texture = overlay->getTexture();
    // Each axis is rounded on its own, so 640 and 480 both come out as 512.
    EXPECT_EQ(texture->getImage(0)->getWidth(), 512);
    EXPECT_EQ(texture->getImage(0)->getHeight(), 512);
    // Unlike material textures, the overlay clamps instead of repeating.
    EXPECT_EQ(texture->getWrapS(), Attrs::kWrapClamp);
    EXPECT_EQ(texture->getWrapT(), Attrs::kWrapClamp);
    EXPECT_TRUE(texture->getMipMapMode());
}

TEST_F(AttrFactoryTest, TheOverlayTextureIsDroppedWhenThePhotoGoes)
{
    auto* photo = new CBackgroundImage;
    photo->SetImage(AttrFactoryPicture(16, 16));
    model.SetBackgroundImage(photo);
    ASSERT_NE(factory->GetOverlayTexture(photo->GetDisplayImage()), nullptr);
    // At a frame start, the cached overlay is dropped only if the model's photo has changed. It
    // stays for the same photo and goes onto the release list once the photo is removed.
    factory->BeginFrame(&model, nullptr);
    EXPECT_EQ(factory->GetReleaseListCount(), 0) << "the same photo keeps its texture";

    model.SetBackgroundImage(nullptr);
    factory->BeginFrame(&model, nullptr);
    EXPECT_EQ(factory->GetReleaseListCount(), 1);
}

namespace {

// Here the count is read after the GL setup and checked before the GL teardown, so only objects
// the test itself makes are compared.
class AttrFactoryGLTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        m_liveAtStart = igObject::getLiveObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(igObject::getLiveObjectCount(), m_liveAtStart);
        OffscreenGLTest::TearDown();
    }

private:
    int64_t m_liveAtStart = 0;
};

}  // namespace

TEST_F(AttrFactoryGLTest, TheFrameStartTakesTheEnginesMaximumTextureSize)
{
    SceneAttributeFactory factory;
    // Until a frame start sees the engine's capabilities, the limit is the factory's initial
    // constant.
    EXPECT_EQ(factory.GetMaxTextureSize(), SceneAttributeFactory::kInitialMaxTextureSize);
    Attrs::igCapabilityManager capabilities;
    // A null model is accepted here; the capability manager supplies the limit, which must then
    // match GL_MAX_TEXTURE_SIZE from the live context.
    factory.BeginFrame(nullptr, &capabilities);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(factory.GetMaxTextureSize(), size);
}
