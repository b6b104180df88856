/*
 * Draws the owner's model into a reduced-size pixel buffer through a hidden item-buffer view, and
 * answers whether an item id's colour lies near a point of the view. UpdateSize derives the scale
 * and size from the owner's viewport, and Render calls it before it grows the pixels and renders
 * into them. ContainsItemNear maps a view point with the scale and height of the last UpdateSize
 * and looks at what the last Render left.
 */
#include "view/ItemBuffer.h"

#include <cmath>

#include "database/IModelView.h"
#include "settings/ViewDefinition.h"
#include "view/RenderItemBufferView.h"

CItemBuffer::CItemBuffer(IModelView* owner, bool hardwareAccelerated)
    : m_owner(owner), m_hardwareAccelerated(hardwareAccelerated)
{}

CItemBuffer::~CItemBuffer() = default;

void CItemBuffer::UpdateSize()
{
    const CViewDefinition* definition = m_owner ? m_owner->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    definition->GetViewport(x, y, width, height);
    m_scale = kScale;
    // The scale drops below 0.5 when half the longer side would pass 800: a 2000 x 1000 viewport
    // gives a cap of 0.4, so the buffer is 800 x 400.
    const int longer = width >= height ? width : height;
    if (m_scale != 1.0 && longer > 0) {
        const double cap = kSizeCap / longer;
        if (cap < m_scale)
            m_scale = cap;
    }
    // Adding 0.49 before truncating rounds to nearest, with halves going down: 301 * 0.5 = 150.5
    // becomes 150.99 and then 150.
    m_width = static_cast<int>(std::trunc(width * m_scale + 0.49));
    m_height = static_cast<int>(std::trunc(height * m_scale + 0.49));
    if (m_width < 0)
        m_width = 0;
    if (m_height < 0)
        m_height = 0;
}

bool CItemBuffer::Render()
{
    UpdateSize();
    const size_t bytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    // The vector only grows, so a smaller view reuses it and leaves its tail unused.
    if (m_pixels.size() < bytes)
        m_pixels.assign(bytes, 0);
    if (!m_view)
        m_view = std::make_unique<CRenderItemBufferView>(m_owner, m_hardwareAccelerated);
    // Success needs both a zero return from RenderInto and a GL context in the hidden view.
    return m_view->RenderInto(m_width, m_height, m_pixels.data()) == 0 && m_view->GetGLContext();
}

bool CItemBuffer::ContainsItemNear(double x, double y, uint32_t id) const
{
    const int r = kSearchRadius;
    const int cx = static_cast<int>(std::trunc(x * m_scale + 0.49));
    // Flips y, since view y runs down while buffer rows run bottom-up.
    const int cy = m_height - static_cast<int>(std::trunc(y * m_scale + 0.49));
    // Keeps the whole 3 x 3 window inside the buffer, so the row and column indexes below stay in
    // range.
    if (cx >= m_width - r || cx < r || cy >= m_height - r || cy < r)
        return false;
    // Refuses to read until a Render has sized the pixels for the current width and height.
    if (m_pixels.size() < static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4)
        return false;
    // Only the id's low three bytes are matched and alpha is ignored, so ids that differ only
    // above bit 23 match alike.
    const uint8_t red = id & 0xFF;
    const uint8_t green = (id >> 8) & 0xFF;
    const uint8_t blue = (id >> 16) & 0xFF;
    for (int row = cy - r; row <= cy + r; ++row) {
        for (int column = cx - r; column <= cx + r; ++column) {
            const uint8_t* pixel = &m_pixels[(static_cast<size_t>(row) * m_width + column) * 4];
            if (pixel[0] == red && pixel[1] == green && pixel[2] == blue)
                return true;
        }
    }
    return false;
}
