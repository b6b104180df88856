#pragma once
// CShadowPS: the "Shadow Settings" panel: shows or hides shadows, chooses the time zone, sets
// the shadow time and date (each with a slider and a picker), the light and dark intensities
// (each with a slider, a number box and a spin button), and what shadows fall on and come from.
// "More >>" reduces the panel to its top part, down to the line under the date, and expands it
// again.
//
// Every change goes through the current model's shadow settings, whose notices bring the
// panel's own controls back in step; an updating flag keeps the panel's writes to its controls
// from coming back as user input, and an applying flag keeps the notices of its own changes
// from coming back. It listens only while it is active.

#include <functional>

#include "settings/UtcTime.h"
#include "support/Observer.h"
#include "ui/ZpDialog.h"

class CButtonImageST;
class CDateSliderCtrl;
class CDTPicker;
class CGradientSliderCtrl;
class CShadowInfo;
class CTimeSliderCtrl;
class wxCheckBox;
class wxChoice;
class wxScrollEvent;
class wxSpinButton;
class wxSpinEvent;
class wxStaticLine;
class wxTextCtrl;

class CShadowPS : public CZpDialog, public orbisk::utils::IObserver {
public:
    static constexpr int kTemplateId = 361;
    // Control ids.
    static constexpr int kShowButtonId = 1020;
    static constexpr int kTimeZoneId = 2687;
    static constexpr int kMoreButtonId = 1294;
    static constexpr int kReducedLineId = 1310;
    static constexpr int kTimeSliderId = 1098;
    static constexpr int kTimePickerId = 1021;
    static constexpr int kDateSliderId = 1097;
    static constexpr int kDatePickerId = 1022;
    static constexpr int kLightSliderId = 1095;
    static constexpr int kLightBoxId = 1019;
    static constexpr int kLightSpinId = 1099;
    static constexpr int kDarkSliderId = 1096;
    static constexpr int kDarkBoxId = 1012;
    static constexpr int kDarkSpinId = 1200;
    static constexpr int kOnFacesId = 1084;
    static constexpr int kOnGroundId = 1085;
    static constexpr int kFromEdgesId = 1086;
    static constexpr int kUseSunId = 1087;

    CShadowPS();
    ~CShadowPS() override;

    // Makes the panel, hidden, over the parent.
    bool Create(wxWindow* parent);

    CString GetProfileSection() const override { return L"DovaviShadows"; }
    void RefreshContents() override;
    int GetExpandedHeight(bool expanded) override;
    void StartListening() override;
    void StopListening() override;

    virtual void UpdateShowState();
    // The panel takes the settings (null: the current model's); the sun-shading value, false
    // without settings.
    virtual bool SyncFromShadowInfo(CShadowInfo* info);
    virtual void UpdateControls(bool full);
    virtual bool IsDeveloperMode() const { return false; }

    void Resync();
    void ApplyShadowTime();
    void UpdateTimeSlider();

    // The controls' handlers; tests drive them as the controls' events do.
    void OnShowShadows();
    void OnToggleDetails();
    void OnTimeZoneChosen(int index);
    void OnFacesClicked();
    void OnGroundClicked();
    // The faces and ground boxes interlock: at least one stays on.
    void OnShadowTargetClicked(bool facesClicked);
    // Makes the change to the current model's shadow settings, if any, and redraws the views.
    void ApplyToShadowInfo(const std::function<void(CShadowInfo&)>& change);
    void OnFromEdgesClicked();
    void OnUseSunClicked();
    void OnIntensityTextChanged(int boxId);
    void OnIntensitySpin(int spinId, int step);
    void OnIntensitySlider(int sliderId);
    void OnDateSliderMoved(int day);
    void OnTimeSliderMoved(int position);
    void OnDatePickerChanged();
    void OnTimePickerChanged();

    void OnNotification(const char* name, void* payload) override;

    CUtcTime GetTime() const { return m_time; }
    int GetLightIntensity() const { return m_light; }
    int GetDarkIntensity() const { return m_dark; }
    CButtonImageST* GetShowButton() const { return m_showButton; }
    CButtonImageST* GetMoreButton() const { return m_moreButton; }
    wxChoice* GetTimeZoneList() const { return m_timeZone; }
    CTimeSliderCtrl* GetTimeSlider() const { return m_timeSlider; }
    CDateSliderCtrl* GetDateSlider() const { return m_dateSlider; }
    CDTPicker* GetTimePicker() const { return m_timePicker; }
    CDTPicker* GetDatePicker() const { return m_datePicker; }
    CGradientSliderCtrl* GetLightSlider() const { return m_lightSlider; }
    CGradientSliderCtrl* GetDarkSlider() const { return m_darkSlider; }
    wxTextCtrl* GetLightBox() const { return m_lightBox; }
    wxTextCtrl* GetDarkBox() const { return m_darkBox; }
    wxSpinButton* GetLightSpin() const { return m_lightSpin; }
    wxCheckBox* GetOnFacesBox() const { return m_onFacesBox; }
    wxCheckBox* GetOnGroundBox() const { return m_onGroundBox; }
    wxCheckBox* GetFromEdgesBox() const { return m_fromEdgesBox; }
    wxCheckBox* GetUseSunBox() const { return m_useSunBox; }
    int GetReducedHeight() const { return m_reducedHeight; }

protected:
    bool OnInitDialog() override;
    void LayoutContents(const wxSize& area) override;

private:
    void CreateControls();
    void InitPickersAndDateSlider();
    void InitIntensityControls();
    void SyncCheckBoxes();
    // Reads the pickers into the panel's time; false, after the year message, for a year the
    // settings cannot hold.
    bool ReadPickers();
    void SetMoreButtonState();
    void WriteIntensityControls(int which, bool box, bool spin, bool slider);

    CUtcTime m_time;
    int m_light = 80;
    int m_dark = 20;
    int m_lightPos = 80;
    int m_darkPos = 20;
    bool m_shown = false;
    bool m_fromEdges = false;
    bool m_onFaces = true;
    bool m_onGround = true;
    bool m_useSun = false;
    int m_reducedHeight = 0;
    bool m_bUpdating = false;
    bool m_bApplying = false;

    CButtonImageST* m_showButton = nullptr;
    wxChoice* m_timeZone = nullptr;
    CButtonImageST* m_moreButton = nullptr;
    wxStaticLine* m_line = nullptr;
    CTimeSliderCtrl* m_timeSlider = nullptr;
    CDTPicker* m_timePicker = nullptr;
    CDateSliderCtrl* m_dateSlider = nullptr;
    CDTPicker* m_datePicker = nullptr;
    CGradientSliderCtrl* m_lightSlider = nullptr;
    wxTextCtrl* m_lightBox = nullptr;
    wxSpinButton* m_lightSpin = nullptr;
    CGradientSliderCtrl* m_darkSlider = nullptr;
    wxTextCtrl* m_darkBox = nullptr;
    wxSpinButton* m_darkSpin = nullptr;
    wxCheckBox* m_onFacesBox = nullptr;
    wxCheckBox* m_onGroundBox = nullptr;
    wxCheckBox* m_fromEdgesBox = nullptr;
    wxCheckBox* m_useSunBox = nullptr;
};
