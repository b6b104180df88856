#pragma once
// CDateSliderCtrl: the shadow date slider, running over the days of the year through the
// seasons' colours (white, amber, red, white), labelled under its channel with the month
// letters, evenly spaced from the first day to the last.

#include "ui/controls/GradientSliderCtrl.h"

class CDateSliderCtrl : public CGradientSliderCtrl {
public:
    CDateSliderCtrl();
    ~CDateSliderCtrl() override;

    // The font's face name (empty: Arial) and the labels, separated by commas.
    void SetLabels(const CString& fontName, const CString& labels);
    const CString& GetFontName() const { return m_fontName; }
    const CString& GetLabels() const { return m_labels; }

    // Each label left-aligned in its box (ShadowSliders::GetDateLabelBoxes) in 12-pixel type.
    int DrawTicks(CDC& dc) override;

    // Range 1..days with the thumb on the day, and the seasons' colours.
    static void SetupDateSlider(CDateSliderCtrl& slider, int daysInYear, int dayOfYear);

private:
    CString m_fontName;
    CString m_labels;
};
