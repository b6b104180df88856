#pragma once
// Large buffers about to be filled. Every fresh page costs a fault the first time it is written,
// and on the virtual machines the viewer often runs on a fault costs tens of microseconds, far
// more than the bytes it maps: a reader that fills megabytes of fresh memory spends more time in
// faults than in reading.

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Maps every whole page inside the range at once, in one call instead of a fault per page. Huge
// pages are not asked for: where the file cache fills the free memory, as it soon does, the
// system would compact memory for each one first, at a cost far above the faults saved (it may
// still use them where it has them free). The contents are unchanged. Only for memory that is
// written soon after: the pages are committed. Ranges smaller than a few pages are left alone;
// failures (an older system) too.
void PrepareFreshPages(void* begin, size_t bytes);

// How far ahead PrepareAhead prepares a list's room.
inline constexpr size_t kPrepareAheadBytes = size_t{2} << 20;

// For a list filled in order after room was set aside for it (from a count read from a file,
// say): once it holds `prepared` items, prepares the pages of the next stretch of its room and
// moves `prepared` to the end of that stretch (start with 0). Room that a count set aside is
// prepared only as the list reaches it, so a count that the items never fill commits nothing.
template <class T, class Allocator>
void PrepareAhead(std::vector<T, Allocator>& list, size_t& prepared)
{
    if (list.size() < prepared)
        return;
    const size_t stretch = std::min(list.capacity() - list.size(), kPrepareAheadBytes / sizeof(T));
    if (stretch > 0)
        PrepareFreshPages(list.data() + list.size(), stretch * sizeof(T));
    prepared = list.size() + std::max<size_t>(stretch, 1);
}

// list.assign(count, value), with the pages of new room mapped at once before they are filled: for
// large arrays made whole and then written. Room the list already has is reused as it is.
template <class T, class Allocator>
void AssignOnFreshPages(std::vector<T, Allocator>& list, size_t count, const T& value)
{
    if (count > list.capacity()) {
        // Nothing to keep: emptied first, so that the new room is not copied into.
        list.clear();
        list.reserve(count);
        PrepareFreshPages(list.data(), count * sizeof(T));
    }
    list.assign(count, value);
}

// CFreshPagesAhead: prepares ranges of fresh pages on threads of its own, so that the work of
// the system on the next buffer's pages is done on other cores while the caller fills the one
// before. On the virtual machines the viewer often runs on, mapping a page (PrepareFreshPages)
// is not all: the first write to each page from the program still costs a fault in the machine
// below, invisible here and far dearer than the mapping, dearer even than filling the page. The
// threads therefore also write to each page, leaving its bytes as they were, and share each range
// in stripes, so that they keep ahead of a caller that fills pages faster than one of them could
// fault them in.
//
// The caller asks for a range a buffer ahead of its need, and takes it only once the threads are
// through with it (IsThrough); until then it takes other memory, so that they never write the
// same bytes. Only a few ranges wait at a time, and each is memory its owner set aside already,
// so nothing here commits more than the owners asked for. The owner must not free a range until
// the threads are through with it: it stops them (Stop, or the destructor) before it frees the
// ranges it asked for.
class CFreshPagesAhead {
public:
    CFreshPagesAhead() = default;
    ~CFreshPagesAhead() { Stop(); }
    CFreshPagesAhead(const CFreshPagesAhead&) = delete;
    CFreshPagesAhead& operator=(const CFreshPagesAhead&) = delete;

    // Hands the range to the threads, which start with the first range. Returns the range's
    // ticket; 0 when the range was not taken (too many are waiting, or no thread could be
    // started), and its pages then fault as they come.
    uint64_t Prepare(void* begin, size_t bytes);
    // Whether the threads are through with the ticket's range: prepared, or dropped by Stop.
    // Never for ticket 0. Ranges are through in the order they were handed over.
    bool IsThrough(uint64_t ticket) const
    {
        return ticket != 0 && ticket <= m_through.load(std::memory_order_acquire);
    }
    // Drops the stripes not begun, waits for those being prepared and ends the threads; the
    // ranges may be freed after it. A later Prepare starts new threads.
    void Stop();

private:
    struct Range {
        char* begin = nullptr;
        size_t bytes = 0;
        // Stripes handed to a thread, and stripes not finished.
        size_t begun = 0;
        size_t unfinished = 0;
    };
    static constexpr size_t kMaxWaiting = 8;
    static constexpr size_t kMaxThreads = 3;

    bool StartThreads();
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The ranges the threads are not through with, a ring from m_first.
    std::array<Range, kMaxWaiting> m_ranges{};
    size_t m_first = 0;
    size_t m_rangeCount = 0;
    // Tickets handed out; the threads are through with every ticket up to m_through.
    uint64_t m_tickets = 0;
    std::atomic<uint64_t> m_through{0};
    bool m_stopping = false;
    size_t m_stripes = 1;
    std::vector<std::thread> m_threads;
};
