#pragma once
// CHookScope: installs a process-wide hook for its lifetime and puts back the one installed
// before at its end.
//
// Every hook has the same setter: `Hook SetXxx(Hook hook)` installs the hook (an interface
// pointer, not owned, or a function; null or empty for none) and answers the one installed
// before. The application's services object (viewer/AppServices.h) installs the application's
// hooks through scopes, and tests install theirs the same way, one scope inside another.
//
//     CHookScope<&SetTimerService> timers(&manualTimers);

#include <utility>

namespace orbisk::utils {

template <class Setter>
struct HookSetter;

template <class Hook>
struct HookSetter<Hook (*)(Hook)> {
    using Type = Hook;
};

template <auto Set>
class CHookScope {
public:
    using Hook = typename HookSetter<decltype(Set)>::Type;

    explicit CHookScope(Hook hook) : m_previous(Set(std::move(hook))) {}
    ~CHookScope() { Set(std::move(m_previous)); }
    CHookScope(const CHookScope&) = delete;
    CHookScope& operator=(const CHookScope&) = delete;

private:
    Hook m_previous;
};

}  // namespace orbisk::utils
