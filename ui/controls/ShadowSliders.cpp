/*
 * Turns a day's sunrise, sunset and a time into the time slider's range, labels and thumb
 * position, maps thumb positions and days of the year back to times, and lays out the label boxes
 * under a slider channel. The functions keep no state, so they can be called in any order.
 */
#include "ui/controls/ShadowSliders.h"

#include <algorithm>

#include "support/StringTable.h"

namespace ShadowSliders {

bool IsYearAccepted(int year)
{
    // Both ends count: 1970 and 2037 pass, 2038 does not.
    return year >= kFirstYear && year <= kLastYear;
}

TimeSliderState GetTimeSliderState(CUtcTime sunrise, CUtcTime sunset, CUtcTime time)
{
    TimeSliderState state;
    state.minimum = sunrise.GetMinuteOfDay();
    state.maximum = sunset.GetMinuteOfDay();
    const CString format = orbisk::utils::TranslateString("%I:%M %p");
    state.startLabel = sunrise.Format(format.GetString());
    state.endLabel = sunset.Format(format.GetString());
    // A polar day can end before it starts on the clock; the thumb then sits at the start.
    state.position = std::max(state.minimum, std::min(time.GetMinuteOfDay(), state.maximum));
    return state;
}

CUtcTime GetTimeAtPosition(CUtcTime sunrise, int position, int minimum)
{
    // The minute offset is turned into seconds: with a sunrise at 06:30 (minute 390), position 450
    // adds 60 * 60 = 3600, giving 07:30 on the sunrise's date.
    return sunrise + static_cast<int64_t>(position - minimum) * 60;
}

CUtcTime GetTimeOnDay(CUtcTime time, int dayOfYear)
{
    int month = 1;
    int day = 1;
    time.DayOfYearToMonthDay(dayOfYear, month, day);
    return CUtcTime::FromFields(time.GetYear(), month, std::min(day, 31), time.GetHour(), time.GetMinute(),
                                time.GetSecond());
}

std::vector<CString> SplitLabels(const CString& labels)
{
    std::vector<CString> result;
    const std::wstring_view text(labels.GetString());
    // A non-empty list keeps its empty pieces: "a,,b" gives "a", "" and "b", and a trailing comma
    // adds a final empty label.
    if (text.empty())
        return result;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        result.emplace_back(
            text.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start));
        if (comma == std::wstring_view::npos)
            break;
        start = comma + 1;
    }
    return result;
}

namespace {

RECT LabelBox(const RECT& channel, int left, int right, bool compact)
{
    // A channel whose bottom is at 40 gives a box from 40 to 50 when compact, from 45 to 55
    // otherwise.
    const int top = channel.bottom + (compact ? 0 : kLooseLabelGap);
    return RECT{left, top, right, top + kLabelHeight};
}

}  // namespace

std::vector<RECT> GetTimeLabelBoxes(const RECT& channel, bool compact)
{
    const int width = channel.right - channel.left;
    // Integer division: a 100-pixel channel gives boxes 33 wide, the middle one from left + 34 to
    // left + 67, so the spare pixels fall between the boxes.
    const int third = width / 3;
    const int centre = channel.left + width / 2;
    return {
        LabelBox(channel, channel.left, channel.left + third, compact),
        LabelBox(channel, centre - third / 2, centre - third / 2 + third, compact),
        LabelBox(channel, channel.right - third, channel.right, compact),
    };
}

std::vector<RECT> GetDateLabelBoxes(const RECT& channel, const RECT& thumb, int labelCount, bool compact)
{
    std::vector<RECT> boxes;
    if (labelCount <= 0)
        return boxes;
    const int thumbWidth = thumb.right - thumb.left;
    const int run = channel.right - channel.left - thumbWidth;
    const int start = channel.left + thumbWidth / 2;
    // One label has no spacing to divide: it takes the whole run.
    const int labelWidth = labelCount == 1 ? run : run / (labelCount - 1);
    for (int i = 0; i < labelCount; ++i) {
        const int left = start + i * labelWidth;
        boxes.push_back(LabelBox(channel, left, left + labelWidth, compact));
    }
    return boxes;
}

}  // namespace ShadowSliders
