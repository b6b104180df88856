// The extension's attributes: their registration, the material bundle holding its members, the
// geometry state's modes, and the ray that no finite bound holds.

#include <gtest/gtest.h>

#include "scenegraph/ext/ExtAttrs.h"

// Named, so that the using-directives stay out of the other tests of a unity build.
namespace extattrtest {

using namespace Gap;
using namespace Gap::zephyron;
using Core::igRef;
using Math::igAABox;
using Math::igVec3f;

namespace {

class ExtAttrTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = Core::igObject::getLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore); }
    int64_t liveBefore = 0;
};

}  // namespace

TEST_F(ExtAttrTest, TheExtensionAttributesRegisterOnceEach)
{
    struct Case {
        const char* name;
        const Core::igMetaObject* meta;
        void (*arkRegister)();
    };
    const Case cases[] = {
        {"ComponentInstanceAttr", &ComponentInstanceAttr::_Meta, &ComponentInstanceAttr::arkRegister},
        {"GeometryStateAttr", &GeometryStateAttr::_Meta, &GeometryStateAttr::arkRegister},
        {"LayerAttr", &LayerAttr::_Meta, &LayerAttr::arkRegister},
        {"MaterialAttr", &MaterialAttr::_Meta, &MaterialAttr::arkRegister},
        {"Ray", &Ray::_Meta, &Ray::arkRegister},
    };
    Core::igRefAlchemy(3300);
    const int before = Core::ArkCore()->getRegisteredTypeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.meta->getName(), c.name);
        EXPECT_TRUE(c.meta->isOfType(&Attrs::igAttr::_Meta));
        c.arkRegister();
        c.arkRegister();
        EXPECT_TRUE(Core::ArkCore()->isRegistered(c.meta));
    }
    EXPECT_EQ(Core::ArkCore()->getRegisteredTypeCount(), before + 5);
    Core::igReleaseAlchemy();
    // The ray is drawn as geometry.
    EXPECT_TRUE(Ray::_Meta.isOfType(&Attrs::igGeometryAttr::_Meta));
}

TEST_F(ExtAttrTest, AMaterialBundleKeepsItsMembersAliveUntilItOrTheFactoryLetsGo)
{
    // The factory keeps the shared switches; the bundle holds its own references.
    igRef<Attrs::igTextureStateAttr> textureOn = Attrs::igTextureStateAttr::_instantiate();
    igRef<Attrs::igBlendStateAttr> blendOn = Attrs::igBlendStateAttr::_instantiate();
    igRef<MaterialAttr> material = MaterialAttr::_instantiate();
    {
        igRef<Attrs::igMaterialAttr> engineMaterial = Attrs::igMaterialAttr::_instantiate();
        igRef<Attrs::igColorAttr> color = Attrs::igColorAttr::_instantiate();
        igRef<Attrs::igTextureBindAttr> bind = Attrs::igTextureBindAttr::_instantiate();
        bind->setTexture(Attrs::igTextureAttr::_instantiate().get());
        material->setMaterial(engineMaterial.get());
        material->setColor(color.get());
        material->setTextureState(textureOn.get());
        material->setTextureBind(bind.get());
        material->setBlendState(blendOn.get());
        material->setAlphaState(nullptr);
    }  // the new members are now the bundle's alone
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 7);
    ASSERT_NE(material->getTextureBind(), nullptr);
    EXPECT_NE(material->getTextureBind()->getTexture(), nullptr);
    EXPECT_EQ(material->getAlphaState(), nullptr);
    EXPECT_EQ(material->getStencilState(), nullptr);
    EXPECT_EQ(textureOn->getRefCount(), 2);

    // Replacing a member releases the old one.
    material->setColor(Attrs::igColorAttr::_instantiate().get());
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 7);

    // A dropped bundle takes its own members with it, not the factory's switches.
    material.reset();
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore + 2);
    EXPECT_EQ(textureOn->getRefCount(), 1);
    EXPECT_EQ(blendOn->getRefCount(), 1);
}

TEST_F(ExtAttrTest, AGeometryStateTakesOnlyItsThreeModes)
{
    igRef<GeometryStateAttr> state = GeometryStateAttr::_instantiate();
    for (int mode : {GeometryStateAttr::kNormal, GeometryStateAttr::kFaded, GeometryStateAttr::kHidden})
        EXPECT_TRUE(state->setMode(mode));
    EXPECT_FALSE(state->setMode(3));
    EXPECT_FALSE(state->setMode(-1));
    EXPECT_EQ(state->getMode(), GeometryStateAttr::kHidden);
}

TEST_F(ExtAttrTest, ARayHasNoFiniteBoundButDrawsFromItsOrigin)
{
    igRef<Ray> ray = Ray::_instantiate();
    ray->Init({1, 2, 3}, {0, 0, -1});
    igAABox bound({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(ray->extendBound(bound));
    EXPECT_EQ(bound.getMin(), igVec3f(0, 0, 0));
    EXPECT_EQ(bound.getMax(), igVec3f(1, 1, 1));

    EXPECT_EQ(ray->getOrigin(), igVec3f(1, 2, 3));
    EXPECT_EQ(ray->getDirection(), igVec3f(0, 0, -1));
    EXPECT_EQ(ray->getVertexCount(), 2);
    EXPECT_EQ(ray->getPosition(0), igVec3f(1, 2, 3));
    EXPECT_EQ(ray->getPosition(1), igVec3f(1, 2, 2));
    EXPECT_EQ(ray->getPrimitiveType(), Attrs::kPrimitiveLines);
    EXPECT_TRUE(ray->isConsistent());
}

}  // namespace extattrtest
