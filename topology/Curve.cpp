/*
 * Keeps a curve as a chain of edges that name it; the curve itself stores only its first and last
 * edge and a count of edges. Walks that order edges or vertices, find ends or look for a direction
 * go vertex by vertex through FindNextEdge, which takes the first other edge at a vertex that
 * names this curve. AddReference and Release keep the count, and the curve erases itself when
 * Release takes it from 1 to 0. FindEnds rebuilds the two end edges from any edge of the chain,
 * while SplitAt, SplitIntoChains and Dissolve hand edges to new curves or to none. The validity
 * checks report broken ends, counts and branches and repair them by splitting or dissolving the
 * curve.
 */
#include "topology/Curve.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/EntityContainer.h"
#include "database/EntitySet.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "geometry/Transform3d.h"
#include "platform/mfc/Archive.h"
#include "topology/ArcCurve.h"
#include "topology/CurveFixupList.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

// Schema 4 is the current record; ReadCurveRecord still reads schemas 0 to 3.
IMPLEMENT_SERIAL(CCurve, CEntity, VERSIONABLE_SCHEMA | 4)

using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The vertex an edge's walk along the curve leaves from, and the one it arrives at.
CVertex* BackwardVertexOf(CEdge* edge)
{
    // An edge running against the curve leaves from its end vertex and arrives at its start; any
    // other direction is taken as along.
    return edge->GetCurveDirection() == CEdge::kAgainstCurve ? edge->GetEnd() : edge->GetStart();
}

CVertex* ForwardVertexOf(CEdge* edge)
{
    return edge->GetCurveDirection() == CEdge::kAgainstCurve ? edge->GetStart() : edge->GetEnd();
}

int CurveEdgesAt(const CVertex* vertex, const CCurve* curve)
{
    // Counts the edges at the vertex that name this curve: 2 at an inner vertex of a simple chain,
    // 1 at an open end.
    int count = 0;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        const CEdge* edge = vertex->GetEdge(i);
        if (edge && edge->GetCurve() == curve)
            ++count;
    }
    return count;
}

}  // namespace

CCurve::CCurve(const CCurve& other)
    : CEntity(other),
      m_firstEdge(other.m_firstEdge),
      m_lastEdge(other.m_lastEdge),
      m_edgeCount(other.m_edgeCount),
      m_flag(other.m_flag)
{}

CCurve::~CCurve()
{
    CCurveFixupList::ForgetCurve(this);
}

void CCurve::Serialize(CArchive& ar)
{
    ReadDroppingOnFailure(ar, [&] {
        SerializeGuarded(ar, [&] {
            CEntity::Serialize(ar);
            if (ar.IsLoading())
                ReadCurveRecord(ar);
            else
                WriteCurveRecord(ar);
        });
    });
}

void CCurve::ReadCurveRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CCurve));
    // Schemas 0 and 3 store the two end edges. Only schema 3 keeps them; schema 0's are read so
    // the archive stays in step.
    if (schema == 0 || schema == 3) {
        CEdge* ends[2] = {nullptr, nullptr};
        for (CEdge*& end : ends) {
            // A load count that grows means the edge object was created by this read rather than
            // met again as a reference.
            const uint32_t objectsBefore = ar.GetLoadCount();
            ar >> end;
            // Read here first: only a component that lists it later will own it.
            if (end && ar.GetLoadCount() != objectsBefore)
                KeepUnownedObject(end);
        }
        if (schema == 3) {
            m_firstEdge = ends[0];
            m_lastEdge = ends[1];
        }
    }
    // The flag exists only in schemas 2 to 4.
    if (schema >= 2 && schema <= 4)
        ar >> m_flag;
    // The stored count is not trusted: until the edges read are counted once everything is
    // read, an edge erased by a failing record must not release the curve under the others.
    if (schema == 3 || schema == 4) {
        int32_t storedCount = 0;
        ar >> storedCount;
    }
}

void CCurve::WriteCurveRecord(CArchive& ar) const
{
    const int format = GetSaveFormat();
    // Format 3000 also writes the end edges, and formats 3000 to 8000 write the flag and the
    // count. Outside that range nothing of the curve's own record is written.
    if (format == 3000)
        ar << static_cast<const CObject*>(m_firstEdge) << static_cast<const CObject*>(m_lastEdge);
    if (format >= 3000 && format <= 8000)
        ar << m_flag << m_edgeCount;
}

CEntity* CCurve::CreateCopy() const
{
    return new CCurve(*this);
}

void CCurve::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    auto& curve = static_cast<CCurve&>(other);
    std::swap(m_firstEdge, curve.m_firstEdge);
    std::swap(m_lastEdge, curve.m_lastEdge);
    std::swap(m_edgeCount, curve.m_edgeCount);
    std::swap(m_flag, curve.m_flag);
}

void CCurve::CutLinks()
{
    // Only the end pointers are cleared; the count and the edges' links to this curve stay.
    m_firstEdge = m_lastEdge = nullptr;
}

bool CCurve::CollectWithDependents(CEntitySet& set)
{
    // When the base class refuses, the edges are not collected either.
    if (!CEntity::CollectWithDependents(set))
        return false;
    std::vector<CEdge*> edges;
    GetEdgesInOrder(edges);
    for (CEdge* edge : edges)
        edge->CollectWithDependents(set);
    return true;
}

int CCurve::GetEdgeDirection(CEdge* edge)
{
    // The direction is unknown unless both end edges exist and name this curve, and the count is
    // positive.
    if (!edge || !m_firstEdge || !m_lastEdge || m_firstEdge->GetCurve() != this ||
        m_lastEdge->GetCurve() != this || m_edgeCount <= 0)
        return CEdge::kDirectionUnknown;
    // Walking back from the edge's start ends at the first edge exactly when it runs along.
    CEdge* current = edge;
    CVertex* at = edge->GetStart();
    for (int steps = 0;;) {
        // No further curve edge at this vertex means an end of the chain was reached. That end is
        // the start only if the edge reached there is the first edge.
        CEdge* next = at ? FindNextEdge(current, at) : nullptr;
        if (!next)
            return current == m_firstEdge ? CEdge::kAlongCurve : CEdge::kAgainstCurve;
        if (next == m_lastEdge) {
            // With a count of 2, meeting the last edge answers against the curve.
            if (m_edgeCount == 2)
                return CEdge::kAgainstCurve;
            return current == m_firstEdge ? CEdge::kAlongCurve : CEdge::kAgainstCurve;
        }
        at = next->GetOtherVertex(at);
        current = next;
        // The walk is bounded by the count, so a closed chain cannot loop forever; running out of
        // steps gives unknown.
        if (++steps >= m_edgeCount)
            return CEdge::kDirectionUnknown;
    }
}

bool CCurve::IsClosed(bool test)
{
    // This class treats an untested curve as open. Otherwise the start and end vertices must both
    // exist and lie within kGeomTolerance of each other.
    if (!test)
        return false;
    const CVertex* start = GetStartVertex();
    const CVertex* end = GetEndVertex();
    return start && end && start->GetPosition().IsEqual(end->GetPosition(), kGeomTolerance);
}

// This class has no quadrant points, midpoint or on-curve test, and leaves the parameterisation
// and shape alone; these all answer false or do nothing.
bool CCurve::GetQuadrantPoints(CPoint3d&, CPoint3d&, CPoint3d&, CPoint3d&)
{
    return false;
}

bool CCurve::IsCoplanarWithFaces()
{
    return false;
}

void CCurve::ResetParameterization(bool, bool) {}

void CCurve::PassThroughPoint(const CPoint3d&) {}

void CCurve::SetRadiusThroughPoint(const CPoint3d&, const CPoint3d&) {}

double CCurve::GetLength()
{
    std::vector<CEdge*> edges;
    // The length is zero when the curve has no first edge, since no edges are listed.
    GetEdgesInOrder(edges);
    double length = 0.0;
    for (const CEdge* edge : edges)
        length += edge->GetLength();
    return length;
}

bool CCurve::GetMidpoint(CPoint3d&)
{
    return false;
}

bool CCurve::IsPointOnCurve(const CPoint3d&)
{
    return false;
}

CCurve::CVector3d CCurve::GetNormal()
{
    CPlane3d plane;
    // For a closed chain the start vertex is listed twice, once at each end.
    const std::vector<CPoint3d> positions = GetPositionsInOrder();
    plane.FitToPoints(positions.size(), positions.data());
    return plane.GetNormal();
}

CCurve* CCurve::CreateEmptyLike() const
{
    // Only the flag carries over; the new curve has no edges and a count of 0.
    auto* curve = new CCurve;
    curve->m_flag = m_flag;
    return curve;
}

void CCurve::AddReference()
{
    MarkChanged();
    ++m_edgeCount;
}

void CCurve::Release()
{
    MarkChanged();
    // The count is compared before it drops, and the curve is erased only when it was 1. With two
    // edges the first Release keeps the curve and the second erases it.
    if (m_edgeCount-- == 1)
        Erase();
}

CEdge* CCurve::FindNextEdge(const CEdge* edge, const CVertex* vertex) const
{
    if (!vertex)
        return nullptr;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        // Takes the first other edge on this curve in the vertex's order; at a branch the others
        // are ignored.
        CEdge* candidate = vertex->GetEdge(i);
        if (candidate && candidate != edge && candidate->GetCurve() == this)
            return candidate;
    }
    return nullptr;
}

CEdge* CCurve::FindUniqueNextEdge(const CEdge* edge, const CVertex* vertex) const
{
    if (!vertex)
        return nullptr;
    CEdge* found = nullptr;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        CEdge* candidate = vertex->GetEdge(i);
        if (!candidate || candidate == edge || candidate->GetCurve() != this)
            continue;
        // A second candidate makes the answer null, as does none at all.
        if (found)
            return nullptr;
        found = candidate;
    }
    return found;
}

CVertex* CCurve::GetStartVertex() const
{
    return m_firstEdge ? BackwardVertexOf(m_firstEdge) : nullptr;
}

CVertex* CCurve::GetEndVertex() const
{
    return m_lastEdge ? ForwardVertexOf(m_lastEdge) : nullptr;
}

int CCurve::GetEdgesInOrder(std::vector<CEdge*>& edges) const
{
    // Edges are appended to what the vector already holds, and the returned size counts those
    // earlier elements too.
    if (!m_firstEdge)
        return static_cast<int>(edges.size());
    std::unordered_set<const CEdge*> passed{m_firstEdge};
    edges.push_back(m_firstEdge);
    CEdge* current = m_firstEdge;
    CVertex* at = ForwardVertexOf(m_firstEdge);
    while (current != m_lastEdge) {
        CEdge* next = FindNextEdge(current, at);
        // Stops at a dead end or at an edge already listed, so a broken chain cannot loop.
        if (!next || !passed.insert(next).second)
            break;
        edges.push_back(next);
        at = next->GetOtherVertex(at);
        current = next;
    }
    return static_cast<int>(edges.size());
}

int CCurve::GetVerticesInOrder(std::vector<CVertex*>& vertices) const
{
    if (!m_firstEdge)
        return static_cast<int>(vertices.size());
    // Both vertices of the first edge come first, in the curve's direction; each later edge adds
    // its far vertex.
    CVertex* start = BackwardVertexOf(m_firstEdge);
    CVertex* at = m_firstEdge->GetOtherVertex(start);
    if (start)
        vertices.push_back(start);
    if (at)
        vertices.push_back(at);
    std::unordered_set<const CEdge*> passed{m_firstEdge};
    CEdge* current = m_firstEdge;
    while (current != m_lastEdge) {
        CEdge* next = FindNextEdge(current, at);
        if (!next || !passed.insert(next).second)
            break;
        at = next->GetOtherVertex(at);
        if (at)
            vertices.push_back(at);
        current = next;
    }
    return static_cast<int>(vertices.size());
}

std::vector<CCurve::CPoint3d> CCurve::GetPositionsInOrder() const
{
    std::vector<CVertex*> vertices;
    GetVerticesInOrder(vertices);
    std::vector<CPoint3d> positions;
    positions.reserve(vertices.size());
    for (const CVertex* vertex : vertices)
        positions.push_back(vertex->GetPosition());
    return positions;
}

int CCurve::CollectEdges(CVertex* vertex, CEntitySet& edges) const
{
    // A depth-first walk over vertices; the visited set and the edge set's Insert limit each
    // vertex and each edge to one visit.
    std::vector<CVertex*> pending{vertex};
    std::unordered_set<const CVertex*> visited;
    while (!pending.empty()) {
        CVertex* at = pending.back();
        pending.pop_back();
        if (!at || !visited.insert(at).second)
            continue;
        for (int i = at->GetEdgeCount() - 1; i >= 0; --i) {
            CEdge* edge = at->GetEdge(i);
            if (edge && edge->GetCurve() == this && edges.Insert(edge))
                pending.push_back(edge->GetOtherVertex(at));
        }
    }
    // The set may already hold edges, and they are counted as well.
    return edges.GetCount();
}

void CCurve::FindEnds(CEdge* edge)
{
    MarkChanged();
    // The ends are cleared, then a walk goes backward from the edge until a dead end, a repeated
    // edge or the edge's own forward vertex. From there the first and last edges are set.
    m_firstEdge = m_lastEdge = nullptr;
    if (!edge)
        return;
    // With the ends cleared only a cached direction counts; an edge without one runs along.
    CVertex* backward =
        edge->GetCachedCurveDirection() == CEdge::kAgainstCurve ? edge->GetEnd() : edge->GetStart();
    CVertex* forward = edge->GetOtherVertex(backward);
    CEdge* junction = nullptr;
    CEdge* current = edge;
    CVertex* at = backward;
    std::unordered_set<const CEdge*> passed{edge};
    bool closed = false;
    for (;;) {
        // The first edge met at a vertex where a non-soft edge that does not name this curve joins
        // is kept as the junction. Vertices with exactly two edges are not examined.
        if (!junction && at && at->GetEdgeCount() != 2) {
            for (int i = 0; i < at->GetEdgeCount(); ++i) {
                const CEdge* other = at->GetEdge(i);
                if (other && other->GetCurve() != this && !other->IsSoft()) {
                    junction = current;
                    break;
                }
            }
        }
        // Arriving back at the start edge's forward vertex means the chain is a loop.
        if (at && at == forward) {
            closed = true;
            break;
        }
        CEdge* next = FindNextEdge(current, at);
        if (!next || !passed.insert(next).second)
            break;
        at = next->GetOtherVertex(at);
        current = next;
    }
    if (!closed) {
        // Open chain: the backward walk ended at the first edge, and a forward walk from the start
        // edge finds the last.
        m_firstEdge = current;
        CEdge* last = edge;
        at = forward;
        std::unordered_set<const CEdge*> ahead{edge};
        for (CEdge* next = FindNextEdge(last, at); next && ahead.insert(next).second;
             next = FindNextEdge(last, at)) {
            at = next->GetOtherVertex(at);
            last = next;
        }
        m_lastEdge = last;
    } else {
        // Loop: it starts at the junction if one was found, else at the given edge. The last edge
        // is the neighbour at the first edge's backward vertex.
        m_firstEdge = junction ? junction : edge;
        m_lastEdge = FindNextEdge(m_firstEdge, BackwardVertexOf(m_firstEdge));
    }
    ResetParameterization(true, false);
}

void CCurve::SplitAt(CVertex* vertex, CEdge* moving, CEdge* staying)
{
    MarkChanged();
    if (!vertex || !moving)
        return;
    if (IsClosed(true)) {
        if (IsClosed(false)) {
            // A full circle only takes the vertex as its new start.
            const bool along = moving->GetCurveDirection() != CEdge::kAgainstCurve;
            const bool startsHere = vertex == moving->GetStart();
            if (along == startsHere) {
                m_firstEdge = moving;
                m_lastEdge = staying;
            } else {
                m_firstEdge = staying;
                m_lastEdge = moving;
            }
            ResetParameterization(false, false);
            return;
        }
        // A closed chain split at the vertex where its two ends already meet is left as it is.
        if (m_firstEdge && m_lastEdge && m_firstEdge->UsesVertex(vertex) && m_lastEdge->UsesVertex(vertex))
            return;
    }
    // Edges from moving onward across the vertex go to a new curve, each one released from this
    // curve as it leaves.
    CCurve* part = CreateEmptyLike();
    CEdge* current = moving;
    CVertex* at = vertex;
    bool alive = true;
    std::unordered_set<const CEdge*> moved;
    while (current && moved.insert(current).second) {
        const bool wasEnd = current == m_firstEdge || current == m_lastEdge;
        // alive turns false when this Release takes the count from 1 and erases the curve; nothing
        // of this curve is touched after that.
        alive = m_edgeCount != 1;
        Release();
        current->SetCurve(part);
        // The walk also stops once an end edge has moved, because the chain ends there.
        if (!alive || wasEnd)
            break;
        at = current->GetOtherVertex(at);
        current = FindNextEdge(current, at);
    }
    // What remains here gets new ends, found from the staying edge.
    if (alive && m_edgeCount > 0) {
        FindEnds(staying);
        ResetParameterization(false, false);
    }
    part->FindEnds(moving);
    part->ResetParameterization(false, false);
}

void CCurve::Dissolve()
{
    CEntity* component = CEntity::GetParent();
    // A parent that is not a component is replaced by the current model's root component, when
    // there is a model.
    if (!AsComponent(component)) {
        IModelContext* model = GetCurrentModel();
        component = model ? model->GetRootComponent() : nullptr;
    }
    // Every edge in the component tree that names this curve loses its curve first, then any still
    // reachable from the end edges. After that the count is zeroed and the curve erased.
    DetachFromEdgesIn(component);
    DetachFromRemainingEdges();
    m_edgeCount = 0;
    Erase();
}

void CCurve::DetachFromRemainingEdges()
{
    CEntitySet edges;
    for (CEdge* end : {m_firstEdge, m_lastEdge}) {
        // Null ends and ends that are not edges are skipped.
        if (!end || !end->IsKindOf(RUNTIME_CLASS(CEdge)))
            continue;
        for (CVertex* vertex : {end->GetStart(), end->GetEnd()})
            CollectEdges(vertex, edges);
        if (end->GetCurve() == this)
            edges.Insert(end);
    }
    for (CEntity* entity : edges.GetMembers())
        static_cast<CEdge*>(entity)->SetCurve(nullptr);
    m_firstEdge = m_lastEdge = nullptr;
}

void CCurve::DetachFromEdgesIn(CEntity* component)
{
    std::vector<const CEntity*> searched;
    DetachFromEdgesIn(component, searched);
}

void CCurve::DetachFromEdgesIn(CEntity* component, std::vector<const CEntity*>& searched)
{
    IComponent* container = AsComponent(component);
    // Each component is searched once, even when reached through several parents or definitions.
    if (!container || std::find(searched.begin(), searched.end(), component) != searched.end())
        return;
    searched.push_back(component);
    IEntityContainer& entities = container->GetEntities();
    for (int i = 0; i < entities.GetCount(); ++i) {
        CEntity* entity = entities.GetAt(i);
        if (IsEntityOfType(entity, kEntityEdge)) {
            auto* edge = static_cast<CEdge*>(entity);
            if (edge->GetCurve() == this) {
                edge->MarkChanged();
                edge->SetCurve(nullptr);
            }
        } else if (IsEntityOfType(entity, kEntityComponent)) {
            DetachFromEdgesIn(entity, searched);
        }
    }
    // Components kept in the definition list are searched as well.
    if (const CDefinitionList* definitions = container->GetDefinitionList()) {
        for (int i = 0; i < definitions->GetCount(); ++i)
            DetachFromEdgesIn(definitions->GetAt(i), searched);
    }
}

bool CCurve::SplitIntoChains(std::vector<CCurve*>& curves)
{
    CEntitySet collected;
    // The edges are collected from the first edge's start vertex; with no first edge the set stays
    // empty.
    if (m_firstEdge)
        CollectEdges(m_firstEdge->GetStart(), collected);
    const int count = collected.GetCount();
    bool simple = true;
    std::vector<CEdge*> endEdges;
    for (CEntity* entity : collected.GetMembers()) {
        auto* edge = static_cast<CEdge*>(entity);
        for (const CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
            // A null vertex counts as an open end.
            const int here = vertex ? CurveEdgesAt(vertex, this) : 1;
            if (here == 2)
                continue;
            // Up to two vertices with one curve edge are taken as ends. A third end, or any count
            // other than 1 or 2, makes the chain not simple.
            if (here == 1 && endEdges.size() < 2)
                endEdges.push_back(edge);
            else
                simple = false;
        }
    }
    // The chain can stay as it is when it has no ends (a loop), or when its ends are exactly the
    // first and last edges. Then only the count is corrected and false returned.
    const bool endsMatch = endEdges.empty() || (endEdges.size() == 2 &&
                                                ((endEdges[0] == m_firstEdge && endEdges[1] == m_lastEdge) ||
                                                 (endEdges[0] == m_lastEdge && endEdges[1] == m_firstEdge)));
    if (simple && endsMatch) {
        if (m_edgeCount != count) {
            MarkChanged();
            m_edgeCount = count;
        }
        return false;
    }
    MarkChanged();
    // The old curve gives up each edge it hands on; it goes once the last one has left.
    m_edgeCount = count;
    while (!collected.IsEmpty()) {
        // From any edge still left, the walk goes back while exactly one other curve edge
        // continues, to find where its chain begins.
        auto* start = static_cast<CEdge*>(*collected.GetMembers().begin());
        CEdge* current = start;
        CVertex* at = start->GetStart();
        std::unordered_set<const CEdge*> passed{start};
        for (;;) {
            int found = 0;
            const CEdge* arrived = current;
            for (int i = at ? at->GetEdgeCount() - 1 : -1; i >= 0; --i) {
                CEdge* edge = at->GetEdge(i);
                if (edge && edge != arrived && edge->GetCurve() == this) {
                    current = edge;
                    ++found;
                }
            }
            // Back at an edge already passed: the remainder is a closed loop.
            if (found != 1 || !passed.insert(current).second)
                break;
            at = current->GetOtherVertex(at);
        }
        CCurve* chain = new CCurve;
        curves.push_back(chain);
        // The chain runs forward from that edge through vertices with exactly two edges in all.
        // Each edge moves to the new curve and lowers this curve's count.
        chain->m_firstEdge = current;
        // The direction caches of the new chain's end edges are cleared.
        current->ClearCurveDirection();
        CEdge* last = current;
        CVertex* far = current->GetOtherVertex(at);
        for (CEdge* edge = current; edge;) {
            --m_edgeCount;
            edge->SetCurve(chain);
            collected.Erase(edge);
            last = edge;
            if (!far || far->GetEdgeCount() != 2)
                break;
            CEdge* next = far->GetOtherEdge(edge);
            if (!next || next->GetCurve() != this)
                break;
            far = next->GetOtherVertex(far);
            edge = next;
        }
        chain->m_lastEdge = last;
        last->ClearCurveDirection();
    }
    // Once every edge has left, remaining references in the parent component are cleared and the
    // emptied curve erased.
    if (m_edgeCount <= 0) {
        DetachFromEdgesIn(GetParentComponent());
        m_edgeCount = 0;
        Erase();
    }
    return true;
}

bool CCurve::HasBranchAt(const CVertex* vertex) const
{
    // A vertex with at most two edges cannot branch, and one with fewer than two curve edges is no
    // inner point of this curve.
    if (!vertex || vertex->GetEdgeCount() <= 2)
        return false;
    int onCurve = 0;
    std::vector<const CEdge*> others;
    for (int i = vertex->GetEdgeCount() - 1; i >= 0; --i) {
        const CEdge* edge = vertex->GetEdge(i);
        if (!edge)
            continue;
        if (edge->GetCurve() == this)
            ++onCurve;
        else
            others.push_back(edge);
    }
    if (onCurve < 2)
        return false;
    for (auto edge = others.rbegin(); edge != others.rend(); ++edge) {
        if ((*edge)->IsSoft())
            continue;
        // A non-soft edge leaving this curve for another curve is a branch.
        if ((*edge)->GetCurve())
            return true;
        const CVertex* far = (*edge)->GetOtherVertex(vertex);
        CEdge* first = nullptr;
        CEdge* second = nullptr;
        // So is a non-soft edge whose far vertex reports a pair of curve edges, the first of them
        // on this curve.
        if (far && far->GetSharedCurveEdges(first, second) && first->GetCurve() == this)
            return true;
    }
    return false;
}

void CCurve::MoveEnd(CVertex* vertex, CPoint3d& oldPosition, const CPoint3d& newPosition)
{
    // Closed curves keep their shape and are not moved.
    if (IsClosed(true))
        return;
    std::vector<CVertex*> vertices;
    GetVerticesInOrder(vertices);
    if (vertices.size() < 2)
        return;
    std::vector<CPoint3d> positions;
    for (const CVertex* each : vertices)
        positions.push_back(each->GetPosition());
    // Arcs use their own plane. Other curves use the plane fitted to their vertices when the fit
    // gives a non-zero normal.
    CPlane3d plane = GetPlane();
    if (!IsArc()) {
        CPlane3d fitted;
        fitted.FitToPoints(positions.size(), positions.data());
        if (fitted.GetNormal().IsNonZero())
            plane = fitted;
    }
    // The end opposite the vertex stays fixed; oldPosition returns where the moved end was.
    const CPoint3d fixed = vertex == vertices.front() ? positions.back() : positions.front();
    const CPoint3d moving = vertex == vertices.front() ? positions.front() : positions.back();
    oldPosition = moving;
    CVector3d d1 = moving - fixed;
    double length1 = 0.0;
    if (!d1.NormalizeWithLength(length1))
        return;
    const CVector3d normal = plane.GetNormal();
    // Without a plane the vertices are spread along the line from the fixed end towards
    // newPosition, each in proportion to its distance. With length1 = 10 and the new end 20 away,
    // a vertex 5 from the fixed end goes 10 along.
    if (!normal.IsNonZero()) {
        const double reach = (newPosition - fixed).Length();
        const CUnitVector3d towards(fixed, newPosition);
        for (CVertex* each : vertices) {
            each->MarkChanged();
            each->SetPosition(fixed + CVector3d(towards) *
                                          ((each->GetPosition() - fixed).Length() * reach / length1));
        }
        return;
    }
    CVector3d l = normal.Cross(d1);
    if (!l.Normalize())
        return;
    // intoFirst maps space into a frame at the fixed end whose x axis points to the old moving end
    // and whose y axis lies in the plane.
    const CTransform3d intoFirst = CTransform3d(d1, l, d1.Cross(l), fixed).Inverse();
    CVector3d d2 = newPosition - fixed;
    double length2 = 0.0;
    if (!d2.NormalizeWithLength(length2))
        return;
    // u is perpendicular to d2 in the same sense, with l as the fallback when the cross product
    // vanishes.
    CVector3d u = d1.Cross(l).Cross(d2);
    if (!u.Normalize())
        u = l;
    const CTransform3d outOfSecond(d2, u, d2.Cross(u), fixed);
    const double scale = length2 / length1;
    // motion turns d1 onto d2 about the fixed end and scales by length2 / length1. Take the fixed
    // end at the origin, the old end at (10, 0, 0) and the new end at (0, 20, 0): the scale is 2
    // and the old end lands on (0, 20, 0).
    const CTransform3d motion = outOfSecond * CTransform3d(scale, scale, scale) * intoFirst;
    MarkChanged();
    Transform(motion);
    // Each vertex is moved once, even if it is listed twice.
    std::unordered_set<const CVertex*> moved;
    for (CVertex* each : vertices) {
        if (!moved.insert(each).second)
            continue;
        each->MarkChanged();
        each->SetPosition(motion.MultiplyPoint(each->GetPosition()));
    }
}

int CCurve::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CCurve), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            bool dissolved = false;
            return CheckCurveValidity(level, map, dissolved);
        });
}

int CCurve::CheckCurveValidity(int level, CCheckedObjectMap* map, bool& dissolved)
{
    const CString name = DescribeEntity(this);
    // Checks ignoring ids skip the end-edge messages, the parent check and the chain check.
    const bool full = level != kValidityCheckIgnoringIds;
    // Each repair here dissolves the curve: nothing of it may be touched afterwards.
    auto dissolveOr = [&](int& result) {
        if (!ShouldFix(level)) {
            result = 1;
            return false;
        }
        Dissolve();
        dissolved = true;
        return true;
    };
    int result = 0;
    bool endsUsable = m_firstEdge && m_lastEdge && m_firstEdge->IsKindOf(RUNTIME_CLASS(CEdge)) &&
                      m_lastEdge->IsKindOf(RUNTIME_CLASS(CEdge));
    if (full) {
        const char* problem = nullptr;
        if (!m_firstEdge || !m_lastEdge)
            problem = "The start or end edge for %s is NULL";
        else if (!endsUsable)
            problem = "The start or end edge for %s is not valid";
        else if (m_firstEdge->GetCurve() != this || m_lastEdge->GetCurve() != this)
            problem = "The start or end edge for %s is not on the curve";
        if (problem) {
            AppendValidityMessage(problem, name.GetString());
            // After a dissolve the curve is gone, so 0 is returned at once.
            if (dissolveOr(result))
                return 0;
        }
    }
    // The checks below need both end edges.
    if (!endsUsable)
        return result;
    // With a map the end edges are checked too; a result of 2 or more from either stops the check
    // with that result.
    if (map) {
        for (CEdge* end : {m_firstEdge, m_lastEdge}) {
            const int endResult = end->CheckValidity(level, map);
            if (endResult >= 2)
                return endResult;
            if (endResult == 1)
                result = 1;
        }
    }
    if (full) {
        CEntity* parent = CEntity::GetParent();
        if (!parent || parent != m_firstEdge->GetParent()) {
            AppendValidityMessage(
                parent ? "Parent for %s is different than edge parent" : "Parent for %s is NULL",
                name.GetString());
            // A parent that differs from the first edge's is repaired by taking the edge's parent.
            if (ShouldFix(level))
                SetParent(m_firstEdge->GetParent());
            else
                result = 1;
        }
        result = CheckChain(level, result, dissolved);
        if (dissolved)
            return 0;
    }
    // End vertices are checked without the map; a result of 2 or more is recorded in the map and
    // returned.
    for (CVertex* end : {GetStartVertex(), GetEndVertex()}) {
        if (!end)
            continue;
        const int endResult = end->CheckValidity(level, nullptr);
        if (endResult >= 2) {
            RecordValidity(end, endResult, map);
            return endResult;
        }
        if (endResult == 1)
            result = 1;
    }
    return result;
}

int CCurve::CheckChain(int level, int result, bool& dissolved)
{
    const CString name = DescribeEntity(this);
    // Without a fix, a problem only sets the result to 1. With one, the curve is split into chains
    // or dissolved, and the caller must not touch it again.
    auto repair = [&](bool split) {
        if (!ShouldFix(level)) {
            result = 1;
            return false;
        }
        if (split) {
            std::vector<CCurve*> chains;
            SplitIntoChains(chains);
        } else {
            Dissolve();
        }
        dissolved = true;
        return true;
    };
    CVertex* start = GetStartVertex();
    // With an end vertex missing, the result is returned whether or not the dissolve happened.
    if (!start || !GetEndVertex()) {
        AppendValidityMessage("The start or end vertex for %s is NULL", name.GetString());
        repair(false);
        return result;
    }
    CEntitySet edges;
    const int collected = CollectEdges(start, edges);
    // The count must be positive and match the edges reachable from the start vertex.
    if (m_edgeCount <= 0 || m_edgeCount != collected) {
        AppendValidityMessage("The reference count for %s is incorrect", name.GetString());
        if (repair(false))
            return result;
    }
    std::unordered_set<const CVertex*> examined;
    for (CEntity* entity : edges.GetMembers()) {
        auto* edge = static_cast<CEdge*>(entity);
        for (const CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
            if (!vertex || !examined.insert(vertex).second)
                continue;
            // More than two curve edges at a vertex splits the curve into chains; a branch into
            // other curves dissolves it.
            if (CurveEdgesAt(vertex, this) > 2) {
                AppendValidityMessage("The connectivity for %s is bad", name.GetString());
                if (repair(true))
                    return result;
            }
            if (HasBranchAt(vertex)) {
                AppendValidityMessage("The connectivity for %s is bad", name.GetString());
                if (repair(false))
                    return result;
            }
        }
    }
    return result;
}

bool IsCircularArcCurve(const CEntity* entity)
{
    const auto* arc = As<CArcCurve>(entity);
    // True only for a CArcCurve whose arc has orthonormal axes.
    return arc && arc->GetArc().HasOrthonormalAxes();
}

CArcCurve* AsCircularArcCurve(CEntity* entity)
{
    // The same test, giving the arc curve or null.
    return IsCircularArcCurve(entity) ? static_cast<CArcCurve*>(entity) : nullptr;
}
