#include "topology/Loop.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntityContainer.h"
#include "database/EntitySet.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "database/ReadSession.h"
#include "geometry/GeomFunctions.h"
#include "platform/mfc/Archive.h"
#include "topology/CompactPtrArray.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

IMPLEMENT_SERIAL(CLoop, CEntity, VERSIONABLE_SCHEMA | 1)

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygon2d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kGeomToleranceSquared;

namespace {

// An edge that no component lists waits in the dropped-object pool of the model being read;
// a parent alone would take it out of the pool and leave it owned by nothing, so the face's
// component lists it. An edge listed elsewhere only changes its parent, as the check asks.
void AdoptEdgeInto(CEdge* edge, CEntity* component)
{
    IModelContext* model = GetCurrentModel();
    IComponent* owner = AsComponent(component);
    if (owner && model && model->GetDroppedObjects().Contains(edge))
        owner->AddEntity(edge);
    else
        edge->SetParent(component);
}

int EntityCountOf(CEntity* entity)
{
    IComponent* component = AsComponent(entity);
    return component ? component->GetEntities().GetCount() : -1;
}

// The other uses of the use's edge.
std::vector<CEdgeUse*> PartnersOf(const CEdgeUse* use)
{
    std::vector<CEdgeUse*> partners;
    CEnumEdgeUsePartners walk(use);
    for (CEdgeUse* partner = nullptr; walk.Next(partner);)
        partners.push_back(partner);
    return partners;
}

// The use's edge, checked as such: 0 or 1 to go on, 2 or 3 to stop. The check may merge the edge
// into a duplicate, which the use then runs along: callers read the edge from the use again.
int CheckEdgeOfUse(const CEdgeUse* use, int index, const CString& loopName, int level, CCheckedObjectMap* map)
{
    CEdge* edge = use->GetEdge();
    if (!edge || !edge->IsKindOf(RUNTIME_CLASS(CEdge))) {
        AppendValidityMessage("Edge %d in %s is not a CEdge\n", index, loopName.GetString());
        if (edge)
            RecordValidity(edge, 3, map);
        return 3;
    }
    return edge->CheckValidity(level, map);
}

// The loops whose records the current read is reading, innermost last, each with the number of
// uses read so far that name it. Only the loop's own record needs that count, so the loop does
// not carry it.
struct LoopBeingRead {
    const CLoop* loop;
    uint32_t namingUses;
};
struct LoopsBeingRead : CReadSession::CPart {
    std::vector<LoopBeingRead> loops;
};

// Whether every corner of a ring turns the same way about a normal, from the ring's points in
// order, without keeping them: each corner is judged as soon as the point after it arrives, and
// the last two corners (at the last and at the first point) when the ring closes. The corners
// are judged in ring order from the second point, so the first turn is the reference.
class CCornerTurns {
public:
    CCornerTurns(const CVector3d& normal, bool allowCollinear)
        : m_normal(normal), m_allowCollinear(allowCollinear)
    {}

    bool IsConvex() const { return m_convex; }

    void AddCorner(const CPoint3d& point)
    {
        if (m_count < 2) {
            (m_count == 0 ? m_first : m_second) = point;
            m_beforeLast = m_last;
            m_last = point;
            ++m_count;
            return;
        }
        Judge(m_beforeLast, m_last, point);
        m_beforeLast = m_last;
        m_last = point;
        ++m_count;
    }

    // The verdict once the ring is closed; convex with fewer than two points.
    bool Finish()
    {
        if (m_count < 2 || !m_convex)
            return m_convex;
        Judge(m_beforeLast, m_last, m_first);
        Judge(m_last, m_first, m_second);
        return m_convex;
    }

private:
    void Judge(const CPoint3d& previous, const CPoint3d& corner, const CPoint3d& next)
    {
        if (!m_convex)
            return;
        const CVector3d incoming = corner - previous;
        const CVector3d outgoing = next - corner;
        const double turn = incoming.Cross(outgoing).Dot(m_normal);
        if (std::abs(turn) < kGeomTolerance) {
            // Straight on, or turning back on itself.
            if (incoming.Dot(outgoing) <= -kGeomTolerance || !m_allowCollinear)
                m_convex = false;
        } else if (!m_haveTurn) {
            m_haveTurn = true;
            m_referenceTurn = turn;
        } else if (!orbisk::geometry::SameSign(turn, m_referenceTurn)) {
            m_convex = false;
        }
    }

    CVector3d m_normal;
    bool m_allowCollinear;
    bool m_convex = true;
    bool m_haveTurn = false;
    double m_referenceTurn = 0.0;
    size_t m_count = 0;
    CPoint3d m_first;
    CPoint3d m_second;
    CPoint3d m_beforeLast;
    CPoint3d m_last;
};

}  // namespace

// From the start of the loop's record to its end, however it ends: the loop is on the stack of
// loops being read and its ring is not final.
class CLoop::ReadingScope {
public:
    explicit ReadingScope(CLoop& loop)
        : m_loop(loop), m_reading(CReadSession::Current().GetPart<LoopsBeingRead>().loops)
    {
        m_reading.push_back({&loop, 0});
        loop.SetRingSettled(false);
    }
    ~ReadingScope()
    {
        // Records nested inside this one have popped their own entries, even when they failed.
        m_reading.pop_back();
        m_loop.SetRingSettled(true);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

    uint32_t GetNamingUsesRead() const { return m_reading.back().namingUses; }

private:
    CLoop& m_loop;
    std::vector<LoopBeingRead>& m_reading;
};

bool CLoop::NoteNamingUseRead() const
{
    // The innermost record is nearly always the loop's own; a damaged file may name an outer one.
    LoopsBeingRead* reading = CReadSession::Current().FindPart<LoopsBeingRead>();
    if (!reading)
        return false;
    for (auto entry = reading->loops.rbegin(); entry != reading->loops.rend(); ++entry) {
        if (entry->loop == this) {
            ++entry->namingUses;
            return true;
        }
    }
    return false;
}

CLoop::CLoop() = default;

CLoop::CLoop(const CLoop& other) : CEntity()
{
    StoreOuter(false);
    StoreConvex(other.IsConvex());
    CEdgeUse* previous = nullptr;
    for (const CEdgeUse* use : other.GetEdgeUses())
        previous = new CEdgeUse(use->GetEdge(), use->IsReversed(), previous, this);
}

CLoop::CLoop(const CLoop& other, ShallowCopy)
    : CEntity(other), m_face(other.m_face), m_firstUse(other.m_firstUse)
{
    StoreOuter(other.IsOuter());
    StoreConvex(other.IsConvex());
}

CLoop::CLoop(int count, CEdge* const* edges, const CVector3d& normal)
{
    StoreOuter(false);
    StoreConvex(false);
    BuildFromEdges(count, edges, normal);
    if (GetArea(normal) > 0.0)
        Reverse();
}

CLoop::CLoop(int count, CEdge* const* edges, CEntity* face) : m_face(face)
{
    const CFace* asFace = As<CFace>(face);
    const CVector3d normal = asFace ? asFace->GetPlane().GetNormal() : CVector3d(0.0, 0.0, 1.0);
    BuildFromEdges(count, edges, normal);
    if (GetArea(normal) <= 0.0)
        Reverse();
}

CLoop* CLoop::AdoptRing(CEdgeUse* firstUse, CEntity* face)
{
    auto* loop = new CLoop;
    loop->m_face = face;
    loop->m_firstUse = firstUse;
    for (CEdgeUse* use : loop->GetEdgeUses())
        use->SetLoop(loop);
    return loop;
}

bool CLoop::BuildFromEdges(int count, CEdge* const* edges, const CVector3d& normal)
{
    CEdgeUse* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        CEdge* edge = edges[i];
        const CEdge* next = edges[(i + 1) % count];
        const bool reversed = !next->UsesVertex(edge->GetEnd());
        previous = new CEdgeUse(edge, reversed, previous, this);
    }
    return UpdateConvexity(normal, false);
}

void CLoop::Serialize(CArchive& ar)
{
    ReadDroppingOnFailure(ar, [&] {
        SerializeGuarded(ar, [&] {
            CEntity::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        });
    });
}

void CLoop::ReadRecord(CArchive& ar)
{
    const uint32_t firstNested = ar.GetLoadCount();
    const ReadingScope reading(*this);
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CLoop), kEntityType);
    bool outer = false;
    bool convex = false;
    ar >> outer >> convex;
    StoreOuter(outer);
    StoreConvex(convex);
    CEdgeUse* first = nullptr;
    ar >> first;
    if (first && first->GetLoop() != this)
        AfxThrowArchiveException(CArchiveException::genericException);
    m_firstUse = first;
    if (first && schema >= 1)
        ReadFurtherUses(ar);
    else if (first)
        RelinkStoredRing();
    DisownUsesOutsideRing(ar, firstNested, reading.GetNamingUsesRead());
    KeepUnlessReadForFace(ar, reading.GetNamingUsesRead());
}

void CLoop::KeepUnlessReadForFace(const CArchive& ar, uint32_t namingUsesRead)
{
    // A face's record reads its loops and takes each as its record ends (or fails, and drops
    // what it read): nothing else creates a loop directly inside a face's record. A loop that
    // uses named and that another record read has no owner yet: until one takes it, the model
    // being read holds it, as it holds what a record names before its owner lists it.
    if (namingUsesRead == 0)
        return;
    const CObject* reader = ar.GetEnclosingObject();
    if (reader && reader->IsKindOf(RUNTIME_CLASS(CFace)))
        return;
    KeepUntilAdopted(this);
}

// A use read inside this record (through its edge, say) may name this loop without the ring
// holding it. Erasing the loop erases its ring only, so such a use would keep naming a freed
// loop: it is left without one, alone, as an older record's stray is.
void CLoop::DisownUsesOutsideRing(CArchive& ar, uint32_t firstNested, uint32_t namingUsesRead)
{
    // Nearly always every use that named the loop is in its ring: counted up to their number,
    // without gathering the ring.
    if (RingHoldsAtLeast(namingUsesRead))
        return;
    const std::vector<CEdgeUse*> ring = GetEdgeUses();
    if (namingUsesRead <= ring.size())
        return;
    const std::unordered_set<const CEdgeUse*> inRing(ring.begin(), ring.end());
    for (uint32_t number = firstNested; number < ar.GetLoadCount(); ++number) {
        auto* use = dynamic_cast<CEdgeUse*>(ar.GetLoadedObject(number));
        if (use && use->m_loop == this && !inRing.count(use)) {
            use->m_loop = nullptr;
            use->m_previous = use->m_next = use;
            // No loop owns it: the model being read does.
            KeepUntilAdopted(use);
        }
    }
}

bool CLoop::RingHoldsAtLeast(size_t count) const
{
    if (count == 0)
        return true;
    // Past the least walk bound GetEdgeUses may stop short of the ring: that one decides.
    if (!m_firstUse || count > static_cast<size_t>(kMinWalkBound))
        return false;
    size_t reached = 0;
    for (CEdgeUse* use = m_firstUse;;) {
        if (++reached >= count)
            return true;
        CEdgeUse* next = use->GetNext();
        if (!next || next == use || next == m_firstUse)
            return false;
        use = next;
    }
}

void CLoop::ReadFurtherUses(CArchive& ar)
{
    // Most loops list a handful of uses: they are checked against the few listed before, and
    // only a long loop pays for a set.
    constexpr size_t kFewUses = 16;
    std::array<const CEdgeUse*, kFewUses> few{m_firstUse};
    size_t listedCount = 1;
    std::unordered_set<const CEdgeUse*> many;
    auto list = [&](const CEdgeUse* use) {
        if (listedCount < kFewUses) {
            if (std::find(few.begin(), few.begin() + listedCount, use) != few.begin() + listedCount)
                return false;
            few[listedCount++] = use;
            return true;
        }
        if (many.empty())
            many.insert(few.begin(), few.end());
        return many.insert(use).second;
    };
    CEdgeUse* previous = m_firstUse;
    for (;;) {
        CEdgeUse* use = nullptr;
        ar >> use;
        if (!use)
            break;
        // A use of another loop, or one listed twice, cannot make one ring.
        if (use->GetLoop() != this || !list(use))
            AfxThrowArchiveException(CArchiveException::genericException);
        // A use naming this loop was read inside its record: linking it is part of making it,
        // not a change to record or announce.
        previous->m_next = use;
        use->m_previous = previous;
        previous = use;
    }
    previous->m_next = m_firstUse;
    m_firstUse->m_previous = previous;
}

// The older records store each use's previous and next use. The ring is what the next links
// reach from the first use; it is linked both ways again. The other uses that the stored links
// reach are strays: one of this loop, of no loop, or of a loop whose ring is already settled
// without it is left alone in a ring of its own and without a loop, so that no link points
// where no ring leads. Strays of a loop still being read are left to that loop.
void CLoop::RelinkStoredRing()
{
    std::vector<CEdgeUse*> ring;
    std::unordered_set<const CEdgeUse*> inRing;
    for (CEdgeUse* use = m_firstUse; use && inRing.insert(use).second; use = use->m_next)
        ring.push_back(use);
    for (const CEdgeUse* use : ring) {
        if (use->GetLoop() != this)
            AfxThrowArchiveException(CArchiveException::genericException);
    }
    auto isSettledMember = [](const CEdgeUse* use) {
        const CLoop* owner = use->m_loop;
        if (!owner || !owner->IsRingSettled())
            return false;
        const std::vector<CEdgeUse*> members = owner->GetEdgeUses();
        return std::find(members.begin(), members.end(), use) != members.end();
    };
    std::vector<CEdgeUse*> strays;
    std::unordered_set<const CEdgeUse*> seen(inRing);
    auto reachFrom = [&](const CEdgeUse* use) {
        for (CEdgeUse* linked : {use->m_previous, use->m_next}) {
            if (linked && seen.insert(linked).second && !isSettledMember(linked))
                strays.push_back(linked);
        }
    };
    for (const CEdgeUse* use : ring)
        reachFrom(use);
    for (size_t i = 0; i < strays.size(); ++i)
        reachFrom(strays[i]);
    for (CEdgeUse* stray : strays) {
        const CLoop* owner = stray->m_loop;
        if (owner && owner != this && !owner->IsRingSettled())
            continue;
        stray->m_loop = nullptr;
        stray->m_previous = stray->m_next = stray;
    }
    for (size_t i = 0; i < ring.size(); ++i) {
        CEdgeUse* next = ring[(i + 1) % ring.size()];
        ring[i]->m_next = next;
        next->m_previous = ring[i];
    }
    // The uses named as neighbours waited for their loop: this one owns them now.
    for (const CEdgeUse* use : ring)
        NoteTakenOver(use);
}

void CLoop::WriteRecord(CArchive& ar) const
{
    ar << IsOuter() << IsConvex();
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    for (const CEdgeUse* use : uses)
        ar << static_cast<const CObject*>(use);
    if (!uses.empty())
        ar << static_cast<const CObject*>(nullptr);
}

CEntity* CLoop::CreateCopy() const
{
    return new CLoop(*this, ShallowCopy{});
}

void CLoop::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    auto& loop = static_cast<CLoop&>(other);
    std::swap(m_face, loop.m_face);
    std::swap(m_firstUse, loop.m_firstUse);
    const bool outer = IsOuter();
    const bool convex = IsConvex();
    StoreOuter(loop.IsOuter());
    StoreConvex(loop.IsConvex());
    loop.StoreOuter(outer);
    loop.StoreConvex(convex);
}

CEntity* CLoop::GetParent() const
{
    if (CEntity* parent = CEntity::GetParent())
        return parent;
    return m_face ? m_face->GetParent() : nullptr;
}

void CLoop::CutLinks()
{
    for (CEdgeUse* use : GetEdgeUses()) {
        if (use->m_loop != this)
            continue;
        use->m_loop = nullptr;
        // Uses live through their loop: one cut from it would have no owner left, so the model
        // being read keeps it until it frees what it dropped. (Without a model, whoever cuts
        // the links frees what it read itself.)
        if (GetCurrentModel() && !use->GetParent())
            KeepUnownedObject(use);
    }
    m_firstUse = nullptr;
    m_face = nullptr;
}

void CLoop::SetFace(CEntity* face)
{
    MarkChanged();
    m_face = face;
}

void CLoop::SetFirstEdgeUse(CEdgeUse* use)
{
    MarkChanged();
    m_firstUse = use;
}

void CLoop::SetOuter(bool outer)
{
    MarkChanged();
    StoreOuter(outer);
}

void CLoop::Erase()
{
    MarkChanged();
    while (CEdgeUse* use = m_firstUse) {
        if (use->GetLoop() == this)
            use->Erase();
        else
            m_firstUse = nullptr;
        // A ring whose previous links lead nowhere cannot move the first use on.
        if (m_firstUse == use)
            m_firstUse = nullptr;
    }
    CEntity::Erase();
}

bool CLoop::CollectWithDependents(CEntitySet& set)
{
    if (!CEntity::CollectWithDependents(set))
        return false;
    if (m_firstUse)
        m_firstUse->CollectWithDependents(set);
    return true;
}

int CLoop::GetWalkBound() const
{
    int count = EntityCountOf(GetParent());
    if (count < 0) {
        IModelContext* model = GetModel();
        if (!model)
            model = GetCurrentModel();
        count = model ? EntityCountOf(model->GetRootComponent()) : -1;
    }
    return std::max(kMinWalkBound, count);
}

template <class Visit>
void CLoop::VisitRing(Visit visit) const
{
    if (!m_firstUse)
        return;
    // The bound is at least kMinWalkBound: only a ring that long asks for the bound itself.
    size_t bound = static_cast<size_t>(kMinWalkBound);
    bool boundKnown = false;
    size_t visited = 0;
    for (CEdgeUse* use = m_firstUse;;) {
        visit(use);
        ++visited;
        CEdgeUse* next = use->GetNext();
        if (!next || next == use || next == m_firstUse)
            break;
        if (visited > bound && !boundKnown) {
            bound = static_cast<size_t>(GetWalkBound());
            boundKnown = true;
        }
        if (visited > bound)
            break;
        use = next;
    }
}

std::vector<CEdgeUse*> CLoop::GetEdgeUses() const
{
    std::vector<CEdgeUse*> uses;
    VisitRing([&uses](CEdgeUse* use) { uses.push_back(use); });
    return uses;
}

int CLoop::GetEdgeUseCount() const
{
    // Counted on the walk: drawing and reading ask for every face's count, and a list of the
    // uses made for each was most of what the asking cost.
    int count = 0;
    VisitRing([&count](CEdgeUse*) { ++count; });
    return count;
}

void CLoop::Reverse()
{
    MarkChanged();
    for (CEdgeUse* use : GetEdgeUses()) {
        CEdgeUse* previous = use->GetPrevious();
        use->SetPrevious(use->GetNext());
        use->SetNext(previous);
        use->SetReversed(!use->IsReversed());
    }
}

double CLoop::GetArea(const CVector3d& normal, const CTransform3d* transform) const
{
    std::vector<CPoint3d> points;
    for (const CEdgeUse* use : GetEdgeUses()) {
        if (const CVertex* vertex = use->GetStartVertex())
            points.push_back(transform ? transform->MultiplyPoint(vertex->GetPosition())
                                       : vertex->GetPosition());
    }
    double area = 0.0;
    for (size_t k = 2; k < points.size(); ++k)
        area += 0.5 * (points[k - 1] - points[0]).Cross(points[k] - points[0]).Dot(normal);
    return area;
}

bool CLoop::HasArea(const CVector3d& normal, double* area) const
{
    const double value = GetArea(normal);
    if (area)
        *area = value;
    return std::abs(value) >= kGeomToleranceSquared;
}

bool CLoop::UpdateConvexity(const CVector3d& normal, bool allowCollinear)
{
    CCornerTurns turns(normal, allowCollinear);
    size_t useCount = 0;
    VisitRing([&](const CEdgeUse* use) {
        ++useCount;
        // Once a corner has turned the other way the rest of the ring cannot make it convex.
        if (!turns.IsConvex())
            return;
        if (const CVertex* vertex = use->GetStartVertex())
            turns.AddCorner(vertex->GetPosition());
    });
    const bool convex = useCount < 2 || turns.Finish();
    // Faces recompute the flag of every loop they take, nearly always finding the value read or
    // built: only a real change is one for undo and the change notices.
    if (convex != IsConvex()) {
        MarkChanged();
        StoreConvex(convex);
    }
    return convex;
}

bool CLoop::UsesEdge(const CEdge* edge) const
{
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    return std::any_of(uses.begin(), uses.end(), [&](const CEdgeUse* use) { return use->GetEdge() == edge; });
}

CEdge* CLoop::FindEdgeUsedTwice() const
{
    for (const CEdgeUse* use : GetEdgeUses()) {
        for (const CEdgeUse* partner : PartnersOf(use)) {
            if (partner->GetLoop() == this)
                return use->GetEdge();
        }
    }
    return nullptr;
}

bool CLoop::FindUseSharedInFace(CEdgeUse*& use, CEdgeUse*& otherUse) const
{
    use = otherUse = nullptr;
    if (!m_face)
        return false;
    for (CEdgeUse* candidate : GetEdgeUses()) {
        for (CEdgeUse* partner : PartnersOf(candidate)) {
            if (partner->GetLoop() != this && partner->GetFace() == m_face) {
                use = candidate;
                otherUse = partner;
                return true;
            }
        }
    }
    return false;
}

CEdge* CLoop::FindEdgeSharedWith(const CLoop* other) const
{
    for (const CEdgeUse* use : GetEdgeUses()) {
        if (CEdge* edge = use->GetEdge(); edge && edge->FindUseInLoop(other))
            return edge;
    }
    return nullptr;
}

bool CLoop::ForEachVertexPoint(CPointProc& visitor) const
{
    // On the walk, without a list of the uses first: bounds visit every face's points. A point
    // cannot change the ring, so the ring is the one a list would have held.
    bool answer = false;
    bool stopped = false;
    VisitRing([&](const CEdgeUse* use) {
        const CVertex* vertex = stopped ? nullptr : use->GetStartVertex();
        if (!vertex)
            return;
        answer = visitor.Visit(vertex->GetPosition());
        stopped = !answer;
    });
    return answer;
}

bool CLoop::ForEachEdgeUse(CEdgeUseProc& visitor) const
{
    // The uses are listed before the first visit, as a visitor may change the ring; drawing
    // visits every face's loops from several threads, and the short rings of nearly all of them
    // are listed without the heap.
    constexpr size_t kListedInPlace = 16;
    std::array<CEdgeUse*, kListedInPlace> inPlace;
    std::vector<CEdgeUse*> more;
    size_t count = 0;
    VisitRing([&](CEdgeUse* use) {
        if (count < kListedInPlace) {
            inPlace[count] = use;
        } else {
            if (more.empty())
                more.assign(inPlace.begin(), inPlace.end());
            more.push_back(use);
        }
        ++count;
    });
    CEdgeUse* const* uses = count <= kListedInPlace ? inPlace.data() : more.data();
    bool answer = false;
    for (size_t i = 0; i < count; ++i) {
        answer = visitor.Visit(uses[i]);
        if (!answer)
            break;
    }
    return answer;
}

CEnumVertex* CLoop::NewVertexEnumerator() const
{
    if (!m_firstUse)
        return new CEnumVertex;
    return new CEnumVertexLoop(this);
}

CEnumEdgeUse* CLoop::NewEdgeUseEnumerator() const
{
    return new CEnumEdgeUseLoop(this);
}

CEnumEdge* CLoop::NewEdgeEnumerator() const
{
    return new CEnumEdgeLoop(this);
}

int CLoop::ClassifyPoint(const CPoint3d& point, double tolerance, int axis,
                         const CTransform3d* transform) const
{
    const int u = axis % 3;
    const int v = (axis + 1) % 3;
    const double pu = point[u];
    const double pv = point[v];
    auto positionOf = [&](const CVertex* vertex) {
        return transform ? transform->MultiplyPoint(vertex->GetPosition()) : vertex->GetPosition();
    };
    auto sideOf = [&](const CPoint3d& p) {
        if (std::abs(p[v] - pv) < tolerance)
            return 0;
        return p[v] > pv ? 1 : -1;
    };
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    if (uses.empty() || !uses.front()->GetStartVertex())
        return kOutside;
    CPoint3d p = positionOf(uses.front()->GetStartVertex());
    int h = sideOf(p);
    int crossings = 0;
    for (const CEdgeUse* use : uses) {
        const CVertex* end = use->GetEndVertex();
        if (!end)
            continue;
        const CPoint3d q = positionOf(end);
        const int g = sideOf(q);
        if (p.IsEqual(point, tolerance) || q.IsEqual(point, tolerance))
            return kOnVertex;
        if (h != g) {
            if (orbisk::geometry::IsPointNearSegment(p, q, point, tolerance))
                return kOnEdge;
            if (h + g == 0) {
                const double offset = (q[u] - p[u]) * (pv - p[v]) / (q[v] - p[v]) + p[u] - pu;
                if (std::abs(offset) < tolerance)
                    return kOnEdge;
                if (offset > 0.0)
                    ++crossings;
            } else if (h + g == -1) {
                // One end on the line, the other below: counted once, from below.
                const CPoint3d& onLine = h == 0 ? p : q;
                if (pu < onLine[u])
                    ++crossings;
            }
        } else if (h == 0 && (pu - p[u]) * (pu - q[u]) < 0.0) {
            return kOnEdge;
        }
        p = q;
        h = g;
    }
    return crossings % 2 == 1 ? kInside : kOutside;
}

void CLoop::GetPolygon2d(const CPlane3d& plane, CPolygon2d& polygon, const CTransform3d* transform) const
{
    polygon = CPolygon2d();
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    polygon.points.reserve(uses.size());
    for (const CEdgeUse* use : uses) {
        const CVertex* vertex = use->GetStartVertex();
        if (!vertex)
            continue;
        const CPoint3d p =
            transform ? transform->MultiplyPoint(vertex->GetPosition()) : vertex->GetPosition();
        polygon.AddPoint(plane.ProjectTo2d(p));
    }
}

const CPlane3d* CLoop::GetFacePlane() const
{
    const CFace* face = As<CFace>(m_face);
    return face ? &face->GetPlane() : nullptr;
}

CEntity* CLoop::FindFaceCoveringLoop() const
{
    const CPlane3d* reference = GetFacePlane();
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    if (!reference || uses.empty())
        return nullptr;
    auto liesOnPlane = [&](const CEdgeUse* use) {
        const CFace* face = FaceOfUse(use);
        return face && use->GetLoop()->IsOuter() &&
               face->GetPlane().IsEqual(*reference, false, kGeomTolerance);
    };
    std::vector<CEntity*> candidates;
    for (const CEdgeUse* partner : PartnersOf(uses.front())) {
        if (liesOnPlane(partner))
            candidates.push_back(partner->GetFace());
    }
    for (size_t i = 1; i < uses.size() && !candidates.empty(); ++i) {
        const std::vector<CEdgeUse*> partners = PartnersOf(uses[i]);
        if (std::none_of(partners.begin(), partners.end(), liesOnPlane))
            continue;
        const CEdge* edge = uses[i]->GetEdge();
        std::erase_if(candidates, [&](const CEntity* face) { return !edge->IsUsedByFace(face); });
    }
    return candidates.empty() ? nullptr : candidates.front();
}

orbisk::geometry::CTransform3d GetFaceFrame(const CEntity* face)
{
    const CFace* asFace = As<CFace>(face);
    if (!asFace || asFace->GetLoops().IsEmpty())
        return orbisk::geometry::CTransform3d();
    const auto* outer = static_cast<const CLoop*>(asFace->GetLoops().GetAt(0));
    const CEdgeUse* use = outer ? outer->GetFirstEdgeUse() : nullptr;
    if (!use || !use->GetStartVertex() || !use->GetEndVertex())
        return orbisk::geometry::CTransform3d();
    const orbisk::geometry::CPoint3d origin = use->GetStartVertex()->GetPosition();
    const orbisk::geometry::CVector3d xAxis = use->GetEndVertex()->GetPosition() - origin;
    const orbisk::geometry::CVector3d normal = asFace->GetPlane().GetNormal();
    return orbisk::geometry::CTransform3d(xAxis, normal.Cross(xAxis), normal, origin);
}

void CLoop::RemoveDegenerateEdges()
{
    // Each pass takes out at least one use, so the passes end.
    while (RemoveOneDegenerateUse()) {}
}

bool CLoop::RemoveOneDegenerateUse()
{
    const CString name = DescribeEntity(this);
    for (CEdgeUse* use : GetEdgeUses()) {
        CVertex* start = use->GetStartVertex();
        CVertex* end = use->GetEndVertex();
        if (!start || !end)
            continue;
        if (start == end || start->GetPosition().IsEqual(end->GetPosition(), kGeomTolerance)) {
            AppendValidityMessage("zero length edge (%s) removed from %s\n",
                                  DescribeEntity(use->GetEdge()).GetString(), name.GetString());
            if (start != end)
                start->Absorb(end);
            use->Erase();
            return true;
        }
        CEdgeUse* previous = use->GetPrevious();
        if (!previous || previous == use || previous->GetEdge() != use->GetEdge())
            continue;
        // Out along an edge and straight back.
        AppendValidityMessage("Repeated edge (%s) removed from %s\n",
                              DescribeEntity(use->GetEdge()).GetString(), name.GetString());
        CEdgeUse* next = use->GetNext();
        use->Erase();
        previous->Erase();
        if (next && next != use && next != previous) {
            CEdgeUse* before = next->GetPrevious();
            CVertex* arriving = before ? before->GetEndVertex() : nullptr;
            CVertex* leaving = next->GetStartVertex();
            if (arriving && leaving && arriving != leaving &&
                arriving->GetPosition().IsEqual(leaving->GetPosition(), kGeomTolerance))
                arriving->Absorb(leaving);
        }
        return true;
    }
    return false;
}

int CLoop::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CLoop), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CLoop::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    if (!IsEntityOfType(m_face, kEntityFace)) {
        AppendValidityMessage("The face for %s is not a CFace\n", name.GetString());
        if (m_face)
            RecordValidity(m_face, 3, map);
        return 3;
    }
    const CString faceName = DescribeEntity(m_face);
    int result = 0;
    if (level != kValidityCheckIgnoringIds && CEntity::GetParent()) {
        AppendValidityMessage("The parent for %s is not NULL", name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            SetParent(nullptr);
        } else {
            result = 1;
        }
    }
    if (!m_firstUse || !m_firstUse->IsKindOf(RUNTIME_CLASS(CEdgeUse))) {
        AppendValidityMessage("The first edge use pointer for %s is not a CEdgeUse\n", name.GetString());
        if (m_firstUse)
            RecordValidity(m_firstUse, 3, map);
        return 3;
    }
    if (map) {
        const int firstResult = m_firstUse->CheckValidity(level, nullptr);
        if (firstResult >= 2)
            return firstResult;
        if (firstResult == 1)
            result = 1;
    }
    if (m_firstUse->GetLoop() != this) {
        AppendValidityMessage("%s for %s has a bad first EdgeUse\n", name.GetString(), faceName.GetString());
        return 2;
    }
    if (level != kValidityCheckIgnoringIds) {
        const int count = GetEdgeUseCount();
        if (count < 3) {
            AppendValidityMessage("%s for %s has too few edges\n", name.GetString(), faceName.GetString());
            return 2;
        }
        if (count >= std::max(kMinWalkBound, EntityCountOf(m_face->GetParent()))) {
            AppendValidityMessage("%s for %s has too many edges\n", name.GetString(), faceName.GetString());
            AppendValidityMessage("\t This probably indicates a cycle within the list\n");
            return 2;
        }
    }
    result = CheckRingUses(level, map, result);
    if (result >= 2 || !map)
        return result;
    return CheckShape(level, map, result);
}

int CLoop::CheckRingUses(int level, CCheckedObjectMap* map, int result)
{
    const CString name = DescribeEntity(this);
    const CString faceName = DescribeEntity(m_face);
    CEntity* faceComponent = m_face->GetParentComponent();
    const CEdgeUse* previous = nullptr;
    int index = 0;
    for (CEdgeUse* use : GetEdgeUses()) {
        if (!use->IsKindOf(RUNTIME_CLASS(CEdgeUse))) {
            AppendValidityMessage("An edge use for %s is not a CEdgeUse\n", name.GetString());
            RecordValidity(use, 3, map);
            return 3;
        }
        if (map) {
            const int useResult = use->CheckValidity(level, map);
            if (useResult >= 2)
                return RecordValidity(use, useResult, map);
            if (useResult == 1)
                result = 1;
            if (use->GetLoop() != this) {
                AppendValidityMessage("%s for %s has bad EdgeUse (%s)\n", name.GetString(),
                                      faceName.GetString(), DescribeEntity(use).GetString());
                return 2;
            }
            if (previous && previous->GetEndVertex() != use->GetStartVertex()) {
                AppendValidityMessage("Edges are not connected in %s for %s\n", name.GetString(),
                                      faceName.GetString());
                return 2;
            }
            const int edgeResult = CheckEdgeOfUse(use, index, name, level, map);
            if (edgeResult >= 2)
                return edgeResult;
            if (edgeResult == 1)
                result = 1;
            CEdge* edge = use->GetEdge();
            if (edge->GetParentComponent() != faceComponent) {
                AppendValidityMessage("Edge parent for %s does not match Face parent in %s",
                                      DescribeEntity(edge).GetString(), faceName.GetString());
                if (ShouldFix(level))
                    AdoptEdgeInto(edge, faceComponent);
                else
                    result = 1;
            }
        }
        previous = use;
        ++index;
    }
    return result;
}

int CLoop::CheckShape(int level, CCheckedObjectMap* map, int result)
{
    const CString name = DescribeEntity(this);
    const CString faceName = DescribeEntity(m_face);
    const std::vector<CEdgeUse*> uses = GetEdgeUses();
    const CEdgeUse* last = uses.back();
    if (last->GetNext() != m_firstUse || last->GetEndVertex() != m_firstUse->GetStartVertex()) {
        AppendValidityMessage("%s for %s is not closed\n", name.GetString(), faceName.GetString());
        return 2;
    }
    CFace* face = As<CFace>(m_face);
    if (level != kValidityCheckIgnoringIds && face) {
        double area = 0.0;
        if (!HasArea(face->GetPlane().GetNormal(), &area)) {
            AppendValidityMessage("%s for %s has zero area\n", name.GetString(), faceName.GetString());
            return 2;
        }
        if ((area > 0.0) != IsOuter()) {
            AppendValidityMessage("%s for %s is oriented wrong", name.GetString(), faceName.GetString());
            if (!ShouldFix(level))
                result = 1;
            else if (face->GetLoops().GetCount() == 1)
                face->ReversePlane();
            else
                Reverse();
        }
    }
    return CheckEdges(level, map, result);
}

int CLoop::CheckEdges(int level, CCheckedObjectMap* map, int result)
{
    const CString name = DescribeEntity(this);
    CEntity* component = m_face->GetParentComponent();
    CEnumEdgeUseLoop uses(this);
    int index = 0;
    for (CEdgeUse* use = nullptr; uses.Next(use); ++index) {
        const int edgeResult = CheckEdgeOfUse(use, index, name, level, map);
        if (edgeResult >= 2)
            return edgeResult;
        if (edgeResult == 1)
            result = 1;
        CEdge* edge = use->GetEdge();
        if (level == kValidityCheckIgnoringIds || edge->GetParent())
            continue;
        AppendValidityMessage("%s is missing from this component (%s)", DescribeEntity(edge).GetString(),
                              DescribeEntity(m_face).GetString());
        IComponent* owner = AsComponent(component);
        if (!owner || !ShouldFix(level)) {
            result = 1;
            continue;
        }
        component->MarkChanged();
        owner->GetEntities().Add(edge);
    }
    return result;
}
