#pragma once
// The fixture of tests that drive the whole viewer under Xvfb: the application started on the
// example house with its main window and view on screen, messages answered with OK and kept,
// commands sent as the menu and toolbar send them, the frame read back as the paint message
// draws it, and the application closed as a user closes it.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "tests/support/WindowTest.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerView.h"

class RunningViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMessageHook();
        ASSERT_TRUE(StartWithHouse());
    }

    void TearDown() override
    {
        if (m_app)
            Exit();
        if (m_hookInstalled)
            SetMessageBoxHook(m_previousHook);
        m_hookInstalled = false;
    }

    // Messages are answered with OK and kept in m_messages.
    void InstallMessageHook()
    {
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            m_messages.emplace_back(text.GetString());
            return IDOK;
        });
        m_hookInstalled = true;
    }

    // Starts the application with that command line; true once its view shows on screen.
    bool Start(std::vector<CString> arguments)
    {
        m_app = std::make_unique<CViewerApp>();
        m_app->SetArguments(std::move(arguments));
        if (!m_app->InitInstance())
            return false;
        return PumpEventsUntil([this] { return View() && View()->GetWindow()->IsShownOnScreen(); });
    }
    bool StartWithHouse() { return Start({CString(ExampleHousePath().wstring().c_str())}); }

    // Closes the main window as a user does, then ends the application.
    void Exit()
    {
        if (CFrameWnd* frame = AfxGetMainWnd()) {
            frame->Close();
            PumpEventsUntil([] { return AfxGetMainWnd() == nullptr; });
        }
        m_app->ExitInstance();
        m_app.reset();
    }

    CViewerView* View() { return dynamic_cast<CViewerView*>(GetCurrentZphView()); }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    CViewerDoc* Document()
    {
        return Frame() ? dynamic_cast<CViewerDoc*>(Frame()->GetActiveDocument()) : nullptr;
    }

    // As a chosen menu item, toolbar button or accelerator arrives.
    void SendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(command);
    }

    // The frame as the paint message draws it, read back before the buffers are swapped
    // (RGBA, bottom row first); its size in m_width and m_height.
    std::vector<unsigned char> Screenshot()
    {
        CViewerView& view = *View();
        view.GetViewportSize(m_width, m_height);
        view.MakeCurrent();
        view.PrepareFrame(false, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<unsigned char> pixels(static_cast<size_t>(m_width) * m_height * 4);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Just after the window shows, X may still give it a buffer that reads black.
    bool WaitForAPicture()
    {
        return PumpEventsUntil([this] {
            const std::vector<unsigned char> frame = Screenshot();
            return frame.size() > 12 && frame[8] + frame[9] + frame[10] > 0;
        });
    }

    std::unique_ptr<CViewerApp> m_app;
    std::vector<std::wstring> m_messages;
    int m_width = 0;
    int m_height = 0;

private:
    MessageBoxHook m_previousHook;
    bool m_hookInstalled = false;
};
