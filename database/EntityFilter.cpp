/*
 * Filters entities: a not-in-set match, and an iterator that pulls from its source until the
 * match, if any, accepts a candidate.
 */
#include "database/EntityFilter.h"

#include "database/EntitySet.h"

bool CNotInSetMatch::Matches(CEntity* entity)
{
    // A null set holds nothing, so every entity matches.
    return !m_set || !m_set->Contains(entity);
}

void CFilteredIterator::Reset()
{
    if (m_source)
        m_source->Reset();
}

bool CFilteredIterator::Next(CEntity*& entity)
{
    // Null on every false return, so a caller never keeps a rejected candidate.
    entity = nullptr;
    if (!m_source)
        return false;
    CEntity* candidate = nullptr;
    while (m_source->Next(candidate)) {
        if (!m_match || m_match->Matches(candidate)) {
            entity = candidate;
            return true;
        }
    }
    return false;
}
