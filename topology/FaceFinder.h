#pragma once
// CFaceFinder: turns edges into faces. Given one edge it finds the closed loops of coplanar
// edges that run through it: a chain of new edges joining two points of an existing face
// splits that face (or joins two of its loops); a closed loop in a plane becomes a new face,
// oriented against its neighbours and nested with the faces around and inside it, which gain
// or give up holes.
//
// Two ways to work: over a component (new faces are added to it, and nest with its faces), or
// over a face iterator and an edge vector that belong to no component (the perimeter finder),
// where new faces are only listed for the caller. Found faces are never owned by the finder.
//
// The finder listens to the model database for the length of one search, so that it notices
// when the edge it started from is erased.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "database/DBListener.h"
#include "geometry/Plane3d.h"
#include "geometry/Point3d.h"

class CEdge;
class CEdgeUse;
class CEntity;
class CFace;
class CVertex;
class IEntityIterator;

class CFaceFinder : public CDBListener {
public:
    using CPlane3d = orbisk::geometry::CPlane3d;
    using CPoint3d = orbisk::geometry::CPoint3d;

    // Nests with the entities of the component; with none, the current model's root.
    explicit CFaceFinder(CEntity* component);
    // Nests with the faces the iterator yields; marks live on the vector's edges. Neither is
    // owned.
    CFaceFinder(IEntityIterator* faces, const std::vector<CEntity*>* edges);
    ~CFaceFinder() override;
    CFaceFinder(const CFaceFinder&) = delete;
    CFaceFinder& operator=(const CFaceFinder&) = delete;

    // True when an existing face was split or two of its loops joined, when the chain from the
    // edge runs into a dangling end, or when at least one face was found. With nestedOnly a new
    // face that lies inside no existing face is discarded.
    bool FindFaces(CEdge* edge, bool nestedOnly);
    int GetFoundCount() const { return static_cast<int>(m_found.size()); }
    CFace* GetFound(int index) const;
    // The number of faces that received the face as a hole.
    int NestFace(CFace* face, IEntityIterator* faces);
    // Forgets the walked-edge marks.
    void ClearMarks() { m_marks.clear(); }
    void SetNestNewFaces(bool nest) { m_nestNewFaces = nest; }

    void OnEntityErased(CEntity* entity) override;

private:
    struct WalkNode {
        CEdge* edge = nullptr;
        bool reversed = false;
        CEdgeUse* left = nullptr;
        CEdgeUse* right = nullptr;
        CVertex* Start() const;
        CVertex* End() const;
    };

    bool StartEdgeAlive() const;
    bool SplitExistingFace();
    int FindFacesInPlanes();
    void CollectPlanes(CEdge* edge, CVertex* vertex, CVertex* previous, std::vector<CPlane3d>& planes, int depth);
    int FindFacesInPlane(const CPlane3d& plane);
    CFace* Walk(const CPlane3d& plane, CEdge* edge, CVertex* from, bool& closed, int depth);
    bool AppendNode(const CPlane3d& plane, CEdge* edge, CVertex* from);
    CEdge* ChooseNextEdge(const CPlane3d& plane, CVertex* vertex, int& index);
    CFace* CloseWalk(const CPlane3d& plane, bool& closed);
    CFace* SplitFaceByWalk();
    void ReverseWalk();
    CFace* CreateFace(const CPlane3d& plane);
    void AddFoundFace(CFace* face, bool isNew);
    void OrientNewFace(CFace* face);
    void AddToComponent(CFace* face);
    void RemoveFromComponent(CFace* face);
    // The edge's component, else the finder's.
    CEntity* ComponentOf(const CEdge* edge) const;
    bool IsMarked(const CEdge* edge) const { return m_marks.count(edge) != 0; }

    CEdge* m_startEdge = nullptr;
    CPoint3d m_startPoint;
    CPoint3d m_endPoint;
    CVertex* m_target = nullptr;
    std::vector<CFace*> m_found;
    double m_turningSum = 0.0;
    bool m_severalDirections = false;
    int m_leftCount = 0;
    int m_rightCount = 0;
    std::vector<WalkNode> m_walk;
    bool m_nestNewFaces = true;
    bool m_foldedClosure = false;
    bool m_nestedOnly = false;
    // A component (an IComponent), or null.
    CEntity* m_component = nullptr;
    IEntityIterator* m_faces = nullptr;
    const std::vector<CEntity*>* m_edges = nullptr;
    // Edges walked in this plane: not walked again until the marks are cleared.
    std::unordered_set<const CEdge*> m_marks;
    bool m_startErased = false;
};
