// Definitions: where instances may be placed, the cycles a damaged file brings and how they
// are dropped, names, purges and the notifications of the definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/Group.h"
#include "components/InstancePath.h"
#include "database/DefinitionList.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Validity.h"
#include "settings/RenderingOptions.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/model/doubles/DatabaseDoubles.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using Transform = ComponentRecords::Transform;

namespace {

using DefinitionTest = ComponentTest;

// root places A; A places B; B places C. D is placed nowhere.
struct Chain {
    CComponent* root;
    CComponentDefinition* a;
    CComponentDefinition* b;
    CComponentDefinition* c;
    CComponentDefinition* d;
};

class ChainTest : public ComponentTest {
protected:
    Chain MakeChain()
    {
        Chain chain{};
        chain.root = NewRoot();
        chain.a = NewDefinition(*chain.root, L"A");
        chain.b = NewDefinition(*chain.root, L"B");
        chain.c = NewDefinition(*chain.root, L"C");
        chain.d = NewDefinition(*chain.root, L"D");
        Place(*chain.root, *chain.a);
        Place(*chain.a, *chain.b);
        Place(*chain.b, *chain.c);
        return chain;
    }
};

TEST_F(ChainTest, CanContainRefusesEveryDefinitionThatWouldCloseACycle)
{
    const Chain chain = MakeChain();
    EXPECT_TRUE(chain.root->CanContain(chain.a));
    EXPECT_FALSE(chain.c->CanContain(nullptr));
    EXPECT_FALSE(chain.c->CanContain(chain.c));
    // A and B hold C, at some depth.
    EXPECT_FALSE(chain.c->CanContain(chain.a));
    EXPECT_FALSE(chain.c->CanContain(chain.b));
    EXPECT_FALSE(chain.b->CanContain(chain.a));
    EXPECT_TRUE(chain.a->CanContain(chain.c));
    EXPECT_TRUE(chain.c->CanContain(chain.d));
    EXPECT_TRUE(chain.d->CanContain(chain.a));
}

TEST_F(ChainTest, ParentsAndUseAreFoundAtAnyDepth)
{
    const Chain chain = MakeChain();
    CEntitySet parents;
    chain.c->CollectParentComponents(parents, true);
    EXPECT_EQ(parents.GetCount(), 3);
    EXPECT_TRUE(parents.Contains(chain.root));
    EXPECT_TRUE(chain.c->IsUsedIn(chain.root, true));
    EXPECT_FALSE(chain.c->IsUsedIn(chain.root, false));
    EXPECT_TRUE(chain.c->IsUsedIn(chain.b, false));
    EXPECT_FALSE(chain.d->IsUsedIn(chain.root, true));

    CEntitySet nested;
    chain.root->CollectDefinitions(nested, true);
    EXPECT_EQ(nested.GetCount(), 3);
    EXPECT_FALSE(nested.Contains(chain.d));
}

// A file that places a definition inside itself (here C places A, which holds C) would make
// every walk through the tree endless: the instance that closes the cycle is dropped, walks
// that meet one before then end, and the validity check reports and repairs one.
TEST_F(ChainTest, CyclesEndWalksAndAreReportedAndDropped)
{
    const Chain chain = MakeChain();
    Place(*chain.c, *chain.a);
    chain.c->InvalidateBounds();

    CEntitySet nested;
    chain.root->CollectDefinitions(nested, true);
    EXPECT_EQ(nested.GetCount(), 3);
    EXPECT_TRUE(chain.root->GetBounds().IsEmpty());
    EXPECT_FALSE(chain.root->HasConstructionLines());
    CEntitySet parents;
    chain.a->CollectParentComponents(parents, true);
    EXPECT_TRUE(parents.Contains(chain.c));

    CValidityCheckScope checks;
    CCheckedObjectMap map;
    EXPECT_EQ(chain.c->CheckValidity(kValidityCheck, &map), 1);
    EXPECT_NE(std::wstring(GetValidityReport().GetString()).find(L"inside itself"), std::wstring::npos);

    const int before = chain.c->GetCount();
    EXPECT_EQ(chain.root->DropDefinitionCycles(), 1);
    EXPECT_EQ(chain.c->GetCount(), before - 1);
    EXPECT_EQ(chain.a->GetInstanceCount(), 1);
    EXPECT_EQ(chain.root->DropDefinitionCycles(), 0);
}

TEST_F(ChainTest, ClearingAComponentFreesDefinitionsThatPlaceEachOtherInACycle)
{
    const Chain chain = MakeChain();
    // A cycle reached from the root (C places A again) and one that nothing else places.
    Place(*chain.c, *chain.a);
    CComponentDefinition* e = NewDefinition(*chain.root, L"E");
    CComponentDefinition* f = NewDefinition(*chain.root, L"F");
    Place(*e, *f);
    Place(*f, *e);
    ComponentPosts posts;
    chain.root->Reset();
    int erased = 0;
    for (const ComponentPosts::Post& post : posts.posts)
        erased += std::get<0>(post) == CComponentDefinition::kNotifyErased && std::get<2>(post) == nullptr ? 1 : 0;
    // Each definition is announced once by the list and once by its own erase; the leak checker
    // sees that every one of them is freed.
    EXPECT_EQ(erased, 2 * 6);
    EXPECT_EQ(chain.root->GetDefinitionList()->GetCount(), 0);
}

TEST_F(ChainTest, ACycleInAFileIsDroppedAfterReading)
{
    ComponentRecords records;
    auto& a = records.Definition(L"A");
    auto& b = records.Definition(L"B");
    auto& aInB = records.Instance(a);
    auto& bInA = records.Instance(b);
    auto& placed = records.Instance(a);
    a.entities = {&bInA};
    b.entities = {&aInB};
    auto& root = records.Component();
    root.entities = {&placed};
    root.definitions = {&a, &b};
    UseSchemas(records.GetVersionMap());
    auto* component = Read<CComponent>(ComponentRecords::Archive(root));
    ASSERT_NE(component, nullptr);
    auto* readA = As<CComponentDefinition>(component->GetDefinitionList()->GetAt(0));
    auto* readB = As<CComponentDefinition>(component->GetDefinitionList()->GetAt(1));
    ASSERT_TRUE(readA && readB);
    // Walking from the root, A places B and B's instance of A closes the cycle.
    EXPECT_EQ(readA->GetCount(), 1);
    EXPECT_EQ(readB->GetCount(), 0);
    EXPECT_EQ(readA->GetInstanceCount(), 1);
    EXPECT_TRUE(readA->CanContain(readB));
    EXPECT_EQ(component->GetBounds().IsEmpty(), true);
}

TEST_F(DefinitionTest, MakeUniqueNameComparesWithoutCaseAndRenumbers)
{
    CComponent* root = NewRoot();
    CComponentDefinition* box = NewDefinition(*root, L"Box");
    NewDefinition(*root, L"Box#1");
    const CDefinitionList& list = *root->GetDefinitionList();
    struct Case {
        const wchar_t* name;
        bool force;
        const CEntity* except;
        const wchar_t* expected;
    } cases[] = {
        {L"Chair", false, nullptr, L"Chair"},
        {L"BOX", false, nullptr, L"BOX#2"},
        {L"Box", false, box, L"Box"},
        {L"Chair", true, nullptr, L"Chair#1"},
        {L"Box#7", false, nullptr, L"Box#7"},
        {L"Box#1", false, nullptr, L"Box#2"},
        {L"Box#1a", true, nullptr, L"Box#1a#1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.MakeUniqueName(c.name, c.force, c.except), CString(c.expected)) << c.name;
}

TEST_F(DefinitionTest, PurgeRemovesChainsInPassesAndKeepsComponentsWhenAsked)
{
    CComponent* root = NewRoot();
    CComponentDefinition* component = NewDefinition(*root, L"Component");
    CComponentDefinition* outerGroup = NewDefinition(*root, L"Group#1", CComponentDefinition::kKindPlain);
    CComponentDefinition* innerGroup = NewDefinition(*root, L"Group#2", CComponentDefinition::kKindPlain);
    NewDefinition(*root, L"Used", CComponentDefinition::kKindPlain);
    // The inner group is used only by the outer one, which nothing uses.
    Place(*outerGroup, *innerGroup);
    Place(*root, *As<CComponentDefinition>(root->GetDefinitionList()->GetAt(3)));
    (void)component;
    CDefinitionList& list = *root->GetDefinitionList();

    list.PurgeUnused(true);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(As<CComponentDefinition>(list.GetAt(0))->GetName(), CString(L"Component"));
    EXPECT_EQ(As<CComponentDefinition>(list.GetAt(1))->GetName(), CString(L"Used"));

    list.PurgeUnused(false);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(As<CComponentDefinition>(list.GetAt(0))->GetName(), CString(L"Used"));
}

TEST_F(DefinitionTest, EmptyDefinitionsGoWithTheirInstancesUnlessOnTheActivePath)
{
    CComponent* root = NewRoot();
    CComponentDefinition* empty = NewDefinition(*root, L"Empty");
    // Erased with its instance: only its address is kept.
    CComponentDefinition* edited = NewDefinition(*root, L"Edited");
    CComponentDefinition* full = NewDefinition(*root, L"Full");
    Place(*root, *empty);
    CComponentInstance* editedInstance = Place(*root, *edited);
    Place(*full, *edited);
    CInstancePath activePath;
    activePath.PushBack(editedInstance);
    CDefinitionList& list = *root->GetDefinitionList();

    list.RemoveEmptyDefinitions(activePath);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), edited);
    EXPECT_EQ(list.GetAt(1), full);
    EXPECT_EQ(root->GetCount(), 1);
}

TEST_F(DefinitionTest, NotificationsTellOfNamesInstancesAndKinds)
{
    CComponent* root = NewRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    CComponentDefinition* other = NewDefinition(*root, L"Other", CComponentDefinition::kKindImage);
    ComponentPosts posts;
    definition->SetName(L"Box");
    definition->SetName(L"Crate");
    auto* instance = new CComponentInstance;
    definition->AddInstance(instance);
    definition->RemoveInstance(instance);
    delete instance;
    definition->SwapContents(*other);
    using Post = ComponentPosts::Post;
    EXPECT_EQ(posts.posts,
              (std::vector<Post>{{CComponentDefinition::kNotifyChanged, definition, nullptr},
                                 {CComponentDefinition::kNotifyInstanceAdded, definition, instance},
                                 {CComponentDefinition::kNotifyInstanceRemoved, definition, instance},
                                 {CComponentDefinition::kNotifyKindChanged, definition, nullptr}}));
    EXPECT_EQ(definition->GetName(), CString(L"Other"));
    EXPECT_EQ(definition->GetKind(), CComponentDefinition::kKindImage);
    definition->SwapContents(*other);
}

TEST_F(DefinitionTest, InsertionPointChangesBeyondTheTolerance)
{
    CComponent* root = NewRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    definition->SetInsertionPoint(CPoint3d(1, 2, 3), false);
    definition->SetInsertionPoint(CPoint3d(1.0005, 2.0005, 3.0005), false);
    EXPECT_EQ(definition->GetInsertionPoint().x, 1.0);
    definition->ResetInsertionPoint();
    EXPECT_EQ(definition->GetInsertionPoint().z, 0.0);
}

// Moving a definition's contents moves its instances the other way: the model looks the same.
TEST_F(DefinitionTest, TransformingADefinitionKeepsItsInstancesInPlace)
{
    CComponent* root = NewRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    CComponentInstance* instance = Place(*root, *definition);
    CTransform3d placement;
    placement.SetTranslation(CVector3d(5, 0, 0));
    instance->SetTransform(placement);
    CTransform3d move;
    move.SetTranslation(CVector3d(0, 2, 0));
    definition->Transform(move);
    EXPECT_EQ(instance->GetTransform().MultiplyPoint(move.MultiplyPoint(CPoint3d(1, 1, 1))),
              CPoint3d(6, 1, 1));
}

TEST_F(DefinitionTest, ADanglingInstanceIsReportedAndDroppedWhenFixing)
{
    CComponent* root = NewRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    Place(*root, *definition);
    auto* dangling = new CComponentInstance;
    definition->AddInstance(dangling);
    CValidityCheckScope checks;
    CCheckedObjectMap map;
    EXPECT_EQ(definition->CheckValidity(kValidityCheck, &map), 1);
    EXPECT_NE(std::wstring(GetValidityReport().GetString()).find(L"Found dangling"), std::wstring::npos);
    CCheckedObjectMap fixing;
    EXPECT_EQ(definition->CheckValidity(kValidityFix, &fixing), 0);
    EXPECT_EQ(definition->GetInstanceCount(), 1);
}

// An instance whose definition is gone (a damaged file, a repair half done) is passed over by
// every walk instead of being followed.
TEST_F(DefinitionTest, InstancesWithoutADefinitionArePassedOver)
{
    CComponent* root = NewRoot();
    auto* orphan = new CComponentInstance;
    root->Add(orphan);
    EXPECT_TRUE(root->GetBounds().IsEmpty());
    EXPECT_FALSE(root->HasConstructionLines());
    CEntitySet definitions;
    root->CollectDefinitions(definitions, true);
    EXPECT_EQ(definitions.GetCount(), 0);
    EXPECT_EQ(root->DropDefinitionCycles(), 0);

    CDrawingElement::CBoundingBox3d box;
    box.SetEmpty();
    orphan->AddBounds(box);
    orphan->AddBoundsTransformed(CTransform3d(), box);
    EXPECT_TRUE(box.IsEmpty());
    CInstancePath path;
    CPoint3d point;
    const CLine3d line(CRay3d(CPoint3d(0, 0, -1), orbisk::geometry::CUnitVector3d(0, 0, 1)), false, true);
    EXPECT_FALSE(orphan->PickLine(line, 1.0, point, path, false));
    EXPECT_EQ(path.GetSize(), 0);
}

// Repairs erase from the list that the check walks: every broken instance goes, not only every
// other one.
TEST_F(DefinitionTest, TheRepairErasesEachBrokenInstanceInTurn)
{
    CComponent* root = NewRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    CTransform3d broken;
    broken.SetTranslation(CVector3d(std::nan(""), 0, 0));
    for (int i = 0; i < 3; ++i)
        Place(*root, *definition)->SetTransform(broken);
    CComponentInstance* sound = Place(*root, *definition);
    CValidityCheckScope checks;
    CCheckedObjectMap map;
    root->CheckValidity(kValidityFix, &map);
    EXPECT_EQ(root->GetEntityList().ToVector(), std::vector<CDrawingElement*>{sound});
    EXPECT_EQ(definition->GetInstances(), std::vector<CComponentInstance*>{sound});
}

// The model's root with an edge on the default layer, a hidden edge, an instance on a layer of
// its own placing a definition with an edge on the default layer and one on a hidden layer, and
// a section plane at z = -3: which of them the visible bounds take, under which options.
TEST_F(DefinitionTest, VisibleBoundsTakeWhatTheOptionsShow)
{
    CComponent* root = m_model.GetRoot();
    CLayerManager* layers = m_model.GetLayerManager();
    CLayer* walls = layers->AddLayer(L"Walls");
    CLayer* hiddenLayer = layers->AddLayer(L"Stored");
    hiddenLayer->SetHidden(true);
    const auto edge = [](CComponent& into, const CPoint3d& a, const CPoint3d& b) {
        auto* made = new CEdge(new CVertex(a), new CVertex(b), false);
        into.AddEntity(made);
        return made;
    };
    edge(*root, {-5, -5, 0}, {-4, -4, 0});
    edge(*root, {50, 50, 50}, {51, 51, 51})->SetHidden(true);
    CComponentDefinition* definition = NewDefinition(*root, L"Box");
    edge(*definition, {0, 0, 0}, {1, 1, 1});
    edge(*definition, {0, 0, 0}, {-40, 0, 0})->SetLayer(hiddenLayer);
    CComponentInstance* instance = Place(*root, *definition);
    CTransform3d moved;
    moved.SetTranslation(CVector3d(10, 0, 0));
    instance->SetTransform(moved);
    instance->SetLayer(walls);
    auto* plane = new CSectionPlane;
    plane->SetPlane({0, 0, 1, 3});
    plane->SetLayer(walls);
    root->AddEntity(plane);

    struct Case {
        const char* name;
        bool hiddenShown, defaultHidden;
        CTransform3d transform;
        CPoint3d low, high;
    };
    const CTransform3d quarterTurn(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), M_PI / 2);
    const Case cases[] = {
        {"everything shown but the hidden", false, false, CTransform3d(), {-5, -5, -3}, {11, 1, 1}},
        {"hidden geometry shown", true, false, CTransform3d(), {-5, -5, -3}, {51, 51, 51}},
        // The plane bounds the point below the centre of the instance alone.
        {"default layer hidden", false, true, CTransform3d(), {10, 0, -3}, {11, 1, 1}},
        // The instance's placement first, then the turn: the box lands at y 10..11.
        {"turned a quarter about z", false, true, quarterTurn, {-1, 10, -3}, {0, 11, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRenderingOptions options;
        options.SetShowHiddenGeometry(c.hiddenShown);
        layers->GetDefaultLayer()->SetHidden(c.defaultHidden);
        const orbisk::geometry::CBoundingBox3d box = root->GetVisibleBounds(c.transform, &options);
        for (const auto& [got, want] : {std::pair{box.x.min, c.low.x},
                                        {box.y.min, c.low.y},
                                        {box.z.min, c.low.z},
                                        {box.x.max, c.high.x},
                                        {box.y.max, c.high.y},
                                        {box.z.max, c.high.z}})
            EXPECT_NEAR(got, want, 1e-9);
    }
    layers->GetDefaultLayer()->SetHidden(false);
}

// Enough edges to be bounded in runs side by side: the definition's box, its box in the frame
// of its axes and the box of the component that places it each hold every edge, the far ones
// in the middle of the list too.
TEST_F(DefinitionTest, ManyEdgesAreBoundedEveryOneInTheModelAndInTheAxesFrame)
{
    CComponent* root = m_model.GetRoot();
    CComponentDefinition* definition = NewDefinition(*root, L"Many");
    CTransform3d axes(CPoint3d(3, 4, 5), CUnitVector3d(0, 0, 1), M_PI / 6);
    definition->SetAxesPlacement(axes);
    const CTransform3d toAxes = axes.Inverse();
    orbisk::geometry::CBoundingBox3d expected;
    orbisk::geometry::CBoundingBox3d expectedInAxes;
    for (int i = 0; i < 50000; ++i) {
        CPoint3d a(i % 200, i / 200, i % 7);
        if (i == 25001)
            a = CPoint3d(-100, 300, -50);
        const CPoint3d b = a + CVector3d(0.5, 0.25, 1);
        definition->AddEntity(new CEdge(new CVertex(a), new CVertex(b), false));
        for (const CPoint3d& p : {a, b}) {
            expected.Add(p);
            expectedInAxes.Add(toAxes.MultiplyPoint(p));
        }
    }
    CComponentInstance* instance = Place(*root, *definition);
    CTransform3d moved;
    moved.SetTranslation(CVector3d(10, 0, 0));
    instance->SetTransform(moved);

    const orbisk::geometry::CBoundingBox3d box = definition->GetBounds();
    const orbisk::geometry::CBoundingBox3d inAxes = definition->GetAxesBounds();
    const orbisk::geometry::CBoundingBox3d placed = root->GetBounds();
    for (const auto& [got, want] : {std::pair{box.x.min, expected.x.min}, {box.y.max, expected.y.max},
                                    {box.z.min, expected.z.min}, {box.z.max, expected.z.max},
                                    {inAxes.x.min, expectedInAxes.x.min}, {inAxes.x.max, expectedInAxes.x.max},
                                    {inAxes.y.min, expectedInAxes.y.min}, {inAxes.y.max, expectedInAxes.y.max},
                                    {placed.x.min, expected.x.min + 10}, {placed.y.max, expected.y.max}})
        EXPECT_NEAR(got, want, 1e-9);
}

}  // namespace

namespace {

// Closing a model frees its components before its history. The history's snapshots of a
// definition list the instances it had, and a snapshot of an instance names its definition:
// all of them already freed by then.
TEST(DefinitionHistoryTest, ClosingAModelWhoseHistoryPlacedOrMovedInstancesFreesCleanly)
{
    struct Case {
        const char* name;
        bool placeASecond;  // else the second operation moves the first instance
    } cases[] = {
        {"a definition's snapshot lists the instance placed before", true},
        {"an instance's snapshot names its definition", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* model = new CZephyronModel;
        CCurrentModelScope current(model);
        CUndoManager* undo = model->GetUndoManager();
        CComponent* root = model->GetRoot();
        auto* definition = new CComponentDefinition;
        definition->SetName(L"Box");
        root->GetDefinitionList()->Add(definition);
        auto place = [&] {
            auto* instance = new CComponentInstance;
            definition->AddInstance(instance);
            root->Add(instance);
            return instance;
        };
        ASSERT_NE(undo->StartOperation(0, L"Test", false, false), nullptr);
        CComponentInstance* first = place();
        EXPECT_NE(undo->CommitOperation(3, 0, true), 0);
        ASSERT_NE(undo->StartOperation(0, L"Test", false, false), nullptr);
        if (c.placeASecond) {
            place();
        } else {
            CTransform3d moved;
            moved.SetTranslation(CVector3d(1, 0, 0));
            first->SetTransform(moved);
        }
        EXPECT_NE(undo->CommitOperation(3, 0, true), 0);
        EXPECT_EQ(definition->GetInstanceCount(), c.placeASecond ? 2 : 1);
        EXPECT_EQ(model->Release(), 0);
    }
}

}  // namespace

namespace {

// A definition erased inside an operation is held by it, its contents still listed by it as an
// undo would need them, and the operation holds the contents too; the list lets the definition
// go, the removal recorded. Whichever goes first, the definition or the contents, the
// components (closing the model) or the history, each entity is freed once.
TEST(DefinitionHistoryTest, ADefinitionErasedInAnOperationAndItsContentsAreFreedOnce)
{
    enum class How { kDirectly, kWithItsInstances, kPurged, kMadeInTheOperation };
    struct Case {
        const char* name;
        How how;
        bool historyFirst;  // else the model closes with its history
    } cases[] = {
        {"erased directly while listed, model closed", How::kDirectly, false},
        {"erased directly while listed, history cleared first", How::kDirectly, true},
        {"erased by the list with its instances, model closed", How::kWithItsInstances, false},
        {"erased by the list with its instances, history cleared first", How::kWithItsInstances, true},
        {"purged, model closed", How::kPurged, false},
        {"purged, history cleared first", How::kPurged, true},
        // Freed at once, before the contents the operation holds.
        {"made and erased in the operation, model closed", How::kMadeInTheOperation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* model = new CZephyronModel;
        CCurrentModelScope current(model);
        CUndoManager* undo = model->GetUndoManager();
        CComponent* root = model->GetRoot();
        CDefinitionList* list = root->GetDefinitionList();
        std::vector<CEntity*> points;
        for (int i = 0; i < 3; ++i)
            points.push_back(new CConstructionPoint(CPoint3d(i, 0, 0), CPoint3d(), false));
        auto makeDefinition = [&] {
            auto* definition = new CComponentDefinition;
            definition->SetName(L"Box");
            list->AddDefinition(definition, false);
            for (CEntity* point : points)
                definition->Add(point);
            return definition;
        };
        CComponentDefinition* definition = c.how == How::kMadeInTheOperation ? nullptr : makeDefinition();
        if (c.how == How::kWithItsInstances) {
            auto* instance = new CComponentInstance;
            definition->AddInstance(instance);
            root->AddEntity(instance);
        }

        ASSERT_NE(undo->StartOperation(0, L"Erase", false, false), nullptr);
        CUndoOperation* operation = undo->GetCurrentOperation();
        switch (c.how) {
            case How::kDirectly: definition->Erase(); break;
            case How::kWithItsInstances: list->EraseDefinitionAndInstances(definition); break;
            case How::kPurged: list->PurgeUnused(false); break;
            case How::kMadeInTheOperation:
                definition = makeDefinition();
                definition->Erase();
                break;
        }
        auto held = [&](const CEntity* entity) {
            const std::vector<CEntity*>& erased = operation->GetErasedEntities();
            return std::find(erased.begin(), erased.end(), entity) != erased.end();
        };
        EXPECT_EQ(list->GetCount(), 0);
        for (CEntity* point : points)
            EXPECT_TRUE(held(point));
        if (c.how == How::kMadeInTheOperation) {
            EXPECT_TRUE(operation->WasCreatedAndErased(definition));
        } else {
            EXPECT_TRUE(held(definition));
            EXPECT_EQ(definition->GetCount(), 3) << "the erased contents stay with their definition";
            for (CEntity* point : points)
                EXPECT_EQ(point->GetParent(), definition);
            const std::vector<CUndoOperation::ElementPair>& removed = operation->GetRemovedPairs();
            EXPECT_NE(std::find(removed.begin(), removed.end(), CUndoOperation::ElementPair{definition, list}),
                      removed.end());
        }
        EXPECT_NE(undo->CommitOperation(3, 0, true), 0);

        if (c.historyFirst)
            undo->Clear();
        EXPECT_EQ(model->Release(), 0);
    }
}

}  // namespace
