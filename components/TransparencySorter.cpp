/*
 * Orders transparent faces and other drawing elements so that they can be drawn from back to
 * front. CTransparencySorter::Init picks a strategy by mode. Mode 1 sorts by the distance of each
 * bounding-box centre. Mode 2 sorts by window depth, then moves records that pairwise tests find
 * behind a nearer one. Any other mode gives no strategy, and Add and Draw then do nothing. Add
 * keeps at most capacity records, and Draw draws the farthest first, stopping as soon as the view
 * suppresses drawing. Both strategies share the eye point, eye plane and perspective flag read
 * from the view's camera.
 */
#include "components/TransparencySorter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "components/ArrowHeads.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Image.h"
#include "database/DrawingElement.h"
#include "database/EntityTypes.h"
#include "database/IModelView.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Line3d.h"
#include "geometry/Plane3d.h"
#include "geometry/Polygon2d.h"
#include "geometry/Tolerance.h"
#include "geometry/Transform3d.h"
#include "settings/Camera.h"
#include "settings/ViewDefinition.h"
#include "topology/Face.h"
#include "topology/FacePointClassifier.h"
#include "topology/FacePolygon.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CInterval1d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygon2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

// The strategy of a sorter. The eye is kept in the coordinates the component is drawn in.
class CTransSortImpl {
public:
    explicit CTransSortImpl(IModelView* view);
    virtual ~CTransSortImpl() = default;
    virtual void Add(CFace* face, CDrawingElement* other) = 0;
    virtual void Draw(IModelView* view) = 0;

protected:
    // From the eye point in perspective; from the eye plane, unsigned, in parallel projection.
    double DepthDistance(const CPoint3d& point) const;
    // A plane given in model coordinates, carried into the drawing coordinates.
    CPlane3d ToDrawing(const CPlane3d& plane) const { return toDrawing.MultiplyPlane(plane); }

    // Identity unless the view has elements; then it is the view's inverse transformation.
    CTransform3d toDrawing;
    CPoint3d eyePoint;
    // Through the eye, its normal the viewing direction: the scene lies on its positive side.
    CPlane3d eyePlane{0, 0, 1, 0};
    // 1 for a perspective camera, 0 for parallel projection.
    uint8_t perspective = 0;
};

CTransSortImpl::CTransSortImpl(IModelView* view)
{
    // Without a view definition the sorter keeps parallel projection, the default eye point and
    // the plane z = 0 as its eye plane.
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    const CCamera& camera = definition->GetCamera();
    perspective = camera.IsPerspective() ? 1 : 0;
    eyePoint = camera.GetEye();
    eyePlane = CPlane3d(eyePoint, camera.GetDirection());
    // When the view has elements, the eye point and eye plane are carried by the inverse
    // transformation so they meet the geometry in the same coordinates.
    if (view->HasElements()) {
        toDrawing = view->GetInverseTransform();
        toDrawing.TransformPoint(eyePoint);
        eyePlane = ToDrawing(eyePlane);
    }
}

double CTransSortImpl::DepthDistance(const CPoint3d& point) const
{
    // Parallel projection ignores where the eye sits along the view, so only the distance from the
    // eye plane ranks points.
    return perspective ? eyePoint.DistanceTo(point) : std::abs(eyePlane.SignedDistance(point));
}

namespace {

// ---------------------------------------------------------------------------------------
// Box-centre sort.

struct CenterSortItem {
    CDrawingElement* entity = nullptr;
    uint8_t isImage = 0;
    double depth = 0.0;
};

class CBboxCenterSort : public CTransSortImpl {
public:
    // A negative capacity is taken as 0, which makes Add drop every record.
    CBboxCenterSort(int capacity, IModelView* view) : CTransSortImpl(view), capacity(std::max(0, capacity))
    {
        records.reserve(static_cast<size_t>(this->capacity));
    }

    void Add(CFace* face, CDrawingElement* other) override
    {
        // A face wins when both are given; records past capacity are silently dropped.
        CDrawingElement* entity = face ? face : other;
        if (!entity || static_cast<int>(records.size()) >= capacity)
            return;
        CenterSortItem item;
        item.entity = entity;
        // Only a non-face element of image type counts as an image.
        item.isImage = !face && other->GetEntityType() == kEntityImage;
        // Depth is measured at the centre of the element's bounds.
        item.depth = DepthDistance(entity->GetBounds().GetCenter());
        records.push_back(item);
    }

    void Draw(IModelView* view) override
    {
        if (view->IsDrawingSuppressed())
            return;
        // Non-images sort before images, each group by rising depth, so walking backwards draws
        // all images first, farthest to nearest, then the rest the same way. E.g. face at 2, image
        // at 5 and face at 7 sort as face 2, face 7, image 5 and are drawn as image 5, face 7,
        // face 2.
        std::sort(records.begin(), records.end(), [](const CenterSortItem& a, const CenterSortItem& b) {
            if (a.isImage != b.isImage)
                return !a.isImage;
            return a.depth < b.depth;
        });
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            // Checked before each element so that a suppressed view stops drawing partway through
            // the list.
            if (view->IsDrawingSuppressed())
                return;
            it->entity->Draw(view);
        }
    }

private:
    std::vector<CenterSortItem> records;
    int capacity;
};

// ---------------------------------------------------------------------------------------
// Region codes of points against axis-aligned boxes: per axis 0 inside, 1 below, 2 above;
// x in bits 0-1, y in bits 2-3, z in bits 4-5.

int AxisCode(int code, int axis)
{
    // The two bits of one axis: 0, 1 or 2.
    return (code >> (2 * axis)) & 3;
}

int RegionCode(const CPoint3d& p, const CBoundingBox3d& box, int defaults = 0)
{
    // Each axis's code from defaults is handed to ClassifyInInterval with that coordinate. E.g. a
    // point below the box in x, inside in y and above in z gives 1 | 0 << 2 | 2 << 4 = 33.
    return ClassifyInInterval(p.x, AxisCode(defaults, 0), box.x) |
           ClassifyInInterval(p.y, AxisCode(defaults, 1), box.y) << 2 |
           ClassifyInInterval(p.z, AxisCode(defaults, 2), box.z) << 4;
}

int MirrorCode(int code)
{
    // Swaps below and above on each axis and leaves inside alone: 33 becomes 2 | 1 << 4 = 18.
    int mirrored = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int c = AxisCode(code, axis);
        mirrored |= (c == 1 ? 2 : c == 2 ? 1 : c) << (2 * axis);
    }
    return mirrored;
}

// Whether code b lies in the region that code a names.
bool InRegion(int a, int b)
{
    // Code 0, inside the box, holds only code 0.
    if (a == 0)
        return b == 0;
    if (a == b)
        return true;
    // Sharing no bit means b is inside, or on the other side, on every axis that a names.
    if ((a & b) == 0)
        return false;
    int axes[3];
    int count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (AxisCode(a, axis) != 0)
            axes[count++] = axis;
    }
    // A one-axis code holds only itself, which the equality test above already covers.
    if (count == 1)
        return false;
    // A corner region holds any code that shares a bit with it and is on the opposite side on no
    // axis.
    if (count == 3)
        return (b & MirrorCode(a)) == 0;
    // For an edge region, w is the axis that a leaves inside. b must be inside on w and match a on
    // u or v while inside on the other. E.g. a = 5 (below in x and y) holds 1 and 4 but not 17,
    // which leaves the box in z.
    const int u = axes[0], v = axes[1], w = 3 - u - v;
    if (AxisCode(b, w) != 0)
        return false;
    return (AxisCode(b, u) == AxisCode(a, u) && AxisCode(b, v) == 0) ||
           (AxisCode(b, v) == AxisCode(a, v) && AxisCode(b, u) == 0);
}

// Whether a point of code b lies behind the box, seen from an eye of code e.
bool IsBeyond(int e, int b, bool perspective)
{
    // An eye inside the box sees every outside point as beyond.
    if (e == 0)
        return b != 0;
    // In perspective a point is beyond when it is on the eye's side on no axis, or when it is
    // inside the box.
    if (perspective)
        return (b & e) == 0 || b == 0;
    // In parallel projection the point must lie in the region opposite the eye's.
    return InRegion(MirrorCode(e), b);
}

// ---------------------------------------------------------------------------------------
// Point visitors of a face's outer loop.

class CFaceBounds : public CPointProc {
public:
    CFaceBounds(IModelView* view, CBoundingBox3d& box) : view(view), box(box) {}
    bool Visit(const CPoint3d& point) override
    {
        // Points that ModelToScreen cannot place are left out of the window box; returning true
        // walks the whole loop.
        CPoint3d window;
        if (view->ModelToScreen(point, window))
            box.Add(window);
        return true;
    }

private:
    IModelView* view;
    CBoundingBox3d& box;
};

class CFaceProjector : public CPointProc {
public:
    CFaceProjector(const CTransform3d& transform, IModelView* view, CPolygon2d& polygon)
        : transform(transform), view(view), polygon(polygon)
    {}
    bool Visit(const CPoint3d& point) override
    {
        CPoint3d window;
        // Each point is placed by transform before projection; points that cannot be projected are
        // left out of the polygon.
        if (view->ModelToScreen(transform.MultiplyPoint(point), window))
            polygon.AddPoint({window.x, window.y});
        return true;
    }

private:
    const CTransform3d& transform;
    IModelView* view;
    CPolygon2d& polygon;
};

// Looks for a vertex, carried into a box's coordinates, in the region the eye sees the box
// from (or, in swapped mode, beyond the box).
class CFaceBboxTest : public CPointProc {
public:
    CFaceBboxTest(const CTransform3d& toBox, const CBoundingBox3d& box, int eyeCode, int defaults,
                  bool perspective, bool swapped)
        : toBox(toBox),
          box(box),
          eyeCode(eyeCode),
          defaults(defaults),
          perspective(perspective),
          swapped(swapped)
    {}
    bool Visit(const CPoint3d& point) override
    {
        const int code = RegionCode(toBox.MultiplyPoint(point), box, defaults);
        // Returning false on the first hit stops the walk with found set.
        found = swapped ? IsBeyond(eyeCode, code, perspective) : InRegion(eyeCode, code);
        return !found;
    }
    bool found = false;

private:
    const CTransform3d& toBox;
    const CBoundingBox3d& box;
    int eyeCode;
    int defaults;
    bool perspective;
    bool swapped;
};

class CFaceInsideBbox : public CPointProc {
public:
    CFaceInsideBbox(const CTransform3d& toBox, const CBoundingBox3d& box, int defaults)
        : toBox(toBox), box(box), defaults(defaults)
    {}
    bool Visit(const CPoint3d& point) override
    {
        // The first vertex strictly inside the box sets found and stops the walk.
        found = RegionCode(toBox.MultiplyPoint(point), box, defaults) == 0;
        return !found;
    }
    bool found = false;

private:
    const CTransform3d& toBox;
    const CBoundingBox3d& box;
    int defaults;
};

// Which side of a plane a loop lies on: +1 all positive, -1 all negative, 0 both or neither.
class CIsLoopAbovePlane : public CPointProc {
public:
    CIsLoopAbovePlane(const CPlane3d& plane, const CTransform3d& transform)
        : plane(plane), transform(transform)
    {}
    bool Visit(const CPoint3d& point) override
    {
        const double value = plane.SignedDistance(transform.MultiplyPoint(point));
        // Points within tolerance of the plane decide nothing, so a loop lying wholly on the plane
        // keeps side 0.
        if (std::abs(value) < kGeomTolerance)
            return true;
        const int sign = value > 0.0 ? 1 : -1;
        if (!seen) {
            seen = true;
            side = sign;
            return true;
        }
        // A point on the other side from the first one settles the answer at 0 and stops the walk.
        if (sign != side) {
            side = 0;
            return false;
        }
        return true;
    }
    int side = 0;

private:
    const CPlane3d& plane;
    const CTransform3d& transform;
    bool seen = false;
};

bool WalkOuterLoop(const CFace* face, CPointProc& visitor)
{
    const CLoop* loop = face ? face->GetOuterLoop() : nullptr;
    return loop && loop->ForEachVertexPoint(visitor);
}

// ---------------------------------------------------------------------------------------
// 2D outline helpers, in window pixels.

struct Dir2 {
    double x = 0.0;
    double y = 0.0;
};

Dir2 UnitFrom(const CPoint2d& from, const CPoint2d& to)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Points closer than kNearZero give the zero direction, whose cross products are 0, so it
    // passes no side test.
    if (length <= orbisk::geometry::kNearZero)
        return {};
    return {dx / length, dy / length};
}

double Cross(const Dir2& u, const Dir2& v)
{
    // The z of the 2D cross product, positive when v turns counterclockwise from u in x-y axes.
    return u.x * v.y - u.y * v.x;
}

Dir2 Oriented(Dir2 u, bool orientation)
{
    // With orientation false the direction is turned round, so one side test serves outlines
    // running either way round.
    if (!orientation)
        u.x = -u.x, u.y = -u.y;
    return u;
}

bool TurnsInto(Dir2 u, const Dir2& v, bool orientation)
{
    // Only true when v lies at least kGeomTolerance to the positive side of the oriented u.
    return Cross(Oriented(u, orientation), v) >= kGeomTolerance;
}

bool InCorner(Dir2 u, Dir2 w, const Dir2& v, bool orientation)
{
    return Cross(Oriented(u, orientation), v) >= kGeomTolerance &&
           Cross(Oriented(w, orientation), v) >= kGeomTolerance;
}

// Whether a vertex of b enters the interior of a (o: a runs the outline's way round).
bool VertexInside(const CPolygon2d& a, bool orientation, const CPolygon2d& b)
{
    const size_t na = a.points.size(), nb = b.points.size();
    if (na == 0 || nb == 0)
        return false;
    for (size_t k = 0; k < nb; ++k) {
        const CPoint2d& point = b.points[k];
        // A vertex strictly inside a decides at once; vertices outside a are skipped.
        const int where = a.Classify(point);
        if (where == orbisk::geometry::kInsidePolygon)
            return true;
        if (where != orbisk::geometry::kOnPolygonEdge && where != orbisk::geometry::kOnPolygonVertex)
            continue;
        // For a vertex touching a's outline, the directions to b's previous and next vertices tell
        // whether b leaves that point into a's interior.
        const Dir2 pb = UnitFrom(point, b.points[(k + nb - 1) % nb]);
        const Dir2 nextB = UnitFrom(point, b.points[(k + 1) % nb]);
        bool atVertex = false;
        // At a vertex of a, b enters when one of its directions lies on the inner side of both a
        // edges meeting there; otherwise this b vertex decides nothing.
        for (size_t m = 0; m < na; ++m) {
            const double dx = a.points[m].x - point.x, dy = a.points[m].y - point.y;
            if (std::abs(dx) < kGeomTolerance && std::abs(dy) < kGeomTolerance &&
                dx * dx + dy * dy < kGeomTolerance * kGeomTolerance) {
                const Dir2 pa = UnitFrom(a.points[(m + na - 1) % na], a.points[m]);
                const Dir2 nextA = UnitFrom(a.points[m], a.points[(m + 1) % na]);
                if (InCorner(pa, nextA, pb, orientation) || InCorner(pa, nextA, nextB, orientation))
                    return true;
                atVertex = true;
                break;
            }
        }
        if (atVertex)
            continue;
        // On an edge of a, strictly between its ends and within tolerance of it, b enters when one
        // of its directions turns to that edge's inner side; only the first such edge is tested.
        for (size_t m = 0; m < na; ++m) {
            const CPoint2d& s = a.points[m];
            const CPoint2d& e = a.points[(m + 1) % na];
            const double ex = e.x - s.x, ey = e.y - s.y;
            const double lengthSquared = ex * ex + ey * ey;
            // Zero-length edges of a are skipped.
            if (lengthSquared <= orbisk::geometry::kZeroLengthSquared)
                continue;
            const double t = ((point.x - s.x) * ex + (point.y - s.y) * ey) / lengthSquared;
            const double fx = s.x + t * ex - point.x, fy = s.y + t * ey - point.y;
            if (t <= 0.0 || t >= 1.0 || fx * fx + fy * fy >= kGeomTolerance * kGeomTolerance)
                continue;
            const Dir2 ea = UnitFrom(s, e);
            if (TurnsInto(ea, pb, orientation) || TurnsInto(ea, nextB, orientation))
                return true;
            break;
        }
    }
    return false;
}

bool SegmentsCross(const CPoint2d& p0, const CPoint2d& p1, const CPoint2d& q0, const CPoint2d& q1)
{
    double t = 0.0;
    // The 2D segments are tested as 3D segments at z = 0; the returned parameter is not used.
    return IntersectSegments2d({p0.x, p0.y, 0}, {p1.x, p1.y, 0}, {q0.x, q0.y, 0}, {q1.x, q1.y, 0}, t);
}

bool EdgesCross(const CPolygon2d& a, const CPolygon2d& b)
{
    const size_t na = a.points.size(), nb = b.points.size();
    if (na < 2 || nb < 2)
        return false;
    for (size_t m = 0; m < na; ++m) {
        const CPoint2d& p0 = a.points[m];
        const CPoint2d& p1 = a.points[(m + 1) % na];
        // A segment of a lying wholly on one outside side of b's box in x or y cannot meet b, so
        // it skips the inner loop.
        const int x0 = ClassifyInInterval(p0.x, 0, b.box.x), x1 = ClassifyInInterval(p1.x, 0, b.box.x);
        const int y0 = ClassifyInInterval(p0.y, 0, b.box.y), y1 = ClassifyInInterval(p1.y, 0, b.box.y);
        if ((x0 != 0 && x0 == x1) || (y0 != 0 && y0 == y1))
            continue;
        for (size_t k = 0; k < nb; ++k) {
            if (SegmentsCross(p0, p1, b.points[k], b.points[(k + 1) % nb]))
                return true;
        }
    }
    return false;
}

double OverlapLength(const CInterval1d& a, const CInterval1d& b)
{
    // The length of the part the two intervals have in common.
    return CInterval1d::Intersection(a, b).GetLength();
}

// The twelve edges of a box as pairs of corner indices.
constexpr int kBoxEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// ---------------------------------------------------------------------------------------
// Depth sort.

struct DepthSortItem {
    CDrawingElement* entity = nullptr;
    // Window x and y in pixels, z the window depth from 0 (near) to 1 (far).
    CBoundingBox3d box;
    // Set when the plane faces the eye. ItemPlane then reverses it, so the plane's positive side
    // always points away from the eye.
    uint8_t reversed = 0;
    // Set when the near plane cut the item, so its outline or box points are clipped again before
    // projection.
    uint8_t clipped = 0;
    // Set once Draw has moved the record; a moved record is never moved again.
    uint8_t moved = 0;
};

class CSimpleNNSSort : public CTransSortImpl {
public:
    CSimpleNNSSort(int capacity, IModelView* view);
    void Add(CFace* face, CDrawingElement* other) override;
    void Draw(IModelView* view) override;

private:
    bool IsFrontFacing(const CPlane3d& plane) const;
    void FaceWindowBox(const CFace* face, DepthSortItem& item) const;
    void InstanceWindowBox(const CComponentInstance* instance, DepthSortItem& item) const;
    bool IsInterrupted() const { return view->IsDrawingSuppressed(); }
    int CompareItems(int i, int j) const;

    // The face a record stands for (an image's own face) with the transformation that places it.
    const CFace* RecordFace(const DepthSortItem& item, CTransform3d& transform) const;
    CPlane3d ItemPlane(const DepthSortItem& item) const;
    bool RecordBox(const DepthSortItem& item, CBoundingBox3d& box, CTransform3d& transform) const;

    int CompareFacePlanes(int i, int j) const;
    int LoopSideOfPlane(const CFace* face, const CTransform3d& transform, const CPlane3d& plane) const;
    int CompareBoxes(int i, int j) const;
    int EyeCode(const CTransform3d& transform, const CBoundingBox3d& box) const;
    bool AnyCornerBeyond(const CBoundingBox3d& box, int eye, const CBoundingBox3d& other,
                         const CTransform3d& otherToBox) const;
    int CompareFaceAndBox(int f, int k, bool swapped) const;
    bool FaceInsideBox(const CFace* face, const CTransform3d& transform, const CBoundingBox3d& box,
                       int defaults) const;
    bool BoxOverlapsFaceOutline(int f, int k) const;
    CPolygon2d ProjectOutline(const CFace* face, const CTransform3d& transform, bool clipped) const;
    bool ProjectionsOverlap(int i, int j) const;

    std::vector<DepthSortItem> records;
    int capacity;
    // The view given at construction, used by IsInterrupted and all projections; Draw draws into
    // the view passed to it.
    IModelView* view;
    // The near clipping plane in drawing coordinates, with its normal along the view direction.
    CPlane3d nearPlane{0, 0, 1, 0};
};

CSimpleNNSSort::CSimpleNNSSort(int capacity, IModelView* view)
    : CTransSortImpl(view), capacity(std::max(0, capacity)), view(view)
{
    records.reserve(static_cast<size_t>(this->capacity));
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    const CCamera& camera = definition->GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    // The eye is moved along the view direction by the near distance. E.g. an eye at z 0 looking
    // along +z with near 0.1 gives the plane z = 0.1.
    nearPlane =
        ToDrawing(CPlane3d(camera.GetEye() + CVector3d(direction) * definition->GetNear(), direction));
}

bool CSimpleNNSSort::IsFrontFacing(const CPlane3d& plane) const
{
    // In perspective a plane faces the eye when the eye is on its positive side; in parallel
    // projection, when its normal opposes the viewing direction.
    if (perspective)
        return plane.SignedDistance(eyePoint) > 0.0;
    return eyePlane.GetNormal().Dot(plane.GetNormal()) < 0.0;
}

void CSimpleNNSSort::FaceWindowBox(const CFace* face, DepthSortItem& item) const
{
    // An empty window box makes Add drop the record.
    item.box.SetEmpty();
    const CBoundingBox3d bounds = face->GetBounds();
    if (bounds.IsEmpty())
        return;
    // Half the diagonal bounds how far any box point lies from the centre. E.g. with diagonal 10:
    // centre distance -6 drops the face, 6 projects the loop directly, and 3 needs clipping.
    const double a = bounds.GetDiagonal();
    const double b = nearPlane.SignedDistance(bounds.GetCenter());
    if (b < -0.5 * a)
        return;
    if (b > 0.5 * a) {
        CFaceBounds visitor(view, item.box);
        WalkOuterLoop(face, visitor);
        return;
    }
    // Only the first loop of the clipped polygon is projected.
    CFacePolygon polygon(face, view, true);
    bool cut = false;
    if (!polygon.ClipToPlane(nearPlane, &cut) || polygon.GetLoopCount() == 0)
        return;
    item.clipped = cut ? 1 : 0;
    for (int k = polygon.GetLoopVertexCount(0) - 1; k >= 0; --k) {
        CPoint3d window;
        if (view->ModelToScreen(polygon.GetLoopPoint(0, k), window))
            item.box.Add(window);
    }
}

void CSimpleNNSSort::InstanceWindowBox(const CComponentInstance* instance, DepthSortItem& item) const
{
    item.box.SetEmpty();
    const CComponentDefinition* definition = instance->GetDefinition();
    if (!definition)
        return;
    const CBoundingBox3d box = definition->GetBounds();
    if (box.IsEmpty())
        return;
    const CTransform3d& transform = instance->GetTransform();
    // Each of the twelve box edges, placed by the instance, is clipped to the near plane; edges
    // wholly cut away add nothing.
    for (const auto& edge : kBoxEdges) {
        const CPoint3d from = transform.MultiplyPoint(box.GetCorner(edge[0]));
        const CPoint3d to = transform.MultiplyPoint(box.GetCorner(edge[1]));
        CLine3d line(from, to);
        if (!line.ClipToPlane(nearPlane))
            continue;
        CPoint3d start, end;
        line.GetStartPoint(start);
        line.GetEndPoint(end);
        // An endpoint that clipping moved marks the record as clipped.
        if (!item.clipped && (!start.IsEqual(from, kGeomTolerance) || !end.IsEqual(to, kGeomTolerance)))
            item.clipped = 1;
        CPoint3d window;
        if (view->ModelToScreen(start, window))
            item.box.Add(window);
        if (view->ModelToScreen(end, window))
            item.box.Add(window);
    }
}

void CSimpleNNSSort::Add(CFace* face, CDrawingElement* other)
{
    if (static_cast<int>(records.size()) >= capacity)
        return;
    DepthSortItem item;
    if (face) {
        item.entity = face;
        item.reversed = IsFrontFacing(face->GetPlane()) ? 1 : 0;
        FaceWindowBox(face, item);
    } else {
        // Non-face elements take part only as component instances; any other element is dropped.
        auto* instance = As<CComponentInstance>(other);
        if (!instance)
            return;
        item.entity = instance;
        InstanceWindowBox(instance, item);
        // Images also get a facing flag, from the plane through their origin normal to their z
        // axis.
        if (instance->GetEntityType() == kEntityImage) {
            const CTransform3d& placement = instance->GetTransform();
            item.reversed = IsFrontFacing(CPlane3d(placement.GetOrigin(), placement.GetZAxis())) ? 1 : 0;
        }
    }
    // An empty window box, e.g. from a face wholly behind the near plane, drops the record.
    if (item.box.x.IsEmpty())
        return;
    records.push_back(item);
}

const CFace* CSimpleNNSSort::RecordFace(const DepthSortItem& item, CTransform3d& transform) const
{
    // Faces come with the identity; an image's face comes with the image's transformation.
    transform = CTransform3d();
    const int type = item.entity->GetEntityType();
    if (type == kEntityFace)
        return static_cast<const CFace*>(item.entity);
    if (type == kEntityImage) {
        const auto* image = static_cast<const CImage*>(item.entity);
        transform = image->GetTransform();
        return image->GetFace();
    }
    return nullptr;
}

CPlane3d CSimpleNNSSort::ItemPlane(const DepthSortItem& item) const
{
    // Elements that are neither faces nor images get the plane z = 0.
    CPlane3d plane{0, 0, 1, 0};
    const int type = item.entity->GetEntityType();
    if (type == kEntityFace) {
        plane = static_cast<const CFace*>(item.entity)->GetPlane();
    } else if (type == kEntityImage) {
        const CTransform3d& placement = static_cast<const CImage*>(item.entity)->GetTransform();
        plane = CPlane3d(placement.GetOrigin(), placement.GetZAxis());
    }
    if (item.reversed)
        plane.Reverse();
    return plane;
}

bool CSimpleNNSSort::RecordBox(const DepthSortItem& item, CBoundingBox3d& box, CTransform3d& transform) const
{
    // Only a component instance whose definition has non-empty bounds gives a box; box is in the
    // definition's coordinates, and transform places it.
    const auto* instance = As<CComponentInstance>(item.entity);
    const CComponentDefinition* definition = instance ? instance->GetDefinition() : nullptr;
    if (!definition)
        return false;
    box = definition->GetBounds();
    transform = instance->GetTransform();
    return !box.IsEmpty();
}

// Returns -1 when record j lies behind record i and must be drawn before it, 1 when the order may
// stay, and 0 when the tests cannot tell; other pairs give 0.
int CSimpleNNSSort::CompareItems(int i, int j) const
{
    const int ti = records[static_cast<size_t>(i)].entity->GetEntityType();
    const int tj = records[static_cast<size_t>(j)].entity->GetEntityType();
    const auto faceLike = [](int type) { return type == kEntityFace || type == kEntityImage; };
    const auto boxLike = [](int type) {
        return type == kEntityImage || type == kEntityComponentInstance || type == kEntityGroup;
    };
    // Images count as both faces and boxes, so two images are compared by their planes.
    if (faceLike(ti) && faceLike(tj))
        return CompareFacePlanes(i, j);
    if (ti == kEntityFace && boxLike(tj))
        return CompareFaceAndBox(i, j, false);
    if (boxLike(ti) && boxLike(tj))
        return CompareBoxes(i, j);
    if (boxLike(ti) && tj == kEntityFace)
        return CompareFaceAndBox(j, i, true);
    return 0;
}

int CSimpleNNSSort::LoopSideOfPlane(const CFace* face, const CTransform3d& transform,
                                    const CPlane3d& plane) const
{
    CIsLoopAbovePlane visitor(plane, transform);
    WalkOuterLoop(face, visitor);
    return visitor.side;
}

int CSimpleNNSSort::CompareFacePlanes(int i, int j) const
{
    const DepthSortItem& ri = records[static_cast<size_t>(i)];
    const DepthSortItem& rj = records[static_cast<size_t>(j)];
    CTransform3d ti, tj;
    const CFace* fi = RecordFace(ri, ti);
    const CFace* fj = RecordFace(rj, tj);
    if (!fi || !fj)
        return 0;
    const CPlane3d pi = ItemPlane(ri), pj = ItemPlane(rj);
    const CVector3d ni = pi.GetNormal(), nj = pj.GetNormal();
    if (ni.IsEqual(nj, kGeomTolerance)) {
        // Equal normals: x is how far j's plane lies beyond i's, away from the eye. If j is
        // farther by more than tolerance, it goes first where the outlines overlap; coplanar or
        // nearer planes keep the order.
        const double x = pi.SignedDistance(pj.ProjectPoint(CPoint3d()));
        if (std::abs(x) >= kGeomTolerance && x > 0.0)
            return ProjectionsOverlap(i, j) ? -1 : 1;
        return 1;
    }
    // Opposite normals keep the order.
    if (ni.IsEqual(-nj, kGeomTolerance))
        return 1;
    // Otherwise j is behind when i's outer loop lies on the eye's side of j's plane or straddles
    // it, j's loop lies beyond i's plane or straddles it, and the outlines overlap. The answer is
    // 0 instead of -1 when both straddle or j has already moved.
    const int si = LoopSideOfPlane(fi, ti, pj);
    if (si <= 0) {
        const int sj = LoopSideOfPlane(fj, tj, pi);
        if (sj >= 0 && ProjectionsOverlap(i, j))
            return (si == 0 && sj == 0) || rj.moved ? 0 : -1;
    }
    return 1;
}

int CSimpleNNSSort::EyeCode(const CTransform3d& transform, const CBoundingBox3d& box) const
{
    // In perspective, this is the eye point's region in the box's own coordinates. In parallel
    // projection, it is the region of the box centre projected onto the eye plane, carried into
    // those coordinates.
    const CTransform3d toBox = transform.Inverse();
    if (perspective)
        return RegionCode(toBox.MultiplyPoint(eyePoint), box);
    return RegionCode(toBox.MultiplyPlane(eyePlane).ProjectPoint(box.GetCenter()), box);
}

bool CSimpleNNSSort::AnyCornerBeyond(const CBoundingBox3d& box, int eye, const CBoundingBox3d& other,
                                     const CTransform3d& otherToBox) const
{
    // Corner codes are computed with the region of the other box's centre as defaults.
    const int defaults = RegionCode(otherToBox.MultiplyPoint(other.GetCenter()), box);
    for (int corner = 0; corner < 8; ++corner) {
        const int code = RegionCode(otherToBox.MultiplyPoint(other.GetCorner(corner)), box, defaults);
        if (IsBeyond(eye, code, perspective))
            return true;
    }
    return false;
}

int CSimpleNNSSort::CompareBoxes(int i, int j) const
{
    CBoundingBox3d bi, bj;
    CTransform3d ti, tj;
    if (!RecordBox(records[static_cast<size_t>(i)], bi, ti) ||
        !RecordBox(records[static_cast<size_t>(j)], bj, tj))
        return 0;
    // jToI carries j's definition coordinates into i's, and iToJ carries them back.
    const CTransform3d jToI = ti.Inverse() * tj;
    const CTransform3d iToJ = jToI.Inverse();
    // The boxes count as overlapping only when each meets the other's transformed bounds, so the
    // test runs in both frames.
    const bool overlap = bi.Intersects(jToI.MultiplyBox(bj)) && bj.Intersects(iToJ.MultiplyBox(bi));
    const int ei = EyeCode(ti, bi);
    // Apart, j is behind i when any corner of j lies beyond i as seen from the eye.
    if (!overlap)
        return AnyCornerBeyond(bi, ei, bj, jToI) ? -1 : 1;
    const int ej = EyeCode(tj, bj);
    const int ci = RegionCode(iToJ.MultiplyPoint(bi.GetCenter()), bj);
    const int cj = RegionCode(jToI.MultiplyPoint(bj.GetCenter()), bi);
    // When they overlap, the order stays if i's centre is beyond j or j's centre is on the eye's
    // side of i. j moves if i's centre is on the eye's side of j or j's centre is beyond i;
    // otherwise the answer is 0.
    if (IsBeyond(ej, ci, perspective))
        return 1;
    if (cj & ei)
        return 1;
    if (ci & ej)
        return -1;
    if (IsBeyond(ei, cj, perspective))
        return -1;
    return 0;
}

bool CSimpleNNSSort::FaceInsideBox(const CFace* face, const CTransform3d& transform,
                                   const CBoundingBox3d& box, int defaults) const
{
    // First any outer-loop vertex inside the box, tested in the box's coordinates.
    const CTransform3d toBox = transform.Inverse();
    CFaceInsideBbox visitor(toBox, box, defaults);
    WalkOuterLoop(face, visitor);
    if (visitor.found)
        return true;
    // Then any box corner, placed and projected onto the face's plane, that the face's classifier
    // puts inside.
    CFacePointClassifier classifier(face);
    const CPlane3d& plane = face->GetPlane();
    for (int corner = 0; corner < 8; ++corner) {
        const CPoint3d placed = plane.ProjectPoint(transform.MultiplyPoint(box.GetCorner(corner)));
        if (classifier.ClassifyPoint(placed) == CFacePointClassifier::kInside)
            return true;
    }
    return false;
}

int CSimpleNNSSort::CompareFaceAndBox(int f, int k, bool swapped) const
{
    const DepthSortItem& rf = records[static_cast<size_t>(f)];
    CTransform3d faceTransform;
    const CFace* face = RecordFace(rf, faceTransform);
    CBoundingBox3d box;
    CTransform3d transform;
    if (!face || !RecordBox(records[static_cast<size_t>(k)], box, transform))
        return 0;

    // The plane's positive side points away from the eye, so side 1 means the box lies behind the
    // face and -1 in front; corners within tolerance are ignored.
    const CPlane3d plane = ItemPlane(rf);
    bool positive = false, negative = false;
    for (int corner = 0; corner < 8; ++corner) {
        const double value = plane.SignedDistance(transform.MultiplyPoint(box.GetCorner(corner)));
        if (std::abs(value) < kGeomTolerance)
            continue;
        (value > 0.0 ? positive : negative) = true;
    }
    const bool straddles = positive && negative;
    const int side = straddles ? 0 : positive ? 1 : negative ? -1 : 0;
    // The order stays when every corner is on the plane, or when record i is already the farther
    // one: the box is in front of the face when unswapped, or behind it when swapped.
    if ((!straddles && side == 0) || side == (swapped ? 1 : -1))
        return 1;

    const CTransform3d toBox = transform.Inverse();
    const CPoint3d faceCentre = face->GetBounds().GetCenter();
    const int defaults = RegionCode(toBox.MultiplyPoint(faceCentre), box);
    // A straddling box that meets the face compares eye distances of the face's bounds centre and
    // the box centre. E.g. face 8 and box 5 give r = 1: unswapped the order stays, swapped the
    // face moves behind.
    if (straddles && FaceInsideBox(face, transform, box, defaults)) {
        const double df = DepthDistance(faceCentre);
        const double db = DepthDistance(transform.MultiplyPoint(box.GetCenter()));
        const int r = df > db ? 1 : df < db ? -1 : 0;
        return swapped ? -r : r;
    }
    // Otherwise j counts as behind only if a face vertex lies between the eye and the box
    // (unswapped) or beyond the box (swapped), and the box's window points fall on the face's
    // outline.
    CFaceBboxTest reach(toBox, box, EyeCode(transform, box), defaults, perspective != 0, swapped);
    WalkOuterLoop(face, reach);
    if (!reach.found)
        return 1;
    return BoxOverlapsFaceOutline(f, k) ? -1 : 1;
}

bool CSimpleNNSSort::BoxOverlapsFaceOutline(int f, int k) const
{
    const DepthSortItem& rf = records[static_cast<size_t>(f)];
    const DepthSortItem& rk = records[static_cast<size_t>(k)];
    CTransform3d faceTransform;
    const CFace* face = RecordFace(rf, faceTransform);
    CBoundingBox3d box;
    CTransform3d transform;
    if (!face || !RecordBox(rk, box, transform))
        return false;
    // The face's outline is projected with a default-constructed transformation, whatever the
    // record; box points are placed by the instance.
    const CPolygon2d outline = ProjectOutline(face, CTransform3d(), rf.clipped != 0);
    if (outline.points.empty())
        return false;
    // A point that ModelToScreen cannot place is no hit; a point on the outline's edge or vertex
    // is a hit.
    const auto hits = [&](const CPoint3d& point) {
        CPoint3d window;
        if (!view->ModelToScreen(point, window))
            return false;
        const int where = outline.Classify({window.x, window.y});
        return where == orbisk::geometry::kInsidePolygon || where == orbisk::geometry::kOnPolygonEdge ||
               where == orbisk::geometry::kOnPolygonVertex;
    };
    // A clipped box tests the near-plane-clipped ends of its twelve edges; an unclipped one tests
    // its eight corners.
    if (rk.clipped) {
        for (const auto& edge : kBoxEdges) {
            CLine3d line(transform.MultiplyPoint(box.GetCorner(edge[0])),
                         transform.MultiplyPoint(box.GetCorner(edge[1])));
            if (!line.ClipToPlane(nearPlane))
                continue;
            CPoint3d start, end;
            line.GetStartPoint(start);
            line.GetEndPoint(end);
            if (hits(start) || hits(end))
                return true;
        }
        return false;
    }
    for (int corner = 0; corner < 8; ++corner) {
        if (hits(transform.MultiplyPoint(box.GetCorner(corner))))
            return true;
    }
    return false;
}

CPolygon2d CSimpleNNSSort::ProjectOutline(const CFace* face, const CTransform3d& transform,
                                          bool clipped) const
{
    CPolygon2d outline;
    if (!clipped) {
        CFaceProjector projector(transform, view, outline);
        WalkOuterLoop(face, projector);
        return outline;
    }
    CFacePolygon polygon(face, view, true);
    // The near plane is carried back into the face's own coordinates before clipping; a failed
    // clip, or fewer than three points, gives an empty outline.
    if (!polygon.ClipToPlane(transform.Inverse().MultiplyPlane(nearPlane)) || polygon.GetLoopCount() == 0)
        return outline;
    const int count = polygon.GetLoopVertexCount(0);
    if (count <= 2)
        return outline;
    for (int k = 0; k < count; ++k) {
        CPoint3d window;
        if (view->ModelToScreen(transform.MultiplyPoint(polygon.GetLoopPoint(0, k)), window))
            outline.AddPoint({window.x, window.y});
    }
    return outline;
}

bool CSimpleNNSSort::ProjectionsOverlap(int i, int j) const
{
    const DepthSortItem& ri = records[static_cast<size_t>(i)];
    const DepthSortItem& rj = records[static_cast<size_t>(j)];
    CTransform3d ti, tj;
    const CFace* fi = RecordFace(ri, ti);
    const CFace* fj = RecordFace(rj, tj);
    if (!fi || !fj)
        return false;
    const CPolygon2d a = ProjectOutline(fi, ti, ri.clipped != 0);
    const CPolygon2d b = ProjectOutline(fj, tj, rj.clipped != 0);
    // The outlines overlap when a vertex of either enters the other, each tested with its own
    // facing, or when any of their edges cross.
    return VertexInside(a, !ri.reversed, b) || VertexInside(b, !rj.reversed, a) || EdgesCross(a, b);
}

void CSimpleNNSSort::Draw(IModelView* drawView)
{
    if (IsInterrupted())
        return;
    // Sorted by rising far window depth, then near depth, so the last record reaches farthest back
    // and is drawn first.
    std::sort(records.begin(), records.end(), [](const DepthSortItem& a, const DepthSortItem& b) {
        if (a.box.z.max != b.box.z.max)
            return a.box.z.max < b.box.z.max;
        return a.box.z.min < b.box.z.min;
    });

    // From the record reaching farthest back forwards: a nearer record that must be drawn
    // before it takes its place. A record moves at most once, which ends cyclic overlaps.
    int i = static_cast<int>(records.size()) - 1;
    bool fresh = true;
    while (i >= 1) {
        // After a move, record i is the moved one and i - 1 is the record it now lies behind,
        // already compared, so the scan starts at i - 2.
        const int first = fresh ? i - 1 : i - 2;
        fresh = true;
        bool moved = false;
        for (int j = first; j >= 0; --j) {
            if (IsInterrupted())
                return;
            const DepthSortItem& ri = records[static_cast<size_t>(i)];
            const DepthSortItem& rj = records[static_cast<size_t>(j)];
            // An unmoved record that ends before i starts lies wholly in front and ends the scan;
            // moved records break the depth order, so they never end it.
            if (!rj.moved && rj.box.z.max < ri.box.z.min)
                break;
            // Records whose window boxes do not overlap in x and y cannot hide each other.
            if (OverlapLength(ri.box.x, rj.box.x) < kGeomTolerance ||
                OverlapLength(ri.box.y, rj.box.y) < kGeomTolerance)
                continue;
            if (CompareItems(i, j) != -1 || rj.moved)
                continue;
            // Erasing j shifts i down by one, so inserting at i places j just behind the record it
            // was tested against. E.g. [A, B, C] with B behind C, i = 2 and j = 1 becomes [A, C,
            // B], and B is drawn first.
            DepthSortItem item = rj;
            item.moved = 1;
            records.erase(records.begin() + j);
            records.insert(records.begin() + i, item);
            fresh = false;
            moved = true;
            break;
        }
        // Only a pass with no move goes on to the next nearer record.
        if (!moved)
            --i;
    }

    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (drawView->IsDrawingSuppressed())
            return;
        it->entity->Draw(drawView);
    }
}

}  // namespace

CTransparencySorter::CTransparencySorter() = default;
CTransparencySorter::~CTransparencySorter() = default;

void CTransparencySorter::Init(int mode, int capacity, IModelView* view)
{
    // Any previous strategy and its records are dropped first.
    strategy.reset();
    if (mode == 1)
        strategy = std::make_unique<CBboxCenterSort>(capacity, view);
    else if (mode == 2)
        strategy = std::make_unique<CSimpleNNSSort>(capacity, view);
}

void CTransparencySorter::Add(CFace* face, CDrawingElement* other)
{
    // Calls with no strategy, or with neither argument, are ignored.
    if (strategy && (face || other))
        strategy->Add(face, other);
}

void CTransparencySorter::Draw(IModelView* view)
{
    // Without a strategy or a view nothing is drawn.
    if (strategy && view)
        strategy->Draw(view);
}
