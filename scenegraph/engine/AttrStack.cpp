/*
 * Keeps the traversal's attribute stacks, one per attribute class and sub-slot, and turns their
 * tops into slot-sorted snapshots that an applier replays into GL. Pushes and pops bump a version
 * counter only when a stack's effective attribute changes, which lets snapshot return the previous
 * state set when nothing visible moved. The applier merges each new snapshot with the one it
 * applied last and applies only the slots that differ. It captures GL's own value the first time a
 * slot is touched and puts those values back at end. Calls run begin, any number of apply, then
 * end, with a GL context current.
 */
#include "scenegraph/engine/AttrStack.h"

#include "scenegraph/engine/Attrs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Gap::Attrs {

IG_DEFINE_META(igStateSet, Core::igObject)
IG_DEFINE_META(igAttrStackManager, Core::igObject)

namespace {

int SlotOf(const Core::igMetaObject* type, int subSlot)
{
    // Eight stacks per class, e.g. type index 3 with sub-slot 2 lands at slot 26, so slots sort by
    // class and then by sub-slot.
    return type->getTypeIndex() * igAttr::kMaxStackSubSlots + subSlot;
}

bool ValidSubSlot(int subSlot)
{
    return subSlot >= 0 && subSlot < igAttr::kMaxStackSubSlots;
}

}  // namespace

// State sets -------------------------------------------------------------------------------------

igStateSet::~igStateSet()
{
    // Each entry holds a reference that snapshot took.
    for (const Entry& entry : m_entries)
        Core::igObject::release(entry.attr);
}

const igAttr* igStateSet::find(int slot) const
{
    // Entries are sorted by slot, so a binary search finds the slot; null when the slot holds no
    // drawing state.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), slot,
                                     [](const Entry& entry, int wanted) { return entry.slot < wanted; });
    return it != m_entries.end() && it->slot == slot ? it->attr : nullptr;
}

// Capabilities -----------------------------------------------------------------------------------

int igCapabilityManager::getCapability(int query)
{
    int* answer = nullptr;
    GLenum name = 0;
    switch (query) {
        case kMaxTextureSize:
            answer = &m_maxTextureSize;
            name = GL_MAX_TEXTURE_SIZE;
            break;
        case kMaxClipPlanes:
            answer = &m_maxClipPlanes;
            name = GL_MAX_CLIP_PLANES;
            break;
        default: return 0;
    }
    // Queried from GL once and cached; reset sets -1 so that the next call asks GL again, which
    // needs a current context.
    if (*answer < 0) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        *answer = value;
    }
    return *answer;
}

void igCapabilityManager::reset()
{
    m_maxTextureSize = -1;
    m_maxClipPlanes = -1;
}

// Stacks -----------------------------------------------------------------------------------------

igAttr* igAttrStackManager::Stack::effective() const
{
    // An override hides every ordinary push on the same stack, whichever came first.
    if (!overrides.empty())
        return overrides.back();
    return attrs.empty() ? nullptr : attrs.back();
}

igAttrStackManager::~igAttrStackManager()
{
    reset();
}

igAttrStackManager::Stack* igAttrStackManager::find(const Core::igMetaObject* type, int subSlot) const
{
    if (!type || !ValidSubSlot(subSlot))
        return nullptr;
    const size_t slot = static_cast<size_t>(SlotOf(type, subSlot));
    // Stacks only grow, so a slot past the end has never been pushed and has no attribute.
    if (slot >= m_stacks.size())
        return nullptr;
    return const_cast<Stack*>(&m_stacks[slot]);
}

igAttrStackManager::Stack& igAttrStackManager::get(const igAttr* attr)
{
    // A sub-slot outside 0 to 7 is clamped for the push, e.g. 9 pushes onto sub-slot 7.
    const int subSlot = std::clamp(attr->getStackSubSlot(), 0, igAttr::kMaxStackSubSlots - 1);
    const int slot = SlotOf(attr->getMeta(), subSlot);
    if (static_cast<size_t>(slot) >= m_stacks.size())
        m_stacks.resize(static_cast<size_t>(slot) + 1);
    Stack& stack = m_stacks[static_cast<size_t>(slot)];
    // A stack that becomes non-empty enters the active list once; popFrom removes it when both of
    // its lists are empty.
    if (stack.attrs.empty() && stack.overrides.empty()) {
        // Kept sorted, so that snapshots come out in slot order without sorting.
        m_activeSlots.insert(std::lower_bound(m_activeSlots.begin(), m_activeSlots.end(), slot), slot);
    }
    return stack;
}

void igAttrStackManager::fastPushAttr(igAttr* attr)
{
    if (!attr)
        return;
    Stack& stack = get(attr);
    // The effective attribute is compared before and after, so a push under an override changes
    // nothing visible and keeps the version, and the cached snapshot stays valid.
    const igAttr* before = stack.effective();
    // The stack holds its own reference until the matching pop or reset.
    Core::igObject::ref(attr);
    stack.attrs.push_back(attr);
    if (stack.effective() != before)
        ++m_version;
}

void igAttrStackManager::fastPushOverride(igAttr* attr)
{
    if (!attr)
        return;
    Stack& stack = get(attr);
    const igAttr* before = stack.effective();
    Core::igObject::ref(attr);
    stack.overrides.push_back(attr);
    if (stack.effective() != before)
        ++m_version;
}

// Pops the attribute from one of the stack's two lists when it is that list's top.
void igAttrStackManager::popFrom(igAttr* attr, bool fromOverrides)
{
    if (!attr)
        return;
    Stack* stack = find(attr->getMeta(), attr->getStackSubSlot());
    if (!stack)
        return;
    std::vector<igAttr*>& list = fromOverrides ? stack->overrides : stack->attrs;
    // Only the top of the chosen list is popped; an attribute that is not on top stays, with its
    // reference, so pushes and pops must nest.
    if (list.empty() || list.back() != attr)
        return;
    const igAttr* before = stack->effective();
    list.pop_back();
    if (stack->effective() != before)
        ++m_version;
    if (stack->attrs.empty() && stack->overrides.empty()) {
        // The slot index is recovered from the stack's position in the vector.
        const int slot = static_cast<int>(stack - m_stacks.data());
        const auto it = std::lower_bound(m_activeSlots.begin(), m_activeSlots.end(), slot);
        if (it != m_activeSlots.end() && *it == slot)
            m_activeSlots.erase(it);
    }
    // Released last, once the stack no longer points at it.
    Core::igObject::release(attr);
}

void igAttrStackManager::fastPopAttr(igAttr* attr)
{
    popFrom(attr, false);
}

void igAttrStackManager::fastPopOverride(igAttr* attr)
{
    popFrom(attr, true);
}

igAttr* igAttrStackManager::getTopAttr(const Core::igMetaObject* type, int subSlot) const
{
    const Stack* stack = find(type, subSlot);
    return stack ? stack->effective() : nullptr;
}

int igAttrStackManager::getDepth(const Core::igMetaObject* type, int subSlot) const
{
    const Stack* stack = find(type, subSlot);
    // Depth counts ordinary pushes only, not overrides.
    return stack ? static_cast<int>(stack->attrs.size()) : 0;
}

igAttr* igAttrStackManager::getAttrAt(const Core::igMetaObject* type, int depth, int subSlot) const
{
    const Stack* stack = find(type, subSlot);
    // Depth 0 is the bottom entry, the first pushed.
    if (!stack || depth < 0 || static_cast<size_t>(depth) >= stack->attrs.size())
        return nullptr;
    return stack->attrs[static_cast<size_t>(depth)];
}

Core::igRef<igStateSet> igAttrStackManager::snapshot()
{
    // While the version has not moved, every caller gets the same cached set.
    if (m_lastSnapshot && m_lastSnapshotVersion == m_version)
        return m_lastSnapshot;
    Core::igRef<igStateSet> state = igStateSet::_instantiate();
    state->m_entries.reserve(m_activeSlots.size());
    // Walking the active slots in sorted order keeps the entries sorted for find and for the
    // applier's merge; attributes that are not drawing state are left out.
    for (int slot : m_activeSlots) {
        const igAttr* attr = m_stacks[static_cast<size_t>(slot)].effective();
        if (!attr || !attr->isDrawState())
            continue;
        Core::igObject::ref(attr);
        state->m_entries.push_back({slot, attr});
    }
    m_lastSnapshot = state;
    m_lastSnapshotVersion = m_version;
    return state;
}

void igAttrStackManager::reset()
{
    // Releases every reference the stacks hold, and the version moves so that the next snapshot is
    // built afresh.
    for (int slot : m_activeSlots) {
        Stack& stack = m_stacks[static_cast<size_t>(slot)];
        for (igAttr* attr : stack.overrides)
            Core::igObject::release(attr);
        for (igAttr* attr : stack.attrs)
            Core::igObject::release(attr);
        stack.overrides.clear();
        stack.attrs.clear();
    }
    m_activeSlots.clear();
    m_lastSnapshot.reset();
    ++m_version;
}

// Applier ----------------------------------------------------------------------------------------

igAttrApplier::igAttrApplier() = default;

igAttrApplier::~igAttrApplier()
{
    Core::igObject::release(m_current);
}

igAttrApplier::Slot& igAttrApplier::slotAt(int slot)
{
    if (static_cast<size_t>(slot) >= m_slots.size())
        m_slots.resize(static_cast<size_t>(slot) + 1);
    return m_slots[static_cast<size_t>(slot)];
}

void igAttrApplier::begin()
{
    igDeletePendingTextureNames();
    // A replay left without end: what it applied is forgotten, not restored.
    for (int slot : m_touched) {
        m_slots[static_cast<size_t>(slot)].applied = nullptr;
        m_slots[static_cast<size_t>(slot)].touched = false;
    }
    m_touched.clear();
    Core::igObject::release(std::exchange(m_current, nullptr));
    m_appliedCount = 0;
    // The caller's matrix mode is saved and the applier works in model-view; end puts the saved
    // mode back.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    m_savedMatrixMode = mode;
    glMatrixMode(GL_MODELVIEW);
}

void igAttrApplier::change(int slot, const igAttr* attr)
{
    Slot& entry = slotAt(slot);
    // The first change of a slot in a replay captures GL's value into a baseline, made once per
    // slot from the attribute's own class and sub-slot and reused in later replays.
    if (!entry.touched) {
        // GL still holds its own value for the slot: keep it for end.
        if (!entry.baseline) {
            entry.baseline = static_cast<igAttr*>(attr->getMeta()->createInstance());
            entry.baseline->setStackSubSlot(attr->getStackSubSlot());
        }
        entry.baseline->captureFromGL();
        entry.touched = true;
        m_touched.push_back(slot);
    }
    attr->apply();
    entry.applied = attr;
    // Counts GL applications, restores included.
    ++m_appliedCount;
}

void igAttrApplier::restore(int slot)
{
    Slot& entry = m_slots[static_cast<size_t>(slot)];
    // A slot never changed in this replay, or already restored, is skipped.
    if (!entry.applied)
        return;
    entry.baseline->apply();
    entry.applied = nullptr;
    ++m_appliedCount;
}

void igAttrApplier::apply(const igStateSet* state)
{
    // Both sets are sorted by slot: one merge finds what appears, changes and goes.
    const int previousCount = m_current ? m_current->getCount() : 0;
    const int nextCount = state ? state->getCount() : 0;
    int i = 0;
    int j = 0;
    while (i < previousCount || j < nextCount) {
        // INT32_MAX marks an exhausted side, so the other side's remaining slots are taken in
        // order.
        const int previousSlot = i < previousCount ? m_current->getSlot(i) : INT32_MAX;
        const int nextSlot = j < nextCount ? state->getSlot(j) : INT32_MAX;
        // A slot only in the previous set has lost its drawing state and GL goes back to its
        // baseline, e.g. previous {3, 8} and next {8, 12}: 3 is restored, 8 compared, 12 changed.
        if (previousSlot < nextSlot) {
            restore(previousSlot);
            ++i;
            continue;
        }
        const igAttr* attr = state->getAttr(j);
        // Compared by identity: an equal but distinct attribute is applied again, while the very
        // object already applied is skipped.
        if (m_slots.size() <= static_cast<size_t>(nextSlot) ||
            m_slots[static_cast<size_t>(nextSlot)].applied != attr)
            change(nextSlot, attr);
        if (previousSlot == nextSlot)
            ++i;
        ++j;
    }
    // The previous set keeps the attributes GL holds alive, so identity compares stay sound.
    Core::igObject::ref(state);
    Core::igObject::release(std::exchange(m_current, state));
}

void igAttrApplier::end()
{
    // Every slot touched since begin goes back to its captured GL value, and its flag is cleared
    // so that the next replay captures afresh.
    for (int slot : m_touched) {
        restore(slot);
        m_slots[static_cast<size_t>(slot)].touched = false;
    }
    m_touched.clear();
    Core::igObject::release(std::exchange(m_current, nullptr));
    // The matrix mode saved at begin is put back last.
    glMatrixMode(static_cast<GLenum>(m_savedMatrixMode));
}

}  // namespace Gap::Attrs
