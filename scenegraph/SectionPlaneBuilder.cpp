#include "scenegraph/SectionPlaneBuilder.h"

#include "geometry/BoundingBox2d.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtNodes.h"
#include "topology/SectionPlane.h"

namespace zephyron::graphics {

namespace {

using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::geometry::CBoundingBox2d;

// The rectangle reaches past the component by this share of its mean side on every side.
constexpr double kMarginFraction = 0.1;
// The markers' size as a share of the rectangle's diagonal.
constexpr double kMarkerFraction = 0.05;
// Where a side's dashes start and end, as fractions from its first corner: five dashes, the
// outer two long and three short ones in the middle, symmetric about the side's midpoint.
constexpr int kDashVerticesPerSide = 10;
constexpr float kDashFractions[4] = {0.4125f, 0.4375f, 0.4625f, 0.4875f};

struct SectionRect {
    float x0, y0, x1, y1;
};

igRef<Gap::Attrs::igGeometryAttr> MakePositions(const igVec3f* points, int count, int type, int primitives)
{
    igRef<Gap::Attrs::igGeometryAttr> geometry = Gap::Attrs::igGeometryAttr::_instantiate();
    geometry->configure(Gap::Gfx::igVertexFormat::positions(), count);
    for (int i = 0; i < count; ++i)
        geometry->setPosition(i, points[i]);
    geometry->setPrimitives(type, primitives);
    return geometry;
}

igRef<Gap::zephyron::GeometryShader> MakeGeometryNode(Gap::Attrs::igGeometryAttr* geometry)
{
    igRef<Gap::zephyron::GeometryShader> node = Gap::zephyron::GeometryShader::_instantiateFromPool();
    node->addAttr(geometry);
    return node;
}

// The four corners in the order the outline walks them.
void GetCorners(const SectionRect& r, float (&x)[4], float (&y)[4])
{
    const float xs[4] = {r.x0, r.x1, r.x1, r.x0};
    const float ys[4] = {r.y0, r.y0, r.y1, r.y1};
    for (int i = 0; i < 4; ++i) {
        x[i] = xs[i];
        y[i] = ys[i];
    }
}

igRef<Gap::Sg::igNode> MakeQuad(const SectionRect& r)
{
    const igVec3f corners[4] = {
        {r.x0, r.y0, 0.0f}, {r.x1, r.y0, 0.0f}, {r.x0, r.y1, 0.0f}, {r.x1, r.y1, 0.0f}};
    igRef<Gap::Attrs::igGeometryAttr> strip =
        MakePositions(corners, 4, Gap::Attrs::kPrimitiveTriangleStrips, 1);
    strip->setStripLength(0, 4);
    Gap::Math::igAABox bound;
    for (const igVec3f& corner : corners)
        bound.extend(corner);
    igRef<Gap::zephyron::GeometryShader> quad = MakeGeometryNode(strip.get());
    // After the attribute, whose arrival clears the bound.
    quad->setBound(&bound);
    return quad;
}

// Each side from A to B: A, four points from A towards B, the same four from B towards A, B;
// taken in pairs they make the side's five dashes.
igRef<Gap::Sg::igNode> MakeDashedRectangle(const SectionRect& r)
{
    float x[4], y[4];
    GetCorners(r, x, y);
    igVec3f points[4 * kDashVerticesPerSide];
    igVec3f* out = points;
    for (int side = 0; side < 4; ++side) {
        const igVec3f a(x[side], y[side], 0.0f);
        const igVec3f b(x[(side + 1) % 4], y[(side + 1) % 4], 0.0f);
        *out++ = a;
        for (float f : kDashFractions)
            *out++ = a + (b - a) * f;
        for (int i = 3; i >= 0; --i)
            *out++ = b + (a - b) * kDashFractions[i];
        *out++ = b;
    }
    return MakeGeometryNode(
        MakePositions(points, 4 * kDashVerticesPerSide, Gap::Attrs::kPrimitiveLines, 2 * kDashVerticesPerSide)
            .get());
}

// Posts of height h at the corners, each topped by two crossed arrowheads of size a pointing
// along the normal. The arrowheads are drawn outlined (polygon mode lines); an active plane's are
// drawn a second time in the mode inherited from above, so the active plane stands out.
igRef<Gap::Sg::igNode> MakeMarkers(const SectionRect& r, float h, float a, bool active)
{
    float x[4], y[4];
    GetCorners(r, x, y);
    igVec3f posts[8];
    igVec3f heads[32];
    for (int i = 0; i < 4; ++i) {
        posts[2 * i] = igVec3f(x[i], y[i], 0.0f);
        posts[2 * i + 1] = igVec3f(x[i], y[i], h);
        const igVec3f top(x[i], y[i], h);
        const igVec3f tip(x[i], y[i], h + a);
        igVec3f* head = heads + 8 * i;
        head[0] = igVec3f(x[i] - a, y[i], h);
        head[1] = tip;
        head[2] = top;
        head[3] = igVec3f(x[i] + a, y[i], h);
        head[4] = igVec3f(x[i], y[i] - a, h);
        head[5] = tip;
        head[6] = top;
        head[7] = igVec3f(x[i], y[i] + a, h);
    }

    igRef<Gap::Sg::igGroup> group = Gap::Sg::igGroup::_instantiate();
    group->appendChild(MakeGeometryNode(MakePositions(posts, 8, Gap::Attrs::kPrimitiveLines, 4).get()).get());

    igRef<Gap::Attrs::igGeometryAttr> strips =
        MakePositions(heads, 32, Gap::Attrs::kPrimitiveTriangleStrips, 8);
    for (int strip = 0; strip < 8; ++strip)
        strips->setStripLength(strip, 4);
    igRef<Gap::zephyron::GeometryShader> arrows = MakeGeometryNode(strips.get());

    igRef<Gap::Sg::igAttrSet> outlined = Gap::Sg::igAttrSet::_instantiate();
    igRef<Gap::Attrs::igPolygonModeAttr> mode = Gap::Attrs::igPolygonModeAttr::_instantiate();
    mode->setMode(Gap::Attrs::kPolygonLines);
    outlined->appendAttr(mode.get());
    outlined->appendChild(arrows.get());
    group->appendChild(outlined.get());
    if (active)
        group->appendChild(arrows.get());
    return group;
}

// The parent component's extent in the plane, in the frame's coordinates, widened on every side.
// A component without extent gives the origin's projection: a rectangle of no size.
CBoundingBox2d GetWidenedRect(CSectionPlane& plane)
{
    plane.UpdateRect();
    CBoundingBox2d rect = plane.GetRect();
    const double margin = (rect.x.GetLength() + rect.y.GetLength()) / 2.0 * kMarginFraction;
    rect.x.Expand(margin);
    rect.y.Expand(margin);
    return rect;
}

igRef<Gap::Sg::igNode> MakeSectionPlaneNode(CSectionPlane& plane)
{
    igRef<Gap::Sg::igTransform> frame = Gap::Sg::igTransform::_instantiate();
    Gap::Math::igMatrix44f matrix;
    MakeMatrix44f(plane.GetPlaneFrame(), matrix);
    frame->setMatrix(matrix);

    igRef<Gap::zephyron::SectionPlane> node = Gap::zephyron::SectionPlane::_instantiateFromPool();
    node->setEntity(&plane);
    Gap::zephyron::PolylineProperty key;
    GetElementProperty(&plane, &key);
    node->setProperty(key);
    node->setActive(plane.IsActive());
    frame->appendChild(node.get());

    const CBoundingBox2d rect = GetWidenedRect(plane);
    const SectionRect r{static_cast<float>(rect.x.min), static_cast<float>(rect.y.min),
                        static_cast<float>(rect.x.max), static_cast<float>(rect.y.max)};

    const igRef<Gap::Sg::igNode> quad = MakeQuad(r);
    node->appendChild(quad.get());
    node->setQuadGeometry(quad.get());

    igRef<Gap::Sg::igGroup> outline = Gap::Sg::igGroup::_instantiate();
    node->appendChild(outline.get());
    node->setOutlineGeometry(outline.get());
    outline->appendChild(MakeDashedRectangle(r).get());
    const float size = static_cast<float>(kMarkerFraction * rect.GetDiagonal());
    outline->appendChild(MakeMarkers(r, size / 2.0f, size / 2.0f, node->isActive()).get());
    return frame;
}

}  // namespace

igRef<Gap::Sg::igNode> SectionPlaneBuilder::Build() const
{
    igRef<Gap::Sg::igGroup> result = Gap::Sg::igGroup::_instantiate();
    for (CSectionPlane* plane : m_planes) {
        if (plane)
            result->appendChild(MakeSectionPlaneNode(*plane).get());
    }
    return result;
}

}  // namespace zephyron::graphics
