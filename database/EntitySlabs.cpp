#include "database/EntitySlabs.h"

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/CurrentModel.h"
#include "database/IModelContext.h"
#include "platform/mfc/FreshPages.h"

namespace {

// All chunks of all sets lie in one range of address space reserved at the first chunk, so that
// a free tells a slab block from a heap block by two comparisons, and a 32-bit link names any
// block. The range only reserves addresses: a chunk's pages are committed when it is handed out
// and dropped when it comes back.
constexpr size_t kReservedSize = CEntitySlabs::kRangeSize;
// The chunk's first bytes name its slab; blocks start after them.
constexpr size_t kChunkHeaderSize = 64;

}  // namespace

class CChunkSpace {
public:
    static CChunkSpace& Get()
    {
        static CChunkSpace space;
        return space;
    }

    bool Contains(const void* block) const
    {
        const auto address = reinterpret_cast<uintptr_t>(block);
        return address >= m_begin.load(std::memory_order_acquire) && address < m_end.load(std::memory_order_acquire);
    }

    // A chunk with fresh zero pages, readable and writable; null when the range is used up or
    // cannot be had.
    char* TakeChunk()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Reserve())
            return nullptr;
        char* chunk = nullptr;
        if (!m_spare.empty()) {
            chunk = m_spare.back();
            m_spare.pop_back();
        } else if (m_next + CEntitySlabs::kChunkSize <= reinterpret_cast<char*>(m_end.load())) {
            chunk = m_next;
            m_next += CEntitySlabs::kChunkSize;
        } else {
            return nullptr;
        }
        if (mprotect(chunk, CEntitySlabs::kChunkSize, PROT_READ | PROT_WRITE) != 0) {
            m_spare.push_back(chunk);
            return nullptr;
        }
        return chunk;
    }

    // The pages go back to the system; the addresses stay reserved for the next chunk.
    void GiveBack(char* chunk)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        mmap(chunk, CEntitySlabs::kChunkSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
             0);
        m_spare.push_back(chunk);
    }

    size_t GetSpareCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_spare.size();
    }

private:
    bool Reserve()
    {
        if (m_begin.load() != 0)
            return true;
        if (m_failed)
            return false;
        void* range = mmap(nullptr, kReservedSize + CEntitySlabs::kChunkSize, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) {
            m_failed = true;
            return false;
        }
        const auto start = reinterpret_cast<uintptr_t>(range);
        const uintptr_t aligned = (start + CEntitySlabs::kChunkSize - 1) & ~(CEntitySlabs::kChunkSize - 1);
        m_next = reinterpret_cast<char*>(aligned);
        m_end.store(aligned + kReservedSize, std::memory_order_release);
        m_begin.store(aligned, std::memory_order_release);
        CEntitySlabs::s_rangeBase.store(aligned, std::memory_order_release);
        return true;
    }

    std::mutex m_mutex;
    std::atomic<uintptr_t> m_begin{0};
    std::atomic<uintptr_t> m_end{0};
    char* m_next = nullptr;
    bool m_failed = false;
    std::vector<char*> m_spare;
};

namespace {

// The numbers of heap addresses that links name: in blocks that never move, so that reading a
// number takes no lock; only numbering a new address does.
class CAddressNumbers {
public:
    static CAddressNumbers& Get()
    {
        static CAddressNumbers numbers;
        return numbers;
    }

    uint32_t Number(const void* address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto [where, added] = m_numbers.try_emplace(address, m_count);
        if (!added)
            return where->second;
        if (m_count >= kMaxCount) {
            m_numbers.erase(where);
            throw std::length_error("too many heap entities are linked");
        }
        const uint32_t number = m_count;
        std::atomic<const void*>*& block = m_blocks[number / kBlockSize];
        if (!block)
            block = new std::atomic<const void*>[kBlockSize];
        block[number % kBlockSize].store(address, std::memory_order_release);
        ++m_count;
        return number;
    }

    const void* Address(uint32_t number) const
    {
        return m_blocks[number / kBlockSize][number % kBlockSize].load(std::memory_order_acquire);
    }

private:
    static constexpr uint32_t kBlockSize = 1u << 16;
    // Numbers run from 0 to kMaxNumber.
    static constexpr uint32_t kMaxCount = slab_ref::kMaxNumber + 1;
    std::mutex m_mutex;
    std::unordered_map<const void*, uint32_t> m_numbers;
    uint32_t m_count = 0;
    std::array<std::atomic<const void*>*, kMaxCount / kBlockSize> m_blocks{};
};

}  // namespace

uint32_t slab_ref::NumberAddress(const void* address)
{
    // A reader links millions of entities to the same few heap objects (their component, material
    // and layer): the numbers last given out on this thread answer without the lock. An address
    // keeps its number for good, so a remembered one never goes stale.
    struct Remembered {
        const void* address = nullptr;
        uint32_t number = 0;
    };
    constexpr size_t kRemembered = 16;
    thread_local std::array<Remembered, kRemembered> remembered;
    Remembered& slot = remembered[(reinterpret_cast<uintptr_t>(address) >> 4) % kRemembered];
    if (slot.address != address)
        slot = {address, CAddressNumbers::Get().Number(address)};
    return slot.number;
}

const void* slab_ref::AddressOfNumber(uint32_t number)
{
    return CAddressNumbers::Get().Address(number);
}

class CEntitySlabs::CSlab {
public:
    CSlab(CEntitySlabs& set, size_t blockSize) : m_set(set), m_blockSize(blockSize) {}
    ~CSlab()
    {
        for (char* chunk : m_chunks)
            CChunkSpace::Get().GiveBack(chunk);
        GiveBackChunkAhead();
    }
    CSlab(const CSlab&) = delete;
    CSlab& operator=(const CSlab&) = delete;

    size_t GetBlockSize() const { return m_blockSize; }
    size_t GetChunkCount() const { return m_chunks.size(); }
    size_t GetFreeCount() const { return m_freeCount; }
    CEntitySlabs& GetSet() const { return m_set; }
    bool HasChunkAhead() const { return m_ahead != nullptr; }

    // Only once the thread preparing it is stopped.
    void GiveBackChunkAhead()
    {
        if (m_ahead)
            CChunkSpace::Get().GiveBack(std::exchange(m_ahead, nullptr));
    }

    void* Allocate()
    {
        if (m_free) {
            void* block = m_free;
            m_free = *static_cast<void**>(block);
            --m_freeCount;
            return block;
        }
        if (m_next + m_blockSize > m_end && !AddChunk())
            return nullptr;
        if (m_next + m_blockSize > m_prepared)
            PrepareNextStretch();
        void* block = m_next;
        m_next += m_blockSize;
        return block;
    }

    void Free(void* block)
    {
        *static_cast<void**>(block) = m_free;
        m_free = block;
        ++m_freeCount;
    }

private:
    bool AddChunk()
    {
        const bool first = m_chunks.empty();
        // The chunk ahead once the thread is through with it; until then the thread may still be
        // writing to it, and the slab goes on with a chunk of its own. One the thread refused
        // (ticket 0) is used as it is.
        char* chunk = nullptr;
        bool aheadPrepared = false;
        if (m_ahead && (m_aheadTicket == 0 || m_set.m_pagesAhead->IsThrough(m_aheadTicket))) {
            aheadPrepared = m_aheadTicket != 0;
            chunk = std::exchange(m_ahead, nullptr);
        } else {
            chunk = CChunkSpace::Get().TakeChunk();
        }
        if (!chunk)
            return false;
        // A slab's first chunk has its pages mapped one fault at a time, as they are reached:
        // most models are small, and mapping stretches ahead for each slab would make every
        // small model cost megabytes.
        m_prepared = first || aheadPrepared ? chunk + kChunkSize : chunk;
        m_chunks.push_back(chunk);
        *reinterpret_cast<CSlab**>(chunk) = this;
        m_next = chunk + kChunkHeaderSize;
        m_end = chunk + kChunkSize;
        if (!first && !m_ahead)
            TakeChunkAhead();
        return true;
    }

    // A slab past its first chunk belongs to a large model: while it is read, the chunk after
    // this one is taken now and its pages prepared by the set's thread.
    void TakeChunkAhead()
    {
        CFreshPagesAhead* const pagesAhead = m_set.m_pagesAhead.get();
        if (!pagesAhead)
            return;
        m_ahead = CChunkSpace::Get().TakeChunk();
        if (m_ahead)
            m_aheadTicket = pagesAhead->Prepare(m_ahead, kChunkSize);
    }

    // A large model fills chunk after chunk: their pages are mapped a stretch ahead of the
    // blocks handed out, one call for many pages instead of a fault each, and without asking
    // for huge pages (see PrepareFreshPages).
    void PrepareNextStretch()
    {
        constexpr size_t kStretch = size_t{256} << 10;
        char* const until =
            m_end - m_prepared > static_cast<ptrdiff_t>(kStretch) ? m_prepared + kStretch : m_end;
        PrepareFreshPages(m_prepared, static_cast<size_t>(until - m_prepared));
        m_prepared = until;
    }

    CEntitySlabs& m_set;
    size_t m_blockSize;
    void* m_free = nullptr;
    size_t m_freeCount = 0;
    char* m_next = nullptr;
    char* m_end = nullptr;
    // The end of the pages of the current chunk that are mapped already.
    char* m_prepared = nullptr;
    std::vector<char*> m_chunks;
    // The next chunk, taken ahead while a file is read, and its ticket with the set's thread.
    char* m_ahead = nullptr;
    uint64_t m_aheadTicket = 0;
};

CEntitySlabs* CEntitySlabs::Create()
{
    return new CEntitySlabs;
}

CEntitySlabs::~CEntitySlabs()
{
    EndReadingAhead();
    for (CSlab* slab : m_slabs)
        delete slab;
    for (CSlab* slab : m_smallSlabs)
        delete slab;
}

void CEntitySlabs::Release()
{
    EndReadingAhead();
    m_released = true;
    if (m_live == 0)
        delete this;
}

void CEntitySlabs::BlockFreed()
{
    --m_live;
    if (m_released && m_live == 0)
        delete this;
}

void* CEntitySlabs::Allocate(int entityType, size_t size)
{
    if (entityType < 0 || entityType >= kMaxSlabs || size == 0 || size > kMaxBlockSize)
        return nullptr;
    // Blocks are kept 8-byte aligned, which is all the entity classes ask for.
    const size_t blockSize = (size + 7) & ~size_t(7);
    CSlab*& slab = m_slabs[size_t(entityType)];
    if (!slab)
        slab = new CSlab(*this, blockSize);
    else if (slab->GetBlockSize() != blockSize)
        return nullptr;
    void* block = slab->Allocate();
    if (block)
        ++m_live;
    return block;
}

void* CEntitySlabs::AllocateSmall(size_t size)
{
    if (size == 0 || size > kMaxSmallBlockSize)
        return nullptr;
    const size_t blockSize = (size + 7) & ~size_t(7);
    CSlab*& slab = m_smallSlabs[blockSize / 8 - 1];
    if (!slab)
        slab = new CSlab(*this, blockSize);
    void* block = slab->Allocate();
    if (block)
        ++m_live;
    return block;
}

bool CEntitySlabs::IsSlabBlock(const void* block)
{
    return CChunkSpace::Get().Contains(block);
}

void CEntitySlabs::Free(void* block)
{
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(block) & ~(kChunkSize - 1);
    CSlab* slab = *reinterpret_cast<CSlab**>(chunk);
    CEntitySlabs& set = slab->GetSet();
    slab->Free(block);
    set.BlockFreed();
}

size_t CEntitySlabs::GetChunkCount() const
{
    size_t count = 0;
    for (const CSlab* slab : m_slabs)
        count += slab ? slab->GetChunkCount() : 0;
    for (const CSlab* slab : m_smallSlabs)
        count += slab ? slab->GetChunkCount() : 0;
    return count;
}

size_t CEntitySlabs::GetFreeCount(int entityType) const
{
    if (entityType < 0 || entityType >= kMaxSlabs || !m_slabs[size_t(entityType)])
        return 0;
    return m_slabs[size_t(entityType)]->GetFreeCount();
}

void CEntitySlabs::BeginReadingAhead()
{
    if (!m_pagesAhead)
        m_pagesAhead = std::make_unique<CFreshPagesAhead>();
}

void CEntitySlabs::EndReadingAhead()
{
    if (!m_pagesAhead)
        return;
    m_pagesAhead->Stop();
    m_pagesAhead.reset();
    for (CSlab* slab : m_slabs) {
        if (slab)
            slab->GiveBackChunkAhead();
    }
    for (CSlab* slab : m_smallSlabs) {
        if (slab)
            slab->GiveBackChunkAhead();
    }
}

size_t CEntitySlabs::GetChunkAheadCount() const
{
    size_t count = 0;
    for (const CSlab* slab : m_slabs)
        count += slab && slab->HasChunkAhead() ? 1 : 0;
    for (const CSlab* slab : m_smallSlabs)
        count += slab && slab->HasChunkAhead() ? 1 : 0;
    return count;
}

size_t CEntitySlabs::GetSpareChunkCount()
{
    return CChunkSpace::Get().GetSpareCount();
}

bool CEntitySlabs::AreSlabsUsedForEntities()
{
    return !ZPH_ENTITIES_FROM_HEAP;
}

void* CEntitySlabs::AllocateEntity([[maybe_unused]] int entityType, size_t size)
{
#if !ZPH_ENTITIES_FROM_HEAP
    if (IModelContext* model = GetCurrentModel()) {
        if (CEntitySlabs* slabs = model->GetEntitySlabs()) {
            if (void* block = slabs->Allocate(entityType, size))
                return block;
        }
    }
#endif
    return ::operator new(size);
}

void* CEntitySlabs::AllocateEntityBlock(size_t size)
{
#if !ZPH_ENTITIES_FROM_HEAP
    if (IModelContext* model = GetCurrentModel()) {
        if (CEntitySlabs* slabs = model->GetEntitySlabs()) {
            if (void* block = slabs->AllocateSmall(size))
                return block;
        }
    }
#endif
    return ::operator new(size);
}

void CEntitySlabs::FreeEntity(void* block) noexcept
{
    if (!block)
        return;
    if (IsSlabBlock(block)) {
        Free(block);
        return;
    }
    ::operator delete(block);
}
