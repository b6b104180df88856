/*
 * Looks up the current model's rendering options and shadow settings fresh on each call, and asks
 * the panel host to redraw the document views. The getters return null when there is no current
 * model, and the redraw helpers do nothing without a panel host.
 */
#include "ui/CurrentSettings.h"

#include "database/CurrentModel.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "ui/PanelHost.h"
#include "view/ZphView.h"

namespace CurrentSettings {

namespace {

// Every feature of the frame: a change of the sun changes what the drawing may have left out.
constexpr unsigned kAllRedrawFeatures = 97;

}  // namespace

CZephyronModel* GetModel()
{
    return GetCurrentZephyronModel();
}

CRenderingOptions* GetRenderingOptions()
{
    CZephyronModel* model = GetModel();
    return model ? model->GetOptions() : nullptr;
}

CShadowInfo* GetShadowInfo()
{
    CZephyronModel* model = GetModel();
    return model ? model->GetShadowInfo() : nullptr;
}

void UpdateViews()
{
    if (IPanelHost* host = GetPanelHost())
        host->UpdateDocumentViews();
}

// The full feature set goes to the active model view before the update, so that redraw includes
// it. Without an active view, only the plain update happens.
void RedrawAllFeatures()
{
    IPanelHost* host = GetPanelHost();
    if (!host)
        return;
    if (CZphView* view = host->GetActiveModelView())
        view->SetRedrawFeatures(kAllRedrawFeatures);
    host->UpdateDocumentViews();
}

// The time is stored even when nothing shows it. The redraw happens only when shadows are shown or
// the sun shades, because otherwise a new time changes nothing on screen.
void ApplyShadowTime(CUtcTime time)
{
    CShadowInfo* info = GetShadowInfo();
    if (!info)
        return;
    if (info->GetShadowTime() != time)
        info->SetShadowTime(time);
    if (info->AreShadowsShown() || info->GetUseSunForShading())
        RedrawAllFeatures();
}

}  // namespace CurrentSettings
