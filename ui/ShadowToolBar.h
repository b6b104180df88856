#pragma once
// CShadowToolBar: the shadow bar of the main frame: a button that shows or hides the shadow
// settings panel, a button that turns shadows on or off, and the date and time sliders of the
// current model's shadow settings. It follows the settings, the X-ray and transparency options
// and the end of animations from its creation to its destruction, whether it shows or not, and
// ignores the notices its own changes cause.
//
// Its two layouts match the frame's button sizes: the normal one as made, and a large one with
// bigger buttons that pushes the sliders right and down.

#include <wx/panel.h>

#include "platform/win32/WinTypes.h"
#include "settings/UtcTime.h"
#include "support/Observer.h"

class CButtonImageST;
class CDateSliderCtrl;
class CTimeSliderCtrl;
class wxScrollEvent;
class wxUpdateUIEvent;

class CShadowToolBar : public wxPanel, public orbisk::utils::IObserver {
public:
    static constexpr int kBarId = 103;
    static constexpr int kShowPanelButtonId = 1212;
    static constexpr int kShadowsButtonId = 1213;
    static constexpr int kDateSliderId = 1097;
    static constexpr int kTimeSliderId = 1098;

    CShadowToolBar();
    ~CShadowToolBar() override;

    // Makes the bar and its controls in the parent and starts listening; false when the window
    // could not be made.
    bool Create(wxWindow* parent);

    // The controls and the bar take the other layout.
    void ToggleButtonSize();
    bool HasNormalLayout() const { return m_bNormalLayout; }

    // The bar takes the shadow time of the current model; the date slider is set up again when
    // forced or when the year's length changed, else only moved.
    void SyncFromShadowInfo(bool force);
    // The time slider over the shadow day's daylight, with the bar's time.
    void UpdateTimeSlider();
    // The bar's time goes to the shadow settings.
    void ApplyShadowTime();

    // The buttons' commands: show or hide the shadow panel, show or hide shadows.
    void OnShowPanel();
    void OnShowShadows();
    // Holds each button down while its panel shows or shadows are shown.
    void UpdateButtonStates();

    // A slider moved (the position of a date or time slider).
    void OnDateSliderMoved(int day);
    void OnTimeSliderMoved(int position);

    void OnNotification(const char* name, void* payload) override;

    CUtcTime GetTime() const { return m_time; }
    CButtonImageST* GetShowPanelButton() const { return m_showPanelButton; }
    CButtonImageST* GetShadowsButton() const { return m_shadowsButton; }
    CDateSliderCtrl* GetDateSlider() const { return m_dateSlider; }
    CTimeSliderCtrl* GetTimeSlider() const { return m_timeSlider; }

private:
    bool OnInitDialog();
    void StartListening();
    void StopListening();
    void OnButton(wxCommandEvent& event);
    void OnUpdateButton(wxUpdateUIEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnWindowDestroy(wxWindowDestroyEvent& event);
    void SetButtonImages();

    CUtcTime m_time;
    bool m_bNormalLayout = true;
    bool m_bApplying = false;
    bool m_bListening = false;
    CButtonImageST* m_showPanelButton = nullptr;
    CButtonImageST* m_shadowsButton = nullptr;
    CDateSliderCtrl* m_dateSlider = nullptr;
    CTimeSliderCtrl* m_timeSlider = nullptr;
    // The normal layout: the four controls' rectangles and the bar's size as made.
    wxRect m_initialRects[4];
    wxSize m_initialSize;
};
