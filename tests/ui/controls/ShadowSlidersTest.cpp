// The shadow sliders' arithmetic: the time slider's range and labels from sunrise to sunset,
// times and days from thumb positions, the year check of the date picker, and where the
// sliders draw their labels.

#include <gtest/gtest.h>

#include "ui/controls/ShadowSliders.h"

namespace {

using namespace ShadowSliders;

// Shorthand for CUtcTime::FromFields in which the seconds default to 0.
CUtcTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return CUtcTime::FromFields(year, month, day, hour, minute, second);
}

TEST(ShadowSlidersTest, TimeSliderRunsFromSunriseToSunsetWithClockLabels)
{
    const CUtcTime sunrise = At(2009, 3, 20, 6, 12, 30);
    const CUtcTime sunset = At(2009, 3, 20, 18, 47);
    const TimeSliderState state = GetTimeSliderState(sunrise, sunset, At(2009, 3, 20, 13, 30));
    // Sunrise seconds are dropped: 06:12:30 gives 6 * 60 + 12 = 372, and sunset 18:47 gives 1127.
    // The position is 13:30 in minutes, 810.
    EXPECT_EQ(state.minimum, 372);
    EXPECT_EQ(state.maximum, 1127);
    EXPECT_EQ(state.position, 13 * 60 + 30);
    // Both labels use the 12-hour clock with AM/PM and show no seconds.
    EXPECT_STREQ(state.startLabel.GetString(), L"06:12 AM");
    EXPECT_STREQ(state.endLabel.GetString(), L"06:47 PM");
}

TEST(ShadowSlidersTest, TimesOutsideDaylightPutTheThumbAtTheNearerEnd)
{
    const CUtcTime sunrise = At(2009, 3, 20, 6, 12);
    const CUtcTime sunset = At(2009, 3, 20, 18, 47);
    // 05:00 is 300 minutes, below 372, so it takes the minimum; 21:00 is 1260, above 1127, so it
    // takes the maximum.
    EXPECT_EQ(GetTimeSliderState(sunrise, sunset, At(2009, 3, 20, 5, 0)).position, 372);
    EXPECT_EQ(GetTimeSliderState(sunrise, sunset, At(2009, 3, 20, 21, 0)).position, 1127);
}

TEST(ShadowSlidersTest, ThumbPositionCountsMinutesFromSunriseKeepingItsDateAndSeconds)
{
    const CUtcTime sunrise = At(2009, 3, 20, 6, 12, 30);
    // Position 600 less minimum 372 gives 228 minutes, which are added to sunrise itself: 06:12:30
    // plus 3 h 48 min is 10:00:30 on the same day, so sunrise's seconds carry over.
    const CUtcTime time = GetTimeAtPosition(sunrise, 600, 372);
    EXPECT_EQ(time, sunrise + 228 * 60);
    EXPECT_EQ(time.GetHour(), 10);
    EXPECT_EQ(time.GetMinute(), 0);
    EXPECT_EQ(time.GetSecond(), 30);
    EXPECT_EQ(time.GetDay(), 20);
}

TEST(ShadowSlidersTest, DayOfTheYearFollowsLeapYearsAndKeepsTheClockTime)
{
    struct Case {
        int year, dayOfYear, month, day;
    };
    // Day 60 is 29 February in 2008 (31 + 29) but 1 March in 2009. Day 366 exists only in the leap
    // year. Days 0 and 400 are held to 1 January and 31 December of that year.
    const Case cases[] = {
        {2008, 60, 2, 29},   {2009, 60, 3, 1}, {2009, 1, 1, 1},     {2009, 365, 12, 31},
        {2008, 366, 12, 31}, {2009, 0, 1, 1},  {2009, 400, 12, 31},
    };
    for (const Case& c : cases) {
        // The base date of 21 June is replaced by the day of the year, but its 13:30:15 clock time
        // must come through unchanged.
        const CUtcTime time = GetTimeOnDay(At(c.year, 6, 21, 13, 30, 15), c.dayOfYear);
        EXPECT_EQ(time.GetYear(), c.year) << c.year << " day " << c.dayOfYear;
        EXPECT_EQ(time.GetMonth(), c.month) << c.year << " day " << c.dayOfYear;
        EXPECT_EQ(time.GetDay(), c.day) << c.year << " day " << c.dayOfYear;
        EXPECT_EQ(time.GetHour(), 13);
        EXPECT_EQ(time.GetMinute(), 30);
        EXPECT_EQ(time.GetSecond(), 15);
    }
}

TEST(ShadowSlidersTest, YearsTheSettingsCannotHoldAreRefused)
{
    // Only years 1970 through 2037 are accepted, so 1969 and 2038 are the first years refused on
    // either side.
    for (int year : {1965, 1969, 2038, 2040})
        EXPECT_FALSE(IsYearAccepted(year)) << year;
    for (int year : {1970, 2008, 2037})
        EXPECT_TRUE(IsYearAccepted(year)) << year;
    // The message text is compared byte for byte.
    EXPECT_STREQ(kYearMessage, "Year must be less than 2038!");
}

TEST(ShadowSlidersTest, CommaSeparatedLabelsSplitIntoTheirTexts)
{
    EXPECT_EQ(SplitLabels(L"J,F,M,A,M,J,J,A,S,O,N,D").size(), 12u);
    // A trailing comma gives a second, empty label instead of being dropped.
    const std::vector<CString> two = SplitLabels(L"Jan,");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_STREQ(two[0].GetString(), L"Jan");
    EXPECT_STREQ(two[1].GetString(), L"");
    EXPECT_EQ(SplitLabels(L"JFMAMJJASOND").size(), 1u);
    // Empty input gives no labels at all, not one empty label.
    EXPECT_TRUE(SplitLabels(L"").empty());
}

TEST(ShadowSlidersTest, MonthLabelsAreSpacedFromThumbCentreToThumbCentre)
{
    const RECT channel{10, 2, 120, 11};
    const RECT thumb{40, 2, 50, 14};
    // The thumb is 10 pixels wide (40 to 50), so label centres run from 5 pixels past the channel
    // start.
    const std::vector<RECT> boxes = GetDateLabelBoxes(channel, thumb, 12, true);
    ASSERT_EQ(boxes.size(), 12u);
    // (110 - 10) / 11 = 9 pixels apart, from 10 + 5.
    EXPECT_EQ(boxes[0].left, 15);
    // Each box is as wide as the 9-pixel spacing: 15 + 9 = 24.
    EXPECT_EQ(boxes[0].right, 24);
    EXPECT_EQ(boxes[11].left, 15 + 11 * 9);
    EXPECT_EQ(boxes[0].top, 11);
    EXPECT_EQ(boxes[0].bottom, 21);
    EXPECT_EQ(GetDateLabelBoxes(channel, thumb, 12, false)[0].top, 16);
}

TEST(ShadowSlidersTest, ASingleMonthLabelTakesTheWholeRunAndNoLabelsDrawNothing)
{
    const RECT channel{10, 2, 120, 11};
    const RECT thumb{40, 2, 50, 14};
    const std::vector<RECT> one = GetDateLabelBoxes(channel, thumb, 1, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].left, 15);
    // One label spans from the first thumb centre, 10 + 5 = 15, to the last, 120 - 5 = 115.
    EXPECT_EQ(one[0].right, 115);
    EXPECT_TRUE(GetDateLabelBoxes(channel, thumb, 0, true).empty());
}

TEST(ShadowSlidersTest, TimeLabelsTakeAThirdOfTheChannelAtItsStartCentreAndEnd)
{
    const RECT channel{0, 2, 90, 11};
    // The 90-pixel channel splits into three 30-pixel boxes. The non-compact layout puts them at
    // 16 to 26, the same top as the date labels.
    const std::vector<RECT> boxes = GetTimeLabelBoxes(channel, false);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].left, 0);
    EXPECT_EQ(boxes[0].right, 30);
    EXPECT_EQ(boxes[1].left, 30);
    EXPECT_EQ(boxes[1].right, 60);
    EXPECT_EQ(boxes[2].left, 60);
    EXPECT_EQ(boxes[2].right, 90);
    EXPECT_EQ(boxes[2].top, 16);
    EXPECT_EQ(boxes[2].bottom, 26);
}

}  // namespace
