#include "topology/FaceTriangulation.h"

#include <algorithm>
#include <array>
#include <memory>

#include "database/BackReferenceIndex.h"
#include "database/CurrentModel.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "geometry/PolygonMesh.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceTesselator.h"
#include "topology/Loop.h"
#include "topology/Octree.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygonMesh;

namespace {

// What a referrer of a face hears when the face is about to give way to the faces of the list.
constexpr int kEventFaceReplaced = 6;

struct EdgeFlags {
    bool soft = false;
    bool smooth = false;
};

// New edges look like the face's own: soft when any of its edges is, smooth when any is or
// when the face draws with averaged normals.
EdgeFlags FlagsOfFace(const CFace& face)
{
    EdgeFlags flags;
    flags.smooth = face.HasAveragedNormals();
    for (int i = 0; i < face.GetLoopCount(); ++i) {
        const CLoop* loop = face.GetLoop(i);
        if (!loop)
            continue;
        for (const CEdgeUse* use : loop->GetEdgeUses()) {
            const CEdge* edge = use->GetEdge();
            if (!edge)
                continue;
            flags.soft = flags.soft || edge->IsSoft();
            flags.smooth = flags.smooth || edge->IsSmooth();
        }
    }
    return flags;
}

std::vector<CVertex*> StartVertices(const CLoop& loop)
{
    std::vector<CVertex*> vertices;
    for (const CEdgeUse* use : loop.GetEdgeUses())
        vertices.push_back(use->GetStartVertex());
    return vertices;
}

// The existing edge between a and b lies on a curve (with clearFlagOnly, one whose flag is clear).
bool OnCurve(const CVertex* a, const CVertex* b, bool clearFlagOnly)
{
    const CEdge* edge = a && b ? a->FindEdgeTo(b) : nullptr;
    const CCurve* curve = edge ? edge->GetCurve() : nullptr;
    return curve && (!clearFlagOnly || !curve->GetFlag());
}

// Convexity without leaving a trace on the loop's own flag.
bool IsConvexAllowingStraight(CLoop& loop, const CPlane3d& plane)
{
    const bool stored = loop.IsConvex();
    const bool convex = loop.UpdateConvexity(plane.GetNormal(), true);
    loop.SetConvex(stored);
    return convex;
}

// Takes back what a failed attempt made before any of it joined the component.
void Discard(std::vector<CFace*>& faces, size_t firstFace, std::vector<CEdge*>& edges, size_t firstEdge)
{
    for (size_t i = firstFace; i < faces.size(); ++i)
        faces[i]->Erase();
    faces.resize(firstFace);
    for (size_t i = edges.size(); i-- > firstEdge;)
        edges[i]->Erase();
    edges.resize(firstEdge);
}

// A ring read from a damaged file may name no vertex somewhere.
bool HasMissingVertex(const std::vector<CVertex*>& vertices)
{
    return std::any_of(vertices.begin(), vertices.end(), [](const CVertex* v) { return !v; });
}

} // namespace

CEdge* FindOrCreateEdge(bool& created, bool soft, bool smooth, std::vector<CEdge*>& newEdges, CVertex* a,
                        CVertex* b)
{
    created = false;
    if (!a || !b || a == b)
        return nullptr;
    if (CEdge* edge = a->FindEdgeTo(b))
        return edge;
    auto* edge = new CEdge(a, b, false);
    edge->SetSoftAndSmooth(soft, smooth);
    newEdges.push_back(edge);
    created = true;
    return edge;
}

bool MakeTriangleFace(std::vector<CEdge*>& newEdges, CVertex* a, CVertex* b, CVertex* c, bool soft, bool smooth,
                      std::vector<CFace*>& newFaces, const CPlane3d& plane)
{
    bool created = false;
    std::array<CEdge*, 3> edges{FindOrCreateEdge(created, soft, smooth, newEdges, a, b),
                                FindOrCreateEdge(created, soft, smooth, newEdges, b, c),
                                FindOrCreateEdge(created, soft, smooth, newEdges, c, a)};
    if (!edges[0] || !edges[1] || !edges[2])
        return false;
    newFaces.push_back(new CFace(3, edges.data(), plane));
    return true;
}

void AdoptNewGeometry(const std::vector<CFace*>& newFaces, IComponent* component, CFace* replaced,
                      const std::vector<CEdge*>& newEdges)
{
    for (CFace* face : newFaces) {
        face->CopyDisplayProperties(*replaced);
        component->AddEntity(face);
    }
    for (CEdge* edge : newEdges) {
        const bool soft = edge->IsSoft();
        const bool smooth = edge->IsSmooth();
        edge->CopyDisplayProperties(*replaced);
        edge->SetSoftAndSmooth(soft, smooth);
        edge->SetHidden(true);
        edge->SetMaterial(nullptr);
        component->AddEntity(edge);
    }
}

bool CFace::Triangulate(IComponent* component, CVertex* splitVertex, std::vector<CFace*>& newFaces,
                        std::vector<CEdge*>& newEdges, bool full)
{
    if (!component || GetLoopCount() == 0 || GetEdgeUseCount() <= 3)
        return false;
    for (int i = 0; i < GetLoopCount(); ++i) {
        if (!GetLoop(i))
            return false;
    }
    const EdgeFlags faceFlags = FlagsOfFace(*this);
    const size_t firstFace = newFaces.size();
    const size_t firstEdge = newEdges.size();
    auto replace = [&](bool assignOpenings) {
        const std::vector<CFace*> made(newFaces.begin() + static_cast<std::ptrdiff_t>(firstFace), newFaces.end());
        const std::vector<CEdge*> madeEdges(newEdges.begin() + static_cast<std::ptrdiff_t>(firstEdge),
                                            newEdges.end());
        AdoptNewGeometry(made, component, this, madeEdges);
        if (assignOpenings)
            AssignOpenings(made, this);
        component->RemoveEntity(this);
        Erase();
        return true;
    };

    // A ring between a convex outer loop and a convex hole of as many corners, whose corners
    // pair up nearest to nearest in one rotation: two triangles per side.
    if (full && GetLoopCount() == 2) {
        CLoop& outer = *GetLoop(0);
        CLoop& hole = *GetLoop(1);
        const std::vector<CVertex*> o = StartVertices(outer);
        std::vector<CVertex*> h = StartVertices(hole);
        std::reverse(h.begin(), h.end());
        const size_t n = o.size();
        if (n >= 3 && n == h.size() && !HasMissingVertex(o) && !HasMissingVertex(h) &&
            IsConvexAllowingStraight(outer, m_plane) && IsConvexAllowingStraight(hole, m_plane)) {
            std::vector<size_t> nearest(n);
            for (size_t i = 0; i < n; ++i) {
                double best = 0.0;
                for (size_t j = 0; j < n; ++j) {
                    const double d = o[i]->GetPosition().DistanceSquaredTo(h[j]->GetPosition());
                    if (j == 0 || d < best) {
                        best = d;
                        nearest[i] = j;
                    }
                }
            }
            bool rotation = true;
            for (size_t i = 0; i < n && rotation; ++i)
                rotation = nearest[i] == (nearest[0] + i) % n;
            if (rotation) {
                bool made = true;
                for (size_t i = 0; i < n && made; ++i) {
                    const size_t j = (nearest[0] + i) % n;
                    const size_t k = (nearest[0] + i + 1) % n;
                    CVertex* next = o[(i + 1) % n];
                    EdgeFlags flags = faceFlags;
                    if (OnCurve(o[i], next, true) && OnCurve(h[j], h[k], true))
                        flags = {true, true};
                    made = MakeTriangleFace(newEdges, o[i], next, h[j], flags.soft, flags.smooth, newFaces, m_plane) &&
                           MakeTriangleFace(newEdges, h[k], h[j], next, flags.soft, flags.smooth, newFaces, m_plane);
                }
                if (made)
                    return replace(true);
                Discard(newFaces, firstFace, newEdges, firstEdge);
                return false;
            }
        }
    }

    // A convex face split from one vertex: a fan from the split vertex when it is a corner of
    // the face, two triangles from the nearest corner of a quadrilateral when it is not.
    if (splitVertex && full && GetLoopCount() == 1 && IsConvexAllowingStraight(*GetLoop(0), m_plane)) {
        std::vector<CVertex*> v = StartVertices(*GetLoop(0));
        const bool touches = splitVertex->TouchesFace(this);
        if (!HasMissingVertex(v) && (touches || v.size() == 4)) {
            size_t start = 0;
            if (touches) {
                start = static_cast<size_t>(std::find(v.begin(), v.end(), splitVertex) - v.begin());
            } else {
                for (size_t i = 1; i < v.size(); ++i) {
                    const CPoint3d& p = splitVertex->GetPosition();
                    if (v[i]->GetPosition().DistanceSquaredTo(p) < v[start]->GetPosition().DistanceSquaredTo(p))
                        start = i;
                }
            }
            if (start < v.size()) {
                std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(start), v.end());
                bool made = true;
                for (size_t k = 2; k < v.size() && made; ++k) {
                    EdgeFlags flags = faceFlags;
                    if (OnCurve(v[k - 1], v[k], touches))
                        flags = {true, true};
                    made = MakeTriangleFace(newEdges, v[0], v[k - 1], v[k], flags.soft, flags.smooth, newFaces,
                                            m_plane);
                }
                if (made)
                    return replace(true);
                Discard(newFaces, firstFace, newEdges, firstEdge);
                return false;
            }
        }
    }

    // Anything else: the tessellator's triangles, on the face's vertices where they fall on
    // them and on new vertices where the tessellator made points.
    auto octree = std::make_unique<COctree>();
    for (int i = 0; i < GetLoopCount(); ++i) {
        for (CVertex* vertex : StartVertices(*GetLoop(i))) {
            if (vertex)
                octree->FindOrInsertVertex(vertex);
        }
    }
    CPolygonMesh mesh;
    {
        CFaceToMesh tesselator(this, mesh);
        tesselator.Tessellate(nullptr, !full, false);
    }
    if (mesh.GetPolygonCount() <= 1)
        return false;
    for (int polygon = 1; polygon <= mesh.GetPolygonCount(); ++polygon) {
        const int w = mesh.GetPolygonVertexCount(polygon);
        std::vector<CVertex*> corners;
        for (int corner = 1; corner <= w; ++corner)
            corners.push_back(octree->FindOrCreateVertex(mesh.GetPolygonPoint(polygon, corner)));
        // Side s runs from corner s to corner s + 1.
        std::vector<EdgeFlags> sides(static_cast<size_t>(w), faceFlags);
        if (w == 3) {
            for (size_t s = 0; s < 3; ++s) {
                if (OnCurve(corners[s], corners[(s + 1) % 3], false)) {
                    sides[(s + 1) % 3] = sides[(s + 2) % 3] = {true, true};
                    break;
                }
            }
        }
        std::vector<CEdge*> edges;
        for (int s = 0; s < w; ++s) {
            // From the last corner to the first, then around.
            const size_t side = static_cast<size_t>((s + w - 1) % w);
            bool created = false;
            CEdge* edge = FindOrCreateEdge(created, sides[side].soft, sides[side].smooth, newEdges, corners[side],
                                           corners[(side + 1) % static_cast<size_t>(w)]);
            if (edge)
                edges.push_back(edge);
        }
        if (edges.size() < 3)
            continue;
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), m_plane);
        face->FitPlaneToOuterLoop(nullptr, true);
        newFaces.push_back(face);
    }
    // The tree lets go of the points nobody used before any edge of this attempt can go.
    octree.reset();
    if (newFaces.size() == firstFace) {
        Discard(newFaces, firstFace, newEdges, firstEdge);
        return false;
    }
    if (IModelContext* model = GetCurrentModel()) {
        std::vector<CFace*> made(newFaces.begin() + static_cast<std::ptrdiff_t>(firstFace), newFaces.end());
        model->GetBackReferenceIndex().NotifyReferrers(this, kEventFaceReplaced, &made);
    }
    return replace(full);
}
