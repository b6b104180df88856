// What the Statistics page counts: the entities of a model at the top level and inside its
// components and groups, the definitions placed, and the model's own counts.

#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Group.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/UndoManager.h"
#include "geometry/Plane3d.h"
#include "model/ZephyronModel.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Vertex.h"
#include "ui/ComponentStatistics.h"

using orbisk::geometry::CPoint3d;
using Row = CComponentStatistics::Row;

namespace {

// A unit cube whose twelve edges the six faces share.
void AddCube(CComponent& component)
{
    // Bits 0, 1 and 2 of the index give x, y and z, so index 6 is the corner (0, 1, 1). The ring
    // orders in the comment below follow from this.
    std::vector<CVertex*> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(new CVertex(CPoint3d(i & 1, (i >> 1) & 1, (i >> 2) & 1)));
    // Each edge is added to the component as soon as it is created, and the faces reuse these same
    // pointers.
    auto edge = [&](int a, int b) {
        auto* e = new CEdge(v[a], v[b], false);
        component.AddEntity(e);
        return e;
    };
    // Bottom ring 0-1-3-2, top ring 4-5-7-6, and the four uprights.
    CEdge* b01 = edge(0, 1); CEdge* b13 = edge(1, 3); CEdge* b32 = edge(3, 2); CEdge* b20 = edge(2, 0);
    CEdge* t45 = edge(4, 5); CEdge* t57 = edge(5, 7); CEdge* t76 = edge(7, 6); CEdge* t64 = edge(6, 4);
    CEdge* u04 = edge(0, 4); CEdge* u15 = edge(1, 5); CEdge* u37 = edge(3, 7); CEdge* u26 = edge(2, 6);
    // A face is built from existing edges and a plane through three of its corners. Only the face
    // is added, so the component holds twelve edges, not twenty-four.
    auto face = [&](std::vector<CEdge*> edges, CPoint3d a, CPoint3d b, CPoint3d c) {
        component.AddEntity(new CFace(static_cast<int>(edges.size()), edges.data(),
                                      orbisk::geometry::CPlane3d(a, b, c)));
    };
    face({b01, b13, b32, b20}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0});
    face({t45, t57, t76, t64}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1});
    face({b01, u15, t45, u04}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1});
    face({b13, u37, t57, u15}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1});
    face({b32, u26, t76, u37}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1});
    face({b20, u04, t64, u26}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1});
}

// Adds count separate vertical edges, one unit apart along x, each with two new vertices of its
// own, so no two edges share a vertex.
void AddEdges(CComponent& component, int count)
{
    for (int i = 0; i < count; ++i)
        component.AddEntity(new CEdge(new CVertex(CPoint3d(i, 0, 0)), new CVertex(CPoint3d(i, 1, 0)), false));
}

class ComponentStatisticsTest : public ::testing::Test {
protected:
    // Registers a definition in the root's list without placing it. Only Place puts it into the
    // model's geometry.
    CComponentDefinition* NewDefinition(const wchar_t* name)
    {
        auto* definition = new CComponentDefinition;
        definition->SetName(name);
        root().GetDefinitionList()->Add(definition);
        return definition;
    }
    // Links the instance and the definition both ways and adds the instance to into. When into is
    // another definition, the placement nests. Place<CGroup> makes a group instead of a component
    // instance.
    template <class Instance = CComponentInstance>
    Instance* Place(CComponent& into, CComponentDefinition* definition)
    {
        auto* instance = new Instance;
        instance->SetDefinition(definition);
        definition->AddInstance(instance);
        into.AddEntity(instance);
        return instance;
    }
    CComponent& root() { return *model.GetRoot(); }
    // Reads the counts of the entity rows at one nesting setting, so a whole vector can be
    // compared at once.
    std::vector<int> EntityRows(const CComponentStatistics& statistics, bool nested)
    {
        std::vector<int> rows;
        for (int row = 0; row < CComponentStatistics::kEntityRowCount; ++row)
            rows.push_back(statistics.GetRowCount(row, nested));
        return rows;
    }

    // Declared after the model, statistics is destroyed before it.
    CSuspendUndo unrecorded;
    CZephyronModel model;
    CCurrentModelScope current{&model};
    CComponentStatistics statistics;
};

}  // namespace

TEST_F(ComponentStatisticsTest, ACubeOnOneLayerIsTwelveEdgesAndSixFaces)
{
    AddCube(root());
    // Passing true includes the model-level rows, which raises the row count from the eleven seen
    // without them to fifteen.
    statistics.Recount(&root(), true);

    ASSERT_EQ(statistics.GetNumRows(), 15);
    std::vector<int> expected(CComponentStatistics::kEntityRowCount, 0);
    expected[Row::kEdges] = 12;
    expected[Row::kFaces] = 6;
    EXPECT_EQ(EntityRows(statistics, false), expected);
    // With nothing placed, the nested counts equal the top-level ones.
    EXPECT_EQ(EntityRows(statistics, true), expected);
    EXPECT_EQ(statistics.GetRowCount(Row::kComponentDefinitions, false), 0);
    // The model reports one layer although the test added none.
    EXPECT_EQ(statistics.GetRowCount(Row::kLayers, false), 1);
    EXPECT_EQ(statistics.GetRowName(Row::kEdges), CString(L"Edges"));
    EXPECT_EQ(statistics.GetRowName(Row::kStyles), CString(L"Styles"));
    // Index 15 is one past the last row and gets an empty name. A negative row counts 0.
    EXPECT_EQ(statistics.GetRowName(15), CString());
    EXPECT_EQ(statistics.GetRowCount(-1, true), 0);
}

TEST_F(ComponentStatisticsTest, WithoutTheModelLevelOnlyTheEntityRowsExist)
{
    AddCube(root());
    statistics.Recount(&root(), false);
    EXPECT_EQ(statistics.GetNumRows(), 11);
    EXPECT_EQ(statistics.GetRowCount(Row::kLayers, false), 0);
    // A null component sets the counts to zero rather than keeping the cube's.
    statistics.Recount(nullptr, true);
    EXPECT_EQ(statistics.GetRowCount(Row::kEdges, true), 0) << "no component counts nothing";
}

TEST_F(ComponentStatisticsTest, NestedCountsAddEveryPlacementOfADefinition)
{
    AddEdges(root(), 1);
    CComponentDefinition* frame = NewDefinition(L"frame");
    AddEdges(*frame, 4);
    CComponentDefinition* brace = NewDefinition(L"brace");
    AddEdges(*brace, 3);
    Place<CGroup>(*frame, brace);
    Place(root(), frame);
    Place(root(), frame);
    // Root holds one edge and two frames. Each frame holds four edges and a group of brace, which
    // holds three edges.
    statistics.Recount(&root(), true);

    EXPECT_EQ(statistics.GetRowCount(Row::kComponentInstances, false), 2);
    EXPECT_EQ(statistics.GetRowCount(Row::kGroups, false), 0);
    // Top level sees no groups. Nested, each of the two frame placements adds one brace group.
    EXPECT_EQ(statistics.GetRowCount(Row::kGroups, true), 2);
    EXPECT_EQ(statistics.GetRowCount(Row::kEdges, false), 1);
    // 1 + 2 × 4 + 2 × 3 = 15.
    EXPECT_EQ(statistics.GetRowCount(Row::kEdges, true), 1 + 2 * 4 + 2 * 3);
    // brace counts as a placed definition although it is placed only through a group inside frame.
    EXPECT_EQ(statistics.GetRowCount(Row::kComponentDefinitions, false), 2);
}

TEST_F(ComponentStatisticsTest, DefinitionsAreListedByNameWithTheirPlacements)
{
    CComponentDefinition* table = NewDefinition(L"table");
    CComponentDefinition* leg = NewDefinition(L"leg");
    CComponentDefinition* chair = NewDefinition(L"Chair");
    CComponentDefinition* twin = NewDefinition(L"table");
    Place(*table, leg);
    Place(*table, leg);
    Place(root(), table);
    Place(root(), twin);
    Place(root(), chair);
    statistics.Recount(&root(), true);

    ASSERT_EQ(statistics.GetDefinitionCount(), 3) << "definitions that share a name share one line";
    struct Line {
        const wchar_t* name;
        int topLevel;
        int withNested;
    };
    // "table" gets 2 at top level because table and twin each have one placement there. "leg" has
    // none at top level, but the one table placement holds two legs, so its nested count is 2.
    const Line lines[] = {{L"Chair", 1, 1}, {L"leg", 0, 2}, {L"table", 2, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(statistics.GetDefinitionName(i), CString(lines[i].name)) << i;
        EXPECT_EQ(statistics.GetDefinitionCount(i, false), lines[i].topLevel) << i;
        EXPECT_EQ(statistics.GetDefinitionCount(i, true), lines[i].withNested) << i;
    }
    // An index past the last line gives an empty name and a count of 0.
    EXPECT_EQ(statistics.GetDefinitionName(3), CString());
    EXPECT_EQ(statistics.GetDefinitionCount(3, true), 0);
}

TEST_F(ComponentStatisticsTest, ADefinitionThatPlacesItselfIsCountedOnceAndCountingEnds)
{
    CComponentDefinition* loop = NewDefinition(L"loop");
    AddEdges(*loop, 2);
    CComponentInstance* itself = Place(*loop, loop);
    Place(root(), loop);
    statistics.Recount(&root(), true);

    // Two instances: the root's placement and the placement of loop inside itself. Counting stops
    // there.
    EXPECT_EQ(statistics.GetRowCount(Row::kComponentInstances, true), 2);
    // The loop's two edges are counted once, not again for its self-placement.
    EXPECT_EQ(statistics.GetRowCount(Row::kEdges, true), 2);
    EXPECT_EQ(statistics.GetDefinitionCount(0, true), 2);
    // Out of the cycle, so that the model can free the definition.
    loop->Remove(itself);
    // The instance is moved to the root so that it no longer sits inside its own definition.
    root().Add(itself);
}
