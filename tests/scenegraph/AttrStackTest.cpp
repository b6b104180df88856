// The traversal's attribute stacks without GL: what is on top after pushes, pops and overrides,
// when the drawing state counts as changed, the snapshots taken of it and the references the
// stacks and snapshots hold.

#include <gtest/gtest.h>

#include <cstdint>

#include "scenegraph/engine/AttrStack.h"
#include "scenegraph/engine/Attrs.h"

// Named, so that the using-directives stay out of the other tests of a unity build.
namespace attrstacktest {

using namespace Gap;
using namespace Gap::Attrs;
using Core::igRef;

namespace {

// Each test starts with a fresh manager and no GL; TearDown compares the live object count with
// the one taken before the manager was made, so any reference that a stack, an override or a
// cached snapshot keeps past the manager's end makes the test fail.
class AttrStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count is taken before the manager is instantiated, so the manager itself and the
        // snapshot it caches must also be gone by TearDown.
        liveBefore = Core::igObject::getLiveObjectCount();
        stacks = igAttrStackManager::_instantiate();
    }
    void TearDown() override
    {
        // The test body's locals are already destroyed when TearDown runs, so once the manager is
        // dropped here, the only things left to count are references it failed to give back.
        stacks.reset();
        EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore);
    }

    // Colours of one class that differ only in red, so that a test can push several distinct
    // attributes of the same class and tell them apart by pointer.
    static igRef<igColorAttr> AttrStackColor(float red)
    {
        igRef<igColorAttr> color = igColorAttr::_instantiate();
        color->setColor({red, 0.0f, 0.0f, 1.0f});
        return color;
    }

    int64_t liveBefore = 0;
    igRef<igAttrStackManager> stacks;
};

TEST_F(AttrStackTest, TheLastPushedAttributeIsOnTopUntilItIsPopped)
{
    igRef<igColorAttr> outer = AttrStackColor(0.1f);
    igRef<igColorAttr> inner = AttrStackColor(0.2f);
    // An empty stack answers nullptr rather than failing.
    EXPECT_EQ(stacks->top<igColorAttr>(), nullptr);

    stacks->fastPushAttr(outer.get());
    stacks->fastPushAttr(inner.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), inner.get());
    // The depth counts both ordinary pushes; getAttrAt indexes from the bottom, so index 0 is the
    // first push and index 2, equal to the depth, is out of range and answers nullptr.
    EXPECT_EQ(stacks->getDepth(&igColorAttr::_Meta), 2);
    EXPECT_EQ(stacks->getAttrAt(&igColorAttr::_Meta, 0), outer.get());
    EXPECT_EQ(stacks->getAttrAt(&igColorAttr::_Meta, 2), nullptr);

    stacks->fastPopAttr(inner.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), outer.get());
    stacks->fastPopAttr(outer.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), nullptr);
    EXPECT_EQ(stacks->getDepth(&igColorAttr::_Meta), 0);
}

// A pop has to name the current top of its kind: popping outer while inner is on top is ignored,
// and so is popping inner as an override when it was pushed as an ordinary attribute.
TEST_F(AttrStackTest, APopOfAnAttributeThatIsNotOnTopIsIgnored)
{
    igRef<igColorAttr> outer = AttrStackColor(0.1f);
    igRef<igColorAttr> inner = AttrStackColor(0.2f);
    stacks->fastPushAttr(outer.get());
    stacks->fastPushAttr(inner.get());

    stacks->fastPopAttr(outer.get());
    stacks->fastPopOverride(inner.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), inner.get());
    EXPECT_EQ(stacks->getDepth(&igColorAttr::_Meta), 2);

    // Pops in reverse push order, each naming the top, empty the stack.
    stacks->fastPopAttr(inner.get());
    stacks->fastPopAttr(outer.get());
}

TEST_F(AttrStackTest, AnOverrideHidesEveryLaterPushOfItsClassUntilItIsPopped)
{
    igRef<igColorAttr> material = AttrStackColor(0.1f);
    igRef<igColorAttr> highlight = AttrStackColor(0.9f);
    igRef<igColorAttr> inside = AttrStackColor(0.5f);
    igRef<igLineWidthAttr> width = igLineWidthAttr::_instantiate();

    stacks->fastPushAttr(material.get());
    stacks->fastPushOverride(highlight.get());
    stacks->fastPushAttr(inside.get());
    stacks->fastPushAttr(width.get());
    // The override pushed second shows, although inside was pushed after it.
    EXPECT_EQ(stacks->top<igColorAttr>(), highlight.get());
    EXPECT_EQ(stacks->top<igLineWidthAttr>(), width.get()) << "other classes are not overridden";
    // The override is kept apart from the ordinary list: material is at index 0 and inside at
    // index 1, with highlight not counted between them.
    EXPECT_EQ(stacks->getAttrAt(&igColorAttr::_Meta, 1), inside.get()) << "ordinary pushes stay listed";

    stacks->fastPopAttr(width.get());
    stacks->fastPopAttr(inside.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), highlight.get());
    stacks->fastPopOverride(highlight.get());
    // With the override gone, the ordinary top shows again; inside was popped before, so that top
    // is material.
    EXPECT_EQ(stacks->top<igColorAttr>(), material.get());
    stacks->fastPopAttr(material.get());
}

TEST_F(AttrStackTest, TheInnermostOverrideWins)
{
    igRef<igColorAttr> outer = AttrStackColor(0.1f);
    igRef<igColorAttr> inner = AttrStackColor(0.2f);
    stacks->fastPushOverride(outer.get());
    stacks->fastPushOverride(inner.get());
    // Of two overrides of one class, the later one shows; popping it uncovers the earlier one, not
    // an ordinary push.
    EXPECT_EQ(stacks->top<igColorAttr>(), inner.get());
    stacks->fastPopOverride(inner.get());
    EXPECT_EQ(stacks->top<igColorAttr>(), outer.get());
    stacks->fastPopOverride(outer.get());
}

TEST_F(AttrStackTest, EachClipPlaneIndexHasItsOwnStack)
{
    igRef<igClipPlaneAttr> first = igClipPlaneAttr::_instantiate();
    igRef<igClipPlaneAttr> second = igClipPlaneAttr::_instantiate();
    // setIndex answers whether the index was taken; index 1 lies inside the sub-slots.
    ASSERT_TRUE(second->setIndex(1));
    stacks->fastPushAttr(first.get());
    stacks->fastPushAttr(second.get());

    EXPECT_EQ(stacks->top<igClipPlaneAttr>(0), first.get());
    EXPECT_EQ(stacks->top<igClipPlaneAttr>(1), second.get());
    EXPECT_EQ(stacks->top<igClipPlaneAttr>(2), nullptr);
    // kMaxStackSubSlots is one past the last sub-slot, so it reaches no stack.
    EXPECT_EQ(stacks->top<igClipPlaneAttr>(igAttr::kMaxStackSubSlots), nullptr) << "outside the sub-slots";
    EXPECT_EQ(stacks->top<igClipPlaneStateAttr>(0), nullptr) << "classes match exactly";

    stacks->fastPopAttr(second.get());
    stacks->fastPopAttr(first.get());
}

// getVersion is compared only for equality: its numbers carry no meaning beyond changing when what
// shows changes.
TEST_F(AttrStackTest, TheVersionChangesExactlyWhenAnEffectiveTopChanges)
{
    igRef<igColorAttr> highlight = AttrStackColor(0.9f);
    igRef<igColorAttr> inside = AttrStackColor(0.5f);

    const uint32_t start = stacks->getVersion();
    stacks->fastPushOverride(highlight.get());
    const uint32_t overridden = stacks->getVersion();
    EXPECT_NE(overridden, start);

    stacks->fastPushAttr(inside.get());
    EXPECT_EQ(stacks->getVersion(), overridden) << "a push under an override changes nothing drawn";
    stacks->fastPopAttr(inside.get());
    EXPECT_EQ(stacks->getVersion(), overridden);
    // highlight was pushed as an override, so an ordinary pop of it is ignored and leaves the
    // version alone.
    stacks->fastPopAttr(highlight.get());
    EXPECT_EQ(stacks->getVersion(), overridden) << "an ignored pop";

    stacks->fastPopOverride(highlight.get());
    // Popping the override changes the colour top from highlight back to nothing, so the version
    // moves.
    EXPECT_NE(stacks->getVersion(), overridden);
}

TEST_F(AttrStackTest, ASnapshotHoldsTheDrawingStateInSlotOrderAndIsReusedWhileNothingChanges)
{
    igRef<igColorAttr> color = AttrStackColor(0.3f);
    igRef<igLineWidthAttr> width = igLineWidthAttr::_instantiate();
    igRef<igDepthStateAttr> depth = igDepthStateAttr::_instantiate();
    igRef<igTextureAttr> texture = igTextureAttr::_instantiate();  // data, not drawing state
    // Pushed in an order unlike their slot order, so that the sorting of the snapshot shows.
    stacks->fastPushAttr(depth.get());
    stacks->fastPushAttr(color.get());
    stacks->fastPushAttr(texture.get());
    stacks->fastPushAttr(width.get());

    igRef<igStateSet> state = stacks->snapshot();
    // Four attributes are pushed but only three count: the texture is left out of the drawing
    // state.
    ASSERT_EQ(state->getCount(), 3);
    // Slots are strictly ascending, whatever the push order.
    for (int i = 1; i < state->getCount(); ++i)
        EXPECT_LT(state->getSlot(i - 1), state->getSlot(i));
    // A class's sub-slot 0 lies at its type index times kMaxStackSubSlots; with a type index of 3
    // and 8 sub-slots, for example, that would be slot 24.
    const int colorSlot = igColorAttr::_Meta.getTypeIndex() * igAttr::kMaxStackSubSlots;
    EXPECT_EQ(state->find(colorSlot), color.get());
    const int textureSlot = igTextureAttr::_Meta.getTypeIndex() * igAttr::kMaxStackSubSlots;
    EXPECT_EQ(state->find(textureSlot), nullptr);

    // While the version stands, snapshot hands back the cached object itself.
    EXPECT_EQ(stacks->snapshot().get(), state.get()) << "same version, same snapshot";
    stacks->fastPopAttr(width.get());
    igRef<igStateSet> withoutWidth = stacks->snapshot();
    EXPECT_NE(withoutWidth.get(), state.get());
    EXPECT_EQ(withoutWidth->getCount(), 2);
    // The earlier snapshot keeps its three entries after the width is popped and a new snapshot is
    // made.
    EXPECT_EQ(state->getCount(), 3) << "a snapshot never changes";

    stacks->fastPopAttr(texture.get());
    stacks->fastPopAttr(color.get());
    stacks->fastPopAttr(depth.get());
    EXPECT_EQ(stacks->snapshot()->getCount(), 0);
}

TEST_F(AttrStackTest, StacksAndSnapshotsKeepTheirAttributesAliveUntilTheyLetGo)
{
    const int64_t before = Core::igObject::getLiveObjectCount();
    // detach hands over the raw pointer with the one reference the helper's igRef held.
    igColorAttr* color = AttrStackColor(0.3f).detach();
    stacks->fastPushAttr(color);
    Core::igObject::release(color);  // the stack's reference is the only one now
    EXPECT_EQ(color->getRefCount(), 1);

    igRef<igStateSet> state = stacks->snapshot();
    // Taking the snapshot adds a reference to the colour.
    EXPECT_EQ(color->getRefCount(), 2) << "the stack's and the snapshot's";
    stacks->fastPopAttr(color);
    // After the pop, the colour lives on through the snapshot, and the snapshot through both state
    // and the manager's cache.
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), before + 2) << "the colour and the snapshot";
    state.reset();
    stacks->snapshot();  // replaces the cached snapshot, the colour's last holder
    // Dropping the old cached snapshot released the colour's last reference; what remains is the
    // new, empty snapshot now cached.
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), before + 1) << "only the new, empty snapshot";
}

TEST_F(AttrStackTest, ResetEmptiesEveryStackAndReleasesWhatTheyHeld)
{
    const int64_t before = Core::igObject::getLiveObjectCount();
    for (int i = 0; i < 3; ++i) {
        igRef<igColorAttr> color = AttrStackColor(0.1f * static_cast<float>(i));
        stacks->fastPushAttr(color.get());
        // The same colour is pushed both as an ordinary attribute and as an override, and its
        // igRef ends with the iteration, so the stacks hold the only references.
        stacks->fastPushOverride(color.get());
    }
    igRef<igLineWidthAttr> width = igLineWidthAttr::_instantiate();
    stacks->fastPushAttr(width.get());
    // The cached snapshot holds references of its own, which reset must also give back.
    stacks->snapshot();

    stacks->reset();
    EXPECT_EQ(stacks->top<igColorAttr>(), nullptr);
    EXPECT_EQ(stacks->top<igLineWidthAttr>(), nullptr);
    EXPECT_EQ(stacks->snapshot()->getCount(), 0);
    // A count of 1 means that both the stack's reference and the cached snapshot's reference were
    // given back.
    EXPECT_EQ(width->getRefCount(), 1);
    width.reset();
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), before + 1) << "the empty snapshot";
}

TEST_F(AttrStackTest, TheManagerReleasesWhatIsStillPushedWhenItDies)
{
    igRef<igColorAttr> color = AttrStackColor(0.3f);
    stacks->fastPushAttr(color.get());
    stacks->fastPushOverride(color.get());
    stacks.reset();
    // Both of the manager's references, the ordinary one and the override's, were given back when
    // it died.
    EXPECT_EQ(color->getRefCount(), 1);
}

TEST_F(AttrStackTest, AnUnknownCapabilityQueryAnswersZero)
{
    // Answered without a GL context; 3 is taken as an id the manager does not know.
    EXPECT_EQ(stacks->getCapabilityManager()->getCapability(3), 0);
}

}  // namespace
}  // namespace attrstacktest
