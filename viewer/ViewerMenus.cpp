/*
 * Builds run-time menus into platform menus. Each new item goes in at a position chosen from the
 * menu's first item, so it lands ahead of the framework's fixed tail. Each item's id is its
 * CCommand's id. When a CZphMenu popup is destroyed, the releases of its commands are queued, and
 * they run before the next popup is created. Also fills in the placeholders of support-table
 * values.
 */
#include "viewer/ViewerMenus.h"

#include <wx/menu.h>

#include <cstdio>

#include "database/IZphView.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "support/KeyValueTable.h"
#include "support/LanguageSettings.h"
#include "support/StringUtils.h"
#include "viewer/Command.h"

namespace {

// Recurses into sub-menus and queues the release of each non-separator item whose command id is
// dynamic. Ids are mapped back from the toolkit's ids first.
void QueueReleasesOf(const wxMenu& menu)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        const int id = static_cast<int>(CommandIdFromWxId(item->GetId()));
        if (const wxMenu* sub = item->GetSubMenu())
            QueueReleasesOf(*sub);
        else if (!item->IsSeparator() && IsDynamicCommandId(id))
            QueueCommandRelease(id);
    }
}

}  // namespace

CZphMenu::~CZphMenu()
{
    // The releases are queued while the items can still be read, before DestroyMenu takes them
    // away.
    if (wxMenu* menu = GetSafeMenu())
        QueueReleasesOf(*menu);
    DestroyMenu();
}

CZephyronMenuWin::CZephyronMenuWin(CMenu* menu, CZphMenu* ownedPopup) : m_menu(menu), m_ownedPopup(ownedPopup)
{}

CZephyronMenuWin::~CZephyronMenuWin()
{
    // Deletes only the popup it was given. A sub-menu wrapper deletes its menu through m_subMenu
    // instead.
    delete m_ownedPopup;
}

UINT CZephyronMenuWin::GetInsertPosition() const
{
    // With no menu, or an empty one, items go to position 0.
    const int count = m_menu ? m_menu->GetMenuItemCount() : 0;
    if (count <= 0)
        return 0;
    const UINT first = m_menu->GetMenuItemID(0);
    // Edit menu headed by Undo: in front of its last two items. For example, 10 items give
    // position 8, while the marker case below gives 6.
    if (count > 2 && first == kEditUndoCommand)
        return static_cast<UINT>(count - 2);
    if (count > 2 && first == kEditMenuMarkerCommand)
        return static_cast<UINT>(count - 4);
    // If the first recent-file item is never found, the item is appended at the end.
    if (count > 2 && first == ViewerCommand::kFileNew) {
        // In front of the separator that precedes the recent files.
        for (int position = 1; position < count; ++position)
            if (m_menu->GetMenuItemID(position) == ViewerCommand::kFirstRecentFile)
                return static_cast<UINT>(position - 1);
    }
    return static_cast<UINT>(count);
}

void CZephyronMenuWin::AddMenuItem(const wchar_t* text, void (*function)(), int stateFlags,
                                   int acceleratorParameter)
{
    if (!m_menu || !m_menu->GetSafeMenu())
        return;
    auto* command = new CCommandFunction(function);
    // Releases the command when it got no id or no item with its id is in the menu afterwards.
    AddCommandItem(text, command, stateFlags, acceleratorParameter);
    // Without an item to hold it the command would never be released.
    if (!command->HasId() || m_menu->GetMenuItemCount() <= 0 ||
        !m_menu->GetSafeMenu()->FindItem(WxIdFromCommandId(static_cast<UINT>(command->GetId()))))
        CCommand::Release(command);
}

void CZephyronMenuWin::AddCommandItem(const wchar_t* text, CCommand* command, int stateFlags,
                                      int acceleratorParameter)
{
    if (!m_menu || !m_menu->GetSafeMenu() || !command)
        return;
    // A command without an id is reported on stderr and gets no item.
    if (!command->HasId()) {
        // An item the frame's range handlers could never reach would look like it works.
        std::fprintf(stderr,
                     "The menu item \"%ls\" is left out: all %d command ids from %d to %d are in use.\n",
                     text ? text : L"", kCommandIdCount, kFirstCommandId, kLastCommandId);
        return;
    }
    CString itemText(text ? text : L"");
    // A non-empty accelerator text follows a tab: "Zoom" becomes "Zoom\t" followed by that text.
    const CString accelerator = ZephyronMenuHelper::GetAcceleratorText(acceleratorParameter);
    if (!accelerator.IsEmpty()) {
        itemText += L'\t';
        itemText += accelerator;
    }
    m_menu->InsertMenu(GetInsertPosition(), MF_BYPOSITION | MF_STRING, static_cast<UINT>(command->GetId()),
                       itemText.GetString());
    // A zero accelerator parameter leaves the command's own value as it was.
    command->SetStateFlags(stateFlags);
    if (acceleratorParameter != 0)
        command->SetAcceleratorParameter(acceleratorParameter);
}

void CZephyronMenuWin::AddSeparator()
{
    // Separators carry id 0 and are placed by the same rule as items.
    if (m_menu && m_menu->GetSafeMenu())
        m_menu->InsertMenu(GetInsertPosition(), MF_BYPOSITION | MF_SEPARATOR, 0u, nullptr);
}

CZephyronMenu* CZephyronMenuWin::AddSubMenu(const wchar_t* text)
{
    if (!m_menu || !m_menu->GetSafeMenu())
        return nullptr;
    auto* sub = new CMenu;
    // If creating the popup or inserting it fails, the new menu is deleted and null is returned.
    if (!sub->CreatePopupMenu() ||
        !m_menu->InsertMenu(GetInsertPosition(), MF_BYPOSITION | MF_POPUP, sub, text)) {
        delete sub;
        return nullptr;
    }
    // The wrapper owns no popup; m_subMenu holds the sub-menu object instead.
    auto* result = new CZephyronMenuWin(sub, nullptr);
    result->m_subMenu.reset(sub);
    return result;
}

bool CZephyronMenuWin::TrackPopup(int x, int y, IZphView* owner)
{
    CFrameWnd* frame = AfxGetMainWnd();
    if (!m_menu || !m_menu->GetSafeMenu() || !frame)
        return false;
    POINT point{x, y};
    // Without an owner view, x and y are taken as screen coordinates.
    if (owner)
        owner->ClientToScreen(point);
    return m_menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, frame);
}

CZephyronMenuWin* CreateZphPopupMenu()
{
    // Releases queued by destroyed popups run here, before the new menu gets any items.
    RunDeferredCommandReleases();
    auto* popup = new CZphMenu;
    // On failure the caller still gets a wrapper, over a null menu. Every add on it does nothing
    // and TrackPopup returns false. The caller deletes it as usual.
    if (!popup->CreatePopupMenu()) {
        delete popup;
        return new CZephyronMenuWin(nullptr, nullptr);
    }
    return new CZephyronMenuWin(popup, popup);
}

CZephyronMenu* ViewerMenuHelperUI::CreatePopupMenu()
{
    return CreateZphPopupMenu();
}

bool ViewerMenuHelperUI::ShowPopupMenu(CZephyronMenu* menu, int x, int y, IZphView* owner)
{
    // Only menus built as CZephyronMenuWin can be shown; any other kind gives false.
    auto* windowsMenu = dynamic_cast<CZephyronMenuWin*>(menu);
    return windowsMenu && windowsMenu->TrackPopup(x, y, owner);
}

void GetSupportValue(std::wstring& value, const std::wstring& key, const std::wstring& defaultValue)
{
    using orbisk::utils::CKeyValueTable;
    using orbisk::utils::CLanguageSettings;
    using orbisk::utils::ReplaceAll;
    CKeyValueTable& table = CKeyValueTable::GetInstance();
    // A missing file is looked for again next time.
    table.LoadSupportFile();
    // The default is used when the key is absent.
    value = table.GetValue(key, defaultValue);
    const CLanguageSettings& language = CLanguageSettings::GetInstance();
    ReplaceAll(value, L"{CULTURE}", language.GetLanguage());
    ReplaceAll(value, L"{QWS_CULTURE}", language.GetServiceCulture());
    // A server or version placeholder is replaced only when the table has a non-empty value for
    // it; otherwise the text stays as it is. Culture placeholders are filled before these, so a
    // culture placeholder inside a server value stays unfilled.
    for (const wchar_t* placeholder : {L"{VAULTRIX_SERVER}", L"{QWS_SERVER}", L"{VERSION}"}) {
        const std::wstring replacement = table.GetValue(placeholder);
        if (!replacement.empty())
            ReplaceAll(value, placeholder, replacement);
    }
    ReplaceAll(value, L"{PLATFORM}", L"win");
}

void GetSupportValue(std::wstring& value, const std::wstring& key)
{
    // With no default, a missing key still gets its placeholders filled, starting from an empty
    // string.
    GetSupportValue(value, key, std::wstring());
}
