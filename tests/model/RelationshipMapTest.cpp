// Relationships and the relationship map of a component: adding, finding, replacing and removing
// relationships, their records, and their checks.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "tests/model/DatabaseTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"

namespace {

// A drawing element that counts how often its display was invalidated.
class CountingElement : public CDrawingElement {
public:
    // Each invalidation of the element's display bumps the counter, so the tests can count how
    // often a relationship change reached the driving element.
    void ReleaseGLResources() override { ++invalidated; }
    int invalidated = 0;
};

class RelationshipMapTest : public DatabaseTest {
protected:
    // Relationships that the map owns are deleted here, back to front; those built on the stack or
    // removed in a test are never left in the map.
    ~RelationshipMapTest() override
    {
        // The test's relationships need not name the map as their parent: free them all here.
        for (int i = map.GetCount() - 1; i >= 0; --i)
            delete map.GetAt(i);
        map.RemoveAll();
    }

    // Reads a map record of the given relationships, each (driving object number, driven object
    // number) into the entities mapped before it as numbers 1 and 2.
    Bytes MapRecord(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
    {
        // The record starts with a 32-bit count, followed by one entry per pair.
        Bytes bytes = LittleEndian(static_cast<int32_t>(pairs.size()));
        for (size_t i = 0; i < pairs.size(); ++i) {
            // Only the first entry names the class through NewObject; each later entry writes the
            // fixed 16-bit tag in its place.
            bytes = bytes + (i == 0 ? NewObject("CRelationship") : LittleEndian(uint16_t{0x8000 | 3}));
            // Each entry ends with two 16-bit object numbers, the driving end first.
            bytes = bytes + LittleEndian(pairs[i].first, pairs[i].second);
        }
        return bytes;
    }

    void ReadMap(const Bytes& bytes)
    {
        // CRelationship is read at schema 0.
        UseSchemas({{"CRelationship", 0}});
        ReadFrom(bytes, [&](CArchive& ar) {
            // The order matters: a must be mapped before b so that 1 in a record means a and 2
            // means b.
            ar.MapObject(&a);
            ar.MapObject(&b);
            map.Serialize(ar);
        });
    }

    CRelationshipMap map;
    TestEntity a, b;
};

// Copies the map's entries in order so that whole lists can be compared with EXPECT_EQ.
std::vector<CEntity*> Items(const CRelationshipMap& map)
{
    std::vector<CEntity*> items;
    for (int i = 0; i < map.GetCount(); ++i)
        items.push_back(map.GetAt(i));
    return items;
}

TEST_F(RelationshipMapTest, ThePairIsAddedOnce)
{
    auto* first = new CRelationship(&a, &b);
    // The second relationship has the same ends as the first, so it is refused; it lives on the
    // stack and is never put into the map.
    CRelationship second(&a, &b);
    EXPECT_TRUE(map.AddRelationship(first));
    EXPECT_FALSE(map.AddRelationship(&second));
    EXPECT_EQ(Items(map), std::vector<CEntity*>{first});
    // An added relationship takes the map as its parent, and this is what makes the map its owner.
    EXPECT_EQ(first->GetParent(), &map);
    EXPECT_TRUE(map.Contains(first));
    EXPECT_FALSE(map.Contains(&second));
}

TEST_F(RelationshipMapTest, AnAdditionIsRecordedInTheOpenOperation)
{
    auto* relationship = new CRelationship(&a, &b);
    // Start and Commit bracket an operation; the listener should see exactly the addition between
    // the start and end events.
    Start();
    map.AddRelationship(relationship);
    Commit();
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "added", "end"}));
}

TEST_F(RelationshipMapTest, RelationshipsAreFoundByRoleInListOrder)
{
    auto* ab = new CRelationship(&a, &b);
    auto* ba = new CRelationship(&b, &a);
    auto* ab2 = new CRelationship(&a, &b);
    for (CEntity* relationship : {ab, ba, ab2})
        map.Add(relationship);
    std::vector<CEntity*> found;
    // The finders append to found rather than clearing it: two driver hits (ab, ab2), then one
    // driven hit (ba), give the expected order.
    EXPECT_EQ(map.GetRelationshipsAsDriver(&a, found), 2);
    EXPECT_EQ(map.GetRelationshipsAsDriven(&a, found), 1);
    EXPECT_EQ(found, (std::vector<CEntity*>{ab, ab2, ba}));

    // The iterator is owned here; Next returns false once the entries run out and is expected to
    // visit them in list order.
    std::unique_ptr<IEntityIterator> iterator(map.CreateIterator());
    std::vector<CEntity*> walked;
    for (CEntity* entity = nullptr; iterator->Next(entity);)
        walked.push_back(entity);
    EXPECT_EQ(walked, Items(map));
}

TEST_F(RelationshipMapTest, AddingOrRemovingARelationshipInvalidatesADrivingElement)
{
    CountingElement element;
    auto* relationship = new CRelationship(&element, &b);
    map.Add(relationship);
    // Adding invalidates once, and removing outside an operation does not; re-adding and then
    // removing inside an operation brings the count from 1 to 3.
    EXPECT_EQ(element.invalidated, 1);
    EXPECT_TRUE(map.Remove(relationship));
    EXPECT_EQ(element.invalidated, 1) << "outside an operation the removal does not invalidate";
    map.Add(relationship);
    Start();
    EXPECT_TRUE(map.Remove(relationship));
    Commit();
    EXPECT_EQ(element.invalidated, 3);
    EXPECT_EQ(relationship->GetParent(), nullptr);
    EXPECT_FALSE(map.Remove(relationship));
    // After removal the parent is cleared and the map no longer holds the relationship, so the
    // fixture's destructor will not free it and the test must.
    delete relationship;
}

TEST_F(RelationshipMapTest, RemovingTheRelationshipsOfAnEntityRecordsAndErasesEachOnce)
{
    auto* ab = new CRelationship(&a, &b);
    auto* aa = new CRelationship(&a, &a);
    auto* bb = new CRelationship(&b, &b);
    for (CEntity* relationship : {ab, aa, bb})
        map.Add(relationship);
    Start();
    // The listener is cleared so that only the events of the removal are compared.
    listener.events.clear();
    // ab and aa both involve a; aa has a at both ends but must still give only one removed/erased
    // pair, which is why four events are expected and not six.
    map.RemoveRelationshipsOf(&a);
    EXPECT_EQ(Items(map), std::vector<CEntity*>{bb});
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"removed", "erased", "removed", "erased"}))
        << "a relationship of the entity with itself goes once";
    Commit();
}

TEST_F(RelationshipMapTest, ReplacingAnEntityAnnouncesEveryChangedRelationship)
{
    TestEntity c;
    auto* ab = new CRelationship(&a, &b);
    auto* ba = new CRelationship(&b, &a);
    map.Add(ab);
    map.Add(ba);
    NotificationRecorder changes("EntityChanged");
    // a is the driving end of ab and the driven end of ba, so both relationships change and two
    // EntityChanged notifications are expected.
    map.ReplaceEntity(&a, &c);
    EXPECT_EQ(ab->GetDriving(), &c);
    EXPECT_EQ(ba->GetDriven(), &c);
    EXPECT_EQ(changes.payloads.size(), 2u);
}

TEST_F(RelationshipMapTest, AMapFreedWithoutBeingErasedFreesItsRelationships)
{
    // The leak checker sees to it that nothing is left behind.
    auto owner = std::make_unique<CRelationshipMap>();
    owner->Add(new CRelationship(&a, &b));
    owner->Add(new CRelationship(&b, &a));
    EXPECT_EQ(owner->GetAt(0)->GetParent(), owner.get());
    // Freeing a map that was never erased must delete the relationships it owns.
    owner.reset();
}

TEST_F(RelationshipMapTest, ErasingWithForgetEmptiesTheMap)
{
    // Undo is suspended for the scope, so the erase is not recorded.
    CSuspendUndo noUndo;
    map.Add(new CRelationship(&a, &b));
    map.EraseRelationships(true);
    EXPECT_TRUE(map.IsEmpty());
}

TEST_F(RelationshipMapTest, TheRecordDropsARelationshipOfAnEntityWithItself)
{
    // The middle pair (1, 1) joins a to itself and is dropped while reading, which leaves two
    // relationships in the original order.
    ReadMap(MapRecord({{1, 2}, {1, 1}, {2, 1}}));
    ASSERT_EQ(map.GetCount(), 2);
    auto* first = static_cast<CRelationship*>(map.GetAt(0));
    auto* second = static_cast<CRelationship*>(map.GetAt(1));
    EXPECT_EQ(first->GetDriving(), &a);
    EXPECT_EQ(first->GetDriven(), &b);
    EXPECT_EQ(second->GetDriving(), &b);
    EXPECT_EQ(first->GetParent(), &map) << "the map owns the relationships it reads";
}

TEST_F(RelationshipMapTest, TheRecordRoundTrips)
{
    map.Add(new CRelationship(&a, &b));
    // The map is written with a and b mapped in the same order as the read below, so the object
    // numbers agree on both sides.
    const Bytes bytes = WrittenBy([&](CArchive& ar) {
        ar.MapObject(&a);
        ar.MapObject(&b);
        map.Serialize(ar);
    });
    CRelationshipMap copy;
    ReadFrom(bytes, [&](CArchive& ar) {
        ar.MapObject(&a);
        ar.MapObject(&b);
        copy.Serialize(ar);
    });
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(static_cast<CRelationship*>(copy.GetAt(0))->GetDriven(), &b);
    // The map frees what it read.
    EXPECT_EQ(copy.GetAt(0)->GetParent(), &copy);
}

TEST_F(RelationshipMapTest, ABadCountIsRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int cause;
    };
    // A count of -1 is refused outright; a huge count with only two bytes behind it, or a count of
    // one with the record cut after the first object number, ends in endOfFile.
    const Case cases[] = {
        {"negative", LittleEndian(int32_t{-1}), CArchiveException::genericException},
        {"beyond the data", LittleEndian(int32_t{0x7FFFFFFF}, uint16_t{0}), CArchiveException::endOfFile},
        {"cut record", LittleEndian(int32_t{1}) + NewObject("CRelationship") + LittleEndian(uint16_t{1}),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        // Bound as a reference so the lambda can capture it for ArchiveCause, which returns the
        // cause of the archive exception thrown.
        const Bytes& bytes = c.bytes;
        EXPECT_EQ(ArchiveCause([&] { ReadMap(bytes); }), c.cause) << c.what;
    }
}

TEST_F(RelationshipMapTest, TheChecksReportBrokenEnds)
{
    // The scope collects the validity report that GetValidityReport returns.
    CValidityCheckScope checks;
    CRelationship loose(&a, nullptr);
    // A relationship with no driven end gives 3, and the report names the driven pointer.
    EXPECT_EQ(loose.CheckValidity(kValidityCheck, nullptr), 3);
    EXPECT_EQ(GetValidityReport(), L"The driven pointer for " + DescribeEntity(&loose) + L" is not valid\n");

    // The report is cleared so that the map's check below starts with no text.
    ClearValidityReport();
    auto* good = new CRelationship(&a, &b);
    map.Add(good);
    CCheckedObjectMap checked;
    EXPECT_EQ(map.CheckValidity(kValidityCheck, &checked), 0);
    map.Add(new CRelationship(nullptr, &b));
    // Each check gets its own checked-object map.
    CCheckedObjectMap again;
    // The second relationship has no driving end, so the map's check gives 3, and the report names
    // that entry's driving pointer.
    EXPECT_EQ(map.CheckValidity(kValidityCheck, &again), 3);
    EXPECT_EQ(GetValidityReport(),
              L"The driving pointer for " + DescribeEntity(map.GetAt(1)) + L" is not valid\n");
}

TEST_F(RelationshipMapTest, AnUndoSnapshotSwapsBackBothEnds)
{
    CRelationship relationship(&a, &b);
    // The copy keeps the ends as they were; SwapContents then exchanges the contents, so the
    // original gets a back and the copy takes b.
    std::unique_ptr<CEntity> copy(relationship.CreateCopy());
    relationship.SetDriving(&b);
    relationship.SwapContents(*copy);
    EXPECT_EQ(relationship.GetDriving(), &a);
    EXPECT_EQ(static_cast<CRelationship&>(*copy).GetDriving(), &b);
}

}  // namespace
