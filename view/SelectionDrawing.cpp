// The selection drawn on its own, over what the frame has drawn: used when the model is hidden
// behind a background photo in front and the selection must stay visible through it. Inside a
// component being edited, the selection is drawn once in every placement of that component.
// Also the switch of hidden geometry, which takes hidden elements out of the selection.

#include <GL/gl.h>

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/FaceStyle.h"
#include "database/SelectionSet.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"
#include "view/ZphView.h"

namespace {

CSectionPlane* ActivePlaneOf(const CComponent* component)
{
    return component ? As<CSectionPlane>(component->GetActiveSectionPlane()) : nullptr;
}

void DrawSelectedEdge(CZphView& view, CEdge& edge, CRenderingOptions& options)
{
    if (!edge.GetStart() || !edge.GetEnd())
        return;
    const orbisk::geometry::CPoint3d start = edge.GetStart()->GetPosition();
    const orbisk::geometry::CPoint3d end = edge.GetEnd()->GetPosition();
    view.SetColor(options.GetSelectedColor());
    if (options.GetBackEdges() && options.DrawsPlainEdgesWithFaces()) {
        // The parts hidden behind faces show dashed through them.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        edge.DrawPlainLine(start, end, 1.0, &view, CEdge::kHiddenLine, false);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        view.SetColor(options.GetSelectedColor());
    }
    edge.DrawPlainLine(start, end, 2.0, &view, CEdge::kSolidLine, true);
}

void DrawSelectionForPath(CZphView& view, CZephyronModel& model, const std::vector<CComponentInstance*>& path)
{
    CRenderingOptions* options = view.GetRenderingOptions();
    if (!options)
        return;
    // Outermost first, so that each placement lands inside the one that holds it.
    std::vector<bool> planePushed;
    for (CComponentInstance* instance : path) {
        CSectionPlane* plane = ActivePlaneOf(instance->GetDefinition());
        if (plane)
            view.PushSectionPlane(plane, true);
        planePushed.push_back(plane != nullptr);
        view.PushInstance(instance);
        view.PushTransform(instance->GetTransform(), true);
    }

    for (CEntity* entity : model.GetSelection().GetMembers()) {
        auto* element = As<CDrawingElement>(entity);
        if (!element || !element->IsSelected())
            continue;
        switch (element->GetEntityType()) {
        case kEntityComponentInstance:
        case kEntityGroup:
        case kEntityImage: {
            // Instances show as their wireframe in the selection colour.
            orbisk::utils::CNotificationSuspender quiet;
            const int32_t mode = options->GetRenderingMode();
            const int32_t edges = options->GetEdgeDisplay();
            options->SetRenderingMode(FaceStyle::kWireframe);
            element->Draw(&view);
            options->SetRenderingMode(mode);
            options->SetEdgeDisplay(edges);
            break;
        }
        case kEntityEdge:
            DrawSelectedEdge(view, static_cast<CEdge&>(*element), *options);
            break;
        case kEntityFace: {
            auto& face = static_cast<CFace&>(*element);
            if (face.GetFlags() & CDrawingElement::kHidden)
                face.Draw(&view);
            face.DrawSelectionHighlight(&view);
            break;
        }
        default:
            view.SetColor(options->GetSelectedColor());
            element->Draw(&view);
            break;
        }
    }
    view.EndPrimitive();

    for (size_t i = path.size(); i-- > 0;) {
        view.PopTransform(true);
        view.PopInstance();
        if (planePushed[i])
            view.PopSectionPlane(true);
    }
    view.SetColor(orbisk::utils::CColor(0, 0, 0, 255));
    view.SetLineWidth(1.0);
}

// Every placement of the definition, walking up through the definitions that hold it; the path
// runs from the outermost placement in.
void DrawSelectionInPlacements(CZphView& view, CZephyronModel& model, const CComponentDefinition& definition,
                               std::vector<CComponentInstance*>& path)
{
    for (CComponentInstance* instance : definition.GetInstances()) {
        path.insert(path.begin(), instance);
        if (auto* parent = As<CComponentDefinition>(instance->GetParent()))
            DrawSelectionInPlacements(view, model, *parent, path);
        else
            DrawSelectionForPath(view, model, path);
        path.erase(path.begin());
    }
}

}  // namespace

void CZphView::DrawSelection()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (m_frame.drawingMode == DrawingMode::kItemBuffer || !m_model || !options || m_model->GetSelection().IsEmpty())
        return;
    glDepthFunc(GL_LEQUAL);
    // What hangs on the placements of the component being edited (openings, glued labels) may
    // still show the component as it was before the edit.
    auto* edited = As<CComponentInstance>(m_model->GetActiveInstance());
    CComponentDefinition* editedDefinition = edited ? edited->GetDefinition() : nullptr;
    if (editedDefinition)
        editedDefinition->UpdateDependents();
    CComponent* root = m_model->GetRoot();
    CSectionPlane* rootPlane = root && (options->GetSectionDisplay() & 2)
                                   ? As<CSectionPlane>(root->GetActiveSectionPlane())
                                   : nullptr;
    if (rootPlane)
        PushSectionPlane(rootPlane, true);

    std::vector<CComponentInstance*> path;
    if (editedDefinition)
        DrawSelectionInPlacements(*this, *m_model, *editedDefinition, path);
    else
        DrawSelectionForPath(*this, *m_model, path);

    if (rootPlane)
        PopSectionPlane(true);
    glDepthFunc(GL_LESS);
}

void CZphView::ToggleHiddenGeometry(bool show)
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options || !m_model)
        return;
    options->SetShowHiddenGeometry(show);
    for (CDrawingElement* element : m_model->GetActiveSectionPlanes())
        if (CSectionPlane* plane = As<CSectionPlane>(element))
            plane->ClearSlice();
    if (!show) {
        std::vector<CEntity*> hidden;
        for (CEntity* entity : m_model->GetSelection().GetMembers())
            if (auto* element = As<CDrawingElement>(entity);
                element && (element->GetFlags() & CDrawingElement::kHidden))
                hidden.push_back(entity);
        for (CEntity* entity : hidden)
            m_model->GetSelection().Remove(entity, true);
    }
    Invalidate(false);
}
