// The archive's string record, checked against bytes written out by hand.

#include <gtest/gtest.h>

#include "tests/support/ArchiveBytes.h"

namespace {

// Starts every UTF-16 record; a record without it is read as 8-bit text, as the code page 1252
// test shows.
const Bytes kUnicodeMarker = {0xFF, 0xFE, 0xFF};

// Reads exactly one string record from the bytes and also fails the test if any byte is left over,
// so a record whose length prefix is too short cannot pass.
CString ReadOneString(const Bytes& bytes)
{
    CString text;
    ReadFrom(bytes, [&](CArchive& ar) {
        ar >> text;
        EXPECT_TRUE(IsAtEnd(ar));
    });
    return text;
}

// Returns every byte the archive writes for the one string, so tests can compare them with a
// record written out by hand.
Bytes WriteOneString(const CString& text)
{
    return WrittenBy([&](CArchive& ar) { ar << text; });
}

// One case: a label that SCOPED_TRACE prints when a check fails, the expected text, and the exact
// record bytes.
struct StringRecord {
    const char* what;
    CString text;
    Bytes bytes;
};

// Records that read to the text and that the archive writes byte for byte (always UTF-16).
const StringRecord kUtf16Records[] = {
    {"the model header", L"Zephyron Model", kUnicodeMarker + Bytes{0x0E} + Utf16Le(u"Zephyron Model")},
    {"an empty string", L"", kUnicodeMarker + Bytes{0x00}},
    {"a character outside the basic plane as a surrogate pair", L"a\U0001F600",
     kUnicodeMarker + Bytes{0x03, 0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
    // A name read from a model comes back as it was, whatever it holds.
    {"a lone high surrogate kept as it is", CString(L"\xD800x"),
     kUnicodeMarker + Bytes{0x02, 0x00, 0xD8, 0x78, 0x00}},
    {"a lone low surrogate kept as it is", CString(L"x\xDC00"),
     kUnicodeMarker + Bytes{0x02, 0x78, 0x00, 0x00, 0xDC}},
};

TEST(ArchiveString, Utf16RecordsReadAndWriteByteForByte)
{
    // Each record is checked in both directions, so the reader and the writer must agree on the
    // same bytes, not just each read back what it wrote.
    for (const auto& record : kUtf16Records) {
        SCOPED_TRACE(record.what);
        EXPECT_EQ(ReadOneString(record.bytes), record.text);
        EXPECT_EQ(WriteOneString(record.text), record.bytes);
    }
}

// Without the marker a record is a length followed by one byte per character, mapped through code
// page 1252, so 0x80 reads as U+20AC and 0x9F as U+0178. Only reading is checked, because the
// writer always writes UTF-16.
TEST(ArchiveString, EightBitRecordsReadThroughCodePage1252)
{
    // The last two records give a short length in a longer form than it needs, and the reader must
    // still accept it.
    const StringRecord records[] = {
        {"plain letters", L"abc", {0x03, 0x61, 0x62, 0x63}},
        {"the euro sign, e acute and Y diaeresis", L"\u20AC\u00E9\u0178", {0x03, 0x80, 0xE9, 0x9F}},
        {"an empty string", L"", {0x00}},
        {"a 16-bit length below FF", L"abc", {0xFF, 0x03, 0x00, 0x61, 0x62, 0x63}},
        {"a 32-bit length below FFFE", L"abc", {0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.what);
        EXPECT_EQ(ReadOneString(record.bytes), record.text);
    }
}

TEST(ArchiveString, WhatUtf16CannotHoldBecomesTheReplacementCharacter)
{
    // U+110000 has no UTF-16 form, so the writer puts one U+FFFD (FD FF, little-endian) in its
    // place and the length stays 2.
    const Bytes replacementThenX = kUnicodeMarker + Bytes{0x02, 0xFD, 0xFF, 0x78, 0x00};
    EXPECT_EQ(WriteOneString(CString(L"\x110000x")), replacementThenX);
}

// A text length and the prefix that encodes it, taken at each edge where the form changes.
struct LengthForm {
    size_t length;
    Bytes bytes;
};

// One byte below FF; FF and 16 bits below FFFE; FF FF FF and 32 bits from FFFE on.
const LengthForm kLengthForms[] = {
    {254, {0xFE}},
    {255, {0xFF, 0xFF, 0x00}},
    {65533, {0xFF, 0xFD, 0xFF}},
    {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
};

// Example: 65533 still fits the 16-bit form (FF, then FD FF), while 65534 needs FF FF FF and the
// 32-bit FE FF 00 00.
TEST(ArchiveString, LengthFormsAtTheirLimitsInBothDirections)
{
    for (const auto& form : kLengthForms) {
        SCOPED_TRACE(form.length);
        // CString(ch, n) repeats the character n times, and its count is an int, hence the cast.
        CString text(L'x', static_cast<int>(form.length));
        // Marker, then the prefix, then two bytes per 'x'.
        Bytes utf16 = kUnicodeMarker + form.bytes + Repeat({0x78, 0x00}, form.length);
        EXPECT_EQ(WriteOneString(text), utf16);
        EXPECT_EQ(ReadOneString(utf16), text);
        // The same prefix without the marker must read as 8-bit text with one byte per 'x'.
        EXPECT_EQ(ReadOneString(form.bytes + Repeat({0x78}, form.length)), text);
    }
}

// Reading into a string that already holds a longer text must leave only what was read, with no
// tail of the old text.
TEST(ArchiveString, ReadingReplacesTheWholeText)
{
    CString text = L"a much longer text than the one read";
    ReadFrom({0x02, 0x68, 0x69}, [&](CArchive& ar) { ar.ReadString(text); });
    EXPECT_EQ(text, L"hi");
}

TEST(ArchiveString, LongStringsCrossManyBufferRefills)
{
    CString text;
    // Every third character lies between U+1F600 and U+1F631 and is written as a surrogate pair;
    // the others cycle through a to z.
    for (int i = 0; i < 5000; ++i)
        text += static_cast<wchar_t>(i % 3 == 0 ? 0x1F600 + i % 50 : L'a' + i % 26);
    Bytes bytes = WriteOneString(text);
    // A buffer of 17 bytes makes some 2-byte units straddle a refill, and 16 makes some pairs
    // split across one.
    for (int bufferSize : {16, 17, 4096}) {
        SCOPED_TRACE(bufferSize);
        CString read;
        ReadFrom(
            bytes, [&](CArchive& ar) { ar >> read; }, bufferSize);
        EXPECT_EQ(read, text);
    }
}

}  // namespace
