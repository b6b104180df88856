#pragma once
// CRenderBitmapView: a model view that draws into memory instead of a window: print sheets and
// the images the model view saves. It has its own memory GL context and takes the model,
// camera and view definition of a source view. Images larger than the context's largest
// viewport are drawn in tiles (TileRenderer.h); while a tile is drawn, the view answers size,
// frustum and pixel questions for the whole image, so that what is drawn in pixels (line
// widths, text, arrow heads) does not depend on the tiling.
//
// A render answers 0 for success and E_FAIL for failure; when the context cannot take the tile
// size the whole render is tried again with smaller tiles.
//
// Pixels of a render are the caller's: bytes per pixel 3 or 4, rows rowStride bytes apart,
// top row first unless flip is asked (then bottom row first).

#include <cstdint>
#include <memory>

#include "view/ZphView.h"

class CTileRenderer;

class CRenderBitmapView : public CZphView {
public:
    // Render modes.
    enum { kModeNormal = 0, kModePrint = 1, kModeTransparent = 2 };

    // The source's GL objects are reset first (they may share names with this context's).
    // Without a source the view has no model until SetModel.
    CRenderBitmapView(IModelView* source, int colorBits, int alphaBits);
    ~CRenderBitmapView() override;

    // mode: kModeNormal, kModePrint or kModeTransparent (clear alpha 0). glFormat GL_RGB,
    // GL_RGBA, GL_BGR_EXT, GL_BGRA_EXT or 0 (from the bytes per pixel). A row stride of 0 is
    // width x bytes per pixel. dpi and scale set the line widths (scale / 72 x dpi); overrides
    // are display-override flags applied for the render.
    int RenderWithTileRetry(int width, int height, int bytesPerPixel, int rowStride, int mode, unsigned glFormat,
                            unsigned glType, bool flip, float dpi, float scale, uint8_t* pixels, int overrides);

    bool UseSceneGraph() override;
    void SetClearColor(CRenderingOptions* options) override;
    void SetModel(CZephyronModel* model) override;
    CPoint2d& TilePixelToImagePixel(CPoint2d& out, const CPoint2d& in) override;
    CPoint2d& ImagePixelToTilePixel(CPoint2d& out, const CPoint2d& in) override;
    void SetImageSize(int width, int height) override;
    void GetImageSize(int& width, int& height) override;
    void SetImageFrustum(double left, double right, double bottom, double top) override;
    void GetImageFrustum(double& left, double& right, double& bottom, double& top) override;

    // What the tile renderer drives.
    void SetTiling(bool on) { m_tiling = on; }
    bool IsTiling() const { return m_tiling; }
    // Stroke edges need the item buffer of the whole image before the first tile; it holds,
    // with the drawing mode fixed, until FinishWholeImage after the last tile.
    bool NeedsWholeImagePass();
    void PrepareWholeImage();
    void FinishWholeImage();
    // Draws one frame (of the current tile) into the memory context.
    bool RenderFrame(bool immediate);

    // The largest tile the memory context takes (its largest viewport, or 1024 by 1024 when it
    // could not tell).
    int GetMaxTileWidth() const { return m_maxTileWidth; }
    int GetMaxTileHeight() const { return m_maxTileHeight; }
    // Tests and callers with fixed tile sizes: at most this size each way.
    void SetMaxTileSize(int width, int height);
    bool HasMemoryContext() const { return GetGLContext() != nullptr; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }

protected:
    // Offscreen variants (the print view fits and records these itself).
    void SetFitScaleFlag(bool on) { m_fitScale = on; }
    void SetRecordImageFlag(bool on) { m_recordImage = on; }
    void SetBorderFlag(bool on) { m_border = on; }
    bool HasSource() const { return m_hasSource; }
    void GetSourceViewport(int& width, int& height) const
    {
        width = m_sourceWidth;
        height = m_sourceHeight;
    }

private:
    int RenderToBitmap(int width, int height, int bytesPerPixel, int rowStride, int mode, unsigned glFormat,
                       unsigned glType, bool flip, float dpi, float scale, uint8_t* pixels, int overrides,
                       int startTile);
    bool CreateTileRenderer(int width, int height, int tileWidth, int tileHeight);

    int m_bytesPerPixel;
    bool m_transparent = false;
    bool m_recordImage = true;
    bool m_fitScale = true;
    bool m_border = true;
    bool m_tiling = false;
    bool m_wholeImagePrepared = false;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    double m_imageFrustum[4] = {0.0, 0.0, 0.0, 0.0};
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    bool m_hasSource = false;
    int m_maxTileWidth = 1024;
    int m_maxTileHeight = 1024;
    unsigned m_glFormat = 0;
    std::unique_ptr<CTileRenderer> m_tileRenderer;
};
