// The selection drawn on its own over a frame (as it is when a background photo hides the
// model): selected edges in the selection colour, nothing for an empty selection.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "components/Component.h"
#include "database/SelectionSet.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/GLPixelCheck.h"
#include "view/MemoryGLContext.h"
#include "view/ZphView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

constexpr int kSize = 120;

class SelectionDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto context = CreateMemoryGLContext(kSize, kSize, 24, 8, 8, 32);
        ASSERT_TRUE(context);
        model = new CZephyronModel();
        view.SetGLContext(context.release());
        view.SetModel(model);
        model->Release();
        view.SetViewportRect(0, 0, kSize, kSize);
        face = AddSquareFace(*model->GetRoot(), 0, 0, 2);
        CRenderingOptions& options = *model->GetOptions();
        options.SetAxesShown(false);
        options.SetDrawSky(false);
        options.SetDrawGround(false);
        options.SetSelectedColor(CColor(255, 0, 0, 255));
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        view.SetCamera(camera, 0.0);
    }
    void TearDown() override { SetSceneGraphEnabled(m_sceneGraph); }

    // A frame, wiped to white, then the selection alone over it.
    GLPixel SelectionAt(const CPoint3d& point)
    {
        SetSceneGraphEnabled(false);
        view.PrepareFrame(false, 0);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view.DrawSelection();
        glFinish();
        CPoint3d window;
        EXPECT_TRUE(view.ModelToScreen(point, window));
        return ReadGLPixel(static_cast<int>(window.x), kSize - 1 - static_cast<int>(window.y));
    }

    bool m_sceneGraph = IsSceneGraphEnabled();
    CZphView view;
    CZephyronModel* model = nullptr;
    CFace* face = nullptr;
};

}  // namespace

TEST_F(SelectionDrawingTest, ASelectedEdgeIsDrawnInTheSelectionColourAndNothingElse)
{
    CEdge* bottom = nullptr;
    for (CDrawingElement* entity : model->GetRoot()->GetEntityList())
        if (auto* edge = dynamic_cast<CEdge*>(entity); edge && !bottom)
            bottom = edge;
    ASSERT_TRUE(bottom);
    model->GetSelection().Insert(bottom);
    model->GetSelection().MarkSelected(true);

    const GLPixel onEdge = SelectionAt(bottom->GetMidpoint());
    EXPECT_GT(onEdge.r, 200) << onEdge;
    EXPECT_LT(onEdge.g, 60) << onEdge;
    // The face itself is not selected: the middle stays white.
    EXPECT_TRUE(PixelNear(SelectionAt(CPoint3d(0, 0, 0)), kWhitePixel, 2));
}

TEST_F(SelectionDrawingTest, AnEmptySelectionDrawsNothing)
{
    EXPECT_TRUE(PixelNear(SelectionAt(CPoint3d(0, -2, 0)), kWhitePixel, 2));
}

TEST_F(SelectionDrawingTest, HidingHiddenGeometryTakesHiddenElementsOutOfTheSelection)
{
    CRenderingOptions& options = *model->GetOptions();
    face->SetHidden(true);
    view.ToggleHiddenGeometry(true);
    EXPECT_TRUE(options.IsHiddenGeometryShown());
    model->GetSelection().Insert(face);
    model->GetSelection().MarkSelected(true);
    ASSERT_TRUE(face->IsSelected());

    view.ToggleHiddenGeometry(false);
    EXPECT_FALSE(options.IsHiddenGeometryShown());
    EXPECT_TRUE(model->GetSelection().IsEmpty());
    EXPECT_FALSE(face->IsSelected());
}
