#pragma once
// The main window's menu bar and its accelerators. Item texts and status-bar prompts are
// translated when the bar is built; an item whose command is ticked by its update handler is
// made checkable. The text after a tab is the shortcut, in the key names wxWidgets reads.

#include <vector>

#include <wx/accel.h>

class CRecentFileList;
class wxMenuBar;

wxMenuBar* CreateMainMenuBar();

// The keys of the main window: the editing keys (which nobody handles), New, Open, Print, and
// Page Down and Page Up stepping through the scenes.
std::vector<wxAcceleratorEntry> GetMainAccelerators();

// The File menu's recent files between the separators around the place-holder "Recent File":
// one item per file ("&1 path" ...), or the greyed place-holder when the list is empty.
void UpdateRecentFileMenu(wxMenuBar& bar, const CRecentFileList* files);
