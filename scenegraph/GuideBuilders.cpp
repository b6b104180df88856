/*
 * Builds the scene nodes for guide lines and guide points from their topology entities. Each Build
 * walks its list in order, skips null entries, and makes one extension node per guide. That node
 * carries the entity and the element property read by GetElementProperty, and the guide's geometry
 * hangs under it. A guide line gets one geometry node holding rays or a bounded segment. A guide
 * point gets a camera-facing cross and, when it was measured from another point, a segment from
 * that point; the node also keeps pointers to both pieces so its shader can draw them one at a
 * time.
 */
#include "scenegraph/GuideBuilders.h"

#include "scenegraph/Conversions.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"

namespace zephyron::graphics {

namespace {

using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CVector3d;

// Half the size of a guide point's cross, in pixels once the transform above keeps it on screen.
constexpr float kCrossHalfSize = 3.0f;

// Narrows a double-precision point to the float vector the scene graph stores, component by
// component; the overload below does the same for directions.
igVec3f ToVec3f(const CPoint3d& p)
{
    return MakeVec3f(p.x, p.y, p.z);
}

igVec3f ToVec3f(const CVector3d& v)
{
    return MakeVec3f(v.x, v.y, v.z);
}

// A pooled Ray attribute, set from the origin and direction and added to the geometry; each guide
// line adds one or two of them.
void AddRay(Gap::Sg::igGeometry& geometry, const CPoint3d& origin, const CVector3d& direction)
{
    igRef<Gap::zephyron::Ray> ray = Gap::zephyron::Ray::_instantiateFromPool();
    ray->Init(ToVec3f(origin), ToVec3f(direction));
    geometry.addAttr(ray.get());
}

// Unbounded lines go as rays, whose far ends GL puts at infinity, so the guide meets the view's
// limits however far the camera moves.
void AddLineGeometry(Gap::Sg::igGeometry& geometry, const CLine3d& line)
{
    // With neither end, two opposite rays from the origin together cover the whole line.
    if (!line.HasStart() && !line.HasEnd()) {
        AddRay(geometry, line.origin, line.direction);
        AddRay(geometry, line.origin, -line.direction);
        return;
    }
    CRay3d half;
    // When GetRay fills a ray, the line is drawn as that single ray from the ray's own origin, not
    // from the line's origin.
    if (line.GetRay(half)) {
        AddRay(geometry, half.origin, half.direction);
        return;
    }
    // Otherwise the line has both ends: two positions joined by one line primitive.
    CPoint3d start, end;
    line.GetStartPoint(start);
    line.GetEndPoint(end);
    igRef<Gap::Attrs::igGeometryAttr> segment = Gap::Attrs::igGeometryAttr::_instantiate();
    segment->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    segment->setPosition(0, ToVec3f(start));
    segment->setPosition(1, ToVec3f(end));
    segment->setPrimitives(Gap::Attrs::kPrimitiveLines, 1);
    geometry.addAttr(segment.get());
}

// The transform turns the cross towards the camera and keeps its size on screen, so the local
// offsets of plus or minus kCrossHalfSize become pixels around the guide's position.
igRef<Gap::Sg::igNode> MakeCross(const CPoint3d& position)
{
    igRef<Gap::zephyron::AutoTransform> place = Gap::zephyron::AutoTransform::_instantiateFromPool();
    place->setFaceCamera(true);
    place->setConstantScreenSize(true);
    place->setPosition(ToVec3f(position));

    igRef<Gap::Attrs::igGeometryAttr> arms = Gap::Attrs::igGeometryAttr::_instantiate();
    // Four vertices make two line primitives: vertices 0 and 1 form the horizontal arm, 2 and 3
    // the vertical one.
    arms->configure(Gap::Gfx::igVertexFormat::positions(), 4);
    arms->setPosition(0, igVec3f(kCrossHalfSize, 0.0f, 0.0f));
    arms->setPosition(1, igVec3f(-kCrossHalfSize, 0.0f, 0.0f));
    arms->setPosition(2, igVec3f(0.0f, kCrossHalfSize, 0.0f));
    arms->setPosition(3, igVec3f(0.0f, -kCrossHalfSize, 0.0f));
    arms->setPrimitives(Gap::Attrs::kPrimitiveLines, 2);
    igRef<Gap::zephyron::GeometryShader> cross = Gap::zephyron::GeometryShader::_instantiateFromPool();
    cross->setFlag(Gap::Sg::igNode::kScreenSizeFlag);
    cross->addAttr(arms.get());
    place->appendChild(cross.get());
    return place;
}

// A bounded segment from the point the guide was measured from to the guide itself. Its bound is
// built from the same two ends as the vertices.
igRef<Gap::Sg::igNode> MakeFromLine(const CPoint3d& from, const CPoint3d& position)
{
    igRef<Gap::Attrs::igGeometryAttr> segment = Gap::Attrs::igGeometryAttr::_instantiate();
    segment->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    Gap::Math::igAABox bound;
    const igVec3f ends[2] = {ToVec3f(from), ToVec3f(position)};
    for (int i = 0; i < 2; ++i) {
        segment->setPosition(i, ends[i]);
        bound.extend(ends[i]);
    }
    segment->setPrimitives(Gap::Attrs::kPrimitiveLines, 1);
    igRef<Gap::zephyron::GeometryShader> line = Gap::zephyron::GeometryShader::_instantiateFromPool();
    line->addAttr(segment.get());
    // After the attribute, whose arrival clears the bound.
    line->setBound(&bound);
    return line;
}

}  // namespace

// Each non-null guide becomes a construction-line node with one screen-size geometry child, so the
// group can hold fewer nodes than the list.
igRef<Gap::Sg::igNode> ConstructionLineBuilder::Build() const
{
    igRef<Gap::Sg::igGroup> result = Gap::Sg::igGroup::_instantiate();
    for (CConstructionLine* guide : m_lines) {
        if (!guide)
            continue;
        igRef<Gap::zephyron::ConstructionLine> node = Gap::zephyron::ConstructionLine::_instantiateFromPool();
        node->setEntity(guide);
        Gap::zephyron::PolylineProperty key;
        GetElementProperty(guide, &key);
        node->setProperty(key);

        igRef<Gap::zephyron::GeometryShader> geometry = Gap::zephyron::GeometryShader::_instantiateFromPool();
        geometry->setFlag(Gap::Sg::igNode::kScreenSizeFlag);
        AddLineGeometry(*geometry, guide->GetGuideLine());
        node->appendChild(geometry.get());
        result->appendChild(node.get());
    }
    return result;
}

// Each non-null guide becomes a construction-point node whose cross is both a child and its stored
// point geometry, so the shader can dispatch the cross on its own.
igRef<Gap::Sg::igNode> ConstructionPointBuilder::Build() const
{
    igRef<Gap::Sg::igGroup> result = Gap::Sg::igGroup::_instantiate();
    for (CConstructionPoint* guide : m_points) {
        if (!guide)
            continue;
        igRef<Gap::zephyron::ConstructionPoint> node =
            Gap::zephyron::ConstructionPoint::_instantiateFromPool();
        node->setEntity(guide);
        Gap::zephyron::PolylineProperty key;
        GetElementProperty(guide, &key);
        node->setProperty(key);
        node->setHasLine(guide->HasFromLine());

        const igRef<Gap::Sg::igNode> cross = MakeCross(guide->GetPosition());
        node->setPointGeometry(cross.get());
        node->appendChild(cross.get());
        if (guide->HasFromLine()) {
            const igRef<Gap::Sg::igNode> line = MakeFromLine(guide->GetFromPosition(), guide->GetPosition());
            node->setLineGeometry(line.get());
            node->appendChild(line.get());
        } else {
            // With no line from another point, the stored line geometry is null, matching the
            // false passed to setHasLine above, which the shader checks before drawing it.
            node->setLineGeometry(nullptr);
        }
        result->appendChild(node.get());
    }
    return result;
}

}  // namespace zephyron::graphics
