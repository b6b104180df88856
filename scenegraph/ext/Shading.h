#pragma once
// The extension's shading: the shader bases the renderer's shaders derive from, the library of
// thirteen shader slots a traversal draws the extension's nodes with, and the pixel-size scale
// kept on a traversal.
//
// When the traversal reaches a node of the extension (a ShadedNode), it hands it to the shader in
// the node's slot of the library installed on the traversal; with a library but no shader in that
// slot the node is not drawn; without a library its children are walked as a plain group's.

#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"

namespace Gap::zephyron {

class BaseShader {
public:
    virtual ~BaseShader() = default;
    // Once per frame, before the traversal: shaders that keep per-frame geometry drop it here.
    virtual void PrepareShadersForTraversal() {}
    // The node in this pass; 0 to go on. The base walks the node's children.
    virtual int Shade(Sg::igNode* node, Sg::igTraversal* traversal);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = true;
};

// One base per node kind, named as the renderer's shaders that derive from them.
class RootComponentShader : public BaseShader {};
class ComponentDefinitionShader : public BaseShader {};
class ComponentInstanceShader : public BaseShader {};
class EdgeShader : public BaseShader {};
class FaceShader : public BaseShader {};
class ImageFaceShader : public BaseShader {};
class PolylineShader : public BaseShader {};
class ConstructionLineShader : public BaseShader {};
class ConstructionPointShader : public BaseShader {};
class ClipPlaneShader : public BaseShader {};
class SectionCutShader : public BaseShader {};
class SectionPlaneShader : public BaseShader {};
class ImageOverlayShader : public BaseShader {};

// The shaders of a pass by slot (ShaderSlot). Not owned: the renderer's factory owns them.
class ShaderLibrary : public Core::igObject {
    IG_DECLARE_META(ShaderLibrary)
public:
    BaseShader* GetShader(int slot) const;
    void SetShader(int slot, BaseShader* shader);
    void SetAllShadersEnabled(bool enabled);

    // The library a traversal draws with (the traversal holds a reference), null when none.
    static void SetShaderLibrary(Sg::igTraversal* traversal, ShaderLibrary* library);
    static ShaderLibrary* GetShaderLibrary(Sg::igTraversal* traversal);
    // Registers the type and the traversal's handlers of the extension's nodes.
    static void Register();

private:
    BaseShader* m_shaders[kShaderSlotCount] = {};
};

// A factor on sizes given in pixels (guides, edge effects), kept on the traversal: above 1 when a
// print renders more pixels than the screen showed. 1 when never set.
class PixelSizeScale {
public:
    static void SetValue(Sg::igTraversal* traversal, float value);
    static float GetValue(Sg::igTraversal* traversal);
    static void Register();
};

}  // namespace Gap::zephyron
