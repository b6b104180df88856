// Reads the fuzzer's bytes as a whole model file and, when the model reads, runs the model's
// check with its repairs in an undoable operation, as after a file is opened and the user agrees
// to mend it, and then the check again. Whatever the damage, the repairs end without a crash, a
// hang or a leak. An input of even size leaves the model to be freed with the repair's history,
// as at exit; one of odd size has it cleared first, as the document clears it for the next file.

#include <cstdint>
#include <cstdlib>

#include "database/UndoManager.h"
#include "database/Validity.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/ArchiveException.h"
#include "platform/mfc/FileException.h"
#include "platform/mfc/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZephyronModel model;
    CMemFile file(const_cast<uint8_t*>(data), static_cast<unsigned>(size));
    CArchive ar(&file, CArchive::load);
    bool read = false;
    try {
        model.Serialize(ar);
        read = model.GetStatus() == kModelRead;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {}
    if (read) {
        CUndoManager* undo = model.GetUndoManager();
        undo->StartOperation(1, L"Check Validity", false, false);
        model.CheckValidity(kValidityFix, true);
        undo->CommitOperation(3, 0, true);
        model.CheckValidity(kValidityCheck, true);
    }
    ClearValidityReport();
    if (size % 2 != 0)
        model.Clear();
    return 0;
}
