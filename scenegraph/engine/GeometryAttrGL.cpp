// Drawing geometry attributes through GL vertex arrays, static ones from GL buffers (OpenGL 1.5;
// the engine's target asks for the prototypes of glext.h).

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/wgl/GLStaticBuffer.h"
#include "scenegraph/engine/GeometryAttr.h"

namespace Gap::Attrs {

namespace {

// The elements of one draw call of a large array: whole lines and whole triangles.
constexpr GLsizei kDrawPiece = 120000;
static_assert(kDrawPiece % 6 == 0);

GLenum ModeOf(int type)
{
    switch (type) {
        case kPrimitiveLines: return GL_LINES;
        case kPrimitiveLineStrips: return GL_LINE_STRIP;
        case kPrimitiveTriangles: return GL_TRIANGLES;
        case kPrimitiveTriangleStrips: return GL_TRIANGLE_STRIP;
        default: return GL_POINTS;
    }
}

void SetArray(GLenum array, bool on)
{
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

// Binds the buffer, first made for the replaying context and filled with the bytes when there is
// none yet; 0 when GL gives no buffer (the array is then drawn as it is).
GLuint BindStaticBuffer(GLenum target, uint32_t& buffer, const void*& context, const void* bytes, size_t size)
{
    if (buffer == 0 && size > 0) {
        const GLuint made = MakeStaticBuffer(target, bytes, size);
        if (made == 0)
            return 0;
        buffer = made;
        context = igGetReplayContext();
        return made;
    }
    glBindBuffer(target, buffer);
    return buffer;
}

// Where the floats from first on lie: in the array, or (no array: a buffer is bound) at that offset
// into the bound buffer.
const void* FloatsAt(const float* array, int first)
{
    if (array)
        return array + first;
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(float));
}

}  // namespace

const float* igGeometryAttr::bindVertices() const
{
    if (m_static && (m_buffered || !m_vertices.empty())) {
        // The array is drawn from the buffer from now on: the copy here is freed, the bound of
        // its positions taken first.
        const bool release = m_buffer == 0 && !m_keepArray && !m_vertices.empty();
        if (release)
            const_cast<igGeometryAttr*>(this)->keepBufferedBound();
        if (BindStaticBuffer(GL_ARRAY_BUFFER, m_buffer, m_bufferContext, m_vertices.data(),
                             m_vertices.size() * sizeof(float)) != 0) {
            if (release)
                const_cast<igGeometryAttr*>(this)->releaseVertices();
            return nullptr;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return m_vertices.data();
}

void igGeometryAttr::readBufferFloats(size_t first, int count, float* out) const
{
    std::fill_n(out, count, 0.0f);
    if (m_buffer == 0 || count <= 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(float)),
                       static_cast<GLsizeiptr>(count * sizeof(float)), out);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void igGeometryAttr::draw() const
{
    if (m_primitiveType == kPrimitiveNone || m_vertexCount == 0 || !isConsistent())
        return;
    // A mirror's positions and normals are its source's, its texture coordinates its own; a
    // sharing attribute's vertices are all its source's.
    const igGeometryAttr& shared = m_mirror ? *m_mirror : m_shared ? *m_shared : *this;
    const float* data = shared.bindVertices();
    const GLsizei stride = shared.getStrideBytes();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, FloatsAt(data, 0));
    SetArray(GL_NORMAL_ARRAY, shared.getNormalOffset() >= 0);
    if (shared.getNormalOffset() >= 0)
        glNormalPointer(shared.getVertexFormat().hasPackedNormals() ? GL_BYTE : GL_FLOAT, stride,
                        FloatsAt(data, shared.getNormalOffset()));
    const int texture = m_format.getTextureCoordinateComponents();
    SetArray(GL_TEXTURE_COORD_ARRAY, texture > 0);
    if (texture > 0) {
        if (m_mirror)
            glTexCoordPointer(texture, GL_FLOAT, 0, FloatsAt(bindVertices(), 0));
        else
            glTexCoordPointer(texture, GL_FLOAT, stride, FloatsAt(data, shared.getTextureCoordinateOffset()));
    }
    // The shared normals face the other way: two-sided lighting reverses them for the
    // back-facing triangles, the ones this side shows. It is off again after.
    if (m_mirror)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    drawPrimitives();
    if (m_mirror)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}

void igGeometryAttr::drawPrimitives() const
{
    const GLenum mode = ModeOf(m_primitiveType);
    const Gfx::igIndexArray* indexArray = m_indices.get();
    // Static indices are drawn from their buffer: the pointers become offsets into it.
    const bool buffered = indexArray && indexArray->getCount() > 0 && indexArray->bindBuffer() != 0;
    const uint32_t* indices = indexArray && !buffered ? indexArray->data() : nullptr;
    const bool indexed = buffered || indices;
    auto at = [&](GLint first) -> const void* {
        return buffered ? reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t))
                        : static_cast<const void*>(indices + first);
    };
    if (m_primitiveType == kPrimitiveLineStrips || m_primitiveType == kPrimitiveTriangleStrips) {
        GLint first = 0;
        for (int length : m_stripLengths) {
            if (indexed)
                glDrawElements(mode, length, GL_UNSIGNED_INT, at(first));
            else
                glDrawArrays(mode, first, length);
            first += length;
        }
    } else if (!indexed && !m_runFirsts.empty()) {
        // In pieces as below: the whole runs that fit in a piece in one call, a run longer than a
        // piece a piece at a time.
        const size_t runs = m_runFirsts.size();
        const bool flush = m_runElements > kDrawPiece;
        size_t run = 0;
        GLsizei done = 0;
        while (run < runs) {
            size_t end = run;
            GLsizei elements = 0;
            while (done == 0 && end < runs && elements + m_runCounts[end] <= kDrawPiece)
                elements += m_runCounts[end++];
            if (end > run) {
                glMultiDrawArrays(mode, m_runFirsts.data() + run, m_runCounts.data() + run,
                                  static_cast<GLsizei>(end - run));
                run = end;
            } else {
                const GLsizei piece = std::min(m_runCounts[run] - done, kDrawPiece);
                glDrawArrays(mode, m_runFirsts[run] + done, piece);
                done += piece;
                if (done == m_runCounts[run]) {
                    ++run;
                    done = 0;
                }
            }
            if (flush)
                glFlush();
        }
    } else {
        // Mesa's software rasterizer holds what it has binned since the last flush, and keeps that
        // room: an array of millions of vertices drawn in one call left tens of megabytes behind.
        // A large array goes in pieces, each flushed so that the rasterizer works through it while
        // the next is handed over.
        const auto count = static_cast<GLsizei>(getElementCount());
        for (GLsizei first = 0; first < count; first += kDrawPiece) {
            const GLsizei piece = std::min(kDrawPiece, count - first);
            if (indexed)
                glDrawElements(mode, piece, GL_UNSIGNED_INT, at(first));
            else
                glDrawArrays(mode, first, piece);
            if (count > kDrawPiece)
                glFlush();
        }
    }
    if (buffered)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace Gap::Attrs

namespace Gap::Gfx {

uint32_t igIndexArray::bindBuffer() const
{
    if (!m_static || (m_bufferedCount < 0 && m_indices.empty()))
        return 0;
    const bool made = m_buffer == 0;
    // Drawn from the buffer from now on: the copy here is freed, its count and largest index kept
    // (the largest found before the copy goes).
    if (made)
        getMaxIndex();
    const uint32_t buffer = Attrs::BindStaticBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer, m_bufferContext,
                                                    m_indices.data(), m_indices.size() * sizeof(uint32_t));
    if (buffer != 0 && made) {
        m_bufferedCount = static_cast<int>(m_indices.size());
        std::vector<uint32_t>().swap(const_cast<igIndexArray*>(this)->m_indices);
    }
    return buffer;
}

uint32_t igIndexArray::get(int index) const
{
    if (m_bufferedCount < 0)
        return m_indices[static_cast<size_t>(index)];
    uint32_t value = 0;
    if (m_buffer == 0 || index < 0 || index >= m_bufferedCount)
        return value;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(index * sizeof(uint32_t)),
                       sizeof(uint32_t), &value);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return value;
}

}  // namespace Gap::Gfx
