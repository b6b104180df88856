#pragma once
// CTileRenderer: draws an image larger than one GL viewport as a grid of tiles. Each tile is
// drawn with its part of the view's frustum window, widened by a border of a few pixels on
// every side so that wide lines and line ends that cross a tile edge are drawn whole; only
// the inner part of each tile is read back. The pixels go to a tile receiver
// (TileRendererDelegate), which gives the image each tile is read into and takes it back.
//
// BitmapTileDelegate: the receiver that assembles the tiles in the caller's pixel buffer, rows
// top-down.
//
// Tiles are numbered by column from the left and by row from the top. Tile rectangles are in
// pixels of the whole image, x to the right and y down.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point2d.h"

class CRenderBitmapView;
class CTileRenderer;
namespace orbisk::imageutils {
class ImageRep;
class ImageBitmapRep;
}  // namespace orbisk::imageutils

// Image types of the receivers: 3 bytes per pixel, or 4 (colour with alpha).
enum TileImageType { kTileImageRGB = 0, kTileImageRGBA = 1 };

class TileRendererDelegate {
public:
    using ImageRep = orbisk::imageutils::ImageRep;

    virtual ~TileRendererDelegate() = default;
    // Before the first tile; false ends the render.
    virtual bool Begin(CTileRenderer* renderer, float width, float height, int type, int columns, int rows,
                       bool swap, bool opaque) = 0;
    virtual void End(CTileRenderer* renderer) = 0;
    // The image the tile's pixels are read into (the receiver's until PutTile); null skips the
    // tile, which fails the render.
    virtual ImageRep* GetTileImage(CTileRenderer* renderer, float x, float y, float width, float height,
                                   int column, int row) = 0;
    // Takes the tile back and deletes it.
    virtual void PutTile(CTileRenderer* renderer, ImageRep* image, int column, int row) = 0;
};

class BitmapTileDelegate : public TileRendererDelegate {
public:
    // The caller's buffer: rows of rowStride bytes, top row first; it must outlive the render.
    BitmapTileDelegate(int width, int height, uint8_t* pixels, int bytesPerPixel, int rowStride);
    ~BitmapTileDelegate() override;

    bool Begin(CTileRenderer* renderer, float width, float height, int type, int columns, int rows, bool swap,
               bool opaque) override;
    void End(CTileRenderer* renderer) override;
    ImageRep* GetTileImage(CTileRenderer* renderer, float x, float y, float width, float height, int column,
                           int row) override;
    void PutTile(CTileRenderer* renderer, ImageRep* image, int column, int row) override;

private:
    int m_width;
    int m_height;
    uint8_t* m_pixels;
    int m_bytesPerPixel;
    int m_rowStride;
    std::unique_ptr<orbisk::imageutils::ImageBitmapRep> m_target;
    float m_tileX = 0.0f;
    float m_tileY = 0.0f;
    float m_tileWidth = 0.0f;
    float m_tileHeight = 0.0f;
    std::vector<uint8_t> m_tilePixels;
    bool m_swap = false;
    bool m_opaque = false;
};

class CTileRenderer {
public:
    using CPoint2d = orbisk::geometry::CPoint2d;
    using ImageRep = orbisk::imageutils::ImageRep;

    // A tile size of 0 by 0 takes the view's visual context's size (2048 by 2048 without one)
    // on the scene-graph road, else the largest GL viewport. Without the border flag tiles
    // touch without overlapping.
    CTileRenderer(CRenderBitmapView* view, int width, int height, int tileWidth, int tileHeight, bool border,
                  bool swap, bool opaque);
    virtual ~CTileRenderer();
    CTileRenderer(const CTileRenderer&) = delete;
    CTileRenderer& operator=(const CTileRenderer&) = delete;

    // Draws the current tile into the view's GL context.
    virtual bool RenderTile(bool immediate);
    // False for images above 2^30 pixels or 2^30 bytes; type is a TileImageType.
    virtual bool CheckImageSize(int width, int height, int type);

    // Not owned; must be set before Render.
    void SetDelegate(TileRendererDelegate* receiver) { m_receiver = receiver; }
    // Renders every tile. glFormat 0 takes the format from the bytes per pixel. Mode 2
    // (transparent background) on the scene-graph road gives alpha from the depth buffer. False
    // when any tile fails or is skipped.
    bool Render(int bytesPerPixel, int rowStride, uint8_t* pixels, int mode, unsigned glFormat, unsigned glType);

    // The current tile's top-left corner in pixels of the whole image.
    CPoint2d GetTileOrigin() const;
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetInnerTileWidth() const { return m_innerWidth; }
    int GetInnerTileHeight() const { return m_innerHeight; }
    int GetOuterTileWidth() const { return m_outerWidth; }
    int GetOuterTileHeight() const { return m_outerHeight; }
    int GetBorder() const { return m_border; }

private:
    void SetupWholeImagePass();
    bool ReadTileFromGL(ImageRep* image, unsigned glFormat, int mode);
    bool ReadTileFromVisualContext(ImageRep* image);

    CRenderBitmapView* m_view;
    int m_width;
    int m_height;
    int m_column = 0;
    int m_row = 0;
    int m_columns = 1;
    int m_rows = 1;
    int m_outerWidth = 0;
    int m_outerHeight = 0;
    int m_innerWidth = 0;
    int m_innerHeight = 0;
    int m_border = 0;
    bool m_swap;
    bool m_opaque;
    std::vector<float> m_depth;
    bool m_alphaFromDepth = false;
    TileRendererDelegate* m_receiver = nullptr;
};
