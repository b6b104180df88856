/*
 * Writes a triangle mesh as a binary PLY file and computes the plane through three points; the two
 * functions share no state. PlyFile sizes one buffer for the whole file up front, then copies the
 * text header, the vertex floats and the faces into it in that order.
 */
#include "tests/support/TriangleMesh.h"

#include <cmath>
#include <cstring>
#include <string>

Bytes PlyFile(const TriangleMesh& mesh)
{
    const std::string header =
        "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(mesh.vertices.size()) +
        "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
        std::to_string(mesh.triangles.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    // Each face is a count byte of 3 followed by three 32-bit indices, 13 bytes, so two triangles
    // take 26 bytes.
    constexpr size_t kFaceBytes = 1 + sizeof(std::array<int32_t, 3>);
    Bytes bytes(header.size() + mesh.vertices.size() * sizeof(std::array<float, 3>) +
                mesh.triangles.size() * kFaceBytes);
    uint8_t* out = bytes.data();
    std::memcpy(out, header.data(), header.size());
    out += header.size();
    // Skipping the copy for an empty vertex list keeps memcpy away from the data pointer of an
    // empty vector.
    if (!mesh.vertices.empty()) {
        // The vertices sit contiguously as x, y, z floats, so one copy writes them all.
        std::memcpy(out, mesh.vertices.data(), mesh.vertices.size() * sizeof mesh.vertices[0]);
        out += mesh.vertices.size() * sizeof mesh.vertices[0];
    }
    for (const auto& triangle : mesh.triangles) {
        *out++ = 3;
        std::memcpy(out, triangle.data(), sizeof triangle);
        out += sizeof triangle;
    }
    return bytes;
}

std::array<double, 4> PlaneThrough(const orbisk::geometry::CPoint3d& a, const orbisk::geometry::CPoint3d& b,
                                   const orbisk::geometry::CPoint3d& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // The cross product u × v is the normal; for a = (0,0,0), b = (1,0,0), c = (0,1,0) it is
    // (0,0,1).
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;
    // d is chosen so that corner a satisfies the equation; in the example above d = 0.
    return {nx, ny, nz, -(nx * a.x + ny * a.y + nz * a.z)};
}
