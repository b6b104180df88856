#pragma once
// The values the File page of the Model Info window shows for a model: where its file is, how
// large it is, the version that wrote it, its description and its behaviour as a component.
// Worked out here without a window, from the model and the full path of its file.

#include <cstdint>

#include "platform/mfc/String.h"

class CZephyronModel;

// "2.00KB (2048 Bytes)": kilobytes to two places, then the exact byte count.
CString FormatFileSize(uint64_t bytes);

struct CFilePageValues {
    CString location;
    CString version;
    CString size;
    CString description;
    bool redefineThumbnail = true;
    bool cutsOpening = false;
    // 0 "None", else the snap kind + 1: "Any", "Horizontal", "Vertical", "Sloped".
    int glueTo = 0;
    bool alwaysFaceCamera = false;
    bool shadowsFaceSun = false;
};

// Fills the values from the model (null: the empty page). The model keeps only its file's bare
// name; fullPath is the file it was opened from, which gives the folder shown as the location
// and the size. An unsaved model (no file name) shows "(Never saved)" and no size; a file whose
// size cannot be read keeps the size already in values.
void ReadFilePageValues(const CZephyronModel* model, const CString& fullPath, CFilePageValues& values);
