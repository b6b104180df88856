/*
 * Builds and caches the engine render-state attributes that the scene graph shares: on/off
 * switches, fixed functions, colours and fade states taken from the rendering options, materials,
 * layers and the photo overlay texture. Each Get method makes its attribute on the first request
 * and returns the cached one after that, so equal requests share one object. An out-of-range
 * index, a null argument or missing options gives null. Setting changes, layer changes and
 * BeginFrame drop stale entries through Drop, and the next Get rebuilds them from the current
 * settings. BeginFrame also records the frame's model and the largest texture size, which the
 * photo overlay texture must fit.
 */
#include "scenegraph/SceneAttributeFactory.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "database/Dib.h"
#include "database/FaceStyle.h"
#include "database/IModelContext.h"
#include "database/Layer.h"
#include "database/Material.h"
#include "database/Texture.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/engine/AttrStack.h"
#include "scenegraph/engine/Image.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

using Gap::Core::igRef;
using Gap::Math::igVec4f;
using orbisk::imageutils::ImageRep;
using orbisk::utils::CColor;
namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;

namespace {

// Below this a change of a scale is noise from recomputing it, not a new scale.
constexpr float kScaleTolerance = 0.001f;

// Makes one of the plain switch attributes. Its only setting is whether the state is on or off.
template <class T>
igRef<Attrs::igAttr> MakeSwitch(bool on)
{
    auto attr = T::_instantiate();
    attr->setEnabled(on);
    return attr;
}

// The colour mask has no single enable flag, so "on" sets all four channels to the same value.
igRef<Attrs::igAttr> MakeColorMask(bool on)
{
    auto attr = Attrs::igColorMaskAttr::_instantiate();
    attr->setMask(on, on, on, on);
    return attr;
}

using SwitchMaker = igRef<Attrs::igAttr> (*)(bool);

// Indexed by SceneAttributeFactory::StateKind.
constexpr SwitchMaker kSwitchMakers[SceneAttributeFactory::kStateKindCount] = {
    MakeSwitch<Attrs::igAlphaStateAttr>,
    MakeSwitch<Attrs::igBlendStateAttr>,
    MakeColorMask,
    MakeSwitch<Attrs::igDepthStateAttr>,
    MakeSwitch<Attrs::igDepthWriteStateAttr>,
    MakeSwitch<Attrs::igLightingStateAttr>,
    MakeSwitch<Attrs::igLineStippleStateAttr>,
    MakeSwitch<Attrs::igNormalizeNormalsStateAttr>,
    MakeSwitch<Attrs::igPolygonOffsetStateAttr>,
    MakeSwitch<Attrs::igPolygonStippleStateAttr>,
    MakeSwitch<Attrs::igStencilStateAttr>,
    MakeSwitch<Attrs::igTextureStateAttr>,
    MakeSwitch<Attrs::igTextureMatrixStateAttr>,
};

// Indexed by the line stipple index that GetLineStipple accepts. The values go to the engine
// unchanged.
constexpr uint16_t kLineStipplePatterns[SceneAttributeFactory::kLineStippleCount] = {0x0F0F, 0x3333};

// Polygon offset factors, indexed like GetPolygonOffset. The units are the same number times the
// polygon offset scale, so with a scale of 2, index 4 gets factor -1.5 and units -3.
constexpr float kPolygonOffsetSlopes[SceneAttributeFactory::kPolygonOffsetCount] = {4.0f, 3.0f,  2.0f,
                                                                                    1.0f, -1.5f, -2.5f};

// The byte repeated across a row of a 32 x 32 stipple.
uint8_t StippleRowByte(int pattern, int row)
{
    // The result depends only on row % 8, so each pattern repeats every 8 rows. Any index other
    // than 0 takes the second pattern.
    if (pattern == 0)
        return row % 8 == 0 ? 0xFF : 0x01;
    if (row % 8 == 0)
        return 0x11;
    return row % 8 == 4 ? 0x44 : 0x00;
}

bool InRange(int index, int count)
{
    return index >= 0 && index < count;
}

// Keeps the colour's RGB and replaces its alpha. The photo veil and hidden-line surfaces use this
// to pair the background colour with another alpha.
igVec4f WithAlpha(const CColor& color, float alpha)
{
    igVec4f result = MakeColor4f(color);
    result[3] = alpha;
    return result;
}

igRef<Attrs::igColorAttr> MakeColorAttr(const igVec4f& color)
{
    auto attr = Attrs::igColorAttr::_instantiate();
    attr->setColor(color);
    return attr;
}

// Diffuse and ambient get the same colour, so the lit surface shows that colour.
igRef<Attrs::igMaterialAttr> MakeEngineMaterial(const igVec4f& color)
{
    auto attr = Attrs::igMaterialAttr::_instantiate();
    attr->setDiffuse(color);
    attr->setAmbient(color);
    return attr;
}

// -1 for an image layout the engine has no code for.
int EngineImageFormat(int imageFormat)
{
    // MakeTexture turns the -1 from an unknown format into a null texture. It never guesses a
    // layout.
    switch (imageFormat) {
        case orbisk::imageutils::kFormatRGB: return Gap::Gfx::kImageBGR888;
        case orbisk::imageutils::kFormatRGBA: return Gap::Gfx::kImageBGRA8888;
        case orbisk::imageutils::kFormatGrey: return Gap::Gfx::kImageL8;
        default: return -1;
    }
}

bool IsHiddenLine(const CRenderingOptions& options)
{
    return FaceStyle::IsHiddenLine(options.GetRenderingMode());
}

}  // namespace

SceneAttributeFactory::~SceneAttributeFactory() = default;

// Hands the reference to the release list instead of releasing it now. BeginFrame clears the list,
// which ends the list's hold at the start of the next frame. A null reference is skipped, so
// dropping an empty slot twice does nothing.
template <class T>
void SceneAttributeFactory::Drop(igRef<T>& attr)
{
    if (attr)
        m_releaseList.emplace_back(std::move(attr));
}

template <class T, size_t N>
void SceneAttributeFactory::DropAll(std::array<igRef<T>, N>& attrs)
{
    for (auto& attr : attrs)
        Drop(attr);
}

// Switches and fixed state ---------------------------------------------------------------------

Attrs::igAttr* SceneAttributeFactory::GetStateAttr(int kind, bool on)
{
    // Each kind has two cached slots, off and on, at kind * 2 + on. For example, kind 3 switched
    // on uses slot 7. The maker is looked up in kSwitchMakers, so that table's order must match
    // StateKind.
    if (!InRange(kind, kStateKindCount))
        return nullptr;
    auto& slot = m_states[static_cast<size_t>(kind * 2 + (on ? 1 : 0))];
    if (!slot)
        slot = kSwitchMakers[kind](on);
    return slot.get();
}

Attrs::igClipPlaneStateAttr* SceneAttributeFactory::GetClipPlaneState(int plane, bool on)
{
    // One off/on pair of slots per clip plane, indexed like GetStateAttr. The plane number is
    // stored in the attribute as well.
    if (!InRange(plane, Attrs::kMaxClipPlanes))
        return nullptr;
    auto& slot = m_clipPlaneStates[static_cast<size_t>(plane * 2 + (on ? 1 : 0))];
    if (!slot) {
        slot = Attrs::igClipPlaneStateAttr::_instantiate();
        slot->setIndex(plane);
        slot->setEnabled(on);
    }
    return slot.get();
}

Attrs::igLineWidthAttr* SceneAttributeFactory::GetLineWidth(int width)
{
    // A width below 1 becomes 1, and a width above kMaxLineWidth becomes that maximum. The drawn
    // width is the nominal width times the line width scale, but never below 1 pixel. Width 3 at
    // scale 0.25 gives 0.75, which is raised to 1.0.
    const int nominal = std::clamp(width, 1, kMaxLineWidth);
    auto& slot = m_lineWidths[static_cast<size_t>(nominal - 1)];
    if (!slot) {
        slot = Attrs::igLineWidthAttr::_instantiate();
        slot->setWidth(std::max(1.0f, nominal * m_lineWidthScale));
    }
    return slot.get();
}

Attrs::igLineStippleAttr* SceneAttributeFactory::GetLineStipple(int index)
{
    if (!InRange(index, kLineStippleCount))
        return nullptr;
    auto& slot = m_lineStipples[static_cast<size_t>(index)];
    if (!slot) {
        slot = Attrs::igLineStippleAttr::_instantiate();
        slot->setPattern(kLineStipplePatterns[index]);
    }
    return slot.get();
}

Attrs::igPolygonOffsetAttr* SceneAttributeFactory::GetPolygonOffset(int index)
{
    if (!InRange(index, kPolygonOffsetCount))
        return nullptr;
    auto& slot = m_polygonOffsets[static_cast<size_t>(index)];
    if (!slot) {
        slot = Attrs::igPolygonOffsetAttr::_instantiate();
        slot->setFactor(kPolygonOffsetSlopes[index]);
        // The scale is read only when the attribute is made.
        slot->setUnits(kPolygonOffsetSlopes[index] * m_polygonOffsetScale);
    }
    return slot.get();
}

Attrs::igPolygonStippleAttr* SceneAttributeFactory::GetPolygonStipple(int index)
{
    if (!InRange(index, kPolygonStippleCount))
        return nullptr;
    auto& slot = m_polygonStipples[static_cast<size_t>(index)];
    if (!slot) {
        // The stipple is 32 rows of 4 bytes. Each row repeats the byte from StippleRowByte across
        // its width.
        uint8_t pattern[Attrs::igPolygonStippleAttr::kByteCount];
        for (int row = 0; row < 32; ++row)
            std::fill_n(pattern + row * 4, 4, StippleRowByte(index, row));
        slot = Attrs::igPolygonStippleAttr::_instantiate();
        slot->setPattern(pattern);
    }
    return slot.get();
}

Attrs::igCullFaceAttr* SceneAttributeFactory::GetCullFace(int index)
{
    // Two modes, indexed 0 and 1. Culling is enabled in both, and the mode is the boolean index ==
    // 1.
    if (!InRange(index, 2))
        return nullptr;
    auto& slot = m_cullFaces[static_cast<size_t>(index)];
    if (!slot) {
        slot = Attrs::igCullFaceAttr::_instantiate();
        slot->setEnabled(true);
        slot->setMode(index == 1);
    }
    return slot.get();
}

Attrs::igCullFaceAttr* SceneAttributeFactory::GetNoCulling()
{
    // Left as the engine makes it, with no enable or mode set. It is kept apart from the two
    // GetCullFace slots.
    if (!m_noCulling)
        m_noCulling = Attrs::igCullFaceAttr::_instantiate();
    return m_noCulling.get();
}

Attrs::igTwoSidedLightingStateAttr* SceneAttributeFactory::GetTwoSidedLighting()
{
    if (!m_twoSidedLighting) {
        m_twoSidedLighting = Attrs::igTwoSidedLightingStateAttr::_instantiate();
        m_twoSidedLighting->setEnabled(true);
    }
    return m_twoSidedLighting.get();
}

Attrs::igFrontFaceWindingOrderAttr* SceneAttributeFactory::GetFrontFaceWinding(int index)
{
    if (!InRange(index, 2))
        return nullptr;
    auto& slot = m_windings[static_cast<size_t>(index)];
    if (!slot) {
        slot = Attrs::igFrontFaceWindingOrderAttr::_instantiate();
        slot->setOrder(index);
    }
    return slot.get();
}

Attrs::igAlphaFunctionAttr* SceneAttributeFactory::GetAlphaFunction()
{
    if (!m_alphaFunction) {
        m_alphaFunction = Attrs::igAlphaFunctionAttr::_instantiate();
        // Greater than 0, so fragments with zero alpha fail the test. MakeMaterial uses this for
        // materials with transparent parts.
        m_alphaFunction->setFunction(Attrs::kCompareGreater);
        m_alphaFunction->setReference(0.0f);
    }
    return m_alphaFunction.get();
}

Attrs::igDepthFunctionAttr* SceneAttributeFactory::GetDepthFunction()
{
    if (!m_depthFunction) {
        m_depthFunction = Attrs::igDepthFunctionAttr::_instantiate();
        // Passes only where the incoming depth equals the stored depth.
        m_depthFunction->setFunction(Attrs::kCompareEqual);
    }
    return m_depthFunction.get();
}

Attrs::igTextureFunctionAttr* SceneAttributeFactory::GetTextureFunction()
{
    if (!m_textureFunction) {
        m_textureFunction = Attrs::igTextureFunctionAttr::_instantiate();
        m_textureFunction->setMode(Attrs::kTextureModulate);
    }
    return m_textureFunction.get();
}

Attrs::igStencilFunctionAttr* SceneAttributeFactory::GetStencilFunction(int index)
{
    if (!InRange(index, kStencilFunctionCount))
        return nullptr;
    auto& slot = m_stencilFunctions[static_cast<size_t>(index)];
    if (!slot) {
        slot = Attrs::igStencilFunctionAttr::_instantiate();
        // Index 0 always passes, and its middle operation writes the reference 1. Every other
        // index passes only where the stencil equals 1 and keeps the buffer unchanged. Reference,
        // read mask and write mask are all 1, so only the lowest stencil bit is involved.
        slot->setFunction(index == 0 ? Attrs::kCompareAlways : Attrs::kCompareEqual);
        slot->setReference(1);
        slot->setReferenceMask(1);
        slot->setWriteMask(1);
        if (index == 0)
            slot->setOperations(Attrs::kStencilKeep, Attrs::kStencilReplace, Attrs::kStencilKeep);
        else
            slot->setOperations(Attrs::kStencilKeep, Attrs::kStencilKeep, Attrs::kStencilKeep);
    }
    return slot.get();
}

// Colours and geometry states ------------------------------------------------------------------

igRef<Attrs::igColorAttr> SceneAttributeFactory::MakeColor(int slot) const
{
    // Only called through GetColor, which has already checked m_options and the slot range.
    const CRenderingOptions& o = *m_options;
    switch (slot) {
        case kBackgroundColor: return MakeColorAttr(MakeColor4f(o.GetBackgroundColor()));
        case kGuideColor: return MakeColorAttr(MakeColor4f(o.GetGuideColor()));
        // A fixed colour that does not depend on any setting, so no setting change drops it.
        case kHalfRedColor: return MakeColorAttr(igVec4f(1.0f, 0.0f, 0.0f, 0.5f));
        case kEdgeColor: return MakeColorAttr(MakeColor4f(o.GetEdgeColor()));
        case kLockedColor: return MakeColorAttr(MakeColor4f(o.GetLockedColor()));
        case kPhotoVeilColor: {
            // Never quite clear, so that the veil still marks where the photo lies.
            const double opacity = std::clamp(o.GetPhotoInFrontOpacity(), 5.0 / 255.0, 1.0);
            return MakeColorAttr(WithAlpha(o.GetBackgroundColor(), static_cast<float>(1.0 - opacity)));
        }
        case kInactiveSectionColor: return MakeColorAttr(MakeColor4f(o.GetInactiveSectionColor()));
        case kSectionCutColor: return MakeColorAttr(MakeColor4f(o.GetSectionCutColor()));
        case kActiveSectionColor: return MakeColorAttr(MakeColor4f(o.GetActiveSectionColor()));
        case kSectionPlaneFillColor: return MakeColorAttr(MakeColor4f(o.GetSectionPlaneFillColor()));
        case kSelectedColor: return MakeColorAttr(MakeColor4f(o.GetSelectedColor()));
        // Every slot from kRedAxisColor onward maps to an axis number counted from 1, so
        // kRedAxisColor asks for axis 1.
        default: return MakeColorAttr(MakeColor4f(o.GetAxisColor(slot - kRedAxisColor + 1)));
    }
}

Attrs::igColorAttr* SceneAttributeFactory::GetColor(int slot)
{
    if (!m_options || !InRange(slot, kColorCount))
        return nullptr;
    auto& attr = m_colors[static_cast<size_t>(slot)];
    if (!attr)
        attr = MakeColor(slot);
    return attr.get();
}

igRef<Ext::GeometryStateAttr> SceneAttributeFactory::MakeGeometryState(int index) const
{
    auto attr = Ext::GeometryStateAttr::_instantiate();
    // Every index fades toward the background colour, so a background colour change must drop
    // these states (see OnSettingsChanged). Indices other than the two below keep the engine's
    // default mode and fade.
    attr->setFadeColor(MakeColor4f(m_options->GetBackgroundColor()));
    if (index == kOtherInstanceGeometry) {
        attr->setMode(m_options->GetHideOtherInstances() ? Ext::GeometryStateAttr::kHidden
                                                         : Ext::GeometryStateAttr::kFaded);
        attr->setFade(static_cast<float>(m_options->GetInstanceFade()));
    } else if (index == kInactiveGeometry) {
        attr->setMode(m_options->GetHideInactive() ? Ext::GeometryStateAttr::kHidden
                                                   : Ext::GeometryStateAttr::kFaded);
        attr->setFade(static_cast<float>(m_options->GetInactiveFade()));
    }
    return attr;
}

Ext::GeometryStateAttr* SceneAttributeFactory::GetGeometryState(int index)
{
    if (!m_options || !InRange(index, kGeometryStateCount))
        return nullptr;
    auto& attr = m_geometryStates[static_cast<size_t>(index)];
    if (!attr)
        attr = MakeGeometryState(index);
    return attr.get();
}

// Materials and layers ---------------------------------------------------------------------------

IModelContext* SceneAttributeFactory::TextureModel(const CMaterial* material) const
{
    // A material with its own model uses that model's mipmap setting. Otherwise, and for the photo
    // (null material), the model given to BeginFrame is used.
    IModelContext* model = material ? material->GetModel() : nullptr;
    return model ? model : m_frameModel;
}

igRef<Attrs::igTextureAttr> SceneAttributeFactory::MakeTexture(const ImageRep& image, bool mipmaps)
{
    const int format = EngineImageFormat(image.GetFormat());
    const uint8_t* pixels = image.GetPixels();
    // Both an unknown layout and an image without pixels give null, and every caller passes that
    // null on.
    if (format < 0 || !pixels)
        return nullptr;
    const int rowBytes = image.GetBytesPerLine();
    auto engineImage = Gap::Gfx::igImage::_instantiate();
    // The buffer size is rows times bytes per row. For example, 256 rows of 768 bytes gives 196608
    // bytes, computed in size_t so that large images do not overflow int.
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(image.GetHeight());
    if (!engineImage->loadBuffer(format, image.GetWidth(), image.GetHeight(), pixels, bytes, rowBytes))
        return nullptr;
    engineImage->setFlags(Gap::Gfx::kImageFlagTexture);

    auto texture = Attrs::igTextureAttr::_instantiate();
    texture->setImage(engineImage.get(), 0);
    texture->setSource(Attrs::igTextureAttr::kSourceImages);
    texture->setWrapS(Attrs::kWrapRepeat);
    texture->setWrapT(Attrs::kWrapRepeat);
    texture->setMipMapMode(mipmaps);
    // With mipmaps, minification blends between levels. Without them it is plain linear.
    texture->setMinificationFilter(mipmaps ? Attrs::kFilterLinearMipmapLinear : Attrs::kFilterLinear);
    texture->setMagnificationFilter(Attrs::kFilterLinear);
    return texture;
}

igRef<Attrs::igTextureBindAttr> SceneAttributeFactory::MakeMaterialTexture(CMaterial& material)
{
    CTexture* texture = material.GetTexture();
    if (!texture)
        return nullptr;
    // The texture's own alpha is 255 when nothing is to change: its -1 would apply its opacity.
    int alpha = 255;
    // Under x-ray, the texture opacity is scaled by the x-ray opacity: 0.5 times 200 gives 100.
    // Any result is clamped to 0..255 before the image is prepared.
    if (m_options->GetXRay())
        alpha = static_cast<int>(m_options->GetXRayOpacity() * texture->GetOpacity());
    else if (m_options->GetTransparencyEnabled())
        alpha = texture->GetOpacity();
    std::unique_ptr<ImageRep> owned;
    // PrepareImage may return an image that it puts into owned. owned lives until the function
    // returns, which is after MakeTexture has loaded the pixels.
    const ImageRep* image = texture->PrepareImage(std::clamp(alpha, 0, 255), true, owned);
    if (!image)
        return nullptr;
    IModelContext* model = TextureModel(&material);
    auto textureAttr = MakeTexture(*image, model && model->AreMipmapsEnabled());
    if (!textureAttr)
        return nullptr;
    auto bind = Attrs::igTextureBindAttr::_instantiate();
    bind->setTexture(textureAttr.get());
    return bind;
}

igRef<Ext::MaterialAttr> SceneAttributeFactory::MakeMaterial(CMaterial& material)
{
    const CRenderingOptions& o = *m_options;
    const bool xRay = o.GetXRay();
    const bool transparencyEnabled = o.GetTransparencyEnabled();
    // Opacity is 1 minus the transparency, so a transparency of 0.25 gives 0.75. A material that
    // does not use transparency is fully opaque.
    const float opacity =
        material.UsesTransparency() ? static_cast<float>(1.0 - material.GetTransparency()) : 1.0f;

    igVec4f color = MakeColor4f(material.GetDisplayColor());
    // X-ray multiplies both opacities: x-ray 0.5 on a material of opacity 0.75 gives alpha 0.375.
    // Without x-ray, alpha changes only when transparency display is on.
    if (xRay)
        color[3] = static_cast<float>(o.GetXRayOpacity()) * opacity;
    else if (transparencyEnabled && material.UsesTransparency())
        color[3] = opacity;

    const bool modeShowsTextures = FaceStyle::ShowsTextures(o.GetRenderingMode(), o.GetTexturesShown());
    // A managed material with an image shows its texture in every rendering mode. Other materials
    // show their texture only when the mode and the textures-shown setting allow it.
    const bool textured = material.HasTextureImage() && (material.IsManaged() || modeShowsTextures);

    igVec4f surface = color;
    // A textured surface is white, so the texture supplies the colour. In hidden-line mode the
    // surface takes the background colour but keeps the computed alpha. The colour attribute still
    // carries the display colour in both cases.
    if (textured)
        surface = igVec4f(1.0f, 1.0f, 1.0f, 1.0f);
    else if (IsHiddenLine(o))
        surface = WithAlpha(o.GetBackgroundColor(), color[3]);

    bool blend = false;
    bool alphaTest = false;
    bool depthWriteOff = false;
    bool stencilOff = false;
    // X-ray always blends, without depth writes or stencil. A transparent material does the same
    // only when transparency display is on. It also adds the alpha test when part of it is
    // transparent, and writes depth only when it counts as opaque.
    if (xRay) {
        blend = true;
        depthWriteOff = true;
        stencilOff = true;
    } else if (material.IsTransparent() && transparencyEnabled) {
        blend = true;
        alphaTest = material.HasTransparentPart();
        depthWriteOff = !material.IsOpaque();
        stencilOff = true;
    }

    auto attr = Ext::MaterialAttr::_instantiate();
    attr->setMaterial(MakeEngineMaterial(surface).get());
    attr->setColor(MakeColorAttr(color).get());
    if (textured) {
        attr->setTextureState(GetState<Attrs::igTextureStateAttr>(kTextureState, true));
        attr->setTextureBind(MakeMaterialTexture(material).get());
        // Texture coordinates are in model units; one copy of the image spans the texture's size,
        // and t runs down the image.
        const CTexture* texture = material.GetTexture();
        // A scale of 0 or less counts as 1. A width of 2 then maps s = x / 2, which is one copy of
        // the image per 2 model units. The negative height flips t.
        const double width = texture->GetXScale() > 0.0 ? texture->GetXScale() : 1.0;
        const double height = texture->GetYScale() > 0.0 ? texture->GetYScale() : 1.0;
        Gap::Math::igMatrix44f scale;
        scale.makeScale(
            Gap::Math::igVec3f(static_cast<float>(1.0 / width), static_cast<float>(-1.0 / height), 1.0f));
        auto matrix = Attrs::igTextureMatrixAttr::_instantiate();
        matrix->setMatrix(scale);
        attr->setTextureMatrixState(GetState<Attrs::igTextureMatrixStateAttr>(kTextureMatrixState, true));
        attr->setTextureMatrix(matrix.get());
    }
    if (blend)
        attr->setBlendState(GetState<Attrs::igBlendStateAttr>(kBlendState, true));
    if (alphaTest) {
        attr->setAlphaState(GetState<Attrs::igAlphaStateAttr>(kAlphaState, true));
        attr->setAlphaFunction(GetAlphaFunction());
    }
    if (depthWriteOff)
        attr->setDepthWriteState(GetState<Attrs::igDepthWriteStateAttr>(kDepthWriteState, false));
    if (stencilOff)
        attr->setStencilState(GetState<Attrs::igStencilStateAttr>(kStencilState, false));
    return attr;
}

Ext::MaterialAttr* SceneAttributeFactory::GetMaterial(CMaterial* material)
{
    if (!material || !m_options)
        return nullptr;
    // Cached per material pointer. DropMaterial or DropAllMaterials must remove an entry before
    // its material changes or goes away, or the old attribute is returned.
    auto& attr = m_materials[material];
    if (!attr)
        attr = MakeMaterial(*material);
    return attr.get();
}

igRef<Ext::MaterialAttr> SceneAttributeFactory::MakeDefaultMaterial(int index)
{
    const CRenderingOptions& o = *m_options;
    // Index 1 is the front face and any other index the back face. Hidden-line mode paints both
    // with the background colour.
    CColor side = index == 1 ? o.GetFrontFaceColor() : o.GetBackFaceColor();
    if (IsHiddenLine(o))
        side = o.GetBackgroundColor();
    igVec4f color = MakeColor4f(side);
    const bool xRay = o.GetXRay();
    if (xRay)
        color[3] = static_cast<float>(o.GetXRayOpacity());

    auto attr = Ext::MaterialAttr::_instantiate();
    attr->setMaterial(MakeEngineMaterial(color).get());
    attr->setColor(MakeColorAttr(color).get());
    // Texture and texture matrix state are set off explicitly, whereas MakeMaterial leaves them
    // unset on an untextured material.
    attr->setTextureState(GetState<Attrs::igTextureStateAttr>(kTextureState, false));
    attr->setTextureMatrixState(GetState<Attrs::igTextureMatrixStateAttr>(kTextureMatrixState, false));
    if (xRay) {
        attr->setBlendState(GetState<Attrs::igBlendStateAttr>(kBlendState, true));
        attr->setDepthWriteState(GetState<Attrs::igDepthWriteStateAttr>(kDepthWriteState, false));
        attr->setStencilState(GetState<Attrs::igStencilStateAttr>(kStencilState, false));
    }
    return attr;
}

Ext::MaterialAttr* SceneAttributeFactory::GetDefaultMaterial(int index)
{
    if (!m_options || !InRange(index, 2))
        return nullptr;
    auto& attr = m_defaultMaterials[static_cast<size_t>(index)];
    if (!attr)
        attr = MakeDefaultMaterial(index);
    return attr.get();
}

Attrs::igMaterialAttr* SceneAttributeFactory::GetTwoSidedMaterial(const Attrs::igMaterialAttr& front,
                                                                  const Attrs::igMaterialAttr& back)
{
    // The key is 16 floats: front diffuse, front ambient, back diffuse and back ambient, in that
    // order. Two requests with exactly equal colours share one attribute, even if they pass
    // different attribute objects.
    std::array<float, 16> key;
    const igVec4f* colors[4] = {&front.getDiffuse(), &front.getAmbient(), &back.getDiffuse(),
                                &back.getAmbient()};
    for (size_t i = 0; i < 4; ++i)
        std::copy_n(colors[i]->_data, 4, key.begin() + static_cast<std::ptrdiff_t>(4 * i));
    auto& attr = m_twoSidedMaterials[key];
    if (!attr) {
        attr = Attrs::igMaterialAttr::_instantiate();
        attr->setDiffuse(front.getDiffuse());
        attr->setAmbient(front.getAmbient());
        attr->setBackColors(back.getDiffuse(), back.getAmbient());
    }
    return attr.get();
}

Ext::LayerAttr* SceneAttributeFactory::GetLayer(CLayer* layer)
{
    if (!layer)
        return nullptr;
    // One attribute per layer pointer. Layer attributes are not dropped by any method in this
    // file.
    auto& attr = m_layers[layer];
    if (!attr) {
        attr = Ext::LayerAttr::_instantiate();
        attr->setLayer(layer);
    }
    return attr.get();
}

// The photo overlay ------------------------------------------------------------------------------

int SceneAttributeFactory::NearestPowerOfTwo(int size)
{
    // Rounds to the nearer power of two, and a tie rounds up. Size 5 gives 4 because 10 < 12. Size
    // 6 gives 8 because 12 is not below 12. Size 1000 gives 1024, and size 600 gives 512. A size
    // below 1 gives 1.
    if (size < 1)
        return 1;
    int below = 1;
    while (below <= size / 2)
        below *= 2;
    // In halves, so that a size of 1 (whose half power is 0 in integers) stays 1.
    return 2 * static_cast<int64_t>(size) < 3 * static_cast<int64_t>(below) ? below : below * 2;
}

Attrs::igTextureBindAttr* SceneAttributeFactory::GetOverlayTexture(CDib* image)
{
    // The same image returns the cached texture. m_overlayImage is set only after a texture has
    // been made, so this never returns a texture built for another image.
    if (image && image == m_overlayImage)
        return m_overlayTexture.get();
    Drop(m_overlayTexture);
    m_overlayImage = nullptr;

    const ImageRep* pixels = image ? image->GetImageRep() : nullptr;
    if (!pixels || pixels->GetWidth() < 1 || pixels->GetHeight() < 1)
        return nullptr;
    // Each side is rounded to a power of two and then capped by the largest texture size from
    // BeginFrame. A 1000 x 600 photo becomes 1024 x 512, or 512 x 512 when the maximum is 512. It
    // is rescaled only if a side changed, and a failed rescale gives null.
    const int width = std::min(NearestPowerOfTwo(pixels->GetWidth()), m_maxTextureSize);
    const int height = std::min(NearestPowerOfTwo(pixels->GetHeight()), m_maxTextureSize);
    std::unique_ptr<ImageRep> scaled;
    if (width != pixels->GetWidth() || height != pixels->GetHeight()) {
        scaled = std::make_unique<ImageRep>();
        if (!scaled->CopyScaledFrom(*pixels, width, height))
            return nullptr;
        pixels = scaled.get();
    }
    IModelContext* model = TextureModel(nullptr);
    auto texture = MakeTexture(*pixels, model && model->AreMipmapsEnabled());
    if (!texture)
        return nullptr;
    // The photo is drawn once across the quad; repeating would bleed the opposite edge in.
    texture->setWrapS(Attrs::kWrapClamp);
    texture->setWrapT(Attrs::kWrapClamp);
    texture->setMipMapMode(true);
    m_overlayTexture = Attrs::igTextureBindAttr::_instantiate();
    m_overlayTexture->setTexture(texture.get());
    m_overlayImage = image;
    return m_overlayTexture.get();
}

// Scales, frames and changes -------------------------------------------------------------------------

void SceneAttributeFactory::SetLineWidthScale(float scale)
{
    // Changes smaller than the tolerance are ignored, for example 1.0 to 1.0005. Cached widths are
    // updated in place, so at scale 1.5 width 3 becomes 4.5, and width 1 at scale 0.5 stays 1.
    if (std::fabs(scale - m_lineWidthScale) < kScaleTolerance)
        return;
    m_lineWidthScale = scale;
    for (int n = 1; n <= kMaxLineWidth; ++n) {
        if (auto& attr = m_lineWidths[static_cast<size_t>(n - 1)])
            attr->setWidth(std::max(1.0f, n * scale));
    }
}

void SceneAttributeFactory::SetPolygonOffsetScale(float scale)
{
    // Only the stored scale changes. GetPolygonOffset reads it when it makes an attribute.
    if (std::fabs(scale - m_polygonOffsetScale) < kScaleTolerance)
        return;
    m_polygonOffsetScale = scale;
}

void SceneAttributeFactory::BeginFrame(CZephyronModel* model, Attrs::igCapabilityManager* capabilities)
{
    // Releases everything dropped during the previous frame.
    m_releaseList.clear();
    m_frameModel = model;

    const CBackgroundImage* photo = model ? model->GetBackgroundImage() : nullptr;
    // The cached photo texture stays only while the model's background image still shows the same
    // display image. Otherwise it is dropped, and GetOverlayTexture rebuilds it on the next
    // request.
    if (!photo || photo->GetDisplayImage() != m_overlayImage) {
        Drop(m_overlayTexture);
        m_overlayImage = nullptr;
    }
    Drop(m_colors[kPhotoVeilColor]);

    if (!capabilities)
        return;
    // 0 is the manager's answer when it cannot tell; the last known size is better than none.
    const int maxSize = capabilities->getCapability(Attrs::igCapabilityManager::kMaxTextureSize);
    if (maxSize > 0)
        m_maxTextureSize = maxSize;
}

void SceneAttributeFactory::OnSettingsChanged(int property)
{
    // Each property drops only the attributes built from it, and the next Get call rebuilds them.
    // A background change also affects fade states, and in hidden-line mode every material
    // surface, because those use the background colour.
    switch (property) {
        case CRenderingOptions::kBackgroundColorProperty:
            Drop(m_colors[kBackgroundColor]);
            DropAll(m_geometryStates);
            if (m_options && IsHiddenLine(*m_options))
                DropAllMaterials();
            break;
        case CRenderingOptions::kRenderingModeProperty:
        case CRenderingOptions::kTexturesShownProperty:
        case CRenderingOptions::kXRayProperty:
        case CRenderingOptions::kTransparencyEnabledProperty: DropAllMaterials(); break;
        case CRenderingOptions::kEdgeColorProperty: Drop(m_colors[kEdgeColor]); break;
        case CRenderingOptions::kSelectedColorProperty: Drop(m_colors[kSelectedColor]); break;
        case CRenderingOptions::kGuideColorProperty: Drop(m_colors[kGuideColor]); break;
        case CRenderingOptions::kFadeProperty: DropAll(m_geometryStates); break;
        case CRenderingOptions::kLockedColorProperty: Drop(m_colors[kLockedColor]); break;
        // Face colours feed only the default front and back materials.
        case CRenderingOptions::kFaceColorsProperty: DropAll(m_defaultMaterials); break;
        case CRenderingOptions::kInactiveSectionColorProperty: Drop(m_colors[kInactiveSectionColor]); break;
        case CRenderingOptions::kActiveSectionColorProperty: Drop(m_colors[kActiveSectionColor]); break;
        case CRenderingOptions::kSectionCutColorProperty: Drop(m_colors[kSectionCutColor]); break;
        default: break;
    }
}

void SceneAttributeFactory::DropMaterial(CMaterial* material)
{
    // An unknown or null material does nothing.
    const auto found = m_materials.find(material);
    if (found == m_materials.end())
        return;
    Drop(found->second);
    m_materials.erase(found);
}

void SceneAttributeFactory::DropAllMaterials()
{
    // Drops every material entry, both default materials and all two-sided combinations. The maps
    // are cleared so that the next request builds fresh entries.
    for (auto& entry : m_materials)
        Drop(entry.second);
    m_materials.clear();
    DropAll(m_defaultMaterials);
    // Not stale, but the colours of materials gone need not stay.
    for (auto& entry : m_twoSidedMaterials)
        Drop(entry.second);
    m_twoSidedMaterials.clear();
}

void SceneAttributeFactory::OnLayerChanged(int code, CLayer* layer)
{
    // Only code 1 with a layer drops anything: the cached attribute of that layer's material.
    if (code == 1 && layer)
        DropMaterial(layer->GetMaterial());
}

}  // namespace zephyron::graphics
