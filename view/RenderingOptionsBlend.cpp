#include "view/RenderingOptionsBlend.h"

#include "database/UndoManager.h"
#include "settings/RenderingOptions.h"
#include "support/Color.h"

using orbisk::utils::CColor;

namespace {

CColor Mix(const CColor& from, const CColor& to, double x)
{
    CColor result;
    CColor::Lerp(result, to, from, x);
    return result;
}

double Mix(double from, double to, double x)
{
    return to * x + from * (1.0 - x);
}

}  // namespace

CRenderingOptionsBlend::CRenderingOptionsBlend(const CRenderingOptions& from, const CRenderingOptions& to)
{
    CSuspendUndo suspend;
    m_from = std::make_unique<CRenderingOptions>(from);
    m_to = std::make_unique<CRenderingOptions>(to);
}

CRenderingOptionsBlend::~CRenderingOptionsBlend()
{
    CSuspendUndo suspend;
    m_from.reset();
    m_to.reset();
}

void CRenderingOptionsBlend::Apply(double x, CRenderingOptions& target) const
{
    const CRenderingOptions& a = *m_from;
    const CRenderingOptions& b = *m_to;

    // A stored "no colour" stands for the system colour, which is what the view showed.
    target.SetBackgroundColor(Mix(a.GetBackgroundColor(), b.GetBackgroundColor(), x));
    target.SetFrontFaceColor(Mix(a.GetFrontFaceColor(), b.GetFrontFaceColor(), x));
    target.SetBackFaceColor(Mix(a.GetBackFaceColor(), b.GetBackFaceColor(), x));
    target.SetEdgeColor(Mix(a.GetEdgeColor(), b.GetEdgeColor(), x));
    target.SetInactiveSectionColor(Mix(a.GetInactiveSectionColor(), b.GetInactiveSectionColor(), x));
    target.SetSectionCutColor(Mix(a.GetSectionCutColor(), b.GetSectionCutColor(), x));
    target.SetActiveSectionColor(Mix(a.GetActiveSectionColor(), b.GetActiveSectionColor(), x));
    target.SetSectionPlaneFillColor(Mix(a.GetSectionPlaneFillColor(), b.GetSectionPlaneFillColor(), x));
    target.SetGuideColor(Mix(a.GetGuideColor(), b.GetGuideColor(), x));

    if (a.GetSkyShown() && b.GetSkyShown()) {
        target.SetSkyColor(Mix(a.GetSkyColor(), b.GetSkyColor(), x));
        if (a.GetStoredHorizonColor() != CColor() || b.GetStoredHorizonColor() != CColor())
            target.SetHorizonColor(Mix(a.GetHorizonColor(), b.GetHorizonColor(), x));
    }
    if (a.GetGroundShown() && b.GetGroundShown()) {
        target.SetGroundColor(Mix(a.GetGroundColor(), b.GetGroundColor(), x));
        target.SetGroundTransparency(
            static_cast<int32_t>(Mix(static_cast<double>(a.GetGroundTransparency()),
                                     static_cast<double>(b.GetGroundTransparency()), x)));
    }
    if (a.GetFogShown() && b.GetFogShown()) {
        target.SetFogStart(Mix(a.GetFogStart(), b.GetFogStart(), x));
        target.SetFogEnd(Mix(a.GetFogEnd(), b.GetFogEnd(), x));
        target.SetFogColor(Mix(a.GetFogColor(), b.GetFogColor(), x));
    }
    if (a.GetPhotoBehindShown() && b.GetPhotoBehindShown())
        target.SetPhotoBehindOpacity(Mix(a.GetPhotoBehindOpacity(), b.GetPhotoBehindOpacity(), x));
    if (a.GetPhotoInFrontShown() && b.GetPhotoInFrontShown())
        target.SetPhotoInFrontOpacity(Mix(a.GetPhotoInFrontOpacity(), b.GetPhotoInFrontOpacity(), x));
}
