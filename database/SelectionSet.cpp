/*
 * Tracks the selected entities and copies their membership into each drawing element's selected
 * flag. Members get a change notice, and registered listeners are told of each change.
 * TellListeners holds notices back while notifications are suspended or a batch is open and only
 * sets a pending flag. ResumeNotifications or EndBatch later sends one kBatchEnded in place of the
 * held notices.
 */
#include "database/SelectionSet.h"

#include <algorithm>

#include "database/DrawingElement.h"

namespace {

void SetSelectedMark(CEntity* entity, bool selected)
{
    if (auto* element = As<CDrawingElement>(entity))
        element->SetSelectedFlag(selected);
}

}  // namespace

void CSelectionSet::AddListener(ISSListener* listener)
{
    // A listener already registered is not added again, so each listener is told once per change.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CSelectionSet::RemoveListener(ISSListener* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

bool CSelectionSet::Remove(CEntity* entity, bool clearMark)
{
    if (!entity)
        return false;
    // With clearMark the flag is cleared even when the entity was not a member. Notices go out
    // only for real members.
    const bool wasMember = Erase(entity);
    if (clearMark)
        SetSelectedMark(entity, false);
    if (wasMember) {
        entity->NotifyChanged();
        TellListeners(ISSListener::kRemoved, entity);
    }
    return wasMember;
}

void CSelectionSet::Clear(bool clearMarks)
{
    if (IsEmpty())
        return;
    // Change notices and cleared marks are handled while the members are still held;
    // RemoveAllMembers runs only afterwards.
    const Members members = GetMembers();
    for (CEntity* entity : members) {
        if (clearMarks)
            SetSelectedMark(entity, false);
        entity->NotifyChanged();
    }
    RemoveAllMembers();
    TellListeners(ISSListener::kCleared, nullptr);
}

void CSelectionSet::MarkSelected(bool on)
{
    for (CEntity* entity : GetMembers()) {
        SetSelectedMark(entity, on);
        entity->NotifyChanged();
    }
}

void CSelectionSet::RemoveOnLayer(const CLayer* layer)
{
    if (IsEmpty())
        return;
    // With notifications suspended, each Remove only marks a change as pending, and
    // ResumeNotifications(true) turns them into a single kBatchEnded. Members are collected first
    // so the set is not changed while it is being walked.
    SuspendNotifications();
    std::vector<CEntity*> onLayer;
    for (CEntity* entity : GetMembers()) {
        const auto* element = As<CDrawingElement>(entity);
        if (element && element->GetLayer() == layer)
            onLayer.push_back(entity);
    }
    for (CEntity* entity : onLayer)
        Remove(entity, true);
    ResumeNotifications(true);
}

void CSelectionSet::ResumeNotifications(bool report)
{
    m_notificationsOn = true;
    // With report false, pending changes are dropped without any notice.
    if (m_changePending && report)
        TellListeners(ISSListener::kBatchEnded, nullptr);
    m_changePending = false;
}

void CSelectionSet::EndBatch()
{
    m_batchOpen = false;
    // If notifications are still suspended, the pending flag stays set for ResumeNotifications to
    // report.
    if (m_changePending && m_notificationsOn) {
        TellListeners(ISSListener::kBatchEnded, nullptr);
        m_changePending = false;
    }
}

void CSelectionSet::TellListeners(int kind, CEntity* entity)
{
    if (!m_notificationsOn || m_batchOpen) {
        m_changePending = true;
        return;
    }
    for (ISSListener* listener : m_listeners)
        listener->OnSelectionChanged(this, kind, entity);
}
