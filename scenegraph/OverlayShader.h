#pragma once
// The shader of the image-overlay node (slot 12): the model's background photo drawn in front of
// the model, only where the model's faces are (the stencil that the image-overlay pass wrote
// there), under a veil of the background colour as opaque as the photo is not, and framed by a
// thin red line. The photo is drawn in screen space: an orthographic window that spans the view
// and is widened to the photo when the photo is wider, and moved with the view's 2D pan and zoom,
// so that the photo stays matched to the camera.
//
// The display list records a geometry node and draws its geometry attributes when it is replayed,
// after the traversal; so each piece of the overlay (photo, veil, frame) has a node of its own that
// holds the frame's geometry until the next frame. That geometry comes from the traversal's pool
// and is kept in the shader's list of the frame, which PrepareShadersForTraversal empties: from
// frame to frame the same attributes come back, and nothing is allocated.

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/ViewRecord.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Traversal.h"

class CBackgroundImage;

namespace zephyron::graphics {

// A rectangle in the overlay's screen space, in units of the view's height.
struct OverlayRect {
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

// The orthographic window the photo is drawn through, for a photo of that extent (its aspect
// widened by its offsets). False for a view without aspect, which draws through the identity.
bool ComputeOverlayWindow(const ViewRecord& view, float extent, OverlayRect& window);
// Where the photo lies in that window; false when it has no size.
bool ComputeOverlayQuad(const CBackgroundImage& photo, OverlayRect& quad);

class ImageOverlayShader : public SceneShader<Gap::zephyron::ImageOverlayShader> {
public:
    using SceneShader::SceneShader;

    void PrepareShadersForTraversal() override;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

    // The geometry drawn since the last PrepareShadersForTraversal.
    int GetFrameGeometryCount() const { return m_frameGeometry ? m_frameGeometry->getCount() : 0; }

private:
    enum Piece { kPhoto, kVeil, kFrameLine, kPieceCount };

    // A geometry attribute of the traversal's pool, kept in the frame's list.
    Gap::Attrs::igGeometryAttr* FrameGeometry(Gap::Sg::igFrustCullTraversal* traversal);
    // Pushes what the list holds from first on, records the piece with the geometry, pops and
    // truncates.
    void DrawPiece(Piece piece, Gap::Attrs::igGeometryAttr* geometry,
                   Gap::Sg::igFrustCullTraversal* traversal, Gap::Attrs::igAttrList* list, int first);
    // The unit square from (0, 0) to (1, 1) as one strip, with the photo's texture coordinates.
    static void FillUnitQuad(Gap::Attrs::igGeometryAttr* geometry, bool textured);

    Gap::Core::igRef<Gap::Attrs::igAttrList> m_frameGeometry;
    Gap::Core::igRef<Gap::Sg::igGeometry> m_pieces[kPieceCount];
    // The texture modulates the current colour: white keeps the photo's own colours, whatever
    // colour the frame left current.
    Gap::Core::igRef<Gap::Attrs::igColorAttr> m_white;
};

}  // namespace zephyron::graphics
