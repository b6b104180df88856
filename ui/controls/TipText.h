#pragma once
// The line breaking of tips: a long text (a scene's description, a tool's hint) shows as a block
// a few hundred pixels wide instead of one line running off the screen.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Pixels: about sixty characters of the system's tip font.
constexpr int kTipWrapWidth = 400;

// The text's lines: broken at every line feed, then wherever a line measures wider than
// maxWidth, at the last space that fits (the space dropped) or, in a word wider than that, at
// the last character that fits. A final line feed adds no empty line. measure gives a piece
// of text's width in pixels.
std::vector<std::wstring> WrapTipLines(std::wstring_view text, int maxWidth,
                                       const std::function<int(std::wstring_view)>& measure);

// The same lines joined by line feeds.
std::wstring WrapTipText(std::wstring_view text, int maxWidth,
                         const std::function<int(std::wstring_view)>& measure);
