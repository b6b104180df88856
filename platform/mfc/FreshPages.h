#pragma once
// Large buffers about to be filled. Every fresh page costs a fault the first time it is written,
// and on the virtual machines the viewer often runs on a fault costs tens of microseconds, far
// more than the bytes it maps: a reader that fills megabytes of fresh memory spends more time in
// faults than in reading.

#include <algorithm>
#include <cstddef>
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
