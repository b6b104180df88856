#pragma once
// Text caches that hold a text as geometry: the glyph outlines of CZpFontOutline drawn as line
// strips (CGLFontOutlineCache, kind 1) or as filled, tessellated polygons
// (CGLFontFilledOutlineCache, kind 2), recorded into a display list on the first Draw after a
// build. The outline lies in the z = 0 plane, in pixels of the font's size, from (0, 0); the
// current colour paints it. The display list belongs to the GL context current when it was
// recorded: owners Clear their caches before drawing in another context.
//
// The drawers that the caches draw through are here too: CZpFontOutlineDrawerGLLines sends
// each contour as a closed line strip; CZpFontOutlineDrawerTesselate feeds the contours to a
// GLU tessellator under the negative winding rule (outer contours run clockwise, holes the
// other way) and emits the triangles when it is destroyed.

#include <GL/gl.h>
#include <GL/glu.h>

#include <list>
#include <memory>

#include "components/ZpFontOutline.h"
#include "geometry/BoundingBox2d.h"
#include "geometry/Point3d.h"
#include "settings/GLTextCache.h"

class CZpFontOutlineDrawerGLLines : public CZpFontOutline::IDrawer {
public:
    void BeginContour(const CPoint2d& start) override;
    void AddPoint(const CPoint2d& point) override;
    // The start again: the strip closes on itself.
    void EndContour(const CPoint2d& start) override;
};

class CZpFontOutlineDrawerTesselate : public CZpFontOutline::IDrawer {
public:
    CZpFontOutlineDrawerTesselate() = default;
    CZpFontOutlineDrawerTesselate(const CZpFontOutlineDrawerTesselate&) = delete;
    CZpFontOutlineDrawerTesselate& operator=(const CZpFontOutlineDrawerTesselate&) = delete;
    // Ends the polygon, which draws its triangles, then frees the tessellator and the points.
    ~CZpFontOutlineDrawerTesselate() override;

    // Starts the polygon; false when GLU gives no tessellator.
    bool Begin(int segmentCount);
    void BeginContour(const CPoint2d& start) override;
    void AddPoint(const CPoint2d& point) override;
    // The start is not sent again: the tessellator closes contours itself.
    void EndContour(const CPoint2d& start) override;

    // The tessellator's combine callback: a vertex of its own, kept until the polygon ends.
    double* Combine(const double coordinates[3]);

private:
    GLUtesselator* m_tessellator = nullptr;
    // GLU keeps pointers into both until the polygon ends; list nodes never move.
    std::list<orbisk::geometry::CPoint3d> m_vertices;
    std::list<orbisk::geometry::CPoint3d> m_combined;
};

class CGLFontOutlineCacheBase : public IGLTextCache {
public:
    CGLFontOutlineCacheBase();
    CGLFontOutlineCacheBase(const CGLFontOutlineCacheBase&) = delete;
    CGLFontOutlineCacheBase& operator=(const CGLFontOutlineCacheBase&) = delete;
    ~CGLFontOutlineCacheBase() override;

    // Replays the display list, or records it while drawing the first time.
    void Draw() override;
    // The outline's extent in pixels, rounded; 0 when empty.
    int GetWidth() override;
    int GetHeight() override;
    void Build(const CString& text, int alignment, const CString& face, bool bold, bool italic, int size) override;
    // Empties the outline, deletes the display list and forgets the key.
    void Clear() override;
    bool IsValid() override { return true; }
    void SetSmooth(bool) override {}

    const CZpFontOutline& GetOutline() const { return *m_outline; }
    GLuint GetDisplayList() const { return m_displayList; }

protected:
    // What the display list records.
    virtual void DrawOutline() = 0;

    const CZpFontOutline& Outline() const { return *m_outline; }

private:
    void DropOutline();

    std::unique_ptr<CZpFontOutline> m_outline;
    orbisk::geometry::CBoundingBox2d m_bounds;
    GLuint m_displayList = 0;
};

class CGLFontOutlineCache : public CGLFontOutlineCacheBase {
public:
    int GetKind() override { return 1; }

protected:
    void DrawOutline() override;
};

class CGLFontFilledOutlineCache : public CGLFontOutlineCacheBase {
public:
    int GetKind() override { return 2; }

protected:
    void DrawOutline() override;
};
