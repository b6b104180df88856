// The contributor manager: the dictionary on the root component, the last modifier, the
// names shown on the credits page, and the count of operations that tells when the model
// turns modified.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/ContributorManager.h"
#include "database/DefinitionList.h"
#include "platform/mfc/MemFile.h"
#include "support/NotificationCenter.h"
#include "tests/model/ManagerTestSupport.h"
#include "tests/support/ModelFiles.h"

using orbisk::utils::CTypedValue;

namespace {

// Records the code of every notification posted under "ContributorNotification" while it exists:
// it registers when built and unregisters from every name when destroyed. Each test therefore
// declares it just before the calls whose codes it checks, so nothing posted earlier is counted.
class ContributorCodes : public orbisk::utils::IObserver {
public:
    ContributorCodes()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("ContributorNotification", this);
    }
    ~ContributorCodes() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void* payload) override
    {
        // Treats every payload under that name as a CContributorNotificationInfo and keeps only
        // its code, in posting order.
        codes.push_back(static_cast<CContributorNotificationInfo*>(payload)->code);
    }
    std::vector<int> codes;
};

// Builds an array value holding the given wide strings in order; an empty list gives an empty
// array, which the nickname tests rely on.
CTypedValue Strings(std::initializer_list<const wchar_t*> texts)
{
    std::vector<CTypedValue> values;
    for (const wchar_t* text : texts)
        values.emplace_back(text);
    CTypedValue array;
    array.SetArray(std::move(values));
    return array;
}

// A definition that says it is internal, which no definition read or made by the program does.
class InternalDefinition : public CComponentDefinition {
public:
    // Lets the definition test check that internal definitions are left out of the count of
    // contributing definitions.
    bool IsInternal() const override { return true; }
};

// The manager under test is built on the fixture's model, so every dictionary it makes or reads
// hangs off that model's root component.
class ContributorManagerTest : public ManagerTest {
protected:
    // Reads a whole model file that the given version of the modeller wrote.
    void ReadFileOfVersion(int32_t major, int32_t minor, int32_t build)
    {
        // Only the header's version is set, so the two reads below differ in nothing but the
        // version the file claims.
        WholeModel file;
        file.header.major = major;
        file.header.minor = minor;
        file.header.build = build;
        Bytes bytes = file.Write();
        // The memory file reads straight from the local byte buffer, which stays alive until
        // Serialize has consumed it.
        CMemFile memory(bytes.data(), static_cast<unsigned>(bytes.size()));
        CArchive ar(&memory, CArchive::load);
        model.Serialize(ar);
    }
    // The root component's dictionary of model properties.
    CTypedValue ModelProperty(const wchar_t* key) { return model.GetOrCreateModelProperties().GetValue(key); }

    // Declared after the base's model, which must already exist when the manager takes its
    // address.
    CContributorManager contributors{&model};
};

}  // namespace

TEST_F(ContributorManagerTest, OperationsCountTowardsTheModifiedState)
{
    ContributorCodes seen;
    // The test expects kind 0 to raise the count to 1, kind 2 to lower it to 0 and kind 3 to raise
    // it to 1 again. Each of the three crosses zero and posts code 4. The next kind 0 takes the
    // count to 2 and kind 4 leaves it there, so both post nothing.
    contributors.OnOperationEnd(0, 0, 0);
    contributors.OnOperationEnd(2, 0, 0);
    contributors.OnOperationEnd(3, 0, 0);
    EXPECT_EQ(seen.codes, (std::vector<int>{4, 4, 4}));
    contributors.OnOperationEnd(0, 0, 0);
    contributors.OnOperationEnd(4, 0, 0);
    EXPECT_EQ(seen.codes.size(), 3u) << "a second change and a discarded operation announce nothing";
    EXPECT_EQ(contributors.GetUnsavedOperationCount(), 2);

    // After the reset, kind 2 would go below zero, so the count is clamped at 0.
    contributors.ResetCounter();
    contributors.OnOperationEnd(2, 0, 0);
    EXPECT_EQ(contributors.GetUnsavedOperationCount(), 0) << "never below 0";

    // SetEnabled answers the previous state: true when disabling an enabled manager, false when
    // re-enabling a disabled one. While it is disabled, kind 0 adds nothing.
    EXPECT_TRUE(contributors.SetEnabled(false));
    contributors.OnOperationEnd(0, 0, 0);
    EXPECT_EQ(contributors.GetUnsavedOperationCount(), 0);
    EXPECT_FALSE(contributors.SetEnabled(true));
}

TEST_F(ContributorManagerTest, TheLastModifierLivesInTheRootComponentsDictionary)
{
    EXPECT_EQ(model.GetRoot()->GetAttributeContainer(), nullptr)
        << "nothing is made until something is stored";
    ContributorCodes seen;
    // The first store makes the root's attribute container and the dictionary inside it. The
    // dictionary carries version 1000, flag word 1 and second value 0.
    contributors.SetLastModifiedBy(L"ada");
    CAttributeNamed* dictionary = contributors.GetOrCreateDictionary();
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->GetName(), CString(L"QZP_ContributorsInfo"));
    EXPECT_EQ(dictionary->GetParent(), model.GetRoot()->GetAttributeContainer());
    EXPECT_EQ(dictionary->GetValue(L"VersionKey").GetInt(), 1000);
    EXPECT_EQ(dictionary->GetValueWord(), 1u) << "the dictionary is made with its flag word set";
    EXPECT_EQ(dictionary->GetSecondValue(), 0u);
    EXPECT_EQ(contributors.GetLastModifiedBy(), CString(L"ada"));
    // The set and the two removals together post exactly codes 2 and then 3.
    contributors.RemoveLastModifiedBy(true);
    contributors.RemoveLastModifiedBy(false);
    EXPECT_EQ(contributors.GetLastModifiedBy(), CString());
    EXPECT_EQ(seen.codes, (std::vector<int>{2, 3}));

    // A stored integer under the last-modifier key is read back as an empty name instead of
    // failing.
    dictionary->SetValue(L"LastModifiedByKey", CTypedValue(5));
    EXPECT_EQ(contributors.GetLastModifiedBy(), CString()) << "a value of another kind counts as absent";

    // While disabled, setting the last modifier writes nothing, so the integer stored above stays.
    contributors.SetEnabled(false);
    contributors.SetLastModifiedBy(L"bob");
    EXPECT_EQ(dictionary->GetValue(L"LastModifiedByKey").GetInt(), 5);
}

TEST_F(ContributorManagerTest, CreditsListTheNicknamesFromTheLastPairToTheFirst)
{
    CAttributeNamed* dictionary = contributors.GetOrCreateDictionary();
    // Three user ids against two nicknames: names come only from the two complete pairs, listed
    // last pair first. The contributor count follows the three ids.
    dictionary->SetValue(L"UserIdsKey", Strings({L"u1", L"u2", L"u3"}));
    dictionary->SetValue(L"NicknamesKey", Strings({L"first", L"second"}));
    std::vector<CString> names{L"stale"};
    // The vector is cleared before filling, so the "stale" entry disappears.
    contributors.CollectContributorNames(names);
    EXPECT_EQ(names, (std::vector<CString>{L"second", L"first"}));
    EXPECT_EQ(contributors.GetContributorCount(), 3);

    std::vector<CTypedValue> mixed;
    mixed.emplace_back(L"a");
    mixed.emplace_back(7);
    CTypedValue array;
    array.SetArray(mixed);
    // Pair 0 is ("a", "first") and pair 1 is (7, "second"). Only pair 0 has two strings, so only
    // "first" remains.
    dictionary->SetValue(L"UserIdsKey", array);
    contributors.CollectContributorNames(names);
    EXPECT_EQ(names, (std::vector<CString>{L"first"})) << "pairs that are not both strings are left out";

    // Nicknames that are not an array give no names at all, and the vector is still emptied.
    dictionary->SetValue(L"NicknamesKey", CTypedValue(L"not a list"));
    contributors.CollectContributorNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ContributorManagerTest, NicknamesBecomeAModelProperty)
{
    // Without a dictionary there is nothing to copy, and an empty array is also skipped. Only the
    // one-name list reaches the "Contributors" property.
    contributors.CopyNicknamesToModelProperties();
    EXPECT_TRUE(ModelProperty(L"Contributors").IsEmpty());
    contributors.GetOrCreateDictionary()->SetValue(L"NicknamesKey", Strings({}));
    contributors.CopyNicknamesToModelProperties();
    EXPECT_TRUE(ModelProperty(L"Contributors").IsEmpty()) << "an empty list is not copied";
    contributors.GetOrCreateDictionary()->SetValue(L"NicknamesKey", Strings({L"zoe"}));
    contributors.CopyNicknamesToModelProperties();
    EXPECT_EQ(ModelProperty(L"Contributors").GetArray()->values.size(), 1u);
}

TEST_F(ContributorManagerTest, FilesOfOlderVersionsGetAnEmptyLastModifier)
{
    ReadFileOfVersion(7, 0, 100);
    ASSERT_EQ(model.GetStatus(), kModelRead);
    // Loading resets the unsaved count that this operation raised. A 7.0 file leaves the root
    // without any attribute container.
    contributors.OnOperationEnd(0, 0, 0);
    contributors.OnModelLoaded();
    EXPECT_EQ(model.GetRoot()->GetAttributeContainer(), nullptr);
    EXPECT_EQ(contributors.GetUnsavedOperationCount(), 0);

    ReadFileOfVersion(6, 2, 100);
    ASSERT_EQ(model.GetStatus(), kModelRead);
    // The 6.2 file gets a dictionary whose last-modifier value is a string, the empty modifier the
    // test's name refers to.
    contributors.OnModelLoaded();
    CAttributeNamed* dictionary = contributors.GetOrCreateDictionary();
    EXPECT_EQ(dictionary->GetValue(L"LastModifiedByKey").GetType(), orbisk::utils::kTypeString);

    // A dictionary that came with the file under another flag word is marked again.
    dictionary->SetValueWord(0);
    contributors.OnModelLoaded();
    EXPECT_EQ(dictionary->GetValueWord(), 1u);
}

TEST_F(ContributorManagerTest, DefinitionsCarryNicknamesOfTheirOwn)
{
    // Definitions added to this list are freed with the model, so the test never deletes them.
    CDefinitionList& definitions = *model.GetRoot()->GetDefinitionList();
    auto* plain = new CComponentDefinition;
    auto* credited = new CComponentDefinition;
    auto* internal = new InternalDefinition;
    // The cast gives both braced elements one type, which the initializer list needs in order to
    // deduce its element type.
    for (CComponentDefinition* definition : {credited, static_cast<CComponentDefinition*>(internal)}) {
        auto* own = new CAttributeNamed(L"QZP_ContributorsInfo");
        own->SetValue(L"NicknamesKey", Strings({L"x", L"y"}));
        definition->AddAttributeDictionary(own);
    }
    for (CComponentDefinition* definition : {plain, credited, static_cast<CComponentDefinition*>(internal)})
        definitions.Add(definition);
    EXPECT_EQ(CContributorManager::CountNicknamesOf(*plain), 0);
    // CountNicknamesOf reads a definition's own dictionary: two nicknames for the credited one,
    // none for the plain one.
    EXPECT_EQ(CContributorManager::CountNicknamesOf(*credited), 2);
    EXPECT_EQ(contributors.CountContributingDefinitions(), 1)
        << "definitions without nicknames and internal ones do not count";
    // A disabled manager counts no contributing definitions, even though the credited one is still
    // there.
    contributors.SetEnabled(false);
    EXPECT_EQ(contributors.CountContributingDefinitions(), 0);
}
