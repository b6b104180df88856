// Text as geometry: glyph outlines built from the fonts and read from native outline buffers,
// their contours sent to drawers, and the outline caches drawing them in a real offscreen GL
// context.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "components/GLFontOutlineCache.h"
#include "components/ZpFontOutline.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/OffscreenGLTest.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CPoint2d;

namespace {

// A native outline buffer, written record by record.
class OutlineBuffer {
public:
    // 16.16 of a value.
    static int32_t Fixed(double value) { return static_cast<int32_t>(value * 65536.0); }

    // A polygon of that start and those curve records; the byte count is filled in.
    OutlineBuffer& Polygon(CPoint2d start, const Bytes& curves, uint32_t type = kPolygonTypeTT)
    {
        const auto size = static_cast<uint32_t>(16 + curves.size());
        bytes = bytes + LittleEndian(size, type, Fixed(start.x), Fixed(start.y)) + curves;
        return *this;
    }
    static Bytes Curve(uint16_t type, const std::vector<CPoint2d>& points)
    {
        Bytes record = LittleEndian(type, static_cast<uint16_t>(points.size()));
        for (const CPoint2d& p : points)
            record = record + LittleEndian(Fixed(p.x), Fixed(p.y));
        return record;
    }

    Bytes bytes;
};

bool Parse(CZpFontOutlinePC& outline, const Bytes& bytes, CPoint2d offset = {})
{
    return ParseGlyphOutline(outline, bytes.data(), bytes.size(), offset);
}

void ExpectPoint(const CPoint2d& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// Records what a drawer is sent: 'B' begin, 'P' point, 'E' end, with the point.
class RecordingDrawer : public CZpFontOutline::IDrawer {
public:
    void BeginContour(const CPoint2d& p) override { calls.push_back({'B', p}); }
    void AddPoint(const CPoint2d& p) override { calls.push_back({'P', p}); }
    void EndContour(const CPoint2d& p) override { calls.push_back({'E', p}); }

    struct Call {
        char kind;
        CPoint2d point;
    };
    std::vector<Call> calls;
};

}  // namespace

TEST(GlyphOutlineTest, SegmentsKeepTheirPointsInOrder)
{
    CZpFontOutlinePC outline;
    outline.CloseContour();
    EXPECT_EQ(outline.GetSegmentCount(), 0) << "no contour is open yet";
    outline.MoveTo({0, 0});
    outline.LineTo({4, 0});
    outline.CubicTo({5, 1}, {5, 3}, {4, 4});
    outline.CloseContour();
    ASSERT_EQ(outline.GetSegmentCount(), 4);
    EXPECT_EQ(outline.GetPointCount(), 5);

    CPoint2d points[3];
    EXPECT_EQ(outline.GetSegment(0, points), CZpFontOutline::kMoveTo);
    ExpectPoint(points[0], 0, 0);
    EXPECT_EQ(outline.GetSegment(2, points), CZpFontOutline::kCubicTo);
    ExpectPoint(points[2], 4, 4);
    EXPECT_EQ(outline.GetSegment(3, points), CZpFontOutline::kClose);
    ExpectPoint(points[0], 0, 0);
    // Past the end: kind 3, the points left as they were.
    points[0] = CPoint2d(7, 7);
    EXPECT_EQ(outline.GetSegment(4, points), CZpFontOutline::kClose);
    EXPECT_EQ(outline.GetSegment(-1, points), CZpFontOutline::kClose);
    ExpectPoint(points[0], 7, 7);

    const CBoundingBox2d box = outline.GetBounds();
    EXPECT_DOUBLE_EQ(box.x.max, 5.0);
    outline.Scale(2.0);
    EXPECT_DOUBLE_EQ(outline.GetBounds().y.max, 8.0);
    outline.Clear();
    EXPECT_TRUE(outline.GetBounds().IsEmpty());
    outline.CloseContour();
    EXPECT_EQ(outline.GetSegmentCount(), 0);
}

TEST(GlyphOutlineTest, FixedValuesAndQuadraticsConvert)
{
    EXPECT_DOUBLE_EQ(FixedPointToDouble(0x00018000), 1.5);
    // The integer word is signed, the fraction counts up from it.
    EXPECT_DOUBLE_EQ(FixedPointToDouble(static_cast<int32_t>(0xFFFE8000u)), -1.5);
    CPoint2d c1, c2, end;
    QuadraticToCubic({0, 0}, {3, 3}, {6, 0}, c1, c2, end);
    ExpectPoint(c1, 2, 2);
    ExpectPoint(c2, 4, 2);
    ExpectPoint(end, 6, 0);
}

TEST(GlyphOutlineTest, ABufferOfLinesAndSplinesBecomesContours)
{
    OutlineBuffer buffer;
    buffer.Polygon({1, 1}, OutlineBuffer::Curve(kPrimLine, {{5, 1}, {5, 2}}) +
                               OutlineBuffer::Curve(kPrimQSpline, {{6, 4}, {4, 6}, {2, 6}, {1, 4}}));
    buffer.Polygon({-2, -2}, OutlineBuffer::Curve(kPrimLine, {{-1, -2}, {-1, -1}}));
    CZpFontOutlinePC outline;
    ASSERT_TRUE(Parse(outline, buffer.bytes, {10, 20}));

    // Move, two lines, three cubics and the close; then the second polygon.
    const int kinds[] = {0, 1, 1, 2, 2, 2, 3, 0, 1, 1, 3};
    ASSERT_EQ(outline.GetSegmentCount(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(outline.GetSegment(i, std::vector<CPoint2d>(3).data()), kinds[i]) << i;
    CPoint2d points[3];
    outline.GetSegment(0, points);
    ExpectPoint(points[0], 11, 21);
    // The first two cubics end halfway between consecutive control points, the last at the
    // record's last point; each starts where the one before ended.
    outline.GetSegment(3, points);
    ExpectPoint(points[0], 15 + 2.0 / 3.0 * 1, 22 + 2.0 / 3.0 * 2);
    ExpectPoint(points[2], 15, 25);
    outline.GetSegment(4, points);
    ExpectPoint(points[2], 13, 26);
    outline.GetSegment(5, points);
    ExpectPoint(points[2], 11, 24);
    outline.GetSegment(7, points);
    ExpectPoint(points[0], 8, 18);
}

TEST(GlyphOutlineTest, BuffersThatAreNotAsExpectedStopTheParse)
{
    const Bytes line = OutlineBuffer::Curve(kPrimLine, {{1, 0}});
    Bytes tooMany = line;
    tooMany[2] = 9;  // nine points in a record holding one
    Bytes hugeCount = OutlineBuffer().Polygon({0, 0}, line).bytes;
    hugeCount[0] = 0xFF;
    hugeCount[3] = 0x7F;  // a polygon longer than the buffer
    const Bytes whole = OutlineBuffer().Polygon({0, 0}, line).bytes;
    Bytes tiny = whole;
    tiny[0] = 8;  // a polygon shorter than its header
    struct Case {
        const char* name;
        Bytes bytes;
        int segmentsKept;
    };
    const Case cases[] = {
        {"a header cut short", Bytes(whole.begin(), whole.begin() + 10), 0},
        {"a polygon longer than the buffer", hugeCount, 0},
        {"a polygon shorter than its header", tiny, 0},
        {"a polygon of another type", OutlineBuffer().Polygon({0, 0}, line, 25).bytes, 0},
        {"a record with more points than the polygon", OutlineBuffer().Polygon({0, 0}, tooMany).bytes, 2},
        {"a curve record cut short", OutlineBuffer().Polygon({0, 0}, Bytes{1, 0}).bytes, 2},
        {"a curve of another type", OutlineBuffer().Polygon({0, 0}, OutlineBuffer::Curve(3, {{1, 1}})).bytes, 2},
        {"a spline without its end", OutlineBuffer().Polygon({0, 0}, OutlineBuffer::Curve(kPrimQSpline, {{1, 1}})).bytes,
         2},
        {"a good polygon, then a bad one",
         OutlineBuffer().Polygon({0, 0}, line).Polygon({0, 0}, line, 0).bytes, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpFontOutlinePC outline;
        EXPECT_FALSE(Parse(outline, c.bytes));
        EXPECT_EQ(outline.GetSegmentCount(), c.segmentsKept) << "what came before is kept";
    }
    CZpFontOutlinePC empty;
    EXPECT_TRUE(Parse(empty, Bytes{}));
    EXPECT_EQ(empty.GetSegmentCount(), 0);
}

TEST(GlyphOutlineTest, DrawingSendsEachContourOnceWithTheCurvesFlattened)
{
    CZpFontOutlinePC outline;
    outline.MoveTo({0, 0});
    outline.LineTo({10, 0});
    // A curve back to the contour's start: its last flattened point is the start, not sent.
    outline.CubicTo({10, 10}, {0, 10}, {0, 0});
    outline.CloseContour();
    RecordingDrawer drawer;
    outline.Draw(drawer, 0.5);
    ASSERT_GE(drawer.calls.size(), 5u);
    EXPECT_EQ(drawer.calls.front().kind, 'B');
    ExpectPoint(drawer.calls.front().point, 0, 0);
    EXPECT_EQ(drawer.calls.back().kind, 'E');
    ExpectPoint(drawer.calls.back().point, 0, 0);
    EXPECT_EQ(drawer.calls[1].kind, 'P');
    ExpectPoint(drawer.calls[1].point, 10, 0);
    for (size_t i = 2; i + 1 < drawer.calls.size(); ++i) {
        EXPECT_EQ(drawer.calls[i].kind, 'P');
        EXPECT_FALSE(drawer.calls[i].point == CPoint2d(0, 0)) << "the start is not sent again";
        EXPECT_FALSE(drawer.calls[i].point == drawer.calls[i - 1].point) << "no point twice in a row";
    }
}

TEST(GlyphOutlineTest, FlattenedPointsAlreadySentAreDropped)
{
    RecordingDrawer drawer;
    CBezier3dDraw points(drawer, {0, 0}, {1, 1});
    points.AddPoint({0.0004, 0, 0});  // the contour's start, within the tolerance
    points.AddPoint({1, 1, 0});       // the last point sent
    points.AddPoint({2, 1, 0});
    points.AddPoint({2, 1, 0});
    points.AddPoint({1, 1, 0});  // no longer the last point
    ASSERT_EQ(drawer.calls.size(), 2u);
    ExpectPoint(drawer.calls[0].point, 2, 1);
    ExpectPoint(drawer.calls[1].point, 1, 1);
}

namespace {

constexpr const wchar_t* kFace = L"Arial";

// The outline of a text at 48 points (64 pixels at the screen's 96 dots per inch).
CZpFontOutlinePC Outline(const wchar_t* text, int alignment = 0)
{
    CZpFontOutlinePC outline;
    EXPECT_TRUE(outline.Build(CString(text), alignment, CString(kFace), false, false, 48));
    return outline;
}

double MinX(const CZpFontOutline& outline, size_t from, size_t to)
{
    double x = 1e30;
    for (size_t i = from; i < to; ++i)
        x = std::min(x, outline.GetPoints()[i].x);
    return x;
}

}  // namespace

TEST(GlyphOutlineTest, GlyphsFollowEachOtherAlongTheLineAndRestOnZero)
{
    const CZpFontOutlinePC a = Outline(L"A");
    const CZpFontOutlinePC b = Outline(L"B");
    const CZpFontOutlinePC ab = Outline(L"AB");
    ASSERT_GT(a.GetPointCount(), 0);
    ASSERT_GT(b.GetPointCount(), 0);
    ASSERT_EQ(ab.GetPointCount(), a.GetPointCount() + b.GetPointCount());
    EXPECT_NEAR(ab.GetBounds().y.min, 0.0, 1e-9);
    // B's points come after A's, all moved by one advance to the right.
    const double advance = ab.GetPoints()[static_cast<size_t>(a.GetPointCount())].x - b.GetPoints()[0].x;
    EXPECT_GT(advance, 20.0);
    EXPECT_EQ(advance, std::floor(advance)) << "the pen moves by whole pixels";
    for (int i = 0; i < b.GetPointCount(); ++i) {
        const CPoint2d& moved = ab.GetPoints()[static_cast<size_t>(a.GetPointCount() + i)];
        EXPECT_NEAR(moved.x - b.GetPoints()[static_cast<size_t>(i)].x, advance, 1e-9);
        EXPECT_NEAR(moved.y, b.GetPoints()[static_cast<size_t>(i)].y + b.GetBounds().y.min - ab.GetBounds().y.min, 1e-6);
    }
}

TEST(GlyphOutlineTest, ShorterLinesMoveByTheAlignment)
{
    const CZpFontOutlinePC top = Outline(L"WWW");
    const size_t split = static_cast<size_t>(top.GetPointCount());
    struct Case {
        int alignment;
        double shareOfDifference;
    };
    const CZpFontOutlinePC left = Outline(L"WWW\nI", 0);
    const double whole = left.GetBounds().x.max - left.GetBounds().x.min;
    CBoundingBox2d lower;
    for (size_t i = split; i < static_cast<size_t>(left.GetPointCount()); ++i)
        lower.Add(left.GetPoints()[i]);
    const double difference = whole - (lower.x.max - lower.x.min);
    ASSERT_GT(difference, 50.0);
    // The second line lies below the first.
    EXPECT_LT(lower.y.max, left.GetPoints()[0].y + 1.0);
    for (const Case& c : {Case{0, 0.0}, Case{1, 0.5}, Case{2, 1.0}, Case{5, 1.0}}) {
        SCOPED_TRACE(c.alignment);
        const CZpFontOutlinePC aligned = Outline(L"WWW\nI", c.alignment);
        const auto end = static_cast<size_t>(aligned.GetPointCount());
        EXPECT_NEAR(MinX(aligned, split, end) - MinX(left, split, end), difference * c.shareOfDifference, 1e-9);
        EXPECT_NEAR(MinX(aligned, 0, split), MinX(left, 0, split), 1e-9) << "the widest line stays";
    }
}

TEST(GlyphOutlineTest, AScaledOutlineIsAsHighAsAsked)
{
    CZpFontOutlinePC outline;
    ASSERT_TRUE(outline.BuildScaled(CString(L"H"), 0, CString(kFace), false, false, 10.0));
    const CBoundingBox2d box = outline.GetBounds();
    // A capital reaches most of the way up to the ascent.
    EXPECT_GT(box.y.max, 6.0);
    EXPECT_LE(box.y.max, 10.0);
}

namespace {

class OutlineCacheTest : public OffscreenGLTest {
protected:
    OutlineCacheTest() : OffscreenGLTest(128, 128) {}

    // The cache's text drawn black at (16, 16) on white.
    void DrawAt(IGLTextCache& cache)
    {
        ClearGLBuffers(kWhitePixel);
        UsePixelProjection();
        glColor3ub(0, 0, 0);
        glTranslated(kOrigin, kOrigin, 0.0);
        cache.Draw();
        glLoadIdentity();
        glFinish();
    }
    // The colour at a point of the outline's own coordinates.
    GLPixel At(double x, double y) { return ReadGLPixel(kOrigin + static_cast<int>(x), kOrigin + static_cast<int>(y)); }

    static constexpr int kOrigin = 16;
};

}  // namespace

TEST_F(OutlineCacheTest, AFilledOLeavesItsMiddleEmpty)
{
    CGLFontFilledOutlineCache cache;
    EXPECT_EQ(cache.GetKind(), 2);
    cache.SetText(CString(L"O"), 0, CString(kFace), false, false, 48);
    ASSERT_GT(cache.GetWidth(), 30);
    ASSERT_GT(cache.GetHeight(), 30);
    DrawAt(cache);
    const CBoundingBox2d box = cache.GetOutline().GetBounds();
    const double middleY = (box.y.min + box.y.max) / 2.0;
    EXPECT_TRUE(PixelNear(At((box.x.min + box.x.max) / 2.0, middleY), kWhitePixel)) << "the hole";
    EXPECT_TRUE(PixelNear(At(box.x.min + 2.0, middleY), kBlackPixel)) << "the ring";
    EXPECT_TRUE(PixelNear(At(box.x.max - 3.0, middleY), kBlackPixel)) << "the ring";
    EXPECT_TRUE(PixelNear(At(box.x.max + 4.0, middleY), kWhitePixel)) << "outside";
    // The display list recorded on the first draw replays the same picture.
    const GLuint list = cache.GetDisplayList();
    EXPECT_NE(list, 0u);
    DrawAt(cache);
    EXPECT_EQ(cache.GetDisplayList(), list);
    EXPECT_TRUE(PixelNear(At(box.x.min + 2.0, middleY), kBlackPixel));
    cache.Clear();
    EXPECT_EQ(cache.GetDisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_TRUE(cache.GetText().IsEmpty());
}

TEST_F(OutlineCacheTest, AnOutlinedOIsDrawnAsItsTwoContours)
{
    CGLFontOutlineCache cache;
    EXPECT_EQ(cache.GetKind(), 1);
    EXPECT_TRUE(cache.IsValid());
    cache.SetText(CString(L"O"), 0, CString(kFace), false, false, 48);
    DrawAt(cache);
    const CBoundingBox2d box = cache.GetOutline().GetBounds();
    const double middleX = (box.x.min + box.x.max) / 2.0;
    const double middleY = (box.y.min + box.y.max) / 2.0;
    EXPECT_TRUE(PixelNear(At(middleX, middleY), kWhitePixel));
    // Along the middle row, ink starts four times: each contour is crossed on both sides, and
    // nothing between the lines is filled.
    int runs = 0;
    bool inked = false;
    for (int x = static_cast<int>(box.x.min) - 2; x <= static_cast<int>(box.x.max) + 2; ++x) {
        const bool ink = !PixelNear(At(x, middleY), kWhitePixel, 60);
        runs += ink && !inked ? 1 : 0;
        inked = ink;
    }
    EXPECT_EQ(runs, 4);
}

TEST_F(OutlineCacheTest, AnEmptyCacheMeasuresNothingAndDrawsNothing)
{
    CGLFontFilledOutlineCache cache;
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_EQ(cache.GetHeight(), 0);
    DrawAt(cache);
    EXPECT_TRUE(PixelNear(At(10, 10), kWhitePixel));
}
