/*
 * Draws a photo in front of the model as a screen overlay. ComputeOverlayWindow turns the view's
 * aspect and 2D pan and zoom into an orthographic window, and ComputeOverlayQuad places the photo
 * in that window. Shade appends the shared projection, placement and state attributes, then draws
 * up to three pieces: the textured photo, a blended veil over it, and an outline. Geometry
 * attributes come from the traversal's pool and are collected in m_frameGeometry, which
 * PrepareShadersForTraversal empties before each traversal; the nodes for the pieces are kept and
 * reused.
 */
#include "scenegraph/OverlayShader.h"

#include "geometry/Point3d.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Gap::Math::igMatrix44f;
using orbisk::geometry::CPoint3d;
using Factory = SceneAttributeFactory;

namespace {

// A side of the frustum the view draws against the same side at the near plane: the view's 2D
// pan and zoom. 1 for a side at 0, which has no ratio.
float OverlaySideRatio(const ViewRecord& view, int side)
{
    const float reference = view.nearWindow[side];
    // For a window side of -0.6 against a near side of -0.5, the ratio is 1.2, which widens the
    // overlay window with the view.
    return reference == 0.0f ? 1.0f : view.window[side] / reference;
}

}  // namespace

bool ComputeOverlayWindow(const ViewRecord& view, float extent, OverlayRect& window)
{
    const float aspect = view.aspect;
    // Written as a negation so that NaN is rejected too.
    if (!(aspect > 0.0f))
        return false;
    // The window keeps the view's aspect and is at least extent wide. With aspect 2 and extent
    // 1.5, the halves are 1 by 0.5. With aspect 1 and extent 1.5, they are 0.75 by 0.75.
    const bool viewIsWider = aspect > extent;
    const float halfWidth = viewIsWider ? aspect / 2.0f : extent / 2.0f;
    const float halfHeight = viewIsWider ? 0.5f : extent / (2.0f * aspect);
    // The record holds left, bottom, right, top.
    window.left = -halfWidth * OverlaySideRatio(view, 0);
    window.bottom = -halfHeight * OverlaySideRatio(view, 1);
    window.right = halfWidth * OverlaySideRatio(view, 2);
    window.top = halfHeight * OverlaySideRatio(view, 3);
    return true;
}

bool ComputeOverlayQuad(const CBackgroundImage& photo, OverlayRect& quad)
{
    const int width = photo.GetWidth();
    const int height = photo.GetHeight();
    // A photo with no pixels gives no quad, and Shade draws nothing.
    if (width <= 0 || height <= 0)
        return false;
    // The photo spans (0, 0) to (a, 1) in its own units; the frame transform centres it, or with
    // offsets places it in the widened frame.
    const double aspect = static_cast<double>(width) / height;
    const orbisk::geometry::CTransform3d frame = photo.ComputeFrameTransform();
    const CPoint3d low = frame.MultiplyPoint(CPoint3d(0.0, 0.0, 0.0));
    const CPoint3d high = frame.MultiplyPoint(CPoint3d(aspect, 1.0, 0.0));
    quad.left = static_cast<float>(low.x);
    quad.right = static_cast<float>(high.x);
    quad.bottom = static_cast<float>(low.y);
    quad.top = static_cast<float>(high.y);
    return true;
}

void ImageOverlayShader::PrepareShadersForTraversal()
{
    // Back to the pool: the traversal hands the same attributes out again this frame.
    if (m_frameGeometry)
        m_frameGeometry->removeAll();
    for (auto& piece : m_pieces) {
        if (piece)
            piece->removeAllAttrs();
    }
}

Attrs::igGeometryAttr* ImageOverlayShader::FrameGeometry(Sg::igFrustCullTraversal* traversal)
{
    // Made on first use. Every geometry handed out this frame is listed here until the next
    // PrepareShadersForTraversal empties it.
    if (!m_frameGeometry)
        m_frameGeometry = Attrs::igAttrList::_instantiate();
    auto* geometry = traversal->allocateFromPool<Attrs::igGeometryAttr>();
    // A pooled attribute keeps whatever its last user gave it.
    geometry->setIndexArray(nullptr);
    m_frameGeometry->append(geometry);
    return geometry;
}

void ImageOverlayShader::FillUnitQuad(Attrs::igGeometryAttr* geometry, bool textured)
{
    Gap::Gfx::igVertexFormat format;
    if (textured)
        format.setTextureCoordinates(Gap::Gfx::igVertexFormat::kTextureCoordinates2);
    geometry->configure(format, 4);
    for (int i = 0; i < 4; ++i) {
        // Vertex i sits at (i&1, i>>1): (0,0), (1,0), (0,1), (1,1), the order a four-vertex
        // triangle strip needs to cover the square.
        const float s = static_cast<float>(i & 1);
        const float t = static_cast<float>(i >> 1);
        geometry->setPosition(i, {s, t, 0.0f});
        geometry->setTextureCoordinate(i, s, t);
    }
    geometry->setPrimitives(Attrs::kPrimitiveTriangleStrips, 1);
    geometry->setStripLength(0, 4);
}

void ImageOverlayShader::DrawPiece(Piece piece, Attrs::igGeometryAttr* geometry,
                                   Sg::igFrustCullTraversal* traversal, Attrs::igAttrList* list, int first)
{
    Gap::Core::igRef<Sg::igGeometry>& node = m_pieces[piece];
    if (!node)
        node = Sg::igGeometry::_instantiate();
    // Drops the geometry from the piece's last draw, so the node draws only this one.
    node->removeAllAttrs();
    node->addAttr(geometry);
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    PushAttrs(stacks, list, first);
    traversal->dispatch(node.get());
    PopAttrs(stacks, list, first);
    // Cuts the list back to the common attributes, so the next piece starts from them alone.
    list->truncate(first);
}

int ImageOverlayShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* overlay = igDynamicCast<Ext::ImageOverlay>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    const CRenderingOptions* settings = m_context.settings;
    // Returns 0 in every case. Missing context, or the photo-in-front setting turned off, draws
    // nothing.
    if (!IsEnabled() || !overlay || !t || !m_context.model || !settings || !settings->GetPhotoInFrontShown())
        return 0;
    CBackgroundImage* photo = m_context.model->GetBackgroundImage();
    OverlayRect quad;
    if (!photo || !ComputeOverlayQuad(*photo, quad))
        return 0;

    igMatrix44f projection;
    OverlayRect window;
    // When the view's aspect is not positive, the projection stays as constructed.
    if (ComputeOverlayWindow(m_context.view, static_cast<float>(photo->ComputeAspect()), window))
        projection.makeOrthographicProjection(window.left, window.right, window.bottom, window.top, -1.0f,
                                              1.0f);
    auto* projectionAttr = t->allocateFromPool<Attrs::igProjectionMatrixAttr>();
    projectionAttr->setMatrix(projection);
    // The unit square onto the quad, upside down: the photo's first row is its top.
    const float width = quad.right - quad.left;
    const float height = quad.top - quad.bottom;
    igMatrix44f placement;
    placement.makeScale({width, -height, 1.0f});
    // For a quad from (0.2, 0.1) to (1.2, 0.9), the scale is (1, -0.8) and the translation is
    // (0.2, 0.9). The square's (0,0) lands at the top left (0.2, 0.9), and (1,1) lands at (1.2,
    // 0.1).
    placement.setTranslation({quad.left, height + quad.bottom, 0.0f});
    auto* placementAttr = t->allocateFromPool<Attrs::igModelViewMatrixAttr>();
    placementAttr->setMatrix(placement);

    Attrs::igAttrList* list = overlay->getAttrList();
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    AppendAttr(list, projectionAttr);
    AppendAttr(list, placementAttr);
    // Depth test and depth writes off and lighting off, so the overlay is not hidden by the
    // model's depth. Stencil is on, with function 1.
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthWriteState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, true));
    AppendAttr(list, m_attributes.GetStencilFunction(1));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLightingState, false));
    PushAttrs(stacks, list);
    // Marks where the common attributes end. Each piece appends after this point and DrawPiece
    // cuts back to it.
    const int first = list->getCount();

    // Without a texture (no image to show) the veil and the frame still mark where the photo is.
    if (Attrs::igTextureBindAttr* texture = m_attributes.GetOverlayTexture(photo->GetDisplayImage())) {
        // Made once and reused on every frame that has a texture.
        if (!m_white) {
            m_white = Attrs::igColorAttr::_instantiate();
            m_white->setColor({1.0f, 1.0f, 1.0f, 1.0f});
        }
        AppendAttr(list, m_white.get());
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kTextureState, true));
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kTextureMatrixState, false));
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kBlendState, false));
        AppendAttr(list, m_attributes.GetTextureFunction());
        AppendAttr(list, texture);
        Attrs::igGeometryAttr* geometry = FrameGeometry(t);
        FillUnitQuad(geometry, true);
        DrawPiece(kPhoto, geometry, t, list, first);
    }

    // A veil colour blended over the square, with texturing turned back off for it.
    AppendAttr(list, m_attributes.GetColor(Factory::kPhotoVeilColor));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kTextureState, false));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kBlendState, true));
    Attrs::igGeometryAttr* veil = FrameGeometry(t);
    FillUnitQuad(veil, false);
    DrawPiece(kVeil, veil, t, list, first);

    // The frame is given in the window's units, so it is drawn without the placement.
    auto* identity = t->allocateFromPool<Attrs::igModelViewMatrixAttr>();
    identity->setMatrix(igMatrix44f());
    AppendAttr(list, identity);
    AppendAttr(list, m_attributes.GetLineWidth(2));
    AppendAttr(list, m_attributes.GetColor(Factory::kHalfRedColor));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kBlendState, true));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kTextureState, false));
    Attrs::igGeometryAttr* frame = FrameGeometry(t);
    // Five points, the last repeating the first, close the outline as a single line strip.
    frame->configure(Gap::Gfx::igVertexFormat::positions(), 5);
    frame->setPosition(0, {quad.left, quad.bottom, 0.0f});
    frame->setPosition(1, {quad.right, quad.bottom, 0.0f});
    frame->setPosition(2, {quad.right, quad.top, 0.0f});
    frame->setPosition(3, {quad.left, quad.top, 0.0f});
    frame->setPosition(4, {quad.left, quad.bottom, 0.0f});
    frame->setPrimitives(Attrs::kPrimitiveLineStrips, 1);
    frame->setStripLength(0, 5);
    DrawPiece(kFrameLine, frame, t, list, first);

    // Pops the common attributes. removeAll leaves the overlay's list empty for the next call to
    // fill again.
    PopAttrs(stacks, list);
    list->removeAll();
    return 0;
}

}  // namespace zephyron::graphics
