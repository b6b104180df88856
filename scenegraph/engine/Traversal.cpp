/*
 * Records a scene walk into display lists and replays them with GL. The frustum-cull traversal
 * sends each node to the handler of its class or nearest base class; handlers cull, push
 * attributes and pooled model-view matrices, and record geometry into the sorter's batches. A
 * display list entry later replays those batches. Two process-wide tables are shared: the handler
 * registry and the queue of GL display lists and buffers whose deletion waits for the next replay.
 * A recording is begin, then add for each geometry, then end; apply does this in that order.
 */
#include "scenegraph/engine/Traversal.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/wgl/GLStateScope.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/VisualContext.h"

namespace Gap::Sg {

using Attrs::igAttr;
using Attrs::igModelViewMatrixAttr;
using Attrs::igProjectionMatrixAttr;
using Attrs::igStateSet;
using Math::igAABox;
using Math::igMatrix44f;
using Math::igVec3f;
using Math::igVec4f;

IG_DEFINE_META(igDisplayListEntry, Core::igObject)
IG_DEFINE_META(igDisplayList, Core::igObject)
IG_DEFINE_META(igSorter, Core::igObject)
IG_DEFINE_ABSTRACT_META(igTraversal, Core::igObject)
IG_DEFINE_ABSTRACT_META(igCommonTraversal, igTraversal)
IG_DEFINE_META(igFrustCullTraversal, igCommonTraversal)

// Display list -------------------------------------------------------------------------------

igDisplayListEntry::~igDisplayListEntry()
{
    // Releasing through clear drops the references that add took for every item.
    clear();
}

// Resets m_drawn too, so an entry drawn once per recording draws again after the next recording
// fills it.
void igDisplayListEntry::clear()
{
    for (const igDrawItem& item : m_items) {
        Core::igObject::release(item.geometry);
        Core::igObject::release(item.state);
    }
    m_items.clear();
    m_drawn = false;
}

void igDisplayListEntry::add(igGeometry* geometry, const igStateSet* state, float depth)
{
    // These references are balanced by the releases in clear, so an item keeps its geometry and
    // state alive until the entry is cleared.
    Core::igObject::ref(geometry);
    Core::igObject::ref(state);
    m_items.push_back({geometry, state, depth});
}

namespace {

// Display lists and buffers of geometry that died while no context may have been current; freed
// at the next replay, lists in the context the scene draws into (one per scene), buffers in their
// own context's. The context of the replay that runs.
struct PendingBuffer {
    GLuint name;
    // Compared against the current replay context; a buffer is deleted only during a replay in
    // this context.
    const void* context;
};

struct PendingNames {
    std::vector<GLuint> lists;
    std::vector<PendingBuffer> buffers;
    // Null outside a replay; the ReplayContext scope in igDisplayListEntry::apply sets it and then
    // restores it.
    const void* replayContext = nullptr;
};

// A function-local static, so there is one queue per process, built on first use.
PendingNames& Pending()
{
    static PendingNames names;
    return names;
}

// Only igGeometryAttr attributes draw; any other attribute kind on the geometry is skipped.
void DrawAttrs(const igGeometry* geometry)
{
    for (int i = 0; i < geometry->getAttrCount(); ++i) {
        if (const auto* attr = Core::igDynamicCast<Attrs::igGeometryAttr>(geometry->getAttr(i)))
            attr->draw();
    }
}

void DrawGeometry(igGeometry* geometry)
{
    // Without the flag, the attributes are issued again on every draw.
    if (!geometry->testFlag(igNode::kDisplayListFlag)) {
        DrawAttrs(geometry);
        return;
    }
    GLuint list = geometry->getDisplayListName();
    // Name 0 means no list yet, so the list is compiled on the first draw only.
    if (list == 0) {
        list = glGenLists(1);
        // glGenLists gives 0 on failure. The geometry is then drawn directly and the name stays 0,
        // so the next draw tries again.
        if (list == 0) {
            DrawAttrs(geometry);
            return;
        }
        // GL_COMPILE records without executing, so the glCallList below also performs this first
        // draw.
        glNewList(list, GL_COMPILE);
        DrawAttrs(geometry);
        glEndList();
        geometry->setDisplayListName(list);
    }
    glCallList(list);
}

}  // namespace

}  // namespace Gap::Sg

namespace Gap::Attrs {

void igSetReplayContext(const void* context)
{
    Sg::Pending().replayContext = context;
}

const void* igGetReplayContext()
{
    return Sg::Pending().replayContext;
}

void igDeferBufferDelete(uint32_t buffer, const void* context)
{
    if (buffer != 0)
        Sg::Pending().buffers.push_back({buffer, context});
}

void igDeleteDeferredBuffers()
{
    auto& pending = Sg::Pending();
    // Only names made in the running replay's context are deleted and removed; the others wait for
    // a replay in their own context.
    std::erase_if(pending.buffers, [&](const Sg::PendingBuffer& buffer) {
        if (buffer.context != pending.replayContext)
            return false;
        glDeleteBuffers(1, &buffer.name);
        return true;
    });
}

void igForgetDeferredBuffers(const void* context)
{
    // Drops the context's pending names without any GL call, so this queue never deletes them.
    std::erase_if(Sg::Pending().buffers, [&](const Sg::PendingBuffer& buffer) { return buffer.context == context; });
}

}  // namespace Gap::Attrs

namespace Gap::Sg {

void igDeferDisplayListDelete(uint32_t list)
{
    // 0 names no GL list and is not queued.
    if (list != 0)
        Pending().lists.push_back(list);
}

void igDisplayListEntry::apply(Gfx::igVisualContext* context, Attrs::igAttrApplier& applier)
{
    // Runs before the once-per-recording check, so pending lists are freed even when this entry
    // draws nothing.
    for (GLuint list : Pending().lists)
        glDeleteLists(list, 1);
    Pending().lists.clear();
    // Buffers made and deleted while this replay runs are its context's.
    struct ReplayContext {
        // The member initializer captures the outer value before the constructor replaces it. The
        // destructor restores it on every return path, including a nested replay.
        const void* before = Attrs::igGetReplayContext();
        explicit ReplayContext(const void* context) { Attrs::igSetReplayContext(context); }
        ~ReplayContext() { Attrs::igSetReplayContext(before); }
    } replaying(context);
    Attrs::igDeleteDeferredBuffers();
    // The late batch draws on its first replay only, until clear resets m_drawn.
    if (m_oncePerRecording && m_drawn)
        return;
    m_drawn = true;
    // The end marker has no items and returns before any GL state is changed.
    if (m_items.empty())
        return;
    // Blending means "over" for every blended attribute, and colours never leak into materials.
    const CGLStateScope state(GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT, 0, GL_CLIENT_VERTEX_ARRAY_BIT);
    // The blend function is part of GL_COLOR_BUFFER_BIT and the colour-material switch is part of
    // GL_LIGHTING_BIT, so the scope above restores both.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_COLOR_MATERIAL);
    // Each item's state is applied just before its geometry draws, between the applier's begin and
    // end.
    applier.begin();
    for (const igDrawItem& item : m_items) {
        applier.apply(item.state);
        DrawGeometry(item.geometry);
    }
    applier.end();
}

// Sorter ---------------------------------------------------------------------------------------

void igSorter::begin(igDisplayList* list)
{
    m_list = list;
    m_late = false;
    if (!list)
        return;
    // Reuse the entries (and their memory) when the list has the usual four.
    auto& entries = list->m_entries;
    // Entries 0 to 2 are the three batches, and entry 3 is the end marker, which stays empty.
    if (entries.size() != 4) {
        entries.clear();
        for (int i = 0; i < 4; ++i)
            entries.push_back(igDisplayListEntry::_instantiate());
    }
    for (auto& entry : entries)
        entry->clear();
    m_inOrder = entries[0].get();
    m_transparent = entries[1].get();
    m_lateEntries = entries[2].get();
    // Set on every begin, because rebuilt entries start without the mark.
    m_lateEntries->m_oncePerRecording = true;
}

void igSorter::add(igGeometry* geometry, const igStateSet* state, float depth)
{
    if (!m_list || !geometry)
        return;
    // Needs both the mode bit and the derived sorter's mark; with either missing, late geometry
    // falls through to the other batches.
    if (m_late && (m_mode & kLateBatch)) {
        m_lateEntries->add(geometry, state, depth);
        return;
    }
    if (m_mode & kSortTransparent) {
        const auto* blend =
            state ? state->find(Attrs::igBlendStateAttr::_Meta.getTypeIndex() * igAttr::kMaxStackSubSlots)
                  : nullptr;
        // A blend attribute that is present but disabled leaves the geometry in the in-order
        // batch.
        if (blend && static_cast<const Attrs::igBlendStateAttr*>(blend)->getEnabled()) {
            m_transparent->add(geometry, state, depth);
            return;
        }
    }
    m_inOrder->add(geometry, state, depth);
}

void igSorter::end()
{
    // Null when no list has been given to begin yet.
    if (!m_transparent)
        return;
    // Far to near; equal depths keep their order.
    std::stable_sort(m_transparent->m_items.begin(), m_transparent->m_items.end(),
                     [](const igDrawItem& a, const igDrawItem& b) { return a.depth > b.depth; });
}

// Traversal ------------------------------------------------------------------------------------

namespace {

// One slot per type index, shared by every traversal; a null slot means no handler.
std::vector<igTraversalHandler>& Handlers()
{
    static std::vector<igTraversalHandler> handlers;
    return handlers;
}

// Climbs from the node's class to its bases. A class derived from igTransform without its own
// handler therefore gets TraverseTransform, and without any match the result is null.
igTraversalHandler FindHandler(const Core::igMetaObject* meta)
{
    const std::vector<igTraversalHandler>& handlers = Handlers();
    for (const Core::igMetaObject* m = meta; m; m = m->getParent()) {
        const auto index = static_cast<size_t>(m->getTypeIndex());
        // The vector only grows to the largest registered index, so higher type indices are
        // checked before reading.
        if (index < handlers.size() && handlers[index])
            return handlers[index];
    }
    return nullptr;
}

}  // namespace

igTraversal::igTraversal() : m_stacks(Attrs::igAttrStackManager::_instantiate()) {}

igTraversal::~igTraversal() = default;

void igTraversal::setHandler(const Core::igMetaObject* type, igTraversalHandler handler)
{
    const auto index = static_cast<size_t>(type->getTypeIndex());
    // New slots are filled with null, meaning no handler.
    if (Handlers().size() <= index)
        Handlers().resize(index + 1, nullptr);
    Handlers()[index] = handler;
}

int igTraversal::dispatch(igNode* node)
{
    if (!node)
        return 0;
    igTraversalHandler handler = FindHandler(node->getMeta());
    // A node without a handler yields 0, so the walk goes on past it.
    return handler ? handler(this, node) : 0;
}

Core::igObject* igTraversal::getExtension(int slot) const
{
    // Slots outside 0 to kExtensionSlots-1 read as null or 0, and writes to them are ignored.
    return slot >= 0 && slot < kExtensionSlots ? m_extensions[slot].get() : nullptr;
}

void igTraversal::setExtension(int slot, Core::igObject* object)
{
    if (slot >= 0 && slot < kExtensionSlots)
        m_extensions[slot] = object;
}

float igTraversal::getExtensionValue(int slot) const
{
    return slot >= 0 && slot < kExtensionSlots ? m_extensionValues[slot] : 0.0f;
}

void igTraversal::setExtensionValue(int slot, float value)
{
    if (slot >= 0 && slot < kExtensionSlots)
        m_extensionValues[slot] = value;
}

int igTraverseGroup(igTraversal* traversal, igNode* node)
{
    auto* group = Core::igDynamicCast<igGroup>(node);
    if (!traversal || !group)
        return 0;
    for (int i = 0; i < group->getChildCount(); ++i) {
        // The first non-zero result stops the loop and is passed up, ending the whole walk.
        if (int result = traversal->dispatch(group->getChild(i)))
            return result;
    }
    return 0;
}

// Common traversal -------------------------------------------------------------------------------

const igMatrix44f& igCommonTraversal::getProjectionMatrix() const
{
    // const_cast because getAttrStackManager is non-const; only the stack's top is read.
    auto* stacks = const_cast<igCommonTraversal*>(this)->getAttrStackManager();
    // A projection attribute on the stack takes precedence over the matrix set on the traversal.
    if (const auto* top = stacks->top<igProjectionMatrixAttr>())
        return top->getMatrix();
    return m_projection;
}

const igMatrix44f& igCommonTraversal::getModelViewMatrix() const
{
    auto* stacks = const_cast<igCommonTraversal*>(this)->getAttrStackManager();
    if (const auto* top = stacks->top<igModelViewMatrixAttr>())
        return top->getMatrix();
    return m_view;
}

igMatrix44f igCommonTraversal::getCompositeMatrix() const
{
    // Row vectors: p * MV * P, so the model-view applies first.
    return getModelViewMatrix() * getProjectionMatrix();
}

void igCommonTraversal::setViewport(int width, int height)
{
    // Clamped to at least 1, so getPixelToModelScale never divides by zero.
    m_viewportWidth = std::max(width, 1);
    m_viewportHeight = std::max(height, 1);
}

int igCommonTraversal::getViewportWidth() const
{
    auto* stacks = const_cast<igCommonTraversal*>(this)->getAttrStackManager();
    if (const auto* top = stacks->top<Attrs::igViewportAttr>())
        return std::max(top->getWidth(), 1);
    return m_viewportWidth;
}

int igCommonTraversal::getViewportHeight() const
{
    auto* stacks = const_cast<igCommonTraversal*>(this)->getAttrStackManager();
    if (const auto* top = stacks->top<Attrs::igViewportAttr>())
        return std::max(top->getHeight(), 1);
    return m_viewportHeight;
}

bool igCommonTraversal::isPerspective() const
{
    // Perspective projections have 0 at (3, 3); parallel ones have 1.
    return Math::igAlmostEqualf(getProjectionMatrix()(3, 3), 0.0f);
}

float igCommonTraversal::getPixelToModelScale() const
{
    // Element (0, 0) is 2 / width of the view volume (at eye distance 1 in perspective).
    const float p00 = getProjectionMatrix()(0, 0);
    // A degenerate projection gives scale 0 instead of a division by zero.
    if (p00 == 0.0f)
        return 0.0f;
    // Example: a parallel view volume 10 units wide gives p00 = 0.2, and at 500 pixels this
    // returns 2 / (0.2 * 500) = 0.02 units per pixel.
    return 2.0f / (std::fabs(p00) * static_cast<float>(getViewportWidth()));
}

float igCommonTraversal::computeModelSpaceDiameter(const igVec3f& modelPoint, float pixels) const
{
    return computeModelSpaceDiameter(getModelViewMatrix(), getPixelToModelScale(), isPerspective(),
                                     modelPoint, pixels);
}

float igCommonTraversal::computeModelSpaceDiameter(const igMatrix44f& modelView, float pixelToModelScale,
                                                   bool perspective, const igVec3f& modelPoint, float pixels)
{
    float eyeLength = pixels * pixelToModelScale;
    // Pixel size grows with eye distance; eye z is negative in front, hence fabs. Example: scale
    // 0.002 and 10 pixels at z = -50 give 0.02 * 50 = 1.
    if (perspective)
        eyeLength *= std::fabs(modelPoint.transformPoint(modelView)[2]);
    // Eye lengths to model lengths: the model-view's scale, taken from its x axis.
    const float scale = igVec3f(modelView(0, 0), modelView(0, 1), modelView(0, 2)).length();
    // The scale is treated as uniform: a model-view scaled by 2 turns an eye length of 1 into 0.5.
    // A zero scale returns the eye length unchanged.
    return scale > 0.0f ? eyeLength / scale : eyeLength;
}

// Frustum-culling traversal ---------------------------------------------------------------------

namespace {

int CullGroup(igTraversal* traversal, igNode* node)
{
    auto* t = static_cast<igFrustCullTraversal*>(traversal);
    // A culled group skips its whole subtree but returns 0, so its siblings are still visited.
    if (t->isCulled(node))
        return 0;
    return igTraverseGroup(traversal, node);
}

int TraverseAttrSet(igTraversal* traversal, igNode* node)
{
    auto* t = static_cast<igFrustCullTraversal*>(traversal);
    if (t->isCulled(node))
        return 0;
    auto* set = static_cast<igAttrSet*>(node);
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    const int count = set->getAttrCount();
    // Pushed in order and popped in reverse, so the stacks are as before even when a child stopped
    // the walk; the result is returned after the pops.
    for (int i = 0; i < count; ++i)
        stacks->fastPushAttr(set->getAttr(i));
    const int result = igTraverseGroup(traversal, node);
    for (int i = count - 1; i >= 0; --i)
        stacks->fastPopAttr(set->getAttr(i));
    return result;
}

int TraverseTransform(igTraversal* traversal, igNode* node)
{
    auto* t = static_cast<igFrustCullTraversal*>(traversal);
    if (t->isCulled(node))
        return 0;
    // Pooled, so the attribute is only valid until reset.
    auto* modelView = t->allocateFromPool<igModelViewMatrixAttr>();
    // Row vectors: the node's matrix applies before the model-view above it.
    modelView->setMatrix(static_cast<igTransform*>(node)->getMatrix() * t->getModelViewMatrix());
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    stacks->fastPushAttr(modelView);
    const int result = igTraverseGroup(traversal, node);
    stacks->fastPopAttr(modelView);
    return result;
}

int RecordGeometry(igTraversal* traversal, igNode* node)
{
    auto* t = static_cast<igFrustCullTraversal*>(traversal);
    // Always returns 0, so recording never stops the walk.
    if (!t->isCulled(node))
        t->record(static_cast<igGeometry*>(node));
    return 0;
}

void RegisterEngineHandlers()
{
    // Runs only on the first construction, so a handler the extension registers later is not
    // overwritten.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    igTraversal::setHandler(&igGroup::_Meta, CullGroup);
    igTraversal::setHandler(&igAttrSet::_Meta, TraverseAttrSet);
    igTraversal::setHandler(&igTransform::_Meta, TraverseTransform);
    igTraversal::setHandler(&igGeometry::_Meta, RecordGeometry);
}

}  // namespace

igFrustCullTraversal::igFrustCullTraversal() : m_list(igDisplayList::_instantiate())
{
    RegisterEngineHandlers();
    m_sorter = igSorter::_instantiate();
}

igFrustCullTraversal::~igFrustCullTraversal()
{
    // The stacks are emptied before the pooled attributes lose their references.
    getAttrStackManager()->reset();
    for (Pool& pool : m_pools) {
        for (igAttr* attr : pool.objects)
            Core::igObject::release(attr);
    }
}

void igFrustCullTraversal::setVisualContext(Gfx::igVisualContext* context)
{
    m_context = context;
}

void igFrustCullTraversal::setNodeFlagFilter(uint32_t include, uint32_t exclude)
{
    m_include = include;
    m_exclude = exclude;
}

void igFrustCullTraversal::reset()
{
    getAttrStackManager()->reset();
    // The objects are kept for reuse; allocate skips any still held elsewhere.
    for (Pool& pool : m_pools)
        pool.used = 0;
}

Attrs::igAttr* igFrustCullTraversal::allocate(const Core::igMetaObject* type)
{
    Pool* pool = nullptr;
    for (Pool& p : m_pools) {
        if (p.type == type)
            pool = &p;
    }
    if (!pool) {
        // Only reached when no pool has this type, so there is one pool per type.
        m_pools.push_back({type, {}, 0});
        pool = &m_pools.back();
    }
    // An object still held elsewhere (a display list not yet replaced) is not handed out again.
    while (pool->used < pool->objects.size() && pool->objects[pool->used]->getRefCount() > 1)
        ++pool->used;
    if (pool->used < pool->objects.size())
        return pool->objects[pool->used++];
    // The new object takes the pool's single reference, and used covers everything, since every
    // earlier object is in use or held.
    auto* made = static_cast<igAttr*>(type->createInstance());
    Core::igObject::ref(made);
    pool->objects.push_back(made);
    pool->used = pool->objects.size();
    return made;
}

bool igFrustCullTraversal::isCulled(const igNode* node) const
{
    if (!node)
        return true;
    // Any exclude bit culls; with include bits, at least one must be set. Example: include 4 and
    // flags 64 culls the node, and for a group its whole subtree.
    if ((m_exclude && (node->getFlags() & m_exclude)) || (m_include && !(node->getFlags() & m_include)))
        return true;
    const igAABox* box = node->getBound();
    // No bound yet, or unbounded: always drawn.
    if (!box)
        return false;
    // An empty box draws nothing.
    if (box->isEmpty())
        return true;
    // Outside when all eight corners lie beyond one clip plane.
    const igMatrix44f composite = getCompositeMatrix();
    int outside[6] = {0, 0, 0, 0, 0, 0};
    // Bits of i pick min or max per axis: i = 5 takes max x, min y and max z.
    for (int i = 0; i < 8; ++i) {
        const igVec4f corner(i & 1 ? box->getMax()[0] : box->getMin()[0],
                             i & 2 ? box->getMax()[1] : box->getMin()[1],
                             i & 4 ? box->getMax()[2] : box->getMin()[2], 1.0f);
        const igVec4f c = corner.transform(composite);
        // A point is inside when -w <= x, y, z <= w. A box is culled only when all eight corners
        // fail the same plane, so a box crossing the frustum's corner may still be drawn.
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    return std::find(std::begin(outside), std::end(outside), 8) != std::end(outside);
}

void igFrustCullTraversal::record(igGeometry* geometry)
{
    if (!geometry || !m_sorter)
        return;
    float depth = 0.0f;
    if (const igAABox* box = geometry->getBound(); box && !box->isEmpty())
        depth = -box->getCenter().transformPoint(getModelViewMatrix())[2];
    // The current stack state is captured for this item, and the sorter's entry takes its own
    // reference to it.
    Core::igRef<igStateSet> state = getAttrStackManager()->snapshot();
    m_sorter->add(geometry, state.get(), depth);
}

int igFrustCullTraversal::apply(igNode* root)
{
    // begin comes before the walk and end after it, so the transparent batch is sorted even when a
    // handler stops the walk early.
    if (m_sorter)
        m_sorter->begin(m_list.get());
    const int result = dispatch(root);
    if (m_sorter)
        m_sorter->end();
    return result;
}

}  // namespace Gap::Sg
