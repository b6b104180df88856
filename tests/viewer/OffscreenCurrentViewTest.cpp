// While an offscreen bitmap view draws, it is the application's current view for everything that
// asks outside drawing (the tools through their host, the entities through the current-view
// source); what was current before is current again afterwards.

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

#include "database/CurrentModel.h"
#include "support/NotificationCenter.h"
#include "tools/Tool.h"
#include "tests/support/TopViewSetup.h"
#include "view/RenderBitmapView.h"
#include "viewer/AppServices.h"
#include "viewer/ViewerApp.h"

namespace {

// After every frame: the view that drew it and the current view as each party sees it.
class CurrentViewProbe : public orbisk::utils::IObserver {
public:
    struct Seen {
        IZphView* drawing;
        IZphView* application;
        IZphView* tools;
        IModelView* entities;
    };
    CurrentViewProbe() { Center().AddObserver("ViewRefreshNotification", this); }
    ~CurrentViewProbe() override { Center().RemoveObserver("ViewRefreshNotification", this); }
    void OnNotification(const char*, void* payload) override
    {
        seen.push_back({static_cast<IZphView*>(payload), GetCurrentZphView(), GetToolHost()->GetCurrentZphView(),
                        GetCurrentView()});
    }
    static orbisk::utils::CNotificationCenter& Center() { return orbisk::utils::CNotificationCenter::GetInstance(); }

    std::vector<Seen> seen;
};

}  // namespace

TEST(OffscreenCurrentView, TheBitmapViewIsCurrentWhileItDrawsAndTheOverrideBeforeComesBack)
{
    CViewerToolHost host;
    ICurrentViewSource* previousSource = SetCurrentViewSource(&host);
    IToolHost* previousHost = SetToolHost(&host);

    CZphView source;
    ASSERT_TRUE(SetUpTopView(source, 64));
    // The view a command made current before the image is drawn.
    SetCurrentZphView(&source);

    CurrentViewProbe probe;
    {
        CRenderBitmapView bitmap(&source, 24, 8);
        std::vector<uint8_t> pixels(64 * 64 * 4);
        ASSERT_EQ(bitmap.RenderWithTileRetry(64, 64, 4, 0, CRenderBitmapView::kModeNormal, GL_BGRA_EXT,
                                             GL_UNSIGNED_BYTE, false, 72.0f, 1.0f, pixels.data(), 0),
                  0);
        ASSERT_FALSE(probe.seen.empty());
        for (const CurrentViewProbe::Seen& seen : probe.seen) {
            EXPECT_EQ(seen.drawing, static_cast<IZphView*>(&bitmap));
            EXPECT_EQ(seen.application, seen.drawing);
            EXPECT_EQ(seen.tools, seen.drawing);
            EXPECT_EQ(seen.entities, static_cast<IModelView*>(seen.drawing));
        }
    }
    EXPECT_EQ(GetCurrentZphView(), static_cast<IZphView*>(&source));
    EXPECT_EQ(GetCurrentZphViewOverride(), static_cast<IZphView*>(&source));

    SetCurrentZphView(nullptr);
    SetToolHost(previousHost);
    SetCurrentViewSource(previousSource);
}
