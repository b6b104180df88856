/*
 * Walks a window's tree of child controls and reports, one readable line each, every control that
 * would show cut off: outside its parent's client area, without area, narrower than its own label,
 * shorter than the toolkit needs, or with a list column narrower than its heading. Check does the
 * walk and appends to one fault vector passed down the recursion. FindOverlappingControls instead
 * compares the shown children of one parent in pairs. The windows are only read, never moved or
 * resized.
 */
#include "tests/support/LayoutCheck.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace {

// Builds the name used in every fault line: the wx class name when the window has class info,
// otherwise the word window, then the id and, if not empty, the label, as in wxButton #5 "OK".
std::string Describe(const wxWindow& window)
{
    std::string text = window.GetClassInfo()
                           ? std::string(wxString(window.GetClassInfo()->GetClassName()).utf8_str())
                           : std::string("window");
    text += " #" + std::to_string(window.GetId());
    const wxString label = window.GetLabel();
    if (!label.empty())
        text += " \"" + std::string(label.utf8_str()) + "\"";
    return text;
}

int TextWidth(wxWindow& window, const wxString& text)
{
    wxClientDC dc(&window);
    dc.SetFont(window.GetFont());
    wxCoord width = 0;
    wxCoord height = 0;
    // Stripping menu codes keeps a mnemonic ampersand or accelerator out of the measure, and the
    // multi-line extent gives the widest line of a label broken over lines.
    dc.GetMultiLineTextExtent(wxStripMenuCodes(text), &width, &height);
    return width;
}

// The width the control's own text needs; 0 for controls that show no label of their own.
int NeededWidth(wxWindow& window)
{
    const wxString label = window.GetLabel();
    // A window with children of its own is not measured against its label; its children are
    // checked when Check recurses into them.
    if (label.empty() || !window.GetChildren().empty())
        return 0;
    if (dynamic_cast<const wxStaticText*>(&window) || dynamic_cast<const wxCheckBox*>(&window) ||
        dynamic_cast<const wxRadioButton*>(&window) || dynamic_cast<const wxButton*>(&window))
        return TextWidth(window, label);
    // Owner-drawn labels keep the plain control's class and say what they need themselves.
    if (window.GetClassInfo() == wxCLASSINFO(wxControl))
        return window.GetBestSize().x;
    // Subclasses of wxControl with class info of their own also end here, since the test above
    // compares classes exactly.
    return 0;
}

// Entry fields, drop-down lists and spin buttons squeezed below the height the toolkit needs
// for them are cut (and the toolkit complains of the negative room it is given).
bool NeedsItsHeight(const wxWindow& window)
{
    if (const auto* box = dynamic_cast<const wxTextCtrl*>(&window))
        return !box->IsMultiLine();
    return dynamic_cast<const wxChoice*>(&window) || dynamic_cast<const wxComboBox*>(&window) ||
           dynamic_cast<const wxSpinButton*>(&window);
}

void Check(wxWindow& window, std::vector<std::string>& faults)
{
    const wxSize area = window.GetClientSize();
    for (wxWindow* child : window.GetChildren()) {
        // Hidden and top-level children are skipped with their whole subtree, since the continue
        // also passes over the recursion.
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const wxRect rect = child->GetRect();
        // The rect is in the parent's client coordinates and GetRight is x plus width minus one,
        // so in a client area 100 wide a child at x 90 that is 10 wide ends at 99 and passes,
        // while one 11 wide ends at 100 and is reported.
        if (rect.x < 0 || rect.y < 0 || rect.GetRight() >= area.x || rect.GetBottom() >= area.y)
            faults.push_back(Describe(*child) + " at " + std::to_string(rect.x) + "," +
                             std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
                             std::to_string(rect.height) + " leaves its parent's " + std::to_string(area.x) +
                             "x" + std::to_string(area.y));
        if (rect.width <= 0 || rect.height <= 0)
            faults.push_back(Describe(*child) + " has no area");
        if (const int needed = NeededWidth(*child); rect.width < needed)
            faults.push_back(Describe(*child) + " is " + std::to_string(rect.width) + " wide for a text of " +
                             std::to_string(needed));
        if (NeedsItsHeight(*child) && rect.height < child->GetBestSize().y)
            faults.push_back(Describe(*child) + " is " + std::to_string(rect.height) +
                             " tall where it needs " + std::to_string(child->GetBestSize().y));
        if (auto* list = dynamic_cast<wxListCtrl*>(child); list && list->InReportView()) {
            for (int column = 0; column < list->GetColumnCount(); ++column) {
                wxListItem heading;
                // Only report view has headings; the text mask makes GetColumn fill in the heading
                // text, which is then measured in the list's font.
                heading.SetMask(wxLIST_MASK_TEXT);
                list->GetColumn(column, heading);
                const int needed = TextWidth(*list, heading.GetText());
                if (list->GetColumnWidth(column) < needed)
                    faults.push_back(Describe(*child) + " column " + std::to_string(column) + " \"" +
                                     std::string(heading.GetText().utf8_str()) + "\" is " +
                                     std::to_string(list->GetColumnWidth(column)) + " wide for " +
                                     std::to_string(needed));
            }
        }
        Check(*child, faults);
    }
}

}  // namespace

std::vector<std::string> FindClippedControls(wxWindow& top)
{
    std::vector<std::string> faults;
    // The top window itself is not checked against anything; the walk starts with its children.
    Check(top, faults);
    return faults;
}

std::vector<std::string> FindOverlappingControls(wxWindow& parent)
{
    std::vector<wxWindow*> shown;
    // Only direct children are compared, with no recursion; each pair is tested once, so n
    // controls give n(n-1)/2 tests and one line per intersecting pair.
    for (wxWindow* child : parent.GetChildren())
        if (child->IsShown() && !child->IsTopLevel() && !dynamic_cast<wxStaticBox*>(child))
            shown.push_back(child);
    std::vector<std::string> faults;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back(Describe(*shown[i]) + " and " + Describe(*shown[j]) + " overlap");
    return faults;
}
