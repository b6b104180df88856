#pragma once
// Entity filters: a predicate over entities (IEntityMatch) and an iterator that yields only
// what the predicate accepts from another iterator (CFilteredIterator). A filtered iterator
// owns neither its source nor its match; the user deletes both.

#include "database/EntityContainer.h"

class CEntity;
class CEntitySet;

class IEntityMatch {
public:
    virtual ~IEntityMatch() = default;
    virtual bool Matches(CEntity* entity) = 0;
};

// Accepts every entity that the set does not hold; the set is not owned.
class CNotInSetMatch : public IEntityMatch {
public:
    explicit CNotInSetMatch(const CEntitySet* set) : m_set(set) {}
    bool Matches(CEntity* entity) override;

private:
    const CEntitySet* m_set;
};

class CFilteredIterator : public IEntityIterator {
public:
    // With no match every entity of the source is accepted.
    CFilteredIterator(IEntityIterator* source, IEntityMatch* match) : m_source(source), m_match(match) {}
    void Reset() override;
    bool Next(CEntity*& entity) override;

private:
    IEntityIterator* m_source;
    IEntityMatch* m_match;
};
