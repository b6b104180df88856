#pragma once
// The arithmetic behind the shadow date and time sliders, shared by the shadow settings panel
// and the shadow toolbar: the time slider runs over the minutes of the day from the shadow
// day's sunrise to its sunset, the date slider over the days of the shadow time's year; and
// the boxes in which the two sliders draw their labels under the channel.
//
// Times are CUtcTime counts read as plain calendar fields (the shadow settings' local clock).

#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"
#include "settings/UtcTime.h"

namespace ShadowSliders {

// The pickers and sliders take years the 32-bit clock of the settings can hold.
inline constexpr int kFirstYear = 1970;
inline constexpr int kLastYear = 2037;
// Shown (translated) when a year outside them is typed.
inline constexpr char kYearMessage[] = "Year must be less than 2038!";
bool IsYearAccepted(int year);

struct TimeSliderState {
    int minimum = 0;   // minute of the day of the sunrise
    int maximum = 0;   // minute of the day of the sunset
    int position = 0;  // the time's minute of the day, inside the range
    CString startLabel;
    CString endLabel;
};

// The range, labels (the translation of "%I:%M %p") and thumb position for a time of a day
// with that sunrise and sunset.
TimeSliderState GetTimeSliderState(CUtcTime sunrise, CUtcTime sunset, CUtcTime time);
// The time the thumb at a position stands for: the sunrise plus the minutes past the range's
// start, keeping the sunrise's date and seconds.
CUtcTime GetTimeAtPosition(CUtcTime sunrise, int position, int minimum);
// The time moved to a day of its year (1 for January 1), keeping its clock time; a day outside
// the year gives the year's first or last day.
CUtcTime GetTimeOnDay(CUtcTime time, int dayOfYear);

// The labels of a comma-separated list; an empty list has none.
std::vector<CString> SplitLabels(const CString& labels);

// Label boxes are 10 pixels tall. They start at the channel's bottom, or 5 pixels lower when
// the slider's compact layout is off.
inline constexpr int kLabelHeight = 10;
inline constexpr int kLooseLabelGap = 5;

// The time slider's three boxes, each a third of the channel wide: the start label's at the
// channel's left end, the middle label's centred on the channel, the end label's at its right
// end. The start box is drawn left-aligned, the middle one centred, the end one right-aligned.
std::vector<RECT> GetTimeLabelBoxes(const RECT& channel, bool compact);
// The date slider's boxes, each drawn left-aligned: evenly spaced from half a thumb past the
// channel's left end, so that the first sits under the thumb at the range's start and the last
// under the thumb at its end. A single label takes the whole run; no labels give no boxes.
std::vector<RECT> GetDateLabelBoxes(const RECT& channel, const RECT& thumb, int labelCount, bool compact);

}  // namespace ShadowSliders
