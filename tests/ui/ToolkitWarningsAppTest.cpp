// The running viewer says nothing on its standard error while a user starts it, opens each
// example, opens each panel and dialog and ends it: every warning or critical of the toolkit
// there is a fault of the program (a size the toolkit cannot lay out, a drawing with nothing to
// draw on).

#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/listbox.h>
#include <wx/print.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wgl/GLCanvas.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "ui/DisplaySettingsDlg.h"
#include "ui/FilePreviewDialog.h"
#include "ui/ModelInfoDlg.h"
#include "ui/ShadowPS.h"
#include "ui/ViewerSystemPrefs.h"
#include "viewer/CommandIds.h"
#include "viewer/PrintDlg.h"
#include "viewer/ViewerPrinting.h"

namespace {

// Standard error goes into a file while the object lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path path) : m_path(std::move(path))
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(m_path.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StandardErrorCapture() { Stop(); }

    std::string Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        std::ifstream file(m_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_path;
    int m_saved = -1;
};

// The toolkit's complaints among the lines.
std::string Complaints(const std::string& text)
{
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("-WARNING") != std::string::npos || line.find("-CRITICAL") != std::string::npos ||
            line.find("CRITICAL **") != std::string::npos || line.find("WARNING **") != std::string::npos)
            // The session bus is the desktop's, not ours.
            if (line.find("dconf") == std::string::npos)
                found += line + "\n";
    return found;
}

class ToolkitWarnings : public RunningViewerTest {
protected:
    void SetUp() override { InstallMessageHook(); }
    void TearDown() override
    {
        SetPrintDialogRunner({});
        RunningViewerTest::TearDown();
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

}  // namespace

TEST_F(ToolkitWarnings, StartingOpeningEveryExampleEveryPanelAndDialogAndEndingSayNothing)
{
    StandardErrorCapture capture(m_folder.Path() / "stderr.txt");
    const std::filesystem::path examples = ExampleHousePath().parent_path();
    ASSERT_TRUE(StartWithHouse());
    for (const char* name : {"annotations.zph", "textured-box.zph", "house.zph"}) {
        ASSERT_TRUE(m_app->OpenDocumentFile((examples / name).wstring().c_str())) << name;
        PumpEventsUntil([this] { return WaitForAPicture(); });
    }
    // Each panel, each of Model Info's pages, reduced and expanded.
    for (int command :
         {ViewerCommand::kDisplaySettings, ViewerCommand::kShadowSettings, ViewerCommand::kModelInfo})
        SendCommand(command);
    CModelInfoDlg* info = m_app->GetModelInfoPanel();
    ASSERT_TRUE(PumpEventsUntil([info] { return info->IsShownOnScreen(); }));
    for (int page = 0; page < 3; ++page) {
        info->SelectListItem(page);
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    for (CZpDialog* panel : {static_cast<CZpDialog*>(m_app->GetShadowPanel()),
                             static_cast<CZpDialog*>(m_app->GetDisplaySettingsPanel())}) {
        panel->SetExpanded(false);
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        panel->SetExpanded(true);
    }
    // The preferences, the open dialog, the print dialog and the preview.
    auto* preferences = new CViewerSystemPrefs;
    ASSERT_TRUE(preferences->Create(Frame()));
    preferences->Show();
    PumpEventsUntil([preferences] { return preferences->IsShownOnScreen(); });
    preferences->Destroy();
    {
        CModelPreviewDialog open(CString((examples.wstring() + L"/").c_str()), CString(),
                                 L"Zephyron Models (*.zph)|*.zph||", Frame());
        open.Show();
        open.SelectPath(CString((examples / "house.zph").wstring().c_str()));
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        open.Hide();
    }
    SetPrintDialogRunner([](CPrintDlg& dialog) {
        dialog.Show();
        PumpEventsUntil([&dialog] { return dialog.IsShownOnScreen(); });
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(200));
        dialog.Hide();
        return wxID_OK;
    });
    SendCommand(ViewerCommand::kFilePrintPreview);
    ASSERT_TRUE(PumpEventsUntil([] { return GetOpenPrintPreview() != nullptr; }));
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    GetOpenPrintPreview()->GetFrame()->Close(true);
    PumpEventsUntil([] { return GetOpenPrintPreview() == nullptr; });
    // The slideshow's control.
    SendCommand(ViewerCommand::kPlay);
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    SendCommand(ViewerCommand::kPlay);
    Exit();

    EXPECT_EQ(Complaints(capture.Stop()), "");
}
