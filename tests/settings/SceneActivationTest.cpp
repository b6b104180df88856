// Showing a scene: what its flags copy into the model and the order of the notifications on
// the way, the style it selects or re-applies, and the transitions it asks for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/PageOptions.h"
#include "database/UndoManager.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/SceneModel.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewPage.h"
#include "settings/WatermarkManager.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "tests/model/doubles/ModelDouble.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/SceneRecords.h"
#include "tests/support/SettingsRecords.h"

using Steps = std::vector<std::string>;

namespace {

// Writes the notifications a scene's activation posts into a list of steps.
class StepRecorder : public orbisk::utils::IObserver {
public:
    // Subscribes to each name in kNames on the shared notification center, and the destructor
    // unsubscribes. A recorder therefore catches only what is posted while it is alive, so tests
    // create it after clearing the steps and nothing posted while building a scene is counted.
    explicit StepRecorder(Steps& steps) : m_steps(steps)
    {
        for (const char* name : kNames)
            orbisk::utils::CNotificationCenter::GetInstance().AddObserver(name, this);
    }
    ~StepRecorder() override
    {
        for (const char* name : kNames)
            orbisk::utils::CNotificationCenter::GetInstance().RemoveObserver(name, this);
    }
    // Activate Page is recorded by name alone, and every other payload is read as an int32_t, so
    // any name added to kNames must post one. For example, "Rendering Options Change" posted with
    // 38 becomes the step "Rendering Options Change 38".
    void OnNotification(const char* name, void* payload) override
    {
        const std::string text(name);
        if (text == kActivatePageNotification)
            m_steps.push_back(text);
        else
            m_steps.push_back(text + " " + std::to_string(*static_cast<int32_t*>(payload)));
    }

private:
    static constexpr const char* kNames[] = {kPageActivationNotification, "Rendering Options Change",
                                             kStyleNotification, kActivatePageNotification};
    Steps& m_steps;
};

// Writes what a scene hands the model into the same list of steps, in order, which the real
// model applies without a trace; current for its lifetime.
class RecordingSceneModel : public BareModelContext, public ISceneModel {
public:
    RecordingSceneModel() { options.SetOwner(this); }
    ~RecordingSceneModel() override
    {
        if (manager) {
            manager->RemoveAllStyles();
            delete manager;
        }
        watermarks.Clear();
    }

    // These const getters hand out writable pointers, which is why options and watermarks are
    // mutable members.
    CRenderingOptions* GetModelOptions() const override { return &options; }
    CWatermarkManager* GetWatermarkManager() const override { return &watermarks; }
    CZphStyleManager* GetStyleManager() const override { return manager; }
    std::vector<IStyledScene*> GetStyledScenes() const override { return {}; }
    IStyledScene* GetSelectedStyledScene() const override { return nullptr; }

    const CCamera& GetCamera() const override { return camera; }
    CBackgroundImage* GetBackgroundImage() const override { return nullptr; }
    CShadowInfo* GetShadowInfo() const override { return nullptr; }
    std::vector<CDrawingElement*> GetActiveSectionPlanes() const override { return {}; }
    std::set<CDrawingElement*> GetHiddenElements() const override { return {}; }
    std::vector<CLayer*> GetLayersDifferingFromDefault(int) const override { return {}; }

    // Each setter appends its step before storing anything, so the steps list the calls in the
    // order the scene makes them. Camera and light intensity are kept for the checks made after
    // the loop.
    void SetCamera(const CCamera& c) override
    {
        steps.push_back("camera");
        camera = c;
    }
    void SetBackgroundImage(CBackgroundImage*) override { steps.push_back("photo"); }
    void SetShadowInfo(const CShadowInfo& shadows) override
    {
        steps.push_back("shadows");
        lightIntensity = shadows.GetLightIntensity();
    }
    // There are no axes, which is why the cases use kAllButAxes instead of kEverything.
    CZphCS* GetDrawingAxes() const override { return nullptr; }
    void ActivateSectionPlanes(const std::vector<CDrawingElement*>&) override
    {
        steps.push_back("section planes");
    }
    void SetHiddenElements(const std::set<CDrawingElement*>&) override { steps.push_back("hidden"); }
    void SetLayersDifferingFromDefault(const std::vector<CLayer*>&) override { steps.push_back("layers"); }

    // Declared first among the members, so the model is current before the others are built and
    // stays current until they are gone.
    CCurrentModelScope current{this};
    FixedSystemColors colors;
    mutable CRenderingOptions options;
    mutable CWatermarkManager watermarks;
    // Set with new by the style test and deleted in the destructor.
    CZphStyleManager* manager = nullptr;
    Steps steps;
    CCamera camera;
    int32_t lightIntensity = 0;
};

constexpr uint32_t kEverything = 0x7F;
// Axes records need the drawing-element writer; the model double has no axes to copy into.
constexpr uint32_t kAllButAxes = kEverything & ~uint32_t{CViewPage::kStoresAxes};

class SceneActivationTest : public ::testing::Test {
protected:
    // A scene of the model that stores what the flags say: a camera with its eye at z = 30,
    // settings with X-ray on, shadows with a light intensity of 55.
    std::unique_ptr<CViewPage> MakeScene(uint32_t flags, double transitionTime = 2.0)
    {
        // Class versions for the read. Each must match the version passed to the record builder
        // below: 12 for the page, 5 for the camera and 7 for the shadows.
        ScopedSchemas schemas({{"CViewPage", 12},
                               {"CZephyronPage", 1},
                               {"CCamera", 5},
                               {"CRenderingOptions", 36},
                               {"CShadowInfo", 7}});
        CameraFields camera;
        camera.eye = {10, 20, 30};
        camera.target = {10, 25, 30};
        camera.up = {0, 0, 1};
        ShadowFields shadows;
        shadows.lightIntensity = 55;
        ScenePageFields fields;
        fields.flags = flags;
        // The camera is written as a new object with its class tag, while options and shadows
        // start straight with their entity part.
        fields.camera = NewObject("CCamera") + CameraRecord(camera, 5);
        fields.options = EntityPart() + DefaultRenderingOptionsRecord();
        fields.shadows = EntityPart() + ShadowInfoRecord(shadows, 7);
        fields.transitionTime = transitionTime;
        auto scene = std::make_unique<CViewPage>();
        ReadFrom(EntityPart() + ScenePageRecord(fields, 12), [&](CArchive& ar) { scene->Serialize(ar); });
        // X-ray is switched on after the read, and only when the scene holds settings, so X-ray on
        // in the model at the end shows these settings reached it.
        if (CRenderingOptions* options = scene->GetRenderingOptions())
            options->SetXRay(true);
        // Without a model, activation changes and posts nothing (see
        // ASceneWithoutModelChangesNothingAndPostsNothing).
        scene->SetModel(&model);
        return scene;
    }

    // Declared before the model, so undo recording is suspended for the model's whole life and for
    // every scene a test builds.
    CSuspendUndo noRecording{true};
    RecordingSceneModel model;
};

}  // namespace

TEST_F(SceneActivationTest, TheFlagsNameExactlyWhatReachesTheModelInItsOrder)
{
    // Each case pairs flags with the exact steps expected. The camera flag brings the photo with
    // it, and the style flag wraps its settings changes between the two page activation posts.
    const struct {
        uint32_t flags;
        Steps steps;
    } cases[] = {
        {0, {"Activate Page"}},
        {CViewPage::kStoresCamera, {"camera", "photo", "Activate Page"}},
        {CViewPage::kStoresLayers | CViewPage::kStoresShadows, {"shadows", "layers", "Activate Page"}},
        {CViewPage::kStoresHiddenElements | CViewPage::kStoresSectionPlanes,
         {"section planes", "hidden", "Activate Page"}},
        {CViewPage::kStoresStyle,
         {"Page Activation Notification 0", "Rendering Options Change 38", "Rendering Options Change 0",
          "Page Activation Notification 1", "Activate Page"}},
        {kAllButAxes,
         {"camera", "photo", "Page Activation Notification 0", "Rendering Options Change 38",
          "Rendering Options Change 0", "Page Activation Notification 1", "shadows", "section planes",
          "hidden", "layers", "Activate Page"}},
    };
    for (const auto& c : cases) {
        // Reset on each pass so settings left by one case cannot show up in the next one.
        model.options.SetDefaults();
        const auto scene = MakeScene(c.flags);
        // Cleared after MakeScene so steps from building the scene are not counted; the recorder
        // then lives for one pass only.
        model.steps.clear();
        StepRecorder recorder(model.steps);
        scene->Activate(nullptr);
        EXPECT_EQ(model.steps, c.steps) << "flags " << c.flags;
    }
    // These check the last case, kAllButAxes. The eye z of 30, the intensity of 55 and X-ray on
    // all come from the scene built in MakeScene.
    EXPECT_DOUBLE_EQ(model.camera.GetEye().z, 30.0);
    EXPECT_EQ(model.lightIntensity, 55);
    EXPECT_TRUE(model.options.GetXRay());
}

TEST_F(SceneActivationTest, TheSelectedStyleIsReappliedAndAnotherOneSelected)
{
    model.manager = new CZphStyleManager(&model);
    CZphStyle* selected = model.manager->GetSelectedStyle();
    ASSERT_NE(selected, nullptr);

    // The scene's settings are copied, then the working copy of the selected style is applied
    // over them in the style's id order: its effective edge colour (13), X-ray off (38) and
    // its effective background colour (12).
    const auto scene = MakeScene(CViewPage::kStoresStyle);
    // The scene names the style that is already selected, so activation re-applies it instead of
    // selecting another.
    scene->SetSceneStyle(selected);
    model.steps.clear();
    {
        StepRecorder recorder(model.steps);
        scene->Activate(nullptr);
    }
    // The first four steps equal the style-only case in the first test; the rest are the style's
    // own changes.
    const Steps reapplied = {
        "Page Activation Notification 0", "Rendering Options Change 38", "Rendering Options Change 0",
        "Page Activation Notification 1", "Rendering Options Change 13", "Rendering Options Change 38",
        "Rendering Options Change 12",    "Rendering Options Change 0",  "Activate Page"};
    EXPECT_EQ(model.steps, reapplied);
    // The style's X-ray off wins over the scene's X-ray on because the style is applied after the
    // scene's settings.
    EXPECT_FALSE(model.options.GetXRay());
    EXPECT_FALSE(model.manager->IsModified()) << "the copy was not tracked";

    // A style of its own becomes the selected one and is applied.
    CRenderingOptions xRay;
    xRay.SetXRay(true);
    // A style built from options with X-ray on, so its effect can be seen in the model.
    CZphStyle* own = CZphStyleManager::CreateStyleFromOptions(xRay, nullptr);
    model.manager->AddStyle(own);
    scene->SetSceneStyle(own);
    model.options.SetDefaults();
    model.steps.clear();
    {
        StepRecorder recorder(model.steps);
        scene->Activate(nullptr);
    }
    EXPECT_EQ(model.manager->GetSelectedStyle(), own);
    EXPECT_TRUE(model.options.GetXRay());
    ASSERT_GE(model.steps.size(), 2u);
    // Only the step before the last is pinned; in every sequence listed above, the last step is
    // Activate Page.
    EXPECT_EQ(model.steps[model.steps.size() - 2], "Style Notification 3");
}

TEST_F(SceneActivationTest, ASceneWithoutModelChangesNothingAndPostsNothing)
{
    // Every flag is set but SetModel is never called, so nothing reaches the recording model.
    CViewPage scene(L"Loose", L"", kEverything);
    StepRecorder recorder(model.steps);
    scene.Activate(nullptr);
    EXPECT_TRUE(model.steps.empty());
}

namespace {

// Stands in for the navigation layer's scene transitions.
class TransitionFactoryDouble : public ISceneTransitionFactory {
public:
    // Installs itself and keeps the factory it replaced, which the destructor puts back. Doubles
    // must therefore be destroyed in reverse order of creation.
    TransitionFactoryDouble() : m_previous(SetSceneTransitionFactory(this)) {}
    ~TransitionFactoryDouble() override { SetSceneTransitionFactory(m_previous); }

    // Records its arguments so the test can check which scenes and which time a scene passes on.
    IAnimation* CreateSceneTransition(IModelView*, CViewPage* from, CViewPage* to, double s) override
    {
        previous = from;
        next = to;
        seconds = s;
        // Never used as an animation: only handed back.
        return reinterpret_cast<IAnimation*>(&marker);
    }

    CViewPage* previous = nullptr;
    CViewPage* next = nullptr;
    double seconds = 0.0;
    // Only its address matters: that address is the pointer handed back and compared.
    int marker = 0;

private:
    ISceneTransitionFactory* m_previous;
};

}  // namespace

TEST_F(SceneActivationTest, TransitionsComeFromTheInstalledFactoryWithTheSceneOrDefaultTime)
{
    const auto from = MakeScene(CViewPage::kStoresCamera);
    const auto timed = MakeScene(CViewPage::kStoresCamera, 2.5);
    const auto untimed = MakeScene(CViewPage::kStoresCamera, -1.0);
    CZephyronPage plain(L"Plain", L"");

    // Before any factory is installed, a transition comes back null.
    EXPECT_EQ(timed->CreateTransition(nullptr, from.get()), nullptr) << "no factory";

    TransitionFactoryDouble factory;
    const auto* made = reinterpret_cast<IAnimation*>(&factory.marker);
    EXPECT_EQ(timed->CreateTransition(nullptr, from.get()), made);
    EXPECT_EQ(factory.previous, from.get());
    EXPECT_EQ(factory.next, timed.get());
    EXPECT_DOUBLE_EQ(factory.seconds, 2.5);

    // An untimed scene (time -1) asks for the default transition time, and a previous page that is
    // not a CViewPage is passed on as null.
    EXPECT_EQ(untimed->CreateTransition(nullptr, &plain), made);
    EXPECT_EQ(factory.previous, nullptr) << "a previous scene that is not a view page";
    EXPECT_DOUBLE_EQ(factory.seconds, CPageOptions::GetTransitionTime());

    // Switched off in the scene options: no transition at all.
    CPageValues& values = CPageOptions::CurrentValues();
    // Saved and restored by hand. EXPECT failures do not leave the test, so the restore below is
    // reached.
    const CPageValues saved = values;
    values.showTransition = false;
    EXPECT_FALSE(timed->HasTransition());
    EXPECT_EQ(timed->CreateTransition(nullptr, from.get()), nullptr);
    values = saved;
    // A transition time of zero also gives no transition.
    EXPECT_EQ(MakeScene(CViewPage::kStoresCamera, 0.0)->CreateTransition(nullptr, from.get()), nullptr);
}
