/*
 * Records model changes as undo operations. StartOperation opens one operation; nested starts
 * return the same one and only deepen the nesting. CommitOperation then either drops it, when it
 * is empty and kKeepEmpty is not set, or pushes it on the undo stack, tells the listeners and
 * trims the stack to the depth limit. The recording switch and the current manager belong to the
 * innermost live CThreadUndoSwitches of the calling thread, or else to one process-wide pair.
 * CSuspendUndo and CResumeUndo change that switch for a scope. Every commit posts
 * kUndoNotification.
 */
#include "database/UndoManager.h"

#include <algorithm>
#include <utility>

#include "database/DBListener.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

namespace {

// The process's undo state, apart from any one model's manager.
struct UndoState {
    // The recording switch and the current manager of every thread without its own.
    CThreadUndoSwitches::Switches switches{true, nullptr};
    // The serial of the last operation opened by any manager.
    int32_t operationSerial = 0;
    // A validity check of the model after every committed operation.
    bool checkAfterOperation = false;
};
UndoState g_undo;

}  // namespace

// Each CThreadUndoSwitches installs its own switches here and restores the previous ones, so the
// switches on a thread nest like a stack.
constinit thread_local CThreadUndoSwitches::Switches* CThreadUndoSwitches::t_threadSwitches = nullptr;

CThreadUndoSwitches::Switches& CThreadUndoSwitches::Current()
{
    return t_threadSwitches ? *t_threadSwitches : g_undo.switches;
}

CUndoManager::CUndoManager(IModelContext* model, int depthLimit) : m_depthLimit(depthLimit), m_model(model) {}

CUndoManager::~CUndoManager()
{
    // Only the switches seen by the destroying thread are cleared; another thread's registration
    // of this manager stays.
    if (CUndoManager*& current = CThreadUndoSwitches::Current().currentManager; current == this)
        current = nullptr;
    Clear();
}

void CUndoManager::AddListener(CDBListener* listener)
{
    m_listeners.push_back(listener);
}

void CUndoManager::RemoveListener(CDBListener* listener)
{
    // Removes every occurrence of the listener.
    std::erase(m_listeners, listener);
}

template <class Call>
void CUndoManager::ForEachListener(Call call)
{
    // By index: listeners may not change the list while called, but must not break the walk.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        call(*m_listeners[i]);
}

void CUndoManager::Broadcast(BroadcastKind kind, CEntity* entity, IEntityContainer* container)
{
    ForEachListener([&](CDBListener& listener) {
        switch (kind) {
            case kCreated: listener.OnEntityCreated(entity); break;
            case kChanged: listener.OnEntityChanged(entity); break;
            case kErased: listener.OnEntityErased(entity); break;
            case kAdded: listener.OnElementAdded(entity, container); break;
            case kRemoved: listener.OnElementRemoved(entity, container); break;
        }
    });
}

void CUndoManager::BroadcastModelCleared(IModelContext* model)
{
    ForEachListener([&](CDBListener& listener) { listener.OnModelCleared(model); });
}

void CUndoManager::BroadcastModelDeleted(IModelContext* model)
{
    ForEachListener([&](CDBListener& listener) { listener.OnModelDeleted(model); });
}

CUndoOperation* CUndoManager::StartOperation(int typeCode, const CString& name, bool joinFlag,
                                             bool joinWithPrevious)
{
    // No operation and no nesting when recording is off or the depth limit is 0, so callers must
    // accept null.
    if (!CThreadUndoSwitches::Current().recording || m_depthLimit == 0)
        return nullptr;
    m_joinMarkTaken = false;
    CString line;
    line.Format(L"Start(%s)", name.GetString());
    LogMessage(line);
    ForEachListener([&](CDBListener& listener) { listener.OnOperationStart(0, typeCode); });
    // Only the outermost start opens an operation, and opening one empties the redo stack.
    if (!m_current && m_nestingDepth == 0) {
        CUndoOperation* newest = GetLastOperation();
        // When joining is asked for and the newest operation is not yet marked, it is marked here.
        // m_joinMarkTaken remembers this, so Discard can take the mark back if this operation ends
        // up empty.
        if (joinWithPrevious && newest && !newest->GetJoinFlag()) {
            newest->SetJoinFlag(true);
            m_joinMarkTaken = true;
        }
        m_redoStack.clear();
        m_current =
            std::make_unique<CUndoOperation>(typeCode, name, this, joinFlag, ++g_undo.operationSerial);
    }
    ++m_nestingDepth;
    return m_current.get();
}

int32_t CUndoManager::CommitOperation(uint32_t flags, int, bool skipCheck)
{
    if (m_nestingDepth != 0)
        --m_nestingDepth;
    if (!m_current || m_current->GetTypeCode() != kSilentCommitType) {
        CString line;
        line.Format(L"Commit(%d)\n", m_current ? m_current->GetSerial() : 0);
        LogMessage(line);
    }
    // Whatever the depth was, a commit ends the nesting completely.
    m_nestingDepth = 0;

    int resultKind = CDBListener::kCommitted;
    int32_t result = 0;
    // A commit with no open operation returns 0 and only flags the history as changed.
    if (!m_current) {
        m_historyChanged = true;
    } else if (m_current->IsEmpty() && !(flags & kKeepEmpty)) {
        resultKind = CDBListener::kDiscarded;
        Discard(flags);
    } else {
        result = m_current->GetSerial();
        Keep(flags, skipCheck);
    }
    m_joinMarkTaken = false;
    // Listeners receive the address of the result kind: kCommitted or kDiscarded.
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kUndoNotification, &resultKind);
    return result;
}

void CUndoManager::Discard(uint32_t flags)
{
    const int typeCode = m_current->GetTypeCode();
    if (!(flags & kNoOperationEnd))
        ForEachListener([&](CDBListener& listener) {
            listener.OnOperationEnd(CDBListener::kDiscarded, typeCode, flags);
        });
    m_current.reset();
    // Unmarks the previous operation joined at start, so a discarded operation leaves nothing
    // joined.
    if (m_joinMarkTaken) {
        if (CUndoOperation* newest = GetLastOperation())
            newest->SetJoinFlag(false);
    }
}

void CUndoManager::Keep(uint32_t flags, bool skipCheck)
{
    CUndoOperation* operation = m_current.get();
    operation->SetCommitFlags(flags);
    // Order: changes are broadcast while the operation is still current, then it moves onto the
    // stack, then the operation-end listeners, the optional check and the trim follow.
    operation->BroadcastChanges(flags);
    m_undoStack.push_back(std::move(m_current));
    if (!(flags & kNoOperationEnd)) {
        const int typeCode = operation->GetTypeCode();
        ForEachListener([&](CDBListener& listener) {
            listener.OnOperationEnd(CDBListener::kCommitted, typeCode, flags);
        });
    }
    if (!skipCheck && g_undo.checkAfterOperation)
        operation->CheckAfterOperation();
    // Example: with a limit of 100, the 101st kept operation drops the oldest one.
    if (static_cast<int>(m_undoStack.size()) > m_depthLimit)
        DropOldest();
}

void CUndoManager::DropOldest()
{
    std::unique_ptr<CUndoOperation> oldest = std::move(m_undoStack.front());
    m_undoStack.pop_front();
    CString line;
    line.Format(L"~UndoOp(%d)\n", oldest->GetSerial());
    LogMessage(line);
    oldest.reset();
    // The two positions move down by one along with the front of the stack.
    --m_firstPosition;
    --m_secondPosition;
    m_historyChanged = true;
}

void CUndoManager::Clear()
{
    LogMessage(L"File New\n");
    m_current.reset();
    {
        // Recording is off while operations are destroyed, so RecordingOperation returns null for
        // anything their destruction does.
        CSuspendUndo suspend;
        while (!m_undoStack.empty())
            m_undoStack.pop_back();
        m_redoStack.clear();
    }
    m_firstPosition = 0;
    m_secondPosition = 0;
    m_historyChanged = false;
    m_nestingDepth = 0;
}

CUndoOperation* CUndoManager::GetLastOperation() const
{
    return m_undoStack.empty() ? nullptr : m_undoStack.back().get();
}

uint32_t CUndoManager::GetLastCommitFlags() const
{
    const CUndoOperation* newest = GetLastOperation();
    return newest ? newest->GetCommitFlags() : 0;
}

bool IsUndoRecording()
{
    return CThreadUndoSwitches::Current().recording;
}

CResumeUndo::CResumeUndo() : m_wasRecording(CThreadUndoSwitches::Current().recording)
{
    // The destructor only turns recording back off when it was off at construction; a change made
    // inside the scope otherwise remains.
    CThreadUndoSwitches::Current().recording = true;
}

CResumeUndo::~CResumeUndo()
{
    if (!m_wasRecording)
        CThreadUndoSwitches::Current().recording = false;
}

CSuspendUndo::CSuspendUndo(bool suspend) : m_wasRecording(CThreadUndoSwitches::Current().recording)
{
    // Passing false leaves recording as it is, but the destructor still turns recording back on if
    // it was on at construction.
    if (suspend)
        CThreadUndoSwitches::Current().recording = false;
}

CSuspendUndo::~CSuspendUndo()
{
    if (m_wasRecording)
        CThreadUndoSwitches::Current().recording = true;
}

// std::exchange installs this object's switches and keeps the ones before; destruction must happen
// in reverse order on the same thread.
CThreadUndoSwitches::CThreadUndoSwitches() : m_previous(std::exchange(t_threadSwitches, &m_switches)) {}

CThreadUndoSwitches::~CThreadUndoSwitches()
{
    t_threadSwitches = m_previous;
}

CUndoManager* GetCurrentUndoManager()
{
    return CThreadUndoSwitches::Current().currentManager;
}

void SetCurrentUndoManager(CUndoManager* manager)
{
    CThreadUndoSwitches::Current().currentManager = manager;
}

CUndoOperation* GetCurrentUndoOperation()
{
    const CUndoManager* manager = CThreadUndoSwitches::Current().currentManager;
    return manager ? manager->GetCurrentOperation() : nullptr;
}

CUndoOperation* RecordingOperation()
{
    // Null whenever recording is off, even while an operation is open.
    return CThreadUndoSwitches::Current().recording ? GetCurrentUndoOperation() : nullptr;
}

bool WasCreatedAndErased(const void* entity)
{
    if (!CThreadUndoSwitches::Current().recording)
        return false;
    const CUndoOperation* operation = GetCurrentUndoOperation();
    return operation && operation->WasCreatedAndErased(entity);
}

bool IsCheckAfterOperationOn()
{
    return g_undo.checkAfterOperation;
}

void SetCheckAfterOperation(bool on)
{
    g_undo.checkAfterOperation = on;
}
