// The face's answers to the view's picker: the aperture pick with its depth range, the ray
// pick, and the point, crossing and window picks. The picker tests points and segments
// against its pick volume; the face decides what of it lies inside the face.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "database/FaceStyle.h"
#include "database/IEdgeDisplayOptions.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Tolerance.h"
#include "geometry/Vector2d.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The pick volume's plane whose distance bounds the tolerance of a point pick.
constexpr int kDepthTolerancePlane = 0;

// A classification counts as lying on the face when it is inside, on an edge or on a vertex; any
// other code, outside among them, does not.
bool IsOnFace(int pointClass)
{
    return pointClass == CFace::kInside || pointClass == CFace::kOnEdge || pointClass == CFace::kOnVertex;
}

// The section planes that cut what the picker sees, or null when none is active.
const CSectionPlaneStack* ActiveSectionPlanes(IPickHelper* picker)
{
    // The picker may have no stack, and an empty or switched-off stack is reported as null too, so
    // every caller tests only one pointer.
    const CSectionPlaneStack* planes = picker->GetSectionPlaneStack();
    return planes && !planes->IsEmpty() && !planes->IsSwitchedOff() ? planes : nullptr;
}

// The outer loop's vertex positions in loop order.
std::vector<CPoint3d> OuterPolygon(const CFace& face)
{
    // Uses without a start vertex are skipped, so the polygon can be shorter than the loop; a face
    // without an outer loop gives an empty list.
    std::vector<CPoint3d> points;
    if (const CLoop* outer = face.GetOuterLoop()) {
        for (const CEdgeUse* use : outer->GetEdgeUses()) {
            if (const CVertex* vertex = use->GetStartVertex())
                points.push_back(vertex->GetPosition());
        }
    }
    return points;
}

// The depth range along the pick ray that a face's aperture pick gathers.
class CDepthRange {
public:
    explicit CDepthRange(const CRay3d& ray) : m_ray(ray) {}
    // Depth is the ray parameter of the point clamped at 0, so a point behind the ray's origin
    // counts as depth 0 rather than a negative depth.
    double DepthOf(const CPoint3d& point) const { return std::max(0.0, m_ray.GetParameter(point)); }
    void Add(const CPoint3d& point)
    {
        const double depth = DepthOf(point);
        nearDepth = std::min(nearDepth, depth);
        farDepth = std::max(farDepth, depth);
    }

    // The range starts inverted, near at +infinity and far at -infinity, so after no Add the near
    // depth stays above the far one, which is how an empty range reads.
    double nearDepth = std::numeric_limits<double>::infinity();
    double farDepth = -std::numeric_limits<double>::infinity();

private:
    CRay3d m_ray;
};

// The aperture as a counter-clockwise quadrilateral in the coordinate plane of the face's
// dominant axis, the plane in which the face classifies points.
class CApertureQuad {
public:
    // m_u and m_v are the indices of the two coordinates read from each 3D point: axis mod 3 and
    // the next one, so axis 2 reads z and then x. If the first two sides turn clockwise, the hits
    // are reversed and the corners rebuilt, so the quad runs counter-clockwise.
    CApertureQuad(const CPoint3d (&hits)[4], int axis) : m_u(axis % 3), m_v((axis + 1) % 3)
    {
        std::copy(std::begin(hits), std::end(hits), m_hits);
        SetCorners();
        if (Cross(m_sides[0], m_sides[1]) < 0.0) {
            std::reverse(std::begin(m_hits), std::end(m_hits));
            SetCorners();
        }
    }
    // Bit j: the point lies more than 0.001 to the right of side j.
    int Outcode(const CPoint3d& point) const
    {
        const CPoint2d p = Project(point);
        int code = 0;
        for (int j = 0; j < 4; ++j) {
            // Sides are unit vectors, so the cross product is the signed distance from side j's
            // line, negative to its right. With corners (0,0), (1,0), (1,1), (0,1), side 0 is
            // (1,0) and the point (0.5,-0.5) gives -0.5, setting bit 0; a point inside the quad
            // gets code 0.
            const double cross = Cross(m_sides[j], {p.x - m_corners[j].x, p.y - m_corners[j].y});
            if (cross <= -kGeomTolerance)
                code |= 1 << j;
        }
        return code;
    }
    // Wraps modulo 4, so Hit(j) to Hit(j + 1) is side j for every j, with Hit(3) to Hit(0) closing
    // the quad; the order follows any reversal made in the constructor.
    const CPoint3d& Hit(int j) const { return m_hits[j % 4]; }

private:
    CPoint2d Project(const CPoint3d& p) const { return {p[m_u], p[m_v]}; }
    static double Cross(const CPoint2d& a, const CPoint2d& b) { return a.x * b.y - a.y * b.x; }
    void SetCorners()
    {
        for (int j = 0; j < 4; ++j)
            m_corners[j] = Project(m_hits[j]);
        for (int j = 0; j < 4; ++j) {
            const CPoint2d& a = m_corners[j];
            const CPoint2d& b = m_corners[(j + 1) % 4];
            double dx = b.x - a.x;
            double dy = b.y - a.y;
            const double length = std::hypot(dx, dy);
            // A zero-length side keeps the zero vector, whose cross product is 0 for every point,
            // so that side never sets its outcode bit.
            if (length > 0.0)
                dx /= length, dy /= length;
            m_sides[j] = {dx, dy};
        }
    }

    int m_u;
    int m_v;
    CPoint3d m_hits[4];
    CPoint2d m_corners[4];
    CPoint2d m_sides[4];
};

}  // namespace

bool CFace::Pick(IPickHelper* picker, double& nearDepth, double& farDepth)
{
    // The range is emptied first, so every false return leaves nearDepth above farDepth.
    nearDepth = std::numeric_limits<double>::infinity();
    farDepth = -std::numeric_limits<double>::infinity();
    if (!picker)
        return false;
    const CRay3d ray = picker->GetLocalRay();
    CPoint3d given[4];
    picker->GetApertureCorners(given);
    // The picker lists the corners row by row; round the aperture they run 0, 1, 3, 2.
    const CPoint3d corners[4] = {given[0], given[1], given[3], given[2]};
    const bool perspective = IsPerspective(picker->GetView());
    CDepthRange range(ray);
    CPoint3d hits[4];
    for (int j = 0; j < 4; ++j) {
        // In a parallel view each corner ray runs along the pick direction; in perspective it is
        // re-aimed to run from the pick ray's origin through the corner.
        CRay3d cornerRay(corners[j], ray.direction);
        if (perspective)
            cornerRay.SetThrough(ray.origin, corners[j]);
        // A corner ray that misses the face plane, or meets it at a depth below the tolerance (at
        // or behind the ray origin, since depth is clamped at 0), ends the whole pick as a miss.
        if (!cornerRay.Intersect(m_plane, hits[j]) || range.DepthOf(hits[j]) < kGeomTolerance)
            return false;
        // Corner hits lying on the face bound the range themselves: when the aperture lies wholly
        // inside the face no edge reaches it, and these hits are all that fills the range.
        if (IsOnFace(ClassifyPoint(hits[j], kGeomTolerance, true)))
            range.Add(hits[j]);
    }
    const CApertureQuad aperture(hits, GetDominantAxis());
    // Each edge of every loop is clipped against the aperture with outcodes: an edge whose two
    // ends share a set bit lies wholly outside that side and is skipped.
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        const CLoop* loop = GetLoop(i);
        if (!loop)
            continue;
        bool first = true;
        int startCode = 0;
        for (const CEdgeUse* use : loop->GetEdgeUses()) {
            const CVertex* startVertex = use->GetStartVertex();
            const CVertex* endVertex = use->GetEndVertex();
            // A use with a missing vertex breaks the chain, so the next edge computes its start
            // code afresh instead of carrying one over.
            if (!startVertex || !endVertex) {
                first = true;
                continue;
            }
            const CPoint3d start = startVertex->GetPosition();
            const CPoint3d end = endVertex->GetPosition();
            if (first)
                startCode = aperture.Outcode(start);
            first = false;
            const int endCode = aperture.Outcode(end);
            if ((startCode & endCode) == 0) {
                // Only the start vertex is added when it is inside; the end vertex is the next
                // use's start and is added then, which covers the whole ring.
                if (startCode == 0)
                    range.Add(start);
                for (int j = 0; j < 4; ++j) {
                    // Only sides whose bit differs between the two ends can be crossed. Example:
                    // start code 0b0001 and end code 0b0000 give 0b0001, so only side 0, Hit(0) to
                    // Hit(1), is intersected.
                    if (((startCode ^ endCode) & (1 << j)) == 0)
                        continue;
                    CPoint3d crossing;
                    if (orbisk::geometry::IntersectSegments(start, end, aperture.Hit(j), aperture.Hit(j + 1),
                                                            crossing))
                        range.Add(crossing);
                }
            }
            startCode = endCode;
        }
    }
    // True is returned even when nothing of the face fell in the aperture; the caller then finds
    // nearDepth above farDepth.
    nearDepth = range.nearDepth;
    farDepth = range.farDepth;
    return true;
}

bool CFace::PickRay(const CLine3d& line, CPoint3d& point, bool skipHidden)
{
    if (skipHidden && IsHidden(nullptr))
        return false;
    // The bounds grown by the tolerance give a quick rejection before the plane intersection and
    // the point classification.
    CBoundingBox3d box = GetBounds();
    box.Expand(kGeomTolerance);
    if (!line.IntersectsBox(box))
        return false;
    double t = 0.0;
    // The line must meet the face plane no further than the tolerance behind its start; a line the
    // plane intersection rejects picks nothing.
    if (!line.IntersectParameter(m_plane, t) || t <= -kGeomTolerance)
        return false;
    // A bounded line also rejects a hit that lies beyond its end parameter t1 by the tolerance or
    // more.
    if (line.HasEnd() && t - line.t1 >= kGeomTolerance)
        return false;
    point = line.GetPointAt(t);
    return IsOnFace(ClassifyPoint(point, kGeomTolerance, false));
}

bool CFace::PickRay(IPickHelper*, const CRay3d& ray, CPoint3d& point, CVector3d& normal, void*)
{
    if (!PickRay(CLine3d(ray, false, true), point, true))
        return false;
    // The normal is the face plane's as stored, not turned toward the ray.
    normal = m_plane.GetNormal();
    return true;
}

int CFace::PickInside(IPickHelper* picker)
{
    // A null picker, or a face the picker does not show, is never picked.
    if (!picker || !picker->IsEntityVisible(this))
        return kNotPicked;
    const int mode = picker->GetPickMode();
    // An extents walk skips the bounding box test and goes straight to the window test.
    if (mode != IPickHelper::kExtentsWalk && !picker->TestBox(GetBounds()))
        return kNotPicked;
    switch (mode) {
        case IPickHelper::kPointPick:
        case IPickHelper::kCrossingPick: {
            const int atPoint = PickAtPoint(picker);
            // A face whose interior takes the pick point is picked as a whole; any result without
            // the picked bit hands over to the test of its vertices and edges.
            return (atPoint & kPicked) ? atPoint : PickCrossing(picker);
        }
        case IPickHelper::kWindowPick:
        case IPickHelper::kExtentsWalk: return PickWindow(picker);
        default: return kNotPicked;
    }
}

int CFace::PickAtPoint(IPickHelper* picker)
{
    CPoint3d point;
    if (!picker->GetLocalRay().Intersect(m_plane, point))
        return kNotPicked;
    if (const CSectionPlaneStack* planes = ActiveSectionPlanes(picker)) {
        // A face lying in an active section plane, or a hit point the planes cut away, answers
        // kCutAway before the picker is asked.
        if (planes->GetCoplanarMask(m_plane) != 0 || !planes->IsPointVisible(point))
            return kCutAway;
    }
    // The picker answers 2 for a point the section planes cut away.
    const int tested = picker->PickPoint(point);
    if (tested == kCutAway)
        return kCutAway;
    if (!(tested & kPicked))
        return kNotPicked;
    // The classification tolerance is the smaller of the geometric tolerance and the point's
    // distance to plane 0 of the pick volume, so near that plane the point must lie closer to the
    // face to count.
    const double tolerance =
        std::min(picker->DistanceToFilterPlane(point, kDepthTolerancePlane), kGeomTolerance);
    if (!IsOnFace(ClassifyPoint(point, tolerance, false)))
        return kNotPicked;
    // The face itself, not one of its vertices or edges, is reported as the hit.
    picker->SetHitElement(this);
    return kPicked;
}

int CFace::ClipOuterPolygon(IPickHelper* picker, std::vector<CPoint3d>& polygon) const
{
    const CSectionPlaneStack* planes = ActiveSectionPlanes(picker);
    // Without active section planes nothing is clipped and polygon is left untouched; callers then
    // pick on the face's own loops.
    if (!planes)
        return kClipKept;
    if (planes->GetCoplanarMask(m_plane) != 0)
        return kClipRemoved;
    // Only the outer loop is clipped; holes take no part in the clipped picks.
    polygon = OuterPolygon(*this);
    const std::vector<CPoint3d> original = polygon;
    if (!planes->ClipPointPolygon(polygon))
        return kClipRemoved;
    // An unchanged polygon reports kClipKept, so callers use the face's own loops and elements as
    // if no plane were active.
    return polygon == original ? kClipKept : kClipChanged;
}

int CFace::PickCrossing(IPickHelper* picker)
{
    std::vector<CPoint3d> clipped;
    const int clipping = ClipOuterPolygon(picker, clipped);
    if (clipping == kClipRemoved)
        return kCutAway;
    if (clipping == kClipChanged)
        return PickClippedCrossing(picker, clipped);
    // Vertices of all loops are tested before any edge, so a vertex in the aperture is reported
    // ahead of the edges that meet at it.
    std::vector<const CEdgeUse*> uses;
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        if (const CLoop* loop = GetLoop(i)) {
            for (const CEdgeUse* use : loop->GetEdgeUses())
                uses.push_back(use);
        }
    }
    for (const CEdgeUse* use : uses) {
        CVertex* vertex = use->GetStartVertex();
        if (vertex && (picker->PickPoint(vertex->GetPosition()) & kPicked)) {
            picker->SetHitElement(vertex);
            return kPicked;
        }
    }
    for (const CEdgeUse* use : uses) {
        CEdge* edge = use->GetEdge();
        // The segment comes from the edge's own end vertices; an edge missing either one is
        // skipped.
        if (!edge || !edge->GetStart() || !edge->GetEnd())
            continue;
        if (picker->PickSegment(edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition()) & kPicked) {
            picker->SetHitElement(edge);
            return kPicked;
        }
    }
    return kNotPicked;
}

int CFace::PickClippedCrossing(IPickHelper* picker, const std::vector<CPoint3d>& polygon)
{
    // The clipped points include cut points that are no face vertex, so the picked point is handed
    // to FindNearestVertexOrEdge to name the hit.
    for (const CPoint3d& point : polygon) {
        if (picker->PickPoint(point) & kPicked) {
            picker->SetHitElement(FindNearestVertexOrEdge(point));
            return kPicked;
        }
    }
    const CSectionPlaneStack* planes = ActiveSectionPlanes(picker);
    const CRay3d ray = picker->GetLocalRay();
    for (size_t i = 0; i < polygon.size(); ++i) {
        const CPoint3d& start = polygon[i];
        // The last point wraps to the first, closing the polygon; an empty polygon runs no
        // iteration and gives kNotPicked.
        const CPoint3d& end = polygon[(i + 1) % polygon.size()];
        // The cut itself is the section plane's to pick.
        if (planes && planes->GetContainingMask(start, end) != 0)
            continue;
        if (!(picker->PickSegment(start, end) & kPicked))
            continue;
        CPoint3d nearest = start;
        // The point of the segment closest to the pick ray decides which element is reported.
        orbisk::geometry::ClosestPointOnSegmentToLine(start, end, ray.origin, ray.direction, nearest);
        picker->SetHitElement(FindNearestVertexOrEdge(nearest));
        return kPicked;
    }
    return kNotPicked;
}

int CFace::PickWindow(IPickHelper* picker)
{
    std::vector<CPoint3d> clipped;
    const int clipping = ClipOuterPolygon(picker, clipped);
    if (clipping == kClipRemoved)
        return kCutAway;
    if (clipping == kClipChanged) {
        // A window pick needs every point inside: the loop stops at the first point without the
        // picked bit and returns that result, and an empty list returns kNotPicked.
        int result = kNotPicked;
        for (const CPoint3d& point : clipped) {
            result = picker->PickPoint(point);
            if (!(result & kPicked))
                break;
        }
        return result;
    }
    // Only the outer loop is tested, since holes lie within it; a use with no start vertex fails
    // the window.
    const CLoop* outer = GetOuterLoop();
    if (!outer)
        return kNotPicked;
    int result = kNotPicked;
    for (const CEdgeUse* use : outer->GetEdgeUses()) {
        const CVertex* vertex = use->GetStartVertex();
        result = vertex ? picker->PickPoint(vertex->GetPosition()) : kNotPicked;
        if (!(result & kPicked))
            break;
    }
    return result;
}

bool FacesOccludeInView(IModelView* view)
{
    // With no rendering options faces count as occluding; otherwise only a mode that shows faces,
    // with x-ray and back edges both off, hides what lies behind them.
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (!options)
        return true;
    return FaceStyle::ShowsFaces(options->GetRenderingMode()) && !options->GetXRay() &&
           !options->GetBackEdges();
}
