#include "database/DroppedObjectPool.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "database/Dib.h"
#include "database/DrawingElement.h"
#include "database/Entity.h"
#include "database/EntityDisposal.h"
#include "platform/mfc/FreshPages.h"

namespace {

constexpr size_t kFirstSqueeze = 1024;

void Dispose(CObject* object)
{
    if (auto* image = dynamic_cast<CDib*>(object)) {
        image->Release();
        return;
    }
    if (auto* entity = dynamic_cast<CEntity*>(object)) {
        // A parent owns it.
        if (!entity->GetParent())
            DeleteUnrecorded(entity);
        return;
    }
    delete object;
}

}  // namespace

CDroppedObjectPool::~CDroppedObjectPool()
{
    Free();
}

bool CDroppedObjectPool::Holds(const CEntity* entity) const
{
    const uint32_t place = entity->GetDroppedPlace();
    return place != 0 && place <= m_order.size() && m_order[place - 1] == entity;
}

bool CDroppedObjectPool::Contains(const CObject* object) const
{
    if (auto* entity = dynamic_cast<const CEntity*>(object))
        return Holds(entity);
    return m_places.contains(object);
}

void CDroppedObjectPool::Keep(CEntity* entity)
{
    if (!entity || Holds(entity))
        return;
    // Its parent owns it (and frees it); its place would take the parent's word.
    if (entity->GetOwnParent())
        return;
    // An entity notes a 30-bit place: a billion dropped entities would need far more memory
    // than the viewer gets, so this only guards the note (the read fails with the error).
    if (m_order.size() >= CEntity::kMaxDroppedPlace)
        throw std::length_error("too many dropped objects");
    ReserveOne();
    m_order.push_back(entity);
    entity->SetDroppedPlace(static_cast<uint32_t>(m_order.size()));
    ++m_count;
}

void CDroppedObjectPool::Keep(CObject* object)
{
    if (auto* entity = dynamic_cast<CEntity*>(object)) {
        Keep(entity);
        return;
    }
    if (!object)
        return;
    const auto [where, added] = m_places.try_emplace(object, m_order.size());
    if (!added)
        return;
    if (auto* image = dynamic_cast<CDib*>(object))
        image->AddRef();
    ReserveOne();
    where->second = m_order.size();
    m_order.push_back(object);
    ++m_count;
}

void CDroppedObjectPool::ReserveOne()
{
    // The order grows by doubling into fresh memory: the copy and then the room after it are
    // prepared a stretch at a time, one call rather than a fault per page.
    if (m_order.size() == m_order.capacity()) {
        constexpr size_t kFirstRoom = 1024;
        std::vector<CSlabRef<CObject>> grown;
        grown.reserve(std::max(kFirstRoom, 2 * m_order.capacity()));
        PrepareFreshPages(grown.data(), m_order.size() * sizeof(grown[0]));
        grown.assign(m_order.begin(), m_order.end());
        m_order.swap(grown);
        m_prepared = 0;
    }
    PrepareAhead(m_order, m_prepared);
    // A reader keeps most entities only until their owner's list comes, so the order fills
    // with the nulls they leave: each time the order has doubled they are squeezed out when
    // they are at least half of it, which costs a constant time per object kept.
    // Free walks the order by place while it keeps more, so it stays as it is meanwhile.
    if (m_freeing || m_order.size() < m_nextSqueeze)
        return;
    m_nextSqueeze = std::max(kFirstSqueeze, 2 * m_order.size());
    if (m_count > m_order.size() / 2)
        return;
    Squeeze();
}

void CDroppedObjectPool::Compact()
{
    if (m_freeing)
        return;
    Squeeze();
    m_order.shrink_to_fit();
    m_prepared = m_order.size();
}

void CDroppedObjectPool::Squeeze()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_order.size(); ++i) {
        CObject* object = m_order[i];
        if (!object)
            continue;
        const auto place = m_places.empty() ? m_places.end() : m_places.find(object);
        if (place != m_places.end()) {
            place->second = kept;
            m_order[kept++] = object;
            continue;
        }
        // What m_places does not hold is an entity.
        auto* entity = static_cast<CEntity*>(object);
        if (entity->GetDroppedPlace() != i + 1) {
            // It left without the pool's knowing.
            --m_count;
            continue;
        }
        entity->SetDroppedPlace(static_cast<uint32_t>(kept + 1));
        m_order[kept++] = object;
    }
    m_order.resize(kept);
    m_nextSqueeze = std::max(kFirstSqueeze, 2 * kept);
}

bool CDroppedObjectPool::Release(const CEntity* entity)
{
    if (!entity || !Holds(entity))
        return false;
    m_order[entity->GetDroppedPlace() - 1] = nullptr;
    const_cast<CEntity*>(entity)->SetDroppedPlace(0);
    --m_count;
    return true;
}

bool CDroppedObjectPool::Release(const CObject* object)
{
    if (auto* entity = dynamic_cast<const CEntity*>(object))
        return Release(entity);
    const auto found = m_places.find(object);
    if (found == m_places.end())
        return false;
    m_order[found->second] = nullptr;
    m_places.erase(found);
    --m_count;
    return true;
}

void CDroppedObjectPool::Free()
{
    const bool nested = std::exchange(m_freeing, true);
    // All are cut loose before any goes, so that none is reached through a link of another
    // after it is freed. Entities that found a parent belong to the model and stay linked.
    // (Cutting links may keep more objects: they join the end and are cut too.)
    for (size_t i = 0; i < m_order.size(); ++i) {
        CObject* object = m_order[i];
        auto* entity = dynamic_cast<CEntity*>(object);
        if (entity && entity->GetDroppedPlace() != i + 1) {
            // It left without the pool's knowing; it may be kept again further on, and is
            // freed there, or not at all.
            m_order[i] = nullptr;
            --m_count;
            continue;
        }
        if (!object || (entity && entity->GetParent()))
            continue;
        if (entity)
            entity->CutLinks();
        // The materials and layers it names went with the model's contents.
        if (auto* element = As<CDrawingElement>(entity))
            element->ForgetSharedParts();
    }
    // Taken out before it is freed: its destruction looks for it in the pool.
    while (!m_order.empty()) {
        CObject* object = m_order.back();
        if (!object) {
            m_order.pop_back();
            continue;
        }
        if (auto* entity = dynamic_cast<CEntity*>(object))
            entity->SetDroppedPlace(0);
        else
            m_places.erase(object);
        m_order.pop_back();
        --m_count;
        Dispose(object);
    }
    m_places.clear();
    m_count = 0;
    m_freeing = nested;
}
