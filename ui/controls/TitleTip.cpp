/*
 * Runs a popup tip. SetText splits the text at line feeds. ShowAt records where to show the tip
 * and then either waits on the show timer or calls ShowNow. ShowNow wraps the lines, sizes and
 * places the window through CalcWindowRect, and starts the hide timer. Both timers reach OnTimer
 * and are told apart by id. Hover checks come from the popup's own mouse moves or from RelayEvent
 * and hide the tip once the cursor leaves a square around the anchor; keys and clicks hide it too.
 */
#include "ui/controls/TitleTip.h"

#include <algorithm>
#include <string_view>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "platform/mfc/PixelExactDrawing.h"
#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "ui/controls/TipText.h"

CTitleTip::CTitleTip()
    : m_crTipText(GetSysColor(COLOR_INFOTEXT)),
      m_crTipBack(GetSysColor(COLOR_INFOBK)),
      m_showTimer(this, kShowTimerId),
      m_hideTimer(this, kHideTimerId)
{}

CTitleTip::~CTitleTip()
{
    m_showTimer.Stop();
    m_hideTimer.Stop();
}

bool CTitleTip::Create(wxWindow* owner)
{
    m_pOwner = owner;
    // The owner is recorded even when the popup cannot be created.
    if (!wxPopupWindow::Create(owner, wxBORDER_SIMPLE))
        return false;
    // All background drawing is left to Paint, which clears to the tip colour itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTitleTip::OnPaint, this);
    Bind(wxEVT_TIMER, &CTitleTip::OnTimer, this);
    Bind(wxEVT_MOTION, &CTitleTip::OnMouseMove, this);
    Bind(wxEVT_KEY_DOWN, &CTitleTip::OnSysKey, this);
    Bind(wxEVT_KEY_UP, &CTitleTip::OnSysKey, this);
    return true;
}

void CTitleTip::SetText(const CString& text)
{
    m_strTipText = text;
    m_tipLines.clear();
    // Only splitting happens here; wrapping waits for ShowNow, which measures with the window's
    // font, so GetLines differs before and after showing.
    std::wstring_view rest(text.GetString(), static_cast<size_t>(text.GetLength()));
    while (!rest.empty()) {
        const size_t feed = rest.find(L'\n');
        m_tipLines.emplace_back(std::wstring(rest.substr(0, feed)).c_str());
        if (feed == std::wstring_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
}

void CTitleTip::ShowAt(const wxPoint& point)
{
    m_showTimer.Stop();
    // The offset is added once here; CalcWindowRect uses it again only when it flips the tip to
    // the other side.
    m_ptRequest = point + wxPoint(m_sizeOffset.x, m_sizeOffset.y);
    // The anchor is the cursor at request time, not the requested point; the show timer's check
    // and the hover square both centre on it.
    m_ptAnchor = wxGetMousePosition();
    if (m_nShowDelay > 0) {
        m_showTimer.StartOnce(m_nShowDelay);
        return;
    }
    ShowNow();
}

void CTitleTip::ShowAtCursor()
{
    ShowAt(wxGetMousePosition());
}

void CTitleTip::Hide(bool clearText)
{
    // A hidden tip with a timer still running passes, so a pending show is cancelled.
    if (!IsShown() && !IsActive())
        return;
    m_showTimer.Stop();
    m_hideTimer.Stop();
    if (clearText)
        SetText(CString());
    wxPopupWindow::Hide();
}

bool CTitleTip::IsActive() const
{
    return m_showTimer.IsRunning() || m_hideTimer.IsRunning();
}

RECT CTitleTip::CalcWindowRect(const wxPoint& request, int width, int lineHeight, int lineCount, int margin,
                               const wxSize& offset, const wxSize& screen)
{
    RECT r;
    r.left = request.x;
    // The text width plus a margin on each side plus a 1-pixel frame on each side; with width 100
    // and margin 2 the tip is 106 wide. The height is the lines plus 2 pixels above and 2 below.
    r.right = r.left + width + 2 * margin + 2;
    r.top = request.y;
    r.bottom = r.top + lineCount * lineHeight + 4;
    if (r.right > screen.x) {
        // The right edge lands at the point's x less the offset.
        const int shift = width + 2 * (margin + offset.x) + 2;
        r.left -= shift;
        r.right -= shift;
    }
    if (r.bottom > screen.y) {
        // The same flip vertically: the bottom lands at the point's y less offset.y.
        const int shift = lineCount * lineHeight + 2 * offset.y + 4;
        r.top -= shift;
        r.bottom -= shift;
    }
    return r;
}

void CTitleTip::ShowNow()
{
    // A show timer that fires after the owner has lost the focus also ends here, with nothing
    // shown.
    if (!m_pOwner || wxWindow::FindFocus() != m_pOwner)
        return;
    const int t = m_nHoverTolerance;
    // The square starts t left of and t above the anchor and is 2t on each side; with t at 0 it is
    // empty, so any move while the tip is up hides it.
    m_rcHover = wxRect(m_ptAnchor.x - t, m_ptAnchor.y - t, 2 * t, 2 * t);
    // Wrapping replaces m_tipLines; showing again re-wraps lines that already fit, which leaves
    // them whole.
    WrapLines();
    const wxSize text = MeasureLines();
    const RECT r =
        CalcWindowRect(m_ptRequest, text.x, text.y, static_cast<int>(m_tipLines.size()), m_nMargin, m_sizeOffset,
                       wxSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    Raise();
    Show();
    Refresh();
    m_hideTimer.StartOnce(m_nHideDelay);
}

wxFont CTitleTip::GetTipFont() const
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

void CTitleTip::WrapLines()
{
    const wxFont font = GetTipFont();
    const auto measure = [&](std::wstring_view piece) {
        int width = 0;
        GetTextExtent(ToWxString(std::wstring(piece)), &width, nullptr, nullptr, nullptr, &font);
        return width;
    };
    std::vector<CString> wrapped;
    for (const CString& line : m_tipLines)
        for (const std::wstring& part :
             WrapTipLines(std::wstring_view(line.GetString(), static_cast<size_t>(line.GetLength())),
                          kTipWrapWidth, measure))
            wrapped.emplace_back(part.c_str());
    m_tipLines = std::move(wrapped);
}

wxSize CTitleTip::MeasureLines() const
{
    const wxFont font = GetTipFont();
    wxSize largest(0, 0);
    for (const CString& line : m_tipLines) {
        int width = 0;
        int height = 0;
        // An empty line is as tall as any other.
        GetTextExtent(line.GetLength() ? ToWxString(line.GetString()) : wxString("M"), &width, &height, nullptr,
                      nullptr, &font);
        if (!line.GetLength())
            width = 0;
        largest.x = std::max(largest.x, width);
        largest.y = std::max(largest.y, height);
    }
    return largest;
}

void CTitleTip::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Paint(dc);
}

void CTitleTip::Paint(wxDC& dc)
{
    UsePixelExactDrawing(dc);
    const wxColour back = ToWxColour(m_crTipBack);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetFont(GetTipFont());
    dc.SetTextForeground(ToWxColour(m_crTipText));
    dc.SetTextBackground(back);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    // Lines are spaced by the tallest line from 2 pixels down, which matches the 4 pixels
    // CalcWindowRect adds to the height.
    const int lineHeight = MeasureLines().y;
    for (size_t i = 0; i < m_tipLines.size(); ++i)
        dc.DrawText(ToWxString(m_tipLines[i].GetString()), m_nMargin, 2 + static_cast<int>(i) * lineHeight);
}

void CTitleTip::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kShowTimerId) {
        // The tip is shown only when the cursor is still within the tolerance of the anchor; this
        // check includes the far edges, which the hover square does not. Otherwise the request is
        // dropped.
        wxPopupWindow::Hide();
        const wxPoint cursor = wxGetMousePosition();
        const int t = m_nHoverTolerance;
        if (std::abs(cursor.x - m_ptAnchor.x) <= t && std::abs(cursor.y - m_ptAnchor.y) <= t)
            ShowNow();
        return;
    }
    if (event.GetId() == kHideTimerId)
        Hide(true);
}

void CTitleTip::OnMouseMove(wxMouseEvent& event)
{
    CheckHover(ClientToScreen(event.GetPosition()));
    event.Skip();
}

void CTitleTip::CheckHover(const wxPoint& screenPoint)
{
    if (m_bKeepOnMove)
        return;
    // The square holds its left and top edges, not its right and bottom ones.
    if (m_hideTimer.IsRunning() && !m_rcHover.Contains(screenPoint))
        Hide(true);
}

void CTitleTip::OnSysKey(wxKeyEvent& event)
{
    // Here only key events with Alt held hide the tip, whereas RelayEvent hides it on any key.
    if (event.AltDown() && (IsShown() || IsActive()))
        Hide(true);
    event.Skip();
}

void CTitleTip::RelayEvent(const wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP ||
        type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP ||
        type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP ||
        type == wxEVT_MIDDLE_DCLICK) {
        Hide(true);
        return;
    }
    if (type != wxEVT_MOTION)
        return;
    const auto& mouse = static_cast<const wxMouseEvent&>(event);
    // The position is taken as client coordinates of the source window; without a window source it
    // is used as if it were already in screen coordinates.
    auto* source = dynamic_cast<wxWindow*>(mouse.GetEventObject());
    CheckHover(source ? source->ClientToScreen(mouse.GetPosition()) : mouse.GetPosition());
}
