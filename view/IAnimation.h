#pragma once
// IAnimation: what a model view steps once per frame until it reports that it is done (camera
// and scene transitions, the slideshow, the border autopan, walking). A view runs at most one:
// it steps it on its animation timer, which it arms after each drawn frame with the delay the
// animation last asked for (IModelView::SetFrameDelay), and releases it (Finish, then Delete)
// when a step answers false, when another animation replaces it, or when it is stopped.

class IZphView;

class IAnimation {
public:
    virtual ~IAnimation() = default;
    // One frame; false when the animation is finished.
    virtual bool Step(IZphView* view) = 0;
    // Jumps to the end state.
    virtual void Finish() = 0;
    virtual void Pause(bool pause) = 0;
    // Releases the animation: deletes it, unless its owner is someone else.
    virtual void Delete() = 0;
};

// The payload of "Animation Notification", which a view posts when an animation is installed,
// before each of its steps and when it is ended.
struct CAnimationNotification {
    enum Code : int { kStarted = 0, kStepping = 1, kStopped = 2 };
    int code;
    IAnimation* animation;
    IZphView* view;
};

// Animations step at most 16 times a second: a step comes no sooner than this many seconds
// after the last frame began.
inline constexpr double kAnimationFrameTime = 0.0625;

// The delay to ask for before the next step, given how long the last frame took (negative when
// no frame was measured yet).
inline double RemainingFrameDelay(double lastFrameTime)
{
    const double last = lastFrameTime > 0.0 ? lastFrameTime : 0.0;
    return last < kAnimationFrameTime ? kAnimationFrameTime - last : 0.0;
}
