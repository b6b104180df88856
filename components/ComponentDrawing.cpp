// The immediate drawing of components: the passes a root component draws a frame with, the
// recursive walk that carries one kind of content through the instance tree, the instances'
// own drawing as elements of their parent, and the pick walks of components and instances.
//
// Every push made on the view or the drawing sink here is popped by the same routine on every
// path, early returns included; GL state changed for a pass is restored at its end.

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "components/TransparencySorter.h"
#include "database/ComponentAxes.h"
#include "database/ComponentBehavior.h"
#include "database/FaceStyle.h"
#include "database/IEditingContext.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/UndoManager.h"
#include "geometry/BoundingBox2d.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "settings/SceneModel.h"
#include "settings/ViewDefinition.h"
#include "support/NotificationCenter.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/NPREdgeSettings.h"
#include "topology/SectionPlane.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Level-of-detail feature bits the passes read.
constexpr unsigned kFeatureAnnotations = 0x04;
// Bits of view->GetFeatures(): without edge effects, soft edges are left out when hidden geometry
// is not shown; without sorted transparency, the transparent pass never sorts.
constexpr unsigned kFeatureEdgeEffects = 0x80;
constexpr unsigned kFeatureSortedTransparency = 0x100;
constexpr unsigned kAllFeatures = 511;

// Draw modes of the view while a component is edited.
constexpr int kDrawModeOtherInstance = 2;
// Values of view->GetDrawMode(); mode 2 also turns on the second drawing of selected edges in
// DrawEdges.
constexpr int kDrawModeOutside = 3;

// The view's drawing modes.

// The lines that dash soft edges while hidden geometry shows.
constexpr unsigned short kSoftStipple = 0x0F0F;

// Element flag bits read under these names: a set kLockedBit gives a path the locked selection
// colour, and kReceivesShadowsBit lets stencil shadows darken an element.
constexpr uint32_t kLockedBit = CDrawingElement::kSecondHighlight;
constexpr uint32_t kReceivesShadowsBit = CDrawingElement::kSecondShadow;

bool IsCancelled(IModelView* view)
{
    // Each loop checks this at every step, so a suppressed view stops a walk partway through.
    return view->IsDrawingSuppressed();
}

bool IsInstanceEntity(int type)
{
    // The three kinds of entity that place a definition; each is handled as a CComponentInstance.
    return type == kEntityComponentInstance || type == kEntityGroup || type == kEntityImage;
}

// Instances and groups: the kinds whose definitions have edges to draw.
bool HasDrawnEdges(int type)
{
    // Images are left out of the edge walks.
    return type == kEntityComponentInstance || type == kEntityGroup;
}

// The geometry of the walk's current place is hidden while a component is edited: outside the
// edited component, or in its other instances, as the options ask.
bool IsHiddenByDrawMode(IModelView* view)
{
    // Without rendering options nothing is hidden.
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (!options)
        return false;
    // Example: in mode 3 with hide-inactive on, the faces and edges at this place in the walk are
    // skipped; mode 2 needs hide-other-instances instead.
    const int mode = view->GetDrawMode();
    return (mode == kDrawModeOutside && options->GetHideInactive()) ||
           (mode == kDrawModeOtherInstance && options->GetHideOtherInstances());
}

CLayer* ModelDefaultLayer(IModelView* view)
{
    IModelContext* model = view->GetModelContext();
    CLayerManager* layers = model ? model->GetLayerManager() : nullptr;
    return layers ? layers->GetDefaultLayer() : nullptr;
}

// Whether the layer that entities on the default layer follow is hidden: the layer the
// enclosing instances hand down, or at the model root the model's default layer. It does not
// change while one component's list is walked, so loops ask once.
bool IsInheritedLayerHidden(IModelView* view)
{
    CLayer* layer = view->GetLayer();
    // At the model root no instance has pushed a layer, so the model's default layer stands in.
    if (!layer)
        layer = ModelDefaultLayer(view);
    return layer && layer->IsHidden();
}

bool IsOnHiddenLayerForWalk(CDrawingElement* element, bool inheritedLayerHidden)
{
    // An element on a layer of its own follows that layer alone; one on the default layer follows
    // what the walk inherited.
    if (!element->UsesDefaultLayer()) {
        CLayer* own = element->GetLayer();
        return own && own->IsHidden();
    }
    return inheritedLayerHidden;
}

bool IsStencilTestOn()
{
    return glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
}

// Elements that do not receive shadows are drawn without the stencil test in the lit pass of
// stencil shadows, so that no shadow darkens them.
template <typename DrawFn>
void DrawOutsideShadows(bool receivesShadows, const CRenderingOptions* options, DrawFn draw)
{
    // Only the lit pass of stencil shadows with the test currently on is affected, and the test is
    // turned back on only when this call turned it off.
    const bool off = !receivesShadows && options &&
                     options->GetShadowPass() == ShadowPass::kLit && IsStencilTestOn();
    if (off)
        glDisable(GL_STENCIL_TEST);
    draw();
    if (off)
        glEnable(GL_STENCIL_TEST);
}

// What the passes need of one face for a view.
struct FaceDrawKey {
    CMaterial* frontMaterial = nullptr;
    CMaterial* backMaterial = nullptr;
    uint8_t hidden = 0;
    uint8_t usesDefaultLayer = 0;
    uint8_t receivesShadows = 0;

    FaceDrawKey(CFace& face, const CRenderingOptions* options)
        : hidden((face.GetFlags() & CDrawingElement::kHidden) != 0),
          usesDefaultLayer(face.UsesDefaultLayer() || CLayer::IsDefaultLayer(face.GetLayer())),
          receivesShadows((face.GetFlags() & kReceivesShadowsBit) != 0)
    {
        // With colour by layer, both sides take the layer's material unless the face is on the
        // default layer, where both stay null; otherwise the face's own materials are read only
        // when the rendering mode shows faces.
        if (options && options->IsColorByLayer()) {
            CLayer* layer = face.GetLayer();
            if (!usesDefaultLayer && layer)
                frontMaterial = backMaterial = layer->GetMaterial();
        } else if (!options || FaceStyle::ShowsFaces(options->GetRenderingMode())) {
            frontMaterial = face.GetMaterial();
            backMaterial = face.GetBackMaterial();
        }
    }
};

// What the passes need of one edge for a view.
struct EdgeDrawKey {
    CColor color;
    uint8_t hidden = 0;
    uint8_t usesDefaultLayer = 0;
    uint8_t soft = 0;

    EdgeDrawKey(CEdge& edge, IModelView* view)
        : color(edge.GetColorForView(view)),
          hidden((edge.GetFlags() & CDrawingElement::kHidden) != 0),
          usesDefaultLayer(edge.UsesDefaultLayer() || CLayer::IsDefaultLayer(edge.GetLayer())),
          soft(edge.IsSoft())
    {}
};

// The colour of the selection on a selected path: the locked colour when the path is locked.
CColor PathSelectionColor(const CRenderingOptions* options, bool locked)
{
    // Without options a fixed colour is used.
    if (!options)
        return CColor(255, 255, 0);
    return locked ? options->GetLockedColor() : options->GetSelectedColor();
}

// Pushes the component's active section plane as a clip for its contents, and pops it again.
class SectionClipScope {
public:
    // A null element or one that is not a section plane pushes nothing, and the destructor pops
    // only what was pushed; applyToGL false keeps the clip to the sink alone, as the pick walk and
    // the stroke pass need.
    SectionClipScope(IDrawingBase* sink, CDrawingElement* plane, bool applyToGL)
        : m_sink(sink), m_plane(As<CSectionPlane>(plane)), m_applyToGL(applyToGL)
    {
        if (m_plane)
            m_sink->PushSectionPlane(m_plane, m_applyToGL);
    }
    ~SectionClipScope()
    {
        if (m_plane)
            m_sink->PopSectionPlane(m_applyToGL);
    }
    SectionClipScope(const SectionClipScope&) = delete;
    SectionClipScope& operator=(const SectionClipScope&) = delete;

private:
    IDrawingBase* m_sink;
    CSectionPlane* m_plane;
    bool m_applyToGL;
};

// The drawers of the recursive walk: each visits one kind of content of an instance's definition.
class FaceDrawer : public CComponentInstance::Drawer {
public:
    // Each drawer calls the matching pass on the instance's definition, and that pass walks the
    // definition's own instances in turn, so one drawer reaches every depth of the tree.
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawFacesWithChildren(view);
    }
};

class EdgeDrawer : public CComponentInstance::Drawer {
public:
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawEdgesWithChildren(view);
    }
};

class BackEdgeDrawer : public CComponentInstance::Drawer {
public:
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawBackEdges(view);
    }
};

class EdgeItemBufferDrawer : public CComponentInstance::Drawer {
public:
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawEdgesItemBuffer(view);
    }
};

class EdgeNPRDrawer : public CComponentInstance::Drawer {
public:
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawEdgesNPR(view);
    }
};

class AnnotationsDrawer : public CComponentInstance::Drawer {
public:
    void Visit(CComponentInstance* instance, IModelView* view) override
    {
        instance->GetDefinition()->DrawAnnotations(view);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The component's section plane and filters

CDrawingElement* CComponent::GetActiveSectionPlane(const IRenderingOptions* options) const
{
    // The plane is dropped when the options say section cuts are not shown; with no options it is
    // kept.
    CDrawingElement* plane = GetActiveSectionPlane();
    if (!plane || !options)
        return plane;
    const CRenderingOptions* rendering = RenderingOptionsOf(options);
    if (rendering && !(rendering->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown))
        return nullptr;
    return plane;
}

// Returns 0 when the bounds miss the filter and nothing needs drawing, and 1 to draw with the
// filter as it is. It returns -1 when the bounds lie wholly inside: a null filter is pushed so the
// contents skip testing, and the caller must pop it.
int CComponent::TestGeometryFilter(IModelView* view)
{
    orbisk::geometry::IGeomFilter* filter = view->GetGeometryFilter();
    // With no filter, or with construction lines in the component, drawing goes ahead without
    // testing the box.
    if (!filter || HasConstructionLines())
        return 1;
    bool whollyInside = false;
    if (!filter->TestBox(GetBounds(), whollyInside))
        return 0;
    if (whollyInside) {
        view->PushGeometryFilter(nullptr);
        return -1;
    }
    return 1;
}

void CComponent::DrawBoundsBox(IModelView* view, int marginPixels, double lineWidth)
{
    if (view->GetDrawingMode() == DrawingMode::kItemBuffer || IsCancelled(view))
        return;
    CBoundingBox3d box = GetBounds();
    if (box.IsEmpty())
        return;
    // The margin is given in pixels and turned into a local size at the box centre, so the gap
    // looks the same at any zoom.
    if (marginPixels > 0) {
        CVector3d size;
        view->PixelsToLocalSize(size, marginPixels, box.GetCenter());
        box.Expand(size);
    }
    view->SetLighting(false);
    view->DrawBox(box, lineWidth);
}

// ---------------------------------------------------------------------------------------------
// The passes of a root component

void CComponent::DrawModel(IModelView* view)
{
    // Passes run in this order: faces through Draw, the photo stencil, back edges, plain edges
    // with children, then stroke or item-buffer edges, then annotations.
    CRenderingOptions* options = RenderingOptionsOf(view);
    const DrawingMode drawingMode = view->GetDrawingMode();
    const bool transparentPass =
        options && options->GetDrawPass() == DrawPass::kTransparentFaces;
    const int shadowPass = options ? options->GetShadowPass() : ShadowPass::kNone;

    // The item buffer holds flat colours: textures go off for its frame without anyone being
    // told that the options changed.
    bool texturesWereShown = false;
    const bool itemBuffer = drawingMode == DrawingMode::kItemBuffer;
    if (itemBuffer && options) {
        // The suspender keeps the option change from sending notifications; the value is put back
        // the same way after the faces and edges.
        orbisk::utils::CNotificationSuspender quiet;
        texturesWereShown = options->GetTexturesShown();
        options->SetTexturesShown(false);
    }

    // Blending (the transparent pass's and the back edges') ends with the model.
    view->EndPrimitive();
    const CGLStateScope blending(GL_COLOR_BUFFER_BIT);
    if (transparentPass) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // The offset is popped at the end of the function.
    view->PushPolygonOffset(true, 1.0f, 1.0f);
    // Two-sided lighting is on for faces and plain edges and turned off before strokes and
    // annotations.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

    Draw(view);
    DrawPhotoStencil(view);
    DrawBackEdgePass(view);

    const bool sortedTransparency = options && options->GetLegacySortedTransparency();
    const bool strokeEdges = view->DrawsStrokeEdges();
    // Plain edges are drawn here except with legacy sorted transparency and in the lit shadow
    // pass, and with stroke edges only in the ready item-buffer stage, where DrawEdges keeps just
    // the stippled ones.
    if (!sortedTransparency && view->DrawsEdges() && (!strokeEdges || drawingMode == DrawingMode::kItemBufferReady) &&
        shadowPass != ShadowPass::kLit)
        DrawEdgesWithChildren(view);

    view->EndPrimitive();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    if (itemBuffer && options) {
        orbisk::utils::CNotificationSuspender quiet;
        options->SetTexturesShown(texturesWereShown);
    }

    // Annotations are drawn with the model except in the item buffer and in passes whose labels
    // are drawn elsewhere.
    bool annotations = !itemBuffer && (!options || DrawPass::DrawsLabelsWithModel(options->GetDrawPass()));
    if (!sortedTransparency && view->IsFullDetail() && view->DrawsEdges() && strokeEdges) {
        // In the item buffer the stroke edges take item colours and the annotations are left out.
        if (itemBuffer) {
            DrawEdgesItemBuffer(view);
            annotations = false;
        } else if (orbisk::NPREdgeSettings* strokes = view->GetStrokeEdgeSettings();
                   strokes && (!options || options->GetDrawPass() == DrawPass::kEverything ||
                               transparentPass)) {
            // One bracket around the whole pass: the edges must leave it open.
            strokes->SetStagePass(true);
            strokes->BeginDraw();
            DrawEdgesNPR(view);
            strokes->EndDraw();
            strokes->SetStagePass(false);
        }
    }
    if (annotations)
        DrawAnnotations(view);
    view->PopPolygonOffset();
}

void CComponent::Draw(IModelView* view)
{
    if (IsCancelled(view))
        return;
    // The normals are computed before any face is drawn.
    GetAverageNormalCache()->Compute(*this);
    const int filter = TestGeometryFilter(view);
    // For 0 the bounds missed: nothing is drawn and nothing needs popping.
    if (filter == 0)
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    {
        // The scope closes before the section planes are drawn, so the active plane does not clip
        // the planes themselves.
        SectionClipScope clip(view, GetActiveSectionPlane(options), true);
        if (options && options->GetDrawPass() == DrawPass::kTransparentFaces)
            DrawTransparent(view);
        else
            DrawOpaque(view);
    }
    DrawSectionPlanes(view);
    // -1 means TestGeometryFilter pushed a null filter, which is popped here.
    if (filter < 0)
        view->PopGeometryFilter();
}

void CComponent::DrawOpaque(IModelView* view)
{
    if (IsCancelled(view))
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // Fog is set up only when shown, and never for the item buffer.
    if (options && options->GetFogShown() && view->GetDrawingMode() != DrawingMode::kItemBuffer)
        view->SetupFog(true);
    DrawFaces(view, false, nullptr);
    DrawOtherEntities(view);
}

void CComponent::DrawTransparent(IModelView* view)
{
    if (IsCancelled(view))
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // Sorting happens only when the options ask for it and the view's features allow it; 0 means
    // draw unsorted.
    int sortKind = options ? options->GetTransparencySort() : 0;
    if (!(view->GetFeatures() & kFeatureSortedTransparency))
        sortKind = 0;

    m_transparentCount = 0;
    // The count sizes the sorter and covers every face and instance, transparent or not.
    if (sortKind != 0) {
        for (CDrawingElement* entity : m_entities) {
            const int type = entity->GetEntityType();
            if (type == kEntityFace || IsInstanceEntity(type))
                ++m_transparentCount;
        }
    }
    std::unique_ptr<CTransparencySorter> sorter;
    // With nothing counted or no sorting the sorter stays null and everything is drawn directly.
    if (m_transparentCount != 0) {
        sorter = std::make_unique<CTransparencySorter>();
        sorter->Init(sortKind, m_transparentCount, view);
    }

    // Transparent faces go into the sorter first and instances after, and the sorter draws them
    // all in its own order at the end.
    DrawFaces(view, true, sorter.get());
    // The walk runs over a copy of the list.
    const CSlabRefList<CDrawingElement> entities = m_entities;
    for (CDrawingElement* entity : entities) {
        if (IsCancelled(view))
            break;
        if (!IsInstanceEntity(entity->GetEntityType()))
            continue;
        if (sorter)
            sorter->Add(nullptr, entity);
        else
            entity->Draw(view);
    }
    if (sorter)
        sorter->Draw(view);
}

void CComponent::DrawOtherEntities(IModelView* view)
{
    if (IsCancelled(view))
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    for (CDrawingElement* entity : m_entities) {
        if (IsCancelled(view))
            break;
        // Faces, edges, section planes, dimensions and text have passes of their own and are
        // skipped here.
        switch (entity->GetEntityType()) {
            case kEntityDimension:
            case kEntityDimensionLinear:
            case kEntityDimensionRadial:
            case kEntityEdge:
            case kEntityFace:
            case kEntitySectionPlane:
            case kEntityText: continue;
            default: break;
        }
        if (!entity->PassesCulling(view))
            continue;
        bool receives = (entity->GetFlags() & kReceivesShadowsBit) != 0;
        if (const CComponentInstance* instance = As<CComponentInstance>(entity)) {
            const CComponentDefinition* definition = instance->GetDefinition();
            // An instance that always faces the camera is drawn as not receiving shadows, whatever
            // its flag says.
            if (definition && definition->GetBehavior() && definition->GetBehavior()->IsAlwaysFacingCamera())
                receives = false;
        }
        DrawOutsideShadows(receives, options, [&] { entity->Draw(view); });
    }
}

void CComponent::DrawSectionPlanes(IModelView* view)
{
    if (IsCancelled(view))
        return;
    view->ResetDrawState();
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // The cut is drawn only when there are options; the planes below are skipped in the ambient
    // shadow pass and drawn without the stencil test in the lit pass.
    if (auto* active = As<CSectionPlane>(GetActiveSectionPlane(options)); active && options)
        active->DrawCut(view);

    const std::vector<CDrawingElement*>& planes = GetSectionPlanes();
    const int shadowPass = options ? options->GetShadowPass() : ShadowPass::kNone;
    if (planes.empty() || shadowPass == ShadowPass::kAmbient)
        return;
    const bool stencilOff = shadowPass == ShadowPass::kLit;
    if (stencilOff)
        glDisable(GL_STENCIL_TEST);
    // An offset of 3, against the model's 1, pushes the plane fills further back in depth than
    // coplanar faces.
    view->PushPolygonOffset(true, 3.0f, 3.0f);
    for (CDrawingElement* plane : std::vector<CDrawingElement*>(planes))
        plane->Draw(view);
    view->PopPolygonOffset();
    if (stencilOff)
        glEnable(GL_STENCIL_TEST);
}

void CComponent::DrawPhotoStencil(IModelView* view)
{
    IModelContext* model = view->GetModelContext();
    // Only the model's root component draws the photo stencil, so it runs once per frame.
    if (!model || model->GetRootComponent() != this)
        return;
    const CRenderingOptions* options = RenderingOptionsOf(model->GetRenderingOptions());
    if (!options || options->GetDrawPass() == DrawPass::kTransparentFaces ||
        !options->GetPhotoInFrontShown() || view->GetDrawingMode() == DrawingMode::kItemBuffer)
        return;
    const auto* scenes = dynamic_cast<const ISceneModel*>(model);
    CBackgroundImage* photo = scenes ? scenes->GetBackgroundImage() : nullptr;
    if (!photo)
        return;

    view->EndPrimitive();
    // Colour, depth and stencil state are saved here and restored when the function returns.
    const CGLStateScope state(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // First step: faces write neither colour nor depth, and wherever a face lands exactly on the
    // depth already drawn (GL_EQUAL) the stencil is set to 1.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawFacesWithChildren(view);
    // Second step: colour writes are back on, and the photo is drawn only where the stencil holds
    // 1, that is over the visible faces.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    photo->Draw(view, true, false, true);
    view->EndPrimitive();
}

void CComponent::DrawBackEdgePass(IModelView* view)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // Back edges need both the option and plain edges drawn with faces.
    if (!options || !options->GetBackEdges() || !options->DrawsPlainEdgesWithFaces())
        return;
    view->SetLighting(false);
    view->EndPrimitive();
    const CGLStateScope state(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With the depth test off, edges behind faces show; with depth writes off they hide nothing;
    // they are blended at the quarter alpha DrawBackEdges sets.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    view->SetLineWidth(1.0);
    view->SetLineStipple(kSoftStipple);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawBackEdges(view);
    view->EndPrimitive();
    // Lighting goes back on, and the scope restores depth and blending.
    view->SetLighting(true);
}

// ---------------------------------------------------------------------------------------------
// The visits of the walk

void CComponent::DrawFaces(IModelView* view, bool transparentClass, CTransparencySorter* sorter)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // Nothing is drawn when the rendering mode shows no faces or the draw mode hides this place.
    if (IsCancelled(view) || (options && !FaceStyle::ShowsFaces(options->GetRenderingMode())) ||
        IsHiddenByDrawMode(view))
        return;
    const bool hiddenShown = options && options->IsHiddenGeometryShown();
    // Read once per list, since it cannot change during the loop.
    const bool inheritedLayerHidden = IsInheritedLayerHidden(view);
    for (CDrawingElement* entity : m_entities) {
        if (IsCancelled(view))
            break;
        if (entity->GetEntityType() != kEntityFace)
            continue;
        auto* face = static_cast<CFace*>(entity);
        if (IsOnHiddenLayerForWalk(face, inheritedLayerHidden))
            continue;
        const FaceDrawKey key(*face, options);
        // Hidden faces are drawn only while hidden geometry is shown.
        if (key.hidden && !hiddenShown)
            continue;
        // A face is drawn in the pass that matches its transparency from the side it shows: the
        // opaque pass passes false, the transparent pass true.
        if (face->IsTransparentInView(view, face->IsFrontFacing(view)) != transparentClass)
            continue;
        // With a sorter the face is only collected, to be drawn by the sorter later.
        if (sorter) {
            sorter->Add(face, nullptr);
            continue;
        }
        DrawOutsideShadows(key.receivesShadows, options, [&] { face->Draw(view); });
    }
}

void CComponent::DrawFacesWithChildren(IModelView* view)
{
    // The clip covers this whole level, children included; each child's definition pushes its own
    // plane inside it.
    SectionClipScope clip(view, GetActiveSectionPlane(RenderingOptionsOf(view)), true);
    DrawFaces(view, false, nullptr);
    for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
        if (IsCancelled(view))
            break;
        if (IsInstanceEntity(entity->GetEntityType()))
            static_cast<CComponentInstance*>(entity)->DrawFacesRecursively(view);
    }
}

void CComponent::DrawEdges(IModelView* view)
{
    if (IsCancelled(view) || IsHiddenByDrawMode(view))
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    const bool selectedPath = IsPathSelected(view);
    const bool lockedPath = HasFlaggedInstanceOnPath(view);
    const bool edgeEffects = (view->GetFeatures() & kFeatureEdgeEffects) != 0;
    // Profiles need edge effects both in the view's features and in the options.
    const bool profiles = edgeEffects && options && options->HasEdgeEffects(1);
    // Nothing is drawn when edge display is off, there are no profiles, and the rendering mode
    // needs no edges.
    if (options && options->GetEdgeDisplay() == 0 && !profiles &&
        !FaceStyle::NeedsEdges(options->GetRenderingMode()))
        return;
    const bool hiddenShown = options && options->IsHiddenGeometryShown();

    view->SetLighting(true);
    view->SetLighting(false);
    const bool inheritedLayerHidden = IsInheritedLayerHidden(view);
    // In the stroke stage of the item buffer, plain edges are skipped below and only stippled ones
    // are drawn here.
    const bool strokePass = view->DrawsStrokeEdges() && view->GetDrawingMode() == DrawingMode::kItemBufferReady;
    // In mode 2 outside the item buffer, selected edges are drawn a second time in the plain
    // selection colour.
    const bool selectionOverdraw =
        view->GetDrawMode() == kDrawModeOtherInstance && view->GetDrawingMode() != DrawingMode::kItemBuffer;
    const CColor pathColor = PathSelectionColor(options, lockedPath);
    const CEdge::OptionsScope edgeOptions(view);
    for (CDrawingElement* entity : m_entities) {
        if (IsCancelled(view))
            break;
        if (entity->GetEntityType() != kEntityEdge)
            continue;
        auto* edge = static_cast<CEdge*>(entity);
        if (IsOnHiddenLayerForWalk(edge, inheritedLayerHidden))
            continue;
        const EdgeDrawKey key(*edge, view);
        // A hidden edge is dashed with kHiddenStipple while hidden geometry shows and skipped
        // otherwise; a soft edge is dashed with kSoftStipple while hidden geometry shows, drawn
        // solid only with edge effects, and skipped otherwise; other edges are solid.
        unsigned short stipple = 0;
        if (key.hidden) {
            if (!hiddenShown)
                continue;
            stipple = kHiddenStipple;
        } else if (key.soft) {
            if (hiddenShown)
                stipple = kSoftStipple;
            else if (!edgeEffects)
                continue;
        }
        // On a selected path every edge takes the path colour, the locked colour when the path is
        // locked.
        const CColor color = selectedPath ? pathColor : key.color;
        view->SetColor(color);
        view->SetLineWidth(1.0);
        if (stipple == 0 && strokePass)
            continue;
        view->SetLineStipple(stipple);
        view->SetLineWidth(1.0);
        edge->DrawSegment(view, CEdge::kDrawPlainAndStyled);
        if (selectionOverdraw && edge->IsSelected()) {
            // GL_LEQUAL lets the second drawing land on the first at equal depth; GL_LESS is set
            // again afterwards.
            view->SetDepthFunc(GL_LEQUAL);
            view->SetColor(PathSelectionColor(options, false));
            edge->DrawSegment(view, CEdge::kDrawStyled);
            view->SetDepthFunc(GL_LESS);
        }
    }
    // Stipple and width are left at their defaults for whatever draws next.
    view->SetLineStipple(0);
    view->SetLineWidth(1.0);
}

void CComponent::DrawEdgesWithChildren(IModelView* view)
{
    SectionClipScope clip(view, GetActiveSectionPlane(RenderingOptionsOf(view)), true);
    DrawEdges(view);
    for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
        if (IsCancelled(view))
            break;
        // Instances and groups are walked into; images are not.
        if (HasDrawnEdges(entity->GetEntityType()))
            static_cast<CComponentInstance*>(entity)->DrawEdgesRecursively(view);
    }
}

void CComponent::DrawBackEdges(IModelView* view)
{
    if (IsCancelled(view) || IsHiddenByDrawMode(view))
        return;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    SectionClipScope clip(view, GetActiveSectionPlane(options), true);
    const bool selectedPath = IsPathSelected(view);
    const bool lockedPath = HasFlaggedInstanceOnPath(view);
    const CEdge::OptionsScope edgeOptions(view);
    for (CDrawingElement* entity : m_entities) {
        if (IsCancelled(view))
            break;
        if (entity->GetEntityType() != kEntityEdge)
            continue;
        auto* edge = static_cast<CEdge*>(entity);
        CColor color;
        if (selectedPath)
            color = PathSelectionColor(options, lockedPath);
        else if (edge->IsSelected())
            color = PathSelectionColor(options, false);
        else
            color = edge->GetColorForView(view);
        // Quarter alpha, blended by the state DrawBackEdgePass sets up.
        color.SetAlphaUnit(0.25);
        view->SetColor(color);
        edge->DrawSegment(view, CEdge::kDrawPlain);
    }
    view->EndPrimitive();
    for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
        if (IsCancelled(view))
            break;
        if (HasDrawnEdges(entity->GetEntityType()))
            static_cast<CComponentInstance*>(entity)->DrawBackEdges(view);
    }
}

void CComponent::DrawEdgesItemBuffer(IModelView* view)
{
    SectionClipScope clip(view, GetActiveSectionPlane(RenderingOptionsOf(view)), true);
    const CEdge::OptionsScope edgeOptions(view);
    // Instances are walked in list order among the edges, so item colours follow the order of the
    // whole tree.
    for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
        if (IsCancelled(view))
            break;
        const int type = entity->GetEntityType();
        if (HasDrawnEdges(type)) {
            static_cast<CComponentInstance*>(entity)->DrawEdgesItemBuffer(view);
            continue;
        }
        if (type != kEntityEdge)
            continue;
        // A hiding draw mode ends this level at its first edge; instances listed before that edge
        // have already been walked.
        if (IsHiddenByDrawMode(view))
            return;
        auto* edge = static_cast<CEdge*>(entity);
        // Every edge takes a colour, drawn or not, so that item colours map back to list order.
        CColor itemColor;
        view->NextItemColor(itemColor);
        // A hidden edge keeps its colour slot but draws nothing.
        if (edge->GetFlags() & kHidden)
            continue;
        view->SetColor(itemColor);
        CCurve* curve = edge->GetCurve();
        // An edge without a curve is drawn on its own.
        if (!curve) {
            edge->DrawSegment(view, CEdge::kDrawStyled);
            continue;
        }
        // Only the first edge of a curve draws, and it draws the whole chain in its own item
        // colour.
        if (curve->GetFirstEdge() != edge)
            continue;
        std::vector<CEdge*> chain;
        curve->GetEdgesInOrder(chain);
        for (CEdge* link : chain)
            link->DrawSegment(view, CEdge::kDrawStyled);
    }
}

void CComponent::DrawEdgesNPR(IModelView* view)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    // applyToGL false: the sink follows the clip, the GL state does not.
    SectionClipScope clip(view, GetActiveSectionPlane(options), false);
    const bool selectedPath = IsPathSelected(view);
    // The path is locked when this component carries the locked bit or a flagged instance lies on
    // the path.
    const bool locked = (GetFlags() & kLockedBit) != 0 || HasFlaggedInstanceOnPath(view);
    const CEdge::OptionsScope edgeOptions(view);
    for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
        if (IsCancelled(view))
            break;
        const int type = entity->GetEntityType();
        if (HasDrawnEdges(type)) {
            static_cast<CComponentInstance*>(entity)->DrawEdgesNPR(view);
            continue;
        }
        if (type != kEntityEdge)
            continue;
        if (IsHiddenByDrawMode(view))
            return;
        auto* edge = static_cast<CEdge*>(entity);
        CColor itemColor;
        // An item colour is taken for each edge, hidden ones included, as in the item-buffer walk.
        view->NextItemColor(itemColor);
        if (edge->GetFlags() & kHidden)
            continue;
        // Selected edges, and every edge on a selected path, take the selection colour, the locked
        // colour when locked.
        const CColor color = edge->IsSelected() || selectedPath ? PathSelectionColor(options, locked)
                                                                : edge->GetColorForView(view);
        view->SetColor(color);
        edge->DrawSegment(view, CEdge::kDrawStyled);
    }
}

void CComponent::DrawAnnotations(IModelView* view)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (m_annotations.empty())
        return;
    // Nothing is drawn when text and dimensions are both turned off.
    if (options && !options->GetTextShown() && !options->GetDimensionsShown())
        return;
    if (options && options->GetShadowPass() == ShadowPass::kAmbient)
        return;
    // Annotations need the view's annotation feature bit.
    if (!(view->GetFeatures() & kFeatureAnnotations))
        return;
    const int filter = TestGeometryFilter(view);
    if (filter == 0)
        return;
    {
        SectionClipScope clip(view, GetActiveSectionPlane(options), true);
        view->ResetDrawState();
        // Only the annotation list is walked, over a copy; it holds instances as well as
        // dimensions and text.
        for (CDrawingElement* entity : std::vector<CDrawingElement*>(m_annotations)) {
            if (IsCancelled(view))
                break;
            const int type = entity->GetEntityType();
            if (HasDrawnEdges(type)) {
                auto* instance = static_cast<CComponentInstance*>(entity);
                // An instance is entered only when its definition has annotations of its own and
                // its box passes culling.
                if (instance->GetDefinition() && !instance->GetDefinition()->GetAnnotations().empty() &&
                    instance->PassesCulling(view))
                    instance->DrawAnnotations(view);
            } else if (type == kEntityDimensionLinear || type == kEntityDimensionRadial ||
                       type == kEntityText) {
                if (entity->PassesCulling(view))
                    entity->Draw(view);
            }
        }
    }
    // -1 means a null filter was pushed, popped here.
    if (filter < 0)
        view->PopGeometryFilter();
}

// ---------------------------------------------------------------------------------------------
// Component picking

int CComponent::PickInside(IPickHelper* picker)
{
    // The picker may have no view, in which case culling and rendering options are skipped.
    IModelView* view = picker->GetView();
    const IRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr;
    bool missed = false;
    bool hit = false;
    {
        SectionClipScope clip(picker, GetActiveSectionPlane(options), false);
        for (CDrawingElement* entity : CSlabRefList<CDrawingElement>(m_entities)) {
            // Section planes are left for the loop after the scope, and entities the picker sees
            // as invisible are ignored.
            if (!entity || entity->GetEntityType() == kEntitySectionPlane || !picker->IsEntityVisible(entity))
                continue;
            // Outside an extents walk, an entity the view culls counts as missed without being
            // tested.
            if (picker->GetPickMode() != IPickHelper::kExtentsWalk && view && !entity->PassesCulling(view)) {
                missed = true;
                continue;
            }
            // Bit 1 of the result is a hit; a result with neither bit 1 nor bit 2 is a miss, and 2
            // alone is neither and leaves missed as it was.
            const int result = entity->PickInside(picker);
            if (!(result & 1)) {
                if (!(result & 2))
                    missed = true;
                continue;
            }
            const int type = entity->GetEntityType();
            // Instances are not added here, since their hits are recorded from inside their
            // definition; construction geometry and dimensions are added with force set.
            if (!IsInstanceEntity(type)) {
                const bool force = type == kEntityConstructionLine || type == kEntityConstructionPoint ||
                                   type == kEntityDimension || type == kEntityDimensionLinear ||
                                   type == kEntityDimensionRadial;
                picker->AddHit(entity, force, false);
            }
            hit = true;
        }
    }
    // Planes are picked outside the clip, over a copy of the list.
    for (CDrawingElement* plane : std::vector<CDrawingElement*>(GetSectionPlanes())) {
        if (view && !plane->PassesCulling(view)) {
            missed = true;
            continue;
        }
        const int result = plane->PickInside(picker);
        if (result & 1) {
            picker->AddHit(plane, false, true);
            hit = true;
        } else if (!(result & 2)) {
            missed = true;
        }
    }
    // In a window pick any miss gives 0, otherwise 1 with a hit and 2 with neither; other modes
    // give 1 or 0.
    if (picker->GetPickMode() == IPickHelper::kWindowPick)
        return missed ? 0 : (hit ? 1 : 2);
    return hit ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Instances

CTransform3d CComponentInstance::GetDrawTransform(IModelView* view) const
{
    // A camera-facing instance keeps m_transform while its definition is on the active editing
    // path or the view has no view definition; an instance that does not face the camera always
    // keeps it.
    if (!view || !IsFacingCamera())
        return m_transform;
    if (auto* model = dynamic_cast<IEditingContext*>(view->GetModelContext())) {
        const IInstancePath& path = model->GetActivePath();
        for (int i = 0; i < path.GetSize(); ++i) {
            const CComponentInstance* edited = As<CComponentInstance>(path.GetInstance(i));
            if (edited && edited->GetDefinition() == m_definition)
                return m_transform;
        }
    }
    const CViewDefinition* definition = static_cast<const IModelView*>(view)->GetViewDefinition();
    if (!definition)
        return m_transform;
    // The facing transform is built from the camera direction and the view's current transform.
    return GetCameraFacingTransform(definition->GetCamera().GetDirection(), view->GetTransform());
}

bool CComponentInstance::PassesCulling(IModelView* view)
{
    orbisk::geometry::IGeomFilter* filter = view ? view->GetGeometryFilter() : nullptr;
    // With no filter, no definition, or construction lines in the definition, the instance passes.
    if (!filter || !m_definition || m_definition->HasConstructionLines())
        return true;
    const CBoundingBox3d box = GetDefinitionBox(true);
    if (box.IsEmpty())
        return true;
    // The definition's box is carried into the parent by m_transform before it is tested.
    return filter->IntersectsBox(m_transform.MultiplyBox(box));
}

void CComponentInstance::PushInheritedMaterial(IModelView* view)
{
    // Push and pop test the same condition, so they stay paired as long as the material does not
    // change between them.
    if (m_material)
        view->PushMaterial(m_material);
}

void CComponentInstance::PopInheritedMaterial(IModelView* view)
{
    if (m_material)
        view->PopMaterial();
}

void CComponentInstance::PushInheritedLayer(IModelView* view)
{
    // The layer is pushed only when the instance has one of its own; entities inside on the
    // default layer then follow it through IsInheritedLayerHidden.
    if (!UsesDefaultLayer())
        view->PushLayer(GetLayer());
}

void CComponentInstance::PopInheritedLayer(IModelView* view)
{
    if (!UsesDefaultLayer())
        view->PopLayer();
}

void CComponentInstance::WalkWithDrawer(CComponentInstance* instance, Drawer& drawer, IModelView* view,
                                        bool applyToGL)
{
    // An invisible instance, or one without a definition, pushes nothing.
    if (!instance || !instance->GetDefinition() || !instance->IsVisible(view))
        return;
    // Pushes go instance, material, layer, transform; the transform is popped first and the
    // instance last.
    view->PushInstance(instance);
    instance->PushInheritedMaterial(view);
    instance->PushInheritedLayer(view);
    view->PushTransform(instance->GetDrawTransform(view), applyToGL);
    drawer.Visit(instance, view);
    view->PopTransform(applyToGL);
    instance->PopInheritedMaterial(view);
    instance->PopInheritedLayer(view);
    view->PopInstance();
}

void CComponentInstance::DrawFacesRecursively(IModelView* view)
{
    FaceDrawer drawer;
    WalkWithDrawer(this, drawer, view, true);
}

void CComponentInstance::DrawEdgesRecursively(IModelView* view)
{
    EdgeDrawer drawer;
    WalkWithDrawer(this, drawer, view, true);
}

void CComponentInstance::DrawBackEdges(IModelView* view)
{
    BackEdgeDrawer drawer;
    WalkWithDrawer(this, drawer, view, true);
}

void CComponentInstance::DrawEdgesItemBuffer(IModelView* view)
{
    EdgeItemBufferDrawer drawer;
    WalkWithDrawer(this, drawer, view, true);
}

void CComponentInstance::DrawEdgesNPR(IModelView* view)
{
    // The stroke pass draws in window coordinates the view prepares: the sink follows the
    // transforms, the GL matrix does not.
    EdgeNPRDrawer drawer;
    WalkWithDrawer(this, drawer, view, false);
}

void CComponentInstance::DrawAnnotations(IModelView* view)
{
    AnnotationsDrawer drawer;
    WalkWithDrawer(this, drawer, view, true);
}

namespace {

// The 8-pixel grid hidden instances are drawn through, as hidden faces are.
const GLubyte* HiddenInstanceStipple()
{
    // 32 rows of 4 bytes, the 32-by-32 bitmask glPolygonStipple reads: every eighth row is filled
    // and the others set one bit in each byte, so lines fall 8 pixels apart both ways.
    static const std::array<GLubyte, 128> pattern = [] {
        std::array<GLubyte, 128> rows{};
        for (int row = 0; row < 32; ++row)
            for (int byte = 0; byte < 4; ++byte)
                rows[row * 4 + byte] = row % 8 == 0 ? 0xFF : 0x01;
        return rows;
    }();
    return pattern.data();
}

}  // namespace

void CComponentInstance::Draw(IModelView* view)
{
    if (!m_definition || !IsVisible(view))
        return;
    auto* model = dynamic_cast<IEditingContext*>(view->GetModelContext());
    const CRenderingOptions* options = RenderingOptionsOf(view);

    // At a degradation level above 0, small instances are drawn as boxes.
    const int boxLevel = view->GetDegradationLevel();
    // The active instance is never reduced to a box.
    if (boxLevel > 0 && (!model || model->GetActiveInstance() != this)) {
        CBoundingBox3d window;
        window.SetEmpty();
        const CBoundingBox3d bounds = GetBounds();
        // Corners that do not project are left out; with an empty box or no projected corner there
        // is no screen extent, and full drawing follows.
        for (int corner = 0; corner < 8 && !bounds.IsEmpty(); ++corner) {
            CPoint3d screen;
            if (view->ModelToScreen(bounds.GetCorner(corner), screen))
                window.Add(CPoint3d(screen.x, screen.y, 0.0));
        }
        int width = 0;
        int height = 0;
        view->GetViewportSize(width, height);
        // Example: a 1000 by 800 viewport at level 2 gives 1000 × 2 × 0.05 = 100 pixels, so an
        // instance covering 80 by 60 pixels is drawn as its definition's box alone.
        const double threshold = std::max(width, height) * boxLevel * 0.05;
        if (!window.IsEmpty() && window.GetMax().x - window.GetMin().x < threshold &&
            window.GetMax().y - window.GetMin().y < threshold) {
            ApplyDrawColor(view);
            // The box path pushes only the transform and returns before the instance is pushed.
            view->PushTransform(m_transform, true);
            view->DrawBox(m_definition->GetBounds(), 1.0);
            view->PopTransform(true);
            return;
        }
    }

    view->PushInstance(this);
    PushInheritedMaterial(view);
    PushInheritedLayer(view);
    view->PushTransform(GetDrawTransform(view), true);

    // The front face and the polygon stipple go back to the outer instance's when this one ends.
    view->EndPrimitive();
    std::optional<CGLStateScope> polygonState(std::in_place, GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT);
    // A mirroring transform reverses the winding of faces, so clockwise is taken as front.
    glFrontFace(view->GetTransform().IsMirrored() ? GL_CW : GL_CCW);

    bool lineStippleSetHere = false;
    // A hidden instance gets the polygon stipple, and the line stipple only when the view is not
    // already stippling; a stipple set here is cleared here.
    if (m_flags & kHidden) {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(HiddenInstanceStipple());
        if (!view->IsStippled()) {
            view->SetLineStipple(kHiddenStipple);
            lineStippleSetHere = true;
        }
    }
    // A selected instance gets its bounds box with a 2-pixel margin and width 2.
    if (IsSelected() && !IsHiddenByDrawMode(view)) {
        view->SetColor(PathSelectionColor(options, (m_flags & kLockedBit) != 0));
        m_definition->DrawBoundsBox(view, 2, 2.0);
    }
    // At level 0 the definition is drawn in full; at higher levels a box stands in, except for a
    // selected instance, which already has its selection box.
    if (boxLevel == 0) {
        m_definition->Draw(view);
    } else if (!IsSelected()) {
        ApplyDrawColor(view);
        m_definition->DrawBoundsBox(view, 0, 1.0);
    }
    if (lineStippleSetHere)
        view->SetLineStipple(0);
    view->PopTransform(true);
    view->EndPrimitive();
    // The polygon state is restored before the axes, so they draw with the outer instance's front
    // face and no stipple.
    polygonState.reset();

    // Axes show only at full detail, with the option on, for instances directly in the component
    // being edited.
    if (options && options->GetComponentAxesShown() && view->IsFullDetail() && model &&
        model->GetActiveComponent() == GetParent()) {
        // Undo is suspended while the temporary axes exist.
        CSuspendUndo noUndo;
        CComponentAxes axes(25, IsGlued(), true, true, CComponentAxes::kDefaultRibbonRatio);
        const CViewDefinition* definition = static_cast<const IModelView*>(view)->GetViewDefinition();
        axes.Draw(*view, m_transform, definition && definition->GetCamera().IsPerspective());
    }

    PopInheritedMaterial(view);
    PopInheritedLayer(view);
    view->PopInstance();
}

CDrawingElement::CBoundingBox3d CComponentInstance::GetSelectionBounds(IModelView* view) const
{
    CBoundingBox3d box;
    box.SetEmpty();
    if (!m_definition)
        return box;
    // The axes bounds plus the origin, except for images, then widened by 30 pixels on every side.
    box = m_definition->GetAxesBounds();
    if (m_definition->GetKind() != CComponentDefinition::kKindImage)
        box.Add(CPoint3d(0, 0, 0));
    if (box.IsEmpty())
        return box;
    CVector3d size;
    view->PixelsToLocalSize(size, 30, box.GetCenter());
    box.Expand(size);
    return box;
}

void CComponentInstance::DrawSelectionBox(IModelView* view)
{
    if (!m_definition || view->GetDrawingMode() == DrawingMode::kItemBuffer)
        return;
    // The box is drawn in the axes placement frame, and the eye is carried into the local frame
    // that DrawBoxEdgesFacing works in.
    view->PushTransform(m_definition->GetAxesPlacement(), true);
    const CBoundingBox3d box = GetSelectionBounds(view);
    CPoint3d eye;
    if (const CViewDefinition* definition = static_cast<const IModelView*>(view)->GetViewDefinition())
        eye = view->GetInverseTransform().MultiplyPoint(definition->GetCamera().GetEye());
    view->SetLighting(false);
    view->DrawBoxEdgesFacing(box, eye, CColor(64, 64, 64), CColor(192, 192, 192), 2.0, kHiddenStipple);
    view->PopTransform(true);
    // Stipple and colour are reset for whatever draws next.
    view->SetLineStipple(0);
    view->SetColor(CColor(0, 0, 0, 255));
}

void CComponentInstance::DrawComponentAxes(IModelView* view)
{
    // Only an ordinary component shows axes, and never in the item buffer.
    if (!m_definition || view->GetDrawingMode() == DrawingMode::kItemBuffer ||
        m_definition->GetKind() != CComponentDefinition::kKindComponent)
        return;
    {
        CSuspendUndo noUndo;
        CComponentAxes axes(100, IsGlued(), true, false, CComponentAxes::kDefaultRibbonRatio);
        const CViewDefinition* definition = static_cast<const IModelView*>(view)->GetViewDefinition();
        axes.Draw(*view, m_definition->GetAxesPlacement(),
                  definition && definition->GetCamera().IsPerspective());
    }
    view->SetColor(CColor(0, 0, 0, 255));
}

int CComponentInstance::PickInside(IPickHelper* picker)
{
    IModelView* view = picker->GetView();
    // An instance hidden while editing is never picked.
    if (view && view->IsHiddenByEditing(this))
        return 0;
    if (!m_definition)
        return 0;
    // The view pushes are paired with the pops after the pick; without a view, only the picker's
    // transform is pushed.
    if (view) {
        view->PushInstance(this);
        PushInheritedLayer(view);
    }
    picker->PushTransform(GetDrawTransform(view), false);
    int result = 1;
    // When the picker does not descend, the corners of the definition's box are tested: an answer
    // of 2 is ignored, and any answer without bit 1 replaces the result. Example: if every corner
    // answers 2 the result is 2, and one corner answering 0 makes it 0.
    if (!picker->DescendsIntoInstances()) {
        const CBoundingBox3d box = m_definition->GetBounds();
        bool anyKept = false;
        for (int corner = 0; corner < 8 && !box.IsEmpty(); ++corner) {
            const int answer = picker->PickPoint(box.GetCorner(corner));
            if (answer == 2)
                continue;
            anyKept = true;
            if (!(answer & 1))
                result = answer;
        }
        if (!anyKept)
            result = 2;
    } else if (picker->IsEntityVisible(this)) {
        // The instance is pushed onto the picker's path, so hits inside the definition are
        // recorded with it.
        picker->PushPathEntity(this);
        result = m_definition->PickInside(picker);
        picker->PopPathEntity();
    }
    picker->PopTransform(false);
    if (view) {
        PopInheritedLayer(view);
        view->PopInstance();
    }
    return result;
}
