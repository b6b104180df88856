/*
 * Loads one image resource into two decoded bitmaps, one flattened onto the hot face colour and
 * one greyed. Drawing picks the copy that matches the button's enabled state and centres it in the
 * item rectangle. A copy that failed to decode stays null, and nothing is drawn for that state.
 */
#include "ui/controls/ButtonImageST.h"

#include "image/CWinBmp.h"
#include "support/Color.h"
#include "ui/controls/ImageResources.h"

using orbisk::bmputils::CWinBmp;

namespace {

orbisk::utils::CColor ToColor(COLORREF colour)
{
    // COLORREF keeps red in the low byte, green in the next and blue in the third; for example,
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return orbisk::utils::CColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The decoded image, or null when the file does not decode.
std::unique_ptr<CWinBmp> Decode(const std::wstring& path)
{
    auto image = std::make_unique<CWinBmp>();
    if (path.empty() || !image->LoadFile(path) || !image->GetBitmap())
        return nullptr;
    return image;
}

}  // namespace

CButtonImageST::CButtonImageST() = default;

CButtonImageST::~CButtonImageST() = default;

void CButtonImageST::ReleaseImages()
{
    m_pImage.reset();
    m_pDisabledImage.reset();
}

void CButtonImageST::LoadImages(const std::string& resourceType, int resourceId, const std::wstring& folder)
{
    // Releasing first means a failed load leaves no picture from an earlier call behind.
    ReleaseImages();
    const std::wstring path = FindImageResource(resourceId, resourceType, folder);
    m_pImage = Decode(path);
    if (m_pImage)
        m_pImage->FlattenOnto(ToColor(m_crHotFace));
    m_pDisabledImage = Decode(path);
    if (m_pDisabledImage)
        m_pDisabledImage->GreyOut(ToColor(m_crHotFace));
    Refresh();
}

void CButtonImageST::DrawPicture(CDC& dc, const wxString&, const wxRect& item, wxRect&, bool, bool disabled)
{
    const CWinBmp* picture = disabled ? m_pDisabledImage.get() : m_pImage.get();
    if (!picture)
        return;
    // Integer halves centre the picture; a picture larger than the item gets a negative offset and
    // overhangs on both sides.
    const int left = item.x + (item.width - picture->GetWidth()) / 2;
    const int top = item.y + (item.height - picture->GetHeight()) / 2;
    picture->Draw(dc, {left, top, left + picture->GetWidth(), top + picture->GetHeight()}, false);
}
