#pragma once
// CGLStateScope: the one way a drawing saves the GL state it changes. It saves on construction
// and puts back on destruction, so the drawing after it finds GL as the drawing before left it.
//
// Attribute groups go through GL's own stacks (glPushAttrib, glPushClientAttrib): one call each
// way, no queries. What those groups hold only at a high price, or not at all, is saved on
// request:
// - the texture environment mode and the 2D texture binding, which only GL_TEXTURE_BIT holds,
//   and GL_TEXTURE_BIT copies the state of every texture unit and of the bound textures;
// - the projection, model-view and texture matrices, pushed on their own stacks, with the
//   matrix mode, so the drawing may load its own matrices and leave any mode current.
//
// It does not end an open glBegin: a view that batches primitives must end its primitive before
// the scope starts and before it ends (the pushes and pops are errors inside glBegin).

#include <GL/gl.h>

class CGLStateScope {
public:
    enum Saves : unsigned {
        kTextureEnvMode = 1u << 0,
        kTexture2DBinding = 1u << 1,
        kProjectionMatrix = 1u << 2,
        kModelViewMatrix = 1u << 3,
        kTextureMatrix = 1u << 4,
    };

    explicit CGLStateScope(GLbitfield attributes, unsigned saves = 0, GLbitfield clientAttributes = 0)
        : m_attributes(attributes), m_clientAttributes(clientAttributes), m_saves(saves)
    {
        if (m_attributes != 0)
            glPushAttrib(m_attributes);
        if (m_clientAttributes != 0)
            glPushClientAttrib(m_clientAttributes);
        if (m_saves & kTextureEnvMode)
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &m_textureEnvMode);
        if (m_saves & kTexture2DBinding)
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture2D);
        if (m_saves & kMatrices) {
            glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
            ForEachMatrix([](GLenum mode) {
                glMatrixMode(mode);
                glPushMatrix();
            });
            glMatrixMode(static_cast<GLenum>(m_matrixMode));
        }
    }

    ~CGLStateScope()
    {
        if (m_saves & kMatrices) {
            ForEachMatrix([](GLenum mode) {
                glMatrixMode(mode);
                glPopMatrix();
            });
            glMatrixMode(static_cast<GLenum>(m_matrixMode));
        }
        if (m_saves & kTexture2DBinding)
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture2D));
        if (m_saves & kTextureEnvMode)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m_textureEnvMode);
        if (m_clientAttributes != 0)
            glPopClientAttrib();
        if (m_attributes != 0)
            glPopAttrib();
    }

    CGLStateScope(const CGLStateScope&) = delete;
    CGLStateScope& operator=(const CGLStateScope&) = delete;

private:
    static constexpr unsigned kMatrices = kProjectionMatrix | kModelViewMatrix | kTextureMatrix;

    template <class Step>
    void ForEachMatrix(Step step) const
    {
        if (m_saves & kProjectionMatrix)
            step(GL_PROJECTION);
        if (m_saves & kModelViewMatrix)
            step(GL_MODELVIEW);
        if (m_saves & kTextureMatrix)
            step(GL_TEXTURE);
    }

    GLbitfield m_attributes;
    GLbitfield m_clientAttributes;
    unsigned m_saves;
    GLint m_textureEnvMode = GL_MODULATE;
    GLint m_texture2D = 0;
    GLint m_matrixMode = GL_MODELVIEW;
};

// Reads a block of the current read buffer with rows packed tightly (no alignment padding, no
// skipped rows or pixels), whatever pixel-store state the caller had; GL's bottom row first.
inline void ReadTightlyPackedPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, void* pixels)
{
    const CGLStateScope pixelStore(0, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
}
