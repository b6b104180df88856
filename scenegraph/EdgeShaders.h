#pragma once
// The shaders of edge groups (slot 3). The simple one draws each group's prebuilt lines in one
// colour, stipple and width. The back-edge one draws the edges hidden behind faces as translucent
// lines. The fancy one rebuilds a group's lines every frame for the edge effects that depend on
// the view: profiles drawn wider, extensions past corners, depth cue, jitter, endpoint strokes and
// colour by axis.
//
// Lines rebuilt per frame are gathered by style into batches, and each style is one geometry per
// group and frame. The batches, the geometry nodes and their vertex arrays are kept from frame to
// frame and refilled: once the first frames have sized them, an orbit allocates nothing. A large
// group's edges are gathered in runs on several threads and joined in order, into the lines one
// pass over them gives; with jitter, whose random numbers follow the edges' order, in one.

#include <compare>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Math.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/ExtNodes.h"

class CEdge;
class CRenderingOptions;
class CZephyronModel;

namespace zephyron::graphics {

// How one batch of lines is drawn; batches are drawn in this order: colour, stipple, width.
struct EdgeStyleKey {
    // A colour slot of the attribute factory; -1 for the material colour of the edge group.
    int32_t color = -1;
    // -1 for none, else line stipple 0 or 1.
    int32_t stipple = -1;
    // Nominal, in pixels.
    int32_t width = 1;

    auto operator<=>(const EdgeStyleKey&) const = default;
};

// Line segments by style, every two points one segment, written straight into the vertex arrays of
// geometry nodes that the frame records. The recorded display list draws a node's vertices when it
// is replayed, after the traversal, so a node holds one group's batch until the next frame begins;
// then every node is filled again, in the memory it had. Once the first frames have sized the
// nodes, an orbit allocates nothing. Whole edges of a group that has its lines go into nodes of
// their own as runs of those lines, two numbers for each stretch of consecutive edges of the style
// (most of a large group's edges share one), or as indices into them once a style's edges
// alternate with others', a third of the room of their copied points: a definition placed many
// times has its edges drawn once per placement and frame.
class EdgeBatches {
public:
    struct Batch {
        // Null while the batch holds nothing for the group.
        Gap::zephyron::GeometryShader* node = nullptr;
        Gap::Attrs::igGeometryAttr* lines = nullptr;
        // The node's own colour, for passes that change a colour's alpha.
        Gap::Attrs::igColorAttr* color = nullptr;
        float* data = nullptr;
        int points = 0;
        int capacity = 0;
        // The whole edges, over the group's lines; null while there are none.
        Gap::zephyron::GeometryShader* edgeNode = nullptr;
        Gap::Attrs::igGeometryAttr* edgeLines = nullptr;
        Gap::Gfx::igIndexArray* edgeIndices = nullptr;
        int edgePoints = 0;
        // The whole edges are runs of the group's lines; false once they went over to indices.
        bool edgeRuns = false;
    };
    using Batches = std::map<EdgeStyleKey, Batch>;

    // What a run of a group's edges adds, gathered apart from the batches: runs of a large group
    // are gathered side by side, each into a part of its own, and joining the parts in order gives
    // the batches the same lines as adding every edge here one after the other.
    class Part {
    public:
        // Empty, its room kept. byIndex: whether whole edges go by their place in the list (the
        // batches are given the group's lines), else they are copied.
        void Clear(bool byIndex);
        void AddSegment(const EdgeStyleKey& key, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b);
        void AddEdge(const EdgeStyleKey& key, int edge, const Gap::Math::igVec3f& a,
                     const Gap::Math::igVec3f& b);

    private:
        friend class EdgeBatches;
        struct Style {
            EdgeStyleKey key;
            // Three floats a point, two points a segment.
            std::vector<float> points;
            // Whole edges: the first edge and how many follow it, two numbers a stretch.
            std::vector<int> runs;
        };
        // A style's first segment or first whole edge, in the order they came: the batches take
        // their nodes in that order, as one pass gives them.
        struct First {
            uint32_t style = 0;
            bool edges = false;
        };
        Style& StyleOf(const EdgeStyleKey& key);

        // The first m_styleCount are this run's; the rest wait with their room.
        std::vector<Style> m_styles;
        size_t m_styleCount = 0;
        std::vector<First> m_firsts;
        Style* m_last = nullptr;
        bool m_byIndex = false;
    };

    // Every node may be filled again.
    void NextFrame();
    // Before each group: its batches start empty, in nodes not yet recorded this frame. A node
    // grows by doubling with the points its batches take, up to expectedPoints (one segment per
    // edge of the group) unless more come. groupLines: the group's lines, two points an edge in
    // the order of its list, which whole edges are taken from; null when it has none.
    void Clear(int expectedPoints = 0, Gap::Attrs::igGeometryAttr* groupLines = nullptr);
    void AddSegment(const EdgeStyleKey& key, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b);
    // The group's edge of that place in its list, from a to b as its lines hold it: by its index
    // into the lines, or copied when Clear was given none.
    void AddEdge(const EdgeStyleKey& key, int edge, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b);
    // What the part gathered, after what the batches hold. The part is given whole edges by index
    // only when Clear was given the group's lines.
    void Join(const Part& part);
    // In key order, empty ones among them.
    const Batches& GetBatches() const { return m_batches; }
    // Points in the key's batch.
    int GetPointCount(const EdgeStyleKey& key) const;
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }

private:
    struct Node {
        Gap::Core::igRef<Gap::zephyron::GeometryShader> node;
        Gap::Core::igRef<Gap::Attrs::igGeometryAttr> lines;
        Gap::Core::igRef<Gap::Attrs::igColorAttr> color;
    };
    struct EdgeNode {
        Gap::Core::igRef<Gap::zephyron::GeometryShader> node;
        Gap::Core::igRef<Gap::Attrs::igGeometryAttr> lines;
        Gap::Core::igRef<Gap::Gfx::igIndexArray> indices;
    };
    // Room for that many more points, in a node of the frame's when the batch has none; false
    // past the most a node holds.
    bool Reserve(Batch& batch, int points = 2);
    bool ReserveEdge(Batch& batch);
    // The group's edges from first on, count of them, after the batch's whole edges.
    void AddEdges(Batch& batch, int first, int count);
    // Index room for that many points; false past the most a node holds.
    bool GrowEdgeIndices(Batch& batch, int points);
    // The batch's runs as indices, which take its next edges.
    void IndexRuns(Batch& batch);
    Batch& BatchOf(const EdgeStyleKey& key);

    Batches m_batches;
    int m_expectedPoints = 0;
    std::vector<Node> m_nodes;
    size_t m_used = 0;
    Gap::Attrs::igGeometryAttr* m_groupLines = nullptr;
    std::vector<EdgeNode> m_edgeNodes;
    size_t m_edgesUsed = 0;
    // Consecutive edges mostly share a style: the batch added to last, found without a lookup.
    EdgeStyleKey m_lastKey;
    Batch* m_last = nullptr;
    // Where a node's points wait while its array grows.
    std::vector<float> m_moving;
};

// What the per-frame edge shaders read of the view, taken from the traversal once per group.
struct EdgeView {
    // False without a model or display settings, for a traversal without matrices, or when the
    // model-view matrix cannot be inverted; the group is then not drawn.
    bool Build(Gap::Sg::igTraversal* traversal, const ShaderContext& context);

    // The model-space length of n pixels (times the pixel-size scale) at a model point. Like the
    // rest, read from what Build took: safe on any thread while the view stays as it is.
    float Pixels(float n, const Gap::Math::igVec3f& point) const;
    // In window coordinates: x and y in pixels, z from 0 (near) to 1 (far).
    Gap::Math::igVec3f Screen(const Gap::Math::igVec3f& point) const;
    // The point's distance from the eye, from 0 at the near plane to 1 at the far one.
    float Depth(const Gap::Math::igVec3f& point) const;
    // What a profile is seen along at a model point: towards the eye in perspective, else the
    // view direction.
    Gap::Math::igVec3f SightAt(const Gap::Math::igVec3f& point) const;
    // 11, 12 or 13 when the model direction lies along the model's x, y or z axis, else 3.
    int AxisColorSlot(const Gap::Math::igVec3f& direction) const;

    Gap::Sg::igCommonTraversal* traversal = nullptr;
    CZephyronModel* model = nullptr;
    const CRenderingOptions* settings = nullptr;
    Gap::Math::igMatrix44f modelView;
    Gap::Math::igMatrix44f inverseModelView;
    Gap::Math::igMatrix44f projection;
    Gap::Math::igMatrix44f composite;
    Gap::Math::igMatrix44f modelToWorld;
    int viewportWidth = 1;
    int viewportHeight = 1;
    float pixelSizeScale = 1.0f;
    float pixelToModelScale = 1.0f;
    bool perspective = false;
    // In model space: the eye (perspective) and the view direction (parallel).
    Gap::Math::igVec3f eye;
    Gap::Math::igVec3f viewDirection;
    // The model's drawing axes, in world space.
    Gap::Math::igVec3f axes[3];
};

// What the profile test reads of one edge's faces. Walking an edge's uses to its faces every
// frame is most of what profiles cost, so this is gathered once per edge list.
struct EdgeFacing {
    enum Kind : uint8_t {
        kOpen,      // fewer than two faces: always a profile
        kTwoFaces,  // the common case, answered from the two normals
        kOther,     // more faces: the edge walks them itself
    };
    // Each face's normal, negated where the edge runs against the face's loop: the edge is seen
    // between two faces when the line of sight meets these two from opposite sides. Kept for
    // every edge of the model, so in 16 bits a component (steps of 1/32767, far finer than the
    // test's tolerance) rather than in floats: half the room.
    int16_t normals[2][3] = {};
    Kind kind = kOpen;

    void SetNormal(int face, const Gap::Math::igVec3f& normal);
    Gap::Math::igVec3f GetNormal(int face) const;

    static EdgeFacing Of(const CEdge* edge);
    // CEdge::IsSilhouetteFor, from the normals gathered.
    bool IsProfileFor(const CEdge* edge, const Gap::Math::igVec3f& sight) const;
};

class EdgeShaderSimple : public SceneShader<Gap::zephyron::EdgeShader> {
public:
    using SceneShader::SceneShader;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;
    // The colour of the group's lines: the selected colour, the material's (by layer or by the
    // group's own), or the edge colour.
    virtual void AddColor(const Gap::zephyron::EdgeProperty& key, Gap::Sg::igTraversal* traversal,
                          Gap::Attrs::igAttrList* list);
    // Dashed when hidden, dotted when soft.
    virtual void AddStipple(const Gap::zephyron::EdgeProperty& key, Gap::Sg::igTraversal* traversal,
                            Gap::Attrs::igAttrList* list);

protected:
    bool IsDrawn(const Gap::zephyron::EdgeProperty& key, Gap::Attrs::igAttrStackManager* stacks) const;
};

// Edges behind the faces, each in its colour at a quarter alpha; the pass's root shader turns the
// depth test off and the dashes and blending on.
class EdgeShaderBackEdges : public EdgeShaderSimple {
public:
    using EdgeShaderSimple::EdgeShaderSimple;
    void PrepareShadersForTraversal() override { m_batches.NextFrame(); }
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

private:
    EdgeBatches m_batches;
};

class EdgeShaderFancy : public SceneShader<Gap::zephyron::EdgeShader> {
public:
    using SceneShader::SceneShader;
    // Also forgets what it gathered of edge lists that no group holds any more.
    void PrepareShadersForTraversal() override;
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

private:
    // The display settings of the frame, read once per group.
    struct Effects {
        bool edgesShown = false;
        bool profilesShown = false;
        bool hiddenShown = false;
        bool hideSoftEdges = true;
        bool strokes = false;
        int profileWidth = 1;
        int extensionLength = 0;  // 0 when extensions are off
        int depthCueWidth = 0;    // below 2 when depth cue is off
        int endpointLength = 0;   // at most 1 when endpoint strokes are off
        bool jitter = false;
        int colorMode = 0;
    };
    // An edge drawn with its effects: its style, where it runs (after extensions) and how long.
    struct FullEdge {
        const CEdge* edge = nullptr;
        EdgeStyleKey key;
        Gap::Math::igVec3f start;
        Gap::Math::igVec3f end;
        Gap::Math::igVec3f middle;
        Gap::Math::igVec3f direction;  // unit, start to end
        float length = 0.0f;
    };

    // What a frame reads of one edge of a list, gathered once: its faces. Reading them through
    // the edge's uses costs more than all the rest of an edge. Where the edge runs is read from
    // the group's lines, which the builder made with the list.
    struct CachedEdge {
        EdgeFacing facing;
        bool drawn = false;  // false without both vertices
    };
    // A list's edges in list order. The edges, their vertices and faces only change as the model
    // builder makes a new list, which the cache, holding the old one, tells apart.
    struct ListCache {
        Gap::Core::igRef<Gap::zephyron::EdgeList> edges;
        std::vector<CachedEdge> cached;
    };

    bool IsDrawn(const Gap::zephyron::EdgeProperty& key, Gap::Attrs::igAttrStackManager* stacks) const;
    void ReadEffects();
    const std::vector<CachedEdge>& CacheOf(Gap::zephyron::EdgeList* edges);
    // Edges [begin, end) of the group's list into the part. lines: whether the group has its lines.
    void AddEdges(const Gap::zephyron::EdgeList& edges, const std::vector<CachedEdge>& cached, bool lines,
                  size_t begin, size_t end, EdgeBatches::Part& out) const;
    // index: the edge's place in its group's list, -1 when the group has no lines; start and end:
    // where the edge runs, as the group's lines hold it; profile: whether the edge is a profile
    // from the eye, when profiles are shown.
    void AddEdge(const CEdge* edge, int index, bool profile, const Gap::Math::igVec3f& start,
                 const Gap::Math::igVec3f& end, EdgeBatches::Part& out) const;
    // For each edge of the list, whether it is a drawn profile from the eye, into m_profiles.
    void FindProfiles(const Gap::zephyron::EdgeList& edges, const std::vector<CachedEdge>& cached);
    // Profile, extension, depth cue, the (jittered) line and its endpoint strokes.
    void AddFullEdge(const CEdge* edge, int index, int colorSlot, const Gap::Math::igVec3f& start,
                     const Gap::Math::igVec3f& end, bool profile, EdgeBatches::Part& out) const;
    int ColorSlot(const CEdge* edge, const Gap::Math::igVec3f& start, const Gap::Math::igVec3f& end) const;
    void Extend(FullEdge& line) const;
    // Jittered copies of the segment, or the segment itself or nothing when it is too short to
    // jitter. It draws from the process's one sequence of random numbers: a group with jitter is
    // filled on the caller's thread alone.
    void AddJittered(const EdgeStyleKey& key, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b,
                     EdgeBatches::Part& out) const;
    void AddEndpointStrokes(FullEdge& line, EdgeBatches::Part& out) const;

    Effects m_effects;
    // One flag per edge of the group being drawn; kept from group to group for its room.
    std::vector<uint8_t> m_profiles;
    std::unordered_map<const Gap::zephyron::EdgeList*, ListCache> m_lists;
    EdgeView m_view;
    EdgeBatches m_batches;
    // One for each run of a group's edges gathered side by side; kept for their room.
    std::vector<EdgeBatches::Part> m_parts;
};

}  // namespace zephyron::graphics
