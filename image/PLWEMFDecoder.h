#pragma once

#include "image/PLPicDecoder.h"

#include <memory>

// Windows metafiles, rendered by libwmf on a white background into "B8G8R8A8" (opaque).
// A placeable metafile's bounding box sets the size at the screen's resolution; another
// one's drawn extent does. Enhanced metafiles (a name containing ".EMF", or the EMF header
// record) are drawn through SVG (PLEnhMetaFile), their frame at the screen's resolution.
// A metafile of either kind with a palette of 1 to 255 entries (an enhanced one's in its
// end record, a Windows one's in its palette records taken together) comes as "L8"
// indices into that palette, each pixel its nearest entry. Either kind without a size of
// its own is 320 x 200.
class PLWEMFDecoder : public PLPicDecoder {
public:
    PLWEMFDecoder();
    ~PLWEMFDecoder() override;

    void Close() override;
    void ReadHeader(PLDataSource* source) override;
    void ReadPixels(PLBmp& bmp) override;

private:
    void ReadEnhancedHeader(PLDataSource& source, int dpiX, int dpiY);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
