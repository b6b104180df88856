// The vertex octree gives one vertex per position within the tolerance and never an erased one;
// the box octree files elements by their bounds and finds those that may touch a box.

#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "database/CurrentModel.h"
#include "database/EntitySet.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "topology/Edge.h"
#include "topology/Octree.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;

namespace {

class OctreeTest : public ::testing::Test {
protected:
    void TearDown() override { model->Release(); }

    CZephyronModel* model = new CZephyronModel();
};

TEST_F(OctreeTest, PositionsWithinTheToleranceShareOneVertex)
{
    COctree tree;
    CVertex* first = tree.FindOrCreateVertex({1, 2, 3});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPosition(), CPoint3d(1, 2, 3));
    struct Case {
        CPoint3d position;
        bool same;
    };
    const Case cases[] = {
        {{1.0005, 2.0005, 3.0005}, true},
        {{0.9995, 1.9995, 2.9995}, true},
        {{1.0005, 1.9995, 3.0005}, true},
        {{1.002, 2, 3}, false},
        {{1, 2, 2.998}, false},
    };
    for (const Case& c : cases) {
        CVertex* found = tree.FindOrCreateVertex(c.position);
        EXPECT_EQ(found == first, c.same) << c.position.x << " " << c.position.y << " " << c.position.z;
    }
    EXPECT_EQ(tree.GetNodeCount(), 3);
    // A second lookup of a made position finds the vertex made for it.
    EXPECT_EQ(tree.FindOrCreateVertex({1.002, 2, 3}), tree.FindOrCreateVertex({1.0021, 2, 3}));
}

TEST_F(OctreeTest, AVertexWithinToleranceOfOneInTheTreeIsNotInserted)
{
    COctree tree;
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(0.0004, -0.0004, 0.0002));
    EXPECT_EQ(tree.FindOrInsertVertex(a), a);
    EXPECT_EQ(tree.FindOrInsertVertex(b), a);
    EXPECT_EQ(tree.GetNodeCount(), 1);
    delete b;
    // The tree does not own a vertex it was given; with recording on it erases it when unused.
}

TEST_F(OctreeTest, APositionOnANodesPlaneLiesInTheUpperOctant)
{
    COctree tree;
    CVertex* root = tree.FindOrCreateVertex({0, 0, 0});
    CVertex* onPlane = tree.FindOrCreateVertex({0, 5, -5});
    ASSERT_NE(onPlane, root);
    // Upper in x (on the plane), upper in y, lower in z: octant 4 | 2 = 6. Only that octant
    // holds it, so a box over the upper x half finds it and one over the lower half, short of
    // the plane, does not.
    std::vector<CVertex*> found;
    CBoundingBox3d upper;
    upper.Add({0, 1, -10});
    upper.Add({10, 10, -1});
    EXPECT_EQ(tree.FindVerticesInBox(upper, found), 1);
    EXPECT_EQ(found.front(), onPlane);
    CBoundingBox3d lower;
    lower.Add({-10, 1, -10});
    lower.Add({-0.0001, 10, -1});
    EXPECT_EQ(tree.FindVerticesInBox(lower, found), 0);
}

TEST_F(OctreeTest, AFarPositionNearANodesPlaneIsFoundAcrossIt)
{
    COctree tree;
    tree.FindOrCreateVertex({0, 0, 0});
    CVertex* below = tree.FindOrCreateVertex({-0.0004, 10, 10});
    // Just across the root's x plane from the vertex below it: the lookup searches the
    // neighbouring octant too.
    EXPECT_EQ(tree.FindOrCreateVertex({0.0004, 10, 10}), below);
}

TEST_F(OctreeTest, TheBoxSearchIncludesVerticesOnTheBoxFacesInTreeOrder)
{
    COctree tree;
    CVertex* centre = tree.FindOrCreateVertex({0, 0, 0});
    CVertex* corner = tree.FindOrCreateVertex({1, 1, 1});
    CVertex* outside = tree.FindOrCreateVertex({2, 0, 0});
    CBoundingBox3d box;
    box.Add({0, 0, 0});
    box.Add({1, 1, 1});
    std::vector<CVertex*> found{outside};
    ASSERT_EQ(tree.FindVerticesInBox(box, found), 2);
    EXPECT_EQ(found[0], centre);
    EXPECT_EQ(found[1], corner);
}

TEST_F(OctreeTest, ManySortedPositionsMakeADeepTreeThatStillAnswers)
{
    COctree tree;
    std::vector<CVertex*> made;
    for (int i = 0; i < 5000; ++i)
        made.push_back(tree.FindOrCreateVertex({i * 0.01, i * 0.01, i * 0.01}));
    EXPECT_EQ(tree.GetNodeCount(), 5000);
    EXPECT_EQ(tree.FindOrCreateVertex({49.99, 49.99, 49.9905}), made.back());
}

TEST_F(OctreeTest, AnErasedVertexIsReplacedAtItsPositionAndNeverHandedOut)
{
    CCurrentModelScope current(model);
    CComponent& root = *model->GetRoot();
    COctree* tree = GetComponentOctree(&root);
    EXPECT_EQ(GetComponentOctree(&root), tree);
    CVertex* a = tree->FindOrCreateVertex({0, 0, 0});
    CVertex* b = tree->FindOrCreateVertex({1, 0, 0});
    CVertex* c = tree->FindOrCreateVertex({0, 1, 0});
    auto* edge = new CEdge(a, b, false);
    root.AddEntity(edge);
    CUndoManager* undo = model->GetUndoManager();
    undo->StartOperation(1, CString(L"Erase"), false, false);
    root.EraseEntity(edge);
    undo->CommitOperation(0, 0, false);
    // The edge took its end vertices with it; both stand in the tree by new vertices now.
    CVertex* atA = tree->FindOrCreateVertex({0, 0, 0});
    CVertex* atB = tree->FindOrCreateVertex({1, 0, 0});
    EXPECT_NE(atA, a);
    EXPECT_NE(atB, b);
    EXPECT_EQ(atA->GetPosition(), CPoint3d(0, 0, 0));
    EXPECT_EQ(atB->GetPosition(), CPoint3d(1, 0, 0));
    EXPECT_EQ(tree->FindOrCreateVertex({0, 1, 0}), c);
    EXPECT_EQ(tree->GetNodeCount(), 3);
    FreeComponentOctrees();
    // A new merge starts with a new tree.
    COctree* next = GetComponentOctree(&root);
    EXPECT_TRUE(next->IsEmpty());
    FreeComponentOctrees();
}

class TestElement : public CDrawingElement {
public:
    explicit TestElement(const CBoundingBox3d& box) : bounds(box) {}
    CBoundingBox3d GetBounds() const override { return bounds; }
    CBoundingBox3d bounds;
};

CBoundingBox3d Box(const CPoint3d& low, const CPoint3d& high)
{
    CBoundingBox3d box;
    box.Add(low);
    box.Add(high);
    return box;
}

TEST(BoxOctreeTest, ElementsSinkAsFarAsTheirBoundsAllowAndNoFurtherThanTenLevels)
{
    CBoxOctree tree(Box({0, 0, 0}, {1024, 1024, 1024}));
    TestElement straddling(Box({500, 500, 500}, {600, 600, 600}));
    TestElement corner(Box({0.1, 0.1, 0.1}, {0.2, 0.2, 0.2}));
    TestElement octant(Box({600, 10, 10}, {700, 20, 20}));
    EXPECT_TRUE(tree.Insert(&straddling));
    EXPECT_TRUE(tree.Insert(&corner));
    EXPECT_TRUE(tree.Insert(&octant));
    EXPECT_EQ(tree.GetDepthOf(&straddling), 0);
    EXPECT_EQ(tree.GetDepthOf(&corner), CBoxOctree::kMaxDepth);
    EXPECT_EQ(tree.GetDepthOf(&octant), 2);
}

TEST(BoxOctreeTest, AQueryFindsTheElementsWhoseBoundsMeetTheBoxWithinTheTolerance)
{
    CBoxOctree tree(Box({0, 0, 0}, {100, 100, 100}));
    CEntitySet set;
    EXPECT_EQ(tree.Query(Box({0, 0, 0}, {100, 100, 100}), set), 0);
    TestElement near(Box({10, 10, 10}, {11, 11, 11}));
    TestElement far(Box({80, 80, 80}, {81, 81, 81}));
    tree.Insert(&near);
    tree.Insert(&far);
    struct Case {
        CBoundingBox3d box;
        int count;
    };
    const Case cases[] = {
        {Box({11.0005, 0, 0}, {20, 20, 20}), 1},
        {Box({11.002, 0, 0}, {20, 20, 20}), 0},
        {Box({0, 0, 0}, {100, 100, 100}), 2},
        {Box({50, 50, 50}, {60, 60, 60}), 0},
    };
    for (const Case& c : cases) {
        CEntitySet found;
        EXPECT_EQ(tree.Query(c.box, found), c.count) << c.box.x.min;
    }
}

} // namespace
