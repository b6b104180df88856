// CEdge's drawing and picking: what one edge draws for a view (plain line, profile, dashed
// hidden or soft line, selected line, or a decorated line with depth cue, jitter, extensions
// and endpoint marks) and how it answers picks. Everything is drawn through IModelView; the
// only state an edge leaves behind is the view's colour and lighting, which every element sets
// before it draws. Shadow volumes are not here.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "database/IEdgeDisplayOptions.h"
#include "database/IInstancePath.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/GeomFunctions.h"
#include "geometry/Line3d.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "support/SystemQueries.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/NPREdgeSettings.h"
#include "topology/SectionPlaneStack.h"
#include "topology/Vertex.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The level-of-detail feature that carries every edge effect and stroke edges.
constexpr unsigned kEdgeEffectsFeature = 0x80;
// Drawing modes of the view: flat (item buffer) and the stroke-edge pass.
constexpr int kStrokeEdges = 1;
// |cos| above this: the directions count as parallel for extensions.
constexpr double kNearlyParallel = 0.707;

constexpr unsigned short kStipples[] = {0, 0x3333, 0x0F0F};

using EdgeStyle = CEdge::DrawStyle;

// Returns a default-constructed style when there are no options. The selection colours and the
// hidden-geometry switch always come from the base interface. Full rendering options fill every
// other field. Otherwise only edgeDisplay, hideSoftEdges and profiles come from the edge-display
// interface, and the rest keep their defaults.
EdgeStyle ReadStyle(const IRenderingOptions* options)
{
    EdgeStyle style;
    if (!options)
        return style;
    style.hiddenShown = options->IsHiddenGeometryShown();
    style.selectedColor = options->GetSelectedColor();
    style.lockedColor = options->GetLockedColor();
    if (const CRenderingOptions* full = RenderingOptionsOf(options)) {
        style.edgeDisplay = full->GetEdgeDisplay();
        style.edgeKind = full->GetEdgeKind();
        style.hideSoftEdges = full->GetHideSoftEdges();
        style.effects = full->HasEdgeEffects(~0u);
        style.profiles = full->GetProfiles();
        style.profileWidth = full->GetProfileWidth();
        style.extension = full->GetExtension();
        style.extensionLength = full->GetExtensionLength();
        style.depthCue = full->GetDepthCue();
        style.depthCueWidth = full->GetDepthCueWidth();
        style.endpoints = full->GetEndpoints();
        style.endpointLength = full->GetEndpointLength();
        style.jitter = full->GetJitter();
    } else if (const IEdgeDisplayOptions* display = GetEdgeDisplayOptions(options)) {
        style.edgeDisplay = display->GetEdgeDisplay();
        style.hideSoftEdges = display->HidesSoftEdges();
        style.profiles = display->AreProfilesShown();
    }
    return style;
}

// The options a component's edge loop reads once for all its edges (CEdge::OptionsScope).
struct ScopedOptions {
    // Identity of the scope: a lookup reuses this record only for the same view and the same
    // options pointer.
    IModelView* view = nullptr;
    const IRenderingOptions* options = nullptr;
    const IEdgeDisplayOptions* display = nullptr;
    // Read once when the scope is built, so edges drawn inside the scope do not see option changes
    // made after that point.
    EdgeStyle style;
};

// The innermost live OptionsScope on this thread. Each scope saves the previous pointer and puts
// it back, so scopes nest and must end in reverse order of creation.
thread_local const ScopedOptions* t_scopedOptions = nullptr;

// Comparing the options pointer as well as the view means a view whose options object was swapped
// during the scope falls back to a fresh read instead of using the captured style.
const ScopedOptions* ScopedFor(IModelView* view, const IRenderingOptions* options)
{
    const ScopedOptions* scoped = t_scopedOptions;
    return scoped && scoped->view == view && scoped->options == options ? scoped : nullptr;
}

// A null view gives null options, and ReadStyle(nullptr) returns the default style, so callers
// always get a usable value.
EdgeStyle StyleOf(IModelView* view)
{
    const IRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr;
    if (const ScopedOptions* scoped = ScopedFor(view, options))
        return scoped->style;
    return ReadStyle(options);
}

// The view's stipple and line width, put back when an edge has drawn.
class LineStateScope {
public:
    // Captures the stipple and width at construction. The caller must pass a non-null view,
    // because the destructor uses it without checking.
    explicit LineStateScope(IModelView* view)
        : m_view(view), m_stipple(view->GetLineStipple()), m_width(view->GetLineWidth())
    {}
    ~LineStateScope()
    {
        m_view->SetLineStipple(m_stipple);
        // An unchanged width skips the rescale, so the width the view already holds is not rounded
        // again.
        if (m_view->GetLineWidth() == m_width)
            return;
        // The view keeps the width with its scale applied.
        const double scale = m_view->GetLineWidthScale();
        // For example, GetLineWidth returns 4 at scale 2; setting 2 makes the view hold 4 again. A
        // non-positive scale sets the value unscaled.
        m_view->SetLineWidth(scale > 0.0 ? m_width / scale : m_width);
    }
    LineStateScope(const LineStateScope&) = delete;
    LineStateScope& operator=(const LineStateScope&) = delete;

private:
    IModelView* m_view;
    unsigned short m_stipple;
    double m_width;
};

// Depth-cue widths by option row and depth column; a boundary belongs to the column it heads.
constexpr double kDepthColumns[] = {0.05, 0.10, 0.15, 0.17, 0.20, 0.25, 0.30, 0.32, 0.35, 0.40, 0.50, 0.60};
// Thirteen columns for twelve boundaries: column 0 covers depths below 0.05, and column 12 covers
// depths of 0.60 and above. Widths shrink with depth and grow with the option row.
constexpr int kDepthCueWidths[][13] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},   // 0 or 1
    {3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1},   // 2 or 3
    {4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1},   // 4
    {5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 1, 1},   // 5
    {6, 6, 5, 5, 5, 4, 4, 3, 3, 3, 2, 1, 1},   // 6
    {7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 1, 1},   // 7
    {8, 8, 7, 7, 7, 6, 5, 4, 4, 3, 2, 1, 1},   // 8
    {9, 9, 8, 7, 7, 6, 5, 4, 4, 3, 2, 1, 1},   // 9
    {10, 9, 8, 7, 7, 6, 5, 4, 4, 4, 3, 2, 1},  // 10 and more
};

// The model size of the pixels at a point, each component's magnitude times the direction's.
CVector3d PixelStep(IModelView* view, int pixels, const CPoint3d& at, const CVector3d& direction)
{
    CVector3d size;
    // Gives the pixel span's model size per axis at that point. The absolute values remove the
    // size's sign, so each component takes its sign from the direction. For example, size (-0.1,
    // 0.1, 0.1) with direction (0.6, 0.8, 0) gives (0.06, 0.08, 0).
    view->PixelsToLocalSize(size, pixels, at);
    return CVector3d(std::abs(size.x) * direction.x, std::abs(size.y) * direction.y,
                     std::abs(size.z) * direction.z);
}

// The segment's length in window pixels.
double GetScreenLength(const CPoint3d& start, const CPoint3d& end, IModelView* view)
{
    CPoint3d a, b;
    const double scale = view->GetPixelSizeScale();
    // The projected distance is used only when both points project and the scale is positive; the
    // pixel-size scale turns it into window pixels.
    if (view->ModelToScreen(start, a) && view->ModelToScreen(end, b) && scale > 0.0)
        return std::hypot(b.x - a.x, b.y - a.y) / scale;
    const CPoint3d middle = CPoint3d(start, 0.5, end - start);
    // Fallback: the model length divided by the size of one pixel at the midpoint. For example, 10
    // units at 0.5 units per pixel gives 20. A non-positive pixel size gives 0.
    const double pixel = view->PixelsToModel(1, middle);
    return pixel > 0.0 ? start.DistanceTo(end) / pixel : 0.0;
}

}  // namespace

// Maps the option to a row: below 2 uses row 0, 2 or 3 uses row 1, 4 to 9 use option minus 2, and
// 10 or more use row 8. The column is the number of boundaries at or below the depth. For example,
// option 6 at depth 0.16 passes 0.05, 0.10 and 0.15, giving row 4, column 3 and width 5. A
// negative or NaN depth stays in column 0.
int CEdge::GetDepthCueWidth(int depthCueWidth, double depth)
{
    int row = 0;
    if (depthCueWidth >= 10)
        row = 8;
    else if (depthCueWidth >= 4)
        row = depthCueWidth - 2;
    else if (depthCueWidth >= 2)
        row = 1;
    int column = 0;
    for (double boundary : kDepthColumns)
        column += depth >= boundary ? 1 : 0;
    return kDepthCueWidths[row][column];
}

// Builds the record in the scope's own storage and publishes its address thread-wide. The record
// stays valid only while this scope object lives.
CEdge::OptionsScope::OptionsScope(IModelView* view) : m_previous(t_scopedOptions)
{
    auto* scoped = new (&m_storage) ScopedOptions;
    // The check keeps the placement new inside storage that is large enough and aligned enough.
    static_assert(sizeof(ScopedOptions) <= sizeof(m_storage) && alignof(ScopedOptions) <= alignof(Storage));
    scoped->view = view;
    scoped->options = view ? view->GetRenderingOptions() : nullptr;
    scoped->display = GetEdgeDisplayOptions(scoped->options);
    scoped->style = ReadStyle(scoped->options);
    t_scopedOptions = scoped;
}

CEdge::OptionsScope::~OptionsScope()
{
    auto* scoped = std::launder(reinterpret_cast<ScopedOptions*>(&m_storage));
    // Puts the outer scope back before destroying this record, so the thread-local never points at
    // a destroyed object.
    t_scopedOptions = static_cast<const ScopedOptions*>(m_previous);
    scoped->~ScopedOptions();
}

// Reuses the scope's captured pointer when view and options match; otherwise it looks the options
// up again.
const IEdgeDisplayOptions* CEdge::DisplayOptionsOf(IModelView* view)
{
    const IRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr;
    if (const ScopedOptions* scoped = ScopedFor(view, options))
        return scoped->display;
    return GetEdgeDisplayOptions(options);
}

void CEdge::Draw(IModelView* view)
{
    if (!view)
        return;
    // Mode selection: plain by default. With edge effects on, plain and styled are both drawn only
    // when the view has the effects feature. Stroke edges force the styled pass alone, whatever
    // came before.
    const EdgeStyle style = StyleOf(view);
    int mode = kDrawPlain;
    if (style.effects)
        mode = (view->GetFeatures() & kEdgeEffectsFeature) ? kDrawPlainAndStyled : kDrawPlain;
    if (style.edgeKind == kStrokeEdges)
        mode = kDrawStyled;
    // Stipple and width changed by any pass are restored when Draw returns. The colour and
    // lighting are not restored.
    const LineStateScope restore(view);
    DrawSegment(view, mode);
}

void CEdge::DrawSegment(IModelView* view, int mode)
{
    if (!view || !m_start || !m_end)
        return;
    // With the edge-display option at 2, an edge that has an edge use is not drawn here; only
    // edges with no use reach the line.
    if (StyleOf(view).edgeDisplay == 2 && m_firstUse)
        return;
    // Forced drawing skips the visibility test.
    if (!view->IsForcedDrawing() && !IsVisible(view))
        return;
    // The positions are copied into DrawEdgeLine's by-value parameters because DrawExtensions
    // lengthens them in place. The vertices themselves never move.
    DrawEdgeLine(view, m_start->GetPosition(), m_end->GetPosition(), mode);
}

void CEdge::DrawEdgeLine(IModelView* view, CPoint3d start, CPoint3d end, int mode)
{
    // A line lying in a section plane would flicker against the cut.
    const CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    // A non-zero mask means at least one plane contains the whole segment.
    if (planes && !planes->IsEmpty() && planes->GetContainingMask(start, end) != 0)
        return;
    const EdgeStyle style = StyleOf(view);
    const bool soft = style.hideSoftEdges && (m_flags & kSoft);
    if (mode & kDrawPlain) {
        // The plain pass draws whenever hidden geometry is shown. Otherwise it draws only for a
        // non-soft edge with a non-zero edge-display option.
        if ((!soft && style.edgeDisplay != 0) || style.hiddenShown)
            view->DrawLine(start, end);
        // Only kDrawPlainAndStyled goes on to the styled pass after the plain line.
        if (mode == kDrawPlain)
            return;
    }

    double width = 1.0;
    int lineStyle = ((m_flags & kHidden) || HasHiddenInstanceOnPath(view)) ? kHiddenLine : kSolidLine;
    const DrawingMode drawingMode = view->GetDrawingMode();
    // Without the effects feature, no extension or profile handling happens; a selected soft edge
    // just gets the soft style.
    if (!(view->GetFeatures() & kEdgeEffectsFeature)) {
        if (soft && IsSelected())
            lineStyle = kSoftLine;
    } else {
        // Extensions run first so the lengthened endpoints feed every line drawn below.
        if (style.extension && style.edgeKind != kStrokeEdges)
            DrawExtensions(start, end, view);
        const bool profilesOnly = style.profiles && style.edgeDisplay == 0;
        double profileWidth = 1.0;
        // The silhouette test walks the edge's uses, so it runs only when its answer matters: a
        // profile width other than 1, or profiles-only display. In the item buffer it runs only
        // for profiles-only display.
        int silhouette = -1;  // not yet computed
        if ((style.profiles && drawingMode != DrawingMode::kItemBuffer) || profilesOnly) {
            profileWidth = style.profileWidth;
            if (profileWidth != 1.0 || profilesOnly)
                silhouette = IsSilhouette(view) ? 1 : 0;
        }
        bool profile = silhouette == 1;
        // In profiles-only display, an edge that is not a profile draws nothing unless it is
        // selected.
        if (!profile && profilesOnly && !IsSelected())
            return;
        // A soft edge that is a profile is drawn as a profile. Any other soft edge needs selection
        // or shown hidden geometry, and then it takes the soft style.
        if (!profile && soft) {
            if (silhouette < 0)
                silhouette = IsSilhouette(view) ? 1 : 0;
            profile = silhouette == 1;
            if (!profile) {
                if (!IsSelected() && !style.hiddenShown)
                    return;
                lineStyle = kSoftLine;
            }
        }
        if (profile) {
            view->SetLineStipple(0);
            // The item buffer keeps width 1 even for profiles.
            if (drawingMode != DrawingMode::kItemBuffer)
                width = profileWidth;
        }
    }

    const bool highlight = CRenderingOptions::IsSelectionHighlightEnabled() && IsPathSelected(view);
    const bool selected = IsSelected() || highlight;
    // Locking applies only to a selected edge, and it picks the locked colour instead of the
    // selected one.
    const bool locked = selected && ((m_flags & kSecondHighlight) || HasFlaggedInstanceOnPath(view));
    // Decoration (depth cue, jitter, endpoints) is only for full-detail, unselected, solid,
    // non-stroke lines. Every other case goes to the plain line with its style and selection
    // state.
    if (view->IsFullDetail() && !selected && lineStyle == kSolidLine && style.edgeKind != kStrokeEdges)
        DrawDecoratedLine(start, end, width, view);
    else
        DrawPlainLine(start, end, width, view, lineStyle, selected, locked, highlight);
}

void CEdge::DrawPlainLine(const CPoint3d& start, const CPoint3d& end, double width, IModelView* view,
                          int style, bool selected, bool locked, bool highlight)
{
    const EdgeStyle options = StyleOf(view);
    const DrawingMode drawingMode = view->GetDrawingMode();
    // Selection overrides the passed width outside the item buffer. A path highlight gives width
    // 1; wide profiles or jitter give the profile width; anything else gives width 2.
    if (selected && drawingMode != DrawingMode::kItemBuffer) {
        view->SetColor(locked ? options.lockedColor : options.selectedColor);
        if (highlight)
            width = 1.0;
        else if ((options.profiles && options.profileWidth > 2) || options.jitter)
            width = options.profileWidth;
        else
            width = 2.0;
    }
    if (view->DrawsStrokeEdges()) {
        if (drawingMode == DrawingMode::kItemBufferReady && style == kSolidLine) {
            // Every edge of a curve draws the whole chain, so the stroke runs unbroken.
            std::vector<CVertex*> vertices;
            // A curve supplies all its vertices in order; a lone edge uses its two endpoints. Null
            // vertices are dropped, and fewer than two remaining means nothing is drawn.
            if (CCurve* curve = GetCurve())
                curve->GetVerticesInOrder(vertices);
            else
                vertices = {m_start, m_end};
            std::vector<CEntity*> chain(vertices.begin(), vertices.end());
            std::erase(chain, nullptr);
            if (chain.size() < 2)
                return;
            orbisk::NPREdgeSettings* strokes = view->GetStrokeEdgeSettings();
            if (strokes)
                strokes->BeginDraw();
            // The flag tells the stroke renderer whether the line is wider than 1.
            view->DrawStrokePolyline(chain, width != 1.0);
            // During a stage pass the bracket is left open, and only BeginDraw is called here.
            if (strokes && !strokes->IsStagePass())
                strokes->EndDraw();
            return;
        }
        // In the flat item-buffer pass, stroke views draw only solid lines.
        if (drawingMode == DrawingMode::kItemBuffer && style != kSolidLine)
            return;
        // Inside the stroke bracket the projection is in window pixels: no model line fits it.
        const orbisk::NPREdgeSettings* strokes = view->GetStrokeEdgeSettings();
        if (drawingMode == DrawingMode::kItemBufferReady && strokes && strokes->IsBegun())
            return;
    }
    // A style outside the stipple table falls back to the solid entry.
    const int index = style >= 0 && style <= kSoftLine ? style : kSolidLine;
    view->SetLineStipple(kStipples[index]);
    view->SetLineWidth(width);
    view->DrawLine(start, end);
}

void CEdge::DrawDecoratedLine(const CPoint3d& start, const CPoint3d& end, double minimumWidth,
                              IModelView* view)
{
    const EdgeStyle style = StyleOf(view);
    double width = 1.0;
    const CViewDefinition* definition = view->GetViewDefinition();
    // Depth cue needs the option, a width option of at least 2 and a view definition; otherwise
    // the base width is 1. Depth is the eye-to-midpoint distance as a fraction of the near-far
    // range. For example, near 10, far 110 and distance 40 give 0.30; with option 5 that is row 3,
    // column 7 and width 3.
    if (style.depthCue && style.depthCueWidth >= 2 && definition) {
        const double nearDistance = definition->GetNear();
        const double farDistance = definition->GetFar();
        CPoint3d middle(start, 0.5, end - start);
        // A view with elements moves the midpoint by its transform before measuring from the eye.
        if (view->HasElements())
            view->GetTransform().TransformPoint(middle);
        // A collapsed depth range leaves every edge at the nearest width rather than dividing by 0.
        const double range = farDistance - nearDistance;
        const double depth =
            range > 0.0 ? (definition->GetCamera().GetEye().DistanceTo(middle) - nearDistance) / range : 0.0;
        width = GetDepthCueWidth(style.depthCueWidth, depth);
    }
    // The caller's width, such as a profile width, is a floor under the depth-cue width.
    width = std::max(width, minimumWidth);
    auto drawPiece = [&](const CPoint3d& a, const CPoint3d& b, double w) {
        if (style.jitter)
            DrawJitteredLine(a, b, w, view);
        else
            DrawPlainLine(a, b, w, view, kSolidLine, false);
    };
    drawPiece(start, end, width);

    if (!style.endpoints)
        return;
    // Endpoint marks are drawn 2 wider than the line they sit on.
    width += 2.0;
    CVector3d direction = end - start;
    // Each mark is capped at a third of the edge, so the two marks never meet.
    const double third = direction.Length() / 3.0;
    direction.Normalize();
    CCurve* curve = GetCurve();
    // A closed curve has no ends, so it gets no marks.
    if (curve && curve->IsClosed(true))
        return;
    // On a curve, only the first edge marks its start and only the last edge marks its end. Both
    // marks point inward along the edge.
    if (!curve || curve->GetFirstEdge() == this) {
        CVector3d mark = PixelStep(view, style.endpointLength, start, direction);
        if (mark.Length() > third)
            mark.SetLength(third);
        drawPiece(start, start + mark, width);
    }
    if (!curve || curve->GetLastEdge() == this) {
        CVector3d mark = PixelStep(view, style.endpointLength, end, direction);
        if (mark.Length() > third)
            mark.SetLength(third);
        drawPiece(end, end - mark, width);
    }
}

void CEdge::DrawJitteredLine(const CPoint3d& start, const CPoint3d& end, double width, IModelView* view)
{
    using orbisk::utils::RandomDouble;
    using orbisk::utils::RandomInt;
    const double length = GetScreenLength(start, end, view);
    // This also rejects NaN, which fails every comparison.
    if (!(length >= 1.0))
        return;
    if (length < 10.0) {
        // A short line is drawn once, unjittered, and only when a random value drawn between 0 and
        // its length exceeds 2. No random value below 2 can pass, so such lines are never drawn.
        if (RandomDouble(0.0, length) > 2.0)
            DrawPlainLine(start, end, width, view, kSolidLine, false);
        return;
    }
    // Compared before converting: a damaged model's edge can span more pixels than an int holds.
    const int pixels = length >= 20.0 ? 2 : static_cast<int>(std::floor(length / 10.0));
    CVector3d atStart, atEnd;
    view->PixelsToLocalSize(atStart, pixels, start);
    view->PixelsToLocalSize(atEnd, pixels, end);
    // One stroke per jitter pixel, plus one more when a random value drawn between 0 and the
    // length exceeds 10.
    const int strokes = pixels + (RandomDouble(0.0, length) > 10.0 ? 1 : 0);
    // The strokes are drawn unlit in the edge's view colour, and the lighting is left off
    // afterwards.
    view->SetLighting(false);
    const CColor color = GetColorForView(view);
    // Each coordinate moves by -1, 0 or +1 jitter steps, chosen independently, so every stroke
    // lands slightly off the edge.
    auto shake = [](const CPoint3d& p, const CVector3d& step) {
        return CPoint3d(p.x + RandomInt(-1, 1) * step.x, p.y + RandomInt(-1, 1) * step.y,
                        p.z + RandomInt(-1, 1) * step.z);
    };
    for (int i = 0; i < strokes; ++i) {
        const CPoint3d a = shake(start, atStart);
        const CPoint3d b = shake(end, atEnd);
        view->DrawStyledLine(a, b, color, width, 0);
    }
}

void CEdge::DrawExtensions(CPoint3d& start, CPoint3d& end, IModelView* view)
{
    if (!m_start || !m_end)
        return;
    CVector3d along = end - start;
    const double length = along.Length();
    // A zero-length edge cannot be normalized and gets no extension.
    if (!along.Normalize())
        return;
    const int pixels = StyleOf(view).extensionLength;
    if (const CViewDefinition* definition = view->GetViewDefinition()) {
        CVector3d seen = along;
        if (view->HasElements()) {
            const auto transform = view->GetTransform();
            seen = transform.MultiplyPoint(end) - transform.MultiplyPoint(start);
            seen.Normalize();
        }
        // An edge seen nearly end-on (|cos| above 0.707, within about 45 degrees of the camera
        // direction) is not extended.
        if (std::abs(seen.Dot(CVector3d(definition->GetCamera().GetDirection()))) > kNearlyParallel)
            return;
    }
    // The edge must span at least two extensions. For example, 5 pixels at 0.1 units per pixel
    // needs a length of 1.0.
    if (length < 2.0 * pixels * view->PixelsToModel(1, start))
        return;
    // Each extension is capped at half the edge's length.
    const double half = length / 2.0;
    CCurve* curve = GetCurve();
    // A corner: another edge at the vertex, off this edge's curve and not nearly collinear.
    auto cornerAt = [&](const CVertex* vertex) {
        // Edges of the same curve are skipped, so only joints between different curves count as
        // corners.
        for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
            const CEdge* other = vertex->GetEdge(i);
            if (!other || other == this || !other->m_start || !other->m_end)
                continue;
            if (curve && other->GetCurve() == curve)
                continue;
            CVector3d direction = other->m_end->GetPosition() - other->m_start->GetPosition();
            if (direction.Normalize() && std::abs(direction.Dot(along)) < kNearlyParallel)
                return true;
        }
        return false;
    };
    // The step points along the edge, so subtracting it pushes the start outward. A step that is
    // too long ends the method, so the end is not extended either.
    if (m_start->GetEdgeCount() > 1 && (!curve || curve->GetFirstEdge() == this) && cornerAt(m_start)) {
        const CVector3d step = PixelStep(view, pixels, start, along);
        if (step.Length() > half)
            return;
        start -= step;
    }
    // The end extension is simply skipped when it is too long.
    if (m_end->GetEdgeCount() >= 2 && (!curve || curve->GetLastEdge() == this) && cornerAt(m_end)) {
        const CVector3d step = PixelStep(view, pixels, end, along);
        if (step.Length() <= half)
            end += step;
    }
}

bool CEdge::IsSilhouetteFor(const CVector3d& direction) const
{
    const CEdgeUse* first = m_firstUse;
    // An edge with no use, or with a single use, is always a silhouette.
    if (!first || first->GetPartner() == first || !first->GetPartner())
        return true;
    // The threshold ignores faces whose normal is almost perpendicular to the direction, so
    // edge-on faces do not decide the result.
    const double limit = direction.LengthSquared() * 1e-6;
    bool seen[2] = {false, false};
    const CEdgeUse* use = first;
    // A bounded walk: a broken partner ring must not loop forever.
    for (int guard = 0; use && guard < 65536; ++guard) {
        const CFace* face = As<CFace>(use->GetFace());
        if (face) {
            const double facing = direction.Dot(face->GetPlane().GetNormal());
            if (facing * facing >= limit) {
                // The slot combines the use's orientation with the side the face turns toward the
                // direction. Faces in both slots mean the edge lies between a front-facing and a
                // back-facing face, so it is not a silhouette.
                seen[use->IsReversed() == (facing < 0.0) ? 1 : 0] = true;
                if (seen[0] && seen[1])
                    return false;
            }
        }
        // The walk follows partners until it comes back to the first use, or hits a null partner
        // or the guard.
        use = use->GetPartner();
        if (use == first)
            break;
    }
    return true;
}

bool CEdge::IsSilhouette(IModelView* view)
{
    // Fewer than two uses, without walking the ring.
    if (!m_firstUse || !m_firstUse->GetPartner() || m_firstUse->GetPartner() == m_firstUse)
        return true;
    if (!view || !m_start || !m_end)
        return false;
    // Perspective measures from the eye to the edge's midpoint; parallel projection uses the
    // single view direction.
    if (IsPerspective(view))
        return IsSilhouetteFor(GetMidpoint() - view->GetEyePoint());
    return IsSilhouetteFor(view->GetViewDirection());
}

bool CEdge::Pick(IPickHelper* picker, double& depth, double& distance)
{
    depth = distance = 0.0;
    if (!picker || !m_start || !m_end)
        return false;
    const CRay3d ray = picker->GetLocalRay();
    // The edge becomes an infinite line from its start toward its end, so the closest point can
    // lie beyond the segment.
    const CRay3d line(m_start->GetPosition(), CUnitVector3d(m_start->GetPosition(), m_end->GetPosition()));
    CPoint3d onRay, onEdge;
    if (!ray.ClosestPoints(line, onRay, onEdge))
        return false;
    // Depth and distance are both the ray parameter of the closest point on the ray.
    depth = distance = ray.origin.DistanceTo(onRay);
    return true;
}

int CEdge::PickInside(IPickHelper* picker)
{
    if (!picker || !m_start || !m_end)
        return 0;
    if (!picker->GetPicksSoftEdges() && !IsSelected()) {
        IModelView* view = picker->GetView();
        const EdgeStyle style = StyleOf(view);
        // An unselected soft edge that is neither a silhouette nor drawn because hidden geometry
        // is shown cannot be picked, unless the picker takes soft edges or this is a window pick
        // on a picker with elements.
        const bool undrawnSoft =
            !style.hiddenShown && style.hideSoftEdges && (m_flags & kSoft) && !IsSilhouette(view);
        if (undrawnSoft && !(picker->HasElements() && picker->GetPickMode() == IPickHelper::kWindowPick))
            return 0;
    }
    if (!picker->IsEntityVisible(this))
        return 0;
    // The segment test decides the result only after the soft and visibility filters pass.
    return picker->PickSegment(m_start->GetPosition(), m_end->GetPosition());
}

bool CEdge::PickRay(IPickHelper*, const CRay3d& ray, CPoint3d& point, CVector3d&, void*)
{
    return PickLine(CLine3d(ray, false, true), point, true);
}

bool CEdge::PickLine(const CLine3d& line, CPoint3d& point, bool skipHidden)
{
    // With skipHidden, a hidden edge never answers.
    if (skipHidden && IsHidden(nullptr))
        return false;
    if (!m_start || !m_end)
        return false;
    CPoint3d nearest;
    orbisk::geometry::ClosestPointOnSegmentToLine(m_start->GetPosition(), m_end->GetPosition(), line.origin,
                                                  line.direction, nearest);
    // The closest segment point must lie on the line itself, not merely near it.
    if (!nearest.IsOnLine(line))
        return false;
    const double t = line.GetParameter(nearest);
    // Points behind the line's origin are rejected, and so are points past t1 when the line has an
    // end.
    if (t <= -kGeomTolerance)
        return false;
    if (line.HasEnd() && t >= line.t1 + kGeomTolerance)
        return false;
    point = nearest;
    return true;
}
