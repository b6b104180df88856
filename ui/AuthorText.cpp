/*
 * Turns contributor names into the Credits page texts. Model authors come from the model's
 * contributor manager through CollectModelAuthors and leave either whole or cut to a length by
 * FormatAuthorListLimited. Component rows come from walking the contributor iterator; each new row
 * is inserted where FindComponentRowIndex points, so the vector stays ordered by name, ignoring
 * case, as it grows. Every separator and fallback word passes through TranslateString.
 */
#include "ui/AuthorText.h"

#include <algorithm>
#include <cwctype>

#include "components/ComponentDefinition.h"
#include "database/ContributorManager.h"
#include "model/ZephyronModel.h"
#include "support/StringTable.h"

using orbisk::utils::TranslateString;

namespace {

// The separator goes only between names: {"A","B","C"} with ", " gives "A, B, C", one name gives
// that name alone, and none gives an empty string.
CString Joined(const std::vector<CString>& names, const CString& separator)
{
    CString text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += separator;
        text += names[i];
    }
    return text;
}

bool CollectModelAuthors(const CZephyronModel* model, std::vector<CString>& names)
{
    // False, with names untouched, when the model or its manager is missing; callers turn that
    // into an empty text rather than "Unknown".
    const CContributorManager* contributors = model ? model->GetContributorManager() : nullptr;
    if (!contributors)
        return false;
    contributors->CollectContributorNames(names);
    return true;
}

// Letters compared by their lower-case forms, so "alpha" sorts before "Beam".
bool IsLessIgnoringCase(const CString& a, const CString& b)
{
    const std::wstring_view left(a.GetString()), right(b.GetString());
    // Characters are compared one by one after towlower, and a prefix sorts first, so "Beam" comes
    // before "beams".
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](wchar_t x, wchar_t y) { return std::towlower(x) < std::towlower(y); });
}

}  // namespace

CString FormatAuthorList(const std::vector<CString>& names)
{
    if (names.empty())
        return TranslateString("Unknown");
    return Joined(names, TranslateString(", "));
}

CString FormatAuthorListLimited(const std::vector<CString>& names, int limit)
{
    if (names.empty())
        return TranslateString("Unknown");
    const CString separator = TranslateString(", ");
    const CString moreFormat = TranslateString(" + %d more.");
    // The first name goes in whatever the limit, so the result can exceed limit when that name
    // alone is long.
    CString text = names.front();
    for (size_t i = 1; i < names.size(); ++i) {
        CString suffix;
        // The count is the names not yet taken: with 5 names and i at 2 it reads " + 3 more.", for
        // names 2, 3 and 4.
        suffix.Format(moreFormat.GetString(), static_cast<int>(names.size() - i));
        const CString candidate = separator + names[i];
        // Each name must leave room for the suffix that would follow it; once one does not fit,
        // that suffix closes the text. Example: limit 20, text "Ann" (3), candidate ", Bob" (5),
        // suffix " + 2 more." (10): 8 is not above 10, so Bob is added. Even the last name must
        // leave room for " + 1 more.".
        if (text.GetLength() + candidate.GetLength() > limit - suffix.GetLength()) {
            text += suffix;
            break;
        }
        text += candidate;
    }
    return text;
}

CString JoinAuthorNames(const std::vector<CString>& names)
{
    return Joined(names, TranslateString(" }, "));
}

CString GetModelAuthorsText(const CZephyronModel* model)
{
    std::vector<CString> names;
    if (!CollectModelAuthors(model, names))
        return CString();
    return FormatAuthorList(names);
}

CString GetModelAuthorsTextLimited(const CZephyronModel* model, int limit)
{
    std::vector<CString> names;
    if (!CollectModelAuthors(model, names))
        return CString();
    return FormatAuthorListLimited(names, limit);
}

int FindComponentRowIndex(const std::vector<CComponentAuthorRow>& rows, const CString& name)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        // Linear scan; a name equal ignoring case stops at the existing row and so goes in front
        // of it.
        if (!IsLessIgnoringCase(rows[i].name, name))
            return static_cast<int>(i);
    }
    return static_cast<int>(rows.size());
}

std::vector<CComponentAuthorRow> CollectComponentAuthorRows(const CZephyronModel& model)
{
    std::vector<CComponentAuthorRow> rows;
    for (CContributorIterator definitions(model); !definitions.IsAtEnd(); definitions.Next()) {
        const CComponentDefinition* definition = definitions.Current();
        // Image definitions carry no credits of their own.
        if (!definition || definition->GetKind() != CComponentDefinition::kKindComponent)
            continue;
        std::vector<CString> names;
        // Names are read by index until the first empty one, so an empty name ends that
        // definition's list.
        for (int i = 0;; ++i) {
            CString name = definitions.GetName(i);
            if (name.IsEmpty())
                break;
            names.push_back(name);
        }
        CComponentAuthorRow row{definition->GetName(), JoinAuthorNames(names)};
        const int at = FindComponentRowIndex(rows, row.name);
        // Inserting at the found index keeps the rows ordered while they are built; names equal
        // ignoring case end up in reverse order of arrival.
        rows.insert(rows.begin() + at, std::move(row));
    }
    return rows;
}
