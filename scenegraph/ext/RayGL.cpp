// Drawing a ray: a line to the point at infinity, which GL clips where the view ends.

#include <GL/gl.h>

#include "scenegraph/ext/ExtAttrs.h"

namespace Gap::zephyron {

void Ray::draw() const
{
    const float points[8] = {m_origin[0],    m_origin[1],    m_origin[2],    1.0f,
                             m_direction[0], m_direction[1], m_direction[2], 0.0f};
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, points);
    glDrawArrays(GL_LINES, 0, 2);
}

}  // namespace Gap::zephyron
