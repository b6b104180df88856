/*
 * The bar keeps its two buttons and two sliders in step with the current model's shadow settings.
 * A scroll goes through OnScroll to OnDateSliderMoved or OnTimeSliderMoved, which rebuild m_time,
 * write it to the settings and, for a date, redraw the daylight on the time slider. Notices about
 * shadow time, shown state, location, a replaced model, the X-ray and transparency options and a
 * stopped animation force a full resync. m_bApplying, held by a CFlagScope around the bar's own
 * writes, makes OnNotification drop the notices those writes cause. The buttons' held-down states
 * come from update-UI events, not from notices.
 */
#include "ui/ShadowToolBar.h"

#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "ui/CurrentSettings.h"
#include "support/FlagScope.h"
#include "ui/PanelHost.h"
#include "ui/controls/ButtonImageST.h"
#include "ui/controls/DateSliderCtrl.h"
#include "ui/controls/ShadowSliders.h"
#include "ui/controls/TimeSliderCtrl.h"
#include "view/IAnimation.h"

namespace {

using orbisk::utils::CNotificationCenter;
using orbisk::utils::TranslateString;

// The normal layout, in pixels: two 16 x 13 dialog-unit buttons, then the two 100 x 13
// sliders, on a 240 x 16 bar.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 21;
constexpr int kSliderWidth = 150;
constexpr int kBarMargin = 2;
constexpr int kGap = 4;
// Worked: width 2 + 2 * (24 + 4) + 2 * (150 + 4) = 366 and height 21 + 2 * 2 + 1 = 26.
constexpr int kBarWidth = kBarMargin + 2 * (kButtonWidth + kGap) + 2 * (kSliderWidth + kGap);
constexpr int kBarHeight = kButtonHeight + 2 * kBarMargin + 1;

// The notice names added and removed together; OnNotification filters each one further by its code
// or property.
const char* const kShadowBarNotifications[] = {kRenderingOptionsChangeNotification, kAnimationNotification,
                                               kShadowNotification};

}  // namespace

CShadowToolBar::CShadowToolBar() = default;

CShadowToolBar::~CShadowToolBar()
{
    // When the destroy event has already stopped listening, m_bListening makes this call do
    // nothing.
    StopListening();
}

bool CShadowToolBar::Create(wxWindow* parent)
{
    // On failure nothing has been made and nothing listens yet.
    if (!wxPanel::Create(parent, kBarId, wxDefaultPosition, wxSize(kBarWidth, kBarHeight),
                         wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    // An empty translation leaves the panel's default name.
    const wxString title = TranslateString("Shadows").GetString();
    if (!title.empty())
        SetName(title);
    m_showPanelButton = new CButtonImageST;
    // Controls go left to right at x = 2, 30, 58 and 212, all at y = 2.
    m_showPanelButton->Create(this, kShowPanelButtonId, wxEmptyString, wxPoint(kBarMargin, kBarMargin),
                              wxSize(kButtonWidth, kButtonHeight));
    m_shadowsButton = new CButtonImageST;
    m_shadowsButton->Create(this, kShadowsButtonId, wxEmptyString,
                            wxPoint(kBarMargin + kButtonWidth + kGap, kBarMargin),
                            wxSize(kButtonWidth, kButtonHeight));
    m_dateSlider = new CDateSliderCtrl;
    m_dateSlider->Create(this, kDateSliderId, wxPoint(kBarMargin + 2 * (kButtonWidth + kGap), kBarMargin),
                         wxSize(kSliderWidth, kButtonHeight));
    m_timeSlider = new CTimeSliderCtrl;
    m_timeSlider->Create(this, kTimeSliderId,
                         wxPoint(kBarMargin + 2 * (kButtonWidth + kGap) + kSliderWidth + kGap, kBarMargin),
                         wxSize(kSliderWidth, kButtonHeight));
    Bind(wxEVT_BUTTON, &CShadowToolBar::OnButton, this);
    // The update-UI handler is bound only to the id range 1212 to 1213, the two buttons.
    Bind(wxEVT_UPDATE_UI, &CShadowToolBar::OnUpdateButton, this, kShowPanelButtonId, kShadowsButtonId);
    // Both thumb tracking and the final change go to OnScroll, so the settings follow the slider
    // while it is dragged.
    Bind(wxEVT_SCROLL_THUMBTRACK, &CShadowToolBar::OnScroll, this);
    Bind(wxEVT_SCROLL_CHANGED, &CShadowToolBar::OnScroll, this);
    Bind(wxEVT_DESTROY, &CShadowToolBar::OnWindowDestroy, this);
    // Listening starts before OnInitDialog, whose forced sync gives the sliders their first
    // values.
    StartListening();
    return OnInitDialog();
}

bool CShadowToolBar::OnInitDialog()
{
    // Without shadow settings this returns at once and the sliders keep their creation state.
    SyncFromShadowInfo(true);
    wxWindow* controls[] = {m_showPanelButton, m_shadowsButton, m_dateSlider, m_timeSlider};
    // The rectangles are recorded before the compact layout and labels are set; ToggleButtonSize
    // restores these four in the same index order.
    for (int i = 0; i < 4; ++i)
        m_initialRects[i] = controls[i]->GetRect();
    m_initialSize = GetSize();
    m_dateSlider->SetCompactLayout(true);
    m_dateSlider->SetLabels(TranslateString("Arial"), TranslateString("J,F,M,A,M,J,J,A,S,O,N,D"));
    CTimeSliderCtrl::SetupTimeSlider(*m_timeSlider, TranslateString("Noon"));
    m_timeSlider->SetCompactLayout(true);
    SetButtonImages();
    m_showPanelButton->ShowCaption(false);
    m_shadowsButton->ShowCaption(false);
    m_showPanelButton->SetTooltipText(TranslateString("Shadow Settings"));
    m_shadowsButton->SetTooltipText(TranslateString("Show/Hide Shadows"));
    return true;
}

void CShadowToolBar::SetButtonImages()
{
    // Each button has one image per layout, so this runs again after every layout change.
    m_showPanelButton->LoadImages("VPNG", m_bNormalLayout ? 461 : 462);
    m_shadowsButton->LoadImages("VPNG", m_bNormalLayout ? 459 : 460);
}

void CShadowToolBar::StartListening()
{
    // The flag keeps the bar from being added twice, which would deliver each notice twice.
    if (m_bListening)
        return;
    for (const char* name : kShadowBarNotifications)
        CNotificationCenter::GetInstance().AddObserver(name, this);
    m_bListening = true;
}

void CShadowToolBar::StopListening()
{
    if (!m_bListening)
        return;
    for (const char* name : kShadowBarNotifications)
        CNotificationCenter::GetInstance().RemoveObserver(name, this);
    m_bListening = false;
}

void CShadowToolBar::OnWindowDestroy(wxWindowDestroyEvent& event)
{
    // Only the bar's own destruction stops listening; Skip lets other handlers still see the
    // event.
    if (event.GetEventObject() == this)
        StopListening();
    event.Skip();
}

void CShadowToolBar::ToggleButtonSize()
{
    m_bNormalLayout = !m_bNormalLayout;
    if (m_bNormalLayout) {
        wxWindow* controls[] = {m_showPanelButton, m_shadowsButton, m_dateSlider, m_timeSlider};
        for (int i = 0; i < 4; ++i)
            controls[i]->SetSize(m_initialRects[i]);
        SetSize(m_initialSize);
        SetMinSize(m_initialSize);
    } else {
        const wxRect first = m_initialRects[0];
        // Worked: a 24 x 21 button becomes 32 x 28; the second button moves 8 right so it starts 4
        // past the wider first one, the sliders move 16 right and 4 down, and the bar becomes 382
        // x 33.
        const wxSize large(first.width + 8, first.height * 4 / 3);
        m_showPanelButton->SetSize(wxRect(first.GetPosition(), large));
        m_shadowsButton->SetSize(wxRect(m_initialRects[1].GetPosition() + wxPoint(8, 0), large));
        for (int i = 2; i < 4; ++i)
            (i == 2 ? static_cast<wxWindow*>(m_dateSlider) : m_timeSlider)
                ->SetSize(
                    wxRect(m_initialRects[i].GetPosition() + wxPoint(16, 4), m_initialRects[i].GetSize()));
        const wxSize size(m_initialSize.x + 16, large.y + 5);
        SetSize(size);
        SetMinSize(size);
    }
    SetButtonImages();
    Refresh();
}

void CShadowToolBar::SyncFromShadowInfo(bool force)
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    m_time = info->GetShadowTime();
    // A year-length change, for example 365 to 366 days, needs a new slider range; otherwise
    // moving the thumb is enough.
    if (force || m_dateSlider->GetRangeMax() != m_time.GetDaysInYear())
        CDateSliderCtrl::SetupDateSlider(*m_dateSlider, m_time.GetDaysInYear(), m_time.GetDayOfYear());
    else
        m_dateSlider->SetPos(m_time.GetDayOfYear());
    // The daylight is redrawn on both paths because sunrise and sunset are read from the settings
    // for the new time.
    UpdateTimeSlider();
}

void CShadowToolBar::UpdateTimeSlider()
{
    // The flag is held before the null check, so any notice raised while the slider is redrawn is
    // dropped.
    CFlagScope applying(m_bApplying);
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    m_timeSlider->ShowDaylight(info->GetSunrise(), info->GetSunset(), m_time);
}

void CShadowToolBar::ApplyShadowTime()
{
    CFlagScope applying(m_bApplying);
    // The shadow-time notice this write raises is ignored, so the bar does not resync and reset
    // the slider being dragged.
    CurrentSettings::ApplyShadowTime(m_time);
}

void CShadowToolBar::OnDateSliderMoved(int day)
{
    if (!CurrentSettings::GetShadowInfo())
        return;
    // The new time is built from the bar's time and the slider's day; the time slider is redrawn
    // after the write because the day's daylight changed.
    m_time = ShadowSliders::GetTimeOnDay(m_time, day);
    ApplyShadowTime();
    UpdateTimeSlider();
}

void CShadowToolBar::OnTimeSliderMoved(int position)
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    // The time slider is not redrawn here, since the day and so its daylight stay the same.
    m_time = ShadowSliders::GetTimeAtPosition(info->GetSunrise(), position, m_timeSlider->GetRangeMin());
    ApplyShadowTime();
}

void CShadowToolBar::OnScroll(wxScrollEvent& event)
{
    if (event.GetId() == kDateSliderId)
        OnDateSliderMoved(m_dateSlider->GetPos());
    else if (event.GetId() == kTimeSliderId)
        OnTimeSliderMoved(m_timeSlider->GetPos());
    else
        event.Skip();
}

void CShadowToolBar::OnShowPanel()
{
    // The button toggles even when there is no host to show the panel.
    m_showPanelButton->ToggleHeldDown(true);
    if (IPanelHost* host = GetPanelHost())
        host->OnToggleShadowSettings();
}

void CShadowToolBar::OnShowShadows()
{
    CFlagScope applying(m_bApplying);
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    // The shown-state notice is ignored; the button's look follows through the next update-UI
    // event instead.
    info->SetShadowsShown(!info->AreShadowsShown());
    CurrentSettings::UpdateViews();
}

void CShadowToolBar::UpdateButtonStates()
{
    IPanelHost* host = GetPanelHost();
    // Each button is up without a host or without settings.
    m_showPanelButton->SetHeldDown(host && host->IsShadowPanelVisible(), true);
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    m_shadowsButton->SetHeldDown(info && info->AreShadowsShown(), true);
}

void CShadowToolBar::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
        case kShowPanelButtonId: OnShowPanel(); break;
        case kShadowsButtonId: OnShowShadows(); break;
        default: event.Skip(); break;
    }
}

void CShadowToolBar::OnUpdateButton(wxUpdateUIEvent&)
{
    UpdateButtonStates();
}

void CShadowToolBar::OnNotification(const char* name, void* payload)
{
    // Besides the bar's own changes, notices without a payload are dropped before their payload
    // would be cast.
    if (m_bApplying || !payload)
        return;
    const std::string_view notice(name);
    bool sync = false;
    if (notice == kRenderingOptionsChangeNotification) {
        const int property = static_cast<CRenderingOptionsChange*>(payload)->property;
        // Other option properties leave the bar alone.
        sync = property == CRenderingOptions::kXRayProperty ||
               property == CRenderingOptions::kTransparencyEnabledProperty;
    } else if (notice == kAnimationNotification) {
        sync = static_cast<CAnimationNotification*>(payload)->code == CAnimationNotification::kStopped;
    } else if (notice == kShadowNotification) {
        const int code = static_cast<CShadowNotification*>(payload)->code;
        sync = code == CShadowNotification::kShadowTime || code == CShadowNotification::kShadowsShown ||
               code == CShadowNotification::kLocation || code == CShadowNotification::kReplacedByModel;
    }
    if (sync)
        SyncFromShadowInfo(true);
}
