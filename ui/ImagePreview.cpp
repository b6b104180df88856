/*
 * Draws the held bitmap inside the button's frame, inset by kFrameMargin on every side. The first
 * draw after SetBitmap lays the bitmap out once through LayOutImagePreview, shrinking it and
 * caching its centring offsets, and later draws reuse them. Without a bitmap of positive size, the
 * plain colour-button drawing runs instead.
 */
#include "ui/ImagePreview.h"

#include "image/CWinBmp.h"

using orbisk::bmputils::CWinBmp;

namespace {

// The bitmap stays clear of the frame by this much on every side.
constexpr int kFrameMargin = 2;

}  // namespace

CImagePreview::CImagePreview()
{
    SetCustomBorder(false);
}

CImagePreview::~CImagePreview() = default;

void CImagePreview::SetBitmap(std::unique_ptr<CWinBmp> bitmap)
{
    m_pBitmap = std::move(bitmap);
    // Clearing the flag makes the next DrawPicture lay out the new bitmap; until then the offsets
    // read zero.
    m_bLaidOut = false;
    m_nOffsetX = 0;
    m_nOffsetY = 0;
}

void CImagePreview::DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect,
                                bool pressed, bool disabled)
{
    wxRect inner = item;
    inner.Deflate(kFrameMargin);
    if (!m_pBitmap || m_pBitmap->GetWidth() <= 0 || m_pBitmap->GetHeight() <= 0) {
        CColorButton::DrawPicture(dc, caption, item, captionRect, pressed, disabled);
        return;
    }
    if (!m_bLaidOut) {
        const CImagePreviewLayout layout =
            LayOutImagePreview(inner.width, inner.height, m_pBitmap->GetWidth(), m_pBitmap->GetHeight());
        if (layout.size.width != m_pBitmap->GetWidth() || layout.size.height != m_pBitmap->GetHeight())
            m_pBitmap->Resize(layout.size.width, layout.size.height);
        m_nOffsetX = layout.offsetX;
        m_nOffsetY = layout.offsetY;
        m_bLaidOut = true;
    }
    const int left = inner.x + m_nOffsetX;
    const int top = inner.y + m_nOffsetY;
    m_pBitmap->Draw(dc, {left, top, left + m_pBitmap->GetWidth(), top + m_pBitmap->GetHeight()}, false);
}
