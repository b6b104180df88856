// Loop editing: cutting a loop where it runs along one edge twice, cutting it along a chain of
// edges, joining a hole into its loop through a chain, merging two loops along the edges they
// share, and replacing a run of uses by another loop's run.
//
// These operations relink the two rings of the uses only through the uses' own setters, so every
// change is recorded. Each use a caller hands in is expected to be in a well-formed ring; the
// walks over the rings are nonetheless bounded, and an operation that cannot find what it needs
// gives up before changing anything it cannot finish.

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/Tolerance.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CVector3d;

namespace {

void LinkUses(CEdgeUse* before, CEdgeUse* after)
{
    before->SetNext(after);
    after->SetPrevious(before);
}

bool OnSameEdge(const CEdgeUse* a, const CEdgeUse* b)
{
    return a && b && a->GetEdge() == b->GetEdge();
}

// The normal loops turn about: their face's, else +z for a loop not yet on a face.
CVector3d NormalOfLoop(const CLoop* loop)
{
    const CFace* face = As<CFace>(loop->GetFace());
    return face ? face->GetPlane().GetNormal() : CVector3d(0.0, 0.0, 1.0);
}

// The uses of the ring through the use, in next order, bounded as loop walks are.
std::vector<CEdgeUse*> RingThrough(CEdgeUse* first)
{
    std::vector<CEdgeUse*> ring;
    std::unordered_set<const CEdgeUse*> seen;
    for (CEdgeUse* use = first; use && seen.insert(use).second; use = use->GetNext())
        ring.push_back(use);
    return ring;
}

}  // namespace

bool CLoop::FindUsesAtVertex(const CVertex* vertex, CEdgeUse*& before, CEdgeUse*& after) const
{
    before = after = nullptr;
    CEdgeUse* first = GetFirstEdgeUse();
    if (!first || !vertex)
        return false;
    if (first->GetStartVertex() == vertex) {
        before = first->GetPrevious();
        after = first;
        return before != nullptr;
    }
    for (CEdgeUse* use : GetEdgeUses()) {
        if (use->GetEndVertex() == vertex) {
            before = use;
            after = use->GetNext();
            return after != nullptr;
        }
    }
    return false;
}

CEdgeUse* CLoop::InsertEdgesAfter(CEdgeUse* after, int count, CEdge* const* edges)
{
    MarkChanged();
    CEdgeUse* previous = after;
    for (int i = 0; i < count; ++i) {
        CEdge* edge = edges[i];
        // The chain goes on from where the use before it ends.
        const bool reversed = previous && edge->GetEnd() == previous->GetEndVertex();
        previous = new CEdgeUse(edge, reversed, previous, this);
    }
    return previous;
}

CEdgeUse* CLoop::InsertEdgesAfterReversed(CEdgeUse* after, int count, CEdge* const* edges)
{
    std::vector<CEdge*> reversed(edges, edges + count);
    std::reverse(reversed.begin(), reversed.end());
    return InsertEdgesAfter(after, count, reversed.data());
}

CEdgeUse* CLoop::InsertEdgeChainAfter(CEdgeUse* after, CVertex* vertex, CEdge* first, CEdge* last)
{
    CEdgeUse* previous = after;
    std::unordered_set<const CEdge*> passed;
    for (CEdge* edge = first; edge && vertex && passed.insert(edge).second;) {
        previous = new CEdgeUse(edge, vertex == edge->GetEnd(), previous, this);
        if (edge == last)
            break;
        vertex = edge->GetOtherVertex(vertex);
        edge = vertex ? vertex->GetOtherEdge(edge) : nullptr;
    }
    return previous;
}

void CLoop::ExchangeRings(CLoop* other)
{
    MarkChanged();
    other->MarkChanged();
    CEdgeUse* mine = GetFirstEdgeUse();
    CEdgeUse* theirs = other->GetFirstEdgeUse();
    SetFirstEdgeUse(theirs);
    other->SetFirstEdgeUse(mine);
    for (CEdgeUse* use : GetEdgeUses())
        use->SetLoop(this);
    for (CEdgeUse* use : other->GetEdgeUses())
        use->SetLoop(other);
}

void CLoop::SetConvex(bool convex)
{
    MarkChanged();
    StoreConvex(convex);
}

int CLoop::RemoveBackAndForthPairs(CEdgeUse* use)
{
    int removed = 0;
    // Every round erases at least one use, so the walk ends.
    while (use) {
        if (!OnSameEdge(use, use->GetPrevious())) {
            if (!OnSameEdge(use, use->GetNext()))
                break;
            while (use && use->GetNext() != use && OnSameEdge(use, use->GetNext())) {
                CEdgeUse* next = use->GetNext();
                CEdgeUse* previous = use->GetPrevious();
                use->Erase();
                next->Erase();
                ++removed;
                if (!previous || previous == use || previous == next) {
                    use = nullptr;
                    break;
                }
                use = previous;
            }
            if (!use || !OnSameEdge(use, use->GetPrevious()))
                break;
            continue;
        }
        CEdgeUse* previous = use->GetPrevious();
        CEdgeUse* next = use->GetNext();
        use->Erase();
        if (previous != use)
            previous->Erase();
        ++removed;
        if (next == use || next == previous)
            break;
        use = next;
    }
    return removed;
}

int CountSharedRun(CEdgeUse*& a, CEdgeUse*& b, CEdgeUse*& lastA, CEdgeUse*& lastB)
{
    const bool opposite = a->IsReversed() != b->IsReversed();
    auto stepB = [opposite](CEdgeUse* use, bool forward) {
        return forward != opposite ? use->GetNext() : use->GetPrevious();
    };
    CEdgeUse* const startA = a;
    CEdgeUse* const startB = b;
    // Backwards to the first pair of the run.
    for (;;) {
        CEdgeUse* previousA = a->GetPrevious();
        CEdgeUse* previousB = stepB(b, false);
        if (!previousA || !previousB || previousA == startA || previousB == startB ||
            previousA->GetEdge() != previousB->GetEdge())
            break;
        a = previousA;
        b = previousB;
    }
    // Forwards from there to the last pair.
    lastA = a;
    lastB = b;
    int length = 1;
    for (;;) {
        CEdgeUse* nextA = lastA->GetNext();
        CEdgeUse* nextB = stepB(lastB, true);
        if (!nextA || !nextB || nextA == a || nextB == b || nextA->GetEdge() != nextB->GetEdge())
            break;
        lastA = nextA;
        lastB = nextB;
        ++length;
    }
    return length;
}

CLoop* CLoop::SplitAtRepeatedEdge(CEdge* edge)
{
    MarkChanged();
    CEdgeUse* q = edge ? edge->FindUseInLoop(this) : nullptr;
    if (!q)
        return nullptr;
    CEdgeUse* r = nullptr;
    CEnumEdgeUsePartners partners(q);
    for (CEdgeUse* partner = nullptr; partners.Next(partner);) {
        if (partner->GetLoop() == this) {
            r = partner;
            break;
        }
    }
    if (!r)
        return nullptr;
    CEntity* face = GetFace();
    CEdgeUse* const qPrevious = q->GetPrevious();
    CEdgeUse* const qNext = q->GetNext();
    CEdgeUse* const rPrevious = r->GetPrevious();
    CEdgeUse* const rNext = r->GetNext();
    // A ring read from a file may be open: nothing is cut where a link is missing.
    if (!qPrevious || !qNext || !rPrevious || !rNext)
        return nullptr;
    const bool figureEight = q->IsReversed() == r->IsReversed();
    CLoop* split = nullptr;
    CEdgeUse* around = nullptr;
    if (figureEight) {
        // Two uses one after the other cannot run one edge the same way: nothing to cross.
        if (r == qPrevious || r == qNext)
            return nullptr;
        LinkUses(q, rNext);
        LinkUses(r, qNext);
        SetFirstEdgeUse(q);
        split = AdoptRing(r, face);
        around = qPrevious;
    } else {
        q->Erase();
        r->Erase();
        if (r == qPrevious) {
            if (r != qNext)
                RemoveBackAndForthPairs(qNext);
            return nullptr;
        }
        if (r == qNext) {
            RemoveBackAndForthPairs(qPrevious);
            return nullptr;
        }
        LinkUses(qPrevious, rNext);
        LinkUses(rPrevious, qNext);
        split = AdoptRing(rPrevious, face);
        SetFirstEdgeUse(qPrevious);
        around = qPrevious;
    }
    RemoveBackAndForthPairs(around);
    RemoveBackAndForthPairs(rPrevious);

    const CVector3d normal = NormalOfLoop(this);
    const int mine = GetEdgeUseCount();
    const int theirs = split->GetEdgeUseCount();
    if (mine > 2 && theirs > 2) {
        const bool splitClockwise = !split->IsCounterClockwise(normal);
        if (figureEight) {
            // Both lobes bound a face from outside, so both run counter-clockwise: the lobes of
            // a figure of eight wind opposite ways, and the lobe kept may be the clockwise one.
            if (splitClockwise)
                split->Reverse();
            split->SetOuter(true);
            if (IsOuter() && !IsCounterClockwise(normal))
                Reverse();
        } else if (IsOuter() && !IsCounterClockwise(normal)) {
            // The outer boundary went to the split-off ring: the rings trade places.
            if (split->IsCounterClockwise(normal))
                ExchangeRings(split);
            split->SetOuter(false);
        } else if (splitClockwise) {
            split->SetOuter(false);
        }
        UpdateConvexity(normal, false);
        split->UpdateConvexity(normal, false);
        return split;
    }
    if (mine <= 2 && theirs > 2)
        ExchangeRings(split);
    split->Erase();
    return nullptr;
}

CLoop* CLoop::SplitByEdgeChain(int count, CEdge* const* edges)
{
    MarkChanged();
    if (count < 1 || !edges)
        return nullptr;
    CVertex* start = nullptr;
    CVertex* end = nullptr;
    if (count == 1) {
        start = edges[0]->GetStart();
        end = edges[0]->GetEnd();
    } else {
        CVertex* joint = edges[0]->GetCommonVertex(edges[1]);
        CVertex* lastJoint = edges[count - 1]->GetCommonVertex(edges[count - 2]);
        if (!joint || !lastJoint)
            return nullptr;
        start = edges[0]->GetOtherVertex(joint);
        end = edges[count - 1]->GetOtherVertex(lastJoint);
    }
    if (!start || !end || start == end)
        return nullptr;
    CEdgeUse* a1 = nullptr;
    CEdgeUse* a2 = nullptr;
    CEdgeUse* b1 = nullptr;
    CEdgeUse* b2 = nullptr;
    if (!FindUsesAtVertex(start, a1, a2) || !FindUsesAtVertex(end, b1, b2))
        return nullptr;
    LinkUses(a1, b2);
    LinkUses(b1, a2);
    CLoop* split = AdoptRing(b1, nullptr);
    SetFirstEdgeUse(a1);
    InsertEdgesAfter(a1, count, edges);
    split->InsertEdgesAfterReversed(b1, count, edges);

    const CVector3d normal = NormalOfLoop(this);
    double area = GetArea(normal);
    double splitArea = split->GetArea(normal);
    if (std::abs(splitArea) < orbisk::geometry::kGeomTolerance) {
        split->Erase();
        return nullptr;
    }
    if (orbisk::geometry::IsZeroWithinTolerance(area)) {
        ExchangeRings(split);
        split->Erase();
        return nullptr;
    }
    if (!IsOuter() && area > 0.0) {
        ExchangeRings(split);
        std::swap(area, splitArea);
    }
    if (IsOuter() && area < 0.0)
        Reverse();
    if (splitArea < 0.0)
        split->Reverse();
    UpdateConvexity(normal, false);
    split->UpdateConvexity(normal, false);
    return split;
}

bool CLoop::JoinThroughEdgeChain(CVertex* vertex, CEdge* firstEdge, CVertex* otherVertex, CEdge* lastEdge,
                                 CLoop* other)
{
    MarkChanged();
    CEdgeUse* x1 = nullptr;
    CEdgeUse* y1 = nullptr;
    CEdgeUse* x2 = nullptr;
    CEdgeUse* y2 = nullptr;
    if (!other || other == this || !FindUsesAtVertex(vertex, x1, y1) ||
        !other->FindUsesAtVertex(otherVertex, x2, y2))
        return false;
    const std::vector<CEdgeUse*> hole = other->GetEdgeUses();
    CEdgeUse* there = InsertEdgeChainAfter(x1, vertex, firstEdge, lastEdge);
    InsertEdgeChainAfter(there, otherVertex, lastEdge, firstEdge);
    CEdgeUse* back = there->GetNext();
    for (CEdgeUse* use : hole)
        use->SetLoop(this);
    other->MarkChanged();
    other->SetFirstEdgeUse(nullptr);
    LinkUses(there, y2);
    LinkUses(x2, back);
    SetConvex(false);
    return true;
}

void CLoop::MergeAlongSharedRun(CLoop* other, CEdge* edge)
{
    MarkChanged();
    CEdgeUse* a = edge && other ? edge->FindUseInLoop(this) : nullptr;
    CEdgeUse* b = a ? edge->FindUseInLoop(other) : nullptr;
    if (!b || other == this)
        return;
    const bool reversedOther = a->IsReversed() == b->IsReversed();
    if (reversedOther)
        other->Reverse();
    CEdgeUse* lastA = nullptr;
    CEdgeUse* lastB = nullptr;
    const int length = CountSharedRun(a, b, lastA, lastB);
    const int mine = GetEdgeUseCount();
    const int theirs = other->GetEdgeUseCount();
    if (length == mine) {
        if (length == theirs) {
            // The loops coincide: nothing to merge.
            if (reversedOther)
                other->Reverse();
            return;
        }
        // All of this loop is the run: it is cut from the other side.
        std::swap(a, lastB);
        std::swap(b, lastA);
    }
    const int bSide = b->GetLoop() == this ? mine : theirs;
    CEdgeUse* const beforeA = a->GetPrevious();
    CEdgeUse* const afterB = b->GetNext();
    CEdgeUse* const afterLastA = lastA->GetNext();
    CEdgeUse* const beforeLastB = lastB->GetPrevious();
    if (!beforeA || !afterB || !afterLastA || !beforeLastB)
        return;
    SetFirstEdgeUse(beforeA);
    other->MarkChanged();
    other->SetFirstEdgeUse(b);
    if (length == bSide) {
        // Nothing of b's loop is left beside the run: a's remainder closes on itself.
        LinkUses(beforeA, afterLastA);
    } else {
        LinkUses(beforeA, afterB);
        LinkUses(beforeLastB, afterLastA);
    }
    LinkUses(lastA, a);
    LinkUses(b, lastB);
    for (CEdgeUse* use : GetEdgeUses())
        use->SetLoop(this);
    for (CEdgeUse* use : other->GetEdgeUses())
        use->SetLoop(other);
    // Erased in ring order, each use's neighbours are still there to be relinked.
    for (CEdgeUse* use : RingThrough(a))
        use->Erase();
    UpdateConvexity(NormalOfLoop(this), false);
}

bool CLoop::ReplaceRun(CEdgeUse* a, CEdgeUse* p, CEdgeUse* q, CEdgeUse* r)
{
    CEdgeUse* const before = a->GetPrevious();
    CEdgeUse* const after = p->GetNext();
    MarkChanged();
    std::vector<CEdgeUse*> replaced;
    std::unordered_set<const CEdgeUse*> seen;
    for (CEdgeUse* use = a; use && use != after && seen.insert(use).second; use = use->GetNext())
        replaced.push_back(use);
    std::vector<CEdgeUse*> copied;
    seen.clear();
    for (CEdgeUse* use = q; use && seen.insert(use).second; use = use->GetPrevious()) {
        copied.push_back(use);
        if (use == r)
            break;
    }
    for (CEdgeUse* use : replaced) {
        if (GetFirstEdgeUse() == use)
            SetFirstEdgeUse(before);
        use->Erase();
    }
    CEdgeUse* previous = before;
    for (const CEdgeUse* use : copied)
        previous = new CEdgeUse(use->GetEdge(), !use->IsReversed(), previous, this);
    return UpdateConvexity(NormalOfLoop(this), false);
}
