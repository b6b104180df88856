// The engine's objects: counted references, type tests through meta-objects, lists that hold
// references, the registry and the core's start and stop.

#include <gtest/gtest.h>

#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/Core.h"

using namespace Gap::Core;

// Named, not file-local: the macros define functions that a file-local class would leave unused.
namespace coretest {

// A two-level class tree under igObject, so the type tests below have a parent, a child and the
// root to tell apart.
class CoreTestThing : public igObject {
    IG_DECLARE_META(CoreTestThing)
};
class CoreTestSubThing : public CoreTestThing {
    IG_DECLARE_META(CoreTestSubThing)
};
IG_DEFINE_META(CoreTestThing, igObject)
IG_DEFINE_META(CoreTestSubThing, CoreTestThing)

class CoreTestList : public igTObjectList<CoreTestThing> {
    IG_DECLARE_META(CoreTestList)
};
// This class's meta object names igDataList as its parent.
IG_DEFINE_META(CoreTestList, igDataList)

}  // namespace coretest

using namespace coretest;

namespace {

// Any test that leaves an object alive fails in TearDown, because the live-object count must be
// back where SetUp found it.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = igObject::getLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore); }
    int64_t liveBefore = 0;
};

}  // namespace

TEST_F(CoreTest, AnObjectLivesWhileAnyOwnerHoldsIt)
{
    // The list itself counts as one live object until the end of the test.
    igRef<CoreTestList> list = CoreTestList::_instantiate();
    {
        igRef<CoreTestThing> thing = CoreTestThing::_instantiate();
        // _instantiate's reference is the one igRef holds, so the count starts at 1.
        EXPECT_EQ(thing->getRefCount(), 1);
        list->append(thing.get());
        // append takes a reference of its own, rather than borrowing the caller's.
        EXPECT_EQ(thing->getRefCount(), 2);
    }  // the creator lets go after handing it on
    EXPECT_EQ(list->get(0)->getRefCount(), 1);
    // Two live objects: the list and the thing, which the list alone now keeps.
    EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore + 2);
    // Dropping the list's only reference destroys the thing, leaving just the list.
    list->truncate(0);
    EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore + 1);
    // ref and release take null; the test then needs only that nothing breaks and that the counts
    // balance.
    igObject::ref(nullptr);
    igObject::release(nullptr);
}

TEST_F(CoreTest, ListsReleaseWhatTheyDropOrReplace)
{
    igRef<CoreTestList> list = CoreTestList::_instantiate();
    for (int i = 0; i < 4; ++i)
        list->append(CoreTestThing::_instantiate().get());
    // A second reference to element 1, so that its count after set shows whether set released it.
    igRef<CoreTestThing> kept = list->get(1);
    list->set(1, CoreTestSubThing::_instantiate().get());
    // Removing index 0 shifts the rest down: the sub-thing put at 1 is now first, and 4 elements
    // become 3.
    list->remove(0);
    EXPECT_EQ(list->getCount(), 3);
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_TRUE(list->get(0)->isOfType(&CoreTestSubThing::_Meta));
    // find gives -1 for an object that is not in the list.
    EXPECT_EQ(list->find(kept.get()), -1);
    // truncate(1) keeps the first element and releases the other two.
    list->truncate(1);
    EXPECT_EQ(list->getCount(), 1);
}

TEST_F(CoreTest, TypeTestsFollowTheClassTree)
{
    igRef<CoreTestSubThing> sub = CoreTestSubThing::_instantiate();
    igRef<CoreTestThing> plain = CoreTestThing::_instantiate();
    // isOfType matches the class and every parent up to igObject; isExactType (below) matches only
    // the class itself.
    EXPECT_TRUE(sub->isOfType(&CoreTestThing::_Meta));
    EXPECT_TRUE(sub->isOfType(&igObject::_Meta));
    EXPECT_FALSE(plain->isOfType(&CoreTestSubThing::_Meta));
    EXPECT_FALSE(sub->isExactType(&CoreTestThing::_Meta));
    // A failed downcast gives null; a cast to a parent returns the same pointer.
    EXPECT_EQ(igDynamicCast<CoreTestSubThing>(plain.get()), nullptr);
    EXPECT_EQ(igDynamicCast<CoreTestThing>(sub.get()), sub.get());
    EXPECT_TRUE(Gap::Attrs::igAttr::_Meta.isAbstract());

    // createInstance plus adopt must leave the count at 0, since one explicit ref brings it to 1,
    // which igRef then releases at the end.
    igRef<igObject> made = igRef<igObject>::adopt(CoreTestSubThing::_Meta.createInstance());
    igObject::ref(made.get());
    EXPECT_EQ(made->getRefCount(), 1);
    EXPECT_TRUE(made->isExactType(&CoreTestSubThing::_Meta));
    // Each class has its own index, and it is stable from call to call.
    EXPECT_NE(CoreTestThing::_Meta.getTypeIndex(), CoreTestSubThing::_Meta.getTypeIndex());
    EXPECT_EQ(CoreTestThing::_Meta.getTypeIndex(), CoreTestThing::_Meta.getTypeIndex());
}

TEST_F(CoreTest, TheCoreRunsBetweenBalancedStartsAndStops)
{
    EXPECT_EQ(ArkCore(), nullptr);
    igReleaseAlchemy();  // without a start: nothing
    // Starts are counted: two starts need two releases before the core goes away.
    igRefAlchemy(3300);
    igRefAlchemy(3300);
    ASSERT_NE(ArkCore(), nullptr);
    CoreTestThing::arkRegister();
    // A second registration of the same type is not counted again.
    CoreTestThing::arkRegister();
    EXPECT_EQ(ArkCore()->getRegisteredTypeCount(), 1);
    EXPECT_TRUE(ArkCore()->isRegistered(&CoreTestThing::_Meta));

    bool useDisplayList = true;
    // A missing value makes getValue return false and write its default, so the true set just
    // before is overwritten.
    EXPECT_FALSE(ArkCore()->getRegistry()->getValue(4, "useDisplayList", useDisplayList, false));
    EXPECT_FALSE(useDisplayList);
    ArkCore()->getRegistry()->setValue(4, "useDisplayList", true);
    EXPECT_TRUE(ArkCore()->getRegistry()->getValue(4, "useDisplayList", useDisplayList, false));
    EXPECT_TRUE(useDisplayList);
    // Values are kept per section: the one stored under 4 is not found under 3.
    EXPECT_FALSE(ArkCore()->getRegistry()->getValue(3, "useDisplayList", useDisplayList, false));

    igReleaseAlchemy();
    // The first release only balances the second start; the core lives until the count reaches
    // zero.
    EXPECT_NE(ArkCore(), nullptr);
    igReleaseAlchemy();
    EXPECT_EQ(ArkCore(), nullptr);
    // With no core, registering does nothing, and nothing fails.
    CoreTestThing::arkRegister();  // without a core: nothing
}
