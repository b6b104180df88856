#pragma once
// CWindowPlacement: where a top-level window sits, kept in the application profile as ten
// "wp." integers under a section of the caller's ("MainFrame" for the main window), and put
// back only where it can be seen. The fields are the Win32 placement record's.

#include "platform/win32/WinTypes.h"

class wxTopLevelWindow;

inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

class CWindowPlacement : public WINDOWPLACEMENT {
public:
    CWindowPlacement();

    // Each value read with the field's current value as the default.
    void LoadFromProfile(const wchar_t* section);
    void SaveToProfile(const wchar_t* section) const;

    // Takes the window's placement, then writes it.
    void Save(const wchar_t* section, const wxTopLevelWindow& window);
    // Reads the profile and applies the placement unless its normal rectangle lies wholly
    // off the virtual screen (a monitor that has gone); false when nothing was applied. A
    // window saved minimised comes back normal; one saved maximised comes back maximised.
    bool Restore(const wchar_t* section, wxTopLevelWindow& window);

    // Takes the window's placement. A maximised or minimised window keeps the normal
    // rectangle already held: that is where it goes back to.
    void GetFrom(const wxTopLevelWindow& window);
    // Applies the placement as it is.
    void ApplyTo(wxTopLevelWindow& window) const;

    // The normal rectangle overlaps the virtual screen.
    bool IsNormalRectOnScreen() const;
    // The normal rectangle moved, and cut to the screen's size when larger, so that all of
    // it lies on the virtual screen: where a window stored on a detached monitor should
    // start instead.
    RECT GetVisibleNormalRect() const;
};
