/*
 * Moves window placement between a wx top-level window and the application profile. Save reads the
 * window into the Win32-style fields (GetFrom) and writes them. Restore reads the fields back,
 * using their current values as defaults, and applies them (ApplyTo) only when the normal
 * rectangle overlaps the virtual screen. ForEachValue gives both directions the same ten keys in
 * the same order.
 */
#include "ui/controls/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include <wx/toplevel.h>

#include "platform/mfc/WinApp.h"
#include "support/SystemQueries.h"

namespace {

// The ten values: the key and the field each one keeps.
template <typename Visit>
void ForEachValue(WINDOWPLACEMENT& placement, Visit visit)
{
    // The length field is never stored; the constructor and GetFrom set it.
    visit(L"wp.showCmd", placement.showCmd);
    visit(L"wp.flags", placement.flags);
    visit(L"wp.ptMinPosition.x", placement.ptMinPosition.x);
    visit(L"wp.ptMinPosition.y", placement.ptMinPosition.y);
    visit(L"wp.ptMaxPosition.x", placement.ptMaxPosition.x);
    visit(L"wp.ptMaxPosition.y", placement.ptMaxPosition.y);
    visit(L"wp.left", placement.rcNormalPosition.left);
    visit(L"wp.right", placement.rcNormalPosition.right);
    visit(L"wp.top", placement.rcNormalPosition.top);
    visit(L"wp.bottom", placement.rcNormalPosition.bottom);
}

RECT VirtualScreen()
{
    orbisk::utils::ScreenRect screen{};
    orbisk::utils::GetScreenRect(screen);
    // Width and height become an exclusive right and bottom edge, matching the stored rectangle.
    return {screen.left, screen.top, screen.left + screen.width, screen.top + screen.height};
}

// One axis of a span start..end brought inside low..high: moved, and cut when longer. The
// profile's values may be anything, so the arithmetic is wide enough for any of them.
void FitSpan(LONG& start, LONG& end, LONG low, LONG high)
{
    // Example on a 0..1920 axis: 1800..2300 keeps its length of 500 and moves to 1420..1920.
    // -100..2500 is cut to 0..1920. An end before its start gives length 0.
    const std::int64_t length = std::clamp<std::int64_t>(std::int64_t{end} - start, 0, std::int64_t{high} - low);
    start = static_cast<LONG>(std::clamp<std::int64_t>(start, low, high - length));
    end = static_cast<LONG>(start + length);
}

}  // namespace

CWindowPlacement::CWindowPlacement() : WINDOWPLACEMENT{}
{
    length = sizeof(WINDOWPLACEMENT);
}

void CWindowPlacement::LoadFromProfile(const wchar_t* section)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    ForEachValue(*this, [&](const wchar_t* key, auto& field) {
        // The stored int is converted to the field's own type, UINT or LONG.
        field = static_cast<std::remove_reference_t<decltype(field)>>(app->GetProfileInt(section, key, static_cast<int>(field)));
    });
}

void CWindowPlacement::SaveToProfile(const wchar_t* section) const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // A copy, because ForEachValue takes the record by non-const reference.
    WINDOWPLACEMENT copy = *this;
    ForEachValue(copy, [&](const wchar_t* key, auto& field) { app->WriteProfileInt(section, key, static_cast<int>(field)); });
}

void CWindowPlacement::Save(const wchar_t* section, const wxTopLevelWindow& window)
{
    GetFrom(window);
    SaveToProfile(section);
}

bool CWindowPlacement::Restore(const wchar_t* section, wxTopLevelWindow& window)
{
    LoadFromProfile(section);
    if (!IsNormalRectOnScreen())
        return false;
    // Any state other than maximised, minimised included, comes back normal.
    if (showCmd != SW_SHOWMAXIMIZED)
        showCmd = SW_SHOWNORMAL;
    ApplyTo(window);
    return true;
}

void CWindowPlacement::GetFrom(const wxTopLevelWindow& window)
{
    length = sizeof(WINDOWPLACEMENT);
    flags = 0;
    if (window.IsIconized())
        showCmd = SW_SHOWMINIMIZED;
    else if (window.IsMaximized())
        showCmd = SW_SHOWMAXIMIZED;
    else
        showCmd = SW_SHOWNORMAL;
    // A maximised or minimised window's rectangle is not its normal one.
    if (showCmd != SW_SHOWNORMAL)
        return;
    const wxRect rect = window.GetRect();
    // wx's right and bottom are the last pixel, while the stored edges lie one past it. Example: x
    // 100 and width 800 give left 100 and right 900.
    rcNormalPosition = {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
}

void CWindowPlacement::ApplyTo(wxTopLevelWindow& window) const
{
    const RECT& r = rcNormalPosition;
    // An empty or inverted rectangle leaves the window's size and position as they are.
    if (r.right > r.left && r.bottom > r.top) {
        // A size beyond what a window can have is cut, not wrapped round.
        const auto extent = [](LONG from, LONG to) {
            return static_cast<int>(std::min<std::int64_t>(std::int64_t{to} - from, 0x7FFF));
        };
        window.SetSize(r.left, r.top, extent(r.left, r.right), extent(r.top, r.bottom));
    }
    switch (showCmd) {
        case SW_SHOWMAXIMIZED: window.Maximize(true); break;
        case SW_SHOWMINIMIZED: window.Iconize(true); break;
        default:
            if (window.IsMaximized())
                window.Maximize(false);
            break;
    }
}

bool CWindowPlacement::IsNormalRectOnScreen() const
{
    const RECT screen = VirtualScreen();
    const RECT& r = rcNormalPosition;
    // The comparisons are strict: a rectangle that only touches the screen's edge does not count
    // as on it.
    return r.left < screen.right && screen.left < r.right && r.top < screen.bottom && screen.top < r.bottom;
}

RECT CWindowPlacement::GetVisibleNormalRect() const
{
    const RECT screen = VirtualScreen();
    RECT r = rcNormalPosition;
    FitSpan(r.left, r.right, screen.left, screen.right);
    FitSpan(r.top, r.bottom, screen.top, screen.bottom);
    return r;
}
