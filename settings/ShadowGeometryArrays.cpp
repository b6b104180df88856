/*
 * Records shadow geometry given in immediate-mode style (Begin, Vertex, End, PushMatrix,
 * PopMatrix) as a list of commands over one array of float positions, then replays it with vertex
 * arrays. Begin merges a new primitive into the previous draw run when it has the same independent
 * mode and its vertices follow on, and End drops an incomplete last primitive. Each matched
 * PushMatrix and PopMatrix pair is a placement. When a closed placement's contents equal an
 * earlier one's, its vertices are discarded and it replays the earlier commands under its own
 * matrix. Finish comes after recording and before Draw: it drops this bookkeeping and moves the
 * positions into a static GL buffer when one can be made.
 */
#include "settings/ShadowGeometryArrays.h"

#include <algorithm>
#include <cstring>

#include "platform/wgl/GLStateScope.h"
#include "platform/wgl/GLStaticBuffer.h"

namespace {

// The vertices of one draw call of a long run: whole lines, triangles and quads. The software
// rasterizer holds what it has binned since the last flush, so a long run goes in flushed pieces.
constexpr GLsizei kDrawPiece = 120000;
// 12 is a multiple of every independent primitive size (1, 2, 3, 4), so each piece ends on a whole
// primitive.
static_assert(kDrawPiece % 12 == 0);

// Vertices a primitive of an independent mode takes; 0 for the modes whose vertices chain.
int IndependentSize(GLenum mode)
{
    switch (mode) {
        case GL_POINTS: return 1;
        case GL_LINES: return 2;
        case GL_TRIANGLES: return 3;
        case GL_QUADS: return 4;
        // Strips, fans, loops and polygons answer 0, so their runs are never merged with a
        // neighbour, trimmed or split.
        default: return 0;
    }
}

// Folds one value into the hash; the result depends on the order in which values are folded.
uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

// Folds whole 8-byte words, then each remaining byte on its own; 20 bytes, for example, are two
// words and four bytes. memcpy reads each word whatever the alignment of the bytes.
uint64_t MixBytes(uint64_t hash, const void* bytes, size_t size)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (; size >= 8; at += 8, size -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, at, 8);
        hash = Mix(hash, word);
    }
    for (; size > 0; ++at, --size)
        hash = Mix(hash, *at);
    return hash;
}

}  // namespace

CShadowGeometryArrays::~CShadowGeometryArrays()
{
    // The buffer is nonzero only after Finish made one.
    if (m_buffer != 0)
        glDeleteBuffers(1, &m_buffer);
}

void CShadowGeometryArrays::Begin(GLenum mode)
{
    // Ending any open primitive first means that a Begin without an End still trims the earlier
    // primitive.
    End();
    m_openMode = static_cast<int>(mode);
    const auto vertex = static_cast<uint32_t>(m_positions.size() / 3);
    if (!m_commands.empty()) {
        const Command& last = m_commands.back();
        // Two Begin(GL_TRIANGLES) calls with 6 and 3 vertices and nothing between them become one
        // run of 9. Chained modes always start a new run, since joining them would connect their
        // primitives.
        if (last.kind == Kind::kDraw && last.mode == mode && IndependentSize(mode) > 0 &&
            last.first + last.count == vertex)
            return;
    }
    m_commands.push_back({Kind::kDraw, mode, vertex, 0});
}

void CShadowGeometryArrays::Vertex(double x, double y, double z)
{
    const float xyz[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    Vertices(xyz, 1);
}

void CShadowGeometryArrays::Vertices(const float* xyz, size_t count)
{
    // GL keeps no vertex outside a primitive.
    if (m_openMode < 0 || count == 0)
        return;
    // The open run is always the last command: Begin pushed or kept it, and PushMatrix and
    // PopMatrix end the primitive before they push anything.
    m_positions.insert(m_positions.end(), xyz, xyz + 3 * count);
    m_commands.back().count += static_cast<uint32_t>(count);
}

void CShadowGeometryArrays::End()
{
    if (m_openMode < 0)
        return;
    Command& run = m_commands.back();
    // The vertices of an incomplete last primitive are not drawn, and would shift every
    // primitive a later one run on with.
    if (const int size = IndependentSize(run.mode); size > 0) {
        // For example, a GL_QUADS run starting at vertex 8 with 22 vertices now recorded holds 14
        // vertices; 14 % 4 = 2, so 2 are dropped and the count becomes 12.
        const uint32_t begun = (m_positions.size() / 3 - run.first) % static_cast<uint32_t>(size);
        // Only the primitive just ended can be incomplete: the run before it was whole.
        run.count -= begun;
        m_positions.resize(m_positions.size() - 3 * static_cast<size_t>(begun));
    }
    // An emptied run is removed, so Draw issues no empty call and a later Begin never merges into
    // it.
    if (run.count == 0)
        m_commands.pop_back();
    m_openMode = -1;
}

void CShadowGeometryArrays::PushMatrix(const double matrix[16])
{
    End();
    std::array<double, 16> copy;
    std::copy(matrix, matrix + 16, copy.begin());
    // The placement remembers its push command, its first vertex and its first nested log entry,
    // so that a repeat can cut everything back to them.
    m_open.push_back({m_commands.size(), m_positions.size() / 3, m_log.size()});
    m_commands.push_back({Kind::kPush, 0, static_cast<uint32_t>(m_matrices.size()), 0});
    m_matrices.push_back(copy);
}

void CShadowGeometryArrays::PopMatrix()
{
    End();
    // A pop without an open push records nothing, so recorded pops never outnumber pushes.
    if (m_open.empty())
        return;
    const Placement open = m_open.back();
    m_open.pop_back();
    m_commands.push_back({Kind::kPop, 0, 0, 0});
    ClosePlacement(open);
}

uint64_t CShadowGeometryArrays::HashPlacement(const Placement& open, size_t end) const
{
    // The hash covers the command count and every command between the push and the pop, but not
    // the placement's own matrix. Equal contents under different matrices therefore hash alike,
    // and SamePlacement confirms each candidate exactly.
    uint64_t hash = end - open.command;
    for (size_t c = open.command + 1; c < end; ++c) {
        const Command& command = m_commands[c];
        hash = Mix(hash, static_cast<uint64_t>(command.kind) << 32 | command.mode);
        if (command.kind == Kind::kPush)
            hash = MixBytes(hash, m_matrices[command.first].data(), sizeof(double) * 16);
        else if (command.kind == Kind::kDraw)
            hash = MixBytes(hash, &m_positions[3 * static_cast<size_t>(command.first)],
                            3 * sizeof(float) * command.count);
    }
    return hash;
}

bool CShadowGeometryArrays::SamePlacement(const Recorded& earlier, const Placement& open, size_t end) const
{
    if (earlier.end - earlier.command != end - open.command)
        return false;
    for (size_t k = 1; k < end - open.command; ++k) {
        const Command& a = m_commands[earlier.command + k];
        const Command& b = m_commands[open.command + k];
        if (a.kind != b.kind || a.mode != b.mode)
            return false;
        // Matrices compare as exact doubles, and positions compare bit for bit.
        if (a.kind == Kind::kPush && m_matrices[a.first] != m_matrices[b.first])
            return false;
        if (a.kind == Kind::kDraw &&
            (a.count != b.count ||
             std::memcmp(&m_positions[3 * static_cast<size_t>(a.first)],
                         &m_positions[3 * static_cast<size_t>(b.first)], 3 * sizeof(float) * a.count) != 0))
            return false;
    }
    return true;
}

void CShadowGeometryArrays::ClosePlacement(const Placement& open)
{
    // end is the index of the pop just recorded.
    const size_t end = m_commands.size() - 1;
    const uint64_t hash = HashPlacement(open, end);
    const auto [first, last] = m_placements.equal_range(hash);
    const auto same = std::find_if(
        first, last, [&](const auto& entry) { return SamePlacement(m_log[entry.second], open, end); });
    if (same == last) {
        m_placements.emplace(hash, m_log.size());
        m_log.push_back({open.command, end, hash});
        return;
    }
    // The placement draws the earlier one's commands, under its own matrix: its vertices and
    // the placements recorded inside it go.
    const Recorded earlier = m_log[same->second];
    // Placements closed inside this one index commands and positions that are about to be cut, so
    // their hash entries and log records are removed.
    for (size_t k = open.log; k < m_log.size(); ++k) {
        const auto [from, to] = m_placements.equal_range(m_log[k].hash);
        for (auto it = from; it != to; ++it)
            if (it->second == k) {
                m_placements.erase(it);
                break;
            }
    }
    m_log.resize(open.log);
    // These are the earlier commands from after its push through its pop. Their draw runs keep
    // pointing at the earlier vertices, which stay in place.
    const std::vector<Command> repeated(m_commands.begin() + static_cast<std::ptrdiff_t>(earlier.command + 1),
                                        m_commands.begin() + static_cast<std::ptrdiff_t>(earlier.end + 1));
    m_commands.resize(open.command + 1);
    m_commands.insert(m_commands.end(), repeated.begin(), repeated.end());
    m_positions.resize(3 * open.vertex);
    // Counts the placements replaced this way.
    ++m_repeats;
}

void CShadowGeometryArrays::Finish()
{
    End();
    m_open.clear();
    m_placements.clear();
    m_log.clear();
    m_log.shrink_to_fit();
    m_commands.shrink_to_fit();
    m_vertexCount = m_positions.size() / 3;
    if (m_positions.empty())
        return;
    m_buffer = MakeStaticBuffer(GL_ARRAY_BUFFER, m_positions.data(), m_positions.size() * sizeof(float));
    // When no buffer can be made, the positions stay in memory, trimmed, and Draw reads them from
    // there.
    if (m_buffer == 0) {
        m_positions.shrink_to_fit();
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Swapping with an empty vector releases the memory, which clear alone would keep.
    std::vector<float>().swap(m_positions);
}

void CShadowGeometryArrays::DrawRun(const Command& run) const
{
    const auto first = static_cast<GLint>(run.first);
    const auto count = static_cast<GLsizei>(run.count);
    // Chained modes are drawn whole, since a cut would break the chain. For example, 250000
    // triangle vertices go in pieces of 120000, 120000 and 10000, each followed by glFlush.
    if (IndependentSize(run.mode) == 0 || count <= kDrawPiece) {
        glDrawArrays(run.mode, first, count);
        return;
    }
    for (GLsizei done = 0; done < count; done += kDrawPiece) {
        glDrawArrays(run.mode, first + done, std::min(kDrawPiece, count - done));
        glFlush();
    }
}

void CShadowGeometryArrays::Draw() const
{
    if (m_commands.empty())
        return;
    const CGLStateScope arrays(0, 0, GL_CLIENT_VERTEX_ARRAY_BIT);
    // Only positions: the colour, and whatever else the frame set, stay GL's current values.
    for (GLenum array : {GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY,
                         GL_FOG_COORD_ARRAY, GL_EDGE_FLAG_ARRAY, GL_INDEX_ARRAY})
        glDisableClientState(array);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // With the buffer bound, the pointer is an offset of 0 into it; otherwise it points at the
    // positions in memory.
    glVertexPointer(3, GL_FLOAT, 0, m_buffer != 0 ? nullptr : m_positions.data());
    for (const Command& command : m_commands) {
        switch (command.kind) {
            case Kind::kDraw: DrawRun(command); break;
            case Kind::kPush:
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                // The placement's matrix is multiplied onto the modelview, and its matching pop
                // command restores the modelview.
                glMultMatrixd(m_matrices[command.first].data());
                break;
            case Kind::kPop:
                glMatrixMode(GL_MODELVIEW);
                glPopMatrix();
                break;
        }
    }
    // Leaves no array buffer bound for the drawing that follows.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
