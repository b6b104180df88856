// The shaders of components and faces: which geometry a pass records for a node and with which
// drawing state (highlights, stipples of hidden elements, bounds boxes of definitions too small to
// show), the edit context of a definition, and the shader factory's one object per name.

#include <gtest/gtest.h>

#include <memory>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "database/DefinitionList.h"
#include "database/Material.h"
#include "model/ZephyronModel.h"
#include "scenegraph/ComponentShaders.h"
#include "scenegraph/FaceShaders.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/RenderingOptions.h"
#include "tests/scenegraph/ShaderRecordingTest.h"

namespace {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igObject;
using Gap::Core::igRef;
using zephyron::graphics::SceneAttributeFactory;
using zephyron::graphics::ShaderContext;
using zephyron::graphics::ShaderFactory;

// A triangle near the origin.
igRef<Sg::igGeometry> ShadersTriangle()
{
    // Three positions make one triangle with corners at (0,0,0), (1,0,0) and (0,1,0). The recorded
    // draw item points at the igGeometry node wrapping this attribute, so the tests tell items
    // apart by comparing their geometry pointers with the nodes they built.
    igRef<Attrs::igGeometryAttr> attr = Attrs::igGeometryAttr::_instantiate();
    attr->configure(Gap::Gfx::igVertexFormat::positions(), 3);
    attr->setPosition(0, {0, 0, 0});
    attr->setPosition(1, {1, 0, 0});
    attr->setPosition(2, {0, 1, 0});
    attr->setPrimitives(Attrs::kPrimitiveTriangles, 1);
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(attr.get());
    return geometry;
}

// The fixture adds shaded rendering to the shared recording setup, and a helper that builds a
// selected face group with a separate triangle for each side.
class ShadersTest : public ShaderRecordingTest {
protected:
    void SetUp() override
    {
        ShaderRecordingTest::SetUp();
        // This call has to come after the base SetUp, because `settings` is only read from the
        // model there and is null until then.
        settings->SetRenderingMode(FaceStyle::kShaded);
    }

    // A face group with its triangles made for both sides.
    igRef<Ext::FaceGroup> SelectedFaceGroup()
    {
        // The selected flag in the property is what makes FaceShader add a highlight item. Each
        // side gets its own new triangle node, so the assertions can tell by pointer whether an
        // item recorded the front or the back.
        igRef<Ext::FaceGroup> group = Ext::FaceGroup::_instantiate();
        Ext::FaceProperty property;
        property.selected = 1;
        group->setProperty(property);
        group->setBulkGeometry(Ext::FaceGroup::kFront, ShadersTriangle().get());
        group->setBulkGeometry(Ext::FaceGroup::kBack, ShadersTriangle().get());
        return group;
    }

};

}  // namespace

// The factory makes a shader the first time a name is asked for and returns that same pointer on
// later requests. An unknown name gives null and adds nothing, so after "FaceShader" twice,
// "ImageFaceShader" once and one bad name, the count is 2.
TEST_F(ShadersTest, TheFactoryMakesOneShaderPerNameAndFillsTheDefaultSlotsItHas)
{
    Ext::BaseShader* face = factory->GetShader("FaceShader");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(factory->GetShader("FaceShader"), face);
    EXPECT_NE(factory->GetShader("ImageFaceShader"), face);
    EXPECT_EQ(factory->GetShader("NoSuchShader"), nullptr);
    EXPECT_EQ(factory->GetShaderCount(), 2);

    // FillDefaultLibrary puts one shader in each slot, in the order of `names`. The two shaders
    // already made are reused rather than made again, which is why the final count equals
    // kShaderSlotCount and not two more.
    factory->FillDefaultLibrary(library.get());
    const char* names[Ext::kShaderSlotCount] = {"RootComponentShader",
                                                "ComponentDefinitionFullShader",
                                                "ComponentInstanceShader",
                                                "EdgeShaderSimple",
                                                "FaceShader",
                                                "ImageFaceShader",
                                                "PolylineShader",
                                                "ConstructionLineShader",
                                                "ConstructionPointShader",
                                                "ClipPlaneShader",
                                                "SectionCutShader",
                                                "SectionPlaneShader",
                                                "ImageOverlayShader"};
    for (int slot = 0; slot < Ext::kShaderSlotCount; ++slot) {
        Ext::BaseShader* shader = factory->GetShader(names[slot]);
        ASSERT_NE(shader, nullptr) << names[slot];
        EXPECT_EQ(library->GetShader(slot), shader) << "slot " << slot;
    }
    EXPECT_EQ(factory->GetShaderCount(), Ext::kShaderSlotCount);
    // PrepareShaders runs over the full default set, and the test only asks that it finish without
    // a fatal failure.
    factory->PrepareShaders();
}

// Each case sets the drawing mode, records once and expects the face passes plus one highlight
// item. kFacesAndHighlight gives 1 + 1 = 2 items, kFacesOnly gives 1 and kHighlightOnly gives 0 +
// 1 = 1.
TEST_F(ShadersTest, ASelectedFaceIsDrawnThenHighlightedAsTheFaceDrawingModeAsks)
{
    struct Case {
        int mode;
        int passes;
        bool highlight;
    };
    // Faces in the default colours, untextured: both sides in one pass.
    const Case cases[] = {{ShaderContext::kFacesAndHighlight, 1, true},
                          {ShaderContext::kFacesOnly, 1, false},
                          {ShaderContext::kHighlightOnly, 0, true}};
    igRef<Ext::FaceGroup> group = SelectedFaceGroup();
    for (const Case& c : cases) {
        context.faceDrawingMode = c.mode;
        // The same group and the same shader are recorded again for each mode, so only
        // `faceDrawingMode` differs from one case to the next.
        Record(group.get(), Ext::kFaceSlot, "FaceShader");
        ASSERT_EQ(RecordedCount(), c.passes + (c.highlight ? 1 : 0)) << "mode " << c.mode;
        // The face passes must not carry the selected colour: a selection shows only as the extra
        // item drawn after them.
        for (int i = 0; i < c.passes; ++i)
            EXPECT_NE(StateOf<Attrs::igColorAttr>(i),
                      attributes.GetColor(SceneAttributeFactory::kSelectedColor));
        if (!c.highlight)
            continue;
        // The highlight is the last item. It draws the front geometry with the factory's selected
        // colour and GetPolygonStipple(1), and both are compared by pointer, so the shader has to
        // use the factory's shared objects rather than copies.
        const int last = RecordedCount() - 1;
        EXPECT_EQ(Recorded(last).geometry, group->getBulkGeometry(Ext::FaceGroup::kFront));
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(last),
                  attributes.GetColor(SceneAttributeFactory::kSelectedColor));
        EXPECT_EQ(StateOf<Attrs::igPolygonStippleAttr>(last), attributes.GetPolygonStipple(1));
    }
}

// Sides that differ only in colour are drawn together, unculled and lit on both sides, each side
// in its own colours; blended sides, or the switch off, draw the back side first, culled to its
// own faces, then the front.
TEST_F(ShadersTest, BothSidesOfAGroupAreDrawnInOnePassUnlessTheyBlend)
{
    // `together` goes into `context.sidesTogether`, `xRay` into the settings, and `passes` is the
    // number of items the recording must hold.
    struct Case {
        const char* name;
        bool frontMaterial;
        bool xRay;
        bool together;
        int passes;
    };
    const Case cases[] = {{"default colours", false, false, true, 1},
                          {"a material in front, the default colour behind", true, false, true, 1},
                          {"x-ray blends", false, true, true, 2},
                          {"switched off", false, false, false, 2}};
    // The material has a colour of its own, so that a front side using it differs from the default
    // materials.
    CMaterial material;
    material.SetColor(orbisk::utils::CColor(200, 40, 40, 255));
    context.faceDrawingMode = ShaderContext::kFacesOnly;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group in every case keeps one case's property from carrying into the next. Only
        // the front side ever gets the material.
        igRef<Ext::FaceGroup> group = SelectedFaceGroup();
        Ext::FaceProperty property = group->getProperty();
        property.frontMaterial = c.frontMaterial ? &material : nullptr;
        group->setProperty(property);
        settings->SetXRay(c.xRay);
        // The cached materials are dropped before each case, so the recording and the lookups
        // below start from the same empty cache under this case's x-ray setting.
        attributes.DropAllMaterials();
        context.sidesTogether = c.together;
        Record(group.get(), Ext::kFaceSlot, "FaceShader");
        ASSERT_EQ(RecordedCount(), c.passes);
        // The expected front is the material's own attribute when one is set, and default material
        // 1 otherwise; the back is always default material 0. The two-pass branch checks this
        // pairing by matching 0 to the back item and 1 to the front item.
        const Attrs::igMaterialAttr* front =
            (c.frontMaterial ? attributes.GetMaterial(&material) : attributes.GetDefaultMaterial(1))
                ->getMaterial();
        const Attrs::igMaterialAttr* back = attributes.GetDefaultMaterial(0)->getMaterial();
        // Item 0 is read in both branches. With one pass it must be the factory's shared two-sided
        // lighting, switched on; with two passes it must be missing or switched off.
        const auto* twoSided = StateOf<Attrs::igTwoSidedLightingStateAttr>(0);
        if (c.passes == 1) {
            EXPECT_EQ(Recorded(0).geometry, group->getBulkGeometry(Ext::FaceGroup::kFront));
            EXPECT_EQ(StateOf<Attrs::igCullFaceAttr>(0), attributes.GetNoCulling());
            EXPECT_EQ(twoSided, attributes.GetTwoSidedLighting()) << "shared";
            EXPECT_TRUE(twoSided->getEnabled());
            const Attrs::igMaterialAttr* material = StateOf<Attrs::igMaterialAttr>(0);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->getDiffuse(), front->getDiffuse());
            EXPECT_EQ(material->getBackDiffuse(), back->getDiffuse());
            EXPECT_EQ(material->getBackAmbient(), back->getAmbient());
            // Asking GetTwoSidedMaterial again with the same front and back returns the recorded
            // pointer, which shows the factory keeps one combined material for each pair of
            // colours.
            EXPECT_EQ(material, attributes.GetTwoSidedMaterial(*front, *back)) << "one object per colours";
        } else {
            // With two passes the back comes first, culled with GetCullFace(1), and then the front
            // with GetCullFace(0). Each item carries its own side's plain material.
            EXPECT_EQ(Recorded(0).geometry, group->getBulkGeometry(Ext::FaceGroup::kBack));
            EXPECT_EQ(StateOf<Attrs::igCullFaceAttr>(0), attributes.GetCullFace(1));
            EXPECT_EQ(StateOf<Attrs::igMaterialAttr>(0), back);
            EXPECT_EQ(Recorded(1).geometry, group->getBulkGeometry(Ext::FaceGroup::kFront));
            EXPECT_EQ(StateOf<Attrs::igCullFaceAttr>(1), attributes.GetCullFace(0));
            EXPECT_EQ(StateOf<Attrs::igMaterialAttr>(1), front);
            EXPECT_TRUE(twoSided == nullptr || !twoSided->getEnabled());
        }
        // The recording leaves no attributes on the group, so the node is unchanged from one
        // recording to the next.
        EXPECT_EQ(group->getAttrList()->getCount(), 0);
    }
}

TEST_F(ShadersTest, HiddenGeometryDrawsNoFaceNorHighlight)
{
    // A GeometryStateAttr in kHidden mode above the group suppresses everything, so even though
    // the group is selected, neither its faces nor its highlight are recorded.
    igRef<Ext::GeometryStateAttr> hidden = Ext::GeometryStateAttr::_instantiate();
    hidden->setMode(Ext::GeometryStateAttr::kHidden);
    igRef<Sg::igAttrSet> set = Sg::igAttrSet::_instantiate();
    set->appendAttr(hidden.get());
    igRef<Ext::FaceGroup> group = SelectedFaceGroup();
    set->appendChild(group.get());
    Record(set.get(), Ext::kFaceSlot, "FaceShader");
    EXPECT_EQ(RecordedCount(), 0);
}

TEST_F(ShadersTest, AHiddenInstanceShownAsHiddenGeometryIsStippled)
{
    igRef<Ext::ComponentInstanceGroup> group = Ext::ComponentInstanceGroup::_instantiate();
    Ext::ComponentInstanceProperty property;
    property.hidden = 1;
    group->setProperty(property);
    group->appendChild(ShadersTriangle().get());

    // With the default settings the hidden instance records nothing at all.
    Record(group.get(), Ext::kComponentInstanceSlot, "ComponentInstanceShader");
    EXPECT_EQ(RecordedCount(), 0);

    // The attribute factory was given these same settings in SetUp, so the shader sees this switch
    // on the next recording.
    settings->SetShowHiddenGeometry(true);
    Record(group.get(), Ext::kComponentInstanceSlot, "ComponentInstanceShader");
    ASSERT_EQ(RecordedCount(), 1);
    // The stippled item takes polygon stipple 0 and line stipple 1, and each stipple is switched
    // on by the factory's shared state attribute for it.
    EXPECT_EQ(StateOf<Attrs::igPolygonStippleAttr>(0), attributes.GetPolygonStipple(0));
    EXPECT_EQ(StateOf<Attrs::igPolygonStippleStateAttr>(0),
              attributes.GetStateAttr(SceneAttributeFactory::kPolygonStippleState, true));
    EXPECT_EQ(StateOf<Attrs::igLineStippleAttr>(0), attributes.GetLineStipple(1));
    EXPECT_EQ(StateOf<Attrs::igLineStippleStateAttr>(0),
              attributes.GetStateAttr(SceneAttributeFactory::kLineStippleState, true));
    EXPECT_EQ(group->getAttrList()->getCount(), 0);
}

TEST_F(ShadersTest, ADefinitionSmallerThanThePixelSizeShowsOnlyItsBoundsBox)
{
    // The definition is added to the model's definition list before the node refers to it.
    auto* definition = new CComponentDefinition;
    model->GetRoot()->GetDefinitionList()->Add(definition);
    igRef<Ext::ComponentDefinition> node = Ext::ComponentDefinition::_instantiate();
    node->setEntity(definition);
    node->setComponentBounds(ShadersTriangle().get());
    node->appendChild(ShadersTriangle().get());
    // The bound is about 0.01 units across, far below a pixel size of 5. The full shader therefore
    // draws only the bounds geometry, in the edge colour, and the basic shader draws nothing.
    const Gap::Math::igAABox tiny({0, 0, 0}, {0.01f, 0.01f, 0});
    node->setBound(&tiny);
    context.pixelSize = 5;

    Record(node.get(), Ext::kComponentDefinitionSlot, "ComponentDefinitionFullShader");
    ASSERT_EQ(RecordedCount(), 1);
    EXPECT_EQ(Recorded(0).geometry, node->getComponentBounds());
    EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(SceneAttributeFactory::kEdgeColor));

    Record(node.get(), Ext::kComponentDefinitionSlot, "ComponentDefinitionBasicShader");
    EXPECT_EQ(RecordedCount(), 0);

    // At full detail both draw the contents.
    context.pixelSize = 0;
    Record(node.get(), Ext::kComponentDefinitionSlot, "ComponentDefinitionFullShader");
    ASSERT_EQ(RecordedCount(), 1);
    EXPECT_EQ(Recorded(0).geometry, node->getChild(0));
}

// GetEditContext returns kNotEdited while the active path is empty. With `edited` on the path, its
// definition seen under `edited`'s attribute is kEditedInstance, while the root is kNotEdited.
// Seen under `other`, another instance of the same definition, it is kOtherInstanceOfEdited.
TEST_F(ShadersTest, TheEditContextComparesTheInstanceStackWithTheActivePath)
{
    auto* definition = new CComponentDefinition;
    model->GetRoot()->GetDefinitionList()->Add(definition);
    auto* edited = new CComponentInstance;
    auto* other = new CComponentInstance;
    for (CComponentInstance* instance : {edited, other}) {
        definition->AddInstance(instance);
        model->GetRoot()->AddEntity(instance);
    }
    // The instance attributes pushed on this stack manager make up the instance stack that
    // GetEditContext compares with the active path.
    igRef<Attrs::igAttrStackManager> stacks = Attrs::igAttrStackManager::_instantiate();
    igRef<Ext::ComponentInstanceAttr> editedAttr = Ext::ComponentInstanceAttr::_instantiate();
    editedAttr->setEntity(edited);
    igRef<Ext::ComponentInstanceAttr> otherAttr = Ext::ComponentInstanceAttr::_instantiate();
    otherAttr->setEntity(other);

    // Nothing edited: every definition lies outside the edited component.
    stacks->fastPushAttr(editedAttr.get());
    EXPECT_EQ(zephyron::graphics::GetEditContext(context, stacks.get(), definition),
              zephyron::graphics::kNotEdited);

    model->GetActivePath().PushBack(edited);
    EXPECT_EQ(zephyron::graphics::GetEditContext(context, stacks.get(), definition),
              zephyron::graphics::kEditedInstance);
    EXPECT_EQ(zephyron::graphics::GetEditContext(context, stacks.get(), model->GetRoot()),
              zephyron::graphics::kNotEdited);
    // Only one instance attribute is on the stack at a time: `edited` is popped before `other` is
    // pushed.
    stacks->fastPopAttr(editedAttr.get());
    stacks->fastPushAttr(otherAttr.get());
    EXPECT_EQ(zephyron::graphics::GetEditContext(context, stacks.get(), definition),
              zephyron::graphics::kOtherInstanceOfEdited);
    stacks->fastPopAttr(otherAttr.get());
    // The active path is cleared, and every attribute popped, before TearDown releases the model.
    model->GetActivePath().Clear();
}

// A selected instance under the back-edge shader must record its own colour object, with the
// shared selected colour's red and an alpha of 0.25. The shared object keeps its alpha, and the
// plain instance shader then records the shared object itself.
TEST_F(ShadersTest, TheBackEdgeHighlightDimsItsOwnColourNotTheSharedOne)
{
    igRef<Ext::ComponentInstanceGroup> group = Ext::ComponentInstanceGroup::_instantiate();
    Ext::ComponentInstanceProperty property;
    property.selected = 1;
    group->setProperty(property);
    group->appendChild(ShadersTriangle().get());
    Attrs::igColorAttr* shared = attributes.GetColor(SceneAttributeFactory::kSelectedColor);
    // The alpha is saved before recording, so the check below can show the shared attribute was
    // not changed in place.
    const float alpha = shared->getColor()[3];

    Record(group.get(), Ext::kComponentInstanceSlot, "ComponentInstanceBackEdgeShader");
    ASSERT_EQ(RecordedCount(), 1);
    const auto* drawn = static_cast<const Attrs::igColorAttr*>(StateOf<Attrs::igColorAttr>(0));
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn, shared);
    EXPECT_FLOAT_EQ(drawn->getColor()[3], 0.25f);
    EXPECT_FLOAT_EQ(drawn->getColor()[0], shared->getColor()[0]);
    EXPECT_FLOAT_EQ(shared->getColor()[3], alpha);

    Record(group.get(), Ext::kComponentInstanceSlot, "ComponentInstanceShader");
    EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), shared);
    // The override list is empty, so any override pushed while shading was popped again.
    EXPECT_EQ(group->getOverrideList()->getCount(), 0);
}
