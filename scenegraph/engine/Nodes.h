#pragma once
// The engine's scene-graph nodes as data: the node with its bound, flags and parents, the group
// that owns its children, attribute sets, transforms, geometry, and the maker that fills in
// missing bounds. Drawing and traversal are not here.
//
// The tree is a directed acyclic graph: one node may sit below several groups (a component
// definition below every transform that places it), so a node lists its parents, and a group holds
// one reference per child entry.
//
// Bounds: a node's bound is none (not known yet; the maker computes it), a box, or unbounded (never
// culled). An empty box is a bound that draws nothing. Whatever a bound depends on (children, a
// matrix, geometry attributes) clears it on change, and clearing climbs through the parents, since
// every ancestor's bound covers it. Climbing stops at a node that has no bound already: the nodes
// above it were cleared when it was, which keeps the cost linear in the edges that still hold
// bounds, also for a definition shared by thousands of transforms. The invariant behind both the
// stop and the maker's skipping of bounded subtrees: below a node with a bound, every node has one.

#include <cstdint>
#include <vector>

#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"

namespace Gap::Sg {

class igGroup;
class igBoundingBoxesMaker;

class igNode : public Core::igObject {
    IG_DECLARE_META(igNode)
public:
    // Flag bits with engine meaning; the others are free for callers.
    // Draw the node's geometry through a display list made on first draw.
    static constexpr uint32_t kDisplayListFlag = 4;
    // A guide that keeps its size on screen: no finite bound holds it, so it is never culled.
    static constexpr uint32_t kScreenSizeFlag = 64;

    ~igNode() override;

    // Null when the bound is none or unbounded.
    const Math::igAABox* getBound() const { return m_boundState == kBoxBound ? &m_bound : nullptr; }
    // A box or unbounded.
    bool hasBound() const { return m_boundState != kNoBound; }
    bool isUnbounded() const { return m_boundState == kUnbounded; }
    // Copies the box, and clears the ancestors' bounds; null makes the bound none, which clears
    // upward from this node.
    void setBound(const Math::igAABox* box);
    void setUnbounded();
    // This node's bound and every bound reachable upward through the parents become none.
    void clearBoundsUpward();

    uint32_t getFlags() const { return m_flags; }
    // Changing kScreenSizeFlag changes what the bound must be, so it clears it upward.
    void setFlags(uint32_t flags);
    void setFlag(uint32_t bits) { setFlags(m_flags | bits); }
    void clearFlag(uint32_t bits) { setFlags(m_flags & ~bits); }
    // All the bits set.
    bool testFlag(uint32_t bits) const { return (m_flags & bits) == bits; }

    // In the order the node was added to them; a group holding the node twice is listed twice.
    int getParentCount() const { return static_cast<int>(m_parentCount); }
    igGroup* getParent(int index) const { return m_parentCapacity == 1 ? m_oneParent : m_parents[index]; }

protected:
    igNode() = default;

    // The bound this node draws in, when it has none yet; false for unbounded. Groups first make
    // their children's bounds. Called by the maker only.
    virtual bool computeBound(Math::igAABox& box);
    // What the maker does for one node: nothing when it has a bound already.
    static void makeBound(igNode* node);

private:
    friend class igGroup;
    friend class igBoundingBoxesMaker;

    enum BoundState : uint8_t { kNoBound, kBoxBound, kUnbounded };

    void addParent(igGroup* parent);
    // One entry of the parent, the last: a node detached from its parents last to first then
    // finds each at the end.
    void removeParent(igGroup* parent);
    void clearParentBounds();

    uint32_t m_flags = 0;
    Math::igAABox m_bound;
    uint32_t m_parentCount = 0;
    // 1 while the single parent is held in place of the array, which spares most nodes an
    // allocation.
    uint32_t m_parentCapacity = 1;
    union {
        igGroup* m_oneParent = nullptr;
        igGroup** m_parents;
    };
    BoundState m_boundState = kNoBound;
};

class igGroup : public igNode {
    IG_DECLARE_META(igGroup)
public:
    ~igGroup() override;

    int getChildCount() const { return static_cast<int>(m_children.size()); }
    igNode* getChild(int index) const { return m_children[static_cast<size_t>(index)]; }
    // The first index holding the node, -1 when none.
    int findChild(const igNode* node) const;
    auto begin() const { return m_children.begin(); }
    auto end() const { return m_children.end(); }

    // Each entry holds one reference; a null node is not taken. The group's bound and its
    // ancestors' clear.
    void appendChild(igNode* node);
    void insertChild(int index, igNode* node);
    void removeChild(int index);
    // Its first entry; false when the node is not a child.
    bool removeChild(igNode* node);
    void removeAllChildren();

protected:
    igGroup() = default;
    // The union of the children's; unbounded when any child is, empty without children.
    bool computeBound(Math::igAABox& box) override;

private:
    std::vector<igNode*> m_children;
};

// A group whose attributes apply to everything below it.
class igAttrSet : public igGroup {
    IG_DECLARE_META(igAttrSet)
public:
    int getAttrCount() const { return m_attrs ? m_attrs->getCount() : 0; }
    Attrs::igAttr* getAttr(int index) const { return m_attrs->get(index); }
    // Null until the first attribute is appended.
    Attrs::igAttrList* getAttrList() const { return m_attrs.get(); }
    void appendAttr(Attrs::igAttr* attr);
    void removeAttr(int index) { m_attrs->remove(index); }
    void removeAllAttrs();

protected:
    igAttrSet() = default;

private:
    Core::igRef<Attrs::igAttrList> m_attrs;
};

// A group whose children are drawn through its matrix (row vectors: p' = p * M).
class igTransform : public igGroup {
    IG_DECLARE_META(igTransform)
public:
    const Math::igMatrix44f& getMatrix() const { return m_matrix; }
    void setMatrix(const Math::igMatrix44f& matrix);

protected:
    igTransform() = default;
    // The children's box through the matrix, by its 8 corners.
    bool computeBound(Math::igAABox& box) override;

private:
    Math::igMatrix44f m_matrix;
};

// A leaf that draws its geometry attributes.
class igGeometry : public igNode {
    IG_DECLARE_META(igGeometry)
public:
    int getAttrCount() const { return m_attrs ? m_attrs->getCount() : 0; }
    Attrs::igAttr* getAttr(int index) const { return m_attrs->get(index); }
    // Null until the first attribute is added.
    Attrs::igAttrList* getAttrList() const { return m_attrs.get(); }
    // Adding or removing an attribute clears the bound upward: give an explicit bound after
    // the attributes.
    void addAttr(Attrs::igAttr* attr);
    void removeAttr(int index);
    // Its first entry; false when the attribute is not held.
    bool removeAttr(Attrs::igAttr* attr);
    void removeAllAttrs();

    // The GL display list compiled on first draw when kDisplayListFlag is set; 0 before. It is
    // freed at the next replay after the node dies, when a context is current.
    uint32_t getDisplayListName() const { return m_displayList; }
    void setDisplayListName(uint32_t list) { m_displayList = list; }

protected:
    igGeometry() = default;
    ~igGeometry() override;
    // What the attributes draw; unbounded when any has no finite extent.
    bool computeBound(Math::igAABox& box) override;

private:
    void changed();

    Core::igRef<Attrs::igAttrList> m_attrs;
    uint32_t m_displayList = 0;
};

// Hands a GL display list name over to be deleted at the next replay.
void igDeferDisplayListDelete(uint32_t list);

// Fills in every missing bound below a node, bottom-up, after the tree changed. Nodes that have
// a bound are kept as they are, so a subtree shared by many parents is computed once, and a
// bound set by a builder stands.
class igBoundingBoxesMaker : public Core::igObject {
    IG_DECLARE_META(igBoundingBoxesMaker)
public:
    void apply(igNode* node);

protected:
    igBoundingBoxesMaker() = default;
};

}  // namespace Gap::Sg
