// Printing in the running viewer: the File menu's print commands, the print preview showing
// the house, a print into a PostScript file with the sheet count the dialog computed, and a
// cancelled print dialog that leaves the print options as they were.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/print.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "database/PrintOptions.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "settings/Camera.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "viewer/CommandIds.h"
#include "viewer/MainFrame.h"
#include "viewer/PrintDlg.h"
#include "viewer/RenderPrintView.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerPrinting.h"
#include "viewer/ViewerView.h"

namespace {

// The fixture object is built before SetUp starts the viewer, so the application already sees the
// temporary config and home folders. TearDown drops the dialog runner and print file that tests
// set before the base fixture closes the application.
class PrintingWindowTest : public RunningViewerTest {
protected:
    void TearDown() override
    {
        SetPrintDialogRunner({});
        SetPrintFile(CString());
        RunningViewerTest::TearDown();
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

// The sheets of a PostScript file.
int CountPages(const std::filesystem::path& path)
{
    // Counts the %%Page: comments, one per sheet. The search resumes one character past each hit,
    // and a missing file reads as empty and gives 0.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string postscript = text.str();
    int pages = 0;
    for (size_t at = postscript.find("%%Page:"); at != std::string::npos;
         at = postscript.find("%%Page:", at + 1))
        ++pages;
    return pages;
}

TEST_F(PrintingWindowTest, PrintCommandsAreOfferedWithAModel)
{
    for (int id :
         {ViewerCommand::kFilePrint, ViewerCommand::kFilePrintPreview, ViewerCommand::kFilePrintSetup}) {
        // Both checks matter: the update handler has to enable each command itself, not merely
        // leave it untouched.
        CCmdUI ui(static_cast<UINT>(id));
        ASSERT_TRUE(Frame()->RouteUpdate(ui)) << id;
        EXPECT_TRUE(ui.WasEnableSet() && ui.IsEnabled()) << id;
    }
}

TEST_F(PrintingWindowTest, PrintPreviewShowsTheHouse)
{
    bool titledForPreview = false;
    // Stands in for the user: it checks the title and answers OK without showing the dialog.
    SetPrintDialogRunner([&](CPrintDlg& dialog) {
        titledForPreview = dialog.GetTitle() == "Print Preview";
        return wxID_OK;
    });
    SendCommand(ViewerCommand::kFilePrintPreview);
    EXPECT_TRUE(titledForPreview);
    ASSERT_TRUE(PumpEventsUntil([] { return GetOpenPrintPreview() != nullptr; }));
    wxPrintPreview* preview = GetOpenPrintPreview();
    ASSERT_TRUE(preview->GetCanvas());
    const wxSize size = preview->GetCanvas()->GetClientSize();
    ASSERT_GT(size.x, 50);
    // The page is painted over black, so the white pixels can only come from the sheet.
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        preview->UpdatePageRendering();
        ASSERT_TRUE(preview->PaintPage(preview->GetCanvas(), dc));
    }
    const wxImage image = bitmap.ConvertToImage();
    int coloured = 0;
    int white = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int r = image.GetRed(x, y);
            const int g = image.GetGreen(x, y);
            const int b = image.GetBlue(x, y);
            // A pixel counts as coloured when its channels spread by more than 30, so black, white
            // and greys never count; (200, 150, 100) spreads 100 and counts.
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 30;
            white += r > 250 && g > 250 && b > 250;
        }
    EXPECT_GT(white, size.x * size.y / 20) << "the white sheet";
    EXPECT_GT(coloured, 200) << "the house on it";
    ASSERT_NE(View()->GetPrintView(), nullptr) << "the job lasts while the preview is open";

    // Closing the preview ends the job.
    wxWindow* frame = preview->GetFrame();
    ASSERT_TRUE(frame);
    // Close(true) forces the close, and the preview going away must also release the print view.
    frame->Close(true);
    ASSERT_TRUE(PumpEventsUntil([] { return GetOpenPrintPreview() == nullptr; }));
    EXPECT_EQ(View()->GetPrintView(), nullptr);
}

TEST_F(PrintingWindowTest, ThePreviewShowsOnScreenAndItsPrintButtonPrintsWhatItShows)
{
    // Printing from the preview goes to this file instead of a printer.
    const std::filesystem::path path = m_folder.Path() / "previewed.ps";
    SetPrintFile(CString(path.wstring().c_str()));
    SetPrintDialogRunner([](CPrintDlg&) { return wxID_OK; });
    SendCommand(ViewerCommand::kFilePrintPreview);
    ASSERT_TRUE(PumpEventsUntil([] { return GetOpenPrintPreview() != nullptr; }));
    wxPrintPreview* preview = GetOpenPrintPreview();
    wxWindow* frame = preview->GetFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(PumpEventsUntil([frame] { return frame->IsShownOnScreen(); }));
    // The client area of display 0 leaves out desktop panels, so the frame must clear them as well
    // as the screen edges.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << "the preview lies on the screen";
    // Read before the click, since printing ends the job and the print view with it.
    const int sheets = View()->GetPrintView()->GetPageCount();

    wxWindow* print = frame->FindWindow(wxID_PREVIEW_PRINT);
    ASSERT_TRUE(print) << "the preview offers to print";
    wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
    click.SetEventObject(print);
    // ProcessEvent runs the button's handler directly, as a real click would, and the pages are
    // counted right after it returns.
    print->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(CountPages(path), sheets);
    ASSERT_TRUE(PumpEventsUntil([] { return GetOpenPrintPreview() == nullptr; }))
        << "printing ends the preview";
    EXPECT_EQ(View()->GetPrintView(), nullptr);
}

TEST_F(PrintingWindowTest, PrintingToAFileGivesTheComputedSheetCount)
{
    const std::filesystem::path path = m_folder.Path() / "print.ps";
    SetPrintFile(CString(path.wstring().c_str()));
    int computed = 0;
    SetPrintDialogRunner([&](CPrintDlg& dialog) {
        // To scale, about a sheet and a half wide.
        CRenderPrintView* view = View()->GetPrintView();
        double w = 0;
        double h = 0;
        CPrintOptions::SetFitToPage(false);
        CPrintOptions::SetPrintQuality(0);
        view->GetModelWindowSize(&w, &h);
        CPrintOptions::SetSizeInPrint(1.0f);
        // One printed inch per w / 12.75 model units makes the width 12.75 inches, 1.5 letter
        // widths, so at least 2 sheets.
        CPrintOptions::SetSizeInModel(static_cast<float>(w / 12.75));
        // Brings the controls in line with the options changed behind the dialog, so the sheet
        // range shows the new count.
        dialog.UpdateControls();
        computed = dialog.GetSheetTo();
        return wxID_OK;
    });
    // The sheets in the file must be exactly the range the dialog computed inside the runner.
    SendCommand(ViewerCommand::kFilePrint);
    ASSERT_GE(computed, 2);
    EXPECT_EQ(CountPages(path), computed);
    EXPECT_EQ(View()->GetPrintView(), nullptr) << "printing has ended";
}

TEST_F(PrintingWindowTest, PrintingScenesGivesASheetPerSceneAndLeavesTheViewAsItWas)
{
    const std::filesystem::path path = m_folder.Path() / "scenes.ps";
    SetPrintFile(CString(path.wstring().c_str()));
    CPrintOptions::SetFitToPage(false);
    const CCamera before = View()->GetViewDefinition()->GetCamera();
    int scenes = 0;
    SetPrintDialogRunner([&](CPrintDlg& dialog) {
        dialog.OnScenes();
        // The scene range the dialog picks, counted inclusively.
        scenes = dialog.GetSceneTo() - dialog.GetSceneFrom() + 1;
        return wxID_OK;
    });
    SendCommand(ViewerCommand::kFilePrint);
    ASSERT_EQ(scenes, 3) << "the house has three scenes";
    EXPECT_EQ(CountPages(path), 3);
    EXPECT_TRUE(CPrintOptions::GetFitToPage()) << "scenes are fitted to the page";
    EXPECT_EQ(View()->GetViewDefinition()->GetCamera().GetEye(), before.GetEye());
    EXPECT_EQ(View()->GetViewDefinition()->GetCamera().GetTarget(), before.GetTarget());
}

TEST_F(PrintingWindowTest, CancelledPrintDialogLeavesTheOptionsAsTheyWere)
{
    const bool fit = CPrintOptions::GetFitToPage();
    const int quality = CPrintOptions::GetPrintQuality();
    const float inModel = CPrintOptions::GetSizeInModel();
    // Changes three options behind the dialog and then cancels; the command must put each one
    // back, and the print view must be gone.
    SetPrintDialogRunner([&](CPrintDlg& dialog) {
        CPrintOptions::SetFitToPage(!fit);
        CPrintOptions::SetPrintQuality(4);
        CPrintOptions::SetSizeInModel(77.0f);
        dialog.UpdateControls();
        return wxID_CANCEL;
    });
    SendCommand(ViewerCommand::kFilePrint);
    EXPECT_EQ(CPrintOptions::GetFitToPage(), fit);
    EXPECT_EQ(CPrintOptions::GetPrintQuality(), quality);
    EXPECT_EQ(CPrintOptions::GetSizeInModel(), inModel);
    EXPECT_EQ(View()->GetPrintView(), nullptr);
}

}  // namespace
