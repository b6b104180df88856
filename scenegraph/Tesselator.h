#pragma once
// The scene graph's face tessellator: a face as single-precision vertices, each with its normal,
// ready for the engine's vertex arrays. A simple face (one convex loop, driving no relationships)
// goes out as one polygon straight from its loop, without a GLU tessellator; any other face goes
// through the model's GLU tessellation, openings included, as independent triangles.

#include <vector>

#include "topology/FaceTesselator.h"

class CFace;

namespace zephyron::graphics {

// Position then normal, packed: a vector of them is an interleaved GL array of stride 24 bytes.
struct TessellatedVertex {
    float position[3];
    float normal[3];
};
static_assert(sizeof(TessellatedVertex) == 6 * sizeof(float), "vertex arrays take the vector as it is");

// What one face tessellates to. The caller owns it and empties it between faces.
struct TessellatedFace {
    // Independent triangles, three vertices each.
    static constexpr int kTriangles = 2;
    // One convex polygon, its vertices in loop order.
    static constexpr int kPolygon = 3;

    std::vector<TessellatedVertex> vertices;
    // 0 until a primitive begins.
    int mode = 0;
};

class Tesselator : public CFaceTesselator {
public:
    Tesselator();
    ~Tesselator() override;

    // Appends the face's vertices to the output and sets its mode.
    void TessellateInto(CFace* face, TessellatedFace& output);

    // GL_TRIANGLES and GL_POLYGON set the mode; any other type leaves it.
    void Begin(unsigned int type) override;
    // Appends the point with the current normal.
    void Vertex(const double* point) override;
    void Normal(const double* normal) override;

private:
    static bool IsSimple(const CFace& face);
    void EmitSimple(const CFace& face);
    void Emit(const orbisk::geometry::CPoint3d& position, const orbisk::geometry::CVector3d& normal);
    void Reserve(int count);

    TessellatedFace* output = nullptr;
    float currentVertex[3] = {0.0f, 0.0f, 0.0f};
    float currentNormal[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace zephyron::graphics
