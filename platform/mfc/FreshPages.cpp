#include "platform/mfc/FreshPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>

// Older C libraries lack the name; the systems that lack the call refuse it with EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr uintptr_t kPage = 4096;
// Below this a few faults cost less than the calls.
constexpr uintptr_t kLeastRange = 16 * kPage;

// A write that keeps the byte: what the machine below needs to map the page for this program.
void WriteEveryPage(void* begin, size_t bytes)
{
    auto* const first = static_cast<char*>(begin);
    for (size_t at = 0; at < bytes; at += kPage)
        std::atomic_ref<char>(first[at]).fetch_or(0, std::memory_order_relaxed);
}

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

bool CFreshPagesAhead::StartThreads()
{
    // One core is the caller's, and the threads only help while they have cores of their own.
    const size_t cores = std::thread::hardware_concurrency();
    const size_t wanted = std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, kMaxThreads);
    m_stopping = false;
    try {
        m_threads.reserve(wanted);
        while (m_threads.size() < wanted)
            m_threads.emplace_back([this] { Run(); });
    } catch (const std::exception&) {
        if (m_threads.empty())
            return false;
    }
    m_stripes = m_threads.size();
    return true;
}

uint64_t CFreshPagesAhead::Prepare(void* begin, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_rangeCount == kMaxWaiting || (m_threads.empty() && !StartThreads()))
        return 0;
    m_ranges[(m_first + m_rangeCount) % kMaxWaiting] = {static_cast<char*>(begin), bytes, 0, m_stripes};
    ++m_rangeCount;
    m_wake.notify_all();
    return ++m_tickets;
}

void CFreshPagesAhead::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_threads.empty())
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_first = m_rangeCount = 0;
    m_through.store(m_tickets, std::memory_order_release);
}

void CFreshPagesAhead::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Range* range = nullptr;
        m_wake.wait(lock, [&] {
            if (m_stopping)
                return true;
            for (size_t i = 0; i < m_rangeCount && !range; ++i) {
                Range& candidate = m_ranges[(m_first + i) % kMaxWaiting];
                if (candidate.begun < m_stripes)
                    range = &candidate;
            }
            return range != nullptr;
        });
        if (m_stopping)
            return;
        // Whole pages to each stripe, the last taking what is left.
        const size_t stripe = range->begun++;
        const size_t pages = (range->bytes / kPage + m_stripes - 1) / m_stripes;
        const size_t from = std::min(range->bytes, stripe * pages * kPage);
        const size_t to =
            stripe + 1 == m_stripes ? range->bytes : std::min(range->bytes, from + pages * kPage);
        char* const begin = range->begin;
        lock.unlock();
        PrepareFreshPages(begin + from, to - from);
        WriteEveryPage(begin + from, to - from);
        lock.lock();
        --range->unfinished;
        // Ranges are through in order: the first ones whose stripes are all finished.
        while (m_rangeCount > 0 && m_ranges[m_first].unfinished == 0) {
            m_first = (m_first + 1) % kMaxWaiting;
            --m_rangeCount;
            m_through.fetch_add(1, std::memory_order_release);
        }
    }
}
