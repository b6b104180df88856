// The selection drawn on its own over a frame (as it is when a background photo hides the
// model): selected edges in the selection colour, nothing for an empty selection, a selection
// inside the component being edited in every placement of it, with what hangs on those
// placements brought up to date first.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Text.h"
#include "components/TextRasterizer.h"
#include "components/ZpFont.h"
#include "database/DefinitionList.h"
#include "database/FontManager.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/SelectionSet.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/view/ViewTestSupport.h"
#include "view/MemoryGLContext.h"
#include "view/ZphView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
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
        RecordGLStateBeforeDrawing();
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
    void TearDown() override
    {
        SetSceneGraphEnabled(m_sceneGraph);
        view.ResetDrawState();
        EXPECT_TRUE(GLStateIsClean());
    }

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

// A component placed three times, its second placement open for editing, one of its edges
// selected; a label glued to the placement being edited.
class EditedSelectionTest : public SelectionDrawingTest {
protected:
    void SetUp() override
    {
        SelectionDrawingTest::SetUp();
        auto* definition = new CComponentDefinition;
        model->GetRoot()->GetDefinitionList()->Add(definition);
        // The square's bottom edge runs from (-1, 3) to (1, 3).
        AddSquareFace(*definition, 0, 4, 1);
        for (double x : kPlacements) {
            auto* instance = new CComponentInstance;
            definition->AddInstance(instance);
            model->GetRoot()->AddEntity(instance);
            CTransform3d shift;
            shift.SetTranslation(CVector3d(x, 0, 0));
            instance->SetTransform(shift);
            placements.push_back(instance);
        }
        model->GetActivePath().PushBack(placements[1]);
        for (CDrawingElement* entity : definition->GetEntityList())
            if (auto* edge = dynamic_cast<CEdge*>(entity);
                edge && edge->GetMidpoint().y < 3.5 && edge->GetMidpoint().y > 2.5)
                selected = edge;
        ASSERT_TRUE(selected);
        model->GetSelection().Insert(selected);
        model->GetSelection().MarkSelected(true);
    }

    static constexpr double kPlacements[3] = {-4, 0, 4};
    CSuspendUndo unrecorded;
    std::vector<CComponentInstance*> placements;
    CEdge* selected = nullptr;
};

TEST_F(EditedSelectionTest, ASelectionInsideTheEditedComponentIsDrawnInEveryPlacement)
{
    // The placement being edited in the selection colour, the others faded as their contents
    // are.
    CRenderingOptions& options = *model->GetOptions();
    CColor faded;
    CColor::Lerp(faded, options.GetSelectedColor(), options.GetBackgroundColor(), options.GetInstanceFade());
    for (double x : kPlacements) {
        SCOPED_TRACE(x);
        const CColor expected = x == 0 ? options.GetSelectedColor() : faded;
        EXPECT_TRUE(PixelNear(SelectionAt(CPoint3d(x, 3, 0)), GLPixel{expected.red, expected.green, expected.blue, 255},
                              3));
    }
    // Between the placements nothing is drawn.
    EXPECT_TRUE(PixelNear(SelectionAt(CPoint3d(-2, 3, 0)), kWhitePixel, 2));
    EXPECT_TRUE(PixelNear(SelectionAt(CPoint3d(2, 3, 0)), kWhitePixel, 2));
}

TEST_F(EditedSelectionTest, WhatHangsOnThePlacementsOfTheEditedComponentIsRedrawnAfterTheEdit)
{
    TextImagesInstalled textImages;
    auto* label = new CText();
    model->GetRoot()->AddEntity(label);
    label->SetFont(dynamic_cast<CZpFont*>(model->GetFontManager()->GetFont(L"Arial", 0, 0, 12, nullptr, 0, 1.0)),
                   false);
    label->SetText(L"Door");
    model->GetRoot()->GetRelationshipMap().Add(new CRelationship(label, placements[2]));
    SetSceneGraphEnabled(false);
    view.PrepareFrame(false, 0);
    label->Draw(&view);
    IGLTextCache* cache = label->GetTextCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_GT(cache->GetWidth(), 0);

    view.DrawSelection();
    // Dropped, so that the next drawing lays the label out again.
    EXPECT_EQ(cache->GetWidth(), 0);
    EXPECT_TRUE(cache->GetText().IsEmpty());
}
