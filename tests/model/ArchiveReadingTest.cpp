// The helpers of the records that read lists: giving up what a failed record took.

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/ArchiveReading.h"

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
