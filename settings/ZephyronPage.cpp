/*
 * Base scene entity holding a name and a description, with optional registration as a listener on
 * its model's undo manager and free functions that post scene notifications. SetModel and
 * Unregister keep m_registered in step with the undo manager, and the destructor unregisters so no
 * pointer to a destroyed scene stays registered. Most posting functions consult one file-wide
 * suppression flag.
 */
#include "settings/ZephyronPage.h"

#include <utility>

#include "database/ArchiveSchema.h"
#include "database/IModelContext.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "platform/mfc/Archive.h"
#include "settings/PageList.h"
#include "support/NotificationCenter.h"

// Schema 1 is written.
IMPLEMENT_SERIAL(CZephyronPage, CEntity, VERSIONABLE_SCHEMA | 1)

namespace {

// One flag for every scene and every model.
bool g_pageNotificationsSuppressed = false;

void Post(const char* name, void* payload)
{
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(name, payload);
}

}  // namespace

CZephyronPage::CZephyronPage(const CString& name, const CString& description)
    : m_name(name), m_description(description)
{}

// m_registered is not copied, so the copy starts unregistered even though it shares the model
// pointer.
CZephyronPage::CZephyronPage(const CZephyronPage& other)
    : CEntity(other),
      CDBListener(other),
      ITabInfo(other),
      m_name(other.m_name),
      m_description(other.m_description),
      m_model(other.m_model)
{}

CZephyronPage::~CZephyronPage()
{
    Unregister();
}

void CZephyronPage::Unregister()
{
    // The flag is cleared even when there is no model or undo manager to remove from.
    if (!m_registered)
        return;
    m_registered = false;
    if (CUndoManager* listeners = m_model ? m_model->GetUndoManager() : nullptr)
        listeners->RemoveListener(this);
}

void CZephyronPage::Serialize(CArchive& ar)
{
    // Saving always writes the entity part; loading reads it only when the file's CEntity schema
    // is not 0. Name then description must stay in the same order on both sides.
    if (GetClassVersion(RUNTIME_CLASS(CEntity)) != 0 || !ar.IsLoading())
        CEntity::Serialize(ar);
    if (ar.IsLoading())
        ar >> m_name >> m_description;
    else
        ar << m_name << m_description;
}

CEntity* CZephyronPage::CreateCopy() const
{
    return new CZephyronPage(*this);
}

void CZephyronPage::SwapContents(CEntity& other)
{
    // Assumes other is a CZephyronPage; model and registration are not swapped.
    auto& that = static_cast<CZephyronPage&>(other);
    CEntity::SwapContents(other);
    std::swap(m_name, that.m_name);
    std::swap(m_description, that.m_description);
}

int CZephyronPage::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CZephyronPage), map, [&] { return CEntity::CheckValidity(level, map); },
        [] { return 0; });
}

void CZephyronPage::Activate(IModelView*)
{
    if (!g_pageNotificationsSuppressed)
        Post(kActivatePageNotification, this);
}

IAnimation* CZephyronPage::CreateTransition(IModelView*, CZephyronPage*)
{
    // The base scene has no transition.
    return nullptr;
}

void CZephyronPage::SetModel(IModelContext* model)
{
    // Setting the same model again does nothing, so the scene is never added to one undo manager
    // twice.
    if (model == m_model)
        return;
    // Unregisters from the old model before m_model changes.
    Unregister();
    m_model = model;
    // The base scene never listens, so it only detaches.
    if (!ListensToModel())
        return;
    if (CUndoManager* listeners = m_model ? m_model->GetUndoManager() : nullptr) {
        listeners->AddListener(this);
        m_registered = true;
    }
}

void PostPageNotification(CZephyronPage* page, int32_t code)
{
    if (g_pageNotificationsSuppressed)
        return;
    // The third field is always 0.
    CPageNotification payload{code, page, 0};
    Post(kPageNotification, &payload);
}

bool SetPageNotificationsSuppressed(bool suppressed)
{
    // Returning the old value lets a caller restore it: old = Set(true), work, Set(old).
    return std::exchange(g_pageNotificationsSuppressed, suppressed);
}

bool ArePageNotificationsSuppressed()
{
    return g_pageNotificationsSuppressed;
}

void PostPageFrameNotification(CZephyronPage* from, CZephyronPage* to, double fraction)
{
    // Not subject to the suppression flag.
    CPageFrameNotification payload{from, to, fraction};
    Post(kPageFrameNotification, &payload);
}

CPageList* GetPageListOf(const CZephyronPage* page)
{
    if (!page)
        return nullptr;
    // A parent that is not a CPageList gives null.
    return As<CPageList>(page->GetParent());
}

void SelectPageInItsList(CZephyronPage* page)
{
    // Does nothing for a scene in no list.
    if (CPageList* list = GetPageListOf(page))
        list->SetSelectedPage(page);
}

int GetPageIndex(const CZephyronPage* page)
{
    const CPageList* list = GetPageListOf(page);
    return list ? list->IndexOf(page) : -1;
}
