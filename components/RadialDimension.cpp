/*
 * Implements the radius and diameter dimension: its archive record, its cached arc, its back
 * reference on the arc edge, and the layout, drawing and picking of leader and text. GetArc
 * refreshes the cache from the edge whenever that edge still has an arc curve. Edge changes follow
 * one order: OnErase unregisters from the old edge, the pointer changes, and OnChange registers
 * with the new one. GetLeaderPoints yields the three points that drawing, picking, bounds and
 * transforms share, and PlaceText positions the text from them.
 */
#include "components/RadialDimension.h"

#include <GL/gl.h>

#include <cmath>

#include "components/ArrowHeads.h"
#include "components/DimensionStyle.h"
#include "components/ZpFont.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/BackReferenceIndex.h"
#include "database/EntitySet.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/UnitVector3d.h"
#include "settings/ViewDefinition.h"
#include "support/ArchiveOperators.h"
#include "support/StringTable.h"
#include "topology/ArcCurve.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/SectionPlaneStack.h"

// Versionable schema 2, so older archives still load; ReadRecord asks for the stored class version
// to choose the arc's format.
IMPLEMENT_SERIAL(CDimensionRadial, CDimension, VERSIONABLE_SCHEMA | 2)

using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

using orbisk::geometry::kGeomTolerance;
using orbisk::geometry::kPi;

bool Near(double a, double b)
{
    return std::abs(a - b) <= kGeomTolerance;
}

}  // namespace

CDimensionRadial::CDimensionRadial(const CDimensionRadial& other)
    : CDimension(other),
      m_edge(other.m_edge),
      m_leaderAngle(other.m_leaderAngle),
      m_leaderPosition(other.m_leaderPosition),
      m_diameter(other.m_diameter)
{}

void CDimensionRadial::Serialize(CArchive& ar)
{
    // The font held beforehand is captured so that the guard's second callback can put it back.
    CZpFont* const fontBefore = PeekOwnFont();
    SerializeGuarded(
        ar,
        [&] {
            CDimension::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        },
        [&] { RestoreFont(fontBefore); });
    // Reading sets m_edge without touching back references, so registration with the edge happens
    // only once the whole record is in.
    if (ar.IsLoading())
        OnChange();
}

void CDimensionRadial::ReadRecord(CArchive& ar)
{
    // Fields go into locals and are stored together at the end. With an edge present no arc
    // follows, and the cached arc stays as it was.
    CEdge* edge = ReadUnownedReference<CEdge>(ar);
    double angle = 0.0;
    double position = 0.0;
    uint8_t diameter = 0;
    ar >> angle >> position >> diameter;
    CArc3d arc = m_arc;
    if (!edge)
        orbisk::utils::SerializeArc3d(ar, arc, GetClassVersion(RUNTIME_CLASS(CDimensionRadial)) >= 2);
    m_edge = edge;
    m_leaderAngle = angle;
    m_leaderPosition = position;
    m_diameter = diameter != 0;
    m_arc = arc;
}

void CDimensionRadial::WriteRecord(CArchive& ar)
{
    // A pending detach-on-save writes a null edge, and so the arc, for this one save. The flag
    // then clears, while m_edge itself stays set.
    CEdge* edge = m_detachedOnSave ? nullptr : m_edge;
    m_detachedOnSave = false;
    ar << static_cast<const CObject*>(edge) << m_leaderAngle << m_leaderPosition
       << static_cast<uint8_t>(m_diameter);
    if (!edge) {
        // With the flag set and the edge still present, GetArc refreshes from the edge. The arc
        // written is therefore the edge's current circle, always in the schema-2 form.
        CArc3d arc = GetArc();
        orbisk::utils::SerializeArc3d(ar, arc, true);
    }
}

CDimensionRadial::CArc3d CDimensionRadial::GetArc() const
{
    if (const CArcCurve* curve = m_edge ? m_edge->GetArcCurve() : nullptr)
        m_arc = curve->GetArc();
    return m_arc;
}

CDimensionRadial::CPlane3d CDimensionRadial::GetPlane() const
{
    return GetArc().plane;
}

CDimensionRadial::CPoint3d CDimensionRadial::GetLocation() const
{
    return GetArc().center;
}

bool CDimensionRadial::IsAssociated() const
{
    return m_edge && m_edge->GetArcCurve();
}

void CDimensionRadial::Detach()
{
    if (!m_edge)
        return;
    // The cache is refreshed before the edge is forgotten, so the dimension keeps the edge's
    // latest circle. OnErase runs while m_edge still names the edge.
    GetArc();
    OnErase();
    MarkChanged();
    m_edge = nullptr;
    OnChange();
}

void CDimensionRadial::SetEdge(CEdge* edge)
{
    if (edge == m_edge)
        return;
    // Unregisters from the old edge first. GetArc then fills the cache from the new edge, and
    // OnChange registers with it.
    OnErase();
    MarkChanged();
    m_edge = edge;
    GetArc();
    OnChange();
}

void CDimensionRadial::OnChange()
{
    if (m_edge)
        m_edge->AddBackReference(this);
}

void CDimensionRadial::ForgetSharedParts()
{
    CDimension::ForgetSharedParts();
    m_edge = nullptr;
}

void CDimensionRadial::OnErase()
{
    if (m_edge)
        m_edge->RemoveBackReference(this);
}

void CDimensionRadial::OnReferencedEntityEvent(int kind, CEntity* entity, void* data)
{
    if (entity != m_edge)
        return;
    // Only events from the dimension's own edge matter. Erasure detaches it. For kind 5 the data
    // is taken as an entity, and the dimension detaches when that entity is not a circular arc
    // curve.
    if (kind == CEntity::kEventErased)
        Detach();
    else if (kind == 5 && !AsCircularArcCurve(static_cast<CEntity*>(data)))
        Detach();
}

bool CDimensionRadial::RefersTo(const CEntity* entity) const
{
    return entity && entity == m_edge;
}

void CDimensionRadial::AddReferencedEntities(CEntitySet& set, bool includeFirst) const
{
    if (includeFirst && m_edge)
        set.Insert(m_edge);
}

void CDimensionRadial::ReplaceReference(CEntity* oldEntity, CEntity* newEntity)
{
    // A new entity that is an edge is adopted as is; anything else detaches from the current edge.
    if (!oldEntity)
        return;
    // The caller brackets the call with OnErase and OnChange.
    if (auto* edge = As<CEdge>(newEntity))
        m_edge = edge;
    else if (m_edge)
        Detach();
}

void CDimensionRadial::PrepareCopy(const CEntitySet& set, bool markOnly)
{
    // An edge copied along keeps the link. Otherwise markOnly defers the detach to the next save
    // through m_detachedOnSave; without markOnly the detach happens now.
    if (m_edge && set.Contains(m_edge))
        return;
    if (markOnly)
        m_detachedOnSave = true;
    else
        Detach();
}

void CDimensionRadial::OnEntitiesGrouped(const CEntitySet& set, CDrawingElement*)
{
    if (m_edge && set.Contains(m_edge))
        Detach();
}

bool CDimensionRadial::CollectWithDependents(CEntitySet& set)
{
    // Refuses when already collected, or when its edge is not in the set, so an associated
    // dimension joins only together with its edge.
    if (set.Contains(this) || (m_edge && !set.Contains(m_edge)))
        return false;
    return CEntity::CollectWithDependents(set);
}

void CDimensionRadial::GetLeaderPoints(CPoint3d& outer, CPoint3d& onArc, CPoint3d& opposite) const
{
    const CArc3d arc = GetArc();
    const CPoint3d& centre = arc.center;
    const double r = arc.radius;
    const double a0 = arc.startAngle;
    const double a1 = arc.endAngle;
    const double alpha = m_leaderAngle;
    const double x = m_leaderPosition;
    // u points from the centre toward the arc at the leader angle. A non-negative position scales
    // the radius and a negative one adds to it: with r = 2, position 1.5 puts outer 3 away and
    // -0.5 puts it 2.5 away.
    const CVector3d u = Unit(arc.GetPointAt(alpha) - centre);
    outer = x >= 0.0 ? CPoint3d(centre, r * x, u) : CPoint3d(centre, r + std::abs(x), u);
    onArc = CPoint3d(centre, r, u);
    opposite = CPoint3d(centre, -r, u);
    // A diameter, a full circle, or a leader angle not past the end angle keeps these plain radial
    // points.
    if (m_diameter || arc.IsFullCircle(true) || alpha - a1 < kGeomTolerance)
        return;
    // Example: with a0 = 0, a1 = π/2 and alpha = π, alpha lies between a0 + π and a1 + π, so onArc
    // becomes the point at angle 0, the arc's start. An end angle of π or more also takes this
    // branch.
    if (a1 - kPi > -kGeomTolerance ||
        (alpha > a0 + kPi - kGeomTolerance && alpha < a1 + kPi + kGeomTolerance)) {
        // Beyond the arc's end but across from it: the leader meets the arc on the other side.
        onArc = CPoint3d(centre, -r, u);
        opposite = CPoint3d(centre, r, u);
        return;
    }
    // Otherwise the leader moves to the nearer end of the arc.
    const CPoint3d start = arc.GetStartPoint();
    const CPoint3d end = arc.GetEndPoint();
    // n lies in the plane, square to the chord, and the sign of d tells on which side of the
    // chord-parallel line through the centre outer lies.
    const CVector3d n = Unit(arc.plane.GetNormal().Cross(start - end));
    const double d = n.Dot(outer - centre);
    // w holds when alpha is past a1 but short of a0 + π. When w agrees with the side of outer, the
    // end point is used, otherwise the start. opposite is a half turn from the chosen point.
    const bool w = alpha - a1 >= kGeomTolerance && alpha - (a0 + kPi) <= -kGeomTolerance;
    if (w == (d > 0.0)) {
        onArc = end;
        opposite = arc.GetPointAt(a1 + kPi);
    } else {
        onArc = start;
        opposite = arc.GetPointAt(a0 + kPi);
    }
    const CVector3d radial = Unit(onArc - centre);
    // Outer moves onto the line from the centre through the chosen point, keeping its signed
    // distance along that line.
    outer = CPoint3d(centre, radial.Dot(outer - centre), radial);
}

bool CDimensionRadial::PlaceText(IModelView* view, const CPoint3d& outer, const CPoint3d& onArc,
                                 const CPlane3d& plane, CPoint3d& textPoint, int& alignment,
                                 int& justification) const
{
    textPoint = outer;
    // A diameter whose leader position lies within the circle centres its text on outer, with no
    // shoulder.
    if (m_diameter && m_leaderPosition >= 0.0 && m_leaderPosition <= 1.0) {
        alignment = 4;
        justification = 1;
        return false;
    }
    CPoint3d outerOnScreen, arcOnScreen;
    double vx = 1.0;
    // vx is the screen x offset from the arc point to outer. It stays 1, placing the text to the
    // right, without a view or when a point fails to project.
    if (view && view->ModelToScreen(outer, outerOnScreen) && view->ModelToScreen(onArc, arcOnScreen))
        vx = outerOnScreen.x - arcOnScreen.x;
    alignment = vx >= 0.0 ? 3 : 5;
    justification = vx >= 0.0 ? 0 : 2;
    const CViewDefinition* definition = view ? view->GetViewDefinition() : nullptr;
    if (!definition)
        return true;
    CVector3d right = view->GetInverseTransform().MultiplyVector(CVector3d(definition->GetRight()));
    if (vx < 0.0)
        right.Reverse();
    const CVector3d n = plane.GetNormal();
    const CVector3d across = n.Cross(right);
    // A viewer's right parallel to the arc's normal has no direction in the plane, so the text
    // stays on outer.
    if (!across.IsNonZero() || across.LengthSquared() < 1e-20)
        return true;
    // The viewer's right, within the arc's plane.
    const CVector3d inPlane = Unit(across.Cross(n));
    // The text sits one text height beyond outer along the viewer's right, reversed when vx < 0,
    // within the arc's plane.
    textPoint = CPoint3d(outer, GetTextHeight(view, outer), inPlane);
    return true;
}

void CDimensionRadial::GetTextPosition(IModelView* view, CPoint3d& anchor, int& alignment, int& justification)
{
    CPoint3d outer, onArc, opposite;
    GetLeaderPoints(outer, onArc, opposite);
    PlaceText(view, outer, onArc, GetPlane(), anchor, alignment, justification);
}

CString CDimensionRadial::GetMeasurementText(IModelView* view)
{
    const CArc3d arc = GetArc();
    const CVector3d scales = view ? view->GetTransform().GetScales() : CVector3d(1.0, 1.0, 1.0);
    const CVector3d n = arc.plane.GetNormal();
    const double r = arc.radius;
    double value = 0.0;
    // A value exists only for a uniform scale, or one uniform within the arc's plane when that
    // plane is normal to an axis. Example: scales (2, 2, 1) with a z normal give r * 2; with an x
    // normal they give "?".
    if (Near(scales.x, scales.y) && Near(scales.x, scales.z))
        value = r * scales.x;
    else if (Near(scales.x, scales.y) && n.IsEqual(CVector3d(0, 0, 1), kGeomTolerance))
        value = r * scales.x;
    else if (Near(scales.x, scales.z) && n.IsEqual(CVector3d(0, 1, 0), kGeomTolerance))
        value = r * scales.x;
    else if (Near(scales.y, scales.z) && n.IsEqual(CVector3d(1, 0, 0), kGeomTolerance))
        value = r * scales.y;
    else
        return CString(L"?");
    if (m_diameter)
        value *= 2.0;
    CString text = FormatLength(value);
    const CDimensionStyle* style = GetStyle();
    if (style && style->GetShowRadiusPrefix())
        text = orbisk::utils::TranslateString(m_diameter ? "DIA " : "R") + text;
    return text;
}

int CDimensionRadial::GetScreenSize(IModelView* view)
{
    if (!view)
        return 0;
    const CArc3d arc = GetArc();
    // pixel is the model length of one pixel at the centre. The radius in pixels, doubled for a
    // diameter, is truncated: r = 10 at 0.5 per pixel gives 20, or 40 as a diameter. A
    // non-positive or NaN pixel size gives 0.
    const double pixel = view->PixelsToModel(1, arc.center);
    if (!(pixel > 0.0))
        return 0;
    const double size = (m_diameter ? 2.0 : 1.0) * arc.radius / pixel;
    return size > 0.0 ? static_cast<int>(size) : 0;
}

void CDimensionRadial::DrawGeometry(IModelView* view, bool draw)
{
    CPoint3d outer, onArc, opposite;
    GetLeaderPoints(outer, onArc, opposite);
    // A dimension is drawn whole or not at all.
    CSectionPlaneStack* sections = view->GetSectionPlaneStack();
    // Only the arrow point on the arc, and for a diameter the opposite point, are tested. Once
    // they are visible, the planes are switched off so that no part is clipped, and switched back
    // on at the end.
    const bool cut = sections && !sections->IsEmpty();
    if (cut && (!sections->IsPointVisible(onArc) || (m_diameter && !sections->IsPointVisible(opposite))))
        return;
    if (cut)
        sections->DisablePlanes(kAllPlanes);

    bool replaced = false;
    const CString text = GetDisplayText(view, replaced);
    const CColor color = GetNonAssociatedColor(replaced);
    const CPlane3d plane = GetPlane();
    CPoint3d textPoint;
    int alignment = 4;
    int justification = 1;
    // shoulder is false only for a diameter whose text sits inside the circle.
    const bool shoulder = PlaceText(view, outer, onArc, plane, textPoint, alignment, justification);
    CZpFont* font = GetFont();
    const bool aligned = IsTextAligned();
    // Text in the arc's plane is drawn in a frame at the text point whose x-y plane is the
    // arc's plane.
    const CTransform3d textFrame(textPoint, CUnitVector3d(plane.GetNormal()));

    if (m_diameter) {
        if (view->GetDrawPurpose() == 3) {
            view->BeginPrimitive(GL_LINES);
            DrawLine(view, onArc, opposite);
            view->EndPrimitive();
        } else if (aligned) {
            // The gap is measured in the text's own plane.
            const CTransform3d toFrame = textFrame.Inverse();
            view->PushTransform(textFrame, true);
            DrawLineAroundText(view, toFrame.MultiplyPoint(onArc), toFrame.MultiplyPoint(opposite),
                               CPoint3d(), font, text.GetString(), alignment, true);
            view->PopTransform(true);
        } else {
            DrawLineAroundText(view, onArc, opposite, textPoint, font, text.GetString(), alignment, false);
        }
        view->EndPrimitive();
        const CVector3d f = Unit(onArc - opposite);
        DrawArrow(view, plane, onArc, -f);
        DrawArrow(view, plane, opposite, f);
        view->BeginPrimitive(GL_LINES);
        // With the text outside the circle, a diameter also draws the leader from outer to the
        // arc.
        if (shoulder)
            DrawLine(view, outer, onArc);
    } else {
        view->BeginPrimitive(GL_LINES);
        DrawLine(view, outer, onArc);
        view->EndPrimitive();
        DrawArrow(view, plane, onArc, Unit(outer - onArc));
        view->BeginPrimitive(GL_LINES);
    }
    if (shoulder)
        DrawLine(view, outer, textPoint);
    view->EndPrimitive();

    if (font) {
        if (aligned)
            view->PushTransform(textFrame, true);
        // In the text's frame the arc's plane is its x-y plane.
        const CPlane3d textPlane = aligned ? CPlane3d() : plane;
        view->DrawText3D(font, aligned ? CPoint3d() : textPoint, text.GetString(), alignment, justification,
                         color == CColor() ? nullptr : &color, !draw, draw, !aligned, &textPlane,
                         GetKeepTextReadable(), GetTextCache());
        if (aligned)
            view->PopTransform(true);
    }
    if (cut)
        sections->EnablePlanes(kAllPlanes);
}

int CDimensionRadial::PickInside(IPickHelper* picker)
{
    IModelView* view = picker ? picker->GetView() : nullptr;
    if (!view || !picker->IsEntityVisible(this))
        return 0;
    CPoint3d outer, onArc, opposite;
    GetLeaderPoints(outer, onArc, opposite);
    const CSectionPlaneStack* sections = picker->GetSectionPlaneStack();
    if (sections && !sections->IsEmpty() &&
        (!sections->IsPointVisible(onArc) || (m_diameter && !sections->IsPointVisible(opposite))))
        return 2;
    picker->SetDrawFlags(true);
    int result = 0;
    const int mode = picker->GetPickMode();
    // Point and crossing picks hit on the leader or the diameter line (bit 1 of the result) and
    // otherwise try the text. Other modes need every leader point inside, and then the text as
    // well.
    if (mode == IPickHelper::kPointPick || mode == IPickHelper::kCrossingPick) {
        const bool onLines = (picker->PickSegment(outer, onArc) & 1) ||
                             (m_diameter && (picker->PickSegment(onArc, opposite) & 1));
        result = onLines ? 1 : PickText(picker);
    } else {
        const bool inside = picker->PickPoint(outer) == 1 && picker->PickPoint(onArc) == 1 &&
                            (!m_diameter || picker->PickPoint(opposite) == 1);
        result = inside ? PickText(picker) : 0;
    }
    picker->SetDrawFlags(false);
    return result;
}

int CDimensionRadial::PickText(IPickHelper* picker)
{
    IModelView* view = picker->GetView();
    CZpFont* font = GetFont();
    if (!view || !font)
        return 0;
    CPoint3d outer, onArc, opposite;
    GetLeaderPoints(outer, onArc, opposite);
    const CPlane3d plane = GetPlane();
    CPoint3d textPoint;
    int alignment = 4;
    int justification = 1;
    PlaceText(view, outer, onArc, plane, textPoint, alignment, justification);
    bool replaced = false;
    const CString text = GetDisplayText(view, replaced);
    if (!IsTextAligned())
        return font->PickText(picker, this, textPoint, text, alignment, justification, true,
                              GetKeepTextReadable(), false);
    // As drawn: in the arc's plane, in a frame at the text point; the font pops the frame.
    picker->PushTransform(CTransform3d(textPoint, CUnitVector3d(plane.GetNormal())), true);
    return font->PickText(picker, this, CPoint3d(), text, alignment, justification, false,
                          GetKeepTextReadable(), true);
}

void CDimensionRadial::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    CPoint3d points[3];
    GetLeaderPoints(points[0], points[1], points[2]);
    // Bounds cover outer and the arc point, plus the opposite point for a diameter; the text is
    // left out.
    for (int i = 0; i < (m_diameter ? 3 : 2); ++i)
        box.Add(transform.MultiplyPoint(points[i]));
}

void CDimensionRadial::TransformWithMode(const CTransform3d& transform, int, int mode)
{
    CPoint3d outer, onArc, opposite;
    // Leader points come from the geometry before the move. A detached dimension transforms its
    // own arc, while an attached one follows its edge.
    GetLeaderPoints(outer, onArc, opposite);
    if (!m_edge) {
        MarkChanged();
        m_arc.Transform(transform);
    }
    if (mode != kTransformMoveAll)
        return;
    // Only a full move re-seats the leader through the moved outer point. A positive position
    // keeps its radius ratio.
    SetLeaderFromPoint(transform.MultiplyPoint(outer), false, m_leaderPosition > 0.0);
}

void CDimensionRadial::SetLeaderFromPoint(const CPoint3d& point, bool snap, bool keepRatio)
{
    const CArc3d arc = GetArc();
    const double angle = arc.GetAngleOfPoint(point);
    const double b = arc.center.DistanceTo(point);
    // Example: r = 2 and a point 3 from the centre give a ratio of 1.5. Without keepRatio this
    // becomes -1, one unit outside, which GetLeaderPoints maps back to 3. The snap value 1.5 is
    // also at least 1 and is replaced the same way.
    double position = snap ? (m_diameter ? 0.0 : 1.5) : (arc.radius > 0.0 ? b / arc.radius : 0.0);
    if (!keepRatio && position >= 1.0)
        position = -(b - arc.radius);
    SetLeader(angle, position);
}

void CDimensionRadial::SetLeader(double angle, double position)
{
    if (angle != m_leaderAngle) {
        MarkChanged();
        m_leaderAngle = angle;
    }
    if (position != m_leaderPosition) {
        MarkChanged();
        m_leaderPosition = position;
    }
}

void CDimensionRadial::SetDiameter(bool diameter)
{
    if (diameter == m_diameter)
        return;
    MarkChanged();
    m_diameter = diameter;
}

CEntity* CDimensionRadial::CreateCopy() const
{
    return new CDimensionRadial(*this);
}

void CDimensionRadial::SwapContents(CEntity& other)
{
    CDimension::SwapContents(other);
    auto& dimension = static_cast<CDimensionRadial&>(other);
    // Both dimensions drop their back references before the edges trade places. This one then
    // registers with the edge it received.
    OnErase();
    dimension.OnErase();
    std::swap(m_edge, dimension.m_edge);
    orbisk::geometry::CArc3d arc = m_arc;
    m_arc = dimension.m_arc;
    dimension.m_arc = arc;
    std::swap(m_leaderAngle, dimension.m_leaderAngle);
    std::swap(m_leaderPosition, dimension.m_leaderPosition);
    std::swap(m_diameter, dimension.m_diameter);
    OnChange();
}

int CDimensionRadial::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CDimensionRadial), map, [&] { return CDimension::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CDimensionRadial::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    if (m_edge && !m_edge->IsKindOf(RUNTIME_CLASS(CEdge))) {
        AppendValidityMessage("The arc edge for %s is not valid\n", name.GetString());
        RecordValidity(m_edge, 3, map);
        return 3;
    }
    int result = 0;
    if (map && m_edge) {
        IModelContext* model = GetModel();
        if (!model) {
            AppendValidityMessage("The model pointer (accessed from %s) is not valid\n", name.GetString());
            return 3;
        }
        // A missing entry in the back-reference index is re-added when fixing is allowed, leaving
        // the result 0; otherwise the result becomes 1. Level kValidityCheckIgnoringIds skips this
        // test and the finiteness test.
        if (level != kValidityCheckIgnoringIds && !model->GetBackReferenceIndex().HasEntry(m_edge, this)) {
            AppendValidityMessage("The back reference to the arc edge for %s is not valid", name.GetString());
            if (ShouldFix(level)) {
                MarkChanged();
                m_edge->AddBackReference(this);
            } else {
                result = 1;
            }
        }
    }
    // A non-finite leader angle or position returns 2, replacing a 1 from the back-reference test.
    if (level != kValidityCheckIgnoringIds &&
        (!std::isfinite(m_leaderAngle) || !std::isfinite(m_leaderPosition))) {
        AppendValidityMessage("The ratio value for %s is not valid\n", name.GetString());
        return 2;
    }
    return result;
}
