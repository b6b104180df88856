// The settings panels, the shadow bar and the preferences in the running viewer: the Window
// menu's commands make each panel once and toggle it, the frame carries the shadow bar, the
// graphics-card page lists the display's formats and a new format makes the view again, and a
// setting changed in a panel changes the picture.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/GLWindowDC.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "tests/viewer/ScriptedPixelFormats.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/GraphicsCardDlg.h"
#include "ui/GraphicsCardPP.h"
#include "ui/ShadowPS.h"
#include "ui/ShadowToolBar.h"
#include "ui/ViewerSystemPrefs.h"
#include "ui/controls/GraphicsCardListCtrl.h"
#include "view/GLConfigUtils.h"
#include "view/ZphView.h"
#include "viewer/CommandIds.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerView.h"

namespace {

// Unlike fixtures whose SetUp only installs the message hook, this one starts the application
// itself, so every test begins with the viewer running and a picture drawn.
class PrefsAppTest : public RunningViewerTest {
protected:
    // Both GL configuration records are reset before the application starts, so a format chosen in
    // an earlier test does not shape this test's view; the wait for a picture gives the screenshot
    // comparisons a drawn frame to start from.
    void SetUp() override
    {
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        RunningViewerTest::SetUp();
        ASSERT_TRUE(WaitForAPicture());
    }

    // The pixel-format source some tests install is removed before the application ends, so later
    // tests see the display's real formats.
    void TearDown() override
    {
        CGraphicsCardPP::SetDeviceContextSource(nullptr);
        RunningViewerTest::TearDown();
    }

    // The update is routed through the frame the same way the menus do it, and this returns the
    // check state the handler set (0 or 1); the expectation fails if no handler takes the command.
    int Ticked(int id)
    {
        CCmdUI ui(static_cast<UINT>(id));
        EXPECT_TRUE(Frame()->RouteUpdate(ui));
        return ui.GetCheck();
    }

    // Pixels are 4 bytes each, and only the first three are compared; a pixel counts when the
    // summed absolute difference exceeds 30, e.g. (10,10,10) against (20,20,25) gives 35 and
    // counts. The loop stops at the shorter buffer.
    static size_t ChangedPixels(const std::vector<unsigned char>& before,
                                const std::vector<unsigned char>& after)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < before.size() && i + 3 < after.size(); i += 4)
            count += std::abs(before[i] - after[i]) + std::abs(before[i + 1] - after[i + 1]) +
                         std::abs(before[i + 2] - after[i + 2]) >
                     30;
        return count;
    }

    // A profile of the test's own: panels another test left shown would come back at the start.
    TempFolder m_folder;
    // Members are built in declaration order, so the folder exists before its path is exported.
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
};

TEST_F(PrefsAppTest, EachPanelIsMadeOnceAndItsCommandShowsAndHidesIt)
{
    // On a fresh profile, neither panel's command starts ticked.
    EXPECT_EQ(Ticked(ViewerCommand::kDisplaySettings), 0);
    EXPECT_EQ(Ticked(ViewerCommand::kShadowSettings), 0);
    EXPECT_FALSE(m_app->IsShadowPanelVisible());

    // The first command creates the panel and shows it; the second only hides it, so the same
    // object comes back.
    SendCommand(ViewerCommand::kDisplaySettings);
    CDisplaySettingsDlg* display = m_app->GetDisplaySettingsPanel();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->IsShown());
    EXPECT_EQ(Ticked(ViewerCommand::kDisplaySettings), 1);
    // The Window menu shows the tick.
    wxMenuBar* menus = Frame()->GetMenuBar();
    // Menu checks follow update events, so without this call IsChecked would read the state from
    // before the command.
    Frame()->UpdateWindowUI();
    EXPECT_TRUE(menus->IsChecked(ViewerCommand::kDisplaySettings));
    SendCommand(ViewerCommand::kDisplaySettings);
    EXPECT_FALSE(display->IsShown());
    EXPECT_EQ(m_app->GetDisplaySettingsPanel(), display);
    EXPECT_EQ(Ticked(ViewerCommand::kDisplaySettings), 0);

    SendCommand(ViewerCommand::kShadowSettings);
    CShadowPS* shadows = m_app->GetShadowPanel();
    ASSERT_NE(shadows, nullptr);
    EXPECT_TRUE(m_app->IsShadowPanelVisible());
    EXPECT_EQ(Ticked(ViewerCommand::kShadowSettings), 1);
    // The shadow bar's panel button hides it again.
    Frame()->GetShadowToolBar()->OnShowPanel();
    EXPECT_FALSE(m_app->IsShadowPanelVisible());
    EXPECT_EQ(m_app->GetShadowPanel(), shadows);
}

TEST_F(PrefsAppTest, TheFrameCarriesTheShadowBarAndItsCommandShowsAndHidesIt)
{
    CShadowToolBar* bar = Frame()->GetShadowToolBar();
    ASSERT_NE(bar, nullptr);
    // Hidden at first, unless the layout kept from an earlier run shows it.
    const bool shown = Frame()->GetBarManager().GetPane(bar).IsShown();
    EXPECT_EQ(Ticked(ViewerCommand::kShadowToolbar), shown ? 1 : 0);
    SendCommand(ViewerCommand::kShadowToolbar);
    EXPECT_EQ(Ticked(ViewerCommand::kShadowToolbar), shown ? 0 : 1);
    EXPECT_NE(Frame()->GetBarManager().GetPane(bar).IsShown(), shown);
    // The bar shows the model's shadow day.
    CShadowInfo* info = View()->GetShadowInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(bar->GetTime(), info->GetShadowTime());
    // The large-buttons command switches its layout with the other bars'.
    const bool normal = bar->HasNormalLayout();
    SendCommand(ViewerCommand::kLargeButtons);
    EXPECT_NE(bar->HasNormalLayout(), normal);
}

TEST_F(PrefsAppTest, ThePreferencesListTheDisplaysFormatsAndANewFormatMakesTheViewAgain)
{
    // Four software formats are scripted; the first three (depths 16, 24 and 32) are expected as
    // formats 1 to 3 in rows 0 to 2, and the fourth has no stencil bits.
    CGraphicsCardPP::SetDeviceContextSource([] {
        return std::make_unique<CScriptedPixelFormats>(
            std::vector<ScriptedFormat>{{.accelerated = false, .depth = 16},
                                        {.accelerated = false, .depth = 24},
                                        {.accelerated = false, .depth = 32},
                                        {.accelerated = false, .stencil = 0}},
            "");
    });
    auto* dialog = new CViewerSystemPrefs;
    ASSERT_TRUE(dialog->Create(nullptr));
    CGraphicsCardPP* page = dialog->GetGraphicsPage();
    ASSERT_NE(page, nullptr);
    CGraphicsCardListCtrl* list = page->GetFormatList();
    // The view's software configuration asks for software formats with 8 stencil bits; the
    // format in use is listed too, whatever it is.
    ASSERT_GE(list->GetItemCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->GetRowFormat(row), row + 1);
    // Row 2 is the depth-32 format.
    EXPECT_EQ(list->GetItemText(2, 2), "High");

    // Picks whichever of formats 2 and 3 is not selected now, so the click always changes the
    // choice; the click takes a row, hence chosen - 1.
    const int chosen = page->GetSelectedFormat() == 3 ? 2 : 3;
    page->OnListClicked(chosen - 1);
    EXPECT_EQ(page->GetSelectedFormat(), chosen);
    EXPECT_TRUE(page->IsModified());

    CViewerView* before = View();
    // OK applies the page: a new view is made for the chosen format, built without error, and the
    // fast-feedback preference is written (-1 would mean it is absent).
    dialog->OnOK();
    dialog->Destroy();
    EXPECT_NE(View(), before);
    EXPECT_EQ(View()->m_error, 0);
    EXPECT_NE(m_app->GetProfileInt(L"Preferences", L"UseFastFeedback8", -1), -1);
}

TEST_F(PrefsAppTest, CancellingThePreferencesSavesNothing)
{
    // With two formats, selecting the row that is not selected now always changes the choice.
    CGraphicsCardPP::SetDeviceContextSource([] {
        return std::make_unique<CScriptedPixelFormats>(
            std::vector<ScriptedFormat>{{.accelerated = false}, {.accelerated = false, .depth = 32}}, "");
    });
    // Read before the dialog opens; -1 stands for absent.
    const int preference = m_app->GetProfileInt(L"Preferences", L"UseFastFeedback8", -1);
    auto* dialog = new CViewerSystemPrefs;
    ASSERT_TRUE(dialog->Create(nullptr));
    CViewerView* before = View();
    // CallAfter runs inside DoModal's own loop, so the click and the cancel happen while the
    // dialog is modal.
    dialog->CallAfter([dialog] {
        CGraphicsCardPP* page = dialog->GetGraphicsPage();
        page->OnListClicked(page->GetSelectedRow() == 0 ? 1 : 0);
        dialog->OnCancel();
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    dialog->Destroy();
    // After cancelling, the view is the same object and the preference is unchanged.
    EXPECT_EQ(View(), before);
    EXPECT_EQ(m_app->GetProfileInt(L"Preferences", L"UseFastFeedback8", -1), preference);
}

TEST_F(PrefsAppTest, AFaceStyleChosenInTheDisplayPanelChangesThePicture)
{
    CDisplaySettingsDlg* panel = m_app->GetDisplaySettingsPanel();
    ASSERT_NE(panel, nullptr);
    panel->ShowPanel(true);
    const std::vector<unsigned char> shaded = Screenshot();
    panel->OnFaceStyle(CDisplaySettingsDlg::kWireframeId);
    EXPECT_EQ(View()->GetRenderingOptions()->GetRenderingMode(), FaceStyle::kWireframe);
    const std::vector<unsigned char> wireframe = Screenshot();
    // The wireframe must change more than one pixel in a hundred; for example, at 800 by 600 that
    // means more than 4800 pixels.
    EXPECT_GT(ChangedPixels(shaded, wireframe), static_cast<size_t>(m_width) * m_height / 100);
}

TEST_F(PrefsAppTest, ShadowsTurnedOnInTheShadowPanelDarkenTheGround)
{
    CShadowInfo* shadows = View()->GetShadowInfo();
    ASSERT_NE(shadows, nullptr);
    // A fixed shadow time keeps the picture independent of when the test runs.
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 19, 0, 0));
    CShadowPS* panel = m_app->GetShadowPanel();
    ASSERT_NE(panel, nullptr);
    panel->ShowPanel(true);
    // Waits until the panel listens, so its boxes follow the changes made after this point.
    ASSERT_TRUE(PumpEventsUntil([panel] { return panel->IsListening(); }));
    const std::vector<unsigned char> plain = Screenshot();
    panel->OnShowShadows();
    EXPECT_TRUE(shadows->AreShadowsShown());
    EXPECT_GT(ChangedPixels(plain, Screenshot()), static_cast<size_t>(m_width) * m_height / 100);

    // The window's context has 8 stencil bits: faces can take shadows until X-ray turns on.
    EXPECT_TRUE(panel->GetOnFacesBox()->IsEnabled());
    // X-ray disables the faces box but leaves the ground box ticked.
    View()->GetRenderingOptions()->SetXRay(true);
    EXPECT_FALSE(panel->GetOnFacesBox()->IsEnabled());
    EXPECT_TRUE(panel->GetOnGroundBox()->GetValue());
}

TEST_F(PrefsAppTest, TheDetailsTellTheCurrentContextAndTheViewsFormat)
{
    // Made current so the details dialog reads its strings from the view's context.
    View()->MakeCurrent();
    CGLWindowDC* dc = View()->GetGLDC();
    ASSERT_NE(dc, nullptr);
    CGraphicsCardDlg details(Frame(), dc);
    EXPECT_FALSE(details.GetVendor().empty());
    EXPECT_FALSE(details.GetRenderer().empty());
    EXPECT_FALSE(details.GetVersion().empty());
    EXPECT_FALSE(details.GetGluVersion().empty());
    // The format text must start with the number of the format in use and a comma, go on past it,
    // and contain no tab.
    const wxString format = wxString::Format("%d,", dc->GetPixelFormat());
    EXPECT_TRUE(details.GetPixelFormatText().StartsWith(format)) << details.GetPixelFormatText();
    EXPECT_GT(details.GetPixelFormatText().length(), format.length());
    EXPECT_EQ(details.GetPixelFormatText().Find('\t'), wxNOT_FOUND);
}

TEST_F(PrefsAppTest, EscapeEndsThePreferencesWithoutApplyingAndOkAppliesThePage)
{
    CGraphicsCardPP::SetDeviceContextSource([] {
        return std::make_unique<CScriptedPixelFormats>(std::vector<ScriptedFormat>{{.accelerated = false}}, "");
    });
    // 7 is seeded so that a write by the page shows as a changed value.
    m_app->WriteProfileInt(L"Preferences", L"UseFastFeedback8", 7);
    // Escape runs first, so the seeded value is still there when OK is tried.
    for (const bool escape : {true, false}) {
        auto* dialog = new CViewerSystemPrefs;
        ASSERT_TRUE(dialog->Create(nullptr));
        dialog->CallAfter([dialog, escape] {
            if (escape)
                dialog->ShowPanel(false);  // what Escape does outside an edit box
            else
                dialog->OnOK();
        });
        // Both endings must leave the modal loop with the dialog no longer modal.
        EXPECT_EQ(dialog->DoModal(), escape ? IDCANCEL : IDOK);
        EXPECT_FALSE(dialog->IsModal());
        dialog->Destroy();
        // Only OK applies the page, which writes the fast-feedback preference.
        EXPECT_EQ(m_app->GetProfileInt(L"Preferences", L"UseFastFeedback8", -1) == 7, escape);
    }
}

}  // namespace
