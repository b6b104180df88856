#pragma once
// Static GL buffers (OpenGL 1.5) filled once from arrays the drawing keeps no longer than that:
// the array is freed as soon as the buffer holds it. The including target asks glext.h for its
// prototypes (GL_GLEXT_PROTOTYPES).

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

// A new buffer bound to target and filled with the bytes; 0 when GL gives no buffer (the caller
// then draws from its array). The bytes go over in one call: GL clears a buffer made empty
// before it is filled in pieces, which for a large array costs as much as the copy. The caller
// may free the bytes at once; their pages then serve the allocations that follow, as fresh
// pages would cost a fault each.
inline GLuint MakeStaticBuffer(GLenum target, const void* bytes, size_t size)
{
    GLuint made = 0;
    glGenBuffers(1, &made);
    if (made == 0)
        return 0;
    glBindBuffer(target, made);
    glBufferData(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
    return made;
}
