#pragma once
// A textured terrain in a whole model file, the kind of model a user brings from a survey: a
// grid of cells over a gentle swell, each cell two triangle faces along its rising diagonal,
// neighbours sharing vertices and edges; every face carries its own texture coordinates (a
// placement of the material's picture of its own), the edges inside the terrain are soft and
// smooth and only the border is drawn. The model's camera looks at the whole terrain from a
// corner above it. The same triangles are kept as a plain mesh for other viewers.
//
//   WholeModel model;
//   TexturedTerrain terrain(model);        // 256 x 256 cells, 131,072 triangles
//   model.SaveTo("terrain.zph");
//   SaveBytes("terrain.ply", PlyFile(terrain.Mesh()));

#include <vector>

#include "tests/support/ModelFiles.h"
#include "tests/support/TriangleMesh.h"

struct TerrainSize {
    int columns = 256;
    int rows = 256;
    double spacing = 12.0;  // inches between grid lines
};

class TexturedTerrain {
public:
    // Fills the model: its material with the picture, the root component with the terrain's
    // faces and edges, the camera.
    explicit TexturedTerrain(WholeModel& model, TerrainSize size = {});

    const TriangleMesh& Mesh() const { return m_mesh; }
    size_t Triangles() const { return m_mesh.triangles.size(); }
    // The middle of the terrain on its base plane.
    std::array<double, 3> Centre() const;

    // The swell: the height at (x, y).
    static double Height(double x, double y);
    // The material's picture, kPictureSize texels square, the top row first; one picture
    // repeats every kPictureInches.
    static constexpr int kPictureSize = 64;
    static constexpr double kPictureInches = 96.0;
    static std::vector<Rgba> Picture();
    // Face n's own placement of the picture (n counts the faces from 0): texture space to the
    // face's plane coordinates, in the nine values of a 2D transform.
    static std::array<double, 9> Placement(size_t n);

private:
    TerrainSize m_size;
    TriangleMesh m_mesh;
};
