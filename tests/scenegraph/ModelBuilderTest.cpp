// The model builder's node tree: a definition is one node shared below the transforms of all its
// instances, instances group by their display keys, an active section plane clips the contents
// and sets its cut and the section planes beside them, and an update replaces or drops exactly
// the nodes named.

#include "scenegraph/ModelBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/DefinitionList.h"
#include "geometry/Plane3d.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "tests/support/FaceBuilding.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"

using Gap::Core::igDynamicCast;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Sg::igAttrSet;
using Gap::Sg::igGroup;
using Gap::Sg::igNode;
using Gap::Sg::igTransform;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using zephyron::graphics::ModelBuilder;

namespace {

// Builds a pure translation in the ground plane. The tests read it back from entry (3, 0) of the
// transform node's matrix, so ModelBuildShift(-3, 0) shows up there as -3.
CTransform3d ModelBuildShift(double x, double y)
{
    CTransform3d t;
    t.SetTranslation(CVector3d(x, y, 0));
    return t;
}

// Each test gets a fresh model and builder. SetUp records the engine's live object count and
// TearDown compares against it, so any node the builder leaves behind fails the test that made it.
class ModelBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = igObject::getLiveObjectCount();
        // An ASSERT here stops the test before its body runs, so no test works on a builder whose
        // Initialize failed.
        ASSERT_TRUE(builder->Initialize(model));
    }

    void TearDown() override
    {
        // The builder is dropped first, while the model it was initialized with is still alive.
        // The live count is compared only after both are gone.
        builder.reset();
        model->Release();
        // The builder held the whole tree: nothing of it outlives the builder.
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    // Dereferenced without a check: the tests rely on a fresh model having a root component.
    CComponent& Root() { return *model->GetRoot(); }

    // A definition holding a unit square at the origin.
    CComponentDefinition* NewDefinition()
    {
        auto* definition = new CComponentDefinition;
        // The definition joins the root's definition list before it gets its face. It appears in
        // the tree only once Place gives it an instance.
        Root().GetDefinitionList()->Add(definition);
        AddSquareFace(*definition, 0, 0, 1);
        return definition;
    }

    CComponentInstance* Place(CComponent& component, CComponentDefinition& definition, const CTransform3d& t)
    {
        // The instance is tied to its definition before it is added to the component. The returned
        // pointer serves the tests only for identity checks against node entities.
        auto* instance = new CComponentInstance;
        definition.AddInstance(instance);
        instance->SetTransform(t);
        component.AddEntity(instance);
        return instance;
    }

    // The node of the root component, below the root group.
    igGroup* RootComponentNode() const
    {
        igGroup* root = builder->GetRootNode();
        // Yields null when the root group does not hold exactly one child, or when that child is
        // not a group.
        return root->getChildCount() == 1 ? igDynamicCast<igGroup>(root->getChild(0)) : nullptr;
    }

    // The instance groups below a component's node: the children of its last child.
    static std::vector<Gap::zephyron::ComponentInstanceGroup*> InstanceGroups(igGroup* content)
    {
        std::vector<Gap::zephyron::ComponentInstanceGroup*> groups;
        // The content node's last child is taken as the holder of the instance groups. In the
        // section-plane tests that content node is the clip plane, not the component node.
        auto* holder = igDynamicCast<igGroup>(content->getChild(content->getChildCount() - 1));
        for (igNode* child : *holder)
            groups.push_back(igDynamicCast<Gap::zephyron::ComponentInstanceGroup>(child));
        return groups;
    }

    // Names the component as changed, as the scene does, and runs the update.
    bool UpdateChanged(CComponent* component)
    {
        // The component is named before the incremental state is set and Update runs. The bool
        // returned is Update's own, which the empty-model test shows is false when nothing is
        // pending.
        builder->AddComponentToUpdate(component);
        builder->SetUpdateState(ModelBuilder::kIncrementalUpdate);
        return builder->Update();
    }

    int64_t liveBefore = 0;
    // Released by hand in TearDown rather than deleted, and always after the builder is reset.
    CZephyronModel* model = new CZephyronModel;
    std::unique_ptr<ModelBuilder> builder = std::make_unique<ModelBuilder>();
};

}  // namespace

TEST_F(ModelBuildTest, AnEmptyModelYieldsOneEmptyRootComponentNode)
{
    // A new builder starts out needing a full rebuild, so the first Update does work and returns
    // true even when the model is empty.
    EXPECT_EQ(builder->GetUpdateState(), ModelBuilder::kFullRebuild);
    EXPECT_TRUE(builder->Update());
    EXPECT_EQ(builder->GetUpdateState(), ModelBuilder::kUpToDate);

    ASSERT_EQ(builder->GetRootNode()->getChildCount(), 1);
    auto* node = igDynamicCast<Gap::zephyron::RootComponent>(builder->GetRootNode()->getChild(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getEntity(), &Root());
    EXPECT_EQ(node->getChildCount(), 0);
    // The builder tracks a single node here: the root component's own.
    EXPECT_EQ(builder->GetNodeCount(), 1);
    // Nothing named, nothing to do.
    EXPECT_FALSE(builder->Update());
}

TEST_F(ModelBuildTest, TwoInstancesShareOneDefinitionNodeBelowTheirTransforms)
{
    CComponentDefinition* definition = NewDefinition();
    CComponentInstance* left = Place(Root(), *definition, ModelBuildShift(-3, 0));
    CComponentInstance* right = Place(Root(), *definition, ModelBuildShift(3, 0));
    builder->Update();

    // Both instances share material, layer and mirroring, so they land in one group, one child
    // each, in placement order.
    auto groups = InstanceGroups(RootComponentNode());
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_NE(groups[0], nullptr);
    ASSERT_EQ(groups[0]->getChildCount(), 2);
    igNode* shared = builder->FindNode(definition);
    ASSERT_NE(shared, nullptr);
    const CComponentInstance* placed[] = {left, right};
    for (int i = 0; i < 2; ++i) {
        // Each instance is an attribute set carrying one ComponentInstanceAttr. Below it sits its
        // transform, and below that the shared definition node.
        auto* marker = igDynamicCast<igAttrSet>(groups[0]->getChild(i));
        ASSERT_NE(marker, nullptr);
        ASSERT_EQ(marker->getAttrCount(), 1);
        auto* attr = igDynamicCast<Gap::zephyron::ComponentInstanceAttr>(marker->getAttr(0));
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->getEntity(), placed[i]);
        auto* transform = igDynamicCast<igTransform>(marker->getChild(0));
        ASSERT_NE(transform, nullptr);
        EXPECT_FLOAT_EQ(transform->getMatrix()(3, 0), i == 0 ? -3.0f : 3.0f);
        ASSERT_EQ(transform->getChildCount(), 1);
        EXPECT_EQ(transform->getChild(0), shared);
    }
    // One parent entry per transform. The definition node is not copied per instance.
    EXPECT_EQ(shared->getParentCount(), 2);
    // The root component and the one definition.
    EXPECT_EQ(builder->GetNodeCount(), 2);
    auto* definitionNode = igDynamicCast<Gap::zephyron::ComponentDefinition>(shared);
    ASSERT_NE(definitionNode, nullptr);
    EXPECT_EQ(definitionNode->getEntity(), definition);
    EXPECT_NE(definitionNode->getComponentBounds(), nullptr);
    // The definition node points at the builder's single axes node, the same one GetAxesNode
    // returns.
    EXPECT_EQ(definitionNode->getComponentAxes(), builder->GetAxesNode());
}

TEST_F(ModelBuildTest, InstancesDifferingOnlyInMirroringFallIntoTwoGroups)
{
    CComponentDefinition* definition = NewDefinition();
    Place(Root(), *definition, ModelBuildShift(0, 0));
    // The test treats this transform as the mirrored one. The two groups must differ in that key
    // alone, while material and layer agree.
    Place(Root(), *definition, CTransform3d(-1, 1, 1));
    builder->Update();

    auto groups = InstanceGroups(RootComponentNode());
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_NE(groups[0], nullptr);
    ASSERT_NE(groups[1], nullptr);
    EXPECT_NE(groups[0]->getProperty().mirrored, groups[1]->getProperty().mirrored);
    EXPECT_EQ(groups[0]->getChildCount(), 1);
    EXPECT_EQ(groups[1]->getChildCount(), 1);
    EXPECT_EQ(groups[0]->getProperty().material, groups[1]->getProperty().material);
    EXPECT_EQ(groups[0]->getProperty().layer, groups[1]->getProperty().layer);
}

TEST_F(ModelBuildTest, AnActiveSectionPlaneClipsTheContentsButNotItsCut)
{
    CComponentDefinition* definition = NewDefinition();
    Place(Root(), *definition, ModelBuildShift(5, 0));
    auto* plane = new CSectionPlane;
    // With coefficients (0, 0, 1, -0.5) the plane is z = 0.5. That is why the cut's box below has
    // 0.5 for both its z limits.
    plane->SetPlane(CPlane3d(0, 0, 1, -0.5));
    Root().AddEntity(plane);
    Root().SetActiveSectionPlane(plane);
    builder->Update();

    igGroup* node = RootComponentNode();
    // Three children in fixed order: the clip plane holding the contents, the cut, then the group
    // of section-plane symbols.
    ASSERT_EQ(node->getChildCount(), 3);
    auto* clip = igDynamicCast<Gap::zephyron::ClipPlane>(node->getChild(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->getPlane()[2], 1.0f);
    EXPECT_FLOAT_EQ(clip->getPlane()[3], -0.5f);
    auto* cut = igDynamicCast<Gap::zephyron::SectionCut>(node->getChild(1));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getEntity(), plane);
    // The component's box pressed onto the plane.
    ASSERT_NE(cut->getBound(), nullptr);
    EXPECT_FLOAT_EQ(cut->getBound()->getMin()[2], 0.5f);
    EXPECT_FLOAT_EQ(cut->getBound()->getMax()[2], 0.5f);
    // The cut carries only its bound here, no geometry.
    EXPECT_FALSE(cut->hasGeometry());
    // The plane's own symbol hangs beside both, unclipped.
    auto* planes = igDynamicCast<igGroup>(node->getChild(2));
    ASSERT_NE(planes, nullptr);
    ASSERT_EQ(planes->getChildCount(), 1);
    auto* frame = igDynamicCast<igTransform>(planes->getChild(0));
    ASSERT_NE(frame, nullptr);
    auto* symbol = igDynamicCast<Gap::zephyron::SectionPlane>(frame->getChild(0));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->getEntity(), plane);
    // Active because the root was given this plane through SetActiveSectionPlane.
    EXPECT_TRUE(symbol->isActive());
    // The instances live below the clip plane.
    auto groups = InstanceGroups(clip);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_NE(groups[0], nullptr);
    EXPECT_EQ(groups[0]->getChildCount(), 1);
}

TEST_F(ModelBuildTest, EachKindOfElementGetsItsNodeInOrderAndSectionPlanesStayUnclipped)
{
    // Entered in the reverse of the order their nodes take.
    CComponentDefinition* definition = NewDefinition();
    Place(Root(), *definition, ModelBuildShift(5, 0));
    auto* active = new CSectionPlane;
    active->SetPlane(CPlane3d(0, 0, 1, -0.5));
    Root().AddEntity(active);
    auto* inactive = new CSectionPlane;
    inactive->SetPlane(CPlane3d(1, 0, 0, 0));
    Root().AddEntity(inactive);
    Root().SetActiveSectionPlane(active);
    Root().AddEntity(new CConstructionPoint(orbisk::geometry::CPoint3d(1, 1, 1), {}, false));
    Root().AddEntity(new CConstructionLine(orbisk::geometry::CLine3d({0, 0, 0}, {1, 0, 0})));
    Root().AddEntity(new CPolyline3d({{0, 0, 0}, {0, 1, 0}}));
    AddSquareFace(Root(), 0, 0, 1);
    builder->Update();

    igGroup* node = RootComponentNode();
    // The same three-part layout as with a single plane, even with an inactive plane and more
    // kinds of entity added.
    ASSERT_EQ(node->getChildCount(), 3);
    auto* clip = igDynamicCast<Gap::zephyron::ClipPlane>(node->getChild(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(igDynamicCast<Gap::zephyron::SectionCut>(node->getChild(1)), nullptr);
    // Both planes, in entity order, after the clip plane and the cut.
    auto* planes = igDynamicCast<igGroup>(node->getChild(2));
    ASSERT_NE(planes, nullptr);
    // The inactive plane gets a symbol too. The active one comes first because it was added first.
    ASSERT_EQ(planes->getChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* frame = igDynamicCast<igTransform>(planes->getChild(i));
        ASSERT_NE(frame, nullptr);
        auto* symbol = igDynamicCast<Gap::zephyron::SectionPlane>(frame->getChild(0));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->getEntity(), i == 0 ? active : inactive);
    }

    // Faces, edges, polylines, guide lines, guide points, then the instances.
    ASSERT_EQ(clip->getChildCount(), 6);
    // Yields null for a missing or empty group, so a wrong layout fails an expectation instead of
    // dereferencing nothing.
    auto firstOf = [&](int index) {
        auto* group = igDynamicCast<igGroup>(clip->getChild(index));
        return group && group->getChildCount() > 0 ? group->getChild(0) : nullptr;
    };
    EXPECT_NE(igDynamicCast<Gap::zephyron::FaceGroup>(firstOf(0)), nullptr);
    // No edge is added on its own, so the edge group is expected to come from the square face
    // alone.
    EXPECT_NE(igDynamicCast<Gap::zephyron::EdgeGroup>(firstOf(1)), nullptr);
    EXPECT_NE(igDynamicCast<Gap::zephyron::PolylineGroup>(firstOf(2)), nullptr);
    EXPECT_NE(igDynamicCast<Gap::zephyron::ConstructionLine>(firstOf(3)), nullptr);
    EXPECT_NE(igDynamicCast<Gap::zephyron::ConstructionPoint>(firstOf(4)), nullptr);
    EXPECT_NE(igDynamicCast<Gap::zephyron::ComponentInstanceGroup>(firstOf(5)), nullptr);
}

TEST_F(ModelBuildTest, ADefinitionNamedAfterItsLastInstanceWentLeavesTheTree)
{
    CComponentDefinition* definition = NewDefinition();
    CComponentInstance* first = Place(Root(), *definition, ModelBuildShift(-3, 0));
    CComponentInstance* second = Place(Root(), *definition, ModelBuildShift(3, 0));
    builder->Update();
    // The test keeps its own reference so the old node stays alive and its parent count can be
    // read after the builder lets it go.
    const igRef<igNode> node = builder->FindNode(definition);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->getParentCount(), 2);

    ASSERT_TRUE(Root().EraseEntity(first));
    ASSERT_TRUE(Root().EraseEntity(second));
    // Erasing both instances leaves the definition with none, which is the case that must drop its
    // node.
    ASSERT_TRUE(definition->GetInstances().empty());
    EXPECT_TRUE(UpdateChanged(definition));

    EXPECT_EQ(builder->FindNode(definition), nullptr);
    EXPECT_EQ(node->getParentCount(), 0);
    // Only the root component's node is left once the definition's node is gone.
    EXPECT_EQ(builder->GetNodeCount(), 1);
    // Update empties the list of components named for update.
    EXPECT_TRUE(builder->GetComponentsToUpdate().empty());
}

TEST_F(ModelBuildTest, ARebuiltDefinitionReplacesItsNodeInEveryParent)
{
    CComponentDefinition* definition = NewDefinition();
    Place(Root(), *definition, ModelBuildShift(-3, 0));
    Place(Root(), *definition, ModelBuildShift(3, 0));
    builder->Update();
    // Bounds are made first so that the later expectations can show the update cleared them.
    auto maker = Gap::Sg::igBoundingBoxesMaker::_instantiate();
    maker->apply(builder->GetRootNode());
    ASSERT_TRUE(builder->GetRootNode()->hasBound());
    const igRef<igNode> old = builder->FindNode(definition);
    ASSERT_TRUE(old);
    // The parents are recorded now because the old node loses them during the update.
    std::vector<igGroup*> transforms;
    for (int i = 0; i < old->getParentCount(); ++i)
        transforms.push_back(old->getParent(i));
    ASSERT_EQ(transforms.size(), 2u);

    // A second square changes the definition's contents, so the update must build it a new node.
    AddSquareFace(*definition, 4, 0, 1);
    EXPECT_TRUE(UpdateChanged(definition));

    igNode* fresh = builder->FindNode(definition);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.get());
    EXPECT_EQ(old->getParentCount(), 0);
    EXPECT_EQ(fresh->getParentCount(), 2);
    for (igGroup* transform : transforms) {
        // Each transform keeps exactly one child: the fresh node took the old one's place rather
        // than being added beside it.
        ASSERT_EQ(transform->getChildCount(), 1);
        EXPECT_EQ(transform->getChild(0), fresh);
        EXPECT_FALSE(transform->hasBound());
    }
    // Bounds cleared all the way up, so the engine measures the tree again.
    EXPECT_FALSE(RootComponentNode()->hasBound());
    EXPECT_FALSE(builder->GetRootNode()->hasBound());
    // Still the root component and one definition: the replacement did not add to the count.
    EXPECT_EQ(builder->GetNodeCount(), 2);
}

TEST_F(ModelBuildTest, DisplayListsOnlyWhenTheRegistrySaysSoAndNeverForTheEditedComponent)
{
    CComponentDefinition* definition = NewDefinition();
    Place(Root(), *definition, ModelBuildShift(0, 0));
    // Three states of the registry key: never written, written false, written true.
    enum Key { kAbsent, kFalse, kTrue };
    struct Case {
        const char* name;
        bool engine;
        Key key;
        CComponent* component;
        bool expected;
    };
    // Only the row with an engine, the key set true and a component other than the root expects
    // display lists.
    const Case cases[] = {
        {"no engine", false, kTrue, definition, false},
        {"key absent", true, kAbsent, definition, false},
        {"key false", true, kFalse, definition, false},
        {"key true", true, kTrue, definition, true},
        {"the component under edit", true, kTrue, &Root(), false},
        {"no component", true, kTrue, nullptr, false},
    };
    // No engine may be running before the table starts, or the "no engine" row would not test what
    // it names.
    ASSERT_EQ(Gap::Core::ArkCore(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each engine row starts the core and releases it at the end of its iteration, so every
        // row begins without a key left from an earlier one.
        if (c.engine) {
            Gap::Core::igRefAlchemy(3300);
            if (c.key != kAbsent)
                Gap::Core::ArkCore()->getRegistry()->setValue(4, "useDisplayList", c.key == kTrue);
        }
        EXPECT_EQ(zephyron::graphics::UseDisplayList(c.component), c.expected);
        if (c.engine)
            Gap::Core::igReleaseAlchemy();
    }
}

TEST_F(ModelBuildTest, TheBoundsNodeDrawsTheTwelveEdgesOfTheDefinitionsBox)
{
    auto* definition = new CComponentDefinition;
    Root().GetDefinitionList()->Add(definition);
    // A flat square at z = 0 and an upright face along y = -1 rising to z = 2 together span the
    // box (-1, -1, 0) to (1, 1, 2).
    AddOutlineFace(*definition, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    AddOutlineFace(*definition, {{-1, -1, 0}, {1, -1, 0}, {1, -1, 2}, {-1, -1, 2}});
    Place(Root(), *definition, ModelBuildShift(0, 0));
    builder->Update();

    auto* node = igDynamicCast<Gap::zephyron::ComponentDefinition>(builder->FindNode(definition));
    ASSERT_NE(node, nullptr);
    Gap::Sg::igGeometry* bounds = node->getComponentBounds();
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(bounds->getAttrCount(), 1);
    auto* geometry = igDynamicCast<Gap::Attrs::igGeometryAttr>(bounds->getAttr(0));
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->getVertexCount(), 8);
    // Bit 0 of the corner number picks x, bit 1 y and bit 2 z. Corner 5 (binary 101), for example,
    // is (1, -1, 2).
    for (int corner = 0; corner < 8; ++corner) {
        SCOPED_TRACE(corner);
        const Gap::Math::igVec3f p = geometry->getPosition(corner);
        EXPECT_FLOAT_EQ(p[0], corner & 1 ? 1.0f : -1.0f);
        EXPECT_FLOAT_EQ(p[1], corner & 2 ? 1.0f : -1.0f);
        EXPECT_FLOAT_EQ(p[2], corner & 4 ? 2.0f : 0.0f);
    }
    EXPECT_EQ(geometry->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
    EXPECT_EQ(geometry->getPrimitiveCount(), 12);
    ASSERT_NE(geometry->getIndexArray(), nullptr);
    const std::vector<uint32_t> indices(geometry->getIndexArray()->data(),
                                        geometry->getIndexArray()->data() + 24);
    ASSERT_EQ(geometry->getIndexArray()->getCount(), 24);
    // The bottom loop 0-1-3-2 and the top loop 4-5-7-6 each take four lines. The last four join
    // each corner i to corner i + 4: twelve lines, 24 indices.
    const std::vector<uint32_t> bottomTopVerticals = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                                      7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};
    EXPECT_EQ(indices, bottomTopVerticals);
    ASSERT_NE(bounds->getBound(), nullptr);
    // The geometry's own bound reaches the box's top at z = 2.
    EXPECT_FLOAT_EQ(bounds->getBound()->getMax()[2], 2.0f);
}

TEST_F(ModelBuildTest, TheAxesAreThreeThickLinesInEightBitColours)
{
    igNode* axes = builder->GetAxesNode();
    // A second call returns the same node, so the axes are built once per builder.
    EXPECT_EQ(builder->GetAxesNode(), axes);
    auto* widthSet = igDynamicCast<igAttrSet>(axes);
    ASSERT_NE(widthSet, nullptr);
    ASSERT_EQ(widthSet->getAttrCount(), 1);
    auto* width = igDynamicCast<Gap::Attrs::igLineWidthAttr>(widthSet->getAttr(0));
    ASSERT_NE(width, nullptr);
    EXPECT_FLOAT_EQ(width->getWidth(), 3.0f);
    ASSERT_EQ(widthSet->getChildCount(), 1);
    auto* screenSize = igDynamicCast<Gap::zephyron::AutoTransform>(widthSet->getChild(0));
    ASSERT_NE(screenSize, nullptr);
    EXPECT_TRUE(screenSize->getConstantScreenSize());
    EXPECT_FALSE(screenSize->getFaceCamera());
    ASSERT_EQ(screenSize->getChildCount(), 3);

    // 0.7 passes through a byte: 178 / 255.
    const float channel = 178.0f / 255.0f;
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        // Child i is the axis whose colour has channel i lit: red for x, green for y, blue for z.
        auto* colorSet = igDynamicCast<igAttrSet>(screenSize->getChild(axis));
        ASSERT_NE(colorSet, nullptr);
        ASSERT_EQ(colorSet->getAttrCount(), 1);
        auto* color = igDynamicCast<Gap::Attrs::igColorAttr>(colorSet->getAttr(0));
        ASSERT_NE(color, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(color->getColor()[i], i == axis ? channel : 0.0f);
        EXPECT_FLOAT_EQ(color->getColor()[3], 1.0f);

        auto* line = igDynamicCast<Gap::zephyron::GeometryShader>(colorSet->getChild(0));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->getBound(), nullptr);
        ASSERT_EQ(line->getAttrCount(), 1);
        auto* geometry = igDynamicCast<Gap::Attrs::igGeometryAttr>(line->getAttr(0));
        ASSERT_NE(geometry, nullptr);
        ASSERT_EQ(geometry->getVertexCount(), 2);
        EXPECT_EQ(geometry->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
        EXPECT_EQ(geometry->getPrimitiveCount(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(geometry->getPosition(0)[i], 0.0f);
            // Each axis runs 25 units from the origin along its own direction.
            EXPECT_FLOAT_EQ(geometry->getPosition(1)[i], i == axis ? 25.0f : 0.0f);
        }
    }
}
