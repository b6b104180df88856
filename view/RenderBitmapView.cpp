/*
 * Renders a model into a caller's pixel buffer through an offscreen GL context, cutting the image
 * into tiles no larger than that context allows. The constructor creates the memory context, reads
 * its largest viewport as the tile limit, and copies the source view's model, view definition and
 * viewport size. RenderWithTileRetry calls RenderToBitmap, which scales line widths and pixel
 * sizes for the output, builds a tile renderer sized to the context, renders every tile and
 * restores the scales. During a render, the tile origin maps pixels between the tile and the whole
 * image. A failed render is retried with halved tiles, down to kSmallestTile.
 */
#include "view/RenderBitmapView.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "image/ImageBitmapRep.h"
#include "model/ZephyronModel.h"
#include "platform/win32/WinTypes.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/Camera.h"
#include "settings/DisplayOverride.h"
#include "settings/RenderingOptions.h"
#include "view/MemoryGLContext.h"
#include "view/TileRenderer.h"

namespace {

// The smallest tiles a retry goes down to.
constexpr int kSmallestTile = 256;

}  // namespace

// Bytes per pixel are the whole bytes in the two bit counts: 24 + 8 gives 4.
CRenderBitmapView::CRenderBitmapView(IModelView* source, int colorBits, int alphaBits)
    : m_bytesPerPixel((colorBits + alphaBits) / 8)
{
    SetDetailControlEnabled(false);
    if (source)
        source->ResetOpenGL();
    // The context is made at 1024 by 1024 only to read its limits; CreateTileRenderer resizes it
    // for each render. If creation fails, the view has no context and every render returns E_FAIL.
    if (std::unique_ptr<CGLWinMemoryContext> context = CreateMemoryGLContext(1024, 1024, colorBits, alphaBits, 8, 32)) {
        int width = 0;
        int height = 0;
        if (context->GetMaxViewportDims(&width, &height)) {
            m_maxTileWidth = width;
            m_maxTileHeight = height;
        }
        // Ownership of the context passes to the view.
        SetGLContext(context.release());
    }
    if (!source)
        return;
    source->GetViewportSize(m_sourceWidth, m_sourceHeight);
    m_hasSource = true;
    SetModel(source->GetModel());
    *GetViewDefinition() = *source->GetViewDefinition();
    // The frustum window is measured at the near plane, which follows the model's bounds.
    UpdateDepthRange();
}

CRenderBitmapView::~CRenderBitmapView()
{
    // GL objects are released while this view's context is current.
    if (GetModel() && GetGLContext()) {
        GetGLContext()->MakeCurrent();
        ResetOpenGL();
    }
    ReleaseGraphics();
}

void CRenderBitmapView::SetMaxTileSize(int width, int height)
{
    // Limits can only be lowered, and never below 1: limits of 4096 and a request of 512 give 512,
    // while a request of 0 gives 1.
    m_maxTileWidth = std::max(1, std::min(m_maxTileWidth, width));
    m_maxTileHeight = std::max(1, std::min(m_maxTileHeight, height));
}

bool CRenderBitmapView::UseSceneGraph()
{
    return IsOffscreenSceneGraphEnabled();
}

void CRenderBitmapView::SetClearColor(CRenderingOptions* options)
{
    // A transparent render clears to black with alpha 0 instead of the options' background.
    if (!m_transparent) {
        CZphView::SetClearColor(options);
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void CRenderBitmapView::SetModel(CZephyronModel* model)
{
    CZphView::SetModel(model);
    if (model)
        SetCamera(model->GetCamera(), 0.0);
}

CZphView::CPoint2d& CRenderBitmapView::TilePixelToImagePixel(CPoint2d& out, const CPoint2d& in)
{
    // Without a tile render in progress, tile and image pixels coincide. With a tile origin of
    // (512, 0), tile pixel (10, 20) is image pixel (522, 20).
    if (!m_tileRenderer)
        return out = in;
    const CPoint2d origin = m_tileRenderer->GetTileOrigin();
    return out = CPoint2d(in.x + origin.x, in.y + origin.y);
}

CZphView::CPoint2d& CRenderBitmapView::ImagePixelToTilePixel(CPoint2d& out, const CPoint2d& in)
{
    if (!m_tileRenderer)
        return out = in;
    const CPoint2d origin = m_tileRenderer->GetTileOrigin();
    return out = CPoint2d(in.x - origin.x, in.y - origin.y);
}

void CRenderBitmapView::SetImageSize(int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
}

void CRenderBitmapView::GetImageSize(int& width, int& height)
{
    width = m_imageWidth;
    height = m_imageHeight;
}

void CRenderBitmapView::SetImageFrustum(double left, double right, double bottom, double top)
{
    m_imageFrustum[0] = left;
    m_imageFrustum[1] = right;
    m_imageFrustum[2] = bottom;
    m_imageFrustum[3] = top;
}

void CRenderBitmapView::GetImageFrustum(double& left, double& right, double& bottom, double& top)
{
    left = m_imageFrustum[0];
    right = m_imageFrustum[1];
    bottom = m_imageFrustum[2];
    top = m_imageFrustum[3];
}

bool CRenderBitmapView::NeedsWholeImagePass()
{
    // True when the item buffer can be used but is not yet ready for this image.
    return CanUseItemBuffer() && GetDrawingMode() != DrawingMode::kItemBufferReady;
}

void CRenderBitmapView::PrepareWholeImage()
{
    PrepareItemBuffer();
    // Every tile strokes against this one buffer: its frames must neither make a buffer of
    // their own tile nor drop the one made here.
    SetDrawingModeFixed(true);
    // This flag lets FinishWholeImage unfix the drawing mode once, and only after a prepare.
    m_wholeImagePrepared = true;
}

void CRenderBitmapView::FinishWholeImage()
{
    if (std::exchange(m_wholeImagePrepared, false))
        SetDrawingModeFixed(false);
}

bool CRenderBitmapView::RenderFrame(bool)
{
    if (!GetGLContext() || !GetModel())
        return false;
    PrepareFrame(false, 0);
    return true;
}

int CRenderBitmapView::RenderWithTileRetry(int width, int height, int bytesPerPixel, int rowStride, int mode,
                                           unsigned glFormat, unsigned glType, bool flip, float dpi, float scale,
                                           uint8_t* pixels, int overrides)
{
    // The first try uses the context's own tile limits. Any failure then halves the tile, starting
    // from the larger image side: 3000 by 2000 retries at 1500, 750 and 375, then stops before 187
    // and returns the last failure.
    int tile = 0;
    int result = RenderToBitmap(width, height, bytesPerPixel, rowStride, mode, glFormat, glType, flip, dpi, scale,
                                pixels, overrides, tile);
    while (result != 0) {
        if (tile == 0)
            tile = std::max(width, height);
        tile /= 2;
        if (tile < kSmallestTile)
            break;
        result = RenderToBitmap(width, height, bytesPerPixel, rowStride, mode, glFormat, glType, flip, dpi, scale,
                                pixels, overrides, tile);
    }
    return result;
}

bool CRenderBitmapView::CreateTileRenderer(int width, int height, int tileWidth, int tileHeight)
{
    // The swap flag is set for the BGR and BGRA formats; the last argument is true only for opaque
    // renders.
    const bool swap = m_glFormat == GL_BGR_EXT || m_glFormat == GL_BGRA_EXT;
    m_tileRenderer =
        std::make_unique<CTileRenderer>(this, width, height, tileWidth, tileHeight, m_border, swap, !m_transparent);
    IGLContext* context = GetGLContext();
    int contextWidth = 0;
    int contextHeight = 0;
    context->GetSize(&contextWidth, &contextHeight);
    const int outerWidth = m_tileRenderer->GetOuterTileWidth();
    const int outerHeight = m_tileRenderer->GetOuterTileHeight();
    // The context is left alone when it already has the outer tile size.
    if (context->GetRequestedWidth() == outerWidth && contextHeight == outerHeight)
        return true;
    // The engine objects were made for the buffer being replaced.
    SetScene(nullptr);
    SetVisualContext(nullptr);
    ResetOpenGL();
    if (context->SetSize(outerWidth, outerHeight))
        return true;
    // When the context cannot take this size, the renderer is dropped, and false tells the caller
    // to try smaller tiles.
    m_tileRenderer.reset();
    return false;
}

int CRenderBitmapView::RenderToBitmap(int width, int height, int bytesPerPixel, int rowStride, int mode,
                                      unsigned glFormat, unsigned glType, bool flip, float dpi, float scale,
                                      uint8_t* pixels, int overrides, int startTile)
{
    m_glFormat = glFormat;
    // m_transparent is never cleared here, so it stays set for later renders.
    if (mode == kModeTransparent)
        m_transparent = true;
    // A view without its memory context has nothing to draw with; the caller's buffer would
    // come back untouched.
    IGLContext* context = GetGLContext();
    if (!context || !GetModel() || !pixels || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return E_FAIL;

    // While a render runs, the view being drawn is the current one for everything that asks
    // outside drawing: the tools and the entities (texts bound their labels in it).
    CCurrentViewScope current(this);
    if (!context->MakeCurrent())
        return E_FAIL;

    // Line widths follow output resolution in points: dpi 300 and scale 1 give 300 / 72, about
    // 4.17.
    double lineFactor = scale / 72.0 * dpi;
    const double savedLineScale = GetLineWidthScale();
    const double savedPixelScale = GetPixelSizeScale();
    if (m_fitScale) {
        double d = dpi / 72.0;
        if (m_hasSource && m_sourceWidth > 0 && m_sourceHeight > 0) {
            const double sw = m_sourceWidth;
            const double sh = m_sourceHeight;
            // The pixel scale fits the source viewport into the image along the limiting side.
            // Source 800x600 into 1600x1000: 1.6 is not below 1.333, so the scale is 1000 / 600,
            // about 1.67. Line widths shrink with it only when the image is narrower than the
            // source.
            d = double(width) / height < sw / sh ? width / sw : height / sh;
            if (width < sw)
                lineFactor *= d;
        }
        SetPixelSizeScale(d);
    }
    // A factor within 0.001 of 1 leaves the line width scale untouched.
    const bool lineScaleChanged = std::fabs(lineFactor - 1.0) >= 0.001;
    if (lineScaleChanged)
        SetLineWidthScale(lineFactor);

    // Every return from here on must restore both scales.
    auto restoreScales = [&] {
        if (lineScaleChanged)
            SetLineWidthScale(savedLineScale);
        if (m_fitScale)
            SetPixelSizeScale(savedPixelScale);
    };

    int maxWidth = 0;
    int maxHeight = 0;
    if (!context->GetMaxViewportDims(&maxWidth, &maxHeight)) {
        maxWidth = m_maxTileWidth;
        maxHeight = m_maxTileHeight;
    }
    int tileWidth = std::min(maxWidth, m_maxTileWidth);
    int tileHeight = std::min(maxHeight, m_maxTileHeight);
    if (startTile >= 1) {
        tileWidth = std::min(tileWidth, startTile);
        tileHeight = std::min(tileHeight, startTile);
    }
    bool made = CreateTileRenderer(width, height, tileWidth, tileHeight);
    // If the first size fails, square tiles halving from the larger image side are tried down to
    // kSmallestTile.
    for (int s = std::max(width, height); !made;) {
        s /= 2;
        if (s < kSmallestTile)
            break;
        made = CreateTileRenderer(width, height, s, s);
    }
    if (!made) {
        restoreScales();
        return E_FAIL;
    }

    // The receiver lives on this stack frame, so every later return resets m_tileRenderer.
    BitmapTileDelegate receiver(width, height, pixels, bytesPerPixel, rowStride ? rowStride : width * bytesPerPixel);
    m_tileRenderer->SetDelegate(&receiver);

    // The visual context is sized to the outer tile. One from an earlier render survives only if
    // CreateTileRenderer did not resize the context.
    if (UseSceneGraph() && !GetVisualContext()) {
        auto holder = std::make_unique<zephyron::graphics::CVisualContextHolder>();
        zephyron::graphics::VisualContextDesc desc;
        desc.width = m_tileRenderer->GetOuterTileWidth();
        desc.height = m_tileRenderer->GetOuterTileHeight();
        if (!holder->Realize(desc)) {
            m_tileRenderer.reset();
            restoreScales();
            return E_FAIL;
        }
        SetVisualContext(holder.release());
    }

    InitGLState();
    int result = 0;
    {
        // Undo recording is suspended, and display overrides apply, only within this block; print
        // mode adds a white background.
        CSuspendUndo noUndo;
        const int flags = overrides | (mode == kModePrint ? CDisplayOverride::kWhiteBackground : 0);
        CDisplayOverride displayOverride(flags ? this : nullptr, flags);
        // The view definition gets the whole image size, not the tile's.
        GetViewDefinition()->SetViewportSize(width, height);
        // Tiles cut the frustum window at the near plane: it must not move between tiles.
        UpdateDepthRange();
        if (m_recordImage) {
            SetImageSize(width, height);
            double left = 0.0;
            double right = 0.0;
            double bottom = 0.0;
            double top = 0.0;
            GetViewDefinition()->GetFrustum(left, right, bottom, top);
            SetImageFrustum(left, right, bottom, top);
        }
        // flip reverses the rows of the caller's buffer after all tiles are in.
        if (!m_tileRenderer->Render(bytesPerPixel, rowStride, pixels, mode, glFormat, glType)) {
            result = E_FAIL;
        } else if (flip) {
            if (auto image = orbisk::imageutils::CreateImageBitmapRep(
                    width, height, bytesPerPixel, rowStride ? rowStride : width * bytesPerPixel, pixels))
                image->FlipVertical();
        }
    }
    restoreScales();
    m_tileRenderer.reset();
    return result;
}
