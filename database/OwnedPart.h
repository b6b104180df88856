#pragma once
// COwnedPart: an entity that another entity owns as a part of itself (an entity's attribute
// container, a layer's material, a material's texture). Deleting the owner frees the part;
// erasing the owner erases it (EraseOwnedPart): then the part belongs to whoever takes erased
// entities.
//
// Undo copies are made with the copy constructor and share their original's parts: a copied
// holder points to the same part without owning it, so neither copy nor snapshot frees what the
// other uses.

#include <cstdint>
#include <utility>

#include "database/EntityDisposal.h"

template <class T>
class COwnedPart {
public:
    COwnedPart() = default;
    // Owns the part.
    explicit COwnedPart(T* part) : m_bits(Pack(part, part != nullptr)) {}
    // The same part, not owned.
    COwnedPart(const COwnedPart& other) : m_bits(Pack(other.Get(), false)) {}
    COwnedPart& operator=(const COwnedPart&) = delete;
    ~COwnedPart() { Reset(); }

    T* Get() const { return reinterpret_cast<T*>(m_bits & ~kOwnedBit); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsOwned() const { return (m_bits & kOwnedBit) != 0; }

    // Frees the part held when it is owned (nothing is recorded) and owns the given one.
    void Reset(T* part = nullptr)
    {
        T* old = Get();
        const bool owned = IsOwned();
        m_bits = Pack(part, part != nullptr);
        if (old && owned && old != part)
            DeleteUnrecorded(old);
    }

    // Hands over an owned part without freeing it (null when none is owned); the holder is then
    // empty.
    T* Release()
    {
        T* part = IsOwned() ? Get() : nullptr;
        m_bits = 0;
        return part;
    }

    // Erases an owned part together with its owner; a part that is not owned is left alone.
    void Erase()
    {
        if (!Get() || !IsOwned())
            return;
        switch (EraseOwnedPart(Get())) {
            case ErasedPart::kGone: m_bits = 0; break;
            case ErasedPart::kHandedOver: m_bits &= ~kOwnedBit; break;
        }
    }

    // Exchanges the parts with another holder; a part that both share stays with its owner.
    void Swap(COwnedPart& other)
    {
        if (Get() == other.Get())
            return;
        std::swap(m_bits, other.m_bits);
    }

private:
    // Whether the part is owned rides in the pointer's lowest bit: entities are at least
    // pointer-aligned, and every entity carries one of these, so a separate flag would cost a
    // word per entity.
    static constexpr uintptr_t kOwnedBit = 1;
    static uintptr_t Pack(T* part, bool owned)
    {
        return reinterpret_cast<uintptr_t>(part) | (owned ? kOwnedBit : 0);
    }

    uintptr_t m_bits = 0;
};
