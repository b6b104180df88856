/*
 * Finds the edges and faces that pass through a point, descending into nested instances.
 * FindAtPoint tests edges and faces directly and hands instances to FindInInstance, which recurses
 * with the point in the definition's coordinates. Each instance is pushed before its contents are
 * searched and popped when nothing inside matches, so a found path runs from the outermost
 * instance down to the entity.
 */
#include "components/PointSearch.h"

#include <memory>

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/EntityContainer.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Tolerance.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FacePointClassifier.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::kGeomTolerance;

namespace {

bool FindAtPoint(const CPoint3d& point, CEntity* entity, CInstancePath& path, int depth);

bool FindInInstance(const CPoint3d& point, CComponentInstance* instance, CInstancePath& path, int depth)
{
    CComponentDefinition* definition = instance->GetDefinition();
    // Recursion stops after kMaxNesting levels, and the search returns at the first hit inside the
    // definition.
    if (!definition || depth >= kMaxNesting)
        return false;
    path.PushBack(instance);
    // The point is in the parent's coordinates; the inverted instance transform carries it into
    // the definition's.
    CTransform3d inverse = instance->GetTransform();
    inverse.Invert();
    const CPoint3d local = inverse.MultiplyPoint(point);
    for (CDrawingElement* entity : definition->GetEntityList()) {
        if (entity && FindAtPoint(local, entity, path, depth + 1))
            return true;
    }
    path.PopBack();
    return false;
}

bool FindAtPoint(const CPoint3d& point, CEntity* entity, CInstancePath& path, int depth)
{
    if (auto* edge = As<CEdge>(entity)) {
        // An edge missing either vertex never matches.
        if (!edge->GetStart() || !edge->GetEnd() ||
            !orbisk::geometry::IsPointNearSegment(edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition(),
                                                  point, kGeomTolerance))
            return false;
    } else if (auto* face = As<CFace>(entity)) {
        if (!IsPointOnFace(point, face))
            return false;
    } else if (auto* instance = As<CComponentInstance>(entity)) {
        return FindInInstance(point, instance, path, depth);
    } else {
        return false;
    }
    path.PushBack(entity);
    return true;
}

}  // namespace

void FindEntitiesAtPoint(IEntityContainer& component, const CPoint3d& point, std::vector<CInstancePath>& paths)
{
    std::unique_ptr<IEntityIterator> entities(component.CreateIterator());
    if (entities)
        FindEntitiesAtPointIn(point, *entities, paths);
}

void FindEntitiesAtPointIn(const CPoint3d& point, IEntityIterator& entities, std::vector<CInstancePath>& paths)
{
    CEntity* entity = nullptr;
    while (entities.Next(entity)) {
        // Each top-level entity gets a fresh path, so at most one path per entity is appended.
        CInstancePath path;
        if (FindEntityAtPoint(point, entity, path))
            paths.push_back(path);
    }
}

bool FindEntityAtPoint(const CPoint3d& point, CEntity* entity, CInstancePath& path)
{
    return entity && FindAtPoint(point, entity, path, 0);
}

bool IsPointOnFace(const CPoint3d& point, const CFace* face)
{
    // The plane test comes first, and points off the plane never reach the classifier.
    // Classifications other than the three below give false.
    if (!face || !point.IsOnPlane(face->GetPlane()))
        return false;
    const int where = CFacePointClassifier(face).ClassifyPoint(point);
    return where == CFacePointClassifier::kInside || where == CFacePointClassifier::kOnEdge ||
           where == CFacePointClassifier::kOnVertex;
}
