// Work cut into chunks: every item is done once, by the chunk its place in order gives it; the
// chunks run at once on the threads kept for them; and a failure in one comes back to the caller.

#include "support/ParallelChunks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

TEST(ParallelChunksTest, EveryItemIsDoneOnceAndTheChunksRunAtOnce)
{
    const size_t count = 50000;
    const int chunks = ChunkCount(count, 1000);
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        std::vector<int> done(count, 0);
        std::vector<std::thread::id> threads(static_cast<size_t>(chunks));
        // Each chunk waits for all to have started: chunks done one after another would not
        // see it (the wait gives up after a while rather than hang the test).
        std::atomic<int> started = 0;
        std::atomic<int> sawAll = 0;
        ForEachChunk(count, 1000, [&](int chunk, size_t begin, size_t end) {
            threads[static_cast<size_t>(chunk)] = std::this_thread::get_id();
            ++started;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (started.load() < chunks && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (started.load() == chunks)
                ++sawAll;
            for (size_t i = begin; i < end; ++i)
                ++done[i];
        });
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(done[i], 1) << i;
        EXPECT_EQ(sawAll.load(), chunks);
        EXPECT_EQ(threads[0], std::this_thread::get_id()) << "the first chunk on the caller's thread";
    }
}

// A chunk may cut its own work into chunks.
size_t NestedChunksDone()
{
    std::atomic<size_t> done = 0;
    ForEachChunk(16, 2, [&](int, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            ForEachChunk(4000, 500, [&](int, size_t from, size_t to) { done += to - from; });
    });
    return done.load();
}

TEST(ParallelChunksTest, ChunksWithinChunksFinish)
{
    EXPECT_EQ(NestedChunksDone(), 16u * 4000u);
}

// A child process made by fork has none of its parent's threads, and still gets its work done.
TEST(ParallelChunksTest, AForkedChildsChunksFinish)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not start threads after a multi-threaded fork";
#endif
    EXPECT_EQ(NestedChunksDone(), 16u * 4000u);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        _exit(NestedChunksDone() == 16u * 4000u ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
