/*
 * Registers a meta-object for each attribute class, naming its base, with igStateAttr and
 * igMatrixAttr registered as abstract parents, and implements the setters that take codes. Each
 * such setter checks the code against its table's inclusive range through SetCode and stores it
 * only when it fits; otherwise it returns false and keeps the old value. The texture setters also
 * mark the GL texture object stale after an accepted change, so the next getGLName rebuilds it.
 */
#include "scenegraph/engine/Attrs.h"

#include <cstring>

namespace Gap::Attrs {

IG_DEFINE_ABSTRACT_META(igStateAttr, igAttr)
IG_DEFINE_META(igAlphaStateAttr, igStateAttr)
IG_DEFINE_META(igBlendStateAttr, igStateAttr)
IG_DEFINE_META(igDepthStateAttr, igStateAttr)
IG_DEFINE_META(igDepthWriteStateAttr, igStateAttr)
IG_DEFINE_META(igLightingStateAttr, igStateAttr)
IG_DEFINE_META(igTwoSidedLightingStateAttr, igStateAttr)
IG_DEFINE_META(igLineStippleStateAttr, igStateAttr)
IG_DEFINE_META(igNormalizeNormalsStateAttr, igStateAttr)
IG_DEFINE_META(igPolygonOffsetStateAttr, igStateAttr)
IG_DEFINE_META(igPolygonStippleStateAttr, igStateAttr)
IG_DEFINE_META(igStencilStateAttr, igStateAttr)
IG_DEFINE_META(igTextureStateAttr, igStateAttr)
IG_DEFINE_META(igTextureMatrixStateAttr, igStateAttr)
IG_DEFINE_META(igClipPlaneStateAttr, igStateAttr)

IG_DEFINE_META(igColorMaskAttr, igAttr)
IG_DEFINE_META(igColorAttr, igAttr)
IG_DEFINE_META(igLineWidthAttr, igAttr)
IG_DEFINE_META(igLineStippleAttr, igAttr)
IG_DEFINE_META(igPolygonOffsetAttr, igAttr)
IG_DEFINE_META(igPolygonStippleAttr, igAttr)
IG_DEFINE_META(igFrontFaceWindingOrderAttr, igAttr)
IG_DEFINE_META(igCullFaceAttr, igAttr)
IG_DEFINE_META(igPolygonModeAttr, igAttr)
IG_DEFINE_META(igAlphaFunctionAttr, igAttr)
IG_DEFINE_META(igDepthFunctionAttr, igAttr)
IG_DEFINE_META(igStencilFunctionAttr, igAttr)
IG_DEFINE_META(igMaterialAttr, igAttr)
IG_DEFINE_META(igTextureAttr, igAttr)
IG_DEFINE_META(igTextureBindAttr, igAttr)
IG_DEFINE_META(igTextureFunctionAttr, igAttr)
IG_DEFINE_ABSTRACT_META(igMatrixAttr, igAttr)
IG_DEFINE_META(igTextureMatrixAttr, igMatrixAttr)
IG_DEFINE_META(igClipPlaneAttr, igAttr)
IG_DEFINE_META(igModelViewMatrixAttr, igMatrixAttr)
IG_DEFINE_META(igProjectionMatrixAttr, igMatrixAttr)
IG_DEFINE_META(igViewportAttr, igAttr)
IG_DEFINE_META(igClearAttr, igAttr)

namespace {

// Inclusive at both ends: InRange(5, 0, 5) is true, InRange(6, 0, 5) is false.
bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

// Stores the code when it lies in first..last.
bool SetCode(int& field, int value, int first, int last)
{
    if (!InRange(value, first, last))
        return false;
    field = value;
    return true;
}

}  // namespace

bool igClipPlaneStateAttr::setIndex(int index)
{
    // With kMaxClipPlanes 6 this accepts 0..5. setIndex(6) fails, and the plane keeps its index
    // and with it its stack sub-slot.
    return SetCode(m_index, index, 0, kMaxClipPlanes - 1);
}

igPolygonStippleAttr::igPolygonStippleAttr()
{
    // Every bit is set, so an attribute never given a pattern lets every pixel through.
    std::memset(m_pattern, 0xFF, sizeof m_pattern);
}

void igPolygonStippleAttr::setPattern(const uint8_t* pattern)
{
    // A null pointer leaves the current pattern unchanged.
    if (pattern)
        std::memcpy(m_pattern, pattern, sizeof m_pattern);
}

bool igFrontFaceWindingOrderAttr::setOrder(int order)
{
    return SetCode(m_order, order, kWindingClockwise, kWindingCounterClockwise);
}

bool igPolygonModeAttr::setMode(int mode)
{
    return SetCode(m_mode, mode, kPolygonPoints, kPolygonFill);
}

bool igAlphaFunctionAttr::setFunction(int function)
{
    // Codes 0..7, the GL_NEVER..GL_ALWAYS order the drawing code adds to GL_NEVER.
    return SetCode(m_function, function, kCompareNever, kCompareAlways);
}

bool igDepthFunctionAttr::setFunction(int function)
{
    return SetCode(m_function, function, kCompareNever, kCompareAlways);
}

bool igStencilFunctionAttr::setFunction(int function)
{
    return SetCode(m_function, function, kCompareNever, kCompareAlways);
}

bool igStencilFunctionAttr::setOperations(int stencilFail, int depthPass, int depthFail)
{
    // All three codes are checked before any is stored, so a bad third code leaves the first two
    // unchanged as well.
    for (int op : {stencilFail, depthPass, depthFail}) {
        if (!InRange(op, kStencilKeep, kStencilInvert))
            return false;
    }
    m_stencilFail = stencilFail;
    // The second argument is the operation for when both tests pass, and it is kept in m_pass.
    m_pass = depthPass;
    m_depthFail = depthFail;
    return true;
}

bool igTextureAttr::setImage(Gfx::igImage* image, int level)
{
    // kMaxLevels 17 gives levels 0..16; level 17 is refused and nothing is held.
    if (!InRange(level, 0, kMaxLevels - 1))
        return false;
    m_images[level] = image;
    // The texture is marked stale even when the level is cleared with null, so the next getGLName
    // rebuilds the GL texture.
    m_glStale = true;
    return true;
}

Gfx::igImage* igTextureAttr::getImage(int level) const
{
    // A level out of range reads as no image rather than indexing past the array.
    return InRange(level, 0, kMaxLevels - 1) ? m_images[level].get() : nullptr;
}

bool igTextureAttr::setSource(int source)
{
    // The range holds a single value, so only kSourceImages (0) is accepted.
    return SetCode(m_source, source, kSourceImages, kSourceImages);
}

bool igTextureAttr::setWrapS(int wrap)
{
    // A refused code returns before the stale flag is set, so it forces no re-upload.
    if (!SetCode(m_wrapS, wrap, kWrapClamp, kWrapRepeat))
        return false;
    m_glStale = true;
    return true;
}

bool igTextureAttr::setWrapT(int wrap)
{
    if (!SetCode(m_wrapT, wrap, kWrapClamp, kWrapRepeat))
        return false;
    m_glStale = true;
    return true;
}

bool igTextureAttr::setMinificationFilter(int filter)
{
    if (!SetCode(m_minFilter, filter, kFilterNearest, kFilterLinearMipmapLinear))
        return false;
    m_glStale = true;
    return true;
}

bool igTextureAttr::setMagnificationFilter(int filter)
{
    // The range ends at kFilterLinear, so the mip-map filters (codes 2..5) are refused for
    // magnification.
    if (!SetCode(m_magFilter, filter, kFilterNearest, kFilterLinear))
        return false;
    m_glStale = true;
    return true;
}

bool igTextureFunctionAttr::setMode(int mode)
{
    // Codes 0..3, modulate through blend.
    return SetCode(m_mode, mode, kTextureModulate, kTextureBlend);
}

bool igClipPlaneAttr::setIndex(int index)
{
    return SetCode(m_index, index, 0, kMaxClipPlanes - 1);
}

}  // namespace Gap::Attrs
