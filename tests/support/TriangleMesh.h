#pragma once
// Triangles as a plain mesh holds them (float positions, corner indices from 0), beside a model
// file that draws the same triangles, and the mesh as a binary PLY file, for comparing the
// program with other readers and viewers on the same geometry.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/Point3d.h"
#include "tests/support/ArchiveBytes.h"

struct TriangleMesh {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
};

// Little-endian binary PLY: vertices with x, y, z, faces as lists of three indices.
Bytes PlyFile(const TriangleMesh& mesh);

// The plane a x + b y + c z + d = 0 through three corners, (a, b, c) the unit normal, facing
// the side from which the corners run counter-clockwise.
std::array<double, 4> PlaneThrough(const orbisk::geometry::CPoint3d& a, const orbisk::geometry::CPoint3d& b,
                                   const orbisk::geometry::CPoint3d& c);
