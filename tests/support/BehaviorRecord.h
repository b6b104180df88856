#pragma once
// A component behaviour read from the record a file stores, for tests that need instances that
// face the camera or whose shadows face the sun (nothing but reading sets those flags).

#include <cstdint>

#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/VersionInfo.h"
#include "database/VersionMap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"

// Flags: bit 0 the instances face the camera, bit 1 their shadows face the sun. Read as a
// writer that stores both flags wrote them; no glue, no opening, any plane.
inline void ReadBehaviorFlags(CComponentBehavior& behavior, uint8_t flags)
{
    auto* schemas = new CVersionMap;
    schemas->Set("CEntity", 3);
    schemas->Set("CComponentBehavior", 5);
    SetCurrentVersionMap(schemas);
    CVersionInfo writer;
    writer.Copy(CurrentFileVersion());
    CurrentFileVersion().Copy(CVersionInfo(6, 0, 0));
    uint8_t record[] = {0, 0, 0, 0, 0, 0, 0, 0, flags, 0, 0, 0, 0};
    CMemFile file(record, sizeof record);
    CArchive ar(&file, CArchive::load);
    behavior.Serialize(ar);
    CurrentFileVersion().Copy(writer);
    SetCurrentVersionMap(nullptr);
}
