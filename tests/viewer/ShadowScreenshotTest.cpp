// View > Shadows in the running viewer: the example house, drawn on screen under its own sun,
// casts its shadow onto the ground once the command turns shadows on, on the scene-graph road
// the program draws with and on the immediate one.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "settings/ShadowInfo.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "view/ZphView.h"
#include "viewer/CommandIds.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerView.h"

namespace {

namespace fs = std::filesystem;


class ShadowScreenshotTest : public RunningViewerTest {
protected:
    void SetUp() override
    {
        RunningViewerTest::SetUp();
        ASSERT_TRUE(WaitForAPicture());
    }

    void TearDown() override
    {
        SetSceneGraphEnabled(m_sceneGraph);
        RunningViewerTest::TearDown();
    }

    // Pixels of the white ground around the house that the shadows darkened to less than two
    // thirds of their brightness.
    static size_t DarkenedGround(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < before.size(); i += 4) {
            const int r = before[i], g = before[i + 1], b = before[i + 2];
            const bool ground = r > 240 && g > 240 && b > 240;
            const int was = r + g + b;
            const int now = after[i] + after[i + 1] + after[i + 2];
            count += ground && now * 3 < was * 2;
        }
        return count;
    }

    bool m_sceneGraph = IsSceneGraphEnabled();
};

TEST_F(ShadowScreenshotTest, ViewShadowsPutsTheHousesShadowOnTheGround)
{
    CShadowInfo* shadows = View()->GetShadowInfo();
    ASSERT_TRUE(shadows);
    ASSERT_FALSE(shadows->GetShadowsShown());
    // The house's file leaves its shadow clock at the start of 1970 (a winter midnight, the sun
    // far below the horizon): the shadows are looked at on a summer evening instead, when the
    // sun in the west throws the house's shadow out in front of it.
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 19, 0, 0));
    ASSERT_GT(shadows->GetSunDirection().z, 0.1);

    for (bool sceneGraph : {true, false}) {
        SCOPED_TRACE(sceneGraph ? "scene graph" : "immediate");
        SetSceneGraphEnabled(sceneGraph);
        const std::vector<unsigned char> plain = Screenshot();
        SendCommand(ViewerCommand::kShadows);
        ASSERT_TRUE(shadows->GetShadowsShown());
        const std::vector<unsigned char> shadowed = Screenshot();
        const size_t pixels = static_cast<size_t>(m_width) * m_height;
        EXPECT_GT(DarkenedGround(plain, shadowed), pixels / 100) << "of " << pixels << " pixels";
        SendCommand(ViewerCommand::kShadows);
        EXPECT_FALSE(shadows->GetShadowsShown());
        EXPECT_EQ(DarkenedGround(plain, Screenshot()), 0u);
    }
}

}  // namespace
