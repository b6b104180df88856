// The model view's animation: the running animation with its steps and notifications, the
// timer of a plain model view, and the automatic panning at the viewport's border.

#include "view/ViewAnimation.h"

#include <algorithm>
#include <cmath>

#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "view/AutopanAnimation.h"
#include "view/IAnimation.h"
#include "view/ZphTimerCallback.h"
#include "view/ZphView.h"

namespace {

// The pointer this close to a viewport border (pixels) pans the view that way.
constexpr int kAutopanBorder = 2;
// The animation timer waits at least this long.
constexpr double kMinAnimationTimerSeconds = 0.001;

}  // namespace

// Fires once; the view arms it again after its next frame.
class ViewAnimation::CAnimationTimerCallback : public CZphTimerCallback {
public:
    // The timer is stopped through the view before the step runs, so a step that ends the
    // animation, or a frame that arms the timer again, starts from no pending timer.
    explicit CAnimationTimerCallback(CZphView& view) : m_view(view) {}
    void OnTimer() override
    {
        m_view.StopAnimationTimer();
        m_view.AnimationStep();
    }

private:
    CZphView& m_view;
};

ViewAnimation::ViewAnimation(CZphView& view) : m_view(view) {}

ViewAnimation::~ViewAnimation()
{
    // The callback holds a reference to the view, so a pending timer must not fire after this part
    // is gone.
    if (m_animationTimer)
        m_animationTimer->StopTimer();
}

IAnimation* ViewAnimation::SetAnimation(IAnimation* animation)
{
    // Setting the running animation again leaves it untouched: it is not announced again, its
    // pause state is kept, and it is returned.
    if (animation == m_animation)
        return animation;
    if (IAnimation* old = m_animation) {
        // The old animation is detached from m_animation before kStopped is posted, so observers
        // already see it as not running.
        m_view.StopAnimationTimer();
        m_animation = nullptr;
        // Clearing this keeps IsAutopanRunning from matching a later animation that happens to get
        // the deleted one's address.
        if (old == m_autopanAnimation)
            m_autopanAnimation = nullptr;
        PostAnimationNotification(CAnimationNotification::kStopped, old);
        old->Finish();
        old->Delete();
    }
    m_animation = animation;
    // A new animation always starts unpaused, even when the one it replaced was paused.
    m_animationPaused = false;
    if (animation)
        PostAnimationNotification(CAnimationNotification::kStarted, animation);
    return nullptr;
}

void ViewAnimation::PostAnimationNotification(int code, IAnimation* animation)
{
    CAnimationNotification payload{code, animation, &m_view};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kAnimationNotification, &payload);
}

int ViewAnimation::AnimationStep()
{
    IAnimation* animation = m_animation;
    if (!animation || m_animationPaused)
        return 0;
    PostAnimationNotification(CAnimationNotification::kStepping, animation);
    // An observer may have ended the animation meanwhile.
    if (m_animation != animation)
        return 0;
    // A true answer keeps the animation, and the caller gets 1 so it keeps stepping.
    if (animation->Step(&m_view))
        return 1;
    // The step itself may have set another animation, so only the one that was stepped is ended,
    // through SetAnimation so that it is announced stopped and deleted.
    if (m_animation == animation)
        SetAnimation(nullptr);
    return 0;
}

void ViewAnimation::PauseAnimation(bool pause)
{
    // Pausing cancels the pending step at once. The flag is set even without an animation, and
    // AnimationStep checks it first.
    if (pause)
        m_view.StopAnimationTimer();
    if (m_animation)
        m_animation->Pause(pause);
    m_animationPaused = pause;
    // The next frame arms the timer again.
    if (!pause && m_animation)
        m_view.Invalidate(false);
}

void ViewAnimation::ReleaseAnimation()
{
    // Unlike SetAnimation, this posts no notification and leaves the timer alone. The autopan
    // pointer is cleared whether or not an animation was running.
    if (IAnimation* animation = m_animation) {
        m_animation = nullptr;
        animation->Finish();
        animation->Delete();
    }
    m_autopanAnimation = nullptr;
}

void ViewAnimation::SetFrameDelay(double seconds)
{
    // The delay is only stored here; it takes effect when the next frame's StartTimer reads it.
    m_frameDelay = seconds;
    m_view.Invalidate(false);
}

void ViewAnimation::StartTimer()
{
    // The callback is made on first use, so a view that never animates has none.
    if (!m_animationTimer)
        m_animationTimer = std::make_unique<CAnimationTimerCallback>(m_view);
    // Stopping first keeps at most one timer pending from this callback.
    m_animationTimer->StopTimer();
    const double seconds = std::max(m_frameDelay, kMinAnimationTimerSeconds);
    // Milliseconds, at least 1. A delay of 0 becomes 0.001 s and so 1 ms; 0.0334 s rounds to 33
    // ms.
    m_animationTimer->StartTimer(std::max(1, static_cast<int>(std::lround(seconds * 1000.0))), false);
}

void ViewAnimation::StopTimer()
{
    if (m_animationTimer)
        m_animationTimer->StopTimer();
    // Forgetting the delay means the next StartTimer waits only the 1 ms minimum unless
    // SetFrameDelay is called again.
    m_frameDelay = 0.0;
}

uint32_t ViewAnimation::GetAnimationTimerId() const
{
    if (!m_animationTimer)
        return 0;
    // The callback keeps its last id after it stopped; only a registered one runs.
    const uint32_t id = m_animationTimer->GetTimerId();
    // Comparing the registered callback with this one also yields 0 when the id now belongs to
    // another callback.
    return CZphTimerCallback::FindTimerCallback(id) == m_animationTimer.get() ? id : 0;
}

bool ViewAnimation::SetAutopanEnabled(bool enabled)
{
    const bool previous = m_autopanEnabled;
    m_autopanEnabled = enabled;
    return previous;
}

void ViewAnimation::StopAnimation()
{
    // Any animation other than the automatic panning keeps running.
    if (!IsAutopanRunning())
        return;
    SetAnimation(nullptr);
    m_autopanAnimation = nullptr;
}

bool ViewAnimation::IsAutopanRunning() const
{
    // Both must match, since m_autopanAnimation alone may still name an animation that is no
    // longer the running one.
    return m_autopanAnimation && m_animation == m_autopanAnimation;
}

bool ViewAnimation::CheckAutopan(int x, int y)
{
    // Disabling autopan also ends a pan that is running, not just new ones.
    if (!m_autopanEnabled) {
        StopAnimation();
        return false;
    }
    int left = 0, top = 0, width = 0, height = 0;
    // With viewport left 0 and width 800, x up to 1 pans left, x from 799 pans right, and x from 2
    // to 798 pans neither way.
    m_view.GetViewDefinition()->GetViewport(left, top, width, height);
    orbisk::geometry::CVector3d direction;
    if (x < left + kAutopanBorder)
        direction.x = -1;
    else if (x > left + width - kAutopanBorder)
        direction.x = 1;
    // Window y grows downward, so the top border gives +1 and the bottom one -1. A corner pans
    // diagonally.
    if (y < top + kAutopanBorder)
        direction.y = 1;
    else if (y > top + height - kAutopanBorder)
        direction.y = -1;
    if (!direction.IsNonZero()) {
        StopAnimation();
        return false;
    }
    // A running pan keeps its first direction, even when the pointer has moved to another border.
    if (IsAutopanRunning())
        return true;
    // SetAnimation takes ownership and deletes the pan when it is replaced or released. One step
    // is taken at once, so the view moves before the first timer firing.
    auto* autopan = new CAutopanAnimation(&m_view, direction);
    SetAnimation(autopan);
    // This is recorded after SetAnimation, because replacing the old animation may clear it.
    m_autopanAnimation = autopan;
    autopan->Step(&m_view);
    return true;
}
