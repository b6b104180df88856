#pragma once
// The layout of the frame's bars kept in the profile: an AUI perspective (which bars show,
// where they dock, their order and size) stored as the value "Perspective" of the section
// named by the caller ("Toolbars" for the main frame).

class wxAuiManager;

// False without an application profile to write to.
bool SaveBarState(const wxAuiManager& manager, const wchar_t* profileName);
// Applies the stored layout and updates the manager; false when none is stored or it does
// not fit the manager's panes (the current layout then stays).
bool LoadBarState(wxAuiManager& manager, const wchar_t* profileName);
