// A model opened in the running viewer after another: it shows what it shows opened first, and
// every way of opening it ends a slideshow that plays.
#include <gtest/gtest.h>
#include <wx/event.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/Dimension.h"
#include "model/ZephyronModel.h"
#include "settings/GLTextCache.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/viewer/RunningViewerTest.h"
#include "view/Slideshow.h"
#include "viewer/CommandIds.h"
#include "viewer/OpenFileChooser.h"
#include "viewer/PlayAnimation.h"

namespace {

namespace fs = std::filesystem;

// The annotations model is looked for in the folder that holds the example house; only the path is
// built here.
fs::path ExampleAnnotationsPath()
{
    return ExampleHousePath().parent_path() / "annotations.zph";
}

class OpenedModelTest : public RunningViewerTest {
protected:
    // Each test starts the application itself.
    void SetUp() override { InstallMessageHook(); }

    // The base teardown runs first, then the Open chooser is cleared, because the chooser a test
    // installs captures that test's locals by reference and would outlive them.
    void TearDown() override
    {
        RunningViewerTest::TearDown();
        SetOpenFileChooser({});
    }

    // The texts the dimensions of the model show, as the frame drew them.
    std::vector<std::wstring> DrawnDimensionTexts()
    {
        // The screenshot itself is not used: drawing a frame is what fills the dimensions' text
        // caches read below.
        Screenshot();
        std::vector<std::wstring> texts;
        // Only dimensions in the root's entity list are read, in that list's order, and any
        // without a text cache is skipped; the comparison after each reopening relies on that same
        // order.
        for (CDrawingElement* element : Document()->GetModel().GetRoot()->GetEntityList())
            if (auto* dimension = dynamic_cast<CDimension*>(element); dimension && dimension->GetTextCache())
                texts.emplace_back(dimension->GetTextCache()->GetText().GetString());
        return texts;
    }

    // Holds the model with stored units that the first test saves and then opens.
    TempFolder m_folder;
};

TEST_F(OpenedModelTest, AModelThatStoresNoUnitsShowsItsDimensionsInTheDefaultUnitsWhateverCameBefore)
{
    // A whole model whose units options are its own, saved so that it can be the model opened
    // before the annotations.
    WholeModel millimetres;
    millimetres.optionProviders = {L"UnitsOptions"};
    millimetres.intOptions[L"UnitsOptions"] = {{L"LengthFormat", 0}, {L"LengthUnit", 2}};
    const fs::path millimetresPath = m_folder.Path() / "millimetres.zph";
    millimetres.SaveTo(millimetresPath.string());

    // Opened alone from the command line, the annotations model gives the reference texts: three
    // dimensions, one of them reading 5'.
    ASSERT_TRUE(Start({CString(ExampleAnnotationsPath().wstring().c_str())}));
    const std::vector<std::wstring> alone = DrawnDimensionTexts();
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_NE(std::find(alone.begin(), alone.end(), L"5'"), alone.end()) << "the plate's height";
    Exit();

    // The application is restarted for each predecessor, so only that one model came before, and
    // the annotations must then draw exactly the reference texts.
    for (const fs::path& before : {millimetresPath, ExampleHousePath()}) {
        ASSERT_TRUE(Start({CString(before.wstring().c_str())}));
        ASSERT_NE(m_app->OpenDocumentFile(ExampleAnnotationsPath().wstring().c_str()), nullptr);
        EXPECT_EQ(DrawnDimensionTexts(), alone) << "after " << before;
        Exit();
    }
}

enum class OpenWay { kOpenDialog, kDrop, kRecentFile };

TEST_F(OpenedModelTest, EveryWayOfOpeningAModelEndsTheSlideshowAndItsPlayControl)
{
    // Each of the six combinations of paused state and way of opening starts an application of its
    // own.
    for (const bool paused : {false, true}) {
        for (const OpenWay way : {OpenWay::kOpenDialog, OpenWay::kDrop, OpenWay::kRecentFile}) {
            SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << (paused ? ", paused" : ""));
            ASSERT_TRUE(StartWithHouse());
            const CString house(ExampleHousePath().wstring().c_str());
            SendCommand(ViewerCommand::kPlay);
            CPlayAnimation* control = CPlayAnimation::GetOpen();
            ASSERT_NE(control, nullptr);
            // The play control shows only once events are pumped, so the test waits for it before
            // pausing or opening.
            ASSERT_TRUE(PumpEventsUntil([control] { return control->IsShown(); }));
            if (paused)
                control->OnPlayPause();

            switch (way) {
                case OpenWay::kOpenDialog:
                    // The chooser answers with the house's path in place of a dialog; the captured
                    // string lives until this pass of the loop ends.
                    SetOpenFileChooser([&] { return house; });
                    SendCommand(ViewerCommand::kFileOpen);
                    break;
                case OpenWay::kDrop: {
                    // The event owns the list of names.
                    auto* files = new wxString[1]{wxString(house.GetString())};
                    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
                    Frame()->GetEventHandler()->ProcessEvent(drop);
                    break;
                }
                // This relies on the house, opened at the start, being the first recent file; the
                // title check below confirms which model was opened.
                case OpenWay::kRecentFile: SendCommand(ViewerCommand::kFirstRecentFile); break;
            }
            // Reopening the house over itself must still close the play control and leave the view
            // with no animation and no paused flag.
            EXPECT_EQ(Frame()->GetTitle(), "house.zph - Zephyron Viewer");
            EXPECT_EQ(CPlayAnimation::GetOpen(), nullptr);
            EXPECT_FALSE(control->IsShown()) << "the play control is gone from the screen";
            EXPECT_EQ(View()->GetAnimation(), nullptr);
            EXPECT_FALSE(View()->IsAnimationPaused());

            // The next Play plays the scenes of the model opened.
            SendCommand(ViewerCommand::kPlay);
            ASSERT_NE(CPlayAnimation::GetOpen(), nullptr);
            EXPECT_TRUE(dynamic_cast<CSlideshow*>(View()->GetAnimation()));
            EXPECT_TRUE(View()->IsAnimationRunning());
            // Stopped before Exit, so the next pass starts its fresh application with nothing
            // playing.
            CPlayAnimation::GetOpen()->Stop();
            Exit();
        }
    }
}

}  // namespace
