/*
 * Walks the topology graph one item per Next call: edge uses around an edge's partner ring, around
 * a loop's ring, or across a face's loops, and the edges, vertices, loops and faces reached
 * through them. The edge, vertex, loop and face enumerators built on a use walk map each use to
 * its edge, start vertex, loop or face, so they stop exactly where that use walk stops. The vertex
 * walks collect distinct loops or faces into a vector when constructed, and the container walks
 * filter entities by how many uses an edge has.
 */
#include "topology/TopologyEnumerators.h"

#include <algorithm>

#include "database/EntityContainer.h"
#include "topology/CompactPtrArray.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

CEnumEdgeUseEdge::CEnumEdgeUseEdge(const CEdge* edge) : m_first(edge ? edge->GetFirstUse() : nullptr) {}

// The first call takes the edge's first use and later calls follow partner links. The walk stops
// on a null partner or on coming back to the first use: for a ring A, B, C, A it gives A, B, C,
// then false, and it keeps answering false because m_current stays on C.
bool CEnumEdgeUseEdge::Next(CEdgeUse*& use)
{
    CEdgeUse* next = m_current ? m_current->GetPartner() : m_first;
    if (!next || (m_current && next == m_first)) {
        use = nullptr;
        return false;
    }
    m_current = next;
    use = next;
    return true;
}

CEnumEdgeUsePartners::CEnumEdgeUsePartners(const CEdgeUse* start) : m_start(start)
{
    Reset();
}

void CEnumEdgeUsePartners::Reset()
{
    m_current = m_start ? m_start->GetPartner() : nullptr;
}

// The start is never given: for a ring S, P, Q, S this gives P and Q, while a start that is its
// own partner, or a null start, gives nothing.
bool CEnumEdgeUsePartners::Next(CEdgeUse*& use)
{
    if (!m_current || m_current == m_start) {
        use = nullptr;
        return false;
    }
    use = m_current;
    m_current = m_current->GetPartner();
    return true;
}

CEnumEdgeUseLoop::CEnumEdgeUseLoop(const CLoop* loop) : m_loop(loop) {}

void CEnumEdgeUseLoop::Reset()
{
    m_current = nullptr;
    m_given = 0;
    m_done = false;
}

// The first call gives the loop's first use and sets m_given to 1, and each later call steps one
// link and counts it. The walk ends on a null link, a use linked to itself, a return to the first
// use, or m_given reaching m_bound, and m_done then makes every call answer false until Reset.
bool CEnumEdgeUseLoop::NextInDirection(CEdgeUse*& use, bool forward)
{
    use = nullptr;
    if (m_done || !m_loop)
        return false;
    CEdgeUse* first = m_loop->GetFirstEdgeUse();
    if (!m_current) {
        if (!first) {
            m_done = true;
            return false;
        }
        m_current = first;
        m_given = 1;
        use = first;
        return true;
    }
    CEdgeUse* next = forward ? m_current->GetNext() : m_current->GetPrevious();
    // The bound is at least CLoop::kMinWalkBound + 1: only a ring that long asks for the bound
    // itself, which looks up the model's entity count.
    if (m_bound < 0 && m_given > CLoop::kMinWalkBound)
        m_bound = m_loop->GetWalkBound() + 1;
    if (!next || next == m_current || next == first || (m_bound >= 0 && m_given >= m_bound)) {
        m_done = true;
        return false;
    }
    m_current = next;
    ++m_given;
    use = next;
    return true;
}

CEnumEdgeUseFace::CEnumEdgeUseFace(const CCompactPtrArray& loops) : m_loops(new CEnumLoopArray(loops)) {}

CEnumEdgeUseFace::~CEnumEdgeUseFace()
{
    delete m_current;
    delete m_loops;
}

void CEnumEdgeUseFace::Reset()
{
    m_loops->Reset();
    delete m_current;
    m_current = nullptr;
    m_done = false;
}

// m_current is owned here and deleted as soon as its loop runs out, so at most one loop walk is
// alive at a time.
bool CEnumEdgeUseFace::Next(CEdgeUse*& use)
{
    use = nullptr;
    if (m_done)
        return false;
    if (m_current && m_current->Next(use))
        return true;
    delete m_current;
    m_current = nullptr;
    CLoop* loop = nullptr;
    if (!m_loops->Next(loop)) {
        m_done = true;
        return false;
    }
    // A loop without uses answers false once; the next call opens the following loop.
    m_current = new CEnumEdgeUseLoop(loop);
    return m_current->Next(use);
}

// Because the count is read on each call, items appended during the walk are reached and a shrunk
// array ends the walk early.
bool CEnumEdgeArray::Next(CEdge*& edge)
{
    if (m_index >= m_array.GetCount()) {
        edge = nullptr;
        return false;
    }
    edge = static_cast<CEdge*>(m_array.GetAt(m_index++));
    return true;
}

bool CEnumLoopArray::Next(CLoop*& loop)
{
    if (m_index >= m_array.GetCount()) {
        loop = nullptr;
        return false;
    }
    loop = static_cast<CLoop*>(m_array.GetAt(m_index++));
    return true;
}

// The edge walk answers exactly as its use walk does, and a finished walk sets the out value to
// null.
bool CEnumEdgeLoop::Next(CEdge*& edge)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    edge = found ? use->GetEdge() : nullptr;
    return found;
}

bool CEnumEdgeFace::Next(CEdge*& edge)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    edge = found ? use->GetEdge() : nullptr;
    return found;
}

bool CEnumVertexLoop::Next(CVertex*& vertex)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    vertex = found ? use->GetStartVertex() : nullptr;
    return found;
}

bool CEnumVertexFace::Next(CVertex*& vertex)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    vertex = found ? use->GetStartVertex() : nullptr;
    return found;
}

bool CEnumLoopEdge::Next(CLoop*& loop)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    loop = found ? use->GetLoop() : nullptr;
    return found;
}

bool CEnumFaceEdge::Next(CEntity*& face)
{
    CEdgeUse* use = nullptr;
    const bool found = m_uses.Next(use);
    face = found ? use->GetFace() : nullptr;
    return found;
}

namespace {

// Each use of each edge at the vertex, edges in list order, uses in partner ring order.
template <class Visit>
void ForEachUseAt(const CVertex* vertex, Visit visit)
{
    if (!vertex)
        return;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        const CEdge* edge = vertex->GetEdge(i);
        if (!edge)
            continue;
        CEnumEdgeUseEdge uses(edge);
        for (CEdgeUse* use = nullptr; uses.Next(use);)
            visit(use);
    }
}

template <class T>
void AppendOnce(std::vector<T*>& items, T* item)
{
    // Null items are dropped and the search is linear, so collecting n items costs up to n squared
    // comparisons.
    if (item && std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}

}  // namespace

// The list is built once here; Reset only rewinds, so loops added or removed later are not seen.
CEnumLoopVertex::CEnumLoopVertex(const CVertex* vertex)
{
    ForEachUseAt(vertex, [&](const CEdgeUse* use) { AppendOnce(m_loops, use->GetLoop()); });
}

bool CEnumLoopVertex::Next(CLoop*& loop)
{
    // AppendOnce never stores null, so a null result only ever means the list is exhausted.
    loop = m_position < m_loops.size() ? m_loops[m_position++] : nullptr;
    return loop != nullptr;
}

CEnumFaceVertex::CEnumFaceVertex(const CVertex* vertex)
{
    ForEachUseAt(vertex, [&](const CEdgeUse* use) { AppendOnce(m_faces, use->GetFace()); });
}

bool CEnumFaceVertex::Next(CEntity*& face)
{
    face = m_position < m_faces.size() ? m_faces[m_position++] : nullptr;
    return face != nullptr;
}

bool CEnumUnusedEdges::Next(CEdge*& edge)
{
    // Entities that As<CEdge> does not give as an edge are skipped, as are edges that have a first
    // use.
    while (m_index < m_entities.GetCount()) {
        edge = As<CEdge>(m_entities.GetAt(m_index++));
        if (edge && !edge->GetFirstUse())
            return true;
    }
    edge = nullptr;
    return false;
}

bool CEnumMultiUseEdges::Next(CEdge*& edge)
{
    while (m_index < m_entities.GetCount()) {
        edge = As<CEdge>(m_entities.GetAt(m_index++));
        if (!edge)
            continue;
        const int uses = edge->GetUseCount();
        if (uses == 2)
            return true;
        if (uses > 2) {
            // An edge with more than two uses ends the walk for good.
            m_index = m_entities.GetCount();
            break;
        }
    }
    edge = nullptr;
    return false;
}
