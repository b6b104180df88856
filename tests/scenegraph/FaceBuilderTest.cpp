// Face nodes: faces group by display key into face groups bounded by their faces; an image
// definition's faces become one image face; each group's triangles come as one geometry per side
// or as spatial clusters, which hold the same triangles; and the model builder hangs the face node
// of a component with faces below its node.

#include "scenegraph/FaceBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/VersionMap.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Transform2d.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "scenegraph/ModelBuilder.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/ext/ExtNodes.h"
#include "support/ParallelChunks.h"
#include "tests/support/BehaviorRecord.h"
#include "tests/support/FaceBuilding.h"
#include "topology/FaceTextureCoords.h"
#include "topology/FaceTextureProjection.h"

using Gap::Attrs::igGeometryAttr;
using Gap::Core::igDynamicCast;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Sg::igGeometry;
using Gap::Sg::igGroup;
using Gap::Sg::igNode;
using Gap::zephyron::FaceGroup;
using Gap::zephyron::ImageFace;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using zephyron::graphics::FaceBuilder;

namespace {

using FaceBuildTriangle = std::array<float, 9>;

// Each test builds faces into a fresh model that TearDown releases before it checks the live
// count, so every node the builder made must be released by then as well.
class FaceBuildTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = igObject::getLiveObjectCount(); }

    void TearDown() override
    {
        model->Release();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    CComponent& Root() { return *model->GetRoot(); }

    // The root's definition list takes the new definition; the test never deletes it itself.
    CComponentDefinition* NewDefinition()
    {
        auto* definition = new CComponentDefinition;
        Root().GetDefinitionList()->Add(definition);
        return definition;
    }

    // The component's faces, in the order it lists them, handed to a builder over it.
    static void AddFaces(CComponent& component, FaceBuilder& builder)
    {
        // The dynamic_cast skips every entity that is not a face, such as component instances, so
        // only faces reach the builder.
        for (int i = 0; i < component.GetCount(); ++i) {
            if (auto* face = dynamic_cast<CFace*>(component.GetAt(i)))
                builder.AddFace(face);
        }
    }

    // A unit square from (x, y, z) to (x + 1, y + 1, z), facing up.
    static CFace* AddUnitSquare(CComponent& component, const CPoint3d& corner)
    {
        const double x = corner.x, y = corner.y, z = corner.z;
        return AddOutlineFace(component, {{x, y, z}, {x + 1, y, z}, {x + 1, y + 1, z}, {x, y + 1, z}});
    }

    // Only the component's faces are measured; the result serves as the expected group bound and
    // as the component box handed to clustering.
    static CBoundingBox3d BoundsOf(const CComponent& component)
    {
        CBoundingBox3d box;
        for (int i = 0; i < component.GetCount(); ++i) {
            if (auto* face = dynamic_cast<CFace*>(component.GetAt(i)))
                face->AddBounds(box);
        }
        return box;
    }

    // A child that is not a face group is pushed as null rather than dropped, so tests that assert
    // non-null catch it; a node that is not a group gives an empty list.
    static std::vector<FaceGroup*> FaceGroups(igNode* node)
    {
        std::vector<FaceGroup*> groups;
        auto* group = igDynamicCast<igGroup>(node);
        if (!group)
            return groups;
        for (igNode* child : *group)
            groups.push_back(igDynamicCast<FaceGroup>(child));
        return groups;
    }

    // Returns null unless the node is a geometry with exactly one attribute and that attribute is
    // a geometry attribute; callers assert on the null.
    static const igGeometryAttr* GeometryOf(const igNode* node)
    {
        auto* geometry = igDynamicCast<igGeometry>(node);
        if (!geometry || geometry->getAttrCount() != 1)
            return nullptr;
        return igDynamicCast<igGeometryAttr>(geometry->getAttr(0));
    }

    // The root's faces built into nodes by the builder; their one face group, null (and a failure)
    // when they make another number of groups.
    FaceGroup* OnlyGroupOfRoot(FaceBuilder& builder, igRef<igNode>& node)
    {
        // The built node is handed back through the reference so that it stays alive while the
        // caller works with the raw group pointer.
        AddFaces(Root(), builder);
        node = builder.Build();
        const auto groups = FaceGroups(node.get());
        EXPECT_EQ(groups.size(), 1u);
        return groups.size() == 1 ? groups[0] : nullptr;
    }

    // Both sides of the group's bulk geometry.
    struct BulkSides {
        const igGeometryAttr* front;
        const igGeometryAttr* back;
    };
    static BulkSides BulkOf(const FaceGroup& group)
    {
        return {GeometryOf(group.getBulkGeometry(FaceGroup::kFront)), GeometryOf(group.getBulkGeometry(FaceGroup::kBack))};
    }

    // The vertex each corner of the triangles takes: through the index array when there is one.
    static std::vector<int> TriangleVertices(const igGeometryAttr& attr)
    {
        // Without an index array, corner k is vertex k: two unindexed triangles give 0, 1, 2, 3,
        // 4, 5.
        std::vector<int> vertices;
        const Gap::Gfx::igIndexArray* indices = attr.getIndexArray();
        for (int k = 0; k < 3 * attr.getPrimitiveCount(); ++k)
            vertices.push_back(indices ? static_cast<int>(indices->get(k)) : k);
        return vertices;
    }

    // Flattens each triangle to nine floats, x, y, z for each corner, so that lists built with and
    // without indices can be sorted and compared; its ASSERTs return only from this helper.
    static void CollectTriangles(const igNode* node, std::vector<FaceBuildTriangle>& triangles)
    {
        const igGeometryAttr* attr = GeometryOf(node);
        ASSERT_NE(attr, nullptr);
        ASSERT_EQ(attr->getPrimitiveType(), Gap::Attrs::kPrimitiveTriangles);
        ASSERT_TRUE(attr->isConsistent());
        const std::vector<int> vertices = TriangleVertices(*attr);
        for (size_t t = 0; t < vertices.size() / 3; ++t) {
            FaceBuildTriangle triangle;
            for (size_t k = 0; k < 3; ++k) {
                const Gap::Math::igVec3f p = attr->getPosition(vertices[3 * t + k]);
                for (int i = 0; i < 3; ++i)
                    triangle[3 * k + i] = p[i];
            }
            triangles.push_back(triangle);
        }
    }

    // Sets the definition's behaviour as read from a file whose definitions face the camera.
    static void MakeCameraFacing(CComponentDefinition& definition)
    {
        ReadBehaviorFlags(*definition.GetBehavior(), 1);
    }

    int64_t liveBefore = 0;
    // Created together with the fixture and released in TearDown, before the live count is
    // compared.
    CZephyronModel* model = new CZephyronModel;
};

}  // namespace

// Only the selected flag differs between the faces, yet it is enough to split them into two
// groups, while equal keys share one group.
TEST_F(FaceBuildTest, FacesWithEqualKeysShareOneGroupAndASelectedFaceFallsIntoAnother)
{
    CFace* left = AddSquareFace(Root(), 0, 0, 1);
    CFace* middle = AddSquareFace(Root(), 3, 0, 1);
    CFace* right = AddSquareFace(Root(), 6, 0, 1);
    right->SetSelectedFlag(true);
    FaceBuilder builder(&Root());
    AddFaces(Root(), builder);
    // A null face is ignored and does not count, so the count stays at 3.
    builder.AddFace(nullptr);
    EXPECT_EQ(builder.GetFaceCount(), 3);

    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 2u);
    for (FaceGroup* group : groups) {
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getComponent(), &Root());
        ASSERT_NE(group->getFaceList(), nullptr);
        ASSERT_NE(group->getBound(), nullptr);
        EXPECT_FALSE(group->hasBulkGeometry(FaceGroup::kFront)) << "triangles wait for the first draw";
    }
    // Which group comes first is not assumed: the selected flag of the first group decides which
    // is which.
    FaceGroup* plain = groups[0]->getProperty().selected ? groups[1] : groups[0];
    FaceGroup* selected = groups[0]->getProperty().selected ? groups[0] : groups[1];
    ASSERT_EQ(plain->getFaceList()->getCount(), 2);
    EXPECT_EQ(plain->getFaceList()->get(0), left);
    EXPECT_EQ(plain->getFaceList()->get(1), middle);
    ASSERT_EQ(selected->getFaceList()->getCount(), 1);
    EXPECT_EQ(selected->getFaceList()->get(0), right);
    // The plain group's x range, -1 to 4, spans the left and middle squares only; the selected
    // group starts at 5, where the right square begins.
    EXPECT_FLOAT_EQ(plain->getBound()->getMin()[0], -1.0f);
    EXPECT_FLOAT_EQ(plain->getBound()->getMax()[0], 4.0f);
    EXPECT_FLOAT_EQ(selected->getBound()->getMin()[0], 5.0f);
}

// The bound reaches -4 to 4 in both x and y and stays flat in z, so it covers the square turned
// any way about the vertical axis rather than the square where it was placed.
TEST_F(FaceBuildTest, ACameraFacingDefinitionsBoundHoldsEveryTurnAboutItsAxis)
{
    CComponentDefinition* definition = NewDefinition();
    MakeCameraFacing(*definition);
    ASSERT_TRUE(definition->GetBehavior()->IsAlwaysFacingCamera());
    AddSquareFace(*definition, 3, 1, 1);
    FaceBuilder builder(definition);
    AddFaces(*definition, builder);

    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_NE(groups[0], nullptr);
    const Gap::Math::igAABox* bound = groups[0]->getBound();
    ASSERT_NE(bound, nullptr);
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_FLOAT_EQ(bound->getMin()[axis], -4.0f);
        EXPECT_FLOAT_EQ(bound->getMax()[axis], 4.0f);
    }
    EXPECT_FLOAT_EQ(bound->getMin()[2], 0.0f);
    EXPECT_FLOAT_EQ(bound->getMax()[2], 0.0f);
}

TEST_F(FaceBuildTest, AnImageFaceCarriesTheNormalOfItsOnlyFace)
{
    struct Case {
        int faces;
        bool hasNormal;
    };
    // The outline lies in the plane x = 0, so a single face gives the normal (1, 0, 0); with two
    // faces the image face carries no normal.
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.faces);
        CComponentDefinition* definition = NewDefinition();
        definition->SetKind(2);
        for (int i = 0; i < c.faces; ++i)
            AddOutlineFace(*definition, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});
        FaceBuilder builder(definition);
        AddFaces(*definition, builder);

        const igRef<igNode> node = builder.Build();
        auto* image = igDynamicCast<ImageFace>(node.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getComponent(), definition);
        ASSERT_NE(image->getFaceList(), nullptr);
        EXPECT_EQ(image->getFaceList()->getCount(), c.faces);
        ASSERT_EQ(image->hasFaceNormal(), c.hasNormal);
        if (c.hasNormal) {
            EXPECT_FLOAT_EQ(image->getFaceNormal()[0], 1.0f);
            EXPECT_FLOAT_EQ(image->getFaceNormal()[1], 0.0f);
            EXPECT_FLOAT_EQ(image->getFaceNormal()[2], 0.0f);
        }
    }
}

// Both sides share the same positions, but the back's normals point the other way: z = 1 on the
// front and z = -1 on the back.
TEST_F(FaceBuildTest, TheBackSideHasTheFrontsPositionsWithNegatedNormals)
{
    AddSquareFace(Root(), 0, 0, 1);
    // Not convex: it goes through the full tessellation.
    AddOutlineFace(Root(), {{0, 0, 2}, {2, 0, 2}, {2, 1, 2}, {1, 1, 2}, {1, 2, 2}, {0, 2, 2}});
    FaceBuilder builder(&Root());
    AddFaces(Root(), builder);
    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 1u);
    // Build leaves the bulk geometry empty, as the first test checks, so it is made here on
    // request.
    builder.BuildBulkGeometry(groups[0]);

    const igGeometryAttr* front = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kFront));
    const igGeometryAttr* back = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kBack));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // Two triangles of the square, four of the L.
    ASSERT_EQ(front->getPrimitiveCount(), 6);
    ASSERT_EQ(back->getVertexCount(), front->getVertexCount());
    for (int i = 0; i < front->getVertexCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->getPosition(i), front->getPosition(i));
        EXPECT_FLOAT_EQ(front->getNormal(i)[2], 1.0f);
        EXPECT_FLOAT_EQ(back->getNormal(i)[2], -1.0f);
    }
    ASSERT_NE(groups[0]->getBulkGeometry(FaceGroup::kFront)->getBound(), nullptr);
    // The bound's z maximum is 2, the height of the L.
    EXPECT_FLOAT_EQ(groups[0]->getBulkGeometry(FaceGroup::kFront)->getBound()->getMax()[2], 2.0f);
}

// Faces drawn in plain colours: both sides without texture coordinates, the back with no array
// of its own; asked for again with a texture, the same triangles come with coordinates.
TEST_F(FaceBuildTest, UntexturedTrianglesCarryNoTextureCoordinates)
{
    AddSquareFace(Root(), 0, 0, 1);
    FaceBuilder builder(&Root());
    AddFaces(Root(), builder);
    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 1u);
    // The false argument asks for the triangles without texturing.
    builder.BuildBulkGeometry(groups[0], false);

    const igGeometryAttr* front = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kFront));
    const igGeometryAttr* back = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kBack));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(FaceBuilder::HasTextureCoordinates(groups[0]->getBulkGeometry(FaceGroup::kFront)));
    EXPECT_FALSE(FaceBuilder::HasTextureCoordinates(groups[0]->getBulkGeometry(FaceGroup::kBack)));
    // The untextured layout is four floats per vertex: three for the position and one for the
    // packed normal.
    EXPECT_EQ(front->getStrideFloats(), 4) << "position and a packed normal";
    ASSERT_EQ(front->getPrimitiveCount(), 2);
    ASSERT_EQ(back->getVertexCount(), front->getVertexCount());
    EXPECT_EQ(back->getMirrorSource(), front);
    for (int i = 0; i < front->getVertexCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->getPosition(i), front->getPosition(i));
        EXPECT_FLOAT_EQ(back->getNormal(i)[2], -front->getNormal(i)[2]);
    }

    // Built again with the default texturing, both sides are replaced by textured ones holding the
    // same two triangles.
    builder.BuildBulkGeometry(groups[0]);
    EXPECT_TRUE(FaceBuilder::HasTextureCoordinates(groups[0]->getBulkGeometry(FaceGroup::kFront)));
    EXPECT_TRUE(FaceBuilder::HasTextureCoordinates(groups[0]->getBulkGeometry(FaceGroup::kBack)));
    EXPECT_EQ(GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kFront))->getPrimitiveCount(), 2);
}

// The two triangles of a quad share two corners: a group of such faces keeps every face's corners
// once and draws its triangles by index, the back side by the same indices. No corner is shared
// between faces, and the triangles are those each face tessellates to, in order.
TEST_F(FaceBuildTest, QuadsKeepEachCornerOnceAndDrawTheirTrianglesByIndex)
{
    // Four faces with 4, 4, 3 and 6 corners give 17 vertices for 2 + 2 + 1 + 4 = 9 triangles, so
    // 27 index entries point into 17 vertices.
    std::vector<CFace*> faces = {AddUnitSquare(Root(), CPoint3d(0, 0, 0)), AddUnitSquare(Root(), CPoint3d(1, 0, 0))};
    // A triangle, and an L that goes through the full tessellation.
    faces.push_back(AddOutlineFace(Root(), {{0, 2, 0}, {1, 2, 0}, {0, 3, 0}}));
    faces.push_back(AddOutlineFace(Root(), {{0, 0, 2}, {2, 0, 2}, {2, 1, 2}, {1, 1, 2}, {1, 2, 2}, {0, 2, 2}}));
    FaceBuilder builder(&Root());
    igRef<igNode> node;
    FaceGroup* group = OnlyGroupOfRoot(builder, node);
    ASSERT_NE(group, nullptr);
    builder.BuildBulkGeometry(group, false);

    const auto [front, back] = BulkOf(*group);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front->getIndexArray(), nullptr);
    // The back draws through the very same index array object as the front, not a copy of it.
    EXPECT_EQ(back->getIndexArray(), front->getIndexArray());
    EXPECT_EQ(front->getVertexCount(), 4 + 4 + 3 + 6) << "each face's corners once";
    EXPECT_TRUE(front->isConsistent());
    EXPECT_TRUE(back->isConsistent());

    std::vector<zephyron::graphics::FaceVertex> expected;
    for (CFace* face : faces)
        builder.TessellateFace(face, expected, false);
    const std::vector<int> vertices = TriangleVertices(*front);
    ASSERT_EQ(vertices.size(), expected.size());
    for (size_t k = 0; k < vertices.size(); ++k) {
        SCOPED_TRACE(k);
        const Gap::Math::igVec3f p = front->getPosition(vertices[k]);
        EXPECT_EQ(p, Gap::Math::igVec3f(expected[k].position[0], expected[k].position[1], expected[k].position[2]));
        EXPECT_EQ(back->getPosition(vertices[k]), p);
        EXPECT_FLOAT_EQ(back->getNormal(vertices[k])[2], -front->getNormal(vertices[k])[2]);
    }
}

// Faces of one triangle each have as many corners as triangle vertices: they are written out
// without indices.
TEST_F(FaceBuildTest, SingleTrianglesAreWrittenOutWithoutIndices)
{
    // Two faces of three corners each give 6 vertices for 2 triangles, which is why no index array
    // is made.
    AddOutlineFace(Root(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    AddOutlineFace(Root(), {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    FaceBuilder builder(&Root());
    igRef<igNode> node;
    FaceGroup* group = OnlyGroupOfRoot(builder, node);
    ASSERT_NE(group, nullptr);
    builder.BuildBulkGeometry(group);
    const igGeometryAttr* front = BulkOf(*group).front;
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->getIndexArray(), nullptr);
    EXPECT_EQ(front->getVertexCount(), 6);
    EXPECT_EQ(front->getPrimitiveCount(), 2);
}

// A side keeps texture coordinates only when it shows a texture. Two squares of one group meet
// at an edge but place the picture each its own way: at the corners they share, each keeps its
// own coordinates.
TEST_F(FaceBuildTest, EachSideKeepsTextureCoordinatesOnlyWhenItShowsATextureEachFaceItsOwn)
{
    CFace* left = AddUnitSquare(Root(), CPoint3d(0, 0, 0));
    CFace* right = AddUnitSquare(Root(), CPoint3d(1, 0, 0));
    orbisk::geometry::CTransform2d shift;
    shift.m[6] = 0.25;
    // Only the right square gets its own front mapping, so at the shared edge the two squares give
    // different coordinates for the same position.
    auto* coords = new CFaceTextureCoords;
    coords->SetFrontMapping(shift);
    right->AddAttributeDictionary(coords);
    FaceBuilder builder(&Root());
    igRef<igNode> node;
    FaceGroup* group = OnlyGroupOfRoot(builder, node);
    // The message names what keeps both squares in one group even though their mappings differ.
    ASSERT_NE(group, nullptr) << "same material, neither mapping projective";

    struct Case {
        zephyron::graphics::FaceTexturing texturing;
        int frontComponents;
        int backComponents;
    };
    // The three cases texture the front only, the back only, and both; a textured side has 2
    // components and an untextured side 0. The trace number reads 20, 2 and 22.
    for (const Case& c : {Case{{true, false}, 2, 0}, Case{{false, true}, 0, 2}, Case{{true, true}, 2, 2}}) {
        SCOPED_TRACE(c.frontComponents * 10 + c.backComponents);
        builder.BuildBulkGeometry(group, c.texturing);
        const auto [front, back] = BulkOf(*group);
        ASSERT_NE(front, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(front->getVertexFormat().getTextureCoordinateComponents(), c.frontComponents);
        EXPECT_EQ(back->getVertexFormat().getTextureCoordinateComponents(), c.backComponents);
        if (!c.frontComponents)
            continue;
        // The corners on the shared edge are not merged because their coordinates differ, so 2
        // faces times 4 corners gives 8 vertices.
        ASSERT_EQ(front->getVertexCount(), 8) << "four corners a face, none shared between them";
        for (int i = 0; i < front->getVertexCount(); ++i) {
            SCOPED_TRACE(i);
            // The first face's corners come first.
            CFace* face = i < 4 ? left : right;
            CFaceTextureProjection projection;
            face->GetTextureProjection(true, projection);
            const Gap::Math::igVec3f p = front->getPosition(i);
            const CPoint3d uvw = projection.GetUVQ(CPoint3d(p[0], p[1], p[2]));
            const Gap::Math::igVec4f st = front->getTextureCoordinate(i);
            EXPECT_FLOAT_EQ(st[0], static_cast<float>(uvw.x));
            EXPECT_FLOAT_EQ(st[1], static_cast<float>(uvw.y));
        }
    }
}

TEST_F(FaceBuildTest, AProjectiveSideHasFourTextureComponentsWithQFromW)
{
    // The front mapping makes the front projective and leaves the back plain, as the group's
    // property flags show: 1 and 0.
    CFace* face = AddSquareFace(Root(), 0, 0, 1);
    auto* coords = new CFaceTextureCoords;
    orbisk::geometry::CTransform2d keystone;
    keystone.m[2] = 0.25;
    coords->SetFrontMapping(keystone);
    face->AddAttributeDictionary(coords);
    FaceBuilder builder(&Root());
    AddFaces(Root(), builder);
    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->getProperty().frontProjective, 1);
    EXPECT_EQ(groups[0]->getProperty().backProjective, 0);
    builder.BuildBulkGeometry(groups[0]);

    const igGeometryAttr* front = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kFront));
    const igGeometryAttr* back = GeometryOf(groups[0]->getBulkGeometry(FaceGroup::kBack));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->getVertexFormat().getTextureCoordinateComponents(), 4);
    EXPECT_EQ(back->getVertexFormat().getTextureCoordinateComponents(), 2);
    CFaceTextureProjection projection;
    face->GetTextureProjection(true, projection);
    bool someQIsNotOne = false;
    for (int i = 0; i < front->getVertexCount(); ++i) {
        SCOPED_TRACE(i);
        const Gap::Math::igVec3f p = front->getPosition(i);
        const CPoint3d uvw = projection.GetUVQ(CPoint3d(p[0], p[1], p[2]));
        const Gap::Math::igVec4f stq = front->getTextureCoordinate(i);
        EXPECT_FLOAT_EQ(stq[0], static_cast<float>(uvw.x));
        EXPECT_FLOAT_EQ(stq[1], static_cast<float>(uvw.y));
        // The third component is written as 0, and q comes from the projection's w.
        EXPECT_EQ(stq[2], 0.0f);
        EXPECT_FLOAT_EQ(stq[3], static_cast<float>(uvw.z));
        // At least one q must differ from 1, or a mapping that was treated as affine would pass
        // this test unnoticed.
        someQIsNotOne = someQIsNotOne || std::abs(stq[3] - 1.0f) > 1e-3f;
    }
    EXPECT_TRUE(someQIsNotOne);
}

TEST_F(FaceBuildTest, ClustersFollowSlabsAcrossTheAxisAndCellsAsWideAsTheModelIsLarge)
{
    CBoundingBox3d point;
    point.Add(CPoint3d(0.5, 1.5, 0));
    auto cube = [](double size) {
        CBoundingBox3d box;
        box.Add(CPoint3d(0, 0, 0));
        box.Add(CPoint3d(size, size, size));
        return box;
    };
    CBoundingBox3d line;
    line.Add(CPoint3d(0, 0, 0));
    line.Add(CPoint3d(16, 0, 0));
    // Three unit squares stacked along y at x = 0, z = 0, so that cell size alone decides how many
    // clusters they fall into.
    const std::vector<CPoint3d> row = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    struct Case {
        const char* name;
        std::vector<CPoint3d> squares;
        bool pointComponent;
        CBoundingBox3d modelBounds;
        int clusters;
    };
    const Case cases[] = {
        // The row is flat across z: one slab, cut by cells of 1.0 into three.
        {"empty model", row, false, CBoundingBox3d(), 3},
        {"one-point model", row, false, point, 3},
        // A cell of 10.
        {"large model", row, false, cube(80), 1},
        // One extent: an eighth of it, 2, halves the row's 3.
        {"thin model", row, false, line, 2},
        // A component of no size: one slab and one cell, whatever it holds.
        {"zero-diagonal component", row, true, CBoundingBox3d(), 1},
        // Same cell, different slabs.
        {"stacked squares", {{0, 0, 0}, {0, 0, 3}}, false, cube(1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponentDefinition* definition = NewDefinition();
        for (const CPoint3d& corner : c.squares)
            AddUnitSquare(*definition, corner);
        FaceBuilder builder(definition);
        AddFaces(*definition, builder);
        const igRef<igNode> node = builder.Build();
        const auto groups = FaceGroups(node.get());
        ASSERT_EQ(groups.size(), 1u);
        // For the zero-diagonal case the single-point box stands in for the component bounds.
        builder.BuildClusteredGeometry(groups[0], c.pointComponent ? point : BoundsOf(*definition),
                                       c.modelBounds);

        for (auto side : {FaceGroup::kFront, FaceGroup::kBack}) {
            igGroup* clusters = groups[0]->getClusteredGeometry(side);
            ASSERT_NE(clusters, nullptr);
            EXPECT_EQ(clusters->getChildCount(), c.clusters);
            std::vector<FaceBuildTriangle> triangles;
            for (igNode* cluster : *clusters) {
                EXPECT_NE(cluster->getBound(), nullptr);
                CollectTriangles(cluster, triangles);
            }
            // However the squares are clustered, each side must still hold two triangles per
            // square.
            EXPECT_EQ(triangles.size(), 2 * c.squares.size());
        }
    }
}

TEST_F(FaceBuildTest, BulkAndClusteredGeometryHoldTheSameTriangles)
{
    // Four floor squares, two walls and a raised L give 4 * 2 + 2 + 2 + 4 = 16 triangles.
    CComponentDefinition* definition = NewDefinition();
    for (int i = 0; i < 4; ++i)
        AddUnitSquare(*definition, CPoint3d(i, 0, 0));
    AddOutlineFace(*definition, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});
    AddOutlineFace(*definition, {{0, 0, 0}, {0, 0, 1}, {4, 0, 1}, {4, 0, 0}});
    AddOutlineFace(*definition, {{0, 0, 2}, {2, 0, 2}, {2, 1, 2}, {1, 1, 2}, {1, 2, 2}, {0, 2, 2}});
    FaceBuilder builder(definition);
    AddFaces(*definition, builder);
    const igRef<igNode> node = builder.Build();
    const auto groups = FaceGroups(node.get());
    ASSERT_EQ(groups.size(), 1u);
    const CBoundingBox3d bounds = BoundsOf(*definition);
    builder.BuildBulkGeometry(groups[0]);
    builder.BuildClusteredGeometry(groups[0], bounds, bounds);

    for (auto side : {FaceGroup::kFront, FaceGroup::kBack}) {
        std::vector<FaceBuildTriangle> bulk;
        CollectTriangles(groups[0]->getBulkGeometry(side), bulk);
        std::vector<FaceBuildTriangle> clustered;
        ASSERT_NE(groups[0]->getClusteredGeometry(side), nullptr);
        // More than one cluster makes sure the triangles really were split before they are
        // compared.
        EXPECT_GT(groups[0]->getClusteredGeometry(side)->getChildCount(), 1);
        for (igNode* cluster : *groups[0]->getClusteredGeometry(side))
            CollectTriangles(cluster, clustered);
        // Sorting removes the order of the triangles, so only their sets are compared.
        std::sort(bulk.begin(), bulk.end());
        std::sort(clustered.begin(), clustered.end());
        EXPECT_EQ(bulk.size(), 4 * 2 + 2 + 2 + 4u);
        EXPECT_EQ(clustered, bulk);
    }
}

TEST_F(FaceBuildTest, TheModelBuilderHangsAFaceNodeOnlyBelowComponentsWithFaces)
{
    AddSquareFace(Root(), 0, 0, 1);
    CComponentDefinition* empty = NewDefinition();
    CComponentDefinition* image = NewDefinition();
    // The image's outline lies in the plane z = 0 with its corners ordered counterclockwise seen
    // from +z, and its face node is expected to carry the normal z = 1.
    image->SetKind(2);
    AddOutlineFace(*image, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    for (CComponentDefinition* definition : {empty, image}) {
        auto* instance = new CComponentInstance;
        definition->AddInstance(instance);
        Root().AddEntity(instance);
    }
    {
        zephyron::graphics::ModelBuilder models;
        ASSERT_TRUE(models.Initialize(model));
        models.Update();

        auto* root = igDynamicCast<igGroup>(models.FindNode(&Root()));
        ASSERT_NE(root, nullptr);
        // The faces first, then the edges, then the instances.
        ASSERT_EQ(root->getChildCount(), 3);
        const auto groups = FaceGroups(root->getChild(0));
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_NE(groups[0], nullptr);
        EXPECT_EQ(groups[0]->getFaceList()->getCount(), 1);

        // A definition without faces gets a node but no face node below it.
        auto* emptyNode = igDynamicCast<igGroup>(models.FindNode(empty));
        ASSERT_NE(emptyNode, nullptr);
        EXPECT_EQ(emptyNode->getChildCount(), 0);

        auto* imageNode = igDynamicCast<igGroup>(models.FindNode(image));
        ASSERT_NE(imageNode, nullptr);
        ASSERT_EQ(imageNode->getChildCount(), 1) << "an image's outline draws no edges";
        auto* face = igDynamicCast<ImageFace>(imageNode->getChild(0));
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->hasFaceNormal());
        EXPECT_FLOAT_EQ(face->getFaceNormal()[2], 1.0f);
    }
}

// A group large enough to be tessellated in runs side by side, of squares in tilted planes with
// now and then an L that goes through the full tessellation, draws the triangles of its faces in
// the faces' order, with the bound of them all. Every seventh face places the picture its own way
// on each side: drawn textured, each corner keeps its own face's coordinates.
TEST_F(FaceBuildTest, AGroupTessellatedInRunsSideBySideKeepsItsFacesTrianglesInOrder)
{
    // 9000 squares on a grid 100 wide, with their tilt changing every face, plus an L at i = 500,
    // 1500 and so on, 9 in all, give 9000 * 2 + 9 * 4 = 18036 triangles.
    const int squares = 9000;
    std::vector<CFace*> faces;
    for (int i = 0; i < squares; ++i) {
        const double x = i % 100;
        const double y = i / 100;
        const double tilt = 0.01 * (i % 37);
        faces.push_back(AddOutlineFace(Root(), {{x, y, tilt * x}, {x + 1, y, tilt * (x + 1)},
                                                {x + 1, y + 1, tilt * (x + 1)}, {x, y + 1, tilt * x}}));
        if (i % 1000 == 500)
            faces.push_back(AddOutlineFace(
                Root(), {{x, y, 5}, {x + 2, y, 5}, {x + 2, y + 1, 5}, {x + 1, y + 1, 5}, {x + 1, y + 2, 5}, {x, y + 2, 5}}));
        // At i = 500, where 500 % 7 is 3, faces.back() is the L pushed just before, so the L and
        // not the square takes the mapping.
        if (i % 7 == 3) {
            orbisk::geometry::CTransform2d shift;
            shift.m[6] = 0.01 * (i % 53);
            shift.m[7] = -0.02 * (i % 11);
            auto* coords = new CFaceTextureCoords;
            coords->SetFrontMapping(shift);
            // The back mapping is the front one shifted a further 0.5, so the two sides give
            // different coordinates.
            shift.m[6] += 0.5;
            coords->SetBackMapping(shift);
            faces.back()->AddAttributeDictionary(coords);
        }
    }
    FaceBuilder builder(&Root());
    igRef<igNode> node;
    FaceGroup* group = OnlyGroupOfRoot(builder, node);
    ASSERT_NE(group, nullptr);
    ASSERT_GT(orbisk::utils::ChunkCount(faces.size(), 4096), 1) << "more than one run, with more than one core";
    const CBoundingBox3d bounds = BoundsOf(Root());
    ASSERT_NE(group->getBound(), nullptr);
    EXPECT_FLOAT_EQ(group->getBound()->getMin()[0], static_cast<float>(bounds.x.min));
    EXPECT_FLOAT_EQ(group->getBound()->getMax()[1], static_cast<float>(bounds.y.max));
    EXPECT_FLOAT_EQ(group->getBound()->getMax()[2], static_cast<float>(bounds.z.max));

    for (const bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured" : "untextured");
        builder.BuildBulkGeometry(group, textured);
        const auto [front, back] = BulkOf(*group);
        ASSERT_NE(front, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(front->isConsistent());
        EXPECT_TRUE(back->isConsistent());
        std::vector<zephyron::graphics::FaceVertex> expected;
        // Built up from the reference positions, this is the bound the bulk geometry must have.
        Gap::Math::igAABox expectedBound;
        for (CFace* face : faces)
            builder.TessellateFace(face, expected, textured);
        const std::vector<int> vertices = TriangleVertices(*front);
        ASSERT_EQ(vertices.size(), expected.size());
        EXPECT_EQ(vertices.size(), 3u * (2 * squares + 4 * 9));
        for (size_t k = 0; k < vertices.size(); ++k) {
            const zephyron::graphics::FaceVertex& e = expected[k];
            const Gap::Math::igVec3f p(e.position[0], e.position[1], e.position[2]);
            ASSERT_EQ(front->getPosition(vertices[k]), p) << "triangle vertex " << k;
            // The normal is compared within 0.01, not exactly, because it is stored packed.
            ASSERT_NEAR(front->getNormal(vertices[k])[2], e.normal[2], 0.01f) << "triangle vertex " << k;
            if (textured) {
                const Gap::Math::igVec4f st = front->getTextureCoordinate(vertices[k]);
                ASSERT_EQ(st[0], e.frontTexture[0]) << "triangle vertex " << k;
                ASSERT_EQ(st[1], e.frontTexture[1]) << "triangle vertex " << k;
                const Gap::Math::igVec4f backSt = back->getTextureCoordinate(vertices[k]);
                ASSERT_EQ(backSt[0], e.backTexture[0]) << "triangle vertex " << k;
                ASSERT_EQ(backSt[1], e.backTexture[1]) << "triangle vertex " << k;
            }
            expectedBound.extend(p);
        }
        const Gap::Math::igAABox* bound = group->getBulkGeometry(FaceGroup::kFront)->getBound();
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->getMin(), expectedBound.getMin());
        EXPECT_EQ(bound->getMax(), expectedBound.getMax());
    }
}

// Many faces handed over at once, their keys found side by side, fall into the groups and the
// order that handing them over one by one gives, with faces left out as one by one leaves them.
TEST_F(FaceBuildTest, ManyFacesHandedOverAtOnceGroupAsOneByOne)
{
    std::vector<CFace*> faces;
    // 20000 squares on a grid 100 wide, spaced 3 apart.
    for (int i = 0; i < 20000; ++i) {
        CFace* face = AddSquareFace(Root(), 3.0 * (i % 100), 3.0 * (i / 100), 1);
        // Runs of selected faces of changing lengths, so that the key changes now and then.
        face->SetSelectedFlag((i / 7) % 3 == 0 || i % 11 == 0);
        faces.push_back(face);
        // A null is inserted after i = 17, 5017, 10017 and 15017; the count stays at 20000 because
        // both builders drop them.
        if (i % 5000 == 17)
            faces.push_back(nullptr);
    }
    FaceBuilder oneByOne(&Root());
    for (CFace* face : faces)
        oneByOne.AddFace(face);
    FaceBuilder atOnce(&Root());
    atOnce.AddFaces(faces);
    EXPECT_EQ(atOnce.GetFaceCount(), 20000);
    EXPECT_EQ(atOnce.GetFaceCount(), oneByOne.GetFaceCount());

    const igRef<igNode> expectedNode = oneByOne.Build();
    const igRef<igNode> node = atOnce.Build();
    const auto expected = FaceGroups(expectedNode.get());
    const auto groups = FaceGroups(node.get());
    // The two groups are the selected faces and the plain ones, and they must match the one-by-one
    // build in order and in their faces.
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g]->getProperty().selected, expected[g]->getProperty().selected);
        const auto& list = *groups[g]->getFaceList();
        const auto& want = *expected[g]->getFaceList();
        ASSERT_EQ(list.getCount(), want.getCount());
        for (int i = 0; i < list.getCount(); ++i)
            ASSERT_EQ(list.get(i), want.get(i)) << "group " << g << ", face " << i;
    }
}
