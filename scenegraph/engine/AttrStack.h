#pragma once
// The traversal's attribute stacks, the snapshots of drawing state its recorded display list keeps
// for each piece of geometry, and the applier that brings GL from one snapshot to the next.
//
// One stack per attribute class (per sub-slot for classes such as clip planes whose instances
// stand side by side). Pushing makes an attribute the top of its stack; an override pushed with
// fastPushOverride wins over every later ordinary push of its class until it is popped, which is
// how a selected instance's highlight colour shows over the colours of everything inside it. The
// effective top of each stack is what geometry drawn now is drawn with.
//
// Nothing here touches GL while the traversal pushes and pops: the traversal records snapshots
// (igStateSet), and the applier replays them later, sending GL only what differs from what it
// sent last (compared by identity: attributes are shared, one object per value) and putting every
// state it changed back to what GL held before the replay began.

#include <cstdint>
#include <vector>

#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/Core.h"

namespace Gap::Attrs {

// The effective drawing state at one moment: for every stack whose effective top is drawing
// state, that attribute (one reference each), ordered by stack slot. Immutable once made.
class igStateSet : public Core::igObject {
    IG_DECLARE_META(igStateSet)
public:
    ~igStateSet() override;
    int getCount() const { return static_cast<int>(m_entries.size()); }
    // Stack slot: typeIndex * kMaxStackSubSlots + sub-slot.
    int getSlot(int index) const { return m_entries[static_cast<size_t>(index)].slot; }
    const igAttr* getAttr(int index) const { return m_entries[static_cast<size_t>(index)].attr; }
    // The attribute in force for a slot, null when the state leaves that slot as GL had it.
    const igAttr* find(int slot) const;

private:
    friend class igAttrStackManager;
    struct Entry {
        int slot;
        const igAttr* attr;
    };
    std::vector<Entry> m_entries;
};

// Answers of the GL implementation the shaders ask for, read once per context.
class igCapabilityManager {
public:
    // The queries the renderer makes.
    static constexpr int kMaxTextureSize = 7;
    static constexpr int kMaxClipPlanes = 24;
    // The answer, or 0 for a query it does not know. Asks GL on first use (a context must be
    // current then); the answers are kept.
    int getCapability(int query);
    // Forget the kept answers (a new context).
    void reset();

private:
    int m_maxTextureSize = -1;
    int m_maxClipPlanes = -1;
};

class igAttrStackManager : public Core::igObject {
    IG_DECLARE_META(igAttrStackManager)
public:
    ~igAttrStackManager() override;

    // Both hold a reference while pushed. Pops must match pushes in reverse order per stack; a pop
    // of an attribute that is not its stack's top is ignored.
    void fastPushAttr(igAttr* attr);
    void fastPopAttr(igAttr* attr);
    void fastPushOverride(igAttr* attr);
    void fastPopOverride(igAttr* attr);

    // The effective top of the class's stack (the innermost override, else the top), null when
    // empty. The class is matched exactly, not by derivation.
    igAttr* getTopAttr(const Core::igMetaObject* type, int subSlot = 0) const;
    template <class T>
    T* top(int subSlot = 0) const
    {
        return static_cast<T*>(getTopAttr(&T::_Meta, subSlot));
    }
    // The ordinary pushes of a stack, 0 the bottom (overrides not included): the model-view
    // matrix below the top, the stack of component instances entered.
    int getDepth(const Core::igMetaObject* type, int subSlot = 0) const;
    igAttr* getAttrAt(const Core::igMetaObject* type, int depth, int subSlot = 0) const;

    // Changes whenever an effective top changes; a snapshot taken at an unchanged version is the
    // same object.
    uint32_t getVersion() const { return m_version; }
    // The effective drawing state now (one reference for the caller).
    Core::igRef<igStateSet> snapshot();

    igCapabilityManager* getCapabilityManager() { return &m_capabilities; }
    // Empties every stack (releasing what they hold); the capabilities are kept.
    void reset();

private:
    struct Stack {
        std::vector<igAttr*> attrs;
        std::vector<igAttr*> overrides;
        igAttr* effective() const;
    };
    Stack* find(const Core::igMetaObject* type, int subSlot) const;
    Stack& get(const igAttr* attr);
    void popFrom(igAttr* attr, bool fromOverrides);

    std::vector<Stack> m_stacks;     // by slot
    std::vector<int> m_activeSlots;  // slots with something pushed, for snapshots
    uint32_t m_version = 1;
    Core::igRef<igStateSet> m_lastSnapshot;
    uint32_t m_lastSnapshotVersion = 0;
    igCapabilityManager m_capabilities;
};

// Replays state sets into the current GL context.
class igAttrApplier {
public:
    igAttrApplier();
    ~igAttrApplier();
    igAttrApplier(const igAttrApplier&) = delete;
    igAttrApplier& operator=(const igAttrApplier&) = delete;

    // Starts a replay: nothing applied yet.
    void begin();
    // Brings GL to the state: every slot that differs from what was applied last is applied;
    // a slot the state leaves that a previous one set goes back to GL's value from before begin
    // (captured the first time the slot was changed in this replay).
    void apply(const igStateSet* state);
    // Puts back every slot changed since begin.
    void end();
    // GL state changes actually sent since begin (for tests: redundant changes send nothing).
    int getAppliedCount() const { return m_appliedCount; }

private:
    struct Slot {
        const igAttr* applied = nullptr;  // what GL holds now, null: GL's own value
        Core::igRef<igAttr> baseline;     // GL's value from before begin, once captured
        bool touched = false;             // baseline captured in this replay
    };
    Slot& slotAt(int slot);
    // Applies the attribute, first capturing the slot's baseline when this replay has not yet.
    void change(int slot, const igAttr* attr);
    // Puts the slot's baseline back when something else is applied.
    void restore(int slot);

    std::vector<Slot> m_slots;  // by slot; baselines kept across replays, captured again in each
    std::vector<int> m_touched;
    const igStateSet* m_current = nullptr;  // holds one reference
    int m_appliedCount = 0;
    int m_savedMatrixMode = 0;
};

}  // namespace Gap::Attrs
