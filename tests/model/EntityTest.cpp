// The entity base: identity, parents, change announcement, erase, the dependency walk,
// relationships, back references, attributes and the entity record.

#include <gtest/gtest.h>

#include <memory>

#include "database/ArchiveSchema.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/BackReferenceIndex.h"
#include "database/EntitySet.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/model/doubles/ModelDouble.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Each test runs with a bare model made current for its whole length; the model's undo manager is
// left unset so the one from ModelTest stays in use for Start, Commit and manager->Clear().
class EntityTest : public ModelTest {
protected:
    // Tests in this file install a version map and lower the save format, both global, so each
    // test puts them back here and the next one does not read or write with another test's
    // settings.
    ~EntityTest() override
    {
        SetCurrentVersionMap(nullptr);
        SetSaveFormat(8000);
    }
    // Without an undo manager of its own, so that the fixture's stays current.
    BareModelContext model;
    // Declared after model, so it is destroyed first and the model it names is never left current
    // once gone.
    CCurrentModelScope current{&model};
};

// For tests that let erased entities delete themselves.
class EntityWithoutUndoTest : public EntityTest {
protected:
    // Held for the whole test, so Erase deletes the entity at once instead of handing it to an
    // undo operation.
    CSuspendUndo noUndo;
};

std::vector<CEntity*> Members(const CEntitySet& set)
{
    // Copies the set's members into a vector; the tests compare it with Sorted, so they rely on
    // the set giving its members in ascending address order.
    return {set.GetMembers().begin(), set.GetMembers().end()};
}

std::vector<CEntity*> Sorted(std::vector<CEntity*> entities)
{
    std::sort(entities.begin(), entities.end());
    return entities;
}

}  // namespace

// Ids come from one counter, so two entities made in a row differ by one; a copy made inside an
// open operation gets id 0, no parent, the same attribute container as its source, and no event.
TEST_F(EntityTest, NewEntitiesTakeConsecutiveIdsAndCopiesTakeNone)
{
    TestEntity first;
    TestEntity second;
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    first.SetParent(&second);
    first.AddAttributeDictionary(new CAttributeNamed(L"tags"));

    Start();
    // Starting the operation may itself raise events, so they are cleared here and only what the
    // copy causes is left to check.
    listener.events.clear();
    TestEntity copy(first);
    EXPECT_EQ(copy.GetId(), 0);
    EXPECT_EQ(copy.GetParent(), nullptr);
    ASSERT_NE(first.GetAttributeContainer(), nullptr);
    EXPECT_EQ(copy.GetAttributeContainer(), first.GetAttributeContainer());
    EXPECT_TRUE(listener.events.empty()) << "no listener hears of a copy";
    const int32_t id = first.GetId();
    // NegateId flips the sign and returns the new value; a negative id is how an erased entity is
    // marked (see the erase inside an operation below).
    EXPECT_EQ(first.NegateId(), -id);
    EXPECT_EQ(first.GetId(), -id);

    // After a reset the very next entity takes id 1.
    CEntity::ResetIdCounter();
    EXPECT_EQ(TestEntity().GetId(), 1);
    Commit();
}

TEST_F(EntityTest, PastTheLargestIdTheCounterStartsAgainAtOne)
{
    CSuspendUndo noUndo;
    // Worked through: kMaxId - 1, then kMaxId, then the counter wraps to 1 and then 2.
    CEntity::SetNextId(CEntity::kMaxId - 1);
    TestEntity belowLast;
    TestEntity last;
    TestEntity wrapped;
    TestEntity after;
    EXPECT_EQ(belowLast.GetId(), CEntity::kMaxId - 1);
    EXPECT_EQ(last.GetId(), CEntity::kMaxId);
    EXPECT_EQ(wrapped.GetId(), 1) << "never 0, a copy's, nor negative, an erased entity's";
    EXPECT_EQ(after.GetId(), 2);
    // The largest id keeps its size when an erase inside an operation negates it.
    EXPECT_EQ(last.NegateId(), -CEntity::kMaxId);
    EXPECT_EQ(last.GetId(), -CEntity::kMaxId);
    EXPECT_EQ(last.NegateId(), CEntity::kMaxId);

    // A counter set out of range starts at 1.
    for (const int32_t next : {0, -5, CEntity::kMaxId + 1}) {
        // Each of 0, -5 and kMaxId + 1 is outside the valid range, and for each the next entity
        // still takes 1.
        CEntity::SetNextId(next);
        EXPECT_EQ(TestEntity().GetId(), 1) << next;
    }
    // Puts the counter back so later tests do not start near the top of the range.
    CEntity::ResetIdCounter();
}

TEST_F(EntityTest, TheIdSharesItsWordWithTheClassBitsAndAttributeMark)
{
    CSuspendUndo noUndo;
    // The largest id is the one most likely to overflow into neighbouring bits, so it is given to
    // an entity that also carries an attribute container, and the container must survive the
    // negation.
    CEntity::SetNextId(CEntity::kMaxId);
    TestEntity entity;
    entity.AddAttributeDictionary(new CAttributeNamed(L"tags"));
    EXPECT_EQ(entity.GetId(), CEntity::kMaxId);
    EXPECT_EQ(entity.NegateId(), -CEntity::kMaxId);
    ASSERT_NE(entity.GetAttributeContainer(), nullptr) << "the sign did not spill into the mark";
    EXPECT_EQ(entity.GetAttributeContainer()->GetCount(), 1);
    CEntity::ResetIdCounter();
}

TEST_F(EntityTest, TypeNameDropsOnlyALeadingC)
{
    // Only a leading C is removed: "CAttributeNamed" becomes "AttributeNamed", "CEntity" becomes
    // "Entity", and "TestEntity", which has none, keeps its name.
    EXPECT_EQ(CAttributeNamed().GetTypeName(), CString(L"AttributeNamed"));
    EXPECT_EQ(CEntity().GetTypeName(), CString(L"Entity"));
    EXPECT_EQ(TestEntity().GetTypeName(), CString(L"TestEntity"));
    EXPECT_EQ(TestEntity().GetClassName(), CString(L"TestEntity"));
}

TEST_F(EntityTest, TheParentComponentIsTheNearestComponentOrDefinition)
{
    TestComponent root;
    TestComponentDefinition definition;
    TestEntity group;
    TestEntity face;
    definition.SetParent(&root);
    group.SetParent(&definition);
    face.SetParent(&group);
    // The climb from face passes group, which is not a component, and stops at definition;
    // definition's own nearest is root, and root has none above it.
    EXPECT_EQ(face.GetParentComponent(), &definition);
    EXPECT_EQ(definition.GetParentComponent(), &root);
    EXPECT_EQ(root.GetParentComponent(), nullptr);
}

TEST_F(EntityTest, ASiblingAncestorIsFoundOnTheChainAndNullWhenTheChainEnds)
{
    TestEntity root;
    TestEntity entity;
    TestEntity sibling;
    TestEntity inner;
    TestEntity stranger;
    entity.SetParent(&root);
    sibling.SetParent(&root);
    inner.SetParent(&sibling);
    // The climb starts from the argument and stops at the first entity whose parent is entity's
    // parent: from inner it passes to sibling, and sibling itself already qualifies.
    EXPECT_EQ(entity.FindSiblingAncestor(&inner), &sibling);
    EXPECT_EQ(entity.FindSiblingAncestor(&sibling), &sibling);
    // stranger has no parent, so the climb ends without reaching root.
    EXPECT_EQ(entity.FindSiblingAncestor(&stranger), nullptr) << "the chain ends before the common parent";
    EXPECT_EQ(entity.FindSiblingAncestor(nullptr), nullptr);
}

TEST_F(EntityTest, ChangesAreRecordedAndAnnouncedUnlessTheModelSuspendsThem)
{
    NotificationRecorder changes("EntityChanged");
    TestEntity entity;
    // Set directly, so it is the value before any recorded change.
    entity.value = 4;
    CUndoOperation* operation = Start();
    entity.SetValue(5);
    entity.SetValue(6);
    ASSERT_NE(operation->FindRecord(&entity), nullptr);
    // Two changes in one operation leave one record, whose copy holds 4, the value before the
    // first SetValue; each SetValue still announces once, giving 2.
    EXPECT_EQ(static_cast<const TestEntity*>(operation->FindRecord(&entity)->GetCopy())->value, 4)
        << "the snapshot is taken before the first change";
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&entity)), 2);

    // While suspended, neither SetValue nor an explicit NotifyChanged adds to the count.
    model.notificationsSuspended = true;
    entity.SetValue(7);
    entity.NotifyChanged();
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&entity)), 2);
    {
        CCurrentModelScope none(nullptr);
        entity.NotifyChanged();
    }
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&entity)), 3)
        << "without a current model nothing suspends";
    Commit();
}

// SwapContents moves the container and the value from a to b and announces exactly one change, for
// a, not for b.
TEST_F(EntityTest, SwappingExchangesAttributeContainersAndAnnouncesTheChange)
{
    CSuspendUndo noUndo;
    NotificationRecorder changes("EntityChanged");
    TestEntity a;
    TestEntity b;
    a.value = 1;
    a.AddAttributeDictionary(new CAttributeNamed(L"tags"));
    CAttributeContainer* container = a.GetAttributeContainer();
    changes.payloads.clear();
    a.SwapContents(b);
    EXPECT_EQ(b.GetAttributeContainer(), container);
    EXPECT_EQ(a.GetAttributeContainer(), nullptr);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(changes.payloads, std::vector<void*>{static_cast<CEntity*>(&a)});
}

TEST_F(EntityWithoutUndoTest, AnErasedEntityTellsItsReferrersAndDeletesItself)
{
    TestEntity referrer;
    // A referrer forgets an entity that goes.
    referrer.onEvent = [](TestEntity& self, int, CEntity* erased) { erased->RemoveBackReference(&self); };
    auto* entity = new TestEntity;
    entity->AddBackReference(&referrer);
    auto* attribute = new CAttributeNamed(L"tags");
    entity->AddAttributeDictionary(attribute);
    const int destroyed = TestEntity::destroyed;
    // Erase first tells the referrer with kEventErased, then deletes the entity once, and no
    // back-reference entry is left for the erased pointer.
    entity->Erase();
    EXPECT_EQ(TestEntity::destroyed, destroyed + 1);
    ASSERT_EQ(referrer.events.size(), 1u);
    EXPECT_EQ(referrer.events[0].kind, CEntity::kEventErased);
    EXPECT_EQ(referrer.events[0].entity, entity);
    EXPECT_EQ(model.GetBackReferenceIndex().FindEntry(entity), nullptr);
}

// Recording with no operation open: nothing could bring the entity back, so it goes at once
// instead of living on with no owner.
TEST_F(EntityTest, AnErasedEntityGoesAtOnceWhenRecordingWithoutAnOperation)
{
    // The fixture's manager records, but no operation is open, so Erase deletes the entity before
    // returning.
    const int destroyed = TestEntity::destroyed;
    auto* entity = new TestEntity;
    entity->Erase();
    EXPECT_EQ(TestEntity::destroyed, destroyed + 1);
}

TEST_F(EntityTest, AnOperationTakesOverAnErasedEntityUntilItIsDropped)
{
    auto* entity = new TestEntity;
    const int32_t id = entity->GetId();
    Start();
    // Inside an operation the entity is not deleted; its id is negated and the operation keeps it
    // until the history is cleared.
    entity->Erase();
    EXPECT_EQ(entity->GetId(), -id);
    Commit();
    const int destroyed = TestEntity::destroyed;
    manager->Clear();
    EXPECT_EQ(TestEntity::destroyed, destroyed + 1);
}

// The walk collects the entity, each relationship it drives with the driven entity's sibling
// ancestor (group for inGroup), referrers from back references, and its container and
// dictionaries; unrelated only drives entity, so it is left out.
TEST_F(EntityTest, DependentsAreWhatTheEntityDrivesWhatRefersToItAndItsAttributes)
{
    CSuspendUndo noUndo;
    TestComponent component;
    TestEntity entity, driven, group, inGroup, referrer, unrelated;
    for (CEntity* e : {&entity, &driven, &group, &unrelated})
        component.Add(e);
    inGroup.SetParent(&group);
    TestRelationship* drives = component.Relate(&entity, &driven);
    TestRelationship* drivesInside = component.Relate(&entity, &inGroup);
    component.Relate(&entity, &referrer);  // no parent: no sibling ancestor, not collected
    component.Relate(&unrelated, &entity);
    entity.AddBackReference(&referrer);
    auto* attribute = new CAttributeNamed(L"tags");
    entity.AddAttributeDictionary(attribute);

    CEntitySet set;
    EXPECT_TRUE(entity.CollectWithDependents(set));
    EXPECT_EQ(Members(set), Sorted({&entity, drives, &driven, drivesInside, &group, &referrer,
                                    entity.GetAttributeContainer(), attribute}));
    // A second walk into the same set adds nothing and returns false, because entity is already a
    // member.
    EXPECT_FALSE(entity.CollectWithDependents(set));
}

TEST_F(EntityTest, CyclicRelationshipsFromAFileEndTheWalk)
{
    TestComponent component;
    TestEntity a, b, c;
    for (CEntity* e : {&a, &b, &c})
        component.Add(e);
    TestRelationship* ab = component.Relate(&a, &b);
    TestRelationship* bc = component.Relate(&b, &c);
    // a to b to c and back to a: the walk stops at members already in the set instead of going
    // round for ever.
    TestRelationship* ca = component.Relate(&c, &a);
    TestRelationship* aa = component.Relate(&a, &a);
    CEntitySet set;
    EXPECT_TRUE(a.CollectWithDependents(set));
    EXPECT_EQ(Members(set), Sorted({&a, &b, &c, ab, bc, ca}));
    EXPECT_FALSE(set.Contains(aa)) << "an entity driving itself adds nothing";
}

TEST_F(EntityTest, RelationshipsAreGatheredFromEveryEnclosingComponent)
{
    TestComponent root;
    TestComponentDefinition definition;
    TestEntity holder;
    TestEntity entity, other;
    definition.SetParent(&root);
    entity.SetParent(&definition);
    // Counts add across enclosing components: drivers 1 from root plus 1 from definition is 2,
    // driven 1 from definition, and both calls append to the same vector, so it holds 3.
    root.Relate(&entity, &other);
    definition.Relate(&entity, &other);
    definition.Relate(&other, &entity);
    std::vector<CEntity*> relationships;
    EXPECT_EQ(entity.GetRelationshipsAsDriver(relationships), 2);
    EXPECT_EQ(entity.GetRelationshipsAsDriven(relationships), 1);
    EXPECT_EQ(relationships.size(), 3u);

    holder.SetParent(&root);
    // With holder, a plain entity, between definition and root, the climb stops at definition and
    // root's relationship is no longer counted.
    definition.SetParent(&holder);
    relationships.clear();
    EXPECT_EQ(entity.GetRelationshipsAsDriver(relationships), 1)
        << "the climb stops at the first non-component";
}

TEST_F(EntityTest, RelationshipsOfTheParentComponentAreReplacedAndRemoved)
{
    TestComponent component;
    TestEntity entity, other, replacement;
    component.Add(&entity);
    component.Relate(&entity, &other);
    component.Relate(&other, &entity);
    // Only the parent component's relationships are rewritten; they are looked up through the
    // replacement's parent, so none are found until it is given that component.
    entity.ReplaceInRelationships(&replacement);
    std::vector<CEntity*> found;
    EXPECT_EQ(replacement.GetRelationshipsAsDriver(found), 0) << "the replacement is in no component";
    replacement.SetParent(&component);
    EXPECT_EQ(replacement.GetRelationshipsAsDriver(found), 1);
    EXPECT_EQ(replacement.GetRelationshipsAsDriven(found), 1);
    // Both relationships now name the replacement, and removing them leaves the component with
    // none.
    replacement.RemoveRelationshipsOf();
    EXPECT_TRUE(component.relationships.empty());
}

TEST_F(EntityTest, BackReferencesNeedACurrentModel)
{
    TestEntity entity, referrer;
    {
        // With no current model there is no index to hold the entry, so the add and the notice do
        // nothing and the model's index is never created.
        CCurrentModelScope none(nullptr);
        entity.AddBackReference(&referrer);
        entity.NotifyReferencers(5, nullptr);
    }
    EXPECT_FALSE(model.HasBackReferenceIndex());
    entity.AddBackReference(&referrer);
    int data = 0;
    // The kind and data pointer are passed through unchanged to each referrer.
    entity.NotifyReferencers(5, &data);
    ASSERT_EQ(referrer.events.size(), 1u);
    EXPECT_EQ(referrer.events[0].kind, 5);
    EXPECT_EQ(referrer.events[0].data, &data);
    entity.RemoveBackReference(&referrer);
    EXPECT_FALSE(model.GetBackReferenceIndex().HasEntry(&entity, &referrer));
}

TEST_F(EntityWithoutUndoTest, TheFirstDictionaryCreatesTheContainerWithAChangeNotice)
{
    NotificationRecorder changes("EntityChanged");
    TestEntity entity;
    auto* dictionary = new CAttributeNamed(L"dynamic_attributes");
    // The first dictionary creates the container, parents it to the entity and announces one
    // change; FindAttribute then finds the dictionary by its type and returns null for a type that
    // is absent.
    entity.AddAttributeDictionary(dictionary);
    CAttributeContainer* container = entity.GetAttributeContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetParent(), &entity);
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&entity)), 1);
    EXPECT_EQ(entity.FindAttribute(kEntityAttributeNamed), dictionary);
    EXPECT_EQ(entity.FindAttribute(kEntityFaceTextureCoords), nullptr);
}

TEST_F(EntityTest, AnEntityOwnsItsAttributeContainerWhicheverWayItGoes)
{
    // Deleted outside Erase: the container and its dictionary go with the entity (the leak
    // checker watches), but not with a copy that shares them.
    auto lone = std::make_unique<TestEntity>();
    lone->AddAttributeDictionary(new CAttributeNamed(L"tags"));
    // A copy shares the container but does not own it, so deleting the copy leaves the dictionary
    // in place.
    delete new TestEntity(*lone);
    EXPECT_EQ(lone->GetAttributeContainer()->GetCount(), 1);
    lone.reset();

    // Erased inside an operation: the operation takes the container over with the entity and
    // frees both when it goes.
    auto* erased = new TestEntity;
    erased->AddAttributeDictionary(new CAttributeNamed(L"tags"));
    Start();
    erased->Erase();
    Commit();
    // Clearing the history frees the erased entity and the container it took along.
    manager->Clear();

    // An undo copy that receives the container in an exchange owns it from then on.
    CSuspendUndo noUndo;
    TestEntity live;
    auto snapshot = std::make_unique<TestEntity>(live);
    live.AddAttributeDictionary(new CAttributeNamed(L"tags"));
    // Before the swap the snapshot had no container; after it, the snapshot holds it and frees it
    // when reset.
    live.SwapContents(*snapshot);
    EXPECT_EQ(live.GetAttributeContainer(), nullptr);
    snapshot.reset();
}

TEST_F(EntityWithoutUndoTest, AttributesAreCopiedOrSharedFromAnotherEntity)
{
    TestEntity source, copies, sharer;
    auto* dictionary = new CAttributeNamed(L"info");
    dictionary->SetValue(L"key", orbisk::utils::CTypedValue(3));
    source.AddAttributeDictionary(dictionary);

    // With false a new dictionary is made, with a later id and the same values.
    copies.CopyAttributesFrom(source, false);
    auto* copy = static_cast<CAttributeNamed*>(copies.FindAttribute(kEntityAttributeNamed));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, dictionary);
    EXPECT_GT(copy->GetId(), dictionary->GetId());
    EXPECT_EQ(copy->GetValue(L"key").GetInt(), 3);

    // With true the same dictionary is added and its reference count rises to 2.
    sharer.CopyAttributesFrom(source, true);
    EXPECT_EQ(sharer.FindAttribute(kEntityAttributeNamed), dictionary);
    EXPECT_EQ(dictionary->GetRefCount(), 2);
    // Copying from itself adds the existing entry once, giving 2, rather than copying entries as
    // they are appended.
    sharer.CopyAttributesFrom(sharer, true);
    EXPECT_EQ(sharer.GetAttributeContainer()->GetCount(), 2) << "copying from itself doubles once";

    TestEntity bare;
    // A source with no container leaves the target without one.
    bare.CopyAttributesFrom(TestEntity(), false);
    EXPECT_EQ(bare.GetAttributeContainer(), nullptr);
}

TEST_F(EntityWithoutUndoTest, TheEntityRecordFollowsTheSchemaInTheFile)
{
    // A TestEntity record: class tag, the CEntity part by schema, then its 32-bit value.
    const Bytes tag = LittleEndian(uint16_t{0xFFFF}, uint16_t{1}, uint16_t{10}) + Ascii("TestEntity");
    struct Case {
        int32_t schema;
        Bytes entityPart;
        bool hasContainer;
    };
    const Case cases[] = {
        {0, {}, false},
        {1, LittleEndian(int32_t{77}), false},
        {2, {}, false},
        {3, LittleEndian(uint16_t{0}), false},
        {3,
         LittleEndian(uint16_t{0xFFFF}, uint16_t{0}, uint16_t{19}) + Ascii("CAttributeContainer") +
             LittleEndian(uint16_t{0}, uint16_t{0}),
         true},
    };
    for (const Case& c : cases) {
        auto map = std::make_unique<CVersionMap>();
        map->Set("CEntity", c.schema);
        // The map is released into the global setting, which the fixture destructor clears.
        SetCurrentVersionMap(map.release());
        const Bytes bytes = tag + c.entityPart + LittleEndian(int32_t{42});
        std::unique_ptr<TestEntity> entity;
        // Zero bytes left shows each case's entity part was consumed exactly, so the trailing 42
        // lands in value.
        EXPECT_EQ(
            BytesLeftAfter(
                bytes, [&](CArchive& ar) { entity.reset(static_cast<TestEntity*>(ar.ReadObject(nullptr))); }),
            0u)
            << c.schema;
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->value, 42);
        EXPECT_EQ(entity->GetAttributeContainer() != nullptr, c.hasContainer) << c.schema;
        if (CAttributeContainer* container = entity->GetAttributeContainer()) {
            // A container read from the file is parented to the entity that read it.
            EXPECT_EQ(container->GetParent(), entity.get());
        }
    }
}

TEST_F(EntityWithoutUndoTest, TheContainerIsWrittenOnlyFromFormat4000On)
{
    TestEntity entity;
    entity.value = 9;
    entity.AddAttributeDictionary(new CAttributeNamed(L"n"));
    const Bytes withContainer = WrittenBy([&](CArchive& ar) { entity.Serialize(ar); });
    // At the fixture's format the record opens with the container's class tag, the first six
    // bytes.
    EXPECT_EQ(Bytes(withContainer.begin(), withContainer.begin() + 6),
              LittleEndian(uint16_t{0xFFFF}, uint16_t{0}, uint16_t{19}));
    SetSaveFormat(3000);
    // At 3000 the container is left out and only the 32-bit value is written.
    EXPECT_EQ(WrittenBy([&](CArchive& ar) { entity.Serialize(ar); }), LittleEndian(int32_t{9}));
}

TEST_F(EntityWithoutUndoTest, AContainerReferencedTwiceInAFileIsRefused)
{
    // A container whose attribute names that same container (object 2) as its own.
    const Bytes bytes = LittleEndian(uint16_t{0xFFFF}, uint16_t{0}, uint16_t{19}) +
                        Ascii("CAttributeContainer") + LittleEndian(uint16_t{0}) +  // no container
                        LittleEndian(uint16_t{0xFFFF}, uint16_t{0}, uint16_t{10}) + Ascii("CAttribute") +
                        LittleEndian(uint16_t{2}, uint32_t{0}, uint16_t{0});
    // Reading fails with genericException instead of setting the container as its own attribute's
    // parent.
    EXPECT_EQ(ArchiveCause([&] { ReadFrom(bytes, [](CArchive& ar) { ar.ReadObject(nullptr); }); }),
              CArchiveException::genericException);
}
