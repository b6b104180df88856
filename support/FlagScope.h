#pragma once
// CFlagScope: sets a flag for its lifetime and gives it back its old value however the scope
// ends. The panels mark with it the time they write their own controls or change settings, so
// that the events and notices this causes are not taken for the user's or for changes made
// elsewhere; the definition list marks the time it erases its unused definitions.

class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = m_old; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
