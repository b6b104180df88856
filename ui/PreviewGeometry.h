#pragma once
// Where model thumbnails go in the open-file preview and in the File page's image preview:
// pure size and placement arithmetic, in pixels.

#include "support/SystemQueries.h"

struct CPreviewSize {
    int width = 0;
    int height = 0;
    bool operator==(const CPreviewSize&) const = default;
};

// The open-file preview's square side.
constexpr int kFilePreviewSide = 128;

// A thumbnail larger than limit on either side, shrunk to limit on its longer side (the shorter
// one rounded to the nearest pixel); a smaller one as it is.
CPreviewSize FitThumbnailSize(int width, int height, int limit = kFilePreviewSide);

// The open-file preview's target: a 128-pixel square centred in the inner area, narrowed to
// the thumbnail's proportions on its short axis. The thumbnail is drawn unscaled at its top-left.
orbisk::utils::IntRect FitPreviewRect(const orbisk::utils::IntRect& inner, int width, int height);

// The inner area of the open-file preview's box: the box's top 15 pixels down (below its
// title), the other sides 3 pixels in.
orbisk::utils::IntRect PreviewInnerArea(const orbisk::utils::IntRect& box);

struct CImagePreviewLayout {
    // The bitmap's size once laid out: as it was, or shrunk to fit the inner area.
    CPreviewSize size;
    // From the inner area's top-left.
    int offsetX = 0;
    int offsetY = 0;
};

// The image preview's layout of a bitmap inside its inner area (the control's rectangle 2 pixels
// in on every side): a bitmap wider or taller than the area is shrunk, keeping its proportions,
// so that it fits the area; then it is centred on each axis where it is smaller than the area.
CImagePreviewLayout LayOutImagePreview(int innerWidth, int innerHeight, int width, int height);
