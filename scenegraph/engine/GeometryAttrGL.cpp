// Drawing geometry attributes through GL vertex arrays.

#include <GL/gl.h>

#include "scenegraph/engine/GeometryAttr.h"

namespace Gap::Attrs {

namespace {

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

}  // namespace

void igGeometryAttr::draw() const
{
    if (m_primitiveType == kPrimitiveNone || m_vertexCount == 0 || !isConsistent())
        return;
    // A mirror's positions and normals are its source's, its texture coordinates its own; a
    // sharing attribute's vertices are all its source's.
    const igGeometryAttr& shared = m_mirror ? *m_mirror : m_shared ? *m_shared : *this;
    const float* data = shared.m_vertices.data();
    const GLsizei stride = shared.getStrideBytes();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, data);
    SetArray(GL_NORMAL_ARRAY, shared.getNormalOffset() >= 0);
    if (shared.getNormalOffset() >= 0)
        glNormalPointer(GL_FLOAT, stride, data + shared.getNormalOffset());
    const int texture = m_format.getTextureCoordinateComponents();
    SetArray(GL_TEXTURE_COORD_ARRAY, texture > 0);
    if (texture > 0) {
        if (m_mirror)
            glTexCoordPointer(texture, GL_FLOAT, 0, m_vertices.data());
        else
            glTexCoordPointer(texture, GL_FLOAT, stride, data + shared.getTextureCoordinateOffset());
    }
    // The shared normals face the other way: two-sided lighting reverses them for the
    // back-facing triangles, the ones this side shows. Nothing else draws with it on.
    if (m_mirror)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    drawPrimitives();
    if (m_mirror)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}

void igGeometryAttr::drawPrimitives() const
{
    const GLenum mode = ModeOf(m_primitiveType);
    const uint32_t* indices = m_indices ? m_indices->data() : nullptr;
    if (m_primitiveType == kPrimitiveLineStrips || m_primitiveType == kPrimitiveTriangleStrips) {
        GLint first = 0;
        for (int length : m_stripLengths) {
            if (indices)
                glDrawElements(mode, length, GL_UNSIGNED_INT, indices + first);
            else
                glDrawArrays(mode, first, length);
            first += length;
        }
        return;
    }
    const auto count = static_cast<GLsizei>(getElementCount());
    if (indices)
        glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(mode, 0, count);
}

}  // namespace Gap::Attrs
