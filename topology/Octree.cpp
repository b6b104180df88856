/*
 * Keeps two spatial indexes and a registry of them. COctree is a point octree over vertices. Each
 * lookup walks from the root along the query's octant. Before descending it searches any
 * neighbouring subtree the tolerance could reach, and only then follows the octant or hangs a new
 * node. m_query and m_candidate carry the current lookup through Find and Search, so callers set
 * both before each call. A file-local list pairs each component with its octree and ties that
 * octree to the current model's undo manager. CBoxOctree files each element at the deepest cell
 * that wholly holds its bounds and answers box queries by pruning cells.
 */
#include "topology/Octree.h"

#include <cmath>
#include <forward_list>
#include <iterator>
#include <utility>

#include "database/CurrentModel.h"
#include "database/DrawingElement.h"
#include "database/EntitySet.h"
#include "database/IModelContext.h"
#include "database/UndoManager.h"
#include "geometry/Tolerance.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;

namespace {

constexpr double kTolerance = orbisk::geometry::kGeomTolerance;

// Octant bits of a position P about a node's position V: 4 when V.x <= P.x, 2 for y, 1 for z.
int OctantOf(const CPoint3d& v, const CPoint3d& p)
{
    // For V = (0,0,0) and P = (1,-1,0): x gives 4, y gives 0 because 0 > -1, z gives 1 because 0
    // <= 0, so the octant is 5. A P equal to V lands in octant 7.
    return (v.x <= p.x ? 4 : 0) | (v.y <= p.y ? 2 : 0) | (v.z <= p.z ? 1 : 0);
}

// The same bits for the axes along which P lies nearer to V than the tolerance.
int NearBitsOf(const CPoint3d& v, const CPoint3d& p)
{
    // For V = (0,0,0) and P = (0.0005, 2, -0.0002), x and z are near and y is not, so the result
    // is 5.
    return (std::abs(v.x - p.x) < kTolerance ? 4 : 0) | (std::abs(v.y - p.y) < kTolerance ? 2 : 0) |
           (std::abs(v.z - p.z) < kTolerance ? 1 : 0);
}

// The octants besides f that may hold a position within tolerance, as xor masks on f, nearest
// first. The own octant f is always tried last.
struct SideOctants {
    int count;
    int masks[7];
};

// Each mask is a nonempty subset of nearBits, so only axes within tolerance are flipped. With
// nearBits 3, the y, then y-and-z, then z neighbours are tried. With no near bits the query is
// clear of every splitting plane and only f can hold a match.
SideOctants SideOctantsFor(int nearBits)
{
    switch (nearBits) {
    case 4: return {1, {4}};
    case 2: return {1, {2}};
    case 1: return {1, {1}};
    case 3: return {3, {2, 3, 1}};
    case 5: return {3, {4, 5, 1}};
    case 6: return {3, {4, 6, 2}};
    case 7: return {7, {4, 6, 7, 3, 1, 5, 2}};
    default: return {0, {}};
    }
}

} // namespace

// COctree -----------------------------------------------------------------------------------------

COctree::~COctree()
{
    // Vertices that lookups made and no edge took, and the stand-ins for erased vertices, would
    // otherwise be lost. A vertex handed in by a caller is only erased while undo recording
    // keeps it alive for whoever still holds it.
    const bool recording = IsUndoRecording();
    for (const auto& node : m_nodes) {
        CVertex* vertex = node->vertex;
        if (!vertex || vertex->HasEdges())
            continue;
        // Vertices from NewVertex are in m_made and go whenever edgeless; a caller's vertex taken
        // in by FindOrInsertVertex is not, so it is erased only while undo recording is on.
        if (recording || m_made.contains(vertex))
            vertex->Erase();
    }
}

CVertex* COctree::NewVertex(const CPoint3d& position)
{
    auto* vertex = new CVertex(position);
    // Recorded so that the destructor and OnEntityErased can tell vertices this tree made from
    // callers' vertices.
    m_made.insert(vertex);
    return vertex;
}

COctree::Node* COctree::NewNode(CVertex* vertex, Node* parent)
{
    // unique_ptr keeps each Node at a fixed address while the vector grows, so the raw parent and
    // child pointers stay valid.
    m_nodes.push_back(std::make_unique<Node>());
    Node* node = m_nodes.back().get();
    node->vertex = vertex;
    node->parent = parent;
    return node;
}

COctree::Node* COctree::Search(Node* start) const
{
    std::vector<Node*> pending{start};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        const CPoint3d& v = node->vertex->GetPosition();
        const int nearBits = NearBitsOf(v, m_query);
        // The near-bits test is a cheap filter; IsEqual decides the match.
        if (nearBits == 7 && v.IsEqual(m_query, kTolerance))
            return node;
        const int f = OctantOf(v, m_query);
        const SideOctants sides = SideOctantsFor(nearBits);
        // Pushed in reverse so that the nearest octant is searched first and f last.
        if (node->children[f])
            pending.push_back(node->children[f]);
        for (int i = sides.count - 1; i >= 0; --i) {
            if (Node* child = node->children[f ^ sides.masks[i]])
                pending.push_back(child);
        }
    }
    return nullptr;
}

// Side subtrees are searched before descending because a match may sit just across a splitting
// plane: a node at x = 1 and a query at x = 0.9995 fall in different octants yet are equal within
// tolerance.
COctree::Node* COctree::Find(Node* start, bool create)
{
    Node* node = start;
    for (;;) {
        const CPoint3d& v = node->vertex->GetPosition();
        const int nearBits = NearBitsOf(v, m_query);
        if (nearBits == 7 && v.IsEqual(m_query, kTolerance))
            return node;
        const int f = OctantOf(v, m_query);
        const SideOctants sides = SideOctantsFor(nearBits);
        for (int i = 0; i < sides.count; ++i) {
            if (Node* child = node->children[f ^ sides.masks[i]]) {
                if (Node* found = Search(child))
                    return found;
            }
        }
        // The walk follows f only when no side subtree holds a match; an empty child slot is where
        // the query belongs.
        if (node->children[f]) {
            node = node->children[f];
            continue;
        }
        if (!create)
            return nullptr;
        // m_candidate is the caller's vertex for FindOrInsertVertex, or null for
        // FindOrCreateVertex, in which case a vertex is made here only when the tree has no match.
        if (!m_candidate)
            m_candidate = NewVertex(m_query);
        Node* made = NewNode(m_candidate, node);
        node->children[f] = made;
        return made;
    }
}

CVertex* COctree::FindOrCreateVertex(const CPoint3d& position)
{
    // The first position becomes the root without any search.
    if (!m_root) {
        m_root = NewNode(NewVertex(position), nullptr);
        return m_root->vertex;
    }
    m_query = position;
    // Cleared so that Find makes a fresh vertex rather than reusing one left from an earlier
    // lookup.
    m_candidate = nullptr;
    return Find(m_root, true)->vertex;
}

CVertex* COctree::FindOrInsertVertex(CVertex* vertex)
{
    if (!vertex)
        return nullptr;
    if (!m_root) {
        m_root = NewNode(vertex, nullptr);
        return vertex;
    }
    m_query = vertex->GetPosition();
    // On no match the caller's vertex itself is hung in the tree; it is not added to m_made.
    m_candidate = vertex;
    return Find(m_root, true)->vertex;
}

int COctree::FindVerticesInBox(const CBoundingBox3d& box, std::vector<CVertex*>& vertices) const
{
    vertices.clear();
    std::vector<const Node*> pending;
    if (m_root)
        pending.push_back(m_root);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        const CPoint3d& p = node->vertex->GetPosition();
        // A node outside the box on an axis prunes its children on that side. With box x in [0,10]
        // and node x = 12, xAbove holds. Children with bit 4 hold x >= 12 and are skipped; the
        // others may still reach into the box.
        const bool xAbove = p.x > box.x.max, xBelow = p.x < box.x.min;
        const bool yAbove = p.y > box.y.max, yBelow = p.y < box.y.min;
        const bool zAbove = p.z > box.z.max, zBelow = p.z < box.z.min;
        if (!(xAbove || xBelow || yAbove || yBelow || zAbove || zBelow))
            vertices.push_back(node->vertex);
        // Pushed from 7 down so that octant 0 pops first, which gives the results their octant
        // order.
        for (int i = 7; i >= 0; --i) {
            const Node* child = node->children[i];
            if (!child)
                continue;
            // A child on the upper side of an axis holds positions at or above the node's.
            if ((i & 4) ? xAbove : xBelow)
                continue;
            if ((i & 2) ? yAbove : yBelow)
                continue;
            if ((i & 1) ? zAbove : zBelow)
                continue;
            pending.push_back(child);
        }
    }
    return static_cast<int>(vertices.size());
}

void COctree::OnEntityErased(CEntity* entity)
{
    auto* vertex = As<CVertex>(entity);
    if (!vertex || !m_root)
        return;
    m_query = vertex->GetPosition();
    m_candidate = vertex;
    // With create false no node is added; m_candidate plays no part in this lookup and is cleared
    // after it.
    Node* node = Find(m_root, false);
    m_candidate = nullptr;
    // A different vertex within tolerance at that node means the erased vertex was never in this
    // tree.
    if (!node || node->vertex != vertex)
        return;
    // The erased vertex leaves m_made so the destructor never touches it. The node keeps its place
    // with a tree-made vertex at the same position, which the destructor erases if no edge takes
    // it.
    m_made.erase(vertex);
    node->vertex = NewVertex(m_query);
}

// Per-component octrees -------------------------------------------------------------------------

namespace {

struct ComponentOctree {
    std::unique_ptr<COctree> octree;
    const IComponent* component;
};

std::forward_list<ComponentOctree>& ComponentOctrees()
{
    // A function-local static, built on the first call.
    static std::forward_list<ComponentOctree> octrees;
    return octrees;
}

CUndoManager* CurrentModelUndoManager()
{
    IModelContext* model = GetCurrentModel();
    return model ? model->GetUndoManager() : nullptr;
}

} // namespace

// A linear search by component pointer; a null component gets an entry like any other.
COctree* GetComponentOctree(const IComponent* component)
{
    auto& octrees = ComponentOctrees();
    for (const ComponentOctree& entry : octrees) {
        if (entry.component == component)
            return entry.octree.get();
    }
    octrees.push_front({std::make_unique<COctree>(), component});
    COctree* octree = octrees.front().octree.get();
    // Without a current model the octree is made but not registered, so it hears no erasures.
    if (CUndoManager* undo = CurrentModelUndoManager())
        undo->AddListener(octree);
    return octree;
}

void FreeComponentOctrees()
{
    auto& octrees = ComponentOctrees();
    // The undo manager is the current model's at free time. Each octree is unregistered before it
    // is destroyed, so the manager never holds a destroyed listener.
    CUndoManager* undo = CurrentModelUndoManager();
    while (!octrees.empty()) {
        if (undo)
            undo->RemoveListener(octrees.front().octree.get());
        octrees.pop_front();
    }
}

int GetComponentOctreeCount()
{
    const auto& octrees = ComponentOctrees();
    // forward_list has no size(), so the count is linear.
    return static_cast<int>(std::distance(octrees.begin(), octrees.end()));
}

// CBoxOctree --------------------------------------------------------------------------------------

CBoundingBox3d CBoxOctree::ChildCell(const CBoundingBox3d& cell, int index)
{
    // A set bit takes the upper half of that axis: a cell with x in [0,10] and index 4 gives x in
    // [5,10], and index 0 gives [0,5]. The bits match Insert's.
    const CPoint3d centre = cell.GetCenter();
    CBoundingBox3d child = cell;
    (index & 4 ? child.x.min : child.x.max) = centre.x;
    (index & 2 ? child.y.min : child.y.max) = centre.y;
    (index & 1 ? child.z.min : child.z.max) = centre.z;
    return child;
}

bool CBoxOctree::Insert(CDrawingElement* element)
{
    const CBoundingBox3d bounds = element->GetBounds();
    if (!m_root)
        m_root = std::make_unique<Node>();
    Node* node = m_root.get();
    CBoundingBox3d cell = m_bounds;
    // The cap on depth also bounds the recursion in Visit.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const CPoint3d centre = cell.GetCenter();
        // low and high are the octants of the bounds' min and max corners about the centre; when
        // they are equal the whole box lies in one child cell. In a cell with x in [0,10], bounds
        // x [6,8] give 4 for both; bounds x [4,6] give 0 and 4, so the element stays at this node.
        const int low = (centre.z < bounds.z.min ? 1 : 0) | (centre.y < bounds.y.min ? 2 : 0) |
                        (centre.x < bounds.x.min ? 4 : 0);
        const int high = (centre.z < bounds.z.max ? 1 : 0) | (centre.y < bounds.y.max ? 2 : 0) |
                         (centre.x < bounds.x.max ? 4 : 0);
        if (low != high)
            break;
        auto& child = node->children[low];
        if (!child)
            child = std::make_unique<Node>();
        node = child.get();
        cell = ChildCell(cell, low);
    }
    node->elements.push_back(element);
    // Always true.
    return true;
}

void CBoxOctree::Visit(const Node& node, const CBoundingBox3d& cell, const CBoundingBox3d& box,
                       CEntitySet& set) const
{
    for (CDrawingElement* element : node.elements) {
        // Each element is tested on its own, because a cell meeting the box does not mean its
        // elements do.
        if (element->GetBounds().IntersectsWithin(box, kTolerance))
            set.Insert(element);
    }
    for (int i = 0; i < 8; ++i) {
        if (!node.children[i])
            continue;
        const CBoundingBox3d childCell = ChildCell(cell, i);
        // The recursion is bounded by kMaxDepth, since Insert makes no deeper nodes.
        if (box.IntersectsWithin(childCell, kTolerance))
            Visit(*node.children[i], childCell, box, set);
    }
}

int CBoxOctree::Query(const CBoundingBox3d& box, CEntitySet& set) const
{
    if (!m_root)
        return 0;
    Visit(*m_root, m_bounds, box, set);
    // GetCount counts the whole set, including any entries it held before the query.
    return set.GetCount();
}

int CBoxOctree::GetDepthOf(const CDrawingElement* element) const
{
    // Depth-first with an explicit stack; the result is -1 when the tree is empty or the element
    // was never filed.
    std::vector<std::pair<const Node*, int>> pending;
    if (m_root)
        pending.emplace_back(m_root.get(), 0);
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        for (const CDrawingElement* filed : node->elements) {
            if (filed == element)
                return depth;
        }
        for (const auto& child : node->children) {
            if (child)
                pending.emplace_back(child.get(), depth + 1);
        }
    }
    return -1;
}
