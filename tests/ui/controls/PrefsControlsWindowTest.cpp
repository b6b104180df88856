// The date and time picker, the shadow sliders and the list of pixel formats on a real display.

#include <gtest/gtest.h>

#include <stdexcept>

#include <wx/datectrl.h>
#include <wx/dateevt.h>

#include "tests/ui/controls/ControlsTestSupport.h"
#include "tests/viewer/ScriptedPixelFormats.h"
#include "ui/controls/DTPicker.h"
#include "ui/controls/DateSliderCtrl.h"
#include "ui/controls/GraphicsCardListCtrl.h"
#include "ui/controls/TimeSliderCtrl.h"

namespace {

// The writes go year, day, month, day, so the final SetDay(29) meets year 2008 and month 2 already
// in place; 2008 is a leap year, so 29 February is a valid date.
TEST(DTPickerWindowTest, DateFieldsAreWrittenOneByOneAndImpossibleDaysAreRefused)
{
    ControlsFrame frame;
    auto* picker = new CDTPicker;
    ASSERT_TRUE(picker->Create(CDTPicker::Kind::Date, frame.Get(), 1022));
    picker->SetYear(2008);
    picker->SetDay(1);
    picker->SetMonth(2);
    picker->SetDay(29);
    EXPECT_EQ(picker->GetProperty(CDTPicker::kYear), 2008);
    EXPECT_EQ(picker->GetProperty(CDTPicker::kMonth), 2);
    EXPECT_EQ(picker->GetProperty(CDTPicker::kDay), 29);

    // February 2008 has 29 days, so day 30 is refused, and month 13 is past 12. A Date picker also
    // refuses time fields, so SetHour throws whatever the value.
    EXPECT_THROW(picker->SetDay(30), std::invalid_argument);
    EXPECT_THROW(picker->SetMonth(13), std::invalid_argument);
    EXPECT_THROW(picker->SetHour(3), std::invalid_argument);
    // A refused write leaves the stored fields as they were: the day is still 29 and the hour
    // keeps its 0.
    EXPECT_EQ(picker->GetDay(), 29);
    EXPECT_EQ(picker->GetHour(), 0);
}

TEST(DTPickerWindowTest, TimeFieldsAreWrittenOneByOne)
{
    ControlsFrame frame;
    auto* picker = new CDTPicker;
    ASSERT_TRUE(picker->Create(CDTPicker::Kind::Time, frame.Get(), 1021));
    // SetProperty with a field key writes the same field that the matching Get accessor reads
    // back.
    picker->SetProperty(CDTPicker::kHour, 18);
    picker->SetProperty(CDTPicker::kMinute, 47);
    picker->SetProperty(CDTPicker::kSecond, 5);
    EXPECT_EQ(picker->GetHour(), 18);
    EXPECT_EQ(picker->GetMinute(), 47);
    EXPECT_EQ(picker->GetSecond(), 5);
    // Hour 24 is past the 0 to 23 range. A Time picker refuses date fields, so the year stays 0.
    EXPECT_THROW(picker->SetHour(24), std::invalid_argument);
    EXPECT_THROW(picker->SetYear(2009), std::invalid_argument);
    EXPECT_EQ(picker->GetYear(), 0);
}

TEST(DTPickerWindowTest, AUserChangeReachesTheParentAsOneChangeEventButWritesDoNot)
{
    ControlsFrame frame;
    auto* picker = new CDTPicker;
    ASSERT_TRUE(picker->Create(CDTPicker::Kind::Date, frame.Get(), 1022));
    int changes = 0;
    int changedId = 0;
    // The handler is bound on the frame, so it only counts events that the picker passes up to its
    // parent.
    frame->Bind(EVT_DTPICKER_CHANGE, [&](wxCommandEvent& event) {
        ++changes;
        changedId = event.GetId();
    });
    // A write from code raises no change event.
    picker->SetYear(2009);
    EXPECT_EQ(changes, 0);

    // What the control sends when the user picks a day.
    auto* control = dynamic_cast<wxDatePickerCtrl*>(picker->GetPickerWindow());
    ASSERT_NE(control, nullptr);
    // This builds the same wxEVT_DATE_CHANGED that the inner wxDatePickerCtrl raises and
    // dispatches it at once. The picker turns it into exactly one EVT_DTPICKER_CHANGE that carries
    // the picker's own id, 1022, and not the inner control's id.
    wxDateEvent picked(control, wxDateTime(1, wxDateTime::Mar, 2009), wxEVT_DATE_CHANGED);
    control->ProcessWindowEvent(picked);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changedId, 1022);
}

TEST(DTPickerWindowTest, TheTimeFormatFollowsTheClockOfTheLocale)
{
    // The flag chooses the pattern: true gives the two-digit 24-hour form, false the 12-hour form
    // with an AM/PM marker.
    EXPECT_STREQ(CDTPicker::GetTimeFormat(true).GetString(), L"HH:mm");
    EXPECT_STREQ(CDTPicker::GetTimeFormat(false).GetString(), L"hh:mm tt");
}

TEST(GraphicsCardListWindowTest, TheDisplaysFormatsAreListedWithTheOneInUseSelected)
{
    ControlsFrame frame;
    auto* list = new CGraphicsCardListCtrl;
    ASSERT_TRUE(list->Create(frame.Get(), 1206, wxPoint(0, 0), wxSize(360, 200)));
    // Three scripted formats of depth 16, 24 and 32, the last with no stencil bits.
    CScriptedPixelFormats formats({{.depth = 16}, {.depth = 24}, {.depth = 32, .stencil = 0}}, "");
    PixelFormatCandidateList candidates;
    GLConfigRecord request;
    request.accelerated = 2;
    request.swapCopy = 0;
    request.stencilBits = 0;
    // All three scripted formats pass the request, so the call returns a count of 3.
    ASSERT_EQ(GLConfigUtils::GetCompatibleGLDevCaps(formats, request, candidates), 3);
    // After sorting, row r holds format number r + 1, which the loop below relies on.
    GLConfigUtils::SortFormatsByNumber(candidates);

    // ShowFormats returns the row of the format in use: format 2 sits at row 1, and that row
    // becomes the selection.
    EXPECT_EQ(list->ShowFormats(candidates, 2), 1);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetColumnCount(), CGraphicsCardListCtrl::kColumnCount);
    EXPECT_EQ(list->GetSelectedRow(), 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->GetRowFormat(row), row + 1);
    // Row 2 shows "High" in column 2 and "No" in column 3.
    EXPECT_EQ(list->GetItemText(2, 2), "High");
    EXPECT_EQ(list->GetItemText(2, 3), "No");
    EXPECT_EQ(list->GetItemText(0, 1), "True Color (32 bit)");
    // A row past the last one reports format 0.
    EXPECT_EQ(list->GetRowFormat(3), 0);

    list->SelectRow(0);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    // A format that is not offered selects nothing.
    EXPECT_EQ(list->ShowFormats(candidates, 9), -1);
    EXPECT_EQ(list->GetSelectedRow(), -1);
}

}  // namespace

namespace {

// Dark pixels (text) in the rows below the channel of a painted slider.
int DarkPixelsBelow(const wxImage& image, int top)
{
    // A pixel counts as dark when its R + G + B sum is below 200: black text (0) counts and white
    // (765) does not. Rows above top are skipped, so the channel and thumb do not add to the
    // count.
    int count = 0;
    for (int y = top; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 200;
    return count;
}

TEST(ShadowSliderWindowTest, MonthLettersAndTimeLabelsAreDrawnUnderTheChannel)
{
    ControlsFrame frame;
    frame->SetBackgroundColour(*wxWHITE);
    const wxSize size(200, 30);
    auto* date = new CDateSliderCtrl;
    ASSERT_TRUE(date->Create(frame.Get(), 1097, wxPoint(0, 0), size));
    // The compact layout puts the channel at the top, which leaves the rows below it free for the
    // label text that is counted.
    date->SetCompactLayout(true);
    CDateSliderCtrl::SetupDateSlider(*date, 365, 60);
    // Each paint clears to white before DrawItem, so the counts from different label settings
    // start from the same blank image.
    auto paint = [size](CGradientSliderCtrl* slider) {
        return PaintToImage(size, [slider](wxDC& dc) {
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            slider->DrawItem(dc);
        });
    };
    RECT channel;
    date->GetChannelRect(channel);
    date->SetLabels(L"", L"");
    // The count with no labels is the baseline, so the checks below measure only what the labels
    // add.
    const int none = DarkPixelsBelow(paint(date), channel.bottom + 1);
    date->SetLabels(L"Arial", L"J,F,M,A,M,J,J,A,S,O,N,D");
    // Twelve comma-separated letters must add more than 20 dark pixels over the baseline.
    EXPECT_GT(DarkPixelsBelow(paint(date), channel.bottom + 1), none + 20);
    // A list without commas is one label, drawn once, with no spacing to divide.
    date->SetLabels(L"Arial", L"JFMAMJJASOND");
    EXPECT_GT(DarkPixelsBelow(paint(date), channel.bottom + 1), none + 20);

    auto* time = new CTimeSliderCtrl;
    ASSERT_TRUE(time->Create(frame.Get(), 1098, wxPoint(0, 40), size));
    time->SetCompactLayout(true);
    time->GetChannelRect(channel);
    // This baseline is taken before daylight is set, so no time labels have been drawn yet.
    const int blank = DarkPixelsBelow(paint(time), channel.bottom + 1);
    time->ShowDaylight(CUtcTime::FromFields(2009, 3, 20, 6, 12, 0),
                       CUtcTime::FromFields(2009, 3, 20, 18, 47, 0),
                       CUtcTime::FromFields(2009, 3, 20, 5, 0, 0));
    CTimeSliderCtrl::SetupTimeSlider(*time, L"Noon");
    // The range is in minutes since midnight: sunrise 6 * 60 + 12 = 372 and sunset 18 * 60 + 47 =
    // 1127. The 05:00 time (300) is before sunrise, so the position is held at 372.
    EXPECT_EQ(time->GetRangeMin(), 372);
    EXPECT_EQ(time->GetRangeMax(), 1127);
    EXPECT_EQ(time->GetPos(), 372);
    EXPECT_STREQ(time->GetStartLabel().GetString(), L"06:12 AM");
    EXPECT_STREQ(time->GetEndLabel().GetString(), L"06:47 PM");
    // The time labels must add more than 30 dark pixels over the blank baseline.
    EXPECT_GT(DarkPixelsBelow(paint(time), channel.bottom + 1), blank + 30);
}

}  // namespace
