#pragma once
// Faces for drawing tests: a flat face with its vertices and edges, added to a component.

#include <vector>

#include "components/Component.h"
#include "geometry/Plane3d.h"
#include "geometry/Point3d.h"
#include "geometry/UnitVector3d.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Vertex.h"

// The face on the outline, its plane through the first three corners, so the loop runs
// counter-clockwise about its normal.
inline CFace* AddOutlineFace(CComponent& component, const std::vector<orbisk::geometry::CPoint3d>& outline)
{
    std::vector<CVertex*> vertices;
    for (const orbisk::geometry::CPoint3d& p : outline)
        vertices.push_back(new CVertex(p));
    std::vector<CEdge*> edges;
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto* edge = new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false);
        component.AddEntity(edge);
        edges.push_back(edge);
    }
    auto* face = new CFace(static_cast<int>(edges.size()), edges.data(),
                           orbisk::geometry::CPlane3d(outline[0], outline[1], outline[2]));
    component.AddEntity(face);
    return face;
}

// A square at z = 0 centred on (x, y), facing up.
inline CFace* AddSquareFace(CComponent& component, double x, double y, double half)
{
    return AddOutlineFace(
        component,
        {{x - half, y - half, 0}, {x + half, y - half, 0}, {x + half, y + half, 0}, {x - half, y + half, 0}});
}

// The six faces of the axis-aligned box between the corners, each facing out.
inline void AddBoxFaces(CComponent& component, const orbisk::geometry::CPoint3d& low,
                        const orbisk::geometry::CPoint3d& high)
{
    const double x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    AddOutlineFace(component, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}});
    AddOutlineFace(component, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}});
    AddOutlineFace(component, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}});
    AddOutlineFace(component, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}});
    AddOutlineFace(component, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}});
    AddOutlineFace(component, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}});
}

// A grid of n x n unit cells, corner (i, j) at height(i, j), each cell cut along a diagonal into
// two triangles; the vertices and edges are shared, and every edge is soft and smooth or neither.
// The faces come in the order made, two a cell, row by row, each plane through its first corner
// so that its loop runs counter-clockwise about the normal.
template <class Height>
std::vector<CFace*> AddTriangleGrid(CComponent& component, int n, Height height, bool softAndSmooth)
{
    using orbisk::geometry::CPoint3d;
    std::vector<CVertex*> grid;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            grid.push_back(new CVertex(CPoint3d(i, j, height(i, j))));
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(j * (n + 1) + i)]; };
    auto addEdge = [&](CVertex* a, CVertex* b) {
        auto* edge = new CEdge(a, b, false);
        edge->SetSoftAndSmooth(softAndSmooth, softAndSmooth);
        component.AddEntity(edge);
        return edge;
    };
    auto addFace = [&](std::vector<CEdge*> edges, CVertex* a, CVertex* b, CVertex* c) {
        const CPoint3d& p0 = a->GetPosition();
        const orbisk::geometry::CUnitVector3d normal((b->GetPosition() - p0).Cross(c->GetPosition() - p0));
        auto* face =
            new CFace(static_cast<int>(edges.size()), edges.data(), orbisk::geometry::CPlane3d(p0, normal));
        component.AddEntity(face);
        return face;
    };
    std::vector<CEdge*> across(static_cast<size_t>(n * (n + 1)));
    std::vector<CEdge*> along(static_cast<size_t>(n * (n + 1)));
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i < n; ++i) {
            across[static_cast<size_t>(j * n + i)] = addEdge(at(i, j), at(i + 1, j));
            along[static_cast<size_t>(j * n + i)] = addEdge(at(j, i), at(j, i + 1));
        }
    }
    std::vector<CFace*> faces;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            CEdge* diagonal = addEdge(at(i + 1, j), at(i, j + 1));
            CEdge* bottom = across[static_cast<size_t>(j * n + i)];
            CEdge* top = across[static_cast<size_t>((j + 1) * n + i)];
            CEdge* left = along[static_cast<size_t>(i * n + j)];
            CEdge* right = along[static_cast<size_t>((i + 1) * n + j)];
            faces.push_back(addFace({bottom, diagonal, left}, at(i, j), at(i + 1, j), at(i, j + 1)));
            faces.push_back(addFace({right, top, diagonal}, at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    }
    return faces;
}
