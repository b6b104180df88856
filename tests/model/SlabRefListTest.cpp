// A list of entities held in 32-bit links reads as a vector of pointers: entities from a model's
// slabs and from the general heap come back in order through indexing, iteration and the std
// algorithms, and searching and erasing find the entity named, the first or the last of equal
// entries as asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "database/CurrentModel.h"
#include "database/EntitySlabs.h"
#include "database/SlabRefList.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;

namespace {

class SlabRefListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No undo manager is current while these vertices are made.
        SetCurrentUndoManager(nullptr);
        // Alternately from the model's slabs (unless the sanitizer watches) and from the heap.
        for (int i = 0; i < 6; ++i) {
            // Even-numbered vertices are made while the model is current, so they may come from
            // its slabs.
            if (i % 2 == 0) {
                CCurrentModelScope current(&model);
                vertices.emplace_back(new CVertex(CPoint3d(i, 0, 0)));
            } else {
                vertices.emplace_back(new CVertex(CPoint3d(i, 0, 0)));
            }
        }
    }
    // Vertices are numbered 0 to 5 by creation order, and their x coordinate equals the number.
    CVertex* At(size_t i) const { return vertices[i].get(); }
    std::vector<CVertex*> Pointers(std::initializer_list<size_t> indices) const
    {
        std::vector<CVertex*> result;
        for (size_t i : indices)
            result.push_back(At(i));
        return result;
    }
    CSlabRefList<CVertex> ListOf(std::initializer_list<size_t> indices) const
    {
        CSlabRefList<CVertex> list;
        for (size_t i : indices)
            list.push_back(At(i));
        return list;
    }

    CZephyronModel model;
    // Declared after the model, so the vertices are destroyed before the model and its slabs.
    std::vector<std::unique_ptr<CVertex>> vertices;
};

}  // namespace

TEST_F(SlabRefListTest, SlabAndHeapEntitiesComeBackInTheOrderAppended)
{
    // Vertex 0 is a slab block exactly when slabs are in use, and odd vertices never are, so the
    // list mixes both kinds whenever slabs are on.
    ASSERT_EQ(CEntitySlabs::IsSlabBlock(At(0)), CEntitySlabs::AreSlabsUsedForEntities());
    ASSERT_FALSE(CEntitySlabs::IsSlabBlock(At(1)));
    const CSlabRefList<CVertex> list = ListOf({3, 0, 1, 4, 2, 5});
    const std::vector<CVertex*> expected = Pointers({3, 0, 1, 4, 2, 5});

    ASSERT_EQ(list.size(), expected.size());
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.front(), At(3));
    EXPECT_EQ(list.back(), At(5));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list[i], expected[i]) << i;
    std::vector<CVertex*> walked;
    for (CVertex* vertex : list)
        walked.push_back(vertex);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(list.ToVector(), expected);
    EXPECT_EQ(std::vector<CVertex*>(list.rbegin(), list.rend()),
              std::vector<CVertex*>(expected.rbegin(), expected.rend()));
    // The iterators are random access: the difference is the size, and begin()[3] is the fourth
    // entry, vertex 4 in the order 3 0 1 4 2 5.
    EXPECT_EQ(list.end() - list.begin(), 6);
    EXPECT_EQ(list.begin()[3], At(4));
    EXPECT_TRUE(CSlabRefList<CVertex>().empty());
}

TEST_F(SlabRefListTest, SearchesFindTheEntityNamedWhereverItCameFrom)
{
    const CSlabRefList<CVertex> list = ListOf({0, 1, 2, 3});
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(list.Contains(At(i))) << i;
        // Find returns an iterator, and subtracting begin turns it into the index, which for list
        // 0 1 2 3 equals the vertex number.
        EXPECT_EQ(list.Find(At(i)) - list.begin(), static_cast<ptrdiff_t>(i));
        EXPECT_EQ(std::find(list.begin(), list.end(), At(i)) - list.begin(), static_cast<ptrdiff_t>(i));
    }
    EXPECT_FALSE(list.Contains(At(4)));
    EXPECT_FALSE(list.Contains(At(5)));
    // A null pointer is never listed, so it must not be reported as contained.
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_EQ(list.Find(At(4)), list.end());
}

TEST_F(SlabRefListTest, ErasingTakesTheEntryAskedForAndKeepsTheOrderOfTheOthers)
{
    struct Case {
        const char* what;
        // Only captureless lambdas are used, so each converts to this plain function pointer.
        void (*erase)(CSlabRefList<CVertex>& list, CVertex* a, CVertex* b);
        std::initializer_list<size_t> left;
    };
    // The list is a b c a b (vertices 0 1 2 0 1).
    const Case cases[] = {
        {"the first of two", [](auto& list, CVertex* a, CVertex*) { EXPECT_TRUE(list.EraseFirst(a)); },
         {1, 2, 0, 1}},
        {"the last of two", [](auto& list, CVertex* a, CVertex*) { EXPECT_TRUE(list.EraseLast(a)); },
         {0, 1, 2, 1}},
        {"the last, from the heap", [](auto& list, CVertex*, CVertex* b) { EXPECT_TRUE(list.EraseLast(b)); },
         {0, 1, 2, 0}},
        {"none unlisted",
         [](auto& list, CVertex*, CVertex*) {
             EXPECT_FALSE(list.EraseFirst(nullptr));
             EXPECT_FALSE(list.EraseLast(nullptr));
         },
         {0, 1, 2, 0, 1}},
        {"every equal one",
         [](auto& list, CVertex* a, CVertex*) {
             // Every entry equal to a goes, so EraseIf reports 2 for the two copies of vertex 0.
             EXPECT_EQ(list.EraseIf([a](const CVertex* v) { return v == a; }), 2u);
         },
         {1, 2, 1}},
        {"at a place",
         [](auto& list, CVertex*, CVertex*) {
             // erase returns the iterator that follows the erased place, which is now list[1],
             // vertex 2.
             const auto next = list.erase(list.begin() + 1);
             EXPECT_EQ(*next, list[1]);
         },
         {0, 2, 0, 1}},
        {"the back", [](auto& list, CVertex*, CVertex*) { list.pop_back(); }, {0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh list, so no case sees another's erasures.
        CSlabRefList<CVertex> list = ListOf({0, 1, 2, 0, 1});
        c.erase(list, At(0), At(1));
        EXPECT_EQ(list.ToVector(), Pointers(c.left)) << c.what;
    }
}

TEST_F(SlabRefListTest, ACopyIsASnapshotThatLaterChangesLeaveAlone)
{
    CSlabRefList<CVertex> list = ListOf({0, 1, 2});
    // The snapshot must keep 0 1 2 after the original is cleared and refilled.
    const CSlabRefList<CVertex> snapshot = list;
    list.clear();
    list.push_back(At(5));
    EXPECT_EQ(snapshot.ToVector(), Pointers({0, 1, 2}));
    EXPECT_EQ(list.ToVector(), Pointers({5}));
}

TEST_F(SlabRefListTest, ALargeListFillsTheRoomSetAsideForIt)
{
    // Filled as a reader fills a component's list: room from the count, pages prepared ahead.
    constexpr size_t kCount = 1u << 20;
    CSlabRefList<CVertex> list;
    list.reserve(kCount);
    // The capacity set by reserve is recorded, and it must still hold after every push, so the
    // list never regrows.
    const size_t room = list.capacity();
    size_t prepared = 0;
    for (size_t i = 0; i < kCount; ++i) {
        // PrepareAhead is called before each push, with the running counter, just as a reader
        // does.
        list.PrepareAhead(prepared);
        // i % 6 cycles through the fixture's vertices, so entry i is always At(i % 6).
        list.push_back(At(i % vertices.size()));
    }
    EXPECT_EQ(list.capacity(), room);
    ASSERT_EQ(list.size(), kCount);
    // The samples are the first two entries, one just past the middle and the last.
    for (size_t i : {size_t{0}, size_t{1}, kCount / 2 + 1, kCount - 1})
        EXPECT_EQ(list[i], At(i % vertices.size())) << i;
}
