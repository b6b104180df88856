/*
 * Integer pixel arithmetic for thumbnails: fitting a size to a limit, centring a fixed square,
 * insetting a box, and shrinking and centring a bitmap inside an area. The functions hold no state
 * and do not call one another.
 */
#include "ui/PreviewGeometry.h"

using orbisk::utils::IntRect;

CPreviewSize FitThumbnailSize(int width, int height, int limit)
{
    // Non-positive sizes come back unchanged. Example: 300x100 with limit 128 gives 128 and
    // 128*100/300 + 0.5 = 43.17, truncated to 43.
    if (width <= 0 || height <= 0 || (width <= limit && height <= limit))
        return {width, height};
    // Rounded to the nearest pixel, halves up.
    if (width >= height)
        return {limit, static_cast<int>(static_cast<double>(limit) * height / width + 0.5)};
    return {static_cast<int>(static_cast<double>(limit) * width / height + 0.5), limit};
}

IntRect FitPreviewRect(const IntRect& inner, int width, int height)
{
    // Integer halving puts the square half a pixel up and left when the extent is odd. Example:
    // inner left 0 and right 301 give centre 150, so the square runs from 86 to 214.
    const int centreX = (inner.left + inner.right) / 2;
    const int centreY = (inner.top + inner.bottom) / 2;
    IntRect target{centreX - kFilePreviewSide / 2, centreY - kFilePreviewSide / 2, centreX + kFilePreviewSide / 2,
                   centreY + kFilePreviewSide / 2};
    if (width <= 0 || height <= 0)
        return target;
    // Example: 200x100 gives 128*100/200 = 64 and an inset of (128-64)/2 = 32, so the target is
    // 128x64. Equal sides keep the full square.
    if (width > height) {
        const int inset = (kFilePreviewSide - kFilePreviewSide * height / width) / 2;
        target.top += inset;
        target.bottom -= inset;
    } else if (height > width) {
        const int inset = (kFilePreviewSide - kFilePreviewSide * width / height) / 2;
        target.left += inset;
        target.right -= inset;
    }
    return target;
}

IntRect PreviewInnerArea(const IntRect& box)
{
    return {box.left + 3, box.top + 15, box.right - 3, box.bottom - 3};
}

CImagePreviewLayout LayOutImagePreview(int innerWidth, int innerHeight, int width, int height)
{
    // The layout starts from the bitmap's own size with zero offsets; a non-positive size returns
    // that unchanged.
    CImagePreviewLayout layout{{width, height}};
    if (width <= 0 || height <= 0)
        return layout;
    // Cross-multiplying in 64 bits compares width/innerWidth with height/innerHeight without
    // division. Example: 400x200 in 100x100 gives 400*100 > 200*100, so the size is 100 x
    // 200*100/400 = 50, then offsetY = (100-50)/2 = 25.
    if (width > innerWidth || height > innerHeight) {
        // The axis that runs out of room first decides the scale, so the whole bitmap fits.
        if (static_cast<long long>(width) * innerHeight > static_cast<long long>(height) * innerWidth)
            layout.size = {innerWidth, height * innerWidth / width};
        else
            layout.size = {width * innerHeight / height, innerHeight};
    }
    // A shrunk bitmap is centred too on the axis it no longer fills.
    if (layout.size.width < innerWidth)
        layout.offsetX = (innerWidth - layout.size.width) / 2;
    if (layout.size.height < innerHeight)
        layout.offsetY = (innerHeight - layout.size.height) / 2;
    return layout;
}
