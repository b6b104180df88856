#pragma once
// CShadowGeometryArrays: shadow geometry that a drawing walk made once, kept as one vertex array
// in a GL buffer (client memory where the context has no buffers) and drawn from it each frame.
// It stands where a compiled display list stood: Mesa compiles millions of immediate vertices
// into a list at several times the cost of walking them, while a buffer takes the same floats in
// a copy.
//
// The walk records what it would have sent to GL: primitives (their vertices as the floats GL
// would have kept), and the matrices of the placements it walked into, pushed and popped around
// their geometry. Drawing replays the same matrices with the placements' vertices, so the pixels
// are those the walk draws directly. A placement whose vertices, primitives and inner placements
// come out exactly as an earlier one's (the same definition placed again where the ground or the
// sun cuts nothing differently) keeps no copy: it replays the earlier one's under its own matrix.
//
// Not here: which walk records and when the arrays are stale; the owner decides and deletes
// them, with the context they were drawn in current.
//
// Memory: three floats a vertex, 20 bytes a command (a run of primitives or a placement's
// matrix); nothing for a placement that repeats another.

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CShadowGeometryArrays {
public:
    CShadowGeometryArrays() = default;
    // Deletes the buffer: the context it was made in must be current.
    ~CShadowGeometryArrays();
    CShadowGeometryArrays(const CShadowGeometryArrays&) = delete;
    CShadowGeometryArrays& operator=(const CShadowGeometryArrays&) = delete;

    // Recording. A primitive of mode (GL's) begins; vertices follow; it ends. Independent
    // points, lines, triangles and quads run on into the run before them; a primitive cut short
    // drops its incomplete last one, as GL does.
    void Begin(GLenum mode);
    void Vertex(double x, double y, double z);
    // count points, x, y and z each.
    void Vertices(const float* xyz, size_t count);
    void End();
    // A placement's matrix (column-major), multiplied onto the model-view matrix until the pop.
    void PushMatrix(const double matrix[16]);
    void PopMatrix();
    // Recording is over: the vertices go into a GL buffer when the context gives one, and the
    // copy here is freed.
    void Finish();

    // Draws with the model-view matrix current; puts back the client arrays and the buffer binding.
    void Draw() const;

    // Vertices kept (a repeated placement's not counted again).
    size_t GetVertexCount() const { return m_vertexCount; }
    // Placements drawn from another one's vertices.
    int GetRepeatedPlacements() const { return m_repeats; }
    bool IsBuffered() const { return m_buffer != 0; }

private:
    enum class Kind : uint8_t { kDraw, kPush, kPop };
    struct Command {
        Kind kind;
        GLenum mode;
        // kDraw: the first vertex and the count; kPush: the matrix's index.
        uint32_t first;
        uint32_t count;
    };
    // Where an open placement began: its push command, its first vertex, and the placements
    // recorded before it.
    struct Placement {
        size_t command;
        size_t vertex;
        size_t log;
    };
    // A closed placement: commands [command, end] from its push to its pop.
    struct Recorded {
        size_t command;
        size_t end;
        uint64_t hash;
    };

    uint64_t HashPlacement(const Placement& open, size_t end) const;
    bool SamePlacement(const Recorded& earlier, const Placement& open, size_t end) const;
    void ClosePlacement(const Placement& open);
    void DrawRun(const Command& run) const;

    std::vector<float> m_positions;
    std::vector<Command> m_commands;
    std::vector<std::array<double, 16>> m_matrices;
    std::vector<Placement> m_open;
    // The closed placements in the order they closed, found by their hash.
    std::vector<Recorded> m_log;
    std::unordered_multimap<uint64_t, size_t> m_placements;
    size_t m_vertexCount = 0;
    int m_openMode = -1;
    int m_repeats = 0;
    GLuint m_buffer = 0;
};
