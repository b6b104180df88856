/*
 * Implements the section-plane element. It holds a plane and, derived from it, a rectangle
 * (m_rect) spanning the parent's bounds projected into the plane, a cached cut (m_slice), and the
 * GL clip plane it last enabled. UpdateRect recomputes the rectangle before each pick or draw, and
 * GrowRect pads it, both in the coordinates of GetPlaneFrame. Picking treats the rectangle as a
 * face; drawing shows it as a dashed outline with corner arrows and a translucent fill. Every
 * change of plane calls ClearSlice, so EnsureSlice rebuilds the cut through the factory the
 * application installs. EnableClipPlane and DisableClipPlane leave GL untouched while the
 * section-plane stack suppresses clip planes.
 */
#include "topology/SectionPlane.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "database/CurrentModel.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "database/ISectionPlaneDisplayOptions.h"
#include "database/ISectionPlaneHolder.h"
#include "geometry/Point2d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "platform/mfc/Archive.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/RenderingOptions.h"
#include "topology/SectionPlaneStack.h"

IMPLEMENT_SERIAL(CSectionPlane, CDrawingElement, VERSIONABLE_SCHEMA | 2)

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::utils::CColor;

namespace {

// A side this short is grown to this many pixels before the margin is added.
constexpr int kShortSidePixels = 100;
// The margin at each end, as a fraction of the sum of the sides.
constexpr double kMarginFraction = 1.0 / 20.0;
// Tags the picker keeps with the plane's hit: a side of the rectangle was hit, or only its
// inside.
constexpr int kSideHit = 1;
constexpr int kInsideHit = 2;

// The second, transparent part of a frame drawn in two passes.
bool IsTransparentPass(const IRenderingOptions* options)
{
    // With no rendering options found, this is not a transparent pass, so the fill is drawn.
    const CRenderingOptions* rendering = RenderingOptionsOf(options);
    return rendering && rendering->GetDrawPass() == DrawPass::kTransparentFaces;
}

const ISectionPlaneDisplayOptions* SectionOptionsOf(IModelView* view)
{
    return view ? GetSectionPlaneDisplayOptions(view->GetRenderingOptions()) : nullptr;
}

// Grows an interval shorter than the tolerance by half the length at both ends; an empty one
// counts as a zero-length interval at its centre.
void GrowShortSide(orbisk::geometry::CInterval1d& side, double centre, double length)
{
    // A side [2,2] with length 10 becomes [-3,7]; an empty side centred at 4 becomes [-1,9].
    if (side.GetLength() >= kGeomTolerance)
        return;
    if (side.IsEmpty())
        side = {centre, centre};
    side.min -= length / 2;
    side.max += length / 2;
}

// The sides of the quadrilateral from corner 4 to 1, 1 to 2, 2 to 3 and 3 to 4.
template <class Test>
bool AnySide(const CPoint3d (&corners)[4], Test test)
{
    // Visits the pairs (3,0), (0,1), (1,2), (2,3) and stops at the first the test accepts; a test
    // that always returns false sees all four.
    for (int i = 0; i < 4; ++i) {
        if (test(corners[(i + 3) % 4], corners[i]))
            return true;
    }
    return false;
}

// The point lies in the convex quadrilateral, or on its boundary within the tolerance.
bool IsInQuad(const CPoint3d& point, const CPoint3d (&corners)[4], const CPlane3d& plane)
{
    // Inside means every side sees the point on the same side about the normal, which holds only
    // for convex quads. Short sides and points within tolerance of a side's line are skipped, so
    // boundary points pass. For the unit square counterclockwise about +z, (0.5,0.5) gives
    // positive values on every side, while (2,0.5) gives a negative one on the side from (1,0) to
    // (1,1).
    const orbisk::geometry::CVector3d normal = plane.GetNormal();
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const CPoint3d& a = corners[i];
        const CPoint3d& b = corners[(i + 1) % 4];
        const orbisk::geometry::CVector3d side = b - a;
        const double length = side.Length();
        if (length < kGeomTolerance)
            continue;
        const double across = side.Cross(point - a).Dot(normal) / length;
        if (std::abs(across) < kGeomTolerance)
            continue;
        const int s = across > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

constexpr double kSymbolLineWidth = 2.0;
// The arrows are never longer than this.
constexpr int kArrowPixels = 30;
// Each side is drawn as five dashes: four short gaps around its middle.
constexpr double kDashes[5][2] = {
    {0.0, 0.4125}, {0.4375, 0.4625}, {0.4875, 0.5125}, {0.5375, 0.5625}, {0.5875, 1.0}};

void SendVertex(IModelView* view, double x, double y, double z)
{
    view->Vertex(x, y, z);
}

}  // namespace

// Only the plane is copied from other; the rectangle, slice and clip-plane id are not.
CSectionPlane::CSectionPlane(const CSectionPlane& other) : CDrawingElement(other), m_plane(other.m_plane) {}

CSectionPlane::~CSectionPlane() = default;

void CSectionPlane::EnableClipPlane(uint32_t clipPlane)
{
    // The id is recorded even while clip planes are suppressed.
    m_clipPlaneId = clipPlane;
    if (CSectionPlaneStack::GetClipPlanesSuppressed())
        return;
    glEnable(clipPlane);
    const double equation[4] = {m_plane.a, m_plane.b, m_plane.c, m_plane.d};
    // GL takes the equation in the coordinates of the modelview matrix current at this call and
    // keeps points where ax + by + cz + d >= 0.
    glClipPlane(clipPlane, equation);
}

void CSectionPlane::DisableClipPlane()
{
    // An id of 0 means no plane is enabled.
    if (m_clipPlaneId != 0 && !CSectionPlaneStack::GetClipPlanesSuppressed())
        glDisable(m_clipPlaneId);
    m_clipPlaneId = 0;
}

void CSectionPlane::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CDrawingElement::Serialize(ar);
        if (ar.IsLoading()) {
            double a = 0, b = 0, c = 0, d = 0;
            // Four doubles in the order they are written, a, b, c, d.
            ar >> a >> b >> c >> d;
            m_plane.Set(a, b, c, d);
        } else {
            ar << m_plane.a << m_plane.b << m_plane.c << m_plane.d;
        }
    });
}

void CSectionPlane::Transform(const CTransform3d& transform)
{
    // An identity transform marks nothing changed and keeps the cached cut.
    if (transform.IsIdentity())
        return;
    MarkChanged();
    transform.TransformPlane(m_plane);
    // The cached cut belongs to the old plane, so it is dropped.
    ClearSlice();
}

CEntity* CSectionPlane::CreateCopy() const
{
    return new CSectionPlane(*this);
}

void CSectionPlane::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    std::swap(m_plane, static_cast<CSectionPlane&>(other).m_plane);
    // This plane's cached cut is dropped, since its plane has changed.
    ClearSlice();
}

int CSectionPlane::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CSectionPlane), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CSectionPlane::CheckOwnValidity(int level)
{
    if (!m_plane.IsValid()) {
        AppendValidityMessage("The plane for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    // The plane is always checked; the rectangle is checked only above the level that ignores ids.
    if (level != kValidityCheckIgnoringIds && !m_rect.IsValid()) {
        AppendValidityMessage("The bounds rectangle for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    return 0;
}

bool CSectionPlane::Pick(IPickHelper* picker, double& depth, double& distance)
{
    depth = distance = 0.0;
    const CRay3d ray = picker->GetLocalRay();
    CPoint3d hit;
    // The plane is unbounded and the rectangle plays no part here: any ray that Intersect finds
    // crossing the plane picks it.
    if (!m_plane.Intersect(ray, hit))
        return false;
    depth = distance = ray.origin.DistanceTo(hit);
    return true;
}

void CSectionPlane::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    // An infinite plane has no box of its own. One point is added: the projection onto the plane
    // of the box's centre, or of the origin when the box is empty. For an empty box and the plane
    // z = 5, that is the point on z = 5 given by projecting the origin.
    const CPoint3d centre = box.IsEmpty() ? CPoint3d() : box.GetCenter();
    box.Add(transform.MultiplyPlane(m_plane).ProjectPoint(centre));
}

void CSectionPlane::AddBounds(CBoundingBox3d& box) const
{
    const CPoint3d centre = box.IsEmpty() ? CPoint3d() : box.GetCenter();
    box.Add(m_plane.ProjectPoint(centre));
}

bool CSectionPlane::IsVisible(IModelView* view)
{
    if (!CDrawingElement::IsVisible(view))
        return false;
    const ISectionPlaneDisplayOptions* options = SectionOptionsOf(view);
    // A selected plane shows even when the options hide planes; with no options, planes show.
    return !options || (options->GetSectionDisplay() & ISectionPlaneDisplayOptions::kPlanesShown) ||
           IsSelected();
}

int CSectionPlane::PickInside(IPickHelper* picker)
{
    // An invisible plane gives 2, not 0.
    if (!picker->IsEntityVisible(this))
        return 2;
    UpdateRect();
    const CTransform3d frame = GetPlaneFrame();
    const CBoundingBox2d grown = GrowRect(m_rect, picker->GetView(), frame);
    CPoint3d corners[4];
    for (int i = 0; i < 4; ++i) {
        // (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax).
        const CPoint2d corner = grown.GetCorner(i == 0 ? 0 : i == 1 ? 1 : i == 2 ? 3 : 2);
        corners[i] = frame.MultiplyPoint(CPoint3d(corner.x, corner.y, 0.0));
    }
    const int result = PickRectangle(picker, corners);
    // Only a result with bit 1 set goes on to the side test.
    if (!(result & 1))
        return result;
    const bool sideHit = AnySide(
        corners, [&](const CPoint3d& a, const CPoint3d& b) { return (picker->PickSegment(a, b) & 1) != 0; });
    // The tag records whether a side or only the interior was hit.
    picker->SetHitTag(sideHit ? kSideHit : kInsideHit);
    return 1;
}

int CSectionPlane::PickRectangle(IPickHelper* picker, const CPoint3d (&corners)[4])
{
    CPlane3d fitted = m_plane;
    // The plane is fitted through the four corners, starting from m_plane.
    fitted.FitToPoints(4, corners);
    const CSectionPlaneStack* planes = picker->GetSectionPlaneStack();
    const bool clipping = planes && !planes->IsEmpty();
    const int mode = picker->GetPickMode();

    if (mode == IPickHelper::kExtentsWalk) {
        // With no section planes, or with one coplanar with the rectangle, all four corners are
        // fed and the result is 1; otherwise only the clipped part of each side is fed.
        if (!clipping || planes->GetCoplanarMask(fitted) != 0) {
            for (const CPoint3d& corner : corners)
                picker->PickPoint(corner);
            return 1;
        }
        // The lambda takes copies so that ClipSegment can shorten them; returning false makes
        // AnySide visit all four sides.
        AnySide(corners, [&](CPoint3d a, CPoint3d b) {
            if (planes->ClipSegment(a, b)) {
                picker->PickPoint(a);
                picker->PickPoint(b);
            }
            return false;
        });
        return 1;
    }

    // The rectangle is picked as a face in its plane would be.
    CBoundingBox3d box;
    for (const CPoint3d& corner : corners)
        box.Add(corner);
    // A failed box test gives 0 for every remaining mode.
    if (!picker->TestBox(box))
        return 0;
    if (mode != IPickHelper::kWindowPick && mode != IPickHelper::kPointPick &&
        mode != IPickHelper::kCrossingPick)
        return 0;
    if (mode != IPickHelper::kWindowPick) {
        // At the point under the pick ray, unless the section planes hide it.
        CPoint3d hit;
        // The point under the ray counts only if the section planes leave it visible, PickPoint
        // hits it, and it lies in the quad.
        if (fitted.Intersect(picker->GetLocalRay(), hit) &&
            !(clipping && (planes->GetCoplanarMask(fitted) != 0 || !planes->IsPointVisible(hit))) &&
            (picker->PickPoint(hit) & 1) && IsInQuad(hit, corners, fitted))
            return 1;
    }
    // The outline the section planes keep.
    std::vector<CPoint3d> outline(std::begin(corners), std::end(corners));
    // A section plane coplanar with the rectangle, or an outline clipped away entirely, gives 2.
    if (clipping && (planes->GetCoplanarMask(fitted) != 0 || !planes->ClipPointPolygon(outline)))
        return 2;
    if (mode == IPickHelper::kWindowPick) {
        int result = 0;
        for (const CPoint3d& point : outline) {
            if ((result = picker->PickPoint(point)) != 1)
                break;
        }
        return result;
    }
    // Crossing the pick region: a corner, else a side.
    for (const CPoint3d& point : outline) {
        if (picker->PickPoint(point) == 1)
            return 1;
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        // The modulo closes the outline from its last point back to its first.
        if (picker->PickSegment(outline[i], outline[(i + 1) % outline.size()]) & 1)
            return 1;
    }
    return 0;
}

bool CSectionPlane::EraseFrom(CEntity* component)
{
    IModelContext* context = GetModel();
    // A plane without a model of its own falls back to the current model.
    ISectionPlaneHolder* model = AsSectionPlaneHolder(context ? context : GetCurrentModel());
    // Cleared before the erase, so the holder is not left naming an erased plane as active.
    if (model && model->GetActiveSectionPlane() == this)
        model->SetActiveSectionPlane(nullptr);
    return CDrawingElement::EraseFrom(component);
}

CColor CSectionPlane::GetDefaultColor(const IRenderingOptions* options)
{
    if (const ISectionPlaneDisplayOptions* section = GetSectionPlaneDisplayOptions(options))
        return section->GetSectionCutColor();
    return CDrawingElement::GetDefaultColor(options);
}

void CSectionPlane::SetPlane(const CPlane3d& plane)
{
    // A plane equal within tolerance marks nothing changed and keeps the cut.
    if (plane.IsEqual(m_plane, true, kGeomTolerance))
        return;
    MarkChanged();
    m_plane = plane;
    ClearSlice();
}

CTransform3d CSectionPlane::GetPlaneFrame() const
{
    // The origin is at the plane's point and z runs along the normal, so points in the plane have
    // z = 0 in frame coordinates, which UpdateRect and DrawSymbol rely on.
    return CTransform3d(m_plane.GetPoint(), CUnitVector3d(m_plane.GetNormal()));
}

bool CSectionPlane::IsActive() const
{
    const ISectionPlaneHolder* component = AsSectionPlaneHolder(GetParentComponent());
    return component && component->GetActiveSectionPlane() == this;
}

bool CSectionPlane::IsActiveCut(IModelView* view) const
{
    const ISectionPlaneDisplayOptions* options = SectionOptionsOf(view);
    return IsActive() && options && (options->GetSectionDisplay() & ISectionPlaneDisplayOptions::kCutsShown);
}

void CSectionPlane::UpdateRect()
{
    const CEntity* parent = GetParentComponent();
    CBoundingBox3d bounds;
    // Bounds come only from a parent that is a drawing element. Otherwise, or when they are empty,
    // the origin alone is used, giving a zero-size rectangle that GrowRect enlarges.
    if (parent && parent->IsDrawingElement())
        bounds = static_cast<const CDrawingElement*>(parent)->GetBounds();
    if (bounds.IsEmpty())
        bounds.Add(CPoint3d());
    const CTransform3d toPlane = GetPlaneFrame().Inverse();
    CBoundingBox2d rect;
    for (int i = 0; i < 8; ++i) {
        // Each of the eight box corners is projected onto the plane and taken into the frame; x
        // and y are kept and z, which is near 0, is dropped.
        const CPoint3d inPlane = toPlane.MultiplyPoint(m_plane.ProjectPoint(bounds.GetCorner(i)));
        rect.Add(CPoint2d(inPlane.x, inPlane.y));
    }
    m_rect = rect;
}

CBoundingBox2d CSectionPlane::GrowRect(const CBoundingBox2d& rect, IModelView* view,
                                       const CTransform3d& frame)
{
    CBoundingBox2d grown = rect;
    const CPoint2d centre = rect.IsEmpty() ? CPoint2d() : rect.GetCenter();
    // Either side under 0.001 triggers growth, but GrowShortSide leaves the longer side alone.
    if (grown.x.GetLength() < kGeomTolerance || grown.y.GetLength() < kGeomTolerance) {
        // The 100 pixels are measured at the rectangle's centre, in model coordinates.
        const double length =
            view ? view->PixelsToModel(kShortSidePixels,
                                       frame.MultiplyPoint(CPoint3d(centre.x, centre.y, 0.0)))
                 : 0.0;
        // Without a view the length is 0, so short sides stay at zero length around their centre.
        GrowShortSide(grown.x, centre.x, length);
        GrowShortSide(grown.y, centre.y, length);
    }
    // For sides of 10 and 6 the margin is 0.8, so an x side of [0,10] becomes [-0.8,10.8].
    const double margin = (grown.x.GetLength() + grown.y.GetLength()) * kMarginFraction;
    grown.x.Expand(margin);
    grown.y.Expand(margin);
    return grown;
}

void CSectionPlane::Draw(IModelView* view)
{
    DrawSymbol(view);
}

void CSectionPlane::DrawSymbol(IModelView* view)
{
    if (!view || view->GetDrawingMode() == DrawingMode::kItemBuffer || !IsVisible(view))
        return;
    const IRenderingOptions* options = view->GetRenderingOptions();
    const ISectionPlaneDisplayOptions* section = GetSectionPlaneDisplayOptions(options);
    const bool activeCut = IsActiveCut(view);

    view->SetLineWidth(kSymbolLineWidth);
    // The selection colour wins over the section colours; with no options, no colour is set.
    if (IsSelected() || IsPathSelected(view)) {
        if (options) {
            const bool locked = (GetFlags() & kSecondHighlight) || HasFlaggedInstanceOnPath(view);
            view->SetColor(locked ? options->GetLockedColor() : options->GetSelectedColor());
        }
    } else if (section) {
        // Property 40 marks the plane whose cut shows, property 41 every other plane.
        view->SetColor(activeCut ? section->GetInactiveSectionColor() : section->GetActiveSectionColor());
    }
    const bool hidden = (GetFlags() & kHidden) != 0;
    if (hidden)
        view->SetLineStipple(kHiddenStipple);
    view->SetLighting(false);

    UpdateRect();
    const CTransform3d frame = GetPlaneFrame();
    // Grown in model coordinates, before the frame is entered.
    const CBoundingBox2d rect = GrowRect(m_rect, view, frame);
    const bool framed = !frame.IsIdentity();
    // Entering the frame lets the rectangle's 2D coordinates be drawn at z = 0 in the plane; an
    // identity frame needs no push.
    if (framed)
        view->PushTransform(frame, true);

    const double xs[4] = {rect.x.min, rect.x.max, rect.x.max, rect.x.min};
    const double ys[4] = {rect.y.min, rect.y.min, rect.y.max, rect.y.max};
    // Every dash of all four sides goes into a single GL_LINES batch, as pairs of vertices.
    view->BeginPrimitive(GL_LINES);
    for (int side = 0; side < 4; ++side) {
        const int next = (side + 1) % 4;
        const double dx = xs[next] - xs[side];
        const double dy = ys[next] - ys[side];
        for (const auto& dash : kDashes) {
            SendVertex(view, xs[side] + dx * dash[0], ys[side] + dy * dash[0], 0.0);
            SendVertex(view, xs[side] + dx * dash[1], ys[side] + dy * dash[1], 0.0);
        }
    }
    view->EndPrimitive();

    // Arrows as long as a tenth of the diagonal, but no more than 30 pixels; their heads keep
    // their shape on screen whatever the local scales.
    const CPoint2d centre = rect.GetCenter();
    CVector3d size;
    // size receives the local extent of 30 pixels along each axis at the rectangle's centre.
    view->PixelsToLocalSize(size, kArrowPixels, CPoint3d(centre.x, centre.y, 0.0));
    const double diagonal = std::hypot(rect.x.GetLength(), rect.y.GetLength());
    const double length = std::min(diagonal / 10.0, size.z);
    // For a diagonal of 50 and size (2,1,2): length = min(5,2) = 2, halfX = 1 × 2/2 = 1, and halfY
    // = 1 × 1/2 = 0.5. A size.z of 0 gives zero halves.
    const double halfX = size.z > 0.0 ? length / 2 * (size.x / size.z) : 0.0;
    const double halfY = size.z > 0.0 ? length / 2 * (size.y / size.z) : 0.0;
    if (activeCut)
        DrawArrows(view, rect, length, halfX, halfY);
    {
        // Closes any open primitive before GL state changes, since GL rejects glPolygonMode
        // between glBegin and glEnd; the scope restores the polygon mode at the closing brace.
        view->EndPrimitive();
        const CGLStateScope polygonMode(GL_POLYGON_BIT);
        if (activeCut && options)
            view->SetColor(options->GetEdgeColor());
        view->SetLineWidth(1.0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawArrows(view, rect, length, halfX, halfY);
        view->EndPrimitive();
    }

    // The fill is translucent: in a frame drawn in two passes it is blended once, in the
    // opaque pass, so that the model's edges, drawn after it there, lie on top of it as they
    // do in a frame of one pass.
    if (!IsTransparentPass(options)) {
        view->PushDrawMode(0);
        view->SetColor(section ? section->GetSectionPlaneFillColor()
                               : ISectionPlaneDisplayOptions::kDefaultPlaneFillColor);
        {
            view->EndPrimitive();
            // Source-alpha blending with depth writes off tints what lies behind without hiding
            // what is drawn later; the scope restores the blend and depth-mask state.
            const CGLStateScope blended(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            view->BeginPrimitive(GL_QUADS);
            for (int corner = 0; corner < 4; ++corner)
                SendVertex(view, xs[corner], ys[corner], 0.0);
            view->EndPrimitive();
        }
        view->PopDrawMode();
    }

    if (framed)
        view->PopTransform(true);
    if (hidden)
        view->SetLineStipple(0);
}

void CSectionPlane::DrawArrows(IModelView* view, const CBoundingBox2d& rect, double length, double halfX,
                               double halfY) const
{
    const double xs[4] = {rect.x.min, rect.x.max, rect.x.max, rect.x.min};
    const double ys[4] = {rect.y.min, rect.y.min, rect.y.max, rect.y.max};
    // The shaft runs along the normal from z = 0 to mid, and the head from mid up to length.
    const double mid = length / 2;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = xs[corner];
        const double y = ys[corner];
        view->BeginPrimitive(GL_LINES);
        SendVertex(view, x, y, 0.0);
        SendVertex(view, x, y, mid);
        view->EndPrimitive();
        // Two heads crossed at right angles, each of two halves, so that the arrow shows from
        // any side.
        const double heads[4][2][3] = {
            {{x - halfX, y, mid}, {x, y, mid}},
            {{x, y, mid}, {x + halfX, y, mid}},
            {{x, y - halfY, mid}, {x, y, mid}},
            {{x, y, mid}, {x, y + halfY, mid}},
        };
        for (const auto& head : heads) {
            // Each triangle joins one half of a head's base at mid to the tip at length.
            view->BeginPrimitive(GL_TRIANGLES);
            view->Vertex(head[0]);
            view->Vertex(head[1]);
            SendVertex(view, x, y, length);
            view->EndPrimitive();
        }
    }
}

namespace {

// The drawing layer's maker of cuts, installed by the application (a test that draws cuts).
SectionPlaneSliceFactory g_sectionSlices = nullptr;

}  // namespace

SectionPlaneSliceFactory SetSectionPlaneSliceFactory(SectionPlaneSliceFactory factory)
{
    // Returns the previous factory so that a caller can put it back.
    return std::exchange(g_sectionSlices, factory);
}

SectionPlaneSliceFactory GetSectionPlaneSliceFactory()
{
    return g_sectionSlices;
}

void CSectionPlane::EnsureSlice(IModelView* view)
{
    // The slice is made once and kept until ClearSlice; Build runs on every call with the current
    // plane and view.
    if (!m_slice) {
        IComponent* component = AsComponent(GetParentComponent());
        const SectionPlaneSliceFactory factory = GetSectionPlaneSliceFactory();
        // Without a component or a factory there is no slice, and DrawCut sets only the line
        // state.
        if (!component || !factory)
            return;
        m_slice = factory(*component);
        if (!m_slice)
            return;
    }
    m_slice->Build(m_plane, view);
}

void CSectionPlane::DrawCut(IModelView* view)
{
    const ISectionPlaneDisplayOptions* section = SectionOptionsOf(view);
    // With cuts hidden nothing is done, not even the line-width change.
    if (!section || !(section->GetSectionDisplay() & ISectionPlaneDisplayOptions::kCutsShown))
        return;
    view->SetLineWidth(section->GetSectionCutWidth());
    view->SetLighting(false);
    // The all-zero colour leaves the view's colour.
    if (const CColor color = GetDefaultColor(view->GetRenderingOptions()); color != CColor())
        view->SetColor(color);
    EnsureSlice(view);
    if (m_slice)
        m_slice->Draw(view);
    view->SetLineWidth(1.0);
}
