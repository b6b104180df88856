#include "scenegraph/SectionShaders.h"

#include <algorithm>

#include "database/FaceStyle.h"
#include "scenegraph/SectionCutBuilder.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Gap::Math::igVec4f;
using Factory = SceneAttributeFactory;

namespace {

// The clipped side is moved back by the model's tolerance, as the cut lines are, so that the lines
// stay in front of what the plane clips.
constexpr float kSectionClipOffset = 0.001f;

bool SectionCutsShown(const CRenderingOptions* settings)
{
    return settings && (settings->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown) != 0;
}

// One past the highest clip plane taken by the sections around the node.
int SectionNextClipPlaneIndex(Attrs::igAttrStackManager* stacks)
{
    for (int index = Attrs::kMaxClipPlanes - 1; index >= 0; --index) {
        if (stacks->top<Attrs::igClipPlaneAttr>(index))
            return index + 1;
    }
    return 0;
}

}  // namespace

// Clip planes -------------------------------------------------------------------------------------

int ClipPlaneShader::GetClipPlaneCount(Attrs::igAttrStackManager* stacks)
{
    // Asked again only while no GL context gave an answer.
    static int answer = 0;
    if (answer <= 0 && stacks)
        answer = stacks->getCapabilityManager()->getCapability(Attrs::igCapabilityManager::kMaxClipPlanes);
    return std::clamp(answer, 0, Attrs::kMaxClipPlanes);
}

void ClipPlaneShader::AddClipPlane(Ext::ClipPlane* node, Sg::igFrustCullTraversal* traversal,
                                   Attrs::igAttrList* list)
{
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const int index = SectionNextClipPlaneIndex(stacks);
    if (index >= GetClipPlaneCount(stacks))
        return;

    // GL would carry the plane into eye space through the model-view matrix of the moment it is
    // applied; the replay applies it later, so it is carried here and applied with the identity.
    const igVec4f& plane = node->getPlane();
    const igVec3f normal(plane[0], plane[1], plane[2]);
    const float lengthSquared = normal.lengthSquared();
    if (lengthSquared <= 0.0f)
        return;
    const igMatrix44f& modelView = traversal->getModelViewMatrix();
    const igVec3f eyeNormal = modelView.transformNormal(normal).normalized();
    const igVec3f nearest = modelView.transformPoint(normal * (-plane[3] / lengthSquared));
    const igVec4f eyePlane(eyeNormal[0], eyeNormal[1], eyeNormal[2],
                           -eyeNormal.dot(nearest) - kSectionClipOffset);

    auto* clip = traversal->allocateFromPool<Attrs::igClipPlaneAttr>();
    clip->setIndex(index);
    clip->setPlane(eyePlane);
    clip->setModelViewMatrix(igMatrix44f());
    AppendAttr(list, clip);
    AppendAttr(list, m_attributes.GetClipPlaneState(index, true));
}

int ClipPlaneShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* clipPlane = igDynamicCast<Ext::ClipPlane>(node);
    auto* t = igDynamicCast<Sg::igFrustCullTraversal>(traversal);
    if (!IsEnabled() || !clipPlane || !t)
        return 0;
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    Attrs::igAttrList* list = clipPlane->getAttrList();
    if (SectionCutsShown(m_context.settings))
        AddClipPlane(clipPlane, t, list);
    PushAttrs(stacks, list);
    const int result = Sg::igTraverseGroup(t, node);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

// Section cuts ------------------------------------------------------------------------------------

int SectionCutShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* cut = igDynamicCast<Ext::SectionCut>(node);
    CRenderingOptions* settings = m_context.settings;
    if (!IsEnabled() || !cut || !traversal || !settings)
        return 0;
    if (!FaceStyle::ShowsFaces(settings->GetRenderingMode()) || !SectionCutsShown(settings))
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    Attrs::igAttrList* list = cut->getAttrList();
    AppendAttr(list, m_attributes.GetColor(Factory::kSectionCutColor));
    AppendAttr(list, m_attributes.GetLineWidth(settings->GetSectionCutWidth()));
    PushAttrs(stacks, list);
    if (!cut->hasGeometry())
        SectionCutBuilder(settings).BuildCutGeometry(cut);
    Sg::igTraverseGroup(traversal, node);
    PopAttrs(stacks, list);
    list->removeAll();
    return 0;
}

}  // namespace zephyron::graphics
