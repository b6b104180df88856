#pragma once
// CCameraWalkTool: walks the camera through the model like a person. The tool is at the same
// time the view's animation while the left button or an arrow key is held: each step moves the
// eye forward and turns it at speeds that grow with the model's size and the frame time, keeps
// the eye at its height above the floor below it and stops in front of obstacles.
//
// Dragging: up and down walk forward and back, left and right turn, the farther from the
// press point the faster. Arrow keys: up and down walk, left and right turn. Ctrl runs (four
// times the speed); Shift slides sideways and up and down instead; Alt (or Shift) walks through
// walls.
//
// The tool owns itself as an animation: the view never deletes it.

#include "tools/CameraEyeHeightTool.h"
#include "view/Clock.h"
#include "view/IAnimation.h"

class CCameraWalkTool : public CCameraEyeHeightTool, public IAnimation {
public:
    static constexpr int kToolId = 10520;
    // Cursors: walking, and blocked by an obstacle ("cursor_WalkNo").
    static constexpr int kWalkCursor = 420;
    static constexpr int kBlockedCursor = 466;
    // Bits of the arrow keys held.
    enum ArrowKey : int { kArrowLeft = 1, kArrowRight = 2, kArrowUp = 4, kArrowDown = 8 };
    // Steps come no sooner than this after the one before (at most 16 a second).
    static constexpr double kStepInterval = 0.0625;

    // The clock times the steps.
    explicit CCameraWalkTool(const IClock& clock = SteadyClock());
    ~CCameraWalkTool() override;

    // CCameraTool.
    CString GetStatusText() override;
    int GetHistoryKind() override { return kHistoryWalk; }
    // The measured eye height above the ground.
    void UpdateValueBox(IZphView* view) override;
    // A length puts the eye at that height above the ground below it; a text that is no
    // length is ignored.
    void OnUserText(const CString& text) override;
    void OnLButtonDown(int flags, int x, int y, IZphView* view) override;
    void OnLButtonUp(int flags, int x, int y, IZphView* view) override;
    void OnMouseMove(int flags, int x, int y, IZphView* view) override;
    bool OnKeyDown(int key, int repeat, int keyFlags, IZphView* view) override;
    bool OnKeyUp(int key, int repeat, int keyFlags, IZphView* view) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override { OnActivate(); }
    bool OnContextMenu(int flags, int x, int y, IZphView* view) override;
    // The cross at the press point while dragging.
    void DrawOverlay(IZphView* view) override;

    // IAnimation: one walking step; the walk never ends by itself.
    bool Step(IZphView* view) override;
    void Finish() override {}
    void Pause(bool) override {}
    // The view lets go of the walk; the tool lives on.
    void Delete() override { m_animating = false; }

    // Makes the tool its view's animation, unless it already is.
    void StartWalkAnimation();
    void StopWalkAnimation();

    bool IsAnimating() const { return m_animating; }
    bool IsRunning() const { return m_run; }
    int GetMotionFlags() const { return m_motionFlags; }
    int GetArrowKeys() const { return m_arrowKeys; }
    int GetFrameCount() const { return m_frameCount; }
    double GetLastFrameTime() const { return m_lastFrameTime; }
    double GetEyeHeight() const { return m_eyeHeight; }

protected:
    void ShowHeightInNewUnits(IZphView* view) override;

private:
    // Forward and turn inputs, from the drag or the arrow keys; about -1 to 1 for a drag over
    // half the window, times four when running.
    double ForwardInput(IZphView* view) const;
    double TurnInput(IZphView* view) const;
    // Seconds of the frame the step stands for.
    double FrameTime(IZphView* view) const;
    // Whether the pointer input is zero: a drag that has not left its press point.
    bool IsDragAtStart() const
    {
        return IsDragging() && GetLastX() == GetDragStartX() && GetLastY() == GetDragStartY();
    }
    void Turn(IZphView* view, double input, double frameTime);
    void WalkForward(IZphView* view, double input, double frameTime);
    void Slide(IZphView* view, double forward, double turn, double frameTime);

    int m_frameCount = 0;
    int m_motionFlags = 0;
    int m_arrowKeys = 0;
    bool m_run = false;
    bool m_animating = false;
    CStopwatch m_stopwatch;
    double m_lastFrameTime = 0.0;
    bool m_crossDrawn = false;
    double m_eyeHeight = 0.0;
    double m_lastShownEyeHeight = 0.0;
};

// Activates a new walk tool on the current tool manager, replacing a camera tool.
void SelectWalkTool();
