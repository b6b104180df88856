#pragma once
// The shaders of active sections: the clip plane that cuts away what lies behind a component's
// section plane, and the cut lines drawn where that plane meets the component.
//
// Nested components with active planes of their own stack their clip planes, each taking the next
// GL clip plane; those past the engine's number are left out, and their geometry is then drawn
// unclipped by them. The cut lines are made on the first draw of their node.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Traversal.h"

namespace zephyron::graphics {

class ClipPlaneShader : public SceneShader<Gap::zephyron::ClipPlaneShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

    // The clip planes the shader may take: the engine's answer, asked once per process, within
    // the planes the engine keeps state for.
    static int GetClipPlaneCount(Gap::Attrs::igAttrStackManager* stacks);

private:
    void AddClipPlane(Gap::zephyron::ClipPlane* node, Gap::Sg::igFrustCullTraversal* traversal,
                      Gap::Attrs::igAttrList* list);
};

class SectionCutShader : public SceneShader<Gap::zephyron::SectionCutShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

}  // namespace zephyron::graphics
