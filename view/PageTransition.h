#pragma once
// CPageTransition: the animation from what a view shows into a scene. Over the transition time
// it moves the camera along a camera path to the scene's camera, moves the sun from the shadow
// time shown to the scene's, mixes the display settings, glides the section planes and fades
// the watermarks; each only when the scene stores it. The fraction follows the measured frame
// times (at most 25 steps a second) so that it reaches 1 at the duration however long frames
// take; time spent paused does not count. The last step applies the scene's camera, shadow
// settings and display settings exactly.
//
// CPageTransitionFactory makes the transitions that scenes ask for (CViewPage::CreateTransition);
// the application installs one, timing transitions on the steady clock, and tests one on a clock
// of their own.

#include <cstdint>
#include <memory>
#include <vector>

#include "settings/Camera.h"
#include "settings/SceneModel.h"
#include "settings/UtcTime.h"
#include "topology/SectionPlaneTransition.h"
#include "view/Clock.h"
#include "view/IAnimation.h"

class CCameraPath;
class CRenderingOptionsBlend;
class CShadowInfo;
class CViewPage;
class CWatermarkTransition;
class IModelView;

class CPageTransition : public IAnimation {
public:
    // Steps of a transition come no closer than this many seconds.
    static constexpr double kMinStepTime = 0.04;

    // The starting state is what the view shows now; the scene has not been activated yet.
    CPageTransition(IModelView* view, CViewPage* from, CViewPage* to, double seconds,
                    const IClock& clock = SteadyClock());
    ~CPageTransition() override;
    CPageTransition(const CPageTransition&) = delete;
    CPageTransition& operator=(const CPageTransition&) = delete;

    bool Step(IZphView* view) override;
    // Completes the section planes and the watermarks; the camera, the shadow time and the
    // display settings stay where the last step put them.
    void Finish() override;
    void Pause(bool pause) override;
    void Delete() override { delete this; }

    // Draws the transition's watermarks of the pass; true while the transition runs, when the
    // view draws none of its own.
    bool DrawWatermarks(IModelView* view, bool background) const;

    CViewPage* GetFromScene() const { return m_from; }
    CViewPage* GetToScene() const { return m_to; }
    double GetDuration() const { return m_duration; }
    double GetProgress() const { return m_progress; }
    int GetStepCount() const { return m_stepCount; }
    bool IsFinished() const { return m_finished; }
    bool MovesCamera() const { return m_cameraFlag; }
    bool MovesShadows() const { return m_shadowsFlag; }
    const CCamera& GetTargetCamera() const { return m_targetCamera; }
    // Whole days and seconds the shadow time moves over the transition.
    int32_t GetDayDelta() const { return m_dayDelta; }
    int32_t GetSecondsDelta() const { return m_secondsDelta; }
    const CCameraPath* GetCameraPath() const { return m_path.get(); }
    const CRenderingOptionsBlend* GetBlend() const { return m_blend.get(); }
    const SectionPlaneTransitions& GetSectionPlaneTransitions() const { return m_sectionPlanes; }
    const CWatermarkTransition* GetWatermarkTransition() const { return m_watermarks.get(); }

    // The shadow time at fraction x of a move from `from`: the whole days and the seconds of the
    // deltas are each taken in proportion and truncated.
    static CUtcTime ShadowTimeAt(CUtcTime from, int32_t dayDelta, int32_t secondsDelta, double x);
    // The move of the sun from one shadow time to another: the clock time of the second on the
    // first's day, and the days between their dates within the first's year (the second's year
    // is not used). Across midnight by less than a day the clock time moves the short way.
    static void ShadowDeltas(CUtcTime from, CUtcTime to, int32_t& dayDelta, int32_t& secondsDelta);

private:
    void Begin(IZphView* view);
    void Apply(IZphView* view, double x);
    void End(IZphView* view);

    CViewPage* m_from;
    CViewPage* m_to;
    std::unique_ptr<CShadowInfo> m_fromShadows;
    std::unique_ptr<CShadowInfo> m_toShadows;
    CCamera m_targetCamera;
    bool m_cameraFlag = false;
    bool m_shadowsFlag = false;
    double m_duration;
    CStopwatch m_stepWatch;
    CStopwatch m_pauseWatch;
    double m_pausedTime = 0.0;
    bool m_paused = false;
    bool m_begun = false;
    bool m_finished = false;
    int m_stepCount = 0;
    double m_progress = 0.0;
    std::unique_ptr<CCameraPath> m_path;
    CUtcTime m_shadowStart;
    int32_t m_dayDelta = 0;
    int32_t m_secondsDelta = 0;
    SectionPlaneTransitions m_sectionPlanes;
    std::unique_ptr<CRenderingOptionsBlend> m_blend;
    std::unique_ptr<CWatermarkTransition> m_watermarks;
};

class CPageTransitionFactory : public ISceneTransitionFactory {
public:
    // The clock must outlive the transitions made.
    explicit CPageTransitionFactory(const IClock& clock = SteadyClock()) : m_clock(clock) {}
    IAnimation* CreateSceneTransition(IModelView* view, CViewPage* previous, CViewPage* next,
                                      double seconds) override;

private:
    const IClock& m_clock;
};
