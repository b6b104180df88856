/*
 * Keeps, for each notification name, a list of observers and delivers posts to it while counting
 * how deeply posts are nested. While any post runs, removals are queued instead of applied, and
 * the walk skips observers whose removal is queued. EndPost, run by a scope object even when an
 * observer throws, applies the queued removals once the outermost post ends. The suspender records
 * whether delivery was on, and only in that case turns it off and back on.
 */
#include "support/NotificationCenter.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace orbisk::utils {

void CNotificationCenter::AddObserver(const char* name, IObserver* observer)
{
    if (!name || !observer)
        return;
    // Indexing creates the name's list on first use, and the push makes it non-empty at once, so a
    // present name never holds an empty list.
    m_observers[name].push_back(observer);
}

void CNotificationCenter::RemoveObserver(const char* name, IObserver* observer)
{
    if (!name || !observer)
        return;
    // Erasing now would shift the list a running post walks by index, so the pair is queued for
    // EndPost.
    if (m_depth > 0) {
        m_pendingRemovals.emplace_back(name, observer);
        return;
    }
    const auto found = m_observers.find(std::string_view(name));
    if (found == m_observers.end())
        return;
    // Every occurrence goes, and the name is dropped once its list is empty.
    std::erase(found->second, observer);
    if (found->second.empty())
        m_observers.erase(found);
}

void CNotificationCenter::RemoveObserverFromAll(IObserver* observer)
{
    if (!observer)
        return;
    if (m_depth > 0) {
        m_pendingRemoveFromAll.push_back(observer);
        return;
    }
    for (auto entry = m_observers.begin(); entry != m_observers.end();) {
        std::erase(entry->second, observer);
        // Erasing the map entry answers the next one, so the loop never steps from an erased
        // entry.
        entry = entry->second.empty() ? m_observers.erase(entry) : std::next(entry);
    }
}

bool CNotificationCenter::IsRemovalPending(const char* name, const IObserver* observer) const
{
    // A queued removal from every name hides the observer under any name, and is checked first, so
    // even a null name answers true here.
    if (std::find(m_pendingRemoveFromAll.begin(), m_pendingRemoveFromAll.end(), observer) !=
        m_pendingRemoveFromAll.end())
        return true;
    if (!name)
        return false;
    const std::string_view wanted(name);
    return std::any_of(m_pendingRemovals.begin(), m_pendingRemovals.end(), [&](const auto& pending) {
        return pending.second == observer && pending.first == wanted;
    });
}

void CNotificationCenter::PostNotification(const char* name, void* payload)
{
    if (!IsEnabled() || !name)
        return;
    // The depth rises before the lookup, and the scope's destructor calls EndPost on every exit:
    // unknown name, normal end, or an exception from an observer.
    ++m_depth;
    struct PostScope {
        CNotificationCenter& centre;
        ~PostScope() { centre.EndPost(); }
    } scope{*this};

    const auto found = m_observers.find(std::string_view(name));
    if (found == m_observers.end())
        return;
    // Removals are deferred while m_depth > 0, so the entry and every element stay put;
    // additions append, and the size is read afresh at each step to reach them.
    const std::vector<IObserver*>& list = found->second;
    for (size_t i = 0; i < list.size(); ++i) {
        IObserver* observer = list[i];
        // Asking IsEnabled afresh for each observer lets one that disables delivery stop calls to
        // the rest.
        if (IsEnabled() && !IsRemovalPending(name, observer))
            observer->OnNotification(name, payload);
    }
}

void CNotificationCenter::EndPost()
{
    // Only the outermost post applies the queue; with depth 0 the removal calls below act at once.
    // For example, an observer that posts again takes the depth from 1 to 2; the inner end brings
    // it back to 1 and returns.
    if (--m_depth > 0)
        return;
    // Taken out first: applying a removal must not see the lists it is emptying.
    const auto removeFromAll = std::exchange(m_pendingRemoveFromAll, {});
    for (IObserver* observer : removeFromAll)
        RemoveObserverFromAll(observer);
    const auto removals = std::exchange(m_pendingRemovals, {});
    for (const auto& [pendingName, observer] : removals)
        RemoveObserver(pendingName.c_str(), observer);
}

CNotificationSuspender::CNotificationSuspender()
    : m_wasEnabled(CNotificationCenter::GetInstance().IsEnabled())
{
    if (m_wasEnabled)
        CNotificationCenter::GetInstance().DisableAll();
}

CNotificationSuspender::~CNotificationSuspender()
{
    if (m_wasEnabled)
        CNotificationCenter::GetInstance().EnableAll();
}

}  // namespace orbisk::utils
