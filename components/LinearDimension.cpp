/*
 * Implements a linear dimension: two reference points measured along a direction chosen in a
 * plane, given by a stored normal and x axis, with the dimension line offset sideways and the text
 * placed by a position code and an x offset. GetFrame builds a frame at the first point, and
 * GetDimensionPoints expresses all geometry in it, so drawing, picking, bounds, measurement text
 * and screen size all start from those six points. Reading follows a versioned record. The
 * reference points hold back references on their anchors, which OnChange adds and OnErase drops;
 * SetPoints brackets replacing the points with that pair.
 */
#include "components/LinearDimension.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "components/ArrowHeads.h"
#include "components/DimensionStyle.h"
#include "components/ZpFont.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/EntitySet.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/UnitVector3d.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "support/ArchiveOperators.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"

IMPLEMENT_SERIAL(CDimensionLinear, CDimension, VERSIONABLE_SCHEMA | 6)

using orbisk::geometry::CUnitVector3d;

namespace {

using orbisk::geometry::kGeomTolerance;
constexpr double kQuarterTurn = 1.570796326794897;

// True when the vector is valid and its squared length lies within 1e-6 of one. CheckOwnValidity
// requires this of both the normal and the x axis.
bool IsUnitVector(const orbisk::geometry::CVector3d& v)
{
    return v.IsValid() && std::abs(v.LengthSquared() - 1.0) < 1e-6;
}

// The frame turned about its own z axis.
orbisk::geometry::CTransform3d TurnedAboutZ(const orbisk::geometry::CTransform3d& frame, double angle)
{
    return frame * orbisk::geometry::CTransform3d({0, 0, 0}, CUnitVector3d::ZAxis(), angle);
}

}  // namespace

CDimensionLinear::CDimensionLinear(const CDimensionLinear& other)
    : CDimension(other),
      m_point1(other.m_point1),
      m_point2(other.m_point2),
      m_normal(other.m_normal),
      m_xAxis(other.m_xAxis),
      m_type(other.m_type),
      m_yOffset(other.m_yOffset),
      m_xOffset(other.m_xOffset),
      m_textPosition(other.m_textPosition)
{}

void CDimensionLinear::Serialize(CArchive& ar)
{
    const int32_t version = GetClassVersion(RUNTIME_CLASS(CDimensionLinear));
    CZpFont* const fontBefore = PeekOwnFont();
    // The first callback does the work, and the second puts back the font pointer captured before
    // anything was read. Storing always writes the base part, so only loading consults the
    // version.
    SerializeGuarded(
        ar,
        [&] {
            // The oldest records have no dimension, drawing element or entity part.
            if (!ar.IsLoading() || version >= 2)
                CDimension::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar, version);
            else
                WriteRecord(ar);
        },
        [&] { RestoreFont(fontBefore); });
    // After loading, the newly read points add their back references.
    if (ar.IsLoading())
        OnChange();
}

// Every field is read into a local and stored into the members only at the end, so the members
// change only once the whole record has been read.
void CDimensionLinear::ReadRecord(CArchive& ar, int32_t version)
{
    CReferencePoint first;
    CReferencePoint second;
    // Version 0 stored plain vertex references, which are wrapped here as reference points.
    if (version >= 1) {
        first.Read(ar);
        second.Read(ar);
    } else {
        first = CReferencePoint(ReadUnownedReference<CVertex>(ar));
        second = CReferencePoint(ReadUnownedReference<CVertex>(ar));
    }
    CVector3d normal;
    ar >> normal;
    CVector3d xAxis;
    if (version >= 4) {
        ar >> xAxis;
    } else {
        double angle = 0.0;
        ar >> angle;
        // The x axis of the normal's standard frame, turned about the normal.
        const orbisk::geometry::CTransform3d frame({0, 0, 0}, CUnitVector3d(normal));
        // For example, angle 0 gives the frame's x axis and a quarter turn gives its y axis; the
        // result stays unit length because cos² + sin² = 1.
        xAxis = std::cos(angle) * CVector3d(frame.GetXAxis()) + std::sin(angle) * CVector3d(frame.GetYAxis());
    }
    int32_t type = 0;
    double yOffset = 0.0;
    double xOffset = 0.0;
    ar >> type >> yOffset;
    // The x offset first appears in version 3; earlier records keep 0.
    if (version >= 3)
        ar >> xOffset;
    // Older programs stored a position there that the text placement no longer means.
    if (version <= 4)
        xOffset = 0.0;
    // Before version 6, the text position comes from the style when there is one; otherwise the
    // current value stays.
    int32_t textPosition = m_textPosition;
    if (version >= 6) {
        ar >> textPosition;
    } else if (const CDimensionStyle* style = GetStyle()) {
        textPosition = style->GetTextPosition();
    }
    m_point1 = first;
    m_point2 = second;
    m_normal = normal;
    m_xAxis = xAxis;
    m_type = type;
    m_yOffset = yOffset;
    m_xOffset = xOffset;
    m_textPosition = textPosition;
}

void CDimensionLinear::WriteRecord(CArchive& ar)
{
    m_point1.Write(ar);
    m_point2.Write(ar);
    ar << m_normal << m_xAxis << m_type << m_yOffset << m_xOffset;
    // Save formats below 6000 omit the text position.
    if (GetSaveFormat() >= 6000)
        ar << m_textPosition;
}

CDimensionLinear::CPoint3d CDimensionLinear::PositionOf(const CReferencePoint& point) const
{
    return const_cast<CReferencePoint&>(point).GetPosition();
}

CDimensionLinear::CTransform3d CDimensionLinear::GetBaseFrame() const
{
    // Origin at the first point, z along the normal and y as normal × x axis. This is right-handed
    // when both axes are unit length and perpendicular.
    return CTransform3d(m_xAxis, m_normal.Cross(m_xAxis), m_normal, PositionOf(m_point1));
}

CDimensionLinear::CTransform3d CDimensionLinear::GetFrame() const
{
    const CTransform3d base = GetBaseFrame();
    // Along-x measures along the base x axis, and across turns a quarter turn so the measurement
    // follows the base y axis. An unknown type gives the identity frame; CheckOwnValidity resets
    // such a type to along-x when fixing.
    switch (m_type) {
        case kAlongXAxis: return base;
        case kAcrossXAxis: return TurnedAboutZ(base, kQuarterTurn);
        case kAligned: {
            // Turning by the second point's polar angle in the base frame puts that point on the
            // new x axis. For example, a second point at (3, 4) turns by atan2(4, 3) ≈ 0.927 and
            // lands at (5, 0), keeping its z.
            const CPoint3d second = base.Inverse().MultiplyPoint(PositionOf(m_point2));
            return TurnedAboutZ(base, std::atan2(second.y, second.x));
        }
        default: return {};
    }
}

// All points are in the returned frame. Points 0 and 1 are the measured points dropped onto its
// plane z = 0, points 2 and 3 are the dimension line's ends at height m_yOffset, and points 4 and
// 5 are the measured points themselves. For the known types the first point is the origin, so with
// the second at (5, 2, 1) along-x and offset 3, the points are (0,0,0), (5,2,0), (0,3,0), (5,3,0),
// (0,0,0) and (5,2,1).
void CDimensionLinear::GetDimensionPoints(CPoint3d (&points)[6], CTransform3d& frame) const
{
    frame = GetFrame();
    const CTransform3d inverse = frame.Inverse();
    const CPoint3d first = inverse.MultiplyPoint(PositionOf(m_point1));
    const CPoint3d second = inverse.MultiplyPoint(PositionOf(m_point2));
    points[0] = CPoint3d(first.x, first.y, 0.0);
    points[1] = CPoint3d(second.x, second.y, 0.0);
    points[2] = CPoint3d(points[0].x, points[0].y + m_yOffset, 0.0);
    points[3] = CPoint3d(points[1].x, m_yOffset, 0.0);
    points[4] = first;
    points[5] = second;
}

// A zero x offset puts the anchor at the line's midpoint. Otherwise only the sign counts: the
// anchor sits one text height past the start (negative) or past the end (positive), along the
// line. For example, start (0,0,0), end (10,0,0) and text height 2 give (5,0,0), (−2,0,0) or
// (12,0,0).
CDimensionLinear::CPoint3d CDimensionLinear::GetTextAnchor(const CPoint3d& start, const CPoint3d& end,
                                                           IModelView* view) const
{
    if (m_xOffset == 0.0)
        return CPoint3d(0.5, start, 0.5, end);
    const CVector3d u = Unit(end - start);
    if (m_xOffset < 0.0)
        return CPoint3d(start, -GetTextHeight(view, start), u);
    return CPoint3d(end, GetTextHeight(view, end), u);
}

// An offset within tolerance means the line lies on the measured points: both directions are zero
// and the result counts as the same side. Otherwise each direction runs along y from its measured
// point toward the line. For example, p0.y = 0, p1.y = 5 and offset 2 give +y and −y, and so
// false.
bool CDimensionLinear::GetExtensionDirections(double yOffset, const CPoint3d& p0, const CPoint3d& p1,
                                              CVector3d& d1, CVector3d& d2)
{
    if (std::abs(yOffset) < kGeomTolerance) {
        d1 = d2 = CVector3d();
        return true;
    }
    d1 = CVector3d(0.0, yOffset < p0.y ? -1.0 : 1.0, 0.0);
    d2 = CVector3d(0.0, yOffset < p1.y ? -1.0 : 1.0, 0.0);
    return d1.x == d2.x && d1.y == d2.y && d1.z == d2.z;
}

// Sets the text point and alignment code from the text position and x offset. It returns true when
// the dimension line must be broken around the text, which happens for unaligned text and for
// on-line placement without an x offset.
bool CDimensionLinear::PlaceText(IModelView* view, const CPoint3d& anchor, const CPoint3d& start,
                                 const CPoint3d& end, bool sameSide, CPoint3d& textPoint,
                                 int& alignment) const
{
    textPoint = anchor;
    if (!IsTextAligned()) {
        alignment = 4;
        return true;
    }
    // The gap clears half the styled line width plus two pixels, converted to model size at the
    // anchor; without a view it is zero.
    const double gap =
        view ? view->PixelsToModel(static_cast<int>(GetStyleLineWidth() * 0.5 + 2.0), anchor) : 0.0;
    CVector3d up(0.0, 1.0, 0.0);
    CPoint3d a, ax, ay;
    // For readable text, the anchor and unit steps along x and y are projected to decide whether
    // the frame's y axis looks up on screen.
    if (GetKeepTextReadable() && view && view->ModelToScreen(anchor, a) &&
        view->ModelToScreen(CPoint3d(anchor, 1.0, CVector3d(1, 0, 0)), ax) &&
        view->ModelToScreen(CPoint3d(anchor, 1.0, up), ay)) {
        // Window coordinates run downwards: the text's visual up decides which way is up.
        const CVector3d xDir = Unit(CVector3d(ax.x - a.x, ax.y - a.y, 0.0));
        const CVector3d yDir = Unit(CVector3d(ay.x - a.x, ay.y - a.y, 0.0));
        if (xDir.Cross(yDir).z > 0.0)
            up.Reverse();
        // A second reversal happens when the projected x axis points left or, when nearly
        // vertical, downward in window coordinates; the two reversals can cancel.
        if (std::abs(xDir.x) < 0.1 ? xDir.y > 0.0 : xDir.x < 0.0)
            up.Reverse();
    }
    bool onLine = false;
    // Positive when the dimension line is offset toward the visual up.
    const double c = m_yOffset * up.y;
    bool above = true;
    switch (m_textPosition) {
        case 0: break;
        case 1:
            alignment = 4;
            onLine = true;
            break;
        case 2: above = false; break;
        // When both extension lines run the same way and the line is offset toward the visual
        // down, position 3 puts the text below and 4 puts it above; in every other case 3 is above
        // and 4 below.
        case 3: above = !(sameSide && c < 0.0); break;
        case 4: above = sameSide && c < 0.0; break;
        default: break;
    }
    if (m_textPosition == 0 || (m_textPosition >= 2 && m_textPosition <= 4)) {
        alignment = above ? 1 : 7;
        // Above uses alignment 1 and below uses 7, each shifted by the gap along the visual up.
        textPoint = CPoint3d(anchor, above ? gap : -gap, up);
    }
    // With an x offset, the text sits at the anchor beside the line and the line is never broken.
    if (std::abs(m_xOffset) < kGeomTolerance)
        return onLine;
    textPoint = anchor;
    CPoint3d near, far;
    // The alignment follows the screen direction from the line end toward the anchor: 3 for
    // rightward, 5 for leftward, and the y sign decides for a near-vertical direction. Without a
    // view, the offset's sign picks it.
    if (!view || !view->ModelToScreen(m_xOffset < 0.0 ? start : end, near) ||
        !view->ModelToScreen(anchor, far)) {
        alignment = m_xOffset < 0.0 ? 5 : 3;
        return false;
    }
    const CVector3d v = Unit(CVector3d(far.x - near.x, far.y - near.y, 0.0));
    if (v.x > 0.1)
        alignment = 3;
    else if (v.x < -0.1)
        alignment = 5;
    else
        alignment = v.y < 0.0 ? 3 : 5;
    return false;
}

// Drawing and picking place the text inside the pushed frame. Here the line ends are mapped
// through the frame first, so the anchor comes back in the coordinates the dimension lives in.
void CDimensionLinear::GetTextPosition(IModelView* view, CPoint3d& anchor, int& alignment, int& justification)
{
    CPoint3d points[6];
    CTransform3d frame;
    GetDimensionPoints(points, frame);
    const CPoint3d start = frame.MultiplyPoint(points[2]);
    const CPoint3d end = frame.MultiplyPoint(points[3]);
    CVector3d d1, d2;
    const bool sameSide = GetExtensionDirections(m_yOffset, points[0], points[1], d1, d2);
    justification = 1;
    alignment = 4;
    PlaceText(view, GetTextAnchor(start, end, view), start, end, sameSide, anchor, alignment);
}

CDimensionLinear::CPlane3d CDimensionLinear::GetPlane() const
{
    return CPlane3d(PositionOf(m_point1), CUnitVector3d(m_normal));
}

CDimensionLinear::CPoint3d CDimensionLinear::GetLocation() const
{
    return CPoint3d(0.5, PositionOf(m_point1), 0.5, PositionOf(m_point2));
}

bool CDimensionLinear::IsAssociated() const
{
    return !m_point1.IsFree() && !m_point2.IsFree();
}

CString CDimensionLinear::GetMeasurementText(IModelView* view)
{
    CPoint3d points[6];
    CTransform3d frame;
    GetDimensionPoints(points, frame);
    // The enclosing instances' scale counts: the frame first, then the view's transformation.
    const CTransform3d toView = view ? view->GetTransform() * frame : frame;
    return FormatLength(toView.MultiplyPoint(points[2]).DistanceTo(toView.MultiplyPoint(points[3])));
}

// Length of the dimension line in whole pixels: its model length divided by the model size of one
// pixel at the text anchor. For example, 50 units at 0.5 units per pixel give 100. A pixel size
// that is not positive, including NaN, gives 0.
int CDimensionLinear::GetScreenSize(IModelView* view)
{
    if (!view)
        return 0;
    CPoint3d points[6];
    CTransform3d frame;
    GetDimensionPoints(points, frame);
    const CPoint3d anchor =
        GetTextAnchor(frame.MultiplyPoint(points[2]), frame.MultiplyPoint(points[3]), view);
    const double pixel = view->PixelsToModel(1, anchor);
    if (!(pixel > 0.0))
        return 0;
    const double size = points[2].DistanceTo(points[3]) / pixel;
    return size > 0.0 ? static_cast<int>(size) : 0;
}

namespace {

// How far past their ends the view draws edges, in pixels: extension lines start that far (and
// half a gap more) from the measured points, so that they never touch the edges they measure.
int EdgeOvershoot(IModelView* view)
{
    const CRenderingOptions* options = RenderingOptionsOf(view);
    if (!options)
        return 0;
    // Takes the largest of the jitter's 10 pixels, the profile width and the extension length,
    // each counted only when enabled.
    int pixels = options->GetJitter() ? 10 : 0;
    if (options->GetProfiles())
        pixels = std::max(pixels, static_cast<int>(options->GetProfileWidth()));
    if (options->GetExtension())
        pixels = std::max(pixels, static_cast<int>(options->GetExtensionLength()));
    return pixels;
}

}  // namespace

void CDimensionLinear::DrawGeometry(IModelView* view, bool draw)
{
    // The measurement is taken in the coordinates the dimension lives in, before entering its
    // frame.
    bool replaced = false;
    const CString text = GetDisplayText(view, replaced);
    CPoint3d p[6];
    CTransform3d frame;
    GetDimensionPoints(p, frame);
    // Everything below is drawn in the frame, so the six points are used as they are; the early
    // return must pop the frame too.
    view->PushTransform(frame, true);
    // A dimension is drawn whole or not at all.
    CSectionPlaneStack* sections = view->GetSectionPlaneStack();
    const bool cut = sections && !sections->IsEmpty();
    // Sections are tested on the projected measured points. Otherwise all planes are turned off
    // until the end, so no part is clipped.
    if (cut && (!sections->IsPointVisible(p[0]) || !sections->IsPointVisible(p[1]))) {
        view->PopTransform(true);
        return;
    }
    if (cut)
        sections->DisablePlanes(kAllPlanes);

    const CPoint3d start = p[2];
    const CPoint3d end = p[3];
    const CPoint3d anchor = GetTextAnchor(start, end, view);
    // The gap, a quarter of the text height, is how far extension lines run past the dimension
    // line. Each one starts the edge overshoot plus half that gap away from its measured point.
    const double gap = 0.25 * GetTextHeight(view, anchor);
    const double half = gap / 2.0;
    const int overshoot = EdgeOvershoot(view);
    CVector3d d1, d2;
    const bool sameSide = GetExtensionDirections(m_yOffset, p[0], p[1], d1, d2);
    const double g1 = view->PixelsToModel(overshoot, p[0]) + half;
    const double g2 = view->PixelsToModel(overshoot, p[1]) + half;
    // With zero offset the directions are zero, so both lines start at the projected points.
    CPoint3d from1 = p[0] + d1 * g1;
    CPoint3d from2 = p[1] + d2 * g2;

    // Measured points off the dimension's plane get a connector down to it, unless the view
    // looks straight along the plane's normal, where the connector would be a dot.
    view->BeginPrimitive(GL_LINES);
    // Heights of the measured points above the frame's plane.
    const double z[2] = {p[4].z, p[5].z};
    if (std::abs(z[0]) >= kGeomTolerance || std::abs(z[1]) >= kGeomTolerance) {
        const CViewDefinition* definition = view->GetViewDefinition();
        const bool perspective = definition && definition->GetCamera().IsPerspective();
        // The camera direction is brought into the frame's coordinates; without a view definition
        // the view is taken to look along z.
        CVector3d direction = definition ? view->GetInverseTransform().MultiplyVector(
                                               CVector3d(definition->GetCamera().GetDirection()))
                                         : CVector3d(0, 0, 1);
        direction.Normalize();
        const bool alongNormal =
            (std::abs(direction.x) < kGeomTolerance && std::abs(direction.y) < kGeomTolerance &&
             (std::abs(direction.z - 1.0) < kGeomTolerance || std::abs(direction.z + 1.0) < kGeomTolerance));
        for (int i = 0; i < 2; ++i) {
            if (std::abs(z[i]) < kGeomTolerance || (!perspective && alongNormal))
                continue;
            const double g = i == 0 ? g1 : g2;
            const CPoint3d measured = p[4 + i];
            // The connector starts g short of the measured point, toward the plane, and ends at
            // its projection, where the extension line then starts instead.
            DrawLine(view, CPoint3d(measured.x, measured.y, measured.z + (z[i] > 0.0 ? -g : g)), p[i]);
            (i == 0 ? from1 : from2) = p[i];
        }
    }
    DrawLine(view, from1, start + d1 * gap);
    DrawLine(view, from2, end + d2 * gap);
    view->EndPrimitive();

    const CPlane3d plane;
    // Each arrow gets the unit direction from its own end toward the other end.
    DrawArrow(view, plane, start, Unit(end - start));
    DrawArrow(view, plane, end, Unit(start - end));

    const CColor color = GetNonAssociatedColor(replaced);
    CPoint3d textPoint;
    int alignment = 4;
    const bool onLine = PlaceText(view, anchor, start, end, sameSide, textPoint, alignment);
    CZpFont* font = GetFont();
    view->BeginPrimitive(GL_LINES);
    // An x offset adds a leader from the start (negative) or the end (positive) to the text point.
    if (std::abs(m_xOffset) >= kGeomTolerance)
        DrawLine(view, m_xOffset < 0.0 ? start : end, textPoint);
    // The line is drawn whole for draw purpose 3 or when PlaceText asks for no break; otherwise
    // room is left around the text.
    if (view->GetDrawPurpose() == 3 || !onLine) {
        DrawLine(view, start, end);
        view->EndPrimitive();
    } else {
        view->EndPrimitive();
        DrawLineAroundText(view, start, end, anchor, font, text.GetString(), alignment, IsTextAligned());
        view->EndPrimitive();
    }
    // Without a font no text is drawn; the default color is passed as null.
    if (font)
        view->DrawText3D(font, textPoint, text.GetString(), alignment, 1,
                         color == CColor() ? nullptr : &color, !draw, draw, !IsTextAligned(), &plane,
                         GetKeepTextReadable(), GetTextCache());

    view->PopTransform(true);
    if (cut)
        sections->EnablePlanes(kAllPlanes);
}

// Returns 0 without a view or for a hidden entity, and 2 when sections hide either projected
// measured point. The points are mapped out of the frame before testing.
int CDimensionLinear::PickInside(IPickHelper* picker)
{
    IModelView* view = picker ? picker->GetView() : nullptr;
    if (!view || !picker->IsEntityVisible(this))
        return 0;
    CPoint3d p[6];
    CTransform3d frame;
    GetDimensionPoints(p, frame);
    for (CPoint3d& point : p)
        point = frame.MultiplyPoint(point);
    const CSectionPlaneStack* sections = picker->GetSectionPlaneStack();
    if (sections && !sections->IsEmpty() &&
        (!sections->IsPointVisible(p[0]) || !sections->IsPointVisible(p[1])))
        return 2;
    picker->SetDrawFlags(true);
    int result = 0;
    const int mode = picker->GetPickMode();
    if (mode == IPickHelper::kPointPick || mode == IPickHelper::kCrossingPick) {
        // Point and crossing picks test the three drawn segments: first extension line, dimension
        // line, then second extension line. A hit is read from bit 1 of each result, and the text
        // is tried on a miss.
        const bool onLines = (picker->PickSegment(p[0], p[2]) & 1) || (picker->PickSegment(p[2], p[3]) & 1) ||
                             (picker->PickSegment(p[3], p[1]) & 1);
        result = onLines ? 1 : PickText(picker);
    } else {
        // Other modes need all six points inside, and then the text as well.
        bool inside = true;
        for (const CPoint3d& point : p)
            inside = inside && picker->PickPoint(point) == 1;
        result = inside ? PickText(picker) : 0;
    }
    picker->SetDrawFlags(false);
    return result;
}

int CDimensionLinear::PickText(IPickHelper* picker)
{
    IModelView* view = picker->GetView();
    CZpFont* font = GetFont();
    if (!view || !font)
        return 0;
    bool replaced = false;
    const CString text = GetDisplayText(view, replaced);
    CPoint3d p[6];
    CTransform3d frame;
    GetDimensionPoints(p, frame);
    // The text is placed in the frame, as it is drawn; the font pops the frame.
    picker->PushTransform(frame, true);
    CVector3d d1, d2;
    const bool sameSide = GetExtensionDirections(m_yOffset, p[0], p[1], d1, d2);
    const CPoint3d anchor = GetTextAnchor(p[2], p[3], view);
    CPoint3d textPoint;
    int alignment = 4;
    PlaceText(view, anchor, p[2], p[3], sameSide, textPoint, alignment);
    return font->PickText(picker, this, textPoint, text, alignment, 1, !IsTextAligned(),
                          GetKeepTextReadable(), true);
}

// Only the y offset is carried through the transformation; the x offset never changes. The frame
// is taken before and after the points and axes move.
void CDimensionLinear::TransformWithMode(const CTransform3d& transform, int kind, int mode)
{
    if (transform.IsIdentity())
        return;
    MarkChanged();
    const CTransform3d before = GetFrame();
    m_point1.Transform(transform);
    m_point2.Transform(transform);
    // Axes are renormalized because the transformation may scale, and CheckOwnValidity expects
    // unit vectors.
    m_normal = Unit(transform.MultiplyVector(m_normal));
    m_xAxis = Unit(transform.MultiplyVector(m_xAxis));
    // The offset moves with the dimension: from the old frame through the transformation into
    // the new one (a frame that moved with its anchors leaves a rigid motion's offset as it was).
    const CTransform3d after = GetFrame().Inverse();
    double y = m_yOffset;
    // Move-all, except with kind 2, carries the offset point, translation included. The second
    // case carries only the offset vector. Any other combination keeps the stored value.
    if (mode == kTransformMoveAll && kind != 2)
        y = after.MultiplyPoint(transform.MultiplyPoint(before.MultiplyPoint({m_xOffset, m_yOffset, 0.0}))).y;
    else if ((mode == 3 && kind == 3) || (kind == 4 && mode != kTransformMoveAll))
        y = after.MultiplyVector(transform.MultiplyVector(before.MultiplyVector({0.0, m_yOffset, 0.0}))).y;
    if (y != m_yOffset) {
        MarkChanged();
        m_yOffset = y;
    }
}

void CDimensionLinear::ApplyStyle(CDimensionStyle* style)
{
    CDimension::ApplyStyle(style);
    // The text position follows the style; SetTextPlacement marks the entity changed only when the
    // position differs.
    if (style)
        SetTextPlacement(style->GetTextPosition());
}

void CDimensionLinear::OnChange()
{
    // Adds back references from both points' anchors; OnErase is the counterpart.
    m_point1.AddBackReferences(this);
    m_point2.AddBackReferences(this);
}

void CDimensionLinear::ForgetSharedParts()
{
    CDimension::ForgetSharedParts();
    m_point1.Clear();
    m_point2.Clear();
}

void CDimensionLinear::OnErase()
{
    m_point1.RemoveBackReferences(this);
    m_point2.RemoveBackReferences(this);
}

bool CDimensionLinear::RefersTo(const CEntity* entity) const
{
    return m_point1.RefersTo(entity) || m_point2.RefersTo(entity);
}

void CDimensionLinear::AddReferencedEntities(CEntitySet& set, bool includeFirst) const
{
    m_point1.CollectAnchors(set, includeFirst);
    m_point2.CollectAnchors(set, includeFirst);
}

void CDimensionLinear::ReplaceReference(CEntity* oldEntity, CEntity* newEntity)
{
    m_point1.ReplaceEntity(this, oldEntity, newEntity);
    m_point2.ReplaceEntity(this, oldEntity, newEntity);
}

void CDimensionLinear::PrepareCopy(const CEntitySet& set, bool markOnly)
{
    // A point anchored outside the copied set is either marked to detach when written or detached
    // now.
    for (CReferencePoint* point : {&m_point1, &m_point2}) {
        if (point->IsAnchoredWithin(set))
            continue;
        if (markOnly)
            point->SetDetachOnWrite(true);
        else
            point->Detach(this);
    }
}

void CDimensionLinear::OnEntitiesGrouped(const CEntitySet& set, CDrawingElement* instance)
{
    m_point1.OnEntitiesGrouped(this, set, instance);
    m_point2.OnEntitiesGrouped(this, set, instance);
}

void CDimensionLinear::OnInstanceExploded(CDrawingElement* instance, const CMapPtrToPtr* map)
{
    m_point1.OnInstanceExploded(this, instance, map);
    m_point2.OnInstanceExploded(this, instance, map);
}

void CDimensionLinear::OnReferencedEntityEvent(int kind, CEntity* entity, void* data)
{
    m_point1.HandleEntityEvent(this, kind, entity, data);
    m_point2.HandleEntityEvent(this, kind, entity, data);
}

bool CDimensionLinear::CollectWithDependents(CEntitySet& set)
{
    // Collected only when not yet in the set and when both points are anchored within it.
    if (set.Contains(this) || !m_point1.IsAnchoredWithin(set) || !m_point2.IsAnchoredWithin(set))
        return false;
    return CEntity::CollectWithDependents(set);
}

void CDimensionLinear::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    CPoint3d points[6];
    CTransform3d frame;
    GetDimensionPoints(points, frame);
    // All six points count, so the unprojected measured points and their connectors stay inside
    // the box.
    const CTransform3d toBox = transform * frame;
    for (const CPoint3d& point : points)
        box.Add(toBox.MultiplyPoint(point));
}

CEntity* CDimensionLinear::CreateCopy() const
{
    return new CDimensionLinear(*this);
}

void CDimensionLinear::SwapContents(CEntity& other)
{
    CDimension::SwapContents(other);
    auto& dimension = static_cast<CDimensionLinear&>(other);
    // Back references of both dimensions are dropped before the swap; afterwards this dimension's
    // new points add theirs.
    OnErase();
    dimension.OnErase();
    std::swap(m_point1, dimension.m_point1);
    std::swap(m_point2, dimension.m_point2);
    std::swap(m_normal, dimension.m_normal);
    std::swap(m_xAxis, dimension.m_xAxis);
    std::swap(m_type, dimension.m_type);
    std::swap(m_yOffset, dimension.m_yOffset);
    std::swap(m_xOffset, dimension.m_xOffset);
    std::swap(m_textPosition, dimension.m_textPosition);
    OnChange();
}

void CDimensionLinear::SetPoints(const CReferencePoint& first, const CReferencePoint& second)
{
    MarkChanged();
    // Back references move from the old points to the new ones.
    OnErase();
    m_point1 = first;
    m_point2 = second;
    OnChange();
}

void CDimensionLinear::SetAxes(const CVector3d& normal, const CVector3d& xAxis)
{
    // Vectors within tolerance count as unchanged and do not mark the entity. The stored vectors
    // must be unit length to pass CheckOwnValidity.
    if (normal.IsEqual(m_normal, kGeomTolerance) && xAxis.IsEqual(m_xAxis, kGeomTolerance))
        return;
    MarkChanged();
    m_normal = normal;
    m_xAxis = xAxis;
}

void CDimensionLinear::SetDimensionType(int32_t type)
{
    if (type == m_type)
        return;
    MarkChanged();
    m_type = type;
}

void CDimensionLinear::SetOffsets(double xOffset, double yOffset)
{
    // Exact comparison: any difference marks the entity changed.
    if (xOffset == m_xOffset && yOffset == m_yOffset)
        return;
    MarkChanged();
    m_xOffset = xOffset;
    m_yOffset = yOffset;
}

void CDimensionLinear::SetTextPlacement(int32_t position)
{
    if (position == m_textPosition)
        return;
    MarkChanged();
    m_textPosition = position;
}

int CDimensionLinear::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CDimensionLinear), map, [&] { return CDimension::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CDimensionLinear::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    // Nothing is checked when ids are ignored. Otherwise the result is 0 when valid, 1 for an
    // unfixed type, and 2 at the first hard error.
    if (level == kValidityCheckIgnoringIds)
        return 0;
    const CString name = DescribeEntity(this);
    if (map) {
        const bool repair = level == kValidityFix;
        // References are checked only when a map is given, and repaired when fixing.
        if (!m_point1.Verify(this, repair)) {
            AppendValidityMessage("Point reference 1 for %s is not valid\n", name.GetString());
            return 2;
        }
        if (!m_point2.Verify(this, repair)) {
            AppendValidityMessage("Point reference 2 for %s is not valid\n", name.GetString());
            return 2;
        }
    }
    if (!IsUnitVector(m_normal)) {
        AppendValidityMessage("The normal vector for %s is not valid\n", name.GetString());
        return 2;
    }
    if (!IsUnitVector(m_xAxis)) {
        AppendValidityMessage("The X axis for %s is not valid \n", name.GetString());
        return 2;
    }
    int result = 0;
    // A type outside kAligned to kAcrossXAxis is reset to along-x when ShouldFix allows; otherwise
    // it is reported with 1 and the remaining checks still run.
    if (m_type < kAligned || m_type > kAcrossXAxis) {
        AppendValidityMessage("The dimension type for %s is not valid", name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            m_type = kAlongXAxis;
        } else {
            result = 1;
        }
    }
    if (!std::isfinite(m_yOffset)) {
        AppendValidityMessage("The Y position for %s is not valid\n", name.GetString());
        return 2;
    }
    if (!std::isfinite(m_xOffset)) {
        AppendValidityMessage("The X position for %s is not valid\n", name.GetString());
        return 2;
    }
    return result;
}
