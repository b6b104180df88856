#pragma once
// The process-wide dispatcher of named notifications.
//
// A post calls every observer of the name synchronously, in subscription order. Inside
// a post (also from observers, also nested): an added observer is reached in the same
// post; a removal is deferred until the outermost post returns and the removed observer
// is skipped meanwhile; disabling delivery stops the rest of the walk. The centre owns
// neither observers nor payloads.
//
// Delivery is switched for the process, except on a thread that keeps a switch of its own
// (CThreadNotificationSwitch): there EnableAll, DisableAll and IsEnabled are that thread's.

#include "support/Observer.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orbisk::utils {

class CNotificationCenter {
public:
    // Built on first use with delivery on; lives until the process exits. Inline, since
    // posters ask IsEnabled for every change while a file is read.
    static CNotificationCenter& GetInstance()
    {
        static CNotificationCenter instance;
        return instance;
    }

    CNotificationCenter(const CNotificationCenter&) = delete;
    CNotificationCenter& operator=(const CNotificationCenter&) = delete;

    // Appends, with no duplicate check; immediate also during a post.
    void AddObserver(const char* name, IObserver* observer);
    // Removes every occurrence of the observer under the name (deferred during a post).
    void RemoveObserver(const char* name, IObserver* observer);
    // Removes every occurrence under every name (deferred during a post). An observer
    // must be removed before it is destroyed: the centre never learns of its end.
    void RemoveObserverFromAll(IObserver* observer);

    // An exception thrown by an observer passes through to the poster; the centre is
    // left consistent (the post still counts as ended).
    void PostNotification(const char* name, void* payload);

    void EnableAll() { Switch() = true; }
    void DisableAll() { Switch() = false; }
    bool IsEnabled() const { return t_threadSwitch ? *t_threadSwitch : m_enabled; }

    bool IsRemovalPending(const char* name, const IObserver* observer) const;

private:
    friend class CThreadNotificationSwitch;

    CNotificationCenter() = default;
    bool& Switch() { return t_threadSwitch ? *t_threadSwitch : m_enabled; }

    void EndPost();

    // Byte-wise ordered; a name is present only while its list is non-empty.
    std::map<std::string, std::vector<IObserver*>, std::less<>> m_observers;
    int m_depth = 0;
    std::vector<IObserver*> m_pendingRemoveFromAll;
    bool m_enabled = true;
    std::vector<std::pair<std::string, IObserver*>> m_pendingRemovals;
    // The switch of this thread when it keeps its own, else null. Constant-initialised, so
    // that asking it costs no first-use check.
    static inline constinit thread_local bool* t_threadSwitch = nullptr;
};

// For its lifetime this thread keeps a delivery switch of its own, off at first: a thread that
// reads a model beside the one that shows the windows posts nothing to their observers, and
// the suspenders of its read turn its own switch, not the process's.
class CThreadNotificationSwitch {
public:
    CThreadNotificationSwitch() : m_previous(std::exchange(CNotificationCenter::t_threadSwitch, &m_enabled))
    {}
    ~CThreadNotificationSwitch() { CNotificationCenter::t_threadSwitch = m_previous; }
    CThreadNotificationSwitch(const CThreadNotificationSwitch&) = delete;
    CThreadNotificationSwitch& operator=(const CThreadNotificationSwitch&) = delete;

private:
    bool m_enabled = false;
    bool* m_previous;
};

// Turns delivery off for its lifetime when it was on; nested suspenders restore
// delivery only when the outermost one ends.
class CNotificationSuspender {
public:
    CNotificationSuspender();
    ~CNotificationSuspender();

    CNotificationSuspender(const CNotificationSuspender&) = delete;
    CNotificationSuspender& operator=(const CNotificationSuspender&) = delete;

private:
    bool m_wasEnabled;
};

}  // namespace orbisk::utils
