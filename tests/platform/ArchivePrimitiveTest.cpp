// Primitive values, raw bytes, buffering and the archive's modes.

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/platform/TestObjects.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Expected bytes for the values written in the test below, 42 in all, each at its own width with
// the low byte first. For example, int16 -2 is 0xFFFE and is stored as FE FF. The bool takes a
// single byte.
const Bytes kPrimitives = {
    0xAB,                                            // byte
    0x01,                                            // bool
    0xFE, 0xFF,                                      // int16 -2
    0x34, 0x12,                                      // uint16 0x1234
    0xFF, 0xFF, 0xFF, 0xFF,                          // int32 -1
    0x04, 0x03, 0x02, 0x01,                          // uint32 0x01020304
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,  // int64 minimum
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // uint64 0x0102030405060708
    0x00, 0x00, 0x80, 0x3F,                          // float 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xBF,  // double -1.5
};

TEST(ArchivePrimitive, ValuesAreStoredLittleEndianAtTheirOwnSize)
{
    Bytes written = WrittenBy([](CArchive& ar) {
        // Every literal is typed to pick the width of the overload it calls. An unsuffixed 1.0
        // would be a double and write 8 bytes instead of the float's 4.
        ar << uint8_t{0xAB} << true << int16_t{-2} << uint16_t{0x1234} << int32_t{-1} << uint32_t{0x01020304}
           << INT64_MIN << uint64_t{0x0102030405060708} << 1.0f << -1.5;
    });
    EXPECT_EQ(written, kPrimitives);
}

TEST(ArchivePrimitive, ValuesReadBackFromTheirBytes)
{
    // The reads mirror the write order. IsAtEnd confirms that exactly the 42 bytes were consumed.
    ReadFrom(kPrimitives, [](CArchive& ar) {
        uint8_t byte = 0;
        bool flag = false;
        int16_t i16 = 0;
        uint16_t u16 = 0;
        int32_t i32 = 0;
        uint32_t u32 = 0;
        int64_t i64 = 0;
        uint64_t u64 = 0;
        float f = 0;
        double d = 0;
        ar >> byte >> flag >> i16 >> u16 >> i32 >> u32 >> i64 >> u64 >> f >> d;
        EXPECT_EQ(byte, 0xAB);
        EXPECT_TRUE(flag);
        EXPECT_EQ(i16, -2);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(i32, -1);
        EXPECT_EQ(u32, 0x01020304u);
        EXPECT_EQ(i64, INT64_MIN);
        EXPECT_EQ(u64, 0x0102030405060708u);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(d, -1.5);
        EXPECT_TRUE(IsAtEnd(ar));
    });
}

TEST(ArchivePrimitive, AnyNonZeroByteReadsAsTrue)
{
    ReadFrom({0x00, 0x01, 0x02, 0xFF}, [](CArchive& ar) {
        // Each flag starts opposite to its expected result, so a read that left a flag untouched
        // would fail.
        bool flags[4] = {true, false, false, false};
        for (bool& flag : flags)
            ar >> flag;
        EXPECT_FALSE(flags[0]);
        EXPECT_TRUE(flags[1] && flags[2] && flags[3]);
    });
}

TEST(ArchivePrimitive, NotANumberKeepsItsBits)
{
    // The value is written back and compared byte for byte, so the low byte 0x01 must survive both
    // the read and the write.
    Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F};
    ReadFrom(bytes, [&](CArchive& ar) {
        double value = 0;
        ar >> value;
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(WrittenBy([&](CArchive& out) { out << value; }), bytes);
    });
}

// Values, strings, objects and raw blocks larger than the buffer, across refills.
TEST(ArchivePrimitive, MixedRecordsSurviveEveryBufferSize)
{
    // The 300-byte block is larger than every small buffer size. Its i*7 pattern makes a block
    // read from a shifted offset fail the comparison.
    Bytes block(300);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    // Distinct live objects: an address seen before would be written as a back reference.
    std::vector<CTestValue> values;
    for (int32_t i = 0; i < 200; ++i)
        values.emplace_back(i);
    auto write = [&](CArchive& ar) {
        for (int32_t i = 0; i < 200; ++i) {
            ar << i << static_cast<double>(i) / 4 << uint8_t(i) << CString(L"entry") << &values[i];
            // Every third entry writes the whole 300-byte block and the others write 5 bytes, so
            // raw writes fall both above and below the buffer sizes.
            ar.Write(block.data(), static_cast<uint32_t>(i % 3 == 0 ? block.size() : 5));
        }
    };
    // The sizes 16 and 17 move the point where an 8-byte double meets the buffer's end. The same
    // size is used for writing and for reading.
    for (int bufferSize : {0, 16, 17, 64, 4096}) {
        SCOPED_TRACE(bufferSize);
        Bytes bytes = WrittenBy(write, bufferSize);
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "in place" : "through the buffer");
            CMemFile inMemory(bytes.data(), bytes.size());
            StreamedBytes streamed(bytes.data(), bytes.size());
            CArchive ar(inPlace ? static_cast<CFile*>(&inMemory) : &streamed, CArchive::load, bufferSize);
            // The lambda makes each ASSERT_ leave only this pass, so the remaining modes and
            // buffer sizes still run.
            [&] {
                for (int32_t i = 0; i < 200; ++i) {
                    int32_t number = 0;
                    double quarter = 0;
                    uint8_t low = 0;
                    CString text;
                    ar >> number >> quarter >> low >> text;
                    std::unique_ptr<CObject> value(ar.ReadObject(RUNTIME_CLASS(CTestValue)));
                    Bytes raw(i % 3 == 0 ? block.size() : 5);
                    ar.Read(raw.data(), static_cast<uint32_t>(raw.size()));
                    ASSERT_EQ(number, i);
                    ASSERT_EQ(quarter, i / 4.0);
                    ASSERT_EQ(low, uint8_t(i));
                    ASSERT_EQ(text, L"entry");
                    ASSERT_EQ(static_cast<CTestValue*>(value.get())->m_value, i);
                    // raw holds 5 or 300 bytes and is compared against the same-length start of
                    // block.
                    ASSERT_TRUE(std::equal(raw.begin(), raw.end(), block.begin()));
                }
                EXPECT_TRUE(IsAtEnd(ar));
            }();
        }
    }
}

TEST(ArchivePrimitive, ARunOfValuesReadsAsTheValuesOneByOne)
{
    // The stream is 32 bytes of doubles, 8 of ints and 2 for the word. With a 20-byte buffer, the
    // third double (bytes 16 to 24) straddles the first refill.
    const Bytes bytes = LittleEndian(1.5, -2.25, 1e300, 0.0, int32_t{-7}, int32_t{9}, uint16_t{0xBEEF});
    for (int bufferSize : {16, 20, 4096}) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(testing::Message() << bufferSize << (inPlace ? " in place" : " through the buffer"));
            CMemFile inMemory(bytes.data(), bytes.size());
            StreamedBytes streamed(bytes.data(), bytes.size());
            CArchive ar(inPlace ? static_cast<CFile*>(&inMemory) : &streamed, CArchive::load, bufferSize);
            double doubles[4] = {};
            int32_t integers[2] = {};
            uint16_t word = 0;
            ar.ReadValues(doubles, 4);
            ar.ReadValues(integers, 2);
            // A count of zero must read nothing, so the following >> still finds 0xBEEF.
            ar.ReadValues(&word, 0);
            ar >> word;
            EXPECT_EQ(doubles[0], 1.5);
            EXPECT_EQ(doubles[1], -2.25);
            EXPECT_EQ(doubles[2], 1e300);
            EXPECT_EQ(doubles[3], 0.0);
            EXPECT_EQ(integers[0], -7);
            EXPECT_EQ(integers[1], 9);
            EXPECT_EQ(word, 0xBEEF);
            EXPECT_TRUE(IsAtEnd(ar));
        }
    }
}

TEST(ArchiveLimits, ARunCutShortIsTheEndOfTheFile)
{
    // Only 24 bytes are present for a run that needs 32: the shortfall must come out as endOfFile.
    const Bytes bytes = LittleEndian(1.0, 2.0, 3.0);
    for (int bufferSize : {16, 4096}) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(testing::Message() << bufferSize << (inPlace ? " in place" : " through the buffer"));
            CMemFile inMemory(bytes.data(), bytes.size());
            StreamedBytes streamed(bytes.data(), bytes.size());
            CArchive ar(inPlace ? static_cast<CFile*>(&inMemory) : &streamed, CArchive::load, bufferSize);
            double plane[4] = {};
            EXPECT_EQ(ArchiveCause([&] { ar.ReadValues(plane, 4); }), CArchiveException::endOfFile);
        }
    }
}

struct Operation {
    const char* what;
    std::function<void(CArchive&)> run;
};

// Lets each case's action run against the archive the loop built and yields the exception cause
// that ArchiveCause reports.
int CauseOf(const std::function<void(CArchive&)>& run, CArchive& ar)
{
    return ArchiveCause([&] { run(ar); });
}

TEST(ArchiveMode, ReadingFromAStoringArchiveIsRefusedAsWriteOnly)
{
    // Covers raw reads and CheckBytesLeft as well as typed values, strings and objects: each must
    // refuse on a storing archive.
    const Operation reads[] = {
        {"a byte",
         [](CArchive& ar) {
             uint8_t v;
             ar >> v;
         }},
        {"a double",
         [](CArchive& ar) {
             double v;
             ar >> v;
         }},
        {"raw bytes",
         [](CArchive& ar) {
             char v[4];
             ar.Read(v, 4);
         }},
        {"a string",
         [](CArchive& ar) {
             CString v;
             ar >> v;
         }},
        {"an object", [](CArchive& ar) { ar.ReadObject(nullptr); }},
        {"a length check", [](CArchive& ar) { ar.CheckBytesLeft(1); }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.what);
        // A fresh file and archive for each case, so one refused call cannot affect the next.
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        EXPECT_EQ(CauseOf(read.run, ar), CArchiveException::writeOnly);
    }
}

TEST(ArchiveMode, WritingIntoALoadingArchiveIsRefusedAsReadOnly)
{
    const Operation writes[] = {
        {"a byte", [](CArchive& ar) { ar << uint8_t{1}; }},
        {"a double", [](CArchive& ar) { ar << 1.0; }},
        {"raw bytes", [](CArchive& ar) { ar.Write("abcd", 4); }},
        {"a string", [](CArchive& ar) { ar << CString(L"x"); }},
        {"a null object", [](CArchive& ar) { ar.WriteObject(nullptr); }},
        {"an object",
         [](CArchive& ar) {
             CTestValue v;
             ar << &v;
         }},
    };
    // 64 zero bytes give the loading archive data to read, so the refusal has to come from the
    // mode rather than from running out of bytes.
    Bytes bytes(64, 0);
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(CauseOf(write.run, ar), CArchiveException::readOnly);
    }
}

TEST(ArchiveMode, AClosedArchiveRefusesFurtherUse)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << int32_t{5};
    ar.Close();
    // Close detaches the file and has already written the buffered 4 bytes of the int.
    EXPECT_EQ(ar.GetFile(), nullptr);
    EXPECT_EQ(file.GetLength(), 4u);
    // The later write fails with genericException rather than readOnly or writeOnly.
    EXPECT_EQ(CauseOf([](CArchive& a) { a << int32_t{6}; }, ar), CArchiveException::genericException);
}

TEST(ArchiveMode, DestroyingAStoringArchiveWritesWhatIsBufferedUnlessAskedNotTo)
{
    CMemFile flushed, dropped;
    {
        CArchive ar(&flushed, CArchive::store);
        ar << int32_t{5};
    }
    {
        // bNoFlushOnDelete makes the destructor drop the buffered int, so dropped stays empty.
        CArchive ar(&dropped, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << int32_t{5};
    }
    EXPECT_EQ(flushed.GetLength(), 4u);
    EXPECT_EQ(dropped.GetLength(), 0u);
}

TEST(ArchiveMode, FlushWhileLoadingPutsTheFileAtTheFirstUnreadByte)
{
    Bytes bytes(100, 0x11);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    int32_t value = 0;
    ar >> value;
    // The archive has taken more than 4 bytes from the file; Flush moves the file back to the
    // first byte not yet read.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 4u);
    // Reading continues from byte 4 after Flush: the next four 0x11 bytes give 0x11111111.
    ar >> value;
    EXPECT_EQ(value, 0x11111111);
}

TEST(ArchiveMode, AMemoryFileIsReadInPlaceAndFlushPutsBackWhatIsUnread)
{
    // Byte i holds i mod 256, so the first four bytes read little-endian as 0x03020100.
    Bytes bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    uint32_t value = 0;
    ar >> value;
    // Nothing was copied into the archive's 4,096-byte buffer: it reads on in the file's bytes.
    EXPECT_EQ(file.GetPosition(), bytes.size());
    // 10000 bytes minus the two uint32 reads leaves 9992.
    Bytes rest(bytes.size() - 8);
    ar >> value;
    ar.Read(rest.data(), static_cast<uint32_t>(rest.size()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 8));
    EXPECT_TRUE(IsAtEnd(ar));
    // Everything has been read, so nothing is put back and the position stays at 10000.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), bytes.size());
    file.SeekToBegin();
    // A second archive on the same rewound file reads 4 bytes. Its Flush returns the rest, leaving
    // the position at 4.
    CArchive again(&file, CArchive::load);
    again >> value;
    again.Flush();
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(value, 0x03020100u);
}

TEST(ArchiveLimits, CheckBytesLeftCountsBufferedAndUnreadBytes)
{
    Bytes bytes(10000, 0);
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "through the buffer");
        CMemFile inMemory(bytes.data(), bytes.size());
        StreamedBytes streamed(bytes.data(), bytes.size());
        CArchive ar(inPlace ? static_cast<CFile*>(&inMemory) : &streamed, CArchive::load);
        uint8_t first = 0;
        ar >> first;  // fills the buffer with 4,096 bytes, or takes all 10,000 in place
        // After one byte of 10000, exactly 9999 remain. Through the buffer, that is 4095 still
        // buffered plus 5904 unread in the file.
        EXPECT_NO_THROW(ar.CheckBytesLeft(9999));
        EXPECT_EQ(CauseOf([](CArchive& a) { a.CheckBytesLeft(10000); }, ar), CArchiveException::endOfFile);
    }
}

}  // namespace
