#pragma once
// A text's glyph outlines as 2D contours of lines and cubic curves, for text drawn as geometry
// (the outline text caches): moves, lines, cubics and closes, in units of pixels at the font's
// size, y up, the lowest point of the text at y = 0.
//
// CZpFontOutlinePC builds an outline with FreeType over the face that fontconfig resolves the
// face name to (as the text images do): each glyph's outline is walked with
// FT_Outline_Decompose, its quadratic pieces raised to cubics. ParseGlyphOutline reads the
// native outline-buffer layout of the other platform's glyph-outline call (polygon headers
// with line and quadratic-spline records in 16.16 fixed point) into an outline; it checks every
// length against the bytes it is given.
//
// Drawing sends the contours to a drawer (IDrawer), the curves flattened to the tolerance.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/Bezier3d.h"
#include "geometry/BoundingBox2d.h"
#include "geometry/Point2d.h"
#include "platform/mfc/String.h"

class CZpFontOutline {
public:
    using CPoint2d = orbisk::geometry::CPoint2d;

    enum SegmentKind : int { kMoveTo = 0, kLineTo = 1, kCubicTo = 2, kClose = 3 };

    // Receives contours: the start point, the points after it, then the start point again.
    class IDrawer {
    public:
        using CPoint2d = orbisk::geometry::CPoint2d;

        virtual ~IDrawer() = default;
        virtual void BeginContour(const CPoint2d& start) = 0;
        virtual void AddPoint(const CPoint2d& point) = 0;
        virtual void EndContour(const CPoint2d& start) = 0;
    };

    CZpFontOutline() = default;
    virtual ~CZpFontOutline() = default;

    // The text's outline with its characters `height` high (the font's ascent scaled to it).
    virtual bool BuildScaled(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                             double height) = 0;
    // The text's outline at the point size on the screen. Alignment 0 keeps the lines where they
    // start, 1 centres them and any other value aligns them right. False when the face cannot be
    // had or a glyph's outline cannot be read; what was read is kept.
    virtual bool Build(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                       int pointSize) = 0;

    // A new outline of this platform's kind.
    static CZpFontOutline* Create();

    void MoveTo(const CPoint2d& p);
    void LineTo(const CPoint2d& p);
    void CubicTo(const CPoint2d& c1, const CPoint2d& c2, const CPoint2d& end);
    // Closes the open contour; nothing when none was begun.
    void CloseContour();
    void Clear();
    // Empty without points.
    orbisk::geometry::CBoundingBox2d GetBounds() const;
    void Scale(double factor);

protected:
    // Moves the points from index first up to end.
    void Offset(size_t first, size_t end, double dx, double dy);

public:

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    int GetSegmentCount() const { return static_cast<int>(m_starts.size()); }
    const std::vector<CPoint2d>& GetPoints() const { return m_points; }
    // The segment's kind and its points (one, or three for a cubic); kClose with the points
    // untouched for an index outside the segments, kClose with (0, 0) for a segment whose
    // points are missing.
    int GetSegment(int index, CPoint2d* points) const;

    // The contours to the drawer, the cubics flattened to within the tolerance.
    void Draw(IDrawer& drawer, double tolerance) const;

private:
    std::vector<CPoint2d> m_points;
    std::vector<int> m_starts;
    std::vector<int> m_kinds;
    int m_contourStart = -1;
};

class CZpFontOutlinePC : public CZpFontOutline {
public:
    bool BuildScaled(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                     double height) override;
    bool Build(const CString& text, int alignment, const CString& face, bool bold, bool italic,
               int pointSize) override;

private:
    // The glyph walk at an em size in pixels; the ascent in pixels comes back.
    bool BuildAtPixels(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                       int emPixels, double* ascent);
};

// Flattened curve points to a drawer, without the points it has already been sent.
class CBezier3dDraw : public orbisk::geometry::IBezier3dDraw {
public:
    using CPoint2d = orbisk::geometry::CPoint2d;

    CBezier3dDraw(CZpFontOutline::IDrawer& drawer, const CPoint2d& contourStart, const CPoint2d& last)
        : m_drawer(drawer), m_contourStart(contourStart), m_last(last)
    {}
    // A point equal to the contour's start or to the last point sent is dropped.
    void AddPoint(const orbisk::geometry::CPoint3d& point) override;

private:
    CZpFontOutline::IDrawer& m_drawer;
    CPoint2d m_contourStart;
    CPoint2d m_last;
};

// The native outline buffer's records (little-endian): a polygon header of 16 bytes (its byte
// count including the header, the type 24, the start point), then curve records of 4 bytes (type
// 1 lines or 2 quadratic spline, point count) and 8 bytes a point (x then y, each a 16.16 fixed
// value: fraction word, then signed integer word).
constexpr uint32_t kPolygonTypeTT = 24;
constexpr uint16_t kPrimLine = 1;
constexpr uint16_t kPrimQSpline = 2;

// The integer part plus the fraction / 65536 of a 16.16 value.
double FixedPointToDouble(int32_t fixed);
// The cubic of a quadratic piece: its two controls and end.
void QuadraticToCubic(const orbisk::geometry::CPoint2d& p0, const orbisk::geometry::CPoint2d& p1,
                      const orbisk::geometry::CPoint2d& p2, orbisk::geometry::CPoint2d& c1,
                      orbisk::geometry::CPoint2d& c2, orbisk::geometry::CPoint2d& end);
// The buffer's polygons into the outline, moved by the offset; false at a record that is not as
// expected (a wrong type, a length beyond the polygon or the buffer), with what came before kept.
bool ParseGlyphOutline(CZpFontOutline& outline, const uint8_t* buffer, size_t size,
                       const orbisk::geometry::CPoint2d& offset);

// The face's metrics at the em size in pixels, as the text outlines lay lines out: the ascent,
// the descent (positive below the base line) and the distance between lines.
struct COutlineMetrics {
    double ascent = 0.0;
    double descent = 0.0;
    double lineHeight = 0.0;
};
struct FT_FaceRec_;
COutlineMetrics GetOutlineMetrics(FT_FaceRec_* face, int emPixels);
