// ImageRep: loading from files and encoded memory, and saving by file extension.
//
// Decoding goes through the auto-detecting decoder, except that JPEG is first tried
// through libjpeg directly, which can scale while decoding (and pad into a canvas). After
// decoding, images are brought to 24-bit RGB unless they really use transparency.
#include "image/ImageRep.h"

#include "image/ImageFileType.h"
#include "image/ImageMemoryRep.h"
#include "image/JpegDirect.h"
#include "image/PLAnyBmp.h"
#include "image/PLAnyPicDecoder.h"
#include "image/PLBmpEncoder.h"
#include "image/PLFileSource.h"
#include "image/PLJPEGEncoder.h"
#include "image/PLPNGEncoder.h"
#include "image/PLTIFFEncoder.h"
#include "image/PLTextException.h"
#include "image/PLWinBmp.h"

#include <algorithm>
#include <cstring>

namespace orbisk::imageutils {
namespace {

// The JPEG quality and PNG compression level that SaveFile(path) uses.
constexpr int kDefaultJpegQuality = 70;
constexpr int kDefaultPngLevel = 4;

bool EncodeImageFile(const PLBmp* bitmap, PLPicEncoder& encoder, const std::wstring& path)
{
    // A missing bitmap or an empty path fails before the encoder is touched, and encoder
    // exceptions become false.
    if (!bitmap || path.empty())
        return false;
    try {
        encoder.EncodeFile(path.c_str(), *bitmap);
        return true;
    } catch (...) {
        return false;
    }
}

// The bytes decoded in their file's own format; the decoder's detected type goes to type.
std::unique_ptr<PLBmp> DecodeBytes(const uint8_t* data, size_t size, int& type)
{
    PLAnyPicDecoder decoder;
    auto bitmap = std::make_unique<PLAnyBmp>();
    // DecodeMemory can throw; callers catch it, and type is set only after a successful decode.
    decoder.DecodeMemory(data, size, *bitmap);
    type = decoder.GetFileType();
    return bitmap;
}

}  // namespace

bool ImageRep::IsSupportedSaveExtension(const std::wstring& extension)
{
    // The extension arrives without a dot; prepending one lets GetImageFileType treat it like a
    // file name.
    switch (GetImageFileType(L"." + extension)) {
        case kImageFileJPEG:
        case kImageFileBMP:
        case kImageFileTIFF:
        case kImageFilePNG: return true;
        default: return false;
    }
}

bool ImageRep::SaveFile(const std::wstring& path)
{
    // Gives 70 for jpg and jpeg and 4 for png. Other extensions pass 0, which the BMP and TIFF
    // branches ignore.
    const std::wstring extension = GetLowerExtension(path);
    if (extension == L"jpg" || extension == L"jpeg")
        return SaveFile(path, kDefaultJpegQuality);
    return SaveFile(path, extension == L"png" ? kDefaultPngLevel : 0);
}

bool ImageRep::SaveFile(const std::wstring& path, int quality)
{
    if (!m_pBitmap)
        return false;
    try {
        // JPEG and BMP are written from 32-bit pixels, TIFF from 32-bit rather than 24-bit ones.
        PLAnyBmp scratch;
        // Returns either the stored bitmap or scratch filled with an A8R8G8B8 copy. scratch
        // outlives the switch, so the pointer stays valid while encoding.
        const auto pixels = [&](bool toRGBA) -> const PLBmp* {
            if (!toRGBA)
                return m_pBitmap.get();
            scratch.CreateConvertedCopy(*m_pBitmap, PLPixelFormat::FindByName("A8R8G8B8"));
            return &scratch;
        };
        switch (GetImageFileType(path)) {
            case kImageFileJPEG: {
                PLJPEGEncoder encoder;
                // Out-of-range quality is clamped, for example 0 to 1 and 150 to 100.
                encoder.SetQuality(std::clamp(quality, 1, 100));
                // RGB and grey images are converted before JPEG encoding; RGBA is encoded as it
                // is.
                return EncodeImageFile(pixels(GetBytesPerPixel() != 4), encoder, path);
            }
            case kImageFileBMP: {
                PLBmpEncoder encoder;
                return EncodeImageFile(pixels(GetBytesPerPixel() != 4), encoder, path);
            }
            case kImageFileTIFF: {
                PLTIFFEncoder encoder;
                // Only 3-byte RGB is converted for TIFF; grey and RGBA images are written in their
                // own format.
                return EncodeImageFile(pixels(GetBytesPerPixel() == 3), encoder, path);
            }
            case kImageFilePNG: {
                PLPNGEncoder encoder;
                // The level is clamped to 0..9, and the bitmap is encoded in its own format.
                encoder.SetCompressionLevel(std::clamp(quality, 0, 9));
                return EncodeImageFile(m_pBitmap.get(), encoder, path);
            }
            default: return false;
        }
    } catch (...) {
        return false;
    }
}

bool ImageRep::LoadFromHBitmap(HBITMAP bitmap)
{
    // Freed first, so any failure leaves the image empty.
    Free();
    try {
        PLWinBmp pixels;
        pixels.CreateFromHBitmap(bitmap);
        // Passing false keeps an all-transparent alpha as real transparency, unlike bitmaps
        // decoded from BMP files.
        AdoptDecoded(std::make_unique<PLAnyBmp>(pixels), false);
        return IsValid();
    } catch (...) {
        Free();
        return false;
    }
}

bool ImageRep::LoadFile(const std::wstring& path)
{
    return LoadFile(path, 0, 0);
}

bool ImageRep::LoadMemory(const ImageMemoryRep& memory)
{
    return LoadMemory(memory, 0, 0);
}

bool ImageRep::FitOrValid(int width, int height)
{
    // Scales only when both sizes are non-zero: (0, 200) just reports whether the decode
    // succeeded.
    if (width != 0 && height != 0)
        return ScaleToFit(width, height);
    return IsValid();
}

bool ImageRep::DecodeJpegMemory(const ImageMemoryRep& memory, int width, int height, bool pad, bool withAlpha,
                                int& outWidth, int& outHeight)
{
    try {
        return DecodeJpegScaled(memory.GetData(), size_t(memory.GetSize()), {width, height, pad, withAlpha},
                                *this, outWidth, outHeight);
    } catch (...) {
        Free();
        return false;
    }
}

bool ImageRep::DecodeJpegFile(const std::wstring& path, int width, int height)
{
    try {
        PLFileSource source;
        // A non-zero result from OpenFile means failure. This returns false without freeing, and
        // the caller frees.
        if (source.OpenFile(path.c_str()) != 0)
            return false;
        int decodedWidth = 0, decodedHeight = 0;
        return DecodeJpegScaled(source.GetCurrentPointer(), source.GetFileSize(),
                                {width, height, false, false}, *this, decodedWidth, decodedHeight);
    } catch (...) {
        Free();
        return false;
    }
}

void ImageRep::AdoptDecoded(std::unique_ptr<PLBmp> bitmap, bool fromBmpFile)
{
    // Throws so the caller's catch frees the image; an empty decode never becomes the stored
    // bitmap.
    if (bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1)
        throw PLTextException(PLErr::FormatUnknown, "The image is empty.");
    if (bitmap->GetPixelFormat().GetName() == "L16")
        throw PLTextException(PLErr::NotSupported, "16-bit greyscale images are not supported.");
    m_pBitmap = std::move(bitmap);
    // Takes ownership first, because NormaliseAlpha works on m_pBitmap.
    NormaliseAlpha(fromBmpFile);
}

void ImageRep::NormaliseAlpha(bool ignoreFullyTransparent)
{
    if (!m_pBitmap)
        return;
    bool ok = true;
    // Images below 24 bits, or without an alpha channel, become plain RGB.
    if (m_pBitmap->GetBitsPerPixel() < 24 || !m_pBitmap->GetPixelFormat().HasAlphaChannel()) {
        ok = ConvertToRGB();
    } else {
        int opaque = 0, transparent = 0, partial = 0;
        CountAlphaPixels(opaque, transparent, partial);
        // The count is 64-bit so that width * height cannot overflow; mixed or partial alpha keeps
        // the bitmap as it is.
        const int64_t count = int64_t(GetWidth()) * GetHeight();
        // Bitmap files often leave the fourth byte 0 without meaning transparency.
        if (ignoreFullyTransparent && transparent == count)
            ok = ConvertToRGB();
        else if (opaque == count)
            ok = DropAlphaFromFormat();
    }
    // A failed conversion leaves the image empty rather than half converted.
    if (!ok)
        Free();
}

bool ImageRep::DropAlphaFromFormat()
{
    try {
        // Any exception from SetAlphaChannel becomes false.
        m_pBitmap->SetAlphaChannel(false);
        return true;
    } catch (...) {
        return false;
    }
}

bool ImageRep::LoadMemory(const ImageMemoryRep& memory, int width, int height)
{
    // Invalid memory returns false before Free, so the current image is kept.
    if (!memory.IsValid())
        return false;
    Free();
    if (memory.GetType() == kImageFileJPEG) {
        int decodedWidth = 0, decodedHeight = 0;
        // The direct JPEG decode is tried first; on failure the generic decoder runs on the same
        // bytes.
        if (DecodeJpegMemory(memory, width, height, false, false, decodedWidth, decodedHeight))
            return FitOrValid(width, height);
        Free();
    }
    try {
        int type = 0;
        std::unique_ptr<PLBmp> bitmap = DecodeBytes(memory.GetData(), size_t(memory.GetSize()), type);
        // Marking BMP input lets an all-zero fourth byte be read as opaque, not transparent.
        AdoptDecoded(std::move(bitmap), type == PLAnyPicDecoder::BMP);
        return FitOrValid(width, height);
    } catch (...) {
        Free();
        return false;
    }
}

bool ImageRep::LoadFile(const std::wstring& path, int width, int height)
{
    Free();
    // The type comes from the path's extension, not from the file's contents.
    if (GetImageFileType(path) == kImageFileJPEG) {
        if (DecodeJpegFile(path, width, height))
            return FitOrValid(width, height);
        Free();
    }
    try {
        PLAnyPicDecoder decoder;
        decoder.OpenFile(path.c_str());
        auto bitmap = std::make_unique<PLAnyBmp>();
        decoder.GetImage(*bitmap);
        // The file type is read after Close and then decides the BMP alpha rule.
        decoder.Close();
        AdoptDecoded(std::move(bitmap), decoder.GetFileType() == PLAnyPicDecoder::BMP);
        return FitOrValid(width, height);
    } catch (...) {
        Free();
        return false;
    }
}

bool ImageRep::LoadResource(uint32_t id, uint32_t resourceType)
{
    Free();
    try {
        PLAnyPicDecoder decoder;
        auto bitmap = std::make_unique<PLAnyBmp>();
        decoder.DecodeResource(nullptr, int(id), *bitmap, {}, resourceType);
        m_pBitmap = std::move(bitmap);
    } catch (...) {
        Free();
        return false;
    }
    // Below 4 bytes per pixel the image becomes RGBA. NormaliseAlpha is not run, so resource
    // images stay RGBA even when fully opaque.
    if (GetBytesPerPixel() < 4 && !ConvertToRGBA())
        Free();
    return IsValid();
}

bool ImageRep::LoadMemoryPadded(const ImageMemoryRep& memory, int width, int height, bool withAlpha,
                                int& outWidth, int& outHeight)
{
    ImageRep decoded;
    if (!decoded.LoadMemory(memory, 0, 0))
        return false;
    // Only shrinks to fit the canvas; smaller images keep their size.
    if ((decoded.GetWidth() > width || decoded.GetHeight() > height) && !decoded.ScaleToFit(width, height))
        return false;
    // Converted before it is placed, so that the canvas is zero outside the image, alpha too.
    if (!(withAlpha ? decoded.ConvertToRGBA() : decoded.ConvertToRGB()))
        return false;
    // The canvas takes the converted image's format, so it is RGBA or RGB as requested.
    Create(width, height, decoded.GetFormat(), 0, nullptr);
    if (!IsValid())
        return false;
    // The pixels of a new image are undefined, so the whole canvas is zeroed before pasting.
    std::memset(GetPixels(), 0, size_t(GetImageSize()));
    // The image goes into the top-left corner; the paste's result is not checked.
    PasteImage(decoded, 0, 0, false);
    outWidth = decoded.GetWidth();
    outHeight = decoded.GetHeight();
    return true;
}

bool ImageRep::LoadMemoryBounded(const ImageMemoryRep& memory, int maxWidth, int maxHeight, bool withAlpha,
                                 int& width, int& height)
{
    Free();
    width = height = 0;
    // Non-positive bounds fail before any decoding.
    if (maxWidth < 1 || maxHeight < 1)
        return false;
    // Captures by reference, so it checks the sizes the decoders have just written.
    const auto inside = [&] { return width <= maxWidth && height <= maxHeight; };
    if (memory.GetType() == kImageFileJPEG) {
        // pad set to true asks the direct JPEG decoder to build the padded canvas itself.
        if (DecodeJpegMemory(memory, maxWidth, maxHeight, true, withAlpha, width, height) && inside())
            return true;
        Free();
    }
    if (LoadMemoryPadded(memory, maxWidth, maxHeight, withAlpha, width, height) && inside())
        return true;
    Free();
    // On failure the outputs are reset along with the image.
    width = height = 0;
    return false;
}

}  // namespace orbisk::imageutils
