// The GL side of the drawing-state attributes: apply sends a value to the current context,
// captureFromGL reads it back so that the applier can put GL back as it found it.
//
// Conventions every function keeps: the matrix mode is GL_MODELVIEW on entry and on return; the
// active texture unit is never changed (everything works on unit 0, the one the renderer uses);
// pixel-store state is saved and restored around uploads. Lighting colours come from
// igMaterialAttr only: the drawing code keeps GL_COLOR_MATERIAL off, or glColor would overwrite
// them.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/wgl/GLStateScope.h"
#include "scenegraph/engine/Attrs.h"

namespace Gap::Attrs {

namespace {

// The code tables, in the order of the enums of Attrs.h.
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
constexpr GLenum kFilters[] = {GL_NEAREST,
                               GL_LINEAR,
                               GL_NEAREST_MIPMAP_NEAREST,
                               GL_LINEAR_MIPMAP_NEAREST,
                               GL_NEAREST_MIPMAP_LINEAR,
                               GL_LINEAR_MIPMAP_LINEAR};
constexpr GLenum kWraps[] = {GL_CLAMP_TO_EDGE, GL_REPEAT};
constexpr GLenum kTextureModes[] = {GL_MODULATE, GL_DECAL, GL_REPLACE, GL_BLEND};

// The code of a GL value in a table; the fallback for a value the engine has no code for.
template <size_t N>
int CodeOf(const GLenum (&table)[N], GLint value, int fallback)
{
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == static_cast<GLenum>(value))
            return static_cast<int>(i);
    }
    return fallback;
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

GLint GetInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

float GetFloat(GLenum name)
{
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}

Math::igVec4f GetVec4(GLenum name)
{
    Math::igVec4f value;
    glGetFloatv(name, value._data);
    return value;
}

// GL's matrices are column-major, which is the row-vector matrix's row-major memory.
Math::igMatrix44f GetMatrix(GLenum name)
{
    Math::igMatrix44f matrix;
    glGetFloatv(name, &matrix._m[0][0]);
    return matrix;
}

void LoadMatrixIn(GLenum mode, const Math::igMatrix44f& matrix)
{
    glMatrixMode(mode);
    glLoadMatrixf(&matrix._m[0][0]);
    glMatrixMode(GL_MODELVIEW);
}

// The texture-matrix switch has no GL counterpart: while it is off GL_TEXTURE holds the identity
// and the matrix in force waits here. Process-wide, hence one context at a time.
struct TextureMatrixRecord {
    bool enabled = true;
    Math::igMatrix44f waiting;
};

TextureMatrixRecord& TextureMatrix()
{
    static TextureMatrixRecord record;
    return record;
}

// Names of textures that died, possibly with no context current; deleted at the next begin.
std::vector<GLuint>& PendingTextureNames()
{
    static std::vector<GLuint> names;
    return names;
}

// glPolygonStipple and glGetPolygonStipple read GL's pixel-store state: a caller's row length or
// skips would garble the pattern, so they run with the defaults.
class DefaultPixelStore {
public:
    DefaultPixelStore()
    {
        for (GLenum name : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                            GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
            glPixelStorei(name, 0);
        for (GLenum name : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST})
            glPixelStorei(name, GL_FALSE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }

private:
    CGLStateScope m_saved{0, 0, GL_CLIENT_PIXEL_STORE_BIT};
};

}  // namespace

// Switches ---------------------------------------------------------------------------------------

#define ATTRSGL_CAPABILITY_SWITCH(ClassName, capability) \
    void ClassName::apply() const                        \
    {                                                    \
        SetCapability(capability, getEnabled());         \
    }                                                    \
    void ClassName::captureFromGL()                      \
    {                                                    \
        setEnabled(glIsEnabled(capability) == GL_TRUE);  \
    }

ATTRSGL_CAPABILITY_SWITCH(igAlphaStateAttr, GL_ALPHA_TEST)
ATTRSGL_CAPABILITY_SWITCH(igBlendStateAttr, GL_BLEND)
ATTRSGL_CAPABILITY_SWITCH(igDepthStateAttr, GL_DEPTH_TEST)
ATTRSGL_CAPABILITY_SWITCH(igLightingStateAttr, GL_LIGHTING)
ATTRSGL_CAPABILITY_SWITCH(igLineStippleStateAttr, GL_LINE_STIPPLE)
ATTRSGL_CAPABILITY_SWITCH(igNormalizeNormalsStateAttr, GL_NORMALIZE)
ATTRSGL_CAPABILITY_SWITCH(igPolygonOffsetStateAttr, GL_POLYGON_OFFSET_FILL)
ATTRSGL_CAPABILITY_SWITCH(igPolygonStippleStateAttr, GL_POLYGON_STIPPLE)
ATTRSGL_CAPABILITY_SWITCH(igStencilStateAttr, GL_STENCIL_TEST)
ATTRSGL_CAPABILITY_SWITCH(igTextureStateAttr, GL_TEXTURE_2D)

#undef ATTRSGL_CAPABILITY_SWITCH

void igDepthWriteStateAttr::apply() const
{
    glDepthMask(getEnabled() ? GL_TRUE : GL_FALSE);
}

void igDepthWriteStateAttr::captureFromGL()
{
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    setEnabled(mask == GL_TRUE);
}

void igTwoSidedLightingStateAttr::apply() const
{
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, getEnabled() ? GL_TRUE : GL_FALSE);
}

void igTwoSidedLightingStateAttr::captureFromGL()
{
    setEnabled(GetInteger(GL_LIGHT_MODEL_TWO_SIDE) != GL_FALSE);
}

void igTextureMatrixStateAttr::apply() const
{
    TextureMatrixRecord& record = TextureMatrix();
    const bool on = getEnabled();
    if (on == record.enabled && on)
        return;
    glMatrixMode(GL_TEXTURE);
    if (!on) {
        // Switching off keeps the matrix GL holds; already off, GL holds the identity anyway.
        if (record.enabled)
            glGetFloatv(GL_TEXTURE_MATRIX, &record.waiting._m[0][0]);
        glLoadIdentity();
    } else {
        glLoadMatrixf(&record.waiting._m[0][0]);
    }
    glMatrixMode(GL_MODELVIEW);
    record.enabled = on;
}

void igTextureMatrixStateAttr::captureFromGL()
{
    setEnabled(TextureMatrix().enabled);
}

void igClipPlaneStateAttr::apply() const
{
    SetCapability(GL_CLIP_PLANE0 + static_cast<GLenum>(getIndex()), getEnabled());
}

void igClipPlaneStateAttr::captureFromGL()
{
    setEnabled(glIsEnabled(GL_CLIP_PLANE0 + static_cast<GLenum>(getIndex())) == GL_TRUE);
}

// Colours and line and polygon styles ------------------------------------------------------------

void igColorMaskAttr::apply() const
{
    glColorMask(m_red, m_green, m_blue, m_alpha);
}

void igColorMaskAttr::captureFromGL()
{
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    setMask(mask[0], mask[1], mask[2], mask[3]);
}

void igColorAttr::apply() const
{
    glColor4fv(m_color._data);
}

void igColorAttr::captureFromGL()
{
    m_color = GetVec4(GL_CURRENT_COLOR);
}

void igLineWidthAttr::apply() const
{
    glLineWidth(m_width);
}

void igLineWidthAttr::captureFromGL()
{
    m_width = GetFloat(GL_LINE_WIDTH);
}

void igLineStippleAttr::apply() const
{
    glLineStipple(m_factor, m_pattern);
}

void igLineStippleAttr::captureFromGL()
{
    m_pattern = static_cast<uint16_t>(GetInteger(GL_LINE_STIPPLE_PATTERN));
    setFactor(GetInteger(GL_LINE_STIPPLE_REPEAT));
}

void igPolygonOffsetAttr::apply() const
{
    glPolygonOffset(m_factor, m_units);
}

void igPolygonOffsetAttr::captureFromGL()
{
    m_factor = GetFloat(GL_POLYGON_OFFSET_FACTOR);
    m_units = GetFloat(GL_POLYGON_OFFSET_UNITS);
}

void igPolygonStippleAttr::apply() const
{
    DefaultPixelStore store;
    glPolygonStipple(m_pattern);
}

void igPolygonStippleAttr::captureFromGL()
{
    DefaultPixelStore store;
    glGetPolygonStipple(m_pattern);
}

void igFrontFaceWindingOrderAttr::apply() const
{
    glFrontFace(m_order == kWindingClockwise ? GL_CW : GL_CCW);
}

void igFrontFaceWindingOrderAttr::captureFromGL()
{
    m_order = GetInteger(GL_FRONT_FACE) == GL_CW ? kWindingClockwise : kWindingCounterClockwise;
}

void igCullFaceAttr::apply() const
{
    SetCapability(GL_CULL_FACE, m_enabled);
    glCullFace(m_mode ? GL_FRONT : GL_BACK);
}

void igCullFaceAttr::captureFromGL()
{
    m_enabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    // GL_FRONT_AND_BACK has no engine value; it is never set by the engine, so back stands in.
    m_mode = GetInteger(GL_CULL_FACE_MODE) == GL_FRONT;
}

void igPolygonModeAttr::apply() const
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT + static_cast<GLenum>(m_mode));
}

void igPolygonModeAttr::captureFromGL()
{
    // Front and back; the engine sets both alike, so the front one stands for both.
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    setMode(modes[0] - static_cast<GLint>(GL_POINT));
}

// Tests ------------------------------------------------------------------------------------------------

void igAlphaFunctionAttr::apply() const
{
    glAlphaFunc(GL_NEVER + static_cast<GLenum>(m_function), m_reference);
}

void igAlphaFunctionAttr::captureFromGL()
{
    setFunction(GetInteger(GL_ALPHA_TEST_FUNC) - static_cast<GLint>(GL_NEVER));
    m_reference = GetFloat(GL_ALPHA_TEST_REF);
}

void igDepthFunctionAttr::apply() const
{
    glDepthFunc(GL_NEVER + static_cast<GLenum>(m_function));
}

void igDepthFunctionAttr::captureFromGL()
{
    setFunction(GetInteger(GL_DEPTH_FUNC) - static_cast<GLint>(GL_NEVER));
}

void igStencilFunctionAttr::apply() const
{
    glStencilFunc(GL_NEVER + static_cast<GLenum>(m_function), m_reference, m_referenceMask);
    glStencilMask(m_writeMask);
    glStencilOp(kStencilOps[m_stencilFail], kStencilOps[m_depthFail], kStencilOps[m_pass]);
}

void igStencilFunctionAttr::captureFromGL()
{
    setFunction(GetInteger(GL_STENCIL_FUNC) - static_cast<GLint>(GL_NEVER));
    m_reference = GetInteger(GL_STENCIL_REF);
    m_referenceMask = static_cast<uint32_t>(GetInteger(GL_STENCIL_VALUE_MASK));
    m_writeMask = static_cast<uint32_t>(GetInteger(GL_STENCIL_WRITEMASK));
    // The wrapping increments of later GLs have no engine code; keep stands in.
    m_stencilFail = CodeOf(kStencilOps, GetInteger(GL_STENCIL_FAIL), kStencilKeep);
    m_depthFail = CodeOf(kStencilOps, GetInteger(GL_STENCIL_PASS_DEPTH_FAIL), kStencilKeep);
    m_pass = CodeOf(kStencilOps, GetInteger(GL_STENCIL_PASS_DEPTH_PASS), kStencilKeep);
}

// Material and textures ---------------------------------------------------------------------------

void igMaterialAttr::apply() const
{
    const bool apart = hasBackColors();
    glMaterialfv(apart ? GL_FRONT : GL_FRONT_AND_BACK, GL_DIFFUSE, m_diffuse._data);
    glMaterialfv(apart ? GL_FRONT : GL_FRONT_AND_BACK, GL_AMBIENT, m_ambient._data);
    if (!apart)
        return;
    glMaterialfv(GL_BACK, GL_DIFFUSE, m_backDiffuse._data);
    glMaterialfv(GL_BACK, GL_AMBIENT, m_backAmbient._data);
}

void igMaterialAttr::captureFromGL()
{
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m_diffuse._data);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, m_ambient._data);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, m_backDiffuse._data);
    glGetMaterialfv(GL_BACK, GL_AMBIENT, m_backAmbient._data);
}

namespace {

struct TextureUploadFormat {
    GLint internalFormat;
    GLenum format;
};

// The engine's image formats (Image.h) in code order. The unused byte of BGRX is dropped by the
// RGB internal format.
constexpr TextureUploadFormat kUploadFormats[] = {
    {GL_LUMINANCE, GL_LUMINANCE},
    {GL_ALPHA, GL_ALPHA},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA},
    {GL_RGB, GL_RGB},
    {GL_RGBA, GL_RGBA},
    {GL_RGB, GL_BGR},
    {GL_RGB, GL_BGRA},
    {GL_RGBA, GL_BGRA},
};

// Sets GL's unpack state to read the image's rows where they are. A row length that is not a
// whole number of pixels is expressed through the alignment; when neither fits the rows are
// packed into `packed` and that is what to read.
const uint8_t* PrepareRows(const Gfx::igImage& image, std::vector<uint8_t>& packed)
{
    const int bytesPerPixel = image.getBytesPerPixel();
    const int rowBytes = image.getRowBytes();
    const int tightBytes = image.getWidth() * bytesPerPixel;
    if (rowBytes % bytesPerPixel == 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes / bytesPerPixel);
        return image.getPixels();
    }
    for (int alignment : {2, 4, 8}) {
        if ((tightBytes + alignment - 1) / alignment * alignment == rowBytes) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            return image.getPixels();
        }
    }
    packed.resize(static_cast<size_t>(tightBytes) * static_cast<size_t>(image.getHeight()));
    for (int row = 0; row < image.getHeight(); ++row)
        std::memcpy(packed.data() + static_cast<size_t>(row) * tightBytes,
                    image.getPixels() + static_cast<size_t>(row) * rowBytes, static_cast<size_t>(tightBytes));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return packed.data();
}

// Uploads level 0, and the other levels built from it with mip-maps. Rows go in as stored (row 0
// at t = 0): the renderer's texture matrix flips t so that row 0 lands on top.
void UploadImage(const Gfx::igImage& image, bool mipMaps)
{
    const TextureUploadFormat& upload = kUploadFormats[image.getFormat()];
    const CGLStateScope pixelStore(0, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    std::vector<uint8_t> packed;
    const uint8_t* rows = PrepareRows(image, packed);
    int width = image.getWidth();
    int height = image.getHeight();
    if (mipMaps) {
        // GLU fits the levels to powers of two within the largest size itself.
        gluBuild2DMipmaps(GL_TEXTURE_2D, upload.internalFormat, width, height, upload.format,
                          GL_UNSIGNED_BYTE, rows);
        return;
    }
    const int maxSize = std::max(1, static_cast<int>(GetInteger(GL_MAX_TEXTURE_SIZE)));
    std::vector<uint8_t> scaled;
    if (width > maxSize || height > maxSize) {
        const int scaledWidth = std::min(width, maxSize);
        const int scaledHeight = std::min(height, maxSize);
        scaled.resize(static_cast<size_t>(scaledWidth) * static_cast<size_t>(scaledHeight) *
                      static_cast<size_t>(image.getBytesPerPixel()));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        gluScaleImage(upload.format, width, height, GL_UNSIGNED_BYTE, rows, scaledWidth, scaledHeight,
                      GL_UNSIGNED_BYTE, scaled.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        rows = scaled.data();
        width = scaledWidth;
        height = scaledHeight;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, width, height, 0, upload.format, GL_UNSIGNED_BYTE,
                 rows);
}

}  // namespace

igTextureAttr::~igTextureAttr()
{
    if (m_glName != 0)
        PendingTextureNames().push_back(m_glName);
}

uint32_t igTextureAttr::getGLName() const
{
    if (!m_glStale)
        return m_glName;
    const Gfx::igImage* image = getImage(0);
    if (!image || !image->isValid()) {
        // Nothing to sample; the name made for an earlier image stays for when one comes.
        return 0;
    }
    if (m_glName == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_glName = name;
    }
    glBindTexture(GL_TEXTURE_2D, m_glName);
    // A mip-map filter without the levels would leave the texture incomplete (not drawn at all),
    // so without mip-maps it falls back to its base filter.
    int minFilter = m_minFilter;
    if (!m_mipMapMode && minFilter >= kFilterNearestMipmapNearest)
        minFilter = (minFilter == kFilterLinearMipmapNearest || minFilter == kFilterLinearMipmapLinear)
                        ? kFilterLinear
                        : kFilterNearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(kFilters[minFilter]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kFilters[m_magFilter]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(kWraps[m_wrapS]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(kWraps[m_wrapT]));
    UploadImage(*image, m_mipMapMode);
    m_glStale = false;
    return m_glName;
}

void igDeletePendingTextureNames()
{
    std::vector<GLuint>& names = PendingTextureNames();
    if (names.empty())
        return;
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    names.clear();
}

void igTextureBindAttr::apply() const
{
    const GLuint name = m_texture ? m_texture->getGLName() : m_capturedName;
    glBindTexture(GL_TEXTURE_2D, name);
}

void igTextureBindAttr::captureFromGL()
{
    m_texture = nullptr;
    m_capturedName = static_cast<uint32_t>(GetInteger(GL_TEXTURE_BINDING_2D));
}

void igTextureFunctionAttr::apply() const
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(kTextureModes[m_mode]));
}

void igTextureFunctionAttr::captureFromGL()
{
    GLint mode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    // GL_ADD and the combiners have no engine code; modulate stands in.
    m_mode = CodeOf(kTextureModes, mode, kTextureModulate);
}

void igTextureMatrixAttr::apply() const
{
    TextureMatrixRecord& record = TextureMatrix();
    if (!record.enabled) {
        record.waiting = m_matrix;
        return;
    }
    LoadMatrixIn(GL_TEXTURE, m_matrix);
}

void igTextureMatrixAttr::captureFromGL()
{
    const TextureMatrixRecord& record = TextureMatrix();
    m_matrix = record.enabled ? GetMatrix(GL_TEXTURE_MATRIX) : record.waiting;
}

// Transforms, clipping, viewport, clearing -------------------------------------------------------

void igClipPlaneAttr::apply() const
{
    // GL takes the plane through the inverse of the model-view matrix current at the call.
    const GLdouble plane[4] = {m_plane[0], m_plane[1], m_plane[2], m_plane[3]};
    glPushMatrix();
    glLoadMatrixf(&m_modelView._m[0][0]);
    glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(m_index), plane);
    glPopMatrix();
}

void igClipPlaneAttr::captureFromGL()
{
    // GL hands the plane back in eye space, where the identity matrix puts it again.
    GLdouble plane[4] = {0.0, 0.0, 0.0, 0.0};
    glGetClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(m_index), plane);
    m_plane.set(static_cast<float>(plane[0]), static_cast<float>(plane[1]), static_cast<float>(plane[2]),
                static_cast<float>(plane[3]));
    m_modelView.makeIdentity();
}

void igModelViewMatrixAttr::apply() const
{
    glLoadMatrixf(&m_matrix._m[0][0]);
}

void igModelViewMatrixAttr::captureFromGL()
{
    m_matrix = GetMatrix(GL_MODELVIEW_MATRIX);
}

void igProjectionMatrixAttr::apply() const
{
    LoadMatrixIn(GL_PROJECTION, m_matrix);
}

void igProjectionMatrixAttr::captureFromGL()
{
    m_matrix = GetMatrix(GL_PROJECTION_MATRIX);
}

void igViewportAttr::apply() const
{
    glViewport(m_x, m_y, m_width, m_height);
    glDepthRange(m_near, m_far);
}

void igViewportAttr::captureFromGL()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GLfloat range[2] = {0.0f, 1.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    setDepthRange(range[0], range[1]);
}

void igClearAttr::apply() const
{
    GLbitfield bits = 0;
    if (m_mask & kClearColor)
        bits |= GL_COLOR_BUFFER_BIT;
    if (m_mask & kClearDepth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (m_mask & kClearStencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (bits == 0)
        return;
    const Math::igVec4f color = GetVec4(GL_COLOR_CLEAR_VALUE);
    const float depth = GetFloat(GL_DEPTH_CLEAR_VALUE);
    const GLint stencil = GetInteger(GL_STENCIL_CLEAR_VALUE);
    glClearColor(m_color[0], m_color[1], m_color[2], m_color[3]);
    glClearDepth(m_depth);
    glClearStencil(m_stencil);
    glClear(bits);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClearDepth(depth);
    glClearStencil(stencil);
}

}  // namespace Gap::Attrs
