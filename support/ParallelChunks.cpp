#include "support/ParallelChunks.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace orbisk::utils {

namespace {

// Beyond this, more threads mostly wait on memory.
constexpr int kMaxChunks = 8;

int Cores()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxChunks);
}

}  // namespace

int ChunkCount(size_t count, size_t minimum)
{
    const size_t bySize = count / std::max<size_t>(minimum, 1);
    return static_cast<int>(std::clamp<size_t>(bySize, 1, static_cast<size_t>(Cores())));
}

void ChunkRange(size_t count, int chunks, int chunk, size_t& begin, size_t& end)
{
    const auto n = static_cast<size_t>(std::max(chunks, 1));
    const auto i = static_cast<size_t>(std::clamp(chunk, 0, chunks));
    // The remainder goes one item each to the first chunks.
    const size_t size = count / n;
    const size_t extra = count % n;
    begin = i * size + std::min(i, extra);
    end = begin + size + (i < extra ? 1 : 0);
}

void ForEachChunk(size_t count, size_t minimum, const std::function<void(int, size_t, size_t)>& work)
{
    if (count == 0)
        return;
    const int chunks = ChunkCount(count, minimum);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(chunks));
    auto run = [&](int chunk) {
        size_t begin = 0;
        size_t end = 0;
        ChunkRange(count, chunks, chunk, begin, end);
        try {
            work(chunk, begin, end);
        } catch (...) {
            failures[static_cast<size_t>(chunk)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(chunks - 1));
    for (int chunk = 1; chunk < chunks; ++chunk) {
        try {
            threads.emplace_back(run, chunk);
        } catch (const std::system_error&) {
            // No thread to be had: the chunk is done here, after the first.
            threads.emplace_back();
        }
    }
    run(0);
    for (size_t i = 0; i < threads.size(); ++i) {
        if (threads[i].joinable())
            threads[i].join();
        else
            run(static_cast<int>(i) + 1);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

}  // namespace orbisk::utils
