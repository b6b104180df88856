#pragma once
// The texts of the Credits page: the model's authors as one line, shortened to a length with
// the number of names left out, and each contributed component definition with its authors,
// in the order the page lists them. Everything here works without a window.

#include <vector>

#include "platform/mfc/String.h"

class CZephyronModel;

// The names joined with the translated ", "; the translated "Unknown" without names.
CString FormatAuthorList(const std::vector<CString>& names);
// The first name always whole; each further name only while the text, with the translated
// " + %d more." of the names not yet taken, stays within limit characters; the suffix then ends
// the text. The translated "Unknown" without names.
CString FormatAuthorListLimited(const std::vector<CString>& names, int limit);
// A component definition's contributors joined with the translated " }, ".
CString JoinAuthorNames(const std::vector<CString>& names);

// The two formats over the model's contributor names; empty for a null model or one without a
// contributor manager.
CString GetModelAuthorsText(const CZephyronModel* model);
CString GetModelAuthorsTextLimited(const CZephyronModel* model, int limit);

struct CComponentAuthorRow {
    CString name;
    CString authors;
};

// Where a row of the name goes: in front of the first row whose name is, ignoring case, not
// less than it; else at the end.
int FindComponentRowIndex(const std::vector<CComponentAuthorRow>& rows, const CString& name);
// One row per contributed ordinary component definition of the model, ordered by
// FindComponentRowIndex.
std::vector<CComponentAuthorRow> CollectComponentAuthorRows(const CZephyronModel& model);
