// CFile over the file system and CMemFile in memory.

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/mfc/FileException.h"
#include "platform/mfc/MemFile.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempFolder.h"

namespace {

// Gives each test its own temporary folder; PathOf turns a name inside it into a CString path.
class FileTest : public ::testing::Test {
protected:
    CString PathOf(const char* name) const { return CString((m_folder / name).c_str()); }

    TempFolder m_folder;
};

TEST_F(FileTest, AnArchiveStoredInAFileReadsBack)
{
    CString path = PathOf("model.zph");
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << CString(L"Zephyron Model") << int32_t{1200};
        // Close writes out the archive's buffer while the file is still open; without it the
        // length check below would see a short file.
        ar.Close();
    }
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    // 4 bytes of marker and one-byte length, 28 for the 14 UTF-16 units of the header, and 4 for
    // the int32.
    EXPECT_EQ(file.GetLength(), 4u + 28u + 4u);
    CArchive ar(&file, CArchive::load);
    CString header;
    int32_t value = 0;
    ar >> header >> value;
    EXPECT_EQ(header, L"Zephyron Model");
    EXPECT_EQ(value, 1200);
    EXPECT_TRUE(IsAtEnd(ar));
}

TEST_F(FileTest, ThePathAndTheNameAreThoseGivenToOpen)
{
    CString path = PathOf("name.zph");
    CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
    EXPECT_EQ(file.GetFilePath(), path);
    // The name is the last part of the path given to the constructor.
    EXPECT_EQ(file.GetFileName(), L"name.zph");
}

// Open with an exception pointer returns false and fills in the cause and the path, while the
// opening constructor throws instead.
TEST_F(FileTest, OpenReportsWhyAFileCannotBeOpened)
{
    struct Case {
        const char* what;
        CString path;
        uint32_t flags;
        int cause;
    };
    const Case cases[] = {
        {"a missing file", PathOf("missing.zph"), CFile::modeRead, CFileException::fileNotFound},
        {"a folder", CString(m_folder.Path().c_str()), CFile::modeRead, CFileException::accessDenied},
        {"a file below a missing folder", PathOf("missing/x.zph"), CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        CFileException error;
        // The error object is new for each case, so a cause left over from an earlier case cannot
        // match.
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_strFileName, c.path);
    }
    EXPECT_THROW(CFile(PathOf("missing.zph"), CFile::modeRead), CFileException);
}

// On 6 bytes, Seek(-4, end) lands at 2 and returns it. A read of 8 then gets only the 4 bytes
// left, and the next read gets 0 and leaves the position at 6.
TEST_F(FileTest, ReadsStopAtTheEndAndSeeksMoveThePosition)
{
    CFile file(PathOf("data.bin"), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abcdef", 6);
    EXPECT_EQ(file.Seek(-4, CFile::end), 2u);
    // The buffer is zeroed, so the four bytes read are followed by a terminator for std::string.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer), "cdef");
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_EQ(file.GetPosition(), 6u);
    // 6 - 10 would be -4, before the start, so the seek throws.
    EXPECT_THROW(file.Seek(-10, CFile::current), CFileException);
}

TEST_F(FileTest, ALargeFileIsReadInLargePiecesWhateverTheArchivesBuffer)
{
    const CString path = PathOf("large.zph");
    // 600,000 × 4 = 2,400,000 bytes.
    constexpr uint32_t kCount = 600'000;  // 2.4 MB of 32-bit numbers
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        for (uint32_t i = 0; i < kCount; ++i)
            ar << i;
        ar.Close();
    }
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    uint32_t value = 0;
    // After this single read, the file position shows how much the archive took from the file at
    // once.
    ar >> value;
    // One system call brought 256 KB, not the 4,096 bytes of the archive's own buffer.
    EXPECT_EQ(file.GetPosition(), 256u * 1024);
    // Collects the result so that one EXPECT covers all the values, instead of a failure for every
    // value out of place.
    bool inOrder = value == 0;
    for (uint32_t i = 1; i < kCount; ++i) {
        ar >> value;
        inOrder = inOrder && value == i;
    }
    EXPECT_TRUE(inOrder);
    uint8_t past = 0;
    // Reading past the last value raises an archive end-of-file error, not a file error.
    EXPECT_EQ(ArchiveCause([&] { ar >> past; }), CArchiveException::endOfFile);
    // A new archive on the rewound file reads two 4-byte values. The test expects Flush on a
    // loading archive to set the file back to 8, right after them, not at the end of what was read
    // ahead.
    file.SeekToBegin();
    CArchive again(&file, CArchive::load);
    again >> value >> value;
    again.Flush();
    EXPECT_EQ(file.GetPosition(), 8u);
}

TEST_F(FileTest, AClosedFileRefusesToBeUsed)
{
    CFile file(PathOf("closed.bin"), CFile::modeCreate | CFile::modeWrite);
    file.Close();
    try {
        file.GetLength();
        // Reached only if GetLength did not throw.
        FAIL() << "used a closed file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
}

TEST(MemFile, GrowsAsItIsWrittenAndReadsBack)
{
    // The 4,500 bytes written are more than the 1024 given here, so the memory must grow across
    // several writes.
    CMemFile file(1024);
    Bytes block(1500);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 3; ++i)
        file.Write(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(file.GetLength(), 4500u);
    // Reading from 1500 gets the second block. Its bytes run 0 to 255 and wrap, so a copy shifted
    // by any offset not a multiple of 256 would differ.
    file.Seek(1500, CFile::begin);
    Bytes read(1500);
    EXPECT_EQ(file.Read(read.data(), 1500), 1500u);
    EXPECT_EQ(read, block);
    EXPECT_EQ(file.Read(read.data(), 1500), 1500u);
    // After the third block the position is at the end, so nothing is read.
    EXPECT_EQ(file.Read(read.data(), 1500), 0u);
}

TEST(MemFile, WritingBeyondTheEndFillsTheGapWithZeros)
{
    CMemFile file;
    file.Write("ab", 2);
    file.Seek(5, CFile::begin);
    file.Write("c", 1);
    // The seek to 5 is past the end of 2 bytes; the write there pads bytes 2 to 4 with zeros.
    EXPECT_EQ(ToBytes(file.GetData()), (Bytes{'a', 'b', 0, 0, 0, 'c'}));
}

TEST(MemFile, CallersBytesAreReadInPlaceAndNeverWritten)
{
    const Bytes bytes = {1, 2, 3};
    CMemFile file(bytes.data(), bytes.size());
    // The file reads the caller's array itself, with no copy, so a write must throw accessDenied
    // instead of changing it.
    EXPECT_EQ(file.GetData().data(), bytes.data());
    try {
        file.Write("x", 1);
        FAIL() << "wrote into the caller's bytes";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
}

TEST(MemFile, SeekingBeforeTheStartIsRefused)
{
    CMemFile file;
    file.Write("abc", 3);
    EXPECT_THROW(file.Seek(-4, CFile::end), CFileException);
    // 3 - 4 = -1 is refused, and the position stays where the writes left it.
    EXPECT_EQ(file.GetPosition(), 3u);
}

}  // namespace
