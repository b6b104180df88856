/*
 * Builds the main window's menu bar from a flat table of rows, opening a new menu or sub-menu
 * whenever a row's menu or sub-menu text differs from the row before, so the rows of one menu must
 * stay together. The accelerators come from a fixed key table, each command id turned into its wx
 * id. The File menu's recent-file items are found by their ids and rebuilt from the application's
 * list: once while the bar is built, with no list, and again on each later call.
 */
#include "viewer/MenuBar.h"

#include <wx/menu.h>

#include <string>

#include "platform/mfc/Menu.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/Translated.h"
#include "viewer/CommandIds.h"
#include "viewer/CommandStrings.h"

namespace {

using namespace ViewerCommand;

// One row of the menu bar: its menu, a sub-menu ("" for the menu itself), the item's text
// (null for a separator), its id, and whether it is ticked by its update handler.
struct MenuRow {
    // Each text is translated when the bar is built; "" for subMenu puts the item straight on the
    // menu.
    const char* menu;
    const char* subMenu;
    const char* text;
    int id;
    bool checkable;
};

// Rows are grouped by menu; a sub-menu appears at its first row, and a row with "" in between ends
// it, so a later row naming the same sub-menu would open a second one.
const MenuRow kMenuBar[] = {
    {"&File", "", "&Open...\tCtrl+O", kFileOpen, false},
    {"&File", "", nullptr, 0, false},
    {"&File", "", "&Print...\tCtrl+P", kFilePrint, false},
    {"&File", "", "Print Pre&view", kFilePrintPreview, false},
    {"&File", "", "P&rint Setup...", kFilePrintSetup, false},
    {"&File", "", nullptr, 0, false},
    {"&File", "", "Recent File", kFirstRecentFile, false},
    {"&File", "", nullptr, 0, false},
    {"&File", "", "E&xit", kAppExit, false},
    {"&View", "&Toolbars", "&Camera", kCameraToolbar, true},
    {"&View", "&Toolbars", "St&yles", kStylesToolbar, true},
    {"&View", "&Toolbars", "S&hadows", kShadowToolbar, true},
    {"&View", "&Toolbars", "&Standard", kStandardToolbar, true},
    {"&View", "&Toolbars", "&Views", kViewsToolbar, true},
    {"&View", "&Toolbars", nullptr, 0, false},
    {"&View", "&Toolbars", "Large &Buttons", kLargeButtons, true},
    {"&View", "", nullptr, 0, false},
    {"&View", "", "&Hidden Geometry", kHiddenGeometry, true},
    {"&View", "", "Guides", kGuides, true},
    {"&View", "", "Section Planes", kSectionPlanes, true},
    {"&View", "", "Section Cuts", kSectionCuts, true},
    {"&View", "", "&Axes", kAxes, true},
    {"&View", "", "Shadows", kShadows, true},
    {"&View", "", nullptr, 0, false},
    {"&View", "Face Style", "X-ray", kXRay, true},
    {"&View", "Face Style", nullptr, 0, false},
    {"&View", "Face Style", "Wireframe", kWireframe, true},
    {"&View", "Face Style", "Hidden Line", kHiddenLine, true},
    {"&View", "Face Style", "Shaded", kShaded, true},
    {"&View", "Face Style", "Shaded With Textures", kTextured, true},
    {"&View", "Face Style", "Monochrome", kMonochrome, true},
    {"&View", "A&nimation", "P&revious Scene\tPgUp", kPreviousScene, false},
    {"&View", "A&nimation", "Ne&xt Scene\tPgDn", kNextScene, false},
    {"&View", "A&nimation", "&Play", kPlay, false},
    {"&Camera", "", "Previous", kPreviousView, false},
    {"&Camera", "", "Next", kNextView, false},
    {"&Camera", "Standard &Views", "&Top", kTop, false},
    {"&Camera", "Standard &Views", "B&ottom", kBottom, false},
    {"&Camera", "Standard &Views", "&Front", kFront, false},
    {"&Camera", "Standard &Views", "&Back", kBack, false},
    {"&Camera", "Standard &Views", "&Left", kLeft, false},
    {"&Camera", "Standard &Views", "&Right", kRight, false},
    {"&Camera", "Standard &Views", "&Iso", kIso, false},
    {"&Camera", "", nullptr, 0, false},
    {"&Camera", "", "P&arallel Projection", kParallelProjection, true},
    {"&Camera", "", "P&erspective", kPerspective, true},
    {"&Camera", "", nullptr, 0, false},
    {"&Camera", "", "&Orbit", kOrbit, true},
    {"&Camera", "", "&Pan", kPan, true},
    {"&Camera", "", "&Zoom", kZoom, true},
    {"&Camera", "", "Field Of View", kFieldOfView, true},
    {"&Camera", "", "Zoom &Window", kZoomWindow, true},
    {"&Camera", "", "Zoom &Extents", kZoomExtents, false},
    {"&Camera", "", "Zoom to P&hoto", kZoomToPhoto, false},
    {"&Camera", "", nullptr, 0, false},
    {"&Camera", "", "&Walk", kWalk, true},
    {"&Camera", "", "&Look Around", kLookAround, true},
    {"&Window", "", "Model Info", kModelInfo, true},
    {"&Window", "", nullptr, 0, false},
    {"&Window", "", "Display Settings", kDisplaySettings, true},
    {"&Window", "", "S&hadow Settings", kShadowSettings, true},
    {"&Window", "", nullptr, 0, false},
    {"&Window", "", "P&references...", kPreferences, false},
    {"&Help", "", "&About Viewer...", kAppAbout, false},
};

// The recent-file entries follow the place-holder's separator up to the next one.
wxMenu* FindFileMenu(wxMenuBar& bar, size_t& firstRecent)
{
    // Only the top-level items of each menu are searched, in order, and the first id in the
    // recent-file range wins. With the table above, File holds Open (0), a separator (1), the
    // three print items (2 to 4), a separator (5) and "Recent File" (6), so firstRecent is 6.
    for (size_t m = 0; m < bar.GetMenuCount(); ++m) {
        wxMenu* menu = bar.GetMenu(m);
        for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
            const int id = static_cast<int>(CommandIdFromWxId(menu->FindItemByPosition(i)->GetId()));
            if (id >= kFirstRecentFile && id < kFirstRecentFile + kRecentFileCount) {
                firstRecent = i;
                return menu;
            }
        }
    }
    // No recent-file item anywhere: the caller leaves the bar as it is.
    return nullptr;
}

}  // namespace

wxMenuBar* CreateMainMenuBar()
{
    auto* bar = new wxMenuBar;
    wxMenu* menu = nullptr;
    wxMenu* sub = nullptr;
    std::string menuText;
    std::string subText;
    for (const MenuRow& row : kMenuBar) {
        // The first row always opens a menu, since menu is still null.
        if (!menu || menuText != row.menu) {
            menu = new wxMenu;
            menuText = row.menu;
            bar->Append(menu, Translated(row.menu));
            // A new menu starts with no open sub-menu, even if its first row names one used in the
            // previous menu.
            sub = nullptr;
            subText.clear();
        }
        wxMenu* target = menu;
        if (*row.subMenu) {
            if (!sub || subText != row.subMenu) {
                sub = new wxMenu;
                subText = row.subMenu;
                menu->AppendSubMenu(sub, Translated(row.subMenu));
            }
            target = sub;
        } else {
            sub = nullptr;
            subText.clear();
        }
        // A separator row's id is ignored.
        if (!row.text)
            target->AppendSeparator();
        else
            target->Append(WxIdFromCommandId(static_cast<UINT>(row.id)), Translated(row.text),
                           GetCommandPrompt(row.id), row.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // With no list, the table's "Recent File" item is replaced at the same position by the greyed
    // place-holder.
    UpdateRecentFileMenu(*bar, nullptr);
    return bar;
}

// Some commands take two keys (Copy on Ctrl+C and Ctrl+Insert, Paste on Ctrl+V and Shift+Insert,
// Cut and Undo likewise); each key is its own entry.
std::vector<wxAcceleratorEntry> GetMainAccelerators()
{
    struct Key {
        int flags;
        int key;
        int command;
    };
    static const Key kKeys[] = {
        {wxACCEL_CTRL, 'C', kEditCopy},
        {wxACCEL_CTRL, 'N', kFileNew},
        {wxACCEL_CTRL, 'O', kFileOpen},
        {wxACCEL_CTRL, 'P', kFilePrint},
        {wxACCEL_CTRL, 'S', kFileSave},
        {wxACCEL_CTRL, 'V', kEditPaste},
        {wxACCEL_ALT, WXK_BACK, kEditUndo},
        {wxACCEL_SHIFT, WXK_DELETE, kEditCut},
        {wxACCEL_NORMAL, WXK_F6, kNextPane},
        {wxACCEL_SHIFT, WXK_F6, kPreviousPane},
        {wxACCEL_CTRL, WXK_INSERT, kEditCopy},
        {wxACCEL_SHIFT, WXK_INSERT, kEditPaste},
        {wxACCEL_NORMAL, WXK_PAGEDOWN, kNextScene},
        {wxACCEL_NORMAL, WXK_PAGEUP, kPreviousScene},
        {wxACCEL_CTRL, 'X', kEditCut},
        {wxACCEL_CTRL, 'Z', kEditUndo},
    };
    std::vector<wxAcceleratorEntry> entries;
    for (const Key& key : kKeys)
        entries.emplace_back(key.flags, key.key, WxIdFromCommandId(static_cast<UINT>(key.command)));
    return entries;
}

void UpdateRecentFileMenu(wxMenuBar& bar, const CRecentFileList* files)
{
    size_t position = 0;
    // The position is that of the first item found with a recent-file id, where the new items go.
    wxMenu* menu = FindFileMenu(bar, position);
    if (!menu)
        return;
    // Every item with any of the recent-file ids is destroyed, looping while one is still found,
    // so the place-holder or an earlier list leaves nothing behind.
    for (int i = 0; i < kRecentFileCount; ++i)
        while (wxMenuItem* item =
                   menu->FindChildItem(WxIdFromCommandId(static_cast<UINT>(kFirstRecentFile + i))))
            menu->Destroy(item);
    // A null list counts as empty; a longer list is cut to kRecentFileCount items.
    const int count = files ? std::min(files->GetSize(), kRecentFileCount) : 0;
    // An empty list brings back the single place-holder, with the first recent-file id, disabled
    // so it cannot be chosen.
    if (count == 0) {
        menu->Insert(position, WxIdFromCommandId(kFirstRecentFile), Translated("Recent File"),
                     GetCommandPrompt(kFirstRecentFile));
        menu->Enable(WxIdFromCommandId(kFirstRecentFile), false);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // "&" in a path would be taken for a mnemonic.
        wxString path = ToWxString((*files)[i].GetString());
        path.Replace("&", "&&");
        // The i-th file goes at position + i with id kFirstRecentFile + i. With three files found
        // at position 6, items 6, 7 and 8 read "&1 path", "&2 path" and "&3 path", so the digit is
        // the item's key. A path such as "A&B" becomes "A&&B" and shows as "A&B".
        menu->Insert(position + static_cast<size_t>(i),
                     WxIdFromCommandId(static_cast<UINT>(kFirstRecentFile + i)),
                     wxString::Format("&%d %s", i + 1, path), GetCommandPrompt(kFirstRecentFile + i));
    }
}
