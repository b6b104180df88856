#include "topology/EdgeUse.h"

#include <unordered_set>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/DrawingElement.h"
#include "database/EntitySet.h"
#include "platform/mfc/Archive.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

IMPLEMENT_SERIAL(CEdgeUse, CEntity, VERSIONABLE_SCHEMA | 1)

CEdgeUse::CEdgeUse() : m_previous(this), m_next(this), m_partner(this) {}

CEdgeUse::CEdgeUse(CEdge* edge, bool reversed, CEdgeUse* after, CLoop* loop)
    : m_edge(edge), m_loop(loop), m_previous(this), m_next(this), m_partner(this), m_reversed(reversed)
{
    if (after) {
        CEdgeUse* next = after->m_next ? after->m_next.Get() : after;
        m_previous = after;
        m_next = next;
        after->MarkChanged();
        after->m_next = this;
        next->MarkChanged();
        next->m_previous = this;
    }
    JoinPartnerRing();
    if (loop && !loop->GetFirstEdgeUse())
        loop->SetFirstEdgeUse(this);
}

CEdgeUse::CEdgeUse(const CEdgeUse& other)
    : CEntity(other),
      m_edge(other.m_edge),
      m_loop(other.m_loop),
      m_previous(other.m_previous),
      m_next(other.m_next),
      m_partner(other.m_partner),
      m_reversed(other.m_reversed)
{}

void CEdgeUse::Serialize(CArchive& ar)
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

void CEdgeUse::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CEdgeUse), kEntityType);
    CEdge* edge = nullptr;
    bool reversed = false;
    CLoop* loop = nullptr;
    ar >> edge >> reversed >> loop;
    m_edge = edge;
    m_reversed = reversed;
    m_loop = loop;
    if (schema == 0) {
        CEdgeUse* previous = nullptr;
        CEdgeUse* next = nullptr;
        ar >> previous >> next;
        m_previous = previous;
        m_next = next;
    }
    m_normalIndex = 0;
    if (m_loop && !m_loop->NoteNamingUseRead()) {
        // The loop's record is not being read: its ring was final before this record, so the use
        // cannot be in it, and erasing the loop would leave it naming a freed one.
        m_loop = nullptr;
        m_previous = m_next = this;
    }
    // A record may be the first to name its edge or (in old files) its neighbours; until a loop
    // or a component takes them over, the model being read holds them. The use itself is its
    // loop's, and the loop, whose record is being read, sees to its own keeping when it ends.
    KeepUntilAdopted(m_edge);
    if (schema == 0) {
        for (CEdgeUse* neighbour : {m_previous.Get(), m_next.Get()}) {
            if (neighbour != this)
                KeepUntilAdopted(neighbour);
        }
    }
    // A use without an edge is left out of every partner ring for the check to report. The
    // edge and the uses already in its ring were made by this read: there is no change to
    // record or announce.
    if (m_edge)
        LinkIntoPartnerRing(false);
}

void CEdgeUse::WriteRecord(CArchive& ar) const
{
    ar << static_cast<const CObject*>(m_edge) << IsReversed() << static_cast<const CObject*>(m_loop);
}

CEntity* CEdgeUse::CreateCopy() const
{
    return new CEdgeUse(*this);
}

void CEdgeUse::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    auto& use = static_cast<CEdgeUse&>(other);
    std::swap(m_edge, use.m_edge);
    const bool reversed = m_reversed;
    m_reversed = use.m_reversed;
    use.m_reversed = reversed;
    std::swap(m_loop, use.m_loop);
    std::swap(m_previous, use.m_previous);
    std::swap(m_next, use.m_next);
    std::swap(m_partner, use.m_partner);
    m_normalIndex = 0;
}

CEntity* CEdgeUse::GetParent() const
{
    if (CEntity* parent = CEntity::GetParent())
        return parent;
    if (CEntity* parent = m_edge ? m_edge->GetParent() : nullptr)
        return parent;
    return m_loop ? m_loop->GetParent() : nullptr;
}

void CEdgeUse::SetLoop(CLoop* loop)
{
    MarkChanged();
    m_loop = loop;
}

void CEdgeUse::SetPrevious(CEdgeUse* use)
{
    MarkChanged();
    m_previous = use;
}

void CEdgeUse::SetNext(CEdgeUse* use)
{
    MarkChanged();
    m_next = use;
}

void CEdgeUse::SetReversed(bool reversed)
{
    MarkChanged();
    m_reversed = reversed;
}

void CEdgeUse::SetEdge(CEdge* edge, bool reversed)
{
    if (edge == m_edge)
        return;
    MarkChanged();
    if (m_edge)
        LeavePartnerRing();
    m_edge = edge;
    m_reversed = reversed;
    if (edge)
        JoinPartnerRing();
}

template <class Stop>
CEdgeUse* CEdgeUse::WalkPartners(CEdgeUse* start, Stop stop)
{
    // Nearly every ring is one or two uses long: a short walk needs no record of what it passed.
    // A walk that runs longer starts again remembering every use, so that a ring which does not
    // come back to where it began ends where it would repeat, as if it had been remembered from
    // the start (a walk that repeats a use never ends within the short one).
    constexpr int kShortWalk = 16;
    CEdgeUse* use = start;
    for (int step = 0; step < kShortWalk; ++step) {
        if (!use || stop(use) || !use->m_partner)
            return use;
        use = use->m_partner;
    }
    std::unordered_set<const CEdgeUse*> seen;
    for (use = start; use && !stop(use) && use->m_partner && seen.insert(use).second;)
        use = use->m_partner;
    return use;
}

void CEdgeUse::JoinPartnerRing()
{
    LinkIntoPartnerRing(true);
}

void CEdgeUse::LinkIntoPartnerRing(bool announce)
{
    if (!m_edge)
        return;
    CEdgeUse* first = m_edge->GetFirstUse();
    if (!first) {
        m_partner = this;
        if (announce)
            m_edge->SetFirstUse(this);
        else
            m_edge->m_firstUse = this;
        return;
    }
    // The last use of the ring, whose partner is the first.
    CEdgeUse* last = WalkPartners(first, [first](const CEdgeUse* use) { return use->m_partner == first; });
    m_partner = first;
    if (announce)
        last->MarkChanged();
    last->m_partner = this;
}

CEdgeUse* CEdgeUse::FindPartnerBefore() const
{
    CEdgeUse* before =
        WalkPartners(m_partner, [this](const CEdgeUse* use) { return use->m_partner == this; });
    return before && before->m_partner == this ? before : nullptr;
}

void CEdgeUse::LeavePartnerRing()
{
    if (m_partner && m_partner != this) {
        if (CEdgeUse* before = FindPartnerBefore()) {
            before->MarkChanged();
            before->m_partner = m_partner;
        }
        if (m_edge && m_edge->GetFirstUse() == this)
            m_edge->SetFirstUse(m_partner);
    } else if (m_edge && m_edge->GetFirstUse() == this) {
        m_edge->SetFirstUse(nullptr);
    }
    m_partner = this;
}

void CEdgeUse::CutLinks()
{
    if (m_previous && m_previous != this && m_previous->m_next == this)
        m_previous->m_next = m_next && m_next != this ? m_next : m_previous;
    if (m_next && m_next != this && m_next->m_previous == this)
        m_next->m_previous = m_previous && m_previous != this ? m_previous : m_next;
    if (m_loop && m_loop->m_firstUse == this)
        m_loop->m_firstUse = nullptr;
    if (CEdgeUse* before = m_partner != this ? FindPartnerBefore() : nullptr)
        before->m_partner = m_partner;
    if (m_edge && m_edge->m_firstUse == this)
        m_edge->m_firstUse = m_partner != this ? m_partner : nullptr;
    m_edge = nullptr;
    m_loop = nullptr;
    m_previous = m_next = m_partner = this;
}

CEntity* CEdgeUse::GetFace() const
{
    return m_loop ? m_loop->GetFace() : nullptr;
}

CVertex* CEdgeUse::GetStartVertex() const
{
    if (!m_edge)
        return nullptr;
    return m_reversed ? m_edge->GetEnd() : m_edge->GetStart();
}

CVertex* CEdgeUse::GetEndVertex() const
{
    if (!m_edge)
        return nullptr;
    return m_reversed ? m_edge->GetStart() : m_edge->GetEnd();
}

bool CEdgeUse::IsFlippedInFace() const
{
    const auto* face = As<CDrawingElement>(GetFace());
    const bool faceFlipped = face && face->GetSecondFlag();
    return m_reversed != faceFlipped;
}

CEnumEdgeUse* CEdgeUse::NewPartnerEnumerator() const
{
    return new CEnumEdgeUsePartners(this);
}

void CEdgeUse::Erase()
{
    MarkChanged();
    if (m_previous) {
        m_previous->MarkChanged();
        m_previous->m_next = m_next;
    }
    if (m_next) {
        m_next->MarkChanged();
        m_next->m_previous = m_previous;
    }
    if (m_loop && m_loop->GetFirstEdgeUse() == this)
        m_loop->SetFirstEdgeUse(m_previous == this ? nullptr : m_previous);
    LeavePartnerRing();
    CEntity::Erase();
}

bool CEdgeUse::CollectWithDependents(CEntitySet& set)
{
    if (!CEntity::CollectWithDependents(set))
        return false;
    if (m_edge)
        m_edge->CollectWithDependents(set);
    // The rest of the loop ring, walked rather than recursed: rings can be long.
    for (CEdgeUse* use = m_next; use && use != this && !set.Contains(use); use = use->m_next) {
        if (!use->CEntity::CollectWithDependents(set))
            break;
        if (use->m_edge)
            use->m_edge->CollectWithDependents(set);
    }
    return true;
}

CEdgeUse* CEdgeUse::AddSplitEdge(CEdge* newEdge)
{
    MarkChanged();
    // A reversed use runs the new edge first.
    auto* use = m_reversed ? new CEdgeUse(newEdge, true, m_previous, m_loop)
                           : new CEdgeUse(newEdge, false, this, m_loop);
    if (const CFace* face = As<CFace>(m_loop ? m_loop->GetFace() : nullptr))
        m_loop->UpdateConvexity(face->GetPlane().GetNormal(), false);
    return use;
}

int CEdgeUse::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CEdgeUse), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CEdgeUse::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    auto fails = [&](const CObject* linked, const CRuntimeClass* expected, const char* message) {
        if (linked && linked->IsKindOf(expected))
            return false;
        AppendValidityMessage(message, name.GetString());
        if (linked)
            RecordValidity(linked, 3, map);
        return true;
    };
    if (fails(m_edge, RUNTIME_CLASS(CEdge), "The edge for %s is not valid\n") ||
        fails(m_loop, RUNTIME_CLASS(CLoop), "The loop for %s is not valid\n") ||
        fails(m_previous, RUNTIME_CLASS(CEdgeUse), "The previous or next edge use for %s is not valid\n") ||
        fails(m_next, RUNTIME_CLASS(CEdgeUse), "The previous or next edge use for %s is not valid\n"))
        return 3;
    int result = 0;
    auto checkLinked = [&](CEdgeUse* use) {
        if (!map || use == this)
            return 0;
        const int linkedResult = use->CheckValidity(level, nullptr);
        if (linkedResult == 1)
            result = 1;
        return linkedResult >= 2 ? linkedResult : 0;
    };
    for (CEdgeUse* use : {m_previous, m_next}) {
        if (const int failed = checkLinked(use))
            return failed;
    }
    if (fails(m_partner, RUNTIME_CLASS(CEdgeUse), "The partner for %s is not valid\n"))
        return 3;
    if (const int failed = checkLinked(m_partner))
        return failed;
    return result;
}
