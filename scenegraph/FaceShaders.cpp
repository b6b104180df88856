/*
 * Draws face groups and image faces during a frustum-cull traversal. FaceShader::Shade decides
 * whether a group gets its faces, its selection highlight, or both. DrawFaces pushes state shared
 * by both sides and works out which sides show a texture. It then draws both sides in one pass
 * through DrawSidesTogether, or back and then front through DrawSide. Each step appends its
 * attributes to the group's own attribute list, pushes them, draws, pops them and cuts the list
 * back. DrawFaceGeometry builds a group's bulk or clustered triangles on demand with a short-lived
 * FaceBuilder. ImageFaceShader picks a single side from the way the face is turned.
 */
#include "scenegraph/FaceShaders.h"

#include "components/Component.h"
#include "components/ComponentInstance.h"
#include "components/Image.h"
#include "database/FaceStyle.h"
#include "database/Layer.h"
#include "geometry/BoundingBox3d.h"
#include "model/ZephyronModel.h"
#include "scenegraph/FaceBuilder.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Gap::Math::igVec3f;
using Gap::Math::igVec4f;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using Factory = SceneAttributeFactory;

namespace {

int ShadersGeometryMode(Attrs::igAttrStackManager* stacks)
{
    // With no geometry state attribute pushed, the mode counts as normal.
    const Ext::GeometryStateAttr* state = stacks->top<Ext::GeometryStateAttr>();
    return state ? state->getMode() : Ext::GeometryStateAttr::kNormal;
}

// The model's bounds of the frame, found by the first shader that needs them.
CBoundingBox3d ShadersModelBounds(ShaderContext& context)
{
    // The box starts empty, so every early return below yields an empty box and leaves the context
    // without bounds; a later shader then tries again.
    CBoundingBox3d box;
    box.SetEmpty();
    // The bounds are cached in the context as floats, so later calls rebuild the box from two
    // float corners rather than from the root's own values.
    if (!context.HasBounds()) {
        CComponent* root = context.model ? context.model->GetRoot() : nullptr;
        if (!root)
            return box;
        box = root->GetBounds();
        if (box.IsEmpty())
            return box;
        const CPoint3d low = box.GetMin();
        const CPoint3d high = box.GetMax();
        context.boundsMin =
            igVec3f(static_cast<float>(low.x), static_cast<float>(low.y), static_cast<float>(low.z));
        context.boundsMax =
            igVec3f(static_cast<float>(high.x), static_cast<float>(high.y), static_cast<float>(high.z));
        return box;
    }
    // Adding both corners to the empty box gives the box that spans them.
    box.Add(CPoint3d(context.boundsMin[0], context.boundsMin[1], context.boundsMin[2]));
    box.Add(CPoint3d(context.boundsMax[0], context.boundsMax[1], context.boundsMax[2]));
    return box;
}

// Both colours of a material from the traversal's pool; lerped towards the fade colour when
// the geometry is faded.
Attrs::igMaterialAttr* ShadersPooledMaterial(Sg::igFrustCullTraversal* traversal, const igVec4f& color,
                                             const Ext::GeometryStateAttr* fade)
{
    const igVec4f value = fade ? igVec4f::lerp(color, fade->getFadeColor(), fade->getFade()) : color;
    // The material comes from the traversal's pool because its colour depends on the fade of this
    // one draw; diffuse and ambient are both set to the same value.
    auto* material = traversal->allocateFromPool<Attrs::igMaterialAttr>();
    material->setDiffuse(value);
    material->setAmbient(value);
    return material;
}

// What one side pushes, entries first .. end - 1 of the list, over what the stacks hold.
struct ShadersSideState {
    // The list both sides append to; a side owns only its half-open range [first, end).
    const Attrs::igAttrList* list;
    int first;
    int end;
    Attrs::igAttrStackManager* stacks;

    // The side's attribute of the class, null when it pushes none.
    Attrs::igAttr* Find(const Gap::Core::igMetaObject* type, int subSlot = 0) const
    {
        // Only the side's own range is scanned, and the first match wins.
        for (int i = first; i < end; ++i) {
            Attrs::igAttr* attr = list->get(i);
            // Exact type and the same sub slot are both required; a derived class does not match.
            if (attr->isExactType(type) && attr->getStackSubSlot() == subSlot)
                return attr;
        }
        return nullptr;
    }
    // The attribute the side draws with.
    Attrs::igAttr* Effective(const Gap::Core::igMetaObject* type, int subSlot) const
    {
        Attrs::igAttr* attr = Find(type, subSlot);
        // Falls back to what the stacks already hold, which is what the side draws with when it
        // pushes nothing of this class.
        return attr ? attr : stacks->getTopAttr(type, subSlot);
    }
    // Whether the other side, drawn together with this one, draws this side's pixels: no
    // blending, which orders the sides, and the same state but for the colours. Texture switches
    // and bindings do not count where neither side shows a texture.
    bool DrawsLike(const ShadersSideState& other) const
    {
        // Blending counts whether this side pushes it or the stacks already hold it.
        const auto* blend =
            static_cast<const Attrs::igBlendStateAttr*>(Effective(&Attrs::igBlendStateAttr::_Meta, 0));
        if (blend && blend->getEnabled())
            return false;
        for (int i = first; i < end; ++i) {
            Attrs::igAttr* attr = list->get(i);
            const Gap::Core::igMetaObject* type = attr->getMeta();
            // Texture attributes are skipped; DrawFaces only tries drawing sides together when
            // neither side is textured.
            if (attr->isOfType(&Attrs::igTextureStateAttr::_Meta) ||
                attr->isOfType(&Attrs::igTextureMatrixStateAttr::_Meta) ||
                attr->isOfType(&Attrs::igTextureBindAttr::_Meta) ||
                attr->isOfType(&Attrs::igTextureMatrixAttr::_Meta))
                continue;
            // Attributes are compared by identity: two distinct objects with equal values count as
            // different.
            const Attrs::igAttr* theirs = other.Effective(type, attr->getStackSubSlot());
            if (theirs == attr)
                continue;
            // Materials differ in colour alone; only a missing one differs more.
            if (!attr->isExactType(&Attrs::igMaterialAttr::_Meta) || !theirs)
                return false;
        }
        // Only this side's pushed attributes are checked, so DrawSidesTogether calls this in both
        // directions.
        return true;
    }
};

}  // namespace

void DrawFaceGeometry(ShaderContext& context, Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal,
                      int side, FaceTexturing texturing)
{
    const auto faceSide = static_cast<Ext::FaceGroup::FaceSide>(side);
    const bool back = side == Ext::FaceGroup::kBack;
    const bool textured = back ? texturing.back : texturing.front;
    // Clustered geometry is used only when the feature mask has the sorted-transparency flag and
    // the settings' transparency sort equals 1; otherwise bulk geometry is drawn.
    const bool clustered = (context.featureMask & ShaderContext::kSortedTransparencyAndBackEdges) &&
                           context.settings && context.settings->GetTransparencySort() == 1;
    Sg::igNode* made = clustered ? static_cast<Sg::igNode*>(group->getClusteredGeometry(faceSide))
                                 : group->getBulkGeometry(faceSide);
    // Geometry is built when this side has none, or when it must be textured and the existing one
    // lacks texture coordinates. An untextured draw reuses textured geometry as it is.
    if (!made || (textured && !FaceBuilder::HasTextureCoordinates(made))) {
        const bool frontMade = clustered ? group->hasClusteredGeometry(Ext::FaceGroup::kFront)
                                         : group->hasBulkGeometry(Ext::FaceGroup::kFront);
        // A back made earlier is made again with the front, so that no back holds on to an old
        // front's vertices.
        const bool withBack = back || texturing.back ||
                              (clustered ? group->hasClusteredGeometry(Ext::FaceGroup::kBack)
                                         : group->hasBulkGeometry(Ext::FaceGroup::kBack));
        // An untextured back over an existing front needs only a mirror of the front's vertices,
        // so no tessellation is done.
        if (back && !textured && frontMade) {
            FaceBuilder::BuildBackMirror(group, clustered);
        } else if (clustered) {
            CComponent* component = group->getComponent();
            if (!component)
                return;
            // Slabs are sized by the component's bounds and cells by the model's bounds, which the
            // first shader to ask caches in the context.
            FaceBuilder(component).BuildClusteredGeometry(group, component->GetBounds(),
                                                          ShadersModelBounds(context), texturing, withBack);
        } else {
            FaceBuilder(group->getComponent()).BuildBulkGeometry(group, texturing, withBack);
        }
    }
    // The geometry is fetched again because a build above may have replaced it.
    if (clustered)
        traversal->dispatch(group->getClusteredGeometry(faceSide));
    else
        traversal->dispatch(group->getBulkGeometry(faceSide));
}

// Face groups --------------------------------------------------------------------------------------

Ext::MaterialAttr* FaceShader::SideMaterial(Ext::FaceGroup* group, Attrs::igAttrStackManager* stacks, int side)
{
    // Dereferences the settings without a check; Shade returns early when they are null.
    const CRenderingOptions& settings = *m_context.settings;
    const Ext::FaceProperty& property = group->getProperty();
    const int mode = settings.GetRenderingMode();
    Ext::MaterialAttr* bundle = nullptr;
    // Materials are looked up only in a valid rendering mode that shows faces and uses materials;
    // otherwise the factory default is used.
    if (FaceStyle::IsValid(mode) && FaceStyle::ShowsFaces(mode) && FaceStyle::UsesMaterials(mode)) {
        CMaterial* material = nullptr;
        // Colour by layer gives both sides the layer's material.
        if (settings.IsColorByLayer())
            material = property.layer ? property.layer->GetMaterial() : nullptr;
        else
            material = side == 0 ? property.frontMaterial : property.backMaterial;
        // With no material of its own, the side takes the material bundle already on the stacks.
        bundle = material ? m_attributes.GetMaterial(material) : stacks->top<Ext::MaterialAttr>();
    }
    // The factory's default materials are 1 for the front and 0 for the back.
    if (!bundle)
        bundle = m_attributes.GetDefaultMaterial(side == 0 ? 1 : 0);
    return bundle;
}

const Ext::GeometryStateAttr* FaceShader::Fade(Attrs::igAttrStackManager* stacks)
{
    const Ext::GeometryStateAttr* state = stacks->top<Ext::GeometryStateAttr>();
    // Only the faded mode counts as a fade; any other state gives null.
    return state && state->getMode() == Ext::GeometryStateAttr::kFaded ? state : nullptr;
}

bool FaceShader::IsSideTextured(Ext::FaceGroup* group, Attrs::igAttrStackManager* stacks, int side)
{
    const Ext::MaterialAttr* bundle = SideMaterial(group, stacks, side);
    // Untextured materials carry the texture switch too, turned off.
    const Attrs::igTextureStateAttr* texture = bundle ? bundle->getTextureState() : nullptr;
    // A side is textured only when its switch is on, nothing is faded, and the context's features
    // allow textures.
    return texture && texture->getEnabled() && !Fade(stacks) && (m_context.featureMask & ShaderContext::kTextures);
}

void FaceShader::AppendSideMaterial(Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal, int side,
                                    Attrs::igAttrList* list)
{
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    Ext::MaterialAttr* bundle = SideMaterial(group, stacks, side);
    if (!bundle)
        return;

    const Ext::GeometryStateAttr* fade = Fade(stacks);
    const bool texturesAllowed = !fade && (m_context.featureMask & ShaderContext::kTextures);
    // Three cases: a bundle without a texture switch adds its material, recoloured from the pool
    // when faded. A textured bundle adds its texture attributes and material when textures are
    // allowed. Otherwise it adds a pooled plain material in the bundle's colour, or white when it
    // has none.
    if (!bundle->getTextureState()) {
        Attrs::igMaterialAttr* material = bundle->getMaterial();
        if (fade && material)
            AppendAttr(list, ShadersPooledMaterial(traversal, material->getDiffuse(), fade));
        else
            AppendAttr(list, material);
    } else if (texturesAllowed) {
        AppendAttr(list, bundle->getTextureState());
        AppendAttr(list, bundle->getTextureBind());
        AppendAttr(list, bundle->getTextureMatrixState());
        AppendAttr(list, bundle->getTextureMatrix());
        AppendAttr(list, bundle->getMaterial());
    } else {
        const Attrs::igColorAttr* color = bundle->getColor();
        AppendAttr(list,
                   ShadersPooledMaterial(traversal, color ? color->getColor() : igVec4f(1, 1, 1, 1), fade));
    }
    // These five are appended in all three cases.
    AppendAttr(list, bundle->getBlendState());
    AppendAttr(list, bundle->getAlphaState());
    AppendAttr(list, bundle->getAlphaFunction());
    AppendAttr(list, bundle->getDepthWriteState());
    AppendAttr(list, bundle->getStencilState());
}

void FaceShader::DrawSide(Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal, int side,
                          FaceTexturing texturing)
{
    Attrs::igAttrList* list = group->getAttrList();
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    // The count is kept so that this side's attributes can be pushed and removed alone, leaving
    // DrawFaces' shared state in place for the other side.
    const int count = list->getCount();
    AppendSideMaterial(group, traversal, side, list);
    // The factory's cull attribute for this side goes last.
    AppendAttr(list, m_attributes.GetCullFace(side));
    PushAttrs(stacks, list, count);
    DrawFaceGeometry(m_context, group, traversal, side, texturing);
    PopAttrs(stacks, list, count);
    list->truncate(count);
}

void FaceShader::DrawFaces(Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal)
{
    const Ext::FaceProperty& property = group->getProperty();
    Attrs::igAttrList* list = group->getAttrList();
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    // Lighting and polygon offset 3 hold for both sides; image faces use offset 2 or 4 instead.
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLightingState, true));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonOffsetState, true));
    AppendAttr(list, m_attributes.GetPolygonOffset(3));
    // Hidden faces are drawn through stipple pattern 0.
    if (property.hidden) {
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonStippleState, true));
        AppendAttr(list, m_attributes.GetPolygonStipple(0));
    }
    // In the lit shadow pass, faces that receive no shadows turn the stencil test off.
    if (!property.receivesShadows && m_context.settings->GetShadowPass() == ShadowPass::kLit)
        AppendAttr(list, m_attributes.GetStateAttr(Factory::kStencilState, false));
    PushAttrs(stacks, list);
    // Both sides share positions and normals; each keeps texture coordinates only if it shows a
    // texture.
    const FaceTexturing texturing{IsSideTextured(group, stacks, Ext::FaceGroup::kFront),
                                  IsSideTextured(group, stacks, Ext::FaceGroup::kBack)};
    // Sides are drawn apart when either is textured, when the context does not allow drawing them
    // together, or when DrawSidesTogether declines.
    if (texturing.front || texturing.back || !m_context.sidesTogether ||
        !DrawSidesTogether(group, traversal)) {
        // The back is drawn before the front.
        DrawSide(group, traversal, Ext::FaceGroup::kBack, texturing);
        DrawSide(group, traversal, Ext::FaceGroup::kFront, texturing);
    }
    PopAttrs(stacks, list);
    // The list is emptied, not cut back, so anything it held before DrawFaces is dropped as well.
    list->removeAll();
}

bool FaceShader::DrawSidesTogether(Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal)
{
    Attrs::igAttrList* list = group->getAttrList();
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    // The list then holds [count, middle) for the back and [middle, end) for the front.
    const int count = list->getCount();
    AppendSideMaterial(group, traversal, Ext::FaceGroup::kBack, list);
    const int middle = list->getCount();
    AppendSideMaterial(group, traversal, Ext::FaceGroup::kFront, list);
    const int end = list->getCount();
    const ShadersSideState back{list, count, middle, stacks};
    const ShadersSideState front{list, middle, end, stacks};
    // Any difference beyond colour in either direction undoes the appended entries and leaves the
    // sides to be drawn apart.
    if (!back.DrawsLike(front) || !front.DrawsLike(back)) {
        list->truncate(count);
        return false;
    }
    // What both push, after what they push now: the front's switches, the back's texture
    // switches where the front has none, and one material for both.
    const Gap::Core::igMetaObject* materialType = &Attrs::igMaterialAttr::_Meta;
    // The front's non-material attributes are copied after end.
    for (int i = middle; i < end; ++i) {
        if (!list->get(i)->isExactType(materialType))
            list->append(list->get(i));
    }
    // The back's non-material attributes are copied too, but only those classes the front does not
    // push.
    for (int i = count; i < middle; ++i) {
        Attrs::igAttr* attr = list->get(i);
        if (!attr->isExactType(materialType) && !front.Find(attr->getMeta(), attr->getStackSubSlot()))
            list->append(attr);
    }
    auto* backMaterial = static_cast<Attrs::igMaterialAttr*>(back.Effective(materialType, 0));
    auto* frontMaterial = static_cast<Attrs::igMaterialAttr*>(front.Effective(materialType, 0));
    // Two different materials become one two-sided material; otherwise the front's is used, which
    // may be the one on the stacks.
    if (frontMaterial && backMaterial && frontMaterial != backMaterial)
        AppendAttr(list, m_attributes.GetTwoSidedMaterial(*frontMaterial, *backMaterial));
    else
        AppendAttr(list, frontMaterial);
    // Removing at count end - count times drops both original ranges and shifts the merged entries
    // down to count. For count 2, middle 5 and end 9, seven removals at index 2 leave the merged
    // entries from index 2 on.
    for (int i = count; i < end; ++i)
        list->remove(count);
    // Two-sided lighting and no culling let one untextured front geometry show both sides in a
    // single pass.
    AppendAttr(list, m_attributes.GetTwoSidedLighting());
    AppendAttr(list, m_attributes.GetNoCulling());
    PushAttrs(stacks, list, count);
    DrawFaceGeometry(m_context, group, traversal, Ext::FaceGroup::kFront, FaceTexturing{false, false});
    PopAttrs(stacks, list, count);
    list->truncate(count);
    return true;
}

void FaceShader::DrawHighlight(Ext::FaceGroup* group, Sg::igFrustCullTraversal* traversal)
{
    Attrs::igAttrList* list = group->getAttrList();
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    // The selection is drawn over the front geometry, untextured, in the selected colour through
    // stipple pattern 1.
    AppendAttr(list, m_attributes.GetColor(Factory::kSelectedColor));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonStippleState, true));
    AppendAttr(list, m_attributes.GetPolygonStipple(1));
    PushAttrs(stacks, list);
    DrawFaceGeometry(m_context, group, traversal, Ext::FaceGroup::kFront, FaceTexturing{false, false});
    PopAttrs(stacks, list);
    list->removeAll();
}

int FaceShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = igDynamicCast<Ext::FaceGroup>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    // Every path returns 0.
    if (!IsEnabled() || !group || !t || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    if (ShadersGeometryMode(stacks) == Ext::GeometryStateAttr::kHidden)
        return 0;
    const Ext::FaceProperty& property = group->getProperty();
    // Faces are skipped in highlight-only mode, when the rendering mode shows no faces, or when
    // the layer or hidden flag makes the element invisible.
    if (m_context.faceDrawingMode != ShaderContext::kHighlightOnly &&
        FaceStyle::ShowsFaces(m_context.settings->GetRenderingMode()) &&
        IsElementVisible(m_context, stacks, property.layer, property.hidden != 0))
        DrawFaces(group, t);
    // The highlight is skipped in faces-only mode and for unselected groups.
    if (m_context.faceDrawingMode != ShaderContext::kFacesOnly && property.selected)
        DrawHighlight(group, t);
    return 0;
}

// Image faces --------------------------------------------------------------------------------------

int ImageFaceShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* face = igDynamicCast<Ext::ImageFace>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    if (!IsEnabled() || !face || !t)
        return 0;
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    if (ShadersGeometryMode(stacks) == Ext::GeometryStateAttr::kHidden)
        return 0;
    Attrs::igAttrList* list = face->getAttrList();
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLightingState, true));

    // The face normal is carried through the composite matrix, and a positive z counts as facing
    // the viewer.
    const igVec3f normal = t->getCompositeMatrix().transformNormal(face->getFaceNormal());
    const Attrs::igFrontFaceWindingOrderAttr* winding = stacks->top<Attrs::igFrontFaceWindingOrderAttr>();
    const bool counterClockwise = !winding || winding->getOrder() == Attrs::kWindingCounterClockwise;
    const bool towardsViewer = normal[2] > 0.0f;
    // For example, with counterclockwise winding a normal with positive z gives the front; with
    // clockwise winding the same normal gives the back.
    const int side = towardsViewer == counterClockwise ? Ext::FaceGroup::kFront : Ext::FaceGroup::kBack;

    const Ext::ComponentInstanceAttr* instance = stacks->top<Ext::ComponentInstanceAttr>();
    const auto* image = As<CImage>(instance ? instance->getEntity() : nullptr);
    // For example, a glued image seen from its front side is pulled, and so is an unglued one seen
    // from its back; a forced-front image always is.
    const bool pulled =
        image && (image->IsForcedFront() || image->IsGlued() == (side == Ext::FaceGroup::kFront));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonOffsetState, true));
    // A pulled image gets polygon offset 4, otherwise 2.
    AppendAttr(list, m_attributes.GetPolygonOffset(pulled ? 4 : 2));

    const Ext::FaceProperty& property = face->getProperty();
    CMaterial* material = side == Ext::FaceGroup::kFront ? property.frontMaterial : property.backMaterial;
    const Ext::MaterialAttr* bundle = m_attributes.GetMaterial(material);
    if (bundle) {
        AppendAttr(list, bundle->getMaterial());
        AppendAttr(list, bundle->getTextureState());
        AppendAttr(list, bundle->getTextureBind());
        AppendAttr(list, bundle->getTextureMatrixState());
        AppendAttr(list, bundle->getTextureMatrix());
        AppendAttr(list, bundle->getBlendState());
        AppendAttr(list, bundle->getAlphaState());
        AppendAttr(list, bundle->getAlphaFunction());
        AppendAttr(list, bundle->getDepthWriteState());
        AppendAttr(list, bundle->getStencilState());
    }
    PushAttrs(stacks, list);
    // Unlike face groups, texturing here depends on the bundle's switch alone, without the fade or
    // the context's feature mask.
    const bool textured = bundle && bundle->getTextureState() && bundle->getTextureState()->getEnabled();
    // The image face goes through the same on-demand geometry path as a face group, drawing only
    // the chosen side.
    DrawFaceGeometry(m_context, face, t, side, FaceTexturing{textured, textured});
    PopAttrs(stacks, list);
    list->removeAll();
    return 0;
}

}  // namespace zephyron::graphics
