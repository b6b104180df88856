// Components and instances in sun shadows: which entities take part, the builder carried into
// each instance's coordinates (with the count of volumes the eye stands in handed back up), the
// closed-solid decision, and the turn that makes a face-me component's shadow face the sun.
//
// Not here: the diagnostic outline drawing and the smooth-surface terminator correction; with
// their switches on, a component draws no volumes.

#include <GL/gl.h>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ComponentBehavior.h"
#include "database/IInstancePath.h"
#include "database/IModelView.h"
#include "geometry/BoundingBox3d.h"
#include "settings/RenderingOptions.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"
#include "topology/SectionPlaneStack.h"
#include "topology/ShadowVolumeBuilder.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

namespace {

bool IsInstancePathSelected(IModelView* view)
{
    const IInstancePath* path = view->GetInstancePath();
    for (int i = 0; path && i < path->GetSize(); ++i)
        if (const CDrawingElement* instance = path->GetInstance(i); instance && instance->IsSelected())
            return true;
    return false;
}

bool SectionClipActive(IModelView* view)
{
    const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    return planes && !planes->IsEmpty();
}

}  // namespace

void CComponent::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder)
        return;
    CShadowVolumeBuilder local = *builder;
    const auto* options = dynamic_cast<const CRenderingOptions*>(view->GetRenderingOptions());
    // The contents are cut by this component's section plane when the view shows cuts.
    auto* section = dynamic_cast<CSectionPlane*>(GetActiveSectionPlane(options));
    if (section)
        view->PushSectionPlane(section, false);

    for (CDrawingElement* entity : m_entities)
        if (auto* face = dynamic_cast<CFace*>(entity))
            face->StoreShadowClass(face->GetShadowClass(view, builder));

    const CShadowSwitches& switches = GetShadowSwitches();
    if (builder->volumeMode) {
        const bool mayBeSolid = !SectionClipActive(view) && !local.countEyeVolumes && !local.depthFail &&
                                !(local.insideFaceCamera && switches.fixFaceMeShadows);
        local.componentOptimisation = mayBeSolid && ClassifySolid() == kClosedSolid;
        for (CDrawingElement* entity : m_entities)
            if (auto* edge = dynamic_cast<CEdge*>(entity))
                edge->DrawShadowVolume(view, &local);
        if (!local.drawVolumeOutlines) {
            const bool onlySelected = switches.drawVolumesSelectedFaces && !IsInstancePathSelected(view);
            for (CDrawingElement* entity : m_entities) {
                if (dynamic_cast<CEdge*>(entity))
                    continue;
                if (!onlySelected || entity->IsSelected())
                    entity->DrawShadowVolume(view, &local);
            }
            if (local.countEyeVolumes)
                builder->eyeVolumeCount = local.eyeVolumeCount;
        }
    } else {
        for (CDrawingElement* entity : m_entities)
            if (entity->GetFlags() & kCastsShadows)
                entity->DrawShadowVolume(view, &local);
    }

    if (section)
        view->PopSectionPlane(false);
}

CTransform3d CComponentInstance::GetShadowTransform(IModelView* view, const CShadowVolumeBuilder& builder) const
{
    CTransform3d t = GetDrawTransform(view);
    const CComponentBehavior* behavior = m_definition ? m_definition->GetBehavior() : nullptr;
    if (!GetShadowSwitches().fixFaceMeShadows || !behavior || !behavior->IsAlwaysFacingCamera() ||
        !behavior->AreShadowsFacingSun())
        return t;
    const CVector3d z = t.GetZAxis();
    CVector3d y = t.GetYAxis();
    const CVector3d d = builder.lightDirection;
    if (y.Dot(d) < 0.0)
        y = -y;
    double angle = z.AngleAbout(y, d);
    if (t.IsMirrored())
        angle = -angle;
    if (std::abs(angle) < 0.001)
        return t;
    const CTransform3d turn(CPoint3d(0.0, 0.0, 0.0), orbisk::geometry::CUnitVector3d::ZAxis(), angle);
    return t * turn;
}

void CComponentInstance::DrawShadowVolume(IModelView* view, CShadowVolumeBuilder* builder)
{
    if (!view || !builder || !m_definition || !IsVisible(view) || !(m_flags & kCastsShadows))
        return;
    const CTransform3d t = GetShadowTransform(view, *builder);
    CBoundingBox3d placed = m_definition->GetBounds();
    if (!placed.IsEmpty())
        t.TransformBox(placed);
    // The ground pass has nothing to flatten from an instance wholly under the ground.
    if (!builder->volumeMode && !placed.IsEmpty() && builder->groundPlane.TestBoxSide(placed))
        return;

    PushInheritedMaterial(view);
    PushInheritedLayer(view);
    view->PushInstance(this);
    view->PushTransform(t, true);

    CShadowVolumeBuilder local = *builder;
    local.Transform(t.Inverse());
    const CComponentBehavior* behavior = m_definition->GetBehavior();
    if (behavior && behavior->IsAlwaysFacingCamera())
        local.insideFaceCamera = true;
    if (local.countEyeVolumes) {
        const CBoundingBox3d box = m_definition->GetBounds();
        CPoint3d hit;
        int face = 0;
        if (box.IsEmpty() || !local.MakeEyeSunRay().IntersectBox(box, hit, face))
            local.countEyeVolumes = false;
    }
    m_definition->DrawShadowVolume(view, &local);
    if (local.countEyeVolumes)
        builder->eyeVolumeCount = local.eyeVolumeCount;

    view->PopTransform(true);
    view->PopInstance();
    PopInheritedLayer(view);
    PopInheritedMaterial(view);
}
