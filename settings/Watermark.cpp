/*
 * Implements the use-counted screen-space image entity: setters that mark changes and post
 * notifications, comparisons, quad layout, lazy decoding, GL texturing and drawing, copying,
 * swapping, serialization and validity checks. Drawing runs Draw, then GetDrawQuad
 * (GetDecodedImage, then Layout), then EnsureTexture (GetTextureOpacity, GetDecodedImage), then
 * one GL quad. These paths share two caches: m_decoded, with its m_decodingFailed flag, is built
 * from m_image, and m_texture is built from m_decoded with the opacity and mask baked in. Each
 * change to the image, alpha scale, mask flag or fade drops the caches that depended on it, so the
 * next draw rebuilds them in the current GL context.
 */
#include "settings/Watermark.h"

#include <GL/gl.h>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/TextureSizeLimit.h"
#include "database/UndoManager.h"
#include "image/ImageRep.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "settings/WatermarkManager.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CWatermark, CEntity, VERSIONABLE_SCHEMA | 1)

namespace {

// Names and file names compare this way, so "Logo" and "LOGO" count as the same.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return orbisk::utils::CompareNoCase(a, b) == 0;
}

// A missing image on either side counts as different, even when both are missing, so two
// watermarks without images are never IsEqual.
bool SameImageContent(CDib* a, CDib* b)
{
    if (!a || !b)
        return false;
    return a == b || a->Equals(b);
}

}  // namespace

CWatermark::CWatermark() = default;

CWatermark::~CWatermark()
{
    DropTexture();
}

// Returns the uses left; 0 means the watermark was erased. A count of 2 returns 1; a count of 1,
// or an already zero count, erases.
uint32_t CWatermark::ReleaseUse()
{
    if (m_useCount > 0)
        --m_useCount;
    if (m_useCount == 0) {
        // An open operation keeps the erased watermark for undo; without one nothing else
        // would ever free it.
        CSuspendUndo suspend(GetUndoOperation() == nullptr);
        Erase();
        return 0;
    }
    return m_useCount;
}

void CWatermark::GetInfo(std::wstring& fileName, bool& found, int32_t& time) const
{
    fileName = m_infoFileName;
    found = m_infoFound;
    time = m_infoTime;
}

void CWatermark::SetName(const std::wstring& name)
{
    if (SameTextIgnoringCase(name, m_name))
        return;
    MarkChanged();
    m_name = name;
    PostWatermarkNotification(CWatermarkNotification::kNameChanged, this);
}

// Unlike the other setters, this one announces the change even when the file name is the same.
void CWatermark::SetInfoFileName(const std::wstring& fileName)
{
    MarkChanged();
    m_infoFileName = fileName;
}

void CWatermark::SetInfo(const std::wstring& fileName, bool found, int32_t time)
{
    m_infoFileName = fileName;
    m_infoFound = found;
    m_infoTime = time;
}

// SetTiled(false) also clears stretched, so the watermark falls back to the placed layout;
// SetStretched(false) below does the same to tiled.
void CWatermark::SetTiled(bool tiled)
{
    if (tiled == m_tiled)
        return;
    MarkChanged();
    m_tiled = tiled;
    m_stretched = false;
}

void CWatermark::SetStretched(bool stretched)
{
    if (stretched == m_stretched)
        return;
    MarkChanged();
    m_stretched = stretched;
    m_tiled = false;
}

void CWatermark::SetMaintainAR(bool maintain)
{
    if (maintain == m_maintainAR)
        return;
    MarkChanged();
    m_maintainAR = maintain;
}

void CWatermark::SetBackground(bool background)
{
    if (background == m_background)
        return;
    MarkChanged();
    m_background = background;
    PostWatermarkNotification(CWatermarkNotification::kBackgroundChanged, this);
}

// The scale only feeds Layout, never the pixels, so the texture is kept.
void CWatermark::SetScale(double scale)
{
    if (scale == m_scale)
        return;
    MarkChanged();
    m_scale = scale;
}

// The alpha scale is baked into the texture's alpha, so the old texture no longer matches.
void CWatermark::SetAlphaScale(double alphaScale)
{
    if (alphaScale == m_alphaScale)
        return;
    MarkChanged();
    m_alphaScale = alphaScale;
    DropTexture();
}

void CWatermark::SetIntensForAlpha(bool intensForAlpha)
{
    if (intensForAlpha == m_intensForAlpha)
        return;
    MarkChanged();
    m_intensForAlpha = intensForAlpha;
    DropTexture();
}

// Compares object identity only: a different object with the same pixels is still a change.
// Dropping the decoded image also clears its failure flag, so the new image gets its own decoding
// attempt.
void CWatermark::SetImage(CDib* image)
{
    if (image == m_image.Get())
        return;
    MarkChanged();
    m_image.Reset(image);
    DropDecodedImage();
    DropTexture();
    PostWatermarkNotification(CWatermarkNotification::kImageChanged, this);
}

// Tiled and stretched are compared before position, because Layout ignores the position in those
// two modes. Scales are compared as exact doubles.
bool CWatermark::IsEqual(const CWatermark& other) const
{
    if (!SameImageContent(m_image.Get(), other.m_image.Get()))
        return false;
    if (!SameTextIgnoringCase(m_infoFileName, other.m_infoFileName))
        return false;
    if (m_tiled != other.m_tiled || m_stretched != other.m_stretched)
        return false;
    if (!m_tiled && !m_stretched && m_position != other.m_position)
        return false;
    return m_maintainAR == other.m_maintainAR && m_intensForAlpha == other.m_intensForAlpha &&
           m_alphaScale == other.m_alphaScale && m_scale == other.m_scale &&
           SameTextIgnoringCase(m_name, other.m_name);
}

// Unlike IsEqual, this compares image identity rather than content, and it always compares the
// position and the background flag.
bool CWatermark::HasSameSettings(const CWatermark& other) const
{
    return SameTextIgnoringCase(m_infoFileName, other.m_infoFileName) && m_position == other.m_position &&
           m_image.Get() == other.m_image.Get() && m_tiled == other.m_tiled &&
           m_stretched == other.m_stretched && m_maintainAR == other.m_maintainAR &&
           m_background == other.m_background && m_intensForAlpha == other.m_intensForAlpha &&
           m_alphaScale == other.m_alphaScale && m_scale == other.m_scale &&
           SameTextIgnoringCase(m_name, other.m_name);
}

CWatermarkQuad CWatermark::Layout(const CWatermarkFrame& frame, int iw, int ih, bool backgroundPass) const
{
    CWatermarkQuad quad;
    // The brace assignments below replace the whole quad, so each one passes quad.z back in to
    // keep the depth.
    quad.z = backgroundPass ? 0.0 : -0.9999;
    double x0 = frame.x0, x1 = frame.x1, y0 = frame.y0, y1 = frame.y1;
    // Tiled: the quad covers the frame and the texture repeats. With a viewport 800 pixels wide,
    // an image 100 wide, scale 0.5 and pixel-size scale 1, sMax = 800 / (100 x 0.5) = 16 repeats.
    if (m_tiled) {
        const double pixel = frame.pixelSizeScale * m_scale;
        quad = {x0,    x1, y0, y1, frame.viewportWidth / (iw * pixel), frame.viewportHeight / (ih * pixel),
                quad.z};
        return quad;
    }
    if (m_stretched) {
        // With a frame of 0 ... 2 by 0 ... 1 (aspect 2) and a 100 x 100 image (aspect 1), the
        // margin is (1 - 1/2) x 2 x 0.5 = 0.5, so x runs from 0.5 to 1.5, a square centred in the
        // frame.
        if (m_maintainAR) {
            const double viewAspect = (x1 - x0) / (y1 - y0);
            const double imageAspect = static_cast<double>(iw) / ih;
            if (viewAspect >= imageAspect) {
                const double margin = (1 - imageAspect / viewAspect) * (x1 - x0) * 0.5;
                x0 += margin;
                x1 -= margin;
            } else {
                const double margin = (1 - viewAspect / imageAspect) * (y1 - y0) * 0.5;
                y0 += margin;
                y1 -= margin;
            }
        }
        quad = {x0, x1, y0, y1, 1, 1, quad.z};
        return quad;
    }
    // Placed: the image's longer side takes scale times the frame's matching extent, and a square
    // image uses the height. A 200 x 100 image in a 2 x 1 frame at scale 0.5 gets width 1 and
    // height 0.5.
    double width = 0, height = 0;
    if (iw > ih) {
        width = (x1 - x0) * m_scale;
        height = ih * width / iw;
    } else {
        height = (y1 - y0) * m_scale;
        width = iw * height / ih;
    }
    double px = 0, py = 0;
    // Row 0 is the top, so its bottom edge is y1 - height. For kBottomRight (8), column 2 and row
    // 2 give px = x1 - width and py = y0.
    if (m_position >= kTopLeft && m_position <= kBottomRight) {
        const int column = m_position % 3;
        const int row = m_position / 3;
        px = column == 0 ? x0 : column == 1 ? (x0 + x1 - width) * 0.5 : x1 - width;
        py = row == 0 ? y1 - height : row == 1 ? (y0 + y1 - height) * 0.5 : y0;
    }
    quad = {px, px + width, py, py + height, 1, 1, quad.z};
    return quad;
}

std::optional<CWatermarkQuad> CWatermark::GetDrawQuad(const CWatermarkFrame& frame, bool backgroundPass)
{
    // Without pixels there is nothing to show: an untextured quad would cover the view.
    const orbisk::imageutils::ImageRep* decoded = GetDecodedImage();
    if (!decoded || decoded->GetWidth() <= 0 || decoded->GetHeight() <= 0)
        return std::nullopt;
    // These reject inputs that would make Layout divide by zero (a tiled scale of 0 gives iw x
    // pixel = 0) or build an inverted quad.
    if (frame.x1 <= frame.x0 || frame.y1 <= frame.y0 || frame.viewportWidth <= 0 ||
        frame.viewportHeight <= 0 || frame.pixelSizeScale <= 0 || (m_tiled && m_scale <= 0))
        return std::nullopt;
    // The layout uses the image's own size, not the texture's fitted one.
    CDib* image = m_image.Get();
    return Layout(frame, image->GetWidth(), image->GetHeight(), backgroundPass);
}

// The result is cached, and so is a failure, so a bad image is not decoded again on every frame;
// DropDecodedImage clears both. The image's own representation is copied, so fitting and
// converting never change the CDib.
orbisk::imageutils::ImageRep* CWatermark::GetDecodedImage()
{
    if (m_decoded)
        return m_decoded.get();
    CDib* image = m_image.Get();
    if (!image || m_decodingFailed)
        return nullptr;
    const orbisk::imageutils::ImageRep* source = image->GetImageRep();
    auto decoded = std::make_unique<orbisk::imageutils::ImageRep>();
    if (!source || !decoded->CopyFrom(*source) || !decoded->IsValid()) {
        m_decodingFailed = true;
        return nullptr;
    }
    ResizeImageToFit(decoded.get());
    if (!decoded->ConvertToRGBA()) {
        m_decodingFailed = true;
        return nullptr;
    }
    m_decoded = std::move(decoded);
    return m_decoded.get();
}

// glDeleteTextures takes a GLuint array, so the stored uint32_t is copied into one. The name is
// forgotten even when it was 0.
void CWatermark::DropTexture()
{
    if (m_texture != 0) {
        const GLuint name = m_texture;
        glDeleteTextures(1, &name);
    }
    m_texture = 0;
}

// With an alpha scale of 0.8 and a factor of 0.5, the next texture is built at opacity 0.4. Each
// new factor needs another call, since an existing texture is reused as it is.
void CWatermark::PrepareFade(double factor)
{
    DropTexture();
    m_fading = true;
    m_fadeOpacity = m_alphaScale * factor;
}

void CWatermark::EndFade()
{
    DropTexture();
    m_fading = false;
    m_fadeOpacity = 1.0;
}

float CWatermark::GetTextureOpacity() const
{
    if (m_fading)
        return static_cast<float>(m_fadeOpacity);
    return m_alphaScale != 1.0 ? static_cast<float>(m_alphaScale) : 1.0f;
}

// Unlike decoding, a failure here is not remembered: m_texture stays 0 and the next call tries
// again.
bool CWatermark::EnsureTexture()
{
    if (m_texture != 0)
        return true;
    const float opacity = GetTextureOpacity();
    orbisk::utils::CColor mask;
    // Without a current model or its options, the mask keeps the default CColor.
    if (m_intensForAlpha) {
        if (IModelContext* model = GetCurrentModel()) {
            if (const CRenderingOptions* options = RenderingOptionsOf(model->GetRenderingOptions()))
                mask = options->GetBackgroundColor();
        }
    }
    const orbisk::imageutils::ImageRep* decoded = GetDecodedImage();
    if (!decoded)
        return false;
    // An image one pixel high would become a one-dimensional texture, which the quad (drawn
    // with two-dimensional texturing) cannot show: such images are doubled to two rows.
    const bool oneRow = decoded->GetHeight() == 1;
    // The direct path hands over the cached decoded image as it is. Every other case works on a
    // copy, so the cached image stays unscaled for later rebuilds at other opacities.
    if (opacity == 1.0f && !m_intensForAlpha && !oneRow) {
        m_texture = CreateGLTexture(decoded, false);
    } else {
        orbisk::imageutils::ImageRep copy;
        if (!copy.CopyFrom(*decoded) || !copy.ConvertToRGBA())
            return false;
        if (oneRow && !copy.Resize(copy.GetWidth(), 2))
            return false;
        if (m_intensForAlpha)
            copy.TintFromLuminance(mask, opacity);
        else if (opacity != 1.0f)
            copy.MultiplyAlpha(opacity);
        m_texture = CreateGLTexture(&copy, false);
    }
    // Creating the texture leaves it bound; unbinding here means callers other than Draw do not
    // inherit the binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    return m_texture != 0;
}

// Every early return before the state scope leaves the GL state untouched. The view's primitive is
// ended before any state change, so earlier geometry is not drawn with watermark state.
void CWatermark::Draw(IModelView* view, bool backgroundPass)
{
    if (!view || !m_image)
        return;
    CWatermarkFrame frame;
    view->GetFrustumWindow(frame.x0, frame.x1, frame.y0, frame.y1);
    view->GetViewportSize(frame.viewportWidth, frame.viewportHeight);
    frame.pixelSizeScale = view->GetPixelSizeScale();
    const std::optional<CWatermarkQuad> quad = GetDrawQuad(frame, backgroundPass);
    const CViewDefinition* definition = view->GetViewDefinition();
    if (!quad || !definition)
        return;
    double l = 0, r = 0, b = 0, t = 0;
    definition->GetFrustum(l, r, b, t);
    if (!(r > l && t > b))
        return;
    view->EndPrimitive();
    // Lighting, texturing, blending, the depth test and the bound texture (which making the
    // texture changes too) go back to what the caller had.
    const CGLStateScope state(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT,
                              CGLStateScope::kTextureEnvMode | CGLStateScope::kTexture2DBinding |
                                  CGLStateScope::kProjectionMatrix | CGLStateScope::kModelViewMatrix);
    // The state scope already exists here, so the binding changed by building the texture is
    // restored as well.
    if (!EnsureTexture())
        return;
    glEnable(GL_TEXTURE_2D);
    view->SetLighting(false);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, -1.0, 1.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    // Texture coordinate (0, 0) is the image's first row, its top.
    glBegin(GL_QUADS);
    glNormal3d(0.0, 0.0, 1.0);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(quad->x0, quad->y1, quad->z);
    glTexCoord2d(quad->sMax, 0.0);
    glVertex3d(quad->x1, quad->y1, quad->z);
    glTexCoord2d(quad->sMax, quad->tMax);
    glVertex3d(quad->x1, quad->y0, quad->z);
    glTexCoord2d(0.0, quad->tMax);
    glVertex3d(quad->x0, quad->y0, quad->z);
    glEnd();
}

// Clearing the failure flag lets the next GetDecodedImage try again.
void CWatermark::DropDecodedImage()
{
    m_decoded.reset();
    m_decodingFailed = false;
}

// The caches are freed before the base erase, and the texture is deleted in whichever GL context
// is current.
void CWatermark::Erase()
{
    DropDecodedImage();
    DropTexture();
    CEntity::Erase();
}

// The copy has no image, so it shows nothing until one is set, and it starts with no uses and no
// caches.
CEntity* CWatermark::CreateCopy() const
{
    auto* copy = new CWatermark();
    copy->m_infoFound = m_infoFound;
    copy->m_infoFileName = m_infoFileName;
    copy->m_infoTime = m_infoTime;
    copy->m_position = m_position;
    copy->m_tiled = m_tiled;
    copy->m_stretched = m_stretched;
    copy->m_maintainAR = m_maintainAR;
    copy->m_background = m_background;
    copy->m_intensForAlpha = m_intensForAlpha;
    copy->m_alphaScale = m_alphaScale;
    copy->m_scale = m_scale;
    copy->m_name = m_name;
    return copy;
}

void CWatermark::SwapContents(CEntity& other)
{
    // The base part is swapped even when the other entity is not a watermark; only then are the
    // fields left alone.
    CEntity::SwapContents(other);
    auto* that = As<CWatermark>(&other);
    if (!that)
        return;
    std::swap(m_infoFound, that->m_infoFound);
    std::swap(m_infoFileName, that->m_infoFileName);
    std::swap(m_infoTime, that->m_infoTime);
    std::swap(m_position, that->m_position);
    std::swap(m_tiled, that->m_tiled);
    std::swap(m_stretched, that->m_stretched);
    std::swap(m_maintainAR, that->m_maintainAR);
    std::swap(m_background, that->m_background);
    std::swap(m_intensForAlpha, that->m_intensForAlpha);
    std::swap(m_alphaScale, that->m_alphaScale);
    std::swap(m_scale, that->m_scale);
    std::swap(m_name, that->m_name);
    // Opacity and mask flags moved between the two, so each texture, baked from the old settings,
    // is dropped; the images themselves stay where they were.
    for (CWatermark* watermark : {this, that}) {
        watermark->DropDecodedImage();
        watermark->DropTexture();
    }
}

void CWatermark::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading()) {
            ReadRecord(ar);
            return;
        }
        // ReadRecord reads in exactly this order, so a field added, removed or reordered here must
        // change there too.
        ar << m_infoFound << CString(m_infoFileName.c_str()) << m_infoTime << m_position << m_tiled
           << m_stretched << m_maintainAR << m_background << m_intensForAlpha << m_alphaScale << m_scale
           << CString(m_name.c_str());
        ar << static_cast<CObject*>(m_image.Get());
    });
}

void CWatermark::ReadRecord(CArchive& ar)
{
    CString fileName;
    CString name;
    ar >> m_infoFound >> fileName >> m_infoTime >> m_position >> m_tiled >> m_stretched >> m_maintainAR >>
        m_background >> m_intensForAlpha >> m_alphaScale >> m_scale >> name;
    m_infoFileName = fileName.GetString();
    m_name = name.GetString();
    // Any previous image and its caches go first, so a record whose reference reads as null leaves
    // the watermark without an image.
    m_image.Reset();
    DropDecodedImage();
    DropTexture();
    bool madeHere = false;
    CDib* image = ReadReference<CDib>(ar, madeHere);
    if (!image)
        return;
    if (!image->HasData()) {
        // An image without data shows nothing; one made here may still be named again by a
        // later back reference, so the model's pool keeps it.
        if (madeHere)
            KeepUnownedObject(image);
        return;
    }
    // Only an image with data is held, so a loaded watermark either has pixels or has no image at
    // all.
    m_image.Reset(image);
}

int CWatermark::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CWatermark), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            int result = 0;
            // At the level that ignores ids the position is not checked. When fixing, a bad value
            // becomes 8 and counts as repaired.
            if (level != kValidityCheckIgnoringIds && (m_position < kTopLeft || m_position > kBottomRight)) {
                AppendValidityMessage("The position value for %s is not valid",
                                      DescribeEntity(this).GetString());
                if (ShouldFix(level)) {
                    MarkChanged();
                    m_position = kBottomRight;
                } else {
                    result = 1;
                }
            }
            // A missing or invalid image returns at once, so 3 or 2 replaces a position result of
            // 1. A position repair made above stays in place even then.
            CDib* image = m_image.Get();
            if (!image || !image->IsKindOf(RUNTIME_CLASS(CDib))) {
                AppendValidityMessage("The DIB for %s is not valid\n", DescribeEntity(this).GetString());
                return 3;
            }
            if (!image->IsValid()) {
                AppendValidityMessage("The DIB for %s is not valid\n", DescribeEntity(this).GetString());
                return 2;
            }
            return result;
        });
}
