// The model view's sun shadows: shadows on the ground, drawn as the model flattened onto
// z = 0 in a darkened ground colour, recorded once into vertex arrays; the shadow volumes of the
// stencil pass, compiled once into a display list; both kept by the shadow settings until the
// sun, the geometry or the settings change; and the immediate stencil frame, which hands its
// model and volume drawing to the stencil passes both roads share (RenderPipeline.h): the model
// in ambient light, the volumes counted into the stencil buffer, then the model in full light
// where the count says "not in shadow".
//
// The volumes' geometry is the builder's and the elements' own; the draw stages reuse the
// ground pass and the volume drawing from here.

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/UndoManager.h"
#include "database/UndoOperation.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowGeometryArrays.h"
#include "settings/ShadowInfo.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/RenderPipeline.h"
#include "view/ShadowVolumeCache.h"
#include "view/ZphView.h"

using orbisk::geometry::CUnitVector3d;
using orbisk::utils::CColor;

namespace {

// The undo operation whose type code this is changes nothing the shadows show, yet it is not
// known to leave them as they were: the cached lists are not trusted behind it.
constexpr int kUncachedOperationType = 92;

double Lightness(const CColor& c)
{
    const int high = std::max({c.red, c.green, c.blue});
    const int low = std::min({c.red, c.green, c.blue});
    return (high + low) / 2.0 / 255.0;
}

bool UndoForbidsCache(CZephyronModel* model)
{
    CUndoManager* undo = model ? model->GetUndoManager() : nullptr;
    if (!undo)
        return false;
    if (undo->GetCurrentOperation())
        return true;
    const CUndoOperation* last = undo->GetLastOperation();
    return last && last->GetTypeCode() == kUncachedOperationType;
}

bool UndoOperationOpen(CZephyronModel* model)
{
    CUndoManager* undo = model ? model->GetUndoManager() : nullptr;
    return undo && undo->GetCurrentOperation();
}

// Instances of a face-me component turn with the camera, so their shadows change every frame.
bool HasPlacedFaceMeComponent(CZephyronModel* model)
{
    CComponent* root = model ? model->GetRoot() : nullptr;
    const CDefinitionList* definitions = root ? root->GetDefinitionList() : nullptr;
    for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
        const auto* definition = As<CComponentDefinition>(definitions->GetAt(i));
        const CComponentBehavior* behavior = definition ? definition->GetBehavior() : nullptr;
        if (behavior && behavior->IsAlwaysFacingCamera() && definition->GetInstanceCount() > 0)
            return true;
    }
    return false;
}

// The view records what is drawn through it while the scope lasts.
class RecordingScope {
public:
    RecordingScope(CZphView& view, CShadowGeometryArrays& arrays) : m_view(view)
    {
        m_view.SetRecording(&arrays);
    }
    ~RecordingScope() { m_view.SetRecording(nullptr); }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

private:
    CZphView& m_view;
};

}  // namespace

void CZphView::DrawGroundShadows(bool xRay)
{
    if (IsDrawingSuppressed())
        return;
    CShadowInfo* shadows = GetShadowInfo();
    CRenderingOptions* options = GetRenderingOptions();
    if (!shadows || !options)
        return;
    CShadowVolumeBuilder builder;
    builder.BeginGroundShadows(this, shadows, xRay);
    const CVector3d sun = shadows->GetSunDirection();
    if (sun.z >= 0.001 && builder.groundShadowsWanted && IsViewFromAbove()) {
        double m[16];
        CShadowVolumeBuilder::MakePlanarShadowMatrix(builder.groundPlane, sun, false, m);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixd(m);
        SetLighting(false);
        // The sky-and-ground backdrop has already written the ground's depth: the shadow is
        // painted onto it, pulled a little towards the eye, and writes no depth of its own, so
        // that faces drawn later on the ground still cover it.
        PushPolygonOffset(true, -1.0f, -1.0f);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);

        const double d = (shadows->GetDarkIntensity() * 0.8 + 20.0) / 100.0;
        const auto grey = static_cast<uint8_t>(d * 255.0 + 0.5);
        CColor base;
        if (options->GetGroundShown())
            base = options->GetGroundColor();
        else
            GetBackgroundColor(base);
        CColor dark;
        CColor::Lerp(dark, base, CColor(0, 0, 0, 255), d);
        const bool bothDark = Lightness(base) < 0.1 && Lightness(dark) < 0.1;
        SetColor(bothDark ? CColor(grey, grey, grey, 255) : dark);
        SetLineWidth(1.0);

        DrawGroundShadowGeometry(builder);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        PopPolygonOffset();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    builder.End();
}

void CZphView::DrawGroundShadowGeometry(CShadowVolumeBuilder& builder)
{
    CShadowInfo* shadows = GetShadowInfo();
    CComponent* root = m_model ? m_model->GetRoot() : nullptr;
    if (!shadows || !root)
        return;
    const bool caching =
        UsesDisplayLists() && !UndoForbidsCache(m_model) && !HasPlacedFaceMeComponent(m_model);
    if (!caching) {
        shadows->DeleteGroundShadowList();
        root->DrawShadowVolume(this, &builder);
        EndPrimitive();
        return;
    }
    if (!shadows->GetGroundShadowList()) {
        auto arrays = std::make_unique<CShadowGeometryArrays>();
        {
            const RecordingScope recording(*this, *arrays);
            root->DrawShadowVolume(this, &builder);
        }
        arrays->Finish();
        shadows->SetGroundShadowList(std::move(arrays));
        ++m_frame.shadowListBuilds;
    }
    shadows->GetGroundShadowList()->Draw();
}

void CZphView::DrawShadowVolumes(CShadowVolumeBuilder& builder)
{
    CShadowInfo* shadows = GetShadowInfo();
    CComponent* root = m_model ? m_model->GetRoot() : nullptr;
    if (!shadows || !root)
        return;
    const CShadowSwitches& switches = GetShadowSwitches();
    if (switches.volumeCulling) {
        PopGeometryFilter();
        PushExpandedFrustumFilter();
    }
    // Replaying a list counts nothing: while the eye's sun ray passes through the model the
    // faces must count the volumes around the eye afresh. Depth-fail volumes carry caps that
    // a kept depth-pass list lacks (and the other way round), so they are not kept. Nor are
    // the volumes of smooth surfaces that follow the light terminator: the faces that do so
    // are the ones in sight, and they set the stencil operation of their own correction and
    // put back the one of the pass, which a list would replay into the other pass.
    const bool keepable = !switches.volumeCulling && !switches.drawVolumesSelectedFaces &&
                          !builder.drawVolumeOutlines && !builder.countEyeVolumes && !builder.depthFail &&
                          !switches.fixSmoothEdgePopping;
    const bool caching = !switches.singlePassVolumes && keepable;
    // The single pass keeps one list for every eye, counted by the sides' facing; face-me
    // components turn with the eye, and an open operation may change the model unannounced.
    const bool everyEye =
        switches.singlePassVolumes && keepable && UsesDisplayLists() && !HasPlacedFaceMeComponent(m_model);
    if (everyEye && UndoOperationOpen(m_model)) {
        if (m_shadowVolumes)
            m_shadowVolumes->MarkStale();
    } else if (everyEye) {
        if (!m_shadowVolumes)
            m_shadowVolumes = std::make_unique<CShadowVolumeCache>(this);
        bool compiled = false;
        if (m_shadowVolumes->Draw(*root, builder, compiled)) {
            m_frame.shadowListBuilds += compiled ? 1 : 0;
            return;
        }
    }
    if (caching && UndoOperationOpen(m_model)) {
        shadows->DeleteVolumeList();
        shadows->GetEdgeSegments().clear();
    }
    if (caching && shadows->GetVolumeList()) {
        glCallList(shadows->GetVolumeList());
        CShadowVolumeBuilder::DrawEdgeSegmentVolumes(this, shadows->GetEdgeSegments(),
                                                     CUnitVector3d(builder.worldLightDirection),
                                                     builder.worldExtrusionPlane);
    } else if (caching) {
        const GLuint list = glGenLists(1);
        shadows->GetEdgeSegments().clear();
        if (list)
            glNewList(list, GL_COMPILE_AND_EXECUTE);
        builder.compiling = list != 0;
        root->DrawShadowVolume(this, &builder);
        EndPrimitive();
        builder.compiling = false;
        if (list) {
            glEndList();
            shadows->SetVolumeList(list);
            ++m_frame.shadowListBuilds;
            CShadowVolumeBuilder::DrawEdgeSegmentVolumes(this, shadows->GetEdgeSegments(),
                                                         CUnitVector3d(builder.worldLightDirection),
                                                         builder.worldExtrusionPlane);
        }
    } else {
        shadows->DeleteVolumeList();
        shadows->GetEdgeSegments().clear();
        root->DrawShadowVolume(this, &builder);
        EndPrimitive();
    }
    if (switches.volumeCulling) {
        PopGeometryFilter();
        PushFrustumFilter();
    }
}

void CZphView::DrawStencilShadowFrame(bool xRay)
{
    if (IsDrawingSuppressed())
        return;
    CShadowInfo* shadows = GetShadowInfo();
    CRenderingOptions* options = GetRenderingOptions();
    if (!shadows || !options)
        return;
    if (shadows->GetSunDirection().z < 0.001) {
        glDisable(GL_LIGHT0);
        DrawModel();
        EndPrimitive();
        glEnable(GL_LIGHT0);
        return;
    }

    CShadowVolumeBuilder builder;
    builder.Begin(this, shadows, HasStencil(), xRay, IsViewFromAbove());
    CShadowSwitches& switches = GetShadowSwitches();
    if (builder.volumeMode && switches.drawGeometry) {
        zephyron::graphics::StencilShadowRoad road;
        road.drawModel = [this] { DrawModel(); };
        road.drawVolumes = [this, &builder, &switches] {
            const bool offset = switches.usePolygonOffset;
            if (offset)
                PushPolygonOffset(true, 1.0f, 1.0f);
            const bool depthFail = builder.depthFail;
            if (depthFail)
                builder.countEyeVolumes = false;
            if (switches.singlePassVolumes) {
                DrawShadowVolumes(builder);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(depthFail ? GL_FRONT : GL_BACK);
                builder.SetStencilOp(!depthFail);
                DrawShadowVolumes(builder);
                // Each face counts the eye once.
                builder.countEyeVolumes = false;
                glCullFace(depthFail ? GL_BACK : GL_FRONT);
                builder.SetStencilOp(depthFail);
                DrawShadowVolumes(builder);
                glDisable(GL_CULL_FACE);
            }
            if (offset)
                PopPolygonOffset();
        };
        road.volumesCounted = [&switches](int reference) {
            if (!switches.doStencilSnapshot)
                return;
            switches.doStencilSnapshot = false;
            const std::wstring name = L"Stencil" + std::to_wstring(switches.snapshotCounter++) + L".bmp";
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
            CShadowVolumeBuilder::SaveStencilSnapshot((folder / name).wstring(), reference);
        };
        zephyron::graphics::RenderOpaqueFullShadows::DrawPasses(*this, *options, *shadows, builder, road);
    }

    if (builder.volumeMode) {
        if (switches.drawVolumesSelectedFaces) {
            SetLighting(false);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            SetColorRGBA(1.0, 0.0, 1.0, 0.5);
            DrawShadowVolumes(builder);
            glPolygonMode(GL_FRONT, GL_LINE);
            SetColorRGBA(0.0, 0.0, 0.0, 0.5);
            DrawShadowVolumes(builder);
            glPolygonMode(GL_FRONT, GL_FILL);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
        }
        if (switches.drawVolumeOutlines) {
            builder.drawVolumeOutlines = true;
            DrawShadowVolumes(builder);
            builder.drawVolumeOutlines = false;
        }
    }
    builder.End();
}
