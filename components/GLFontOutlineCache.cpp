/*
 * Turns a CZpFontOutline into GL drawing and caches the result in a display list. Build fills the
 * outline and copies its bounds. The first Draw afterwards has the subclass's DrawOutline stream
 * the outline through a drawer while a fresh list records it, and later Draws replay that list.
 * The tessellating drawer stores every point in node-stable lists, hands them to a GLU tessellator
 * whose callbacks issue glBegin, glVertex and glEnd, and only produces triangles when its
 * destructor ends the polygon. DropOutline, run by Clear and the destructor, empties the outline,
 * resets the bounds and frees the list, so the next Draw records again.
 */
#include "components/GLFontOutlineCache.h"

#include "platform/wgl/GluCallback.h"

using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;

namespace {

// Curves are flattened to half a pixel of the font's size.
constexpr double kOutlineTolerance = 0.5;

// The trailing argument is the polygon data given to gluTessBeginPolygon, the drawer; it is unused
// here.
void GLAPIENTRY TessBegin(GLenum type, void*)
{
    glBegin(type);
}

// The data is the pointer that AddPoint or Combine handed to GLU: the x member of a stored point,
// read as three doubles.
void GLAPIENTRY TessVertex(void* data, void*)
{
    glVertex3dv(static_cast<const GLdouble*>(data));
}

void GLAPIENTRY TessEnd(void*)
{
    glEnd();
}

// With an edge-flag callback the tessellator sends independent triangles only.
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}

// Errors are swallowed: nothing reports them to the cache.
void GLAPIENTRY TessError(GLenum, void*) {}

// Where contours cross, GLU needs a new vertex. The drawer stores it and returns a pointer that
// stays valid until the polygon ends. The weights and neighbour data are ignored, so the new
// vertex carries a position only.
void GLAPIENTRY TessCombine(GLdouble coordinates[3], void*[4], GLfloat[4], void** out, void* drawer)
{
    *out = static_cast<CZpFontOutlineDrawerTesselate*>(drawer)->Combine(coordinates);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawers.

void CZpFontOutlineDrawerGLLines::BeginContour(const CPoint2d& start)
{
    // These are immediate-mode calls, so while Draw records a display list they are captured into
    // it.
    glBegin(GL_LINE_STRIP);
    glVertex3d(start.x, start.y, 0.0);
}

void CZpFontOutlineDrawerGLLines::AddPoint(const CPoint2d& point)
{
    glVertex3d(point.x, point.y, 0.0);
}

void CZpFontOutlineDrawerGLLines::EndContour(const CPoint2d& start)
{
    glVertex3d(start.x, start.y, 0.0);
    glEnd();
}

bool CZpFontOutlineDrawerTesselate::Begin(int /*segmentCount*/)
{
    // A second Begin keeps the running polygon and returns true without restarting it.
    if (m_tessellator)
        return true;
    m_tessellator = gluNewTess();
    if (!m_tessellator)
        return false;
    // A fixed +z normal makes the winding rule read contours as seen from above the z = 0 plane,
    // instead of GLU deriving the normal from the data.
    gluTessNormal(m_tessellator, 0.0, 0.0, 1.0);
    gluTessCallback(m_tessellator, GLU_TESS_BEGIN_DATA, AsGluCallback(&TessBegin));
    gluTessCallback(m_tessellator, GLU_TESS_VERTEX_DATA, AsGluCallback(&TessVertex));
    gluTessCallback(m_tessellator, GLU_TESS_END_DATA, AsGluCallback(&TessEnd));
    gluTessCallback(m_tessellator, GLU_TESS_EDGE_FLAG_DATA, AsGluCallback(&TessEdgeFlag));
    gluTessCallback(m_tessellator, GLU_TESS_COMBINE_DATA, AsGluCallback(&TessCombine));
    gluTessCallback(m_tessellator, GLU_TESS_ERROR_DATA, AsGluCallback(&TessError));
    gluTessProperty(m_tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NEGATIVE);
    // Passing the drawer itself as polygon data is how TessCombine reaches Combine.
    gluTessBeginPolygon(m_tessellator, this);
    return true;
}

CZpFontOutlineDrawerTesselate::~CZpFontOutlineDrawerTesselate()
{
    if (!m_tessellator)
        return;
    // The members are destroyed only after this body, so the stored points are still alive while
    // GLU tessellates and fires its callbacks here.
    gluTessEndPolygon(m_tessellator);
    gluDeleteTess(m_tessellator);
}

void CZpFontOutlineDrawerTesselate::BeginContour(const CPoint2d& start)
{
    if (!m_tessellator)
        return;
    gluTessBeginContour(m_tessellator);
    AddPoint(start);
}

void CZpFontOutlineDrawerTesselate::AddPoint(const CPoint2d& point)
{
    if (!m_tessellator)
        return;
    // A list node never moves, so the address handed to GLU survives later additions, which a
    // vector's reallocation would not.
    CPoint3d& stored = m_vertices.emplace_back(point.x, point.y, 0.0);
    gluTessVertex(m_tessellator, &stored.x, &stored.x);
}

void CZpFontOutlineDrawerTesselate::EndContour(const CPoint2d&)
{
    if (m_tessellator)
        gluTessEndContour(m_tessellator);
}

double* CZpFontOutlineDrawerTesselate::Combine(const double coordinates[3])
{
    return &m_combined.emplace_back(coordinates[0], coordinates[1], coordinates[2]).x;
}

// ---------------------------------------------------------------------------------------------
// Caches.

CGLFontOutlineCacheBase::CGLFontOutlineCacheBase() : m_outline(CZpFontOutline::Create()) {}

CGLFontOutlineCacheBase::~CGLFontOutlineCacheBase()
{
    // This deletes the display list, so a GL context must be current when the cache is destroyed.
    DropOutline();
}

void CGLFontOutlineCacheBase::Draw()
{
    // List id 0 means nothing is recorded, because glGenLists never hands out 0.
    if (m_displayList != 0) {
        glCallList(m_displayList);
        return;
    }
    m_displayList = glGenLists(1);
    // glGenLists returns 0 when it cannot allocate. The outline is then drawn directly on every
    // call, uncached.
    if (m_displayList == 0) {
        DrawOutline();
        return;
    }
    // GL_COMPILE_AND_EXECUTE also draws while recording, so the first frame is not blank.
    glNewList(m_displayList, GL_COMPILE_AND_EXECUTE);
    DrawOutline();
    glEndList();
}

namespace {

int RoundedExtent(const orbisk::geometry::CInterval1d& interval)
{
    // An empty, inverted or NaN interval gives 0. For example, min 2.3 and max 10.0 give 7.7 + 0.5
    // = 8.2, truncated to 8.
    if (!(interval.min < interval.max))
        return 0;
    return static_cast<int>(interval.max - interval.min + 0.5);
}

}  // namespace

int CGLFontOutlineCacheBase::GetWidth()
{
    return RoundedExtent(m_bounds.x);
}

int CGLFontOutlineCacheBase::GetHeight()
{
    return RoundedExtent(m_bounds.y);
}

void CGLFontOutlineCacheBase::Build(const CString& text, int alignment, const CString& face, bool bold,
                                    bool italic, int size)
{
    m_outline->Build(text, alignment, face, bold, italic, size);
    // The bounds are kept so that the size queries need no call into the outline.
    m_bounds = m_outline->GetBounds();
}

void CGLFontOutlineCacheBase::Clear()
{
    DropOutline();
    IGLTextCache::Clear();
}

void CGLFontOutlineCacheBase::DropOutline()
{
    m_outline->Clear();
    m_bounds = orbisk::geometry::CBoundingBox2d();
    if (m_displayList != 0) {
        glDeleteLists(m_displayList, 1);
        m_displayList = 0;
    }
}

void CGLFontOutlineCache::DrawOutline()
{
    CZpFontOutlineDrawerGLLines drawer;
    Outline().Draw(drawer, kOutlineTolerance);
}

void CGLFontFilledOutlineCache::DrawOutline()
{
    // The triangles are drawn when the drawer goes, at the end of this scope.
    CZpFontOutlineDrawerTesselate drawer;
    if (drawer.Begin(Outline().GetSegmentCount()))
        Outline().Draw(drawer, kOutlineTolerance);
}
