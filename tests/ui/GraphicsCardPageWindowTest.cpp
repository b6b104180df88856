// The graphics-card page of the preferences over pixel formats of the test's own: the format in
// use is listed and selected, turning acceleration off picks the best software format with
// fast feedback ticked, and a refused maximum texture size leaves the page as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>

#include "database/TextureSizeLimit.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/ScriptedPixelFormats.h"
#include "ui/GraphicsCardPP.h"
#include "ui/ViewerSystemPrefs.h"
#include "ui/controls/GraphicsCardListCtrl.h"
#include "view/GLConfigUtils.h"

namespace {

class GraphicsCardPage : public ::testing::Test {
protected:
    // Profile values go under the app's registry key. Each message box is recorded and answered
    // with m_answer. The page sees the four scripted formats, numbered 1 to 4 in order. The
    // current config is saved, then set to format 4, accelerated, and the texture override is
    // reset to -1 before the dialog is created.
    GraphicsCardPage()
    {
        m_app.SetRegistryKey(L"Quenta");
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            m_messages.emplace_back(text.GetString());
            return m_answer;
        });
        CGraphicsCardPP::SetDeviceContextSource([] {
            return std::make_unique<CScriptedPixelFormats>(
                std::vector<ScriptedFormat>{
                    {.accelerated = true},                             // 1
                    {.accelerated = false},                            // 2
                    {.accelerated = false, .depth = 32},               // 3
                    {.accelerated = true, .depth = 16, .stencil = 0},  // 4: no shadows
                },
                "");
        });
        m_savedConfig = *GLConfigUtils::GetCurrentConfig();
        GLConfigRecord current;
        current.pixelFormat = 4;
        current.accelerated = 1;
        *GLConfigUtils::GetCurrentConfig() = current;
        SetMaxTextureSizeOverride(-1);
        m_dialog = new CViewerSystemPrefs;
        EXPECT_TRUE(m_dialog->Create(nullptr));
        m_page = m_dialog->GetGraphicsPage();
    }
    // Teardown runs in reverse. The dialog is destroyed, and events are pumped until every
    // top-level window is gone before the config, the format source and the hook are restored.
    ~GraphicsCardPage() override
    {
        m_dialog->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
        *GLConfigUtils::GetCurrentConfig() = m_savedConfig;
        CGraphicsCardPP::SetDeviceContextSource(nullptr);
        SetMessageBoxHook(m_previousHook);
    }

    // Returns the format number of each row, in list order.
    std::vector<int> ListedFormats() const
    {
        std::vector<int> formats;
        for (int row = 0; row < m_page->GetFormatList()->GetItemCount(); ++row)
            formats.push_back(m_page->GetFormatList()->GetRowFormat(row));
        return formats;
    }

    CWinApp m_app;
    std::vector<std::wstring> m_messages;
    // Tests change this answer before an action that asks a question.
    int m_answer = IDOK;
    MessageBoxHook m_previousHook;
    GLConfigRecord m_savedConfig;
    CViewerSystemPrefs* m_dialog = nullptr;
    CGraphicsCardPP* m_page = nullptr;
};

TEST_F(GraphicsCardPage, TheFormatInUseIsListedAndSelectedThoughTheRequestWouldNotOfferIt)
{
    ASSERT_NE(m_page, nullptr);
    // Only the accelerated formats 1 and 4 are listed. Format 4 appears because it is the one in
    // use, and its shadows column reads "No".
    EXPECT_EQ(ListedFormats(), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_page->GetSelectedFormat(), 4);
    EXPECT_EQ(m_page->GetFormatList()->GetSelectedRow(), 1);
    EXPECT_EQ(m_page->GetFormatList()->GetItemText(1, 3), "No");
    EXPECT_TRUE(m_page->GetAcceleratedBox()->IsEnabled());
    // The fast feedback box stays hidden while acceleration is on.
    EXPECT_FALSE(m_page->GetFastFeedbackBox()->IsShown());
}

TEST_F(GraphicsCardPage, TurningAccelerationOffTicksFastFeedbackAndPicksTheBestSoftwareFormat)
{
    // SetValue raises no wx click event, so the handler is called by hand.
    m_page->GetAcceleratedBox()->SetValue(false);
    m_page->OnAcceleratedClicked();
    EXPECT_TRUE(m_page->GetFastFeedbackBox()->GetValue());
    // Once acceleration is off, the software formats 2 and 3 are listed. Format 3, the one with a
    // 32-bit depth, is chosen.
    EXPECT_EQ(ListedFormats(), (std::vector<int>{2, 3}));
    EXPECT_EQ(m_page->GetSelectedFormat(), 3);
    EXPECT_TRUE(m_page->IsModified());
    // None of these formats copies on swap: fast feedback cannot be vouched for.
    EXPECT_FALSE(m_page->IsFastFeedbackVerified());
    // Exactly one message is shown, and it names Fast Feedback.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(L"Fast\nFeedback"), std::wstring::npos);
}

TEST_F(GraphicsCardPage, AMaximumTextureSizeRefusedAtTheQuestionLeavesThePageAsItWas)
{
    // With a No answer, the box is unticked again and the page stays unmodified.
    m_answer = IDNO;
    m_page->GetMaxTextureSizeBox()->SetValue(true);
    m_page->OnMaxTextureSizeClicked();
    EXPECT_FALSE(m_page->GetMaxTextureSizeBox()->GetValue());
    EXPECT_FALSE(m_page->IsModified());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(L"\nContinue?"), std::wstring::npos);

    m_answer = IDYES;
    m_page->GetMaxTextureSizeBox()->SetValue(true);
    m_page->OnMaxTextureSizeClicked();
    EXPECT_TRUE(m_page->GetMaxTextureSizeBox()->GetValue());
    EXPECT_TRUE(m_page->IsModified());
    // Applied, the textures take the card's own limit, and a second apply changes nothing.
    m_page->Apply();
    // The override is 0, and the profile entry under Textures is 0 too. The default of -5 would
    // show that the entry was never written.
    EXPECT_EQ(GetMaxTextureSizeOverride(), 0);
    EXPECT_EQ(m_app.GetProfileInt(L"Textures", L"MaxGLSize", -5), 0);
    EXPECT_FALSE(m_page->IsModified());
    // Restores -1 so the next test starts from the same override.
    SetMaxTextureSizeOverride(-1);
}

}  // namespace
