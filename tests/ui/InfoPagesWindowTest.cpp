// The Model Info window's pages over a model of the test's own, on a real display: what they
// follow while the window is shown and what they leave while it is hidden.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "ui/controls/StaticEx.h"

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/AttributeNamed.h"
#include "database/ContributorManager.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/Dib.h"
#include "database/UndoManager.h"
#include "image/CWinBmp.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "support/TypedValue.h"
#include "tests/support/WindowTest.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"
#include "ui/CompStatsCtrl.h"
#include "ui/CreditsPropPage.h"
#include "ui/FilePP.h"
#include "ui/FileStats.h"
#include "ui/ImagePreview.h"
#include "ui/ModelInfoDlg.h"

using orbisk::utils::CNotificationCenter;
using orbisk::utils::CTypedValue;

namespace {

// Packs wide literals into one array value, the form the contributor dictionaries store.
CTypedValue Strings(const std::vector<const wchar_t*>& texts)
{
    std::vector<CTypedValue> values;
    for (const wchar_t* text : texts)
        values.emplace_back(text);
    CTypedValue array;
    array.SetArray(std::move(values));
    return array;
}

class InfoPagesWindowTest : public ::testing::Test {
protected:
    // A shown main frame parents the panel. The model's path is set before the dialog is built, so
    // the title starts with "tower". The constructor waits until the panel is shown on screen,
    // because what the pages follow depends on the window being shown.
    InfoPagesWindowTest()
    {
        m_app.SetRegistryKey(L"Quenta");
        m_main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(700, 600), wxSize(300, 200));
        m_main->Show();
        model.SetPath(L"tower.zph");
        panel = new CModelInfoDlg;
        EXPECT_TRUE(panel->Create(m_main));
        panel->ShowPanel(true);
        EXPECT_TRUE(PumpEventsUntil([this] { return panel->IsShownOnScreen(); }));
    }
    // The panel goes before its parent frame, then events are pumped until no top-level window
    // remains.
    ~InfoPagesWindowTest() override
    {
        panel->Destroy();
        m_main->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
    }

    // Unlike the author-text helper, this always attaches a contributors dictionary, even for an
    // empty nickname list.
    CComponentDefinition* Credited(const wchar_t* name, std::vector<const wchar_t*> nicknames)
    {
        auto* definition = new CComponentDefinition;
        definition->SetName(name);
        auto* own = new CAttributeNamed(L"QZP_ContributorsInfo");
        own->SetValue(L"NicknamesKey", Strings(nicknames));
        definition->AddAttributeDictionary(own);
        model.GetRoot()->GetDefinitionList()->Add(definition);
        return definition;
    }
    void AddEdge()
    {
        // Adds one edge at the top level of the root.
        model.GetRoot()->AddEntity(new CEdge(new CVertex({0, 0, 0}), new CVertex({1, 0, 0}), false));
    }
    void PostScene(int32_t code)
    {
        // The notification carries only its code, with a null pointer and 0 as the other two
        // values.
        CPageNotification notification{code, nullptr, 0};
        CNotificationCenter::GetInstance().PostNotification(kPageNotification, &notification);
    }
    std::vector<CString> RowNames()
    {
        std::vector<CString> names;
        for (const CComponentAuthorRow& row : panel->GetCreditsPage()->GetRows())
            names.push_back(row.name);
        return names;
    }

    // m_app is built first, and the model is current before the constructor body creates the
    // panel.
    CWinApp m_app{L"InfoPagesTest"};
    wxFrame* m_main;
    CSuspendUndo unrecorded;
    CZephyronModel model;
    CCurrentModelScope current{&model};
    CModelInfoDlg* panel;
};

}  // namespace

TEST_F(InfoPagesWindowTest, CreditsFollowDefinitionsAddedAtOnceAndRemovedAtTheNextPaint)
{
    panel->SelectPageByName(L"Credits");
    CreditsPropPage* credits = panel->GetCreditsPage();
    EXPECT_EQ(credits->GetAuthorsLine()->GetLabel(), "Author(s): Unknown");

    Credited(L"chair", {L"B", L"A"});
    CComponentDefinition* beam = Credited(L"beam", {L"Z"});
    Credited(L"Alpha", {L"Q"});
    // Added definitions show up at once, sorted by name.
    EXPECT_EQ(RowNames(), (std::vector<CString>{L"Alpha", L"beam", L"chair"}));

    model.GetRoot()->GetDefinitionList()->Remove(beam);
    // A removal only defers the refresh, so the three rows stay until the page paints.
    EXPECT_TRUE(credits->IsRefreshDeferred());
    EXPECT_EQ(RowNames().size(), 3u) << "the list waits for the page's next paint";
    // Update forces the paint, and pumping waits until the deferred refresh has run.
    credits->Update();
    EXPECT_TRUE(PumpEventsUntil([credits] { return !credits->IsRefreshDeferred(); }));
    EXPECT_EQ(RowNames(), (std::vector<CString>{L"Alpha", L"chair"}));
    // After Remove, the list no longer holds beam, and the test frees it itself.
    delete beam;
}

TEST_F(InfoPagesWindowTest, TheAuthorsLineIsShortAndItsTooltipWhole)
{
    panel->SelectPageByName(L"Credits");
    CAttributeNamed* dictionary = model.GetContributorManager()->GetOrCreateDictionary();
    std::vector<const wchar_t*> ids, names;
    // Five 30-character names, stored in reverse below so that sorting brings back the order of
    // authors.
    const std::vector<CString> authors{CString(L'a', 30), CString(L'b', 30), CString(L'c', 30), CString(L'd', 30),
                                       CString(L'e', 30)};
    for (size_t i = 0; i < authors.size(); ++i) {
        ids.push_back(L"id");
        names.push_back(authors[authors.size() - 1 - i].GetString());
    }
    dictionary->SetValue(L"UserIdsKey", Strings(ids));
    dictionary->SetValue(L"NicknamesKey", Strings(names));
    panel->RefreshContents();

    StaticEx* line = panel->GetCreditsPage()->GetAuthorsLine();
    const CString two = authors[0] + L", " + authors[1];
    // The line fits only the first two names plus " + 3 more.". The tooltip holds all five.
    EXPECT_EQ(line->GetLabel(), ToWxString((CString(L"Author(s): ") + two + L" + 3 more.").GetString()));
    EXPECT_TRUE(line->IsTooltipActive());
    EXPECT_EQ(line->GetTooltipText(),
              two + L", " + authors[2] + L", " + authors[3] + L", " + authors[4]);
}

TEST_F(InfoPagesWindowTest, TheComponentColumnLeavesTheRestToTheAuthors)
{
    panel->SelectPageByName(L"Credits");
    CreditsPropPage* credits = panel->GetCreditsPage();
    auto* list = dynamic_cast<wxListCtrl*>(credits->FindWindow(CreditsPropPage::kComponentListId));
    ASSERT_TRUE(list);
    credits->OnComponentColumnResized(120);
    // The author column takes the client width, less the component column and 16 more.
    EXPECT_EQ(list->GetColumnWidth(1), list->GetClientSize().x - 120 - 16);
    credits->OnComponentColumnResized(5000);
    // A component column wider than the list leaves the author column at 0, not negative.
    EXPECT_EQ(list->GetColumnWidth(1), 0);
}

TEST_F(InfoPagesWindowTest, TheFilePageShowsTheThumbnailOrSaysThereIsNone)
{
    CFilePP* file = panel->GetFilePage();
    auto* preview = dynamic_cast<CImagePreview*>(file->FindWindow(CFilePP::kThumbnailId));
    wxWindow* text = file->FindWindow(CFilePP::kThumbnailTextId);
    ASSERT_TRUE(preview && text);
    EXPECT_FALSE(preview->IsShown());
    EXPECT_TRUE(text->IsShown());

    CDib* image = new CDib;
    // A 300 × 300, 32-bit image with every byte set to 200.
    const std::vector<uint8_t> pixels(300 * 300 * 4, 200);
    ASSERT_TRUE(image->CreateFromPixels(300, 300, 32, pixels.data(), 1.0));
    model.SetThumbnail(image);
    panel->RefreshContents();
    EXPECT_TRUE(preview->IsShown());
    EXPECT_FALSE(text->IsShown());
    ASSERT_TRUE(preview->GetBitmap());
    // The 300-pixel image is shown at 256 pixels wide.
    EXPECT_EQ(preview->GetBitmap()->GetWidth(), 256) << "kept at 256 pixels a side";

    // Clearing the thumbnail brings the text back and hides the preview.
    model.SetThumbnail(nullptr);
    panel->RefreshContents();
    EXPECT_FALSE(preview->IsShown());
    EXPECT_TRUE(text->IsShown());
}

TEST_F(InfoPagesWindowTest, SelectingASceneRefreshesThePageAndShowingOneDoesNot)
{
    panel->SelectPageByName(L"Statistics");
    CCompStatsCtrl* list = panel->GetStatisticsPage()->GetStatisticsList();
    // Reads the top-level edge count from the list's statistics.
    auto edges = [list] { return list->GetStatistics().GetRowCount(CComponentStatistics::kEdges, false); };
    EXPECT_EQ(edges(), 0);
    AddEdge();
    // A page-shown notification does not recount, while a page-selected one does.
    PostScene(kPageShown);
    EXPECT_EQ(edges(), 0);
    PostScene(kPageSelected);
    EXPECT_EQ(edges(), 1);
}

TEST_F(InfoPagesWindowTest, AHeaderClickSortsTheTableAscendingEveryTime)
{
    panel->SelectPageByName(L"Statistics");
    CCompStatsCtrl* list = panel->GetStatisticsPage()->GetStatisticsList();
    AddEdge();
    panel->RefreshContents();
    // Two clicks on the same header both sort ascending. The order is not reversed.
    for (int click = 0; click < 2; ++click) {
        list->SortByColumn(0);
        for (long item = 1; item < list->GetItemCount(); ++item)
            EXPECT_LT(list->GetItemText(item - 1, 0), list->GetItemText(item, 0)) << item;
    }
    EXPECT_EQ(list->GetItemText(0, 0), "3d Polylines");
    list->SortByColumn(1);
    // One edge and one layer: the largest counts come last.
    EXPECT_EQ(list->GetItemText(0, 1), "0");
    EXPECT_EQ(list->GetItemText(list->GetItemCount() - 1, 1), "1");
    EXPECT_EQ(list->GetItemText(list->GetItemCount() - 2, 1), "1");
}

TEST_F(InfoPagesWindowTest, AHiddenWindowDoesNoWorkOnNotifications)
{
    panel->SelectPageByName(L"Statistics");
    CCompStatsCtrl* list = panel->GetStatisticsPage()->GetStatisticsList();
    // While hidden, neither the new edge nor the new path reaches the window.
    panel->ShowPanel(false);
    AddEdge();
    model.SetPath(L"hall.zph");
    CNotificationCenter::GetInstance().PostNotification("Resynch UI Notification", &model);
    EXPECT_EQ(panel->GetTitle(), "Model Info - tower");
    EXPECT_EQ(list->GetStatistics().GetRowCount(CComponentStatistics::kEdges, false), 0);

    panel->ShowPanel(true);
    EXPECT_TRUE(PumpEventsUntil([this] { return panel->IsShownOnScreen(); }));
    // Showing the window recounts the statistics, but the title changes only at the next resynch
    // notification.
    EXPECT_EQ(list->GetStatistics().GetRowCount(CComponentStatistics::kEdges, false), 1);
    CNotificationCenter::GetInstance().PostNotification("Resynch UI Notification", &model);
    EXPECT_EQ(panel->GetTitle(), "Model Info - hall");
}

TEST_F(InfoPagesWindowTest, AStoredPageThatNoLongerExistsShowsNoneAndIsForgotten)
{
    // A stored page index of 7 names no page. The dialog then shows no page, selects nothing, and
    // writes -1 back, and the default of 99 would show that the entry had been removed instead.
    m_app.WriteProfileInt(L"ModelInfoDlg", L"curPage", 7);
    auto* second = new CModelInfoDlg;
    ASSERT_TRUE(second->Create(m_main));
    EXPECT_EQ(second->GetCurrentPage(), nullptr);
    EXPECT_EQ(second->GetPageList()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(m_app.GetProfileInt(L"ModelInfoDlg", L"curPage", 99), -1);
    second->Destroy();
}
