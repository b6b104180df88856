#pragma once
// CMergeController: stitches geometry that an explode just put into a component to the
// geometry already there. New edges that cross old ones are split where they cross, vertices
// that coincide become one, edges are split at vertices that lie on them, edges left
// degenerate or duplicate go, curves are split where geometry branches off them, overlapping
// coplanar faces are made to meet edge to edge, the faces that new edges close are found, and
// new instances are glued to the faces they stand on.
//
// Only the component's elements whose bounds meet the (slightly widened) bounds of the new
// entities take part. For the length of a merge the controller listens to the model database:
// every list it works from loses the entities that the merge erases. The erasures only reach
// it through an open undo operation, so Merge makes sure one is open while it works (its own,
// or a scratch one that nobody undoes when its caller records nothing).
//
// A controller lives on its caller's stack for one Merge.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "database/DBListener.h"
#include "database/EntityContainer.h"
#include "database/EntitySet.h"
#include "geometry/BoundingBox3d.h"

class CCurve;
class CDrawingElement;
class CEdge;
class CEdgeUse;
class CFace;
class CLoop;
class CUndoManager;
class CVertex;
class IComponent;

// Walks a vector of elements by index, skipping null entries. The size is read at every step,
// so entries appended while a walk runs are reached by the same walk.
class CSubmodelIterator : public IEntityIterator {
public:
    explicit CSubmodelIterator(const std::vector<CDrawingElement*>& elements) : m_elements(elements) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& entity) override;

private:
    const std::vector<CDrawingElement*>& m_elements;
    size_t m_index = 0;
};

class CMergeController : public CDBListener {
public:
    // Bits 7 to 9 of a face's flags: set on a face that an overlapping coplanar face met.
    // Both uses of the shared edge flipped alike in their faces, or not.
    static constexpr uint32_t kMarksFlippedAlike = 0x180;
    static constexpr uint32_t kMarksFlippedApart = 0x300;
    // What explodes pass as Merge's intersect: the program-wide setting, which is always on.
    static constexpr bool kIntersectOnExplode = true;

    // Neither is owned; the component is an IComponent (a component or a definition), the set
    // is the entities the explode added, and the merge adds and removes entries as it goes.
    CMergeController(CEntity* component, CEntitySet* newEntities);
    ~CMergeController() override;
    CMergeController(const CMergeController&) = delete;
    CMergeController& operator=(const CMergeController&) = delete;

    // glue: new instances (groups and images among them) whose definition snaps are glued to
    // the face under them; keepNewFaces: a closed outline of new edges becomes a face even when
    // no existing face surrounds it; intersect: new edges are split where they cross old ones;
    // exploded: the instance that was exploded, never glued to. True when vertices merged, faces
    // were found or an instance was glued.
    bool Merge(bool glue, bool keepNewFaces, bool intersect, CDrawingElement* exploded);

    void OnEntityCreated(CEntity* entity) override;
    void OnEntityErased(CEntity* entity) override;
    void OnModelCleared(IModelContext* model) override;

private:
    void CollectNewBounds();
    void CollectNearby();
    bool SplitEdgesAtIntersections();
    bool MergeVertices();
    void MergeNewVertices(bool& changed);
    void MergeVertexInto(CVertex* vertex, bool& changed);
    bool SplitEdgesAtVertices();
    void MergeEdges();
    bool EraseIfDegenerate(CEdge* edge, std::vector<std::pair<CCurve*, CEdge*>>& curves);
    void MergeDuplicate(CEdge* edge);
    // Loops left with two uses or fewer go: a hole alone, an outer loop with its face.
    void RepairLoops(const std::vector<CLoop*>& loops);
    void SplitCurvesAtBranches();
    bool MustSplitAt(const CCurve* curve, const CVertex* vertex) const;
    bool IsMinorBranch(const CCurve* curve, const CEdge* edge, const CVertex* vertex) const;
    void RefitFacePlanes();
    void MergeFacesAtEdges();
    void MergeFacesAcrossEdge(CEdge* edge);
    // Which use the merge dropped: 0 none, 1 the first, 2 the second.
    int MergeOverlappingFaces(CEdgeUse* first, CEdgeUse* second);
    void CleanFaces();
    bool FindFaces(bool keepNewFaces);
    bool Glue(const std::vector<CDrawingElement*>& instances, CDrawingElement* exploded);

    std::vector<CEdge*> EdgesAtMergedVertices() const;
    bool IsGone(const CEntity* entity) const { return entity && m_erased.contains(entity); }
    bool IsNew(const CEntity* entity) const { return m_newEntities->Contains(entity); }
    void EraseFromComponent(CDrawingElement* element);

    // The component as an entity (the parent that edges and faces are found and absorbed in)
    // and as the component that is edited.
    CEntity* m_component;
    IComponent* m_owner;
    CEntitySet* m_newEntities;
    orbisk::geometry::CBoundingBox3d m_newBounds;
    std::vector<CDrawingElement*> m_nearby;
    orbisk::geometry::CBoundingBox3d m_nearbyBounds;
    CEntitySet m_mergedVertices;
    CEntitySet m_edgesAtMergedVertices;
    std::vector<CEdge*> m_edgeList;
    std::vector<CLoop*>* m_loopsBeingRepaired = nullptr;
    std::vector<CFace*>* m_facesBeingRepaired = nullptr;
    // An empty set standing in for a null new-entity set.
    CEntitySet m_ownNewEntities;
    CUndoManager* m_undoManager = nullptr;
    // Every address erased during the merge, until a new entity takes it again: the lists are
    // pruned through the listener, but pointers held on the stack are checked here.
    std::unordered_set<const CEntity*> m_erased;
};
