// The Credits page's texts: the model's authors in one line, short or whole, and the component
// definitions with their contributors in the page's order.

#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/AttributeNamed.h"
#include "database/ContributorManager.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "support/TypedValue.h"
#include "ui/AuthorText.h"

using orbisk::utils::CTypedValue;

namespace {

// Turns wide literals into the CString vector the author functions take, so each case can list its
// names inline.
std::vector<CString> Names(std::initializer_list<const wchar_t*> texts)
{
    std::vector<CString> names;
    for (const wchar_t* text : texts)
        names.emplace_back(text);
    return names;
}

// Packs wide literals into one array value, the form in which the contributor dictionaries below
// store user ids and nicknames.
CTypedValue Strings(const std::vector<const wchar_t*>& texts)
{
    std::vector<CTypedValue> values;
    for (const wchar_t* text : texts)
        values.emplace_back(text);
    CTypedValue array;
    array.SetArray(std::move(values));
    return array;
}

}  // namespace

TEST(AuthorTextTest, TheWholeListJoinsEveryName)
{
    EXPECT_EQ(FormatAuthorList(Names({L"Ann", L"Bo", L"Cy"})), CString(L"Ann, Bo, Cy"));
    // An empty list gives the word "Unknown", not an empty string.
    EXPECT_EQ(FormatAuthorList({}), CString(L"Unknown"));
}

TEST(AuthorTextTest, TheShortListCountsTheNamesThatDoNotFit)
{
    struct Case {
        std::vector<CString> names;
        int limit;
        const wchar_t* expected;
    };
    // Ninety characters is longer than any limit in the table, so this name overflows by itself.
    const CString longName(L'x', 90);
    const Case cases[] = {
        {Names({L"Ann", L"Bo", L"Cy"}), 80, L"Ann, Bo, Cy"},
        // "A, B" is 4 long; ", C" would make 7, over 14 less the 10 of " + 3 more.".
        {Names({L"A", L"B", L"C", L"D", L"E"}), 14, L"A, B + 3 more."},
        // With one more character ", C" fits, and the next name no longer does.
        {Names({L"A", L"B", L"C", L"D", L"E"}), 17, L"A, B, C + 2 more."},
        {{longName, CString(L"Bo"), CString(L"Cy")}, 80, nullptr},
        {{}, 80, L"Unknown"},
    };
    // A null expected text marks the long-name case, whose expectation is built from longName: at
    // limit 80 the first name is kept whole and the other two are counted as " + 2 more.".
    for (const Case& c : cases) {
        const CString text = FormatAuthorListLimited(c.names, c.limit);
        if (c.expected)
            EXPECT_EQ(text, CString(c.expected));
        else
            EXPECT_EQ(text, longName + L" + 2 more.") << "a first name is always whole";
    }
}

TEST(AuthorTextTest, ComponentContributorsAreJoinedAsTheListShowsThem)
{
    // Names are joined with " }, " between them, and an empty list gives an empty string rather
    // than the "Unknown" of FormatAuthorList.
    EXPECT_EQ(JoinAuthorNames(Names({L"A", L"B"})), CString(L"A }, B"));
    EXPECT_EQ(JoinAuthorNames({}), CString());
}

TEST(AuthorTextTest, RowsGoInFrontOfTheFirstNameNotLessIgnoringCase)
{
    std::vector<CComponentAuthorRow> rows;
    // Each name goes in at the index FindComponentRowIndex returns. "Alpha" lands in front of
    // "beam". "alpha" equals "Alpha" when case is ignored, so it goes in front of it. "Beam2"
    // falls between "beam" and "chair".
    for (const wchar_t* name : {L"beam", L"Alpha", L"chair", L"alpha", L"Beam2"})
        rows.insert(rows.begin() + FindComponentRowIndex(rows, name), CComponentAuthorRow{name, {}});
    std::vector<CString> order;
    for (const CComponentAuthorRow& row : rows)
        order.push_back(row.name);
    EXPECT_EQ(order, Names({L"alpha", L"Alpha", L"beam", L"Beam2", L"chair"}));
}

class ModelAuthorTextTest : public ::testing::Test {
protected:
    // Creates a named definition of the given kind and adds it to the root's definition list. A
    // contributors dictionary holding the nicknames is attached only when there are nicknames, so
    // an empty list gives a definition with no credits at all.
    CComponentDefinition* Credited(const wchar_t* name, std::vector<const wchar_t*> nicknames,
                                   int32_t kind = CComponentDefinition::kKindComponent)
    {
        auto* definition = new CComponentDefinition;
        definition->SetName(name);
        definition->SetKind(kind);
        if (!nicknames.empty()) {
            auto* own = new CAttributeNamed(L"QZP_ContributorsInfo");
            own->SetValue(L"NicknamesKey", Strings(nicknames));
            definition->AddAttributeDictionary(own);
        }
        model.GetRoot()->GetDefinitionList()->Add(definition);
        return definition;
    }

    // Members are built in order: undo is suspended before the model exists, and the model is made
    // current for the whole test. They are destroyed in reverse, so the scope releases the model
    // before the model itself goes.
    CSuspendUndo unrecorded;
    CZephyronModel model;
    CCurrentModelScope current{&model};
};

TEST_F(ModelAuthorTextTest, TheModelsAuthorsComeFromItsContributors)
{
    // A null model gives an empty string, while a model with no contributors gives "Unknown".
    EXPECT_EQ(GetModelAuthorsText(nullptr), CString());
    EXPECT_EQ(GetModelAuthorsText(&model), CString(L"Unknown"));
    CAttributeNamed* dictionary = model.GetContributorManager()->GetOrCreateDictionary();
    // Ids and nicknames are parallel arrays. The nicknames are stored in reverse, and the expected
    // text shows them sorted.
    dictionary->SetValue(L"UserIdsKey", Strings({L"1", L"2", L"3", L"4", L"5"}));
    dictionary->SetValue(L"NicknamesKey", Strings({L"Eve", L"Dan", L"Cat", L"Bob", L"Amy"}));
    EXPECT_EQ(GetModelAuthorsText(&model), CString(L"Amy, Bob, Cat, Dan, Eve"));
    // With a limit of 19, 10 characters go to " + 3 more.", which leaves 9. "Amy, Bob" is 8 long,
    // and ", Cat" would make it 13, so two names are shown.
    EXPECT_EQ(GetModelAuthorsTextLimited(&model, 19), CString(L"Amy, Bob + 3 more."));
}

TEST_F(ModelAuthorTextTest, ContributedOrdinaryDefinitionsAreListedByName)
{
    // Stored last first: the list shows A before B.
    Credited(L"chair", {L"B", L"A"});
    Credited(L"beam", {L"Z"});
    // "plain" has no contributors and "photo" is an image. Neither appears in the three rows
    // below.
    Credited(L"plain", {});
    Credited(L"photo", {L"P"}, CComponentDefinition::kKindImage);
    Credited(L"Alpha", {L"Q"});

    const std::vector<CComponentAuthorRow> rows = CollectComponentAuthorRows(model);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, CString(L"Alpha"));
    EXPECT_EQ(rows[1].name, CString(L"beam"));
    EXPECT_EQ(rows[2].name, CString(L"chair"));
    // The chair's contributors are joined with the same " }, " separator that JoinAuthorNames
    // uses.
    EXPECT_EQ(rows[2].authors, CString(L"A }, B"));
}
