/*
 * Draws a component's axes at a frame. The pixel size becomes a model length at the frame's
 * origin, the frame is pushed onto the view, and each axis is drawn either as a line or as a quad
 * turned towards the viewer. Glued components get a cross and a glue plane. Depth, blending and
 * depth-write changes sit inside CGLStateScope objects that last to the end of the function making
 * them.
 */
#include "database/ComponentAxes.h"

#include <GL/gl.h>

#include "database/IModelView.h"
#include "geometry/UnitVector3d.h"
#include "platform/wgl/GLStateScope.h"
#include "support/Color.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

constexpr double kAxisWidth = 3.0;
constexpr double kAxisShade = 0.7;
constexpr float kGluePlaneOffset = -2.5f;

// The direction towards the viewer in the view's current (local) coordinates.
CVector3d TowardsEye(IModelView& view, bool perspective)
{
    // Without perspective, every point sees the viewer along the reverse view direction. With
    // perspective, the eye point, taken in the pushed frame's coordinates, gives the direction
    // from that frame's origin.
    if (!perspective)
        return -view.GetViewDirection();
    CVector3d towards = view.GetEyePoint() - CPoint3d();
    const double length = towards.Length();
    return length > 0.0 ? towards / length : towards;
}

}  // namespace

void CComponentAxes::ResetDefaults()
{
    m_size = 0;
    m_cross = false;
    m_depthTest = true;
    m_ribbons = false;
    m_ribbonRatio = kDefaultRibbonRatio;
    m_gluePlaneShown = false;
}

void CComponentAxes::Draw(IModelView& view, const CTransform3d& frame, bool perspective) const
{
    // Sizes of 0 or below draw nothing.
    if (m_size < 1 || view.GetDrawingMode() == DrawingMode::kItemBuffer)
        return;
    view.EndPrimitive();
    const CGLStateScope depth(GL_DEPTH_BUFFER_BIT);
    view.SetDepthFunc(GL_LEQUAL);
    // Lines are unlit; whoever draws lit geometry next switches lighting on for itself.
    view.SetLighting(false);

    // Measured before the frame is pushed, while the frame's origin is still in the view's current
    // coordinates.
    const double length = view.PixelsToModel(m_size, frame.GetOrigin());
    view.SetLineWidth(kAxisWidth);
    view.PushTransform(frame, true);
    // TowardsEye runs after the push so that its direction is in the axes' own coordinates.
    DrawAxes(view, length, TowardsEye(view, perspective));
    if (m_cross && m_gluePlaneShown)
        DrawGluePlane(view);
    view.EndPrimitive();
    view.PopTransform(true);
    // The line width goes back to 1, not to whatever width was set before.
    view.SetLineWidth(1.0);
}

void CComponentAxes::DrawAxes(IModelView& view, double length, const CVector3d& towardsEye) const
{
    // Axes drawn over everything keep the depth test off to themselves.
    const CGLStateScope depthTest(GL_DEPTH_BUFFER_BIT);
    if (!m_depthTest)
        glDisable(GL_DEPTH_TEST);
    const CPoint3d origin;
    DrawAxis(view, origin, CPoint3d(length, 0, 0), kAxisShade, 0, 0, towardsEye);
    DrawAxis(view, origin, CPoint3d(0, length, 0), 0, kAxisShade, 0, towardsEye);
    if (!m_cross) {
        DrawAxis(view, origin, CPoint3d(0, 0, length), 0, 0, kAxisShade, towardsEye);
    } else {
        const double quarter = length / 4;
        // Two diagonals of the XY plane replace the Z axis. With length 40 they run from (10, 10)
        // to (-10, -10) and from (-10, 10) to (10, -10).
        DrawAxis(view, CPoint3d(quarter, quarter, 0), CPoint3d(-quarter, -quarter, 0), 0, 0, kAxisShade,
                 towardsEye);
        DrawAxis(view, CPoint3d(-quarter, quarter, 0), CPoint3d(quarter, -quarter, 0), 0, 0, kAxisShade,
                 towardsEye);
    }
    view.EndPrimitive();
}

void CComponentAxes::DrawAxis(IModelView& view, const CPoint3d& from, const CPoint3d& to, double red,
                              double green, double blue, const CVector3d& towardsEye) const
{
    const CColor color = CColor::FromUnitRGBA(red, green, blue, 1.0);
    if (!m_ribbons) {
        const double width = kAxisWidth;
        const unsigned short solid = 0;
        view.DrawStyledLine(from, to, color, width, solid);
        return;
    }
    const CVector3d along = to - from;
    CVector3d side = towardsEye.Cross(along);
    const double sideLength = side.Length();
    if (sideLength > 0.0)
        side = side * (along.Length() * m_ribbonRatio / sideLength);
    view.SetColor(color);
    view.BeginPrimitive(GL_QUADS);
    for (const CPoint3d& corner : {from - side, from + side, to + side, to - side})
        view.Vertex(corner.x, corner.y, corner.z);
    view.EndPrimitive();
}

void CComponentAxes::DrawGluePlane(IModelView& view) const
{
    CBoundingBox3d box = m_bounds;
    box.Add(CPoint3d());
    // The box always takes in the axes' origin, then grows by a tenth of its diagonal.
    box.Expand(box.GetDiagonal() / 10);
    view.EndPrimitive();
    const CGLStateScope translucent(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth writes are off so that the translucent rectangle does not hide what is drawn behind it
    // later.
    glDepthMask(GL_FALSE);
    view.PushPolygonOffset(true, kGluePlaneOffset, kGluePlaneOffset);
    view.SetColor(CColor::FromUnitRGBA(0.5, 0.5, 0.5, 0.3));
    view.BeginPrimitive(GL_QUADS);
    view.Vertex(box.x.min, box.y.min, 0.0);
    view.Vertex(box.x.max, box.y.min, 0.0);
    view.Vertex(box.x.max, box.y.max, 0.0);
    view.Vertex(box.x.min, box.y.max, 0.0);
    view.EndPrimitive();
    view.PopPolygonOffset();
}
