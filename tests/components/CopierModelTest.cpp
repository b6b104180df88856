// The entity copier on a model read from a file: a wall with a window glued to it, a curve, a
// text and a dimension on the wall, and a frame definition whose dimension measures an edge of a
// nested pane.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "components/ComponentController.h"
#include "components/Copier.h"
#include "components/LinearDimension.h"
#include "components/ReferencePoint.h"
#include "components/Text.h"
#include "database/DefinitionList.h"
#include "database/EntityFilter.h"
#include "database/LayerManager.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/ModelFiles.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;

namespace {

// The records of the house, kept so that tests can name what they copy.
struct House {
    // The whole file the test writes and then reads. The records below point into it, so it lives
    // as long as the House.
    WholeModel file;
    // The root's records in file order: the wall face and its four edges, the window, the two
    // frames, three curve edges, the label, the width and the pane label.
    std::vector<const CObject*> rootEntities;
    const CObject* wall = nullptr;
    const CObject* window = nullptr;
    const CObject* dimension = nullptr;
    const CObject* firstFrame = nullptr;
    const CObject* secondFrame = nullptr;
    const CObject* paneLabel = nullptr;
};

using Records = std::vector<const CObject*>;

// A square face at z = 0 between the corners, its edges appended to the list.
const CObject& SquareFace(WholeModel& file, double x0, double y0, double x1, double y1, Records& entities)
{
    // The loop appends the square's four edges to the list. The face is then inserted ahead of
    // them, so it comes first and is followed by its edges.
    TopologyRecords& topology = file.Topology();
    auto& loop = topology.OutlineLoop({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, &entities);
    auto& face = file.Faces().Face({0, 0, 1, 0}, {&loop});
    entities.insert(entities.end() - 4, &face);
    return face;
}

std::unique_ptr<House> WriteHouse()
{
    auto house = std::make_unique<House>();
    WholeModel& file = house->file;
    TopologyRecords& topology = file.Topology();
    ComponentRecords& components = file.Components();
    Records& root = house->rootEntities;

    // The pane, nested in the frame, whose dimension measures one of the pane's edges.
    Records paneEntities;
    // The pane's entities are its face at 0 followed by its edges at 1 to 4.
    SquareFace(file, 0, 0, 1, 1, paneEntities);
    auto& pane = components.Definition(L"Pane");
    pane.entities = paneEntities;
    // The pane is placed in the frame at (0.5, 0.5, 0). This instance is the one step of the
    // dimension's path from the frame down to the pane's edges.
    auto& framed = components.Instance(pane, ComponentTransform::Translation(0.5, 0.5, 0));
    auto& measured = file.Dimensions().Linear();
    // Entities 1 and 3 are the square's first and third edges, two opposite sides.
    measured.point1 = DimensionRecords::Point::On(CReferencePoint::kEdgeMiddle, paneEntities[1]);
    measured.point1.path = {&framed};
    measured.point2 = DimensionRecords::Point::On(CReferencePoint::kEdgeMiddle, paneEntities[3]);
    measured.point2.path = {&framed};
    auto& frame = components.Definition(L"Frame");
    frame.entities = {&framed, &measured};

    // The window, which cuts an opening in the wall it is glued to.
    Records windowEntities;
    SquareFace(file, 0, 0, 2, 3, windowEntities);
    auto& window = components.Definition(L"Window");
    // Marks the window as cutting an opening. Its glue to the wall is added as a relationship
    // further on.
    window.cutsOpening = true;
    window.entities = windowEntities;

    // The wall's face lands at root[0] and its edges at root[1] to root[4]. The label and the
    // width below index these edges.
    house->wall = &SquareFace(file, 0, 0, 10, 10, root);
    auto& placed = components.Instance(window, ComponentTransform::Translation(2, 2, 0));
    root.push_back(&placed);
    // Two instances of Frame, at (20, 20, 0) and (30, 20, 0). With two instances, Frame can be
    // made unique without forcing.
    auto& firstFrame = components.Instance(frame, ComponentTransform::Translation(20, 20, 0));
    root.push_back(&firstFrame);
    house->firstFrame = &firstFrame;
    auto& secondFrame = components.Instance(frame, ComponentTransform::Translation(30, 20, 0));
    root.push_back(&secondFrame);
    house->window = &placed;
    house->secondFrame = &secondFrame;

    // Three edges along one curve.
    auto& curve = topology.Curve();
    // Three edges run between these four vertices, all on the one curve. The copy must rebuild
    // this as a single new curve with three edges.
    std::vector<TopologyRecords::Record*> bends{&topology.Vertex({20, 0, 0}), &topology.Vertex({21, 1, 0}),
                                                &topology.Vertex({22, 1, 0}), &topology.Vertex({23, 0, 0})};
    for (size_t i = 0; i + 1 < bends.size(); ++i)
        root.push_back(&topology.Edge(*bends[i], *bends[i + 1], &curve));

    // A label pointing at the wall's first corner, and the wall's width.
    auto& label = file.Texts().Text(L"Wall");
    label.leaderType = CText::kModelLeader;
    label.anchor.kind = CReferencePoint::kEdgeMiddle;
    // root[1] is the wall's first edge.
    label.anchor.entity = root[1];
    label.leaderVector = {0, -2, 0};
    root.push_back(&label);
    auto& width = file.Dimensions().Linear();
    // root[2] and root[4] are the wall's second and fourth edges, which are opposite sides.
    width.point1 = DimensionRecords::Point::On(CReferencePoint::kEdgeMiddle, root[2]);
    width.point2 = DimensionRecords::Point::On(CReferencePoint::kEdgeMiddle, root[4]);
    width.yOffset = 3;
    root.push_back(&width);
    house->dimension = &width;

    // A label on the second frame's pane, reached through both instances.
    auto& paneLabel = file.Texts().Text(L"Pane");
    paneLabel.leaderType = CText::kModelLeader;
    paneLabel.anchor.kind = CReferencePoint::kEdgeMiddle;
    paneLabel.anchor.entity = paneEntities[2];
    // The path goes through the second frame in the root and then the pane's placement inside
    // Frame, down to the pane's second edge.
    paneLabel.anchor.path = {&secondFrame, &framed};
    root.push_back(&paneLabel);
    house->paneLabel = &paneLabel;

    auto& rootRecord = components.Component();
    rootRecord.entities = root;
    rootRecord.definitions = {&pane, &frame, &window};
    // The only relationship glues the window to the wall, with the wall as the driving end.
    rootRecord.relationships = {&components.Relationship(*house->wall, placed)};
    file.root = &rootRecord;
    return house;
}

// Keeps the entities that cast to T, in their original order.
template <class T>
std::vector<T*> OfType(const std::vector<CEntity*>& entities)
{
    std::vector<T*> found;
    for (CEntity* entity : entities) {
        if (auto* typed = dynamic_cast<T*>(entity))
            found.push_back(typed);
    }
    return found;
}

// What a component holds, to compare a copy with its source.
struct Contents {
    int faces = 0, edges = 0, instances = 0, texts = 0, dimensions = 0, relationships = 0;
    std::vector<CPoint3d> edgeEnds;
    std::vector<const CEntity*> curves;

    explicit Contents(const CComponent& component)
    {
        std::vector<CEntity*> entities;
        component.GetEntityVector(entities);
        faces = static_cast<int>(OfType<CFace>(entities).size());
        instances = static_cast<int>(OfType<CComponentInstance>(entities).size());
        texts = static_cast<int>(OfType<CText>(entities).size());
        dimensions = static_cast<int>(OfType<CDimension>(entities).size());
        // Relationships are counted from the component's own relationship map, not from its entity
        // list.
        relationships = component.GetRelationshipMap().GetCount();
        for (CEdge* edge : OfType<CEdge>(entities)) {
            ++edges;
            edgeEnds.push_back(edge->GetStart()->GetPosition());
            edgeEnds.push_back(edge->GetEnd()->GetPosition());
            // Each curve is counted once, compared by address, however many edges share it.
            if (edge->GetCurve() && std::find(curves.begin(), curves.end(), edge->GetCurve()) == curves.end())
                curves.push_back(edge->GetCurve());
        }
        // Edge ends are sorted by x, then y, then z, so that two components compare equal whatever
        // order they list their edges in.
        std::sort(edgeEnds.begin(), edgeEnds.end(), [](const CPoint3d& a, const CPoint3d& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
    }
};

}  // namespace

// Each test gets a model freshly read from the house's bytes, with the fixture's model current and
// undo off.
class CopierModelTest : public ComponentTest {
protected:
    CopierModelTest()
    {
        house = WriteHouse();
        const Bytes bytes = house->file.Write();
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        m_model.Serialize(ar);
    }

    CComponent& Root() { return *m_model.GetRoot(); }
    // The entity read from the record at that place of the root's list.
    CEntity* RootEntity(const CObject* record) const
    {
        const auto& records = house->rootEntities;
        const auto found = std::find(records.begin(), records.end(), record);
        // Relies on the model listing the root's entities in the order the records were written.
        // The record must be one of house->rootEntities.
        return m_model.GetRoot()->GetAt(static_cast<int>(found - records.begin()));
    }
    CComponentDefinition* Definition(const wchar_t* name) const
    {
        CDefinitionList* definitions = m_model.GetRoot()->GetDefinitionList();
        for (int i = 0; i < definitions->GetCount(); ++i) {
            // Every entry of the definition list is taken to be a component definition.
            auto* definition = static_cast<CComponentDefinition*>(definitions->GetAt(i));
            if (definition->GetName() == name)
                return definition;
        }
        return nullptr;
    }

    std::unique_ptr<House> house;
};

TEST_F(CopierModelTest, TheWholeRootCopiesIntoAnEqualComponent)
{
    ASSERT_EQ(m_model.GetStatus(), kModelRead);
    std::vector<CEntity*> entities;
    Root().GetEntityVector(entities);
    const size_t listed = entities.size();

    CCopier copier(&m_model);
    // The window's glue goes with the wall and the window.
    EXPECT_EQ(copier.Copy(entities), static_cast<int>(listed) + 1);
    CComponent* copy = NewRoot();
    copy->AddEntities(entities);

    ExpectConsistentTopology(*copy);
    const Contents source(Root());
    const Contents copied(*copy);
    // The root holds only the wall's face. The window's face lives in its definition.
    EXPECT_EQ(copied.faces, 1);
    EXPECT_EQ(copied.faces, source.faces);
    EXPECT_EQ(copied.edges, source.edges);
    EXPECT_EQ(copied.instances, source.instances);
    EXPECT_EQ(copied.texts, source.texts);
    EXPECT_EQ(copied.dimensions, source.dimensions);
    EXPECT_EQ(copied.relationships, 1);
    EXPECT_EQ(copied.edgeEnds, source.edgeEnds);
    ASSERT_EQ(copied.curves.size(), 1u);
    // The copy gets its own curve, still shared by all three copied edges.
    EXPECT_NE(copied.curves[0], source.curves[0]);
    EXPECT_EQ(static_cast<const CCurve*>(copied.curves[0])->GetEdgeCount(), 3);

    // The copied relationship ties the copied wall to the copied window.
    auto* glue = static_cast<CRelationship*>(copy->GetRelationshipMap().GetAt(0));
    void* wall = nullptr;
    void* window = nullptr;
    // m_copyMap maps each source entity to its copy.
    ASSERT_TRUE(copier.m_copyMap.Lookup(RootEntity(house->wall), wall));
    ASSERT_TRUE(copier.m_copyMap.Lookup(RootEntity(house->window), window));
    EXPECT_EQ(glue->GetDriving(), wall);
    EXPECT_EQ(glue->GetDriven(), window);
    EXPECT_TRUE(static_cast<CComponentInstance*>(window)->IsGlued());
    EXPECT_TRUE(static_cast<CComponentInstance*>(RootEntity(house->window))->IsGlued());
    EXPECT_EQ(static_cast<CComponentInstance*>(window)->GetDefinition(), Definition(L"Window"));

    // Annotations on copied geometry stay attached to the copies.
    CText* label = OfType<CText>(entities).front();
    EXPECT_EQ(label->GetAnchor().GetKind(), CReferencePoint::kEdgeMiddle);
    EXPECT_NE(label->GetAnchor().GetEntity(), nullptr);
    EXPECT_EQ(label->GetAnchor().GetEntity()->GetParent(), copy);
    auto* width = OfType<CDimensionLinear>(entities).front();
    for (int which : {0, 1}) {
        EXPECT_EQ(width->GetPoint(which).GetKind(), CReferencePoint::kEdgeMiddle);
        EXPECT_EQ(width->GetPoint(which).GetEntity()->GetParent(), copy);
    }
}

TEST_F(CopierModelTest, GlueIsCopiedOnlyWithBothItsEnds)
{
    struct Case {
        const char* name;
        bool wall;
        bool window;
        int relationships;
    };
    for (const Case& c :
         {Case{"both", true, true, 1}, Case{"window", false, true, 0}, Case{"wall", true, false, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<CEntity*> entities;
        if (c.wall)
            entities.push_back(RootEntity(house->wall));
        if (c.window)
            entities.push_back(RootEntity(house->window));
        const int given = static_cast<int>(entities.size());
        CCopier copier(&m_model);
        EXPECT_EQ(copier.Copy(entities), given + c.relationships);
        EXPECT_EQ(static_cast<int>(OfType<CRelationship>(entities).size()), c.relationships);
        CComponent* copy = NewRoot();
        copy->AddEntities(entities);
        EXPECT_EQ(copy->GetRelationshipMap().GetCount(), c.relationships);
    }
}

TEST_F(CopierModelTest, ADimensionCopiedWithoutItsEdgesComesBackAsFreePointsWhereItsAnchorsWere)
{
    auto* width = static_cast<CDimensionLinear*>(RootEntity(house->dimension));
    // The positions are taken before copying, so that the copy's free points can be checked
    // against where the anchors were.
    const CPoint3d ends[] = {width->GetPoint(0).GetPosition(), width->GetPoint(1).GetPosition()};
    CCopier copier(&m_model);
    auto* copy = dynamic_cast<CDimensionLinear*>(copier.CopyOne(width));
    ASSERT_NE(copy, nullptr);
    NewRoot()->AddEntities({copy});
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        EXPECT_EQ(copy->GetPoint(which).GetKind(), CReferencePoint::kFree);
        EXPECT_EQ(copy->GetPoint(which).GetEntity(), nullptr);
        EXPECT_EQ(copy->GetPoint(which).GetPosition(), ends[which]);
        // The source keeps its anchors.
        EXPECT_EQ(width->GetPoint(which).GetKind(), CReferencePoint::kEdgeMiddle);
        // Copying one dimension on its own leaves the source's anchors as they were.
        EXPECT_FALSE(width->GetPoint(which).GetDetachOnWrite());
    }
}

TEST_F(CopierModelTest, ADefinitionCopiedAloneKeepsItsDimensionOnTheNestedDefinitionsEdge)
{
    CComponentDefinition* frame = Definition(L"Frame");
    ASSERT_NE(frame, nullptr);
    auto* measured = OfType<CDimensionLinear>(
                         std::vector<CEntity*>(frame->GetEntityList().begin(), frame->GetEntityList().end()))
                         .front();
    CEntity* paneEdge = measured->GetPoint(0).GetEntity();
    ASSERT_NE(paneEdge, nullptr);

    // Every other definition is shared, as when an instance is made unique.
    CCopier copier;
    CEntitySet copied;
    copied.Insert(frame);
    // Frame is excluded from the shared definitions so that CopyOne copies it, not reuses it.
    CNotInSetMatch notFrame(&copied);
    std::unique_ptr<IEntityIterator> definitions(Root().GetDefinitionList()->CreateIterator());
    copier.AddSharedIterator(new CFilteredIterator(definitions.get(), &notFrame));
    copier.AddSharedIterator(Root().GetLayerManager()->CreateIterator());
    auto* copy = dynamic_cast<CComponentDefinition*>(copier.CopyOne(frame));
    ASSERT_NE(copy, nullptr);
    Root().GetDefinitionList()->Add(copy);

    EXPECT_NE(copy, frame);
    std::vector<CEntity*> contents;
    copy->GetEntityVector(contents);
    auto* copiedDimension = OfType<CDimensionLinear>(contents).front();
    auto* copiedPlacement = OfType<CComponentInstance>(contents).front();
    EXPECT_EQ(copiedPlacement->GetDefinition(), Definition(L"Pane"));
    for (int which : {0, 1}) {
        const CReferencePoint& point = copiedDimension->GetPoint(which);
        EXPECT_EQ(point.GetKind(), CReferencePoint::kEdgeMiddle);
        // Pane is shared, so the dimension still measures the original pane edge. Only its path
        // switches to the copy's own placement.
        EXPECT_EQ(point.GetEntity(), measured->GetPoint(which).GetEntity());
        ASSERT_EQ(point.GetPath().GetSize(), 1);
        EXPECT_EQ(point.GetPath().GetAt(0), copiedPlacement);
    }
    EXPECT_EQ(copiedDimension->GetPoint(0).GetEntity(), paneEdge);
}

TEST_F(CopierModelTest, MakingTheSoleInstanceUniqueWithoutForcingChangesNothing)
{
    auto* window = static_cast<CComponentInstance*>(RootEntity(house->window));
    CComponentDefinition* definition = window->GetDefinition();
    const int definitions = Root().GetDefinitionList()->GetCount();
    // Returns false when the definition has one instance and the copy is not forced, and nothing
    // changes.
    EXPECT_FALSE(CComponentController::MakeInstanceUnique(m_model, window));
    EXPECT_EQ(window->GetDefinition(), definition);
    EXPECT_EQ(definition->GetInstanceCount(), 1);
    EXPECT_EQ(Root().GetDefinitionList()->GetCount(), definitions);
}

TEST_F(CopierModelTest, MakingOneOfTwoInstancesUniqueGivesItAPrivateCopySharingNestedDefinitions)
{
    auto* second = static_cast<CComponentInstance*>(RootEntity(house->secondFrame));
    CComponentDefinition* frame = Definition(L"Frame");
    CComponentDefinition* pane = Definition(L"Pane");
    ASSERT_EQ(second->GetDefinition(), frame);
    ASSERT_EQ(frame->GetInstanceCount(), 2);
    const int definitions = Root().GetDefinitionList()->GetCount();

    EXPECT_TRUE(CComponentController::MakeInstanceUnique(m_model, second));

    CComponentDefinition* unique = second->GetDefinition();
    ASSERT_NE(unique, frame);
    // The copy takes the source's name with a #1 suffix, gets a new GUID and joins the root's
    // definition list.
    EXPECT_EQ(unique, Definition(L"Frame#1"));
    EXPECT_EQ(Root().GetDefinitionList()->GetCount(), definitions + 1);
    EXPECT_EQ(unique->GetParent(), Root().GetDefinitionList());
    EXPECT_FALSE(unique->GetGuid() == frame->GetGuid());
    EXPECT_EQ(frame->GetInstanceCount(), 1);
    EXPECT_EQ(unique->GetInstanceCount(), 1);
    // The nested pane is placed by the copy too, not copied.
    std::vector<CEntity*> contents;
    unique->GetEntityVector(contents);
    const std::vector<CComponentInstance*> placements = OfType<CComponentInstance>(contents);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]->GetDefinition(), pane);
    // Pane is now placed by both Frame and Frame#1, and no Pane#1 is made.
    EXPECT_EQ(pane->GetInstanceCount(), 2);
    EXPECT_EQ(Definition(L"Pane#1"), nullptr);

    // The label that pointed into the instance follows it onto the copy's placement.
    auto* label = static_cast<CText*>(RootEntity(house->paneLabel));
    const CReferencePoint& anchor = label->GetAnchor();
    ASSERT_EQ(anchor.GetPath().GetSize(), 2);
    EXPECT_EQ(anchor.GetPath().GetAt(0), second);
    // The label's path keeps the second frame and now goes through the copy's placement of the
    // pane.
    EXPECT_EQ(anchor.GetPath().GetAt(1), placements[0]);
    EXPECT_EQ(anchor.GetKind(), CReferencePoint::kEdgeMiddle);
    EXPECT_EQ(anchor.GetEntity()->GetParent(), pane);
}

TEST_F(CopierModelTest, AllParentsInAsksWhetherEveryHolderOfAnInstanceIsListed)
{
    CComponentDefinition* frame = Definition(L"Frame");
    CComponentDefinition* pane = Definition(L"Pane");
    CComponentDefinition* window = Definition(L"Window");
    struct Case {
        const char* name;
        std::vector<CEntity*> listed;
        const CEntity* definition;
        bool all;
    };
    const Case cases[] = {
        {"pane inside the frame", {frame}, pane, true},
        {"pane, root only", {&Root()}, pane, false},
        {"window in the root", {&Root(), frame}, window, true},
        {"window, nothing listed", {}, window, false},
        {"not a definition", {}, &Root(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDefinitionList::AllParentsIn(c.listed, c.definition), c.all);
    }
}

// The frame's dimension measures its pane's edges: making the pane unique carries the dimension
// over to the new pane's edges, whether the frame is open for editing or not.
class CopierOpenFrameTest : public CopierModelTest, public testing::WithParamInterface<bool> {};

TEST_P(CopierOpenFrameTest, AForcedCopyMovesTheDimensionsThatReachIntoTheInstanceOntoTheCopiedEdges)
{
    const bool frameOpen = GetParam();
    CComponentDefinition* frame = Definition(L"Frame");
    std::vector<CEntity*> contents;
    frame->GetEntityVector(contents);
    // Frame's one placement of Pane. Pane has this single instance, so making it unique must be
    // forced.
    auto* framed = OfType<CComponentInstance>(contents).front();
    auto* measured = OfType<CDimensionLinear>(contents).front();
    CInstancePath& open = m_model.GetActivePath();
    // In the open run, the first frame is pushed onto the model's active path before the copy is
    // made.
    if (frameOpen)
        open.Set(RootEntity(house->firstFrame));

    CComponentController controller(m_model, framed);
    ASSERT_TRUE(controller.MakeUnique(true));
    CComponentDefinition* unique = framed->GetDefinition();
    EXPECT_EQ(unique, Definition(L"Pane#1"));
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        CEntity* edge = measured->GetPoint(which).GetEntity();
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->GetParent(), unique);
        // The dimension's points now name edges of Pane#1, and the first step of their path is
        // still this placement.
        EXPECT_EQ(measured->GetPoint(which).GetPath().GetAt(0), framed);
    }
    // The active path is emptied again after the checks.
    while (open.GetSize() > 0)
        open.PopBack();
}

// testing::Bool runs the test once with the frame closed and once with it open.
INSTANTIATE_TEST_SUITE_P(Editing, CopierOpenFrameTest, testing::Bool());
