/*
 * Finds where the X server shows a window by querying the program's own display connection.
 * FramedScreenRect syncs the connection, searches the window tree from the root, depth first, for
 * a viewable window whose WM name equals the title, then climbs to the child of the root that
 * contains it and reads that window's geometry. ClientScreenRect asks the toolkit alone.
 */
#include "tests/support/ScreenRects.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <string>

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

bool IsViewableWithTitle(Display* display, Window window, const std::string& title)
{
    XTextProperty name;
    // A window without a readable WM name is never a match.
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    // The property's nitems bytes bound the text, not a terminator; the buffer is freed before the
    // attribute query.
    const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors mapped, so an unmapped window with the
    // same title is passed over.
    return text == title && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

Window FindByTitle(Display* display, Window window, const std::string& title)
{
    // The window is checked before its children, so the first match in depth-first order wins and
    // a match's descendants are not searched.
    if (IsViewableWithTitle(display, window, title))
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    // The loop stops at the first child subtree that yields a window; 0 means none matched.
    for (unsigned i = 0; i < count && !found; ++i)
        found = FindByTitle(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// The window's ancestor that is a child of the root: the manager's frame, or the window.
Window Outermost(Display* display, Window window)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // Only the parent is needed; the child list is freed at once.
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // A parent equal to the root means window is a child of the root; a parent of 0 occurs at
        // the root itself.
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

}  // namespace

wxRect FramedScreenRect(const wxTopLevelWindow& window)
{
    Display* display = wxGetX11Display();
    if (!display)
        return wxRect();
    // XSync waits until the server has handled every request sent so far, so a window just shown
    // or moved is already mapped and placed when the tree is read.
    XSync(display, False);
    const Window client = FindByTitle(display, DefaultRootWindow(display), window.GetTitle().ToStdString(wxConvUTF8));
    const Window frame = client ? Outermost(display, client) : 0;
    XWindowAttributes attributes;
    if (!frame || !XGetWindowAttributes(display, frame, &attributes))
        return wxRect();
    // X width and height leave out the border, so it is added on both sides; x and y of a child of
    // the root are already screen coordinates.
    const int border = attributes.border_width;
    return wxRect(attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border);
}

wxRect ClientScreenRect(const wxWindow& window)
{
    return wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
}
