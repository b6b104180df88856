#pragma once

#include <string>
#include <vector>

class wxWindow;

// What a user would find cut off in a window laid out at the default font: every shown child
// must lie inside its parent's client area, every text control (label, check box, button) must
// be at least as wide as its text needs, every entry field, drop-down list and spin button as tall as
// the toolkit needs, and every list column at least as wide as its heading.
// Returns one line per fault, naming the control by its class, id and text; empty when all
// shows whole.
std::vector<std::string> FindClippedControls(wxWindow& top);

// Shown controls of one parent that cover part of each other, so that one cuts the other off
// (group boxes, drawn around their neighbours, are left out); one line per pair, empty when
// none does.
std::vector<std::string> FindOverlappingControls(wxWindow& parent);
