/*
 * Keeps a tab bar in step with the model's scene list. SyncWith rebuilds every tab from the list,
 * while OnNotification applies one change at a time as it is announced. CreateBar subscribes the
 * bar to the page notification and the destructor removes it as an observer of every name. A
 * scene's tab is found by the scene's tab-information pointer, which is stored as the tab's data.
 */
#include "viewer/PageTabs.h"

#include "settings/PageList.h"
#include "settings/ZephyronPage.h"

namespace {

using orbisk::utils::CNotificationCenter;

// The values must match the codes that the page notifications carry in their payload.
enum : int32_t {
    kSceneAdded = 0,
    kSceneRemoved = 1,
    kSceneMoved = 2,
    kSceneSelected = 3,
    kSceneRenamed = 4,
    kAllScenesRemoved = 5,
};

}  // namespace

CPageTabs::CPageTabs() = default;

CPageTabs::~CPageTabs()
{
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

bool CPageTabs::CreateBar(wxWindow* frame)
{
    if (!Create(frame, kBarId))
        return false;
    CNotificationCenter::GetInstance().AddObserver(kPageNotification, this);
    return true;
}

void CPageTabs::SyncWith(CPageList* scenes)
{
    // -1 clears the selection; it is cleared before the tabs are deleted.
    SetCurSel(-1);
    DeleteAllTabs();
    if (!scenes)
        return;
    // An entry that is not a CZephyronPage gets no tab, so a tab's index can differ from its
    // scene's index in the list.
    for (int i = 0; i < scenes->GetCount(); ++i)
        if (auto* scene = As<CZephyronPage>(scenes->GetAt(i)))
            InsertTab(scene, GetTabCount());
    CZephyronPage* selected = scenes->GetSelectedPage();
    SetCurSel(selected ? FindTabByData(selected) : -1);
}

void CPageTabs::OnNotification(const char*, void* payload)
{
    const auto* notification = static_cast<const CPageNotification*>(payload);
    // A notification without a payload changes nothing.
    if (!notification)
        return;
    CZephyronPage* scene = notification->page;
    ITabInfo* info = scene;
    switch (notification->code) {
        case kSceneAdded:
            // The new tab goes at the scene's index in the scene list and becomes the selected
            // one.
            if (scene)
                SetCurSel(InsertTab(info, GetPageIndex(scene)));
            break;
        case kSceneRemoved:
            if (scene) {
                const int index = FindTabByData(info);
                // A scene without a tab is ignored.
                if (index >= 0)
                    DeleteTab(index);
            }
            break;
        case kSceneMoved:
            if (scene) {
                const int index = FindTabByData(info);
                if (index >= 0)
                    MoveTab(index, GetPageIndex(scene));
            }
            break;
        case kSceneSelected: SetCurSel(scene ? FindTabByData(info) : -1); break;
        case kSceneRenamed:
            if (scene)
                RefreshTabText(FindTabByData(info));
            break;
        // Clears the selection and every tab, as SyncWith does with a null list.
        case kAllScenesRemoved:
            SetCurSel(-1);
            DeleteAllTabs();
            break;
        default: break;
    }
}
