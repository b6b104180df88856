// A tree as the model builder makes it, from the engine's and the extension's own classes: every
// object is released with the tree, and bounds come from the real geometry.

#include <gtest/gtest.h>

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"

namespace Core = Gap::Core;
namespace Math = Gap::Math;
namespace Attrs = Gap::Attrs;
namespace Gfx = Gap::Gfx;
namespace Sg = Gap::Sg;
namespace ext = Gap::zephyron;
using Core::igObject;
using Core::igRef;
using Math::igVec3f;

namespace {

// The twelve edges of a box between two corners, as a definition's bounds node draws them.
igRef<Sg::igGeometry> TreeBoxOutline(igVec3f lo, igVec3f hi)
{
    igRef<Attrs::igGeometryAttr> lines = Attrs::igGeometryAttr::_instantiate();
    lines->configure(Gfx::igVertexFormat::positions(), 8);
    // Corner i takes hi on x when bit 0 is set, on y for bit 1 and on z for bit 2, so corner 6 is
    // (lo x, hi y, hi z).
    for (int i = 0; i < 8; ++i)
        lines->setPosition(i, {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    // The first eight pairs trace the face at lo z through corners 0, 1, 3, 2, the next eight the
    // face at hi z, and the last four pairs join each corner to the one four above it.
    const uint32_t edges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};
    igRef<Gfx::igIndexArray> indices = Gfx::igIndexArray::_instantiate();
    indices->setIndices(edges, 24);
    lines->setIndexArray(indices.get());
    // Twelve line primitives, because the 24 indices are read two at a time.
    lines->setPrimitives(Attrs::kPrimitiveLines, 12);
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(lines.get());
    return geometry;
}

class EngineTreeTest : public ::testing::Test {
protected:
    // Records how many objects are alive before the test, so any object a test leaks is caught.
    void SetUp() override { liveBefore = igObject::getLiveObjectCount(); }
    // Runs after the test body's igRef locals are gone, so the count must be back to where it
    // started.
    void TearDown() override { EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore); }
    int64_t liveBefore = 0;
};

}  // namespace

TEST_F(EngineTreeTest, ADefinitionPlacedTwiceIsReleasedWithTheTreeAndBoundedByItsGeometry)
{
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    igRef<ext::RootComponent> model = ext::RootComponent::_instantiateFromPool();
    root->appendChild(model.get());

    igRef<ext::ComponentDefinition> definition = ext::ComponentDefinition::_instantiateFromPool();
    definition->setComponentBounds(TreeBoxOutline({0, 0, 0}, {1, 2, 3}).get());
    definition->appendChild(TreeBoxOutline({0, 0, 0}, {1, 2, 3}).get());

    // A guide line: unbounded by its ray.
    igRef<ext::GeometryShader> guide = ext::GeometryShader::_instantiateFromPool();
    igRef<ext::Ray> ray = ext::Ray::_instantiateFromPool();
    ray->Init({0, 0, 0}, {1, 0, 0});
    guide->addAttr(ray.get());
    igRef<ext::ConstructionLine> line = ext::ConstructionLine::_instantiateFromPool();
    line->appendChild(guide.get());
    model->appendChild(line.get());

    igRef<ext::ComponentInstanceGroup> instances = ext::ComponentInstanceGroup::_instantiateFromPool();
    // Both placements point at the same definition, which is why it ends up with two parents.
    for (float x : {10.0f, 20.0f}) {
        igRef<Sg::igAttrSet> placement = Sg::igAttrSet::_instantiate();
        placement->appendAttr(ext::ComponentInstanceAttr::_instantiateFromPool().get());
        igRef<Sg::igTransform> transform = Sg::igTransform::_instantiate();
        Math::igMatrix44f m;
        m.makeTranslation({x, 0, 0});
        transform->setMatrix(m);
        transform->appendChild(definition.get());
        placement->appendChild(transform.get());
        instances->appendChild(placement.get());
    }
    igRef<Sg::igGroup> instanceGroups = Sg::igGroup::_instantiate();
    instanceGroups->appendChild(instances.get());
    model->appendChild(instanceGroups.get());
    // The definition counts as a child of each placement's transform, not once for the whole tree.
    EXPECT_EQ(definition->getParentCount(), 2);

    igRef<Sg::igBoundingBoxesMaker> maker = Sg::igBoundingBoxesMaker::_instantiate();
    maker->apply(root.get());
    ASSERT_NE(instanceGroups->getBound(), nullptr);
    // The box spans 0 to 1 in x; moved by 10 it covers 10 to 11, and moved by 20 it covers 20 to
    // 21, so the union starts at (10, 0, 0).
    EXPECT_EQ(instanceGroups->getBound()->getMin(), igVec3f(10, 0, 0));
    // The union ends at x = 21, while y and z keep the box's own 2 and 3.
    EXPECT_EQ(instanceGroups->getBound()->getMax(), igVec3f(21, 2, 3));
    // The ray leaves the construction line unbounded, and that spreads upward to the root, while
    // the instance branch stays bounded.
    EXPECT_TRUE(line->isUnbounded());
    EXPECT_TRUE(root->isUnbounded());

    // A change below the shared definition clears every bound above it, through both placements.
    definition->appendChild(TreeBoxOutline({0, 0, 0}, {4, 4, 4}).get());
    // A bound must be cleared before the maker runs again, or a stale box would survive.
    EXPECT_FALSE(instanceGroups->hasBound());
    maker->apply(root.get());
    // The new box reaches 4 on every axis, which covers the old 1, 2, 3; moved by 20, the far
    // corner is (24, 4, 4).
    EXPECT_EQ(instanceGroups->getBound()->getMax(), igVec3f(24, 4, 4));
}

TEST_F(EngineTreeTest, AFaceGroupKeepsItsGeometryAndMaterialAsideFromItsChildren)
{
    igRef<ext::FaceGroup> faces = ext::FaceGroup::_instantiateFromPool();
    faces->setFaceList(ext::FaceList::_instantiate().get());
    // Iterating gives plain ints, so each side is cast back to FaceSide.
    for (int side : {ext::FaceGroup::kFront, ext::FaceGroup::kBack})
        faces->setBulkGeometry(static_cast<ext::FaceGroup::FaceSide>(side),
                               TreeBoxOutline({0, 0, 0}, {1, 1, 1}).get());
    igRef<ext::MaterialAttr> material = ext::MaterialAttr::_instantiateFromPool();
    material->setMaterial(Attrs::igMaterialAttr::_instantiate().get());
    material->setColor(Attrs::igColorAttr::_instantiate().get());
    faces->getAttrList()->append(material.get());
    // Neither the bulk geometry nor the attribute list adds a child.
    EXPECT_EQ(faces->getChildCount(), 0);
    EXPECT_TRUE(faces->hasBulkGeometry(ext::FaceGroup::kFront));
    faces->getAttrList()->removeAll();
    // Once the list lets go, only the local igRef still holds the material.
    EXPECT_EQ(material->getRefCount(), 1);
}
