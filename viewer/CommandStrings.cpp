/*
 * Maps command ids to fixed English strings and hands back either half of a string, translated.
 * Each string is a status-bar prompt, optionally followed by a line break and a tooltip.
 * FindCommandString finds a row by binary search over the table. GetCommandPrompt and
 * GetCommandTooltip split the row's text at its first line break and pass the chosen half through
 * Translated. The table must stay in ascending id order, or the search can miss rows that are
 * there.
 */
#include "viewer/CommandStrings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"

namespace {

// One row of the table: a command id and its untranslated text, with the prompt and tooltip joined
// by a line break.
struct CommandString {
    int id;
    const char* text;
};

// Sorted by id.
const CommandString kCommandStrings[] = {
    {1097, "Adjust the shadow date.\nDate"},
    {1098, "Adjust the shadow time.\nTime"},
    {1212, "Activate the Shadows panel.\nShadow Settings"},
    {1213, "Toggle shadows on/off in the model.\nShow/Hide Shadows"},
    {1304, "Opening %s..."},
    {10501, "Move the camera to the top view of the model.\nTop"},
    {10502, "Move the camera to the front view of the model.\nFront"},
    {10503, "Move the camera to the right view of the model.\nRight"},
    {10504, "Move the camera to the left view of the model.\nLeft"},
    {10505, "Move the camera to the back view of the model.\nBack"},
    {10506, "Move the camera to the bottom view of the model.\nBottom"},
    {10507, "Move the camera to the nearest isometric view of the model.\nIso"},
    {10508, "Orbit the camera view about the model.\nOrbit"},
    {10509, "Zoom the camera view in or out.\nZoom"},
    {10510, "Display only edges in the model\nWireframe"},
    {10511, "Hide all back edges and face colors in the model.\nHidden Line"},
    {10512, "Display the model with solid colored faces.\nShaded"},
    {10513, "Display the model with globally transparent faces\nX-Ray"},
    {10514, "Orbit the camera\nOrbit"},
    {10515, "Pan the camera\nPan"},
    {10516, "Zoom the camera\nZoom"},
    {10517, "Walk with the camera\nWalk"},
    {10518, "Turn (pan) the camera\nTurn"},
    {10519, "Toggle perspective viewing on or off\nPerspective"},
    {10520, "Walk with the camera\nWalk"},
    {10521, "View preferences dialog\nPreferences"},
    {10522, "Show or hide the drawing axes\nDisplay axes"},
    {10523, "Pan the camera view vertically or horizontally.\nPan"},
    {10524, "Zoom the camera to show everything inside the selected window.\nZoom Window"},
    {10525, "Pivot camera view about a stationary point.\nLook Around"},
    {10526, "Zoom the camera to show everything inside the selected window.\nZoom Window"},
    {10527, "Zoom the camera view in or out to show the entire model.\nZoom Extents"},
    {10528, "Zoom Window\nZoom Window"},
    {10529, "Undo to the previous camera view.\nPrevious"},
    {10530, "Exit camera operation\nExit Camera"},
    {10531, "Show or hide the standard toolbar\nstandard toolbar"},
    {10532, "Show or hide the camera toolbar\ncamera toolbar"},
    {10533, "Display Shadow Information\nDisplay Shadow Information"},
    {10534, "Show or hide the scene tabs\nToggle Scene Tabs"},
    {10535, "Display the next scene\nNext Scene"},
    {10536, "Display the previous scene\nPrevious Scene"},
    {10537, "Show or hide the standard views toolbar\nstandard views toolbar"},
    {10538, "Activate the Model Info window.\nModel Info"},
    {10539, "Display the model with textured faces\nShaded With Textures"},
    {10545, "Toggle shadows on and off.\nShadows"},
    {10546, "Show or hide the shadow toolbar\nShadow toolbar"},
    {10551, "Toggle between large and small toolbar buttons.\nToggle Button Size"},
    {10552, "Play/pause scene-based animation in the model.\nAnimation"},
    {10579, "File Properties\nFile Properties"},
    {10580, "Show or hide the display settings\nToggle display settings"},
    {10590, "Change model location"},
    {10593, "Display the model with only front and back face colors\nMonochrome"},
    {10596, "X-ray Mode\nX-ray Mode"},
    {10597, "Wireframe\nWireframe"},
    {10598, "Hidden Line\nHidden Line"},
    {10599, "Shaded\nShaded"},
    {10600, "Shaded With Textures\nShaded With Textures"},
    {10601, "Monochrome\nMonochrome"},
    {10602, "Shadows\nShadows"},
    {10603, "Profile Edges\nProfile Edges"},
    {10604, "Extended Edges\nExtended Edges"},
    {10605, "Jitter Edges\nJitter Edges"},
    {10619, "Display the model with back edges dashed\nBack Edges"},
    {21494, "Field of View\nField of View"},
    {57345, "Ready"},
    {57600, "Start an empty model\nNew"},
    {57601, "Open a model\nOpen"},
    {57606, "Choose the printer and its settings\nPrint Setup"},
    {57607, "Print the view\nPrint"},
    {57609, "Show the printed page on the screen\nPrint Preview"},
    {57616, "Open this model"},
    {57617, "Open this model"},
    {57618, "Open this model"},
    {57619, "Open this model"},
    {57664, "Show the program's version\nAbout"},
    {57665, "Quit the program\nExit"},
    {59394, "Transparent Materials\nTransparent Materials"},
    {59395, "Use Sun for Shading\nUse Sun for Shading"},
};

// Passes the English text through the string table's translation and converts the result to a
// wxString for the toolkit.
wxString Translated(const std::string& text)
{
    return ToWxString(orbisk::utils::TranslateString(text.c_str()).GetString());
}

}  // namespace

const char* FindCommandString(int id)
{
    // The comparator orders rows by id against the bare key, so the search lands on the first row
    // whose id is not below the one asked for. For 10540 it lands on 10545, the row after 10539.
    const auto* found = std::lower_bound(std::begin(kCommandStrings), std::end(kCommandStrings), id,
                                         [](const CommandString& row, int key) { return row.id < key; });
    // The end is checked before the row is read. A landing row with another id means no string: in
    // the example above, 10545 differs from 10540, so the result is null.
    return found != std::end(kCommandStrings) && found->id == id ? found->text : nullptr;
}

wxString GetCommandPrompt(int id)
{
    const char* text = FindCommandString(id);
    // An id without a row gives an empty prompt without calling the translation.
    if (!text)
        return {};
    // Only the first line break counts. A text without one, such as "Opening %s...", is all
    // prompt.
    const char* lineBreak = std::strchr(text, '\n');
    // For 10508 this translates "Orbit the camera view about the model.", leaving out "Orbit".
    return Translated(lineBreak ? std::string(text, lineBreak) : std::string(text));
}

wxString GetCommandTooltip(int id)
{
    const char* text = FindCommandString(id);
    // strchr is only called on a found text, since searching a null pointer is undefined.
    const char* lineBreak = text ? std::strchr(text, '\n') : nullptr;
    // The tooltip starts just past the break, so 10501 gives a translated "Top". A text with no
    // break, such as 57345's "Ready", gives an empty, untranslated string.
    return lineBreak ? Translated(lineBreak + 1) : wxString();
}
