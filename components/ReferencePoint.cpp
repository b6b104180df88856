/*
 * Resolves an annotation's anchor point against model geometry and keeps that anchor valid as the
 * model changes. A reference point stores a kind, three parameters, up to two anchor entities and
 * one instance path per anchor. GetPosition rebuilds the position from the current geometry, maps
 * it through the first path's transform and caches it. Event handlers and Verify re-anchor the
 * point or detach it from the cached position, adding and removing back references around every
 * anchor change. Read and Write store one versioned record, and ConvertLegacyRecord turns older
 * records into the current parameter layout after reading.
 */
#include "components/ReferencePoint.h"

#include "components/ComponentInstance.h"
#include "components/Image.h"

#include <algorithm>
#include <cmath>

#include "database/ArchiveReading.h"
#include "database/BackReferenceIndex.h"
#include "database/CurrentModel.h"
#include "database/DrawingElement.h"
#include "database/EntitySet.h"
#include "database/IComponentInstance.h"
#include "database/IModelContext.h"
#include "geometry/Ray3d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "platform/mfc/MapPtrToPtr.h"
#include "topology/ArcCurve.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FacePointClassifier.h"
#include "topology/LineProvider.h"
#include "topology/Loop.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

using orbisk::geometry::kGeomTolerance;

// Loop 0 is used as the outer loop; a null is returned for an entity that is not a face.
const CLoop* GetOuterLoop(const CEntity* face)
{
    const CFace* asFace = As<CFace>(face);
    return asFace ? asFace->GetLoop(0) : nullptr;
}

// The classifier's inside: not on the boundary, not in a hole.
bool IsInsideFace(const CEntity* face, const CPoint3d& point)
{
    const auto* asFace = As<CFace>(face);
    // Points on the boundary are not inside, so a face that only touches a point is never chosen
    // for it.
    return asFace && CFacePointClassifier(asFace).ClassifyPoint(point) == CFacePointClassifier::kInside;
}

// The face frame's x axis has the length of the outer loop's first edge, and the frame made from
// its columns still claims to be orthonormal: its inverse must be computed in full.
CTransform3d InverseFaceFrame(const CEntity* face)
{
    CTransform3d frame = GetFaceFrame(face);
    // Taking the flag from the actual columns keeps Inverse from treating a scaled frame as a pure
    // rotation.
    frame.orthonormal = frame.IsOrthonormal();
    return frame.Inverse();
}

CPoint3d PointOf(const double (&parameters)[3])
{
    return {parameters[0], parameters[1], parameters[2]};
}

// The parameters hold a point for free and section-plane kinds, (u, v, 0) for faces and images,
// and t in slot 0 for edges and guide lines.
void SetParameters(double (&parameters)[3], const CPoint3d& point)
{
    parameters[0] = point.x;
    parameters[1] = point.y;
    parameters[2] = point.z;
}

void ReadPath(CArchive& ar, CReferencePoint::Path& path)
{
    // The count is checked against the bytes left, at least kMinObjectReferenceBytes per entry, so
    // a corrupt count fails before any entry is read.
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    // Clearing first makes a read into a used path replace it rather than extend it.
    path.Clear();
    for (int32_t i = 0; i < count; ++i) {
        // Instances are listed by their components, which may come later in the file.
        auto* instance = ReadUnownedReference<CComponentInstance>(ar);
        // An empty entry aborts the whole read, so a path that reads successfully holds no nulls.
        if (!instance)
            AfxThrowArchiveException(CArchiveException::badClass);
        path.PushBack(instance);
    }
}

void WritePath(CArchive& ar, const CReferencePoint::Path& path)
{
    // The int32 count matches what ReadPath expects; each entry goes through CArchive's CObject*
    // operator, which writes an object once and only a reference to it after that.
    ar << static_cast<int32_t>(path.GetSize());
    for (CEntity* instance : path.GetEntries())
        ar << static_cast<CObject*>(instance);
}

// The path without its first instance, or with the instance in front.
CReferencePoint::Path WithoutFirst(const CReferencePoint::Path& path)
{
    CReferencePoint::Path rest;
    // Starting at 1 makes an empty or one-entry path yield an empty path.
    for (int i = 1; i < path.GetSize(); ++i)
        rest.PushBack(path.GetAt(i));
    return rest;
}

CReferencePoint::Path WithFirst(CEntity* instance, const CReferencePoint::Path& path)
{
    CReferencePoint::Path longer;
    longer.PushBack(instance);
    longer.Append(path);
    return longer;
}

// Every occurrence of one instance replaced by another (or removed, for null).
CReferencePoint::Path WithReplaced(const CReferencePoint::Path& path, const CEntity* old,
                                   CEntity* replacement)
{
    // For example, path [A, B, A] with old A gives [B] for a null replacement and [C, B, C] for
    // replacement C.
    CReferencePoint::Path changed;
    for (CEntity* entry : path.GetEntries()) {
        if (entry != old)
            changed.PushBack(entry);
        else if (replacement)
            changed.PushBack(replacement);
    }
    return changed;
}

// The order is entity, entity 2, then the entries of each path; an instance in both paths is
// visited once per occurrence.
void ForEachAnchor(const CReferencePoint& point, const auto& visit)
{
    if (CEntity* entity = point.GetEntity())
        visit(entity);
    if (CDrawingElement* entity2 = point.GetEntity2())
        visit(entity2);
    for (CEntity* instance : point.GetPath().GetEntries())
        if (instance)
            visit(instance);
    for (CEntity* instance : point.GetPath2().GetEntries())
        if (instance)
            visit(instance);
}

// The outermost element of an anchor chain is in the set; an anchor without entity counts.
bool IsChainWithin(const CEntitySet& set, const CEntity* entity, const CReferencePoint::Path& path)
{
    // A non-empty path decides by its outermost instance alone, because the entity lies inside it:
    // path [G] with entity E counts as within {G} even though E is not in the set.
    if (!path.IsEmpty())
        return set.Contains(path.GetFirst());
    // No entity and no path, as for a free point, counts as within any set.
    return !entity || set.Contains(entity);
}

// The chain runs outermost instance first and ends with the entity. Without includeFirst, index 0
// is skipped: for path [G, H] and entity E only H and E are inserted; for an empty path the entity
// itself is skipped.
void CollectPathChain(CEntitySet& set, CEntity* entity, const CReferencePoint::Path& path, bool includeFirst)
{
    std::vector<CEntity*> chain(path.GetEntries());
    if (entity)
        chain.push_back(entity);
    for (size_t i = includeFirst ? 0 : 1; i < chain.size(); ++i)
        if (chain[i])
            set.Insert(chain[i]);
}

}  // namespace

bool GetPlaneOfEntity(const CEntity* entity, CPlane3d& plane)
{
    if (const CFace* face = As<CFace>(entity)) {
        // On a false return the plane is left as the caller passed it.
        plane = face->GetPlane();
        return true;
    }
    if (const auto* section = As<CSectionPlane>(entity)) {
        plane = section->GetPlane();
        return true;
    }
    return false;
}

bool IntersectAnchors(const CEntity* a, const CTransform3d& ta, const CEntity* b, const CTransform3d& tb,
                      CPoint3d& out)
{
    // A missing anchor, as on a point that has detached, gives no crossing.
    if (!a || !b)
        return false;
    CRay3d rayA;
    CRay3d rayB;
    const bool lineA = GetLineOf(a, rayA);
    const bool lineB = GetLineOf(b, rayB);
    // Both lines are moved into the referrer's coordinates before comparing. Lines that miss each
    // other by more than kGeomTolerance give no crossing.
    if (lineA && lineB) {
        rayA.Transform(ta);
        rayB.Transform(tb);
        CPoint3d p;
        CPoint3d q;
        if (!rayA.ClosestPoints(rayB, p, q) || p.DistanceTo(q) > kGeomTolerance)
            return false;
        // The weighted sum 0.5·p + 0.5·q is the midpoint of the two closest points.
        out = CPoint3d(0.5, p, 0.5, q);
        return true;
    }
    // Two planes would meet in a line, not a point, so only a line with a plane is handled past
    // here.
    if (!lineA && !lineB)
        return false;
    const CEntity* other = lineA ? b : a;
    CRay3d ray = lineA ? rayA : rayB;
    ray.Transform(lineA ? ta : tb);
    CPlane3d plane;
    if (!GetPlaneOfEntity(other, plane))
        return false;
    (lineA ? tb : ta).TransformPlane(plane);
    return ray.Intersect(plane, out);
}

bool CBoundsProc::Visit(const CPoint3d& point)
{
    // The transformation comes first and z is then dropped. With the inverse face frame, z is
    // about zero for points on the face.
    const CPoint3d p = m_transform->MultiplyPoint(point);
    m_box->Add(CPoint2d(p.x, p.y));
    // Returning true keeps the loop visiting the rest of its vertices.
    return true;
}

CBoundingBox2d GetFaceLoopBounds2d(const CEntity* face, const CTransform3d& transform)
{
    CBoundingBox2d box;
    // Starting empty means a face without a loop yields an empty box, which GetFaceUV treats as
    // having no extent.
    box.SetEmpty();
    if (const CLoop* loop = GetOuterLoop(face)) {
        CBoundsProc visitor(&box, &transform);
        loop->ForEachVertexPoint(visitor);
    }
    return box;
}

// With a frame whose outer loop spans 0..2 in x and 0..1 in y, a point at frame coordinates (1,
// 0.5) gets (0.5, 0.5). u and v are measured from the frame origin, not from the box minimum,
// which matches the rebuild in ComputeUntransformed.
CPoint3d GetFaceUV(const CEntity* face, const CPoint3d& point)
{
    const CTransform3d inverse = InverseFaceFrame(face);
    const CBoundingBox2d box = GetFaceLoopBounds2d(face, inverse);
    const CPoint3d p = inverse.MultiplyPoint(point);
    // A loop without extent along an axis (or no loop) gives no parameter along it rather
    // than a division by zero.
    const double width = box.x.max - box.x.min;
    const double height = box.y.max - box.y.min;
    return {width > 0.0 ? p.x / width : 0.0, height > 0.0 ? p.y / height : 0.0, 0.0};
}

CReferencePoint::CReferencePoint(const CPoint3d& position)
{
    // Clear resets the paths, entities and flags before the kind-specific fields are set.
    Clear();
    m_kind = kFree;
    SetParameters(m_parameters, position);
    m_cachedPosition = position;
}

CReferencePoint::CReferencePoint(CEntity* entity)
{
    Clear();
    m_kind = kVertex;
    m_entity = entity;
}

CReferencePoint::CReferencePoint(CEntity* entity, const CPoint3d& point)
{
    Clear();
    m_cachedPosition = point;
    if (Is<CEdge>(entity)) {
        const auto* edge = static_cast<const CEdge*>(entity);
        CRay3d line;
        edge->GetLine(line);
        const double length = edge->GetLength();
        m_kind = kEdgePoint;
        m_entity = entity;
        // The line parameter is divided by the edge length to give the t that ComputeUntransformed
        // interpolates between the edge's start and end; a zero-length edge gives t 0, its start.
        m_parameters[0] = length > 0.0 ? line.GetParameter(point) / length : 0.0;
        return;
    }
    if (As<CFace>(entity)) {
        m_kind = kFacePoint;
        m_entity = entity;
        SetParameters(m_parameters, GetFaceUV(entity, point));
        return;
    }
    // Any other entity is not kept. The point becomes free, and its cached position was already
    // set above.
    m_kind = kFree;
    SetParameters(m_parameters, point);
}

void CReferencePoint::Clear()
{
    m_kind = kEmpty;
    std::fill(std::begin(m_parameters), std::end(m_parameters), 0.0);
    m_entity = nullptr;
    m_entity2 = nullptr;
    m_path.Clear();
    m_path2.Clear();
    // With every parameter zero, this caches the origin.
    m_cachedPosition = PointOf(m_parameters);
    m_detachOnWrite = false;
}

// Back references are not touched here, so the caller must add them for the new anchors.
void CReferencePoint::Set(int32_t kind, const CPoint3d& parameters, CEntity* entity, Path path,
                          CDrawingElement* entity2, Path path2)
{
    m_kind = kind;
    SetParameters(m_parameters, parameters);
    m_entity = entity;
    m_path = std::move(path);
    m_entity2 = entity2;
    m_path2 = std::move(path2);
    // For anchored kinds the cached position holds the raw parameters until GetPosition runs.
    m_cachedPosition = parameters;
}

// Gives the position in the anchor's own coordinates. A wrong entity type, a null entity or an
// unhandled kind falls through to the origin. Image and intersection kinds are resolved in
// GetPosition instead.
CPoint3d CReferencePoint::ComputeUntransformed()
{
    const CEntity* entity = m_entity;
    switch (m_kind) {
        case kFree: return PointOf(m_parameters);
        case kVertex:
            if (Is<CVertex>(entity))
                return static_cast<const CVertex*>(entity)->GetPosition();
            break;
        case kGuidePoint:
            if (const auto* guide = As<CConstructionPoint>(entity))
                return guide->GetPosition();
            break;
        case kEdgeMiddle:
        case kEdgePoint:
            if (Is<CEdge>(entity)) {
                const auto* edge = static_cast<const CEdge*>(entity);
                // An edge missing either vertex resolves to the origin.
                if (!edge->GetStart() || !edge->GetEnd())
                    break;
                // For example, t 0.25 between (0,0,0) and (4,0,0) gives (1,0,0); a middle point
                // always uses 0.5.
                const double t = m_kind == kEdgeMiddle ? 0.5 : m_parameters[0];
                return CPoint3d(1.0 - t, edge->GetStart()->GetPosition(), t, edge->GetEnd()->GetPosition());
            }
            break;
        case kGuideLine:
            if (IsEntityOfType(entity, kEntityConstructionLine))
                if (CRay3d ray; GetLineOf(entity, ray))
                    return ray.GetPointAt(m_parameters[0]);
            break;
        case kFacePoint:
            if (As<CFace>(entity)) {
                // Reverses GetFaceUV: u and v are scaled by the loop's current extents in the
                // inverse frame, then mapped back through the frame, so the point follows the face
                // when it is resized.
                const CTransform3d frame = GetFaceFrame(entity);
                const CBoundingBox2d box = GetFaceLoopBounds2d(entity, InverseFaceFrame(entity));
                return frame.MultiplyPoint({m_parameters[0] * (box.x.max - box.x.min),
                                            m_parameters[1] * (box.y.max - box.y.min), 0.0});
            }
            break;
        case kArcCenter:
            if (Is<CArcCurve>(entity))
                return static_cast<const CArcCurve*>(entity)->GetArc().center;
            break;
        case kSectionPlanePoint: {
            CPlane3d plane;
            if (Is<CSectionPlane>(entity) && GetPlaneOfEntity(entity, plane))
                return plane.ProjectPoint(PointOf(m_parameters));
            break;
        }
        default: break;
    }
    return {};
}

CPoint3d CReferencePoint::GetPosition()
{
    CPoint3d point;
    // Image parameters are fractions of the image's width and height, mapped through the image's
    // own transform.
    const auto* image = m_kind == kImagePoint ? As<CImage>(m_entity) : nullptr;
    if (image) {
        // An image without a definition has no size to scale by, so the last cached position is
        // returned and left unchanged.
        if (!image->GetDefinition())
            return m_cachedPosition;
        point = image->GetTransform().MultiplyPoint(
            {m_parameters[0] * image->GetWidth(), m_parameters[1] * image->GetHeight(), 0.0});
    } else if (m_kind == kIntersection) {
        // Each anchor's path transform is applied inside IntersectAnchors, so this branch returns
        // before the path transform below. A failed crossing caches and returns the origin.
        if (!IntersectAnchors(As<CDrawingElement>(m_entity), m_path.GetTransform(), m_entity2,
                              m_path2.GetTransform(), point))
            point = CPoint3d();
        m_cachedPosition = point;
        return point;
    } else {
        point = ComputeUntransformed();
    }
    if (!m_path.IsEmpty())
        point = m_path.GetTransform().MultiplyPoint(point);
    m_cachedPosition = point;
    return point;
}

CPoint3d CReferencePoint::GetLocalPosition() const
{
    // This uses the cache rather than recomputing, so call GetPosition first for a fresh value.
    return m_path.GetTransform().Inverse().MultiplyPoint(m_cachedPosition);
}

bool CReferencePoint::HasPlane() const
{
    // Only these kinds get a plane from GetPlane; every other kind gets the default plane.
    return m_kind == kFacePoint || m_kind == kImagePoint || m_kind == kArcCenter;
}

CPlane3d CReferencePoint::GetPlane() const
{
    CPlane3d plane;
    if (m_kind == kFacePoint && As<CFace>(m_entity)) {
        plane = As<CFace>(m_entity)->GetPlane();
    } else if (m_kind == kImagePoint && Is<CImage>(m_entity)) {
        // An image point takes the plane through the instance's origin, normal to its z axis.
        if (const auto* placed = As<CComponentInstance>(m_entity)) {
            const CTransform3d& transform = placed->GetTransform();
            plane = CPlane3d(transform.GetOrigin(), transform.GetZAxis());
        }
    } else if (m_kind == kArcCenter && Is<CArcCurve>(m_entity)) {
        plane = static_cast<const CArcCurve*>(m_entity)->GetPlane();
    }
    // The plane is moved into the referrer's coordinates the same way GetPosition moves the point.
    if (!m_path.IsEmpty())
        m_path.GetTransform().TransformPlane(plane);
    return plane;
}

CDrawingElement* CReferencePoint::GetDrawingElement() const
{
    return As<CDrawingElement>(m_entity);
}

bool CReferencePoint::RefersToAnchor(const CEntity* entity) const
{
    // A null entity never matches, even though the anchors may be null.
    return entity && (entity == m_entity || entity == m_entity2);
}

bool CReferencePoint::IsOnPath(const CEntity* entity) const
{
    return entity && (m_path.Contains(entity) || m_path2.Contains(entity));
}

bool CReferencePoint::RefersTo(const CEntity* entity) const
{
    return RefersToAnchor(entity) || IsOnPath(entity);
}

bool CReferencePoint::IsAnchoredWithin(const CEntitySet& set) const
{
    // Both anchors must pass; a missing second anchor with an empty second path passes.
    return IsChainWithin(set, m_entity, m_path) && IsChainWithin(set, m_entity2, m_path2);
}

void CReferencePoint::CollectAnchors(CEntitySet& set, bool includeFirst) const
{
    // A point marked to detach on write is written as free, so it contributes no anchors.
    if (m_detachOnWrite)
        return;
    CollectPathChain(set, m_entity, m_path, includeFirst);
    CollectPathChain(set, m_entity2, m_path2, includeFirst);
}

void CReferencePoint::Transform(const CTransform3d& transform)
{
    // Anchored kinds take their position from their entities, so only free points move.
    if (m_kind != kFree)
        return;
    const CPoint3d moved = transform.MultiplyPoint(PointOf(m_parameters));
    SetParameters(m_parameters, moved);
    m_cachedPosition = moved;
}

void CReferencePoint::AddBackReferences(CEntity* referrer) const
{
    ForEachAnchor(*this, [&](CEntity* entity) { entity->AddBackReference(referrer); });
}

void CReferencePoint::RemoveBackReferences(CEntity* referrer) const
{
    ForEachAnchor(*this, [&](CEntity* entity) { entity->RemoveBackReference(referrer); });
}

void CReferencePoint::PrependInstance(CDrawingElement* instance)
{
    // The second path gains the instance only when there is a second anchor, so a point with one
    // anchor keeps an empty second path.
    m_path = WithFirst(instance, m_path);
    if (m_entity2)
        m_path2 = WithFirst(instance, m_path2);
}

void CReferencePoint::OnEntitiesGrouped(CEntity* referrer, const CEntitySet& set, CDrawingElement* instance)
{
    bool concerned = false;
    // Any anchor or path instance in the grouped set makes the point take part.
    ForEachAnchor(*this, [&](CEntity* entity) { concerned = concerned || set.Contains(entity); });
    if (!concerned)
        return;
    // Back references are removed before the paths change, so they match those that were added,
    // and re-added afterwards to include the new instance.
    RemoveBackReferences(referrer);
    referrer->MarkChanged();
    PrependInstance(instance);
    AddBackReferences(referrer);
}

void CReferencePoint::DropFirstInstance(const CMapPtrToPtr* map)
{
    // Both paths lose their outermost instance, whichever path led with it.
    m_path = WithoutFirst(m_path);
    m_path2 = WithoutFirst(m_path2);
    if (!map)
        return;
    void* mapped = nullptr;
    // A failed lookup or a null mapping keeps the old entity.
    if (m_entity && map->Lookup(m_entity, mapped) && mapped)
        m_entity = static_cast<CEntity*>(mapped);
    if (m_entity2 && map->Lookup(m_entity2, mapped) && mapped)
        m_entity2 = As<CDrawingElement>(static_cast<CEntity*>(mapped));
}

void CReferencePoint::OnInstanceExploded(CEntity* referrer, CDrawingElement* instance,
                                         const CMapPtrToPtr* map)
{
    const bool isImage = Is<CImage>(instance);
    // Only the point's outermost instance concerns it; an instance deeper in a path is ignored.
    const bool leadsPath =
        (instance && m_path.GetFirst() == instance) || (instance && m_path2.GetFirst() == instance);
    if (!leadsPath && !isImage)
        return;
    RemoveBackReferences(referrer);
    referrer->MarkChanged();
    // An image point loses its anchor when its image is exploded and stays at its last cached
    // position.
    if (isImage) {
        m_kind = kFree;
        SetParameters(m_parameters, m_cachedPosition);
        m_entity = nullptr;
        m_entity2 = nullptr;
    }
    // Runs for images too, so the paths are shortened as well.
    DropFirstInstance(map);
    AddBackReferences(referrer);
}

void CReferencePoint::Detach(CEntity* referrer)
{
    RemoveBackReferences(referrer);
    // The referrer may be null here, as when Verify gets none.
    if (referrer)
        referrer->MarkChanged();
    // Copied first because Clear resets the cache to the origin.
    const CPoint3d position = m_cachedPosition;
    Clear();
    m_kind = kFree;
    SetParameters(m_parameters, position);
    m_cachedPosition = position;
}

void CReferencePoint::ReplaceEntity(CEntity* referrer, CEntity* oldEntity, CEntity* newEntity)
{
    // With no replacement the point detaches.
    if (!newEntity) {
        Detach(referrer);
        return;
    }
    if (m_entity == oldEntity)
        m_entity = newEntity;
    // The second anchor accepts only drawing elements; another type leaves it null.
    if (m_entity2 && m_entity2 == oldEntity)
        m_entity2 = As<CDrawingElement>(newEntity);
    // The paths hold only component instances, so only those can need replacing there. A
    // replacement that is not an instance removes the old one from both paths. Back references are
    // left to the caller.
    if (!Is<CComponentInstance>(oldEntity))
        return;
    CEntity* instance = Is<CComponentInstance>(newEntity) ? newEntity : nullptr;
    m_path = WithReplaced(m_path, oldEntity, instance);
    m_path2 = WithReplaced(m_path2, oldEntity, instance);
}

void CReferencePoint::RecomputeFaceParameters()
{
    // The point's place is the cached local position, re-expressed on the current face, so call
    // GetPosition before this.
    if (As<CFace>(m_entity))
        SetParameters(m_parameters, GetFaceUV(m_entity, GetLocalPosition()));
}

void CReferencePoint::MoveToEntity(CEntity* referrer, CEntity* entity)
{
    RemoveBackReferences(referrer);
    // The kind and parameters are kept; callers recompute face parameters where needed.
    referrer->MarkChanged();
    m_entity = entity;
    AddBackReferences(referrer);
}

bool CReferencePoint::HandleEntityEvent(CEntity* referrer, int kind, CEntity* entity, void* data)
{
    switch (kind) {
        case kErased:
            // Erasing any anchor or path instance detaches the point.
            if (!RefersTo(entity))
                return false;
            Detach(referrer);
            return true;
        case kReplaced: {
            auto* replacement = static_cast<CEntity*>(data);
            // Only anchors are swapped here; path instances are not.
            if (!replacement || !RefersToAnchor(entity))
                return false;
            RemoveBackReferences(referrer);
            referrer->MarkChanged();
            if (m_entity == entity)
                m_entity = replacement;
            if (m_entity2 == entity)
                m_entity2 = As<CDrawingElement>(replacement);
            AddBackReferences(referrer);
            if (m_kind == kFacePoint)
                RecomputeFaceParameters();
            return true;
        }
        case kFaceSplit: {
            if (!RefersToAnchor(entity))
                return false;
            // An intersection recomputes its crossing from both anchors, so it takes the event
            // without change.
            if (m_kind == kIntersection)
                return true;
            if (m_kind != kFacePoint)
                return false;
            auto* newFace = static_cast<CEntity*>(data);
            if (!As<CFace>(entity) || !As<CFace>(newFace) || newFace == entity)
                return false;
            // The point moves only if it lies strictly inside the new face. Either way its
            // parameters are recomputed for the face it stays on.
            if (IsInsideFace(newFace, GetLocalPosition()))
                MoveToEntity(referrer, newFace);
            RecomputeFaceParameters();
            return true;
        }
        // The position is rebuilt from the curve on the next request, so nothing stored changes.
        case kCurveChanged: return true;
        case kReplacedByList: {
            if (!entity || entity != m_entity)
                return false;
            const auto* list = static_cast<const std::vector<CEntity*>*>(data);
            const int type = entity->GetEntityType();
            if (type == kEntityVertex || type == kEntityEdge) {
                // Only one replacement fits an anchor that is a single point or edge: the first.
                if (list && !list->empty() && list->front())
                    MoveToEntity(referrer, list->front());
                return true;
            }
            // Other entity types take the event without change.
            if (type != kEntityFace)
                return true;
            bool matched = false;
            const CPoint3d local = GetLocalPosition();
            const size_t count = list ? list->size() : 0;
            for (size_t i = 0; i < count; ++i) {
                CEntity* candidate = (*list)[i];
                // A one-entry list is taken without the inside test. When several candidates
                // contain the point, it ends on the last of them.
                if (candidate && (count == 1 || IsInsideFace(candidate, local))) {
                    MoveToEntity(referrer, candidate);
                    matched = true;
                }
                RecomputeFaceParameters();
            }
            // A face split where no candidate contains the point leaves nothing to follow.
            if (!matched)
                Detach(referrer);
            return true;
        }
        case kFaceReversed:
            if (m_kind != kFacePoint || entity != m_entity || !As<CFace>(entity))
                return false;
            referrer->MarkChanged();
            // The anchor stays the same, but the reversed face gives a new frame, so u and v are
            // recomputed from the cached local position.
            RecomputeFaceParameters();
            return true;
        case kDetachAll: Detach(referrer); return true;
        default: return false;
    }
}

// Walks from the entity outwards. Each path entry, last to first, must be an instance whose
// definition is the parent of the element inside it, and the outermost element must share the
// referrer's parent. With path [G] and entity E, E's parent must be G's definition and G's parent
// the referrer's parent. A path without an entity fails.
bool CReferencePoint::IsPathConsistent(CEntity* referrer, const CEntity* entity, const Path& path) const
{
    if (path.IsEmpty() && !entity)
        return true;
    const CEntity* current = entity;
    const std::vector<CEntity*>& entries = path.GetEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!current)
            return false;
        const auto* instance = dynamic_cast<const IComponentInstance*>(*it);
        CEntity* parent = current->GetParent();
        if (!instance || !parent || !IsComponentType(parent->GetEntityType()) ||
            instance->GetDefinition() != parent)
            return false;
        current = *it;
    }
    return current && current->GetParent() == referrer->GetParent();
}

bool CReferencePoint::Verify(CEntity* referrer, bool repair)
{
    bool valid = true;
    // Back references live in the current model's index (CEntity::AddBackReference).
    IModelContext* model = referrer ? referrer->GetModel() : nullptr;
    if (!model)
        model = GetCurrentModel();
    if (model) {
        const CBackReferenceIndex& index = model->GetBackReferenceIndex();
        ForEachAnchor(*this, [&](CEntity* entity) {
            if (index.HasEntry(entity, referrer))
                return;
            valid = false;
            if (repair)
                entity->AddBackReference(referrer);
        });
    }
    // A null referrer is never consistent, so Verify then returns false.
    const bool consistent = referrer && IsPathConsistent(referrer, m_entity, m_path) &&
                            IsPathConsistent(referrer, m_entity2, m_path2);
    if (consistent)
        return valid;
    if (repair) {
        // Refreshing the cache first makes the free point land where the anchor last resolved.
        GetPosition();
        Detach(referrer);
    }
    return false;
}

void CReferencePoint::ConvertLegacyRecord(int32_t version)
{
    // For records before version 2, an image point's path loses its last entry.
    if (version < 2 && m_kind == kImagePoint && Is<CImage>(m_entity))
        m_path.PopBack();
    const auto* face = As<CFace>(m_entity);
    if (version < 3 && m_kind == kFacePoint && face) {
        // Older records held coordinates in the face's plane, from its first point along the
        // arbitrary axes of its normal.
        const CTransform3d planeFrame(face->GetFirstPoint(), CUnitVector3d(face->GetPlane().GetNormal()));
        // The stored values are read as plane coordinates and mapped to a model point, which
        // GetFaceUV turns into current face parameters.
        const CPoint3d point = planeFrame.MultiplyPoint({m_parameters[0], m_parameters[1], 0.0});
        SetParameters(m_parameters, GetFaceUV(m_entity, point));
    }
}

void CReferencePoint::Read(CArchive& ar)
{
    Clear();
    int32_t version = 0;
    // The version follows the kind: above 0 a second anchor is read, above 3 a second path.
    ar >> m_kind >> version;
    ar >> m_parameters[0] >> m_parameters[1] >> m_parameters[2];
    // Until GetPosition runs, the cache holds the raw parameters, which is the position only for
    // free points.
    m_cachedPosition = PointOf(m_parameters);
    m_entity = ReadUnownedReference<CEntity>(ar);
    if (version > 0)
        m_entity2 = ReadUnownedReference<CDrawingElement>(ar);
    ReadPath(ar, m_path);
    if (version > 3)
        ReadPath(ar, m_path2);
    // Runs last because it needs the anchor entity that was just read.
    ConvertLegacyRecord(version);
}

void CReferencePoint::Write(CArchive& ar)
{
    if (m_detachOnWrite) {
        const CPoint3d position = m_cachedPosition;
        // Writes a complete current-version record: free kind, the position, two null references
        // and two empty paths, so Read takes it like any other.
        ar << static_cast<int32_t>(kFree) << kRecordVersion << position.x << position.y << position.z;
        ar << static_cast<CObject*>(nullptr) << static_cast<CObject*>(nullptr);
        ar << int32_t{0} << int32_t{0};
        // Only the written record is free; the point in memory stays anchored, and its next Write
        // is anchored.
        m_detachOnWrite = false;
        return;
    }
    // Every record written carries the second anchor and the second path, matching the highest
    // version that Read handles.
    ar << m_kind << kRecordVersion << m_parameters[0] << m_parameters[1] << m_parameters[2];
    ar << static_cast<CObject*>(m_entity) << static_cast<CObject*>(m_entity2);
    WritePath(ar, m_path);
    WritePath(ar, m_path2);
}
