// Edge and vertex editing: splitting an edge at a vertex on it, merging two edges that continue
// each other through a vertex, taking over a duplicate edge, and erasing an edge while mending
// the faces around it. The repairs after reading and the merging of geometry stand on these.
//
// Each operation keeps vertices, uses, loops, faces and curves consistent and records every
// entity it changes before changing it. Entities are added to and erased from the component
// given; without one (an edge outside any component) new edges are left to the caller and
// erased entities simply go.

#include <set>
#include <vector>

#include "database/IComponent.h"
#include "database/Layer.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Tolerance.h"
#include "topology/ArcCurve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// Adds the entity only when the given entity is an IComponent; otherwise nothing happens and the
// new entity stays with the caller.
void AddToComponent(CEntity* component, CEntity* entity)
{
    if (IComponent* owner = AsComponent(component))
        owner->AddEntity(entity);
}

// An element without a layer counts as not hidden.
bool LayerIsHidden(const CDrawingElement* element)
{
    const CLayer* layer = element->GetLayer();
    return layer && layer->IsHidden();
}

// Erases the element through the component, or by itself without one.
void EraseElementFrom(CDrawingElement* element, CEntity* component)
{
    if (AsComponent(component)) {
        element->EraseFrom(component);
        return;
    }
    element->Erase();
}

// After a split, the curve's chain may no longer be one simple chain.
void SettleCurveChains(CCurve* curve)
{
    // The chains collected here are not used; the call is made only for what it does to the curve
    // itself.
    std::vector<CCurve*> chains;
    curve->SplitIntoChains(chains);
}

}  // namespace

// Collects the start vertex of every edge use in the outer loop of each face, so a shared vertex
// is counted once per face. A null face, or one without an outer loop, adds nothing. Two or fewer
// points give false; otherwise the result is whether a plane fits the points. For example, two
// triangles sharing an edge give six points.
bool FitsCommonPlane(const CFace* first, const CFace* second)
{
    std::vector<CPoint3d> points;
    for (const CFace* face : {first, second}) {
        const CLoop* outer = face ? face->GetOuterLoop() : nullptr;
        if (!outer)
            continue;
        for (const CEdgeUse* use : outer->GetEdgeUses()) {
            if (const CVertex* vertex = use->GetStartVertex())
                points.push_back(vertex->GetPosition());
        }
    }
    if (points.size() <= 2)
        return false;
    orbisk::geometry::CPlane3d plane;
    return plane.FitToPoints(points.size(), points.data());
}

void CEdge::ReplaceVertex(CVertex* from, CVertex* to, bool mergeArcs)
{
    // Nothing happens when from is null, when it equals to, or when this edge does not touch it.
    if (!from || from == to || !UsesVertex(from))
        return;
    // Read before the vertex is forgotten, because it decides which end receives the new vertex.
    const bool atStart = GetStart() == from;
    from->RemoveEdge(this, mergeArcs);
    ForgetVertex(from, true);
    // The end left empty is set afresh; the vertex left behind stays for the caller.
    if (atStart)
        SetStart(to, false);
    else
        SetEnd(to, false);
}

CEdge* CEdge::SplitAt(CVertex* vertex)
{
    CVertex* start = GetStart();
    CVertex* end = GetEnd();
    // The new vertex must lie on the straight segment between the ends, within tolerance. This
    // test is used even when the edge lies on a curve.
    if (!start || !end || !vertex || vertex == start || vertex == end ||
        !orbisk::geometry::IsPointNearSegment(start->GetPosition(), end->GetPosition(), vertex->GetPosition(),
                                              kGeomTolerance))
        return nullptr;
    MarkChanged();
    // Read before the end is replaced, since the curve direction is what places the piece in the
    // curve's order.
    const bool against = IsReversedOnCurve();
    // This edge keeps start to vertex, and the new piece runs from vertex to the old end. The
    // piece is not added to any component.
    ReplaceVertex(end, vertex, false);
    auto* piece = new CEdge(vertex, end, false);
    CCurve* curve = GetCurve();
    if (curve) {
        piece->SetCurve(curve);
        curve->SetParent(GetParent());
        curve->MarkChanged();
        // The piece holds the old end. If the edge runs against the curve, that end is the curve's
        // start, so the piece becomes the first edge. If the edge runs with the curve, the piece
        // becomes the last edge.
        if (curve->GetFirstEdge() == this && against)
            curve->SetFirstEdge(piece);
        if (curve->GetLastEdge() == this && !against)
            curve->SetLastEdge(piece);
    }
    // Every loop that ran through this edge gets a use of the piece next to it, so each loop stays
    // closed.
    for (CEdgeUse* use : GetEdgeUses())
        use->AddSplitEdge(piece);
    piece->CopyDisplayProperties(*this);
    if (curve)
        SettleCurveChains(curve);
    return piece;
}

CEdge* CEdge::SplitAtAndMerge(CVertex* vertex)
{
    CVertex* start = GetStart();
    CVertex* end = GetEnd();
    // Unlike SplitAt, this makes no check that the vertex lies on the segment.
    if (!start || !end || !vertex || vertex == start || vertex == end)
        return nullptr;
    MarkChanged();
    // The edges that already join the vertex to the two ends become duplicates of the pieces.
    CEdge* toStart = vertex->FindEdgeTo(start);
    CEdge* toEnd = vertex->FindEdgeTo(end);
    CEntity* component = GetParent();
    const int direction = GetCurveDirection();
    ReplaceVertex(end, vertex, true);
    auto* piece = new CEdge(vertex, end, true);
    AddToComponent(component, piece);
    for (CEdgeUse* use : GetEdgeUses())
        use->AddSplitEdge(piece);
    piece->CopyDisplayProperties(*this);
    CCurve* curve = GetCurve();
    if (curve) {
        piece->SetCurve(curve);
        curve->SetParent(component);
        curve->MarkChanged();
        if (curve->GetFirstEdge() == this && direction == kAgainstCurve)
            curve->SetFirstEdge(piece);
        if (curve->GetLastEdge() == this && direction != kAgainstCurve)
            curve->SetLastEdge(piece);
    }
    IComponent* owner = AsComponent(component);
    // This edge keeps the start half and the piece keeps the end half. Each absorbs the existing
    // edge over the same span, and that edge is then removed from the component and erased. The
    // keeper test skips an edge that turns out to be the keeper.
    for (auto [keeper, duplicate] : {std::pair{this, toStart}, std::pair{piece, toEnd}}) {
        if (!duplicate || duplicate == keeper)
            continue;
        keeper->Absorb(duplicate, component);
        if (owner)
            owner->RemoveEntity(duplicate);
        duplicate->Erase();
    }
    // The curve is settled only if this edge still lies on it after the absorbing.
    if (curve && GetCurve() == curve)
        SettleCurveChains(curve);
    return piece;
}

bool CEdge::MergeWith(CEdge* other, CVertex* vertex, CEntity* component, bool dissolve)
{
    if (!other || other == this)
        return false;
    // Without a given vertex, the shared endpoint is used, and start is preferred over end.
    if (!vertex) {
        vertex = other->UsesVertex(GetStart()) ? GetStart()
                 : other->UsesVertex(GetEnd()) ? GetEnd()
                                               : nullptr;
    }
    // The vertex must join exactly these two edges, or the result would not be one continuous
    // edge.
    if (!vertex || vertex->GetEdgeCount() != 2 || !UsesVertex(vertex) || !other->UsesVertex(vertex))
        return false;
    CCurve* mine = GetCurve();
    CCurve* theirs = other->GetCurve();
    // Two edges on the same curve are refused. Two edges with no curve go on as plain segments.
    if (mine == theirs && mine)
        return false;
    if (mine != theirs) {
        // Only two arcs of one circle become one curve.
        CArcCurve* arc = GetArcCurve();
        CArcCurve* otherArc = other->GetArcCurve();
        if (!arc || !otherArc || !arc->GetArc().IsEqual(otherArc->GetArc()))
            return false;
        std::vector<CEdge*> moving;
        otherArc->GetEdgesInOrder(moving);
        // Every edge of the other arc moves onto this arc, and the other arc is released once for
        // each edge moved.
        for (CEdge* edge : moving) {
            edge->SetCurve(arc);
            otherArc->Release();
        }
        arc->FindEnds(this);
        arc->ResetParameterization(true, false);
    }
    InheritMaterial(other);
    InheritLayer(other);
    // Taken before the vertex is replaced, while the other edge still runs from vertex to its far
    // end.
    CVertex* farEnd = other->GetOtherVertex(vertex);
    MarkChanged();
    // This edge now spans both parts. The shared vertex is left with only the other edge, and it
    // is dissolved when that edge is erased.
    ReplaceVertex(vertex, farEnd, true);
    other->MarkChanged();
    // Each loop keeps this edge's use, which now spans both parts.
    for (CEdgeUse* use : other->GetEdgeUses())
        use->Erase();
    // The other edge's own uses are gone, so healing here only clears its curve and vertices.
    other->EraseWithHealing(component, true, dissolve);
    return true;
}

void CEdge::InheritMaterial(CEdge* other)
{
    CMaterial* material = other->GetMaterial();
    if (!material)
        return;
    // This edge keeps its own material unless it has none or is strictly shorter. For example,
    // lengths 2 and 5 take the other edge's material, while equal lengths keep this edge's own.
    if (GetMaterial() && !(GetLength() < other->GetLength()))
        return;
    SetMaterial(material);
}

void CEdge::InheritLayer(CEdge* other)
{
    CLayer* layer = other->GetLayer();
    if (CLayer::IsDefaultLayer(layer))
        return;
    // The same rule as for material, except that the default layer counts as having none.
    if (!CLayer::IsDefaultLayer(GetLayer()) && !(GetLength() < other->GetLength()))
        return;
    SetLayer(layer);
}

void CEdge::RepairLoopsAfterAbsorb(CEntity* component)
{
    // Each pass fixes at most one pair of uses, so the number of uses bounds the number of passes.
    const int passes = GetUseCount();
    if (passes < 2)
        return;
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<CEdgeUse*> uses = GetEdgeUses();
        CEdgeUse* first = nullptr;
        CEdgeUse* second = nullptr;
        // Finds the first two uses of this edge that lie in the same face.
        for (size_t i = 0; i < uses.size() && !first; ++i) {
            for (size_t j = i + 1; j < uses.size(); ++j) {
                if (FaceOfUse(uses[i]) && FaceOfUse(uses[i]) == FaceOfUse(uses[j])) {
                    first = uses[i];
                    second = uses[j];
                    break;
                }
            }
        }
        if (!first)
            return;
        CFace* face = FaceOfUse(first);
        // If the two uses are in different loops of one face, the loops are joined through the
        // edge and the search runs again.
        if (first->GetLoop() != second->GetLoop()) {
            face->JoinLoopsAtEdge(first, second);
            continue;
        }
        // If both uses are in one loop, the face is split there. A piece that became a new face is
        // added to the component.
        CLoop* split = face->SplitAtEdge(this);
        if (split && split->GetFace() != face)
            AddToComponent(component, split->GetFace());
        // When no split is possible, the first loop left without uses is removed.
        if (!split) {
            for (int i = 0; i < face->GetLoopCount(); ++i) {
                CLoop* loop = face->GetLoop(i);
                if (loop && !loop->GetFirstEdgeUse()) {
                    face->RemoveLoop(loop, true);
                    break;
                }
            }
        }
        // A face with fewer than three edge uses cannot enclose an area and is erased.
        if (face->GetEdgeUseCount() < 3)
            EraseElementFrom(face, component);
        if (!split) {
            // An edge outside any component that has no uses left erases itself.
            if (!AsComponent(GetParent()) && !GetFirstUse())
                Erase();
            return;
        }
    }
}

bool CEdge::FindHealableFacePair(CFace*& first, CFace*& second, bool requireConsistentFaces)
{
    first = second = nullptr;
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    if (uses.size() < 2)
        return false;
    for (size_t i = 0; i < uses.size(); ++i) {
        for (size_t j = i + 1; j < uses.size(); ++j) {
            CEdgeUse* use = uses[i];
            CEdgeUse* otherUse = uses[j];
            CFace* face = FaceOfUse(use);
            CFace* otherFace = FaceOfUse(otherUse);
            if (!face || !otherFace)
                continue;
            // A face meeting itself qualifies only when the two uses are in one loop and run in
            // opposite directions. Otherwise the search moves on to the next pair.
            if (face == otherFace) {
                // A bridge inside one loop: the face splits there.
                if (use->GetLoop() == otherUse->GetLoop() && use->IsReversed() != otherUse->IsReversed()) {
                    first = second = face;
                    return true;
                }
                continue;
            }
            const CVector3d normal = face->GetPlane().GetNormal();
            const CVector3d otherNormal = otherFace->GetPlane().GetNormal();
            // Faces count as parallel when their normals are equal or opposite within tolerance.
            // Their vertices must also fit one plane.
            const bool parallel =
                normal.IsEqual(otherNormal, kGeomTolerance) || normal.IsEqual(-otherNormal, kGeomTolerance);
            if (!parallel || !FitsCommonPlane(face, otherFace))
                continue;
            if (requireConsistentFaces) {
                // Faces facing the same way run along a shared edge in opposite directions.
                const bool sameWay = normal.Dot(otherNormal) > 0.0;
                const bool differ = use->IsReversed() != otherUse->IsReversed();
                // For example, if the normals point the same way (positive dot product) but both
                // uses run in the same direction, the faces disagree. The whole search then gives
                // up rather than trying other pairs.
                if (sameWay != differ)
                    return false;
            }
            const bool outer = use->GetLoop()->IsOuter();
            const bool otherOuter = otherUse->GetLoop()->IsOuter();
            // The face whose use lies in an inner loop comes first. That face absorbs the second,
            // which is then erased.
            if (outer && !otherOuter) {
                first = otherFace;
                second = face;
                return true;
            }
            // Two inner loops give no pair.
            if (!outer && !otherOuter)
                return false;
            first = face;
            second = otherFace;
            return true;
        }
    }
    return false;
}

CLoop* CEdge::FindInnerLoop() const
{
    for (const CEdgeUse* use : GetEdgeUses()) {
        CLoop* loop = use->GetLoop();
        if (loop && !loop->IsOuter())
            return loop;
    }
    return nullptr;
}

void CEdge::RemoveInnerLoops()
{
    // Inner loops are looked up again after every removal, because each removal changes the edge's
    // uses.
    while (CLoop* loop = FindInnerLoop()) {
        CEntity* owner = loop->GetFace();
        auto* face = As<CFace>(owner);
        if (face && face->HasLoop(loop))
            face->RemoveLoop(loop, true);
        else
            loop->Erase();
    }
}

bool CEdge::EraseFrom(CEntity* component)
{
    // Erasing through a component always heals with consistent faces and dissolves the vertices.
    return EraseWithHealing(component, true, true);
}

bool CEdge::EraseWithHealing(CEntity* component, bool requireConsistentFaces, bool dissolveVertices)
{
    MarkChanged();
    if (CCurve* curve = GetCurve())
        curve->MarkChanged();
    CFace* first = nullptr;
    CFace* second = nullptr;
    // A bridge inside one face splits that face. Two coplanar faces merge into the first, unless
    // either one is on a hidden layer.
    if (FindHealableFacePair(first, second, requireConsistentFaces)) {
        if (first == second) {
            CLoop* split = first->SplitAtEdge(this);
            if (split && split->GetFace() && split->GetFace() != first)
                AddToComponent(component, split->GetFace());
        } else if (!LayerIsHidden(first) && !LayerIsHidden(second)) {
            first->MergeWith(second, this);
            EraseElementFrom(second, component);
        }
    }
    RemoveInnerLoops();
    // The faces left along the edge go with it, unless a hidden layer keeps them.
    std::set<CFace*> faces;
    for (const CEdgeUse* use : GetEdgeUses()) {
        if (CFace* face = FaceOfUse(use))
            faces.insert(face);
    }
    CLayer* hiddenLayer = nullptr;
    for (CFace* face : faces) {
        if (LayerIsHidden(face)) {
            if (!hiddenLayer)
                hiddenLayer = face->GetLayer();
            continue;
        }
        EraseElementFrom(face, component);
    }
    // A face on a hidden layer keeps the edge alive. The edge moves to that layer and is not
    // erased, and false is returned.
    if (hiddenLayer) {
        SetLayer(hiddenLayer);
        return false;
    }
    if (CCurve* curve = GetCurve()) {
        // An edge at either end of its curve leaves it quietly; any other edge detaches from it.
        if (curve->GetFirstEdge() == this || curve->GetLastEdge() == this)
            LeaveCurveQuietly();
        else
            DetachFromCurve();
    }
    IComponent* owner = AsComponent(component);
    for (CVertex* vertex : {GetStart(), GetEnd()}) {
        // A start that is also the end has gone with the start.
        if (!vertex || !UsesVertex(vertex))
            continue;
        if (owner)
            owner->OnPointMoved(vertex->GetPosition());
        // Each end is dropped from the edge before the vertex dissolves. A vertex that is left
        // with two collinear edges may merge them.
        vertex->RemoveEdge(this, true);
        ForgetVertex(vertex, true);
        vertex->Dissolve(component, dissolveVertices);
    }
    if (IComponent* holder = AsComponent(component))
        return holder->EraseEntity(this);
    Erase();
    return false;
}

bool CVertex::Dissolve(CEntity* component, bool mergeEdges)
{
    MarkChanged();
    // A vertex with no edges is erased, and true is returned.
    if (!HasEdges()) {
        Erase();
        return true;
    }
    if (GetEdgeCount() != 2 || !mergeEdges)
        return false;
    CEdge* first = GetEdge(0);
    CEdge* second = GetEdge(1);
    if (!first || !second || first == second)
        return false;
    const CVertex* farOfSecond = second->GetOtherVertex(this);
    const CVertex* farOfFirst = first->GetOtherVertex(this);
    // The vertex must lie on the segment between the far ends. For example, far ends at (0,0,0)
    // and (2,0,0) with the vertex at (1,0,0) merge, while a vertex at (1,1,0) stays.
    if (!farOfFirst || !farOfSecond ||
        !orbisk::geometry::IsPointNearSegment(farOfFirst->GetPosition(), farOfSecond->GetPosition(),
                                              GetPosition(), kGeomTolerance))
        return false;
    // Merging erases the absorbed edge, whose far vertex is dissolved in turn: a long run of
    // collinear vertices (a damaged or generated file) would otherwise recurse once per vertex
    // until the stack runs out. Past the limit the vertex simply stays.
    static thread_local int nestedMerges = 0;
    constexpr int kMaxNestedMerges = 256;
    if (nestedMerges >= kMaxNestedMerges)
        return false;
    ++nestedMerges;
    // The destructor lowers the count on every return from here, so later merges on this thread
    // are not blocked.
    struct Leave {
        ~Leave() { --nestedMerges; }
    } leave;
    // The first edge absorbs the second and spans both far ends.
    return first->MergeWith(second, this, component, true);
}
