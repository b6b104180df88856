/*
 * Specialises the gradient slider for the days of a year. It draws a thumb bar and replaces the
 * tick drawing with comma-separated text labels, placed in boxes that ShadowSliders computes from
 * the channel and thumb rectangles. A static helper sets the range, the position and the season
 * gradient together.
 */
#include "ui/controls/DateSliderCtrl.h"

#include <wx/dc.h>

#include "platform/mfc/WxText.h"
#include "ui/controls/ShadowSliders.h"

CDateSliderCtrl::CDateSliderCtrl()
{
    // A non-zero width makes the base DrawThumb draw the bar instead of the standard thumb.
    m_nThumbBarWidth = kThumbBarWidth;
}

CDateSliderCtrl::~CDateSliderCtrl() = default;

void CDateSliderCtrl::SetLabels(const CString& fontName, const CString& labels)
{
    m_fontName = fontName;
    m_labels = labels;
    Refresh();
}

int CDateSliderCtrl::DrawTicks(CDC& dc)
{
    wxDC& out = dc.GetWxDC();
    const wxString face = m_fontName.IsEmpty() ? wxString("Arial") : ToWxString(m_fontName.GetString());
    out.SetFont(wxFont(wxFontInfo(wxSize(0, 12)).FaceName(face)));
    out.SetTextForeground(*wxBLACK);
    out.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    RECT channel;
    RECT thumb;
    GetChannelRect(channel);
    GetThumbRect(thumb);
    const std::vector<CString> labels = ShadowSliders::SplitLabels(m_labels);
    const std::vector<RECT> boxes =
        ShadowSliders::GetDateLabelBoxes(channel, thumb, static_cast<int>(labels.size()), IsCompactLayout());
    // Label i goes in box i; the boxes were asked for by the label count.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const RECT& box = boxes[i];
        out.DrawLabel(ToWxString(labels[i].GetString()),
                      wxRect(box.left, box.top, box.right - box.left, box.bottom - box.top),
                      wxALIGN_LEFT | wxALIGN_TOP);
    }
    // Tells the base class its own ticks are not wanted.
    return kSkipDefault;
}

void CDateSliderCtrl::SetupDateSlider(CDateSliderCtrl& slider, int daysInYear, int dayOfYear)
{
    // The range goes first because SetPos clamps into the current range.
    slider.SetRange(1, daysInYear);
    slider.SetPos(dayOfYear);
    // The base class uses these stops only while its start and end colours are equal, as they are
    // by default.
    slider.SetGradientStops({Rgb(255, 255, 255), Rgb(244, 188, 18), Rgb(255, 0, 0), Rgb(255, 255, 255)});
}
