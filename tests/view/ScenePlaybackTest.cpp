// Scene playback in a model view: the scene transition's pacing, shadow times and display-settings
// blend, the slideshow's order, delays and looping, the view's animation hosting with its
// notifications and its timer, and going to the next and previous scene. Time comes from a
// hand-driven clock and the timers fire only when a test fires them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/Component.h"
#include "database/PageOptions.h"
#include "database/SlideshowOptions.h"
#include "geometry/Point3d.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/UtcTime.h"
#include "settings/ViewPage.h"
#include "settings/Watermark.h"
#include "settings/WatermarkManager.h"
#include "settings/WatermarkTransition.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "support/TypedValue.h"
#include "tests/support/RenderingOptionsRows.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"
#include "view/PageTransition.h"
#include "view/RenderingOptionsBlend.h"
#include "view/Slideshow.h"
#include "view/ZphView.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;
using orbisk::utils::CTypedValue;

namespace {

// Viewport size in pixels, handed to SetUpTopView.
constexpr int kViewSize = 64;

// The cameras look at their targets with +z up and a 35 degree field of view. AddThreeScenes puts
// their eyes 20 units out and 5 units up.
CCamera CameraAt(const CPoint3d& eye, const CPoint3d& target)
{
    CCamera camera;
    camera.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
    camera.SetFieldOfView(35.0);
    return camera;
}

// The fractions of every "PageFrameNotification", with the scenes they went between.
class PageFrameRecorder : public orbisk::utils::IObserver {
public:
    struct Frame {
        CZephyronPage* from;
        CZephyronPage* to;
        double fraction;
    };
    PageFrameRecorder() { CNotificationCenter::GetInstance().AddObserver(kPageFrameNotification, this); }
    ~PageFrameRecorder() override { CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }
    // The payload is cast to CPageFrameNotification. Without transitions, the slideshow test
    // expects exactly one frame per scene shown, with fraction 1.
    void OnNotification(const char*, void* payload) override
    {
        const auto* frame = static_cast<const CPageFrameNotification*>(payload);
        frames.push_back({frame->from, frame->to, frame->fraction});
    }
    std::vector<Frame> frames;
};

// Records each animation notification's code together with the animation it concerns, in arrival
// order, so a test can check both the sequence and which animation each entry belonged to.
class AnimationRecorder : public orbisk::utils::IObserver {
public:
    AnimationRecorder() { CNotificationCenter::GetInstance().AddObserver(kAnimationNotification, this); }
    ~AnimationRecorder() override { CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }
    void OnNotification(const char*, void* payload) override
    {
        const auto* notification = static_cast<const CAnimationNotification*>(payload);
        codes.push_back(notification->code);
        animations.push_back(notification->animation);
    }
    std::vector<int> codes;
    std::vector<IAnimation*> animations;
};

// An animation that counts its steps and ends after a number of them.
class CountingAnimation : public IAnimation {
public:
    // The deleted flag is held by reference, so the bool it refers to must outlive the animation.
    // Each test keeps it as a local.
    CountingAnimation(int length, bool& deleted) : m_length(length), m_deleted(deleted) {}
    bool Step(IZphView* view) override
    {
        view->SetFrameDelay(0.03);
        // Each step asks for 0.03 s before the next one. With a length of 2, the first step makes
        // steps 1 and returns true. The second makes steps 2, returns false and so ends the
        // animation.
        return ++steps < m_length;
    }
    void Finish() override { finished = true; }
    void Pause(bool pause) override { paused = pause; }
    // Deletes itself, so nothing may touch the object after Delete. The flag is the only trace the
    // tests can read afterwards.
    void Delete() override
    {
        m_deleted = true;
        delete this;
    }
    int steps = 0;
    bool finished = false;
    bool paused = false;

private:
    int m_length;
    bool& m_deleted;
};

// The view remembers the delays its animations ask for.
class DelayRecordingView : public CZphView {
public:
    using CZphView::CZphView;
    // Records every delay in the order it was set, including any the test sets directly on the
    // view and those set by the view's own animations.
    void SetFrameDelay(double seconds) override
    {
        CZphView::SetFrameDelay(seconds);
        delays.push_back(seconds);
    }
    std::vector<double> delays;
};

// Current option sets of their own, so that a test's values never outlive it (an option set
// stops being current when it goes).
class ScopedSceneOptions {
public:
    // Both option sets become current as soon as the fixture is built. Every test therefore starts
    // from their defaults until it changes ShowTransition or LoopSlideshow.
    ScopedSceneOptions()
    {
        m_page.MakeCurrent();
        m_slideshow.MakeCurrent();
    }
    void ShowTransitions(bool on) { m_page.SetOption(L"ShowTransition", CTypedValue(on)); }
    void Loop(bool on) { m_slideshow.SetOption(L"LoopSlideshow", CTypedValue(on)); }

private:
    CPageOptions m_page;
    CSlideshowOptions m_slideshow;
};

class ScenePlaybackTest : public ::testing::Test {
protected:
    // The transition factory is built on the manual clock. The message-box hook records each text
    // and answers IDOK, so nothing waits on a user. The previous factory and hook are kept and put
    // back in TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kViewSize));
        m_previousFactory = SetSceneTransitionFactory(&factory);
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            messages.emplace_back(text.GetString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The animation is cleared while this test's factory and hook are still installed, and
        // only then are the previous ones restored.
        view.SetAnimation(nullptr);
        SetSceneTransitionFactory(m_previousFactory);
        SetMessageBoxHook(m_previousHook);
    }

    CZephyronModel& Model() { return *view.GetModel(); }
    CPageList& Scenes() { return *Model().GetPageList(); }
    const CCamera& Camera() const { return view.GetViewDefinition()->GetCamera(); }

    // A scene at the end of the model's list storing what the flags say, with that camera.
    CViewPage* AddScene(const wchar_t* name, const CCamera& camera, uint32_t flags = CViewPage::kStoresCamera)
    {
        // Inserting at -1 puts the scene at the end of the list. Update then stores the model's
        // current state, under the given flags, with the given camera.
        auto* scene = new CViewPage(name, L"", flags);
        Scenes().InsertPage(scene, -1);
        scene->Update(&Model(), &camera, nullptr, flags, 0);
        return scene;
    }

    // Three scenes looking at the origin from three sides.
    std::vector<CViewPage*> AddThreeScenes()
    {
        // The three scenes are added in the order South, East, North, which is the order the
        // slideshow and NextScene walk through them.
        return {AddScene(L"South", CameraAt({0, -20, 5}, {0, 0, 0})),
                AddScene(L"East", CameraAt({20, 0, 5}, {0, 0, 0})),
                AddScene(L"North", CameraAt({0, 20, 5}, {0, 0, 0}))};
    }

    // Frames that each took that long, so that the view's frame times are known.
    void RunFrames(double seconds, int count = 3)
    {
        // Each detail frame spans exactly the given number of seconds on the manual clock. After
        // RunFrames(0.02) the first transition step still advances 0.04 s of its time, so 0.04 s
        // is the least a step moves here.
        for (int i = 0; i < count; ++i) {
            view.GetFrameState().BeginDetailFrame();
            clock.Advance(seconds);
            view.GetFrameState().EndDetailFrame();
        }
    }

    // The clock is declared before the view and the factory, which keep references to it, so it is
    // built first and destroyed last.
    ManualClock clock;
    ManualTimerService timers;
    DelayRecordingView view{clock, clock};
    CPageTransitionFactory factory{clock};
    ScopedSceneOptions options;
    std::vector<std::wstring> messages;

private:
    ISceneTransitionFactory* m_previousFactory = nullptr;
    MessageBoxHook m_previousHook;
};

// Compares the eyes exactly, with no tolerance, so a transition must land on the stored camera and
// not merely near it.
void ExpectSameEye(const CCamera& actual, const CCamera& expected)
{
    EXPECT_EQ(actual.GetEye().x, expected.GetEye().x);
    EXPECT_EQ(actual.GetEye().y, expected.GetEye().y);
    EXPECT_EQ(actual.GetEye().z, expected.GetEye().z);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Shadow times.

TEST(SceneTransitionShadows, TheSunMovesTheShortWayAcrossMidnightAndIgnoresTheScenesYear)
{
    // Each case gives the two shadow times and the day and second deltas expected between them.
    struct Case {
        const char* what;
        CUtcTime from, to;
        int dayDelta, secondsDelta;
    };
    // Builds a time on the hour, with minutes and seconds set to 0.
    const auto at = [](int year, int month, int day, int hour) {
        return CUtcTime::FromFields(year, month, day, hour, 0, 0);
    };
    // The year never counts: 2009 to 2012 gives 0 days, and 2009 to 2001 a week later gives +7
    // days. 23:00 to 01:00 goes forward 2 hours across midnight rather than back 22 hours. July 10
    // back to June 10 is -30 days, because June has 30 days.
    const Case cases[] = {
        {"23:00 to 01:00 of the next day, three years on", at(2009, 6, 10, 23), at(2012, 6, 11, 1), 0, 7200},
        {"01:00 to 23:00 of the day before", at(2009, 6, 11, 1), at(2009, 6, 10, 23), 0, -7200},
        {"the same day, later", at(2009, 6, 10, 9), at(2009, 6, 10, 15), 0, 6 * 3600},
        {"a week on, earlier in the day", at(2009, 6, 10, 15), at(2001, 6, 17, 9), 7, -6 * 3600},
        {"a month back", at(2009, 7, 10, 12), at(2009, 6, 10, 12), -30, 0},
    };
    for (const Case& c : cases) {
        // Seeding the outputs with 99 shows that ShadowDeltas writes both of them.
        int32_t days = 99;
        int32_t seconds = 99;
        CPageTransition::ShadowDeltas(c.from, c.to, days, seconds);
        EXPECT_EQ(days, c.dayDelta) << c.what;
        EXPECT_EQ(seconds, c.secondsDelta) << c.what;
    }

    // Half of 7200 s is 3600 s, which carries 23:00 over to midnight of the next day.
    const CUtcTime halfway = CPageTransition::ShadowTimeAt(at(2009, 6, 10, 23), 0, 7200, 0.5);
    EXPECT_EQ(halfway, at(2009, 6, 11, 0)) << "midnight halfway from 23:00 to 01:00";
    // Half of 7 days is 3.5 days, which becomes 3 whole days. The half day is dropped instead of
    // being added to the seconds. Half of 3600 s gives the 1800 s added.
    EXPECT_EQ(CPageTransition::ShadowTimeAt(at(2009, 6, 10, 12), 7, 3600, 0.5), at(2009, 6, 13, 12) + 1800)
        << "whole days and seconds each truncated";
}

TEST(SceneTransitionShadows, ADateTheCalendarCannotBuildLeavesTheSunWhereItIs)
{
    int32_t days = 5;
    int32_t seconds = 5;
    const CUtcTime before1900 = CUtcTime::FromFields(1900, 1, 1, 0, 0, 0) - 3600;
    // A start time before 1900 sets both deltas to 0, overwriting the 5 they were seeded with.
    CPageTransition::ShadowDeltas(before1900, CUtcTime::FromFields(2009, 6, 10, 12, 0, 0), days, seconds);
    EXPECT_EQ(days, 0);
    EXPECT_EQ(seconds, 0);
}

// ----------------------------------------------------------------------------------------------
// The display-settings blend.

TEST(RenderingOptionsBlend, ColoursAndNumbersMixAndSkyOnlyWhereBothShowIt)
{
    // Halfway, black to (200, 100, 50) gives (100, 50, 25). Ground transparency from 10 to 15
    // gives 12.5, stored as 12. The sky colour is mixed only when both sets draw the sky, and here
    // only from does.
    CRenderingOptions from;
    CRenderingOptions to;
    from.SetBackgroundColor(CColor(0, 0, 0, 255));
    to.SetBackgroundColor(CColor(200, 100, 50, 255));
    from.SetSkyColor(CColor(0, 0, 0, 255));
    to.SetSkyColor(CColor(100, 100, 100, 255));
    from.SetDrawSky(true);
    to.SetDrawSky(false);
    from.SetDrawGround(true);
    to.SetDrawGround(true);
    from.SetGroundTransparency(10);
    to.SetGroundTransparency(15);
    from.SetDrawSky(true);

    CRenderingOptions target;
    // The target's own sky colour (1, 2, 3) is what shows that the blend left it alone.
    target.SetSkyColor(CColor(1, 2, 3, 255));
    CRenderingOptionsBlend blend(from, to);
    blend.Apply(0.5, target);
    EXPECT_EQ(target.GetStoredBackgroundColor(), CColor(100, 50, 25, 255));
    EXPECT_EQ(target.GetSkyColor(), CColor(1, 2, 3, 255)) << "only one of them shows the sky";
    EXPECT_EQ(target.GetGroundTransparency(), 12) << "12.5 truncated";

    blend.Apply(1.0, target);
    EXPECT_EQ(target.GetStoredBackgroundColor(), CColor(200, 100, 50, 255));
    EXPECT_EQ(target.GetGroundTransparency(), 15);
}

// Every setting with a blend rank gets a non-default value in to. Its gate switch, if it has one,
// is turned on in both sets so the blend applies to it. At fraction 1 the target must match to,
// and at fraction 0 it must match from.
TEST(RenderingOptionsBlend, EveryMixedRowOfTheTableGoesFromOneSetToTheOther)
{
    CRenderingOptions from;
    CRenderingOptions to;
    const auto settings = CRenderingOptions::GetSettings();
    ForEachSetting([&](const auto& setting, size_t) {
        if (setting.blendRank == 0)
            return;
        ASSERT_NE(setting.set, nullptr) << setting.name;
        if (setting.blendGate != CRenderingOptions::Option::none) {
            // The table is indexed by the option's value less one, which is why the gate's value
            // is reduced by one before the lookup.
            const auto& gate = std::get<CRenderingOptions::Setting<bool>>(
                settings[static_cast<size_t>(setting.blendGate) - 1]);
            (from.*gate.set)(true);
            (to.*gate.set)(true);
        }
        (to.*setting.set)(OtherThanDefault(setting));
    });

    CRenderingOptionsBlend blend(from, to);
    CRenderingOptions target;
    // Applying to first and then from shows that fraction 0 takes the target all the way back to
    // from, and does not merely leave it unchanged.
    for (const CRenderingOptions* end : {&to, &from}) {
        blend.Apply(end == &to ? 1.0 : 0.0, target);
        ForEachSetting([&](const auto& setting, size_t) {
            if (setting.blendRank != 0) {
                EXPECT_EQ((target.*setting.effective)(), (end->*setting.effective)()) << setting.name;
            }
        });
    }
}

// ----------------------------------------------------------------------------------------------
// The scene transition.

TEST_F(ScenePlaybackTest, ATransitionMovesInStepsOfTheFloorAndEndsExactlyOnTheScenesCamera)
{
    // The transition lasts 1.5 s, and each step advances 0.04 s. 1.5 / 0.04 = 37.5, so the 38th
    // step ends it at fraction 1 exactly, on the scene's camera.
    const CCamera target = CameraAt({30, -40, 10}, {0, 0, 0});
    CViewPage* scene = AddScene(L"Target", target);
    scene->SetTransitionTime(1.5);
    RunFrames(0.02);
    PageFrameRecorder recorder;

    auto* transition = new CPageTransition(&view, nullptr, scene, 1.5, clock);
    view.SetAnimation(transition);
    // The first step notifies twice: once at fraction 0 and once at 0.04 / 1.5, about 0.027.
    ASSERT_TRUE(transition->Step(&view));
    ASSERT_GE(recorder.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder.frames[0].fraction, 0.0) << "the beginning";
    EXPECT_DOUBLE_EQ(transition->GetProgress(), 0.04 / 1.5);
    EXPECT_DOUBLE_EQ(recorder.frames[1].fraction, 0.04 / 1.5);

    int steps = 1;
    double previous = transition->GetProgress();
    // The 100-step cap keeps the test finite if the transition never finishes.
    while (!transition->IsFinished() && steps < 100) {
        clock.Advance(0.04);
        ASSERT_TRUE(transition->Step(&view));
        ++steps;
        if (!transition->IsFinished()) {
            EXPECT_GT(transition->GetProgress(), previous);
            previous = transition->GetProgress();
        }
    }
    EXPECT_EQ(steps, 38) << "1.5 s in steps of 0.04 s, the last one ending it";
    EXPECT_DOUBLE_EQ(recorder.frames.back().fraction, 1.0);
    ExpectSameEye(Camera(), target);
    // Once the transition is finished, a further Step returns false so the host can remove it.
    EXPECT_FALSE(transition->Step(&view)) << "the step after the end reports it";
}

// Ten seconds would be more than six times the whole 1.5 s transition. Since one step after
// resuming moves the progress by less than 0.05, the time spent paused is not counted.
TEST_F(ScenePlaybackTest, APausedTransitionResumesFromTheSameFraction)
{
    CViewPage* scene = AddScene(L"Target", CameraAt({30, -40, 10}, {0, 0, 0}));
    RunFrames(0.02);
    auto* transition = new CPageTransition(&view, nullptr, scene, 1.5, clock);
    view.SetAnimation(transition);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(transition->Step(&view));
        clock.Advance(0.04);
    }
    const double before = transition->GetProgress();
    transition->Pause(true);
    clock.Advance(10.0);
    transition->Pause(false);
    ASSERT_TRUE(transition->Step(&view));
    EXPECT_FALSE(transition->IsFinished()) << "the ten seconds paused do not count";
    EXPECT_GT(transition->GetProgress(), before);
    EXPECT_LT(transition->GetProgress(), before + 0.05);
}

TEST_F(ScenePlaybackTest, AShadowTransitionEndsOnTheScenesTimeAtTheModelsPlace)
{
    CShadowInfo& shadows = *Model().GetShadowInfo();
    shadows.SetLocation(L"Norway", L"Bergen", 5.3, 60.4);
    shadows.SetShadowTime(CUtcTime::FromFields(2009, 6, 10, 23, 0, 0));
    CViewPage* scene = AddScene(L"Night", Camera(), CViewPage::kStoresShadows);
    scene->GetShadowInfo()->SetLocation(L"Chile", L"Santiago", -70.6, -33.4);
    scene->GetShadowInfo()->SetShadowTime(CUtcTime::FromFields(2012, 6, 11, 1, 0, 0));

    auto* transition = new CPageTransition(&view, nullptr, scene, 1.0, clock);
    // Making the transition already rewrites the scene's stored place to the model's Bergen,
    // before any step runs.
    EXPECT_EQ(scene->GetShadowInfo()->GetCity(), L"Bergen") << "the scene takes the model's place";
    view.SetAnimation(transition);
    ASSERT_TRUE(transition->Step(&view));
    EXPECT_EQ(transition->GetDayDelta(), 0);
    // 23:00 to 01:00 of the next day is +7200 s and 0 days, even though the scene's year is three
    // years later.
    EXPECT_EQ(transition->GetSecondsDelta(), 7200);
    const CUtcTime during = Model().GetShadowInfo()->GetShadowTime();
    EXPECT_GT(during, CUtcTime::FromFields(2009, 6, 10, 23, 0, 0));
    EXPECT_LT(during, CUtcTime::FromFields(2009, 6, 11, 1, 0, 0));

    transition->Finish();
    EXPECT_FALSE(transition->Step(&view));
    // A 0.02 s transition ends on its first step. The model then holds the scene's full time, year
    // included, while keeping its own city.
    auto* ending = new CPageTransition(&view, nullptr, scene, 0.02, clock);
    view.SetAnimation(ending);
    ASSERT_TRUE(ending->Step(&view)) << "shorter than a frame: the first step ends it";
    EXPECT_EQ(Model().GetShadowInfo()->GetShadowTime(), CUtcTime::FromFields(2012, 6, 11, 1, 0, 0));
    EXPECT_EQ(Model().GetShadowInfo()->GetCity(), L"Bergen");
}

// Gliding into a scene, its stored shadow settings take the model's place, time zone and north
// for good, and the model keeps them. Shown at once, the model's shadow settings take the
// scene's but for the place and time zone, and the scene keeps what it was stored with.
TEST_F(ScenePlaybackTest, AScenesShadowsTakeTheModelsPlaceWhenItsTransitionRuns)
{
    // Each case gives the ShowTransition option, the scene's transition time, and whether
    // GoToScene should leave a transition running.
    struct Case {
        const char* what;
        bool showTransitions;
        double transitionSeconds;
        bool glides;
    };
    // Gliding needs both ShowTransition on and a transition time above zero. Either one missing
    // shows the scene at once.
    const Case cases[] = {
        {"gliding", true, 0.02, true},
        {"\"ShowTransition\" off", false, 0.02, false},
        {"no transition time", true, 0.0, false},
    };
    const CUtcTime modelTime = CUtcTime::FromFields(2009, 6, 10, 10, 0, 0);
    const CUtcTime sceneTime = CUtcTime::FromFields(2012, 6, 11, 14, 0, 0);
    CShadowInfo& shadows = *Model().GetShadowInfo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.ShowTransitions(c.showTransitions);
        shadows.SetLocation(L"Norway", L"Bergen", 5.3, 60.4);
        shadows.SetTimeZone(2.0);
        shadows.SetNorthAngle(20.0);
        shadows.SetShadowTime(modelTime);
        // Each case appends a new scene. Scenes from earlier cases stay in the list but are never
        // gone to again.
        CViewPage* scene = AddScene(L"Elsewhere", Camera(), CViewPage::kStoresShadows);
        scene->SetTransitionTime(c.transitionSeconds);
        CShadowInfo& stored = *scene->GetShadowInfo();
        stored.SetLocation(L"Chile", L"Santiago", -70.6, -33.4);
        stored.SetTimeZone(-3.0);
        stored.SetNorthAngle(45.0);
        stored.SetShadowTime(sceneTime);

        view.GoToScene(scene);
        EXPECT_EQ(view.GetAnimation() != nullptr, c.glides);
        // Clearing the animation ends the glide where it stands. The shadow time checked next is
        // the scene's in every case.
        view.SetAnimation(nullptr);

        EXPECT_EQ(shadows.GetShadowTime(), sceneTime);
        EXPECT_EQ(shadows.GetCountry(), L"Norway");
        EXPECT_EQ(shadows.GetCity(), L"Bergen");
        EXPECT_EQ(shadows.GetLongitude(), 5.3);
        EXPECT_EQ(shadows.GetLatitude(), 60.4);
        EXPECT_EQ(shadows.GetTimeZone(), 2.0);
        EXPECT_NEAR(shadows.GetNorthAngle(), c.glides ? 20.0 : 45.0, 1e-9);

        EXPECT_EQ(stored.GetShadowTime(), sceneTime);
        EXPECT_EQ(stored.GetCountry(), c.glides ? L"Norway" : L"Chile");
        EXPECT_EQ(stored.GetCity(), c.glides ? L"Bergen" : L"Santiago");
        EXPECT_EQ(stored.GetLongitude(), c.glides ? 5.3 : -70.6);
        EXPECT_EQ(stored.GetLatitude(), c.glides ? 60.4 : -33.4);
        EXPECT_EQ(stored.GetTimeZone(), c.glides ? 2.0 : -3.0);
        EXPECT_NEAR(stored.GetNorthAngle(), c.glides ? 20.0 : 45.0, 1e-9);
    }
}

// The scene stores the plane at x = 1 as its active cut, while the view currently shows the plane
// at x = -1. The transition moves the scene's own plane object from x = -1 toward x = 1. At the
// end the stored plane is back where the scene has it, and the plane that was shown is unchanged.
TEST_F(ScenePlaybackTest, ASceneWithAnotherSectionPlaneGlidesTheCutOntoIt)
{
    CComponent* root = Model().GetRoot();
    root->AddEntity(new CEdge(new CVertex(CPoint3d(-2, -2, -2)), new CVertex(CPoint3d(2, 2, 2)), false));
    const CPlane3d left(1, 0, 0, 1);    // x = -1, keeping x > -1
    const CPlane3d right(1, 0, 0, -1);  // x = 1
    auto* shown = new CSectionPlane;
    shown->SetPlane(left);
    root->AddEntity(shown);
    auto* stored = new CSectionPlane;
    stored->SetPlane(right);
    root->AddEntity(stored);
    root->SetActiveSectionPlane(stored);
    // The stored plane is active while the scene is stored, and the shown plane is made active
    // afterwards, so the two differ.
    CViewPage* scene = AddScene(L"Cut", Camera(), CViewPage::kStoresSectionPlanes);
    root->SetActiveSectionPlane(shown);

    auto* transition = new CPageTransition(&view, nullptr, scene, 1.0, clock);
    ASSERT_EQ(transition->GetSectionPlaneTransitions().size(), 1u);
    EXPECT_EQ(transition->GetSectionPlaneTransitions()[0]->GetFrom(), shown);
    EXPECT_EQ(transition->GetSectionPlaneTransitions()[0]->GetTo(), stored);
    // As the slideshow does: the scene is activated after its transition was made.
    scene->Activate(&view);
    view.SetAnimation(transition);
    ASSERT_TRUE(transition->Step(&view));
    // The planes' normals lie along x, so projecting the origin onto the moving plane gives the
    // plane's current x position.
    const double x = stored->GetPlane().ProjectPoint(CPoint3d()).x;
    EXPECT_GT(x, -1.0) << "on its way from x = -1";
    EXPECT_LT(x, 0.0) << "at the first step, near the start";

    for (int i = 0; i < 100 && !transition->IsFinished(); ++i) {
        clock.Advance(0.04);
        transition->Step(&view);
    }
    EXPECT_TRUE(stored->GetPlane().IsEqual(right, true, 1e-12)) << "the scene's plane where the scene has it";
    EXPECT_TRUE(shown->GetPlane().IsEqual(left, true, 1e-12));
}

// The scene stores a light background while the model shows a dark one. Each pass resets the model
// to dark. Run to its end, the blend lands exactly on the scene's colour. Stopped past halfway,
// the model keeps the partly mixed colour.
TEST_F(ScenePlaybackTest, DisplaySettingsFadeIntoTheScenesAndStayWhereTheyWereWhenStopped)
{
    const CColor dark(0, 0, 0, 255);
    const CColor light(200, 200, 200, 255);
    CRenderingOptions& shown = *Model().GetOptions();
    shown.SetBackgroundColor(light);
    CViewPage* scene = AddScene(L"Dark", Camera(), CViewPage::kStoresStyle);
    shown.SetBackgroundColor(dark);
    scene->GetRenderingOptions()->SetBackgroundColor(light);

    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped halfway" : "run to the end");
        shown.SetBackgroundColor(dark);
        auto* transition = new CPageTransition(&view, nullptr, scene, 1.0, clock);
        scene->Activate(&view);
        view.SetAnimation(transition);
        ASSERT_TRUE(transition->Step(&view));
        const int first = shown.GetStoredBackgroundColor().red;
        EXPECT_GT(first, 0);
        // One second in steps of 0.04 s is 25 steps, so the first step moves red by about 200 / 25
        // = 8.
        EXPECT_LT(first, 20) << "the first step of 25 is near the start";
        for (int i = 0; i < 100 && !transition->IsFinished(); ++i) {
            clock.Advance(0.04);
            transition->Step(&view);
            if (stopped && transition->GetProgress() > 0.5)
                break;
        }
        const CColor reached = shown.GetStoredBackgroundColor();
        if (stopped) {
            view.SetAnimation(nullptr);
            EXPECT_EQ(shown.GetStoredBackgroundColor(), reached) << "stopping leaves the blend";
            EXPECT_LT(reached.red, light.red);
        } else {
            EXPECT_EQ(reached, light) << "the end applies the scene's settings exactly";
        }
    }
}

// While the transition runs and is not finished, DrawWatermarks returns true. After Finish it
// returns false.
TEST_F(ScenePlaybackTest, WhileATransitionRunsTheViewShowsOnlyItsWatermarks)
{
    auto* watermark = new CWatermark;
    Model().GetWatermarkManager()->ReplaceAll({watermark, nullptr});
    CViewPage* scene = AddScene(L"Plain", CameraAt({30, -40, 10}, {0, 0, 0}));

    auto* transition = new CPageTransition(&view, nullptr, scene, 1.0, clock);
    ASSERT_TRUE(transition->GetWatermarkTransition()) << "the model's watermarks stay through it";
    EXPECT_EQ(transition->GetWatermarkTransition()->GetStaying(CWatermarkTransition::kBackground),
              std::vector<CWatermark*>({watermark}));
    view.SetAnimation(transition);
    ASSERT_TRUE(transition->Step(&view));
    EXPECT_TRUE(transition->DrawWatermarks(&view, true)) << "in place of the view's own";
    transition->Finish();
    EXPECT_FALSE(transition->DrawWatermarks(&view, true)) << "finished: the view draws its own again";

    Model().GetWatermarkManager()->ReplaceAll({});
    // With no watermarks anywhere, the transition has no watermark transition. The unique_ptr
    // deletes this transition, which is never handed to the view.
    EXPECT_EQ(std::unique_ptr<CPageTransition>(new CPageTransition(&view, nullptr, scene, 1.0, clock))
                  ->GetWatermarkTransition(),
              nullptr)
        << "no watermarks on either side, no watermark transition";
}

// ----------------------------------------------------------------------------------------------
// The slideshow.

TEST_F(ScenePlaybackTest, WithoutTransitionsEachSceneIsShownAtOnceAndStaysForTheSlideTime)
{
    // Without transitions, each AnimationStep shows the next scene at once, with a single frame at
    // fraction 1 coming from the scene before. The fourth scene shown wraps back to South. Every
    // slide asks for the default delay of 1 s.
    options.ShowTransitions(false);
    const std::vector<CViewPage*> scenes = AddThreeScenes();
    PageFrameRecorder recorder;

    CSlideshow* slideshow = view.PlayScenes(true);
    ASSERT_TRUE(slideshow);
    for (int shown = 0; shown < 4; ++shown) {
        if (shown > 0) {
            ASSERT_EQ(view.AnimationStep(), 1);
        }
        CViewPage* expected = scenes[shown % 3];
        ASSERT_EQ(recorder.frames.size(), static_cast<size_t>(shown + 1));
        EXPECT_EQ(recorder.frames.back().to, expected);
        EXPECT_EQ(recorder.frames.back().fraction, 1.0);
        // The first scene shown has no scene before it, so its frame reports a null from.
        EXPECT_EQ(recorder.frames.back().from, shown == 0 ? nullptr : scenes[(shown - 1) % 3]);
        ExpectSameEye(Camera(), expected->GetCamera());
        EXPECT_EQ(Scenes().GetSelectedPage(), expected);
        EXPECT_DOUBLE_EQ(view.delays.back(), 1.0) << "the default slide time";
    }
}

// Only East is included, and South is selected at the start. In both modes, every frame recorded
// goes to East, and East is reached three times over. The 500-step cap keeps the test finite.
TEST_F(ScenePlaybackTest, WithOnlyTheSecondSceneIncludedItIsShownAgainAndAgain)
{
    for (bool transitions : {false, true}) {
        SCOPED_TRACE(transitions ? "with transitions" : "without transitions");
        view.SetAnimation(nullptr);
        Scenes().Clear();
        options.ShowTransitions(transitions);
        const std::vector<CViewPage*> scenes = AddThreeScenes();
        scenes[0]->SetIncludedInAnimation(false);
        scenes[2]->SetIncludedInAnimation(false);
        Scenes().SetSelectedPage(scenes[0]);
        PageFrameRecorder recorder;

        ASSERT_TRUE(view.PlayScenes(true));
        const auto ends = [&recorder] {
            int count = 0;
            // A frame at fraction 1 marks the arrival at a scene, so this counts how many times a
            // scene was reached.
            for (const auto& frame : recorder.frames)
                count += frame.fraction == 1.0;
            return count;
        };
        for (int i = 0; i < 500 && ends() < 3; ++i) {
            clock.Advance(0.04);
            ASSERT_EQ(view.AnimationStep(), 1);
        }
        EXPECT_EQ(ends(), 3) << "the scene was reached again and again";
        for (const auto& frame : recorder.frames)
            EXPECT_EQ(frame.to, scenes[1]);
    }
}

TEST_F(ScenePlaybackTest, WithoutLoopingTheSlideshowEndsAfterTheLastScenesDelay)
{
    options.ShowTransitions(false);
    struct Case {
        bool loop;
        bool runsOn;
    };
    // Case is copied by value in the loop. Each pass clears the scene list and the animation, so
    // the passes start from the same state.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        view.SetAnimation(nullptr);
        Scenes().Clear();
        options.Loop(c.loop);
        const std::vector<CViewPage*> scenes = AddThreeScenes();
        ASSERT_TRUE(view.PlayScenes(true));
        EXPECT_EQ(view.AnimationStep(), 1);
        EXPECT_EQ(view.AnimationStep(), 1);
        EXPECT_EQ(Scenes().GetSelectedPage(), scenes[2]);
        // After the third scene's delay, looping starts over at South. Without looping,
        // AnimationStep returns 0 and the view drops the slideshow.
        EXPECT_EQ(view.AnimationStep(), c.runsOn ? 1 : 0) << (c.loop ? "looping" : "not looping");
        EXPECT_EQ(view.GetAnimation() != nullptr, c.runsOn);
        if (c.runsOn) {
            EXPECT_EQ(Scenes().GetSelectedPage(), scenes[0]) << "after the last comes the first";
        }
    }
}

// With no scene included, PlayScenes returns null, shows the message once through the hook, and
// starts nothing. Once East is included, the slideshow starts there. Calling PlayScenes while a
// slideshow runs stops it and returns null.
TEST_F(ScenePlaybackTest, PlayWithoutAnIncludedSceneTellsTheUserAndPlayingAgainStops)
{
    const std::vector<CViewPage*> scenes = AddThreeScenes();
    for (CViewPage* scene : scenes)
        scene->SetIncludedInAnimation(false);
    EXPECT_EQ(view.PlayScenes(true), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              L"To play an animation, you must have at least one scene that is included in the animation.");
    EXPECT_EQ(view.GetAnimation(), nullptr);

    scenes[1]->SetIncludedInAnimation(true);
    CSlideshow* slideshow = view.PlayScenes(true);
    ASSERT_TRUE(slideshow);
    EXPECT_EQ(view.GetAnimation(), slideshow);
    EXPECT_EQ(Scenes().GetSelectedPage(), scenes[1]) << "the first included scene from the first";
    EXPECT_EQ(view.PlayScenes(true), nullptr) << "a toggle";
    EXPECT_EQ(view.GetAnimation(), nullptr);
}

// ----------------------------------------------------------------------------------------------
// Animation hosting.

TEST_F(ScenePlaybackTest, TheViewAnnouncesItsAnimationsAndEndsTheOneReplaced)
{
    // Setting the same animation twice announces it once. A step that continues returns 1. A
    // paused animation returns 0 and does not step. Replacing an animation deletes the old one,
    // and the third notification concerns that old one. An animation whose step returns false is
    // deleted, and the view is left with none.
    AnimationRecorder recorder;
    bool firstDeleted = false;
    auto* first = new CountingAnimation(10, firstDeleted);
    view.SetAnimation(first);
    view.SetAnimation(first);
    EXPECT_EQ(recorder.codes, std::vector<int>({CAnimationNotification::kStarted}))
        << "the same animation twice is announced once";

    EXPECT_EQ(view.AnimationStep(), 1);
    EXPECT_EQ(recorder.codes.back(), CAnimationNotification::kStepping);
    view.PauseAnimation(true);
    EXPECT_EQ(view.AnimationStep(), 0) << "paused";
    EXPECT_EQ(first->steps, 1);
    view.PauseAnimation(false);

    bool secondDeleted = false;
    auto* second = new CountingAnimation(2, secondDeleted);
    view.SetAnimation(second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(recorder.codes, std::vector<int>({0, 1, 2, 0}));
    EXPECT_EQ(recorder.animations[2], first);

    EXPECT_EQ(view.AnimationStep(), 1);
    EXPECT_EQ(view.AnimationStep(), 0) << "its second step ends it";
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(view.GetAnimation(), nullptr);
    EXPECT_EQ(recorder.codes.back(), CAnimationNotification::kStopped);
}

// PrepareFrame arms a one-shot timer with the delay last asked for. 0.0004 s would round to 0 ms,
// so it is raised to 1 ms. Firing the timer runs one step and clears the id, and the next frame
// arms the timer again with that step's 0.03 s, which is 30 ms.
TEST_F(ScenePlaybackTest, EachFrameArmsTheAnimationTimerWithTheDelayTheAnimationAskedFor)
{
    bool deleted = false;
    auto* animation = new CountingAnimation(3, deleted);
    view.SetAnimation(animation);
    view.SetFrameDelay(0.0004);
    view.PrepareFrame(false, 0);
    uint32_t id = view.GetAnimationHost().GetAnimationTimerId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timers.GetInterval(id), 1) << "at least 1 ms";

    timers.Fire(id);
    EXPECT_EQ(animation->steps, 1);
    EXPECT_FALSE(timers.IsRunning(id)) << "the timer fires once";
    EXPECT_EQ(view.GetAnimationHost().GetAnimationTimerId(), 0u);

    view.PrepareFrame(false, 0);
    id = view.GetAnimationHost().GetAnimationTimerId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timers.GetInterval(id), 30) << "the step asked for 0.03 s";
    timers.Fire(id);
    view.PrepareFrame(false, 0);
    // The third firing runs the third step, which returns false for a length of 3, so the
    // animation is deleted.
    timers.Fire(view.GetAnimationHost().GetAnimationTimerId());
    EXPECT_TRUE(deleted) << "the third step ended it";
    view.PrepareFrame(false, 0);
    EXPECT_EQ(view.GetAnimationHost().GetAnimationTimerId(), 0u) << "no animation, no timer";
}

// A camera change with a duration runs as an animation on the same timer. With frames that take no
// time, 1.5 s in sixteenths of a second gives 24 steps plus a 25th that ends on the target. 1/16 s
// is 62.5 ms, which rounds to 63.
TEST_F(ScenePlaybackTest, ACameraChangeWithADurationRunsToItsEndOnTheAnimationTimer)
{
    const CCamera target = CameraAt({30, -40, 10}, {0, 0, 0});
    view.SetCamera(target, 1.5);
    std::vector<int> intervals;
    view.PrepareFrame(false, 0);
    for (uint32_t id = view.GetAnimationHost().GetAnimationTimerId(); id != 0 && intervals.size() < 100;
         id = view.GetAnimationHost().GetAnimationTimerId()) {
        intervals.push_back(timers.GetInterval(id));
        timers.Fire(id);
        view.PrepareFrame(false, 0);
    }
    // Frames that take no time: 24 steps of a sixteenth of a second, and a 25th that ends it.
    ASSERT_EQ(intervals.size(), 25u);
    EXPECT_EQ(intervals[1], 1) << "the first step asks for the next at once";
    EXPECT_EQ(intervals[2], 63) << "then a sixteenth of a second, rounded to milliseconds";
    ExpectSameEye(Camera(), target);
    EXPECT_EQ(view.GetAnimation(), nullptr);
}

// ----------------------------------------------------------------------------------------------
// Going to scenes.

TEST_F(ScenePlaybackTest, NextAndPreviousSceneWrapRoundTheList)
{
    options.ShowTransitions(false);
    const std::vector<CViewPage*> scenes = AddThreeScenes();
    struct Case {
        int selected;  // -1: none
        bool next;
        int shown;
    };
    // Each case gives the selected scene index, the direction, and the index of the scene
    // expected. NextScene goes from the last scene to the first, and PreviousScene from the first
    // to the last. With nothing selected, next shows the first scene and previous shows the last.
    const Case cases[] = {{2, true, 0},  {0, true, 1},  {-1, true, 0},
                          {0, false, 2}, {2, false, 1}, {-1, false, 2}};
    for (const Case& c : cases) {
        Scenes().SetSelectedPage(c.selected < 0 ? nullptr : scenes[c.selected]);
        if (c.next)
            view.NextScene();
        else
            view.PreviousScene();
        EXPECT_EQ(Scenes().GetSelectedPage(), scenes[c.shown])
            << c.selected << (c.next ? " next" : " previous");
        ExpectSameEye(Camera(), scenes[c.shown]->GetCamera());
    }
    EXPECT_TRUE(view.HasSeveralScenes());
}

// GoToScene makes a CPageTransition the view's animation, selects the scene at once, and has
// already taken one step when it returns. Stepping the view until the animation is gone leaves the
// camera exactly on the scene's camera.
TEST_F(ScenePlaybackTest, GoingToASceneWithATransitionRunsItAsTheViewsAnimation)
{
    const CCamera target = CameraAt({30, -40, 10}, {0, 0, 0});
    CViewPage* scene = AddScene(L"Target", target);
    RunFrames(0.02);
    view.GoToScene(scene);
    auto* transition = dynamic_cast<CPageTransition*>(view.GetAnimation());
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->GetStepCount(), 1) << "it took its first step";
    EXPECT_EQ(Scenes().GetSelectedPage(), scene);
    for (int i = 0; i < 100 && view.GetAnimation(); ++i) {
        clock.Advance(0.04);
        view.AnimationStep();
    }
    EXPECT_EQ(view.GetAnimation(), nullptr);
    ExpectSameEye(Camera(), target);
}
