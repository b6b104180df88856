#pragma once
// CTimeSliderCtrl: the shadow time slider, a gradient from day to night that runs over the
// minutes of the day from sunrise to sunset, labelled under its channel with the sunrise at
// the left end, a middle label ("Noon") and the sunset at the right end.

#include "settings/UtcTime.h"
#include "ui/controls/GradientSliderCtrl.h"

class CTimeSliderCtrl : public CGradientSliderCtrl {
public:
    CTimeSliderCtrl();
    ~CTimeSliderCtrl() override;

    // Each stores its label and repaints the slider.
    void SetStartLabel(const CString& text);
    void SetMiddleLabel(const CString& text);
    void SetEndLabel(const CString& text);
    const CString& GetStartLabel() const { return m_startLabel; }
    const CString& GetMiddleLabel() const { return m_middleLabel; }
    const CString& GetEndLabel() const { return m_endLabel; }

    // The range over the minutes of the day from sunrise to sunset, labelled with both (the
    // translation of "%I:%M %p"), and the thumb on the time, kept inside the range.
    void ShowDaylight(CUtcTime sunrise, CUtcTime sunset, CUtcTime time);

    // The three labels in 12-pixel Arial on a transparent background; empty ones are skipped.
    int DrawTicks(CDC& dc) override;

    // The day's colours (white, light blue, blue, black) and the middle label.
    static void SetupTimeSlider(CTimeSliderCtrl& slider, const CString& middleLabel);

private:
    CString m_startLabel;
    CString m_middleLabel;
    CString m_endLabel;
};
