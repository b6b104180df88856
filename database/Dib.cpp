/*
 * Holds one image as encoded bytes (ImageMemoryRep), as a decoded image (ImageRep), or as both.
 * The image is decoded on first pixel access, and counts of opaque, transparent and partly
 * transparent pixels are cached from the decoded form. Every accessor that needs pixels goes
 * through GetImageRep, which calls Decode; a failed decode is remembered until Free, so it is not
 * retried. Handing over a new decoded image re-encodes it, and writing encodes first when only
 * decoded pixels exist. The record holds a kind, a byte count, the bytes, and for JPEG the
 * quality. The object is reference counted and deletes itself in Release.
 */
#include "database/Dib.h"

#include <cstdlib>

#include "database/ArchiveSchema.h"
#include "image/ImageFileType.h"
#include "image/ImageMemoryRep.h"
#include "image/ImageRep.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CDib, CObject, VERSIONABLE_SCHEMA | 3)

using orbisk::imageutils::ImageMemoryRep;
using orbisk::imageutils::ImageRep;

namespace {

// PNG compression level, passed in the quality argument slot, and the JPEG quality for freshly
// encoded images.
constexpr int kPngLevel = 4;
constexpr int kJpegQuality = 70;

// Matches the std::malloc in ReadRecord, so the buffer is freed if reading throws before SetData
// takes it.
struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// The quality argument of ImageMemoryRep::Encode: JPEG quality, else the PNG level.
int EncodingQuality(int type, int jpegQuality)
{
    return type == orbisk::imageutils::kImageFileJPEG ? jpegQuality : kPngLevel;
}

}  // namespace

CDib::CDib() = default;

CDib::~CDib() = default;

void CDib::Release()
{
    // Post-decrement: the object deletes itself when the count was 1 before this call.
    if (m_refCount-- == 1)
        delete this;
}

void CDib::Free()
{
    m_encoded.reset();
    m_decoded.reset();
    // The bytes that failed are gone: new ones may decode.
    m_decodingFailed = false;
    m_opaqueCount = m_transparentCount = m_partialCount = 0;
}

void CDib::Assign(const CDib& other)
{
    // Without this check, Free would discard the source before it could be copied.
    if (&other == this)
        return;
    Free();
    // Each form is copied into a fresh representation, so the two objects share no image data.
    if (other.m_encoded) {
        m_encoded = std::make_unique<ImageMemoryRep>();
        m_encoded->Assign(*other.m_encoded);
    }
    if (other.m_decoded) {
        m_decoded = std::make_unique<ImageRep>();
        m_decoded->CopyFrom(*other.m_decoded);
    }
    m_decodingFailed = other.m_decodingFailed;
    m_opaqueCount = other.m_opaqueCount;
    m_transparentCount = other.m_transparentCount;
    m_partialCount = other.m_partialCount;
}

bool CDib::HasData() const
{
    // Only valid, non-empty encoded bytes count as data; a decoded image alone does not.
    return m_encoded && m_encoded->IsValid() && m_encoded->GetSize() > 0;
}

bool CDib::IsValid() const
{
    // Without encoded bytes the image counts as valid; only encoded bytes that are present are
    // tested.
    if (!m_encoded)
        return true;
    const int type = m_encoded->GetType();
    return type >= 0 && type <= 8 && m_encoded->GetWidth() != 0 && m_encoded->GetHeight() != 0 &&
           m_encoded->GetBytesPerPixel() != 0;
}

int CDib::GetWidth() const
{
    // The decoded size wins, because Resize without re-encoding leaves the encoded bytes at the
    // old size.
    if (m_decoded)
        return m_decoded->GetWidth();
    return m_encoded ? m_encoded->GetWidth() : 0;
}

int CDib::GetHeight() const
{
    if (m_decoded)
        return m_decoded->GetHeight();
    return m_encoded ? m_encoded->GetHeight() : 0;
}

bool CDib::Equals(const CDib* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Compares encoded bytes only; two separate objects holding only decoded pixels are unequal.
    return m_encoded && other->m_encoded && m_encoded->Equals(*other->m_encoded);
}

void CDib::Decode()
{
    if (m_decoded || m_decodingFailed || !HasData())
        return;
    auto image = std::make_unique<ImageRep>();
    // Decodes into a local first, so a failure leaves m_decoded null and sets the flag instead.
    if (!image->LoadMemory(*m_encoded) || !image->IsValid()) {
        m_decodingFailed = true;
        return;
    }
    m_decoded = std::move(image);
    TakeCounts();
}

ImageRep* CDib::GetImageRep()
{
    Decode();
    return m_decoded.get();
}

uint8_t* CDib::GetPixels()
{
    ImageRep* image = GetImageRep();
    return image ? image->GetPixels() : nullptr;
}

bool CDib::SetImageRep(ImageRep* image)
{
    Decode();
    // Decoding first lets an image obtained from GetImageRep be recognised. Handing back the image
    // already held must not reach Free, which would delete it.
    if (image && image == m_decoded.get())
        return true;
    Free();
    if (!image)
        return false;
    // Takes ownership of image, which is deleted with this object. A null image leaves the object
    // empty and answers false.
    m_decoded.reset(image);
    TakeCounts();
    return Encode();
}

bool CDib::Encode()
{
    // Needs m_decoded. Four bytes per pixel selects PNG, which keeps alpha; any other depth is
    // encoded as JPEG at kJpegQuality.
    const bool withAlpha = m_decoded->GetBytesPerPixel() == 4;
    const int type = withAlpha ? orbisk::imageutils::kImageFilePNG : orbisk::imageutils::kImageFileJPEG;
    m_encoded = std::make_unique<ImageMemoryRep>();
    return m_encoded->Encode(*m_decoded, type, EncodingQuality(type, kJpegQuality));
}

void CDib::TakeCounts()
{
    m_decoded->CountAlphaPixels(m_opaqueCount, m_transparentCount, m_partialCount);
}

bool CDib::CreateFromPixels(int width, int height, int bitsPerPixel, const uint8_t* pixels, double scale)
{
    // Only 32, 24 and 8 bits per pixel are accepted; any other depth answers false before anything
    // is freed.
    int format = 0;
    switch (bitsPerPixel) {
        case 32: format = orbisk::imageutils::kFormatRGBA; break;
        case 24: format = orbisk::imageutils::kFormatRGB; break;
        case 8: format = orbisk::imageutils::kFormatGrey; break;
        default: return false;
    }
    // Freed before the new image is built, so a failed Create leaves the object empty.
    Free();
    auto image = std::make_unique<ImageRep>();
    image->Create(width, height, format, 0, pixels);
    if (!image->IsValid())
        return false;
    if (scale != 1.0)
        image->Scale(scale);
    // The result of SetImageRep is not passed on: success here depends only on creating the image.
    SetImageRep(image.release());
    return true;
}

bool CDib::LoadFile(const std::wstring& path)
{
    Free();
    m_encoded = std::make_unique<ImageMemoryRep>();
    // A failed load leaves no encoded object. Success also needs valid, non-empty bytes.
    if (!m_encoded->LoadFile(path)) {
        m_encoded.reset();
        return false;
    }
    return HasData();
}

bool CDib::CanSaveAs(const std::wstring& path)
{
    if (!GetImageRep())
        return false;
    // Savable when ImageRep can write the extension, or when the extension matches the encoded
    // bytes' own type, which SaveFile can write unchanged.
    return ImageRep::IsSupportedSaveExtension(orbisk::imageutils::GetLowerExtension(path)) ||
           (m_encoded && m_encoded->MatchesExtension(path));
}

bool CDib::SaveFile(const std::wstring& path)
{
    try {
        if (!GetImageRep())
            return false;
        const int pathType = orbisk::imageutils::GetImageFileType(path);
        // The encoded bytes are written unchanged when their type is not 0 and the path's type is
        // 0 or equal to it. Otherwise, or when that save fails, the decoded image is saved.
        if (HasData() && m_encoded->GetType() != 0 && (pathType == 0 || pathType == m_encoded->GetType()) &&
            m_encoded->SaveFile(path))
            return true;
        return m_decoded->SaveFile(path);
    } catch (...) {
        return false;
    }
}

bool CDib::HasOpaquePixels()
{
    return GetImageRep() && m_opaqueCount > 0;
}

bool CDib::HasTransparentPixels()
{
    return GetImageRep() && m_transparentCount > 0;
}

bool CDib::HasPartialAlpha()
{
    const ImageRep* image = GetImageRep();
    if (!image)
        return false;
    // 64-bit product, so large images do not overflow. Example: a 10×10 image with 60 opaque and
    // 30 transparent pixels has a sum of 90, below 100, so the answer is true.
    const int64_t pixels = static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
    return static_cast<int64_t>(m_opaqueCount) + m_transparentCount < pixels;
}

bool CDib::IsOpaque()
{
    // Without an image, the answer is opaque.
    if (!GetImageRep())
        return true;
    return !HasTransparentPixels() && !HasPartialAlpha();
}

orbisk::utils::CColor CDib::GetAverageColor()
{
    const ImageRep* image = GetImageRep();
    return image ? image->GetAverageColor() : orbisk::utils::CColor();
}

bool CDib::Resize(int width, int height, bool reencode)
{
    ImageRep* image = GetImageRep();
    if (!image || !image->Resize(width, height))
        return false;
    // Re-encoding keeps the encoded type and, for JPEG, its stored quality.
    if (reencode && m_encoded) {
        const int type = m_encoded->GetType();
        m_encoded->Encode(*image, type, EncodingQuality(type, m_encoded->GetQuality()));
    }
    TakeCounts();
    return true;
}

bool CDib::LuminanceToAlpha()
{
    ImageRep* image = GetImageRep();
    if (!image || !image->LuminanceToAlpha())
        return false;
    TakeCounts();
    return true;
}

bool CDib::AlphaToGrey()
{
    ImageRep* image = GetImageRep();
    if (!image || !image->AlphaToGrey())
        return false;
    TakeCounts();
    return true;
}

CDib* CDib::MakeScaledCopy(int size, const CDib* source)
{
    if (!source)
        return nullptr;
    auto* copy = new CDib;
    auto image = std::make_unique<ImageRep>();
    // Decodes the source's bytes straight at size by size, leaving the source's own decoded form
    // untouched. Without data, or on failure, an empty copy is still returned, and the caller owns
    // it.
    if (source->HasData() && image->LoadMemory(*source->m_encoded, size, size))
        copy->SetImageRep(image.release());
    return copy;
}

void CDib::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadRecord(ar);
    else
        WriteRecord(ar);
}

void CDib::ReadRecord(CArchive& ar)
{
    Free();
    // A schema 0 record holds nothing after Free. Schema 1 has no kind field and is read as PNG,
    // and schema 3 adds the JPEG quality.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CDib));
    if (schema == 0)
        return;
    int32_t kind = orbisk::imageutils::kImageFilePNG;
    if (schema >= 2)
        ar >> kind;
    int32_t size = 0;
    ar >> size;
    // A negative size reads nothing and counts as no data.
    std::unique_ptr<uint8_t, FreeBytes> bytes;
    // A positive size is checked against the archive's remaining bytes before the buffer is
    // allocated.
    if (size > 0) {
        ar.CheckBytesLeft(static_cast<uint64_t>(size));
        bytes.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))));
        if (!bytes)
            AfxThrowArchiveException(CArchiveException::genericException);
        ar.Read(bytes.get(), static_cast<uint32_t>(size));
    }
    int32_t quality = 0;
    // The quality follows whenever the kind is JPEG, with bytes or without, matching WriteRecord.
    if (schema >= 3 && kind == orbisk::imageutils::kImageFileJPEG)
        ar >> quality;
    if (!bytes)
        return;
    m_encoded = std::make_unique<ImageMemoryRep>();
    // The buffer leaves the unique_ptr here and goes to SetData together with the size and the
    // quality.
    m_encoded->SetData(size, bytes.release(), true, quality);
}

void CDib::WriteRecord(CArchive& ar)
{
    // An image held only in decoded form is encoded first, so its pixels reach the record.
    if (!HasData() && GetImageRep())
        Encode();
    const bool hasData = HasData();
    // Without data the record is kind 0 and size 0, with no bytes and no quality.
    const int32_t kind = hasData ? m_encoded->GetType() : 0;
    const int32_t size = hasData ? m_encoded->GetSize() : 0;
    ar << kind << size;
    if (hasData)
        ar.Write(m_encoded->GetData(), static_cast<uint32_t>(size));
    if (kind == orbisk::imageutils::kImageFileJPEG)
        ar << static_cast<int32_t>(m_encoded->GetQuality());
}
