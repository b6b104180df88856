#pragma once
// Whole frames with sun shadows on faces, drawn into an offscreen context with an 8-bit stencil
// buffer and read back: a model with nothing but its faces on a white background, shadows
// shown on faces, the shadow switches and the scene-graph switch put back after each test.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/GLPixelCheck.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/MemoryGLContext.h"
#include "view/ZphView.h"

// The ways a frame counts the volumes, and the road it draws them on.
struct ShadowCountingMode {
    const char* name;
    int32_t carmackReverse;
    bool singlePass;
    bool sceneGraph;
};

inline constexpr ShadowCountingMode kShadowCountingModes[] = {
    {"depth-pass", CShadowSwitches::kNever, true, false},
    {"depth-fail", CShadowSwitches::kAlways, true, false},
    {"depth-pass, two culled passes", CShadowSwitches::kNever, false, false},
    {"depth-fail, two culled passes", CShadowSwitches::kAlways, false, false},
    {"depth-pass, draw stages", CShadowSwitches::kNever, true, true},
    {"depth-fail, draw stages", CShadowSwitches::kAlways, true, true},
};

class ShadowFrameFixture : public ::testing::Test {
protected:
    ShadowFrameFixture(int width, int height) : width(width), height(height) {}

    void SetUp() override
    {
        auto context = CreateMemoryGLContext(width, height, 24, 8, 8, 32);
        ASSERT_TRUE(context);
        ASSERT_GE(context->GetStencilBits(), 8);
        model = new CZephyronModel();
        view.SetGLContext(context.release());
        RecordGLStateBeforeDrawing();
        // A slow frame on a busy machine must not drop the shadows for speed.
        view.SetDetailControlEnabled(false);
        view.SetModel(model);
        model->Release();
        view.SetViewportRect(0, 0, width, height);

        CRenderingOptions& options = *model->GetOptions();
        options.SetAxesShown(false);
        options.SetBackgroundColor(orbisk::utils::CColor(255, 255, 255, 255));
        options.SetDrawSky(false);
        options.SetDrawGround(false);

        shadows = model->GetShadowInfo();
        shadows->SetShadowsShown(true);
        shadows->SetOnFaces(true);
        shadows->SetOnGround(false);
    }
    void TearDown() override
    {
        GetShadowSwitches() = m_switches;
        SetSceneGraphEnabled(m_sceneGraph);
        view.ResetDrawState();
        EXPECT_TRUE(GLStateIsClean());
    }

    void Use(const ShadowCountingMode& mode)
    {
        GetShadowSwitches().carmackReverse = mode.carmackReverse;
        GetShadowSwitches().singlePassVolumes = mode.singlePass;
        SetSceneGraphEnabled(mode.sceneGraph);
    }
    // Midsummer on the tropic, so the sun stands overhead at noon and lower later in the day.
    void SetTropicSunAt(int hour)
    {
        shadows->SetLocation(CString(L"Nowhere"), CString(L"Tropic"), 0.0, 23.44);
        shadows->SetTimeZone(0.0);
        shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, hour, 0, 0));
    }
    void LookFrom(const orbisk::geometry::CPoint3d& eye, const orbisk::geometry::CPoint3d& target)
    {
        CCamera camera;
        camera.SetEyeTargetUp(eye, target, orbisk::geometry::CVector3d(0, 0, 1));
        view.SetCamera(camera, 0.0);
    }
    void Frame()
    {
        view.PrepareFrame(false, 0);
        glFinish();
    }
    // The point's pixel in GL window coordinates.
    void Window(const orbisk::geometry::CPoint3d& point, int& x, int& y)
    {
        orbisk::geometry::CPoint3d window;
        EXPECT_TRUE(view.ModelToScreen(point, window));
        x = static_cast<int>(window.x);
        y = height - 1 - static_cast<int>(window.y);
    }
    GLPixel Under(const orbisk::geometry::CPoint3d& point)
    {
        int x = 0;
        int y = 0;
        Window(point, x, y);
        return ReadGLPixel(x, y);
    }

    const int width;
    const int height;
    CShadowSwitches m_switches = GetShadowSwitches();
    bool m_sceneGraph = IsSceneGraphEnabled();
    CZphView view;
    CZephyronModel* model = nullptr;
    CShadowInfo* shadows = nullptr;
};
