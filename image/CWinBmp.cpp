/*
 * Wraps one codec bitmap so it can be drawn with GDI and turned into icons and cursors. Loading
 * decodes through the auto-detecting decoder and stores the result at 32 bits per pixel. The
 * setters for colour adjustment and recolour only record state. RenderWithEffects applies that
 * state, and any fade, to a resized A8R8G8B8 copy, so the stored bitmap stays unchanged. The free
 * drawing functions hand the bottom-up rows and header of a packed DIB to StretchDIBits or
 * SetDIBitsToDevice. The icon helpers load a bitmap, optionally grey it out over the button face
 * colour, and build the icon from blended colours plus a mask.
 */
#include "image/CWinBmp.h"

#include "image/ImageRep.h"
#include "image/PLAnyPicDecoder.h"
#include "image/PLFilterResizeBilinear.h"
#include "image/PLWinBmp.h"
#include "platform/win32/SystemInfo.h"
#include "support/PathUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>

namespace orbisk::bmputils {
namespace {

// Adjustment values with a magnitude below this count as zero, so RenderWithEffects does not call
// ColorizePixels for them.
constexpr double kAdjustmentTolerance = 0.001;

// Maps 0..255 onto 0.0..1.0, for example 255 to 1.0 and 51 to 0.2.
double Unit(int byte)
{
    return byte / 255.0;
}

// c moved toward target by cover (0 keeps c, 1 gives target), on unit values.
uint8_t Toward(int c, int target, double cover)
{
    // Example: c 0, target 255, cover 0.5 gives 0 + (1 - 0) * 0.5 = 0.5 in unit terms, which
    // UnitToByte turns back into a byte.
    return utils::UnitToByte(Unit(c) + (Unit(target) - Unit(c)) * cover);
}

// A 32-bit copy of a bitmap of another depth: with alpha only when it had more than 24 bits.
std::unique_ptr<PLWinBmp> Converted32(const PLBmp& bitmap)
{
    auto converted = std::make_unique<PLWinBmp>();
    // Bitmaps of 24 bits or fewer get X8R8G8B8, where the fourth byte carries no alpha; deeper
    // ones get A8R8G8B8.
    converted->CreateConvertedCopy(
        bitmap, PLPixelFormat::FindByName(bitmap.GetBitsPerPixel() < 25 ? "X8R8G8B8" : "A8R8G8B8"));
    return converted;
}

std::unique_ptr<PLWinBmp> EnsureWinBmp32(std::unique_ptr<PLWinBmp> bitmap)
{
    // A 32-bit bitmap is passed through without copying. Otherwise the converted copy replaces it,
    // and the original is freed when the parameter goes out of scope.
    if (bitmap->GetBitsPerPixel() == 32)
        return bitmap;
    return Converted32(*bitmap);
}

// Calls step(pixel) for every 4-byte pixel of a 32-bit bitmap, row by row.
template <class Step>
void ForEachPixel32(PLBmp& bitmap, Step&& step)
{
    // Callers must check for 32 bits per pixel first. Each row restarts at GetLine, so any padding
    // at a row's end is never touched.
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* pixel = bitmap.GetLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x, pixel += 4)
            step(pixel);
    }
}

// The largest rectangle of the bitmap's aspect ratio inside rect, centred in it.
utils::IntRect FitAndCentre(const utils::IntRect& rect, int width, int height)
{
    const int rectWidth = rect.right - rect.left;
    const int rectHeight = rect.bottom - rect.top;
    utils::IntRect placement = rect;
    // Compares the aspect ratios by cross-multiplying in double. Example: a 100x50 bitmap in a
    // 200x200 rect gives 20000 > 10000, so the else branch runs: fitted = 0.5 * 200 = 100 and top
    // moves down by 50, giving a centred 200x100 placement.
    if (double(width) * rectHeight <= double(height) * rectWidth) {
        // The fitted size is truncated toward zero by the int conversion, and an odd leftover
        // leaves the extra pixel on the right or bottom.
        const int fitted = int(double(width) / height * rectHeight);
        placement.left += (rectWidth - fitted) / 2;
        placement.right = placement.left + fitted;
    } else {
        const int fitted = int(double(height) / width * rectWidth);
        placement.top += (rectHeight - fitted) / 2;
        placement.bottom = placement.top + fitted;
    }
    return placement;
}

// The packed DIB's header, and its rows: stored bottom row first, so the last row of the
// bitmap starts them.
const BITMAPINFO* InfoOf(const PLWinBmp& bitmap)
{
    return reinterpret_cast<const BITMAPINFO*>(bitmap.GetBitmapInfo());
}
const void* BitsOf(const PLWinBmp& bitmap)
{
    return bitmap.GetLine(bitmap.GetHeight() - 1);
}

// Over the button face colour, greyed out when not enabled.
HICON ButtonIcon(CWinBmp& bitmap, bool enabled)
{
    // The face colour serves both as the grey-out colour and as the background the icon's colours
    // are blended over.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (!enabled) {
        utils::CColor grey(face);
        // Alpha 255 makes the transparent pixels that GreyOut overwrites fully opaque face colour.
        grey.alpha = 255;
        bitmap.GreyOut(grey);
    }
    // Creates an icon, not a cursor, with its hotspot at 0, 0.
    return bitmap.CreateIcon(false, face, 0, 0);
}

}  // namespace

void Draw(HDC dc, const PLWinBmp& bitmap, int x, int y, DWORD rop)
{
    StretchDraw(dc, bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight(), rop);
}

void StretchDraw(HDC dc, const PLWinBmp& bitmap, int x, int y, int width, int height, DWORD rop)
{
    // An empty bitmap is skipped here, because BitsOf would otherwise ask for row -1.
    if (bitmap.GetHeight() < 1)
        return;
    // The source is always the whole bitmap, scaled into the destination width and height with the
    // given raster operation.
    StretchDIBits(dc, x, y, width, height, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), BitsOf(bitmap),
                  InfoOf(bitmap), DIB_RGB_COLORS, rop);
}

void DrawScaled(HDC dc, const PLWinBmp& bitmap, int x, int y, double factor, DWORD rop)
{
    // The scaled sizes are truncated: a factor of 0.5 on a 3x3 bitmap draws it at 1x1.
    StretchDraw(dc, bitmap, x, y, int(factor * bitmap.GetWidth()), int(factor * bitmap.GetHeight()), rop);
}

void DrawPart(HDC dc, const PLWinBmp& bitmap, int x, int y, int left, int top, int right, int bottom)
{
    // Empty or inverted source rectangles draw nothing. Example: with 100 rows, top 10 and bottom
    // 30 give a source y of 70 and a height of 20 rows.
    if (bitmap.GetHeight() < 1 || right <= left || bottom <= top)
        return;
    // The source's lower-left corner, counted from the bottom row as in every bottom-up DIB.
    SetDIBitsToDevice(dc, x, y, DWORD(right - left), DWORD(bottom - top), left, bitmap.GetHeight() - bottom,
                      0, UINT(bitmap.GetHeight()), BitsOf(bitmap), InfoOf(bitmap), DIB_RGB_COLORS);
}

COLORREF BlendOverColorRef(int red, int green, int blue, int alpha, COLORREF background)
{
    // Alpha 0 returns the background and alpha 255 returns the colour unchanged, so neither goes
    // through byte rounding.
    if (alpha == 0)
        return background;
    // Packs in COLORREF order, with red in the low byte and blue in the third byte.
    const auto pack = [](int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); };
    if (alpha == 255)
        return pack(red, green, blue);
    const utils::CColor under(background);
    // cover is the background's share. Example: alpha 64 gives cover of about 0.749, so each
    // channel moves about three quarters of the way to the background.
    const double cover = 1 - Unit(alpha);
    return pack(Toward(red, under.red, cover), Toward(green, under.green, cover),
                Toward(blue, under.blue, cover));
}

std::wstring GetEncoderNameForPath(const std::wstring& path)
{
    // Only the last four characters are compared, ignoring case. ".jpeg", ".tiff" and paths
    // shorter than four characters all give an empty name.
    if (path.size() < 4)
        return {};
    std::wstring tail = path.substr(path.size() - 4);
    for (wchar_t& c : tail)
        c = wchar_t(std::towlower(wint_t(c)));
    if (tail == L".jpg")
        return L"JPEG";
    if (tail == L".png")
        return L"PNG";
    if (tail == L".bmp")
        return L"BMP";
    if (tail == L".tif")
        return L"TIF";
    return {};
}

CWinBmp::CWinBmp() = default;

CWinBmp::~CWinBmp() = default;

int CWinBmp::GetWidth() const
{
    // With no bitmap loaded, both dimensions read as 0.
    return m_pBitmap ? m_pBitmap->GetWidth() : 0;
}

int CWinBmp::GetHeight() const
{
    return m_pBitmap ? m_pBitmap->GetHeight() : 0;
}

bool CWinBmp::LoadFile(const std::wstring& path)
{
    // A missing path or a directory fails before any decoding starts.
    if (!utils::IsRegularFile(path))
        return false;
    return Load(
        [&](PLAnyPicDecoder& decoder, PLWinBmp& bitmap) { decoder.DecodeFile(path.c_str(), bitmap); });
}

bool CWinBmp::LoadResource(uint32_t id, uint32_t resourceType)
{
    return Load([&](PLAnyPicDecoder& decoder, PLWinBmp& bitmap) {
        decoder.DecodeResource(nullptr, int(id), bitmap, {}, resourceType);
    });
}

bool CWinBmp::Load(const std::function<void(PLAnyPicDecoder&, PLWinBmp&)>& decode)
{
    // The old image is dropped first, so a failed load leaves the object empty rather than showing
    // the previous picture.
    m_pBitmap.reset();
    try {
        PLAnyPicDecoder decoder;
        auto bitmap = std::make_unique<PLWinBmp>();
        decode(decoder, *bitmap);
        // After a successful load, the stored bitmap is always 32 bits per pixel.
        m_pBitmap = EnsureWinBmp32(std::move(bitmap));
        return true;
    } catch (...) {
        m_pBitmap.reset();
        return false;
    }
}

bool CWinBmp::CreateFromImageRep(const imageutils::ImageRep& image)
{
    // CloneBitmap keeps the image's own pixel format, so unlike Load this can store a bitmap that
    // is not 32-bit. It stores null, and answers false, when the image holds no bitmap.
    m_pBitmap = image.CloneBitmap();
    return m_pBitmap != nullptr;
}

bool CWinBmp::Resize(int width, int height)
{
    if (!m_pBitmap || width < 1 || height < 1)
        return false;
    try {
        // The filter resizes the stored bitmap in place.
        PLFilterResizeBilinear(width, height).Apply(*m_pBitmap);
        return true;
    } catch (...) {
        return false;
    }
}

void CWinBmp::ConvertTo32Bit()
{
    // Does nothing when no bitmap is loaded or it is already 32-bit.
    if (!m_pBitmap || m_pBitmap->GetBitsPerPixel() == 32)
        return;
    try {
        m_pBitmap = Converted32(*m_pBitmap);
    } catch (...) {
        // The bitmap stays as it was.
    }
}

void CWinBmp::GreyOut(const utils::CColor& colour)
{
    if (!m_pBitmap)
        return;
    // Only 24-bit and 32-bit bitmaps are changed; any other depth is left as it is.
    const int bits = m_pBitmap->GetBitsPerPixel();
    if (bits != 24 && bits != 32)
        return;
    const int step = bits / 8;
    for (int32_t y = 0; y < m_pBitmap->GetHeight(); ++y) {
        uint8_t* pixel = m_pBitmap->GetLine(y);
        for (int32_t x = 0; x < m_pBitmap->GetWidth(); ++x, pixel += step) {
            // Reads the BGR bytes with weights that sum to 1.0. White gives about 255, so grey =
            // int(0.5 * luminance + 128) maps black to 128 and white to 255, lightening the whole
            // image.
            const int luminance = int(0.71516 * pixel[1] + 0.212671 * pixel[2] + 0.072169 * pixel[0]);
            const int grey = int(0.5 * luminance + 128);
            // Fully transparent pixels take all four bytes from colour.
            if (bits == 32 && pixel[3] == 0) {
                pixel[0] = colour.blue;
                pixel[1] = colour.green;
                pixel[2] = colour.red;
                pixel[3] = colour.alpha;
                continue;
            }
            // For 32-bit pixels, the grey moves toward colour.red in proportion to transparency:
            // alpha 255 keeps the grey, and alpha 0 never reaches this line.
            const uint8_t value = bits == 32 ? Toward(grey, colour.red, 1 - Unit(pixel[3])) : uint8_t(grey);
            pixel[0] = pixel[1] = pixel[2] = value;
            // Every pixel handled here becomes opaque.
            if (bits == 32)
                pixel[3] = 255;
        }
    }
}

void CWinBmp::FlattenOnto(const utils::CColor& colour)
{
    // Returns without change when colour equals a default-constructed CColor, when the format has
    // no alpha channel, or when the bitmap is not 32-bit.
    if (!m_pBitmap || colour == utils::CColor() || !m_pBitmap->GetPixelFormat().HasAlphaChannel() ||
        m_pBitmap->GetBitsPerPixel() != 32)
        return;
    ForEachPixel32(*m_pBitmap, [&colour](uint8_t* pixel) {
        const uint8_t alpha = pixel[3];
        if (alpha == 255)
            return;
        if (alpha == 0) {
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
            pixel[3] = colour.alpha;
            return;
        }
        // Example: alpha 191 gives cover of about 0.25, so each channel moves a quarter of the way
        // toward colour and the pixel becomes opaque.
        const double cover = 1 - Unit(alpha);
        pixel[0] = Toward(pixel[0], colour.blue, cover);
        pixel[1] = Toward(pixel[1], colour.green, cover);
        pixel[2] = Toward(pixel[2], colour.red, cover);
        pixel[3] = 255;
    });
}

void CWinBmp::Fade(PLBmp& bitmap, int amount)
{
    // Only 32-bit bitmaps are faded.
    if (bitmap.GetBitsPerPixel() != 32)
        return;
    // An amount of 255 turns the affected pixels white, and 0 leaves them unchanged.
    const double t = amount / 255.0;
    const int64_t width = bitmap.GetWidth();
    const int64_t height = bitmap.GetHeight();
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetLine(int32_t(y));
        // Lightens only the pixels right of a diagonal. Example: in a 100x100 bitmap, GetLine row
        // 0 starts at column 100 (none), row 50 at column 50 and row 99 at column 1. The int64
        // product avoids overflow on large bitmaps.
        for (int64_t x = (height - y) * width / height; x < width; ++x) {
            uint8_t* pixel = row + 4 * x;
            for (int c = 0; c < 3; ++c)
                pixel[c] = Toward(pixel[c], 255, t);
        }
    }
}

void CWinBmp::SetColorAdjustment(double hue, double lightness, double saturation, bool relativeHue)
{
    // These values are only stored; the next RenderWithEffects applies them.
    m_hue = hue;
    m_lightness = lightness;
    m_saturation = saturation;
    m_relativeHue = relativeHue;
}

void CWinBmp::SetRecolor(const utils::CColor& key, const utils::CColor& match, const utils::CColor& other)
{
    m_recolorKey = key;
    m_recolorMatch = match;
    m_recolorOther = other;
    // The recolour is consumed by the next RenderWithEffects that performs no colour adjustment.
    m_recolorPending = true;
}

std::unique_ptr<PLWinBmp> CWinBmp::RenderWithEffects(const utils::IntRect& rect, bool keepAspect,
                                                     utils::IntRect& placement)
{
    // Returns null without touching placement when nothing is loaded.
    if (!m_pBitmap || GetWidth() < 1 || GetHeight() < 1)
        return nullptr;
    // placement is set before the size check, so the caller sees it even when a too-small rect
    // then returns null.
    placement = keepAspect ? FitAndCentre(rect, GetWidth(), GetHeight()) : rect;
    const int width = placement.right - placement.left;
    const int height = placement.bottom - placement.top;
    if (width < 1 || height < 1)
        return nullptr;
    try {
        auto copy = std::make_unique<PLWinBmp>();
        // Effects always work on an A8R8G8B8 copy; the stored bitmap is never modified here.
        copy->CreateConvertedCopy(*m_pBitmap, PLPixelFormat::FindByName("A8R8G8B8"));
        if (width != GetWidth() || height != GetHeight())
            PLFilterResizeBilinear(width, height).Apply(*copy);
        // DIB rows run bottom-up, so the lowest row in memory is the last one.
        uint8_t* pixels = copy->GetLine(height - 1);
        const int stride = int(copy->GetBytesPerLine());
        const bool adjust = std::fabs(m_hue) >= kAdjustmentTolerance ||
                            std::fabs(m_lightness) >= kAdjustmentTolerance ||
                            std::fabs(m_saturation) >= kAdjustmentTolerance;
        // Adjustment and recolour exclude each other: while an adjustment is active, a recolour
        // stays pending.
        if (adjust) {
            utils::ColorizePixels(pixels, width, height, 32, stride, m_hue, m_lightness, m_saturation,
                                  m_relativeHue);
        } else if (m_recolorPending) {
            utils::ReplaceColorPixels(pixels, width, height, 32, stride, m_recolorKey, m_recolorMatch,
                                      m_recolorOther);
            // The flag is cleared only after the recolour has been applied once.
            m_recolorPending = false;
        }
        // A non-zero fade is applied last, after any colour change.
        if (m_fadeAmount != 0)
            Fade(*copy, m_fadeAmount);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

bool CWinBmp::Draw(HDC dc, const utils::IntRect& rect, bool stretch) const
{
    if (!m_pBitmap)
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Without stretch, or when the sizes already match, the bitmap is drawn at its natural size
    // from the rect's top-left corner, whatever the rect's size.
    if (stretch && (width != GetWidth() || height != GetHeight()))
        StretchDraw(dc, *m_pBitmap, rect.left, rect.top, width, height, SRCCOPY);
    else
        bmputils::Draw(dc, *m_pBitmap, rect.left, rect.top, SRCCOPY);
    return true;
}

bool CWinBmp::DrawWithEffects(HDC dc, const utils::IntRect& rect, bool keepAspect)
{
    utils::IntRect placement{};
    const std::unique_ptr<PLWinBmp> rendered = RenderWithEffects(rect, keepAspect, placement);
    if (!rendered)
        return false;
    // The rendered copy already has the placement's size, so it is drawn unscaled, and it is freed
    // on return.
    bmputils::Draw(dc, *rendered, placement.left, placement.top, SRCCOPY);
    return true;
}

HICON CWinBmp::CreateIcon(bool asCursor, COLORREF background, int hotspotX, int hotspotY) const
{
    // An empty or unconvertible bitmap gives zero sizes, so no icon is made.
    const IconImages images = GetIconImages(background);
    if (images.width < 1 || images.height < 1)
        return nullptr;
    // Colours without alpha (every alpha byte 0), so that the mask alone decides.
    std::vector<BYTE> colour(4 * images.colour.size(), 0);
    for (size_t i = 0; i < images.colour.size(); ++i) {
        // For a cursor, masked pixels get colour 0 instead of the blended background.
        const COLORREF c = asCursor && images.mask[i] ? 0 : images.colour[i];
        // COLORREF keeps red in the low byte, so the bytes are written as blue, green, red.
        colour[4 * i] = BYTE(c >> 16);
        colour[4 * i + 1] = BYTE(c >> 8);
        colour[4 * i + 2] = BYTE(c);
    }
    ICONPIXELS info{};
    info.fIcon = !asCursor;
    info.xHotspot = DWORD(hotspotX);
    info.yHotspot = DWORD(hotspotY);
    info.width = images.width;
    info.height = images.height;
    info.colour = colour.data();
    info.mask = images.mask.data();
    return CreateIconFromPixels(&info);
}

HCURSOR CWinBmp::CreateCursor(int hotspotX, int hotspotY) const
{
    if (!m_pBitmap || GetWidth() < 1 || GetHeight() < 1)
        return nullptr;
    try {
        std::unique_ptr<PLWinBmp> converted;
        const PLBmp* bitmap = m_pBitmap.get();
        // converted owns the 32-bit copy until the try block ends, which keeps bitmap valid while
        // the cursor is built.
        if (bitmap->GetBitsPerPixel() != 32) {
            converted = Converted32(*bitmap);
            bitmap = converted.get();
        }
        // Without an alpha channel, for example X8R8G8B8 from a source of 24 bits or fewer, every
        // fourth byte is set to 255 so the cursor is fully opaque.
        const bool hasAlpha = bitmap->GetPixelFormat().HasAlphaChannel();
        const size_t width = size_t(bitmap->GetWidth());
        std::vector<BYTE> colour(4 * width * size_t(bitmap->GetHeight()));
        for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
            BYTE* row = colour.data() + 4 * width * size_t(y);
            // Copies exactly width * 4 bytes per row in GetLine order, leaving out any row
            // padding.
            std::memcpy(row, bitmap->GetLine(y), 4 * width);
            for (size_t x = 0; !hasAlpha && x < width; ++x)
                row[4 * x + 3] = 255;
        }
        ICONPIXELS info{};
        // The mask pointer stays null from the zero initialisation, so transparency comes from the
        // alpha bytes alone.
        info.fIcon = FALSE;
        info.xHotspot = DWORD(hotspotX);
        info.yHotspot = DWORD(hotspotY);
        info.width = bitmap->GetWidth();
        info.height = bitmap->GetHeight();
        info.colour = colour.data();
        return CreateIconFromPixels(&info);
    } catch (...) {
        return nullptr;
    }
}

IconImages CWinBmp::GetIconImages(COLORREF background) const
{
    // A missing bitmap, or a failed conversion, returns the default-constructed result.
    IconImages images;
    if (!m_pBitmap)
        return images;
    std::unique_ptr<PLWinBmp> converted;
    const PLBmp* bitmap = m_pBitmap.get();
    if (bitmap->GetBitsPerPixel() != 32) {
        try {
            converted = Converted32(*bitmap);
        } catch (...) {
            return images;
        }
        bitmap = converted.get();
    }
    images.width = bitmap->GetWidth();
    images.height = bitmap->GetHeight();
    images.colour.reserve(size_t(images.width) * size_t(images.height));
    images.mask.reserve(size_t(images.width) * size_t(images.height));
    for (int32_t y = 0; y < images.height; ++y) {
        const uint8_t* pixel = bitmap->GetLine(y);
        for (int32_t x = 0; x < images.width; ++x, pixel += 4) {
            // Bytes are read as blue, green, red, alpha. The colour is the pixel blended over
            // background, and the mask is true exactly where alpha is 0.
            images.colour.push_back(BlendOverColorRef(pixel[2], pixel[1], pixel[0], pixel[3], background));
            images.mask.push_back(pixel[3] == 0);
        }
    }
    return images;
}

HICON CreateIconFromFile(const std::wstring& path, bool enabled)
{
    CWinBmp bitmap;
    // A failed load gives null; otherwise the icon is made over the button face, greyed out when
    // disabled.
    return bitmap.LoadFile(path) ? ButtonIcon(bitmap, enabled) : nullptr;
}

HICON CreateIconFromResource(uint32_t id, uint32_t resourceType, bool enabled)
{
    CWinBmp bitmap;
    return bitmap.LoadResource(id, resourceType) ? ButtonIcon(bitmap, enabled) : nullptr;
}

HCURSOR CreateCursorFromFile(const std::wstring& path, int hotspotX, int hotspotY)
{
    CWinBmp bitmap;
    // Cursors keep the bitmap's own alpha, with no button face blending and no greying out.
    return bitmap.LoadFile(path) ? bitmap.CreateCursor(hotspotX, hotspotY) : nullptr;
}

HCURSOR CreateCursorFromResource(uint32_t id, uint32_t resourceType, int hotspotX, int hotspotY)
{
    CWinBmp bitmap;
    return bitmap.LoadResource(id, resourceType) ? bitmap.CreateCursor(hotspotX, hotspotY) : nullptr;
}

}  // namespace orbisk::bmputils
