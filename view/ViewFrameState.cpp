// The frame state of a model view: the measured part of its frames (level of detail, frame
// times, the restore timer).

#include "view/ViewFrameState.h"

#include <algorithm>

#include "view/IFrameTools.h"

ViewFrameState::ViewFrameState(CZphView* view, const IClock& frameClock)
    : detailTimer(std::make_unique<LODTimerCallback>(view)),
      detail(std::make_unique<LevelOfDetailHelper>(view, frameClock))
{
}

ViewFrameState::~ViewFrameState()
{
    detailTimer->Stop();
}

void ViewFrameState::BeginDetailFrame(bool settingsChanged, IFrameTools* tools)
{
    detailTimer->Stop();
    if (settingsChanged)
        detail->ResetToFullDetail();
    // Features a dialog or the restore timer asked for come first; otherwise the active tool
    // keeps the ones it needs to be usable (nothing is forced without either).
    unsigned forced = redrawFeatures;
    if (forced == lod::kFullDetail)
        detail->ResetToFullDetail();
    if (forced == 0 && tools)
        tools->GetActiveToolFeatures(forced);
    detail->PushFeatures(forced);
    detail->BeginFrame();
}

void ViewFrameState::EndDetailFrame()
{
    detail->EndFrame();
    detail->PopFeatures();
    const double frameTime = detail->GetLastFrameTime();
    const bool fullDetail = detail->IsFullDetail();
    if (frameTime >= 0.0) {
        ++frameCount;
        totalFrameTime += frameTime;
        if (fullDetail)
            fullDetailFrameTime = frameTime;
    }
    if (detailControlEnabled && !fullDetail)
        detailTimer->Start(std::clamp(fullDetailFrameTime, 1.0, 5.0));
    redrawFeatures = 0;
}

double ViewFrameState::GetAverageFrameTime() const
{
    return frameCount > 0 ? totalFrameTime / frameCount : 0.0;
}

void ViewFrameState::ResetFrameTimes()
{
    frameCount = 0;
    totalFrameTime = 0.0;
    detail->Reset();
}
