// Attribute containers, reference-counted attributes and named dictionaries, with their records.

#include <gtest/gtest.h>

#include <memory>

#include "database/ArchiveSchema.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "geometry/Transform3d.h"
#include "support/NotificationCenter.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/support/ArchiveBytes.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CTypedValue;

namespace {

// Holds a CSuspendUndo for the whole of each test, so the CAttribute and CAttributeNamed objects
// built here are made and changed while it is alive; the tests that need a live undo operation use
// ModelTest directly instead.
class AttributeTest : public ModelTest {
protected:
    ~AttributeTest() override
    {
        // Several tests install a version map or change the save format; both are global, so they
        // are put back here to keep one test's settings out of the next.
        SetCurrentVersionMap(nullptr);
        // The expected records of the container write test assume format 8000 (they carry the
        // second value) without setting it first.
        SetSaveFormat(8000);
    }
    CSuspendUndo noUndo;
};

Bytes ClassTag(std::string_view name, uint16_t schema = 0)
{
    // Three little-endian 16-bit words (the fixed 0xFFFF word, the schema, the name's length) and
    // then the name's ASCII bytes; ClassTag("CAttributeNamed") is 6 + 15 = 21 bytes.
    return LittleEndian(uint16_t{0xFFFF}, schema, static_cast<uint16_t>(name.size())) + Ascii(name);
}

Bytes Utf16Text(std::u16string_view text)
{
    // Four prefix bytes, the last of them the length in UTF-16 code units, then the text in
    // UTF-16LE. The length takes one byte, so every text used here stays short; Utf16Text(u"info")
    // is 4 + 8 = 12 bytes.
    return Bytes{0xFF, 0xFE, 0xFF, static_cast<uint8_t>(text.size())} + Utf16Le(text);
}

// One zero 16-bit word; these records use it where a dictionary has no container and at the end of
// a container's list.
const Bytes kNull = LittleEndian(uint16_t{0});

// A dictionary record without its class tag: no container, value word 5, its name, one int
// entry "n" = 7 (typed-value code 4), the end, then the second value when given.
Bytes DictionaryBody(bool secondValue)
{
    // Without the second value the body is 2 + 4 + 12 + 6 + 1 + 4 + 4 = 33 bytes; with it the body
    // is 37.
    Bytes body = kNull + LittleEndian(uint32_t{5}) + Utf16Text(u"info") + Utf16Text(u"n") + Bytes{4} +
                 LittleEndian(int32_t{7}) + Utf16Text(u"");
    // The trailing 9 is read only when the version map gives CAttributeNamed schema 1.
    return secondValue ? body + LittleEndian(uint32_t{9}) : body;
}

// Keeps a copy of each "AttributeNamed Notification" payload, which lives only during the post.
struct SwapObserver : orbisk::utils::IObserver {
    SwapObserver()
    {
        // The observer registers for this one name on construction and removes itself from every
        // name on destruction, so an observer on the stack is never left registered after its
        // test.
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("AttributeNamed Notification", this);
    }
    ~SwapObserver() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void* payload) override
    {
        // The payload is copied by value, since it lives only while the post lasts.
        seen.push_back(*static_cast<CAttributeNamedNotification*>(payload));
    }
    std::vector<CAttributeNamedNotification> seen;
};

template <class T>
std::unique_ptr<T> ReadRecord(const Bytes& bytes)
{
    std::unique_ptr<T> object;
    // The read asks for no particular class; when the object read is not a T, the dynamic_cast
    // gives null and the caller gets an empty pointer.
    ReadFrom(bytes, [&](CArchive& ar) { object.reset(dynamic_cast<T*>(ar.ReadObject(nullptr))); });
    return object;
}

}  // namespace

// The same attribute is added 9300 times. Capacity changes are kept for the first 40 adds, along
// with the first growth that starts from a capacity of at least 8200.
TEST_F(AttributeTest, TheArrayGrowsByFourThenByAnEighthThenBy1024)
{
    CAttributeContainer container;
    auto* attribute = new CAttribute;
    std::vector<int> capacities;
    int beyond8200Before = 0;
    int beyond8200After = 0;
    for (int count = 1; count <= 9300; ++count) {
        const int before = container.GetCapacity();
        ASSERT_TRUE(container.Add(attribute));
        if (count <= 40 && container.GetCapacity() != before)
            capacities.push_back(container.GetCapacity());
        // The check on beyond8200Before keeps only the first growth past 8200; later steps are not
        // recorded.
        if (before >= 8200 && container.GetCapacity() != before && beyond8200Before == 0) {
            beyond8200Before = before;
            beyond8200After = container.GetCapacity();
        }
    }
    // Up to 40 the capacity grows in steps of four: 4, 8, 12 and so on to 40.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40}));
    EXPECT_EQ(beyond8200After - beyond8200Before, 1024);
    // Every Add takes a reference, even for an attribute the container already holds, so 9300 adds
    // give 9300 references.
    EXPECT_EQ(attribute->GetRefCount(), 9300);
    container.ReleaseAll();
}

TEST_F(AttributeTest, ALoneAttributeIsHeldWithoutAnArray)
{
    auto* first = new CAttributeNamed(L"first");
    auto* second = new CAttributeNamed(L"second");
    auto* third = new CAttributeNamed(L"third");
    CAttributeContainer lone;
    ASSERT_TRUE(lone.Add(first));
    EXPECT_EQ(lone.GetCount(), 1);
    // A single attribute is held without an array: the capacity is 0, and GetAt past the count
    // returns null.
    EXPECT_EQ(lone.GetCapacity(), 0);
    EXPECT_EQ(lone.GetAt(0), first);
    EXPECT_EQ(lone.GetAt(1), nullptr);
    EXPECT_EQ(lone.FindNamed(kEntityAttributeNamed, L"first"), first);

    CAttributeContainer copy(lone);
    EXPECT_EQ(copy.GetCapacity(), 0);
    EXPECT_EQ(copy.GetAt(0), first);
    // The copy points at the same attribute but takes no reference of its own.
    EXPECT_EQ(first->GetRefCount(), 1) << "a snapshot does not count";

    CAttributeContainer several;
    for (CAttribute* attribute : {second, third, first})
        several.Add(attribute);
    // Three adds need the first array, so the capacity is 4.
    EXPECT_EQ(several.GetCapacity(), 4);
    // The swap exchanges the storage form as well as the members. lone gets the array of three,
    // and several gets the single held attribute back with capacity 0.
    lone.SwapContents(several);
    EXPECT_EQ(lone.GetCount(), 3);
    EXPECT_EQ(lone.GetAt(2), first);
    EXPECT_EQ(several.GetCount(), 1);
    EXPECT_EQ(several.GetCapacity(), 0);
    EXPECT_EQ(several.GetAt(0), first);

    // After its lone member is removed, the container reports a count of 0 and GetAt(0) returns
    // null. The next Add fills that single slot again.
    several.Remove(first);
    EXPECT_EQ(several.GetCount(), 0);
    EXPECT_EQ(several.GetAt(0), nullptr);
    several.Add(second);
    EXPECT_EQ(several.GetAt(0), second);
    // second is now held twice: once by lone through the swap, and once by several.
    EXPECT_EQ(second->GetRefCount(), 2);
    several.ReleaseAll();
    lone.ReleaseAll();
}

TEST_F(AttributeTest, ACountThatWouldWrapIsRefused)
{
    CAttributeContainer container;
    auto* attribute = new CAttribute;
    // CAttributeContainer::kMaxCount is 65535, as the next check shows, and each of these adds is
    // another reference to the same attribute.
    for (int i = 0; i < CAttributeContainer::kMaxCount; ++i)
        container.Add(attribute);
    EXPECT_EQ(container.GetCount(), 65535);
    // At the limit, Add fails and changes nothing. The capacity then equals the limit exactly,
    // with no growth step beyond it.
    EXPECT_FALSE(container.Add(attribute));
    EXPECT_EQ(container.GetCount(), 65535);
    EXPECT_EQ(container.GetCapacity(), 65535);
    // A null attribute is refused at any count.
    EXPECT_FALSE(container.Add(nullptr));
    container.ReleaseAll();
}

TEST_F(AttributeTest, AnAttributeLivesWhileAContainerHoldsIt)
{
    CAttributeContainer first, second;
    auto* attribute = new CAttributeNamed(L"shared");
    first.Add(attribute);
    second.Add(attribute);
    // Each Add sets the parent, so the parent follows the last container that added the attribute.
    EXPECT_EQ(attribute->GetParent(), &second) << "the last container that added it";
    EXPECT_EQ(attribute->GetRefCount(), 2);

    second.Remove(attribute);
    EXPECT_EQ(attribute->GetRefCount(), 1);
    // Removing the attribute from its parent clears the parent, even though first still holds a
    // reference.
    EXPECT_EQ(attribute->GetParent(), nullptr);
    EXPECT_EQ(second.GetCount(), 0);
    second.Remove(attribute);
    EXPECT_EQ(attribute->GetRefCount(), 1) << "removing what is not held does nothing";

    first.Remove(attribute);  // the last holder: the attribute erases itself
    EXPECT_EQ(first.GetCount(), 0);
}

// This test uses ModelTest directly, so undo recording is live and an operation is open when the
// last reference goes.
TEST_F(ModelTest, ReleasingTheLastHolderInsideAnOperationHandsTheAttributeToIt)
{
    CAttributeContainer container;
    auto* attribute = new CAttributeNamed(L"a");
    container.Add(attribute);
    const int32_t id = attribute->GetId();
    CUndoOperation* operation = Start();
    container.Remove(attribute);
    // The attribute is not deleted. Its id changes sign (an id of 12 becomes -12), and it is
    // listed among the operation's erased entities.
    EXPECT_EQ(attribute->GetId(), -id);
    EXPECT_EQ(operation->GetErasedEntities(), std::vector<CEntity*>{attribute});
    Commit();
}

TEST_F(ModelTest, AClonedAttributeIsANewEntityOfTheOperation)
{
    CAttributeNamed original(L"info");
    original.SetValue(L"n", CTypedValue(2));
    // The original takes a reference of its own; the clone below starts with none.
    original.AddRef();
    CUndoOperation* operation = Start();
    std::unique_ptr<CAttribute> clone(CloneAttribute(original));
    ASSERT_NE(clone, nullptr);
    auto* dictionary = dynamic_cast<CAttributeNamed*>(clone.get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->GetName(), CString(L"info"));
    EXPECT_EQ(dictionary->GetValue(L"n").GetInt(), 2);
    EXPECT_EQ(dictionary->GetRefCount(), 0);
    // The clone gets a new, higher id and is recorded as created by the open operation. It is
    // still deleted by the unique_ptr when the test ends.
    EXPECT_GT(dictionary->GetId(), original.GetId());
    EXPECT_EQ(operation->GetCreatedEntities(), std::vector<CEntity*>{clone.get()});
    // The open operation is cleared with undo suspended rather than committed.
    CSuspendUndo noUndo;
    manager->Clear();
}

TEST_F(AttributeTest, LookupsFindByTypeAndName)
{
    CAttributeContainer container;
    auto* plain = new CAttribute;
    auto* first = new CAttributeNamed(L"first");
    auto* second = new CAttributeNamed(L"second");
    for (CAttribute* attribute :
         {static_cast<CAttribute*>(plain), static_cast<CAttribute*>(first), static_cast<CAttribute*>(second)})
        container.Add(attribute);
    // FindByType returns the first attribute of that type in container order, so it returns first
    // and not second.
    EXPECT_EQ(container.FindByType(kEntityAttributeNamed), first);
    EXPECT_EQ(container.FindNamed(kEntityAttributeNamed, L"second"), second);
    // Names are matched case-sensitively.
    EXPECT_EQ(container.FindNamed(kEntityAttributeNamed, L"Second"), nullptr);
    // Type and name must both match: searching for kEntityAttribute with the name "second" finds
    // nothing.
    EXPECT_EQ(container.FindNamed(kEntityAttribute, L"second"), nullptr);
    EXPECT_EQ(container.GetAt(0), plain);
    EXPECT_EQ(container.GetAt(3), nullptr);
    // Both a negative index and an index at the count give null.
    EXPECT_EQ(container.GetAt(-1), nullptr);
    container.ReleaseAll();
}

TEST_F(AttributeTest, ADictionaryStoresRemovesAndAlwaysAnnouncesValues)
{
    NotificationRecorder changes("EntityChanged");
    CAttributeNamed dictionary(L"info");
    dictionary.SetValue(L"n", CTypedValue(1));
    dictionary.SetValue(L"n", CTypedValue(1));
    // SetValue posts EntityChanged on every call, even when it stores a value equal to the one
    // already there.
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&dictionary)), 2)
        << "an equal value still counts as a change";
    EXPECT_EQ(dictionary.GetValue(L"n").GetInt(), 1);
    EXPECT_TRUE(dictionary.GetValue(L"N").IsEmpty());
    // RemoveValue returns the removed value. An absent key gives an empty value and posts nothing,
    // so the total is 2 sets + 1 remove = 3.
    EXPECT_EQ(dictionary.RemoveValue(L"n").GetInt(), 1);
    EXPECT_TRUE(dictionary.RemoveValue(L"n").IsEmpty());
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&dictionary)), 3)
        << "removing an absent key is no change";
    EXPECT_TRUE(dictionary.HasName(L"info"));
    // HasName compares case-sensitively, like the keys.
    EXPECT_FALSE(dictionary.HasName(L"Info"));
}

TEST_F(AttributeTest, TheValueWordIsAChangeOnlyWhenItDiffers)
{
    NotificationRecorder changes("EntityChanged");
    CAttribute attribute;
    attribute.SetValueWord(0);
    // The word starts at 0, so setting 0 is not a change and posts nothing.
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&attribute)), 0);
    attribute.SetValueWord(1);
    attribute.SetValueWord(1);
    EXPECT_EQ(changes.CountFor(static_cast<CEntity*>(&attribute)), 1);
    EXPECT_EQ(attribute.GetValueWord(), 1u);
    const std::unique_ptr<CAttribute> copy(attribute.Clone());
    // Clone copies the value word.
    EXPECT_EQ(copy->GetValueWord(), 1u);
}

TEST_F(AttributeTest, KeysAreOrderedByUtf16CodeUnits)
{
    CAttributeNamed dictionary;
    // Keys are inserted out of order on purpose.
    for (const wchar_t* key : {L"\uE000", L"\U00010000", L"b", L"B"})
        dictionary.SetValue(key, CTypedValue(true));
    std::vector<CString> keys;
    for (const auto& [key, value] : dictionary.GetDictionary())
        keys.push_back(key);
    // The keys are compared as UTF-16 code units. "B" (0x42) comes before "b" (0x62). U+10000 is
    // stored as the surrogate pair D800 DC00, so it sorts before U+E000 even though its code point
    // is higher.
    EXPECT_EQ(keys, (std::vector<CString>{L"B", L"b", L"\U00010000", L"\uE000"}));
}

TEST_F(AttributeTest, DynamicAttributesAreSavedOnlyFromFormat7000On)
{
    struct Case {
        const wchar_t* name;
        int format;
        bool persistent;
    };
    // The name "dynamic_attributes" is matched without regard to case. It is not persistent below
    // format 7000 and is persistent from 7000 on. A dictionary with another name stays persistent
    // at 6000.
    const Case cases[] = {
        {L"dynamic_attributes", 6000, false},
        {L"Dynamic_Attributes", 5000, false},
        {L"dynamic_attributes", 7000, true},
        {L"DYNAMIC_ATTRIBUTES", 8000, true},
        {L"other", 6000, true},
    };
    for (const Case& c : cases) {
        SetSaveFormat(c.format);
        // IsPersistent depends on the save format current at the time of the call, so each case
        // sets the format first.
        EXPECT_EQ(CAttributeNamed(c.name).IsPersistent(), c.persistent) << c.format;
    }
    // A plain attribute has no name and is persistent in each format used here.
    EXPECT_TRUE(CAttribute().IsPersistent());
}

TEST_F(AttributeTest, TransformingMovesGeometricValuesWithOneChangeNotice)
{
    NotificationRecorder changes("EntityChanged");
    CAttributeNamed dictionary;
    CTypedValue point, vector;
    point.SetPoint(CPoint3d(1, 2, 3));
    vector.SetVector(CVector3d(1, 0, 0));
    dictionary.SetValue(L"point", point);
    dictionary.SetValue(L"vector", vector);
    dictionary.SetValue(L"count", CTypedValue(4));
    // The notices from the SetValue calls are dropped, so that only Transform's notices are
    // counted.
    changes.payloads.clear();
    CTransform3d move;
    move.SetTranslation(CVector3d(10, 0, 0));
    dictionary.Transform(move);
    CPoint3d moved;
    ASSERT_TRUE(dictionary.GetValue(L"point").TryGetPoint(moved));
    // The point moves with the translation: 1 + 10 = 11.
    EXPECT_DOUBLE_EQ(moved.x, 11);
    CVector3d direction;
    ASSERT_TRUE(dictionary.GetValue(L"vector").TryGetVector(direction));
    // A vector keeps its direction under a pure translation, so x stays 1.
    EXPECT_DOUBLE_EQ(direction.x, 1);
    EXPECT_EQ(dictionary.GetValue(L"count").GetInt(), 4);
    // Two geometric values change, but the dictionary posts one notice for the whole transform.
    EXPECT_EQ(changes.payloads.size(), 1u);

    CAttributeNamed plain;
    plain.SetValue(L"count", CTypedValue(4));
    changes.payloads.clear();
    plain.Transform(move);
    // A dictionary with no point or vector values posts nothing when transformed.
    EXPECT_TRUE(changes.payloads.empty());
}

TEST_F(AttributeTest, SwappingDictionariesIsAnnounced)
{
    SwapObserver swaps;
    CAttributeNamed a(L"a"), b(L"b");
    a.SetValue(L"k", CTypedValue(1));
    // The swap exchanges the values, not the names.
    a.SwapContents(b);
    EXPECT_TRUE(a.GetDictionary().empty());
    EXPECT_EQ(b.GetValue(L"k").GetInt(), 1);
    EXPECT_EQ(a.GetName(), CString(L"a")) << "names stay";
    ASSERT_EQ(swaps.seen.size(), 1u);
    // One notification is posted, with code 0, naming the dictionary whose SwapContents was
    // called.
    EXPECT_EQ(swaps.seen[0].code, 0);
    EXPECT_EQ(swaps.seen[0].dictionary, &a);
}

TEST_F(AttributeTest, ADictionaryRecordIsReadByItsSchema)
{
    struct Case {
        int32_t schema;
        bool secondValue;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        auto map = std::make_unique<CVersionMap>();
        map->Set("CEntity", 3);
        // The class tag in the bytes always carries schema 0. The version map installed here is
        // what decides whether the second value is read.
        map->Set("CAttributeNamed", c.schema);
        SetCurrentVersionMap(map.release());
        const Bytes bytes =
            ClassTag("CAttributeNamed") + DictionaryBody(c.secondValue) + LittleEndian(uint32_t{1});
        std::unique_ptr<CAttributeNamed> dictionary;
        EXPECT_EQ(BytesLeftAfter(bytes,
                                 [&](CArchive& ar) {
                                     dictionary.reset(static_cast<CAttributeNamed*>(
                                         ar.ReadObject(RUNTIME_CLASS(CAttributeNamed))));
                                 }),
                  4u)
            << "schema " << c.schema;
        ASSERT_TRUE(dictionary);
        EXPECT_EQ(dictionary->GetName(), CString(L"info"));
        EXPECT_EQ(dictionary->GetValueWord(), 5u);
        EXPECT_EQ(dictionary->GetValue(L"n").GetInt(), 7);
        // Under schema 0 the second value is not read and stays 0.
        EXPECT_EQ(dictionary->GetSecondValue(), c.secondValue ? 9u : 0u);
    }
}

TEST_F(AttributeTest, AContainerRecordHoldsSharedAttributesOnce)
{
    // The container, a new dictionary, the same dictionary again (object 4), the end.
    const Bytes bytes = ClassTag("CAttributeContainer") + kNull + ClassTag("CAttributeNamed") +
                        DictionaryBody(true) + LittleEndian(uint16_t{4}) + kNull;
    // The objects are numbered in this order: container class 1, container 2, dictionary class 3,
    // dictionary 4. The word 4 therefore refers back to the dictionary already read.
    std::unique_ptr<CAttributeContainer> container = ReadRecord<CAttributeContainer>(bytes);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->GetAt(0), container->GetAt(1));
    // Reading the shared dictionary twice takes two references and makes the container its parent.
    EXPECT_EQ(container->GetAt(0)->GetRefCount(), 2);
    EXPECT_EQ(container->GetAt(0)->GetParent(), container.get());
    // The container is disposed of with Erase instead of the unique_ptr's delete.
    container.release()->Erase();
}

TEST_F(AttributeTest, AContainerIsWrittenWithItsPersistentDictionaries)
{
    CAttributeContainer container;
    auto* info = new CAttributeNamed(L"info");
    info->SetValue(L"n", CTypedValue(7));
    container.Add(info);
    container.Add(new CAttributeNamed(L"dynamic_attributes"));
    // Classes and objects are numbered together: 1 and 2 the container, 3 the dictionary class.
    const Bytes containerHead = ClassTag("CAttributeContainer") + kNull;
    // On writing, the dictionary class carries schema 1, and info's value word is 0.
    const Bytes infoRecord = ClassTag("CAttributeNamed", 1) + kNull + LittleEndian(uint32_t{0}) +
                             Utf16Text(u"info") + Utf16Text(u"n") + Bytes{4} + LittleEndian(int32_t{7}) +
                             Utf16Text(u"");
    // The second dictionary refers to the class already written instead of repeating its tag.
    const Bytes dynamic = LittleEndian(uint16_t{0x8003}) + kNull + LittleEndian(uint32_t{0}) +
                          Utf16Text(u"dynamic_attributes") + Utf16Text(u"");
    const auto written = [&] {
        return WrittenBy([&](CArchive& ar) { ar << static_cast<const CObject*>(&container); });
    };
    // At format 8000 each dictionary is followed by its second value (0), and kNull ends the list.
    EXPECT_EQ(written(), containerHead + infoRecord + LittleEndian(uint32_t{0}) + dynamic +
                             LittleEndian(uint32_t{0}) + kNull);
    // At format 6000, "dynamic_attributes" is not persistent.
    SetSaveFormat(6000);
    EXPECT_EQ(written(), containerHead + infoRecord + kNull)
        << "no second value, and the dynamic attributes stay behind";
    container.ReleaseAll();
}

TEST_F(AttributeTest, AnAttributeInsideItsOwnContainerIsRefused)
{
    // A dictionary (object 2) whose new container (object 4) lists that dictionary.
    const Bytes bytes = ClassTag("CAttributeNamed") + ClassTag("CAttributeContainer") + kNull +
                        LittleEndian(uint16_t{2}) + kNull + LittleEndian(uint32_t{0}) + Utf16Text(u"x") +
                        Utf16Text(u"") + LittleEndian(uint32_t{0});
    // The dictionary being read (object 2) appears in its own container. Reading throws a
    // CArchiveException with genericException.
    EXPECT_EQ(ArchiveCause([&] { ReadRecord<CAttributeNamed>(bytes); }), CArchiveException::genericException);
}

TEST_F(AttributeTest, MoreAttributesThanTheCountHoldsAreRefused)
{
    Bytes bytes =
        ClassTag("CAttributeContainer") + kNull + ClassTag("CAttributeNamed") + DictionaryBody(true);
    const Bytes again = LittleEndian(uint16_t{4});
    // Each reference takes 2 bytes; the extra 4 bytes leave room for one more reference and the
    // end word.
    bytes.reserve(bytes.size() + 2 * CAttributeContainer::kMaxCount + 4);
    for (int i = 1; i < CAttributeContainer::kMaxCount; ++i)
        bytes.insert(bytes.end(), again.begin(), again.end());
    std::unique_ptr<CAttributeContainer> full = ReadRecord<CAttributeContainer>(bytes + kNull);
    ASSERT_TRUE(full);
    // A list of exactly the limit is accepted.
    EXPECT_EQ(full->GetCount(), CAttributeContainer::kMaxCount);
    full.release()->Erase();
    // One more reference would make 65536 entries, and the read fails instead.
    EXPECT_EQ(ArchiveCause([&] { ReadRecord<CAttributeContainer>(bytes + again + kNull); }),
              CArchiveException::genericException);
}
