#pragma once
// The shaders of edge groups (slot 3). The simple one draws each group's prebuilt lines in one
// colour, stipple and width. The back-edge one draws the edges hidden behind faces as translucent
// lines. The fancy one rebuilds a group's lines every frame for the edge effects that depend on
// the view: profiles drawn wider, extensions past corners, depth cue, jitter, endpoint strokes and
// colour by axis.
//
// Lines rebuilt per frame are gathered by style into batches, and each style is one geometry per
// group and frame. The batches, the geometry nodes and their vertex arrays are kept from frame to
// frame and refilled: once the first frames have sized them, an orbit allocates nothing.

#include <compare>
#include <cstdint>
#include <map>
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

// Line segments by style, every two points (three floats each) one segment. Clearing empties the
// batches but keeps them and their memory, so refilling them every frame allocates nothing.
class EdgeBatches {
public:
    using Batches = std::map<EdgeStyleKey, std::vector<float>>;

    void Clear();
    void AddSegment(const EdgeStyleKey& key, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b);
    // In key order, empty ones among them.
    const Batches& GetBatches() const { return m_batches; }
    // Points in the key's batch.
    int GetPointCount(const EdgeStyleKey& key) const;

private:
    Batches m_batches;
    // Consecutive edges mostly share a style: the batch added to last, found without a lookup.
    EdgeStyleKey m_lastKey;
    std::vector<float>* m_last = nullptr;
};

// What the per-frame edge shaders read of the view, taken from the traversal once per group.
struct EdgeView {
    // False without a model or display settings, for a traversal without matrices, or when the
    // model-view matrix cannot be inverted; the group is then not drawn.
    bool Build(Gap::Sg::igTraversal* traversal, const ShaderContext& context);

    // The model-space length of n pixels (times the pixel-size scale) at a model point.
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
    float pixelToModelScale = 0.0f;
    bool perspective = false;
    // In model space: the eye (perspective) and the view direction (parallel).
    Gap::Math::igVec3f eye;
    Gap::Math::igVec3f viewDirection;
    // The model's drawing axes, in world space.
    Gap::Math::igVec3f axes[3];
};

// The line geometry that a per-frame edge shader records in one frame, one node per batch. The
// recorded display list draws a node's attributes when it is replayed, after the traversal, so a
// node cannot take the next batch before then; all are refilled after the next
// PrepareShadersForTraversal, with the memory they had.
class EdgeFrameGeometry {
public:
    void NextFrame() { m_used = 0; }
    // A node holding the points as independent lines, with the bound given (none when null).
    Gap::Sg::igGeometry* Take(const std::vector<float>& points, const Gap::Math::igAABox* bound);
    // A colour of its own for the node taken last, for passes that change a colour's alpha.
    Gap::Attrs::igColorAttr* OwnColor();
    int GetNodeCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        Gap::Core::igRef<Gap::zephyron::GeometryShader> node;
        Gap::Core::igRef<Gap::Attrs::igGeometryAttr> lines;
        Gap::Core::igRef<Gap::Attrs::igColorAttr> color;
    };
    std::vector<Entry> m_entries;
    size_t m_used = 0;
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
    void PrepareShadersForTraversal() override { m_geometry.NextFrame(); }
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override;

private:
    EdgeBatches m_batches;
    EdgeFrameGeometry m_geometry;
};

class EdgeShaderFancy : public SceneShader<Gap::zephyron::EdgeShader> {
public:
    using SceneShader::SceneShader;
    void PrepareShadersForTraversal() override { m_geometry.NextFrame(); }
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

    bool IsDrawn(const Gap::zephyron::EdgeProperty& key, Gap::Attrs::igAttrStackManager* stacks) const;
    void ReadEffects();
    void AddEdge(const CEdge* edge);
    // Profile, extension, depth cue, the (jittered) line and its endpoint strokes.
    void AddFullEdge(const CEdge* edge, int colorSlot, const Gap::Math::igVec3f& start,
                     const Gap::Math::igVec3f& end, bool profile);
    int ColorSlot(const CEdge* edge, const Gap::Math::igVec3f& start, const Gap::Math::igVec3f& end) const;
    bool IsProfile(const CEdge* edge, const Gap::Math::igVec3f& middle) const;
    void Extend(FullEdge& line) const;
    // Jittered copies of the segment, or the segment itself or nothing when it is too short to jitter.
    void AddJittered(const EdgeStyleKey& key, const Gap::Math::igVec3f& a, const Gap::Math::igVec3f& b);
    void AddEndpointStrokes(FullEdge& line);

    Effects m_effects;
    EdgeView m_view;
    EdgeBatches m_batches;
    EdgeFrameGeometry m_geometry;
};

}  // namespace zephyron::graphics
