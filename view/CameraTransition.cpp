#include "view/CameraTransition.h"

#include <algorithm>
#include <climits>

#include "database/IZphView.h"
#include "view/CameraPath.h"

namespace {

// Far more frames than any transition needs; keeps the count an int for absurd durations.
constexpr double kMaxFrames = INT_MAX / 2;

}  // namespace

CCameraTransition::CCameraTransition(const CCamera& from, const CCamera& to, double seconds)
    : m_from(from), m_to(to), m_duration(seconds), m_path(CreateCameraPath(from, to))
{}

CCameraTransition::~CCameraTransition() = default;

bool CCameraTransition::Step(IZphView* view)
{
    if (m_frameTotal == 0) {
        const double frameTime = std::max(view->GetAverageFrameTime(), kAnimationFrameTime);
        // Truncated; a duration that is not a number, or shorter than a frame, takes one.
        const double frames = m_duration / frameTime;
        m_frameTotal = frames >= 1.0 ? static_cast<int>(std::min(frames, kMaxFrames)) : 1;
    }
    ++m_frameIndex;
    if (m_frameIndex > m_frameTotal)
        return false;
    if (m_frameIndex == m_frameTotal) {
        view->SetCamera(m_to, 0.0);
    } else {
        CCamera camera(m_to);
        m_path->Evaluate(static_cast<double>(m_frameIndex) / m_frameTotal, camera);
        view->SetCamera(camera, 0.0);
    }
    // The first frame goes at once.
    view->SetFrameDelay(m_frameIndex > 1 ? RemainingFrameDelay(view->GetLastFrameTime()) : 0.0);
    return true;
}

void CCameraTransition::Finish()
{
    // Before the first step there is no total yet: one frame, already taken.
    if (m_frameTotal == 0)
        m_frameTotal = 1;
    m_frameIndex = m_frameTotal;
}
