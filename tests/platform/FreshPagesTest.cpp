// Preparing the pages of a large buffer maps them without touching what they hold.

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
