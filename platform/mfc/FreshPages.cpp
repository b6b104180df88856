#include "platform/mfc/FreshPages.h"

#include <sys/mman.h>

#include <cstdint>

// Older C libraries lack the name; the systems that lack the call refuse it with EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr uintptr_t kPage = 4096;
// Below this a few faults cost less than the calls.
constexpr uintptr_t kLeastRange = 16 * kPage;

}  // namespace

void PrepareFreshPages(void* begin, size_t bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(begin);
    if (bytes < kLeastRange || start > UINTPTR_MAX - bytes)
        return;
    const uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (start + bytes) & ~(kPage - 1);
    if (last <= first || last - first < kLeastRange)
        return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}
