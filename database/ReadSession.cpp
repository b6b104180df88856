#include "database/ReadSession.h"

#include <algorithm>

namespace {

// Null outside every read: Current() is then the process's own session.
thread_local CReadSession* t_current = nullptr;

}  // namespace

CReadSession::CReadSession()
    : m_enclosing(&Current()),
      m_fileVersion(m_enclosing->m_fileVersion),
      m_archivePath(m_enclosing->m_archivePath)
{
    t_current = this;
}

CReadSession::CReadSession(const CString& archivePath, IModelContext* model)
    : m_enclosing(&Current()), m_fileVersion(m_enclosing->m_fileVersion), m_archivePath(archivePath)
{
    if (model) {
        m_currentModel.emplace(model);
        m_unrecorded.emplace();
        m_quiet.emplace();
    }
    t_current = this;
}

CReadSession::~CReadSession()
{
    if (!m_enclosing)
        return;
    m_enclosing->m_fileVersion.Copy(m_fileVersion);
    t_current = m_enclosing;
}

CReadSession& CReadSession::ProcessSession()
{
    // Never destroyed: the destructors of other statics may still ask for class versions.
    static CReadSession* const session = new CReadSession(ProcessSessionTag{});
    return *session;
}

CReadSession& CReadSession::Current()
{
    return t_current ? *t_current : ProcessSession();
}

CReadSession::CPart* CReadSession::FindPart(const void* key) const
{
    auto found =
        std::find_if(m_parts.begin(), m_parts.end(), [key](const auto& entry) { return entry.first == key; });
    return found == m_parts.end() ? nullptr : found->second.get();
}

CReadSession::CPart& CReadSession::AddPart(const void* key, std::unique_ptr<CPart> part)
{
    m_parts.emplace_back(key, std::move(part));
    return *m_parts.back().second;
}
