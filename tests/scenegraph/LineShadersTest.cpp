// The shaders of polylines, guides and section planes: which of them the display settings show and
// in which colour and stipple; and the photo drawn in front of the model: the window it is drawn
// through, where it lies in it, what one frame records, and the pixels it puts over the faces.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "database/Dib.h"
#include "model/ZephyronModel.h"
#include "scenegraph/LineShaders.h"
#include "scenegraph/OverlayShader.h"
#include "scenegraph/Scene.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "tests/scenegraph/ShaderRecordingTest.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/OffscreenGLTest.h"

#include <GL/gl.h>

namespace lineshaderstest {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igMatrix44f;
using zephyron::graphics::ImageOverlayShader;
using zephyron::graphics::OverlayRect;
using zephyron::graphics::SceneAttributeFactory;
using zephyron::graphics::ShaderContext;
using zephyron::graphics::ShaderFactory;
using zephyron::graphics::ViewRecord;
using Factory = SceneAttributeFactory;

// A line from the origin.
igRef<Sg::igGeometry> LineShadersLine()
{
    // configure sizes the attribute for two position-only vertices and setPrimitives counts one
    // line over them; only vertex 1 is given a position here.
    igRef<Attrs::igGeometryAttr> attr = Attrs::igGeometryAttr::_instantiate();
    attr->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    attr->setPosition(1, {1, 1, 0});
    attr->setPrimitives(Attrs::kPrimitiveLines, 1);
    // Each call builds a fresh geometry, so a node given two of these holds two distinct objects,
    // and the tests can tell its recorded pieces apart by pointer.
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(attr.get());
    return geometry;
}

// A picture whose upper rows are one colour and lower rows another (blue, green, red, alpha).
CDib* LineShadersPicture(int width, int height, const uint8_t upper[4], const uint8_t lower[4])
{
    // Rows go one after another, four bytes per pixel; a row whose index is below height / 2 takes
    // the upper colour. For height 8, rows 0 to 3 are upper and 4 to 7 lower; for height 3, only
    // row 0 is upper.
    std::vector<uint8_t> pixels;
    for (int row = 0; row < height; ++row) {
        const uint8_t* colour = row < height / 2 ? upper : lower;
        for (int column = 0; column < width; ++column)
            pixels.insert(pixels.end(), colour, colour + 4);
    }
    // The caller receives the new image, here passed straight to SetImage.
    auto* image = new CDib;
    image->CreateFromPixels(width, height, 32, pixels.data(), 1.0);
    return image;
}

// A photo of one flat grey, so only its width and height matter, for example 4 by 3 for a 4:3
// extent.
CBackgroundImage* LineShadersPhoto(int width, int height)
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    auto* photo = new CBackgroundImage;
    photo->SetImage(LineShadersPicture(width, height, grey, grey));
    return photo;
}

// window and nearWindow are set equal, -aspect..aspect across and -1..1 up, so every side's
// window-to-near ratio is 1 until a test changes one of them.
ViewRecord LineShadersView(float aspect)
{
    ViewRecord view;
    view.aspect = aspect;
    const float window[4] = {-aspect, -1, aspect, 1};
    for (int i = 0; i < 4; ++i)
        view.window[i] = view.nearWindow[i] = window[i];
    return view;
}

// Runs a named shader over one node through ShaderRecordingTest, then reads back each recorded
// draw's geometry and state.
class LineShadersTest : public ShaderRecordingTest {
protected:
    // The dash pattern item i is drawn with; 0 for a solid line.
    int StippleOf(int i) const
    {
        const auto* on = StateOf<Attrs::igLineStippleStateAttr>(i);
        const auto* stipple = StateOf<Attrs::igLineStippleAttr>(i);
        // A solid line can read as 0 in three ways: no stipple-enable attribute, one that is
        // disabled, or no pattern attribute.
        return on && on->getEnabled() && stipple ? stipple->getPattern() : 0;
    }
    // Each element node with a line below it.
    template <class T>
    igRef<T> Element(const Ext::PolylineProperty& property)
    {
        // The property carries the hidden and selected flags the line shaders branch on, and the
        // child line gives the shader a geometry to record.
        igRef<T> node = T::_instantiate();
        node->setProperty(property);
        node->appendChild(LineShadersLine().get());
        return node;
    }

};

}  // namespace lineshaderstest

using namespace lineshaderstest;

TEST_F(LineShadersTest, WithGuidesHiddenOnlyASelectedGuideLineIsDrawn)
{
    // Each case gives the guide display setting, the selection, the number of draws expected and
    // the colour index expected.
    struct Case {
        bool guidesHidden;
        bool selected;
        int drawn;
        int colour;
    };
    // Selection outranks the display setting: a hidden guide is still drawn when selected, in the
    // selected colour rather than the guide colour.
    const Case cases[] = {
        {false, false, 1, Factory::kGuideColor},
        {true, false, 0, 0},
        {true, true, 1, Factory::kSelectedColor},
    };
    for (const Case& c : cases) {
        settings->SetDisplayGuides(c.guidesHidden);  // property 44 set hides the guides
        Ext::PolylineProperty property;
        property.selected = c.selected;
        igRef<Ext::ConstructionLine> guide = Element<Ext::ConstructionLine>(property);
        Record(guide.get(), Ext::kConstructionLineSlot, "ConstructionLineShader");
        ASSERT_EQ(RecordedCount(), c.drawn) << c.guidesHidden << c.selected;
        // With nothing recorded there is no state to inspect.
        if (!c.drawn)
            continue;
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(c.colour));
        EXPECT_EQ(StippleOf(0), 0x0F0F) << "guides are dashed";
        // The shader's state goes into the recorded draws; the node's own attribute list must stay
        // empty.
        EXPECT_EQ(guide->getAttrList()->getCount(), 0);
    }
}

TEST_F(LineShadersTest, AHiddenPolylineShownAsHiddenGeometryIsDashed)
{
    struct Case {
        bool hidden;
        bool hiddenShown;
        int drawn;
        int stipple;
    };
    // A visible polyline is drawn solid whatever the setting; a hidden one is drawn only while
    // hidden geometry is shown, and then dashed 0x3333, a pattern distinct from the guides'
    // 0x0F0F.
    const Case cases[] = {{false, false, 1, 0}, {true, false, 0, 0}, {true, true, 1, 0x3333}};
    for (const Case& c : cases) {
        settings->SetShowHiddenGeometry(c.hiddenShown);
        Ext::PolylineProperty property;
        property.hidden = c.hidden;
        igRef<Ext::PolylineGroup> polyline = Element<Ext::PolylineGroup>(property);
        Record(polyline.get(), Ext::kPolylineSlot, "PolylineShader");
        ASSERT_EQ(RecordedCount(), c.drawn) << c.hidden << c.hiddenShown;
        if (!c.drawn)
            continue;
        EXPECT_EQ(StippleOf(0), c.stipple);
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(Factory::kEdgeColor));
        EXPECT_EQ(polyline->getAttrList()->getCount(), 0);
    }
}

TEST_F(LineShadersTest, ASectionPlaneOutlineTakesItsColourFromSelectionAndTheCut)
{
    struct Case {
        bool selected;
        bool active;
        int display;
        int drawn;
        int outline;
    };
    // The outline colour comes from selection first, then from the plane and the cut: an active,
    // unselected plane gets the inactive colour only while cuts are shown, and the active colour
    // otherwise. Planes not shown draw nothing, unless the plane is selected (the last case,
    // display 0).
    const Case cases[] = {
        {false, true, CRenderingOptions::kSectionPlanesShown | CRenderingOptions::kSectionCutsShown, 2,
         Factory::kInactiveSectionColor},  // slot 6, property 40
        {false, true, CRenderingOptions::kSectionPlanesShown, 2, Factory::kActiveSectionColor},
        {false, false, CRenderingOptions::kSectionPlanesShown | CRenderingOptions::kSectionCutsShown, 2,
         Factory::kActiveSectionColor},  // slot 8, property 41
        {true, true, CRenderingOptions::kSectionPlanesShown | CRenderingOptions::kSectionCutsShown, 2,
         Factory::kSelectedColor},
        {false, true, CRenderingOptions::kSectionCutsShown, 0, 0},
        {true, false, 0, 2, Factory::kSelectedColor},
    };
    for (const Case& c : cases) {
        settings->SetSectionDisplay(c.display);
        igRef<Ext::SectionPlane> plane = Ext::SectionPlane::_instantiate();
        Ext::PolylineProperty property;
        property.selected = c.selected;
        plane->setProperty(property);
        plane->setActive(c.active);
        plane->setQuadGeometry(LineShadersLine().get());
        plane->setOutlineGeometry(LineShadersLine().get());
        Record(plane.get(), Ext::kSectionPlaneSlot, "SectionPlaneShader");
        ASSERT_EQ(RecordedCount(), c.drawn) << c.selected << c.active << c.display;
        if (!c.drawn)
            continue;
        // The fill comes first, drawn with blending and without depth writes, so the outline drawn
        // after it is not hidden by the translucent quad's depth.
        EXPECT_EQ(Recorded(0).geometry, plane->getQuadGeometry());
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(Factory::kSectionPlaneFillColor));
        EXPECT_TRUE(StateOf<Attrs::igBlendStateAttr>(0)->getEnabled());
        EXPECT_FALSE(StateOf<Attrs::igDepthWriteStateAttr>(0)->getEnabled());
        EXPECT_EQ(Recorded(1).geometry, plane->getOutlineGeometry());
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(1), attributes.GetColor(c.outline))
            << c.selected << c.active << c.display;
        // The outline gets line width index 2 and no blend attribute of its own.
        EXPECT_EQ(StateOf<Attrs::igLineWidthAttr>(1), attributes.GetLineWidth(2));
        EXPECT_EQ(StateOf<Attrs::igBlendStateAttr>(1), nullptr) << "the outline is not blended";
        EXPECT_EQ(plane->getAttrList()->getCount(), 0);
    }
}

TEST_F(LineShadersTest, AGuidePointDrawsItsCrossThenItsLineWhenItHasOne)
{
    struct Case {
        bool hasLine;
        bool hidden;
        int width;
        int lineStipple;
    };
    // Hidden geometry is shown throughout, so the hidden case is drawn at all and its stipple can
    // be checked.
    settings->SetShowHiddenGeometry(true);
    // The cross is width 2, or 1 when hidden; the line is dashed 0x0F0F like a guide, or 0x3333
    // when hidden.
    const Case cases[] = {{false, false, 2, 0}, {true, false, 2, 0x0F0F}, {true, true, 1, 0x3333}};
    for (const Case& c : cases) {
        igRef<Ext::ConstructionPoint> point = Ext::ConstructionPoint::_instantiate();
        Ext::PolylineProperty property;
        property.hidden = c.hidden;
        point->setProperty(property);
        point->setPointGeometry(LineShadersLine().get());
        point->setLineGeometry(LineShadersLine().get());
        // Both geometries are set in every case; only the hasLine flag decides whether the second
        // one is drawn.
        point->setHasLine(c.hasLine);
        Record(point.get(), Ext::kConstructionPointSlot, "ConstructionPointShader");
        ASSERT_EQ(RecordedCount(), c.hasLine ? 2 : 1) << c.hasLine << c.hidden;
        EXPECT_EQ(Recorded(0).geometry, point->getPointGeometry());
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(Factory::kGuideColor));
        EXPECT_EQ(StateOf<Attrs::igLineWidthAttr>(0), attributes.GetLineWidth(c.width));
        EXPECT_EQ(StippleOf(0), 0) << "the cross is solid";
        if (c.hasLine) {
            EXPECT_EQ(Recorded(1).geometry, point->getLineGeometry());
            EXPECT_EQ(StateOf<Attrs::igColorAttr>(1), attributes.GetColor(Factory::kGuideColor));
            EXPECT_EQ(StateOf<Attrs::igLineWidthAttr>(1), nullptr) << "the line keeps the inherited width";
            EXPECT_EQ(StippleOf(1), c.lineStipple);
        }
        EXPECT_EQ(point->getAttrList()->getCount(), 0);
    }
}

TEST(LineShadersOverlayTest, TheWindowSpansTheViewOrThePhotoWhicheverIsWider)
{
    struct Case {
        float viewAspect;
        float extent;
        float halfWidth;
        float halfHeight;
    };
    // Window width = max(view aspect, photo extent), height = width / view aspect, both halved.
    // For 16:9 and 4:3: width 16/9, height 1, so ±8/9 by ±0.5. For 1 and 4:3: width 4/3, height
    // 4/3, so ±2/3 each way.
    const Case cases[] = {
        {16.0f / 9.0f, 4.0f / 3.0f, 8.0f / 9.0f, 0.5f},
        {1.0f, 4.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f},
        {4.0f / 3.0f, 4.0f / 3.0f, 2.0f / 3.0f, 0.5f},
    };
    for (const Case& c : cases) {
        OverlayRect window;
        ASSERT_TRUE(ComputeOverlayWindow(LineShadersView(c.viewAspect), c.extent, window));
        EXPECT_FLOAT_EQ(window.left, -c.halfWidth) << c.viewAspect;
        EXPECT_FLOAT_EQ(window.right, c.halfWidth) << c.viewAspect;
        EXPECT_FLOAT_EQ(window.bottom, -c.halfHeight) << c.viewAspect;
        EXPECT_FLOAT_EQ(window.top, c.halfHeight) << c.viewAspect;
    }

    // A 2D zoom that shows the right half of the frustum: each side by its own ratio.
    ViewRecord panned = LineShadersView(1.0f);
    // The window now runs 0..2 across while the near window stays -1..1. The unpanned half-width
    // 0.5 is scaled by 0 / -1 on the left, giving 0, and by 2 / 1 on the right, giving 1.
    panned.window[0] = 0.0f;
    panned.window[2] = 2.0f;
    OverlayRect window;
    ASSERT_TRUE(ComputeOverlayWindow(panned, 1.0f, window));
    EXPECT_FLOAT_EQ(window.left, 0.0f);
    EXPECT_FLOAT_EQ(window.right, 1.0f);
    // A near side at 0 has no ratio.
    panned.nearWindow[3] = 0.0f;
    ASSERT_TRUE(ComputeOverlayWindow(panned, 1.0f, window));
    // top keeps the unscaled half-height 0.5 instead of dividing by the zero near side.
    EXPECT_FLOAT_EQ(window.top, 0.5f);

    // With aspect 0 the window height would divide by zero, so the call reports failure instead.
    EXPECT_FALSE(ComputeOverlayWindow(LineShadersView(0.0f), 1.0f, window)) << "no aspect, no window";
}

TEST(LineShadersOverlayTest, ThePhotoIsCentredOrPlacedByItsOffsets)
{
    struct Case {
        double dx;
        double dy;
        OverlayRect quad;
    };
    // 4:3; an offset of half a height widens the frame by one height and scales the photo by a half.
    const Case cases[] = {
        {0, 0, {-2.0f / 3.0f, 2.0f / 3.0f, -0.5f, 0.5f}},
        {0.5, 0, {-7.0f / 6.0f, 1.0f / 6.0f, -0.5f, 0.5f}},
        {-0.5, 0, {-1.0f / 6.0f, 7.0f / 6.0f, -0.5f, 0.5f}},
        {0, -0.5, {-1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.5f}},
    };
    CZephyronModel* model = new CZephyronModel;
    CBackgroundImage* photo = LineShadersPhoto(4, 3);
    model->SetBackgroundImage(photo);
    for (const Case& c : cases) {
        // The same photo object is reused, so each case sets all three offsets afresh.
        photo->SetOffset({c.dx, c.dy, 0});
        OverlayRect quad;
        ASSERT_TRUE(ComputeOverlayQuad(*photo, quad));
        EXPECT_NEAR(quad.left, c.quad.left, 1e-6) << c.dx << " " << c.dy;
        EXPECT_NEAR(quad.right, c.quad.right, 1e-6) << c.dx << " " << c.dy;
        EXPECT_NEAR(quad.bottom, c.quad.bottom, 1e-6) << c.dx << " " << c.dy;
        EXPECT_NEAR(quad.top, c.quad.top, 1e-6) << c.dx << " " << c.dy;
    }
    // A background image with no picture has no size to place, so ComputeOverlayQuad fails.
    model->SetBackgroundImage(new CBackgroundImage);
    OverlayRect quad;
    EXPECT_FALSE(ComputeOverlayQuad(*model->GetBackgroundImage(), quad)) << "a photo without size";
    // The model is released here, which also ends its hold on the background images given to it.
    model->Release();
}

TEST_F(LineShadersTest, TheOverlayRecordsPhotoVeilAndFrameThroughTheStencilEachFrameAnew)
{
    CBackgroundImage* photo = LineShadersPhoto(4, 3);
    model->SetBackgroundImage(photo);
    settings->SetShowPhotoInFront(true);
    // A 16:9 view with a 4:3 photo gives, by the window rule, a window of ±8/9 by ±0.5, the bounds
    // of the expected projection below.
    context.view = LineShadersView(16.0f / 9.0f);
    igRef<Ext::ImageOverlay> overlay = Ext::ImageOverlay::_instantiateFromPool();
    // The cast reaches GetFrameGeometryCount, which reports how many geometries the shader built
    // in the current frame.
    auto* shader = static_cast<ImageOverlayShader*>(factory->GetShader("ImageOverlayShader"));
    ASSERT_NE(shader, nullptr);

    // Three draws in order: the textured photo, the untextured veil, and the half-red frame drawn
    // with an identity model-view matrix.
    Record(overlay.get(), Ext::kImageOverlaySlot, "ImageOverlayShader");
    ASSERT_EQ(RecordedCount(), 3);
    EXPECT_EQ(shader->GetFrameGeometryCount(), 3);
    igMatrix44f projection;
    projection.makeOrthographicProjection(-8.0f / 9.0f, 8.0f / 9.0f, -0.5f, 0.5f, -1, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(StateOf<Attrs::igProjectionMatrixAttr>(i)->getMatrix(), projection) << i;
        // All three pieces draw only where the stencil passes with reference 1, and without depth
        // testing, so depth does not decide what they cover.
        EXPECT_EQ(StateOf<Attrs::igStencilFunctionAttr>(i), attributes.GetStencilFunction(1)) << i;
        EXPECT_TRUE(StateOf<Attrs::igStencilStateAttr>(i)->getEnabled()) << i;
        EXPECT_FALSE(StateOf<Attrs::igDepthStateAttr>(i)->getEnabled()) << i;
    }
    EXPECT_EQ(StateOf<Attrs::igTextureBindAttr>(0), attributes.GetOverlayTexture(photo->GetDisplayImage()));
    EXPECT_EQ(StateOf<Attrs::igColorAttr>(1), attributes.GetColor(Factory::kPhotoVeilColor));
    EXPECT_FALSE(StateOf<Attrs::igTextureStateAttr>(1)->getEnabled());
    EXPECT_EQ(StateOf<Attrs::igColorAttr>(2), attributes.GetColor(Factory::kHalfRedColor));
    EXPECT_TRUE(StateOf<Attrs::igModelViewMatrixAttr>(2)->getMatrix().isIdentity());
    // The unit square onto the 4:3 photo, its first row at the top.
    const igMatrix44f& placement = StateOf<Attrs::igModelViewMatrixAttr>(0)->getMatrix();
    // The unit square's origin maps to the left and top of the centred 4:3 quad, (-2/3, 0.5): the
    // picture's first row lands at the top.
    const Gap::Math::igVec3f topLeft = Gap::Math::igVec3f(0, 0, 0).transformPoint(placement);
    EXPECT_FLOAT_EQ(topLeft[0], -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(topLeft[1], 0.5f);
    EXPECT_EQ(overlay->getAttrList()->getCount(), 0);

    // The next frame draws the same pieces with the same geometry: nothing new is made.
    std::vector<const Attrs::igAttr*> geometry;
    for (int i = 0; i < 3; ++i)
        geometry.push_back(Recorded(i).geometry->getAttr(0));
    // PrepareShaders begins a new frame, clearing the shader's count of geometries made this
    // frame.
    factory->PrepareShaders();
    EXPECT_EQ(shader->GetFrameGeometryCount(), 0);
    // An unchanged live object count across the second Record shows that no object was created or
    // left behind.
    const int64_t live = igObject::getLiveObjectCount();
    Record(overlay.get(), Ext::kImageOverlaySlot, "ImageOverlayShader");
    ASSERT_EQ(RecordedCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Recorded(i).geometry->getAttr(0), geometry[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(igObject::getLiveObjectCount(), live);

    // Nothing without the photo in front.
    settings->SetShowPhotoInFront(false);
    // With the setting off, the shader records no draws even though the photo is still set.
    Record(overlay.get(), Ext::kImageOverlaySlot, "ImageOverlayShader");
    EXPECT_EQ(RecordedCount(), 0);
}

namespace lineshaderstest {

// A scene drawn in pixel units: the model's x and y are the pixels of the context.
class LineShadersSceneTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        // The count is taken before the base SetUp, so anything the offscreen setup or the scene
        // creates must also be gone by TearDown.
        liveBefore = igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        scene = std::make_unique<zephyron::graphics::Scene>(model);
    }
    void TearDown() override
    {
        // The scene is built on the model, so it goes first; pending texture names are deleted
        // before the base TearDown, and the live-object check runs last.
        scene.reset();
        model->Release();
        Attrs::igDeletePendingTextureNames();
        OffscreenGLTest::TearDown();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }
    void Render()
    {
        // The scene takes whatever projection and model-view matrices the offscreen context
        // currently holds, the pixel-unit matrices named above, and draws through a square view of
        // aspect 1.
        double projection[16] = {};
        double view[16] = {};
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        scene->SetProjectionMatrix(projection);
        scene->SetViewMatrix(view);
        scene->SetFrameState(-1, 0.0f);
        scene->Render(nullptr, LineShadersView(1.0f));
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    std::unique_ptr<zephyron::graphics::Scene> scene;
};

}  // namespace lineshaderstest

TEST_F(LineShadersSceneTest, ThePhotoInFrontCoversTheFacesUprightAndNothingElse)
{
    // The pixel reads below treat (16,16) and (48,48) as on the faces and (48,16) and (16,48) as
    // off them.
    AddSquareFace(*model->GetRoot(), 16, 16, 12);
    AddSquareFace(*model->GetRoot(), 48, 48, 12);
    // Bytes run blue, green, red, alpha, so this is red.
    const uint8_t red[4] = {0, 0, 255, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    auto* photo = new CBackgroundImage;
    // In an 8 by 8 picture rows 0 to 3 are red and 4 to 7 green.
    photo->SetImage(LineShadersPicture(8, 8, red, green));
    model->SetBackgroundImage(photo);
    CRenderingOptions& settings = *model->GetOptions();
    settings.SetShowPhotoInFront(true);
    // At full opacity the photo's pixels are expected to replace the face colour outright.
    settings.SetPhotoInFrontOpacity(1.0);

    ClearGLBuffers(kBlackPixel);
    // Depth testing is on during Render and restored afterwards, as is the current colour, so
    // later drawing and reads start from known state.
    glEnable(GL_DEPTH_TEST);
    // Whatever colour is current, the photo keeps its own.
    glColor4f(0, 0, 1, 1);
    Render();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);

    // The photo spans the square view: its upper half over the upper face, its lower half over
    // the lower one; beside the faces the stencil keeps it out.
    EXPECT_TRUE(PixelNear(ReadGLPixel(48, 48), kRedPixel));
    // The lower face shows the picture's lower, green rows, so the photo is upright.
    EXPECT_TRUE(PixelNear(ReadGLPixel(16, 16), kGreenPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(48, 16), kBlackPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(16, 48), kBlackPixel));

    // Without the photo in front the faces show.
    settings.SetShowPhotoInFront(false);
    // The buffers are cleared again so nothing from the first frame can satisfy the checks below.
    ClearGLBuffers(kBlackPixel);
    glEnable(GL_DEPTH_TEST);
    Render();
    glDisable(GL_DEPTH_TEST);
    // Neither face pixel matches the photo's colours now, so the red and green above came from the
    // photo, not from the faces.
    EXPECT_FALSE(PixelNear(ReadGLPixel(48, 48), kRedPixel));
    EXPECT_FALSE(PixelNear(ReadGLPixel(16, 16), kGreenPixel));
}
