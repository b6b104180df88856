#pragma once
// CEntitySlabs: the memory of a model's most numerous entities. A model file holds millions of
// vertices, edges, edge uses, loops and faces; each from the general heap would cost a block
// header, a scattered page and a free on the way out. Instead every class that opts in has a
// slab in the model's set: blocks of the class's size carved from 2 MB chunks, with erased
// entities' blocks on a free list for the next entity of that class. The pages of chunks after a
// slab's first are mapped a stretch ahead of the blocks handed out, so a large model makes a few
// thousand calls instead of a few hundred thousand faults.
//
// Which set receives a new entity: the current model's (IModelContext::GetEntitySlabs). Without
// a current model, or one without slabs, the entity comes from the general heap. Freeing goes by
// the block's address, so every entity knows where it came from whoever deletes it and whichever
// model is current then.
//
// The owner (the model) releases its set when it goes; the chunks are returned to the system
// when the set is released and its last block freed, so an entity that outlives its model (an
// undo copy kept elsewhere, say) stays valid.
//
// While a file is read into the model (CEntitySlabsReadingAhead), a slab that has outgrown its
// first chunk takes its next chunk before it needs it, and threads of the set's own prepare that
// chunk's pages (CFreshPagesAhead) while the reader fills the chunk before: the faults of fresh
// pages are taken on other cores. Each slab holds at most one chunk ahead, so the memory ahead
// follows the entities actually read, never a count in the file; the chunks ahead that the read
// did not reach go back to the system when it ends.
//
// Under AddressSanitizer entities come from the general heap (the sanitizer then still catches a
// use after free); the sets themselves keep working for those who call them directly.
//
// A set is used on one thread at a time, as the current model is.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CFreshPagesAhead;

#if defined(__SANITIZE_ADDRESS__)
#define ZPH_ENTITIES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZPH_ENTITIES_FROM_HEAP 1
#endif
#endif
#ifndef ZPH_ENTITIES_FROM_HEAP
#define ZPH_ENTITIES_FROM_HEAP 0
#endif

class CEntitySlabs {
public:
    // Every chunk starts at a multiple of its size.
    static constexpr size_t kChunkSize = size_t(2) << 20;
    // Entity type codes (database/EntityTypes.h) below this may have a slab.
    static constexpr int kMaxSlabs = 64;
    // The largest block a slab hands out; bigger requests go to the general heap.
    static constexpr size_t kMaxBlockSize = 1024;

    // A new, empty set, which the caller releases.
    static CEntitySlabs* Create();
    CEntitySlabs(const CEntitySlabs&) = delete;
    CEntitySlabs& operator=(const CEntitySlabs&) = delete;
    // The owner lets go. The set goes now when none of its blocks is in use, else with the
    // free of its last block.
    void Release();

    // A block of the type's slab for an object of that size; null when the type or size has no
    // slab here (another size than the slab's first, or out of range) or no chunk can be had.
    void* Allocate(int entityType, size_t size);
    // Whether the block comes from a slab of any set.
    static bool IsSlabBlock(const void* block);
    // Returns a block from a slab (of whichever set) to its slab's free list.
    static void Free(void* block);

    // Blocks handed out and not yet freed, over all slabs.
    size_t GetLiveCount() const { return m_live; }
    // Chunks the set holds, over all slabs.
    size_t GetChunkCount() const;
    // Blocks on the type's free list.
    size_t GetFreeCount(int entityType) const;
    // Chunks whose memory is back with the system and ready for any set, process-wide.
    static size_t GetSpareChunkCount();

    // The largest of the small blocks that entities keep beside themselves (the slot arrays of
    // vertices and faces); each size, rounded up to 8 bytes, has a slab of its own.
    static constexpr size_t kMaxSmallBlockSize = 256;
    // A block of the small-block slab for the size; null when the size is out of range or no
    // chunk can be had.
    void* AllocateSmall(size_t size);

    // What entity classes allocate and free themselves with: the current model's slab for the
    // type, else (and always under AddressSanitizer) the general heap.
    static void* AllocateEntity(int entityType, size_t size);
    // The same for an entity's small block: a vertex's list of a few edges grows block by block
    // while a file is read, and a block given up goes to the next vertex instead of lying free in
    // the general heap. Freed by FreeEntity.
    static void* AllocateEntityBlock(size_t size);
    static void FreeEntity(void* block) noexcept;
    // Whether AllocateEntity uses slabs in this build.
    static bool AreSlabsUsedForEntities();

    // The first address of the range all chunks lie in; 0 until the first chunk is taken.
    static uintptr_t GetRangeBase() { return s_rangeBase.load(std::memory_order_relaxed); }
    // The range's size: 32-bit references (CSlabRef) name any 8-byte place of it in 31 bits.
    static constexpr size_t kRangeSize = size_t(16) << 30;

    // While a file is read: see CEntitySlabsReadingAhead.
    void BeginReadingAhead();
    // Stops the threads, and gives back the chunks ahead that no slab reached.
    void EndReadingAhead();
    // Chunks taken ahead and not reached yet, over all slabs.
    size_t GetChunkAheadCount() const;

private:
    class CSlab;
    friend class CChunkSpace;

    static inline std::atomic<uintptr_t> s_rangeBase{0};

    CEntitySlabs() = default;
    ~CEntitySlabs();
    void BlockFreed();

    std::array<CSlab*, kMaxSlabs> m_slabs{};
    std::array<CSlab*, kMaxSmallBlockSize / 8> m_smallSlabs{};
    // While a file is read: the threads that prepare the chunks ahead.
    std::unique_ptr<CFreshPagesAhead> m_pagesAhead;
    size_t m_live = 0;
    bool m_released = false;
};

// The model's hold on its set: creates it, and releases it when the model goes.
class CEntitySlabsHolder {
public:
    CEntitySlabsHolder() : m_slabs(CEntitySlabs::Create()) {}
    ~CEntitySlabsHolder() { m_slabs->Release(); }
    CEntitySlabsHolder(const CEntitySlabsHolder&) = delete;
    CEntitySlabsHolder& operator=(const CEntitySlabsHolder&) = delete;

    CEntitySlabs* Get() const { return m_slabs; }

private:
    CEntitySlabs* m_slabs;
};

// The slabs of a model read ahead for as long as its file is read; this ends it whether the read
// finishes or throws. The set must outlive it (the model that owns the set reads its own file).
class CEntitySlabsReadingAhead {
public:
    // Null for a model without slabs.
    explicit CEntitySlabsReadingAhead(CEntitySlabs* slabs) : m_slabs(slabs)
    {
        if (m_slabs)
            m_slabs->BeginReadingAhead();
    }
    ~CEntitySlabsReadingAhead()
    {
        if (m_slabs)
            m_slabs->EndReadingAhead();
    }
    CEntitySlabsReadingAhead(const CEntitySlabsReadingAhead&) = delete;
    CEntitySlabsReadingAhead& operator=(const CEntitySlabsReadingAhead&) = delete;

private:
    CEntitySlabs* m_slabs;
};

// CSlabRef<T>: a link between the hot entities (an edge use to its edge, loop and neighbours, an
// edge to its vertices) in 32 bits instead of a pointer's 64. An entity in the slabs' range is
// named by its 8-byte place from the range's start (top bit clear, 31 bits); any other (from the
// general heap, made without a model or when the range is used up) by its number in a
// process-wide table of such addresses, tagged 10 in the top two bits (30 bits of number). The
// tag 11 is left to links that stand for something else at times (CSlabRefOrPlace). An address
// keeps its number for good, so a link behaves as the pointer it stands for, dangling included,
// and the table is bounded by the addresses the heap hands out. 0 is null.
//
// Under AddressSanitizer entities come from the general heap, and a link is the plain pointer,
// so that the sanitizer sees every use.
namespace slab_ref {
// The number of a heap address in the table (0 to kMaxNumber), made on first use;
// std::length_error when all are taken.
uint32_t NumberAddress(const void* address);
const void* AddressOfNumber(uint32_t number);

constexpr uint32_t kTagMask = 0xC0000000u;
constexpr uint32_t kHeapBit = 0x80000000u;
constexpr uint32_t kPlaceTag = 0xC0000000u;
// The largest heap number, and the largest place a link can hold instead of an entity.
constexpr uint32_t kMaxNumber = ~kTagMask;

inline uint32_t Encode(const void* address)
{
    if (!address)
        return 0;
    const auto place = reinterpret_cast<uintptr_t>(address);
    const uintptr_t base = CEntitySlabs::GetRangeBase();
    if (base != 0 && place - base < CEntitySlabs::kRangeSize && (place & 7) == 0)
        return static_cast<uint32_t>((place - base) >> 3);
    return kHeapBit | NumberAddress(address);
}

// Not for bits tagged as a place.
inline const void* Decode(uint32_t bits)
{
    if ((bits & kHeapBit) != 0)
        return AddressOfNumber(bits & ~kTagMask);
    if (bits == 0)
        return nullptr;
    return reinterpret_cast<const void*>(CEntitySlabs::GetRangeBase() + (uintptr_t(bits) << 3));
}
}  // namespace slab_ref

template <class T>
class CSlabRef {
public:
    CSlabRef() = default;
    CSlabRef(T* entity) : m_bits(Store(entity)) {}
    CSlabRef& operator=(T* entity)
    {
        m_bits = Store(entity);
        return *this;
    }

    T* Get() const { return Load(m_bits); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

private:
#if ZPH_ENTITIES_FROM_HEAP
    using Bits = T*;
    static Bits Store(T* entity) { return entity; }
    static T* Load(Bits bits) { return bits; }
    Bits m_bits = nullptr;
#else
    using Bits = uint32_t;
    static Bits Store(T* entity) { return slab_ref::Encode(entity); }
    static T* Load(Bits bits) { return static_cast<T*>(const_cast<void*>(slab_ref::Decode(bits))); }
    Bits m_bits = 0;
#endif
};

// CSlabRefOrPlace<T>: a link that holds either an entity (as CSlabRef) or, while it names none, a
// place number from 1 to kMaxPlace that its holder keeps somewhere else (an entity's place in the
// dropped-object pool, which it only has while it has no parent). Holding one drops the other.
// Under AddressSanitizer the pointer and the place are separate fields, so that the sanitizer
// sees every use of the pointer; the behaviour is the same.
template <class T>
class CSlabRefOrPlace {
public:
    static constexpr uint32_t kMaxPlace = slab_ref::kMaxNumber;

    // Null while a place is held.
    T* Get() const
    {
#if ZPH_ENTITIES_FROM_HEAP
        return m_entity;
#else
        return HoldsPlace() ? nullptr : static_cast<T*>(const_cast<void*>(slab_ref::Decode(m_bits)));
#endif
    }
    // Drops a place held.
    void Set(T* entity)
    {
#if ZPH_ENTITIES_FROM_HEAP
        m_entity = entity;
        m_place = 0;
#else
        m_bits = slab_ref::Encode(entity);
#endif
    }
    // 0 when none.
    uint32_t GetPlace() const
    {
#if ZPH_ENTITIES_FROM_HEAP
        return m_place;
#else
        return HoldsPlace() ? m_bits & ~slab_ref::kTagMask : 0;
#endif
    }
    // 1 to kMaxPlace, or 0 for none; drops the entity held. The caller checks the range.
    void SetPlace(uint32_t place)
    {
#if ZPH_ENTITIES_FROM_HEAP
        m_entity = nullptr;
        m_place = place;
#else
        m_bits = place == 0 ? 0 : slab_ref::kPlaceTag | place;
#endif
    }

private:
#if ZPH_ENTITIES_FROM_HEAP
    T* m_entity = nullptr;
    uint32_t m_place = 0;
#else
    bool HoldsPlace() const { return (m_bits & slab_ref::kTagMask) == slab_ref::kPlaceTag; }
    uint32_t m_bits = 0;
#endif
};
