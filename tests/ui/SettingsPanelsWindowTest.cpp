// The display settings panel, the shadow settings panel and the shadow bar on a real display,
// over a model of their own made current: what their controls change in the model's settings,
// what they refuse, and how they follow changes made elsewhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "database/CurrentModel.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/WindowTest.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/ShadowPS.h"
#include "ui/ShadowToolBar.h"
#include "ui/controls/ButtonImageST.h"
#include "ui/controls/DTPicker.h"
#include "ui/controls/DateSliderCtrl.h"
#include "ui/controls/TimeSliderCtrl.h"

namespace {

// Fixture that makes a model it owns the current one for each test. It turns every message box
// into a recorded text that answers OK, and gives the panels a shown main frame as their parent.
// The model is declared before the scope that holds its address.
class SettingsPanels : public ::testing::Test {
protected:
    SettingsPanels() : m_current(&m_model)
    {
        m_app.SetRegistryKey(L"Quenta");
        // Recording messages, rather than showing them, keeps refused input from blocking the test
        // and lets tests count the messages.
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            m_messages.emplace_back(text.GetString());
            return IDOK;
        });
        m_main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(700, 600), wxSize(500, 200));
        m_main->Show();
    }
    // Window deletion in wx is deferred, so the destructor pumps until every top-level window is
    // gone. Only then is the previous message hook put back, so any message raised during teardown
    // still reaches this fixture's hook.
    ~SettingsPanels() override
    {
        for (CZpDialog* panel : m_panels)
            panel->Destroy();
        m_main->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
        SetMessageBoxHook(m_previousHook);
    }

    // Works for any panel type whose Create takes a parent. The panel is recorded so the
    // destructor destroys it.
    template <typename Panel>
    Panel* MakePanel()
    {
        auto* panel = new Panel;
        EXPECT_TRUE(panel->Create(m_main));
        m_panels.push_back(panel);
        return panel;
    }

    // The options and shadow info the panels edit, read straight from the current model.
    CRenderingOptions& Options() { return *m_model.GetOptions(); }
    CShadowInfo& Shadows() { return *m_model.GetShadowInfo(); }

    // As the user types into a box: the text changes with its event.
    static void Type(wxTextCtrl* box, const wxString& text) { box->SetValue(text); }

    // Application object holding the registry key for the profile settings that the display panel
    // stores.
    CWinApp m_app;
    CZephyronModel m_model;
    CCurrentModelScope m_current;
    wxFrame* m_main = nullptr;
    std::vector<CZpDialog*> m_panels;
    std::vector<std::wstring> m_messages;
    MessageBoxHook m_previousHook;
};

using Display = CDisplaySettingsDlg;

TEST_F(SettingsPanels, XRayAndBackEdgesTurnEachOtherOff)
{
    Options().SetRenderingMode(FaceStyle::kShaded);
    Options().SetEdgeDisplay(1);
    Options().SetBackEdges(true);
    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    EXPECT_TRUE(panel->GetButton(Display::kBackEdgesId)->IsHeldDown());

    // Turning X-ray on clears back edges, both in the options and in the held-down state of the
    // buttons.
    panel->OnXRay();
    EXPECT_TRUE(Options().GetXRay());
    EXPECT_FALSE(Options().GetBackEdges());
    EXPECT_TRUE(panel->GetButton(Display::kXRayId)->IsHeldDown());
    EXPECT_FALSE(panel->GetButton(Display::kBackEdgesId)->IsHeldDown());

    // And the reverse: back edges clear X-ray.
    panel->OnBackEdges();
    EXPECT_TRUE(Options().GetBackEdges());
    EXPECT_FALSE(Options().GetXRay());
}

TEST_F(SettingsPanels, AWidthOutsideItsRangeIsRefusedAndKeptWhileAWidthInsideIsApplied)
{
    Options().SetProfiles(true);
    Options().SetProfileWidth(3);
    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    wxTextCtrl* box = panel->GetNumberBox(Display::kProfileWidthBox);

    Type(box, "25");
    // Typed text is only pending: IsTyping is true until the box loses focus.
    EXPECT_TRUE(panel->IsTyping(Display::kProfileWidthBox));
    panel->OnNumberBoxKillFocus(Display::kProfileWidthBox);
    // 25 is outside 1 to 20. Exactly one message appears, the width stays 3, and the typed text
    // stays in the box so it can be corrected.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"Please enter an integer between 1 and 20.");
    EXPECT_EQ(Options().GetProfileWidth(), 3);
    EXPECT_EQ(box->GetValue(), "25");

    Type(box, "5");
    panel->OnNumberBoxKillFocus(Display::kProfileWidthBox);
    EXPECT_EQ(Options().GetProfileWidth(), 5);
    EXPECT_FALSE(panel->IsTyping(Display::kProfileWidthBox));
    // An accepted value clears the pending state and raises no further message.
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(SettingsPanels, EscapePutsBackEveryBoxAndNothingTypedIsAppliedLater)
{
    Options().SetProfiles(true);
    Options().SetDepthCue(true);
    Options().SetExtension(true);
    Options().SetEndpoints(true);
    Options().SetProfileWidth(2);
    Options().SetDepthCueWidth(4);
    Options().SetExtensionLength(6);
    Options().SetEndpointLength(8);
    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    // For each box, the value typed and the value the options already hold. Because the fixture's
    // hook answers OK to any message, none of the typed values is refused along the way.
    const struct {
        Display::NumberBox box;
        const char* typed;
        const char* applied;
    } boxes[] = {
        {Display::kProfileWidthBox, "7", "2"},
        {Display::kDepthCueWidthBox, "9", "4"},
        {Display::kExtensionLengthBox, "11", "6"},
        {Display::kEndpointLengthBox, "13", "8"},
    };
    for (const auto& b : boxes)
        Type(panel->GetNumberBox(b.box), b.typed);

    // Cancel drops every pending box at once. The loss of focus that follows must then find
    // nothing to apply.
    panel->OnCancel();
    for (const auto& b : boxes) {
        EXPECT_FALSE(panel->IsTyping(b.box));
        EXPECT_EQ(panel->GetNumberBox(b.box)->GetValue(), b.applied);
        panel->OnNumberBoxKillFocus(b.box);
    }
    EXPECT_EQ(Options().GetProfileWidth(), 2);
    EXPECT_EQ(Options().GetDepthCueWidth(), 4);
    EXPECT_EQ(Options().GetExtensionLength(), 6);
    EXPECT_EQ(Options().GetEndpointLength(), 8);
}

TEST_F(SettingsPanels, EscapeOutsideTheBoxesHidesThePanelAndDropsWhatWasTyped)
{
    Options().SetProfiles(true);
    Options().SetProfileWidth(2);
    auto* panel = MakePanel<Display>();
    panel->ShowPanel(true);
    ASSERT_TRUE(PumpEventsUntil([panel] { return panel->IsShownOnScreen(); }));
    Type(panel->GetNumberBox(Display::kProfileWidthBox), "7");
    // The focus is on a button, so Escape arrives while the keyboard is outside the boxes.
    panel->GetButton(Display::kShadedId)->SetFocus();

    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(panel);
    // Escape is sent as a char-hook event to the panel itself: it hides the panel and puts the box
    // back to the applied value.
    panel->ProcessWindowEvent(escape);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(panel->IsTyping(Display::kProfileWidthBox));
    EXPECT_EQ(panel->GetNumberBox(Display::kProfileWidthBox)->GetValue(), "2");
    EXPECT_EQ(Options().GetProfileWidth(), 2);
}

TEST_F(SettingsPanels, EnterAppliesEveryPendingBox)
{
    Options().SetDepthCue(true);
    Options().SetEndpoints(true);
    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    Type(panel->GetNumberBox(Display::kDepthCueWidthBox), "12");
    Type(panel->GetNumberBox(Display::kEndpointLengthBox), "42");
    // OK applies every pending box, not only the one that has the focus.
    panel->OnOK();
    EXPECT_EQ(Options().GetDepthCueWidth(), 12);
    EXPECT_EQ(Options().GetEndpointLength(), 42);
}

TEST_F(SettingsPanels, WireframeShowsXRayReleasedAndDisabledThoughTheOptionStaysOn)
{
    Options().SetXRay(true);
    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    panel->OnFaceStyle(Display::kWireframeId);
    EXPECT_EQ(Options().GetRenderingMode(), FaceStyle::kWireframe);
    // Wireframe keeps the X-ray option on, but its button is shown disabled and released.
    EXPECT_TRUE(Options().GetXRay());
    EXPECT_FALSE(panel->GetButton(Display::kXRayId)->IsEnabled());
    EXPECT_FALSE(panel->GetButton(Display::kXRayId)->IsHeldDown());
    EXPECT_TRUE(panel->GetButton(Display::kWireframeId)->IsHeldDown());

    panel->OnFaceStyle(Display::kTexturedId);
    // The textured button is no rendering mode of its own: it gives shaded mode with textures
    // shown.
    EXPECT_EQ(Options().GetRenderingMode(), FaceStyle::kShaded);
    EXPECT_TRUE(Options().GetTexturesShown());
    EXPECT_TRUE(panel->GetButton(Display::kTexturedId)->IsHeldDown());
    EXPECT_FALSE(panel->GetButton(Display::kShadedId)->IsHeldDown());
}

TEST_F(SettingsPanels, EdgeColourItemsMapToTheirModes)
{
    // List items and edge colour modes do not line up in order: item 0 is mode 1 and item 1 is
    // mode 0. An unknown mode such as 7 shows item 0.
    EXPECT_EQ(Display::EdgeColorModeOfItem(0), 1);
    EXPECT_EQ(Display::EdgeColorModeOfItem(1), 0);
    EXPECT_EQ(Display::EdgeColorModeOfItem(2), 2);
    EXPECT_EQ(Display::ItemOfEdgeColorMode(7), 0);

    auto* panel = MakePanel<Display>();
    panel->SyncFromOptions();
    panel->OnEdgeColorChosen(1);
    EXPECT_EQ(Options().GetEdgeColorMode(), 0);
    Options().SetEdgeColorMode(1);
    panel->SyncFromOptions();
    EXPECT_EQ(panel->GetEdgeColorList()->GetSelection(), 0);
}

TEST_F(SettingsPanels, AShownPanelFollowsAWidthSetElsewhereClampedIntoItsRange)
{
    Options().SetProfiles(true);
    auto* panel = MakePanel<Display>();
    panel->ShowPanel(true);
    // Options changes made elsewhere reach the panel only once it listens after being shown, so
    // the test waits for that.
    ASSERT_TRUE(PumpEventsUntil([panel] { return panel->IsListening(); }));
    Options().SetProfileWidth(0);
    // Values set elsewhere are clamped into each box's range: 0 shows as 1, and 150 shows as 99
    // for the endpoint length.
    EXPECT_EQ(panel->GetNumberBox(Display::kProfileWidthBox)->GetValue(), "1");
    Options().SetEndpointLength(150);
    EXPECT_EQ(panel->GetNumberBox(Display::kEndpointLengthBox)->GetValue(), "99");
}

TEST_F(SettingsPanels, TheDetailsButtonReducesThePanelToItsUpperPartAndRemembersIt)
{
    auto* panel = MakePanel<Display>();
    ASSERT_TRUE(panel->IsExpanded());
    const int full = panel->GetSize().y;
    panel->OnToggleDetails();
    EXPECT_FALSE(panel->IsExpanded());
    EXPECT_EQ(panel->GetSize().y, panel->GetReducedHeight());
    EXPECT_LT(panel->GetReducedHeight(), full);
    // The collapsed state is saved as Expand = 0. The default of -1 would show up if nothing had
    // been written.
    EXPECT_EQ(m_app.GetProfileInt(L"DovaviDisplaySettings", L"Expand", -1), 0);
    panel->OnToggleDetails();
    EXPECT_EQ(panel->GetSize().y, full);
}

TEST_F(SettingsPanels, TheTimeSliderRunsOverTheShadowDaysDaylight)
{
    Shadows().SetShadowTime(CUtcTime::FromFields(2009, 3, 20, 13, 30, 0));
    auto* panel = MakePanel<CShadowPS>();
    CTimeSliderCtrl* slider = panel->GetTimeSlider();
    // The slider's range runs from the minute of the day at sunrise to the minute at sunset, and
    // it sits at 13:30 = 810.
    EXPECT_EQ(slider->GetRangeMin(), Shadows().GetSunrise().GetMinuteOfDay());
    EXPECT_EQ(slider->GetRangeMax(), Shadows().GetSunset().GetMinuteOfDay());
    EXPECT_EQ(slider->GetPos(), 13 * 60 + 30);
    EXPECT_STREQ(slider->GetMiddleLabel().GetString(), L"Noon");
    EXPECT_STREQ(slider->GetStartLabel().GetString(), Shadows().GetSunrise().Format(L"%I:%M %p").GetString());

    const CUtcTime sunrise = Shadows().GetSunrise();
    const int position = slider->GetRangeMin() + 228;
    panel->OnTimeSliderMoved(position);
    // The position counts minutes, so 228 steps past the start give sunrise plus 228 x 60 seconds.
    EXPECT_EQ(Shadows().GetShadowTime(), sunrise + 228 * 60);
    EXPECT_EQ(panel->GetTimePicker()->GetHour(), (sunrise + 228 * 60).GetHour());
}

TEST_F(SettingsPanels, TheDateSliderFollowsLeapYears)
{
    for (int year : {2008, 2009}) {
        Shadows().SetShadowTime(CUtcTime::FromFields(year, 6, 21, 13, 30, 0));
        // A new panel is created for each year, so each one sets up its sliders from that year's
        // time.
        auto* panel = MakePanel<CShadowPS>();
        EXPECT_EQ(panel->GetDateSlider()->GetRangeMax(), year == 2008 ? 366 : 365);
        panel->OnDateSliderMoved(60);
        const CUtcTime time = Shadows().GetShadowTime();
        EXPECT_EQ(time.GetMonth(), year == 2008 ? 2 : 3) << year;
        // Day 60 is 31 days of January plus 29 of February in 2008, so 29 February. In 2009 it
        // falls on 1 March. The hour of the day stays unchanged.
        EXPECT_EQ(time.GetDay(), year == 2008 ? 29 : 1) << year;
        EXPECT_EQ(time.GetHour(), 13);
        EXPECT_EQ(panel->GetDatePicker()->GetMonth(), time.GetMonth());
        EXPECT_EQ(panel->GetDatePicker()->GetDay(), time.GetDay());
    }
}

TEST_F(SettingsPanels, YearsTheSettingsCannotHoldAreRefusedWithAMessage)
{
    const CUtcTime before = CUtcTime::FromFields(2009, 6, 21, 13, 30, 0);
    Shadows().SetShadowTime(before);
    auto* panel = MakePanel<CShadowPS>();
    // Both years are refused, each with its own message, and the shadow time stays unchanged. Only
    // the first message's text is checked.
    for (int year : {2040, 1965}) {
        panel->GetDatePicker()->SetYear(year);
        panel->OnDatePickerChanged();
        EXPECT_EQ(Shadows().GetShadowTime(), before) << year;
    }
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], L"Year must be less than 2038!");

    panel->GetDatePicker()->SetYear(2010);
    panel->OnDatePickerChanged();
    EXPECT_EQ(Shadows().GetShadowTime().GetYear(), 2010);
    // An accepted date also moves the date slider to its day of the year.
    EXPECT_EQ(panel->GetDateSlider()->GetPos(), Shadows().GetShadowTime().GetDayOfYear());
}

TEST_F(SettingsPanels, ShadowsFallOnFacesOrOnTheGroundOrBoth)
{
    auto* panel = MakePanel<CShadowPS>();
    // Unchecking faces while the ground is unchecked checks the ground again.
    panel->GetOnGroundBox()->SetValue(false);
    panel->GetOnFacesBox()->SetValue(false);
    panel->OnFacesClicked();
    EXPECT_TRUE(panel->GetOnGroundBox()->GetValue());
    EXPECT_FALSE(Shadows().GetOnFaces());
    EXPECT_TRUE(Shadows().GetOnGround());

    // And the other way round.
    panel->GetOnFacesBox()->SetValue(false);
    panel->GetOnGroundBox()->SetValue(false);
    panel->OnGroundClicked();
    EXPECT_TRUE(panel->GetOnFacesBox()->GetValue());
    EXPECT_TRUE(Shadows().GetOnFaces());
    EXPECT_FALSE(Shadows().GetOnGround());
}

TEST_F(SettingsPanels, WithoutAViewThatDrawsStencilShadowsFacesAreOffInThePanelOnly)
{
    Shadows().SetOnFaces(true);
    Shadows().SetShadowsShown(true);
    auto* panel = MakePanel<CShadowPS>();
    // The fixture creates no view, so the faces box is shown unchecked and disabled, while the
    // option itself stays on.
    EXPECT_FALSE(panel->GetOnFacesBox()->IsEnabled());
    EXPECT_FALSE(panel->GetOnFacesBox()->GetValue());
    EXPECT_TRUE(panel->GetOnGroundBox()->GetValue());
    EXPECT_TRUE(Shadows().GetOnFaces());
}

TEST_F(SettingsPanels, IntensitiesOutsideZeroToAHundredAreRefused)
{
    Shadows().SetLightIntensity(99);
    auto* panel = MakePanel<CShadowPS>();
    // A spin step adds 1: 99 becomes 100, and a further step stays at 100.
    panel->OnIntensitySpin(CShadowPS::kLightSpinId, 1);
    EXPECT_EQ(Shadows().GetLightIntensity(), 100);
    panel->OnIntensitySpin(CShadowPS::kLightSpinId, 1);
    EXPECT_EQ(Shadows().GetLightIntensity(), 100);
    EXPECT_EQ(panel->GetLightBox()->GetValue(), "100");

    // Unlike the display panel's boxes, this box applies its value as the text changes. 150 is
    // refused with a message, and the dark intensity keeps its starting value of 20.
    Type(panel->GetDarkBox(), "150");
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(Shadows().GetDarkIntensity(), 20);
    Type(panel->GetDarkBox(), "35");
    EXPECT_EQ(Shadows().GetDarkIntensity(), 35);
}

TEST_F(SettingsPanels, ThePanelFollowsShadowChangesMadeElsewhere)
{
    auto* panel = MakePanel<CShadowPS>();
    panel->ShowPanel(true);
    // As with the display panel, changes from elsewhere arrive only once the panel listens.
    ASSERT_TRUE(PumpEventsUntil([panel] { return panel->IsListening(); }));
    Shadows().SetShadowsShown(true);
    EXPECT_TRUE(panel->GetShowButton()->IsHeldDown());
    Shadows().SetTimeZoneByIndex(3);
    EXPECT_EQ(panel->GetTimeZoneList()->GetSelection(), 3);
    // The button toggles the shown state, which was just turned on elsewhere, so it goes off.
    panel->OnShowShadows();
    EXPECT_FALSE(Shadows().AreShadowsShown());
}

TEST_F(SettingsPanels, TheShadowBarFollowsTheSettingsAndRestoresItsLayoutExactly)
{
    Shadows().SetShadowTime(CUtcTime::FromFields(2008, 6, 21, 13, 30, 0));
    // Created directly rather than through MakePanel, so it goes with the main frame as its child.
    auto* bar = new CShadowToolBar;
    ASSERT_TRUE(bar->Create(m_main));
    EXPECT_EQ(bar->GetDateSlider()->GetRangeMax(), 366);
    EXPECT_EQ(bar->GetDateSlider()->GetPos(), Shadows().GetShadowTime().GetDayOfYear());
    EXPECT_EQ(bar->GetTimeSlider()->GetPos(), 13 * 60 + 30);

    // A new year elsewhere sets the date slider up again.
    Shadows().SetShadowTime(CUtcTime::FromFields(2009, 6, 21, 13, 30, 0));
    // The date slider follows a new year set elsewhere without any call on the bar.
    EXPECT_EQ(bar->GetDateSlider()->GetRangeMax(), 365);

    bar->OnDateSliderMoved(60);
    EXPECT_EQ(Shadows().GetShadowTime().GetMonth(), 3);
    bar->OnTimeSliderMoved(bar->GetTimeSlider()->GetRangeMin() + 10);
    // The slider's position counts minutes, so 10 steps past sunrise give 600 seconds.
    EXPECT_EQ(Shadows().GetShadowTime(), Shadows().GetSunrise() + 600);

    bar->OnShowShadows();
    EXPECT_TRUE(Shadows().AreShadowsShown());
    // The held-down state of the button catches up only when UpdateButtonStates is called.
    bar->UpdateButtonStates();
    EXPECT_TRUE(bar->GetShadowsButton()->IsHeldDown());

    const wxRect slider = bar->GetTimeSlider()->GetRect();
    const wxRect button = bar->GetShadowsButton()->GetRect();
    const wxSize size = bar->GetSize();
    // Toggling the button size moves the time slider by 16 across and 4 down, moves the shadows
    // button 8 across, and widens the bar by 16. A second toggle must restore every rectangle
    // exactly.
    bar->ToggleButtonSize();
    EXPECT_EQ(bar->GetTimeSlider()->GetRect(),
              wxRect(slider.GetPosition() + wxPoint(16, 4), slider.GetSize()));
    EXPECT_EQ(bar->GetShadowsButton()->GetPosition(), button.GetPosition() + wxPoint(8, 0));
    EXPECT_EQ(bar->GetSize().x, size.x + 16);
    bar->ToggleButtonSize();
    EXPECT_EQ(bar->GetTimeSlider()->GetRect(), slider);
    EXPECT_EQ(bar->GetShadowsButton()->GetRect(), button);
    EXPECT_EQ(bar->GetSize(), size);
}

}  // namespace
