// The light terminator of smooth surfaces: which faces at a silhouette edge shade differently
// from how their volumes shadow them, and the line across such a face where its smooth normals
// turn from the light.

#include <cmath>
#include <vector>

#include "database/IModelView.h"
#include "geometry/UnitVector3d.h"
#include "topology/AverageNormalCache.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/ShadowVolumeBuilder.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// The other face at the use's edge, or null at an edge of one face.
CFace* FaceAcross(const CEdgeUse& use)
{
    // An edge used by a single face can link a use to itself as its partner; that case counts as
    // no face across, the same as a missing partner.
    const CEdgeUse* partner = use.GetPartner();
    return partner && partner != &use ? FaceOfUse(partner) : nullptr;
}

bool ParallelNormals(const CFace& a, const CFace& b)
{
    return CUnitVector3d(a.GetPlane().GetNormal()).IsParallelTo(CUnitVector3d(b.GetPlane().GetNormal()));
}

// The cached normal at the use's start, turned to the side of the normal given.
CVector3d NormalTowards(const CAverageNormalCache& cache, const CEdgeUse& use, const CVector3d& side)
{
    // Example: a cached normal (0, 0, -1) with side (0, 0, 1) gives a negative dot, so (0, 0, 1)
    // is returned. A normal exactly perpendicular to side is kept as it is.
    const CVector3d n = cache.GetUseNormal(use);
    return n.Dot(side) < 0.0 ? -n : n;
}

}  // namespace

void CShadowVolumeBuilder::ClassifyTerminatorFace(CFace* face, const CVector3d& light, IModelView* view,
                                                  const CAverageNormalCache* cache, bool classOne)
{
    // A face that already has a class keeps it, so the first call to reach a face decides. With a
    // null view the visibility test is skipped.
    if (!face || !cache || face->GetTerminatorClass() != kNoTerminator || !face->HasAveragedNormals() ||
        (view && !face->IsVisible(view)))
        return;
    const CLoop* loop = face->GetOuterLoop();
    if (!loop)
        return;
    const CVector3d n = face->GetPlane().GetNormal();
    bool coplanarNeighbour = false;
    bool silhouetteSeen = false;
    int found = kNoTerminator;
    CEdgeUse* use = loop->GetFirstEdgeUse();
    const int count = loop->GetEdgeUseCount();
    for (int i = 0; i < count && use; ++i, use = use->GetNext()) {
        const CEdge* edge = use->GetEdge();
        if (!edge || !edge->IsSmooth())
            continue;
        // The coplanar test runs before the silhouette test below, so the walk keeps looking for a
        // coplanar smooth neighbour after the silhouette edge has been handled.
        if (!coplanarNeighbour) {
            const CFace* across = FaceAcross(*use);
            coplanarNeighbour = across && across != face && ParallelNormals(*face, *across);
        }
        // Only the first smooth edge with silhouette count 2 is judged. If its normals agree with
        // the face, no later edge is tried and the face stays unclassed.
        if (silhouetteSeen || edge->GetSilhouetteCount() != 2)
            continue;
        silhouetteSeen = true;
        // d follows the edge in the use's direction, so n x d below points into this face rather
        // than into its neighbour.
        CVector3d d = edge->GetEnd()->GetPosition() - edge->GetStart()->GetPosition();
        if (use->IsReversed())
            d = -d;
        // Into the face from the edge.
        const CUnitVector3d s(n.Cross(CUnitVector3d(d)));
        // q is the smooth normal at the use's start and p the one at the next use's start, so
        // these are the edge's two ends. Both are turned to the face's side.
        const CVector3d q = NormalTowards(*cache, *use, n);
        const CVector3d p = NormalTowards(*cache, *use->GetNext(), n);
        const double t = light.Dot(n);
        const double u = light.Dot(q);
        const double r = light.Dot(p);
        // A match needs the flat normal and at least one end normal strictly on opposite sides of
        // the light, so a zero dot never matches. Example: light (0.6, 0, 0.8) and n (0, 0, 1)
        // give t = 0.8, and q (-0.9, 0, 0.44) gives u = -0.188, so the edge matches.
        if ((t > 0.0 && (u < 0.0 || r < 0.0)) || (t < 0.0 && (u > 0.0 || r > 0.0))) {
            // The class follows whether the light runs from the edge into the face; classOne only
            // splits that case into 1 and 2.
            if (light.Dot(s) > 0.0)
                found = classOne ? kTerminatorInSolid : kTerminatorTurnedAway;
            else
                found = kTerminatorLit;
            face->SetTerminatorClass(found);
        }
    }
    // Spreading needs both a class found and a coplanar smooth neighbour seen somewhere on the
    // outer loop.
    if (coplanarNeighbour && found != kNoTerminator)
        PropagateTerminatorClass(face, found);
}

void CShadowVolumeBuilder::PropagateTerminatorClass(CFace* face, int terminatorClass)
{
    // A flat stretch of a smooth surface split into many faces would nest a call per face.
    std::vector<CFace*> pending{face};
    while (!pending.empty()) {
        CFace* current = pending.back();
        pending.pop_back();
        for (int l = 0; l < current->GetLoopCount(); ++l) {
            const CLoop* loop = current->GetLoop(l);
            CEdgeUse* use = loop ? loop->GetFirstEdgeUse() : nullptr;
            const int count = loop ? loop->GetEdgeUseCount() : 0;
            for (int i = 0; i < count && use; ++i, use = use->GetNext()) {
                const CEdge* edge = use->GetEdge();
                if (!edge || !edge->IsSmooth() || edge->GetSilhouetteCount() != 0)
                    continue;
                CFace* across = FaceAcross(*use);
                // A face is marked before it is pushed, and marked faces are skipped, so each face
                // enters the stack at most once and the walk ends even where faces form a cycle.
                if (!across || across == current || across->GetTerminatorClass() != kNoTerminator ||
                    !ParallelNormals(*current, *across))
                    continue;
                across->SetTerminatorClass(terminatorClass);
                pending.push_back(across);
            }
        }
    }
}

int CShadowVolumeBuilder::ComputeFaceTerminator(CFace* face, const CVector3d& direction, IModelView* view,
                                                const CAverageNormalCache* cache, CPoint3d& start, CPoint3d& end,
                                                CVector3d& dir)
{
    if (!face)
        return kTerminatorUnclear;
    CPlane3d plane = face->GetPlane();
    // Reversing turns the plane normal to the side the viewer sees. With a null view the face's
    // own plane is used.
    if (view && !face->IsFrontFacing(view))
        plane.Reverse();
    return ComputeTerminatorSegment(face, plane, direction, cache, start, end, dir);
}

int CShadowVolumeBuilder::ComputeTerminatorSegment(const CFace* face, const CPlane3d& plane,
                                                   const CVector3d& direction, const CAverageNormalCache* cache,
                                                   CPoint3d& start, CPoint3d& end, CVector3d& dir)
{
    const CLoop* loop = face ? face->GetOuterLoop() : nullptr;
    if (!loop || !cache)
        return kTerminatorUnclear;
    const CVector3d normal = plane.GetNormal();
    CPoint3d crossings[2];
    int crossingCount = 0;
    // tally gains 1 for each vertex whose normal faces against direction and loses 1 otherwise,
    // zero included. It is counted before the perpendicular-edge skip, so every vertex of the loop
    // counts once.
    int tally = 0;
    int keptSign = 0;
    double keptAlong = -1.0;
    CVector3d keptEdge;
    CEdgeUse* use = loop->GetFirstEdgeUse();
    const int count = loop->GetEdgeUseCount();
    for (int i = 0; i < count && use; ++i, use = use->GetNext()) {
        const CVertex* from = use->GetStartVertex();
        const CVertex* to = use->GetEndVertex();
        if (!from || !to || !use->GetNext())
            return kTerminatorUnclear;
        double ds = NormalTowards(*cache, *use, normal).Dot(direction);
        double de = NormalTowards(*cache, *use->GetNext(), normal).Dot(direction);
        tally += ds < 0.0 ? 1 : -1;
        CPoint3d a = from->GetPosition();
        CPoint3d b = to->GetPosition();
        CVector3d v = b - a;
        const double along = v.Dot(direction);
        if (along == 0.0)
            continue;
        // Each edge is turned to run along direction, its end values swapped with it, so sign
        // always reads the change in the same sense.
        if (along < 0.0) {
            std::swap(a, b);
            std::swap(ds, de);
            v = -v;
        }
        int sign = 0;
        // sign 1 means the normal turns from facing against direction to facing along it as the
        // edge runs along direction; -1 means the reverse. A change that starts or ends at zero is
        // no crossing.
        if (ds < 0.0 && de > 0.0)
            sign = 1;
        else if (ds > 0.0 && de < 0.0)
            sign = -1;
        else
            continue;
        // Example: ds = -0.2 and de = 0.6 put the crossing a quarter of the way from a to b.
        // Crossings past the second are counted but not stored, and then no segment is returned.
        if (crossingCount < 2)
            crossings[crossingCount] = a + (b - a) * (ds / (ds - de));
        ++crossingCount;
        // The edge with the longest extent along direction, together with its sign, decides below
        // which way dir points.
        if (std::abs(along) > keptAlong) {
            keptAlong = std::abs(along);
            keptSign = sign;
            keptEdge = v;
        }
    }
    if (crossingCount == 2) {
        start = crossings[0];
        end = crossings[1];
        // dir lies in the plane across the segment. It is flipped to run with the kept edge when
        // its sign is 1 and against it when its sign is -1, so it points to where the normals face
        // along direction.
        dir = CUnitVector3d(normal.Cross(end - start));
        if ((keptSign > 0 && dir.Dot(keptEdge) < 0.0) || (keptSign < 0 && dir.Dot(keptEdge) > 0.0))
            dir = -dir;
        return kTerminatorCrosses;
    }
    if (tally == count)
        return kAllNormalsAgainst;
    if (tally == -count)
        return kAllNormalsAlong;
    return kTerminatorUnclear;
}
