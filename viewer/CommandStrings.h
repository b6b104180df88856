#pragma once
// The strings of the viewer's commands: each is a status-bar prompt, optionally followed by a
// line break and the tooltip of the command's toolbar button. Both halves are translated when
// asked for.

#include <wx/string.h>

// The untranslated string of the command, null when the command has none.
const char* FindCommandString(int id);
// The text before the line break; empty without a string.
wxString GetCommandPrompt(int id);
// The text after the line break; empty without a string or without a line break.
wxString GetCommandTooltip(int id);
