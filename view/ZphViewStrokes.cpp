// Stroke edges of the model view: the item buffer that tells where an edge is visible, and the
// stroking of a polyline into textured hand-drawn strips in window pixels.
//
// A polyline is sampled along its window projection; runs of samples whose item id shows in
// the item buffer become stretches, and each stretch long enough becomes one stroke. Strokes are
// drawn inside the view's stroke bracket (NPREdgeSettings), which sets up the pixel projection,
// blending and texturing; this file only lays the strips.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "database/Entity.h"
#include "settings/NPREdge.h"
#include "settings/RenderingOptions.h"
#include "settings/Style.h"
#include "settings/ZphStyle.h"
#include "topology/Vertex.h"
#include "view/ItemBuffer.h"
#include "view/StrokeWidth.h"
#include "view/ZphView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Drawing mode 2: the item buffer is ready and the strokes may be laid.
// Samples along a segment, in pixels: every 8 unless the stroke quality asks for every pixel.
constexpr double kCoarseStep = 8.0;
constexpr double kFineStep = 1.0;
// A segment leaving through the near plane is cut a little in front of it.
constexpr double kNearMargin = 0.1;
// With a width floor no stroke is thinner than this factor of the set's width.
constexpr double kWidthFloor = 1.25;

orbisk::NPREdge* StrokeSetOf(CZphStyle* style)
{
    return style ? style->GetStyle().GetNPREdge() : nullptr;
}

using StrokePoint = CZphView::StrokePoint;

StrokePoint Lerp(const StrokePoint& a, const StrokePoint& b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.depth + t * (b.depth - a.depth)};
}

double LerpFactor(double a, double b, double t)
{
    return a + t * (b - a);
}

// A window point of a polyline with its width factor.
struct StrokeSample {
    StrokePoint point;
    double factor;
};

StrokeSample Lerp(const StrokeSample& a, const StrokeSample& b, double t)
{
    return {Lerp(a.point, b.point, t), LerpFactor(a.factor, b.factor, t)};
}

double Distance(const StrokePoint& a, const StrokePoint& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Moves the point by the distance along the unit direction from -> to.
void MoveTowards(StrokePoint& point, StrokePoint from, StrokePoint to, double distance)
{
    const double length = Distance(from, to);
    if (length <= 0.0)
        return;
    point.x += (to.x - from.x) / length * distance;
    point.y += (to.y - from.y) / length * distance;
}

struct Direction {
    double x = 1.0;
    double y = 0.0;
};

Direction Normalised(double x, double y, const Direction& fallback)
{
    const double length = std::hypot(x, y);
    if (length <= 1e-12)
        return fallback;
    return {x / length, y / length};
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The item buffer.

CItemBuffer* CZphView::CreateItemBuffer()
{
    return new CItemBuffer(this, IsHardwareAccelerated());
}

CItemBuffer* CZphView::GetItemBuffer()
{
    return m_itemBuffer.get();
}

bool CZphView::PrepareItemBuffer()
{
    if (!m_itemBuffer)
        m_itemBuffer.reset(CreateItemBuffer());
    const bool rendered = m_itemBuffer->Render();
    m_frame.drawingMode = DrawingMode::kItemBufferReady;
    return rendered;
}

orbisk::NPREdgeSettings* CZphView::GetStrokeEdgeSettings()
{
    return &m_strokeSettings;
}

// ----------------------------------------------------------------------------------------------
// Stroked polylines.

double StrokeDepthFactor(double distance, double nearDistance, double farDistance)
{
    if (farDistance <= nearDistance)
        return 1.0;
    return 1.0 - (distance - nearDistance) / (farDistance - nearDistance);
}

double StrokeWidthFactor(double depthFactor, bool depthCue, bool widthFloor)
{
    // Near strokes a little wider than the set's width, far ones down to a tenth of it.
    double factor = depthCue ? depthFactor * 1.15 + 0.1 : 1.0;
    if (widthFloor)
        factor = std::max(factor, kWidthFloor);
    return factor;
}

void CZphView::DrawStrokePolyline(const std::vector<CEntity*>& points, bool widthFloor)
{
    orbisk::NPREdge* strokes = StrokeSetOf(GetActiveStyle());
    // A set that cannot draw strokes (no variants, no width, images missing) draws nothing; nor
    // does anything outside the bracket, whose pixel projection the strokes are laid in.
    if (!strokes || !strokes->HasUsableStrokes() || points.size() < 2 || !m_strokeSettings.IsBegun())
        return;
    const uint32_t id = static_cast<uint32_t>(m_frame.itemColorCounter - 1);
    CRenderingOptions* options = GetRenderingOptions();
    const bool depthCue = options && options->GetDepthCue();
    const double nearDistance = m_viewDefinition.GetNear();
    const double farDistance = m_viewDefinition.GetFar();
    const CCamera& camera = m_viewDefinition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    CVector3d direction = camera.GetDirection();
    direction.Normalize();
    int viewportX = 0;
    int viewportY = 0;
    int width = 0;
    int height = 0;
    m_viewDefinition.GetViewport(viewportX, viewportY, width, height);

    auto factorAt = [&](const CPoint3d& model) {
        return depthCue ? StrokeDepthFactor((model - eye).Length(), nearDistance, farDistance) : 1.0;
    };
    struct Projected {
        CPoint3d model;
        StrokeSample window;
        bool inFront;
    };
    std::vector<Projected> vertices;
    vertices.reserve(points.size());
    for (CEntity* entity : points) {
        if (!entity || entity->GetEntityType() != kEntityVertex)
            continue;
        const CPoint3d local = static_cast<CVertex*>(entity)->GetPosition();
        const CPoint3d model = ToModel(local);
        CPoint3d window;
        m_viewDefinition.ModelToScreen(model, window);
        vertices.push_back({model, {{window.x, window.y, window.z}, factorAt(model)}, window.z <= 1.0});
    }
    if (vertices.size() < 2)
        return;

    const double step = m_strokeQuality ? kCoarseStep : kFineStep;
    // Lengths are measured against the whole image, so that a tiled image drops out and fades
    // the same strokes as one drawn in one piece.
    int imageWidth = 0;
    int imageHeight = 0;
    GetImageSize(imageWidth, imageHeight);
    const double diagonal = std::hypot(static_cast<double>(imageWidth), static_cast<double>(imageHeight));
    const double minLength = diagonal * strokes->GetDropoutLength();
    const double fadeLength = diagonal * (strokes->GetFadeFactor() * strokes->GetDropoutLength());
    const int minSamples = std::max(2, static_cast<int>(std::trunc(minLength / step)));

    // Where a segment crosses the plane just in front of the near plane, in window terms.
    auto nearCrossing = [&](const Projected& inFront, const Projected& behind) {
        const double cutDistance = nearDistance + kNearMargin;
        const double a = (inFront.model - eye).Dot(direction) - cutDistance;
        const double b = (behind.model - eye).Dot(direction) - cutDistance;
        const double t = a - b != 0.0 ? a / (a - b) : 0.0;
        const CPoint3d model = inFront.model + (behind.model - inFront.model) * t;
        CPoint3d window;
        m_viewDefinition.ModelToScreen(model, window);
        return StrokeSample{{window.x, window.y, window.z}, factorAt(model)};
    };

    std::vector<StrokePoint> stretch;
    std::vector<double> factors;
    auto append = [&](const StrokeSample& sample) {
        stretch.push_back(sample.point);
        factors.push_back(sample.factor);
    };
    bool open = false;
    bool startsAtBreak = false;
    int samples = 0;
    auto close = [&](bool endsAtBreak) {
        if (open && samples >= minSamples)
            DrawStrokeStretch(stretch, factors, minLength, fadeLength, startsAtBreak, endsAtBreak,
                              widthFloor);
        stretch.clear();
        factors.clear();
        open = false;
        samples = 0;
    };

    CItemBuffer* buffer = m_itemBuffer.get();
    const size_t last = vertices.size() - 1;
    for (size_t k = 1; k < vertices.size(); ++k) {
        const Projected& from = vertices[k - 1];
        const Projected& to = vertices[k];
        if (!from.inFront && !to.inFront) {
            close(true);
            continue;
        }
        const StrokeSample a = from.inFront ? from.window : nearCrossing(to, from);
        const StrokeSample b = to.inFront ? to.window : nearCrossing(from, to);
        if ((a.point.x < 0 && b.point.x < 0) || (a.point.x > width && b.point.x > width) ||
            (a.point.y < 0 && b.point.y < 0) || (a.point.y > height && b.point.y > height)) {
            close(true);
            continue;
        }
        const double length = Distance(a.point, b.point);
        if (vertices.size() == 2 && length < minLength)
            return;
        const int n = static_cast<int>(std::trunc(length / step + 1));
        for (int j = 0; j < n; ++j) {
            const double t = (j + 0.5) / n;
            const StrokeSample sample = Lerp(a, b, t);
            bool visible = true;
            if (buffer) {
                // The buffer covers the whole image; a tile's pixels lie inside it.
                CPoint2d inImage;
                TilePixelToImagePixel(inImage, CPoint2d(sample.point.x, sample.point.y));
                visible = buffer->ContainsItemNear(inImage.x, inImage.y, id);
            }
            if (visible) {
                if (!open) {
                    const bool polylineStart = k == 1 && j == 0;
                    append(polylineStart ? a : sample);
                    startsAtBreak = !polylineStart;
                    open = true;
                }
                ++samples;
            } else if (open) {
                append(Lerp(a, b, static_cast<double>(j) / n));
                close(true);
            }
        }
        if (!open)
            continue;
        append(b);
        if (k == last)
            close(false);
    }
    close(true);
}

void CZphView::DrawStrokeStretch(std::vector<StrokePoint> stretch, std::vector<double> factors,
                                 double minLength, double fadeLength, bool startsAtBreak, bool endsAtBreak,
                                 bool widthFloor)
{
    orbisk::NPREdge* strokes = StrokeSetOf(GetActiveStyle());
    if (!strokes || !strokes->HasUsableStrokes() || factors.size() != stretch.size())
        return;
    const uint32_t id = static_cast<uint32_t>(m_frame.itemColorCounter - 1);
    // Repeated points would give segments without a direction.
    size_t kept = 0;
    for (size_t i = 0; i < stretch.size(); ++i) {
        if (kept > 0 && Distance(stretch[kept - 1], stretch[i]) < 1e-9)
            continue;
        stretch[kept] = stretch[i];
        factors[kept] = factors[i];
        ++kept;
    }
    stretch.resize(kept);
    factors.resize(kept);
    if (stretch.size() < 2)
        return;
    CRenderingOptions* options = GetRenderingOptions();
    const double pixelScale = GetPixelSizeScale();
    StrokePoint& first = stretch.front();
    StrokePoint& last = stretch.back();
    const StrokePoint second = stretch[1];
    const StrokePoint beforeLast = stretch[stretch.size() - 2];

    // A stroke stops short of the place where its edge passes behind something.
    if (strokes->GetUseHalo()) {
        const double halo = strokes->GetHaloLength() * pixelScale;
        if (startsAtBreak)
            MoveTowards(first, first, second, halo);
        if (endsAtBreak)
            MoveTowards(last, last, beforeLast, std::min(halo, 0.5 * Distance(beforeLast, last)));
    }
    if (options && options->GetExtension()) {
        const double extension = options->GetExtensionLength() * pixelScale;
        if (!startsAtBreak)
            MoveTowards(first, second, first, std::min(extension, 0.5 * Distance(first, second)));
        if (!endsAtBreak)
            MoveTowards(last, beforeLast, last, extension);
    }

    const size_t segments = stretch.size() - 1;
    std::vector<double> lengths(segments);
    std::vector<Direction> directions(segments);
    double total = 0.0;
    for (size_t i = 0; i < segments; ++i) {
        lengths[i] = Distance(stretch[i], stretch[i + 1]);
        directions[i] = Normalised(stretch[i + 1].x - stretch[i].x, stretch[i + 1].y - stretch[i].y,
                                   i > 0 ? directions[i - 1] : Direction{});
        total += lengths[i];
    }
    // The mitre at each inner vertex halves the turn between its two segments.
    std::vector<Direction> mitres(segments + 1);
    mitres[0] = directions[0];
    mitres[segments] = directions[segments - 1];
    for (size_t i = 1; i < segments; ++i)
        mitres[i] = Normalised(directions[i - 1].x + directions[i].x, directions[i - 1].y + directions[i].y,
                               directions[i]);

    if (total < minLength || total <= 0.0)
        return;
    CColor color = m_color;
    if (total < fadeLength && fadeLength > minLength) {
        const double alpha = (total - minLength) / (fadeLength - minLength);
        color.SetAlphaUnit(alpha);
    }
    const GLuint texture = strokes->GetStrokeTexture(total, id);
    if (texture == 0)
        return;

    EndPrimitive();
    SetColor(color);
    glBindTexture(GL_TEXTURE_2D, texture);
    BeginPrimitive(GL_TRIANGLE_STRIP);
    const bool depthCue = options && options->GetDepthCue();
    const double strokeWidth = strokes->GetWidth();
    int viewportX = 0;
    int viewportY = 0;
    int width = 0;
    int height = 0;
    m_viewDefinition.GetViewport(viewportX, viewportY, width, height);
    auto emit = [&](const StrokePoint& p, double factor, const Direction& along, double s) {
        const double half =
            strokeWidth * 0.5 * StrokeWidthFactor(factor, depthCue, widthFloor) * m_lineWidthScale;
        // The perpendicular of the direction, in window pixels (y down).
        const double px = -along.y * half;
        const double py = along.x * half;
        glTexCoord2d(s, 0.0);
        glVertex3d(p.x + px, height - (p.y + py), 0.5);
        glTexCoord2d(s, 1.0);
        glVertex3d(p.x - px, height - (p.y - py), 0.5);
    };
    double lengthSoFar = 0.0;
    for (size_t i = 0; i < segments; ++i) {
        const int pieces = static_cast<int>(std::trunc(lengths[i] / (2.0 * strokeWidth) + 1.5));
        for (int j = i == 0 ? 0 : 1; j <= pieces; ++j) {
            const double r = static_cast<double>(j) / pieces;
            const StrokePoint p = Lerp(stretch[i], stretch[i + 1], r);
            const double s = (lengthSoFar + r * lengths[i]) / total;
            const Direction& along = j == 0 ? mitres[i] : (j == pieces ? mitres[i + 1] : directions[i]);
            emit(p, LerpFactor(factors[i], factors[i + 1], r), along, s);
        }
        lengthSoFar += lengths[i];
    }
    EndPrimitive();
}
