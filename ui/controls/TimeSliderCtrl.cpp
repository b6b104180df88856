/*
 * Fills the time slider's three labels, range and thumb from a daylight state that ShadowSliders
 * computes, and draws the labels itself. The label setters store text and repaint. ShowDaylight
 * sets the range, the end labels and the thumb together. DrawTicks places each non-empty label in
 * one of the boxes that ShadowSliders lays out under the channel, then returns kSkipDefault to the
 * base slider.
 */
#include "ui/controls/TimeSliderCtrl.h"

#include <wx/dc.h>

#include "platform/mfc/WxText.h"
#include "ui/controls/ShadowSliders.h"

namespace {

wxRect ToWxRect(const RECT& r)
{
    // A RECT gives its right and bottom as edges, while wxRect wants a width and a height, so left
    // 10 and right 50 become width 40.
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

CTimeSliderCtrl::CTimeSliderCtrl()
{
    m_nThumbBarWidth = kThumbBarWidth;
}

CTimeSliderCtrl::~CTimeSliderCtrl() = default;

void CTimeSliderCtrl::SetStartLabel(const CString& text)
{
    m_startLabel = text;
    Refresh();
}

void CTimeSliderCtrl::SetMiddleLabel(const CString& text)
{
    m_middleLabel = text;
    Refresh();
}

void CTimeSliderCtrl::SetEndLabel(const CString& text)
{
    m_endLabel = text;
    Refresh();
}

void CTimeSliderCtrl::ShowDaylight(CUtcTime sunrise, CUtcTime sunset, CUtcTime time)
{
    const ShadowSliders::TimeSliderState state = ShadowSliders::GetTimeSliderState(sunrise, sunset, time);
    SetRange(state.minimum, state.maximum);
    m_startLabel = state.startLabel;
    m_endLabel = state.endLabel;
    // One step off first, so that the thumb moves and repaints even at the same position.
    SetPos(state.position - 1);
    SetPos(state.position);
    Refresh();
}

int CTimeSliderCtrl::DrawTicks(CDC& dc)
{
    RECT channel;
    wxDC& out = BeginLabels(dc, channel);
    const std::vector<RECT> boxes = ShadowSliders::GetTimeLabelBoxes(channel, IsCompactLayout());
    const CString* labels[] = {&m_startLabel, &m_middleLabel, &m_endLabel};
    const int alignments[] = {wxALIGN_LEFT, wxALIGN_CENTER_HORIZONTAL, wxALIGN_RIGHT};
    // Boxes pair with labels and alignments by index: the first box holds the start label
    // left-aligned, the second the middle label centred, the third the end label right-aligned,
    // all at the box's top.
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (labels[i]->IsEmpty())
            continue;
        out.DrawLabel(ToWxString(labels[i]->GetString()), ToWxRect(boxes[i]), alignments[i] | wxALIGN_TOP);
    }
    return kSkipDefault;
}

void CTimeSliderCtrl::SetupTimeSlider(CTimeSliderCtrl& slider, const CString& middleLabel)
{
    // Four stops, passed to the gradient in this order from the slider's start to its end.
    slider.SetGradientStops({Rgb(255, 255, 255), Rgb(143, 183, 213), Rgb(97, 115, 255), Rgb(0, 0, 0)});
    slider.SetMiddleLabel(middleLabel);
}
