/*
 * Merges newly added elements into the component's existing geometry. It gathers the bounds of the
 * new entities and the owner's elements inside them, optionally places vertices where new edges
 * cross nearby ones, fuses coincident vertices through the component octree and splits edges at
 * vertices lying on them. It then erases degenerate and duplicate edges, splits curves at
 * branches, merges coplanar overlapping faces, strips stray loops, finds and nests faces and glues
 * snap-enabled instances. While it lives, the controller listens for erasures and drops or nulls
 * each erased entity in its sets and lists, and every later step skips such entries.
 */
#include "support/NotificationNames.h"
#include "topology/MergeController.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "database/ComponentBehavior.h"
#include "database/CurrentModel.h"
#include "database/EntityTypes.h"
#include "database/IComponent.h"
#include "database/IComponentDefinition.h"
#include "database/IComponentInstance.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/UndoManager.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Tolerance.h"
#include "support/NotificationCenter.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceFinder.h"
#include "topology/Loop.h"
#include "topology/Octree.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// Squared distance under which a vertex counts as lying on an edge's line.
constexpr double kOnLineSquared = 1e-6;
// No curve splits more often than this in one merge: a chain read from a file may be broken
// in ways that would otherwise keep handing the same curve back.
constexpr int kMaxCurveSplits = 100000;

// Widening by the geometric tolerance lets a box query catch elements that touch the box only
// within tolerance, including the flat box of an axis-aligned edge.
CBoundingBox3d WidenedBounds(const CDrawingElement* element)
{
    CBoundingBox3d box = element->GetBounds();
    box.Expand(kGeomTolerance);
    return box;
}

// Each face is listed once, in the order first met, however often the enumerator yields it; a null
// enumerator gives an empty list.
std::vector<CFace*> FacesAtVertex(const CVertex* vertex)
{
    std::vector<CFace*> faces;
    std::unique_ptr<CEnumFace> walk(vertex->NewFaceEnumerator());
    for (CEntity* face = nullptr; walk && walk->Next(face);) {
        if (CFace* asFace = As<CFace>(face);
            asFace && std::find(faces.begin(), faces.end(), asFace) == faces.end())
            faces.push_back(asFace);
    }
    return faces;
}

// As with faces, duplicates and nulls from the enumerator are dropped and first-seen order is
// kept.
std::vector<CVertex*> VerticesOfFace(const CFace* face)
{
    std::vector<CVertex*> vertices;
    std::unique_ptr<CEnumVertex> walk(face->NewVertexEnumerator());
    for (CVertex* vertex = nullptr; walk && walk->Next(vertex);) {
        if (vertex && std::find(vertices.begin(), vertices.end(), vertex) == vertices.end())
            vertices.push_back(vertex);
    }
    return vertices;
}

// The edge leaves its curve, which goes with its last edge.
void LeaveCurve(CEdge* edge)
{
    CCurve* curve = edge->GetCurve();
    if (!curve)
        return;
    // The edge's link is cleared before the curve is released, so the edge never names a curve it
    // has let go.
    edge->SetCurve(nullptr);
    curve->Release();
}

// The extent of an interval, 0 for an empty one.
double Extent(const orbisk::geometry::CInterval1d& interval)
{
    return interval.GetLength();
}

// Erasures reach the listeners only through an open undo operation; without one an erased
// entity is freed at once while the merge's lists still name it. With recording on but no
// operation open, the merge records one of its own. With recording off (or no undo manager) it
// works in a scratch operation of a manager of its own, which nobody undoes: what the merge
// erases is freed when that manager goes, as it would have been at once.
class CAnnouncedErasures {
public:
    explicit CAnnouncedErasures(CDBListener* listener) : m_listener(listener)
    {
        CUndoManager* manager = GetCurrentUndoManager();
        if (IsUndoRecording() && manager) {
            // An operation already open belongs to the caller: erasures are announced through it
            // and nothing is committed here.
            if (manager->GetCurrentOperation())
                return;
            // If starting the operation fails, m_opened stays null and control falls through to
            // the scratch manager below.
            if (manager->StartOperation(0, L"Merge", false, false)) {
                m_opened = manager;
                return;
            }
        }
        // The scratch manager is made current before its operation starts, so erasures go to it.
        // The controller registered with the previous manager in its constructor, so it is added
        // here too in order to keep hearing them.
        m_resumed = std::make_unique<CResumeUndo>();
        m_previous = manager;
        m_scratch = std::make_unique<CUndoManager>(GetCurrentModel(), kUndoDepthLimit);
        SetCurrentUndoManager(m_scratch.get());
        m_scratch->AddListener(m_listener);
        m_scratch->StartOperation(0, L"Merge", false, false);
    }
    // Teardown reverses the setup: the listener leaves the scratch manager before it is destroyed,
    // the scratch manager goes while still current, and only then is the previous manager,
    // possibly null, made current again.
    ~CAnnouncedErasures()
    {
        if (m_opened)
            m_opened->CommitOperation(0, 0, true);
        if (!m_scratch)
            return;
        m_scratch->RemoveListener(m_listener);
        m_scratch.reset();
        SetCurrentUndoManager(m_previous);
        m_resumed.reset();
    }
    // Copying is barred because the object owns the scratch manager and swaps the current manager;
    // two copies would tear down and restore twice.
    CAnnouncedErasures(const CAnnouncedErasures&) = delete;
    CAnnouncedErasures& operator=(const CAnnouncedErasures&) = delete;

private:
    CDBListener* m_listener;
    // The manager whose operation this object opened and must commit; null when the caller's
    // operation was used or a scratch manager was made.
    CUndoManager* m_opened = nullptr;
    std::unique_ptr<CResumeUndo> m_resumed;
    std::unique_ptr<CUndoManager> m_scratch;
    // The manager that was current before the scratch one; the destructor restores it.
    CUndoManager* m_previous = nullptr;
};

}  // namespace

// Null entries are skipped. Once the elements run out, entity is set to null and false is
// returned, and this repeats on later calls because m_index only grows.
bool CSubmodelIterator::Next(CEntity*& entity)
{
    while (m_index < m_elements.size()) {
        CDrawingElement* element = m_elements[m_index++];
        if (element) {
            entity = element;
            return true;
        }
    }
    entity = nullptr;
    return false;
}

// Without a set from the caller, new entities are tracked in the controller's own set. The undo
// manager current at construction is the one listened to and the one left in the destructor; with
// none current, erasures are heard only through the scratch manager during Merge.
CMergeController::CMergeController(CEntity* component, CEntitySet* newEntities)
    : m_component(component),
      m_owner(AsComponent(component)),
      m_newEntities(newEntities ? newEntities : &m_ownNewEntities)
{
    m_undoManager = GetCurrentUndoManager();
    if (m_undoManager)
        m_undoManager->AddListener(this);
}

CMergeController::~CMergeController()
{
    if (m_undoManager)
        m_undoManager->RemoveListener(this);
}

void CMergeController::OnEntityCreated(CEntity* entity)
{
    // A new entity may take the address of one erased before.
    m_erased.erase(entity);
}

// Keeps every list the merge walks free of dangling pointers. Sets drop the entity, while vectors
// walked by index get null in its place so that indices stay valid. The loop and face lists exist
// only while MergeDuplicate has them exposed.
void CMergeController::OnEntityErased(CEntity* entity)
{
    if (!entity)
        return;
    m_erased.insert(entity);
    m_newEntities->Erase(entity);
    if (entity->IsDrawingElement())
        std::replace(m_nearby.begin(), m_nearby.end(), static_cast<CDrawingElement*>(entity),
                     static_cast<CDrawingElement*>(nullptr));
    switch (entity->GetEntityType()) {
        case kEntityEdge:
            m_edgesAtMergedVertices.Erase(entity);
            std::replace(m_edgeList.begin(), m_edgeList.end(), static_cast<CEdge*>(entity), static_cast<CEdge*>(nullptr));
            break;
        case kEntityFace:
            if (m_facesBeingRepaired) {
                // The search runs from the back and nulls only the last match; the face list can
                // hold one face several times, once per loop listed with it.
                auto found = std::find(m_facesBeingRepaired->rbegin(), m_facesBeingRepaired->rend(), entity);
                if (found != m_facesBeingRepaired->rend())
                    *found = nullptr;
            }
            break;
        case kEntityLoop:
            if (m_loopsBeingRepaired) {
                auto found = std::find(m_loopsBeingRepaired->rbegin(), m_loopsBeingRepaired->rend(), entity);
                if (found != m_loopsBeingRepaired->rend())
                    *found = nullptr;
            }
            break;
        case kEntityVertex:
            m_mergedVertices.Erase(entity);
            break;
        default:
            break;
    }
}

// Every entity of the model is gone, so the new-entity set and the merged-vertex set are emptied
// by assigning an empty set.
void CMergeController::OnModelCleared(IModelContext*)
{
    CEntitySet empty;
    m_newEntities->Assign(empty);
    m_mergedVertices.Assign(empty);
}

// The element leaves the new set first. It is then erased through its parent when that parent is a
// component, else through the owner.
void CMergeController::EraseFromComponent(CDrawingElement* element)
{
    m_newEntities->Erase(element);
    if (IComponent* owner = AsComponent(element->GetParent()))
        owner->EraseEntity(element);
    else
        m_owner->EraseEntity(element);
}

// Returns true when faces were found or nested, vertices merged or edges split, or an instance was
// glued. The changed flag gates edge merging, plane refitting and face merging, whereas curve
// splitting, cleaning and face finding always run.
bool CMergeController::Merge(bool glue, bool keepNewFaces, bool intersect, CDrawingElement* exploded)
{
    if (!m_owner)
        return false;
    // This lives to the end of Merge, so every erasure below goes through an undo operation, and
    // any scratch operation is torn down on every return path.
    CAnnouncedErasures announced(this);
    CollectNewBounds();
    CollectNearby();
    if (intersect)
        SplitEdgesAtIntersections();

    // Instances are listed before the merge steps can erase anything; Glue skips those gone by
    // then.
    std::vector<CDrawingElement*> instances;
    if (glue) {
        for (CEntity* entity : m_newEntities->GetMembers()) {
            if (AsComponentInstance(entity))
                instances.push_back(static_cast<CDrawingElement*>(entity));
        }
    }

    const bool changed = MergeVertices();
    if (changed)
        MergeEdges();
    SplitCurvesAtBranches();
    if (changed) {
        RefitFacePlanes();
        MergeFacesAtEdges();
    }
    CleanFaces();
    const bool found = FindFaces(keepNewFaces);

    // Short-circuits: Glue runs only when gluing was asked for and instances were listed.
    const bool glued = glue && !instances.empty() && Glue(instances, exploded);

    if (intersect) {
        // A snapshot is taken because merging faces can erase entities, and each erasure removes
        // them from m_newEntities while it would be walked.
        std::vector<CEntity*> snapshot;
        m_newEntities->ToVector(snapshot);
        for (CEntity* entity : snapshot) {
            if (CEdge* edge = As<CEdge>(entity); edge && !IsGone(edge))
                MergeFacesAcrossEdge(edge);
        }
    }

    return found || changed || glued;
}

// A new face pulls every edge at each of its vertices, not only its own, into both the bounds and
// the new-entity set, so edges touching a new face are treated as new. The snapshot keeps those
// insertions out of the walk.
void CMergeController::CollectNewBounds()
{
    m_newBounds.SetEmpty();
    std::vector<CEntity*> snapshot;
    m_newEntities->ToVector(snapshot);
    for (CEntity* entity : snapshot) {
        if (!entity)
            continue;
        if (entity->IsDrawingElement())
            static_cast<CDrawingElement*>(entity)->AddBounds(m_newBounds);
        if (CFace* face = As<CFace>(entity)) {
            for (CVertex* vertex : VerticesOfFace(face)) {
                for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
                    CEdge* edge = vertex->GetEdge(i);
                    if (!edge)
                        continue;
                    edge->AddBounds(m_newBounds);
                    m_newEntities->Insert(edge);
                }
            }
        } else if (entity->GetEntityType() == kEntityVertex) {
            m_newBounds.Add(static_cast<CVertex*>(entity)->GetPosition());
        }
    }
    m_newBounds.Expand(kGeomTolerance);
}

// Only drawing elements whose bounds meet the new bounds are kept. Their union becomes
// m_nearbyBounds, the region of the octree in SplitEdgesAtIntersections; with empty new bounds
// nothing is nearby.
void CMergeController::CollectNearby()
{
    m_nearby.clear();
    m_nearbyBounds.SetEmpty();
    if (m_newBounds.IsEmpty())
        return;
    IEntityContainer& entities = m_owner->GetEntities();
    for (int i = 0; i < entities.GetCount(); ++i) {
        CEntity* entity = entities.GetAt(i);
        if (!entity || !entity->IsDrawingElement())
            continue;
        auto* element = static_cast<CDrawingElement*>(entity);
        const CBoundingBox3d bounds = element->GetBounds();
        if (!bounds.Intersects(m_newBounds))
            continue;
        m_nearby.push_back(element);
        m_nearbyBounds.AddBox(bounds);
    }
}

// Each new edge is tested against nearby edges found through an octree, and each proper crossing
// yields a vertex at that point. Vertices go into the new set only after all tests, so the set is
// not changed while its members are read. An edge already processed is never a candidate again, so
// a pair of new edges is tested once.
bool CMergeController::SplitEdgesAtIntersections()
{
    CBoxOctree octree(m_nearbyBounds);
    for (CDrawingElement* element : m_nearby) {
        if (As<CEdge>(element))
            octree.Insert(element);
    }
    // The extents of the whole nearby region, compared below against each edge's box.
    const double X = Extent(m_nearbyBounds.x);
    const double Y = Extent(m_nearbyBounds.y);
    const double Z = Extent(m_nearbyBounds.z);

    std::vector<CEntity*> newEdges;
    for (CEntity* entity : m_newEntities->GetMembers()) {
        if (As<CEdge>(entity))
            newEdges.push_back(entity);
    }
    std::unordered_set<const CEdge*> processed;
    std::vector<CVertex*> made;
    for (CEntity* entity : newEdges) {
        auto* edge = static_cast<CEdge*>(entity);
        if (!edge->GetStart() || !edge->GetEnd() || !processed.insert(edge).second)
            continue;
        const CPoint3d a = edge->GetStart()->GetPosition();
        const CPoint3d b = edge->GetEnd()->GetPosition();
        const CBoundingBox3d box = WidenedBounds(edge);
        const double x = Extent(box.x), y = Extent(box.y), z = Extent(box.z);
        CEntitySet candidates;
        // A long diagonal edge's box holds most of the region: ask for its thirds instead.
        if (x * y > (X / 3) * (Y / 3) || x * z > (X / 3) * (Z / 3) || y * z > (Y / 3) * (Z / 3)) {
            // Example: in a region 30 by 30 in x and y, a third of each extent gives 10 by 10,
            // area 100. An edge whose box is 12 by 9 (area 108) is then queried as three boxes of
            // about 4 by 3 that follow the segment.
            const CVector3d third = (b - a) / 3.0;
            for (int k = 0; k < 3; ++k) {
                CBoundingBox3d part;
                part.Add(a + third * static_cast<double>(k));
                part.Add(a + third * static_cast<double>(k + 1));
                part.Expand(kGeomTolerance);
                octree.Query(part, candidates);
            }
        } else {
            octree.Query(box, candidates);
        }
        for (CEntity* candidate : candidates.GetMembers()) {
            CEdge* other = As<CEdge>(candidate);
            if (!other || other == edge || processed.contains(other) || !other->GetStart() || !other->GetEnd())
                continue;
            CPoint3d crossing;
            const int where = orbisk::geometry::IntersectSegments(a, b, other->GetStart()->GetPosition(),
                                                                  other->GetEnd()->GetPosition(), crossing);
            // Only the exact combination of both inside flags makes a vertex; any other result
            // from IntersectSegments makes none.
            if (where == (orbisk::geometry::kInsideAB | orbisk::geometry::kInsideCD))
                made.push_back(new CVertex(crossing));
        }
    }
    for (CVertex* vertex : made)
        m_newEntities->Insert(vertex);
    return !made.empty();
}

// Ends of nearby edges whose segment meets the new bounds are looked up in the component octree. A
// different vertex already there absorbs the end and is recorded as merged. The same is done for
// new entities, edges are then split at vertices on them, and the octrees are freed after that
// last use.
bool CMergeController::MergeVertices()
{
    bool changed = false;
    COctree* octree = GetComponentOctree(m_owner);
    for (size_t i = 0; i < m_nearby.size(); ++i) {
        CEdge* edge = As<CEdge>(m_nearby[i]);
        if (!edge || !edge->GetStart() || !edge->GetEnd())
            continue;
        if (!m_newBounds.IntersectsSegment(edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition()))
            continue;
        for (CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
            // The checks are repeated before the second end, because absorbing the first may have
            // erased the edge or the other vertex.
            if (IsGone(edge) || !vertex || IsGone(vertex))
                break;
            CVertex* found = octree->FindOrInsertVertex(vertex);
            if (found != vertex) {
                found->Absorb(vertex);
                m_mergedVertices.Insert(found);
                changed = true;
            }
        }
    }
    MergeNewVertices(changed);
    if (SplitEdgesAtVertices())
        changed = true;
    FreeComponentOctrees();
    return changed;
}

// This shares the component octree with MergeVertices, so a vertex merged earlier in the same pass
// can be found here.
void CMergeController::MergeVertexInto(CVertex* vertex, bool& changed)
{
    if (!vertex || IsGone(vertex))
        return;
    CVertex* found = GetComponentOctree(m_owner)->FindOrInsertVertex(vertex);
    if (found == vertex)
        return;
    found->Absorb(vertex);
    m_mergedVertices.Insert(found);
    changed = true;
}

void CMergeController::MergeNewVertices(bool& changed)
{
    std::vector<CEntity*> snapshot;
    m_newEntities->ToVector(snapshot);
    for (CEntity* entity : snapshot) {
        // Only entities still counted as new are taken; the snapshot may hold entities erased
        // since it was made.
        if (IsGone(entity) || !IsNew(entity))
            continue;
        switch (entity->GetEntityType()) {
            case kEntityVertex:
                MergeVertexInto(static_cast<CVertex*>(entity), changed);
                break;
            case kEntityEdge: {
                auto* edge = static_cast<CEdge*>(entity);
                MergeVertexInto(edge->GetStart(), changed);
                // Merging the start may erase the edge, so the end is merged only if the edge
                // survives.
                if (!IsGone(edge))
                    MergeVertexInto(edge->GetEnd(), changed);
                break;
            }
            case kEntityFace:
                for (CVertex* vertex : VerticesOfFace(static_cast<CFace*>(entity)))
                    MergeVertexInto(vertex, changed);
                break;
            default:
                break;
        }
    }
}

// Each nearby edge is split at every octree vertex lying on it strictly between its ends. A piece
// made by a split is appended to m_nearby, and because the walk is by index, the piece is examined
// later too.
bool CMergeController::SplitEdgesAtVertices()
{
    bool changed = false;
    COctree* octree = GetComponentOctree(m_owner);
    std::vector<CVertex*> found;
    for (size_t i = 0; i < m_nearby.size(); ++i) {
        CEdge* edge = As<CEdge>(m_nearby[i]);
        if (!edge || !edge->GetStart() || !edge->GetEnd())
            continue;
        // A count under three is taken to mean nothing but the edge's own ends lies in its box.
        if (octree->FindVerticesInBox(WidenedBounds(edge), found) < 3)
            continue;
        // Newness is read before any split, so every piece of a new edge also enters the new set.
        const bool edgeWasNew = IsNew(edge);
        CPoint3d start = edge->GetStart()->GetPosition();
        CVector3d direction = edge->GetEnd()->GetPosition() - start;
        double length = 0.0;
        if (!direction.NormalizeWithLength(length))
            continue;
        for (CVertex* vertex : found) {
            if (IsGone(edge) || !edge->GetStart() || !edge->GetEnd())
                break;
            if (IsGone(vertex) || edge->UsesVertex(vertex))
                continue;
            const CVector3d offset = vertex->GetPosition() - start;
            // With a unit direction, the squared cross product is the squared distance to the
            // line. Example: for an edge from (0,0,0) to (10,0,0), a vertex at (4,0.0005,0) gives
            // 2.5e-7, under 1e-6, and t = 4 lies inside, so the edge splits; at (4,0.002,0) the
            // result is 4e-6, and it is skipped.
            if (direction.Cross(offset).LengthSquared() >= kOnLineSquared)
                continue;
            const double t = direction.Dot(offset);
            if (t < kGeomTolerance || t > length - kGeomTolerance)
                continue;
            CEdge* piece = edge->SplitAtAndMerge(vertex);
            m_mergedVertices.Insert(vertex);
            changed = true;
            if (piece && !IsGone(piece)) {
                if (edgeWasNew)
                    m_newEntities->Insert(piece);
                m_nearby.push_back(piece);
            }
            if (IsGone(edge) || !edge->GetStart() || !edge->GetEnd())
                break;
            // The edge's ends may change with the split, so the line is rebuilt. Candidates now
            // beyond its end fail the t test and are met later on the piece.
            start = edge->GetStart()->GetPosition();
            direction = edge->GetEnd()->GetPosition() - start;
            if (!direction.NormalizeWithLength(length))
                break;
        }
    }
    return changed;
}

// Returns a snapshot of live edges, so callers can erase edges while walking it.
std::vector<CEdge*> CMergeController::EdgesAtMergedVertices() const
{
    std::vector<CEdge*> edges;
    for (CEntity* entity : m_edgesAtMergedVertices.GetMembers())
        if (CEdge* edge = As<CEdge>(entity); edge && !IsGone(edge))
            edges.push_back(edge);
    return edges;
}

void CMergeController::MergeEdges()
{
    for (CEntity* entity : m_mergedVertices.GetMembers()) {
        auto* vertex = static_cast<CVertex*>(entity);
        if (IsGone(vertex))
            continue;
        for (int i = 0; i < vertex->GetEdgeCount(); ++i)
            if (CEdge* edge = vertex->GetEdge(i))
                m_edgesAtMergedVertices.Insert(edge);
    }

    // Degenerate edges: both ends merged into one place.
    std::vector<std::pair<CCurve*, CEdge*>> curves;
    for (CEdge* edge : EdgesAtMergedVertices()) {
        if (!IsGone(edge))
            EraseIfDegenerate(edge, curves);
    }
    // A curve that lost its first or last edge to an erased degenerate edge finds its ends again
    // from a surviving neighbour, which must still lie on that curve.
    for (auto [curve, neighbour] : curves) {
        if (IsGone(curve) || IsGone(neighbour) || neighbour->GetCurve() != curve)
            continue;
        if (!curve->GetFirstEdge() || !curve->GetLastEdge())
            curve->FindEnds(neighbour);
    }

    // Duplicate edges: two edges between the same two vertices.
    for (CEdge* edge : EdgesAtMergedVertices()) {
        if (!IsGone(edge))
            MergeDuplicate(edge);
    }
}

// An edge is degenerate when both its ends are one vertex or coincide within tolerance. Its loops
// are listed before the erasure so that RepairLoops can handle those reduced to two uses or fewer.
// Only a curve with more than one edge is unlinked and remembered, once per curve.
bool CMergeController::EraseIfDegenerate(CEdge* edge, std::vector<std::pair<CCurve*, CEdge*>>& curves)
{
    CVertex* start = edge->GetStart();
    CVertex* end = edge->GetEnd();
    if (!start || !end)
        return false;
    if (start != end && !start->GetPosition().IsEqual(end->GetPosition(), kGeomTolerance))
        return false;
    std::vector<CLoop*> loops;
    for (CEdgeUse* use : edge->GetEdgeUses())
        if (CLoop* loop = use->GetLoop(); loop && std::find(loops.begin(), loops.end(), loop) == loops.end())
            loops.push_back(loop);
    m_newEntities->Erase(edge);
    if (CCurve* curve = edge->GetCurve(); curve && curve->GetEdgeCount() > 1) {
        CEdge* neighbour = curve->FindNextEdge(edge, start);
        if (!neighbour)
            neighbour = curve->FindNextEdge(edge, end);
        if (curve->GetFirstEdge() == edge)
            curve->SetFirstEdge(nullptr);
        if (curve->GetLastEdge() == edge)
            curve->SetLastEdge(nullptr);
        LeaveCurve(edge);
        if (neighbour && std::none_of(curves.begin(), curves.end(), [&](auto& c) { return c.first == curve; }))
            curves.emplace_back(curve, neighbour);
    }
    EraseFromComponent(edge);
    RepairLoops(loops);
    return true;
}

// Another live edge joining the same two vertices becomes the keeper. If both edges have different
// curves, this edge leaves its own. If the keeper has none, it takes over this edge's curve along
// with its end roles. After absorbing, the keeper is hard if this edge was, and visible if this
// edge was visible.
void CMergeController::MergeDuplicate(CEdge* edge)
{
    CVertex* start = edge->GetStart();
    CVertex* end = edge->GetEnd();
    if (!start || !end || start == end)
        return;
    CEdge* keeper = nullptr;
    for (int i = 0; i < start->GetEdgeCount() && !keeper; ++i) {
        CEdge* other = start->GetEdge(i);
        if (other && other != edge && !IsGone(other) && other->GetOtherVertex(start) == end)
            keeper = other;
    }
    if (!keeper)
        return;

    CCurve* curve = edge->GetCurve();
    if (curve && keeper->GetCurve() && keeper->GetCurve() != curve) {
        edge->DetachFromCurve();
    } else if (curve && !keeper->GetCurve()) {
        keeper->SetCurve(curve);
        if (curve->GetFirstEdge() == edge)
            curve->SetFirstEdge(keeper);
        if (curve->GetLastEdge() == edge)
            curve->SetLastEdge(keeper);
        LeaveCurve(edge);
        curve->ResetParameterization(true, false);
    }

    std::vector<CLoop*> loops;
    std::vector<CFace*> faces;
    for (CEdgeUse* use : keeper->GetEdgeUses()) {
        CLoop* loop = use->GetLoop();
        if (!loop || std::find(loops.begin(), loops.end(), loop) != loops.end())
            continue;
        loops.push_back(loop);
        faces.push_back(As<CFace>(loop->GetFace()));
    }
    // The lists are exposed to OnEntityErased only while Absorb runs, so erased loops and faces
    // become null in them; both are locals, so the pointers are cleared right after.
    m_loopsBeingRepaired = &loops;
    m_facesBeingRepaired = &faces;
    const bool soft = edge->IsSoft();
    keeper->Absorb(edge, m_component);
    m_loopsBeingRepaired = nullptr;
    m_facesBeingRepaired = nullptr;
    if (!IsGone(keeper)) {
        if (!soft)
            keeper->SetSoftAndSmooth(false, false);
        if (!IsGone(edge) && (edge->GetFlags() & CDrawingElement::kHidden) == 0)
            keeper->SetHidden(false);
    }
    if (!IsGone(edge))
        EraseFromComponent(edge);
    // Only the loops still in the face they were listed with.
    for (size_t i = 0; i < loops.size(); ++i) {
        if (loops[i] && (!faces[i] || IsGone(faces[i]) || loops[i]->GetFace() != faces[i]))
            loops[i] = nullptr;
    }
    RepairLoops(loops);
}

// A loop with two uses or fewer bounds nothing. As a face's outer loop, it erases the whole face;
// otherwise it is removed from the face. Null, erased and repeated loops are skipped.
void CMergeController::RepairLoops(const std::vector<CLoop*>& loops)
{
    std::unordered_set<const CLoop*> done;
    for (CLoop* loop : loops) {
        if (!loop || IsGone(loop) || !done.insert(loop).second)
            continue;
        CFace* face = As<CFace>(loop->GetFace());
        if (!face || IsGone(face))
            continue;
        if (loop->GetEdgeUseCount() > 2)
            continue;
        if (loop == face->GetOuterLoop()) {
            EraseFromComponent(face);
            continue;
        }
        face->RemoveLoop(loop, true);
    }
}

// A soft edge is always minor. An edge on a curve, or used more than twice, never is. Otherwise it
// is minor when its far vertex has exactly three edges and GetSharedCurveEdges finds a pair whose
// curve differs from this one.
bool CMergeController::IsMinorBranch(const CCurve* curve, const CEdge* edge, const CVertex* vertex) const
{
    if (edge->IsSoft())
        return true;
    if (edge->GetCurve() || edge->GetUseCount() > 2)
        return false;
    const CVertex* far = edge->GetOtherVertex(vertex);
    CEdge* first = nullptr;
    CEdge* second = nullptr;
    return far && far->GetEdgeCount() == 3 && far->GetSharedCurveEdges(first, second) &&
           first->GetCurve() != curve;
}

// A split is needed where exactly two of the vertex's edges lie on the curve and at least one
// other edge is not minor. Example: a third edge that is hard, has no curve, has two uses and has
// a far vertex with two edges forces a split; the same edge made soft does not.
bool CMergeController::MustSplitAt(const CCurve* curve, const CVertex* vertex) const
{
    if (!vertex || vertex->GetEdgeCount() <= 2)
        return false;
    int onCurve = 0;
    int others = 0;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        const CEdge* edge = vertex->GetEdge(i);
        if (!edge)
            continue;
        if (edge->GetCurve() == curve)
            ++onCurve;
        else if (!IsMinorBranch(curve, edge, vertex))
            ++others;
    }
    return others > 0 && onCurve == 2;
}

// Curves of all edges at the ends of nearby edges are stacked. Each popped curve is split at its
// first vertex that needs it, and both halves are pushed to be examined again. Index 1 is the
// first tested, so the curve's first vertex is never a split point.
void CMergeController::SplitCurvesAtBranches()
{
    std::vector<CCurve*> curves;
    std::unordered_set<const CCurve*> listed;
    for (CDrawingElement* element : m_nearby) {
        CEdge* edge = As<CEdge>(element);
        if (!edge)
            continue;
        for (CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
            if (!vertex)
                continue;
            for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
                CEdge* other = vertex->GetEdge(i);
                if (CCurve* curve = other ? other->GetCurve() : nullptr; curve && listed.insert(curve).second)
                    curves.push_back(curve);
            }
        }
    }
    int splits = 0;
    // Each pop either finishes a curve or pushes two, and the split count bounds the work however
    // the chain is broken.
    while (!curves.empty() && splits < kMaxCurveSplits) {
        CCurve* curve = curves.back();
        curves.pop_back();
        if (IsGone(curve))
            continue;
        std::vector<CEdge*> edges;
        curve->GetEdgesInOrder(edges);
        std::vector<CVertex*> vertices;
        curve->GetVerticesInOrder(vertices);
        for (size_t i = 1; i < vertices.size() && i < edges.size(); ++i) {
            if (!MustSplitAt(curve, vertices[i]))
                continue;
            // Vertex i lies between edges i-1 and i; for example, a split at the second vertex
            // keeps the first edge and moves the second.
            CEdge* staying = edges[i - 1];
            CEdge* moving = edges[i];
            curve->SplitAt(vertices[i], moving, staying);
            ++splits;
            CCurve* first = staying->GetCurve();
            CCurve* second = moving->GetCurve();
            if (first && second && first != second) {
                curves.push_back(first);
                curves.push_back(second);
            }
            break;
        }
    }
}

// Vertex merging can shift where a face's corners sit, so each face at a live merged vertex refits
// its plane to its outer loop.
void CMergeController::RefitFacePlanes()
{
    for (CEntity* entity : m_mergedVertices.GetMembers()) {
        if (IsGone(entity))
            continue;
        for (CFace* face : FacesAtVertex(static_cast<CVertex*>(entity)))
            face->FitPlaneToOuterLoop(nullptr, true);
    }
}

void CMergeController::MergeFacesAtEdges()
{
    for (CEdge* edge : EdgesAtMergedVertices()) {
        if (!IsGone(edge))
            MergeFacesAcrossEdge(edge);
    }
}

// Every pair of uses on two different coplanar faces is tried. The uses must agree with the
// normals: with normals agreeing, faces beside each other run the shared edge opposite ways and
// are skipped, while overlapping faces run it the same way and are merged.
void CMergeController::MergeFacesAcrossEdge(CEdge* edge)
{
    std::vector<CEdgeUse*> uses = edge->GetEdgeUses();
    if (uses.size() < 2)
        return;
    for (size_t i = 0; i < uses.size(); ++i) {
        for (size_t j = i + 1; j < uses.size(); ++j) {
            // Once use i is dropped or erased, no pair with it remains, so the inner walk ends.
            if (!uses[i] || IsGone(uses[i]))
                break;
            if (!uses[j] || IsGone(uses[j]))
                continue;
            CFace* first = As<CFace>(uses[i]->GetFace());
            CFace* second = As<CFace>(uses[j]->GetFace());
            if (!first || !second || first == second || IsGone(first) || IsGone(second))
                continue;
            if (!first->GetPlane().IsEqual(second->GetPlane(), false, kGeomTolerance))
                continue;
            const bool sameWay = uses[i]->IsReversed() == uses[j]->IsReversed();
            const bool normalsAgree = first->GetPlane().GetNormal().Dot(second->GetPlane().GetNormal()) > 0.0;
            if (sameWay != normalsAgree)
                continue;
            // A new face is passed second, so an older face is offered first to be given up.
            const bool swap = IsNew(first);
            const int dropped = swap ? MergeOverlappingFaces(uses[j], uses[i]) : MergeOverlappingFaces(uses[i], uses[j]);
            if (dropped == 0)
                continue;
            // Without a swap, 1 means use i's face was given up; with a swap, the arguments were
            // exchanged, so 2 means it.
            const bool droppedI = (dropped == 1) != swap;
            if (droppedI) {
                uses[i] = nullptr;
                break;
            }
            uses[j] = nullptr;
        }
    }
}

// Returns 0 when nothing merged, 1 when the first face is given up and 2 when the second is. The
// marks record whether the two uses are flipped in their faces alike. The second face is reversed
// for the run search and turned back on each path except the one where its loop is wholly the run.
int CMergeController::MergeOverlappingFaces(CEdgeUse* firstUse, CEdgeUse* secondUse)
{
    CFace* a = As<CFace>(firstUse->GetFace());
    CFace* b = As<CFace>(secondUse->GetFace());
    if (!a || !b)
        return 0;
    const uint32_t marks =
        firstUse->IsFlippedInFace() == secondUse->IsFlippedInFace() ? kMarksFlippedAlike : kMarksFlippedApart;
    const bool reversed = firstUse->IsReversed() != secondUse->IsReversed();
    if (reversed)
        b->Reverse();
    CEdgeUse* runA = firstUse;
    CEdgeUse* runB = secondUse;
    CEdgeUse* lastA = nullptr;
    CEdgeUse* lastB = nullptr;
    const int length = CountSharedRun(runA, runB, lastA, lastB);
    CLoop* loopA = runA->GetLoop();
    CLoop* loopB = runB->GetLoop();

    // Every vertex of the loop off the run lies inside the face (an edge's midpoint when only
    // one use is off the run). Openings are drawn, not topology: the instance being exploded
    // still cuts its own outline into the face it is glued to.
    auto offRunInside = [](CEdgeUse* firstOfRun, CEdgeUse* lastOfRun, CFace* face) {
        CEdgeUse* after = lastOfRun->GetNext();
        if (!after || after == firstOfRun)
            return false;
        // Example: in a loop of four uses whose run is three, after is the fourth use and its next
        // is the first, so the midpoint is tested. With a run of two, the walk checks only the end
        // vertex of the third use.
        if (after->GetNext() == firstOfRun) {
            CEdge* edge = after->GetEdge();
            return edge && face->ClassifyPoint(edge->GetMidpoint(), kGeomTolerance, true) == CFace::kInside;
        }
        std::unordered_set<const CEdgeUse*> seen;
        for (CEdgeUse* use = after; use && use->GetNext() != firstOfRun; use = use->GetNext()) {
            if (!seen.insert(use).second)
                return false;
            CVertex* vertex = use->GetEndVertex();
            if (!vertex || face->ClassifyPoint(vertex->GetPosition(), kGeomTolerance, true) != CFace::kInside)
                return false;
        }
        return true;
    };

    // When a whole loop lies on the run, that face adds nothing beyond the other; it only leaves
    // the new set.
    if (loopA && length == loopA->GetEdgeUseCount()) {
        m_newEntities->Erase(a);
        if (reversed)
            b->Reverse();
        b->SetMergeMarks(marks);
        return 1;
    }
    if (loopB && length == loopB->GetEdgeUseCount()) {
        m_newEntities->Erase(b);
        a->SetMergeMarks(marks);
        return 2;
    }
    if (loopB && offRunInside(runA, lastA, b)) {
        // The run of loopB is swapped for loopA's uses off the run. These are copied backwards
        // from the one before the run to the one after it, each with its direction flipped.
        loopB->ReplaceRun(runB, lastB, runA->GetPrevious(), lastA->GetNext());
        a->SetMergeMarks(marks);
        if (reversed) {
            a->Reverse();
            b->Reverse();
        }
        return 2;
    }
    if (loopA && offRunInside(runB, lastB, a)) {
        loopA->ReplaceRun(runA, lastA, runB->GetPrevious(), lastB->GetNext());
        b->SetMergeMarks(marks);
        return 1;
    }
    if (reversed)
        b->Reverse();
    return 0;
}

// Faces to clean are the new faces, faces coplanar with them that share their edges, and faces on
// new edges. Each face is listed once and then has its stray loops removed.
void CMergeController::CleanFaces()
{
    std::vector<CFace*> faces;
    auto add = [&](CFace* face) {
        if (face && !IsGone(face) && std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(face);
    };
    for (CEntity* entity : m_newEntities->GetMembers()) {
        if (CFace* face = As<CFace>(entity)) {
            add(face);
            std::unique_ptr<CEnumEdge> edges(face->NewEdgeEnumerator());
            for (CEdge* edge = nullptr; edges && edges->Next(edge);) {
                for (CEdgeUse* use : edge->GetEdgeUses()) {
                    CFace* other = As<CFace>(use->GetFace());
                    if (other && other != face && other->GetPlane().IsEqual(face->GetPlane(), false, kGeomTolerance))
                        add(other);
                }
            }
        } else if (CEdge* edge = As<CEdge>(entity)) {
            for (CEdgeUse* use : edge->GetEdgeUses())
                add(As<CFace>(use->GetFace()));
        }
    }
    for (CFace* face : faces) {
        if (!IsGone(face))
            face->RemoveStrayLoops();
    }
}

// After vertex merges, faces are sought from edges at merged vertices that are new or still
// unused. Otherwise they are sought from new edges that have no use. m_edgeList is a member walked
// by index, so erasures during the search null entries rather than invalidating it.
bool CMergeController::FindFaces(bool keepNewFaces)
{
    CFaceFinder finder(m_component);
    const bool nestedOnly = !keepNewFaces;
    m_edgeList.clear();
    if (!m_mergedVertices.IsEmpty()) {
        for (CEntity* entity : m_mergedVertices.GetMembers()) {
            auto* vertex = static_cast<CVertex*>(entity);
            if (IsGone(vertex))
                continue;
            for (int i = 0; i < vertex->GetEdgeCount(); ++i)
                if (CEdge* edge = vertex->GetEdge(i))
                    m_edgesAtMergedVertices.Insert(edge);
        }
        for (CEdge* edge : EdgesAtMergedVertices())
            m_edgeList.push_back(edge);
        for (size_t i = 0; i < m_edgeList.size(); ++i) {
            CEdge* edge = m_edgeList[i];
            // The use check is made at visit time, so an edge that gained a face from an earlier
            // search is skipped unless it is new.
            if (!edge || IsGone(edge) || (edge->GetFirstUse() && !IsNew(edge)))
                continue;
            finder.SetNestNewFaces(true);
            finder.FindFaces(edge, nestedOnly);
        }
    } else {
        for (CEntity* entity : m_newEntities->GetMembers())
            if (CEdge* edge = As<CEdge>(entity); edge && !edge->GetFirstUse())
                m_edgeList.push_back(edge);
        for (size_t i = 0; i < m_edgeList.size(); ++i) {
            CEdge* edge = m_edgeList[i];
            if (!edge || IsGone(edge) || edge->GetFirstUse())
                continue;
            finder.SetNestNewFaces(true);
            finder.FindFaces(edge, nestedOnly);
        }
    }
    m_edgeList.clear();

    int found = 0;
    bool anyHidden = false;
    bool anyOnHiddenLayer = false;
    for (int i = 0; i < finder.GetFoundCount(); ++i) {
        CFace* face = finder.GetFound(i);
        if (!face || IsGone(face))
            continue;
        ++found;
        // A found face is added to the owner only if the owner lacks it and it has no parent.
        if (!m_owner->GetEntities().Contains(face) && !face->GetParent())
            m_owner->AddEntity(face);
        anyHidden |= (face->GetFlags() & CDrawingElement::kHidden) != 0;
        anyOnHiddenLayer |= face->IsOnHiddenLayer(nullptr);
    }
    if (anyHidden || anyOnHiddenLayer) {
        // The first byte tells whether any found face is hidden, the second whether any lies on a
        // hidden layer.
        unsigned char payload[2] = {static_cast<unsigned char>(anyHidden), static_cast<unsigned char>(anyOnHiddenLayer)};
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kWarnHiddenMergedNotification, payload);
    }

    bool nested = false;
    std::vector<CEntity*> snapshot;
    m_newEntities->ToVector(snapshot);
    for (CEntity* entity : snapshot) {
        CFace* face = As<CFace>(entity);
        if (!face || IsGone(face))
            continue;
        // Null entries left in m_nearby by erasures are skipped by the iterator.
        CSubmodelIterator nearby(m_nearby);
        if (finder.NestFace(face, &nearby) > 0)
            nested = true;
    }
    return found > 0 || nested;
}

// Each instance still present whose definition enables snapping and that no relationship drives is
// related to the face found under it. The face is sought with new entities, the exploded element
// and the instances handled so far excluded, since the set only grows. A relationship the map
// rejects is erased again.
bool CMergeController::Glue(const std::vector<CDrawingElement*>& instances, CDrawingElement* exploded)
{
    CEntitySet excluded(*m_newEntities);
    if (exploded)
        excluded.Insert(exploded);
    bool glued = false;
    for (CDrawingElement* instance : instances) {
        if (IsGone(instance))
            continue;
        const IComponentInstance* placed = AsComponentInstance(instance);
        const IComponentDefinition* definition =
            placed ? AsComponentDefinition(placed->GetDefinition()) : nullptr;
        CComponentBehavior* behavior = definition ? definition->GetBehavior() : nullptr;
        if (!behavior || !behavior->IsSnapEnabled())
            continue;
        std::vector<CEntity*> driving;
        if (m_owner->GetRelationshipMap().GetRelationshipsAsDriven(instance, driving) > 0)
            continue;
        // The instance itself is excluded too: it must not stand on its own faces.
        excluded.Insert(instance);
        CEntity* face = CFace::FindFaceUnderInstance(instance, m_owner, &excluded, false);
        if (!face || face == instance)
            continue;
        auto* relationship = new CRelationship(face, instance);
        if (m_owner->GetRelationshipMap().AddRelationship(relationship))
            glued = true;
        else
            relationship->Erase();
    }
    return glued;
}
