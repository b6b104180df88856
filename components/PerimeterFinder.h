#pragma once
// CPerimeterFinder: the outline of the hole that a cutting component definition makes: the
// faces that the definition's edges form in its ground plane (z = 0 of its axes placement),
// one per separate outline, without holes, each facing away from the plane's normal; and the
// instances nested in the definition that cut openings in the same plane.
//
// The finder works on private copies of the edges that lie in the plane (and their vertices),
// which belong to no component, so that finding faces never touches the definition. It keeps
// which definition edge each copy stands for.

#include <unordered_map>
#include <vector>

#include "components/IPerimeterFinder.h"
#include "geometry/Plane3d.h"
#include "geometry/Transform3d.h"

class CComponentInstance;
class CEdge;
class CEntity;
class CFace;
class IEntityContainer;
class IEntityIterator;

class CPerimeterFinder : public IPerimeterFinder {
public:
    CPerimeterFinder() = default;
    // Clears with undo recording off.
    ~CPerimeterFinder() override;
    CPerimeterFinder(const CPerimeterFinder&) = delete;
    CPerimeterFinder& operator=(const CPerimeterFinder&) = delete;

    // Finds the perimeter of the container's entities in the plane z = 0 of the placement.
    void Init(IEntityContainer& container, const orbisk::geometry::CTransform3d& placement);
    // Erases the faces and the copied edges.
    void Clear();

    int GetFaceCount() const override { return static_cast<int>(m_faces.size()); }
    CFace* GetFace(int index) const override;
    int GetInstanceCount() const override { return static_cast<int>(m_cuttingInstances.size()); }
    CComponentInstance* GetInstance(int index) const override;
    int GetEdgeCount() const { return static_cast<int>(m_edges.size()); }
    // The definition's edge that the finder's edge copies; null for an edge not copied.
    CEdge* GetEdgeSource(const CEdge* edge) const override;

private:
    void Collect(IEntityContainer& container, const orbisk::geometry::CPlane3d& plane);
    void Build(const orbisk::geometry::CPlane3d& plane);
    void SortEdges();
    void PruneDanglingChains();
    void PruneFrom(CEntity* vertex);
    void FindFacesOfUnusedEdges(const orbisk::geometry::CPlane3d& plane);
    void MergeAcrossSharedEdges();
    void RemoveNestedFaces();
    void EraseUnusedEdges();
    void Compact();
    void NullEntry(const CEntity* entity);

    // Entries are CEdge pointers (null once erased while building).
    std::vector<CEntity*> m_edges;
    // Entries are CFace pointers (null once erased while building).
    std::vector<CEntity*> m_faces;
    std::vector<CComponentInstance*> m_cuttingInstances;
    std::unordered_map<const CEdge*, CEdge*> m_edgeSources;
};
