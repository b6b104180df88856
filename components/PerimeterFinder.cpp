/*
 * Finds the closed outlines that a container's edges draw on a ground plane, the plane z = 0 of a
 * placement, and lists the cutting instances standing on that plane. Init clears earlier results,
 * then Collect copies each edge whose ends both lie on the plane, giving the copies shared new
 * vertices and remembering each copy's source edge. Build then sorts the copies, prunes dangling
 * chains, finds faces among them, merges faces across shared edges, drops faces lying inside
 * others and erases edges no face uses. m_edges and m_faces hold entries that the steps set to
 * null; Compact removes those nulls. The copies are erased in Clear, faces before edges.
 */
#include "components/PerimeterFinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ComponentBehavior.h"
#include "database/EntityContainer.h"
#include "database/UndoManager.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceFinder.h"
#include "topology/FacePointClassifier.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The face vector as the face finder sees it: entries unchanged, null ones included.
class CIterateFaces : public IEntityIterator {
public:
    // Only a reference is kept: the vector must outlive the iterator, and Next rereads its size,
    // so it sees entries pushed after construction.
    explicit CIterateFaces(const std::vector<CEntity*>& faces) : m_faces(faces) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& entity) override
    {
        if (m_index >= m_faces.size()) {
            entity = nullptr;
            return false;
        }
        entity = m_faces[m_index++];
        return true;
    }

private:
    const std::vector<CEntity*>& m_faces;
    size_t m_index = 0;
};

CEdge* EdgeEntry(CEntity* entity)
{
    return As<CEdge>(entity);
}

CFace* FaceEntry(CEntity* entity)
{
    return As<CFace>(entity);
}

bool CutsOpening(const CComponentDefinition* definition)
{
    // False for a null definition and for a definition without a behavior.
    return definition && definition->GetBehavior() && definition->GetBehavior()->CutsOpening();
}

// The plane z = 0 of the placement, its normal along the placement's z axis.
CPlane3d GroundPlane(const CTransform3d& placement)
{
    return CPlane3d(placement.GetOrigin(), placement.GetZAxis());
}

CPoint3d MidPointOf(const CEdge* edge)
{
    const CPoint3d& a = edge->GetStart()->GetPosition();
    const CPoint3d& b = edge->GetEnd()->GetPosition();
    // The midpoint is the sort key of SortEdges.
    return a + (b - a) * 0.5;
}

}  // namespace

CPerimeterFinder::~CPerimeterFinder()
{
    CSuspendUndo suspend;
    Clear();
}

CFace* CPerimeterFinder::GetFace(int index) const
{
    if (index < 0 || index >= GetFaceCount())
        return nullptr;
    // The entry may be null between steps; FaceEntry then gives null.
    return FaceEntry(m_faces[static_cast<size_t>(index)]);
}

CComponentInstance* CPerimeterFinder::GetInstance(int index) const
{
    if (index < 0 || index >= GetInstanceCount())
        return nullptr;
    return m_cuttingInstances[static_cast<size_t>(index)];
}

CEdge* CPerimeterFinder::GetEdgeSource(const CEdge* edge) const
{
    // Only copies made by Collect have a source; any other edge gives null.
    const auto found = m_edgeSources.find(edge);
    return found == m_edgeSources.end() ? nullptr : found->second;
}

void CPerimeterFinder::Init(IEntityContainer& container, const CTransform3d& placement)
{
    // Clearing first lets Init run again on the same finder.
    Clear();
    const CPlane3d plane = GroundPlane(placement);
    Collect(container, plane);
    Build(plane);
}

void CPerimeterFinder::Clear()
{
    // Faces first: their loops hold uses of the edges.
    for (CEntity* face : m_faces)
        if (face)
            face->Erase();
    for (CEntity* edge : m_edges)
        if (edge)
            edge->Erase();
    m_faces.clear();
    m_edges.clear();
    m_cuttingInstances.clear();
    m_edgeSources.clear();
}

void CPerimeterFinder::Collect(IEntityContainer& container, const CPlane3d& plane)
{
    // Each source vertex gets exactly one copy, so copied edges that share a source vertex also
    // share the copy and stay connected, which pruning and face finding need.
    std::unordered_map<const CVertex*, CVertex*> copies;
    auto copyOf = [&](const CVertex* vertex) {
        CVertex*& copy = copies[vertex];
        if (!copy)
            copy = new CVertex(vertex->GetPosition());
        return copy;
    };
    std::unique_ptr<IEntityIterator> entities(container.CreateIterator());
    CEntity* entity = nullptr;
    // A container that gives no iterator collects nothing.
    while (entities && entities->Next(entity)) {
        if (CEdge* edge = EdgeEntry(entity)) {
            const CVertex* start = edge->GetStart();
            const CVertex* end = edge->GetEnd();
            // Both ends must lie on the plane; an edge missing either vertex is skipped.
            if (!start || !end || !start->GetPosition().IsOnPlane(plane) || !end->GetPosition().IsOnPlane(plane))
                continue;
            auto* copy = new CEdge(copyOf(start), copyOf(end), false);
            m_edges.push_back(copy);
            m_edgeSources[copy] = edge;
            continue;
        }
        auto* instance = As<CComponentInstance>(entity);
        if (!instance || !CutsOpening(instance->GetDefinition()))
            continue;
        // The instance's ground plane comes from its transform combined with its definition's axes
        // placement, then compared with the target plane within kGeomTolerance.
        const CTransform3d placement = instance->GetTransform() * instance->GetDefinition()->GetAxesPlacement();
        if (GroundPlane(placement).IsEqual(plane, false, kGeomTolerance))
            m_cuttingInstances.push_back(instance);
    }
}

void CPerimeterFinder::Build(const CPlane3d& plane)
{
    SortEdges();
    // Dangling chains go before face finding, and the first Compact drops the entries they leave;
    // with no edges left nothing else runs.
    PruneDanglingChains();
    Compact();
    if (m_edges.empty())
        return;
    FindFacesOfUnusedEdges(plane);
    MergeAcrossSharedEdges();
    RemoveNestedFaces();
    EraseUnusedEdges();
    // The second Compact drops the entries nulled by merging and by removing nested faces.
    Compact();
}

// Right to left, then top to bottom. The comparison has a tolerance, so it is no strict weak
// order over all edges: only a stable merge sort copes with it.
void CPerimeterFinder::SortEdges()
{
    // Midpoints at x 1.0 and 3.0 put the 3.0 edge first; when x differs by less than
    // kGeomTolerance, the larger y goes first.
    std::stable_sort(m_edges.begin(), m_edges.end(), [](CEntity* a, CEntity* b) {
        const CPoint3d pa = MidPointOf(static_cast<CEdge*>(a));
        const CPoint3d pb = MidPointOf(static_cast<CEdge*>(b));
        if (std::abs(pa.x - pb.x) >= kGeomTolerance)
            return pa.x > pb.x;
        return pa.y > pb.y;
    });
}

void CPerimeterFinder::PruneDanglingChains()
{
    for (CEntity* entry : m_edges) {
        CEdge* edge = EdgeEntry(entry);
        if (!edge)
            continue;
        // The start is tried first; the end is pruned only when the start has other edges.
        if (edge->GetStart()->GetEdgeCount() == 1)
            PruneFrom(edge->GetStart());
        else if (edge->GetEnd()->GetEdgeCount() == 1)
            PruneFrom(edge->GetEnd());
    }
}

void CPerimeterFinder::PruneFrom(CEntity* from)
{
    auto* vertex = static_cast<CVertex*>(from);
    // The walk follows a chain while the vertex has one edge and stops at a junction.
    while (vertex && vertex->GetEdgeCount() == 1) {
        CEdge* edge = vertex->GetEdge(0);
        CVertex* next = edge->GetOtherVertex(vertex);
        // Erasing the edge erases a vertex left without edges: look at the next one first.
        const int edgesLeftAtNext = next ? next->GetEdgeCount() - 1 : 0;
        // The entry is nulled before the erase, so no list keeps a pointer to an erased edge; the
        // caller's loop then meets a null entry.
        NullEntry(edge);
        edge->Erase();
        vertex = edgesLeftAtNext == 1 ? next : nullptr;
    }
}

void CPerimeterFinder::NullEntry(const CEntity* entity)
{
    for (CEntity*& entry : m_edges)
        if (entry == entity)
            entry = nullptr;
    for (CEntity*& entry : m_faces)
        if (entry == entity)
            entry = nullptr;
}

void CPerimeterFinder::FindFacesOfUnusedEdges(const CPlane3d& plane)
{
    for (size_t i = 0; i < m_edges.size(); ++i) {
        CEdge* edge = EdgeEntry(m_edges[i]);
        // Edges already used by a found face are skipped, so each outline is searched for once.
        if (!edge || edge->GetUseCount() != 0)
            continue;
        CIterateFaces faces(m_faces);
        CFaceFinder finder(&faces, &m_edges);
        if (!finder.FindFaces(edge, false))
            continue;
        for (int f = 0; f < finder.GetFoundCount(); ++f) {
            CFace* face = finder.GetFound(f);
            if (!face)
                continue;
            // Faces facing along the plane's normal are reversed; faces facing any other way are
            // left as found.
            if (face->GetPlane().GetNormal().IsEqual(plane.GetNormal(), kGeomTolerance))
                face->Reverse();
            // A face found again from another edge is listed once.
            if (std::find(m_faces.begin(), m_faces.end(), face) == m_faces.end())
                m_faces.push_back(face);
        }
    }
}

void CPerimeterFinder::MergeAcrossSharedEdges()
{
    for (size_t i = 0; i < m_edges.size(); ++i) {
        CEdge* edge = EdgeEntry(m_edges[i]);
        if (!edge)
            continue;
        const int uses = edge->GetUseCount();
        // An edge with three or more uses ends the whole pass; later edges are not merged.
        if (uses >= 3)
            break;
        if (uses != 2)
            continue;
        CEdgeUse* firstUse = edge->GetFirstUse();
        CFace* first = FaceEntry(firstUse->GetFace());
        // The two faces on either side of the edge: the first use's face and its partner's face.
        CFace* second = FaceEntry(firstUse->GetPartner()->GetFace());
        if (!first || !second)
            continue;
        // With the same face on both sides, the edge is split out: a cut loop left on the face is
        // removed from it, and a cut loop on another face erases that face.
        if (first == second) {
            if (CLoop* cut = first->SplitAtEdge(edge)) {
                if (cut->GetFace() == first) {
                    first->RemoveLoop(cut, true);
                } else if (CFace* part = FaceEntry(cut->GetFace())) {
                    part->Erase();
                }
            }
        } else {
            CLoop* hole = first->FindCoplanarHoleLoop();
            // When the hole loop found in first belongs to second, the two swap, so second is the
            // face merged into and first is the one erased.
            if (hole && hole->GetFace() == second)
                std::swap(first, second);
            first->MergeWith(second, edge);
            // Nulled before the erase, as in PruneFrom.
            NullEntry(second);
            second->Erase();
        }
        // After every merge, edges left without uses are erased, so later rounds of this loop meet
        // their null entries.
        EraseUnusedEdges();
    }
}

void CPerimeterFinder::RemoveNestedFaces()
{
    // Every face keeps only its outer loop before the containment tests.
    for (CEntity* entry : m_faces)
        if (CFace* face = FaceEntry(entry))
            face->EraseInnerLoops();
    for (size_t i = 0; i < m_faces.size(); ++i) {
        // For each pair: a face inside the other is erased; when it is a, the scan moves on to the
        // next i.
        for (size_t j = i; j < m_faces.size(); ++j) {
            CFace* a = FaceEntry(m_faces[i]);
            CFace* b = FaceEntry(m_faces[j]);
            // A null a has nothing to compare, so the inner loop ends.
            if (!a)
                break;
            if (!b || a == b)
                continue;
            if (IsFaceInsideFace(a, b)) {
                m_faces[i] = nullptr;
                a->Erase();
                break;
            }
            if (IsFaceInsideFace(b, a)) {
                m_faces[j] = nullptr;
                b->Erase();
            }
        }
    }
}

void CPerimeterFinder::EraseUnusedEdges()
{
    // The entry is taken by reference so it can be nulled before the edge is erased.
    for (CEntity*& entry : m_edges) {
        CEdge* edge = EdgeEntry(entry);
        if (!edge || edge->GetUseCount() != 0)
            continue;
        entry = nullptr;
        edge->Erase();
    }
}

void CPerimeterFinder::Compact()
{
    // Removes every null entry from both lists at once.
    m_edges.erase(std::remove(m_edges.begin(), m_edges.end(), nullptr), m_edges.end());
    m_faces.erase(std::remove(m_faces.begin(), m_faces.end(), nullptr), m_faces.end());
}
