// The print view's arithmetic over a real model view: how many sheets a window takes, which
// part of the window each sheet shows, the sizes of sheets in printer pixels, and the render
// resolution for fine printers; and the print options around the print dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "database/OptionsManager.h"
#include "database/PrintOptions.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "tests/support/TempFolder.h"
#include "view/MemoryGLContext.h"
#include "viewer/RenderPrintView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CTypedValue;

namespace {

// A model view over the example house, parallel projection, a window of 10 by 5 inches.
class PrintViewTest : public ::testing::Test {
protected:
    // The camera is set inline: the eye is 1000 units out on -y, looking at the origin with z up,
    // with a parallel projection and a 10 by 5 inch window.
    void SetUp() override
    {
        options->MakeCurrent();
        auto context = CreateMemoryGLContext(200, 100, 24, 8, 8, 32);
        ASSERT_TRUE(context);
        source.SetGLContext(context.release());
        // The model path starts from ZPH_SOURCE_DIR, or from the working directory when that
        // variable is unset.
        const char* dir = std::getenv("ZPH_SOURCE_DIR");
        auto* model = new CZephyronModel();
        ASSERT_TRUE(model->LoadFromFile(CString((std::string(dir ? dir : ".") + "/examples/house.zph").c_str())));
        source.SetModel(model);
        model->Release();
        source.SetViewportRect(0, 0, 200, 100);
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, -1000, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
        camera.SetPerspective(false);
        source.SetCamera(camera, 0.0);
        source.GetViewDefinition()->SetFrustumWindow(true, -5, 5, -2.5, 2.5);
    }

    TempFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", folder.Path().c_str()};
    std::unique_ptr<CPrintOptions> options = std::make_unique<CPrintOptions>();
    CZphView source;
};

TEST_F(PrintViewTest, WindowPrintedToScaleTakesWholeSheets)
{
    CPrintOptions::SetModelExtents(false);
    CPrintOptions::SetFitToPage(false);
    CRenderPrintView view(&source);
    ASSERT_TRUE(view.SetWindowRect(0, 0, 200, 100));
    double w = 0;
    double h = 0;
    // Without model extents the printed area is the frustum window itself, 10 by 5, and the aspect
    // ratio is height over width, 0.5.
    view.GetModelWindowSize(&w, &h);
    EXPECT_DOUBLE_EQ(w, 10.0);
    EXPECT_DOUBLE_EQ(h, 5.0);
    EXPECT_DOUBLE_EQ(view.GetAspectRatio(), 0.5);
    struct Case {
        float inPrint;
        float inModel;
        int columns;
        int rows;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 2, 1},   // 10 by 5 inches on 8.5 by 11
        {1.0f, 2.0f, 1, 1},   // half size
        {3.0f, 1.0f, 4, 2},   // 30 by 15 inches
    };
    // The columns and rows read after ComputePageCount must match its count. For example, 3 to 1
    // makes 30 by 15 inches: 30 / 8.5 ≈ 3.5 rounds up to 4 columns and 15 / 11 ≈ 1.4 to 2 rows, 8
    // sheets.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPrint << " : " << c.inModel);
        CPrintOptions::SetSizeInPrint(c.inPrint);
        CPrintOptions::SetSizeInModel(c.inModel);
        EXPECT_EQ(view.ComputePageCount(), c.columns * c.rows);
        EXPECT_EQ(view.GetColumns(), c.columns);
        EXPECT_EQ(view.GetRows(), c.rows);
    }
    // Fitted to the page, it is one sheet whatever the scale pair says.
    CPrintOptions::SetFitToPage(true);
    EXPECT_EQ(view.ComputePageCount(), 1);
    // The width binds: 8.5 / 10 = 0.85, which makes the height 4.25, well under 11.
    EXPECT_DOUBLE_EQ(view.GetFitToPageScale(), 0.85);
}

TEST_F(PrintViewTest, SheetsShowTheirPartOfTheWindowWithTheLeftoverSplitOnBothSides)
{
    const double window[4] = {-5, 5, -5, 5};
    struct Case {
        int page;
        double left, right, bottom, top;
    };
    const Case cases[] = {
        {0, -5, 0, 0, 5},   // top-left
        {1, 0, 5, 0, 5},
        {2, -5, 0, -5, 0},
        {3, 0, 5, -5, 0},   // bottom-right
    };
    // Sheets run left to right, then top to bottom. On this 2 by 2 grid over the 10-unit square,
    // each sheet gets one 5-unit quarter, given as left, right, bottom, top.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        double sheet[4];
        CRenderPrintView::SheetWindow(window, 1.6, 1.6, 2, 2, c.page, sheet);
        EXPECT_NEAR(sheet[0], c.left, 1e-9);
        EXPECT_NEAR(sheet[1], c.right, 1e-9);
        EXPECT_NEAR(sheet[2], c.bottom, 1e-9);
        EXPECT_NEAR(sheet[3], c.top, 1e-9);
    }
}

TEST_F(PrintViewTest, SheetSidesInPrinterPixels)
{
    struct Case {
        double dpi, extent, scale;
        bool width;
        int pixels;
    };
    const Case cases[] = {
        {1003, 1.0, 1.0, true, 1000},   // 1003 rounded down to a multiple of 4
        {1003, 1.0, 1.0, false, 1003},  // heights stay as they are
        {300, 0.0001, 1.0, true, 4},     // a speck still covers 4 by 4
        {300, 0.0001, 1.0, false, 4},
        {300, 2.0, 0.5, true, 300},
    };
    // In these cases the pixel count is dpi × extent × scale (for example 300 × 2.0 × 0.5 = 300),
    // with widths cut to a multiple of 4 and both sides kept at least 4.
    for (const Case& c : cases)
        EXPECT_EQ(CRenderPrintView::SheetPixels(c.dpi, c.extent, c.scale, c.width), c.pixels)
            << c.dpi << " dpi, " << c.extent;
}

TEST_F(PrintViewTest, FinePrinterIsRenderedAtThePresetsResolution)
{
    CPrintOptions::SetModelExtents(false);
    CPrintOptions::SetFitToPage(true);
    CPrintOptions::SetPrintQuality(1);  // "Standard"
    CPrintInfo info;
    CRenderPrintView view(&source);
    view.SetPrintInfo(&info);
    // A letter sheet in millimetres, 215.9 by 279.4, at 1200 by 1200 dpi.
    view.SetPrinter(PrinterCaps{215.9, 279.4, 1200, 1200});
    ASSERT_TRUE(view.SetWindowRect(0, 0, 200, 100));
    // Called for its effect on the quality adjustment, which for the Standard preset on a 1200 dpi
    // printer is a quarter; the resolution factor is read after ComputePageCount.
    view.GetFitToPageScale();
    EXPECT_DOUBLE_EQ(CPrintOptions::GetQualityAdjustment(), 0.25);
    view.ComputePageCount();
    EXPECT_DOUBLE_EQ(view.GetResolutionFactor(), 0.25);

    // Without a printer: letter paper, and the adjustment is left alone.
    CPrintOptions::SetQualityAdjustment(1.0);
    // With no printer the page is letter size, 8.5 by 11 inches, and the adjustment set just above
    // must come through GetFitToPageScale unchanged.
    view.SetPrinter(std::nullopt);
    view.GetFitToPageScale();
    EXPECT_DOUBLE_EQ(CPrintOptions::GetQualityAdjustment(), 1.0);
    EXPECT_DOUBLE_EQ(view.GetPageWidth(), 8.5);
    EXPECT_DOUBLE_EQ(view.GetPageHeight(), 11.0);
}

TEST_F(PrintViewTest, ModelExtentsShrinkTheWindowToTheModel)
{
    CPrintOptions::SetModelExtents(true);
    // A window a thousand times the fixture's; with model extents on, the printed width must fall
    // below this 10000 yet stay above 10.
    source.GetViewDefinition()->SetFrustumWindow(true, -5000, 5000, -2500, 2500);
    CRenderPrintView view(&source);
    ASSERT_TRUE(view.SetWindowRect(0, 0, 200, 100));
    double w = 0;
    double h = 0;
    view.GetModelWindowSize(&w, &h);
    EXPECT_LT(w, 10000.0);
    EXPECT_GT(w, 10.0);
    EXPECT_LT(h, 5000.0);
}

TEST_F(PrintViewTest, CancelledDialogPutsTheOptionsBackAndOkMakesThemTheDefaults)
{
    // Saved first, while the options still hold a fresh config's values: fit to page on, quality 0
    // and 1 in the model.
    const std::unique_ptr<CPrintOptions> saved = ClonePrintOptions();
    ASSERT_TRUE(saved);
    CPrintOptions::SetFitToPage(false);
    CPrintOptions::SetPrintQuality(3);
    CPrintOptions::SetSizeInModel(48.0f);
    ASSERT_TRUE(RestorePrintOptions(saved.get()));
    EXPECT_TRUE(CPrintOptions::GetFitToPage());
    EXPECT_EQ(CPrintOptions::GetPrintQuality(), 0);
    EXPECT_EQ(CPrintOptions::GetSizeInModel(), 1.0f);
    EXPECT_FALSE(RestorePrintOptions(nullptr));

    CPrintOptions::SetPrintQuality(2);
    // Stores the current options as defaults in the options manager's PrintOptions provider and,
    // as the reads below show, in the process-wide set.
    ApplyPrintOptionsAsDefaults();
    EXPECT_EQ(CreateOptionsManager()->FindProvider(L"PrintOptions")->GetOption(L"PrintQuality").GetInt(), 2);
    options.reset();  // no instance current: the accessors read the process-wide set
    EXPECT_EQ(CPrintOptions::GetPrintQuality(), 2);
    // Cloning needs a current instance, so with none it yields null.
    EXPECT_EQ(ClonePrintOptions(), nullptr);
    // Returns the process-wide set and the registered defaults to fresh values, so quality 2 does
    // not reach later tests.
    CPrintOptions::Fallback() = CPrintValues();
    ASSERT_TRUE(CopyToRegisteredDefaults(CPrintOptions()));
}

}  // namespace
