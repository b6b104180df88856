// The print dialog on a real display, over a print view of the example house: the sheet count
// of a print to scale, the scale controls of axis, isometric and perspective views, the unit
// lists, the scene choice, and lengths that are typing slips.

#include "viewer/PrintDlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cmath>
#include <memory>
#include <string>

#include "database/PrintOptions.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "view/MemoryGLContext.h"
#include "viewer/RenderPrintView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

// Each test gets a fresh config folder, its own print options and a front view of the example
// house. Members are built in declaration order, so the folder exists before XDG_CONFIG_HOME names
// it, and the variable is set before the options are created.
class PrintDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static CPrintOptions setters and getters used by the tests act on the instance made
        // current here.
        options->MakeCurrent();
        // Off, so the printed area is the 10 by 5 inch frustum window that Look sets, not one
        // shrunk to the model.
        CPrintOptions::SetModelExtents(false);
        auto context = CreateMemoryGLContext(200, 100, 24, 8, 8, 32);
        ASSERT_TRUE(context);
        source.SetGLContext(context.release());
        auto* model = new CZephyronModel();
        ASSERT_TRUE(model->LoadFromFile(CString(ExampleHousePath().wstring().c_str())));
        source.SetModel(model);
        model->Release();
        source.SetViewportRect(0, 0, 200, 100);
        Look(CVector3d(0, 1, 0), false);
    }

    // Aims a parallel or perspective camera at the origin from 1000 units back along the
    // direction, then sets the same 10 by 5 inch window, so cases differ only in direction and
    // projection.
    void Look(const CVector3d& direction, bool perspective)
    {
        CCamera camera;
        const CPoint3d target(0, 0, 0);
        camera.SetEyeTargetUp(target - direction * 1000.0, target,
                              std::fabs(direction.z) > 0.9 ? CVector3d(0, 1, 0) : CVector3d(0, 0, 1));
        camera.SetPerspective(perspective);
        source.SetCamera(camera, 0.0);
        // A window of 10 by 5 inches.
        source.GetViewDefinition()->SetFrustumWindow(true, -5, 5, -2.5, 2.5);
    }

    // InitDialog fills the controls without showing the window. The print view is a fixture member
    // so it outlives the dialog, and each call replaces it, so a dialog from an earlier call must
    // already be destroyed.
    std::unique_ptr<CPrintDlg> Open()
    {
        view = std::make_unique<CRenderPrintView>(&source);
        EXPECT_TRUE(view->SetWindowRect(0, 0, 200, 100));
        auto dialog = std::make_unique<CPrintDlg>(false, view.get(), PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
        dialog->InitDialog();
        return dialog;
    }

    static wxString Text(CPrintDlg& dialog, int id)
    {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->GetValue();
    }
    static void Type(CPrintDlg& dialog, int id, const char* text)
    {
        // ChangeValue sends no text event, so tests call the matching handler, such as
        // OnKillFocusInModel, themselves.
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->ChangeValue(text);
    }
    static bool Enabled(CPrintDlg& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

    TempFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", folder.Path().c_str()};
    std::unique_ptr<CPrintOptions> options = std::make_unique<CPrintOptions>();
    CZphView source;
    std::unique_ptr<CRenderPrintView> view;
};

TEST_F(PrintDlgTest, TheDialogEndsUnderItsButtonsAndShowsEveryControlWhole)
{
    std::unique_ptr<CPrintDlg> dialog = Open();
    dialog->Show();
    ASSERT_TRUE(PumpEventsUntil([&dialog] { return dialog->IsShownOnScreen(); }));
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    ASSERT_TRUE(ok);
    // The buttons' margin and no more: the options left out take no room.
    EXPECT_LE(dialog->GetClientSize().y - ok->GetRect().GetBottom() - 1, 12);
    std::string clipped;
    for (const std::string& fault : FindClippedControls(*dialog))
        clipped += fault + "\n";
    EXPECT_EQ(clipped, "");
    dialog->Hide();
}

TEST_F(PrintDlgTest, WindowAtFullSizeTakesTwoLetterSheets)
{
    CPrintOptions::SetFitToPage(false);
    std::unique_ptr<CPrintDlg> dialog = Open();
    EXPECT_TRUE(dialog->IsScaleEligible()) << "a front view";
    // At 1:1 the 10 by 5 inch window is wider than the 8.5-inch letter sheet, so it takes 2
    // columns by 1 row; at 0.5 it is 5 by 2.5 and fits on one sheet.
    EXPECT_EQ(dialog->CountTiledPages(1.0), 2);
    EXPECT_EQ(dialog->CountTiledPages(0.5), 1);
    Type(*dialog, CPrintDlg::kInPrint, "1");
    Type(*dialog, CPrintDlg::kInModel, "1");
    // With 1 to 1 typed, the handler recomputes the range, which must end at sheet 2 and leave the
    // From field open.
    dialog->OnKillFocusInModel();
    EXPECT_EQ(Text(*dialog, CPrintDlg::kSheetTo), "2");
    EXPECT_TRUE(Enabled(*dialog, CPrintDlg::kSheetFrom));
    EXPECT_DOUBLE_EQ(dialog->GetPrintedWidth(), 10.0);
    EXPECT_DOUBLE_EQ(dialog->GetPrintedHeight(), 5.0);
}

TEST_F(PrintDlgTest, ScaleControlsFollowTheKindOfView)
{
    CPrintOptions::SetFitToPage(false);
    struct Case {
        const char* name;
        CVector3d direction;
        bool perspective;
        bool eligible;
        double adjustment;
    };
    // The unit vector with three equal parts, so (i, i, -i) looks down the cube diagonal; its
    // expected adjustment 1.2247448714 is √1.5, the inverse of the isometric foreshortening
    // √(2/3).
    const double i = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        {"top", CVector3d(0, 0, -1), false, true, 1.0},
        {"isometric", CVector3d(i, i, -i), false, true, 1.2247448714},
        {"oblique", CVector3d(0.3, 0.9, -0.2), false, false, 1.0},
        {"perspective", CVector3d(0, 1, 0), true, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog after each Look, because the dialog reads the camera when it opens; the
        // previous iteration's dialog is already gone when Open replaces the print view.
        Look(c.direction, c.perspective);
        std::unique_ptr<CPrintDlg> dialog = Open();
        EXPECT_EQ(dialog->IsScaleEligible(), c.eligible);
        EXPECT_EQ(Enabled(*dialog, CPrintDlg::kInPrint), c.eligible);
        EXPECT_NEAR(CPrintOptions::GetScaleAdjustment(), c.adjustment, 1e-9);
    }
    // The isometric count uses the adjusted ratio: 12.2 by 6.1 inches take 2 by 1 sheets.
    Look(CVector3d(i, i, -i), false);
    std::unique_ptr<CPrintDlg> dialog = Open();
    // Unadjusted, 0.8 would print 8 by 4 inches on one sheet; with the adjustment it is about 9.8
    // by 4.9, wider than 8.5, so two sheets.
    EXPECT_EQ(dialog->CountTiledPages(0.8), 2);
}

TEST_F(PrintDlgTest, ChangingTheUnitKeepsTheNumberShown)
{
    CPrintOptions::SetFitToPage(false);
    std::unique_ptr<CPrintDlg> dialog = Open();
    EXPECT_EQ(Text(*dialog, CPrintDlg::kInPrint), "1");
    auto* units = dynamic_cast<wxChoice*>(dialog->FindWindow(CPrintDlg::kInPrintUnits));
    units->SetSelection(2);  // millimetres
    // SetSelection sends no event, so the handler is called here; it keeps the text and stores 1
    // mm as 1/25.4 inch.
    dialog->OnInPrintUnits();
    EXPECT_EQ(Text(*dialog, CPrintDlg::kInPrint), "1");
    EXPECT_NEAR(CPrintOptions::GetSizeInPrint(), 1 / 25.4, 1e-6) << "the paper length is now 1 mm";
}

TEST_F(PrintDlgTest, TypingSlipsAreIgnored)
{
    CPrintOptions::SetFitToPage(false);
    std::unique_ptr<CPrintDlg> dialog = Open();
    const double width = dialog->GetPrintedWidth();
    // Both a length too small to use and text that is not a number must leave the printed width as
    // it was before the first attempt.
    for (const char* text : {"0.0005", "abc"}) {
        SCOPED_TRACE(text);
        Type(*dialog, CPrintDlg::kWidth, text);
        dialog->OnKillFocusWidth();
        EXPECT_DOUBLE_EQ(dialog->GetPrintedWidth(), width);
    }
}

TEST_F(PrintDlgTest, ScenesForceFitToPageAndLeaveNoSheetRange)
{
    CPrintOptions::SetFitToPage(false);
    CPrintOptions::SetModelExtents(true);
    std::unique_ptr<CPrintDlg> dialog = Open();
    // Choosing scenes must turn fit to page on and model extents off, and disable both the fit
    // checkbox and the sheet range.
    dialog->OnScenes();
    EXPECT_TRUE(CPrintOptions::GetFitToPage());
    EXPECT_FALSE(CPrintOptions::GetModelExtents());
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(dialog->FindWindow(CPrintDlg::kFitToPage))->GetValue());
    EXPECT_FALSE(Enabled(*dialog, CPrintDlg::kFitToPage));
    EXPECT_FALSE(Enabled(*dialog, CPrintDlg::kSheetFrom));
}

TEST_F(PrintDlgTest, SceneRangeOutsideTheScenesKeepsTheDialogOpen)
{
    std::unique_ptr<CPrintDlg> dialog = Open();
    const int scenes = source.GetModel()->GetPageList() ? source.GetModel()->GetPageList()->GetCount() : 0;
    // A model without scenes gets a scene range ending at 1 and a disabled Scenes button, and the
    // range check below does not apply.
    if (dialog->HasNoScenes()) {
        EXPECT_EQ(dialog->GetSceneTo(), 1);
        EXPECT_FALSE(Enabled(*dialog, CPrintDlg::kScenes));
        return;
    }
    CString told;
    // Answers OK and keeps the text, so the refused transfer below does not wait on a modal
    // message box.
    const MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, unsigned) {
        told = text;
        return IDOK;
    });
    dialog->OnScenes();
    dynamic_cast<wxRadioButton*>(dialog->FindWindow(CPrintDlg::kScenes))->SetValue(true);
    Type(*dialog, CPrintDlg::kSceneFrom, "1");
    // One past the last scene must be refused with the range message; the last scene itself is
    // then accepted.
    Type(*dialog, CPrintDlg::kSceneTo, std::to_string(scenes + 1).c_str());
    EXPECT_FALSE(dialog->TransferDataFromWindow());
    EXPECT_NE(std::wstring(told.GetString()).find(L"Invalid Scene Page Range."), std::wstring::npos);
    Type(*dialog, CPrintDlg::kSceneTo, std::to_string(scenes).c_str());
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(dialog->GetSceneTo(), scenes);
    SetMessageBoxHook(previous);
}

}  // namespace
