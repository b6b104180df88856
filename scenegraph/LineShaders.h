#pragma once
// The shaders of the line-like elements of the shading pass: 3D polylines (slot 6), guide lines
// (slot 7), guide points (slot 8) and section planes (slot 11). Each takes the colour of its
// element (selected, by layer or by material, else its default), dashes what is hidden but shown
// because hidden geometry is displayed, and draws only what its display settings show; a selected
// element is drawn whatever the settings hide. Guides are dashed even when visible, their points
// drawn two pixels wide; a section plane lays a translucent fill behind its outline, the outline
// coloured as the plane is selected, cuts its component or not.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"

namespace zephyron::graphics {

class PolylineShader : public SceneShader<Gap::zephyron::PolylineShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

class ConstructionLineShader : public SceneShader<Gap::zephyron::ConstructionLineShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

// The point's cross in its own width, then its line, when it has one, dashed.
class ConstructionPointShader : public SceneShader<Gap::zephyron::ConstructionPointShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

// The fill first, pushed back and without depth writes so that it hides nothing behind it, then
// the outline.
class SectionPlaneShader : public SceneShader<Gap::zephyron::SectionPlaneShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

}  // namespace zephyron::graphics
