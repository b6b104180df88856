#pragma once
// CCameraTransition: the animation that moves a view's camera from one camera to another along a
// camera path (CreateCameraPath) in about the given time. The number of frames is fixed on the
// first step from the view's average frame time, never faster than 16 frames a second; each
// step then sets the camera one frame further along the path, evenly, and the last frame sets
// the target camera exactly.

#include <memory>

#include "settings/Camera.h"
#include "view/IAnimation.h"

class CCameraPath;

class CCameraTransition : public IAnimation {
public:
    CCameraTransition(const CCamera& from, const CCamera& to, double seconds);
    ~CCameraTransition() override;
    CCameraTransition(const CCameraTransition&) = delete;
    CCameraTransition& operator=(const CCameraTransition&) = delete;

    bool Step(IZphView* view) override;
    // The next step reports the end; the camera stays where the last step put it.
    void Finish() override;
    void Pause(bool) override {}
    void Delete() override { delete this; }

    // 0 until the first step.
    int GetFrameTotal() const { return m_frameTotal; }
    int GetFrameIndex() const { return m_frameIndex; }
    const CCameraPath& GetPath() const { return *m_path; }

private:
    CCamera m_from;
    CCamera m_to;
    double m_duration;
    int m_frameTotal = 0;
    int m_frameIndex = 0;
    std::unique_ptr<CCameraPath> m_path;
};
