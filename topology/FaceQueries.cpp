// The face's geometric queries: area, where a point lies against it, the element nearest a
// point, and the coplanar hole its outer loop may fill; the material and colour it answers
// for a view or a colour context, which sorting, the scene-graph builders and export ask; and
// the face an instance stands on, which the component searching its contents finds.

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "database/IComponent.h"
#include "database/Material.h"
#include "geometry/Tolerance.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceOpenings.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// Loops number a point on a vertex 2 and on an edge 4; faces the other way round.
int FaceClassOf(int loopClass)
{
    // Any loop class other than the three named, including outside, becomes kOutside.
    switch (loopClass) {
        case CLoop::kInside: return CFace::kInside;
        case CLoop::kOnVertex: return CFace::kOnVertex;
        case CLoop::kOnEdge: return CFace::kOnEdge;
        default: return CFace::kOutside;
    }
}

// Shorter edges have no direction.
constexpr double kShortestEdge = 1e-10;

}  // namespace

// Each loop's area is taken as an absolute value, so its winding does not matter: outer loops add
// and other loops subtract, e.g. an outer loop of 10 with a hole of 2 gives 8. Opening areas are
// then added exactly as each opening reports them.
double CFace::GetArea(const CTransform3d* transform) const
{
    // The plane is moved by the same transform as the loops, so the normal they are measured
    // against matches them.
    const CPlane3d plane = transform ? transform->MultiplyPlane(m_plane) : m_plane;
    const CVector3d normal = plane.GetNormal();
    double area = 0.0;
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        const CLoop* loop = GetLoop(i);
        if (!loop)
            continue;
        const double loopArea = std::abs(loop->GetArea(normal, transform));
        area += loop->IsOuter() ? loopArea : -loopArea;
    }
    std::unique_ptr<CEnumOpeningLoop> openings(NewOpeningEnumerator(nullptr));
    if (openings) {
        IOpeningLoop* opening = nullptr;
        while (openings->Next(opening)) {
            if (opening)
                area += opening->GetArea(transform);
        }
    }
    return area;
}

// The cheap tests come first: no loops, then distance from the plane, then the cached bounds grown
// by kGeomTolerance. Only then does the point meet the outer loop, the other loops and the
// openings.
int CFace::ClassifyPoint(const CPoint3d& point, double tolerance, bool skipOpenings) const
{
    if (m_loops.IsEmpty())
        return kNoLoops;
    if (m_plane.DistanceTo(point) > tolerance)
        return kOffPlane;
    CBoundingBox3d box = GetCachedBounds();
    box.Expand(kGeomTolerance);
    if (!box.Contains(point))
        return kOutside;
    const int axis = GetDominantAxis();
    const CLoop* outer = GetOuterLoop();
    if (!outer)
        return kOutside;
    // A point on the outer boundary returns its vertex or edge class at once, without looking at
    // any hole.
    const int outerClass = FaceClassOf(outer->ClassifyPoint(point, tolerance, axis));
    if (outerClass != kInside)
        return outerClass;
    // Loops from index 1 on are tested as holes. Inside one means outside the face, on one's
    // boundary returns that class, and the first hole that decides ends the search.
    for (int i = 1; i < m_loops.GetCount(); ++i) {
        const CLoop* hole = GetLoop(i);
        if (!hole)
            continue;
        const int holeClass = FaceClassOf(hole->ClassifyPoint(point, tolerance, axis));
        if (holeClass == kInside)
            return kOutside;
        if (holeClass != kOutside)
            return holeClass;
    }
    // With skipOpenings, a point inside the outer loop and clear of every hole counts as inside,
    // whatever openings cut the face.
    if (skipOpenings)
        return kInside;
    return ClassifyAgainstOpenings(point, tolerance, axis);
}

int CFace::ClassifyAgainstOpenings(const CPoint3d& point, double tolerance, int axis) const
{
    // Each opening's perimeter loop is tested under that opening's placement. The first opening
    // the point lies in or on decides the result; with no enumerator, or no opening deciding, the
    // point stays inside.
    std::unique_ptr<CEnumOpeningLoop> openings(NewOpeningEnumerator(nullptr));
    if (!openings)
        return kInside;
    IOpeningLoop* opening = nullptr;
    while (openings->Next(opening)) {
        const CLoop* loop = opening ? opening->GetPerimeterLoop() : nullptr;
        if (!loop)
            continue;
        const CTransform3d placement = opening->GetPlacement();
        const int openingClass = FaceClassOf(loop->ClassifyPoint(point, tolerance, axis, &placement));
        if (openingClass == kInside)
            return kOutside;
        if (openingClass != kOutside)
            return openingClass;
    }
    return kInside;
}

CEntity* CFace::FindNearestVertexOrEdge(const CPoint3d& point) const
{
    // The uses are gathered once so that every vertex is tried before any edge: a point at a
    // corner gets the vertex even though it also lies on two edges.
    std::vector<const CEdgeUse*> uses;
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        if (const CLoop* loop = GetLoop(i)) {
            for (const CEdgeUse* use : loop->GetEdgeUses())
                uses.push_back(use);
        }
    }
    for (const CEdgeUse* use : uses) {
        CVertex* vertex = use->GetStartVertex();
        if (vertex && vertex->GetPosition().DistanceTo(point) < kGeomTolerance)
            return vertex;
    }
    for (const CEdgeUse* use : uses) {
        CEdge* edge = use->GetEdge();
        if (!edge || !edge->GetStart() || !edge->GetEnd())
            continue;
        const CPoint3d start = edge->GetStart()->GetPosition();
        const CVector3d along = edge->GetEnd()->GetPosition() - start;
        const double length = along.Length();
        // A degenerate edge gets a zero direction, so t comes out 0, fails the strict t > 0 test
        // and the edge is skipped.
        const CVector3d direction = length < kShortestEdge ? CVector3d() : along * (1.0 / length);
        const CVector3d toPoint = point - start;
        const double t = toPoint.Dot(direction);
        // Only points strictly between the ends count. For an edge from (0,0,0) to (10,0,0), the
        // point (4,0,0) gives t = 4 and passes; (12,0,0) gives t = 12 and is skipped.
        if (!(t > 0.0 && t < length))
            continue;
        // Because direction has unit length, the cross product's length is the point's distance
        // from the edge's line.
        if (direction.Cross(toPoint).Length() < kGeomTolerance)
            return edge;
    }
    // The face itself comes back when neither a vertex nor an edge lies within tolerance.
    return const_cast<CFace*>(this);
}

CLoop* CFace::FindCoplanarHoleLoop() const
{
    const CLoop* outer = GetOuterLoop();
    if (!outer)
        return nullptr;
    auto qualifies = [&](const CLoop* loop) {
        if (!loop || loop->IsOuter())
            return false;
        const CFace* face = As<CFace>(loop->GetFace());
        return face && face->GetPlane().IsEqual(m_plane, false, kGeomTolerance);
    };
    std::vector<CLoop*> candidates;
    bool first = true;
    // Candidates come only from the first edge's partners: loops that are not outer, on faces
    // coplanar with this one. Each later edge with a qualifying partner drops the candidates that
    // do not use it, while an edge with no such partner filters nothing.
    for (const CEdgeUse* use : outer->GetEdgeUses()) {
        const CEdge* edge = use->GetEdge();
        std::unique_ptr<CEnumEdgeUse> partners(use->NewPartnerEnumerator());
        // A partner ring read from a file may close on itself past its start.
        std::unordered_set<const CEdgeUse*> seen;
        CEdgeUse* partner = nullptr;
        while (partners && partners->Next(partner) && seen.insert(partner).second) {
            CLoop* loop = partner ? partner->GetLoop() : nullptr;
            if (!qualifies(loop))
                continue;
            if (first) {
                candidates.push_back(loop);
                continue;
            }
            std::erase_if(candidates, [&](const CLoop* candidate) { return !candidate->UsesEdge(edge); });
        }
        first = false;
        // An empty candidate list cannot refill, so the walk stops. This includes a first edge
        // with no qualifying partner.
        if (candidates.empty())
            break;
    }
    return candidates.empty() ? nullptr : candidates.front();
}

CMaterial* CFace::GetMaterialForView(IModelView* view)
{
    // The side is chosen by whether the view sees the face's front.
    return GetSideMaterial(view, IsFrontFacing(view), nullptr);
}

CDrawingElement::CColor CFace::GetColorForView(IModelView* view)
{
    CColor color;
    GetSideColor(color, view, IsFrontFacing(view));
    return color;
}

CMaterial* CFace::GetFrontMaterial(const IColorContext* context) const
{
    // The face's own material wins; the context's current material is used only when the face has
    // none, and the result is null with neither.
    if (CMaterial* material = GetMaterial())
        return material;
    return context ? context->GetCurrentMaterial() : nullptr;
}

CDrawingElement::CColor CFace::GetSolidColor(const IColorContext* context)
{
    CColor color;
    const CMaterial* material = GetFrontMaterial(context);
    // A plain-colour material gives its colour and ignores the context's override. Otherwise the
    // display colour is taken, and a non-zero override replaces it.
    if (material && material->IsPlainColor()) {
        color = material->GetColor();
    } else {
        if (material && material->GetDisplayColor() != CColor())
            color = material->GetDisplayColor();
        if (context && context->GetOverrideColor() != CColor())
            color = context->GetOverrideColor();
    }
    // 0 stays no colour.
    if (color != CColor())
        color.alpha = 255;
    return color;
}

CEntity* CFace::FindFaceUnderInstance(CDrawingElement* instance, IComponent* component,
                                      const CEntitySet* excluded, bool useBoxCentre)
{
    // The face's own state plays no part; the component's search answers.
    if (!instance || !component)
        return nullptr;
    return component->FindFaceUnderInstance(instance, excluded, useBoxCentre);
}
