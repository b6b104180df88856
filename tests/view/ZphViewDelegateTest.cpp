/*
 * Tests the camera history that the view's delegate keeps. Each case runs camera changes through
 * the view's begin, set and end calls, then checks the history's count, index and camera, where a
 * change's kind and the gap on the wall clock decide whether it merges with the entry before. One
 * case tests the key editing of measurement text.
 */
#include "view/ZphViewDelegate.h"

#include <gtest/gtest.h>

#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "platform/win32/WinTypes.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "tests/view/ViewTestSupport.h"
#include "view/ZphView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

class DelegateFixture : public ::testing::Test {
protected:
    DelegateFixture() : view(frameClock, wallClock)
    {
        model = new CZephyronModel();
        view.SetModel(model);
        // The fixture drops its own reference after the view takes the model, so the model pointer
        // stays valid only while the view keeps it.
        model->Release();
    }

    // A camera change of the kind that moves the eye to x.
    void Move(double x, int type)
    {
        // Begin comes before the camera is set and End after it, with End's argument as the
        // change's kind; Advance on wallClock between calls sets the gap that merging looks at.
        view.BeginCameraChange();
        CCamera camera = view.GetViewDefinition()->GetCamera();
        camera.SetEyeTargetUp(CPoint3d(x, -10, 0), CPoint3d(x, 0, 0), CVector3d(0, 0, 1));
        view.SetCamera(camera, 0.0);
        view.EndCameraChange(type);
    }
    double EyeX() { return view.GetViewDefinition()->GetCamera().GetEye().x; }
    CZphViewDelegate& Delegate() { return view.GetCamera().GetDelegate(); }
    CameraHistory& History() { return Delegate().GetHistory(); }

    ManualClock frameClock;
    ManualClock wallClock;
    CZphView view;
    CZephyronModel* model;
};

}  // namespace

TEST_F(DelegateFixture, HistoryKeepsTheLastFiveChanges)
{
    for (int i = 1; i <= 6; ++i)
        Move(i, 0);
    // Six changes leave five entries: the oldest is dropped and the index, 4, points at the
    // newest.
    EXPECT_EQ(History().GetCount(), 5);
    EXPECT_EQ(History().GetIndex(), 4);
}

TEST_F(DelegateFixture, QuickChangesOfOneKindMerge)
{
    struct Case {
        double gap;
        int entries;
    };
    // A gap of 1.5 merges the second change into the first entry and 2.5 does not, so the merge
    // limit lies between them.
    for (const Case& c : {Case{1.5, 1}, Case{2.5, 2}}) {
        view.ResetCameraHistory();
        Move(1, 3);
        wallClock.Advance(c.gap);
        Move(2, 3);
        EXPECT_EQ(History().GetCount(), c.entries) << c.gap;
    }
}

TEST_F(DelegateFixture, AnOptionChangeBreaksMerging)
{
    Move(1, 3);
    // Flipping X-ray marks the settings changed, so even a 0.5 gap starts a new entry.
    view.GetRenderingOptions()->SetXRay(!view.GetRenderingOptions()->GetXRay());
    EXPECT_TRUE(Delegate().AreSettingsChanged());
    wallClock.Advance(0.5);
    Move(2, 3);
    EXPECT_EQ(History().GetCount(), 2);
}

TEST_F(DelegateFixture, BackAndForthReturnsToTheStartingCamera)
{
    Move(1, 0);
    Move(2, 0);
    Move(3, 0);
    view.PreviousView();
    EXPECT_DOUBLE_EQ(EyeX(), 2.0);
    view.NextView();
    EXPECT_DOUBLE_EQ(EyeX(), 3.0);
}

TEST_F(DelegateFixture, PreviousAtTheFirstEntryWrapsToTheLast)
{
    Move(1, 0);
    Move(2, 0);
    History().SetIndex(0);
    // With two entries, stepping back from index 0 lands on index 1.
    view.PreviousView();
    EXPECT_EQ(History().GetIndex(), History().GetCount() - 1);
}

TEST_F(DelegateFixture, AChangeThatMovesNothingAddsNothing)
{
    view.BeginCameraChange();
    view.EndCameraChange(1);
    EXPECT_TRUE(History().IsEmpty());
    EXPECT_FALSE(Delegate().IsChangePending());
}

TEST_F(DelegateFixture, CancelPutsTheCameraBack)
{
    Move(1, 0);
    view.BeginCameraChange();
    CCamera camera = view.GetViewDefinition()->GetCamera();
    camera.SetEyeTargetUp(CPoint3d(9, -10, 0), CPoint3d(9, 0, 0), CVector3d(0, 0, 1));
    view.SetCamera(camera, 0.0);
    // Cancel brings back the camera saved at the begin, x = 1, not the x = 9 that was set.
    view.CancelCameraChange();
    EXPECT_DOUBLE_EQ(EyeX(), 1.0);
}

TEST_F(DelegateFixture, AnotherModelEmptiesTheHistory)
{
    Move(1, 0);
    ASSERT_FALSE(History().IsEmpty());
    auto* other = new CZephyronModel();
    view.SetModel(other);
    other->Release();
    EXPECT_TRUE(History().IsEmpty());
}

TEST(MeasurementText, EditingKeys)
{
    CMeasurementText text;
    EXPECT_FALSE(text.InsertChar(L'\t'));
    EXPECT_FALSE(text.HandleKey(VK_BACK));
    for (wchar_t ch : std::wstring(L"12m"))
        text.InsertChar(ch);
    // The cursor now sits between "2" and "m", so the backspace removes "2".
    text.HandleKey(VK_LEFT);
    EXPECT_TRUE(text.HandleKey(VK_BACK));
    EXPECT_EQ(text.GetText(), L"1m");
    text.HandleKey(VK_HOME);
    EXPECT_TRUE(text.HandleKey(VK_DELETE));
    EXPECT_EQ(text.GetText(), L"m");
    text.HandleKey(VK_END);
    // At the end of the text there is nothing to delete, so the key reports no change.
    EXPECT_FALSE(text.HandleKey(VK_DELETE));
}

TEST_F(DelegateFixture, HistoryEntriesKeepTheirPhotoAlive)
{
    // Without recording, the last release of the photo deletes it.
    CSuspendUndo unrecorded;
    auto* photo = new CBackgroundImage();
    model->SetBackgroundImage(photo);
    Move(1, 0);
    EXPECT_EQ(History().GetLast()->GetPhoto(), photo);
    // The model lets go of the photo; the entry that names it still holds it.
    model->SetBackgroundImage(nullptr);
    // The history entry's hold is the only one left.
    EXPECT_EQ(photo->GetUseCount(), 1);
    view.PreviousView();
    EXPECT_EQ(model->GetBackgroundImage(), photo);
    // Clearing the history first leaves the model's hold as the last one, so the photo goes when
    // the model lets it go.
    view.ResetCameraHistory();
    model->SetBackgroundImage(nullptr);
}
