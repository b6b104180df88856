// The schema registries, the class-version map of a file and its compatibility check, and the
// version of a file.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/ArchiveSchema.h"
#include "database/ReadSession.h"
#include "database/AttributeNamed.h"
#include "database/Entity.h"
#include "database/VersionInfo.h"
#include "platform/mfc/Archive.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Run-time records of classes that this library does not define, with their declared schemas.
constexpr CRuntimeClass kViewPageClass = {"CViewPage", 0, VERSIONABLE_SCHEMA | 11, nullptr, nullptr};
// Declared schema 22 matches registry 1's number for CZephyronModel, so a map read from a file
// must answer this record through the renamed entry in the test that reads one.
constexpr CRuntimeClass kModelClass = {"CZephyronModel", 0, VERSIONABLE_SCHEMA | 22, nullptr, nullptr};

// One version-map entry: the name as archive text, then its number as four little-endian bytes.
Bytes Entry(std::string_view name, int32_t number)
{
    return Text(name) + LittleEndian(number);
}

// A CVersionMap object record around the given records, ended by the end record.
Bytes VersionMapRecord(const Bytes& records, uint16_t schema = 0)
{
    // The MFC new-class header, in order: tag 0xFFFF, the schema word, and the name length 11 for
    // the 11 characters of CVersionMap. The entry named End-Of-Version-Map with number 0 closes
    // the entries.
    return LittleEndian(uint16_t{0xFFFF}, schema, uint16_t{11}) + Ascii("CVersionMap") + records +
           Entry("End-Of-Version-Map", 0);
}

// ReadObject creates the object, and the unique_ptr owns it from then on. Archive exceptions
// escape to the caller, which lets ArchiveCause see the cut-short and bad-schema reads.
std::unique_ptr<CVersionMap> ReadMap(const Bytes& bytes)
{
    std::unique_ptr<CVersionMap> map;
    ReadFrom(bytes, [&](CArchive& ar) {
        map.reset(static_cast<CVersionMap*>(ar.ReadObject(RUNTIME_CLASS(CVersionMap))));
    });
    return map;
}

std::unique_ptr<CVersionMap> MapOf(const std::vector<std::pair<std::string, int32_t>>& entries)
{
    auto map = std::make_unique<CVersionMap>();
    for (const auto& [name, number] : entries)
        map->Set(name, number);
    return map;
}

// Returns nullopt both for a missing registry and for a class with no entry. This keeps schema 0
// (CAttributeNamed in registry 3) distinct from absence.
std::optional<int32_t> RegistryNumber(int registry, const char* className)
{
    int32_t number = 0;
    const CVersionMap* map = GetClassVersionRegistry(registry);
    if (!map || !map->Lookup(className, number))
        return std::nullopt;
    return number;
}

// Clears any installed map after each test so it cannot change the answers of later tests.
class CurrentMapTest : public ::testing::Test {
protected:
    ~CurrentMapTest() override { SetCurrentVersionMap(nullptr); }
};

}  // namespace

TEST(ClassVersionRegistries, HoldEachFormatsSchemaNumbersFromStartUp)
{
    struct Case {
        const char* className;
        int registry;
        std::optional<int32_t> number;
    };
    // Registry numbers run from 1; a nullopt case states that the class has no entry in that
    // registry.
    const Case cases[] = {
        {"CZephyronModel", 1, 22},
        {"CZephyronModel", 3, 18},
        {"CZephyronModel", 6, 10},
        {"CRenderingOptions", 1, 36},
        {"CRenderingOptions", 2, 35},
        {"CViewPage", 1, 12},
        {"CBackgroundImage", 3, 1},
        {"CBackgroundImage", 4, std::nullopt},
        {"CCamera", 6, std::nullopt},
        {"CAttributeNamed", 3, 0},
        {"CEntity", 6, 2},
        {"CDrawingElement", 5, 8},
        {"CConstructionGeometry", 6, 0},
        {"CVersionMap", 1, std::nullopt},
        {"CVersionInfo", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistryNumber(c.registry, c.className), c.number)
            << c.className << " in registry " << c.registry;
    // Registry 1 holds exactly one entry per row of the schema table.
    EXPECT_EQ(GetClassVersionRegistry(1)->GetEntries().size(), GetClassSchemaTable().size());
}

TEST(ClassVersionRegistries, AgreeWithTheSchemaEveryExistingClassDeclares)
{
    int existing = 0;
    // Rows naming classes not linked into this binary are skipped; every linked class must be
    // versionable and declare the row's ownSchema.
    for (const ClassSchema& row : GetClassSchemaTable()) {
        const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(row.className);
        if (!runtimeClass)
            continue;
        ++existing;
        EXPECT_TRUE(runtimeClass->IsVersionable()) << row.className;
        EXPECT_EQ(static_cast<int32_t>(runtimeClass->GetSchemaNumber()), row.ownSchema) << row.className;
    }
    // Guards against a table whose classes are nearly all unlinked, which would leave the loop
    // checking almost nothing.
    EXPECT_GE(existing, 4);
    // These two are registered by name but plain with schema 0, and the registry cases show
    // neither has an entry.
    for (const CRuntimeClass* plain : {RUNTIME_CLASS(CVersionMap), RUNTIME_CLASS(CVersionInfo)}) {
        EXPECT_EQ(CRuntimeClass::FromName(plain->m_lpszClassName), plain);
        EXPECT_FALSE(plain->IsVersionable());
        EXPECT_EQ(plain->GetSchemaNumber(), 0u);
    }
}

TEST(ClassVersionRegistries, FreedRegistriesRefuseEveryFileUntilRegisteredAgain)
{
    auto map = MapOf({{"CEntity", 3}});
    // After freeing, every index from 1 to kClassVersionRegistryCount is null, and even a map with
    // just CEntity 3 is refused until the table is registered again.
    FreeClassVersionRegistries();
    for (int k = 1; k <= kClassVersionRegistryCount; ++k)
        EXPECT_EQ(GetClassVersionRegistry(k), nullptr);
    EXPECT_TRUE(IsVersionMapIncompatible(map.get()));
    RegisterClassSchemaTable();
    EXPECT_FALSE(IsVersionMapIncompatible(map.get()));
    EXPECT_EQ(RegistryNumber(2, "CRenderingOptions"), 35);
}

TEST_F(CurrentMapTest, WithoutAMapEveryClassAnswersItsOwnSchema)
{
    // With no map, the answer is the declared schema: VERSIONABLE_SCHEMA | 11 gives 11.
    EXPECT_EQ(GetClassVersion(&kViewPageClass), 11);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity)), 3);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CAttributeNamed)), 1);
}

TEST_F(CurrentMapTest, WhileAMapIsInstalledItAloneAnswers)
{
    // The map is released from its unique_ptr when installed, so this test does not delete it.
    SetCurrentVersionMap(MapOf({{"CViewPage", 9}}).release());
    EXPECT_EQ(GetClassVersion(&kViewPageClass), 9);
    // While a map is installed, a class it does not list gets 0, not its declared 3.
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity)), 0) << "a class the file does not name is schema 0";
    SetCurrentVersionMap(nullptr);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity)), 3);
}

// The answers a class keeps for its records follow every change: a map installed, an entry
// changed, a read nested inside another, the map taken away.
TEST_F(CurrentMapTest, AClassesKeptVersionFollowsTheMapAndTheReadSessions)
{
    // The second argument picks a slot of kept answers. CEntity and CAttributeNamed share
    // kEntityEntity yet get 3 and 1, and slot -1 still answers 3.
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 3);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CAttributeNamed), kEntityEntity), 1) << "two classes of one slot";
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), -1), 3) << "a slot out of range";
    SetCurrentVersionMap(MapOf({{"CEntity", 2}}).release());
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 2);
    // An in-place Set on the installed map must reach the kept answer: 2 becomes 1 with no
    // reinstall.
    GetCurrentVersionMap()->Set("CEntity", 1);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 1);
    {
        // For its lifetime a nested CReadSession hides the map, so declared schemas answer; the
        // map's answer returns when it ends.
        CReadSession nested;
        EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 3) << "a nested read has no map";
    }
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 1);
    // Taking the map uninstalls it (answer 3 again). Changing it to 0 and reinstalling then gives
    // 0.
    std::unique_ptr<CVersionMap> taken(TakeCurrentVersionMap());
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 3);
    taken->Set("CEntity", 0);
    SetCurrentVersionMap(taken.release());
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity), kEntityEntity), 0);
    SetCurrentVersionMap(nullptr);
}

TEST_F(CurrentMapTest, AMapReadFromAFileInstallsAndAnswersUnderTheCurrentClassNames)
{
    // The entries mix older class names, a repeated CEntity (2 then 3), and a name stored as an
    // MFC Unicode string: 0xFF, the 0xFFFE marker, length 5, then UTF-16LE characters.
    const Bytes records = Entry("CPlumoraDoc", 22) + Entry("CAnnotation", 9) + Entry("CPlumoraPage", 1) +
                          Entry("CEntity", 2) + Entry("CEntity", 3) + Bytes{0xFF, 0xFE, 0xFF, 5} +
                          Utf16Le(u"CDib\u00E9") + LittleEndian(int32_t{2});
    std::unique_ptr<CVersionMap> map = ReadMap(VersionMapRecord(records));
    ASSERT_TRUE(map);
    // Old names come out as current ones. The repeated CEntity keeps its first position with the
    // later number 3, and the accented name is stored narrowed to the byte 0xE9.
    const CVersionMap::Entries expected = {
        {"CZephyronModel", 22}, {"CText", 9}, {"CZephyronPage", 1}, {"CEntity", 3}, {"CDib\xE9", 2}};
    EXPECT_EQ(map->GetEntries(), expected);
    SetCurrentVersionMap(map.release());
    EXPECT_EQ(GetClassVersion(&kModelClass), 22);
    EXPECT_EQ(GetClassVersion(RUNTIME_CLASS(CEntity)), 3);
}

// Every record asks its class's version: the answers are kept by class, and must stay each
// class's own (however many classes ask) and follow a changed entry.
TEST_F(CurrentMapTest, EachClassKeepsItsOwnVersionAcrossRepeatedQuestionsAndChanges)
{
    // Each linked class gets its own number, 100 plus its position, so any answer given to the
    // wrong class shows as a wrong number.
    std::vector<std::pair<std::string, int32_t>> entries;
    std::vector<const CRuntimeClass*> classes;
    for (const ClassSchema& row : GetClassSchemaTable()) {
        if (const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(row.className)) {
            entries.emplace_back(row.className, 100 + static_cast<int32_t>(classes.size()));
            classes.push_back(runtimeClass);
        }
    }
    ASSERT_GT(classes.size(), 40u) << "enough classes to fill the first table of answers";
    auto* map = MapOf(entries).release();
    SetCurrentVersionMap(map);
    // The second round can only be answered from kept answers, which must still match the first
    // round.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < classes.size(); ++i)
            ASSERT_EQ(GetClassVersion(classes[i]), 100 + static_cast<int32_t>(i))
                << classes[i]->m_lpszClassName;
    }
    // kViewPageClass is a record defined in this file, not a linked class, so its answer must come
    // from the map by its name.
    int32_t viewPage = 0;
    map->Lookup("CViewPage", viewPage);
    EXPECT_EQ(GetClassVersion(&kViewPageClass), viewPage) << "another record answers by its name";

    // Changing entries after answers are kept must reach the first class (7) and CViewPage (12).
    // The last class must keep 100 + n - 1.
    map->Set(classes.front()->m_lpszClassName, 7);
    map->Set("CViewPage", 12);
    EXPECT_EQ(GetClassVersion(classes.front()), 7);
    EXPECT_EQ(GetClassVersion(&kViewPageClass), 12);
    EXPECT_EQ(GetClassVersion(classes.back()), 100 + static_cast<int32_t>(classes.size()) - 1);
}

TEST(VersionMapRecord, WithOnlyTheEndRecordIsEmptyAndCompatible)
{
    // Only the end record yields an empty map, and an empty map and a null map are both accepted.
    std::unique_ptr<CVersionMap> map = ReadMap(VersionMapRecord({}));
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->IsEmpty());
    EXPECT_FALSE(IsVersionMapIncompatible(map.get()));
    EXPECT_FALSE(IsVersionMapIncompatible(nullptr));
}

TEST(VersionMapRecord, CutShortAnywhereRaisesEndOfFile)
{
    // Every strict prefix, including zero bytes, must raise endOfFile rather than another cause or
    // a partial map.
    const Bytes whole = VersionMapRecord(Entry("CEntity", 3) + Entry("CComponent", 11));
    for (size_t length = 0; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_EQ(ArchiveCause([&] { ReadMap(cut); }), CArchiveException::endOfFile) << "cut at " << length;
    }
}

TEST(VersionMapRecord, UnderAnotherSchemaIsRefused)
{
    // Only schema word 0 is read; the same bytes under schema 1 raise badSchema.
    EXPECT_EQ(ArchiveCause([] { ReadMap(VersionMapRecord({}, 1)); }), CArchiveException::badSchema);
}

TEST(VersionMapRecord, CannotBeReadThroughAStoringArchive)
{
    // Serialize refuses a storing archive with writeOnly, so a map can only be read from a file.
    CVersionMap map;
    EXPECT_EQ(ArchiveCause([&] { WrittenBy([&](CArchive& ar) { map.Serialize(ar); }); }),
              CArchiveException::writeOnly);
}

TEST(VersionMapCompatibility, RefusesUnknownClassesAndNewerSchemas)
{
    struct Case {
        std::vector<std::pair<std::string, int32_t>> entries;
        bool incompatible;
    };
    // CRenderingOptions passes at 36 but fails at 37 or -1. CText is judged by its own number (9
    // passes, 10 fails). A wrongly cased name counts as unknown, and one unknown class is enough
    // to refuse a whole map.
    const Case cases[] = {
        {{{"CCircularArc", 99}}, false},
        {{{"CRenderingOptions", 36}}, false},
        {{{"CRenderingOptions", 37}}, true},
        {{{"CRenderingOptions", -1}}, true},
        {{{"CZephyronModel", 21}, {"CText", 9}}, false},
        {{{"CText", 10}}, true},
        {{{"CHiddenEntities", 7}, {"CExportOptions", 1}}, false},
        {{{"CExportoptions", 1}}, true},
        {{{"CUnknownThing", 0}}, true},
        {{{"CEntity", 3}, {"CUnknownThing", 0}}, true},
    };
    for (const Case& c : cases) {
        auto map = MapOf(c.entries);
        EXPECT_EQ(IsVersionMapIncompatible(map.get()), c.incompatible) << c.entries.front().first;
    }
}

// The version of the file being read keeps the last file read, so its value before any read is
// taken as the process starts, whichever tests run before this one.
namespace {
const CString g_fileVersionAtStart = CurrentFileVersion().ToString();
}  // namespace

TEST(VersionInfo, DefaultIsThisProgramsVersion)
{
    const CVersionInfo version;
    // The value clamps build 3669 to 999: 8 × 1,000,000 + 0 × 1,000 + 999 = 8,000,999.
    EXPECT_EQ(version.ToString(), CString(L"8.0.3669"));
    EXPECT_EQ(version.GetValue(), 8000999);
    EXPECT_EQ(g_fileVersionAtStart, CString(L"8.0.3669"));
}

TEST(VersionInfo, ValueClampsMinorAndBuildAndWrapsLikeSigned32Bits)
{
    struct Case {
        CVersionInfo version;
        int32_t value;
    };
    // Value is major × 1,000,000 + minor × 1,000 + build. {8,1,1234} clamps build to give
    // 8,001,999, and {1,2000,5} clamps minor to give 1,999,005. {0,-5,3} gives -5,000 + 3 =
    // -4,997, and {3000,0,0} gives 3,000,000,000 − 4,294,967,296 = -1,294,967,296.
    const Case cases[] = {
        {{5, 0, 150}, 5000150},  {{6, 0, 1}, 6000001},   {{8, 1, 1234}, 8001999}, {{0, 1, 21}, 1021},
        {{1, 2000, 5}, 1999005}, {{-1, 0, 0}, -1000000}, {{0, -5, 3}, -4997},     {{3000, 0, 0}, -1294967296},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.version.GetValue(), c.value) << CString(c.version.ToString()).GetString();
}

TEST(VersionInfo, ReadScansFieldsUntilTheFirstMismatch)
{
    struct Case {
        std::string text;
        int32_t major, minor, build;
    };
    // Fields left unread keep their defaults of 8, 0 and 3669. Text without a brace changes
    // nothing, spaces and signs parse, and overflow saturates at INT_MAX. In {1.x.3} parsing stops
    // at x, so minor and build keep their defaults.
    const Case cases[] = {
        {"{6.1.21}", 6, 1, 21},   {"{7.2}", 7, 2, 3669},     {"{4", 4, 0, 3669},
        {"Zephyron", 8, 0, 3669}, {"{ 5. -2.+9}", 5, -2, 9}, {"{99999999999.0.1}", INT_MAX, 0, 1},
        {"{1.x.3}", 1, 0, 3669},
    };
    for (const Case& c : cases) {
        CVersionInfo version;
        ReadFrom(Text(c.text), [&](CArchive& ar) { version.Serialize(ar); });
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
        EXPECT_EQ(version.build, c.build) << c.text;
    }
}

TEST(VersionInfo, IsStoredAsItsBracedText)
{
    CVersionInfo version(1, 2, 3);
    // 0xFF, the 0xFFFE marker and length 7 introduce the seven UTF-16LE characters of {1.2.3}.
    const Bytes expected = Bytes{0xFF, 0xFE, 0xFF, 7} + Utf16Le(u"{1.2.3}");
    EXPECT_EQ(WrittenBy([&](CArchive& ar) { version.Serialize(ar); }), expected);
}
