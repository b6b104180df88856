#include "database/ReadSession.h"

#include <algorithm>
#include <array>

#include "database/IModelContext.h"

namespace {

// What a thread keeps of its reads: the innermost session (null outside every read: Current()
// is then the process's own), and the class versions that records asked for by slot.
struct ThreadReads {
    CReadSession* current = nullptr;
    std::array<CReadSession::KeptVersion, CReadSession::kKeptVersionSlots> versions{};
};
thread_local ThreadReads t_reads;

}  // namespace

CReadSession::CReadSession()
    : m_enclosing(&Current()),
      m_fileVersion(m_enclosing->m_fileVersion),
      m_archivePath(m_enclosing->m_archivePath)
{
    t_reads.current = this;
    CVersionMap::AdvanceEpoch();
}

CReadSession::CReadSession(const CString& archivePath, IModelContext* model)
    : m_enclosing(&Current()), m_fileVersion(m_enclosing->m_fileVersion), m_archivePath(archivePath)
{
    if (model) {
        m_currentModel.emplace(model);
        m_unrecorded.emplace();
        m_quiet.emplace();
        m_slabsAhead.emplace(model->GetEntitySlabs());
    }
    t_reads.current = this;
    CVersionMap::AdvanceEpoch();
}

CReadSession::~CReadSession()
{
    if (!m_enclosing)
        return;
    m_enclosing->m_fileVersion.Copy(m_fileVersion);
    t_reads.current = m_enclosing;
    CVersionMap::AdvanceEpoch();
}

CReadSession& CReadSession::ProcessSession()
{
    // Never destroyed: the destructors of other statics may still ask for class versions.
    static CReadSession* const session = new CReadSession(ProcessSessionTag{});
    return *session;
}

CReadSession::KeptVersion* CReadSession::FindKeptVersion(int slot)
{
    if (slot < 0 || slot >= kKeptVersionSlots)
        return nullptr;
    return &t_reads.versions[static_cast<size_t>(slot)];
}

CReadSession& CReadSession::Current()
{
    return t_reads.current ? *t_reads.current : ProcessSession();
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
