#pragma once
// CReadSession: what one read of an archive keeps while it lasts. The file's class-version map
// (GetClassVersion), the version of the program that wrote the file (CurrentFileVersion), the
// path of the file (CurrentArchivePath), and the parts the entity floors keep per read: the
// curves whose edge chains wait to be checked, the loops and component records being read, the
// entities reading their attribute containers. A reader makes one on its stack; everything it
// reads reaches it through CReadSession::Current(), which is the innermost session of the thread.
// A session inside another (a copy through an archive while a file is read) starts with no
// map and no parts of its own, so the two reads keep apart.
//
// Outside every read, Current() is the process's own session: what a single record read by a
// test or a fuzz target installs there, and the version of the last model file read, which
// every session leaves to the one around it when it ends.
//
// Not what reading shares with the rest of the program: the current model, the undo recording
// switch and the notification switch are the process's, unless the reading thread keeps its own
// (CThreadCurrentModel, CThreadUndoSwitches, CThreadNotificationSwitch: a read beside the
// windows' thread); the read of a model sets them for its duration (the model-file
// constructor), and the model's slabs read ahead while it lasts (CEntitySlabsReadingAhead).

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "database/CurrentModel.h"
#include "database/EntitySlabs.h"
#include "database/UndoManager.h"
#include "database/VersionInfo.h"
#include "database/VersionMap.h"
#include "platform/mfc/String.h"
#include "support/NotificationCenter.h"

class IModelContext;

class CReadSession {
public:
    // The base of what a floor keeps per read (a type of its own, made on first use by
    // GetPart, freed with the session).
    class CPart {
    public:
        virtual ~CPart() = default;
    };

    // A read inside the current one, of records this program wrote: no map (every class at its
    // own schema), the file version and path of the read around it.
    CReadSession();
    // The read of the file at archivePath (empty when the archive has no file). With a model,
    // the read of that model: it is the current model, and nothing is recorded for undo or
    // announced while the session lasts.
    explicit CReadSession(const CString& archivePath, IModelContext* model = nullptr);
    // Leaves the file version to the session around it and makes that one current again.
    ~CReadSession();
    CReadSession(const CReadSession&) = delete;
    CReadSession& operator=(const CReadSession&) = delete;

    // The innermost session of this thread, else the process's own.
    static CReadSession& Current();

    // A class version this thread keeps for GetClassVersion (database/ArchiveSchema.h), valid
    // while CVersionMap's epoch is the one it was kept under.
    struct KeptVersion {
        const CRuntimeClass* runtimeClass = nullptr;
        uint64_t epoch = 0;
        int32_t version = 0;
    };
    static constexpr int kKeptVersionSlots = 64;
    // The thread's entry for the slot; null for a slot out of range.
    static KeptVersion* FindKeptVersion(int slot);

    // The file's map, owned by the session: installing a map (or null) deletes the one before.
    void InstallVersionMap(CVersionMap* map)
    {
        m_versionMap.reset(map);
        CVersionMap::AdvanceEpoch();
    }
    CVersionMap* GetVersionMap() const { return m_versionMap.get(); }
    // Hands the map to the caller and leaves none installed.
    CVersionMap* TakeVersionMap()
    {
        CVersionMap::AdvanceEpoch();
        return m_versionMap.release();
    }

    CVersionInfo& GetFileVersion() { return m_fileVersion; }
    const CString& GetArchivePath() const { return m_archivePath; }

    // The session's part of type Part, made on first use.
    template <class Part>
    Part& GetPart();
    // The part when the session has made it, else null.
    template <class Part>
    Part* FindPart() const
    {
        return static_cast<Part*>(FindPart(&kPartKey<Part>));
    }
    // The session that was current when this one began; null for the process's own.
    CReadSession* GetEnclosing() const { return m_enclosing; }

private:
    // One address per part type: the key it is found by.
    template <class Part>
    static constexpr char kPartKey = 0;

    CPart* FindPart(const void* key) const;
    CPart& AddPart(const void* key, std::unique_ptr<CPart> part);

    // The session that was current before this one; null for the process's own.
    CReadSession* m_enclosing = nullptr;
    std::unique_ptr<CVersionMap> m_versionMap;
    CVersionInfo m_fileVersion;
    CString m_archivePath;
    std::vector<std::pair<const void*, std::unique_ptr<CPart>>> m_parts;
    // The read of a model: made in this order, undone in the reverse one.
    std::optional<CCurrentModelScope> m_currentModel;
    std::optional<CSuspendUndo> m_unrecorded;
    std::optional<orbisk::utils::CNotificationSuspender> m_quiet;
    std::optional<CEntitySlabsReadingAhead> m_slabsAhead;

    struct ProcessSessionTag {};
    explicit CReadSession(ProcessSessionTag) {}
    static CReadSession& ProcessSession();
};

template <class Part>
Part& CReadSession::GetPart()
{
    const void* key = &kPartKey<Part>;
    if (CPart* part = FindPart(key))
        return static_cast<Part&>(*part);
    return static_cast<Part&>(AddPart(key, std::make_unique<Part>()));
}

// The path of the file being read, empty outside a file's read. Readers of linked files (a
// scene's photo) resolve a stored path that begins with ".\" against its folder. Paths here are
// stored Windows text.
inline const CString& CurrentArchivePath()
{
    return CReadSession::Current().GetArchivePath();
}
