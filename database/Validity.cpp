#include "database/Validity.h"

#include <cstdarg>

#include "database/Entity.h"
#include "support/StringTable.h"

using orbisk::utils::TranslateString;

namespace {

// The process's validity checking: the switch, the one report every check appends to, and
// how checks talk to the user (the default UI from the start).
struct ValidityState {
    bool checksEnabled = false;
    CString report;
    CheckValidity::UI defaultUI;
    CheckValidity::UI* installedUI = &defaultUI;
};

ValidityState& State()
{
    static ValidityState state;
    return state;
}

CString& Report()
{
    return State().report;
}

bool IsLineOpen(const CString& report)
{
    const int length = report.GetLength();
    return length > 0 && report[length - 1] != L'\n';
}

void EndOpenLine(CString& report)
{
    if (IsLineOpen(report))
        report += L'\n';
}

// Every message starts a line of its own: one that waited for its " - fixed" (or had no fix
// to wait for) is ended first. Below fix level a message without its own line end could simply
// be followed on the same line by the next one; this system chooses a line per message instead,
// as the report is read by a person and no file or program depends on its layout.
void AppendMessageV(const wchar_t* format, va_list arguments)
{
    try {
        CString& report = Report();
        EndOpenLine(report);
        report.AppendFormatV(format, arguments);
    } catch (...) {}
}

}  // namespace

bool AreValidityChecksEnabled()
{
    return State().checksEnabled;
}

bool SetValidityChecksEnabled(bool enabled)
{
    const bool previous = State().checksEnabled;
    State().checksEnabled = enabled;
    return previous;
}

CString DescribeEntity(const CEntity* entity)
{
    if (!entity)
        return CString(L"(NULL}");
    try {
        CString text;
        text.Format(L"%s (%d)", entity->GetClassName().GetString(), entity->GetId());
        return text;
    } catch (...) {
        return CString(L"(Garbage)");
    }
}

int RecordValidity(const void* object, int result, CCheckedObjectMap* map)
{
    if (map)
        (*map)[object] = result;
    return result;
}

bool FindValidity(const void* object, const CCheckedObjectMap* map, int& result)
{
    if (!map)
        return false;
    auto found = map->find(object);
    if (found == map->end())
        return false;
    result = found->second;
    return true;
}

void AppendValidityMessage(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendMessageV(format, arguments);
    va_end(arguments);
}

void AppendValidityMessage(const char* englishFormat, ...)
{
    CString format;
    try {
        format = TranslateString(englishFormat);
    } catch (...) {
        return;
    }
    va_list arguments;
    va_start(arguments, englishFormat);
    AppendMessageV(format.GetString(), arguments);
    va_end(arguments);
}

void CompleteValidityLine(const wchar_t* ending)
{
    try {
        Report() += ending;
    } catch (...) {}
}

void EndValidityLine()
{
    try {
        EndOpenLine(Report());
    } catch (...) {}
}

void ClearValidityReport()
{
    Report().Empty();
}

CString GetValidityReport()
{
    EndValidityLine();
    return Report();
}

bool HasValidityProblems()
{
    return !Report().IsEmpty();
}

namespace CheckValidity {

int UI::Ask(int kind, const CString&)
{
    return kind == 2 ? 1 : 2;
}

void UI::ShowResults(const CString&, const CString&) {}

UI* SetUI(UI* ui)
{
    UI* previous = State().installedUI;
    State().installedUI = ui;
    return previous;
}

int AskUser(int kind, const CString& detail)
{
    return State().installedUI ? State().installedUI->Ask(kind, detail) : 2;
}

void ShowReport(const CString& message)
{
    try {
        CString text = message + L"\n";
        text += HasValidityProblems() ? GetValidityReport() : TranslateString("No problems found.") + L"\n";
        if (State().installedUI)
            State().installedUI->ShowResults(TranslateString("Validity Check"), text);
    } catch (...) {}
}

}  // namespace CheckValidity
