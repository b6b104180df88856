/*
 * Reads and switches the x-ray and back-edge flags in the current model's rendering options, keeps
 * the two from being on together, and reports whether the face style shows faces. Every setter
 * refreshes the active document views. Without a current model the getters answer false (HasFaces
 * answers true) and the setters do nothing.
 */
#include "viewer/StyleEditorHelper.h"

#include "database/CurrentModel.h"
#include "database/FaceStyle.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "viewer/ViewerApp.h"

CRenderingOptions* CStyleEditorHelper::CurrentOptions()
{
    auto* model = GetCurrentZephyronModel();
    return model ? model->GetOptions() : nullptr;
}

bool CStyleEditorHelper::GetXRay() const
{
    const CRenderingOptions* options = CurrentOptions();
    return options && options->GetXRay();
}

bool CStyleEditorHelper::GetBackEdges() const
{
    const CRenderingOptions* options = CurrentOptions();
    return options && options->GetBackEdges();
}

bool CStyleEditorHelper::HasFaces() const
{
    const CRenderingOptions* options = CurrentOptions();
    return !options || FaceStyle::ShowsFaces(options->GetRenderingMode());
}

void CStyleEditorHelper::SetXRay(bool on)
{
    CRenderingOptions* options = CurrentOptions();
    if (!options)
        return;
    options->SetXRay(on);
    // Switching x-ray on turns back edges off; switching it off leaves back edges as they are.
    if (on && options->GetBackEdges())
        options->SetBackEdges(false);
    UpdateActiveDocumentViews();
}

void CStyleEditorHelper::SetBackEdges(bool on)
{
    CRenderingOptions* options = CurrentOptions();
    if (!options)
        return;
    options->SetBackEdges(on);
    if (on && options->GetXRay())
        options->SetXRay(false);
    UpdateActiveDocumentViews();
}
