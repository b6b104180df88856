// The thumbnail previews on a real display: the image preview control's fitted bitmap, and the
// open-file dialog's "Preview" box following the selected file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/textctrl.h>

#include "image/CWinBmp.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/FilePreviewDialog.h"
#include "ui/ImagePreview.h"

using orbisk::bmputils::CWinBmp;

namespace {

// The same colour twice: as Rgba for writing pictures and as a COLORREF, with red in the low byte,
// for comparing drawn pixels.
constexpr Rgba kBlue{20, 120, 220, 255};
constexpr COLORREF kBlueRef = 20 | 120 << 8 | 220 << 16;

Bytes Picture(int width, int height)
{
    // The pixel count is multiplied as size_t, so large test pictures cannot overflow an int.
    return BitmapFile(width, height, std::vector<Rgba>(static_cast<size_t>(width) * height, kBlue));
}

std::unique_ptr<CWinBmp> LoadPicture(const TempFolder& folder, int width, int height)
{
    // Every call writes to the same file name, so each picture replaces the previous one.
    const std::filesystem::path path = folder / "picture.bmp";
    const Bytes bytes = Picture(width, height);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto bitmap = std::make_unique<CWinBmp>();
    // A failed load is recorded without stopping the test, and the empty bitmap is still returned.
    EXPECT_TRUE(bitmap->LoadFile(path.wstring()));
    return bitmap;
}

}  // namespace

TEST(ImagePreviewWindowTest, ASmallBitmapIsCentredInTheInnerArea)
{
    ControlsFrame frame;
    TempFolder folder;
    // The control is created as a child of the frame's window, which deletes it along with the
    // frame.
    auto* preview = new CImagePreview;
    const wxSize size(64, 64);
    preview->Create(frame.Get(), 1299, wxString(), wxPoint(10, 10), size);
    preview->SetBitmap(LoadPicture(folder, 40, 30));

    // The inner area is 60 x 60, so the 40 x 30 bitmap keeps its size and is centred (60 - 40) / 2
    // = 10 across and (60 - 30) / 2 = 15 down.
    const wxImage image = PaintToImage(size, [preview](wxDC& dc) { preview->DrawItem(dc); });
    EXPECT_EQ(preview->GetOffsetX(), 10);
    EXPECT_EQ(preview->GetOffsetY(), 15);
    // The inner area starts 2 pixels in: the bitmap covers 12..51 across and 17..46 down.
    EXPECT_TRUE(SameColour(PixelAt(image, 12, 17), kBlueRef));
    EXPECT_TRUE(SameColour(PixelAt(image, 51, 46), kBlueRef));
    EXPECT_FALSE(SameColour(PixelAt(image, 11, 17), kBlueRef));
    EXPECT_FALSE(SameColour(PixelAt(image, 12, 47), kBlueRef));
}

TEST(ImagePreviewWindowTest, ALargeBitmapShrinksOnceAndKeepsItsLookWhenDisabled)
{
    ControlsFrame frame;
    TempFolder folder;
    auto* preview = new CImagePreview;
    const wxSize size(64, 64);
    preview->Create(frame.Get(), 1299, wxString(), wxPoint(10, 10), size);
    preview->SetBitmap(LoadPicture(folder, 300, 200));
    // The control is disabled before painting, so the check at the centre shows the picture is
    // drawn the same as when enabled.
    preview->Disable();

    const wxImage image = PaintToImage(size, [preview](wxDC& dc) { preview->DrawItem(dc); });
    ASSERT_TRUE(preview->GetBitmap());
    // The stored bitmap already has the fitted size: 300 x 200 scaled by 60 / 300 is 60 x 40, and
    // it is centred (60 - 40) / 2 = 10 down.
    EXPECT_EQ(preview->GetBitmap()->GetWidth(), 60);
    EXPECT_EQ(preview->GetBitmap()->GetHeight(), 40);
    EXPECT_EQ(preview->GetOffsetY(), 10);
    EXPECT_TRUE(SameColour(PixelAt(image, 32, 32), kBlueRef));

    // Clearing the bitmap leaves only the button-face background to draw.
    preview->SetBitmap(nullptr);
    const wxImage empty = PaintToImage(size, [preview](wxDC& dc) { preview->DrawItem(dc); });
    EXPECT_TRUE(SameColour(PixelAt(empty, 32, 32), GetSysColor(COLOR_BTNFACE)));
}

// Fixture that writes model files into a temporary folder and provides a frame to parent the
// dialogs. Members are destroyed in reverse order, so the frame and its windows go before the
// folder does.
class OpenPreviewWindowTest : public ::testing::Test {
protected:
    CString SaveModel(const char* name, std::optional<std::pair<int, int>> thumbnail,
                      const wchar_t* description)
    {
        WholeModel file;
        file.description = description;
        // With no size given, the model is saved without a thumbnail.
        if (thumbnail)
            file.thumbnail = &file.Image(Picture(thumbnail->first, thumbnail->second));
        const std::filesystem::path path = folder / name;
        file.SaveTo(path.string());
        return CString(path.wstring().c_str());
    }

    TempFolder folder;
    ControlsFrame frame;
};

TEST_F(OpenPreviewWindowTest, TheSelectedModelsThumbnailIsDrawnInTheSquare)
{
    const CString house = SaveModel("house.zph", std::make_pair(300, 200), L"Two rooms");
    CModelPreviewDialog dialog(CString((folder.Wide() + L"/").c_str()), CString(),
                               L"Zephyron Models (*.zph)|*.zph||", frame.Get());
    dialog.Show();
    // Before any file is selected, the preview shows the not-available state.
    EXPECT_TRUE(dialog.IsNotAvailableShown());

    dialog.SelectPath(house);
    ASSERT_TRUE(dialog.GetPreviewBitmap());
    // 300 x 200 fits the square as 128 x 85, the same as in the geometry test.
    EXPECT_EQ(dialog.GetPreviewBitmap()->GetWidth(), 128);
    EXPECT_EQ(dialog.GetPreviewBitmap()->GetHeight(), 85);
    EXPECT_FALSE(dialog.IsNotAvailableShown());
    EXPECT_EQ(dialog.GetPreviewDescription(), CString(L"Two rooms"));

    const wxSize box = dialog.GetPreviewBox()->GetClientSize();
    const wxImage image = PaintToImage(box, [&dialog](wxDC& dc) { dialog.PaintPreview(dc); });
    // The square is centred in the box's inner area; the thumbnail starts 21 rows below its top.
    const int squareTop = (15 + box.y - 3) / 2 - 64;
    const int squareLeft = box.x / 2 - 64;
    EXPECT_TRUE(SameColour(PixelAt(image, squareLeft, squareTop + 21), kBlueRef));
    EXPECT_TRUE(SameColour(PixelAt(image, squareLeft + 127, squareTop + 21 + 84), kBlueRef));
    // The row just above the thumbnail and the row just below its 85 rows must both be background.
    EXPECT_TRUE(SameColour(PixelAt(image, squareLeft, squareTop + 20), GetSysColor(COLOR_BTNFACE)));
    EXPECT_TRUE(SameColour(PixelAt(image, squareLeft + 64, squareTop + 21 + 85), GetSysColor(COLOR_BTNFACE)));
    dialog.Hide();
}

TEST_F(OpenPreviewWindowTest, NothingToShowSaysNotAvailable)
{
    const CString house = SaveModel("house.zph", std::make_pair(100, 60), L"");
    const CString bare = SaveModel("bare.zph", std::nullopt, L"No picture");
    // A plain text file that carries the model extension.
    std::ofstream(folder / "notes.zph") << "just text";
    CModelPreviewDialog dialog(CString(), CString(), L"All Files (*.*)|*.*||", frame.Get());
    dialog.Show();

    // Each case first selects the model with a thumbnail, so a bitmap is present. Selecting the
    // path must then clear it. The cases are a model without a picture, a file with the model
    // extension that is not a model, and an empty path.
    for (const CString& path : {bare, CString((folder / "notes.zph").wstring().c_str()), CString()}) {
        dialog.SelectPath(house);
        ASSERT_TRUE(dialog.GetPreviewBitmap());
        // 100 x 60 fits within 128, so the stored bitmap keeps its width.
        EXPECT_EQ(dialog.GetPreviewBitmap()->GetWidth(), 100) << "a small thumbnail keeps its size";
        dialog.SelectPath(path);
        EXPECT_FALSE(dialog.GetPreviewBitmap());
        EXPECT_TRUE(dialog.IsNotAvailableShown());
    }
    dialog.Hide();
}

TEST_F(OpenPreviewWindowTest, ChoosingAFileInTheListPreviewsIt)
{
    const CString house = SaveModel("house.zph", std::make_pair(300, 200), L"Two rooms");
    CModelPreviewDialog dialog(CString(), CString(), L"Zephyron Models (*.zph)|*.zph||", frame.Get());
    dialog.Show();
    dialog.GetFileList()->SetPath(ToWxString(house.GetString()));
    // Choosing a file in the list reaches the preview through events, so the test pumps until a
    // bitmap appears.
    EXPECT_TRUE(PumpEventsUntil([&dialog] { return dialog.GetPreviewBitmap() != nullptr; }));
    EXPECT_EQ(dialog.GetPathName(), house);
    dialog.Hide();
}

TEST_F(OpenPreviewWindowTest, ASmallThumbnailGrowsToFillTheSquare)
{
    const CString tiny = SaveModel("tiny.zph", std::make_pair(8, 8), L"");
    CModelPreviewDialog dialog(CString(), CString(), L"Zephyron Models (*.zph)|*.zph||", frame.Get());
    dialog.Show();
    dialog.SelectPath(tiny);
    ASSERT_TRUE(dialog.GetPreviewBitmap());
    const wxSize box = dialog.GetPreviewBox()->GetClientSize();
    const wxImage image = PaintToImage(box, [&dialog](wxDC& dc) { dialog.PaintPreview(dc); });
    const int squareTop = (15 + box.y - 3) / 2 - 64;
    const int squareLeft = box.x / 2 - 64;
    // The stored 8 x 8 bitmap is drawn across the whole 128-pixel square: every corner and the
    // centre are blue, and the column just left of the square is not.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{127, 0}, std::pair{64, 64}, std::pair{0, 127}, std::pair{127, 127}})
        EXPECT_TRUE(SameColour(PixelAt(image, squareLeft + x, squareTop + y), kBlueRef)) << x << "," << y;
    EXPECT_TRUE(SameColour(PixelAt(image, squareLeft - 1, squareTop + 64), GetSysColor(COLOR_BTNFACE)));
    dialog.Hide();
}

TEST_F(OpenPreviewWindowTest, ALongDescriptionIsWrappedAndCutInsideItsBox)
{
    std::wstring words;
    // 80 copies of a 33-character phrase, 2640 characters in all.
    for (int i = 0; i < 80; ++i)
        words += L"Room with a view over the garden ";
    const CString described = SaveModel("long.zph", std::make_pair(300, 200), words.c_str());
    CModelPreviewDialog dialog(CString(), CString(), L"Zephyron Models (*.zph)|*.zph||", frame.Get());
    dialog.Show();
    const wxRect before = dialog.GetDescriptionBox()->GetRect();
    dialog.SelectPath(described);
    // Layout runs after the selection, so a box that grew to fit the text would show up in the
    // comparison below.
    dialog.Layout();
    const wxRect box = dialog.GetDescriptionBox()->GetRect();
    EXPECT_EQ(box, before) << "the box keeps its place and size";
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_TRUE(ok);
    EXPECT_LT(box.GetBottom(), ok->GetRect().GetTop()) << "the description stays above the buttons";
    const wxString shown = dialog.GetDescriptionBox()->GetLabel();
    // The lines are counted by splitting the label on newlines. All of them must fit the box's
    // height, and an ellipsis at the end marks where the text was cut.
    const int lines = static_cast<int>(wxSplit(shown, '\n', 0).size());
    EXPECT_LE(lines * dialog.GetDescriptionBox()->GetCharHeight(), box.height);
    EXPECT_TRUE(shown.EndsWith(wxString::FromUTF8("\u2026")));
    dialog.Hide();
}

// The dialog opens with the keyboard in the file name field: a path typed at once, with or
// without the folder and the extension, is what OK opens; a folder typed there opens in the list.
TEST_F(OpenPreviewWindowTest, AFileNameTypedAtOnceIsWhatOKOpens)
{
    const CString house = SaveModel("house.zph", std::make_pair(300, 200), L"Two rooms");
    const CString barn = SaveModel("barn.zph", std::nullopt, L"");
    std::filesystem::create_directory(folder / "rooms");
    const CString kitchen = SaveModel("rooms/kitchen.zph", std::nullopt, L"");
    struct Case {
        std::wstring typed;
        CString opened;
    };
    // A name typed without its extension gets the filter's extension. Absolute paths and paths
    // relative to the starting folder, including a subfolder, also resolve.
    const Case cases[] = {
        {L"barn", barn},
        {L"house.zph", house},
        {(folder / "barn.zph").wstring(), barn},
        {L"rooms/kitchen.zph", kitchen},
    };
    for (const Case& c : cases) {
        CModelPreviewDialog dialog(CString((folder.Wide() + L"/").c_str()), CString(),
                                   L"Zephyron Models (*.zph)|*.zph||", frame.Get());
        wxWindow* focusAtStart = nullptr;
        // DoModal blocks, so this queued code runs inside the modal loop. It waits up to 5 seconds
        // for the focus to reach the name field, and then records where the focus actually is.
        dialog.CallAfter([&] {
            PumpEventsUntil([&] { return wxWindow::FindFocus() == dialog.GetFileNameField(); },
                            std::chrono::seconds(5));
            focusAtStart = wxWindow::FindFocus();
            // As typed into whatever has the keyboard, over what it holds, then Enter, which
            // presses OK.
            if (auto* field = dynamic_cast<wxTextCtrl*>(focusAtStart)) {
                field->SelectAll();
                field->WriteText(ToWxString(c.typed));
            }
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(ok);
            // If OK did not end the dialog, Cancel ends it, so that DoModal returns and the result
            // check fails instead of hanging.
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), wxID_OK) << c.typed;
        EXPECT_EQ(focusAtStart, dialog.GetFileNameField()) << c.typed;
        EXPECT_EQ(std::wstring(dialog.GetPathName().GetString()), std::wstring(c.opened.GetString()));
    }

    CModelPreviewDialog dialog(CString((folder.Wide() + L"/").c_str()), CString(),
                               L"Zephyron Models (*.zph)|*.zph||", frame.Get());
    dialog.Show();
    // ChangeValue sets the text without sending a text-change event, as if it had been typed
    // before OK was pressed.
    dialog.GetFileNameField()->ChangeValue("rooms");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.GetEventHandler()->ProcessEvent(ok);
    EXPECT_TRUE(dialog.IsShown()) << "a folder is no file to open";
    EXPECT_TRUE(dialog.GetFileNameField()->IsEmpty());
    // The list switches into the typed folder through events, so the test pumps until its
    // directory is folder/rooms.
    EXPECT_TRUE(PumpEventsUntil([&] {
        return std::filesystem::path(FromWxString(dialog.GetFileList()->GetDirectory())) == folder / "rooms";
    })) << dialog.GetFileList()->GetDirectory();
    dialog.Hide();
}
