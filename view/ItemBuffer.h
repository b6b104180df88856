#pragma once
// CItemBuffer: the picture that tells stroke edges where they are visible. A hidden view of its
// own (CRenderItemBufferView) draws the model at reduced size with every edge in the colour of
// its item id (red, green and blue the id's low, middle and high byte) over black faces, and the
// pixels are read back; a point of an edge is visible when its id is found near the point.
//
// Pixels are 4 bytes (RGBA as GL reads them), rows bottom-up. The buffer is half the view's
// size, smaller when that would make its longer side exceed 800 pixels. The pixel memory grows
// with the view and is never shrunk.

#include <cstdint>
#include <memory>
#include <vector>

class IModelView;
class CRenderItemBufferView;

class CItemBuffer {
public:
    static constexpr double kScale = 0.5;
    static constexpr double kSizeCap = 800.0;
    // A 3 x 3 neighbourhood absorbs the coarse half-size sampling.
    static constexpr int kSearchRadius = 1;

    // The owner is the view the buffer serves (not owned); the flag is its acceleration.
    CItemBuffer(IModelView* owner, bool hardwareAccelerated);
    virtual ~CItemBuffer();
    CItemBuffer(const CItemBuffer&) = delete;
    CItemBuffer& operator=(const CItemBuffer&) = delete;

    // The scale, width and height for the owner's viewport; nothing without an owner.
    void UpdateSize();
    // Draws the model into the pixels through the hidden view, made on first use. False when
    // the hidden view has no GL context: the pixels then keep what they held.
    bool Render();
    // Whether the item id is drawn within one pixel of the view pixel (x to the right, y down
    // from the viewport's top); false near the buffer's border.
    bool ContainsItemNear(double x, double y, uint32_t id) const;

    double GetScale() const { return m_scale; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Width x height x 4 bytes, valid after a render.
    const uint8_t* GetPixels() const { return m_pixels.data(); }
    uint8_t* GetPixels() { return m_pixels.data(); }
    CRenderItemBufferView* GetView() const { return m_view.get(); }

private:
    IModelView* m_owner;
    bool m_hardwareAccelerated;
    std::vector<uint8_t> m_pixels;
    std::unique_ptr<CRenderItemBufferView> m_view;
    int m_width = 0;
    int m_height = 0;
    double m_scale = kScale;
};
