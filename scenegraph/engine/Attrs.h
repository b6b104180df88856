#pragma once
// The engine's drawing-state attributes: switches, colours, line and polygon styles, comparison
// functions, textures, matrices and the viewport. Attrs.cpp holds them as data; AttrsGL.cpp sends
// them to OpenGL (apply) and reads them back (captureFromGL), always in the context current at
// the call, on texture unit 0, and leaving the matrix mode at GL_MODELVIEW.
//
// Each kind of state is its own class with its own meta-object, because the traversal keeps one
// stack per attribute class: pushing an igDepthStateAttr hides only the depth switch below it.
// Every value lives in the object itself, so an attribute costs one allocation.
//
// Codes. The renderer passes plain numbers; each table below follows OpenGL's order for its kind,
// so comparisons and polygon modes map to GL by adding the code to the first GL constant, and the
// others through a short table. Setters taking a code refuse (false, value unchanged) one outside
// its table, so the drawing code may index by it.

#include <cstdint>

#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/Image.h"

// Inside a drawing-state class, after IG_DECLARE_META: its GL side, defined in AttrsGL.cpp.
#define IG_DECLARE_DRAW_STATE()       \
public:                               \
    bool isDrawState() const override \
    {                                 \
        return true;                  \
    }                                 \
    void apply() const override;      \
    void captureFromGL() override;    \
                                      \
private:

namespace Gap::Attrs {

// Comparisons of the alpha, depth and stencil tests (GL_NEVER + code). The renderer uses 2 (equal
// stencil to draw through a mask; its depth function), 4 (alpha test: pass what is not fully
// transparent) and 7 (stencil that always writes).
enum igCompareFunction : int {
    kCompareNever = 0,
    kCompareLess = 1,
    kCompareEqual = 2,
    kCompareLessOrEqual = 3,
    kCompareGreater = 4,
    kCompareNotEqual = 5,
    kCompareGreaterOrEqual = 6,
    kCompareAlways = 7,
};

// What a stencil test does to the stored value.
enum igStencilOperation : int {
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,  // with the reference value
    kStencilIncrement = 3,
    kStencilDecrement = 4,
    kStencilInvert = 5,
};

// Texture filters (GL_NEAREST, GL_LINEAR, then the four mip-map filters in GL's order). The
// renderer minifies with 5 when mip-mapping, else 1, and magnifies with 1.
enum igTextureFilter : int {
    kFilterNearest = 0,
    kFilterLinear = 1,
    kFilterNearestMipmapNearest = 2,
    kFilterLinearMipmapNearest = 3,
    kFilterNearestMipmapLinear = 4,
    kFilterLinearMipmapLinear = 5,
};

enum igTextureWrap : int {
    kWrapClamp = 0,  // to the edge texels
    kWrapRepeat = 1,
};

// How a texel combines with the lit fragment colour; the renderer uses 0, so textured materials
// are white and lighting still shades them.
enum igTextureFunction : int {
    kTextureModulate = 0,
    kTextureDecal = 1,
    kTextureReplace = 2,
    kTextureBlend = 3,
};

// Which winding faces the viewer. 1 is OpenGL's default and what the renderer assumes when no
// winding attribute is pushed; a mirrored instance flips it.
enum igWindingOrder : int {
    kWindingClockwise = 0,
    kWindingCounterClockwise = 1,
};

// How polygons are rasterised (GL_POINT + code). The section-plane markers use 1 to outline their
// arrowheads.
enum igPolygonMode : int {
    kPolygonPoints = 0,
    kPolygonLines = 1,
    kPolygonFill = 2,
};

// Bits of igClearAttr's mask.
enum igClearBits : int {
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
};

// OpenGL guarantees six user clip planes; the renderer keeps state attributes for exactly these.
inline constexpr int kMaxClipPlanes = 6;

// Switches -----------------------------------------------------------------------------------------

// One OpenGL capability switched on or off; off when made.
class igStateAttr : public igAttr {
    IG_DECLARE_ABSTRACT_META(igStateAttr)
public:
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool getEnabled() const { return m_enabled; }

protected:
    igStateAttr() = default;

private:
    bool m_enabled = false;
};

class igAlphaStateAttr : public igStateAttr {
    IG_DECLARE_META(igAlphaStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igBlendStateAttr : public igStateAttr {
    IG_DECLARE_META(igBlendStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igDepthStateAttr : public igStateAttr {
    IG_DECLARE_META(igDepthStateAttr)
    IG_DECLARE_DRAW_STATE()
};
// Whether depth values are written, not a GL capability (glDepthMask) but switched the same way.
class igDepthWriteStateAttr : public igStateAttr {
    IG_DECLARE_META(igDepthWriteStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igLightingStateAttr : public igStateAttr {
    IG_DECLARE_META(igLightingStateAttr)
    IG_DECLARE_DRAW_STATE()
};
// Two-sided lighting (GL's light model switch, not a capability): polygons facing away are lit
// with the back colours of igMaterialAttr and their normals reversed, so that one pass without
// culling shows both sides of faces.
class igTwoSidedLightingStateAttr : public igStateAttr {
    IG_DECLARE_META(igTwoSidedLightingStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igLineStippleStateAttr : public igStateAttr {
    IG_DECLARE_META(igLineStippleStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igNormalizeNormalsStateAttr : public igStateAttr {
    IG_DECLARE_META(igNormalizeNormalsStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igPolygonOffsetStateAttr : public igStateAttr {
    IG_DECLARE_META(igPolygonOffsetStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igPolygonStippleStateAttr : public igStateAttr {
    IG_DECLARE_META(igPolygonStippleStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igStencilStateAttr : public igStateAttr {
    IG_DECLARE_META(igStencilStateAttr)
    IG_DECLARE_DRAW_STATE()
};
class igTextureStateAttr : public igStateAttr {
    IG_DECLARE_META(igTextureStateAttr)
    IG_DECLARE_DRAW_STATE()
};
// Whether igTextureMatrixAttr applies; off, texture coordinates pass unchanged. GL has no such
// switch: off loads the identity into GL_TEXTURE and keeps the matrix aside until it is on again
// (one process-wide record, so one GL context at a time).
class igTextureMatrixStateAttr : public igStateAttr {
    IG_DECLARE_META(igTextureMatrixStateAttr)
    IG_DECLARE_DRAW_STATE()
};

// One of the user clip planes switched on or off. Each plane index has its own stack (its
// sub-slot), so nested sections that push planes with ascending indices keep the ones below on.
class igClipPlaneStateAttr : public igStateAttr {
    IG_DECLARE_META(igClipPlaneStateAttr)
    IG_DECLARE_DRAW_STATE()
public:
    int getStackSubSlot() const override { return m_index; }
    void setStackSubSlot(int subSlot) override { setIndex(subSlot); }
    // False, and unchanged, outside 0 .. kMaxClipPlanes - 1.
    bool setIndex(int index);
    int getIndex() const { return m_index; }

private:
    int m_index = 0;
};

// Colours and line and polygon styles ------------------------------------------------------------

// Which colour channels are written; all when made.
class igColorMaskAttr : public igAttr {
    IG_DECLARE_META(igColorMaskAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setMask(bool red, bool green, bool blue, bool alpha)
    {
        m_red = red;
        m_green = green;
        m_blue = blue;
        m_alpha = alpha;
    }
    bool getRed() const { return m_red; }
    bool getGreen() const { return m_green; }
    bool getBlue() const { return m_blue; }
    bool getAlpha() const { return m_alpha; }

private:
    bool m_red = true;
    bool m_green = true;
    bool m_blue = true;
    bool m_alpha = true;
};

// The current colour, red, green, blue, alpha in 0..1; opaque white when made.
class igColorAttr : public igAttr {
    IG_DECLARE_META(igColorAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setColor(const Math::igVec4f& color) { m_color = color; }
    // The back-edge pass dims a shared colour this way.
    void setAlpha(float alpha) { m_color[3] = alpha; }
    const Math::igVec4f& getColor() const { return m_color; }

private:
    Math::igVec4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

// In pixels; 1 when made.
class igLineWidthAttr : public igAttr {
    IG_DECLARE_META(igLineWidthAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setWidth(float width) { m_width = width; }
    float getWidth() const { return m_width; }

private:
    float m_width = 1.0f;
};

// Bit 0 of the pattern is the first pixel of a line; each bit covers `factor` pixels. Solid when
// made.
class igLineStippleAttr : public igAttr {
    IG_DECLARE_META(igLineStippleAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setPattern(uint16_t pattern) { m_pattern = pattern; }
    // Clamped to 1..256, OpenGL's range.
    void setFactor(int factor) { m_factor = factor < 1 ? 1 : (factor > 256 ? 256 : factor); }
    uint16_t getPattern() const { return m_pattern; }
    int getFactor() const { return m_factor; }

private:
    uint16_t m_pattern = 0xFFFF;
    int m_factor = 1;
};

// Depth offset = factor x the polygon's depth slope + units x the smallest resolvable depth step.
class igPolygonOffsetAttr : public igAttr {
    IG_DECLARE_META(igPolygonOffsetAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setFactor(float factor) { m_factor = factor; }
    void setUnits(float units) { m_units = units; }
    float getFactor() const { return m_factor; }
    float getUnits() const { return m_units; }

private:
    float m_factor = 0.0f;
    float m_units = 0.0f;
};

// A 32 x 32 bit mask in window space: 4 bytes a row, rows from the first (glPolygonStipple's
// layout, the most significant bit of a byte leftmost). All ones when made.
class igPolygonStippleAttr : public igAttr {
    IG_DECLARE_META(igPolygonStippleAttr)
    IG_DECLARE_DRAW_STATE()
public:
    static constexpr int kByteCount = 128;

    igPolygonStippleAttr();
    // Copies kByteCount bytes.
    void setPattern(const uint8_t* pattern);
    const uint8_t* getPattern() const { return m_pattern; }

private:
    uint8_t m_pattern[kByteCount];
};

// Front faces in the default winding are those seen counter-clockwise; pushing another winding
// changes which faces culling and two-sided lighting treat as front.
class igFrontFaceWindingOrderAttr : public igAttr {
    IG_DECLARE_META(igFrontFaceWindingOrderAttr)
    IG_DECLARE_DRAW_STATE()
public:
    // An igWindingOrder; false, and unchanged, for another value.
    bool setOrder(int order);
    int getOrder() const { return m_order; }

private:
    int m_order = kWindingCounterClockwise;
};

// Face culling on or off, and which faces: mode false culls back faces, true front faces. Off
// when made.
class igCullFaceAttr : public igAttr {
    IG_DECLARE_META(igCullFaceAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setMode(bool cullFront) { m_mode = cullFront; }
    bool getEnabled() const { return m_enabled; }
    bool getMode() const { return m_mode; }

private:
    bool m_enabled = false;
    bool m_mode = false;
};

// Front and back faces alike; filled when made.
class igPolygonModeAttr : public igAttr {
    IG_DECLARE_META(igPolygonModeAttr)
    IG_DECLARE_DRAW_STATE()
public:
    // An igPolygonMode; false, and unchanged, for another value.
    bool setMode(int mode);
    int getMode() const { return m_mode; }

private:
    int m_mode = kPolygonFill;
};

// Tests ------------------------------------------------------------------------------------------------

// Fragments pass when (alpha compare reference) holds; always when made.
class igAlphaFunctionAttr : public igAttr {
    IG_DECLARE_META(igAlphaFunctionAttr)
    IG_DECLARE_DRAW_STATE()
public:
    // An igCompareFunction; false, and unchanged, for another value.
    bool setFunction(int function);
    void setReference(float reference) { m_reference = reference; }
    int getFunction() const { return m_function; }
    float getReference() const { return m_reference; }

private:
    int m_function = kCompareAlways;
    float m_reference = 0.0f;
};

// Fragments pass when (incoming depth compare stored depth) holds; less when made.
class igDepthFunctionAttr : public igAttr {
    IG_DECLARE_META(igDepthFunctionAttr)
    IG_DECLARE_DRAW_STATE()
public:
    bool setFunction(int function);
    int getFunction() const { return m_function; }

private:
    int m_function = kCompareLess;
};

// The stencil test, (reference & referenceMask) compare (stored & referenceMask), and what
// happens to the stored value, of which only the writeMask bits change: when the stencil test
// fails, when both tests pass, and when the stencil test passes but the depth test fails. Always
// passes and keeps everything when made.
class igStencilFunctionAttr : public igAttr {
    IG_DECLARE_META(igStencilFunctionAttr)
    IG_DECLARE_DRAW_STATE()
public:
    bool setFunction(int function);
    void setReference(int reference) { m_reference = reference; }
    void setReferenceMask(uint32_t mask) { m_referenceMask = mask; }
    void setWriteMask(uint32_t mask) { m_writeMask = mask; }
    // igStencilOperation codes, in the renderer's order (its (0, 2, 0) marks the pixels where what
    // is drawn passes the depth test); false, and all three unchanged, when one is unknown.
    bool setOperations(int stencilFail, int depthPass, int depthFail);

    int getFunction() const { return m_function; }
    int getReference() const { return m_reference; }
    uint32_t getReferenceMask() const { return m_referenceMask; }
    uint32_t getWriteMask() const { return m_writeMask; }
    int getStencilFailOperation() const { return m_stencilFail; }
    int getDepthFailOperation() const { return m_depthFail; }
    int getPassOperation() const { return m_pass; }

private:
    int m_function = kCompareAlways;
    int m_reference = 0;
    uint32_t m_referenceMask = 0xFFFFFFFFu;
    uint32_t m_writeMask = 0xFFFFFFFFu;
    int m_stencilFail = kStencilKeep;
    int m_depthFail = kStencilKeep;
    int m_pass = kStencilKeep;
};

// Material and textures ---------------------------------------------------------------------------

// The lit surface's colours, for front and back faces. OpenGL's defaults when made; the renderer
// sets both colours to one value (its "two colour operations"), and a faded face lerps the
// diffuse one. Faces whose sides differ only in colour are drawn in one pass with back colours of
// their own, which show where two-sided lighting is on.
class igMaterialAttr : public igAttr {
    IG_DECLARE_META(igMaterialAttr)
    IG_DECLARE_DRAW_STATE()
public:
    // Both sides' colours.
    void setDiffuse(const Math::igVec4f& color) { m_diffuse = m_backDiffuse = color; }
    void setAmbient(const Math::igVec4f& color) { m_ambient = m_backAmbient = color; }
    // The back side's alone, after the calls above.
    void setBackColors(const Math::igVec4f& diffuse, const Math::igVec4f& ambient)
    {
        m_backDiffuse = diffuse;
        m_backAmbient = ambient;
    }
    const Math::igVec4f& getDiffuse() const { return m_diffuse; }
    const Math::igVec4f& getAmbient() const { return m_ambient; }
    const Math::igVec4f& getBackDiffuse() const { return m_backDiffuse; }
    const Math::igVec4f& getBackAmbient() const { return m_backAmbient; }
    bool hasBackColors() const { return m_backDiffuse != m_diffuse || m_backAmbient != m_ambient; }

private:
    Math::igVec4f m_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    Math::igVec4f m_ambient{0.2f, 0.2f, 0.2f, 1.0f};
    Math::igVec4f m_backDiffuse{0.8f, 0.8f, 0.8f, 1.0f};
    Math::igVec4f m_backAmbient{0.2f, 0.2f, 0.2f, 1.0f};
};

// A texture: its images, one per mip-map level (level 0 the full size), and how it is sampled.
// Holds one reference per image. Made with no image, repeating, linear filters and no mip-maps.
//
// Its GL texture object is made on the first bind and remade after any setter; only level 0 is
// uploaded, and mip-map mode builds the other levels from it. GL names belong to one context: the
// engine assumes a single GL context (or contexts sharing their objects).
class igTextureAttr : public igAttr {
    IG_DECLARE_META(igTextureAttr)
public:
    // The GL name is queued for igDeletePendingTextureNames: a context may not be current now.
    ~igTextureAttr() override;

    // The GL texture object holding level 0, made or refreshed now, in the current context; 0
    // without a valid level-0 image. May leave GL_TEXTURE_2D bound to it.
    uint32_t getGLName() const;
    // Enough levels for the largest image side.
    static constexpr int kMaxLevels = 17;

    // Where texels come from; 0, the only source, is the attribute's images.
    enum Source : int { kSourceImages = 0 };

    // Null clears the level. False, and nothing held, for a level outside 0 .. kMaxLevels - 1.
    bool setImage(Gfx::igImage* image, int level = 0);
    Gfx::igImage* getImage(int level = 0) const;

    // False, and unchanged, for another source than kSourceImages.
    bool setSource(int source);
    int getSource() const { return m_source; }
    // igTextureWrap codes; false, and unchanged, for another value.
    bool setWrapS(int wrap);
    bool setWrapT(int wrap);
    int getWrapS() const { return m_wrapS; }
    int getWrapT() const { return m_wrapT; }
    // On: the drawing code builds the levels it is not given from level 0.
    void setMipMapMode(bool on)
    {
        m_mipMapMode = on;
        m_glStale = true;
    }
    bool getMipMapMode() const { return m_mipMapMode; }
    // igTextureFilter codes; magnification takes only nearest or linear. False, and unchanged,
    // for another value.
    bool setMinificationFilter(int filter);
    bool setMagnificationFilter(int filter);
    int getMinificationFilter() const { return m_minFilter; }
    int getMagnificationFilter() const { return m_magFilter; }

private:
    Core::igRef<Gfx::igImage> m_images[kMaxLevels];
    int m_source = kSourceImages;
    int m_wrapS = kWrapRepeat;
    int m_wrapT = kWrapRepeat;
    bool m_mipMapMode = false;
    int m_minFilter = kFilterLinear;
    int m_magFilter = kFilterLinear;
    mutable uint32_t m_glName = 0;
    mutable bool m_glStale = true;
};

// Deletes the GL names of textures that died since the last call; a context must be current.
// The applier calls it at every begin.
void igDeletePendingTextureNames();

// Makes a texture the current one; holds one reference to it.
class igTextureBindAttr : public igAttr {
    IG_DECLARE_META(igTextureBindAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setTexture(igTextureAttr* texture) { m_texture = texture; }
    igTextureAttr* getTexture() const { return m_texture.get(); }

private:
    Core::igRef<igTextureAttr> m_texture;
    // What captureFromGL read, bound when there is no texture (0: none).
    uint32_t m_capturedName = 0;
};

// An igTextureFunction code; modulate when made.
class igTextureFunctionAttr : public igAttr {
    IG_DECLARE_META(igTextureFunctionAttr)
    IG_DECLARE_DRAW_STATE()
public:
    bool setMode(int mode);
    int getMode() const { return m_mode; }

private:
    int m_mode = kTextureModulate;
};

// A matrix-valued state: the texture, model-view and projection matrices. Identity when made.
class igMatrixAttr : public igAttr {
    IG_DECLARE_ABSTRACT_META(igMatrixAttr)
public:
    void setMatrix(const Math::igMatrix44f& matrix) { m_matrix = matrix; }
    const Math::igMatrix44f& getMatrix() const { return m_matrix; }

protected:
    Math::igMatrix44f m_matrix;
};

// Texture coordinates (s, t, r, q) as a row vector times the matrix (scaled by a material's
// texture size, for one). Identity when made.
class igTextureMatrixAttr : public igMatrixAttr {
    IG_DECLARE_META(igTextureMatrixAttr)
    IG_DECLARE_DRAW_STATE()
};

// Transforms, clipping, viewport, clearing -------------------------------------------------------

// A user clip plane: points with a x + b y + c z + d >= 0 are kept, (a, b, c, d) given in the
// space the model-view matrix maps to eye space (identity: the plane is in eye space already).
// Each plane index has its own stack (its sub-slot).
class igClipPlaneAttr : public igAttr {
    IG_DECLARE_META(igClipPlaneAttr)
    IG_DECLARE_DRAW_STATE()
public:
    int getStackSubSlot() const override { return m_index; }
    void setStackSubSlot(int subSlot) override { setIndex(subSlot); }
    // False, and unchanged, outside 0 .. kMaxClipPlanes - 1.
    bool setIndex(int index);
    int getIndex() const { return m_index; }
    void setPlane(const Math::igVec4f& plane) { m_plane = plane; }
    const Math::igVec4f& getPlane() const { return m_plane; }
    void setModelViewMatrix(const Math::igMatrix44f& matrix) { m_modelView = matrix; }
    const Math::igMatrix44f& getModelViewMatrix() const { return m_modelView; }

private:
    int m_index = 0;
    Math::igVec4f m_plane{0.0f, 0.0f, 1.0f, 0.0f};
    Math::igMatrix44f m_modelView;
};

// Model space to eye space; identity when made.
class igModelViewMatrixAttr : public igMatrixAttr {
    IG_DECLARE_META(igModelViewMatrixAttr)
    IG_DECLARE_DRAW_STATE()
};

// Eye space to clip space; identity when made.
class igProjectionMatrixAttr : public igMatrixAttr {
    IG_DECLARE_META(igProjectionMatrixAttr)
    IG_DECLARE_DRAW_STATE()
};

// The window rectangle in pixels from the lower left corner, and the depth range. Empty (0 x 0)
// when made: the drawing code sets the base one from the visual context.
class igViewportAttr : public igAttr {
    IG_DECLARE_META(igViewportAttr)
    IG_DECLARE_DRAW_STATE()
public:
    void setViewport(int x, int y, int width, int height)
    {
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }
    void setDepthRange(float nearDepth, float farDepth)
    {
        m_near = nearDepth;
        m_far = farDepth;
    }
    int getX() const { return m_x; }
    int getY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    float getNear() const { return m_near; }
    float getFar() const { return m_far; }

private:
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    float m_near = 0.0f;
    float m_far = 1.0f;
};

// Which buffers to clear (igClearBits) and to what. Colour and depth when made, to opaque black
// and the far depth.
//
// An action, not drawing state: nothing stacks or restores it. apply clears now, through the
// current write masks and scissor, and leaves GL's clear values as they were.
class igClearAttr : public igAttr {
    IG_DECLARE_META(igClearAttr)
public:
    void apply() const override;
    void setClearMask(int bits) { m_mask = bits & (kClearColor | kClearDepth | kClearStencil); }
    void setColor(const Math::igVec4f& color) { m_color = color; }
    void setDepth(float depth) { m_depth = depth; }
    void setStencil(int stencil) { m_stencil = stencil; }
    int getClearMask() const { return m_mask; }
    const Math::igVec4f& getColor() const { return m_color; }
    float getDepth() const { return m_depth; }
    int getStencil() const { return m_stencil; }

private:
    int m_mask = kClearColor | kClearDepth;
    Math::igVec4f m_color{0.0f, 0.0f, 0.0f, 1.0f};
    float m_depth = 1.0f;
    int m_stencil = 0;
};

}  // namespace Gap::Attrs
