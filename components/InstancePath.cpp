/*
 * Implements the instance path's lookups and edits over its vector of entity pointers, and folds
 * the leading run of component instances into one transform. Any entry that is not an instance
 * ends the fold.
 */
#include "components/InstancePath.h"

#include <algorithm>

#include "components/ComponentInstance.h"

using orbisk::geometry::CTransform3d;

CEntity* CInstancePath::GetAt(int index) const
{
    // The signed index is range-checked before the cast to size_t, so a negative index yields null
    // instead of wrapping to a huge offset.
    return index >= 0 && index < GetSize() ? m_entries[static_cast<size_t>(index)] : nullptr;
}

CDrawingElement* CInstancePath::GetInstance(int index) const
{
    return As<CComponentInstance>(GetAt(index));
}

bool CInstancePath::Contains(const CEntity* entity) const
{
    return entity && std::find(m_entries.begin(), m_entries.end(), entity) != m_entries.end();
}

void CInstancePath::PopBack()
{
    if (!m_entries.empty())
        m_entries.pop_back();
}

void CInstancePath::Set(CEntity* entity)
{
    m_entries.assign(1, entity);
}

void CInstancePath::Append(const CInstancePath& other)
{
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
}

CTransform3d CInstancePath::GetTransform() const
{
    CTransform3d accumulated;
    for (const CEntity* entry : m_entries) {
        const CComponentInstance* instance = As<CComponentInstance>(entry);
        if (!instance)
            break;
        accumulated = accumulated * instance->GetTransform();
    }
    return accumulated;
}
