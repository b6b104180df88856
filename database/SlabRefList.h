#pragma once
// CSlabRefList<T>: an ordered list of entities held in 32-bit links (CSlabRef) instead of 64-bit
// pointers. A component lists every edge and face it holds, millions of them in a large model,
// so the list's width counts as much as a field of those entities.
//
// The list reads as a vector of T* does (size, indexing, iteration, std algorithms): iterators
// yield the entity pointer by value, since no pointer is stored to refer to. Searches compare the
// links themselves, which name one entity each, so a search never decodes the list.
//
// Under AddressSanitizer a link is the plain pointer (see CSlabRef), and so are the items here.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "database/EntitySlabs.h"
#include "platform/mfc/FreshPages.h"

template <class T>
class CSlabRefList {
    using Link = CSlabRef<T>;
    // The link's own bits, for comparing links without decoding them.
    using Bits = std::conditional_t<sizeof(Link) == sizeof(uint32_t), uint32_t, uintptr_t>;
    static_assert(sizeof(Link) == sizeof(Bits) && std::is_trivially_copyable_v<Link>);
    static Bits BitsOf(Link link) { return std::bit_cast<Bits>(link); }

public:
    using value_type = T*;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T*;
        using difference_type = ptrdiff_t;
        using reference = T*;
        using pointer = void;

        const_iterator() = default;
        T* operator*() const { return m_link->Get(); }
        T* operator[](difference_type n) const { return m_link[n].Get(); }
        const_iterator& operator++()
        {
            ++m_link;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_link++); }
        const_iterator& operator--()
        {
            --m_link;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_link--); }
        const_iterator& operator+=(difference_type n)
        {
            m_link += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_link -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.m_link - b.m_link; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_link == b.m_link; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.m_link <=> b.m_link; }

    private:
        friend class CSlabRefList;
        explicit const_iterator(const Link* link) : m_link(link) {}
        const Link* m_link = nullptr;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CSlabRefList() = default;

    size_t size() const { return m_links.size(); }
    bool empty() const { return m_links.empty(); }
    size_t capacity() const { return m_links.capacity(); }
    T* operator[](size_t index) const { return m_links[index].Get(); }
    T* front() const { return m_links.front().Get(); }
    T* back() const { return m_links.back().Get(); }
    const_iterator begin() const { return const_iterator(m_links.data()); }
    const_iterator end() const { return const_iterator(m_links.data() + m_links.size()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    // The items as plain pointers: a snapshot to walk while the list changes.
    std::vector<T*> ToVector() const { return std::vector<T*>(begin(), end()); }

    // The first place of the item, or end().
    const_iterator Find(const T* item) const
    {
        const Bits wanted = BitsOf(Link(const_cast<T*>(item)));
        const Link* link = m_links.data();
        const Link* const last = link + m_links.size();
        while (link != last && BitsOf(*link) != wanted)
            ++link;
        return const_iterator(link);
    }
    bool Contains(const T* item) const { return Find(item) != end(); }

    void reserve(size_t count) { m_links.reserve(count); }
    void push_back(T* item) { m_links.emplace_back(item); }
    void pop_back() { m_links.pop_back(); }
    void clear() { m_links.clear(); }
    const_iterator erase(const_iterator place)
    {
        const auto index = place.m_link - m_links.data();
        m_links.erase(m_links.begin() + index);
        return const_iterator(m_links.data() + index);
    }
    // Takes the first (or last) entry equal to the item out; false when there was none.
    bool EraseFirst(const T* item)
    {
        const const_iterator found = Find(item);
        if (found == end())
            return false;
        erase(found);
        return true;
    }
    bool EraseLast(const T* item)
    {
        // From the back: what a failed record gives up, it listed last.
        const Bits wanted = BitsOf(Link(const_cast<T*>(item)));
        for (size_t i = m_links.size(); i-- > 0;) {
            if (BitsOf(m_links[i]) == wanted) {
                m_links.erase(m_links.begin() + static_cast<ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    // Takes out every item for which gone(item) holds, keeping the order of the others; returns
    // how many went.
    template <class Predicate>
    size_t EraseIf(Predicate gone)
    {
        return std::erase_if(m_links, [&gone](const Link& link) { return gone(link.Get()); });
    }

    // For a list filled in order into room set aside by reserve: see ::PrepareAhead.
    void PrepareAhead(size_t& prepared) { ::PrepareAhead(m_links, prepared); }

private:
    std::vector<Link> m_links;
};
