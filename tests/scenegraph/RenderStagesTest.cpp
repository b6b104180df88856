// The scene graph's stages: which display-list entries each replay draws, what the transparent
// pass runs, and which pass groups and sorter modes a frame's settings switch on.

#include "scenegraph/RenderStages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/ZephyronModel.h"
#include "scenegraph/PassGroups.h"
#include "scenegraph/Scene.h"
#include "settings/RenderingOptions.h"
#include "tests/support/OffscreenGLTest.h"

using zephyron::graphics::ConfigureDrawEdgesPass;
using zephyron::graphics::DrawDisplayList;
using zephyron::graphics::RenderSceneGraph;
using zephyron::graphics::RenderStageContext;
using zephyron::graphics::Scene;
using zephyron::graphics::SceneGraphState;
using zephyron::graphics::ShaderContext;

// The table fixes the exact indices each replay draws; the body and tail sets overlap rather than
// split the list, since for 4 entries both include 2 and 3. With neither flag set, the result is
// empty.
TEST(RenderStagesTest, EachReplayDrawsItsEntries)
{
    struct Case {
        // n is the display-list entry count, body and tail pick the replay, and entries lists the
        // expected indices in order.
        int n;
        bool body, tail;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {3, true, false, {1, 2}},    {3, false, true, {0, 1, 2}},    {4, true, false, {0, 2, 3}},
        {4, false, true, {1, 2, 3}}, {5, true, false, {0, 1, 3, 4}}, {5, false, true, {2, 3, 4}},
        {5, false, false, {}},
    };
    // On failure the message streams n and the two bools with no separators, so n=3 with body on
    // and tail off prints "310".
    for (const Case& c : cases)
        EXPECT_EQ(DrawDisplayList::EntriesToReplay(c.n, c.body, c.tail), c.entries)
            << c.n << c.body << c.tail;
}

// Draw pass 2 turns traversal off and replays only the tail; passes 1 and 0 traverse and replay
// only the body.
TEST(RenderStagesTest, TheTransparentPassReplaysOnlyTheTailOfTheLastTraversal)
{
    // The model is created with new and handed back with Release at the end, not deleted.
    CZephyronModel* model = new CZephyronModel;
    RenderSceneGraph stage;
    // The context holds the model's own options, so each SetDrawPass below is what the next
    // Prepare sees.
    RenderStageContext context(model->GetOptions(), model);
    struct Case {
        int pass;
        bool traverses, body, tail;
    };
    // Pass 2 runs first, so the later cases show that Prepare turns traversal and the body back on
    // after they were switched off.
    for (const Case& c :
         {Case{2, false, false, true}, Case{1, true, true, false}, Case{0, true, true, false}}) {
        model->GetOptions()->SetDrawPass(c.pass);
        // Prepare runs again for every case so the stage's flags are rebuilt from the draw pass
        // just set.
        stage.Prepare(context);
        EXPECT_EQ(stage.GetTraverse().IsEnabled(), c.traverses) << c.pass;
        EXPECT_EQ(stage.GetDrawDisplayList().GetDrawBody(), c.body) << c.pass;
        EXPECT_EQ(stage.GetDrawDisplayList().GetDrawTail(), c.tail) << c.pass;
    }
    model->Release();
}

namespace {

// Each test gets an offscreen GL context, a Scene over a fresh model, and a check that the
// engine's live object count ends where it began.
class RenderStagesFrameTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        // The count is read before the GL setup, so the objects that setup and the scene create
        // must all be gone once TearDown finishes.
        liveBefore = Gap::Core::igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        scene = std::make_unique<Scene>(model);
    }
    void TearDown() override
    {
        // The scene is built from the model, so it is destroyed before the model is released.
        scene.reset();
        model->Release();
        // Pending texture names are deleted while the offscreen context still exists, before
        // OffscreenGLTest::TearDown.
        Gap::Attrs::igDeletePendingTextureNames();
        OffscreenGLTest::TearDown();
        EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
    }
    SceneGraphState& State() { return scene->GetState(); }
    // passes is indexed by the SceneGraphState pass-group constants such as kShading.
    bool Enabled(int pass) { return State().passes[pass]->isEnabled(); }
    int SorterMode() { return scene->GetTraversal()->getSorter()->getMode(); }
    void Traverse(int featureMask)
    {
        // The feature mask is set in the frame state first, and the traversal that follows reads
        // it.
        scene->SetFrameState(featureMask, 0.0f);
        State().Traverse(scene->GetTraversal());
    }

    int64_t liveBefore = 0;
    // The model is made when the fixture is constructed and released in TearDown after the scene.
    CZephyronModel* model = new CZephyronModel;
    std::unique_ptr<Scene> scene;
};

}  // namespace

TEST_F(RenderStagesFrameTest, WithoutAPhotoInFrontTheOverlayAndHighlightPassesAreSkipped)
{
    // 511 is 0x1FF, all nine low feature bits set.
    Traverse(511);
    EXPECT_TRUE(Enabled(SceneGraphState::kShading));
    EXPECT_FALSE(Enabled(SceneGraphState::kImageOverlay));
    EXPECT_FALSE(Enabled(SceneGraphState::kHighlight));
    EXPECT_TRUE(Enabled(SceneGraphState::kDrawEdges));
    EXPECT_EQ(State().shaderContext.faceDrawingMode, ShaderContext::kFacesAndHighlight);
    // One Traverse on a new scene leaves the frame counter at 1.
    EXPECT_EQ(State().shaderContext.frameCounter, 1);
    // The traversal leaves at least three entries in the display list.
    ASSERT_GE(scene->GetTraversal()->getDisplayList()->getCount(), 3);
}

TEST_F(RenderStagesFrameTest, BackEdgesAndSortedTransparencySetTheGroupsAndSorterModes)
{
    CRenderingOptions& options = *model->GetOptions();
    options.SetBackEdges(true);
    // The test needs plain edges drawn with faces for the back-edges group to be switched on at
    // all.
    ASSERT_TRUE(options.DrawsPlainEdgesWithFaces());
    struct Case {
        int sort;
        int mask;
        bool backEdgesGroup;
        int mode;
    };
    // With the full mask, sort 2 keeps the back-edges group off and sorts in order with late
    // batching, while sort 1 turns the group on and sorts transparency. Clearing bit 0x100 (mask
    // 255) gives plain in-order sorting for both sorts, with the group on.
    const Case cases[] = {
        {2, 511, false, Gap::Sg::igSorter::kInOrder | Gap::Sg::igSorter::kLateBatch},
        {1, 511, true, Gap::Sg::igSorter::kSortTransparent | Gap::Sg::igSorter::kLateBatch},
        {1, 511 & ~0x100, true, Gap::Sg::igSorter::kInOrder},
        {2, 511 & ~0x100, true, Gap::Sg::igSorter::kInOrder},
    };
    for (const Case& c : cases) {
        options.SetTransparencySort(c.sort);
        Traverse(c.mask);
        EXPECT_EQ(Enabled(SceneGraphState::kBackEdges), c.backEdgesGroup) << c.sort << " " << c.mask;
        EXPECT_EQ(SorterMode(), c.mode) << c.sort << " " << c.mask;
    }
    // With back edges switched off, even the full mask leaves the group disabled.
    options.SetBackEdges(false);
    Traverse(511);
    EXPECT_FALSE(Enabled(SceneGraphState::kBackEdges));
}

TEST_F(RenderStagesFrameTest, WithoutEdgeEffectsInTheFeaturesEdgesAreSimple)
{
    CRenderingOptions& options = *model->GetOptions();
    // In edge colour mode 2, the full mask picks the fancy shader, and clearing bit 0x80 (mask
    // 383) drops to the simple one.
    options.SetEdgeColorMode(2);
    ShaderContext context;
    context.settings = &options;
    context.featureMask = 511;
    EXPECT_STREQ(ConfigureDrawEdgesPass::EdgeShaderName(context), "EdgeShaderFancy");
    context.featureMask = 511 & ~0x80;
    EXPECT_STREQ(ConfigureDrawEdgesPass::EdgeShaderName(context), "EdgeShaderSimple");
    // Mode 1 with profiles off leaves no edge effects for 0x3f, so the full mask also gets the
    // simple shader.
    options.SetEdgeColorMode(1);
    options.SetProfiles(false);
    ASSERT_FALSE(options.HasEdgeEffects(0x3f));
    context.featureMask = 511;
    EXPECT_STREQ(ConfigureDrawEdgesPass::EdgeShaderName(context), "EdgeShaderSimple");
}
