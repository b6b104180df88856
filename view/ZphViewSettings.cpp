// What the model view's drawing asks of its settings: the model's rendering options, shadow
// settings and active style, the colours they give, and whether a frame draws edges, strokes,
// ground, view name, shadows, north and watermarks with them at the present level of detail.

#include <cmath>

#include "database/CurrentModel.h"
#include "database/FaceStyle.h"
#include "model/ZephyronModel.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewPage.h"
#include "settings/ZphCS.h"
#include "settings/ZphStyleManager.h"
#include "view/ZphView.h"

using orbisk::utils::CColor;

CRenderingOptions* CZphView::GetRenderingOptions()
{
    // Without a model this is null, and every check below that needs options then gives its off or
    // default answer.
    return m_model ? m_model->GetOptions() : nullptr;
}

CShadowInfo* CZphView::GetShadowInfo()
{
    return m_model ? m_model->GetShadowInfo() : nullptr;
}

CZphStyle* CZphView::GetActiveStyle()
{
    CZphStyleManager* styles = m_model ? m_model->GetStyleManager() : nullptr;
    return styles ? styles->GetActiveStyle() : nullptr;
}


void CZphView::GetEdgeColor(CColor& out)
{
    CRenderingOptions* options = GetRenderingOptions();
    // Without options, edges fall back to opaque black and the background to opaque white.
    out = options ? options->GetEdgeColor() : CColor(0, 0, 0, 255);
}

void CZphView::GetBackgroundColor(CColor& out)
{
    CRenderingOptions* options = GetRenderingOptions();
    out = options ? options->GetBackgroundColor() : CColor(255, 255, 255, 255);
}

void CZphView::GetAxisColor(CColor& out, int kind)
{
    CRenderingOptions* options = GetRenderingOptions();
    out = options ? options->GetAxisColor(kind) : CColor();
}

CColor& CZphView::GetColorByAxis(CColor& out, CPoint3d start, CPoint3d end)
{
    // Endpoints are converted to model space first, so the comparison with the drawing axes
    // ignores the view's transform.
    const CVector3d d = Unit(ToModel(end) - ToModel(start));
    if (CZphCS* axes = m_model ? m_model->GetDrawingAxes() : nullptr) {
        for (int axis = 0; axis < 3; ++axis) {
            const CVector3d a = axes->GetAxis(axis);
            // A cross product near zero means the segment is parallel to the axis in either sense.
            // The kind passed on is axis + 1, so X, Y and Z give 1, 2 and 3.
            if (d.Cross(a).LengthSquared() < 0.000001) {
                GetAxisColor(out, axis + 1);
                return out;
            }
        }
    }
    GetEdgeColor(out);
    return out;
}

void CZphView::GetClearColorValue(int& out)
{
    CColor color;
    GetBackgroundColor(color);
    out = static_cast<int>(color.GetPacked());
}

bool CZphView::DrawsEdges()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return false;
    // Edges are drawn when their display is on, or when profiles are on and the level of detail
    // allows edge effects.
    return options->GetEdgeDisplay() != 0 || (options->GetProfiles() && (GetFeatures() & lod::kEdgeEffects));
}

bool CZphView::DrawsStrokeEdges()
{
    CRenderingOptions* options = GetRenderingOptions();
    return options && options->GetEdgeKind() == 1 && (GetFeatures() & lod::kEdgeEffects);
}

bool CZphView::CanUseItemBuffer()
{
    // The item buffer is used only for stroke edges during a normal drawing pass.
    return DrawsStrokeEdges() && m_frame.drawingMode == DrawingMode::kNormal;
}

bool CZphView::DrawsGround()
{
    CRenderingOptions* options = GetRenderingOptions();
    return options && options->GetGroundShown();
}

bool CZphView::ShowsViewName()
{
    CRenderingOptions* options = GetRenderingOptions();
    return options && options->GetShowViewName();
}

bool CZphView::AreShadowsShown()
{
    CShadowInfo* shadows = GetShadowInfo();
    CRenderingOptions* options = GetRenderingOptions();
    // This needs the level of detail to allow ground or face shadows. ShadowsEnabled(true) skips
    // that condition.
    return shadows && options && shadows->AreShadowsShown() &&
           (GetFeatures() & (lod::kGroundShadows | lod::kFaceShadows)) &&
           FaceStyle::ShowsFaces(options->GetRenderingMode());
}

bool CZphView::ShadowsEnabled(bool force)
{
    CShadowInfo* shadows = GetShadowInfo();
    CRenderingOptions* options = GetRenderingOptions();
    if (!shadows || !options || !shadows->AreShadowsShown() ||
        !FaceStyle::ShowsFaces(options->GetRenderingMode()))
        return false;
    return force || (GetFeatures() & (lod::kGroundShadows | lod::kFaceShadows));
}

bool CZphView::IsNorthShown()
{
    CShadowInfo* shadows = GetShadowInfo();
    return shadows && shadows->GetNorthShown();
}

int CZphView::GetShadowFaceValue()
{
    CShadowInfo* shadows = GetShadowInfo();
    CRenderingOptions* options = GetRenderingOptions();
    if (!shadows || !shadows->AreShadowsShown() || !shadows->GetOnFaces())
        return 32;
    // 16 only when shadows fall on faces and neither x-ray nor transparency is on; every other
    // case gives 32.
    return options && (options->GetXRay() || options->GetTransparencyEnabled()) ? 32 : 16;
}

bool CZphView::ShowsWatermarks(bool background)
{
    CRenderingOptions* options = GetRenderingOptions();
    // The item buffer pass never shows watermarks. Background ones are also hidden under fog.
    if (m_frame.drawingMode == DrawingMode::kItemBuffer || !options || !options->GetWatermarksShown())
        return false;
    return !background || !options->GetFogShown();
}

bool CZphView::SceneAllowsWatermark(CWatermark*)
{
    // With no current model or page list, nothing restricts watermarks. Otherwise a selected view
    // page must be unrestricted, and any other page allows them.
    if (!GetCurrentModel() || !m_model || !m_model->GetPageList())
        return true;
    auto* scene = As<CViewPage>(m_model->GetPageList()->GetSelectedPage());
    return !scene || scene->IsUnrestricted();
}

bool CZphView::IsViewFromAbove()
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    // A perspective eye counts as above at z of 0.001 or more. A parallel camera counts as above
    // unless it looks upward.
    if (camera.IsPerspective())
        return camera.GetEye().z >= 0.001;
    return camera.GetDirection().z < 0.001;
}
