#pragma once
// CDTPicker: a date or a time picker reached the way the shadow settings panel expects of it:
// its fields are numbered properties read and written as whole numbers (the custom format as
// text), and every change the user makes is told to the parent as one "Change" event,
// EVT_DTPICKER_CHANGE, with the picker's id. Writing a property raises no event.
//
// The picker is wxDatePickerCtrl (year, month, day) or wxTimePickerCtrl (hour, minute, second);
// the fields of the other kind read as 0 and cannot be written. A value the calendar refuses
// (a day 31 in a 30-day month, an hour 24) raises std::invalid_argument and changes nothing,
// as the pickers' callers write the fields one at a time and drop such failures.

#include <wx/panel.h>

#include "platform/mfc/String.h"

class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxDateEvent;

// The user changed the picker's value; the event's id is the picker's.
wxDECLARE_EVENT(EVT_DTPICKER_CHANGE, wxCommandEvent);

class CDTPicker : public wxPanel {
public:
    enum class Kind { Date, Time };

    // Property numbers.
    static constexpr int kCustomFormat = 7;  // write only
    static constexpr int kDay = 8;
    static constexpr int kHour = 11;
    static constexpr int kMinute = 14;
    static constexpr int kMonth = 15;
    static constexpr int kSecond = 18;
    static constexpr int kYear = 21;
    // The number of the "Change" event.
    static constexpr int kChangeEvent = 2;

    CDTPicker();
    ~CDTPicker() override;

    bool Create(Kind kind, wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    Kind GetKind() const { return m_kind; }

    // A field (month 1..12); 0 for a field of the other kind or an unknown number.
    long GetProperty(int property) const;
    // Raises std::invalid_argument for a value the calendar refuses, a field of the other kind
    // or an unknown number.
    void SetProperty(int property, long value);

    long GetDay() const { return GetProperty(kDay); }
    void SetDay(long value) { SetProperty(kDay, value); }
    long GetMonth() const { return GetProperty(kMonth); }
    void SetMonth(long value) { SetProperty(kMonth, value); }
    long GetYear() const { return GetProperty(kYear); }
    void SetYear(long value) { SetProperty(kYear, value); }
    long GetHour() const { return GetProperty(kHour); }
    void SetHour(long value) { SetProperty(kHour, value); }
    long GetMinute() const { return GetProperty(kMinute); }
    void SetMinute(long value) { SetProperty(kMinute, value); }
    long GetSecond() const { return GetProperty(kSecond); }
    void SetSecond(long value) { SetProperty(kSecond, value); }
    // The display format the caller asked for ("M/d", "HH:mm", "hh:mm tt"); the picker itself
    // shows the fields in the user's locale.
    void SetCustomFormat(const CString& format) { m_customFormat = format; }
    const CString& GetCustomFormat() const { return m_customFormat; }

    // The display format of a time picker: "HH:mm" for a 24-hour clock, else "hh:mm tt".
    static CString GetTimeFormat(bool twentyFourHours);
    // Whether the user's locale writes times with a 24-hour clock.
    static bool LocaleUses24HourClock();

    wxWindow* GetPickerWindow() const;

private:
    void OnPickerChanged(wxDateEvent& event);

    Kind m_kind = Kind::Date;
    wxDatePickerCtrl* m_date = nullptr;
    wxTimePickerCtrl* m_time = nullptr;
    CString m_customFormat;
};
