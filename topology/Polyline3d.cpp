/*
 * Holds a polyline as a plain vector of points and implements the drawing-element interface over
 * it: archive record, transform, copy and swap, validity, line-strip drawing, ray and region
 * picking, bounds, export, and exploding into merged edges. Region picking clips the chain as a
 * closed polygon through the section planes; ClipPointPolygonToPlane is the one-plane step of such
 * clipping. Only the record reader, Transform and SwapContents change m_points.
 */
#include "topology/Polyline3d.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/EntitySet.h"
#include "database/IComponent.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"
#include "support/ArchiveOperators.h"
#include "topology/Edge.h"
#include "topology/EntityExportVisitor.h"
#include "topology/MergeController.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"

IMPLEMENT_SERIAL(CPolyline3d, CDrawingElement, VERSIONABLE_SCHEMA | 0)

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

using orbisk::geometry::kPointBytes;
// Segments shorter than this have no direction to pick along.
constexpr double kShortestPickedSegment = 1e-10;

}  // namespace

// Starting with the last point as previous closes the ring from last to first. A point counts as
// inside when its signed distance is above -0.001, so points on the plane are kept. Clipping the
// square (0,0),(2,0),(2,2),(0,2) by x >= 1 gives (1,0),(2,0),(2,2),(1,2).
bool ClipPointPolygonToPlane(std::vector<CPoint3d>& points, const CPlane3d& plane)
{
    if (points.empty())
        return false;
    std::vector<CPoint3d> kept;
    kept.reserve(points.size() + 1);
    CPoint3d previous = points.back();
    bool previousInside = plane.SignedDistance(previous) > -kGeomTolerance;
    for (const CPoint3d& point : points) {
        if (point.IsEqual(previous, kGeomTolerance))
            continue;
        const bool inside = plane.SignedDistance(point) > -kGeomTolerance;
        if (inside) {
            if (!previousInside)
                kept.push_back(plane.LineCrossing(previous, point));
            kept.push_back(point);
        } else if (previousInside) {
            kept.push_back(plane.LineCrossing(previous, point));
        }
        previous = point;
        previousInside = inside;
    }
    points = std::move(kept);
    // Empty input returns false at once; a ring wholly outside leaves an empty vector and false.
    return !points.empty();
}

void CPolyline3d::Serialize(CArchive& ar)
{
    // The base element's part comes first, in the same order on reading and writing.
    SerializeGuarded(ar, [&] {
        CDrawingElement::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CPolyline3d::ReadRecord(CArchive& ar)
{
    const int32_t count = ReadItemCount(ar, kPointBytes);
    std::vector<CPoint3d> points;
    points.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CPoint3d point;
        ar >> point;
        points.push_back(point);
    }
    // The points are gathered apart and moved in at the end, so a read that throws partway leaves
    // m_points as it was.
    m_points = std::move(points);
}

void CPolyline3d::WriteRecord(CArchive& ar) const
{
    // Written as 32 bits to match ReadRecord.
    ar << static_cast<int32_t>(m_points.size());
    for (const CPoint3d& point : m_points)
        ar << point;
}

void CPolyline3d::Explode(IModelView*, CEntitySet* created)
{
    IComponent* owner = AsComponent(GetParent());
    if (!owner)
        return;
    CEntitySet made;
    CVertex* previous = nullptr;
    // Each point gets its own new vertex, and each edge joins a point to the one before: three
    // points give three vertices and two edges.
    for (const CPoint3d& point : m_points) {
        auto* vertex = new CVertex(point);
        made.Insert(vertex);
        if (previous) {
            auto* edge = new CEdge(previous, vertex, true);
            edge->CopyDisplayProperties(*this);
            owner->AddEntity(edge);
            made.Insert(edge);
        }
        previous = vertex;
    }
    CMergeController merge(GetParent(), &made);
    merge.Merge(false, false, CMergeController::kIntersectOnExplode, nullptr);
    if (created)
        created->InsertAll(made);
}

void CPolyline3d::Transform(const CTransform3d& transform)
{
    MarkChanged();
    for (CPoint3d& point : m_points)
        transform.TransformPoint(point);
}

CEntity* CPolyline3d::CreateCopy() const
{
    return new CPolyline3d(*this);
}

void CPolyline3d::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    // The static_cast requires other to be a CPolyline3d.
    std::swap(m_points, static_cast<CPolyline3d&>(other).m_points);
}

int CPolyline3d::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CPolyline3d), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CPolyline3d::CheckOwnValidity(int level)
{
    // At the level that ignores ids, the points are not checked.
    if (level == kValidityCheckIgnoringIds)
        return 0;
    // Walks from the last point, so the message names the highest-numbered invalid point, and the
    // check stops there.
    for (int i = GetPointCount() - 1; i >= 0; --i) {
        if (m_points[i].IsValid())
            continue;
        AppendValidityMessage("Point %d for %s is not valid\n", i, DescribeEntity(this).GetString());
        return 2;
    }
    return 0;
}

void CPolyline3d::Draw(IModelView* view)
{
    if (!view || m_points.size() < 2 || !IsVisible(view))
        return;
    const bool hidden = (m_flags & kHidden) != 0;
    view->SetLighting(false);
    if (hidden)
        view->SetLineStipple(kHiddenStipple);
    // Before the strip opens: a colour change may close an open primitive.
    ApplyDrawColor(view);
    view->BeginPrimitive(GL_LINE_STRIP);
    for (const CPoint3d& point : m_points)
        view->Vertex(point.x, point.y, point.z);
    view->EndPrimitive();
    // A stipple of 0 returns later drawing to solid lines.
    if (hidden)
        view->SetLineStipple(0);
}

bool CPolyline3d::Pick(IPickHelper* picker, double& depth, double& distance)
{
    // Both outputs are zeroed first, so a false result leaves them at 0.
    depth = distance = 0.0;
    if (m_points.size() < 2)
        return false;
    const CRay3d ray = picker->GetLocalRay();
    bool found = false;
    double nearest = std::numeric_limits<double>::infinity();
    CPoint3d best;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const CPoint3d& start = m_points[i - 1];
        const CVector3d along = m_points[i] - start;
        const double length = along.Length();
        if (length < kShortestPickedSegment)
            continue;
        CPoint3d onSegment;
        orbisk::geometry::ClosestPointOnSegmentToLine(start, m_points[i], ray.origin, ray.direction,
                                                      onSegment);
        // apart is the distance from the ray to the closest point found on the segment.
        const double apart = onSegment.DistanceToLine(ray);
        // Near enough: on the ray within the tolerance, or inside the pick aperture.
        if (apart >= nearest || (apart >= kGeomTolerance && picker->PickPoint(onSegment) != 1))
            continue;
        // Say one segment lies 0.0005 from the ray and a later one 0.2: the first is taken without
        // the aperture test, since it is under the tolerance, and the second is skipped as not
        // nearer. A lone segment 0.2 away counts only if PickPoint returns 1.
        nearest = apart;
        best = onSegment;
        found = true;
    }
    if (found)
        depth = distance = ray.origin.DistanceTo(best);
    return found;
}

void CPolyline3d::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    for (const CPoint3d& point : m_points)
        box.Add(transform.MultiplyPoint(point));
}

void CPolyline3d::AddScreenBounds(CBoundingBox3d& box, IModelView* view) const
{
    if (!view)
        return;
    for (const CPoint3d& point : m_points) {
        CPoint3d onScreen;
        // Points the view cannot project are left out of the box.
        if (view->ModelToScreen(point, onScreen))
            box.Add(onScreen);
    }
}

void CPolyline3d::AddBounds(CBoundingBox3d& box) const
{
    for (const CPoint3d& point : m_points)
        box.Add(point);
}

int CPolyline3d::PickInside(IPickHelper* picker)
{
    if (m_points.size() < 2 || !picker->IsEntityVisible(this))
        return 0;
    const int mode = picker->GetPickMode();
    if (mode == IPickHelper::kPointPick) {
        for (size_t i = 1; i < m_points.size(); ++i) {
            // Bit 1 of the result marks a hit; the first segment hit decides.
            if (picker->PickSegment(m_points[i - 1], m_points[i]) & 1)
                return 1;
        }
        return 0;
    }
    if (mode != IPickHelper::kWindowPick && mode != IPickHelper::kExtentsWalk)
        return 0;
    // A copy, so clipping leaves the polyline untouched; the clipping closes the chain from its
    // last point back to its first.
    std::vector<CPoint3d> kept = m_points;
    const CSectionPlaneStack* planes = picker->GetSectionPlaneStack();
    if (planes && !planes->ClipPointPolygon(kept))
        return 2;
    int result = 0;
    for (const CPoint3d& point : kept) {
        result = picker->PickPoint(point);
        // A window pick wants the whole chain inside: the first point that is not ends it.
        if (mode == IPickHelper::kWindowPick && result != 1)
            break;
    }
    // A window pick returns 1 only if every point gives 1, otherwise the first other result; an
    // extents walk passes every point to PickPoint and returns the last result.
    return result;
}

bool CPolyline3d::Accept(IEntityExportVisitor* visitor)
{
    // A null visitor also gets true.
    if (!visitor || !visitor->WantsEdges())
        return true;
    visitor->AddPolyline(m_points, GetSolidColor(nullptr), GetLayer());
    return true;
}
