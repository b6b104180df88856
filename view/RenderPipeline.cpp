/*
 * Builds one frame as a tree of stages, each of which can be enabled or disabled on its own.
 * RenderPipeline owns every stage as a member. Wire links them once into a root group and a model
 * group nested inside it. RunFrame then records the frame switches, enables each stage from the
 * rendering options, and either runs the root directly or hands it to the scene. Most stages are
 * thin wrappers that call one drawing method on the shared frame. The opaque stage picks one of
 * two subgroups per frame, with or without stencil shadows, and each subgroup picks between the
 * scene-graph stage and the immediate model draw. The second half draws the sky and ground
 * backdrop in eye space with clipped, colour-graded polygons.
 */
#include "view/RenderPipeline.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "components/InstancePath.h"
#include "geometry/Transform3d.h"
#include "model/ZephyronModel.h"
#include "platform/wgl/GLStateScope.h"
#include "scenegraph/Scene.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewDefinition.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/LevelOfDetailHelper.h"
#include "view/ZphView.h"

namespace zephyron::graphics {

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

// ----------------------------------------------------------------------------------------------
// Stages.

void LegacyRenderStage::Render(RenderStageContext&)
{
    // A stage built without a frame or a callback renders nothing.
    if (m_frame && m_callback)
        m_callback(*m_frame);
}

LegacyDrawHorizon::LegacyDrawHorizon(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawSkyOrGround(true); })
{}
LegacyDrawBackgroundWatermark::LegacyDrawBackgroundWatermark(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawBackgroundWatermarks(); })
{}
LegacyDrawGround::LegacyDrawGround(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawSkyOrGround(false); })
{}
LegacyDrawBackgroundImage::LegacyDrawBackgroundImage(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawBackgroundImage(true, false); })
{}
LegacyDrawZphCoordSystem::LegacyDrawZphCoordSystem(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawDrawingAxes(); })
{}
LegacyDrawBackgroundText::LegacyDrawBackgroundText(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawBackgroundImage(false, true); })
{}
LegacyDrawNorth::LegacyDrawNorth(CZphViewFrame* frame)
    : LegacyRenderStage(frame,
                        [](CZphViewFrame& f) {
                            // The north marker is drawn only when the view has shadow info,
                            // because its direction comes from there.
                            CZphView& view = f.GetView();
                            if (CShadowInfo* shadows = view.GetShadowInfo())
                                view.DrawNorth(shadows->GetNorth());
                        })
{}
LegacyDrawGroundShadows::LegacyDrawGroundShadows(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawGroundShadows(); })
{}
LegacyDrawModelRoot::LegacyDrawModelRoot(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawModelRoot(); })
{}
LegacyDrawAnnotations::LegacyDrawAnnotations(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawModelAnnotations(); })
{}
LegacyDrawNewGroundPlane::LegacyDrawNewGroundPlane(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawGroundPlane(false); })
{}
LegacyDrawActivePath::LegacyDrawActivePath(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawActivePath(); })
{}
LegacyDrawNPREdges::LegacyDrawNPREdges(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawModelStrokeEdges(); })
{}
LegacyDrawSelectionSet::LegacyDrawSelectionSet(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawSelection(); })
{}
LegacyDrawCameraBounds::LegacyDrawCameraBounds(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.GetView().DrawCameraBars(); })
{}
LegacyEndDrawing::LegacyEndDrawing(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.EndDrawing(); })
{}

LegacyDrawActiveComponentCoordSystem::LegacyDrawActiveComponentCoordSystem(CZphViewFrame* frame)
    : LegacyRenderStage(frame, [](CZphViewFrame& f) { f.DrawEditedComponentAxes(); })
{}

// The component-axes stage is enabled under the same option, show editing context, under which
// RenderModel::Prepare pushes a draw mode for the model; this Prepare pops that mode.
void LegacyDrawActiveComponentCoordSystem::Prepare(RenderStageContext&)
{
    if (m_frame)
        m_frame->GetView().PopDrawMode();
}

void RenderModel::Prepare(RenderStageContext& context)
{
    CZphView& view = m_frame->GetView();
    // Filters are reset and then a frustum filter is pushed for the model's stages; Render clears
    // them again after the group runs, so the filters do not outlive the model stage.
    view.ClearGeometryFilters();
    view.PushFrustumFilter();
    CRenderingOptions* options = context.GetRenderingOptions();
    if (options && options->GetShowEditingContext())
        view.PushDrawModeForModel(view.GetModel());
}

void RenderModel::Render(RenderStageContext& context)
{
    GroupRenderStage::Render(context);
    m_frame->GetView().ClearGeometryFilters();
}

RenderOpaqueNoShadow::RenderOpaqueNoShadow(CZphViewFrame* frame, RenderStage* sceneGraphStage)
    : m_frame(frame), m_sceneGraph(sceneGraphStage), m_modelRoot(frame)
{
    // The model root starts disabled, so the scene-graph stage is the default road until
    // SetUseSceneGraph is called.
    AddStage(m_sceneGraph);
    AddStage(&m_modelRoot);
    m_modelRoot.SetEnabled(false);
}

void RenderOpaqueNoShadow::Prepare(RenderStageContext& context)
{
    // An opaque-only frame draws only opaque faces here; any other frame draws everything in this
    // pass.
    if (CRenderingOptions* options = context.GetRenderingOptions())
        options->SetDrawPass(m_frame->DrawsOpaqueOnly() ? DrawPass::kOpaqueFaces
                                                        : DrawPass::kEverything);
}

void RenderOpaqueNoShadow::SetUseSceneGraph(bool useSceneGraph)
{
    // With no scene-graph stage, passing true leaves neither road enabled.
    if (m_sceneGraph)
        m_sceneGraph->SetEnabled(useSceneGraph);
    m_modelRoot.SetEnabled(!useSceneGraph);
}

RenderOpaqueFullShadows::RenderOpaqueFullShadows(CZphViewFrame* frame, RenderStage* sceneGraphStage)
    : RenderOpaqueNoShadow(frame, sceneGraphStage)
{}

void RenderOpaqueFullShadows::Render(RenderStageContext& context)
{
    // Without scene-graph stages, the frame's own stencil-shadow draw replaces this whole group.
    if (!m_frame->GetSwitches().sceneGraphStages) {
        m_frame->DrawStencilShadows();
        return;
    }
    CZphView* view = &m_frame->GetView();
    CRenderingOptions* options = context.GetRenderingOptions();
    CShadowInfo* shadows = view->GetShadowInfo();
    if (!options || !shadows)
        return;
    // When the sun is at or below the horizon (z under 0.001), no volumes are built. The model is
    // drawn with light 0 switched off, and the light is switched back on afterwards.
    if (shadows->GetSunDirection().z < 0.001) {
        glDisable(GL_LIGHT0);
        GroupRenderStage::Render(context);
        view->EndPrimitive();
        glEnable(GL_LIGHT0);
        return;
    }

    CShadowVolumeBuilder builder;
    builder.Begin(view, shadows, view->HasStencil(), view->GetTransparencyMode() == 1, view->IsViewFromAbove());
    // If the builder is not in volume mode, or the geometry switch is off, this stage draws no
    // model at all; only Begin and End run.
    if (builder.volumeMode && GetShadowSwitches().drawGeometry) {
        StencilShadowRoad road;
        // The lambdas capture the context and the builder by reference. They are used only inside
        // DrawPasses, which returns before either one goes out of scope.
        road.drawModel = [this, &context] { GroupRenderStage::Render(context); };
        road.drawVolumes = [view, &builder] {
            view->PushPolygonOffset(true, 1.0f, 1.0f);
            view->DrawShadowVolumes(builder);
            view->PopPolygonOffset();
        };
        DrawPasses(*view, *options, *shadows, builder, road);
    }
    builder.End();
}

// Three passes in a fixed order. The ambient pass fills depth and the shadowed colour, the volume
// pass counts in the stencil buffer, and the lit pass redraws only where the count shows no
// shadow.
void RenderOpaqueFullShadows::DrawPasses(CZphView& view, CRenderingOptions& options, const CShadowInfo& shadows,
                                         const CShadowVolumeBuilder& builder, const StencilShadowRoad& road)
{
    // Ambient pass: everything in the shadowed look, depth written.
    const float dark = static_cast<float>(shadows.GetDarkIntensity() * 0.01);
    options.SetShadowPass(ShadowPass::kAmbient);
    glEnable(GL_STENCIL_TEST);
    // The stencil test always passes and keeps its values, so the ambient pass leaves the stencil
    // buffer as it is.
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    ApplyLightValues(0.2f, dark, 0.0f);
    // GL_LESS keeps the nearest surface's depth, which the volume and lit passes test against.
    glDepthFunc(GL_LESS);
    road.drawModel();
    view.EndPrimitive();

    // Volume pass: only the stencil buffer is written.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    // A mask of 0 makes every fragment pass the stencil test, whatever the reference.
    glStencilFunc(GL_ALWAYS, 0, 0);
    view.SetLighting(false);
    glFrontFace(GL_CCW);
    road.drawVolumes();

    // At least one stencil bit is assumed, even if the view reports none.
    const int bits = std::max(view.GetStencilBits(), 1);
    // The expected count for an unshadowed surface is the stencil midpoint minus the volumes the
    // eye is inside. For example, if the midpoint were 128 and the eye were inside 2 volumes, the
    // reference would be 126.
    const int reference = CShadowVolumeBuilder::GetStencilMidValue(bits) - builder.eyeVolumeCount;
    // The hook is optional and receives the same reference the lit pass uses.
    if (road.volumesCounted)
        road.volumesCounted(reference);

    // Lit pass: only where the count says the surface is out of every volume.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Only fragments whose masked stencil value equals the reference, meaning lit surfaces, get
    // the lit colour.
    glStencilFunc(GL_EQUAL, reference, static_cast<GLuint>(CShadowVolumeBuilder::GetStencilMask(bits)));
    // GL_LEQUAL lets the lit redraw pass at exactly the depth the ambient pass wrote.
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    options.SetShadowPass(ShadowPass::kLit);
    // Render modes without lighting get ApplyLightValues(0, 1, 0) instead of the shadow
    // intensities.
    if (!FaceStyle::IsLit(options.GetRenderingMode()))
        ApplyLightValues(0.0f, 1.0f, 0.0f);
    else
        ApplyLightValues(0.2f, dark, static_cast<float>(shadows.GetLightIntensity() * 0.01));
    view.SetLighting(true);
    road.drawModel();
    view.EndPrimitive();
    // The stencil test, stencil function and operation, depth function and depth writes go back to
    // their defaults; colour writes were turned back on before the lit pass.
    options.SetShadowPass(ShadowPass::kNone);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

RenderOpaqueStage::~RenderOpaqueStage()
{
    // Both subgroups are created only in Init, so these deletes cover every allocation; they are
    // null if Init never ran.
    delete m_noShadow;
    delete m_fullShadows;
}

void RenderOpaqueStage::Init(CZphViewFrame* frame, RenderStage* sceneGraphStage)
{
    // A second Init returns early and ignores its arguments.
    if (m_noShadow)
        return;
    m_frame = frame;
    m_noShadow = new RenderOpaqueNoShadow(frame, sceneGraphStage);
    m_fullShadows = new RenderOpaqueFullShadows(frame, sceneGraphStage);
    // Both subgroups hold the same scene-graph stage, so enabling it for one enables it for the
    // other. Prepare keeps exactly one subgroup enabled.
    AddStage(m_noShadow);
    AddStage(m_fullShadows);
}

void RenderOpaqueStage::SetUseSceneGraph(bool useSceneGraph)
{
    if (m_noShadow)
        m_noShadow->SetUseSceneGraph(useSceneGraph);
    if (m_fullShadows)
        m_fullShadows->SetUseSceneGraph(useSceneGraph);
}

void RenderOpaqueStage::Prepare(RenderStageContext&)
{
    // Before Init, Prepare leaves the enable flags as they are.
    if (!m_frame || !m_noShadow || !m_fullShadows)
        return;
    // Stencil shadows need both the frame switch and the view's face-shadow feature; if either is
    // missing, the no-shadow subgroup draws.
    const bool stencil =
        m_frame->GetSwitches().stencilShadows && (m_frame->GetView().GetFeatures() & lod::kFaceShadows);
    m_noShadow->SetEnabled(!stencil);
    m_fullShadows->SetEnabled(stencil);
}

RenderTransparent::RenderTransparent(CZphViewFrame* frame, RenderStage* displayListStage)
    : m_frame(frame), m_modelRoot(frame), m_displayList(displayListStage)
{
    AddStage(&m_modelRoot);
    AddStage(m_displayList);
}

void RenderTransparent::Prepare(RenderStageContext& context)
{
    CRenderingOptions* options = context.GetRenderingOptions();
    // Sorting applies only when the sort option is above 1 and the view has the
    // sorted-transparency feature.
    m_sorted = options && options->GetTransparencySort() > 1 &&
               (m_frame->GetView().GetFeatures() & lod::kSortedTransparency);
    // Without the scene graph's replay, the immediate draw is the only way to the faces.
    const bool immediate = m_sorted || !m_useSceneGraph || !m_displayList;
    // Exactly one road is enabled. For example, a sorted frame with the scene graph on still draws
    // immediately, and the tail stage is disabled.
    m_modelRoot.SetEnabled(immediate);
    if (m_displayList)
        m_displayList->SetEnabled(!immediate);
}

void RenderTransparent::Render(RenderStageContext& context)
{
    CRenderingOptions* options = context.GetRenderingOptions();
    // Without options the transparent pass is skipped.
    if (!options)
        return;
    // The legacy sorted flag is set only for a sorted frame that would otherwise have used the
    // scene graph, and it is cleared again after the group runs.
    const bool legacySorted = m_sorted && m_useSceneGraph;
    if (legacySorted)
        options->SetLegacySortedTransparency(true);
    options->SetDrawPass(DrawPass::kTransparentFaces);
    GroupRenderStage::Render(context);
    // The draw pass is left at kEverything afterwards, whatever it was before this stage ran.
    options->SetDrawPass(DrawPass::kEverything);
    if (legacySorted)
        options->SetLegacySortedTransparency(false);
}

// ----------------------------------------------------------------------------------------------
// The pipeline.

RenderPipeline::RenderPipeline(CZphView* view)
    : m_view(view),
      m_frame(*view, view->GetFrameState()),
      m_horizon(&m_frame),
      m_backgroundWatermark(&m_frame),
      m_ground(&m_frame),
      m_backgroundImage(&m_frame),
      m_coordSystem(&m_frame),
      m_model(&m_frame),
      m_backgroundText(&m_frame),
      m_north(&m_frame),
      m_groundShadows(&m_frame),
      m_annotations(&m_frame),
      m_groundPlane(&m_frame),
      m_activePath(&m_frame),
      m_transparent(&m_frame, &m_transparentTail),
      m_strokeEdges(&m_frame),
      m_endDrawing(&m_frame),
      m_componentCoordSystem(&m_frame),
      m_selection(&m_frame),
      m_cameraBounds(&m_frame)
{}

void RenderPipeline::Wire()
{
    // Wiring runs once; RunFrame calls it every frame.
    if (m_wired)
        return;
    m_wired = true;
    // The stages sit in their groups in the order of these AddStage calls, so the model group's
    // contents fall between the coordinate system and the background text.
    m_root.AddStage(&m_horizon);
    m_root.AddStage(&m_backgroundWatermark);
    m_root.AddStage(&m_ground);
    m_root.AddStage(&m_backgroundImage);
    m_root.AddStage(&m_coordSystem);
    m_root.AddStage(&m_model);
    m_root.AddStage(&m_backgroundText);

    // The transparent tail, passed to m_transparent as its display-list road, draws only its tail
    // part.
    m_transparentTail.SetDrawBody(false);
    m_transparentTail.SetDrawTail(true);
    // Both opaque subgroups are built around the same scene-graph stage.
    m_opaque.Init(&m_frame, &m_sceneGraph);
    m_model.AddStage(&m_north);
    m_model.AddStage(&m_groundShadows);
    m_model.AddStage(&m_opaque);
    m_model.AddStage(&m_groundPlane);
    m_model.AddStage(&m_activePath);
    m_model.AddStage(&m_transparent);
    m_model.AddStage(&m_strokeEdges);
    // Labels lie over every edge, as the model's own drawing puts its annotations after its
    // stroked edges: strokes are drawn without the depth test and would cover them.
    m_model.AddStage(&m_annotations);
    m_model.AddStage(&m_endDrawing);
    m_model.AddStage(&m_componentCoordSystem);
    m_model.AddStage(&m_selection);
    m_model.AddStage(&m_cameraBounds);
}

void RenderPipeline::RunFrame(const FrameSwitches& switches)
{
    Wire();
    // Switches are stored before the flag updates read them. If the view has no options, nothing
    // is drawn this frame, but the switches are still kept.
    m_frame.SetSwitches(switches);
    CRenderingOptions* options = m_view->GetRenderingOptions();
    if (!options)
        return;
    UpdateBackgroundFlags(*options);
    UpdateStageFlags(*options);
    UpdateScene();
}

bool RenderPipeline::UseSceneGraphFor(CRenderingOptions* options)
{
    CZephyronModel* model = m_view->GetModel();
    // With the photo in front, a software-rendered view or one with bit value 2 set in its section
    // display draws immediately; otherwise the view's own choice stands.
    if (CZphViewFrame::ShowsPhotoInFront(model, model ? model->GetOptions() : nullptr)) {
        if (!m_view->IsHardwareAccelerated())
            return false;
        if (options && (options->GetSectionDisplay() & 2))
            return false;
    }
    return m_view->UseSceneGraph();
}

void RenderPipeline::UpdateBackgroundFlags(CRenderingOptions& options)
{
    const FrameSwitches& switches = m_frame.GetSwitches();
    m_horizon.SetEnabled(options.GetSkyShown());
    // Watermarks need decorations, the watermark option and no fog.
    m_backgroundWatermark.SetEnabled(switches.decorations && options.GetWatermarksShown() && !options.GetFogShown());
    m_ground.SetEnabled(options.GetGroundShown());
    m_coordSystem.SetEnabled(options.GetAxesShown());
    // The model flag from the frame state turns the whole model group, with every stage inside it,
    // on or off.
    m_model.SetEnabled(m_frame.GetState().modelFlag);
}

void RenderPipeline::UpdateStageFlags(CRenderingOptions& options)
{
    const FrameSwitches& switches = m_frame.GetSwitches();
    // The scene graph draws the opaque model when its stages are on and the view has made its
    // scene this frame.
    const bool g = switches.sceneGraphStages && m_view->GetScene() && UseSceneGraphFor(&options);
    m_opaque.SetUseSceneGraph(g);
    m_transparent.SetUseSceneGraph(g);

    CZephyronModel* model = m_view->GetModel();
    CShadowInfo* shadows = m_view->GetShadowInfo();
    m_north.SetEnabled(shadows && shadows->GetNorthShown());
    // Ground shadows need decorations, shadows on and the view's ground-shadow feature.
    m_groundShadows.SetEnabled(switches.decorations && switches.shadowsOn &&
                               (m_view->GetFeatures() & lod::kGroundShadows));
    // Outside an opaque-only pass the immediate model draw draws the stroke edges, the back
    // edges and the labels itself; an opaque-only pass leaves the labels to their stage
    // (DrawPass::DrawsLabelsWithModel), whichever road draws the faces.
    m_annotations.SetEnabled(m_frame.DrawsOpaqueOnly());
    m_groundPlane.SetEnabled(m_view->IsFullDetail());
    m_activePath.SetEnabled(model && model->GetActivePath().GetSize() > 0 && options.GetShowEditingContext());
    // Besides any nonzero transparency mode, an opaque-only frame that shows back edges and draws
    // plain edges with faces also runs the transparent stage.
    m_transparent.SetEnabled(m_view->GetTransparencyMode() != 0 ||
                             (m_frame.DrawsOpaqueOnly() && options.GetBackEdges() &&
                              options.DrawsPlainEdgesWithFaces()));
    // Stroke edges run as their own stage only with scene-graph stages on and the view drawing
    // both strokes and edges.
    m_strokeEdges.SetEnabled(switches.sceneGraphStages && m_view->DrawsStrokeEdges() && m_view->DrawsEdges());
    m_componentCoordSystem.SetEnabled(options.GetShowEditingContext());
    // The separate selection stage runs only on the immediate road with the photo in front.
    m_selection.SetEnabled(!g && switches.modelPhotoInFront);
}

void RenderPipeline::UpdateScene()
{
    // Without scene-graph stages, or without a scene, the root runs directly with a context built
    // from the view's options and model.
    Scene* scene = m_frame.GetSwitches().sceneGraphStages ? m_view->GetScene() : nullptr;
    if (!scene) {
        RenderStageContext context(m_view->GetRenderingOptions(), m_view->GetModel());
        m_root.Run(context);
        return;
    }
    const CViewDefinition& definition = *m_view->GetViewDefinition();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    definition.GetViewport(x, y, width, height);
    // Once every feature is gone, slow frames go on raising the degradation level, and with
    // it the size under which small definitions drop out; at level 0 nothing drops out.
    const int level = m_view->GetDegradationLevel();
    // The cut-off grows with the smaller viewport side and with the level. For example, an 800 by
    // 600 viewport at level 2 gives 0.05 * 600 * 2 = 60.
    const double pixelSize = level != 0 ? 0.05 * std::min(width, height) * level : 0.0;
    scene->SetFrameState(static_cast<int32_t>(m_view->GetFeatures()), static_cast<float>(pixelSize));

    ViewRecord record;
    record.aspect = static_cast<float>(definition.GetAspect());
    double window[4] = {0, 0, 0, 0};
    // The out-parameters are stored crosswise, the first into index 0, the second into 2, the
    // third into 1 and the fourth into 3, so the record's order differs from the call's argument
    // order.
    definition.GetFrustum(window[0], window[2], window[1], window[3]);
    double nearWindow[4] = {0, 0, 0, 0};
    definition.GetFrustumAtNear(nearWindow[0], nearWindow[2], nearWindow[1], nearWindow[3], true);
    for (int i = 0; i < 4; ++i) {
        record.window[i] = static_cast<float>(window[i]);
        record.nearWindow[i] = static_cast<float>(nearWindow[i]);
    }
    scene->RunStage(m_root, m_view->GetVisualContext(), record);
}

// ----------------------------------------------------------------------------------------------
// Horizon and ground.

namespace {

struct Rgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
};

Rgba ToRgba(const CColor& color, double alpha = 1.0)
{
    // Channels go from 0–255 to 0–1, so 255 becomes 1.0 and 51 becomes 0.2.
    return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, double t)
{
    // Linear interpolation of every channel, alpha included: t = 0 gives a and t = 1 gives b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

double Ease(double t)
{
    // The cube makes the change slow at first: Ease(0.5) is 0.125, and anything outside 0 to 1 is
    // clamped first.
    t = std::clamp(t, 0.0, 1.0);
    return t * t * t;
}

using Polygon = std::vector<CPoint3d>;

// The part of a convex polygon where f(p) >= 0, f affine.
template <class F>
Polygon ClipPolygon(const Polygon& polygon, F f)
{
    // Clipping against a single plane. Kept vertices come first, and a crossing point is inserted
    // on each edge whose sign changes; for f values 2 and −1, t = 2 / 3. An empty polygon gives an
    // empty result, since the loop never runs.
    Polygon out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const CPoint3d& a = polygon[i];
        const CPoint3d& b = polygon[(i + 1) % n];
        const double fa = f(a);
        const double fb = f(b);
        if (fa >= 0)
            out.push_back(a);
        if ((fa >= 0) != (fb >= 0)) {
            const double t = fa / (fa - fb);
            out.push_back(a + (b - a) * t);
        }
    }
    return out;
}

// What the backdrop routines see of the camera and the ground, in eye coordinates (the eye at
// the origin looking down -z).
struct GroundView {
    bool perspective = true;
    bool below = false;  // the camera is under the ground
    bool lookingDown = false;
    CVector3d normal;      // the ground's up direction
    double offset = 0;     // normal . p + offset = 0 on the ground; positive above it
    double nearDepth = 0;  // distances, positive
    double farDepth = 0;
    double viewZ = 0;  // z of the view direction in model coordinates
    CViewDefinition* definition = nullptr;

    // The result is a signed distance, because MakeGroundView normalises the normal.
    double Height(const CPoint3d& p) const { return normal.Dot(CVector3d(p.x, p.y, p.z)) + offset; }

    // Looking straight down or up: the ground is parallel to the screen and no horizon line
    // crosses it.
    bool ParallelToScreen() const { return std::abs(normal.x) < 1e-9 && std::abs(normal.y) < 1e-9; }

    // The screen rectangle at a distance from the eye, grown by the margin.
    Polygon Rectangle(double distance, double margin) const
    {
        // The rectangle is centred on the frustum window at that distance, and each half-size is
        // scaled by the margin: a window from −2 to 2 with a margin of 1.1 spans −2.2 to 2.2.
        double left = 0;
        double right = 0;
        double bottom = 0;
        double top = 0;
        definition->GetFrustumAt(distance, left, right, bottom, top);
        const double cx = (left + right) / 2;
        const double cy = (bottom + top) / 2;
        const double hx = (right - left) / 2 * margin;
        const double hy = (top - bottom) / 2 * margin;
        const double z = -distance;
        return {{cx - hx, cy - hy, z}, {cx + hx, cy - hy, z}, {cx + hx, cy + hy, z}, {cx - hx, cy + hy, z}};
    }
};

GroundView MakeGroundView(CZphView& view)
{
    GroundView ground;
    CViewDefinition& definition = *view.GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    ground.definition = &definition;
    ground.perspective = camera.IsPerspective();
    const CVector3d direction = camera.GetDirection();
    ground.viewZ = direction.z;
    // A perspective camera is below when its eye is under z = 0; an orthographic one is below when
    // it looks upward by more than 0.001.
    ground.below = ground.perspective ? camera.GetEye().z < 0 : direction.z > 0.001;
    ground.lookingDown = direction.z < 0;
    CTransform3d toEye;
    camera.GetViewTransform(toEye, true);
    // The model's z axis and origin are carried into eye space, so the plane normal . p + offset =
    // 0 passes through the transformed origin.
    ground.normal = toEye.MultiplyVector(CVector3d(0, 0, 1));
    ground.normal.Normalize();
    const CPoint3d origin = toEye.MultiplyPoint(CPoint3d(0, 0, 0));
    ground.offset = -ground.normal.Dot(CVector3d(origin.x, origin.y, origin.z));
    ground.nearDepth = definition.GetNear();
    ground.farDepth = definition.GetFar();
    return ground;
}

void Emit(const CPoint3d& p, const Rgba& c)
{
    // The colour is set before the vertex because GL gives each vertex the colour current when
    // glVertex is called.
    glColor4d(c.r, c.g, c.b, c.a);
    glVertex3d(p.x, p.y, p.z);
}

// A convex polygon coloured by a function of position; affine colours come out exact.
template <class ColorOf>
void DrawPolygon(const Polygon& polygon, ColorOf colorOf)
{
    // A clip that leaves fewer than three points draws nothing.
    if (polygon.size() < 3)
        return;
    glBegin(GL_POLYGON);
    for (const CPoint3d& p : polygon)
        Emit(p, colorOf(p));
    glEnd();
}

// The model-view matrix set to the identity and lighting off; the matrix, the enables, depth
// writes and the blend function go back at its end.
class EyeSpaceScope {
public:
    // The member is initialised through EndPrimitive, so the view's open primitive is ended before
    // the state scope pushes anything.
    explicit EyeSpaceScope(CZphView& view)
        : m_state(EndPrimitive(view), CGLStateScope::kModelViewMatrix)
    {
        // With the identity matrix, polygon points are given directly in eye coordinates.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
    }

private:
    // The pushes are errors inside the view's open primitive.
    static GLbitfield EndPrimitive(CZphView& view)
    {
        view.EndPrimitive();
        return GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT;
    }

    CGLStateScope m_state;
};

// The backdrop sits at 0.9997 of the far distance, just inside the far plane, so it is not clipped
// away. The 1.1 margin makes its rectangle overshoot the screen edges by 10 per cent.
constexpr double kBackdrop = 0.9997;
constexpr double kMargin = 1.1;

// The backdrop's colours, shared by the sky and the ground.
struct BackdropColors {
    Rgba sky;
    Rgba ground;
    Rgba horizon;
    Rgba fogTarget;
};

BackdropColors MakeColors(CRenderingOptions& options, const GroundView& ground, bool blendHorizon,
                          double blendFactor, const CPoint3d& eye)
{
    BackdropColors colors;
    colors.sky = ToRgba(options.GetSkyColor());
    // Seen from below, the ground takes the background colour.
    colors.ground = ToRgba(ground.below ? options.GetBackgroundColor() : options.GetGroundColor());
    colors.fogTarget = ToRgba(options.GetFogUsesBackground() ? options.GetBackgroundColor()
                                                             : options.GetFogColorOrBackground());
    colors.horizon = colors.sky;
    if (blendHorizon) {
        colors.horizon = ToRgba(options.GetHorizonColor());
        // When blending toward the horizon with the eye above ground, the ground colour is moved
        // toward white by blendFactor.
        if (eye.z > 0)
            colors.ground = Mix(colors.ground, Rgba{1, 1, 1, 1}, blendFactor);
    }
    return colors;
}

}  // namespace

void DrawHorizon(bool skyPass, bool groundPass, bool blendHorizon, double blendFactor, CZphView& view)
{
    CRenderingOptions* options = view.GetRenderingOptions();
    // With neither pass requested, or no options, nothing is drawn.
    if ((!skyPass && !groundPass) || !options)
        return;
    const GroundView ground = MakeGroundView(view);
    const CPoint3d eye = view.GetViewDefinition()->GetCamera().GetEye();
    const BackdropColors colors = MakeColors(*options, ground, blendHorizon, blendFactor, eye);
    const double depth = kBackdrop * ground.farDepth;
    const Polygon screen = ground.Rectangle(depth, kMargin);

    EyeSpaceScope scope(view);
    // Builds a colour function that returns the same colour for every point.
    auto plain = [](const Rgba& color) { return [color](const CPoint3d&) { return color; }; };
    if (ground.perspective) {
        // When the ground is parallel to the screen, one colour fills the whole screen with the
        // depth test off; the scope restores the depth test at its end.
        if (ground.ParallelToScreen()) {
            glDisable(GL_DEPTH_TEST);
            const bool groundSide = ground.below || ground.lookingDown;
            if (groundSide && groundPass)
                DrawPolygon(screen, plain(colors.ground));
            else if (!groundSide && skyPass)
                DrawPolygon(screen, plain(colors.sky));
            return;
        }
        // The part of the screen above the ground line is graded from the horizon colour, or the
        // fog colour when fog is shown, at the line up to the sky at its highest point. For
        // example, with a highest point of 10, a point at height 5 gets the halfway mix; if
        // nothing lies above the line, the mix factor is 1.
        if (skyPass && !ground.below) {
            const Polygon sky = ClipPolygon(screen, [&](const CPoint3d& p) { return ground.Height(p); });
            double highest = 0;
            for (const CPoint3d& p : sky)
                highest = std::max(highest, ground.Height(p));
            const Rgba low = options->GetFogShown() ? colors.fogTarget : colors.horizon;
            // The sky writes no depth, so everything drawn later lies in front of it.
            glDepthMask(GL_FALSE);
            DrawPolygon(sky, [&](const CPoint3d& p) {
                return Mix(low, colors.sky, highest > 0 ? ground.Height(p) / highest : 1.0);
            });
            glDepthMask(GL_TRUE);
        }
        // In perspective the ground is drawn by the band routine in its horizon mode.
        if (groundPass)
            DrawGroundPlaneBand(true, blendHorizon, blendFactor, view);
        return;
    }

    glDepthMask(GL_FALSE);
    // An orthographic view that is nearly horizontal splits the screen at the ground line;
    // otherwise the whole screen is ground when looking down and sky when looking up.
    if (std::abs(ground.viewZ) < 0.001) {
        if (skyPass)
            DrawPolygon(ClipPolygon(screen, [&](const CPoint3d& p) { return ground.Height(p); }),
                        plain(colors.sky));
        if (groundPass)
            DrawPolygon(ClipPolygon(screen, [&](const CPoint3d& p) { return -ground.Height(p); }),
                        plain(colors.ground));
    } else if (ground.lookingDown) {
        if (groundPass)
            DrawPolygon(screen, plain(colors.ground));
    } else if (skyPass) {
        DrawPolygon(screen, plain(colors.sky));
    }
}

void DrawGroundPlaneBand(bool fromHorizon, bool blendHorizon, double blendFactor, CZphView& view)
{
    CRenderingOptions* options = view.GetRenderingOptions();
    if (!options)
        return;
    const int32_t transparency = options->GetGroundTransparency();
    // Outside the horizon mode, the band needs the ground shown and a ground transparency of at
    // most 95.
    if (!fromHorizon && !(transparency <= 95 && options->GetGroundShown()))
        return;
    const bool itemBuffer = view.GetDrawingMode() == DrawingMode::kItemBuffer;
    // In the item buffer, any ground transparency above 0 skips the band.
    if (itemBuffer && transparency > 0)
        return;
    const GroundView ground = MakeGroundView(view);
    // In horizon mode the band is never drawn from below; otherwise it is drawn from below only
    // when the ground-from-below option is set.
    if (ground.below && (fromHorizon || !options->GetGroundFromBelow()))
        return;
    // An orthographic view looking along the ground sees the plane edge-on, so the band is
    // skipped.
    if (!ground.perspective && std::abs(ground.viewZ) < 0.001)
        return;

    // Blending starts above 5 and never applies in horizon mode: a transparency of 30 gives an
    // alpha of 0.7, while 3 stays opaque.
    const bool blend = transparency > 5 && !fromHorizon;
    const double alpha = blend ? 1.0 - transparency / 100.0 : 1.0;
    const CPoint3d eye = view.GetViewDefinition()->GetCamera().GetEye();
    // The horizon blend is passed as false here, so only the far colour is whitened below, and
    // only in perspective; fog then overrides that far colour.
    BackdropColors colors = MakeColors(*options, ground, false, blendFactor, eye);
    Rgba nearColor = colors.ground;
    Rgba farColor = colors.ground;
    if (blendHorizon && ground.perspective)
        farColor = Mix(farColor, Rgba{1, 1, 1, 1}, blendFactor);
    if (options->GetFogShown())
        farColor = colors.fogTarget;
    nearColor.a = farColor.a = alpha;
    // With no horizon in sight the ground is one plain colour, at whatever depth it lies.
    if (ground.ParallelToScreen())
        farColor = nearColor;
    if (itemBuffer)
        nearColor = farColor = Rgba{0, 0, 0, 1};

    EyeSpaceScope scope(view);
    // The polygon offset is pushed only in the model-ground mode and is popped at the end under
    // the same condition.
    if (!fromHorizon)
        view.PushPolygonOffset(true, 4.0f, 4.0f);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // The near edge is pushed 0.02 per cent past the near plane, and the far edge sits at the
    // backdrop depth.
    const double nearZ = -1.0002 * ground.nearDepth;
    const double farZ = -kBackdrop * ground.farDepth;
    auto above = [&](const CPoint3d& p) { return ground.Height(p); };

    if (fromHorizon) {
        // Behind the ground, up to the horizon line: the far colour on the backdrop, so that no
        // gap shows between where the far plane cuts the ground and the horizon.
        glDepthMask(GL_FALSE);
        // The backdrop rectangle is clipped to the part below the ground line.
        const Polygon screen = ground.Rectangle(-farZ, kMargin);
        DrawPolygon(ClipPolygon(screen, [&](const CPoint3d& p) { return -above(p); }),
                    [&](const CPoint3d&) { return farColor; });
    }

    // The ground plane inside the frustum between the near and far depths: where it crosses
    // the edges of the frustum, ordered around their centre.
    const Polygon nearRect = ground.Rectangle(-nearZ, 1.0);
    const Polygon farRect = ground.Rectangle(-farZ, 1.0);
    std::array<std::pair<CPoint3d, CPoint3d>, 12> edges;
    for (int i = 0; i < 4; ++i) {
        edges[i] = {nearRect[i], nearRect[(i + 1) % 4]};
        edges[4 + i] = {farRect[i], farRect[(i + 1) % 4]};
        edges[8 + i] = {nearRect[i], farRect[i]};
    }
    Polygon plane;
    for (const auto& [a, b] : edges) {
        const double fa = above(a);
        const double fb = above(b);
        // Only edges whose ends lie on opposite sides get a crossing point; equal values are
        // excluded so the division never divides by zero.
        if ((fa > 0) != (fb > 0) && fa != fb)
            plane.push_back(a + (b - a) * (fa / (fa - fb)));
    }
    if (plane.size() >= 3) {
        CPoint3d centre(0, 0, 0);
        for (const CPoint3d& p : plane)
            centre = centre + CVector3d(p.x, p.y, p.z) / static_cast<double>(plane.size());
        // Angles are measured in the ground plane, from u toward v = normal × u, so sorting by
        // angle orders the crossing points around the convex polygon.
        CVector3d u = plane[0] - centre;
        u.Normalize();
        const CVector3d v = ground.normal.Cross(u);
        std::sort(plane.begin(), plane.end(), [&](const CPoint3d& a, const CPoint3d& b) {
            return std::atan2((a - centre).Dot(v), (a - centre).Dot(u)) <
                   std::atan2((b - centre).Dot(v), (b - centre).Dot(u));
        });
        // An opaque ground hides what lies below it; a blended one writes no depth.
        glDepthMask(blend ? GL_FALSE : GL_TRUE);
        // Ten strips run from far to near, each clipped to z0 <= z <= z1, and colour is
        // interpolated linearly inside each strip. Strip 5 starts at Ease(0.5) = 0.125, so the far
        // colour holds until close to the camera.
        constexpr int kStrips = 10;
        for (int i = 0; i < kStrips; ++i) {
            const double z0 = farZ + (nearZ - farZ) * i / kStrips;
            const double z1 = farZ + (nearZ - farZ) * (i + 1) / kStrips;
            const Rgba c0 = Mix(farColor, nearColor, Ease(static_cast<double>(i) / kStrips));
            const Rgba c1 = Mix(farColor, nearColor, Ease(static_cast<double>(i + 1) / kStrips));
            Polygon strip = ClipPolygon(plane, [&](const CPoint3d& p) { return p.z - z0; });
            strip = ClipPolygon(strip, [&](const CPoint3d& p) { return z1 - p.z; });
            DrawPolygon(strip, [&](const CPoint3d& p) { return Mix(c0, c1, (p.z - z0) / (z1 - z0)); });
        }
    }

    if (!fromHorizon)
        view.PopPolygonOffset();
}

}  // namespace zephyron::graphics
