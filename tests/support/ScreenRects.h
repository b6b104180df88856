#pragma once
// Where the X server shows a window, asked on the program's own connection rather than taken
// from the toolkit, which may still believe the place it asked for while a window manager put
// the window elsewhere.

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

// The rectangle the top-level window takes on the screen, with the frame its window manager
// drew round it (the window alone without a manager); empty while it is not on the screen.
// The window is found by its title, which must be the only one of its kind on the display.
wxRect FramedScreenRect(const wxTopLevelWindow& window);

// A window's client area on the screen.
wxRect ClientScreenRect(const wxWindow& window);
