#pragma once
// SceneAttributeFactory: the engine attributes a scene's shaders push (switches, colours, line
// and polygon styles, tests, materials with their textures, layer and geometry-state markers, the
// photo overlay texture), made on first request and then shared, one object per value, so that
// the engine can compare drawing state by identity and nothing is made per node or per frame.
//
// Colours and materials come from the scene's display settings and the model's materials; the
// scene drops what a change of those affects. A dropped attribute may still sit on an attribute
// stack or in a recorded display list of the frame being drawn, so it goes to a release list and
// is only released at the next BeginFrame.
//
// The factory holds one reference to every attribute it keeps; an accessor's pointer stays valid
// while the factory keeps the attribute (until it is dropped and a frame has begun). It calls no
// GL itself, except through the capability manager handed to BeginFrame.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/ext/ExtAttrs.h"

class CDib;
class CLayer;
class CMaterial;
class CRenderingOptions;
class CZephyronModel;
class IModelContext;

namespace orbisk::imageutils {
class ImageRep;
}

namespace Gap::Attrs {
class igCapabilityManager;
}

namespace zephyron::graphics {

class SceneAttributeFactory {
public:
    // State kinds of GetStateAttr; each has an off and an on attribute.
    enum StateKind : int {
        kAlphaState = 0,
        kBlendState = 1,
        kColorMaskState = 2,  // on: all four channels written; off: none
        kDepthState = 3,
        kDepthWriteState = 4,
        kLightingState = 5,
        kLineStippleState = 6,
        kNormalizeNormalsState = 7,
        kPolygonOffsetState = 8,
        kPolygonStippleState = 9,
        kStencilState = 10,
        kTextureState = 11,
        kTextureMatrixState = 12,
        kStateKindCount = 13
    };

    // Slots of GetColor.
    enum ColorSlot : int {
        kBackgroundColor = 0,
        kGuideColor = 1,
        kHalfRedColor = 2,
        kEdgeColor = 3,
        kLockedColor = 4,
        // The background colour as a veil over the photo in front; remade every frame.
        kPhotoVeilColor = 5,
        kInactiveSectionColor = 6,  // property 40
        kSectionCutColor = 7,
        kActiveSectionColor = 8,  // property 41
        kSectionPlaneFillColor = 9,
        kSelectedColor = 10,
        kRedAxisColor = 11,
        kGreenAxisColor = 12,
        kBlueAxisColor = 13,
        kColorCount = 14
    };

    // Slots of GetGeometryState.
    enum GeometryState : int {
        kNormalGeometry = 0,
        kOtherInstanceGeometry = 1,  // other instances of the component being edited
        kInactiveGeometry = 2,       // everything outside the component being edited
        kGeometryStateCount = 3
    };

    static constexpr int kMaxLineWidth = 22;
    static constexpr int kLineStippleCount = 2;
    static constexpr int kPolygonOffsetCount = 6;
    static constexpr int kPolygonStippleCount = 2;
    static constexpr int kStencilFunctionCount = 2;
    // Until the engine reports its own at the first frame.
    static constexpr int kInitialMaxTextureSize = 1024;

    SceneAttributeFactory() = default;
    // Releases every attribute it keeps, dropped ones included.
    ~SceneAttributeFactory();
    SceneAttributeFactory(const SceneAttributeFactory&) = delete;
    SceneAttributeFactory& operator=(const SceneAttributeFactory&) = delete;

    // Not owned. Without settings there are no colours, materials or geometry states.
    void SetRenderingOptions(CRenderingOptions* options) { m_options = options; }
    CRenderingOptions* GetRenderingOptions() const { return m_options; }

    // Every accessor answers null for an index outside its range.
    // An igStateAttr for every kind but kColorMaskState, which is an igColorMaskAttr.
    Gap::Attrs::igAttr* GetStateAttr(int kind, bool on);
    Gap::Attrs::igClipPlaneStateAttr* GetClipPlaneState(int plane, bool on);
    Gap::Attrs::igColorAttr* GetColor(int slot);
    // The nominal width is clamped to 1 .. kMaxLineWidth; pixels = max(1, width x scale).
    Gap::Attrs::igLineWidthAttr* GetLineWidth(int width);
    // 0: pattern 0x0F0F, 1: 0x3333.
    Gap::Attrs::igLineStippleAttr* GetLineStipple(int index);
    // Slope factors 4, 3, 2, 1, -1.5, -2.5; the units are the slope factor times the scale at the
    // time the offset was made.
    Gap::Attrs::igPolygonOffsetAttr* GetPolygonOffset(int index);
    // 0: an 8-pixel grid; 1: sparse dots.
    Gap::Attrs::igPolygonStippleAttr* GetPolygonStipple(int index);
    // 0 culls back faces, 1 front faces.
    Gap::Attrs::igCullFaceAttr* GetCullFace(int index);
    // Culls nothing.
    Gap::Attrs::igCullFaceAttr* GetNoCulling();
    // Switched on: faces drawn with both sides in one pass light their backs too.
    Gap::Attrs::igTwoSidedLightingStateAttr* GetTwoSidedLighting();
    // The winding order equals the index.
    Gap::Attrs::igFrontFaceWindingOrderAttr* GetFrontFaceWinding(int index);
    Gap::zephyron::GeometryStateAttr* GetGeometryState(int index);
    // Passes what is not fully transparent.
    Gap::Attrs::igAlphaFunctionAttr* GetAlphaFunction();
    // Equal depth.
    Gap::Attrs::igDepthFunctionAttr* GetDepthFunction();
    // Modulate.
    Gap::Attrs::igTextureFunctionAttr* GetTextureFunction();
    // 0 always passes and writes 1 where the depth test passes; 1 passes where 1 is stored.
    Gap::Attrs::igStencilFunctionAttr* GetStencilFunction(int index);

    // One bundle per material, built once until dropped.
    Gap::zephyron::MaterialAttr* GetMaterial(CMaterial* material);
    Gap::zephyron::LayerAttr* GetLayer(CLayer* layer);
    // For faces without a material: 1 the front side, 0 the back side.
    Gap::zephyron::MaterialAttr* GetDefaultMaterial(int index);
    // The front's colours on front faces and the back's on back faces, one object per four
    // colours, for both sides of faces drawn in one pass.
    Gap::Attrs::igMaterialAttr* GetTwoSidedMaterial(const Gap::Attrs::igMaterialAttr& front,
                                                    const Gap::Attrs::igMaterialAttr& back);
    // The clamped, power-of-two texture of the background photo drawn in front; one at a time.
    Gap::Attrs::igTextureBindAttr* GetOverlayTexture(CDib* image);

    // Changes under 0.001 are ignored. A new line-width scale resizes every cached width; a new
    // polygon-offset scale only reaches offsets made afterwards.
    void SetLineWidthScale(float scale);
    float GetLineWidthScale() const { return m_lineWidthScale; }
    void SetPolygonOffsetScale(float scale);
    float GetPolygonOffsetScale() const { return m_polygonOffsetScale; }
    // Limits the overlay texture only; material textures follow the model's texture-size limit.
    int GetMaxTextureSize() const { return m_maxTextureSize; }

    // Once per traversal: releases what was dropped, drops the overlay texture when the model's
    // photo changed and the photo veil colour, and takes the engine's maximum texture size (the
    // capability manager asks GL, so its context must be current). Either may be null.
    void BeginFrame(CZephyronModel* model, Gap::Attrs::igCapabilityManager* capabilities);
    // A "Rendering Options Change" property number.
    void OnSettingsChanged(int property);
    void DropMaterial(CMaterial* material);
    // Every material's bundle and both default materials.
    void DropAllMaterials();
    // Code 1 (the layer's colour changed) drops the layer material's bundle.
    void OnLayerChanged(int code, CLayer* layer);

    // The power of two nearest to a size of at least 1, halves rounding up (768 gives 1024).
    static int NearestPowerOfTwo(int size);

    // Attributes dropped and not yet released.
    int GetReleaseListCount() const { return static_cast<int>(m_releaseList.size()); }

private:
    template <class T>
    void Drop(Gap::Core::igRef<T>& attr);
    template <class T, size_t N>
    void DropAll(std::array<Gap::Core::igRef<T>, N>& attrs);
    template <class T>
    T* GetState(int kind, bool on)
    {
        return static_cast<T*>(GetStateAttr(kind, on));
    }

    Gap::Core::igRef<Gap::zephyron::MaterialAttr> MakeMaterial(CMaterial& material);
    Gap::Core::igRef<Gap::zephyron::MaterialAttr> MakeDefaultMaterial(int index);
    Gap::Core::igRef<Gap::Attrs::igTextureBindAttr> MakeMaterialTexture(CMaterial& material);
    // Null for a pixel format the engine has no code for, or pixels it refuses.
    static Gap::Core::igRef<Gap::Attrs::igTextureAttr> MakeTexture(const orbisk::imageutils::ImageRep& image,
                                                                   bool mipmaps);
    Gap::Core::igRef<Gap::Attrs::igColorAttr> MakeColor(int slot) const;
    Gap::Core::igRef<Gap::zephyron::GeometryStateAttr> MakeGeometryState(int index) const;
    // The model whose mip-map switch textures follow.
    IModelContext* TextureModel(const CMaterial* material) const;

    CRenderingOptions* m_options = nullptr;
    IModelContext* m_frameModel = nullptr;
    int m_maxTextureSize = kInitialMaxTextureSize;
    float m_lineWidthScale = 1.0f;
    float m_polygonOffsetScale = 1.0f;

    // Index kind * 2 + on.
    std::array<Gap::Core::igRef<Gap::Attrs::igAttr>, kStateKindCount * 2> m_states;
    // Index plane * 2 + on.
    std::array<Gap::Core::igRef<Gap::Attrs::igClipPlaneStateAttr>, Gap::Attrs::kMaxClipPlanes * 2>
        m_clipPlaneStates;
    std::map<CMaterial*, Gap::Core::igRef<Gap::zephyron::MaterialAttr>> m_materials;
    std::array<Gap::Core::igRef<Gap::zephyron::MaterialAttr>, 2> m_defaultMaterials;
    // Keyed by the front's diffuse and ambient colours, then the back's.
    std::map<std::array<float, 16>, Gap::Core::igRef<Gap::Attrs::igMaterialAttr>> m_twoSidedMaterials;
    std::map<CLayer*, Gap::Core::igRef<Gap::zephyron::LayerAttr>> m_layers;
    std::array<Gap::Core::igRef<Gap::Attrs::igColorAttr>, kColorCount> m_colors;
    std::array<Gap::Core::igRef<Gap::Attrs::igLineStippleAttr>, kLineStippleCount> m_lineStipples;
    // Index width - 1.
    std::array<Gap::Core::igRef<Gap::Attrs::igLineWidthAttr>, kMaxLineWidth> m_lineWidths;
    std::array<Gap::Core::igRef<Gap::Attrs::igPolygonOffsetAttr>, kPolygonOffsetCount> m_polygonOffsets;
    std::array<Gap::Core::igRef<Gap::Attrs::igPolygonStippleAttr>, kPolygonStippleCount> m_polygonStipples;
    Gap::Core::igRef<Gap::Attrs::igAlphaFunctionAttr> m_alphaFunction;
    std::array<Gap::Core::igRef<Gap::Attrs::igStencilFunctionAttr>, kStencilFunctionCount> m_stencilFunctions;
    Gap::Core::igRef<Gap::Attrs::igDepthFunctionAttr> m_depthFunction;
    std::array<Gap::Core::igRef<Gap::Attrs::igCullFaceAttr>, 2> m_cullFaces;
    Gap::Core::igRef<Gap::Attrs::igCullFaceAttr> m_noCulling;
    Gap::Core::igRef<Gap::Attrs::igTwoSidedLightingStateAttr> m_twoSidedLighting;
    std::array<Gap::Core::igRef<Gap::Attrs::igFrontFaceWindingOrderAttr>, 2> m_windings;
    std::array<Gap::Core::igRef<Gap::zephyron::GeometryStateAttr>, kGeometryStateCount> m_geometryStates;
    Gap::Core::igRef<Gap::Attrs::igTextureFunctionAttr> m_textureFunction;
    Gap::Core::igRef<Gap::Attrs::igTextureBindAttr> m_overlayTexture;
    // What m_overlayTexture was made from; only compared, never dereferenced.
    const CDib* m_overlayImage = nullptr;
    std::vector<Gap::Core::igRef<Gap::Core::igObject>> m_releaseList;
};

}  // namespace zephyron::graphics
