// The validity framework: the report, the switch, the check pattern and the user interface.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "database/Attribute.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/UndoManager.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"

namespace {

// Wraps a wide literal in a CString, so EXPECT_EQ compares two CStrings.
CString Text(const wchar_t* text)
{
    return CString(text);
}

// An attribute whose own checks are given by the test.
class CheckedAttribute : public CAttribute {
public:
    // Passes CheckAsClass the class to test against, the map, the base check and the test's own
    // check. The tests vary checkedAs and ownCheck to steer the result.
    int CheckValidity(int level, CCheckedObjectMap* map) override
    {
        return CheckAsClass(
            checkedAs, map, [&] { return CAttribute::CheckValidity(level, map); },
            [&] { return ownCheck(); });
    }
    // By default the attribute is checked as its own base class, so the class test passes, and its
    // own check reports 0.
    const CRuntimeClass* checkedAs = RUNTIME_CLASS(CAttribute);
    std::function<int()> ownCheck = [] { return 0; };
};

class ValidityTest : public ModelTest {
protected:
    // Every test of this fixture runs with undo recording suspended for the fixture's whole life.
    CSuspendUndo noUndo;
};

}  // namespace

// DescribeEntity gives "class (id)". A null entity gets fixed text instead.
TEST_F(ValidityTest, EntitiesAreNamedByClassAndId)
{
    TestEntity entity;
    CString expected;
    expected.Format(L"TestEntity (%d)", entity.GetId());
    EXPECT_EQ(DescribeEntity(&entity), expected);
    EXPECT_EQ(DescribeEntity(nullptr), Text(L"(NULL}"));
}

// ShouldFix returns true only at kValidityFix. At that level it also adds " - fixed" and a line
// end to the report.
TEST_F(ValidityTest, OnlyTheFixLevelFixesAndMarksTheFix)
{
    struct Case {
        int level;
        bool fixes;
        const wchar_t* report;
    };
    const Case cases[] = {{kValidityCheck, false, L""},
                          {kValidityFix, true, L" - fixed\n"},
                          {kValidityCheckIgnoringIds, false, L""}};
    for (const Case& c : cases) {
        ClearValidityReport();
        EXPECT_EQ(CEntity::ShouldFix(c.level), c.fixes) << c.level;
        EXPECT_EQ(GetValidityReport(), Text(c.report)) << c.level;
    }
}

// A message that waits for its " - fixed" ends its line all the same when nothing is fixed,
// and so does a message that has no repair at all.
TEST_F(ValidityTest, EveryMessageEndsItsLineWhetherFixedOrNot)
{
    struct Case {
        int level;
        const wchar_t* report;
    };
    // At the fix level, the pending first message gains " - fixed". At the other levels it still
    // ends its line, and later messages each end their own.
    const Case cases[] = {{kValidityCheck, L"First problem\nSecond problem\nLast problem\n"},
                          {kValidityFix, L"First problem - fixed\nSecond problem\nLast problem\n"},
                          {kValidityCheckIgnoringIds, L"First problem\nSecond problem\nLast problem\n"}};
    for (const Case& c : cases) {
        ClearValidityReport();
        AppendValidityMessage(L"First problem");
        CEntity::ShouldFix(c.level);
        AppendValidityMessage(L"Second problem");
        AppendValidityMessage(L"Last problem");
        EXPECT_EQ(GetValidityReport(), Text(c.report)) << c.level;
    }
}

// NegateId makes the id invalid. While the switch is off, the override answers 0, but calling
// CEntity::CheckValidity directly bypasses the switch and answers 2. The scope turns checks on
// only while it lives.
TEST_F(ValidityTest, TheSwitchIsOffFromTheStartAndOnlyTheEntityCheckIgnoresIt)
{
    CheckedAttribute attribute;
    attribute.NegateId();
    EXPECT_FALSE(AreValidityChecksEnabled());
    EXPECT_EQ(attribute.CheckValidity(kValidityCheck, nullptr), 0);
    EXPECT_EQ(attribute.CEntity::CheckValidity(kValidityCheck, nullptr), 2);
    {
        CValidityCheckScope checksOn;
        EXPECT_EQ(attribute.CheckValidity(kValidityCheck, nullptr), 2);
    }
    EXPECT_FALSE(AreValidityChecksEnabled());
}

// The scope's destructor restores the switch even when it is left by an exception.
TEST_F(ValidityTest, TheScopeRestoresTheSwitchWhenAnExceptionLeavesIt)
{
    try {
        CValidityCheckScope checksOn;
        throw std::runtime_error("check failed");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(AreValidityChecksEnabled());
}

// At the level that ignores ids, the negative id passes and nothing is stored. At kValidityCheck
// it fails with 2, is stored and is reported, with the address formatted in hex through unsigned.
TEST_F(ValidityTest, ANegativeIdIsInvalidExceptAtTheLevelThatAcceptsIt)
{
    TestEntity entity;
    const int32_t id = entity.NegateId();
    CCheckedObjectMap map;
    EXPECT_EQ(entity.CheckValidity(kValidityCheckIgnoringIds, &map), 0);
    EXPECT_TRUE(map.empty()) << "a valid result is not stored";
    EXPECT_FALSE(HasValidityProblems());

    EXPECT_EQ(entity.CheckValidity(kValidityCheck, &map), 2);
    EXPECT_EQ(map.at(&entity), 2);
    CString expected;
    expected.Format(L"The entity at address %x has an invalid id (%d)\n",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(&entity)), id);
    EXPECT_EQ(GetValidityReport(), expected);

    ClearValidityReport();
    // The fix level answers 2 from the map without checking again, so it adds no new problem to
    // the cleared report.
    EXPECT_EQ(entity.CheckValidity(kValidityFix, &map), 2) << "answered from the map";
    EXPECT_FALSE(HasValidityProblems());
}

// With a map, the entity checks its container, and the container checks each attribute. The bad
// attribute's 2 passes up to the container and then the entity, while the valid one is not stored.
TEST_F(ValidityTest, AContainerPassesOnTheWorstResultOfItsAttributes)
{
    CValidityCheckScope checksOn;
    TestEntity entity;
    auto* good = new CAttributeNamed(L"good");
    auto* bad = new CAttributeNamed(L"bad");
    entity.AddAttributeDictionary(good);
    entity.AddAttributeDictionary(bad);
    bad->NegateId();
    CCheckedObjectMap map;
    EXPECT_EQ(entity.CheckValidity(kValidityCheck, &map), 2);
    EXPECT_EQ(map.at(bad), 2);
    EXPECT_EQ(map.at(entity.GetAttributeContainer()), 2);
    EXPECT_EQ(map.at(&entity), 2);
    EXPECT_FALSE(map.contains(good));

    ClearValidityReport();
    TestEntity other;
    other.AddAttributeDictionary(new CAttributeNamed(L"bad"));
    other.GetAttributeContainer()->GetAt(0)->NegateId();
    // Without a map the same bad attribute is never reached, and the entity answers 0.
    EXPECT_EQ(other.CheckValidity(kValidityCheck, nullptr), 0)
        << "without a map contained objects are not checked";
}

// checkedAs names a class the attribute does not belong to, so the pattern answers 3, stores it
// and reports the wrong class.
TEST_F(ValidityTest, TheCheckPatternReportsAWrongClass)
{
    CValidityCheckScope checksOn;
    CheckedAttribute attribute;
    attribute.checkedAs = RUNTIME_CLASS(CAttributeContainer);
    CCheckedObjectMap map;
    EXPECT_EQ(attribute.CheckValidity(kValidityCheck, &map), 3);
    EXPECT_EQ(map.at(&attribute), 3);
    CString expected;
    expected.Format(L"Entity %s should be a CAttributeContainer but it is not\n",
                    DescribeEntity(&attribute).GetString());
    EXPECT_EQ(GetValidityReport(), expected);
}

// Own result 0 is not stored and 1 is stored. An exception from the own check becomes 3, is stored
// and adds an "Unknown Error" line.
TEST_F(ValidityTest, TheCheckPatternStoresOnlyNonZeroOwnResultsAndTurnsExceptionsIntoThree)
{
    CValidityCheckScope checksOn;
    struct Case {
        std::function<int()> own;
        int result;
        bool stored;
    };
    const Case cases[] = {
        {[] { return 0; }, 0, false},
        {[] { return 1; }, 1, true},
        {[]() -> int { throw std::runtime_error("broken"); }, 3, true},
    };
    for (const Case& c : cases) {
        ClearValidityReport();
        CheckedAttribute attribute;
        attribute.ownCheck = c.own;
        CCheckedObjectMap map;
        EXPECT_EQ(attribute.CheckValidity(kValidityCheck, &map), c.result);
        EXPECT_EQ(map.contains(&attribute), c.stored);
        if (c.result == 3) {
            EXPECT_EQ(GetValidityReport(),
                      L"Unknown Error while validating " + DescribeEntity(&attribute) + L"\n");
        }
    }
}

// ShowReport titles the dialog "Validity Check" and puts the heading and a newline before the
// report, or "No problems found." when the report is empty. shown counts each call.
TEST_F(ValidityTest, TheReportIsShownUnderItsTitle)
{
    RecordingValidityUI ui;
    CheckValidity::ShowReport(L"Checked.");
    EXPECT_EQ(ui.title, Text(L"Validity Check"));
    EXPECT_EQ(ui.text, Text(L"Checked.\nNo problems found.\n"));

    // AppendValidityMessage formats its arguments printf-style.
    AppendValidityMessage(L"%s is %d\n", L"Face (3)", 7);
    CheckValidity::ShowReport(L"Checked.");
    EXPECT_EQ(ui.text, Text(L"Checked.\nFace (3) is 7\n"));
    EXPECT_EQ(ui.shown, 2);
}

// The UI installed when the test starts answers 1 for kind 2 and 2 for kind 1. With no UI, kind 2
// is answered 2 and ShowReport returns quietly. SetUI returns the previous UI, so the test can put
// it back.
TEST_F(ValidityTest, TheDefaultUserInterfaceAnswersByKind)
{
    EXPECT_EQ(CheckValidity::AskUser(2, L""), 1);
    EXPECT_EQ(CheckValidity::AskUser(1, L""), 2);
    CheckValidity::UI* installed = CheckValidity::SetUI(nullptr);
    EXPECT_EQ(CheckValidity::AskUser(2, L""), 2) << "no UI installed";
    CheckValidity::ShowReport(L"nothing to show it");
    CheckValidity::SetUI(installed);
}
