#pragma once
// CFace: a planar region of a component bounded by loops of edge uses (entity type 18). It
// holds its plane, whose unit normal points to the front side, its loops (loop 0 the outer
// boundary, the others holes; the face owns them), a back material beside the front material
// of every drawing element.
//
// Record: the drawing element part, the plane, the loop count and the loops; schema 1 adds the
// front material; schema 3 and later the back material. Older schemas take the back material
// from the front one, and files of writers before 7.1 share a transparent material between the
// sides. A loop count beyond what the loop array holds raises the archive exception.
//
// Also here: the face's geometric queries (bounds, area, point classification), its answers
// to the view's picker, and its drawing (FaceDrawing.cpp). Tessellation, shadow volumes and
// editing are not.

#include <cstdint>
#include <vector>

#include "database/DrawingElement.h"
#include "database/EntitySlabs.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Line3d.h"
#include "geometry/Plane3d.h"
#include "topology/CompactPtrArray.h"
#include "topology/TopologyEnumerators.h"

class CAverageNormalCache;
class CEntitySet;
class CEdge;
class CEdgeUse;
class CEnumOpeningLoop;
class CFaceTextureProjection;
class CLoop;
class CMaterial;
class CVertex;
class IComponent;
class IInstancePath;

class CFace : public CDrawingElement {
    DECLARE_SERIAL(CFace)
public:
    // Every CFace, however made (read, built, copied for undo), comes from the current model's
    // slab for faces and goes back to it when deleted.
    static void* operator new(size_t size) { return CEntitySlabs::AllocateEntity(kEntityFace, size); }
    static void operator delete(void* block) { CEntitySlabs::FreeEntity(block); }

    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using CPlane3d = orbisk::geometry::CPlane3d;
    using CTransform3d = orbisk::geometry::CTransform3d;

    // Codes of ClassifyPoint.
    enum PointClass : int {
        kNoLoops = 0,
        kInside = 1,
        kOnEdge = 2,
        kOnVertex = 4,
        kOutside = 16,
        kOffPlane = 32,
    };
    // Answers of PickInside and its three kinds of pick.
    enum PickResult : int { kNotPicked = 0, kPicked = 1, kCutAway = 2 };
    // The largest loop count a record may give.
    static constexpr int64_t kMaxStoredLoops = 99999;

    // Plane (0, 0, 1, 0), no loops, no back material.
    CFace();
    // The same plane, the same loop objects and back material (no use taken): an undo snapshot.
    CFace(const CFace& other);
    // The loop becomes the only loop; the plane is reversed when the loop does not run
    // counter-clockwise about it.
    CFace(const CPlane3d& plane, CLoop* loop);
    // An outer loop made of the edges.
    CFace(int count, CEdge* const* edges, const CPlane3d& plane);
    CFace& operator=(const CFace&) = delete;

    void Serialize(CArchive& ar) override;
    // Gives up the back material and erases the loops.
    void Erase() override;
    bool CollectWithDependents(CEntitySet& set) override;
    // Plane and texture placement; the loops turn round under a mirroring transform. The
    // vertices move by their own transform.
    void Transform(const CTransform3d& transform) override;
    CEntity* CreateCopy() const override;
    void SwapContents(CEntity& other) override;
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityFace;
    int GetEntityType() const override { return kEntityType; }
    void CopyDisplayProperties(CDrawingElement& other) override;

    // Bounds: the outer loop's vertices only.
    void AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const override;
    void AddScreenBounds(CBoundingBox3d& box, IModelView* view) const override;
    void AddBounds(CBoundingBox3d& box) const override;
    // The view's geometry filter's box test on the bounds; true without a view or filter.
    bool PassesCulling(IModelView* view) override;
    // The box of the outer loop, rounded outward to single precision as the culling and
    // shadow tests it serves have always seen it. Computed when asked: a model holds millions
    // of faces, and a box kept in each would go stale whenever a vertex moved.
    CBoundingBox3d GetCachedBounds() const;

    // The plane, whose normal orients the loops.
    const CPlane3d& GetPlane() const { return m_plane; }
    // Reverses the plane (and so which loop direction counts as outer).
    void ReversePlane();
    // The loops, the outer loop first.
    const CCompactPtrArray& GetLoops() const { return m_loops; }

    int GetLoopCount() const { return m_loops.GetCount(); }
    // Null for an index outside the array.
    CLoop* GetLoop(int index) const;
    CLoop* GetOuterLoop() const { return GetLoop(0); }
    bool HasLoop(const CLoop* loop) const;
    // Appends the loop as a hole (clockwise, not outer) and makes this face its face; a loop of
    // another face is copied instead. False when the array is full.
    bool AddLoop(CLoop* loop);
    // Erases the loop, or with erase false only releases it (its face becomes null).
    void RemoveLoop(CLoop* loop, bool erase);
    int GetEdgeUseCount() const;
    // The start of the outer loop's first use; the origin when there is none.
    CPoint3d GetFirstPoint() const;

    // Topology editing (FaceEditing.cpp). Every face and loop touched is recorded first.
    // The first edge that a loop of this face and a loop of the other face both use.
    CEdge* FindSharedEdge(const CFace* other) const;
    // The two uses' loops (one edge, one face) become one; the outer one survives (returned).
    CLoop* JoinLoopsAtEdge(CEdgeUse* use, CEdgeUse* otherUse);
    // Two loops become one through a chain of edges from the first vertex (on the first loop,
    // along the first edge) to the second (on the second loop, at the second edge).
    bool ConnectLoops(CVertex* vertex, CEdge* edge, CLoop* loop, CVertex* otherVertex, CEdge* otherEdge,
                      CLoop* otherLoop);
    // The other face, which shares the edge, becomes part of this one: its boundary, holes,
    // relationships and, where it is the larger, its materials and layer. The other face is
    // left for the caller to erase.
    void MergeWith(CFace* other, CEdge* edge);
    // Loops that share edges become one; a loop that then runs along an edge twice is split.
    void HealLoops();
    // Holes outside the outer loop and holes inside other holes go.
    void RemoveStrayLoops();
    void EraseInnerLoops();
    // The loop is cut along the chain: the new face (for the caller to add), or null.
    CFace* SplitAlong(int count, CEdge* const* edges, CLoop* loop);
    // The loop running along the edge twice is cut there: the loop split off (a hole of this
    // face, or the outer loop of a new face for the caller to add), or null.
    CLoop* SplitAtEdge(CEdge* edge);
    // Holes lying outside this face move to the target.
    void TransferStrayLoops(CFace* target);
    // Glued elements standing on the target's part of this face are driven by the target.
    void TransferOpenings(CFace* target);
    // The face's glued elements go to the first face of the list they stand on, or are
    // removed when they stand on none.
    static void AssignOpenings(const std::vector<CFace*>& faces, CFace* face);
    // The other face's materials (with their texture placement) when this face is the smaller.
    void AdoptMaterials(CFace* other);
    void AdoptLayer(CFace* other);
    void CopyTextureSide(CFace* other, bool front);
    // Out-and-back runs of the outer loop go; whether more than two uses are left.
    bool RemoveSpikes(CEntity* component);
    void RemoveLoopSpike(CEdgeUse* use, CEntity* component);
    // A least-squares plane through the outer loop's vertices; with apply the face takes it,
    // facing so that the outer loop runs counter-clockwise.
    bool FitPlaneToOuterLoop(CPlane3d* plane, bool apply);
    // The holes outside the outer loop (with testOutside), inside another hole, and coincident
    // with another hole.
    void ClassifyInnerLoops(std::vector<CLoop*>& outside, std::vector<CLoop*>& insideHole,
                            std::vector<CLoop*>& coincident, bool testOutside) const;
    // Every vertex of every loop within 0.001 of the plane.
    bool AllVerticesOnPlane() const;
    // Whether the face lies on the plane (its own when null); a triangle only when its plane
    // has the same normal.
    bool LiesOnPlane(const CPlane3d* plane) const;
    // Replaces the face in the component by planar faces (FaceTriangulation.cpp): a ring of
    // triangles between a convex outer loop and hole, a fan or quadrilateral split from the
    // split vertex, or the tessellator's triangles. The new faces and edges are appended to
    // the lists. With full, glued openings are kept out of the tessellation and move to the
    // new faces. False, with the face left as it was, when the face was not replaced.
    bool Triangulate(IComponent* component, CVertex* splitVertex, std::vector<CFace*>& newFaces,
                     std::vector<CEdge*>& newEdges, bool full);

    // New enumerators that the caller deletes.
    CEnumLoop* NewLoopEnumerator() const;
    CEnumEdgeUse* NewEdgeUseEnumerator() const;
    CEnumEdge* NewEdgeEnumerator() const;
    CEnumVertex* NewVertexEnumerator() const;
    // The openings glued cutting components make in the face as the view shows them (all of
    // them without a view); null when the model finds none.
    CEnumOpeningLoop* NewOpeningEnumerator(IModelView* view) const;

    void SetPlane(const CPlane3d& plane);
    // Plane, loop directions and the orientation bit.
    void Reverse();
    // Few faces have one: it is kept beside the faces (SideLink), not in each.
    CMaterial* GetBackMaterial() const;
    void ForgetSharedParts() override;
    void SetBackMaterial(CMaterial* material);
    // The first of the two coordinates spanning the projection plane of point
    // classification: 1 (y, z), 2 (z, x) or 0 (x, y).
    int GetDominantAxis() const;

    // The area left: outer loop minus holes minus openings.
    double GetArea(const CTransform3d* transform = nullptr) const;
    // A PointClass; with skipOpenings points inside openings count as inside.
    int ClassifyPoint(const CPoint3d& point, double tolerance, bool skipOpenings) const;
    // The face vertex within 0.001 of the point, else the edge within 0.001 of it, else this face.
    CEntity* FindNearestVertexOrEdge(const CPoint3d& point) const;
    // The inner loop of another coplanar face along whose edges the outer loop runs, or null.
    CLoop* FindCoplanarHoleLoop() const;

    // Picking. Pick gives the depth range along the pick ray that the aperture meets.
    bool Pick(IPickHelper* picker, double& nearDepth, double& farDepth) override;
    int PickInside(IPickHelper* picker) override;
    // The ray as a half-line from its origin; hidden faces are skipped.
    bool PickRay(IPickHelper* picker, const orbisk::geometry::CRay3d& ray, CPoint3d& point, CVector3d& normal,
                 void* data) override;
    bool PickRay(const orbisk::geometry::CLine3d& line, CPoint3d& point, bool skipHidden);
    int PickAtPoint(IPickHelper* picker);
    int PickCrossing(IPickHelper* picker);
    int PickWindow(IPickHelper* picker);

    // Drawing. A side is true for the front (the side the plane normal points to).
    // Kinds of the material GetSideMaterial gives.
    enum MaterialKind : int { kNoMaterial = 0, kOwnMaterial = 1, kLayerMaterial = 3, kInheritedMaterial = 4 };
    // Bits of the state word BeginSide returns and EndSide undoes.
    enum SideState : int {
        kTextureBound = 0x01,
        kDepthWritesOff = 0x02,
        kAlphaTestOn = 0x04,
        kTextureMatrixPushed = 0x10,
    };
    // The face has a vertex whose averaged normal differs from its own (it draws smooth).
    static constexpr uint32_t kAveragedNormals = 0x2000;
    // 32 rows of four bytes, as glPolygonStipple takes them.
    static const unsigned char* GetHiddenStipple();
    static const unsigned char* GetSelectedStipple();

    void Draw(IModelView* view) override;
    // In wireframe only a selected face is visible.
    bool IsVisible(IModelView* view) override;
    // Sun shadows (FaceShadows.cpp). Shadow classes: 0 casts none, 1 takes part under X-ray
    // without volume geometry, 2 an opaque caster, 3 a caster that also draws its caps.
    // sideBySide: asked on threads side by side, which leave what only one thread may do (clip
    // to the section planes, read a texture's image) and give kShadowClassUnknown instead, for
    // the caller to ask again on one thread.
    static constexpr int kShadowClassUnknown = -1;
    int GetShadowClass(IModelView* view, CShadowVolumeBuilder* builder, bool sideBySide = false);
    // Flag bits 10 to 12 keep the class for the pass; storing it clears bits 14 and 15.
    void StoreShadowClass(int shadowClass);
    int GetStoredShadowClass() const { return static_cast<int>((m_flags >> 10) & 0x7); }
    // Bits 14 and 15: the light terminator class the volume code gives a smooth face for the
    // pass (CShadowVolumeBuilder::TerminatorClass).
    static constexpr uint32_t kTerminatorBits = 0xC000;
    int GetTerminatorClass() const { return static_cast<int>((m_flags & kTerminatorBits) >> 14); }
    void SetTerminatorClass(int terminatorClass)
    {
        m_flags = (m_flags & ~kTerminatorBits) | ((static_cast<uint32_t>(terminatorClass) & 0x3u) << 14);
    }
    void DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder) override;
    void DrawPlanarShadow(IModelView* view, CShadowVolumeBuilder* builder);
    // The ground pass side by side, without section planes: the corners of the face's flattened
    // shadow when they alone tell it (kDrawn: a triangle or a quad wholly above the ground, no
    // openings), kNothing when the face casts none there; kNeedsPolygon leaves the face to
    // DrawShadowVolume on one thread.
    enum class GroundShadow { kNothing, kDrawn, kNeedsPolygon };
    GroundShadow GetPlainGroundShadow(const CShadowVolumeBuilder& builder, CPoint3d (&corners)[4],
                                      int& count) const;
    void DrawShadowVolumeSides(IModelView* view, CShadowVolumeBuilder* builder);
    void DrawShadowVolumeQuads(IModelView* view, CShadowVolumeBuilder* builder);
    // On a smooth surface: the part of the face between its silhouette edge and the light
    // terminator counted out of its own shadow (or, on a lit face, into it).
    void DrawTerminatorCorrection(IModelView* view, CShadowVolumeBuilder* builder);

    // Whether the viewer sees the front side; zero counts as the back. With a path, the face is
    // taken as its instances place it (the view then has no transformation of its own pushed
    // for them).
    bool IsFrontFacing(IModelView* view, const IInstancePath* path = nullptr) const;
    // Null for none; kind may be null.
    CMaterial* GetSideMaterial(IModelView* view, bool front, int* kind) const;
    CMaterial* GetDrawColor(IModelView* view, bool front, CColor& color, int& kind) const;
    // As GetDrawColor, but under X-ray the alpha is 127 (times the material's opacity).
    void GetSideColor(CColor& color, IModelView* view, bool front) const;
    int BeginSide(IModelView* view, bool front, CMaterial* material, CColor color);
    void EndSide(int state, const CMaterial* material) const;
    // The textured side: white lit material, the material's texture planes and the side's
    // mapping on the texture matrix; 0 when the side draws no texture.
    int BeginTexturedSide(IModelView* view, bool front, CMaterial* material);
    bool PushTextureMatrix(bool front, CMaterial* material) const;
    void DrawFill(IModelView* view, bool front);
    void FillFace(IModelView* view, bool front);
    void DrawConvexFan(IModelView* view, bool front);
    void DrawTessellated(IModelView* view, bool front);
    // Clipped by the view's section planes in software, for when GL clip planes are suppressed.
    void DrawClipped(IModelView* view);
    bool UsesAveragedNormals(IModelView* view) const;
    void DrawSelectionHighlight(IModelView* view);
    bool IsTransparentInView(IModelView* view, bool front) const;
    // The material and colour of the side the viewer sees (the colour as GetSideColor gives it).
    CMaterial* GetMaterialForView(IModelView* view) override;
    CColor GetColorForView(IModelView* view) override;
    // The front material's plain colour; else the context's override colour, else the
    // material's display colour; opaque, or 0 for none.
    CColor GetSolidColor(const IColorContext* context) override;
    // Sends the face's triangles, openings cut, to a visitor that wants faces; always true
    // (FaceTesselator.cpp).
    bool Accept(IEntityExportVisitor* visitor) override;
    // The own material, else the context's current one.
    virtual CMaterial* GetFrontMaterial(const IColorContext* context) const;
    // The side's generation planes, from its projection direction (else the face normal), and
    // its stored mapping when it has one.
    void GetTextureProjection(bool front, CFaceTextureProjection& out) const;
    // The normal at the use's start vertex: the cache's averaged normal, else the face normal.
    CVector3d GetVertexNormal(const CEdgeUse& use, const CAverageNormalCache* cache) const;
    // The cache of the face's component; null outside a component.
    CAverageNormalCache* GetNormalCache() const;
    bool HasAveragedNormals() const { return (m_flags & kAveragedNormals) != 0; }
    // Bits 7 to 9: left by a merge on a face that an overlapping coplanar face met; they travel
    // with the other display properties.
    static constexpr uint32_t kMergeMarks = 0x380;
    uint32_t GetMergeMarks() const { return m_flags & kMergeMarks; }
    void SetMergeMarks(uint32_t marks) { m_flags = (m_flags & ~kMergeMarks) | (marks & kMergeMarks); }

    // What the instance (a component instance, group or image) stands on: the first face found
    // at the instance's base point (GetInstanceBasePoint) in the component, on the plane of the
    // instance's x and y axes, reached neither through the instance itself (its own faces never
    // carry it) nor through an entity of the excluded set. The top-level instance that holds the
    // face when it lies inside one, else the face; null when nothing qualifies. The component
    // searches its contents (IComponent::FindFaceUnderInstance).
    static CEntity* FindFaceUnderInstance(CDrawingElement* instance, IComponent* component,
                                          const CEntitySet* excluded, bool useBoxCentre);
    void SetHasAveragedNormals(bool on) { SetBit(m_flags, kAveragedNormals, on); }

private:
    void ReadRecord(CArchive& ar);
    void WriteRecord(CArchive& ar) const;
    void ReadLoops(CArchive& ar);
    void ReadMaterials(CArchive& ar, int32_t schema);
    void ShareTransparentMaterial();
    void ReleaseBackMaterial(bool notify);
    // No use taken or given, no change notice.
    void StoreBackMaterial(CMaterial* material);
    int ClassifyAgainstOpenings(const CPoint3d& point, double tolerance, int axis) const;
    // How active section planes leave the outer loop for region picks: kept whole, removed
    // (or the face lies on a section plane), or cut (the kept polygon in polygon).
    enum ClipResult : int { kClipKept, kClipRemoved, kClipChanged };
    int ClipOuterPolygon(IPickHelper* picker, std::vector<CPoint3d>& polygon) const;
    int PickClippedCrossing(IPickHelper* picker, const std::vector<CPoint3d>& polygon);
    int CheckOwnValidity(int level, CCheckedObjectMap* map);
    // The check's repairs of the loops (FaceEditing.cpp): the doomed loops and the holes lying
    // outside, inside another hole or on another hole go, then the loops' degenerate uses.
    int MendInnerLoops(int level, std::vector<CLoop*>& doomed, int result);
    // Vertices off the plane: the plane is fitted again where one fits.
    int CheckPlanarity(int level, int result);
    // Fix mode's last resort for a face that no plane fits: planar faces in its place. False,
    // with the face left, when it could not be split.
    bool ReplaceByPlanarFaces();
    CMaterial* GetSideColorAndMaterial(IModelView* view, bool front, CColor& color, int& kind,
                                       bool halfXRay) const;

    CPlane3d m_plane{0.0, 0.0, 1.0, 0.0};
    CCompactPtrArray m_loops;
};
static_assert(IsEntityClassOf<CFace, CDrawingElement>);

// The face whose loop holds the use, or null (no use, no loop, or a loop without a face).
CFace* FaceOfUse(const CEdgeUse* use);

// Grows a box by the points visited: projected to window coordinates with a view (points the
// view cannot project are skipped), else transformed when a transformation is given.
class CAccumulateExtents : public CPointProc {
public:
    CAccumulateExtents(orbisk::geometry::CBoundingBox3d& box, IModelView* view,
                       const orbisk::geometry::CTransform3d* transform)
        : m_box(box), m_view(view), m_transform(transform)
    {}
    bool Visit(const orbisk::geometry::CPoint3d& point) override;

private:
    orbisk::geometry::CBoundingBox3d& m_box;
    IModelView* m_view;
    const orbisk::geometry::CTransform3d* m_transform;
};

// Whether faces hide what lies behind them for picking: the view draws with options that are
// not wireframe, without X-ray and without back edges (or with no options at all).
bool FacesOccludeInView(IModelView* view);
