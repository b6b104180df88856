// Keys pressed in a panel of the running application: what no control of the panel takes
// reaches the main window's shortcuts, as if it had been pressed in the view.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "ui/ZpDialog.h"
#include "view/GLConfigUtils.h"
#include "viewer/ViewerApp.h"

namespace {

// Minimal panel holding one text box and one button. Its profile section is "KeysPanel".
class KeysPanel : public CZpDialog {
public:
    CString GetProfileSection() const override { return L"KeysPanel"; }

    wxTextCtrl* edit = nullptr;
    wxButton* button = nullptr;

protected:
    bool OnInitDialog() override
    {
        // The base initialisation runs first so that the client area exists before the two
        // controls are placed in it.
        CZpDialog::OnInitDialog();
        edit = new wxTextCtrl(GetClientArea(), 1101, "", wxPoint(10, 10), wxSize(100, 24));
        button = new wxButton(GetClientArea(), 1102, "Apply", wxPoint(10, 40));
        return true;
    }
};

// Builds CViewerApp itself instead of using the running-viewer fixture, then opens a KeysPanel
// over the main window.
class PanelKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        GLConfigUtils::SetUseFastFeedback(1);
        // Every message box is answered with IDOK. The previous hook is kept so TearDown can
        // restore it.
        m_previousHook = SetMessageBoxHook([](const CString&, unsigned) { return IDOK; });
        m_app = std::make_unique<CViewerApp>();
        ASSERT_TRUE(m_app->InitInstance());
        // Over the application's file dialog.
        SetOpenFileChooser([this] {
            ++m_openAsked;
            return CString();
        });
        m_panel = new KeysPanel;
        ASSERT_TRUE(m_panel->Create(AfxGetMainWnd(), L"Keys", wxSize(200, 80), wxID_ANY, wxPoint(40, 40)));
        m_panel->ShowPanel(true);
        ASSERT_TRUE(PumpEventsUntil([this] { return m_panel->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        // The panel is destroyed before the main window is closed and before ExitInstance runs.
        if (m_panel)
            m_panel->Destroy();
        if (CFrameWnd* frame = AfxGetMainWnd()) {
            frame->Close();
            PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; });
        }
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetOpenFileChooser({});
        SetMessageBoxHook(m_previousHook);
    }

    void Focus(wxWindow* window)
    {
        window->SetFocus();
        // Fails the test if the focus has not moved to the window while events are pumped.
        ASSERT_TRUE(PumpEventsUntil([window] { return wxWindow::FindFocus() == window; }));
    }

    // Ctrl+O pressed while the panel has the keyboard; true when the panel consumed it.
    bool PressOpenShortcut()
    {
        // A char-hook event for Ctrl+O is handed straight to the panel's key pre-translation. It
        // returns true when the panel passes the key on as a shortcut.
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = 'O';
        event.SetControlDown(true);
        event.SetEventObject(m_panel);
        return m_panel->PreTranslateKey(event);
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
    MessageBoxHook m_previousHook;
    std::unique_ptr<CViewerApp> m_app;
    KeysPanel* m_panel = nullptr;
    int m_openAsked = 0;
};

}  // namespace

TEST_F(PanelKeys, AShortcutPressedInAPanelReachesTheMainWindow)
{
    Focus(m_panel->button);
    // With the button focused, the shortcut reaches the main window: the chooser runs once and the
    // panel stays shown.
    EXPECT_TRUE(PressOpenShortcut());
    EXPECT_EQ(m_openAsked, 1);
    EXPECT_TRUE(m_panel->IsShown());
}

TEST_F(PanelKeys, AnEditBoxKeepsItsKeys)
{
    Focus(m_panel->edit);
    // With the edit box focused, the box keeps Ctrl+O and the Open dialog is never asked for.
    EXPECT_FALSE(PressOpenShortcut());
    EXPECT_EQ(m_openAsked, 0);
}
