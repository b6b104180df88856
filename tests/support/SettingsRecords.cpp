/*
 * Builds the expected bytes of camera, shadow-info and rendering-options records by concatenating
 * little-endian doubles and 32-bit integers, one-byte flags and length-prefixed 8-bit strings in
 * file order. The schema argument decides which later fields are appended, so one set of field
 * values gives the record under any schema.
 */
#include "tests/support/SettingsRecords.h"

namespace {

Bytes Triple(const std::array<double, 3>& v)
{
    // Three doubles in x, y, z order, 24 bytes.
    return LittleEndian(v[0], v[1], v[2]);
}

Bytes Flag(bool value)
{
    // One byte, 1 for true and 0 for false.
    return Bytes{static_cast<uint8_t>(value ? 1 : 0)};
}

// An 8-bit archive string of fewer than 255 characters.
Bytes ShortText(const std::string& text)
{
    // One length byte, then the characters without a terminator: "Top" gives 03 54 6F 70.
    return Bytes{static_cast<uint8_t>(text.size())} + Ascii(text);
}

Bytes RgbaBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Four bytes in red, green, blue, alpha order.
    return Bytes{r, g, b, a};
}

}  // namespace

Bytes CameraRecord(const CameraFields& f, int schema)
{
    // The fields every schema has; each later schema only appends to them.
    Bytes bytes = Triple(f.eye) + Triple(f.target) + Triple(f.up) +
                  LittleEndian(f.nearDistance, f.farDistance) + Flag(f.perspective) +
                  LittleEndian(f.fieldOfView, f.parallelHeight) + Triple(f.referencePoint) +
                  LittleEndian(f.imageAspect) + Flag(f.fieldOfViewVertical);
    // Under schema 5 the record ends with the pan-zoom flag and the scale and both offsets, after
    // the name and the film width.
    if (schema >= 2)
        bytes = bytes + Flag(f.stored);
    if (schema >= 3)
        bytes = bytes + ShortText(f.name);
    if (schema >= 4)
        bytes = bytes + LittleEndian(f.filmWidth);
    if (schema >= 5)
        bytes = bytes + Flag(f.panZoom) + LittleEndian(f.scale, f.offsetX, f.offsetY);
    return bytes;
}

Bytes InlineCameraRecord(const CameraFields& f)
{
    // The inline form stores the direction from eye to target in place of the target: eye (1, 2,
    // 3) and target (4, 6, 3) give (3, 4, 0). Nothing follows the reference point.
    const std::array<double, 3> direction{f.target[0] - f.eye[0], f.target[1] - f.eye[1],
                                          f.target[2] - f.eye[2]};
    return Triple(f.eye) + Triple(direction) + Triple(f.up) + LittleEndian(f.nearDistance, f.farDistance) +
           Flag(f.perspective) + LittleEndian(f.fieldOfView, f.parallelHeight) + Triple(f.referencePoint);
}

Bytes ShadowInfoRecord(const ShadowFields& f, int schema)
{
    Bytes bytes =
        LittleEndian(f.shadowTime) + Flag(f.daylightSaving) + ShortText(f.city) + ShortText(f.country);
    // From schema 1 the location's longitude, latitude and time zone follow the city and country.
    if (schema >= 1)
        bytes = bytes + LittleEndian(f.longitude, f.latitude, f.timeZone);
    if (schema >= 2)
        bytes = bytes + Triple(f.north) + Flag(f.northShown);
    // Schema 3 ends with one false flag and none of the later fields; schema 4 adds nothing after
    // north, so its record equals the schema 2 record.
    if (schema == 3)
        return bytes + Flag(false);
    // Schema 5 appends the three shading flags and the two intensities, and schema 6 adds one more
    // flag after them.
    if (schema >= 5)
        bytes = bytes + Flag(f.onFaces) + Flag(f.onGround) + Flag(f.fromEdges) +
                LittleEndian(f.lightIntensity, f.darkIntensity);
    if (schema >= 6)
        bytes = bytes + Flag(f.useSunForShading);
    return bytes;
}

Bytes DefaultRenderingOptionsRecord()
{
    // The all-zero colour is used for each colour the record holds as none.
    const Bytes noColor = RgbaBytes(0, 0, 0, 0);
    // The defaults are spelled out value by value in record order, without reading the settings
    // table: each flag is one byte, each integer four, each colour four and each double eight.
    return LittleEndian(int32_t{2}) + Flag(false) + Flag(true) + Flag(false) + LittleEndian(int32_t{1}) +
           noColor + noColor + RgbaBytes(255, 255, 0, 255) + RgbaBytes(128, 128, 128, 255) + Flag(false) +
           Flag(false) + Flag(false) + Flag(true) + LittleEndian(int32_t{1}) +
           // Extensions, profiles, depth cue, endpoints, the preset effect, hidden geometry.
           Flag(false) + LittleEndian(int32_t{8}) + Flag(true) + LittleEndian(int32_t{3}) + Flag(false) +
           LittleEndian(int32_t{4}) + Flag(false) + LittleEndian(int32_t{5}) + Flag(false) + Flag(false) +
           LittleEndian(int32_t{0}) + RgbaBytes(225, 225, 200, 255) + RgbaBytes(128, 128, 200, 255) +
           LittleEndian(0.75, 0.5) + Flag(false) + Flag(false) +
           // Fog.
           Flag(false) + noColor + Flag(true) + LittleEndian(-1.0, -1.0) + LittleEndian(int32_t{1}) +
           LittleEndian(int32_t{0}) + Flag(true) + Flag(true) + Flag(true) + Flag(false) +
           // Sky, horizon, ground.
           RgbaBytes(140, 165, 255, 255) + noColor + RgbaBytes(63, 147, 63, 255) + Flag(false) + Flag(false) +
           Flag(true) + LittleEndian(int32_t{50}) +
           // Sections.
           RgbaBytes(102, 110, 141, 255) + RgbaBytes(192, 192, 192, 255) + RgbaBytes(255, 0, 0, 255) +
           LittleEndian(int32_t{4}, int32_t{3}) +
           // Transparency sort and soft edges; locked colour, watermarks, X-ray and photo.
           LittleEndian(int32_t{0}) + Flag(true) + LittleEndian(0.3490658503988659) + Flag(true) +
           RgbaBytes(255, 0, 0, 255) + Flag(true) + LittleEndian(0.5) + Flag(false) + Flag(true) +
           LittleEndian(1.0) + Flag(true) + LittleEndian(0.8);
}
