#pragma once
// Work on many items spread over the processor's cores: the items are cut into consecutive
// chunks, done at once on threads the process keeps for them (the first on the caller's, and
// any no kept thread is free for), and all are finished when the call returns. For work that
// only reads what the chunks share and writes to its own chunk's output; joining the outputs in
// chunk order gives what one pass in order gives. Small counts stay on the caller's thread: a
// thread is worth handing work to for thousands of items.

#include <cstddef>
#include <functional>

namespace orbisk::utils {

// How many chunks count items make, at least minimum items each: 1 up to twice the minimum,
// never more than the cores (at most 8).
int ChunkCount(size_t count, size_t minimum);

// The items [begin, end) of chunk number chunk (0 first) when count items make chunks chunks.
void ChunkRange(size_t count, int chunks, int chunk, size_t& begin, size_t& end);

// Calls work(chunk, begin, end) once for each of the chunks count items make, concurrently.
// An exception thrown by one chunk's work is thrown again here, after every chunk has finished.
void ForEachChunk(size_t count, size_t minimum, const std::function<void(int, size_t, size_t)>& work);

}  // namespace orbisk::utils
