/*
 * Adapts which level-of-detail features a view draws so that its frame time follows a target.
 * BeginFrame and EndFrame bracket each frame with a stopwatch. BeginFrame first calls Adapt, which
 * compares the two frame times before the last with the target and drops or restores feature bits,
 * then sets the effective features to the enabled ones joined with those on the forced stack.
 * While the effective features equal 1, drops and restores move a degradation level, capped at
 * kMaxDegradation, instead. LODTimerCallback is a one-shot timer that, when it fires, asks the
 * view to redraw at full detail.
 */
#include "view/LevelOfDetailHelper.h"

#include "database/FaceStyle.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "view/ZphView.h"

LevelOfDetailHelper::LevelOfDetailHelper(CZphView* view, const IClock& clock)
    : m_view(view), m_clock(&clock), m_frameTimer(clock)
{
    Reset();
}

void LevelOfDetailHelper::ResetToFullDetail()
{
    // Negative times mean nothing has been measured yet; Adapt waits until the older stored time
    // is positive.
    m_lastFrameTime = m_previousFrameTime = m_frameTimeBefore = -1.0;
    m_enabledFeatures = m_effectiveFeatures = lod::kFullDetail;
    m_measuredFrames = 0;
    m_settled = false;
    m_degradation = 0;
    m_forced.clear();
}

void LevelOfDetailHelper::Reset()
{
    ResetToFullDetail();
    m_targetFrameTime = kTargetFrameTime;
    m_frameTimer = CStopwatch(*m_clock);
    m_measuring = false;
}

void LevelOfDetailHelper::BeginFrame()
{
    // A second BeginFrame without an EndFrame is ignored, so only the outer frame is timed.
    if (m_measuring)
        return;
    Adapt();
    m_effectiveFeatures = GetForcedFeatures() | m_enabledFeatures;
    m_frameTimer.Restart();
    m_measuring = true;
}

void LevelOfDetailHelper::EndFrame()
{
    if (!m_measuring)
        return;
    m_lastFrameTime = m_frameTimer.GetElapsed();
    m_measuring = false;
    // The first frame of a run only starts the count.
    if (m_measuredFrames > 0) {
        // The first frame is skipped, so before becomes positive only after the third frame ends,
        // and Adapt acts from the fourth BeginFrame.
        m_frameTimeBefore = m_previousFrameTime;
        m_previousFrameTime = m_lastFrameTime;
    }
    ++m_measuredFrames;
}

uint32_t LevelOfDetailHelper::PushFeatures(uint32_t mask)
{
    // Each push includes everything forced below it, so a pop brings back the set before it
    // exactly.
    m_forced.push_back(GetForcedFeatures() | mask);
    return m_forced.back();
}

uint32_t LevelOfDetailHelper::PopFeatures()
{
    // Popping an empty stack returns 0 and changes nothing.
    if (m_forced.empty())
        return 0;
    const uint32_t top = m_forced.back();
    m_forced.pop_back();
    return top;
}

uint32_t LevelOfDetailHelper::GetDegradationLevel() const
{
    // A degradation level is reported only while the effective features equal 1.
    return m_effectiveFeatures == 1 ? m_degradation : 0;
}

bool LevelOfDetailHelper::IsRelevant(uint32_t feature) const
{
    // Without a view or its rendering options, no feature counts as relevant.
    const CRenderingOptions* options = m_view ? m_view->GetRenderingOptions() : nullptr;
    if (!options)
        return false;
    const CShadowInfo* shadows = m_view->GetShadowInfo();
    switch (feature) {
        case lod::kTextures: return FaceStyle::ShowsTextures(options->GetRenderingMode(), options->GetTexturesShown());
        case lod::kDimensionsAndText: return true;
        case lod::kFog: return options->GetFogShown();
        case lod::kWatermarks: return options->GetWatermarksShown();
        case lod::kGroundShadows: return shadows && shadows->GetShadowsShown() && shadows->GetOnGround();
        case lod::kFaceShadows: return shadows && shadows->GetShadowsShown() && shadows->GetOnFaces();
        case lod::kEdgeEffects:
            return options->HasEdgeEffects(0xFFFFFFFFu) || options->GetEdgeColorMode() == 2;
        case lod::kSortedTransparency: return options->GetTransparencySort() != 0;
        default: return false;
    }
}

void LevelOfDetailHelper::Adapt()
{
    if (m_view && !m_view->IsDetailControlEnabled())
        return;
    const double target = m_targetFrameTime;
    const double before = m_frameTimeBefore;
    const double previous = m_previousFrameTime;
    if (!(before > 0))
        return;
    // With a target of 0.1 s: frames of 0.12 and 0.11 drop features; 0.08 and 0.09 restore one
    // unless settled; 0.12 then 0.08 settles; 0.08 then 0.12 drops one and settles. A time equal
    // to the target matches no case.
    if (before > target && previous > target) {
        DropFeature();
        // An expensive feature still on: react faster.
        if (m_enabledFeatures &
            (lod::kGroundShadows | lod::kFaceShadows | lod::kEdgeEffects | lod::kSortedTransparency))
            DropFeature();
        m_settled = false;
    } else if (before < target && previous < target && !m_settled) {
        RestoreFeature();
    } else if (before > target && previous < target) {
        m_settled = true;
    } else if (before < target && previous > target) {
        DropFeature();
        m_settled = true;
    }
}

void LevelOfDetailHelper::DropFeature()
{
    if (m_effectiveFeatures == 1) {
        if (m_degradation < kMaxDegradation)
            ++m_degradation;
        return;
    }
    // Walks from the highest bit down and clears enabled bits until it clears one the view would
    // show; cleared bits that were not shown stay cleared.
    for (uint32_t bit = lod::kSortedTransparency; bit >= lod::kTextures; bit >>= 1) {
        if (!(m_enabledFeatures & bit))
            continue;
        m_enabledFeatures &= ~bit;
        if (IsRelevant(bit))
            return;
    }
}

void LevelOfDetailHelper::RestoreFeature()
{
    if (m_effectiveFeatures == lod::kFullDetail)
        return;
    if (m_effectiveFeatures == 1 && m_degradation > 0) {
        --m_degradation;
        return;
    }
    // The mirror of DropFeature: sets bits from the lowest up until it sets one the view would
    // show.
    for (uint32_t bit = lod::kTextures; bit <= lod::kSortedTransparency; bit <<= 1) {
        if (m_enabledFeatures & bit)
            continue;
        m_enabledFeatures |= bit;
        if (IsRelevant(bit))
            return;
    }
}

void LODTimerCallback::Start(double seconds)
{
    m_running = true;
    // The seconds become whole milliseconds, truncated.
    StartTimer(static_cast<int>(seconds * 1000.0), false);
}

void LODTimerCallback::Stop()
{
    // Stops only a timer that this object started and that has not fired yet.
    if (!m_running)
        return;
    m_running = false;
    StopTimer();
}

void LODTimerCallback::OnTimer()
{
    // Cleared first, so a Stop after the timer fires does not call StopTimer.
    m_running = false;
    if (!m_view)
        return;
    m_view->SetRedrawFeatures(lod::kFullDetail);
    m_view->Invalidate(false);
}
