/*
 * Moves a chosen set of entities, and everything that depends on them, by one transformation.
 * Collect gathers the dependents once and gives each annotation (a dimension or a text) a role:
 * given whole, given partly, or reached only as a dependent. Apply transforms every collected
 * entity that has no role and lets vertices reshape their curves. It then asks each annotation to
 * follow with its role, and finally refreshes the active component definition. Collect runs inside
 * Apply only when the collected set is empty, so later calls reuse what it found.
 */
#include "components/TransformController.h"

#include <unordered_set>

#include "components/ComponentDefinition.h"
#include "components/Dimension.h"
#include "components/Text.h"
#include "database/CurrentModel.h"
#include "database/DrawingElement.h"
#include "database/Entity.h"
#include "database/IEditingContext.h"
#include "database/IModelContext.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;

CTransformController::CTransformController(const std::vector<CEntity*>& entities)
{
    SetEntities(entities);
}

void CTransformController::SetEntities(const std::vector<CEntity*>& entities)
{
    // Replacing the chosen set leaves m_collected and m_roles as they are; Apply collects again
    // only while m_collected is empty.
    m_entities = CEntitySet();
    m_entities.InsertVector(entities);
}

bool CTransformController::IsAnnotation(const CEntity* entity)
{
    if (!entity)
        return false;
    switch (entity->GetEntityType()) {
        case kEntityDimension:
        case kEntityDimensionLinear:
        case kEntityDimensionRadial:
        case kEntityText: return true;
        default: return false;
    }
}

int32_t CTransformController::GetRole(const CEntity* entity) const
{
    const auto found = m_roles.find(entity);
    // Any entity without a role, including every entity that is not an annotation, reads as 0.
    return found == m_roles.end() ? 0 : found->second;
}

void CTransformController::Collect()
{
    m_collected = CEntitySet();
    // Each non-null chosen entity adds itself and its dependents to one shared set, so an entity
    // reached twice is held once.
    for (CEntity* entity : m_entities.GetMembers()) {
        if (entity)
            entity->CollectWithDependents(m_collected);
    }
    for (CEntity* entity : m_entities.GetMembers()) {
        // A chosen annotation that ended up in the collected set is given whole; one that did not
        // is given partly.
        if (IsAnnotation(entity))
            m_roles[entity] = m_collected.Contains(entity) ? kRoleGivenWhole : kRoleGivenPartly;
    }
    for (CEntity* entity : m_collected.GetMembers()) {
        // Annotations that only dependents brought in get kRoleDependent; chosen ones keep the
        // role set above.
        if (IsAnnotation(entity) && !m_roles.contains(entity))
            m_roles[entity] = kRoleDependent;
    }
}

void CTransformController::Apply(const CTransform3d& transform)
{
    // Texts without a leader then follow a default-constructed CTransform3d.
    Apply(transform, CTransform3d(), nullptr);
}

void CTransformController::Apply(const CTransform3d& transform, IModelView* view)
{
    Apply(transform, CTransform3d(), view);
}

void CTransformController::TransformVertex(CEntity* entity, const CTransform3d& transform)
{
    auto* vertex = As<CVertex>(entity);
    if (!vertex) {
        entity->Transform(transform);
        return;
    }
    CPoint3d oldPosition = vertex->GetPosition();
    const CPoint3d newPosition = transform.MultiplyPoint(oldPosition);
    // A curve reached through several edges at this vertex is told to move only once.
    std::unordered_set<const CCurve*> told;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        CEdge* edge = vertex->GetEdge(i);
        CCurve* curve = edge ? edge->GetCurve() : nullptr;
        // Collected edges are skipped because Apply transforms them as entities of their own.
        if (!curve || m_collected.Contains(edge) || told.contains(curve))
            continue;
        told.insert(curve);
        // The curve moves the vertex as it reshapes itself.
        curve->MoveEnd(vertex, oldPosition, newPosition);
    }
    // With no curve left to carry it, the vertex moves by itself.
    if (told.empty())
        vertex->Transform(transform);
}

void CTransformController::Apply(const CTransform3d& transform, const CTransform3d& textTransform,
                                 IModelView* view)
{
    if (m_collected.IsEmpty())
        Collect();
    // Transforming may add to the set (a curve's new edges): walk a copy.
    std::vector<CEntity*> collected;
    m_collected.ToVector(collected);
    for (CEntity* entity : collected) {
        // Annotations are skipped here and follow afterwards, once the geometry they hang on has
        // moved.
        if (!entity || m_roles.contains(entity))
            continue;
        if (entity->GetEntityType() == kEntityVertex)
            TransformVertex(entity, transform);
        else
            entity->Transform(transform);
        // Each moved drawing element refreshes its dependents straight away, before the next
        // entity moves.
        if (entity->IsDrawingElement())
            static_cast<CDrawingElement*>(entity)->UpdateDependents();
    }
    for (const auto& [entity, role] : m_roles)
        FollowTransform(const_cast<CEntity*>(entity), role, transform, textTransform, view);
    // Last, if the current model is an editing context with an active component definition, that
    // definition refreshes its dependents.
    auto* model = dynamic_cast<IEditingContext*>(GetCurrentModel());
    if (auto* active = As<CComponentDefinition>(model ? model->GetActiveComponent() : nullptr))
        active->UpdateDependents();
}

void CTransformController::FollowTransform(CEntity* annotation, int32_t role, const CTransform3d& transform,
                                           const CTransform3d& textTransform, IModelView* view)
{
    if (auto* dimension = As<CDimension>(annotation)) {
        // A dimension always gets mode 0 together with its role.
        dimension->TransformWithMode(transform, 0, role);
        return;
    }
    if (auto* text = As<CText>(annotation))
        text->TransformText(text->HasLeader() ? transform : textTransform, role, view);
}
