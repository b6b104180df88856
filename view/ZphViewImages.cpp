// The model view drawn into images: the model's two thumbnails and the view saved as an image
// file, both drawn again by an offscreen bitmap view of the same model and camera, and the
// window's own pixels saved as they are.

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <new>

#include "database/Dib.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "settings/DisplayOverride.h"
#include "support/NotificationCenter.h"
#include "view/RenderBitmapView.h"
#include "view/ZphView.h"

using orbisk::imageutils::ImageRep;
using orbisk::utils::CNotificationSuspender;

namespace {

bool HasPixels(ImageRep& image)
{
    return image.IsValid() && image.GetPixels();
}

}  // namespace

void CZphView::RenderModelThumbnails(int size, int flags)
{
    if (!m_model || size <= 0)
        return;
    CNotificationSuspender quiet;
    SceneGraphSuspender noSceneGraph(true, true);
    int viewportWidth = 0;
    int viewportHeight = 0;
    GetViewportSize(viewportWidth, viewportHeight);
    int width = size;
    int height = size;
    if (viewportWidth > 0 && viewportHeight > 0) {
        const double aspect = static_cast<double>(viewportWidth) / viewportHeight;
        if (aspect > 1)
            height = static_cast<int>(size / aspect);
        else if (aspect < 1)
            width = static_cast<int>(size * aspect);
    }
    const bool slow = GetAverageFrameTime() > 2.0;

    // Drawn four times larger each way and reduced, for smooth edges, by an offscreen view that
    // tries smaller tiles by itself when its context cannot take the first ones.
    const int bigWidth = 4 * width;
    const int bigHeight = 4 * height;
    auto render = [&](int overrideFlags) -> CDib* {
        ResetOpenGL();
        std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                              uint8_t[size_t(bigWidth) * size_t(bigHeight) * 4]);
        if (!pixels)
            return nullptr;
        {
            CRenderBitmapView offscreen(this, 24, 8);
            if (offscreen.RenderWithTileRetry(bigWidth, bigHeight, 4, bigWidth * 4,
                                              CRenderBitmapView::kModeNormal, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                                              false, 72.0f, 3.0f, pixels.get(), overrideFlags) != 0)
                return nullptr;
        }
        auto* dib = new CDib();
        if (!dib->CreateFromPixels(bigWidth, bigHeight, 32, pixels.get(), 0.25)) {
            // Counted: the release that reaches 0 frees it.
            dib->AddRef();
            dib->Release();
            return nullptr;
        }
        return dib;
    };
    const int first = flags | CDisplayOverride::kPlainDrawing | (slow ? CDisplayOverride::kHideShadows : 0);
    m_model->SetThumbnail(render(first));
    const int second = CDisplayOverride::kShowAxes | (slow ? CDisplayOverride::kHideShadows : 0);
    m_model->SetSecondImage(render(second));
}

bool CZphView::SaveViewImage(const wchar_t* path, int width, int height, int renderOption, int quality,
                             bool thickLines, bool supersample)
{
    if (!path || !m_model || width <= 0 || height <= 0)
        return false;
    float lineWidthFactor = 1.0f;
    double scale = 1.0;
    if (supersample) {
        scale = 0.5;
        width *= 2;
        height *= 2;
        if (thickLines)
            lineWidthFactor = 2.0f;
    }
    ImageRep image;
    image.Create(width, height, orbisk::imageutils::kFormatRGBA, 0, nullptr);
    if (!HasPixels(image))
        return false;
    {
        // The render option is the offscreen render mode: normal, print or transparent.
        CRenderBitmapView offscreen(this, 24, 8);
        // The image library keeps blue first and the top row first.
        if (offscreen.RenderWithTileRetry(width, height, 4, image.GetBytesPerLine(), renderOption,
                                          GL_BGRA_EXT, GL_UNSIGNED_BYTE, false, 72.0f, lineWidthFactor,
                                          image.GetPixels(), 0) != 0)
            return false;
    }
    if (scale != 1.0 && !image.Scale(scale))
        return false;
    return image.SaveFile(path, quality);
}

bool CZphView::SaveScreenImage(const wchar_t* path, int quality)
{
    int width = 0;
    int height = 0;
    GetViewportSize(width, height);
    if (!path || width <= 0 || height <= 0)
        return false;
    ImageRep image;
    image.Create(width, height, orbisk::imageutils::kFormatRGBA, 0, nullptr);
    if (!HasPixels(image) || !ReadPixels(image))
        return false;
    return image.SaveFile(path, quality);
}
