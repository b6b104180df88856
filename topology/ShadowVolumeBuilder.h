#pragma once
// CShadowVolumeBuilder: the parameter record of one sun-shadow pass, handed down the model's
// drawing walk through every element's DrawShadowVolume: the light, the plane volumes end on,
// the eye, and the pass's flags. With it, the geometry the elements and the view draw the
// shadows with: the side plane of a volume, the swept side quads (CShadowQuad), the thin prisms
// of free edges, the planar shadow matrix, clipping to the ground, the stencil operations and
// reference values, and a snapshot of the stencil buffer for looking at the counts.
//
// Not here: the passes themselves (ambient, volumes, lit), the ground-shadow pass and the
// display lists the volumes are kept in; the view runs those.
//
// Directions: the light direction is the way sunlight travels (the sun direction reversed).
// Everything but the two world fields is in the coordinates of the element being drawn.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Plane3d.h"
#include "geometry/Point3d.h"
#include "geometry/Ray3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "geometry/Vector3d.h"

class CAverageNormalCache;
class CEntity;
class CFace;
class CShadowInfo;
class IModelView;

// The process-wide switches of the debug render menu; nothing stores them.
struct CShadowSwitches {
    // Values of carmackReverse.
    enum CarmackReverse : int32_t { kNever = 0, kAlways = 1, kWhenInside = 2 };

    int32_t carmackReverse = kNever;
    bool singlePassVolumes = true;
    bool eliminateNonProfileEdges = true;
    bool transparentCanCast = true;
    bool optimizeComponents = true;
    bool drawGeometry = true;
    bool useClipPlanes = true;
    bool usePolygonOffset = true;
    bool fixFaceMeShadows = true;
    bool fixSmoothEdgePopping = false;
    bool drawVolumeOutlines = false;
    bool drawVolumesSelectedFaces = false;
    bool volumeCulling = false;
    // One-shot: the next stencil shadow frame saves the stencil buffer and clears it.
    bool doStencilSnapshot = false;
    // Numbers the snapshot files, from 0.
    uint32_t snapshotCounter = 0;
};

CShadowSwitches& GetShadowSwitches();

// One side of a volume: a quad, or a triangle where an end point already lies on the plane.
class CShadowQuad {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;

    // Ignored when four are held or when the point repeats the last one.
    void AddPoint(const CPoint3d& point);
    // Three points as a triangle, four as a quad, fewer nothing; reversed sends them last to
    // first.
    void Draw(IModelView* view) const;

    int32_t GetCount() const { return count; }
    const CPoint3d& GetPoint(int i) const { return points[i]; }
    bool IsReversed() const { return reversed != 0; }
    void SetReversed(bool on) { reversed = on ? 1 : 0; }

private:
    CPoint3d points[4];
    int32_t count = 0;
    uint8_t reversed = 0;
};

class CShadowVolumeBuilder {
public:
    using CPlane3d = orbisk::geometry::CPlane3d;
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CRay3d = orbisk::geometry::CRay3d;
    using CTransform3d = orbisk::geometry::CTransform3d;
    using CUnitVector3d = orbisk::geometry::CUnitVector3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using Segment = std::pair<CPoint3d, CPoint3d>;

    // The defaults; copies "Eliminate Non-Profile Edges", "Transparent Can Cast" and the
    // current section clip-plane suppression.
    CShadowVolumeBuilder();

    // A pass of shadows on faces. stencilAvailable: the view's context has a stencil buffer;
    // xRay: the view's transparency mode is X-ray; eyeAboveGround: the camera is above the
    // ground.
    void Begin(IModelView* view, CShadowInfo* shadows, bool stencilAvailable, bool xRay, bool eyeAboveGround);
    // The ground-shadow pass: no volumes, default planes.
    void BeginGroundShadows(IModelView* view, CShadowInfo* shadows, bool xRay);
    // Puts the section clip-plane suppression back; after every pass that began.
    void End();
    // From the eye towards the sun.
    CRay3d MakeEyeSunRay() const;
    // The elements belong to a closed solid whose silhouette is swept once, and "Optimize
    // Components" lets them take that path.
    bool IsClosedSolidOptimized() const;
    // Into the coordinates t maps to: light (renormalised), both planes, the eye ray.
    void Transform(const CTransform3d& t);

    // glStencilOp for the volume faces drawn next, by depth-fail mode and facing.
    void SetStencilOp(bool frontFacing) const;
    static int GetStencilMidValue(int bits) { return (1 << (bits - 1)) - 1; }
    static int GetStencilMask(int bits) { return (1 << bits) - 1; }

    // The plane through a and b that contains the light direction, turned so that the eye lies
    // on its negative side; viewDirection is the direction the eye sees the edge in. False for
    // an edge parallel to the light, an eye in the plane, or (parallel projection) a view
    // parallel to the light. For every eye (forEveryEye) the plane keeps the normal
    // light x (b - a), no eye is asked and viewDirection is left as it was.
    static bool ComputeShadowSidePlane(const CPoint3d& a, const CPoint3d& b, const CShadowVolumeBuilder& builder,
                                       CPlane3d& plane, CVector3d& viewDirection);
    // a, a', b', b with a' and b' swept along direction onto the plane; false (quad unchanged)
    // when a ray misses the plane.
    static bool MakeShadowQuad(const CPoint3d& a, const CPoint3d& b, const CUnitVector3d& direction,
                               const CPlane3d& plane, CShadowQuad& quad);
    // The open thin volume of a free edge, halfWidth either side of it, through the view's
    // primitives. Polygon offset is off while it draws.
    static void ExtrudeSilhouetteEdge(IModelView* view, CPoint3d a, CPoint3d b, const CVector3d& viewDirection,
                                      const CUnitVector3d& lightDirection, const CPlane3d& plane, double halfWidth);
    // The thin volume of a free edge as the single pass counts it: front faces culled into one
    // count, back faces into the other.
    static void DrawFreeEdgeVolume(IModelView* view, const CPoint3d& a, const CPoint3d& b,
                                   const CVector3d& viewDirection, const CUnitVector3d& lightDirection,
                                   const CPlane3d& plane, double halfWidth);
    // The closed thin prism of a free edge, straight to GL.
    static void ExtrudeEdgePrism(const CPoint3d& a, const CPoint3d& b, const CUnitVector3d& lightDirection,
                                 const CPlane3d& plane, double halfWidth);
    // Column-major: moves a point along light onto the plane (light is a direction unless
    // isPoint).
    static void MakePlanarShadowMatrix(const CPlane3d& plane, const CVector3d& light, bool isPoint,
                                       double matrix[16]);
    // Keeps the part of a-b at least 0.001 above the plane; false when nothing is.
    static bool ClipSegmentAbovePlane(CPoint3d& a, CPoint3d& b, const CPlane3d& plane);
    // The stored free-edge segments as prisms one pixel wide (model coordinates).
    static void DrawEdgeSegmentVolumes(IModelView* view, const std::vector<Segment>& segments,
                                       const CUnitVector3d& lightDirection, const CPlane3d& plane);

    // The light terminator of smooth surfaces. A volume follows the flat faces, so on a surface
    // drawn with averaged normals its edge jumps from face to face while the shading turns
    // smoothly: the faces at a silhouette edge whose smooth normals disagree with their own are
    // marked with a terminator class (face flag bits 14 and 15), and their volumes then follow
    // the terminator, the line across the face where the smooth normals turn from the light.
    // Classes: 1 and 2, a face turned from the light whose smooth normals still catch it (1
    // inside a closed solid, whose silhouette is swept once; 2 elsewhere, where the volumes of
    // both faces at the edge hold it); 3, a lit face whose smooth normals already turn away.
    enum TerminatorClass : int { kNoTerminator = 0, kTerminatorInSolid = 1, kTerminatorTurnedAway = 2,
                                 kTerminatorLit = 3 };
    // What ComputeTerminatorSegment finds: the terminator crosses the face; every vertex normal
    // faces against the direction (all lit when it is the light); every one faces along it; or
    // neither.
    enum TerminatorResult : int { kTerminatorCrosses = 0, kAllNormalsAgainst = 1, kAllNormalsAlong = -1,
                                  kTerminatorUnclear = -2 };
    // Marks the face by its first smooth silhouette edge of count 2 (the count of a profile
    // edge both of whose faces lie beyond its side plane), and spreads the class over coplanar
    // faces joined to it by smooth non-profile edges. classOne: the face belongs to a closed
    // solid swept once. Faces already marked, hidden, or not drawn smooth are left alone.
    static void ClassifyTerminatorFace(CFace* face, const CVector3d& lightDirection, IModelView* view,
                                       const CAverageNormalCache* cache, bool classOne);
    static void PropagateTerminatorClass(CFace* face, int terminatorClass);
    // The terminator of the face for direction, on the side of the face the viewer sees.
    static int ComputeFaceTerminator(CFace* face, const CVector3d& direction, IModelView* view,
                                     const CAverageNormalCache* cache, CPoint3d& start, CPoint3d& end,
                                     CVector3d& dir);
    // Where the outer loop's vertex normals (turned to the plane's side) cross from facing
    // against direction to facing along it: with exactly two crossings, the segment between
    // them and dir, across it in the plane, pointing to where the normals face along
    // direction.
    static int ComputeTerminatorSegment(const CFace* face, const CPlane3d& orientedPlane, const CVector3d& direction,
                                        const CAverageNormalCache* cache, CPoint3d& start, CPoint3d& end,
                                        CVector3d& dir);

    // The colour a stencil value is shown in by the snapshot: reference 0 shows the value in
    // one channel by value mod 3; otherwise the reference is green, above it red and below it
    // blue, fading with the distance.
    static void GetStencilSnapshotColor(int value, int reference, uint8_t rgb[3]);
    // The back buffer's stencil values as a 24-bit image file; failures are ignored.
    static void SaveStencilSnapshot(const std::wstring& path, int reference);

    // The fields, in the record's order.
    CShadowInfo* shadowSettings = nullptr;
    CUnitVector3d lightDirection = CUnitVector3d::ZAxis();
    CPlane3d groundPlane{0.0, 0.0, 1.0, 0.0};
    CPlane3d extrusionPlane{0.0, 0.0, 1.0, 0.0};
    CRay3d eyeRay;
    CPlane3d worldExtrusionPlane{0.0, 0.0, 1.0, 0.0};
    CVector3d worldLightDirection{0.0, 0.0, 1.0};
    double nearDistance = 0.0;
    bool perspective = true;
    bool groundShadowsWanted = false;
    bool volumeMode = false;
    bool edgesCast = false;
    bool componentOptimisation = false;
    bool eliminateNonProfileEdges = true;
    bool countEyeVolumes = false;
    int32_t eyeVolumeCount = 0;
    bool depthFail = false;
    bool transparentCanCast = true;
    bool drawVolumeOutlines = false;
    bool savedClipSuppression = false;
    bool compiling = false;
    bool insideFaceCamera = false;
    // Set while the single pass's volumes are compiled once for every eye: the sides are wound
    // so that GL's facing picks their stencil operation (the view counts front faces up and back
    // faces down), and free edges add their segments, in model coordinates, to
    // freeEdgeSegments instead of drawing.
    bool forEveryEye = false;
    std::vector<Segment>* freeEdgeSegments = nullptr;
    // The component being walked when neither it nor a component above it holds a
    // relationship: no component is glued to its faces, which need not ask for their openings.
    const CEntity* unglued = nullptr;

private:
    void FillFromView(IModelView* view);
};
