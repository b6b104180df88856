#pragma once
// What the frames of one model view read and write between them, apart from the camera and the
// settings: the level of detail with its restore timer and the frame times, the draw purpose and
// drawing mode, and what a frame leaves for the next one or for its callers. The view owns one;
// the frame's steps and stages reach it through the frame (ZphViewFrame.h), and the view's
// operations that report or steer frames read and set it.

#include <memory>

#include "database/IModelView.h"
#include "view/Clock.h"
#include "view/LevelOfDetailHelper.h"

class IFrameTools;

struct ViewFrameState {
    // The level of detail serves the view, and its restore timer redraws it.
    ViewFrameState(CZphView* view, const IClock& frameClock);
    ~ViewFrameState();
    ViewFrameState(const ViewFrameState&) = delete;
    ViewFrameState& operator=(const ViewFrameState&) = delete;

    // The measured part of a frame. Begin: full detail again when the settings changed or a
    // dialog or the restore timer asked for it; otherwise the active tool keeps the features it
    // needs to be usable. End: the frame times, and the restore timer after a reduced frame.
    void BeginDetailFrame(bool settingsChanged = false, IFrameTools* tools = nullptr);
    void EndDetailFrame();
    double GetAverageFrameTime() const;
    void ResetFrameTimes();

    std::unique_ptr<LODTimerCallback> detailTimer;
    std::unique_ptr<LevelOfDetailHelper> detail;
    bool detailControlEnabled = true;
    // Features asked for the next frame (lod::kFullDetail restores full detail); the frame
    // clears them.
    unsigned redrawFeatures = 0;
    double fullDetailFrameTime = 0.0;
    double totalFrameTime = 0.0;
    int frameCount = 0;

    int drawPurpose = 0;
    // The purpose outside the tools' overlay bracket.
    int savedDrawPurpose = 0;
    DrawingMode drawingMode = DrawingMode::kNormal;
    // Set by the print view: the frame keeps the drawing mode it is given.
    bool drawingModeFixed = false;
    // While non-zero, the immediate drawing layer sends every state to GL even when its copy
    // says GL has it.
    int forcedDrawing = 0;
    // 0 opaque, 1 x-ray, 2 transparent faces in a second pass: set by each frame.
    int transparencyMode = 0;
    int toolOverlayState = 0;
    // The next item colour of the item buffer.
    int itemColorCounter = 0;
    // How often the volume display lists and the ground-shadow arrays were made (each walks the
    // model's shadow geometry).
    int shadowListBuilds = 0;
    // Set by construction and by baking the 2D pan and zoom: the model block is drawn only
    // while it is set.
    bool modelFlag = true;
    double horizonBlend = 0.5;
    bool blendHorizon = true;
};
