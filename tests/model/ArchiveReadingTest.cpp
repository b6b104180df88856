// The helpers of the records that read lists: giving up what a failed record took.

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/ArchiveReading.h"
#include "database/CurrentModel.h"
#include "database/DroppedObjectPool.h"
#include "database/EntitySlabs.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "topology/Vertex.h"

namespace {

struct EraseCase {
    std::vector<int> list;
    int item;
    std::vector<int> left;
};

class EraseLastTest : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseLastTest, TakesOutOnlyTheLastEqualEntry)
{
    const EraseCase& c = GetParam();
    std::vector<int> list = c.list;
    EraseLast(list, c.item);
    EXPECT_EQ(list, c.left);

    // Any list with erase by iterator does.
    std::deque<int> deque(c.list.begin(), c.list.end());
    EraseLast(deque, c.item);
    EXPECT_EQ(std::vector<int>(deque.begin(), deque.end()), c.left);
}

INSTANTIATE_TEST_SUITE_P(Lists, EraseLastTest,
                         ::testing::Values(EraseCase{{}, 1, {}}, EraseCase{{1}, 1, {}}, EraseCase{{1, 2, 3}, 3, {1, 2}},
                                           EraseCase{{1, 2, 3}, 1, {2, 3}}, EraseCase{{1, 2, 1, 3}, 1, {1, 2, 3}},
                                           EraseCase{{4, 5}, 6, {4, 5}}));

}  // namespace

namespace {

// A container reading a record that adopts a new entity, one read before, and a new vertex from
// the model's slabs (unless the sanitizer watches), in that order.
class RecordAdoptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentUndoManager(nullptr);
        fresh = new TestEntity;
        earlier = new TestEntity;
        vertex = new CVertex(orbisk::geometry::CPoint3d(1, 2, 3));
    }
    // Notes the three as the record adopts them; the guard goes at the end of the call.
    void ReadRecord(bool succeeds)
    {
        CRecordAdoptions adopted(container, [this](CEntity* entity) { removed.push_back(entity); });
        adopted.Reserve(3);
        for (auto [entity, madeHere] : {std::pair<CEntity*, bool>{fresh, true}, {earlier, false}, {vertex, true}}) {
            entity->SetParent(&container);
            adopted.Note(entity, madeHere);
        }
        if (succeeds)
            adopted.Keep();
    }

    CZephyronModel model;
    CCurrentModelScope current{&model};
    TestEntity container;
    TestEntity* fresh = nullptr;
    TestEntity* earlier = nullptr;
    CVertex* vertex = nullptr;
    std::vector<CEntity*> removed;
};

}  // namespace

TEST_F(RecordAdoptionsTest, AFailedRecordGivesUpWhatItAdoptedTheLastFirst)
{
    const int destroyedBefore = TestEntity::destroyed;
    const size_t liveBefore = model.GetEntitySlabs()->GetLiveCount();
    ReadRecord(false);

    EXPECT_EQ(removed, (std::vector<CEntity*>{vertex, earlier, fresh}));
    // What the record made goes with it; what was read before waits in the pool for an owner.
    EXPECT_EQ(TestEntity::destroyed, destroyedBefore + 1);
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(),
              liveBefore - (CEntitySlabs::AreSlabsUsedForEntities() ? 1 : 0));
    EXPECT_EQ(earlier->GetParent(), nullptr);
    EXPECT_TRUE(model.GetDroppedObjects().Contains(earlier));
}

TEST_F(RecordAdoptionsTest, AKeptRecordLeavesItsAdoptionsWithTheContainer)
{
    ReadRecord(true);
    EXPECT_TRUE(removed.empty());
    for (CEntity* entity : std::initializer_list<CEntity*>{fresh, earlier, vertex})
        EXPECT_EQ(entity->GetParent(), &container);
    for (CEntity* entity : std::initializer_list<CEntity*>{vertex, earlier, fresh})
        delete entity;
}

