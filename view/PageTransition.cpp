/*
 * Runs a scene transition as an animation that is stepped once per frame. The constructor takes
 * the start and end states and builds a mover for each part the target scene stores: the camera
 * path, shadow copies, section-plane transitions, an options blend and a watermark transition.
 * Step begins on its first call, advances the fraction from measured frame times and applies it to
 * each mover. On the step that would reach the duration it instead sets the exact targets and
 * calls Finish. Each applied fraction is also posted as a page frame notification.
 */
#include "view/PageTransition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "database/IZphView.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewDefinition.h"
#include "settings/ViewPage.h"
#include "settings/WatermarkManager.h"
#include "settings/WatermarkTransition.h"
#include "view/CameraPath.h"
#include "view/RenderingOptionsBlend.h"

namespace {

// A step that would end within this much of the duration ends the transition.
constexpr double kEndTolerance = 0.001;
constexpr int64_t kSecondsPerDay = CUtcTime::kSecondsPerDay;

CShadowInfo* ShadowsOf(IModelView* view)
{
    CZephyronModel* model = view ? view->GetModel() : nullptr;
    return model ? model->GetShadowInfo() : nullptr;
}

}  // namespace

CPageTransition::CPageTransition(IModelView* view, CViewPage* from, CViewPage* to, double seconds,
                                 const IClock& clock)
    : m_from(from), m_to(to), m_duration(seconds), m_stepWatch(clock), m_pauseWatch(clock)
{
    // Flags are zero without a target scene, so to is non-null wherever a flag is tested below.
    const uint32_t flags = to ? to->GetFlags() : 0;
    if (to)
        m_targetCamera = to->GetActivationCamera(view);
    const CViewDefinition* definition = view ? std::as_const(*view).GetViewDefinition() : nullptr;
    // The camera moves only when the scene stores one and the view has a definition to start from.
    m_cameraFlag = (flags & CViewPage::kStoresCamera) && definition;
    if (m_cameraFlag)
        m_path = CreateCameraPath(definition->GetCamera(), m_targetCamera);

    CZephyronModel* model = view ? view->GetModel() : nullptr;
    CShadowInfo* modelShadows = model ? model->GetShadowInfo() : nullptr;
    CShadowInfo* sceneShadows = to ? to->GetShadowInfo() : nullptr;
    m_shadowsFlag = (flags & CViewPage::kStoresShadows) && modelShadows && sceneShadows;
    if (m_shadowsFlag) {
        // A scene's shadows always use the model's place; only their date and time change. The
        // scene's stored settings take that place too, so that what the scene holds is what it
        // shows.
        sceneShadows->SetLocation(modelShadows->GetCountry(), modelShadows->GetCity(),
                                  modelShadows->GetLongitude(), modelShadows->GetLatitude());
        sceneShadows->SetTimeZone(modelShadows->GetTimeZone());
        sceneShadows->SetNorthAngle(modelShadows->GetNorthAngle());
        // Both shadow settings are copied here, so later edits to the model or the scene leave the
        // end points unchanged.
        m_fromShadows = std::make_unique<CShadowInfo>(*modelShadows);
        m_toShadows = std::make_unique<CShadowInfo>(*sceneShadows);
    }

    if ((flags & CViewPage::kStoresSectionPlanes) && model) {
        // Without a stored style the cuts stay shown; with one, the scene's section display
        // decides.
        bool keepCuts = true;
        if ((flags & CViewPage::kStoresStyle) && to->GetRenderingOptions())
            keepCuts =
                (to->GetRenderingOptions()->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown) != 0;
        m_sectionPlanes = BuildSectionPlaneTransitions(model->GetActiveSectionPlanes(),
                                                       to->GetSectionPlanes(), view, keepCuts);
    }

    const CRenderingOptions* shown = RenderingOptionsOf(view);
    if ((flags & CViewPage::kStoresStyle) && shown && to->GetRenderingOptions())
        m_blend = std::make_unique<CRenderingOptionsBlend>(*shown, *to->GetRenderingOptions());

    if (CWatermarkManager* manager = model ? model->GetWatermarkManager() : nullptr) {
        const std::vector<CWatermark*> fromList = manager->GetEntries();
        // Without a stored style, both ends get the same watermark list.
        std::vector<CWatermark*> toList = fromList;
        if (to && to->GetStyle() && (flags & CViewPage::kStoresStyle))
            to->GetStyleWatermarks(toList);
        m_watermarks = CWatermarkTransition::Create(fromList, toList);
    }
}

CPageTransition::~CPageTransition() = default;

bool CPageTransition::Step(IZphView* view)
{
    if (m_finished)
        return false;
    double elapsed = 0.0;
    double average = 0.0;
    // No step has been timed yet, so the view's average frame time serves as the prediction.
    if (m_stepCount == 0) {
        Begin(view);
        average = view->GetAverageFrameTime();
    } else {
        // Elapsed time runs from Begin, minus the time spent paused, and is averaged over the
        // steps so far.
        elapsed = m_stepWatch.GetElapsed() - m_pausedTime;
        average = elapsed / m_stepCount;
    }
    average = std::max(average, kMinStepTime);
    // Ends when one more predicted frame would reach the duration within a millisecond: with
    // duration 2, elapsed 1.97 and average 0.04, the sum is 0.01 over the duration, so this step
    // ends.
    if (elapsed + average - m_duration > -kEndTolerance) {
        End(view);
    } else {
        // One predicted frame of those the remaining time allows moves the remaining share.
        m_progress += average / (m_duration - elapsed) * (1.0 - m_progress);
        // With progress 0.5, elapsed 1, duration 2 and average 0.05, progress becomes 0.5 + 0.05 /
        // 1 * 0.5 = 0.525.
        Apply(view, m_progress);
    }
    ++m_stepCount;
    const double last = view->GetLastFrameTime();
    // From the second step on, a frame shorter than 0.04 s asks for the rest of it as delay, so a
    // 0.01 s frame gives 0.03 s.
    view->SetFrameDelay(m_stepCount > 1 && last < kMinStepTime ? kMinStepTime - std::max(last, 0.0) : 0.0);
    return true;
}

void CPageTransition::Begin(IZphView* view)
{
    // Runs once; Apply calls it as well, so applying a fraction without a Step still starts the
    // transition.
    if (m_begun)
        return;
    m_progress = 0.0;
    m_begun = true;
    m_finished = false;
    PostPageFrameNotification(m_from, m_to, 0.0);
    if (m_shadowsFlag) {
        // The sun starts from the shadow time of the copy made at construction, which is put on
        // the model now.
        m_shadowStart = m_fromShadows->GetShadowTime();
        ShadowDeltas(m_shadowStart, m_toShadows->GetShadowTime(), m_dayDelta, m_secondsDelta);
        if (CShadowInfo* shadows = ShadowsOf(view))
            shadows->SetShadowTime(m_shadowStart);
    }
    // Timing starts here, not at construction.
    m_stepWatch.Restart();
    m_pausedTime = 0.0;
    m_paused = false;
}

void CPageTransition::Apply(IZphView* view, double x)
{
    Begin(view);
    if (m_path) {
        CCamera camera(m_targetCamera);
        m_path->Evaluate(x, camera);
        view->SetCamera(camera, 0.0);
    }
    CShadowInfo* shadows = ShadowsOf(view);
    if (m_shadowsFlag && shadows)
        shadows->SetShadowTime(ShadowTimeAt(m_shadowStart, m_dayDelta, m_secondsDelta, x));
    for (const auto& plane : m_sectionPlanes) {
        plane->Step(x);
        if (shadows)
            shadows->DeleteGroundShadowList();
    }
    if (CRenderingOptions* options = RenderingOptionsOf(view); m_blend && options)
        m_blend->Apply(x, *options);
    if (m_watermarks)
        m_watermarks->Step(x);
    PostPageFrameNotification(m_from, m_to, x);
}

void CPageTransition::End(IZphView* view)
{
    // The camera, the shadows and the display settings are set to their exact targets rather than
    // to a computed fraction; Finish completes the section planes and the watermarks.
    if (m_cameraFlag)
        view->SetCamera(m_targetCamera, 0.0);
    CZephyronModel* model = view->GetModel();
    if (m_shadowsFlag && model)
        model->SetShadowInfo(*m_toShadows);
    if (CRenderingOptions* options = RenderingOptionsOf(view); m_blend && options)
        m_blend->Apply(1.0, *options);
    PostPageFrameNotification(m_from, m_to, 1.0);
    Finish();
}

void CPageTransition::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    for (const auto& plane : m_sectionPlanes)
        plane->Finish();
    if (m_watermarks)
        m_watermarks->Finish();
}

void CPageTransition::Pause(bool pause)
{
    if (pause) {
        // Pausing again without a resume restarts the pause watch, so only the time since the
        // latest pause is left out.
        m_pauseWatch.Restart();
        m_paused = true;
    } else if (m_paused) {
        m_pausedTime += m_pauseWatch.GetElapsed();
        m_paused = false;
    }
}

bool CPageTransition::DrawWatermarks(IModelView* view, bool background) const
{
    if (m_watermarks)
        m_watermarks->Draw(view, background);
    // Reports true while the transition runs even when it has no watermarks.
    return !m_finished;
}

CUtcTime CPageTransition::ShadowTimeAt(CUtcTime from, int32_t dayDelta, int32_t secondsDelta, double x)
{
    // Each part is truncated toward zero: x = 0.5 with 3 days and 5401 s gives 1 day and 2700 s.
    const auto days = static_cast<int64_t>(std::trunc(x * dayDelta));
    const auto seconds = static_cast<int64_t>(std::trunc(x * secondsDelta));
    return from + days * kSecondsPerDay + seconds;
}

void CPageTransition::ShadowDeltas(CUtcTime from, CUtcTime to, int32_t& dayDelta, int32_t& secondsDelta)
{
    dayDelta = 0;
    secondsDelta = 0;
    try {
        const int year = from.GetYear();
        // Takes the first time's date with the second time's clock, so secondsDelta is the
        // difference of the clock times alone.
        const CUtcTime clockOnFromDay = CUtcTime::FromFields(year, from.GetMonth(), from.GetDay(),
                                                             to.GetHour(), to.GetMinute(), to.GetSecond());
        const CUtcTime fromNoon = CUtcTime::FromFields(year, from.GetMonth(), from.GetDay(), 12, 0, 0);
        const CUtcTime toNoon = CUtcTime::FromFields(year, to.GetMonth(), to.GetDay(), 12, 0, 0);
        secondsDelta = static_cast<int32_t>(clockOnFromDay.GetTime() - from.GetTime());
        dayDelta = static_cast<int32_t>((toNoon.GetTime() - fromNoon.GetTime()) / kSecondsPerDay);
    } catch (const std::invalid_argument&) {
        // A date the calendar cannot build (before 1900): the sun stays where it is.
        dayDelta = 0;
        secondsDelta = 0;
        return;
    }
    // From 23:00 on one day to 01:00 on the next, dayDelta 1 and secondsDelta -79200 become 0 and
    // 7200, so the sun moves two hours forward.
    if (dayDelta == 1 && secondsDelta < 0) {
        dayDelta = 0;
        secondsDelta += kSecondsPerDay;
    } else if (dayDelta == -1 && secondsDelta > 0) {
        dayDelta = 0;
        secondsDelta -= kSecondsPerDay;
    }
}

IAnimation* CPageTransitionFactory::CreateSceneTransition(IModelView* view, CViewPage* previous,
                                                          CViewPage* next, double seconds)
{
    // The caller owns the new transition; its Delete frees it.
    return new CPageTransition(view, previous, next, seconds, m_clock);
}
