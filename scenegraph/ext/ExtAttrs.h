#pragma once
// The extension's attributes: the bundle of engine attributes that draws one model material, the
// markers the shaders read back from the attribute stack (layer, component instance, geometry
// state), and the ray, a geometry attribute without finite extent for endless guide lines.
//
// The model's entities are only named here (pointers that are not owned), so the extension never
// includes the model's headers.

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"

class CLayer;
class CComponentInstance;

namespace Gap::zephyron {

// Everything a material sets when a face is drawn with it. Each member is a shared engine
// attribute held with one reference, or null when the material leaves that state as it finds it.
// Shaders push the members, not the bundle.
class MaterialAttr : public Attrs::igAttr {
    IG_DECLARE_META(MaterialAttr)
public:
    void setMaterial(Attrs::igMaterialAttr* attr) { m_material = attr; }
    void setColor(Attrs::igColorAttr* attr) { m_color = attr; }
    void setTextureState(Attrs::igTextureStateAttr* attr) { m_textureState = attr; }
    void setTextureBind(Attrs::igTextureBindAttr* attr) { m_textureBind = attr; }
    void setTextureMatrixState(Attrs::igTextureMatrixStateAttr* attr) { m_textureMatrixState = attr; }
    void setTextureMatrix(Attrs::igTextureMatrixAttr* attr) { m_textureMatrix = attr; }
    void setBlendState(Attrs::igBlendStateAttr* attr) { m_blendState = attr; }
    void setAlphaState(Attrs::igAlphaStateAttr* attr) { m_alphaState = attr; }
    void setAlphaFunction(Attrs::igAlphaFunctionAttr* attr) { m_alphaFunction = attr; }
    void setDepthWriteState(Attrs::igDepthWriteStateAttr* attr) { m_depthWriteState = attr; }
    void setStencilState(Attrs::igStencilStateAttr* attr) { m_stencilState = attr; }

    Attrs::igMaterialAttr* getMaterial() const { return m_material.get(); }
    Attrs::igColorAttr* getColor() const { return m_color.get(); }
    Attrs::igTextureStateAttr* getTextureState() const { return m_textureState.get(); }
    Attrs::igTextureBindAttr* getTextureBind() const { return m_textureBind.get(); }
    Attrs::igTextureMatrixStateAttr* getTextureMatrixState() const { return m_textureMatrixState.get(); }
    Attrs::igTextureMatrixAttr* getTextureMatrix() const { return m_textureMatrix.get(); }
    Attrs::igBlendStateAttr* getBlendState() const { return m_blendState.get(); }
    Attrs::igAlphaStateAttr* getAlphaState() const { return m_alphaState.get(); }
    Attrs::igAlphaFunctionAttr* getAlphaFunction() const { return m_alphaFunction.get(); }
    Attrs::igDepthWriteStateAttr* getDepthWriteState() const { return m_depthWriteState.get(); }
    Attrs::igStencilStateAttr* getStencilState() const { return m_stencilState.get(); }

private:
    Core::igRef<Attrs::igMaterialAttr> m_material;
    Core::igRef<Attrs::igColorAttr> m_color;
    Core::igRef<Attrs::igTextureStateAttr> m_textureState;
    Core::igRef<Attrs::igTextureBindAttr> m_textureBind;
    Core::igRef<Attrs::igTextureMatrixStateAttr> m_textureMatrixState;
    Core::igRef<Attrs::igTextureMatrixAttr> m_textureMatrix;
    Core::igRef<Attrs::igBlendStateAttr> m_blendState;
    Core::igRef<Attrs::igAlphaStateAttr> m_alphaState;
    Core::igRef<Attrs::igAlphaFunctionAttr> m_alphaFunction;
    Core::igRef<Attrs::igDepthWriteStateAttr> m_depthWriteState;
    Core::igRef<Attrs::igStencilStateAttr> m_stencilState;
};

// Marks what is below it as drawn on a layer, so that visibility and colour by layer can be
// decided from the topmost one on the stack. Draws nothing.
class LayerAttr : public Attrs::igAttr {
    IG_DECLARE_META(LayerAttr)
public:
    void setLayer(CLayer* layer) { m_layer = layer; }
    CLayer* getLayer() const { return m_layer; }

private:
    CLayer* m_layer = nullptr;
};

// How the geometry below is shown relative to the component being edited. Draws nothing; the face
// and component shaders read the topmost one.
class GeometryStateAttr : public Attrs::igAttr {
    IG_DECLARE_META(GeometryStateAttr)
public:
    enum Mode : int {
        kNormal = 0,
        kFaded = 1,   // colours lerped towards the fade colour by the fade amount
        kHidden = 2,  // not drawn
    };

    // False, and unchanged, for another value.
    bool setMode(int mode);
    int getMode() const { return m_mode; }
    // 0 keeps the geometry's own colours, 1 gives the fade colour.
    void setFade(float fade) { m_fade = fade; }
    float getFade() const { return m_fade; }
    void setFadeColor(const Math::igVec4f& color) { m_fadeColor = color; }
    const Math::igVec4f& getFadeColor() const { return m_fadeColor; }

private:
    int m_mode = kNormal;
    float m_fade = 0.0f;
    Math::igVec4f m_fadeColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// Marks what is below it as placed by one component instance; the stack of these is the instance
// path the shaders compare with the model's active path. Draws nothing.
class ComponentInstanceAttr : public Attrs::igAttr {
    IG_DECLARE_META(ComponentInstanceAttr)
public:
    void setEntity(CComponentInstance* instance) { m_entity = instance; }
    CComponentInstance* getEntity() const { return m_entity; }

private:
    CComponentInstance* m_entity = nullptr;
};

// A half-line from an origin along a direction, for guide lines that reach the view's limits. Its
// vertex data is the segment from the origin to origin + direction drawn as one line, which the
// drawing code stretches to the view; it has no bound, so nodes holding it are never culled.
class Ray : public Attrs::igGeometryAttr {
    IG_DECLARE_META(Ray)
public:
    // The direction need not be unit; a zero one draws nothing useful.
    void Init(const Math::igVec3f& origin, const Math::igVec3f& direction);
    const Math::igVec3f& getOrigin() const { return m_origin; }
    const Math::igVec3f& getDirection() const { return m_direction; }

    // Leaves the box as it is: no finite box holds a ray.
    bool extendBound(Math::igAABox& box) const override;
    // From the origin to the point at infinity along the direction (w = 0), which GL clips at
    // the view's limits.
    void draw() const override;

private:
    Math::igVec3f m_origin;
    Math::igVec3f m_direction{1.0f, 0.0f, 0.0f};
};

}  // namespace Gap::zephyron
