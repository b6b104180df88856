#pragma once
// CLoop: one closed boundary of a face, a ring of edge uses that runs around the face once.
// An outer loop runs counter-clockwise about the face normal (positive area), a hole clockwise.
// The loop owns its uses in the sense that erasing it erases them; its face sets it and its
// parent is the face's.
//
// Record: the entity part, the outer and convex flags and the first use; from schema 1 the
// further uses in ring order, ended by a null reference, which the loop links into its ring. A
// use that names another loop makes the record fail with the archive's genericException.
//
// Walks over the ring stop at the first use, at a use that links to itself or to nothing, or
// after a bound (GetEdgeUseCount): a ring read from a file may close on itself elsewhere.

#include <cstdint>
#include <vector>

#include "database/Entity.h"
#include "database/EntitySlabs.h"
#include "geometry/Plane3d.h"
#include "geometry/Polygon2d.h"
#include "geometry/Transform3d.h"
#include "topology/TopologyReading.h"

class CEdge;
class CEdgeUse;
class CEdgeUseProc;
class CEnumEdge;
class CEnumEdgeUse;
class CEnumVertex;
class CPointProc;
class CVertex;

class CLoop : public CEntity {
    DECLARE_SERIAL(CLoop)
public:
    // Every CLoop, however made (read, built, copied for undo), comes from the current model's
    // slab for loops and goes back to it when deleted.
    static void* operator new(size_t size) { return CEntitySlabs::AllocateEntity(kEntityLoop, size); }
    static void operator delete(void* block) { CEntitySlabs::FreeEntity(block); }

    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using CTransform3d = orbisk::geometry::CTransform3d;

    // Point classes of ClassifyPoint.
    enum PointClass : int { kInside = 1, kOnVertex = 2, kOnEdge = 4, kOutside = 16 };
    // The smallest bound of the ring walks.
    static constexpr int kMinWalkBound = 10000;

    // No face, no uses, outer and convex.
    CLoop();
    // A deep copy of the ring: new uses of the same edges with the same directions. No face,
    // not outer; the convex flag is copied.
    CLoop(const CLoop& other);
    // A closed chain of edges, in list order, as a hole (clockwise about the normal).
    CLoop(int count, CEdge* const* edges, const CVector3d& normal);
    // A closed chain of edges, in list order, as the outer loop of the face (type 18).
    CLoop(int count, CEdge* const* edges, CEntity* face);
    CLoop& operator=(const CLoop&) = delete;
    // Takes over an existing ring: every use gets this loop.
    static CLoop* AdoptRing(CEdgeUse* firstUse, CEntity* face);

    void Serialize(CArchive& ar) override;
    // Erases its uses, then the entity's erase.
    void Erase() override;
    bool CollectWithDependents(CEntitySet& set) override;
    // A shallow copy (the same face, first use and flags) for undo.
    CEntity* CreateCopy() const override;
    void SwapContents(CEntity& other) override;
    // Its own parent, else the face's.
    CEntity* GetParent() const override;
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityLoop;
    int GetEntityType() const override { return kEntityType; }
    void CutLinks() override;

    // An entity of type 18, or null.
    CEntity* GetFace() const { return m_face; }
    void SetFace(CEntity* face);
    CEdgeUse* GetFirstEdgeUse() const { return m_firstUse; }
    void SetFirstEdgeUse(CEdgeUse* use);
    bool IsOuter() const { return !GetClassBit(kNotOuterBit); }
    void SetOuter(bool outer);
    bool IsConvex() const { return !GetClassBit(kNotConvexBit); }

    // Adds a use of each edge after the previous one (reversed when the next edge does not
    // touch its end), then the convexity about the normal; returns the convex flag.
    bool BuildFromEdges(int count, CEdge* const* edges, const CVector3d& normal);

    // The number of uses on the way round; at most the walk bound + 1, which the check reads
    // as a broken ring.
    int GetEdgeUseCount() const;
    // max(10,000, the entity count of the loop's component, or of the current model's root).
    int GetWalkBound() const;
    // The ring in order from the first use, bounded as above.
    std::vector<CEdgeUse*> GetEdgeUses() const;
    // Exchanges previous and next of every use and toggles their directions.
    void Reverse();
    // The signed area about the normal of the uses' start vertices (transformed when given).
    double GetArea(const CVector3d& normal, const CTransform3d* transform = nullptr) const;
    bool IsCounterClockwise(const CVector3d& normal) const { return GetArea(normal) > 0.0; }
    // True when the area's magnitude is at least 1e-6.
    bool HasArea(const CVector3d& normal, double* area = nullptr) const;
    bool UpdateConvexity(const CVector3d& normal, bool allowCollinear);

    bool UsesEdge(const CEdge* edge) const;
    // The first edge that another use of this loop also runs along, or null.
    CEdge* FindEdgeUsedTwice() const;
    // The first use whose edge is used by another loop of the same face.
    bool FindUseSharedInFace(CEdgeUse*& use, CEdgeUse*& otherUse) const;
    CEdge* FindEdgeSharedWith(const CLoop* other) const;
    // Visit each start vertex position (respectively each use) in ring order until the visitor
    // answers false; the last answer (false without uses).
    bool ForEachVertexPoint(CPointProc& visitor) const;
    bool ForEachEdgeUse(CEdgeUseProc& visitor) const;
    // New enumerators that the caller deletes.
    CEnumVertex* NewVertexEnumerator() const;
    CEnumEdgeUse* NewEdgeUseEnumerator() const;
    CEnumEdge* NewEdgeEnumerator() const;

    // A crossing test in the coordinate plane of axes (axis mod 3, axis + 1 mod 3): a PointClass.
    int ClassifyPoint(const CPoint3d& point, double tolerance, int axis,
                      const CTransform3d* transform = nullptr) const;
    // The loop in the canonical frame of the plane (CPlane3d::ProjectTo2d).
    void GetPolygon2d(const orbisk::geometry::CPlane3d& plane, orbisk::geometry::CPolygon2d& polygon,
                      const CTransform3d* transform = nullptr) const;
    // A face lying on this loop (an outer loop of another face on the same plane that uses
    // every edge of this loop another face of that plane uses), or null.
    CEntity* FindFaceCoveringLoop() const;

    // Takes zero-length uses and uses that go out along an edge and straight back out of the
    // ring, reporting each.
    void RemoveDegenerateEdges();

    // Editing (LoopEditing.cpp). Where the loop meets the vertex: the use ending there and the
    // one after it (the last and the first use when the first starts there).
    bool FindUsesAtVertex(const CVertex* vertex, CEdgeUse*& before, CEdgeUse*& after) const;
    // New uses of the edges after the given use, each continuing from the one before; the last.
    CEdgeUse* InsertEdgesAfter(CEdgeUse* after, int count, CEdge* const* edges);
    CEdgeUse* InsertEdgesAfterReversed(CEdgeUse* after, int count, CEdge* const* edges);
    // New uses along a chain of edges through vertices of two edges, from the vertex along the
    // first edge up to the last edge; the last new use.
    CEdgeUse* InsertEdgeChainAfter(CEdgeUse* after, CVertex* vertex, CEdge* first, CEdge* last);
    void ExchangeRings(CLoop* other);
    void SetConvex(bool convex);
    // Erases pairs of uses that run out along an edge and straight back, from the use outward;
    // the number of pairs.
    int RemoveBackAndForthPairs(CEdgeUse* use);
    // A loop that runs along the edge twice is cut there: the same way (a figure of eight) into
    // two outer loops, opposite ways into a loop and a hole, or only cleared of the spike. The
    // new loop (on this loop's face), or null.
    CLoop* SplitAtRepeatedEdge(CEdge* edge);
    // Cut along a chain of edges between two of the loop's vertices; the new loop (outer, on no
    // face), or null when one side has no area.
    CLoop* SplitByEdgeChain(int count, CEdge* const* edges);
    // The other loop (a hole) joins this one through the chain walked from the vertex on this
    // loop along the first edge to the last edge at the other vertex. The other loop is left
    // empty for the caller to erase.
    bool JoinThroughEdgeChain(CVertex* vertex, CEdge* firstEdge, CVertex* otherVertex, CEdge* lastEdge,
                              CLoop* other);
    // The two loops share a run of edges through the edge: this loop takes what is left of both;
    // the other keeps only its copy of the run, for the caller to erase.
    void MergeAlongSharedRun(CLoop* other, CEdge* edge);
    // Replaces this loop's run from a to p by the reverse of another loop's run from r to q; the
    // new convex flag.
    bool ReplaceRun(CEdgeUse* a, CEdgeUse* p, CEdgeUse* q, CEdgeUse* r);

private:
    friend class CEdgeUse;
    struct ShallowCopy {};
    CLoop(const CLoop& other, ShallowCopy);

    void ReadRecord(CArchive& ar);
    void WriteRecord(CArchive& ar) const;
    void ReadFurtherUses(CArchive& ar);
    void RelinkStoredRing();
    void DisownUsesOutsideRing(CArchive& ar, uint32_t firstNested, uint32_t namingUsesRead);
    void KeepUnlessReadForFace(const CArchive& ar, uint32_t namingUsesRead);
    class ReadingScope;
    // A use read names this loop: counted when the loop's record is being read (true); false
    // when it is not, and the use cannot be in its ring.
    bool NoteNamingUseRead() const;
    // Calls visit with each use of the ring from the first, as far as GetEdgeUses goes.
    template <class Visit>
    void VisitRing(Visit visit) const;
    // Whether the ring from the first use reaches at least count uses.
    bool RingHoldsAtLeast(size_t count) const;
    bool RemoveOneDegenerateUse();
    const orbisk::geometry::CPlane3d* GetFacePlane() const;
    int CheckOwnValidity(int level, CCheckedObjectMap* map);
    int CheckRingUses(int level, CCheckedObjectMap* map, int result);
    int CheckShape(int level, CCheckedObjectMap* map, int result);
    int CheckEdges(int level, CCheckedObjectMap* map, int result);

    // The flags are the entity's class bits, each clear for the usual case: outer, convex, and
    // the ring final. The ring is not final while the loop's record is being read.
    static constexpr uint32_t kNotOuterBit = kClassBit0;
    static constexpr uint32_t kNotConvexBit = kClassBit1;
    static constexpr uint32_t kRingUnsettledBit = kClassBit2;
    void StoreOuter(bool outer) { SetClassBit(kNotOuterBit, !outer); }
    void StoreConvex(bool convex) { SetClassBit(kNotConvexBit, !convex); }
    bool IsRingSettled() const { return !GetClassBit(kRingUnsettledBit); }
    void SetRingSettled(bool settled) { SetClassBit(kRingUnsettledBit, !settled); }

    // 32-bit links: a file holds millions of loops.
    CSlabRef<CEntity> m_face;
    CSlabRef<CEdgeUse> m_firstUse;
};
static_assert(IsEntityClassOf<CLoop, CEntity>);

// a and b are uses of one edge in two loops: the run of consecutive edges the loops share
// through them. a and b come back as the first pair of the run, lastA and lastB as the last;
// the length of the run.
int CountSharedRun(CEdgeUse*& a, CEdgeUse*& b, CEdgeUse*& lastA, CEdgeUse*& lastB);

// A frame on the outer loop of a face: origin at the start of the loop's first use, x axis
// along that use (not normalised), z axis the face normal, y axis normal x x.
orbisk::geometry::CTransform3d GetFaceFrame(const CEntity* face);
