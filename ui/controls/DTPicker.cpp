/*
 * Wraps a single wxDatePickerCtrl or wxTimePickerCtrl in a panel and exposes its fields as
 * numbered whole-number properties. Create builds only the picker its kind asks for, so after it
 * exactly one of m_date and m_time is set, and every accessor tests them in that order. A write
 * reads the picker's current fields, replaces one, checks the whole date or time and stores it
 * back. Edits made by the user come back through OnPickerChanged as a command event raised on the
 * panel.
 */
#include "ui/controls/DTPicker.h"

#include <langinfo.h>

#include <cstring>
#include <stdexcept>

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/timectrl.h>

wxDEFINE_EVENT(EVT_DTPICKER_CHANGE, wxCommandEvent);

namespace {

// A picker with no valid value reads as the first day of 1970.
struct DateFields {
    int year = 1970;
    int month = 1;
    int day = 1;
};

DateFields ReadDate(const wxDatePickerCtrl& picker)
{
    const wxDateTime value = picker.GetValue();
    if (!value.IsValid())
        return {};
    // wxDateTime counts months from zero (January is 0), so one is added to give 1..12.
    return {value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay()};
}

void Refuse(const char* what)
{
    throw std::invalid_argument(what);
}

}  // namespace

CDTPicker::CDTPicker() = default;
CDTPicker::~CDTPicker() = default;

bool CDTPicker::Create(Kind kind, wxWindow* parent, wxWindowID id, const wxPoint& position,
                       const wxSize& size)
{
    if (!wxPanel::Create(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    m_kind = kind;
    wxControl* picker = nullptr;
    if (kind == Kind::Date) {
        m_date = new wxDatePickerCtrl(this, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                      wxDP_DROPDOWN | wxDP_SHOWCENTURY);
        m_date->Bind(wxEVT_DATE_CHANGED, &CDTPicker::OnPickerChanged, this);
        picker = m_date;
    } else {
        // A new time picker starts at noon today.
        wxDateTime noon = wxDateTime::Today();
        noon.SetHour(12);
        m_time = new wxTimePickerCtrl(this, wxID_ANY, noon);
        m_time->Bind(wxEVT_TIME_CHANGED, &CDTPicker::OnPickerChanged, this);
        picker = m_time;
    }
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(picker, 1, wxEXPAND);
    SetSizer(sizer);
    // The panel takes the picker's best size only when no size was given; an explicit size is
    // kept.
    if (size == wxDefaultSize)
        SetInitialSize(picker->GetBestSize());
    Layout();
    return true;
}

wxWindow* CDTPicker::GetPickerWindow() const
{
    // Null before Create.
    return m_date ? static_cast<wxWindow*>(m_date) : static_cast<wxWindow*>(m_time);
}

long CDTPicker::GetProperty(int property) const
{
    // Only one picker exists after Create, so the first match decides which fields can be read.
    if (m_date) {
        const DateFields fields = ReadDate(*m_date);
        switch (property) {
            case kYear: return fields.year;
            case kMonth: return fields.month;
            case kDay: return fields.day;
            default: return 0;
        }
    }
    if (m_time) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        // A time the picker cannot report reads as 0 for every field.
        if (!m_time->GetTime(&hour, &minute, &second))
            return 0;
        switch (property) {
            case kHour: return hour;
            case kMinute: return minute;
            case kSecond: return second;
            default: return 0;
        }
    }
    return 0;
}

void CDTPicker::SetProperty(int property, long value)
{
    if (m_date && (property == kYear || property == kMonth || property == kDay)) {
        // The check covers the whole date after the change, so the order of writes matters. From
        // 2023-01-31, SetMonth(2) finds 31 > 28 days in February 2023, throws and leaves January
        // 31 in place; writing the day first avoids this. Likewise 2024-02-29 refuses
        // SetYear(2023).
        DateFields fields = ReadDate(*m_date);
        if (property == kYear) {
            // wxDateTime counts years far beyond what anyone types; the caller checks its own
            // range when it reads the picker back.
            if (value < 1 || value > 9999)
                Refuse("year out of range");
            fields.year = static_cast<int>(value);
        } else if (property == kMonth) {
            if (value < 1 || value > 12)
                Refuse("month out of range");
            fields.month = static_cast<int>(value);
        } else {
            // The day gets no range check of its own here; the month-length check below covers it.
            fields.day = static_cast<int>(value);
        }
        const auto month = static_cast<wxDateTime::Month>(fields.month - 1);
        if (fields.day < 1 || fields.day > wxDateTime::GetNumberOfDays(month, fields.year))
            Refuse("day out of range for the month");
        m_date->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(fields.day), month, fields.year));
        return;
    }
    if (m_time && (property == kHour || property == kMinute || property == kSecond)) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        // The two fields not being written keep their current values.
        m_time->GetTime(&hour, &minute, &second);
        const long limit = property == kHour ? 23 : 59;
        if (value < 0 || value > limit)
            Refuse("time field out of range");
        (property == kHour ? hour : property == kMinute ? minute : second) = static_cast<int>(value);
        m_time->SetTime(hour, minute, second);
        return;
    }
    Refuse("no such property of this picker");
}

CString CDTPicker::GetTimeFormat(bool twentyFourHours)
{
    return CString(twentyFourHours ? L"HH:mm" : L"hh:mm tt");
}

bool CDTPicker::LocaleUses24HourClock()
{
    // The locale's time format names a 12-hour field (%I, %l or the am/pm form %r) or not.
    const char* format = nl_langinfo(T_FMT);
    if (!format)
        return true;
    return !std::strstr(format, "%I") && !std::strstr(format, "%l") && !std::strstr(format, "%r") &&
           !std::strstr(format, "%p");
}

void CDTPicker::OnPickerChanged(wxDateEvent& event)
{
    // Command events travel up the window chain, so the parent sees the change under the panel's
    // id rather than the inner picker's.
    wxCommandEvent change(EVT_DTPICKER_CHANGE, GetId());
    change.SetEventObject(this);
    ProcessWindowEvent(change);
    // Skip lets the picker's own handling of its event go on.
    event.Skip();
}
