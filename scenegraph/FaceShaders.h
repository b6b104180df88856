#pragma once
// The shaders of face groups (slot 4) and of the faces of images (slot 5). A face group is drawn
// lit and pushed back by a polygon offset, back side first, each side culled to its own faces and
// in its own material (faded or untextured as the geometry state and the level of detail ask);
// a selected group is drawn once more in the selected colour through a sparse stipple. A group
// whose sides show no texture, are not blended and differ in nothing but their colours is drawn
// once instead, unculled, with two-sided lighting and the back's colours on back faces: the same
// pixels for half the vertex work. An image's face shows only the side that faces the viewer,
// pulled towards it or pushed away so that it neither fights nor shows through the face it lies on.
//
// The triangles are made on the first draw: in one piece per side, or in clusters when
// transparency is sorted. The back side, which shares the front's positions and normals, is made
// only when it is drawn on its own.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Traversal.h"

namespace zephyron::graphics {

struct FaceTexturing;

class FaceShader : public SceneShader<Gap::zephyron::FaceShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

private:
    void DrawFaces(Gap::zephyron::FaceGroup* group, Gap::Sg::igFrustCullTraversal* traversal);
    // texturing: the sides whose triangles are wanted with texture coordinates.
    void DrawSide(Gap::zephyron::FaceGroup* group, Gap::Sg::igFrustCullTraversal* traversal, int side,
                  FaceTexturing texturing);
    // The side's material bundle as the rendering mode and the colour-by-layer switch choose it.
    Gap::zephyron::MaterialAttr* SideMaterial(Gap::zephyron::FaceGroup* group,
                                              Gap::Attrs::igAttrStackManager* stacks, int side);
    // The geometry state when it fades what it holds, else null.
    static const Gap::zephyron::GeometryStateAttr* Fade(Gap::Attrs::igAttrStackManager* stacks);
    // Whether the side is drawn with its material's texture.
    bool IsSideTextured(Gap::zephyron::FaceGroup* group, Gap::Attrs::igAttrStackManager* stacks, int side);
    void AppendSideMaterial(Gap::zephyron::FaceGroup* group, Gap::Sg::igFrustCullTraversal* traversal,
                            int side, Gap::Attrs::igAttrList* list);
    // Both sides in one pass, when they allow it; false, and nothing drawn, when not.
    bool DrawSidesTogether(Gap::zephyron::FaceGroup* group, Gap::Sg::igFrustCullTraversal* traversal);
    void DrawHighlight(Gap::zephyron::FaceGroup* group, Gap::Sg::igFrustCullTraversal* traversal);
};

class ImageFaceShader : public SceneShader<Gap::zephyron::ImageFaceShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
};

// Dispatches the group's triangles of one side, made first when missing, or again with texture
// coordinates when this side is textured and was made without. The back is made with the front
// when it is drawn, textured, or was made before; an untextured back drawn after the front was
// made alone is made over the front's vertices.
void DrawFaceGeometry(ShaderContext& context, Gap::zephyron::FaceGroup* group,
                      Gap::Sg::igFrustCullTraversal* traversal, int side, FaceTexturing texturing);

}  // namespace zephyron::graphics
