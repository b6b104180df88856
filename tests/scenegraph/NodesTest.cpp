// The engine's nodes: children and parents with their references, bounds that clear upward when
// something below changes, and the maker that fills in missing bounds.

#include <gtest/gtest.h>

#include "scenegraph/engine/Nodes.h"

// Named, not file-local: the macros define functions that a file-local class would leave unused.
namespace nodestest {

using namespace Gap::Sg;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igAABox;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;

// A piece of geometry with a known extent, or none (a ray); counts how often it was measured.
class NodesTestShape : public Gap::Attrs::igAttr {
    IG_DECLARE_META(NodesTestShape)
public:
    // Counts every call. A false return is how a shape reports that it has no finite extent, and
    // then the box is left as it was.
    bool extendBound(igAABox& box) const override
    {
        ++measured;
        if (finite)
            box.extend(extent);
        return finite;
    }
    igAABox extent;
    bool finite = true;
    // Mutable because extendBound is const.
    mutable int measured = 0;
};
IG_DEFINE_META(NodesTestShape, Gap::Attrs::igAttr)

class NodesTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = igObject::getLiveObjectCount(); }
    // Any node or attribute a test leaves alive makes the engine's live count differ here.
    void TearDown() override { EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore); }

    static igRef<NodesTestShape> Shape(igVec3f min, igVec3f max)
    {
        igRef<NodesTestShape> shape = NodesTestShape::_instantiate();
        shape->extent = igAABox(min, max);
        return shape;
    }
    static igRef<igGeometry> Geometry(igVec3f min, igVec3f max)
    {
        igRef<igGeometry> geometry = igGeometry::_instantiate();
        // The geometry takes its own reference, so the shape outlives the temporary reference that
        // made it.
        geometry->addAttr(Shape(min, max).get());
        return geometry;
    }
    static igRef<igGroup> Group() { return igGroup::_instantiate(); }
    static void ExpectBox(const igNode* node, igVec3f min, igVec3f max)
    {
        // An ASSERT inside this helper returns only from the helper; the test goes on with its
        // remaining checks.
        ASSERT_NE(node->getBound(), nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(node->getBound()->getMin()[i], min[i]) << "axis " << i;
            EXPECT_FLOAT_EQ(node->getBound()->getMax()[i], max[i]) << "axis " << i;
        }
    }

    int64_t liveBefore = 0;
};

TEST_F(NodesTest, ANodeLivesWhileAnyParentHoldsItAndListsEachParentEntry)
{
    igRef<igGroup> first = Group();
    igRef<igGroup> second = Group();
    igNode* shared = nullptr;
    {
        igRef<igGeometry> made = Geometry({0, 0, 0}, {1, 1, 1});
        shared = made.get();
        first->appendChild(made.get());
        second->appendChild(made.get());
        // Appending the same node twice gives the parent two child entries, and the child lists
        // that parent twice. The count of three is one reference per entry.
        first->appendChild(made.get());
    }  // the creator lets go after handing it on
    EXPECT_EQ(shared->getRefCount(), 3);
    ASSERT_EQ(shared->getParentCount(), 3);
    EXPECT_EQ(shared->getParent(0), first.get());
    EXPECT_EQ(shared->getParent(1), second.get());
    EXPECT_EQ(shared->getParent(2), first.get());
    EXPECT_EQ(first->getChildCount(), 2);

    // A dying parent lets go of every entry it holds.
    first.reset();  // a dying group lets go of both its entries
    ASSERT_EQ(shared->getParentCount(), 1);
    EXPECT_EQ(shared->getParent(0), second.get());
    EXPECT_EQ(shared->getRefCount(), 1);
}

TEST_F(NodesTest, ANodeIsDetachedFromItsParentsLastToFirstAsTheModelBuilderDoes)
{
    // More parents than a node keeps without an array of its own.
    std::vector<igRef<igTransform>> transforms;
    igRef<igGroup> definition = Group();
    definition->appendChild(Geometry({0, 0, 0}, {1, 1, 1}).get());
    for (int i = 0; i < 6; ++i) {
        transforms.push_back(igTransform::_instantiate());
        // A placeholder goes in first, so the definition is each transform's second child and one
        // child must remain after removal.
        transforms.back()->appendChild(Group().get());
        transforms.back()->appendChild(definition.get());
    }
    ASSERT_EQ(definition->getParentCount(), 6);
    EXPECT_EQ(definition->getParent(4), transforms[4].get());

    // This reference keeps the definition alive once it has left every parent.
    igRef<igNode> kept = definition;
    definition.reset();
    // Walking from the last parent down means each removal compacts only entries already visited.
    for (int i = kept->getParentCount() - 1; i >= 0; --i)
        EXPECT_TRUE(kept->getParent(i)->removeChild(kept.get()));
    EXPECT_EQ(kept->getParentCount(), 0);
    EXPECT_EQ(kept->getRefCount(), 1);
    for (const auto& transform : transforms)
        EXPECT_EQ(transform->getChildCount(), 1);
    // Removing a node that is not a child returns false.
    EXPECT_FALSE(transforms[0]->removeChild(kept.get()));
}

TEST_F(NodesTest, AReplacedNodeLeavesItsParentAndTheNewOneEndsItsChildren)
{
    igRef<igGroup> parent = Group();
    igRef<igNode> old = Group();
    parent->appendChild(old.get());
    parent->appendChild(Group().get());
    igRef<igNode> replacement = Group();

    parent->removeChild(old.get());
    // An appended node goes to the end: [old, other] becomes [other, replacement], which is why
    // the replacement sits at index 1.
    parent->appendChild(replacement.get());
    EXPECT_EQ(parent->findChild(old.get()), -1);
    EXPECT_EQ(parent->getChild(1), replacement.get());
    EXPECT_EQ(old->getParentCount(), 0);
    EXPECT_EQ(old->getRefCount(), 1);

    parent->insertChild(0, old.get());
    EXPECT_EQ(parent->getChild(0), old.get());
    // Dropping all children leaves each with only the test's own reference.
    parent->removeAllChildren();
    EXPECT_EQ(replacement->getParentCount(), 0);
    EXPECT_EQ(old->getRefCount(), 1);
}

TEST_F(NodesTest, BoundsClearUpwardWhenAChildIsAppendedOrRemoved)
{
    // root -> {a, b}; a -> {leaf}; b -> {leaf}: a diamond, as a definition under two transforms.
    igRef<igGroup> root = Group();
    igRef<igGroup> a = Group();
    igRef<igGroup> b = Group();
    igRef<igGroup> leaf = Group();
    // A sibling of a and b that has no path to the leaf: clearing must not spread sideways to it.
    igRef<igGroup> aside = Group();
    root->appendChild(a.get());
    root->appendChild(b.get());
    root->appendChild(aside.get());
    a->appendChild(leaf.get());
    b->appendChild(leaf.get());
    igRef<igBoundingBoxesMaker> maker = igBoundingBoxesMaker::_instantiate();

    struct Change {
        const char* what;
        void (*apply)(igGroup* leaf);
    };
    const Change changes[] = {
        {"a child appended",
         [](igGroup* l) {
             l->appendChild(Geometry({0, 0, 0}, {1, 1, 1}).get());
         }},
        {"a child removed", [](igGroup* l) { l->removeChild(0); }},
        {"the bound cleared", [](igGroup* l) { l->clearBoundsUpward(); }},
        {"the bound set to none", [](igGroup* l) { l->setBound(nullptr); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The leaf starts empty, so the first pass gives it a child before bounds are made.
        if (leaf->getChildCount() == 0)
            leaf->appendChild(Geometry({0, 0, 0}, {1, 1, 1}).get());
        maker->apply(root.get());
        ASSERT_TRUE(root->hasBound());
        change.apply(leaf.get());
        // Both parents of the leaf lose their bounds, and so does the root above them.
        for (igNode* cleared : std::initializer_list<igNode*>{leaf.get(), a.get(), b.get(), root.get()})
            EXPECT_FALSE(cleared->hasBound());
        EXPECT_TRUE(aside->hasBound());
    }

    // Setting a box keeps the node's and clears only what lies above.
    maker->apply(root.get());
    const igAABox box({0, 0, 0}, {9, 9, 9});
    // The node keeps the box it was given; only its ancestors are cleared.
    leaf->setBound(&box);
    EXPECT_TRUE(leaf->hasBound());
    EXPECT_FALSE(a->hasBound());
    EXPECT_FALSE(root->hasBound());
}

TEST_F(NodesTest, ClearingStopsAtANodeWhoseBoundIsClearedAlready)
{
    igRef<igGroup> root = Group();
    igRef<igGroup> middle = Group();
    root->appendChild(middle.get());
    // Only a box set by hand can sit above a node without one; clearing below that node does not
    // climb past it.
    const igAABox box({0, 0, 0}, {1, 1, 1});
    root->setBound(&box);
    // The middle node was never bounded, so clearing stops there and the root keeps the box set by
    // hand.
    middle->appendChild(Group().get());
    EXPECT_TRUE(root->hasBound());
}

TEST_F(NodesTest, TheMakerTransformsChildBoxesAndComputesASharedSubtreeOnce)
{
    igRef<NodesTestShape> shape = Shape({1, 0, 0}, {2, 1, 1});
    igRef<igGeometry> shared = igGeometry::_instantiate();
    shared->addAttr(shape.get());
    igRef<igGroup> root = Group();
    igMatrix44f turn;  // a quarter turn about z (x goes to y), then 10 along x
    // Row-major with the translation in the last row: x maps to y and y maps to -x. The box x
    // 1..2, y 0..1 becomes x -1..0, y 1..2, and with 10 added to x it is x 9..10.
    const float values[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    turn.set(values);
    igMatrix44f shift;
    shift.makeTranslation({0, 0, 5});
    igNode* placed[2] = {};
    for (const igMatrix44f& matrix : {turn, shift}) {
        igRef<igTransform> transform = igTransform::_instantiate();
        transform->setMatrix(matrix);
        transform->appendChild(shared.get());
        root->appendChild(transform.get());
        // The index is the child count just after appending, so the turned transform goes into
        // slot 0 and the shifted one into slot 1.
        placed[root->getChildCount() - 1] = transform.get();
    }

    igRef<igBoundingBoxesMaker> maker = igBoundingBoxesMaker::_instantiate();
    maker->apply(root.get());
    // The shared geometry is measured once, though it sits below two transforms.
    EXPECT_EQ(shape->measured, 1);
    ExpectBox(shared.get(), {1, 0, 0}, {2, 1, 1});
    ExpectBox(placed[0], {9, 1, 0}, {10, 2, 1});
    ExpectBox(placed[1], {1, 0, 5}, {2, 1, 6});
    // The union of the two placed boxes: x from 1 to 10, y from 0 to 2, z from 0 to 6.
    ExpectBox(root.get(), {1, 0, 0}, {10, 2, 6});

    maker->apply(root.get());  // nothing missing: nothing measured
    EXPECT_EQ(shape->measured, 1);
}

TEST_F(NodesTest, TheMakerLeavesUnboundedWhatHasNoFiniteExtent)
{
    igRef<igGroup> root = Group();
    igRef<igGroup> guide = Group();
    // A node flagged for screen size counts as unbounded, though its children still get boxes.
    guide->setFlag(igNode::kScreenSizeFlag);
    igRef<igGeometry> cross = Geometry({-3, -3, 0}, {3, 3, 0});
    guide->appendChild(cross.get());
    igRef<igGroup> empty = Group();
    igRef<igGeometry> ray = Geometry({0, 0, 0}, {1, 0, 0});
    // The shape now reports no finite extent, which makes the ray, its group and the root
    // unbounded.
    static_cast<NodesTestShape*>(ray->getAttr(0))->finite = false;
    igRef<igGroup> withRay = Group();
    withRay->appendChild(ray.get());
    igRef<igGeometry> given = Geometry({0, 0, 0}, {1, 1, 1});
    const igAABox givenBox({5, 5, 5}, {6, 6, 6});
    given->setBound(&givenBox);
    for (igNode* child : std::initializer_list<igNode*>{guide.get(), empty.get(), withRay.get(), given.get()})
        root->appendChild(child);

    igRef<igBoundingBoxesMaker> maker = igBoundingBoxesMaker::_instantiate();
    maker->apply(root.get());
    EXPECT_TRUE(guide->isUnbounded());
    ExpectBox(cross.get(), {-3, -3, 0}, {3, 3, 0});  // measured below the guide all the same
    EXPECT_TRUE(ray->isUnbounded());
    EXPECT_TRUE(withRay->isUnbounded());
    EXPECT_TRUE(root->isUnbounded());
    ASSERT_TRUE(empty->hasBound());
    ASSERT_NE(empty->getBound(), nullptr);
    // An empty group gets an empty box rather than being unbounded.
    EXPECT_TRUE(empty->getBound()->isEmpty());
    // A box set beforehand is kept, even though the shape's own extent differs.
    ExpectBox(given.get(), {5, 5, 5}, {6, 6, 6});

    // Clearing the guide flag changes what the bound must be.
    guide->clearFlag(igNode::kScreenSizeFlag);
    // Clearing the flag also clears the guide's bound, so the next pass measures it from its
    // child.
    EXPECT_FALSE(guide->hasBound());
    maker->apply(root.get());
    ExpectBox(guide.get(), {-3, -3, 0}, {3, 3, 0});
}

TEST_F(NodesTest, GeometryAndAttributeSetsReleaseTheirAttributesWithThem)
{
    igRef<NodesTestShape> shape = Shape({0, 0, 0}, {1, 1, 1});
    {
        igRef<igGeometry> geometry = igGeometry::_instantiate();
        geometry->addAttr(shape.get());
        geometry->addAttr(Shape({0, 0, 0}, {2, 2, 2}).get());
        igRef<igAttrSet> set = igAttrSet::_instantiate();
        set->appendAttr(shape.get());
        set->appendChild(geometry.get());
        // Three references: the test's, the geometry's and the set's.
        EXPECT_EQ(shape->getRefCount(), 3);

        EXPECT_TRUE(geometry->removeAttr(shape.get()));
        // The second removal finds nothing and returns false.
        EXPECT_FALSE(geometry->removeAttr(shape.get()));
        EXPECT_EQ(geometry->getAttrCount(), 1);
        EXPECT_EQ(set->getAttr(0), shape.get());
    }
    // Only the test's own reference is left once the geometry and the set are gone.
    EXPECT_EQ(shape->getRefCount(), 1);
}

}  // namespace nodestest
