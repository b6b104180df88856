// The extension's nodes: the shader slot each kind is drawn by, what they hold besides their
// children and release with themselves, and the bounds of the kinds that must not be culled.

#include <gtest/gtest.h>

#include "scenegraph/ext/ExtNodes.h"

// Named, not file-local: the macros define functions that a file-local class would leave unused.
namespace extnodetest {

using namespace Gap::zephyron;
using Gap::Core::igMetaObject;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igAABox;
using Gap::Sg::igBoundingBoxesMaker;
using Gap::Sg::igGeometry;
using Gap::Sg::igGroup;
using Gap::Sg::igNode;

// Its only behaviour is to report a fixed box from (0, 0, 0) to (1, 2, 3), so a geometry that
// carries it has a known, finite extent for the bound tests below.
class ExtNodeTestShape : public Gap::Attrs::igAttr {
    IG_DECLARE_META(ExtNodeTestShape)
public:
    // Grows the caller's box by the fixed box and returns true to say an extent was given; the
    // section cut test later reads the z maximum, 3, that comes from here.
    bool extendBound(igAABox& box) const override
    {
        box.extend(igAABox({0, 0, 0}, {1, 2, 3}));
        return true;
    }
};
IG_DEFINE_META(ExtNodeTestShape, Gap::Attrs::igAttr)

class ExtNodeTestDelegate : public ConfigureTraversalDelegate {
public:
    // Counts its own destruction in an integer the caller owns, so the pass group test can see how
    // many delegates were destroyed and when; that integer must outlive every delegate made with
    // it.
    explicit ExtNodeTestDelegate(int& deleted) : m_deleted(deleted) {}
    ~ExtNodeTestDelegate() override { ++m_deleted; }
    // Returns true so the test can call it through the pass group's delegate and tell that a live
    // delegate answered.
    bool Configure(Gap::Sg::igTraversal*) override { return true; }
    void Restore(Gap::Sg::igTraversal*) override {}

private:
    int& m_deleted;
};

// Each test must leave the live object count where it found it, so a node that fails to release
// what it holds, or releases it twice, shows up as a TearDown failure.
class ExtNodeTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = igObject::getLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore); }

    // The attribute's temporary reference ends with the statement that adds it, so only the
    // geometry holds it; the caller's returned reference is the geometry's only outside holder.
    static igRef<GeometryShader> Shaped()
    {
        igRef<GeometryShader> geometry = GeometryShader::_instantiateFromPool();
        geometry->addAttr(ExtNodeTestShape::_instantiate().get());
        return geometry;
    }

    int64_t liveBefore = 0;
};

// Each kind is made through its meta object and must cast to ShadedNode and report its own slot;
// SCOPED_TRACE names the kind that fails.
TEST_F(ExtNodeTest, EachNodeKindIsDrawnByTheShaderOfItsSlot)
{
    struct Case {
        const igMetaObject* type;
        ShaderSlot slot;
    };
    const Case cases[] = {
        {&RootComponent::_Meta, kRootComponentSlot},
        {&ComponentDefinition::_Meta, kComponentDefinitionSlot},
        {&ComponentInstanceGroup::_Meta, kComponentInstanceSlot},
        {&EdgeGroup::_Meta, kEdgeSlot},
        {&FaceGroup::_Meta, kFaceSlot},
        {&ImageFace::_Meta, kImageFaceSlot},
        {&PolylineGroup::_Meta, kPolylineSlot},
        {&ConstructionLine::_Meta, kConstructionLineSlot},
        {&ConstructionPoint::_Meta, kConstructionPointSlot},
        {&ClipPlane::_Meta, kClipPlaneSlot},
        {&SectionCut::_Meta, kSectionCutSlot},
        {&SectionPlane::_Meta, kSectionPlaneSlot},
        {&ImageOverlay::_Meta, kImageOverlaySlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->getName());
        // The reference is released at the end of each pass of the loop, which keeps the fixture's
        // live count balanced.
        igRef<igObject> made = c.type->createInstance();
        auto* node = Gap::Core::igDynamicCast<ShadedNode>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getShaderSlot(), c.slot);
    }
    // An image face is also a face group, so code written for FaceGroup takes image faces as well.
    EXPECT_TRUE(ImageFace::_Meta.isOfType(&FaceGroup::_Meta));
    for (const igMetaObject* plain : {&AutoTransform::_Meta, &ConfigureTraversal::_Meta})
        EXPECT_FALSE(plain->isOfType(&ShadedNode::_Meta));
    EXPECT_TRUE(GeometryShader::_Meta.isOfType(&igGeometry::_Meta));
}

// Clearing the attribute list keeps the same list object, and the override list is a second list
// that stays the same across calls.
TEST_F(ExtNodeTest, AShadedNodeKeepsOneAttributeListForEveryPass)
{
    igRef<ComponentInstanceGroup> group = ComponentInstanceGroup::_instantiateFromPool();
    Gap::Attrs::igAttrList* list = group->getAttrList();
    list->append(ExtNodeTestShape::_instantiate().get());
    list->removeAll();
    EXPECT_EQ(group->getAttrList(), list);
    EXPECT_EQ(group->getOverrideList(), group->getOverrideList());
    EXPECT_NE(group->getOverrideList(), list);
}

// The test keeps its own reference to each shared object, so the counts inside the scope read one
// more than the nodes that hold it, and read 1 again once the nodes are gone.
TEST_F(ExtNodeTest, HeldGeometryAndListsGoWithTheirNode)
{
    igRef<GeometryShader> bounds = Shaped();
    igRef<igGroup> axes = igGroup::_instantiate();
    igRef<FaceList> faces = FaceList::_instantiate();
    faces->append(nullptr);
    {
        igRef<ComponentDefinition> definition = ComponentDefinition::_instantiateFromPool();
        definition->setComponentBounds(bounds.get());
        definition->setComponentAxes(axes.get());
        igRef<ComponentDefinition> other = ComponentDefinition::_instantiateFromPool();
        other->setComponentAxes(axes.get());  // one axes node serves every definition

        igRef<ImageFace> face = ImageFace::_instantiateFromPool();
        face->setFaceList(faces.get());
        // Each side gets a fresh geometry and group whose temporary references end with the
        // statement, so only the face holds them; if the face kept them after its own release,
        // TearDown's count would be off.
        for (FaceGroup::FaceSide side : {FaceGroup::kFront, FaceGroup::kBack}) {
            face->setBulkGeometry(side, Shaped().get());
            face->setClusteredGeometry(side, igGroup::_instantiate().get());
        }
        EXPECT_TRUE(face->hasBulkGeometry(FaceGroup::kBack));
        EXPECT_NE(face->getBulkGeometry(FaceGroup::kFront), face->getBulkGeometry(FaceGroup::kBack));
        EXPECT_FALSE(face->hasFaceNormal());
        // Held aside, not below: the shaders dispatch them.
        EXPECT_EQ(face->getChildCount(), 0);
        EXPECT_EQ(definition->getChildCount(), 0);
        // The test's own reference plus one from each of the two definitions gives 3; for the face
        // list, the test's reference plus the image face's gives 2.
        EXPECT_EQ(axes->getRefCount(), 3);
        EXPECT_EQ(faces->getRefCount(), 2);
    }
    EXPECT_EQ(bounds->getRefCount(), 1);
    EXPECT_EQ(axes->getRefCount(), 1);
    EXPECT_EQ(faces->getRefCount(), 1);
}

// The cross is held twice: by name as the point geometry and in the child list; the scope's own
// reference ends before the count is read.
TEST_F(ExtNodeTest, AGuidePointHoldsItsPartsAsChildrenAndByName)
{
    igRef<ConstructionPoint> point = ConstructionPoint::_instantiateFromPool();
    {
        igRef<AutoTransform> cross = AutoTransform::_instantiateFromPool();
        cross->setFaceCamera(true);
        cross->setConstantScreenSize(true);
        igRef<GeometryShader> lines = Shaped();
        lines->setFlag(igNode::kScreenSizeFlag);
        cross->appendChild(lines.get());
        point->setPointGeometry(cross.get());
        point->appendChild(cross.get());
        // Passing null leaves the point without line geometry and must not fail.
        point->setLineGeometry(nullptr);
    }
    EXPECT_EQ(point->getPointGeometry(), point->getChild(0));
    EXPECT_EQ(point->getPointGeometry()->getRefCount(), 2);
}

// Only the measured face group and the section cut that holds lines end up with a finite bound;
// the other nodes here are marked unbounded so that culling never drops them.
TEST_F(ExtNodeTest, NodesDrawnWithoutAViewIndependentExtentAreNeverCulled)
{
    igRef<igGroup> root = igGroup::_instantiate();
    igRef<AutoTransform> facing = AutoTransform::_instantiateFromPool();
    igRef<GeometryShader> insideFacing = Shaped();
    facing->appendChild(insideFacing.get());
    igRef<ImageOverlay> overlay = ImageOverlay::_instantiateFromPool();
    igRef<FaceGroup> unmeasured = FaceGroup::_instantiateFromPool();
    igRef<FaceGroup> measured = FaceGroup::_instantiateFromPool();
    // This bound, set by hand, is the only extent the measured group has; its x maximum, 4, is
    // read back after the pass.
    const igAABox faceBox({0, 0, 0}, {4, 4, 0});
    measured->setBound(&faceBox);
    igRef<SectionCut> cut = SectionCut::_instantiateFromPool();
    for (igNode* node : std::initializer_list<igNode*>{facing.get(), overlay.get(), unmeasured.get(),
                                                       measured.get(), cut.get()})
        root->appendChild(node);

    igRef<igBoundingBoxesMaker> maker = igBoundingBoxesMaker::_instantiate();
    maker->apply(root.get());
    // The facing transform is unbounded even though its child has a finite box, while the child
    // keeps its own bound.
    EXPECT_TRUE(facing->isUnbounded());
    EXPECT_FALSE(insideFacing->isUnbounded());
    EXPECT_TRUE(overlay->isUnbounded());
    EXPECT_TRUE(unmeasured->isUnbounded());
    ASSERT_NE(measured->getBound(), nullptr);
    EXPECT_FLOAT_EQ(measured->getBound()->getMax()[0], 4.0f);
    // A cut without its lines yet must be reached to have them made; then they measure it.
    EXPECT_FALSE(cut->hasGeometry());
    EXPECT_TRUE(cut->isUnbounded());
    // The appended shape gives the cut lines, so the second pass measures it: z maximum 3, from
    // the shape's fixed box.
    cut->appendChild(Shaped().get());
    EXPECT_TRUE(cut->hasGeometry());
    maker->apply(root.get());
    ASSERT_NE(cut->getBound(), nullptr);
    EXPECT_FLOAT_EQ(cut->getBound()->getMax()[2], 3.0f);
}

// The second Init destroys the first delegate at once, making the count 1; the second delegate
// goes with the pass group at the end of the scope, making it 2.
TEST_F(ExtNodeTest, APassGroupOwnsItsDelegate)
{
    int deleted = 0;
    {
        igRef<ConfigureTraversal> pass = ConfigureTraversal::_instantiateFromPool();
        pass->Init(new ExtNodeTestDelegate(deleted));
        pass->Init(new ExtNodeTestDelegate(deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(pass->getDelegate()->Configure(nullptr));
    }
    EXPECT_EQ(deleted, 2);
}

}  // namespace extnodetest
