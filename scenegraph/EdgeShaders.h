#pragma once
// The shader of edge groups in the draw-edges pass: each group's prebuilt lines in one colour,
// stipple and width.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/ext/ExtNodes.h"

namespace zephyron::graphics {

class EdgeShaderSimple : public SceneShader<Gap::zephyron::EdgeShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
    // The colour of the group's lines: the selected colour, the material's (by layer or by the
    // group's own), or the edge colour.
    virtual void AddColor(const Gap::zephyron::EdgeProperty& key, Gap::Sg::igTraversal* traversal,
                          Gap::Attrs::igAttrList* list);
    // Dashed when hidden, dotted when soft.
    virtual void AddStipple(const Gap::zephyron::EdgeProperty& key, Gap::Sg::igTraversal* traversal,
                            Gap::Attrs::igAttrList* list);

protected:
    bool IsDrawn(const Gap::zephyron::EdgeProperty& key, Gap::Attrs::igAttrStackManager* stacks) const;
};

}  // namespace zephyron::graphics
