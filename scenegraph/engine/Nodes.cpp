/*
 * Maintains a scene graph of reference-counted nodes and caches a bounding box for each node. A
 * bound is in one of three states: none, a box, or unbounded. Every change clears the node's own
 * state and, through its parent lists, the state of each ancestor. makeBound then recomputes
 * lazily, and a group works out each child's bound before its own. A parent list holds one parent
 * inline and moves to a heap array when a second parent is added. Geometry nodes also drop their
 * display list whenever their attributes change.
 */
#include "scenegraph/engine/Nodes.h"

#include <algorithm>
#include <cstring>

namespace Gap::Sg {

IG_DEFINE_META(igNode, Core::igObject)
IG_DEFINE_META(igGroup, igNode)
IG_DEFINE_META(igAttrSet, igGroup)
IG_DEFINE_META(igTransform, igGroup)
IG_DEFINE_META(igGeometry, igNode)
IG_DEFINE_META(igBoundingBoxesMaker, Core::igObject)

// igNode --------------------------------------------------------------------------------------

igNode::~igNode()
{
    // m_parents is a heap array only when the capacity is above 1; at capacity 1 the single parent
    // is held in m_oneParent.
    if (m_parentCapacity > 1)
        delete[] m_parents;
}

void igNode::setBound(const Math::igAABox* box)
{
    if (!box) {
        clearBoundsUpward();
        return;
    }
    m_bound = *box;
    m_boundState = kBoxBound;
    clearParentBounds();
}

void igNode::setUnbounded()
{
    m_boundState = kUnbounded;
    clearParentBounds();
}

void igNode::clearBoundsUpward()
{
    // The walk can stop here: clearing a node's bound also clears every ancestor's, and a group's
    // bound is computed only after each child's, so a node without a bound has ancestors without
    // one.
    if (m_boundState == kNoBound)
        return;
    m_boundState = kNoBound;
    clearParentBounds();
}

void igNode::clearParentBounds()
{
    for (uint32_t i = 0; i < m_parentCount; ++i)
        getParent(static_cast<int>(i))->clearBoundsUpward();
}

void igNode::setFlags(uint32_t flags)
{
    // Only a change to kScreenSizeFlag affects the bound, because makeBound marks a screen-sized
    // node unbounded.
    const bool sizeRuleChanged = ((m_flags ^ flags) & kScreenSizeFlag) != 0;
    m_flags = flags;
    if (sizeRuleChanged)
        clearBoundsUpward();
}

void igNode::addParent(igGroup* parent)
{
    if (m_parentCapacity == 1 && m_parentCount == 0) {
        m_oneParent = parent;
        m_parentCount = 1;
        return;
    }
    if (m_parentCount == m_parentCapacity) {
        // Capacity grows from 1 to 4 and then doubles (4, 8, 16). Leaving capacity 1 copies the
        // inline parent into the new array.
        const uint32_t capacity = m_parentCapacity < 4 ? 4 : m_parentCapacity * 2;
        auto** parents = new igGroup*[capacity];
        if (m_parentCapacity == 1) {
            parents[0] = m_oneParent;
        } else {
            std::memcpy(parents, m_parents, m_parentCount * sizeof(igGroup*));
            delete[] m_parents;
        }
        m_parents = parents;
        m_parentCapacity = capacity;
    }
    m_parents[m_parentCount++] = parent;
}

void igNode::removeParent(igGroup* parent)
{
    if (m_parentCapacity == 1) {
        if (m_parentCount == 1 && m_oneParent == parent) {
            m_oneParent = nullptr;
            m_parentCount = 0;
        }
        return;
    }
    // Searches from the end and removes just one entry, so a group that is a parent twice still
    // remains once.
    for (uint32_t i = m_parentCount; i-- > 0;) {
        if (m_parents[i] != parent)
            continue;
        std::memmove(m_parents + i, m_parents + i + 1, (m_parentCount - i - 1) * sizeof(igGroup*));
        --m_parentCount;
        return;
    }
}

bool igNode::computeBound(Math::igAABox& /*box*/)
{
    return true;
}

void igNode::makeBound(igNode* node)
{
    if (node->m_boundState != kNoBound)
        return;
    Math::igAABox box;
    // Computed also for a screen-sized node, so that its children get their bounds.
    const bool finite = node->computeBound(box) && !node->testFlag(kScreenSizeFlag);
    if (finite) {
        node->m_bound = box;
        node->m_boundState = kBoxBound;
    } else {
        // The state lasts until the next clear, so computeBound runs only once per change.
        node->m_boundState = kUnbounded;
    }
}

// igGroup -------------------------------------------------------------------------------------

igGroup::~igGroup()
{
    for (igNode* child : m_children) {
        child->removeParent(this);
        release(child);
    }
}

int igGroup::findChild(const igNode* node) const
{
    auto it = std::find(m_children.begin(), m_children.end(), node);
    return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

void igGroup::appendChild(igNode* node)
{
    insertChild(getChildCount(), node);
}

void igGroup::insertChild(int index, igNode* node)
{
    if (!node)
        return;
    // The group takes its reference before linking the child. index is not checked and must lie
    // between 0 and the child count.
    ref(node);
    m_children.insert(m_children.begin() + index, node);
    node->addParent(this);
    clearBoundsUpward();
}

void igGroup::removeChild(int index)
{
    // index is not checked and must name an existing child.
    igNode* node = m_children[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    node->removeParent(this);
    release(node);
    clearBoundsUpward();
}

bool igGroup::removeChild(igNode* node)
{
    const int index = findChild(node);
    if (index < 0)
        return false;
    removeChild(index);
    return true;
}

void igGroup::removeAllChildren()
{
    if (m_children.empty())
        return;
    // Last to first: each child then finds this group at the end of its parent list.
    while (!m_children.empty()) {
        igNode* node = m_children.back();
        m_children.pop_back();
        node->removeParent(this);
        release(node);
    }
    clearBoundsUpward();
}

bool igGroup::computeBound(Math::igAABox& box)
{
    // After one child turns out unbounded the box stops growing, but makeBound still runs on every
    // remaining child.
    bool finite = true;
    for (igNode* child : m_children) {
        makeBound(child);
        if (child->isUnbounded())
            finite = false;
        else if (finite)
            box.extend(*child->getBound());
    }
    return finite;
}

// igAttrSet -----------------------------------------------------------------------------------

void igAttrSet::appendAttr(Attrs::igAttr* attr)
{
    if (!attr)
        return;
    if (!m_attrs)
        m_attrs = Attrs::igAttrList::_instantiate();
    m_attrs->append(attr);
}

void igAttrSet::removeAllAttrs()
{
    if (m_attrs)
        m_attrs->removeAll();
}

// igTransform ---------------------------------------------------------------------------------

void igTransform::setMatrix(const Math::igMatrix44f& matrix)
{
    m_matrix = matrix;
    clearBoundsUpward();
}

bool igTransform::computeBound(Math::igAABox& box)
{
    Math::igAABox local;
    if (!igGroup::computeBound(local))
        return false;
    // An empty local box is returned unchanged, and its corners are not transformed.
    if (local.isEmpty())
        return true;
    // The eight corners are transformed and boxed again. A unit cube turned 45 degrees about z
    // comes out about 1.41 wide in x and y.
    for (int corner = 0; corner < 8; ++corner) {
        const Math::igVec3f p((corner & 1) ? local._max[0] : local._min[0],
                              (corner & 2) ? local._max[1] : local._min[1],
                              (corner & 4) ? local._max[2] : local._min[2]);
        box.extend(m_matrix.transformPoint(p));
    }
    return true;
}

// igGeometry ----------------------------------------------------------------------------------

igGeometry::~igGeometry()
{
    igDeferDisplayListDelete(m_displayList);
}

// What the display list drew is no longer what the node holds.
void igGeometry::changed()
{
    igDeferDisplayListDelete(m_displayList);
    m_displayList = 0;
    clearBoundsUpward();
}

void igGeometry::addAttr(Attrs::igAttr* attr)
{
    if (!attr)
        return;
    if (!m_attrs)
        m_attrs = Attrs::igAttrList::_instantiate();
    m_attrs->append(attr);
    changed();
}

void igGeometry::removeAttr(int index)
{
    // Neither m_attrs nor index is checked; both must be valid.
    m_attrs->remove(index);
    changed();
}

bool igGeometry::removeAttr(Attrs::igAttr* attr)
{
    const int index = m_attrs ? m_attrs->find(attr) : -1;
    if (index < 0)
        return false;
    removeAttr(index);
    return true;
}

void igGeometry::removeAllAttrs()
{
    // No call to changed() here, so the display list and bounds survive when there is nothing to
    // remove.
    if (!m_attrs || m_attrs->getCount() == 0)
        return;
    m_attrs->removeAll();
    changed();
}

bool igGeometry::computeBound(Math::igAABox& box)
{
    for (int i = 0; i < getAttrCount(); ++i) {
        // An attribute that cannot extend the box makes the whole geometry unbounded, and the
        // remaining attributes are not asked.
        if (!m_attrs->get(i)->extendBound(box))
            return false;
    }
    return true;
}

// igBoundingBoxesMaker ------------------------------------------------------------------------

void igBoundingBoxesMaker::apply(igNode* node)
{
    // Fills in the bound of this node and, through groups, of its descendants; ancestors are left
    // untouched.
    if (node)
        igNode::makeBound(node);
}

}  // namespace Gap::Sg
