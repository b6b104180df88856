/*
 * Animates a change of section planes between two scene states, one plane per transition, moving
 * it from a start plane to an end plane as a parameter t runs from 0 to 1.
 * BuildSectionPlaneTransitions pairs the planes active now with the planes of the new scene by
 * their parent component. In a pair, the incoming plane turns from the outgoing plane's placement
 * into its own. A lone outgoing plane slides back behind its component, and a lone incoming plane
 * slides in from there. Step sets each intermediate plane and Finish sets the final state, both
 * with undo suspended; an outgoing plane is made active again while it slides out and stops being
 * active at the end.
 */
#include "topology/SectionPlaneTransition.h"

#include <algorithm>

#include "database/CurrentModel.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/ISectionPlaneDisplayOptions.h"
#include "database/ISectionPlaneHolder.h"
#include "database/UndoManager.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "topology/SectionPlane.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

struct ComponentExtent {
    CPoint3d centre;
    // Half the diagonal.
    double radius = 0.0;
};

// The bounds of the plane's component; a component without bounds is taken as the origin.
ComponentExtent ExtentOf(const CSectionPlane* plane)
{
    const CEntity* parent = plane->GetParentComponent();
    CBoundingBox3d bounds;
    if (parent && parent->IsDrawingElement())
        bounds = static_cast<const CDrawingElement*>(parent)->GetBounds();
    if (bounds.IsEmpty())
        return {};
    // Centre and half the diagonal give a sphere that holds the whole box, so a plane a radius
    // behind the centre clears every corner.
    return {bounds.GetCenter(), bounds.GetDiagonal() / 2.0};
}

// The plane with the given normal that lies behind everything of the component, cutting nothing.
CPlane3d PlaneBehind(const CSectionPlane* plane)
{
    const ComponentExtent extent = ExtentOf(plane);
    const CUnitVector3d normal(plane->GetPlane().GetNormal());
    // The point lies a radius from the centre against the normal, and the kept side is the
    // normal's side, so the whole sphere is kept; an empty extent gives a plane through the
    // origin.
    return CPlane3d(CPoint3d(extent.centre, -extent.radius, normal), normal);
}

CPoint3d Lerp(const CPoint3d& a, const CPoint3d& b, double t)
{
    return a + t * (b - a);
}

}  // namespace

std::unique_ptr<CSectionPlaneTransition> CSectionPlaneTransition::Create(CSectionPlane* from,
                                                                         CSectionPlane* to, IModelView* view,
                                                                         bool keepCutDisplay)
{
    // With no plane at either end, or with a plane moving onto itself, there is nothing to
    // animate.
    if ((!from && !to) || from == to)
        return nullptr;
    // A plane without a component has no extent and no holder to make it active.
    if ((from && !from->GetParentComponent()) || (to && !to->GetParentComponent()))
        return nullptr;
    std::unique_ptr<CSectionPlaneTransition> transition(
        new CSectionPlaneTransition(from, to, keepCutDisplay));
    CSectionPlaneTransition& t = *transition;
    if (from && to) {
        t.m_startPlane = from->GetPlane();
        t.m_endPlane = to->GetPlane();
        // Each end is anchored at its component's centre projected onto that plane, and the anchor
        // then moves in a straight line between the two.
        t.m_startPoint = t.m_startPlane.ProjectPoint(ExtentOf(from).centre);
        t.m_endPoint = t.m_endPlane.ProjectPoint(ExtentOf(to).centre);
        const CUnitVector3d nA(t.m_startPlane.GetNormal());
        const CUnitVector3d nB(t.m_endPlane.GetNormal());
        // A straight blend of opposite normals passes through zero at t = 0.5, so these get a turn
        // axis instead, but only when a view provides a camera.
        const bool opposite = nA.IsParallelTo(nB) && !CVector3d(nA).IsEqual(nB, kGeomTolerance);
        const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
        if (opposite && definition) {
            // Half a turn about an axis across the normal: the plane passes through the
            // perpendicular that faces along the view.
            const CCamera& camera = definition->GetCamera();
            const CVector3d viewing = camera.GetDirection();
            const CVector3d up = camera.GetUp();
            CVector3d p = nA.Cross(up);
            // The cross product is zero when the normal is parallel to up; crossing with up ×
            // viewing then gives another direction across the normal.
            if (p.Length() == 0.0)
                p = nA.Cross(up.Cross(viewing));
            // A unit axis, so that the perpendicular the normal turns through is a unit vector too.
            t.m_turnAxis = CUnitVector3d(p.Cross(nA));
            // After the reversal, the midway normal turnAxis × nA points along the viewing
            // direction rather than against it.
            if (t.m_turnAxis.Cross(nA).Dot(viewing) < 0.0)
                t.m_turnAxis.Reverse();
        }
    } else if (from) {
        t.m_startPlane = from->GetPlane();
        // Sliding out: the plane ends behind the component, where it cuts nothing.
        t.m_endPlane = PlaneBehind(from);
        const CPoint3d centre = ExtentOf(from).centre;
        t.m_startPoint = t.m_startPlane.ProjectPoint(centre);
        // Both anchors project the same centre, so the plane moves straight along its normal.
        t.m_endPoint = t.m_endPlane.ProjectPoint(centre);
    } else {
        t.m_endPlane = to->GetPlane();
        // Sliding in: the plane starts behind the component and moves forward to its own place.
        t.m_startPlane = PlaneBehind(to);
        const CPoint3d centre = ExtentOf(to).centre;
        t.m_startPoint = t.m_startPlane.ProjectPoint(centre);
        t.m_endPoint = t.m_endPlane.ProjectPoint(centre);
    }
    return transition;
}

CPlane3d CSectionPlaneTransition::PlaneAt(double t) const
{
    const CVector3d nA = m_startPlane.GetNormal();
    const CVector3d nB = m_endPlane.GetNormal();
    CUnitVector3d normal;
    if (!m_turnAxis.IsNonZero()) {
        // A normalised blend: nA = (1,0,0) and nB = (0,1,0) at t = 0.5 give (0.5,0.5,0), scaled to
        // unit length, which is 45 degrees from each.
        normal = CUnitVector3d(nA + t * (nB - nA));
    } else {
        const CVector3d m = m_turnAxis.Cross(nA);
        normal =
            t <= 0.5 ? CUnitVector3d(nA + 2.0 * t * (m - nA)) : CUnitVector3d(m + 2.0 * (t - 0.5) * (nB - m));
    }
    return CPlane3d(Lerp(m_startPoint, m_endPoint, t), normal);
}

void CSectionPlaneTransition::Step(double t)
{
    const CPlane3d plane = PlaneAt(t);
    // With undo suspended, the intermediate planes leave no undo steps behind.
    CSuspendUndo suspend;
    if (m_to) {
        m_to->SetPlane(plane);
        return;
    }
    // The scene's activation has already taken the disappearing plane away; it stays active
    // while it slides out.
    if (m_pendingActivation) {
        // This happens only on the first step while the activation is pending; later steps just
        // move the plane.
        if (ISectionPlaneHolder* component = AsSectionPlaneHolder(m_from->GetParentComponent()))
            component->SetActiveSectionPlane(m_from);
        m_pendingActivation = false;
        // The cut display flips once together with the reactivation, and Finish flips it back.
        if (!m_keepCutDisplay)
            ToggleCutDisplay();
    }
    m_from->SetPlane(plane);
}

void CSectionPlaneTransition::Finish()
{
    CSuspendUndo suspend;
    if (m_to) {
        m_to->SetPlane(m_endPlane);
        return;
    }
    // The outgoing plane gets its own placement back; only its activation ends.
    m_from->SetPlane(m_startPlane);
    ISectionPlaneHolder* component = AsSectionPlaneHolder(m_from->GetParentComponent());
    // If another plane was made active in the meantime, it is left alone.
    if (component && component->GetActiveSectionPlane() == m_from)
        component->SetActiveSectionPlane(nullptr);
    // Flipped back only when a step flipped it: a transition ended before its first step
    // leaves the display as it found it.
    if (!m_keepCutDisplay && !m_pendingActivation)
        ToggleCutDisplay();
}

void CSectionPlaneTransition::ToggleCutDisplay() const
{
    IModelContext* model = m_from->GetModel();
    // A plane not attached to a model falls back to the current model.
    if (!model)
        model = GetCurrentModel();
    if (CRenderingOptions* options = RenderingOptionsOf(model ? model->GetRenderingOptions() : nullptr))
        options->ToggleSectionDisplay(ISectionPlaneDisplayOptions::kCutsShown);
}

CSectionPlane* TakeSectionPlaneOfComponent(std::vector<CSectionPlane*>& planes, const CEntity* component)
{
    // The first match in list order wins, and null entries never match.
    const auto found = std::find_if(planes.begin(), planes.end(), [component](const CSectionPlane* plane) {
        return plane && plane->GetParentComponent() == component;
    });
    if (found == planes.end())
        return nullptr;
    CSectionPlane* plane = *found;
    // Removing the match keeps a plane from pairing twice.
    planes.erase(found);
    return plane;
}

SectionPlaneTransitions BuildSectionPlaneTransitions(const std::vector<CDrawingElement*>& activeNow,
                                                     const std::vector<CDrawingElement*>& inScene,
                                                     IModelView* view, bool keepCutDisplay)
{
    // Both lists are consumed as the planes pair up.
    const auto planesOf = [](const std::vector<CDrawingElement*>& elements) {
        std::vector<CSectionPlane*> planes;
        for (CDrawingElement* element : elements)
            planes.push_back(As<CSectionPlane>(element));
        return planes;
    };
    std::vector<CSectionPlane*> active = planesOf(activeNow);
    std::vector<CSectionPlane*> scenePlanes = planesOf(inScene);
    SectionPlaneTransitions transitions;
    auto add = [&](CSectionPlane* from, CSectionPlane* to) {
        if (auto transition = CSectionPlaneTransition::Create(from, to, view, keepCutDisplay))
            transitions.push_back(std::move(transition));
    };
    // Each active plane pairs with a scene plane of the same component, or slides out alone; a
    // plane that is both active and in the scene gets no transition, since Create refuses from ==
    // to.
    while (!active.empty()) {
        CSectionPlane* from = active.back();
        active.pop_back();
        CSectionPlane* to =
            from ? TakeSectionPlaneOfComponent(scenePlanes, from->GetParentComponent()) : nullptr;
        add(from, to);
    }
    // The first loop has emptied the active list, so every scene plane left here had no active
    // partner and slides in.
    while (!scenePlanes.empty()) {
        CSectionPlane* to = scenePlanes.back();
        scenePlanes.pop_back();
        CSectionPlane* from = to ? TakeSectionPlaneOfComponent(active, to->GetParentComponent()) : nullptr;
        add(from, to);
    }
    return transitions;
}
