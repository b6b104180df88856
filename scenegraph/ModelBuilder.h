#pragma once
// Turns the entities of one model into an engine node tree and keeps the tree in step with the
// model. The tree is a directed acyclic graph: every component definition becomes one node,
// built once and shared by all its instances, each of which only adds a transform above it.
//
// The scene names the components that changed; the next Update brings their nodes up to date,
// replacing each rebuilt node in every parent that held the old one. Nothing is rebuilt between
// updates.

#include <map>
#include <set>
#include <vector>

#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/DisplayKeys.h"

class CComponent;
class CComponentInstance;
class CRenderingOptions;
class CSectionPlane;
class CZephyronModel;

namespace zephyron::graphics {

class ModelBuilder {
public:
    enum UpdateState : int { kUpToDate = 0, kIncrementalUpdate = 1, kFullRebuild = 2 };

    ModelBuilder();
    // Releases the cached nodes, then the axes node, then the root group.
    ~ModelBuilder();
    ModelBuilder(const ModelBuilder&) = delete;
    ModelBuilder& operator=(const ModelBuilder&) = delete;

    // False for a null model. Otherwise a new, empty root group replaces any previous one; true
    // when it could be made.
    bool Initialize(CZephyronModel* model);
    // Its only child is the node of the model's root component, once built.
    Gap::Sg::igGroup* GetRootNode() const { return m_root.get(); }
    // Runs the pending rebuild, full or incremental; true when one was pending. Nothing, and
    // false, before Initialize: the pending work waits for a model.
    bool Update();
    // The component's cached node, else a new one, now cached. Null for null.
    Gap::Core::igRef<Gap::Sg::igNode> BuildNode(CComponent* component);

    int GetUpdateState() const { return m_updateState; }
    void SetUpdateState(int state) { m_updateState = state; }
    // Components are only named here; they are rebuilt or dropped at the next Update.
    void AddComponentToUpdate(CComponent* component) { m_componentsToUpdate.insert(component); }
    void AddComponentToDrop(CComponent* component) { m_componentsToDrop.insert(component); }
    const std::set<CComponent*>& GetComponentsToUpdate() const { return m_componentsToUpdate; }
    const std::set<CComponent*>& GetComponentsToDrop() const { return m_componentsToDrop; }

    // The cached node without a reference; null when the component has none.
    Gap::Sg::igNode* FindNode(CComponent* component) const;
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    // Made on first request and kept; every definition node shares it.
    Gap::Sg::igNode* GetAxesNode();

    CZephyronModel* GetModel() const { return m_model; }
    CRenderingOptions* GetDisplaySettings() const { return m_displaySettings; }

private:
    using InstanceGrouping =
        std::map<Gap::zephyron::ComponentInstanceProperty, std::vector<CComponentInstance*>,
                 Gap::zephyron::CompareComponentInstanceProperty>;

    void RebuildAll();
    void UpdateIncrementally();
    void RemoveNode(CComponent* component);
    void RebuildNode(CComponent* component);

    Gap::Core::igRef<Gap::Sg::igGroup> MakeComponentNode(CComponent* component);
    // The clip plane that becomes the content group; the section cut goes beside it.
    Gap::Core::igRef<Gap::Sg::igGroup> AddSectionNodes(Gap::Sg::igGroup* node, CSectionPlane* plane);
    Gap::Core::igRef<Gap::Sg::igNode> MakeInstancesNode(const InstanceGrouping& grouping);
    Gap::Core::igRef<Gap::Sg::igNode> MakeInstanceGroupNode(
        const Gap::zephyron::ComponentInstanceProperty& key,
        const std::vector<CComponentInstance*>& instances);

    CZephyronModel* m_model = nullptr;
    CRenderingOptions* m_displaySettings = nullptr;
    Gap::Core::igRef<Gap::Sg::igGroup> m_root;
    Gap::Core::igRef<Gap::Sg::igNode> m_axes;
    // At most one node per component: the root component or a definition.
    std::map<CComponent*, Gap::Core::igRef<Gap::Sg::igNode>> m_nodes;
    int m_updateState = kFullRebuild;
    std::set<CComponent*> m_componentsToUpdate;
    std::set<CComponent*> m_componentsToDrop;
};

}  // namespace zephyron::graphics
