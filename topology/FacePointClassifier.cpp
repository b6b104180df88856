/*
 * Projects a face's loops once into a 2D frame on its plane, keeping every loop's points in one
 * array with a count per loop and a bounding box. It then answers where points, loops and other
 * coplanar faces lie by 2D point-in-polygon tests against slices of that array. Construction and
 * SetFace set up the frame before rebuilding, since Rebuild projects through it. ClassifyPoint2d
 * is the core test: the other questions call it, or test one face's stored points against
 * another's polygons. The two free functions check whether one face lies inside another and find
 * the faces shared by a set of edges.
 */
#include "topology/FacePointClassifier.h"

#include <algorithm>
#include <memory>

#include "geometry/Plane3d.h"
#include "geometry/Polygon2d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::ClassifyPointInPolygon2d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;

namespace {

// The start vertex positions of the loop's uses, in ring order.
std::vector<orbisk::geometry::CPoint3d> LoopPositions(const CLoop& loop,
                                                      const CTransform3d* transform = nullptr)
{
    // An optional transform maps each position first; uses with no start vertex are skipped.
    std::vector<orbisk::geometry::CPoint3d> positions;
    for (const CEdgeUse* use : loop.GetEdgeUses()) {
        if (const CVertex* vertex = use->GetStartVertex())
            positions.push_back(transform ? transform->MultiplyPoint(vertex->GetPosition())
                                          : vertex->GetPosition());
    }
    return positions;
}

}  // namespace

CFacePointClassifier::CFacePointClassifier(const CFace* face) : m_face(face)
{
    // The frame must exist before Rebuild projects the points; with a null face both return at
    // once and the classifier answers kNoFace.
    SetupFrame();
    Rebuild();
}

void CFacePointClassifier::SetFace(const CFace* face)
{
    m_face = face;
    SetupFrame();
    Rebuild();
}

void CFacePointClassifier::SetupFrame()
{
    // A null face leaves the previous frame unchanged.
    if (!m_face)
        return;
    CPlane3d plane = m_face->GetPlane();
    plane.Orient();
    m_origin = plane.GetPoint();
    CUnitVector3d u;
    CUnitVector3d v;
    CUnitVector3d(plane.GetNormal()).GetArbitraryAxes(u, v);
    m_u = u;
    m_v = v;
}

void CFacePointClassifier::Rebuild()
{
    // The lists are cleared first, so a null face leaves an empty classifier.
    m_points.clear();
    m_loopSizes.clear();
    m_bounds.SetEmpty();
    if (!m_face)
        return;
    // Every loop is walked by its bounded ring walk, the same walk that counts the face's edge
    // uses, so a ring read from a file that closes on itself elsewhere fills no more than that.
    m_points.reserve(static_cast<size_t>(std::max(0, m_face->GetEdgeUseCount())));
    for (int i = 0; i < m_face->GetLoopCount(); ++i) {
        const CLoop* loop = m_face->GetLoop(i);
        const size_t before = m_points.size();
        if (loop) {
            for (const CPoint3d& position : LoopPositions(*loop)) {
                m_points.push_back(Project(position));
                m_bounds.Add(m_points.back());
            }
        }
        // A count is pushed even for a null loop, so entry i always belongs to the face's loop i;
        // ClassifyPoint2d and FindLoopPoints rely on this when they call GetLoop(i).
        m_loopSizes.push_back(m_points.size() - before);
    }
}

CFacePointClassifier::CPoint2d CFacePointClassifier::Project(const CPoint3d& point) const
{
    const orbisk::geometry::CVector3d offset = point - m_origin;
    // The offset's components along the two frame axes; any distance from the plane is dropped.
    return {offset.Dot(m_u), offset.Dot(m_v)};
}

CFacePointClassifier::Slice CFacePointClassifier::SliceOf(int loopIndex) const
{
    Slice slice;
    // The slice starts after the points of every earlier loop: with sizes {4, 3, 5}, loop 2 starts
    // at 7 and holds 5. loopIndex must be below the number of loops.
    for (int i = 0; i < loopIndex; ++i)
        slice.first += m_loopSizes[static_cast<size_t>(i)];
    slice.count = m_loopSizes[static_cast<size_t>(loopIndex)];
    return slice;
}

CFacePointClassifier::Slice CFacePointClassifier::PointsToTest(bool outerOnly) const
{
    if (!outerOnly)
        return {0, m_points.size()};
    // Loop 0 is taken as the outer loop; a classifier without loops gives an empty slice.
    return m_loopSizes.empty() ? Slice{} : SliceOf(0);
}

int CFacePointClassifier::ClassifyPoint2d(const CPoint2d& point, bool outerOnly) const
{
    if (!m_face)
        return kNoFace;
    // The bounding box is a quick rejection before any polygon test.
    if (!m_bounds.Contains(point))
        return kOutside;
    int running = kNoFace;
    size_t first = 0;
    for (size_t i = 0; i < m_loopSizes.size(); ++i) {
        const size_t count = m_loopSizes[i];
        const CLoop* loop = m_face->GetLoop(static_cast<int>(i));
        const int r = ClassifyPointInPolygon2d(point, m_points.data() + first, count);
        first += count;
        // An outer loop must hold the point, else its own answer stands. A hole turns the answer
        // to outside when it holds the point and returns its code when the point lies on its
        // boundary. Example: a point inside the outer loop and inside a hole gets kInside, then
        // kOutside from the hole.
        if (loop && loop->IsOuter()) {
            if (r != kInside)
                return r;
            running = kInside;
        } else if (r == kOutside) {
            running = kInside;
        } else if (r == kInside) {
            return kOutside;
        } else {
            return r;
        }
        if (outerOnly)
            return running;
    }
    return running;
}

int CFacePointClassifier::ClassifyPointOuter(const CPoint3d& point) const
{
    if (!m_face)
        return kNoFace;
    const CPoint2d projected = Project(point);
    if (!m_bounds.Contains(projected))
        return kOutside;
    // Only the outer slice is tested, so a point in a hole counts as inside.
    const Slice outer = PointsToTest(true);
    return ClassifyPointInPolygon2d(projected, m_points.data() + outer.first, outer.count);
}

const CFacePointClassifier::CPoint2d* CFacePointClassifier::FindLoopPoints(const CLoop* loop) const
{
    if (!m_face || !loop)
        return nullptr;
    // A linear search by pointer through this face's loops.
    for (size_t i = 0; i < m_loopSizes.size(); ++i) {
        if (m_face->GetLoop(static_cast<int>(i)) == loop)
            return m_points.data() + SliceOf(static_cast<int>(i)).first;
    }
    return nullptr;
}

int CFacePointClassifier::ClassifyFace(const CFacePointClassifier& other, bool outerOnly) const
{
    if (!m_face)
        return kNoFace;
    // Disjoint bounding boxes settle the case without any point test.
    if (!m_bounds.Intersects(other.m_bounds))
        return kApart;
    int a = kNoFace;
    const Slice theirs = other.PointsToTest(outerOnly);
    // Every tested point of the other face must give one answer here: a point on this face's
    // boundary means touching, and two different answers mean overlapping.
    for (size_t i = theirs.first; i < theirs.first + theirs.count; ++i) {
        const int r = ClassifyPoint2d(other.m_points[i], outerOnly);
        if (r == kOnEdge || r == kOnVertex)
            return kTouching;
        if (a == kNoFace)
            a = r;
        else if (r != a)
            return kOverlapping;
    }
    int b = kNoFace;
    const Slice ours = PointsToTest(outerOnly);
    for (size_t i = ours.first; i < ours.first + ours.count; ++i) {
        const int r = other.ClassifyPoint2d(m_points[i], outerOnly);
        if (r == kOnEdge || r == kOnVertex)
            return kTouching;
        // A point of each face lying inside the other means the faces overlap.
        if (r == kInside && a == kInside)
            return kOverlapping;
        if (b == kNoFace)
            b = r;
        else if (r != b)
            return kOverlapping;
    }
    // a tells where the other face's points lie in this face and b where this face's points lie in
    // the other; an a or b still kNoFace, with no points tested, falls through to kOverlapping.
    if (a == kOutside && b == kOutside)
        return kApart;
    if (a == kOutside && b == kInside)
        return kInsideOther;
    if (a == kInside && b == kOutside)
        return kOtherInside;
    return kOverlapping;
}

int CFacePointClassifier::CompareWithFace(const CFace* face) const
{
    // A temporary classifier for the face, with all its loops.
    const CFacePointClassifier other(face);
    return ClassifyFace(other, false);
}

int CFacePointClassifier::ClassifyLoop(const CLoop* loop, const CTransform3d* transform) const
{
    if (!m_face || !loop)
        return kUndecided;
    const std::vector<CPoint3d> positions = LoopPositions(*loop, transform);
    if (positions.empty())
        return kUndecided;
    int common = kNoFace;
    for (const CPoint3d& position : positions) {
        // Each position is tested against the outer loop alone; a point on that boundary, or two
        // different answers, make the loop mixed.
        const int r = ClassifyPointOuter(position);
        if (common == kNoFace && (r == kOnEdge || r == kOnVertex))
            return kLoopMixed;
        if (common != kNoFace && r != common)
            return kLoopMixed;
        common = r;
    }
    std::vector<CPoint2d> polygon;
    polygon.reserve(positions.size());
    for (const CPoint3d& position : positions)
        polygon.push_back(Project(position));
    // Every stored point of this face, holes included, must then lie strictly on the far side of
    // the loop: outside a loop that lies inside, inside a loop that surrounds.
    for (const CPoint2d& point : m_points) {
        const int r = ClassifyPointInPolygon2d(point, polygon.data(), polygon.size());
        if ((common == kInside && r != kOutside) || (common == kOutside && r != kInside))
            return kLoopMixed;
    }
    if (common == kInside)
        return kLoopInside;
    return common == kOutside ? kLoopSurrounds : kUndecided;
}

int CFacePointClassifier::ClassifyLoopOf(const CFacePointClassifier& other, const CLoop* loop,
                                         bool outerOnly) const
{
    if (!m_face || !other.m_face || !loop)
        return kUndecided;
    // The loop's points are read from the other classifier, already projected in its frame, which
    // matches this frame when both faces share one plane.
    const CPoint2d* points = other.FindLoopPoints(loop);
    if (!points)
        return kUndecided;
    // The same search again, this time for the loop's point count.
    size_t count = 0;
    for (size_t i = 0; i < other.m_loopSizes.size(); ++i) {
        if (other.m_face->GetLoop(static_cast<int>(i)) == loop) {
            count = other.m_loopSizes[i];
            break;
        }
    }
    orbisk::geometry::CBoundingBox2d box;
    for (size_t i = 0; i < count; ++i)
        box.Add(points[i]);
    int result = kUndecided;
    for (size_t i = 0; i < count; ++i) {
        const int r = ClassifyPoint2d(points[i], outerOnly);
        // Points on this face's boundary are skipped instead of making the loop mixed; if every
        // point lies on it, the answer is kUndecided.
        if (r == kOnEdge || r == kOnVertex)
            continue;
        const int kind = r == kInside ? kLoopInside : kLoopSurrounds;
        if (result == kUndecided)
            result = kind;
        else if (kind != result)
            return kLoopMixed;
    }
    if (result == kUndecided)
        return kUndecided;
    for (const CPoint2d& point : m_points) {
        // Points outside the loop's box count as outside without a polygon test, and a point on
        // the loop's boundary does not make the loop mixed.
        const int r = box.Contains(point) ? ClassifyPointInPolygon2d(point, points, count) : kOutside;
        if ((result == kLoopInside && r == kInside) || (result == kLoopSurrounds && r == kOutside))
            return kLoopMixed;
    }
    return result;
}

bool IsFaceInsideFace(const CFace* a, const CFace* b)
{
    if (!a || !b || !a->GetPlane().IsEqual(b->GetPlane(), false, orbisk::geometry::kGeomTolerance))
        return false;
    const CFacePointClassifier classifier(b);
    for (int i = 0; i < a->GetLoopCount(); ++i) {
        const CLoop* loop = a->GetLoop(i);
        if (!loop)
            continue;
        for (const CPoint3d& position : LoopPositions(*loop)) {
            // Every vertex of every loop of a, holes included, must be strictly inside b; a face
            // with no loops counts as inside.
            if (classifier.ClassifyPoint(position) != CFacePointClassifier::kInside)
                return false;
        }
    }
    return true;
}

int FindFacesSharingEdges(int count, CEdge* const* edges, std::vector<CEntity*>& faces)
{
    // With no count or no edge array the result is 0 and faces is left unchanged.
    if (count < 1 || !edges)
        return 0;
    auto facesOf = [](const CEdge* edge, std::vector<CEntity*>& out) {
        out.clear();
        if (!edge)
            return;
        std::unique_ptr<CEnumFace> enumerator(edge->NewFaceEnumerator());
        CEntity* face = nullptr;
        // A loop not yet given to a face (one being built over these edges) names no face.
        while (enumerator && enumerator->Next(face)) {
            if (face)
                out.push_back(face);
        }
    };
    // The list starts as the faces of the first edge and keeps only those also found on each later
    // edge, stopping once it is empty; a null edge has no faces and so empties it.
    facesOf(edges[0], faces);
    std::vector<CEntity*> scratch;
    for (int i = 1; i < count && !faces.empty(); ++i) {
        facesOf(edges[i], scratch);
        std::erase_if(faces, [&](CEntity* face) {
            return std::find(scratch.begin(), scratch.end(), face) == scratch.end();
        });
    }
    return static_cast<int>(faces.size());
}
