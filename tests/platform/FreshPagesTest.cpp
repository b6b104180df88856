// Preparing the pages of a large buffer maps them without touching what they hold; a list sized
// anew on fresh pages holds what it was given.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/FreshPages.h"

namespace {

struct Range {
    size_t offset;
    size_t bytes;
};

class FreshPagesTest : public ::testing::TestWithParam<Range> {};

TEST_P(FreshPagesTest, TheBytesInsideAndAroundTheRangeStayAsTheyWere)
{
    constexpr size_t kBuffer = size_t{6} << 20;
    constexpr size_t kAlignment = size_t{2} << 20;
    // Aligned like the large blocks that readers prepare, which the system may back with huge pages.
    std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(std::aligned_alloc(kAlignment, kBuffer)), &std::free);
    ASSERT_TRUE(buffer);
    uint8_t* bytes = buffer.get();
    for (size_t i = 0; i < kBuffer; i += 1021)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);

    const Range range = GetParam();
    PrepareFreshPages(bytes + range.offset, range.bytes);

    for (size_t i = 0; i < kBuffer; i += 1021)
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + 3)) << "byte " << i;
    // The pages stay writable.
    for (const size_t at : {range.offset, range.offset + range.bytes / 2, range.offset + range.bytes - 1}) {
        bytes[at] = 0xAB;
        EXPECT_EQ(bytes[at], 0xAB);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, FreshPagesTest,
                         ::testing::Values(Range{0, 1}, Range{5, 100}, Range{0, 4096 * 16},
                                           Range{123, 4096 * 40 + 17}, Range{0, size_t{2} << 20},
                                           Range{4096 + 9, (size_t{4} << 20) + 33},
                                           Range{0, size_t{6} << 20}));

TEST(FreshPages, NullAndEmptyRangesAreLeftAlone)
{
    PrepareFreshPages(nullptr, 0);
    PrepareFreshPages(nullptr, 10);
    uint8_t byte = 9;
    PrepareFreshPages(&byte, 0);
    EXPECT_EQ(byte, 9);
}

// Sized anew, a list holds the value everywhere, whether it had room enough (kept) or grew into
// fresh pages (what it held before is not copied, only overwritten).
TEST(FreshPages, AListAssignedOnFreshPagesHoldsTheValueEverywhere)
{
    struct Case {
        size_t before;
        size_t count;
    };
    for (const Case& c : {Case{0, 3}, Case{100, 40}, Case{10, size_t{1} << 20}, Case{size_t{1} << 20, 5}}) {
        std::vector<float> list(c.before, 2.0f);
        const size_t room = list.capacity();
        AssignOnFreshPages(list, c.count, 0.5f);
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(std::count(list.begin(), list.end(), 0.5f), static_cast<std::ptrdiff_t>(c.count));
        if (c.count <= room) {
            EXPECT_EQ(list.capacity(), room) << "the room it had is kept";
        }
    }
}

}  // namespace

// Ranges handed to the thread ahead are prepared without a change to their bytes, in order; a
// stop drops those not begun and leaves the thread through with every ticket, and a later range
// starts the thread again.
TEST(FreshPagesAhead, RangesArePreparedOnTheThreadAndAStopLeavesNoneInHand)
{
    constexpr size_t kRange = size_t{1} << 20;
    constexpr size_t kRanges = 12;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[kRange * kRanges]);
    for (size_t i = 0; i < kRange * kRanges; i += 4096)
        bytes[i] = static_cast<uint8_t>(i / 4096);

    CFreshPagesAhead ahead;
    EXPECT_FALSE(ahead.IsThrough(0));
    std::vector<uint64_t> tickets;
    for (size_t round = 0; round < 2; ++round) {
        tickets.clear();
        for (size_t r = 0; r < kRanges; ++r)
            tickets.push_back(ahead.Prepare(bytes.get() + r * kRange, kRange));
        // Only a few wait at a time: the rest are refused with ticket 0.
        EXPECT_NE(tickets.front(), 0u);
        for (size_t r = 1; r < kRanges; ++r) {
            if (tickets[r] != 0)
                EXPECT_GT(tickets[r], tickets[r - 1]);
        }
        ahead.Stop();
        for (const uint64_t ticket : tickets)
            EXPECT_EQ(ahead.IsThrough(ticket), ticket != 0);
    }
    for (size_t i = 0; i < kRange * kRanges; i += 4096)
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(i / 4096)) << "byte " << i;
    // Stopping a stopped one, and the destructor after it, do nothing.
    ahead.Stop();
}
