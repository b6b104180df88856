/*
 * Gathers the edges read for each curve during an archive read, then either rebuilds each curve's
 * chain ends from them or dissolves the curve. Add files each edge under its curve in the list
 * held by the current read session. Remove and ForgetCurve update every open list when an edge or
 * curve goes away. Process checks each record's chain with CheckCurveChain and dissolves those
 * that fail, dealing with orphaned edges only after all records. Abandon skips the checks and
 * hands the curves to the unowned pool.
 */
#include "topology/CurveFixupList.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/ArchiveReading.h"
#include "database/CurrentModel.h"
#include "database/ReadSession.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

namespace {

// One curve and the edges read for it, in reading order; listed mirrors edges so that adding the
// same edge twice is ignored.
struct FixupRecord {
    CCurve* curve;
    std::vector<CEdge*> edges;
    std::unordered_set<const CEdge*> listed;
};

struct FixupList : CReadSession::CPart {
    std::vector<FixupRecord> records;
    // Index of each curve's record; it must be rebuilt whenever a record is erased from the middle
    // of records.
    std::unordered_map<const CCurve*, size_t> byCurve;

    void Clear()
    {
        records.clear();
        byCurve.clear();
    }
};

// The list of the current read.
FixupList& List()
{
    return CReadSession::Current().GetPart<FixupList>();
}

// The lists of every read open on this thread, the current one first: an edge or a curve that
// goes away leaves them all.
template <class Visit>
void ForEachOpenList(Visit visit)
{
    // Walks from the current session outward through its enclosing sessions.
    for (CReadSession* session = &CReadSession::Current(); session; session = session->GetEnclosing()) {
        if (FixupList* list = session->FindPart<FixupList>())
            visit(*list);
    }
}

// An edge at the vertex that neither lies on the curve nor is soft: the chain has a corner
// there that the closed chain should start from.
bool HasHardEdgeOffCurve(const CVertex* vertex, const CCurve* curve)
{
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        const CEdge* edge = vertex->GetEdge(i);
        if (edge && edge->GetCurve() != curve && !edge->IsSoft())
            return true;
    }
    return false;
}

// The end of the edge that faces the chain start: its end when it runs against the curve,
// otherwise its start.
CVertex* BackwardVertex(CEdge* edge)
{
    return edge->GetCurveDirection() == CEdge::kAgainstCurve ? edge->GetEnd() : edge->GetStart();
}

CVertex* ForwardVertex(CEdge* edge)
{
    return edge->GetCurveDirection() == CEdge::kAgainstCurve ? edge->GetStart() : edge->GetEnd();
}

void DissolveRecord(const FixupRecord& record, bool eraseOrphans, bool archiveOpen,
                    std::vector<CEdge*>& orphans)
{
    // Edges are unlinked last first; parentless ones are only gathered here, and the caller erases
    // them later.
    for (auto edge = record.edges.rbegin(); edge != record.edges.rend(); ++edge) {
        (*edge)->SetCurve(nullptr);
        if (eraseOrphans && !(*edge)->GetParent())
            orphans.push_back(*edge);
    }
    record.curve->SetEdgeCount(0);
    // Like an orphan edge, the curve may still be named by a later record of an open archive.
    if (archiveOpen && GetCurrentModel()) {
        record.curve->CutLinks();
        record.curve->SetParent(nullptr);
        KeepUnownedObject(record.curve);
    } else {
        record.curve->Erase();
    }
}

}  // namespace

// Both ends are cleared first, so a failure leaves the curve without ends. Example: expectedCount
// 3, chain e1-e2-e3, given e2: the backward walk reaches e1 (count 2), finds nothing further and
// sets first to e1; the forward walk reaches e3 (count 3) and sets last to e3; the function
// returns 3.
int CheckCurveChain(CEdge* edge, CCurve* curve, int expectedCount)
{
    curve->SetFirstEdge(nullptr);
    curve->SetLastEdge(nullptr);
    if (!edge)
        return 0;
    CVertex* at = BackwardVertex(edge);
    CVertex* other = edge->GetOtherVertex(at);
    CEdge* current = edge;
    CEdge* corner = nullptr;
    bool closed = false;
    int count = 1;
    // The walk is bounded by expectedCount, so a chain that loops or runs longer cannot walk
    // forever.
    while (count <= expectedCount) {
        // Keeps the first edge whose backward vertex is a corner, meaning a vertex without exactly
        // two edges that has a hard edge off the curve; a closed chain is anchored there.
        if (!corner && at && at->GetEdgeCount() != 2 && at->GetEdgeCount() > 0 &&
            HasHardEdgeOffCurve(at, curve))
            corner = current;
        // The walk is back at the given edge's forward vertex, so the chain is a ring and count
        // already holds all of its edges.
        if (at && at == other) {
            closed = true;
            break;
        }
        CEdge* previous = at ? curve->FindUniqueNextEdge(current, at) : nullptr;
        if (!previous) {
            curve->SetFirstEdge(current);
            break;
        }
        at = previous->GetOtherVertex(at);
        ++count;
        current = previous;
    }
    // The backward walk ran past expectedCount without ending or closing.
    if (count > expectedCount)
        return 0;
    if (!closed) {
        current = edge;
        at = ForwardVertex(edge);
        for (;;) {
            CEdge* next = at ? curve->FindUniqueNextEdge(current, at) : nullptr;
            if (!next)
                break;
            if (++count > expectedCount)
                return 0;
            at = next->GetOtherVertex(at);
            current = next;
        }
        curve->SetLastEdge(current);
    } else {
        // The ring starts at the corner edge, or else at the given edge; its last edge is the one
        // met at that start's backward vertex.
        CEdge* first = corner ? corner : edge;
        curve->SetFirstEdge(first);
        CVertex* begin = BackwardVertex(first);
        curve->SetLastEdge(begin ? curve->FindUniqueNextEdge(first, begin) : nullptr);
    }
    // A count other than expectedCount means some listed edges lie off the connected chain.
    if (count != expectedCount)
        return 0;
    curve->SetEdgeCount(expectedCount);
    return expectedCount;
}

void CCurveFixupList::Add(CEdge* edge)
{
    CCurve* curve = edge ? edge->GetCurve() : nullptr;
    if (!curve)
        return;
    FixupList& list = List();
    auto found = list.byCurve.find(curve);
    if (found == list.byCurve.end()) {
        list.byCurve.emplace(curve, list.records.size());
        // The first edge of a curve opens its record.
        list.records.push_back({curve, {edge}, {edge}});
        return;
    }
    FixupRecord& record = list.records[found->second];
    if (record.listed.insert(edge).second)
        record.edges.push_back(edge);
}

void CCurveFixupList::Remove(const CEdge* edge)
{
    ForEachOpenList([edge](FixupList& list) {
        for (size_t i = 0; i < list.records.size(); ++i) {
            FixupRecord& record = list.records[i];
            if (!record.listed.erase(edge))
                continue;
            std::erase(record.edges, edge);
            // The record stays while it still has edges, and the search stops at the first record
            // that held the edge.
            if (!record.edges.empty())
                return;
            // Erasing shifts the later indices, so byCurve is rebuilt from scratch.
            list.records.erase(list.records.begin() + static_cast<std::ptrdiff_t>(i));
            list.byCurve.clear();
            for (size_t j = 0; j < list.records.size(); ++j)
                list.byCurve.emplace(list.records[j].curve, j);
            return;
        }
    });
}

void CCurveFixupList::Process(bool eraseOrphans, bool archiveOpen)
{
    FixupList& list = List();
    // The records are moved out and the list is cleared before any work, so a Remove or
    // ForgetCurve reached while dissolving finds the emptied list rather than this vector.
    std::vector<FixupRecord> records = std::move(list.records);
    list.Clear();
    // Erased only after every record: erasing an edge may merge arcs at its vertices, and those
    // may be curves whose records are still to come.
    std::vector<CEdge*> orphans;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        CCurve* curve = record->curve;
        // A null curve was cleared by ForgetCurve.
        if (!curve)
            continue;
        const int count = static_cast<int>(record->edges.size());
        // The walk starts at the first edge stored in the file if there is one, else at the first
        // edge read.
        CEdge* first = curve->GetFirstEdge() ? curve->GetFirstEdge() : record->edges.front();
        CEdge* lastBefore = curve->GetLastEdge();
        bool accepted = false;
        // Accepted when the walk finds exactly count edges and either no last edge was stored
        // (angles are then reset), the stored last edge matches, or a walk from the stored last
        // edge also finds count edges and ends at the starting edge.
        if (CheckCurveChain(first, curve, count) == count) {
            if (!lastBefore) {
                curve->ResetParameterization(true, false);
                accepted = true;
            } else if (curve->GetLastEdge() == lastBefore) {
                accepted = true;
            } else {
                accepted =
                    CheckCurveChain(lastBefore, curve, count) == count && curve->GetLastEdge() == first;
            }
        }
        if (!accepted)
            DissolveRecord(*record, eraseOrphans, archiveOpen, orphans);
    }
    // The archive may still hand an orphan out to a later record: while it is open an orphan is
    // cut loose and left to the model's pool instead of freed.
    for (CEdge* edge : orphans) {
        if (archiveOpen && GetCurrentModel()) {
            edge->CutLinks();
            KeepUnownedObject(edge);
        } else {
            edge->Erase();
        }
    }
}

void CCurveFixupList::ForgetCurve(const CCurve* curve)
{
    ForEachOpenList([curve](FixupList& list) {
        auto found = list.byCurve.find(curve);
        if (found == list.byCurve.end())
            return;
        // The record is kept with a null curve so the other indices stay valid; Process and
        // Abandon skip it.
        list.records[found->second].curve = nullptr;
        list.byCurve.erase(found);
    });
}

void CCurveFixupList::Clear()
{
    List().Clear();
}

void CCurveFixupList::Abandon()
{
    FixupList& list = List();
    // No chains are checked here, and the edges are left pointing at their curves.
    const std::vector<FixupRecord> records = std::move(list.records);
    list.Clear();
    // A curve takes its edges' component as parent, but no component lists it.
    for (const FixupRecord& record : records) {
        if (!record.curve)
            continue;
        record.curve->SetParent(nullptr);
        KeepUnownedObject(record.curve);
    }
}

bool CCurveFixupList::IsEmpty()
{
    const FixupList* list = CReadSession::Current().FindPart<FixupList>();
    // A session that has no list yet counts as empty.
    return !list || list->records.empty();
}

int CCurveFixupList::GetEdgeCount(const CCurve* curve)
{
    const FixupList* list = CReadSession::Current().FindPart<FixupList>();
    if (!list)
        return 0;
    auto found = list->byCurve.find(curve);
    // The number of edges recorded so far for the curve; 0 when the curve has no record.
    return found == list->byCurve.end() ? 0 : static_cast<int>(list->records[found->second].edges.size());
}
