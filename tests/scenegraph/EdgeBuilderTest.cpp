// Edges group by display key into edge groups of independent lines, and the simple edge shader
// draws each group in its colour and stipple.

#include "scenegraph/EdgeBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/Component.h"
#include "model/ZephyronModel.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "tests/support/FaceBuilding.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

using Gap::Core::igDynamicCast;
using Gap::Core::igRef;

TEST(EdgeBuildTest, SoftAndHardEdgesGoIntoTwoGroupsOfLines)
{
    // Taken before the model exists, so the final check covers everything the model, the builder
    // and the built nodes made.
    const int64_t liveBefore = Gap::Core::igObject::getLiveObjectCount();
    auto* model = new CZephyronModel;
    CComponent& root = *model->GetRoot();
    AddSquareFace(root, 0, 0, 1);
    auto builder = std::make_unique<zephyron::graphics::EdgeBuilder>(&root);
    zephyron::graphics::EdgeBuilder& edges = *builder;
    int soft = 0;
    // The root holds other entities besides edges; dynamic_cast picks out the edges, and there are
    // four of them (checked below).
    for (int i = 0; i < root.GetCount(); ++i) {
        auto* edge = dynamic_cast<CEdge*>(root.GetAt(i));
        if (!edge)
            continue;
        // The post-increment makes only the first edge found soft, giving one soft edge against
        // three hard ones.
        if (soft++ == 0)
            edge->SetSoftAndSmooth(true, true);
        edges.AddEdge(edge);
    }
    // A null edge is skipped and not counted: the count below stays 4.
    edges.AddEdge(nullptr);
    ASSERT_EQ(edges.GetEdgeCount(), 4);
    {
        // A scope of its own, so the built nodes are released before the model and the live count
        // can balance.
        igRef<Gap::Sg::igNode> built = edges.Build();
        auto* groups = igDynamicCast<Gap::Sg::igGroup>(built.get());
        ASSERT_NE(groups, nullptr);
        // Two display keys, soft and hard, give two edge groups.
        ASSERT_EQ(groups->getChildCount(), 2);
        int lines = 0;
        for (Gap::Sg::igNode* child : *groups) {
            auto* group = igDynamicCast<Gap::zephyron::EdgeGroup>(child);
            ASSERT_NE(group, nullptr);
            auto* geometry = igDynamicCast<Gap::Sg::igGeometry>(group->getChild(0));
            ASSERT_NE(geometry, nullptr);
            auto* attr = igDynamicCast<Gap::Attrs::igGeometryAttr>(geometry->getAttr(0));
            ASSERT_NE(attr, nullptr);
            EXPECT_EQ(attr->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
            // Each edge is one independent line of two vertices, so 3 edges give 6 vertices and 3
            // primitives.
            EXPECT_EQ(attr->getVertexCount(), 2 * group->getEdgeList()->getCount());
            EXPECT_EQ(attr->getPrimitiveCount(), group->getEdgeList()->getCount());
            // The soft group is exactly the one with a single edge: 1 soft against 3 hard.
            EXPECT_EQ(group->getProperty().soft != 0, group->getEdgeList()->getCount() == 1);
            lines += attr->getPrimitiveCount();
            const CEdge* first = group->getEdgeList()->get(0);
            // Edge i's line takes vertices 2i and 2i + 1, so vertex 1 is the first edge's end.
            EXPECT_FLOAT_EQ(attr->getPosition(1)[0], static_cast<float>(first->GetEnd()->GetPosition().x));
        }
        EXPECT_EQ(lines, 4);
    }
    // The builder goes before the model, since it was made on the model's root.
    builder.reset();
    model->Release();
    EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
}

// Enough edges to be written in runs side by side: every edge's line runs from its start to its
// end at its place in the list, and the geometry's bound holds them all.
TEST(EdgeBuildTest, ManyEdgesWrittenInRunsKeepTheirPlacesAndTheirBound)
{
    const int64_t liveBefore = Gap::Core::igObject::getLiveObjectCount();
    auto* model = new CZephyronModel;
    CComponent& root = *model->GetRoot();
    for (int i = 0; i < 9000; ++i)
        AddSquareFace(root, i % 90, i / 90, 0.25 + 0.0001 * (i % 13));
    auto builder = std::make_unique<zephyron::graphics::EdgeBuilder>(&root);
    for (int i = 0; i < root.GetCount(); ++i) {
        if (auto* edge = dynamic_cast<CEdge*>(root.GetAt(i)))
            builder->AddEdge(edge);
    }
    // 9000 calls to AddSquareFace give 36000 edges, enough to be written in several runs.
    ASSERT_EQ(builder->GetEdgeCount(), 4 * 9000);
    {
        igRef<Gap::Sg::igNode> built = builder->Build();
        auto* groups = igDynamicCast<Gap::Sg::igGroup>(built.get());
        ASSERT_NE(groups, nullptr);
        // No edge is soft, so every edge shares one key and falls into one group.
        ASSERT_EQ(groups->getChildCount(), 1);
        auto* group = igDynamicCast<Gap::zephyron::EdgeGroup>(groups->getChild(0));
        ASSERT_NE(group, nullptr);
        auto* geometry = igDynamicCast<Gap::Sg::igGeometry>(group->getChild(0));
        ASSERT_NE(geometry, nullptr);
        auto* attr = igDynamicCast<Gap::Attrs::igGeometryAttr>(geometry->getAttr(0));
        ASSERT_NE(attr, nullptr);
        const Gap::zephyron::EdgeList& edges = *group->getEdgeList();
        ASSERT_EQ(attr->getVertexCount(), 2 * edges.getCount());
        Gap::Math::igAABox expected;
        for (int i = 0; i < edges.getCount(); ++i) {
            const CEdge* edge = edges.get(i);
            int k = 2 * i;
            for (const CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
                const auto& p = vertex->GetPosition();
                // Narrowed component by component, as the builder must do for the exact comparison
                // below to hold.
                const Gap::Math::igVec3f point(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
                ASSERT_EQ(attr->getPosition(k++), point) << "edge " << i;
                // Built from the same floats, so the geometry's bound must equal it exactly, not
                // just closely.
                expected.extend(point);
            }
        }
        ASSERT_NE(geometry->getBound(), nullptr);
        EXPECT_EQ(geometry->getBound()->getMin(), expected.getMin());
        EXPECT_EQ(geometry->getBound()->getMax(), expected.getMax());
    }
    builder.reset();
    model->Release();
    EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
}

// Many edges handed over at once, their keys found side by side, fall into the groups and the
// order that handing them over one by one gives.
TEST(EdgeBuildTest, ManyEdgesHandedOverAtOnceGroupAsOneByOne)
{
    const int64_t liveBefore = Gap::Core::igObject::getLiveObjectCount();
    auto* model = new CZephyronModel;
    CComponent& root = *model->GetRoot();
    for (int i = 0; i < 9000; ++i)
        AddSquareFace(root, 3.0 * (i % 100), 3.0 * (i / 100), 1);
    std::vector<CEdge*> edges;
    for (int i = 0; i < root.GetCount(); ++i) {
        if (auto* edge = dynamic_cast<CEdge*>(root.GetAt(i))) {
            // Runs of soft edges of changing lengths, so that the key changes now and then.
            if ((edges.size() / 5) % 3 == 0 || edges.size() % 13 == 0)
                edge->SetSoftAndSmooth(true, true);
            edges.push_back(edge);
        }
    }
    // A trailing null goes to both builders, so both paths must skip it alike.
    edges.push_back(nullptr);
    {
        // Both builders live inside this block, so they are destroyed before the model is
        // released.
        zephyron::graphics::EdgeBuilder oneByOne(&root);
        for (CEdge* edge : edges)
            oneByOne.AddEdge(edge);
        zephyron::graphics::EdgeBuilder atOnce(&root);
        atOnce.AddEdges(edges);
        // The bulk path does not count the null either: 36000, as one by one.
        EXPECT_EQ(atOnce.GetEdgeCount(), 4 * 9000);
        EXPECT_EQ(atOnce.GetEdgeCount(), oneByOne.GetEdgeCount());
        igRef<Gap::Sg::igNode> expectedNode = oneByOne.Build();
        igRef<Gap::Sg::igNode> node = atOnce.Build();
        auto* expected = igDynamicCast<Gap::Sg::igGroup>(expectedNode.get());
        auto* groups = igDynamicCast<Gap::Sg::igGroup>(node.get());
        ASSERT_NE(groups, nullptr);
        ASSERT_NE(expected, nullptr);
        // Soft and hard: two groups, in the same order as the one-by-one build.
        ASSERT_EQ(groups->getChildCount(), 2);
        ASSERT_EQ(groups->getChildCount(), expected->getChildCount());
        for (int g = 0; g < groups->getChildCount(); ++g) {
            auto* group = igDynamicCast<Gap::zephyron::EdgeGroup>(groups->getChild(g));
            auto* want = igDynamicCast<Gap::zephyron::EdgeGroup>(expected->getChild(g));
            ASSERT_NE(group, nullptr);
            ASSERT_NE(want, nullptr);
            EXPECT_EQ(group->getProperty().soft, want->getProperty().soft);
            ASSERT_EQ(group->getEdgeList()->getCount(), want->getEdgeList()->getCount());
            for (int i = 0; i < group->getEdgeList()->getCount(); ++i)
                ASSERT_EQ(group->getEdgeList()->get(i), want->getEdgeList()->get(i)) << "group " << g << ", edge " << i;
        }
    }
    // No reset is needed here: the builders and nodes already died at the end of the block.
    model->Release();
    EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
}
