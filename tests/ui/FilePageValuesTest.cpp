// The File page's values: where the model's file is and how large, and what the model says
// of itself.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "tests/support/TempFolder.h"
#include "ui/FilePageValues.h"

TEST(FilePageValuesTest, SizesShowKilobytesAndTheExactByteCount)
{
    // Kilobytes are bytes divided by 1024, with two decimals, followed by the exact byte count.
    // For example, 1536 / 1024 = 1.50.
    EXPECT_EQ(FormatFileSize(2048), CString(L"2.00KB (2048 Bytes)"));
    EXPECT_EQ(FormatFileSize(0), CString(L"0.00KB (0 Bytes)"));
    EXPECT_EQ(FormatFileSize(1536), CString(L"1.50KB (1536 Bytes)"));
    // A count beyond 32 bits: 5000000000 / 1024 = 4882812.5.
    EXPECT_EQ(FormatFileSize(5000000000ull), CString(L"4882812.50KB (5000000000 Bytes)"));
}

class FilePageValuesModelTest : public ::testing::Test {
protected:
    CSuspendUndo unrecorded;
    CZephyronModel model;
    CCurrentModelScope current{&model};
    CFilePageValues values;
};

TEST_F(FilePageValuesModelTest, WithoutAModelThePageIsEmpty)
{
    // The stale size shows that reading clears a value left from before.
    values.size = L"stale";
    ReadFilePageValues(nullptr, CString(), values);
    EXPECT_EQ(values.location, CString(L"(Never saved)"));
    EXPECT_EQ(values.size, CString());
    EXPECT_EQ(values.version, CString());
    // Without a model, the thumbnail flag reads true and glueTo reads 0.
    EXPECT_TRUE(values.redefineThumbnail);
    EXPECT_EQ(values.glueTo, 0);
}

TEST_F(FilePageValuesModelTest, AnUnsavedModelIsNeverSaved)
{
    values.size = L"stale";
    ReadFilePageValues(&model, CString(), values);
    EXPECT_EQ(values.location, CString(L"(Never saved)"));
    EXPECT_EQ(values.size, CString());
    // The version comes from the model even before it is saved.
    EXPECT_EQ(values.version, CString(L"8.0.3669"));
}

TEST_F(FilePageValuesModelTest, TheOpenedFileGivesItsFolderAndSizeWhateverTheWorkingFolder)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "house.zph";
    std::ofstream(file, std::ios::binary) << std::string(2048, 'z');
    model.SetPath(L"house.zph");
    model.SetDescription(L"A small house");

    // The model's own path is only a file name. Location and size come from the full path passed
    // in, so the working folder does not matter, and location ends with a slash.
    ReadFilePageValues(&model, CString(file.wstring().c_str()), values);
    EXPECT_EQ(values.size, CString(L"2.00KB (2048 Bytes)"));
    EXPECT_EQ(values.location, CString((folder.Wide() + L"/").c_str()));
    EXPECT_EQ(values.description, CString(L"A small house"));
}

TEST_F(FilePageValuesModelTest, AFileThatIsGoneKeepsTheSizeShownBefore)
{
    TempFolder folder;
    model.SetPath(L"gone.zph");
    values.size = L"1.00KB (1024 Bytes)";
    // Nothing is written at this path. The size keeps its earlier text, while the location is
    // still taken from the path.
    ReadFilePageValues(&model, CString((folder / "gone.zph").wstring().c_str()), values);
    EXPECT_EQ(values.size, CString(L"1.00KB (1024 Bytes)"));
    EXPECT_EQ(values.location, CString((folder.Wide() + L"/").c_str()));
}
