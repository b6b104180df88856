#pragma once
// CEntitySlabs: the memory of a model's most numerous entities. A model file holds millions of
// vertices, edges, edge uses, loops and faces; each from the general heap would cost a block
// header, a scattered page and a free on the way out. Instead every class that opts in has a
// slab in the model's set: blocks of the class's size carved from 2 MB chunks, with erased
// entities' blocks on a free list for the next entity of that class. Chunks after a slab's first
// are advised for huge pages, so a large model touches a few hundred pages instead of a few
// hundred thousand.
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
// Under AddressSanitizer entities come from the general heap (the sanitizer then still catches a
// use after free); the sets themselves keep working for those who call them directly.
//
// A set is used on one thread at a time, as the current model is.

#include <array>
#include <cstddef>
#include <cstdint>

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

    // What entity classes allocate and free themselves with: the current model's slab for the
    // type, else (and always under AddressSanitizer) the general heap.
    static void* AllocateEntity(int entityType, size_t size);
    static void FreeEntity(void* block) noexcept;
    // Whether AllocateEntity uses slabs in this build.
    static bool AreSlabsUsedForEntities();

private:
    class CSlab;

    CEntitySlabs() = default;
    ~CEntitySlabs();
    void BlockFreed();

    std::array<CSlab*, kMaxSlabs> m_slabs{};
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
