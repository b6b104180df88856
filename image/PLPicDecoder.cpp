/*
 * Shared driver for the picture decoders. Open attaches a data source (file, resource or memory)
 * and has the derived decoder's ReadHeader read the header. DecodeOpened then gets the pixels
 * through GetImage and closes the source afterwards, whether it succeeds or throws. GetImage
 * either creates the target bitmap in the requested or native format and lets ReadPixels fill it,
 * or decodes into a PLAnyBmp of the file's format and converts that. CheckImageSize bounds the
 * bitmap's bytes by the data's size before any bitmap is created.
 */
#include "image/PLPicDecoder.h"

#include "image/PLAnyBmp.h"
#include "image/PLFileSource.h"
#include "image/PLMemSource.h"
#include "image/PLPath.h"
#include "image/PLResourceSource.h"
#include "image/PLTextException.h"

#include <algorithm>

namespace {

// The pixel budget is 16 MiB at least, else 4096 bitmap bytes per data byte. A 10000-byte source
// allows 40,960,000 bytes.
constexpr int64_t kMinPixelBudget = int64_t{16} << 20;
constexpr int64_t kPixelBytesPerDataByte = 4096;

template <class Path>
std::unique_ptr<PLDataSource> OpenFileSource(const Path* path, const std::string& name,
                                             IProgressNotification* progress)
{
    CodecTraceF(1, "--- Decoding file %s. ---\n", name.c_str());
    auto source = std::make_unique<PLFileSource>(progress);
    if (const int result = source->OpenFile(path))
        RaiseDecoderError(result, "Opening %s failed", name.c_str());
    return source;
}

}  // namespace

PLPicDecoder::~PLPicDecoder() = default;

void PLPicDecoder::OpenFile(const char* path, IProgressNotification* progress)
{
    Open(OpenFileSource(path, path, progress));
}

void PLPicDecoder::OpenFile(const wchar_t* path, IProgressNotification* progress)
{
    Open(OpenFileSource(path, PLMessageName(path), progress));
}

void PLPicDecoder::Open(std::unique_ptr<PLDataSource> source)
{
    // The previous source is released first. If ReadHeader fails, the new one is closed too, so no
    // half-read source stays attached.
    Close();
    m_pDataSrc = std::move(source);
    try {
        ReadHeader(m_pDataSrc.get());
    } catch (...) {
        Close();
        throw;
    }
}

void PLPicDecoder::DecodeFile(const char* path, PLBmp& bmp, const PLPixelFormat& format,
                              IProgressNotification* progress)
{
    OpenFile(path, progress);
    DecodeOpened(bmp, format);
}

void PLPicDecoder::DecodeFile(const wchar_t* path, PLBmp& bmp, const PLPixelFormat& format,
                              IProgressNotification* progress)
{
    OpenFile(path, progress);
    DecodeOpened(bmp, format);
}

void PLPicDecoder::DecodeURL(const char*, PLBmp&, const PLPixelFormat&)
{
    throw PLTextException(PLErr::NotCompiled, "URL support not compiled into library.");
}

void PLPicDecoder::DecodeResource(HMODULE module, int id, PLBmp& bmp, const PLPixelFormat& format,
                                  uint32_t type)
{
    // A missing resource must not leave an earlier source attached.
    Close();
    CodecTraceF(1, "--- Decoding resource ID %i. ---\n", id);
    auto source = std::make_unique<PLResourceSource>();
    if (const int result = source->OpenResource(module, id, type))
        RaiseDecoderError(result, "Opening resource %i failed", id);
    Open(std::move(source));
    DecodeOpened(bmp, format);
}

void PLPicDecoder::DecodeMemory(const uint8_t* data, size_t size, PLBmp& bmp, const PLPixelFormat& format)
{
    CodecTraceF(1, "--- Decoding from memory at %p. ---\n", static_cast<const void*>(data));
    auto source = std::make_unique<PLMemSource>();
    source->OpenMemory(data, size);
    Open(std::move(source));
    DecodeOpened(bmp, format);
}

void PLPicDecoder::DecodeOpened(PLBmp& bmp, const PLPixelFormat& format)
{
    try {
        GetImage(bmp, format);
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void PLPicDecoder::GetImage(PLBmp& bmp, const PLPixelFormat& format)
{
    if (!m_pDataSrc)
        throw PLTextException(PLErr::Internal, "No image is open.");
    // Conversion goes only to a format with more bits per pixel than the file's. With an 8-bit
    // file, a different 8-bit format is refused, while a 32-bit one is allowed.
    const bool direct = format.IsUnnamed() || format == GetPixelFormat();
    if (!direct && format.GetBitsPerPixel() <= GetBitsPerPixel())
        throw PLTextException(PLErr::NotSupported, "Image bit depth doesn't match request.");
    // Checked at the larger depth, since either bitmap may be created below.
    CheckImageSize(std::max(GetBitsPerPixel(), format.GetBitsPerPixel()));
    if (direct || CanReadPixelsAs(format)) {
        bmp.CreateFromInfo(PLBmpInfo(GetSize(), GetResolution(), direct ? GetPixelFormat() : format));
        ReadPixels(bmp);
        return;
    }
    PLAnyBmp decoded;
    // The temporary bitmap takes the decoder's own size, resolution and format.
    decoded.CreateFromInfo(*this);
    ReadPixels(decoded);
    bmp.CreateConvertedCopy(decoded, format);
}

bool PLPicDecoder::CanReadPixelsAs(const PLPixelFormat&) const
{
    // The base default: no decoder reads straight into a format other than its own.
    return false;
}

void PLPicDecoder::Close()
{
    if (!m_pDataSrc)
        return;
    // EndRead is called before the source is destroyed.
    m_pDataSrc->EndRead();
    m_pDataSrc.reset();
}

void PLPicDecoder::CheckImageSize(int bitsPerPixel) const
{
    if (GetWidth() < 0 || GetHeight() < 0)
        RaiseDecoderError(PLErr::FormatUnknown, "Image size %d x %d is invalid.", GetWidth(), GetHeight());
    // Each row costs its pixels and its place in the row table. Compared row by row, so that
    // two sides near the int limit cannot overflow the product.
    const int64_t rowBytes = PLRowBytes(GetWidth(), bitsPerPixel) + int64_t(sizeof(void*));
    const int64_t budget =
        std::max(kMinPixelBudget, int64_t(m_pDataSrc->GetFileSize()) * kPixelBytesPerDataByte);
    const int64_t limit = std::min(budget, kPLMaxBitmapBytes);
    if (GetHeight() > 0 && rowBytes > limit / GetHeight())
        RaiseDecoderError(PLErr::FormatUnknown, "Image size %d x %d is more than the data can hold.",
                          GetWidth(), GetHeight());
}
