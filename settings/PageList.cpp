/*
 * Keeps an ordered list of scene pointers, the selected scene and the model the scenes are
 * attached to. InsertPage and the reading of a record adopt a scene: they set its model and
 * parent, add it and post a notification. The entity-container methods Add, Remove and RemoveAll
 * only change the list and the parent, and post at most the emptied notice. Clear erases the
 * scenes. The destructor deletes them only in the list that owns them, and a copy never owns them.
 */
#include "settings/PageList.h"

#include <algorithm>

#include "database/ArchiveReading.h"
#include "database/Validity.h"
#include "platform/mfc/Archive.h"
#include "settings/ZephyronPage.h"

IMPLEMENT_SERIAL(CPageList, CEntity, VERSIONABLE_SCHEMA | 1)

CPageList::CPageList(const CPageList& other)
    : CEntity(other),
      IEntityContainer(other),
      m_pages(other.m_pages),
      m_selected(other.m_selected),
      m_model(other.m_model),
      m_ownsPages(false)
{}

CPageList::~CPageList()
{
    // Copies share the original's scene pointers, so a copy that deleted them would free scenes
    // the original still holds.
    if (!m_ownsPages)
        return;
    for (CZephyronPage* page : m_pages)
        delete page;
}

void CPageList::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
    });
}

void CPageList::ReadRecord(CArchive& ar)
{
    // Each scene taken in is noted with whether this read created it. If the record fails before
    // Keep, the adoptions object can take the noted scenes back out through Remove.
    CRecordAdoptions adoptions(*this, [this](CEntity* entity) { Remove(entity); });
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CZephyronPage* page = ReadReference<CZephyronPage>(ar, madeHere);
        // A scene named again (here or by another list) stays where it was first listed: a list
        // holding it twice, or two lists, would each erase it.
        if (!page || page->GetParent())
            continue;
        MarkChanged();
        page->SetModel(m_model);
        page->SetParent(this);
        m_pages.push_back(page);
        adoptions.Note(page, madeHere);
        PostPageNotification(page, kPageAdded);
    }
    // The selection is read as a separate reference, so it need not be one of the scenes listed
    // above.
    bool madeHere = false;
    CZephyronPage* selected = ReadReference<CZephyronPage>(ar, madeHere);
    // A selection that is no listed scene belongs to nobody in this list.
    if (madeHere)
        KeepUntilAdopted(selected);
    // Keep is reached only after every reference has been read, which commits the adoptions. The
    // selection is stored last, even when it names no listed scene.
    adoptions.Keep();
    m_selected = selected;
}

void CPageList::Erase()
{
    Clear();
    CEntity::Erase();
}

CEntity* CPageList::CreateCopy() const
{
    return new CPageList(*this);
}

void CPageList::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    std::swap(m_pages, static_cast<CPageList&>(other).m_pages);
}

int CPageList::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CPageList), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CPageList::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int result = 0;
    // The scenes are walked from last to first. A missing or mistyped scene returns 3 at once, and
    // a scene result above 1 is returned as it is. Otherwise the worst result is kept: scenes
    // giving 0 and 1 make 1.
    for (int i = GetCount() - 1; i >= 0; --i) {
        CZephyronPage* page = m_pages[static_cast<size_t>(i)];
        if (!page || !page->IsKindOf(RUNTIME_CLASS(CZephyronPage))) {
            AppendValidityMessage("The scene %d for %s is not valid\n", i, DescribeEntity(this).GetString());
            return 3;
        }
        const int pageResult = page->CheckValidity(level, map);
        if (pageResult > 1)
            return pageResult;
        result = std::max(result, pageResult);
    }
    if (m_selected) {
        if (!m_selected->IsKindOf(RUNTIME_CLASS(CZephyronPage))) {
            AppendValidityMessage("The selected scene for %s is not valid", DescribeEntity(this).GetString());
            return 3;
        }
        const int selectedResult = m_selected->CheckValidity(level, map);
        if (selectedResult > 1)
            return selectedResult;
        result = std::max(result, selectedResult);
    }
    return result;
}

CZephyronPage* CPageList::GetSelectedPage() const
{
    // RemoveAll keeps m_selected, so an emptied list hides the stale selection here.
    return m_pages.empty() ? nullptr : m_selected;
}

void CPageList::SetSelectedPage(CZephyronPage* page)
{
    // Contains needs a scene that is in this list, so an unlisted scene or null clears the
    // selection.
    m_selected = Contains(page) ? page : nullptr;
    PostPageNotification(page, kPageSelected);
}

int CPageList::IndexOf(const CZephyronPage* page) const
{
    if (!page)
        return -1;
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

CZephyronPage* CPageList::GetPageAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CPageList::InsertPage(CZephyronPage* page, int index)
{
    MarkChanged();
    page->SetModel(m_model);
    page->SetParent(this);
    // With 3 scenes, an index of 5 or -1 becomes 3, an append. An index of 1 goes in before the
    // old scene 1, and 1 is returned.
    if (index < 0 || index >= GetCount())
        index = GetCount();
    m_pages.insert(m_pages.begin() + index, page);
    PostPageNotification(page, kPageAdded);
    return index;
}

void CPageList::Clear()
{
    // The selection is cleared even when the list is already empty.
    m_selected = nullptr;
    if (m_pages.empty())
        return;
    MarkChanged();
    PostPageNotification(m_pages.front(), kPageListEmptied);
    // Taken out first: erasing a scene may delete it.
    const std::vector<CZephyronPage*> pages = std::move(m_pages);
    // A moved-from vector is not guaranteed to be empty, so it is cleared before the scenes are
    // erased.
    m_pages.clear();
    for (CZephyronPage* page : pages)
        page->Erase();
}

bool CPageList::Contains(const CEntity* entity) const
{
    const auto* page = As<CZephyronPage>(entity);
    return page && IndexOf(page) >= 0;
}

void CPageList::Add(CEntity* entity)
{
    auto* page = As<CZephyronPage>(entity);
    if (!page)
        return;
    m_pages.push_back(page);
    page->SetParent(this);
}

bool CPageList::Remove(CEntity* entity)
{
    // A non-scene gives null, and IndexOf returns -1 for null, so Remove returns false without
    // touching the entity.
    const int index = IndexOf(As<CZephyronPage>(entity));
    if (index < 0)
        return false;
    m_pages.erase(m_pages.begin() + index);
    entity->SetParent(nullptr);
    return true;
}

void CPageList::RemoveAll()
{
    if (m_pages.empty())
        return;
    PostPageNotification(m_pages.front(), kPageListEmptied);
    m_pages.clear();
}

CEntity* CPageList::GetAt(int index) const
{
    return GetPageAt(index);
}

IEntityIterator* CPageList::CreateIterator()
{
    return new CContainerIterator(*this);
}
