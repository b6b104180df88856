#pragma once
// CGradientSliderCtrl: an owner-drawn trackbar whose channel is painted as a colour gradient:
// two colours, or a list of stops, from the low end to the high end. It may draw a thin bar in
// place of the thumb, and a click anywhere on it moves the thumb there at once. The shadow
// panel's time and date sliders derive from it and draw their own ticks and labels.
//
// Painting goes item by item as a trackbar's custom drawing does: the channel (DrawChannel),
// the ticks (DrawTicks) and the thumb (DrawThumb); each returns kSkipDefault when it drew the
// item itself, or kDoDefault for the standard look. Coordinates are client pixels; rectangles
// exclude their right and bottom edges.
//
// The parent hears of the position through scroll events that carry the slider's id:
// wxEVT_SCROLL_THUMBTRACK while the thumb follows the mouse, and wxEVT_SCROLL_CHANGED when a
// click or a drag has set it, always with the horizontal orientation.

#include <vector>

#include <wx/control.h>
#include <wx/pen.h>

#include "platform/mfc/DC.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CGradientSliderCtrl : public wxControl {
public:
    // Results of the item drawing routines.
    static constexpr int kDoDefault = 0;
    static constexpr int kSkipDefault = 4;
    // The channel's thickness across the slider, and the standard thumb's size along and
    // across it.
    static constexpr int kChannelThickness = 10;
    static constexpr int kThumbLength = 11;
    static constexpr int kThumbThickness = 20;

    CGradientSliderCtrl();
    ~CGradientSliderCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, bool vertical = false);

    // The trackbar's own state. The position stays within the range.
    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    void SetPos(int position);
    int GetPos() const { return m_nPos; }
    // A band of the channel in the selection colour; an empty selection (start not below the
    // end) shows none.
    void SetSelection(int start, int end);
    void GetSelection(int& start, int& end) const;
    bool IsVertical() const { return m_bVertical; }

    void SetStartColor(COLORREF colour);
    void SetEndColor(COLORREF colour);
    COLORREF GetStartColor() const { return m_crStart; }
    COLORREF GetEndColor() const { return m_crEnd; }
    // Colours spread evenly over the channel; they replace the two colours while those are
    // equal. None, or at least two.
    void SetGradientStops(const std::vector<COLORREF>& stops) { m_stops = stops; }
    // Thumb and channel at the top, leaving room below for labels drawn with the ticks.
    void SetCompactLayout(bool compact) { m_bCompactLayout = compact; }
    bool IsCompactLayout() const { return m_bCompactLayout; }
    // 0 draws the standard thumb.
    void SetThumbBarWidth(int width) { m_nThumbBarWidth = width; }

    // Paints the slider as it is now into the device context at (0, 0); the window's paint
    // handler does the same through an off-screen bitmap.
    void DrawItem(wxDC& target);
    // The mouse went down at the client point: the position jumps there.
    void ClickAt(int x, int y);

    wxSize DoGetBestSize() const override;

    virtual void GetThumbRect(RECT& rect) const;
    virtual void GetChannelRect(RECT& rect) const;
    virtual int DrawChannel(CDC& dc, const RECT& channel, bool horizontal);
    // GetLabelText in 12-pixel Arial, black, from the middle of the channel's top edge.
    virtual void DrawLabel(CDC& dc);
    // The base gives the next value of a running number of the program.
    virtual CString GetLabelText();
    virtual int DrawTicks(CDC& dc);
    virtual int DrawThumb(CDC& dc);
    // The stops spread along the rectangle's longer side; one stop fills it flat.
    virtual void FillMultiGradient(CDC& dc, const RECT& rect, const std::vector<COLORREF>& stops);
    // From start to end in bands of at most one per pixel: left to right when horizontal,
    // else bottom to top.
    virtual void FillGradient(CDC& dc, const RECT& rect, COLORREF start, COLORREF end, bool horizontal);

protected:
    // The width of the date and time sliders' thumb bars.
    static constexpr int kThumbBarWidth = 5;
    // A colour reference of the channels' low bytes.
    static constexpr COLORREF Rgb(int red, int green, int blue)
    {
        return static_cast<COLORREF>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
    }

    void UpdateEdgeColors();
    void CreateEdgePens();
    // The labels' pen: 12-pixel Arial, black, over what is drawn. Gives the channel's rectangle.
    wxDC& BeginLabels(CDC& dc, RECT& channel) const;

    wxPen m_penDarkEdge;
    wxPen m_penShadowEdge;
    wxPen m_penLightEdge;
    wxPen m_penFaceEdge;
    COLORREF m_crSelection;
    COLORREF m_crStart;
    COLORREF m_crEnd;
    COLORREF m_crDarkEdge = 0;
    COLORREF m_crShadowEdge = 0;
    COLORREF m_crLightEdge = 0;
    COLORREF m_crFaceEdge = 0;
    std::vector<COLORREF> m_stops;
    bool m_bCompactLayout = false;
    int m_nThumbBarWidth = 0;

private:
    void Paint(CDC& dc);
    void DrawStandardThumb(wxDC& dc, const RECT& thumb) const;
    int PositionAt(int x, int y) const;
    void SendScroll(wxEventType type);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    bool m_bVertical = false;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPos = 0;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
};
