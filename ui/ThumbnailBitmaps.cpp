/*
 * Turns a model's stored image into a bitmap to show. BitmapOf converts the image's pixel data and
 * rejects results with no width or height. ShrinkTo then resizes to what FitThumbnailSize
 * computes, doing nothing when the size already matches. The File page path shrinks only images
 * larger than 256 on both sides. The file-preview path reads image and description from the file
 * and always fits the default size.
 */
#include "ui/ThumbnailBitmaps.h"

#include <filesystem>
#include <system_error>

#include "database/Dib.h"
#include "image/CWinBmp.h"
#include "model/ZephyronModel.h"
#include "ui/PreviewGeometry.h"

using orbisk::bmputils::CWinBmp;

namespace {

constexpr int kFileThumbnailSide = 256;

std::unique_ptr<CWinBmp> BitmapOf(CDib& image)
{
    const CDib::ImageRep* pixels = image.GetImageRep();
    if (!pixels)
        return nullptr;
    auto bitmap = std::make_unique<CWinBmp>();
    if (!bitmap->CreateFromImageRep(*pixels) || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        return nullptr;
    return bitmap;
}

void ShrinkTo(CWinBmp& bitmap, const CPreviewSize& size)
{
    if (size.width != bitmap.GetWidth() || size.height != bitmap.GetHeight())
        bitmap.Resize(size.width, size.height);
}

}  // namespace

std::unique_ptr<CWinBmp> MakeThumbnailBitmapFromDib(CDib* image)
{
    std::unique_ptr<CWinBmp> bitmap = image ? BitmapOf(*image) : nullptr;
    if (!bitmap)
        return nullptr;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    // Both sides must exceed 256: a 1000 x 200 image is left as it is.
    if (width > kFileThumbnailSide && height > kFileThumbnailSide)
        ShrinkTo(*bitmap, FitThumbnailSize(width, height, kFileThumbnailSide));
    return bitmap;
}

CFilePreview ReadFilePreview(const CString& path)
{
    CFilePreview preview;
    std::error_code error;
    if (path.IsEmpty() || !std::filesystem::is_regular_file(std::filesystem::path(path.GetString()), error))
        return preview;
    CDib* thumbnail = nullptr;
    CZephyronModel::ReadPreview(path, thumbnail, preview.description);
    if (!thumbnail)
        return preview;
    preview.bitmap = BitmapOf(*thumbnail);
    // Released right after conversion, also when conversion failed.
    thumbnail->Release();
    if (preview.bitmap)
        ShrinkTo(*preview.bitmap, FitThumbnailSize(preview.bitmap->GetWidth(), preview.bitmap->GetHeight()));
    return preview;
}
