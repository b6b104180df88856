// The preferences in the running viewer, on a bare display and under a window manager: every
// heading and entry of the format list shows whole, the window resizes with its controls
// following, and opened from the keyboard it takes the focus, so that Escape closes it.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wgl/GLCanvas.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "tests/viewer/ScriptedPixelFormats.h"
#include "ui/GraphicsCardPP.h"
#include "ui/ViewerSystemPrefs.h"
#include "ui/controls/GraphicsCardListCtrl.h"
#include "view/GLConfigUtils.h"
#include "viewer/CommandIds.h"

namespace {

// Fixture for the preferences dialog inside a running viewer. It scripts the pixel formats the
// graphics page lists and points XDG_CONFIG_HOME at a fresh temporary folder. It also destroys
// whatever dialog ShownPreferences created.
class PreferencesApp : public RunningViewerTest {
protected:
    void SetUp() override
    {
        *GLConfigUtils::GetActiveConfig() = GLConfigRecord{};
        *GLConfigUtils::GetCurrentConfig() = GLConfigRecord{};
        // Formats of every colour depth name's length, multisampled ones among them.
        CGraphicsCardPP::SetDeviceContextSource([] {
            // Each call builds a new set of five scripted formats. None of them is accelerated,
            // and they differ in colour, alpha, depth, stencil and sample counts.
            return std::make_unique<CScriptedPixelFormats>(
                std::vector<ScriptedFormat>{{.accelerated = false},
                                            {.accelerated = false, .alpha = 0},
                                            {.accelerated = false, .color = 12, .alpha = 4, .depth = 32},
                                            {.accelerated = false, .depth = 16, .samples = 4},
                                            {.accelerated = false, .stencil = 0, .samples = 16}},
                "");
        });
        // The base setup runs last, so the scripted formats and the cleared config records are
        // already in place when it starts the viewer.
        RunningViewerTest::SetUp();
    }

    void TearDown() override
    {
        // m_dialog stays null unless ShownPreferences ran, so tests that open the preferences
        // another way destroy nothing here.
        if (m_dialog)
            m_dialog->Destroy();
        // Removes the scripted formats so later tests do not inherit them.
        CGraphicsCardPP::SetDeviceContextSource(nullptr);
        RunningViewerTest::TearDown();
    }

    // Creates the preferences dialog without a parent, shows it modelessly and waits until it is
    // on screen. Failures are recorded as non-fatal expectations, so the pointer comes back either
    // way and TearDown still destroys it.
    CViewerSystemPrefs* ShownPreferences()
    {
        m_dialog = new CViewerSystemPrefs;
        EXPECT_TRUE(m_dialog->Create(nullptr));
        m_dialog->Show();
        EXPECT_TRUE(PumpEventsUntil([this] { return m_dialog->IsShownOnScreen(); }));
        return m_dialog;
    }

    // Width in pixels that the text takes in the window's current font, measured through a client
    // DC on that window.
    static int TextWidth(wxWindow& window, const wxString& text)
    {
        wxClientDC dc(&window);
        dc.SetFont(window.GetFont());
        return dc.GetTextExtent(text).x;
    }

    // Puts one fault on each line. An empty list gives an empty string, so comparing the result
    // with "" prints every fault when the check fails.
    static std::string Joined(const std::vector<std::string>& faults)
    {
        std::string text;
        for (const std::string& fault : faults)
            text += fault + "\n";
        return text;
    }

    // The modal preferences run, if any.
    static CViewerSystemPrefs* RunningPreferences()
    {
        // Only a modal dialog counts, so the modeless one from ShownPreferences is never returned.
        // The result is null when no preferences dialog is running modally.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* prefs = dynamic_cast<CViewerSystemPrefs*>(window); prefs && prefs->IsModal())
                return prefs;
        return nullptr;
    }

    TempFolder m_folder;
    // Declared after m_folder, so the folder already exists when its path is put into the
    // environment.
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    CViewerSystemPrefs* m_dialog = nullptr;
};

}  // namespace

// The list draws a heading with 5 pixels on either side inside a button 2 pixels narrower than
// its column, and an entry in its column less 8 pixels; what does not fit is cut short.
TEST_F(PreferencesApp, EveryHeadingAndEntryOfTheFormatListFitsItsColumn)
{
    CViewerSystemPrefs* dialog = ShownPreferences();
    CGraphicsCardListCtrl* list = dialog->GetGraphicsPage()->GetFormatList();
    // The column loop below relies on the list having exactly the declared number of columns.
    ASSERT_EQ(list->GetColumnCount(), CGraphicsCardListCtrl::kColumnCount);
    ASSERT_GE(list->GetItemCount(), 3);
    int total = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, heading);
        const int width = list->GetColumnWidth(column);
        total += width;
        // 12 is the 5-pixel margin on each side plus the 2 pixels the heading button is narrower
        // than its column. A heading that measures 60 pixels needs a column at least 72 wide.
        EXPECT_GE(width, TextWidth(*list, heading.GetText()) + 12) << "heading " << heading.GetText();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const wxString text = list->GetItemText(row, column);
            // Every row's text in this column needs the column's width less 8 pixels.
            EXPECT_GE(width, TextWidth(*list, text) + 8) << "row " << row << ": " << text;
        }
    }
    // The column widths, summed across the loop, must fit the list's client width.
    EXPECT_LE(total, list->GetClientSize().x) << "the last column is cut by the list's edge";
    // Checks the rest of the dialog's controls for clipping. Any fault found shows up in the
    // failure message.
    EXPECT_EQ(Joined(FindClippedControls(*dialog)), "");
}

TEST_F(PreferencesApp, TheWindowResizesAndItsControlsFollowDownToItsFirstSize)
{
    CViewerSystemPrefs* dialog = ShownPreferences();
    EXPECT_FALSE(dialog->IsFixedWidth());
    EXPECT_FALSE(dialog->IsFixedHeight());
    const wxSize first = dialog->GetSize();
    // The minimum size equals the size the dialog first appears at, so the user can grow it but
    // never shrink it below that.
    EXPECT_EQ(dialog->GetMinWidth(), first.x);
    EXPECT_EQ(dialog->GetMinHeight(), first.y);

    wxWindow* area = dialog->GetClientArea();
    wxWindow* list = dialog->GetGraphicsPage()->GetFormatList();
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
    ASSERT_TRUE(ok && cancel);
    const wxSize listBefore = list->GetSize();
    const wxPoint okBefore = ok->GetPosition();
    const wxPoint cancelBefore = cancel->GetPosition();

    const wxSize grown = first + wxSize(120, 90);
    dialog->SetSize(grown);
    // The resize is applied through events, so the test waits for the new size and for the client
    // area to be laid out with a nonzero height.
    ASSERT_TRUE(PumpEventsUntil([&] { return dialog->GetSize() == grown && area->GetSize().y > 0; }));
    // The format list takes all of the extra 120 by 90 pixels, so its size grows by exactly that
    // amount.
    ASSERT_TRUE(PumpEventsUntil([&] { return list->GetSize() == listBefore + wxSize(120, 90); }))
        << list->GetSize().x << "x" << list->GetSize().y;
    // OK and Cancel move by the full growth, which keeps them fixed relative to the bottom-right
    // corner.
    EXPECT_EQ(ok->GetPosition(), okBefore + wxPoint(120, 90));
    EXPECT_EQ(cancel->GetPosition(), cancelBefore + wxPoint(120, 90));
    EXPECT_EQ(Joined(FindClippedControls(*dialog)), "");

    // A user resize below the first size stops at it, from whichever side it is dragged.
    for (const UINT side : {CZpDialog::kSizeBottomRight, CZpDialog::kSizeTopLeft}) {
        const wxPoint at = dialog->GetPosition();
        // A 100 by 80 rectangle, smaller than the first size. Dragged from the bottom right, it
        // keeps the window's top-left corner.
        RECT rect{at.x, at.y, at.x + 100, at.y + 80};
        if (side == CZpDialog::kSizeTopLeft)
            rect = RECT{at.x + grown.x - 100, at.y + grown.y - 80, at.x + grown.x, at.y + grown.y};
        // OnSizing must widen the rectangle back to the first size whichever corner is held.
        dialog->OnSizing(side, &rect);
        EXPECT_EQ(rect.right - rect.left, first.x) << side;
        EXPECT_EQ(rect.bottom - rect.top, first.y) << side;
    }
}

TEST_F(PreferencesApp, OpenedFromTheKeyboardThePreferencesTakeTheFocusAndEscapeClosesThem)
{
    wxWindow* view = View()->GetWindow();
    // The keyboard starts in the view, so the test can see it move away when the preferences open.
    view->SetFocus();
    ASSERT_TRUE(PumpEventsUntil([view] { return view->HasFocus(); }));
    bool focused = false;
    bool closedByEscape = false;
    // The preferences run modally, so SendCommand returns only once they close. This queued code
    // runs from the event loop in the meantime, which lets it inspect the dialog and close it.
    wxTheApp->CallAfter([&] {
        CViewerSystemPrefs* prefs = nullptr;
        // A failing ASSERT here returns from this lambda only, leaving both flags false.
        ASSERT_TRUE(PumpEventsUntil([&] { return (prefs = RunningPreferences()) != nullptr; }));
        // The focused window's top-level parent must be the preferences dialog within 5 seconds.
        focused = PumpEventsUntil(
            [prefs] {
                wxWindow* focus = wxWindow::FindFocus();
                return focus && wxGetTopLevelParent(focus) == prefs;
            },
            std::chrono::seconds(5));
        // A real Escape keypress, delivered to whichever window holds the keyboard.
        wxUIActionSimulator().Char(WXK_ESCAPE);
        closedByEscape = PumpEventsUntil([prefs] { return !prefs->IsShown(); }, std::chrono::seconds(5));
        // If Escape did not close the dialog, OnCancel closes it so that SendCommand returns and
        // the failure is reported.
        if (!closedByEscape)
            prefs->OnCancel();
    });
    // As the menu's accelerator delivers it.
    SendCommand(ViewerCommand::kPreferences);
    // The message tells whether the keyboard ended up in some other window or in none.
    EXPECT_TRUE(focused) << "the keyboard stays with " << (wxWindow::FindFocus() ? "another window" : "none");
    EXPECT_TRUE(closedByEscape);
    // After SendCommand returns, no modal preferences dialog may be left running.
    EXPECT_EQ(RunningPreferences(), nullptr);
}
