#pragma once
// Model-file records of styles and watermarks, spelled out field by field: a watermark's fields
// (after the entity part, before its image reference), the typed-value properties and the head
// of a style document's record, and the head of a style entity's record. References to other
// objects (images, watermarks, styles) are written by the caller, through ModelFileWriter.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ArchiveBytes.h"

struct WatermarkFields {
    bool infoFound = false;
    std::string infoFileName;  // 8-bit characters
    int32_t infoTime = 0;
    int32_t position = 4;
    bool tiled = false;
    bool stretched = true;
    bool maintainAR = true;
    bool background = false;
    bool intensForAlpha = false;
    double alphaScale = 1.0;
    double scale = 0.5;
    std::string name;
};

// The watermark's record after the entity part, without the image reference that ends it.
Bytes WatermarkFieldsRecord(const WatermarkFields& fields);

// The head of a style document's record: version, name, description, for version 1 an absent
// thumbnail, and the property count.
Bytes StyleRecordHead(int32_t version, const std::string& name, const std::string& description,
                      int32_t propertyCount);
// A property whose value is a typed-value record: id, record version 1, type code, payload.
Bytes TypedValueProperty(int32_t id, int32_t type, const Bytes& payload);

// A stroke set as a style holds it (property 1013).
struct StrokeSetFields {
    double dropoutLength = 0.01;
    double fadeFactor = 1.5;
    int32_t width = 16;
    bool useHalo = true;
    int32_t haloLength = 6;
    int32_t numProtos = 1;
    std::vector<int32_t> lengths{100};
};
// The stroke-set property: its id, record version 2, the fields, the lengths and the count of
// image references, which the caller writes after it (CDib objects, in length-major order).
Bytes StrokeSetProperty(const StrokeSetFields& fields, int32_t imageCount);

// The head of a style entity's record after the entity part: the GUID's 16 bytes in file order
// and the text.
Bytes ZphStyleRecordHead(const std::array<uint8_t, 16>& guid, const std::string& text);

// An 8-bit archive string (shorter than 255 characters).
Bytes ArchiveText(const std::string& text);
