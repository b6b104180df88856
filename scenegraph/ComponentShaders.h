#pragma once
// The shaders of the component nodes: the root component (slot 0), definitions (slot 1) and
// component-instance groups (slot 2), in the variants the passes install. They mark what is below
// them with the layer, material, geometry state and highlight it is drawn with, and decide whether
// a definition is drawn at all: another instance of the edited definition may be hidden, and one
// smaller than the view's pixel size shows only its bounds box.
//
// A camera-facing definition turns towards the viewer as it is drawn and writes the turned
// transform back into its instance, without undo recording or notifications.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Traversal.h"

class CComponentDefinition;

namespace zephyron::graphics {

class RootComponentShader : public SceneShader<Gap::zephyron::RootComponentShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
    // The root's attributes of this pass, appended to the list.
    virtual void AddAttributes(Gap::zephyron::RootComponent* node, Gap::Sg::igFrustCullTraversal* traversal,
                               Gap::Attrs::igAttrList* list);
};

// Writes where the model's faces are into the stencil, for the photo drawn in front.
class RootComponentStencilShader : public RootComponentShader {
public:
    using RootComponentShader::RootComponentShader;
    void AddAttributes(Gap::zephyron::RootComponent* node, Gap::Sg::igFrustCullTraversal* traversal,
                       Gap::Attrs::igAttrList* list) override;
};

// Unlit translucent dashed lines through the faces.
class RootComponentBackEdgeShader : public RootComponentShader {
public:
    using RootComponentShader::RootComponentShader;
    void AddAttributes(Gap::zephyron::RootComponent* node, Gap::Sg::igFrustCullTraversal* traversal,
                       Gap::Attrs::igAttrList* list) override;
};

class ComponentDefinitionBasicShader : public SceneShader<Gap::zephyron::ComponentDefinitionShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

protected:
    // False without a source definition, and for another instance of the edited definition when
    // the display settings hide other instances.
    bool CanBeDrawn(CComponentDefinition* definition, Gap::Sg::igFrustCullTraversal* traversal) const;
    // The node's bound spans less than the pixel size (never at full detail, nor while edited).
    bool IsTooSmall(Gap::zephyron::ComponentDefinition* node, Gap::Sg::igFrustCullTraversal* traversal) const;
    void AddAttributes(Gap::zephyron::ComponentDefinition* node, Gap::Sg::igFrustCullTraversal* traversal,
                       Gap::Attrs::igAttrList* list);
    // The model-view matrix turned about the model's z axis until its y axis faces the viewer.
    static Gap::Math::igMatrix44f FaceCameraMatrix(const Gap::Math::igMatrix44f& modelView);
    // Stores the turned transform in the instance on top of the instance stack.
    void WriteFacingTransform(Gap::Sg::igFrustCullTraversal* traversal) const;
};

// Also draws the selection box, the axes of the edited component and, for definitions too small
// to show, their bounds box.
class ComponentDefinitionFullShader : public ComponentDefinitionBasicShader {
public:
    using ComponentDefinitionBasicShader::ComponentDefinitionBasicShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

private:
    void DrawBounds(Gap::zephyron::ComponentDefinition* node, Gap::Sg::igFrustCullTraversal* traversal,
                    int colorSlot, int lineWidth);
};

class ComponentInstanceShader : public SceneShader<Gap::zephyron::ComponentInstanceShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
    // What a selected instance is drawn in: the locked or the selected colour.
    virtual Gap::Attrs::igColorAttr* HighlightColor(bool locked);
};

// The highlight at a quarter alpha, in colours of its own: the shared ones serve other passes.
class ComponentInstanceBackEdgeShader : public ComponentInstanceShader {
public:
    using ComponentInstanceShader::ComponentInstanceShader;
    Gap::Attrs::igColorAttr* HighlightColor(bool locked) override;

private:
    // Locked, selected.
    Gap::Core::igRef<Gap::Attrs::igColorAttr> m_colors[2];
};

// Only decides visibility; pushes nothing.
class ComponentInstanceBasicShader : public SceneShader<Gap::zephyron::ComponentInstanceShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

}  // namespace zephyron::graphics
