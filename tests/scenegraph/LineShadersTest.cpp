// The shaders of polylines, guides and section planes: which of them the display settings show and
// in which colour and stipple.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/ZephyronModel.h"
#include "scenegraph/LineShaders.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/RenderingOptions.h"

namespace lineshaderstest {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igObject;
using Gap::Core::igRef;
using zephyron::graphics::SceneAttributeFactory;
using zephyron::graphics::ShaderContext;
using zephyron::graphics::ShaderFactory;
using Factory = SceneAttributeFactory;

// A line from the origin.
igRef<Sg::igGeometry> LineShadersLine()
{
    igRef<Attrs::igGeometryAttr> attr = Attrs::igGeometryAttr::_instantiate();
    attr->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    attr->setPosition(1, {1, 1, 0});
    attr->setPrimitives(Attrs::kPrimitiveLines, 1);
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(attr.get());
    return geometry;
}

template <class T>
int LineShadersSlot()
{
    return T::_Meta.getTypeIndex() * Attrs::igAttr::kMaxStackSubSlots;
}

class LineShadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = igObject::getLiveObjectCount();
        settings = model->GetOptions();
        attributes.SetRenderingOptions(settings);
        context.model = model;
        context.settings = settings;
        traversal = Sg::igFrustCullTraversal::_instantiate();
        Gap::Math::igMatrix44f projection;
        projection.makeOrthographicProjection(-32, 32, -32, 32, -32, 32);
        traversal->setProjectionMatrix(projection);
        traversal->setViewport(64, 64);
        library = Ext::ShaderLibrary::_instantiate();
        Ext::ShaderLibrary::SetShaderLibrary(traversal.get(), library.get());
    }
    void TearDown() override
    {
        Ext::ShaderLibrary::SetShaderLibrary(traversal.get(), nullptr);
        traversal.reset();
        library.reset();
        factory.reset();
        attributesOwner.reset();
        model->Release();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    void Record(Sg::igNode* root, int slot, const char* shader)
    {
        library->SetShader(slot, factory->GetShader(shader));
        traversal->reset();
        traversal->apply(root);
    }
    int RecordedCount() const { return traversal->getDisplayList()->get(0)->getItemCount(); }
    const Sg::igDrawItem& Recorded(int i) const { return traversal->getDisplayList()->get(0)->getItem(i); }
    template <class T>
    const T* StateOf(int i) const
    {
        return static_cast<const T*>(Recorded(i).state->find(LineShadersSlot<T>()));
    }
    // The dash pattern item i is drawn with; 0 for a solid line.
    int StippleOf(int i) const
    {
        const auto* on = StateOf<Attrs::igLineStippleStateAttr>(i);
        const auto* stipple = StateOf<Attrs::igLineStippleAttr>(i);
        return on && on->getEnabled() && stipple ? stipple->getPattern() : 0;
    }
    // Each element node with a line below it.
    template <class T>
    igRef<T> Element(const Ext::PolylineProperty& property)
    {
        igRef<T> node = T::_instantiate();
        node->setProperty(property);
        node->appendChild(LineShadersLine().get());
        return node;
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    CRenderingOptions* settings = nullptr;
    std::unique_ptr<SceneAttributeFactory> attributesOwner = std::make_unique<SceneAttributeFactory>();
    SceneAttributeFactory& attributes = *attributesOwner;
    ShaderContext context;
    std::unique_ptr<ShaderFactory> factory = std::make_unique<ShaderFactory>(attributes, context);
    igRef<Sg::igFrustCullTraversal> traversal;
    igRef<Ext::ShaderLibrary> library;
};

}  // namespace lineshaderstest

using namespace lineshaderstest;

TEST_F(LineShadersTest, WithGuidesHiddenOnlyASelectedGuideLineIsDrawn)
{
    struct Case {
        bool guidesHidden;
        bool selected;
        int drawn;
        int colour;
    };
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
        if (!c.drawn)
            continue;
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(c.colour));
        EXPECT_EQ(StippleOf(0), 0x0F0F) << "guides are dashed";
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
        EXPECT_EQ(Recorded(0).geometry, plane->getQuadGeometry());
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(Factory::kSectionPlaneFillColor));
        EXPECT_TRUE(StateOf<Attrs::igBlendStateAttr>(0)->getEnabled());
        EXPECT_FALSE(StateOf<Attrs::igDepthWriteStateAttr>(0)->getEnabled());
        EXPECT_EQ(Recorded(1).geometry, plane->getOutlineGeometry());
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(1), attributes.GetColor(c.outline))
            << c.selected << c.active << c.display;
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
    settings->SetShowHiddenGeometry(true);
    const Case cases[] = {{false, false, 2, 0}, {true, false, 2, 0x0F0F}, {true, true, 1, 0x3333}};
    for (const Case& c : cases) {
        igRef<Ext::ConstructionPoint> point = Ext::ConstructionPoint::_instantiate();
        Ext::PolylineProperty property;
        property.hidden = c.hidden;
        point->setProperty(property);
        point->setPointGeometry(LineShadersLine().get());
        point->setLineGeometry(LineShadersLine().get());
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
