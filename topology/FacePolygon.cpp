/*
 * Gathers a face's loop points, plus the points of openings cut into it, into one flat array with
 * the running point count after each loop and, per point, the edge ending there. It then draws
 * that polygon, tests points against it, clips it to a plane, and cuts it with a plane into
 * segments along the two planes' common line. Draw sends a single convex loop straight out and
 * hands anything else to the GLU tessellator, whose static callbacks reach the polygon through
 * their data pointer and write to OpenGL or to the view held in through. CFacePlaneCut pairs plane
 * crossings into intervals, and Merge splits them around holes and in-plane edges.
 */
#include "topology/FacePolygon.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "database/IModelView.h"
#include "geometry/Point2d.h"
#include "geometry/Polygon2d.h"
#include "geometry/Tolerance.h"
#include "platform/wgl/GluCallback.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceOpenings.h"
#include "topology/FaceTesselator.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::ClassifyPointInPolygon2d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// Registering an edge-flag routine makes GLU give independent triangles only.
void GLAPIENTRY IgnoreEdgeFlag(GLboolean, void*) {}

// 0 on the plane within the tolerance, else the sign of the plane's value.
int SideOf(const CPlane3d& plane, const CPoint3d& point)
{
    // Example: a signed distance smaller in size than the tolerance gives 0, and -0.2 gives -1.
    const double value = plane.SignedDistance(point);
    if (std::abs(value) < kGeomTolerance)
        return 0;
    return value < 0.0 ? -1 : 1;
}

}  // namespace

CFacePolygon::CFacePolygon(const CFace* face, IModelView* view, bool outerOnly)
{
    Build(face, view, outerOnly);
}

CFacePolygon::~CFacePolygon() = default;

void CFacePolygon::Build(const CFace* face, IModelView* view, bool outerOnly)
{
    // A null face leaves the polygon empty.
    if (!face)
        return;
    plane = face->GetPlane();
    const CLoop* outer = face->GetLoop(0);
    // Loop 0 is taken as the outer loop; only a single convex loop may skip the tessellator.
    isSimple = face->GetLoopCount() == 1 && outer && outer->IsConvex();
    loopEnds.reserve(static_cast<size_t>(face->GetLoopCount()));
    // One point and one edge slot per edge use are reserved.
    const size_t useCount = static_cast<size_t>(std::max(0, face->GetEdgeUseCount()));
    points.reserve(useCount);
    pointEdges.reserve(useCount);

    for (int i = 0; i < face->GetLoopCount(); ++i) {
        AddLoop(face->GetLoop(i), CTransform3d(), false, true);
        // With outerOnly only loop 0 is added, and openings are not gathered.
        if (outerOnly)
            return;
    }

    std::unique_ptr<CEnumOpeningLoop> openings(face->NewOpeningEnumerator(view));
    if (!openings || openings->GetCount() <= 0)
        return;
    // Any opening makes the polygon need tessellation.
    isSimple = 0;
    loopEnds.reserve(loopEnds.size() + static_cast<size_t>(openings->GetCount()));
    const CVector3d normal = plane.GetNormal();
    IOpeningLoop* opening = nullptr;
    while (openings->Next(opening)) {
        if (!opening)
            continue;
        // An opening is a hole, clockwise about the face normal whichever way the cutting
        // component's loop runs: its placed area tells whether it must be fed backwards.
        const CLoop* loop = opening->GetPerimeterLoop();
        if (!loop)
            continue;
        const CTransform3d placement = opening->GetPlacement();
        // A positive area about the face normal after placement means the loop runs
        // counter-clockwise, so it is added backwards.
        const bool reverse = loop->GetArea(normal, &placement) > 0.0;
        // Opening points carry no edge.
        AddLoop(loop, placement, reverse, false);
    }
}

void CFacePolygon::AddLoop(const CLoop* loop, const CTransform3d& transform, bool reverse, bool withEdges)
{
    if (!loop)
        return;
    // The walk is bounded: a ring read from a file may close on itself elsewhere.
    const std::vector<CEdgeUse*> uses = loop->GetEdgeUses();
    const size_t n = uses.size();
    // Fewer than three uses cannot bound an area and add nothing.
    if (n < 3)
        return;
    const size_t before = points.size();
    for (size_t k = 0; k < n; ++k) {
        // Forward the points are the start vertices of use 1..n; backwards of use n..1.
        const size_t at = reverse ? n - 1 - k : k;
        const CVertex* vertex = uses[at]->GetStartVertex();
        if (!vertex)
            continue;
        points.push_back(transform.MultiplyPoint(vertex->GetPosition()));
        // The edge that ends at the point: going forward the previous use's, backwards the
        // use's own (it runs from this point to the one before in the new order).
        const CEdgeUse* ending = reverse ? uses[at] : uses[(at + n - 1) % n];
        // Forward, the point of use 0 takes the edge of use 3, the one closing the ring; without
        // withEdges every slot is null.
        pointEdges.push_back(withEdges ? ending->GetEdge() : nullptr);
    }
    // Skipped vertices may leave too few points; the loop is then taken out again, so every stored
    // loop keeps at least three points and the two parallel arrays stay equal in length.
    if (points.size() - before < 3) {
        points.resize(before);
        pointEdges.resize(before);
        return;
    }
    // loopEnds holds the point count after each loop, the end index of its slice.
    loopEnds.push_back(static_cast<int32_t>(points.size()));
}

int CFacePolygon::GetLoopVertexCount(int loop) const
{
    // An out-of-range loop has no points.
    if (loop < 0 || loop >= GetLoopCount())
        return 0;
    return loopEnds[static_cast<size_t>(loop)] - LoopStart(loop);
}

const CFacePolygon::CPoint3d& CFacePolygon::GetLoopPoint(int loop, int index) const
{
    // No range check here: loop and index must lie within that loop's slice.
    return points[static_cast<size_t>(LoopStart(loop) + index)];
}

CEdge* CFacePolygon::GetPointEdge(int loop, int index) const
{
    return pointEdges[static_cast<size_t>(LoopStart(loop) + index)];
}

void CFacePolygon::GetLoopSegment(int loop, int index, CPoint3d& previous, CPoint3d& point,
                                  CEdge*& edge) const
{
    const int count = GetLoopVertexCount(loop);
    // Index 0 takes the last point as its predecessor, so the segments close the ring; the edge is
    // the one ending at point, the edge of this segment.
    previous = GetLoopPoint(loop, index == 0 ? count - 1 : index - 1);
    point = GetLoopPoint(loop, index);
    edge = GetPointEdge(loop, index);
}

void CFacePolygon::Draw(bool reverse, IModelView* view)
{
    const size_t n = points.size();
    if (loopEnds.empty() || (isSimple && n < 3))
        return;
    // through routes the callbacks to the view instead of OpenGL for this draw only; every path
    // out of the draw clears it.
    through = view;
    // Drawing the back side flips the normal and the point order together, so the winding matches
    // the normal.
    const CVector3d normal = reverse ? -plane.GetNormal() : plane.GetNormal();
    if (!isSimple) {
        Tessellate(normal, reverse);
        through = nullptr;
        return;
    }
    // A convex loop is sent as one primitive chosen by its size: 3 points a triangle, 4 a quad,
    // more a polygon.
    BeginTessellated(n == 3 ? GL_TRIANGLES : n == 4 ? GL_QUADS : GL_POLYGON, this);
    // The normal is set on OpenGL only when drawing straight to it.
    if (!through)
        glNormal3d(normal.x, normal.y, normal.z);
    for (size_t k = 0; k < n; ++k)
        TessellatedVertex(&points[reverse ? n - 1 - k : k].x, this);
    EndTessellated(this);
    through = nullptr;
}

void CFacePolygon::BeginTessellated(GLenum mode, void* polygon)
{
    // Used both as a GLU callback, whose data pointer is the polygon given to gluTessBeginPolygon,
    // and directly from Draw with this.
    if (IModelView* view = static_cast<CFacePolygon*>(polygon)->through) {
        // A polygon runs on into no other.
        view->EndPrimitive();
        view->BeginPrimitive(static_cast<int>(mode));
    } else {
        glBegin(mode);
    }
}

void CFacePolygon::TessellatedVertex(void* coords, void* polygon)
{
    // coords points at three consecutive doubles: x, y and z.
    const auto* p = static_cast<const double*>(coords);
    if (IModelView* view = static_cast<CFacePolygon*>(polygon)->through)
        view->Vertex(p[0], p[1], p[2]);
    else
        glVertex3dv(p);
}

void CFacePolygon::EndTessellated(void* polygon)
{
    if (IModelView* view = static_cast<CFacePolygon*>(polygon)->through)
        view->EndPrimitive();
    else
        glEnd();
}

void CFacePolygon::Combine(const double coords[3], void* [4], const float[4], void** out, void* polygon)
{
    // GLU asks for a new vertex where edges cross. Its coordinates are copied into storage kept in
    // combined, so the pointer handed back stays valid past this call; the neighbour data and
    // weights are not used, so the new vertex carries its position only.
    auto made = std::make_unique<double[]>(3);
    made[0] = coords[0];
    made[1] = coords[1];
    made[2] = coords[2];
    *out = made.get();
    static_cast<CFacePolygon*>(polygon)->combined.push_back(std::move(made));
}

void CFacePolygon::Tessellate(const CVector3d& normal, bool reverse)
{
    // A normal or any point that fails IsTessellatable draws nothing at all.
    if (!IsTessellatable(normal.x, normal.y, normal.z))
        return;
    for (const CPoint3d& point : points) {
        if (!IsTessellatable(point.x, point.y, point.z))
            return;
    }
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, AsGluCallback(&CFacePolygon::BeginTessellated));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, AsGluCallback(&CFacePolygon::TessellatedVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, AsGluCallback(&CFacePolygon::EndTessellated));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, AsGluCallback(&IgnoreEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, AsGluCallback(&CFacePolygon::Combine));
    gluTessNormal(tess, normal.x, normal.y, normal.z);
    // Only areas that the loops wind round positively about the normal are filled: inside a
    // counter-clockwise outer loop the count is 1, and a clockwise hole within it brings it back
    // to 0, leaving the hole empty.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    if (!through)
        glNormal3d(normal.x, normal.y, normal.z);
    // this becomes the data pointer that every data callback receives.
    gluTessBeginPolygon(tess, this);
    for (int i = 0; i < GetLoopCount(); ++i) {
        const int first = LoopStart(i);
        const int count = GetLoopVertexCount(i);
        if (count < 3)
            continue;
        gluTessBeginContour(tess);
        for (int k = 0; k < count; ++k) {
            // The coordinates are the polygon's own storage, which lives past the tessellation.
            double* coords = &points[static_cast<size_t>(first + (reverse ? count - 1 - k : k))].x;
            // The same pointer serves as location and vertex data, so TessellatedVertex gets the
            // point's own coordinates back.
            gluTessVertex(tess, coords, coords);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

bool CFacePolygon::ContainsPoint(const CPoint3d& point)
{
    // Orient puts the stored plane in canonical orientation, and origin, u and v are overwritten,
    // so this test changes the polygon's own plane and frame members.
    plane.Orient();
    origin = plane.GetPoint();
    CUnitVector3d(plane.GetNormal()).GetArbitraryAxes(u, v);
    if (points.empty())
        return false;
    auto project = [&](const CPoint3d& p) {
        const CVector3d offset = p - origin;
        return CPoint2d(u.Dot(offset), v.Dot(offset));
    };
    std::vector<CPoint2d> projected;
    projected.reserve(points.size());
    for (const CPoint3d& p : points)
        projected.push_back(project(p));
    const CPoint2d query = project(point);
    for (int i = 0; i < GetLoopCount(); ++i) {
        const int code = ClassifyPointInPolygon2d(query, projected.data() + LoopStart(i),
                                                  static_cast<size_t>(GetLoopVertexCount(i)));
        // The point must be inside loop 0 (code 1) and outside every other loop (code 8); a point
        // on any boundary, or inside a hole, is not contained.
        if (code != (i == 0 ? 1 : 8))
            return false;
    }
    return true;
}

bool CFacePolygon::ClipToPlane(const CPlane3d& cuttingPlane, bool* cut)
{
    // The old arrays are moved out and the polygon is rebuilt in place, keeping the part on the
    // positive side of the cutting plane and the points lying on it.
    const std::vector<CPoint3d> oldPoints = std::move(points);
    const std::vector<int32_t> oldEnds = std::move(loopEnds);
    const std::vector<CEdge*> oldEdges = std::move(pointEdges);
    points.clear();
    loopEnds.clear();
    pointEdges.clear();
    // Room for the old points plus two crossings per loop; more crossings simply grow the vectors.
    points.reserve(oldPoints.size() + 2 * oldEnds.size());
    pointEdges.reserve(points.capacity());

    bool anyCut = false;
    int32_t first = 0;
    for (size_t loop = 0; loop < oldEnds.size(); first = oldEnds[loop], ++loop) {
        const int32_t end = oldEnds[loop];
        const size_t before = points.size();
        bool anyInFront = false;
        if (end > first) {
            // prev starts at the loop's last point, so the closing side from last to first is
            // handled too.
            CPoint3d prev = oldPoints[static_cast<size_t>(end - 1)];
            int prevSide = SideOf(cuttingPlane, prev);
            for (int32_t k = first; k < end; ++k) {
                const CPoint3d& w = oldPoints[static_cast<size_t>(k)];
                // A point that repeats the previous one within the tolerance is dropped.
                if (w.IsEqual(prev, kGeomTolerance))
                    continue;
                CEdge* e = oldEdges[static_cast<size_t>(k)];
                const int side = SideOf(cuttingPlane, w);
                if (side == 0) {
                    points.push_back(w);
                    // Reached from behind, the side into this point runs along the cut line rather
                    // than along edge e, so it gets no edge.
                    pointEdges.push_back(prevSide == -1 ? nullptr : e);
                } else if (side < 0) {
                    if (prevSide > 0) {
                        // Going from front to back, the crossing ends a piece of edge e and takes
                        // it. Example: prev on side +1 and w on side -1 add LineCrossing(prev, w)
                        // with e.
                        points.push_back(cuttingPlane.LineCrossing(prev, w));
                        pointEdges.push_back(e);
                        anyCut = true;
                    }
                } else {
                    anyInFront = true;
                    if (prevSide < 0) {
                        // The piece from the crossing runs along the cut line, not along an edge.
                        points.push_back(cuttingPlane.LineCrossing(prev, w));
                        pointEdges.push_back(nullptr);
                        anyCut = true;
                    }
                    points.push_back(w);
                    pointEdges.push_back(e);
                }
                prev = w;
                prevSide = side;
            }
        }
        // A loop left with fewer than three points is dropped.
        if (points.size() - before < 3) {
            points.resize(before);
            pointEdges.resize(before);
        } else {
            loopEnds.push_back(static_cast<int32_t>(points.size()));
        }
        // If the outer loop is dropped or has no point strictly in front, the whole face is cut
        // away and false is returned at once, with cut not set.
        if (loop == 0 && (points.empty() || !anyInFront))
            return false;
    }
    if (cut)
        *cut = anyCut;
    // cut reports whether any side crossed the plane; true means some loop survived.
    return !points.empty();
}

CPoint3d IntersectLineWithPlane(const CPoint3d& p, const CPoint3d& q, const CPlane3d& plane)
{
    // The line runs along q to p; coincident points, or a line the plane does not meet, give p
    // itself.
    const orbisk::geometry::CUnitVector3d direction(p - q);
    CPoint3d crossing;
    if (!direction.IsNonZero() || !plane.IntersectLine(p, direction, crossing))
        return p;
    return crossing;
}

CFacePlaneCut::CFacePlaneCut()
{
    // Room for sixteen intervals before the vector grows.
    intervals.reserve(16);
}

bool CFacePlaneCut::Cut(const CFacePolygon& polygon, const CPlane3d& cuttingPlane)
{
    intervals.clear();
    crossings = 0;
    // Planes without a common line give no cut.
    if (!polygon.GetPlane().IntersectPlane(cuttingPlane, line))
        return false;
    for (int loop = 0; loop < polygon.GetLoopCount(); ++loop) {
        const int n = polygon.GetLoopVertexCount(loop);
        int start = -1;
        // The walk starts at the first point off the plane, so each transition has a side to come
        // from; a loop lying wholly in the plane ends the cut with false.
        for (int k = 0; k < n && start < 0; ++k) {
            if (SideOf(cuttingPlane, polygon.GetLoopPoint(loop, k)) != 0)
                start = k;
        }
        if (start < 0)
            return false;
        CPoint3d r = polygon.GetLoopPoint(loop, start);
        int f = SideOf(cuttingPlane, r);
        // Crossings pair up in the loop's own direction; a loop seen from the back side first
        // would pair them the other way round.
        const bool reverse = f < 0;
        // n steps from start return to start, covering every side once, the closing one included.
        for (int step = 1; step <= n; ++step) {
            const int k = (start + step) % n;
            const CPoint3d& p = polygon.GetLoopPoint(loop, k);
            const int w = SideOf(cuttingPlane, p);
            // Touching the plane from the front and leaving to the front adds two crossings at one
            // point, an empty interval that AddInterval drops; passing through via an on-plane
            // point adds one; touching from behind adds none.
            if (w == 0) {
                // A side lying in the plane becomes an interval carrying the edge that ends at p,
                // the edge of that side.
                if (f == 0)
                    AddInterval(r, p, reverse, polygon.GetPointEdge(loop, k));
                else if (f > 0)
                    AddCrossing(p, reverse);
            } else if (f != 0 && w != f) {
                AddCrossing(IntersectLineWithPlane(p, r, cuttingPlane), reverse);
            } else if (f == 0 && w > 0) {
                AddCrossing(r, reverse);
            }
            r = p;
            f = w;
        }
        // An outer loop that yields no interval gives no cut.
        if (loop == 0 && intervals.empty())
            return false;
    }
    Merge();
    return !intervals.empty();
}

void CFacePlaneCut::AddCrossing(const CPoint3d& point, bool reverse)
{
    // Even counts open a piece and odd counts close it: crossings at t = 2 then t = 5 make the
    // interval (2, 5). The count is not reset between loops.
    if (crossings % 2 == 0)
        pendingStart = point;
    else
        AddInterval(pendingStart, point, reverse, nullptr);
    ++crossings;
}

void CFacePlaneCut::AddInterval(const CPoint3d& p, const CPoint3d& q, bool reverse, CEdge* edge)
{
    // A piece shorter than the tolerance is dropped.
    if (p.IsEqual(q, kGeomTolerance))
        return;
    double t0 = line.GetParameter(p);
    double t1 = line.GetParameter(q);
    // Pieces from a loop whose walk starts behind the plane are turned, so their direction follows
    // the loop direction.
    if (reverse)
        std::swap(t0, t1);
    intervals.push_back({t0, t1, edge});
}

void CFacePlaneCut::Merge()
{
    // Intervals that carry an edge, the sides lying in the plane, move to the front in their old
    // order; edgeCount counts them.
    const auto firstInterior = std::stable_partition(intervals.begin(), intervals.end(),
                                                     [](const Interval& i) { return i.edge != nullptr; });
    const size_t edgeCount = static_cast<size_t>(firstInterior - intervals.begin());
    auto low = [](const Interval& i) { return std::min(i.t0, i.t1); };
    auto high = [](const Interval& i) { return std::max(i.t0, i.t1); };
    auto contains = [&](const Interval& outer, const Interval& inner) {
        return low(outer) <= low(inner) + kGeomTolerance && high(outer) >= high(inner) - kGeomTolerance;
    };

    // A hole's piece runs against the region's piece that holds it: exchanging their ends
    // splits the region's piece around the hole.
    for (size_t i = edgeCount; i < intervals.size(); ++i) {
        // Example: a region piece (0, 10) holds a hole piece (6, 4) running the other way;
        // exchanging t1 gives (0, 4) and (6, 10), leaving the span 4 to 6 uncut.
        for (size_t j = edgeCount; j < intervals.size(); ++j) {
            if (j == i || (intervals[i].t0 < intervals[i].t1) == (intervals[j].t0 < intervals[j].t1) ||
                !contains(intervals[j], intervals[i]))
                continue;
            std::swap(intervals[i].t1, intervals[j].t1);
            break;
        }
    }

    // A face edge in the cutting plane is drawn as itself: the interior pieces lose its span.
    for (size_t e = 0; e < edgeCount; ++e) {
        // Example: a forward piece (0, 10) holding an edge spanning 3 to 5 keeps (0, 3) and (5,
        // 10), and a piece the edge covers whole is erased without advancing j. Erasures and
        // appends all lie past edgeCount, so the edge intervals being read stay in place.
        const double cutLow = low(intervals[e]);
        const double cutHigh = high(intervals[e]);
        const Interval removed = intervals[e];
        for (size_t j = edgeCount; j < intervals.size();) {
            if (!contains(intervals[j], removed)) {
                ++j;
                continue;
            }
            const Interval piece = intervals[j];
            const bool forward = piece.t0 < piece.t1;
            std::vector<Interval> kept;
            if (low(piece) < cutLow - kGeomTolerance)
                kept.push_back(forward ? Interval{low(piece), cutLow, nullptr}
                                       : Interval{cutLow, low(piece), nullptr});
            if (high(piece) > cutHigh + kGeomTolerance)
                kept.push_back(forward ? Interval{cutHigh, high(piece), nullptr}
                                       : Interval{high(piece), cutHigh, nullptr});
            // A backward piece keeps its direction and its parts follow the way it runs: (10, 0)
            // around 3 to 5 becomes (10, 5) then (3, 0).
            if (!forward)
                std::reverse(kept.begin(), kept.end());
            if (kept.empty()) {
                intervals.erase(intervals.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            intervals[j] = kept[0];
            if (kept.size() > 1)
                intervals.push_back(kept[1]);
            ++j;
        }
    }
}

void CFacePlaneCut::GetSegment(int i, CPoint3d& start, CPoint3d& end, CEdge*& edge) const
{
    const Interval& interval = intervals[static_cast<size_t>(i)];
    // Parameters map back to points on the planes' common line; edge is null for interior pieces
    // and set for sides lying in the plane.
    start = line.GetPointAt(interval.t0);
    end = line.GetPointAt(interval.t1);
    edge = interval.edge;
}
