// The face's drawing in the immediate GL path: which side the viewer sees, the material and
// colour of that side, the GL state around the fill (lighting, stipple for hidden faces, alpha
// test, depth writes in the transparent pass), the fill itself (one primitive for a simple
// convex face, the tessellator otherwise) and the stippled highlight of a selected face. The
// face never draws its edges.
//
// A textured side draws lit white modulated by the material's texture; texture coordinates
// are generated from the side's projection planes and carried through its stored mapping on the
// texture matrix, so the fill itself sends positions only.
//
// Not here yet: the software clipping of faces under suppressed clip planes, and path-aware
// facing tests.

#include <GL/gl.h>

#include <algorithm>
#include <optional>

#include "database/FaceStyle.h"
#include "database/IComponent.h"
#include "database/IInstancePath.h"
#include "database/IModelView.h"
#include "database/Layer.h"
#include "database/Material.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "topology/AverageNormalCache.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceTesselator.h"
#include "topology/FaceTextureProjection.h"
#include "topology/Loop.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// The level-of-detail feature of textures.
constexpr unsigned kTextureFeature = 2;

// Both patterns are built from the row number alone: rows 0, 8, 16 and 24 of the hidden pattern
// have all bits set and the other rows 0x01. In the selected pattern, rows with row % 8 of 0 hold
// 0x11, those of 4 hold 0x44, and the rest are clear. Each row repeats its byte four times, so a
// row looks the same across all 32 bits.
struct StipplePatterns {
    unsigned char hidden[128];
    unsigned char selected[128];
    StipplePatterns()
    {
        for (int row = 0; row < 32; ++row) {
            const unsigned char hiddenByte = row % 8 == 0 ? 0xFF : 0x01;
            const unsigned char selectedByte = row % 8 == 0 ? 0x11 : row % 8 == 4 ? 0x44 : 0x00;
            std::fill_n(hidden + row * 4, 4, hiddenByte);
            std::fill_n(selected + row * 4, 4, selectedByte);
        }
    }
};

// A function-local static is built once, on the first call, and C++ makes that start-up safe
// across threads. The pointers returned by GetHiddenStipple and GetSelectedStipple therefore stay
// valid for the rest of the program.
const StipplePatterns& Patterns()
{
    static const StipplePatterns patterns;
    return patterns;
}

// A view without rendering options is treated as shaded, so the mode tests below still have a mode
// to ask about.
int ModeOf(const CRenderingOptions* options)
{
    return options ? options->GetRenderingMode() : FaceStyle::kShaded;
}

// Transparency in use with the value 1, or a colour of alpha 0.
bool HasFullyTransparentParts(const CMaterial* material)
{
    // A null material needs no alpha test.
    if (!material)
        return false;
    // When transparency is in use, only its value decides and the colour's alpha is ignored; a
    // transparency of 0.6 gives false even if the colour's alpha is 0.
    if (material->UsesTransparency())
        return material->GetTransparency() >= 1.0;
    return material->GetColor().alpha == 0;
}

// The view must not be null. Null options give false even though ModeOf would report shaded, and a
// faded view never draws textures.
bool DrawsTextures(IModelView* view, const CRenderingOptions* options, const CMaterial* material)
{
    const int mode = ModeOf(options);
    return material && material->HasTextureImage() && (view->GetFeatures() & kTextureFeature) != 0 &&
           !view->IsFaded() && options && FaceStyle::ShowsTextures(mode, options->GetTexturesShown());
}

uint8_t TruncatedAlpha(double value)
{
    return static_cast<uint8_t>(static_cast<int>(value) & 0xFF);
}

// Sends each visited point as a vertex of the primitive the caller has already opened; returning
// true keeps the walk going.
class CDrawVertex : public CPointProc {
public:
    bool Visit(const CPoint3d& point) override
    {
        glVertex3d(point.x, point.y, point.z);
        return true;
    }
};

// For each use, the normal goes out before the position because GL attaches the current normal to
// the next vertex. A use without a start vertex is skipped and the walk continues.
class CDrawSoftVertex : public CEdgeUseProc {
public:
    CDrawSoftVertex(const CFace& face, const CAverageNormalCache* cache) : m_face(face), m_cache(cache) {}
    bool Visit(CEdgeUse* use) override
    {
        const CVertex* vertex = use->GetStartVertex();
        if (!vertex)
            return true;
        const CVector3d normal = m_face.GetVertexNormal(*use, m_cache);
        glNormal3d(normal.x, normal.y, normal.z);
        const CPoint3d& p = vertex->GetPosition();
        glVertex3d(p.x, p.y, p.z);
        return true;
    }

private:
    const CFace& m_face;
    const CAverageNormalCache* m_cache;
};

// The normal set here applies to every vertex sent afterwards, until the next glNormal call.
void SendNormal(const CVector3d& normal)
{
    glNormal3d(normal.x, normal.y, normal.z);
}

}  // namespace

const unsigned char* CFace::GetHiddenStipple()
{
    return Patterns().hidden;
}

const unsigned char* CFace::GetSelectedStipple()
{
    return Patterns().selected;
}

// In modes that do not show faces, a selected face still counts as visible so that its fill and
// highlight are drawn.
bool CFace::IsVisible(IModelView* view)
{
    if (!CDrawingElement::IsVisible(view))
        return false;
    return FaceStyle::ShowsFaces(ModeOf(RenderingOptionsOf(view))) || IsSelected();
}

// With no view definition the face counts as front facing. In perspective, the face is front
// facing when the eye lies on the normal's side of the plane. In parallel projection the
// eye-to-target direction is taken into model space, and the face is front facing when that
// direction opposes the normal: normal (0, 0, 1) and direction (0, 0, -1) give a dot product of
// -1, so front.
bool CFace::IsFrontFacing(IModelView* view, const IInstancePath* path) const
{
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return true;
    // The path's instances compose innermost first, as the drawing walk would push them.
    CPlane3d plane = m_plane;
    // An empty path leaves the plane as stored.
    if (path && path->GetSize() > 0)
        path->GetTransform().TransformPlane(plane);
    const CCamera& camera = definition->GetCamera();
    if (camera.IsPerspective())
        return plane.SignedDistance(view->GetEyePoint()) > 0.0;
    CVector3d direction = camera.GetTarget() - camera.GetEye();
    view->GetInverseTransform().TransformVector(direction);
    return direction.Dot(plane.GetNormal()) < 0.0;
}

// Only modes that use materials look for one; otherwise the result is null with kind kNoMaterial.
// Colour by layer takes the face's layer, or the view's layer when the face has none or has the
// default layer, and reports kLayerMaterial even when that layer has no material. Otherwise the
// side's own material is used, falling back to the view's material. The view's ResolveMaterial has
// the last word and is given 1 for the front and 0 for the back.
CMaterial* CFace::GetSideMaterial(IModelView* view, bool front, int* kind) const
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    int found = kNoMaterial;
    CMaterial* material = nullptr;
    if (FaceStyle::UsesMaterials(ModeOf(options))) {
        if (options && options->IsColorByLayer()) {
            CLayer* layer = GetLayer();
            if ((!layer || CLayer::IsDefaultLayer(layer)) && view && view->GetLayer())
                layer = view->GetLayer();
            material = layer ? layer->GetMaterial() : nullptr;
            found = kLayerMaterial;
        } else {
            material = front ? GetMaterial() : GetBackMaterial();
            found = kOwnMaterial;
            if (!material && view) {
                material = view->GetMaterial();
                found = kInheritedMaterial;
            }
        }
        if (view)
            material = view->ResolveMaterial(material, front ? 1 : 0);
    }
    if (kind)
        *kind = found;
    return material;
}

CMaterial* CFace::GetDrawColor(IModelView* view, bool front, CColor& color, int& kind) const
{
    return GetSideColorAndMaterial(view, front, color, kind, false);
}

void CFace::GetSideColor(CColor& color, IModelView* view, bool front) const
{
    int kind = kNoMaterial;
    GetSideColorAndMaterial(view, front, color, kind, true);
}

// The colour starts as the options' side colour, or a fixed default without options. A material
// mode then replaces it with the background colour or the material's display colour. A hidden face
// drawn as background gets a grey chosen against the background: for a background of (30, 30, 60),
// 60 / 255 = 0.24 is below 0.5, so the grey is 64. The alpha is always reset before the
// transparency rules apply.
CMaterial* CFace::GetSideColorAndMaterial(IModelView* view, bool front, CColor& color, int& kind,
                                          bool halfXRay) const
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (options)
        color = front ? options->GetFrontFaceColor() : options->GetBackFaceColor();
    else
        color = front ? CColor(225, 225, 200, 255) : CColor(128, 128, 200, 255);
    CMaterial* material = GetSideMaterial(view, front, &kind);
    const int mode = ModeOf(options);
    const bool background =
        FaceStyle::IsHiddenLine(mode) || (!FaceStyle::ShowsFaces(mode) && IsSelected());
    if (FaceStyle::UsesMaterials(mode) && options) {
        if (background) {
            color = options->GetBackgroundColor();
            if (m_flags & kHidden) {
                const CColor b = options->GetBackgroundColor();
                const double value = std::max({b.red, b.green, b.blue}) / 255.0;
                const uint8_t grey = value < 0.5 ? 64 : 192;
                color = CColor(grey, grey, grey, 255);
            }
        } else if (material) {
            color = material->GetDisplayColor();
        }
    }
    color.alpha = 255;
    const bool transparentMaterial = material && material->UsesTransparency();
    if (options && options->GetXRay()) {
        // The colour queries of sorting and export see X-ray faces at half opacity.
        double alpha = halfXRay ? 127.0 : static_cast<int>(options->GetXRayOpacity() * 255.0);
        if (transparentMaterial)
            alpha = (1.0 - material->GetTransparency()) * alpha;
        color.alpha = TruncatedAlpha(alpha);
    } else if (options && options->GetTransparencyEnabled() && transparentMaterial) {
        color.alpha = TruncatedAlpha((1.0 - material->GetTransparency()) * 255.0);
    }
    return material;
}

// The branches are tried in order. Item-buffer drawing gets unlit black; a textured side leaves
// the colour to BeginTexturedSide; a selected face in a mode without faces gets its colour unlit.
// Any other side is lit with its material colour, and when SetMaterialColor declines and this is
// the side the viewer sees, the material is bound or the colour set. The returned bits tell
// EndSide what to undo; the hidden stipple is not among them, because Draw restores it through its
// state scope.
int CFace::BeginSide(IModelView* view, bool front, CMaterial* material, CColor color)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    const int mode = ModeOf(options);
    int state = 0;
    if (view->GetDrawingMode() == DrawingMode::kItemBuffer) {
        view->SetLighting(false);
        SetDrawColor(view, CColor(0, 0, 0, 255));
    } else if (DrawsTextures(view, options, material)) {
        // The textured path sets the colour.
    } else if (!FaceStyle::ShowsFaces(mode) && IsSelected()) {
        view->SetLighting(false);
        SetDrawColor(view, color);
    } else {
        view->FadeColor(color);
        view->SetLighting(true);
        if (!view->SetMaterialColor(material, color, front ? GL_FRONT : GL_BACK, false) &&
            front == IsFrontFacing(view)) {
            if (material)
                view->BindMaterial(material, 0, 0);
            else
                SetDrawColor(view, color);
        }
    }
    if (m_flags & kHidden) {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(GetHiddenStipple());
    }
    if (HasFullyTransparentParts(material)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        state |= kAlphaTestOn;
    }
    if (options && options->GetDrawPass() == DrawPass::kTransparentFaces &&
        (options->GetXRay() || !material || !material->IsOpaque())) {
        glDepthMask(GL_FALSE);
        state |= kDepthWritesOff;
    }
    return state;
}

// BeginTexturedSide sets kTextureMatrixPushed only together with kTextureBound, so after two
// texture-matrix pops the matrix mode returns to model view.
void CFace::EndSide(int state, const CMaterial* material) const
{
    if (state & kDepthWritesOff)
        glDepthMask(GL_TRUE);
    if (state & kAlphaTestOn)
        glDisable(GL_ALPHA_TEST);
    if (state & kTextureMatrixPushed) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    if ((state & kTextureBound) && material && material->HasTextureImage()) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
}

// White is used so that the texture shows unchanged under lighting. Unlike BeginSide, the
// transparent-pass test here ignores X-ray. Alpha testing may already be on from BeginSide;
// enabling it again and setting the same bit do no harm.
int CFace::BeginTexturedSide(IModelView* view, bool front, CMaterial* material)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (!DrawsTextures(view, options, material))
        return 0;
    view->SetMaterialColor(material, CColor(255, 255, 255, 255), front ? GL_FRONT : GL_BACK, false);
    view->SetLighting(true);
    int state = PushTextureMatrix(front, material) ? (kTextureBound | kTextureMatrixPushed) : kTextureBound;
    if (HasFullyTransparentParts(material)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        state |= kAlphaTestOn;
    }
    if (options && options->GetDrawPass() == DrawPass::kTransparentFaces &&
        !material->IsOpaque()) {
        glDepthMask(GL_FALSE);
        state |= kDepthWritesOff;
    }
    return state;
}

// The material receives the generation planes first; the stored mapping, when there is one, is
// then multiplied onto a pushed texture matrix. Model view mode is always restored, and the return
// value tells EndSide whether there is exactly one matrix to pop.
bool CFace::PushTextureMatrix(bool front, CMaterial* material) const
{
    CFaceTextureProjection projection;
    GetTextureProjection(front, projection);
    const CPlane3d sPlane(projection.sPlane[0], projection.sPlane[1], projection.sPlane[2],
                          projection.sPlane[3]);
    const CPlane3d tPlane(projection.tPlane[0], projection.tPlane[1], projection.tPlane[2],
                          projection.tPlane[3]);
    material->ApplyTexturePlanes(sPlane, tPlane);
    if (projection.hasTransform) {
        double matrix[16];
        projection.transform.GetMatrix4(matrix);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glMultMatrixd(matrix);
    }
    glMatrixMode(GL_MODELVIEW);
    return projection.hasTransform != 0;
}

// The order is: facing side, then colour and material, then the hidden stipple scope, BeginSide,
// the fill, EndSide and finally the highlight, which draws inside the same stipple scope.
void CFace::Draw(IModelView* view)
{
    const bool front = IsFrontFacing(view);
    CColor color;
    int kind = kNoMaterial;
    CMaterial* material = GetDrawColor(view, front, color, kind);
    // A hidden face's stipple (on, and its pattern) is its own: the next face finds the one before.
    std::optional<CGLStateScope> hiddenStipple;
    if (m_flags & kHidden) {
        view->EndPrimitive();
        hiddenStipple.emplace(GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT);
    }
    int state = BeginSide(view, front, material, color);
    if (DrawsTextures(view, RenderingOptionsOf(view), material)) {
        // Texture state may not change inside a primitive another face left open.
        view->EndPrimitive();
        material->ApplyToView(view);
        state |= BeginTexturedSide(view, front, material);
        DrawFill(view, front);
        view->EndPrimitive();
        // Texturing is switched off and unbound so that the untextured faces drawn next do not
        // pick up this face's texture.
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        DrawFill(view, front);
    }
    EndSide(state, material);
    if (IsSelected())
        DrawSelectionHighlight(view);
    // The primitive is closed before the scope is destroyed at return, because GL state cannot be
    // restored inside glBegin and glEnd.
    if (hiddenStipple)
        view->EndPrimitive();
}

// Faces that are invisible (unless drawing is forced), faces without loops, and faces lying on an
// active section plane (a non-zero coplanar mask) draw nothing.
void CFace::DrawFill(IModelView* view, bool front)
{
    if (!view || (!view->IsForcedDrawing() && !IsVisible(view)) || GetLoopCount() == 0)
        return;
    if (CSectionPlaneStack* stack = view->GetSectionPlaneStack();
        stack && stack->GetCoplanarMask(m_plane) != 0)
        return;
    FillFace(view, front);
}

// Software clipping takes over only when GL clip planes are suppressed and section planes are
// present. The single-primitive path needs exactly one convex loop with a first use and no
// relationships in which the face is the driver; anything else goes to the tessellator.
void CFace::FillFace(IModelView* view, bool front)
{
    const CLoop* outer = GetOuterLoop();
    if (!outer)
        return;
    if (const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
        CSectionPlaneStack::GetClipPlanesSuppressed() && planes && !planes->IsEmpty())
        return DrawClipped(view);
    std::vector<CEntity*> relationships;
    if (GetLoopCount() == 1 && outer->IsConvex() && outer->GetFirstEdgeUse() &&
        GetRelationshipsAsDriver(relationships) == 0)
        DrawConvexFan(view, front);
    else
        DrawTessellated(view, front);
}

// The primitive depends on the number of uses: 3 gives triangles, 4 gives quads and any other
// count a polygon. With averaged normals each vertex carries its own normal; otherwise one face
// normal covers them all.
void CFace::DrawConvexFan(IModelView* view, bool /*front*/)
{
    const CLoop* outer = GetOuterLoop();
    const int n = outer->GetEdgeUseCount();
    view->BeginPrimitive(n == 3 ? GL_TRIANGLES : n == 4 ? GL_QUADS : GL_POLYGON);
    if (UsesAveragedNormals(view)) {
        CDrawSoftVertex visitor(*this, GetNormalCache());
        outer->ForEachEdgeUse(visitor);
    } else {
        SendNormal(m_plane.GetNormal());
        CDrawVertex visitor;
        outer->ForEachVertexPoint(visitor);
    }
    view->EndPrimitive();
}

// Any primitive left open is closed first, because the tessellator issues its own. The flat normal
// is set beforehand for the vertices it sends.
void CFace::DrawTessellated(IModelView* view, bool /*front*/)
{
    view->EndPrimitive();
    SendNormal(m_plane.GetNormal());
    CDisplayTesselator tesselator(this);
    tesselator.Tessellate(view, true, UsesAveragedNormals(view));
}

// Averaged normals need a view whose draw purpose is not 3, the face's averaged-normals flag, and
// options that ask for them.
bool CFace::UsesAveragedNormals(IModelView* view) const
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    return view && view->GetDrawPurpose() != 3 && HasAveragedNormals() && options &&
           options->GetAverageNormals();
}

// The selected colour is drawn unlit over the fill through a pushed polygon offset, and
// PopPolygonOffset below undoes the push. The fill is always the front side.
void CFace::DrawSelectionHighlight(IModelView* view)
{
    view->PushPolygonOffset(true, 0.0f, 0.0f);
    view->SetLighting(false);
    if (const IRenderingOptions* options = view->GetRenderingOptions())
        view->SetColor(options->GetSelectedColor());
    {
        // A stipple already on (a hidden instance's) stays the pattern; its state comes back after.
        view->EndPrimitive();
        const CGLStateScope stipple(GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT);
        if (!glIsEnabled(GL_POLYGON_STIPPLE)) {
            glEnable(GL_POLYGON_STIPPLE);
            glPolygonStipple(GetSelectedStipple());
        }
        FillFace(view, true);
        view->EndPrimitive();
    }
    view->PopPolygonOffset();
}

// Under X-ray every face counts as transparent whatever its material; otherwise the side's
// material must be transparent and transparency must be enabled.
bool CFace::IsTransparentInView(IModelView* view, bool front) const
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (!options)
        return false;
    if (options->GetXRay())
        return true;
    if (!options->GetTransparencyEnabled())
        return false;
    const CMaterial* material = GetSideMaterial(view, front, nullptr);
    return material && material->IsTransparent();
}

// Without a cache, every vertex takes the flat plane normal.
CVector3d CFace::GetVertexNormal(const CEdgeUse& use, const CAverageNormalCache* cache) const
{
    return cache ? cache->GetUseNormal(use) : m_plane.GetNormal();
}

CAverageNormalCache* CFace::GetNormalCache() const
{
    // Asked for each face drawn: the type code answers for nearly every parent at once.
    IComponent* component = AsComponent(GetParent());
    return component ? component->GetAverageNormalCache() : nullptr;
}
