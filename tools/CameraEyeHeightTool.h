#pragma once
// CCameraEyeHeightTool: the base of the tools that move the camera like a person standing in the
// model. It shows the eye's height in the measurements box and, when the user types a height,
// moves the eye there in a short camera transition, looking the same way.
//
// CCameraPanTool is the look-around tool: dragging turns the view direction about the eye, as a
// person turns the head. (The tool that slides the camera sideways is CCameraDollyTool.)

#include "tools/CameraTool.h"

class CCameraEyeHeightTool : public CCameraTool {
public:
    // Seconds the eye takes to reach a typed height.
    static constexpr double kEyeHeightTransitionSeconds = 0.5;

    explicit CCameraEyeHeightTool(int fixedOperation);

    // The eye's z coordinate.
    void UpdateValueBox(IZphView* view) override;
    // A length moves the eye to that z; a text that is no length is ignored.
    void OnUserText(const CString& text) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override { OnActivate(); }

    // The height the eye was at when a height was last typed.
    double GetHeightBeforeTyping() const { return m_heightBeforeTyping; }

    // Besides the camera tool's notifications, a change of the length units or their display
    // (an opened model brings its own) while the tool is active shows the height again.
    void OnNotification(const char* name, void* payload) override;

protected:
    // The value box shows the eye height again only after it moved by this much.
    static constexpr double kEyeHeightShownTolerance = 0.001;

    // A typed length; false for a text that is no length, an empty one included.
    static bool ParseTypedHeight(const CString& text, double& inches);
    // Leaves the 2D pan and zoom, then starts the transition to the camera with its eye at z,
    // keeping the view direction and the up vector, and takes its first step at once.
    void MoveEyeToZ(IZphView* view, double z);
    void ShowEyeHeightBox();
    // While active, the tool follows the units lengths are shown in.
    void ObserveUnits(bool on);
    // The height, as it is now, in the units now current.
    virtual void ShowHeightInNewUnits(IZphView* view) { UpdateValueBox(view); }

    double m_heightBeforeTyping = 0.0;

private:
    bool m_observingUnits = false;
    bool m_refreshValueBox = true;
    double m_lastShownHeight = 0.0;
};

class CCameraPanTool : public CCameraEyeHeightTool {
public:
    static constexpr int kToolId = 10525;

    CCameraPanTool();

    CString GetStatusText() override;
    int GetHistoryKind() override { return kHistoryLookAround; }
};

// Activates a new look-around tool on the current tool manager, replacing a camera tool.
void SelectLookAroundTool();

// The distance from the eye straight down to the current model's geometry; the eye's z
// coordinate when nothing lies below it.
double MeasureEyeHeight(IZphView* view);
// The distance from the point straight down to the current model's geometry; false, the
// distance untouched, when nothing lies below it.
bool MeasureDistanceDown(const orbisk::geometry::CPoint3d& from, double& distance);
