#pragma once
// The traversal that walks a node tree once per frame, culls what lies outside the view, keeps the
// attribute stacks and the current matrices, and records what is to be drawn into a display list
// that is replayed afterwards (possibly in parts, by several render stages).
//
// Dispatch: each node class may have a handler (registered once per process by the engine and by
// its extension); a node goes to the handler of its own class or of the nearest base class that
// has one. Handlers return 0 to go on; anything else stops the walk and is returned by apply.
//
// Matrices use the row-vector convention (Math.h). The model-view matrix in force is the top of
// the igModelViewMatrixAttr stack, or the view matrix at the root; transforms push a pooled
// model-view attribute holding their matrix times the one above.
//
// The recorded list: entries made by the sorter, in this order: the geometry drawn in traversal
// order, the sorted transparent batch, the late batch (back edges), and an end marker. So a list
// holds at least three entries, and the last three are always those three.

#include <cstdint>
#include <vector>

#include "scenegraph/engine/AttrStack.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"
#include "scenegraph/engine/Nodes.h"

namespace Gap::Gfx {
class igVisualContext;
}

namespace Gap::Sg {

class igTraversal;
class igDisplayList;

// One piece of geometry to draw with a state.
struct igDrawItem {
    igGeometry* geometry;            // one reference, held by the list entry
    const Attrs::igStateSet* state;  // one reference, held by the list entry
    float depth;                     // eye-space distance of the bound's centre, for sorting
};

// One recorded entry: a batch of draw items, or the end marker (no items).
class igDisplayListEntry : public Core::igObject {
    IG_DECLARE_META(igDisplayListEntry)
public:
    ~igDisplayListEntry() override;
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    const igDrawItem& getItem(int index) const { return m_items[static_cast<size_t>(index)]; }
    // Draws the items into the visual context's GL context, each under its state, through the
    // applier; GL's state is as before afterwards. An entry made "once per recording" draws on
    // its first replay only.
    void apply(Gfx::igVisualContext* context, Attrs::igAttrApplier& applier);
    void clear();

private:
    friend class igSorter;
    friend class igDisplayList;
    void add(igGeometry* geometry, const Attrs::igStateSet* state, float depth);
    std::vector<igDrawItem> m_items;
    bool m_oncePerRecording = false;
    bool m_drawn = false;
};

class igDisplayList : public Core::igObject {
    IG_DECLARE_META(igDisplayList)
public:
    int getCount() const { return static_cast<int>(m_entries.size()); }
    igDisplayListEntry* get(int index) const { return m_entries[static_cast<size_t>(index)].get(); }
    // Replays one entry.
    void apply(int index, Gfx::igVisualContext* context) { get(index)->apply(context, m_applier); }

private:
    friend class igSorter;
    std::vector<Core::igRef<igDisplayListEntry>> m_entries;
    // Kept with the list, so its slots and the GL values it captured are reused every frame.
    Attrs::igAttrApplier m_applier;
};

// Files the traversal's geometry into the display list's batches.
class igSorter : public Core::igObject {
    IG_DECLARE_META(igSorter)
public:
    // Mode bits. 1: geometry is drawn in traversal order (the default). 4: blended geometry
    // (blending on in its state) goes to the transparent batch, drawn after the rest far to near.
    // 16: geometry recorded while late geometry is marked goes to the late batch, drawn after the
    // transparent one, once per recording.
    static constexpr int kInOrder = 1;
    static constexpr int kSortTransparent = 4;
    static constexpr int kLateBatch = 16;

    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    void addMode(int bits) { m_mode |= bits; }
    void clearMode(int bits) { m_mode &= ~bits; }

    // A new recording into the list: its entries are replaced by empty batches.
    void begin(igDisplayList* list);
    void add(igGeometry* geometry, const Attrs::igStateSet* state, float depth);
    // Sorts the transparent batch.
    void end();

protected:
    igSorter() = default;
    // Marks what is recorded until it is cleared as late geometry (used by derived sorters).
    void setLateGeometry(bool late) { m_late = late; }

private:
    int m_mode = kInOrder;
    bool m_late = false;
    igDisplayList* m_list = nullptr;
    igDisplayListEntry* m_inOrder = nullptr;
    igDisplayListEntry* m_transparent = nullptr;
    igDisplayListEntry* m_lateEntries = nullptr;
};

// Handler of one node class.
using igTraversalHandler = int (*)(igTraversal* traversal, igNode* node);

class igTraversal : public Core::igObject {
    IG_DECLARE_ABSTRACT_META(igTraversal)
public:
    ~igTraversal() override;

    // Registers the handler of a class for every traversal (once per process; a later call
    // replaces it).
    static void setHandler(const Core::igMetaObject* type, igTraversalHandler handler);
    // The node by its handler; 0 for null or a class without one.
    int dispatch(igNode* node);

    Attrs::igAttrStackManager* getAttrStackManager() { return m_stacks.get(); }

    // Slots for the extension's per-traversal objects and values (its shader library, its pixel
    // size scale); the engine only keeps them.
    static constexpr int kExtensionSlots = 4;
    Core::igObject* getExtension(int slot) const;
    void setExtension(int slot, Core::igObject* object);
    float getExtensionValue(int slot) const;
    void setExtensionValue(int slot, float value);

protected:
    igTraversal();

private:
    Core::igRef<Attrs::igAttrStackManager> m_stacks;
    Core::igRef<Core::igObject> m_extensions[kExtensionSlots];
    float m_extensionValues[kExtensionSlots] = {0, 0, 0, 0};
};

// Walks the group's children in order by their handlers; stops at the first non-zero result.
int igTraverseGroup(igTraversal* traversal, igNode* group);

// Matrices and the measures that follow from them.
class igCommonTraversal : public igTraversal {
    IG_DECLARE_ABSTRACT_META(igCommonTraversal)
public:
    const Math::igMatrix44f& getViewMatrix() const { return m_view; }
    void setViewMatrix(const Math::igMatrix44f& view) { m_view = view; }
    const Math::igMatrix44f& getProjectionMatrix() const;
    void setProjectionMatrix(const Math::igMatrix44f& projection) { m_projection = projection; }
    // Model to eye: the top of the model-view stack, else the view matrix.
    const Math::igMatrix44f& getModelViewMatrix() const;
    // Model to clip: model-view times projection.
    Math::igMatrix44f getCompositeMatrix() const;
    // The viewport in pixels: the top viewport attribute's, else the traversal's.
    void setViewport(int width, int height);
    int getViewportWidth() const;
    int getViewportHeight() const;

    // The size of one pixel in eye units at eye distance 1 (perspective) or anywhere (parallel),
    // and whether the projection is a perspective one (element (3, 3) is 0).
    float getPixelToModelScale() const;
    bool isPerspective() const;
    // The model-space length of that many pixels at a model point, under the current matrices.
    float computeModelSpaceDiameter(const Math::igVec3f& modelPoint, float pixels) const;
    // The same under matrices taken from a traversal before: for work that runs apart from it.
    static float computeModelSpaceDiameter(const Math::igMatrix44f& modelView, float pixelToModelScale,
                                           bool perspective, const Math::igVec3f& modelPoint, float pixels);

protected:
    igCommonTraversal() = default;

private:
    Math::igMatrix44f m_view;
    Math::igMatrix44f m_projection;
    int m_viewportWidth = 1;
    int m_viewportHeight = 1;
};

// The per-frame traversal of a scene: culls nodes whose bound lies outside the view frustum and
// records the rest through its sorter.
class igFrustCullTraversal : public igCommonTraversal {
    IG_DECLARE_META(igFrustCullTraversal)
public:
    ~igFrustCullTraversal() override;

    igSorter* getSorter() const { return m_sorter.get(); }
    void setSorter(igSorter* sorter) { m_sorter = sorter; }
    Gfx::igVisualContext* getVisualContext() const { return m_context.get(); }
    void setVisualContext(Gfx::igVisualContext* context);
    // Nodes with any of the exclude flags are skipped; with include flags, only nodes having one
    // of them are drawn (0 and 0: everything).
    void setNodeFlagFilter(uint32_t include, uint32_t exclude);

    // A new pass: the stacks are emptied and last frame's pooled attributes become free again.
    void reset();
    // Walks the tree from the root, recording into a new display list; the walk's result.
    int apply(igNode* root);
    igDisplayList* getDisplayList() const { return m_list.get(); }

    // True when the node's bound lies wholly outside the view (a node without a box bound never
    // is).
    bool isCulled(const igNode* node) const;
    // Records the geometry with the current drawing state.
    void record(igGeometry* geometry);

    // Attributes that vary per node and frame, made once and reused from frame to frame. Valid
    // until the next reset.
    template <class T>
    T* allocateFromPool()
    {
        return static_cast<T*>(allocate(&T::_Meta));
    }

protected:
    igFrustCullTraversal();

private:
    struct Pool {
        const Core::igMetaObject* type = nullptr;
        std::vector<Attrs::igAttr*> objects;  // one reference each
        size_t used = 0;
    };
    Attrs::igAttr* allocate(const Core::igMetaObject* type);

    Core::igRef<igSorter> m_sorter;
    Core::igRef<Gfx::igVisualContext> m_context;
    Core::igRef<igDisplayList> m_list;
    std::vector<Pool> m_pools;
    uint32_t m_include = 0;
    uint32_t m_exclude = 0;
};

}  // namespace Gap::Sg
