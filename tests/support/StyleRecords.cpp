/*
 * Builds the expected bytes of watermark and style records by concatenating little-endian numbers,
 * one-byte flags and length-prefixed 8-bit texts in file order; references to other objects are
 * left for the caller to write.
 */
#include "tests/support/StyleRecords.h"

Bytes ArchiveText(const std::string& text)
{
    // One length byte, then the characters with no terminator.
    return Bytes{static_cast<uint8_t>(text.size())} + Ascii(text);
}

Bytes WatermarkFieldsRecord(const WatermarkFields& f)
{
    const auto flag = [](bool value) { return Bytes{static_cast<uint8_t>(value ? 1 : 0)}; };
    // The two integers fall between the file name and the flags, the two doubles between the flags
    // and the name.
    return flag(f.infoFound) + ArchiveText(f.infoFileName) + LittleEndian(f.infoTime, f.position) +
           flag(f.tiled) + flag(f.stretched) + flag(f.maintainAR) + flag(f.background) +
           flag(f.intensForAlpha) + LittleEndian(f.alphaScale, f.scale) + ArchiveText(f.name);
}

Bytes StyleRecordHead(int32_t version, const std::string& name, const std::string& description,
                      int32_t propertyCount)
{
    Bytes bytes = LittleEndian(version) + ArchiveText(name) + ArchiveText(description);
    // Only version 1 carries the single zero byte for an absent thumbnail; every other version
    // goes straight from the description to the count.
    if (version == 1)
        bytes = bytes + Bytes{0};
    return bytes + LittleEndian(propertyCount);
}

Bytes TypedValueProperty(int32_t id, int32_t type, const Bytes& payload)
{
    // Id 5 with type 2 gives 05 00 00 00, 01 00 00 00, 02 00 00 00, then the payload.
    return LittleEndian(id, int32_t{1}, type) + payload;
}

Bytes ZphStyleRecordHead(const std::array<uint8_t, 16>& guid, const std::string& text)
{
    // The GUID's bytes go out unchanged, with no reordering.
    return Bytes(guid.begin(), guid.end()) + ArchiveText(text);
}

Bytes StrokeSetProperty(const StrokeSetFields& f, int32_t imageCount)
{
    constexpr int32_t kStrokeSetId = 1013;
    // The halo flag is a single byte between the 32-bit and double fields.
    Bytes bytes = LittleEndian(kStrokeSetId, int32_t{2}, f.dropoutLength, f.fadeFactor, f.width) +
                  Bytes{static_cast<uint8_t>(f.useHalo ? 1 : 0)} +
                  LittleEndian(f.haloLength, f.numProtos, static_cast<int32_t>(f.lengths.size()));
    // Each length as a 32-bit integer after their count, then the image count.
    for (int32_t length : f.lengths)
        bytes = bytes + LittleEndian(length);
    return bytes + LittleEndian(imageCount);
}
