/*
 * Builds, reads and draws a text's outline as contours of lines and cubic curves. The outline
 * keeps three parallel lists: the points, each segment's index of its first point, and each
 * segment's kind; MoveTo also remembers the contour's start so that CloseContour can add a close
 * segment that points back at it. ParseGlyphOutline fills an outline from the native buffer,
 * polygon by polygon. CZpFontOutlinePC fills it glyph by glyph through FreeType's decomposition
 * callbacks, then moves the text so its lowest point is at y = 0 and aligns its lines. Draw walks
 * the segments and flattens each cubic through CBezier3dDraw, which drops repeated points.
 */
#include "components/ZpFontOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/Point3d.h"
#include "settings/TextLayoutMeasure.h"

using orbisk::geometry::CBezier3d;
using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;

// ---------------------------------------------------------------------------------------------
// Building and reading the contours.

void CZpFontOutline::MoveTo(const CPoint2d& p)
{
    // The segment's start is the index of its first point; a move also becomes the contour start
    // that a later close refers to.
    const int i = GetPointCount();
    m_points.push_back(p);
    m_starts.push_back(i);
    m_kinds.push_back(kMoveTo);
    m_contourStart = i;
}

void CZpFontOutline::LineTo(const CPoint2d& p)
{
    const int i = GetPointCount();
    m_points.push_back(p);
    m_starts.push_back(i);
    m_kinds.push_back(kLineTo);
}

void CZpFontOutline::CubicTo(const CPoint2d& c1, const CPoint2d& c2, const CPoint2d& end)
{
    // A cubic's start indexes c1, with c2 and the end after it, so GetSegment reads three points;
    // its starting point is the previous segment's end.
    const int i = GetPointCount();
    m_points.push_back(c1);
    m_points.push_back(c2);
    m_points.push_back(end);
    m_starts.push_back(i);
    m_kinds.push_back(kCubicTo);
}

void CZpFontOutline::CloseContour()
{
    // Before any move, or after Clear, no contour is open and no close is added.
    if (m_contourStart < 0)
        return;
    // A close adds no point; its start is the contour's first point.
    m_starts.push_back(m_contourStart);
    m_kinds.push_back(kClose);
}

void CZpFontOutline::Clear()
{
    m_points.clear();
    m_starts.clear();
    m_kinds.clear();
    // Reset so that a close before the next move adds nothing.
    m_contourStart = -1;
}

CBoundingBox2d CZpFontOutline::GetBounds() const
{
    CBoundingBox2d box;
    for (const CPoint2d& p : m_points)
        box.Add(p);
    return box;
}

void CZpFontOutline::Scale(double factor)
{
    for (CPoint2d& p : m_points) {
        p.x *= factor;
        p.y *= factor;
    }
}

void CZpFontOutline::Offset(size_t first, size_t end, double dx, double dy)
{
    // An end past the point count is clamped; a first at or past the end moves nothing.
    for (size_t i = first; i < end && i < m_points.size(); ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
}

int CZpFontOutline::GetSegment(int index, CPoint2d* points) const
{
    if (index < 0 || index >= GetSegmentCount())
        return kClose;
    const int start = m_starts[static_cast<size_t>(index)];
    const int kind = m_kinds[static_cast<size_t>(index)];
    const int needed = kind == kCubicTo ? 3 : 1;
    // A start that is negative or too close to the end of the points yields a close with (0, 0)
    // rather than reading past the list.
    if (start < 0 || start + needed > GetPointCount()) {
        points[0] = CPoint2d(0.0, 0.0);
        return kClose;
    }
    for (int k = 0; k < needed; ++k)
        points[k] = m_points[static_cast<size_t>(start + k)];
    return kind;
}

void CZpFontOutline::Draw(IDrawer& drawer, double tolerance) const
{
    CPoint2d contourStart;
    // The pen is tracked because a cubic stores only its controls and end; its start is where the
    // previous segment ended.
    CPoint2d current;
    for (int i = 0; i < GetSegmentCount(); ++i) {
        CPoint2d p[3];
        switch (GetSegment(i, p)) {
            case kMoveTo:
                drawer.BeginContour(p[0]);
                contourStart = current = p[0];
                break;
            case kLineTo:
                drawer.AddPoint(p[0]);
                current = p[0];
                break;
            case kCubicTo: {
                const CBezier3d curve(CPoint3d(current.x, current.y, 0.0), CPoint3d(p[0].x, p[0].y, 0.0),
                                      CPoint3d(p[1].x, p[1].y, 0.0), CPoint3d(p[2].x, p[2].y, 0.0));
                // The flattening may repeat the curve's start, already sent, or land on the
                // contour start, which EndContour sends again; the sink drops both.
                CBezier3dDraw points(drawer, contourStart, current);
                curve.Flatten(&points, tolerance);
                current = p[2];
                break;
            }
            // A close, and any segment whose points are missing (GetSegment returns kClose), ends
            // the contour at its tracked start.
            default: drawer.EndContour(contourStart); break;
        }
    }
}

void CBezier3dDraw::AddPoint(const CPoint3d& point)
{
    const CPoint2d p(point.x, point.y);
    // Exact comparison: only points equal in both coordinates are dropped.
    if (p == m_contourStart || p == m_last)
        return;
    m_last = p;
    m_drawer.AddPoint(p);
}

// ---------------------------------------------------------------------------------------------
// The native outline buffer.

double FixedPointToDouble(int32_t fixed)
{
    // The integer word is signed, the fraction word counts up from it.
    const auto value = static_cast<int16_t>(static_cast<uint32_t>(fixed) >> 16);
    // Example: 0xFFFF8000 has integer word -1 and fraction 0x8000 = 0.5, giving -0.5.
    const auto fraction = static_cast<uint16_t>(static_cast<uint32_t>(fixed) & 0xFFFFu);
    return static_cast<double>(value) + static_cast<double>(fraction) / 65536.0;
}

void QuadraticToCubic(const CPoint2d& p0, const CPoint2d& p1, const CPoint2d& p2, CPoint2d& c1, CPoint2d& c2,
                      CPoint2d& end)
{
    // Degree elevation: each control lies two thirds of the way from an end toward the quadratic's
    // control. Example: (0,0), (3,3), (6,0) gives c1 = (2,2) and c2 = (4,2).
    c1 = CPoint2d(p0.x + 2.0 / 3.0 * (p1.x - p0.x), p0.y + 2.0 / 3.0 * (p1.y - p0.y));
    c2 = CPoint2d(p1.x + 1.0 / 3.0 * (p2.x - p1.x), p1.y + 1.0 / 3.0 * (p2.y - p1.y));
    end = p2;
}

namespace {

uint16_t ReadU16(const uint8_t* p)
{
    // Little-endian: the first byte is the low one.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A point of the buffer as its two raw 16.16 values.
struct FixedPoint {
    int32_t x;
    int32_t y;
};

FixedPoint ReadPoint(const uint8_t* p)
{
    return {static_cast<int32_t>(ReadU32(p)), static_cast<int32_t>(ReadU32(p + 4))};
}

CPoint2d ToPoint(const FixedPoint& p, const CPoint2d& offset)
{
    return {FixedPointToDouble(p.x) + offset.x, FixedPointToDouble(p.y) + offset.y};
}

// Halfway between two fixed values, on the fixed values themselves.
FixedPoint Midpoint(const FixedPoint& a, const FixedPoint& b)
{
    // The sum is taken in 64 bits so two large 16.16 values do not overflow; the halving truncates
    // toward zero.
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
}

constexpr size_t kHeaderSize = 16;
constexpr size_t kCurveHeaderSize = 4;
constexpr size_t kPointSize = 8;

// One polygon's curve records, from `p` up to `end`.
bool ParseCurves(CZpFontOutline& outline, const uint8_t* p, const uint8_t* end, FixedPoint last,
                 const CPoint2d& offset)
{
    // last carries each record's end into the next, since a spline's first piece starts at the
    // previous point.
    while (p < end) {
        if (static_cast<size_t>(end - p) < kCurveHeaderSize)
            return false;
        const uint16_t type = ReadU16(p);
        const size_t count = ReadU16(p + 2);
        p += kCurveHeaderSize;
        // Checks that the record's points fit in the bytes left of the polygon, by dividing rather
        // than multiplying the count.
        if (count > static_cast<size_t>(end - p) / kPointSize)
            return false;
        if (type == kPrimLine) {
            for (size_t u = 0; u < count; ++u, p += kPointSize) {
                last = ReadPoint(p);
                outline.LineTo(ToPoint(last, offset));
            }
        } else if (type == kPrimQSpline) {
            // A spline names at least one control point and its end.
            if (count < 2)
                return false;
            // count points give count - 1 pieces: each control pairs with the next point, the
            // midpoint of two controls being the implied on-curve point and the last point the
            // true end. Example: A, B, C give last-A-mid(A,B), then mid(A,B)-B-C.
            for (size_t u = 0; u + 1 < count; ++u) {
                const FixedPoint control = ReadPoint(p + u * kPointSize);
                const FixedPoint next = ReadPoint(p + (u + 1) * kPointSize);
                const FixedPoint to = u + 2 == count ? next : Midpoint(control, next);
                CPoint2d c1, c2, e;
                QuadraticToCubic(ToPoint(last, offset), ToPoint(control, offset), ToPoint(to, offset), c1, c2, e);
                outline.CubicTo(c1, c2, e);
                last = to;
            }
            // The loop read the points by index, so the pointer moves past all of them here.
            p += count * kPointSize;
        } else {
            // An unknown record type fails the polygon; the segments already added stay.
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseGlyphOutline(CZpFontOutline& outline, const uint8_t* buffer, size_t size, const CPoint2d& offset)
{
    // Without a buffer only an empty size counts as parsed.
    if (!buffer)
        return size == 0;
    const uint8_t* p = buffer;
    const uint8_t* const end = buffer + size;
    while (p < end) {
        if (static_cast<size_t>(end - p) < kHeaderSize)
            return false;
        const uint32_t bytes = ReadU32(p);
        // A polygon holds its own header and lies within the buffer.
        if (bytes < kHeaderSize || bytes > static_cast<size_t>(end - p))
            return false;
        if (ReadU32(p + 4) != kPolygonTypeTT)
            return false;
        const FixedPoint start = ReadPoint(p + 8);
        outline.MoveTo(ToPoint(start, offset));
        const bool parsed = ParseCurves(outline, p + kHeaderSize, p + bytes, start, offset);
        // The contour begun by the move is closed even when its curves fail, before false is
        // returned.
        outline.CloseContour();
        if (!parsed)
            return false;
        p += bytes;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Glyph outlines through FreeType.

namespace {

double Rounded(double designUnits, double scale)
{
    return std::round(designUnits * scale);
}

}  // namespace

COutlineMetrics GetOutlineMetrics(FT_FaceRec_* face, int emPixels)
{
    COutlineMetrics metrics;
    if (!face || emPixels <= 0)
        return metrics;
    // A face reporting no units per em is scaled as if it had 2048.
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    const double scale = emPixels / unitsPerEm;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // An OS/2 table with version 0xFFFF is treated as absent, and the face's own ascender,
    // descender and height are used instead.
    if (os2 && os2->version != 0xFFFF) {
        metrics.ascent = Rounded(os2->sTypoAscender, scale);
        metrics.descent = -Rounded(os2->sTypoDescender, scale);
        // The cell above the em square, as the Windows metrics count it.
        const double cell = Rounded(os2->usWinAscent, scale) + Rounded(os2->usWinDescent, scale);
        // Example: 100 pixels, 2048 units, win ascent 1854 and descent 434 round to 91 and 21, a
        // cell of 112, so 12 pixels of internal leading.
        const double internalLeading = std::max(0.0, cell - emPixels);
        metrics.lineHeight = metrics.ascent + metrics.descent + internalLeading + Rounded(os2->sTypoLineGap, scale);
        return metrics;
    }
    metrics.ascent = Rounded(face->ascender, scale);
    metrics.descent = -Rounded(face->descender, scale);
    metrics.lineHeight = Rounded(face->height, scale);
    return metrics;
}

namespace {

// The decomposition's receiver: FreeType's 26.6 points into the outline, moved to the pen.
struct GlyphSink {
    CZpFontOutline* outline;
    CPoint2d pen;
    CPoint2d last;
    bool open = false;

    // FreeType gives 26.6 values: dividing by 64 gives pixels, and the pen places the glyph along
    // the text.
    CPoint2d Map(const FT_Vector* v) const { return {pen.x + v->x / 64.0, pen.y + v->y / 64.0}; }
};

int SinkMoveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<GlyphSink*>(user);
    // Each move first closes the contour before it; AddGlyph closes the last one after the walk.
    if (sink->open)
        sink->outline->CloseContour();
    sink->last = sink->Map(to);
    sink->outline->MoveTo(sink->last);
    sink->open = true;
    return 0;
}

int SinkLineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<GlyphSink*>(user);
    sink->last = sink->Map(to);
    sink->outline->LineTo(sink->last);
    return 0;
}

int SinkConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<GlyphSink*>(user);
    CPoint2d c1, c2, end;
    // The conic's start is the sink's last point, as the callback passes only its control and end.
    QuadraticToCubic(sink->last, sink->Map(control), sink->Map(to), c1, c2, end);
    sink->outline->CubicTo(c1, c2, end);
    sink->last = end;
    return 0;
}

int SinkCubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<GlyphSink*>(user);
    sink->last = sink->Map(to);
    sink->outline->CubicTo(sink->Map(control1), sink->Map(control2), sink->last);
    return 0;
}

// The glyph's outline at the pen; false when the glyph has none to give.
bool AddGlyph(CZpFontOutline& outline, FT_Face face, FT_ULong character, bool embolden, bool slant,
              const CPoint2d& pen, double& advance)
{
    advance = 0.0;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // Whole pixels, as the pen of the text images moves.
    advance = static_cast<double>((slot->linearHoriAdvance + 0x8000) >> 16);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    if (embolden)
        FT_GlyphSlot_Embolden(slot);
    if (slant)
        FT_GlyphSlot_Oblique(slot);
    // Outer contours run clockwise, as in TrueType faces, so that the filled drawer's negative
    // winding rule fills them whatever kind of face the name resolved to.
    if (FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_POSTSCRIPT)
        FT_Outline_Reverse(&slot->outline);
    FT_Outline_Funcs funcs{};
    funcs.move_to = SinkMoveTo;
    funcs.line_to = SinkLineTo;
    funcs.conic_to = SinkConicTo;
    funcs.cubic_to = SinkCubicTo;
    // last starts at the pen until the first move sets it.
    GlyphSink sink{&outline, pen, pen, false};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0)
        return false;
    if (sink.open)
        outline.CloseContour();
    return true;
}

}  // namespace

CZpFontOutline* CZpFontOutline::Create()
{
    return new CZpFontOutlinePC();
}

bool CZpFontOutlinePC::Build(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                             int pointSize)
{
    // A point size of 0 or less fails without touching the outline.
    if (pointSize <= 0)
        return false;
    return BuildAtPixels(text, alignment, face, bold, italic, PointsToPixels(pointSize), nullptr);
}

bool CZpFontOutlinePC::BuildScaled(const CString& text, int alignment, const CString& face, bool bold,
                                   bool italic, double height)
{
    // A large cell for precision, scaled down afterwards.
    double ascent = 0.0;
    // The outline is built at a 2048-pixel em and scaled so the ascent becomes the height: an
    // ascent of 1800 and a height of 10 give a factor of 10/1800. With no ascent (no face) the
    // factor is 1; the scaling happens even when the build fails.
    const bool built = BuildAtPixels(text, alignment, face, bold, italic, 2048, &ascent);
    Scale(ascent > 0.0 ? height / ascent : 1.0);
    return built;
}

bool CZpFontOutlinePC::BuildAtPixels(const CString& text, int alignment, const CString& faceName, bool bold,
                                     bool italic, int emPixels, double* ascent)
{
    FT_Face face = FindFontFace(faceName, bold, italic);
    if (!face || emPixels <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) != 0)
        return false;
    // Bold and italic are synthesized only when the resolved face lacks that style.
    const bool embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    const bool slant = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    const COutlineMetrics metrics = GetOutlineMetrics(face, emPixels);
    if (ascent)
        *ascent = metrics.ascent;

    bool complete = true;
    CPoint2d pen(0.0, 0.0);
    // Lines go downward, y being up, each one line height below the last.
    double lineY = 0.0;
    std::vector<size_t> lineEnds;
    const wchar_t* chars = text.GetString();
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        wchar_t c = chars[i];
        // Texts break lines as the text images do: at backslash-n pairs and "\r\n" too.
        if (c == L'\\' && i + 1 < length && chars[i + 1] == L'n') {
            c = L'\n';
            ++i;
        } else if (c == L'\r' && i + 1 < length && chars[i + 1] == L'\n') {
            continue;
        }
        if (c == L'\n') {
            lineY -= metrics.lineHeight;
            pen = CPoint2d(0.0, lineY);
            // Each line's end is the point count when it ends, so a line's points are those
            // between two ends.
            lineEnds.push_back(GetPoints().size());
            continue;
        }
        double advance = 0.0;
        // A glyph that fails marks the text incomplete, but the pen still moves by whatever
        // advance was read (0 when loading failed).
        if (!AddGlyph(*this, face, static_cast<FT_ULong>(c), embolden, slant, pen, advance))
            complete = false;
        pen.x += advance;
    }
    lineEnds.push_back(GetPoints().size());

    // The lowest point of the text at y = 0.
    const CBoundingBox2d box = GetBounds();
    // Every point is moved up or down so the lowest lies at y = 0; the box's x range, used below,
    // is unchanged.
    if (!box.IsEmpty())
        Offset(0, GetPoints().size(), 0.0, -box.y.min);

    if (alignment != 0 && lineEnds.size() >= 2 && !box.IsEmpty()) {
        const double whole = box.x.max - box.x.min;
        size_t from = 0;
        for (size_t end : lineEnds) {
            CBoundingBox2d line;
            for (size_t k = from; k < end; ++k)
                line.Add(GetPoints()[k]);
            const double width = line.IsEmpty() ? 0.0 : line.x.max - line.x.min;
            const double shift = alignment == 1 ? (whole - width) / 2.0 : whole - width;
            Offset(from, end, shift, 0.0);
            from = end;
        }
    }
    return complete;
}
