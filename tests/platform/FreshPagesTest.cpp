// Preparing the pages of a large buffer maps them without touching what they hold.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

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
