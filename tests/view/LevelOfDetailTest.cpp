/*
 * Tests the level-of-detail helper, with frame times driven by a manual clock instead of real
 * time. Frames measured slow make the helper drop features, skipping the ones the view's settings
 * make irrelevant. It can also settle and stop changing, and once no feature is left it raises a
 * degradation level, which the scene turns into a pixel size for small objects. Further tests
 * cover the view's stack of forced features, the single-shot timer that restores full detail, and
 * a destroyed timer callback.
 */
#include "view/LevelOfDetailHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/ZephyronModel.h"
#include "scenegraph/Scene.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/view/ViewTestSupport.h"
#include "view/MemoryGLContext.h"
#include "view/RenderPipeline.h"
#include "view/ZphView.h"

namespace {

// A view over a new model whose settings make the chosen features relevant.
class DetailFixture : public ::testing::Test {
protected:
    // frameClock is declared before view, so it is built first and can be handed over here.
    // Reordering the members would pass an unbuilt clock.
    DetailFixture() : view(frameClock)
    {
        model = new CZephyronModel();
        view.SetModel(model);
        model->Release();
    }

    // Frames of the given durations (seconds), each begun and ended by the helper.
    void RunFrames(const std::vector<double>& times)
    {
        // times must not be empty, since back() is read for the extra frame.
        LevelOfDetailHelper& detail = *view.GetFrameState().detail;
        for (double t : times) {
            detail.BeginFrame();
            frameClock.Advance(t);
            detail.EndFrame();
        }
        // The next frame adapts to the frames just measured and takes as long as the last.
        detail.BeginFrame();
        frameClock.Advance(times.back());
        detail.EndFrame();
    }

    ManualClock frameClock;
    ManualTimerService timers;
    CZphView view;
    CZephyronModel* model;
};

}  // namespace

TEST_F(DetailFixture, TwoSlowFramesDropTheTwoMostExpensiveRelevantFeatures)
{
    // The helper is built with no view, on the same manual clock.
    LevelOfDetailHelper helper(nullptr, frameClock);
    // Without a view nothing is relevant: the two drops walk through every bit.
    for (double t : {0.3, 0.3, 0.3}) {
        helper.BeginFrame();
        frameClock.Advance(t);
        helper.EndFrame();
    }
    // The BeginFrame after the measured frames applies the adaptation. Only the value 1 remains.
    helper.BeginFrame();
    EXPECT_EQ(helper.GetEffectiveFeatures(), 1u);
}

TEST_F(DetailFixture, DropsSkipIrrelevantFeaturesOnTheWay)
{
    CRenderingOptions* options = view.GetRenderingOptions();
    ASSERT_NE(options, nullptr);
    ASSERT_NE(view.GetShadowInfo(), nullptr);
    // Face and ground shadows are made relevant, so the drops must land on them. Transparency
    // sorting is set to 0.
    options->SetTransparencySort(0);
    view.GetShadowInfo()->SetShadowsShown(true);
    view.GetShadowInfo()->SetOnFaces(true);
    view.GetShadowInfo()->SetOnGround(true);

    RunFrames({0.3, 0.3, 0.3});
    const uint32_t enabled = view.GetFrameState().detail->GetEnabledFeatures();
    // Sorted transparency is not relevant: it goes on the way, and the two drops still take
    // two relevant features, the cheaper ones staying.
    EXPECT_EQ(enabled & lod::kSortedTransparency, 0u);
    // Face shadows, made relevant above, is one of the two features taken.
    EXPECT_EQ(enabled & lod::kFaceShadows, 0u);
    EXPECT_NE(enabled & lod::kWatermarks, 0u);
}

TEST_F(DetailFixture, CrossingTheTargetSettlesUntilTwoSlowFrames)
{
    LevelOfDetailHelper& detail = *view.GetFrameState().detail;
    // Three frame times are needed before a drop, because each frame adapts to the two frames
    // before it.
    RunFrames({0.01, 0.01, 0.3, 0.01});  // became slow: one drop, settled; then fast again
    EXPECT_TRUE(detail.IsSettled());
    const uint32_t afterDrop = detail.GetEnabledFeatures();
    EXPECT_NE(afterDrop, lod::kFullDetail);
    RunFrames({0.01, 0.01, 0.01});
    EXPECT_EQ(detail.GetEnabledFeatures(), afterDrop) << "nothing comes back while settled";
}

TEST_F(DetailFixture, DegradationCountsOnceEveryFeatureIsGone)
{
    LevelOfDetailHelper& detail = *view.GetFrameState().detail;
    // Up to 20 rounds of two slow frames, stopping as soon as only the value 1 is left.
    for (int i = 0; i < 20 && detail.GetEffectiveFeatures() != 1u; ++i)
        RunFrames({0.3, 0.3});
    ASSERT_EQ(detail.GetEffectiveFeatures(), 1u);
    const uint32_t before = detail.GetDegradationLevel();
    ASSERT_LT(before, LevelOfDetailHelper::kMaxDegradation);
    RunFrames({0.3, 0.3});
    EXPECT_GT(detail.GetDegradationLevel(), before);
    for (int i = 0; i < 10; ++i)
        RunFrames({0.3, 0.3});
    // Ten more rounds reach the highest level, and it does not go past it.
    EXPECT_EQ(detail.GetDegradationLevel(), LevelOfDetailHelper::kMaxDegradation);
}

TEST_F(DetailFixture, SceneDropsSmallObjectsOnlyOnceEveryFeatureIsGoneAndMoreWithEachLevel)
{
    // An 800 x 600 view drawing through its scene.
    auto context = CreateMemoryGLContext(800, 600, 24, 8, 8, 32);
    ASSERT_TRUE(context);
    view.SetGLContext(context.release());
    view.SetViewportRect(0, 0, 800, 600);
    const bool sceneGraphBefore = IsSceneGraphEnabled();
    // The scene-graph switch is global; its earlier value is put back at the end.
    SetSceneGraphEnabled(true);
    view.PrepareFrame(false, 0);
    zephyron::graphics::Scene* scene = view.GetScene();
    ASSERT_NE(scene, nullptr);

    LevelOfDetailHelper& detail = *view.GetFrameState().detail;
    enum Reduction { kNone, kSomeFeatures, kEveryFeature };
    struct Case {
        const char* state;
        Reduction reduction;
        uint32_t level;
        float pixelSize;
    };
    // The cases run in order on one helper, each going on from the reduction the last one left.
    // The pixel size is 0.05 x 600 x level, so level 1 gives 30 and level 0 gives nothing.
    const Case cases[] = {
        {"full detail", kNone, 0, 0.0f},
        {"some features dropped", kSomeFeatures, 0, 0.0f},
        {"every feature gone", kEveryFeature, 0, 0.0f},
        {"level 1", kEveryFeature, 1, 30.0f},
        {"level 3", kEveryFeature, 3, 90.0f},  // 0.05 x 600 x 3
    };
    // One slow frame: each frame adapts once, to the two frames before it.
    auto slowFrame = [&] {
        detail.BeginFrame();
        frameClock.Advance(0.3);
        detail.EndFrame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.reduction == kSomeFeatures) {
            while (detail.GetEffectiveFeatures() == lod::kFullDetail)
                slowFrame();
            ASSERT_NE(detail.GetEffectiveFeatures(), 1u);
        } else if (c.reduction == kEveryFeature) {
            // Stops once every feature is gone and the level reaches the case's value. The
            // ASSERT_EQ below makes sure it did not overshoot.
            for (int i = 0; i < 40 && (detail.GetEffectiveFeatures() != 1u || detail.GetDegradationLevel() < c.level);
                 ++i)
                slowFrame();
            ASSERT_EQ(detail.GetEffectiveFeatures(), 1u);
        }
        ASSERT_EQ(detail.GetDegradationLevel(), c.level);
        FrameSwitches sceneGraphRoad;
        sceneGraphRoad.sceneGraphStages = true;
        // Only a frame run through the scene-graph stages writes the pixel size into the scene's
        // state.
        view.GetRenderPipeline().RunFrame(sceneGraphRoad);
        EXPECT_FLOAT_EQ(scene->GetState().pixelSize, c.pixelSize);
    }
    SetSceneGraphEnabled(sceneGraphBefore);
}

TEST_F(DetailFixture, WithDetailControlOffOnlyForcedFeaturesChange)
{
    view.SetDetailControlEnabled(false);
    // Four slow frames would drop features if detail control were on.
    RunFrames({0.3, 0.3, 0.3, 0.3});
    EXPECT_TRUE(view.IsFullDetail());
}

TEST_F(DetailFixture, ForcedFeaturesAccumulate)
{
    // Each push combines with the ones below it, so 32 then 64 gives 96. Each pop answers the mask
    // that was in force before it, and an empty stack gives 0.
    EXPECT_EQ(view.PushFeatures(32), 32u);
    EXPECT_EQ(view.PushFeatures(64), 96u);
    EXPECT_EQ(view.PopFeatures(), 96u);
    EXPECT_EQ(view.PopFeatures(), 32u);
    EXPECT_EQ(view.PopFeatures(), 0u);
}

TEST_F(DetailFixture, RestoreTimerStartsAfterAReducedFrameAndRedrawsAtFullDetail)
{
    struct Case {
        double fullDetailFrame;
        int expectedMilliseconds;
    };
    // As the cases show, the interval is the full-detail frame time in milliseconds, held between
    // 1000 and 5000. 2.5 s gives 2500, 0.3 s rises to 1000, and 7.5 s falls to 5000.
    for (const Case& c : {Case{0.3, 1000}, Case{7.5, 5000}, Case{2.5, 2500}}) {
        // Clears the previous case's frame times so they do not count here.
        view.ResetFrameTimes();
        // A full-detail frame of the given time, then slow frames that drop features.
        view.GetFrameState().BeginDetailFrame();
        frameClock.Advance(c.fullDetailFrame);
        view.GetFrameState().EndDetailFrame();
        for (int i = 0; i < 3 && view.IsFullDetail(); ++i) {
            view.GetFrameState().BeginDetailFrame();
            frameClock.Advance(c.fullDetailFrame);
            view.GetFrameState().EndDetailFrame();
        }
        // The timer starts after a frame drawn at reduced detail.
        view.GetFrameState().BeginDetailFrame();
        frameClock.Advance(c.fullDetailFrame);
        view.GetFrameState().EndDetailFrame();
        ASSERT_FALSE(view.IsFullDetail());
        LODTimerCallback& timer = *view.GetFrameState().detailTimer;
        ASSERT_TRUE(timer.IsRunning());
        EXPECT_EQ(timers.GetInterval(timer.GetTimerId()), c.expectedMilliseconds) << c.fullDetailFrame;

        // Firing stops the timer and asks for a redraw with every feature. The next detail frame
        // then begins at full detail.
        timers.Fire(timer.GetTimerId());
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_FALSE(timers.IsRunning(timer.GetTimerId())) << "single shot";
        EXPECT_EQ(view.GetFrameState().redrawFeatures, lod::kFullDetail);
        view.GetFrameState().BeginDetailFrame();
        EXPECT_TRUE(view.IsFullDetail());
        view.GetFrameState().EndDetailFrame();
    }
}

TEST(ZphTimerCallback, DestroyedCallbackIsNeverCalled)
{
    ManualTimerService timers;
    uint32_t id = 0;
    {
        CZphTimerCallback callback;
        // The callback is registered under its timer id only while it lives.
        callback.StartTimer(100, false);
        id = callback.GetTimerId();
        EXPECT_EQ(CZphTimerCallback::FindTimerCallback(id), &callback);
    }
    // Firing after the callback is gone finds no timer running under that id.
    timers.Fire(id);
    EXPECT_FALSE(timers.IsRunning(id));
    // Id 0 finds no callback.
    EXPECT_EQ(CZphTimerCallback::FindTimerCallback(0), nullptr);
}
