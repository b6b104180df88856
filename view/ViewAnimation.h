#pragma once
// ViewAnimation: the one animation a model view hosts. It keeps the running animation (owned
// while it runs), whether it is paused and the delay it last asked for, steps it, announces
// its start, steps and end with "Animation Notification", and runs the automatic panning at
// the viewport's border.
//
// It does not own when the steps come: the view's StartAnimationTimer and StopAnimationTimer
// do, which window views override to run their own window timer. A plain model view's
// versions come back here, to a timer on the installed timer service.

#include <cstdint>
#include <memory>

class CZphView;
class IAnimation;

class ViewAnimation {
public:
    explicit ViewAnimation(CZphView& view);
    // Kills the timer; the view releases the animation before.
    ~ViewAnimation();
    ViewAnimation(const ViewAnimation&) = delete;
    ViewAnimation& operator=(const ViewAnimation&) = delete;

    // Makes the animation the running one, not paused. The one it replaces (paused or not) is
    // announced stopped, finished and deleted. Null, or the running one when it is set again.
    IAnimation* SetAnimation(IAnimation* animation);
    IAnimation* GetAnimation() const { return m_animation; }
    bool IsAnimationRunning() const { return m_animation && !m_animationPaused; }
    void PauseAnimation(bool pause);
    bool IsAnimationPaused() const { return m_animationPaused; }
    // One step of the running animation unless there is none or it is paused: "Animation
    // Notification" code 1, then its Step; an animation whose step answers false is ended.
    // 1 while the animation goes on, else 0.
    int AnimationStep();
    // Finishes and deletes the running animation without announcing it: the view goes away.
    void ReleaseAnimation();

    // Seconds the animation timer waits before the next step; the view draws a frame, which
    // arms the timer.
    void SetFrameDelay(double seconds);

    // A plain model view's animation timer: one shot on the installed timer service after the
    // frame delay (at least 1 ms), whose firing stops it and steps the animation. Stopping
    // forgets the frame delay.
    void StartTimer();
    void StopTimer();
    // The id the timer service gave the running timer; 0 when none runs.
    uint32_t GetAnimationTimerId() const;

    // Automatic panning. During a left-button drag (window pixels): the pointer within 2 pixels
    // of a viewport border starts the panning toward that border, unless autopan is disabled or
    // it runs already; elsewhere it stops it. True while it pans.
    bool CheckAutopan(int x, int y);
    // Ends the running animation when it is the automatic panning.
    void StopAnimation();
    bool IsAutopanRunning() const;
    // Returns the previous value.
    bool SetAutopanEnabled(bool enabled);

private:
    class CAnimationTimerCallback;

    void PostAnimationNotification(int code, IAnimation* animation);

    CZphView& m_view;
    IAnimation* m_animation = nullptr;
    bool m_animationPaused = false;
    double m_frameDelay = 0.0;
    std::unique_ptr<CAnimationTimerCallback> m_animationTimer;
    // The running animation when CheckAutopan started it.
    IAnimation* m_autopanAnimation = nullptr;
    bool m_autopanEnabled = true;
};
