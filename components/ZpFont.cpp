/*
 * Holds one font's description (face, italic and bold flags, point size, and an optional fixed
 * height in model units), stores it in archives and is reference-counted by a CFontManager parent.
 * It turns that description into pixel and model text sizes, extents and alignment offsets for a
 * view. DrawText and PickText share one placement path: UpdateMetrics caches the line metric, then
 * SetupTextTransform pushes two transforms that the caller must pop. Every change to the face or
 * size clears m_metricsComputed so the line metric is rebuilt on next use. SplitLines and
 * JoinLines convert between one string and its lines.
 */
#include "components/ZpFont.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <utility>

#include "components/GLFontOutlineCache.h"
#include "database/ArchiveSchema.h"
#include "database/FontManager.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/Plane3d.h"
#include "geometry/Ray3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "platform/mfc/Archive.h"
#include "settings/Camera.h"
#include "settings/GLTextCache.h"
#include "settings/TextLayoutMeasure.h"
#include "settings/ViewDefinition.h"
#include "support/StringUtils.h"
#include "support/SystemQueries.h"

// Class version 1; ReadRecord reads the model-size fields only from records of version 1 or later.
IMPLEMENT_SERIAL(CZpFont, CEntity, VERSIONABLE_SCHEMA | 1)

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Inclusive point-size range that ReadRecord and CheckFields both enforce, each resetting
// out-of-range sizes to 10.
constexpr int32_t kMinPointSize = 1;
constexpr int32_t kMaxPointSize = 1000;

// Case-insensitive, so SetFont treats "arial" and "Arial" as the same face and keeps the stored
// spelling.
bool SameFace(const CString& a, const CString& b)
{
    return orbisk::utils::CompareNoCase(a.GetString(), b.GetString()) == 0;
}

// The transformation with the axes as columns, placed at the origin.
CTransform3d Frame(const CVector3d& x, const CVector3d& y, const CVector3d& z, const CPoint3d& origin)
{
    const double matrix[9] = {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
    CTransform3d frame;
    // The origin is passed as a vector from the zero point, so it becomes the translation, with
    // scale 1.
    frame.Set(matrix, origin - CPoint3d(), 1.0);
    return frame;
}

// Whether the ray passes through the parallelogram from the corner along w and h.
bool RayThroughBox(const CRay3d& ray, const CPoint3d& corner, const CVector3d& w, const CVector3d& h)
{
    // Parallel or zero w and h give a zero normal, so a degenerate box is never hit.
    const CUnitVector3d normal(w.Cross(h));
    if (!normal.IsNonZero())
        return false;
    CPoint3d hit;
    if (!ray.Intersect(CPlane3d(corner, normal), hit))
        return false;
    // Solves hit - corner = a*w + b*h through the 2x2 normal equations; e.g. w=(2,0,0), h=(0,1,0),
    // d=(1,0.5,0) gives ww=4, wh=0, hh=1, determinant 4, a=0.5, b=0.5, which is inside.
    const CVector3d d = hit - corner;
    const double ww = w.Dot(w), wh = w.Dot(h), hh = h.Dot(h);
    const double determinant = ww * hh - wh * wh;
    // A near-zero determinant means w and h are almost parallel and a and b cannot be solved
    // reliably.
    if (std::abs(determinant) < 1e-20)
        return false;
    const double a = (d.Dot(w) * hh - d.Dot(h) * wh) / determinant;
    const double b = (d.Dot(h) * ww - d.Dot(w) * wh) / determinant;
    return a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0;
}

}  // namespace

// Description fields are taken in the same order GetDescription builds them: style1 to italic,
// style2 to bold, type to point size, extra to the model-size flag, pointSize to model height.
CZpFont::CZpFont(const CFontDescription& description)
    : m_faceName(description.faceName),
      m_italic(description.style1),
      m_bold(description.style2),
      m_pointSize(description.type),
      m_modelSize(description.extra),
      m_modelHeight(description.pointSize),
      m_glCache(description.textCache)
{}

// Copies the reference count as well, but not the GL cache or the metrics flag, which keep their
// default initial values.
CZpFont::CZpFont(const CZpFont& other)
    : CEntity(other),
      m_faceName(other.m_faceName),
      m_italic(other.m_italic),
      m_bold(other.m_bold),
      m_pointSize(other.m_pointSize),
      m_modelSize(other.m_modelSize),
      m_modelHeight(other.m_modelHeight),
      m_referenceCount(other.m_referenceCount)
{}

void CZpFont::Serialize(CArchive& ar)
{
    // The base entity's data is read or written before the font fields, so both directions must
    // keep that order.
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CZpFont::ReadRecord(CArchive& ar)
{
    // The version comes from the record being loaded, not from the current class version.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CZpFont));
    ar >> m_faceName >> m_italic >> m_bold >> m_pointSize;
    // Defaults for version-0 records, which have no model-size fields.
    m_modelSize = 0;
    m_modelHeight = 10.0;
    if (schema >= 1)
        ar >> m_modelSize >> m_modelHeight;
    // Metrics are whole pixels from the point size: a size no font has (a damaged record) gets
    // the size the validity check repairs it to.
    if (m_pointSize < kMinPointSize || m_pointSize > kMaxPointSize)
        m_pointSize = 10;
    if (!std::isfinite(m_modelHeight))
        m_modelHeight = 10.0;
    // Loaded values replace the face and size, so the cached line metric must be rebuilt.
    m_metricsComputed = 0;
}

void CZpFont::WriteRecord(CArchive& ar) const
{
    ar << m_faceName << m_italic << m_bold << m_pointSize;
    // Save formats below 6000 drop the model-size fields; reloading such a file gives the
    // version-0 defaults.
    if (GetSaveFormat() >= 6000)
        ar << m_modelSize << m_modelHeight;
}

void CZpFont::Erase()
{
    MarkChanged();
    CEntity::Erase();
}

CEntity* CZpFont::CreateCopy() const
{
    return new CZpFont(*this);
}

void CZpFont::SwapContents(CEntity& other)
{
    // Assumes the other entity is a CZpFont; any other type is undefined behaviour.
    auto& that = static_cast<CZpFont&>(other);
    CEntity::SwapContents(other);
    std::swap(m_faceName, that.m_faceName);
    std::swap(m_italic, that.m_italic);
    std::swap(m_bold, that.m_bold);
    std::swap(m_pointSize, that.m_pointSize);
    std::swap(m_modelSize, that.m_modelSize);
    std::swap(m_modelHeight, that.m_modelHeight);
    std::swap(m_referenceCount, that.m_referenceCount);
    // Both objects now carry different faces and sizes, so both must recompute their metrics.
    m_metricsComputed = 0;
    that.m_metricsComputed = 0;
}

void CZpFont::AddRef()
{
    MarkChanged();
    ++m_referenceCount;
}

// On reaching zero the font removes itself from a CFontManager parent and erases itself. Without
// such a parent it stays at zero. Releasing at zero goes to -1, which CheckFields reports.
void CZpFont::Release()
{
    MarkChanged();
    if (--m_referenceCount != 0)
        return;
    if (auto* manager = As<CFontManager>(GetParent())) {
        manager->RemoveFont(this);
        Erase();
    }
}

void CZpFont::SetReferenceCount(int32_t count)
{
    MarkChanged();
    m_referenceCount = count;
}

CFontDescription CZpFont::GetDescription() const
{
    // Aggregate order must match the CFontDescription constructor's mapping above.
    return {m_faceName, m_italic, m_bold, m_pointSize, m_modelSize, m_modelHeight, m_glCache};
}

void CZpFont::SetFont(const CString& face, bool italic, bool bold, int32_t pointSize, bool modelSize,
                      double modelHeight)
{
    MarkChanged();
    // Stored flags are ints, so they are normalized to bool before comparing. The model height is
    // compared exactly, so any tiny difference counts as a change.
    const bool same = SameFace(face, m_faceName) && (m_italic != 0) == italic && (m_bold != 0) == bold &&
                      m_pointSize == pointSize && (m_modelSize != 0) == modelSize &&
                      m_modelHeight == modelHeight;
    if (same)
        return;
    MarkChanged();
    // A real change clears the cached metric, so the next draw or pick recomputes it.
    m_metricsComputed = 0;
    m_faceName = face;
    m_italic = italic ? 1 : 0;
    m_bold = bold ? 1 : 0;
    m_pointSize = pointSize;
    m_modelSize = modelSize ? 1 : 0;
    m_modelHeight = modelHeight;
}

void CZpFont::UpdateMetrics()
{
    if (m_metricsComputed)
        return;
    // Truncated, e.g. 10 points gives 13. GetAlignmentOffset only tests it against zero.
    m_lineMetric = static_cast<int32_t>(m_pointSize * 1.3333);
    m_metricsComputed = 1;
}

int CZpFont::GetPixelHeight(IModelView* view, const CPoint3d& point) const
{
    // Fixed-size fonts use the point size directly. Model-sized fonts convert the model height at
    // this point into points.
    double points = m_pointSize;
    if (m_modelSize) {
        const double pixel = view ? view->PixelsToModel(1, point) : 0.0;
        const int dpi = orbisk::utils::GetScreenDpi();
        // A view that cannot tell the size of a pixel there cannot size the text either.
        if (!(pixel > 0.0) || dpi <= 0)
            return 0;
        // Model units per pixel turn the height into pixels, and 72/dpi turns pixels into points;
        // e.g. height 10 at 0.5 units per pixel is 20 pixels, which is 15 points at 96 dpi.
        points = m_modelHeight / pixel * 72.0 / dpi;
    }
    const double scale = view ? view->GetPixelSizeScale() : 1.0;
    // Adding 0.5 before the int cast rounds positive heights, e.g. scale 1 and 14.6 points gives
    // 15.
    const double height = scale * points + 0.5;
    // Non-finite or huge results, e.g. from a nearly zero pixel size, give 0, which callers treat
    // as unmeasurable.
    if (!std::isfinite(height) || std::abs(height) > 1e6)
        return 0;
    return static_cast<int>(height);
}

double CZpFont::GetModelHeight(IModelView* view, const CPoint3d& point) const
{
    if (m_modelSize)
        return m_modelHeight;
    if (!view)
        return 0.0;
    // Integer pixels, computed in 64 bits to avoid overflow; e.g. 10 points at 96 dpi is 960/72 =
    // 13 pixels.
    const int pixels =
        static_cast<int>(static_cast<long long>(m_pointSize) * orbisk::utils::GetScreenDpi() / 72);
    return view->PixelsToModel(pixels, point);
}

CBoundingBox2d CZpFont::GetTextExtents(IModelView* view, const CString& text, const CPoint3d& point) const
{
    CBoundingBox2d box;
    const int height = GetPixelHeight(view, point);
    CTextMeasure measure;
    // A zero height or a failed measurement leaves the box empty. Otherwise it spans from the
    // origin to the measured pixel width and height.
    if (height > 0 &&
        MeasureText(text.GetString(), 0, m_faceName, m_bold != 0, m_italic != 0, height, measure)) {
        box.Add({0.0, 0.0});
        box.Add({static_cast<double>(measure.width), static_cast<double>(measure.height)});
    }
    return box;
}

CBoundingBox2d CZpFont::GetLinesExtents(IModelView* view, const std::vector<CString>& lines,
                                        const CPoint3d& point) const
{
    // All lines are measured as one newline-joined string.
    return GetTextExtents(view, JoinLines(lines), point);
}

CBoundingBox3d CZpFont::GetTextBounds(IModelView* view, const std::vector<CString>& lines,
                                      const CPoint3d& point, int alignment)
{
    CBoundingBox3d box;
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return box;
    const CBoundingBox2d extents = GetLinesExtents(view, lines, point);
    // The box's maximum corner is its size, because GetTextExtents always starts it at the origin.
    const double width = extents.IsEmpty() ? 0.0 : extents.x.max;
    const double height = extents.IsEmpty() ? 0.0 : extents.y.max;
    // The model size of one pixel is taken at the anchor, so the rectangle lies in the view's
    // right/up plane at that depth.
    const double pixel = view->PixelsToModel(1, point);
    const CVector3d w = CVector3d(definition->GetRight()) * (pixel * width);
    const CVector3d h = CVector3d(definition->GetUp()) * (pixel * height);
    const CPoint3d corner = point + GetAlignmentOffset(w, h, alignment, static_cast<int>(lines.size()));
    box.Add(corner);
    box.Add(corner + w);
    box.Add(corner + w + h);
    box.Add(corner + h);
    return box;
}

// Codes 1, 4 and 7 move the box left by half its width, and codes 2, 5, 8 and 10 by the full
// width. Codes 3 to 5 move it down by half its height, 6 to 8 by the full height, and 9 and 10 by
// an amount set by the line count. For example, code 4 with width (100,0,0) and height (0,20,0)
// gives (-50,-10,0).
CVector3d CZpFont::GetAlignmentOffset(const CVector3d& width, const CVector3d& height, int alignment,
                                      int lineCount) const
{
    CVector3d offset;
    switch (alignment) {
        case 1:
        case 4:
        case 7: offset = offset - width * 0.5; break;
        case 2:
        case 5:
        case 8:
        case 10: offset = offset - width; break;
        default: break;
    }
    switch (alignment) {
        case 3:
        case 4:
        case 5: offset = offset - height * 0.5; break;
        case 6:
        case 7:
        case 8: offset = offset - height; break;
        case 9:
        case 10:
            if (lineCount <= 1) {
                offset = offset - height * 0.5;
            } else {
                // The middle of the first line, from the top of the box.
                const double firstLine = m_lineMetric != 0 ? 0.5 : 0.0;
                // With four lines and a nonzero metric the shift is height*(1-0.5/4) =
                // 0.875*height, leaving the anchor one eighth of the height below the top. If
                // UpdateMetrics has not run, the metric is zero and the shift is the full height.
                offset = offset - height * (1.0 - firstLine / lineCount);
            }
            break;
        default: break;
    }
    return offset;
}

// Returns a new cache that the caller owns, or null for an unknown render type.
IGLTextCache* CreateTextCache(int renderType)
{
    switch (renderType) {
        case CZpFont::kRenderImage: return new CGLTiledTextImageCache();
        case CZpFont::kRenderOutline: return new CGLFontOutlineCache();
        case CZpFont::kRenderFilledOutline: return new CGLFontFilledOutlineCache();
        default: return nullptr;
    }
}

// Takes ownership of the passed cache. A cache of the wrong kind is deleted, so callers must use
// only the returned pointer.
IGLTextCache* CZpFont::GetTextCache(IGLTextCache* cache) const
{
    // A cache's kind is the render type it was made for; one of another kind is replaced.
    if (cache && cache->GetKind() == m_renderType)
        return cache;
    delete cache;
    return CreateTextCache(m_renderType);
}

void CZpFont::UpdateTextCache(const CString& text, int justification, IModelView* view, const CPoint3d& point,
                              IGLTextCache& cache) const
{
    // A zero pixel height is passed on as it is when the view cannot size the text.
    cache.SetText(text, justification, m_faceName, m_bold != 0, m_italic != 0, GetPixelHeight(view, point));
}

bool BringTextInFront(IModelView* view, const CPlane3d& plane, const CVector3d& wm, const CVector3d& hm,
                      CPoint3d& origin)
{
    // Returns false without a view definition, when the ray direction is zero, or when the ray
    // misses the plane.
    const CViewDefinition* definition =
        view ? static_cast<const IModelView*>(view)->GetViewDefinition() : nullptr;
    if (!definition)
        return false;
    const CCamera& camera = definition->GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CVector3d side = wm.Cross(hm);
    CVector3d normal = plane.GetNormal();
    // The normal is turned to point toward the eye's side of the plane.
    if (plane.SignedDistance(eye) < 0.0)
        normal = -normal;
    // Within the box's plane, the direction that leads behind the plane.
    const CVector3d behind = normal.Cross(side).Cross(side);
    // The box corner furthest behind the plane is chosen; it is the one that must be pulled
    // forward.
    CPoint3d corner = origin;
    if (behind.Dot(wm) >= 0.0)
        corner = corner + wm;
    if (behind.Dot(hm) >= 0.0)
        corner = corner + hm;
    const bool perspective = camera.IsPerspective();
    // A perspective camera pulls the corner toward the eye; an orthographic one moves it along the
    // box normal.
    CUnitVector3d direction = perspective ? CUnitVector3d(corner, eye) : CUnitVector3d(side);
    if (!direction.IsNonZero())
        return false;
    double t = 0.0;
    if (!CRay3d(corner, direction).IntersectParameter(plane, t))
        return false;
    // A corner already on or in front of the plane needs no move.
    if (t <= 0.0)
        return true;
    // Never past the plane just beyond the near plane.
    const CUnitVector3d viewDirection = camera.GetDirection();
    // The limit lies 1% of the near-to-far depth beyond the near plane, so the moved text is not
    // clipped by the near plane.
    const double nearest = definition->GetNear() + 0.01 * (definition->GetFar() - definition->GetNear());
    const CPlane3d nearPlane(eye + CVector3d(viewDirection) * nearest, viewDirection);
    double limit = 0.0;
    if (CRay3d(corner, direction).IntersectParameter(nearPlane, limit) && limit > 0.0 && limit < t)
        t = limit;
    // In perspective the origin itself moves toward the eye by the same distance found for the
    // corner.
    const CUnitVector3d move = perspective ? CUnitVector3d(origin, eye) : direction;
    origin = origin + CVector3d(move) * t;
    return true;
}

bool CZpFont::SetupTextTransform(IModelView* view, IDrawingBase* sink, const CPoint3d& anchor,
                                 const CString& text, int alignment, bool screenFacing, const CPlane3d* plane,
                                 bool keepReadable, int width, int height, CVector3d& w, CVector3d& h)
{
    const CViewDefinition* definition =
        view ? static_cast<const IModelView*>(view)->GetViewDefinition() : nullptr;
    // Nothing is pushed on this early return. After the first push, every false return pops it
    // again, so a true return leaves exactly two transforms for the caller to pop.
    if (!definition || !sink)
        return false;
    std::vector<CString> lines;
    const int lineCount = SplitLines(text, lines);
    // w and h are the text box in the local pixel units of the placed frame; DrawText and PickText
    // draw and pick in that frame.
    w = CVector3d(width, 0.0, 0.0);
    h = CVector3d(0.0, height, 0.0);
    const CVector3d offset = GetAlignmentOffset(w, h, alignment, lineCount);
    const double scale = view->GetPixelSizeScale();
    // The cache's pixel size includes the view's pixel-size scale, so dividing by it keeps the
    // model size equal to the unscaled size; e.g. scale 2 doubles the cache's pixels and xScale
    // 0.5 halves each one.
    double xScale = scale > 0.0 ? 1.0 / scale : 1.0;
    double yScale = xScale;
    if (keepReadable && !screenFacing)
        FlipTextToReadable(view, anchor, xScale, yScale);
    const CTransform3d transform = sink->GetTransform();
    // The anchor and axes are read in world terms before the inverse push below replaces the
    // current transform.
    const CPoint3d origin = transform.MultiplyPoint(anchor);
    CVector3d x = CVector3d(transform.GetXAxis());
    CVector3d y = CVector3d(transform.GetYAxis());
    CVector3d z = CVector3d(transform.GetZAxis());
    // Pushing the inverse cancels the sink's current transform, so the frame pushed next is placed
    // in world coordinates.
    sink->PushTransform(sink->GetInverseTransform(), true);
    if (screenFacing) {
        x = CVector3d(definition->GetRight());
        y = CVector3d(definition->GetUp());
        z = x.Cross(y);
    }
    const double pixel = view->PixelsToModel(1, origin);
    CTransform3d translation;
    translation.SetTranslation(offset);
    CTransform3d placed =
        Frame(x, y, z, origin) * CTransform3d(pixel * xScale, pixel * yScale, 1.0) * translation;
    if (screenFacing && plane) {
        CPoint3d boxOrigin = placed.MultiplyPoint(CPoint3d());
        if (!BringTextInFront(view, transform.MultiplyPlane(*plane), placed.MultiplyVector(w),
                              placed.MultiplyVector(h), boxOrigin)) {
            sink->PopTransform(true);
            return false;
        }
        const double movedPixel = view->PixelsToModel(1, boxOrigin);
        // boxOrigin already includes the alignment offset, so the rebuilt frame has no
        // translation. The pixel size is measured again at the moved depth.
        placed = Frame(x, y, z, boxOrigin) * CTransform3d(movedPixel * xScale, movedPixel * yScale, 1.0);
    }
    sink->PushTransform(placed, true);
    return true;
}

void CZpFont::DrawText(IModelView* view, const CPoint3d& anchor, const CString& text, int alignment,
                       int justification, const CColor* color, bool outline, bool drawText, bool screenFacing,
                       const CPlane3d* plane, bool keepReadable, IGLTextCache* cache)
{
    if (!view)
        return;
    UpdateMetrics();
    // Without a caller's cache, a local image cache is used and freed on return.
    std::unique_ptr<CGLTextImageCache> temporary;
    if (!cache) {
        temporary = std::make_unique<CGLTextImageCache>();
        cache = temporary.get();
    }
    UpdateTextCache(text, justification, view, anchor, *cache);
    CVector3d w;
    CVector3d h;
    if (!SetupTextTransform(view, view, anchor, text, alignment, screenFacing, plane, keepReadable,
                            cache->GetWidth(), cache->GetHeight(), w, h))
        return;
    // The outline is drawn in the placed frame's pixel units, from the origin along w and h.
    if (outline) {
        view->BeginPrimitive(GL_LINE_LOOP);
        view->Vertex(0.0, 0.0, 0.0);
        view->Vertex(w.x, w.y, w.z);
        view->Vertex(w.x + h.x, w.y + h.y, w.z + h.z);
        view->Vertex(h.x, h.y, h.z);
        view->EndPrimitive();
    }
    if (drawText) {
        if (color)
            view->SetColor(*color);
        // A negative polygon offset draws the text in front of coplanar geometry.
        view->PushPolygonOffset(true, -2.5f, -2.5f);
        view->EndPrimitive();
        cache->Draw();
        view->PopPolygonOffset();
    }
    // These two pops match the two pushes from SetupTextTransform.
    view->PopTransform(true);
    view->PopTransform(true);
}

int CZpFont::PickText(IPickHelper* picker, CDrawingElement* /*element*/, const CPoint3d& anchor,
                      const CString& text, int alignment, int /*justification*/, bool screenFacing,
                      bool keepReadable, bool extraPop)
{
    UpdateMetrics();
    IModelView* view = picker ? picker->GetView() : nullptr;
    if (!view)
        return 0;
    CTextMeasure measure;
    // Uses a direct measurement instead of a cache; the height comes from the same GetPixelHeight
    // as drawing.
    MeasureText(text.GetString(), 0, m_faceName, m_bold != 0, m_italic != 0, GetPixelHeight(view, anchor),
                measure);
    CVector3d w;
    CVector3d h;
    if (!SetupTextTransform(view, picker, anchor, text, alignment, screenFacing, nullptr, keepReadable,
                            measure.width, measure.height, w, h))
        return 0;
    // After both pushes the picker's current transform is the text frame in world terms, so these
    // corners are world points.
    const CTransform3d placed = picker->GetTransform();
    CPoint3d corners[4] = {CPoint3d(), CPoint3d() + w, CPoint3d() + w + h, CPoint3d() + h};
    for (CPoint3d& corner : corners)
        corner = placed.MultiplyPoint(corner);
    picker->PopTransform(true);
    picker->PopTransform(true);
    // extraPop also pops one more transform that the caller pushed before this call.
    if (extraPop)
        picker->PopTransform(true);
    // Back into the caller's coordinates.
    const CTransform3d back = picker->GetInverseTransform();
    for (CPoint3d& corner : corners)
        corner = back.MultiplyPoint(corner);
    switch (picker->GetPickMode()) {
        // A window pick needs all four corners inside; any corner outside returns 0 without the
        // ray test.
        case IPickHelper::kWindowPick:
            for (const CPoint3d& corner : corners) {
                if (picker->PickPoint(corner) != 1)
                    return 0;
            }
            return 1;
        case IPickHelper::kCrossingPick:
            for (int i = 0; i < 4; ++i) {
                // A crossing pick returns 1 on any edge hit. Otherwise it falls through to the ray
                // test.
                if (picker->PickSegment(corners[i], corners[(i + 1) % 4]) & 1)
                    return 1;
            }
            break;
        default: break;
    }
    // Other pick modes, and crossing picks with no edge hit, test whether the pick ray passes
    // through the text box.
    return RayThroughBox(picker->GetLocalRay(), corners[0], corners[1] - corners[0], corners[3] - corners[0])
               ? 1
               : 0;
}

void FlipTextToReadable(IModelView* view, const CPoint3d& point, double& xScale, double& yScale)
{
    CPoint3d origin;
    CPoint3d alongX;
    CPoint3d alongY;
    // Projects unit steps along model x and y to the window. If any projection fails, both scales
    // stay unchanged.
    if (!view || !view->ModelToScreen(point, origin) ||
        !view->ModelToScreen(point + CVector3d(1, 0, 0), alongX) ||
        !view->ModelToScreen(point + CVector3d(0, 1, 0), alongY))
        return;
    // Window directions; window y grows downwards.
    const CUnitVector3d a(alongX.x - origin.x, alongX.y - origin.y, 0.0);
    const CUnitVector3d b(alongY.x - origin.x, alongY.y - origin.y, 0.0);
    // A positive cross product means the projected y is mirrored against x; e.g. x to (1,0) and y
    // to (0,1), which is downward, gives 1 and flips y.
    if (a.x * b.y - a.y * b.x > 0.0)
        yScale = -yScale;
    // Text whose x direction runs leftward, or downward when nearly vertical, is turned 180
    // degrees by negating both scales.
    const bool flip = std::abs(a.x) < 0.1 ? a.y > 0.0 : a.x < 0.0;
    if (flip) {
        xScale = -xScale;
        yScale = -yScale;
    }
}

int CZpFont::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The base entity is checked first, then the font's own fields.
    return CheckAsClass(
        RUNTIME_CLASS(CZpFont), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckFields(level); });
}

int CZpFont::CheckFields(int level)
{
    // Returns 0 when all is well and 1 for a face or size problem left unrepaired. A negative
    // reference count always returns 2 and is never repaired.
    int result = 0;
    const CString name = DescribeEntity(this);
    // This level skips the face and size checks.
    if (level != kValidityCheckIgnoringIds) {
        if (m_faceName.IsEmpty()) {
            AppendValidityMessage("The font face for %s is not valid", name.GetString());
            if (ShouldFix(level)) {
                MarkChanged();
                m_faceName = L"Tahoma";
                m_metricsComputed = 0;
            } else {
                result = 1;
            }
        }
        if (m_pointSize < kMinPointSize || m_pointSize > kMaxPointSize) {
            AppendValidityMessage("The point size for %s is not valid", name.GetString());
            if (ShouldFix(level)) {
                MarkChanged();
                m_pointSize = 10;
                m_metricsComputed = 0;
            } else {
                result = 1;
            }
        }
    }
    if (m_referenceCount < 0) {
        AppendValidityMessage("The reference count for %s is not valid\n", name.GetString());
        return 2;
    }
    return result;
}

// Appends to lines without clearing them, and returns the number it added.
int SplitLines(const CString& text, std::vector<CString>& lines)
{
    std::wstring normal;
    const std::wstring_view source(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (size_t i = 0; i < source.size(); ++i) {
        // The two-character escape backslash-n becomes a real newline. A lone backslash is kept as
        // it is.
        if (source[i] == L'\\' && i + 1 < source.size() && source[i + 1] == L'n') {
            normal += L'\n';
            ++i;
        } else {
            normal += source[i];
        }
    }
    int count = 0;
    std::wstring_view rest(normal);
    // At least one line is always added; e.g. an empty text gives one empty line, and "a\nb\n"
    // gives "a", "b" and "".
    for (;;) {
        const size_t end = rest.find(L'\n');
        lines.emplace_back(rest.substr(0, end));
        ++count;
        if (end == std::wstring_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return count;
}

// Joins with real newlines; escaped backslash-n sequences are not restored.
CString JoinLines(const std::vector<CString>& lines)
{
    CString joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += L'\n';
        joined += lines[i];
    }
    return joined;
}
