// Work cut into chunks: every item is done once, by the chunk its place in order gives it; the
// chunks run at once on threads of their own; and a failure in one comes back to the caller.

#include "support/ParallelChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using orbisk::utils::ChunkCount;
using orbisk::utils::ChunkRange;
using orbisk::utils::ForEachChunk;

TEST(ParallelChunksTest, ChunksCoverTheItemsInOrderEachOnceAndDifferInSizeByOneAtMost)
{
    struct Case {
        size_t count;
        int chunks;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{7, 3}, Case{8, 4}, Case{100003, 8}, Case{5, 8}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items in " << c.chunks);
        size_t next = 0;
        size_t smallest = c.count;
        size_t largest = 0;
        for (int chunk = 0; chunk < c.chunks; ++chunk) {
            size_t begin = 0;
            size_t end = 0;
            ChunkRange(c.count, c.chunks, chunk, begin, end);
            EXPECT_EQ(begin, next);
            EXPECT_LE(begin, end);
            smallest = std::min(smallest, end - begin);
            largest = std::max(largest, end - begin);
            next = end;
        }
        EXPECT_EQ(next, c.count);
        EXPECT_LE(largest - smallest, 1u);
    }
}

TEST(ParallelChunksTest, SmallCountsMakeOneChunkAndLargeOnesNoMoreThanTheCores)
{
    EXPECT_EQ(ChunkCount(0, 100), 1);
    EXPECT_EQ(ChunkCount(199, 100), 1);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ChunkCount(200, 100), std::min(2, cores));
    EXPECT_LE(ChunkCount(1000000, 1), std::min(8, cores));
    EXPECT_GE(ChunkCount(1000000, 1), 1);
}

TEST(ParallelChunksTest, EveryItemIsDoneOnceAndTheChunksRunOnThreadsOfTheirOwn)
{
    const size_t count = 50000;
    std::vector<int> done(count, 0);
    std::vector<std::thread::id> threads(static_cast<size_t>(ChunkCount(count, 1000)));
    ForEachChunk(count, 1000, [&](int chunk, size_t begin, size_t end) {
        threads[static_cast<size_t>(chunk)] = std::this_thread::get_id();
        for (size_t i = begin; i < end; ++i)
            ++done[i];
    });
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(done[i], 1) << i;
    EXPECT_EQ(threads[0], std::this_thread::get_id()) << "the first chunk on the caller's thread";
    for (size_t i = 1; i < threads.size(); ++i)
        EXPECT_NE(threads[i], std::this_thread::get_id());
}

TEST(ParallelChunksTest, AFailingChunkIsReportedAfterTheOthersHaveFinished)
{
    std::atomic<size_t> done = 0;
    const size_t count = 40000;
    const int chunks = ChunkCount(count, 1000);
    EXPECT_THROW(ForEachChunk(count, 1000,
                              [&](int chunk, size_t begin, size_t end) {
                                  if (chunk == chunks - 1)
                                      throw std::runtime_error("the last chunk fails");
                                  done += end - begin;
                              }),
                 std::runtime_error);
    size_t begin = 0;
    size_t end = 0;
    ChunkRange(count, chunks, chunks - 1, begin, end);
    EXPECT_EQ(done.load(), count - (end - begin));
}
