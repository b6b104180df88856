// Polylines group by display key into line strips, guide lines and points get one node each with
// geometry that keeps its size on screen or reaches the view's limits, and a section plane draws
// its symbol over its component's extent in the plane's frame.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/Component.h"
#include "geometry/Line3d.h"
#include "geometry/Plane3d.h"
#include "model/ZephyronModel.h"
#include "scenegraph/GuideBuilders.h"
#include "scenegraph/PolylineBuilder.h"
#include "scenegraph/SectionPlaneBuilder.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/ExtNodes.h"
#include "tests/support/FaceBuilding.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"

using Gap::Core::igDynamicCast;
using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CUnitVector3d;

namespace {

// The fixture builds a fresh model per test; TearDown releases it before comparing the live object
// count, so objects the model held are gone by then.
class LineBuildTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = Gap::Core::igObject::getLiveObjectCount(); }

    void TearDown() override
    {
        model->Release();
        // The trees were the tests' own: nothing of them outlives a test.
        EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
    }

    // Entities go into the model's root component, and that component is the extent the
    // section-plane builder measures.
    CComponent& Root() { return *model->GetRoot(); }

    // Add returns the pointer it is given, so a test keeps a typed handle after handing the entity
    // to the root.
    template <typename T>
    T* Add(T* entity)
    {
        Root().AddEntity(entity);
        return entity;
    }

    // Returns null unless the node is an igGeometry with an attribute at that index which is an
    // igGeometryAttr.
    static Gap::Attrs::igGeometryAttr* LineGeometryAttr(Gap::Sg::igNode* node, int index = 0)
    {
        auto* geometry = igDynamicCast<Gap::Sg::igGeometry>(node);
        return geometry && index < geometry->getAttrCount()
                   ? igDynamicCast<Gap::Attrs::igGeometryAttr>(geometry->getAttr(index))
                   : nullptr;
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
};

// The components are compared one by one within 1e-5, and a failure names the component.
void ExpectLineVec(const igVec3f& actual, const igVec3f& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

}  // namespace

TEST_F(LineBuildTest, PolylinesOfOneKeyShareOneGeometryWithAStripEach)
{
    CPolyline3d* first = Add(new CPolyline3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    CPolyline3d* empty = Add(new CPolyline3d());
    CPolyline3d* second = Add(new CPolyline3d({{5, 5, 5}, {6, 5, 5}}));
    CPolyline3d* hidden = Add(new CPolyline3d({{-1, -1, -1}, {-2, -1, -1}}));
    hidden->SetHidden(true);

    zephyron::graphics::PolylineBuilder polylines;
    // The null pointer passes through AddPolyline too, and the count of 4 shows it is not kept.
    for (CPolyline3d* polyline : {first, empty, second, hidden, static_cast<CPolyline3d*>(nullptr)})
        polylines.AddPolyline(polyline);
    ASSERT_EQ(polylines.GetPolylineCount(), 4);

    igRef<Gap::Sg::igNode> built = polylines.Build();
    auto* groups = igDynamicCast<Gap::Sg::igGroup>(built.get());
    ASSERT_NE(groups, nullptr);
    // One group for the visible polylines and one for the hidden one.
    ASSERT_EQ(groups->getChildCount(), 2);
    for (Gap::Sg::igNode* child : *groups) {
        auto* group = igDynamicCast<Gap::zephyron::PolylineGroup>(child);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->getChildCount(), 1);
        Gap::Attrs::igGeometryAttr* strips = LineGeometryAttr(group->getChild(0));
        ASSERT_NE(strips, nullptr);
        EXPECT_NE(group->getChild(0)->getBound(), nullptr);
        EXPECT_EQ(strips->getPrimitiveType(), Gap::Attrs::kPrimitiveLineStrips);
        EXPECT_TRUE(strips->isConsistent());
        // The hidden group holds only the hidden polyline: one strip of its two points.
        if (group->getProperty().hidden) {
            ASSERT_EQ(strips->getPrimitiveCount(), 1);
            EXPECT_EQ(strips->getStripLength(0), 2);
            continue;
        }
        // Polyline after polyline, in the order they came; the one without points adds a strip of 0.
        ASSERT_EQ(strips->getPrimitiveCount(), 3);
        EXPECT_EQ(strips->getStripLength(0), 3);
        EXPECT_EQ(strips->getStripLength(1), 0);
        EXPECT_EQ(strips->getStripLength(2), 2);
        ASSERT_EQ(strips->getVertexCount(), 5);
        ExpectLineVec(strips->getPosition(2), igVec3f(1, 1, 0));
        ExpectLineVec(strips->getPosition(3), igVec3f(5, 5, 5));
        // The greatest x of the group's bound, 6, comes from the second polyline.
        EXPECT_FLOAT_EQ(group->getChild(0)->getBound()->getMax()[0], 6.0f);
    }
}

TEST_F(LineBuildTest, AGuideLineDrawsRaysForItsUnboundedEndsAndASegmentOtherwise)
{
    // The guides below all lie on the line through (1, 2, 3) along +y.
    const CRay3d ray(CPoint3d(1, 2, 3), CUnitVector3d::YAxis());
    struct Case {
        const char* name;
        CLine3d line;
        // Rays as (origin, direction); none means a segment.
        std::vector<std::pair<igVec3f, igVec3f>> rays;
    };
    // The "end only" ray starts at (1, 3, 3), one unit along +y from the ray's origin, and points
    // back along -y.
    const Case cases[] = {
        {"unbounded",
         CLine3d(ray, true, true),
         {{igVec3f(1, 2, 3), igVec3f(0, 1, 0)}, {igVec3f(1, 2, 3), igVec3f(0, -1, 0)}}},
        {"start only", CLine3d(ray, false, true), {{igVec3f(1, 2, 3), igVec3f(0, 1, 0)}}},
        {"end only", CLine3d(ray, true, false), {{igVec3f(1, 3, 3), igVec3f(0, -1, 0)}}},
        {"segment", CLine3d(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0)), {}},
    };
    zephyron::graphics::ConstructionLineBuilder guides;
    for (const Case& c : cases)
        guides.GetConstructionLines().push_back(Add(new CConstructionLine(c.line)));

    igRef<Gap::Sg::igNode> built = guides.Build();
    auto* nodes = igDynamicCast<Gap::Sg::igGroup>(built.get());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->getChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto* node = igDynamicCast<Gap::zephyron::ConstructionLine>(nodes->getChild(i));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getEntity(), guides.GetConstructionLines()[i]);
        ASSERT_EQ(node->getChildCount(), 1);
        auto* geometry = igDynamicCast<Gap::zephyron::GeometryShader>(node->getChild(0));
        ASSERT_NE(geometry, nullptr);
        // The geometry node carries the screen size flag and stores no bound.
        EXPECT_TRUE(geometry->testFlag(Gap::Sg::igNode::kScreenSizeFlag));
        EXPECT_FALSE(geometry->hasBound());
        if (c.rays.empty()) {
            ASSERT_EQ(geometry->getAttrCount(), 1);
            Gap::Attrs::igGeometryAttr* segment = LineGeometryAttr(geometry);
            ASSERT_NE(segment, nullptr);
            // A segment is drawn by a plain line attribute, not a Ray.
            EXPECT_EQ(igDynamicCast<Gap::zephyron::Ray>(segment), nullptr);
            ASSERT_EQ(segment->getVertexCount(), 2);
            EXPECT_EQ(segment->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
            EXPECT_EQ(segment->getPrimitiveCount(), 1);
            ExpectLineVec(segment->getPosition(0), igVec3f(0, 0, 0));
            ExpectLineVec(segment->getPosition(1), igVec3f(4, 0, 0));
            continue;
        }
        // One Ray attribute for each unbounded end.
        ASSERT_EQ(geometry->getAttrCount(), static_cast<int>(c.rays.size()));
        for (size_t r = 0; r < c.rays.size(); ++r) {
            auto* drawn = igDynamicCast<Gap::zephyron::Ray>(geometry->getAttr(static_cast<int>(r)));
            ASSERT_NE(drawn, nullptr);
            ExpectLineVec(drawn->getOrigin(), c.rays[r].first);
            ExpectLineVec(drawn->getDirection(), c.rays[r].second);
        }
    }
}

TEST_F(LineBuildTest, AGuidePointIsACrossFacingTheCameraAndItsLineOnlyWithTheFlag)
{
    zephyron::graphics::ConstructionPointBuilder guides;
    // The third argument decides HasFromLine, which the checks below expect of the second point
    // and not of the first.
    CConstructionPoint* alone = Add(new CConstructionPoint(CPoint3d(1, 2, 3), CPoint3d(0, 0, 0), false));
    CConstructionPoint* measured = Add(new CConstructionPoint(CPoint3d(4, 5, 6), CPoint3d(-1, 0, 0), true));
    guides.GetConstructionPoints() = {alone, measured};

    igRef<Gap::Sg::igNode> built = guides.Build();
    auto* nodes = igDynamicCast<Gap::Sg::igGroup>(built.get());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->getChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CConstructionPoint* guide = i == 0 ? alone : measured;
        SCOPED_TRACE(i);
        auto* node = igDynamicCast<Gap::zephyron::ConstructionPoint>(nodes->getChild(i));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getEntity(), guide);
        EXPECT_EQ(node->hasLine(), guide->HasFromLine());
        // The placed cross comes first, then the line when there is one.
        ASSERT_EQ(node->getChildCount(), guide->HasFromLine() ? 2 : 1);

        auto* place = igDynamicCast<Gap::zephyron::AutoTransform>(node->getPointGeometry());
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(node->getChild(0), place);
        EXPECT_TRUE(place->getFaceCamera());
        EXPECT_TRUE(place->getConstantScreenSize());
        const CPoint3d& p = guide->GetPosition();
        ExpectLineVec(place->getPosition(), igVec3f(p.x, p.y, p.z));
        ASSERT_EQ(place->getChildCount(), 1);
        EXPECT_TRUE(place->getChild(0)->testFlag(Gap::Sg::igNode::kScreenSizeFlag));
        Gap::Attrs::igGeometryAttr* cross = LineGeometryAttr(place->getChild(0));
        ASSERT_NE(cross, nullptr);
        ASSERT_EQ(cross->getVertexCount(), 4);
        EXPECT_EQ(cross->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
        EXPECT_EQ(cross->getPrimitiveCount(), 2);
        // The cross is two lines with arms 3 units along its local x and y, drawn around the
        // origin and placed by the transform.
        const igVec3f arms[4] = {{3, 0, 0}, {-3, 0, 0}, {0, 3, 0}, {0, -3, 0}};
        for (int v = 0; v < 4; ++v)
            ExpectLineVec(cross->getPosition(v), arms[v]);

        if (!guide->HasFromLine()) {
            EXPECT_EQ(node->getLineGeometry(), nullptr);
            continue;
        }
        ASSERT_NE(node->getLineGeometry(), nullptr);
        EXPECT_EQ(node->getChild(1), node->getLineGeometry());
        EXPECT_NE(node->getLineGeometry()->getBound(), nullptr);
        Gap::Attrs::igGeometryAttr* line = LineGeometryAttr(node->getLineGeometry());
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->getVertexCount(), 2);
        EXPECT_EQ(line->getPrimitiveCount(), 1);
        // The line runs from the point's second constructor argument to its position.
        ExpectLineVec(line->getPosition(0), igVec3f(-1, 0, 0));
        ExpectLineVec(line->getPosition(1), igVec3f(4, 5, 6));
    }
}

namespace {

// The parts of one built section-plane node.
struct SectionSymbolParts {
    // Each field stays null where the built tree does not have the expected shape.
    Gap::Sg::igTransform* frame = nullptr;
    Gap::zephyron::SectionPlane* node = nullptr;
    Gap::Attrs::igGeometryAttr* quad = nullptr;
    Gap::Attrs::igGeometryAttr* dashes = nullptr;
    Gap::Sg::igGroup* markers = nullptr;
};

// Walks frame, then section-plane node, then quad and outline, then dashes and markers; it returns
// early at the first mismatch, leaving the remaining fields null for the test's assertions to
// catch.
SectionSymbolParts SectionSymbolOf(Gap::Sg::igNode* built)
{
    SectionSymbolParts parts;
    parts.frame = igDynamicCast<Gap::Sg::igTransform>(built);
    if (!parts.frame || parts.frame->getChildCount() != 1)
        return parts;
    parts.node = igDynamicCast<Gap::zephyron::SectionPlane>(parts.frame->getChild(0));
    if (!parts.node || parts.node->getChildCount() != 2)
        return parts;
    auto* quad = igDynamicCast<Gap::Sg::igGeometry>(parts.node->getQuadGeometry());
    if (quad && quad->getAttrCount() == 1)
        parts.quad = igDynamicCast<Gap::Attrs::igGeometryAttr>(quad->getAttr(0));
    auto* outline = igDynamicCast<Gap::Sg::igGroup>(parts.node->getOutlineGeometry());
    if (!outline || outline->getChildCount() != 2)
        return parts;
    auto* dashes = igDynamicCast<Gap::Sg::igGeometry>(outline->getChild(0));
    if (dashes && dashes->getAttrCount() == 1)
        parts.dashes = igDynamicCast<Gap::Attrs::igGeometryAttr>(dashes->getAttr(0));
    parts.markers = igDynamicCast<Gap::Sg::igGroup>(outline->getChild(1));
    return parts;
}

}  // namespace

TEST_F(LineBuildTest, ASectionPlaneDrawsItsSymbolOverTheComponentInThePlanesFrame)
{
    // x from -2 to 2, y from -1 to 1; the plane z = 0.5 has the world's x and y as its own.
    AddOutlineFace(Root(), {{-2, -1, 0}, {2, -1, 0}, {2, 1, 0}, {-2, 1, 0}});
    auto* active = Add(new CSectionPlane);
    // The normal (0, 0, 1) with offset -0.5 gives z - 0.5 = 0; the second plane faces the other
    // way.
    active->SetPlane(CPlane3d(0, 0, 1, -0.5));
    auto* inactive = Add(new CSectionPlane);
    inactive->SetPlane(CPlane3d(0, 0, -1, 0.5));
    // Only the plane set on the root reports itself active.
    Root().SetActiveSectionPlane(active);
    ASSERT_TRUE(active->IsActive());
    ASSERT_FALSE(inactive->IsActive());

    zephyron::graphics::SectionPlaneBuilder planes;
    planes.GetSectionPlanes() = {active, inactive};
    igRef<Gap::Sg::igNode> built = planes.Build();
    auto* nodes = igDynamicCast<Gap::Sg::igGroup>(built.get());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->getChildCount(), 2);

    // Widened by a tenth of the mean side, 0.3, on every side.
    const float x0 = -2.3f, y0 = -1.3f, x1 = 2.3f, y1 = 1.3f;
    // The padded rectangle's diagonal is √(4.6² + 2.6²) ≈ 5.284, so h = 0.05 × 5.284 / 2 ≈ 0.132.
    const float h = 0.05f * std::sqrt(4.6f * 4.6f + 2.6f * 2.6f) / 2.0f;
    const igVec3f corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "active" : "inactive");
        const SectionSymbolParts parts = SectionSymbolOf(nodes->getChild(i));
        ASSERT_NE(parts.node, nullptr);
        EXPECT_EQ(parts.node->getEntity(), planes.GetSectionPlanes()[i]);
        EXPECT_EQ(parts.node->isActive(), i == 0);
        // The translation row of the frame moves the plane's local origin up to z = 0.5.
        EXPECT_FLOAT_EQ(parts.frame->getMatrix()(3, 2), 0.5f);

        ASSERT_NE(parts.quad, nullptr);
        ASSERT_EQ(parts.quad->getVertexCount(), 4);
        EXPECT_EQ(parts.quad->getPrimitiveType(), Gap::Attrs::kPrimitiveTriangleStrips);
        EXPECT_EQ(parts.quad->getPrimitiveCount(), 1);
        EXPECT_EQ(parts.quad->getStripLength(0), 4);
        ExpectLineVec(parts.quad->getPosition(0), corners[0]);
        // Strip order puts the first and the opposite corner at vertices 0 and 3.
        ExpectLineVec(parts.quad->getPosition(3), corners[2]);
        EXPECT_NE(parts.node->getQuadGeometry()->getBound(), nullptr);

        // Per side, from its first corner: five dashes, long, three short, long.
        const float fractions[10] = {0, .4125f, .4375f, .4625f, .4875f, .5125f, .5375f, .5625f, .5875f, 1};
        ASSERT_NE(parts.dashes, nullptr);
        // Four sides of 10 points: 40 vertices and 20 lines.
        ASSERT_EQ(parts.dashes->getVertexCount(), 40);
        EXPECT_EQ(parts.dashes->getPrimitiveType(), Gap::Attrs::kPrimitiveLines);
        EXPECT_EQ(parts.dashes->getPrimitiveCount(), 20);
        for (int side = 0; side < 4; ++side) {
            const igVec3f& a = corners[side];
            const igVec3f& b = corners[(side + 1) % 4];
            for (int v = 0; v < 10; ++v)
                ExpectLineVec(parts.dashes->getPosition(10 * side + v), a + (b - a) * fractions[v]);
        }

        // Posts of height h at the corners, arrowheads of size h on top.
        ASSERT_NE(parts.markers, nullptr);
        // Posts, then the outlined arrows; the active plane adds the same arrow node a third time.
        ASSERT_EQ(parts.markers->getChildCount(), i == 0 ? 3 : 2);
        Gap::Attrs::igGeometryAttr* posts = LineGeometryAttr(parts.markers->getChild(0));
        ASSERT_NE(posts, nullptr);
        ASSERT_EQ(posts->getVertexCount(), 8);
        EXPECT_EQ(posts->getPrimitiveCount(), 4);
        // Post 2 is vertices 4 and 5, its top at the third corner (x1, y1) and height h.
        ExpectLineVec(posts->getPosition(5), igVec3f(x1, y1, h));
        auto* outlined = igDynamicCast<Gap::Sg::igAttrSet>(parts.markers->getChild(1));
        ASSERT_NE(outlined, nullptr);
        ASSERT_EQ(outlined->getAttrCount(), 1);
        auto* mode = igDynamicCast<Gap::Attrs::igPolygonModeAttr>(outlined->getAttr(0));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->getMode(), Gap::Attrs::kPolygonLines);
        ASSERT_EQ(outlined->getChildCount(), 1);
        Gap::Sg::igNode* arrowNode = outlined->getChild(0);
        // The active plane's arrows are in its marker group twice.
        EXPECT_EQ(arrowNode->getParentCount(), i == 0 ? 2 : 1);
        if (i == 0) {
            EXPECT_EQ(parts.markers->getChild(2), arrowNode);
        }
        Gap::Attrs::igGeometryAttr* arrows = LineGeometryAttr(arrowNode);
        ASSERT_NE(arrows, nullptr);
        // Two arrowheads of one four-point strip each at all four corners: 8 strips, 32 vertices;
        // vertex 8 starts the third strip.
        ASSERT_EQ(arrows->getVertexCount(), 32);
        EXPECT_EQ(arrows->getPrimitiveType(), Gap::Attrs::kPrimitiveTriangleStrips);
        ASSERT_EQ(arrows->getPrimitiveCount(), 8);
        for (int strip = 0; strip < 8; ++strip)
            EXPECT_EQ(arrows->getStripLength(strip), 4);
        // The second corner's first arrowhead.
        ExpectLineVec(arrows->getPosition(8), igVec3f(x1 - h, y0, h));
        ExpectLineVec(arrows->getPosition(9), igVec3f(x1, y0, 2 * h));
        ExpectLineVec(arrows->getPosition(10), igVec3f(x1, y0, h));
        ExpectLineVec(arrows->getPosition(11), igVec3f(x1 + h, y0, h));
        ExpectLineVec(arrows->getPosition(12), igVec3f(x1, y0 - h, h));
        ExpectLineVec(arrows->getPosition(15), igVec3f(x1, y0 + h, h));
    }
}

TEST_F(LineBuildTest, ASectionPlaneInAnEmptyComponentGetsARectangleOfNoSizeAtTheOrigin)
{
    auto* plane = Add(new CSectionPlane);
    // The plane is x = 2, and the component holds no faces.
    plane->SetPlane(CPlane3d(1, 0, 0, -2));
    zephyron::graphics::SectionPlaneBuilder planes;
    planes.GetSectionPlanes().push_back(plane);
    igRef<Gap::Sg::igNode> built = planes.Build();
    auto* nodes = igDynamicCast<Gap::Sg::igGroup>(built.get());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->getChildCount(), 1);
    const SectionSymbolParts parts = SectionSymbolOf(nodes->getChild(0));
    ASSERT_NE(parts.quad, nullptr);
    ASSERT_NE(parts.dashes, nullptr);
    // The frame puts the plane's local origin where the world origin lands on the plane.
    EXPECT_FLOAT_EQ(parts.frame->getMatrix()(3, 0), 2.0f);
    for (int v = 0; v < 4; ++v)
        ExpectLineVec(parts.quad->getPosition(v), igVec3f(0, 0, 0));
    for (int v = 0; v < 40; ++v)
        ExpectLineVec(parts.dashes->getPosition(v), igVec3f(0, 0, 0));
    ASSERT_NE(parts.markers, nullptr);
    // The top of the first post is at the origin as well, so the post height h is 0 for a
    // rectangle of no size.
    ExpectLineVec(LineGeometryAttr(parts.markers->getChild(0))->getPosition(1), igVec3f(0, 0, 0));
}
