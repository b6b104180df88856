/*
 * Breaks tip text into lines no wider than a pixel width, where a caller-supplied measure function
 * gives the width of any piece. WrapTipLines cuts the text at line feeds and hands each piece to
 * WrapLine. WrapLine repeatedly peels off the longest prefix that fits, which FittingLength finds
 * by binary search, and cuts it back to the last space when there is one. WrapTipText joins the
 * result.
 */
#include "ui/controls/TipText.h"

namespace {

// The longest start of the line, at least one character, that fits.
size_t FittingLength(std::wstring_view line, int maxWidth,
                     const std::function<int(std::wstring_view)>& measure)
{
    // A binary search over prefix lengths, with the midpoint rounded up so that low always moves.
    // For a 10-character line where 6 characters fit: 1/10 then middle 6 fits, giving 6/10; middle
    // 8 fails, giving 6/7; middle 7 fails, giving 6/6, so it returns 6. At least 1 is returned
    // even when one character is too wide, so each pass of WrapLine shortens the line.
    size_t low = 1;
    size_t high = line.size();
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (measure(line.substr(0, middle)) <= maxWidth)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void WrapLine(std::wstring_view line, int maxWidth, const std::function<int(std::wstring_view)>& measure,
              std::vector<std::wstring>& lines)
{
    while (!line.empty() && measure(line) > maxWidth) {
        const size_t fits = FittingLength(line, maxWidth, measure);
        // A space right after the part that fits ends it as well as one inside it.
        const size_t space = line.substr(0, fits + 1).find_last_of(L' ');
        // space > 0 keeps a leading space from producing an empty line; in that case, or with no
        // space, the cut falls right after the characters that fit.
        if (space != std::wstring_view::npos && space > 0) {
            lines.emplace_back(line.substr(0, space));
            line.remove_prefix(space + 1);
            continue;
        }
        lines.emplace_back(line.substr(0, fits));
        line.remove_prefix(fits);
    }
    lines.emplace_back(line);
}

}  // namespace

std::vector<std::wstring> WrapTipLines(std::wstring_view text, int maxWidth,
                                       const std::function<int(std::wstring_view)>& measure)
{
    std::vector<std::wstring> lines;
    while (!text.empty()) {
        // A text ending in a line feed leaves text empty after the last removal, so the loop stops
        // with no empty last line; an empty text gives no lines at all.
        const size_t feed = text.find(L'\n');
        WrapLine(text.substr(0, feed), maxWidth, measure, lines);
        if (feed == std::wstring_view::npos)
            break;
        text.remove_prefix(feed + 1);
    }
    return lines;
}

std::wstring WrapTipText(std::wstring_view text, int maxWidth,
                         const std::function<int(std::wstring_view)>& measure)
{
    std::wstring joined;
    for (const std::wstring& line : WrapTipLines(text, maxWidth, measure)) {
        joined += line;
        joined += L'\n';
    }
    // Drops the feed appended after the last line.
    if (!joined.empty())
        joined.pop_back();
    return joined;
}
