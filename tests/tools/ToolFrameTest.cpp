// The active tool in a model view's frames, as a window view has its document's tools: the
// level-of-detail features the tool wants are kept for its frames, and its overlay is drawn
// over the model, into the frame or into the front buffer after it, only while the display
// settings show tool overlays.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "tools/CameraOrbitTool.h"
#include "tools/ToolManager.h"
#include "view/IFrameTools.h"

namespace {

constexpr int kFrameViewSize = 48;
const GLPixel kOverlayRed{255, 0, 0, 255};

// A model view whose tools are a manager of the test's, as a window view's are its document's.
class ViewWithTools : public CZphView {
public:
    ViewWithTools(const IClock& clock, CToolManager& tools) : CZphView(clock, clock), m_tools(tools) {}
    IFrameTools* GetFrameTools() override { return &m_tools; }

private:
    CToolManager& m_tools;
};

// A tool that asks for some features and paints a red square over the middle of the view,
// noting for every overlay whether it was drawn into the front buffer.
class SquareTool : public CTool {
public:
    SquareTool(int detailLevel, bool frontBuffer, std::vector<bool>& overlays)
        : m_detailLevel(detailLevel), m_frontBuffer(frontBuffer), m_overlays(overlays)
    {}
    int GetDetailLevel() override { return m_detailLevel; }
    bool UseXorOverlay() override { return m_frontBuffer; }
    void DrawOverlay(IZphView* view) override
    {
        m_overlays.push_back(IsOverlayLocked());
        view->SetLighting(false);
        view->SetColor(orbisk::utils::CColor(255, 0, 0, 255));
        view->BeginPrimitive(GL_QUADS);
        view->Vertex(-2, -2, 1);
        view->Vertex(2, -2, 1);
        view->Vertex(2, 2, 1);
        view->Vertex(-2, 2, 1);
        view->EndPrimitive();
    }

private:
    int m_detailLevel;
    bool m_frontBuffer;
    std::vector<bool>& m_overlays;
};

class ToolFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kFrameViewSize));
        CRenderingOptions& options = *view.GetRenderingOptions();
        options.SetAxesShown(false);
        options.SetDrawSky(false);
        options.SetDrawGround(false);
        options.SetBackgroundColor(orbisk::utils::CColor(255, 255, 255, 255));
    }
    void TearDown() override
    {
        manager.ClearTools(false, nullptr);
        view.ResetDrawState();
        EXPECT_TRUE(GLStateIsClean());
    }

    void Activate(CTool* tool) { ASSERT_TRUE(manager.SetTool(tool, 0, true)); }

    GLPixel Middle()
    {
        glFinish();
        return ReadGLPixel(kFrameViewSize / 2, kFrameViewSize / 2);
    }

    TempFolder config;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ManualClock clock;
    ManualTimerService timers;
    CToolManager manager;
    ViewWithTools view{clock, manager};
    std::vector<bool> overlays;
};

}  // namespace

TEST_F(ToolFrameTest, TheActiveToolKeepsItsFeaturesUnlessTheFrameIsForcedOtherwise)
{
    // The settings the fixture changed reset the detail at the first frame; then slow frames
    // until every feature is gone.
    view.PrepareFrame(false, 0);
    LevelOfDetailHelper& detail = *view.GetFrameState().detail;
    for (int i = 0; i < 40 && detail.GetEffectiveFeatures() != 1u; ++i) {
        detail.BeginFrame();
        clock.Advance(0.3);
        detail.EndFrame();
    }
    ASSERT_EQ(detail.GetEffectiveFeatures(), 1u);

    view.PrepareFrame(false, 0);
    EXPECT_EQ(view.GetFeatures(), 1u) << "no tool";
    Activate(new SquareTool(3, false, overlays));
    view.PrepareFrame(false, 0);
    EXPECT_EQ(view.GetFeatures(), 3u) << "the tool keeps textures";
    // Features a dialog asks for win over the tool's.
    view.SetRedrawFeatures(4);
    view.PrepareFrame(false, 0);
    EXPECT_EQ(view.GetFeatures(), 5u);
    Activate(new CCameraOrbitTool);
    view.PrepareFrame(false, 0);
    EXPECT_EQ(view.GetFeatures(), 1u) << "camera tools want nothing more";
}

TEST_F(ToolFrameTest, TheOverlayIsDrawnIntoTheFrameOnlyWhileToolOverlaysShow)
{
    Activate(new SquareTool(3, false, overlays));
    view.PrepareFrame(false, 0);
    EXPECT_TRUE(PixelNear(Middle(), kOverlayRed));
    EXPECT_EQ(overlays, std::vector<bool>{false});

    view.GetRenderingOptions()->SetShowToolOverlay(false);
    view.PrepareFrame(false, 0);
    EXPECT_TRUE(PixelNear(Middle(), kWhitePixel));
    EXPECT_EQ(overlays.size(), 1u);
}

TEST_F(ToolFrameTest, AFrontBufferOverlayIsDrawnOverTheFinishedFrameOnlyWhileToolOverlaysShow)
{
    Activate(new SquareTool(3, true, overlays));
    view.PrepareFrame(false, 0);
    EXPECT_TRUE(PixelNear(Middle(), kOverlayRed));
    // Once, after the frame, with frames locked out while it drew.
    EXPECT_EQ(overlays, std::vector<bool>{true});
    EXPECT_FALSE(IsOverlayLocked());

    view.GetRenderingOptions()->SetShowToolOverlay(false);
    view.PrepareFrame(false, 0);
    EXPECT_TRUE(PixelNear(Middle(), kWhitePixel));
    EXPECT_EQ(overlays.size(), 1u);
}
