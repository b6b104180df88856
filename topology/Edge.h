#pragma once
// CEdge: a straight segment between two vertices, and the drawing element through which lines
// appear in the model. Edges are members of a component's entity list; their vertices hang off
// them, faces use them through edge uses (the partner ring, headed by the edge's first use),
// and a run of edges may form one curve, which each of them names.
//
// The edge owns none of them: its operations keep them consistent. The destructor unlinks
// nothing; an edge is erased (CEdge::Erase) to leave its vertices, curve and uses.
//
// Record: the drawing element part, the start and end vertex, and from schema 1 the curve.
// After reading, the edge registers with its vertices (null ones are skipped, for the check
// to report) and an edge on a curve goes on the curve fix-up list.
//
// Drawing and picking (EdgeDrawing.cpp): an edge decides from the view's options and level of
// detail whether it shows as a plain line, a profile, a dashed hidden or soft line, a selected
// line, or a decorated one (depth cue, jitter, extensions past corners, endpoint marks), and
// draws it through the view's line operations. Shadow volumes are not here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/DrawingElement.h"
#include "database/EntitySlabs.h"
#include "geometry/Line3d.h"
#include "topology/Curve.h"
#include "topology/LineProvider.h"
#include "topology/TopologyReading.h"

class CArcCurve;
class CEdgeUse;
class CEnumEdgeUse;
class CEnumFace;
class CEnumLoop;
class CFace;
class CLoop;
class CVertex;
class IEdgeDisplayOptions;
class IRenderingOptions;

// No interface beside the drawing element: a second base would cost each of a model's million
// edges a pointer. Its line reaches the users of line-like entities through GetLineOf.
class CEdge : public CDrawingElement {
    DECLARE_SERIAL(CEdge)
public:
    // Every CEdge, however made (read, built, copied for undo), comes from the current model's
    // slab for edges and goes back to it when deleted.
    static void* operator new(size_t size) { return CEntitySlabs::AllocateEntity(kEntityEdge, size); }
    static void operator delete(void* block) { CEntitySlabs::FreeEntity(block); }

    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;

    // Bits of a drawing call: the plain line, the effects path (styled line).
    enum DrawLineMode : int { kDrawPlain = 1, kDrawStyled = 2, kDrawPlainAndStyled = 3 };
    // Line styles of the effects path, each with its stipple.
    enum LineStyle : int { kSolidLine = 0, kHiddenLine = 1, kSoftLine = 2 };

    // Curve directions: not yet known, along the curve, against it.
    enum CurveDirection : int32_t { kDirectionUnknown = 0, kAlongCurve = 1, kAgainstCurve = 2 };

    CEdge() = default;
    // Registers with the start and then the end vertex (each when not null; a vertex that
    // already lists 65,535 edges refuses, and the check reports it).
    CEdge(CVertex* start, CVertex* end, bool splitCurve);
    // The drawing element copy and the same links; registers nowhere (undo copies).
    CEdge(const CEdge& other);
    CEdge& operator=(const CEdge&) = delete;
    // Lets go of the edge's place in the table of curves, nothing else.
    ~CEdge() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectWithDependents(CEntitySet& set) override;
    // Nothing: the positions belong to the vertices, and faces find their bounds when asked.
    void Transform(const orbisk::geometry::CTransform3d& transform) override;
    CEntity* CreateCopy() const override;
    void SwapContents(CEntity& other) override;
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityEdge;
    int GetEntityType() const override { return kEntityType; }
    void CutLinks() override;

    void AddBoundsTransformed(const orbisk::geometry::CTransform3d& transform,
                              CBoundingBox3d& box) const override;
    void AddScreenBounds(CBoundingBox3d& box, IModelView* view) const override;
    void AddBounds(CBoundingBox3d& box) const override;
    bool IsVisible(IModelView* view) override;
    bool Accept(IEntityExportVisitor* visitor) override;
    CColor GetColorForView(IModelView* view) override;
    bool UsesHighlightColor() const override { return false; }

    // The settings an edge draws with, read from the view's options. Options that are only the
    // colour and visibility settings leave every effect off.
    struct DrawStyle {
        int edgeDisplay = 1;
        int edgeKind = 0;
        bool hiddenShown = false;
        bool hideSoftEdges = true;
        bool effects = false;
        bool profiles = false;
        int profileWidth = 3;
        bool extension = false;
        int extensionLength = 8;
        bool depthCue = false;
        int depthCueWidth = 4;
        bool endpoints = false;
        int endpointLength = 5;
        bool jitter = false;
        CColor selectedColor;
        CColor lockedColor;
    };

    // While one lives, edges drawn or tested in its view read the options it read once instead
    // of each looking them up again; a loop over many edges opens one around itself. The view's
    // options must not change while it lives (another options object is noticed and read
    // afresh). Scopes nest; each puts back the one it replaced.
    class OptionsScope {
    public:
        explicit OptionsScope(IModelView* view);
        ~OptionsScope();
        OptionsScope(const OptionsScope&) = delete;
        OptionsScope& operator=(const OptionsScope&) = delete;

    private:
        using Storage = std::max_align_t;
        alignas(Storage) unsigned char m_storage[256];
        const void* m_previous;
    };

    // Drawing. Every routine leaves the view's stipple and line width as it found them.
    void Draw(IModelView* view) override;
    // mode: DrawLineMode bits.
    void DrawSegment(IModelView* view, int mode);
    void DrawEdgeLine(IModelView* view, CPoint3d start, CPoint3d end, int mode);
    // width in pixels before the view's line-width scale; style: LineStyle.
    void DrawPlainLine(const CPoint3d& start, const CPoint3d& end, double width, IModelView* view, int style,
                       bool selected, bool locked = false, bool highlight = false);
    void DrawDecoratedLine(const CPoint3d& start, const CPoint3d& end, double minimumWidth, IModelView* view);
    void DrawJitteredLine(const CPoint3d& start, const CPoint3d& end, double width, IModelView* view);
    // Lengthens the segment in place past the corners it ends at.
    void DrawExtensions(CPoint3d& start, CPoint3d& end, IModelView* view);
    bool IsSilhouette(IModelView* view);
    bool IsSilhouetteFor(const CVector3d& direction) const;
    // The depth-cue line width (pixels) for the option's width and a depth normalised between
    // the near (0) and far (1) distances.
    static int GetDepthCueWidth(int depthCueWidth, double depth);

    // Picking. Pick gives the distance along the picker's local ray to where it passes nearest
    // the edge's line; false when they are parallel.
    bool Pick(IPickHelper* picker, double& depth, double& distance) override;
    int PickInside(IPickHelper* picker) override;
    bool PickRay(IPickHelper* picker, const orbisk::geometry::CRay3d& ray, CPoint3d& point, CVector3d& normal,
                 void* data) override;
    // The line pick components ask their entities for: the point of the segment nearest the line, when it lies on the line and within
    // its range (0.001 either way).
    bool PickLine(const orbisk::geometry::CLine3d& line, CPoint3d& point, bool skipHidden);

    // The line, as ILineProvider gives it: from the start towards the end; the Z axis at the
    // origin without both.
    void GetLine(orbisk::geometry::CRay3d& ray) const;
    // With the curve's own class.
    CCurve* GetCurve() const override;
    // Edges on a curve, process-wide: each has a place in the table of curves until it leaves
    // the curve or goes.
    static size_t CountEdgesOnCurves();

    CVertex* GetStart() const { return m_start; }
    CVertex* GetEnd() const { return m_end; }
    void SetStart(CVertex* vertex, bool splitCurve);
    void SetEnd(CVertex* vertex, bool splitCurve);
    // Tells the edge's referrers (event 5), counts the edge on a new curve and gives the curve
    // the edge's parent; the direction is computed again when next asked.
    void SetCurve(CCurve* curve);
    // 1 along, 2 against, 0 without a curve or on a broken chain; cached.
    int GetCurveDirection();
    bool IsReversedOnCurve() { return GetCurveDirection() == kAgainstCurve; }
    // The cached direction as it is, without asking the curve.
    int GetCachedCurveDirection() const
    {
        const uint32_t state = GetCurveState();
        return state == kCurveOfUnknownDirection ? int{kDirectionUnknown} : static_cast<int>(state);
    }
    void ClearCurveDirection() { StoreCurveDirection(kDirectionUnknown); }
    // The curve when it is a circular (not elliptical) arc curve.
    CArcCurve* GetArcCurve() const;
    CEdgeUse* GetFirstUse() const { return m_firstUse; }
    void SetFirstUse(CEdgeUse* use);
    // The uses of the edge, in its partner ring's order from the first; a damaged ring that does
    // not come back to its first use ends where it would repeat.
    std::vector<CEdgeUse*> GetEdgeUses() const;
    // Kept in the drawing element's narrow field.
    int16_t GetSilhouetteCount() const { return static_cast<int16_t>(m_elementField); }
    void SetSilhouetteCount(int16_t count) { m_elementField = static_cast<uint16_t>(count); }

    CPoint3d GetMidpoint() const;
    // 0 without both vertices.
    double GetLength() const;
    // The end when vertex is the start, otherwise the start.
    CVertex* GetOtherVertex(const CVertex* vertex) const;
    bool UsesVertex(const CVertex* vertex) const { return vertex && (vertex == m_start || vertex == m_end); }
    CVertex* GetCommonVertex(const CEdge* other) const;
    // Clears the start and the end reference where they name the vertex, leaving the vertex's
    // list alone (the vertex is going); with announce, after a change notice.
    void ForgetVertex(const CVertex* vertex, bool announce);

    int GetUseCount() const;
    CEdgeUse* FindUseInLoop(const CLoop* loop) const;
    // face: an entity of type 18.
    CEdgeUse* FindUseInFace(const CEntity* face) const;
    CLoop* GetLoopInFace(const CEntity* face) const;
    bool IsUsedByFace(const CEntity* face) const { return FindUseInFace(face) != nullptr; }
    // New enumerators that the caller deletes.
    CEnumEdgeUse* NewEdgeUseEnumerator() const;
    CEnumLoop* NewLoopEnumerator() const;
    CEnumFace* NewFaceEnumerator() const;

    // The stored flags, unless options are given whose switch ("Hide Soft Edges", "Average
    // Normals") is off: then false.
    bool IsSoft(const IRenderingOptions* options = nullptr) const;
    bool IsSmooth(const IRenderingOptions* options = nullptr) const;
    void SetSoftAndSmooth(bool soft, bool smooth);

    // Sun shadows. Out of volume mode an edge draws its line for the ground-shadow projection;
    // in volume mode it stores its silhouette count for the faces beside it, or, being free of
    // shadow faces, draws its own thin volume.
    void DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder) override;
    void DrawShadowLine(IModelView* view, CShadowVolumeBuilder* builder);
    // The volume mode's two steps apart, so that a component's edges may count side by side:
    // the count reads only the geometry and the faces' stored shadow classes, and says whether
    // the edge, free of shadow faces, goes on to draw its own volume (in the entities' order).
    bool CountSilhouette(const CShadowVolumeBuilder& builder);
    void DrawOwnShadowVolume(IModelView* view, CShadowVolumeBuilder* builder);
    // A free edge's own volume, about the side plane, for volumes drawn once with per-side
    // stencil operations.
    void AddShadowVolume(IModelView* view, CShadowVolumeBuilder* builder);
    // A free edge's own volume, for volumes the view draws twice with face culling.
    void AddShadowVolumeDirect(IModelView* view, CShadowVolumeBuilder* builder);
    bool CastsShadow(IModelView* view, CShadowVolumeBuilder* builder);
    // False when the active section planes leave nothing of the segment.
    bool ClipToSectionPlanes(IModelView* view, CPoint3d& start, CPoint3d& end);

    // Every edge of the curve reachable from this one leaves the curve, which goes with its
    // last edge.
    void DetachFromCurve();
    // Takes over a duplicate edge between the same two vertices: its referrers, its visibility,
    // its place on this edge's curve and all its uses. The other edge is left without uses. A
    // face whose loops now run along this edge twice is split or has its loops joined there.
    void Absorb(CEdge* other, CEntity* component);

    // Editing (EdgeEditing.cpp). The component (type 2 or 4) gets the entities made and erases
    // those that go; without one they are left to the caller or erased by themselves.
    // The edge ends at a vertex on it and a new edge (returned, for the caller to add) runs on
    // to the old end, with this edge's uses, curve and display properties; null when the
    // vertex is an end or off the segment.
    CEdge* SplitAt(CVertex* vertex);
    // The same for a vertex that other edges may already join to the ends: those are taken
    // over by the two pieces. The new piece is added to this edge's component.
    CEdge* SplitAtAndMerge(CVertex* vertex);
    // Takes in the edge that continues this one through the vertex (their common vertex when
    // null), which must have no other edge; false, with nothing changed, otherwise or across
    // curves that are not arcs of one circle.
    bool MergeWith(CEdge* other, CVertex* vertex, CEntity* component, bool dissolve);
    // Erases the edge; two coplanar faces across it become one, a face split by it splits, and
    // the other faces along it go. A face on a hidden layer keeps the edge, which moves to
    // that layer (false). With dissolveVertices, a vertex left between two collinear edges
    // joins them.
    bool EraseWithHealing(CEntity* component, bool requireConsistentFaces, bool dissolveVertices);
    // Two faces that can become one when the edge goes (one face twice when the edge is a
    // bridge inside one of its loops).
    bool FindHealableFacePair(CFace*& first, CFace*& second, bool requireConsistentFaces);
    // The other edge's material (layer) when this edge has none (the default layer) or is the
    // shorter one.
    void InheritMaterial(CEdge* other);
    void InheritLayer(CEdge* other);
    CLoop* FindInnerLoop() const;
    void RemoveInnerLoops();
    // The end at `from` moves to `to`; `from` loses the edge and stays, even without edges.
    void ReplaceVertex(CVertex* from, CVertex* to, bool mergeArcs);
    // Erasing an edge from its component mends the faces around it.
    bool EraseFrom(CEntity* component) override;

private:
    friend class CEdgeUse;

    // The view's options as edge display options, from the open OptionsScope when it is the view's.
    static const IEdgeDisplayOptions* DisplayOptionsOf(IModelView* view);

    void ReadRecord(CArchive& ar);
    void WriteRecord(CArchive& ar) const;
    void SetVertex(CSlabRef<CVertex>& end, CVertex* vertex, bool splitCurve);
    void LeaveVertex(CSlabRef<CVertex>& end);
    void LeaveCurveQuietly();
    void RepairLoopsAfterAbsorb(CEntity* component);
    int CheckOwnValidity(int level, CCheckedObjectMap* map);
    int CheckVertices(int level, CCheckedObjectMap* map);
    int CheckDuplicates(int level, int result);
    int CheckUses(int level, CCheckedObjectMap* map, int result);

    // Few edges lie on a curve: the curve is kept in a process-wide table by edge, and two of the
    // entity's class bits (bit 0 is the drawing element's) say whether there is one and the
    // cached direction: 0 no curve, 1 along it, 2 against it, 3 on a curve, direction not known.
    static constexpr uint32_t kCurveStateBits = kClassBit1 | kClassBit2;
    static constexpr uint32_t kCurveOfUnknownDirection = 3;
    uint32_t GetCurveState() const { return (GetClassBits() & kCurveStateBits) >> 1; }
    void SetCurveState(uint32_t state) { SetClassBits(state << 1, kCurveStateBits); }
    bool HasCurve() const { return GetCurveState() != 0; }
    // Without a curve the direction stays unknown.
    void StoreCurveDirection(int direction)
    {
        if (HasCurve())
            SetCurveState(direction == kDirectionUnknown ? kCurveOfUnknownDirection : static_cast<uint32_t>(direction));
    }
    // The curve (or none) in the table, its direction not known yet.
    void StoreCurve(CCurve* curve);

    // 32-bit links: a model has millions of edges. The silhouette count and the curve state live
    // in the words of the classes above, the curve itself in the table.
    CSlabRef<CVertex> m_start;
    CSlabRef<CVertex> m_end;
    CSlabRef<CEdgeUse> m_firstUse;
};
static_assert(IsEntityClassOf<CEdge, CDrawingElement>);

// Whether one plane fits the vertices of both faces' outer loops.
bool FitsCommonPlane(const CFace* first, const CFace* second);
