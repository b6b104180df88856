#pragma once
// Spatial indexes that find geometry by position within the library tolerance (0.001).
//
// COctree is a point octree of vertices: code that rebuilds or merges geometry asks it for the
// vertex at a position and gets exactly one vertex per position. It listens to the model so
// that it never hands out an erased vertex: an erased vertex's node takes a fresh vertex at
// the same position. Lookups never remove nodes. The tree owns its nodes, not the vertices;
// when it goes, the vertices it made or took in that no edge uses are erased.
//
// CBoxOctree files drawing elements by their bounds inside a fixed cell, at most ten levels
// deep, and finds the elements that may touch a box.
//
// Both walk their trees with explicit stacks where the depth is not bounded: a vertex tree
// fed sorted positions is as deep as it has vertices.

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "database/DBListener.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Point3d.h"

class CDrawingElement;
class CEntitySet;
class CVertex;
class IComponent;

class COctree : public CDBListener {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;

    COctree() = default;
    COctree(const COctree&) = delete;
    COctree& operator=(const COctree&) = delete;
    ~COctree() override;

    // The vertex within tolerance of the position, or a new vertex made there and inserted.
    CVertex* FindOrCreateVertex(const CPoint3d& position);
    // A vertex of the tree within tolerance of the vertex's position, or the vertex itself, now
    // inserted.
    CVertex* FindOrInsertVertex(CVertex* vertex);
    // Empties the vector, then appends every vertex inside the closed box (no tolerance), a node
    // before its children and children in octant order; the vector's size.
    int FindVerticesInBox(const orbisk::geometry::CBoundingBox3d& box, std::vector<CVertex*>& vertices) const;
    bool IsEmpty() const { return !m_root; }
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }

    void OnEntityErased(CEntity* entity) override;

private:
    struct Node {
        CVertex* vertex = nullptr;
        std::array<Node*, 8> children{};
        Node* parent = nullptr;
    };

    // The node whose vertex lies at the query point; with create, a new node (holding the
    // candidate, or a new vertex) where none does.
    Node* Find(Node* start, bool create);
    // The first node at the query point in the subtree, searching as Find does without creating.
    Node* Search(Node* start) const;
    Node* NewNode(CVertex* vertex, Node* parent);
    CVertex* NewVertex(const CPoint3d& position);

    Node* m_root = nullptr;
    // Every node, the root first, in creation order; they live as long as the tree.
    std::vector<std::unique_ptr<Node>> m_nodes;
    CPoint3d m_query{0.0, 0.0, 0.0};
    CVertex* m_candidate = nullptr;
    // The vertices this tree made; nobody else owns them until an edge takes them.
    std::unordered_set<CVertex*> m_made;
};

// The octree that merging keeps for the component, made (and registered with the current
// model's undo manager) on first use.
COctree* GetComponentOctree(const IComponent* component);
// Unregisters and deletes every component's octree.
void FreeComponentOctrees();
// How many components have an octree.
int GetComponentOctreeCount();

class CBoxOctree {
public:
    using CBoundingBox3d = orbisk::geometry::CBoundingBox3d;

    // Elements are filed no deeper than this below the root.
    static constexpr int kMaxDepth = 10;

    CBoxOctree() = default;
    explicit CBoxOctree(const CBoundingBox3d& bounds) : m_bounds(bounds) {}
    CBoxOctree(const CBoxOctree&) = delete;
    CBoxOctree& operator=(const CBoxOctree&) = delete;
    ~CBoxOctree() = default;

    // The cell of the root; set before the first insertion.
    void SetBounds(const CBoundingBox3d& bounds) { m_bounds = bounds; }
    const CBoundingBox3d& GetBounds() const { return m_bounds; }

    bool Insert(CDrawingElement* element);
    // Inserts every element whose bounds may meet the box (both widened by 0.001); the set's size.
    int Query(const CBoundingBox3d& box, CEntitySet& set) const;
    // The depth below the root at which the element was filed, or -1 (for tests).
    int GetDepthOf(const CDrawingElement* element) const;

private:
    struct Node {
        std::vector<CDrawingElement*> elements;
        std::array<std::unique_ptr<Node>, 8> children;
    };

    static CBoundingBox3d ChildCell(const CBoundingBox3d& cell, int index);
    void Visit(const Node& node, const CBoundingBox3d& cell, const CBoundingBox3d& box, CEntitySet& set) const;

    std::unique_ptr<Node> m_root;
    CBoundingBox3d m_bounds;
};
