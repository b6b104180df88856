#pragma once
// CPageTabs: the main frame's scene tabs, one per scene of the model, kept in step with the
// scene list through "Page Notification": scenes added (code 0), removed (1), moved (2),
// selected (3), renamed (4) and all removed (5). Each tab's item is the scene's tab
// information.

#include "support/NotificationCenter.h"
#include "ui/controls/TabBar.h"

class CPageList;

class CPageTabs : public CTabBar, public orbisk::utils::IObserver {
public:
    static constexpr int kBarId = 59402;

    CPageTabs();
    // Unsubscribes.
    ~CPageTabs() override;

    // The bar as the frame's child, subscribed to "Page Notification".
    bool CreateBar(wxWindow* frame);

    // One tab per scene of the list, in its order, the selected scene's selected; none for a
    // null list. Scene notifications are silent while a model file is read, so the tabs are
    // made again from the list whenever the document synchronises them.
    void SyncWith(CPageList* scenes);

    void OnNotification(const char* name, void* payload) override;
};
