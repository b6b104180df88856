// The Model Info window in the running viewer: opened from the Window menu over the example
// house, its title, its three pages and the page it remembers.

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "support/NotificationCenter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "ui/CompStatsCtrl.h"
#include "ui/CreditsPropPage.h"
#include "ui/FilePP.h"
#include "ui/FileStats.h"
#include "ui/ModelInfoDlg.h"
#include "ui/controls/StaticEx.h"
#include "view/GLConfigUtils.h"
#include "viewer/CommandIds.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerView.h"

namespace {

// Fixture over the running viewer that starts no application in SetUp: each test calls
// StartWithHouse or Start itself. SetUp resets both GL configuration records to defaults and
// installs the message hook. The temporary folder serves as both the config home and HOME, so
// profile values such as curPage start absent in every test and are thrown away after it.
class ModelInfoWindowTest : public RunningViewerTest {
protected:
    // Each test starts the application itself.
    void SetUp() override
    {
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        GLConfigUtils::SetUseFastFeedback(1);
        InstallMessageHook();
    }
    void TearDown() override
    {
        // The base teardown runs first. The open-file chooser is then cleared so that a chooser
        // set by one test cannot answer the file dialog in a later one.
        RunningViewerTest::TearDown();
        SetOpenFileChooser({});
    }

    // Window > Model Info, as the menu sends it.
    CModelInfoDlg* ToggleModelInfo()
    {
        // The same routed command both shows and hides the window, so a second call hides it. The
        // panel pointer is read from the application after the command has run.
        EXPECT_TRUE(Frame()->RouteCommand(ViewerCommand::kModelInfo));
        return m_app->GetModelInfoPanel();
    }
    static wxString TextOf(wxWindow* page, int id)
    {
        // FindWindow searches the page's children by id, and dynamic_cast gives null when the
        // control is not a text box. The placeholder text then makes the expectation fail with a
        // readable value instead of crashing.
        auto* box = dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
        return box ? box->GetValue() : wxString("(no box)");
    }

    // Declared before the two environment members, so it is constructed first: members initialise
    // in declaration order, and Path() is ready when the environment values are built.
    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

}  // namespace

TEST_F(ModelInfoWindowTest, TheWindowNamesTheHouseAndItsFilePageShowsWhereItIs)
{
    ASSERT_TRUE(StartWithHouse());
    // Before the command the panel is hidden.
    EXPECT_FALSE(m_app->IsModelInfoVisible());
    CModelInfoDlg* panel = ToggleModelInfo();
    ASSERT_TRUE(panel);
    // Showing the window need not take effect at once, so events are pumped until it is on screen.
    EXPECT_TRUE(PumpEventsUntil([panel] { return panel->IsShownOnScreen(); }));
    EXPECT_TRUE(m_app->IsModelInfoVisible());
    EXPECT_EQ(panel->GetTitle(), "Model Info - house");
    // The Window menu ticks the item while the window shows.
    Frame()->UpdateWindowUI();
    EXPECT_TRUE(Frame()->GetMenuBar()->IsChecked(ViewerCommand::kModelInfo));

    // A first start shows the File page without writing the choice.
    EXPECT_EQ(panel->GetCurrentPage(), panel->GetFilePage());
    EXPECT_EQ(panel->GetPageList()->GetSelection(), 0);
    // The odd default -7 coming back proves the key was never written.
    EXPECT_EQ(GetAppProfileInt(L"ModelInfoDlg", L"curPage", -7), -7);
    const std::filesystem::path house = ExampleHousePath();
    // The location is the model's folder with a trailing "/", built the same way as the expected
    // text.
    EXPECT_EQ(TextOf(panel->GetFilePage(), CFilePP::kLocationId),
              ToWxString((house.parent_path().wstring() + L"/")));
    const auto bytes = std::filesystem::file_size(house);
    // The size reads as KB to two places plus the exact byte count. For example, a 2048-byte file
    // gives "2.00KB (2048 Bytes)".
    EXPECT_EQ(TextOf(panel->GetFilePage(), CFilePP::kSizeId),
              wxString::Format("%.2fKB (%d Bytes)", bytes / 1024.0, static_cast<int>(bytes)));
    EXPECT_FALSE(panel->GetFilePage()->FindWindow(CFilePP::kGlueToId)->IsEnabled());

    // The same command hides it again.
    ToggleModelInfo();
    EXPECT_FALSE(m_app->IsModelInfoVisible());
    Frame()->UpdateWindowUI();
    EXPECT_FALSE(Frame()->GetMenuBar()->IsChecked(ViewerCommand::kModelInfo));
}

TEST_F(ModelInfoWindowTest, TheChosenPagePersistsAcrossStarts)
{
    ASSERT_TRUE(StartWithHouse());
    CModelInfoDlg* panel = ToggleModelInfo();
    ASSERT_TRUE(panel);
    // Index 2 is the third list entry, the Credits page. The choice is written to the profile at
    // once, which is checked before Exit.
    panel->SelectListItem(2);
    EXPECT_EQ(panel->GetCurrentPage(), panel->GetCreditsPage());
    EXPECT_EQ(GetAppProfileInt(L"ModelInfoDlg", L"curPage", -1), 2);
    // The fixture, and with it the temporary profile folder, outlives this exit. The second start
    // therefore reads the page saved by the first.
    Exit();

    ASSERT_TRUE(StartWithHouse());
    panel = ToggleModelInfo();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetCurrentPage(), panel->GetCreditsPage());
    EXPECT_EQ(panel->GetPageList()->GetSelection(), 2);
}

TEST_F(ModelInfoWindowTest, PagesAreFoundByTheirNamesAndTheStatisticsCountTheHouse)
{
    ASSERT_TRUE(StartWithHouse());
    CModelInfoDlg* panel = ToggleModelInfo();
    ASSERT_TRUE(panel);
    // Names match regardless of case, and a name with no page leaves the current page unchanged.
    panel->SelectPageByName(L"Statistics");
    ASSERT_EQ(panel->GetCurrentPage(), panel->GetStatisticsPage());
    EXPECT_EQ(panel->GetPageList()->GetSelection(), 1);
    panel->SelectPageByName(L"statistics");
    EXPECT_EQ(panel->GetCurrentPage(), panel->GetStatisticsPage());
    panel->SelectPageByName(L"Display");
    EXPECT_EQ(panel->GetCurrentPage(), panel->GetStatisticsPage()) << "no page of that name";

    CFileStats* statistics = panel->GetStatisticsPage();
    CCompStatsCtrl* list = statistics->GetStatisticsList();
    ASSERT_EQ(list->GetItemCount(), 15);
    EXPECT_EQ(list->GetItemText(0, 0), "Edges");
    EXPECT_GT(list->GetStatistics().GetRowCount(CComponentStatistics::kFaces, false), 0);
    // The item with index kLayers shows the layer count, so the list rows follow the statistics'
    // row order before any sort.
    EXPECT_EQ(list->GetItemText(CComponentStatistics::kLayers, 1),
              wxString::Format("%d", list->GetStatistics().GetRowCount(CComponentStatistics::kLayers, false)));

    // Sorting by count puts the largest last.
    list->SortByColumn(1);
    // Each count must be at least the one before it, so the counts must rise from the first row to
    // the last.
    long largest = 0;
    for (long item = 0; item < list->GetItemCount(); ++item) {
        long count = 0;
        list->GetItemText(item, 1).ToLong(&count);
        EXPECT_GE(count, largest) << item;
        largest = count;
    }

    // Only-components writes ShowGeometry as 0, shows the components text and hides the list.
    statistics->ChooseView(CFileStats::kOnlyComponents);
    EXPECT_EQ(GetAppProfileInt(L"FileStats", L"ShowGeometry", 1), 0);
    EXPECT_TRUE(statistics->GetComponentsText()->IsShown());
    EXPECT_FALSE(list->IsShown());
    // Nested components are stored as ShowSubComps 1. The text box must then hold exactly the
    // nested text that the page builds.
    statistics->ChooseNested(true);
    EXPECT_EQ(GetAppProfileInt(L"FileStats", L"ShowSubComps", 0), 1);
    EXPECT_EQ(statistics->GetComponentsText()->GetValue(),
              ToWxString(statistics->GetComponentsText(true).GetString()));
}

TEST_F(ModelInfoWindowTest, OpeningAnotherModelWhileVisibleRefreshesTitleAndPage)
{
    // With no model loaded, the title has no name and the location reads "(Never saved)".
    ASSERT_TRUE(Start({}));
    CModelInfoDlg* panel = ToggleModelInfo();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetTitle(), "Model Info");
    EXPECT_EQ(TextOf(panel->GetFilePage(), CFilePP::kLocationId), "(Never saved)");

    // The chooser answers the Open dialog with the house path. The already visible panel must then
    // update its title and size without being reopened.
    SetOpenFileChooser([] { return CString(ExampleHousePath().wstring().c_str()); });
    ASSERT_TRUE(Frame()->RouteCommand(ViewerCommand::kFileOpen));
    EXPECT_EQ(panel->GetTitle(), "Model Info - house");
    EXPECT_NE(TextOf(panel->GetFilePage(), CFilePP::kSizeId), "");
    CreditsPropPage* credits = panel->GetCreditsPage();
    panel->SelectPageByName(L"Credits");
    EXPECT_TRUE(credits->GetAuthorsLine()->GetLabel().StartsWith("Author(s): "));
}
