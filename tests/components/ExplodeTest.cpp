// Exploding instances, groups and images: the contents land in the parent where the instance
// stood, take its material and layer where they had none, a glued window leaves its opening in
// the wall for good, and what was attached through the instance follows. Every case ends with
// the consistency check of the topology it touched.

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/Group.h"
#include "components/Image.h"
#include "components/Text.h"
#include "components/LinearDimension.h"
#include "components/ReferencePoint.h"
#include "database/BackReferenceIndex.h"
#include "database/DefinitionList.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Relationship.h"
#include "database/Texture.h"
#include "settings/RenderingOptions.h"
#include "topology/FaceTextureCoords.h"
#include "database/RelationshipMap.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/components/PictureTestSupport.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TopViewSetup.h"
#include "tests/topology/TopologyConsistency.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FaceTesselator.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Explodes component instances, groups and images, then checks where their contents land and what
// they take with them. Each ExplodeTest case builds definitions in the fixture model's root,
// places instances with translations from this helper, and calls Explode or ExplodeInto. Explode
// leaves the instance in its parent, so the test erases it afterwards and then runs the topology
// consistency check. AreaTesselator and FacePoints measure results: the tessellated area shows
// whether a wall gained an opening, and the outer-loop corners show where a face landed. The image
// and on-screen cases work in a top view of 64 pixels, and the door case runs with undo recording
// both on and off.
CTransform3d Moved(double x, double y, double z = 0.0)
{
    CTransform3d transform;
    transform.SetTranslation(CVector3d(x, y, z));
    return transform;
}

// The face's own loops tessellated (no openings drawn over them), as the triangles' total area.
class AreaTesselator : public CFaceTesselator {
public:
    using CFaceTesselator::CFaceTesselator;
    // Takes the vertices the tessellator emits in runs of three, one triangle per run, and adds
    // half the length of the cross product of two sides. For example, (0,0,0), (2,0,0), (0,2,0)
    // gives sides (2,0,0) and (0,2,0), cross product (0,0,4), and area 2.
    void Vertex(const double* record) override
    {
        // The first three doubles of the record are read as x, y and z.
        corners.emplace_back(record[0], record[1], record[2]);
        if (corners.size() < 3)
            return;
        const CVector3d a = corners[1] - corners[0];
        const CVector3d b = corners[2] - corners[0];
        area += a.Cross(b).Length() / 2.0;
        // Clearing starts the next triangle. A trailing run of fewer than three vertices adds
        // nothing.
        corners.clear();
    }

    std::vector<CPoint3d> corners;
    double area = 0.0;
};

// Sums the triangle areas of the face's own loops. A 10 by 10 wall gives 100, and 99 once a unit
// opening has become a hole loop.
double TessellatedArea(CFace* face)
{
    AreaTesselator tesselator(face);
    tesselator.Tessellate(nullptr, false, false);
    return tesselator.area;
}

// Returns the start vertex of each edge use of the outer loop, in loop order. A square gives four
// points, so comparing them with an expected list also relies on the corner the loop starts from.
std::vector<CPoint3d> FacePoints(const CFace* face)
{
    std::vector<CPoint3d> points;
    for (const CEdgeUse* use : face->GetOuterLoop()->GetEdgeUses())
        points.push_back(use->GetStartVertex()->GetPosition());
    return points;
}

// Filters the component's top-level entity list by exact type code. Null entries are skipped. An
// entity whose class states another code is not returned even if it derives from T, and the
// static_cast relies on the code matching T.
template <class T>
std::vector<T*> EntitiesOf(const CComponent& component, int type)
{
    std::vector<T*> found;
    for (CDrawingElement* element : component.GetEntityList()) {
        if (element && element->GetEntityType() == type)
            found.push_back(static_cast<T*>(element));
    }
    return found;
}

class ExplodeTest : public ComponentTest {
protected:
    // The fixture's model comes from ComponentTest, so the root is looked up fresh for each test.
    void SetUp() override { root = m_model.GetRoot(); }
    // The relationships go with their map's component only when it is erased.
    void TearDown() override { root->GetRelationshipMap().EraseRelationships(true); }

    // Registers the group with its definition, adds it to the component, and only then sets its
    // placement.
    CGroup* PlaceGroup(CComponent& component, CComponentDefinition& definition, const CTransform3d& placement)
    {
        auto* group = new CGroup;
        definition.AddInstance(group);
        component.AddEntity(group);
        group->SetTransform(placement);
        return group;
    }

    // A definition that cuts openings, its pane a unit square on its ground plane, facing away
    // from its z axis.
    CComponentDefinition* NewWindow()
    {
        // The window's definition is added to the root's list under the given name.
        CComponentDefinition* window = NewDefinition(*root, L"Window");
        // Marks the definition as cutting openings. The unit pane is why a glued window takes 1
        // from a 100-unit wall.
        MakeCutting(*window);
        AddOutlineFace(*window, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
        return window;
    }

    // Checks the root and each definition in the root's list, because exploding moves or copies
    // topology between the two.
    void ExpectConsistent()
    {
        ExpectConsistentTopology(*root);
        for (int i = 0; i < root->GetDefinitionList()->GetCount(); ++i)
            ExpectConsistentTopology(*As<CComponentDefinition>(root->GetDefinitionList()->GetAt(i)));
    }

    CComponent* root = nullptr;
};

}  // namespace

TEST_F(ExplodeTest, AGroupThatIsItsDefinitionsOnlyInstanceMovesItsContentsWhereItStood)
{
    CComponentDefinition* definition = NewDefinition(*root, L"Group");
    // The square spans -1 to 1 on x and y at z 0, as the untouched source's first corner (-1, -1,
    // 0) in the next test shows.
    CFace* square = AddSquareFace(*definition, 0, 0, 1);
    CGroup* group = PlaceGroup(*root, *definition, Moved(5, 0, 2));
    CEntitySet created;

    // created receives the entities that now stand in the parent, including moved ones, not only
    // fresh copies.
    group->Explode(nullptr, &created);

    EXPECT_TRUE(definition->IsEmpty()) << "the contents moved out of the definition";
    EXPECT_EQ(square->GetParent(), root);
    EXPECT_TRUE(root->Contains(square));
    EXPECT_EQ(EntitiesOf<CEdge>(*root, kEntityEdge).size(), 4u);
    EXPECT_TRUE(created.Contains(square));
    for (CEdge* edge : EntitiesOf<CEdge>(*root, kEntityEdge))
        EXPECT_TRUE(created.Contains(edge));
    // Each corner of the square is translated by (5, 0, 2). For example, (-1, -1, 0) becomes (4,
    // -1, 2).
    const std::vector<CPoint3d> expected = {{4, -1, 2}, {6, -1, 2}, {6, 1, 2}, {4, 1, 2}};
    const std::vector<CPoint3d> points = FacePoints(square);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(points[i].IsEqual(expected[i], 1e-9)) << i;
    // The moved face's plane passes through z = 2.
    EXPECT_NEAR(square->GetPlane().SignedDistance(CPoint3d(0, 0, 2)), 0.0, 1e-9);
    EXPECT_TRUE(root->Contains(group)) << "erasing the group is the caller's business";
    // The instance is erased before the check, so no entity of the root still refers to the
    // exploded definition's instance.
    root->EraseEntity(group);
    ExpectConsistent();
}

TEST_F(ExplodeTest, AnInstanceExplodesIntoCopiesSharingMaterialsAndItsDefinitionStaysWhole)
{
    CMaterial* paint = new CMaterial;
    paint->SetName(L"Paint");
    m_model.GetMaterialManager()->AddMaterial(paint);
    CComponentDefinition* definition = NewDefinition(*root, L"Tile");
    CFace* square = AddSquareFace(*definition, 0, 0, 1);
    square->SetMaterial(paint);
    // A plain instance rather than a group, so its contents are copied and the definition keeps
    // them.
    CComponentInstance* instance = Place(*root, *definition);
    instance->SetTransform(Moved(5, 0, 2));
    CEntitySet created;

    instance->Explode(nullptr, &created);

    // Five entities: the face and its four edges.
    EXPECT_EQ(definition->GetCount(), 5) << "the definition keeps its face and edges";
    EXPECT_EQ(square->GetParent(), definition);
    const std::vector<CFace*> faces = EntitiesOf<CFace>(*root, kEntityFace);
    ASSERT_EQ(faces.size(), 1u);
    CFace* copy = faces[0];
    EXPECT_NE(copy, square);
    EXPECT_TRUE(created.Contains(copy));
    EXPECT_EQ(copy->GetMaterial(), paint) << "the copy shares its source's material";
    EXPECT_EQ(EntitiesOf<CEdge>(*root, kEntityEdge).size(), 4u);
    const std::vector<CPoint3d> expected = {{4, -1, 2}, {6, -1, 2}, {6, 1, 2}, {4, 1, 2}};
    const std::vector<CPoint3d> points = FacePoints(copy);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(points[i].IsEqual(expected[i], 1e-9)) << i;
    const std::vector<CPoint3d> untouched = FacePoints(square);
    EXPECT_TRUE(untouched[0].IsEqual(CPoint3d(-1, -1, 0), 1e-9)) << "the source stays where it was";
    root->EraseEntity(instance);
    ExpectConsistent();
}

TEST_F(ExplodeTest, AGroupMovesItsContentsOnlyWhenNoOtherGroupShowsThem)
{
    struct Case {
        int groups;
        bool moves;
    };
    // With one group the contents move out. With a second group still showing the definition, the
    // first group's explosion copies them instead.
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.groups);
        // Each case starts from an empty root, so faces from the previous case are not counted.
        root->EraseContents();
        CComponentDefinition* definition = NewDefinition(*root, L"Group");
        CFace* square = AddSquareFace(*definition, 0, 0, 1);
        std::vector<CGroup*> groups;
        for (int i = 0; i < c.groups; ++i)
            groups.push_back(PlaceGroup(*root, *definition, Moved(5.0 * (i + 1), 0)));

        groups[0]->Explode(nullptr, nullptr);

        const std::vector<CFace*> faces = EntitiesOf<CFace>(*root, kEntityFace);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0] == square, c.moves);
        EXPECT_EQ(definition->IsEmpty(), c.moves);
        EXPECT_TRUE(FacePoints(faces[0])[0].IsEqual(CPoint3d(4, -1, 0), 1e-9));
        // Every group is erased, the unexploded one too, so no instance remains before the
        // consistency check.
        for (CGroup* group : groups)
            root->EraseEntity(group);
        ExpectConsistent();
    }
}

TEST_F(ExplodeTest, TheContentsTakeTheGroupsMaterialAndLayerWhereTheyHadNone)
{
    CMaterial* brick = new CMaterial;
    brick->SetName(L"Brick");
    m_model.GetMaterialManager()->AddMaterial(brick);
    CMaterial* glass = new CMaterial;
    glass->SetName(L"Glass");
    m_model.GetMaterialManager()->AddMaterial(glass);
    CLayer* walls = m_model.GetLayerManager()->AddLayer(L"Walls");
    CLayer* windows = m_model.GetLayerManager()->AddLayer(L"Windows");

    CComponentDefinition* definition = NewDefinition(*root, L"Group");
    CFace* bare = AddSquareFace(*definition, 0, 0, 1);
    CFace* glazed = AddSquareFace(*definition, 5, 0, 1);
    glazed->SetMaterial(glass);
    glazed->SetLayer(windows);
    // The identity placement keeps the geometry where it is, so only material and layer are
    // tested.
    CGroup* group = PlaceGroup(*root, *definition, CTransform3d());
    group->SetMaterial(brick);
    group->SetLayer(walls);

    group->Explode(nullptr, nullptr);

    EXPECT_EQ(bare->GetMaterial(), brick);
    EXPECT_EQ(bare->GetBackMaterial(), brick);
    EXPECT_EQ(bare->GetLayer(), walls);
    EXPECT_EQ(glazed->GetMaterial(), glass) << "a material of its own stays";
    // The glazed face had no back material, so the back takes the group's brick while the front
    // keeps glass.
    EXPECT_EQ(glazed->GetBackMaterial(), brick) << "only the back had none";
    EXPECT_EQ(glazed->GetLayer(), windows);
    for (CEdge* edge : EntitiesOf<CEdge>(*root, kEntityEdge))
        EXPECT_EQ(edge->GetLayer(), walls);
    root->EraseEntity(group);
    ExpectConsistent();
}

TEST_F(ExplodeTest, AGroupOnTheDefaultLayerLeavesTheLayersAlone)
{
    CLayer* windows = m_model.GetLayerManager()->AddLayer(L"Windows");
    CComponentDefinition* definition = NewDefinition(*root, L"Group");
    CFace* face = AddSquareFace(*definition, 0, 0, 1);
    face->SetLayer(windows);
    CGroup* group = PlaceGroup(*root, *definition, CTransform3d());

    // Called with move set, as in the annotation test. The group itself has no layer or material
    // set.
    group->ExplodeInto(nullptr, nullptr, true, true);

    EXPECT_EQ(face->GetLayer(), windows);
    for (CEdge* edge : EntitiesOf<CEdge>(*root, kEntityEdge))
        EXPECT_TRUE(edge->UsesDefaultLayer());
    EXPECT_EQ(face->GetMaterial(), nullptr);
    root->EraseEntity(group);
    ExpectConsistent();
}

TEST_F(ExplodeTest, ExplodingAGluedWindowCutsItsOpeningIntoTheWallForGood)
{
    CFace* wall = AddOutlineFace(*root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CComponentDefinition* window = NewWindow();
    // The pane lands at x 2 to 3 and y 3 to 4, inside the wall and on its plane.
    CGroup* group = PlaceGroup(*root, *window, Moved(2, 3));
    // The relationship glues the group to the wall.
    root->GetRelationshipMap().AddRelationship(new CRelationship(wall, group));
    // The opening is not part of the wall's own loops yet, so its tessellation still covers the
    // full 10 by 10.
    ASSERT_NEAR(TessellatedArea(wall), 100.0, 1e-9);

    group->Explode(nullptr, nullptr);
    // The hole must outlast the group's removal, which is what makes the cut permanent.
    root->EraseEntity(group);

    ASSERT_EQ(wall->GetLoopCount(), 2) << "the wall gained a hole";
    const CLoop* hole = wall->GetLoop(1);
    EXPECT_FALSE(hole->IsOuter());
    // The loop's area is measured along the wall's normal. A negative value means it winds
    // opposite to the outer loop.
    EXPECT_LT(hole->GetArea(CVector3d(wall->GetPlane().GetNormal())), 0.0) << "a hole runs clockwise";
    for (const CEdgeUse* use : hole->GetEdgeUses())
        EXPECT_EQ(use->GetEdge()->GetParent(), root) << "the hole runs along the window's exploded edges";
    // 100 minus the unit pane gives 99.
    EXPECT_NEAR(TessellatedArea(wall), 99.0, 1e-9) << "the tessellation leaves the opening empty";
    EXPECT_NEAR(wall->GetArea(), 99.0, 1e-9);
    ExpectConsistent();
}

TEST_F(ExplodeTest, ExplodingACopiedGluedWindowCutsAlongTheCopiesAndLeavesTheWindowWhole)
{
    CFace* wall = AddOutlineFace(*root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CComponentDefinition* window = NewWindow();
    CComponentInstance* instance = Place(*root, *window);
    instance->SetTransform(Moved(2, 3));
    root->GetRelationshipMap().AddRelationship(new CRelationship(wall, instance));
    // A second window keeps using the definition after the first is exploded.
    CComponentInstance* other = Place(*root, *window);
    other->SetTransform(Moved(6, 6));
    root->GetRelationshipMap().AddRelationship(new CRelationship(wall, other));

    instance->Explode(nullptr, nullptr);
    root->EraseEntity(instance);

    ASSERT_EQ(wall->GetLoopCount(), 2);
    for (const CEdgeUse* use : wall->GetLoop(1)->GetEdgeUses())
        EXPECT_EQ(use->GetEdge()->GetParent(), root) << "the hole runs along the copies";
    // Five entities: the pane face and its four edges.
    EXPECT_EQ(window->GetCount(), 5) << "the definition keeps its pane";
    EXPECT_NEAR(TessellatedArea(wall), 99.0, 1e-9);
    // The other window stays glued to the wall after the first one's relationship goes.
    EXPECT_TRUE(other->IsGlued());
    ExpectConsistent();
}

// A wall with a window glued to it, read from a model file.
TEST_F(ExplodeTest, ExplodingAGluedWindowReadFromAFileCutsItsOpening)
{
    WholeModel file;
    TopologyRecords& topology = file.Topology();
    ComponentRecords& components = file.Components();
    // Builds an outline loop from (0, 0) to (x1, y1) on z = 0 in the topology records and a face
    // record on that loop. The loop's entities go into entities first and the face after them.
    auto square = [&](double x1, double y1, std::vector<const CObject*>& entities) -> const CObject& {
        auto& loop = topology.OutlineLoop({{0, 0, 0}, {x1, 0, 0}, {x1, y1, 0}, {0, y1, 0}}, &entities);
        auto& face = file.Faces().Face({0, 0, 1, 0}, {&loop});
        entities.push_back(&face);
        return face;
    };
    std::vector<const CObject*> windowEntities;
    // The window's pane is 2 by 3, so it has an area of 6.
    square(2, 3, windowEntities);
    auto& windowRecord = components.Definition(L"Window");
    windowRecord.cutsOpening = true;
    windowRecord.entities = windowEntities;
    std::vector<const CObject*> rootEntities;
    const CObject& wallRecord = square(10, 10, rootEntities);
    // Translated by (2, 2), the pane covers x 2 to 4 and y 2 to 5, inside the wall.
    auto& placed = components.Instance(windowRecord, ComponentTransform::Translation(2, 2, 0));
    rootEntities.push_back(&placed);
    auto& rootRecord = components.Component();
    rootRecord.entities = rootEntities;
    rootRecord.definitions = {&windowRecord};
    // The relationship record glues the placed window to the wall face.
    rootRecord.relationships = {&components.Relationship(wallRecord, placed)};
    file.root = &rootRecord;
    // The records are written to bytes and read back into the fixture's model through a loading
    // archive, as a file would be.
    const Bytes bytes = file.Write();
    CMemFile memory(bytes.data(), bytes.size());
    CArchive ar(&memory, CArchive::load);
    m_model.Serialize(ar);
    ASSERT_EQ(m_model.GetStatus(), kModelRead);
    // Reading replaces the model's contents, so the root pointer is fetched again.
    root = m_model.GetRoot();
    const std::vector<CFace*> walls = EntitiesOf<CFace>(*root, kEntityFace);
    ASSERT_EQ(walls.size(), 1u);
    CFace* wall = walls[0];
    // The instance was the last record added to the root's entities, so it is looked for at the
    // end of the list.
    CComponentInstance* window = As<CComponentInstance>(root->GetAt(root->GetCount() - 1));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsGlued());

    window->Explode(nullptr, nullptr);
    root->EraseEntity(window);

    ASSERT_EQ(wall->GetLoopCount(), 2) << "the wall gained the window's outline as a hole";
    // 100 minus the pane's 6 gives 94.
    EXPECT_NEAR(TessellatedArea(wall), 94.0, 1e-9);
    EXPECT_EQ(EntitiesOf<CFace>(*root, kEntityFace).size(), 2u) << "the wall and the window's pane";
    ExpectConsistent();
}

TEST_F(ExplodeTest, AWindowNotGluedToAFaceCutsNothing)
{
    CFace* wall = AddOutlineFace(*root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CComponentDefinition* window = NewWindow();
    // In front of the wall, where no merge meets it either.
    CGroup* group = PlaceGroup(*root, *window, Moved(2, 3, 1));

    group->Explode(nullptr, nullptr);
    root->EraseEntity(group);

    EXPECT_EQ(wall->GetLoopCount(), 1);
    EXPECT_NEAR(TessellatedArea(wall), 100.0, 1e-9);
    ExpectConsistent();
}

// Moved, the annotations keep their vertex; copied, they move onto the vertex's copy. Either way
// they still point at the same spot, no longer through the exploded instance.
TEST_F(ExplodeTest, AnnotationsAttachedThroughTheExplodedInstanceReanchorWhereTheyPointed)
{
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        root->EraseContents();
        CComponentDefinition* definition = NewDefinition(*root, L"Group");
        CFace* square = AddSquareFace(*definition, 0, 0, 1);
        // The corner is reached through the first edge use of the square's outer loop. At the
        // instance's (5, 0) placement it shows at (4, -1, 0).
        CVertex* corner = square->GetOuterLoop()->GetFirstEdgeUse()->GetStartVertex();
        CComponentInstance* instance = Place(*root, *definition);
        instance->SetTransform(Moved(5, 0));
        // The path leads through the instance, so the reference point's position is the corner as
        // the instance places it.
        CInstancePath path;
        path.PushBack(instance);
        CReferencePoint onCorner;
        onCorner.Set(CReferencePoint::kVertex, {}, corner, path);
        auto* dimension = new CDimensionLinear;
        dimension->SetPoints(onCorner, CReferencePoint(CPoint3d(0, 9, 0)));
        root->AddEntity(dimension);
        auto* label = new CText;
        label->SetLeaderTypeRaw(CText::kModelLeader);
        // The label is anchored on the same reference point, so both annotations must be
        // re-anchored by the explosion.
        label->SetAnchor(onCorner, true);
        root->AddEntity(label);
        const CPoint3d before = dimension->GetPoint(0).GetPosition();
        ASSERT_TRUE(before.IsEqual(CPoint3d(4, -1, 0), 1e-9));
        // The back-reference index records that the dimension depends on the instance. Exploding
        // must drop that entry.
        ASSERT_TRUE(m_model.GetBackReferenceIndex().HasEntry(instance, dimension));

        // move chooses between moving the definition's contents and copying them.
        instance->ExplodeInto(nullptr, nullptr, move, true);

        CReferencePoint& point = dimension->GetPoint(0);
        EXPECT_TRUE(point.GetPath().IsEmpty()) << "the instance no longer leads to the vertex";
        // A moved explosion keeps the original vertex. A copied one switches to the vertex's copy
        // in the root.
        EXPECT_EQ(point.GetEntity() == corner, move);
        ASSERT_NE(point.GetEntity(), nullptr);
        EXPECT_TRUE(point.GetPosition().IsEqual(before, 1e-9)) << "the dimension still measures the same spot";
        EXPECT_FALSE(m_model.GetBackReferenceIndex().HasEntry(instance, dimension));
        EXPECT_TRUE(label->GetAnchor().GetPath().IsEmpty());
        EXPECT_EQ(label->GetAnchor().GetEntity(), point.GetEntity());
        EXPECT_TRUE(label->GetAnchorPosition().IsEqual(before, 1e-9));
        EXPECT_EQ(dimension->GetParent(), root);
        root->EraseEntity(instance);
        ExpectConsistent();
    }
}

TEST_F(ExplodeTest, AWindowGluedToAFaceOfAnotherComponentCutsNoHoleThere)
{
    // The wall is inside a definition of its own; the window stands in the model beside it.
    CComponentDefinition* walls = NewDefinition(*root, L"Walls");
    CFace* wall = AddOutlineFace(*walls, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    Place(*root, *walls);
    CComponentDefinition* window = NewWindow();
    CComponentInstance* instance = Place(*root, *window);
    instance->SetTransform(Moved(2, 3));
    root->GetRelationshipMap().AddRelationship(new CRelationship(wall, instance));

    instance->Explode(nullptr, nullptr);
    root->EraseEntity(instance);

    EXPECT_EQ(wall->GetLoopCount(), 1) << "the wall's loops use only the wall's component's edges";
    EXPECT_EQ(EntitiesOf<CFace>(*root, kEntityFace).size(), 1u) << "the window's pane";
    ExpectConsistent();
}

// The loose root belongs to no model, and its definition is added straight to the loose root's
// list.
TEST_F(ExplodeTest, AnInstanceOutsideEveryModelIsNotCopied)
{
    CComponent* loose = NewRoot();
    auto* definition = new CComponentDefinition;
    loose->GetDefinitionList()->Add(definition);
    AddSquareFace(*definition, 0, 0, 1);
    CComponentInstance* instance = Place(*loose, *definition);
    {
        // No model is current while exploding, and the previous model is restored when the block
        // ends.
        CCurrentModelScope none(nullptr);
        instance->Explode(nullptr, nullptr);
    }
    EXPECT_EQ(definition->GetCount(), 5);
    // Nothing was copied into the loose root.
    EXPECT_EQ(loose->GetCount(), 1) << "only the instance";
    ExpectConsistentTopology(*loose);
}

TEST_F(ExplodeTest, AnInstanceWithoutDefinitionOrParentExplodesIntoNothing)
{
    CComponentInstance loose;
    CEntitySet created;
    // An instance with no definition and no parent gives nothing to create.
    loose.Explode(nullptr, &created);
    EXPECT_TRUE(created.IsEmpty());

    CComponentDefinition* definition = NewDefinition(*root, L"Group");
    AddSquareFace(*definition, 0, 0, 1);
    CGroup unplaced;
    // The group has a definition but no parent, so there is nowhere to explode into.
    definition->AddInstance(&unplaced);
    unplaced.Explode(nullptr, &created);
    EXPECT_TRUE(created.IsEmpty());
    EXPECT_EQ(definition->GetCount(), 5);
    // The group lives on the stack, so it is taken off the definition's instance list before it
    // goes out of scope.
    definition->RemoveInstance(&unplaced);
    ExpectConsistent();
}

// Texts flagged as having stood on the screen become screen texts again, pinned where their
// anchor shows in the view, once their group is exploded into the model itself.
TEST(ExplodeOnScreenTest, AFlaggedTextIsPinnedWhereItsAnchorShows)
{
    constexpr int kSize = 64;
    ManualClock clock;
    CZphView view{clock, clock};
    ASSERT_TRUE(SetUpTopView(view, kSize));
    CZephyronModel* model = view.GetModel();
    CCurrentModelScope current(model);
    // Undo recording stays off for this test's edits.
    CSuspendUndo unrecorded;
    CComponent* root = model->GetRoot();
    auto* definition = new CComponentDefinition;
    definition->SetName(L"Note");
    root->GetDefinitionList()->Add(definition);
    // Each text is anchored at (1, 2, 0) with a model leader pointing up. Only the flag differs
    // between the two.
    auto addText = [&](bool flagged) {
        auto* text = new CText;
        text->SetAnchor(CReferencePoint(CPoint3d(1, 2, 0)), true);
        text->SetLeaderTypeRaw(CText::kModelLeader);
        text->SetLeaderVector(CVector3d(0, 1, 0));
        text->SetExtraFlag(flagged);
        definition->AddEntity(text);
        return text;
    };
    CText* flagged = addText(true);
    CText* plain = addText(false);
    auto* group = new CGroup;
    definition->AddInstance(group);
    root->AddEntity(group);
    // The group's (2, 0) placement moves the anchor to (3, 2, 0).
    group->SetTransform(Moved(2, 0));

    // The view is passed so that screen positions can be computed.
    group->Explode(&view, nullptr);

    EXPECT_EQ(flagged->GetLeaderType(), CText::kScreenText);
    EXPECT_FALSE(flagged->GetExtraFlag());
    // The view shows 10 units across 64 pixels about the origin: the anchor, moved to (3, 2),
    // shows 0.8 of the width from the left and 0.3 of the height from the top.
    EXPECT_NEAR(flagged->GetXOffset(), 0.8, 1.0 / kSize);
    // The view spans -5 to 5. The y offset counts down from the top edge, (5 − 2) / 10 = 0.3, and
    // the x offset counts from the left, (3 + 5) / 10 = 0.8. The tolerance is one pixel of the 64.
    EXPECT_NEAR(flagged->GetYOffset(), 0.3, 1.0 / kSize);
    EXPECT_EQ(plain->GetLeaderType(), CText::kModelLeader) << "a text that never stood on the screen keeps its leader";
    EXPECT_TRUE(plain->GetAnchorPosition().IsEqual(CPoint3d(3, 2, 0), 1e-9));
    root->EraseEntity(group);
    ExpectConsistentTopology(*root);
}

TEST(ExplodeOnScreenTest, TextsExplodedIntoADefinitionKeepTheirLeaders)
{
    ManualClock clock;
    CZphView view{clock, clock};
    ASSERT_TRUE(SetUpTopView(view, 64));
    CZephyronModel* model = view.GetModel();
    CCurrentModelScope current(model);
    CSuspendUndo unrecorded;
    CComponent* root = model->GetRoot();
    auto* outer = new CComponentDefinition;
    outer->SetName(L"Outer");
    root->GetDefinitionList()->Add(outer);
    auto* inner = new CComponentDefinition;
    inner->SetName(L"Inner");
    root->GetDefinitionList()->Add(inner);
    auto* text = new CText;
    text->SetAnchor(CReferencePoint(CPoint3d(1, 2, 0)), true);
    text->SetLeaderTypeRaw(CText::kModelLeader);
    text->SetExtraFlag(true);
    inner->AddEntity(text);
    auto* group = new CGroup;
    inner->AddInstance(group);
    outer->AddEntity(group);

    group->Explode(&view, nullptr);

    // The group's parent is the outer definition, so the text moves there instead of into the
    // model.
    EXPECT_EQ(text->GetParent(), outer);
    EXPECT_EQ(text->GetLeaderType(), CText::kModelLeader);
    // Outside the model itself the flag is left set, because the text is not pinned to the screen.
    EXPECT_TRUE(text->GetExtraFlag());
    outer->EraseEntity(group);
    ExpectConsistentTopology(*outer);
}

namespace {

// Images in a real model view, as files hold them: the definition's face is as many units wide
// and high as the picture has pixels, and the picture's material, the image's own (managed, so
// that no list of materials shows it), lays one copy of the picture over it.
class ImageExplodeTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        // The model, current-model scope and root are set up only after the view, because they
        // come from it.
        ASSERT_TRUE(SetUpTopView(view, kSize));
        model = view.GetModel();
        current.emplace(model);
        root = model->GetRoot();
        // Axes off and textured shading on, so sampled pixels show only the picture's colours.
        view.GetRenderingOptions()->SetAxesShown(false);
        view.GetRenderingOptions()->SetRenderingMode(FaceStyle::kLegacyShadedWithTextures);
        view.GetRenderingOptions()->SetTexturesShown(true);
        checker = MakeChecker();
        // The file name has padding and a path. The exploded material is expected to be named
        // Garden from it.
        picture = NewPictureMaterial(L"Photo", checker, L"  C:\\pictures\\Garden.jpg ");
        picture->SetManaged(true);
    }

    // Relationships are erased explicitly before the view and model are torn down.
    void TearDown() override { root->GetRelationshipMap().EraseRelationships(true); }

    CMaterial* NewPictureMaterial(const wchar_t* name, CDib* image, const wchar_t* file)
    {
        auto* material = new CMaterial;
        material->SetName(name);
        material->SetColor(CColor(90, 90, 90, 255));
        auto* texture = new CTexture;
        texture->SetImage(image);
        // A scale of 2 matches the face's 2 by 2 units, so one copy of the picture covers the
        // face.
        texture->SetXScale(2.0);
        texture->SetYScale(2.0);
        texture->SetFileName(file);
        material->SetTexture(texture);
        material->SetType(CMaterial::kTextured);
        model->GetMaterialManager()->AddMaterial(material);
        return material;
    }

    CComponentDefinition* NewPictureDefinition(CMaterial* material)
    {
        auto* definition = new CComponentDefinition;
        definition->SetName(L"Picture");
        definition->SetKind(CComponentDefinition::kKindImage);
        // The definition is marked as an image and given a thumbnail before its face is added.
        definition->EnsureThumbnail();
        root->GetDefinitionList()->Add(definition);
        CFace* face = AddOutlineFace(*definition, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
        face->SetMaterial(material);
        return definition;
    }

    // The image is registered with its definition, added to the root, and only then placed.
    CImage* PlaceImage(CComponentDefinition* definition, const CTransform3d& placement)
    {
        auto* image = new CImage;
        definition->AddInstance(image);
        root->AddEntity(image);
        image->SetTransform(placement);
        return image;
    }

    // Eight units wide and four high, its lower left corner at (-4, -2).
    static CTransform3d Wide()
    {
        // The axes stretch x by 4 and y by 2, turning the 2-unit face into 8 by 4, and the origin
        // centres it on (0, 0). The exploded texture's scale of 8 by 4 follows from this.
        return CTransform3d(CVector3d(4, 0, 0), CVector3d(0, 2, 0), CVector3d(0, 0, 1), CPoint3d(-4, -2, 0));
    }

    // Reads the pixel at which the top view shows the given model point.
    GLPixel PixelAt(const CPoint3d& point) { return PixelUnder(view, point, kSize); }

    ManualClock clock;
    CZphView view{clock, clock};
    CZephyronModel* model = nullptr;
    // Optional, so that the scope can be opened in SetUp once the view's model is known.
    std::optional<CCurrentModelScope> current;
    CSuspendUndo unrecorded;
    CComponent* root = nullptr;
    CDib* checker = nullptr;
    CMaterial* picture = nullptr;
};

}  // namespace

TEST_F(ImageExplodeTest, AnExplodedImageBecomesAFaceThatShowsThePictureWhereTheImageStood)
{
    CComponentDefinition* definition = NewPictureDefinition(picture);
    CImage* image = PlaceImage(definition, Wide());
    CFace* face = image->GetFace();

    image->Explode(&view, nullptr);
    root->EraseEntity(image);

    EXPECT_EQ(face->GetParent(), root) << "the image's face moved into the model";
    CMaterial* made = face->GetMaterial();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, picture);
    EXPECT_EQ(face->GetBackMaterial(), made);
    EXPECT_EQ(made->GetName(), CString(L"Garden")) << "named after the picture's file";
    EXPECT_FALSE(made->GetManagedFlag());
    ASSERT_NE(made->GetTexture(), nullptr);
    // The texture shares the picture object rather than copying it.
    EXPECT_EQ(made->GetTexture()->GetImage(), checker) << "the same picture, not a copy";
    // The picture's scale of 2, stretched by the image's 4 along x and 2 along y, gives 8 and 4.
    EXPECT_DOUBLE_EQ(made->GetTexture()->GetXScale(), 8.0);
    EXPECT_DOUBLE_EQ(made->GetTexture()->GetYScale(), 4.0);
    const CFaceTextureCoords* coords = GetFaceTextureCoords(face);
    ASSERT_NE(coords, nullptr);
    EXPECT_FALSE(coords->IsSideEmpty(true));
    EXPECT_FALSE(coords->IsSideEmpty(false));

    glClear(GL_COLOR_BUFFER_BIT);
    root->DrawModel(&view);
    // Each point lies in the middle of one quadrant of the 8 by 4 face, which shows that corner of
    // the picture.
    EXPECT_TRUE(ShowsColour(PixelAt(CPoint3d(-2, 1, 0)), kPictureRed)) << "top left";
    EXPECT_TRUE(ShowsColour(PixelAt(CPoint3d(2, 1, 0)), kPictureGreen)) << "top right";
    EXPECT_TRUE(ShowsColour(PixelAt(CPoint3d(-2, -1, 0)), kPictureBlue)) << "bottom left";
    EXPECT_TRUE(ShowsColour(PixelAt(CPoint3d(2, -1, 0)), kPictureYellow)) << "bottom right";
    // Resets the view's draw state after drawing, before the topology check.
    view.ResetDrawState();
    ExpectConsistentTopology(*root);
}

TEST_F(ImageExplodeTest, TheMaterialIsFoundByItsPictureOrMadeUnderAFreeName)
{
    struct Case {
        const char* name;
        const wchar_t* file;
        // A material of the model showing the same picture, or one whose name is taken.
        bool samePicture;
        bool nameTaken;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"a file name gives the name", L"C:\\pictures\\Pond.png", false, false, L"Pond"},
        {"no file name gives Image", L"  ", false, false, L"Image"},
        {"a taken name is made unique", L"Garden.jpg", false, true, nullptr},
        {"a material showing the picture is taken as it is", L"Pond.png", true, false, L"Shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->EraseContents();
        // A fresh picture per case. In the same-picture case, own and shown share this picture
        // object, so the match is by picture, not by name.
        CDib* image = MakeChecker();
        CMaterial* own = NewPictureMaterial(L"Own", image, c.file);
        own->SetManaged(true);
        CMaterial* shown = c.samePicture ? NewPictureMaterial(L"Shown", image, L"Other.png") : nullptr;
        // Garden is taken by a material with another picture, so the name drawn from the file
        // Garden.jpg must be made unique.
        CMaterial* taken = c.nameTaken ? NewPictureMaterial(L"Garden", MakeChecker(), L"x.png") : nullptr;
        CComponentDefinition* definition = NewPictureDefinition(own);
        CImage* image2 = PlaceImage(definition, Wide());
        CFace* face = image2->GetFace();
        // The count before exploding shows whether a new material was made.
        const int materials = model->GetMaterialManager()->GetCount();

        image2->Explode(&view, nullptr);
        root->EraseEntity(image2);

        CMaterial* got = face->GetMaterial();
        ASSERT_NE(got, nullptr);
        if (shown) {
            EXPECT_EQ(got, shown);
            EXPECT_EQ(model->GetMaterialManager()->GetCount(), materials) << "nothing new was made";
        } else if (taken) {
            EXPECT_NE(got, taken);
            EXPECT_NE(got->GetName(), CString(L"Garden"));
            // rfind from position 0 finds Garden only as a prefix, so the unique name must still
            // begin with it.
            EXPECT_EQ(std::wstring(got->GetName().GetString()).rfind(L"Garden", 0), 0u) << got->GetName().GetString();
        } else {
            EXPECT_EQ(got->GetName(), CString(c.expected));
        }
        ExpectConsistentTopology(*root);
    }
}

TEST_F(ImageExplodeTest, AnImageSharingItsPictureWithAnotherLeavesTheOtherItsFace)
{
    CComponentDefinition* definition = NewPictureDefinition(picture);
    CImage* exploded = PlaceImage(definition, Wide());
    CFace* face = exploded->GetFace();
    // A second image of the same definition, so the exploded one must copy the face rather than
    // take it.
    CImage* kept = PlaceImage(definition, Moved(3, 3));

    exploded->Explode(&view, nullptr);
    root->EraseEntity(exploded);

    EXPECT_EQ(kept->GetDefinition(), definition);
    EXPECT_EQ(kept->GetFace(), face) << "the other image keeps its face";
    EXPECT_EQ(face->GetMaterial(), picture);
    const std::vector<CFace*> faces = EntitiesOf<CFace>(*root, kEntityFace);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NE(faces[0], face);
    // The copy's material still shows the same picture object.
    EXPECT_EQ(faces[0]->GetMaterial()->GetTexture()->GetImage(), checker);
    ExpectConsistentTopology(*root);
    ExpectConsistentTopology(*definition);
}

TEST_F(ImageExplodeTest, AnImageWhosePictureIsMissingIsOnlyMadeUnique)
{
    auto* plain = new CMaterial;
    plain->SetName(L"Plain");
    model->GetMaterialManager()->AddMaterial(plain);
    // The face's material has no texture, so there is no picture to lay over a new face.
    CComponentDefinition* definition = NewPictureDefinition(plain);
    CImage* first = PlaceImage(definition, Wide());
    CImage* second = PlaceImage(definition, Moved(3, 3));
    const int materials = model->GetMaterialManager()->GetCount();

    // Instead of exploding, the first image is only given a definition of its own. Neither a face
    // in the root nor a new material results.
    first->Explode(&view, nullptr);

    EXPECT_NE(first->GetDefinition(), definition) << "the first image has a definition of its own";
    EXPECT_EQ(second->GetDefinition(), definition);
    EXPECT_NE(first->GetFace(), nullptr) << "and keeps its face there";
    EXPECT_EQ(first->GetFace()->GetMaterial(), plain);
    EXPECT_TRUE(EntitiesOf<CFace>(*root, kEntityFace).empty());
    EXPECT_EQ(model->GetMaterialManager()->GetCount(), materials);
    EXPECT_TRUE(root->Contains(first));
    ExpectConsistentTopology(*root);
    ExpectConsistentTopology(*definition);
    ExpectConsistentTopology(*first->GetDefinition());
}

// With undo recording on, as the program edits a model, and off.
class DoorExplodeTest : public ::testing::TestWithParam<bool> {};

// Names the two runs after the parameter, so each shows as recorded or unrecorded.
INSTANTIATE_TEST_SUITE_P(Recording, DoorExplodeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "recorded" : "unrecorded"; });

TEST_P(DoorExplodeTest, ADoorOutlineOnTheWallsEdgeNotchesTheWall)
{
    // Undo is suspended only when the parameter is false.
    CSuspendUndo unrecorded(!GetParam());
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CComponent* root = model.GetRoot();
    CFace* wall = AddOutlineFace(*root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // A door: only the outline of its opening on its ground plane, no face of its own.
    auto* door = new CComponentDefinition;
    door->SetName(L"Door");
    // The door's definition is added to the root's list with false as the second argument.
    root->GetDefinitionList()->AddDefinition(door, false);
    MakeCutting(*door);
    std::vector<CVertex*> corners;
    for (const CPoint3d& p : {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 2, 0), CPoint3d(0, 2, 0)})
        corners.push_back(new CVertex(p));
    // Joins each corner to the next, with the last wrapping back to the first, so the four edges
    // close the outline.
    for (size_t i = 0; i < corners.size(); ++i)
        door->AddEntity(new CEdge(corners[i], corners[(i + 1) % corners.size()], false));
    auto* instance = new CComponentInstance;
    door->AddInstance(instance);
    root->AddEntity(instance);
    // The outline covers x 2 to 3 and y 0 to 2. Its lower side lies on the wall's bottom edge.
    instance->SetTransform(Moved(2, 0));
    // The relationship glues the door to the wall.
    root->GetRelationshipMap().AddRelationship(new CRelationship(wall, instance));
    instance->Explode(nullptr, nullptr);
    root->EraseEntity(instance);

    // The outline closes on the wall's edge: the wall is notched along it, and the face made to
    // cut it is gone again, leaving the doorway open.
    const std::vector<CFace*> faces = EntitiesOf<CFace>(*root, kEntityFace);
    double total = 0.0;
    bool notched = false;
    for (CFace* face : faces) {
        const double area = TessellatedArea(face);
        total += area;
        // The notched wall keeps 100 − 2 = 98 and runs through eight corners: (0,0), (2,0), (2,2),
        // (3,2), (3,0), (10,0), (10,10), (0,10).
        notched = notched || (std::abs(area - 98.0) < 1e-9 && face->GetOuterLoop()->GetEdgeUseCount() == 8);
    }
    EXPECT_TRUE(notched) << "the wall around the door";
    EXPECT_EQ(faces.size(), 1u);
    EXPECT_NEAR(total, 98.0, 1e-9) << "nothing fills the doorway";
    ExpectConsistentTopology(*root);
    ExpectConsistentTopology(*door);
}
