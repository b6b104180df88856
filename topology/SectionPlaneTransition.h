#pragma once
// Section-plane transitions: while a scene transition runs, the cut of every component whose
// active section plane the scene changes glides instead of jumping. A plane that stays active
// under another plane moves onto it (turning through the perpendicular that faces along the
// view when the two face opposite ways); a plane that the scene shows newly slides in from
// behind its component, so that it cuts nothing at first; a plane that the scene hides slides
// out behind its component and is deactivated at the end.
//
// The scene transition builds the list once when it starts, steps every transition with the
// same fraction each frame and finishes each exactly once. Making the scene's own planes active
// is not theirs: the scene's activation did that before the first step. Plane changes are not
// recorded for undo.

#include <memory>
#include <vector>

#include "geometry/Plane3d.h"
#include "geometry/Point3d.h"
#include "geometry/Vector3d.h"

class CDrawingElement;
class CEntity;
class CSectionPlane;
class IModelView;

class CSectionPlaneTransition {
public:
    using CPlane3d = orbisk::geometry::CPlane3d;
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;

    // Null when both planes are null or the same plane, or when a plane has no parent
    // component. The view's camera decides which way opposite planes turn. keepCutDisplay
    // false: while a disappearing plane moves, the model's section-cut display is flipped, and
    // flipped back at the end.
    static std::unique_ptr<CSectionPlaneTransition> Create(CSectionPlane* from, CSectionPlane* to,
                                                           IModelView* view, bool keepCutDisplay);

    // t from 0 (the start plane) to 1 (the end plane).
    void Step(double t);
    // The coming plane takes its end plane; a disappearing one gets its start plane back and is
    // no longer active.
    void Finish();

    CSectionPlane* GetFrom() const { return m_from; }
    CSectionPlane* GetTo() const { return m_to; }
    const CPlane3d& GetStartPlane() const { return m_startPlane; }
    const CPlane3d& GetEndPlane() const { return m_endPlane; }
    // Zero unless the two planes face opposite ways.
    const CVector3d& GetTurnAxis() const { return m_turnAxis; }
    // The plane at t.
    CPlane3d PlaneAt(double t) const;

private:
    CSectionPlaneTransition(CSectionPlane* from, CSectionPlane* to, bool keepCutDisplay)
        : m_from(from), m_to(to), m_keepCutDisplay(keepCutDisplay)
    {}
    void ToggleCutDisplay() const;

    CSectionPlane* m_from;
    CSectionPlane* m_to;
    CPlane3d m_startPlane;
    CPlane3d m_endPlane;
    CPoint3d m_startPoint;
    CPoint3d m_endPoint;
    CVector3d m_turnAxis;
    bool m_pendingActivation = true;
    bool m_keepCutDisplay;
};

using SectionPlaneTransitions = std::vector<std::unique_ptr<CSectionPlaneTransition>>;

// Pairs the active planes now (the model's CollectActiveSectionPlanes) with the scene's planes
// by component: a component in both lists moves its plane, one only in the first loses it, one
// only in the second gains one. An entry that is no section plane counts as a null one.
SectionPlaneTransitions BuildSectionPlaneTransitions(const std::vector<CDrawingElement*>& active,
                                                     const std::vector<CDrawingElement*>& scenePlanes,
                                                     IModelView* view, bool keepCutDisplay);

// Takes out of the list the first plane whose parent component is the given one; null when
// there is none.
CSectionPlane* TakeSectionPlaneOfComponent(std::vector<CSectionPlane*>& planes, const CEntity* component);
