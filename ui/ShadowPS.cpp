/*
 * Builds and runs the shadow settings panel: a show button, a time-zone list, time and date
 * sliders with pickers, light and dark intensity rows, and four target check boxes.
 * SyncFromShadowInfo copies the current CShadowInfo into members, and UpdateControls writes them
 * to the widgets; user edits update the members, write the CShadowInfo and redraw. Two flags break
 * feedback loops: m_bUpdating is held while the panel writes its own controls, so their change
 * handlers return, and m_bApplying is held while it writes CShadowInfo, so Resync ignores the
 * notifications that follow. When reduced, the panel is cut off just below the line.
 */
#include "ui/ShadowPS.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "ui/CurrentSettings.h"
#include "support/FlagScope.h"
#include "ui/PanelHost.h"
#include "ui/Translated.h"
#include "ui/controls/ButtonImageST.h"
#include "ui/controls/DTPicker.h"
#include "ui/controls/DateSliderCtrl.h"
#include "ui/controls/ShadowSliders.h"
#include "ui/controls/TimeSliderCtrl.h"
#include "view/GLContext.h"
#include "view/IAnimation.h"
#include "view/ZphView.h"

namespace {

using orbisk::utils::CNotificationCenter;
using orbisk::utils::TranslateString;

// These are the names observed between StartListening and StopListening; OnNotification handles
// each of them.
const char* const kShadowPanelNotifications[] = {kRenderingOptionsChangeNotification, kAnimationNotification,
                                                 kShadowNotification, kResynchUINotification};

// These are the time-zone labels in index order. The list's selection index goes to
// SetTimeZoneByIndex and comes from GetTimeZoneIndex, so positions here and in CShadowInfo share
// one index.
const char* const kTimeZoneNames[CShadowInfo::kTimeZoneCount] = {
    "UTC-12:00", "UTC-11:00",  "UTC-10:00", "UTC-09:30", "UTC-09:00", "UTC-08:30", "UTC-08:00", "UTC-07:00",
    "UTC-06:00", "UTC-05:00",  "UTC-04:30", "UTC-04:00", "UTC-03:30", "UTC-03:00", "UTC-02:30", "UTC-02:00",
    "UTC-01:00", "UTC\u00B10", "UTC+01:00", "UTC+02:00", "UTC+03:00", "UTC+03:30", "UTC+04:00", "UTC+04:30",
    "UTC+05:00", "UTC+05:30",  "UTC+05:45", "UTC+06:00", "UTC+06:30", "UTC+06:45", "UTC+07:00", "UTC+07:30",
    "UTC+08:00", "UTC+08:45",  "UTC+09:00", "UTC+09:30", "UTC+09:45", "UTC+10:00", "UTC+10:30", "UTC+11:00",
    "UTC+11:30", "UTC+12:00",  "UTC+12:30", "UTC+12:45", "UTC+13:00", "UTC+13:45", "UTC+14:00", "UTC+15:00",
};

// The panel's contents, laid out in pixels (151 x 126 dialog units at the least): the rows
// take the height their controls need at the user's font and theme.
constexpr int kShadowContentsWidth = 232;
constexpr int kShadowContentsHeight = 214;
constexpr int kShadowButtonSize = 24;
constexpr int kPanelSliderWidth = 150;
constexpr int kSliderHeight = 24;
// kMargin pads the panel's edges; kRowGap separates rows and neighbouring controls.
constexpr int kMargin = 4;
constexpr int kRowGap = 4;

// These COLORREF values give the intensity sliders' gradient: black at 0 and white at 100.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

CShadowPS::CShadowPS() = default;

CShadowPS::~CShadowPS()
{
    // This removes every registration, so a panel destroyed while listening leaves none behind.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

bool CShadowPS::Create(wxWindow* parent)
{
    // This is only the starting contents size; CreateControls may widen or heighten it to fit what
    // the controls need.
    return CZpDialog::Create(parent, TranslateString("Shadow Settings"),
                             wxSize(kShadowContentsWidth, kShadowContentsHeight), kTemplateId);
}

void CShadowPS::CreateControls()
{
    wxWindow* area = GetClientArea();
    m_showButton = new CButtonImageST;
    m_showButton->Create(area, kShowButtonId, wxEmptyString, wxDefaultPosition,
                         wxSize(kShadowButtonSize, kShadowButtonSize));
    m_timeZone = new wxChoice(area, kTimeZoneId);
    for (const char* name : kTimeZoneNames)
        m_timeZone->Append(wxString::FromUTF8(name));
    m_moreButton = new CButtonImageST;
    m_moreButton->Create(area, kMoreButtonId, Translated("More >>"), wxDefaultPosition,
                         wxSize(kShadowButtonSize, kShadowButtonSize));

    m_timeSlider = new CTimeSliderCtrl;
    m_timeSlider->Create(area, kTimeSliderId, wxDefaultPosition, wxSize(kPanelSliderWidth, kSliderHeight));
    // The pickers take the size their fields need.
    m_timePicker = new CDTPicker;
    m_timePicker->Create(CDTPicker::Kind::Time, area, kTimePickerId);
    m_dateSlider = new CDateSliderCtrl;
    m_dateSlider->Create(area, kDateSliderId, wxDefaultPosition, wxSize(kPanelSliderWidth, kSliderHeight));
    m_datePicker = new CDTPicker;
    m_datePicker->Create(CDTPicker::Kind::Date, area, kDatePickerId);
    // The pickers sit right of the 150-pixel sliders and share the wider picker's width. Example:
    // pickers 80 and 90 wide both become 90, and the contents become at least 4+150+4+90+4 = 252
    // wide instead of 232.
    const int pickerLeft = kMargin + kPanelSliderWidth + kRowGap;
    const int pickerWidth = std::max(m_timePicker->GetSize().x, m_datePicker->GetSize().x);
    m_timePicker->SetSize(pickerWidth, -1);
    m_datePicker->SetSize(pickerWidth, -1);
    int contentsWidth = std::max(kShadowContentsWidth, pickerLeft + pickerWidth + kMargin);

    // y runs down the rows. Each row's height comes from RowHeight over the controls named, given
    // kSliderHeight, and the row's controls are placed within that height.
    int y = kMargin;
    int row = RowHeight({m_timeZone}, kSliderHeight);
    PlaceInRow(m_showButton, kMargin, y, row);
    // The list is centred vertically by hand and spans between the two 24-pixel buttons: its width
    // is contentsWidth - 2*(4+24+4), that is contentsWidth - 64.
    m_timeZone->SetSize(kMargin + kShadowButtonSize + kRowGap, y + (row - m_timeZone->GetSize().y) / 2,
                        contentsWidth - 2 * (kMargin + kShadowButtonSize + kRowGap), -1);
    PlaceInRow(m_moreButton, contentsWidth - kMargin - kShadowButtonSize, y, row);
    y += row + kRowGap;
    // The sliders draw their labels below the channel, inside their own height.
    row = RowHeight({m_timePicker}, kSliderHeight);
    PlaceInRow(m_timeSlider, kMargin, y, row);
    PlaceInRow(m_timePicker, pickerLeft, y, row);
    y += row + kRowGap;
    row = RowHeight({m_datePicker}, kSliderHeight);
    PlaceInRow(m_dateSlider, kMargin, y, row);
    PlaceInRow(m_datePicker, pickerLeft, y, row);
    y += row + kRowGap;
    // The line's bottom edge sets the reduced panel's height, which OnInitDialog measures.
    m_line =
        new wxStaticLine(area, kReducedLineId, wxPoint(kMargin, y), wxSize(contentsWidth - 2 * kMargin, 2));
    y += 2 + kRowGap;

    // One loop builds both intensity rows, storing each new widget through a pointer to its member
    // field.
    struct IntensityRow {
        const char* title;
        int sliderId, boxId, spinId;
        CGradientSliderCtrl** slider;
        wxTextCtrl** box;
        wxSpinButton** spin;
    };
    const IntensityRow rows[] = {
        {"Light", kLightSliderId, kLightBoxId, kLightSpinId, &m_lightSlider, &m_lightBox, &m_lightSpin},
        {"Dark", kDarkSliderId, kDarkBoxId, kDarkSpinId, &m_darkSlider, &m_darkBox, &m_darkSpin},
    };
    for (const IntensityRow& row : rows) {
        auto* title = new wxStaticText(area, wxID_ANY, Translated(row.title));
        *row.slider = new CGradientSliderCtrl;
        (*row.slider)->Create(area, row.sliderId, wxDefaultPosition, wxSize(110, kSliderHeight));
        // The box and the spin button take the height the toolkit needs for them.
        *row.box = new wxTextCtrl(area, row.boxId, wxEmptyString, wxDefaultPosition, wxSize(52, -1));
        *row.spin = new wxSpinButton(area, row.spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        const int height = RowHeight({title, *row.box, *row.spin}, kSliderHeight);
        // The slider starts at 46 pixels or just past the title, whichever is further, so a long
        // translated title shifts the row right and may widen the panel.
        const int sliderLeft = std::max(46, kMargin + title->GetSize().x + kRowGap);
        PlaceInRow(title, kMargin, y, height);
        PlaceInRow(*row.slider, sliderLeft, y, height);
        PlaceInRow(*row.box, sliderLeft + 110 + kRowGap, y, height);
        // The spin button sits 2 pixels right of the box; GetRight is the box's last pixel, hence
        // the +1.
        PlaceInRow(*row.spin, (*row.box)->GetRect().GetRight() + 1 + 2, y, height);
        contentsWidth = std::max(contentsWidth, (*row.spin)->GetRect().GetRight() + 1 + kMargin);
        y += height + kRowGap;
    }
    m_onFacesBox = new wxCheckBox(area, kOnFacesId, Translated("On faces"));
    m_onGroundBox = new wxCheckBox(area, kOnGroundId, Translated("On ground"));
    m_fromEdgesBox = new wxCheckBox(area, kFromEdgesId, Translated("From edges"));
    m_useSunBox = new wxCheckBox(area, kUseSunId, Translated("Use sun for shading"));
    // The second check-box column starts at 118, or further right when the wider first-column box
    // plus 8 needs more, so translated labels do not overlap.
    const int secondColumn = std::max(
        118, kMargin + std::max(m_onFacesBox->GetSize().x, m_fromEdgesBox->GetSize().x) + 2 * kRowGap);
    for (auto [left, right] :
         {std::pair{m_onFacesBox, m_onGroundBox}, std::pair{m_fromEdgesBox, m_useSunBox}}) {
        left->Move(kMargin, y);
        right->Move(secondColumn, y);
        contentsWidth = std::max(contentsWidth, right->GetRect().GetRight() + 1 + kMargin);
        y += std::max(left->GetSize().y, right->GetSize().y) + 2;
    }
    // The contents stay at least 232 x 214. LayoutContents then stretches the width-dependent
    // controls to the area's actual width.
    SetContentsSize(wxSize(contentsWidth, std::max(kShadowContentsHeight, y + kMargin)));
    LayoutContents(area->GetSize());

    // All handlers are bound on the client area and told apart by id; command events from the
    // child controls propagate up to it.
    area->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (event.GetId() == kShowButtonId)
            OnShowShadows();
        else if (event.GetId() == kMoreButtonId)
            OnToggleDetails();
    });
    m_timeZone->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { OnTimeZoneChosen(event.GetSelection()); });
    area->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
            case kOnFacesId: OnFacesClicked(); break;
            case kOnGroundId: OnGroundClicked(); break;
            case kFromEdgesId: OnFromEdgesClicked(); break;
            case kUseSunId: OnUseSunClicked(); break;
            // Events from other check boxes are passed on with Skip.
            default: event.Skip(); break;
        }
    });
    area->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        if (event.GetId() == kLightBoxId || event.GetId() == kDarkBoxId)
            OnIntensityTextChanged(event.GetId());
    });
    auto spin = [this](wxSpinEvent& event, int step) {
        // The spin button moves only through the panel: its own position is the panel's value.
        event.Veto();
        OnIntensitySpin(event.GetId(), step);
    };
    // Up gives a step of +1 and down gives -1; OnIntensitySpin then sets the spin's position
    // itself.
    area->Bind(wxEVT_SPIN_UP, [spin](wxSpinEvent& event) { spin(event, 1); });
    area->Bind(wxEVT_SPIN_DOWN, [spin](wxSpinEvent& event) { spin(event, -1); });
    // Live dragging and the final change go to the same handlers, so the settings follow the thumb
    // as it moves.
    auto scroll = [this](wxScrollEvent& event) {
        switch (event.GetId()) {
            case kLightSliderId:
            case kDarkSliderId: OnIntensitySlider(event.GetId()); break;
            case kDateSliderId: OnDateSliderMoved(m_dateSlider->GetPos()); break;
            case kTimeSliderId: OnTimeSliderMoved(m_timeSlider->GetPos()); break;
            default: event.Skip(); break;
        }
    };
    area->Bind(wxEVT_SCROLL_THUMBTRACK, scroll);
    area->Bind(wxEVT_SCROLL_CHANGED, scroll);
    area->Bind(EVT_DTPICKER_CHANGE, [this](wxCommandEvent& event) {
        if (event.GetId() == kDatePickerId)
            OnDatePickerChanged();
        else if (event.GetId() == kTimePickerId)
            OnTimePickerChanged();
    });
}

void CShadowPS::LayoutContents(const wxSize& area)
{
    // The time-zone list fills the row between the two buttons, the "More" button keeps to the
    // right edge and the line spans the panel, at whatever width a stack of panels gives it.
    if (!m_timeZone || !m_moreButton || !m_line)
        return;
    const wxRect zone = m_timeZone->GetRect();
    m_timeZone->SetSize(zone.x, zone.y, area.x - 2 * (kMargin + kShadowButtonSize + kRowGap), zone.height);
    m_moreButton->Move(area.x - kMargin - kShadowButtonSize, m_moreButton->GetPosition().y);
    m_line->SetSize(area.x - 2 * kMargin, m_line->GetSize().y);
}

bool CShadowPS::OnInitDialog()
{
    CZpDialog::OnInitDialog();
    CreateControls();
    // The reduced height runs from the dialog's top, client-area offset included, to 2 pixels past
    // the line's last pixel. It must be measured before SetExpanded uses it.
    m_reducedHeight = GetClientArea()->GetPosition().y + m_line->GetRect().GetBottom() + 2;
    SetExpanded(m_bExpanded);
    SetMoreButtonState();
    m_moreButton->ShowCaption(false);
    m_timeSlider->SetCompactLayout(true);
    m_dateSlider->SetCompactLayout(true);
    m_timePicker->SetCustomFormat(CDTPicker::GetTimeFormat(CDTPicker::LocaleUses24HourClock()));
    m_datePicker->SetCustomFormat(L"M/d");
    m_showButton->LoadImages("VPNG", 459);
    m_showButton->SetTooltipText(TranslateString("Show/Hide Shadows"));
    // The first sync and full update run with m_bUpdating held, so the controls being filled do
    // not call back into the change handlers.
    CFlagScope updating(m_bUpdating);
    SyncFromShadowInfo(nullptr);
    UpdateControls(true);
    return true;
}

int CShadowPS::GetExpandedHeight(bool expanded)
{
    // The full height is used when expanded, or while the reduced height is still unknown (zero).
    return expanded || m_reducedHeight == 0 ? m_nFullHeight : m_reducedHeight;
}

void CShadowPS::SetMoreButtonState()
{
    const bool expanded = IsExpanded();
    m_moreButton->SetTooltipText(TranslateString(expanded ? "Hide Details" : "Show Details"));
    m_moreButton->LoadImages("VPNG", expanded ? 523 : 522);
    m_moreButton->Refresh();
}

void CShadowPS::RefreshContents()
{
    // Nothing happens before the controls exist; otherwise everything is reread from the current
    // settings.
    if (!m_timeSlider)
        return;
    SyncFromShadowInfo(nullptr);
    UpdateControls(true);
}

void CShadowPS::StartListening()
{
    if (IsListening())
        return;
    for (const char* name : kShadowPanelNotifications)
        CNotificationCenter::GetInstance().AddObserver(name, this);
    SetListeningFlag(true);
}

void CShadowPS::StopListening()
{
    // This removes only this panel's four names, and only while it is listening.
    if (!IsListening())
        return;
    for (const char* name : kShadowPanelNotifications)
        CNotificationCenter::GetInstance().RemoveObserver(name, this);
    SetListeningFlag(false);
}

// A null info means the current settings' info. With none, the method returns false and leaves the
// members unchanged; otherwise it returns the use-sun setting. Each intensity's slider position
// and value are set equal here.
bool CShadowPS::SyncFromShadowInfo(CShadowInfo* info)
{
    if (!info)
        info = CurrentSettings::GetShadowInfo();
    if (!info)
        return false;
    m_time = info->GetShadowTime();
    m_light = m_lightPos = info->GetLightIntensity();
    m_dark = m_darkPos = info->GetDarkIntensity();
    m_shown = info->AreShadowsShown();
    m_fromEdges = info->GetFromEdges();
    m_onGround = info->GetOnGround();
    m_useSun = info->GetUseSunForShading();
    m_onFaces = info->GetOnFaces();
    return m_useSun;
}

// With full, the intensity rows, pickers and both sliders are rebuilt; otherwise only the date
// slider's day moves. Both paths then reselect the time zone and refresh the check boxes, the
// daylight span and the enabled states.
void CShadowPS::UpdateControls(bool full)
{
    if (!m_timeSlider)
        return;
    CFlagScope updating(m_bUpdating);
    if (full) {
        InitIntensityControls();
        InitPickersAndDateSlider();
        GetClientArea()->Refresh();
    } else {
        m_dateSlider->SetPos(m_time.GetDayOfYear());
    }
    if (CShadowInfo* info = CurrentSettings::GetShadowInfo())
        m_timeZone->SetSelection(info->GetTimeZoneIndex());
    SyncCheckBoxes();
    UpdateTimeSlider();
    UpdateShowState();
}

void CShadowPS::InitIntensityControls()
{
    CFlagScope updating(m_bUpdating);
    struct Row {
        CGradientSliderCtrl* slider;
        wxSpinButton* spin;
        int position;
        int value;
    };
    // The slider position and the spin value come from separate members (m_lightPos and m_light).
    // SyncFromShadowInfo sets them equal, and WriteIntensityControls brings them together again.
    for (const Row& row : {Row{m_lightSlider, m_lightSpin, m_lightPos, m_light},
                           Row{m_darkSlider, m_darkSpin, m_darkPos, m_dark}}) {
        row.slider->SetRange(0, 100);
        row.slider->SetStartColor(kBlack);
        row.slider->SetEndColor(kWhite);
        row.slider->SetThumbBarWidth(5);
        row.slider->SetCompactLayout(true);
        row.slider->SetPos(row.position);
        row.spin->SetRange(0, 100);
        row.spin->SetValue(row.value);
    }
    // ChangeValue sends no wxEVT_TEXT, so OnIntensityTextChanged does not run for these writes.
    m_lightBox->ChangeValue(wxString::Format("%d", m_light));
    m_darkBox->ChangeValue(wxString::Format("%d", m_dark));
}

void CShadowPS::InitPickersAndDateSlider()
{
    CFlagScope updating(m_bUpdating);
    // When a picker throws invalid_argument, the fields after it stay unset, but the sliders below
    // are still set up.
    try {
        m_timePicker->SetHour(m_time.GetHour());
        m_timePicker->SetMinute(m_time.GetMinute());
        m_timePicker->SetSecond(m_time.GetSecond());
        m_datePicker->SetYear(m_time.GetYear());
        // Day 1 first, so that every date on the way is a real one.
        m_datePicker->SetDay(1);
        m_datePicker->SetMonth(m_time.GetMonth());
        m_datePicker->SetDay(m_time.GetDay());
    } catch (const std::invalid_argument&) {}
    // The date slider spans the days of m_time's year and is positioned at its day of the year.
    CDateSliderCtrl::SetupDateSlider(*m_dateSlider, m_time.GetDaysInYear(), m_time.GetDayOfYear());
    m_dateSlider->SetLabels(TranslateString("Arial"), TranslateString("J,F,M,A,M,J,J,A,S,O,N,D"));
    CTimeSliderCtrl::SetupTimeSlider(*m_timeSlider, TranslateString("Noon"));
}

void CShadowPS::SyncCheckBoxes()
{
    m_onFacesBox->SetValue(m_onFaces);
    m_onGroundBox->SetValue(m_onGround);
    m_fromEdgesBox->SetValue(m_fromEdges);
    m_useSunBox->SetValue(m_useSun);
    // The show button is held down while shadows are shown.
    m_showButton->SetHeldDown(m_shown, true);
    UpdateShowState();
}

void CShadowPS::UpdateTimeSlider()
{
    CFlagScope applying(m_bApplying);
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    // Nothing is drawn without both the settings and the slider.
    if (!info || !m_timeSlider)
        return;
    m_timeSlider->ShowDaylight(info->GetSunrise(), info->GetSunset(), m_time);
}

void CShadowPS::UpdateShowState()
{
    // Nothing happens before the controls exist. Faces can take shadows only with an 8-bit stencil
    // and X-ray off; with no host, view, context or options, the face box is forced off and the
    // ground box on, and both are disabled.
    if (!m_onFacesBox)
        return;
    m_onGroundBox->Enable(m_shown);
    m_fromEdgesBox->Enable(m_shown);
    IPanelHost* host = GetPanelHost();
    CZphView* view = host ? host->GetActiveModelView() : nullptr;
    IGLContext* context = view ? view->GetGLContext() : nullptr;
    CRenderingOptions* options = view ? view->GetRenderingOptions() : nullptr;
    if (context && context->HasStencil8() && options && !options->GetXRay()) {
        m_onFacesBox->Enable(m_shown);
        return;
    }
    // Faces cannot take shadows here: the boxes say so, the settings stay as they are.
    m_onFacesBox->SetValue(false);
    m_onFacesBox->Enable(false);
    m_onGroundBox->SetValue(true);
    m_onGroundBox->Enable(false);
}

void CShadowPS::Resync()
{
    // This skips the notifications that the panel's own writes cause while m_bApplying is held.
    if (m_bApplying)
        return;
    SyncFromShadowInfo(nullptr);
    UpdateControls(true);
}

void CShadowPS::ApplyShadowTime()
{
    CFlagScope applying(m_bApplying);
    CurrentSettings::ApplyShadowTime(m_time);
}

void CShadowPS::OnShowShadows()
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    // The new state is the opposite of the button's state before the click: a button held down,
    // meaning shown, leads to hiding.
    m_shown = !m_showButton->IsHeldDown();
    // Only a real change is written, under m_bApplying. The views are updated in either case.
    if (info && info->AreShadowsShown() != m_shown) {
        CFlagScope applying(m_bApplying);
        info->SetShadowsShown(m_shown);
    }
    CurrentSettings::UpdateViews();
    m_showButton->SetHeldDown(m_shown, true);
    UpdateShowState();
}

void CShadowPS::OnToggleDetails()
{
    SetExpanded(!IsExpanded());
    SetMoreButtonState();
}

void CShadowPS::OnTimeZoneChosen(int index)
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    {
        CFlagScope applying(m_bApplying);
        info->SetTimeZoneByIndex(index);
    }
    SyncFromShadowInfo(info);
    UpdateControls(true);
    CurrentSettings::RedrawAllFeatures();
}

void CShadowPS::OnFacesClicked()
{
    OnShadowTargetClicked(true);
}

void CShadowPS::OnGroundClicked()
{
    OnShadowTargetClicked(false);
}

void CShadowPS::OnShadowTargetClicked(bool facesClicked)
{
    m_onFaces = m_onFacesBox->GetValue();
    m_onGround = m_onGroundBox->GetValue();
    // Shadows fall somewhere: with one target turned off, the other takes them.
    if (!m_onFaces && !m_onGround) {
        (facesClicked ? m_onGroundBox : m_onFacesBox)->SetValue(true);
        (facesClicked ? m_onGround : m_onFaces) = true;
    }
    ApplyToShadowInfo([this](CShadowInfo& info) {
        info.SetOnFaces(m_onFaces);
        info.SetOnGround(m_onGround);
    });
}

void CShadowPS::OnFromEdgesClicked()
{
    m_fromEdges = m_fromEdgesBox->GetValue();
    ApplyToShadowInfo([this](CShadowInfo& info) { info.SetFromEdges(m_fromEdges); });
}

void CShadowPS::OnUseSunClicked()
{
    m_useSun = m_useSunBox->GetValue();
    ApplyToShadowInfo([this](CShadowInfo& info) { info.SetUseSunForShading(m_useSun); });
}

void CShadowPS::ApplyToShadowInfo(const std::function<void(CShadowInfo&)>& change)
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    // The notifications the change posts are the panel's own.
    CFlagScope applying(m_bApplying);
    change(*info);
    // The views are updated after every change made through this method.
    CurrentSettings::UpdateViews();
}

// A which of 0 means light, and any other value means dark. The flags pick which widgets are
// rewritten, so the caller can leave out the one the user moved; the stored position always
// follows the value.
void CShadowPS::WriteIntensityControls(int which, bool box, bool spin, bool slider)
{
    CFlagScope updating(m_bUpdating);
    const bool light = which == 0;
    const int value = light ? m_light : m_dark;
    if (box)
        (light ? m_lightBox : m_darkBox)->ChangeValue(wxString::Format("%d", value));
    if (spin)
        (light ? m_lightSpin : m_darkSpin)->SetValue(value);
    if (slider)
        (light ? m_lightSlider : m_darkSlider)->SetPos(value);
    (light ? m_lightPos : m_darkPos) = value;
}

void CShadowPS::OnIntensityTextChanged(int boxId)
{
    // The panel's own writes are ignored. An empty box is accepted silently while the user types;
    // text outside 0 to 100 shows a warning and leaves the setting unchanged.
    if (m_bUpdating)
        return;
    const bool light = boxId == kLightBoxId;
    const wxString text = (light ? m_lightBox : m_darkBox)->GetValue();
    if (text.empty())
        return;
    long value = 0;
    if (!text.ToLong(&value) || value < 0 || value > 100) {
        AfxMessageBox(TranslateString("Please enter an integer between 0 and 100."),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    (light ? m_light : m_dark) = static_cast<int>(value);
    {
        CFlagScope applying(m_bApplying);
        if (light)
            info->SetLightIntensity(m_light);
        else
            info->SetDarkIntensity(m_dark);
    }
    // The box is not rewritten, so the user's text stays as typed: "050" remains while the value
    // is 50.
    WriteIntensityControls(light ? 0 : 1, false, true, true);
    CurrentSettings::RedrawAllFeatures();
}

void CShadowPS::OnIntensitySpin(int spinId, int step)
{
    if (m_bUpdating)
        return;
    const bool light = spinId == kLightSpinId;
    const int value = (light ? m_light : m_dark) + step;
    // A step past 0 or 100 is ignored; at 100, pressing up does nothing.
    if (value < 0 || value > 100)
        return;
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    (light ? m_light : m_dark) = value;
    {
        CFlagScope applying(m_bApplying);
        if (light)
            info->SetLightIntensity(value);
        else
            info->SetDarkIntensity(value);
    }
    WriteIntensityControls(light ? 0 : 1, true, true, true);
    CurrentSettings::RedrawAllFeatures();
}

void CShadowPS::OnIntensitySlider(int sliderId)
{
    if (m_bUpdating)
        return;
    const bool light = sliderId == kLightSliderId;
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (!info)
        return;
    // The slider's position is taken as it is; InitIntensityControls gives the slider a range of 0
    // to 100.
    const int value = (light ? m_lightSlider : m_darkSlider)->GetPos();
    (light ? m_light : m_dark) = value;
    {
        CFlagScope applying(m_bApplying);
        if (light)
            info->SetLightIntensity(value);
        else
            info->SetDarkIntensity(value);
    }
    WriteIntensityControls(light ? 0 : 1, true, true, false);
    CurrentSettings::RedrawAllFeatures();
}

void CShadowPS::OnDateSliderMoved(int day)
{
    if (m_bUpdating || !CurrentSettings::GetShadowInfo())
        return;
    // The new time is written to the settings before the daylight span is redrawn from them.
    m_time = ShadowSliders::GetTimeOnDay(m_time, day);
    ApplyShadowTime();
    UpdateTimeSlider();
    // Only the date picker is rewritten, under m_bUpdating so that its change event is ignored;
    // the time picker is left as it is.
    CFlagScope updating(m_bUpdating);
    try {
        m_datePicker->SetDay(1);
        m_datePicker->SetMonth(m_time.GetMonth());
        m_datePicker->SetDay(m_time.GetDay());
    } catch (const std::invalid_argument&) {}
}

void CShadowPS::OnTimeSliderMoved(int position)
{
    CShadowInfo* info = CurrentSettings::GetShadowInfo();
    if (m_bUpdating || !info)
        return;
    // The position is turned into a time from sunrise and the slider's range minimum. Only hour
    // and minute go back to the picker, so its seconds stay.
    m_time = ShadowSliders::GetTimeAtPosition(info->GetSunrise(), position, m_timeSlider->GetRangeMin());
    ApplyShadowTime();
    CFlagScope updating(m_bUpdating);
    try {
        m_timePicker->SetHour(m_time.GetHour());
        m_timePicker->SetMinute(m_time.GetMinute());
    } catch (const std::invalid_argument&) {}
    m_timePicker->Refresh();
}

bool CShadowPS::ReadPickers()
{
    // A year that ShadowSliders does not accept shows its message and leaves m_time unchanged.
    // Otherwise both pickers together make the new time, so a date change keeps the picked time of
    // day and a time change keeps the picked date.
    const int year = static_cast<int>(m_datePicker->GetYear());
    if (!ShadowSliders::IsYearAccepted(year)) {
        AfxMessageBox(TranslateString(ShadowSliders::kYearMessage), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_time = CUtcTime::FromFields(
        year, static_cast<int>(m_datePicker->GetMonth()), static_cast<int>(m_datePicker->GetDay()),
        static_cast<int>(m_timePicker->GetHour()), static_cast<int>(m_timePicker->GetMinute()),
        static_cast<int>(m_timePicker->GetSecond()));
    return true;
}

void CShadowPS::OnDatePickerChanged()
{
    if (m_bUpdating || !ReadPickers())
        return;
    ApplyShadowTime();
    {
        CFlagScope updating(m_bUpdating);
        // The range is reset because the new year may have a different number of days.
        m_dateSlider->SetRange(1, m_time.GetDaysInYear());
        m_dateSlider->SetPos(m_time.GetDayOfYear());
    }
    UpdateTimeSlider();
}

void CShadowPS::OnTimePickerChanged()
{
    if (m_bUpdating || !ReadPickers())
        return;
    ApplyShadowTime();
    CFlagScope updating(m_bUpdating);
    // The slider is set to the minute of the day, under m_bUpdating so that its scroll handler
    // does not feed back.
    m_timeSlider->SetPos(m_time.GetMinuteOfDay());
}

void CShadowPS::OnNotification(const char* name, void* payload)
{
    const std::string_view notice(name);
    if (notice == kRenderingOptionsChangeNotification) {
        // Rendering changes the panel made itself are ignored, and so are changes without a
        // payload. Only X-ray and transparency changes trigger a full resync.
        if (!payload || m_bApplying)
            return;
        const int property = static_cast<CRenderingOptionsChange*>(payload)->property;
        if (property == CRenderingOptions::kXRayProperty ||
            property == CRenderingOptions::kTransparencyEnabledProperty) {
            SyncFromShadowInfo(nullptr);
            UpdateControls(true);
        }
        return;
    }
    if (notice == kAnimationNotification) {
        // Only the stopped code causes a resync; other animation codes are ignored.
        if (payload &&
            static_cast<CAnimationNotification*>(payload)->code == CAnimationNotification::kStopped)
            Resync();
        return;
    }
    // These go through Resync, which skips them while the panel is applying its own change.
    if (notice == kShadowNotification || notice == kResynchUINotification)
        Resync();
}
