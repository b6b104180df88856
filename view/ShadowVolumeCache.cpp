/*
 * Keeps one compiled list of shadow volumes that serves every eye position, counted in a single
 * pass by face orientation instead of two culled passes. It listens for model notifications and
 * marks itself stale: entity changes only count when the entity type can affect casting and the
 * entity belongs to this view's model, and a GL reset for this view forgets the list. Draw
 * compiles when stale, empty or when the key differs, and otherwise replays the list. The free
 * edges gathered during compilation are drawn outside the list on every call.
 */
#include "view/ShadowVolumeCache.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "components/Component.h"
#include "database/EntityTypes.h"
#include "database/IInstancePath.h"
#include "model/ZephyronModel.h"
#include "platform/wgl/GLStateScope.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/ZphView.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CVector3d;

namespace {

// Everything else the model announces about what casts: a change of any of them may change
// the volumes.
constexpr const char* kChangeNotifications[] = {
    kComponentNotification,
    kRenderingOptionsChangeNotification,
    kMaterialNotification,
    kLayerChangedNotification,
    kShadowNotification,
    kActivatePageNotification,
    kPageNotification,
    kUndoNotification,
    kLoadedComponentsChangedNotification,
    kDeleteModelNotification,
};

// The entities whose changes reach the volumes: the elements that cast and the components that
// hold them, their topology, and what decides whether and how they cast.
bool ChangesVolumes(int type)
{
    switch (type) {
        case kEntityComponent:
        case kEntityComponentBehavior:
        case kEntityComponentDefinition:
        case kEntityComponentInstance:
        case kEntityDefinitionList:
        case kEntityDrawingElement:
        case kEntityEdge:
        case kEntityEdgeUse:
        case kEntityFace:
        case kEntityGroup:
        case kEntityImage:
        case kEntityLayer:
        case kEntityLoop:
        case kEntityMaterial:
        case kEntityRenderingOptions:
        case kEntitySectionPlane:
        case kEntityShadowInfo:
        case kEntityVertex: return true;
        default: return false;
    }
}

}  // namespace

CShadowVolumeCache::CShadowVolumeCache(CZphView* view) : m_view(view)
{
    orbisk::utils::CNotificationCenter& center = orbisk::utils::CNotificationCenter::GetInstance();
    // Entity changes and GL resets are handled separately in OnNotification; every other name in
    // the table marks the cache stale unconditionally.
    center.AddObserver(kEntityChangedNotification, this);
    center.AddObserver(kResetOpenGLNotification, this);
    for (const char* name : kChangeNotifications)
        center.AddObserver(name, this);
}

CShadowVolumeCache::~CShadowVolumeCache()
{
    orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

void CShadowVolumeCache::OnNotification(const char* name, void* payload)
{
    if (!name)
        return;
    // A reset addressed to a different view is ignored, and ForgetGL only zeroes the list name
    // without calling glDeleteLists.
    if (std::strcmp(name, kResetOpenGLNotification) == 0) {
        if (payload == static_cast<IZphView*>(m_view))
            ForgetGL();
        return;
    }
    if (std::strcmp(name, kEntityChangedNotification) == 0) {
        const auto* entity = static_cast<const CEntity*>(payload);
        if (!entity || !ChangesVolumes(entity->GetEntityType()))
            return;
        // Another model's changes cast nothing here.
        const IModelContext* model = entity->GetModel();
        // A null model or a null view still falls through and marks the cache stale.
        if (model && m_view && model != static_cast<IModelContext*>(m_view->GetModel()))
            return;
    }
    m_stale = true;
}

void CShadowVolumeCache::ForgetGL()
{
    m_list = 0;
    // -1 makes CountsByFacing query the GL version again on the next draw.
    m_twoSided = -1;
    m_stale = true;
}

bool CShadowVolumeCache::CountsByFacing()
{
    if (m_twoSided < 0) {
        // atoi reads only the leading major number, so "2.1 ..." gives 2 and enables the path,
        // while "1.5 ..." or a null string gives 0, and Draw then returns false without drawing.
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        m_twoSided = version && std::atoi(version) >= 2 ? 1 : 0;
    }
    return m_twoSided == 1;
}

CShadowVolumeCache::Key CShadowVolumeCache::MakeKey(const CShadowVolumeBuilder& builder) const
{
    Key key;
    CZephyronModel* model = m_view->GetModel();
    key.model = model;
    key.options = m_view->GetRenderingOptions();
    const CVector3d light = builder.worldLightDirection;
    const CPlane3d& plane = builder.worldExtrusionPlane;
    // The sun direction and the extrusion plane are compared exactly, so any change in the sun,
    // however small, forces a recompile.
    key.sunAndPlane = {light.x, light.y, light.z, plane.a, plane.b, plane.c, plane.d};
    key.edgesCast = builder.edgesCast;
    key.eliminateNonProfileEdges = builder.eliminateNonProfileEdges;
    key.transparentCanCast = builder.transparentCanCast;
    const CShadowSwitches& switches = GetShadowSwitches();
    key.optimizeComponents = switches.optimizeComponents;
    key.useClipPlanes = switches.useClipPlanes;
    key.fixFaceMeShadows = switches.fixFaceMeShadows;
    // Entering or leaving a component changes the edit path and therefore the key.
    if (model) {
        const IInstancePath& path = model->GetActivePath();
        for (int i = 0; i < path.GetSize(); ++i)
            key.editPath.push_back(path.GetInstance(i));
    }
    return key;
}

bool CShadowVolumeCache::Draw(CComponent& root, const CShadowVolumeBuilder& builder, bool& compiled)
{
    compiled = false;
    if (!CountsByFacing())
        return false;
    // Flushes any open primitive before the stencil state changes and before a list is started.
    m_view->EndPrimitive();
    Key key = MakeKey(builder);
    const CGLStateScope stencil(GL_STENCIL_BUFFER_BIT);
    // Front faces increment and back faces decrement where depth passes, so a pixel that lies
    // behind a whole volume ends unchanged.
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR);
    if (m_stale || !m_list || !(key == m_key)) {
        Compile(root, builder);
        m_key = std::move(key);
        // What the walk itself announced is in the list.
        m_stale = m_list == 0;
        compiled = m_list != 0;
    } else {
        glCallList(m_list);
    }
    DrawFreeEdges(builder);
    return true;
}

void CShadowVolumeCache::Compile(CComponent& root, const CShadowVolumeBuilder& builder)
{
    if (m_list)
        glDeleteLists(m_list, 1);
    // When this is 0, the walk below still draws the volumes, but nothing is recorded.
    m_list = glGenLists(1);
    m_freeEdges.clear();
    // Works on a copy so that forEveryEye and the free-edge sink do not leak into the caller's
    // builder.
    CShadowVolumeBuilder walk = builder;
    walk.forEveryEye = true;
    walk.freeEdgeSegments = &m_freeEdges;
    // Compiled and drawn at once: the frame that compiles needs no second walk.
    if (m_list)
        glNewList(m_list, GL_COMPILE_AND_EXECUTE);
    root.DrawShadowVolume(m_view, &walk);
    m_view->EndPrimitive();
    if (m_list)
        glEndList();
    m_freeEdges.shrink_to_fit();
}

void CShadowVolumeCache::DrawFreeEdges(const CShadowVolumeBuilder& builder)
{
    // Each free edge gets its side plane recomputed for the current builder and is skipped when
    // none is found. The pixel size is taken at the edge midpoint: for a=(0,0,0) and b=(2,0,0),
    // that is (1,0,0).
    for (const auto& [a, b] : m_freeEdges) {
        CPlane3d plane;
        CVector3d viewDirection;
        if (!CShadowVolumeBuilder::ComputeShadowSidePlane(a, b, builder, plane, viewDirection))
            continue;
        CShadowVolumeBuilder::DrawFreeEdgeVolume(m_view, a, b, viewDirection, builder.lightDirection,
                                                 builder.extrusionPlane,
                                                 m_view->PixelsToModel(1, a + (b - a) * 0.5));
    }
}
