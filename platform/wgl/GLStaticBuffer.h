#pragma once
// Static GL buffers (OpenGL 1.5) filled once from arrays the drawing keeps no longer than that:
// a large array is handed over a megabyte at a time, each piece's whole pages given back to the
// system as soon as the buffer holds it, so that the array and GL's copy of it are not both in
// memory whole. The including target asks glext.h for its prototypes (GL_GLEXT_PROTOTYPES).

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Bytes a large array is handed to a buffer in, a piece at a time.
inline constexpr size_t kStaticBufferUploadPiece = size_t{1} << 20;

// Gives the whole pages inside the bytes back to the system; the memory stays allocated, and
// reads as zeros if it is touched again.
inline void DiscardArrayPages(const void* bytes, size_t size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + size) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// A new buffer bound to target and filled with the bytes; 0 when GL gives no buffer (the caller
// then draws from its array). discard: the caller frees the bytes once they are in the buffer,
// so a large array goes a piece at a time.
inline GLuint MakeStaticBuffer(GLenum target, const void* bytes, size_t size, bool discard)
{
    GLuint made = 0;
    glGenBuffers(1, &made);
    if (made == 0)
        return 0;
    glBindBuffer(target, made);
    if (!discard || size <= kStaticBufferUploadPiece) {
        glBufferData(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
        return made;
    }
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    const auto* from = static_cast<const uint8_t*>(bytes);
    for (size_t offset = 0; offset < size; offset += kStaticBufferUploadPiece) {
        const size_t piece = std::min(kStaticBufferUploadPiece, size - offset);
        glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(piece), from + offset);
        DiscardArrayPages(from + offset, piece);
    }
    return made;
}
