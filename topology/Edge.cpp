/*
 * Implements an edge's own bookkeeping: reading and writing its record, joining and leaving its
 * two vertices, its optional curve, the partner ring of edge uses that faces hold it by, bounds,
 * export and a validity check that repairs what it can. The curve is not a member; it sits in a
 * process-wide, mutex-guarded table keyed by the edge's address, and two class bits say whether
 * there is one and its cached direction, so StoreCurve has to keep the table and the bits in step.
 * Use rings are walked through ForEachUse, which stops on a ring that never closes. Reading
 * registers the edge with its vertices and, when it names a curve, with the curve fix-up list,
 * which settles the curve's ends and count once the whole archive is read.
 */
#include "topology/Edge.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntitySet.h"
#include "database/FaceStyle.h"
#include "database/IComponent.h"
#include "database/IEdgeDisplayOptions.h"
#include "database/IModelView.h"
#include "platform/mfc/Archive.h"
#include "topology/ArcCurve.h"
#include "topology/CurveFixupList.h"
#include "topology/EdgeUse.h"
#include "topology/EntityExportVisitor.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

// VERSIONABLE_SCHEMA lets ReadRecord ask for the class version actually stored, so records of
// schema 0, which carry no curve, still read.
IMPLEMENT_SERIAL(CEdge, CDrawingElement, VERSIONABLE_SCHEMA | 2)

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// Event kinds an edge tells its referrers.
constexpr int kEventReplaced = 3;
// Sent with the new curve, or with null when the edge leaves its curve, before the table entry
// changes.
constexpr int kEventCurveChanged = 5;

// The uses of an edge in partner ring order; a ring that does not come back to its first use
// ends where it would repeat.
// Nearly every ring is one or two uses long and closes on its first use; only a ring that runs
// longer than this is checked for a repeat that bypasses the first use.
constexpr int kShortRing = 16;

// Calls visit (use) for each use in ring order until it answers false; no allocation for rings
// that close on their first use within kShortRing steps.
template <typename Visit>
void ForEachUse(const CEdge& edge, Visit visit)
{
    CEdgeUse* first = edge.GetFirstUse();
    CEdgeUse* use = first;
    // Fast path: at most kShortRing uses, with no allocation; it returns when visit declines, when
    // a partner is null, or when the ring comes back to its first use.
    for (int step = 0; use && step < kShortRing; ++step) {
        if (!visit(use))
            return;
        use = use->GetPartner();
        if (use == first)
            return;
    }
    if (!use)
        return;
    // A long ring: remember what was visited so that a ring that does not come back to its
    // first use still ends where it would repeat.
    std::unordered_set<const CEdgeUse*> seen;
    // Example: a 20-use ring that closes on its first use. The fast path visits uses 1 to 16 and
    // leaves use pointing at the 17th. These 16 go into seen, the loop below visits 17 to 20, and
    // the partner of 20 is the first use, already in seen, so the walk stops.
    for (CEdgeUse* u = first; u != use; u = u->GetPartner())
        seen.insert(u);
    // insert answers false on a use already seen, so a ring that loops back to some middle use
    // ends there instead of running forever.
    for (; use && seen.insert(use).second; use = use->GetPartner()) {
        if (!visit(use))
            return;
    }
}

// The curves of the edges that lie on one. Edges are used on one thread at a time, but readers on
// other threads make and free edges of their own models meanwhile: the table itself is shared.
class CEdgeCurveTable {
public:
    static CEdgeCurveTable& Get()
    {
        // A function-local static, so its first initialization is thread-safe and every edge in
        // the process shares one table.
        static CEdgeCurveTable table;
        return table;
    }

    CCurve* Find(const CEdge* edge)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_curves.find(edge);
        return found == m_curves.end() ? nullptr : found->second;
    }

    void Store(const CEdge* edge, CCurve* curve)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Null erases the entry, so the table holds exactly the edges that name a curve, which is
        // what GetCount reports.
        if (curve)
            m_curves.insert_or_assign(edge, curve);
        else
            m_curves.erase(edge);
    }

    size_t GetCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_curves.size();
    }

private:
    std::mutex m_mutex;
    std::unordered_map<const CEdge*, CCurve*> m_curves;
};

}  // namespace

CEdge::CEdge(CVertex* start, CVertex* end, bool splitCurve) : m_start(start), m_end(end)
{
    if (m_start)
        m_start->AddEdge(this, splitCurve);
    if (m_end)
        m_end->AddEdge(this, splitCurve);
}

CEdge::CEdge(const CEdge& other)
    : CDrawingElement(other),
      m_start(other.m_start),
      m_end(other.m_end),
      m_firstUse(other.m_firstUse)
{
    // StoreCurve resets the state to curve-of-unknown-direction, so the cached direction is copied
    // after it; StoreCurveDirection does nothing when other had no curve.
    StoreCurve(other.GetCurve());
    StoreCurveDirection(other.GetCachedCurveDirection());
}

std::vector<CEdgeUse*> CEdge::GetEdgeUses() const
{
    std::vector<CEdgeUse*> uses;
    ForEachUse(*this, [&](CEdgeUse* use) {
        uses.push_back(use);
        return true;
    });
    return uses;
}

CEdge::~CEdge()
{
    // Only edges whose bits say they have a curve take the table's mutex.
    if (HasCurve())
        CEdgeCurveTable::Get().Store(this, nullptr);
}

CCurve* CEdge::GetCurve() const
{
    // The class bits are checked first, so the many edges without a curve never lock the table.
    return HasCurve() ? CEdgeCurveTable::Get().Find(this) : nullptr;
}

size_t CEdge::CountEdgesOnCurves()
{
    return CEdgeCurveTable::Get().GetCount();
}

void CEdge::StoreCurve(CCurve* curve)
{
    // Null on an edge already without a curve skips the table; the state then becomes 3 (curve,
    // direction unknown) or 0.
    if (curve || HasCurve())
        CEdgeCurveTable::Get().Store(this, curve);
    SetCurveState(curve ? kCurveOfUnknownDirection : 0);
}

void CEdge::Serialize(CArchive& ar)
{
    ReadDroppingOnFailure(ar, [&] {
        SerializeGuarded(ar, [&] {
            CDrawingElement::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        });
    });
}

void CEdge::ReadRecord(CArchive& ar)
{
    // The class version stored in the archive, not the compiled 2; schema 0 records end after the
    // vertices.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CEdge), kEntityType);
    CVertex* start = nullptr;
    CVertex* end = nullptr;
    ar >> start >> end;
    m_start = start;
    m_end = end;
    if (schema >= 1) {
        CCurve* curve = nullptr;
        ar >> curve;
        // No reference is taken on the curve here; the fix-up list sets the curve's count and ends
        // when it processes the chain after reading.
        StoreCurve(curve);
    }
    // A vertex that cannot list one more edge fails the record before either vertex lists it.
    const int needed = m_start == m_end ? 2 : 1;
    for (const CVertex* vertex : {m_start, m_end}) {
        if (vertex && vertex->GetEdgeCount() + needed > CCompactPtrArray::kMaxCount)
            AfxThrowArchiveException(CArchiveException::genericException);
    }
    // A missing vertex is left for the check to report.
    if (m_start)
        m_start->AddEdge(this, false);
    if (m_end)
        m_end->AddEdge(this, false);
    // True only when schema 1 or later read a non-null curve.
    if (HasCurve())
        CCurveFixupList::Add(this);
}

void CEdge::WriteRecord(CArchive& ar) const
{
    // As CObject pointers, CArchive writes each object once with its class and later references to
    // it; an edge without a curve writes null.
    ar << static_cast<const CObject*>(m_start) << static_cast<const CObject*>(m_end)
       << static_cast<const CObject*>(GetCurve());
}

CEntity* CEdge::CreateCopy() const
{
    return new CEdge(*this);
}

void CEdge::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    auto& edge = static_cast<CEdge&>(other);
    std::swap(m_start, edge.m_start);
    std::swap(m_end, edge.m_end);
    std::swap(m_firstUse, edge.m_firstUse);
    // The curve and state are saved before the first StoreCurve, which overwrites this edge's
    // entry and resets its state; the states are set after each StoreCurve so cached directions
    // survive the swap.
    CCurve* curve = GetCurve();
    const uint32_t state = GetCurveState();
    StoreCurve(edge.GetCurve());
    SetCurveState(edge.GetCurveState());
    edge.StoreCurve(curve);
    edge.SetCurveState(state);
}

void CEdge::CutLinks()
{
    for (CVertex* vertex : {m_start, m_end}) {
        if (!vertex)
            continue;
        vertex->ForgetEdge(this);
        // Vertices live through their edges: one that no edge lists any more would have no
        // owner left, so the model being read keeps it until it frees what it dropped. (Without
        // a model, whoever cuts the links frees what it read itself.)
        if (GetCurrentModel() && !vertex->HasEdges() && !vertex->GetParent())
            KeepUnownedObject(vertex);
    }
    m_start = m_end = nullptr;
    CCurveFixupList::Remove(this);
    StoreCurve(nullptr);
    // The ring is collected before any partner changes, because pointing each use at itself would
    // end a walk after one step; every use ends up in a ring of one with no edge.
    for (CEdgeUse* use : GetEdgeUses()) {
        use->m_edge = nullptr;
        use->m_partner = use;
    }
    m_firstUse = nullptr;
}

void CEdge::ForgetVertex(const CVertex* vertex, bool announce)
{
    // A vertex this edge does not hold is ignored; when start and end are the same vertex, both
    // references are cleared.
    if (!vertex || (vertex != m_start && vertex != m_end))
        return;
    if (announce)
        MarkChanged();
    if (m_start == vertex)
        m_start = nullptr;
    if (m_end == vertex)
        m_end = nullptr;
}

void CEdge::SetStart(CVertex* vertex, bool splitCurve)
{
    SetVertex(m_start, vertex, splitCurve);
}

void CEdge::SetEnd(CVertex* vertex, bool splitCurve)
{
    SetVertex(m_end, vertex, splitCurve);
}

void CEdge::SetVertex(CSlabRef<CVertex>& end, CVertex* vertex, bool splitCurve)
{
    if (end == vertex)
        return;
    MarkChanged();
    // The slot is emptied before the old vertex drops the edge, and a vertex left without edges is
    // erased; setting the same vertex again does nothing.
    if (CVertex* old = std::exchange(end, nullptr).Get()) {
        old->RemoveEdge(this, true);
        if (!old->HasEdges())
            old->Erase();
    }
    end = vertex;
    if (vertex)
        vertex->AddEdge(this, splitCurve);
}

void CEdge::LeaveVertex(CSlabRef<CVertex>& end)
{
    // The vertex is marked changed and erased when this was its last edge, as in SetVertex.
    CVertex* vertex = std::exchange(end, nullptr);
    if (!vertex)
        return;
    vertex->MarkChanged();
    vertex->RemoveEdge(this, true);
    if (!vertex->HasEdges())
        vertex->Erase();
}

void CEdge::SetCurve(CCurve* curve)
{
    MarkChanged();
    NotifyReferencers(kEventCurveChanged, curve);
    // The direction becomes unknown again and is asked of the curve on the next GetCurveDirection.
    StoreCurve(curve);
    if (curve) {
        curve->AddReference();
        curve->SetParent(GetParent());
    }
}

int CEdge::GetCurveDirection()
{
    // Example: state 3 asks the curve; if it answers 0 (a broken chain), StoreCurveDirection(0)
    // leaves the state at 3, so the curve is asked again on every call until it gives 1 or 2.
    if (GetCurveState() == kCurveOfUnknownDirection) {
        if (CCurve* curve = GetCurve())
            StoreCurveDirection(curve->GetEdgeDirection(this));
    }
    return GetCachedCurveDirection();
}

CArcCurve* CEdge::GetArcCurve() const
{
    return AsCircularArcCurve(GetCurve());
}

void CEdge::SetFirstUse(CEdgeUse* use)
{
    MarkChanged();
    m_firstUse = use;
}

CPoint3d CEdge::GetMidpoint() const
{
    if (!m_start || !m_end)
        return m_start ? m_start->GetPosition() : m_end ? m_end->GetPosition() : CPoint3d();
    return orbisk::geometry::Midpoint(m_start->GetPosition(), m_end->GetPosition());
}

double CEdge::GetLength() const
{
    return m_start && m_end ? m_start->GetPosition().DistanceTo(m_end->GetPosition()) : 0.0;
}

CVertex* CEdge::GetOtherVertex(const CVertex* vertex) const
{
    // Any vertex that is not the start, including null or one the edge does not hold, gives the
    // start.
    return vertex == m_start ? m_end : m_start;
}

CVertex* CEdge::GetCommonVertex(const CEdge* other) const
{
    if (!other)
        return nullptr;
    // The start is tried first, so for two edges over the same pair of vertices the start is
    // returned.
    if (m_start && other->UsesVertex(m_start))
        return m_start;
    if (m_end && other->UsesVertex(m_end))
        return m_end;
    return nullptr;
}

void CEdge::AddBounds(CBoundingBox3d& box) const
{
    for (const CVertex* vertex : {m_start, m_end}) {
        if (vertex)
            box.Add(vertex->GetPosition());
    }
}

void CEdge::AddBoundsTransformed(const orbisk::geometry::CTransform3d& transform, CBoundingBox3d& box) const
{
    for (const CVertex* vertex : {m_start, m_end}) {
        if (vertex)
            box.Add(transform.MultiplyPoint(vertex->GetPosition()));
    }
}

void CEdge::AddScreenBounds(CBoundingBox3d& box, IModelView* view) const
{
    if (!view)
        return;
    for (const CVertex* vertex : {m_start, m_end}) {
        CPoint3d onScreen;
        if (vertex && view->ModelToScreen(vertex->GetPosition(), onScreen))
            box.Add(onScreen);
    }
}

void CEdge::Transform(const orbisk::geometry::CTransform3d&) {}

void CEdge::GetLine(CRay3d& ray) const
{
    if (!m_start || !m_end) {
        ray = CRay3d();
        return;
    }
    ray.SetThrough(m_start->GetPosition(), m_end->GetPosition());
}

int CEdge::GetUseCount() const
{
    int count = 0;
    ForEachUse(*this, [&](CEdgeUse*) {
        ++count;
        return true;
    });
    return count;
}

CEdgeUse* CEdge::FindUseInLoop(const CLoop* loop) const
{
    CEdgeUse* found = nullptr;
    ForEachUse(*this, [&](CEdgeUse* use) {
        if (use->GetLoop() == loop)
            found = use;
        // Answering false after the first match ends the walk there; a loop visited twice returns
        // its first use in ring order.
        return !found;
    });
    return found;
}

CEdgeUse* CEdge::FindUseInFace(const CEntity* face) const
{
    CEdgeUse* found = nullptr;
    ForEachUse(*this, [&](CEdgeUse* use) {
        if (use->GetFace() == face)
            found = use;
        return !found;
    });
    return found;
}

CLoop* CEdge::GetLoopInFace(const CEntity* face) const
{
    CEdgeUse* use = FindUseInFace(face);
    return use ? use->GetLoop() : nullptr;
}

CEnumEdgeUse* CEdge::NewEdgeUseEnumerator() const
{
    return new CEnumEdgeUseEdge(this);
}

CEnumLoop* CEdge::NewLoopEnumerator() const
{
    return new CEnumLoopEdge(this);
}

CEnumFace* CEdge::NewFaceEnumerator() const
{
    return new CEnumFaceEdge(this);
}

bool CEdge::IsSoft(const IRenderingOptions* options) const
{
    const IEdgeDisplayOptions* display = GetEdgeDisplayOptions(options);
    // Display options that do not hide soft edges make every edge non-soft; without such options
    // the stored flag decides.
    if (display && !display->HidesSoftEdges())
        return false;
    return (m_flags & kSoft) != 0;
}

bool CEdge::IsSmooth(const IRenderingOptions* options) const
{
    const IEdgeDisplayOptions* display = GetEdgeDisplayOptions(options);
    if (display && !display->AveragesNormals())
        return false;
    return (m_flags & kSmooth) != 0;
}

void CEdge::SetSoftAndSmooth(bool soft, bool smooth)
{
    SetSoft(soft);
    SetFlagBit4(smooth);
}

bool CEdge::IsVisible(IModelView* view)
{
    // An edge missing a vertex is never visible; a selected one always is, and without edge
    // display options every visible edge shows.
    if (!CDrawingElement::IsVisible(view) || !m_start || !m_end)
        return false;
    if (IsSelected())
        return true;
    const IEdgeDisplayOptions* display = DisplayOptionsOf(view);
    if (!display)
        return true;
    return FaceStyle::NeedsEdges(display->GetRenderingMode()) ||
           display->GetEdgeDisplay() != 0 || display->AreProfilesShown();
}

CDrawingElement::CColor CEdge::GetColorForView(IModelView* view)
{
    const IRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr;
    const IEdgeDisplayOptions* display = DisplayOptionsOf(view);
    // Without a view, or without edge display options, the mode falls back to by-material, so the
    // uniform branch runs only when the view gave display options.
    const int mode = display ? display->GetEdgeColorMode() : IEdgeDisplayOptions::kEdgeColorByMaterial;
    if (mode == IEdgeDisplayOptions::kEdgeColorUniform)
        return options->GetEdgeColor();
    // Axis colouring needs both vertices; otherwise it falls back to the drawing element's colour.
    if (mode == IEdgeDisplayOptions::kEdgeColorByAxis && m_start && m_end) {
        CColor color;
        return view->GetColorByAxis(color, m_start->GetPosition(), m_end->GetPosition());
    }
    return CDrawingElement::GetColorForView(view);
}

bool CEdge::Accept(IEntityExportVisitor* visitor)
{
    // True means "nothing to report" and lets the export go on; false comes only from a curve-less
    // edge missing a vertex or from the visitor.
    if (!visitor || !visitor->WantsEdges())
        return true;
    const CColor color = GetSolidColor(nullptr);
    CLayer* layer = GetLayer();
    CCurve* curve = GetCurve();
    if (!curve) {
        if (!m_start || !m_end)
            return false;
        return visitor->AddLine(m_start->GetPosition(), m_end->GetPosition(), color, layer);
    }
    // A curve is reported once, by its first edge.
    if (curve->GetFirstEdge() != this)
        return true;
    if (const CArcCurve* arc = GetArcCurve()) {
        visitor->AddArc(arc->GetArc(), color, layer);
        return true;
    }
    // Other curves are exported as one polyline through their vertices in the curve's own order.
    std::vector<CVertex*> vertices;
    curve->GetVerticesInOrder(vertices);
    std::vector<CPoint3d> points;
    points.reserve(vertices.size());
    for (const CVertex* vertex : vertices)
        points.push_back(vertex->GetPosition());
    return visitor->AddPolyline(points, color, layer);
}

bool CEdge::CollectWithDependents(CEntitySet& set)
{
    if (!CDrawingElement::CollectWithDependents(set))
        return false;
    if (m_start)
        m_start->CollectWithDependents(set);
    if (m_end)
        m_end->CollectWithDependents(set);
    if (CCurve* curve = GetCurve())
        curve->CollectWithDependents(set);
    return true;
}

void CEdge::Erase()
{
    MarkChanged();
    // The curve is left first, while the vertices are still set, because DetachFromCurve starts
    // its search for the curve's edges from the start or end vertex.
    if (HasCurve())
        DetachFromCurve();
    LeaveVertex(m_start);
    LeaveVertex(m_end);
    MarkChanged();
    while (CEdgeUse* use = m_firstUse) {
        use->Erase();
        // A use of another edge in this ring could not move the head on.
        if (m_firstUse == use)
            m_firstUse = nullptr;
    }
    CDrawingElement::Erase();
}

void CEdge::DetachFromCurve()
{
    CCurve* curve = GetCurve();
    if (!curve)
        return;
    curve->MarkChanged();
    CEntitySet edges;
    if (CVertex* from = m_start ? m_start : m_end)
        curve->CollectEdges(from, edges);
    edges.Insert(this);
    // Example: a curve counting 3 edges and a set of 3. The releases see counts 3 and 2 and keep
    // curveAlive; at count 1 curveAlive turns false and that release erases the curve. Any further
    // edges in the set only lose their table entry.
    bool curveAlive = true;
    for (CEntity* entity : edges.GetMembers()) {
        auto* edge = static_cast<CEdge*>(entity);
        edge->MarkChanged();
        edge->NotifyReferencers(kEventCurveChanged, nullptr);
        edge->StoreCurve(nullptr);
        if (curveAlive && curve->GetEdgeCount() > 0) {
            // The release of the last counted edge erases the curve.
            curveAlive = curve->GetEdgeCount() > 1;
            curve->Release();
        }
    }
}

// Leaves the curve as an end edge leaves it: the curve keeps the rest of its chain.
void CEdge::LeaveCurveQuietly()
{
    CCurve* curve = GetCurve();
    MarkChanged();
    NotifyReferencers(kEventCurveChanged, nullptr);
    StoreCurve(nullptr);
    // The other end and the count are read before Release, since releasing the last counted edge
    // erases the curve; FindEnds then settles the ends from the edge that remains.
    CEdge* otherEnd = curve->GetFirstEdge() == this ? curve->GetLastEdge() : curve->GetFirstEdge();
    const bool curveStays = curve->GetEdgeCount() > 1;
    curve->Release();
    if (curveStays && otherEnd && otherEnd != this)
        curve->FindEnds(otherEnd);
}

void CEdge::Absorb(CEdge* other, CEntity* component)
{
    if (!other || other == this)
        return;
    // Only a duplicate over the same two vertices, either way round, is taken over; any other edge
    // is ignored.
    const bool sameWay = other->m_start == m_start && other->m_end == m_end;
    const bool opposite = other->m_start == m_end && other->m_end == m_start;
    if (!sameWay && !opposite)
        return;
    other->NotifyReferencers(kEventReplaced, this);
    // The kept edge is visible if either of the two was.
    if ((other->m_flags & kHidden) == 0)
        SetHidden(false);
    if (other->GetSecondFlag())
        SetSecondFlag(true);
    MarkChanged();
    // Both on one curve: SetCurve adds a reference and re-announces the curve, the two Release
    // calls take back that reference and the other edge's share, and the curve's end pointers move
    // to this edge.
    if (CCurve* curve = other->GetCurve(); curve && curve == GetCurve()) {
        SetCurve(curve);
        if (curve->GetFirstEdge() == other)
            curve->SetFirstEdge(this);
        if (curve->GetLastEdge() == other)
            curve->SetLastEdge(this);
        other->MarkChanged();
        other->NotifyReferencers(kEventCurveChanged, nullptr);
        other->StoreCurve(nullptr);
        curve->Release();
        curve->Release();
    } else if (other->HasCurve()) {
        // A duplicate on a different curve, or on one this edge lacks, takes its whole curve chain
        // off that curve.
        other->DetachFromCurve();
    }
    // The uses are collected before SetEdge moves them, because moving them changes the ring being
    // walked; on an opposite edge each use's reversal flips.
    for (CEdgeUse* use : other->GetEdgeUses())
        use->SetEdge(this, opposite ? !use->IsReversed() : use->IsReversed());
    RepairLoopsAfterAbsorb(component);
}

int CEdge::CheckValidity(int level, CCheckedObjectMap* map)
{
    // Results: 0 sound, 1 a problem left in place, 2 or more stops the check at once (3 for an
    // object of the wrong class).
    return CheckAsClass(
        RUNTIME_CLASS(CEdge), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CEdge::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int result = CheckVertices(level, map);
    if (result >= 2)
        return result;
    const CString name = DescribeEntity(this);
    if (level != kValidityCheckIgnoringIds) {
        // CheckVertices returns below 2 only when both vertices are non-null CVertex objects, so
        // they can be dereferenced here.
        if (m_start == m_end || m_start->GetPosition().IsEqual(m_end->GetPosition(), kGeomTolerance)) {
            AppendValidityMessage("The start and end vertices are identical for %s\n", name.GetString());
            return 2;
        }
        for (CVertex* vertex : {m_start, m_end}) {
            if (vertex->HasEdge(this))
                continue;
            AppendValidityMessage("%s is not referenced by %s", name.GetString(),
                                  DescribeEntity(vertex).GetString());
            if (ShouldFix(level)) {
                vertex->MarkChanged();
                vertex->AddEdge(this, false);
            } else {
                result = 1;
            }
        }
        CCurve* curve = GetCurve();
        if (curve && !curve->IsKindOf(RUNTIME_CLASS(CCurve))) {
            AppendValidityMessage("The curve pointer for %s is not valid", name.GetString());
            if (ShouldFix(level)) {
                MarkChanged();
                StoreCurve(nullptr);
            } else {
                result = 1;
            }
        } else if (curve && map) {
            // Only when a map is given is the curve checked, and then with no map of its own; 2 or
            // more from it ends this check.
            const int curveResult = curve->CheckValidity(level, nullptr);
            if (curveResult >= 2)
                return curveResult;
            if (curveResult == 1)
                result = 1;
        }
        const int duplicates = CheckDuplicates(level, result);
        // A negative result means this edge was absorbed by its duplicate and erased, so nothing
        // of it may be touched afterwards.
        if (duplicates < 0)
            return 0;  // this edge went into its duplicate
        result = duplicates;
    }
    return CheckUses(level, map, result);
}

int CEdge::CheckVertices(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    if (!m_start || !m_end) {
        AppendValidityMessage("One of the vertices for %s is NULL\n", name.GetString());
        return 2;
    }
    if (!m_start->IsKindOf(RUNTIME_CLASS(CVertex))) {
        AppendValidityMessage("The start vertex for %s is not a CVertex\n", name.GetString());
        RecordValidity(m_start, 3, map);
        return 3;
    }
    if (!m_end->IsKindOf(RUNTIME_CLASS(CVertex))) {
        AppendValidityMessage("The end vertex for %s is not a CVertex\n", name.GetString());
        RecordValidity(m_end, 3, map);
        return 3;
    }
    int result = 0;
    if (map) {
        for (CVertex* vertex : {m_start, m_end}) {
            const int vertexResult = vertex->CheckValidity(level, map);
            if (vertexResult >= 2)
                return vertexResult;
            if (vertexResult == 1)
                result = 1;
        }
    }
    return result;
}

// -1 when the repair erased this edge.
int CEdge::CheckDuplicates(int level, int result)
{
    for (int i = m_start->GetEdgeCount() - 1; i >= 0; --i) {
        CEdge* other = m_start->GetEdge(i);
        // GetOtherVertex returns the start for any vertex it does not hold, so UsesVertex confirms
        // that the other edge really touches m_start before both are taken to join the same pair.
        if (!other || other == this || other->GetOtherVertex(m_start) != m_end || !other->UsesVertex(m_start))
            continue;
        AppendValidityMessage("%s and %s connect the same 2 vertices", DescribeEntity(this).GetString(),
                              DescribeEntity(other).GetString());
        if (!ShouldFix(level)) {
            result = 1;
            continue;
        }
        CEntity* component = GetParentComponent();
        // The other edge survives: it takes over this edge's uses and curve, and this edge is
        // erased with healing.
        other->Absorb(this, component);
        EraseWithHealing(component, true, false);
        return -1;
    }
    return result;
}

int CEdge::CheckUses(int level, CCheckedObjectMap* map, int result)
{
    const CString name = DescribeEntity(this);
    std::unordered_set<const CEdgeUse*> seen;
    // Walks the ring as ForEachUse does, stopping on a repeat, but checks each use's class before
    // calling anything else on it.
    for (CEdgeUse* use = m_firstUse; use && seen.insert(use).second; use = use->GetPartner()) {
        if (!use->IsKindOf(RUNTIME_CLASS(CEdgeUse))) {
            AppendValidityMessage("An edge use for %s is not a CEdgeUse\n", name.GetString());
            RecordValidity(use, 3, map);
            return 3;
        }
        if (map) {
            const int useResult = use->CheckValidity(level, map);
            if (useResult >= 2) {
                RecordValidity(use, useResult, map);
                return useResult;
            }
            if (useResult == 1)
                result = 1;
        }
        if (use->GetEdge() != this) {
            AppendValidityMessage("The edge use (%s) for %s is not valid\n", DescribeEntity(use).GetString(),
                                  name.GetString());
            RecordValidity(use, 2, map);
            return 2;
        }
    }
    return result;
}

bool GetLineOf(const CObject* object, orbisk::geometry::CRay3d& ray)
{
    const auto* entity = dynamic_cast<const CEntity*>(object);
    // Edges are tried first because CEdge has no ILineProvider base; every other object needs that
    // interface, and any other object answers false.
    if (const auto* edge = As<CEdge>(entity)) {
        edge->GetLine(ray);
        return true;
    }
    if (const auto* provider = dynamic_cast<const ILineProvider*>(object)) {
        provider->GetLine(ray);
        return true;
    }
    return false;
}
