#pragma once
// Model thumbnails made into bitmaps to show: the File page's (from the open model) and the
// open-file preview's (read from a file's header without loading the model). No window needed.

#include <memory>

#include "platform/mfc/String.h"

class CDib;

namespace orbisk::bmputils {
class CWinBmp;
}

// The decoded image, shrunk so that its longer side is 256 pixels when both sides exceed that;
// null without an image or when it does not decode.
std::unique_ptr<orbisk::bmputils::CWinBmp> MakeThumbnailBitmapFromDib(CDib* image);

struct CFilePreview {
    // Shrunk to the preview's 128-pixel square; null when the file has none to show.
    std::unique_ptr<orbisk::bmputils::CWinBmp> bitmap;
    CString description;
};

// What the open-file preview shows of a file. An empty path, a folder, a file that is not a
// model or that stores no thumbnail give no bitmap; nothing is reported.
CFilePreview ReadFilePreview(const CString& path);
