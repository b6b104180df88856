/*
 * Builds the engine node tree for a model and patches it when components change. Update either
 * clears the node cache and rebuilds everything from the model's root, or works through the queued
 * drops and updates one component at a time. BuildNode is the recursive core: it makes the
 * component's node, caches it in m_nodes, sorts the component's entities among short-lived
 * per-kind builders, and groups instances by display key. Each instance gets a marker and a
 * transform over the definition's node, which BuildNode builds or fetches from the cache.
 * RemoveNode and RebuildNode detach a cached node from every parent that holds it.
 */
#include "scenegraph/ModelBuilder.h"

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/EntityTypes.h"
#include "geometry/BoundingBox3d.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/CoordinateSystemBuilder.h"
#include "scenegraph/EdgeBuilder.h"
#include "scenegraph/FaceBuilder.h"
#include "scenegraph/GuideBuilders.h"
#include "scenegraph/NodeBuilder.h"
#include "scenegraph/PolylineBuilder.h"
#include "scenegraph/SectionCutBuilder.h"
#include "scenegraph/SectionPlaneBuilder.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "topology/AverageNormalCache.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"

#include <algorithm>

namespace zephyron::graphics {

namespace {

// The definition kind of images.
constexpr int kImageDefinitionKind = 2;

using Gap::Core::igRef;
using Gap::Sg::igGroup;
using Gap::Sg::igNode;

// The bottom, the top, then the verticals, by corner number (bit 1 x, bit 2 y, bit 4 z).
constexpr uint32_t kBoxEdgeIndices[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                          7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};

// The box drawn around a selected instance of the definition.
igRef<Gap::Sg::igGeometry> MakeBoundsNode(const CComponent& component)
{
    // Null when the engine can't make the node.
    auto node = Gap::Sg::igGeometry::_instantiate();
    if (!node)
        return {};
    const orbisk::geometry::CBoundingBox3d bounds = component.GetBounds();
    // Grows corner by corner below, and stays as constructed for an empty definition.
    Gap::Math::igAABox bound;
    // An empty definition has no corners: its box draws nothing.
    if (bounds.IsEmpty()) {
        node->setBound(&bound);
        return node;
    }
    auto geometry = Gap::Attrs::igGeometryAttr::_instantiate();
    // Eight position-only vertices. Corner i goes to vertex i, so the corner numbers in the edge
    // table index the vertices directly.
    geometry->configure(Gap::Gfx::igVertexFormat::positions(), 8);
    // Following the table's numbering, corner 5 (bits 1 and 4) has x and z high and y low.
    for (int corner = 0; corner < 8; ++corner) {
        const orbisk::geometry::CPoint3d p = bounds.GetCorner(corner);
        const Gap::Math::igVec3f v = MakeVec3f(p.x, p.y, p.z);
        geometry->setPosition(corner, v);
        bound.extend(v);
    }
    auto indices = Gap::Gfx::igIndexArray::_instantiate();
    indices->setIndices(kBoxEdgeIndices, 24);
    geometry->setIndexArray(indices.get());
    // 24 indices make 12 segments, two indices each: 4 bottom, 4 top and 4 vertical.
    geometry->setPrimitives(Gap::Attrs::kPrimitiveLines, 12);
    node->addAttr(geometry.get());
    // After the attribute, whose arrival clears the bound.
    node->setBound(&bound);
    return node;
}

}  // namespace

ModelBuilder::ModelBuilder() = default;

ModelBuilder::~ModelBuilder()
{
    m_nodes.clear();
    m_axes.reset();
    m_root.reset();
}

bool ModelBuilder::Initialize(CZephyronModel* model)
{
    if (!model)
        return false;
    m_model = model;
    // Read once here and handed to every section cut that is built later.
    m_displaySettings = model->GetOptions();
    // Only the root is replaced here; m_nodes is not cleared, so earlier nodes stay cached until a
    // full rebuild clears them.
    m_root = igGroup::_instantiate();
    return static_cast<bool>(m_root);
}

Gap::Sg::igNode* ModelBuilder::FindNode(CComponent* component) const
{
    // The key is the component's address.
    auto found = m_nodes.find(component);
    return found == m_nodes.end() ? nullptr : found->second.get();
}

Gap::Sg::igNode* ModelBuilder::GetAxesNode()
{
    // The builder is a temporary; only the node it returns is kept and shared.
    if (!m_axes)
        m_axes = CoordinateSystemBuilder().Build();
    return m_axes.get();
}

bool ModelBuilder::Update()
{
    if (!m_model || !m_root)
        return false;
    // Read before the reset below, so the return value reports the work just done. Any other
    // value, kUpToDate included, only clears the queues.
    const int state = m_updateState;
    if (state == kIncrementalUpdate) {
        UpdateIncrementally();
    } else if (state == kFullRebuild) {
        // Clearing first makes BuildNode create every node afresh instead of handing back the
        // cached old ones.
        m_nodes.clear();
        RebuildAll();
    }
    m_updateState = kUpToDate;
    // The queues are emptied in every state, so components queued before a full rebuild are not
    // applied later.
    m_componentsToUpdate.clear();
    m_componentsToDrop.clear();
    return state == kIncrementalUpdate || state == kFullRebuild;
}

void ModelBuilder::RebuildAll()
{
    // Takes the last child each time, so no index shifts under the loop.
    while (m_root->getChildCount() > 0)
        m_root->removeChild(m_root->getChildCount() - 1);
    m_root->setBound(nullptr);
    // BuildNode recurses through instances, so this one call builds every node reachable from the
    // model's root and fills m_nodes.
    m_root->appendChild(BuildNode(m_model->GetRoot()).get());
}

void ModelBuilder::UpdateIncrementally()
{
    // Drops run first, and the loop below skips any component that was also dropped, so naming a
    // component in both queues only drops it.
    for (CComponent* component : m_componentsToDrop)
        RemoveNode(component);
    for (CComponent* component : m_componentsToUpdate) {
        // A component without a cached node is skipped. BuildNode makes it later, when a node that
        // reaches it is built.
        if (m_componentsToDrop.count(component) || !FindNode(component))
            continue;
        auto* definition = As<CComponentDefinition>(component);
        // A definition with no instances left loses its node instead of being rebuilt, since no
        // instance would hold the new one.
        if (definition && definition->GetInstances().empty())
            RemoveNode(component);
        else
            RebuildNode(component);
    }
}

void ModelBuilder::RemoveNode(CComponent* component)
{
    auto found = m_nodes.find(component);
    if (found == m_nodes.end())
        return;
    // This local reference keeps the node alive through its erasure from the map and its removal
    // from each parent.
    const igRef<igNode> node = found->second;
    m_nodes.erase(found);
    // The engine measures the tree again from here up.
    node->setBound(nullptr);
    // A parent that holds the node twice is listed twice; each removal takes one entry.
    for (int i = node->getParentCount() - 1; i >= 0; --i)
        node->getParent(i)->removeChild(node.get());
}

void ModelBuilder::RebuildNode(CComponent* component)
{
    auto found = m_nodes.find(component);
    if (found == m_nodes.end())
        return;
    const igRef<igNode> old = found->second;
    // Erased before BuildNode, which would otherwise return this same cached node.
    m_nodes.erase(found);
    const igRef<igNode> fresh = BuildNode(component);
    // When the new node can't be made, the old one stays in its parents but is no longer cached.
    if (!fresh)
        return;
    old->setBound(nullptr);
    // Every parent entry swaps old for fresh. Fresh is appended as the parent's last child rather
    // than placed where old was.
    for (int i = old->getParentCount() - 1; i >= 0; --i) {
        igGroup* parent = old->getParent(i);
        parent->removeChild(old.get());
        parent->appendChild(fresh.get());
    }
}

igRef<igNode> ModelBuilder::BuildNode(CComponent* component)
{
    if (!component)
        return {};
    // An early return on a cache hit means a definition with many instances is built only once.
    if (igNode* cached = FindNode(component))
        return cached;

    igRef<igGroup> node = MakeComponentNode(component);
    if (!node)
        return {};
    // Cached before the contents are built, so a definition reached again inside them is shared.
    m_nodes[component] = node;

    // The face geometry reads the averaged normals when it is made.
    component->GetAverageNormalCache()->Compute(*component);

    igRef<igGroup> content = node;
    // Only the active section plane clips. With one, the contents go under the clip node that
    // AddSectionNodes returns; without one, they go straight under the node.
    auto* section = As<CSectionPlane>(component->GetActiveSectionPlane());
    if (section)
        content = AddSectionNodes(node.get(), section);

    // One builder of each kind for this component, gone when this call returns.
    FaceBuilder faces(component);
    EdgeBuilder edges(component);
    PolylineBuilder polylines;
    ConstructionLineBuilder guideLines;
    ConstructionPointBuilder guidePoints;
    SectionPlaneBuilder sectionPlanes;
    // An image is its face alone: its outline draws no edges.
    auto* definition = As<CComponentDefinition>(component);
    const bool image = definition && definition->GetKind() == kImageDefinitionKind;
    InstanceGrouping grouping;
    // Handed over all at once, which finds their keys side by side.
    std::vector<CFace*> faceList;
    std::vector<CEdge*> edgeList;
    // Room for every entity in each: only the pages written are taken, where growing would
    // copy a large model's lists onto fresh pages again and again.
    faceList.reserve(static_cast<size_t>(std::max(component->GetCount(), 0)));
    edgeList.reserve(static_cast<size_t>(std::max(component->GetCount(), 0)));
    for (int i = 0; i < component->GetCount(); ++i) {
        CEntity* entity = component->GetAt(i);
        // Hidden elements are walked too: the hidden bit travels in the display keys.
        if (!entity || !entity->IsDrawingElement())
            continue;
        switch (entity->GetEntityType()) {
            case kEntityComponentInstance:
            case kEntityGroup:
            // Instances, groups and images are all grouped by their display key. Keys that
            // CompareComponentInstanceProperty finds equal share one group node.
            case kEntityImage: {
                auto* instance = static_cast<CComponentInstance*>(entity);
                Gap::zephyron::ComponentInstanceProperty key;
                GetElementProperty(instance, &key);
                grouping[key].push_back(instance);
                break;
            }
            case kEntityConstructionLine:
                guideLines.GetConstructionLines().push_back(static_cast<CConstructionLine*>(entity));
                break;
            case kEntityConstructionPoint:
                guidePoints.GetConstructionPoints().push_back(static_cast<CConstructionPoint*>(entity));
                break;
            case kEntityEdge:
                if (!image)
                    edgeList.push_back(static_cast<CEdge*>(entity));
                break;
            case kEntityFace: faceList.push_back(static_cast<CFace*>(entity)); break;
            case kEntityPolyline3d: polylines.AddPolyline(static_cast<CPolyline3d*>(entity)); break;
            case kEntitySectionPlane:
                sectionPlanes.GetSectionPlanes().push_back(static_cast<CSectionPlane*>(entity));
                break;
            default: break;
        }
    }

    faces.AddFaces(faceList);
    edges.AddEdges(edgeList);
    faceList = {};
    edgeList = {};
    // Each kind adds a child only when it has something to draw, so an empty component's node
    // carries at most its section nodes.
    if (faces.GetFaceCount() > 0)
        content->appendChild(faces.Build().get());
    if (edges.GetEdgeCount() > 0)
        content->appendChild(edges.Build().get());
    if (polylines.GetPolylineCount() > 0)
        content->appendChild(polylines.Build().get());
    if (!guideLines.GetConstructionLines().empty())
        content->appendChild(guideLines.Build().get());
    if (!guidePoints.GetConstructionPoints().empty())
        content->appendChild(guidePoints.Build().get());
    // On the component's node, beside the clip plane: a plane's symbol lies on the plane, and
    // the active plane's would otherwise be cut away by itself.
    if (!sectionPlanes.GetSectionPlanes().empty())
        node->appendChild(sectionPlanes.Build().get());
    // Instances come last, after the component's own geometry.
    if (!grouping.empty())
        content->appendChild(MakeInstancesNode(grouping).get());
    return node;
}

igRef<igGroup> ModelBuilder::MakeComponentNode(CComponent* component)
{
    // A definition gets a definition node carrying its bounding box and the shared axes node. Any
    // other component gets a root-component node.
    if (auto* definition = As<CComponentDefinition>(component)) {
        auto node = Gap::zephyron::ComponentDefinition::_instantiateFromPool();
        if (!node)
            return {};
        node->setEntity(definition);
        // The box is made anew on every build of the node, so a rebuild picks up changed bounds.
        node->setComponentBounds(MakeBoundsNode(*definition).get());
        node->setComponentAxes(GetAxesNode());
        return node;
    }
    auto node = Gap::zephyron::RootComponent::_instantiateFromPool();
    if (!node)
        return {};
    node->setEntity(component);
    return node;
}

igRef<igGroup> ModelBuilder::AddSectionNodes(igGroup* node, CSectionPlane* plane)
{
    auto clip = Gap::zephyron::ClipPlane::_instantiateFromPool();
    // Without a clip node, the contents stay directly under node and are not clipped.
    if (!clip)
        return node;
    const orbisk::geometry::CPlane3d& equation = plane->GetPlane();
    // The plane equation's coefficients a, b, c and d, in that order, as one 4-vector.
    clip->setPlane(MakeVec4f(equation.a, equation.b, equation.c, equation.d));
    node->appendChild(clip.get());
    // Beside the clip plane, not below it: the cut lies on the plane and must not be clipped.
    node->appendChild(SectionCutBuilder(m_displaySettings).MakeSectionCutNode(plane).get());
    // Whatever is appended under the returned clip node is clipped by the section plane.
    return clip;
}

igRef<igNode> ModelBuilder::MakeInstancesNode(const InstanceGrouping& grouping)
{
    auto group = igGroup::_instantiate();
    // The map runs in CompareComponentInstanceProperty order, so the groups come out in the same
    // order on every build.
    for (const auto& [key, instances] : grouping)
        group->appendChild(MakeInstanceGroupNode(key, instances).get());
    return group;
}

igRef<igNode> ModelBuilder::MakeInstanceGroupNode(const Gap::zephyron::ComponentInstanceProperty& key,
                                                  const std::vector<CComponentInstance*>& instances)
{
    auto group = Gap::zephyron::ComponentInstanceGroup::_instantiateFromPool();
    if (!group)
        return {};
    group->setProperty(key);
    for (CComponentInstance* instance : instances) {
        // Per instance: an attribute set naming the instance, a transform under it holding the
        // instance's matrix, and the definition's shared node under that.
        auto marker = Gap::Sg::igAttrSet::_instantiate();
        auto attr = Gap::zephyron::ComponentInstanceAttr::_instantiateFromPool();
        attr->setEntity(instance);
        marker->appendAttr(attr.get());
        group->appendChild(marker.get());

        auto transform = Gap::Sg::igTransform::_instantiate();
        Gap::Math::igMatrix44f matrix;
        MakeMatrix44f(instance->GetTransform(), matrix);
        transform->setMatrix(matrix);
        marker->appendChild(transform.get());
        // Recurses into BuildNode. Through the cache, all instances of one definition point to the
        // same node.
        transform->appendChild(BuildNode(instance->GetDefinition()).get());
    }
    return group;
}

}  // namespace zephyron::graphics
