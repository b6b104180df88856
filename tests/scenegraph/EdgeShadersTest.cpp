// The edge shaders that rebuild their lines every frame: the edge effects of the fancy shader
// (depth cue, endpoint strokes, jitter, colour by axis, extensions past corners), the back-edge
// shader's dimmed colours, the reuse of their geometry from frame to frame, and profiles drawn
// wider than plain edges in a real frame.

#include "scenegraph/EdgeShaders.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "model/ZephyronModel.h"
#include "scenegraph/EdgeBuilder.h"
#include "scenegraph/Scene.h"
#include "scenegraph/VisualContextHolder.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "settings/RenderingOptions.h"
#include "support/ParallelChunks.h"
#include "tests/scenegraph/ShaderRecordingTest.h"
#include "tests/support/OffscreenGLTest.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Vertex.h"

namespace {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::geometry::CPoint3d;
using zephyron::graphics::SceneAttributeFactory;
using zephyron::graphics::ShaderContext;
using zephyron::graphics::ShaderFactory;

class EdgeShadersTest : public ShaderRecordingTest {
protected:
    void SetUp() override
    {
        ShaderRecordingTest::SetUp();
        std::srand(7);
        settings->SetProfiles(false);
    }
    void TearDown() override
    {
        groups.clear();
        ShaderRecordingTest::TearDown();
    }

    // An edge of the root component between two new vertices.
    CEdge* Edge(const CPoint3d& a, const CPoint3d& b) { return Edge(new CVertex(a), new CVertex(b)); }
    CEdge* Edge(CVertex* a, CVertex* b)
    {
        auto* edge = new CEdge(a, b, false);
        model->GetRoot()->AddEntity(edge);
        return edge;
    }
    // A hinge along y through (x, y, 0) between a face lying in z = 0 on the side of -x and one
    // standing in x = x, up to z = up: the hinge, then the lying face's other edges, then the
    // standing one's.
    std::vector<CEdge*> Hinge(double x, double y, double up)
    {
        auto* h0 = new CVertex(CPoint3d(x, y - 5, 0));
        auto* h1 = new CVertex(CPoint3d(x, y + 5, 0));
        auto* a0 = new CVertex(CPoint3d(x - 10, y - 5, 0));
        auto* a1 = new CVertex(CPoint3d(x - 10, y + 5, 0));
        auto* b0 = new CVertex(CPoint3d(x, y - 5, up));
        auto* b1 = new CVertex(CPoint3d(x, y + 5, up));
        CEdge* hinge = Edge(h0, h1);
        CEdge* lying[] = {hinge, Edge(h1, a1), Edge(a1, a0), Edge(a0, h0)};
        CEdge* standing[] = {hinge, Edge(h1, b1), Edge(b1, b0), Edge(b0, h0)};
        model->GetRoot()->AddEntity(new CFace(4, lying, {a0->GetPosition(), h0->GetPosition(), h1->GetPosition()}));
        model->GetRoot()->AddEntity(
            new CFace(4, standing, {b0->GetPosition(), h0->GetPosition(), h1->GetPosition()}));
        std::vector<CEdge*> edges(std::begin(lying), std::end(lying));
        edges.insert(edges.end(), std::begin(standing) + 1, std::end(standing));
        return edges;
    }
    // The view looks along the unit sight: the eye's axes as the matrix's columns.
    void LookAlong(const igVec3f& sight)
    {
        const igVec3f z = -sight;
        const igVec3f x =
            (std::fabs(z[1]) < 0.9f ? igVec3f(0, 1, 0) : igVec3f(1, 0, 0)).cross(z).normalized();
        const igVec3f y = z.cross(x);
        const float columns[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, 0, 0, 0, 1};
        Gap::Math::igMatrix44f view;
        view.set(columns);
        traversal->setViewMatrix(view);
    }
    Ext::EdgeGroup* Group(const std::vector<CEdge*>& edges, bool selected = false)
    {
        igRef<Ext::EdgeList> list = Ext::EdgeList::_instantiate();
        for (CEdge* edge : edges)
            list->append(edge);
        igRef<Ext::EdgeGroup> group = Ext::EdgeGroup::_instantiate();
        Ext::EdgeProperty property;
        property.selected = selected ? 1 : 0;
        group->setProperty(property);
        group->setEdgeList(list.get());
        groups.push_back(group);
        return group.get();
    }

    // One frame of the group with the shader in the edge slot.
    void Record(Sg::igNode* root, const char* shader = "EdgeShaderFancy")
    {
        factory->PrepareShaders();
        ShaderRecordingTest::Record(root, Ext::kEdgeSlot, shader);
    }
    // The recorded item's line ends.
    std::vector<igVec3f> Points(int i) const
    {
        auto* lines = Gap::Core::igDynamicCast<Attrs::igGeometryAttr>(Recorded(i).geometry->getAttr(0));
        std::vector<igVec3f> points;
        // The lines take the first points of an array kept from frame to frame.
        for (int k = 0; lines && k < 2 * lines->getPrimitiveCount(); ++k)
            points.push_back(lines->getPosition(k));
        return points;
    }
    // The points of a group's lines that a whole-edge item draws, in order: from its runs, or
    // from its indices.
    static std::vector<int> SharedPoints(const Attrs::igGeometryAttr& lines)
    {
        std::vector<int> points;
        if (const Gap::Gfx::igIndexArray* indices = lines.getIndexArray()) {
            for (int k = 0; k < indices->getCount(); ++k)
                points.push_back(static_cast<int>(indices->get(k)));
            return points;
        }
        for (int run = 0; run < lines.getRunCount(); ++run) {
            for (int k = 0; k < lines.getRunLength(run); ++k)
                points.push_back(lines.getRunFirst(run) + k);
        }
        return points;
    }
    // The item drawn at that nominal width; -1 when none is.
    int ItemOfWidth(int width)
    {
        for (int i = 0; i < RecordedCount(); ++i) {
            const auto* drawn = StateOf<Attrs::igLineWidthAttr>(i);
            if (width == 1 ? drawn == nullptr : drawn == attributes.GetLineWidth(width))
                return i;
        }
        return -1;
    }

    std::vector<igRef<Ext::EdgeGroup>> groups;
};

}  // namespace

TEST_F(EdgeShadersTest, DepthCueWidensEdgesByTheirDepth)
{
    // Near 0 and far 10: an edge at distance e lies at depth e / 10.
    Project(0, 10);
    settings->SetDepthCue(true);
    struct Case {
        int width;
        float depth;
        int drawn;
    };
    for (const Case& c : {Case{2, 0.2f, 3}, Case{9, 0.33f, 4}, Case{2, 0.7f, 1}, Case{10, 0.02f, 10}}) {
        settings->SetDepthCueWidth(c.width);
        const double z = -10.0 * c.depth;
        Ext::EdgeGroup* group = Group({Edge(CPoint3d(-5, 0, z), CPoint3d(5, 0, z))});
        Record(group);
        ASSERT_EQ(RecordedCount(), 1) << c.width << " at " << c.depth;
        EXPECT_EQ(ItemOfWidth(c.drawn), 0) << c.width << " at " << c.depth;
    }
}

TEST_F(EdgeShadersTest, EndpointStrokesRunIntoTheEdgeAtMostAThirdOfIt)
{
    settings->SetEndpoints(true);
    struct Case {
        int length;
        float stroke;
    };
    // A 30-pixel edge.
    for (const Case& c : {Case{15, 10.0f}, Case{6, 6.0f}}) {
        settings->SetEndpointLength(c.length);
        Record(Group({Edge(CPoint3d(-15, 0, 0), CPoint3d(15, 0, 0))}));
        ASSERT_EQ(RecordedCount(), 2);
        ASSERT_EQ(Points(ItemOfWidth(1)).size(), 2u);
        const int strokes = ItemOfWidth(3);
        ASSERT_NE(strokes, -1) << "two pixels wider than the edge";
        const std::vector<igVec3f> points = Points(strokes);
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points[0], igVec3f(-15, 0, 0));
        EXPECT_NEAR(points[1][0], -15.0f + c.stroke, 1e-4f) << c.length;
        EXPECT_EQ(points[2], igVec3f(15, 0, 0));
        EXPECT_NEAR(points[3][0], 15.0f - c.stroke, 1e-4f) << c.length;
    }
}

TEST_F(EdgeShadersTest, AShortJitteredEdgeIsDrawnStraightOrNotAtAll)
{
    settings->SetJitter(true);
    Ext::EdgeGroup* shortEdge = Group({Edge(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0))});
    int straight = 0;
    int none = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Record(shortEdge);
        if (RecordedCount() == 0) {
            ++none;
            continue;
        }
        ASSERT_EQ(RecordedCount(), 1);
        const std::vector<igVec3f> points = Points(0);
        ASSERT_EQ(points.size(), 2u) << "never jittered copies";
        EXPECT_EQ(points[0], igVec3f(0, 0, 0));
        EXPECT_EQ(points[1], igVec3f(5, 0, 0));
        ++straight;
    }
    EXPECT_GT(straight, 0);
    EXPECT_GT(none, 0);

    // A long one: two or three copies, shaken by up to as many pixels at each end.
    Record(Group({Edge(CPoint3d(-20, 0, 0), CPoint3d(20, 0, 0))}));
    ASSERT_EQ(RecordedCount(), 1);
    const std::vector<igVec3f> points = Points(0);
    EXPECT_TRUE(points.size() == 4u || points.size() == 6u) << points.size();
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_LE(std::fabs(points[k][0] - (k % 2 ? 20.0f : -20.0f)), 3.0f);
}

TEST_F(EdgeShadersTest, ColourByAxisFollowsTheModelAxesWhateverTheView)
{
    settings->SetEdgeColorMode(2);
    // The view turned a quarter about z: world directions, not screen ones, pick the colour.
    Gap::Math::igMatrix44f view;
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    view.set(turn);
    traversal->setViewMatrix(view);
    struct Case {
        CPoint3d end;
        int slot;
    };
    const Case cases[] = {
        {{0, 10, 0}, SceneAttributeFactory::kGreenAxisColor},
        {{7, 7, 0}, SceneAttributeFactory::kEdgeColor},
        {{-10, 0, 0}, SceneAttributeFactory::kRedAxisColor},
        {{0, 0, 10}, SceneAttributeFactory::kBlueAxisColor},
        // Short, yet as far from the axes as a long diagonal.
        {{0.0005, 0.0005, 0}, SceneAttributeFactory::kEdgeColor},
    };
    for (const Case& c : cases) {
        Record(Group({Edge(CPoint3d(0, 0, 0), c.end)}));
        ASSERT_EQ(RecordedCount(), 1);
        EXPECT_EQ(StateOf<Attrs::igColorAttr>(0), attributes.GetColor(c.slot))
            << c.end.x << ", " << c.end.y << ", " << c.end.z;
    }
}

TEST_F(EdgeShadersTest, AnEdgeExtendsPastACornerOnlyWhenLongEnough)
{
    settings->SetExtension(true);
    settings->SetExtensionLength(8);
    struct Case {
        double length;
        CPoint3d other;  // the other edge's far end, from the corner
        double drawnEnd;
    };
    const Case cases[] = {
        {20, {0, 10, 0}, 28},       // a right-angled corner: 8 pixels past it
        {12, {0, 10, 0}, 12},       // shorter than twice the extension
        {20, {8.66, 5, 0}, 20},     // the other edge within 45 degrees: no corner
        {20, {-8.66, -5, 0}, 20},   // the same, back along the edge
        {20, {-3.8, 9.24, 0}, 28},  // 112.5 degrees
    };
    for (const Case& c : cases) {
        auto* start = new CVertex(CPoint3d(0, 0, 0));
        auto* corner = new CVertex(CPoint3d(c.length, 0, 0));
        CEdge* edge = Edge(start, corner);
        Edge(corner, new CVertex(CPoint3d(c.length + c.other.x, c.other.y, 0)));
        Record(Group({edge}));
        ASSERT_EQ(RecordedCount(), 1);
        const std::vector<igVec3f> points = Points(0);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0], igVec3f(0, 0, 0)) << "a free end stays";
        EXPECT_NEAR(points[1][0], c.drawnEnd, 1e-4) << c.length << " with " << c.other.x;
    }
}

TEST_F(EdgeShadersTest, AProfileIsWhatTheEdgeItselfCallsOne)
{
    CEdge* hinge = Hinge(0, 0, 10)[0];
    settings->SetProfiles(true);
    Ext::EdgeGroup* group = Group({hinge});

    int profiles = 0;
    const igVec3f sights[] = {{0, 0, -1}, {-1, 0, 0},       {1, 0, -1},       {-1, 0, -1}, {1, 0, 1},
                              {-1, 0, 1}, {0.3f, 0.2f, -1}, {-0.2f, 1, 0.4f}, {0, 1, 0}};
    for (igVec3f sight : sights) {
        sight.normalize();
        LookAlong(sight);
        Record(group);
        ASSERT_EQ(RecordedCount(), 1);
        const bool wide = StateOf<Attrs::igLineWidthAttr>(0) == attributes.GetLineWidth(3);
        EXPECT_EQ(wide, hinge->IsSilhouetteFor(CEdge::CVector3d(sight[0], sight[1], sight[2])))
            << sight[0] << ", " << sight[1] << ", " << sight[2];
        profiles += wide;
    }
    EXPECT_GT(profiles, 0);
    EXPECT_LT(profiles, static_cast<int>(std::size(sights)));
}

TEST_F(EdgeShadersTest, TheBackEdgeColourIsDimmedInACopyOfItsOwn)
{
    CEdge* selected = Edge(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    selected->SetSelectedFlag(true);
    CEdge* plain = Edge(CPoint3d(0, 5, 0), CPoint3d(10, 5, 0));
    for (int slot : {SceneAttributeFactory::kSelectedColor, SceneAttributeFactory::kEdgeColor}) {
        const bool isSelected = slot == SceneAttributeFactory::kSelectedColor;
        Attrs::igColorAttr* shared = attributes.GetColor(slot);
        const float alpha = shared->getColor()[3];
        Record(Group({isSelected ? selected : plain}, isSelected), "EdgeShaderBackEdges");
        ASSERT_EQ(RecordedCount(), 1);
        const auto* drawn = StateOf<Attrs::igColorAttr>(0);
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(drawn, shared);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(drawn->getColor()[k], shared->getColor()[k]) << slot;
        EXPECT_FLOAT_EQ(drawn->getColor()[3], 0.25f);
        EXPECT_FLOAT_EQ(shared->getColor()[3], alpha) << "the shared colour keeps its alpha";
    }
}

TEST_F(EdgeShadersTest, EachFrameRefillsTheGeometryOfTheFrameBefore)
{
    Ext::EdgeGroup* group = Group({Edge(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0))});
    Record(group);
    ASSERT_EQ(RecordedCount(), 1);
    const Sg::igGeometry* first = Recorded(0).geometry;
    Record(group);
    ASSERT_EQ(RecordedCount(), 1);
    EXPECT_EQ(Recorded(0).geometry, first);

    // Recorded again before the next frame, as when a definition is placed twice: the lines of
    // the first placement are kept for the replay.
    library->SetShader(Ext::kEdgeSlot, factory->GetShader("EdgeShaderFancy"));
    traversal->reset();
    traversal->apply(group);
    ASSERT_EQ(RecordedCount(), 1);
    EXPECT_NE(Recorded(0).geometry, first);
    EXPECT_EQ(Points(0).size(), 2u);

    // What the shader gathered of the group's edges goes with the next frame after the group.
    traversal->reset();
    groups.clear();
    const int64_t live = igObject::getLiveObjectCount();
    factory->PrepareShaders();
    EXPECT_EQ(igObject::getLiveObjectCount(), live - 1) << "the edge list";
}

// A group made by the edge builder carries its lines: its whole edges are drawn as runs of them
// (or indices into them), an edge extended past a corner from points of its own.
TEST_F(EdgeShadersTest, WholeEdgesAreDrawnFromTheGroupsOwnLines)
{
    auto* corner = new CVertex(CPoint3d(0, 0, 0));
    CEdge* along = Edge(corner, new CVertex(CPoint3d(20, 0, 0)));
    CEdge* up = Edge(corner, new CVertex(CPoint3d(0, 20, 0)));
    CEdge* apart = Edge(CPoint3d(5, 10, 0), CPoint3d(15, 10, 0));
    zephyron::graphics::EdgeBuilder builder(model->GetRoot());
    for (CEdge* edge : {along, up, apart})
        builder.AddEdge(edge);
    const igRef<Sg::igNode> built = builder.Build();
    auto* holder = Gap::Core::igDynamicCast<Sg::igGroup>(built.get());
    ASSERT_TRUE(holder && holder->getChildCount() == 1);
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(holder->getChild(0));
    ASSERT_NE(group, nullptr);
    auto* own = Gap::Core::igDynamicCast<Sg::igGeometry>(group->getChild(0));
    ASSERT_NE(own, nullptr);

    struct Case {
        bool extension;
        int indexedEdges;
        int copiedEdges;
    };
    const Case cases[] = {{false, 3, 0}, {true, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        settings->SetExtension(c.extension);
        settings->SetExtensionLength(c.extension ? 4 : 0);
        Record(group);
        int indexed = 0;
        int copied = 0;
        for (int i = 0; i < RecordedCount(); ++i) {
            auto* lines = Gap::Core::igDynamicCast<Attrs::igGeometryAttr>(Recorded(i).geometry->getAttr(0));
            ASSERT_NE(lines, nullptr);
            if (!lines->getSharedSource()) {
                copied += lines->getPrimitiveCount();
                continue;
            }
            EXPECT_EQ(lines->getSharedSource(), own->getAttr(0));
            const std::vector<int> points = SharedPoints(*lines);
            ASSERT_EQ(points.size(), size_t(2 * lines->getPrimitiveCount()));
            EXPECT_TRUE(lines->isConsistent());
            for (size_t k = 0; k < points.size(); ++k) {
                const CEdge* drawn = group->getEdgeList()->get(points[k] / 2);
                const auto& p = (k % 2 == 0 ? drawn->GetStart() : drawn->GetEnd())->GetPosition();
                EXPECT_EQ(lines->getPosition(points[k]), igVec3f(float(p.x), float(p.y), float(p.z)));
            }
            indexed += lines->getPrimitiveCount();
        }
        EXPECT_EQ(indexed, c.indexedEdges);
        EXPECT_EQ(copied, c.copiedEdges);
    }
}

// Coloured by axis, the edges along x and those along y alternate in the list: each style's
// edges are a run apiece, until their batch goes over to indices. Either way every edge is drawn
// once, by its own two points.
TEST_F(EdgeShadersTest, EdgesOfAlternatingStylesAreEachDrawnOnceAsRunsTurnToIndices)
{
    settings->SetEdgeColorMode(2);
    zephyron::graphics::EdgeBuilder builder(model->GetRoot());
    constexpr int kPairs = 1500;
    for (int i = 0; i < kPairs; ++i) {
        const double x = 3.0 * i;
        builder.AddEdge(Edge(CPoint3d(x, 0, 0), CPoint3d(x + 1, 0, 0)));
        builder.AddEdge(Edge(CPoint3d(x, 1, 0), CPoint3d(x, 2, 0)));
    }
    const igRef<Sg::igNode> built = builder.Build();
    auto* holder = Gap::Core::igDynamicCast<Sg::igGroup>(built.get());
    ASSERT_TRUE(holder && holder->getChildCount() == 1);
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(holder->getChild(0));
    ASSERT_NE(group, nullptr);
    Record(group);

    std::vector<int> timesDrawn(2 * kPairs, 0);
    int indexedItems = 0;
    for (int i = 0; i < RecordedCount(); ++i) {
        auto* lines = Gap::Core::igDynamicCast<Attrs::igGeometryAttr>(Recorded(i).geometry->getAttr(0));
        ASSERT_TRUE(lines && lines->getSharedSource());
        EXPECT_TRUE(lines->isConsistent());
        indexedItems += lines->getIndexArray() != nullptr;
        const std::vector<int> points = SharedPoints(*lines);
        ASSERT_EQ(points.size(), size_t(2 * lines->getPrimitiveCount()));
        for (size_t k = 0; k < points.size(); k += 2) {
            ASSERT_EQ(points[k] % 2, 0);
            ASSERT_EQ(points[k + 1], points[k] + 1);
            ++timesDrawn[static_cast<size_t>(points[k] / 2)];
        }
    }
    EXPECT_EQ(RecordedCount(), 2) << "one item for each axis";
    EXPECT_EQ(indexedItems, 2);
    EXPECT_EQ(std::count(timesDrawn.begin(), timesDrawn.end(), 1), 2 * kPairs);
}

TEST_F(EdgeShadersTest, HiddenEdgesAreDashedAndSoftOnesDottedUnlessTheyAreProfiles)
{
    settings->SetShowHiddenGeometry(true);
    settings->SetProfiles(true);
    CEdge* hidden = Edge(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    hidden->SetHidden(true);
    // With faces on both sides, seen from above: no profile.
    auto* s0 = new CVertex(CPoint3d(0, 5, 0));
    auto* s1 = new CVertex(CPoint3d(10, 5, 0));
    CEdge* soft = Edge(s0, s1);
    soft->SetSoftAndSmooth(true, true);
    for (double y : {0.0, 10.0}) {
        auto* c0 = new CVertex(CPoint3d(0, y, 0));
        auto* c1 = new CVertex(CPoint3d(10, y, 0));
        CEdge* loop[] = {soft, Edge(s1, c1), Edge(c1, c0), Edge(c0, s0)};
        model->GetRoot()->AddEntity(
            new CFace(4, loop, {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(0, 1, 0)}));
    }
    // Alone, a soft edge is a profile, drawn solid and wide.
    CEdge* softProfile = Edge(CPoint3d(0, 20, 0), CPoint3d(10, 20, 0));
    softProfile->SetSoftAndSmooth(true, true);
    struct Case {
        CEdge* edge;
        int stipple;
        int width;
    };
    for (const Case& c : {Case{hidden, 1, 1}, Case{soft, 0, 1}, Case{softProfile, -1, 3}}) {
        Record(Group({c.edge}));
        ASSERT_EQ(RecordedCount(), 1) << c.stipple;
        EXPECT_EQ(StateOf<Attrs::igLineStippleAttr>(0),
                  c.stipple < 0 ? nullptr : attributes.GetLineStipple(c.stipple));
        EXPECT_EQ(ItemOfWidth(c.width), 0) << c.stipple;
    }
    // Soft edges that are no profiles show only with hidden geometry.
    settings->SetShowHiddenGeometry(false);
    Record(Group({soft}));
    EXPECT_EQ(RecordedCount(), 0);
}

namespace {

constexpr int kEdgeShadersFrameSide = 64;

// Two squares side by side in the middle of a 64-pixel view, sharing their middle edge. Seen from
// above the outline is the profile; the middle edge, with faces on both sides, is not.
class EdgeShadersFrameTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        liveBefore = igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        CComponent& root = *model->GetRoot();
        CVertex* v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = new CVertex(CPoint3d(12 + 20 * (i % 3), i < 3 ? 22 : 42, 0));
        auto edge = [&](int a, int b) {
            auto* e = new CEdge(v[a], v[b], false);
            root.AddEntity(e);
            return e;
        };
        CEdge* bottomLeft = edge(0, 1);
        CEdge* bottomRight = edge(1, 2);
        CEdge* topLeft = edge(3, 4);
        CEdge* topRight = edge(4, 5);
        CEdge* left = edge(0, 3);
        CEdge* middle = edge(1, 4);
        CEdge* right = edge(2, 5);
        const orbisk::geometry::CPlane3d up(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(0, 1, 0));
        CEdge* leftLoop[] = {bottomLeft, middle, topLeft, left};
        CEdge* rightLoop[] = {bottomRight, right, topRight, middle};
        root.AddEntity(new CFace(4, leftLoop, up));
        root.AddEntity(new CFace(4, rightLoop, up));
        // Lines only, on white.
        model->GetOptions()->SetRenderingMode(FaceStyle::kWireframe);
        scene = std::make_unique<zephyron::graphics::Scene>(model);
    }
    void TearDown() override
    {
        scene.reset();
        model->Release();
        OffscreenGLTest::TearDown();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    void Frame()
    {
        zephyron::graphics::CVisualContextHolder holder;
        zephyron::graphics::VisualContextDesc desc;
        desc.width = desc.height = kEdgeShadersFrameSide;
        ASSERT_TRUE(holder.Realize(desc));
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // glOrtho(0, 64, 0, 64, -1, 1).
        const double projection[16] = {2.0 / 64, 0, 0, 0, 0, 2.0 / 64, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        scene->SetViewMatrix(identity);
        scene->SetProjectionMatrix(projection);
        scene->SetFrameState(-1, 0.0f);
        ClearGLBuffers(kWhitePixel);
        scene->Render(&holder, zephyron::graphics::ViewRecord{});
        glFinish();
    }
    // Dark pixels along the row, from x0 to x1.
    int DarkAcross(int y, int x0, int x1)
    {
        int dark = 0;
        for (int x = x0; x <= x1; ++x)
            dark += ReadGLPixel(x, y).r < 128;
        return dark;
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    std::unique_ptr<zephyron::graphics::Scene> scene;
};

}  // namespace

TEST_F(EdgeShadersFrameTest, ProfilesDrawWiderThanPlainEdges)
{
    CRenderingOptions& options = *model->GetOptions();
    options.SetProfiles(true);
    options.SetProfileWidth(5);
    Frame();
    Frame();  // the same scene again, as an orbit draws it
    const int outline = DarkAcross(32, 4, 20);
    const int middle = DarkAcross(32, 24, 40);
    EXPECT_GE(outline, 4) << "the profile";
    EXPECT_GE(middle, 1) << "the plain edge";
    EXPECT_LE(middle, 2) << "the plain edge";
    EXPECT_TRUE(GLStateIsClean());

    // Without profiles the outline is as thin as the rest.
    options.SetProfiles(false);
    Frame();
    EXPECT_LE(DarkAcross(32, 4, 20), 2);
}

// A group large enough to be tested for profiles in runs side by side: its profiles, drawn wide,
// are the edges the edges themselves call profiles, in list order.
TEST_F(EdgeShadersTest, ProfilesOfAGroupTestedInRunsAreThoseTheEdgesCallProfilesInOrder)
{
    // Hinges standing up from their lying faces, and every third hanging down.
    std::vector<CEdge*> edges;
    const int hinges = 3000;
    for (int k = 0; k < hinges; ++k) {
        const std::vector<CEdge*> hinge = Hinge(20.0 * (k % 60), 20.0 * (k / 60), k % 3 == 0 ? -10 : 10);
        edges.insert(edges.end(), hinge.begin(), hinge.end());
    }
    settings->SetProfiles(true);
    Ext::EdgeGroup* group = Group(edges);
    igVec3f sight(1, 0, -1);
    sight.normalize();
    LookAlong(sight);
    Record(group);

    std::vector<igVec3f> expected;
    int hingeProfiles = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (!edges[i]->IsSilhouetteFor(CEdge::CVector3d(sight[0], sight[1], sight[2])))
            continue;
        hingeProfiles += i % 7 == 0;
        for (const CVertex* vertex : {edges[i]->GetStart(), edges[i]->GetEnd()}) {
            const auto& p = vertex->GetPosition();
            expected.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        }
    }
    EXPECT_GT(hingeProfiles, 0);
    EXPECT_LT(hingeProfiles, hinges);
    const int wide = ItemOfWidth(3);
    ASSERT_GE(wide, 0);
    EXPECT_EQ(Points(wide), expected);
}

namespace {

// One step of filling batches: a whole edge by its place in the list, or a segment of its own.
struct EdgeBatchStep {
    zephyron::graphics::EdgeStyleKey key;
    int edge = -1;  // -1 for a segment
    igVec3f a;
    igVec3f b;
};

// What a batch holds, read back: its copied points, and the group's points its whole edges take,
// as runs (first point and count) or as indices.
struct EdgeBatchContents {
    std::vector<igVec3f> points;
    bool runs = false;
    std::vector<int> shared;

    bool operator==(const EdgeBatchContents&) const = default;
};

std::map<zephyron::graphics::EdgeStyleKey, EdgeBatchContents> EdgeBatchesContents(
    const zephyron::graphics::EdgeBatches& batches)
{
    std::map<zephyron::graphics::EdgeStyleKey, EdgeBatchContents> contents;
    for (const auto& [key, batch] : batches.GetBatches()) {
        EdgeBatchContents& held = contents[key];
        for (int k = 0; k < batch.points; ++k)
            held.points.emplace_back(batch.data[3 * k], batch.data[3 * k + 1], batch.data[3 * k + 2]);
        held.runs = batch.edgeRuns;
        if (!batch.edgeNode)
            continue;
        if (batch.edgeRuns) {
            for (int run = 0; run < batch.edgeLines->getRunCount(); ++run) {
                held.shared.push_back(batch.edgeLines->getRunFirst(run));
                held.shared.push_back(batch.edgeLines->getRunLength(run));
            }
        } else {
            held.shared.assign(batch.edgeIndices->data(), batch.edgeIndices->data() + batch.edgePoints);
        }
    }
    return contents;
}

}  // namespace

// The steps of a large group, cut into runs filled apart and joined in order, give the batches
// that taking them one after the other gives: the same points, and the same runs or indices of the
// group's lines, wherever the cuts fall (in a stretch of one style, between styles, just where a
// batch goes over from runs to indices).
TEST(EdgeBatchesTest, RunsFilledApartAndJoinedInOrderGiveWhatOnePassGives)
{
    using zephyron::graphics::EdgeBatches;
    using zephyron::graphics::EdgeStyleKey;
    constexpr int kEdges = 30000;
    const EdgeStyleKey plain{-1, -1, 1};
    const EdgeStyleKey byAxis{12, -1, 1};
    const EdgeStyleKey profile{-1, -1, 3};
    const EdgeStyleKey soft{-1, 0, 1};
    std::vector<EdgeBatchStep> steps;
    for (int i = 0; i < kEdges; ++i) {
        const igVec3f a(float(i), 0, 0);
        const igVec3f b(float(i), 1, float(i % 7));
        if (i < 5000) {
            // Plain edges, now and then a profile copied.
            steps.push_back(i % 100 == 0 ? EdgeBatchStep{profile, -1, a, b} : EdgeBatchStep{plain, i, a, b});
        } else if (i < 15000) {
            // Two styles in turn: each batch's runs soon go over to indices.
            steps.push_back({i % 2 ? byAxis : plain, i, a, b});
        } else if (i < 22000) {
            // A long stretch of soft edges, some left out.
            if (i % 7 != 0)
                steps.push_back({soft, i, a, b});
        } else {
            // Plain edges with strokes of their own.
            steps.push_back({plain, i, a, b});
            if (i % 3 == 0)
                steps.push_back({profile, -1, b, a});
        }
    }
    igRef<Attrs::igGeometryAttr> lines = Attrs::igGeometryAttr::_instantiate();
    ASSERT_TRUE(lines->configure(Gap::Gfx::igVertexFormat::positions(), 2 * kEdges));
    lines->setPrimitives(Attrs::kPrimitiveLines, kEdges);

    EdgeBatches onePass;
    onePass.NextFrame();
    onePass.Clear(2 * kEdges, lines.get());
    for (const EdgeBatchStep& step : steps) {
        if (step.edge < 0)
            onePass.AddSegment(step.key, step.a, step.b);
        else
            onePass.AddEdge(step.key, step.edge, step.a, step.b);
    }
    const auto expected = EdgeBatchesContents(onePass);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_FALSE(expected.at(plain).runs) << "gone over to indices";
    EXPECT_TRUE(expected.at(soft).runs);

    // Where each run of steps starts, after the first.
    const std::vector<std::vector<size_t>> cuts = {
        {},
        {1},
        {steps.size() / 2},
        {4950, 4951, 9000},
        {100, 5000, 5001, 5002, 14999, 20000, 29000},
        {steps.size() - 1},
    };
    for (const std::vector<size_t>& cut : cuts) {
        SCOPED_TRACE(cut.size());
        std::vector<size_t> starts = {0};
        starts.insert(starts.end(), cut.begin(), cut.end());
        starts.push_back(steps.size());
        std::vector<EdgeBatches::Part> parts(starts.size() - 1);
        // Each part on a thread of its own, as the shader fills them.
        std::vector<std::thread> threads;
        for (size_t p = 0; p < parts.size(); ++p) {
            threads.emplace_back([&, p] {
                parts[p].Clear(true);
                for (size_t k = starts[p]; k < starts[p + 1]; ++k) {
                    const EdgeBatchStep& step = steps[k];
                    if (step.edge < 0)
                        parts[p].AddSegment(step.key, step.a, step.b);
                    else
                        parts[p].AddEdge(step.key, step.edge, step.a, step.b);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EdgeBatches joined;
        joined.NextFrame();
        joined.Clear(2 * kEdges, lines.get());
        for (const EdgeBatches::Part& part : parts)
            joined.Join(part);
        EXPECT_TRUE(EdgeBatchesContents(joined) == expected);
        EXPECT_EQ(joined.GetNodeCount(), onePass.GetNodeCount());
    }
}

namespace {

// What a frame draws of edges, by style (colour, stipple and width as recorded): the segments of
// copied points, and apart from them the group's lines that whole edges take, each as its two
// points, in the order drawn.
struct EdgeFrameStyle {
    const void* color = nullptr;
    const void* stipple = nullptr;
    const void* width = nullptr;

    auto operator<=>(const EdgeFrameStyle&) const = default;
};
struct EdgeFrameLines {
    std::vector<igVec3f> copied;
    std::vector<igVec3f> whole;

    bool operator==(const EdgeFrameLines&) const = default;
};

}  // namespace

// A large group is gathered in runs of edges side by side: it draws the lines, in the order, that
// its edges draw in groups small enough to be gathered in one run each.
TEST_F(EdgeShadersTest, AGroupGatheredInRunsSideBySideDrawsWhatItsEdgesDrawInSmallGroups)
{
    // Hinges over the view.
    std::vector<CEdge*> edges;
    const int hinges = 6000;
    for (int k = 0; k < hinges; ++k) {
        const std::vector<CEdge*> hinge =
            Hinge(-20.0 + (k % 40), -20.0 + 0.5 * (k / 150), k % 3 == 0 ? -8 : 8);
        edges.insert(edges.end(), hinge.begin(), hinge.end());
    }
    ASSERT_GT(orbisk::utils::ChunkCount(edges.size(), 8192), 1)
        << "more than one run, with more than one core";
    // The small groups: consecutive slices of the list, each with lines of its own.
    constexpr size_t kSlice = 4000;
    auto build = [&](size_t begin, size_t end) {
        zephyron::graphics::EdgeBuilder builder(model->GetRoot());
        for (size_t i = begin; i < end; ++i)
            builder.AddEdge(edges[i]);
        igRef<Sg::igNode> built = builder.Build();
        auto* holder = Gap::Core::igDynamicCast<Sg::igGroup>(built.get());
        EXPECT_TRUE(holder && holder->getChildCount() == 1);
        return built;
    };
    const igRef<Sg::igNode> whole = build(0, edges.size());
    igRef<Sg::igGroup> slices = Sg::igGroup::_instantiate();
    for (size_t begin = 0; begin < edges.size(); begin += kSlice)
        slices->appendChild(build(begin, std::min(begin + kSlice, edges.size())).get());

    // Every group's lines by style, in the order of the groups.
    auto drawn = [&](Sg::igNode* root) {
        Record(root);
        std::map<EdgeFrameStyle, EdgeFrameLines> lines;
        for (int i = 0; i < RecordedCount(); ++i) {
            auto* geometry =
                Gap::Core::igDynamicCast<Attrs::igGeometryAttr>(Recorded(i).geometry->getAttr(0));
            EXPECT_NE(geometry, nullptr);
            if (!geometry)
                continue;
            EdgeFrameLines& style =
                lines[{StateOf<Attrs::igColorAttr>(i), StateOf<Attrs::igLineStippleAttr>(i),
                       StateOf<Attrs::igLineWidthAttr>(i)}];
            if (!geometry->getSharedSource()) {
                for (int k = 0; k < 2 * geometry->getPrimitiveCount(); ++k)
                    style.copied.push_back(geometry->getPosition(k));
                continue;
            }
            for (int point : SharedPoints(*geometry))
                style.whole.push_back(geometry->getPosition(point));
        }
        return lines;
    };
    struct Case {
        const char* effects;
        int colorMode;
        bool depthCue;
        bool extension;
        bool endpoints;
    };
    const Case cases[] = {{"profiles and depth cue", 0, true, false, false},
                          {"profiles and colour by axis", 2, false, false, false},
                          {"profiles, extensions and endpoints", 0, false, true, true}};
    settings->SetProfiles(true);
    settings->SetDepthCueWidth(10);
    settings->SetExtensionLength(3);
    settings->SetEndpointLength(4);
    igVec3f sight(1, 0.3f, -1);
    sight.normalize();
    LookAlong(sight);
    size_t copied = 0;
    size_t shared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effects);
        settings->SetEdgeColorMode(c.colorMode);
        settings->SetDepthCue(c.depthCue);
        settings->SetExtension(c.extension);
        settings->SetEndpoints(c.endpoints);
        const auto expected = drawn(slices.get());
        const auto lines = drawn(whole.get());
        EXPECT_GE(lines.size(), 2u) << "plain edges and profiles";
        for (const auto& [style, held] : lines) {
            copied += held.copied.size();
            shared += held.whole.size();
        }
        EXPECT_TRUE(lines == expected);
    }
    EXPECT_GT(copied, 0u);
    EXPECT_GT(shared, 0u);
}
